// The pending-approvals window, in the whole client against the real stand-in server with
// the demo account set over a real socket: the start-up shows it (and closes it again when
// nothing waits), the demo's pending steps arrive sorted with their display columns and
// colours, their number reaches the badge, the hourly countdown reloads, and a click on a
// row's approval type opens the order and its approval.
#include "foundation/scrambledtext.h"
#include "foundation/widgets/languagetable.h"
#include "orders/approvals/mypendingauditprocedureorder.h"
#include "orders/screen/orderservices.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/inifile.h"
#include "platform/widgets/button.h"
#include "platform/widgets/controlprops.h"
#include "platform/widgets/dbgrideh.h"
#include "platform/widgets/label.h"
#include "platform/widgets/shape.h"
#include "server/approvalcalls.h"
#include "shell/mainwindow/mainwindow.h"
#include "shell/mainwindow/moduleform.h"
#include "shell/mainwindow/moduleformfactory.h"
#include "shell/mainwindow/moduleforms.h"
#include "shell/popups/floatmessageform.h"
#include "shell/popups/popupwindows.h"
#include "shell/shelltext.h"
#include "shell/startup/cachedataservices.h"
#include "tests/shell/shelltesting.h"
#include "tests/support/appserverprocess.h"

#include <QAbstractItemModel>
#include <QImage>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// An order screen with an approval button, standing in for the order screens.
class TApprovalScreen final : public TModuleForm {
public:
    TApprovalScreen(TAppContext &context, const QString &className) : TModuleForm(context, className)
    {
        Button = new QPushButton(this);
        Button->setObjectName(QStringLiteral("btnAuditProcedure"));
        QObject::connect(Button, &QPushButton::clicked, this, [this] { ++Clicks; });
    }
    void OpenRecord(const QString &keyValue) override { Keys << keyValue; }
    QPushButton *Button;
    int Clicks = 0;
    QStringList Keys;
};

// The demo orders with pending steps (generated seed): the administrator's manager steps of
// two account transfers, his finance step of the second purchase order and his step of no
// type on the Beijing sales order, and Wang Jianguo's manager step of the manufacture order.
constexpr qint64 NineStepTransfer = 2406150001;      // frmTransferAccountOrder, 2024-06-15
constexpr qint64 FourStepTransfer = 2406170001;      // frmTransferAccountOrder, 2024-06-17
constexpr qint64 OpenSalePlanOrder = 2406180001;     // frmSalePlanOrder, 2024-06-18
constexpr qint64 OpenPurchasePlanOrder = 2406190001; // frmPurchasePlanOrder, 2024-06-19
const QList<qint64> AdministratorsOrders{NineStepTransfer, FourStepTransfer, OpenSalePlanOrder,
                                         OpenPurchasePlanOrder};
constexpr qint64 ManufactureOrder = 2406110001;      // frmGoodsManufactureOrder
constexpr TColor FinanceApprovalColor = 16773340;    // AuditProcedureType 2

class PendingApprovalsTest : public TWithApp, public ::testing::Test {
protected:
    // Starts the client as the employee and runs its start-up to the end.
    void startAs(int employeeNo, const QString &password)
    {
        server = std::make_unique<TAppServerProcess>();
        ASSERT_GT(server->Port(), 0);
        env = std::make_unique<TShellTestContext>();
        env->UseCacheDataServices();
        InstallOrderServices(env->context);
        SetInDevelopmentMode(true); // self-closing hints wait 1 second
        WriteAutoLoginConfig(server->Host(), server->Port(), employeeNo, password);
        if (language > 0)
            TIniFile(DataFolders().ConfigIniFileName)
                .writeString(QStringLiteral("Language"), QStringLiteral("LanguageFlag"), QString::number(language));

        InstallPopupWindows(); // the floating messages as the program shows them
        main = std::make_unique<TfrmMain>(env->context);
        ASSERT_TRUE(main->Created());
        // The sales order screen carries an approval button.
        env->context.FormFactory->RegisterClass(
            QStringLiteral("TfrmSalePlanOrder"),
            [](TAppContext &c, const QString &name) -> TModuleForm * { return new TApprovalScreen(c, name); },
            {QStringLiteral("TfrmBaseOrder")});
        main->show();
        ASSERT_TRUE(RunUntil([&] { return main->Started() || env->terminations > 0; }));
        ASSERT_TRUE(main->Started());
    }

    void TearDown() override
    {
        UninstallPopupWindows();
        main.reset();
        env.reset();
        server.reset();
        SetCurrentLanguageFlag(0);
    }

