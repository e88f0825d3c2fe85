// The order modules of the demo account set read by the client from the real stand-in over a
// real socket, as the order screen reads them: every order module's list (its report module's
// when it has one) in one call, one row per order and one per detail row; one order with its
// approval steps, which always replace the steps of the order loaded before; and the order
// numbers the navigation buttons move to.
#include "metadata/cache/moduledataloader.h"
#include "metadata/core/moduletypes.h"
#include "server/ordercalls.h"
#include "tests/e2e/cacheddemo.h"

#include <QSet>

using namespace DataMethodsRig;

namespace {

// The module an order module lists its orders from.
const TModuleClass &ListModuleOf(const TModuleMetadata &md, const TModuleClass &module)
{
    const TModuleClass *report =
        module.ReportModuleNo > 0 ? md.Modules.GetModuleByNo(module.ReportModuleNo) : nullptr;
    return report ? *report : module;
}

bool SeedHasTable(const QString &table)
{
    return QFile::exists(SeedFolder() + u'/' + table + QStringLiteral(".tsv"));
}

TEST(OrderModuleListsStandIn, EveryOrderModulesListAnswersGroupedByOrderAndNot)
{
    TCachedDemo demo;
    OPEN_OR_FAIL(demo);
    TModuleDataLoader loader(*demo.cache);
    const TModuleMetadata &md = demo.client.md;
    int listed = 0;
    for (const auto &m : md.Modules.Items()) {
        if (!IsOrderModule(*m) || m->ModuleNo <= 9999)
            continue;
        const TModuleClass &list = ListModuleOf(md, *m);
        SCOPED_TRACE(m->ModuleCode.toStdString() + " listed by " + list.ModuleCode.toStdString());
        ++listed;
        TClientDataSet perOrder, perRow;
        ASSERT_TRUE(
            loader.FetchModuleDataAndRefData(perOrder, list.ModuleNo, {}, QStringLiteral("OrderNo"), {}, {}));
        ASSERT_TRUE(loader.FetchModuleDataAndRefData(perRow, list.ModuleNo, {}, {}, {}, {}));
        EXPECT_TRUE(demo.client.ui.boxes.empty());
        EXPECT_TRUE(demo.ui.shown.isEmpty());
        demo.client.ui.boxes.clear();
        demo.ui.shown.clear();
        ASSERT_NE(perOrder.FindField(QStringLiteral("OrderNo")), nullptr);
        // Grouped: one row per order, the orders of the rows the ungrouped list holds.
        const QStringList orders = Column(perOrder, QStringLiteral("OrderNo"));
        const QStringList rows = Column(perRow, QStringLiteral("OrderNo"));
        const QSet<QString> distinct(orders.cbegin(), orders.cend());
        EXPECT_EQ(distinct.size(), orders.size());
        EXPECT_EQ(distinct, QSet<QString>(rows.cbegin(), rows.cend()));
        EXPECT_GE(rows.size(), orders.size());
        // A module that lists itself lists every order of its table.
        if (&list == m.get() && SeedHasTable(m->TableName)) {
            EXPECT_EQ(orders.size(), qsizetype(SeedRows(m->TableName).size()));
        }
    }
    EXPECT_GT(listed, 0);
}

// The order of the demo whose approval has steps, and the steps' serial numbers in the order
// they are to be approved.
struct TOrderWithSteps {
    int32_t moduleNo = 0;
    qint64 orderNo = 0;
    QStringList serials;
};

TOrderWithSteps OrderWithSteps(const TModuleMetadata &md, const QString &moduleCode)
{
    TOrderWithSteps found;
    found.moduleNo = md.Modules.GetModuleNoByCode(moduleCode);
    for (const auto &row : SeedRows(QStringLiteral("OrderAuditProcedure"))) {
        if (row.value(QStringLiteral("ModuleNo")).toInt() != found.moduleNo)
            continue;
        const qint64 order = row.value(QStringLiteral("OrderNo")).toLongLong();
        if (found.orderNo == 0)
            found.orderNo = order;
        if (order == found.orderNo)
            found.serials << row.value(QStringLiteral("SerialNo"));
    }
    std::sort(found.serials.begin(), found.serials.end(),
              [](const QString &a, const QString &b) { return a.toInt() < b.toInt(); });
    return found;
}

TEST(OrderModuleListsStandIn, LoadingAnOrderReplacesTheStepsOfTheOrderBefore)
{
    TCachedDemo demo;
    OPEN_OR_FAIL(demo);
    TModuleDataLoader loader(*demo.cache);
    const TOrderWithSteps withSteps = OrderWithSteps(demo.client.md, QStringLiteral("frmPurchasePlanOrder"));
    ASSERT_GT(withSteps.orderNo, 0);
    ASSERT_FALSE(withSteps.serials.isEmpty());
    const auto sales = SeedRows(QStringLiteral("SaleOrder"));
    ASSERT_FALSE(sales.empty());
    const struct {
        const char *name;
        int32_t moduleNo;
        qint64 orderNo;
    } without[] = {
        {"an order of a module without approval steps", demo.No("frmSaleOrder"),
         sales.front().value(QStringLiteral("OrderNo")).toLongLong()},
        {"no order of the same module", withSteps.moduleNo, 0},
    };
    TClientDataSet main, detail, steps;
    for (const auto &c : without) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(loader.FetchOrderModuleDataAndRefData(main, detail, steps, withSteps.moduleNo,
                                                          withSteps.orderNo));
        EXPECT_EQ(Column(steps, QStringLiteral("SerialNo")), withSteps.serials);
        ASSERT_TRUE(loader.FetchOrderModuleDataAndRefData(main, detail, steps, c.moduleNo, c.orderNo));
        EXPECT_TRUE(steps.Active());
        EXPECT_EQ(steps.RecordCount(), 0);
        EXPECT_NE(steps.FindField(QStringLiteral("AuditFlag")), nullptr);
    }
    EXPECT_TRUE(demo.client.ui.boxes.empty());
}

