#include "appserver/sqlitepacket.h"

#include "appserver/seed/seedschema.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/errors.h"
#include "platform/packet/packetwriter.h"
#include "platform/rpc/rpcerrors.h"


#include <cmath>
#include <mutex>
#include <numeric>
#include <unordered_map>

namespace SqlitePacket {

namespace {

constexpr uint32_t RowsPerBlock = 4096;

bool IsDateType(TFieldType t)
{
    return t == TFieldType::Date || t == TFieldType::Time || t == TFieldType::DateTime;
}

TFieldSpec SpecOfStorage(TSqliteType type)
{
    switch (type) {
    case TSqliteType::Integer:
        return {TFieldType::Largeint};
    case TSqliteType::Float:
        return {TFieldType::Float};
    case TSqliteType::Blob:
        return {TFieldType::Blob};
    case TSqliteType::Text:
    case TSqliteType::Null:
        break;
    }
    return {TFieldType::WideString};
}

// Names unique without regard to case, as packets require: a repeated name gets "_1", "_2"...
QString UniqueName(const TFieldDefs &defs, QString name)
{
    if (name.isEmpty())
        name = QStringLiteral("Column");
    if (defs.IndexOf(name) < 0)
        return name;
    for (int n = 1;; ++n) {
        const QString candidate = name + u'_' + QString::number(n);
        if (defs.IndexOf(candidate) < 0)
            return candidate;
    }
}

// Days from 1899-12-30 to a date of the proleptic Gregorian calendar (years 1 to 9999), by
// arithmetic alone: the day count of the date's 400-year era and of the day within it.
int64_t DaysFromEpoch(int year, int month, int day)
{
    const int64_t y = year - (month <= 2 ? 1 : 0);
    const int64_t era = y / 400; // y >= 0 here
    const int64_t yearOfEra = y - era * 400;
    const int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1; // from 1 March
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // Day 0 is 0000-03-01; 1899-12-30 is day 693,899.
    return era * 146097 + dayOfEra - 693899;
}

bool IsValidDate(int year, int month, int day)
{
    if (month < 1 || month > 12 || day < 1)
        return false;
    static constexpr int Days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
    return day <= (month == 2 && leap ? 29 : Days[month - 1]);
}

// A date "YYYY-MM-DD" or date-time "YYYY-MM-DD HH:MM:SS", the shapes the server stores,
// read from the cell's bytes; nullopt for any other text, which the general reading settles.
// The value is the one TDateTimeValue gives (days since 1899-12-30, the time of day as the
// fraction counting forward from midnight), computed without a calendar object per cell.
std::optional<double> StoredDateTime(QByteArrayView t)
{
    const qsizetype n = t.size();
    if (n != 10 && n != 19)
        return std::nullopt;
    const char *p = t.data();
    bool ok = true;
    auto number = [&](int at, int digits) {
        int v = 0;
        for (int i = at; i < at + digits; ++i) {
            ok = ok && p[i] >= '0' && p[i] <= '9';
            v = v * 10 + (p[i] - '0');
        }
        return v;
    };
    const int year = number(0, 4), month = number(5, 2), day = number(8, 2);
    ok = ok && p[4] == '-' && p[7] == '-';
    int hour = 0, minute = 0, second = 0;
    if (n == 19) {
        hour = number(11, 2);
        minute = number(14, 2);
        second = number(17, 2);
        ok = ok && p[10] == ' ' && p[13] == ':' && p[16] == ':' && hour < 24 && minute < 60 && second < 60;
    }
    if (!ok || year < 1 || !IsValidDate(year, month, day))
        return std::nullopt;
    const int64_t days = DaysFromEpoch(year, month, day);
    const double frac = double(((int64_t(hour) * 60 + minute) * 60 + second) * 1000) / 86400000.0;
    return days < 0 ? double(days) - frac : double(days) + frac;
}

// The unscaled value at `scale` of a float cell in a money or decimal column, as its text
// (fifteen significant digits) reads, straight from the double. Nullopt where that text
// could round the other way (a half at the next digit, within what fifteen digits blur),
// would take an exponent, or carries too many digits: the reading through the text settles
// those.
std::optional<int64_t> RoundedFloat(double v, int scale)
{
    static constexpr double Pow10[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10};
    if (v == 0)
        return 0;
    if (scale < 0 || scale > 10 || !(std::fabs(v) >= 1e-4))
        return std::nullopt;
    const double x = v * Pow10[scale];
    if (!(std::fabs(x) < 1e11))
        return std::nullopt;
    const double fraction = std::fabs(x - std::trunc(x));
    if (std::fabs(fraction - 0.5) < 1e-3)
        return std::nullopt;
    return int64_t(std::round(x));
}

// One column of the storage being filled, through its vectors: rows come a block at a time,
// null and zero, and a cell written clears its null bit. Writing the vectors directly spares
// the per-cell checks of the column's own setters, which an edit needs and a fresh fill
// does not.
class TColumnFill {
public:
    TColumnFill(TColumn &column, const TFieldDef &def)
        : m_column(column), m_storage(column.storage()), m_scale(column.scale()), m_isDate(IsDateType(def.DataType))
    {
        // Whole numbers enter a decimal column at its scale: at up to 19 digits after the point
        // any 64-bit integer still fits 38 digits, so one multiplication does.
        if (m_storage == TStorageClass::Decimal && m_scale <= 19) {
            m_wholeFactor = 1;
            for (int i = 0; i < m_scale; ++i)
                m_wholeFactor *= 10;
        }
    }

