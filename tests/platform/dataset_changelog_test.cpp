// The change log: statuses, the change count, merge, cancel, revert, the data
// as loaded, and a log-free dataset.
#include "platform/dataset/clientdataset.h"
#include "platform/errors.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

class DataSetChangeLog : public ::testing::Test {
protected:
    void SetUp() override
    {
        ds.FieldDefs().Add("Id", TFieldType::Integer);
        ds.FieldDefs().Add("Qty", TFieldType::Currency);
        ds.FieldDefs().Add("Note", TFieldType::WideMemo);
        ds.CreateDataSet();
        for (int i = 1; i <= 5; ++i) {
            ds.Append();
            ds.FieldByName("Id").SetAsInteger(i);
            ds.FieldByName("Qty").SetAsInteger(i * 10);
            ds.FieldByName("Note").SetAsString(QStringLiteral("note %1").arg(i));
            ds.Post();
        }
        EXPECT_EQ(ds.ChangeCount(), 5);
        ds.MergeChangeLog();
        loaded = ds.Data();
    }

    // A mix: edit row 2, edit and delete row 3, insert 6 before row 4, append 7,
    // delete row 5, and an insert that is deleted again.
    void applyMix()
    {
        ds.SetRecNo(2);
        ds.Edit();
        ds.FieldByName("Qty").SetAsString("25.5");
        ds.Post();
        ds.Next();
        ds.Edit();
        ds.FieldByName("Note").SetAsString("gone");
        ds.Next(); // posts
        ds.Prior();
        ds.Delete(); // row 3
        ds.Insert(); // before row 4
        ds.FieldByName("Id").SetAsInteger(6);
        ds.Post();
        ds.Append();
        ds.FieldByName("Id").SetAsInteger(7);
        ds.Post();
        ds.Locate("Id", 5);
        ds.Delete();
        ds.Append();
        ds.FieldByName("Id").SetAsInteger(8);
        ds.Post();
        ds.Delete();
    }

    std::vector<std::pair<int, TUpdateStatus>> rows()
    {
        std::vector<std::pair<int, TUpdateStatus>> out;
        for (int p = 0; p < ds.ViewCount(); ++p)
            out.emplace_back(ds.ValueAt(p, 0).toInt(), ds.UpdateStatusAt(p));
        return out;
    }

    TClientDataSet ds;
    QByteArray loaded;
};

using U = TUpdateStatus;

TEST_F(DataSetChangeLog, MixOfEditsInsertsAndDeletes)
{
    applyMix();
    EXPECT_EQ(ds.ChangeCount(), 5); // 2 modified; 3 and 5 deleted; 6 and 7 inserted; 8 came and went
    EXPECT_EQ(rows(), (std::vector<std::pair<int, U>>{
                          {1, U::Unmodified}, {2, U::Modified}, {6, U::Inserted}, {4, U::Unmodified}, {7, U::Inserted}}));
    EXPECT_EQ(ds.OriginalData(), loaded);

    ds.SetStatusFilter({U::Deleted});
    ASSERT_EQ(ds.RecordCount(), 2);
    ds.First();
    // A deleted row shows its values as loaded, even after an edit before the delete.
    EXPECT_EQ(ds.FieldByName("Id").AsInteger(), 3);
    EXPECT_EQ(ds.FieldByName("Note").AsString(), "note 3");
    ds.SetStatusFilter({});

    TClientDataSet delta;
    delta.SetData(ds.Delta());
    delta.SetStatusFilter({U::Modified, U::Inserted, U::Deleted});
    std::vector<std::pair<int, U>> inDelta;
    for (delta.First(); !delta.Eof(); delta.Next())
        inDelta.emplace_back(delta.FieldByName("Id").AsInteger(), delta.UpdateStatus());
    // In natural order: a deleted row keeps its place, appended rows come last.
    EXPECT_EQ(inDelta, (std::vector<std::pair<int, U>>{{2, U::Modified}, {3, U::Deleted}, {6, U::Inserted},
                                                        {5, U::Deleted}, {7, U::Inserted}}));
    delta.First();
    EXPECT_EQ(delta.FieldByName("Qty").AsString(), "25.5");
    EXPECT_EQ(delta.FieldByName("Qty").OldValue().toString(), "20");
}

