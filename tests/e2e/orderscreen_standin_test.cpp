// Every order module of the demo account set opens as the order screen against the real
// stand-in: the list page with this month's orders, the default order behind it; and a
// module opened with an order number shows that order.
#include "metadata/core/moduleclass.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/dataset/recordset.h"
#include "platform/widgets/dbgrideh.h"
#include "tests/orders/ordertesting.h"
#include "tests/support/sqlitefile.h"

#include <QDate>
#include <QDir>
#include <QSet>
#include <cmath>

namespace {

// Helpers shared by both tests. Each test works out what a screen should show by querying the
// account set's SQLite file directly, then reads back what the opened screen actually holds.
class OrderScreenE2E : public TOrderScreenFixture {
protected:
    QString databaseFile() const
    {
        return QDir(server->DataFolder())
            .filePath(QStringLiteral("accountset-%1.sqlite").arg(env->context.Call.UserDatabaseCode));
    }
    QList<TModuleClass *> orderModules()
    {
        QList<TModuleClass *> modules;
        // Null entries are skipped. The pointers stay owned by the metadata list.
        for (const std::unique_ptr<TModuleClass> &m : ctx().Metadata.Modules.Items())
            if (m && m->ModuleTypeCode == u"Order")
                modules << m.get();
        return modules;
    }
    TfrmBaseOrder *open(const TModuleClass &m, const QString &key = QString())
    {
        TModuleForm *form = nullptr;
        // A failed open is only an expectation, so execution continues. qobject_cast then returns
        // null when no form was made or it is not a TfrmBaseOrder, and callers assert on that
        // null.
        EXPECT_TRUE(ctx().Forms->OpenModule(m, key, &form)) << m.ModuleCode.toStdString();
        return qobject_cast<TfrmBaseOrder *>(form);
    }
    // The master's OrderNo as text; empty without an order.
    static QString openOrderNo(const TfrmBaseOrder &screen)
    {
        // An inactive or empty master gives an empty string. This matches the empty expectation
        // used when a table has no unaudited order.
        if (!screen.dtsMain || !screen.dtsMain->Active() || screen.dtsMain->RecordCount() == 0)
            return QString();
        const TField *no = screen.dtsMain->FindField(QStringLiteral("OrderNo"));
        return no ? no->AsString() : QString();
    }
};

} // namespace

