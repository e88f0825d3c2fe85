/*
 * Turns template rows into field descriptors and creates module fields that copy a template's
 * properties. LoadFieldTemplates fills a TFieldTemplateList through CopyFieldRowToField. The Find
 * helpers search md.OrderFieldTemplates and md.ReportFieldTemplates, so these must be loaded
 * before any copy. The Add, Insert and Create helpers first make the field under its own name,
 * then copy template properties onto it, whether or not a template was found.
 */
#include "metadata/core/fieldtemplates.h"

#include "metadata/core/metatable.h"
#include "metadata/core/modulefieldfunctions.h"

void CopyFieldRowToField(const TModuleMetadata &md, TModuleFieldClass &field, const TRecordView &row)
{
    // The generic fill by column name runs first, so the codes and caption set below come after
    // it.
    Descriptor::fillFromRecord(field, row);
    auto intColumn = [&row](QStringView name) {
        const int c = row.indexOf(name);
        // A missing number column counts as 0, and 0 is then looked up like any other number.
        return c < 0 ? 0 : RecordValue::toInt32(row.columnType(c), row.value(c));
    };
    const int captionColumn = row.indexOf(u"FieldCaption");
    // Without a FieldCaption column, an empty caption is passed to SetModuleFieldCaption.
    const QString caption =
        captionColumn < 0 ? QString() : RecordValue::text(row.columnType(captionColumn), row.value(captionColumn));
    field.FieldDataTypeCode = md.CodeLists.GetFieldDataTypeName(intColumn(u"FieldDataTypeNo"));
    field.ControlTypeCode = md.CodeLists.GetControlTypeName(intColumn(u"ControlTypeNo"));
    field.OperatorTypeCode = md.CodeLists.GetOperatorTypeName(intColumn(u"OperatorTypeNo"));
    SetModuleFieldCaption(md, field, caption);
    // Passes the use type number already on the field after the fill.
    SetModuleFieldUseTypeNo(md, field, field.FieldUseTypeNo);
}

void LoadFieldTemplates(const TModuleMetadata &md, const TMetaTable &rows, TFieldTemplateList &list)
{
    // The list is emptied first, so loading again does not duplicate templates.
    list.Clear();
    for (int r = 0; r < rows.rowCount(); ++r) {
        auto field = std::make_unique<TModuleFieldClass>();
        CopyFieldRowToField(md, *field, rows.record(r));
        // Add files each template by name, whatever order the rows came in.
        list.Add(std::move(field));
    }
}

const TModuleFieldClass *FindOrderFieldTemplate(const TModuleMetadata &md, const QString &name)
{
    return md.OrderFieldTemplates.Find(name);
}

const TModuleFieldClass *FindReportFieldTemplate(const TModuleMetadata &md, const QString &name)
{
    return md.ReportFieldTemplates.Find(name);
}

bool CopyOrderTemplateProperties(const TModuleMetadata &md, const QString &templateName, TModuleFieldClass &field)
{
    const TModuleFieldClass *t = FindOrderFieldTemplate(md, templateName);
    if (!t)
        return false;
    // Returns false only when no template has that name; otherwise it returns whatever
    // CopyModuleFieldProperties returns.
    return CopyModuleFieldProperties(md, *t, field);
}

void ClearTemplateEditFlags(TModuleFieldClass &field)
{
    field.ReadOnlyFlag = false;
    field.PrintFlag = false;
    field.RequiredFlag = false;
}

bool CopyReportTemplateProperties(const TModuleMetadata &md, const QString &templateName,
                                  TModuleFieldClass &field, int32_t sourceModuleNo)
{
    bool found = false;
    // A report template wins over an order template of the same name.
    if (const TModuleFieldClass *t = FindReportFieldTemplate(md, templateName)) {
        // The copy's result is ignored; found only means that a template existed.
        CopyModuleFieldProperties(md, *t, field);
        found = true;
    } else if (const TModuleFieldClass *o = FindOrderFieldTemplate(md, templateName)) {
        CopyModuleFieldProperties(md, *o, field);
        // Cleared after the copy, so the order template's read-only, print and required flags do
        // not carry over.
        ClearTemplateEditFlags(field);
        found = true;
    }
    if (found)
        field.SourceModuleNo = sourceModuleNo;
    return found;
}

TModuleFieldClass *AddFieldFromOrderTemplate(TModuleMetadata &md, int32_t moduleNo, int32_t tableNo,
                                             const QString &templateName, const QString &prefix, int &serialNo)
{
    TModuleFieldClass *f = md.Fields.AppendModuleField(moduleNo, tableNo, prefix + templateName, serialNo);
    // The copy's result is dropped; with no template, the field keeps only what AppendModuleField
    // gave it.
    CopyOrderTemplateProperties(md, templateName, *f);
    return f;
}

TModuleFieldClass *AddNamedFieldFromOrderTemplate(TModuleMetadata &md, int32_t moduleNo, int32_t tableNo,
                                                  const QString &templateName, const QString &fieldName,
                                                  int &serialNo)
{
    TModuleFieldClass *f = md.Fields.AppendModuleField(moduleNo, tableNo, fieldName, serialNo);
    CopyOrderTemplateProperties(md, templateName, *f);
    return f;
}

TModuleFieldClass *InsertFieldFromOrderTemplate(TModuleMetadata &md, int32_t moduleNo, int32_t tableNo,
                                                const QString &templateName, const QString &prefix,
                                                const TModuleFieldClass *after)
{
    TModuleFieldClass *f = md.Fields.InsertModuleFieldAfter(moduleNo, tableNo, prefix + templateName, after);
    CopyOrderTemplateProperties(md, templateName, *f);
    return f;
}

TModuleFieldClass *AddFieldFromReportTemplate(TModuleMetadata &md, int32_t moduleNo, int32_t tableNo,
                                              const QString &fieldName, int32_t sourceModuleNo, int &serialNo)
{
    TModuleFieldClass *f = md.Fields.AppendModuleField(moduleNo, tableNo, fieldName, serialNo);
    // The field name is also the template name here.
    CopyReportTemplateProperties(md, fieldName, *f, sourceModuleNo);
    return f;
}

TModuleFieldClass *CreateFieldFromTemplate(const TModuleMetadata &md, TOwnedModuleFieldArray &fields,
                                           const QString &fieldName, const QString &templateName,
                                           const QString &kind)
{
    // The field is owned by fields and is not added to md.Fields. The returned pointer lives as
    // long as that element stays in the container.
    fields.push_back(std::make_unique<TModuleFieldClass>());
    TModuleFieldClass *f = fields.back().get();
    f->FieldName = fieldName;
    const QString name = templateName.isEmpty() ? fieldName : templateName;
    // The kind is compared exactly, so any other spelling, such as "order", copies nothing.
    if (kind == u"Order")
        CopyOrderTemplateProperties(md, name, *f);
    else if (kind == u"Report")
        CopyReportTemplateProperties(md, name, *f, 0);
    return f;
}

TModuleFieldClass *CreateFieldFromOrderTemplate(const TModuleMetadata &md, TOwnedModuleFieldArray &fields,
                                                const QString &fieldName, const QString &templateName)
{
    return CreateFieldFromTemplate(md, fields, fieldName, templateName, QStringLiteral("Order"));
}

TModuleFieldClass *CreateFieldFromReportTemplate(const TModuleMetadata &md, TOwnedModuleFieldArray &fields,
                                                 const QString &fieldName, const QString &templateName)
{
    return CreateFieldFromTemplate(md, fields, fieldName, templateName, QStringLiteral("Report"));
}
