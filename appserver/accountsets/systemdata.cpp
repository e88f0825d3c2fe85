/*
 * Turns system tables into data packets, either from the seed's writer or from a folder of
 * tab-separated files, and serves those packets by module code or by index position. Load reads
 * the edit counter first, then parses each table file into a packet keyed by its file name without
 * ".tsv", and last builds the index list: five fixed codes, then codes read from the frmModule
 * packet. TableSource lets the metadata build read the same packets through a lookup bound to this
 * object.
 */
#include "appserver/accountsets/systemdata.h"

#include "appserver/seed/systemdatawriter.h"
#include "metadata/core/datasettable.h"

#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/errors.h"
#include "platform/packet/packetreader.h"
#include "platform/packet/packetwriter.h"

#include <QDir>
#include <QFile>
#include <algorithm>

namespace {

// The first five index entries, in this order, before any base-data module. Load skips a base-data
// module whose code is already among them, so each code appears only once.
const QStringList FixedEntries = {QStringLiteral("frmModule"), QStringLiteral("frmModuleSQL"),
                                  QStringLiteral("frmModuleField"), QStringLiteral("frmOrderModuleFieldTemplate"),
                                  QStringLiteral("frmReportModuleFieldTemplate")};

struct TTypeName {
    const char *name;
    TFieldType type;
};
// Type names accepted after the first colon of a header cell, compared case-sensitively with the
// whole text. A name not listed here makes the header line fail.
constexpr TTypeName TypeNames[] = {
    {"String", TFieldType::String},     {"WideString", TFieldType::WideString}, {"Smallint", TFieldType::Smallint},
    {"Integer", TFieldType::Integer},   {"Word", TFieldType::Word},             {"Boolean", TFieldType::Boolean},
    {"Float", TFieldType::Float},       {"Currency", TFieldType::Currency},     {"BCD", TFieldType::BCD},
    {"FMTBcd", TFieldType::FMTBcd},     {"Date", TFieldType::Date},             {"Time", TFieldType::Time},
    {"DateTime", TFieldType::DateTime}, {"AutoInc", TFieldType::AutoInc},       {"Blob", TFieldType::Blob},
    {"Memo", TFieldType::Memo},         {"WideMemo", TFieldType::WideMemo},     {"Largeint", TFieldType::Largeint},
    {"LongWord", TFieldType::LongWord}, {"Shortint", TFieldType::Shortint},     {"Byte", TFieldType::Byte},
};

// Every format error goes through here, so the message always names the file and a line number
// counted from 1 over all lines, comments and blank lines included.
[[noreturn]] void Bad(const QString &file, int line, const QString &what)
{
    throw EAppError(QStringLiteral("System table %1, line %2: %3").arg(file).arg(line).arg(what));
}

// A backslash followed by t, n or r becomes tab, newline or carriage return; followed by any other
// character it becomes that character, so two backslashes give one. A backslash that is the last
// character of the cell is kept as it is.
QString Unescape(QStringView cell)
{
    QString out;
    out.reserve(cell.size());
    for (qsizetype i = 0; i < cell.size(); ++i) {
        if (cell[i] != u'\\' || i + 1 == cell.size()) {
            out += cell[i];
            continue;
        }
        const QChar next = cell[++i];
        out += next == u't' ? QChar(u'\t') : next == u'n' ? QChar(u'\n') : next == u'r' ? QChar(u'\r') : next;
    }
    return out;
}

// Parses the text by the column's storage class and stores it in the current row. Text that does
// not parse throws here, before the caller reaches Post. Booleans take only 0, 1, true or false,
// dates take ISO text, and bytes take Base64.
void SetCell(TField &field, TFieldType type, const QString &text, const QString &file, int line)
{
    bool ok = true;
    switch (StorageClassOf(type)) {
    case TStorageClass::Int32:
        field.SetAsInteger(text.toInt(&ok));
        break;
    case TStorageClass::Int64:
        field.SetAsLargeInt(text.toLongLong(&ok));
        break;
    case TStorageClass::Bool:
        ok = text == u"0" || text == u"1" || text == u"true" || text == u"false";
        field.SetAsBoolean(text == u"1" || text == u"true");
        break;
    case TStorageClass::Double:
        if (type == TFieldType::Date || type == TFieldType::Time || type == TFieldType::DateTime) {
            const std::optional<double> value = TDateTimeValue::fromIsoText(text);
            ok = value.has_value();
            if (ok)
                field.SetAsDateTime(*value);
        } else {
            field.SetAsFloat(text.toDouble(&ok));
        }
        break;
    case TStorageClass::Currency: {
        const std::optional<TCurrency> value = TCurrency::fromString(text);
        ok = value.has_value();
        if (ok)
            field.SetAsCurrency(*value);
        break;
    }
    case TStorageClass::Decimal: {
        const std::optional<TDecimal> value = TDecimal::fromString(text);
        ok = value.has_value();
        if (ok)
            field.SetAsDecimal(*value);
        break;
    }
    case TStorageClass::Text:
        field.SetAsString(text);
        break;
    case TStorageClass::Bytes:
        // Qt's Base64 decoder reports no error, so this storage class never fails here.
        field.SetAsBytes(QByteArray::fromBase64(text.toLatin1()));
        break;
    }
    if (!ok)
        Bad(file, line, QStringLiteral("\"%1\" is not a value of the column %2").arg(text, field.FieldName()));
}

QString ReadText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EAppError(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
    return QString::fromUtf8(file.readAll());
}

} // namespace

