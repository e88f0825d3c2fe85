/*
 * Exercises record-walking and locating helpers on small in-memory datasets. Counter walks step a
 * cursor forward or back and can stop at the end of a run of records that match comma-separated
 * key fields and values. TRecordWalk walks do the same while keeping views disabled and the
 * AfterScroll handler detached; they restore both when the walk ends or the object is destroyed,
 * nested walks included. Other tests cover locating by key lists or prebuilt hashes, joining and
 * comparing key values, and deduplicating, counting, filtering and merging records by key,
 * checking where each leaves the cursor and whether AfterScroll fires.
 */
#include "foundation/recorditeration.h"

#include "platform/dataset/recordset.h"
#include "tests/foundation/testdatasets.h"

#include <gtest/gtest.h>

namespace {

// The fixture rows have GoodsNo 5, 5, 6, 5 and Qty 1 to 4, so each Qty names its record number.
class RecordWalkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        defineFields(
            ds,
            {{"GoodsNo", TFieldType::Integer}, {"Color", TFieldType::String}, {"Qty", TFieldType::Integer}});
        appendRows(ds, {{5, QStringLiteral("red"), 1},
                        {5, QStringLiteral("blue"), 2},
                        {6, QStringLiteral("red"), 3},
                        {5, QStringLiteral("red"), 4}});
        ds.First();
    }
    // Quantities of the records a walk visits.
    template <class Step> QList<int> visit(Step step)
    {
        QList<int> seen;
        // Each step that returns true has left the cursor on the record it visits, which is read
        // here.
        while (step())
            seen << ds.FieldByName(u"Qty").AsInteger();
        return seen;
    }
    TClientDataSet ds;
};

TEST_F(RecordWalkTest, CounterWalks)
{
    int i = 0;
    // With no key fields, every record is visited in order.
    EXPECT_EQ(visit([&] { return NextRecord(ds, {}, {}, i); }), (QList<int>{1, 2, 3, 4}));
    EXPECT_EQ(i, 5); // the call that ended the walk moved past the count

    i = 0;
    // Record 3 has GoodsNo 6 and ends the walk, so record 4, which is also 5, is never reached.
    EXPECT_EQ(visit([&] { return NextRecord(ds, QStringLiteral("GoodsNo"), QStringLiteral("5"), i); }),
              (QList<int>{1, 2})); // the run of consecutive records only
    i = 0;
    // NextMatchingRecord skips the mismatch and carries on, reaching record 4.
    EXPECT_EQ(
        visit([&] { return NextMatchingRecord(ds, QStringLiteral("GoodsNo"), QStringLiteral("5"), i); }),
        (QList<int>{1, 2, 4}));
    i = 0;
    // Values pair with fields by position. Records 1 and 2 do not match, record 3 does, and record
    // 4 ends the walk.
    EXPECT_EQ(
        visit([&] { return NextRecord(ds, QStringLiteral("GoodsNo,Color"), QStringLiteral("6,red"), i); }),
        (QList<int>{3}));
    i = 0;
    // No record holds 9, so the first call already returns false.
    EXPECT_EQ(visit([&] { return NextRecord(ds, QStringLiteral("GoodsNo"), QStringLiteral("9"), i); }),
              QList<int>{});

    // Starting one past the count, the backward walk visits the last record first.
    i = ds.RecordCount() + 1;
    EXPECT_EQ(visit([&] { return PriorRecord(ds, {}, {}, i); }), (QList<int>{4, 3, 2, 1}));
}

TEST_F(RecordWalkTest, EmptyDatasetEndsAtOnce)
{
    TClientDataSet empty;
    defineFields(empty, {{"A", TFieldType::Integer}});
    int i = 0;
    // With no records, both directions end on the first call.
    EXPECT_FALSE(NextRecord(empty, {}, {}, i));
    i = 1;
    EXPECT_FALSE(PriorRecord(empty, {}, {}, i));
    TRecordWalk walk(empty);
    // A quiet walk that ends at once must still leave views enabled.
    EXPECT_FALSE(NextRecordNoControls(walk));
    EXPECT_FALSE(empty.ControlsDisabled());
}

