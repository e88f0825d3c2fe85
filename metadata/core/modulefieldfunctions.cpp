/*
 * Works on field descriptors through the metadata's field registry, code lists and translation.
 * Caption helpers fall back to the referenced field that the registry finds; the use-type setters
 * keep number and code paired through a code-list lookup; copying goes through the descriptor
 * field table with a fixed list of exclusions, and cloning builds on it. The other helpers test
 * names, data types and records, two of them reading caches in the metadata: the audit-flag hash
 * and a finish-flag list filled here on first use.
 */
#include "metadata/core/modulefieldfunctions.h"

#include "metadata/core/commalist.h"

#include <QSet>

QString GetModuleFieldCaption(const TModuleMetadata &md, int32_t moduleNo, int32_t tableNo,
                              const QString &fieldName)
{
    const TModuleFieldClass *f = md.Fields.GetModuleField(moduleNo, tableNo, fieldName);
    return f ? md.TranslateText(f->FieldCaption) : QString();
}

QString GetReferencedFieldCaption(const TModuleMetadata &md, const TModuleFieldClass &field)
{
    TModuleFieldClass *ref = nullptr;
    if (!md.Fields.FindReferencedField(field, ref))
        return {};
    // Unlike GetModuleFieldCaption, this caption is returned untranslated.
    return ref->FieldCaption;
}

void SetModuleFieldCaption(const TModuleMetadata &md, TModuleFieldClass &field, const QString &caption)
{
    field.FieldCaption = caption.isEmpty() ? GetReferencedFieldCaption(md, field) : caption;
}

void SetModuleFieldUseTypeNo(const TModuleMetadata &md, TModuleFieldClass &field, int32_t useTypeNo)
{
    field.FieldUseTypeNo = useTypeNo;
    // Numbers below 1 mean no use type and skip the lookup, so 0 or -1 gives an empty code.
    field.FieldUseTypeCode = useTypeNo < 1 ? QString() : md.CodeLists.GetFieldUseTypeCode(useTypeNo);
}

void SetModuleFieldUseTypeCode(const TModuleMetadata &md, TModuleFieldClass &field, const QString &code)
{
    field.FieldUseTypeCode = code;
    // An empty code maps straight to 0 without a lookup.
    field.FieldUseTypeNo = code.isEmpty() ? 0 : md.CodeLists.GetFieldUseTypeNo(code);
}

void ClearModuleFieldUseType(TModuleFieldClass &field)
{
    field.FieldUseTypeNo = 0;
    field.FieldUseTypeCode.clear();
}

void ClearModuleFieldReference(TModuleFieldClass &field)
{
    field.OriFieldName.clear();
    field.KeyFieldNameTableAlias.clear();
    field.KeyFieldName.clear();
    field.RefModuleNo = 0;
}

void MakeTextModuleField(TModuleFieldClass &field)
{
    // The data type, control and operator codes are set to fixed texts, and the field is made
    // read-only, optional and not searchable.
    field.FieldDataTypeCode = QStringLiteral("nvarchar(3072)");
    ClearModuleFieldUseType(field);
    field.ReadOnlyFlag = true;
    field.RequiredFlag = false;
    field.SearchFlag = false;
    field.ControlTypeCode = QStringLiteral("Text");
    field.OperatorTypeCode = QStringLiteral("**ABC**");
    ClearModuleFieldReference(field);
}

bool CopyModuleFieldProperties(const TModuleMetadata &md, const TModuleFieldClass &source,
                               TModuleFieldClass &target)
{
    // The exclusions are column names from TModuleFieldClass::Fields; everything else, the
    // reference members included, is copied.
    Descriptor::copyAllBut(source, target,
                           {"ModuleNo", "TableNo", "FieldName", "SerialNo", "FieldCaption", "RefTableAlias",
                            "ImageIndex", "SumFromModuleNo"});
    // The caption comes from the source, never the target's old one; if it is still empty,
    // SetModuleFieldCaption looks up the reference again, this time on the target.
    const QString caption =
        source.FieldCaption.isEmpty() ? GetReferencedFieldCaption(md, source) : source.FieldCaption;
    SetModuleFieldCaption(md, target, caption);
    return true;
}

