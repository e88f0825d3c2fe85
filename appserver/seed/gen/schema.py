"""The stored columns of every module table.

The client adds standard fields to each module table (key, code and name of a base-data
table, order number, dates, warehouse, goods, quantities, prices, totals of an order...);
those that are stored need columns in the account set's tables. This module works out the
same columns from the module flags and the field templates, so that the tables the seed
creates hold every column the client's select statements read. The seed's tests compare
the result with the metadata library's own field lists.
"""
from collections import OrderedDict


class Table:
    def __init__(self, name, kind, module_code=None):
        self.name = name
        self.kind = kind              # "System", "Business" or "Helper"
        self.module_code = module_code
        self.columns = OrderedDict()  # name -> data type
        self.key = []

    def add(self, name, dtype):
        if not name:
            return
        if name not in self.columns:
            self.columns[name] = dtype or "nvarchar(3072)"


class SchemaBuilder:
    def __init__(self, modules, templates, language_columns):
        self.modules = modules                      # code -> Module (resolved)
        self.by_no = {m.no: m for m in modules.values()}
        self.templates = templates                  # name -> Field
        self.languages = language_columns           # language columns besides "Chinese"
        self.tables = OrderedDict()
        self.headers = {}                           # module code -> [(name, dtype, use, key, ref)]
        self.pk = {}                                # module code -> [key field names]
        self.fields1 = {}                           # module code -> table-1 fields [(name, dtype, use, key, ref)]

    # ---- helpers -------------------------------------------------------------
    def table(self, name, module_code):
        t = self.tables.get(name)
        if t is None:
            t = Table(name, "System" if self.modules[module_code].no <= 9999 else "Business", module_code)
            self.tables[name] = t
        return t

    def need_finish(self, m):
        if m.need_finish:
            return True
        return any(s.unfinished_report and s.parent == m.code for s in self.modules.values())

    def is_return(self, m):
        q = self.modules.get(m.parent) if m.parent else None
        return bool(q and m.inventory != 0 and q.inventory == -m.inventory and q.use == m.use
                    and m.prefix != "Finish")

    def is_material(self, use):
        return use in ("Material", "PurchasedMaterial", "SelfMadeMaterial", "OutsourcingMaterial",
                       "SemiMadeMaterial")

    def key_type(self, module_code, column):
        m = self.modules.get(module_code)
        if m is None:
            return "int"
        for f in self.fields1.get(module_code, []):
            if f[0] == column and f[1]:
                return f[1]
        return "int"

    def template(self, name):
        return self.templates[name]

    def primary_key(self, code):
        return self.pk.get(code, [])

    def name_field(self, code):
        for f in self.fields1.get(code, []):
            if f[2] == "PrimaryName":
                return f[0]
        return None

    # ---- one field list: tuples (name, data type, use type, key, referenced module, stored) ----
    def _template_field(self, fields, template_name, prefix="", name=None):
        t = self.template(template_name)
        fname = name or (prefix + template_name)
        if t.ref is not None:
            fields.append((fname, None, t.use, t.key, t.ref, False))
            for k in (t.key or "").split(","):
                if k:
                    fields.append((k, self.key_type(t.ref, k), None, None, None, True))
        else:
            stored = not (t.temp or (t.ori and t.ref is None))
            fields.append((fname, t.dtype, t.use, None, None, stored))
        return fname

    def _server_rows(self, fields, rows):
        for f in rows:
            if f.ref is not None:
                fields.append((f.name, None, f.use, f.key, f.ref, False))
                for k in (f.key or "").split(","):
                    if k:
                        fields.append((k, self.key_type(f.ref, k), None, None, None, True))
            elif f.temp or f.ori:
                fields.append((f.name, f.dtype, f.use, None, None, False))
            else:
                fields.append((f.name, f.dtype, f.use, None, None, True))

    # ---- base data -------------------------------------------------------------
    def build_base(self, m):
        fields = []
        special = self._special_base(m, fields)
        if not special:
            if m.code in ("frmInventory", "frmMaterialInventory"):
                self._inventory(m, fields)
            elif not any(f.use == "PrimaryKey" for f in m.fields):
                t = m.table
                fields.append((t + "No", m.record_no_type or "int", "PrimaryKey", None, None, True))
                fields.append((t + "Code", "varchar(255)", "PrimaryCode", None, None, True))
                fields.append((t + "Name", "nvarchar(3072)", "PrimaryName", None, None, True))
                for language in self.languages:
                    fields.append((t + "Name_" + language, "nvarchar(3072)", None, None, None, True))
        self._server_rows(fields, m.fields)
        if m.no > 9999:
            names = {f[0] for f in fields}
            if "Remark" not in names:
                self._template_field(fields, "Remark")
            if "StopFlag" not in names:
                fields.append(("StopFlag", "bit", None, None, None, True))
            if "CreateDate" not in names:
                self._template_field(fields, "CreateDate")
            if "EditDate" not in names:
                self._template_field(fields, "EditDate")
        self._finish_table(m, m.table, fields, 1)

    def _triplet(self, fields, ref_code, with_key, with_code, prefix=""):
        keys = [prefix + k for k in self.primary_key(ref_code)]
        key_name = ",".join(keys)
        if with_key:
            for k, raw in zip(keys, self.primary_key(ref_code)):
                fields.append((k, self.key_type(ref_code, raw), "PrimaryKey", None, None, True))
        else:
            for k, raw in zip(keys, self.primary_key(ref_code)):
                fields.append((k, self.key_type(ref_code, raw), None, None, None, True))
        return key_name

    def _special_base(self, m, fields):
        if m.code in ("frmPurchasedMaterial", "frmSelfMadeMaterial", "frmOutsourcingMaterial"):
            # a view of the material table: the same fields under a condition
            fields.extend(f for f in self.fields1.get("frmMaterial", []) if f[0] not in
                          ("Remark", "StopFlag", "CreateDate", "EditDate"))
            return True
        components = {"frmGoodsComponent": ("frmGoods", ""), "frmSelfMadeMaterialComponent":
                      ("frmSelfMadeMaterial", "SelfMade"), "frmOutsourcingMaterialComponent":
                      ("frmOutsourcingMaterial", "Outsourcing")}
        processes = {"frmGoodsManufactureProcess": "frmGoods",
                     "frmSelfMadeMaterialManufactureProcess": "frmSelfMadeMaterial",
                     "frmOutsourcingMaterialManufactureProcess": "frmOutsourcingMaterial"}
        if m.code in components:
            product, prefix = components[m.code]
            self._triplet(fields, product, True, True, prefix)
            self._triplet(fields, "frmMaterial", True, True)
            self._template_field(fields, "Quantity")
            return True
        if m.code in processes:
            self._triplet(fields, processes[m.code], True, True)
            self._template_field(fields, "SerialNo")
            for k in self.primary_key("frmManufactureProcess"):
                fields.append((k, self.key_type("frmManufactureProcess", k), None, None, None, True))
            self._template_field(fields, "Quantity")
            self._template_field(fields, "ProcessTimeUnitName")
            self._template_field(fields, "ProcessTimeDuration")
            return True
        return False

    def _inventory(self, m, fields):
        material = m.use != "Goods"
        warehouse = "frmMaterialWarehouse" if material else "frmWarehouse"
        self._triplet(fields, warehouse, True, False)
        if not material:
            self._triplet(fields, "frmGoods", True, True)
            self._triplet(fields, "frmColor", True, False)
            self._triplet(fields, "frmSize", True, False)
        else:
            self._triplet(fields, "frmMaterial", True, True)
        fields.append(("Quantity", "numeric(18,3)", "InventoryQuantity", None, None, True))
        self._template_field(fields, "Amount")
        material_fields = {f[0] for f in self.fields1.get("frmMaterial", [])}
        for name in ("MinQuantityLimit", "MaxQuantityLimit"):
            if material and name in material_fields:
                fields.append((name, None, None, None, "frmMaterial", False))
            else:
                self._template_field(fields, "Quantity", name=name)
        for name in ("WillOffQuantity", "WillToQuantity"):
            self._template_field(fields, "Quantity", name=name)

    # ---- orders --------------------------------------------------------------------
    def updates_inventory(self, m):
        return m.inventory != 0

    def build_order(self, m):
        p = m.prefix or ""
        h = []
        tf = self._template_field
        tf(h, "OrderNo")
        tf(h, "OrderDate")
        tf(h, "UserOrderNo")
        tf(h, "CreatorNo", p)
        tf(h, "CreatorName")
        tf(h, "CreateDate", p)
        tf(h, "EditorNo", p)
        tf(h, "EditorName")
        tf(h, "EditDate", p)
        tf(h, "AuditFlag", p)
        tf(h, "AuditorNo", p)
        tf(h, "AuditorName")
        tf(h, "AuditDate", p)
        for name in ("TagNo", "TagFlag", "StateNo"):
            tf(h, name, p)
        q = self.modules.get(m.parent) if m.parent else None
        if m.unfinished_report:
            tf(h, "ParentOrderNo")
        elif self.is_return(m) and q is not None:
            parent_field = self.role(q.code, "ParentOrderNo")
            # A return that lists the column among its own rows keeps that row (and its role).
            if parent_field and not any(f.name == parent_field for f in m.fields):
                h.append((parent_field, self.header_type(q.code, parent_field), None, None, None, True))
        stock = self.updates_inventory(m)
        if not stock and self.need_finish(m):
            sub = self.primary_sub(m)
            if sub is not None:
                stock = self.updates_inventory(sub)
        if stock:
            wp = p
            if m.use != "Goods" and self.is_material(m.use):
                wp = p + "Material"
            has_use = any(f.use == "WarehouseNo" for f in m.fields)
            h.append((wp + "WarehouseNo", "int", None if has_use else "WarehouseNo", None, None, True))
            h.append((wp + "WarehouseName", None, None, wp + "WarehouseNo", "frmWarehouse", False))
        if m.account != 0:
            tf(h, "AcountingSubjectNo", p)
        if q is not None and (m.use in ("Account", "Invoice") or self.is_return(m)):
            uses = {f.use for f in m.fields}
            own = {f[2] for f in h}
            for role in ("SupplierNo", "CustomerNo", "WarehouseNo"):
                name = self.role(q.code, role)
                if name and role not in own and role not in uses:
                    for f in self.headers.get(q.code, []):
                        if f[0] == name or f[3] == name:
                            h.append(f)  # a copy keeps its use type, so the role carries over
        if m.foreign:
            if q is not None:
                tf(h, "ParentOrderNo")
            tf(h, "OrderNo", "Foreign")
            tf(h, "AuditFlag", "Foreign")
        self._server_rows(h, m.fields)
        if m.manufacture_order:
            product = self.modules[self.use_module(m)]
            self._triplet(h, product.code, True, True, p + "ManufactureProduct")
        tf(h, "DepartmentNo", p)
        tf(h, "DepartmentName")
        tf(h, "EmployeeNo", p)
        tf(h, "EmployeeName")
        if m.scan:
            tf(h, "NeedScanFlag", p)
            tf(h, "ScannerNo", p)
            tf(h, "ScannerName")
            tf(h, "ScanFlag", p)
        if self.need_finish(m):
            for name in ("PlanFinishDate", "QuantityFinishFlag", "SumTimelyFinishQuantity",
                         "AvgTimelyFinishQuantityRate", "QuantityAbandonFinishFlag"):
                tf(h, name, p)
        d = self.build_detail(m, h)
        for name, dtype, use, key, ref, stored in list(d):
            if stored and self._sums(m, name):
                h.append(("Sum" + name, dtype, None, None, None, True))
        if self._has_sum_amount(m, d):
            h.append((p + "SumAmountDiscountRate", "tinyint", None, None, None, True))
        if stock and m.inventory != 0 and self.has_partner(h) and m.code != "frmGoodsManufactureOrderQCQualified":
            h.append((p + "OtherExpense", "numeric(18,2)", None, None, None, True))
            h.append((p + "TotalAmount", "numeric(18,2)", None, None, None, True))
        tf(h, "Remark", p)
        tf(h, "PrintedCount", p)
        self.headers[m.code] = h
        self._finish_table(m, m.table, h, 1)
        self._finish_table(m, m.detail, d, 2)
        if m.code == "frmAllocateInOrder" and q is not None:
            # the transfer-out order chooses the receiving warehouse in its own header
            self.table(q.table, q.code).add("FinishWarehouseNo", "int")

    def has_partner(self, header):
        return any(f[2] in ("SupplierNo", "CustomerNo") for f in header)

    def primary_sub(self, m):
        for s in self.modules.values():
            if s.parent == m.code and s.primary_sub:
                return s
        return None

    def use_module(self, m):
        from codetables import MODULE_USE_TYPES
        if m.detail_use_module:
            return m.detail_use_module
        for code, _, module in MODULE_USE_TYPES:
            if code == m.use:
                return module
        return None

    def role(self, code, role):
        for f in self.headers.get(code, []) + self.fields1.get(code, []):
            if f[2] == role:
                return f[0]
        return None

    def header_type(self, code, name):
        for f in self.headers.get(code, []):
            if f[0] == name:
                return f[1]
        return "bigint"

    def _sums(self, m, name):
        return name in self._sum_fields.get(m.code, set())

    def _has_sum_amount(self, m, detail):
        return any(use == "Amount" and stored for _, _, use, _, _, stored in detail)

    def build_detail(self, m, header):
        p = m.prefix or ""
        d = []
        sums = set()
        self._sum_fields.setdefault(m.code, sums)
        q = self.modules.get(m.parent) if m.parent else None
        shares = bool(q and m.detail and q.detail == m.detail)
        qp = (q.prefix or "") if q else ""
        tf = self._template_field

        def add(template, prefix="", name=None, use=None):
            fname = tf(d, template, prefix, name)
            t = self.template(template)
            if t.sum and not t.temp:
                sums.add(fname)
            if use is not None:
                # the client sets this use type on the field it just added
                last = [i for i, f in enumerate(d) if f[0] == fname][0]
                f = d[last]
                d[last] = (f[0], f[1], use, f[3], f[4], f[5])
            return fname

        if not m.detail_source:
            add("OrderNo")
            add("SerialNo")
        if m.use == "Account":
            self._server_rows(d, m.detail_fields)
            for f in m.detail_fields:
                if f.sum and not f.temp and f.ref is None:
                    sums.add(f.name)
        u = m.use
        if u == "Goods":
            if m.foreign:
                fp = p or "Foreign"
                for name, dtype in (("SKU", "varchar(255)"), ("GoodsCode", "varchar(255)"),
                                    ("GoodsName", "nvarchar(3072)"), ("ColorName", "nvarchar(3072)"),
                                    ("SizeName", "nvarchar(3072)")):
                    d.append((fp + name, dtype, None, None, None, True))
            add("SKU")
            if m.inventory != 0:
                add("UniqueCode")
            self._quantities(m, d, add, shares, qp)
            self._prices(m, d, add, shares, qp, q)
            if m.inventory != 0:
                for name in ("ShelfLifeEnabled", "ShelfLifeDays", "ProductionDate", "ExpirationDate",
                             "ExpirationFlag"):
                    add(name)
                add("StorageLocationCodeQuantity", p)
        elif self.is_material(u):
            if m.foreign:
                fp = p or "Foreign"
                d.append((fp + "MaterialCode", "varchar(255)", None, None, None, True))
                d.append((fp + "MaterialName", "nvarchar(3072)", None, None, None, True))
            used = self.use_module(m)
            for k in self.primary_key(used):
                d.append((k, self.key_type(used, k), None, None, None, True))
            self._quantities(m, d, add, shares, qp)
            self._prices(m, d, add, shares, qp, q)
        elif u in ("ManufactureProcess", "EmployeeManufactureProcess"):
            process = self.use_module(m)
            process_key = self.primary_key(process)[0]
            header.append((p + "Current" + process_key, self.key_type(process, process_key), None, None, None,
                           True))
            add(process_key)
            if u == "EmployeeManufactureProcess":
                add("EmployeeNo", "ManufactureProcess")
            self._quantities(m, d, add, shares, qp)
            self._prices(m, d, add, shares, qp, q)
            add("ProcessTimeUnitName")
            add("ProcessTimeDuration")
            if self.need_finish(m):
                add("DetailPlanFinishDate", p)
        elif u == "Account":
            account = self.use_module(m)
            add(self.primary_key(account)[0])
            add(self.name_field(account))
            if m.code == "frmTransferAccountOrder":
                d.append(("ToAccountNo", "int", "ToAccountNo", None, None, True))
            add("Amount", p, use="AccountPaymentAmount")
            add("PaymentHandlerNo")
            add("PaymentHandlerName")
            add("PaymentDate")
        elif u == "Invoice":
            for name in ("InvoiceTypeName", "InvoiceCode", "InvoiceNo"):
                add(name)
            add("Amount", p, use="InvoiceAmount")
            for name in ("InvoiceYear", "InvoiceDate", "TaxBureauTypeName", "TaxRegionName", "TaxIndustryName",
                         "InvoiceCheckResultTypeName", "InvoiceCheckResult"):
                add(name)
        if self.need_finish(m):
            add("FinishQuantity", p)
            add("UnFinishQuantity", p)
            add("DetailQuantityFinishFlag", p)
        add("DetailStateNo", p)
        add("DetailRemark", p)
        if m.use != "Account":
            self._server_rows(d, m.detail_fields)
            for f in m.detail_fields:
                if f.sum and not f.temp and f.ref is None:
                    sums.add(f.name)
        return d

    def _quantities(self, m, d, add, shares, qp):
        p = m.prefix or ""
        if m.use_parent_quantity:
            add("Quantity", qp)
            return
        if shares:
            add("Quantity", qp)
        add("Quantity", p)
        if m.scan:
            add("ScanQuantity", p)
        if m.box:
            add("BoxQuantity", p)
            add("QuantityInBox", p)

    def _prices(self, m, d, add, shares, qp, q):
        if not m.amount:
            return
        p = m.prefix or ""
        parent_price = shares and p == "Finish"
        if parent_price:
            add("Price", qp)
        else:
            add("Price", p)
        if m.can_edit_detail and not shares:
            add("DiscountRate", p)
            add("PricePercentage")
        if m.inventory != 0:
            add("PriceIncludeTax", qp if parent_price else p)
            add("PreTaxAmount", p)
            add("TaxRate", qp if parent_price else p)
            add("TaxAmount", p)
        add("Amount", p)

    # ---- everything ----------------------------------------------------------------
    def _finish_table(self, m, table_name, fields, table_no):
        if table_no == 1:
            self.fields1[m.code] = fields
            self.pk[m.code] = [f[0] for f in fields if f[2] == "PrimaryKey"]
        if not table_name or " " in table_name:
            return
        t = self.table(table_name, m.code)
        for name, dtype, use, key, ref, stored in fields:
            if stored:
                t.add(name, dtype)
        if table_no == 1 and not t.key:
            t.key = list(self.pk[m.code])
        if table_no == 2 and not t.key and m.mtype == "Order" and not m.detail_source:
            t.key = ["OrderNo", "SerialNo"]

    def build(self):
        self._sum_fields = {}
        for m in sorted(self.modules.values(), key=lambda m: m.no):
            if m.mtype == "BaseData":
                self.build_base(m)
            elif m.mtype == "Order":
                self.build_order(m)
            elif m.sql_row or m.table:
                fields = []
                self._server_rows(fields, m.fields)
                self._finish_table(m, m.table, fields, 1)
        for t in self.tables.values():
            if t.kind == "Business":
                t.add("EditDate", "datetime")
        return self.tables
