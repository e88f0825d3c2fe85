/*
 * Exercises the dataset helper functions on client datasets and record sets. These helpers sort,
 * sum, compute percentages, copy, compare, swap, look up values and map records to object
 * properties. A recurring rule is that a helper which walks the rows puts back the current record,
 * the filter, the enabled controls and the AfterScroll handler. It also fires no scroll events on
 * the way. Most helpers are run against the same fixture: three rows named b, a and c, with Amount
 * 10, 20 and 70, and record 2 current.
 */
#include "foundation/datasetfunctions.h"

#include "platform/dataset/recordset.h"
#include "tests/foundation/testdatasets.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class DataSetFunctionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        defineFields(ds, {{"Name", TFieldType::String},
                          {"Amount", TFieldType::Currency},
                          {"Qty", TFieldType::Integer},
                          {"Flag", TFieldType::Boolean},
                          {"Day", TFieldType::DateTime},
                          {"Pct", TFieldType::Currency}});
        // Row "a" leaves Day null and every row leaves Flag and Pct null, which the maxima and
        // empty-field checks rely on.
        appendRows(ds, {{QStringLiteral("b"), money(10), 2, QVariant(), EncodeDateTime(2022, 1, 3)},
                        {QStringLiteral("a"), money(20), 1, QVariant(), QVariant()},
                        {QStringLiteral("c"), money(70), 3, QVariant(), EncodeDateTime(2022, 5, 1, 8)}});
        ds.SetRecNo(2);
    }
    // Builds a whole-unit currency QVariant so that Currency fields receive exact values.
    static QVariant money(int64_t whole) { return QVariant::fromValue(TCurrency::fromInt(whole)); }
    TClientDataSet ds;
};

// On a client dataset, SortDataSet keeps one index named SortIndexName. Its Fields are the names
// joined by ';', and any field marked "desc" is also listed in DescFields. On a TRecordSet the
// same text becomes a Sort string with explicit ASC or DESC for each field.
TEST_F(DataSetFunctionsTest, SortDataSetKeepsOneOrderByIndex)
{
    SortDataSet(ds, QStringLiteral("Name"));
    EXPECT_EQ(ds.IndexName(), SortIndexName);
    ASSERT_EQ(ds.IndexDefs().size(), 1u);
    EXPECT_EQ(ds.IndexDefs()[0].Fields, QStringLiteral("Name"));
    EXPECT_EQ(columnTexts(ds, "Name"), (QStringList{"a", "b", "c"}));

    SortDataSet(ds, QStringLiteral("Amount desc,Name"));
    ASSERT_EQ(ds.IndexDefs().size(), 1u); // replaced, never two
    EXPECT_EQ(ds.IndexDefs()[0].Fields, QStringLiteral("Amount;Name"));
    EXPECT_EQ(ds.IndexDefs()[0].DescFields, QStringLiteral("Amount"));
    EXPECT_EQ(columnTexts(ds, "Name"), (QStringList{"c", "a", "b"}));

    ClearDataSetSort(ds);
    EXPECT_TRUE(ds.IndexDefs().empty());
    // Without the index, rows fall back to their insertion order b, a, c.
    EXPECT_EQ(columnTexts(ds, "Name"), (QStringList{"b", "a", "c"}));

    TRecordSet rs;
    CopyDataSetWith(ds, rs);
    SortDataSet(rs, QStringLiteral("Amount desc,Name"));
    EXPECT_EQ(rs.Sort(), QStringLiteral("Amount DESC,Name ASC"));
    EXPECT_EQ(columnTexts(rs, "Name"), (QStringList{"c", "a", "b"}));

    TClientDataSet closed;
    SortDataSet(closed, QStringLiteral("Name")); // nothing for a closed dataset
    EXPECT_TRUE(closed.IndexDefs().empty());
}

