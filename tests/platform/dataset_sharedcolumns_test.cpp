// Copies of a column share its buffers until one side writes. An opened order keeps its
// detail rows three times over (the rows edited, their mirror of previous values and the
// rows as loaded that a save sends), so a write that reached the buffers without taking its
// own first would show in the other two: a save would send an edit as the original, and the
// mirror would no longer hold the previous value. Each case below is one kind of write, made
// once on the copy and once on the column copied from; the side not written must read what
// it read before, value for value.
#include "platform/dataset/clientdataset.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using TCells = std::vector<std::string>;

// A cell as plain text: the stored number (Currency raw ×10^4, Decimal unscaled), 0/1 for a
// Boolean, the bytes of a text; "null" for a null cell.
std::string cellText(const TColumn &c, uint32_t row)
{
    // The null bit is read before the storage switch, so a null row reads "null" in every storage
    // class; row 2 of each loaded column comes out this way.
    if (c.isNull(row))
        return "null";
    switch (c.storage()) {
    case TStorageClass::Int32:
        return std::to_string(c.int32At(row));
    case TStorageClass::Int64:
    case TStorageClass::Currency:
        return std::to_string(c.int64At(row));
    case TStorageClass::Bool:
        return c.boolAt(row) ? "1" : "0";
    case TStorageClass::Double:
        // QString::number gives the short form of the double, so 2.25 reads "2.25" and 8.0 reads
        // "8", which is how the expected cells are written.
        return QString::number(c.doubleAt(row)).toStdString();
    case TStorageClass::Decimal:
        // The int64_t conversion gives the unscaled number, so setDecimal(0, 31416) reads back as
        // "31416", not as a text with a point.
        return std::to_string(int64_t(c.decimalAt(row)));
    case TStorageClass::Text:
    case TStorageClass::Bytes:
        return std::string(c.textAt(row));
    }
    // Reached only for a storage value outside the listed cases; such a cell compares as an empty
    // string.
    return {};
}

// The whole column becomes one vector, so a single EXPECT_EQ checks every row, and a changed row
// count shows up as a size mismatch.
TCells cells(const TColumn &c)
{
    TCells out;
    for (uint32_t r = 0; r < c.size(); ++r)
        out.push_back(cellText(c, r));
    return out;
}

// Three rows of each storage class, the last one null.
TColumn loadedColumn(TStorageClass storage)
{
    // The second argument is 4 only for Decimal, which is what lets 31416 stand for 3.1416 below.
    TColumn c(storage, storage == TStorageClass::Decimal ? 4 : 0);
    // The rows exist before any value is set; row 2 is never set in any case, which is why it
    // reads "null".
    c.resize(3);
    switch (storage) {
    case TStorageClass::Int32:
        c.setInt32(0, 7);
        c.setInt32(1, -3);
        break;
    case TStorageClass::Int64:
        c.setInt64(0, 5000000000LL);
        c.setInt64(1, -1);
        break;
    case TStorageClass::Currency:
        c.setInt64(0, 15000); // 1.5
        c.setInt64(1, 20000); // 2
        break;
    case TStorageClass::Bool:
        c.setBool(0, true);
        c.setBool(1, false);
        break;
    case TStorageClass::Double:
        c.setDouble(0, 2.25);
        c.setDouble(1, -0.5);
        break;
    case TStorageClass::Decimal:
        c.setDecimal(0, 31416); // 3.1416
        c.setDecimal(1, -5);
        break;
    case TStorageClass::Text:
    case TStorageClass::Bytes:
        // "Old" is left behind as garbage: compaction has something to do.
        c.setText(0, "Old");
        // Writing row 0 a second time leaves the 3 bytes of "Old" behind, the garbage count that
        // the compaction test asserts.
        c.setText(0, "Red");
        c.setText(1, "Blue");
        break;
    }
    return c;
}

// The expected loaded cells are written out by hand rather than read from a column, so a write
// that leaked into a shared buffer cannot change the expectation along with it.
TCells loadedCells(TStorageClass storage)
{
    switch (storage) {
    case TStorageClass::Int32:
        return {"7", "-3", "null"};
    case TStorageClass::Int64:
        return {"5000000000", "-1", "null"};
    case TStorageClass::Currency:
        return {"15000", "20000", "null"};
    case TStorageClass::Bool:
        return {"1", "0", "null"};
    case TStorageClass::Double:
        return {"2.25", "-0.5", "null"};
    case TStorageClass::Decimal:
        return {"31416", "-5", "null"};
    case TStorageClass::Text:
    case TStorageClass::Bytes:
        return {"Red", "Blue", "null"};
    }
    return {};
}

