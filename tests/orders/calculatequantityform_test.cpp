// The quantity calculator: its option rows (names, captions, key texts), the product of the
// chosen option's boxes kept at four decimals after each step, an empty or non-number box
// as 0, switching options (the other options' values kept but ignored, only the chosen
// option's boxes enabled), the starting option, the keys and the result taken on OK.
#include "orders/editing/calculatequantityform.h"

#include "foundation/widgets/formhotkeys.h"
#include "platform/widgets/button.h"
#include "platform/widgets/controlprops.h"
#include "platform/widgets/label.h"
#include "platform/widgets/panel.h"
#include "tests/shell/shelltesting.h"

#include <QLineEdit>
#include <QRadioButton>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Parses decimal text into money. value() needs text that fromString accepts, and the tests pass
// only numbers such as 12.5 or 0.
TCurrency C(const char *text)
{
    return TCurrency::fromString(QString::fromLatin1(text)).value();
}

class CalculateQuantity : public TWithApp, public ::testing::Test {
protected:
    // The calculator shown with the starting option.
    TfrmCalculateQuantityAssistant &Shown(int defaultOption)
    {
        // Each call destroys the previous calculator, so every case in a loop starts fresh.
        // DefaultOptionIndex is set before show, and the tests then read the option the shown form
        // settled on.
        form = std::make_unique<TfrmCalculateQuantityAssistant>();
        form->DefaultOptionIndex = defaultOption;
        form->show();
        return *form;
    }
    QRadioButton *Radio(int option) const
    {
        // Radio buttons are named by option number, 1 to 3. A missing one gives null.
        return form->findChild<QRadioButton *>(QStringLiteral("RadioButton_%1").arg(option));
    }
    QLineEdit *Box(int option, int position) const
    {
        // Boxes are named by option and by a position counted from 0, so option 3's last box is
        // Edit_3_2.
        return form->findChild<QLineEdit *>(QStringLiteral("Edit_%1_%2").arg(option).arg(position));
    }
    // Trimmed so spaces around the label's number do not affect comparisons.
    QString Result() const { return form->ResultLabel->text().trimmed(); }
    // Which of the seven boxes accept input, option by option.
    QList<bool> EnabledBoxes() const
    {
        QList<bool> enabled;
        // Two, two and three boxes give seven entries: positions 0-1 belong to option 1, 2-3 to
        // option 2 and 4-6 to option 3.
        for (const auto &[option, count] : {std::pair{1, 2}, std::pair{2, 2}, std::pair{3, 3}})
            for (int p = 0; p < count; ++p)
                enabled << Box(option, p)->isEnabled();
        return enabled;
    }

    std::unique_ptr<TfrmCalculateQuantityAssistant> form;
};

