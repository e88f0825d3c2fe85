/*
 * Drives the message routines through real dialogs. answerWith registers a hook before the routine
 * is called, so the hook runs while that routine's dialog is open. The hook copies what the dialog
 * shows into a TSeen, lets the test change the dialog, then presses a key so the routine can
 * return. Tests check both the captured look and the routine's return value or out-parameters. The
 * last test installs a recording TMessageWindows through SetMessageWindows and puts nullptr back
 * at the end.
 */
#include "foundation/widgets/messagedialog.h"
#include "foundation/widgets/messageroutines.h"
#include "platform/stringlist.h"
#include "platform/widgets/image.h"
#include "platform/widgets/panel.h"
#include "tests/platformwidgets/widgettesting.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <gtest/gtest.h>

namespace {

// What the dialog showed for one routine call, answered by a key.
struct TSeen {
    QString caption, title, detail;
    // Both stay -1 when the hook never ran, so a dialog that never appeared cannot pass for one of
    // kind 0.
    int kind = -1;
    int countdown = -1;
    // Holds !pnlSetting->isHidden(), which is the panel's own flag, so it reports whether the
    // dialog asked for the remember strip.
    bool strip = false;
    QColor titleColour;
};

// The snapshot is taken before `before` runs, so edits made by a test show in the routine's
// results but not in the returned TSeen.
TSeen answerWith(int key, const std::function<void()> &call, const std::function<void(TfrmMessageDialog *)> &before = {})
{
    TSeen seen;
    // Registered before call(), because call() does not return until the dialog it opens is
    // closed.
    WhenModalShown([&] {
        TfrmMessageDialog *d = MessageDialog();
        seen.caption = d->windowTitle();
        seen.title = d->txtTitle->toPlainText();
        seen.detail = d->txtDetail->toPlainText();
        seen.kind = d->DialogType;
        seen.countdown = d->SecondsCountdown;
        seen.strip = !d->pnlSetting->isHidden();
        seen.titleColour = d->txtTitle->palette().color(QPalette::Text);
        // Runs after the snapshot, so a test can tick boxes or edit text that the key press then
        // commits.
        if (before)
            before(d);
        // Key_N also carries the text "n", as a typed letter would; Return and Escape carry no
        // text.
        PressKey(d, key, Qt::NoModifier, key == Qt::Key_N ? QStringLiteral("n") : QString());
        // reject() ends the dialog, so call() returns instead of leaving the test waiting.
        if (d->isVisible()) // a key the window has no use for: closed as by the close box
            d->reject();
    });
    // By the time this returns, `seen` has been filled by the hook.
    call();
    return seen;
}

class MessageRoutinesTest : public TWithApp, public ::testing::Test {};

} // namespace

