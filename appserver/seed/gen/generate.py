#!/usr/bin/env python3
"""Writes the demo account set's seed tables into ../data (standard library only).

    python3 appserver/seed/gen/generate.py [--out DIR]

The output is deterministic: the same sources give byte-identical files, which are
committed beside this script so that reviewers can read both.
"""
import argparse
import json
import os
import sys
import zlib

sys.dont_write_bytecode = True  # keep the source folder free of compiled files
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import amountcheck  # noqa: E402
import basemodules  # noqa: E402
import codetables  # noqa: E402
import demodata  # noqa: E402
import language  # noqa: E402
import maps  # noqa: E402
import moduleimages  # noqa: E402
import ordereditingdemo  # noqa: E402
import ordermodules  # noqa: E402
import partnerseed  # noqa: E402
import reportmodules  # noqa: E402
import stockmodules  # noqa: E402
import sysmodules  # noqa: E402
import templates  # noqa: E402
from model import (CONTROL_TYPE_NO, DATA_TYPE_NO, OPERATOR_TYPE_NO, TRANSLATIONS, SOFT, DATA_TYPES)  # noqa: E402
from schema import SchemaBuilder, Table  # noqa: E402
from tsvout import write_table  # noqa: E402

MODULE_COLUMNS = [
    ("ModuleNo", "int"), ("ModuleCode", "varchar(255)"), ("ModuleName", "nvarchar(3072)"),
    ("ModuleShortName", "nvarchar(3072)"), ("ModuleTypeNo", "int"), ("ModuleTypeCode", "varchar(255)"),
    ("ModuleUseTypeNo", "int"), ("ModuleUseTypeCode", "varchar(255)"), ("VisibleFlag", "bit"),
    ("RightControlEnabled", "bit"), ("ImageIndex", "int"), ("Hint", "nvarchar(3072)"),
    ("TableName", "ntext"), ("DetailTableName", "varchar(255)"), ("DetailTableRefKeyField", "varchar(255)"),
    ("DetailUseModuleNo", "int"), ("DetailUseKeyModuleNo", "int"), ("DetailUseKeyField", "varchar(255)"),
    ("ImageTableName", "varchar(255)"), ("ModuleRecordNoDataTypeCode", "varchar(255)"),
    ("OrderFlag", "varchar(255)"), ("PrefFieldName", "varchar(255)"), ("CanAdd", "bit"), ("CanEdit", "bit"),
    ("CanDelete", "bit"), ("CanAddDetail", "bit"), ("CanEditDetail", "bit"), ("CanDeleteDetail", "bit"),
    ("CanImport", "bit"), ("CanAudit", "bit"), ("RequireAudit", "bit"), ("ModuleAmountEnabled", "bit"),
    ("UpdateInventoryFlag", "smallint"), ("UpdateAccountFlag", "smallint"),
    ("UpdateCustomerConsumptionQuantityFlag", "bit"), ("UpdateCustomerConsumptionAmountFlag", "bit"),
    ("UpdateCustomerConsumptionPointsFlag", "smallint"), ("UpdateCustomerDepositAmountFlag", "smallint"),
    ("FilterZeroQuantity", "bit"), ("AllowQuantityMoreThanParentQuantity", "bit"),
    ("WarnGoodsShelfLifeExpirationBeforeAudit", "bit"), ("FilterZeroQuantityAfterAudit", "bit"),
    ("QuantityNeedToBeFinished", "bit"), ("ParentModuleNo", "int"), ("IsPrimarySubModule", "bit"),
    ("ReportModuleNo", "int"), ("DetailSourceModuleNo", "int"), ("OnlyOneRecordInDetail", "bit"),
    ("UnfinishedParentReportModuleNo", "int"), ("MustSelectFromUnfinishedParent", "bit"),
    ("UseParentQuantityField", "bit"), ("IsForeign", "bit"), ("StorageLocationTableName", "varchar(255)"),
    ("DetailBoxEnabled", "bit"), ("ScanDetailEnabled", "bit"), ("UpdateSupplierUnFinishAmountFlag", "bit"),
    ("UpdateCustomerUnFinishAmountFlag", "bit"), ("UpdateCustomerUnPaidOrderDateFlag", "bit"),
    ("NeedDelivery", "bit"), ("AuditProcedureTable", "varchar(255)"), ("AuditProcedureRecordTable", "varchar(255)"),
    ("IsManufactureOrder", "bit"), ("IsManufactureProcessOrder", "bit"),
]

