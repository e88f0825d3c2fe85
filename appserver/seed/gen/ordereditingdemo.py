"""What the demo company holds for entering and editing orders: the settings and records that
new orders, item input, box quantities, shelf life, copied values, parent orders, return
warehouses, payrolls and the payment panel meet.

The records added or changed here (tests of the order screen refer to them by these codes):

  Modules      frmPurchaseOrder and frmSaleOrder may import detail rows (CanImport).
               frmCustomerGoodsMapping and frmSupplierGoodsMapping carry "QuantityInBox"
               (use type QuantityInBox).
  Box counts   customer C001 (1) with goods G002 (2): 12 a box; C001 with G003 (3): 20 a box;
               supplier S003 (3) with goods G004 (4): 10 a box.
  Shelf life   the shelf-life switch is on, both the account set's (setting DemoShelfLifeEnabled,
               which the log-in answers) and the program edition's (frmApplicationType), so
               order rows of goods show their production and expiry dates; goods G015 (15)
               衣物护理喷雾, one size, white, SKU "G015-01-F", 365 days of shelf life
               (ShelfLifeEnabled, ShelfLifeDays). 120 bottles made on 2024-05-20 (expiring
               2025-05-20) came in by the audited other receipt 2406030001 into warehouse WH01,
               location A01-01: a stock row, a stock row by production date and a dated location
               row. Stock-in rows of G015 need a production date to be saved; stock-out rows
               without one are saved with a warning.
  Unique codes goods G012 (12) keeps its six unique codes JC2406000001 to JC2406000006.
  Copied values two unaudited sale orders created by the administrator (employee 0001) on
               one day, so that a new sale order of his has an order to copy from:
                 2406180001  2024-06-18  C002, warehouse WH01, department 004, employee 0005
                 2406180002  2024-06-18  C005, warehouse WH02, department 007, employee 0008
               The newest by date, then by number, is 2406180002 (also the largest sale order
               number). The sale order's customer, warehouse, department and employee fields
               copy the last value, the last three by employee (the client's standard fields).
  Parents      open rows to load: purchase order (frmPurchasePlanOrder) 2406030001, audited,
               ten rows of 30 with 20 received (10 open each); sales order (frmSalePlanOrder)
               2406100001, audited, rows 7 and 8 of 8 with 4 delivered (4 open each).
  Return       sale return 2406190001 (frmSaleReturnOrder), unaudited, customer C001, no
               warehouse; its parent sale delivery 2406120001 is of warehouse WH01 (1).
  Payments     supplier S005 (5) 湖州织里诚信服装加工厂: audited purchase receipts
               (frmPurchaseOrder) 2406150001 of 1,000.00 and 2406170001 of 500.00, and an
               audited payment (frmPayToSupplierOrder) 2406180001 of 600.00: 900.00 unpaid.
  Payroll      employee 0001 (the administrator) has no salary amounts (all empty); 0009 is
               stopped, so the server's salary rows leave him out. The payroll of May 2024
               (2406100001) exists; June 2024 has none.
  Manufacture  the last manufacture order (frmGoodsManufactureOrder) of goods G001 (1) is
               2406110001: 200 pieces, 2024-06-11 to 2024-06-21 (10 days).
"""
from decimal import Decimal

from demovalues import num
from model import quantity

SHELF_LIFE_GOODS = 15
SHELF_LIFE_RECEIVED = "2024-06-03"
SHELF_LIFE_MADE = "2024-05-20"
SHELF_LIFE_EXPIRES = "2025-05-20"  # 365 days of shelf life
SHELF_LIFE_QUANTITY = 120
PAYMENT_SUPPLIER = 5


def adjust_modules(modules):
    """Catalogue settings of order editing: import on the two busiest order modules, and the
    quantity per box on the partners' goods mappings (a box-counted row takes it)."""
    by_code = {m.code: m for m in modules}
    for code in ("frmPurchaseOrder", "frmSaleOrder"):
        by_code[code].can_import = True
    for code in ("frmCustomerGoodsMapping", "frmSupplierGoodsMapping"):
        by_code[code].fields.append(quantity("QuantityInBox", "每箱数量~Quantity per box", use="QuantityInBox"))
    return modules


def add_base_records(t, color_code, size_code):
    """Box counts on the goods mappings, the shelf-life goods and the administrator without
    salary amounts (runs after the base records are made)."""
    boxes = {("CustomerGoodsMapping", 1, 2): "12", ("CustomerGoodsMapping", 1, 3): "20",
             ("SupplierGoodsMapping", 3, 4): "10"}
    for (table, partner, goods), per_box in boxes.items():
        partner_key = "CustomerNo" if table.startswith("Customer") else "SupplierNo"
        rows = [r for r in t.rows[table] if r[partner_key] == partner and r["GoodsNo"] == goods]
        if len(rows) != 1:
            raise ValueError("%s: no single mapping of %d and goods %d" % (table, partner, goods))
        rows[0]["QuantityInBox"] = per_box

    g = SHELF_LIFE_GOODS
    if any(r["GoodsNo"] == g for r in t.rows["Goods"]):
        raise ValueError("goods %d exists already" % g)
    code = "G%03d" % g
    t.add("Goods", {
        "GoodsNo": g, "GoodsCode": code, "GoodsName": "衣物护理喷雾", "GoodsName_English": "Fabric care spray",
        "GoodsTypeNo": 10, "BrandNo": 1, "UnitNo": 4, "Specification": "250ml", "SizeTypeNo": 3, "ColorCount": 1,
        "SizeCount": 1, "PurchasePrice": "12", "SalePrice": "25", "RetailPrice": "39", "TaxRate": "13",
        "MinQuantityLimit": "50", "MaxQuantityLimit": "500", "UniqueCodeEnabled": False, "ShelfLifeEnabled": True,
        "ShelfLifeDays": 365, "BarCode": "69%011d" % (20240000 + g), "StopFlag": False,
        "CreateDate": "2024-05-22 09:30:00"})
    t.add("GoodsSKU", {"GoodsNo": g, "ColorNo": 1, "SizeNo": 13, "SKU": "-".join((code, color_code[1], size_code[13])),
                       "SKUBarCode": "69%06d%02d%02d" % (20240 + g, 1, 13)})

    admin = [r for r in t.rows["Employee"] if r["EmployeeNo"] == 1][0]
    for column in ("BasicSalaryAmount", "SocialInsuranceAmount", "PublicAccumulationFundAmount", "SubsidyAmount"):
        admin[column] = None