// Return means yes and gives 1 from the three-way form; Escape gives no and -1; N gives no and 0.
TEST_F(MessageRoutinesTest, QuestionsAnswerOnlyOkAsYes)
{
    struct Case {
        int key;
        bool yes;
        int threeWay;
    } cases[] = {{Qt::Key_Return, true, 1}, {Qt::Key_Escape, false, -1}, {Qt::Key_N, false, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        // Starts opposite to the expected answer, so a routine that never assigned `yes` would
        // fail the check.
        bool yes = !c.yes;
        const TSeen seen = answerWith(c.key, [&] { yes = AskYesNo(QStringLiteral("是否删除？")); });
        EXPECT_EQ(yes, c.key == Qt::Key_Return);
        EXPECT_EQ(seen.caption, QStringLiteral("询问"));
        EXPECT_EQ(seen.kind, DialogTypeAsk);
        // 99 is none of 1, 0 or -1, so an unassigned answer cannot match any case.
        int answer = 99;
        answerWith(c.key, [&] { answer = AskYesNoCancel(QStringLiteral("是否保存？")); });
        EXPECT_EQ(answer, c.threeWay);
    }
    // Only the title colour is checked here; the answer is discarded.
    const TSeen red = answerWith(Qt::Key_Escape, [] { AskYesNoRed(QStringLiteral("彻底删除？")); });
    EXPECT_EQ(red.titleColour, QColor(255, 0, 0));
}

// ShowSystemError appends a fixed sentence after a blank line. The auto-close countdown is 3
// seconds outside development mode and 1 inside it, and the 1s form gives 1 in either mode.
TEST_F(MessageRoutinesTest, ShortFormsFixKindCaptionAndTexts)
{
    TSeen s = answerWith(Qt::Key_Return, [] { ShowSystemError(QStringLiteral("读取失败")); });
    EXPECT_EQ(s.caption, QStringLiteral("错误"));
    EXPECT_EQ(s.kind, DialogTypeError);
    EXPECT_EQ(s.title, QStringLiteral("读取失败\n\n系统出现错误。请联系系统管理员或者软件提供商。"));
    EXPECT_TRUE(s.detail.isEmpty());

    s = answerWith(Qt::Key_Return, [] { ShowHintMessage(QStringLiteral("已保存"), QStringLiteral("细节")); });
    EXPECT_EQ(s.caption, QStringLiteral("提示"));
    EXPECT_EQ(s.kind, DialogTypeHint);
    EXPECT_EQ(s.detail, QStringLiteral("细节"));

    // The mode is switched off again at the end, so later tests do not start in development mode.
    SetInDevelopmentMode(false);
    s = answerWith(Qt::Key_Return, [] { ShowAutoCloseMessage(QStringLiteral("登陆失败，系统将退出。")); });
    EXPECT_EQ(s.caption, QStringLiteral("确定"));
    EXPECT_EQ(s.countdown, 3);
    SetInDevelopmentMode(true);
    EXPECT_EQ(GetAutoCloseSeconds(), 1);
    s = answerWith(Qt::Key_Return, [] { ShowAutoCloseMessage(QStringLiteral("x")); });
    EXPECT_EQ(s.countdown, 1);
    SetInDevelopmentMode(false);
    s = answerWith(Qt::Key_Return, [] { ShowAutoCloseMessage1s(QStringLiteral("x")); });
    EXPECT_EQ(s.countdown, 1);
}

TEST_F(MessageRoutinesTest, RememberStripAndResultOfTextInput)
{
    bool remember = true;
    QString result;
    const TSeen s = answerWith(
        Qt::Key_Return,
        [&] {
            ShowMessageDialog(DialogTypeEdit, QStringLiteral("输入"), QStringLiteral("数量"), TColors::WindowText,
                              QStringLiteral("12"), remember, 0, QString(), -1, nullptr, result);
        },
        [](TfrmMessageDialog *d) {
            // A ticked box turns `remember` false, and the edited text, not the initial "12",
            // comes back in `result`.
            d->suiCheckBoxNoNote->setChecked(true);
            d->txtDetail->setPlainText(QStringLiteral("15"));
        });
    EXPECT_TRUE(s.strip);
    EXPECT_FALSE(remember); // ticked: do not ask again
    EXPECT_EQ(result, QStringLiteral("15"));

    remember = true;
    answerWith(Qt::Key_Escape, [&] {
        ShowMessageDialog(DialogTypeAsk, QStringLiteral("询问"), QStringLiteral("?"), TColors::WindowText, QString(),
                          remember, 0, QString(), -1, nullptr, result);
    });
    EXPECT_TRUE(remember);
    // `result` still held "15" from the first call, so an empty value shows that the routine
    // clears it when the dialog is dismissed.
    EXPECT_TRUE(result.isEmpty());
}

// A detail row whose name is no icon number is the caller's error, raised before showing.
TEST_F(MessageRoutinesTest, BadDetailRowIsRaisedToTheCaller)
{
    // The part before "=" is read as an icon number. The exception comes before any dialog
    // appears, so no answerWith hook is needed.
    TStringList rows;
    rows.Add(QStringLiteral("icon=文字"));
    QString result;
    EXPECT_THROW(ShowMessageDialogSimple(DialogTypeHint, QStringLiteral("提示"), QStringLiteral("t"), QString(), &rows,
                                         result),
                 EAppError);
}

TEST_F(MessageRoutinesTest, GuardShowsErrorsInTheErrorBox)
{
    // From here on, an EAppError caught by runGuarded goes to the error dialog: its message
    // becomes the title and its second argument becomes the detail.
    InstallMessageDialogErrorReporter();
    const TSeen s = answerWith(Qt::Key_Return, [] {
        runGuarded([] { throw EAppError(QStringLiteral("无法连接到服务器。"), QStringLiteral("connect refused")); });
    });
    // The reporter is reset right after the call, before the assertions, so later tests start with
    // no reporter.
    SetErrorReporter({});
    EXPECT_EQ(s.kind, DialogTypeError);
    EXPECT_EQ(s.title, QStringLiteral("无法连接到服务器。"));
    EXPECT_EQ(s.detail, QStringLiteral("connect refused"));
}

namespace {
struct TFakeWindows : TMessageWindows {
    QList<TFloatMessageRequest> floats;
    int popups = 0;
    bool treeAnswer = true;
    QString treeCaption;
    bool treeCanSelect = true;
    void showFloatMessage(const TFloatMessageRequest &r) override { floats << r; }
    bool showTreeViewDialog(const QString &caption, bool canSelect) override
    {
        treeCaption = caption;
        treeCanSelect = canSelect;
        return treeAnswer;
    }
    void showPopupButtonList(const TPopupButtonListRequest &) override { ++popups; }
};
} // namespace

TEST_F(MessageRoutinesTest, ShellWindowsGoThroughTheSeam)
{
    // With no windows object installed, the tree dialog call just returns false.
    EXPECT_FALSE(ShowTreeViewDialog(QStringLiteral("x"))); // nothing installed: nothing happens
    auto fake = std::make_unique<TFakeWindows>();
    TFakeWindows *w = fake.get();
    SetMessageWindows(std::move(fake));
    ShowFloatMessage(QStringLiteral("保存成功"));
    QWidget control;
    control.move(0, 0);
    ShowFloatMessageAtControl(&control, QStringLiteral("在这里"), 3, 4);
    ASSERT_EQ(w->floats.size(), 2);
    EXPECT_TRUE(w->floats[0].centred);
    EXPECT_EQ(w->floats[0].fontSize, 32);
    EXPECT_FALSE(w->floats[1].centred);
    EXPECT_EQ(w->floats[1].fontSize, 8);
    EXPECT_TRUE(w->floats[1].blackBackground);
    // The start point is the control-relative offset (3, 4) mapped to global coordinates.
    EXPECT_EQ(w->floats[1].startPoint, control.mapToGlobal(QPoint(3, 4)));
    // The true result is the fake's treeAnswer passed back, and the one-argument form sends
    // canSelect as false.
    EXPECT_TRUE(ShowTreeViewDialog(QStringLiteral("选择")));
    EXPECT_FALSE(w->treeCanSelect);
    TStringList empty;
    ShowPopupButtonList(&empty);
    EXPECT_EQ(w->popups, 0); // an empty list shows nothing
    TStringList one;
    one.Add(QStringLiteral("修改"));
    ShowPopupButtonListAt(&control, &one, {});
    EXPECT_EQ(w->popups, 1);
    // Removed so later tests again see no windows object.
    SetMessageWindows(nullptr);
}
