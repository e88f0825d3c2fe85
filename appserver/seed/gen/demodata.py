"""The demo company: 杭州锦程服饰有限公司, a small garment maker and wholesaler with one shop.

It makes T-shirts, shirts, hoodies and jeans from bought cloth and trims, buys some goods
ready-made for trading, sells to wholesale customers and in its own shop. June 2024 holds
a few weeks of business: opening stock, purchases, a transfer to the shop, wholesale and
retail sales, one manufacture order with its material list, material issue and finished
goods receipt, payments and expenses, some orders audited and some still open. The stock
tables, what customers and suppliers owe, the money accounts' balances and the goods' last
sales are computed from the audited orders, so they agree with them.
"""
import base64
import hashlib
from collections import OrderedDict
from decimal import Decimal

import demoorders
import partnerseed
import approvaldemo
import auditdemo
import balances
import balancesheetdemo
import dayreportdemo
import mrpdemo
import ordereditingdemo
import paymentdemo
import stockcost
from demovalues import EDIT_DATE, color_value, num, tiny_png


# Rounds of the stored password hashes: what the stand-in uses for new ones.
PASSWORD_HASH_ROUNDS = 60000


def password_hash(password, who):
    """A password as the stand-in stores it: "pbkdf2-sha256$<rounds>$<salt>$<hash>" (base64
    salt and hash), never as typed; an empty password stays empty. The salt is drawn from the
    employee's code, so the generator's output stays the same from run to run, while equal
    passwords of different employees still hash apart."""
    if not password:
        return password
    salt = hashlib.sha256(("tesmora demo employee " + who).encode("utf-8")).digest()[:16]
    key = hashlib.pbkdf2_hmac("sha256", password.encode("utf-8"), salt, PASSWORD_HASH_ROUNDS, 32)
    return "pbkdf2-sha256$%d$%s$%s" % (PASSWORD_HASH_ROUNDS, base64.b64encode(salt).decode("ascii"),
                                       base64.b64encode(key).decode("ascii"))


def split(text):
    """"中文~English" of a business record: its name and its English name column."""
    zh, en = text.split("~", 1)
    return zh.strip(), en.strip()


# The partners' web sites ("Url" fields: a double-click in the list opens them).
CUSTOMER_WEB_SITES = {"C001": "https://www.yishang-trading.example", "C003": "https://youpin-garments.example/shop",
                      "C005": "https://hualian-mall.example"}
SUPPLIER_WEB_SITES = {"S001": "https://www.huafang-textiles.example", "S003": "https://baima-wholesale.example",
                      "S006": "https://ouhai-zipper.example/products"}

EXTRA_TABLES = [
    ("OrderAuditProcedure", [
        ("ModuleNo", "int"), ("OrderNo", "bigint"), ("SerialNo", "int"), ("AuditorNo", "int"),
        ("AuditProcedureTypeNo", "int"), ("Remark", "nvarchar(3072)"), ("AuditFlag", "bit"),
        ("AuditDate", "datetime"), ("AuditRemark", "nvarchar(3072)"), ("RejectEmployeeNo", "int"),
        ("RejectDate", "datetime"), ("RejectRemark", "nvarchar(3072)"), ("EditDate", "datetime")],
     ["ModuleNo", "OrderNo", "SerialNo"]),
    # A step may be decided several times (approved, rejected, approved again): its records
    # are told apart by a number running through the whole table.
    ("OrderAuditProcedureRecord", [
        ("ModuleNo", "int"), ("OrderNo", "bigint"), ("SerialNo", "int"), ("RecordNo", "int"), ("AuditorNo", "int"),
        ("AuditFlag", "bit"), ("RecordDate", "datetime"), ("Remark", "nvarchar(3072)"), ("EditDate", "datetime")],
     ["ModuleNo", "OrderNo", "SerialNo", "RecordNo"]),
    ("GoodsImage", [("GoodsNo", "int"), ("SerialNo", "int"), ("GoodsImage", "image"), ("EditDate", "datetime")],
     ["GoodsNo", "SerialNo"]),
]


def settings(edit_count):
    """Settings of the stand-in server and of the demo account set (passwords included: they
    are settings of the demo, kept here rather than in any program)."""
    rows = [
        ("SystemDataEditCount", str(edit_count)),
        ("DemoAccountSetName", "demo"),
        ("DemoAccountSetPassword", "907"),
        ("DemoAccountSetUserName", "杭州锦程服饰有限公司"),
        ("DemoContactInformation", "0571-88886000"),
        ("DemoChannelOfHearingAbout", "演示账套"),
        ("DemoGoodsColorEnabled", "1"),
        ("DemoGoodsSizeEnabled", "1"),
        ("DemoShelfLifeEnabled", "1"),  # goods G015 keeps a shelf life (ordereditingdemo)
        ("DemoManufacturingEnabled", "1"),
        ("DemoUniqueCodeEnabled", "1"),
        ("AllowClientCreateAccountSet", "1"),
        # Balance-sheet lines the demo keeps no orders for: salaries still to pay, the fixed
        # assets at cost and their accumulated depreciation.
        ("DemoPayableSalaryAmount", "52400"),
        ("DemoFixedAssetsOriginalAmount", "380000"),
        ("DemoFixedAssetsDepreciationAmount", "45600"),
    ]
    return ["SettingCode", "SettingValue"], [list(r) for r in rows]