TEST_F(CalculateQuantity, OptionRowsNamesCaptionsAndKeys)
{
    Shown(1);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("计算数量助手"));
    const struct {
        int option;
        const char16_t *caption;
        int boxes;
    } rows[] = {
        {1, u"箱子数量 * 箱子内装数 (Ctrl+1)", 2},
        {2, u"长度 * 宽度 (Ctrl+2)", 2},
        {3, u"长度 * 宽度 * 高度 (Ctrl+3)", 3},
    };
    // The key text depends only on the box position, so every option's first box shows (F4).
    const QStringList keys{QStringLiteral("(F4)"), QStringLiteral("(F5)"), QStringLiteral("(F6)")};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.option);
        QRadioButton *radio = Radio(row.option);
        ASSERT_NE(radio, nullptr);
        EXPECT_EQ(radio->text(), QString::fromUtf16(row.caption));
        EXPECT_EQ(Tag(radio), row.option);
        for (int p = 0; p < row.boxes; ++p) {
            QLineEdit *box = Box(row.option, p);
            ASSERT_NE(box, nullptr) << p;
            EXPECT_EQ(box->placeholderText(), keys[p]);
            // Each box's help context carries its option number, just as the radio button's tag
            // does.
            EXPECT_EQ(HelpContext(box), row.option);
            // Boxes stand right of their radio button, each after the one before.
            EXPECT_GT(box->x(), radio->x() + radio->width());
            EXPECT_EQ(box->y(), radio->y());
            if (p > 0) {
                EXPECT_GT(box->x(), Box(row.option, p - 1)->x() + Box(row.option, p - 1)->width());
            }
        }
        // The position after the last box must not exist, so options 1 and 2 have exactly two
        // boxes.
        EXPECT_EQ(Box(row.option, row.boxes), nullptr);
    }
    // Rows 40 pixels apart from the top of 16; the form holds every row and the buttons.
    EXPECT_EQ(Radio(1)->y(), 16);
    EXPECT_EQ(Radio(2)->y(), 56);
    EXPECT_EQ(Radio(3)->y(), 96);
    EXPECT_GE(form->width(), 360);
    EXPECT_GE(form->width(), Box(3, 2)->x() + Box(3, 2)->width());
    EXPECT_GE(form->width(), form->btnCancel->x() + form->btnCancel->width());
    EXPECT_GE(form->height(), form->btnCancel->y() + form->btnCancel->height());
    EXPECT_EQ(form->btnOK->text(), QStringLiteral("确定 (Enter)"));
    EXPECT_EQ(form->btnCancel->text(), QStringLiteral("取消 (Esc)"));
    EXPECT_EQ(form->MainPanel->parentWidget(), form.get());
}

TEST_F(CalculateQuantity, ProductOfTheChosenOption)
{
    // Without the rounding after the second step, 0.0003 * 0.5 * 3 would be 0.00045, not 0.0006.
    const struct {
        int option;
        std::vector<const char *> values;
        const char *product;
    } cases[] = {
        {1, {"2.5", "4"}, "10"},
        {1, {"3", ""}, "0"},          // an empty box
        {1, {"x", "4"}, "0"},         // not a number
        {2, {"1.5", "2.25"}, "3.375"},
        {3, {"2", "3", "4"}, "24"},
        {3, {"0.0003", "0.5", "3"}, "0.0006"}, // 0.00015 kept as 0.0002 before the last step
        {3, {"-2", "1.5", "2"}, "-6"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.option);
        Shown(c.option);
        for (size_t p = 0; p < c.values.size(); ++p)
            Box(c.option, int(p))->setText(QString::fromLatin1(c.values[p]));
        EXPECT_EQ(Result(), QString::fromLatin1(c.product));
        // OK reads the result label, so ResultQuantity equals the shown product and OptionIndex
        // equals the option in use.
        form->btnOKClick();
        EXPECT_TRUE(form->IsOK);
        EXPECT_EQ(form->ResultQuantity, C(c.product));
        EXPECT_EQ(form->OptionIndex, c.option);
    }
}

TEST_F(CalculateQuantity, OKTakesTheResultLabelsText)
{
    Shown(1);
    Box(1, 0)->setText(QStringLiteral("2.5"));
    Box(1, 1)->setText(QStringLiteral("4"));
    // The label is changed without touching the boxes. OK takes 12.5 from it, although the boxes
    // multiply to 10, and ignores the spaces around it.
    form->ResultLabel->setText(QStringLiteral(" 12.5 "));
    form->btnOKClick();
    EXPECT_EQ(form->ResultQuantity, C("12.5"));
    Shown(1);
    // A label that is not a number gives 0 on OK.
    form->ResultLabel->setText(QStringLiteral("?"));
    form->btnOKClick();
    EXPECT_EQ(form->ResultQuantity, C("0"));
}

