/*
 * Checks data-aware controls bound to a dataset through a TDataSource. They show the current
 * record and follow scrolling, user edits write back and put the dataset in edit state, and badly
 * typed text is reported only when the edit is left. Read-only settings block edits, disabled
 * controls stay still until enabled again, and a destroyed dataset leaves its controls empty. The
 * fixture builds three rows of six fields, puts the cursor on the first row and points the source
 * at the dataset. Each test creates its controls as children of form, which deletes them.
 */
#include "platform/widgets/dbcheckbox.h"
#include "platform/widgets/dbcomboboxeh.h"
#include "platform/widgets/dbdatetimeediteh.h"
#include "platform/widgets/dbedit.h"
#include "platform/widgets/dbmemo.h"
#include "platform/widgets/dbradiogroup.h"
#include "tests/foundation/testdatasets.h"
#include "tests/platformwidgets/widgettesting.h"

#include <gtest/gtest.h>

namespace {

// Three goods rows; the controls of one form are linked to them through one source.
class DataControlsTest : public TWithApp, public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApp();
        defineFields(ds, {{"Name", TFieldType::WideString},
                          {"Qty", TFieldType::Integer},
                          {"Flag", TFieldType::Boolean},
                          {"Day", TFieldType::Date},
                          {"Unit", TFieldType::WideString},
                          {"Note", TFieldType::WideMemo}});
        // Every field of the third row after its name is null, so that row shows how each control
        // presents a missing value.
        appendRows(ds, {{QStringLiteral("螺丝"), 10, true, QDate(2022, 8, 23), QStringLiteral("个"), QStringLiteral("a")},
                        {QStringLiteral("螺母"), 20, false, QDate(2022, 8, 24), QStringLiteral("箱"), QVariant()},
                        {QStringLiteral("垫片"), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()}});
        // The cursor goes to the first row before the source is linked, so the controls start on
        // that row.
        ds.First();
        source.setDataSet(&ds);
    }
    TClientDataSet ds;
    TDataSource source;
    QWidget form;
};

} // namespace

TEST_F(DataControlsTest, ControlsShowTheCurrentRecordAndFollowScrolls)
{
    auto *name = new TDBEdit(&form);
    auto *flag = new TDBCheckBox(&form);
    auto *day = new TDBDateTimeEditEh(&form);
    auto *unit = new TDBComboBoxEh(&form);
    unit->addKeyedItem(QStringLiteral("个"), QStringLiteral("个"));
    unit->addKeyedItem(QStringLiteral("箱"), QStringLiteral("箱"));
    auto *note = new TDBMemo(&form);
    name->setDataField(QStringLiteral("Name"));
    flag->setDataField(QStringLiteral("Flag"));
    day->setDataField(QStringLiteral("Day"));
    unit->setDataField(QStringLiteral("Unit"));
    note->setDataField(QStringLiteral("Note"));
    // The count is taken before linking, so the final equality shows that neither binding nor
    // scrolling wrote anything.
    const int changesBefore = ds.ChangeCount();
    name->setDataSource(&source);
    flag->setDataSource(&source);
    day->setDataSource(&source);
    unit->setDataSource(&source);
    note->setDataSource(&source);

    // An empty expected string stands for a null value: the null date, unit and memo show as empty
    // text, and the null Boolean shows as unchecked.
    struct Row {
        QString name;
        bool flag;
        QString day;
        QString unit;
        QString note;
    } rows[] = {
        {QStringLiteral("螺丝"), true, QStringLiteral("2022-08-23"), QStringLiteral("个"), QStringLiteral("a")},
        {QStringLiteral("螺母"), false, QStringLiteral("2022-08-24"), QStringLiteral("箱"), QString()},
        {QStringLiteral("垫片"), false, QString(), QString(), QString()},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name.toStdString());
        EXPECT_EQ(name->text(), r.name);
        EXPECT_EQ(flag->isChecked(), r.flag);
        // Dates show in year-month-day form, for example QDate(2022, 8, 23) as "2022-08-23".
        EXPECT_EQ(day->text(), r.day);
        EXPECT_EQ(unit->currentText(), r.unit);
        EXPECT_EQ(note->toPlainText(), r.note);
        ds.Next();
    }
    // Showing values is no edit.
    EXPECT_EQ(ds.State(), TDataSetState::Browse);
    EXPECT_EQ(ds.ChangeCount(), changesBefore);
}

