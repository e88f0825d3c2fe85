/*
 * Builds the inspector's text listings of module, SQL and field descriptors by walking each
 * descriptor class's field table, and fills a client data set with one row per field. The text
 * functions format values through ListingValue. GetModuleFieldListText builds the text and, when
 * the data set is active, empties it and appends rows through AppendModuleFieldRow inside a quiet
 * scope. It then calls FillFlagLetters once that scope has closed. The Letters table feeds both
 * FillFlagLetters and FlagLetters, so the letters written and the grid's order come from the same
 * list.
 */
#include "devtools/modulelistings.h"

#include "foundation/datasetscopes.h"
#include "metadata/core/modulemetadata.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"

#include <QStringList>
#include <array>

namespace {

// Separates the lines of one listing and also the objects joined together, so joined listings keep
// the same line ending throughout.
const QString CrLf = QStringLiteral("\r\n");

// A field's value as the listings print it: Booleans as "True"/"False", the way the
// descriptors' values were always shown to developers.
template <class T> QString ListingValue(const T &object, size_t i)
{
    const TDescriptorField<T> &f = T::Fields()[i];
    // Only Booleans get their own text here; every other kind, number arrays included, goes to
    // Descriptor::valueText with the same index.
    if (f.kind == TDescriptorKind::Bool)
        return object.*(f.boolMember) ? QStringLiteral("True") : QStringLiteral("False");
    return Descriptor::valueText(object, i);
}

// Whether a field holds something other than its empty default; fields of other kinds
// would not be listed.
template <class T> bool DiffersFromEmpty(const T &object, size_t i)
{
    const TDescriptorField<T> &f = T::Fields()[i];
    switch (f.kind) {
    case TDescriptorKind::Int32:
        return object.*(f.int32Member) != 0;
    case TDescriptorKind::Bool:
        return object.*(f.boolMember);
    case TDescriptorKind::Text:
        return !(object.*(f.textMember)).isEmpty();
    case TDescriptorKind::Int32Array:
        return !(object.*(f.arrayMember)).isEmpty();
    }
    // Reached only by a kind the switch does not name, so such a field counts as empty and is
    // never listed.
    return false;
}

// Copies every field of the object into the current record's column of the same name
// (letter case ignored); fields without a column are skipped.
template <class T> void DescriptorToRecord(const T &object, TClientDataSet &ds)
{
    const auto fields = T::Fields();
    for (size_t i = 0; i < fields.size(); ++i) {
        // Columns are looked up by the descriptor's own field name, so a data set may carry only
        // some of the fields.
        TField *column = ds.FindField(QLatin1String(fields[i].name));
        if (!column)
            continue;
        const TDescriptorField<T> &f = fields[i];
        switch (f.kind) {
        case TDescriptorKind::Int32:
            column->SetAsInteger(object.*(f.int32Member));
            break;
        case TDescriptorKind::Bool:
            column->SetAsBoolean(object.*(f.boolMember));
            break;
        case TDescriptorKind::Text:
        // Arrays go into a text column in the same form the listings print.
        case TDescriptorKind::Int32Array:
            column->SetAsString(Descriptor::valueText(object, i));
            break;
        }
    }
}

// Each entry pairs a Boolean column with the letter written into its column of the same name plus
// "Text"; the order here is the order FlagLetters hands out.
constexpr std::array<TFlagLetter, 16> Letters{{
    {"ReadOnlyFlag", u"读"},
    {"VisibleFlag", u"见"},
    {"ReportVisibleFlag", u"报"},
    {"PrintFlag", u"印"},
    {"EditFlag", u"写"},
    {"RequiredFlag", u"填"},
    {"BoldFlag", u"粗"},
    {"IsMainTableField", u"主"},
    {"GroupByFlag", u"组"},
    {"SumFlag", u"汇"},
    {"SearchFlag", u"搜"},
    {"FinanceFieldFlag", u"财"},
    {"IsTempField", u"临"},
    {"IsPercentageField", u"%"},
    {"CopyLastValue", u"复"},
    {"CopyLastValueByEmployee", u"员"},
}};

} // namespace

std::span<const TFlagLetter> FlagLetters()
{
    return Letters;
}

QString GetModuleObjectText(const TModuleClass &module)
{
    QString text;
    const auto fields = TModuleClass::Fields();
    for (size_t i = 0; i < fields.size(); ++i) {
        // A module whose fields all hold defaults gives an empty text, and GetModuleText still
        // joins it, leaving a bare CR LF between its neighbours.
        if (DiffersFromEmpty(module, i))
            text += QLatin1String(fields[i].name) + QStringLiteral(": ") + ListingValue(module, i) + CrLf;
    }
    return text;
}

QString GetModuleText(const TModuleMetadata &metadata, int moduleNo)
{
    QStringList texts;
    // Zero or below lists every module in registry order; a positive number the registry lacks
    // leaves the list empty and returns an empty string.
    if (moduleNo <= 0) {
        for (const auto &module : metadata.Modules.Items())
            texts << GetModuleObjectText(*module);
    } else {
        TModuleClass *module = nullptr;
        if (metadata.Modules.FindModuleByNo(moduleNo, module))
            texts << GetModuleObjectText(*module);
    }
    return texts.join(CrLf);
}

