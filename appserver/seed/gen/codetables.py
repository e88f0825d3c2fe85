"""Rows of the shipped code tables and of the small business tables the screens read.

Each table is returned as (column names, rows); names and texts are "中文~English" so
that the language table learns them too.
"""
from model import (tr, DATA_TYPES, CONTROL_TYPES, OPERATOR_TYPES)

# Role fields of a module are filled from its fields' use types: a field of use type X
# plays the role X + "Field". "PrimaryKey" builds the key instead; TimeUnit, TimeDuration
# and OtherExpense are set on fields by the client without a role of that name.
FIELD_USE_TYPES = [
    ("PrimaryKey", "主键~Primary key"), ("PrimaryCode", "编号~Code"), ("PrimaryName", "名称~Name"),
    ("OrderNo", "单据编号~Order no."), ("OrderDate", "单据日期~Order date"),
    ("DepartmentNo", "部门~Department"), ("EmployeeNo", "经办人~Handled by"),
    ("CreatorNo", "制单人~Created by"), ("CreateDate", "创建时间~Created at"),
    ("EditorNo", "修改人~Edited by"), ("EditDate", "修改时间~Edited at"),
    ("AuditFlag", "审核标志~Audited"), ("AuditDate", "审核时间~Audited at"),
    ("AuditorNo", "审核人序号~Auditor no."), ("AuditorName", "审核人~Audited by"),
    ("AccountNo", "账户~Account"), ("AccountPaymentAmount", "支付金额~Amount paid"),
    ("SumAccountPaymentAmount", "支付金额合计~Total paid"),
    ("AccountPaymentHandlerNo", "收付款人~Paid by"), ("AccountPaymentDate", "收付款日期~Payment date"),
    ("ToAccountNo", "转入账户~Account credited"), ("ToAccountPaymentAmount", "转入金额~Amount credited"),
    ("CustomerConsumptionPoints", "积分~Points"), ("CustomerDepositAmount", "预存款~Deposit"),
    ("Quantity", "数量~Quantity"), ("InventoryQuantity", "库存数量~Quantity in stock"),
    ("SumQuantity", "数量合计~Total quantity"), ("PlanFinishDate", "计划完成日期~Planned finish date"),
    ("DetailPlanFinishDate", "明细计划完成日期~Row planned finish"),
    ("FinishQuantity", "已完成数量~Quantity finished"), ("UnFinishQuantity", "未完成数量~Quantity open"),
    ("QuantityFinishFlag", "数量已完成~Quantity finished"),
    ("TimelyFinishQuantity", "按时完成的数量~Quantity finished on time"),
    ("SumTimelyFinishQuantity", "按时完成数量~Finished on time"),
    ("TimelyFinishQuantityRate", "按时完成的比率~Share finished on time"),
    ("AvgTimelyFinishQuantityRate", "按时完成率(%)~On-time rate (%)"),
    ("QuantityAbandonFinishFlag", "放弃完成~Finishing abandoned"),
    ("DetailQuantityFinishFlag", "明细已完成~Row finished"), ("DetailFinishFlag", "明细完成标志~Row done"),
    ("BoxQuantity", "箱数~Boxes"), ("QuantityInBox", "每箱数量~Quantity per box"),
    ("Price", "单价~Unit price"), ("DiscountRate", "折扣率(%)~Discount (%)"),
    ("SumAmountDiscountRate", "整单扣减率(%)~Order discount (%)"),
    ("SumAmountPricePercentage", "整单价格百分比(%)~Order price (%)"),
    ("PriceIncludeTax", "含税~Tax included"), ("PreTaxAmount", "不含税金额~Amount before tax"),
    ("TaxRate", "税率(%)~Tax rate (%)"), ("TaxAmount", "税额~Tax"), ("Amount", "金额~Amount"),
    ("ParentOrderFinishAmount", "上级单据已付款~Paid on the parent order"),
    ("SumAmount", "金额合计~Total amount"), ("OrderOtherExpense", "其它费用~Other costs"),
    ("OrderTotalAmount", "总金额~Total"), ("UnFinishAmount", "未完成金额~Open amount"),
    ("PaymentFinishFlag", "付款已完成~Fully paid"), ("WarehouseNo", "仓库~Warehouse"),
    ("SupplierNo", "供应商~Supplier"), ("CustomerNo", "客户~Customer"),
    ("ManufactureEmployeeNo", "生产员工~Production worker"), ("InvoiceAmount", "发票金额~Invoiced amount"),
    ("SumInvoiceAmount", "发票金额合计~Total invoiced"), ("ParentOrderNo", "上级单据编号~Parent order no."),
    ("SourceOrderNo", "来源单据编号~Source order no."), ("Remark", "备注~Remark"),
    ("DetailRemark", "明细备注~Row remark"), ("PrintedCount", "打印次数~Times printed"),
    ("GUID", "全局标识~Global identifier"), ("UserIp", "对方服务器地址~Partner server address"),
    ("UserPortNo", "对方服务器端口~Partner server port"), ("UserDatabaseName", "对方账套~Partner account set"),
    ("MyCodeInForeignSystem", "本公司在对方系统中的编号~Our code in the partner's system"),
    ("StorageLocationCodeQuantity", "库位~Storage locations"), ("NeedScanFlag", "需要扫描~Scanning needed"),
    ("ScanFlag", "已扫描~Scanned"), ("ScannerNo", "扫描人序号~Scanner no."),
    ("ScanQuantity", "扫描数量~Scanned quantity"), ("TagNo", "标记~Tag"), ("TagFlag", "已标记~Tagged"),
    ("StateNo", "状态~State"), ("DetailStateNo", "明细状态~Row state"),
    ("ManufactureProcessNo", "工序序号~Process no."), ("ManufactureProductNo", "生产品序号~Product no."),
    ("ManufactureCurrentProcessNo", "进行中的工序序号~Current process no."),
    ("Longitude", "经度~Longitude"), ("Latitude", "纬度~Latitude"), ("Distance", "距离~Distance"),
    ("DetailLongitude", "明细经度~Row longitude"), ("DetailLatitude", "明细纬度~Row latitude"),
    ("DetailDistance", "明细距离~Row distance"),
    ("TimeUnit", "时间单位~Time unit"), ("TimeDuration", "时长~Duration"),
    ("OtherExpense", "其它费用~Other costs"),
    # A web address: the lists open it in the browser on a double-click.
    ("Url", "网址~Web address"),
    # The key a partner's server issued for the link: its partner calls carry it.
    ("PartnerKey", "对方发放的密钥~Key the partner issued"),
]
USE_TYPE_NO = {code: i + 1 for i, (code, _) in enumerate(FIELD_USE_TYPES)}

