/*
 * Checks the packet format: a 4-byte little-endian length word followed by a zlib stream, whose
 * two-byte header depends on the packing level. The variant routines pass null and empty through
 * unchanged, while the plain byte-array routines always pack. Input too short for a length word
 * gives EReadError; a bad stream, a length it does not reach or a length past the limit gives
 * EDecompressionError; bytes past the stated length are ignored. Further tests compare the
 * whole-buffer unpacker with zlib's streaming one, read packets with zlib and libdeflate both
 * ways, check TMemoryStream's file-like behaviour, and pack from several threads at once.
 */
#include "foundation/packing.h"

#include "platform/limits.h"

#include <gtest/gtest.h>

#include <libdeflate.h>
#include <zlib.h>

#include <random>
#include <thread>
#include <vector>

namespace {

// Seeded, so every case is reproducible; a small alphabet gives data that compresses well, and 256
// gives data that barely compresses.
QByteArray randomBytes(qsizetype size, unsigned seed, int alphabet = 256)
{
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> byte(0, alphabet - 1);
    QByteArray out(size, Qt::Uninitialized);
    for (char &c : out)
        c = char(byte(rng));
    return out;
}

// Writes the lowest byte first, so 1000 becomes e8 03 00 00.
QByteArray lengthWord(uint32_t n)
{
    QByteArray out(4, Qt::Uninitialized);
    for (int i = 0; i < 4; ++i)
        out[i] = char(n >> (8 * i));
    return out;
}

QByteArray zlibCompress(const QByteArray &data, int level)
{
    // Allocates zlib's worst-case size, then shrinks to what compress2 actually wrote.
    uLongf size = compressBound(uLong(data.size()));
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    EXPECT_EQ(compress2(reinterpret_cast<Bytef *>(out.data()), &size,
                        reinterpret_cast<const Bytef *>(data.constData()), uLong(data.size()), level),
              Z_OK);
    out.resize(qsizetype(size));
    return out;
}

// A zlib stream as libdeflate writes it (another encoder than zlib's, same format).
QByteArray libdeflateCompress(const QByteArray &data, int level)
{
    libdeflate_compressor *c = libdeflate_alloc_compressor(level);
    // Sized by libdeflate's own bound for zlib output; a result of 0 would mean the output did not
    // fit.
    QByteArray out(qsizetype(libdeflate_zlib_compress_bound(c, size_t(data.size()))), Qt::Uninitialized);
    const size_t n = libdeflate_zlib_compress(c, data.constData(), size_t(data.size()), out.data(), size_t(out.size()));
    libdeflate_free_compressor(c);
    EXPECT_GT(n, 0u);
    out.resize(qsizetype(n));
    return out;
}

// What unpacking gave: the bytes, or the kind and text of the error.
struct TUnpackOutcome {
    QByteArray bytes;
    std::string error;
    bool operator==(const TUnpackOutcome &) const = default;
};

// Only the two expected error types become outcomes; any other exception escapes and fails the
// test.
template <typename Unpack>
TUnpackOutcome outcomeOf(Unpack unpack, const QByteArray &input)
{
    try {
        return {unpack(input), {}};
    } catch (const EDecompressionError &e) {
        // The message and the detail both go into the text, so both must match.
        return {{}, "decompression: " + e.message().toStdString() + " / " + e.detail().toStdString()};
    } catch (const EReadError &e) {
        return {{}, "read: " + e.message().toStdString() + " / " + e.detail().toStdString()};
    }
}

} // namespace

TEST(PackingTest, NullAndEmptyPassThroughUnchanged)
{
    const TPacketVariant cases[] = {std::nullopt, QByteArray()};
    for (const TPacketVariant &in : cases) {
        SCOPED_TRACE(in ? "empty" : "null");
        // The out value is preset to show that it gets overwritten with the input, not left as it
        // was.
        TPacketVariant out = QByteArray("stale");
        CompressVariantData(in, out);
        EXPECT_EQ(out, in);
        out = QByteArray("stale");
        DecompressVariantData(in, out);
        EXPECT_EQ(out, in);
        // The overload that returns its result passes through too.
        EXPECT_EQ(CompressVariantData(in, PackLevelFast), in);
    }
}

