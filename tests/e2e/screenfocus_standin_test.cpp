// A screen's keys work from the moment it shows and after each of its own commands, with
// the keys sent as the keyboard sends them: to the control that has the focus, or to the
// active window when none has. Opened through the shell in the main window of the demo on
// the real stand-in: the MRP screen opened from the production map's own window (F2 添加全部,
// F4 预览), an order opened from its list by a double-click (F1 修改), and an order saved
// with F2 and then audited with F3.
#include "foundation/fieldfunctions.h"
#include "foundation/widgets/messagedialog.h"
#include "orders/mrp/mrpoperation.h"
#include "metadata/core/modulefieldclass.h"
#include "metadata/core/modulefieldregistry.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/dataset/recordset.h"
#include "platform/widgets/buttonedit.h"
#include "platform/widgets/dbgrideh.h"
#include "reports/basereportform.h"
#include "reports/reportservices.h"
#include "shell/map/basemap.h"
#include "tests/orders/ordertesting.h"
#include "tests/platformwidgets/widgettesting.h"

#include <QApplication>
#include <QMouseEvent>

namespace {

class ScreenFocusE2E : public TOrderScreenFixture {
protected:
    void SetUp() override
    {
        TOrderScreenFixture::SetUp();
        InstallReportServices(env->context);
        RegisterReportScreens(*env->context.FormFactory);
        RegisterMrpScreens(*env->context.FormFactory);
    }

    // A key as the keyboard sends it: to the focused control, else to the active window.
    static void UserKey(int key)
    {
        QWidget *target = QApplication::focusWidget();
        if (!target)
            target = QApplication::activeWindow();
        ASSERT_NE(target, nullptr);
        PressKey(target, key);
        QCoreApplication::processEvents();
    }
    // A left click in the middle of the control, as the mouse makes it; its window becomes
    // the active one first, as a click on it makes it.
    static void Mouse(QWidget *widget, QEvent::Type type, QPoint at)
    {
        const QPointF local(at), global(widget->mapToGlobal(at));
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, local, global, Qt::LeftButton, held, Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &event);
    }
    static void UserClick(QWidget *control)
    {
        QApplication::setActiveWindow(control->window());
        if (control->focusPolicy() & Qt::ClickFocus)
            control->setFocus(Qt::MouseFocusReason);
        const QPoint at = control->rect().center();
        Mouse(control, QEvent::MouseButtonPress, at);
        Mouse(control, QEvent::MouseButtonRelease, at);
        QCoreApplication::processEvents();
    }
    static void UserDoubleClick(TDBGridEh *grid, int row)
    {
        QApplication::setActiveWindow(grid->window());
        grid->setFocus(Qt::MouseFocusReason);
        const QModelIndex cell = grid->model()->index(row, grid->fieldIndexOfColumn(0));
        const QPoint at = grid->visualRect(cell).center();
        Mouse(grid->viewport(), QEvent::MouseButtonPress, at);
        Mouse(grid->viewport(), QEvent::MouseButtonRelease, at);
        Mouse(grid->viewport(), QEvent::MouseButtonDblClick, at);
        Mouse(grid->viewport(), QEvent::MouseButtonRelease, at);
        QCoreApplication::processEvents();
    }
    TfrmBaseMap *map(const QString &code)
    {
        return qobject_cast<TfrmBaseMap *>(ctx().Forms->FindFormByName(code));
    }
    static QWidget *itemOf(TfrmBaseMap *m, const QString &code)
    {
        for (const MapItemRecordType &item : m->MapItemList)
            if (item.SerialNo > 0 && item.ModuleCode == code)
                return item.RelatedControl;
        return nullptr;
    }
    // Waits until the screen's after-show step ran.
    void Settle(QWidget *screen)
    {
        bool settled = false;
        QTimer::singleShot(3 * TfrmBase::AfterFormShowDelayMs, screen, [&settled] { settled = true; });
        EXPECT_TRUE(RunUntil([&] { return settled; }));
    }
    // The order screen of the module opened through the shell, on its one-order page.
    TfrmBaseOrder *OpenOrder(const QString &code)
    {
        EXPECT_TRUE(ctx().Forms->OpenModuleByCode(code, QString()));
        auto *screen = qobject_cast<TfrmBaseOrder *>(ctx().Forms->FindFormByName(code));
        if (screen)
            Settle(screen);
        return screen;
    }
};

} // namespace

