"""The small vocabulary the catalogue of modules is written in.

A module is described once (its frmModule row, its SQL tables, its field rows); a
field once (its frmModuleField row). Captions and names are written "中文~English":
the Chinese text is what the program stores and shows, the English text becomes its
row of the language table, so every caption is translated where it is declared.
"""
import re

# Chinese text -> English text, filled by every caption declared anywhere.
TRANSLATIONS = {}
# Chinese texts given two different English texts (the generator stops on any).
CONFLICTS = []
# Texts recorded softly (module names): a caption of the same text replaces them.
SOFT = set()


def tr(text, soft=False):
    """Splits "中文~English", records the translation and returns the Chinese part.

    A soft text (a module's name) gives way to a translation already recorded for the same
    Chinese text, so that a module and the fields that refer to it read alike."""
    if text is None:
        return None
    if "~" not in text:
        raise ValueError("caption without its English text: %r" % text)
    zh, en = text.split("~", 1)
    zh, en = zh.strip(), en.strip()
    if not zh or not en:
        raise ValueError("empty half of a caption: %r" % text)
    known = TRANSLATIONS.get(zh)
    if known is None or (zh in SOFT and not soft):
        TRANSLATIONS[zh] = en
        if soft:
            SOFT.add(zh)
        else:
            SOFT.discard(zh)
    elif known != en and not soft:
        CONFLICTS.append("%s: %r and %r" % (zh, known, en))
    return zh


# ---- field data types, control types and operators (codes) --------------------

DATA_TYPES = [
    # code, Chinese name~English, SQLite column type is the code itself
    ("tinyint", "微整数~Tiny integer"),
    ("smallint", "小整数~Small integer"),
    ("int", "整数~Integer"),
    ("bigint", "长整数~Big integer"),
    ("bit", "是否~Yes/No"),
    ("date", "日期~Date"),
    ("datetime", "日期时间~Date and time"),
    ("numeric(18,1)", "一位小数~Number, 1 decimal"),
    ("numeric(18,2)", "两位小数~Number, 2 decimals"),
    ("numeric(4,2)", "百分比~Percentage"),
    ("numeric(18,3)", "三位小数~Number, 3 decimals"),
    ("numeric(22,16)", "高精度小数~High-precision number"),
    ("varchar(255)", "编码文本~Code text"),
    ("char(8)", "定长编码~Fixed-length code"),
    ("nvarchar(3072)", "文本~Text"),
    ("nchar(8)", "定长文本~Fixed-length text"),
    ("image", "图片~Picture"),
    ("ntext", "长文本~Long text"),
]
DATA_TYPE_NO = {code: i + 1 for i, (code, _) in enumerate(DATA_TYPES)}

CONTROL_TYPES = [
    ("Text", "文本框~Text box"),
    ("IntText", "整数框~Integer box"),
    ("PasswordText", "密码框~Password box"),
    ("DateBox", "日期框~Date box"),
    ("ComboBox", "下拉框~Drop-down list"),
    ("PopUpBox", "弹出选择框~Pick-list box"),
    ("ColorBox", "颜色框~Colour box"),
    ("CheckBox", "复选框~Check box"),
    ("RadioButton", "单选框~Radio buttons"),
    ("Image", "图片框~Picture box"),
    ("Label", "标签~Label"),
    ("Button", "按钮~Button"),
    ("Shape", "图形~Shape"),
]
CONTROL_TYPE_NO = {code: i + 1 for i, (code, _) in enumerate(CONTROL_TYPES)}

OPERATOR_TYPES = [
    ("=", "等于~Equals"),
    ("<>", "不等于~Not equal"),
    (">", "大于~Greater than"),
    (">=", "大于等于~At least"),
    ("<", "小于~Less than"),
    ("<=", "小于等于~At most"),
    ("Between", "介于~Between"),
    ("ABC****", "开头是~Starts with"),
    ("****ABC", "结尾是~Ends with"),
    ("**ABC**", "包含~Contains"),
]
OPERATOR_TYPE_NO = {code: i + 1 for i, (code, _) in enumerate(OPERATOR_TYPES)}


