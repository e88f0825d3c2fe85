#pragma once
// Preprocessor helpers that turn the server method list (servermethodlist.h) into
// C++: parameter declarations, the values sent, the read-back of Var parameters
// and the result. Used by the client proxy and the server skeleton only.
#include "platform/rpc/rpcvalue.h"

#include <utility>

// Apply a macro to every argument (C++20 __VA_OPT__; up to 256 arguments).
#define TESMORA_PP_PARENS ()
#define TESMORA_PP_EXPAND(...) TESMORA_PP_EXPAND4(TESMORA_PP_EXPAND4(TESMORA_PP_EXPAND4(TESMORA_PP_EXPAND4(__VA_ARGS__))))
#define TESMORA_PP_EXPAND4(...) TESMORA_PP_EXPAND3(TESMORA_PP_EXPAND3(TESMORA_PP_EXPAND3(TESMORA_PP_EXPAND3(__VA_ARGS__))))
#define TESMORA_PP_EXPAND3(...) TESMORA_PP_EXPAND2(TESMORA_PP_EXPAND2(TESMORA_PP_EXPAND2(TESMORA_PP_EXPAND2(__VA_ARGS__))))
#define TESMORA_PP_EXPAND2(...) __VA_ARGS__

#define TESMORA_PP_FOR_EACH(macro, ...) __VA_OPT__(TESMORA_PP_EXPAND(TESMORA_PP_FOR_EACH_HELPER(macro, __VA_ARGS__)))
#define TESMORA_PP_FOR_EACH_HELPER(macro, a1, ...)                                                            \
    macro a1 __VA_OPT__(TESMORA_PP_FOR_EACH_AGAIN TESMORA_PP_PARENS(macro, __VA_ARGS__))
#define TESMORA_PP_FOR_EACH_AGAIN() TESMORA_PP_FOR_EACH_HELPER

// The same, with a comma between the results.
#define TESMORA_PP_FOR_EACH_COMMA(macro, ...)                                                                 \
    __VA_OPT__(TESMORA_PP_EXPAND(TESMORA_PP_FOR_EACH_COMMA_HELPER(macro, __VA_ARGS__)))
#define TESMORA_PP_FOR_EACH_COMMA_HELPER(macro, a1, ...)                                                      \
    macro a1 __VA_OPT__(, TESMORA_PP_FOR_EACH_COMMA_AGAIN TESMORA_PP_PARENS(macro, __VA_ARGS__))
#define TESMORA_PP_FOR_EACH_COMMA_AGAIN() TESMORA_PP_FOR_EACH_COMMA_HELPER

// C++ type of a wire type; results use None for "no result".
#define TESMORA_RPC_CPP(type) TRpcCppType<TRpcType::type>
#define TESMORA_RPC_RESULT_None void
#define TESMORA_RPC_RESULT_Int32 qint32
#define TESMORA_RPC_RESULT_Int64 qint64
#define TESMORA_RPC_RESULT_Text QString
#define TESMORA_RPC_RESULT_Boolean bool
#define TESMORA_RPC_RESULT_Packet TRpcPacket
#define TESMORA_RPC_RESULT_Currency TCurrency
#define TESMORA_RPC_RESULT_DateTime double
#define TESMORA_RPC_RESULT(result) TESMORA_RPC_RESULT_##result

// Declarations: In parameters by value (texts, packets and objects by const reference),
// Var parameters by reference.
#define TESMORA_RPC_IN_Int32 qint32
#define TESMORA_RPC_IN_Int64 qint64
#define TESMORA_RPC_IN_Text const QString &
#define TESMORA_RPC_IN_Boolean bool
#define TESMORA_RPC_IN_Packet const TRpcPacket &
#define TESMORA_RPC_IN_Currency TCurrency
#define TESMORA_RPC_IN_DateTime double
#define TESMORA_RPC_IN_Object const TRpcJsonObject &
#define TESMORA_RPC_DECL_In(type, name) TESMORA_RPC_IN_##type name
#define TESMORA_RPC_DECL_Var(type, name) TESMORA_RPC_CPP(type) &name
#define TESMORA_RPC_DECL(direction, type, name) TESMORA_RPC_DECL_##direction(type, name)
#define TESMORA_RPC_PARAMS(...) TESMORA_PP_FOR_EACH_COMMA(TESMORA_RPC_DECL, __VA_ARGS__)

// The value sent for a parameter, typed exactly by the list.
#define TESMORA_RPC_SEND(direction, type, name) TRpcValue(std::in_place_index<size_t(TRpcType::type)>, name)
#define TESMORA_RPC_SEND_ALL(...) TESMORA_PP_FOR_EACH_COMMA(TESMORA_RPC_SEND, __VA_ARGS__)

// Reading Var parameters back from their ordinals; `ordinal` counts every parameter.
#define TESMORA_RPC_READ_In(type, name) ++ordinal;
#define TESMORA_RPC_READ_Var(type, name) name = command.Get<TRpcType::type>(ordinal++);
#define TESMORA_RPC_READ(direction, type, name) TESMORA_RPC_READ_##direction(type, name)
#define TESMORA_RPC_READ_ALL(...) TESMORA_PP_FOR_EACH(TESMORA_RPC_READ, __VA_ARGS__)

// The result, read from the ordinal after the last parameter.
#define TESMORA_RPC_RETURN_None
#define TESMORA_RPC_RETURN_Int32 return command.Get<TRpcType::Int32>(ordinal);
#define TESMORA_RPC_RETURN_Int64 return command.Get<TRpcType::Int64>(ordinal);
#define TESMORA_RPC_RETURN_Text return command.Get<TRpcType::Text>(ordinal);
#define TESMORA_RPC_RETURN_Boolean return command.Get<TRpcType::Boolean>(ordinal);
#define TESMORA_RPC_RETURN_Packet return command.Get<TRpcType::Packet>(ordinal);
#define TESMORA_RPC_RETURN_Currency return command.Get<TRpcType::Currency>(ordinal);
#define TESMORA_RPC_RETURN_DateTime return command.Get<TRpcType::DateTime>(ordinal);
#define TESMORA_RPC_RETURN(result) TESMORA_RPC_RETURN_##result

// Server side: bind each parameter to its slot in the received value list.
#define TESMORA_RPC_BIND(direction, type, name) auto &name = std::get<size_t(TRpcType::type)>(values[ordinal++]);
#define TESMORA_RPC_BIND_ALL(...) TESMORA_PP_FOR_EACH(TESMORA_RPC_BIND, __VA_ARGS__)
#define TESMORA_RPC_ARG(direction, type, name) name
#define TESMORA_RPC_ARGS(...) TESMORA_PP_FOR_EACH_COMMA(TESMORA_RPC_ARG, __VA_ARGS__)

// Runtime table rows.
#define TESMORA_RPC_ROW(direction, type, name) TRpcParam{#name, TRpcType::type, TRpcDirection::direction},
#define TESMORA_RPC_ROWS(...) TESMORA_PP_FOR_EACH(TESMORA_RPC_ROW, __VA_ARGS__)
