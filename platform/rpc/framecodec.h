#pragma once
// Remote-call frames: a 4-byte little-endian payload length, then one MessagePack
// array whose first element is the message kind. docs/rpc-frames.md describes every
// message; this header is the only code that writes or reads them.
//
//   Prepare  [1, "TServerMethodsBase.<name>", "<signature>"]      client -> server
//   Execute  [2, <method number>, [<every parameter in order>]]   client -> server
//            [2, <method number>, [<parameters>], <request identity>]
//   Prepared [16, <method number>]                                server -> client
//   Returned [17, [<Var parameters in order>, <result>]]          server -> client
//   Error    [18, "<message>", <server closes the connection>]    server -> client
//
// Decoding trusts nothing: every length is checked against the bytes held and the
// frame limit, every value against the type the method table declares; anything
// else is an EDecodeError.
#include "platform/limits.h"
#include "platform/rpc/methodtable.h"
#include "platform/rpc/rpcoutgoingframe.h"
#include "platform/rpc/rpcvalue.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <span>
#include <vector>

enum class TRpcMessageKind : uint8_t {
    Prepare = 1,
    Execute = 2,
    Prepared = 16,
    Returned = 17,
    Error = 18,
};

inline constexpr int RpcFrameHeaderBytes = 4;
// Longest request identity an Execute carries (the client's are 16 random bytes).
inline constexpr size_t RpcMaxRequestIdentityBytes = 64;
// Longest error text an Error frame carries: a longer one is cut when sent, refused when read.
inline constexpr size_t RpcMaxErrorBytes = 64 * 1024;

struct TRpcMessage {
    TRpcMessageKind kind = TRpcMessageKind::Error;
    const TRpcMethod *method = nullptr; // Prepare, Execute, Prepared
    QByteArray signature;               // Prepare
    std::vector<TRpcValue> values;      // Execute: every parameter; Returned: Var parameters, then the result
    QByteArray requestIdentity;         // Execute: the identity the client gave the request, or empty
    QString errorText;                  // Error
    bool closing = false;               // Error: the server closes the connection after it
};

// The payload length of a frame header (4 bytes); EDecodeError when it is 0 or above the limit.
uint32_t RpcFramePayloadLength(const char *header, uint32_t maxFrameBytes = TesmoraLimits::MaxFrameBytes);

// Whole frames (header and payload), ready to send. Execute and Returned check every value
// against the method; any frame past the limit raises ETransportError before a byte is copied.
// An Execute with a request identity carries it as a fourth element; without one it is the
// three-element frame every server reads.
QByteArray EncodeRpcPrepare(const TRpcMethod &method, uint32_t maxFrameBytes = TesmoraLimits::MaxFrameBytes);
QByteArray EncodeRpcExecute(const TRpcMethod &method, const std::vector<TRpcValue> &params,
                            uint32_t maxFrameBytes = TesmoraLimits::MaxFrameBytes, QByteArrayView requestIdentity = {});
// The same frame with the bodies of large packets and texts shared, not copied: what a
// client sends. The frame holds its own (implicitly shared) references to them.
TRpcOutgoingFrame EncodeRpcExecuteGathered(const TRpcMethod &method, std::span<const TRpcValue> params,
                                           uint32_t maxFrameBytes = TesmoraLimits::MaxFrameBytes,
                                           QByteArrayView requestIdentity = {});
QByteArray EncodeRpcPrepared(const TRpcMethod &method);
QByteArray EncodeRpcReturned(const TRpcMethod &method, const std::vector<TRpcValue> &replyValues,
                             uint32_t maxFrameBytes = TesmoraLimits::MaxFrameBytes);
// The same, written into `room` when it is free (no other copy of it is alive, so the
// frame it held has been sent) and large enough; `room` then keeps the new frame for the
// next reply, up to RpcReusedFrameBytes. A server answering large packets over and over
// so reuses one buffer instead of touching fresh memory for each.
QByteArray EncodeRpcReturned(const TRpcMethod &method, const std::vector<TRpcValue> &replyValues, QByteArray *room,
                             uint32_t maxFrameBytes = TesmoraLimits::MaxFrameBytes);
inline constexpr qsizetype RpcReusedFrameBytes = 32 * 1024 * 1024;
QByteArray EncodeRpcError(const QString &message, bool closing);

// A request payload (without its header) as the server receives it: Prepare or Execute.
// A Prepare naming an unknown method decodes with method == nullptr (the server answers an
// error and keeps the connection); a malformed payload raises EDecodeError.
TRpcMessage DecodeRpcRequest(const char *payload, size_t size);
// A reply payload as the client receives it, read against the method it executed or prepared.
TRpcMessage DecodeRpcReply(const char *payload, size_t size, const TRpcMethod &expected);
// The same, handing the payload's buffer over to a packet that fills most of it (at least
// half, and `takeFromBytes` or more) instead of copying the packet out: a large packet
// then costs no copy. Every other value and every check is as above; a payload shared
// with another byte array is never taken.
inline constexpr qsizetype RpcTakenPacketBytes = 64 * 1024;
TRpcMessage DecodeRpcRequest(QByteArray payload, qsizetype takeFromBytes = RpcTakenPacketBytes);
TRpcMessage DecodeRpcReply(QByteArray payload, const TRpcMethod &expected,
                           qsizetype takeFromBytes = RpcTakenPacketBytes);

// The values a Returned message carries, taken from all parameters and the result.
std::vector<TRpcValue> RpcReplyValues(const TRpcMethod &method, const std::vector<TRpcValue> &params,
                                      const std::optional<TRpcValue> &result);
