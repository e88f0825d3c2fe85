/*
 * Tests for the SQL text builders, run against a small set of module descriptors registered in
 * SetUp: a warehouse base-data module, a plan, sale and finish chain of orders, a sale return, a
 * purchase and an order without a warehouse. Most cases compare the built text exactly, including
 * its CRLF breaks and spacing. The union tests recover the participating modules by splitting the
 * union on its separator. The last test shows that the order-suggestion table is built on its
 * first lookup and then kept.
 */
#include "metadata/core/ordersuggestiontable.h"
#include "metadata/core/specialreportmodules.h"
#include "metadata/core/sqlfragments.h"
#include "tests/metadata/metadatafixture.h"

#include <gtest/gtest.h>

using namespace MetadataFixture;

namespace {

// Three generations of orders and a plain stock chain for the movement union.
class SqlFragmentsTest : public ::testing::Test {
protected:
    // Each module is added with a descriptor callback. Parents are named only by number, so the
    // chain 30003→30002→30001 and the return's parent 30002 must all be registered before any test
    // walks them.
    void SetUp() override
    {
        addModule(md, 20001, "frmWarehouse", "BaseData", [](TModuleClass &m) {
            m.TableName = QStringLiteral("Warehouse");
            m.PrimaryKeyField = QStringLiteral("WarehouseNo");
        });
        addModule(md, 30001, "frmPlan", "Order", [](TModuleClass &m) {
            order(m, "PlanOrder");
            m.QuantityField = QStringLiteral("Quantity");
        });
        addModule(md, 30002, "frmSale", "Order", [](TModuleClass &m) {
            order(m, "SaleOrder");
            m.ParentModuleNo = 30001;
            m.ParentOrderNoField = QStringLiteral("PlanOrderNo");
            // A flag of -1 makes the sale a stock-out, so its movement select negates quantity and
            // amount (-b.SaleQuantity, -b.SaleAmount) and emits "-1 as UpdateInventoryFlag".
            m.UpdateInventoryFlag = -1;
            m.QuantityField = QStringLiteral("SaleQuantity");
            m.PriceField = QStringLiteral("SalePrice");
            m.AmountField = QStringLiteral("SaleAmount");
            m.AuditFlagField = QStringLiteral("SaleAuditFlag");
        });
        addModule(md, 30003, "frmSaleFinish", "Order", [](TModuleClass &m) {
            order(m, "SaleFinishOrder");
            m.ParentModuleNo = 30002;
            m.ParentOrderNoField = QStringLiteral("SaleOrderNo");
            m.QuantityField = QStringLiteral("Quantity");
            m.AuditFlagField = QStringLiteral("AuditFlag");
        });
        addModule(md, 30004, "frmSaleReturn", "Order", [](TModuleClass &m) {
            order(m, "SaleReturnOrder");
            m.ParentModuleNo = 30002;
            // The flag is opposite to the parent sale's and IsReturnModule is set, which is why
            // 30004 joins 30002 in the direction -1 union.
            m.UpdateInventoryFlag = 1;
            m.IsReturnModule = true;
            m.QuantityField = QStringLiteral("Quantity");
            m.PriceField = QStringLiteral("Price");
            m.AmountField = QStringLiteral("Amount");
        });
        addModule(md, 30005, "frmPurchase", "Order", [](TModuleClass &m) {
            order(m, "PurchaseOrder");
            m.UpdateInventoryFlag = 1;
            m.QuantityField = QStringLiteral("Quantity");
            m.AmountField = QStringLiteral("Amount"); // no price field
        });
        addModule(md, 30006, "frmNoWarehouse", "Order", [](TModuleClass &m) {
            order(m, "Other");
            // With no warehouse field, 30006 moves stock but appears in none of the union
            // participant lists.
            m.WarehouseNoField.clear();
            m.UpdateInventoryFlag = 1;
        });
        // The finish order's detail quantity type is the type that the sub-module quantity join
        // casts its sum to: "cast(sum(b.Quantity) as numeric(18,3))".
        addFields(md, 30003, 2, {"Quantity"}, [](TModuleFieldClass &f) { f.FieldDataTypeCode = QStringLiteral("numeric(18,3)"); });
        // A header field on the sale that refers to module 20001 through WarehouseNo; the expected
        // sale movement select includes the matching "left join Warehouse w on
        // a.WarehouseNo=w.WarehouseNo".
        addFields(md, 30002, 1, {"WarehouseName"}, [](TModuleFieldClass &f) {
            f.KeyFieldName = QStringLiteral("WarehouseNo");
            f.RefModuleNo = 20001;
        });
    }
    // Shared shape of every order here: the detail table is the header table plus "Detail", and
    // the two-field detail key GoodsNo,ColorNo gives each join condition two "and" terms.
    static void order(TModuleClass &m, const char *table)
    {
        m.TableName = QString::fromLatin1(table);
        m.DetailTableName = m.TableName + QStringLiteral("Detail");
        m.ModuleUseTypeCode = QStringLiteral("Goods");
        m.WarehouseNoField = QStringLiteral("WarehouseNo");
        m.DetailUseKeyField = QStringLiteral("GoodsNo,ColorNo");
    }
    // Dereferences the lookup without a check, so it is called only with numbers registered in
    // SetUp.
    const TModuleClass &m(int no) { return *md.Modules.GetModuleByNo(no); }
    // gtest makes a new fixture for each test, so the in-place edits of module 30005 in
    // InventoryMovementSelect do not reach the other tests.
    TModuleMetadata md;
};

// Each case pairs built text with its exact expected string. With an empty alias,
// RefModuleLeftJoinText leaves a double space and qualifies the key with the table name. An
// unregistered module number or a module with no parent yields an empty string.
TEST_F(SqlFragmentsTest, JoinTextsAreExact)
{
    struct TCase {
        const char *name;
        QString text, expected;
    } cases[] = {
        {"left join", OrderLeftJoinText(m(30002), "a", "b"),
         " SaleOrder a\r\n Left join SaleOrderDetail b on a.OrderNo=b.OrderNo\r\n"},
        {"inner join", OrderInnerJoinText(m(30002), "q", "r"),
         " SaleOrder q\r\n inner join SaleOrderDetail r on q.OrderNo=r.OrderNo\r\n"},
        {"referenced module", RefModuleLeftJoinText(md, 20001, "a", "w"),
         "\r\n left join Warehouse w on a.WarehouseNo=w.WarehouseNo"},
        {"referenced module without alias", RefModuleLeftJoinText(md, 20001, "a", ""),
         "\r\n left join Warehouse  on a.WarehouseNo=Warehouse.WarehouseNo"},
        {"unregistered module", RefModuleLeftJoinText(md, 99999, "a", "w"), ""},
        {"parent order", ParentOrderLeftJoinText(md, m(30002), "q", "m"),
         " Left join PlanOrder m on q.PlanOrderNo=m.OrderNo"},
        {"no parent", ParentOrderLeftJoinText(md, m(30001), "q", "m"), ""},
        {"sub-query", BuildSubQueryJoin(md, m(30002), "a", "b", m(30003), "SUB", "o1"),
         "\r\n left join (\r\nSUB\r\n ) o1 on a.OrderNo=o1.SaleOrderNo and b.GoodsNo=o1.GoodsNo and b.ColorNo=o1.ColorNo"},
        {"select list", CoreSql::BuildSelectList("a", "GoodsNo,ColorNo"), "a.GoodsNo,a.ColorNo"},
        {"select list without alias", CoreSql::BuildSelectList("", "GoodsNo,ColorNo"), "GoodsNo,ColorNo"},
        {"join condition", CoreSql::BuildJoinCondition("a", "b", "GoodsNo,ColorNo"),
         "a.GoodsNo=b.GoodsNo and a.ColorNo=b.ColorNo"},
    };
    for (const TCase &c : cases) {
        // Names the failing case, because a single EXPECT_EQ inside the loop covers them all.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.text, c.expected);
    }
}

TEST_F(SqlFragmentsTest, ParentChainAndFinishedQuantities)
{
    // The walk gives aliases p0 to the starting module and then p1, p2 upward. Each step joins the
    // child's parent-number field to the parent's OrderNo, and lastAlias and top describe the
    // highest module reached.
    const TParentOrderChain follow = BuildParentOrderChain(md, nullptr, m(30003), true);
    EXPECT_EQ(follow.fromText, u"SaleFinishOrder p0\r\n \tleft join SaleOrder p1 on p0.SaleOrderNo=p1.OrderNo\r\n"
                               u" \tleft join PlanOrder p2 on p1.PlanOrderNo=p2.OrderNo");
    EXPECT_EQ(follow.lastAlias, u"p2");
    EXPECT_EQ(follow.top->ModuleCode, u"frmPlan");
    // Without following, the walk stops below a parent that has no parent of its own.
    const TParentOrderChain near = BuildParentOrderChain(md, nullptr, m(30003), false);
    EXPECT_EQ(near.lastAlias, u"p1");
    EXPECT_EQ(near.top->ModuleCode, u"frmSale");

    // The finished quantities are summed per grandparent order (p1.PlanOrderNo) and per detail
    // key, then joined back on OrderNo and on each key field.
    EXPECT_EQ(BuildSubModuleQuantityJoin(md, nullptr, m(30003), "a", "b", "c", "1"),
              u" join (\r\n  select p1.PlanOrderNo as OrderNo,b.GoodsNo,b.ColorNo\r\n"
              u"   ,cast(sum(b.Quantity) as numeric(18,3)) as Quantity\r\n"
              u"  from SaleFinishOrder p0\r\n \tleft join SaleOrder p1 on p0.SaleOrderNo=p1.OrderNo\r\n"
              u" \tleft join SaleFinishOrderDetail b on p0.OrderNo=b.OrderNo\r\n\r\n"
              u"  where p1.SaleOrderNo>0  and IsNull(p1.AuditFlag,0)=1\r\n"
              u"  group by p1.PlanOrderNo,b.GoodsNo,b.ColorNo\r\n"
              u" ) c on a.OrderNo=c.OrderNo\r\n   and b.GoodsNo=c.GoodsNo and b.ColorNo=c.ColorNo\r\n");
    // No quantity field in the sub-module's detail: nothing to join.
    EXPECT_EQ(BuildSubModuleQuantityJoin(md, nullptr, m(30002), "a", "b", "c", ""), u"");
}

TEST_F(SqlFragmentsTest, InventoryMovementSelect)
{
    // Key columns with no source field on the module become typed NULL casts, such as "cast(null
    // as int) as CustomerNo". The where clause combines the audit flag, the passed filter and the
    // scrap-warehouse exclusion.
    EXPECT_EQ(BuildInventoryMovementSelect(md, m(30002), true, QStringLiteral("WarehouseNo,CustomerNo,DepartmentNo"),
                                           QStringLiteral("a.OrderDate>'2024-01-01'"), false),
              u"select 30002 as ModuleNo,a.OrderNo as OrderNo,a.OrderDate as OrderDate,a.WarehouseNo as WarehouseNo,"
              u"a.WarehouseNo as WarehouseNo,cast(null as int) as CustomerNo,cast(null as int) as DepartmentNo,"
              u"cast(null as int) as EmployeeNo,a.SaleAuditFlag as AuditFlag,cast(null as datetime) as AuditDate,"
              u"cast(null as nvarchar(3072)) as Remark,b.GoodsNo as GoodsNo,b.ColorNo as ColorNo,b.SizeNo as SizeNo,"
              u"b.UniqueCode as UniqueCode,b.ProductionDate as ProductionDate,-b.SaleQuantity as Quantity,"
              u"b.SalePrice as Price,-b.SaleAmount as Amount,-1 as UpdateInventoryFlag\r\n"
              u" from  SaleOrder a\r\n inner join SaleOrderDetail b on a.OrderNo=b.OrderNo\r\n\r\n"
              u" left join Warehouse w on a.WarehouseNo=w.WarehouseNo\r\n"
              u" where a.SaleAuditFlag=1 and a.OrderDate>'2024-01-01' and IsNull(w.IsScrapWarehouse,0)=0\r\n");

    // The amount column follows the amount field: with a price but no amount field the
    // column is a NULL (never "+b." with no column), with an amount but no price it stays.
    struct TCase {
        // Each row gives the price and amount fields to set on module 30005 and the two columns
        // the select must then contain.
        const char *price, *amount, *priceColumn, *amountColumn;
    } cases[] = {
        {"Price", "Amount", "b.Price as Price", "+b.Amount as Amount"},
        {"", "Amount", "cast(null as numeric(18, 2)) as Price", "+b.Amount as Amount"},
        {"Price", "", "b.Price as Price", "cast(null as numeric(18, 2)) as Amount"},
        {"", "", "cast(null as numeric(18, 2)) as Price", "cast(null as numeric(18, 2)) as Amount"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(std::string(c.price) + "/" + c.amount);
        // Edits the fixture's purchase module in place. Each iteration overwrites both fields, so
        // one case does not carry over into the next.
        TModuleClass &p = *md.Modules.GetModuleByNo(30005);
        p.PriceField = QString::fromLatin1(c.price);
        p.AmountField = QString::fromLatin1(c.amount);
        const QString sql = BuildInventoryMovementSelect(md, p, false, QString(), QString(), true);
        EXPECT_TRUE(sql.contains(QString::fromLatin1(c.priceColumn))) << sql.toStdString();
        EXPECT_TRUE(sql.contains(QString::fromLatin1(c.amountColumn))) << sql.toStdString();
        // An empty field name must never leave a bare "b." column reference in the text.
        EXPECT_FALSE(sql.contains(QStringLiteral("b. as"))) << sql.toStdString();
    }
}

TEST_F(SqlFragmentsTest, MovementUnionParticipants)
{
    // Each union part begins with "select <ModuleNo> as ModuleNo", so its second space-separated
    // token is the module number. For example, "select 30002 as ModuleNo,…" yields "30002".
    auto participants = [&](int direction, bool returnsOnlyWithTheirOrders) {
        const QString text = BuildInventoryMovementUnion(md, QStringLiteral("Goods"), direction, QString(), true,
                                                         returnsOnlyWithTheirOrders);
        QStringList modules;
        for (const QString &part : text.split(QStringLiteral("\r\n union all \r\n"), Qt::SkipEmptyParts))
            modules << part.section(u' ', 1, 1);
        return modules.join(u',');
    };
    // Direction 1: the stock-in orders, and the stock-out orders that return one of them.
    EXPECT_EQ(participants(1, false), u"30004,30005");
    // Direction -1: the sale, then its return (its parent came first in the walk).
    EXPECT_EQ(participants(-1, false), u"30002,30004");
    // Both directions: every module that moves stock and has a warehouse.
    EXPECT_EQ(participants(0, false), u"30002,30004,30005");
    // For the profit figures a return counts only with its own order.
    EXPECT_EQ(participants(1, true), u"30005");
    // With returnsOnlyWithTheirOrders set, the return still appears on the out side next to its
    // sale, but it is dropped from the in side, where its sale is absent.
    EXPECT_EQ(participants(-1, true), u"30002,30004");
    // No registered module has the use type Material, so the union text is empty.
    EXPECT_EQ(BuildInventoryMovementUnion(md, QStringLiteral("Material"), 1, QString(), true), u"");
}

// A transfer's receiving half has the opposite flag and its sender as parent, like a return,
// but it is no return: in a one-direction union it never rides along with its sender.
TEST(MovementUnion, ATransferReceiptIsNoReturnOfItsSender)
{
    // Uses its own metadata because both halves share one table name, so the module number and
    // table cannot tell the union parts apart here.
    TModuleMetadata md;
    auto order = [](TModuleClass &m, int flag) {
        m.TableName = QStringLiteral("AllocateOutOrder");
        m.DetailTableName = QStringLiteral("AllocateOutOrderDetail");
        m.ModuleUseTypeCode = QStringLiteral("Goods");
        m.UpdateInventoryFlag = flag;
        m.QuantityField = QStringLiteral("Quantity");
    };
    addModule(md, 30001, "frmAllocateOutOrder", "Order", [&](TModuleClass &m) {
        order(m, -1);
        m.WarehouseNoField = QStringLiteral("WarehouseNo");
    });
    addModule(md, 30002, "frmAllocateInOrder", "Order", [&](TModuleClass &m) {
        order(m, 1);
        m.WarehouseNoField = QStringLiteral("FinishWarehouseNo");
        m.PrefFieldName = QStringLiteral("Finish");
        // A parent plus a flag opposite to the parent's is the same shape as the sale return in
        // the fixture, but IsReturnModule stays unset.
        m.ParentModuleNo = 30001;
    });
    // Identifies each part by its warehouse column: the text after " as OrderDate," up to the next
    // space. For example, ",a.OrderDate as OrderDate,a.WarehouseNo as …" yields "a.WarehouseNo".
    auto participants = [&](int direction, bool returnsOnlyWithTheirOrders) {
        QStringList warehouses;
        for (const QString &part : BuildInventoryMovementUnion(md, QStringLiteral("Goods"), direction, QString(), true,
                                                               returnsOnlyWithTheirOrders)
                                       .split(QStringLiteral("\r\n union all \r\n"), Qt::SkipEmptyParts))
            warehouses << part.section(QStringLiteral(" as OrderDate,"), 1).section(u' ', 0, 0);
        return warehouses.join(u',');
    };
    // The expected lists are the same in both modes, because only a return rides along with its
    // parent.
    for (bool withTheirOrders : {false, true}) {
        SCOPED_TRACE(withTheirOrders);
        EXPECT_EQ(participants(-1, withTheirOrders), u"a.WarehouseNo");
        EXPECT_EQ(participants(1, withTheirOrders), u"a.FinishWarehouseNo");
        EXPECT_EQ(participants(0, withTheirOrders), u"a.WarehouseNo,a.FinishWarehouseNo");
    }
}

TEST_F(SqlFragmentsTest, ReportExpressions)
{
    // Field a is the subtrahend, qualified by its own alias. Field b contributes its OriFieldName
    // under its alias, and the cast type comes from a.
    TModuleFieldClass a, b;
    a.FieldName = QStringLiteral("Quantity");
    a.KeyFieldNameTableAlias = QStringLiteral("b");
    a.FieldDataTypeCode = QStringLiteral("numeric(18,3)");
    b.FieldName = QStringLiteral("SaleOrderQuantity");
    b.OriFieldName = QStringLiteral("Quantity");
    b.KeyFieldNameTableAlias = QStringLiteral("c");
    // Wraps the difference in a case expression so that a zero difference shows as NULL.
    EXPECT_EQ(QuantityDifferenceExpression(a, b),
              u"cast((case when IsNull(c.Quantity,0)-IsNull(b.Quantity,0)=0 then null else "
              u"IsNull(c.Quantity,0)-IsNull(b.Quantity,0) end) as numeric(18,3))");
    // Without an alias on b, its column appears unqualified while a keeps "b.".
    b.KeyFieldNameTableAlias.clear();
    EXPECT_TRUE(QuantityDifferenceExpression(a, b).startsWith(u"cast((case when IsNull(Quantity,0)-IsNull(b.Quantity,0)"));
    EXPECT_EQ(CastAggregateColumn("int", "min", "o1", "OrderNo"), u"cast(min(o1.OrderNo) as int)");
    // A bit column is cast to int inside the aggregate and back to bit outside it, as SQL Server
    // does not take min or max of bit directly.
    EXPECT_EQ(CastAggregateColumn("bit", "max", "od1", "FinishFlag"), u"cast(max(cast(od1.FinishFlag as int)) as bit)");
}

TEST(OrderSuggestionTable, RowsAndMissingModules)
{
    TModuleMetadata md;
    addModule(md, 40001, "frmReportInventoryChangeAndPurchaseSuggestion", "Report");
    addModule(md, 40002, "frmReportInventoryChangeAndAllocationSuggestion", "Report");
    addModule(md, 30001, "frmPurchasePlanOrder", "Order", [](TModuleClass &m) {
        m.WarehouseNoField = QStringLiteral("WarehouseNo");
        m.SupplierNoField = QStringLiteral("SupplierNo");
    });
    addModule(md, 30002, "frmAllocateOutOrder", "Order", [](TModuleClass &m) {
        m.WarehouseNoField = QStringLiteral("OutWarehouseNo");
        m.PrimarySubModuleNo = 30003;
    });
    addModule(md, 30003, "frmAllocateInOrder", "Order", [](TModuleClass &m) { m.WarehouseNoField = QStringLiteral("InWarehouseNo"); });

    TOrderSuggestionTable table;
    OrderSuggestion_Property row;
    row.OrderModuleCode = QStringLiteral("untouched");
    // A report number with no row returns false and leaves the passed row unchanged. The lookup
    // has still built the table, as IsBuilt then shows.
    EXPECT_FALSE(table.FindOrderSuggestion(md, 12345, row));
    EXPECT_EQ(row.OrderModuleCode, u"untouched");
    EXPECT_TRUE(table.IsBuilt());
    ASSERT_TRUE(table.FindOrderSuggestion(md, 40001, row));
    EXPECT_EQ(row.OrderModuleCode, u"frmPurchasePlanOrder");
    // Both key lists come from the purchase plan order's warehouse and supplier fields, in that
    // order.
    EXPECT_EQ(row.ReportKeyField, u"WarehouseNo,SupplierNo");
    EXPECT_EQ(row.OrderKeyField, u"WarehouseNo,SupplierNo");
    EXPECT_EQ(row.WarehouseTypeNo, 1);
    ASSERT_TRUE(table.FindOrderSuggestion(md, 40002, row));
    // For the allocation row, WarehouseTypeNo is 2, while the purchase row above has 1.
    EXPECT_EQ(row.OrderKeyField, u"InWarehouseNo"); // the primary sub-module's, not the out-order's
    EXPECT_EQ(row.WarehouseTypeNo, 2);
    // Built once: later changes of the descriptors do not show.
    md.Modules.GetModuleByNo(30003)->WarehouseNoField = QStringLiteral("Changed");
    // The row still holds the value read at build time.
    ASSERT_TRUE(table.FindOrderSuggestion(md, 40002, row));
    EXPECT_EQ(row.OrderKeyField, u"InWarehouseNo");

    // Without the allocate-out order (or its sub-module) that row is left out, never built
    // half; the other row stands.
    TModuleMetadata partial;
    addModule(partial, 40001, "frmReportInventoryChangeAndPurchaseSuggestion", "Report");
    addModule(partial, 40002, "frmReportInventoryChangeAndAllocationSuggestion", "Report");
    // Registered without warehouse or supplier fields, and the purchase row is still found.
    addModule(partial, 30001, "frmPurchasePlanOrder", "Order");
    TOrderSuggestionTable other;
    EXPECT_TRUE(other.FindOrderSuggestion(partial, 40001, row));
    EXPECT_FALSE(other.FindOrderSuggestion(partial, 40002, row));
    // Report number 0 matches no row.
    EXPECT_FALSE(other.FindOrderSuggestion(partial, 0, row));
}

} // namespace