TEST(PackingTest, ThousandBytesPackToLengthWordAndLevelNineZlibStream)
{
    const QByteArray packet = randomBytes(1000, 1, 16);
    const TPacketVariant packed = CompressVariantData(TPacketVariant(packet));
    ASSERT_TRUE(packed.has_value());
    ASSERT_GT(packed->size(), 6);
    // The length word for 1000 bytes, then the header of a level-nine zlib stream.
    EXPECT_EQ(packed->left(6), QByteArray::fromHex("e803000078da"));
    // Window 15, memory level 8, default strategy: what zlib itself writes at level 9.
    EXPECT_EQ(packed->mid(4), zlibCompress(packet, 9));
    // Unpacking gives back exactly the original bytes.
    EXPECT_EQ(DecompressVariantData(packed), TPacketVariant(packet));
}

TEST(PackingTest, RoundTripsAtEveryLevelAndSize)
{
    const struct {
        int level;
        const char *header;
    } levels[] = {{PackLevelMax, "78da"}, {PackLevelFast, "7801"}, {6, "789c"}, {0, "7801"}};
    // Sizes of a few bytes and sizes on both sides of the 64 KiB mark.
    const qsizetype sizes[] = {1, 2, 3, 4, 5, 1000, 65535, 65536, 65537, 300001};
    unsigned seed = 7;
    for (const auto &level : levels) {
        for (qsizetype size : sizes) {
            for (int alphabet : {2, 256}) { // compressible and incompressible
                SCOPED_TRACE(QStringLiteral("level %1 size %2 alphabet %3").arg(level.level).arg(size).arg(alphabet).toStdString());
                // Each combination gets fresh data from its own seed.
                const QByteArray packet = randomBytes(size, ++seed, alphabet);
                TPacketVariant packed;
                CompressVariantData(TPacketVariant(packet), packed, level.level);
                ASSERT_TRUE(packed.has_value());
                EXPECT_EQ(packed->left(4), lengthWord(uint32_t(size)));
                EXPECT_EQ(packed->mid(4, 2).toHex(), QByteArray(level.header));
                TPacketVariant back;
                DecompressVariantData(packed, back);
                ASSERT_TRUE(back.has_value());
                EXPECT_TRUE(*back == packet);
            }
        }
    }
}

TEST(PackingTest, InputWithoutWholeLengthWordIsAReadError)
{
    for (const char *hex : {"e8", "e803", "e80300"}) {
        SCOPED_TRACE(hex);
        // One to three bytes cannot hold the length word, so the error is a read error rather than
        // a decompression error.
        EXPECT_THROW(DecompressVariantData(TPacketVariant(QByteArray::fromHex(hex))), EReadError);
    }
}

TEST(PackingTest, DamagedOrLyingInputIsADecompressionError)
{
    const QByteArray packet = randomBytes(5000, 3, 8);
    const QByteArray stream = zlibCompress(packet, 9);
    // Builds a well-formed packet, then lets each case damage it.
    auto with = [&](auto change) {
        QByteArray bytes = lengthWord(uint32_t(packet.size())) + stream;
        change(bytes);
        return bytes;
    };
    const struct {
        const char *name;
        QByteArray input;
    } cases[] = {
        {"bad header check", with([](QByteArray &b) { b[5] = char(0xDB); })},
        {"reserved block type", with([](QByteArray &b) { b[6] = char(0xFF); })},
        {"bad checksum", with([](QByteArray &b) { b[b.size() - 1] = char(b[b.size() - 1] ^ 1); })},
        {"checksum cut off", with([](QByteArray &b) { b.chop(2); })},
        {"data cut off", with([](QByteArray &b) { b.truncate(b.size() / 2); })},
        {"length word only", lengthWord(10)},
        {"raw deflate without zlib header", lengthWord(uint32_t(packet.size())) + stream.mid(2)},
        {"short inflation", lengthWord(uint32_t(packet.size() + 1)) + stream},
        {"stated length at the limit", lengthWord(TesmoraLimits::MaxPacketBytes) + stream},
        {"stated length past the limit", lengthWord(TesmoraLimits::MaxPacketBytes + 1) + stream},
        {"stated length 4 GiB - 1", lengthWord(0xFFFFFFFFu) + stream},
        {"not zlib at all", lengthWord(100) + QByteArray(100, 'x')},
    };
    // Every case has a whole length word, even "length word only", so each one must end as a
    // decompression error.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(DecompressVariantData(TPacketVariant(c.input)), EDecompressionError);
    }
}

