// The program's fixed-size dialogs offer no maximise (nor minimise) button: each one tells
// the window manager it has a title and a close button only, and keeps its window type.
#include "platform/widgets/fixeddialog.h"
#include "shell/dialogs/createuserdatabasedialog.h"
#include "shell/dialogs/employeelogindialog.h"
#include "shell/dialogs/modifypassworddialog.h"
#include "shell/dialogs/selectserverdialog.h"
#include "shell/dialogs/selectuserdatabasedialog.h"
#include "shell/dialogs/upgradesystemdialog.h"
#include "shell/smalldialogs/inputnumberform.h"
#include "shell/smalldialogs/selectitemform.h"
#include "tests/shell/shelltesting.h"

#include <QDialog>
#include <QTcpServer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

class FixedDialogsTest : public TWithApp, public ::testing::Test {
protected:
    void SetUp() override
    {
        env = std::make_unique<TShellTestContext>();
        // No server listens: a dialog that asks one fails at once.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        env->call.CurrentServerPort = probe.serverPort();
        probe.close();
        env->call.ServerConnection.SetPort(env->call.CurrentServerPort);
        env->call.ServerConnection.SetHostName(QStringLiteral("127.0.0.1"));
    }
    void TearDown() override { env.reset(); }
    TAppContext &ctx() { return env->context; }

    std::unique_ptr<TShellTestContext> env;
};

// What a window manager is told about the frame of a fixed dialog.
void expectFixedDialogFrame(const QWidget &dialog)
{
    const Qt::WindowFlags flags = dialog.windowFlags();
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Dialog);
    EXPECT_TRUE(flags & Qt::CustomizeWindowHint) << "the buttons are the dialog's own choice";
    EXPECT_TRUE(flags & Qt::WindowTitleHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
}

} // namespace

TEST_F(FixedDialogsTest, FixedDialogsOfferTheTitleAndTheCloseButtonOnly)
{
    TModalDriver driver; // closes the connection box of a dialog that asks the server
    const struct {
        const char *name;
        std::function<std::unique_ptr<QDialog>()> make;
        bool sizedWhenMade; // false: sized when first shown
    } cases[] = {
        {"server", [&] { return std::make_unique<TfrmSelectServer>(ctx()); }, false},
        {"upgrade", [&] { return std::make_unique<TfrmUpgradeSystem>(ctx()); }, false},
        {"account set", [&] { return std::make_unique<TfrmSelectUserDatabase>(ctx()); }, true},
        {"new account set", [&] { return std::make_unique<TfrmCreateUserDatabase>(ctx()); }, true},
        {"log-in", [&] { return std::make_unique<TfrmEmployeeLogin>(ctx()); }, true},
        {"password", [] { return std::make_unique<TfrmModifyPassword>(); }, true},
        {"keypad", [] { return std::make_unique<TfrmInputNumber>(); }, true},
        {"item chooser", [] { return std::make_unique<TfrmSelectItem>(); }, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QDialog> dialog = c.make();
        ASSERT_NE(dialog, nullptr);
        expectFixedDialogFrame(*dialog);
        if (c.sizedWhenMade) {
            EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize());
        }
    }
}

// The rule itself: the window type stays, the buttons go; a dialog without a frame keeps none
// and can have it back; a dialog placed inside another window (as the log-in screen holds
// the log-in) is left as it is, and so is a shown one (new flags would hide it).
TEST_F(FixedDialogsTest, TheRuleKeepsTheTypeAndLeavesEmbeddedAndShownDialogsAlone)
{
    QDialog plain;
    plain.setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    SetFixedDialogSize(&plain, 320, 200);
    expectFixedDialogFrame(plain);
    EXPECT_EQ(plain.minimumSize(), QSize(320, 200));
    EXPECT_EQ(plain.maximumSize(), QSize(320, 200));

    QDialog bare;
    SetFixedDialogFlags(&bare, false);
    EXPECT_EQ(bare.windowFlags() & Qt::WindowType_Mask, Qt::Dialog);
    EXPECT_TRUE(bare.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_FALSE(bare.windowFlags() & Qt::WindowMaximizeButtonHint);
    SetFixedDialogFlags(&bare, true);
    EXPECT_FALSE(bare.windowFlags() & Qt::FramelessWindowHint);
    expectFixedDialogFrame(bare);

    QWidget holder;
    QDialog inner(&holder);
    inner.setWindowFlags(Qt::Widget);
    const Qt::WindowFlags embedded = inner.windowFlags();
    SetFixedDialogFlags(&inner);
    EXPECT_EQ(inner.windowFlags(), embedded);

    QDialog shown;
    shown.show();
    const Qt::WindowFlags before = shown.windowFlags();
    SetFixedDialogFlags(&shown);
    EXPECT_TRUE(shown.isVisible());
    EXPECT_EQ(shown.windowFlags(), before);
}
