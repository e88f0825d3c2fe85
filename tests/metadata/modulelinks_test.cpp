#include "metadata/core/modulelinks.h"
#include "metadata/core/rolefields.h"
#include "tests/metadata/metadatafixture.h"

#include <gtest/gtest.h>

using namespace MetadataFixture;

namespace {

// A small account set: a sale order with its payment, return and finish sub-modules, a
// purchase order whose payment sub-module is numbered below it, and a few maps.
class ModuleLinksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        addModule(md, 1000, "frmMapTrade", "Map");
        addModule(md, 1100, "frmMapSale", "Map");
        addModule(md, 1110, "frmMapSaleDetail", "Map");
        addModule(md, 2000, "frmMapSupplyChainManagement", "Map");
        addModule(md, 20090, "frmPurchasePay", "Order", [](TModuleClass &m) {
            m.ParentModuleNo = 20200;
            m.UpdateAccountFlag = -1;
        });
        addModule(md, 20100, "frmSaleOrder", "Order", [](TModuleClass &m) {
            m.ModuleUseTypeCode = QStringLiteral("Goods");
            m.UpdateInventoryFlag = -1;
            m.ReportModuleNo = 30100;
        });
        addModule(md, 20101, "frmSaleReturnOrder", "Order", [](TModuleClass &m) {
            m.ParentModuleNo = 20100;
            m.ModuleUseTypeCode = QStringLiteral("Goods");
            m.UpdateInventoryFlag = 1;
        });
        addModule(md, 20102, "frmSaleFinishOrder", "Order", [](TModuleClass &m) {
            m.ParentModuleNo = 20100;
            m.ModuleUseTypeCode = QStringLiteral("Goods");
            m.UpdateInventoryFlag = 1;
            m.PrefFieldName = QStringLiteral("Finish");
            m.IsPrimarySubModule = true;
        });
        addModule(md, 20103, "frmCustomerPayOrder", "Order", [](TModuleClass &m) {
            m.ParentModuleNo = 20100;
            m.UpdateAccountFlag = 1;
        });
        addModule(md, 20104, "frmSaleInvoice", "Order", [](TModuleClass &m) {
            m.ParentModuleNo = 20100;
            m.ModuleUseTypeCode = QStringLiteral("Invoice");
            m.UnfinishedParentReportModuleNo = 30200;
        });
        addModule(md, 20105, "frmDepositOrder", "Order", [](TModuleClass &m) {
            m.UpdateAccountFlag = 1;
            m.UpdateCustomerDepositAmountFlag = 1;
        });
        addModule(md, 20200, "frmPurchaseOrder", "Order");
        addModule(md, 20300, "frmSalePlanOrder", "Order");
        addModule(md, 30100, "frmReportSaleOrder", "Report");
    }
    TModuleClass &m(int no) { return *md.Modules.GetModuleByNo(no); }
    TModuleMetadata md;
};

TEST_F(ModuleLinksTest, PaymentReturnInvoiceAndPrimarySubModules)
{
    LinkAllModuleRelations(md);
    PropagateFinishRequirement(md);
    const TModuleClass &sale = m(20100);
    EXPECT_EQ(sale.SubModuleNoList, u"20101,20102,20103,20104");
    EXPECT_EQ(sale.PaymentModuleNo, 20103);
    EXPECT_TRUE(sale.PayOnTrade);
    EXPECT_EQ(sale.InvoiceModuleNo, 20104);
    EXPECT_EQ(sale.PrimarySubModuleNo, 20102);
    EXPECT_EQ(sale.ReturnModuleNo, 20101); // the "Finish" sub-module never is one
    EXPECT_TRUE(m(20101).IsReturnModule);
    EXPECT_FALSE(m(20102).IsReturnModule);
    EXPECT_TRUE(sale.QuantityNeedToBeFinished);
    EXPECT_TRUE(m(20103).PayOnTrade);   // the payment sub-module itself
    EXPECT_TRUE(m(20105).PayOnTrade);   // account and deposit flags equal
    EXPECT_FALSE(m(20101).PayOnTrade);
    EXPECT_EQ(md.CustomerPayOrderModule, &m(20103));
    EXPECT_EQ(md.PayToSupplierOrderModule, nullptr);

    // A sub-module numbered below its parent is cleared off again when the parent's own
    // turn comes: it is missing from the list and leaves PayOnTrade unset, while the
    // payment link stays.
    const TModuleClass &purchase = m(20200);
    EXPECT_EQ(purchase.SubModuleNoList, u"");
    EXPECT_FALSE(purchase.PayOnTrade);
    EXPECT_EQ(purchase.PaymentModuleNo, 20090);
}

TEST_F(ModuleLinksTest, ModulePathsFollowTheMapTree)
{
    TMetaTable rows = makeTable({{"ModuleNo", TFieldType::Integer}, {"SubModuleNo", TFieldType::Integer}},
                                {
                                    {1000, 1100},  // sub-map of the top-level map
                                    {1100, 1110},  // a map two levels down
                                    {1100, 20100}, // sale order on map 1100
                                    {1000, 20200}, // purchase order on the top-level map
                                    {1110, 20200}, // a second placement does not count
                                    {2000, 20300}, // the sale plan on the supply-chain map: skipped
                                    {1110, 20104},
                                    {1000, 99999}, // not registered: skipped
                                    {1000, 30100}, // the report is placed before its order links it
                                });
    BuildModulePaths(md, rows);
    EXPECT_EQ(m(20100).ModulePath, u"1000,1100");
    EXPECT_EQ(m(20200).ModulePath, u"1000");
    EXPECT_EQ(m(20104).ModulePath, u"1000,1100,1110");
    EXPECT_EQ(m(20300).ModulePath, u"");
    EXPECT_EQ(m(30100).ModulePath, u"1000"); // its own placement came first
    EXPECT_EQ(m(1100).ModulePath, u"");      // maps get no path

    // A report without a placement of its own takes its order's path.
    TModuleMetadata other;
    addModule(other, 1000, "frmMapTrade", "Map");
    addModule(other, 20100, "frmSaleOrder", "Order", [](TModuleClass &x) { x.ReportModuleNo = 30100; });
    addModule(other, 30100, "frmReportSaleOrder", "Report");
    BuildModulePaths(other, makeTable({{"ModuleNo", TFieldType::Integer}, {"SubModuleNo", TFieldType::Integer}},
                                      {{1000, 20100}}));
    EXPECT_EQ(other.Modules.GetModuleByNo(30100)->ModulePath, u"1000");
}

