// Filters on a dataset: the texts the program uses, case options, bad texts,
// and the view following edits.
#include "platform/dataset/clientdataset.h"
#include "platform/errors.h"

#include <gtest/gtest.h>

namespace {

class DataSetFilter : public ::testing::Test {
protected:
    void SetUp() override
    {
        ds.FieldDefs().Add("Id", TFieldType::Integer);
        ds.FieldDefs().Add("ModuleNo", TFieldType::Integer);
        ds.FieldDefs().Add("TableNo", TFieldType::Smallint);
        ds.FieldDefs().Add("StopFlag", TFieldType::Boolean);
        ds.FieldDefs().Add("GoodsTypeCode", TFieldType::WideString, 20);
        ds.FieldDefs().Add("SystemFlag", TFieldType::Integer);
        ds.FieldDefs().Add("CanLoginSystem", TFieldType::Boolean);
        ds.FieldDefs().Add("Amount", TFieldType::Currency);
        ds.FieldDefs().Add("EditDate", TFieldType::DateTime);
        ds.CreateDataSet();
        const struct {
            int module, table;
            QVariant stop;
            const char *type;
            QVariant system, login;
            const char *amount, *date;
        } rows[] = {
            {5, 1, false, "0101", QVariant(), true, "10.5", "2024-01-01 08:00:00"},
            {5, 2, QVariant(), "0201", 0, true, "-3", "2024-02-01"},
            {6, 1, true, "01", 1, true, "0", ""},
            {5, 1, true, "ab'c", 0, false, "", "2023-12-31 23:59:59"},
            {7, 1, QVariant(), "AB%", QVariant(), true, "99.9999", "2024-01-15"},
        };
        int id = 1;
        for (const auto &r : rows) {
            ds.Append();
            ds.FieldByName("Id").SetAsInteger(id++);
            ds.FieldByName("ModuleNo").SetAsInteger(r.module);
            ds.FieldByName("TableNo").SetAsInteger(r.table);
            ds.FieldByName("StopFlag").SetAsVariant(r.stop);
            ds.FieldByName("GoodsTypeCode").SetAsString(r.type);
            ds.FieldByName("SystemFlag").SetAsVariant(r.system);
            ds.FieldByName("CanLoginSystem").SetAsVariant(r.login);
            ds.FieldByName("Amount").SetAsString(r.amount);
            ds.FieldByName("EditDate").SetAsString(r.date);
            ds.Post();
        }
        ds.MergeChangeLog();
    }

    // Reads the Id column of each visible row by view position, without moving the cursor.
    std::vector<int> ids()
    {
        std::vector<int> out;
        for (int p = 0; p < ds.ViewCount(); ++p)
            out.push_back(ds.ValueAt(p, 0).toInt());
        return out;
    }

    TClientDataSet ds;
};

TEST_F(DataSetFilter, TextsInUse)
{
    const struct {
        const char *filter;
        std::vector<int> ids;
    } cases[] = {
        {"ModuleNo=5 and TableNo=1", {1, 4}},
        {"StopFlag=0 or StopFlag=null", {1, 2, 5}},
        {"GoodsTypeCode like '01%'", {1, 3}},
        {"(SystemFlag=null and CanLoginSystem=1) or (SystemFlag=0 and CanLoginSystem=1)", {1, 2, 5}},
        {"a.ModuleNo <> 5", {3, 5}},
        {"not (ModuleNo = 5)", {3, 5}},
        {"GoodsTypeCode = 'ab''c'", {4}},
        {"GoodsTypeCode like '__'", {3}},
        {"Amount >= 10.5", {1, 5}},
        {"Amount < 0", {2}},
        {"Amount <> null", {1, 2, 3, 5}},
        {"EditDate >= '2024-01-01' and EditDate < '2024-02-01'", {1, 5}},
        {"", {1, 2, 3, 4, 5}},
    };
    // While filtering is on, each SetFilter reapplies the view at once.
    ds.SetFiltered(true);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.filter);
        ds.SetFilter(QString::fromUtf8(c.filter));
        EXPECT_EQ(ids(), c.ids);
        EXPECT_EQ(ds.RecordCount(), int(c.ids.size()));
    }
}

TEST_F(DataSetFilter, CaseInsensitiveOption)
{
    ds.SetFilter("GoodsTypeCode like 'ab%'");
    ds.SetFiltered(true);
    EXPECT_EQ(ids(), (std::vector<int>{4}));
    ds.SetFilterOptions(TFilterOption::CaseInsensitive);
    // Without the option only Id 4's "ab'c" matches; ignoring case adds Id 5's "AB%".
    EXPECT_EQ(ids(), (std::vector<int>{4, 5}));
}

