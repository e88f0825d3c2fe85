/*
 * Lists the system table codes in order: the five metadata tables, then the registry's base-data
 * modules not yet present, compared without case.
 */
#include "metadata/core/systemdatalist.h"

#include "metadata/core/moduletypes.h"

QStringList FixedSystemDataCodes()
{
    return {QStringLiteral("frmModule"), QStringLiteral("frmModuleSQL"), QStringLiteral("frmModuleField"),
            QStringLiteral("frmOrderModuleFieldTemplate"), QStringLiteral("frmReportModuleFieldTemplate")};
}

void AddSystemBaseDataCodes(const TModuleRegistry &modules, QStringList &codes)
{
    for (const auto &m : modules.Items()) {
        if (!IsBaseDataModule(*m) || codes.contains(m->ModuleCode, Qt::CaseInsensitive))
            continue;
        // A base-data module outside the system numbers ends the whole walk, so later modules are
        // never added.
        if (!IsSystemModuleNo(m->ModuleNo))
            break;
        codes << m->ModuleCode;
    }
}

QStringList BuildSystemDataCodeList(const TModuleRegistry &modules)
{
    QStringList codes = FixedSystemDataCodes();
    AddSystemBaseDataCodes(modules, codes);
    return codes;
}