TEST(OrderModuleListsStandIn, TheNavigationButtonsGetTheirOrderNumbersThroughTheWrapper)
{
    TCachedDemo demo;
    OPEN_OR_FAIL(demo);
    // The demo's two sales orders: one audited, one waiting.
    qint64 audited = 0, waiting = 0;
    for (const auto &row : SeedRows(QStringLiteral("SalePlanOrder")))
        (row.value(QStringLiteral("AuditFlag")) == u"1" ? audited : waiting) =
            row.value(QStringLiteral("OrderNo")).toLongLong();
    ASSERT_GT(audited, 0);
    ASSERT_GT(waiting, 0);
    ASSERT_LT(audited, waiting);
    const int32_t plans = demo.No("frmSalePlanOrder");
    const struct {
        int audit, direction;
        qint64 current;
        int creator;
        qint64 expected;
    } cases[] = {
        {1, 1, 0, 0, waiting}, {2, 4, 0, 0, audited}, {0, 3, audited, 0, waiting},
        {0, 2, audited, 0, 0}, {0, 4, 0, 9, 0},       {2, 3, audited, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.audit << " " << c.direction << " " << c.current << " " << c.creator);
        EXPECT_EQ(CallServerGetNavigateOrderNo(demo.client.context, plans, c.audit, c.direction, c.current,
                                               c.creator, QString()),
                  c.expected);
    }
    EXPECT_TRUE(demo.client.ui.boxes.empty());
    // A direction the server does not know is a failed call: 0, and the server's text shown.
    EXPECT_EQ(CallServerGetNavigateOrderNo(demo.client.context, plans, 0, 7, 0, 0, QString()), 0);
    EXPECT_EQ(demo.client.ui.boxes.size(), 1u);
}

} // namespace