// One kind of write: its name for the trace, the storage class of the column it starts from, the
// write itself, and the cells the written side must read afterwards.
struct TColumnWrite {
    const char *name;
    TStorageClass storage;
    std::function<void(TColumn &)> write;
    TCells written; // the written side afterwards
};

// 5000 bytes, far longer than any loaded text, so setting it forces the text storage to grow; the
// compaction test writes it 40 times over.
const std::string LongText(5000, 'x');

std::vector<TColumnWrite> columnWrites()
{
    using S = TStorageClass;
    // This source column and the one below are captured by copy into the lambdas that copy values
    // from them.
    TColumn white(S::Text);
    white.resize(1);
    white.setText(0, "White");
    TColumn eleven(S::Int32);
    eleven.resize(1);
    eleven.setInt32(0, 11);
    // Besides the setters, the cases write through the raw accessors (int32Data, nullWords, arena,
    // spans), so any accessor that hands out writable memory has to stop sharing before it
    // returns.
    return {
        {"Int32 value", S::Int32, [](TColumn &c) { c.setInt32(1, 99); }, {"7", "99", "null"}},
        {"Int64 value", S::Int64, [](TColumn &c) { c.setInt64(0, 42); }, {"42", "-1", "null"}},
        {"Currency value into a null row", S::Currency, [](TColumn &c) { c.setInt64(2, 30000); },
         {"15000", "20000", "30000"}},
        {"Boolean value", S::Bool, [](TColumn &c) { c.setBool(1, true); }, {"1", "1", "null"}},
        {"Double value", S::Double, [](TColumn &c) { c.setDouble(0, 8); }, {"8", "-0.5", "null"}},
        {"Decimal value", S::Decimal, [](TColumn &c) { c.setDecimal(1, 7); }, {"31416", "7", "null"}},
        {"text value", S::Text, [](TColumn &c) { c.setText(0, "Green"); }, {"Green", "Blue", "null"}},
        {"bytes value", S::Bytes, [](TColumn &c) { c.setText(1, std::string("\x01\x02", 2)); },
         {"Red", std::string("\x01\x02", 2), "null"}},
        {"text growing past the arena's room", S::Text, [](TColumn &c) { c.setText(1, LongText); },
         {"Red", LongText, "null"}},
        {"number set null", S::Int32, [](TColumn &c) { c.setNull(0); }, {"null", "-3", "null"}},
        {"text set null", S::Text, [](TColumn &c) { c.setNull(1); }, {"Red", "null", "null"}},
        {"text shared with another row", S::Text, [](TColumn &c) { c.shareText(2, 0); }, {"Red", "Blue", "Red"}},
        {"text copied from another column", S::Text, [white](TColumn &c) { c.copyValue(2, white, 0); },
         {"Red", "Blue", "White"}},
        {"number copied from another column", S::Int32, [eleven](TColumn &c) { c.copyValue(0, eleven, 0); },
         {"11", "-3", "null"}},
        {"rows added", S::Int32,
         [](TColumn &c) {
             // Growing a shared column must not grow the other side; the new row 3 starts null and
             // is then set to 5, while the other side keeps 3 rows.
             c.resize(4);
             c.setInt32(3, 5);
         },
         {"7", "-3", "null", "5"}},
        {"rows dropped", S::Text, [](TColumn &c) { c.resize(1); }, {"Red"}},
        {"cleared", S::Text, [](TColumn &c) { c.clear(); }, {}},
        {"cleared and filled again", S::Text,
         [](TColumn &c) {
             // Clearing and then resizing has to bring back null rows rather than old values: row
             // 1 reads "null", not "Blue".
             c.clear();
             c.resize(2);
             c.setText(0, "A");
         },
         {"A", "null"}},
        {"room reserved, then a row added", S::Decimal,
         [](TColumn &c) {
             // reserve changes only the room, so afterwards resize adds a row 3 that reads null;
             // the other side still has 3 rows and loaded values.
             c.reserve(100);
             c.resize(4);
         },
         {"31416", "-5", "null", "null"}},
        {"rows of itself in another order, bytes kept", S::Text,
         [](TColumn &c) { c.assignRows(c, {2, 1, 0}, true); }, {"null", "Blue", "Red"}},
        {"rows of itself in another order, bytes copied", S::Text,
         [](TColumn &c) { c.assignRows(c, {1, 1}, false); }, {"Blue", "Blue"}},
        {"number rows of itself in another order", S::Double,
         [](TColumn &c) { c.assignRows(c, {1, 0}, true); }, {"-0.5", "2.25"}},
        {"its own rows appended", S::Int32, [](TColumn &c) { c.appendRows(c); },
         {"7", "-3", "null", "7", "-3", "null"}},
        {"its own texts appended", S::Text, [](TColumn &c) { c.appendRows(c); },
         {"Red", "Blue", "null", "Red", "Blue", "null"}},
        {"raw numbers", S::Int32, [](TColumn &c) { c.int32Data()[0] = 1; }, {"1", "-3", "null"}},
        {"raw Int64 numbers", S::Int64, [](TColumn &c) { c.int64Data()[1] = 2; }, {"5000000000", "2", "null"}},
        {"raw Booleans", S::Bool, [](TColumn &c) { c.boolData()[1] = 1; }, {"1", "1", "null"}},
        {"raw doubles", S::Double, [](TColumn &c) { c.doubleData()[0] = 4; }, {"4", "-0.5", "null"}},
        {"raw decimals", S::Decimal, [](TColumn &c) { c.decimalData()[0] = 1; }, {"1", "-5", "null"}},
        {"raw null bits", S::Int32, [](TColumn &c) { c.nullWords()[0] |= 1; }, {"null", "-3", "null"}},
        {"raw text bytes", S::Text, [](TColumn &c) { c.arena()[c.spans()[0].offset] = 'B'; },
         {"Bed", "Blue", "null"}},
        {"raw text spans", S::Text, [](TColumn &c) { c.spans()[1] = c.spans()[0]; }, {"Red", "Red", "null"}},
        {"moved away", S::Text, [](TColumn &c) { TColumn taken = std::move(c); }, {}},
        {"moved onto", S::Text, [white](TColumn &c) { c = TColumn(white); }, {"White"}},
    };
}