TEST_F(DataSetChangeLog, MergeMakesCurrentValuesTheOriginals)
{
    applyMix();
    const QByteArray now = ds.Data();
    ds.MergeChangeLog();
    EXPECT_EQ(ds.ChangeCount(), 0);
    EXPECT_EQ(ds.Data(), now);
    EXPECT_EQ(ds.OriginalData(), now);
    EXPECT_TRUE(ds.Delta().size() > 0);
    TClientDataSet empty;
    empty.SetData(ds.Delta());
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_EQ(rows(), (std::vector<std::pair<int, U>>{
                          {1, U::Unmodified}, {2, U::Unmodified}, {6, U::Unmodified}, {4, U::Unmodified}, {7, U::Unmodified}}));
}

TEST_F(DataSetChangeLog, CancelUpdatesRestoresTheDataAsLoaded)
{
    applyMix();
    ds.Edit();
    ds.FieldByName("Id").SetAsInteger(99); // an open edit is cancelled too
    ds.CancelUpdates();
    EXPECT_EQ(ds.State(), TDataSetState::Browse);
    EXPECT_EQ(ds.ChangeCount(), 0);
    EXPECT_EQ(ds.Data(), loaded);
    EXPECT_EQ(ds.RecNo(), 1);
}

TEST_F(DataSetChangeLog, RevertRecordUndoesOneRecord)
{
    applyMix();
    ds.Locate("Id", 2);
    ds.RevertRecord();
    EXPECT_EQ(ds.FieldByName("Qty").AsString(), "20");
    EXPECT_EQ(ds.UpdateStatus(), U::Unmodified);
    ds.Locate("Id", 7);
    ds.RevertRecord();
    EXPECT_FALSE(ds.Locate("Id", 7));
    EXPECT_EQ(ds.ChangeCount(), 3);
}

TEST_F(DataSetChangeLog, EditsWithoutChangesAndCancelledEditsLeaveNoTrace)
{
    ds.SetRecNo(3);
    ds.Edit();
    ds.Post();
    ds.Edit();
    ds.FieldByName("Qty").SetAsInteger(1);
    ds.Cancel();
    EXPECT_EQ(ds.ChangeCount(), 0);
    EXPECT_EQ(ds.UpdateStatus(), U::Unmodified);
    EXPECT_EQ(ds.OriginalData(), loaded);
    EXPECT_EQ(ds.Data(), loaded);
    // An open edit shows in the data as now, never in the data as loaded.
    ds.Edit();
    ds.FieldByName("Qty").SetAsInteger(1);
    EXPECT_EQ(ds.OriginalData(), loaded);
    EXPECT_NE(ds.Data(), loaded);
    ds.Cancel();
}

TEST_F(DataSetChangeLog, WithoutLoggingNothingIsKept)
{
    ds.SetLogChanges(false);
    applyMix();
    EXPECT_EQ(ds.ChangeCount(), 0);
    EXPECT_EQ(ds.UpdateStatus(), U::Unmodified);
    EXPECT_EQ(ds.RecordCount(), 5);
    ds.SetStatusFilter({U::Deleted});
    EXPECT_EQ(ds.RecordCount(), 0);
}

TEST_F(DataSetChangeLog, RepeatedTextEditsKeepMemoryBounded)
{
    ds.SetLogChanges(false);
    ds.First();
    const size_t before = ds.MemoryBytes();
    const QString big(2000, u'x');
    for (int i = 0; i < 2000; ++i) {
        ds.Edit();
        ds.FieldByName("Note").SetAsString(big + QString::number(i));
        ds.Post();
    }
    EXPECT_EQ(ds.FieldByName("Note").AsString(), big + "1999");
    EXPECT_LT(ds.MemoryBytes(), before + 64 * 1024); // 4 MB written, the arena compacts
}