TEST_F(RecordWalkTest, QuietWalkKeepsViewsAndHandlerStillAndRestoresThem)
{
    TScrollCounter scrolls(ds);
    {
        TRecordWalk walk(ds);
        QList<int> seen;
        while (NextRecordNoControls(walk)) {
            // During the walk, views are disabled and AfterScroll is cleared.
            EXPECT_TRUE(ds.ControlsDisabled());
            EXPECT_FALSE(ds.AfterScroll);
            // Counter numbers the visited records from 1.
            seen << walk.Counter();
        }
        EXPECT_EQ(seen, (QList<int>{1, 2, 3, 4}));
        // The false step that ends the walk restores both, before walk is destroyed.
        EXPECT_FALSE(ds.ControlsDisabled());
        EXPECT_TRUE(ds.AfterScroll);
    }
    // The count stays 0, so the handler never ran during the walk.
    EXPECT_EQ(scrolls.count, 0);

    TRecordWalk back(ds, QStringLiteral("GoodsNo"), QStringLiteral("5"));
    QList<int> seen;
    while (PriorRecordNoControls(back))
        seen << ds.FieldByName(u"Qty").AsInteger();
    EXPECT_EQ(seen, QList<int>{4}); // the first step is not compared; record 3 ends the walk
    EXPECT_FALSE(ds.ControlsDisabled());
}

TEST_F(RecordWalkTest, LeavingAQuietWalkEarlyRestoresEverything)
{
    TScrollCounter scrolls(ds);
    // By break.
    {
        // Leaving by break keeps views disabled until the walk object goes out of scope.
        TRecordWalk walk(ds);
        while (NextRecordNoControls(walk))
            if (walk.Counter() == 2)
                break;
        EXPECT_TRUE(ds.ControlsDisabled());
    }
    EXPECT_FALSE(ds.ControlsDisabled());
    EXPECT_TRUE(ds.AfterScroll);
    // By exception.
    try {
        // The destructor runs during unwinding and restores the dataset just as after a break.
        TRecordWalk walk(ds);
        while (NextRecordNoControls(walk))
            throw std::runtime_error("stop");
    } catch (const std::runtime_error &) {
    }
    EXPECT_FALSE(ds.ControlsDisabled());
    ASSERT_TRUE(ds.AfterScroll);
    // The handler is attached again and fires on the next move.
    ds.Next();
    EXPECT_EQ(scrolls.count, 1);
}

TEST_F(RecordWalkTest, NestedQuietWalksRestoreInOrder)
{
    TScrollCounter scrolls(ds);
    TRecordWalk outer(ds);
    ASSERT_TRUE(NextRecordNoControls(outer));
    {
        // Ending the inner walk leaves the state as the outer walk set it.
        TRecordWalk inner(ds);
        while (NextRecordNoControls(inner)) {
        }
        EXPECT_TRUE(ds.ControlsDisabled()); // the outer walk still runs
        EXPECT_FALSE(ds.AfterScroll);
    }
    while (NextRecordNoControls(outer)) {
    }
    // Only the end of the outer walk restores views and the handler.
    EXPECT_FALSE(ds.ControlsDisabled());
    EXPECT_TRUE(ds.AfterScroll);
}

