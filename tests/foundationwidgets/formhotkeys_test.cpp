/*
 * Tests the form hot-key support: how a key and modifiers are written as text, how caption makers
 * number their keys from a shared counter, and how HandleFormHotKeyBasic walks a form's registered
 * controls to find the first shown, usable one whose caption, placeholder, hint or grid column
 * title ends with the key in brackets. The walk fixture builds a form over a two-row dataset,
 * registers each control with the form in the order a case creates it, and records every click in
 * `fired`. The typing fixture adds a control for every digit and letter plus command buttons,
 * installs the form's key preview, and checks that keys typed into inputs stay there while command
 * keys still fire.
 */
#include "foundation/widgets/formhotkeys.h"

#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/widgets/button.h"
#include "platform/widgets/buttonedit.h"
#include "platform/widgets/controlevents.h"
#include "platform/widgets/controlprops.h"
#include "platform/widgets/datasource.h"
#include "platform/widgets/datetimeediteh.h"
#include "platform/widgets/dbgrideh.h"
#include "platform/widgets/label.h"
#include "platform/widgets/ownerlist.h"
#include "tests/foundation/testdatasets.h"
#include "tests/platformwidgets/widgettesting.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTextEdit>
#include <climits>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Modifiers are always written in the order Ctrl, Shift, Alt, whatever order the flags are given
// in, and the keypad modifier adds nothing; a key with no name (Tab, F13) or one such as Home with
// Shift leaves only the modifier text, or an empty string when none is held.
TEST(FormHotKeysTest, ShortcutTextsNameTheHeldModifiersThenTheKey)
{
    const struct {
        int key;
        Qt::KeyboardModifiers modifiers;
        const char *text;
    } cases[] = {
        {Qt::Key_Return, {}, "Enter"},
        {Qt::Key_Enter, Qt::KeypadModifier, "Enter"},
        {Qt::Key_Space, {}, "Space"},
        {Qt::Key_End, {}, "End"},
        {Qt::Key_Left, {}, "←"},
        {Qt::Key_Down, {}, "↓"},
        {Qt::Key_Delete, {}, "Del"},
        {Qt::Key_7, Qt::KeypadModifier, "7"}, // the keypad digit is the digit
        {Qt::Key_Q, {}, "Q"},
        {Qt::Key_F12, {}, "F12"},
        {Qt::Key_F5, Qt::ControlModifier | Qt::ShiftModifier, "Ctrl+Shift+F5"},
        {Qt::Key_1, Qt::AltModifier | Qt::ControlModifier, "Ctrl+Alt+1"},
        {Qt::Key_Tab, Qt::ControlModifier, "Ctrl"}, // Tab has no name: the modifier alone
        {Qt::Key_Tab, {}, ""},
        {Qt::Key_F13, {}, ""},
        {Qt::Key_Home, Qt::ShiftModifier, "Shift"},
    };
    for (const auto &c : cases) {
        // The expected text labels any failure, so the cases that expect an empty string show a
        // blank trace.
        SCOPED_TRACE(c.text);
        EXPECT_EQ(GetShortcutText(c.key, c.modifiers), QString::fromUtf8(c.text));
    }
}