TEST(TextColumn, SharedTextsKeepOneCopyThroughEditsCompactionAndResizing)
{
    TColumn names(TStorageClass::Text);
    names.resize(1000);
    names.setText(0, "Red");
    for (uint32_t r = 1; r < 1000; ++r)
        names.shareText(r, 0);
    names.setNull(999);
    names.shareText(998, 999); // sharing a null row's text makes the row null
    EXPECT_TRUE(names.isNull(998));
    EXPECT_EQ(names.arena().size(), 3u);
    EXPECT_EQ(names.textAt(500), "Red");

    // The first row changes: the others keep its old bytes, which are no garbage.
    names.setText(0, "Blue");
    EXPECT_EQ(names.textAt(0), "Blue");
    EXPECT_EQ(names.textAt(1), "Red");
    EXPECT_EQ(names.garbageBytes(), 0u);
    // A row edited in a loop leaves its earlier texts as garbage, and the arena compacts.
    const std::string big(2000, 'x');
    for (int i = 0; i < 200; ++i)
        names.setText(7, big + std::to_string(i));
    EXPECT_EQ(names.textAt(7), big + "199");
    EXPECT_LT(names.arena().size(), 5u * 2003u);
    names.compactArena();
    // One "Red" for every row still sharing it, then "Blue" and the last long text.
    EXPECT_EQ(names.arena().size(), 3u + 4u + big.size() + 3u);
    for (uint32_t r : {1u, 6u, 8u, 997u})
        EXPECT_EQ(names.textAt(r), "Red") << r;
    EXPECT_EQ(names.textAt(0), "Blue");
    EXPECT_TRUE(names.isNull(999));

    // Rows dropped by a resize take their marks along: a row added again is plain.
    names.resize(10);
    names.resize(20);
    EXPECT_TRUE(names.isNull(15));
    names.setText(15, "Green");
    names.setText(15, "Grey");
    EXPECT_EQ(names.garbageBytes(), 5u);
    EXPECT_EQ(names.textAt(9), "Red");

    // A copy of the column shares as the original does.
    TColumn copy = names;
    copy.setText(1, "White");
    EXPECT_EQ(copy.textAt(2), "Red");
    EXPECT_EQ(names.textAt(1), "Red");
}

// A row takes another row's text whatever it held before: nothing (a fresh row, or an empty
// text), a text it shared, or a text of its own, which alone becomes garbage.
TEST(TextColumn, ARowSharingATextDropsOnlyTheBytesItOwned)
{
    TColumn names(TStorageClass::Text);
    names.resize(6);
    names.setText(0, "Red");
    names.setText(1, "Blue");
    names.setText(4, "Green");
    names.setText(5, "");
    names.shareText(2, 0); // the column's first shared text
    names.shareText(3, 0); // a fresh row
    names.shareText(3, 1); // a row that shared "Red" takes "Blue": "Red" is still row 0's
    names.shareText(4, 1); // "Green", its own, is left behind
    names.shareText(5, 0); // an empty text, not null
    EXPECT_EQ(names.textAt(2), "Red");
    EXPECT_EQ(names.textAt(3), "Blue");
    EXPECT_EQ(names.textAt(4), "Blue");
    EXPECT_EQ(names.textAt(5), "Red");
    EXPECT_FALSE(names.isNull(5));
    EXPECT_EQ(names.garbageBytes(), 5u);
    EXPECT_EQ(names.arena().size(), 12u); // Red, Blue, Green
    // Row 1 changes: rows 3 and 4 keep the bytes they share with it, which are no garbage.
    names.setText(1, "Black");
    EXPECT_EQ(names.textAt(3), "Blue");
    EXPECT_EQ(names.textAt(4), "Blue");
    EXPECT_EQ(names.garbageBytes(), 5u);
    // A row sharing a null row's text becomes null.
    names.setNull(0);
    names.shareText(3, 0);
    EXPECT_TRUE(names.isNull(3));
    EXPECT_EQ(names.textAt(2), "Red");
}

TEST(TextColumn, AssigningRowsInAnotherOrderKeepsValuesNullsAndSharing)
{
    TColumn names(TStorageClass::Text), numbers(TStorageClass::Int64);
    names.resize(5);
    numbers.resize(5);
    names.setText(0, "Red");
    names.shareText(2, 0);
    names.setText(3, "Blue");
    for (uint32_t r : {0u, 1u, 3u})
        numbers.setInt64(r, 10 * int64_t(r) - 15);
    const std::vector<uint32_t> reversed = {4, 3, 2, 1, 0}, some = {3, 2, 4};
    for (bool everyRowOnce : {true, false}) {
        SCOPED_TRACE(everyRowOnce);
        TColumn to(TStorageClass::Text);
        to.assignRows(names, reversed, everyRowOnce);
        ASSERT_EQ(to.size(), 5u);
        EXPECT_TRUE(to.isNull(0));
        EXPECT_EQ(to.textAt(1), "Blue");
        EXPECT_EQ(to.textAt(2), "Red");
        EXPECT_TRUE(to.isNull(3));
        EXPECT_EQ(to.textAt(4), "Red");
        to.setText(4, "Green"); // a row that shared its text changes alone
        EXPECT_EQ(to.textAt(2), "Red");
        EXPECT_EQ(names.textAt(0), "Red");
    }
    TColumn part(TStorageClass::Text), partNumbers(TStorageClass::Int64);
    part.assignRows(names, some, false);
    partNumbers.assignRows(numbers, some, false);
    ASSERT_EQ(part.size(), 3u);
    EXPECT_EQ(part.textAt(0), "Blue");
    EXPECT_EQ(part.textAt(1), "Red");
    EXPECT_TRUE(part.isNull(2));
    EXPECT_EQ(part.arena().size(), 7u) << "only the rows taken";
    EXPECT_EQ(partNumbers.int64At(0), 15);
    EXPECT_TRUE(partNumbers.isNull(1));
    EXPECT_TRUE(partNumbers.isNull(2));
}

