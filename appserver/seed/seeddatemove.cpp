#include "appserver/seed/seeddatemove.h"

#include "appserver/seed/seedset.h"

namespace {

const QString EditStampColumn = QStringLiteral("EditDate");
const QString OrderDateColumn = QStringLiteral("OrderDate");
const QString DateFormat = QStringLiteral("yyyy-MM-dd");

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

int MonthIndex(const QDate &day)
{
    return day.year() * 12 + day.month() - 1;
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

int MoveSeedDatesToMonth(TSeedSet &seed, const QDate &month)
{
    const QDate newest = NewestSeedBusinessDay(seed);
    if (!newest.isValid() || !month.isValid())
        return 0;
    const int months = MonthIndex(month) - MonthIndex(newest);
    if (months == 0)
        return 0;
    for (const TSeedTable &table : seed.Tables()) {
        if (!IsBusiness(seed, table))
            continue;
        const TSeedTableSchema &schema = seed.SchemaOf(table);
        QList<int> columns;
        for (int c = 0; c < table.Columns.size(); ++c)
            if (table.Columns[c].compare(EditStampColumn, Qt::CaseInsensitive) != 0 &&
                IsDateColumn(schema, table.Columns[c]))
                columns << c;
        if (columns.isEmpty())
            continue;
        TSeedTable *editable = seed.EditableTable(table.Name);
        for (auto &row : editable->Rows)
            for (int c : columns) {
                if (!row[c])
                    continue;
                // "YYYY-MM-DD" or "YYYY-MM-DD HH:MM:SS": the day moves, the time stays.
                QString &value = *row[c];
                const QDate day = QDate::fromString(value.left(10), DateFormat);
                if (day.isValid())
                    value.replace(0, 10, day.addMonths(months).toString(DateFormat));
            }
    }
    return months;
}
