// The rules of the standard fields and the built reports, each family asserted from its
// written rules on the metadata test account set. The golden dumps beside these tests
// catch any change; these assertions say which content is right, so a golden written
// from a wrong build cannot pass unnoticed.
#include "metadata/core/metadatabuilder.h"
#include "metadata/core/moduleroles.h"
#include "metadata/core/orderdetailstandardfields.h"
#include "tests/metadata/fixturemetadatasuite.h"

#include <gtest/gtest.h>

using namespace MetadataFixture;

namespace {

class StandardFieldRulesTest : public TFixtureMetadataSuite {
protected:
    static const TModuleClass &module(const QString &code)
    {
        const TModuleClass *m = md->Modules.GetModuleByCode(code);
        EXPECT_NE(m, nullptr) << code.toStdString();
        static const TModuleClass none;
        return m ? *m : none;
    }
    // The field, or an empty stand-in (after a failure naming it) so that the checks go on.
    static const TModuleFieldClass &field(const TModuleClass &m, int32_t table, const QString &name)
    {
        const TModuleFieldClass *f = md->Fields.GetModuleField(m.ModuleNo, table, name);
        EXPECT_NE(f, nullptr) << m.ModuleCode.toStdString() << "," << table << " has no " << name.toStdString();
        static const TModuleFieldClass none;
        return f ? *f : none;
    }
    static QStringList names(const TModuleClass &m, int32_t table)
    {
        QStringList out;
        for (const TModuleFieldClass *f : md->Fields.TableFields(m.ModuleNo, table))
            out << f->FieldName;
        return out;
    }
};

QString name(const char *text)
{
    return QString::fromUtf8(text);
}

// Base-data modules whose rows define no key: the generated key, code and name, one hidden
// copy of the name per further language, the business fields and the selection columns.
TEST_F(StandardFieldRulesTest, GeneratedKeyCodeAndNameOfBaseData)
{
    const struct {
        const char *code;
        bool uniqueCode, uniqueName;
    } cases[] = {
        {"frmColor", true, true},   {"frmSize", true, true},      {"frmCustomer", true, true},
        {"frmGoods", true, false},  {"frmSupplier", true, false}, {"frmWarehouse", false, false},
        {"frmDepartment", false, false}, {"frmEmployee", false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        const TModuleClass &m = module(name(c.code));
        const QStringList all = names(m, 1);
        const QString t = m.TableName;
        ASSERT_GE(all.size(), 10);
        EXPECT_EQ(all.mid(0, 5), (QStringList{QStringLiteral("CheckedFlag"), t + QStringLiteral("No"),
                                              t + QStringLiteral("Code"), t + QStringLiteral("Name"),
                                              t + QStringLiteral("Name_English")}));
        const TModuleFieldClass &check = field(m, 1, QStringLiteral("CheckedFlag"));
        EXPECT_EQ(check.FieldDataTypeCode, u"bit");
        EXPECT_EQ(check.ColumnWidth, 56);
        EXPECT_EQ(check.FieldCaption, u"选择");
        EXPECT_TRUE(check.IsTempField);

        const TModuleFieldClass &key = field(m, 1, t + QStringLiteral("No"));
        EXPECT_EQ(key.FieldDataTypeCode, m.ModuleRecordNoDataTypeCode.isEmpty() ? QStringLiteral("int") : m.ModuleRecordNoDataTypeCode);
        EXPECT_EQ(key.FieldUseTypeCode, u"PrimaryKey");
        EXPECT_EQ(key.FieldCaption, m.ModuleName + QStringLiteral("序号"));
        EXPECT_EQ(m.PrimaryKeyField, key.FieldName);

        const TModuleFieldClass &code = field(m, 1, t + QStringLiteral("Code"));
        EXPECT_EQ(code.FieldDataTypeCode, u"varchar(255)");
        EXPECT_EQ(code.FieldUseTypeCode, u"PrimaryCode");
        EXPECT_EQ(code.FieldCaption, m.ModuleName + QStringLiteral("编号"));
        EXPECT_EQ(code.ColumnWidth, 80);
        EXPECT_TRUE(code.VisibleFlag && code.EditFlag && code.SearchFlag);
        EXPECT_EQ(code.ReadOnlyFlag, m.ParentModuleNo == m.ModuleNo);
        EXPECT_EQ(code.IsUnique, c.uniqueCode);
        EXPECT_EQ(code.RequiredFlag, c.uniqueCode);
        EXPECT_EQ(code.ControlTypeCode, u"Text");
        EXPECT_EQ(code.OperatorTypeCode, u"**ABC**");

        const TModuleFieldClass &n = field(m, 1, t + QStringLiteral("Name"));
        EXPECT_EQ(n.FieldDataTypeCode, u"nvarchar(3072)");
        EXPECT_EQ(n.FieldUseTypeCode, u"PrimaryName");
        EXPECT_EQ(n.FieldCaption, m.ModuleName + QStringLiteral("名称"));
        EXPECT_EQ(n.ColumnWidth, 120);
        EXPECT_TRUE(n.VisibleFlag && n.EditFlag && n.RequiredFlag && n.SearchFlag);
        EXPECT_FALSE(n.ReadOnlyFlag);
        EXPECT_EQ(n.IsUnique, c.uniqueName);
        EXPECT_EQ(n.ControlTypeCode, u"Text");
        EXPECT_EQ(n.OperatorTypeCode, u"**ABC**");

        // The English copy: the name's properties, hidden, optional, not searched, no role,
        // and never unique (two records may share a translation or leave it empty).
        const TModuleFieldClass &english = field(m, 1, t + QStringLiteral("Name_English"));
        EXPECT_EQ(english.FieldDataTypeCode, n.FieldDataTypeCode);
        EXPECT_EQ(english.FieldCaption, n.FieldCaption);
        EXPECT_EQ(english.FieldUseTypeCode, u"");
        EXPECT_FALSE(english.VisibleFlag || english.RequiredFlag || english.SearchFlag || english.IsUnique);
        EXPECT_FALSE(md->Fields.ModuleFieldExists(m.ModuleNo, 1, t + QStringLiteral("Name_Chinese")));

        // The business fields close the table, then the last selection time.
        ASSERT_GE(all.size(), 5);
        EXPECT_EQ(all.mid(all.size() - 5),
                  (QStringList{QStringLiteral("Remark"), QStringLiteral("StopFlag"), QStringLiteral("CreateDate"),
                               QStringLiteral("EditDate"), QStringLiteral("SelectDatetime")}));
        const TModuleFieldClass &remark = field(m, 1, QStringLiteral("Remark"));
        EXPECT_EQ(remark.ColumnWidth, 152);
        EXPECT_EQ(remark.KeyFieldNameTableAlias, u"a");
        const TModuleFieldClass &stop = field(m, 1, QStringLiteral("StopFlag"));
        const bool employee = m.ModuleCode == u"frmEmployee";
        EXPECT_EQ(stop.FieldDataTypeCode, u"bit");
        EXPECT_EQ(stop.ColumnWidth, 48);
        EXPECT_EQ(stop.ControlTypeCode, u"CheckBox");
        EXPECT_EQ(stop.OperatorTypeCode, u"=");
        EXPECT_EQ(stop.FieldCaption, employee ? QStringLiteral("离职") : QStringLiteral("停用"));
        EXPECT_EQ(stop.VisibleFlag, employee);
        EXPECT_EQ(stop.EditFlag, employee);
        EXPECT_EQ(field(m, 1, QStringLiteral("CreateDate")).ColumnWidth, 120);
        EXPECT_EQ(field(m, 1, QStringLiteral("EditDate")).ColumnWidth, 120);
        const TModuleFieldClass &selected = field(m, 1, QStringLiteral("SelectDatetime"));
        EXPECT_EQ(selected.FieldDataTypeCode, u"datetime");
        EXPECT_EQ(selected.ColumnWidth, 120);
        EXPECT_EQ(selected.FieldCaption, u"最近选择时间");
        EXPECT_TRUE(selected.IsTempField && selected.ReadOnlyFlag);
        EXPECT_FALSE(selected.VisibleFlag);
        EXPECT_EQ(selected.FieldUseTypeNo, 0);
    }
}

// A system module (number up to 9999) whose rows hold its key gets the selection columns
// only: no generated key, code, name or language copies, no business fields.
TEST_F(StandardFieldRulesTest, SystemModuleGetsOnlyTheSelectionColumns)
{
    const TModuleClass &m = module(QStringLiteral("frmModule"));
    const QStringList all = names(m, 1);
    ASSERT_GE(all.size(), 2);
    EXPECT_EQ(all.front(), u"CheckedFlag");
    EXPECT_EQ(all.back(), u"SelectDatetime");
    for (const char *absent : {"Remark", "StopFlag", "CreateDate", "EditDate", "ModuleName_English", "ModuleNo_1"})
        EXPECT_FALSE(all.contains(name(absent))) << absent;
    EXPECT_EQ(all.count(QStringLiteral("ModuleNo")), 1);
}

// The stock module: warehouse, SKU triplets, then the stock figures in their fixed order.
TEST_F(StandardFieldRulesTest, StockModuleFields)
{
    const TModuleClass &m = module(QStringLiteral("frmInventory"));
    const QStringList all = names(m, 1);
    const QStringList expected{
        "CheckedFlag", "WarehouseNo", "WarehouseName", "SKU",      "GoodsNo",          "GoodsCode",
        "GoodsName",   "ColorNo",     "ColorName",     "SizeNo",   "SizeName",         "Quantity",
        "Amount",      "MinQuantityLimit", "MaxQuantityLimit", "WillOffQuantity", "WillToQuantity"};
    EXPECT_EQ(all.mid(0, expected.size()), expected);
    EXPECT_EQ(m.WarehouseNoField, u"WarehouseNo");
    const TModuleFieldClass &warehouse = field(m, 1, QStringLiteral("WarehouseName"));
    EXPECT_EQ(warehouse.RefModuleNo, module(QStringLiteral("frmWarehouse")).ModuleNo);
    EXPECT_TRUE(warehouse.ReadOnlyFlag && warehouse.PrintFlag);
    EXPECT_FALSE(warehouse.RequiredFlag);
    // Key fields of the triplets keep the key role and are read-only.
    for (const char *key : {"WarehouseNo", "GoodsNo", "ColorNo", "SizeNo"}) {
        EXPECT_EQ(field(m, 1, name(key)).FieldUseTypeCode, u"PrimaryKey") << key;
        EXPECT_TRUE(field(m, 1, name(key)).ReadOnlyFlag) << key;
    }
    // Only the goods part has a code; only the goods name is searched.
    const TModuleFieldClass &goodsCode = field(m, 1, QStringLiteral("GoodsCode"));
    EXPECT_EQ(goodsCode.ControlTypeCode, u"ComboBox");
    EXPECT_TRUE(goodsCode.ReadOnlyFlag && goodsCode.GroupByFlag && goodsCode.SearchFlag && goodsCode.ReportVisibleFlag);
    EXPECT_FALSE(goodsCode.EditFlag || goodsCode.RequiredFlag || goodsCode.IsUnique);
    EXPECT_EQ(goodsCode.KeyFieldName, u"GoodsNo");
    EXPECT_TRUE(field(m, 1, QStringLiteral("GoodsName")).SearchFlag);
    EXPECT_FALSE(field(m, 1, QStringLiteral("ColorName")).SearchFlag);
    EXPECT_FALSE(field(m, 1, QStringLiteral("SizeName")).SearchFlag);
    EXPECT_EQ(field(m, 1, QStringLiteral("GoodsName")).ControlTypeCode, u"PopUpBox");

    const TModuleFieldClass &quantity = field(m, 1, QStringLiteral("Quantity"));
    EXPECT_EQ(quantity.FieldCaption, u"库存数量");
    EXPECT_EQ(quantity.FieldUseTypeCode, u"InventoryQuantity");
    EXPECT_EQ(quantity.ColumnWidth, 72);
    EXPECT_TRUE(quantity.ReadOnlyFlag && quantity.BoldFlag && quantity.SearchFlag);
    EXPECT_FALSE(quantity.PrintFlag || quantity.EditFlag || quantity.RequiredFlag);
    EXPECT_EQ(quantity.OperatorTypeCode, u">=");
    EXPECT_EQ(m.InventoryQuantityField, u"Quantity");

    const TModuleFieldClass &amount = field(m, 1, QStringLiteral("Amount"));
    EXPECT_EQ(amount.FieldCaption, u"库存金额");
    EXPECT_EQ(amount.ColumnWidth, 80);
    EXPECT_TRUE(amount.ReadOnlyFlag && amount.FinanceFieldFlag);
    EXPECT_FALSE(amount.EditFlag);

    const std::pair<const char *, const char *> limits[] = {{"MinQuantityLimit", "库存数量下限"},
                                                           {"MaxQuantityLimit", "库存数量上限"}};
    for (const auto &[limit, caption] : limits) {
        const TModuleFieldClass &f = field(m, 1, name(limit));
        EXPECT_EQ(f.FieldCaption, name(caption));
        EXPECT_EQ(f.FieldUseTypeCode, u"");
        EXPECT_EQ(f.ColumnWidth, 72);
        EXPECT_EQ(f.EditFlag, !f.ReadOnlyFlag) << limit;
        EXPECT_FALSE(f.BoldFlag || f.SumFlag || f.PrintFlag || f.RequiredFlag) << limit;
    }
    const std::pair<const char *, const char *> pending[] = {{"WillOffQuantity", "待出库的数量"},
                                                            {"WillToQuantity", "待入库的数量"}};
    for (const auto &[pendingName, caption] : pending) {
        const TModuleFieldClass &f = field(m, 1, name(pendingName));
        EXPECT_EQ(f.FieldCaption, name(caption));
        EXPECT_EQ(f.ColumnWidth, 80);
        EXPECT_TRUE(f.ReadOnlyFlag);
        EXPECT_FALSE(f.EditFlag || f.RequiredFlag || f.BoldFlag || f.PrintFlag || f.SearchFlag) << pendingName;
        EXPECT_EQ(f.OperatorTypeCode, u"");
        EXPECT_EQ(f.FieldUseTypeCode, u"");
    }
}

// Order headers: the base fields with the module's prefix (never on the order number and
// date), the stock and people fields, the totals from the summed detail fields, the
// discount, expense and total of trading orders, and remark and print count last.
TEST_F(StandardFieldRulesTest, OrderHeaderFields)
{
    for (const char *code : {"frmPurchaseOrder", "frmSaleOrder", "frmPurchaseReturnOrder"}) {
        SCOPED_TRACE(code);
        const TModuleClass &m = module(name(code));
        const QString p = m.PrefFieldName;
        const QStringList all = names(m, 1);
        const QStringList base{"OrderNo",      "OrderDate",      "UserOrderNo", p + "CreatorNo", "CreatorName",
                               p + "CreateDate", p + "EditorNo", "EditorName",  p + "EditDate",  p + "AuditFlag",
                               p + "AuditorNo", "AuditorName",   p + "AuditDate", p + "TagNo",   p + "TagFlag",
                               p + "StateNo",  p + "WarehouseNo", p + "WarehouseName"};
        EXPECT_EQ(all.mid(0, base.size()), base);
        EXPECT_EQ(m.OrderDateField, u"OrderDate");
        EXPECT_EQ(m.CreatorNoField, p + QStringLiteral("CreatorNo"));
        EXPECT_EQ(m.AuditorNoField, p + QStringLiteral("AuditorNo"));
        EXPECT_EQ(m.AuditorNameField, u"AuditorName");
        EXPECT_EQ(m.AuditDateField, p + QStringLiteral("AuditDate"));
        EXPECT_EQ(m.TagNoField, p + QStringLiteral("TagNo"));
        EXPECT_EQ(m.TagFlagField, p + QStringLiteral("TagFlag"));
        EXPECT_EQ(m.StateNoField, p + QStringLiteral("StateNo"));
        EXPECT_EQ(m.WarehouseNoField, p + QStringLiteral("WarehouseNo"));
        for (const char *person : {"Creator", "Editor", "Auditor"})
            EXPECT_EQ(field(m, 1, name(person) + QStringLiteral("Name")).KeyFieldName, p + name(person) + QStringLiteral("No"));
        EXPECT_EQ(field(m, 1, p + QStringLiteral("AuditFlag")).FieldCaption, m.ModuleShortName + QStringLiteral("审核标志"));

        const TModuleFieldClass &warehouse = field(m, 1, p + QStringLiteral("WarehouseName"));
        EXPECT_EQ(warehouse.KeyFieldName, p + QStringLiteral("WarehouseNo"));
        EXPECT_EQ(warehouse.RefModuleNo, module(QStringLiteral("frmWarehouse")).ModuleNo);
        EXPECT_EQ(warehouse.OriFieldName, u"WarehouseName");
        EXPECT_TRUE(warehouse.CopyLastValue && warehouse.CopyLastValueByEmployee);
        for (const char *person : {"Department", "Employee"}) {
            const TModuleFieldClass &f = field(m, 1, name(person) + QStringLiteral("Name"));
            EXPECT_EQ(f.KeyFieldName, p + name(person) + QStringLiteral("No"));
            EXPECT_TRUE(f.CopyLastValue && f.CopyLastValueByEmployee) << person;
        }

        // One total per summed, stored detail field, in detail order and in one run.
        QStringList sums;
        for (const TModuleFieldClass *d : md->Fields.TableFields(m.ModuleNo, 2)) {
            if (!d->SumFlag || d->IsTempField)
                continue;
            sums << QStringLiteral("Sum") + d->FieldName;
            const TModuleFieldClass &s = field(m, 1, QStringLiteral("Sum") + d->FieldName);
            EXPECT_EQ(s.FieldCaption, d->FieldCaption);
            EXPECT_EQ(s.FieldDataTypeCode, d->FieldDataTypeCode);
            EXPECT_EQ(s.FinanceFieldFlag, d->FinanceFieldFlag) << s.FieldName.toStdString();
            EXPECT_TRUE(s.VisibleFlag && s.ReadOnlyFlag && s.SumFlag);
            EXPECT_FALSE(s.ReportVisibleFlag || s.EditFlag || s.RequiredFlag || s.PrintFlag);
            EXPECT_EQ(s.FieldUseTypeCode, u"");
            EXPECT_EQ(s.ColumnWidth, 56);
        }
        EXPECT_FALSE(sums.contains(QStringLiteral("SumCurrentInventoryQuantity")));
        const int first = int(all.indexOf(sums.value(0)));
        ASSERT_GE(first, 0);
        EXPECT_EQ(all.mid(first, sums.size()), sums);
        EXPECT_EQ(m.SumQuantityField, QStringLiteral("Sum") + p + QStringLiteral("Quantity"));
        EXPECT_EQ(m.SumAmountField, QStringLiteral("Sum") + p + QStringLiteral("Amount"));

        // Then the discount pair, the expense and total of a trade, the remark and count.
        const QStringList tail{p + "SumAmountDiscountRate", p + "SumAmountPricePercentage", p + "OtherExpense",
                               p + "TotalAmount", p + "Remark", p + "PrintedCount"};
        EXPECT_EQ(all.mid(first + sums.size()), tail);
        const TModuleFieldClass &rate = field(m, 1, p + QStringLiteral("SumAmountDiscountRate"));
        EXPECT_EQ(rate.FieldCaption, u"整单扣减率(%)");
        EXPECT_EQ(rate.FieldDataTypeCode, u"tinyint");
        EXPECT_EQ(rate.ColumnWidth, 48);
        EXPECT_TRUE(rate.VisibleFlag && rate.EditFlag && rate.IsMainTableField);
        EXPECT_FALSE(rate.IsTempField);
        const TModuleFieldClass &percentage = field(m, 1, p + QStringLiteral("SumAmountPricePercentage"));
        EXPECT_EQ(percentage.FieldCaption, u"整单价格百分比(%)");
        EXPECT_TRUE(percentage.IsTempField && percentage.EditFlag);

        // The trade's expense and total are finance fields exactly on a stock-in.
        EXPECT_TRUE(m.IsTrade);
        const bool stockIn = m.ModuleCode != u"frmSaleOrder";
        EXPECT_EQ(IsStockInModule(m), stockIn);
        const std::pair<const char *, const char *> trade[] = {{"OtherExpense", "其它费用"}, {"TotalAmount", "总金额"}};
        for (const auto &[tradeName, caption] : trade) {
            const TModuleFieldClass &f = field(m, 1, p + name(tradeName));
            EXPECT_EQ(f.FieldCaption, name(caption));
            EXPECT_EQ(f.FieldDataTypeCode, u"numeric(18,2)");
            EXPECT_EQ(f.ColumnWidth, 80);
            EXPECT_TRUE(f.VisibleFlag && f.ReportVisibleFlag && f.PrintFlag && f.EditFlag && f.IsMainTableField);
            EXPECT_EQ(f.ReadOnlyFlag, QByteArray(tradeName) == "TotalAmount");
            EXPECT_EQ(f.FinanceFieldFlag, stockIn) << tradeName;
        }
        EXPECT_EQ(m.OrderOtherExpenseField, p + QStringLiteral("OtherExpense"));
        EXPECT_EQ(m.OrderTotalAmountField, p + QStringLiteral("TotalAmount"));
    }
}

// Goods order details: keys, SKU triplets, quantity, stock figure, price and the tax and
// amount fields, shelf life, storage places, state and remark, with the prefix; on a
// stock-in every price and amount is a finance field, the tax rate never is.
TEST_F(StandardFieldRulesTest, GoodsOrderDetailFields)
{
    for (const char *code : {"frmPurchaseOrder", "frmSaleOrder", "frmPurchaseReturnOrder"}) {
        SCOPED_TRACE(code);
        const TModuleClass &m = module(name(code));
        const QString p = m.PrefFieldName;
        const QStringList expected{"OrderNo",          "SerialNo",        "SKU",
                                   "UniqueCode",       "GoodsCode",       "GoodsName",
                                   "UniqueCodeEnabled", "ColorName",      "SizeName",
                                   p + "Quantity",     "CurrentInventoryQuantity", p + "Price",
                                   p + "DiscountRate", "PricePercentage", p + "PriceIncludeTax",
                                   p + "PreTaxAmount", p + "TaxRate",     p + "TaxAmount",
                                   p + "Amount",       "ShelfLifeEnabled", "ShelfLifeDays",
                                   "ProductionDate",   "ExpirationDate",  "ExpirationFlag",
                                   p + "StorageLocationCodeQuantity", p + "DetailStateNo", p + "DetailRemark"};
        const QStringList all = names(m, 2);
        EXPECT_EQ(all.mid(0, expected.size()), expected);
        for (const char *key : {"OrderNo", "SerialNo"}) {
            const TModuleFieldClass &f = field(m, 2, name(key));
            EXPECT_FALSE(f.VisibleFlag || f.ReportVisibleFlag || f.PrintFlag) << key;
        }
        EXPECT_EQ(m.DetailUseKeyField, u"GoodsNo,ColorNo,SizeNo");
        EXPECT_EQ(m.DetailStateNoField, p + QStringLiteral("DetailStateNo"));

        const TModuleFieldClass &quantity = field(m, 2, p + QStringLiteral("Quantity"));
        EXPECT_EQ(quantity.RequiredFlag, !m.IsReturnModule);
        const TModuleFieldClass &price = field(m, 2, p + QStringLiteral("Price"));
        EXPECT_EQ(price.RequiredFlag, !m.IsReturnModule && !m.IsForeign);
        EXPECT_FALSE(field(m, 2, p + QStringLiteral("Amount")).RequiredFlag && m.IsReturnModule);

        // The stock figure takes its caption, type and width from the stock module's quantity.
        const TModuleClass &stock = module(QStringLiteral("frmInventory"));
        const TModuleFieldClass &stockQuantity = field(stock, 1, stock.InventoryQuantityField);
        const TModuleFieldClass &current = field(m, 2, QStringLiteral("CurrentInventoryQuantity"));
        EXPECT_EQ(current.FieldCaption, stockQuantity.FieldCaption);
        EXPECT_EQ(current.FieldDataTypeCode, stockQuantity.FieldDataTypeCode);
        EXPECT_EQ(current.ColumnWidth, stockQuantity.ColumnWidth);
        EXPECT_TRUE(current.ReadOnlyFlag && current.VisibleFlag && current.SumFlag && current.IsTempField);

        const bool stockIn = IsStockInModule(m);
        EXPECT_EQ(stockIn, m.ModuleCode != u"frmSaleOrder");
        for (const char *money : {"Price", "PriceIncludeTax", "PreTaxAmount", "TaxAmount", "Amount"})
            EXPECT_EQ(field(m, 2, p + name(money)).FinanceFieldFlag, stockIn) << money;
        EXPECT_FALSE(field(m, 2, p + QStringLiteral("TaxRate")).FinanceFieldFlag);
        EXPECT_FALSE(field(m, 2, p + QStringLiteral("Quantity")).FinanceFieldFlag);
    }
}

// Account details: the server's rows first, then account, transfer target, paid amount and
// the payment fields; invoice details in their fixed order with the invoice amount.
TEST_F(StandardFieldRulesTest, AccountAndInvoiceDetailFields)
{
    const TModuleClass &transfer = module(QStringLiteral("frmTransferAccountOrder"));
    const QStringList all = names(transfer, 2);
    EXPECT_EQ(all, (QStringList{"OrderNo", "SerialNo", "Purpose", "AccountNo", "AccountName", "ToAccountNo",
                                "ToAccountName", "Amount", "PaymentHandlerNo", "PaymentHandlerName", "PaymentDate",
                                "DetailStateNo", "DetailRemark"}));
    EXPECT_EQ(transfer.DetailUseKeyField, u"AccountNo");
    EXPECT_EQ(field(transfer, 2, QStringLiteral("AccountName")).KeyFieldName, u"AccountNo");
    const TModuleFieldClass &toNo = field(transfer, 2, QStringLiteral("ToAccountNo"));
    EXPECT_EQ(toNo.FieldCaption, u"转入账户序号");
    EXPECT_EQ(toNo.FieldUseTypeCode, u"ToAccountNo");
    const TModuleFieldClass &toName = field(transfer, 2, QStringLiteral("ToAccountName"));
    EXPECT_EQ(toName.FieldCaption, u"转入账户名称");
    EXPECT_EQ(toName.KeyFieldName, u"ToAccountNo");
    const TModuleFieldClass &paid = field(transfer, 2, QStringLiteral("Amount"));
    EXPECT_EQ(paid.FieldUseTypeCode, u"AccountPaymentAmount");
    EXPECT_EQ(paid.FieldCaption, u"支付金额");
    EXPECT_TRUE(paid.RequiredFlag);

    const TModuleClass &invoice = module(QStringLiteral("frmSaleInvoiceOrder"));
    EXPECT_EQ(names(invoice, 2),
              (QStringList{"OrderNo", "SerialNo", "InvoiceTypeName", "InvoiceCode", "InvoiceNo", "Amount", "InvoiceYear",
                           "InvoiceDate", "TaxBureauTypeName", "TaxRegionName", "TaxIndustryName",
                           "InvoiceCheckResultTypeName", "InvoiceCheckResult", "DetailStateNo", "DetailRemark"}));
    const TModuleFieldClass &invoiced = field(invoice, 2, QStringLiteral("Amount"));
    EXPECT_EQ(invoiced.FieldUseTypeCode, u"InvoiceAmount");
    EXPECT_EQ(invoiced.FieldCaption, u"发票金额");
}

// Process orders: the current process in the header, the process key, code and name in the
// detail, then quantity, price, amount, the time fields and the planned finish date.
TEST_F(StandardFieldRulesTest, ManufactureProcessOrderFields)
{
    const TModuleClass &m = module(QStringLiteral("frmGoodsManufactureProcessOrder"));
    const TModuleClass &process = module(QStringLiteral("frmManufactureProcess"));
    EXPECT_EQ(m.ManufactureCurrentProcessNoField, QStringLiteral("Current") + process.PrimaryKeyField);
    const TModuleFieldClass &current = field(m, 1, QStringLiteral("Current") + process.PrimaryNameField);
    EXPECT_EQ(current.KeyFieldName, m.ManufactureCurrentProcessNoField);
    EXPECT_EQ(current.RefModuleNo, process.ModuleNo);
    EXPECT_EQ(current.FieldCaption, u"进行中的工序");
    EXPECT_TRUE(current.ReadOnlyFlag && current.ReportVisibleFlag);
    EXPECT_FALSE(current.RequiredFlag || current.GroupByFlag);
    const QStringList header = names(m, 1);
    EXPECT_EQ(header.indexOf(current.FieldName), header.indexOf(m.ManufactureCurrentProcessNoField) + 1);

    const QStringList expected{"OrderNo",
                               "SerialNo",
                               process.PrimaryKeyField,
                               process.PrimaryCodeField,
                               process.PrimaryNameField,
                               "Quantity",
                               "Price",
                               "DiscountRate",
                               "PricePercentage",
                               "Amount",
                               "ProcessTimeUnitName",
                               "ProcessTimeDuration"};
    const QStringList all = names(m, 2);
    EXPECT_EQ(all.mid(0, expected.size()), expected);
    EXPECT_EQ(all.contains(QStringLiteral("DetailPlanFinishDate")), !m.PlanFinishDateField.isEmpty());
    EXPECT_EQ(m.DetailUseKeyField, process.PrimaryKeyField);
    EXPECT_EQ(field(m, 2, process.PrimaryKeyField).FieldUseTypeCode, u"ManufactureProcessNo");
    for (const QString &ref : {process.PrimaryCodeField, process.PrimaryNameField}) {
        EXPECT_EQ(field(m, 2, ref).KeyFieldName, process.PrimaryKeyField);
        EXPECT_EQ(field(m, 2, ref).RefModuleNo, process.ModuleNo);
    }
    // Not a stock order: no tax fields, no finance fields.
    EXPECT_FALSE(all.contains(QStringLiteral("PriceIncludeTax")));
    EXPECT_FALSE(field(m, 2, QStringLiteral("Price")).FinanceFieldFlag);
}

// Report columns copied from order fields: read-only, printed, optional, shown, with the
// source's finance flag and the source module; header columns never summed.
TEST_F(StandardFieldRulesTest, ReportColumnsCopyTheirOrderFields)
{
    const struct {
        const char *report, *source;
        bool unionReport;
    } cases[] = {{"frmReportPurchaseOrder", "frmPurchaseOrder", true}, {"frmReportSaleOrder", "frmSaleOrder", false}};
    const QStringList madeColumns{"ModuleName", "OrderYear", "OrderMonth", "OrderDay", "GoodsTypeCode", "GoodsTypeName"};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.report);
        const TModuleClass &r = module(name(c.report));
        const TModuleClass &m = module(name(c.source));
        const QStringList all = names(r, 1);
        // Date groups on every built report; the module name first on a union.
        const QStringList lead = c.unionReport ? QStringList{"ModuleName", "OrderYear", "OrderMonth", "OrderDay"}
                                               : QStringList{"OrderYear", "OrderMonth", "OrderDay"};
        EXPECT_EQ(all.mid(0, lead.size()), lead);
        QStringList once = all;
        EXPECT_EQ(once.removeDuplicates(), 0) << "each name once per report";
        int copied = 0;
        for (const TModuleFieldClass *f : md->Fields.TableFields(r.ModuleNo, 1)) {
            if (madeColumns.contains(f->FieldName) || f->FieldName.startsWith(u"Statistics"))
                continue;
            SCOPED_TRACE(f->FieldName.toStdString());
            const TModuleFieldClass *header = md->Fields.GetModuleField(m.ModuleNo, 1, f->FieldName);
            const TModuleFieldClass *source = header ? header : md->Fields.GetModuleField(m.ModuleNo, 2, f->FieldName);
            ASSERT_NE(source, nullptr);
            ++copied;
            EXPECT_TRUE(source->ReportVisibleFlag);
            EXPECT_TRUE(f->ReadOnlyFlag && f->PrintFlag && f->VisibleFlag);
            EXPECT_FALSE(f->RequiredFlag);
            EXPECT_EQ(f->FinanceFieldFlag, source->FinanceFieldFlag);
            EXPECT_EQ(f->SourceModuleNo, m.ModuleNo);
            if (header)
                EXPECT_FALSE(f->SumFlag);
            if (c.unionReport)
                EXPECT_EQ(f->KeyFieldNameTableAlias, u"a");
            else
                EXPECT_EQ(f->KeyFieldNameTableAlias, header ? QStringLiteral("a") : QStringLiteral("b"));
        }
        // Every report-visible order field is there. A union matches fields by their role, and
        // a key's role selects the name field that shows it, so there the name stands for it.
        for (int32_t table : {1, 2})
            for (const TModuleFieldClass *f : md->Fields.TableFields(m.ModuleNo, table)) {
                if (!f->ReportVisibleFlag || f->IsTempField)
                    continue;
                if (c.unionReport && md->Fields.GetModuleFieldByKeyFieldName(m.ModuleNo, table, f->FieldName))
                    continue;
                EXPECT_TRUE(all.contains(f->FieldName)) << f->FieldName.toStdString();
            }
        EXPECT_GT(copied, 20);
        // The goods type follows the goods name.
        EXPECT_EQ(all.indexOf(QStringLiteral("GoodsTypeCode")), all.indexOf(QStringLiteral("GoodsName")) + 1);
        EXPECT_EQ(all.indexOf(QStringLiteral("GoodsTypeName")), all.indexOf(QStringLiteral("GoodsName")) + 2);
    }
}