FIELD_COLUMNS = [
    ("ModuleNo", "int"), ("TableNo", "int"), ("FieldName", "varchar(255)"), ("SerialNo", "int"),
    ("FieldCaption", "nvarchar(3072)"), ("FieldDataTypeNo", "int"), ("IsUnique", "bit"), ("FieldUseTypeNo", "int"),
    ("FieldUseTypeCode", "varchar(255)"), ("Hint", "nvarchar(3072)"), ("ColumnWidth", "int"),
    ("ReadOnlyFlag", "bit"), ("VisibleFlag", "bit"), ("ReportVisibleFlag", "bit"), ("PrintFlag", "bit"),
    ("ColumnFixFlag", "bit"), ("EditFlag", "bit"), ("RequiredFlag", "bit"), ("BoldFlag", "bit"),
    ("IsMainTableField", "bit"), ("GroupByFlag", "bit"), ("SumFlag", "bit"), ("SearchFlag", "bit"),
    ("ControlTypeNo", "int"), ("OperatorTypeNo", "int"), ("FinanceFieldFlag", "bit"), ("IsTempField", "bit"),
    ("OriFieldName", "nvarchar(3072)"), ("KeyFieldNameTableAlias", "varchar(255)"), ("KeyFieldName", "varchar(255)"),
    ("RefModuleNo", "int"), ("SourceModuleNo", "int"), ("KeyFieldToSourceModule", "varchar(255)"),
    ("DefaultValue", "nvarchar(3072)"), ("MinValue", "varchar(255)"), ("MaxValue", "varchar(255)"),
    ("ImageIndex", "int"), ("SumFromModuleNo", "int"), ("ShowPriority", "int"), ("IsPercentageField", "bit"),
    ("CopyLastValue", "bit"), ("CopyLastValueByEmployee", "bit"), ("FileType", "varchar(255)"),
]
TEMPLATE_COLUMNS = [c for c in FIELD_COLUMNS if c[0] not in ("ModuleNo", "TableNo", "SerialNo")]

SQL_COLUMNS = [("ModuleNo", "int"), ("ModuleCode", "varchar(255)"), ("TableNo", "int"),
               ("SQLStatement", "ntext"), ("TableName", "ntext"), ("Hint", "nvarchar(3072)"),
               ("SQLCondition", "ntext")]

LANGUAGE_COLUMNS = ["English"]          # display languages besides Chinese
INTEGER_RANGE = (-1, 1000)              # rows of TempTableInteger


def system_data_edit_count(tables):
    """The edit count the stand-in answers for its system data: a checksum of the seed's
    tables, so a client holding the system data of an earlier seed loads them again (it keeps
    its copy while the counts are equal)."""
    text = json.dumps(sorted(tables.items()), default=str, ensure_ascii=False)
    return zlib.crc32(text.encode("utf-8")) % 2147483646 + 1


def all_modules():
    return reportmodules.with_stock_history(ordermodules.with_stock_costs(ordereditingdemo.adjust_modules(
        sysmodules.system_modules() + basemodules.base_modules() + basemodules.goods_modules()
        + basemodules.pair_modules() + ordermodules.purchase_modules() + ordermodules.sale_modules()
        + stockmodules.stock_modules() + ordermodules.warehouse_orders() + stockmodules.material_modules()
        + ordermodules.material_orders() + ordermodules.manufacture_orders() + ordermodules.finance_orders()
        + ordermodules.supply_chain_orders() + reportmodules.report_modules() + reportmodules.map_modules()
        + reportmodules.other_modules())))


