/*
 * Builds the main-table (table 1) field list of base-data modules into the metadata's field
 * registry. AddBaseDataStandardFields drives it in this order: a temporary check-box field; then
 * either a special module's fields (material-source view, component list or manufacture process),
 * the stock fields, or a generated key, code and name; then the server's rows; then remark, stop,
 * date and selection-time fields where still missing. Fields that show another module come from
 * AddReferenceFieldTriplet and AddReferencedColumn. Each of these copies the referenced module's
 * table-1 field and points back to it through OriFieldName, KeyFieldName and RefModuleNo. One
 * serial counter is passed by reference through every append.
 */
#include "metadata/core/basedatastandardfields.h"

#include "metadata/core/commalist.h"
#include "metadata/core/fieldtemplates.h"
#include "metadata/core/modulefieldfunctions.h"
#include "metadata/core/modulefieldloader.h"
#include "metadata/core/moduleroles.h"
#include "metadata/core/moduletypes.h"

namespace {

// Language modules get neither the CheckedFlag nor the SelectDatetime field in
// AddBaseDataStandardFields.
bool isLanguageModule(const TModuleClass &m)
{
    return m.ModuleCode == u"frmSystemLanguage" || m.ModuleCode == u"frmUserLanguage";
}

// A new field copied from a registered one (when there is one).
TModuleFieldClass *appendCopy(TModuleMetadata &md, int32_t moduleNo, int32_t tableNo, const QString &name,
                              const TModuleFieldClass *source, int &serialNo)
{
    TModuleFieldClass *f = md.Fields.AppendModuleField(moduleNo, tableNo, name, serialNo);
    // Without a registered source the appended field gets no copied properties, and only the
    // caller's later settings apply to it.
    if (source)
        CopyModuleFieldProperties(md, *source, *f);
    return f;
}

// A name field's copy for one display language: hidden until that language is chosen,
// never required, searched or unique.
void makeLanguageVariant(TModuleFieldClass &v)
{
    // The copy drops the role it took from the name field, so only the original keeps PrimaryName,
    // which AddMissingLanguageNameFields relies on to find the name field.
    ClearModuleFieldUseType(v);
    v.VisibleFlag = false;
    v.RequiredFlag = false;
    v.SearchFlag = false;
    // Two records may well share a translation (or leave it empty) although their names
    // differ: uniqueness is the name's own rule, not its translations'.
    v.IsUnique = false;
}

// The code and name fields of a triplet carry no type of their own: they read the
// referenced module's column through the key.
void makeLookupColumn(TModuleFieldClass &f, const QString &oriName, const QString &key, int32_t refModuleNo)
{
    f.FieldDataTypeCode.clear();
    ClearModuleFieldUseType(f);
    f.IsUnique = false;
    f.ReportVisibleFlag = true;
    f.SearchFlag = true;
    // Lookup columns are searched by exact match, unlike the own code and name fields, which use
    // the "**ABC**" operator.
    f.OperatorTypeCode = QStringLiteral("=");
    f.OriFieldName = oriName;
    f.KeyFieldName = key;
    f.RefModuleNo = refModuleNo;
}

bool addMaterialSourceViewFields(TModuleMetadata &md, TModuleClass &m, int32_t tableNo, int &serial)
{
    // Only the three material-source modules are views. Any other code returns false, so
    // AddSpecialBaseDataFields goes on to the next kind.
    QString sourceType;
    if (m.ModuleCode == u"frmPurchasedMaterial")
        sourceType = QStringLiteral("Purchase");
    else if (m.ModuleCode == u"frmSelfMadeMaterial")
        sourceType = QStringLiteral("SelfMade");
    else if (m.ModuleCode == u"frmOutsourcingMaterial")
        sourceType = QStringLiteral("Outsourcing");
    else
        return false;
    const int32_t n = md.CodeLists.GetMaterialSourceTypeNo(sourceType);
    TModuleClass *material = md.Modules.GetModuleByCode(QStringLiteral("frmMaterial"));
    const TModuleSQLClass *materialSQL = material ? md.SQLs.GetModuleSQL(material->ModuleNo, 1) : nullptr;
    // A source type with no code-list number (0), or a material module without a table-1 SQL, adds
    // nothing and returns false. The module then falls back to the ordinary fields in
    // AddBaseDataStandardFields.
    if (n == 0 || !materialSQL)
        return false;
    // The view reuses the material module's SQL and table name, narrowed to one source type. For
    // example, source-type number 2 gives the condition "MaterialSourceTypeNo=2".
    TModuleSQLClass *entry = md.SQLs.RegisterModuleSQL(m.ModuleNo, tableNo);
    CopyModuleSQL(*materialSQL, *entry);
    m.TableName = entry->TableName;
    entry->SQLCondition = QStringLiteral("MaterialSourceTypeNo=") + QString::number(n);
    m.DataSourceModuleNo = material->ModuleNo;
    // The view is listed among the material module's sub-data modules only once, so running the
    // build again adds no duplicate.
    if (!material->SubDataModuleNoList.contains(m.ModuleNo))
        material->SubDataModuleNoList.append(m.ModuleNo);
    // Every material main-table field is copied unless a field of that name already exists here.
    // The source-type field defaults to n, so a new record meets the view's condition.
    for (const TModuleFieldClass *source : md.Fields.TableFields(material->ModuleNo, 1)) {
        if (md.Fields.ModuleFieldExists(m.ModuleNo, tableNo, source->FieldName))
            continue;
        TModuleFieldClass *f = appendCopy(md, m.ModuleNo, tableNo, source->FieldName, source, serial);
        if (f->FieldName == u"MaterialSourceTypeNo")
            f->DefaultValue = QString::number(n);
    }
    return true;
}

// A component row references its product and a material. The view products take the material's
// table name, so their triplet gets a prefix to keep its field names apart from the material's own
// triplet. Goods get no prefix.
bool addComponentFields(TModuleMetadata &md, TModuleClass &m, int32_t tableNo, int &serial)
{
    QString productCode, prefix;
    if (m.ModuleCode == u"frmSelfMadeMaterialComponent") {
        productCode = QStringLiteral("frmSelfMadeMaterial");
        prefix = QStringLiteral("SelfMade");
    } else if (m.ModuleCode == u"frmOutsourcingMaterialComponent") {
        productCode = QStringLiteral("frmOutsourcingMaterial");
        prefix = QStringLiteral("Outsourcing");
    } else if (m.ModuleCode == u"frmGoodsComponent") {
        productCode = QStringLiteral("frmGoods");
    } else {
        return false;
    }
    const int32_t product = md.Modules.GetModuleNoByCode(productCode);
    const int32_t material = md.Modules.GetModuleNoByCode(QStringLiteral("frmMaterial"));
    AddModuleReferenceFields(md, m.ModuleNo, tableNo, product, serial, prefix);
    AddModuleReferenceFields(md, m.ModuleNo, tableNo, material, serial, QString());
    AddFieldFromOrderTemplate(md, m.ModuleNo, tableNo, QStringLiteral("Quantity"), QString(), serial);
    // These material columns are read-only copies. The three name columns are shown but taken out
    // of the search.
    for (const char16_t *column : {u"MaterialSourceTypeName", u"SupplierName", u"BrandName", u"Specification",
                                   u"Price", u"WasteRate"}) {
        const QString name = QString::fromUtf16(column);
        TModuleFieldClass *f = AddReferencedColumn(md, m.ModuleNo, tableNo, name, material, serial);
        if (f && (name == u"MaterialSourceTypeName" || name == u"SupplierName" || name == u"BrandName"))
            f->SearchFlag = false;
    }
    return true;
}

// The product triplet, a serial number and the process name are added. The process name is
// editable, printed and required, and its key field name is stored on the module as
// ManufactureProcessNoField.
bool addManufactureProcessFields(TModuleMetadata &md, TModuleClass &m, int32_t tableNo, int &serial)
{
    QString productCode;
    if (m.ModuleCode == u"frmGoodsManufactureProcess")
        productCode = QStringLiteral("frmGoods");
    else if (m.ModuleCode == u"frmSelfMadeMaterialManufactureProcess")
        productCode = QStringLiteral("frmSelfMadeMaterial");
    else if (m.ModuleCode == u"frmOutsourcingMaterialManufactureProcess")
        productCode = QStringLiteral("frmOutsourcingMaterial");
    else
        return false;
    const int32_t product = md.Modules.GetModuleNoByCode(productCode);
    const int32_t process = md.Modules.GetModuleNoByCode(QStringLiteral("frmManufactureProcess"));
    AddModuleReferenceFields(md, m.ModuleNo, tableNo, product, serial, QString());
    AddFieldFromOrderTemplate(md, m.ModuleNo, tableNo, QStringLiteral("SerialNo"), QString(), serial);
    if (TModuleFieldClass *name =
            AddReferenceNameField(md, m.ModuleNo, tableNo, process, serial, QString(), QString(), true, true, true))
        m.ManufactureProcessNoField = name->KeyFieldName;
    AddFieldFromOrderTemplate(md, m.ModuleNo, tableNo, QStringLiteral("Quantity"), QString(), serial);
    AddReferencedColumn(md, m.ModuleNo, tableNo, QStringLiteral("ProcessPrice"), process, serial);
    AddFieldFromOrderTemplate(md, m.ModuleNo, tableNo, QStringLiteral("ProcessTimeUnitName"), QString(), serial);
    AddFieldFromOrderTemplate(md, m.ModuleNo, tableNo, QStringLiteral("ProcessTimeDuration"), QString(), serial);
    return true;
}

} // namespace