TEST(SharedColumn, AWriteToOneCopyIsNeverSeenInTheOthers)
{
    for (const TColumnWrite &w : columnWrites()) {
        // Each write is made from both sides, because the column copied from has to stop sharing
        // just as the copy does; the copy alone would not test that.
        for (bool writeTheCopy : {true, false}) {
            SCOPED_TRACE(std::string(w.name) + (writeTheCopy ? ", written in the copy" : ", written in the first"));
            TColumn first = loadedColumn(w.storage);
            TColumn copy = first;
            TColumn third = first; // the rows as loaded, beside the rows and their mirror
            // Without this precondition every case would pass even if copies never shared, since
            // there would be nothing to keep apart.
            ASSERT_TRUE(copy.sharesBuffersWith(first)) << "a copy shares until written";
            TColumn &written = writeTheCopy ? copy : first;
            TColumn &other = writeTheCopy ? first : copy;
            w.write(written);
            EXPECT_EQ(cells(written), w.written);
            EXPECT_EQ(cells(other), loadedCells(w.storage));
            EXPECT_EQ(cells(third), loadedCells(w.storage));
            // Only the written side leaves the shared buffers.
            EXPECT_FALSE(written.sharesBuffersWith(other));
            // The two sides not written keep sharing with each other, so a write takes a private
            // copy for the writer alone.
            EXPECT_TRUE(third.sharesBuffersWith(other)) << "the sides not written go on sharing";
            // The side not written still writes on its own, and the written one does not see it.
            if (other.storage() == TStorageClass::Text) {
                other.setText(0, "Later");
                EXPECT_EQ(cellText(other, 0), "Later");
                EXPECT_EQ(cellText(third, 0), "Red");
                // The guard is needed because the written side can be left with no rows (cleared,
                // moved away), and front() of an empty vector must not be read.
                if (written.size() > 0)
                    EXPECT_EQ(cellText(written, 0), w.written.front());
            }
        }
    }
}

