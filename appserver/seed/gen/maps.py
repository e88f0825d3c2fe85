"""The navigation maps: which modules each map shows and where.

The home map "frmMapSystemNavigation" shows the top-level maps; each top-level map shows
its modules and sub-maps. Items are laid out in rows: the first item of a row is placed
below the map's centre, each further item to the right of the one before, with an arrow
when the row is a flow of work (order after order).
"""

# map code -> rows; a row is (is_flow, [module codes]); a code starting with "!" is a main
# item (red caption).
MAPS = {
    "frmMapSystemNavigation": [
        (False, ["frmMapBaseData", "frmMapGoods", "frmMapMaterial"]),
        (True, ["frmMapPurchase", "!frmMapWarehouse", "frmMapSale"]),
        (False, ["frmMapManufacture", "frmMapFinance", "frmMapSupplyChainManagement", "frmMapSystemSetting"]),
    ],
    "frmMapBaseData": [
        (False, ["frmCompany", "frmDepartment", "frmJobPosition", "!frmEmployee", "frmEmployeeSchedule"]),
        (False, ["frmCustomerType", "!frmCustomer", "frmCustomerContact"]),
        (False, ["frmSupplierType", "!frmSupplier"]),
        (False, ["frmWarehouse", "frmWarehouseStorageLocation", "frmWarehouseStorageLocationInOutStrategy",
                 "frmAccount"]),
        (False, ["frmAuditProcedureType", "frmFixedExpense", "frmFixedIncome"]),
    ],
    "frmMapGoods": [
        (False, ["frmGoodsType", "frmBrand", "frmUnit", "!frmGoods", "frmGoodsSKU", "frmGoodsSKUImage"]),
        (False, ["frmColor", "frmSizeType", "frmSize", "frmSizeGroup", "frmGoodsUniqueCode",
                 "frmGoodsPromotionSetting"]),
        (False, ["frmCustomerGoodsMapping", "frmCustomerColorMapping", "frmCustomerSizeMapping"]),
        (False, ["frmSupplierGoodsMapping", "frmSupplierColorMapping", "frmSupplierSizeMapping"]),
        (False, ["frmGoodsSubstitute"]),
    ],
    "frmMapPurchase": [
        (True, ["!frmPurchasePlanOrder", "!frmPurchaseOrder", "frmPurchaseReturnOrder"]),
        (False, ["frmPurchaseOrderInvoice", "frmPayToSupplierOrder"]),
        (False, ["frmSupplier", "frmGoods", "frmMapPurchaseReport"]),
    ],
    "frmMapPurchaseReport": [
        (False, ["frmReportPurchasePlanOrder", "frmReportPurchasePlanOrderUnfinished", "frmReportPurchaseOrder"]),
        (False, ["frmReportPurchaseOrderPaymentUnfinished", "frmReportPurchaseQuantityDifference"]),
    ],
    "frmMapSale": [
        (True, ["!frmSalePlanOrder", "!frmSaleOrder", "frmSaleReturnOrder"]),
        (False, ["frmSaleOrderInvoice", "frmCustomerPayOrder"]),
        (True, ["frmRetailOrder", "frmRetailOrderPayment"]),
        (False, ["frmRetailReturnOrder", "frmCustomerPointsExchangeGiftOrder",
                 "frmCustomerPointsExchangeDepositOrder"]),
        (False, ["frmCustomer", "frmMapSaleReport"]),
    ],
    "frmMapSaleReport": [
        (False, ["frmReportSalePlanOrder", "frmReportSalePlanOrderUnfinished", "frmReportSaleOrder"]),
        (False, ["frmReportRetailOrder", "frmReportSaleOrderPaymentUnfinished"]),
    ],
    "frmMapWarehouse": [
        (True, ["frmAllocateOutOrder", "frmAllocateInOrder"]),
        (False, ["frmOtherToWarehouseOrder", "frmOtherOffWarehouseOrder"]),
        (True, ["frmCheckInventoryOrder", "frmCheckAllInventoryOrder", "frmCheckAllInventoryOrderEmployee"]),
        (False, ["!frmInventory", "frmInventoryProductionDate", "frmInventoryStorageLocation", "frmWarehouse"]),
        (False, ["frmMapWarehouseReport"]),
    ],
    "frmMapWarehouseReport": [
        (False, ["frmReportWarehouse", "frmReportHistoricalInventory", "frmReportWarehouseProfit"]),
        (False, ["frmReportInventoryChangeAndPurchaseSuggestion", "frmReportInventoryChangeAndAllocationSuggestion"]),
        (False, ["frmReportAllocateOutOrder", "frmReportOtherWarehouseOrder", "frmReportCheckInventoryOrder",
                 "frmReportCheckAllInventoryOrderUnfinished"]),
    ],
    "frmMapMaterial": [
        (False, ["frmMaterialType", "!frmMaterial", "frmPurchasedMaterial", "frmSelfMadeMaterial",
                 "frmOutsourcingMaterial"]),
        (False, ["frmMaterialWarehouse", "frmMaterialInventory", "frmSupplierMaterialMapping"]),
        (True, ["frmPurchaseMaterialPlanOrder", "frmPurchaseMaterialOrder", "frmPurchaseMaterialReturnOrder"]),
        (False, ["frmReportPurchaseMaterialPlanOrder", "frmReportPurchaseMaterialPlanOrderUnfinished",
                 "frmReportPurchaseMaterialOrder", "frmReportPurchaseMaterialOrderPaymentUnfinished",
                 "frmReportPurchaseMaterialQuantityDifference"]),
    ],
    "frmMapManufacture": [
        (False, ["frmManufactureProcess", "frmGoodsComponent", "frmGoodsManufactureProcess",
                 "frmSelfMadeMaterialComponent", "frmSelfMadeMaterialManufactureProcess",
                 "frmOutsourcingMaterialComponent", "frmOutsourcingMaterialManufactureProcess"]),
        (True, ["!frmGoodsManufactureOrder", "frmGoodsManufactureOrderMaterial",
                "frmGoodsManufactureOrderTakeMaterial"]),
        (True, ["frmGoodsManufactureOrderProcess", "frmGoodsManufactureOrderQCQualified",
                "frmGoodsManufactureOrderQCUnQualified"]),
        (False, ["frmMrpOperation", "frmMrpOperationResult"]),
        (True, ["frmGoodsOutsourcingManufactureOrder", "frmGoodsOutsourcingManufactureOrderMaterial"]),
        (True, ["frmSelfMadeMaterialManufactureOrder", "frmSelfMadeMaterialManufactureOrderMaterial",
                "frmSelfMadeMaterialManufactureOrderProcess"]),
        (True, ["frmOutsourcingMaterialManufactureOrder", "frmOutsourcingMaterialManufactureOrderMaterial",
                "frmOutsourcingMaterialManufactureOrderProcess"]),
        (False, ["frmReportGoodsManufactureOrder", "frmReportGoodsManufactureOrderUnfinished",
                 "frmReportGoodsManufactureOrderMaterialUnfinished", "frmReportGoodsManufactureOrderDay"]),
        (False, ["frmReportGoodsOutsourcingManufactureOrderUnfinished",
                 "frmReportSelfMadeMaterialManufactureOrderUnfinished",
                 "frmReportOutsourcingMaterialManufactureOrderUnfinished"]),
    ],
    "frmMapFinance": [
        (True, ["frmAccount", "frmInitializeAccountAmountOrder", "frmTransferAccountOrder"]),
        (True, ["frmFixedExpense", "frmFixedExpenseOrder"]),
        (True, ["frmFixedIncome", "frmFixedIncomeOrder"]),
        (False, ["!frmEmployeeSalaryOrder", "frmOcrInvoice", "frmCheckInvoice"]),
        (False, ["frmReportPaymentOrder", "frmReportInvoiceOrder", "frmReportAllOrder",
                 "frmReportStatementOfFinancialPosition"]),
    ],
    "frmMapSupplyChainManagement": [
        (True, ["frmCustomerPurchasePlanOrder", "frmSalePlanOrder", "frmSaleOrder", "frmCustomerPurchaseOrder",
                "frmCustomerPurchaseReturnOrder"]),
        (True, ["frmSupplierSalePlanOrder", "frmSupplierSaleOrder"]),
        (True, ["frmSupplierSaleMaterialPlanOrder", "frmSupplierSaleMaterialOrder"]),
        (False, ["frmReportCustomerPurchaseQuantityDifference"]),
    ],
    "frmMapSystemSetting": [
        (False, ["!frmEmployeeModuleRight", "frmEmployeeModuleOperationRight", "frmUserModule",
                 "frmUserModuleField", "frmUserLanguage", "frmSystemParameter"]),
        (False, ["frmOcrImageText", "frmOcrBusinessCard"]),
        (False, ["frmModule", "frmEditableModule", "frmOrderModule", "frmInterfaceHint", "frmSystemLanguage"]),
    ],
}

ROW_HEIGHT = 112
COLUMNS = ["ModuleNo", "SerialNo", "ParentSerialNo", "SubModuleNo", "ControlTypeNo", "ArrowTypeNo", "LeftOffset",
           "TopOffset", "ArrowVisible", "ArrowIsOpposite", "ArrowImageIndex", "Caption", "HotKey", "Width",
           "Height", "RequiredFlag", "BoldFlag"]


def map_rows(module_no, control_no, arrow_no):
    """Rows of frmModuleMapDetail, ordered by map number and serial number."""
    rows = []
    for map_code in sorted(MAPS, key=module_no):
        serial = 0
        for r, (flow, items) in enumerate(MAPS[map_code]):
            previous = 0
            for c, item in enumerate(items):
                main = item.startswith("!")
                code = item.lstrip("!")
                serial += 1
                first = c == 0
                rows.append([
                    module_no(map_code), serial, 0 if first else previous, module_no(code), control_no("Label"),
                    arrow_no("None" if first else "Right"), 0, r * ROW_HEIGHT if first else 0,
                    (not first) and flow, False, "", None, None, 1, 1, main,
                    main or map_code == "frmMapSystemNavigation"])
                previous = serial
    return rows
