/*
 * Checks the handler layer that attaches click, change, key-down and button handlers to plain Qt
 * and platform controls. Handlers fire on value changes made by code, and THeldEvent holds back
 * one kind of handler only for its own scope. CallOnClick runs a click handler directly and
 * answers whether there was one. Handler exceptions go to the error reporter. The fixture only
 * makes sure the application exists before any widget is built.
 */
#include "platform/errors.h"
#include "platform/widgets/buttonedit.h"
#include "platform/widgets/comboboxeh.h"
#include "platform/widgets/controlevents.h"
#include "platform/widgets/label.h"
#include "platform/widgets/panel.h"
#include "platform/widgets/radiogroup.h"
#include "tests/platformwidgets/widgettesting.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

class ControlEventsTest : public ::testing::Test {
protected:
    void SetUp() override { TestApp(); }
};

// The platform fired click handlers of check boxes and radio groups also when code changed
// them, and change handlers of edits and combos likewise; screens rely on holding them back.
TEST_F(ControlEventsTest, HandlersFollowValueChangesByCode)
{
    QCheckBox box;
    QLineEdit edit;
    TComboBoxEh combo;
    combo.addKeyedItem(QStringLiteral("是"), QStringLiteral("1"));
    combo.addKeyedItem(QStringLiteral("否"), QStringLiteral("0"));
    TRadioGroup group;
    group.setItems({QStringLiteral("A"), QStringLiteral("B")});
    QStringList fired;
    // Records class names, so the expected list also fixes the order in which the handlers fired.
    auto record = [&fired](QObject *sender) { fired << sender->metaObject()->className(); };
    SetOnClick(&box, record);
    SetOnChange(&edit, record);
    SetOnChange(&combo, record);
    SetOnClick(&group, record);
    // Each of the four changes below is made by code, not by the user, and each is still expected
    // to fire its handler.
    box.setChecked(true);
    edit.setText(QStringLiteral("x"));
    combo.setCurrentIndex(1);
    group.buttonAt(1)->click();
    EXPECT_EQ(fired, (QStringList{"QCheckBox", "QLineEdit", "TComboBoxEh", "TRadioGroup"}));
}

TEST_F(ControlEventsTest, HeldEventComesBackAlsoAfterAnError)
{
    QCheckBox box;
    int clicks = 0;
    SetOnClick(&box, [&clicks](QObject *) { ++clicks; });
    try {
        // The hold lasts only for the try block; the throw checks that unwinding out of the block
        // ends it too.
        THeldEvent held(&box, THeldEvent::Click);
        box.setChecked(true);
        throw std::runtime_error("while held");
    } catch (const std::runtime_error &) {
    }
    // The change made while the hold was active fired no click.
    EXPECT_EQ(clicks, 0);
    // Unchecking changes the value again now that the hold is over, so the handler fires exactly
    // once.
    box.setChecked(false);
    EXPECT_EQ(clicks, 1);
}

TEST_F(ControlEventsTest, ClickablesKeyDownAndButtons)
{
    TLabel label;
    TPanel panel;
    QPushButton button;
    TButtonEdit buttonEdit;
    QStringList fired;
    SetOnClick(&label, [&](QObject *) { fired << "label"; });
    SetOnClick(&panel, [&](QObject *) { fired << "panel"; });
    SetOnClick(&button, [&](QObject *) { fired << "button"; });
    SetOnButtonClick(&buttonEdit, [&](QObject *) { fired << "edit button"; });
    emit label.clicked();
    emit panel.clicked();
    button.click();
    buttonEdit.clickButton();
    // Answers true because the label has a click handler, and running it adds the fifth entry; the
    // button edit has only a button handler, so CallOnClick answers false for it.
    EXPECT_TRUE(CallOnClick(&label));
    EXPECT_EQ(fired, (QStringList{"label", "panel", "button", "edit button", "label"}));
    EXPECT_FALSE(CallOnClick(&buttonEdit));

    // A key-down handler sees the key first; setting it to 0 eats it.
    QLineEdit edit;
    // key is passed by reference; changing it to 0 makes the edit drop that key press.
    SetOnKeyDown(&edit, [](QObject *, int &key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_A)
            key = 0;
    });
    QKeyEvent a(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QKeyEvent b(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, QStringLiteral("b"));
    QCoreApplication::sendEvent(&edit, &a);
    QCoreApplication::sendEvent(&edit, &b);
    EXPECT_EQ(edit.text(), QStringLiteral("b"));
}

// A handler that throws is reported, and the control goes on working.
TEST_F(ControlEventsTest, HandlersRunGuarded)
{
    QStringList reports;
    TErrorReporter old = SetErrorReporter([&](const std::exception_ptr &e) { reports << DescribeException(e).message; });
    QPushButton button;
    SetOnClick(&button, [](QObject *) { throw EAppError(QStringLiteral("失败")); });
    // Clicked a second time to show that the first failure left the button working and reporting.
    button.click();
    button.click();
    SetErrorReporter(std::move(old));
    EXPECT_EQ(reports, (QStringList{QStringLiteral("失败"), QStringLiteral("失败")}));
}
