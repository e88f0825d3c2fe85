// The split button: the arrow section at the right end opens the drop-down menu below the
// button, a click anywhere else clicks, the arrow is painted, and Alt+Down or F4 open the
// menu from the keyboard.
#include "platform/widgets/button.h"
#include "tests/platformwidgets/widgettesting.h"

#include <QMenu>
#include <QMouseEvent>
#include <gtest/gtest.h>

namespace {

// The fixture puts a 120×36 button at (20, 10) in a 300×200 window and builds a one-action menu
// that each test may attach. TearDown hides the menu so that a popup shown by one test does not
// carry over.
class SplitButtonTest : public TWithApp, public ::testing::Test {
protected:
    void SetUp() override
    {
        menu.addAction(QStringLiteral("回收站"));
        window.resize(300, 200);
        button = new TButton(QStringLiteral("删除 (F4)"), &window);
        button->setGeometry(20, 10, 120, 36);
        window.show();
    }
    void TearDown() override { menu.hide(); }

    // Sends the press and release straight to the button at height 18, the middle of its 36
    // pixels, with no real pointer involved. The global position is mapped from the button so that
    // the menu's placement can be checked.
    void clickAt(int x)
    {
        const QPoint at(x, 18);
        QMouseEvent press(QEvent::MouseButtonPress, at, button->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, at, button->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(button, &press);
        QCoreApplication::sendEvent(button, &release);
    }

    QWidget window;
    TButton *button = nullptr;
    QMenu menu;
};

} // namespace

TEST_F(SplitButtonTest, TheArrowSectionOpensTheMenuBelowAndTheRestClicks)
{
    int clicks = 0;
    QObject::connect(button, &QAbstractButton::clicked, [&clicks] { ++clicks; });
    // Without a menu the whole button clicks.
    EXPECT_TRUE(button->dropDownRect().isEmpty());
    clickAt(115);
    EXPECT_EQ(clicks, 1);

    button->setDropDownMenu(&menu);
    // The arrow section is the rightmost DropDownWidth pixels over the button's full height.
    EXPECT_EQ(button->dropDownRect(), QRect(120 - TButton::DropDownWidth, 0, TButton::DropDownWidth, 36));
    struct Case {
        int x;
        int clicks;
        bool menuShown;
    } cases[] = {{10, 2, false}, {100, 3, false}, {105, 3, true}, {119, 3, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.x);
        // The menu is hidden first so that a visible menu can only come from this click.
        menu.hide();
        clickAt(c.x);
        EXPECT_EQ(clicks, c.clicks);
        EXPECT_EQ(menu.isVisible(), c.menuShown);
        if (c.menuShown)
            EXPECT_EQ(menu.pos(), button->mapToGlobal(QPoint(0, 36)));
    }
    // A disabled button opens nothing.
    menu.hide();
    button->setEnabled(false);
    // The point x = 110 lies inside the arrow section, yet the disabled button opens nothing.
    clickAt(110);
    EXPECT_FALSE(menu.isVisible());
    // Removing the menu removes the section.
    button->setEnabled(true);
    button->setDropDownMenu(nullptr);
    // With the menu removed, the former arrow area clicks, taking the count to 4.
    clickAt(115);
    EXPECT_EQ(clicks, 4);
    EXPECT_FALSE(menu.isVisible());
}

TEST_F(SplitButtonTest, AltDownAndF4OpenTheMenuFromTheKeyboard)
{
    int clicks = 0;
    QObject::connect(button, &QAbstractButton::clicked, [&clicks] { ++clicks; });
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        bool withMenu;
        bool menuShown;
    } cases[] = {{Qt::Key_Down, Qt::AltModifier, true, true},
                 {Qt::Key_F4, Qt::NoModifier, true, true},
                 {Qt::Key_Down, Qt::NoModifier, true, false},
                 {Qt::Key_F4, Qt::NoModifier, false, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        menu.hide();
        button->setDropDownMenu(c.withMenu ? &menu : nullptr);
        QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers);
        QCoreApplication::sendEvent(button, &press);
        EXPECT_EQ(menu.isVisible(), c.menuShown);
    }
    // No key press in these cases counts as a click.
    EXPECT_EQ(clicks, 0);
}

TEST_F(SplitButtonTest, TheArrowSectionIsPainted)
{
    // Grabs are taken before and after the menu is attached, and only the arrow rectangle is
    // compared, so the caption cannot affect the result.
    const QImage plain = button->grab().toImage();
    button->setDropDownMenu(&menu);
    const QImage split = button->grab().toImage();
    const QRect arrow = button->dropDownRect();
    EXPECT_NE(plain.copy(arrow), split.copy(arrow));
    // The caption keeps the rest of the button.
    EXPECT_GT(button->sizeHint().width(), TButton(QStringLiteral("删除 (F4)")).sizeHint().width());
}
