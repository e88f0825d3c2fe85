/*
 * Adds the standard fields of an order module's detail table (table 2) to the field registry: the
 * key pair, fields chosen by use type (goods, material, process, account, invoice), then quantity,
 * price, amount, state and remark. AddOrderDetailStandardFields builds one TDetailBuilder that
 * holds the metadata, the module and a serial passed by reference to every adding helper, so the
 * call order sets the field order. The builder writes chosen field names back into the module
 * (state, scan quantity, detail use key, current process). When SharesParentDetailTable holds,
 * quantity and prices come as read-only copies under the parent's prefix.
 */
#include "metadata/core/orderdetailstandardfields.h"

#include "metadata/core/basedatastandardfields.h"
#include "metadata/core/fieldtemplates.h"
#include "metadata/core/modulefieldfunctions.h"
#include "metadata/core/modulefieldloader.h"
#include "metadata/core/modulelookups.h"
#include "metadata/core/moduleroles.h"
#include "metadata/core/moduletypes.h"

namespace {

// Detail table number; 1 is the module's main table.
constexpr int32_t kDetail = 2;

// The building state of one detail table.
struct TDetailBuilder {
    TModuleMetadata &md;
    TModuleClass &m;
    // One counter shared by every helper this builder calls, so all fields of one build share one
    // sequence.
    int serial = 0;
    // Set once before any field is added; it switches quantity, price and dates to the parent's
    // read-only forms.
    bool sharesParent = false;

    QString prefix() const { return m.PrefFieldName; }
    // Null when no module with the parent number is registered; each caller tests for that.
    TModuleClass *parent() const { return md.Modules.GetModuleByNo(m.ParentModuleNo); }

    // Every detail field added through the builder lands in table 2 and takes the shared serial;
    // the prefix is empty unless one is given.
    TModuleFieldClass *fromTemplate(const QString &name, const QString &namePrefix = {})
    {
        return AddFieldFromOrderTemplate(md, m.ModuleNo, kDetail, name, namePrefix, serial);
    }

    void addKeyFields()
    {
        // The key pair is stored but hidden from screen, report and print.
        for (const QString &name : {QStringLiteral("OrderNo"), QStringLiteral("SerialNo")}) {
            TModuleFieldClass *f = fromTemplate(name);
            f->VisibleFlag = f->ReportVisibleFlag = f->PrintFlag = false;
        }
    }

    void addForeignGoodsFields()
    {
        // An empty module prefix falls back to "Foreign", so these fields always carry some
        // prefix.
        const QString p = prefix().isEmpty() ? QStringLiteral("Foreign") : prefix();
        for (const QString &name : {QStringLiteral("SKU"), QStringLiteral("GoodsCode"), QStringLiteral("GoodsName"),
                                    QStringLiteral("ColorName"), QStringLiteral("SizeName")}) {
            TModuleFieldClass *f = fromTemplate(name, p);
            // Plain text fields; SKU and goods code widen to varchar(255), and every caption gets
            // a fixed text in front.
            MakeTextModuleField(*f);
            if (name == u"SKU" || name == u"GoodsCode")
                f->FieldDataTypeCode = QStringLiteral("varchar(255)");
            f->FieldCaption = QStringLiteral("外来") + f->FieldCaption;
        }
    }

    void addForeignMaterialFields()
    {
        const QString p = prefix().isEmpty() ? QStringLiteral("Foreign") : prefix();
        const std::pair<QString, QString> fields[] = {{QStringLiteral("MaterialCode"), QStringLiteral("varchar(255)")},
                                                      {QStringLiteral("MaterialName"), QStringLiteral("nvarchar(3072)")}};
        for (const auto &[name, type] : fields) {
            TModuleFieldClass *f = fromTemplate(name, p);
            f->FieldDataTypeCode = type;
            // The reference is dropped, so code and name are stored text: shown as text, read-only
            // and optional.
            ClearModuleFieldReference(*f);
            f->FieldCaption = QStringLiteral("外来") + f->FieldCaption;
            f->ControlTypeCode = QStringLiteral("Text");
            f->OperatorTypeCode = QStringLiteral("**ABC**");
            f->RequiredFlag = false;
            f->ReadOnlyFlag = true;
        }
    }