TEST_F(CalculateQuantity, SwitchingKeepsTheOtherValuesButIgnoresThem)
{
    Shown(1);
    // Only the chosen option's boxes take input.
    EXPECT_EQ(EnabledBoxes(), (QList<bool>{true, true, false, false, false, false, false}));
    Box(1, 0)->setText(QStringLiteral("2.5"));
    Box(1, 1)->setText(QStringLiteral("4"));
    EXPECT_EQ(Result(), QStringLiteral("10"));

    // Clicking a radio button changes OptionIndex at once and recomputes the result from that
    // option's boxes.
    Radio(2)->click();
    EXPECT_EQ(form->OptionIndex, 2);
    EXPECT_EQ(EnabledBoxes(), (QList<bool>{false, false, true, true, false, false, false}));
    EXPECT_EQ(Result(), QStringLiteral("0")); // option 2's boxes are empty
    Box(2, 0)->setText(QStringLiteral("2"));
    Box(2, 1)->setText(QStringLiteral("3"));
    EXPECT_EQ(Result(), QStringLiteral("6"));
    // Option 1's values survive the switch, although they no longer count.
    EXPECT_EQ(Box(1, 0)->text(), QStringLiteral("2.5"));
    EXPECT_EQ(Box(1, 1)->text(), QStringLiteral("4"));

    Radio(3)->click();
    EXPECT_EQ(EnabledBoxes(), (QList<bool>{false, false, false, false, true, true, true}));
    EXPECT_EQ(Result(), QStringLiteral("0"));

    // Back on option 1, its kept boxes give 10 again, while option 2's values stay as well.
    Radio(1)->click();
    EXPECT_EQ(Result(), QStringLiteral("10"));
    EXPECT_EQ(Box(2, 0)->text(), QStringLiteral("2"));
    form->btnOKClick();
    EXPECT_EQ(form->ResultQuantity, C("10"));
    EXPECT_EQ(form->OptionIndex, 1);
}

TEST_F(CalculateQuantity, StartingOption)
{
    const struct {
        int stored, shown;
    } cases[] = {{1, 1}, {2, 2}, {3, 3}, {0, 1}, {-4, 1}, {9, 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored);
        Shown(c.stored);
        EXPECT_EQ(form->DefaultOptionIndex, c.shown);
        EXPECT_EQ(form->OptionIndex, c.shown);
        for (int option = 1; option <= 3; ++option) {
            EXPECT_EQ(Radio(option)->isChecked(), option == c.shown) << option;
            EXPECT_EQ(Box(option, 0)->isEnabled(), option == c.shown) << option;
        }
        // Showing the form alone never counts as OK.
        EXPECT_FALSE(form->IsOK);
    }
}

TEST_F(CalculateQuantity, KeysChooseAnOptionAndConfirm)
{
    Shown(1);
    // HandleFormHotKey returns whether the form took the key. Ctrl+3 chooses option 3 and enables
    // its third box.
    ASSERT_TRUE(HandleFormHotKey(form.get(), Qt::Key_3, Qt::ControlModifier));
    EXPECT_TRUE(Radio(3)->isChecked());
    EXPECT_EQ(form->OptionIndex, 3);
    EXPECT_TRUE(Box(3, 2)->isEnabled());
    Box(3, 0)->setText(QStringLiteral("1"));
    Box(3, 1)->setText(QStringLiteral("2"));
    Box(3, 2)->setText(QStringLiteral("3"));
    // Enter confirms like the OK button: 1 * 2 * 3 gives 6.
    ASSERT_TRUE(HandleFormHotKey(form.get(), Qt::Key_Return, {}));
    EXPECT_TRUE(form->IsOK);
    EXPECT_EQ(form->ResultQuantity, C("6"));
}

TEST_F(CalculateQuantity, CancelGivesNoResult)
{
    Shown(1);
    Box(1, 0)->setText(QStringLiteral("2"));
    Box(1, 1)->setText(QStringLiteral("2"));
    // Escape closes the dialog as rejected and leaves IsOK false, whatever the boxes hold.
    ASSERT_TRUE(HandleFormHotKey(form.get(), Qt::Key_Escape, {}));
    EXPECT_FALSE(form->IsOK);
    EXPECT_EQ(form->result(), QDialog::Rejected);
}

} // namespace