class Catalogue:
    def __init__(self):
        mods = sorted(all_modules(), key=lambda m: m.no)
        self.modules = {}
        numbers = set()
        for m in mods:
            if m.code in self.modules or m.no in numbers:
                raise ValueError("module %s %d defined twice" % (m.code, m.no))
            self.modules[m.code] = m
            numbers.add(m.no)
        self.order_templates = {t.name: t for t in templates.order_templates()}
        self.report_templates = {t.name: t for t in templates.report_templates()}
        self.resolve()

    def no(self, code):
        if code is None:
            return None
        m = self.modules.get(code)
        if m is None:
            raise ValueError("unknown module code %s" % code)
        return m.no

    # The name and the type of a module's own fields, generated ones included.
    def own_fields(self, m):
        if m.code in ("frmPurchasedMaterial", "frmSelfMadeMaterial", "frmOutsourcingMaterial"):
            return self.own_fields(self.modules["frmMaterial"])
        out = {}
        if m.table and not any(f.use == "PrimaryKey" for f in m.fields) and m.mtype == "BaseData":
            out[m.table + "No"] = ("int", "PrimaryKey")
            out[m.table + "Code"] = ("varchar(255)", "PrimaryCode")
            out[m.table + "Name"] = ("nvarchar(3072)", "PrimaryName")
        for f in m.fields:
            out[f.name] = (f.dtype, f.use)
        return out

    def name_field(self, code):
        for name, (_, use) in self.own_fields(self.modules[code]).items():
            if use == "PrimaryName":
                return name
        raise ValueError("module %s has no name field to refer to" % code)

    def resolve_field(self, f, owner):
        if f.ref is None:
            return
        target = self.modules.get(f.ref)
        if target is None:
            raise ValueError("%s.%s refers to unknown module %s" % (owner, f.name, f.ref))
        if f.name == "@name":
            f.name = self.name_field(f.ref)
        if f.ori is None:
            f.ori = self.name_field(f.ref)
        if f.dtype is None:
            own = self.own_fields(target)
            column = f.ori.split(".")[-1]
            if column in own and own[column][0]:
                f.dtype = own[column][0]

    def resolve(self):
        for m in self.modules.values():
            for f in m.fields + m.detail_fields:
                self.resolve_field(f, m.code)
            for code in (m.parent, m.report, m.unfinished_report, m.detail_source):
                self.no(code)
        for t in list(self.order_templates.values()) + list(self.report_templates.values()):
            self.resolve_field(t, "template")

    # ---- system tables ----------------------------------------------------------------
    def module_rows(self):
        rows = []
        for m in sorted(self.modules.values(), key=lambda m: m.no):
            use_no = codetables.MODULE_USE_TYPE_NO.get(m.use) if m.use else None
            use_module = None
            for code, _, module in codetables.MODULE_USE_TYPES:
                if code == m.use and module:
                    use_module = self.no(module)
            if m.detail_use_module:
                use_module = self.no(m.detail_use_module)
            rows.append({
                "ModuleNo": m.no, "ModuleCode": m.code, "ModuleName": m.name, "ModuleShortName": m.short,
                "ModuleTypeNo": codetables.MODULE_TYPE_NO[m.mtype], "ModuleTypeCode": m.mtype,
                "ModuleUseTypeNo": use_no, "ModuleUseTypeCode": m.use, "VisibleFlag": m.visible,
                "RightControlEnabled": m.rights, "ImageIndex": moduleimages.image_of(m), "Hint": m.hint,
                "TableName": m.table, "DetailTableName": m.detail, "DetailTableRefKeyField": m.detail_ref_key,
                "DetailUseModuleNo": use_module or 0, "DetailUseKeyModuleNo": use_module or 0,
                "DetailUseKeyField": m.detail_use_key, "ImageTableName": m.image_table,
                "ModuleRecordNoDataTypeCode": m.record_no_type, "OrderFlag": m.order_flag, "PrefFieldName": m.prefix,
                "CanAdd": m.can_add, "CanEdit": m.can_edit, "CanDelete": m.can_delete,
                "CanAddDetail": m.can_add_detail, "CanEditDetail": m.can_edit_detail,
                "CanDeleteDetail": m.can_delete_detail, "CanImport": m.can_import, "CanAudit": m.can_audit,
                "RequireAudit": m.require_audit, "ModuleAmountEnabled": m.amount,
                "UpdateInventoryFlag": m.inventory, "UpdateAccountFlag": m.account,
                "UpdateCustomerConsumptionQuantityFlag": m.consumption_quantity,
                "UpdateCustomerConsumptionAmountFlag": m.consumption_amount,
                "UpdateCustomerConsumptionPointsFlag": m.consumption_points,
                "UpdateCustomerDepositAmountFlag": m.deposit, "FilterZeroQuantity": m.filter_zero,
                "AllowQuantityMoreThanParentQuantity": m.allow_more,
                "WarnGoodsShelfLifeExpirationBeforeAudit": m.warn_shelf_life,
                "FilterZeroQuantityAfterAudit": m.filter_zero_after_audit, "QuantityNeedToBeFinished": m.need_finish,
                "ParentModuleNo": self.no(m.parent) or 0, "IsPrimarySubModule": m.primary_sub,
                "ReportModuleNo": self.no(m.report) or 0, "DetailSourceModuleNo": self.no(m.detail_source) or 0,
                "OnlyOneRecordInDetail": m.one_detail,
                "UnfinishedParentReportModuleNo": self.no(m.unfinished_report) or 0,
                "MustSelectFromUnfinishedParent": m.must_select_parent,
                "UseParentQuantityField": m.use_parent_quantity, "IsForeign": m.foreign,
                "StorageLocationTableName": m.storage_table, "DetailBoxEnabled": m.box,
                "ScanDetailEnabled": m.scan, "UpdateSupplierUnFinishAmountFlag": m.supplier_unfinish,
                "UpdateCustomerUnFinishAmountFlag": m.customer_unfinish,
                "UpdateCustomerUnPaidOrderDateFlag": m.customer_unpaid_date, "NeedDelivery": m.need_delivery,
                "AuditProcedureTable": "OrderAuditProcedure" if m.audit_procedure else None,
                "AuditProcedureRecordTable": "OrderAuditProcedureRecord" if m.audit_procedure else None,
                "IsManufactureOrder": m.manufacture_order, "IsManufactureProcessOrder": m.manufacture_process_order,
            })
        return rows

    def sql_rows(self):
        rows = []
        for m in sorted(self.modules.values(), key=lambda m: m.no):
            if m.sql_row:
                rows.append([m.no, m.code, 1, m.sql_statement, m.table, m.sql_hint, m.sql_condition])
            if m.detail:
                rows.append([m.no, m.code, 2, None, m.detail, None, None])
        return rows

    def field_row(self, f, module_no=None, table_no=None, serial=None):
        row = {
            "FieldName": f.name, "FieldCaption": f.caption or None,
            "FieldDataTypeNo": DATA_TYPE_NO[f.dtype] if f.dtype else 0, "IsUnique": f.unique,
            "FieldUseTypeNo": codetables.USE_TYPE_NO[f.use] if f.use else 0, "FieldUseTypeCode": f.use,
            "Hint": f.hint, "ColumnWidth": f.width, "ReadOnlyFlag": f.read_only, "VisibleFlag": f.visible,
            "ReportVisibleFlag": f.report_visible, "PrintFlag": f.print_flag, "ColumnFixFlag": f.fix,
            "EditFlag": f.edit, "RequiredFlag": f.required, "BoldFlag": f.bold, "IsMainTableField": f.main_table,
            "GroupByFlag": f.group, "SumFlag": f.sum, "SearchFlag": f.search,
            "ControlTypeNo": CONTROL_TYPE_NO[f.ctl] if f.ctl else 0,
            "OperatorTypeNo": OPERATOR_TYPE_NO[f.op] if f.op else 0, "FinanceFieldFlag": f.finance,
            "IsTempField": f.temp, "OriFieldName": f.ori, "KeyFieldNameTableAlias": f.key_alias,
            "KeyFieldName": f.key, "RefModuleNo": self.no(f.ref) or 0, "SourceModuleNo": self.no(f.source) or 0,
            "KeyFieldToSourceModule": f.key_to_source, "DefaultValue": f.default, "MinValue": f.min_value,
            "MaxValue": f.max_value, "ImageIndex": f.image, "SumFromModuleNo": self.no(f.sum_from) or 0,
            "ShowPriority": f.priority, "IsPercentageField": f.percentage, "CopyLastValue": f.copy_last,
            "CopyLastValueByEmployee": f.copy_last_employee, "FileType": f.file_type,
        }
        if module_no is not None:
            row.update({"ModuleNo": module_no, "TableNo": table_no, "SerialNo": serial})
        return row

    def field_rows(self):
        rows = []
        for m in sorted(self.modules.values(), key=lambda m: m.no):
            for table_no, fields in ((1, m.fields), (2, m.detail_fields)):
                names = set()
                for serial, f in enumerate(fields, start=1):
                    if f.name in names:
                        raise ValueError("%s table %d: field %s twice" % (m.code, table_no, f.name))
                    names.add(f.name)
                    rows.append(self.field_row(f, m.no, table_no, serial))
        return rows


