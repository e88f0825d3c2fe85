// Locate and Lookup: single and several fields, options, type conversion of
// the key values, and what happens to the cursor.
#include "platform/dataset/clientdataset.h"
#include "platform/errors.h"

#include <QDate>
#include <gtest/gtest.h>

namespace {

// Four records built to tell the cases apart: GoodsNo 5 appears twice (records 1 and 2), the codes
// "abc", "ABD" and "ab" differ only in case or length, record 4 holds the non-ASCII "Straße" and
// an empty Made, and record 2 has an empty Name.
class DataSetLocate : public ::testing::Test {
protected:
    void SetUp() override
    {
        ds.FieldDefs().Add("GoodsNo", TFieldType::Integer);
        ds.FieldDefs().Add("Code", TFieldType::WideString, 20);
        ds.FieldDefs().Add("Price", TFieldType::Currency);
        ds.FieldDefs().Add("Made", TFieldType::Date);
        ds.FieldDefs().Add("Name", TFieldType::String, 20);
        ds.CreateDataSet();
        const struct {
            int no;
            const char *code;
            const char *price;
            const char *made;
            const char *name;
        } rows[] = {
            {5, "abc", "1.5", "2024-01-01", "一号"},
            {5, "ABD", "2", "2024-01-02", ""},
            {6, "ab", "1.5", "2024-01-03", "x"},
            {7, "Straße", "0", "", "y"},
        };
        for (const auto &r : rows) {
            ds.Append();
            ds.FieldByName("GoodsNo").SetAsInteger(r.no);
            ds.FieldByName("Code").SetAsString(QString::fromUtf8(r.code));
            ds.FieldByName("Price").SetAsString(r.price);
            ds.FieldByName("Made").SetAsString(r.made);
            ds.FieldByName("Name").SetAsString(QString::fromUtf8(r.name));
            ds.Post();
        }
        ds.MergeChangeLog();
        // Each test starts on record 4, which is where a failed Locate must leave the cursor.
        ds.Last();
    }
    TClientDataSet ds;
};

TEST_F(DataSetLocate, FindsTheFirstMatchingRecordInViewOrder)
{
    const struct {
        const char *what;
        QString fields;
        QVariantList values;
        TLocateOptions options;
        int recNo; // 0: not found
    } cases[] = {
        {"integer", "GoodsNo", {5}, {}, 1},
        {"integer as text", "GoodsNo", {"6"}, {}, 3},
        {"integer from bad text", "GoodsNo", {"abc"}, {}, 0},
        {"text exact", "Code", {"ab"}, {}, 3},
        {"text case differs", "Code", {"ABC"}, {}, 0},
        {"text case-insensitive", "Code", {"ABC"}, TLocateOption::CaseInsensitive, 1},
        {"partial", "Code", {"AB"}, TLocateOption::PartialKey, 2},
        {"partial case-insensitive", "Code", {"ab"}, TLocateOption::PartialKey | TLocateOption::CaseInsensitive, 1},
        {"non-ASCII case-insensitive", "Code", {"STRASSE"}, TLocateOption::CaseInsensitive, 0},
        {"non-ASCII folded", "Code", {QStringLiteral("strasse")}, TLocateOption::CaseInsensitive, 0},
        {"non-ASCII same", "Code", {QStringLiteral("STRAßE")}, TLocateOption::CaseInsensitive, 4},
        {"Chinese", "Name", {QStringLiteral("一号")}, {}, 1},
        {"two fields", "GoodsNo;Price", {5, "2"}, {}, 2},
        {"two fields double", "Price;GoodsNo", {1.5, 6}, {}, 3},
        {"currency exact", "Price", {QVariant::fromValue(TCurrency::fromRaw(20000))}, {}, 2},
        {"date", "Made", {QDate(2024, 1, 3)}, {}, 3},
        {"date as text", "Made", {"2024-01-02"}, {}, 2},
        {"null date", "Made", {QVariant()}, {}, 4},
        {"empty text matches null on a non-text field", "Made", {""}, {}, 4},
        {"empty text matches empty string", "Name", {""}, {}, 2},
        {"no match", "GoodsNo", {8}, {}, 0},
    };
    // Worked example: "partial" with "AB" skips "abc" because PartialKey alone still compares
    // case, and stops at "ABD", record 2. "non-ASCII folded" gives 0 because case-insensitive
    // matching does not turn "ß" into "ss", so only "STRAßE" reaches record 4.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Moving to the last record first shows the search runs from the start of the view, not
        // from the cursor: GoodsNo 5 gives record 1 even though record 2 also matches.
        ds.Last();
        const bool found = ds.Locate(c.fields, c.values, c.options);
        EXPECT_EQ(found, c.recNo != 0);
        EXPECT_EQ(ds.RecNo(), c.recNo ? c.recNo : 4); // not found: the cursor stays
    }
}