class Tables:
    """Rows per table, checked against the schema as they are added."""

    def __init__(self, schema):
        self.schema = schema
        self.rows = OrderedDict()

    def add(self, table, row, strict=True):
        columns = self.schema[table].columns
        if strict:
            unknown = [c for c in row if c not in columns]
            if unknown:
                raise ValueError("%s: no columns %s" % (table, unknown))
        else:
            row = {k: v for k, v in row.items() if k in columns}
        if "EditDate" in columns and self.schema[table].kind == "Business":
            row.setdefault("EditDate", EDIT_DATE)
        self.rows.setdefault(table, []).append(row)
        return row

    def result(self):
        out = {}
        for table, rows in self.rows.items():
            used = set()
            for r in rows:
                used.update(r)
            cols = [c for c in self.schema[table].columns if c in used]
            out[table] = (cols, rows)
        return out


def named(table, rows, extra=lambda i, r: {}):
    """Rows of a table keyed <Table>No/Code/Name: (code, "中文~English", ...)."""
    out = []
    for i, r in enumerate(rows, start=1):
        zh, en = split(r[1])
        row = {table + "No": i, table + "Code": r[0], table + "Name": zh, table + "Name_English": en}
        row.update(extra(i, r))
        out.append(row)
    return out


def add_goods_option_examples(t, goods_count, color_code, size_code):
    """Colours and SKUs the goods screen has to cope with: a colour no longer used (stopped,
    so no goods item can add it) and a goods item not made in every colour and size (its
    SKUs leave some colour x size cells empty)."""
    t.add("Color", {"ColorNo": 8, "ColorCode": "08", "ColorName": "酒红", "ColorName_English": "Burgundy",
                    "BackgroundColor": color_value((128, 0, 32)), "StopFlag": True})
    g = goods_count + 1
    code = "G%03d" % g
    # Black in every top size, navy without XXL, red only in S and M.
    cells = {2: [1, 2, 3, 4, 5], 3: [1, 2, 3, 4], 5: [1, 2]}
    t.add("Goods", {
        "GoodsNo": g, "GoodsCode": code, "GoodsName": "拼色棒球服", "GoodsName_English": "Colour-block baseball jacket",
        "GoodsTypeNo": 5, "BrandNo": 1, "UnitNo": 1, "SizeTypeNo": 1, "ColorCount": len(cells),
        "SizeCount": len({s for sizes in cells.values() for s in sizes}), "PurchasePrice": "88", "SalePrice": "158",
        "RetailPrice": "269", "TaxRate": "13", "MinQuantityLimit": "20", "MaxQuantityLimit": "500",
        "UniqueCodeEnabled": False, "ShelfLifeEnabled": False,
        "BarCode": "69%011d" % (20240000 + g), "StopFlag": False, "CreateDate": "2024-05-22 09:30:00"})
    for col, sizes in cells.items():
        for s in sizes:
            t.add("GoodsSKU", {"GoodsNo": g, "ColorNo": col, "SizeNo": s,
                               "SKU": "-".join((code, color_code[col], size_code[s])),
                               "SKUBarCode": "69%06d%02d%02d" % (20240 + g, col, s)})


def add_goods_promotions(t):
    """The goods items' own promotions around the demo orders' month (the order tests stop
    the server clock at 2024-06-20): kind 10 a discount rate, kind 20 a special price, both
    active, with the edges a promotion check meets: one ending on 2024-06-20, one starting on
    2024-06-21, one from a start quantity, one switched off. Rates are percent off, as the
    customers' are (2 is 2 % off, 98 % of the price): G004's 3 equals C002's 3, so a row of
    C002 keeps the customer's; G002's 2 lies above C004's 0 and below C001's 5, so the
    promotion prices a row of C004 and the customer's rate one of C001."""
    promotions = {
        # goods no: flag, kind, rate, price, first day, last day, start quantity
        1: (True, 20, None, "59", "2024-06-01", "2024-06-20", "0"),
        2: (True, 10, "2", None, "2024-06-01", "2024-06-30", "3"),
        3: (True, 20, None, "129", "2024-06-21", "2024-07-31", "0"),
        4: (True, 10, "3", None, "2024-06-15", "2024-06-30", "0"),
        5: (False, 10, "1", None, "2024-06-01", "2024-06-30", "0"),
    }
    columns = t.schema["Goods"].columns
    for row in t.rows["Goods"]:
        promotion = promotions.get(row["GoodsNo"])
        if promotion is None:
            continue
        flag, kind, rate, price, first, last, start = promotion
        values = {"PromotionFlag": flag, "PromotionTypeNo": kind, "PromotionDiscountRate": rate,
                  "PromotionPrice": price, "PromotionBeginDate": first, "PromotionEndDate": last,
                  "PromotionStartQuantity": start}
        missing = [c for c in values if c not in columns]
        if missing:
            raise ValueError("Goods: no columns %s" % missing)
        row.update({k: v for k, v in values.items() if v is not None})


def add_component_examples(t, material_count):
    """A bill of materials three levels below the goods: the own-made printed panel (M011,
    in goods G001) takes an own-made print paste, which takes an outsourced pigment base,
    which takes a bought pigment powder."""
    extra = [
        # code, name~English, type, source (1 bought, 2 own-made, 3 outsourced), supplier, unit, spec, price
        ("M013", "印花色浆~Mixed print paste", 4, 2, None, 7, "水性", "45"),
        ("M014", "色母~Pigment base", 4, 3, 5, 7, "高浓度", "60"),
        ("M015", "颜料粉~Pigment powder", 2, 1, 2, 7, "有机颜料", "80"),
    ]
    for i, (c, name, typ, src, sup, unit, spec, price) in enumerate(extra, start=material_count + 1):
        zh, en = split(name)
        t.add("Material", {"MaterialNo": i, "MaterialCode": c, "MaterialName": zh, "MaterialName_English": en,
                           "MaterialTypeNo": typ, "MaterialSourceTypeNo": src, "SupplierNo": sup, "UnitNo": unit,
                           "Specification": spec, "Price": price, "WasteRate": "2", "MinQuantityLimit": "0",
                           "MaxQuantityLimit": "0", "PurchaseLeadDays": 7 if src == 1 else 3,
                           "CreateDate": "2024-05-22 14:00:00"})
    paste, base, powder = material_count + 1, material_count + 2, material_count + 3
    t.add("SelfMadeMaterialComponent", {"SelfMadeMaterialNo": 11, "MaterialNo": paste, "Quantity": "0.02"})
    t.add("SelfMadeMaterialComponent", {"SelfMadeMaterialNo": paste, "MaterialNo": base, "Quantity": "0.5"})
    t.add("OutsourcingMaterialComponent", {"OutsourcingMaterialNo": base, "MaterialNo": powder, "Quantity": "0.2"})