TEST_F(ScreenFocusE2E, TheMrpScreenOpenedFromTheMapWindowTakesItsKeysAtOnce)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    TfrmBaseMap *home = map(QStringLiteral("frmMapSystemNavigation"));
    ASSERT_NE(home, nullptr);
    QWidget *manufactureItem = itemOf(home, QStringLiteral("frmMapManufacture"));
    ASSERT_NE(manufactureItem, nullptr);
    UserClick(manufactureItem);
    TfrmBaseMap *manufacture = map(QStringLiteral("frmMapManufacture"));
    ASSERT_NE(manufacture, nullptr);
    ASSERT_TRUE(RunUntil([&] { return manufacture->isVisible(); }));
    QWidget *mrpItem = itemOf(manufacture, QStringLiteral("frmMrpOperation"));
    ASSERT_NE(mrpItem, nullptr);
    UserClick(mrpItem);
    auto *mrp = qobject_cast<TfrmMrpOperation *>(ctx().Forms->FindFormByName(QStringLiteral("frmMrpOperation")));
    ASSERT_NE(mrp, nullptr);
    ASSERT_TRUE(RunUntil([&] { return mrp->ChooserIsCreated(); }));
    Settle(mrp);
    ASSERT_TRUE(mrp->dtsNotSelected->Active());
    const int orders = mrp->dtsNotSelected->RecordCount();
    ASSERT_GT(orders, 0);

    // F2 adds every order to the choice; then F4 previews it.
    ASSERT_NO_FATAL_FAILURE(UserKey(Qt::Key_F2));
    EXPECT_EQ(mrp->dtsSelected->RecordCount(), orders);
    ASSERT_NO_FATAL_FAILURE(UserKey(Qt::Key_F4));
    ASSERT_TRUE(RunUntil([&] {
        auto *result = ctx().Forms->FindFormByName(QStringLiteral("frmMrpOperationResult"));
        return result && result->isVisible();
    }));
    EXPECT_TRUE(driver.Messages.empty());
}

TEST_F(ScreenFocusE2E, AnOrderOpenedByADoubleClickTakesItsEditKeyAtOnce)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    TfrmBaseOrder *order = OpenOrder(QStringLiteral("frmSaleOrder"));
    ASSERT_NE(order, nullptr);
    ASSERT_TRUE(order->IsShowingOrderList);
    ASSERT_NE(order->dbgOrderList, nullptr);
    ASSERT_TRUE(RunUntil([&] { return order->dtsOrderList->Active() && order->dtsOrderList->RecordCount() > 0; }))
        << order->dtsOrderList->Active() << " " << (order->dtsOrderList->Active() ? order->dtsOrderList->RecordCount() : -1);
    // An order not audited yet, which can be edited.
    TClientDataSet &list = *order->dtsOrderList;
    int row = -1;
    for (list.First(); !list.Eof() && row < 0; list.Next())
        if (!list.FieldByName(QStringLiteral("AuditFlag")).AsBoolean())
            row = list.RecNo() - 1;
    ASSERT_GE(row, 0);
    UserDoubleClick(order->dbgOrderList, row);
    ASSERT_TRUE(RunUntil([&] { return !order->IsShowingOrderList; }));
    ASSERT_FALSE(order->OrderIsInEditing());
    ASSERT_EQ(order->btnEdit->text(), QStringLiteral("修改 (F1)"));
    ASSERT_TRUE(order->btnEdit->isVisible() && order->btnEdit->isEnabled());

    ASSERT_NO_FATAL_FAILURE(UserKey(Qt::Key_F1));
    EXPECT_TRUE(order->OrderIsInEditing());
}

TEST_F(ScreenFocusE2E, AnOrderSavedWithF2TakesTheAuditKeyNext)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    TfrmBaseOrder *order = OpenOrder(QStringLiteral("frmSaleOrder"));
    ASSERT_NE(order, nullptr);
    if (order->IsShowingOrderList)
        order->SwitchContainer_OneOrderBetweenOrderList();
    // A new order of customer 2 (the module asks for no field here), issued without
    // scanning, with one detail row
    // typed into the code box as a clerk types it.
    for (int table : {1, 2})
        for (TModuleFieldClass *f : ctx().Metadata.Fields.TableFields(order->MP->ModuleNo, table))
            f->RequiredFlag = false;
    UserClick(order->btnAdd);
    ASSERT_TRUE(order->OrderIsInEditing());
    EditIfBrowsing(*order->dtsMain);
    order->dtsMain->FieldByName(order->MP->CustomerNoField).SetAsString(QStringLiteral("2"));
    if (TField *needScan = order->dtsMain->FindField(order->MP->NeedScanFlagField)) {
        EditIfBrowsing(*order->dtsMain);
        needScan->SetAsBoolean(false);
    }
    PostIfEditing(*order->dtsMain);
    UserClick(order->edtDetailItem);
    TypeText(order->edtDetailItem, QStringLiteral("G001-01-M"));
    PressKey(order->edtDetailItem, Qt::Key_Return);
    ASSERT_EQ(order->dtsDetail->RecordCount(), 1);

    int asked = 0;
    driver.On([&asked](QWidget *w) {
        auto *dialog = qobject_cast<TfrmMessageDialog *>(w);
        if (!dialog || dialog->DialogType != DialogTypeAsk)
            return false;
        ++asked;
        dialog->btnOK->click();
        return true;
    });
    ASSERT_NO_FATAL_FAILURE(UserKey(Qt::Key_F2));
    ASSERT_TRUE(RunUntil([&] { return !order->OrderIsInEditing(); }));
    ASSERT_TRUE(order->btnAudit->isVisible() && order->btnAudit->isEnabled());
    ASSERT_NO_FATAL_FAILURE(UserKey(Qt::Key_F3));
    ASSERT_TRUE(RunUntil([&] { return order->btnUnaudit->isVisible(); }))
        << "asked " << asked << " messages " << driver.Messages.size()
        << (driver.Messages.empty() ? std::string() : driver.Messages[0].title.toStdString()) << " focus "
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none");
    EXPECT_FALSE(order->btnAudit->isVisible() && order->btnAudit->isEnabled());
}
