// Every field type, with nulls and edge values, through a packet and a file;
// deltas, originals and nested packets through the same codec.
#include "platform/dataset/clientdataset.h"
#include "platform/errors.h"
#include "platform/limits.h"
#include "platform/packet/packetformat.h"
#include "platform/packet/packetreader.h"
#include "platform/packet/packetwriter.h"

#include <QTemporaryDir>
#include "tests/foundation/testdatasets.h"

#include <gtest/gtest.h>
#include <limits>
#include <numeric>

namespace {

struct TTypeCase {
    TFieldType type;
    int size;
    QString low;  // a value near the low end of the type, as text
    QString high; // a value near the high end
};

// Texts as AsString writes them back, so the comparison is exact both ways.
const TTypeCase TypeCases[] = {
    {TFieldType::Smallint, 0, "-32768", "32767"},
    {TFieldType::Integer, 0, "-2147483648", "2147483647"},
    {TFieldType::Shortint, 0, "-128", "127"},
    {TFieldType::Word, 0, "0", "65535"},
    {TFieldType::Byte, 0, "0", "255"},
    {TFieldType::AutoInc, 0, "1", "2147483647"},
    {TFieldType::LongWord, 0, "0", "4294967295"},
    {TFieldType::Largeint, 0, "-9223372036854775808", "9223372036854775807"},
    {TFieldType::Boolean, 0, "False", "True"},
    {TFieldType::Float, 0, "-1.5E-300", "1.5E308"},
    {TFieldType::Single, 0, "-0.25", "3.402823E38"},
    {TFieldType::Extended, 0, "0.1", "123456789.123456"},
    {TFieldType::Currency, 0, "-922337203685477.5808", "922337203685477.5807"},
    {TFieldType::BCD, 4, "-0.0001", "12345678.9"},
    {TFieldType::FMTBcd, 16, "-123456.0000000000000001", "999999.9999999999999999"},
    {TFieldType::Date, 0, "1899-12-29", "9999-12-31"},
    {TFieldType::Time, 0, "00:00:01", "23:59:59"},
    {TFieldType::DateTime, 0, "1753-01-01 00:00:01", "2038-01-19 03:14:08"},
    {TFieldType::String, 20, "a", "'quoted'"},
    {TFieldType::WideString, 30, "", "中文 text, ünïcode"},
    {TFieldType::Memo, 0, "line1\nline2", QString(5000, u'm')},
    {TFieldType::WideMemo, 0, "", "备注"},
    {TFieldType::Blob, 0, QString::fromLatin1("\x01\x02\xff", 3), QString::fromLatin1("\x00", 1)},
};

// One field per type case; rows: low values, nulls, high values.
void buildAllTypes(TClientDataSet &ds)
{
    ds.FieldDefs().Clear();
    int i = 0;
    for (const TTypeCase &c : TypeCases) {
        TFieldDef &d = ds.FieldDefs().Add(QStringLiteral("F%1_%2").arg(i++).arg(FieldTypeName(c.type)), c.type, c.size);
        if (c.type == TFieldType::FMTBcd)
            d.Precision = 22;
    }
    ds.FieldDefs()[0].ReadOnly = true;
    ds.FieldDefs()[1].Required = true;
    ds.FieldDefs()[2].Hidden = true;
    ds.FieldDefs()[3].DisplayLabel = QStringLiteral("数量");
    ds.CreateDataSet();
    for (int row = 0; row < 3; ++row) {
        ds.Append();
        for (int f = 0; f < ds.FieldCount(); ++f) {
            TField &field = ds.Fields(f);
            const bool ro = field.ReadOnly();
            field.SetReadOnly(false);
            if (row == 0)
                field.SetAsString(TypeCases[f].low);
            else if (row == 2)
                field.SetAsString(TypeCases[f].high);
            else if (f == 1)
                field.SetAsInteger(0); // required: cannot be null
            field.SetReadOnly(ro);
        }
        ds.Post();
    }
}

void expectSame(TClientDataSet &a, TClientDataSet &b)
{
    ASSERT_EQ(a.FieldCount(), b.FieldCount());
    ASSERT_EQ(a.RecordCount(), b.RecordCount());
    for (int f = 0; f < a.FieldCount(); ++f) {
        SCOPED_TRACE(a.Fields(f).FieldName().toStdString());
        EXPECT_EQ(a.Fields(f).FieldName(), b.Fields(f).FieldName());
        EXPECT_EQ(a.Fields(f).DataType(), b.Fields(f).DataType());
        EXPECT_EQ(a.Fields(f).Size(), b.Fields(f).Size());
        EXPECT_EQ(a.Fields(f).Precision(), b.Fields(f).Precision());
        EXPECT_EQ(a.Fields(f).ReadOnly(), b.Fields(f).ReadOnly());
        EXPECT_EQ(a.Fields(f).Required(), b.Fields(f).Required());
        EXPECT_EQ(a.Fields(f).Visible(), b.Fields(f).Visible());
        EXPECT_EQ(a.Fields(f).DisplayLabel(), b.Fields(f).DisplayLabel());
        for (int r = 0; r < a.ViewCount(); ++r) {
            SCOPED_TRACE(r);
            EXPECT_EQ(a.IsNullAt(r, f), b.IsNullAt(r, f));
            EXPECT_EQ(a.TextAt(r, f), b.TextAt(r, f));
            EXPECT_EQ(a.ValueAt(r, f), b.ValueAt(r, f));
        }
    }
}

TEST(PacketRoundTrip, EveryTypeWithNullsThroughPacketAndFile)
{
    TClientDataSet ds;
    buildAllTypes(ds);
    // The texts written read back unchanged (the cases are in canonical form).
    for (int f = 0; f < ds.FieldCount(); ++f) {
        SCOPED_TRACE(ds.Fields(f).FieldName().toStdString());
        const QString lowText = TypeCases[f].low;
        if (!lowText.isEmpty() || TypeCases[f].type == TFieldType::WideString ||
            TypeCases[f].type == TFieldType::WideMemo) {
            EXPECT_EQ(ds.TextAt(0, f), lowText);
        }
        EXPECT_EQ(ds.TextAt(2, f), TypeCases[f].high);
        if (f != 1) {
            EXPECT_TRUE(ds.IsNullAt(1, f));
        }
    }
    TClientDataSet copy;
    copy.SetData(ds.Data());
    expectSame(ds, copy);
    EXPECT_EQ(copy.ChangeCount(), 0);

    QTemporaryDir dir;
    const QString path = dir.filePath("frmAllTypes.dataset");
    ds.SaveToFile(path);
    TClientDataSet fromFile;
    fromFile.LoadFromFile(path);
    expectSame(ds, fromFile);
    // A file keeps an unapplied change log.
    EXPECT_EQ(fromFile.ChangeCount(), 3);
    EXPECT_EQ(fromFile.Data(), copy.Data());
}

TEST(PacketRoundTrip, EmptyStringAndNullStayApartWhereTheTypeKeepsThem)
{
    TClientDataSet ds;
    ds.FieldDefs().Add("S", TFieldType::String, 10);
    ds.FieldDefs().Add("W", TFieldType::WideString, 10);
    ds.CreateDataSet();
    ds.Append();
    ds.FieldByName("S").SetAsString("");
    ds.FieldByName("W").SetAsString("");
    ds.Post();
    TClientDataSet copy;
    copy.SetData(ds.Data());
    EXPECT_TRUE(copy.FieldByName("S").IsNull());
    EXPECT_FALSE(copy.FieldByName("W").IsNull());
    EXPECT_EQ(copy.FieldByName("W").AsString(), "");
}

TEST(PacketRoundTrip, FieldsWithoutRowsAndDataSetsWithoutFields)
{
    TClientDataSet ds;
    ds.FieldDefs().Add("A", TFieldType::Integer);
    ds.CreateDataSet();
    TClientDataSet copy;
    copy.SetData(ds.Data());
    EXPECT_TRUE(copy.Active());
    EXPECT_EQ(copy.FieldCount(), 1);
    EXPECT_TRUE(copy.IsEmpty());
    // An empty packet closes the dataset (as a Null packet does).
    copy.SetData(QByteArray());
    EXPECT_FALSE(copy.Active());

    TDataSetStorage bare;
    TClientDataSet none;
    none.SetData(EncodePacket(bare));
    EXPECT_TRUE(none.Active());
    EXPECT_EQ(none.FieldCount(), 0);
}

TEST(PacketRoundTrip, DeltaCarriesStatusOriginalsAndDeletedRows)
{
    TClientDataSet ds;
    ds.FieldDefs().Add("Id", TFieldType::Integer);
    ds.FieldDefs().Add("Name", TFieldType::WideString, 20);
    ds.CreateDataSet();
    for (int i = 1; i <= 4; ++i) {
        ds.Append();
        ds.FieldByName("Id").SetAsInteger(i);
        ds.FieldByName("Name").SetAsString(QStringLiteral("n%1").arg(i));
        ds.Post();
    }
    ds.MergeChangeLog();
    const QByteArray loaded = ds.Data();
    ds.SetRecNo(2);
    ds.Edit();
    ds.FieldByName("Name").SetAsString("edited");
    ds.Post();
    ds.SetRecNo(3);
    ds.Edit();
    ds.FieldByName("Name").SetAsString("edited then deleted");
    ds.Post();
    ds.Delete();
    ds.Append();
    ds.FieldByName("Id").SetAsInteger(5);
    ds.Post();
    ds.Append(); // inserted then deleted: leaves no trace
    ds.FieldByName("Id").SetAsInteger(6);
    ds.Post();
    ds.Delete();
    EXPECT_EQ(ds.ChangeCount(), 3);
    EXPECT_EQ(ds.OriginalData(), loaded);

    TClientDataSet delta;
    delta.SetData(ds.Delta());
    EXPECT_EQ(delta.ChangeCount(), 3);
    delta.SetStatusFilter({TUpdateStatus::Modified, TUpdateStatus::Inserted, TUpdateStatus::Deleted});
    struct {
        int id;
        TUpdateStatus status;
        const char *name;
        const char *oldName;
    } const expected[] = {
        {2, TUpdateStatus::Modified, "edited", "n2"},
        {3, TUpdateStatus::Deleted, "n3", "n3"},
        {5, TUpdateStatus::Inserted, "", nullptr},
    };
    ASSERT_EQ(delta.RecordCount(), 3);
    delta.First();
    for (const auto &e : expected) {
        SCOPED_TRACE(e.id);
        EXPECT_EQ(delta.FieldByName("Id").AsInteger(), e.id);
        EXPECT_EQ(delta.UpdateStatus(), e.status);
        EXPECT_EQ(delta.FieldByName("Name").AsString(), e.name);
        if (e.oldName)
            EXPECT_EQ(delta.FieldByName("Name").OldValue().toString(), e.oldName);
        else
            EXPECT_FALSE(delta.FieldByName("Name").OldValue().isValid());
        delta.Next();
    }
    // Without a status filter the deleted row stays hidden.
    delta.SetStatusFilter({});
    EXPECT_EQ(delta.RecordCount(), 2);
    // A delta re-encodes to the same bytes.
    EXPECT_EQ(delta.Delta(), ds.Delta());
}

TEST(PacketRoundTrip, NestedPacketsInBlobFieldsUpToTheNestingLimit)
{
    // A chain of packets, each holding the next in "DataBlobFieldName".
    auto wrap = [](const QByteArray &inner) {
        TClientDataSet outer;
        outer.FieldDefs().Add(TPacketFormat::NestedBlobFieldName, TFieldType::Blob);
        outer.CreateDataSet();
        outer.Append();
        outer.FieldByName(TPacketFormat::NestedBlobFieldName).SetAsBytes(inner);
        outer.Post();
        return outer.Data();
    };
    TClientDataSet leaf;
    leaf.FieldDefs().Add("X", TFieldType::Integer);
    leaf.CreateDataSet();
    QByteArray packet = leaf.Data();
    for (int level = 0; level < TesmoraLimits::MaxPacketNesting + 1; ++level)
        packet = wrap(packet);
    // Unwrap: MaxPacketNesting levels below the top load, the one past them is refused.
    auto current = std::make_unique<TClientDataSet>();
    current->SetData(packet);
    EXPECT_EQ(current->NestingLevel(), 0);
    for (int level = 1; level <= TesmoraLimits::MaxPacketNesting + 1; ++level) {
        SCOPED_TRACE(level);
        auto next = std::make_unique<TClientDataSet>();
        TField &blob = current->FieldByName(TPacketFormat::NestedBlobFieldName);
        if (level > TesmoraLimits::MaxPacketNesting) {
            EXPECT_THROW(LoadNestedPacket(blob, *next), EDecodeError);
            break;
        }
        ASSERT_TRUE(LoadNestedPacket(blob, *next));
        EXPECT_EQ(next->NestingLevel(), level);
        current = std::move(next);
    }
    TClientDataSet target;
    current->Edit();
    current->FieldByName(TPacketFormat::NestedBlobFieldName).Clear();
    current->Post();
    EXPECT_FALSE(LoadNestedPacket(current->FieldByName(TPacketFormat::NestedBlobFieldName), target));
}

// A reply of nested packets written straight from the values is the packet a dataset
// holding them encodes to, byte for byte, and reads back the same: present, empty and
// absent values, no rows, and rows past a null bitmap's first byte.
TEST(PacketRoundTrip, BlobRowsWrittenStraightAreTheDatasetsPacket)
{
    using TValues = std::vector<std::optional<QByteArray>>;
    TClientDataSet inner;
    inner.FieldDefs().Add("X", TFieldType::Integer);
    inner.CreateDataSet();
    inner.Append();
    inner.Fields(0).SetAsInteger(7);
    inner.Post();
    const QByteArray packet = inner.Data();
    TValues many;
    for (int i = 0; i < 19; ++i)
        many.push_back(i % 3 == 1 ? std::nullopt : std::optional<QByteArray>(packet + QByteArray(i, 'x')));
    const TValues cases[] = {
        {},
        {packet},
        {std::nullopt},
        {QByteArray()},
        {packet, std::nullopt, QByteArray("abc"), std::nullopt},
        many,
    };
    for (const TValues &values : cases) {
        SCOPED_TRACE(values.size());
        TClientDataSet ds;
        ds.FieldDefs().Add(TPacketFormat::NestedBlobFieldName, TFieldType::Blob);
        ds.CreateDataSet();
        for (const std::optional<QByteArray> &v : values) {
            ds.Append();
            if (v)
                ds.Fields(0).SetAsBytes(*v);
            ds.Post();
        }
        ds.MergeChangeLog();
        const QByteArray straight = EncodeBlobRowsPacket(TPacketFormat::NestedBlobFieldName, values);
        EXPECT_EQ(straight, ds.Data());
        // Read back in place, each cell where it lies in the packet's bytes.
        const auto views = ViewBlobRows(straight);
        ASSERT_TRUE(views);
        ASSERT_EQ(views->size(), values.size());
        for (size_t i = 0; i < values.size(); ++i) {
            ASSERT_EQ(bool((*views)[i]), bool(values[i]));
            if (values[i]) {
                EXPECT_EQ((*views)[i]->toByteArray(), *values[i]);
                EXPECT_GE((*views)[i]->data(), straight.constData());
                EXPECT_LE((*views)[i]->data() + (*views)[i]->size(), straight.constData() + straight.size());
            }
        }
        TClientDataSet back;
        back.SetData(straight);
        ASSERT_EQ(back.RecordCount(), int(values.size()));
        back.First();
        for (const std::optional<QByteArray> &v : values) {
            EXPECT_EQ(back.Fields(0).IsNull(), !v);
            if (v)
                EXPECT_EQ(back.Fields(0).AsBytes(), *v);
            back.Next();
        }
    }
}

// Packets of any other shape, or whose counts and lengths do not add up, are not read in
// place: the caller decodes them as any packet, which refuses the faulty ones.
TEST(PacketRoundTrip, BlobRowsAreReadInPlaceOnlyFromThePlainShape)
{
    const QByteArray blobs = EncodeBlobRowsPacket(TPacketFormat::NestedBlobFieldName,
                                                  {std::nullopt, QByteArray("ab"), QByteArray("cde")});
    // Header 20 bytes, then the field: type, flags, size 4, precision, name length 2 and 17
    // bytes, label length 2: the null bitmap starts at byte 48.
    constexpr int BitmapAt = 20 + 1 + 1 + 4 + 1 + 2 + 17 + 2;
    ASSERT_EQ(blobs.at(BitmapAt), char(0x01));
    QByteArray nullWithLength = blobs;
    nullWithLength[BitmapAt] = char(0x03); // the row of "ab" marked null, its length kept
    const auto packetOf = [](std::initializer_list<TTestField> fields, bool edited) {
        TClientDataSet ds;
        defineFields(ds, fields);
        ds.Append();
        ds.Fields(0).SetAsString(QStringLiteral("x"));
        ds.Post();
        if (!edited)
            return ds.Data();
        return EncodePacket(ds, TPacketContent::Delta);
    };
    const struct {
        const char *what;
        QByteArray bytes;
    } cases[] = {
        {"two fields", packetOf({{"DataBlobFieldName", TFieldType::Blob}, {"N", TFieldType::Integer}}, false)},
        {"a text field", packetOf({{"DataBlobFieldName", TFieldType::WideString}}, false)},
        {"a change log", packetOf({{"DataBlobFieldName", TFieldType::Blob}}, true)},
        {"a byte too many", blobs + QByteArray(1, 'x')},
        {"a byte short", blobs.left(blobs.size() - 1)},
        {"a null with a length", nullWithLength},
        {"no packet", QByteArray("TSDP")},
        {"empty", QByteArray()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(ViewBlobRows(c.bytes));
    }
    ASSERT_TRUE(ViewBlobRows(blobs));
    EXPECT_EQ(ViewBlobRows(blobs)->size(), 3u);
}

TEST(PacketRoundTrip, FilesAreReplacedWholeAndMissingFilesRaise)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Recycle_1.dataset");
    TClientDataSet ds;
    ds.FieldDefs().Add("A", TFieldType::Integer);
    ds.CreateDataSet();
    ds.Append();
    ds.FieldByName("A").SetAsInteger(1);
    ds.Post();
    ds.MergeChangeLog();
    ds.SaveToFile(path);
    ds.EmptyDataSet();
    ds.SaveToFile(path);
    TClientDataSet back;
    back.LoadFromFile(path);
    EXPECT_TRUE(back.IsEmpty());
    EXPECT_THROW(back.LoadFromFile(dir.filePath("missing.dataset")), EAppError);
    QFile junk(dir.filePath("junk.dataset"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a packet at all");
    junk.close();
    EXPECT_THROW(back.LoadFromFile(junk.fileName()), EDecodeError);
}

} // namespace

// A packet of many megabytes has its columns written side by side, each into its own slice,
// and a column of texts loaded and never changed goes out as one copy of its bytes. Every
// cell reads back as it was: texts in their arena's order, changed ones (their bytes moved to
// the end), shared ones, nulls at every word boundary, and fixed-width columns around them.
TEST(PacketRoundTrip, ALargePacketWrittenColumnBesideColumnReadsBackCellForCell)
{
    constexpr uint32_t rows = 120000;
    TDataSetStorage st;
    st.defs.Add(QStringLiteral("No"), TFieldType::Integer, 0);
    st.defs.Add(QStringLiteral("Loaded"), TFieldType::WideString, 100);
    st.defs.Add(QStringLiteral("Changed"), TFieldType::WideString, 100);
    st.defs.Add(QStringLiteral("Shared"), TFieldType::WideString, 100);
    TFieldDef &amount = st.defs.Add(QStringLiteral("Amount"), TFieldType::FMTBcd, 4);
    amount.Precision = 20;
    st.defs.Add(QStringLiteral("Flag"), TFieldType::Boolean, 0);
    st.defs.Add(QStringLiteral("Image"), TFieldType::Blob, 0);
    st.createColumns();
    for (TColumn &c : st.columns)
        c.resize(rows);
    for (uint32_t r = 0; r < rows; ++r) {
        const std::string text = "第" + std::to_string(r) + std::string(40 + r % 37, char('a' + r % 26));
        if (r % 7 != 3)
            st.columns[0].setInt32(r, int32_t(r) - 5000);
        if (r % 11 != 0)
            st.columns[1].setText(r, text);
        st.columns[2].setText(r, text);
        if (r % 5 == 0)
            st.columns[3].setText(r, text);
        else if (r % 13 != 1)
            st.columns[3].shareText(r, r - r % 5);
        if (r % 3 != 0)
            st.columns[4].setDecimal(r, __int128(r) * 10007);
        st.columns[5].setBool(r, r % 2 == 0);
        if (r % 64 == 63)
            st.columns[6].setText(r, std::string("\0\x01\xff", 3));
    }
    for (uint32_t r = 0; r < rows; r += 1000)
        st.columns[2].setText(r, "changed " + std::to_string(r));
    st.status.assign(rows, uint8_t(TRowStatus::Unmodified));
    st.natural.resize(rows);
    std::iota(st.natural.begin(), st.natural.end(), 0u);

    const QByteArray packet = EncodePacket(st);
    ASSERT_GE(packet.size(), 8 << 20) << "large enough to be written column beside column";
    const TDataSetStorage back = DecodePacketStorage(packet);
    ASSERT_EQ(back.rowCount(), rows);
    ASSERT_EQ(back.columns.size(), st.columns.size());
    for (size_t f = 0; f < st.columns.size(); ++f) {
        SCOPED_TRACE(st.defs[int(f)].Name.toStdString());
        uint32_t differ = 0;
        for (uint32_t r = 0; r < rows; ++r)
            differ += back.columns[f].sameValue(r, st.columns[f], r) ? 0 : 1;
        EXPECT_EQ(differ, 0u);
    }
}

// The pieces of one table read side by side go into the packet one after another as they
// are: the very bytes of the packet of one table holding their rows, for parts of any
// length (none, under a byte of null bits, across words of them), texts kept in the order
// written or not, every storage class, small and large packets alike.
TEST(PacketRoundTrip, PartsOneAfterAnotherAreThePacketOfTheirRows)
{
    for (const uint32_t rows : {70u, 120000u}) {
        SCOPED_TRACE(rows);
        TDataSetStorage whole;
        whole.defs.Add(QStringLiteral("No"), TFieldType::Integer, 0);
        whole.defs.Add(QStringLiteral("Big"), TFieldType::Largeint, 0);
        whole.defs.Add(QStringLiteral("Name"), TFieldType::WideString, 100);
        whole.defs.Add(QStringLiteral("Price"), TFieldType::Currency, 0);
        TFieldDef &amount = whole.defs.Add(QStringLiteral("Amount"), TFieldType::FMTBcd, 4);
        amount.Precision = 20;
        whole.defs.Add(QStringLiteral("Flag"), TFieldType::Boolean, 0);
        whole.defs.Add(QStringLiteral("When"), TFieldType::DateTime, 0);
        whole.defs.Add(QStringLiteral("Image"), TFieldType::Blob, 0);
        whole.createColumns();
        for (TColumn &c : whole.columns)
            c.resize(rows);
        for (uint32_t r = 0; r < rows; ++r) {
            if (r % 7 != 3)
                whole.columns[0].setInt32(r, int32_t(r) - 50);
            if (r % 5 != 1)
                whole.columns[1].setInt64(r, int64_t(r) << 33);
            if (r % 11 != 0)
                whole.columns[2].setText(r, "第" + std::to_string(r) + std::string(r % 9, 'x'));
            if (r % 4 != 2)
                whole.columns[3].setInt64(r, int64_t(r) * 12345);
            if (r % 3 != 0)
                whole.columns[4].setDecimal(r, __int128(r) * 10007);
            if (r % 6 != 5)
                whole.columns[5].setBool(r, r % 2 == 0);
            if (r % 8 != 7)
                whole.columns[6].setDouble(r, 45000.25 + r);
            if (r % 64 == 63)
                whole.columns[7].setText(r, std::string("\0\x01\xff", 3));
        }
        whole.status.assign(rows, uint8_t(TRowStatus::Unmodified));
        whole.natural.resize(rows);
        std::iota(whole.natural.begin(), whole.natural.end(), 0u);

        std::vector<uint32_t> ends = {0, 1, 9, 9, 64, 65, 66};
        for (uint32_t at = 130; at < rows; at += rows / 5 + 3)
            ends.push_back(at);
        ends.push_back(rows);
        std::vector<TDataSetStorage> parts;
        for (size_t i = 0, from = 0; i < ends.size(); from = ends[i++]) {
            const uint32_t to = ends[i];
            TDataSetStorage part;
            part.defs = whole.defs;
            part.createColumns();
            for (size_t f = 0; f < part.columns.size(); ++f) {
                part.columns[f].resize(uint32_t(to - from));
                for (uint32_t r = uint32_t(from); r < to; ++r) {
                    // One text of every other part written twice: its bytes are then out of order.
                    if (f == 2 && i % 2 == 1 && r == from)
                        part.columns[f].setText(0, "written before");
                    part.columns[f].copyValue(r - uint32_t(from), whole.columns[f], r);
                }
            }
            parts.push_back(std::move(part));
        }
        EXPECT_EQ(EncodeLoadedParts(parts), EncodePacket(whole));
    }

    TDataSetStorage none;
    none.defs.Add(QStringLiteral("No"), TFieldType::Integer, 0);
    none.createColumns();
    EXPECT_EQ(EncodeLoadedParts({none, none}), EncodePacket(none));
    EXPECT_EQ(EncodeLoadedParts({}), EncodePacket(TDataSetStorage()));
}