MODULE_TYPES = [("BaseData", "基础资料~Base data"), ("Order", "单据~Orders"), ("Report", "报表~Report"),
                ("Map", "导航图~Map"), ("Other", "其他~Other")]
MODULE_TYPE_NO = {code: i + 1 for i, (code, _) in enumerate(MODULE_TYPES)}

# Use type of a module, and the module its detail rows use.
MODULE_USE_TYPES = [
    ("Goods", "商品~Goods", "frmGoods"),
    ("Material", "物料~Material", "frmMaterial"),
    ("PurchasedMaterial", "外购物料~Bought materials", "frmPurchasedMaterial"),
    ("SelfMadeMaterial", "自制物料~Own-made materials", "frmSelfMadeMaterial"),
    ("OutsourcingMaterial", "委外物料~Outsourced materials", "frmOutsourcingMaterial"),
    ("SemiMadeMaterial", "半成品~Semi-finished materials", "frmMaterial"),
    ("ManufactureProcess", "生产工序~Manufacture processes", "frmManufactureProcess"),
    ("EmployeeManufactureProcess", "员工计件~Piecework", "frmManufactureProcess"),
    ("EmployeeManufactureDuration", "员工计时~Time work", "frmEmployee"),
    ("Account", "账户~Account", "frmAccount"),
    ("Invoice", "发票~Invoice", None),
    ("Deposit", "预存款~Deposit", None),
]
MODULE_USE_TYPE_NO = {code: i + 1 for i, (code, _, _) in enumerate(MODULE_USE_TYPES)}

PRODUCT_TYPES = [("Goods", "商品~Goods"), ("Material", "物料~Material")]
MATERIAL_SOURCE_TYPES = [("Purchase", "外购~Bought"), ("SelfMade", "自制~Own-made"), ("Outsourcing", "委外~Outsourced")]
TIME_UNITS = [("Second", "秒~seconds", 1), ("Minute", "分钟~minutes", 60), ("Hour", "小时~hours", 3600),
              ("Day", "天~days", 86400), ("Month", "月~Month", 2592000), ("Year", "年~Year", 31536000)]

