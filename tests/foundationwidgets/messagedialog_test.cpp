/*
 * Tests TfrmMessageDialog by setting its fields directly as the show routine would, then reading
 * which widgets are visible, their captions, geometry and the ReturnResult string. The fixture's
 * show() fills one dialog from a TRequest and shows it without a modal loop, so layout can be
 * measured. The tests cover each dialog kind, the layout figures, button placement, the countdown
 * timer, the reuse of title-detail rows, key handling, and the pointer move done through
 * ShowHintMessage.
 */
#include "foundation/widgets/messagedialog.h"
#include "foundation/widgets/messageroutines.h"
#include "platform/stringlist.h"
#include "platform/widgets/image.h"
#include "platform/widgets/label.h"
#include "platform/widgets/panel.h"
#include "tests/platformwidgets/widgettesting.h"

#include <QCheckBox>
#include <QCursor>
#include <QPlainTextEdit>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// The defaults describe a one-line hint with no detail, an empty OK caption, image -1, no remember
// strip, no countdown and no rows.
struct TRequest {
    int kind = DialogTypeHint;
    QString title = QStringLiteral("保存成功。");
    QString detail;
    QString okCaption;
    int okImage = -1;
    bool remember = false;
    int countdown = 0;
    // Points at a list the caller owns; the dialog only reads it while showing.
    const TStringList *rows = nullptr;
};

// Writes a request as the core routine does and shows the window without a modal loop,
// so that its layout can be read.
class MessageDialogTest : public TWithApp, public ::testing::Test {
protected:
    // Hides first because show() on an already visible widget does not run its show-time setup
    // again. Every field is set before show() because the layout is worked out then.
    void show(const TRequest &r)
    {
        dlg.hide();
        dlg.SecondsCountdown = r.countdown;
        dlg.setWindowTitle(QStringLiteral("提示"));
        dlg.DialogType = r.kind;
        dlg.setTitle(r.title, TColors::WindowText);
        dlg.suiCheckBoxNoNote->setChecked(false);
        dlg.txtDetail->setPlainText(r.detail);
        dlg.btnOK->setText(r.okCaption);
        dlg.btnOK->setImageIndex(r.okImage);
        dlg.pnlSetting->setVisible(r.remember);
        dlg.TitleDetailList = r.rows;
        dlg.show();
    }
    void TearDown() override { dlg.hide(); }
    TfrmMessageDialog dlg;
};

// Joins n numbered lines with "\r\n"; n = 0 gives an empty string.
QString lines(int n)
{
    QStringList l;
    for (int i = 1; i <= n; ++i)
        l << QStringLiteral("第%1行").arg(i);
    return l.join(QStringLiteral("\r\n"));
}

} // namespace

