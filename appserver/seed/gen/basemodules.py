"""Business base-data modules of the demo company (numbers above 9999).

Modules are numbered in blocks of a thousand, one block per top-level navigation map,
and every module refers only to modules with lower numbers: the client adds its standard
fields module by module in number order and copies from referenced modules that must be
registered already.
"""
from model import (Module, Field, text, code, integer, money, quantity, rate, flag, date, datetime, color,
                   picture, key, ref, lookup)


def _partner_contact_fields():
    return [
        text("ContactPerson", "联系人~Contact person", width=72),
        code("TelephoneNo", "电话~Telephone", width=96),
        code("MobilePhoneNo", "手机~Mobile phone", width=96),
        code("FaxNo", "传真~Fax", width=96, search=False),
        code("Email", "电子邮箱~E-mail", width=120, search=False),
        text("Address", "地址~Address", width=200),
        code("PostCode", "邮编~Post code", width=56, search=False),
        code("TaxpayerID", "纳税人识别号~Taxpayer ID", width=140),
        text("BankName", "开户银行~Bank", width=120, search=False),
        code("BankAccount", "银行账号~Bank account", width=140, search=False),
    ]


def _partner_server_fields():
    """Where the partner's own application server is, for the exchange of orders."""
    return [
        code("UserIp", "对方服务器地址~Partner server address", use="UserIp", width=120, search=False,
             visible=False),
        integer("UserPortNo", "对方服务器端口~Partner server port", use="UserPortNo", visible=False),
        code("UserDatabaseName", "对方账套~Partner account set", use="UserDatabaseName", width=96,
             search=False, visible=False),
        code("MyCodeInForeignSystem", "本公司在对方系统中的编号~Our code in the partner's system",
             use="MyCodeInForeignSystem", width=120, search=False, visible=False),
        code("PartnerKey", "对方发放的密钥~Key the partner issued", use="PartnerKey", width=200, search=False,
             visible=False),
    ]


def _send_after_audit():
    """Whether this partner's orders go to its own server once audited."""
    return flag("SendOrderInfoAfterAudited", "审核后发送单据给对方~Send orders to the partner after audit",
                visible=False)


def _web_site():
    """The partner's web address, opened in the browser from the list."""
    return code("WebSite", "网址~Web address", width=160, search=False, use="Url")


def _printing_count():
    """How many labels of a row to print: typed in the list, never saved."""
    return integer("PrintingCount", "打印数量~Printing count", width=56, temp=True, edit=False)


def _goods_promotion_fields():
    """The goods item's own promotion, read by the order screen when it prices a detail row:
    kind 10 lowers the row's discount rate to the promotion's (every goods order with a
    customer), kind 20 sets the promotion price (retail sales only). Active from the first to
    the last day inclusive, from the start quantity of the row on. The promotion types 1-3
    of "frmGoodsPromotionSetting" are another, separate list."""
    return [
        flag("PromotionFlag", "启用促销~Promotion on"),
        integer("PromotionTypeNo", "促销方式~Promotion kind", width=56,
                hint="10：折扣率促销；20：特价促销~10: discount-rate promotion; 20: special-price promotion"),
        rate("PromotionDiscountRate", "促销折扣率(%)~Promotion discount (%)"),
        money("PromotionPrice", "促销价~Promotion price"),
        date("PromotionBeginDate", "促销开始日期~Promotion from"),
        date("PromotionEndDate", "促销结束日期~Promotion until"),
        quantity("PromotionStartQuantity", "起促数量~From quantity"),
    ]