    TfrmMyPendingAuditProcedureOrder *window() const
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *f = qobject_cast<TfrmMyPendingAuditProcedureOrder *>(w))
                return f;
        return nullptr;
    }
    QString badge() const { return main->Label_MyPendingAuditProcedureOrder_Count->text(); }
    TClientDataSet &rows() const { return *window()->DatasetAuditProcedurePending; }
    // The order numbers of the list, in its order.
    QList<qint64> orderNos() const
    {
        QList<qint64> out;
        TClientDataSet &ds = rows();
        const int column = ds.FieldByName(QStringLiteral("OrderNo")).Index();
        for (int i = 0; i < ds.ViewCount(); ++i)
            out << ds.ValueAt(i, column).toLongLong();
        return out;
    }
    // The model index of a row's cell of a field.
    QModelIndex cell(qint64 orderNo, const QString &fieldName) const
    {
        const int row = int(orderNos().indexOf(orderNo));
        return window()->gridData->model()->index(row, rows().FieldByName(fieldName).Index());
    }

    std::unique_ptr<TAppServerProcess> server;
    std::unique_ptr<TShellTestContext> env;
    std::unique_ptr<TfrmMain> main;
    TModalDriver driver;
    int language = 0; // the display language the start-up reads from Config.ini
};

TEST_F(PendingApprovalsTest, StartUpShowsTheWindowOnlyWhenStepsWaitAndTheBadgeCountsThem)
{
    const struct {
        int employee;
        const char *password;
        QList<qint64> orders;
    } cases[] = {
        {2, "8888", {ManufactureOrder}},
        {3, "1234", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.employee);
        startAs(c.employee, QString::fromLatin1(c.password));
        TfrmMyPendingAuditProcedureOrder *w = window();
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(orderNos(), c.orders);
        EXPECT_EQ(w->isVisible(), !c.orders.isEmpty());
        EXPECT_EQ(badge(), QString::number(c.orders.size()));
        // The red badge appears only for a count above 0: never a "0", never an empty dot.
        EXPECT_EQ(main->Label_MyPendingAuditProcedureOrder_Count->isVisibleTo(main.get()), !c.orders.isEmpty());
        EXPECT_EQ(main->Shape_MyPendingAuditProcedureOrder_Count->isVisibleTo(main.get()), !c.orders.isEmpty());
        // The start-up's hint, where it is still up, is not over the approvals (it moved
        // below or above them, or went when neither had room).
        int hints = 0;
        for (TfrmFloatMessage *hint : FloatMessageFormPool()) {
            if (!hint->isVisible())
                continue;
            ++hints;
            if (w->isVisible())
                EXPECT_FALSE(hint->frameGeometry().intersects(w->frameGeometry()));
        }
        EXPECT_LE(hints, 1);

        // The badge shows the window again, empty or not, and reloads it.
        rows().EmptyDataSet();
        w->close();
        main->OpenForm_MyPendingAuditProcedureOrder_OnClick();
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(orderNos(), c.orders);
        EXPECT_EQ(window(), w) << "one window only";
        TearDown();
    }
}

