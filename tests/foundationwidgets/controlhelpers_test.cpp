/*
 * Exercises the shared control helpers against real Qt widgets. It covers writing a text value
 * into check boxes, radio groups, line edits and button edits while their handlers are held back,
 * and reporting whether an input control holds a value. It also checks visibility and enabled
 * state up the parent chain, mirroring a data check box onto its tag object, wiring a panel's
 * direct children to one handler, placing the pointer, and searching a singly linked list. Most
 * checks run from case tables under SCOPED_TRACE, so a failure names the input that caused it.
 */
#include "foundation/widgets/controlhelpers.h"
#include "platform/widgets/buttonedit.h"
#include "platform/widgets/comboboxeh.h"
#include "platform/widgets/controlprops.h"
#include "platform/widgets/datetimeediteh.h"
#include "platform/widgets/dbcheckbox.h"
#include "platform/widgets/radiogroup.h"
#include "tests/platformwidgets/widgettesting.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

class ControlHelpersTest : public TWithApp, public ::testing::Test {};

TEST_F(ControlHelpersTest, SetControlValueHoldsHandlersBack)
{
    QCheckBox box;
    int clicks = 0;
    SetOnClick(&box, [&](QObject *) { ++clicks; });
    struct Case {
        const char16_t *text;
        bool checked;
    } cases[] = {{u"否", false}, {u"1", true}, {u"FALSE", false}, {u"是", true}, {u"", false}, {u"0", false}, {u"yes", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.text).toStdString());
        // Starting each case from the opposite state makes every case a real change, so a zero
        // click count proves the handler was held back rather than never triggered.
        box.setChecked(!c.checked);
        clicks = 0;
        EXPECT_TRUE(SetControlValue(&box, QString::fromUtf16(c.text), false));
        EXPECT_EQ(box.isChecked(), c.checked);
        EXPECT_EQ(clicks, 0);
    }
    box.setChecked(false);
    clicks = 0;
    // With the last argument true, the click handler runs once for the change.
    SetControlValue(&box, QStringLiteral("1"), true);
    EXPECT_EQ(clicks, 1);

    TRadioGroup group;
    group.setItems({"A", "B", "C"});
    struct GroupCase {
        const char *text;
        int index;
    } groupCases[] = {{"2", 2}, {"x", -1}, {"-5", -1}, {"0", 0}, {" 1 ", 1}, {"9", -1}};
    for (const GroupCase &c : groupCases) {
        SCOPED_TRACE(c.text);
        EXPECT_TRUE(SetControlValue(&group, QString::fromLatin1(c.text), false));
        EXPECT_EQ(group.itemIndex(), c.index);
    }

    QLineEdit edit;
    int changes = 0;
    SetOnChange(&edit, [&](QObject *) { ++changes; });
    // The change handler is kept from firing while the text is written, and is attached again
    // afterwards.
    SetControlValue(&edit, QStringLiteral("abc"), false);
    EXPECT_EQ(edit.text(), QStringLiteral("abc"));
    EXPECT_EQ(changes, 0);
    EXPECT_NE(OnChange(&edit), nullptr); // put back
    QPushButton button;
    // A push button takes no value, so the call reports false.
    EXPECT_FALSE(SetControlValue(&button, QStringLiteral("x"), false));

    TButtonEdit be;
    SetOnChange(&be, [&](QObject *) { ++changes; });
    // The number goes into Tag and the text into the caption, neither firing the change handler; a
    // plain line edit is refused with false.
    EXPECT_TRUE(SetButtonEditValue(&be, 42, QStringLiteral("仓库一"), false));
    EXPECT_EQ(Tag(&be), 42);
    EXPECT_EQ(be.text(), QStringLiteral("仓库一"));
    EXPECT_EQ(changes, 0);
    EXPECT_FALSE(SetButtonEditValue(&edit, 1, QString(), false));
}

