/*
 * Builds the metadata's two audit field lists from the order and report field templates, adjusting
 * visibility, read-only and required flags, widths, captions and reference keys of the created
 * fields. It also offers a look-up in the procedure list and a check on a dataset's last row. Each
 * builder clears its list first, so calling it again rebuilds the list rather than appending to
 * it, and FreeAuditFieldLists empties both lists.
 */
#include "metadata/core/approvalfieldlists.h"

#include "metadata/core/fieldtemplates.h"
#include "metadata/core/recordview.h"
#include "platform/dataset/clientdataset.h"

namespace {
// Passes name and, if given, a template name to CreateFieldFromOrderTemplate; a null templateName
// becomes an empty QString.
TModuleFieldClass *orderField(TModuleMetadata &md, TOwnedModuleFieldArray &list, const char16_t *name,
                              const char16_t *templateName = nullptr)
{
    return CreateFieldFromOrderTemplate(md, list, QString::fromUtf16(name),
                                        templateName ? QString::fromUtf16(templateName) : QString());
}
} // namespace

void BuildAuditProcedureFieldList(TModuleMetadata &md)
{
    TOwnedModuleFieldArray &l = md.AuditProcedureFieldList;
    l.clear();
    orderField(md, l, u"OrderNo")->VisibleFlag = false;
    TModuleFieldClass *serial = orderField(md, l, u"SerialNo");
    serial->ReadOnlyFlag = false;
    serial->VisibleFlag = true;
    orderField(md, l, u"AuditorNo")->VisibleFlag = false;
    TModuleFieldClass *auditor = orderField(md, l, u"AuditorName");
    auditor->ReadOnlyFlag = false;
    auditor->RequiredFlag = true;
    auditor->ColumnWidth = 80;
    // The department column takes the auditor's key field and referenced module, so it is read
    // through the same key as the auditor name.
    TModuleFieldClass *department = orderField(md, l, u"AuditorDepartmentName", u"DepartmentName");
    department->KeyFieldName = auditor->KeyFieldName;
    department->RefModuleNo = auditor->RefModuleNo;
    department->ReadOnlyFlag = true;
    department->ColumnWidth = 128;
    orderField(md, l, u"AuditProcedureTypeNo");
    TModuleFieldClass *type = orderField(md, l, u"AuditProcedureTypeName");
    type->RequiredFlag = true;
    // The colour comes from the report template. It follows the procedure type's key and module,
    // and its data type code is cleared.
    TModuleFieldClass *color = CreateFieldFromReportTemplate(md, l, QStringLiteral("BackgroundColor"));
    color->FieldDataTypeCode.clear();
    color->KeyFieldName = type->KeyFieldName;
    color->RefModuleNo = type->RefModuleNo;
    color->VisibleFlag = false;
    TModuleFieldClass *remark = orderField(md, l, u"Remark");
    remark->FieldCaption = QStringLiteral("注意事项");
    remark->ColumnWidth = 200;
    orderField(md, l, u"AuditFlag")->VisibleFlag = false;
    orderField(md, l, u"AuditDate")->VisibleFlag = false;
    orderField(md, l, u"AuditRemark", u"Remark")->VisibleFlag = false;
    orderField(md, l, u"RejectEmployeeNo", u"AuditorNo")->VisibleFlag = false;
    // The reject name is built from the auditor-name template but is keyed on RejectEmployeeNo
    // instead.
    TModuleFieldClass *reject = orderField(md, l, u"RejectEmployeeName", u"AuditorName");
    reject->FieldCaption = QStringLiteral("拒绝人");
    reject->KeyFieldName = QStringLiteral("RejectEmployeeNo");
    reject->VisibleFlag = false;
    orderField(md, l, u"RejectDate", u"AuditDate")->VisibleFlag = false;
    orderField(md, l, u"RejectRemark", u"Remark")->VisibleFlag = false;
}

void BuildAuditRecordFieldList(TModuleMetadata &md)
{
    TOwnedModuleFieldArray &l = md.AuditRecordFieldList;
    l.clear();
    orderField(md, l, u"OrderNo")->VisibleFlag = false;
    orderField(md, l, u"SerialNo")->ReadOnlyFlag = false;
    orderField(md, l, u"AuditorNo")->VisibleFlag = false;
    orderField(md, l, u"AuditorName")->ColumnWidth = 80;
    orderField(md, l, u"AuditFlag");
    orderField(md, l, u"RecordDate", u"AuditDate");
    orderField(md, l, u"Remark")->ColumnWidth = 200;
}

void FreeAuditFieldLists(TModuleMetadata &md)
{
    md.AuditProcedureFieldList.clear();
    md.AuditRecordFieldList.clear();
}

// A linear search comparing names case-sensitively. It returns the owned field's raw pointer, or
// null when no field matches.
TModuleFieldClass *FindAuditProcedureField(const TModuleMetadata &md, const QString &fieldName)
{
    for (const auto &f : md.AuditProcedureFieldList) {
        if (f->FieldName == fieldName)
            return f.get();
    }
    return nullptr;
}

bool IsLastRowNotAudited(TClientDataSet &dataSet)
{
    if (!dataSet.Active() || dataSet.IsEmpty())
        return false;
    // Leaves the cursor on the last record; the caller's position is not restored.
    dataSet.Last();
    const TField *flag = dataSet.FindField(QStringLiteral("AuditFlag"));
    // A dataset without an AuditFlag column reports false, as an inactive or empty one does.
    if (!flag)
        return false;
    // True only when the last row's flag converts to false.
    return !RecordValue::toBool(flag->DataType(), flag->AsVariant());
}