    TModuleFieldClass *addQuantityFields()
    {
        // With the parent's quantity in use, only that read-only field is added and returned; scan
        // and box fields are skipped.
        if (m.UseParentQuantityField) {
            const TModuleClass *q = parent();
            TModuleFieldClass *f = fromTemplate(QStringLiteral("Quantity"), q ? q->PrefFieldName : QString());
            f->ReadOnlyFlag = true;
            return f;
        }
        // A shared detail first gets the parent's quantity as a read-only, unprinted copy without
        // its use type; the returned pointer is not needed.
        if (sharesParent) {
            TModuleFieldClass *p = AddParentDetailField(md, m, kDetail, QStringLiteral("Quantity"), false, serial);
            (void)p;
        }
        TModuleFieldClass *q = fromTemplate(QStringLiteral("Quantity"), prefix());
        // Returns and the full inventory check may leave the quantity empty.
        if (m.IsReturnModule || m.ModuleCode == u"frmCheckAllInventoryOrder")
            q->RequiredFlag = false;
        if (!m.CanEditDetail)
            q->ReadOnlyFlag = true;
        if (m.ScanDetailEnabled)
            m.ScanQuantityField = fromTemplate(QStringLiteral("ScanQuantity"), prefix())->FieldName;
        if (m.DetailBoxEnabled) {
            fromTemplate(QStringLiteral("BoxQuantity"), prefix());
            fromTemplate(QStringLiteral("QuantityInBox"), prefix());
        }
        // Returned so a caller can adjust it, as the duration use type does with its caption.
        return q;
    }

    // The parent's detail field of the same use type is marked as a finance field too, so
    // the parent shows the stock-in price no more openly than this module does.
    void markParentField(bool markParent, const TModuleFieldClass &f, bool finance)
    {
        const TModuleClass *q = parent();
        if (!markParent || !q)
            return;
        TModuleFieldClass *pf = nullptr;
        // Matched by use type number; when the parent has no detail field of that use type,
        // nothing is marked.
        if (md.Fields.FindModuleFieldByUseTypeNo(q->ModuleNo, kDetail, f.FieldUseTypeNo, pf))
            pf->FinanceFieldFlag = finance;
    }

    void addPriceAndAmountFields(const QString &p)
    {
        // Modules without amounts get no price, tax or amount fields at all.
        if (!m.ModuleAmountEnabled)
            return;
        // For example, flag 1 on a goods module that is not a return is a stock-in, and flag -1 on
        // a material return is one too.
        const bool stockIn = IsStockInModule(m);
        const TModuleClass *q = parent();
        // The parent is marked only for a stock-in whose module has a parent order number field.
        const bool markParent = stockIn && q && !m.ParentOrderNoField.isEmpty();

        TModuleFieldClass *price = nullptr;
        // True only on a shared detail with prefix "Finish"; IsParentPriceField accepts Price,
        // PriceIncludeTax and TaxRate.
        const bool parentPrice = sharesParent && IsParentPriceField(p, QStringLiteral("Price"));
        if (parentPrice) {
            // The parent's price on a shared detail row is this stock-in's price all the same.
            price = AddParentDetailField(md, m, kDetail, QStringLiteral("Price"), true, serial);
            price->FinanceFieldFlag = stockIn;
        } else {
            price = fromTemplate(QStringLiteral("Price"), p);
            price->FinanceFieldFlag = stockIn;
            if (!m.CanEditDetail)
                price->ReadOnlyFlag = true;
            markParentField(markParent, *price, stockIn);
        }
        // Applies to either branch: returns and foreign modules may leave the price empty.
        if (m.IsReturnModule || m.IsForeign)
            price->RequiredFlag = false;
        // Discount rate and price percentage exist only on an editable detail of its own; the
        // percentage takes no prefix.
        if (m.CanEditDetail && !sharesParent) {
            fromTemplate(QStringLiteral("DiscountRate"), p);
            fromTemplate(QStringLiteral("PricePercentage"));
        }
        if (m.UpdateInventoryFlag != 0) {
            const QString parentPrefix = q ? q->PrefFieldName : QString();
            for (const QString &name : {QStringLiteral("PriceIncludeTax"), QStringLiteral("PreTaxAmount"),
                                        QStringLiteral("TaxRate"), QStringLiteral("TaxAmount")}) {
                // With parent prices, the tax-inclusive price and the tax rate use the parent's
                // prefix and are read-only, while the pre-tax and tax amounts keep this module's
                // prefix.
                const bool fromParent = parentPrice && (name == u"PriceIncludeTax" || name == u"TaxRate");
                TModuleFieldClass *f = fromTemplate(name, fromParent ? parentPrefix : p);
                if (fromParent)
                    f->ReadOnlyFlag = true;
                // Every price and amount of a stock-in is a purchase cost: the price with tax
                // gives the price itself through the tax rate. The rate alone reveals nothing.
                if (name != u"TaxRate")
                    f->FinanceFieldFlag = stockIn;
            }
        }
        // Amount is added whenever amounts are enabled, after the tax group.
        TModuleFieldClass *amount = fromTemplate(QStringLiteral("Amount"), p);
        amount->FinanceFieldFlag = stockIn;
        markParentField(markParent, *amount, stockIn);
        if (!m.CanEditDetail)
            amount->ReadOnlyFlag = true;
        // Account modules that update accounts require an amount; the return check runs after, so
        // a return never requires one.
        if (m.ModuleUseTypeCode == u"Account" && m.UpdateAccountFlag != 0)
            amount->RequiredFlag = true;
        if (m.IsReturnModule)
            amount->RequiredFlag = false;
    }

