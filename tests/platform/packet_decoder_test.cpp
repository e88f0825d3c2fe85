// The decoder against bad input: truncation at every byte, stray bytes,
// inconsistent counts and flags, every limit at its maximum and one past it.
// Packets here are written by hand, byte for byte as the format describes, so
// the tests do not lean on the writer.
#include "platform/dataset/clientdataset.h"
#include "platform/errors.h"
#include "platform/limits.h"
#include "platform/packet/packetformat.h"
#include "platform/packet/packetreader.h"

#include <gtest/gtest.h>

namespace {

class TRawPacket {
public:
    template <typename T>
    TRawPacket &put(T v)
    {
        m_bytes.append(reinterpret_cast<const char *>(&v), sizeof v);
        return *this;
    }
    TRawPacket &raw(const QByteArray &b)
    {
        m_bytes.append(b);
        return *this;
    }
    TRawPacket &header(uint16_t flags, uint32_t fields, uint32_t rows, uint32_t originals = 0,
                       uint16_t version = TPacketFormat::Version)
    {
        raw(QByteArray("TSDP", 4));
        return put(version).put(flags).put(fields).put(rows).put(originals);
    }
    TRawPacket &field(TFieldType type, const QByteArray &name, uint8_t flags = 0, uint32_t size = 0,
                      uint8_t precision = 0, const QByteArray &label = {})
    {
        put(uint8_t(type)).put(flags).put(size).put(precision);
        put(uint16_t(name.size())).raw(name);
        return put(uint16_t(label.size())).raw(label);
    }
    const QByteArray &bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

// One Integer column "A" and one text column "B" over two rows, the second null.
QByteArray validTwoRowPacket()
{
    TRawPacket p;
    p.header(0, 2, 2).field(TFieldType::Integer, "A").field(TFieldType::WideString, "B", 0, 10);
    p.put(uint8_t(0x2)).put(int32_t(7)).put(int32_t(0));              // A: row 1 null
    p.put(uint8_t(0x2)).put(uint32_t(3)).put(uint32_t(0)).raw("abc"); // B: row 1 null
    return p.bytes();
}

// Where things sit in a packet of one field named with one letter.
constexpr qint64 FieldAt = 20;           // after the header
constexpr qint64 ColumnsAt = FieldAt + 12; // a definition: 11 bytes plus the name

void expectDecodeError(const QByteArray &bytes, qint64 offset = -1)
{
    try {
        DecodePacketStorage(bytes);
        ADD_FAILURE() << "decoded";
    } catch (const EDecodeError &e) {
        if (offset >= 0) {
            EXPECT_EQ(e.offset(), offset) << e.message().toStdString();
        }
    }
}

TEST(PacketDecoder, HandWrittenPacketDecodes)
{
    TClientDataSet ds;
    ds.SetData(validTwoRowPacket());
    ASSERT_EQ(ds.RecordCount(), 2);
    EXPECT_EQ(ds.FieldByName("A").AsInteger(), 7);
    EXPECT_EQ(ds.FieldByName("B").AsString(), "abc");
    ds.Next();
    EXPECT_TRUE(ds.FieldByName("A").IsNull());
    EXPECT_TRUE(ds.FieldByName("B").IsNull());
}

// A packet using every part of the format: all storage classes, status, originals.
QByteArray richPacket()
{
    TClientDataSet ds;
    ds.FieldDefs().Add("I", TFieldType::Integer);
    ds.FieldDefs().Add("L", TFieldType::Largeint);
    ds.FieldDefs().Add("B", TFieldType::Boolean);
    ds.FieldDefs().Add("F", TFieldType::Float);
    ds.FieldDefs().Add("C", TFieldType::Currency);
    ds.FieldDefs().Add("D", TFieldType::FMTBcd, 4).Precision = 20;
    ds.FieldDefs().Add("S", TFieldType::WideString, 10).DisplayLabel = "名称";
    ds.FieldDefs().Add("X", TFieldType::Blob);
    ds.CreateDataSet();
    for (int i = 0; i < 3; ++i) {
        ds.Append();
        for (int f = 0; f < ds.FieldCount(); ++f)
            if (i != 1)
                ds.Fields(f).SetAsString(f == 2 ? "True" : QString::number(i + f));
        ds.Post();
    }
    ds.MergeChangeLog();
    ds.First();
    ds.Edit();
    ds.FieldByName("S").SetAsString("changed");
    ds.Post();
    ds.Next();
    ds.Delete();
    ds.Append();
    ds.FieldByName("I").SetAsInteger(9);
    ds.Post();
    return ds.Packet(TPacketContent::WithChangeLog);
}

TEST(PacketDecoder, EveryTruncationAndEveryStrayByteIsAnError)
{
    for (const QByteArray &packet : {validTwoRowPacket(), richPacket()}) {
        ASSERT_NO_THROW(DecodePacketStorage(packet));
        for (qsizetype n = 0; n < packet.size(); ++n) {
            SCOPED_TRACE(n);
            expectDecodeError(packet.left(n));
        }
        expectDecodeError(packet + '\0', packet.size());
    }
}

TEST(PacketDecoder, EverySingleByteCorruptionDecodesOrFailsCleanly)
{
    // Flipping any byte must give a dataset or EDecodeError: nothing else.
    const QByteArray packet = richPacket();
    for (qsizetype i = 0; i < packet.size(); ++i) {
        for (const uint8_t x : {uint8_t(0x01), uint8_t(0x80), uint8_t(0xFF)}) {
            QByteArray bad = packet;
            bad[i] = char(uint8_t(bad[i]) ^ x);
            try {
                TClientDataSet ds;
                ds.SetData(bad);
            } catch (const EDecodeError &) {
            }
        }
    }
}

TEST(PacketDecoder, InconsistentHeadersAndDefinitions)
{
    const struct {
        const char *what;
        QByteArray bytes;
        qint64 offset;
    } cases[] = {
        {"wrong magic", QByteArray("TSDQ") + validTwoRowPacket().mid(4), 0},
        {"newer version", TRawPacket().header(0, 0, 0, 0, 2).bytes(), 4},
        {"unknown flag", TRawPacket().header(0x4, 0, 0).bytes(), 6},
        {"originals without status", TRawPacket().header(TPacketFormat::FlagOriginals, 0, 0).bytes(), 6},
        {"rows without fields", TRawPacket().header(0, 0, 1).bytes(), 12},
        {"originals count without flag", TRawPacket().header(TPacketFormat::FlagRowStatus, 1, 1, 1).bytes(), 16},
        {"more originals than rows",
         TRawPacket().header(TPacketFormat::FlagRowStatus | TPacketFormat::FlagOriginals, 1, 1, 2).bytes(), 16},
        {"field count beyond the bytes", TRawPacket().header(0, 3, 0).field(TFieldType::Integer, "A").bytes(), 20},
        {"unknown type", TRawPacket().header(0, 1, 0).put(uint8_t(99)).put(uint8_t(0)).put(uint32_t(0)).put(uint8_t(0)).put(uint16_t(1)).raw("A").put(uint16_t(0)).bytes(), FieldAt},
        {"unknown field flag", TRawPacket().header(0, 1, 0).field(TFieldType::Integer, "A", 0x8).bytes(), FieldAt + 1},
        {"decimal scale 39", TRawPacket().header(0, 1, 0).field(TFieldType::FMTBcd, "A", 0, 39).bytes(), FieldAt + 2},
        {"precision on an integer", TRawPacket().header(0, 1, 0).field(TFieldType::Integer, "A", 0, 0, 5).bytes(), FieldAt + 6},
        {"empty name", TRawPacket().header(0, 1, 0).field(TFieldType::Integer, "").bytes(), FieldAt + 7},
        {"blank name", TRawPacket().header(0, 1, 0).field(TFieldType::Integer, " ").bytes(), FieldAt + 7},
        {"duplicate name",
         TRawPacket().header(0, 2, 0).field(TFieldType::Integer, "Code").field(TFieldType::Integer, "CODE").bytes(),
         FieldAt + 15 + 7},
        {"rows beyond the bytes", TRawPacket().header(0, 1, 1000).field(TFieldType::Integer, "A").put(uint8_t(0)).bytes(), ColumnsAt},
        {"stray null bits", TRawPacket().header(0, 1, 1).field(TFieldType::Integer, "A").put(uint8_t(0x2)).put(int32_t(0)).bytes(), ColumnsAt},
        {"Boolean 2", TRawPacket().header(0, 1, 1).field(TFieldType::Boolean, "A").put(uint8_t(0)).put(uint8_t(2)).bytes(), ColumnsAt + 1},
        {"null text with a length",
         TRawPacket().header(0, 1, 1).field(TFieldType::WideString, "A").put(uint8_t(1)).put(uint32_t(1)).raw("x").bytes(), ColumnsAt + 1},
        {"text longer than the packet",
         TRawPacket().header(0, 1, 1).field(TFieldType::WideString, "A").put(uint8_t(0)).put(uint32_t(0xFFFFFFF0)).bytes(), ColumnsAt + 1},
        {"row status 4",
         TRawPacket().header(TPacketFormat::FlagRowStatus, 1, 1).field(TFieldType::Integer, "A").put(uint8_t(0)).put(int32_t(1)).put(uint8_t(4)).bytes(), ColumnsAt + 5},
        {"modified row without original",
         TRawPacket().header(TPacketFormat::FlagRowStatus, 1, 1).field(TFieldType::Integer, "A").put(uint8_t(0)).put(int32_t(1)).put(uint8_t(1)).bytes(), 16},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        expectDecodeError(c.bytes, c.offset);
    }
}

TEST(PacketDecoder, DecimalsWiderThan38DigitsAreRefused)
{
    __int128 tooWide = 1;
    for (int i = 0; i < 38; ++i)
        tooWide *= 10;
    TRawPacket ok, bad;
    ok.header(0, 1, 1).field(TFieldType::FMTBcd, "D", 0, 2).put(uint8_t(0)).put(__int128(tooWide - 1));
    bad.header(0, 1, 1).field(TFieldType::FMTBcd, "D", 0, 2).put(uint8_t(0)).put(__int128(-tooWide));
    TClientDataSet ds;
    ds.SetData(ok.bytes());
    EXPECT_EQ(ds.FieldByName("D").AsString(), QString(36, u'9') + ".99");
    expectDecodeError(bad.bytes(), ColumnsAt + 1);
}

TEST(PacketDecoder, LimitsAtTheMaximumAndOnePast)
{
    // Field name bytes.
    const QByteArray maxName(int(TesmoraLimits::MaxFieldNameBytes), 'n');
    EXPECT_NO_THROW(DecodePacketStorage(TRawPacket().header(0, 1, 0).field(TFieldType::Integer, maxName).bytes()));
    expectDecodeError(TRawPacket().header(0, 1, 0).field(TFieldType::Integer, maxName + 'n').bytes(), FieldAt + 7);
    // Display label bytes.
    EXPECT_NO_THROW(DecodePacketStorage(TRawPacket().header(0, 1, 0).field(TFieldType::Integer, "A", 0, 0, 0, maxName).bytes()));
    expectDecodeError(TRawPacket().header(0, 1, 0).field(TFieldType::Integer, "A", 0, 0, 0, maxName + 'n').bytes(), FieldAt + 10);

    // Field count.
    auto fields = [](uint32_t n, uint32_t declared) {
        TRawPacket p;
        p.header(0, declared, 0);
        for (uint32_t i = 0; i < n; ++i)
            p.field(TFieldType::Boolean, QByteArray::number(i));
        return p.bytes();
    };
    const TDataSetStorage wide = DecodePacketStorage(fields(TesmoraLimits::MaxPacketFields, TesmoraLimits::MaxPacketFields));
    EXPECT_EQ(wide.defs.Count(), int(TesmoraLimits::MaxPacketFields));
    expectDecodeError(fields(TesmoraLimits::MaxPacketFields + 1, TesmoraLimits::MaxPacketFields + 1), 8);

    // Row count: at the maximum the count itself passes and the missing rows
    // are what fails; one past, the count is refused where it stands.
    auto rows = [](uint32_t n) {
        return TRawPacket().header(0, 1, n).field(TFieldType::Boolean, "A").put(uint8_t(0)).bytes();
    };
    expectDecodeError(rows(TesmoraLimits::MaxPacketRows), ColumnsAt);
    expectDecodeError(rows(TesmoraLimits::MaxPacketRows + 1), 12);

    // Nesting level.
    EXPECT_NO_THROW(DecodePacketStorage(validTwoRowPacket(), TesmoraLimits::MaxPacketNesting));
    EXPECT_THROW(DecodePacketStorage(validTwoRowPacket(), TesmoraLimits::MaxPacketNesting + 1), EDecodeError);
}

TEST(PacketDecoder, FailedLoadLeavesTheDataSetAsItWas)
{
    TClientDataSet ds;
    ds.SetData(validTwoRowPacket());
    ds.Next();
    EXPECT_THROW(ds.SetData(QByteArray("garbage")), EDecodeError);
    EXPECT_TRUE(ds.Active());
    EXPECT_EQ(ds.RecordCount(), 2);
    EXPECT_EQ(ds.RecNo(), 2);
}

// A packet large enough that its columns are read side by side: 60,000 rows of an Integer
// "A", a Boolean "B" and a text "C" (one byte a row), with faults planted by the case. Where
// things sit, by hand: the header 20 bytes, three definitions of 12, so A's null bitmap at 56
// (7,500 bytes) and its values at 7,556; B's bitmap at 247,556 and values at 255,056; C's
// bitmap at 315,056, its lengths at 322,556 and its bytes at 562,556.
struct TLargeFault {
    const char *name;
    bool nullNotZeroInA; // row 5 of A null, its value 1
    bool boolTwoInB;     // row 59,999 of B is 2
    bool nullWithLengthInC; // row 0 of C null, its length still 1
    bool textPastTheEndInC; // row 59,999 of C says it is 2^31 - 1 bytes long
    qint64 offset;          // the fault reported: the first in the packet; -1: decodes
};

QByteArray largePacket(const TLargeFault &fault)
{
    constexpr uint32_t n = 60000;
    TRawPacket p;
    p.header(0, 3, n).field(TFieldType::Integer, "A").field(TFieldType::Boolean, "B")
        .field(TFieldType::WideString, "C", 0, 10);
    QByteArray aNulls((n + 7) / 8, '\0');
    if (fault.nullNotZeroInA)
        aNulls[0] = char(1 << 5);
    p.raw(aNulls);
    for (uint32_t r = 0; r < n; ++r)
        p.put(int32_t(fault.nullNotZeroInA && r == 5 ? 1 : r * 3 + 1));
    p.raw(QByteArray((n + 7) / 8, '\0'));
    for (uint32_t r = 0; r < n; ++r)
        p.put(uint8_t(fault.boolTwoInB && r == n - 1 ? 2 : r % 2));
    QByteArray cNulls((n + 7) / 8, '\0');
    if (fault.nullWithLengthInC)
        cNulls[0] = char(1);
    p.raw(cNulls);
    for (uint32_t r = 0; r < n; ++r)
        p.put(uint32_t(fault.textPastTheEndInC && r == n - 1 ? 0x7fffffffu : 1u));
    QByteArray text(n, 'x');
    for (uint32_t r = 0; r < n; ++r)
        text[r] = char('a' + r % 26);
    return p.raw(text).bytes();
}

TEST(PacketDecoder, ALargePacketReadColumnBesideColumnReportsItsFirstFault)
{
    const TLargeFault cases[] = {
        {"clean", false, false, false, false, -1},
        {"a Boolean of 2 in the middle column", false, true, false, false, 255056 + 59999},
        {"a null text with a length in the last column", false, false, true, false, 322556},
        {"both: the Boolean comes first", false, true, true, false, 255056 + 59999},
        {"a null number that is not zero, and the Boolean", true, true, false, false, 7556 + 5 * 4},
        {"a text past the packet's end, and the Boolean", false, true, false, true, 255056 + 59999},
        {"a text past the packet's end alone", false, false, false, true, 322556 + 59999 * 4},
    };
    for (const TLargeFault &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray bytes = largePacket(c);
        if (c.offset >= 0) {
            expectDecodeError(bytes, c.offset);
            continue;
        }
        const TDataSetStorage st = DecodePacketStorage(bytes);
        ASSERT_EQ(st.rowCount(), 60000u);
        for (uint32_t r : {0u, 1u, 5u, 49999u, 59999u}) {
            EXPECT_EQ(st.columns[0].int32At(r), int32_t(r * 3 + 1)) << r;
            EXPECT_EQ(st.columns[1].boolAt(r), r % 2 == 1) << r;
            EXPECT_EQ(st.columns[2].textAt(r), std::string(1, char('a' + r % 26))) << r;
            EXPECT_FALSE(st.columns[2].isNull(r)) << r;
        }
    }
}

} // namespace

// The row count is read from the header alone, so a sync that answers "no rows" costs no
// decoding; what has no header to read is left to the decoder.
TEST(PacketDecoder, TheRowCountIsReadFromTheHeaderAlone)
{
    TRawPacket empty;
    empty.header(0, 1, 0).field(TFieldType::Integer, "A");
    const QByteArray two = validTwoRowPacket();
    const struct {
        const char *name;
        QByteArray bytes;
        std::optional<uint32_t> rows;
    } cases[] = {
        {"no rows", empty.bytes(), 0u},
        {"two rows", two, 2u},
        {"header only, columns cut off", two.left(TPacketFormat::HeaderBytes), 2u},
        {"header cut short", two.left(TPacketFormat::HeaderBytes - 1), std::nullopt},
        {"not a packet", QByteArray(24, 'x'), std::nullopt},
        {"nothing", QByteArray(), std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PacketRowCount(c.bytes), c.rows);
    }
}