// The statistics columns of a union report: one after the quantity and one after the amount,
// signed by the module's stock flag (stock out negates the quantity, stock in the amount),
// with the source's finance flag.
TEST_F(StandardFieldRulesTest, UnionReportStatisticsColumns)
{
    const TModuleClass &r = module(QStringLiteral("frmReportPurchaseOrder"));
    const QStringList all = names(r, 1);
    EXPECT_EQ(all.indexOf(QStringLiteral("StatisticsQuantity")), all.indexOf(QStringLiteral("Quantity")) + 1);
    EXPECT_EQ(all.indexOf(QStringLiteral("StatisticsAmount")), all.indexOf(QStringLiteral("Amount")) + 1);
    EXPECT_TRUE(field(r, 1, QStringLiteral("StatisticsAmount")).FinanceFieldFlag);
    EXPECT_FALSE(field(r, 1, QStringLiteral("StatisticsQuantity")).FinanceFieldFlag);
    const QString from = md->SQLs.GetModuleSQL(r.ModuleNo, 1)->TableName;
    const QStringList parts = from.split(QStringLiteral(" union all "));
    ASSERT_EQ(parts.size(), 2) << from.toStdString();
    // The purchase (stock in): quantity as it is, amount negated.
    EXPECT_TRUE(parts[0].contains(QStringLiteral(",Quantity as StatisticsQuantity,"))) << parts[0].toStdString();
    EXPECT_TRUE(parts[0].contains(QStringLiteral(",-Amount as StatisticsAmount,"))) << parts[0].toStdString();
    // Its return (stock out): quantity negated, amount as it is; only rows with a quantity.
    EXPECT_TRUE(parts[1].contains(QStringLiteral(",-Quantity as StatisticsQuantity,"))) << parts[1].toStdString();
    EXPECT_TRUE(parts[1].contains(QStringLiteral(",Amount as StatisticsAmount,"))) << parts[1].toStdString();
    EXPECT_TRUE(parts[1].contains(QStringLiteral(" and Quantity<>0"))) << parts[1].toStdString();
    EXPECT_FALSE(parts[0].contains(QStringLiteral("Quantity<>0")));
}