// SumFieldFiltered applies its filter only for the sum: 20 + 70 = 90. Afterwards it restores the
// old filter text, the Filtered flag and the current record, and it fires no AfterScroll.
TEST_F(DataSetFunctionsTest, SumsKeepTheFilterAndTheRecord)
{
    EXPECT_EQ(SumField(ds, QStringLiteral("Amount")).raw, TCurrency::fromInt(100).raw);
    ds.SetFilter(QStringLiteral("Qty>1"));
    ds.SetFiltered(false);
    ds.SetRecNo(2);
    TScrollCounter scrolls(ds);
    EXPECT_EQ(SumFieldFiltered(ds, QStringLiteral("Amount"), QStringLiteral("Name='a' or Name='c'")).raw,
              TCurrency::fromInt(90).raw);
    EXPECT_EQ(ds.Filter(), QStringLiteral("Qty>1"));
    EXPECT_FALSE(ds.Filtered());
    EXPECT_EQ(ds.FieldByName(u"Name").AsString(), QStringLiteral("a"));
    EXPECT_EQ(scrolls.count, 0);
    // A bad filter raises, and the old filter comes back all the same.
    EXPECT_THROW(SumFieldFiltered(ds, QStringLiteral("Amount"), QStringLiteral("Nope=1")), EFilterError);
    EXPECT_EQ(ds.Filter(), QStringLiteral("Qty>1"));
    EXPECT_FALSE(ds.ControlsDisabled());
    EXPECT_TRUE(ds.AfterScroll);
}

TEST_F(DataSetFunctionsTest, PercentagesAndMaxima)
{
    // With a zero total, the helper returns false and writes nothing, so Pct stays null.
    EXPECT_FALSE(SetPercentageOfTotal(ds, QStringLiteral("Amount"), QStringLiteral("Pct"), TCurrency{}));
    EXPECT_TRUE(ds.FieldByName(u"Pct").IsNull());
    EXPECT_TRUE(
        SetPercentageOfTotal(ds, QStringLiteral("Amount"), QStringLiteral("Pct"), TCurrency::fromInt(30)));
    // Each Amount is divided by the given total of 30 and multiplied by 100. For example, 10 gives
    // 33.3333, 20 gives 66.6667 and 70 gives 233.3333, so a total smaller than the real sum yields
    // percentages above 100.
    EXPECT_EQ(columnTexts(ds, "Pct"), (QStringList{"33.3333", "66.6667", "233.3333"}));
    EXPECT_EQ(ds.State(), TDataSetState::Browse);
    EXPECT_EQ(ds.RecNo(), 2);

    TDateTime latest = EncodeDateTime(2022, 2, 1);
    // Returns true only when a later date exists, and then updates latest. Row "a" has a null Day
    // and is skipped. The second call finds nothing after 2022-05-01 08:00 and returns false, and
    // an unknown field also gives false.
    EXPECT_TRUE(GetMaxDateOfField(ds, QStringLiteral("Day"), latest));
    EXPECT_EQ(latest, EncodeDateTime(2022, 5, 1, 8));
    EXPECT_FALSE(GetMaxDateOfField(ds, QStringLiteral("Day"), latest));
    EXPECT_FALSE(GetMaxDateOfField(ds, QStringLiteral("Nope"), latest));

    SetFieldForAllRecords(ds, QStringLiteral("Flag"), true);
    EXPECT_EQ(columnTexts(ds, "Flag"), (QStringList{"True", "True", "True"}));
    EXPECT_EQ(ds.RecNo(), 2);
}

TEST_F(DataSetFunctionsTest, EmptyFields)
{
    TStringList empty;
    empty.Add(QStringLiteral("stale"));
    // The list is cleared first, so "stale" disappears. A field counts as empty only if it is null
    // in every row.
    EXPECT_TRUE(GetEmptyFields(ds, empty));
    EXPECT_EQ(empty.ToStringList(), (QStringList{"Flag", "Pct"}));
    EXPECT_EQ(ds.RecNo(), 2);
    EXPECT_FALSE(ds.ControlsDisabled());

    TClientDataSet none;
    defineFields(none, {{"A", TFieldType::Integer}, {"B", TFieldType::String}});
    // A dataset with no rows has every field empty.
    EXPECT_TRUE(GetEmptyFields(none, empty));
    EXPECT_EQ(empty.ToStringList(), (QStringList{"A", "B"}));
}

