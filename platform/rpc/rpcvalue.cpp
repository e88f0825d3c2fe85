/*
 * Maps each TRpcType to a printable name and to a default value held in the matching variant
 * alternative.
 */
#include "platform/rpc/rpcvalue.h"

const char *RpcTypeName(TRpcType type)
{
    switch (type) {
    case TRpcType::Int32:
        return "Int32";
    case TRpcType::Int64:
        return "Int64";
    case TRpcType::Text:
        return "Text";
    case TRpcType::Boolean:
        return "Boolean";
    case TRpcType::Packet:
        return "Packet";
    case TRpcType::Currency:
        return "Currency";
    case TRpcType::DateTime:
        return "DateTime";
    case TRpcType::Object:
        return "Object";
    }
    // Reached only for a value outside the listed enumerators.
    return "?";
}

TRpcValue RpcDefaultValue(TRpcType type)
{
    switch (type) {
    case TRpcType::Int32:
        return qint32(0);
    case TRpcType::Int64:
        return qint64(0);
    case TRpcType::Text:
        return QString();
    case TRpcType::Boolean:
        return false;
    case TRpcType::Packet:
        return TRpcPacket();
    case TRpcType::Currency:
        return TCurrency{};
    case TRpcType::DateTime:
        // DateTime is carried as a double, so its default is 0.0.
        return 0.0;
    case TRpcType::Object:
        return TRpcJsonObject();
    }
    // Fallback for an out-of-range type, as in RpcTypeName.
    return qint32(0);
}