    TStorageClass storage() const { return m_storage; }
    bool isDate() const { return m_isDate; }

    void reserve(uint32_t rows, size_t textBytes)
    {
        m_column.nullWords().reserve((size_t(rows) + 63) / 64);
        switch (m_storage) {
        case TStorageClass::Int32:
            m_column.int32Data().reserve(rows);
            break;
        case TStorageClass::Int64:
        case TStorageClass::Currency:
            m_column.int64Data().reserve(rows);
            break;
        case TStorageClass::Bool:
            m_column.boolData().reserve(rows);
            break;
        case TStorageClass::Double:
            m_column.doubleData().reserve(rows);
            break;
        case TStorageClass::Decimal:
            m_column.decimalData().reserve(rows);
            break;
        case TStorageClass::Text:
        case TStorageClass::Bytes:
            m_column.spans().reserve(rows);
            m_column.arena().reserve(textBytes);
            break;
        }
    }
    // Room for `rows` rows (a multiple of 64 while filling, the final count at the end).
    void resize(uint32_t rows)
    {
        std::vector<uint64_t> &nulls = m_column.nullWords();
        nulls.resize((size_t(rows) + 63) / 64, ~uint64_t(0));
        if (rows & 63)
            nulls.back() &= (uint64_t(1) << (rows & 63)) - 1;
        switch (m_storage) {
        case TStorageClass::Int32:
            m_column.int32Data().resize(rows);
            break;
        case TStorageClass::Int64:
        case TStorageClass::Currency:
            m_column.int64Data().resize(rows);
            break;
        case TStorageClass::Bool:
            m_column.boolData().resize(rows);
            break;
        case TStorageClass::Double:
            m_column.doubleData().resize(rows);
            break;
        case TStorageClass::Decimal:
            m_column.decimalData().resize(rows);
            break;
        case TStorageClass::Text:
        case TStorageClass::Bytes:
            m_column.spans().resize(rows);
            break;
        }
    }
    // The fill is over: the column holds `rows` rows. Capacity far beyond them (a size
    // guessed from an earlier, larger run) goes back.
    void finish(uint32_t rows)
    {
        resize(rows);
        m_column.setSizeAfterBulkLoad(rows);
        auto trim = [rows](auto &v) {
            if (v.capacity() > size_t(rows) + rows / 2 + RowsPerBlock)
                v.shrink_to_fit();
        };
        trim(m_column.int32Data());
        trim(m_column.int64Data());
        trim(m_column.boolData());
        trim(m_column.doubleData());
        trim(m_column.decimalData());
        trim(m_column.spans());
        std::vector<char> &arena = m_column.arena();
        if (arena.capacity() > arena.size() + arena.size() / 2 + 65536)
            arena.shrink_to_fit();
    }
    size_t textBytes() const { return m_column.arena().size(); }

