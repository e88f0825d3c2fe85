"""The demo company's orders of June 2024, the stock they leave, their approval steps, and
the employees' module and operation rights.

Stock is counted from the audited orders that move it, so the stock tables and the orders
agree; quantities still due on audited purchase and sales orders are the stock to receive
and to issue.
"""
from collections import defaultdict
from decimal import Decimal

from demovalues import TAX_RATE, money, num

# Rows at their full price: the discount rate is percent off and the price percentage the
# part of the price paid (they add up to 100), and the amount is price × quantity.
NO_DISCOUNT = "0"
FULL_PRICE = "100"


def rights(t, cat):
    """Module and operation rights of the employees who are not system administrators."""
    import maps
    top_of = {}
    for map_code, rows in maps.MAPS.items():
        for _, items in rows:
            for item in items:
                top_of.setdefault(item.lstrip("!"), map_code)

    def top(code):
        seen = set()
        while code in top_of and top_of[code] != "frmMapSystemNavigation" and code not in seen:
            seen.add(code)
            code = top_of[code]
        return code

    allowed = {
        2: None,  # the manager may use everything
        3: {"frmMapBaseData", "frmMapFinance", "frmMapPurchase", "frmMapSale"},
        4: {"frmMapBaseData", "frmMapGoods", "frmMapPurchase", "frmMapMaterial", "frmMapWarehouse"},
        5: {"frmMapBaseData", "frmMapGoods", "frmMapSale", "frmMapSupplyChainManagement"},
        6: {"frmMapGoods", "frmMapWarehouse", "frmMapMaterial"},
        7: {"frmMapGoods", "frmMapMaterial", "frmMapManufacture"},
        8: {"frmMapSale", "frmMapWarehouse"},
        9: set(),
    }
    auditors = {2, 3, 6}
    ops = {"BaseData": ["add", "edit", "delete", "import", "export", "print"],
           "Order": ["add", "edit", "delete", "audit", "unaudit", "export", "print"],
           "Report": ["export", "print"]}
    op_no = {code: i + 1 for i, code in enumerate(["add", "edit", "delete", "audit", "unaudit", "import",
                                                    "export", "print"])}
    business = [m for m in sorted(cat.modules.values(), key=lambda m: m.no) if m.no > 9999 and m.rights]
    for emp, maps_allowed in allowed.items():
        for m in business:
            enabled = maps_allowed is None or top(m.code) in maps_allowed
            t.add("EmployeeModuleRight", {"EmployeeNo": emp, "ModuleNo": m.no, "EnabledFlag": enabled})
            if not enabled:
                continue  # the rights editor adds the rows of a module when it is granted
            for op in ops.get(m.mtype, []):
                allowed_op = enabled and (op not in ("audit", "unaudit", "delete") or emp in auditors)
                t.add("EmployeeModuleOperationRight", {"EmployeeNo": emp, "ModuleNo": m.no,
                                                       "OperationNo": op_no[op], "EnabledFlag": allowed_op})


