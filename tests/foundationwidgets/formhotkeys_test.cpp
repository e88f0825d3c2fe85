#include "foundation/widgets/formhotkeys.h"

#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/widgets/button.h"
#include "platform/widgets/buttonedit.h"
#include "platform/widgets/controlevents.h"
#include "platform/widgets/controlprops.h"
#include "platform/widgets/datasource.h"
#include "platform/widgets/dbgrideh.h"
#include "platform/widgets/label.h"
#include "platform/widgets/ownerlist.h"
#include "tests/foundation/testdatasets.h"
#include "tests/platformwidgets/widgettesting.h"

#include <QDialog>
#include <QLineEdit>
#include <QRadioButton>
#include <gtest/gtest.h>

namespace {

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
        SCOPED_TRACE(c.text);
        EXPECT_EQ(GetShortcutText(c.key, c.modifiers), QString::fromUtf8(c.text));
    }
}

TEST(FormHotKeysTest, CaptionMakersCountThroughTheirKeys)
{
    const auto run = [](auto make, int n) {
        QStringList out;
        int counter = 0;
        for (int i = 0; i < n; ++i)
            out << make(counter);
        return out;
    };
    const QStringList functionKeys = run([](int &c) { return MakeFunctionKeyCaption(c); }, 14);
    EXPECT_EQ(functionKeys.mid(0, 2), QStringList({"(F1)", "(F2)"}));
    EXPECT_EQ(functionKeys.mid(11), QStringList({"(F12)", "(Shift+F2)", "(Shift+F3)"}));

    EXPECT_EQ(run([](int &c) { return MakeCtrlKeyCaption(c); }, 12),
              QStringList({"(Ctrl+1)", "(Ctrl+2)", "(Ctrl+3)", "(Ctrl+4)", "(Ctrl+5)", "(Ctrl+6)", "(Ctrl+7)",
                           "(Ctrl+8)", "(Ctrl+9)", "(Ctrl+0)", "(Ctrl+F2)", "(Ctrl+F3)"}));
    EXPECT_EQ(run([](int &c) { return MakeAltKeyCaption(c); }, 3), QStringList({"(Alt+1)", "(Alt+2)", "(Alt+3)"}));

    // Master fields take Ctrl, detail fields Alt, from one counter; other tables nothing.
    struct TField {
        int TableNo;
    };
    int counter = 0;
    QStringList captions;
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
    void SetUp() override
    {
        defineFields(ds, {{"GoodsName", TFieldType::WideString}, {"Quantity", TFieldType::Integer}});
        appendRows(ds, {{QStringLiteral("bolt"), 3}, {QStringLiteral("nut"), 1}});
        ds.First();
        source.setDataSet(&ds);
    }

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
        QObject::connect(b, &QAbstractButton::clicked, [this, b] { fired << b->text(); });
        return b;
    }
    TDBGridEh *grid(const QString &quantityTitle)
    {
        auto *g = add(new TDBGridEh());
        g->setDataSource(&source);
        TColumnEh qty = MakeGridColumn(QStringLiteral("Quantity"), quantityTitle, 60);
        qty.editButton = true;
        qty.onEditButton = [this](TDBGridEh *, int column) { fired << QStringLiteral("grid button %1").arg(column); };
        g->setColumns({MakeGridColumn(QStringLiteral("GoodsName"), QStringLiteral("Goods (F2)x"), 80), qty});
        return g;
    }
    bool press(int key, Qt::KeyboardModifiers modifiers = {})
    {
        form.show();
        return HandleFormHotKeyBasic(&form, key, modifiers);
    }

    TClientDataSet ds;
    TDataSource source;
    QWidget form;
    QStringList fired;
};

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
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key);
        fired.clear();
        EXPECT_EQ(press(c.key, Qt::ControlModifier), c.used);
        EXPECT_EQ(form.focusWidget(), c.focused);
        EXPECT_EQ(fired, c.fired);
    }
}

TEST_F(FormHotKeysWalkTest, RadioButtonsAreSelectedWhenEnabledAndEndTheWalkEitherWay)
{
    auto *first = add(new QRadioButton(QStringLiteral("甲 (A)")));
    auto *second = add(new QRadioButton(QStringLiteral("乙 (B)")));
    second->setEnabled(false);
    button(QStringLiteral("后备 (B)"));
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
    TDBGridEh *g = grid(QStringLiteral("数量 (F2)"));
    button(QStringLiteral("后备 (F2)"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        fired.clear();
        g->setReadOnly(c.gridReadOnly);
        g->column(1).readOnly = c.columnReadOnly;
        g->applyColumns();
        ds.FieldByName(QStringLiteral("Quantity")).SetReadOnly(c.fieldReadOnly);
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
    button(QStringLiteral("隐藏 (F4)"))->hide();
    EXPECT_FALSE(press(Qt::Key_F4));
    EXPECT_TRUE(fired.isEmpty());

    QDialog dialog;
    dialog.show();
    EXPECT_TRUE(HandleFormHotKeyBasic(&dialog, Qt::Key_Escape, {}));
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_FALSE(dialog.isVisible());
}

} // namespace