// Unpacking into room made beforehand (on another thread, say) fills exactly that memory
// when its size is the stated length and reads as plain unpacking does otherwise; the stated
// length is only offered when unpacking would allocate it at once.
TEST(PackingTest, RoomMadeBeforehandHoldsTheUnpackedBytes)
{
    const QByteArray packet = randomBytes(300000, 9, 6);
    const QByteArray packed = PackBytes(packet, PackLevelFast);
    // The stated length is offered here because unpacking would allocate exactly that size.
    ASSERT_EQ(UnpackedLength(packed), uint32_t(packet.size()));
    QByteArray room(packet.size(), Qt::Uninitialized);
    // Remembers the buffer's address before it is moved in, to check that the result uses the same
    // memory.
    const char *memory = room.constData();
    const QByteArray filled = UnpackBytesInto(packed, std::move(room));
    EXPECT_TRUE(filled == packet);
    EXPECT_EQ(filled.constData(), memory);
    // Room of the wrong size, or none at all, is not used for the result, and the bytes still come
    // out right.
    EXPECT_TRUE(UnpackBytesInto(packed, QByteArray(10, 'x')) == packet) << "room of another size";
    EXPECT_TRUE(UnpackBytesInto(packed, QByteArray()) == packet);

    const QByteArray stream = packed.mid(4);
    QByteArray damaged = packed;
    damaged[damaged.size() - 1] = char(damaged[damaged.size() - 1] ^ 1);
    // Damaged input fails even when the room was made beforehand.
    EXPECT_THROW(UnpackBytesInto(damaged, QByteArray(packet.size(), Qt::Uninitialized)), EDecompressionError);

    // Three bytes hold no length word, so 0 is returned.
    EXPECT_EQ(UnpackedLength(QByteArray::fromHex("e80300")), 0u);
    // A stated length past the limit is not offered.
    EXPECT_EQ(UnpackedLength(lengthWord(TesmoraLimits::MaxPacketBytes + 1) + stream), 0u);
    EXPECT_EQ(UnpackedLength(lengthWord(1u << 30) + QByteArray(100, 'x')), 0u) << "more than 100 bytes could hold";
}

TEST(PackingTest, BytesPastTheStatedLengthAreIgnored)
{
    const QByteArray packet = randomBytes(70000, 4, 4);
    const QByteArray stream = zlibCompress(packet, 9);
    const struct {
        const char *name;
        QByteArray input;
        QByteArray expected;
    } cases[] = {
        {"stream holds more than stated", lengthWord(1000) + stream, packet.left(1000)},
        {"stream holds more, first byte only", lengthWord(1) + stream, packet.left(1)},
        {"stated length zero", lengthWord(0) + stream, QByteArray()},
        {"bytes after the zlib stream", lengthWord(uint32_t(packet.size())) + stream + "trailing", packet},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const TPacketVariant out = DecompressVariantData(TPacketVariant(c.input));
        ASSERT_TRUE(out.has_value());
        EXPECT_TRUE(*out == c.expected);
    }
}

