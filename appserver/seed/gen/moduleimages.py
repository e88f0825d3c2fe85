"""The picture of every module: a number of the program's numbered icon table whose icon
shows what the module holds (tools/gen_icons.py lists the pictures behind the numbers).

Orders show a document, their reports a sheet, unless the table below names something
closer; every other module is named here, so that a new module must be given a picture.
A picture of stopping, undoing, deleting or an error is never a module's.
"""

# what a picture shows -> its number in the icon table
ICON = {
    "text editor": 4,
    "sheet": 36,
    "up": 104,
    "down": 108,
    "help": 152,
    "calendar": 156,
    "document": 220,
    "hint": 224,
    "people": 268,
    "template": 312,
    "chart": 576,
    "list": 600,
    "certificate": 684,
    "calculator": 720,
    "goods": 760,
    "jump": 864,
    "home": 908,
    "workgroup": 912,
    "hard hat": 916,
    "address book": 920,
    "conversation": 924,
    "business card": 928,
    "folder": 932,
    "warehouse": 936,
    "heart": 940,
    "ruler": 944,
    "paint": 948,
    "size": 952,
    "label": 956,
    "promotion": 964,
    "exchange": 968,
    "picture": 972,
    "part": 976,
    "gear": 980,
    "blue gear": 984,
    "tools": 988,
    "globe": 992,
    "terminal": 1004,
    "camera": 1008,
    "lock": 1012,
    "flags": 1016,
    "clock": 1020,
    "office": 1028,
}

