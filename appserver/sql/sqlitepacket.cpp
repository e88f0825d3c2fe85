#include "appserver/sql/sqlitepacket.h"

#include "appserver/seed/seedschema.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/packet/packetwriter.h"
#include "platform/rpc/rpcerrors.h"
#include "platform/sidebyside.h"

#include <QHash>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <numeric>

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

// A date "YYYY-MM-DD" or date-time "YYYY-MM-DD HH:MM:SS" or "YYYY-MM-DD HH:MM:SS.zzz", the
// shapes the server stores, read from the cell's bytes; nullopt for any other text, which the
// general reading settles.
std::optional<double> StoredDateTime(QByteArrayView t)
{
    const qsizetype n = t.size();
    if (n != 10 && n != 19 && n != 23)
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
    int hour = 0, minute = 0, second = 0, msec = 0;
    if (n >= 19) {
        hour = number(11, 2);
        minute = number(14, 2);
        second = number(17, 2);
        ok = ok && p[10] == ' ' && p[13] == ':' && p[16] == ':' && hour < 24 && minute < 60 && second < 60;
    }
    if (n == 23) {
        msec = number(20, 3);
        ok = ok && p[19] == '.';
    }
    if (!ok || !TDateTimeValue::isValidDate(year, month, day))
        return std::nullopt;
    return TDateTimeValue::fromDateTime(year, month, day, hour, minute, second, msec);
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

// A cell the typed reading leaves: text in a number, flag or date column, and floats that
// only their text settles. A value that does not read as the column's type stays NULL.
void SetCellThroughText(TColumn &column, uint32_t row, const TSqliteCell &cell)
{
    const QString text = QString::fromUtf8(cell.Utf8()).trimmed();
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
void SetCell(TColumn &column, uint32_t row, const TFieldDef &def, const TSqliteCell &cell)
{
    const TSqliteType type = cell.Type();
    if (type == TSqliteType::Null)
        return;
    switch (column.storage()) {
    case TStorageClass::Int32:
        if (type == TSqliteType::Text)
            break;
        column.setInt32(row, int32_t(cell.Int64()));
        return;
    case TStorageClass::Int64:
        if (type == TSqliteType::Text)
            break;
        column.setInt64(row, cell.Int64());
        return;
    case TStorageClass::Bool:
        if (type == TSqliteType::Text)
            break;
        column.setBool(row, cell.Double() != 0);
        return;
    case TStorageClass::Double:
        if (type != TSqliteType::Text || !IsDateType(def.DataType)) {
            column.setDouble(row, cell.Double());
            return;
        }
        if (const std::optional<double> v = StoredDateTime(cell.Utf8())) {
            column.setDouble(row, *v);
            return;
        }
        break;
    case TStorageClass::Currency:
        if (type == TSqliteType::Integer) {
            column.setInt64(row, TCurrency::fromInt(cell.Int64()).raw);
            return;
        }
        if (type == TSqliteType::Float) {
            if (const std::optional<int64_t> raw = RoundedFloat(cell.Double(), 4)) {
                column.setInt64(row, *raw);
                return;
            }
        }
        break;
    case TStorageClass::Decimal:
        if (type == TSqliteType::Integer) {
            TDecimal whole;
            whole.unscaled = cell.Int64();
            column.setDecimal(row, whole.rescaled(column.scale()).unscaled);
            return;
        }
        if (type == TSqliteType::Float) {
            if (const std::optional<int64_t> unscaled = RoundedFloat(cell.Double(), column.scale())) {
                column.setDecimal(row, *unscaled);
                return;
            }
        }
        break;
    case TStorageClass::Text: {
        const QByteArrayView bytes = cell.Utf8();
        column.setText(row, std::string_view(bytes.data(), size_t(bytes.size())));
        return;
    }
    case TStorageClass::Bytes: {
        const QByteArrayView bytes = type == TSqliteType::Blob ? cell.Blob() : cell.Utf8();
        column.setText(row, std::string_view(bytes.data(), size_t(bytes.size())));
        return;
    }
    }
    SetCellThroughText(column, row, cell);
}

// The definitions of the statement's result columns other than the withheld ones, into
// `defs`; answers the statement's column of each. A column whose type neither its table
// column nor `typeOf` gives takes the type of its value in the current row (`onRow`), else
// text; `allTyped` (when given) tells whether every column's type was known without a row.
std::vector<int> ResultColumns(const TSqliteStatement &statement, const TColumnTypeOf &typeOf,
                               const TColumnWithheld &withheld, bool onRow, TFieldDefs &defs,
                               bool *allTyped = nullptr)
{
    if (allTyped)
        *allTyped = true;
    std::vector<int> source;
    const int n = statement.ColumnCount();
    for (int c = 0; c < n; ++c) {
        const QString name = statement.ColumnName(c);
        if (withheld && withheld(name))
            continue;
        source.push_back(c);
        QString type = statement.DeclaredType(c);
        if (type.isEmpty() && typeOf)
            type = typeOf(name);
        if (type.isEmpty() && allTyped)
            *allTyped = false;
        const TFieldSpec spec = !type.isEmpty() ? FieldSpecOf(type)
                                : onRow         ? SpecOfStorage(statement.Type(c))
                                                : TFieldSpec{};
        TFieldDef &def = defs.Add(UniqueName(defs, name), spec.Type, spec.Size);
        def.Precision = spec.Precision;
    }
    return source;
}

// Rows read before the texts' room is estimated, and the most room taken for one column at
// once (long texts in the first rows alone ask no more; further rows grow it as before).
constexpr uint32_t TextRoomSampleRows = 256;
constexpr size_t MaxTextRoomBytes = size_t(64) << 20;

// Room in every text column for `expected` rows at the bytes a row took in the first `read`
// ones, a quarter more for longer texts further on.
void ReserveTextRoom(TDataSetStorage &storage, uint32_t read, uint32_t expected)
{
    for (TColumn &column : storage.columns) {
        if (column.storage() != TStorageClass::Text && column.storage() != TStorageClass::Bytes)
            continue;
        const size_t used = column.textBytes();
        if (used == 0)
            continue;
        column.arena().reserve(std::min<size_t>(used / read * expected / 4 * 5 + used, MaxTextRoomBytes));
    }
}

// The statement's rows from the current one (when `more`) to its end into the storage's
// columns, filled column by column without a cursor, so a million rows cost no more per row
// than ten. Answers the row count.
uint32_t ReadRows(TSqliteStatement &statement, const std::vector<int> &source, TDataSetStorage &storage, bool more,
                  uint32_t expectedRows = 0)
{
    // The columns grow a block of rows at a time (their vectors double as they need), not
    // one row at a time, or take the rows expected at once, also when they are fewer than a
    // block: the spans of a table of ten thousand goods hold about a thousand rows each, and
    // room for a block in every column of every span cleared over ten times the memory the
    // rows fill. The unused tail goes at the end.
    uint32_t rows = 0;
    uint32_t room = 0;
    for (; more; more = statement.Step()) {
        if (rows == room) {
            room = rows == 0 && expectedRows > 0 ? expectedRows : rows + RowsPerBlock;
            for (TColumn &column : storage.columns)
                column.resize(room);
        }
        for (size_t c = 0; c < source.size(); ++c)
            if (source[c] >= 0)
                SetCell(storage.columns[c], rows, storage.defs[int(c)], statement.Cell(source[c]));
        ++rows;
        // The texts of the rows expected get their room once, from what the first rows
        // hold, rather than by doubling: every doubling copied the texts read so far into
        // fresh memory (on a million SKUs about 8 % of the processor time of the reply).
        if (rows == TextRoomSampleRows && expectedRows > 2 * rows)
            ReserveTextRoom(storage, rows, expectedRows);
    }
    for (TColumn &column : storage.columns)
        column.resize(rows);
    return rows;
}

// Every row as loaded, in the order read.
void SetLoaded(TDataSetStorage &storage, uint32_t rows)
{
    storage.status.assign(rows, uint8_t(TRowStatus::Unmodified));
    storage.natural.resize(rows);
    std::iota(storage.natural.begin(), storage.natural.end(), uint32_t(0));
}

// The rows of the statement, run to its end, as dataset storage.
TDataSetStorage Storage(TSqliteStatement &statement, const TColumnTypeOf &typeOf,
                        const TColumnWithheld &withheld = {})
{
    TDataSetStorage storage;
    const bool any = statement.Step();
    const std::vector<int> source = ResultColumns(statement, typeOf, withheld, any, storage.defs);
    storage.createColumns();
    SetLoaded(storage, ReadRows(statement, source, storage, any));
    return storage;
}

[[noreturn]] void BadValue(const TField &field, const QString &dataType)
{
    throw EServerError(QStringLiteral("The value \"%1\" of %2 is not a value of the type %3.")
                           .arg(field.AsString(), field.FieldName(), dataType));
}

} // namespace

namespace {

TFieldSpec ReadFieldSpec(const QString &dataType)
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

} // namespace

TFieldSpec FieldSpecOf(const QString &dataType)
{
    // Reading a type's text takes regular expressions, and saves and audits ask for every
    // cell they write: the few texts a schema uses are read once per thread.
    thread_local QHash<QString, TFieldSpec> read;
    if (const auto it = read.constFind(dataType); it != read.cend())
        return *it;
    const TFieldSpec spec = ReadFieldSpec(dataType);
    if (read.size() >= 1024)
        read.clear();
    read.insert(dataType, spec);
    return spec;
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

std::optional<QByteArray> ToPacket(const std::vector<TSqliteStatement *> &readers, const std::vector<TRowSpan> &spans,
                                   const TColumnTypeOf &typeOf, const TColumnWithheld &withheld,
                                   uint32_t expectedRowsPerSpan, const TFixedColumns *fixed, const TFirstRow *firstRow)
{
    if (readers.empty() || spans.empty())
        return std::nullopt;
    if (fixed)
        firstRow = nullptr;
    TFieldDefs defs;
    bool allTyped = true;
    std::vector<int> source =
        ResultColumns(fixed ? *fixed->Whole : firstRow ? *firstRow->Statement : *readers[0], typeOf, withheld,
                      firstRow && firstRow->HasRow, defs, firstRow ? nullptr : &allTyped);
    if (!allTyped)
        return std::nullopt;
    // The fixed columns' one value each, in a row of their own; their cells in every row are
    // left to the readers' loop, which skips them, and set after each span.
    TDataSetStorage values;
    std::vector<int> fixedColumns;
    if (fixed) {
        values.defs = defs;
        values.createColumns();
        for (TColumn &column : values.columns)
            column.resize(1);
        std::vector<int> valueColumn(fixed->ReaderColumn.size(), -1);
        for (size_t c = 0, next = 1; c < valueColumn.size(); ++c)
            if (fixed->ReaderColumn[c] < 0)
                valueColumn[c] = int(next++);
        for (size_t i = 0; i < source.size(); ++i) {
            const int c = source[i];
            if (c < 0 || size_t(c) >= fixed->ReaderColumn.size())
                return std::nullopt;
            source[i] = fixed->ReaderColumn[size_t(c)];
            if (source[i] >= 0)
                continue;
            SetCell(values.columns[i], 0, defs[int(i)], fixed->Values->Cell(valueColumn[size_t(c)]));
            if (!values.columns[i].isNull(0))
                fixedColumns.push_back(int(i));
        }
    }

    std::vector<TDataSetStorage> parts(spans.size());
    std::vector<uint32_t> rows(spans.size());
    std::atomic<size_t> next{0};
    RunSideBySide(readers.size(), readers.size(), [&](size_t r) {
        TSqliteStatement &reader = *readers[r];
        try {
            for (size_t i = next++; i < spans.size(); i = next++) {
                reader.Reset();
                reader.Bind(1, spans[i].first).Bind(2, spans[i].second);
                parts[i].defs = defs;
                parts[i].createColumns();
                rows[i] = ReadRows(reader, source, parts[i], reader.Step(), expectedRowsPerSpan);
                for (const int c : fixedColumns)
                    for (uint32_t row = 0; row < rows[i]; ++row)
                        parts[i].columns[size_t(c)].copyValue(row, values.columns[size_t(c)], 0);
            }
        } catch (...) {
            next = spans.size(); // the others stop after the span they are reading
            throw;
        }
    });
    const uint64_t total = std::accumulate(rows.begin(), rows.end(), uint64_t(0));
    if (total > UINT32_MAX)
        throw EServerError(QStringLiteral("The statement answers more rows than a packet holds."));
    // The parts go into the packet one after another as they are, not first into one table.
    return EncodeLoadedParts(parts);
}

QByteArray ToPacket(const QStringList &names, const QStringList &declared, size_t pieces,
                    const std::function<bool(size_t, std::vector<sqlite3_value *> &)> &next,
                    const TColumnTypeOf &typeOf, const TColumnWithheld &withheld)
{
    pieces = std::max<size_t>(pieces, 1);
    std::vector<std::vector<sqlite3_value *>> cells(pieces, std::vector<sqlite3_value *>(size_t(names.size()), nullptr));
    // The first row, which types the columns nothing else types.
    size_t first = 0;
    bool any = false;
    while (first < pieces && !(any = next(first, cells[first])))
        ++first;
    TFieldDefs defs;
    std::vector<size_t> source;
    for (qsizetype c = 0; c < names.size(); ++c) {
        const QString &name = names[c];
        if (withheld && withheld(name))
            continue;
        source.push_back(size_t(c));
        QString type = c < declared.size() ? declared[c] : QString();
        if (type.isEmpty() && typeOf)
            type = typeOf(name);
        sqlite3_value *cell = any ? cells[first][size_t(c)] : nullptr;
        const TSqliteType stored = cell ? TSqliteType(sqlite3_value_type(cell)) : TSqliteType::Null;
        const TFieldSpec spec = !type.isEmpty() ? FieldSpecOf(type) : any ? SpecOfStorage(stored) : TFieldSpec{};
        TFieldDef &def = defs.Add(UniqueName(defs, name), spec.Type, spec.Size);
        def.Precision = spec.Precision;
    }
    std::vector<TDataSetStorage> parts(pieces);
    std::vector<uint32_t> counts(pieces, 0);
    RunSideBySide(pieces, pieces, [&](size_t p) {
        TDataSetStorage &storage = parts[p];
        storage.defs = defs;
        storage.createColumns();
        std::vector<sqlite3_value *> &row = cells[p];
        uint32_t rows = 0, room = 0;
        // The pieces before the first row's have none; the first row's piece goes on from it.
        for (bool more = p < first ? false : p == first ? any : next(p, row); more; more = next(p, row)) {
            if (rows == room) {
                room = rows + RowsPerBlock;
                for (TColumn &column : storage.columns)
                    column.resize(room);
            }
            for (size_t i = 0; i < source.size(); ++i)
                if (sqlite3_value *cell = row[source[i]])
                    SetCell(storage.columns[i], rows, storage.defs[int(i)], TSqliteCell(cell));
            ++rows;
        }
        for (TColumn &column : storage.columns)
            column.resize(rows);
        counts[p] = rows;
    });
    const uint64_t total = std::accumulate(counts.begin(), counts.end(), uint64_t(0));
    if (total > UINT32_MAX)
        throw EServerError(QStringLiteral("The statement answers more rows than a packet holds."));
    if (pieces == 1) {
        SetLoaded(parts.front(), uint32_t(total));
        return EncodePacket(parts.front());
    }
    return EncodeLoadedParts(parts);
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
            QString text = TDateTimeValue::toIsoText(v, spec.Type == TFieldType::Date);
            // A moment keeps its milliseconds (edit stamps tell saves apart by them); a whole
            // second is written as before.
            if (spec.Type == TFieldType::DateTime)
                if (const int ms = TDateTimeValue::split(v).msec; ms != 0)
                    text += QStringLiteral(".%1").arg(ms, 3, 10, QLatin1Char('0'));
            return QVariant(text);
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