std::unique_ptr<TModuleFieldClass> CloneModuleField(const TModuleMetadata &md, const TModuleFieldClass &field)
{
    auto clone = std::make_unique<TModuleFieldClass>();
    clone->ModuleNo = field.ModuleNo;
    clone->TableNo = field.TableNo;
    clone->FieldName = field.FieldName;
    // The identity is set here because the copy leaves it out; RefTableAlias, ImageIndex and
    // SumFromModuleNo keep their defaults (empty, -1, 0).
    clone->SerialNo = field.SerialNo;
    CopyModuleFieldProperties(md, field, *clone);
    return clone;
}

QString MakeSumFieldName(const QString &name)
{
    // A plain prefix: "Amount" becomes "SumAmount".
    return QStringLiteral("Sum") + name;
}

QString GetSecondaryPrimaryKeyField(const TModuleClass &module)
{
    if (!module.PrimaryKeyFieldIsMulti)
        return {};
    // Only the first comma splits, so "A,B,C" gives "B,C"; a multi-field key without a comma gives
    // empty text.
    const qsizetype comma = module.PrimaryKeyField.indexOf(u',');
    return comma < 0 ? QString() : module.PrimaryKeyField.mid(comma + 1);
}

QString GetParentOrderNoField(const TModuleClass &module)
{
    return module.ParentOrderNoField.isEmpty() ? QStringLiteral("OrderNo") : module.ParentOrderNoField;
}

bool IsIntegerDataType(const TModuleFieldClass &field)
{
    const QString &t = field.FieldDataTypeCode;
    // An exact, case-sensitive match: "bigint" and "INT" do not count.
    return t == u"tinyint" || t == u"smallint" || t == u"int";
}

bool IsShelfLifeField(const QString &n)
{
    return n == u"ShelfLifeEnabled" || n == u"ShelfLifeDays" || n == u"ProductionDate" ||
           n == u"ExpirationDate" || n == u"ExpirationFlag";
}

bool IsAuditFlagFieldName(const TModuleMetadata &md, const QString &fieldName)
{
    // Before the hash is built, every name tests false.
    return md.AuditFlagFieldHashBuilt && md.AuditFlagFieldHash.contains(fieldName);
}

bool IsFinishFlagField(const TModuleMetadata &md, const QString &fieldName)
{
    if (fieldName.isEmpty())
        return false;
    // Filled on the first call that finds the list empty: from each module the three finish-flag
    // names, non-empty and without duplicates. md is const yet the list is appended to, so that
    // member is mutable. Once filled, modules added later are not picked up; if no module names
    // any flag, the list stays empty and the scan runs again on every call.
    if (md.FinishFlagFieldList.isEmpty()) {
        for (const auto &m : md.Modules.Items()) {
            for (const QString *name :
                 {&m->QuantityFinishFlagField, &m->DetailQuantityFinishFlagField, &m->PaymentFinishFlagField}) {
                if (!name->isEmpty() && !md.FinishFlagFieldList.contains(*name))
                    md.FinishFlagFieldList << *name;
            }
        }
    }
    return md.FinishFlagFieldList.contains(fieldName);
}

int32_t GetSourceModuleNoOfField(const TModuleMetadata &md, int32_t moduleNo, int32_t tableNo,
                                 const QString &fieldName)
{
    const TModuleFieldClass *f = md.Fields.GetModuleField(moduleNo, tableNo, fieldName);
    if (!f)
        return 0;
    // SourceModuleNo is checked against the registered modules, so a number that names no module
    // gives 0 rather than itself.
    const TModuleClass *source = md.Modules.GetModuleByNo(f->SourceModuleNo);
    return source ? source->ModuleNo : 0;
}