// Each maker takes the counter by reference, advances it and returns the caption for the new
// position, so consecutive calls walk through a fixed list of keys.
TEST(FormHotKeysTest, CaptionMakersCountThroughTheirKeys)
{
    // One counter starting at zero is shared by all n calls, so the list shows the sequence a form
    // gets when it numbers n controls in turn.
    const auto run = [](auto make, int n) {
        QStringList out;
        int counter = 0;
        for (int i = 0; i < n; ++i)
            out << make(counter);
        return out;
    };
    const QStringList functionKeys = run([](int &c) { return MakeFunctionKeyCaption(c); }, 14);
    EXPECT_EQ(functionKeys.mid(0, 2), QStringList({"(F1)", "(F2)"}));
    // Captions 12 to 14: after (F12) the function-key list goes on with Shift+F2 and Shift+F3, and
    // the Ctrl list below goes on after (Ctrl+0) with Ctrl+F2 and Ctrl+F3.
    EXPECT_EQ(functionKeys.mid(11), QStringList({"(F12)", "(Shift+F2)", "(Shift+F3)"}));

    EXPECT_EQ(run([](int &c) { return MakeCtrlKeyCaption(c); }, 12),
              QStringList({"(Ctrl+1)", "(Ctrl+2)", "(Ctrl+3)", "(Ctrl+4)", "(Ctrl+5)", "(Ctrl+6)", "(Ctrl+7)",
                           "(Ctrl+8)", "(Ctrl+9)", "(Ctrl+0)", "(Ctrl+F2)", "(Ctrl+F3)"}));
    EXPECT_EQ(run([](int &c) { return MakeAltKeyCaption(c); }, 3), QStringList({"(Alt+1)", "(Alt+2)", "(Alt+3)"}));

    // Master fields take Ctrl, detail fields Alt, from one counter; other tables nothing.
    struct TField {
        // The field type here carries only TableNo, and the expected captions show what each table
        // number gets.
        int TableNo;
    };
    int counter = 0;
    QStringList captions;
    // Traced: table 1 gives (Ctrl+1) and the counter becomes 1, table 2 gives (Alt+2) and 2, table
    // 3 keeps the text and leaves the counter at 2, table 1 gives (Ctrl+3) and 3, table 0 keeps
    // the text, so the counter ends at 3.
    for (const int table : {1, 2, 3, 1, 0}) {
        QString text = QStringLiteral("kept");
        MakeModifierKeyCaption(TField{table}, counter, text);
        captions << text;
    }
    EXPECT_EQ(captions, QStringList({"(Ctrl+1)", "(Alt+2)", "kept", "(Ctrl+3)", "kept"}));
    EXPECT_EQ(counter, 3);
}

// A form whose controls are made in the order a case lists them, each owned by the form.
class FormHotKeysWalkTest : public TWithApp, public ::testing::Test {
protected:
    // Two rows, bolt with 3 and nut with 1; First puts the cursor on row 0, and the data source
    // lets the grids built by the tests show the dataset.
    void SetUp() override
    {
        defineFields(ds, {{"GoodsName", TFieldType::WideString}, {"Quantity", TFieldType::Integer}});
        appendRows(ds, {{QStringLiteral("bolt"), 3}, {QStringLiteral("nut"), 1}});
        ds.First();
        source.setDataSet(&ds);
    }

    // Parents the control to the form unless a panel is given, and registers it with the form in
    // any case, so a control inside a panel is still walked in the order it was created.
    template <class T> T *add(T *control, QWidget *parent = nullptr)
    {
        control->setParent(parent ? parent : &form);
        RegisterOwnedComponent(&form, control);
        return control;
    }
    TButton *button(const QString &caption, QWidget *parent = nullptr)
    {
        auto *b = add(new TButton(), parent);
        b->setText(caption);
        // The text is read when the click happens, so `fired` names the button the key actually
        // pressed.
        QObject::connect(b, &QAbstractButton::clicked, [this, b] { fired << b->text(); });
        return b;
    }
    TDBGridEh *grid(const QString &quantityTitle)
    {
        auto *g = add(new TDBGridEh());
        g->setDataSource(&source);
        // Only the Quantity column has an edit button; its handler records the column number it is
        // given, and the Goods column's title "Goods (F2)x" does not end with the bracketed key.
        TColumnEh qty = MakeGridColumn(QStringLiteral("Quantity"), quantityTitle, 60);
        qty.editButton = true;
        qty.onEditButton = [this](TDBGridEh *, int column) { fired << QStringLiteral("grid button %1").arg(column); };
        g->setColumns({MakeGridColumn(QStringLiteral("GoodsName"), QStringLiteral("Goods (F2)x"), 80), qty});
        return g;
    }
    // Showing the form first makes its controls visible, since the walk passes over hidden ones;
    // the result tells whether the key was used.
    bool press(int key, Qt::KeyboardModifiers modifiers = {})
    {
        form.show();
        return HandleFormHotKeyBasic(&form, key, modifiers);
    }