// Every field copies the referenced module's table-1 field of the same role and is named with
// fieldPrefix in front. For example, prefix "Outsourcing" with the key "GoodsNo" gives
// "OutsourcingGoodsNo".
TModuleFieldClass *AddReferenceFieldTriplet(TModuleMetadata &md, int32_t moduleNo, int32_t tableNo,
                                            int32_t refModuleNo, int &serialNo, const TTripletOptions &o)
{
    const TModuleClass *r = md.Modules.GetModuleByNo(refModuleNo);
    if (!r)
        return nullptr;
    // The code and name fields read through this prefixed key, so all three fields share the
    // prefix.
    const QString key = o.fieldPrefix + r->PrimaryKeyField;
    const bool captioned = !o.captionPrefix.isEmpty();
    if (o.withKey) {
        TModuleFieldClass *f = appendCopy(md, moduleNo, tableNo, key,
                                          md.Fields.GetModuleField(refModuleNo, 1, r->PrimaryKeyField), serialNo);
        f->ReadOnlyFlag = true;
        // A caption is set only when a caption prefix is given. Otherwise the copied field keeps
        // the referenced module's caption.
        if (captioned)
            f->FieldCaption = o.captionPrefix + QStringLiteral("序号");
    }
    if (o.withCode) {
        TModuleFieldClass *f = appendCopy(md, moduleNo, tableNo, o.fieldPrefix + r->PrimaryCodeField,
                                          md.Fields.GetModuleField(refModuleNo, 1, r->PrimaryCodeField), serialNo);
        if (captioned)
            f->FieldCaption = o.captionPrefix + QStringLiteral("编号");
        makeLookupColumn(*f, r->PrimaryCodeField, key, refModuleNo);
        f->ReadOnlyFlag = true;
        f->PrintFlag = o.print;
        // The code is never edited directly and never required here, whatever the copied field
        // said.
        f->EditFlag = false;
        f->RequiredFlag = false;
        f->GroupByFlag = o.codeGrouped;
        f->ControlTypeCode = QStringLiteral("ComboBox");
    }
    // The name field is always added, even when the key and code are not. It is the field the
    // function returns.
    TModuleFieldClass *f = appendCopy(md, moduleNo, tableNo, o.fieldPrefix + r->PrimaryNameField,
                                      md.Fields.GetModuleField(refModuleNo, 1, r->PrimaryNameField), serialNo);
    if (captioned)
        f->FieldCaption = o.captionPrefix + QStringLiteral("名称");
    makeLookupColumn(*f, r->PrimaryNameField, key, refModuleNo);
    f->ReadOnlyFlag = !o.nameEditable;
    f->PrintFlag = o.print;
    f->EditFlag = true;
    f->RequiredFlag = o.nameRequired;
    f->ControlTypeCode = QStringLiteral("PopUpBox");
    return f;
}