    void addCurrentInventoryQuantityField()
    {
        TModuleClass *stock = nullptr;
        // Needs an inventory-updating module and a stock module from GetInventoryModule; otherwise
        // no field is added.
        if (m.UpdateInventoryFlag == 0 || !GetInventoryModule(md, m, stock))
            return;
        // Appended directly, not from the template. It copies type, caption and width from the
        // stock module's quantity field when that field is found in its table 1.
        TModuleFieldClass *f =
            md.Fields.AppendModuleField(m.ModuleNo, kDetail, QStringLiteral("CurrentInventoryQuantity"), serial);
        if (const TModuleFieldClass *q = md.Fields.GetModuleField(stock->ModuleNo, 1, stock->InventoryQuantityField)) {
            f->FieldDataTypeCode = q->FieldDataTypeCode;
            f->FieldCaption = q->FieldCaption;
            f->ColumnWidth = q->ColumnWidth;
        }
        // A temporary field, which the select builders list among reference and temporary columns
        // rather than stored ones; it is shown, summed and read-only.
        f->ReadOnlyFlag = f->VisibleFlag = f->SumFlag = f->IsTempField = true;
    }

    void addGoodsFields()
    {
        // The order sets the serials: SKU reference fields, quantity, current stock, then prices;
        // shelf-life fields follow only for inventory-updating modules.
        const bool stock = m.UpdateInventoryFlag != 0;
        AddSKUReferenceFields(md, m, false, stock, kDetail, serial);
        addQuantityFields();
        addCurrentInventoryQuantityField();
        addPriceAndAmountFields(prefix());
        if (!stock)
            return;
        for (const QString &name : {QStringLiteral("ShelfLifeEnabled"), QStringLiteral("ShelfLifeDays"),
                                    QStringLiteral("ProductionDate"), QStringLiteral("ExpirationDate"),
                                    QStringLiteral("ExpirationFlag")}) {
            TModuleFieldClass *f = fromTemplate(name);
            // On a shared detail, the production and expiration dates are read-only.
            if (sharesParent && (name == u"ProductionDate" || name == u"ExpirationDate"))
                f->ReadOnlyFlag = true;
        }
    }

    void addMaterialFields()
    {
        // Without a registered detail-use module, the reference fields are skipped, but quantity
        // and prices are still added.
        if (const TModuleClass *d = md.Modules.GetModuleByNo(m.DetailUseModuleNo)) {
            TTripletOptions o;
            o.withKey = false;
            o.codeGrouped = true;
            // The triplet omits its own key; the name field's key field name becomes the module's
            // detail use key, and three columns are then pulled from the material module.
            if (TModuleFieldClass *name = AddReferenceFieldTriplet(md, m.ModuleNo, kDetail, d->ModuleNo, serial, o))
                m.DetailUseKeyField = name->KeyFieldName;
            for (const QString &column : {QStringLiteral("MaterialSourceTypeName"), QStringLiteral("Specification"),
                                          QStringLiteral("WasteRate")})
                AddReferencedColumn(md, m.ModuleNo, kDetail, column, d->ModuleNo, serial);
        }
        addQuantityFields();
        addCurrentInventoryQuantityField();
        addPriceAndAmountFields(prefix());
    }