// Splits on newlines and drops a trailing carriage return, so files with Windows line ends read
// the same. The first line that is neither blank nor a comment defines the columns and creates the
// data set. Each later line is one appended and posted row whose cell count must equal the column
// count. Example: a header "ID:Integer", tab, "Name:WideString:40", followed by a row "7", tab,
// the Null marker, gives one row with ID 7 and Name Null.
QByteArray TSystemData::TableToPacket(const QString &text, const QString &fileName)
{
    const QStringList lines = text.split(u'\n');
    TClientDataSet table;
    std::vector<TFieldType> types;
    int lineNo = 0;
    bool haveHeader = false;
    for (QString line : lines) {
        ++lineNo;
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const QStringList cells = line.split(u'\t');
        if (!haveHeader) {
            for (const QString &cell : cells) {
                const QStringList parts = cell.split(u':');
                const auto *type = std::find_if(std::begin(TypeNames), std::end(TypeNames), [&](const TTypeName &t) {
                    return parts.size() >= 2 && parts[1] == QLatin1StringView(t.name);
                });
                // Fails for a cell without a type, with more than two colons, or with an unknown
                // type name. A size that is not a number becomes 0.
                if (parts.size() < 2 || parts.size() > 3 || type == std::end(TypeNames))
                    Bad(fileName, lineNo, QStringLiteral("\"%1\" is not Name:Type[:Size]").arg(cell));
                table.FieldDefs().Add(parts[0], type->type, parts.size() == 3 ? parts[2].toInt() : 0);
                types.push_back(type->type);
            }
            // The data set exists only once the header has been read, so rows can be appended from
            // the next line on.
            table.CreateDataSet();
            table.SetLogChanges(false);
            haveHeader = true;
            continue;
        }
        if (cells.size() != qsizetype(types.size()))
            Bad(fileName, lineNo, QStringLiteral("%1 cells for %2 columns").arg(cells.size()).arg(types.size()));
        table.Append();
        for (int i = 0; i < int(types.size()); ++i) {
            // The Null marker is compared with the raw cell before unescaping, and a Null cell is
            // left unset.
            if (cells[i] != u"\\N")
                SetCell(table.Fields(i), types[size_t(i)], Unescape(cells[i]), fileName, lineNo);
        }
        table.Post();
    }
    // An empty file, or one holding only comments and blank lines, fails and reports the last line
    // number.
    if (!haveHeader)
        Bad(fileName, lineNo, QStringLiteral("no column definitions"));
    table.First();
    return EncodePacket(table);
}

TSystemData TSystemData::Load(const QString &folder)
{
    TSystemData data;
    const QDir dir(folder);
    bool ok = false;
    data.m_editCount = ReadText(dir.filePath(QStringLiteral("editcount.txt"))).trimmed().toInt(&ok);
    if (!ok)
        throw EAppError(QStringLiteral("%1 holds no edit counter.").arg(dir.filePath(QStringLiteral("editcount.txt"))));
    for (const QString &name : dir.entryList({QStringLiteral("*.tsv")}, QDir::Files, QDir::Name)) {
        const QString code = name.chopped(4);
        data.m_packets.insert(code, TableToPacket(ReadText(dir.filePath(name)), name));
    }

    data.m_index = FixedEntries;
    // Without a frmModule table the index holds just the five fixed entries. Rows are walked in
    // ModuleNo order and only base-data rows count. The first base-data row numbered above 9999
    // ends the walk, so no later row is read.
    if (const auto modules = data.PacketByCode(QStringLiteral("frmModule"))) {
        TClientDataSet table;
        DecodePacket(*modules, table);
        table.SetIndexFieldNames(QStringLiteral("ModuleNo"));
        for (table.First(); !table.Eof(); table.Next()) {
            if (table.FieldByName(u"ModuleTypeCode").AsString() != u"BaseData")
                continue;
            if (table.FieldByName(u"ModuleNo").AsInteger() > 9999)
                break;
            const QString code = table.FieldByName(u"ModuleCode").AsString();
            if (!data.m_index.contains(code))
                data.m_index.append(code);
        }
    }
    return data;
}

TSystemData TSystemData::FromSeed(const TSeedSet &seed)
{
    const TSystemDataWriter writer(seed);
    TSystemData data;
    data.m_editCount = writer.EditCount();
    data.m_index = writer.ModuleCodes();
    for (const QString &code : data.m_index)
        data.m_packets.insert(code, writer.Packet(code));
    return data;
}

// The returned function keeps a pointer to this object. An unknown module code yields an empty
// TMetaTable rather than an error.
TSystemTableSource TSystemData::TableSource() const
{
    return [this](const QString &moduleCode) {
        const auto it = m_packets.constFind(moduleCode);
        return it == m_packets.constEnd() ? TMetaTable() : MetaTableFromPacket(*it);
    };
}

std::optional<QByteArray> TSystemData::PacketByCode(const QString &moduleCode) const
{
    const auto it = m_packets.constFind(moduleCode);
    if (it == m_packets.constEnd())
        return std::nullopt;
    return *it;
}

// An index outside 0 to size minus 1 gives nullopt. So does an index whose code has no packet, for
// example a fixed entry with no table file in a loaded folder.
std::optional<QByteArray> TSystemData::PacketByIndex(int index) const
{
    if (index < 0 || index >= m_index.size())
        return std::nullopt;
    return PacketByCode(m_index[index]);
}
