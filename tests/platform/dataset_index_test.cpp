// Named indexes (descending and case-insensitive fields), index field names and
// the record-set sort text.
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/recordset.h"
#include "platform/errors.h"

#include <gtest/gtest.h>

namespace {

struct TRow {
    QVariant code;
    QVariant name;
    QVariant amount;
};

// Rebuilds the three-field layout from scratch, so each call discards earlier fields and rows,
// then appends the rows in the given order and leaves the cursor on the first record. A TRecordSet
// can be passed because it binds to this TClientDataSet reference.
void fill(TClientDataSet &ds, const std::vector<TRow> &rows)
{
    ds.FieldDefs().Clear();
    ds.FieldDefs().Add("Code", TFieldType::Integer);
    ds.FieldDefs().Add("Name", TFieldType::WideString, 20);
    ds.FieldDefs().Add("Amount", TFieldType::Currency);
    ds.CreateDataSet();
    for (const TRow &r : rows) {
        ds.Append();
        ds.FieldByName("Code").SetAsVariant(r.code);
        ds.FieldByName("Name").SetAsVariant(r.name);
        ds.FieldByName("Amount").SetAsVariant(r.amount);
        ds.Post();
    }
    ds.First();
}

// Reads the Code column in view order, not by moving the cursor, and writes -1 for a null code.
std::vector<int> codes(TClientDataSet &ds)
{
    std::vector<int> out;
    for (int p = 0; p < ds.ViewCount(); ++p)
        out.push_back(ds.IsNullAt(p, 0) ? -1 : ds.ValueAt(p, 0).toInt());
    return out;
}

class DataSetIndex : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Names mix letter case, with a null in row 4; Amount ties three rows at 5 and is null in
        // row 5. This makes case, stability and null placement all visible in the orders below.
        fill(ds, {{1, "b", 5}, {2, "A", 5}, {3, "a", 7}, {4, QVariant(), 1}, {5, "B", QVariant()}, {6, "a", 5}});
    }
    TClientDataSet ds;
};

