/*
 * Implements the language-suffix rule and the reset of the account-set metadata; Languages,
 * Switches, the callbacks and JoinTableDatabaseName survive a Clear.
 */
#include "metadata/core/modulemetadata.h"

QString TLanguageColumns::AddLanguageSuffix(const QString &name, int language) const
{
    // Example: with columns Chinese and English, ("Name", 1) gives "Name_English", while ("Name",
    // 0) and ("Name", 2) give "Name".
    if (language <= 0 || language >= ColumnNames.size())
        return name;
    return name + u'_' + ColumnNames[language];
}

TModuleMetadata::TModuleMetadata() = default;

void TModuleMetadata::Clear()
{
    ++Generation;
    Modules.Clear();
    Fields.Clear();
    SQLs.Clear();
    OrderFieldTemplates.Clear();
    ReportFieldTemplates.Clear();
    CodeLists.Clear();
    AuditFlagFieldHash.clear();
    AuditFlagFieldHashBuilt = false;
    FinishFlagFieldList.clear();
    PayToSupplierOrderModule = nullptr;
    CustomerPayOrderModule = nullptr;
    AuditProcedureFieldList.clear();
    AuditRecordFieldList.clear();
}