MODULE_ICON = {
    # the account set's own metadata and code tables
    "frmModule": "blue gear", "frmModuleSQL": "terminal", "frmModuleField": "template",
    "frmOrderModuleFieldTemplate": "template", "frmReportModuleFieldTemplate": "template",
    "frmEditableModule": "blue gear", "frmOrderModule": "blue gear", "frmInterfaceHint": "hint",
    "frmFieldDataType": "list", "frmFieldUseType": "list", "frmControlType": "list", "frmOperatorType": "list",
    "frmProductType": "folder", "frmMaterialSourceType": "folder", "frmTimeUnit": "clock",
    "frmModuleType": "folder", "frmModuleUseType": "folder", "frmArrowType": "jump", "frmModuleMapDetail": "globe",
    "frmOperation": "list", "frmSystemLanguage": "flags", "frmApplicationType": "blue gear",
    "frmTaxIndustry": "certificate", "frmTaxBureauType": "certificate", "frmTaxRegion": "certificate",
    "frmTaxRegionBureau": "certificate", "frmInvoiceType": "certificate", "frmInvoiceCheckResultType": "certificate",
    "frmGender": "people", "frmEducationBackground": "people", "frmPromotionType": "promotion",
    "frmWarehouseType": "folder", "frmAcountingSubject": "calculator", "frmInOutType": "exchange",
    # maps: the home map and the top-level maps on the menu buttons, and the report maps
    "frmMapSystemNavigation": "home", "frmMapBaseData": "address book", "frmMapGoods": "goods",
    "frmMapPurchase": "down", "frmMapPurchaseReport": "sheet", "frmMapSale": "up", "frmMapSaleReport": "sheet",
    "frmMapWarehouse": "warehouse", "frmMapWarehouseReport": "sheet", "frmMapMaterial": "part",
    "frmMapManufacture": "gear", "frmMapFinance": "calculator", "frmMapSupplyChainManagement": "globe",
    "frmMapSystemSetting": "tools",
    # base data
    "frmCompany": "office", "frmDepartment": "workgroup", "frmJobPosition": "hard hat", "frmEmployee": "people",
    "frmEmployeeSchedule": "calendar", "frmCustomerType": "folder", "frmCustomer": "address book",
    "frmCustomerContact": "conversation", "frmSupplierType": "folder", "frmSupplier": "business card",
    "frmWarehouse": "warehouse", "frmWarehouseStorageLocation": "template",
    "frmWarehouseStorageLocationInOutStrategy": "tools", "frmAccount": "calculator",
    "frmAuditProcedureType": "certificate", "frmFixedExpense": "calculator", "frmFixedIncome": "calculator",
    # goods
    "frmGoodsType": "folder", "frmBrand": "heart", "frmUnit": "ruler", "frmColor": "paint", "frmSizeType": "folder",
    "frmSize": "size", "frmSizeGroup": "size", "frmGoods": "goods", "frmGoodsSKU": "goods",
    "frmGoodsUniqueCode": "label", "frmGoodsPromotionSetting": "promotion", "frmCustomerGoodsMapping": "exchange",
    "frmSupplierGoodsMapping": "exchange", "frmCustomerColorMapping": "exchange",
    "frmCustomerSizeMapping": "exchange", "frmSupplierColorMapping": "exchange",
    "frmSupplierSizeMapping": "exchange", "frmGoodsSKUImage": "picture", "frmInventory": "goods",
    "frmInventoryProductionDate": "calendar", "frmInventoryStorageLocation": "template",
    "frmGoodsSubstitute": "exchange",
    # materials and manufacturing
    "frmMaterialType": "folder", "frmMaterial": "part", "frmPurchasedMaterial": "part",
    "frmSelfMadeMaterial": "part", "frmOutsourcingMaterial": "part", "frmMaterialWarehouse": "warehouse",
    "frmMaterialInventory": "part", "frmSupplierMaterialMapping": "exchange", "frmManufactureProcess": "gear",
    "frmGoodsComponent": "list", "frmSelfMadeMaterialComponent": "list", "frmOutsourcingMaterialComponent": "list",
    "frmGoodsManufactureProcess": "gear", "frmSelfMadeMaterialManufactureProcess": "gear",
    "frmOutsourcingMaterialManufactureProcess": "gear", "frmMrpOperation": "calculator",
    "frmMrpOperationHelp": "help",
    # orders that are not plain documents
    "frmPurchaseOrderInvoice": "certificate", "frmSaleOrderInvoice": "certificate",
    "frmPayToSupplierOrder": "calculator", "frmCustomerPayOrder": "calculator", "frmRetailOrderPayment": "calculator",
    "frmCustomerPointsExchangeGiftOrder": "promotion", "frmCustomerPointsExchangeDepositOrder": "promotion",
    "frmTransferAccountOrder": "jump", "frmInitializeAccountAmountOrder": "calculator",
    "frmFixedExpenseOrder": "calculator", "frmFixedIncomeOrder": "calculator", "frmEmployeeSalaryOrder": "calculator",
    "frmCheckInventoryOrder": "list", "frmCheckAllInventoryOrder": "list", "frmCheckAllInventoryOrderEmployee": "people",
    # reports that are analyses rather than lists
    "frmReportPurchaseQuantityDifference": "chart", "frmReportPurchaseMaterialQuantityDifference": "chart",
    "frmReportCustomerPurchaseQuantityDifference": "chart", "frmReportWarehouseProfit": "chart",
    "frmReportInventoryChangeAndPurchaseSuggestion": "chart",
    "frmReportInventoryChangeAndAllocationSuggestion": "chart", "frmReportStatementOfFinancialPosition": "chart",
    "frmMrpOperationResult": "chart", "frmReportGoodsManufactureOrderDay": "chart",
    "frmReportPaymentOrder": "calculator", "frmReportInvoiceOrder": "certificate", "frmReportHistoricalInventory": "goods",
    # other screens and the settings
    "frmOcrInvoice": "camera", "frmCheckInvoice": "certificate", "frmOcrImageText": "picture",
    "frmOcrBusinessCard": "business card", "frmEmployeeModuleRight": "lock",
    "frmEmployeeModuleOperationRight": "lock", "frmUserModule": "text editor", "frmUserModuleField": "text editor",
    "frmUserLanguage": "flags", "frmSystemParameter": "tools", "frmEmployeeLogin": "lock", "frmSimpleFTP": "up",
    "frmTest": "terminal",
}

TYPE_ICON = {"Order": "document", "Report": "sheet"}


def image_of(module):
    """The module's image number."""
    what = MODULE_ICON.get(module.code) or TYPE_ICON.get(module.mtype)
    if what is None:
        raise ValueError("module %s has no picture: name one in moduleimages.py" % module.code)
    return ICON[what]