// Only the name column is added. The prefixed key it reads through is not added by this call, and
// codeGrouped keeps its default of false.
TModuleFieldClass *AddReferenceNameField(TModuleMetadata &md, int32_t moduleNo, int32_t tableNo, int32_t refModuleNo,
                                         int &serialNo, const QString &fieldPrefix, const QString &captionPrefix,
                                         bool nameEditable, bool print, bool nameRequired)
{
    TTripletOptions o;
    o.withKey = false;
    o.withCode = false;
    o.nameEditable = nameEditable;
    o.print = print;
    o.nameRequired = nameRequired;
    o.fieldPrefix = fieldPrefix;
    o.captionPrefix = captionPrefix;
    return AddReferenceFieldTriplet(md, moduleNo, tableNo, refModuleNo, serialNo, o);
}

TModuleFieldClass *AddModuleReferenceFields(TModuleMetadata &md, int32_t moduleNo, int32_t tableNo,
                                            int32_t refModuleNo, int &serialNo, const QString &fieldPrefix)
{
    // Returns null before building the options, because R's ModuleName is needed for the captions.
    const TModuleClass *r = md.Modules.GetModuleByNo(refModuleNo);
    if (!r)
        return nullptr;
    TTripletOptions o;
    o.nameEditable = true;
    o.nameRequired = true;
    o.print = true;
    o.codeGrouped = false;
    o.fieldPrefix = fieldPrefix;
    o.captionPrefix = r->ModuleName;
    return AddReferenceFieldTriplet(md, moduleNo, tableNo, refModuleNo, serialNo, o);
}

