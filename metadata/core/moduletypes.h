#pragma once
// Tests on a module's type, number range and code. The codes are the system's own module
// codes; the screens and the metadata build branch on them.
#include "metadata/core/moduleclass.h"

#include <QString>
#include <QStringView>

namespace ModuleTypeCodes {
inline constexpr QStringView BaseData = u"BaseData";
inline constexpr QStringView Order = u"Order";
inline constexpr QStringView Report = u"Report";
inline constexpr QStringView Map = u"Map";
inline constexpr QStringView Other = u"Other";
} // namespace ModuleTypeCodes

// Numbers up to 9999 (zero and negative ones included) are system modules, whose tables
// ship with the program.
inline constexpr int32_t MaxSystemModuleNo = 9999;

bool IsSystemModuleNo(int32_t moduleNo);
bool IsBaseDataModule(const TModuleClass &m);
bool IsOrderModule(const TModuleClass &m);
bool IsReportModule(const TModuleClass &m);
bool IsMapModule(const TModuleClass &m);
// A map whose number divides by 1000, except the home map.
bool IsTopLevelMapModule(const TModuleClass &m);
bool IsColorModule(const TModuleClass &m);
bool IsSizeModule(const TModuleClass &m);
bool IsSizeModuleCode(QStringView code);
bool IsMaterialModuleCode(QStringView code);
bool IsMaterialModuleCode(const TModuleClass &m);
bool IsMaterialUseTypeCode(QStringView useTypeCode);
bool IsMaterialModule(const TModuleClass &m);
bool IsOtherWarehouseOrder(const TModuleClass &m);
bool IsRetailOrderModuleCode(QStringView code);

// A screen name without its instance suffix: "frmGoods_2" → "frmGoods"; a name whose text
// after the first underscore is not a 32-bit integer stays as it is ("frm_Goods").
QString GetModuleCodeOfFormName(const QString &formName);
