// The balloons that name the sub-order buttons of an order screen ("下级单据 1", "下级单据 2")
// and the one that leads to them after an audit ("您可以操作【下级单据】："), on the sale
// delivery opened through the real main window against the real stand-in, at 1366 x 768 and
// 1920 x 1080: each name stands right above the button it names, and no balloon lies over a
// button, an input or a caption of any window of the program, in the list view (the first
// showing), on a new order, and after an audit.
#include "orders/screen/baseorderform.h"
#include "platform/widgets/controlprops.h"
#include "shell/mainwindow/moduleforms.h"
#include "shell/popups/floatmessageform.h"
#include "shell/popups/popupwindows.h"
#include "tests/e2e/demomainwindow.h"
#include "tests/orders/ordereditingtesting.h"
#include "tests/platformwidgets/fixedscreen.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {

const QString SaleOrder = QStringLiteral("frmSaleOrder");
const QString CoveredSaleNo = QStringLiteral("2406110001"); // the stock covers it: the audit passes

// The floating messages about the sub-order buttons that show now (the balloons of the
// master fields, "默认值【...】", are not looked at here).
QList<TfrmFloatMessage *> ShownBalloons(const TfrmBaseOrder &screen)
{
    QList<TfrmFloatMessage *> shown;
    for (TfrmFloatMessage *form : FloatMessageFormPool())
        if (form->isVisible() && form->Anchor() && screen.GotoSubOrderControlList.contains(form->Anchor()))
            shown << form;
    return shown;
}

QString Describe(const QWidget *w)
{
    QString text;
    if (auto *b = qobject_cast<const QAbstractButton *>(w))
        text = b->text();
    else if (auto *l = qobject_cast<const QLabel *>(w))
        text = l->text();
    return QString::fromLatin1(w->metaObject()->className()) + u' ' + w->objectName() + QStringLiteral(" \"") +
           text.simplified() + u'"';
}

bool IsButtonInputOrCaption(const QWidget *w)
{
    return qobject_cast<const QAbstractButton *>(w) || qobject_cast<const QLineEdit *>(w) ||
           qobject_cast<const QComboBox *>(w) || qobject_cast<const QAbstractSpinBox *>(w) ||
           qobject_cast<const QPlainTextEdit *>(w) || qobject_cast<const QTextEdit *>(w) ||
           (qobject_cast<const QLabel *>(w) && !static_cast<const QLabel *>(w)->text().trimmed().isEmpty());
}

// Every shown button, input and caption of the program's windows (the floating messages
// themselves aside) that a balloon lies over, as "balloon text -> control".
std::string CoveredControls(const TfrmBaseOrder &screen)
{
    QStringList covered;
    const QList<TfrmFloatMessage *> balloons = ShownBalloons(screen);
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (!top->isVisible() || qobject_cast<TfrmFloatMessage *>(top))
            continue;
        for (QWidget *w : top->findChildren<QWidget *>()) {
            if (!w->isVisible() || !IsButtonInputOrCaption(w) || w->width() <= 0 || w->height() <= 0)
                continue;
            const QRect place(w->mapToGlobal(QPoint(0, 0)), w->size());
            for (const TfrmFloatMessage *b : balloons)
                if (b->frameGeometry().intersects(place))
                    covered << b->MessageText.trimmed() + QStringLiteral(" -> ") + Describe(w);
        }
    }
    return covered.join(u'\n').toStdString();
}

template <int Width, int Height>
class ToolbarBalloonsE2E : public TFixedScreenOf<Width, Height>, public TDemoMainWindowE2E {
protected:
    void SetUp() override
    {
        TDemoMainWindowE2E::SetUp();
        InstallPopupWindows(); // the real floating messages, as the program's main does
        server->Command(QStringLiteral("clock ") + OrderTestServerClock);
        RegisterOrderScreens(*env->context.FormFactory);
    }

    void TearDown() override
    {
        TDemoMainWindowE2E::TearDown();
        UninstallPopupWindows();
    }

    // The main window maximised, the sale delivery screen opened through it.
    void OpenSaleDelivery(TfrmBaseOrder *&screen)
    {
        StartMainWindow(true);
        ASSERT_TRUE(RunUntil([&] { return main->geometry().width() >= Width - 20; }));
        // The pending approvals of the start-up stand elsewhere; they are not looked at here.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w != main.get() && w->isVisible() && !qobject_cast<TfrmFloatMessage *>(w))
                w->close();
        TModuleClass *module = ctx().Metadata.Modules.GetModuleByCode(SaleOrder);
        ASSERT_NE(module, nullptr);
        TModuleForm *form = nullptr;
        ASSERT_TRUE(ctx().Forms->OpenModule(*module, QString(), &form));
        screen = qobject_cast<TfrmBaseOrder *>(form);
        ASSERT_NE(screen, nullptr);
    }

