#pragma once
// The report modules the client builds from the order modules: a report named by one order
// module shows that module's header and detail rows; a report named by several, and the
// fixed warehouse, payment, invoice and all-order reports, show the union of several
// order modules over their common fields with the module's name and signed statistics
// columns. Each report's TableName is a complete FROM expression. A report that already
// has module SQL (loaded or built before) is never built again.
#include "metadata/core/modulemetadata.h"

#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

// A report's source-field list: field name with a match key (a use-type number, a key
// field name, a field name or "TableName,FieldName").
using TReportFieldList = std::vector<std::pair<QString, QString>>;

void BuildReportModules(TModuleMetadata &md);
void BuildOrderReportModules(TModuleMetadata &md);

// The modules naming the report, in registry order; true when there are more than one.
bool ListModulesOfReport(const TModuleMetadata &md, int32_t reportModuleNo, std::vector<int32_t> *modules = nullptr);
bool HasFinishSubModule(const TModuleMetadata &md, const TModuleClass &module);

bool BuildOrderReportModule(TModuleMetadata &md, TModuleClass &module, TModuleClass &report, bool unionMode,
                            const TReportFieldList *fieldList, bool dateGroups, bool withDetail);
bool BuildSingleOrderReportModule(TModuleMetadata &md, TModuleClass &module, TModuleClass &report, bool dateGroups);
void BuildUnionReportModule(TModuleMetadata &md, const std::vector<int32_t> &modules, TModuleClass &report,
                            bool dateGroups);
bool BuildCommonReportFieldList(TModuleMetadata &md, const std::vector<int32_t> &modules, TReportFieldList &list);
QString GetReportFieldMatchKey(const TModuleMetadata &md, const TModuleFieldClass &field);
QString BuildUnionPartSelect(TModuleMetadata &md, const TModuleClass &module, bool withModuleName, bool dateGroups,
                             const TReportFieldList &fieldList);

// A registered copy of an order field in the report's table (see the implementation for
// which properties it takes).
TModuleFieldClass *AddReportField(TModuleMetadata &md, const TModuleClass &sourceModule,
                                  const TModuleFieldClass &sourceField, const QString &newName, bool keepGrouping,
                                  int &serialNo, int32_t reportTableNo, const TModuleClass &report, const QString &alias);
// The signed statistics column of a field ("-Quantity as StatisticsQuantity"); empty when
// the field plays none of the counted roles. With a report, its field is registered too.
QString BuildStatisticsColumn(TModuleMetadata &md, const TModuleClass &module, const TModuleClass *report,
                              int32_t reportTableNo, const TModuleFieldClass &field, int &serialNo);
QString BuildDateGroupColumns(TModuleMetadata &md, int32_t moduleNo, const TModuleClass *report,
                              int32_t reportTableNo, int &serialNo);
QString BuildModuleNameColumn(TModuleMetadata &md, int32_t moduleNo, const TModuleClass *report,
                              int32_t reportTableNo, int &serialNo);
QString BuildReportPartSelectText(const TModuleClass &module, const QString &headerAlias,
                                  const QString &detailAlias, const QStringList &joins, const QStringList &columns);

void BuildWarehouseReport(TModuleMetadata &md);
void BuildPaymentOrderReport(TModuleMetadata &md);
void BuildInvoiceOrderReport(TModuleMetadata &md);
void BuildAllOrderReport(TModuleMetadata &md);