    // Members are destroyed in reverse order, so the form and its grids go before the data source
    // and the dataset they point to.
    TClientDataSet ds;
    TDataSource source;
    QWidget form;
    QStringList fired;
};

// Traced: Return presses the Enter button, not the Esc one; F5 skips the disabled button in the
// panel and presses "( F 5 )", whose blanks are dropped; Ctrl+P is found in the hint, not the
// text; F9 skips "(f9)" because case counts and clicks the label; Shift+F5 and Tab match nothing.
TEST_F(FormHotKeysWalkTest, ButtonsAndLabelsArePressedByTheKeyAtTheEndOfTheirText)
{
    button(QStringLiteral("取消 (Esc)"));
    button(QStringLiteral("确定 (Enter)"));
    QWidget *panel = add(new QWidget());
    button(QStringLiteral("保存 (F5)"), panel)->setEnabled(false); // disabled inside an enabled panel
    button(QStringLiteral("另存 ( F 5 )"));                         // blanks do not count
    TButton *hinted = button(QStringLiteral("打印"));
    SetHint(hinted, QStringLiteral("打印 (Ctrl+P)"));
    button(QStringLiteral("(f9)")); // letter case counts
    auto *label = add(new TLabel());
    label->setText(QStringLiteral("更多 (F9)"));
    SetOnClick(label, [this](QObject *sender) { fired << static_cast<TLabel *>(sender)->text(); });

    const struct {
        int key;
        Qt::KeyboardModifiers modifiers;
        bool used;
        QStringList fired;
    } cases[] = {
        {Qt::Key_Return, {}, true, {"确定 (Enter)"}},
        {Qt::Key_F5, {}, true, {"另存 ( F 5 )"}},
        {Qt::Key_P, Qt::ControlModifier, true, {"打印"}},
        {Qt::Key_F9, {}, true, {"更多 (F9)"}},
        {Qt::Key_F5, Qt::ShiftModifier, false, {}},
        {Qt::Key_Tab, {}, false, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(GetShortcutText(c.key, c.modifiers).toStdString());
        // Cleared per case so each case sees only what its own key fired.
        fired.clear();
        EXPECT_EQ(press(c.key, c.modifiers), c.used);
        EXPECT_EQ(fired, c.fired);
    }
}

TEST_F(FormHotKeysWalkTest, EditsAreFocusedAndButtonEditsPressedByTheirPlaceholder)
{
    auto *hiddenPanel = add(new QWidget());
    auto *buried = add(new QLineEdit(), hiddenPanel);
    buried->setPlaceholderText(QStringLiteral("编号 (Ctrl+1)"));
    auto *name = add(new QLineEdit());
    name->setPlaceholderText(QStringLiteral("名称 (Ctrl+1)"));
    auto *customer = add(new TButtonEdit());
    customer->setPlaceholderText(QStringLiteral("客户 (Ctrl+2)"));
    QObject::connect(customer, &TButtonEdit::buttonClicked, [this] { fired << QStringLiteral("customer"); });
    auto *locked = add(new TButtonEdit());
    locked->setPlaceholderText(QStringLiteral("仓库 (Ctrl+3)"));
    locked->setReadOnly(true);
    QObject::connect(locked, &TButtonEdit::buttonClicked, [this] { fired << QStringLiteral("locked"); });
    button(QStringLiteral("后备 (Ctrl+3)"));
    // The panel is hidden after the form is shown, so its edit is hidden while the rest stay
    // visible.
    form.show();
    hiddenPanel->hide();

    const struct {
        int key;
        bool used;
        QWidget *focused;
        QStringList fired;
    } cases[] = {
        // The edit in a hidden panel is passed over for the shown one.
        {Qt::Key_1, true, name, {}},
        {Qt::Key_2, true, customer, {"customer"}},
        // A read-only button edit ends the walk without doing anything.
        {Qt::Key_3, true, customer, {}},
    };
    // The cases share the form, so the focus left by Ctrl+2 on the customer edit is what the
    // Ctrl+3 case expects to find unchanged.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key);
        fired.clear();
        EXPECT_EQ(press(c.key, Qt::ControlModifier), c.used);
        EXPECT_EQ(form.focusWidget(), c.focused);
        EXPECT_EQ(fired, c.fired);
    }
}