TModuleFieldClass *AddReferencedColumn(TModuleMetadata &md, int32_t moduleNo, int32_t tableNo,
                                       const QString &columnName, int32_t refModuleNo, int &serialNo,
                                       const QString &namePrefix)
{
    const TModuleClass *r = md.Modules.GetModuleByNo(refModuleNo);
    if (!r)
        return nullptr;
    // The field is named namePrefix+columnName, while OriFieldName keeps the plain column. It
    // reads through R's unprefixed primary key.
    TModuleFieldClass *f = appendCopy(md, moduleNo, tableNo, namePrefix + columnName,
                                      md.Fields.GetModuleField(refModuleNo, 1, columnName), serialNo);
    f->ReadOnlyFlag = true;
    f->EditFlag = false;
    f->OriFieldName = columnName;
    f->KeyFieldName = r->PrimaryKeyField;
    f->RefModuleNo = refModuleNo;
    return f;
}

// Names come from the module's table name. For example, table "Color" gives ColorNo, ColorCode,
// ColorName and, for a language column "English", ColorName_English.
void AddKeyCodeNameFields(TModuleMetadata &md, TModuleClass &m, int32_t tableNo, int &serial)
{
    // The system parameter module gets 240-wide code and name columns, a read-only name and a
    // read-only code.
    const bool parameter = m.ModuleCode == u"frmSystemParameter";
    const QString &code = m.ModuleCode;

    TModuleFieldClass *key = md.Fields.AppendModuleField(m.ModuleNo, tableNo, m.TableName + QStringLiteral("No"), serial);
    // An empty record-number type falls back to int.
    key->FieldDataTypeCode = m.ModuleRecordNoDataTypeCode.isEmpty() ? QStringLiteral("int") : m.ModuleRecordNoDataTypeCode;
    SetModuleFieldUseTypeCode(md, *key, QStringLiteral("PrimaryKey"));
    key->FieldCaption = m.ModuleName + QStringLiteral("序号");

    TModuleFieldClass *c = md.Fields.AppendModuleField(m.ModuleNo, tableNo, m.TableName + QStringLiteral("Code"), serial);
    c->FieldDataTypeCode = QStringLiteral("varchar(255)");
    SetModuleFieldUseTypeCode(md, *c, QStringLiteral("PrimaryCode"));
    c->FieldCaption = m.ModuleName + QStringLiteral("编号");
    c->VisibleFlag = true;
    c->ColumnWidth = parameter ? 240 : 80;
    c->EditFlag = true;
    // The code is read-only when the module is its own parent or is the parameter module.
    c->ReadOnlyFlag = m.ParentModuleNo == m.ModuleNo || parameter;
    // Only goods, colors, sizes, suppliers, customers and material modules get a unique, required
    // code. In other modules the code may repeat or stay empty.
    const bool uniqueCode = code == u"frmGoods" || code == u"frmColor" || code == u"frmSize" ||
                            code == u"frmSupplier" || code == u"frmCustomer" || IsMaterialModuleCode(code);
    c->IsUnique = uniqueCode;
    c->RequiredFlag = uniqueCode;
    c->SearchFlag = true;
    c->ControlTypeCode = QStringLiteral("Text");
    c->OperatorTypeCode = QStringLiteral("**ABC**");

    TModuleFieldClass *n = md.Fields.AppendModuleField(m.ModuleNo, tableNo, m.TableName + QStringLiteral("Name"), serial);
    n->FieldDataTypeCode = QStringLiteral("nvarchar(3072)");
    SetModuleFieldUseTypeCode(md, *n, QStringLiteral("PrimaryName"));
    n->FieldCaption = m.ModuleName + QStringLiteral("名称");
    n->VisibleFlag = true;
    n->ColumnWidth = parameter ? 240 : 120;
    n->ReadOnlyFlag = parameter;
    n->EditFlag = true;
    n->RequiredFlag = true;
    n->SearchFlag = true;
    n->ControlTypeCode = QStringLiteral("Text");
    n->OperatorTypeCode = QStringLiteral("**ABC**");
    n->IsUnique = code == u"frmColor" || code == u"frmSize" || code == u"frmCustomer";

    const QString nameField = n->FieldName;
    // The Chinese column gets no copy. Every other language column gets a hidden copy named
    // name_column.
    for (const QString &column : md.Languages.ColumnNames) {
        if (column == u"Chinese")
            continue;
        // The name field is looked up again on each pass, as in AddMissingLanguageNameFields,
        // instead of reusing n across the appends.
        const TModuleFieldClass *name = md.Fields.GetModuleField(m.ModuleNo, tableNo, nameField);
        makeLanguageVariant(*appendCopy(md, m.ModuleNo, tableNo, nameField + u'_' + column, name, serial));
    }
}