// Compaction moves texts within the buffers, so values alone would not tell a shared arena
// compacted under the other side: its garbage count does.
TEST(SharedColumn, CompactingOneCopyLeavesTheOthersGarbageAndTexts)
{
    TColumn first = loadedColumn(TStorageClass::Text);
    // Three bytes of garbage, from the first value set on row 0 in loadedColumn.
    ASSERT_EQ(first.garbageBytes(), 3u); // "Old"
    TColumn copy = first;
    // Only the copy is compacted, so the copy must stop sharing the text storage before moving any
    // text.
    copy.compactArena();
    EXPECT_EQ(copy.garbageBytes(), 0u);
    // After compaction, 3 + 4 = 7 bytes remain.
    EXPECT_EQ(copy.textBytes(), 7u); // "Red" + "Blue"
    EXPECT_EQ(first.garbageBytes(), 3u);
    // 10 = 3 + 3 + 4: the first still counts its garbage, which it could not do if the compaction
    // had run in its storage.
    EXPECT_EQ(first.textBytes(), 10u);
    EXPECT_EQ(cells(first), (TCells{"Red", "Blue", "null"}));
    EXPECT_EQ(cells(copy), (TCells{"Red", "Blue", "null"}));

    // Edited in a loop, a copy compacts on its own and the first keeps its texts.
    TColumn edited = first;
    // Each pass replaces row 1 with about 5002 bytes; 40 passes without compaction would hold
    // about 200000 bytes.
    for (int i = 0; i < 40; ++i)
        edited.setText(1, LongText + std::to_string(i));
    EXPECT_EQ(cellText(edited, 1), LongText + "39");
    // Staying under 15000 bytes shows that the edited copy compacted on its own while growing.
    EXPECT_LT(edited.textBytes(), 3 * LongText.size());
    EXPECT_EQ(cells(first), (TCells{"Red", "Blue", "null"}));
    EXPECT_EQ(first.textBytes(), 10u);
}

// ---- data sets -------------------------------------------------------------------------------

// The rows of a set's view, a row as its cells' texts joined by "|" (a null cell empty).
std::vector<QString> rowsOf(TClientDataSet &ds)
{
    std::vector<QString> out;
    // An inactive set yields no rows, which compares equal to an empty expected view such as the
    // "emptied" case.
    if (!ds.Active())
        return out;
    for (int pos = 0; pos < ds.ViewCount(); ++pos) {
        QStringList row;
        for (int f = 0; f < ds.FieldCount(); ++f)
            row << ds.TextAt(pos, f);
        out.push_back(row.join(u'|'));
    }
    return out;
}

// The empty fields of the third row are the ones loadRows leaves unset; Currency 1.5 and 2 print
// without trailing zeros.
const std::vector<QString> LoadedRows = {
    QStringLiteral("1|1.5|Red|first|True"),
    QStringLiteral("2|2|Blue|second|False"),
    QStringLiteral("3||Green||"),
};

// Three rows as an order's detail has them after its opening: no change logged.
void loadRows(TClientDataSet &ds)
{
    ds.FieldDefs().Add("Id", TFieldType::Integer);
    ds.FieldDefs().Add("Qty", TFieldType::Currency);
    ds.FieldDefs().Add("Name", TFieldType::WideString, 40);
    ds.FieldDefs().Add("Note", TFieldType::WideMemo);
    ds.FieldDefs().Add("Done", TFieldType::Boolean);
    ds.CreateDataSet();
    // A null qty, note or done leaves that field unset, so it stays null and shows empty in the
    // row text.
    const auto add = [&ds](int id, const char *qty, const char *name, const char *note, const char *done) {
        ds.Append();
        ds.FieldByName("Id").SetAsInteger(id);
        if (qty)
            ds.FieldByName("Qty").SetAsString(QString::fromLatin1(qty));
        ds.FieldByName("Name").SetAsString(QString::fromLatin1(name));
        if (note)
            ds.FieldByName("Note").SetAsString(QString::fromLatin1(note));
        if (done)
            ds.FieldByName("Done").SetAsString(QString::fromLatin1(done));
        ds.Post();
    };
    add(1, "1.5", "Red", "first", "True");
    add(2, "2", "Blue", "second", "False");
    add(3, nullptr, "Green", nullptr, nullptr);
    // Merging the log makes the three appends the loaded state: ChangeCount is 0 and Data() is the
    // packet as loaded, which the tests compare against.
    ds.MergeChangeLog();
    ds.First();
}

// recNo counts from 1: editField(ds, 1, ...) changes the first row in the view.
void editField(TClientDataSet &ds, int recNo, const char *field, const QVariant &value)
{
    ds.SetRecNo(recNo);
    ds.Edit();
    ds.FieldByName(QString::fromLatin1(field)).SetAsVariant(value);
    ds.Post();
}

