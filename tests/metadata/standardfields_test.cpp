#include "metadata/core/approvalfieldlists.h"
#include "metadata/core/metadatabuilder.h"
#include "metadata/core/moduleroles.h"
#include "tests/metadata/fixturemetadatasuite.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

using namespace MetadataFixture;

namespace {

// One line per field: serial, name, data type, use type, flags, reference, caption.
// Flags: V visible, R in reports, P printed, E edit control, Q required, O read-only,
// S searched, G grouped, U summed, F finance, T temporary, B bold, M main-table value,
// K unique.
QString dumpTable(const TModuleMetadata &md, int32_t moduleNo, int32_t tableNo)
{
    QString out;
    for (const TModuleFieldClass *f : md.Fields.TableFields(moduleNo, tableNo)) {
        const std::pair<bool, char> flags[] = {
            {f->VisibleFlag, 'V'},  {f->ReportVisibleFlag, 'R'}, {f->PrintFlag, 'P'},   {f->EditFlag, 'E'},
            {f->RequiredFlag, 'Q'}, {f->ReadOnlyFlag, 'O'},      {f->SearchFlag, 'S'},  {f->GroupByFlag, 'G'},
            {f->SumFlag, 'U'},      {f->FinanceFieldFlag, 'F'},  {f->IsTempField, 'T'}, {f->BoldFlag, 'B'},
            {f->IsMainTableField, 'M'}, {f->IsUnique, 'K'}};
        QString flagText;
        for (const auto &[on, letter] : flags)
            flagText += on ? QChar::fromLatin1(letter) : u'-';
        QString ref;
        if (f->RefModuleNo > 0)
            ref = QStringLiteral(" ref=%1[%2]").arg(md.Modules.GetModuleCodeByNo(f->RefModuleNo), f->KeyFieldName);
        else if (!f->KeyFieldName.isEmpty())
            ref = QStringLiteral(" key=") + f->KeyFieldName;
        if (!f->OriFieldName.isEmpty())
            ref += QStringLiteral(" ori=") + f->OriFieldName;
        if (!f->KeyFieldNameTableAlias.isEmpty())
            ref += QStringLiteral(" alias=") + f->KeyFieldNameTableAlias;
        if (!f->DefaultValue.isEmpty())
            ref += QStringLiteral(" default=") + f->DefaultValue;
        out += QStringLiteral("%1 %2 %3 %4 %5 %6 %7%8 \"%9\"\n")
                   .arg(f->SerialNo)
                   .arg(f->FieldName, f->FieldDataTypeCode.isEmpty() ? QStringLiteral("-") : f->FieldDataTypeCode,
                        f->FieldUseTypeCode.isEmpty() ? QStringLiteral("-") : f->FieldUseTypeCode,
                        f->ControlTypeCode.isEmpty() ? QStringLiteral("-") : f->ControlTypeCode,
                        f->OperatorTypeCode.isEmpty() ? QStringLiteral("-") : f->OperatorTypeCode, flagText, ref,
                        f->FieldCaption);
    }
    return out;
}

QString goldenFolder()
{
    return fixtureFolder() + QStringLiteral("../standardfields/");
}

// Compares with the golden file; TESMORA_UPDATE_GOLDEN=1 rewrites it instead (review the
// difference before keeping it).
void expectGolden(const QString &name, const QString &text)
{
    const QString path = goldenFolder() + name + QStringLiteral(".txt");
    if (qEnvironmentVariableIsSet("TESMORA_UPDATE_GOLDEN")) {
        QDir().mkpath(goldenFolder());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8());
        return;
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << "missing golden file " << path.toStdString();
    EXPECT_EQ(text.toStdString(), QString::fromUtf8(f.readAll()).toStdString()) << name.toStdString();
}

class StandardFieldsTest : public TFixtureMetadataSuite {
protected:
    const TModuleClass &module(const char *code) { return *md->Modules.GetModuleByCode(QString::fromLatin1(code)); }
};

TEST_F(StandardFieldsTest, GoldenDumpsOfEveryRule)
{
    const std::pair<const char *, int> tables[] = {
        // base data: generated key/code/name, stock, material view, component, process
        {"frmGoods", 1},
        {"frmColor", 1},
        {"frmGoodsSKU", 1},
        {"frmInventory", 1},
        {"frmPurchasedMaterial", 1},
        {"frmGoodsComponent", 1},
        {"frmGoodsManufactureProcess", 1},
        {"frmModule", 1},
        // order headers and details
        {"frmPurchaseOrder", 1},
        {"frmPurchaseOrder", 2},
        {"frmSaleOrder", 1},
        {"frmSaleOrder", 2},
        {"frmPurchaseReturnOrder", 1},
        {"frmPurchaseReturnOrder", 2},
        {"frmTransferAccountOrder", 1},
        {"frmTransferAccountOrder", 2},
        {"frmSaleInvoiceOrder", 1},
        {"frmSaleInvoiceOrder", 2},
        {"frmGoodsManufactureProcessOrder", 1},
        {"frmGoodsManufactureProcessOrder", 2},
    };
    for (const auto &[code, table] : tables) {
        SCOPED_TRACE(code);
        const TModuleClass *m = md->Modules.GetModuleByCode(QString::fromLatin1(code));
        ASSERT_NE(m, nullptr);
        expectGolden(QStringLiteral("%1.%2").arg(QString::fromLatin1(code)).arg(table), dumpTable(*md, m->ModuleNo, table));
    }
}

TEST_F(StandardFieldsTest, RulesThatMatter)
{
    // Generated code of frmGoods is unique and required; that of frmWarehouse is neither.
    const TModuleFieldClass *goodsCode = md->Fields.GetModuleField(module("frmGoods").ModuleNo, 1, QStringLiteral("GoodsCode"));
    ASSERT_NE(goodsCode, nullptr);
    EXPECT_TRUE(goodsCode->IsUnique && goodsCode->RequiredFlag);
    const TModuleFieldClass *warehouseCode =
        md->Fields.GetModuleField(module("frmWarehouse").ModuleNo, 1, QStringLiteral("WarehouseCode"));
    ASSERT_NE(warehouseCode, nullptr);
    EXPECT_FALSE(warehouseCode->IsUnique || warehouseCode->RequiredFlag);
    // One hidden name variant per language besides Chinese follows the name.
    const TModuleFieldClass *english =
        md->Fields.GetModuleField(module("frmColor").ModuleNo, 1, QStringLiteral("ColorName_English"));
    ASSERT_NE(english, nullptr);
    EXPECT_FALSE(english->VisibleFlag);
    // A system module gets no business fields; rows with their own key get no generated key.
    EXPECT_FALSE(md->Fields.ModuleFieldExists(1, 1, QStringLiteral("Remark")));
    EXPECT_FALSE(md->Fields.ModuleFieldExists(1, 1, QStringLiteral("ModuleCode_English")));
    // Prefixed header fields of the sale order; unprefixed order number and date.
    const TModuleClass &sale = module("frmSaleOrder");
    for (const char *name : {"OrderNo", "OrderDate", "SaleCreatorNo", "SaleAuditFlag", "SaleStateNo"})
        EXPECT_TRUE(md->Fields.ModuleFieldExists(sale.ModuleNo, 1, QString::fromLatin1(name))) << name;
    EXPECT_EQ(sale.OrderDateField, u"OrderDate");
    EXPECT_EQ(sale.AuditFlagField, u"SaleAuditFlag");
    // Header totals from the detail's summed fields, with their roles.
    EXPECT_EQ(sale.SumQuantityField, u"SumSaleQuantity");
    EXPECT_EQ(sale.SumAmountField, u"SumSaleAmount");
    // A stock order with a partner trades and delivers.
    EXPECT_TRUE(sale.IsTrade);
    EXPECT_TRUE(sale.NeedDelivery);
    EXPECT_EQ(sale.OrderTotalAmountField, u"SaleTotalAmount");
    // Stock-in prices are finance fields, stock-out ones are not.
    const TModuleClass &purchase = module("frmPurchaseOrder");
    EXPECT_TRUE(md->Fields.GetModuleField(purchase.ModuleNo, 2, QStringLiteral("Price"))->FinanceFieldFlag);
    EXPECT_FALSE(md->Fields.GetModuleField(sale.ModuleNo, 2, QStringLiteral("SalePrice"))->FinanceFieldFlag);
    EXPECT_EQ(purchase.DetailFinanceFieldList, u"Price,PriceIncludeTax,PreTaxAmount,TaxAmount,Amount");
    EXPECT_TRUE(purchase.MasterFinanceFieldList.contains(u"TotalAmount"));
    // The return order is a return module and its price and quantity are not required.
    const TModuleClass &ret = module("frmPurchaseReturnOrder");
    EXPECT_TRUE(ret.IsReturnModule);
    EXPECT_FALSE(md->Fields.GetModuleField(ret.ModuleNo, 2, QStringLiteral("Price"))->RequiredFlag);
    EXPECT_FALSE(md->Fields.GetModuleField(ret.ModuleNo, 2, QStringLiteral("Quantity"))->RequiredFlag);
    // The SKU decides the detail keys.
    EXPECT_EQ(purchase.DetailUseKeyField, u"GoodsNo,ColorNo,SizeNo");
    EXPECT_EQ(purchase.DetailUseKeyModuleNo, module("frmGoodsSKU").ModuleNo);
    // Account orders: rows before the standard detail fields; transfer target account.
    const TModuleClass &transfer = module("frmTransferAccountOrder");
    EXPECT_EQ(md->Fields.TableFields(transfer.ModuleNo, 2).at(2)->FieldName, u"Purpose");
    EXPECT_EQ(transfer.ToAccountNoField, u"ToAccountNo");
    EXPECT_EQ(transfer.AccountPaymentAmountField, u"Amount");
    EXPECT_EQ(transfer.ToAccountPaymentAmountField, u"Amount");
    // The material view reads frmMaterial's table under its source type.
    const TModuleClass &view = module("frmPurchasedMaterial");
    EXPECT_EQ(view.DataSourceModuleNo, module("frmMaterial").ModuleNo);
    EXPECT_EQ(md->SQLs.GetModuleSQL(view.ModuleNo, 1)->SQLCondition, u"MaterialSourceTypeNo=1");
    EXPECT_EQ(module("frmMaterial").SubDataModuleNoList, QList<int32_t>({view.ModuleNo}));
    // The process order shows its current process in the header.
    const TModuleClass &process = module("frmGoodsManufactureProcessOrder");
    EXPECT_EQ(process.ManufactureCurrentProcessNoField, u"CurrentManufactureProcessNo");
    EXPECT_EQ(process.DetailUseKeyField, u"ManufactureProcessNo");
    // The stock module's quantity role and the pending quantities.
    const TModuleClass &stock = module("frmInventory");
    EXPECT_EQ(stock.InventoryQuantityField, u"Quantity");
    EXPECT_EQ(stock.WarehouseNoField, u"WarehouseNo");
    EXPECT_TRUE(md->Fields.ModuleFieldExists(stock.ModuleNo, 1, GetPendingQuantityField(-1)));
    EXPECT_EQ(GetPendingQuantityField(0), u"");
}

TEST_F(StandardFieldsTest, ApprovalGridFieldLists)
{
    QStringList names;
    for (const auto &f : md->AuditProcedureFieldList)
        names << f->FieldName;
    EXPECT_EQ(names.join(u','), u"OrderNo,SerialNo,AuditorNo,AuditorName,AuditorDepartmentName,AuditProcedureTypeNo,"
                                u"AuditProcedureTypeName,BackgroundColor,Remark,AuditFlag,AuditDate,AuditRemark,"
                                u"RejectEmployeeNo,RejectEmployeeName,RejectDate,RejectRemark");
    const TModuleFieldClass *department = FindAuditProcedureField(*md, QStringLiteral("AuditorDepartmentName"));
    ASSERT_NE(department, nullptr);
    EXPECT_EQ(department->FieldCaption, u"部门");       // the template's caption
    EXPECT_EQ(department->RefModuleNo, module("frmEmployee").ModuleNo); // the auditor's reference
    const TModuleFieldClass *reject = FindAuditProcedureField(*md, QStringLiteral("RejectEmployeeName"));
    EXPECT_EQ(reject->FieldCaption, u"拒绝人");
    EXPECT_EQ(reject->KeyFieldName, u"RejectEmployeeNo");
    EXPECT_FALSE(reject->VisibleFlag);
    EXPECT_EQ(FindAuditProcedureField(*md, QStringLiteral("BackgroundColor"))->FieldDataTypeCode, u"");
    names.clear();
    for (const auto &f : md->AuditRecordFieldList)
        names << f->FieldName;
    EXPECT_EQ(names.join(u','), u"OrderNo,SerialNo,AuditorNo,AuditorName,AuditFlag,RecordDate,Remark");
    EXPECT_EQ(md->AuditRecordFieldList.back()->ColumnWidth, 200);
}

TEST_F(StandardFieldsTest, FieldsOfEveryTableAreNumberedInOrder)
{
    for (int i = 0; i < md->Modules.Count(); ++i) {
        const TModuleClass &m = *md->Modules.At(i);
        for (int32_t table : {1, 2}) {
            int serial = 0;
            for (const TModuleFieldClass *f : md->Fields.TableFields(m.ModuleNo, table))
                EXPECT_EQ(f->SerialNo, ++serial) << m.ModuleCode.toStdString() << " " << f->FieldName.toStdString();
        }
    }
}

} // namespace