TEST_F(DataSetFunctionsTest, CopyAppendAndClear)
{
    TClientDataSet target;
    int opened = 0, inserted = 0;
    target.AfterOpen = [&opened](TClientDataSet &) { ++opened; };
    target.AfterInsert = [&inserted](TClientDataSet &) { ++inserted; };
    TScrollCounter scrolls(target);
    // Copying opens the target once, firing AfterOpen once. No AfterInsert or scroll events fire
    // for the copied rows, and the handlers are still assigned afterwards.
    CopyDataSetWith(ds, target);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(inserted, 0);
    EXPECT_EQ(scrolls.count, 0);
    EXPECT_EQ(columnTexts(target, "Name"), (QStringList{"b", "a", "c"}));
    EXPECT_TRUE(target.AfterInsert);
    EXPECT_TRUE(ds.Eof()); // the source is left after its last record

    std::vector<TFieldDef> extra(1);
    extra[0].Name = QStringLiteral("Note");
    extra[0].DataType = TFieldType::String;
    extra[0].Size = 10;
    // The extra field definitions are added to the copied structure, and the target is reopened,
    // so AfterOpen fires a second time.
    CopyDataSetKeepAfterOpen(ds, target, &extra);
    EXPECT_EQ(opened, 2);
    EXPECT_TRUE(target.FindField(u"Note"));

    ClearDataSet(target);
    EXPECT_EQ(target.RecordCount(), 0);
    ClearDataSet(target); // empty: nothing, no error
    TClientDataSet closed;
    ClearDataSet(closed);
}

TEST_F(DataSetFunctionsTest, MoveSwapCompare)
{
    TClientDataSet other;
    CopyDataSetWith(ds, other);
    EXPECT_TRUE(SameDataSets(ds, other));

    other.SetRecNo(3);
    other.Edit();
    // Setting only 400 milliseconds leaves the datasets equal, because SameDataSets compares
    // date-times to the second. The later Qty change does make them differ.
    other.FieldByName(u"Day").SetAsDateTime(EncodeDateTime(2022, 5, 1, 8, 0, 0, 400)); // below a second
    other.Post();
    EXPECT_TRUE(SameDataSets(ds, other));
    other.Edit();
    other.FieldByName(u"Qty").SetAsInteger(9);
    other.Post();
    EXPECT_FALSE(SameDataSets(ds, other));

    TClientDataSet narrow;
    defineFields(narrow, {{"Name", TFieldType::String}});
    appendRows(narrow, {{QStringLiteral("b")}, {QStringLiteral("a")}, {QStringLiteral("c")}});
    // With the third argument true, the first dataset's fields are compared against the second's,
    // so the narrow dataset passes one way only.
    EXPECT_TRUE(CompareDataSets(narrow, ds, true));  // every field of narrow is in ds
    EXPECT_FALSE(CompareDataSets(ds, narrow, true)); // strict: ds has fields narrow lacks
    EXPECT_TRUE(CompareDataSets(ds, narrow, false));

    // Swap record 2 down with record 3, except Qty.
    ds.SetRecNo(2);
    // The third argument lists fields left in place and is matched regardless of case, so Qty
    // keeps 2, 1, 3. The cursor stays at position 2, which now holds "c".
    EXPECT_TRUE(SwapRecordWithNeighbour(ds, true, QStringLiteral("qty")));
    EXPECT_EQ(ds.RecNo(), 2);
    EXPECT_EQ(columnTexts(ds, "Name"), (QStringList{"b", "c", "a"}));
    EXPECT_EQ(columnTexts(ds, "Qty"), (QStringList{"2", "1", "3"}));
    ds.SetRecNo(3);
    // There is no neighbour below the last record or above the first, so both calls return false.
    EXPECT_FALSE(SwapRecordWithNeighbour(ds, true, {}));
    ds.SetRecNo(1);
    EXPECT_FALSE(SwapRecordWithNeighbour(ds, false, {}));

    TClientDataSet moved;
    CopyDataSetStructure(moved, ds);
    ds.SetRecNo(1);
    // The current record is copied into a target with the same structure and removed from the
    // source.
    EXPECT_TRUE(MoveCurrentRecord(ds, moved));
    EXPECT_EQ(ds.RecordCount(), 2);
    EXPECT_EQ(columnTexts(moved, "Name"), QStringList{"b"});
}