void AddMissingLanguageNameFields(TModuleMetadata &md)
{
    // A module is skipped unless it is a base-data module whose table-1 field TableName+"Name"
    // still has the PrimaryName role.
    for (const auto &m : md.Modules.Items()) {
        if (!m || !IsBaseDataModule(*m))
            continue;
        const QString nameField = m->TableName + QStringLiteral("Name");
        const TModuleFieldClass *name = md.Fields.GetModuleField(m->ModuleNo, 1, nameField);
        if (!name || name->FieldUseTypeCode != u"PrimaryName")
            continue;
        const TModuleFieldClass *after = name;
        for (const QString &column : md.Languages.ColumnNames) {
            if (column == u"Chinese")
                continue;
            const QString variantName = nameField + u'_' + column;
            // An existing copy is kept and becomes the anchor, so missing copies go in after it
            // and a second run adds nothing.
            if (const TModuleFieldClass *existing = md.Fields.GetModuleField(m->ModuleNo, 1, variantName)) {
                after = existing;
                continue;
            }
            TModuleFieldClass *v = md.Fields.InsertModuleFieldAfter(m->ModuleNo, 1, variantName, after);
            // The insert may move the registry's entries: the name field is looked up again.
            CopyModuleFieldProperties(md, *md.Fields.GetModuleField(m->ModuleNo, 1, nameField), *v);
            makeLanguageVariant(*v);
            after = v;
        }
    }
}