// One kind of set write, with the written set's whole view expected afterwards.
struct TSetWrite {
    const char *name;
    std::function<void(TClientDataSet &)> write;
    std::vector<QString> written; // the written set's view afterwards
};

std::vector<TSetWrite> setWrites()
{
    // 3000 characters, long enough to make the memo column grow its text storage.
    const QString longNote(3000, u'n');
    return {
        {"integer edited and posted", [](TClientDataSet &ds) { editField(ds, 2, "Id", 20); },
         {LoadedRows[0], QStringLiteral("20|2|Blue|second|False"), LoadedRows[2]}},
        {"currency edited", [](TClientDataSet &ds) { editField(ds, 3, "Qty", QStringLiteral("4.25")); },
         {LoadedRows[0], LoadedRows[1], QStringLiteral("3|4.25|Green||")}},
        {"text edited", [](TClientDataSet &ds) { editField(ds, 1, "Name", QStringLiteral("Pink")); },
         {QStringLiteral("1|1.5|Pink|first|True"), LoadedRows[1], LoadedRows[2]}},
        {"memo grown long", [longNote](TClientDataSet &ds) { editField(ds, 2, "Note", longNote); },
         {LoadedRows[0], QStringLiteral("2|2|Blue|") + longNote + QStringLiteral("|False"), LoadedRows[2]}},
        {"Boolean set", [](TClientDataSet &ds) { editField(ds, 3, "Done", true); },
         {LoadedRows[0], LoadedRows[1], QStringLiteral("3||Green||True")}},
        {"value cleared to null", [](TClientDataSet &ds) { editField(ds, 1, "Note", QVariant()); },
         {QStringLiteral("1|1.5|Red||True"), LoadedRows[1], LoadedRows[2]}},
        {"value set through the set by name",
         [](TClientDataSet &ds) {
             ds.SetRecNo(2);
             ds.Edit();
             ds.SetFieldValue(QStringLiteral("Name"), QStringLiteral("Navy"));
             ds.Post();
         },
         {LoadedRows[0], QStringLiteral("2|2|Navy|second|False"), LoadedRows[2]}},
        {"edit cancelled",
         [](TClientDataSet &ds) {
             ds.SetRecNo(1);
             ds.Edit();
             ds.FieldByName("Name").SetAsString(QStringLiteral("Gone"));
             // The edit is never posted, so even the written set must read LoadedRows again.
             ds.Cancel();
         },
         LoadedRows},
        {"row inserted before the first",
         [](TClientDataSet &ds) {
             ds.First();
             ds.Insert();
             // Only Id is set, so the other four fields are null and the row reads "0||||".
             ds.FieldByName("Id").SetAsInteger(0);
             ds.Post();
         },
         {QStringLiteral("0||||"), LoadedRows[0], LoadedRows[1], LoadedRows[2]}},
        {"row appended",
         [](TClientDataSet &ds) {
             ds.Append();
             ds.FieldByName("Id").SetAsInteger(4);
             ds.FieldByName("Name").SetAsString(QStringLiteral("Black"));
             ds.Post();
         },
         {LoadedRows[0], LoadedRows[1], LoadedRows[2], QStringLiteral("4||Black||")}},
        {"row deleted",
         [](TClientDataSet &ds) {
             ds.SetRecNo(2);
             ds.Delete();
         },
         {LoadedRows[0], LoadedRows[2]}},
        {"edited row deleted: it shows its values as loaded again",
         [](TClientDataSet &ds) {
             editField(ds, 2, "Name", QStringLiteral("Teal"));
             ds.SetRecNo(2);
             ds.Delete();
         },
         {LoadedRows[0], LoadedRows[2]}},
        {"row deleted without logging",
         [](TClientDataSet &ds) {
             // With logging off, the delete leaves no change-log entry; the other set must still
             // keep the row.
             ds.SetLogChanges(false);
             ds.SetRecNo(1);
             ds.Delete();
         },
         {LoadedRows[1], LoadedRows[2]}},
        {"emptied", [](TClientDataSet &ds) { ds.EmptyDataSet(); }, {}},
        {"edits cancelled as a whole",
         [](TClientDataSet &ds) {
             editField(ds, 1, "Qty", QStringLiteral("9"));
             ds.SetRecNo(3);
             ds.Delete();
             // CancelUpdates takes back both the edit and the delete, so the view is LoadedRows
             // again, read back from the originals kept when the rows were first written.
             ds.CancelUpdates();
         },
         LoadedRows},
        {"change log merged",
         [](TClientDataSet &ds) {
             editField(ds, 1, "Qty", QStringLiteral("9"));
             ds.SetRecNo(2);
             ds.Delete();
             // Merging makes the edit and the delete the written set's loaded state; the other set
             // still has 1.5 and the Blue row.
             ds.MergeChangeLog();
         },
         {QStringLiteral("1|9|Red|first|True"), LoadedRows[2]}},
        {"record reverted",
         [](TClientDataSet &ds) {
             editField(ds, 2, "Name", QStringLiteral("Cyan"));
             editField(ds, 1, "Name", QStringLiteral("Lime"));
             ds.SetRecNo(2);
             // Only row 2's Cyan is reverted; Lime on row 1 stays.
             ds.RevertRecord();
         },
         {QStringLiteral("1|1.5|Lime|first|True"), LoadedRows[1], LoadedRows[2]}},
        {"sorted, then the first in that order edited",
         [](TClientDataSet &ds) {
             // Sorted by Name, the view runs Blue, Green, Red, so recNo 1 is Id 2; renamed Azure,
             // it still sorts first, giving the expected order 2, 3, 1.
             ds.SetIndexFieldNames(QStringLiteral("Name"));
             editField(ds, 1, "Name", QStringLiteral("Azure"));
         },
         {QStringLiteral("2|2|Azure|second|False"), LoadedRows[2], LoadedRows[0]}},
        {"sorted by a named index, descending",
         [](TClientDataSet &ds) {
             // With this index active, the expected view runs Id 3, 2, 1.
             ds.AddIndex(QStringLiteral("byId"), QStringLiteral("Id"), {}, QStringLiteral("Id"));
             ds.SetIndexName(QStringLiteral("byId"));
         },
         {LoadedRows[2], LoadedRows[1], LoadedRows[0]}},
        {"rows of another set appended",
         [](TClientDataSet &ds) {
             TClientDataSet more;
             more.FieldDefs().Add("Id", TFieldType::Integer);
             more.FieldDefs().Add("Name", TFieldType::WideString, 40);
             more.CreateDataSet();
             more.Append();
             more.FieldByName("Id").SetAsInteger(5);
             more.FieldByName("Name").SetAsString(QStringLiteral("Olive"));
             more.Post();
             // more has only Id and Name, at positions other than ds's; the expected "5||Olive||"
             // puts Olive under Name and leaves the fields that more lacks null.
             ds.AppendRowsFrom(more);
         },
         {LoadedRows[0], LoadedRows[1], LoadedRows[2], QStringLiteral("5||Olive||")}},
        {"column written directly, as the fills after a load do",
         [](TClientDataSet &ds) {
             // With logging off, these writes go straight into the column, so ColumnForDirectWrite
             // has to hand back a column that no longer shares with the other set.
             ds.SetLogChanges(false);
             const int name = ds.FieldDefs().IndexOf(QStringLiteral("Name"));
             ds.ColumnForDirectWrite(name).setText(2, "Amber");
             // shareText(1, 0) makes row 1 read row 0's "Red" and replaces its "Blue".
             ds.ColumnForDirectWrite(name).shareText(1, 0);
         },
         {LoadedRows[0], QStringLiteral("2|2|Red|second|False"), QStringLiteral("3||Amber||")}},
        {"text edited in a loop until the column compacts",
         [longNote](TClientDataSet &ds) {
             // Twenty long rewrites of one memo, so the column compacts while it is no longer
             // shared; the last value, longNote + "19", is the one expected.
             for (int i = 0; i < 20; ++i)
                 editField(ds, 3, "Note", longNote + QString::number(i));
         },
         {LoadedRows[0], LoadedRows[1], QStringLiteral("3||Green|") + longNote + QStringLiteral("19|")}},
        {"packet loaded over it",
         [](TClientDataSet &ds) {
             TClientDataSet other;
             other.FieldDefs().Add("Id", TFieldType::Integer);
             other.CreateDataSet();
             other.Append();
             other.FieldByName("Id").SetAsInteger(8);
             other.Post();
             // The packet replaces the schema as well as the rows: the written set ends with the
             // single field Id, while the other set keeps all five fields.
             ds.SetData(other.Data());
         },
         {QStringLiteral("8")}},
    };
}