# Direction of a map item from its parent; the icons are the arrow pictures of the
# shared image list.
ARROW_TYPES = [("Left", "向左~Left", 90, 94), ("LeftUp", "左上~Up left", 91, 95),
               ("LeftDown", "左下~Down left", 92, 96), ("Up", "向上~Up", 93, 97),
               ("Right", "向右~Right", 94, 90), ("RightUp", "右上~Up right", 95, 91),
               ("RightDown", "右下~Down right", 96, 92), ("Down", "向下~Down", 97, 93),
               ("None", "无~None", -1, -1)]

OPERATIONS = [("add", "新增~Add", 0), ("edit", "修改~Edit", 4), ("delete", "删除~Delete", 8),
              ("audit", "审核~Audit", 20), ("unaudit", "反审核~Unaudit", 21), ("import", "导入~Import", 64),
              ("export", "导出~Export", 60), ("print", "打印~Print", 56)]

INTERFACE_HINTS = [
    ("NetworkConnectionError", "网络连接错误，操作没有完成。~Network error: the operation was not completed."),
    ("FieldIsNotEnough", "数量不足。~There is not enough in stock."),
    ("OrderHint_UsedByAnotherOrder", "该单据已经被其他单据使用，不能修改或删除。~Another order uses this order; "
                                     "it cannot be changed or deleted."),
    ("SaveHint_EditByOthers", "该数据已经被其他人修改，请刷新之后再保存。~Someone else changed this record; "
                              "reload it and save again."),
    ("SaveHint_UseByAnotherRecord", "该数据已经被另一条记录使用。~Another record already uses this value."),
    ("SaveHint_InOwnComponent", "物料清单中不能包含其本身。~A bill of materials cannot contain its own product."),
    ("SaveHint_ParentTypeCanNotBeSubTypeOfItself", "上级类别不能是其本身的下级类别。~A category cannot be placed "
                                                   "under one of its own sub-categories."),
    ("DeleteHint_UsedByAnotherRecord", "该数据已经被使用，不能删除。~This record is in use and cannot be deleted."),
    ("AuditHint_AlreadyAudited", "该单据已经审核。~This order is audited already."),
    ("AuditHint_NotAudited", "该单据还没有审核。~This order is not audited yet."),
    ("AuditHint_ApprovalNotFinished", "审批流程还没有完成。~The approval steps are not finished."),
    ("SaveHint_OrderIsAudited", "单据已经审核，不能修改。~The order is audited and cannot be changed."),
    ("SaveHint_RequiredFieldIsEmpty", "必填项不能为空。~A required field is empty."),
    ("SaveHint_DataNotFound", "数据不存在，可能已经被删除。~The record no longer exists; it may have been deleted."),
    ("SaveHint_SameYearMonthOrderExists", "已经存在有当前年份当前月份的单据。~An order of this year and month "
                                          "exists already."),
    ("SaveHint_SKUUsedByAnotherGoods", "该SKU已经被另一个商品使用。~Another goods item uses this SKU."),
    ("SaveHint_InvalidValue", "数据无效。~The value is not valid."),
    ("SaveHint_FieldNotDefined", "该字段没有在模块中定义。~The module does not define this field."),
    ("RightHint_NoOperationRight", "对不起，您没有该操作的权限。~Sorry, you may not do this."),
    ("QueryHint_UnknownIdentifier", "查询中含有未知的字段或表。~The query names an unknown column or table."),
    ("QueryHint_NotAllowed", "该查询不被允许。~This query is not allowed."),
    ("AuditProcedureHint_NoPendingStep", "没有等待审批的步骤。~No approval step is waiting."),
    ("AuditProcedureHint_ApprovedStepChanged", "已审批的步骤不能移动、修改或删除。~An approved step cannot be "
                                               "moved, changed or removed."),
    ("AuditProcedureHint_StepIncomplete", "每个审批步骤都需要审核人和审批类型。~Every approval step needs an "
                                          "auditor and a type."),
    ("AuditHint_CreditAmountExceeded", "超出了客户的信用额度。~The customer's credit amount would be passed."),
]


def coded(rows):
    """(code, "中文~English", ...) rows → number, code, Chinese name, English name, rest."""
    out = []
    for i, row in enumerate(rows, start=1):
        zh = tr(row[1])
        out.append([i, row[0], zh, _english(zh)] + list(row[2:]))
    return out


def _english(zh):
    from model import TRANSLATIONS
    return TRANSLATIONS[zh]


