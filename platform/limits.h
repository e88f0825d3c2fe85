#pragma once
// Every limit a decoder of outside input enforces, in one place, each with its reason.
// Tests probe each at the maximum and one past it.
#include <cstdint>

namespace TesmoraLimits {

// Largest unpacked data packet we accept (length word of a packed packet, a packet file,
// a packet inside a frame). Big enough for a million-row SKU table, small enough that a
// forged length cannot make us reserve gigabytes.
inline constexpr uint32_t MaxPacketBytes = 1024u * 1024u * 1024u;

// Columns in one packet: the widest system table has well under a hundred.
inline constexpr uint32_t MaxPacketFields = 4096;

// Characters of a field name or display label in a packet header.
inline constexpr uint32_t MaxFieldNameBytes = 1024;

// Rows in one packet. Every row costs at least a byte per column in the packet,
// but several bytes per row in memory (views, status), so a packet of one tiny
// column must not make us reserve gigabytes either.
inline constexpr uint32_t MaxPacketRows = 16u * 1024u * 1024u;

// Nesting of packets in blob fields (a packet holding packets holding packets...).
inline constexpr int MaxPacketNesting = 8;

// Nesting of parentheses and "not" in a filter text: stops hostile input from
// exhausting the stack of the recursive-descent parser.
inline constexpr int MaxFilterDepth = 200;

// Length of a filter text in characters.
inline constexpr int MaxFilterLength = 1024 * 1024;

// One remote-call frame on the wire.
inline constexpr uint32_t MaxFrameBytes = 512u * 1024u * 1024u;

// What a server's reply may make the client inflate, checked against the unpacked size a
// packed packet states before a byte of it is inflated. A data packet (the result of a data
// method) no larger than one frame; the change list an audit answers with (a Var packet, one
// row per changed figure) far smaller.
inline constexpr uint32_t MaxReplyPacketBytes = MaxFrameBytes;
inline constexpr uint32_t MaxReplyChangeListBytes = 16u * 1024u * 1024u;
// Past the first MaxReplyPackSlackBytes, a reply's packet may state at most this many times
// its packed bytes. Table rows (keys, codes, dates that differ row by row) pack ten to a
// hundred times at most; deflate's densest stream (about 1032 times, zeros) is a bomb.
inline constexpr uint32_t MaxReplyPackRatio = 128;
inline constexpr uint32_t MaxReplyPackSlackBytes = 16u * 1024u * 1024u;

// One SQL fragment supplied by the client (where, group-by, order-by, field list).
inline constexpr int MaxSqlFragmentLength = 1024 * 1024;

} // namespace TesmoraLimits
