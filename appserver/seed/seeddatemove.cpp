#include "appserver/seed/seeddatemove.h"

#include "appserver/seed/seedset.h"

#include <algorithm>

namespace {

const QString OrderDateColumn = QStringLiteral("OrderDate");
const QString DateFormat = QStringLiteral("yyyy-MM-dd");
const QString TimeFormat = QStringLiteral("HH:mm:ss");

// Parts of a column name that mark a date looking ahead: it may lie after today.
const char *const AheadWords[] = {"Plan", "Next", "Promotion", "Schedule", "Expiration"};

bool IsBusiness(const TSeedSet &seed, const TSeedTable &table)
{
    return seed.SchemaOf(table).Kind == TSeedTableKind::Business;
}

bool IsDateColumn(const TSeedTableSchema &schema, const QString &column)
{
    const TSeedColumn *declared = schema.Column(column);
    if (!declared)
        return false;
    const auto kind = TSeedSchema::DataType(declared->DataType).Class;
    return kind == TSeedDataType::TClass::Date || kind == TSeedDataType::TClass::DateTime;
}

bool LooksAhead(const QString &column)
{
    return std::any_of(std::begin(AheadWords), std::end(AheadWords),
                       [&](const char *word) { return column.contains(QLatin1String(word), Qt::CaseInsensitive); });
}

int MonthIndex(const QDate &day)
{
    return day.year() * 12 + day.month() - 1;
}

// One moved column of a table, with the year column that follows it and the code whose year
// digits follow it too (-1 none).
struct TMovedColumn {
    int column = -1;
    int yearColumn = -1;
    int codeColumn = -1;
    bool happened = true;
};

// An invoice code carries its year as its 6th and 7th characters ("044002400111": 2024); the
// invoice's year shown beside it is read from the code, so the code's year moves with the date.
constexpr int CodeYearAt = 5;
constexpr int CodeYearLength = 2;

QList<TMovedColumn> MovedColumns(const TSeedSet &seed, const TSeedTable &table)
{
    QList<TMovedColumn> out;
    const TSeedTableSchema &schema = seed.SchemaOf(table);
    for (int c = 0; c < table.Columns.size(); ++c) {
        const QString &name = table.Columns[c];
        if (!IsDateColumn(schema, name))
            continue;
        TMovedColumn moved;
        moved.column = c;
        moved.happened = !LooksAhead(name);
        if (name.endsWith(QLatin1String("Date"), Qt::CaseInsensitive)) {
            moved.yearColumn = table.ColumnIndex(name.chopped(4) + QStringLiteral("Year"));
            if (moved.yearColumn >= 0)
                moved.codeColumn = table.ColumnIndex(name.chopped(4) + QStringLiteral("Code"));
        }
        out << moved;
    }
    return out;
}

} // namespace

QDate NewestSeedBusinessDay(const TSeedSet &seed)
{
    QDate newest;
    for (const TSeedTable &table : seed.Tables()) {
        if (!IsBusiness(seed, table))
            continue;
        const int c = table.ColumnIndex(OrderDateColumn);
        if (c < 0 || !IsDateColumn(seed.SchemaOf(table), OrderDateColumn))
            continue;
        for (const auto &row : table.Rows) {
            if (!row[c])
                continue;
            const QDate day = QDate::fromString(row[c]->left(10), DateFormat);
            if (day.isValid() && (!newest.isValid() || day > newest))
                newest = day;
        }
    }
    return newest;
}

TSeedDateShift MoveSeedDatesBefore(TSeedSet &seed, const QDateTime &now)
{
    TSeedDateShift shift;
    const QDate newest = NewestSeedBusinessDay(seed);
    if (!newest.isValid() || !now.isValid())
        return shift;
    shift.months = MonthIndex(now.date()) - MonthIndex(newest);
    const QString nowTime = now.time().toString(TimeFormat);
    for (const TSeedTable &table : seed.Tables()) {
        if (!IsBusiness(seed, table))
            continue;
        const QList<TMovedColumn> columns = MovedColumns(seed, table);
        if (columns.isEmpty())
            continue;
        TSeedTable *editable = seed.EditableTable(table.Name);
        for (auto &row : editable->Rows)
            for (const TMovedColumn &moved : columns) {
                if (!row[moved.column])
                    continue;
                // "YYYY-MM-DD" or "YYYY-MM-DD HH:MM:SS": the day moves, the time stays.
                QString &value = *row[moved.column];
                const QDate day = QDate::fromString(value.left(10), DateFormat);
                if (!day.isValid())
                    continue;
                const QDate to = day.addMonths(shift.months);
                QString movedValue = value;
                movedValue.replace(0, 10, to.toString(DateFormat));
                // Something that happened after "now" happened now: its day, and its time
                // when it has one. Taking the earlier of two moments keeps every "before".
                if (moved.happened) {
                    const bool withTime = movedValue.size() >= 19;
                    const QString limit = withTime ? now.date().toString(DateFormat) + u' ' + nowTime
                                                   : now.date().toString(DateFormat);
                    if (movedValue.left(limit.size()) > limit) {
                        movedValue.replace(0, limit.size(), limit);
                        ++shift.heldAtNow;
                    }
                }
                if (movedValue == value)
                    continue;
                // A year kept beside the date (an invoice's year) stays the date's year, and so
                // does the year in the code beside it.
                if (moved.yearColumn >= 0 && row[moved.yearColumn] &&
                    row[moved.yearColumn]->trimmed() == QString::number(day.year()))
                    *row[moved.yearColumn] = movedValue.left(4);
                if (moved.codeColumn >= 0 && row[moved.codeColumn] &&
                    row[moved.codeColumn]->mid(CodeYearAt, CodeYearLength) == value.mid(2, CodeYearLength))
                    row[moved.codeColumn]->replace(CodeYearAt, CodeYearLength, movedValue.mid(2, CodeYearLength));
                value = movedValue;
            }
    }
    return shift;
}

int MoveSeedDatesToMonth(TSeedSet &seed, const QDate &month)
{
    if (!month.isValid())
        return 0;
    const QDate last(month.year(), month.month(), month.daysInMonth());
    return MoveSeedDatesBefore(seed, QDateTime(last, QTime(23, 59, 59))).months;
}