// Pieces of every length around the 64-row words of the null bitmap, put one after another:
// each row keeps its value and its null bit, texts keep sharing within their piece, and the
// joined column goes on growing and changing like any other.
TEST(Column, AppendedPiecesKeepEveryValueNullAndSharedText)
{
    const std::pair<uint32_t, uint32_t> lengths[] = {{0, 5}, {3, 130}, {64, 1}, {70, 64}, {5, 0}, {127, 129}};
    // Row r of a piece that starts at `first` is null when (first + r) % 3 == 0.
    auto fill = [](TColumn &c, uint32_t first, uint32_t n) {
        c.resize(n);
        for (uint32_t r = 0; r < n; ++r) {
            const uint32_t v = first + r;
            if (v % 3 == 0)
                continue;
            switch (c.storage()) {
            case TStorageClass::Int32:
                c.setInt32(r, int32_t(v) - 100);
                break;
            case TStorageClass::Decimal:
                c.setDecimal(r, __int128(v) * 1000000000000LL);
                break;
            case TStorageClass::Bool:
                c.setBool(r, v % 2 == 1);
                break;
            default:
                if (v % 5 == 1 && r > 0 && !c.isNull(r - 1))
                    c.shareText(r, r - 1);
                else
                    c.setText(r, "t" + std::to_string(v));
                break;
            }
        }
    };
    for (TStorageClass storage : {TStorageClass::Int32, TStorageClass::Decimal, TStorageClass::Bool, TStorageClass::Text}) {
        for (const auto &[a, b] : lengths) {
            SCOPED_TRACE(testing::Message() << int(storage) << ": " << a << " + " << b);
            TColumn joined(storage), second(storage);
            fill(joined, 0, a);
            fill(second, a, b);
            const TColumn first = joined;
            joined.appendRows(second);
            ASSERT_EQ(joined.size(), a + b);
            for (uint32_t r = 0; r < a + b; ++r) {
                ASSERT_EQ(joined.isNull(r), r % 3 == 0) << r;
                EXPECT_TRUE(r < a ? joined.sameValue(r, first, r) : joined.sameValue(r, second, r - a)) << r;
            }
            joined.resize(a + b + 2);
            EXPECT_TRUE(joined.isNull(a + b));
            EXPECT_TRUE(joined.isNull(a + b + 1));
            if (storage == TStorageClass::Text && b > 30) {
                // A row that shares its text changes alone.
                uint32_t r = a + 1;
                while (r % 5 != 1 || r % 3 == 0 || (r - 1) % 3 == 0)
                    ++r;
                ASSERT_LT(r, a + b);
                const std::string before(joined.textAt(r - 1));
                ASSERT_EQ(joined.textAt(r), before);
                joined.setText(r, "changed");
                joined.compactArena();
                EXPECT_EQ(joined.textAt(r), "changed");
                EXPECT_EQ(joined.textAt(r - 1), before);
            }
        }
    }
}

