"""System modules (numbers up to 9999): the metadata tables and the shipped code tables.

Their tables ship with the program as system-data files. A code table without a field of
use type "PrimaryKey" gets its key, code and name columns from its table name
(<Table>No, <Table>Code, <Table>Name), so most of them list only their extra columns.
"""
from model import Module, Field, text, code, integer, flag, key, ref, lookup


def _module_view_fields():
    """The columns the module-administration lists show of a module row."""
    return [
        key("ModuleNo", "模块序号~Module no.", visible=True, width=56, search=True),
        code("ModuleCode", "模块编号~Module code", width=200, use="PrimaryCode", unique=True, required=True),
        text("ModuleName", "模块名称~Module name", width=160, use="PrimaryName", required=True),
        text("ModuleShortName", "模块简称~Short name", width=80),
        ref("ModuleTypeNo", "frmModuleType", "模块类型~Module type", search=True, width=72),
        code("ModuleUseTypeCode", "模块用途~Module use", width=120),
        code("TableName", "表名~Table name", width=160),
        code("DetailTableName", "明细表名~Detail table name", width=160),
        ref("ParentModuleNo", "frmModule", "上级模块~Parent module", name="ParentModuleName",
            ori="ModuleName", width=160),
        flag("VisibleFlag", "可见~Visible"),
        flag("RightControlEnabled", "权限控制~Rights checked"),
        integer("ImageIndex", "图标~Icon", width=48),
        flag("CanAdd", "可新增~Can add"),
        flag("CanEdit", "可修改~Can edit"),
        flag("CanDelete", "可删除~Can delete"),
        flag("CanAudit", "可审核~Can audit"),
        flag("RequireAudit", "需要审核~Audit required"),
        flag("IsPrimarySubModule", "主要下级模块~Primary sub-module"),
    ]


def _field_view_fields():
    return [
        key("ModuleNo", "模块序号~Module no.", visible=True),
        lookup("ModuleName", "frmModule", "ModuleNo", "模块名称~Module name", width=120),
        key("TableNo", "表序号~Table no.", visible=True),
        Field("FieldName", "字段名~Field name", "varchar(255)", "PrimaryKey", "Text", "**ABC**", width=160,
              search=True, edit=False, read_only=True),
        integer("SerialNo", "序号~No.", width=48),
        text("FieldCaption", "字段标题~Field caption", width=120),
        ref("FieldDataTypeNo", "frmFieldDataType", "数据类型~Data type", width=96),
        ref("FieldUseTypeNo", "frmFieldUseType", "字段用途~Field use", width=120),
        ref("ControlTypeNo", "frmControlType", "控件类型~Control type", width=80),
        ref("OperatorTypeNo", "frmOperatorType", "运算符~Operator", width=64),
        flag("VisibleFlag", "可见~Visible"),
        flag("EditFlag", "可编辑~Editable"),
        flag("RequiredFlag", "必填~Required"),
        flag("SearchFlag", "可搜索~Searchable"),
        ref("RefModuleNo", "frmModule", "引用模块~Referenced module", name="RefModuleName", ori="ModuleName"),
        code("KeyFieldName", "键字段~Key field", width=120),
        code("OriFieldName", "引用字段~Referenced field", width=120),
    ]


def _template_fields():
    return [
        Field("FieldName", "字段名~Field name", "varchar(255)", "PrimaryKey", "Text", "**ABC**", width=160,
              search=True, edit=False, read_only=True, visible=True),
        text("FieldCaption", "字段标题~Field caption", width=120),
        ref("FieldDataTypeNo", "frmFieldDataType", "数据类型~Data type", width=96),
        ref("FieldUseTypeNo", "frmFieldUseType", "字段用途~Field use", width=120),
        ref("ControlTypeNo", "frmControlType", "控件类型~Control type", width=80),
        ref("OperatorTypeNo", "frmOperatorType", "运算符~Operator", width=64),
        ref("RefModuleNo", "frmModule", "引用模块~Referenced module", name="RefModuleName", ori="ModuleName"),
        code("KeyFieldName", "键字段~Key field", width=120),
    ]