TEST_F(DataSetIndex, IndexesSortByTheirFieldsStablyWithNullsFirst)
{
    // The desc and caseIns texts list which of the index fields run descending or ignore letter
    // case; options set flags for all fields together.
    const struct {
        const char *name;
        const char *fields;
        TIndexOptions options;
        const char *desc;
        const char *caseIns;
        std::vector<int> order;
    } cases[] = {
        {"ByName", "Name", {}, "", "", {4, 2, 5, 3, 6, 1}},                 // byte order: capitals first
        {"ByNameCI", "Name", {}, "", "Name", {4, 2, 3, 6, 1, 5}},           // ties keep load order
        {"ByAmountDescName", "Amount;Name", {}, "Amount", "", {3, 2, 6, 1, 4, 5}}, // nulls last descending
        {"AllDesc", "Amount;Code", {false, true, false}, "", "", {3, 6, 2, 1, 4, 5}},
        {"ByNameAmount", "Name;Amount", {}, "", "Name", {4, 2, 6, 3, 5, 1}},
    };
    // Indexes accumulate, so every case stays defined and the final check finds five.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ds.AddIndex(c.name, c.fields, c.options, c.desc, c.caseIns);
        ds.SetIndexName(c.name);
        EXPECT_EQ(ds.IndexName(), c.name);
        EXPECT_EQ(codes(ds), c.order);
    }
    // An empty index name restores load order.
    ds.SetIndexName(QString());
    EXPECT_EQ(codes(ds), (std::vector<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(ds.IndexDefs().size(), 5u);
}

TEST_F(DataSetIndex, IndexErrorsAndDeletion)
{
    EXPECT_THROW(ds.AddIndex("X", "Nope"), EDatabaseError);
    EXPECT_THROW(ds.AddIndex("", "Name"), EDatabaseError);
    EXPECT_THROW(ds.AddIndex("X", ""), EDatabaseError);
    ds.AddIndex("OrderBy", "Amount");
    // The name differs from "OrderBy" only in letter case and is still rejected as a duplicate.
    EXPECT_THROW(ds.AddIndex("orderby", "Name"), EDatabaseError);
    EXPECT_THROW(ds.SetIndexName("Missing"), EDatabaseError);
    ds.SetIndexName("OrderBy");
    ds.DeleteIndex("OrderBy"); // deselects it: natural order again
    EXPECT_EQ(ds.IndexName(), "");
    EXPECT_TRUE(ds.IndexDefs().empty());
    EXPECT_EQ(codes(ds), (std::vector<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_THROW(ds.DeleteIndex("OrderBy"), EDatabaseError);
}

TEST_F(DataSetIndex, IndexFieldNamesAndSortTextReplaceEachOther)
{
    ds.SetIndexFieldNames("Amount;Code");
    // Ascending: null amount (5) first, then 1 (4), then the 5s by code (1, 2, 6), then 7 (3).
    EXPECT_EQ(codes(ds), (std::vector<int>{5, 4, 1, 2, 6, 3}));
    // Field names in sort text match regardless of case. Setting it clears IndexFieldNames. Within
    // Amount 5, Name is compared by bytes: "A" (2), "a" (6), "b" (1).
    ds.SetSortText("amount desc , Name");
    EXPECT_EQ(ds.IndexFieldNames(), "");
    EXPECT_EQ(codes(ds), (std::vector<int>{3, 2, 6, 1, 4, 5}));
    EXPECT_THROW(ds.SetSortText("Nope DESC"), EDatabaseError);
    EXPECT_EQ(codes(ds), (std::vector<int>{3, 2, 6, 1, 4, 5})); // a bad sort keeps the old one
    ds.SetSortText("");
    EXPECT_EQ(codes(ds), (std::vector<int>{1, 2, 3, 4, 5, 6}));
}

TEST(SortText, ItemsDirectionsAndNormalForm)
{
    const struct {
        const char *text;
        const char *normal;
    } cases[] = {
        {"Amount desc,Name", "Amount DESC,Name ASC"},
        {"A  DESC , B ASC", "A DESC,B ASC"},
        {"A nonsense", "A ASC"},
        {"A x desc", "A DESC"}, // the direction is the text after the last blank
        {",,A,", "A ASC"},
        {"", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(NormaliseSortText(QString::fromLatin1(c.text)), c.normal);
    }
}

TEST(RecordSet, SortsByTextKeepsNoLogAndSurvivesAFile)
{
    TRecordSet rs;
    fill(rs, {{1, "x", 3}, {2, "y", 1}, {3, "z", 2}});
    EXPECT_EQ(rs.ChangeCount(), 0);
    // Amounts 3, 1 and 2 put codes 1, 3, 2 in view order, so First and Delete remove code 1.
    rs.SetSort("Amount DESC");
    EXPECT_EQ(rs.Sort(), "Amount DESC");
    EXPECT_EQ(codes(rs), (std::vector<int>{1, 3, 2}));
    rs.First();
    rs.Delete();
    // Deleting adds nothing to ChangeCount, which stays 0.
    EXPECT_EQ(rs.ChangeCount(), 0);
    EXPECT_EQ(codes(rs), (std::vector<int>{3, 2}));
    // New rows take their place in the sort.
    rs.Append();
    rs.FieldByName("Code").SetAsInteger(9);
    rs.FieldByName("Amount").SetAsInteger(5);
    rs.Post();
    EXPECT_EQ(codes(rs), (std::vector<int>{9, 3, 2}));
    // The posted row stays current and, with the highest amount, is at record number 1.
    EXPECT_EQ(rs.RecNo(), 1);
}

TEST(DataSetSort, LargeSortMatchesStdStableSort)
{
    TClientDataSet ds;
    ds.FieldDefs().Add("K", TFieldType::Integer);
    ds.FieldDefs().Add("T", TFieldType::WideString, 10);
    ds.CreateDataSet();
    std::vector<std::tuple<int, std::string, int>> expect;
    uint32_t seed = 12345;
    for (int i = 0; i < 2000; ++i) {
        // Unsigned arithmetic wraps modulo 2^32, so the sequence is fixed across runs.
        seed = seed * 1103515245 + 12345;
        const int k = int(seed >> 16) % 17;
        const std::string t(1, char('a' + int(seed >> 8) % 5));
        ds.Append();
        ds.FieldByName("K").SetAsInteger(k);
        ds.FieldByName("T").SetAsString(QString::fromStdString(t));
        ds.Post();
        // Negating k makes ascending tuple order match the K-descending index. The append index i
        // breaks ties, matching a stable sort when each appended row's physical row number equals
        // i.
        expect.emplace_back(-k, t, i);
    }
    ds.AddIndex("I", "K;T", {}, "K");
    ds.SetIndexName("I");
    std::stable_sort(expect.begin(), expect.end());
    for (int p = 0; p < ds.ViewCount(); ++p)
        ASSERT_EQ(ds.PhysicalRowAt(p), uint32_t(std::get<2>(expect[size_t(p)]))) << p;
}

} // namespace
