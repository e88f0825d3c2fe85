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

// One SQL fragment supplied by the client (where, group-by, order-by, field list).
inline constexpr int MaxSqlFragmentLength = 1024 * 1024;

} // namespace TesmoraLimits
