/*
 * Keeps the table that pairs each stock-change suggestion report with the order module its
 * suggestions become orders in, and answers lookups by report module number. The first lookup
 * fills the table from the module registry. Later lookups only scan the cached rows. Calling
 * BuildOrderSuggestionTable directly refills it from scratch.
 */
#include "metadata/core/ordersuggestiontable.h"

bool TOrderSuggestionTable::FindOrderSuggestion(const TModuleMetadata &md, int32_t reportModuleNo,
                                                OrderSuggestion_Property &out)
{
    // m_built is set even when no row results, so a registry lacking these modules is not searched
    // again on every call.
    if (!m_built)
        BuildOrderSuggestionTable(md);
    // The first row with that report number wins.
    for (const OrderSuggestion_Property &row : m_rows) {
        if (row.ReportModuleNo == reportModuleNo) {
            out = row;
            return true;
        }
    }
    return false;
}

void TOrderSuggestionTable::BuildOrderSuggestionTable(const TModuleMetadata &md)
{
    // Clearing first means a repeated build replaces the rows instead of appending duplicates.
    m_rows.clear();
    m_built = true;

    const TModuleClass *purchaseReport =
        md.Modules.GetModuleByCode(QStringLiteral("frmReportInventoryChangeAndPurchaseSuggestion"));
    const TModuleClass *purchasePlan = md.Modules.GetModuleByCode(QStringLiteral("frmPurchasePlanOrder"));
    if (purchaseReport && purchasePlan) {
        OrderSuggestion_Property row;
        row.ReportModuleNo = purchaseReport->ModuleNo;
        row.ReportModuleCode = purchaseReport->ModuleCode;
        row.OrderModuleCode = QStringLiteral("frmPurchasePlanOrder");
        row.ReportKeyField = QStringLiteral("WarehouseNo,SupplierNo");
        // Pairs item by item with ReportKeyField. "WarehouseNo" goes to the plan order's warehouse
        // field and "SupplierNo" to its supplier field.
        row.OrderKeyField = purchasePlan->WarehouseNoField + u',' + purchasePlan->SupplierNoField;
        row.WarehouseTypeNo = 1;
        m_rows.push_back(row);
    }

    const TModuleClass *allocationReport =
        md.Modules.GetModuleByCode(QStringLiteral("frmReportInventoryChangeAndAllocationSuggestion"));
    const TModuleClass *allocateOut = md.Modules.GetModuleByCode(QStringLiteral("frmAllocateOutOrder"));
    // The allocation row takes its key field from the allocate-out order's primary sub-module, not
    // from the order module itself. A missing order module gives null here, so the test below
    // covers both modules.
    const TModuleClass *primarySub = allocateOut ? md.Modules.GetModuleByNo(allocateOut->PrimarySubModuleNo) : nullptr;
    if (allocationReport && primarySub) {
        OrderSuggestion_Property row;
        row.ReportModuleNo = allocationReport->ModuleNo;
        row.ReportModuleCode = allocationReport->ModuleCode;
        row.OrderModuleCode = QStringLiteral("frmAllocateOutOrder");
        row.ReportKeyField = QStringLiteral("WarehouseNo");
        row.OrderKeyField = primarySub->WarehouseNoField;
        row.WarehouseTypeNo = 2;
        m_rows.push_back(row);
    }
}
