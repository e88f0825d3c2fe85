#pragma once
// What a server's reply may make the client inflate. Every packet a server answers with is
// packed (foundation/packing.h): its first four bytes state its unpacked size, which the
// unpacker takes as the size to fill. A hostile or broken server could so make the client
// inflate a gigabyte from a megabyte of zeros; the proxy holds each stated size against what
// the method can carry, and against the bytes actually sent, before a byte is inflated.
#include "platform/rpc/methodtable.h"
#include "platform/rpc/rpcvalue.h"

#include <QByteArrayView>
#include <cstdint>

class TRpcCommand;

// The unpacked size a packed packet states (its first four bytes, little-endian); 0 when it
// has fewer.
uint32_t RpcPackedStatedSize(QByteArrayView packed);

// The largest unpacked size a packet of the method's reply may state: MaxReplyPacketBytes
// for the result of a data method, MaxReplyChangeListBytes for a Var packet (the change list
// of an audit).
uint32_t RpcReplyPacketCeiling(const TRpcMethod &method, bool isResult);

// EDecodeError, naming the method and the sizes, for a packet that states more than its
// ceiling, or more than MaxReplyPackRatio times its packed bytes past the first
// MaxReplyPackSlackBytes. Null and empty packets, and those too short to state a size (which
// the unpacker refuses itself), pass.
void CheckRpcReplyPacket(const TRpcMethod &method, bool isResult, const TRpcPacket &packet);
// The same for every packet an executed command read back (its Var parameters and result).
void CheckRpcReplyPackets(const TRpcCommand &command);