TFieldDefSpec MakeFieldDefFromDataType(const QString &name, const TModuleFieldClass &field)
{
    struct TRule {
        const char16_t *dataType;
        TFieldType type;
        int size;
    };
    // Matched by exact text; tinyint maps to Smallint, BCD sizes are the scale (numeric(18,2)
    // gives 2), and both string kinds get 4000 whatever the type text says, e.g. char(8).
    static const TRule rules[] = {
        {u"tinyint", TFieldType::Smallint, 0},      {u"smallint", TFieldType::Smallint, 0},
        {u"int", TFieldType::Integer, 0},           {u"bigint", TFieldType::Largeint, 0},
        {u"date", TFieldType::Date, 0},             {u"datetime", TFieldType::DateTime, 0},
        {u"bit", TFieldType::Boolean, 0},           {u"numeric(18,1)", TFieldType::BCD, 1},
        {u"numeric(18,2)", TFieldType::BCD, 2},     {u"numeric(4,2)", TFieldType::BCD, 2},
        {u"numeric(18,3)", TFieldType::BCD, 3},     {u"numeric(22,16)", TFieldType::BCD, 16},
        {u"varchar(255)", TFieldType::String, 4000}, {u"char(8)", TFieldType::String, 4000},
        {u"nvarchar(3072)", TFieldType::WideString, 4000}, {u"nchar(8)", TFieldType::WideString, 4000},
    };
    TFieldDefSpec def;
    // An empty name gives the column the field's own name.
    def.Name = name.isEmpty() ? field.FieldName : name;
    for (const TRule &r : rules) {
        // The first matching rule wins; with none, Type stays Unknown and Size 0.
        if (field.FieldDataTypeCode == QStringView(r.dataType)) {
            def.Type = r.type;
            def.Size = r.size;
            break;
        }
    }
    return def;
}

QString CheckRequiredFieldsOfRecord(const TModuleMetadata &md, int32_t moduleNo, int32_t tableNo,
                                    const TRecordView &record, TModuleFieldClass *&failed,
                                    const QStringList *onlyColumns)
{
    // failed is reset first, so it is null whenever the result is empty.
    failed = nullptr;
    const int n = record.columnCount();
    for (int c = 0; c < n; ++c) {
        const QString column = record.columnName(c);
        // Columns are matched against onlyColumns ignoring letter case.
        if (onlyColumns && !onlyColumns->contains(column, Qt::CaseInsensitive))
            continue;
        TModuleFieldClass *field = md.Fields.GetModuleField(moduleNo, tableNo, column);
        if (!field || !field->RequiredFlag)
            continue;
        // KeyFieldName may list several columns separated by commas; each part present in the
        // record is tested, so a key of "A,B" fails when either A or B is missing.
        const QString toTest = field->KeyFieldName.isEmpty() ? column : field->KeyFieldName;
        for (const QString &part : CommaParts(toTest)) {
            const int pc = record.indexOf(part);
            if (pc < 0)
                continue;
            const QVariant v = record.value(pc);
            const bool isNull = !v.isValid() || v.isNull();
            // Zero counts as missing only in integer columns, so a 0 in a numeric or text column
            // passes.
            const bool zero = !isNull && RecordValue::isIntegerColumn(record.columnType(pc)) && v.toLongLong() == 0;
            if (isNull || zero) {
                failed = field;
                // The check stops at the first failure; the field's caption and the message are
                // both translated, and the caption is set in 【】.
                return QStringLiteral("【") + md.TranslateText(field->FieldCaption) + QStringLiteral("】: ") +
                       md.TranslateText(QStringLiteral("此项是必填项。"));
            }
        }
    }
    return {};
}

QString ListMissingFields(const TModuleMetadata &md, const TModuleFieldClassArray &fields,
                          const QStringList &columnNames)
{
    QStringList missing;
    for (const TModuleFieldClass *f : fields) {
        // Column names are compared with the untranslated caption, ignoring case; null entries in
        // the array are skipped.
        if (f && f->RequiredFlag && !columnNames.contains(f->FieldCaption, Qt::CaseInsensitive))
            missing << QStringLiteral("【") + f->FieldCaption + QStringLiteral("】");
    }
    if (missing.isEmpty())
        return {};
    // A translated heading, a blank line, then the bracketed captions; two missing fields A and B
    // end in "【A】,【B】".
    return md.TranslateText(QStringLiteral("找不到")) + QStringLiteral("\r\n\r\n") + missing.join(u',');
}
