#include "foundation/packing.h"

#include "platform/limits.h"
#include "platform/sidebyside.h"

#include <isa-l/igzip_lib.h>
#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int kWindowBits = 15; // zlib header and Adler-32 trailer, 32 KiB window
constexpr int kMemLevel = 8;
constexpr qint64 kLengthWordBytes = 4;
// Smallest first output buffer of the unpacker: enough for most packets in one go, small
// enough that a forged length word costs nothing. It then doubles as data actually come out.
constexpr qint64 kFirstOutputChunk = 64 * 1024;
// zlib counts in 32-bit units; larger inputs are fed in pieces.
constexpr qint64 kZlibChunk = qint64(1) << 30;
// The smallest piece, and the most pieces a thread takes; a packet of at least two pieces is
// packed in pieces side by side. Pieces much more than the threads keep every thread busy to
// the end: a piece of texts packs several times slower than one of zeros, and with a piece a
// thread the slowest held the others up (a 93 MB reply packed in 75 ms as 8 pieces, in 40 ms
// as 128). Pieces of half a megabyte already paid for their threads: the 3.4 MB reply of ten
// thousand goods packed in 4-6 ms as six pieces against 10-11 ms in libdeflate's one call.
// Since the helper threads are kept from job to job, a quarter of a megabyte pays too: the
// 950 KB reply of ten thousand SKUs packs in 1.1-1.7 ms as three pieces against 2.4-3.0 ms in
// one call, the goods in 1.9 ms as thirteen against 2.3-3.1 ms as six (pieces of 128 KB were
// slower again, each setting up its state and dictionary).
constexpr qint64 MinPieceBytes = 256 * 1024;
constexpr size_t PiecesPerThread = 16;

QString zlibText(const z_stream &zs, int rc)
{
    return QStringLiteral("zlib %1: %2").arg(rc).arg(zs.msg ? QString::fromLatin1(zs.msg) : QStringLiteral("no message"));
}

// Frees the zlib state on every path out.
struct DeflateGuard {
    z_stream &zs;
    ~DeflateGuard() { deflateEnd(&zs); }
};
struct InflateGuard {
    z_stream &zs;
    ~InflateGuard() { inflateEnd(&zs); }
};

void checkLevel(int level)
{
    if (level < Z_NO_COMPRESSION || level > Z_BEST_COMPRESSION)
        throw TESMORA_INTERNAL_ERROR(QStringLiteral("Compression level %1 out of range").arg(level));
}

// Packing at the highest level writes exactly the bytes zlib writes there (window 15, memory
// level 8, default strategy). The lower levels go through libdeflate: its streams are zlib
// streams all the same (header, deflate blocks, Adler-32) with other matches chosen, so
// their bytes differ from zlib's while every unpacker, ours or zlib's, reads them alike.
struct CompressorFree {
    void operator()(libdeflate_compressor *c) const { libdeflate_free_compressor(c); }
};

// One libdeflate compressor per level and thread, made on first use: making one costs more
// than packing a small request, and a compressor must not serve two threads at once. Nothing
// is shared between threads, so any thread may still pack at any time.
libdeflate_compressor &compressorFor(int level)
{
    thread_local std::unique_ptr<libdeflate_compressor, CompressorFree> compressors[Z_BEST_COMPRESSION + 1];
    std::unique_ptr<libdeflate_compressor, CompressorFree> &slot = compressors[level];
    if (!slot)
        slot.reset(libdeflate_alloc_compressor(level));
    if (!slot)
        throw EAppError(QStringLiteral("Compression failed"), QStringLiteral("out of memory"));
    return *slot;
}

char *withLengthWord(QByteArray &out, qint64 size, qint64 streamRoom)
{
    out.resize(kLengthWordBytes + streamRoom);
    const uint32_t length = uint32_t(size);
    auto *head = reinterpret_cast<unsigned char *>(out.data());
    for (int i = 0; i < 4; ++i)
        head[i] = static_cast<unsigned char>(length >> (8 * i));
    return out.data() + kLengthWordBytes;
}

