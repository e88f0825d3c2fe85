// Cursor moves, states, post-on-move, record numbers in sorted and filtered
// views, bookmarks, events and disabled controls.
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/datasetguard.h"
#include "platform/errors.h"

#include <gtest/gtest.h>

namespace {

struct TRow {
    int id;
    const char *name;
    double amount;
};

// Items with Id, Name and Amount, loaded and merged (no change log).
void fill(TClientDataSet &ds, std::initializer_list<TRow> rows)
{
    // Closing first lets the field definitions be cleared and rebuilt, so fill can be called again
    // on a dataset that is already open; adding a definition to an open dataset throws.
    ds.Close();
    ds.FieldDefs().Clear();
    ds.FieldDefs().Add("Id", TFieldType::Integer);
    ds.FieldDefs().Add("Name", TFieldType::WideString, 40);
    ds.FieldDefs().Add("Amount", TFieldType::Float);
    // CreateDataSet opens an empty dataset from the definitions. It throws when there are none,
    // but fill always adds three.
    ds.CreateDataSet();
    for (const TRow &r : rows) {
        ds.Append();
        ds.FieldByName("Id").SetAsInteger(r.id);
        ds.FieldByName("Name").SetAsString(QString::fromUtf8(r.name));
        ds.FieldByName("Amount").SetAsFloat(r.amount);
        ds.Post();
    }
    // Merging turns the appended rows into loaded data. Later checks of UpdateStatus, OldValue and
    // ChangeCount then see only the test's own edits; for example, ChangeCount is 0 after a
    // cancelled edit.
    ds.MergeChangeLog();
    // Leaves the cursor on record 1 with Bof true, which MovesAndEndFlags checks before any move.
    ds.First();
}

// Ids of the view from the first record to the last (moves the cursor).
std::vector<int> ids(TClientDataSet &ds)
{
    std::vector<int> out;
    // Next on the last record sets Eof without moving, so each record is read once and the cursor
    // ends on the last one.
    for (ds.First(); !ds.Eof(); ds.Next())
        out.push_back(ds.FieldByName("Id").AsInteger());
    return out;
}

class DataSetCursor : public ::testing::Test {
protected:
    // Each test gets a fresh dataset with four rows: Ids 1 to 4 at positions 1 to 4, Names a to d,
    // and Amount equal to ten times the Id.
    void SetUp() override { fill(ds, {{1, "a", 10}, {2, "b", 20}, {3, "c", 30}, {4, "d", 40}}); }
    TClientDataSet ds;
};

TEST_F(DataSetCursor, MovesAndEndFlags)
{
    // Bof is already true straight after First, even though no move before the first record has
    // been tried.
    EXPECT_TRUE(ds.Bof());
    EXPECT_FALSE(ds.Eof());
    EXPECT_EQ(ds.RecNo(), 1);
    ds.Prior(); // already first: Bof stays, no move
    EXPECT_TRUE(ds.Bof());
    EXPECT_EQ(ds.RecNo(), 1);
    ds.Next();
    EXPECT_FALSE(ds.Bof());
    EXPECT_EQ(ds.FieldByName("Id").AsInteger(), 2);
    // Last sets Eof while still on a real record, so RecNo is 4, not past the end.
    ds.Last();
    EXPECT_TRUE(ds.Eof());
    EXPECT_EQ(ds.RecNo(), 4);
    ds.Next(); // past the end: stays on the last record
    EXPECT_TRUE(ds.Eof());
    EXPECT_EQ(ds.FieldByName("Id").AsInteger(), 4);
    // MoveBy returns how far the cursor actually moved: from record 4, asking for -10 stops at
    // record 1, giving -3.
    EXPECT_EQ(ds.MoveBy(-10), -3);
    EXPECT_TRUE(ds.Bof());
    EXPECT_EQ(ids(ds), (std::vector<int>{1, 2, 3, 4}));
}

TEST_F(DataSetCursor, RecNoSetIgnoresOutOfRange)
{
    const struct {
        int set;
        int expect;
    } cases[] = {{3, 3}, {0, 3}, {-1, 3}, {5, 3}, {4, 4}, {1, 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.set);
        ds.SetRecNo(c.set);
        EXPECT_EQ(ds.RecNo(), c.expect);
        EXPECT_EQ(ds.FieldByName("Id").AsInteger(), c.expect);
    }
}

TEST(DataSetEmpty, EmptyAndClosedDataSets)
{
    TClientDataSet ds;
    EXPECT_FALSE(ds.Active());
    EXPECT_EQ(ds.RecordCount(), 0);
    // A closed dataset reports RecNo 0 without throwing, while a move such as First throws.
    EXPECT_EQ(ds.RecNo(), 0);
    EXPECT_EQ(ds.FindField("Id"), nullptr);
    EXPECT_THROW(ds.First(), EDatabaseError);
    EXPECT_THROW(ds.CreateDataSet(), EDatabaseError); // no definitions
    // With no rows, fill leaves an open empty dataset on which Bof and Eof are both true and
    // fields read null.
    fill(ds, {});
    EXPECT_TRUE(ds.IsEmpty());
    EXPECT_TRUE(ds.Bof());
    EXPECT_TRUE(ds.Eof());
    EXPECT_TRUE(ds.FieldByName("Id").IsNull());
    EXPECT_THROW(ds.Delete(), EDatabaseError);
    // Edit on an empty dataset inserts.
    ds.Edit();
    EXPECT_EQ(ds.State(), TDataSetState::Insert);
    ds.FieldByName("Id").SetAsInteger(7);
    ds.Post();
    EXPECT_EQ(ds.RecordCount(), 1);
}

TEST_F(DataSetCursor, FieldLookupIsCaseInsensitiveAndMissingFieldsThrow)
{
    EXPECT_EQ(&ds.FieldByName("NAME"), ds.FindField(u"name"));
    EXPECT_EQ(ds.FindField("Nope"), nullptr);
    try {
        ds.FieldByName("Nope");
        FAIL();
    } catch (const EDatabaseError &e) {
        EXPECT_TRUE(e.message().contains("Nope"));
    }
    EXPECT_THROW(ds.FieldDefs().Add("X", TFieldType::Integer), EDatabaseError); // open dataset
}

TEST_F(DataSetCursor, WritesNeedEditStateAndWritableFields)
{
    EXPECT_THROW(ds.FieldByName("Name").SetAsString("x"), EDatabaseError);
    ds.Edit();
    ds.FieldByName("Name").SetReadOnly(true);
    EXPECT_THROW(ds.FieldByName("Name").SetAsString("x"), EDatabaseError);
    EXPECT_FALSE(ds.FieldByName("Name").CanModify());
    EXPECT_TRUE(ds.FieldByName("Id").CanModify());
    ds.Cancel();
}

TEST_F(DataSetCursor, MovingAwayPostsAndCancelRestores)
{
    ds.SetRecNo(2);
    ds.Edit();
    ds.FieldByName("Name").SetAsString("changed");
    // A field write in Edit state marks the record Modified before it is posted.
    EXPECT_TRUE(ds.Modified());
    ds.Next(); // posts
    EXPECT_EQ(ds.State(), TDataSetState::Browse);
    ds.Prior();
    EXPECT_EQ(ds.FieldByName("Name").AsString(), "changed");

    ds.Edit();
    ds.FieldByName("Name").SetAsString("again");
    ds.FieldByName("Amount").Clear();
    // Cancel restores both the rewritten Name and the cleared Amount to the posted values; 20 is
    // record 2's loaded Amount.
    ds.Cancel();
    EXPECT_EQ(ds.FieldByName("Name").AsString(), "changed");
    EXPECT_EQ(ds.FieldByName("Amount").AsFloat(), 20);
    // The earlier post to this merged record stays logged as a modification; Cancel only drops the
    // unposted edit.
    EXPECT_EQ(ds.UpdateStatus(), TUpdateStatus::Modified);
}

TEST_F(DataSetCursor, InsertGoesBeforeTheCurrentRecordAppendAtTheEnd)
{
    ds.SetRecNo(3);
    // Insert opens the new record at position 3 and pushes record 3 to position 4.
    ds.Insert();
    EXPECT_EQ(ds.State(), TDataSetState::Insert);
    EXPECT_EQ(ds.RecNo(), 3);
    EXPECT_EQ(ds.RecordCount(), 4); // the unposted record is not counted
    EXPECT_TRUE(ds.FieldByName("Id").IsNull());
    ds.FieldByName("Id").SetAsInteger(9);
    ds.Post();
    EXPECT_EQ(ds.RecNo(), 3);
    EXPECT_EQ(ds.RecordCount(), 5);
    ds.Append();
    ds.FieldByName("Id").SetAsInteger(10);
    ds.First(); // posts the appended record
    // Id 9 sits where it was inserted, before the old record 3, and Id 10, posted by First, sits
    // at the end.
    EXPECT_EQ(ids(ds), (std::vector<int>{1, 2, 9, 3, 4, 10}));

    ds.SetRecNo(2);
    ds.Insert();
    // Cancelling an insert returns to the record that held its position, and the count stays at 6.
    ds.Cancel();
    EXPECT_EQ(ds.RecNo(), 2);
    EXPECT_EQ(ds.FieldByName("Id").AsInteger(), 2);
    EXPECT_EQ(ds.RecordCount(), 6);
}

TEST_F(DataSetCursor, DeleteKeepsPositionAndDeletingAllLeavesEmpty)
{
    ds.SetRecNo(2);
    // After a delete the cursor moves to the following record, so Id 3 is now at position 2.
    ds.Delete();
    EXPECT_EQ(ds.FieldByName("Id").AsInteger(), 3);
    ds.Last();
    // The view is 1, 3, 4 here. Deleting the last record moves the cursor back to the previous
    // one, Id 3 at position 2.
    ds.Delete();
    EXPECT_EQ(ds.FieldByName("Id").AsInteger(), 3);
    EXPECT_EQ(ds.RecNo(), 2);
    ds.First();
    // Each Delete removes one record, so the loop ends; an emptied dataset reports Eof and RecNo
    // 0.
    while (!ds.IsEmpty())
        ds.Delete();
    EXPECT_TRUE(ds.Eof());
    EXPECT_EQ(ds.RecNo(), 0);
}

TEST_F(DataSetCursor, RequiredFieldsBlockPost)
{
    ds.FieldByName("Name").SetRequired(true);
    ds.Append();
    ds.FieldByName("Id").SetAsInteger(5);
    // A refused post keeps Insert state and the values already entered, so the record can be
    // completed and posted again.
    EXPECT_THROW(ds.Post(), EDatabaseError);
    EXPECT_EQ(ds.State(), TDataSetState::Insert);
    ds.FieldByName("Name").SetAsString("e");
    ds.Post();
    EXPECT_EQ(ds.RecordCount(), 5);
}

TEST(DataSetSortedFiltered, RecNoAndPostPlacementInSortedFilteredView)
{
    TClientDataSet ds;
    fill(ds, {{1, "b", 5}, {2, "a", 50}, {3, "c", 15}, {4, "a", 25}, {5, "d", 35}});
    ds.SetIndexFieldNames("Name;Amount");
    ds.SetFilter("Amount > 10");
    ds.SetFiltered(true);
    EXPECT_EQ(ds.RecordCount(), 4);
    // Id 1 (Amount 5) fails the filter. The rest sort by Name, then Amount: a/25 (Id 4), a/50 (Id
    // 2), c/15 (Id 3), d/35 (Id 5).
    EXPECT_EQ(ids(ds), (std::vector<int>{4, 2, 3, 5}));
    ds.SetRecNo(3);
    EXPECT_EQ(ds.FieldByName("Id").AsInteger(), 3);

    // An edit that changes the key moves the record; the cursor follows it.
    ds.Edit();
    // "0" sorts before "a", so Id 3 moves from position 3 to position 1.
    ds.FieldByName("Name").SetAsString("0");
    ds.Post();
    EXPECT_EQ(ds.RecNo(), 1);
    EXPECT_EQ(ds.FieldByName("Id").AsInteger(), 3);
    EXPECT_EQ(ids(ds), (std::vector<int>{3, 4, 2, 5}));

    // An edit that fails the filter leaves the view.
    ds.SetRecNo(2);
    // Position 2 is now Id 4 (a/25); an Amount of 1 fails "Amount > 10", so the record drops out
    // of the view.
    ds.Edit();
    ds.FieldByName("Amount").SetAsFloat(1);
    ds.Post();
    EXPECT_EQ(ids(ds), (std::vector<int>{3, 2, 5}));

    // An inserted record lands at its key; one that fails the filter vanishes.
    ds.Append();
    ds.FieldByName("Id").SetAsInteger(6);
    ds.FieldByName("Name").SetAsString("b");
    ds.FieldByName("Amount").SetAsFloat(99);
    ds.Post();
    EXPECT_EQ(ds.FieldByName("Id").AsInteger(), 6);
    // Name "b" sorts after "0" (Id 3) and "a" (Id 2) and before "d" (Id 5), so the new record
    // lands at position 3.
    EXPECT_EQ(ds.RecNo(), 3);
    ds.Append();
    ds.FieldByName("Id").SetAsInteger(7);
    ds.FieldByName("Amount").SetAsFloat(0);
    ds.Post();
    EXPECT_EQ(ids(ds), (std::vector<int>{3, 2, 6, 5}));

    ds.SetFiltered(false);
    // Id 7 has a null Name and sorts first. Within "a", Id 4 (Amount 1) precedes Id 2 (50); within
    // "b", Id 1 (5) precedes Id 6 (99).
    EXPECT_EQ(ids(ds), (std::vector<int>{7, 3, 4, 2, 1, 6, 5})); // Name, then Amount
}

TEST_F(DataSetCursor, BookmarksSurviveSortingAndFilteringButNotDeletion)
{
    ds.SetRecNo(3);
    const TBookmark b = ds.GetBookmark();
    // Amount DESC orders the view 4, 3, 2, 1, so after the jump to the bookmark Id 3 is at
    // position 2.
    ds.SetSortText("Amount DESC");
    EXPECT_EQ(ds.FieldByName("Id").AsInteger(), 3); // sorting keeps the current record
    ds.First();
    ds.GotoBookmark(b);
    EXPECT_EQ(ds.FieldByName("Id").AsInteger(), 3);
    EXPECT_EQ(ds.RecNo(), 2);
    ds.SetFilter("Id <> 3");
    ds.SetFiltered(true);
    // A bookmark to a record the filter hides is invalid only while the filter is on; it becomes
    // valid again once filtering is off.
    EXPECT_FALSE(ds.BookmarkValid(b));
    EXPECT_THROW(ds.GotoBookmark(b), EDatabaseError);
    ds.SetFiltered(false);
    EXPECT_TRUE(ds.BookmarkValid(b));
    ds.GotoBookmark(b);
    ds.Delete();
    EXPECT_FALSE(ds.BookmarkValid(b));
    // A default-constructed bookmark is never valid.
    EXPECT_FALSE(ds.BookmarkValid(TBookmark{}));
}

TEST_F(DataSetCursor, EventsFireAndCanBeStashedAndRestored)
{
    std::vector<std::string> log;
    // rec makes a handler that appends its label to log; log lives in the test body and so
    // outlives every handler.
    auto rec = [&log](const char *what) { return [&log, what](TClientDataSet &) { log.push_back(what); }; };
    ds.AfterScroll = rec("scroll");
    ds.BeforePost = rec("beforepost");
    ds.AfterPost = rec("afterpost");
    ds.AfterInsert = rec("insert");
    ds.BeforeDelete = rec("beforedelete");
    ds.AfterDelete = rec("afterdelete");
    int changes = 0;
    ds.FieldByName("Name").OnChange = [&changes](TField &f) {
        ++changes;
        EXPECT_EQ(f.AsString(), "z");
    };

    ds.Next();
    ds.Next();
    ds.Last();
    ds.Next(); // no move: no scroll
    // Starting from record 1, the moves are Next to 2, Next to 3 and Last to 4, one scroll each.
    // The final Next cannot move and fires nothing.
    EXPECT_EQ(log, (std::vector<std::string>{"scroll", "scroll", "scroll"}));
    log.clear();

    ds.Append();
    ds.FieldByName("Name").SetAsString("z");
    ds.Post();
    ds.Delete();
    // Append fires insert, then a scroll to the new row. Post fires only the two post events.
    // Delete fires its two events, then a scroll to the record that becomes current.
    EXPECT_EQ(log, (std::vector<std::string>{"insert", "scroll", "beforepost", "afterpost", "beforedelete",
                                             "afterdelete", "scroll"}));
    EXPECT_EQ(changes, 1);
    log.clear();

    // Stash and restore as the record walkers do.
    TDataSetNotifyEvent saved = ds.AfterScroll;
    ds.AfterScroll = {};
    ds.First();
    ds.Next();
    EXPECT_TRUE(log.empty());
    ds.AfterScroll = saved;
    ds.Next();
    EXPECT_EQ(log, (std::vector<std::string>{"scroll"}));
    {
        // TEventDetachScope empties AfterScroll for the block and puts it back afterwards, so only
        // the Next after the block is logged, bringing the size to 2.
        TEventDetachScope quiet(ds.AfterScroll);
        ds.First();
    }
    ds.Next();
    EXPECT_EQ(log.size(), 2u);

    // A handler may detach itself while it runs.
    int calls = 0;
    ds.AfterScroll = [&](TClientDataSet &d) {
        ++calls;
        // Clearing AfterScroll from inside the running handler takes effect for the next move, so
        // the Next after First is not counted.
        d.AfterScroll = {};
    };
    ds.First();
    ds.Next();
    EXPECT_EQ(calls, 1);
}

TEST_F(DataSetCursor, AfterOpenFiresOnLoadAndCreate)
{
    int opens = 0, scrolls = 0;
    TClientDataSet other;
    other.AfterOpen = [&](TClientDataSet &) { ++opens; };
    other.AfterScroll = [&](TClientDataSet &) { ++scrolls; };
    // Loading data with SetData fires AfterOpen once and one AfterScroll onto the first record.
    other.SetData(ds.Data());
    EXPECT_EQ(opens, 1);
    EXPECT_EQ(scrolls, 1);
    // CopyStructure reopens the dataset with the three fields and no rows, which fires AfterOpen a
    // second time.
    other.CopyStructure(ds);
    EXPECT_EQ(opens, 2);
    EXPECT_EQ(other.FieldCount(), 3);
    EXPECT_TRUE(other.IsEmpty());
}

// Counts each kind of notification the dataset sends to its listeners.
class TCountingListener : public TDataSetListener {
public:
    int changed = 0, records = 0, scrolls = 0;
    void dataSetChanged(TClientDataSet &) override { ++changed; }
    void recordChanged(TClientDataSet &, int, int) override { ++records; }
    void scrolled(TClientDataSet &, int) override { ++scrolls; }
};

TEST_F(DataSetCursor, DisabledControlsNestAndRefreshOnceAtTheEnd)
{
    TCountingListener l;
    ds.AddListener(&l);
    ds.DisableControls();
    // Disabling nests as a count, so two EnableControls calls are needed before notifications
    // resume.
    ds.DisableControls();
    EXPECT_TRUE(ds.ControlsDisabled());
    ds.Next();
    ds.Edit();
    ds.FieldByName("Name").SetAsString("q");
    ds.Post();
    ds.EnableControls();
    EXPECT_TRUE(ds.ControlsDisabled());
    // While controls are disabled, neither the move nor the posted edit reaches the listener.
    EXPECT_EQ(l.changed + l.records + l.scrolls, 0);
    ds.EnableControls();
    EXPECT_FALSE(ds.ControlsDisabled());
    // The outermost EnableControls sends a single dataSetChanged for everything done while
    // disabled.
    EXPECT_EQ(l.changed, 1);
    ds.EnableControls(); // unbalanced: no effect
    EXPECT_FALSE(ds.ControlsDisabled());
    {
        TControlsDisabledScope scope(ds);
        ds.Next();
    }
    // The scope's end re-enables controls, and the move made inside arrives as a dataSetChanged,
    // not as a scroll.
    EXPECT_EQ(l.changed, 2);
    EXPECT_EQ(l.scrolls, 0);
    ds.Next();
    EXPECT_EQ(l.scrolls, 1);
    // The fixture's dataset outlives the local listener, so the listener is removed before the
    // body ends.
    ds.RemoveListener(&l);
}

TEST_F(DataSetCursor, EditGuardCancelsOnException)
{
    try {
        // The guard is constructed before Edit. When the exception unwinds the block, the edit is
        // cancelled, so Name is back to "a" and nothing is logged.
        TDataSetEditGuard guard(ds);
        ds.Edit();
        ds.FieldByName("Name").SetAsString("half");
        throw std::runtime_error("boom");
    } catch (const std::runtime_error &) {
    }
    EXPECT_EQ(ds.State(), TDataSetState::Browse);
    EXPECT_EQ(ds.FieldByName("Name").AsString(), "a");
    EXPECT_EQ(ds.ChangeCount(), 0);
}

TEST(DataSetCopy, AppendRowsFromMatchesFieldsByNameAndConverts)
{
    TClientDataSet src;
    fill(src, {{1, "x", 1.5}, {2, "y", 2.25}});
    TClientDataSet dst;
    dst.FieldDefs().Add("amount", TFieldType::Currency);
    // The destination names differ in case and order, and the types differ. Source Name has no
    // counterpart here, and Extra has none in the source.
    dst.FieldDefs().Add("ID", TFieldType::Largeint);
    dst.FieldDefs().Add("Extra", TFieldType::String, 10);
    dst.CreateDataSet();
    // Rows are matched by field name regardless of case and converted: Amount 1.5 becomes Currency
    // raw 15000, unmatched Extra stays null, and both appended rows count as changes.
    dst.AppendRowsFrom(src);
    EXPECT_EQ(dst.RecordCount(), 2);
    EXPECT_EQ(dst.ChangeCount(), 2);
    dst.First();
    EXPECT_EQ(dst.FieldByName("ID").AsLargeInt(), 1);
    EXPECT_EQ(dst.FieldByName("amount").AsCurrency(), TCurrency::fromRaw(15000));
    EXPECT_TRUE(dst.FieldByName("Extra").IsNull());
    dst.Next();
    EXPECT_EQ(dst.FieldByName("amount").AsString(), "2.25");
}

} // namespace
