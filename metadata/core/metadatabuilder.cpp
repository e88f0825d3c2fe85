/*
 * Builds an account set's module metadata in a fixed order: the modules and their links, then the
 * code lists, then the passes that read the modules, fields and code lists filled earlier. Each
 * system table is fetched through the source callback by its module code, so the same steps run
 * whatever supplies the rows. BuildModuleMetadataFromTables clears the metadata and runs all three
 * stages; a caller can instead run LoadModules and BuildCodeLists itself before
 * BuildModuleMetadataAfterModules.
 */
#include "metadata/core/metadatabuilder.h"

#include "metadata/core/approvalfieldlists.h"
#include "metadata/core/fieldtemplates.h"
#include "metadata/core/modulefieldloader.h"
#include "metadata/core/modulelinks.h"
#include "metadata/core/moduleselectsql.h"
#include "metadata/core/reportmodules.h"
#include "metadata/core/rolefields.h"

void LoadModules(TModuleMetadata &md, TMetaTable moduleRows, const std::function<void(TMetaTable &)> &adjustRows)
{
    // moduleRows is taken by value, so any changes land on this copy and never on the caller's
    // table.
    if (adjustRows)
        adjustRows(moduleRows);
    md.Modules.LoadFromRows(moduleRows);
    LinkAllModuleRelations(md);
}

void BuildCodeLists(TModuleMetadata &md, const TSystemTableSource &source)
{
    for (const char16_t *code : {u"frmFieldDataType", u"frmFieldUseType", u"frmControlType", u"frmOperatorType",
                                 u"frmProductType", u"frmMaterialSourceType", u"frmTimeUnit"}) {
        const QString moduleCode = QString::fromUtf16(code);
        // mid(3) drops the leading "frm", so the table "frmTimeUnit" is built into a list named
        // "TimeUnit".
        md.CodeLists.ListForModuleCode(moduleCode)->BuildFromTable(source(moduleCode), moduleCode.mid(3));
    }
}

void BuildModuleMetadataAfterModules(TModuleMetadata &md, const TSystemTableSource &source)
{
    PropagateFinishRequirement(md);
    LoadFieldTemplates(md, source(QStringLiteral("frmOrderModuleFieldTemplate")), md.OrderFieldTemplates);
    LoadFieldTemplates(md, source(QStringLiteral("frmReportModuleFieldTemplate")), md.ReportFieldTemplates);
    LoadModuleSQL(md, source(QStringLiteral("frmModuleSQL")));
    LoadModuleFields(md, source(QStringLiteral("frmModuleField")));
    BuildReportModules(md);
    // Role fields are set one module at a time by index, only after the fields are loaded and the
    // reports built.
    for (int i = 0; i < md.Modules.Count(); ++i)
        SetModuleRoleFields(md, *md.Modules.At(i));
    // For the goods SKU module the code field is set to the name field when that is set; an empty
    // name field leaves the code field as it was.
    if (TModuleClass *sku = md.Modules.GetModuleByCode(QStringLiteral("frmGoodsSKU"))) {
        if (!sku->PrimaryNameField.isEmpty())
            sku->PrimaryCodeField = sku->PrimaryNameField;
    }
    BuildModuleSelectSQL(md, false);
    BuildModuleSelectSQL(md, true);
    BuildAuditFlagFieldHash(md);
    BuildAuditProcedureFieldList(md);
    BuildAuditRecordFieldList(md);
    BuildModulePaths(md, source(QStringLiteral("frmModuleMapDetail")));
    BuildSyncRefModuleNoLists(md);
    // Generation goes up by one on each call, so holders of an older value can see that the
    // metadata was rebuilt.
    ++md.Generation;
}

void BuildModuleMetadataFromTables(TModuleMetadata &md, const TSystemTableSource &source)
{
    // Clearing first makes a rebuild on the same object start empty instead of adding to the last
    // build's modules.
    md.Clear();
    LoadModules(md, source(QStringLiteral("frmModule")));
    BuildCodeLists(md, source);
    BuildModuleMetadataAfterModules(md, source);
}