// zlib's deflate: the highest level writes exactly the bytes zlib itself writes there, the
// form the protocol names for what the client sends.
QByteArray packZlib(const char *data, qint64 size, int level)
{
    z_stream zs{};
    int rc = deflateInit2(&zs, level, Z_DEFLATED, kWindowBits, kMemLevel, Z_DEFAULT_STRATEGY);
    if (rc != Z_OK)
        throw EAppError(QStringLiteral("Compression failed"), zlibText(zs, rc));
    DeflateGuard guard{zs};

    const qint64 bound = qint64(deflateBound(&zs, uLong(size)));
    QByteArray out;
    char *stream = withLengthWord(out, size, bound);
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data));
    zs.avail_in = uInt(size); // size <= MaxPacketBytes fits 32 bits
    zs.next_out = reinterpret_cast<Bytef *>(stream);
    zs.avail_out = uInt(bound);
    rc = deflate(&zs, Z_FINISH);
    if (rc != Z_STREAM_END)
        throw EAppError(QStringLiteral("Compression failed"), zlibText(zs, rc));
    out.resize(kLengthWordBytes + qint64(zs.total_out));
    return out;
}

// libdeflate packs a whole buffer in one call. On the stand-in's table replies, which are
// long runs of zeros and repeated texts, its fastest level runs about as fast as zlib's and
// packs 10-16% smaller; on less repetitive data it runs two to three times as fast.
QByteArray packLibdeflate(const char *data, qint64 size, int level)
{
    libdeflate_compressor &compressor = compressorFor(level);
    const size_t bound = libdeflate_zlib_compress_bound(&compressor, size_t(size));
    QByteArray out;
    char *stream = withLengthWord(out, size, qint64(bound));
    const size_t written = libdeflate_zlib_compress(&compressor, data, size_t(size), stream, bound);
    if (written == 0)
        throw EAppError(QStringLiteral("Compression failed"), QStringLiteral("libdeflate: output larger than its bound"));
    out.resize(kLengthWordBytes + qint64(written));
    return out;
}

// One piece of packInPieces at the fastest level, through ISA-L's deflate: its level 2 packs
// the stand-in's table replies five to six times as fast as zlib's level 1, one to two
// percent larger (the 34 MB reply of 100,000 goods: 12 ms into 1.55 MB against 69 ms into
// 1.53 MB on one thread). Like zlib it takes a preset dictionary and ends a run on a byte
// boundary with a sync flush. Empty with `failure` set when it fails.
QByteArray packPieceFast(const char *data, qint64 from, qint64 length, bool last, QString &failure)
{
    struct TFastState {
        isal_zstream stream;
        std::vector<uint8_t> levelBuffer = std::vector<uint8_t>(ISAL_DEF_LVL2_DEFAULT);
    };
    // The stream's state is large; each thread keeps one for its pieces.
    thread_local std::unique_ptr<TFastState> kept;
    if (!kept)
        kept = std::make_unique<TFastState>();
    isal_zstream &zs = kept->stream;
    isal_deflate_init(&zs);
    zs.level = 2;
    zs.level_buf = kept->levelBuffer.data();
    zs.level_buf_size = uint32_t(kept->levelBuffer.size());
    zs.gzip_flag = IGZIP_DEFLATE;
    if (from > 0) {
        const qint64 window = std::min<qint64>(from, 32 * 1024);
        const int rc = isal_deflate_set_dict(
            &zs, reinterpret_cast<uint8_t *>(const_cast<char *>(data + from - window)), uint32_t(window));
        if (rc != COMP_OK) {
            failure = QStringLiteral("ISA-L deflate %1: the dictionary was refused").arg(rc);
            return {};
        }
    }
    // Stored blocks at worst, with room for their headers and the flush's empty block.
    const qint64 bound = length + length / 8 + 1024;
    QByteArray out(bound, Qt::Uninitialized);
    zs.next_in = reinterpret_cast<uint8_t *>(const_cast<char *>(data + from));
    zs.avail_in = uint32_t(length);
    zs.next_out = reinterpret_cast<uint8_t *>(out.data());
    zs.avail_out = uint32_t(bound);
    zs.end_of_stream = last ? 1 : 0;
    zs.flush = last ? NO_FLUSH : SYNC_FLUSH;
    const int rc = isal_deflate(&zs);
    const bool finished = last ? zs.internal_state.state == ZSTATE_END : zs.avail_in == 0 && zs.avail_out > 0;
    if (rc != COMP_OK || zs.avail_in != 0 || !finished) {
        failure = QStringLiteral("ISA-L deflate %1: the piece did not fit its room").arg(rc);
        return {};
    }
    out.resize(qint64(zs.total_out));
    return out;
}