TEST_F(DataSetFunctionsTest, AssignFromLookup)
{
    TClientDataSet lookup;
    defineFields(lookup,
                 {{"Name", TFieldType::String}, {"Qty", TFieldType::Integer}, {"Flag", TFieldType::Boolean}});
    appendRows(lookup, {{QStringLiteral("a"), 10, true},
                        {QStringLiteral("c"), 30, false},
                        {QStringLiteral("a"), 99, false}});
    ds.SetRecNo(3);
    TScrollCounter scrolls(ds);
    AssignFromLookup(ds, lookup, QStringLiteral("Name"), QStringLiteral("Qty,Flag"));
    // Rows are matched on Name. Row "b" has no match, so its listed fields become null, and row
    // "a" takes the first matching lookup row (10, true) rather than the later one (99).
    EXPECT_EQ(columnTexts(ds, "Qty"), (QStringList{"", "10", "30"})); // no "b": Null; first "a" wins
    EXPECT_EQ(columnTexts(ds, "Flag"), (QStringList{"", "True", "False"}));
    EXPECT_EQ(ds.RecNo(), 3);
    EXPECT_EQ(scrolls.count, 0);
    EXPECT_FALSE(lookup.ControlsDisabled());
}

TEST_F(DataSetFunctionsTest, FieldsByNameAndLabel)
{
    ds.FieldByName(u"Amount").SetDisplayLabel(QStringLiteral("金额"));
    EXPECT_EQ(GetFieldNameByLabel(ds, QStringLiteral("金额")), QStringLiteral("Amount"));
    EXPECT_EQ(GetFieldNameByLabel(ds, QStringLiteral("none")), QString());
    QString text;
    EXPECT_TRUE(GetFieldValueByLabel(ds, QStringLiteral("金额"), text));
    // The value is read from the current record, record 2, whose Amount is 20.
    EXPECT_EQ(text, QStringLiteral("20"));
    EXPECT_FALSE(GetFieldValueByLabel(ds, QStringLiteral("none"), text));
    EXPECT_EQ(GetFieldText(ds, QStringLiteral("Name")), QStringLiteral("a"));
    EXPECT_EQ(GetFieldText(ds, QStringLiteral("Nope")), QString());

    TStringList names, values;
    names.Add(QStringLiteral("Qty"));
    names.Add(QStringLiteral("Name"));
    GetFieldValuesList(ds, names, values);
    // Values come back in the order the names were listed.
    EXPECT_EQ(values.ToStringList(), (QStringList{"1", "a"}));

    // Text that is not a number still counts as set and leaves 0 in the Integer field. The edit
    // leaves the dataset in Edit, so it is posted before the filter is applied.
    EXPECT_TRUE(SetFieldFromTextByName(ds, QStringLiteral("Qty"), QStringLiteral("x"), false));
    EXPECT_EQ(ds.FieldByName(u"Qty").AsInteger(), 0);
    EXPECT_FALSE(SetFieldFromTextByName(ds, QStringLiteral("Nope"), QStringLiteral("1"), false));
    ds.Post();

    EXPECT_TRUE(SetDataSetFilter(ds, QStringLiteral("Qty>1")));
    EXPECT_EQ(ds.RecordCount(), 2);
    // An empty filter clears filtering and returns false, so all three rows count again.
    EXPECT_FALSE(SetDataSetFilter(ds, QString()));
    EXPECT_EQ(ds.RecordCount(), 3);

    TDataSetNotifyEvent handler;
    ds.AfterScroll = [](TClientDataSet &) {};
    // The handler moves into the out-parameter, and the dataset is left with no AfterScroll.
    SaveAndClearAfterScroll(ds, handler);
    EXPECT_FALSE(ds.AfterScroll);
    EXPECT_TRUE(handler);
}