class Orders:
    """Orders of June 2024 and the stock they leave."""

    def __init__(self, t, cat, goods, material_price):
        self.t = t
        self.cat = cat
        self.goods = goods
        self.material_price = material_price
        self.counter = defaultdict(int)
        self.stock = defaultdict(Decimal)          # (warehouse, goods, colour, size) -> quantity
        self.locations = defaultdict(Decimal)      # (warehouse, location, goods, colour, size) -> quantity
        self.material_stock = defaultdict(Decimal)  # (warehouse, material) -> quantity
        self.will_to = defaultdict(Decimal)
        self.will_off = defaultdict(Decimal)

    def module(self, code):
        return self.cat.modules[code]

    def next_no(self, code, day):
        self.counter[(code, day)] += 1
        return int(day.replace("-", "")[2:]) * 10000 + self.counter[(code, day)]

    def header(self, code, day, audited, by, auditor=2, **values):
        m = self.module(code)
        p = m.prefix or ""
        order_no = values.pop("OrderNo", None) or self.next_no(code, day)
        row = {"OrderNo": order_no, "OrderDate": day, p + "CreatorNo": by, p + "CreateDate": day + " 09:12:00",
               p + "EditorNo": by, p + "EditDate": day + " 09:30:00", p + "AuditFlag": audited,
               p + "AuditorNo": auditor if audited else None, p + "AuditDate": day + " 16:45:00" if audited else None,
               p + "DepartmentNo": self.department(by), p + "EmployeeNo": by, p + "PrintedCount": 1 if audited else 0}
        unknown = [k for k in values if k not in self.t.schema[m.table].columns]
        if unknown:
            raise ValueError("%s: the header has no columns %s" % (code, unknown))
        row.update(values)
        return row

    @staticmethod
    def department(employee):
        return {1: 1, 2: 1, 3: 2, 4: 3, 5: 4, 6: 5, 7: 6, 8: 7, 9: 4}[employee]

    def lines(self, code, order_no, items, priced=True, taxed=True, finish=None, location=None, extra=None):
        """Detail rows of goods: items are (goods, colour, size, quantity, price or None)."""
        m = self.module(code)
        p = m.prefix or ""
        rows = []
        totals = defaultdict(Decimal)
        for serial, (g, col, size, qty, price) in enumerate(items, start=1):
            qty = Decimal(qty)
            row = {"OrderNo": order_no, "SerialNo": serial, "GoodsNo": g, "ColorNo": col, "SizeNo": size,
                   p + "Quantity": num(qty)}
            totals["Quantity"] += qty
            if priced:
                price = Decimal(price if price is not None else self.goods[g]["sale"])
                amount = money(qty * price)
                row.update({p + "Price": num(price), p + "Amount": num(amount)})
                totals["Amount"] += amount
                if taxed:
                    pre = money(amount * 100 / (100 + TAX_RATE))
                    row.update({p + "PriceIncludeTax": True, p + "TaxRate": num(TAX_RATE),
                                p + "PreTaxAmount": num(pre), p + "TaxAmount": num(amount - pre),
                                p + "DiscountRate": NO_DISCOUNT, "PricePercentage": FULL_PRICE})
                    totals["PreTaxAmount"] += pre
                    totals["TaxAmount"] += amount - pre
            if finish is not None:
                done = Decimal(finish.get(serial, 0))
                row.update({p + "FinishQuantity": num(done), p + "UnFinishQuantity": num(qty - done),
                            p + "DetailQuantityFinishFlag": done >= qty})
            if location:
                row[p + "StorageLocationCodeQuantity"] = "%s:%s" % (location(g), num(qty))
            if extra:
                row.update(extra)
            rows.append(row)
        return rows, totals

    def save(self, code, header, rows, totals):
        m = self.module(code)
        p = m.prefix or ""
        for name, value in totals.items():
            header["Sum" + p + name] = num(value)
        if "TotalAmount" in self.cat_columns(m.table) and "Amount" in totals:
            header[p + "OtherExpense"] = "0"
            header[p + "TotalAmount"] = num(totals["Amount"])
        self.t.add(m.table, header, strict=False)
        for r in rows:
            self.t.add(m.detail, r, strict=False)

    def cat_columns(self, table):
        return self.t.schema[table].columns

    @staticmethod
    def location_of(g):
        return "A02-01" if g in (7, 8, 9, 10) else "A01-01"

    def move(self, warehouse, items, sign, value_price=None, location=True, priced=True):
        """Stock moved by an audited order (its quantities; the stock's value is recounted
        from the audited orders at the end, stockcost.py)."""
        for g, col, size, qty, price in items:
            qty = Decimal(qty)
            key = (warehouse, g, col, size)
            self.stock[key] += sign * qty
            if location and warehouse == 1:
                self.locations[(1, self.location_of(g), g, col, size)] += sign * qty
            elif location and warehouse in (2, 4):
                self.locations[(warehouse, "S01" if warehouse == 2 else "S03", g, col, size)] += sign * qty

    def goods_orders(self):
        tee = [(1, c, s, 20, None) for c in (1, 2, 3, 4) for s in (1, 2, 3, 4, 5)]
        shirts = [(3, c, s, 15, None) for c in (1, 7) for s in (1, 2, 3, 4, 5)]
        hoodies = [(5, c, s, 10, None) for c in (2, 4) for s in (2, 3, 4)]
        jeans = [(7, c, s, 12, None) for c in (7, 3) for s in (6, 7, 8, 9, 10, 11, 12)]
        bags = [(11, 1, 13, 100, None)]
        coats = [(12, 2, 2, 3, None), (12, 6, 3, 3, None)]
        opening = tee + shirts + hoodies + jeans + bags + coats
        # Opening stock, counted at purchase price.
        code = "frmOtherToWarehouseOrder"
        h = self.header(code, "2024-06-01", True, 6, Reason="期初库存录入", WarehouseNo=1,
                        Remark="2024年6月期初库存")
        rows, totals = self.lines(code, h["OrderNo"], [(g, c, s, q, self.goods[g]["purchase"])
                                                       for g, c, s, q, _ in opening],
                                  location=self.location_of)
        for r, item in zip(rows, opening):
            if item[0] == 12:
                r["UniqueCode"] = None
        self.save(code, h, rows, totals)
        self.move(1, opening, 1)

        # Purchase of ready-made shirts from Guangzhou: ordered 30 each, 20 each received, 2 returned.
        plan_items = [(4, c, s, 30, 55) for c in (1, 7) for s in (1, 2, 3, 4, 5)]
        code = "frmPurchasePlanOrder"
        plan = self.header(code, "2024-06-03", True, 4, SupplierNo=3, PlanFinishDate="2024-06-10",
                           ContactPerson="黄志明", TelephoneNo="020-86671234", QuantityFinishFlag=False,
                           DeliveryAddress="浙江省杭州市西湖区文三路388号 成品仓")
        rows, totals = self.lines(code, plan["OrderNo"], plan_items, finish={i + 1: 20 for i in range(10)})
        self.save(code, plan, rows, totals)
        for g, c, s, q, _ in plan_items:
            self.will_to[(1, g, c, s)] += Decimal(q - 20)
        self.purchase_plan_no = plan["OrderNo"]
        got = [(4, c, s, 20, 55) for c in (1, 7) for s in (1, 2, 3, 4, 5)]
        code = "frmPurchaseOrder"
        h = self.header(code, "2024-06-06", True, 4, auditor=6, SupplierNo=3, WarehouseNo=1,
                        ParentOrderNo=plan["OrderNo"], Remark="第一批到货")
        rows, totals = self.lines(code, h["OrderNo"], got, location=self.location_of)
        self.save(code, h, rows, totals)
        self.move(1, got, 1, 55)
        self.purchase_no = h["OrderNo"]
        code = "frmPurchaseReturnOrder"
        back = [(4, 1, 2, 2, 55)]
        # The return names the receipt it sends goods back from.
        r = self.header(code, "2024-06-08", True, 4, auditor=6, SupplierNo=3, WarehouseNo=1,
                        ParentOrderNo=self.purchase_no, Remark="领口污渍，退回供应商")
        rows, totals = self.lines(code, r["OrderNo"], back, location=self.location_of)
        self.save(code, r, rows, totals)
        self.move(1, back, -1, 55)
        code = "frmPurchaseOrderInvoice"
        inv = self.header(code, "2024-06-09", False, 3, SupplierNo=3, WarehouseNo=1)
        self.t.add(self.module(code).table, dict(inv, SumAmount="10890"), strict=False)
        self.t.add(self.module(code).detail, {
            "OrderNo": inv["OrderNo"], "SerialNo": 1, "InvoiceTypeNo": 1, "InvoiceCode": "044002400111",
            "InvoiceNo": "01356892", "Amount": "10890", "InvoiceYear": "2024", "InvoiceDate": "2024-06-09",
            "TaxBureauTypeNo": 0, "TaxRegionNo": 4400, "TaxIndustryName": "商业", "InvoiceCheckResultTypeNo": 4},
            strict=False)
        # A second purchase order, not yet audited.
        code = "frmPurchasePlanOrder"
        h = self.header(code, "2024-06-19", False, 4, SupplierNo=4, PlanFinishDate="2024-07-05",
                        DeliveryAddress="浙江省杭州市西湖区文三路388号 成品仓")
        rows, totals = self.lines(code, h["OrderNo"], [(9, c, s, 15, 48) for c in (6, 2) for s in (7, 8, 9, 10)],
                                  finish={})
        self.save(code, h, rows, totals)
        self.open_purchase_plan_no = h["OrderNo"]

        # Transfer to the West Lake shop, received in full.
        moved = [(1, 1, 2, 5, None), (1, 1, 3, 5, None), (5, 2, 2, 3, None), (5, 2, 3, 3, None),
                 (11, 1, 13, 20, None)]
        code = "frmAllocateOutOrder"
        h = self.header(code, "2024-06-05", True, 6, auditor=6, WarehouseNo=1, FinishWarehouseNo=2,
                        FinishCreatorNo=8, FinishCreateDate="2024-06-05 15:00:00", FinishEditorNo=8,
                        FinishEditDate="2024-06-05 15:05:00", FinishAuditFlag=True, FinishAuditorNo=8,
                        FinishAuditDate="2024-06-05 15:10:00", FinishDepartmentNo=7, FinishEmployeeNo=8,
                        Remark="门店补货")
        rows, totals = self.lines(code, h["OrderNo"], moved, priced=False, location=self.location_of)
        for r in rows:
            r["FinishStorageLocationCodeQuantity"] = "S01:" + r["Quantity"]
        self.save(code, h, rows, totals)
        self.move(1, moved, -1, priced=False)
        self.move(2, moved, 1, priced=False)

        # Wholesale: a sales order of Shanghai Yishang, partly delivered, and a payment.
        code = "frmSalePlanOrder"
        sale_items = [(1, c, s, 10, 45) for c in (1, 2) for s in (2, 3, 4)] + [(3, 1, s, 8, 88) for s in (2, 3)]
        plan = self.header(code, "2024-06-10", True, 5, CustomerNo=1, PlanFinishDate="2024-06-30",
                           ContactPerson="周立", TelephoneNo="021-62581234",
                           DeliveryAddress="上海市静安区江宁路188号", QuantityFinishFlag=False)
        done = {i + 1: 10 for i in range(6)}
        done.update({7: 4, 8: 4})
        rows, totals = self.lines(code, plan["OrderNo"], sale_items, finish=done)
        self.save(code, plan, rows, totals)
        self.sale_plan_no = plan["OrderNo"]
        for (g, c, s, q, _), serial in zip(sale_items, range(1, 9)):
            self.will_off[(1, g, c, s)] += Decimal(q - done[serial])
        delivered = [(1, c, s, 10, 45) for c in (1, 2) for s in (2, 3, 4)] + [(3, 1, s, 4, 88) for s in (2, 3)]
        code = "frmSaleOrder"
        h = self.header(code, "2024-06-12", True, 5, auditor=6, CustomerNo=1, WarehouseNo=1,
                        ParentOrderNo=plan["OrderNo"], ContactPerson="周立", TelephoneNo="021-62581234",
                        DeliveryAddress="上海市静安区江宁路188号", NeedScanFlag=False, ScanFlag=False)
        rows, totals = self.lines(code, h["OrderNo"], delivered, location=self.location_of)
        self.save(code, h, rows, totals)
        self.move(1, delivered, -1)
        self.sale_no = h["OrderNo"]
        # An open sales order of Beijing Youpin, waiting for approval.
        code = "frmSalePlanOrder"
        h = self.header(code, "2024-06-18", False, 5, CustomerNo=3, PlanFinishDate="2024-07-10",
                        ContactPerson="马超", DeliveryAddress="北京市朝阳区雅宝路9号")
        rows, totals = self.lines(code, h["OrderNo"], [(7, 7, s, 20, 99) for s in (7, 8, 9, 10)]
                                  + [(8, 2, s, 15, 105) for s in (8, 9, 10)], finish={})
        self.save(code, h, rows, totals)
        self.open_sale_plan_no = h["OrderNo"]

        # Retail in the West Lake shop.
        code = "frmRetailOrder"
        sold = [(1, 1, 2, 2, 59), (5, 2, 3, 1, 199)]
        h = self.header(code, "2024-06-15", True, 8, auditor=8, CustomerNo=7, WarehouseNo=2)
        rows, totals = self.lines(code, h["OrderNo"], sold,
                                  location=lambda g: "S01")
        self.save(code, h, rows, totals)
        self.move(2, sold, -1)
        code = "frmCustomerPointsExchangeGiftOrder"
        gift = [(11, 1, 13, 1, None)]
        h = self.header(code, "2024-06-15", True, 8, auditor=8, CustomerNo=7, WarehouseNo=2, ExchangePoints="300",
                        Remark="会员生日礼品")
        rows, totals = self.lines(code, h["OrderNo"], gift, priced=False, location=lambda g: "S01")
        self.save(code, h, rows, totals)
        self.move(2, gift, -1, priced=False)

        # Manufacture of white crew-neck T-shirts for the sales order.
        code = "frmGoodsManufactureOrder"
        make = [(1, 1, s, 50, None) for s in (1, 2, 3, 4)]
        m = self.header(code, "2024-06-11", True, 7, CustomerNo=1, ParentOrderNo=self.sale_plan_no,
                        ManufactureProductGoodsNo=1, PlanFinishDate="2024-06-21", PlanStartDate="2024-06-12",
                        QuantityFinishFlag=False)
        rows, totals = self.lines(code, m["OrderNo"], make, priced=False, finish={i: 48 for i in range(1, 5)})
        self.save(code, m, rows, totals)
        self.manufacture_no = m["OrderNo"]
        code = "frmGoodsManufactureOrderQCQualified"
        passed = [(1, 1, s, 48, None) for s in (1, 2, 3, 4)]
        h = self.header(code, "2024-06-20", True, 7, auditor=6, CustomerNo=1, WarehouseNo=1,
                        ParentOrderNo=m["OrderNo"])
        rows, totals = self.lines(code, h["OrderNo"], passed, priced=False, location=self.location_of)
        self.save(code, h, rows, totals)
        self.move(1, passed, 1, priced=False)
        code = "frmGoodsManufactureOrderQCUnQualified"
        failed = [(1, 1, s, 2, None) for s in (1, 2, 3, 4)]
        h = self.header(code, "2024-06-20", False, 7, WarehouseNo=3, ParentOrderNo=m["OrderNo"],
                        Remark="印花偏位")
        rows, totals = self.lines(code, h["OrderNo"], failed, priced=False)
        self.save(code, h, rows, totals)
        code = "frmGoodsManufactureOrderProcess"
        h = self.header(code, "2024-06-12", True, 7, ParentOrderNo=m["OrderNo"], PlanFinishDate="2024-06-20",
                        CurrentManufactureProcessNo=6)
        self.t.add(self.module(code).table, dict(h, SumQuantity="1200", SumAmount="2640"), strict=False)
        for serial, p in enumerate([1, 2, 3, 5, 6, 7], start=1):
            price = Decimal(["1.5", "8", "1", "0.8", "1.2", "0.5", "0.3"][p - 1])
            self.t.add(self.module(code).detail, {
                "OrderNo": h["OrderNo"], "SerialNo": serial, "ManufactureProcessNo": p, "Quantity": "200",
                "Price": num(price), "Amount": num(price * 200), "DiscountRate": NO_DISCOUNT,
                "PricePercentage": FULL_PRICE, "ProcessTimeUnitNo": 2, "ProcessTimeDuration": "4",
                "DetailPlanFinishDate": "2024-06-20",
                "FinishQuantity": "200" if p < 6 else "192", "UnFinishQuantity": "0" if p < 6 else "8",
                "DetailQuantityFinishFlag": p < 6}, strict=False)

        # Something given away and a count of the shop, both still open.
        code = "frmOtherOffWarehouseOrder"
        h = self.header(code, "2024-06-19", False, 6, WarehouseNo=1, Reason="展会样品")
        rows, totals = self.lines(code, h["OrderNo"], [(6, 2, 3, 1, 95), (6, 6, 3, 1, 95)],
                                  location=self.location_of)
        self.save(code, h, rows, totals)
        code = "frmCheckInventoryOrder"
        h = self.header(code, "2024-06-20", False, 8, WarehouseNo=2, Remark="门店周盘点：少一件")
        rows, totals = self.lines(code, h["OrderNo"], [(1, 1, 2, -1, None)], priced=False,
                                  location=lambda g: "S01")
        self.save(code, h, rows, totals)

    def stock_at_three_locations(self):
        """One jacket SKU (G006, colour 6, size XL) lies at three storage locations of one
        warehouse, 30, 5 and 20 pieces, so that the location dialog of an outgoing row has a
        proposal to make: in the finished-goods store (warehouse type 1, whose outgoing
        strategy takes the fullest location first) and in the reject store (warehouse type
        4, given here an outgoing strategy that empties the smallest location first)."""
        t = self.t
        sku = (6, 6, 4)
        spread = [("A01-01", 30), ("A01-02", 5), ("A02-01", 20)]
        rejects = [("R01", 30), ("R02", 5), ("R03", 20)]
        for n, (c, _) in enumerate(rejects, start=8):
            t.add("WarehouseStorageLocation", {"WarehouseStorageLocationNo": n, "WarehouseStorageLocationCode": c,
                                               "WarehouseStorageLocationName": c,
                                               "WarehouseStorageLocationName_English": c, "WarehouseNo": 3,
                                               "ShelfLayer": 1})
        for io in (1, 2):
            t.add("WarehouseStorageLocationInOutStrategy", {"WarehouseTypeNo": 4, "InOutTypeNo": io,
                                                            "StorageLocationWithLargeQuantityPriority": io == 1})
        code = "frmOtherToWarehouseOrder"
        g, col, size = sku
        for warehouse, places, day in ((1, spread, "2024-06-02"), (3, rejects, "2024-06-02")):
            h = self.header(code, day, True, 6, Reason="库位分放", WarehouseNo=warehouse,
                            Remark="同一货品分放三个库位")
            items = [(g, col, size, q, self.goods[g]["purchase"]) for _, q in places]
            if warehouse == 1:
                # And one piece of an earlier batch, with its production date and unique code.
                items.append((g, col, size, 1, self.goods[g]["purchase"]))
            rows, totals = self.lines(code, h["OrderNo"], items)
            for r, (loc, q) in zip(rows, places):
                r["StorageLocationCodeQuantity"] = "%s:%s" % (loc, q)
            if warehouse == 1:
                rows[-1].update(self.dated_piece_detail)
            self.save(code, h, rows, totals)
            self.move(warehouse, items, 1, location=False)
            for loc, q in places:
                self.locations[(warehouse, loc, g, col, size)] += Decimal(q)

    # The dated piece of the jacket above: its detail values and its stock row by location
    # (the location stock rows carry no dates otherwise).
    dated_piece_detail = {"ProductionDate": "2024-05-01", "UniqueCode": "JK-0001",
                          "StorageLocationCodeQuantity": "A01-02:1"}

    def dated_piece_location_row(self):
        t = self.t
        n = len(t.rows.get("InventoryStorageLocation", [])) + 1
        t.add("InventoryStorageLocation", {"InventoryStorageLocationNo": n, "WarehouseNo": 1,
                                           "StorageLocationCode": "A01-02", "GoodsNo": 6, "ColorNo": 6,
                                           "SizeNo": 4, "ProductionDate": "2024-05-01", "UniqueCode": "JK-0001",
                                           "Quantity": "1"})

    def material_orders(self):
        code = "frmPurchaseMaterialPlanOrder"
        items = [(1, "600", "18.5"), (5, "3000", "0.15"), (7, "30", "6")]
        plan = self.header(code, "2024-06-04", True, 4, SupplierNo=1, PlanFinishDate="2024-06-10",
                           QuantityFinishFlag=True)
        self.material_lines(code, plan, items, finish={1: "600", 2: "3000", 3: "30"})
        code = "frmPurchaseMaterialOrder"
        h = self.header(code, "2024-06-07", True, 4, auditor=6, SupplierNo=1, MaterialWarehouseNo=1,
                        ParentOrderNo=plan["OrderNo"])
        self.material_lines(code, h, items)
        for m, q, price in items:
            self.material_stock[(1, m)] += Decimal(q)
        code = "frmGoodsManufactureOrderMaterial"
        need = [(1, "240", None), (7, "10", None), (8, "200", None), (9, "200", None), (10, "200", None),
                (11, "200", None)]
        h = self.header(code, "2024-06-11", True, 7, ParentOrderNo=self.manufacture_no, QuantityFinishFlag=False)
        self.material_lines(code, h, need, priced=False, finish={1: "240", 2: "10"})
        self.material_list_no = h["OrderNo"]
        code = "frmGoodsManufactureOrderTakeMaterial"
        take = [(1, "240", None), (7, "10", None)]
        h = self.header(code, "2024-06-12", True, 6, auditor=6, MaterialWarehouseNo=1,
                        ParentOrderNo=self.material_list_no)
        self.material_lines(code, h, take, priced=False)
        for m, q, _ in take:
            self.material_stock[(1, m)] -= Decimal(q)

    def material_lines(self, code, header, items, priced=True, finish=None):
        m = self.module(code)
        rows = []
        totals = defaultdict(Decimal)
        for serial, (material, qty, price) in enumerate(items, start=1):
            qty = Decimal(qty)
            row = {"OrderNo": header["OrderNo"], "SerialNo": serial, "MaterialNo": material, "Quantity": num(qty)}
            totals["Quantity"] += qty
            if priced and m.amount:
                amount = money(qty * Decimal(price))
                row.update({"Price": num(Decimal(price)), "Amount": num(amount), "DiscountRate": NO_DISCOUNT,
                            "PricePercentage": FULL_PRICE})
                totals["Amount"] += amount
                if m.inventory:
                    pre = money(amount * 100 / (100 + TAX_RATE))
                    row.update({"PriceIncludeTax": True, "TaxRate": num(TAX_RATE), "PreTaxAmount": num(pre),
                                "TaxAmount": num(amount - pre)})
                    totals["PreTaxAmount"] += pre
                    totals["TaxAmount"] += amount - pre
            if finish is not None:
                done = Decimal(finish.get(serial, "0"))
                row.update({"FinishQuantity": num(done), "UnFinishQuantity": num(qty - done),
                            "DetailQuantityFinishFlag": done >= qty})
            rows.append(row)
        self.save(code, header, rows, totals)

    def money_orders(self):
        t = self.t

        def pay(code, day, audited, by, lines, **values):
            m = self.module(code)
            h = self.header(code, day, audited, by, auditor=3, **values)
            total = Decimal(0)
            for serial, (account, amount, extra) in enumerate(lines, start=1):
                row = {"OrderNo": h["OrderNo"], "SerialNo": serial, "AccountNo": account, "Amount": num(amount),
                       "PaymentHandlerNo": by, "PaymentDate": day}
                row.update(extra)
                t.add(m.detail, row, strict=False)
                total += Decimal(amount)
            h["SumAmount"] = num(total)
            t.add(m.table, h, strict=False)
            return h

        pay("frmInitializeAccountAmountOrder", "2024-06-01", True, 3,
            [(1, "5000", {}), (2, "200000", {}), (3, "3000", {}), (4, "2000", {})], Remark="6月期初余额")
        pay("frmCustomerPayOrder", "2024-06-13", True, 3, [(2, "2000", {})], CustomerNo=1,
            ParentOrderNo=self.sale_plan_no, Remark="订金")
        pay("frmPayToSupplierOrder", "2024-06-14", True, 3, [(2, "5000", {})], SupplierNo=3,
            ParentOrderNo=self.purchase_plan_no, Remark="预付货款")
        pay("frmTransferAccountOrder", "2024-06-20", False, 3, [(1, "3000", {"ToAccountNo": 2})],
            Remark="现金存入银行")
        pay("frmFixedExpenseOrder", "2024-06-05", True, 3,
            [(2, "20000", {"FixedExpenseNo": 1}), (2, "3000", {"FixedExpenseNo": 2}),
             (2, "1500", {"FixedExpenseNo": 3}), (3, "300", {"FixedExpenseNo": 4})],
            BusinessYear=2024, BusinessMonth=6)
        pay("frmFixedIncomeOrder", "2024-06-05", True, 3, [(2, "5000", {"FixedIncomeNo": 1})],
            BusinessYear=2024, BusinessMonth=6)
        m = self.module("frmEmployeeSalaryOrder")
        h = self.header("frmEmployeeSalaryOrder", "2024-06-10", True, 3, BusinessYear=2024, BusinessMonth=5,
                        Remark="2024年5月工资")
        total = Decimal(0)
        for serial, (emp, basic, bonus) in enumerate([(2, 15000, 2000), (3, 8000, 500), (4, 6500, 300),
                                                      (5, 5500, 1800), (6, 5000, 200), (7, 9000, 600),
                                                      (8, 6000, 900)], start=1):
            social = money(Decimal(basic) * Decimal("0.105"))
            fund = money(Decimal(basic) * Decimal("0.12"))
            pre = Decimal(basic) + Decimal(bonus) + 300 - social - fund
            tax = money(pre * Decimal("0.03")) if pre > 5000 else Decimal(0)
            net = pre - tax
            total += net
            t.add(m.detail, {"OrderNo": h["OrderNo"], "SerialNo": serial, "EmployeeNo": emp,
                             "BasicSalaryAmount": num(basic), "SaleWageAmount": num(1500 if emp == 5 else 0),
                             "PieceWageAmount": "0", "HourlyWageAmount": "0", "SocialInsuranceAmount": num(social),
                             "PublicAccumulationFundAmount": num(fund), "SubsidyAmount": "300",
                             "BonusAmount": num(bonus), "OtherAmount": "0", "DeductionAmount": "0",
                             "PreTaxAmount": num(pre), "TaxRate": "3" if tax else "0", "TaxAmount": num(tax),
                             "AccountNo": 2, "Amount": num(net), "PaymentHandlerNo": 3,
                             "PaymentDate": "2024-06-10"}, strict=False)
        h["SumAmount"] = num(total)
        t.add(m.table, h, strict=False)

    def stock_tables(self, values, material_values):
        """The stock records, with the values recounted at moving-average cost."""
        t = self.t
        for (wh, g, c, s), q in sorted(self.stock.items()):
            if q == 0 and self.will_to.get((wh, g, c, s), 0) == 0:
                continue
            t.add("Inventory", {"WarehouseNo": wh, "GoodsNo": g, "ColorNo": c, "SizeNo": s, "Quantity": num(q),
                                "Amount": num(values.get((wh, g, c, s), Decimal(0))), "MinQuantityLimit": "5",
                                "MaxQuantityLimit": "300", "WillToQuantity": num(self.will_to.get((wh, g, c, s), 0)),
                                "WillOffQuantity": num(self.will_off.get((wh, g, c, s), 0))})
        n = 0
        for (wh, loc, g, c, s), q in sorted(self.locations.items()):
            if q == 0:
                continue
            n += 1
            t.add("InventoryStorageLocation", {"InventoryStorageLocationNo": n, "WarehouseNo": wh,
                                               "StorageLocationCode": loc, "GoodsNo": g, "ColorNo": c, "SizeNo": s,
                                               "Quantity": num(q)})
        for (wh, m), q in sorted(self.material_stock.items()):
            t.add("MaterialInventory", {"MaterialWarehouseNo": wh, "MaterialNo": m, "Quantity": num(q),
                                        "Amount": num(material_values.get((wh, m), Decimal(0)))})

    def approvals(self):
        t = self.t
        steps = [
            ("frmPurchasePlanOrder", self.purchase_plan_no, [(4, 1, True, "2024-06-03 10:00:00"),
                                                             (3, 2, True, "2024-06-03 11:20:00"),
                                                             (2, 3, True, "2024-06-03 14:05:00")]),
            ("frmSalePlanOrder", self.sale_plan_no, [(5, 1, True, "2024-06-10 10:30:00"),
                                                     (2, 3, True, "2024-06-10 15:00:00")]),
            ("frmGoodsManufactureOrder", self.manufacture_no, [(7, 1, True, "2024-06-11 09:40:00"),
                                                               (2, 3, False, None)]),
            # The open orders wait: the second purchase order for the administrator's finance
            # approval after Wang Jianguo's, the Beijing sales order for the administrator's step
            # of no type, then for Wang Jianguo.
            ("frmPurchasePlanOrder", self.open_purchase_plan_no, [(2, 1, True, "2024-06-19 17:10:00"),
                                                                  (1, 2, False, None)]),
            ("frmSalePlanOrder", self.open_sale_plan_no, [(1, None, False, None), (2, 3, False, None)]),
        ]
        for code, order_no, rows in steps:
            module_no = self.cat.no(code)
            for serial, (auditor, kind, done, when) in enumerate(rows, start=1):
                t.add("OrderAuditProcedure", {"ModuleNo": module_no, "OrderNo": order_no, "SerialNo": serial,
                                              "AuditorNo": auditor, "AuditProcedureTypeNo": kind,
                                              "Remark": "请核对数量和交期" if serial == 1 else None, "AuditFlag": done,
                                              "AuditDate": when, "AuditRemark": "同意" if done else None})
                if done:
                    t.add("OrderAuditProcedureRecord", {"ModuleNo": module_no, "OrderNo": order_no,
                                                        "SerialNo": serial, "RecordNo": self.next_record_no(),
                                                        "AuditorNo": auditor, "AuditFlag": True,
                                                        "RecordDate": when, "Remark": "同意"})

    def next_record_no(self):
        """The number of the next approval record (running through the whole table)."""
        self.record_no = getattr(self, "record_no", 0) + 1
        return self.record_no