// A large packet at a fast level is packed in pieces side by side, the way pigz does: each
// piece is a raw deflate run that starts with the 32 KiB before it as its preset dictionary
// and ends on a byte boundary (a sync flush; the last piece finishes the stream), so the
// pieces joined behind a zlib header form one stream every unpacker reads, its Adler-32
// combined from the pieces'. libdeflate cannot stop a run short of its final block, hence
// ISA-L at the fastest level and zlib at the others.
QByteArray packInPieces(const char *data, qint64 size, int level, size_t pieces)
{
    const qint64 pieceSize = (size + qint64(pieces) - 1) / qint64(pieces);
    struct TPiece {
        QByteArray stream;
        uLong adler = 1;
        qint64 length = 0;
        QString failure;
    };
    std::vector<TPiece> out(pieces);
    const auto packPiece = [&](size_t i) {
        TPiece &piece = out[i];
        const qint64 from = qint64(i) * pieceSize;
        piece.length = std::max<qint64>(0, std::min(size, from + pieceSize) - from);
        const bool last = i + 1 == pieces;
        // libdeflate's checksum runs on vector instructions, several times as fast as zlib's.
        piece.adler = libdeflate_adler32(1, data + from, size_t(piece.length));
        if (level == PackLevelFast) {
            piece.stream = packPieceFast(data, from, piece.length, last, piece.failure);
            return;
        }
        z_stream zs{};
        int rc = deflateInit2(&zs, level, Z_DEFLATED, -kWindowBits, kMemLevel, Z_DEFAULT_STRATEGY);
        if (rc != Z_OK) {
            piece.failure = zlibText(zs, rc);
            return;
        }
        DeflateGuard guard{zs};
        if (from > 0) {
            const qint64 window = std::min<qint64>(from, 32 * 1024);
            rc = deflateSetDictionary(&zs, reinterpret_cast<const Bytef *>(data + from - window), uInt(window));
            if (rc != Z_OK) {
                piece.failure = zlibText(zs, rc);
                return;
            }
        }
        // A sync flush adds an empty stored block of 5 bytes to what the bound allows.
        const qint64 bound = qint64(deflateBound(&zs, uLong(piece.length))) + 16;
        piece.stream.resize(bound);
        zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data + from));
        zs.avail_in = uInt(piece.length);
        zs.next_out = reinterpret_cast<Bytef *>(piece.stream.data());
        zs.avail_out = uInt(bound);
        rc = deflate(&zs, last ? Z_FINISH : Z_SYNC_FLUSH);
        if (last ? rc != Z_STREAM_END : (rc != Z_OK || zs.avail_in != 0)) {
            piece.failure = zlibText(zs, rc);
            return;
        }
        piece.stream.resize(qint64(zs.total_out));
    };
    RunSideBySide(pieces, SideBySideThreads(), packPiece);

    qint64 total = 2 + 4;
    uLong adler = 1;
    for (const TPiece &piece : out) {
        if (!piece.failure.isEmpty())
            throw EAppError(QStringLiteral("Compression failed"), piece.failure);
        total += piece.stream.size();
        adler = adler32_combine(adler, piece.adler, z_off_t(piece.length));
    }
    QByteArray packed;
    char *stream = withLengthWord(packed, size, total);
    // The header: deflate with a 32 KiB window, no dictionary, the level's speed class.
    const unsigned char cmf = 0x78;
    const unsigned char levelClass = level < 2 ? 0 : level < 6 ? 1 : level == 6 ? 2 : 3;
    unsigned char flg = static_cast<unsigned char>(levelClass << 6);
    flg = static_cast<unsigned char>(flg + 31 - (cmf * 256 + flg) % 31);
    *stream++ = char(cmf);
    *stream++ = char(flg);
    for (const TPiece &piece : out) {
        std::memcpy(stream, piece.stream.constData(), size_t(piece.stream.size()));
        stream += piece.stream.size();
    }
    for (int i = 3; i >= 0; --i)
        *stream++ = char(adler >> (8 * i));
    return packed;
}

QByteArray packRaw(const char *data, qint64 size, int level)
{
    checkLevel(level);
    if (size > qint64(TesmoraLimits::MaxPacketBytes))
        throw EAppError(QStringLiteral("The data are too large to send"),
                        QStringLiteral("%1 bytes, at most %2").arg(size).arg(TesmoraLimits::MaxPacketBytes));
    if (level == Z_BEST_COMPRESSION)
        return packZlib(data, size, level);
    if (level > Z_NO_COMPRESSION && SideBySideThreads() > 1 && size >= 2 * MinPieceBytes)
        return packInPieces(data, size, level,
                            std::min<size_t>(SideBySideThreads() * PiecesPerThread, size_t(size / MinPieceBytes)));
    return packLibdeflate(data, size, level);
}