TEST_F(DataControlsTest, UserEditsWriteBack)
{
    auto *name = new TDBEdit(&form);
    name->setDataField(QStringLiteral("Name"));
    name->setDataSource(&source);
    auto *flag = new TDBCheckBox(&form);
    flag->setDataField(QStringLiteral("Flag"));
    flag->setDataSource(&source);
    auto *unit = new TDBComboBoxEh(&form);
    // Keyed items show one text and store another, so choosing index 1 writes the key "BOX" to the
    // field while the combo shows the display text.
    unit->addKeyedItem(QStringLiteral("个"), QStringLiteral("PCS"));
    unit->addKeyedItem(QStringLiteral("箱"), QStringLiteral("BOX"));
    unit->setDataField(QStringLiteral("Unit"));
    unit->setDataSource(&source);
    auto *group = new TDBRadioGroup(&form);
    group->setItems({QStringLiteral("零"), QStringLiteral("十"), QStringLiteral("二十")});
    group->setValues({QStringLiteral("0"), QStringLiteral("10"), QStringLiteral("20")});
    group->setDataField(QStringLiteral("Qty"));
    group->setDataSource(&source);
    // The first row's Qty is 10, which matches the value "10" at index 1, so linking selects that
    // button.
    EXPECT_EQ(group->itemIndex(), 1);

    // Typing appends to the name already shown and puts the dataset into Edit, and the field takes
    // the new text at once.
    TypeText(name, QStringLiteral("A"));
    EXPECT_EQ(ds.State(), TDataSetState::Edit);
    EXPECT_EQ(ds.FieldValue(QStringLiteral("Name")).toString(), QStringLiteral("螺丝A"));
    // Flag is true on the first row, so this click writes false.
    flag->click();
    EXPECT_FALSE(ds.FieldByName(u"Flag").AsBoolean());
    // The activated signal, the combo's user-choice signal, is what makes it write its key to the
    // field.
    emit unit->activated(1);
    EXPECT_EQ(ds.FieldValue(QStringLiteral("Unit")).toString(), QStringLiteral("BOX"));
    group->buttonAt(2)->click();
    EXPECT_EQ(ds.FieldByName(u"Qty").AsInteger(), 20);
    // Posting and then moving away and back re-reads the row, which shows the values were stored
    // and not only shown; the stored key "BOX" comes back as its display text.
    ds.Post();
    ds.Next();
    ds.First();
    EXPECT_EQ(name->text(), QStringLiteral("螺丝A"));
    EXPECT_EQ(unit->currentText(), QStringLiteral("箱"));
}

// A number half typed is kept as typed; leaving the edit reports the bad text.
TEST_F(DataControlsTest, BadTextIsReportedWhenTheEditIsLeft)
{
    QStringList reports;
    TErrorReporter old = SetErrorReporter([&](const std::exception_ptr &e) { reports << DescribeException(e).message; });
    auto *qty = new TDBEdit(&form);
    qty->setDataField(QStringLiteral("Qty"));
    qty->setDataSource(&source);
    // The shown text is cleared first, so the typed "1x" is the edit's whole content.
    qty->setText(QString());
    TypeText(qty, QStringLiteral("1x"));
    // The text that could not be converted stays pending in the link, and no report is made while
    // typing.
    EXPECT_TRUE(qty->dataLink()->hasPendingValue());
    EXPECT_EQ(ds.FieldByName(u"Qty").AsInteger(), 1); // "1" was written, "1x" not
    EXPECT_TRUE(reports.isEmpty());
    // editingFinished stands for leaving the edit: it brings the single report, and the edit goes
    // on showing the bad text.
    emit qty->editingFinished();
    SetErrorReporter(std::move(old));
    EXPECT_EQ(reports.size(), 1);
    EXPECT_EQ(qty->text(), QStringLiteral("1x"));
}

TEST_F(DataControlsTest, ReadOnlyFieldsAndLinksCannotBeEdited)
{
    auto *name = new TDBEdit(&form);
    name->setDataField(QStringLiteral("Name"));
    name->setDataSource(&source);
    EXPECT_FALSE(name->isReadOnly());
    // The link's own read-only flag makes the edit read-only even though the field itself is
    // writable.
    name->setLinkReadOnly(true);
    EXPECT_TRUE(name->isReadOnly());
    name->setLinkReadOnly(false);
    ds.FieldByName(u"Name").SetReadOnly(true);
    source.setEnabled(false);
    source.setEnabled(true); // re-reads writability
    EXPECT_TRUE(name->isReadOnly());
    auto *flag = new TDBCheckBox(&form);
    flag->setDataField(QStringLiteral("Flag"));
    flag->setDataSource(&source);
    flag->setLinkReadOnly(true);
    // A click on a check box whose link is read-only changes neither the field, which stays true,
    // nor the dataset's state.
    flag->click();
    EXPECT_TRUE(ds.FieldByName(u"Flag").AsBoolean());
    EXPECT_EQ(ds.State(), TDataSetState::Browse);
    // No source or no such field: an empty, read-only edit.
    auto *loose = new TDBEdit(&form);
    // "Missing" names no field of the dataset.
    loose->setDataField(QStringLiteral("Missing"));
    loose->setDataSource(&source);
    EXPECT_TRUE(loose->text().isEmpty());
    EXPECT_TRUE(loose->isReadOnly());
}

// While the dataset's controls are disabled nothing moves; enabling refreshes once.
TEST_F(DataControlsTest, DisabledControlsStayStill)
{
    auto *name = new TDBEdit(&form);
    name->setDataField(QStringLiteral("Name"));
    name->setDataSource(&source);
    ds.DisableControls();
    // The two moves reach the third row while the edit keeps showing the first row.
    ds.Next();
    ds.Next();
    EXPECT_EQ(name->text(), QStringLiteral("螺丝"));
    // Enabling shows the record where the cursor is now, which is the third row.
    ds.EnableControls();
    EXPECT_EQ(name->text(), QStringLiteral("垫片"));
}

TEST_F(DataControlsTest, ADestroyedDataSetLeavesTheControlsEmpty)
{
    auto owned = std::make_unique<TClientDataSet>();
    defineFields(*owned, {{"Name", TFieldType::WideString}});
    appendRows(*owned, {{QStringLiteral("x")}});
    TDataSource local(owned.get());
    auto *name = new TDBEdit(&form);
    name->setDataField(QStringLiteral("Name"));
    name->setDataSource(&local);
    EXPECT_EQ(name->text(), QStringLiteral("x"));
    // Destroying the dataset while the source and the edit still refer to it checks that the
    // source clears its own pointer and the edit empties itself.
    owned.reset();
    EXPECT_EQ(local.dataSet(), nullptr);
    EXPECT_TRUE(name->text().isEmpty());
}