TEST_F(RecordWalkTest, LocatingByKeyLists)
{
    QString text;
    // Text keys compare without regard to case, so BLUE finds blue. The Qty of the found record is
    // returned as text, and the cursor stays on that record.
    EXPECT_TRUE(LocateAndReadField(ds, QStringLiteral("GoodsNo,Color"), QStringLiteral("5,BLUE"),
                                   QStringLiteral("Qty"), text));
    EXPECT_EQ(text, QStringLiteral("2"));
    EXPECT_EQ(ds.RecNo(), 2);

    ds.SetRecNo(4);
    EXPECT_FALSE(LocateAndReadField(ds, QStringLiteral("Color"), QStringLiteral("green"),
                                    QStringLiteral("Qty"), text));
    EXPECT_EQ(text, QString());
    EXPECT_EQ(ds.RecNo(), 1); // nothing found: the first record

    // An integer key with a value that is not a number finds nothing and raises nothing.
    EXPECT_FALSE(LocateByFieldList(ds, QStringLiteral("GoodsNo"), QStringLiteral("abc")));
    // An unknown key field finds nothing.
    EXPECT_FALSE(LocateByFieldList(ds, QStringLiteral("Missing"), QStringLiteral("1")));
    EXPECT_FALSE(
        LocateByFieldList(ds, QStringLiteral("GoodsNo,Color"), QStringLiteral("5"))); // counts differ
    // A match moves the cursor to it.
    EXPECT_TRUE(LocateByFieldList(ds, QStringLiteral("GoodsNo"), QStringLiteral("6")));
    EXPECT_EQ(ds.RecNo(), 3);

    // The handler misses the moves and is called once at the end, found or not.
    TScrollCounter scrolls(ds);
    // One found call and one not-found call give two handler calls in all.
    LocateByFieldList(ds, QStringLiteral("GoodsNo"), QStringLiteral("5"));
    LocateByFieldList(ds, QStringLiteral("GoodsNo"), QStringLiteral("x"));
    EXPECT_EQ(scrolls.count, 2);
    EXPECT_FALSE(ds.ControlsDisabled());

    // Empty key lists count as a match.
    EXPECT_TRUE(CheckLocateKeys(ds, {}, {}));
    EXPECT_FALSE(CheckLocateKeys(ds, {QStringLiteral("Qty")}, {QString()})); // Qty is not null here
}

TEST(RecordLocate, FindsAnEmptyIntegerKeyOnANullRecordAndRejectsEmptyFirstKey)
{
    TClientDataSet ds;
    defineFields(ds, {{"Code", TFieldType::String}, {"No", TFieldType::Integer}});
    // Record 1 has an empty Code and a null No; record 2 has abc and 1.
    appendRows(ds, {{QString(), QVariant()}, {QStringLiteral("abc"), 1}});
    ds.First();
    // On record 1, an empty value matches the null integer No.
    EXPECT_TRUE(CheckLocateKeys(ds, {QStringLiteral("No")}, {QString()}));
    // LocateByFieldList counts a record whose first key field is empty as not found.
    EXPECT_FALSE(LocateByFieldList(ds, QStringLiteral("Code"), QString()));
    QString text;
    // LocateByKeys compares Code without regard to case and reads No from the found record.
    EXPECT_TRUE(LocateByKeys(ds, QStringLiteral("Code"), QStringLiteral("ABC"), QStringLiteral("No"), text));
    EXPECT_EQ(text, QStringLiteral("1"));
}

TEST_F(RecordWalkTest, JoinedKeysMatchesAndMoves)
{
    ds.SetRecNo(2);
    // Values are joined with commas in field order.
    EXPECT_EQ(GetFieldListValues(ds, QStringLiteral("GoodsNo,Color")), QStringLiteral("5,blue"));
    // An empty name or an unknown field ends the list, leaving only the values read before it.
    EXPECT_EQ(GetFieldListValues(ds, QStringLiteral("GoodsNo,,Color")), QStringLiteral("5"));
    EXPECT_EQ(GetFieldListValues(ds, QStringLiteral("GoodsNo,Nope,Color")), QStringLiteral("5"));

    TClientDataSet other;
    defineFields(other, {{"GoodsNo", TFieldType::Integer}, {"Color", TFieldType::String}});
    appendRows(other, {{6, QStringLiteral("red")}});
    // The cursor moves to the record whose GoodsNo and Color equal those of the current record of
    // other, here 6 and red.
    EXPECT_TRUE(MatchRecords(ds, other, QStringLiteral("GoodsNo,Color")));
    EXPECT_EQ(ds.RecNo(), 3);

    // Zero leaves the cursor where it was, a number past the count goes to the last record, and a
    // valid number is used as is.
    GoToRecNo(ds, 0);
    EXPECT_EQ(ds.RecNo(), 3);
    GoToRecNo(ds, 99);
    EXPECT_EQ(ds.RecNo(), 4);
    GoToRecNo(ds, 1);
    EXPECT_EQ(ds.RecNo(), 1);

    // Each record compares the two named fields with each other. GoodsNo against Qty pairs 5-1,
    // 5-2, 6-3 and 5-4, so none is equal.
    EXPECT_TRUE(AnyRecordFieldsEqual(ds, QStringLiteral("GoodsNo"), QStringLiteral("GoodsNo")));
    EXPECT_FALSE(AnyRecordFieldsEqual(ds, QStringLiteral("GoodsNo"), QStringLiteral("Qty")));
    ds.SetRecNo(2);
    // The maximum Qty over all records is 4, and the cursor returns to record 2; an unknown field
    // gives 0.
    EXPECT_EQ(GetFieldMaxInteger(ds, QStringLiteral("Qty")), 4);
    EXPECT_EQ(ds.RecNo(), 2);
    EXPECT_EQ(GetFieldMaxInteger(ds, QStringLiteral("Missing")), 0);
}