[[noreturn]] void corrupt(const QString &detail)
{
    throw EDecompressionError(QStringLiteral("The packed data are damaged"), detail);
}

// The length word at the front of packed bytes (at least four of them).
uint32_t lengthWordOf(const char *data)
{
    const auto *head = reinterpret_cast<const unsigned char *>(data);
    return uint32_t(head[0]) | uint32_t(head[1]) << 8 | uint32_t(head[2]) << 16 | uint32_t(head[3]) << 24;
}

// The stated length L, after the checks every path shares.
uint32_t statedLength(const char *data, qint64 size)
{
    if (size < kLengthWordBytes)
        throw EReadError(QStringLiteral("Stream read error"),
                         QStringLiteral("packed data of %1 bytes has no length word").arg(size));
    const uint32_t length = lengthWordOf(data);
    if (length > TesmoraLimits::MaxPacketBytes)
        corrupt(QStringLiteral("stated length %1 is above the limit of %2").arg(length).arg(TesmoraLimits::MaxPacketBytes));
    return length;
}

// zlib's streaming inflate: the output grows as data actually come out. It gives every
// error its own message and reads the first L bytes of a stream that holds more.
QByteArray unpackStreaming(const char *data, qint64 size)
{
    const uint32_t length = statedLength(data, size);
    z_stream zs{};
    int rc = inflateInit2(&zs, kWindowBits);
    if (rc != Z_OK)
        throw EDecompressionError(QStringLiteral("Decompression failed"), zlibText(zs, rc));
    InflateGuard guard{zs};

    const char *in = data + kLengthWordBytes;
    qint64 inLeft = size - kLengthWordBytes;
    auto feed = [&] {
        if (zs.avail_in == 0 && inLeft > 0) {
            const qint64 n = std::min(inLeft, kZlibChunk);
            zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in));
            zs.avail_in = uInt(n);
            in += n;
            inLeft -= n;
        }
    };

    // Start with what the input plausibly holds, never with what the length word claims.
    QByteArray out;
    out.resize(std::min<qint64>(length, std::max<qint64>(kFirstOutputChunk, 4 * (size - kLengthWordBytes))));
    qint64 produced = 0;
    while (produced < qint64(length)) {
        if (produced == out.size())
            out.resize(std::min<qint64>(qint64(length), out.size() * 2));
        feed();
        zs.next_out = reinterpret_cast<Bytef *>(out.data() + produced);
        zs.avail_out = uInt(std::min<qint64>(out.size() - produced, kZlibChunk));
        const uInt before = zs.avail_out;
        rc = inflate(&zs, Z_NO_FLUSH);
        produced += before - zs.avail_out;
        if (rc == Z_STREAM_END) {
            if (produced < qint64(length))
                corrupt(QStringLiteral("stream ends after %1 of the stated %2 bytes").arg(produced).arg(length));
            break;
        }
        if (rc == Z_BUF_ERROR && zs.avail_in == 0 && inLeft == 0)
            corrupt(QStringLiteral("stream cut off after %1 of the stated %2 bytes").arg(produced).arg(length));
        if (rc != Z_OK && rc != Z_BUF_ERROR)
            corrupt(zlibText(zs, rc));
    }

    // All L bytes are out. When the stream ends right here, also check its trailer (the
    // Adler-32 of the data); when it holds more, the rest is not ours to read.
    if (rc != Z_STREAM_END) {
        char spare = 0;
        for (;;) {
            feed();
            zs.next_out = reinterpret_cast<Bytef *>(&spare);
            zs.avail_out = 1;
            rc = inflate(&zs, Z_NO_FLUSH);
            if (rc == Z_STREAM_END || zs.avail_out == 0)
                break; // checked, or more data follow
            if (rc == Z_BUF_ERROR && zs.avail_in == 0 && inLeft == 0)
                corrupt(QStringLiteral("stream cut off after its %1 bytes of data").arg(length));
            if (rc != Z_OK && rc != Z_BUF_ERROR)
                corrupt(zlibText(zs, rc));
        }
    }
    return out;
}

