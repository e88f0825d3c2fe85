#pragma once
// The server method table at run time: what the frame codec, the prepared commands
// and the dispatcher consult. Expanded from servermethodlist.h.
#include "platform/rpc/rpcvalue.h"
#include "platform/rpc/servermethodlist.h"

#include <QByteArray>
#include <QStringView>
#include <optional>
#include <span>

struct TRpcParam {
    const char *name = nullptr;
    TRpcType type = TRpcType::Int32;
    TRpcDirection direction = TRpcDirection::In;
};

struct TRpcMethod {
    int number = 0;
    const char *name = nullptr;
    std::span<const TRpcParam> params;
    std::optional<TRpcType> result;

    // The first parameter is the protocol version the server writes back.
    bool HasVersion() const;
    // The second parameter is the code of the open account set.
    bool HasCode() const;
    int VarCount() const;
    // Values in a reply: the Var parameters in order, then the result when there is one.
    int ReplyValueCount() const { return VarCount() + (result ? 1 : 0); }
};

// All methods in declaration order; the element at i has number i + 1.
std::span<const TRpcMethod> ServerMethodTable();
const TRpcMethod *FindServerMethod(QStringView name);
const TRpcMethod *ServerMethodByNumber(int number);

// The server class whose methods the table lists; command texts are this, a dot and the name.
inline constexpr char ServerClassName[] = "TServerMethodsBase";

// Directions and types of the parameters and the result, for example
// "Var Int32,In Int64,In Int32,In Text->Packet". A prepared command sends it so that a
// server built from another table refuses the method instead of misreading it.
QByteArray RpcSignature(const TRpcMethod &method);