    void setInt32(uint32_t row, int32_t v)
    {
        m_column.int32Data()[row] = v;
        present(row);
    }
    void setInt64(uint32_t row, int64_t v)
    {
        m_column.int64Data()[row] = v;
        present(row);
    }
    void setBool(uint32_t row, bool v)
    {
        m_column.boolData()[row] = v ? 1 : 0;
        present(row);
    }
    void setDouble(uint32_t row, double v)
    {
        m_column.doubleData()[row] = v;
        present(row);
    }
    void setDecimal(uint32_t row, __int128 unscaled)
    {
        m_column.decimalData()[row] = unscaled;
        present(row);
    }
    // A whole number at the column's scale, as TDecimal::rescaled gives it.
    void setWholeDecimal(uint32_t row, int64_t v)
    {
        if (m_wholeFactor) {
            setDecimal(row, __int128(v) * m_wholeFactor);
            return;
        }
        TDecimal whole;
        whole.unscaled = v;
        setDecimal(row, whole.rescaled(m_scale).unscaled);
    }
    void setText(uint32_t row, std::string_view bytes)
    {
        std::vector<char> &arena = m_column.arena();
        if (bytes.size() > UINT32_MAX || arena.size() + bytes.size() > UINT32_MAX)
            throw EDatabaseError(QStringLiteral("Text value too large"));
        m_column.spans()[row] = TColumn::TSpan{uint32_t(arena.size()), uint32_t(bytes.size())};
        arena.insert(arena.end(), bytes.begin(), bytes.end());
        present(row);
    }
    uint8_t scale() const { return m_scale; }

private:
    void present(uint32_t row) { m_column.nullWords()[row >> 6] &= ~(uint64_t(1) << (row & 63)); }

    TColumn &m_column;
    TStorageClass m_storage;
    uint8_t m_scale;
    bool m_isDate;
    __int128 m_wholeFactor = 0; // 10^scale, 0 when the scale is above 19
};

// A cell the typed reading leaves: text in a number, flag or date column, and floats that
// only their text settles. A value that does not read as the column's type stays NULL.
void SetCellThroughText(TColumnFill &column, uint32_t row, const TSqliteStatement &st, int c)
{
    const QString text = QString::fromUtf8(st.Utf8(c)).trimmed();
    switch (column.storage()) {
    case TStorageClass::Int32:
        column.setInt32(row, text.toInt());
        return;
    case TStorageClass::Int64:
        column.setInt64(row, text.toLongLong());
        return;
    case TStorageClass::Bool: {
        const QString t = text.toLower();
        column.setBool(row, t == u"1" || t == u"true");
        return;
    }
    case TStorageClass::Double:
        if (const std::optional<double> v = TDateTimeValue::fromIsoText(text))
            column.setDouble(row, *v);
        return;
    case TStorageClass::Currency:
        if (const std::optional<TCurrency> v = TCurrency::fromString(text))
            column.setInt64(row, v->raw);
        return;
    case TStorageClass::Decimal:
        if (const std::optional<TDecimal> v = TDecimal::fromString(text))
            column.setDecimal(row, v->rescaled(column.scale()).unscaled);
        return;
    case TStorageClass::Text:
    case TStorageClass::Bytes:
        return;
    }
}

// One cell of the current result row into a column of the storage, read as the type SQLite
// holds it in: integers and floats as numbers, texts and blobs as bytes without a copy.
void SetCell(TColumnFill &column, uint32_t row, const TSqliteStatement &st, int c)
{
    if (column.storage() == TStorageClass::Text) {
        // A text is read without asking its type first: only NULL and an empty blob give no
        // pointer, and an empty blob is an empty text.
        const QByteArrayView bytes = st.Utf8(c);
        if (bytes.data() || st.Type(c) != TSqliteType::Null)
            column.setText(row, std::string_view(bytes.data(), size_t(bytes.size())));
        return;
    }
    const TSqliteType type = st.Type(c);
    if (type == TSqliteType::Null)
        return;
    switch (column.storage()) {
    case TStorageClass::Int32:
        if (type == TSqliteType::Text)
            break;
        column.setInt32(row, int32_t(st.Int64(c)));
        return;
    case TStorageClass::Int64:
        if (type == TSqliteType::Text)
            break;
        column.setInt64(row, st.Int64(c));
        return;
    case TStorageClass::Bool:
        if (type == TSqliteType::Text)
            break;
        column.setBool(row, st.Double(c) != 0);
        return;
    case TStorageClass::Double:
        if (type != TSqliteType::Text || !column.isDate()) {
            column.setDouble(row, st.Double(c));
            return;
        }
        if (const std::optional<double> v = StoredDateTime(st.Utf8(c))) {
            column.setDouble(row, *v);
            return;
        }
        break;
    case TStorageClass::Currency:
        if (type == TSqliteType::Integer) {
            column.setInt64(row, TCurrency::fromInt(st.Int64(c)).raw);
            return;
        }
        if (type == TSqliteType::Float) {
            if (const std::optional<int64_t> raw = RoundedFloat(st.Double(c), 4)) {
                column.setInt64(row, *raw);
                return;
            }
        }
        break;
    case TStorageClass::Decimal:
        if (type == TSqliteType::Integer) {
            column.setWholeDecimal(row, st.Int64(c));
            return;
        }
        if (type == TSqliteType::Float) {
            if (const std::optional<int64_t> unscaled = RoundedFloat(st.Double(c), column.scale())) {
                column.setDecimal(row, *unscaled);
                return;
            }
        }
        break;
    case TStorageClass::Text:
        return;
    case TStorageClass::Bytes: {
        const QByteArrayView bytes = type == TSqliteType::Blob ? st.Blob(c) : st.Utf8(c);
        column.setText(row, std::string_view(bytes.data(), size_t(bytes.size())));
        return;
    }
    }
    SetCellThroughText(column, row, st, c);
}

// How many rows a statement gave when it last ran, and the text bytes of each of its
// columns: a full load runs the same statement again and again, and sizing its columns
// once from the last run spares growing them (and copying them as they grow) row block by
// row block. A guess only: a run that finds more rows still grows, one that finds far fewer
// gives the room back.
struct TSizeHint {
    uint32_t rows = 0;
    std::vector<size_t> textBytes;
};

class TSizeHints {
public:
    TSizeHint Find(const QString &sql)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = m_hints.find(sql);
        return it == m_hints.end() ? TSizeHint{} : it->second;
    }
    void Keep(const QString &sql, TSizeHint hint)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (m_hints.size() >= MaxStatements && !m_hints.count(sql))
            m_hints.clear(); // statements built from client texts vary without end
        m_hints[sql] = std::move(hint);
    }

private:
    static constexpr size_t MaxStatements = 256;
    std::mutex m_mutex;
    std::unordered_map<QString, TSizeHint> m_hints;
};

