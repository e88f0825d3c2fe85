// The suggestion reports of the demo on the real stand-in: the search sends the report's
// warehouse kind ("WarehouseTypeNo=1" for the purchase suggestion, "=2" for the allocation
// suggestion) and the day counts, which are kept as the fields' recent values; a day count
// that is not above 0 sends nothing; and ticked rows of two suppliers become two purchase
// plan orders, each entered and saved by the real order screen, with the suggested
// quantities of their own rows.
#include "foundation/recentlog.h"
#include "metadata/core/modulefieldclass.h"
#include "metadata/core/modulefieldregistry.h"
#include "platform/widgets/dbgrideh.h"
#include "reports/ordersuggestion.h"
#include "shell/fieldcontrols/modulefieldcontrols.h"
#include "shell/search/fieldcontrolroutines.h"
#include "tests/orders/ordereditingtesting.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <gtest/gtest.h>

namespace {

const QString PurchaseSuggestion = QStringLiteral("frmReportInventoryChangeAndPurchaseSuggestion");
const QString AllocationSuggestion = QStringLiteral("frmReportInventoryChangeAndAllocationSuggestion");

class OrderSuggestionE2E : public TOrderEditingFixture {
protected:
    void SetUp() override
    {
        TOrderEditingFixture::SetUp();
        if (HasFatalFailure())
            return;
        RecordFloatMessages();
        // The confirmation of the orders to make is answered yes.
        driver.On([this](QWidget *w) {
            auto *dialog = qobject_cast<TfrmMessageDialog *>(w);
            if (!dialog || dialog->DialogType != DialogTypeAsk)
                return false;
            driver.Messages.push_back({dialog->DialogType, dialog->txtTitle->toPlainText()});
            dialog->btnOK->click();
            return true;
        });
    }

    // The report's search panel, as the report screen makes it.
    QWidget *SearchPanel(const QString &code)
    {
        form = std::make_unique<QWidget>();
        auto *panel = new QWidget(form.get());
        panel->resize(1200, 200);
        CreateModuleSearchPanel(ctx(), form.get(), panel, module(code).ModuleNo, {}, false, true, 1, {});
        return panel;
    }
    void SetDays(QWidget *panel, const QString &code, const QString &field, const QString &text)
    {
        TModuleFieldClass *f = ctx().Metadata.Fields.GetModuleField(module(code).ModuleNo, 1, field);
        ASSERT_NE(f, nullptr) << field.toStdString();
        auto *edit = qobject_cast<QLineEdit *>(FindModuleFieldControl(panel->parent(), *f));
        ASSERT_NE(edit, nullptr) << field.toStdString();
        edit->setText(text);
    }
    // The purchase suggestion over the last 30 days with 7 days of transport.
    void SearchPurchaseSuggestion()
    {
        QWidget *panel = SearchPanel(PurchaseSuggestion);
        SetDays(panel, PurchaseSuggestion, QStringLiteral("LastDays"), QStringLiteral("30"));
        SetDays(panel, PurchaseSuggestion, QStringLiteral("TransportationDays"), QStringLiteral("7"));
        ASSERT_TRUE(SearchOrderSuggestion(ctx(), module(PurchaseSuggestion), panel, rows));
    }
    QStringList SeenTitles() const
    {
        QStringList titles;
        for (const TSeenMessage &m : driver.Messages)
            titles << m.title;
        return titles;
    }
    // Ticks the row of the warehouse and SKU; its suggested quantity as text.
    QString Tick(int warehouse, int goods, int color, int size)
    {
        for (rows.First(); !rows.Eof(); rows.Next())
            if (rows.FieldByName(QStringLiteral("WarehouseNo")).AsInteger() == warehouse &&
                rows.FieldByName(QStringLiteral("GoodsNo")).AsInteger() == goods &&
                rows.FieldByName(QStringLiteral("ColorNo")).AsInteger() == color &&
                rows.FieldByName(QStringLiteral("SizeNo")).AsInteger() == size) {
                rows.Edit();
                rows.FieldByName(QStringLiteral("CheckedFlag")).SetAsBoolean(true);
                rows.Post();
                return rows.FieldByName(QStringLiteral("SuggestionQuantity")).AsCurrency().toString();
            }
        return QStringLiteral("<no row>");
    }

