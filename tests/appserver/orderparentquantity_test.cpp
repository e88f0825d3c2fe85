// What a parent order has left for a child order, over the stand-in's demo account set: the
// purchase receipt 2406150001 (S005) took in G010 black 29 x10 and G010 black 30 x15 (goods 10,
// colour 2, sizes 7 and 8); no return names it. The tests add returns of it (and of another
// receipt) as rows, audited or not, and read what is left of each item; the audit of a return
// above what is left is refused and leaves every record as it was.
#include "appserver/appservermethods.h"
#include "appserver/orders/orderaudit.h"
#include "appserver/orders/orderparentquantity.h"
#include "appserver/sql/sqlitedatabase.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <vector>

namespace {

constexpr qint64 Receipt = 2406150001;      // G010 2/7 x10, G010 2/8 x15
constexpr qint64 OtherReceipt = 2406170001; // G002 1/3 x20
constexpr qint64 Child = 2406209001;        // the return whose share is asked for
constexpr int Admin = 1;

class OrderParentQuantity : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        config.dataFolder = dir.path();
        methods = std::make_unique<TAppServerMethods>(config);
        const auto demo = methods->Registry().FindByName(methods->DemoAccountSetName());
        ASSERT_TRUE(demo.has_value());
        code = demo->code;
        returns = methods->Model().Metadata().Modules.GetModuleByCode(QStringLiteral("frmPurchaseReturnOrder"));
        ASSERT_NE(returns, nullptr);
    }
    TSqliteDatabase &db() { return methods->Store().Database(code); }

    // A return of the parent into WH01 with one row of G010 colour 2 in the size.
    void AddReturn(qint64 orderNo, qint64 parentNo, bool audited, int size, int quantity, int goods = 10,
                   int colour = 2)
    {
        db().Run(QStringLiteral("insert into PurchaseReturnOrder (OrderNo, OrderDate, AuditFlag, WarehouseNo, "
                                "SupplierNo, ParentOrderNo) values (?, '2024-06-20', ?, 1, 5, ?)"),
                 {orderNo, audited ? 1 : 0, parentNo});
        db().Run(QStringLiteral("insert into PurchaseReturnOrderDetail (OrderNo, SerialNo, GoodsNo, ColorNo, SizeNo, "
                                "Quantity, Price, Amount) values (?, 1, ?, ?, ?, ?, 40, ?)"),
                 {orderNo, goods, colour, size, quantity, quantity * 40});
    }
    // "size=left" of each item of the receipt, in its rows' order.
    QStringList Left()
    {
        const std::optional<TItemQuantities> left =
            ParentQuantitiesLeft(methods->Model(), db(), returns->ModuleNo, Child, returns->ParentModuleNo, Receipt,
                                 {QStringLiteral("GoodsNo"), QStringLiteral("ColorNo"), QStringLiteral("SizeNo")});
        if (!left)
            return {QStringLiteral("none")};
        QStringList out;
        for (const QString &item : left->Items)
            out << item.section(u',', 2, 2) + u'=' + left->Sums.value(item).toString();
        return out;
    }
    QString Snapshot()
    {
        QString all;
        for (const char *table : {"PurchaseReturnOrder", "PurchaseReturnOrderDetail", "Inventory",
                                  "InventoryStorageLocation", "Supplier", "PurchaseOrder", "PurchaseOrderDetail"}) {
            TSqliteStatement st =
                db().Prepare(QStringLiteral("select * from %1 order by 1, 2").arg(QLatin1StringView(table)));
            while (st.Step()) {
                for (int c = 0; c < st.ColumnCount(); ++c)
                    all += (st.IsNull(c) ? QStringLiteral("\\N") : st.Text(c)) + u'\t';
                all += u'\n';
            }
        }
        return all;
    }

    QTemporaryDir dir;
    TAppServerConfig config;
    std::unique_ptr<TAppServerMethods> methods;
    qint64 code = 0;
    const TModuleClass *returns = nullptr;
};

} // namespace