// The stock-movement report over every goods order that moves stock, and the warehouse
// profit: sales and their returns on the out side, purchases and their returns on the in
// side, each return with its own order only.
TEST_F(StandardFieldRulesTest, MovementReportsTakeTheirModules)
{
    const TModuleClass &warehouse = module(QStringLiteral("frmReportWarehouse"));
    const QString from = md->SQLs.GetModuleSQL(warehouse.ModuleNo, 1)->TableName;
    QStringList moving;
    for (const auto &m : md->Modules.Items())
        if (m->ModuleTypeCode == u"Order" && m->ModuleUseTypeCode == u"Goods" && m->UpdateInventoryFlag != 0)
            moving << m->TableName;
    EXPECT_EQ(moving.size(), 4);
    EXPECT_EQ(from.count(QStringLiteral(" union all ")), moving.size() - 1) << from.toStdString();
    for (const QString &table : moving)
        EXPECT_TRUE(from.contains(u' ' + table + QStringLiteral(" a"))) << table.toStdString();
    EXPECT_EQ(names(warehouse, 1).value(0), u"ModuleName");

    const TModuleClass &profit = module(QStringLiteral("frmReportWarehouseProfit"));
    const QString text = md->SQLs.GetModuleSQL(profit.ModuleNo, 1)->TableName;
    const int split = int(text.indexOf(QStringLiteral(" ) a\r\n left join (")));
    ASSERT_GT(split, 0) << text.toStdString();
    const QString out = text.left(split), in = text.mid(split);
    EXPECT_TRUE(out.contains(QStringLiteral("as OffQuantity")) && in.contains(QStringLiteral("as ToQuantity")));
    for (const char *table : {" SaleOrder a", " SaleReturnOrder a"}) {
        EXPECT_TRUE(out.contains(name(table))) << table;
        EXPECT_FALSE(in.contains(name(table))) << table;
    }
    for (const char *table : {" PurchaseOrder a", " PurchaseReturnOrder a"}) {
        EXPECT_TRUE(in.contains(name(table))) << table;
        EXPECT_FALSE(out.contains(name(table))) << table;
    }
}

} // namespace