TEST_F(DataSetFunctionsTest, PacketsAndFiles)
{
    const QByteArray packet = ds.Data();
    TClientDataSet client;
    LoadDataPacket(client, packet);
    EXPECT_EQ(columnTexts(client, "Name"), (QStringList{"b", "a", "c"}));
    TRecordSet rs;
    LoadDataPacket(rs, packet);
    EXPECT_EQ(columnTexts(rs, "Name"), (QStringList{"b", "a", "c"}));

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("t.dataset"));
    // A missing file, like the truncated one below, makes LoadDataSetFile return false without
    // throwing.
    EXPECT_FALSE(LoadDataSetFile(rs, file)); // missing
    ds.SaveToFile(file);
    TRecordSet loaded;
    EXPECT_TRUE(LoadDataSetFile(loaded, file));
    EXPECT_EQ(loaded.RecordCount(), 3);

    QFile damaged(dir.filePath(QStringLiteral("bad.dataset")));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write(packet.left(packet.size() / 2));
    damaged.close();
    EXPECT_FALSE(LoadDataSetFile(loaded, damaged.fileName())); // no message, no exception
}

// The MEMBER properties let the record mapping find values by property name. Missing has no
// matching field, so it keeps its initial value both ways.
struct TGoods {
    Q_GADGET
    Q_PROPERTY(int Qty MEMBER Qty)
    Q_PROPERTY(bool Flag MEMBER Flag)
    Q_PROPERTY(QString Name MEMBER Name)
    Q_PROPERTY(QString Missing MEMBER Missing)
public:
    int Qty = -1;
    bool Flag = true;
    QString Name;
    QString Missing = QStringLiteral("kept");
};

TEST_F(DataSetFunctionsTest, RecordToObjectAndBack)
{
    TGoods goods;
    DataSetRecordToObject(goods, ds);
    EXPECT_EQ(goods.Qty, 1);
    EXPECT_FALSE(goods.Flag); // a null Boolean reads false
    EXPECT_EQ(goods.Name, QStringLiteral("a"));
    EXPECT_EQ(goods.Missing, QStringLiteral("kept"));

    goods.Qty = 42;
    goods.Flag = true;
    goods.Name = QStringLiteral("z");
    // Values are written into the current record, which is left in Edit and not posted.
    ObjectToDataSetRecord(ds, goods);
    EXPECT_EQ(ds.State(), TDataSetState::Edit); // not posted
    EXPECT_EQ(ds.FieldByName(u"Qty").AsInteger(), 42);
    EXPECT_TRUE(ds.FieldByName(u"Flag").AsBoolean());
    EXPECT_EQ(ds.FieldByName(u"Name").AsString(), QStringLiteral("z"));
}

TEST_F(DataSetFunctionsTest, NullEmptyDateFieldsAndLabelsFromModule)
{
    NullEmptyDateFields(ds);
    // The dataset is left in Edit, and Cancel discards whatever was written.
    EXPECT_EQ(ds.State(), TDataSetState::Edit);
    ds.Cancel();
    TModuleLookup lookup;
    // The callback receives the two numbers passed to SetDisplayLabels. Each returned reference
    // gives a field name and the label to apply to it.
    lookup.moduleFields = [](int, int) {
        return std::vector<TModuleFieldRef>{{1, 1, QStringLiteral("Qty"), QStringLiteral("数量")}};
    };
    SetDisplayLabels(ds, 1, 1, lookup);
    EXPECT_EQ(ds.FieldByName(u"Qty").DisplayLabel(), QStringLiteral("数量"));
}

} // namespace

#include "datasetfunctions_test.moc"