QString GetModuleSQLObjectText(const TModuleSQLClass &sql)
{
    QString text;
    const auto fields = TModuleSQLClass::Fields();
    for (size_t i = 0; i < fields.size(); ++i) {
        // Every entry starts with CR LF, so the result opens with a line break. For a field X of
        // an object whose TableNo is 2, the header reads " -------- X 2:  -------- ", with two
        // spaces after the colon, followed by CR LF and the value.
        text += CrLf + QStringLiteral(" -------- ") + QLatin1String(fields[i].name) + u' ' +
                QString::number(sql.TableNo) + QStringLiteral(": ") + QStringLiteral(" -------- ") + CrLf +
                ListingValue(sql, i);
    }
    return text;
}

QString GetModuleSQLText(const TModuleMetadata &metadata, int moduleNo)
{
    if (moduleNo <= 0)
        return {};
    QStringList texts;
    // Table 1 is looked up before table 2, so a master SQL always comes before its detail.
    for (int tableNo : {1, 2}) {
        TModuleSQLClass *sql = nullptr;
        if (metadata.SQLs.FindModuleSQL(moduleNo, tableNo, sql))
            texts << GetModuleSQLObjectText(*sql);
    }
    return texts.join(CrLf);
}

QString GetModuleFieldObjectText(const TModuleFieldClass &field)
{
    QStringList pairs;
    const auto fields = TModuleFieldClass::Fields();
    for (size_t i = 0; i < fields.size(); ++i)
        pairs << QLatin1String(fields[i].name) + u':' + ListingValue(field, i);
    // With fields A = 1 and B = true the result is "{A:1,B:True}".
    return u'{' + pairs.join(u',') + u'}';
}

void AppendModuleFieldRow(const TModuleFieldClass &field, const TSystemCodeLists &codeLists,
                          TClientDataSet &dataSet)
{
    // The row is appended, filled and then posted as a single record, so every column set below
    // lands in the same row.
    dataSet.Append();
    DescriptorToRecord(field, dataSet);
    const struct {
        const char *column;
        int32_t number;
    } numbers[] = {
        {"FieldDataTypeNo", codeLists.GetFieldDataTypeNo(field.FieldDataTypeCode)},
        {"ControlTypeNo", codeLists.GetControlTypeNo(field.ControlTypeCode)},
        {"OperatorTypeNo", codeLists.GetOperatorTypeNo(field.OperatorTypeCode)},
    };
    for (const auto &n : numbers) {
        // A number column the data set lacks is skipped, as in DescriptorToRecord.
        if (TField *column = dataSet.FindField(QLatin1String(n.column)))
            column->SetAsInteger(n.number);
    }
    dataSet.Post();
}

QString GetModuleFieldListText(const TModuleMetadata &metadata, int moduleNo, TClientDataSet &dataSet)
{
    // Read once: an inactive data set is neither emptied nor filled, but the text is still built
    // in full.
    const bool rows = dataSet.Active();
    if (rows)
        dataSet.EmptyDataSet();
    TModuleFieldClassArray fields;
    // Below 1, every registered field is listed in registry order whatever its table; otherwise
    // the fields of table 1 come first, followed by those of table 2.
    if (moduleNo < 1) {
        fields.reserve(size_t(metadata.Fields.Count()));
        for (int i = 0; i < metadata.Fields.Count(); ++i)
            fields.push_back(metadata.Fields.At(i));
    } else {
        fields = metadata.Fields.TableFields(moduleNo, 1);
        const TModuleFieldClassArray detail = metadata.Fields.TableFields(moduleNo, 2);
        fields.insert(fields.end(), detail.begin(), detail.end());
    }
    QStringList lines;
    {
        // The views stay quiet only while rows are appended; the scope ends before
        // FillFlagLetters, which opens its own.
        TQuietScope quiet(dataSet);
        for (const TModuleFieldClass *field : fields) {
            lines << GetModuleFieldObjectText(*field);
            if (rows)
                AppendModuleFieldRow(*field, metadata.CodeLists, dataSet);
        }
    }
    if (rows)
        FillFlagLetters(dataSet);
    return lines.join(CrLf);
}

void FillFlagLetters(TClientDataSet &dataSet)
{
    if (!dataSet.Active() || dataSet.IsEmpty())
        return;
    // The flag column and its letter column of every flag the data set has both of.
    struct TPair {
        TField *flag;
        TField *text;
        QString letter;
    };
    std::vector<TPair> pairs;
    // A flag is paired only when both of its columns exist; with no pair at all the records are
    // never walked.
    for (const TFlagLetter &l : Letters) {
        const QString name = QLatin1String(l.flagField);
        TField *flag = dataSet.FindField(name);
        TField *text = dataSet.FindField(name + QStringLiteral("Text"));
        if (flag && text)
            pairs.push_back({flag, text, QString::fromUtf16(l.letter)});
    }
    if (pairs.empty())
        return;
    // Keeps the views quiet and brings the cursor back to the record it was on before the walk.
    TQuietScope quiet(dataSet, TQuietScope::ReturnToRecNo);
    for (dataSet.First(); !dataSet.Eof(); dataSet.Next()) {
        // Each record is edited and posted even when none of its flags is true; a false flag
        // leaves its letter column as it was, empty on freshly appended rows.
        dataSet.Edit();
        for (const TPair &p : pairs) {
            if (p.flag->AsBoolean())
                p.text->SetAsString(p.letter);
        }
        dataSet.Post();
    }
}
