// A call to the real stand-in that never gets its answer (the stand-in's "stall"), with
// the program's waiting indicator installed: the busy cursor, the waiting box after about
// a second naming the server and the seconds, its cancel ending the call at once as a
// connection failure without a second attempt, the user's other input dropped, timed
// procedures held until the call has returned, and the program working on afterwards.
#include "foundation/timerpool.h"
#include "foundation/widgets/callwaitingbox.h"
#include "platform/rpc/rpcwait.h"
#include "server/basedatacalls.h"
#include "server/servercall.h"
#include "server/versionlesscalls.h"
#include "shell/startup/periodicprocedures.h"
#include "tests/platformwidgets/widgettesting.h"
#include "tests/support/appserverprocess.h"

#include <QCloseEvent>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QWindow>
#include <QtTest/qtestspontaneevent.h>
#include <gtest/gtest.h>

namespace {

class TBoxes final : public TCallUi {
public:
    void ShowErrorMessage(TCallBox kind, const QString &text) override { boxes.push_back({kind, text}); }
    void RequestProgramEnd() override {}
    std::vector<std::pair<TCallBox, QString>> boxes;
};

// A click as the window system would deliver it, queued for the event loop.
void PostClick(QWidget *widget)
{
    const QPointF at = QRectF(widget->rect()).center();
    const QPointF global = widget->mapToGlobal(at);
    QCoreApplication::postEvent(
        widget, new QMouseEvent(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(
        widget, new QMouseEvent(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
}

bool RunEventsUntil(const std::function<bool()> &done)
{
    QElapsedTimer guard;
    guard.start();
    while (!done() && guard.elapsed() < 20'000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

class CallWaitingE2E : public TWithApp, public ::testing::Test {
protected:
    void SetUp() override
    {
        server = std::make_unique<TAppServerProcess>();
        ASSERT_GT(server->Port(), 0);
        context.Ui = &ui;
        context.ServerConnection.SetHostName(server->Host());
        context.ServerConnection.SetPort(server->Port());
        indicator = &InstallCallWaitingIndicator();
        // A window of the program with a button the user clicks while the call waits.
        window.resize(300, 200);
        button = new QPushButton(QStringLiteral("保存"), &window);
        QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
        window.show();
    }
    void TearDown() override { RemoveCallWaitingIndicator(); }

    std::unique_ptr<TAppServerProcess> server;
    TBoxes ui;
    TServerCallContext context;
    TCallWaitingIndicator *indicator = nullptr;
    QWidget window;
    QPushButton *button = nullptr;
    int clicks = 0;
};

} // namespace

TEST_F(CallWaitingE2E, TheBoxAppearsAndItsCancelEndsTheCallAtOnceAsAConnectionFailure)
{
    ASSERT_EQ(CallServerTest3(context, QStringLiteral("before")), QStringLiteral("before"));
    server->Command(QStringLiteral("stall"));

    struct {
        bool shown = false;
        bool busyCursor = false;
        QString title, server, seconds;
    } seen;
    QElapsedTimer sinceCancel;
    indicator->OnBoxShown = [&](TfrmCallWaiting &box) {
        seen.shown = box.isVisible();
        seen.busyCursor = QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::BusyCursor;
        seen.title = box.windowTitle();
        seen.server = box.lblServer->text();
        seen.seconds = box.lblSeconds->text();
        // The user clicks the program's window once more, then the box's cancel.
        PostClick(button);
        PostClick(box.btnCancel);
        sinceCancel.start();
    };
    PostClick(button); // clicked before the box is up
    QElapsedTimer call;
    call.start();
    const QString answer = CallServerTest3(context, QStringLiteral("during"));
    const qint64 afterCancelMs = sinceCancel.isValid() ? sinceCancel.elapsed() : -1;

    ASSERT_TRUE(seen.shown) << "no waiting box within " << call.elapsed() << " ms";
    EXPECT_TRUE(seen.busyCursor);
    EXPECT_EQ(seen.title, QStringLiteral("正在连接服务器…"));
    EXPECT_TRUE(seen.server.contains(QStringLiteral("127.0.0.1:%1").arg(server->Port()))) << seen.server.toStdString();
    EXPECT_EQ(seen.seconds, QStringLiteral("已等待 1 秒"));
    EXPECT_GE(call.elapsed(), TCallWaitingIndicator::BoxAfterMs);
    EXPECT_GE(afterCancelMs, 0);
    EXPECT_LT(afterCancelMs, 100) << "the cancel ends the call within 100 ms";

    EXPECT_EQ(answer, QString()) << "no second attempt after a cancel";
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].first, TCallBox::Connection);
    EXPECT_TRUE(ui.boxes[0].second.contains(QStringLiteral("已取消等待服务器的应答。"))) << ui.boxes[0].second.toStdString();
    EXPECT_FALSE(context.ServerConnection.Connected());
    EXPECT_FALSE(indicator->Box()->isVisible());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the busy cursor ends with the call";

    // The clicks made while the call waited are gone, not queued for later.
    QCoreApplication::processEvents();
    EXPECT_EQ(clicks, 0);
    // The stand-in answers the next call on a new connection: the program works on.
    EXPECT_EQ(CallServerTest3(context, QStringLiteral("after")), QStringLiteral("after"));
    ASSERT_EQ(ui.boxes.size(), 1u);
    PostClick(button);
    QCoreApplication::processEvents();
    EXPECT_EQ(clicks, 1) << "input reaches the program again";
}

TEST_F(CallWaitingE2E, TimedProceduresDueDuringAWaitCallTheServerOnlyAfterIt)
{
    server->Command(QStringLiteral("stall"));
    // The main window's clock runs the periodic procedures every second; a delayed call
    // is another timed procedure. Both call the server.
    TPeriodicProcedureList procedures;
    QStringList answers;
    bool insideAWait = false;
    auto callServer = [&](const QString &who) {
        insideAWait = insideAWait || RpcCallInProgress();
        answers << CallServerTest3(context, who);
    };
    procedures.Add(&answers, [&](QObject *) { callServer(QStringLiteral("badge counter")); });
    QTimer clock;
    clock.setInterval(100);
    QObject::connect(&clock, &QTimer::timeout, [&] {
        clock.stop();
        procedures.RunAll();
    });
    QObject owner;
    RunDelayed(&owner, 50, [&](QObject *) { callServer(QStringLiteral("delayed call")); });
    clock.start();
    indicator->OnBoxShown = [&](TfrmCallWaiting &box) {
        EXPECT_TRUE(answers.isEmpty()) << "a timed procedure ran inside the waiting call";
        PostClick(box.btnCancel);
    };
    EXPECT_EQ(CallServerTest3(context, QStringLiteral("waiting")), QString());
    EXPECT_TRUE(answers.isEmpty()) << "no timed procedure ran while the call waited";

    ASSERT_TRUE(RunEventsUntil([&] { return answers.size() == 2; }));
    EXPECT_FALSE(insideAWait);
    answers.sort();
    EXPECT_EQ(answers, (QStringList{QStringLiteral("badge counter"), QStringLiteral("delayed call")}))
        << "both reached the server once the wait was over";
    EXPECT_EQ(ui.boxes.size(), 1u) << "the cancelled call's box only";
}

// While a call waits the user's close of a window (the window system's, spontaneous) is held
// back like every other input, and the program's own close of a window (a dialog ended by
// code, e.g. a completion window once its order is saved) goes through: the window goes.
TEST_F(CallWaitingE2E, AWindowClosedByTheProgramDuringAWaitGoesWhileTheUsersCloseIsHeldBack)
{
    server->Command(QStringLiteral("stall"));
    QDialog ended;
    ended.resize(200, 100);
    ended.show();
    struct {
        bool ran = false;
        bool userCloseHeld = false;
        bool programCloseWent = false;
    } seen;
    indicator->OnBoxShown = [&](TfrmCallWaiting &box) {
        // Both closes come from the wait's own event loop, behind the box.
        QMetaObject::invokeMethod(
            &box,
            [&] {
                seen.ran = true;
                // The close box of the program's window, as the window system delivers it.
                QCloseEvent userClose;
                QSpontaneKeyEvent::setSpontaneous(&userClose);
                QCoreApplication::instance()->notify(window.windowHandle(), &userClose);
                seen.userCloseHeld = window.isVisible();
                ended.accept();
                seen.programCloseWent = !ended.isVisible();
                PostClick(box.btnCancel);
            },
            Qt::QueuedConnection);
    };
    EXPECT_EQ(CallServerTest3(context, QStringLiteral("waiting")), QString());
    ASSERT_TRUE(seen.ran);
    EXPECT_TRUE(seen.userCloseHeld) << "the user's close went through while the call waited";
    EXPECT_TRUE(seen.programCloseWent) << "the program's close was dropped: the dialog stayed up";
    EXPECT_EQ(ended.result(), QDialog::Accepted);
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(ended.isVisible());
}

TEST_F(CallWaitingE2E, ACancelledResultCallAnswersTheFailedConnectionsHintNumber)
{
    context.NetworkConnectionErrorHintNo = 57;
    server->Command(QStringLiteral("stall"));
    indicator->OnBoxShown = [&](TfrmCallWaiting &box) { PostClick(box.btnCancel); };
    EXPECT_EQ(CallServerSaveOperationLog(context, 1, 1, QStringLiteral("cancelled")), 57);
    ASSERT_EQ(ui.boxes.size(), 2u) << "the connection box, then the hint of the failed connection";
    EXPECT_EQ(ui.boxes[0].first, TCallBox::Connection);
    EXPECT_EQ(ui.boxes[1].first, TCallBox::Hint);
}