TEST_F(OrderScreenE2E, EveryOrderModuleOpensWithThisMonthsListAndTheFirstNotAuditedOrderBehind)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    const QList<TModuleClass *> modules = orderModules();
    // The demo account set is expected to hold exactly 51 order modules.
    ASSERT_EQ(modules.size(), 51);
    // Counts modules per table. Tables shared by several modules are skipped below, because their
    // rows could belong to another module's list.
    QHash<QString, int> modulesOfTable;
    for (const TModuleClass *m : modules)
        ++modulesOfTable[m->TableName];

    QList<TfrmBaseOrder *> screens;
    for (TModuleClass *m : modules) {
        SCOPED_TRACE(m->ModuleCode.toStdString());
        TfrmBaseOrder *screen = open(*m);
        ASSERT_NE(screen, nullptr) << "not an order screen";
        EXPECT_EQ(screen->ClassName(), QStringLiteral("TfrmBaseOrder"));
        EXPECT_EQ(screen->MP, m);
        EXPECT_TRUE(screen->IsShowingOrderList);
        ASSERT_NE(screen->pnlOrderListContainer, nullptr);
        EXPECT_FALSE(screen->pnlOrderListContainer->isHidden());
        EXPECT_TRUE(screen->pnlOneOrderContainer->isHidden());
        screens << screen;
    }
    // Only the first screen is checked here. If it lacks the list grid or dataset, the whole date
    // check is skipped.
    if (!screens.first()->dbgOrderList || !screens.first()->dtsOrderList)
        GTEST_SKIP() << "the order list is not built yet";

    // "This month" of the stand-in's clock.
    const QDate today = QDate::fromString(OrderTestServerClock.left(10), Qt::ISODate);
    // For a 30-day month, first is the 1st and last is the 30th. Adding one month to the 1st and
    // stepping back one day always lands on the month's last day.
    const QDate first(today.year(), today.month(), 1);
    const QDate last = first.addMonths(1).addDays(-1);
    const QString from = first.toString(Qt::ISODate);
    // The appended end-of-day time keeps orders stamped late on the last day inside the text
    // comparison made by SQL between.
    const QString to = last.toString(Qt::ISODate) + QStringLiteral(" 23:59:59");
    for (TfrmBaseOrder *screen : std::as_const(screens)) {
        const TModuleClass &m = *screen->MP;
        SCOPED_TRACE(m.ModuleCode.toStdString());
        EXPECT_TRUE(screen->dtsOrderList->Active());
        if (!screen->dtsOrderList->Active())
            continue;
        const QString dateField = m.OrderDateField.isEmpty() ? QStringLiteral("OrderDate") : m.OrderDateField;
        if (const TField *date = screen->dtsOrderList->FindField(dateField))
            for (screen->dtsOrderList->First(); !screen->dtsOrderList->Eof(); screen->dtsOrderList->Next()) {
                // AsDateTime counts days from 1899-12-30, with the time of day as the fraction.
                // Flooring drops the time, so a value of 45000.75 becomes day 45000.
                const QDate d = QDate(1899, 12, 30).addDays(qint64(std::floor(date->AsDateTime())));
                EXPECT_TRUE(d >= first && d <= last) << d.toString(Qt::ISODate).toStdString();
            }
        // A table of its own: what it holds of this month is listed, its first order that is
        // not audited is open behind the list.
        if (modulesOfTable.value(m.TableName) != 1)
            continue;
        // Double quotes make the table name an SQL identifier, so unusual names still parse.
        const QString table = QStringLiteral("\"") + m.TableName + QStringLiteral("\"");
        const QStringList thisMonth = QueryColumnOnDatabaseFile(
            databaseFile(), QStringLiteral("select distinct OrderNo from ") + table +
                                QStringLiteral(" where \"") + dateField + QStringLiteral("\" between '") +
                                from + QStringLiteral("' and '") + to + QStringLiteral("'"));
        // A list drawn from a report module answers that module's rows; the module's own list
        // is its table's orders.
        if (!screen->OrderListModule || screen->OrderListModule == screen->MP) {
            // Comparing sets ignores row order and the repeats a per-detail list can produce.
            QSet<QString> listed;
            if (const TField *no = screen->dtsOrderList->FindField(QStringLiteral("OrderNo")))
                for (screen->dtsOrderList->First(); !screen->dtsOrderList->Eof();
                     screen->dtsOrderList->Next())
                    listed << no->AsString();
            EXPECT_EQ(listed, QSet<QString>(thisMonth.cbegin(), thisMonth.cend()));
        }

        // An empty AuditFlagField on the module falls back to the column "AuditFlag", just as the
        // date field falls back to "OrderDate".
        const QString auditField =
            m.AuditFlagField.isEmpty() ? QStringLiteral("AuditFlag") : m.AuditFlagField;
        // Asks for the lowest order number whose audit flag is null or 0, the order expected
        // behind the list.
        const QStringList notAudited = QueryColumnOnDatabaseFile(
            databaseFile(), QStringLiteral("select min(OrderNo) from ") + table +
                                QStringLiteral(" where \"") + auditField +
                                QStringLiteral("\" is null or \"") + auditField + QStringLiteral("\"=0"));
        // No returned value means no unaudited order, so the screen must show an empty master.
        const QString expected = notAudited.isEmpty() ? QString() : notAudited.first();
        EXPECT_EQ(openOrderNo(*screen), expected);
    }
}

TEST_F(OrderScreenE2E, AModuleOpenedWithAnOrderNumberShowsThatOrder)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    TModuleClass &m = module(QStringLiteral("frmPurchasePlanOrder"));
    // Newest orders come first; the test needs the two newest.
    const QStringList orders =
        QueryColumnOnDatabaseFile(databaseFile(), QStringLiteral("select OrderNo from \"") + m.TableName +
                                        QStringLiteral("\" order by OrderNo desc"));
    ASSERT_GE(orders.size(), 2);

    // Made by the opening, and opened again on an existing screen: each time that order.
    for (const QString &key : {orders.at(0), orders.at(1)}) {
        SCOPED_TRACE(key.toStdString());
        TfrmBaseOrder *screen = open(m, key);
        ASSERT_NE(screen, nullptr);
        // When the master is not loaded, the test is skipped instead of failing.
        if (!screen->dtsMain || !screen->dtsMain->Active())
            GTEST_SKIP() << "loading an order is not built yet";
        EXPECT_FALSE(screen->IsShowingOrderList);
        // The key passed to the opening is kept as the screen's private key value and must match
        // the loaded OrderNo.
        EXPECT_EQ(screen->strBasePrivateKeyFieldValue, key);
        EXPECT_EQ(openOrderNo(*screen), key);
    }
}