TEST_F(ModuleLinksTest, AMapCycleEndsTheUpwardWalk)
{
    TMetaTable rows = makeTable({{"ModuleNo", TFieldType::Integer}, {"SubModuleNo", TFieldType::Integer}},
                                {{1100, 1110}, {1110, 1100}, {1110, 20100}});
    BuildModulePaths(md, rows);
    EXPECT_EQ(m(20100).ModulePath, u"1100,1110");
}

TEST_F(ModuleLinksTest, SyncListsHoldOnlyOtherBusinessModules)
{
    addModule(md, 20001, "frmCustomer", "BaseData");
    addModule(md, 20002, "frmCity", "BaseData");
    addModule(md, 50, "frmSystemThing", "BaseData");
    addFields(md, 20100, 1, {"CustomerName", "SelfName", "ThingName"});
    auto setRef = [&](const char *name, int ref, const char *key) {
        TModuleFieldClass *f = md.Fields.GetModuleField(20100, 1, QString::fromLatin1(name));
        f->RefModuleNo = ref;
        f->KeyFieldName = QString::fromLatin1(key);
    };
    setRef("CustomerName", 20001, "CustomerNo");
    setRef("SelfName", 20100, "OrderNo");
    setRef("ThingName", 50, "ThingNo");
    addFields(md, 20001, 1, {"CustomerName"}, [](TModuleFieldClass &f) {
        f.RefModuleNo = 50; // a chain into a system module: never in the list
    });
    addFields(md, 20100, 2, {"CityName"}, [](TModuleFieldClass &f) { f.RefModuleNo = 20002; });
    BuildSyncRefModuleNoLists(md);
    EXPECT_EQ(m(20100).SyncRefModuleNoList, QList<int32_t>({20001})); // no detail SQL entry yet
    md.SQLs.RegisterModuleSQL(20100, 2);
    BuildSyncRefModuleNoLists(md);
    EXPECT_EQ(m(20100).SyncRefModuleNoList, QList<int32_t>({20001, 20002}));
}

TEST(RoleFields, KeysFinanceListsAndRolesFromUseTypes)
{
    TModuleMetadata md;
    TModuleClass &mod = addModule(md, 20010, "frmTransfer", "Order", [](TModuleClass &m) {
        m.UpdateInventoryFlag = 1;
    });
    struct TSpec {
        int table;
        const char *name, *useType;
        bool finance;
    } specs[] = {
        {1, "A", "PrimaryKey", false},  {1, "B", "PrimaryKey", false},    {1, "Amount", "SumAmount", true},
        {1, "Acc", "AccountNo", false}, {1, "Pay", "AccountPaymentAmount", false},
        {1, "To", "ToAccountNo", false},
        {2, "Qty", "Quantity", false},  {2, "Price", "Price", true},      {2, "Odd", "NoSuchRole", false},
    };
    md.Fields.CreateHash();
    int serial[3] = {0, 0, 0};
    for (const TSpec &s : specs) {
        TModuleFieldClass *f = md.Fields.AppendModuleField(20010, s.table, QString::fromLatin1(s.name), serial[s.table]);
        f->FieldUseTypeCode = QString::fromLatin1(s.useType);
        f->FinanceFieldFlag = s.finance;
    }
    SetModuleRoleFields(md, mod);
    EXPECT_EQ(mod.PrimaryKeyField, u"A,B");
    EXPECT_EQ(mod.FirstPrimaryKeyField, u"A");
    EXPECT_EQ(mod.SecondPrimaryKeyField, u"B");
    EXPECT_TRUE(mod.PrimaryKeyFieldIsMulti);
    EXPECT_EQ(mod.MasterFinanceFieldList, u"Amount");
    EXPECT_EQ(mod.DetailFinanceFieldList, u"Price");
    EXPECT_EQ(mod.SumAmountField, u"Amount");
    EXPECT_EQ(mod.ToAccountPaymentAmountField, u"Pay");
    EXPECT_EQ(mod.QuantityField, u"Qty");
    EXPECT_EQ(mod.InventoryQuantityField, u"Qty");
    EXPECT_EQ(mod.DetailTableRefKeyField, u"OrderNo");

    // Without a key field every key role is empty again.
    TModuleClass &bare = addModule(md, 20020, "frmBare", "BaseData");
    bare.PrimaryKeyField = QStringLiteral("stale");
    bare.PrimaryKeyFieldIsMulti = true;
    SetModuleRoleFields(md, bare);
    EXPECT_EQ(bare.PrimaryKeyField, u"");
    EXPECT_EQ(bare.FirstPrimaryKeyField, u"");
    EXPECT_FALSE(bare.PrimaryKeyFieldIsMulti);
    EXPECT_EQ(bare.InventoryQuantityField, u"");

    BuildAuditFlagFieldHash(md);
    EXPECT_TRUE(md.AuditFlagFieldHashBuilt);
}

} // namespace