// Key A checks the first radio button; key B reaches the disabled second one, which ends the walk
// without checking it and without letting the later button with (B) fire.
TEST_F(FormHotKeysWalkTest, RadioButtonsAreSelectedWhenEnabledAndEndTheWalkEitherWay)
{
    auto *first = add(new QRadioButton(QStringLiteral("甲 (A)")));
    auto *second = add(new QRadioButton(QStringLiteral("乙 (B)")));
    second->setEnabled(false);
    button(QStringLiteral("后备 (B)"));
    // Starting unchecked shows that the key, not a default, checks it.
    first->setChecked(false);

    EXPECT_TRUE(press(Qt::Key_A));
    EXPECT_TRUE(first->isChecked());
    EXPECT_TRUE(press(Qt::Key_B));
    EXPECT_FALSE(second->isChecked());
    EXPECT_TRUE(first->isChecked());
    EXPECT_TRUE(fired.isEmpty());
}

TEST_F(FormHotKeysWalkTest, GridColumnsAreReachedByTheirTitlesAndPressedOnlyWhereEditable)
{
    const struct {
        const char *name;
        bool gridReadOnly;
        bool columnReadOnly;
        bool fieldReadOnly;
        QStringList fired;
    } cases[] = {
        {"editable: the column's button", false, false, false, {"grid button 1"}},
        {"read-only grid: the walk goes on", true, false, false, {"后备 (F2)"}},
        {"read-only column", false, true, false, {"后备 (F2)"}},
        {"read-only field", false, false, true, {"后备 (F2)"}},
    };
    // The grid is created before the fallback button, so the walk reaches the column titled (F2)
    // first.
    TDBGridEh *g = grid(QStringLiteral("数量 (F2)"));
    button(QStringLiteral("后备 (F2)"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        fired.clear();
        // Every case sets all three read-only flags, so one case's setting does not carry into the
        // next.
        g->setReadOnly(c.gridReadOnly);
        g->column(1).readOnly = c.columnReadOnly;
        // Column settings are changed on the column and only take effect once applied to the grid.
        g->applyColumns();
        ds.FieldByName(QStringLiteral("Quantity")).SetReadOnly(c.fieldReadOnly);
        // Starting on row 1 in the first column shows that the key moves to the titled column and
        // keeps the row.
        g->setCurrentIndex(g->model()->index(1, g->fieldIndexOfColumn(0)));
        EXPECT_TRUE(press(Qt::Key_F2));
        EXPECT_EQ(fired, c.fired);
        // The grid holds the focus on the titled column whichever way it went, on the
        // same row ("Goods (F2)x" does not end with the key).
        EXPECT_EQ(form.focusWidget(), g);
        EXPECT_EQ(g->currentIndex().column(), g->fieldIndexOfColumn(1));
        EXPECT_EQ(g->currentIndex().row(), 1);
    }
}

TEST_F(FormHotKeysWalkTest, EscapeClosesTheFormAndHiddenControlsAreNeverReached)
{
    // A hidden button is passed over, so F4 is not used and nothing fires.
    button(QStringLiteral("隐藏 (F4)"))->hide();
    EXPECT_FALSE(press(Qt::Key_F4));
    EXPECT_TRUE(fired.isEmpty());

    QDialog dialog;
    dialog.show();
    // The dialog has no button for Esc, yet Escape is used and rejects and hides it.
    EXPECT_TRUE(HandleFormHotKeyBasic(&dialog, Qt::Key_Escape, {}));
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_FALSE(dialog.isVisible());
}

// Keys as the keyboard sends them to the control with the focus, through the form's key
// preview: a letter typed in capitals comes with Shift.
void typeKeys(QWidget *receiver, const QString &text, Qt::KeyboardModifiers extra = {})
{
    for (const QChar c : text) {
        // Letter keys use the upper-case code of the letter, as Qt key codes do, so a and A send
        // the same key; the character itself goes along as the event's text.
        const int key = c.isLetter() ? int(c.toUpper().unicode()) : int(c.unicode());
        // A capital letter adds Shift to any extra modifiers, as typing it on a keyboard would.
        PressKey(receiver, key, extra | (c.isUpper() ? Qt::ShiftModifier : Qt::NoModifier), QString(c));
    }
}

// A form on which every digit and every letter names a control: the digits labels with a
// click handler (as an amount shown "金额 (0)" would be with one), the letters buttons;
// then the keys of the commands. Inputs of every kind follow.
class FormHotKeysTypingTest : public FormHotKeysWalkTest {
protected:
    // Every digit 0 to 9 is a clickable label and every letter A to Z a button, so any plain key
    // typed into an input that leaked to the walk would show up in `fired`.
    void SetUp() override
    {
        FormHotKeysWalkTest::SetUp();
        for (char c = '0'; c <= '9'; ++c) {
            auto *label = add(new TLabel());
            label->setText(QStringLiteral("金额 (%1)").arg(QChar(c)));
            SetOnClick(label, [this](QObject *sender) { fired << static_cast<TLabel *>(sender)->text(); });
        }
        for (char c = 'A'; c <= 'Z'; ++c)
            button(QStringLiteral("键 (%1)").arg(QChar(c)));
        for (const char *caption : {"保存 (F2)", "确定 (Enter)", "打印 (Ctrl+P)", "数量 (Alt+1)", "另存 (Ctrl+Shift+F5)"})
            button(QString::fromUtf8(caption));
        // With the preview installed, keys sent to the form pass through it on their way to the
        // focused control.
        InstallFormKeyPreview(&form);
    }
    void focus(QWidget *input)
    {
        form.show();
        // Activating the form makes the input the application's focus widget, which the preview
        // and the focus checks read.
        QApplication::setActiveWindow(&form);
        input->setFocus();
    }
    // An editable grid of plain columns.
    TDBGridEh *plainGrid()
    {
        auto *g = add(new TDBGridEh());
        g->setDataSource(&source);
        g->setColumns({MakeGridColumn(QStringLiteral("GoodsName"), QStringLiteral("商品"), 80),
                       MakeGridColumn(QStringLiteral("Quantity"), QStringLiteral("数量"), 60)});
        // The grid is made editable so typing can open a cell editor.
        g->setReadOnly(false);
        return g;
    }
    // The grid on its first row, in the column of the field, with the focus.
    void focusCell(TDBGridEh *g, const char *field)
    {
        // A cell editor still open (Tab opens the next one) is closed by losing the focus.
        if (QWidget *w = QApplication::focusWidget())
            w->clearFocus();
        // Focus first, then move to the cell, so the grid has the focus on the chosen cell in the
        // first row.
        focus(g);
        // The model column is taken as the field's index in the dataset.
        g->setCurrentIndex(g->model()->index(0, ds.FieldByName(QString::fromLatin1(field)).Index()));
    }
    // The text of the grid's first row in the field, as the row holds it.
    QString firstRow(const char *field)
    {
        // Reads the dataset itself, so a value counts only once the grid has handed it to the row.
        return ds.TextAt(0, ds.FieldByName(QString::fromLatin1(field)).Index());
    }
};

// The ten digits and the 26 lower-case letters, each of which names a control of the typing
// fixture.
const QString EveryDigitAndLetter = QStringLiteral("0123456789abcdefghijklmnopqrstuvwxyz");

TEST_F(FormHotKeysTypingTest, EveryKeyTypedIntoAnInputStaysInTheInput)
{
    auto *edit = add(new QLineEdit());
    auto *buttonEdit = add(new TButtonEdit());
    auto *dateEdit = add(new TDateTimeEditEh());
    auto *spin = add(new QSpinBox());
    // The upper bound lets 1234567890 fit, since it is below INT_MAX of 2147483647.
    spin->setRange(0, INT_MAX);
    auto *money = add(new QDoubleSpinBox());
    money->setRange(0, 1e9);
    auto *calendar = add(new QDateEdit(QDate(2000, 1, 1)));
    // With this format the typed digits 20240610 fill year, month and day in turn after the year
    // section is selected.
    calendar->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    auto *combo = add(new QComboBox());
    combo->setEditable(true);
    auto *memo = add(new QPlainTextEdit());
    auto *rich = add(new QTextEdit());
    TDBGridEh *g = plainGrid();

    const struct {
        const char *kind;
        std::function<void()> focusInput;
        QString typed;
        Qt::KeyboardModifiers modifiers;
        std::function<QString()> read;
        QString expected;
    } cases[] = {
        {"line edit", [&] { focus(edit); }, EveryDigitAndLetter, {}, [&] { return edit->text(); },
         EveryDigitAndLetter},
        {"line edit, capitals with Shift", [&] { edit->clear(); focus(edit); }, QStringLiteral("A0B0C7"), {},
         [&] { return edit->text(); }, QStringLiteral("A0B0C7")},
        {"line edit, keypad digits", [&] { edit->clear(); focus(edit); }, QStringLiteral("1000"), Qt::KeypadModifier,
         [&] { return edit->text(); }, QStringLiteral("1000")},
        {"button edit", [&] { focus(buttonEdit); }, EveryDigitAndLetter, {}, [&] { return buttonEdit->text(); },
         EveryDigitAndLetter},
        {"date edit", [&] { focus(dateEdit); }, QStringLiteral("2024-06-10"), {},
         [&] { return dateEdit->value() ? dateEdit->value()->date().toString(Qt::ISODate) : QString(); },
         QStringLiteral("2024-06-10")},
        // The number boxes refuse the letters themselves.
        {"spin box", [&] { focus(spin); spin->selectAll(); }, QStringLiteral("1234567890") + EveryDigitAndLetter.mid(10),
         {}, [&] { return QString::number(spin->value()); }, QStringLiteral("1234567890")},
        {"number box", [&] { focus(money); money->selectAll(); }, QStringLiteral("580") + EveryDigitAndLetter.mid(10),
         {}, [&] { return QString::number(money->value()); }, QStringLiteral("580")},
        {"calendar date box", [&] { focus(calendar); calendar->setSelectedSection(QDateTimeEdit::YearSection); },
         QStringLiteral("20240610"), {}, [&] { return calendar->date().toString(Qt::ISODate); },
         QStringLiteral("2024-06-10")},
        {"combo box editor", [&] { focus(combo); }, EveryDigitAndLetter, {}, [&] { return combo->currentText(); },
         EveryDigitAndLetter},
        {"plain text edit", [&] { focus(memo); }, EveryDigitAndLetter, {}, [&] { return memo->toPlainText(); },
         EveryDigitAndLetter},
        {"text edit", [&] { focus(rich); }, EveryDigitAndLetter, {}, [&] { return rich->toPlainText(); },
         EveryDigitAndLetter},
        // The first key opens the cell's editor, the rest go into it, Tab hands the value
        // to the row.
        {"grid cell, text", [&] { focusCell(g, "GoodsName"); }, EveryDigitAndLetter + QStringLiteral("\t"), {},
         [&] { return firstRow("GoodsName"); }, EveryDigitAndLetter},
        {"grid cell, number", [&] { focusCell(g, "Quantity"); }, QStringLiteral("1000\t"), {},
         [&] { return firstRow("Quantity"); }, QStringLiteral("1000")},
    };
    // Tab goes straight to the form as its own key; every other character is typed with the case's
    // modifiers.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind);
        fired.clear();
        c.focusInput();
        for (const QChar ch : c.typed) {
            if (ch == u'\t')
                PressKey(&form, Qt::Key_Tab, {}, QStringLiteral("\t"));
            else
                typeKeys(&form, QString(ch), c.modifiers);
        }
        EXPECT_EQ(c.read(), c.expected);
        // Every digit and letter names a control, so an empty list shows that no typed key reached
        // the walk.
        EXPECT_EQ(fired, QStringList());
    }
}

