/*
 * Checks TDataArray, which snapshots a client dataset's field names, type codes and rows.
 * FieldValue then reads a value by zero-based row index or by key text. LoadFromDataSetAndHashKey
 * keys each row by the comma-joined text of the named fields, keeping the first row for a
 * duplicate key. LoadFromDataSet puts every row under the empty key. CopyToDataSet and
 * CopyToDataRow write values back by field name into another dataset.
 */
#include "foundation/dataarray.h"

#include "tests/foundation/testdatasets.h"

#include <gtest/gtest.h>

namespace {

// The fixture has four rows. Rows one and three share the key "1,red", and the fourth row's Color
// is null, so its key becomes "1,".
class DataArrayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        defineFields(
            ds,
            {{"GoodsNo", TFieldType::Integer}, {"Color", TFieldType::String}, {"Name", TFieldType::String}});
        appendRows(ds, {{1, QStringLiteral("red"), QStringLiteral("first")},
                        {2, QStringLiteral("red"), QStringLiteral("second")},
                        {1, QStringLiteral("red"), QStringLiteral("shared")},
                        {1, QVariant(), QStringLiteral("noColor")}});
    }
    TClientDataSet ds;
};

TEST_F(DataArrayTest, SnapshotAndLookups)
{
    TDataArray array;
    array.LoadFromDataSetAndHashKey(ds, QStringLiteral("GoodsNo,Color"));
    EXPECT_EQ(array.FieldCount, 3);
    EXPECT_EQ(array.RecordCount, 4);
    EXPECT_EQ(array.FieldList, (QStringList{"GoodsNo", "Color", "Name"}));
    EXPECT_EQ(array.FieldTypeList, (TIntegerArray{3, 1, 1}));
    EXPECT_EQ(array.FieldValue(1, QStringLiteral("Name")), QStringLiteral("second"));
    EXPECT_EQ(array.FieldValue(1, QStringLiteral("name")), QString()); // exact field names
    // An out-of-range row index gives an empty string instead of raising.
    EXPECT_EQ(array.FieldValue(9, QStringLiteral("Name")), QString());
    EXPECT_EQ(array.FieldValue(QStringLiteral("1,red"), QStringLiteral("Name")), QStringLiteral("first"));
    EXPECT_EQ(array.FieldValue(QStringLiteral("1,"), QStringLiteral("Name")),
              QStringLiteral("noColor")); // an empty last key part keeps its comma
    EXPECT_EQ(array.FieldValue(QStringLiteral("3,red"), QStringLiteral("Name")), QString());

    // Reloading replaces the earlier key index, so the "1,red" key no longer exists.
    array.LoadFromDataSet(ds); // every row under the empty key: the first wins
    EXPECT_EQ(array.FieldValue(QString(), QStringLiteral("Name")), QStringLiteral("first"));
    EXPECT_EQ(array.FieldValue(QStringLiteral("1,red"), QStringLiteral("Name")), QString());
}

TEST_F(DataArrayTest, PendingEditsArePostedFirst)
{
    // RecNo is one-based, so the edited second record is row index 1 in the array. The unposted
    // edit is still visible in the snapshot.
    ds.SetRecNo(2);
    ds.Edit();
    ds.FieldByName(u"Name").SetAsString(QStringLiteral("edited"));
    TDataArray array;
    array.LoadFromDataSet(ds);
    EXPECT_EQ(array.FieldValue(1, QStringLiteral("Name")), QStringLiteral("edited"));
}

TEST_F(DataArrayTest, CopyBack)
{
    TDataArray array;
    array.LoadFromDataSet(ds);

    TClientDataSet narrow;
    defineFields(narrow, {{"Name", TFieldType::String}, {"Extra", TFieldType::String}});
    array.CopyToDataSet(narrow);
    EXPECT_EQ(columnTexts(narrow, "Name"), (QStringList{"first", "second", "shared", "noColor"}));
    // After the copy the target is back in Browse, so every appended row has been posted.
    EXPECT_EQ(narrow.State(), TDataSetState::Browse);

    narrow.SetRecNo(1);
    array.CopyToDataRow(1, narrow); // fields the dataset lacks are skipped without error
    // CopyToDataRow leaves the target in Edit, and the caller must post or cancel.
    EXPECT_EQ(narrow.State(), TDataSetState::Edit);
    EXPECT_EQ(narrow.FieldByName(u"Name").AsString(), QStringLiteral("second"));
}

} // namespace