// Only the module's other audited orders of the same parent take their share, never more than
// the parent's row; the order asking is not its own sibling.
TEST_F(OrderParentQuantity, WhatIsLeftIsTheParentLessItsOtherAuditedChildren)
{
    struct Return {
        qint64 orderNo, parentNo;
        bool audited;
        int goods, colour, size, quantity;
    };
    const struct {
        const char *what;
        std::vector<Return> siblings;
        QStringList left;
    } cases[] = {
        {"no sibling", {}, {"7=10", "8=15"}},
        {"an audited return of 3 of size 29", {{2406209002, Receipt, true, 10, 2, 7, 3}}, {"7=7", "8=15"}},
        {"two audited returns, 3 of 29 and 15 of 30",
         {{2406209002, Receipt, true, 10, 2, 7, 3}, {2406209003, Receipt, true, 10, 2, 8, 15}},
         {"7=7", "8=0"}},
        {"a saved return of 3 takes nothing", {{2406209002, Receipt, false, 10, 2, 7, 3}}, {"7=10", "8=15"}},
        {"an audited return above the row leaves nothing, not less", {{2406209002, Receipt, true, 10, 2, 7, 12}},
         {"7=0", "8=15"}},
        {"a return of another receipt takes nothing of this one", {{2406209002, OtherReceipt, true, 10, 2, 7, 3}},
         {"7=10", "8=15"}},
        {"an item the receipt lacks adds nothing", {{2406209002, Receipt, true, 2, 1, 3, 5}}, {"7=10", "8=15"}},
        {"the asking return itself, audited, is not its own sibling", {{Child, Receipt, true, 10, 2, 7, 4}},
         {"7=10", "8=15"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TSqliteTransaction kept(db()); // rolled back after the case
        for (const Return &r : c.siblings)
            AddReturn(r.orderNo, r.parentNo, r.audited, r.size, r.quantity, r.goods, r.colour);
        EXPECT_EQ(Left(), c.left);
    }
}

// The audit of a return above what its audited sibling left is refused with "not enough",
// naming the receipt, and changes nothing; within it (exactly what is left) it is audited. A
// module allowed to go beyond its parent is audited either way.
TEST_F(OrderParentQuantity, TheAuditRefusesAReturnAboveWhatIsLeftAndChangesNothing)
{
    AddReturn(2406209002, Receipt, true, 7, 3);
    const struct {
        int quantity;
        bool allowMore;
        bool refused;
    } cases[] = {{8, false, true}, {7, false, false}, {8, true, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.quantity) + (c.allowMore ? " allowed more" : ""));
        TSqliteTransaction kept(db()); // rolled back after the case
        AddReturn(Child, Receipt, false, 7, c.quantity);
        TModuleClass *m = methods->Model().Metadata().Modules.GetModuleByNo(returns->ModuleNo);
        m->AllowQuantityMoreThanParentQuantity = c.allowMore;
        const QString before = Snapshot();
        TOrderAudit audit(methods->Model(), db(), QStringLiteral("2024-06-20 10:00:00"));
        const TAuditOutcome outcome = audit.Run(m->ModuleNo, Child, Admin, true);
        m->AllowQuantityMoreThanParentQuantity = false;
        if (c.refused) {
            EXPECT_EQ(outcome.HintNo, methods->Model().HintNo(QStringLiteral("FieldIsNotEnough")));
            EXPECT_EQ(outcome.UseModuleNo, returns->ParentModuleNo);
            EXPECT_EQ(outcome.KeyText, QString::number(Receipt));
            EXPECT_TRUE(outcome.Changes.empty());
            EXPECT_EQ(Snapshot(), before);
        } else {
            EXPECT_EQ(outcome.HintNo, 0);
            EXPECT_NE(Snapshot(), before);
        }
    }
}