TSizeHints &SizeHints()
{
    static TSizeHints hints;
    return hints;
}

// Runs worth remembering: below this a statement's columns grow in one block anyway.
constexpr uint32_t HintedRows = RowsPerBlock;

// The rows of the statement, run to its end, as dataset storage: filled column by column
// without a cursor, so a million rows cost no more per row than ten.
TDataSetStorage Storage(TSqliteStatement &statement, const TColumnTypeOf &typeOf,
                        const TColumnWithheld &withheld = {})
{
    TDataSetStorage storage;
    const bool any = statement.Step();
    const int n = statement.ColumnCount();
    // The statement's column of every stored column.
    std::vector<int> source;
    for (int c = 0; c < n; ++c) {
        const QString name = statement.ColumnName(c);
        if (withheld && withheld(name))
            continue;
        source.push_back(c);
        QString type = statement.DeclaredType(c);
        if (type.isEmpty() && typeOf)
            type = typeOf(name);
        const TFieldSpec spec = !type.isEmpty() ? FieldSpecOf(type)
                                : any           ? SpecOfStorage(statement.Type(c))
                                                : TFieldSpec{};
        TFieldDef &def = storage.defs.Add(UniqueName(storage.defs, name), spec.Type, spec.Size);
        def.Precision = spec.Precision;
    }
    storage.createColumns();
    std::vector<TColumnFill> columns;
    columns.reserve(source.size());
    for (size_t c = 0; c < source.size(); ++c)
        columns.emplace_back(storage.columns[c], storage.defs[int(c)]);

    const QString sql = any ? statement.Sql() : QString();
    if (any) {
        const TSizeHint hint = SizeHints().Find(sql);
        if (hint.rows > 0 && hint.textBytes.size() == columns.size()) {
            const uint32_t rows = (hint.rows + RowsPerBlock - 1) / RowsPerBlock * RowsPerBlock;
            for (size_t c = 0; c < columns.size(); ++c)
                columns[c].reserve(rows, hint.textBytes[c]);
        }
    }
    // Without a size from an earlier run the columns grow a block of rows at a time (their
    // vectors double as they need), not one row at a time; the unused tail of the last block
    // goes at the end.
    uint32_t rows = 0;
    uint32_t room = 0;
    for (bool more = any; more; more = statement.Step()) {
        if (rows == room) {
            room = rows + RowsPerBlock;
            for (TColumnFill &column : columns)
                column.resize(room);
        }
        for (size_t c = 0; c < source.size(); ++c)
            SetCell(columns[c], rows, statement, source[c]);
        ++rows;
    }
    TSizeHint seen;
    seen.rows = rows;
    for (TColumnFill &column : columns) {
        seen.textBytes.push_back(column.textBytes());
        column.finish(rows);
    }
    if (rows >= HintedRows)
        SizeHints().Keep(sql, std::move(seen));
    storage.status.assign(rows, uint8_t(TRowStatus::Unmodified));
    storage.natural.resize(rows);
    std::iota(storage.natural.begin(), storage.natural.end(), uint32_t(0));
    return storage;
}