    std::unique_ptr<QWidget> form;
    TClientDataSet rows;
};

TEST_F(OrderSuggestionE2E, EachReportAsksForItsKindOfWarehouseAndKeepsTheDayCounts)
{
    const struct {
        QString code;
        int kind;
    } cases[] = {{PurchaseSuggestion, 1}, {AllocationSuggestion, 2}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code.toStdString());
        QWidget *panel = SearchPanel(c.code);
        SetDays(panel, c.code, QStringLiteral("LastDays"), QStringLiteral("30"));
        SetDays(panel, c.code, QStringLiteral("TransportationDays"), QStringLiteral("7"));
        const qint64 calls = server->ExecutedCalls();
        ASSERT_TRUE(SearchOrderSuggestion(ctx(), module(c.code), panel, rows));
        EXPECT_EQ(server->ExecutedCalls(), calls + 1);
        const QString expected =
            Query(QStringLiteral("select count(*) from Inventory i join Warehouse w on "
                                 "w.WarehouseNo=i.WarehouseNo where w.WarehouseTypeNo=%1")
                      .arg(c.kind));
        EXPECT_EQ(QString::number(rows.RecordCount()), expected);
        int suggested = 0;
        for (rows.First(); !rows.Eof(); rows.Next()) {
            EXPECT_EQ(rows.FieldByName(QStringLiteral("WarehouseTypeNo")).AsInteger(), c.kind);
            if (rows.FieldByName(QStringLiteral("SuggestionQuantity")).AsCurrency().raw > 0)
                ++suggested;
        }
        EXPECT_GT(suggested, 0);
        const int no = module(c.code).ModuleNo;
        EXPECT_EQ(ReadModuleFieldRecentValue(no, 1, QStringLiteral("LastDays")), QStringLiteral("30"));
        EXPECT_EQ(ReadModuleFieldRecentValue(no, 1, QStringLiteral("TransportationDays")),
                  QStringLiteral("7"));
    }
}

TEST_F(OrderSuggestionE2E, ADayCountNotAboveZeroSendsNothingAndNamesItsField)
{
    const struct {
        const char *lastDays, *transportationDays, *hint;
    } cases[] = {
        {"0", "7", "请填写【最近销售天数】。"},   {"", "7", "请填写【最近销售天数】。"},
        {"abc", "7", "请填写【最近销售天数】。"}, {"30", "0", "请填写【运输天数】。"},
        {"30", "-2", "请填写【运输天数】。"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.lastDays) + "/" + c.transportationDays);
        QWidget *panel = SearchPanel(PurchaseSuggestion);
        SetDays(panel, PurchaseSuggestion, QStringLiteral("LastDays"), QString::fromUtf8(c.lastDays));
        SetDays(panel, PurchaseSuggestion, QStringLiteral("TransportationDays"),
                QString::fromUtf8(c.transportationDays));
        driver.Messages.clear();
        const qint64 calls = server->ExecutedCalls();
        EXPECT_FALSE(SearchOrderSuggestion(ctx(), module(PurchaseSuggestion), panel, rows));
        EXPECT_EQ(server->ExecutedCalls(), calls);
        EXPECT_EQ(SeenTitles(), QStringList{QString::fromUtf8(c.hint)});
    }
}

TEST_F(OrderSuggestionE2E, TickedRowsOfTwoSuppliersBecomeTwoSavedPurchasePlanOrders)
{
    ASSERT_NO_FATAL_FAILURE(SearchPurchaseSuggestion());
    // G001 colour 2 sizes 2 and 3 (supplier 1): 10 in stock, 10 sold in the 30 days:
    // 10 / 30 × 7 + 20 − 10 = 12.3 → 13. G003 1/2 (supplier 2): 11 in stock, 4 to go, 4 sold:
    // 4 / 30 × 7 + 20 − 7 = 13.9 → 14.
    EXPECT_EQ(Tick(1, 1, 2, 2), QStringLiteral("13"));
    EXPECT_EQ(Tick(1, 3, 1, 2), QStringLiteral("14"));
    EXPECT_EQ(Tick(1, 1, 2, 3), QStringLiteral("13"));
    const QString before = Query(QStringLiteral("select group_concat(OrderNo, ',') from PurchasePlanOrder"));
    driver.Messages.clear();

    CreateOrdersFromSuggestion(ctx(), module(PurchaseSuggestion), rows);

    EXPECT_EQ(SeenTitles(),
              QStringList{QStringLiteral("即将生成的单据的数量: 2个【采购订单】\n\n是否要继续？")})
        << SeenMessages();
    // The new orders by warehouse/supplier, with their items "goods/colour/size=quantity".
    const QString made = Query(
        QStringLiteral(
            "select group_concat(o, ' ') from (select m.WarehouseNo || '/' || m.SupplierNo || ':' || "
            "m.OrderNo || ':' || (select group_concat(i, ';') from (select GoodsNo || '/' || ColorNo || "
            "'/' || SizeNo || '=' || cast(Quantity as integer) as i from PurchasePlanOrderDetail d "
            "where d.OrderNo=m.OrderNo order by GoodsNo, ColorNo, SizeNo)) as o "
            "from PurchasePlanOrder m where m.OrderNo not in (%1) order by m.SupplierNo)")
            .arg(before.isEmpty() ? QStringLiteral("0") : before));
    const QStringList orders = made.split(u' ');
    ASSERT_EQ(orders.size(), 2) << made.toStdString();
    EXPECT_EQ(orders[0].section(u':', 0, 0), QStringLiteral("1/1"));
    EXPECT_EQ(orders[0].section(u':', 2), QStringLiteral("1/2/2=13;1/2/3=13"));
    EXPECT_EQ(orders[1].section(u':', 0, 0), QStringLiteral("1/2"));
    EXPECT_EQ(orders[1].section(u':', 2), QStringLiteral("3/1/2=14"));
    // Made in key order: the order of supplier 1 first.
    const QString first = orders[0].section(u':', 1, 1), second = orders[1].section(u':', 1, 1);
    // (The order screens float their own notes before it.)
    ASSERT_FALSE(floatMessages.isEmpty());
    EXPECT_EQ(floatMessages.last(), QStringLiteral("已经生成单据。\r\n【采购订单】(2)： \r\n单据编号: \r\n") +
                                        first + u',' + second);
    // The order module opened at the first new order.
    const QStringList tabs = main->TabFormNames();
    EXPECT_TRUE(std::any_of(tabs.begin(), tabs.end(), [](const QString &t) {
        return t.startsWith(QStringLiteral("frmPurchasePlanOrder"));
    })) << tabs.join(u' ').toStdString();
}

} // namespace