def columns_of(spec):
    return [c for c, _ in spec]


def explicit_table(name, module_code, spec, kind="System", key=()):
    t = Table(name, kind, module_code)
    for column, dtype in spec:
        t.add(column, dtype)
    t.key = list(key)
    return t


def build(out):
    cat = Catalogue()
    from model import CONFLICTS
    codetables.code_tables(cat.no)
    if CONFLICTS:
        raise ValueError("texts translated twice:\n  " + "\n  ".join(sorted(set(CONFLICTS))))
    code_no = cat.no
    tables = {}      # table name -> (columns, rows)

    tables["Module"] = (columns_of(MODULE_COLUMNS), cat.module_rows())
    tables["ModuleSQL"] = (columns_of(SQL_COLUMNS), cat.sql_rows())
    tables["ModuleField"] = (columns_of(FIELD_COLUMNS), cat.field_rows())
    for table, tmpl in (("OrderModuleFieldTemplate", cat.order_templates),
                        ("ReportModuleFieldTemplate", cat.report_templates)):
        tables[table] = (columns_of(TEMPLATE_COLUMNS),
                         [cat.field_row(t) for _, t in sorted(tmpl.items(), key=lambda kv: kv[0].lower())])
    for table, (cols, rows) in codetables.code_tables(code_no).items():
        tables[table] = (cols, rows)
    tables["TaxIndustry"] = codetables.tax_industries()
    tables["ApplicationType"] = codetables.application_types()
    tables["TaxRegionBureau"] = codetables.tax_region_bureaus(code_no)
    tables["ModuleMapDetail"] = (maps.COLUMNS, maps.map_rows(
        code_no, lambda c: CONTROL_TYPE_NO[c], lambda c: [a[0] for a in codetables.ARROW_TYPES].index(c) + 1))

    # Schema: the metadata tables by hand, the module tables from the catalogue.
    builder = SchemaBuilder(cat.modules, cat.order_templates, LANGUAGE_COLUMNS)
    schema = builder.build()
    schema["Module"] = explicit_table("Module", "frmModule", MODULE_COLUMNS, key=["ModuleNo"])
    schema["ModuleSQL"] = explicit_table("ModuleSQL", "frmModuleSQL", SQL_COLUMNS, key=["ModuleNo", "TableNo"])
    schema["ModuleField"] = explicit_table("ModuleField", "frmModuleField", FIELD_COLUMNS,
                                           key=["ModuleNo", "TableNo", "FieldName"])
    schema["OrderModuleFieldTemplate"] = explicit_table("OrderModuleFieldTemplate", "frmOrderModuleFieldTemplate",
                                                        TEMPLATE_COLUMNS, key=["FieldName"])
    schema["ReportModuleFieldTemplate"] = explicit_table("ReportModuleFieldTemplate",
                                                         "frmReportModuleFieldTemplate", TEMPLATE_COLUMNS,
                                                         key=["FieldName"])
    temp = Table("TempTable", "Helper")
    for code, _ in DATA_TYPES:
        if code in ("tinyint", "smallint", "int", "bigint", "bit"):
            continue
        column = {"datetime": "DatetimeField", "date": "DateField"}.get(code) or \
            code.replace("(", "").replace(")", "").replace(",", "_")
        temp.add(column, code)
    schema["TempTable"] = temp
    schema["TempTableInteger"] = explicit_table("TempTableInteger", None, [("SerialNo", "int")], "Helper",
                                                ["SerialNo"])
    schema["TempTableCheckBox"] = explicit_table("TempTableCheckBox", None, [("CheckedFlag", "bit")], "Helper",
                                                 ["CheckedFlag"])
    tables["TempTable"] = (list(temp.columns), [])
    tables["TempTableInteger"] = (["SerialNo"], [[i] for i in range(INTEGER_RANGE[0], INTEGER_RANGE[1] + 1)])
    tables["TempTableCheckBox"] = (["CheckedFlag"], [[False], [True]])
    for name, spec, key in demodata.EXTRA_TABLES:
        schema[name] = explicit_table(name, None, spec, "Business", key)

    # The demo company, then the language table of every caption and program text.
    business = demodata.build(cat, schema)
    tables.update(business)
    tables["SystemLanguage"] = (["Chinese", "English"], language.rows(TRANSLATIONS, SOFT))
    tables["StandInSetting"] = demodata.settings(system_data_edit_count(tables))
    schema["StandInSetting"] = explicit_table("StandInSetting", None,
                                              [("SettingCode", "varchar(255)"), ("SettingValue", "nvarchar(3072)")],
                                              "Setting", ["SettingCode"])
    # The links for which this company's server issued a key, kept as the key's hash: the
    # stand-in copies them into the account set's own table of keys, which clients never read.
    tables["StandInPartnerKey"] = (["ModuleCode", "PartnerCode", "KeyHash"], [])
    schema["StandInPartnerKey"] = explicit_table("StandInPartnerKey", None, partnerseed.PARTNER_KEY_COLUMNS,
                                                 "Setting", ["ModuleCode", "PartnerCode"])

    for name, t in schema.items():
        if name not in tables:
            tables[name] = (list(t.columns), [])   # a table the demo leaves empty
    check_against_schema(tables, schema)
    amountcheck.check_order_amounts(tables, cat.modules)
    replace_tables(out, tables)
    write_schema(out, schema)
    write_partner(os.path.join(os.path.dirname(out), "partner"), tables, schema)
    return cat, schema, tables


