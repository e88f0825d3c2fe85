#include "appserver/sqlitepacket.h"

#include "appserver/seed/seedschema.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/packet/packetwriter.h"
#include "platform/rpc/rpcerrors.h"

#include <cmath>

namespace SqlitePacket {

namespace {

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

// One cell of the current result row into a column of the storage. A value that does not
// read as the column's type stays NULL.
void SetCell(TColumn &column, uint32_t row, const TFieldDef &def, const TSqliteStatement &st, int c)
{
    const TSqliteType type = st.Type(c);
    if (type == TSqliteType::Null)
        return;
    auto text = [&] { return QString::fromUtf8(st.Utf8(c)).trimmed(); };
    switch (column.storage()) {
    case TStorageClass::Int32:
        column.setInt32(row, type == TSqliteType::Text ? text().toInt() : int32_t(st.Int64(c)));
        return;
    case TStorageClass::Int64:
        column.setInt64(row, type == TSqliteType::Text ? text().toLongLong() : st.Int64(c));
        return;
    case TStorageClass::Bool:
        if (type == TSqliteType::Text) {
            const QString t = text().toLower();
            column.setBool(row, t == u"1" || t == u"true");
        } else {
            column.setBool(row, st.Double(c) != 0);
        }
        return;
    case TStorageClass::Double:
        if (IsDateType(def.DataType) && type == TSqliteType::Text) {
            if (const std::optional<double> v = TDateTimeValue::fromIsoText(text()))
                column.setDouble(row, *v);
        } else {
            column.setDouble(row, st.Double(c));
        }
        return;
    case TStorageClass::Currency:
        if (type == TSqliteType::Integer) {
            column.setInt64(row, TCurrency::fromInt(st.Int64(c)).raw);
        } else if (const std::optional<TCurrency> v = TCurrency::fromString(text())) {
            column.setInt64(row, v->raw);
        }
        return;
    case TStorageClass::Decimal:
        if (type == TSqliteType::Integer) {
            TDecimal whole;
            whole.unscaled = st.Int64(c);
            column.setDecimal(row, whole.rescaled(column.scale()).unscaled);
        } else if (const std::optional<TDecimal> v = TDecimal::fromString(text())) {
            column.setDecimal(row, v->rescaled(column.scale()).unscaled);
        }
        return;
    case TStorageClass::Text: {
        const QByteArrayView bytes = st.Utf8(c);
        column.setText(row, std::string_view(bytes.data(), size_t(bytes.size())));
        return;
    }
    case TStorageClass::Bytes: {
        const QByteArrayView bytes = type == TSqliteType::Blob ? st.Blob(c) : st.Utf8(c);
        column.setText(row, std::string_view(bytes.data(), size_t(bytes.size())));
        return;
    }
    }
}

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
    for (bool more = any; more; more = statement.Step()) {
        const uint32_t row = storage.appendRow(TRowStatus::Unmodified);
        storage.natural.push_back(row);
        for (size_t c = 0; c < source.size(); ++c)
            SetCell(storage.columns[c], row, storage.defs[int(c)], statement, source[c]);
    }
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