// F-keys, Enter and keys held with Ctrl or Alt are commands wherever the focus is; a plain
// key names its control when the focus is in no input (or in one that takes no typing).
TEST_F(FormHotKeysTypingTest, TheKeysOfCommandsStillFireFromInputs)
{
    // One input of each kind, plus a read-only edit and a plain button where plain keys are not
    // typed into anything.
    auto *edit = add(new QLineEdit());
    auto *locked = add(new QLineEdit());
    locked->setReadOnly(true);
    auto *spin = add(new QSpinBox());
    auto *combo = add(new QComboBox());
    combo->setEditable(true);
    auto *memo = add(new QPlainTextEdit());
    auto *other = button(QStringLiteral("其他"));
    TDBGridEh *g = plainGrid();

    const struct {
        const char *where;
        std::function<void()> focusInput;
        int key;
        Qt::KeyboardModifiers modifiers;
        QStringList fired;
    } cases[] = {
        {"line edit", [&] { focus(edit); }, Qt::Key_F2, {}, {"保存 (F2)"}},
        {"line edit", [&] { focus(edit); }, Qt::Key_Return, {}, {"确定 (Enter)"}},
        {"line edit", [&] { focus(edit); }, Qt::Key_P, Qt::ControlModifier, {"打印 (Ctrl+P)"}},
        {"line edit", [&] { focus(edit); }, Qt::Key_1, Qt::AltModifier, {"数量 (Alt+1)"}},
        {"line edit", [&] { focus(edit); }, Qt::Key_F5, Qt::ControlModifier | Qt::ShiftModifier, {"另存 (Ctrl+Shift+F5)"}},
        {"spin box", [&] { focus(spin); }, Qt::Key_F2, {}, {"保存 (F2)"}},
        {"spin box", [&] { focus(spin); }, Qt::Key_Return, {}, {"确定 (Enter)"}},
        {"combo box", [&] { focus(combo); }, Qt::Key_P, Qt::ControlModifier, {"打印 (Ctrl+P)"}},
        {"text edit", [&] { focus(memo); }, Qt::Key_F2, {}, {"保存 (F2)"}},
        {"text edit", [&] { focus(memo); }, Qt::Key_Return, {}, {"确定 (Enter)"}},
        {"text edit", [&] { focus(memo); }, Qt::Key_P, Qt::ControlModifier, {"打印 (Ctrl+P)"}},
        {"grid cell editor", [&] { focusCell(g, "GoodsName"); PressKey(&form, Qt::Key_X, {}, QStringLiteral("x")); },
         Qt::Key_F2, {}, {"保存 (F2)"}},
        {"grid", [&] { focusCell(g, "GoodsName"); }, Qt::Key_1, Qt::AltModifier, {"数量 (Alt+1)"}},
        // No input takes a typed key here: the captions have it.
        {"read-only edit", [&] { focus(locked); }, Qt::Key_Q, {}, {"键 (Q)"}},
        {"button", [&] { focus(other); }, Qt::Key_Q, {}, {"键 (Q)"}},
        {"button", [&] { focus(other); }, Qt::Key_0, {}, {"金额 (0)"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.where) + " " + GetShortcutText(c.key, c.modifiers).toStdString());
        fired.clear();
        // Focus is set again in every case, since a fired command may move it.
        c.focusInput();
        PressKey(&form, c.key, c.modifiers);
        EXPECT_EQ(fired, c.fired);
    }

    // Escape closes the dialog from its input.
    QDialog dialog;
    // The dialog owns the edit, and the preview is installed on the dialog, not the test form.
    auto *name = new QLineEdit(&dialog);
    InstallFormKeyPreview(&dialog);
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    name->setFocus();
    // Escape is sent while the edit has the focus, and still closes the dialog through the
    // preview.
    PressKey(&dialog, Qt::Key_Escape);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_FALSE(dialog.isVisible());
}