void AddInventoryStandardFields(TModuleMetadata &md, TModuleClass &m, int32_t tableNo, int &serial)
{
    const QString useType = m.ModuleUseTypeCode;
    TModuleClass *warehouse = nullptr;
    // Warehouse triplet without the code field; its key field name becomes the module's
    // WarehouseNoField.
    if (GetWarehouseModule(md, useType, warehouse)) {
        TTripletOptions o;
        o.withCode = false;
        if (TModuleFieldClass *name = AddReferenceFieldTriplet(md, m.ModuleNo, tableNo, warehouse->ModuleNo, serial, o))
            m.WarehouseNoField = name->KeyFieldName;
    }
    const TModuleClass *detail = nullptr;
    // Goods stock references the SKU. Material stock references the module named by
    // DetailUseModuleNo, with its code grouped, and only when that module is registered.
    if (useType == u"Goods") {
        AddSKUReferenceFields(md, m, true, false, tableNo, serial);
    } else if (useType == u"Material") {
        detail = md.Modules.GetModuleByNo(m.DetailUseModuleNo);
        TTripletOptions o;
        o.codeGrouped = true;
        if (detail)
            AddReferenceFieldTriplet(md, m.ModuleNo, tableNo, detail->ModuleNo, serial, o);
    }

    TModuleFieldClass *q = AddFieldFromOrderTemplate(md, m.ModuleNo, tableNo, QStringLiteral("Quantity"), QString(), serial);
    q->FieldCaption = QStringLiteral("库存数量");
    SetModuleFieldUseTypeCode(md, *q, QStringLiteral("InventoryQuantity"));
    q->ColumnWidth = 72;
    q->ReadOnlyFlag = true;
    q->PrintFlag = q->EditFlag = q->RequiredFlag = false;
    q->BoldFlag = true;
    q->SearchFlag = true;
    q->OperatorTypeCode = QStringLiteral(">=");

    TModuleFieldClass *a = AddFieldFromOrderTemplate(md, m.ModuleNo, tableNo, QStringLiteral("Amount"), QString(), serial);
    a->FieldCaption = QStringLiteral("库存金额");
    a->ColumnWidth = 80;
    a->ReadOnlyFlag = true;
    a->EditFlag = false;
    a->FinanceFieldFlag = true;

    // Each limit reads the material detail module's own column when that column exists. Otherwise
    // it is a local quantity column.
    const std::pair<QString, QString> limits[] = {{QStringLiteral("MinQuantityLimit"), QStringLiteral("库存数量下限")},
                                                  {QStringLiteral("MaxQuantityLimit"), QStringLiteral("库存数量上限")}};
    for (const auto &[name, caption] : limits) {
        TModuleFieldClass *f = nullptr;
        if (detail && md.Fields.ModuleFieldExists(detail->ModuleNo, 1, name)) {
            f = AddReferencedColumn(md, m.ModuleNo, tableNo, name, detail->ModuleNo, serial);
        } else {
            f = AddNamedFieldFromOrderTemplate(md, m.ModuleNo, tableNo, QStringLiteral("Quantity"), name, serial);
            f->FieldCaption = caption;
            ClearModuleFieldUseType(*f);
            f->ColumnWidth = 72;
            f->ReadOnlyFlag = f->PrintFlag = f->RequiredFlag = false;
        }
        // A referenced limit is read-only and so not editable, while a local limit is editable.
        // For example, MinQuantityLimit copied from the detail module ends with EditFlag false.
        f->EditFlag = !f->ReadOnlyFlag;
        f->BoldFlag = false;
        f->SumFlag = false;
    }

    // The field names come from GetPendingQuantityField: -1 goes with the first caption and 1 with
    // the second. Both fields are read-only and unsearched.
    const std::pair<int, QString> pending[] = {{-1, QStringLiteral("待出库的数量")}, {1, QStringLiteral("待入库的数量")}};
    for (const auto &[sign, caption] : pending) {
        TModuleFieldClass *f = AddNamedFieldFromOrderTemplate(md, m.ModuleNo, tableNo, QStringLiteral("Quantity"),
                                                              GetPendingQuantityField(sign), serial);
        f->FieldCaption = caption;
        ClearModuleFieldUseType(*f);
        f->ColumnWidth = 80;
        f->ReadOnlyFlag = true;
        f->EditFlag = f->RequiredFlag = f->BoldFlag = f->PrintFlag = f->SearchFlag = false;
        f->OperatorTypeCode.clear();
    }
}