TEST_F(MessageDialogTest, KindsPickIconButtonsAndResultAtShow)
{
    struct Case {
        int kind;
        // A pointer to the member of the icon that should be visible; null means no icon shows, as
        // for the three-way kind and the unknown kind 7.
        TImage *TfrmMessageDialog::*icon;
        bool cancel;
        QString cancelCaption;
        QString resultAtShow;
    } cases[] = {
        {DialogTypeHint, &TfrmMessageDialog::imgHint, false, QStringLiteral("取消 (Esc)"), QString()},
        {DialogTypeAsk, &TfrmMessageDialog::imgAsk, true, QStringLiteral("取消 (Esc)"), QString()},
        {DialogTypeAskThreeWay, nullptr, true, QStringLiteral("否 (N)"), QStringLiteral("-1")},
        {DialogTypeWarn, &TfrmMessageDialog::imgWarn, false, QStringLiteral("取消 (Esc)"), QString()},
        {DialogTypeError, &TfrmMessageDialog::imgError, false, QStringLiteral("取消 (Esc)"), QString()},
        {DialogTypeEdit, &TfrmMessageDialog::imgEdit, false, QStringLiteral("取消 (Esc)"), QString()},
        {7, nullptr, false, QStringLiteral("取消 (Esc)"), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        TRequest r;
        r.kind = c.kind;
        show(r);
        for (TImage *i : {dlg.imgHint, dlg.imgAsk, dlg.imgWarn, dlg.imgError, dlg.imgEdit})
            EXPECT_EQ(!i->isHidden(), c.icon && i == dlg.*(c.icon));
        EXPECT_EQ(!dlg.btnCancel->isHidden(), c.cancel);
        EXPECT_EQ(dlg.btnCancel->text(), c.cancelCaption);
        // Only the three-way kind presets ReturnResult to "-1" at show, so closing it without a
        // choice reports "-1".
        EXPECT_EQ(dlg.ReturnResult, c.resultAtShow);
        // With no detail text, the detail box shows only for the edit kind.
        EXPECT_EQ(!dlg.txtDetail->isHidden(), c.kind == DialogTypeEdit); // no detail text given
    }
}

// Outer frame figures: 512 wide (600 with a long detail), height = detail + title + 55 +
// strip + 60; title rows 24 px, detail rows 14 px, at least 120, over 360 becomes 400.
TEST_F(MessageDialogTest, LayoutFigures)
{
    struct Case {
        const char *what;
        TRequest request;
        // Worked numbers: 5 detail rows are 70 px, raised to the 120 minimum; 20 rows are 280; 30
        // rows are 420, over 360, so 400 and a 600-wide frame. The edit box is 64 tall. Two title
        // lines make 48 and move the icon from 4 to 16. The remember strip adds 25.
        int titleHeight, detailHeight, frameWidth, frameHeight, iconTop;
    } cases[] = {
        {"one title line", {}, 24, 0, 512, 24 + 55 + 60, 4},
        {"two title lines", {DialogTypeHint, QStringLiteral("第一行\r\n第二行"), {}, {}, -1, false, 0, nullptr}, 48, 0, 512, 48 + 55 + 60, 16},
        {"five detail lines", {DialogTypeError, QStringLiteral("错误"), lines(5), {}, -1, false, 0, nullptr}, 24, 120, 512, 120 + 24 + 55 + 60, 4},
        {"twenty detail lines", {DialogTypeError, QStringLiteral("错误"), lines(20), {}, -1, false, 0, nullptr}, 24, 280, 512, 280 + 24 + 55 + 60, 4},
        {"thirty detail lines", {DialogTypeError, QStringLiteral("错误"), lines(30), {}, -1, false, 0, nullptr}, 24, 400, 600, 400 + 24 + 55 + 60, 4},
        {"text input", {DialogTypeEdit, QStringLiteral("请输入"), QStringLiteral("初始"), {}, -1, false, 0, nullptr}, 24, 64, 512, 64 + 24 + 55 + 60, 4},
        {"remember strip", {DialogTypeAsk, QStringLiteral("删除？"), {}, {}, -1, true, 0, nullptr}, 24, 0, 512, 24 + 55 + 25 + 60, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        show(c.request);
        EXPECT_EQ(dlg.txtTitle->height(), c.titleHeight);
        // The top panel is the title plus 32 px, for example 24 + 32 = 56.
        EXPECT_EQ(dlg.pnlTop->height(), c.titleHeight + 32);
        EXPECT_EQ(dlg.frameSize(), QSize(c.frameWidth, c.frameHeight));
        EXPECT_EQ(dlg.pnlBottom->height(), 60);
        // The bottom panel must end on the dialog's last pixel row.
        EXPECT_EQ(dlg.pnlBottom->geometry().bottom(), dlg.height() - 1);
        if (c.detailHeight > 0) {
            EXPECT_EQ(dlg.txtDetail->height(), c.detailHeight);
            EXPECT_EQ(dlg.txtDetail->y(), dlg.pnlTop->height());
        }
        if (c.request.remember) {
            // The remember strip must sit directly on top of the bottom panel.
            EXPECT_EQ(dlg.pnlSetting->geometry().bottom() + 1, dlg.pnlBottom->y());
        }
        EXPECT_EQ(dlg.imgHint->y(), c.iconTop);
    }
}

TEST_F(MessageDialogTest, ButtonCaptionsImagesAndPlaces)
{
    struct Case {
        int kind;
        QString caption;
        int image;
        QString shown;
        int shownImage, okLeft, cancelLeft;
    } cases[] = {
        {DialogTypeHint, QString(), -1, QStringLiteral("确定 (Enter)"), 16, (506 - 160) / 2, -1},
        {DialogTypeAsk, QStringLiteral("删除"), 8, QStringLiteral("删除 (Enter)"), 8, 506 / 2 - 160, 506 / 2 + 32},
        {DialogTypeAskThreeWay, QStringLiteral("保存"), 12, QStringLiteral("保存 (Enter)"), 12, 506 / 2 - 160,
         506 / 2 + 32},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        TRequest r;
        r.kind = c.kind;
        r.okCaption = c.caption;
        r.okImage = c.image;
        show(r);
        // An empty caption becomes the default caption with image 16; any caption gets " (Enter)"
        // appended; the hover image is always the image index plus one.
        EXPECT_EQ(dlg.btnOK->text(), c.shown);
        EXPECT_EQ(dlg.btnOK->imageIndex(), c.shownImage);
        EXPECT_EQ(dlg.btnOK->hotImageIndex(), c.shownImage + 1);
        EXPECT_EQ(dlg.btnOK->x(), c.okLeft);
        EXPECT_EQ(dlg.btnOK->size(), QSize(160, 48));
        if (c.cancelLeft >= 0) {
            EXPECT_EQ(dlg.btnCancel->x(), c.cancelLeft);
            EXPECT_EQ(dlg.btnCancel->size(), QSize(112, 48));
        }
    }
}

TEST_F(MessageDialogTest, CountdownConfirmsByItself)
{
    TRequest r;
    r.countdown = 3;
    show(r);
    EXPECT_TRUE(dlg.Timer1->isActive());
    EXPECT_EQ(dlg.btnOK->text(), QStringLiteral("确定 (Enter)"));
    // Timer1Timer is called directly rather than waited for. Each call counts one second down: 3
    // shows 2s, then 1s, and the third call closes the dialog as accepted.
    dlg.Timer1Timer();
    EXPECT_EQ(dlg.btnOK->text(), QStringLiteral("确定 (2s)"));
    dlg.Timer1Timer();
    EXPECT_EQ(dlg.btnOK->text(), QStringLiteral("确定 (1s)"));
    EXPECT_TRUE(dlg.isVisible());
    dlg.Timer1Timer();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_FALSE(dlg.Timer1->isActive());
    // After the countdown the caption loses its suffix, and ReturnResult stays empty for an
    // accepted hint.
    EXPECT_EQ(dlg.btnOK->text(), QStringLiteral("确定"));
    EXPECT_EQ(dlg.result(), int(QDialog::Accepted));
    EXPECT_TRUE(dlg.ReturnResult.isEmpty());

    r.countdown = 0;
    show(r);
    // A zero countdown never starts the timer.
    EXPECT_FALSE(dlg.Timer1->isActive());
}

// Rows are made once per position and reused; rows beyond the current request stay hidden.
TEST_F(MessageDialogTest, TitleDetailRowsAreReused)
{
    TStringList two;
    // Each row is "number=text"; only the text after '=' reaches the label.
    two.Add(QStringLiteral("224=库存不足"));
    two.Add(QStringLiteral("1056=价格为零"));
    TRequest r;
    r.rows = &two;
    show(r);
    EXPECT_EQ(dlg.intTitleDetailRecordCount, 2);
    // The rows start below the top margin and title: 16 + 24 + 16 = 56. Each row is 64 px, so row
    // 0's icon is at 88 and row 1's at 152.
    const int start = 16 + 24 + 16;
    EXPECT_EQ(dlg.titleDetailIcon(0)->geometry(), QRect(64, start + 32, 32, 32));
    EXPECT_EQ(dlg.titleDetailLabel(0)->geometry(), QRect(104, start + 16, 400, 64));
    EXPECT_EQ(dlg.titleDetailIcon(1)->y(), start + 96);
    EXPECT_EQ(dlg.titleDetailLabel(1)->text(), QStringLiteral("价格为零"));
    // Two rows add 128 px plus 32 px of margin, 160 in all, so the top panel becomes 56 + 160 =
    // 216.
    const int growth = (start + 128 + 32) - start;
    EXPECT_EQ(dlg.pnlTop->height(), 56 + growth);
    EXPECT_EQ(dlg.frameSize().height(), 24 + 55 + 60 + growth);

    TStringList one;
    one.Add(QStringLiteral("152=只有一行"));
    r.rows = &one;
    show(r);
    // The count stays 2 because it counts rows ever created, not rows shown; the second row is
    // only hidden.
    EXPECT_EQ(dlg.intTitleDetailRecordCount, 2);
    EXPECT_FALSE(dlg.titleDetailIcon(0)->isHidden());
    EXPECT_EQ(dlg.titleDetailLabel(0)->text(), QStringLiteral("只有一行"));
    EXPECT_TRUE(dlg.titleDetailIcon(1)->isHidden());
    EXPECT_TRUE(dlg.titleDetailLabel(1)->isHidden());

    r.rows = nullptr;
    show(r);
    // Without rows the top panel shrinks back to the title-only 56.
    EXPECT_TRUE(dlg.titleDetailIcon(0)->isHidden());
    EXPECT_EQ(dlg.pnlTop->height(), 56);
}

// Esc, Enter and N through the shared key handler; the close box as Esc.
TEST_F(MessageDialogTest, KeysAndButtonsGiveTheResults)
{
    struct Case {
        int kind;
        int key; // 0: the second button clicked; -1: the window closed
        QString result;
    } cases[] = {
        {DialogTypeAsk, Qt::Key_Return, QStringLiteral("6")},
        {DialogTypeAsk, Qt::Key_Escape, QString()},
        {DialogTypeAsk, 0, QString()},
        {DialogTypeAskThreeWay, Qt::Key_Return, QStringLiteral("1")},
        {DialogTypeAskThreeWay, Qt::Key_N, QStringLiteral("0")},
        {DialogTypeAskThreeWay, Qt::Key_Escape, QStringLiteral("-1")},
        {DialogTypeAskThreeWay, -1, QStringLiteral("-1")},
        {DialogTypeAskThreeWay, 0, QStringLiteral("0")},
        {DialogTypeHint, Qt::Key_N, QString()}, // no "(N)" button: the key does nothing
        {DialogTypeEdit, Qt::Key_Return, QStringLiteral("初始")},
    };
    for (const Case &c : cases) {
        // Folds kind and key into one number so each case gets its own trace label.
        SCOPED_TRACE(c.kind * 1000 + c.key);
        TRequest r;
        r.kind = c.kind;
        r.detail = c.kind == DialogTypeEdit ? QStringLiteral("初始") : QString();
        // Sets the same fields as show() but does not show the window, because exec() below shows
        // it modally.
        dlg.hide();
        dlg.SecondsCountdown = 0;
        dlg.DialogType = r.kind;
        dlg.setTitle(r.title, TColors::WindowText);
        dlg.txtDetail->setPlainText(r.detail);
        dlg.btnOK->setText(QString());
        dlg.btnOK->setImageIndex(-1);
        dlg.pnlSetting->setVisible(false);
        dlg.TitleDetailList = nullptr;
        bool stillOpen = false;
        // Runs once the modal loop is up. It sends the key, clicks the second button or closes the
        // window, then notes whether the dialog is still open.
        WhenModalShown([&] {
            if (c.key > 0)
                PressKey(&dlg, c.key, Qt::NoModifier, c.key == Qt::Key_N ? QStringLiteral("n") : QString());
            else if (c.key == 0)
                dlg.btnCancel->click();
            else
                dlg.close();
            stillOpen = dlg.isVisible();
            // A dialog the action did not close is rejected, so exec() returns; only the hint with
            // N stays open.
            if (stillOpen)
                dlg.reject();
        });
        dlg.exec();
        EXPECT_EQ(stillOpen, c.kind == DialogTypeHint);
        EXPECT_EQ(dlg.ReturnResult, c.result);
    }
}

// The pointer jumps to OK once the window is up, and the core routine puts it back.
TEST_F(MessageDialogTest, PointerGoesToOkAndBack)
{
    // The position is read back rather than assumed, because the platform may adjust the requested
    // point.
    QCursor::setPos(5, 7);
    const QPoint before = QCursor::pos();
    QPoint onDialog;
    WhenModalShown([&] {
        // MessageDialog() gives the dialog that ShowHintMessage is showing modally. AfterFormShow
        // is called directly to trigger the pointer move.
        TfrmMessageDialog *d = MessageDialog();
        d->AfterFormShow();
        onDialog = QCursor::pos();
        const QPoint centre = d->btnOK->mapToGlobal(QPoint(d->btnOK->width() / 2, d->btnOK->height() / 2));
        EXPECT_EQ(onDialog, centre);
        // Esc ends the modal loop, after which ShowHintMessage puts the pointer back where it was.
        PressKey(d, Qt::Key_Escape);
    });
    ShowHintMessage(QStringLiteral("提示文字"));
    EXPECT_NE(onDialog, before);
    EXPECT_EQ(QCursor::pos(), before);
}
