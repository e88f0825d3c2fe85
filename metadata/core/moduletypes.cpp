/*
 * Classifies modules by comparing their type code, use type code, module code or number with fixed
 * values; each test is a plain equality or range check with no lookups. GetModuleCodeOfFormName
 * strips a numeric instance suffix from a screen name.
 */
#include "metadata/core/moduletypes.h"

bool IsSystemModuleNo(int32_t moduleNo)
{
    return moduleNo <= MaxSystemModuleNo;
}

bool IsBaseDataModule(const TModuleClass &m)
{
    return m.ModuleTypeCode == ModuleTypeCodes::BaseData;
}

bool IsOrderModule(const TModuleClass &m)
{
    return m.ModuleTypeCode == ModuleTypeCodes::Order;
}

bool IsReportModule(const TModuleClass &m)
{
    return m.ModuleTypeCode == ModuleTypeCodes::Report;
}

bool IsMapModule(const TModuleClass &m)
{
    return m.ModuleTypeCode == ModuleTypeCodes::Map;
}

bool IsTopLevelMapModule(const TModuleClass &m)
{
    // The excluded code is tested first. Number 3000 passes and 3001 fails, and a map with the
    // excluded code never counts, even at a round number.
    return m.ModuleCode != u"frmMapSystemNavigation" && IsMapModule(m) && m.ModuleNo % 1000 == 0;
}

bool IsColorModule(const TModuleClass &m)
{
    return m.ModuleCode == u"frmColor";
}

bool IsSizeModuleCode(QStringView code)
{
    return code == u"frmSize" || code == u"frmSizeType" || code == u"frmSizeGroup";
}

bool IsSizeModule(const TModuleClass &m)
{
    return IsSizeModuleCode(m.ModuleCode);
}

bool IsMaterialModuleCode(QStringView code)
{
    return code == u"frmMaterial" || code == u"frmPurchasedMaterial" || code == u"frmSelfMadeMaterial" ||
           code == u"frmOutsourcingMaterial";
}

// Tests the module code, while IsMaterialModule tests the use type, which also admits
// "SemiMadeMaterial".
bool IsMaterialModuleCode(const TModuleClass &m)
{
    return IsMaterialModuleCode(m.ModuleCode);
}

bool IsMaterialUseTypeCode(QStringView u)
{
    return u == u"Material" || u == u"PurchasedMaterial" || u == u"SelfMadeMaterial" ||
           u == u"OutsourcingMaterial" || u == u"SemiMadeMaterial";
}

bool IsMaterialModule(const TModuleClass &m)
{
    return IsMaterialUseTypeCode(m.ModuleUseTypeCode);
}

bool IsOtherWarehouseOrder(const TModuleClass &m)
{
    return m.ModuleCode == u"frmOtherToWarehouseOrder" || m.ModuleCode == u"frmOtherOffWarehouseOrder";
}

bool IsRetailOrderModuleCode(QStringView code)
{
    return code == u"frmRetailOrder" || code == u"frmRetailReturnOrder";
}

QString GetModuleCodeOfFormName(const QString &formName)
{
    // Only the first underscore splits: "frm_A_2" gives the suffix "A_2", which fails to parse, so
    // the name is kept whole.
    const qsizetype underscore = formName.indexOf(u'_');
    if (underscore < 0)
        return formName;
    const QStringView suffix = QStringView(formName).mid(underscore + 1);
    bool ok = false;
    (void)suffix.toInt(&ok, 10);
    // toInt accepts blanks around the digits; an instance suffix has none.
    if (!ok || suffix.trimmed().size() != suffix.size())
        return formName;
    // "frmGoods_2" gives suffix "2", which parses, so the result is "frmGoods". "frmGoods_" has an
    // empty suffix that fails to parse, and " 2" parses but shrinks when trimmed, so both names
    // are kept.
    return formName.left(underscore);
}