void AddSKUReferenceFields(TModuleMetadata &md, TModuleClass &m, bool withKey, bool withUniqueCode, int32_t tableNo,
                           int &serial)
{
    // The template's SKU field sets DetailUseKeyModuleNo and DetailUseKeyField on the module.
    TModuleFieldClass *sku = AddFieldFromOrderTemplate(md, m.ModuleNo, tableNo, QStringLiteral("SKU"), QString(), serial);
    sku->PrintFlag = true;
    m.DetailUseKeyModuleNo = sku->RefModuleNo;
    m.DetailUseKeyField = sku->KeyFieldName;
    if (withUniqueCode) {
        TModuleFieldClass *u = AddFieldFromOrderTemplate(md, m.ModuleNo, tableNo, QStringLiteral("UniqueCode"), QString(), serial);
        u->PrintFlag = true;
    }
    const TModuleClass *skuModule = md.Modules.GetModuleByNo(sku->RefModuleNo);
    if (!skuModule)
        return;
    bool uniqueColumnAdded = false;
    // Each part of the SKU module's comma-listed primary key finds the SKU field keyed by it, and
    // that field's referenced module gets a triplet. Only the "GoodsNo" part gets a code field and
    // stays searchable.
    for (const QString &part : CommaParts(skuModule->PrimaryKeyField)) {
        const TModuleFieldClass *keyed = md.Fields.GetModuleFieldByKeyFieldName(skuModule->ModuleNo, 1, part);
        if (!keyed)
            continue;
        TTripletOptions o;
        o.withKey = withKey;
        o.withCode = part == u"GoodsNo";
        o.codeGrouped = true;
        TModuleFieldClass *name = AddReferenceFieldTriplet(md, m.ModuleNo, tableNo, keyed->RefModuleNo, serial, o);
        if (!name)
            continue;
        name->SearchFlag = part == u"GoodsNo";
        // UniqueCodeEnabled is copied once, from the first referenced module that has it, and only
        // when unique codes are requested.
        if (withUniqueCode && !uniqueColumnAdded &&
            md.Fields.ModuleFieldExists(keyed->RefModuleNo, 1, QStringLiteral("UniqueCodeEnabled"))) {
            AddReferencedColumn(md, m.ModuleNo, tableNo, QStringLiteral("UniqueCodeEnabled"), keyed->RefModuleNo, serial);
            uniqueColumnAdded = true;
        }
    }
}

bool AddSpecialBaseDataFields(TModuleMetadata &md, TModuleClass &module, int32_t tableNo, int &serialNo)
{
    // Each helper returns false before adding anything unless the module code is one of its own.
    // The codes do not overlap, so at most one helper adds fields.
    return addMaterialSourceViewFields(md, module, tableNo, serialNo) ||
           addComponentFields(md, module, tableNo, serialNo) ||
           addManufactureProcessFields(md, module, tableNo, serialNo);
}