    // Adds two fields to table 1, not the detail. The first is a key with the data type of the
    // process module's primary key, inserted after the last field. The second is a name right
    // after it, referencing that module, read-only, optional and shown in reports.
    void addCurrentProcessHeaderFields(const TModuleClass &d)
    {
        const QString p = prefix();
        TModuleFieldClass *last = md.Fields.GetLastModuleField(m.ModuleNo, 1);
        TModuleFieldClass *key =
            md.Fields.InsertModuleFieldAfter(m.ModuleNo, 1, p + QStringLiteral("Current") + d.PrimaryKeyField, last);
        if (const TModuleFieldClass *dk = md.Fields.GetModuleField(d.ModuleNo, 1, d.PrimaryKeyField))
            key->FieldDataTypeCode = dk->FieldDataTypeCode;
        // The module records this header field as its current process field.
        m.ManufactureCurrentProcessNoField = key->FieldName;
        TModuleFieldClass *name = InsertFieldFromOrderTemplate(md, m.ModuleNo, 1, d.PrimaryNameField,
                                                               p + QStringLiteral("Current"), key);
        name->KeyFieldName = key->FieldName;
        name->RefModuleNo = d.ModuleNo;
        name->FieldCaption = QStringLiteral("进行中的工序");
        name->ReadOnlyFlag = true;
        name->ReportVisibleFlag = true;
        name->RequiredFlag = false;
        name->GroupByFlag = false;
    }

    void addManufactureProcessFields()
    {
        // Without a registered process module, only the employee, quantity, price and time fields
        // follow.
        const TModuleClass *d = md.Modules.GetModuleByNo(m.DetailUseModuleNo);
        if (d) {
            addCurrentProcessHeaderFields(*d);
            TModuleFieldClass *key = fromTemplate(d->PrimaryKeyField);
            m.DetailUseKeyField = key->FieldName;
            SetModuleFieldUseTypeCode(md, *key, QStringLiteral("ManufactureProcessNo"));
            for (const QString &name : {d->PrimaryCodeField, d->PrimaryNameField}) {
                TModuleFieldClass *f = fromTemplate(name);
                f->KeyFieldName = key->FieldName;
                f->RefModuleNo = d->ModuleNo;
            }
        }
        // Only employee process work adds employee fields, and they are required.
        if (m.ModuleUseTypeCode == u"EmployeeManufactureProcess")
            AddEmployeeFields(md, m, kDetail, QStringLiteral("ManufactureProcess"),
                              QStringLiteral("ManufactureEmployeeNo"), true, serial);
        addQuantityFields();
        addPriceAndAmountFields(prefix());
        fromTemplate(QStringLiteral("ProcessTimeUnitName"));
        fromTemplate(QStringLiteral("ProcessTimeDuration"));
        // The detail plan finish date appears only when the module has a plan finish date field.
        if (!m.PlanFinishDateField.isEmpty())
            fromTemplate(QStringLiteral("DetailPlanFinishDate"), prefix());
    }