TEST(PackingTest, StreamRoutines)
{
    // A null stream and an empty stream are both refused with false.
    EXPECT_FALSE(CompressStreamInPlace(nullptr));
    EXPECT_FALSE(DecompressStreamInPlace(nullptr));
    TMemoryStream stream;
    EXPECT_FALSE(CompressStreamInPlace(&stream));
    EXPECT_FALSE(DecompressStreamInPlace(&stream));
    EXPECT_EQ(stream.Size(), 0);

    EXPECT_FALSE(VariantToStream(std::nullopt, stream));
    stream.Write(QByteArray("kept"));
    // A null variant leaves the stream's bytes and position as they were.
    EXPECT_FALSE(VariantToStream(std::nullopt, stream));
    EXPECT_EQ(stream.Bytes(), QByteArray("kept"));
    EXPECT_EQ(stream.Position(), 4);

    const QByteArray packet = randomBytes(3000, 5, 10);
    ASSERT_TRUE(VariantToStream(TPacketVariant(packet), stream));
    // The variant's bytes replace the stream's content, so the earlier "kept" is gone, and the
    // position is rewound to 0.
    EXPECT_EQ(stream.Size(), 3000);
    EXPECT_EQ(stream.Position(), 0);
    ASSERT_TRUE(CompressStreamInPlace(&stream));
    EXPECT_EQ(stream.Position(), 0);
    // The length word for 3000, then the level-nine header: the in-place routine packs at the
    // highest level.
    EXPECT_EQ(stream.Bytes().left(6), QByteArray::fromHex("b80b000078da"));
    ASSERT_TRUE(DecompressStreamInPlace(&stream));
    // A position in the middle shows that StreamToVariant reads the whole stream regardless of
    // where the position is.
    stream.SetPosition(17);
    TPacketVariant out;
    StreamToVariant(stream, out);
    ASSERT_TRUE(out.has_value());
    EXPECT_TRUE(*out == packet);

    TMemoryStream tiny(QByteArray::fromHex("0102"));
    // Two bytes cannot hold a length word, so the read error comes before the stream is changed.
    EXPECT_THROW(DecompressStreamInPlace(&tiny), EReadError);
    EXPECT_EQ(tiny.Bytes(), QByteArray::fromHex("0102")); // untouched by the failure
}

TEST(PackingTest, PlainByteArrayFormHasNoPassThrough)
{
    // Packing an empty array still writes a zero length word and a zlib stream.
    const QByteArray packed = PackBytes(QByteArray());
    EXPECT_EQ(packed.left(6), QByteArray::fromHex("0000000078da"));
    EXPECT_TRUE(UnpackBytes(packed).isEmpty());
    // An empty input is a read error here, not a pass-through.
    EXPECT_THROW(UnpackBytes(QByteArray()), EReadError);
    // Level 10 is outside the accepted levels and raises an internal error.
    EXPECT_THROW(PackBytes(QByteArray("x"), 10), EInternalError);
}

TEST(MemoryStreamTest, ReadsWritesAndSeeksLikeAFile)
{
    TMemoryStream stream;
    stream.SetPosition(3);
    stream.Write(QByteArray("ab"));
    // Writing past the end first fills the gap with zeros, so the stream becomes 5 bytes long.
    EXPECT_EQ(stream.Bytes(), QByteArray("\0\0\0ab", 5)); // the gap is zeros
    EXPECT_EQ(stream.Position(), 5);

    char buffer[8] = {};
    // 5 bytes, 2 back from the end, gives position 3.
    EXPECT_EQ(stream.Seek(-2, TSeekOrigin::End), 3);
    EXPECT_EQ(stream.Read(buffer, 8), 2); // short read at the end
    EXPECT_EQ(stream.Read(buffer, 8), 0);
    stream.SetPosition(1);
    // ReadBuffer needs all 5 bytes, but only 4 remain after position 1.
    EXPECT_THROW(stream.ReadBuffer(buffer, 5), EReadError);
    EXPECT_EQ(stream.Position(), 1); // a failed read moves nothing
    stream.ReadBuffer(buffer, 4);
    EXPECT_EQ(QByteArray(buffer, 4), QByteArray("\0\0ab", 4));

    stream.SetSize(2); // cutting moves a later position to the end
    EXPECT_EQ(stream.Position(), 2);
    // Growing fills with zeros, and the two bytes kept were zeros already.
    stream.SetSize(4);
    EXPECT_EQ(stream.Bytes(), QByteArray(4, '\0'));

    TMemoryStream source(QByteArray("0123456789"));
    source.SetPosition(8);
    TMemoryStream target;
    EXPECT_EQ(target.CopyFrom(source, 0), 10); // 0: the whole source from its start
    EXPECT_EQ(target.Bytes(), QByteArray("0123456789"));
    source.SetPosition(7);
    // A count of 4 from position 7 reaches past the 10 bytes the source holds.
    EXPECT_THROW(target.CopyFrom(source, 4), EReadError);
    target.SetPosition(0);
    target.CopyFrom(target, 3); // from itself, as a file would: read 012, then write it at 3
    EXPECT_EQ(target.Bytes(), QByteArray("0120126789"));
    // Writing the 3 bytes at position 3 leaves the position at 6.
    EXPECT_EQ(target.Position(), 6);
    // TakeBytes moves the content out and leaves the stream empty.
    EXPECT_EQ(target.TakeBytes().size(), 10);
    EXPECT_EQ(target.Size(), 0);
}