// Only a control the user sees and may use takes a key: a label that only shows a caption
// (no click handler), and anything in a hidden or disabled panel, leave it to the next
// control that names it.
TEST_F(FormHotKeysWalkTest, CaptionsAndHiddenControlsLeaveTheKeyToTheControlShown)
{
    // Each case builds its control in a panel, or directly on the form, before the shown button
    // that also names (0).
    const struct {
        const char *name;
        std::function<void(QWidget &form, QWidget &panel)> make;
        bool hidePanel;
        bool disablePanel;
    } cases[] = {
        {"a caption without click handler",
         [](QWidget &f, QWidget &) {
             auto *l = new TLabel(&f);
             l->setText(QStringLiteral("本单据支付金额 (0)"));
             RegisterOwnedComponent(&f, l);
         },
         false, false},
        {"a label in a hidden panel",
         [this](QWidget &f, QWidget &p) {
             auto *l = new TLabel(&p);
             l->setText(QStringLiteral("金额 (0)"));
             SetOnClick(l, [this](QObject *) { fired << QStringLiteral("hidden label"); });
             RegisterOwnedComponent(&f, l);
         },
         true, false},
        {"a label in a disabled panel",
         [this](QWidget &f, QWidget &p) {
             auto *l = new TLabel(&p);
             l->setText(QStringLiteral("金额 (0)"));
             SetOnClick(l, [this](QObject *) { fired << QStringLiteral("disabled label"); });
             RegisterOwnedComponent(&f, l);
         },
         false, true},
        {"a radio button in a hidden panel",
         [](QWidget &f, QWidget &p) { RegisterOwnedComponent(&f, new QRadioButton(QStringLiteral("甲 (0)"), &p)); },
         true, false},
        {"a button edit in a hidden panel",
         [](QWidget &f, QWidget &p) {
             auto *e = new TButtonEdit(&p);
             e->setPlaceholderText(QStringLiteral("客户 (0)"));
             RegisterOwnedComponent(&f, e);
         },
         true, false},
        {"a grid in a hidden panel",
         [this](QWidget &f, QWidget &p) {
             auto *g = new TDBGridEh(&p);
             g->setDataSource(&source);
             g->setColumns({MakeGridColumn(QStringLiteral("Quantity"), QStringLiteral("数量 (0)"), 60)});
             RegisterOwnedComponent(&f, g);
         },
         true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        fired.clear();
        // A new form per case keeps one case's controls out of the next case's walk.
        QWidget f;
        auto *panel = new QWidget(&f);
        RegisterOwnedComponent(&f, panel);
        c.make(f, *panel);
        // The shown button is registered last, so the key reaches it only after passing over the
        // case's control.
        auto *shown = new TButton(&f);
        shown->setText(QStringLiteral("确认 (0)"));
        QObject::connect(shown, &QAbstractButton::clicked, [this] { fired << QStringLiteral("确认 (0)"); });
        RegisterOwnedComponent(&f, shown);
        f.show();
        // Visibility and enabling are set after showing, so only the panel and what it holds are
        // hidden or disabled.
        panel->setVisible(!c.hidePanel);
        panel->setEnabled(!c.disablePanel);
        // In every case the key is used and only the shown button fires.
        EXPECT_TRUE(HandleFormHotKeyBasic(&f, Qt::Key_0, {}));
        EXPECT_EQ(fired, QStringList({"确认 (0)"}));
    }
}

} // namespace