    void addAccountFields()
    {
        if (const TModuleClass *d = md.Modules.GetModuleByNo(m.DetailUseModuleNo)) {
            TModuleFieldClass *key = fromTemplate(d->PrimaryKeyField);
            m.DetailUseKeyField = key->FieldName;
            TModuleFieldClass *name = fromTemplate(d->PrimaryNameField);
            name->KeyFieldName = key->FieldName;
            name->RefModuleNo = d->ModuleNo;
        }
        // Transfers get a second account pair, prefixed "To". The name's key field name is the
        // fixed text "ToAccountNo", which is the use type its key receives.
        if (m.ModuleCode == u"frmTransferAccountOrder") {
            TModuleFieldClass *to = fromTemplate(QStringLiteral("AccountNo"), QStringLiteral("To"));
            to->FieldCaption = QStringLiteral("转入账户序号");
            SetModuleFieldUseTypeCode(md, *to, QStringLiteral("ToAccountNo"));
            TModuleFieldClass *toName = fromTemplate(QStringLiteral("AccountName"), QStringLiteral("To"));
            toName->FieldCaption = QStringLiteral("转入账户名称");
            toName->KeyFieldName = QStringLiteral("ToAccountNo");
        }
        // The amount becomes the payment amount: its use type and caption are replaced, and it is
        // always required.
        TModuleFieldClass *amount = fromTemplate(QStringLiteral("Amount"), prefix());
        SetModuleFieldUseTypeCode(md, *amount, QStringLiteral("AccountPaymentAmount"));
        amount->FieldCaption = QStringLiteral("支付金额");
        amount->RequiredFlag = true;
        for (const QString &name :
             {QStringLiteral("PaymentHandlerNo"), QStringLiteral("PaymentHandlerName"), QStringLiteral("PaymentDate")})
            fromTemplate(name);
    }

    void addInvoiceFields()
    {
        for (const QString &name : {QStringLiteral("InvoiceTypeName"), QStringLiteral("InvoiceCode"),
                                    QStringLiteral("InvoiceNo")})
            fromTemplate(name);
        // The amount is recast as the invoice amount and sits between the invoice numbers and the
        // dates.
        TModuleFieldClass *amount = fromTemplate(QStringLiteral("Amount"), prefix());
        SetModuleFieldUseTypeCode(md, *amount, QStringLiteral("InvoiceAmount"));
        amount->FieldCaption = QStringLiteral("发票金额");
        for (const QString &name : {QStringLiteral("InvoiceYear"), QStringLiteral("InvoiceDate"),
                                    QStringLiteral("TaxBureauTypeName"), QStringLiteral("TaxRegionName"),
                                    QStringLiteral("TaxIndustryName"), QStringLiteral("InvoiceCheckResultTypeName"),
                                    QStringLiteral("InvoiceCheckResult")})
            fromTemplate(name);
    }

    void addFieldsByUseType()
    {
        const QString &u = m.ModuleUseTypeCode;
        // Foreign fields precede the plain ones, so their serials come first.
        if (u == u"Goods") {
            if (m.IsForeign)
                addForeignGoodsFields();
            addGoodsFields();
            if (m.UpdateInventoryFlag != 0)
                fromTemplate(QStringLiteral("StorageLocationCodeQuantity"), prefix());
        } else if (IsMaterialUseTypeCode(u)) {
            if (m.IsForeign)
                addForeignMaterialFields();
            addMaterialFields();
        } else if (u == u"ManufactureProcess" || u == u"EmployeeManufactureProcess") {
            addManufactureProcessFields();
        } else if (u == u"EmployeeManufactureDuration") {
            // For duration work, the employee name's key field becomes the detail use key, and the
            // quantity gets a duration caption.
            TModuleFieldClass *name = AddEmployeeFields(md, m, kDetail, QStringLiteral("Manufacture"),
                                                        QStringLiteral("ManufactureEmployeeNo"), true, serial);
            m.DetailUseKeyField = name->KeyFieldName;
            addQuantityFields()->FieldCaption = QStringLiteral("时长");
            addPriceAndAmountFields(prefix());
        } else if (u == u"Account") {
            addAccountFields();
        } else if (u == u"Invoice") {
            addInvoiceFields();
        }
        // Finish tracking fields, like the state and remark below, are added for every use type.
        if (m.QuantityNeedToBeFinished) {
            for (const QString &name : {QStringLiteral("FinishQuantity"), QStringLiteral("UnFinishQuantity"),
                                        QStringLiteral("DetailQuantityFinishFlag")})
                fromTemplate(name, prefix());
        }
        TModuleFieldClass *state = fromTemplate(QStringLiteral("DetailStateNo"), prefix());
        // The state field's final name is kept on the module.
        m.DetailStateNoField = state->FieldName;
        // Other warehouse orders show the state in reports.
        if (IsOtherWarehouseOrder(m))
            state->ReportVisibleFlag = true;
        TModuleFieldClass *remark = fromTemplate(QStringLiteral("DetailRemark"), prefix());
        if (!m.CanEditDetail)
            remark->ReadOnlyFlag = true;
    }
};

} // namespace