TEST_F(RecordWalkTest, RecordHashes)
{
    TStringHash hash;
    hash.Add(QStringLiteral("stale"), 9);
    TScrollCounter scrolls(ds);
    // Building replaces the hash's contents, so stale is gone. It stores zero-based record
    // indexes, so 6, found on record 3, maps to 2.
    BuildRecordHash(ds, QStringLiteral("GoodsNo"), hash);
    EXPECT_GT(scrolls.count, 0);                     // this form lets AfterScroll fire
    EXPECT_EQ(hash.ValueOf(QStringLiteral("5")), 0); // the first record of a shared key
    EXPECT_EQ(hash.ValueOf(QStringLiteral("6")), 2);
    EXPECT_EQ(hash.ValueOf(QStringLiteral("stale")), -1);

    scrolls.count = 0;
    // Two key fields make keys of comma-joined values; 5,red maps to index 0, the first of records
    // 1 and 4.
    BuildRecordHashNoControls(ds, QStringLiteral("GoodsNo,Color"), hash);
    EXPECT_EQ(scrolls.count, 0);
    EXPECT_EQ(hash.ValueOf(QStringLiteral("5,red")), 0);

    // Index 2 in the hash moves the cursor to record number 3.
    EXPECT_TRUE(LocateByHash(ds, hash, QStringLiteral("6,red")));
    EXPECT_EQ(ds.RecNo(), 3);
    QString text = QStringLiteral("x");
    // A key missing from the hash clears text.
    EXPECT_FALSE(LocateByHashField(ds, hash, QStringLiteral("7,red"), QStringLiteral("Qty"), text));
    EXPECT_EQ(text, QString());
    EXPECT_TRUE(LocateByHashField(ds, hash, QStringLiteral("5,blue"), QStringLiteral("Qty"), text));
    EXPECT_EQ(text, QStringLiteral("2"));
}

TEST(RecordKeys, KeepRemoveAndCount)
{
    TClientDataSet ds;
    defineFields(ds, {{"K", TFieldType::String}, {"V", TFieldType::Integer}});
    appendRows(ds, {{QStringLiteral("A"), 1},
                    {QStringLiteral("B"), 2},
                    {QStringLiteral("a"), 3},
                    {QStringLiteral("C"), 4}});

    // A and a count as one key. The earlier record A is removed and the later a stays, while the
    // other records keep their order.
    RemoveDuplicateRecords(ds, QStringLiteral("K"));
    EXPECT_EQ(columnTexts(ds, "K"),
              (QStringList{QStringLiteral("B"), QStringLiteral("a"), QStringLiteral("C")}));

    TStringList counts;
    counts.Add(QStringLiteral("b=5"));
    // Existing items are matched without regard to case, so B adds to b=5. New keys are appended
    // with the text of their first record.
    EXPECT_TRUE(CountRecordsByKey(ds, QStringLiteral("K"), counts));
    EXPECT_TRUE(CountRecordsByKey(ds, QStringLiteral("K"), counts)); // counts add up
    // After two calls, b is 5 plus 1 plus 1, while a and C are each 1 plus 1.
    EXPECT_EQ(counts.ToStringList(),
              (QStringList{QStringLiteral("b=7"), QStringLiteral("a=2"), QStringLiteral("C=2")}));

    TStringList keep;
    keep.Add(QStringLiteral("c"));
    keep.Add(QStringLiteral("B"));
    TScrollCounter scrolls(ds);
    // Keys found in keep without regard to case are kept, so a is deleted. Afterwards the cursor
    // is on record 1, the handler has not fired and views are enabled.
    KeepRecordsInList(ds, QStringLiteral("K"), keep);
    EXPECT_EQ(columnTexts(ds, "K"), (QStringList{QStringLiteral("B"), QStringLiteral("C")}));
    EXPECT_EQ(ds.RecNo(), 1);
    EXPECT_EQ(scrolls.count, 0);
    EXPECT_FALSE(ds.ControlsDisabled());
}