TEST_F(ControlHelpersTest, ControlHasValueByKind)
{
    QLineEdit edit;
    TDateTimeEditEh date;
    TComboBoxEh combo;
    combo.addKeyedItem(QStringLiteral("是"), QStringLiteral("1"));
    TDBCheckBox dbBox;
    QCheckBox plainBox;
    plainBox.setChecked(true);
    struct Case {
        const char *what;
        std::function<void()> set;
        QObject *control;
        bool has, isInput;
    } cases[] = {
        {"empty edit", [&] { edit.clear(); }, &edit, false, true},
        {"edit", [&] { edit.setText("x"); }, &edit, true, true},
        {"date", [&] { date.setText("2022-08-23"); }, &date, true, true},
        {"date digits", [&] { date.setText("20220823"); }, &date, true, true},
        {"no date", [&] { date.setText("abc"); }, &date, false, true},
        {"combo none", [&] { combo.setCurrentIndex(-1); }, &combo, false, true},
        {"combo", [&] { combo.setCurrentIndex(0); }, &combo, true, true},
        {"data check box", [&] { dbBox.setChecked(true); }, &dbBox, true, true},
        {"plain check box", [] {}, &plainBox, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        c.set();
        // isInput starts at the opposite of the expected value, so the second check proves the out
        // parameter is written in every case, including the plain check box, which is checked yet
        // counts as neither a value nor an input.
        bool isInput = !c.isInput;
        EXPECT_EQ(ControlHasValue(c.control, isInput), c.has);
        EXPECT_EQ(isInput, c.isInput);
    }
    // Returns the key of the current item, the "1" given to the only keyed item; any control that
    // is not a keyed combo gives empty text.
    EXPECT_EQ(GetComboKeyItem(&combo), QStringLiteral("1"));
    EXPECT_TRUE(GetComboKeyItem(&edit).isEmpty());
}

TEST_F(ControlHelpersTest, ShownMeansEveryParentVisibleAndEnabled)
{
    QWidget form;
    QWidget panel(&form);
    QPushButton button(&panel);
    form.show();
    EXPECT_TRUE(IsControlShown(&button));
    panel.setEnabled(false);
    EXPECT_TRUE(IsControlVisibleEnabled(&button)); // its own flags
    // IsControlShown walks up the parents, so a disabled panel hides the button from it.
    EXPECT_FALSE(IsControlShown(&button));
    panel.setEnabled(true);
    button.hide();
    EXPECT_FALSE(IsControlVisibleEnabled(&button));
    EXPECT_FALSE(IsControlVisibleEnabled(nullptr));
}

TEST_F(ControlHelpersTest, MirroredCheckBoxAndPanelHandlers)
{
    TDBCheckBox source;
    QCheckBox target;
    int targetClicks = 0;
    SetOnClick(&target, [&](QObject *) { ++targetClicks; });
    SetTagObject<QCheckBox>(&source, &target);
    source.setChecked(true);
    // The source's checked state is copied onto the QCheckBox stored as its tag object, without
    // running the target's click handler, and the target's window background is painted.
    GeneralDBCheckBoxOnClick(&source);
    EXPECT_TRUE(target.isChecked());
    EXPECT_EQ(targetClicks, 0);
    EXPECT_EQ(target.palette().color(QPalette::Window), QColor(100, 200, 100));

    QWidget panel;
    auto *edit = new QLineEdit(&panel);
    auto *box = new QCheckBox(&panel);
    auto *group = new TRadioGroup(&panel);
    group->setItems({"A", "B"});
    QWidget deeper(&panel);
    auto *nested = new QLineEdit(&deeper);
    QStringList fired;
    // The handler records class names in firing order, so the expected list also fixes the order
    // of the three direct children.
    SetPanelInputHandler(&panel, [&](QObject *sender) { fired << sender->metaObject()->className(); });
    edit->setText("1");
    box->setChecked(true);
    group->buttonAt(1)->click();
    nested->setText("ignored: not a direct child");
    EXPECT_EQ(fired, (QStringList{"QLineEdit", "QCheckBox", "TRadioGroup"}));
}

TEST_F(ControlHelpersTest, PointerAndLinkedList)
{
    QWidget form;
    form.setGeometry(100, 100, 300, 200);
    QPushButton button(&form);
    button.setGeometry(10, 20, 100, 40);
    form.show();
    int x = 0, y = 0;
    // The reported position is the button's origin mapped to global coordinates.
    GetControlScreenPos(&button, x, y);
    EXPECT_EQ(QPoint(x, y), button.mapToGlobal(QPoint(0, 0)));
    SetCursorToControl(&button);
    if (CanMoveMousePointer()) {
        // The pointer lands on the centre: 100 / 2 = 50 across and 40 / 2 = 20 down. It is only
        // checked where the platform lets the pointer move.
        EXPECT_EQ(QCursor::pos(), QPoint(x + 50, y + 20));
    }
    // Only over a control of the active window.
    form.activateWindow();
    // The check runs only when activation did not take; then the answer is false wherever the
    // pointer happens to be.
    if (QApplication::activeWindow() != &form) {
        EXPECT_FALSE(IsMouseOverControl(&button));
    }

    struct Node {
        int value;
        Node *next;
    } c{3, nullptr}, b{2, &c}, a{1, &b};
    Node *found = nullptr;
    // FindListNode follows the next pointers from a and sets found to the node holding the value;
    // 4 is absent, so it returns false.
    EXPECT_TRUE(FindListNode(&a, 3, found));
    EXPECT_EQ(found, &c);
    EXPECT_FALSE(FindListNode(&a, 4, found));
}