def build(cat, schema):
    t = Tables(schema)
    no = cat.no

    # ---- company, departments, employees --------------------------------------------------
    t.add("Company", {
        "CompanyNo": 1, "CompanyCode": "001", "CompanyName": "杭州锦程服饰有限公司",
        "CompanyName_English": "Hangzhou Jincheng Apparel Co., Ltd.", "TaxpayerID": "91330106MA2H3K7X5P",
        "LegalPerson": "王建国", "TelephoneNo": "0571-88886000", "FaxNo": "0571-88886001",
        "Email": "service@jincheng.example", "Address": "浙江省杭州市西湖区文三路388号",
        "BankName": "中国工商银行杭州文三路支行", "BankAccount": "1202021209001234567",
        "WebSite": "www.jincheng.example", "CompanyLogo": base64.b64encode(tiny_png()).decode("ascii"),
        "CreateDate": "2024-05-20 09:00:00"})
    for r in named("Department", [("001", "总经办~General office"), ("002", "财务部~Finance"), ("003", "采购部~Purchasing"),
                                  ("004", "销售部~Sales"), ("005", "仓储部~Warehouse"), ("006", "生产部~Production"),
                                  ("007", "西湖门店~West Lake shop")],
                   lambda i, r: {"DepartmentTelephoneNo": "0571-8888600%d" % i}):
        t.add("Department", r)
    for r in named("JobPosition", [("01", "总经理~General manager"), ("02", "会计~Accountant"),
                                   ("03", "出纳~Cashier"), ("04", "采购员~Buyer"), ("05", "销售员~Sales person"),
                                   ("06", "仓管员~Keeper"), ("07", "生产主管~Production manager"),
                                   ("08", "店长~Shop manager")]):
        t.add("JobPosition", r)
    employees = [
        # code, name, English, department, position, gender, password (stored hashed), system,
        # finance, login, stopped
        ("0001", "系统管理员", "Administrator", 1, 1, 1, "admin", True, True, True, False),
        ("0002", "王建国", "Wang Jianguo", 1, 1, 1, "8888", False, True, True, False),
        ("0003", "李梅", "Li Mei", 2, 2, 2, "1234", False, True, True, False),
        ("0004", "张伟", "Zhang Wei", 3, 4, 1, "1234", False, False, True, False),
        ("0005", "刘洋", "Liu Yang", 4, 5, 1, "1234", False, False, True, False),
        ("0006", "陈静", "Chen Jing", 5, 6, 2, "1234", False, False, True, False),
        ("0007", "赵强", "Zhao Qiang", 6, 7, 1, "1234", False, False, True, False),
        ("0008", "孙丽", "Sun Li", 7, 8, 2, "1234", False, False, True, False),
        ("0009", "周敏", "Zhou Min", 4, 5, 2, "1234", False, False, False, True),
    ]
    salary = {1: 0, 2: 15000, 3: 8000, 4: 6500, 5: 5500, 6: 5000, 7: 9000, 8: 6000, 9: 5000}
    for i, (c, zh, en, dep, job, gender, pw, system, fin, login, stopped) in enumerate(employees, start=1):
        t.add("Employee", {
            "EmployeeNo": i, "EmployeeCode": c, "EmployeeName": zh, "EmployeeName_English": en,
            "Password": password_hash(pw, c),
            "CanLoginSystem": login, "SystemFlag": system, "CanViewFinanceField": fin, "DepartmentNo": dep,
            "JobPositionNo": job, "GenderNo": gender, "EducationBackgroundNo": 5 if i in (2, 3, 7) else 4,
            "BirthDate": "%d-%02d-%02d" % (1975 + i * 2, (i * 5) % 12 + 1, (i * 7) % 27 + 1),
            "MobilePhoneNo": "1380571%04d" % (1000 + i * 37), "EntryDate": "20%02d-03-01" % (12 + i),
            "BasicSalaryAmount": num(salary[i]), "SocialInsuranceAmount": num(Decimal(salary[i]) * Decimal("0.105")),
            "PublicAccumulationFundAmount": num(Decimal(salary[i]) * Decimal("0.12")),
            "SubsidyAmount": "300" if i > 1 else "0", "StopFlag": stopped,
            "Email": None if i == 1 else "%s@jincheng.example" % en.split()[0].lower(),
            "CreateDate": "2024-05-20 09:00:00"})
    for n, (emp, day, content) in enumerate([
            (5, "2024-06-24", "拜访上海衣尚贸易，洽谈秋季订单"), (4, "2024-06-25", "去柯桥面料市场看秋冬面料"),
            (2, "2024-06-28", "月度经营会议"), (6, "2024-06-30", "月末全盘")], start=1):
        t.add("EmployeeSchedule", {"EmployeeScheduleNo": n, "EmployeeScheduleCode": "%03d" % n,
                                   "EmployeeScheduleName": content[:6], "EmployeeNo": emp, "ScheduleDate": day,
                                   "Content": content})

    # ---- customers and suppliers --------------------------------------------------------
    for r in [(1, "01", "批发客户~Wholesale customers", None), (2, "02", "零售客户~Retail customers", None),
              (3, "0101", "华东批发~East China wholesale", 1), (4, "0102", "华北批发~North China wholesale", 1)]:
        zh, en = split(r[2])
        t.add("CustomerType", {"CustomerTypeNo": r[0], "CustomerTypeCode": r[1], "CustomerTypeName": zh,
                               "CustomerTypeName_English": en, "ParentNo": r[3]})
    customers = [
        ("C001", "上海衣尚贸易有限公司", "Shanghai Yishang Trading Co., Ltd.", 3, "周立", "021-62581234", "上海市静安区江宁路188号", 30, 200000, 5),
        ("C002", "苏州美衣服饰商行", "Suzhou Meiyi Clothing Store", 3, "吴芳", "0512-65213344", "苏州市姑苏区石路42号", 15, 50000, 3),
        ("C003", "北京优品服装有限公司", "Beijing Youpin Garments Co., Ltd.", 4, "马超", "010-84561278", "北京市朝阳区雅宝路9号", 30, 150000, 5),
        ("C004", "天津欣悦服饰店", "Tianjin Xinyue Fashion Shop", 4, "杨洁", "022-27336688", "天津市和平区滨江道210号", 0, 0, 0),
        ("C005", "宁波海曙华联商场", "Ningbo Haishu Hualian Mall", 3, "郑伟", "0574-87301122", "宁波市海曙区中山西路100号", 45, 300000, 8),
        ("C006", "门店散客", "Walk-in customers", 2, None, None, None, 0, 0, 0),
        ("C007", "陈女士", "Ms Chen", 2, "陈女士", "13905710088", "杭州市西湖区文一路", 0, 0, 2),
        ("C008", "南京锦绣服装批发部", "Nanjing Jinxiu Garment Wholesale", 3, "钱坤", "025-84412267", "南京市秦淮区中华路66号", 15, 80000, 4),
    ]
    for i, (c, zh, en, typ, person, tel, addr, days, credit, discount) in enumerate(customers, start=1):
        row = {"CustomerNo": i, "CustomerCode": c, "CustomerName": zh, "CustomerName_English": en,
               "CustomerTypeNo": typ, "ContactPerson": person, "TelephoneNo": tel, "Address": addr,
               "SalesPersonNo": 5 if typ != 2 else 8, "CreditDays": days, "CreditAmount": num(credit),
               "CustomerDiscountRate": num(discount), "IsPublicCustomer": c == "C006",
               "CreateDate": "2024-05-21 10:00:00"}
        if c == "C001":
            row.update({"UserIp": "192.0.2.10", "UserPortNo": 605, "UserDatabaseName": "partner",
                        "MyCodeInForeignSystem": "S015", "PartnerKey": partnerseed.DEMO_LINK_KEYS["Supplier"],
                        "TaxpayerID": "91310106MA1FL3XY2K",
                        "NextContactDatetime": "2024-06-24 10:00:00"})
        if c == "C007":
            row.update({"BirthDate": "1988-06-22", "ConsumptionPoints": "1260", "DepositAmount": "200"})
        if c in CUSTOMER_WEB_SITES:
            row["WebSite"] = CUSTOMER_WEB_SITES[c]
        t.add("Customer", row)
    for n, (cust, when, content, emp) in enumerate([
            (1, "2024-06-10 15:20:00", "确认夏季T恤订单，要求6月底前分两批交货。", 5),
            (3, "2024-06-18 11:05:00", "客户询问牛仔裤秋季新款，已寄样。", 5),
            (7, "2024-06-15 16:40:00", "会员生日月，赠送手提袋一个。", 8)], start=1):
        t.add("CustomerContact", {"CustomerContactNo": n, "CustomerContactCode": "%04d" % n,
                                  "CustomerContactName": content[:8], "CustomerNo": cust, "ContactDatetime": when,
                                  "Content": content, "EmployeeNo": emp,
                                  "NextContactDatetime": "2024-07-01 10:00:00" if n == 1 else None,
                                  "NextContactFinishFlag": False})
    for r in named("SupplierType", [("01", "面料供应商~Cloth suppliers"), ("02", "辅料供应商~Trim suppliers"),
                                    ("03", "成衣供应商~Garment suppliers"), ("04", "加工厂~Workshops")]):
        t.add("SupplierType", r)
    suppliers = [
        ("S001", "绍兴柯桥华纺面料有限公司", "Shaoxing Keqiao Huafang Textiles Co., Ltd.", 1, "沈国华", "0575-84123456"),
        ("S002", "义乌双童服装辅料厂", "Yiwu Shuangtong Garment Trims Factory", 2, "楼丽", "0579-85551234"),
        ("S003", "广州白马服装批发商行", "Guangzhou Baima Garment Wholesale", 3, "黄志明", "020-86671234"),
        ("S004", "常熟新天地服饰有限公司", "Changshu Xintiandi Apparel Co., Ltd.", 3, "顾强", "0512-52345678"),
        ("S005", "湖州织里诚信服装加工厂", "Huzhou Zhili Chengxin Garment Workshop", 4, "潘云", "0572-3123456"),
        ("S006", "温州瓯海拉链厂", "Wenzhou Ouhai Zipper Factory", 2, "林峰", "0577-88701234"),
    ]
    for i, (c, zh, en, typ, person, tel) in enumerate(suppliers, start=1):
        row = {"SupplierNo": i, "SupplierCode": c, "SupplierName": zh, "SupplierName_English": en,
               "SupplierTypeNo": typ, "ContactPerson": person, "TelephoneNo": tel, "PurchaserNo": 4,
               "CreditDays": 30, "CreateDate": "2024-05-21 11:00:00"}
        if c == "S003":
            row.update({"UserIp": "192.0.2.20", "UserPortNo": 605, "UserDatabaseName": "partner",
                        "MyCodeInForeignSystem": "KH0371",
                        "PartnerKey": partnerseed.DEMO_LINK_KEYS["Customer"]})
        if c in SUPPLIER_WEB_SITES:
            row["WebSite"] = SUPPLIER_WEB_SITES[c]
        t.add("Supplier", row)

    # ---- warehouses, locations, accounts, small lists ---------------------------------------
    warehouses = [("WH01", "成品仓~Finished goods store", 1, False, 6), ("WH02", "西湖门店~West Lake shop", 2, False, 8),
                  ("WH03", "次品仓~Reject store", 4, True, 6), ("WH04", "滨江门店~Binjiang shop", 2, False, 8)]
    for i, (c, name, typ, scrap, keeper) in enumerate(warehouses, start=1):
        zh, en = split(name)
        t.add("Warehouse", {"WarehouseNo": i, "WarehouseCode": c, "WarehouseName": zh,
                            "WarehouseName_English": en, "WarehouseTypeNo": typ,
                            "IsScrapWarehouse": scrap, "KeeperNo": keeper})
    locations = [("A01-01", 1), ("A01-02", 1), ("A02-01", 1), ("A02-02", 1), ("S01", 2), ("S02", 2), ("S03", 4)]
    for i, (c, wh) in enumerate(locations, start=1):
        t.add("WarehouseStorageLocation", {"WarehouseStorageLocationNo": i, "WarehouseStorageLocationCode": c,
                                           "WarehouseStorageLocationName": c, "WarehouseStorageLocationName_English": c,
                                           "WarehouseNo": wh, "ShelfLayer": int(c[-1]) if c[0] == "A" else 1})
    for wtype in (1, 2):
        for io in (1, 2):
            t.add("WarehouseStorageLocationInOutStrategy", {"WarehouseTypeNo": wtype, "InOutTypeNo": io,
                                                            "StorageLocationWithLargeQuantityPriority": io == 2})
    for r in named("Account", [("01", "现金~Cash"), ("02", "工商银行基本户~ICBC main account"),
                               ("03", "支付宝~Alipay"), ("04", "微信支付~WeChat Pay")],
                   lambda i, r: {"BankName": "中国工商银行杭州文三路支行" if i == 2 else None,
                                 "BankAccount": "1202021209001234567" if i == 2 else None}):
        t.add("Account", r)
    for r in named("AuditProcedureType", [("01", "部门审批~Department approval"), ("02", "财务审批~Finance approval"),
                                          ("03", "总经理审批~Manager approval")],
                   lambda i, r: {"BackgroundColor": [color_value((255, 235, 205)), color_value((220, 240, 255)),
                                                     color_value((255, 220, 220))][i - 1]}):
        t.add("AuditProcedureType", r)
    for r in named("FixedExpense", [("01", "门店房租~Shop rent"), ("02", "水电费~Water and power"),
                                    ("03", "物业费~Property fees"), ("04", "网络费~Internet")],
                   lambda i, r: {"Amount": ["20000", "3000", "1500", "300"][i - 1]}):
        t.add("FixedExpense", r)
    for r in named("FixedIncome", [("01", "门面转租~Sublet shop front")], lambda i, r: {"Amount": "5000"}):
        t.add("FixedIncome", r)

    # ---- goods -------------------------------------------------------------------------------
    for r in [(1, "01", "上衣~Tops", None), (2, "0101", "T恤~T-shirts", 1), (3, "0102", "衬衫~Shirts", 1),
              (4, "0103", "卫衣~Hoodies", 1), (5, "0104", "外套~Coats", 1), (6, "02", "裤装~Trousers", None),
              (7, "0201", "牛仔裤~Jeans", 6), (8, "0202", "休闲裤~Casual trousers", 6),
              (9, "0203", "运动裤~Track trousers", 6), (10, "03", "配饰~Accessories", None)]:
        zh, en = split(r[2])
        t.add("GoodsType", {"GoodsTypeNo": r[0], "GoodsTypeCode": r[1], "GoodsTypeName": zh,
                            "GoodsTypeName_English": en, "ParentNo": r[3]})
    for r in named("Brand", [("01", "锦程~Jincheng"), ("02", "简衣~Jianyi")]):
        t.add("Brand", r)
    for r in named("Unit", [("01", "件~piece"), ("02", "条~pair"), ("03", "米~metre"), ("04", "个~unit"),
                            ("05", "套~set"), ("06", "卷~roll"), ("07", "千克~kilogram")]):
        t.add("Unit", r)
    colors = [("01", "白色~White", (255, 255, 255)), ("02", "黑色~Black", (0, 0, 0)), ("03", "藏青~Navy", (31, 42, 68)),
              ("04", "灰色~Grey", (150, 150, 150)), ("05", "红色~Red", (200, 30, 40)), ("06", "卡其~Khaki", (195, 176, 145)),
              ("07", "浅蓝~Light blue", (160, 200, 235))]
    for r in named("Color", colors, lambda i, r: {"BackgroundColor": color_value(r[2])}):
        t.add("Color", r)
    for r in named("SizeType", [("01", "上衣尺码~Top sizes"), ("02", "裤装尺码~Trouser sizes"), ("03", "均码~One size")]):
        t.add("SizeType", r)
    sizes = ["S", "M", "L", "XL", "XXL", "28", "29", "30", "31", "32", "33", "34"]
    size_rows = [(s, s + "~" + s) for s in sizes] + [("F", "均码~One size")]
    for r in named("Size", size_rows, lambda i, r: {"SerialNo": i}):
        t.add("Size", r)
    size_types = {1: [1, 2, 3, 4, 5], 2: [6, 7, 8, 9, 10, 11, 12], 3: [13]}
    for st, members in size_types.items():
        for serial, s in enumerate(members, start=1):
            t.add("SizeGroup", {"SizeTypeNo": st, "SizeNo": s, "SerialNo": serial})
    size_code = {i: r[0] for i, r in enumerate(size_rows, start=1)}
    color_code = {i: r[0] for i, r in enumerate(colors, start=1)}

    goods = [
        # code, name~English, type, brand, unit, size type, colours, purchase, sale, retail, supplier, unique code
        ("G001", "纯棉圆领T恤~Cotton crew-neck T-shirt", 2, 1, 1, 1, [1, 2, 3, 4], 18, 45, 79, 1, False),
        ("G002", "纯棉V领T恤~Cotton V-neck T-shirt", 2, 1, 1, 1, [1, 2, 4], 19, 48, 85, None, False),
        ("G003", "牛津纺长袖衬衫~Oxford long-sleeve shirt", 3, 1, 1, 1, [1, 7], 42, 88, 159, 2, False),
        ("G004", "商务免烫衬衫~Non-iron business shirt", 3, 2, 1, 1, [1, 7], 55, 99, 179, 3, False),
        ("G005", "加绒连帽卫衣~Fleece hoodie", 4, 1, 1, 1, [2, 4, 3, 5], 58, 118, 199, None, False),
        ("G006", "休闲夹克~Casual jacket", 5, 2, 1, 1, [2, 6], 95, 168, 299, 4, False),
        ("G007", "直筒牛仔裤~Straight-leg jeans", 7, 1, 2, 2, [7, 3], 52, 99, 169, None, False),
        ("G008", "修身牛仔裤~Slim-fit jeans", 7, 1, 2, 2, [7, 2], 55, 105, 179, None, False),
        ("G009", "休闲九分裤~Cropped casual trousers", 8, 2, 2, 2, [6, 2], 48, 89, 149, 4, False),
        ("G010", "运动卫裤~Jogging trousers", 9, 1, 2, 2, [2, 4, 3], 40, 79, 129, None, False),
        ("G011", "帆布手提袋~Canvas tote bag", 10, 1, 4, 3, [1], 6, 15, 29, None, False),
        ("G012", "羊毛双面大衣~Double-faced wool coat", 5, 2, 1, 1, [2, 6], 480, 880, 1580, 4, True),
        ("G013", "条纹海魂衫(停产)~Striped Breton shirt (discontinued)", 2, 1, 1, 1, [1], 20, 49, 89, None, False),
    ]
    # Goods no longer sold: kept for their history, offered nowhere new.
    stopped_goods = {"G013"}
    goods_info = {}
    for i, (c, name, typ, brand, unit, st, cols, pp, sp, rp, sup, unique) in enumerate(goods, start=1):
        zh, en = split(name)
        goods_info[i] = {"code": c, "colors": cols, "sizes": size_types[st], "purchase": Decimal(pp),
                         "sale": Decimal(sp), "retail": Decimal(rp)}
        t.add("Goods", {
            "GoodsNo": i, "GoodsCode": c, "GoodsName": zh, "GoodsName_English": en, "GoodsTypeNo": typ,
            "BrandNo": brand, "UnitNo": unit, "Specification": "均码" if st == 3 else None, "SizeTypeNo": st,
            "ColorCount": len(cols), "SizeCount": len(size_types[st]), "PurchasePrice": num(pp), "SalePrice": num(sp),
            "RetailPrice": num(rp), "TaxRate": "13", "MinQuantityLimit": "20" if st != 3 else "50",
            "MaxQuantityLimit": "500", "UniqueCodeEnabled": unique, "ShelfLifeEnabled": False,
            "BarCode": "69%011d" % (20240000 + i), "SupplierNo": sup,
            "StopFlag": c in stopped_goods, "CreateDate": "2024-05-22 09:30:00"})
        for col in cols:
            for s in size_types[st]:
                sku = "-".join(x for x in (c, color_code[col], size_code[s]) if x)
                t.add("GoodsSKU", {"GoodsNo": i, "ColorNo": col, "SizeNo": s, "SKU": sku,
                                   "SKUBarCode": "69%06d%02d%02d" % (20240 + i, col, s)})
    add_goods_option_examples(t, len(goods), color_code, size_code)
    add_goods_promotions(t)
    for n in range(1, 7):
        col, s = (2, 2) if n <= 3 else (6, 3)
        t.add("GoodsUniqueCode", {"UniqueCode": "JC2406%06d" % n, "GoodsNo": 12, "ColorNo": col, "SizeNo": s,
                                  "WarehouseNo": 1, "InStockFlag": True})
    # The promotion settings in the kinds the order pricing knows: a special price (20) and a
    # discount rate (10, percent off: 9折 is 10 % off, 90 % of the price).
    t.add("GoodsPromotionSetting", {"GoodsPromotionSettingNo": 1, "GoodsPromotionSettingCode": "P2406",
                                    "GoodsPromotionSettingName": "夏季T恤特价", "GoodsNo": 1, "PromotionTypeNo": 20,
                                    "PromotionFlag": True, "PromotionBeginDate": "2024-06-01",
                                    "PromotionEndDate": "2024-06-30", "PromotionStartQuantity": "1",
                                    "PromotionPrice": "59"})
    t.add("GoodsPromotionSetting", {"GoodsPromotionSettingNo": 2, "GoodsPromotionSettingCode": "P2407",
                                    "GoodsPromotionSettingName": "牛仔裤满3件9折", "GoodsNo": 7,
                                    "PromotionTypeNo": 10, "PromotionFlag": True, "PromotionBeginDate": "2024-07-01",
                                    "PromotionEndDate": "2024-07-31", "PromotionStartQuantity": "3",
                                    "PromotionDiscountRate": "10", "PricePercentage": "90"})
    # Keys of two modules may hold one number: customer 1 maps goods 1.
    t.add("CustomerGoodsMapping", {"CustomerNo": 1, "GoodsNo": 1, "ForeignGoodsCode": "YS-T01",
                                   "ForeignGoodsName": "圆领棉T"})
    t.add("CustomerGoodsMapping", {"CustomerNo": 1, "GoodsNo": 2, "ForeignGoodsCode": "YS-T02",
                                   "ForeignGoodsName": "V领棉T"})
    t.add("CustomerGoodsMapping", {"CustomerNo": 1, "GoodsNo": 3, "ForeignGoodsCode": "YS-C05",
                                   "ForeignGoodsName": "牛津衬衫"})
    t.add("SupplierGoodsMapping", {"SupplierNo": 3, "GoodsNo": 4, "ForeignGoodsCode": "BM-8821",
                                   "ForeignGoodsName": "免烫商务衬衫"})
    t.add("CustomerColorMapping", {"CustomerNo": 1, "ColorNo": 3, "ForeignColorCode": "NV",
                                   "ForeignColorName": "海军蓝"})
    t.add("CustomerSizeMapping", {"CustomerNo": 3, "SizeNo": 5, "ForeignSizeCode": "2XL",
                                  "ForeignSizeName": "2XL"})
    t.add("SupplierColorMapping", {"SupplierNo": 3, "ColorNo": 7, "ForeignColorCode": "LB",
                                   "ForeignColorName": "天蓝"})
    t.add("SupplierSizeMapping", {"SupplierNo": 3, "SizeNo": 4, "ForeignSizeCode": "40",
                                  "ForeignSizeName": "40码"})
    ordereditingdemo.add_base_records(t, color_code, size_code)

    # ---- substitute goods: pairs of goods, ordered ---------------------------------------
    for goods, substitutes in ((1, [2, 5]), (7, [8, 9])):
        for serial, other in enumerate(substitutes, start=1):
            t.add("GoodsSubstitute", {"GoodsNo": goods, "SubstituteGoodsNo": other, "SerialNo": serial})

    # ---- materials, bills of materials, processes -----------------------------------------
    for r in [(1, "01", "面料~Cloth", None), (2, "02", "辅料~Trims", None), (3, "03", "包装材料~Packaging", None),
              (4, "04", "半成品~Semi-finished parts", None)]:
        zh, en = split(r[2])
        t.add("MaterialType", {"MaterialTypeNo": r[0], "MaterialTypeCode": r[1], "MaterialTypeName": zh,
                               "MaterialTypeName_English": en, "ParentNo": r[3]})
    materials = [
        # code, name, type, source, supplier, unit, spec, price, waste, min
        ("M001", "精梳棉针织布~Combed cotton jersey", 1, 1, 1, 3, "180克 幅宽175cm", "18.5", "5", 200),
        ("M002", "牛津纺布~Oxford cloth", 1, 1, 1, 3, "40支 幅宽150cm", "22", "4", 100),
        ("M003", "牛仔布~Denim", 1, 1, 1, 3, "12安 幅宽150cm", "26", "5", 100),
        ("M004", "摇粒绒布~Polar fleece", 1, 1, 1, 3, "300克 幅宽160cm", "20", "6", 100),
        ("M005", "树脂纽扣~Resin button", 2, 1, 2, 4, "11.5mm 四眼", "0.15", "1", 2000),
        ("M006", "金属拉链~Metal zip", 2, 1, 6, 2, "5号 18cm", "1.2", "1", 300),
        ("M007", "涤纶缝纫线~Polyester thread", 2, 1, 2, 6, "40S/2 5000码", "6", "0", 20),
        ("M008", "织唛商标~Woven label", 2, 1, 2, 4, "锦程 4x2cm", "0.3", "1", 1000),
        ("M009", "吊牌~Swing tag", 3, 1, 2, 4, "锦程 5x9cm", "0.1", "1", 1000),
        ("M010", "包装袋~Poly bag", 3, 1, 2, 4, "30x40cm 自封", "0.2", "1", 1000),
        ("M011", "印花裁片~Printed front panel", 4, 2, None, 4, "胸前印花", "3.5", "2", 0),
        ("M012", "绣花贴布~Embroidered patch", 4, 3, 5, 4, "8x8cm", "2.8", "2", 0),
    ]
    material_price = {}
    for i, (c, name, typ, src, sup, unit, spec, price, waste, minq) in enumerate(materials, start=1):
        zh, en = split(name)
        material_price[i] = Decimal(price)
        t.add("Material", {"MaterialNo": i, "MaterialCode": c, "MaterialName": zh,
                           "MaterialName_English": en, "MaterialTypeNo": typ,
                           "MaterialSourceTypeNo": src, "SupplierNo": sup, "UnitNo": unit, "Specification": spec,
                           "Price": price, "WasteRate": waste, "MinQuantityLimit": num(minq),
                           "MaxQuantityLimit": num(minq * 10), "PurchaseLeadDays": 7 if src == 1 else 3,
                           "CreateDate": "2024-05-22 14:00:00"})
    for i, (c, name, typ) in enumerate([("MW01", "面料仓~Cloth store", 3), ("MW02", "辅料仓~Trim store", 3)],
                                       start=1):
        zh, en = split(name)
        t.add("MaterialWarehouse", {"MaterialWarehouseNo": i, "MaterialWarehouseCode": c,
                                    "MaterialWarehouseName": zh, "MaterialWarehouseName_English": en,
                                    "WarehouseTypeNo": typ, "IsScrapWarehouse": False})
    t.add("SupplierMaterialMapping", {"SupplierNo": 1, "MaterialNo": 1, "ForeignMaterialCode": "HF-180JS",
                                      "ForeignMaterialName": "精梳棉汗布180g"})
    t.add("SupplierMaterialMapping", {"SupplierNo": 1, "MaterialNo": 2, "ForeignMaterialCode": "HF-OX210",
                                      "ForeignMaterialName": "牛津纺210g"})
    bom = {1: [(1, "1.2"), (7, "0.05"), (8, "1"), (9, "1"), (10, "1"), (11, "1")],
           3: [(2, "1.6"), (5, "8"), (7, "0.08"), (8, "1"), (9, "1"), (10, "1")],
           5: [(4, "1.8"), (6, "1"), (7, "0.1"), (8, "1"), (9, "1"), (10, "1"), (12, "1")],
           7: [(3, "1.4"), (5, "1"), (6, "1"), (7, "0.1"), (8, "1"), (9, "1"), (10, "1")]}
    for g, parts in bom.items():
        for m, q in parts:
            t.add("GoodsComponent", {"GoodsNo": g, "MaterialNo": m, "Quantity": q})
    t.add("SelfMadeMaterialComponent", {"SelfMadeMaterialNo": 11, "MaterialNo": 1, "Quantity": "0.3"})
    t.add("OutsourcingMaterialComponent", {"OutsourcingMaterialNo": 12, "MaterialNo": 4, "Quantity": "0.1"})
    add_component_examples(t, len(materials))
    processes = [("01", "裁剪~Cutting", "1.5", 3), ("02", "缝制~Sewing", "8", 20), ("03", "锁边~Overlocking", "1", 5),
                 ("04", "钉扣~Buttoning", "0.8", 3), ("05", "整烫~Pressing", "1.2", 4), ("06", "质检~Inspection", "0.5", 2),
                 ("07", "包装~Packing", "0.3", 1)]
    for r in named("ManufactureProcess", processes,
                   lambda i, r: {"ProcessPrice": r[2], "ProcessTimeUnitNo": 2, "ProcessTimeDuration": num(r[3])}):
        t.add("ManufactureProcess", r)
    routes = {1: [1, 2, 3, 5, 6, 7], 3: [1, 2, 3, 4, 5, 6, 7], 7: [1, 2, 3, 4, 5, 6, 7]}
    for g, steps in routes.items():
        for serial, p in enumerate(steps, start=1):
            t.add("GoodsManufactureProcess", {"GoodsNo": g, "SerialNo": serial, "ManufactureProcessNo": p,
                                              "Quantity": "1", "ProcessTimeUnitNo": 2,
                                              "ProcessTimeDuration": num(processes[p - 1][3])})
    t.add("SelfMadeMaterialManufactureProcess", {"MaterialNo": 11, "SerialNo": 1, "ManufactureProcessNo": 1,
                                                 "Quantity": "1", "ProcessTimeUnitNo": 2,
                                                 "ProcessTimeDuration": "3"})
    t.add("OutsourcingMaterialManufactureProcess", {"MaterialNo": 12, "SerialNo": 1, "ManufactureProcessNo": 2,
                                                    "Quantity": "1", "ProcessTimeUnitNo": 2,
                                                    "ProcessTimeDuration": "15"})

    # ---- orders -----------------------------------------------------------------------------
    o = demoorders.Orders(t, cat, goods_info, material_price)
    o.goods_orders()
    o.stock_at_three_locations()
    o.material_orders()
    o.money_orders()
    ordereditingdemo.add_orders(o)
    auditdemo.add_orders(o)
    paymentdemo.add_orders(o)
    balancesheetdemo.add_orders(o)
    dayreportdemo.add_orders(o)
    approvaldemo.add_orders(o)
    mrpdemo.add_orders(o)
    o.stock_tables(*stockcost.recount(t, cat.modules))
    balances.store(t, cat.modules)
    o.dated_piece_location_row()
    ordereditingdemo.add_stock_rows(o)
    o.approvals()
    approvaldemo.add_steps(o)

    # ---- rights, parameters, own names ---------------------------------------------------
    demoorders.rights(t, cat)
    for r in named("SystemParameter", [
            ("PriceIncludeTaxByDefault", "价格默认含税~Prices include tax by default"),
            ("DefaultTaxRate", "默认税率(%)~Default tax rate (%)"),
            ("CustomerPointsExchangeDepositOrderRate", "积分兑换预存款比率~Deposit per point"),
            ("CustomerPointsPerYuan", "每元消费积分~Points per yuan spent"),
            ("AllowNegativeInventory", "允许负库存~Negative stock allowed")],
            lambda i, r: {"SystemParameterValue": ["1", "13", "0.01", "1", "0"][i - 1]}):
        t.add("SystemParameter", r)
    t.add("UserModule", {"ModuleNo": no("frmRetailOrder"), "UserModuleName": "门店零售单"})
    t.add("UserModuleField", {"ModuleNo": no("frmCustomer"), "TableNo": 1, "FieldName": "SalesPersonName",
                              "UserFieldCaption": "跟单业务员"})
    t.add("UserLanguage", {"Chinese": "门店零售单", "English": "Shop sales"})
    t.add("UserLanguage", {"Chinese": "跟单业务员", "English": "Account manager"})
    return t.result()