def write_partner(folder, tables, schema):
    """The partner company's overlay beside the seed: its tables replace the seed's namesakes."""
    overlay = partnerseed.build(tables)
    check_against_schema(overlay, schema)
    replace_tables(folder, overlay)


def replace_tables(folder, tables):
    """The folder's tables become exactly these: every .tsv file there is written anew."""
    os.makedirs(folder, exist_ok=True)
    for old in os.listdir(folder):
        if old.endswith(".tsv"):
            os.remove(os.path.join(folder, old))
    for name, (cols, rows) in sorted(tables.items()):
        write_table(folder, name, cols, rows)


def check_against_schema(tables, schema):
    for name, (cols, rows) in tables.items():
        if name not in schema:
            raise ValueError("table %s has rows but no schema" % name)
        missing = [c for c in cols if c not in schema[name].columns]
        if missing:
            raise ValueError("table %s: columns %s are not in its schema" % (name, missing))
        key = schema[name].key
        if key and all(k in cols for k in key):
            seen = set()
            for r in rows:
                values = r if not isinstance(r, dict) else [r.get(c) for c in cols]
                k = tuple(values[cols.index(c)] for c in key)
                if k in seen:
                    raise ValueError("table %s: key %s twice" % (name, k))
                seen.add(k)


def write_schema(out, schema):
    order = {"System": 0, "Business": 1, "Helper": 2, "Setting": 3}
    rows = []
    for t in sorted(schema.values(), key=lambda t: (order[t.kind], t.name.lower())):
        for column, dtype in t.columns.items():
            key = t.key.index(column) + 1 if column in t.key else 0
            rows.append([t.name, t.kind, t.module_code, column, dtype, key])
    write_table(out, "schema", ["TableName", "Kind", "ModuleCode", "ColumnName", "DataType", "KeyOrder"], rows)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--out", default=os.path.join(here, "..", "data"))
    args = parser.parse_args()
    build(os.path.normpath(args.out))


if __name__ == "__main__":
    main()
