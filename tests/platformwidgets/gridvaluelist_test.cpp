// Grid columns with a value list: numbers stored, their names shown and chosen.
#include "platform/widgets/dbgrideh.h"
#include "platform/widgets/griddelegates.h"
#include "tests/foundation/testdatasets.h"
#include "tests/platformwidgets/widgettesting.h"

#include <QComboBox>
#include <QStyleOptionViewItem>
#include <gtest/gtest.h>

namespace {

// The fixture has rows a=2, b=7 and c=null. The TypeNo column pairs keyList and pickList by
// position, so key "2" is named by the second pick entry. The value 7 and the null value have no
// key in the list.
class GridValueListTest : public TWithApp, public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApp();
        defineFields(ds, {{"Name", TFieldType::WideString}, {"TypeNo", TFieldType::Integer}});
        appendRows(ds,
                   {{QStringLiteral("a"), 2}, {QStringLiteral("b"), 7}, {QStringLiteral("c"), QVariant()}});
        ds.First();
        source.setDataSet(&ds);
        grid.setDataSource(&source);
        grid.setReadOnly(false);
        TColumnEh type = MakeGridColumn(QStringLiteral("TypeNo"), QStringLiteral("类型"), 80);
        type.keyList = QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")};
        type.pickList = QStringList{QStringLiteral("整数"), QStringLiteral("文本"), QStringLiteral("日期")};
        grid.setColumns({MakeGridColumn(QStringLiteral("Name"), QStringLiteral("名称"), 80), type});
        grid.show();
    }
    // The model column is taken from the field index, which relies on the columns following the
    // field order (Name, then TypeNo).
    QModelIndex cell(int row) { return grid.model()->index(row, ds.FieldByName(u"TypeNo").Index()); }
    // Moves the dataset cursor as a side effect. Record numbers start at 1, so row 0 is record 1.
    int typeNo(int row)
    {
        ds.SetRecNo(row + 1);
        return ds.FieldByName(u"TypeNo").AsInteger();
    }

    TClientDataSet ds;
    TDataSource source;
    TDBGridEh grid;
};

} // namespace

TEST_F(GridValueListTest, CellsShowTheNameOfTheirKeyAndNothingForAValueNotListed)
{
    // The display and edit roles both map the key to its name, and they give an empty string both
    // for a value missing from keyList and for null.
    for (int role : {int(Qt::DisplayRole), int(Qt::EditRole)}) {
        EXPECT_EQ(cell(0).data(role).toString(), QStringLiteral("文本"));
        EXPECT_EQ(cell(1).data(role).toString(), QString());
        EXPECT_EQ(cell(2).data(role).toString(), QString());
    }
    // The raw value is still there for whoever asks for it.
    EXPECT_EQ(cell(1).data(Qt::UserRole).toInt(), 7);
    // A column without a list shows its value.
    EXPECT_EQ(grid.model()->index(0, 0).data().toString(), QStringLiteral("a"));
}

TEST_F(GridValueListTest, ANameWritesItsKeyAKeyItselfAndAnythingElseIsRefused)
{
    // A pick name is stored as the key at the same position ("日期" is third, so 3). A listed key is
    // stored as given. An unlisted name or key is refused, and the reset value 2 stays.
    const struct {
        QString typed;
        bool accepted;
        int stored;
    } cases[] = {
        {QStringLiteral("日期"), true, 3},
        {QStringLiteral("1"), true, 1},
        {QStringLiteral("货币"), false, 2},
        {QStringLiteral("9"), false, 2},
    };
    for (const auto &c : cases) {
        // Row 0 is reset to 2 and posted before each case, so a refusal shows up as 2 and not as
        // the previous case's result.
        ds.First();
        ds.Edit();
        ds.FieldByName(u"TypeNo").SetAsInteger(2);
        ds.Post();
        EXPECT_EQ(grid.model()->setData(cell(0), c.typed, Qt::EditRole), c.accepted) << c.typed.toStdString();
        // Posts whatever edit setData left open before the value is read back.
        ds.CheckBrowseMode();
        EXPECT_EQ(typeNo(0), c.stored) << c.typed.toStdString();
    }
}

TEST_F(GridValueListTest, TheEditorOffersTheNamesAndWritesTheChosenKey)
{
    const int field = ds.FieldByName(u"TypeNo").Index();
    // qobject_cast yields null when the column's delegate is not a pick-list delegate, so the
    // ASSERT ends the test there.
    auto *delegate = qobject_cast<TPickListCellDelegate *>(grid.itemDelegateForColumn(field));
    ASSERT_NE(delegate, nullptr);
    // The unique_ptr deletes the editor when the test ends.
    std::unique_ptr<QWidget> editor(delegate->createEditor(grid.viewport(), QStyleOptionViewItem(), cell(0)));
    auto *combo = qobject_cast<QComboBox *>(editor.get());
    ASSERT_NE(combo, nullptr);
    // The combo lists the names in pickList order, so index 2 holds the third name.
    ASSERT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->itemText(2), QStringLiteral("日期"));
    // The stored key 2 selects the second name.
    delegate->setEditorData(combo, cell(0));
    EXPECT_EQ(combo->currentText(), QStringLiteral("文本"));
    combo->setCurrentIndex(0);
    // Choosing index 0 writes the first key, 1, which then displays as the first name.
    delegate->setModelData(combo, grid.model(), cell(0));
    ds.CheckBrowseMode();
    EXPECT_EQ(typeNo(0), 1);
    EXPECT_EQ(cell(0).data().toString(), QStringLiteral("整数"));
}