[[noreturn]] void BadValue(const TField &field, const QString &dataType)
{
    throw EServerError(QStringLiteral("The value \"%1\" of %2 is not a value of the type %3.")
                           .arg(field.AsString(), field.FieldName(), dataType));
}

} // namespace

TFieldSpec FieldSpecOf(const QString &dataType)
{
    if (TSeedSchema::IsKnownDataType(dataType)) {
        const TSeedDataType t = TSeedSchema::DataType(dataType);
        return {t.FieldType, t.Size, t.Precision};
    }
    const QString t = dataType.trimmed().toLower();
    if (t == u"integer")
        return {TFieldType::Largeint};
    if (t == u"float" || t == u"real" || t == u"double")
        return {TFieldType::Float};
    if (t == u"money")
        return {TFieldType::Currency};
    if (t == u"text")
        return {TFieldType::WideMemo};
    return {TFieldType::WideString};
}

void Fill(TSqliteStatement &statement, TClientDataSet &dataSet, const TColumnTypeOf &typeOf)
{
    dataSet.LoadStorage(Storage(statement, typeOf));
    dataSet.First();
}

QByteArray ToPacket(TSqliteStatement &statement, const TColumnTypeOf &typeOf, const TColumnWithheld &withheld)
{
    return EncodePacket(Storage(statement, typeOf, withheld));
}

QVariant StoredValue(const TField &field, const QString &dataType)
{
    if (field.IsNull())
        return QVariant();
    const TFieldSpec spec = FieldSpecOf(dataType);
    const TStorageClass source = field.Storage();
    switch (StorageClassOf(spec.Type)) {
    case TStorageClass::Int32:
    case TStorageClass::Int64: {
        if (source == TStorageClass::Int32 || source == TStorageClass::Int64)
            return QVariant(qint64(field.AsLargeInt()));
        if (source == TStorageClass::Bool)
            return QVariant(qint64(field.AsBoolean() ? 1 : 0));
        bool ok = false;
        const qint64 v = field.AsString().trimmed().toLongLong(&ok);
        if (!ok)
            BadValue(field, dataType);
        return QVariant(v);
    }
    case TStorageClass::Bool:
        if (source == TStorageClass::Text) {
            const QString t = field.AsString().trimmed().toLower();
            if (t != u"1" && t != u"0" && t != u"true" && t != u"false")
                BadValue(field, dataType);
            return QVariant(qint64(t == u"1" || t == u"true" ? 1 : 0));
        }
        return QVariant(qint64(field.AsBoolean() ? 1 : 0));
    case TStorageClass::Double:
        if (IsDateType(spec.Type)) {
            double v = 0;
            if (source == TStorageClass::Double) {
                v = field.AsDateTime();
            } else {
                const std::optional<double> parsed = TDateTimeValue::fromIsoText(field.AsString().trimmed());
                if (!parsed)
                    BadValue(field, dataType);
                v = *parsed;
            }
            if (spec.Type == TFieldType::Date)
                v = std::floor(v);
            return QVariant(TDateTimeValue::toIsoText(v, spec.Type == TFieldType::Date));
        }
        if (source == TStorageClass::Text) {
            bool ok = false;
            const double v = field.AsString().trimmed().toDouble(&ok);
            if (!ok)
                BadValue(field, dataType);
            return QVariant(v);
        }
        return QVariant(field.AsFloat());
    case TStorageClass::Currency:
    case TStorageClass::Decimal: {
        // Kept exact as text; the column's numeric affinity stores it as a number.
        if (source == TStorageClass::Decimal)
            return QVariant(field.AsDecimal().toString());
        if (source == TStorageClass::Currency)
            return QVariant(field.AsCurrency().toString());
        if (source == TStorageClass::Double)
            return QVariant(field.AsFloat());
        const std::optional<TDecimal> v = TDecimal::fromString(field.AsString().trimmed());
        if (!v)
            BadValue(field, dataType);
        return QVariant(v->toString());
    }
    case TStorageClass::Text:
        return QVariant(field.AsString());
    case TStorageClass::Bytes:
        return QVariant(field.AsBytes());
    }
    return QVariant();
}

} // namespace SqlitePacket