namespace {

// What the window of an order made for completion showed as it closed: its place on the
// screen, the toolbar's exit button and the detail columns to fill (SKU and quantity). With
// `slowReadBack`, from the moment the order screen closes after its save the watcher drops
// every close event its window hears from the window system, the harshest a wait's input
// gate could be while the read-back of the saved order waits (longer than a second, as under
// a heavy load): the window still goes.
class TCompletionWindowWatcher : public QObject {
public:
    struct TSeen {
        QRect window;
        QRect exit;
        bool exitShown = false;
        QList<QRect> columns;
    };
    // One for each completion window hidden while it still held its order screen: it went as
    // its order was saved, not only as it was destroyed.
    std::vector<TSeen> seen;
    bool slowReadBack = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (slowReadBack && event->type() == QEvent::Close) {
            if (qobject_cast<TfrmBaseOrder *>(watched) &&
                static_cast<QWidget *>(watched)->window()->objectName().startsWith(QStringLiteral("dlgfrm")))
                m_gateUp = true;
            else if (m_gateUp && event->spontaneous())
                return true;
        }
        auto *dialog = qobject_cast<QDialog *>(watched);
        if (event->type() == QEvent::Hide && dialog && dialog->objectName().startsWith(QStringLiteral("dlgfrm")))
            if (auto *screen = dialog->findChild<TfrmBaseOrder *>()) {
                TSeen s;
                s.window = dialog->geometry();
                s.exitShown = screen->btnExit && screen->btnExit->isVisibleTo(screen);
                if (screen->btnExit)
                    s.exit = QRect(screen->btnExit->mapToGlobal(QPoint(0, 0)), screen->btnExit->size());
                if (TDBGridEh *grid = screen->dbgOrderDetail)
                    for (const QString &name : {QStringLiteral("SKU"), screen->MP->QuantityField}) {
                        const int column = grid->findColumn(name);
                        const QRect cell = column < 0 ? QRect() : grid->visualRect(grid->model()->index(0, grid->fieldIndexOfColumn(column)));
                        s.columns << QRect(grid->viewport()->mapToGlobal(cell.topLeft()), cell.size());
                    }
                seen.push_back(s);
            }
        return QObject::eventFilter(watched, event);
    }

private:
    bool m_gateUp = false;
};

} // namespace

// At 1366 x 768 the window of an order made for completion opens at the size its screen is
// built for, inside the work area: its toolbar whole (退出 in view) and the detail columns to
// fill in view, not in a 640 x 480 window that cuts them. It goes as its order is saved, also
// when the read-back of the saved order is slow and its window's closes are held back: the
// window once stayed up, empty, until the next order's.
TEST_F(OrderSuggestionE2E, AnOrderMadeForCompletionOpensWithItsToolbarAndColumnsInView)
{
    for (const bool slowReadBack : {false, true}) {
        SCOPED_TRACE(slowReadBack ? "a slow read-back" : "a quick read-back");
        // G003 1/2 (supplier 2), as in the test above.
        ASSERT_NO_FATAL_FAILURE(SearchPurchaseSuggestion());
        EXPECT_EQ(Tick(1, 3, 1, 2), QStringLiteral("14"));
        TCompletionWindowWatcher watcher;
        watcher.slowReadBack = slowReadBack;
        qApp->installEventFilter(&watcher);
        CreateOrdersFromSuggestion(ctx(), module(PurchaseSuggestion), rows);
        qApp->removeEventFilter(&watcher);

        ASSERT_EQ(watcher.seen.size(), 1u);
        const TCompletionWindowWatcher::TSeen &s = watcher.seen[0];
        const QRect workArea = QGuiApplication::primaryScreen()->availableGeometry();
        EXPECT_TRUE(workArea.contains(s.window)) << s.window.width() << "x" << s.window.height();
        EXPECT_TRUE(s.exitShown);
        EXPECT_TRUE(s.window.contains(s.exit)) << s.exit.x() << "," << s.exit.y();
        ASSERT_EQ(s.columns.size(), 2);
        for (const QRect &cell : s.columns) {
            EXPECT_FALSE(cell.isEmpty());
            EXPECT_TRUE(s.window.contains(cell)) << cell.x() << "," << cell.y();
        }
    }
}