def base_modules():
    return [
        Module(11001, "frmCompany", "公司信息~Company", "BaseData", table="Company", fields=[
            code("TaxpayerID", "纳税人识别号~Taxpayer ID", width=140),
            text("LegalPerson", "法定代表人~Legal representative", width=80),
            code("TelephoneNo", "电话~Telephone", width=96),
            code("FaxNo", "传真~Fax", width=96, search=False),
            code("Email", "电子邮箱~E-mail", width=120, search=False),
            text("Address", "地址~Address", width=200),
            text("BankName", "开户银行~Bank", width=120, search=False),
            code("BankAccount", "银行账号~Bank account", width=140, search=False),
            code("WebSite", "网址~Web address", width=140, search=False),
            picture("CompanyLogo", "公司标志~Company logo"),
        ], can_add=False, can_delete=False, can_import=False),
        Module(11002, "frmDepartment", "部门~Departments", "BaseData", table="Department", fields=[
            text("DepartmentTelephoneNo", "部门电话~Department telephone", width=96, search=False),
        ]),
        Module(11003, "frmJobPosition", "职位~Job positions", "BaseData", table="JobPosition"),
        Module(11004, "frmEmployee", "员工~Employees", "BaseData", table="Employee", fields=[
            Field("Password", "密码~Password", "nvarchar(3072)", None, "PasswordText", None, width=64,
                  visible=False, report_visible=False, print_flag=False),
            flag("CanLoginSystem", "可登陆系统~May log in"),
            flag("SystemFlag", "系统管理员~System administrator", edit=False, read_only=True),
            flag("CanViewFinanceField", "可查看财务字段~May see finance fields"),
            ref("DepartmentNo", "frmDepartment", "部门~Department", search=True),
            ref("JobPositionNo", "frmJobPosition", "职位~Job position"),
            ref("GenderNo", "frmGender", "性别~Gender", width=48),
            ref("EducationBackgroundNo", "frmEducationBackground", "学历~Education", width=64, search=False),
            date("BirthDate", "出生日期~Date of birth"),
            code("IDCardNo", "身份证号~ID card number", width=150, search=False),
            code("MobilePhoneNo", "手机~Mobile phone", width=96),
            code("Email", "电子邮箱~E-mail", width=120, search=False),
            text("Address", "地址~Address", width=200, search=False),
            date("EntryDate", "入职日期~Date joined"),
            money("BasicSalaryAmount", "基本工资~Basic salary", finance=True),
            money("SocialInsuranceAmount", "社保~Social insurance", finance=True),
            money("PublicAccumulationFundAmount", "公积金~Housing fund", finance=True),
            money("SubsidyAmount", "补贴~Allowance", finance=True),
            code("TelephoneNo", "电话~Telephone", width=96, search=False),
        ]),
        Module(11005, "frmEmployeeSchedule", "员工日程~Employee schedule", "BaseData", table="EmployeeSchedule",
               fields=[
                   ref("EmployeeNo", "frmEmployee", "员工~Employee", required=True, copy_last=True,
                       copy_last_employee=True),
                   date("ScheduleDate", "日程日期~Date", required=True, search=True),
                   text("Content", "内容~Content", width=240, required=True),
               ]),
        Module(11006, "frmCustomerType", "客户类别~Customer categories", "BaseData", table="CustomerType",
               parent="frmCustomerType", fields=[
                   ref("ParentNo", "frmCustomerType", "上级类别~Parent category", name="ParentName",
                       ori="CustomerTypeName", edit=True),
               ]),
        Module(11007, "frmCustomer", "客户~Customers", "BaseData", table="Customer", parent="frmCustomerType",
               fields=[
                   ref("CustomerTypeNo", "frmCustomerType", "客户类别~Customer category", search=True,
                       group=True),
                   lookup("CustomerTypeCode", "frmCustomerType", "CustomerTypeNo", "客户类别编号~Category code",
                          visible=False),
                   _partner_contact_fields(),
                   ref("SalesPersonNo", "frmEmployee", "业务员~Sales person", name="SalesPersonName",
                       ori="EmployeeName"),
                   integer("CreditDays", "信用天数~Credit days", width=56),
                   money("CreditAmount", "信用额度~Credit limit", finance=True),
                   rate("CustomerDiscountRate", "客户折扣率(%)~Customer discount (%)"),
                   flag("IsPublicCustomer", "公共客户~Public customer"),
                   date("BirthDate", "生日~Birthday"),
                   date("UnPaidOrderDate", "最早未付款单据日期~Oldest unpaid order", edit=False, read_only=True),
                   date("LastSaleDate", "最近销售日期~Last sale", edit=False, read_only=True),
                   quantity("ConsumptionQuantity", "消费数量~Quantity bought", edit=False, read_only=True),
                   money("ConsumptionAmount", "消费金额~Amount bought", edit=False, read_only=True,
                         finance=True),
                   money("ConsumptionPoints", "积分~Points", edit=False, read_only=True,
                         use="CustomerConsumptionPoints"),
                   money("DepositAmount", "预存款~Deposit", edit=False, read_only=True, finance=True,
                         use="CustomerDepositAmount"),
                   money("UnFinishAmount", "未完成金额~Open amount", edit=False, read_only=True, finance=True,
                         use="UnFinishAmount"),
                   datetime("NextContactDatetime", "下次联系时间~Next contact"),
                   _partner_server_fields(),
                   _web_site(),
                   _send_after_audit(),
               ]),
        Module(11008, "frmCustomerContact", "客户联系记录~Customer contacts", "BaseData",
               table="CustomerContact", fields=[
                   ref("CustomerNo", "frmCustomer", "客户~Customer", required=True, search=True),
                   datetime("ContactDatetime", "联系时间~Contact time", required=True, search=True),
                   text("Content", "联系内容~What was said", width=240, required=True),
                   ref("EmployeeNo", "frmEmployee", "联系人员~Contacted by", copy_last=True,
                       copy_last_employee=True),
                   datetime("NextContactDatetime", "下次联系时间~Next contact"),
                   flag("NextContactFinishFlag", "下次联系已完成~Next contact done"),
               ]),
        Module(11009, "frmSupplierType", "供应商类别~Supplier categories", "BaseData", table="SupplierType"),
        Module(11010, "frmSupplier", "供应商~Suppliers", "BaseData", table="Supplier", parent="frmSupplierType",
               fields=[
                   ref("SupplierTypeNo", "frmSupplierType", "供应商类别~Supplier category", search=True,
                       group=True),
                   lookup("SupplierTypeCode", "frmSupplierType", "SupplierTypeNo",
                          "供应商类别编号~Category code", visible=False),
                   _partner_contact_fields(),
                   ref("PurchaserNo", "frmEmployee", "采购员~Buyer", name="PurchaserName", ori="EmployeeName"),
                   integer("CreditDays", "信用天数~Credit days", width=56),
                   money("UnFinishAmount", "未完成金额~Open amount", edit=False, read_only=True, finance=True,
                         use="UnFinishAmount"),
                   _partner_server_fields(),
                   _web_site(),
                   _send_after_audit(),
               ]),
        Module(11011, "frmWarehouse", "仓库~Warehouses", "BaseData", table="Warehouse", fields=[
            ref("WarehouseTypeNo", "frmWarehouseType", "仓库类型~Warehouse type", required=True),
            flag("IsScrapWarehouse", "次品仓~Scrap warehouse"),
            ref("KeeperNo", "frmEmployee", "仓管员~Keeper", name="KeeperName", ori="EmployeeName"),
            text("Address", "地址~Address", width=200, search=False),
        ]),
        Module(11012, "frmWarehouseStorageLocation", "库位~Storage locations", "BaseData",
               table="WarehouseStorageLocation", fields=[
                   ref("WarehouseNo", "frmWarehouse", "仓库~Warehouse", required=True, search=True),
                   integer("ShelfLayer", "货架层~Shelf layer", width=48),
               ]),
        Module(11013, "frmWarehouseStorageLocationInOutStrategy", "库位出入库策略~Location in/out strategy",
               "BaseData", table="WarehouseStorageLocationInOutStrategy", fields=[
                   ref("WarehouseTypeNo", "frmWarehouseType", "仓库类型~Warehouse type", key_use="PrimaryKey",
                       required=True),
                   ref("InOutTypeNo", "frmInOutType", "出入库~In or out", key_use="PrimaryKey",
                       required=True),
                   flag("StorageLocationWithLargeQuantityPriority", "数量多的库位优先~Fullest location first"),
               ]),
        Module(11014, "frmAccount", "账户~Money accounts", "BaseData", table="Account", fields=[
            text("BankName", "开户银行~Bank", width=120, search=False),
            code("BankAccount", "银行账号~Bank account", width=140, search=False),
            money("AccountAmount", "账户余额~Balance", edit=False, read_only=True, finance=True),
        ]),
        Module(11015, "frmAuditProcedureType", "审批类型~Approval step types", "BaseData",
               table="AuditProcedureType", fields=[
                   color("BackgroundColor", "背景色~Background colour"),
               ]),
        Module(11016, "frmFixedExpense", "固定支出项目~Fixed expense items", "BaseData", table="FixedExpense",
               fields=[money("Amount", "金额~Amount", finance=True)]),
        Module(11017, "frmFixedIncome", "固定收入项目~Fixed income items", "BaseData", table="FixedIncome",
               fields=[money("Amount", "金额~Amount", finance=True)]),
    ]