// Unpacking inflates through libdeflate; zlib's streaming inflate, which unpacked every
// packet before, is the yardstick: same bytes, or the same error with the same text, for
// packets from either encoder and for damaged, short, long and lying input.
TEST(PackingTest, WholeBufferInflateMatchesZlibStreaming)
{
    const QByteArray packet = randomBytes(200000, 9, 6);
    const QByteArray small = randomBytes(37, 10, 256);
    const QByteArray fromZlib = zlibCompress(packet, 9);
    // Flips one bit at the given offset of an otherwise well-formed packet.
    auto damaged = [&](qsizetype at) {
        QByteArray b = lengthWord(uint32_t(packet.size())) + fromZlib;
        b[at] = char(b[at] ^ 0x10);
        return b;
    };
    const struct {
        const char *name;
        QByteArray input;
    } cases[] = {
        {"zlib level 9", lengthWord(uint32_t(packet.size())) + fromZlib},
        {"zlib level 1", lengthWord(uint32_t(packet.size())) + zlibCompress(packet, 1)},
        {"zlib level 0 (stored blocks)", lengthWord(uint32_t(packet.size())) + zlibCompress(packet, 0)},
        {"libdeflate level 1", lengthWord(uint32_t(packet.size())) + libdeflateCompress(packet, 1)},
        {"libdeflate level 12", lengthWord(uint32_t(packet.size())) + libdeflateCompress(packet, 12)},
        {"small incompressible", lengthWord(uint32_t(small.size())) + libdeflateCompress(small, 6)},
        {"empty", lengthWord(0) + zlibCompress(QByteArray(), 9)},
        {"the packer's own form", PackBytes(packet, PackLevelFast)},
        {"holds more than stated", lengthWord(150000) + fromZlib},
        {"stated zero, holds more", lengthWord(0) + fromZlib},
        {"holds less than stated", lengthWord(uint32_t(packet.size() + 1)) + fromZlib},
        {"trailing bytes", lengthWord(uint32_t(packet.size())) + fromZlib + "tail"},
        {"bad checksum", damaged(4 + fromZlib.size() - 1)},
        {"damaged in the middle", damaged(4 + fromZlib.size() / 2)},
        {"damaged header", damaged(5)},
        {"cut off", (lengthWord(uint32_t(packet.size())) + fromZlib).left(4 + fromZlib.size() / 3)},
        {"checksum missing", (lengthWord(uint32_t(packet.size())) + fromZlib).chopped(4)},
        {"length word only", lengthWord(5)},
        {"three bytes", QByteArray::fromHex("010203")},
        {"length above the limit", lengthWord(TesmoraLimits::MaxPacketBytes + 1) + fromZlib},
        {"length the input cannot reach", lengthWord(TesmoraLimits::MaxPacketBytes) + small},
    };
    // The whole-buffer unpacker must give the same bytes, or the same error type and text, as
    // zlib's streaming one.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const TUnpackOutcome reference = outcomeOf(UnpackBytesStreaming, c.input);
        EXPECT_EQ(outcomeOf(UnpackBytes, c.input), reference);
    }
}