def goods_promotion_types():
    """The two kinds of a goods item's own promotion, numbered as the order screen and the
    promotion edit screen know them: 10 a discount rate, 20 a special price."""
    out = []
    for no, code, name in [(10, "DiscountRate", "折扣率促销~Discount-rate promotion"),
                           (20, "SpecialPrice", "特价促销~Special-price promotion")]:
        zh = tr(name)
        out.append([no, code, zh, _english(zh)])
    return out


# The invoice code names its bureau: character 1 the bureau type, characters 2 to 5 the
# region. These two tables are numbered by those code parts (number = code), so the
# verification screen, which selects rows by number, and the invoice rows' names, looked up
# by code, agree.
TAX_BUREAU_TYPES = [("0", "国家税务局~State taxation bureau"), ("1", "地方税务局~Local taxation bureau")]
TAX_REGIONS = [("1100", "北京市~Beijing"), ("1200", "天津市~Tianjin"), ("3100", "上海市~Shanghai"),
               ("3200", "江苏省~Jiangsu"), ("3300", "浙江省~Zhejiang"), ("3302", "宁波市~Ningbo"),
               ("4400", "广东省~Guangdong"), ("4403", "深圳市~Shenzhen")]


def numbered_by_code(rows):
    """As coded(), but each row's number is its code read as a number."""
    return [[int(r[1])] + r[1:] for r in coded(rows)]


def code_tables(module_no):
    """Rows of the code tables by table name: columns are <Table>No, <Table>Code,
    <Table>Name, <Table>Name_English and the extra columns given."""
    t = {}

    def table(name, rows, extra=()):
        cols = [name + "No", name + "Code", name + "Name", name + "Name_English"] + list(extra)
        t[name] = (cols, rows)

    table("FieldDataType", coded(DATA_TYPES))
    table("FieldUseType", coded(FIELD_USE_TYPES))
    table("ControlType", coded(CONTROL_TYPES))
    table("OperatorType", coded(OPERATOR_TYPES))
    table("ProductType", coded(PRODUCT_TYPES))
    table("MaterialSourceType", coded(MATERIAL_SOURCE_TYPES))
    table("TimeUnit", coded(TIME_UNITS), ["TimeUnitSeconds"])
    table("ModuleType", coded(MODULE_TYPES))
    table("ModuleUseType", [r[:4] + [module_no(r[4]) if r[4] else None] for r in coded(MODULE_USE_TYPES)],
          ["RefModuleNo"])
    table("ArrowType", coded(ARROW_TYPES), ["ImageIndex", "OppositeImageIndex"])
    table("Operation", coded(OPERATIONS), ["ImageIndex"])
    table("InterfaceHint", coded(INTERFACE_HINTS))
    table("TaxBureauType", numbered_by_code(TAX_BUREAU_TYPES))
    table("TaxRegion", numbered_by_code(TAX_REGIONS))
    table("InvoiceType", coded([("01", "增值税专用发票~VAT special invoice"),
                                ("04", "增值税普通发票~VAT ordinary invoice"),
                                ("10", "增值税电子普通发票~VAT electronic invoice"),
                                ("03", "机动车销售统一发票~Motor vehicle sales invoice")]))
    table("InvoiceCheckResultType", coded([("Match", "查验一致~Matches"), ("Differ", "查验不一致~Does not match"),
                                           ("NotFound", "查无此票~No such invoice"),
                                           ("NotChecked", "未查验~Not checked")]))
    table("Gender", coded([("M", "男~Male"), ("F", "女~Female")]))
    table("EducationBackground", coded([("01", "初中~Junior school"), ("02", "高中~Senior school"),
                                        ("03", "中专~Vocational school"), ("04", "大专~College"),
                                        ("05", "本科~Bachelor"), ("06", "硕士~Master"), ("07", "博士~Doctor")]))
    table("PromotionType", coded([("Price", "特价~Special price"), ("Discount", "折扣~Discount"),
                                  ("Quantity", "满量优惠~Quantity discount")]) + goods_promotion_types())
    table("WarehouseType", coded([("Goods", "成品仓~Finished goods"), ("Shop", "门店仓~Shop"),
                                  ("Material", "原料仓~Raw materials"), ("Scrap", "次品仓~Scrap warehouse")]))
    table("InOutType", coded([("In", "入库~In"), ("Out", "出库~Out")]))
    table("AcountingSubject", coded([
        ("1001", "库存现金~Cash on hand", True, 1, 0), ("1002", "银行存款~Bank deposits", True, 1, 0),
        ("1122", "应收账款~Accounts receivable", True, 5, 0), ("1405", "库存商品~Goods in stock", True, 8, 0),
        ("1601", "固定资产~Fixed assets", True, 14, 0), ("2202", "应付账款~Accounts payable", False, 0, 33),
        ("2211", "应付职工薪酬~Wages payable", False, 0, 35), ("2221", "应交税费~Taxes payable", False, 0, 36),
        ("4001", "实收资本~Paid-in capital", False, 0, 52), ("6001", "主营业务收入~Sales revenue", False, 0, 0),
        ("6401", "主营业务成本~Cost of sales", True, 0, 0), ("6602", "管理费用~Administrative expenses", True, 0, 0),
    ]), ["IsAsset", "AssetRowNo", "DebtRowNo"])
    return t