def system_modules():
    sys = dict(rights=True, can_add=False, can_delete=False, can_import=False)
    return [
        Module(1, "frmModule", "模块~Modules", "BaseData", table="Module", fields=_module_view_fields(),
               can_add=False, can_delete=False, can_import=False),
        Module(2, "frmModuleSQL", "模块SQL~Module SQL", "BaseData", table="ModuleSQL", fields=[
            key("ModuleNo", "模块序号~Module no.", visible=True),
            lookup("ModuleName", "frmModule", "ModuleNo", "模块名称~Module name", width=120),
            key("TableNo", "表序号~Table no.", visible=True),
            code("TableName", "表名~Table name", width=200, use="PrimaryName"),
            text("SQLStatement", "SQL语句~SQL statement", width=320, search=False),
            text("SQLCondition", "SQL条件~SQL condition", width=200, search=False),
            text("Hint", "提示~Hint", width=120, search=False),
        ], **sys),
        Module(3, "frmModuleField", "模块字段~Module fields", "BaseData", table="ModuleField",
               fields=_field_view_fields(), **sys),
        Module(4, "frmOrderModuleFieldTemplate", "单据字段模板~Order field templates", "BaseData",
               table="OrderModuleFieldTemplate", fields=_template_fields(), **sys),
        Module(5, "frmReportModuleFieldTemplate", "报表字段模板~Report field templates", "BaseData",
               table="ReportModuleFieldTemplate", fields=_template_fields(), **sys),
        Module(6, "frmEditableModule", "业务模块~Business modules", "BaseData", table="Module",
               sql_condition="ModuleNo>9999", fields=_module_view_fields(), can_add=False, can_delete=False,
               can_import=False),
        Module(7, "frmOrderModule", "单据模块~Order modules", "BaseData", table="Module",
               sql_condition="ModuleTypeCode='Order'", fields=_module_view_fields(), can_add=False,
               can_delete=False, can_import=False),
        Module(10, "frmInterfaceHint", "接口提示~Interface hints", "BaseData", table="InterfaceHint",
               can_import=False, can_add=False, can_delete=False),
        Module(11, "frmFieldDataType", "字段数据类型~Field data types", "BaseData", table="FieldDataType", **sys),
        Module(12, "frmFieldUseType", "字段用途~Field uses", "BaseData", table="FieldUseType", **sys),
        Module(13, "frmControlType", "控件类型~Control types", "BaseData", table="ControlType", **sys),
        Module(14, "frmOperatorType", "运算符~Operators", "BaseData", table="OperatorType", **sys),
        Module(15, "frmProductType", "产品类型~Product types", "BaseData", table="ProductType", **sys),
        Module(16, "frmMaterialSourceType", "物料来源~Material sources", "BaseData", table="MaterialSourceType",
               **sys),
        Module(17, "frmTimeUnit", "时间单位~Time units", "BaseData", table="TimeUnit", fields=[
            integer("TimeUnitSeconds", "秒数~Seconds", width=80),
        ], **sys),
        Module(18, "frmModuleType", "模块类型~Module types", "BaseData", table="ModuleType", **sys),
        Module(19, "frmModuleUseType", "模块用途~Module uses", "BaseData", table="ModuleUseType", fields=[
            ref("RefModuleNo", "frmModule", "明细使用的模块~Module used by detail rows", name="RefModuleName",
                ori="ModuleName", width=160),
        ], **sys),
        Module(20, "frmArrowType", "箭头方向~Arrow directions", "BaseData", table="ArrowType", fields=[
            integer("ImageIndex", "图标~Icon", width=48),
            integer("OppositeImageIndex", "反向图标~Opposite icon", width=64),
        ], **sys),
        Module(21, "frmModuleMapDetail", "导航图明细~Navigation map items", "BaseData", table="ModuleMapDetail",
               fields=[
                   key("ModuleNo", "导航图序号~Map no.", visible=True),
                   lookup("MapName", "frmModule", "ModuleNo", "导航图~Map", ori="ModuleName", width=120),
                   key("SerialNo", "序号~No.", visible=True),
                   integer("ParentSerialNo", "上级序号~Parent serial no."),
                   ref("SubModuleNo", "frmModule", "模块~Module", name="SubModuleName", ori="ModuleName",
                       width=160),
                   ref("ControlTypeNo", "frmControlType", "控件类型~Control type", width=80),
                   ref("ArrowTypeNo", "frmArrowType", "箭头方向~Arrow direction", width=72),
                   integer("LeftOffset", "水平偏移~Left offset"),
                   integer("TopOffset", "垂直偏移~Top offset"),
                   flag("ArrowVisible", "显示箭头~Arrow shown"),
                   flag("ArrowIsOpposite", "反向箭头~Arrow reversed"),
                   code("ArrowImageIndex", "箭头图标~Arrow icon", width=64, search=False),
                   text("Caption", "标题~Title", width=120),
                   code("HotKey", "快捷键~Shortcut", width=64, search=False),
                   integer("Width", "宽度~Width", width=48),
                   integer("Height", "高度~Height", width=48),
                   flag("RequiredFlag", "主要项目~Main item"),
                   flag("BoldFlag", "粗体~Bold"),
               ], **sys),
        Module(22, "frmOperation", "操作~Operations", "BaseData", table="Operation", fields=[
            integer("ImageIndex", "图标~Icon", width=48),
        ], **sys),
        Module(23, "frmSystemLanguage", "系统语言~System language", "BaseData", table="SystemLanguage", fields=[
            Field("Chinese", "中文~Chinese", "nvarchar(3072)", "PrimaryKey", "Text", "**ABC**", width=240,
                  search=True, required=True),
            text("English", "英文~English", width=240),
        ], can_add=False, can_delete=False, can_import=False),
        Module(24, "frmApplicationType", "应用类型~Application types", "BaseData", table="ApplicationType",
               fields=[
                   flag("GoodsColorEnabled", "启用商品颜色~Goods colours on"),
                   flag("GoodsSizeEnabled", "启用商品尺码~Goods sizes on"),
                   flag("ShelfLifeEnabled", "启用保质期~Shelf life"),
                   code("ExeFileName", "程序文件名~Program file name", width=160),
                   code("TestDatabase", "演示账套~Demo account set", width=96),
               ], **sys),
        Module(25, "frmTaxIndustry", "税务行业~Tax industries", "BaseData", table="TaxIndustry", fields=[
            Field("TaxBureauTypeCode", "税种代码~Tax bureau type code", "varchar(255)", "PrimaryKey", "Text",
                  "=", width=80, visible=True, search=True),
            Field("InvoiceTypeCode", "行业代码~Industry code", "varchar(255)", "PrimaryKey", "Text", "=",
                  width=80, visible=True, search=True),
            text("TaxIndustryName", "行业名称~Industry name", use="PrimaryName", required=True),
        ], **sys),
        Module(26, "frmTaxBureauType", "税种~Tax bureau types", "BaseData", table="TaxBureauType", **sys),
        Module(27, "frmTaxRegion", "税务地区~Tax regions", "BaseData", table="TaxRegion", **sys),
        Module(28, "frmTaxRegionBureau", "税局查询网址~Tax bureau query pages", "BaseData",
               table="TaxRegionBureau", fields=[
                   ref("TaxBureauTypeNo", "frmTaxBureauType", "税种~Tax bureau type", key_use="PrimaryKey",
                       required=True),
                   ref("TaxRegionNo", "frmTaxRegion", "所属地区~Region", key_use="PrimaryKey", required=True),
                   text("URL", "查询网址~Query page address", width=320, search=False),
                   code("InvoiceCodeHtmlID", "发票代码输入框~Invoice code input", width=120, search=False),
                   code("InvoiceNoHtmlID", "发票号码输入框~Invoice number input", width=120, search=False),
                   code("TaxpayerIDHtmlID", "纳税人识别号输入框~Taxpayer ID input", width=120, search=False),
                   code("PayerHtmlID", "付款方输入框~Payer input", width=120, search=False),
                   code("InvoiceDateHtmlID", "发票日期输入框~Invoice date input", width=120, search=False),
                   code("InvoiceAmountHtmlID", "发票金额输入框~Invoice amount input", width=120, search=False),
                   flag("SetAllHtmlID", "填写所有输入框~Fill every input"),
               ], **sys),
        Module(29, "frmInvoiceType", "发票类型~Invoice types", "BaseData", table="InvoiceType", **sys),
        Module(30, "frmInvoiceCheckResultType", "发票验证结果类型~Invoice check results", "BaseData",
               table="InvoiceCheckResultType", **sys),
        Module(31, "frmGender", "性别~Genders", "BaseData", table="Gender", **sys),
        Module(32, "frmEducationBackground", "学历~Education", "BaseData", table="EducationBackground", **sys),
        Module(33, "frmPromotionType", "促销类型~Promotion types", "BaseData", table="PromotionType", **sys),
        Module(34, "frmWarehouseType", "仓库类型~Warehouse types", "BaseData", table="WarehouseType", **sys),
        Module(35, "frmAcountingSubject", "会计科目~Accounting subjects", "BaseData", table="AcountingSubject",
               fields=[
                   flag("IsAsset", "资产类~Asset"),
                   integer("AssetRowNo", "资产行次~Asset row", width=56),
                   integer("DebtRowNo", "负债行次~Liability row", width=56),
               ], **sys),
        Module(36, "frmInOutType", "出入方向~In/out directions", "BaseData", table="InOutType", **sys),
    ]