// Packets made here read with zlib's and libdeflate's own one-shot decoders, and packets
// from either read here: the stored format is plain zlib both ways.
TEST(PackingTest, PacketsReadWithEitherLibrary)
{
    // Level 9 packs through zlib, the others through libdeflate; a packet of half a megabyte
    // or more at a fast level is packed in pieces side by side (through ISA-L at the fastest
    // level, zlib at the others), which must join into one stream (with repeats across the
    // pieces' borders, which the next piece finds in its dictionary, and pieces that do not
    // compress at all, which go out as stored blocks).
    QByteArray large = randomBytes(9 * 1024 * 1024 + 77, 5, 12);
    // Copies 30000 bytes from the start of each stretch to 40000 bytes further on, so the data
    // repeats at a distance.
    for (qsizetype at = 0; at + 70000 < large.size(); at += 3 * 1024 * 1024 + 11)
        large.replace(at + 40000, 30000, large.mid(at, 30000));
    // Five mebibytes of zeros compress to almost nothing.
    large += QByteArray(5 * 1024 * 1024, '\0');
    // A table reply of a megabyte and a half goes in pieces too.
    const QByteArray incompressible = randomBytes(2 * 1024 * 1024 + 3, 14, 256);
    for (const QByteArray &packet :
         {randomBytes(123457, 12, 20), randomBytes(1536 * 1024 + 5, 13, 4), large, incompressible})
    for (int level : {0, PackLevelFast, 2, 6, 8, PackLevelMax}) {
        SCOPED_TRACE(level);
        SCOPED_TRACE(packet.size());
        const QByteArray packed = PackBytes(packet, level);
        const QByteArray stream = packed.mid(4);
        // Room of exactly the packet's size: uncompress must fill it and report Z_OK.
        QByteArray viaZlib(packet.size(), Qt::Uninitialized);
        uLongf zlibLength = uLongf(viaZlib.size());
        ASSERT_EQ(uncompress(reinterpret_cast<Bytef *>(viaZlib.data()), &zlibLength,
                             reinterpret_cast<const Bytef *>(stream.constData()), uLong(stream.size())),
                  Z_OK);
        EXPECT_TRUE(viaZlib == packet);
        libdeflate_decompressor *d = libdeflate_alloc_decompressor();
        QByteArray viaLibdeflate(packet.size(), Qt::Uninitialized);
        EXPECT_EQ(libdeflate_zlib_decompress(d, stream.constData(), size_t(stream.size()), viaLibdeflate.data(),
                                             size_t(viaLibdeflate.size()), nullptr),
                  LIBDEFLATE_SUCCESS);
        libdeflate_free_decompressor(d);
        EXPECT_TRUE(viaLibdeflate == packet);
        EXPECT_TRUE(UnpackBytes(packed) == packet);
        // Large compressible packets packed at any level above 0 must shrink to under half their
        // size.
        if (packet.size() > 1000000 && level > 0 && packet != incompressible)
            EXPECT_LT(packed.size(), packet.size() / 2) << "the pieces compress";
        if (packet == incompressible)
            EXPECT_LT(packed.size(), packet.size() + packet.size() / 100) << "stored, with little more";
    }
    const QByteArray packet = randomBytes(123457, 12, 20);
    for (int level : {1, 6, 12}) {
        SCOPED_TRACE(level);
        // Streams written by libdeflate at its levels 1, 6 and 12 unpack here.
        EXPECT_TRUE(UnpackBytes(lengthWord(uint32_t(packet.size())) + libdeflateCompress(packet, level)) == packet);
    }
}

// Threads packing at once, at the same and at different levels, each get back exactly what
// they packed: no packing state is shared between them.
TEST(PackingTest, ThreadsPackAtOnceWithoutSharingState)
{
    constexpr int Threads = 4;
    std::vector<QByteArray> packets, back(Threads * 8);
    for (int t = 0; t < Threads; ++t)
        packets.push_back(randomBytes(50000 + t * 777, 40 + unsigned(t), 3 + t * 60));
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 8; ++round) {
                // Odd rounds always pack at the fast level; even rounds use level 6 on odd
                // threads, so levels differ across threads at the same time.
                const int level = round % 2 ? PackLevelFast : (t % 2 ? 6 : PackLevelFast);
                // Each thread writes only its own slots of back, so the vector itself is never
                // written by two threads at once.
                back[size_t(t * 8 + round)] = UnpackBytesStreaming(PackBytes(packets[size_t(t)], level));
            }
        });
    // The results are read only after every thread has been joined.
    for (std::thread &thread : threads)
        thread.join();
    for (int t = 0; t < Threads; ++t)
        for (int round = 0; round < 8; ++round) {
            SCOPED_TRACE(t * 8 + round);
            EXPECT_TRUE(back[size_t(t * 8 + round)] == packets[size_t(t)]);
        }
}