def goods_modules():
    return [
        Module(12001, "frmGoodsType", "商品类别~Goods categories", "BaseData", table="GoodsType",
               parent="frmGoodsType", fields=[
                   ref("ParentNo", "frmGoodsType", "上级类别~Parent category", name="ParentName",
                       ori="GoodsTypeName"),
               ]),
        Module(12002, "frmBrand", "品牌~Brands", "BaseData", table="Brand"),
        Module(12003, "frmUnit", "计量单位~Units", "BaseData", table="Unit"),
        Module(12004, "frmColor", "颜色~Colours", "BaseData", table="Color", fields=[
            color("BackgroundColor", "显示颜色~Display colour"),
        ]),
        Module(12005, "frmSizeType", "尺码类型~Size types", "BaseData", table="SizeType"),
        Module(12006, "frmSize", "尺码~Sizes", "BaseData", table="Size", fields=[
            integer("SerialNo", "排序~Sort order", width=48),
        ]),
        Module(12007, "frmSizeGroup", "尺码组~Sizes of a size type", "BaseData", table="SizeGroup", fields=[
            ref("SizeTypeNo", "frmSizeType", "尺码类型~Size type", key_use="PrimaryKey", required=True,
                search=True),
            ref("SizeNo", "frmSize", "尺码~Size", key_use="PrimaryKey", required=True),
            lookup("SizeCode", "frmSize", "SizeNo", "尺码编号~Size code"),
            integer("SerialNo", "排序~Sort order", width=48),
        ]),
        Module(12008, "frmGoods", "商品~Goods", "BaseData", table="Goods", parent="frmGoodsType",
               image_table="GoodsImage", fields=[
                   ref("GoodsTypeNo", "frmGoodsType", "商品类别~Goods category", search=True, group=True),
                   lookup("GoodsTypeCode", "frmGoodsType", "GoodsTypeNo", "商品类别编号~Category code",
                          visible=False),
                   ref("BrandNo", "frmBrand", "品牌~Brand", search=True, group=True),
                   ref("UnitNo", "frmUnit", "单位~Unit", width=48),
                   text("Specification", "规格~Specification", width=100),
                   ref("SizeTypeNo", "frmSizeType", "尺码类型~Size type", width=80),
                   integer("ColorCount", "颜色数~Colours", width=48, edit=False, read_only=True),
                   integer("SizeCount", "尺码数~Sizes", width=48, edit=False, read_only=True),
                   money("PurchasePrice", "进价~Purchase price", finance=True),
                   money("SalePrice", "售价~Sale price"),
                   money("RetailPrice", "零售价~Retail price"),
                   rate("TaxRate", "税率(%)~Tax rate (%)"),
                   quantity("MinQuantityLimit", "库存数量下限~Minimum stock"),
                   quantity("MaxQuantityLimit", "库存数量上限~Maximum stock"),
                   flag("UniqueCodeEnabled", "启用唯一码~Unique codes"),
                   flag("ShelfLifeEnabled", "启用保质期~Shelf life"),
                   integer("ShelfLifeDays", "保质期天数~Shelf-life days", width=56),
                   # Days unsold, counted on the client from the last sale (else the goods'
                   # creation) to the business date whenever rows are filled: a figure, never
                   # a stored setting, so it has no column of its own.
                   date("LastSaleDate", "最近销售日期~Last sale", edit=False, read_only=True),
                   integer("UnsalableDays", "滞销天数~Days unsold", width=56, temp=True, edit=False,
                           read_only=True),
                   code("BarCode", "条码~Bar code", width=110),
                   ref("SupplierNo", "frmSupplier", "默认供应商~Usual supplier", width=120),
                   _goods_promotion_fields(),
               ]),
        Module(12009, "frmGoodsSKU", "商品SKU~Goods SKUs", "BaseData", table="GoodsSKU", fields=[
            key("GoodsNo", "商品序号~Goods no."),
            lookup("GoodsCode", "frmGoods", "GoodsNo", "商品编号~Goods code", search=True),
            Field("GoodsName", "", None, None, "PopUpBox", "=", width=120, ref="frmGoods", key="GoodsNo",
                  ori="GoodsName", search=True, edit=False, read_only=True),
            key("ColorNo", "颜色序号~Colour no."),
            lookup("ColorCode", "frmColor", "ColorNo", "颜色编号~Colour code"),
            Field("ColorName", "", None, None, "PopUpBox", "=", width=64, ref="frmColor", key="ColorNo",
                  ori="ColorName", edit=False, read_only=True),
            key("SizeNo", "尺码序号~Size no."),
            lookup("SizeCode", "frmSize", "SizeNo", "尺码编号~Size code"),
            Field("SizeName", "", None, None, "PopUpBox", "=", width=56, ref="frmSize", key="SizeNo",
                  ori="SizeName", edit=False, read_only=True),
            code("SKU", "SKU~SKU", width=140, use="PrimaryName", unique=True, required=True),
            code("SKUBarCode", "SKU条码~SKU bar code", width=120),
            _printing_count(),
        ], can_import=False),
        Module(12010, "frmGoodsUniqueCode", "商品唯一码~Goods unique codes", "BaseData",
               table="GoodsUniqueCode", fields=[
                   code("UniqueCode", "唯一码~Unique code", width=140, use="PrimaryKey", unique=True,
                        required=True, visible=True),
                   ref("GoodsNo", "frmGoods", "商品~Goods", required=True, search=True),
                   ref("ColorNo", "frmColor", "颜色~Colour"),
                   ref("SizeNo", "frmSize", "尺码~Size"),
                   ref("WarehouseNo", "frmWarehouse", "所在仓库~Warehouse"),
                   flag("InStockFlag", "在库~In stock", edit=False, read_only=True),
                   _printing_count(),
               ]),
        Module(12011, "frmGoodsPromotionSetting", "商品促销设置~Goods promotions", "BaseData",
               table="GoodsPromotionSetting", fields=[
                   ref("GoodsNo", "frmGoods", "商品~Goods", required=True, search=True),
                   ref("PromotionTypeNo", "frmPromotionType", "促销类型~Promotion type", required=True),
                   flag("PromotionFlag", "启用促销~Promotion on"),
                   date("PromotionBeginDate", "促销开始日期~Promotion from", required=True),
                   date("PromotionEndDate", "促销结束日期~Promotion until", required=True),
                   quantity("PromotionStartQuantity", "起促数量~From quantity"),
                   money("PromotionPrice", "促销价~Promotion price"),
                   rate("PromotionDiscountRate", "促销折扣率(%)~Promotion discount (%)"),
                   rate("PricePercentage", "价格百分比(%)~Price (%)"),
               ]),
        Module(12012, "frmCustomerGoodsMapping", "客户商品对照~Customer goods mapping", "BaseData",
               table="CustomerGoodsMapping", fields=[
                   ref("CustomerNo", "frmCustomer", "客户~Customer", key_use="PrimaryKey", required=True,
                       search=True),
                   ref("GoodsNo", "frmGoods", "商品~Goods", key_use="PrimaryKey", required=True, search=True),
                   code("ForeignGoodsCode", "客户商品编号~Customer's goods code", width=100, use="PrimaryCode"),
                   text("ForeignGoodsName", "客户商品名称~Customer's goods name", width=120, use="PrimaryName"),
               ]),
        Module(12013, "frmSupplierGoodsMapping", "供应商商品对照~Supplier goods mapping", "BaseData",
               table="SupplierGoodsMapping", fields=[
                   ref("SupplierNo", "frmSupplier", "供应商~Supplier", key_use="PrimaryKey", required=True,
                       search=True),
                   ref("GoodsNo", "frmGoods", "商品~Goods", key_use="PrimaryKey", required=True, search=True),
                   code("ForeignGoodsCode", "供应商商品编号~Supplier's goods code", width=100, use="PrimaryCode"),
                   text("ForeignGoodsName", "供应商商品名称~Supplier's goods name", width=120, use="PrimaryName"),
               ]),
        Module(12014, "frmCustomerColorMapping", "客户颜色对照~Customer colour mapping", "BaseData",
               table="CustomerColorMapping", fields=[
                   ref("CustomerNo", "frmCustomer", "客户~Customer", key_use="PrimaryKey", required=True),
                   ref("ColorNo", "frmColor", "颜色~Colour", key_use="PrimaryKey", required=True),
                   code("ForeignColorCode", "客户颜色编号~Customer's colour code", use="PrimaryCode"),
                   text("ForeignColorName", "客户颜色名称~Customer's colour name", width=96, use="PrimaryName"),
               ]),
        Module(12015, "frmCustomerSizeMapping", "客户尺码对照~Customer size mapping", "BaseData",
               table="CustomerSizeMapping", fields=[
                   ref("CustomerNo", "frmCustomer", "客户~Customer", key_use="PrimaryKey", required=True),
                   ref("SizeNo", "frmSize", "尺码~Size", key_use="PrimaryKey", required=True),
                   code("ForeignSizeCode", "客户尺码编号~Customer's size code", use="PrimaryCode"),
                   text("ForeignSizeName", "客户尺码名称~Customer's size name", width=96, use="PrimaryName"),
               ]),
        Module(12016, "frmSupplierColorMapping", "供应商颜色对照~Supplier colour mapping", "BaseData",
               table="SupplierColorMapping", fields=[
                   ref("SupplierNo", "frmSupplier", "供应商~Supplier", key_use="PrimaryKey", required=True),
                   ref("ColorNo", "frmColor", "颜色~Colour", key_use="PrimaryKey", required=True),
                   code("ForeignColorCode", "供应商颜色编号~Supplier's colour code", use="PrimaryCode"),
                   text("ForeignColorName", "供应商颜色名称~Supplier's colour name", width=96, use="PrimaryName"),
               ]),
        Module(12017, "frmSupplierSizeMapping", "供应商尺码对照~Supplier size mapping", "BaseData",
               table="SupplierSizeMapping", fields=[
                   ref("SupplierNo", "frmSupplier", "供应商~Supplier", key_use="PrimaryKey", required=True),
                   ref("SizeNo", "frmSize", "尺码~Size", key_use="PrimaryKey", required=True),
                   code("ForeignSizeCode", "供应商尺码编号~Supplier's size code", use="PrimaryCode"),
                   text("ForeignSizeName", "供应商尺码名称~Supplier's size name", width=96, use="PrimaryName"),
               ]),
    ]


def pair_modules():
    """Pairs of two records of one module: both keys refer to the goods (the two-key page's
    case where a record could be paired with itself)."""
    return [
        Module(12019, "frmGoodsSubstitute", "替代商品~Substitute goods", "BaseData", table="GoodsSubstitute", fields=[
            ref("GoodsNo", "frmGoods", "商品~Goods", key_use="PrimaryKey", required=True, search=True),
            ref("SubstituteGoodsNo", "frmGoods", "替代商品~Substitute goods", name="SubstituteGoodsName",
                ori="GoodsName", key_use="PrimaryKey", required=True, search=False),
            lookup("SubstituteGoodsCode", "frmGoods", "SubstituteGoodsNo", "替代商品编号~Substitute goods code",
                   ori="GoodsCode"),
            integer("SerialNo", "排序~Sort order", width=48),
            text("SubstituteNote", "替代说明~Substitution note", width=160),
        ]),
    ]