TEST(RecordKeys, CountRecordsByKeyFromEmpty)
{
    // Whole numbers of both widths, nulls among them, and a filtered view; the items in the
    // order their keys first come, as a text key counts them.
    for (const TFieldType type : {TFieldType::Integer, TFieldType::Largeint, TFieldType::String}) {
        SCOPED_TRACE(int(type));
        TClientDataSet ds;
        defineFields(ds, {{"K", type}, {"V", TFieldType::Integer}});
        // The keys are 2, 1, null, 2, -7, 1, null, 9. Nulls count under an empty key, and items
        // come in order of first appearance.
        appendRows(ds, {{2, 0}, {1, 0}, {QVariant(), 0}, {2, 1}, {-7, 0}, {1, 0}, {QVariant(), 0}, {9, 1}});
        TStringList counts;
        EXPECT_TRUE(CountRecordsByKey(ds, QStringLiteral("K"), counts));
        EXPECT_EQ(counts.ToStringList(), (QStringList{"2=2", "1=2", "=2", "-7=1", "9=1"}));
        // The filter hides the two rows with V = 1, the second 2 and the 9, so 2 drops to 1 and 9
        // disappears.
        ds.SetFilter(QStringLiteral("V = 0"));
        ds.SetFiltered(true);
        TStringList filtered;
        EXPECT_TRUE(CountRecordsByKey(ds, QStringLiteral("K"), filtered));
        EXPECT_EQ(filtered.ToStringList(), (QStringList{"2=1", "1=2", "=2", "-7=1"}));
    }
}

TEST(RecordKeys, MergeIntoDataSet)
{
    TClientDataSet source;
    defineFields(source, {{"Key", TFieldType::Integer},
                          {"Amount", TFieldType::Currency},
                          {"Note", TFieldType::String},
                          {"Other", TFieldType::String}});
    // Key 1 has amounts 2, 3 and null with notes x, y and empty; key 2 has one amount and the note
    // z.
    appendRows(source,
               {{1, QVariant::fromValue(TCurrency::fromInt(2)), QStringLiteral("x"), QStringLiteral("o")},
                {2, QVariant::fromValue(TCurrency::fromRaw(5)), QStringLiteral("z"), QVariant()},
                {1, QVariant::fromValue(TCurrency::fromInt(3)), QStringLiteral("y"), QVariant()},
                {1, QVariant(), QString(), QVariant()}});
    source.SetRecNo(2);
    TRecordSet target;
    // The target gets the key field and the merge fields, but not Other, with one record per key
    // in order of first appearance. Amounts are summed per key, and notes are joined with spaces.
    MergeIntoDataSet(target, source, QStringLiteral("Key"), QStringLiteral("Amount,Note"));
    // The source cursor is back on record 2 afterwards.
    EXPECT_EQ(source.RecNo(), 2);
    EXPECT_EQ(target.FieldNames(),
              (QStringList{QStringLiteral("Key"), QStringLiteral("Amount"), QStringLiteral("Note")}));
    EXPECT_EQ(columnTexts(target, "Key"), (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
    EXPECT_EQ(columnTexts(target, "Amount"), (QStringList{QStringLiteral("5"), QStringLiteral("0.0005")}));
    // A null amount adds nothing; an empty note joins as an empty word.
    EXPECT_EQ(columnTexts(target, "Note"), (QStringList{QStringLiteral("x y "), QStringLiteral("z")}));
}

} // namespace
