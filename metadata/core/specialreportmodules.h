#pragma once
// Report modules with SQL of their own: the unfinished parent orders, the quantity
// differences between a plan, the partner's order and the actual order, the historical
// inventory, the warehouse profit, the day report of manufacture orders, and the
// manufacture statistics joined into the sale-plan and manufacture-order reports. A report
// whose module is not registered is skipped.
#include "metadata/core/modulemetadata.h"

#include <QString>

void BuildUnfinishedParentReports(TModuleMetadata &md);
void BuildQuantityDifferenceReports(TModuleMetadata &md);
void BuildQuantityDifferenceReport(TModuleMetadata &md, const QString &planCode, const QString &partnerCode,
                                   const QString &actualCode, const QString &reportCode);
void BuildHistoricalInventoryReport(TModuleMetadata &md);
void BuildWarehouseProfitReport(TModuleMetadata &md);
void BuildManufactureOrderDayReport(TModuleMetadata &md);
void AddManufactureStatistics(TModuleMetadata &md, const TModuleClass &module, const TModuleClass &report);

// B − A as A's type, NULL when 0: the columns through each field's alias and referenced name.
QString QuantityDifferenceExpression(const TModuleFieldClass &a, const TModuleFieldClass &b);
// "a.AuditFlag=1 and IsNull(a.QuantityAbandonFinishFlag,0)=0 and ..." over the report's fields.
QString BuildUnfinishedCondition(TModuleMetadata &md, const TModuleClass &report, const TModuleClass &parent);
QString CastAggregateColumn(const QString &type, const QString &function, const QString &alias, const QString &column);
