#pragma once
// The values a remote call carries: one C++ type per wire type, and a variant that
// holds any of them in the order of TRpcType, so the variant's index is the type.
#include "platform/dataset/fieldtype.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <cstdint>
#include <optional>
#include <variant>

enum class TRpcType : uint8_t {
    Int32,
    Int64,
    Text,
    Boolean,
    Packet,   // a data packet as bytes, or Null
    Currency, // 64-bit integer scaled by 10,000
    DateTime, // days since 1899-12-30, the time of day as the fraction
    Object,   // a JSON object, or Null
};
inline constexpr int RpcTypeCount = 8;

enum class TRpcDirection : uint8_t {
    In,  // sent only
    Var, // sent, and read back with the server's value
};

// A packet parameter: the bytes of a data packet, or Null (nullopt). Null and an
// empty packet are different values and both travel unchanged.
using TRpcPacket = std::optional<QByteArray>;
// An object parameter: Null (nullopt) or a JSON object.
using TRpcJsonObject = std::optional<QJsonObject>;

// The alternatives are in TRpcType order: index() == int(type).
using TRpcValue = std::variant<qint32, qint64, QString, bool, TRpcPacket, TCurrency, double, TRpcJsonObject>;

template <TRpcType T>
using TRpcCppType = std::variant_alternative_t<size_t(T), TRpcValue>;

inline TRpcType RpcTypeOf(const TRpcValue &value) { return TRpcType(value.index()); }

// "Int32", "Packet", ...: the names the method table and the frame documentation use.
const char *RpcTypeName(TRpcType type);

// The zero value of a type: what an output holds before the server wrote it.
TRpcValue RpcDefaultValue(TRpcType type);