def tax_industries():
    names = [("1", "工业~Manufacturing industry"), ("2", "商业~Commerce"), ("3", "服务业~Services"),
             ("4", "建筑业~Construction"), ("5", "交通运输业~Transport"), ("6", "金融保险业~Finance and insurance"),
             ("7", "其他行业~Other industries")]
    rows = []
    for bureau in ("0", "1"):
        for code, name in names:
            rows.append([bureau, code, tr(name)])
    return ["TaxBureauTypeCode", "InvoiceTypeCode", "TaxIndustryName"], rows


def application_types():
    cols = ["ApplicationTypeNo", "ApplicationTypeCode", "ApplicationTypeName", "ApplicationTypeName_English",
            "GoodsColorEnabled", "GoodsSizeEnabled", "ShelfLifeEnabled", "ExeFileName", "TestDatabase"]
    rows = coded([
        ("EditionAlpha", "商贸版~Trading edition", False, False, False, "TesmoraTrade", "demoa"),
        ("EditionBeta", "服装版~Clothing edition", True, True, False, "TesmoraClothing", "demob"),
        ("EditionGamma", "食品版~Food edition", False, False, True, "TesmoraFood", "democ"),
        ("EditionDelta", "鞋帽版~Footwear edition", True, True, False, "TesmoraShoes", "demod"),
        ("EditionEpsilon", "生产版~Manufacturing edition", False, False, True, "TesmoraFactory", "demoe"),
        # The program's own edition: colours, sizes and shelf life (the demo sells goods with one).
        ("EditionZeta", "服装生产版~Clothing manufacturing edition", True, True, True, "Tesmora", "demo"),
        ("FinanceTool", "财务工具~Finance tool", False, False, False, "TesmoraFinanceTool", ""),
        ("WarehousePickingTool", "仓库拣货工具~Warehouse picking tool", False, False, False,
         "TesmoraPickingTool", ""),
        ("CarMaintenanceManagementTool", "汽车保养管理~Car maintenance", False, False, False, "TesmoraCarTool", ""),
    ])
    return cols, rows


def tax_region_bureaus(no_of):
    """Query pages of the tax bureaus, one row per region of the national bureau. The pages
    differ in how their inputs are named (identifier prefixes shared by two inputs, names
    only, number inputs, frames, a page that loads twice), which is what the verification
    screen has to cope with; the stand-in's --tax-pages-base points them at local copies."""
    cols = ["TaxBureauTypeNo", "TaxRegionNo", "URL", "InvoiceCodeHtmlID", "InvoiceNoHtmlID", "TaxpayerIDHtmlID",
            "PayerHtmlID", "InvoiceDateHtmlID", "InvoiceAmountHtmlID", "SetAllHtmlID"]
    site = "https://inv-veri.chinatax.gov.cn/"
    pages = {
        "1100": ("index.html", "fpdm", "fphm", "", "", "kprq", "kjje", False),
        "1200": ("index.html", "fpdm", "fphm", "", "", "kprq", "kjje", True),
        "3100": ("names.html", "fpdm", "fphm", "nsrsbh", "", "kprq", "kjje", False),
        "3200": ("numbers.html", "fpdm", "fphm", "", "", "kprq", "kjje", False),
        "3300": ("mixed.html", "fpdm", "fphm", "", "", "kprq", "kjje", False),
        "3302": ("frames.html", "fpdm", "fphm", "", "", "kprq", "kjje", False),
        "4400": ("reload.html", "fpdm", "fphm", "nsrsbh", "fkf", "kprq", "kjje", False),
        "4403": ("index.html", "fpdm", "fphm", "", "", "kprq", "kjje", False),
    }
    rows = []
    for code, _ in TAX_REGIONS:
        page, *ids, set_all = pages[code]
        rows.append([int(TAX_BUREAU_TYPES[0][0]), int(code), site + page] + ids + [set_all])
    return cols, rows