TEST_F(PendingApprovalsTest, TheAdministratorsStepsArriveSortedWithTypeColourAndTheServerPicksTheStepWhoseTurnItIs)
{
    startAs(1, QStringLiteral("admin"));
    TfrmMyPendingAuditProcedureOrder *w = window();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), Tx(u"我的") + QStringLiteral("【") + Tx(u"待审批") + QStringLiteral("】"));
    EXPECT_EQ(badge(), QStringLiteral("4"));

    // Columns from the field templates; the colour column is hidden.
    QStringList fields, visible;
    for (const TColumnEh &c : w->gridData->columns()) {
        fields << c.fieldName;
        if (c.visible)
            visible << c.fieldName;
    }
    EXPECT_EQ(fields, (QStringList{"ModuleName", "OrderNo", "OrderDate", "AuditProcedureTypeNo",
                                   "AuditProcedureTypeName", "BackgroundColor"}));
    EXPECT_FALSE(visible.contains(QStringLiteral("BackgroundColor")));
    EXPECT_TRUE(visible.contains(QStringLiteral("AuditProcedureTypeName")));
    EXPECT_EQ(w->gridData->rowHeight(), 32);
    EXPECT_TRUE(w->gridData->isReadOnly());

    // Sorted by date; the step of no type reads "操作"; names and colours looked up.
    ASSERT_EQ(orderNos(), AdministratorsOrders);
    TClientDataSet &ds = rows();
    const auto value = [&](qint64 orderNo, const char *field) {
        const int row = int(orderNos().indexOf(orderNo));
        return ds.ValueAt(row, ds.FieldByName(QLatin1String(field)).Index());
    };
    EXPECT_EQ(value(OpenSalePlanOrder, "AuditProcedureTypeName").toString(), Tx(u"操作"));
    EXPECT_TRUE(value(OpenSalePlanOrder, "BackgroundColor").isNull());
    EXPECT_EQ(value(OpenPurchasePlanOrder, "AuditProcedureTypeName").toString(), Tx(u"财务审批"));
    EXPECT_EQ(value(OpenPurchasePlanOrder, "BackgroundColor").toLongLong(), FinanceApprovalColor);
    const TModuleClass *purchase = env->context.Metadata.Modules.GetModuleByCode(QStringLiteral("frmPurchasePlanOrder"));
    ASSERT_NE(purchase, nullptr);
    EXPECT_EQ(value(OpenPurchasePlanOrder, "ModuleNo").toInt(), purchase->ModuleNo);
    EXPECT_EQ(value(OpenPurchasePlanOrder, "ModuleName").toString(), TranslateText(purchase->ModuleName));

    // The coloured cell is painted in the step type's colour; the one of no type is not.
    QCoreApplication::processEvents();
    const QImage shot = w->gridData->viewport()->grab().toImage();
    const auto pixel = [&](qint64 orderNo) {
        const QRect r = w->gridData->visualRect(cell(orderNo, QStringLiteral("AuditProcedureTypeName")));
        return FromQColor(shot.pixelColor(r.topLeft() + QPoint(3, 3)));
    };
    EXPECT_EQ(pixel(OpenPurchasePlanOrder), FinanceApprovalColor);
    EXPECT_NE(pixel(OpenSalePlanOrder), FinanceApprovalColor);

    // Another employee's turn: Wang Jianguo's second step of the sales order waits for the
    // administrator's first one, so only the manufacture order is his; nobody's list is
    // untyped when empty.
    const struct {
        int employee;
        QList<qint64> orders;
    } others[] = {{2, {ManufactureOrder}}, {9, {}}};
    for (const auto &o : others) {
        SCOPED_TRACE(o.employee);
        TClientDataSet fetched;
        CallInterfaceGetPendingOrderAuditProcedureData(env->context.Call, fetched, o.employee);
        ASSERT_TRUE(fetched.Active());
        QList<qint64> got;
        for (fetched.First(); !fetched.Eof(); fetched.Next())
            got << fetched.FieldByName(QStringLiteral("OrderNo")).AsLargeInt();
        EXPECT_EQ(got, o.orders);
        for (const char *name : {"ModuleNo", "OrderNo", "OrderDate", "AuditProcedureTypeNo"})
            EXPECT_NE(fetched.FindField(QLatin1String(name)), nullptr) << name;
    }
}

TEST_F(PendingApprovalsTest, TheCountdownShowsTheSecondsAndReloadsAtItsEndWhileHidden)
{
    startAs(1, QStringLiteral("admin"));
    TfrmMyPendingAuditProcedureOrder *w = window();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->RefreshPerSeconds, 3600);
    EXPECT_EQ(w->CountDownToRefresh, 3600);
    EXPECT_TRUE(w->TimerRefresh->isActive());
    const QString hint = Hint(w->btnRefresh);
    EXPECT_EQ(hint, Tx(u"刷新"));

    w->TimerRefreshTimer();
    EXPECT_EQ(w->CountDownToRefresh, 3599);
    EXPECT_EQ(w->btnRefresh->text(), hint + QStringLiteral("\r\n3599s"));

    // A row gone from the list comes back with the hourly load, even with the window hidden.
    w->close();
    rows().First();
    rows().Delete();
    w->SyncCountToMainForm();
    EXPECT_EQ(badge(), QStringLiteral("3"));
    for (int i = 0; i < 3598; ++i)
        w->TimerRefreshTimer();
    EXPECT_EQ(w->CountDownToRefresh, 1);
    EXPECT_EQ(rows().RecordCount(), 3);
    w->TimerRefreshTimer();
    EXPECT_EQ(w->btnRefresh->text(), hint + QStringLiteral("\r\n0s"));
    EXPECT_EQ(w->CountDownToRefresh, 3600);
    EXPECT_EQ(rows().RecordCount(), 4);
    EXPECT_EQ(badge(), QStringLiteral("4"));
    EXPECT_FALSE(w->isVisible());

    // A hidden refresh button loads nothing.
    w->btnRefresh->hide();
    rows().First();
    rows().Delete();
    w->btnRefreshClick();
    EXPECT_EQ(rows().RecordCount(), 3);
}

