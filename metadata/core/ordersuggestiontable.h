#pragma once
// For the two stock-change reports that suggest orders, which order module the created
// orders belong to, which report columns fill which header fields of the new order, and
// which kind of warehouse the report is limited to. Built from the module registry on the
// first lookup and never rebuilt.
#include "metadata/core/modulemetadata.h"

#include <QString>
#include <vector>

struct OrderSuggestion_Property {
    int32_t ReportModuleNo = 0;
    QString ReportModuleCode;
    QString OrderModuleCode;
    QString ReportKeyField; // report columns, comma list
    QString OrderKeyField;  // the order's header fields, item by item with ReportKeyField
    int32_t WarehouseTypeNo = 0;
};

class TOrderSuggestionTable {
public:
    // A copy of the row of that report module; false (out untouched) when none. The table
    // is built by the first call, whether or not it finds a row.
    bool FindOrderSuggestion(const TModuleMetadata &md, int32_t reportModuleNo, OrderSuggestion_Property &out);
    // A row needs every module it names; a row with one of them missing is left out, so a
    // report never offers an action that would create orders into nowhere.
    void BuildOrderSuggestionTable(const TModuleMetadata &md);
    bool IsBuilt() const { return m_built; }
    const std::vector<OrderSuggestion_Property> &Rows() const { return m_rows; }

private:
    std::vector<OrderSuggestion_Property> m_rows;
    bool m_built = false;
};