class Field:
    """One field row of a module table (frmModuleField), or of a field template."""

    def __init__(self, name, caption, dtype=None, use=None, ctl=None, op=None, **kw):
        self.name = name
        self.caption = tr(caption) if caption else ""
        self.dtype = dtype
        self.use = use
        self.ctl = ctl
        self.op = op
        self.width = kw.pop("width", 80)
        self.visible = kw.pop("visible", True)
        self.report_visible = kw.pop("report_visible", self.visible)
        self.print_flag = kw.pop("print_flag", self.visible)
        self.edit = kw.pop("edit", True)
        self.read_only = kw.pop("read_only", False)
        self.required = kw.pop("required", False)
        self.search = kw.pop("search", False)
        self.group = kw.pop("group", False)
        self.sum = kw.pop("sum", False)
        self.bold = kw.pop("bold", False)
        self.unique = kw.pop("unique", False)
        self.finance = kw.pop("finance", False)
        self.temp = kw.pop("temp", False)
        self.fix = kw.pop("fix", False)
        self.main_table = kw.pop("main_table", False)
        self.ref = kw.pop("ref", None)            # referenced module code
        self.key = kw.pop("key", None)            # KeyFieldName
        self.ori = kw.pop("ori", None)            # OriFieldName
        self.key_alias = kw.pop("key_alias", None)
        self.source = kw.pop("source", None)      # SourceModuleNo as a module code
        self.key_to_source = kw.pop("key_to_source", None)
        self.default = kw.pop("default", None)
        self.min_value = kw.pop("min_value", None)
        self.max_value = kw.pop("max_value", None)
        self.image = kw.pop("image", -1)
        self.sum_from = kw.pop("sum_from", None)  # SumFromModuleNo as a module code
        self.priority = kw.pop("priority", 0)
        self.percentage = kw.pop("percentage", False)
        self.copy_last = kw.pop("copy_last", False)
        self.copy_last_employee = kw.pop("copy_last_employee", False)
        self.file_type = kw.pop("file_type", None)
        hint = kw.pop("hint", None)
        self.hint = tr(hint) if hint else None
        if kw:
            raise ValueError("field %s: unknown settings %s" % (name, sorted(kw)))
        if dtype is not None and dtype not in DATA_TYPE_NO:
            raise ValueError("field %s: unknown data type %s" % (name, dtype))
        if ctl is not None and ctl not in CONTROL_TYPE_NO:
            raise ValueError("field %s: unknown control type %s" % (name, ctl))
        if op is not None and op not in OPERATOR_TYPE_NO:
            raise ValueError("field %s: unknown operator %s" % (name, op))


# ---- field makers ---------------------------------------------------------------

def text(name, caption, width=120, **kw):
    kw.setdefault("search", True)
    return Field(name, caption, "nvarchar(3072)", kw.pop("use", None), "Text", "**ABC**", width=width, **kw)


def code(name, caption, width=80, **kw):
    kw.setdefault("search", True)
    return Field(name, caption, "varchar(255)", kw.pop("use", None), "Text", "**ABC**", width=width, **kw)


def integer(name, caption, width=64, dtype="int", **kw):
    return Field(name, caption, dtype, kw.pop("use", None), "IntText", "=", width=width, **kw)


def money(name, caption, width=80, **kw):
    return Field(name, caption, "numeric(18,2)", kw.pop("use", None), "Text", ">=", width=width, **kw)


def quantity(name, caption, width=72, **kw):
    return Field(name, caption, "numeric(18,3)", kw.pop("use", None), "Text", ">=", width=width, **kw)


def rate(name, caption, width=56, **kw):
    kw.setdefault("percentage", True)
    return Field(name, caption, "numeric(18,2)", kw.pop("use", None), "Text", "=", width=width, **kw)


def flag(name, caption, width=48, **kw):
    return Field(name, caption, "bit", kw.pop("use", None), "CheckBox", "=", width=width, **kw)


def date(name, caption, width=80, **kw):
    return Field(name, caption, "date", kw.pop("use", None), "DateBox", "Between", width=width, **kw)


def datetime(name, caption, width=120, **kw):
    return Field(name, caption, "datetime", kw.pop("use", None), "DateBox", "Between", width=width, **kw)


def color(name, caption, width=56, **kw):
    return Field(name, caption, "int", kw.pop("use", None), "ColorBox", None, width=width, **kw)


def picture(name, caption, **kw):
    return Field(name, caption, "image", None, "Image", None, width=kw.pop("width", 64),
                 file_type=kw.pop("file_type", "png,jpg,bmp"), **kw)


def key(name, caption, use="PrimaryKey", dtype="int", **kw):
    """An integer key column: hidden, filled by the server or by a picker."""
    kw.setdefault("visible", False)
    kw.setdefault("edit", False)
    kw.setdefault("read_only", True)
    return Field(name, caption, dtype, use, None, None, width=kw.pop("width", 48), **kw)


def ref(key_name, module_code, caption=None, name=None, use=None, key_caption=None, required=False,
        search=True, edit=True, ori=None, width=100, key_use=None, **kw):
    """A reference: the hidden key column and the shown name read from the referenced module.

    Returns the two fields [key, name]; name defaults to the referenced module's name field,
    ori (the referenced column) to the same.
    """
    if key_caption is None and caption:
        zh, en = caption.split("~", 1)
        key_caption = zh + "序号~" + en + " no."
    key_field = key(key_name, key_caption, use=key_use if key_use is not None else use)
    name_field = Field(name or "@name", caption, None, None, "PopUpBox", "=", width=width, ref=module_code,
                       key=key_name, ori=ori, required=required, search=search, edit=edit, **kw)
    return [key_field, name_field]


def lookup(name, module_code, key_name, caption=None, ori=None, width=80, **kw):
    """A read-only column shown from a referenced record (no key of its own)."""
    kw.setdefault("edit", False)
    kw.setdefault("read_only", True)
    return Field(name, caption, None, None, None, None, width=width, ref=module_code, key=key_name,
                 ori=ori or name, **kw)