// Deflate's densest code spends two bits on a match of 258 bytes, so no zlib stream of n
// bytes inflates to more than about 1032 × n. A stated length beyond that cannot be met.
constexpr qint64 kMaxInflateRatio = 1032;
constexpr qint64 kInflateSlack = 4096;

// Whether a stream of this many bytes could inflate to the stated length.
bool couldInflateTo(qint64 streamBytes, uint32_t length)
{
    return qint64(length) <= kMaxInflateRatio * streamBytes + kInflateSlack;
}

struct DecompressorFree {
    void operator()(libdeflate_decompressor *d) const { libdeflate_free_decompressor(d); }
};

// libdeflate inflates the whole stream into an output of exactly L bytes in one call, more
// than twice as fast as zlib's streaming inflate. It succeeds only when the stream ends at
// exactly L bytes with a matching checksum, which zlib's path would accept with the same
// bytes; anything else (damage, a short stream, one that holds more than L) goes to zlib's
// path, which reads it or raises the error it always raised.
QByteArray unpackRaw(const char *data, qint64 size, QByteArray room = {})
{
    const uint32_t length = statedLength(data, size);
    const qint64 streamBytes = size - kLengthWordBytes;
    if (!couldInflateTo(streamBytes, length))
        return unpackStreaming(data, size);
    const std::unique_ptr<libdeflate_decompressor, DecompressorFree> decompressor(libdeflate_alloc_decompressor());
    if (!decompressor)
        throw EDecompressionError(QStringLiteral("Decompression failed"), QStringLiteral("out of memory"));
    QByteArray out = room.size() == qsizetype(length) ? std::move(room) : QByteArray(qsizetype(length), Qt::Uninitialized);
    size_t streamUsed = 0;
    const libdeflate_result rc =
        libdeflate_zlib_decompress_ex(decompressor.get(), data + kLengthWordBytes, size_t(streamBytes), out.data(),
                                      size_t(length), &streamUsed, nullptr);
    if (rc != LIBDEFLATE_SUCCESS)
        return unpackStreaming(data, size);
    return out;
}

} // namespace

QByteArray PackBytes(const QByteArray &bytes, int level)
{
    return packRaw(bytes.constData(), bytes.size(), level);
}

QByteArray UnpackBytes(const QByteArray &packed)
{
    return unpackRaw(packed.constData(), packed.size());
}

QByteArray UnpackBytesInto(const QByteArray &packed, QByteArray room)
{
    return unpackRaw(packed.constData(), packed.size(), std::move(room));
}

uint32_t UnpackedLength(const QByteArray &packed)
{
    if (packed.size() < kLengthWordBytes)
        return 0;
    const uint32_t length = lengthWordOf(packed.constData());
    return length <= TesmoraLimits::MaxPacketBytes && couldInflateTo(packed.size() - kLengthWordBytes, length) ? length
                                                                                                              : 0;
}

QByteArray UnpackBytesStreaming(const QByteArray &packed)
{
    return unpackStreaming(packed.constData(), packed.size());
}

bool VariantToStream(const TPacketVariant &source, TMemoryStream &stream)
{
    if (!source)
        return false;
    stream.SetBytes(*source);
    return true;
}

void StreamToVariant(const TMemoryStream &stream, TPacketVariant &target)
{
    target = stream.Bytes();
}

bool CompressStreamInPlace(TMemoryStream *stream, int level)
{
    if (!stream || stream->Size() == 0)
        return false;
    stream->SetBytes(PackBytes(stream->Bytes(), level));
    return true;
}

bool DecompressStreamInPlace(TMemoryStream *stream)
{
    if (!stream || stream->Size() == 0)
        return false;
    stream->SetBytes(UnpackBytes(stream->Bytes()));
    return true;
}

void CompressVariantData(const TPacketVariant &source, TPacketVariant &target, int level)
{
    target = CompressVariantData(source, level);
}

TPacketVariant CompressVariantData(const TPacketVariant &source, int level)
{
    if (!source || source->isEmpty())
        return source;
    return PackBytes(*source, level);
}

void DecompressVariantData(const TPacketVariant &source, TPacketVariant &target)
{
    target = DecompressVariantData(source);
}

TPacketVariant DecompressVariantData(const TPacketVariant &source)
{
    if (!source || source->isEmpty())
        return source;
    return UnpackBytes(*source);
}
