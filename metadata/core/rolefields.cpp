/*
 * Derives a module's role fields from the fields of its main table (1) and its detail table (2).
 * It also builds the set of audit-flag field names over all modules. SetModuleRoleFields runs the
 * main pass first, then the detail pass, which keeps what the main pass set and fills in defaults
 * that depend on both tables.
 */
#include "metadata/core/rolefields.h"

#include "metadata/core/commalist.h"
#include "metadata/core/modulelookups.h"

#include <exception>

void DefaultToAccountPaymentAmountField(TModuleClass &module)
{
    // Only an empty target amount field is filled, so a value set explicitly or by an earlier pass
    // is kept.
    if (!module.ToAccountNoField.isEmpty() && module.ToAccountPaymentAmountField.isEmpty())
        module.ToAccountPaymentAmountField = module.AccountPaymentAmountField;
}

void SetMasterRoleFields(TModuleMetadata &md, TModuleClass &module)
{
    try {
        module.PrimaryKeyField.clear();
        module.FirstPrimaryKeyField.clear();
        module.SecondPrimaryKeyField.clear();
        module.MasterFinanceFieldList.clear();
        module.PrimaryKeyFieldIsMulti = false;
        int keys = 0;
        for (const TModuleFieldClass *f : md.Fields.TableFields(module.ModuleNo, 1)) {
            if (f->FinanceFieldFlag)
                AppendCommaItem(module.MasterFinanceFieldList, f->FieldName);
            if (f->FieldUseTypeCode == u"PrimaryKey") {
                // Primary keys are counted in field order. With keys A and B, First is A, Second
                // is B, PrimaryKeyField is the comma list A,B and the multi flag is set. A third
                // key only lengthens the list.
                ++keys;
                if (keys == 1)
                    module.FirstPrimaryKeyField = f->FieldName;
                else if (keys == 2)
                    module.SecondPrimaryKeyField = f->FieldName;
                if (keys >= 2)
                    module.PrimaryKeyFieldIsMulti = true;
                AppendCommaItem(module.PrimaryKeyField, f->FieldName);
            } else {
                SetModuleKeyField(module, f->FieldName, f->FieldUseTypeCode);
            }
        }
        DefaultToAccountPaymentAmountField(module);
    } catch (const std::exception &e) {
        // A failure is reported with the module name on its own line, and the pass stops there,
        // keeping whatever fields were set before the failure.
        md.ReportPlainMessage(module.ModuleName + QStringLiteral("\r\n") + QString::fromUtf8(e.what()));
    }
}

void SetDetailRoleFields(TModuleMetadata &md, TModuleClass &module)
{
    const bool accountWasEmpty = module.AccountNoField.isEmpty();
    module.DetailFinanceFieldList.clear();
    for (const TModuleFieldClass *f : md.Fields.TableFields(module.ModuleNo, 2)) {
        SetModuleKeyField(module, f->FieldName, f->FieldUseTypeCode);
        if (f->FinanceFieldFlag)
            AppendCommaItem(module.DetailFinanceFieldList, f->FieldName);
    }
    if (module.DetailTableRefKeyField.isEmpty())
        module.DetailTableRefKeyField = QStringLiteral("OrderNo");
    if (module.InventoryQuantityField.isEmpty() && module.UpdateInventoryFlag != 0)
        module.InventoryQuantityField = module.QuantityField;
    // When the detail fields supplied the account, the target amount default is tried again now
    // that the detail pass may have set the fields it reads.
    if (accountWasEmpty && !module.AccountNoField.isEmpty())
        DefaultToAccountPaymentAmountField(module);
}

void SetModuleRoleFields(TModuleMetadata &md, TModuleClass &module)
{
    SetMasterRoleFields(md, module);
    SetDetailRoleFields(md, module);
}

void BuildAuditFlagFieldHash(TModuleMetadata &md)
{
    md.AuditFlagFieldHash.clear();
    for (const auto &m : md.Modules.Items()) {
        if (!m->AuditFlagField.isEmpty())
            md.AuditFlagFieldHash.insert(m->AuditFlagField);
    }
    md.AuditFlagFieldHashBuilt = true;
}