IDENT = re.compile(r"^[A-Za-z_][A-Za-z0-9_]*$")


class Module:
    """One module: its frmModule row, its tables and its field rows."""

    TYPES = ("BaseData", "Order", "Report", "Map", "Other")

    def __init__(self, no, code, name, mtype, table=None, detail=None, fields=(), detail_fields=(),
                 short=None, **kw):
        if mtype not in self.TYPES:
            raise ValueError("%s: unknown module type %s" % (code, mtype))
        self.no = no
        self.code = code
        self.name = tr(name, soft=True)
        self.short = tr(short, soft=True) if short else self.name
        self.mtype = mtype
        self.table = table          # main table name (frmModuleSQL table 1)
        self.detail = detail        # detail table name (frmModuleSQL table 2)
        self.fields = list(_flatten(fields))
        self.detail_fields = list(_flatten(detail_fields))
        # A frmModuleSQL row for table 1 even without a table name: the client then fills the
        # statement itself (reports whose SQL it composes in code).
        self.sql_row = kw.pop("sql_row", table is not None)
        self.sql_condition = kw.pop("sql_condition", None)
        self.sql_statement = kw.pop("sql_statement", None)
        self.sql_hint = kw.pop("sql_hint", None)
        self.use = kw.pop("use", None)                     # ModuleUseTypeCode
        self.visible = kw.pop("visible", True)
        self.rights = kw.pop("rights", True)               # RightControlEnabled
        hint = kw.pop("hint", None)
        self.hint = tr(hint) if hint else None
        self.detail_ref_key = kw.pop("detail_ref_key", None)
        self.detail_use_key = kw.pop("detail_use_key", None)
        self.image_table = kw.pop("image_table", None)
        self.record_no_type = kw.pop("record_no_type", "int")
        self.order_flag = kw.pop("order_flag", None)
        self.prefix = kw.pop("prefix", None)
        base = mtype == "BaseData"
        order = mtype == "Order"
        self.can_add = kw.pop("can_add", base or order)
        self.can_edit = kw.pop("can_edit", base or order)
        self.can_delete = kw.pop("can_delete", base or order)
        self.can_add_detail = kw.pop("can_add_detail", order)
        self.can_edit_detail = kw.pop("can_edit_detail", order)
        self.can_delete_detail = kw.pop("can_delete_detail", order)
        self.can_import = kw.pop("can_import", base)
        self.can_audit = kw.pop("can_audit", order)
        self.require_audit = kw.pop("require_audit", False)
        self.amount = kw.pop("amount", False)              # ModuleAmountEnabled
        self.inventory = kw.pop("inventory", 0)            # UpdateInventoryFlag
        self.account = kw.pop("account", 0)                # UpdateAccountFlag
        self.consumption_quantity = kw.pop("consumption_quantity", False)
        self.consumption_amount = kw.pop("consumption_amount", False)
        self.consumption_points = kw.pop("consumption_points", 0)
        self.deposit = kw.pop("deposit", 0)                # UpdateCustomerDepositAmountFlag
        self.filter_zero = kw.pop("filter_zero", False)
        self.allow_more = kw.pop("allow_more", False)
        self.warn_shelf_life = kw.pop("warn_shelf_life", False)
        self.filter_zero_after_audit = kw.pop("filter_zero_after_audit", False)
        self.need_finish = kw.pop("need_finish", False)    # QuantityNeedToBeFinished as stored
        self.parent = kw.pop("parent", None)               # module code
        self.primary_sub = kw.pop("primary_sub", False)
        self.report = kw.pop("report", None)               # module code
        self.detail_source = kw.pop("detail_source", None)
        self.one_detail = kw.pop("one_detail", False)
        self.unfinished_report = kw.pop("unfinished_report", None)
        self.must_select_parent = kw.pop("must_select_parent", False)
        self.use_parent_quantity = kw.pop("use_parent_quantity", False)
        self.foreign = kw.pop("foreign", False)
        self.storage_table = kw.pop("storage_table", None)
        self.box = kw.pop("box", False)
        self.scan = kw.pop("scan", False)
        self.supplier_unfinish = kw.pop("supplier_unfinish", False)
        self.customer_unfinish = kw.pop("customer_unfinish", False)
        self.customer_unpaid_date = kw.pop("customer_unpaid_date", False)
        self.need_delivery = kw.pop("need_delivery", False)
        self.audit_procedure = kw.pop("audit_procedure", False)
        self.manufacture_order = kw.pop("manufacture_order", False)
        self.manufacture_process_order = kw.pop("manufacture_process_order", False)
        self.detail_use_module = kw.pop("detail_use_module", None)   # overrides the use type's module
        if kw:
            raise ValueError("module %s: unknown settings %s" % (code, sorted(kw)))
        for t in (table, detail):
            if t is not None and " " not in t and not IDENT.match(t):
                raise ValueError("module %s: bad table name %r" % (code, t))


def _flatten(items):
    for item in items:
        if isinstance(item, (list, tuple)):
            yield from _flatten(item)
        else:
            yield item