    void Walk()
    {
        TfrmBaseOrder *screen = nullptr;
        ASSERT_NO_FATAL_FAILURE(OpenSaleDelivery(screen));
        ASSERT_GE(screen->GotoSubOrderControlList.size(), 2);

        // The first showing (the list view) names the sub-order buttons.
        ASSERT_TRUE(RunUntil([&] { return ShownBalloons(*screen).size() >= screen->GotoSubOrderControlList.size(); }));
        ExpectEachNameAboveItsButton(*screen);
        EXPECT_EQ(CoveredControls(*screen), "") << "list view";

        // A new order: the names still show over the editing toolbar.
        screen->btnAddClick();
        ASSERT_TRUE(screen->OrderIsInEditing());
        ASSERT_FALSE(ShownBalloons(*screen).isEmpty());
        EXPECT_EQ(CoveredControls(*screen), "") << "new order";
        screen->btnRefreshClick(screen->btnCancel);
        for (TfrmFloatMessage *b : FloatMessageFormPool())
            b->hide();

        // After an audit: the lead-in and the names again.
        screen->SwitchPageAndOpenOrderNo(CoveredSaleNo);
        ASSERT_TRUE(screen->btnAudit && screen->btnAudit->isVisible() && screen->btnAudit->isEnabled());
        screen->btnAuditClick();
        EXPECT_TRUE(driver.Messages.empty());
        QStringList texts;
        for (const TfrmFloatMessage *b : ShownBalloons(*screen))
            texts << b->MessageText.trimmed();
        EXPECT_TRUE(texts.contains(QStringLiteral("您可以操作【下级单据】："))) << texts.join(u'|').toStdString();
        ExpectEachNameAboveItsButton(*screen);
        EXPECT_EQ(CoveredControls(*screen), "") << "after the audit";
        screen->btnUnauditClick();
    }

    // A new sale delivery copies the last order's customer into its header and says so in
    // a balloon at the customer field ("默认值【...】：..."); asked 48 px above the field, it
    // lay over the header's inputs above it. Each such balloon now covers no shown input
    // that takes typing other than the field it speaks of (the header has free room beside
    // its fields at both sizes), and keeps its words.
    void NewOrderBalloons()
    {
        TfrmBaseOrder *screen = nullptr;
        ASSERT_NO_FATAL_FAILURE(OpenSaleDelivery(screen));
        screen->btnAddClick();
        ASSERT_TRUE(screen->OrderIsInEditing());
        QList<TfrmFloatMessage *> copied;
        ASSERT_TRUE(RunUntil([&] {
            copied.clear();
            for (TfrmFloatMessage *b : FloatMessageFormPool())
                if (b->isVisible() && b->Anchor() && b->MessageText.startsWith(QStringLiteral("默认值【")))
                    copied << b;
            return !copied.isEmpty();
        }));
        QStringList covered;
        for (const TfrmFloatMessage *b : std::as_const(copied)) {
            EXPECT_TRUE(b->MessageText.contains(QStringLiteral("】：\r\n来自于【")) &&
                        b->MessageText.endsWith(QStringLiteral("】\r\n您可以修改它。")))
                << b->MessageText.toStdString();
            const QWidget *own = b->Anchor();
            for (QWidget *w : screen->findChildren<QWidget *>()) {
                if (!w->isVisible() || !w->isEnabled() || w->width() <= 0 || w->height() <= 0 || w == own ||
                    own->isAncestorOf(w) || w->isAncestorOf(own))
                    continue;
                const auto *line = qobject_cast<const QLineEdit *>(w);
                const auto *plain = qobject_cast<const QPlainTextEdit *>(w);
                const auto *rich = qobject_cast<const QTextEdit *>(w);
                if (!((line && !line->isReadOnly()) || (plain && !plain->isReadOnly()) || (rich && !rich->isReadOnly()) ||
                      qobject_cast<const QComboBox *>(w) || qobject_cast<const QAbstractSpinBox *>(w)))
                    continue;
                if (b->frameGeometry().intersects(QRect(w->mapToGlobal(QPoint(0, 0)), w->size())))
                    covered << b->MessageText.section(u'\r', 0, 0) + QStringLiteral(" -> ") + Describe(w);
            }
            // Inside the screen.
            EXPECT_TRUE(QRect(screen->mapToGlobal(QPoint(0, 0)), screen->size()).contains(b->frameGeometry()))
                << b->MessageText.section(u'\r', 0, 0).toStdString();
        }
        EXPECT_EQ(covered.join(u'\n').toStdString(), "");
        screen->btnRefreshClick(screen->btnCancel);
    }

    // Each sub-order button has its name right above it, starting over it.
    void ExpectEachNameAboveItsButton(TfrmBaseOrder &screen)
    {
        for (QWidget *button : std::as_const(screen.GotoSubOrderControlList)) {
            const QRect place(button->mapToGlobal(QPoint(0, 0)), button->size());
            const QString name = Hint(button);
            const TfrmFloatMessage *found = nullptr;
            for (const TfrmFloatMessage *b : ShownBalloons(screen))
                if (b->MessageText.trimmed() == name)
                    found = b;
            ASSERT_NE(found, nullptr) << name.toStdString();
            const QRect balloon = found->frameGeometry();
            EXPECT_LE(balloon.bottom(), place.top() - 1) << name.toStdString();
            EXPECT_GE(balloon.bottom(), place.top() - 4) << name.toStdString();
            EXPECT_GT(balloon.left(), place.left()) << name.toStdString();
            EXPECT_LT(balloon.left(), place.right()) << name.toStdString();
        }
    }
};

using ToolbarBalloons1366E2E = ToolbarBalloonsE2E<1366, 768>;
using ToolbarBalloons1920E2E = ToolbarBalloonsE2E<1920, 1080>;

} // namespace

TEST_F(ToolbarBalloons1366E2E, SubOrderNamesStandAboveTheirButtonsAndCoverNothing)
{
    Walk();
}

TEST_F(ToolbarBalloons1920E2E, SubOrderNamesStandAboveTheirButtonsAndCoverNothing)
{
    Walk();
}

TEST_F(ToolbarBalloons1366E2E, ANewOrdersCopiedValueBalloonsCoverNoInput)
{
    NewOrderBalloons();
}

TEST_F(ToolbarBalloons1920E2E, ANewOrdersCopiedValueBalloonsCoverNoInput)
{
    NewOrderBalloons();
}
