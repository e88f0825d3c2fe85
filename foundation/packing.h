#pragma once
// Packed packets: how a data packet travels to and from the server.
//
//   offset  size  content
//   0       4     length L of the unpacked packet, unsigned 32-bit, little-endian
//   4       rest  the unpacked packet as one zlib stream (RFC 1950): deflate with a 15-bit
//                 window, memory level 8, default strategy; at level 9 the header is 78 DA
//
// A packet that is absent (Null) and an empty byte array are never packed: both pass
// through either direction unchanged, without a length word.
//
// The unpacker trusts nothing it has not checked: fewer than four bytes is an EReadError;
// a stated length above TesmoraLimits::MaxPacketBytes, a stream that is corrupt, that ends
// before L bytes came out, or whose checksum fails is an EDecompressionError. Inflated
// bytes beyond the first L are ignored, as is anything after the end of the zlib stream.
//
// The stated length sizes the output at once for a whole-buffer inflate, but only when the
// input could inflate to it at deflate's densest; a larger claim goes to a streaming inflate
// whose output grows as data actually come out, so a forged length reserves at most about
// a thousand times the bytes received.
//
// The routines keep no state and share nothing, so any thread may call them.
#include "foundation/memorystream.h"

#include <QByteArray>

#include <optional>

// A variant that is Null (nullopt) or holds a byte array (possibly empty).
using TPacketVariant = std::optional<QByteArray>;

// Compression levels. The protocol packs at the highest level; the stand-in server packs its
// large replies at a fast one, which every unpacker reads just the same.
inline constexpr int PackLevelMax = 9;
inline constexpr int PackLevelFast = 1;

// target := source, packed when it holds bytes.
void CompressVariantData(const TPacketVariant &source, TPacketVariant &target, int level = PackLevelMax);
TPacketVariant CompressVariantData(const TPacketVariant &source, int level = PackLevelMax);
// target := source, unpacked when it holds bytes.
void DecompressVariantData(const TPacketVariant &source, TPacketVariant &target);
TPacketVariant DecompressVariantData(const TPacketVariant &source);

// False, stream untouched, for Null; otherwise the stream holds exactly the bytes, position 0.
bool VariantToStream(const TPacketVariant &source, TMemoryStream &stream);
// target := the whole stream as a new byte array (the position does not matter).
void StreamToVariant(const TMemoryStream &stream, TPacketVariant &target);

// False, nothing changed, for no stream or an empty one; otherwise the stream's contents
// become the packed (unpacked) form and its position is 0.
bool CompressStreamInPlace(TMemoryStream *stream, int level = PackLevelMax);
bool DecompressStreamInPlace(TMemoryStream *stream);

// The packed form of bytes and back, for callers that hold plain byte arrays. Both apply
// the rules above except the pass-through: an empty array is packed to a length word of 0
// and a zlib stream of nothing, and unpacking needs at least the length word.
QByteArray PackBytes(const QByteArray &bytes, int level = PackLevelMax);
QByteArray UnpackBytes(const QByteArray &packed);
// The same into `room` when it holds exactly the stated length's bytes (its contents do not
// matter), else into new memory. A caller that makes the room on one thread and unpacks on
// another keeps the large block on the first thread's heap, where glibc reuses freed memory
// rather than mapping fresh pages in one fault at a time.
QByteArray UnpackBytesInto(const QByteArray &packed, QByteArray room);
// The length the packed bytes state for their unpacked form; 0 when they state none or one
// that the unpacker would not allocate at once (above the limit, or more than the stream
// could hold).
uint32_t UnpackedLength(const QByteArray &packed);
// The same through zlib's streaming inflate alone: what UnpackBytes falls back to for input
// the whole-buffer inflate does not take, and the yardstick its results are held to.
QByteArray UnpackBytesStreaming(const QByteArray &packed);