TEST_F(DataSetFilter, BadTextsRaiseAndKeepTheOldFilter)
{
    ds.SetFilter("ModuleNo=5");
    ds.SetFiltered(true);
    // Each text is incomplete or names an unknown field; the error gives a position, and both the
    // old filter text and the view remain.
    for (const char *bad : {"ModuleNo=", "Nope=1", "(ModuleNo=5", "ModuleNo=5 and", "GoodsTypeCode='x"}) {
        SCOPED_TRACE(bad);
        try {
            ds.SetFilter(bad);
            ADD_FAILURE() << "accepted";
        } catch (const EFilterError &e) {
            EXPECT_GE(e.position(), 1);
        }
        EXPECT_EQ(ds.Filter(), "ModuleNo=5");
        EXPECT_EQ(ids(), (std::vector<int>{1, 2, 4}));
    }
    // Switching a bad text on fails and leaves filtering off.
    ds.SetFiltered(false);
    ds.SetFilter("Nope=1"); // not checked while off
    // The text is checked when filtering is switched on; on failure filtering stays off and all 5
    // rows show.
    EXPECT_THROW(ds.SetFiltered(true), EFilterError);
    EXPECT_FALSE(ds.Filtered());
    EXPECT_EQ(ds.RecordCount(), 5);
}

TEST_F(DataSetFilter, SavedFilterStateComesBack)
{
    // What a filtered sum does: remember, filter by another text, put back.
    ds.SetFilter("TableNo=1");
    ds.SetFiltered(true);
    const QString oldText = ds.Filter();
    const bool oldOn = ds.Filtered();
    ds.SetFilter("ModuleNo=5");
    TCurrency sum;
    for (ds.First(); !ds.Eof(); ds.Next())
        sum.raw += ds.FieldByName("Amount").AsCurrency().raw;
    // ModuleNo=5 shows Ids 1, 2 and 4 with Amounts 10.5, -3 and null. Null reads as raw 0, so the
    // raw sum is 7.5.
    EXPECT_EQ(sum.toString(), "7.5");
    // The text is restored before the on flag, so filtering comes back with the old text, giving
    // Ids 1, 3, 4 and 5.
    ds.SetFilter(oldText);
    ds.SetFiltered(oldOn);
    EXPECT_EQ(ids(), (std::vector<int>{1, 3, 4, 5}));
}

TEST_F(DataSetFilter, FilterSurvivesReloadAndAppliesToNewData)
{
    ds.SetFilter("ModuleNo=5");
    ds.SetFiltered(true);
    const QByteArray all = [&] {
        TClientDataSet copy;
        copy.SetData(ds.Data()); // the data holds every row, filtered or not
        EXPECT_EQ(copy.RecordCount(), 5);
        return copy.Data();
    }();
    // Reloading keeps the filter text and the on flag and applies them to the new rows.
    ds.SetData(all);
    EXPECT_TRUE(ds.Filtered());
    EXPECT_EQ(ids(), (std::vector<int>{1, 2, 4}));
    // A filter naming a field the new data lacks is dropped, not left half applied.
    TClientDataSet other;
    other.FieldDefs().Add("X", TFieldType::Integer);
    other.CreateDataSet();
    ds.SetData(other.Data());
    EXPECT_FALSE(ds.Filtered());
    EXPECT_TRUE(ds.Active());
}

// A filter change keeps the sorted order as edits left it: rows appended, re-keyed and
// deleted while a filter was on stand in their sorted places once the filter changes.
TEST_F(DataSetFilter, ChangingTheFilterOfASortedViewKeepsEditsInTheirSortedPlaces)
{
    ds.SetIndexFieldNames("ModuleNo;Id");
    ds.SetFilter("ModuleNo<7");
    ds.SetFiltered(true);
    // Sorted by ModuleNo, then Id: module 5 gives Ids 1, 2 and 4, module 6 gives Id 3, and Id 5
    // (module 7) is hidden.
    EXPECT_EQ(ids(), (std::vector<int>{1, 2, 4, 3}));

    ds.Append();
    ds.FieldByName("Id").SetAsInteger(6);
    ds.FieldByName("ModuleNo").SetAsInteger(4);
    ds.Post();
    ASSERT_TRUE(ds.Locate("Id", 2, {}));
    ds.Edit();
    ds.FieldByName("ModuleNo").SetAsInteger(8); // leaves the filter, and moves last in order
    ds.Post();
    ASSERT_TRUE(ds.Locate("Id", 4, {}));
    ds.Delete();
    // Id 6 (module 4) sorts first; Id 2 at module 8 leaves the view, and Id 4 is gone for good.
    EXPECT_EQ(ids(), (std::vector<int>{6, 1, 3}));

    ds.SetFilter("ModuleNo<9");
    // The wider filter brings back Id 5 (module 7) and Id 2 (module 8) in their sorted places
    // after Id 3 (module 6).
    EXPECT_EQ(ids(), (std::vector<int>{6, 1, 3, 5, 2}));
    ds.SetFilterOptions(TFilterOptions{});
    EXPECT_EQ(ids(), (std::vector<int>{6, 1, 3, 5, 2}));
    ds.SetFiltered(false);
    EXPECT_EQ(ids(), (std::vector<int>{6, 1, 3, 5, 2}));
    ds.SetFiltered(true);
    ds.SetFilter("ModuleNo=5 or ModuleNo=8");
    // Id 4 matched module 5 before its deletion, so only Ids 1 and 2 remain.
    EXPECT_EQ(ids(), (std::vector<int>{1, 2}));
}

} // namespace