TEST_F(DataSetLocate, ScrollFiresOnlyWhenFoundAndPendingEditsPost)
{
    int scrolls = 0;
    ds.AfterScroll = [&](TClientDataSet &) { ++scrolls; };
    // A miss must not fire AfterScroll.
    EXPECT_FALSE(ds.Locate("GoodsNo", 99));
    EXPECT_EQ(scrolls, 0);
    // The cursor is on record 4 from SetUp, so the edit is pending on that record when Locate
    // runs; Locate posts it first, which is why "zz" is found and the state returns to Browse.
    ds.Edit();
    ds.FieldByName("Code").SetAsString("zz");
    EXPECT_TRUE(ds.Locate("Code", "zz"));
    EXPECT_EQ(ds.State(), TDataSetState::Browse);
    EXPECT_EQ(scrolls, 1);
    // Two field names with one value is refused, as is a field name the dataset does not have.
    EXPECT_THROW(ds.Locate("GoodsNo;Code", 5), EDatabaseError);  // counts differ
    EXPECT_THROW(ds.Locate("Missing", 5), EDatabaseError);
}

TEST_F(DataSetLocate, LocateFollowsSortAndFilter)
{
    ds.SetIndexFieldNames("Code");
    // Only records 1 and 3 have Price 1.5; in Code order "ab" (record 3) comes before "abc".
    EXPECT_TRUE(ds.Locate("Price", "1.5"));
    // Sorted: "ABD" (2), "Straße" (0), "ab" (1.5), "abc" (1.5).
    EXPECT_EQ(ds.FieldByName("Code").AsString(), "ab");
    EXPECT_EQ(ds.RecNo(), 3);
    // The filter drops GoodsNo 6, the "ab" record, so the first 1.5 in view becomes "abc".
    ds.SetFilter("GoodsNo <> 6");
    ds.SetFiltered(true);
    EXPECT_TRUE(ds.Locate("Price", "1.5"));
    EXPECT_EQ(ds.FieldByName("Code").AsString(), "abc");
}

TEST_F(DataSetLocate, LookupDoesNotMoveTheCursor)
{
    // Moving the cursor before the handler is attached means only a scroll caused by Lookup would
    // be counted.
    ds.SetRecNo(2);
    int scrolls = 0;
    ds.AfterScroll = [&](TClientDataSet &) { ++scrolls; };
    EXPECT_EQ(ds.Lookup("GoodsNo", 6, "Code"), QVariant("ab"));
    // With several result fields, Lookup returns a QVariantList in the order the fields are named.
    const QVariant both = ds.Lookup("Code", "abc", "GoodsNo;Price");
    ASSERT_EQ(both.typeId(), QMetaType::QVariantList);
    EXPECT_EQ(both.toList().at(0), QVariant(5));
    EXPECT_EQ(both.toList().at(1).toString(), "1.5");
    // A miss returns an invalid QVariant rather than throwing.
    EXPECT_FALSE(ds.Lookup("GoodsNo", 42, "Code").isValid());
    EXPECT_EQ(ds.Lookup("GoodsNo;Price", QVariantList{5, 2}, "Code"), QVariant("ABD"));
    EXPECT_EQ(ds.RecNo(), 2);
    EXPECT_EQ(scrolls, 0);
}

} // namespace