// The set's rows handed to a second set (as the order screen makes the mirror of its detail)
// and kept aside (as the rows as loaded are kept for a save): a write to either set is seen
// in neither the other nor what was kept.
TEST(SharedColumn, AWriteToOneDataSetIsNeverSeenInItsMirrorOrTheRowsAsLoaded)
{
    for (const TSetWrite &w : setWrites()) {
        for (bool writeTheMirror : {false, true}) {
            SCOPED_TRACE(std::string(w.name) + (writeTheMirror ? ", written in the mirror" : ", written in the rows"));
            TClientDataSet rows, mirror;
            loadRows(rows);
            // The mirror is loaded from a copy of the rows' storage, so its columns share the
            // rows' buffers, as checked just below.
            TDataSetStorage handed = rows.Storage();
            mirror.LoadStorage(std::move(handed));
            // A third holder of the same buffers, standing for the rows as loaded that a save
            // sends.
            const TDataSetStorage kept = rows.Storage();
            const QByteArray loadedPacket = rows.Data();
            for (size_t f = 0; f < kept.columns.size(); ++f)
                ASSERT_TRUE(mirror.Storage().columns[f].sharesBuffersWith(rows.Storage().columns[f])) << f;
            TClientDataSet &written = writeTheMirror ? mirror : rows;
            TClientDataSet &other = writeTheMirror ? rows : mirror;
            w.write(written);
            EXPECT_EQ(rowsOf(written), w.written);
            EXPECT_EQ(rowsOf(other), LoadedRows);
            // Writes made on one side must not put entries into the other side's change log
            // either.
            EXPECT_EQ(other.ChangeCount(), 0);
            TClientDataSet asLoaded;
            // LoadStorage takes its argument by rvalue and kept is const, so a fresh copy is moved
            // in; kept itself stays shared for nothing else to touch.
            TDataSetStorage keptCopy = kept;
            asLoaded.LoadStorage(std::move(keptCopy));
            EXPECT_EQ(rowsOf(asLoaded), LoadedRows);
            // Comparing the serialized packets byte for byte also catches differences that the row
            // texts would hide.
            EXPECT_EQ(other.Data(), loadedPacket);
            EXPECT_EQ(asLoaded.Data(), loadedPacket);
        }
    }
}