// Only goods or material modules that update inventory qualify.
bool IsStockInModule(const TModuleClass &m)
{
    if (m.UpdateInventoryFlag == 0 || !(m.ModuleUseTypeCode == u"Goods" || IsMaterialModule(m)))
        return false;
    // Flag 1 with no return is true, as is flag -1 with a return; flag 1 with a return, flag -1
    // without one, or any other flag value is false.
    return (m.UpdateInventoryFlag == 1 && !m.IsReturnModule) || (m.UpdateInventoryFlag == -1 && m.IsReturnModule);
}

bool IsParentPriceField(const QString &prefix, const QString &fieldName)
{
    // Case-sensitive, and only for the prefix "Finish".
    return prefix == u"Finish" && (fieldName == u"Price" || fieldName == u"PriceIncludeTax" || fieldName == u"TaxRate");
}

TModuleFieldClass *AddEmployeeFields(TModuleMetadata &md, TModuleClass &m, int32_t tableNo, const QString &prefix,
                                     const QString &useTypeCode, bool required, int &serialNo)
{
    // Adds the employee number under the given use type, then the employee name keyed by it,
    // captioned with the referenced module's name and required as asked; the name field is
    // returned.
    TModuleFieldClass *no =
        AddFieldFromOrderTemplate(md, m.ModuleNo, tableNo, QStringLiteral("EmployeeNo"), prefix, serialNo);
    SetModuleFieldUseTypeCode(md, *no, useTypeCode);
    TModuleFieldClass *name =
        AddFieldFromOrderTemplate(md, m.ModuleNo, tableNo, QStringLiteral("EmployeeName"), prefix, serialNo);
    name->FieldCaption = GetModuleName(md, name->RefModuleNo);
    name->KeyFieldName = no->FieldName;
    name->RequiredFlag = required;
    return name;
}

TModuleFieldClass *AddParentDetailField(TModuleMetadata &md, TModuleClass &m, int32_t tableNo,
                                        const QString &templateName, bool keepUseType, int &serialNo)
{
    const TModuleClass *parent = md.Modules.GetModuleByNo(m.ParentModuleNo);
    TModuleFieldClass *f = AddFieldFromOrderTemplate(md, m.ModuleNo, tableNo, templateName,
                                                     parent ? parent->PrefFieldName : QString(), serialNo);
    // The caption becomes "<parent module name>|<template caption>", or "|<caption>" when there is
    // no parent; the field is read-only, unprinted and optional.
    f->FieldCaption = (parent ? parent->ModuleName : QString()) + u'|' + f->FieldCaption;
    f->ReadOnlyFlag = true;
    f->PrintFlag = false;
    f->RequiredFlag = false;
    // Passing false clears the use type, as the quantity copy does; price copies keep theirs.
    if (!keepUseType)
        ClearModuleFieldUseType(*f);
    return f;
}

bool AddOrderDetailStandardFields(TModuleMetadata &md, TModuleClass &m, const TFieldRowSet &rows)
{
    // The serial starts at 0 and runs through both branches below.
    TDetailBuilder b{md, m};
    b.sharesParent = SharesParentDetailTable(md, m);
    const std::vector<int> &detailRows = rows.Rows(m.ModuleNo, kDetail);
    // The key pair is added only when the detail has no source module.
    if (m.DetailSourceModuleNo == 0)
        b.addKeyFields();
    // Account modules put the detail rows from the server before the standard fields; others put
    // them after, so field order by serial differs.
    if (m.ModuleUseTypeCode == u"Account") {
        AddServerFieldRows(md, b.serial, rows, detailRows);
        b.addFieldsByUseType();
    } else {
        b.addFieldsByUseType();
        AddServerFieldRows(md, b.serial, rows, detailRows);
    }
    // Records whether table 2 ended up with any field at all.
    m.HavingDetailField = md.Fields.GetLastModuleField(m.ModuleNo, kDetail) != nullptr;
    // Always true.
    return true;
}