// Always returns true.
bool AddBaseDataStandardFields(TModuleMetadata &md, TModuleClass &m, const TFieldRowSet &rows,
                               const std::vector<int> &mainRows)
{
    // Table 1 is the main table.
    const int32_t t = 1;
    int serial = 0;
    const bool language = isLanguageModule(m);
    if (!language) {
        TModuleFieldClass *f = md.Fields.AppendModuleField(m.ModuleNo, t, QStringLiteral("CheckedFlag"), serial);
        f->FieldDataTypeCode = QStringLiteral("bit");
        f->ColumnWidth = 56;
        f->FieldCaption = QStringLiteral("选择");
        f->IsTempField = true;
    }
    // The special modules bring their own key fields; the rest get the stock fields or,
    // without a key among their rows, a generated key, code and name.
    if (!AddSpecialBaseDataFields(md, m, t, serial)) {
        if (IsInventoryModule(m.ModuleCode))
            AddInventoryStandardFields(md, m, t, serial);
        else if (!RowsHaveUseType(md, rows, mainRows, QStringLiteral("PrimaryKey")))
            AddKeyCodeNameFields(md, m, t, serial);
    }
    // The server's rows come after the generated fields. The existence checks below then see the
    // server's rows, so a module that defines Remark, StopFlag or a date field keeps its own
    // version.
    AddServerFieldRows(md, serial, rows, mainRows);

    // System modules get none of the common business fields.
    if (!IsSystemModuleNo(m.ModuleNo)) {
        if (!md.Fields.ModuleFieldExists(m.ModuleNo, t, QStringLiteral("Remark"))) {
            TModuleFieldClass *f = AddFieldFromOrderTemplate(md, m.ModuleNo, t, QStringLiteral("Remark"), QString(), serial);
            f->ColumnWidth = 152;
            f->KeyFieldNameTableAlias = QStringLiteral("a");
        }
        if (!md.Fields.ModuleFieldExists(m.ModuleNo, t, QStringLiteral("StopFlag"))) {
            TModuleFieldClass *f = md.Fields.AppendModuleField(m.ModuleNo, t, QStringLiteral("StopFlag"), serial);
            f->FieldDataTypeCode = QStringLiteral("bit");
            f->ColumnWidth = 48;
            f->ControlTypeCode = QStringLiteral("CheckBox");
            f->OperatorTypeCode = QStringLiteral("=");
            const bool employee = m.ModuleCode == u"frmEmployee";
            f->FieldCaption = employee ? QStringLiteral("离职") : QStringLiteral("停用");
            // Only employees see and edit the stop flag, and they get their own caption for it.
            // For every other module the flag stays hidden.
            f->VisibleFlag = f->EditFlag = employee;
        }
        for (const QString &name : {QStringLiteral("CreateDate"), QStringLiteral("EditDate")}) {
            if (md.Fields.ModuleFieldExists(m.ModuleNo, t, name))
                continue;
            TModuleFieldClass *f = AddFieldFromOrderTemplate(md, m.ModuleNo, t, name, QString(), serial);
            f->ColumnWidth = 120;
        }
    }
    // SelectDatetime is a hidden, read-only temporary field with its role cleared, left out for
    // language modules just as CheckedFlag is.
    if (!language && !md.Fields.ModuleFieldExists(m.ModuleNo, t, QStringLiteral("SelectDatetime"))) {
        TModuleFieldClass *f = md.Fields.AppendModuleField(m.ModuleNo, t, QStringLiteral("SelectDatetime"), serial);
        f->FieldDataTypeCode = QStringLiteral("datetime");
        f->ColumnWidth = 120;
        f->FieldCaption = QStringLiteral("最近选择时间");
        f->IsTempField = true;
        f->ReadOnlyFlag = true;
        f->VisibleFlag = false;
        ClearModuleFieldUseType(*f);
    }
    return true;
}
