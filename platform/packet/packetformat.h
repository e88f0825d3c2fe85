#pragma once
// Our data packet: one dataset (structure, rows, nulls; for a delta also the row
// status and the original values) in a compact, versioned, little-endian form.
// One codec (TPacketWriter, TPacketReader) serves the client, the stand-in
// server, the seed tool and the local files.
//
// All integers are little-endian, unsigned unless noted. Nothing is aligned.
//
//  Packet
//  offset  size  field
//  0       4     magic "TSDP" (54 53 44 50)
//  4       2     version, 1
//  6       2     flags: bit 0 row-status block present, bit 1 original-values
//                block present (needs bit 0); other bits 0
//  8       4     F  field count, 0..MaxPacketFields
//  12      4     R  row count, 0..MaxPacketRows (0 when F is 0)
//  16      4     O  original-row count: the rows with status Modified (0 without bit 1)
//  20      ...   F field definitions
//          ...   F columns of R rows, in field order
//          R     row status, one byte per row: 0 unmodified, 1 modified,
//                2 inserted, 3 deleted (only with flag bit 0)
//          ...   F columns of O rows: the original values of the modified rows,
//                in row order (only with flag bit 1)
//  The packet ends there: trailing bytes are an error.
//
//  Field definition
//  size  field
//  1     type code (TFieldType; unknown codes are refused)
//  1     flags: bit 0 read-only, bit 1 required, bit 2 hidden; other bits 0
//  4     size: characters of a string, digits after the point of a decimal (0..38)
//  1     precision: total digits of a decimal (0 = storage width), else 0
//  2     name length in bytes, 1..MaxFieldNameBytes, then the name (UTF-8)
//  2     display-label length in bytes, 0..MaxFieldNameBytes, then the label (UTF-8)
//  Names are unique without regard to case.
//
//  Column of n rows
//  ceil(n/8) bytes  null bitmap: bit (i mod 8) of byte (i div 8) set = row i is
//                   null; unused high bits of the last byte are 0
//  then by the storage class of the type (fieldtype.h):
//    Int32     n × 4   two's complement
//    Int64     n × 8   two's complement
//    Currency  n × 8   two's complement, value × 10,000
//    Bool      n × 1   0 or 1
//    Double    n × 8   IEEE 754 binary64 (dates: days since 1899-12-30)
//    Decimal   n × 16  two's complement 128-bit unscaled value at the field's size
//    Text      n × 4 byte lengths, then the bytes of all rows back to back (UTF-8)
//    Bytes     as Text, raw bytes (a blob named "DataBlobFieldName" holds a packet)
//  A null row holds zero, length 0.
//
//  Content kinds (TPacketContent): a plain packet (data as now, data as
//  loaded) has flags 0. A delta has bit 0 and, when any row is modified, bit 1;
//  its rows are the changed rows, a deleted row carrying its original values. A
//  file that keeps an unapplied change log has every row with its status.
//
// Decoding checks every count and length against the bytes left and against
// platform/limits.h before anything is allocated: bad input raises EDecodeError
// with the byte offset, never a crash or an allocation the input cannot justify.
#include <cstdint>

namespace TPacketFormat {
inline constexpr char Magic[4] = {'T', 'S', 'D', 'P'};
inline constexpr uint16_t Version = 1;
inline constexpr uint16_t FlagRowStatus = 0x1;
inline constexpr uint16_t FlagOriginals = 0x2;
inline constexpr uint8_t FieldReadOnly = 0x1;
inline constexpr uint8_t FieldRequired = 0x2;
inline constexpr uint8_t FieldHidden = 0x4;
inline constexpr uint32_t HeaderBytes = 20;
inline constexpr int MaxDecimalScale = 38;
// The blob field of combined replies whose rows each carry a packet.
inline constexpr const char *NestedBlobFieldName = "DataBlobFieldName";
} // namespace TPacketFormat