// Growing marks every new row null, whether it starts or ends inside a 64-row word of the
// null bitmap or covers whole words; the rows kept keep their values, also after a shrink.
TEST(Column, GrowingMarksEveryNewRowNullAndKeepsTheOldOnes)
{
    const std::pair<uint32_t, uint32_t> sizes[] = {{0, 1},   {0, 64},  {0, 200},  {3, 63},   {3, 64},
                                                   {3, 65},  {63, 64}, {64, 128}, {65, 300}, {130, 131}};
    for (const auto &[kept, grown] : sizes) {
        SCOPED_TRACE(testing::Message() << kept << " -> " << grown);
        TColumn c(TStorageClass::Int32);
        c.resize(grown); // values written past `kept` must not survive the shrink below
        for (uint32_t r = 0; r < grown; ++r)
            c.setInt32(r, int32_t(r) + 1);
        c.resize(kept);
        c.resize(grown);
        for (uint32_t r = 0; r < grown; ++r) {
            ASSERT_EQ(c.isNull(r), r >= kept) << r;
            if (r < kept)
                ASSERT_EQ(c.int32At(r), int32_t(r) + 1) << r;
        }
    }
}

// A first edit keeps the values as loaded of the fields it writes and of no other: the cells
// of a row it never reads stay where they are, and the row itself still holds them.
TEST_F(DataSetChangeLog, AFirstEditKeepsOnlyTheFieldsItWrites)
{
    ds.SetRecNo(2);
    ds.Edit();
    ds.FieldByName("Qty").SetAsInteger(25);
    ds.Post();
    ds.SetRecNo(4);
    ds.Edit();
    ds.FieldByName("Note").SetAsString("four");
    ds.FieldByName("Note").SetAsString("four again"); // a second write keeps nothing more
    ds.Post();
    const TDataSetStorage &st = ds.Storage();
    EXPECT_EQ(st.originals[0].size(), 0u);   // Id: never written
    EXPECT_EQ(st.originals[1].size(), 1u);   // Qty: row 2's 20, the first entry
    EXPECT_EQ(st.originals[2].textBytes(), 6u); // Note: row 4's "note 4" alone
    EXPECT_EQ(ds.ChangeCount(), 2);
    EXPECT_EQ(ds.OriginalData(), loaded);

    TClientDataSet delta;
    delta.SetData(ds.Delta());
    ASSERT_EQ(delta.RecordCount(), 2);
    const struct {
        int id;
        double qty, oldQty;
        const char *note, *oldNote;
    } expected[] = {{2, 25, 20, "note 2", "note 2"}, {4, 40, 40, "four again", "note 4"}};
    delta.First();
    for (const auto &e : expected) {
        SCOPED_TRACE(e.id);
        EXPECT_EQ(delta.UpdateStatus(), U::Modified);
        EXPECT_EQ(delta.FieldByName("Id").AsInteger(), e.id);
        EXPECT_EQ(delta.FieldByName("Id").OldValue().toInt(), e.id);
        EXPECT_EQ(delta.FieldByName("Qty").AsFloat(), e.qty);
        EXPECT_EQ(delta.FieldByName("Qty").OldValue().toDouble(), e.oldQty);
        EXPECT_EQ(delta.FieldByName("Note").AsString(), e.note);
        EXPECT_EQ(delta.FieldByName("Note").OldValue().toString(), e.oldNote);
        delta.Next();
    }
    // The dataset's own old values read the same.
    ds.SetRecNo(4);
    EXPECT_EQ(ds.FieldByName("Id").OldValue().toInt(), 4);
    EXPECT_EQ(ds.FieldByName("Qty").OldValue().toDouble(), 40);
    EXPECT_EQ(ds.FieldByName("Note").OldValue().toString(), "note 4");
    // A delta read back writes the same bytes, its rows' originals whole.
    EXPECT_EQ(delta.Delta(), ds.Delta());
}

