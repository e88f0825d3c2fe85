/*
 * Turns the rows of a SQLite statement into an encoded packet. ToPacket defines one field per
 * result column, creates the storage columns, then appends each row and fills it cell by cell
 * through SetCell. A field's type comes from the declared column type, else from the typeOf
 * callback by column name, else from the SQLite type of the first row's value. SetCell picks how
 * to read a value from the storage class of the target column, and UniqueName keeps repeated
 * column names apart.
 */
#pragma once
// The stand-in's earlier reply builder, kept frozen as the reference the typed one is
// compared with: it grew the storage one row at a time and read every date, money and
// decimal cell through its text (UTF-16 copy, trimmed, parsed).
#include "appserver/sql/sqlitepacket.h"
#include "platform/dataset/datasetstorage.h"
#include "platform/packet/packetwriter.h"

namespace TextReplyBuilder {

// A Null value returns at once and leaves the cell as created. Text that does not parse as a date,
// money or decimal also leaves the cell unset. Bad text in an integer column is stored as 0, which
// is what toInt or toLongLong return on failure.
inline void SetCell(TColumn &column, uint32_t row, const TFieldDef &def, const TSqliteStatement &st, int c)
{
    const TSqliteType type = st.Type(c);
    if (type == TSqliteType::Null)
        return;
    const bool isDate =
        def.DataType == TFieldType::Date || def.DataType == TFieldType::Time || def.DataType == TFieldType::DateTime;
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
            // Only 1 or true, in any letter case, give true; yes or any other word gives false.
            const QString t = text().toLower();
            column.setBool(row, t == u"1" || t == u"true");
        } else {
            column.setBool(row, st.Double(c) != 0);
        }
        return;
    case TStorageClass::Double:
        // Only date, time and date-time fields read text as an ISO date. Any other value goes
        // through st.Double.
        if (isDate && type == TSqliteType::Text) {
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
        // An integer becomes a TDecimal whose unscaled digits are that integer. It is rescaled to
        // the column's scale before its unscaled value is stored.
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
        // A Blob keeps its bytes; any other type is stored as its UTF-8 text.
        const QByteArrayView bytes = type == TSqliteType::Blob ? st.Blob(c) : st.Utf8(c);
        column.setText(row, std::string_view(bytes.data(), size_t(bytes.size())));
        return;
    }
    }
}

inline QString UniqueName(const TFieldDefs &defs, QString name)
{
    // With Name and Name_1 taken, a third Name becomes Name_2. An empty name is treated as Column
    // before the check.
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

// The statement's rows as a packet, the way the earlier builder made it.
inline QByteArray ToPacket(TSqliteStatement &statement, const SqlitePacket::TColumnTypeOf &typeOf = {})
{
    TDataSetStorage storage;
    // The first Step both tells whether any row exists and moves onto it. That row's value types
    // can then fill in missing declared types, and the fill loop starts with it without stepping
    // again.
    const bool any = statement.Step();
    const int n = statement.ColumnCount();
    for (int c = 0; c < n; ++c) {
        const QString name = statement.ColumnName(c);
        QString type = statement.DeclaredType(c);
        if (type.isEmpty() && typeOf)
            type = typeOf(name);
        SqlitePacket::TFieldSpec spec;
        if (!type.isEmpty()) {
            spec = SqlitePacket::FieldSpecOf(type);
        } else if (any) {
            switch (statement.Type(c)) {
            case TSqliteType::Integer:
                spec = {TFieldType::Largeint};
                break;
            case TSqliteType::Float:
                spec = {TFieldType::Float};
                break;
            case TSqliteType::Blob:
                spec = {TFieldType::Blob};
                break;
            case TSqliteType::Text:
            case TSqliteType::Null:
                break;
            }
        }
        TFieldDef &def = storage.defs.Add(UniqueName(storage.defs, name), spec.Type, spec.Size);
        def.Precision = spec.Precision;
    }
    storage.createColumns();
    for (bool more = any; more; more = statement.Step()) {
        const uint32_t row = storage.appendRow(TRowStatus::Unmodified);
        storage.natural.push_back(row);
        for (int c = 0; c < n; ++c)
            SetCell(storage.columns[size_t(c)], row, storage.defs[c], statement, c);
    }
    return EncodePacket(storage);
}

} // namespace TextReplyBuilder