TEST_F(PendingApprovalsTest, ModuleNamesReadInTheUsersLanguage)
{
    language = 1; // English
    startAs(1, QStringLiteral("admin"));
    ASSERT_NE(window(), nullptr);
    ASSERT_EQ(orderNos(), AdministratorsOrders);
    TClientDataSet &ds = rows();
    const int column = ds.FieldByName(QStringLiteral("ModuleName")).Index();
    EXPECT_EQ(ds.ValueAt(0, column).toString(), QStringLiteral("Account transfers"));
    EXPECT_EQ(ds.ValueAt(2, column).toString(), QStringLiteral("Sales orders"));
    EXPECT_EQ(ds.ValueAt(3, column).toString(), QStringLiteral("Purchase orders"));
}

TEST_F(PendingApprovalsTest, AFailedRefreshKeepsTheRowsAndTheCountWithOneBox)
{
    startAs(1, QStringLiteral("admin"));
    TfrmMyPendingAuditProcedureOrder *w = window();
    ASSERT_NE(w, nullptr);
    const QList<qint64> before = orderNos();
    ASSERT_EQ(before.size(), 4);
    QStringList fields;
    for (int i = 0; i < rows().FieldCount(); ++i)
        fields << rows().Fields(i).FieldName();

    server->Kill(); // the server is gone: the refresh cannot be answered
    driver.Messages.clear();
    w->btnRefreshClick();
    EXPECT_EQ(driver.Messages.size(), 1u) << "one box for one failed refresh";
    EXPECT_EQ(orderNos(), before);
    QStringList after;
    for (int i = 0; i < rows().FieldCount(); ++i)
        after << rows().Fields(i).FieldName();
    EXPECT_EQ(after, fields) << "the list keeps its columns";
    EXPECT_EQ(badge(), QStringLiteral("4"));
    EXPECT_EQ(w->CountDownToRefresh, w->RefreshPerSeconds) << "the next try comes with the next hour";
}

TEST_F(PendingApprovalsTest, OnlyTheApprovalTypeCellOpensTheOrderAndAnApprovalTakesTheRowOff)
{
    startAs(1, QStringLiteral("admin"));
    TfrmMyPendingAuditProcedureOrder *w = window();
    ASSERT_NE(w, nullptr);
    TModuleForms &forms = *env->context.Forms;
    const int screens = int(forms.Forms().size());

    // Another column does nothing.
    emit w->gridData->clicked(cell(OpenSalePlanOrder, QStringLiteral("OrderNo")));
    emit w->gridData->clicked(cell(OpenSalePlanOrder, QStringLiteral("ModuleName")));
    EXPECT_EQ(forms.Forms().size(), screens);
    EXPECT_EQ(rows().RecordCount(), 4);

    // The purchase order's screen has no approval button (yet): it opens, the row stays.
    emit w->gridData->clicked(cell(OpenPurchasePlanOrder, QStringLiteral("AuditProcedureTypeName")));
    EXPECT_NE(forms.FindFormByName(QStringLiteral("frmPurchasePlanOrder")), nullptr);
    EXPECT_EQ(rows().RecordCount(), 4);
    EXPECT_EQ(badge(), QStringLiteral("4"));

    // The sales order's screen opens on the order, its approval is pressed, the row leaves.
    emit w->gridData->clicked(cell(OpenSalePlanOrder, QStringLiteral("AuditProcedureTypeName")));
    auto *sale = dynamic_cast<TApprovalScreen *>(forms.FindFormByName(QStringLiteral("frmSalePlanOrder")));
    ASSERT_NE(sale, nullptr);
    EXPECT_EQ(sale->Keys, QStringList{QString::number(OpenSalePlanOrder)});
    EXPECT_EQ(sale->Clicks, 1);
    EXPECT_EQ(orderNos(), (QList<qint64>{NineStepTransfer, FourStepTransfer, OpenPurchasePlanOrder}));
    EXPECT_EQ(badge(), QStringLiteral("3"));

    // A disabled approval button leaves the row; the next load brings the approved-away row
    // back while its step still waits.
    w->btnRefreshClick();
    ASSERT_EQ(rows().RecordCount(), 4);
    sale->Button->setEnabled(false);
    emit w->gridData->clicked(cell(OpenSalePlanOrder, QStringLiteral("AuditProcedureTypeName")));
    EXPECT_EQ(sale->Clicks, 1);
    EXPECT_EQ(rows().RecordCount(), 4);
    EXPECT_EQ(badge(), QStringLiteral("4"));
}

} // namespace