// After a row's first edit, which kept only Qty, every other way its fields change later keeps
// their values as loaded too: the data as loaded, the delta's old values and a cancel of all
// updates all give row 2 back as it was loaded (Id 2, Qty 20, "note 2").
TEST_F(DataSetChangeLog, ValuesAsLoadedSurviveEveryLaterChangeOfAnEditedRow)
{
    const auto writeInPlace = [](TClientDataSet &d) {
        std::vector<uint32_t> all;
        for (int p = 0; p < d.ViewCount(); ++p)
            all.push_back(d.PhysicalRowAt(p));
        d.KeepOriginalsForDirectWrite(all);
        d.ColumnForDirectWrite(2).setText(all[1], "in place");
        d.ColumnForDirectWrite(0).setInt32(all[1], 22);
        d.MarkDirectlyWritten(all[1]);
    };
    const auto secondEdit = [](TClientDataSet &d) {
        d.Edit();
        d.FieldByName("Note").SetAsString("second");
        d.FieldByName("Id").SetAsInteger(22);
    };
    const struct {
        const char *name;
        std::function<void(TClientDataSet &)> change;
        U status; // row 2's afterwards
    } cases[] = {
        {"edited while changes are not logged",
         [&](TClientDataSet &d) {
             d.SetLogChanges(false);
             secondEdit(d);
             d.Post();
             d.SetLogChanges(true);
         },
         U::Modified},
        {"written in place", writeInPlace, U::Modified},
        {"written in place while changes are not logged",
         [&](TClientDataSet &d) {
             d.SetLogChanges(false);
             writeInPlace(d);
             d.SetLogChanges(true);
         },
         U::Modified},
        {"a second edit cancelled",
         [&](TClientDataSet &d) {
             secondEdit(d);
             d.Cancel();
         },
         U::Modified},
        {"a second edit posted and the record reverted",
         [&](TClientDataSet &d) {
             secondEdit(d);
             d.Post();
             d.RevertRecord();
         },
         U::Unmodified},
        {"a second edit posted and the record deleted",
         [&](TClientDataSet &d) {
             secondEdit(d);
             d.Post();
             d.Delete();
         },
         U::Deleted},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TClientDataSet d;
        d.SetData(loaded);
        d.SetRecNo(2);
        d.Edit();
        d.FieldByName("Qty").SetAsInteger(25);
        d.Post();
        c.change(d);
        EXPECT_EQ(d.OriginalData(), loaded);
        TClientDataSet delta;
        delta.SetData(d.Delta());
        delta.SetStatusFilter({U::Modified, U::Deleted});
        if (c.status == U::Unmodified) {
            EXPECT_TRUE(delta.IsEmpty());
        } else {
            ASSERT_FALSE(delta.IsEmpty());
            EXPECT_EQ(delta.UpdateStatus(), c.status);
            EXPECT_EQ(delta.FieldByName("Id").OldValue().toInt(), 2);
            EXPECT_EQ(delta.FieldByName("Qty").OldValue().toDouble(), 20);
            EXPECT_EQ(delta.FieldByName("Note").OldValue().toString(), "note 2");
        }
        d.CancelUpdates();
        EXPECT_EQ(d.Data(), loaded);
    }
}

// Whether a row's entry in the change log keeps the fields its edits wrote or every field
// (kept whole for a fill that writes in place), the same edits give the same delta, byte for
// byte, and the same data as loaded.
TEST_F(DataSetChangeLog, TheDeltaIsTheSameHoweverTheValuesAsLoadedWereKept)
{
    TClientDataSet kept;
    kept.SetData(loaded);
    std::vector<uint32_t> all;
    for (int p = 0; p < kept.ViewCount(); ++p)
        all.push_back(kept.PhysicalRowAt(p));
    kept.KeepOriginalsForDirectWrite(all);
    for (TClientDataSet *d : {&ds, &kept}) {
        d->SetIndexFieldNames("Note"); // a sorted view: row 5's new note moves it first
        d->Locate("Id", 5);
        d->Edit();
        d->FieldByName("Note").SetAsString("a first note");
        d->Post();
        EXPECT_EQ(d->RecNo(), 1);
        d->Locate("Id", 1);
        d->Edit();
        d->FieldByName("Qty").SetAsInteger(11);
        d->FieldByName("Note").Clear();
        d->Post();
        d->Locate("Id", 3);
        d->Edit();
        d->FieldByName("Id").SetAsInteger(33);
        d->Post();
        d->Edit();
        d->FieldByName("Qty").SetAsInteger(31);
        d->Post();
        d->Locate("Id", 4);
        d->Delete();
    }
    EXPECT_EQ(ds.ChangeCount(), 4);
    EXPECT_EQ(ds.Delta(), kept.Delta());
    EXPECT_EQ(ds.OriginalData(), loaded);
    EXPECT_EQ(kept.OriginalData(), loaded);
    EXPECT_EQ(ds.Data(), kept.Data());
}

TEST_F(DataSetChangeLog, EmptyDataSetDropsRowsAndLog)
{
    applyMix();
    ds.EmptyDataSet();
    EXPECT_TRUE(ds.IsEmpty());
    EXPECT_EQ(ds.ChangeCount(), 0);
    EXPECT_EQ(ds.FieldCount(), 3);
}

} // namespace