def add_orders(o):
    """The orders of order editing (see the module's text); run with the other orders, before
    the stock tables are counted (the two purchase receipts are audited and bring stock)."""
    t = o.t

    # Sale orders of the administrator, for the values a new order copies.
    code = "frmSaleOrder"
    for customer, warehouse, department, employee, goods in ((2, 1, 4, 5, (2, 1, 2, 2, 48)),
                                                             (5, 2, 7, 8, (2, 2, 3, 3, 48))):
        h = o.header(code, "2024-06-18", False, 1, CustomerNo=customer, WarehouseNo=warehouse,
                     DepartmentNo=department, EmployeeNo=employee, NeedScanFlag=False, ScanFlag=False)
        rows, totals = o.lines(code, h["OrderNo"], [goods])
        o.save(code, h, rows, totals)

    # The shelf-life goods comes in with its production date.
    code = "frmOtherToWarehouseOrder"
    h = o.header(code, SHELF_LIFE_RECEIVED, True, 6, Reason="保质期商品入库", WarehouseNo=1,
                 Remark="衣物护理喷雾 2024-05-20 批次")
    item = (SHELF_LIFE_GOODS, 1, 13, SHELF_LIFE_QUANTITY, 12)
    rows, totals = o.lines(code, h["OrderNo"], [item])
    rows[0].update({"ProductionDate": SHELF_LIFE_MADE, "ExpirationDate": SHELF_LIFE_EXPIRES,
                    "ExpirationFlag": False, "StorageLocationCodeQuantity": "A01-01:%d" % SHELF_LIFE_QUANTITY})
    o.save(code, h, rows, totals)
    o.move(1, [item], 1, item[4], location=False)

    # A sale return without its warehouse; its parent delivery has one.
    code = "frmSaleReturnOrder"
    h = o.header(code, "2024-06-19", False, 5, CustomerNo=1, ParentOrderNo=o.sale_no, Remark="客户退回一件")
    rows, totals = o.lines(code, h["OrderNo"], [(1, 1, 2, 1, 45)])
    o.save(code, h, rows, totals)

    # Supplier S005: goods received for 1,000 and 500, 600 paid.
    code = "frmPurchaseOrder"
    for day, items in (("2024-06-15", [(10, 2, 7, 10, 40), (10, 2, 8, 15, 40)]),
                       ("2024-06-17", [(2, 1, 3, 20, 25)])):
        h = o.header(code, day, True, 4, auditor=6, SupplierNo=PAYMENT_SUPPLIER, WarehouseNo=1)
        rows, totals = o.lines(code, h["OrderNo"], items, location=o.location_of)
        o.save(code, h, rows, totals)
        o.move(1, items, 1, items[0][4])
    code = "frmPayToSupplierOrder"
    m = o.module(code)
    h = o.header(code, "2024-06-18", True, 3, auditor=3, SupplierNo=PAYMENT_SUPPLIER, Remark="货款")
    t.add(m.detail, {"OrderNo": h["OrderNo"], "SerialNo": 1, "AccountNo": 2, "Amount": num(Decimal(600)),
                     "PaymentHandlerNo": 3, "PaymentDate": "2024-06-18"}, strict=False)
    h["SumAmount"] = num(Decimal(600))
    t.add(m.table, h, strict=False)


def add_stock_rows(o):
    """The shelf-life goods' stock by production date and its dated location row (run after
    the stock tables are counted)."""
    t = o.t
    t.add("InventoryProductionDate", {"InventoryProductionDateNo": len(t.rows.get("InventoryProductionDate", [])) + 1,
                                      "WarehouseNo": 1, "GoodsNo": SHELF_LIFE_GOODS, "ColorNo": 1, "SizeNo": 13,
                                      "ProductionDate": SHELF_LIFE_MADE, "ExpirationDate": SHELF_LIFE_EXPIRES,
                                      "Quantity": str(SHELF_LIFE_QUANTITY)})
    t.add("InventoryStorageLocation", {"InventoryStorageLocationNo": len(t.rows.get("InventoryStorageLocation", [])) + 1,
                                       "WarehouseNo": 1, "StorageLocationCode": "A01-01", "GoodsNo": SHELF_LIFE_GOODS,
                                       "ColorNo": 1, "SizeNo": 13, "ProductionDate": SHELF_LIFE_MADE,
                                       "Quantity": str(SHELF_LIFE_QUANTITY)})