// The change log keeps a row's values as loaded when it is first edited; with every row
// kept at once those originals share the columns too, and the edits that follow must not
// reach them: the delta's original values and a cancel both read them.
TEST(SharedColumn, OriginalsKeptForEveryRowStayAsLoadedThroughEdits)
{
    TClientDataSet ds;
    loadRows(ds);
    // Physical row numbers of every row in the view, which are what the direct-write calls take.
    std::vector<uint32_t> all;
    for (int pos = 0; pos < ds.ViewCount(); ++pos)
        all.push_back(ds.PhysicalRowAt(pos));
    // The originals for every row are kept before any direct write; they share the columns too, so
    // the writes below have to leave them untouched.
    ds.KeepOriginalsForDirectWrite(all);
    const int name = ds.FieldDefs().IndexOf(QStringLiteral("Name"));
    const int qty = ds.FieldDefs().IndexOf(QStringLiteral("Qty"));
    ds.ColumnForDirectWrite(name).setText(all[0], "Plum");
    // 70000 raw Currency is 7, so the third row reads "3|7|Green||".
    ds.ColumnForDirectWrite(qty).setInt64(all[2], 70000);
    // All three rows are marked as written, so ChangeCount is 3 even though the second row kept
    // its values.
    ds.MarkDirectlyWritten(all);
    EXPECT_EQ(rowsOf(ds), (std::vector<QString>{QStringLiteral("1|1.5|Plum|first|True"), LoadedRows[1],
                                                 QStringLiteral("3|7|Green||")}));
    EXPECT_EQ(ds.ChangeCount(), 3);
    TClientDataSet original;
    // The originals as a packet, loaded into a fresh set, must read exactly as loaded.
    original.SetData(ds.OriginalData());
    EXPECT_EQ(rowsOf(original), LoadedRows);
    // Cancelling restores the rows from those same originals.
    ds.CancelUpdates();
    EXPECT_EQ(rowsOf(ds), LoadedRows);
}

} // namespace
