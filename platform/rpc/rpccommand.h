#pragma once
// One prepared server-method command: its text names the method ("TServerMethodsBase."
// and the method name), Prepare has the server confirm it knows the method with the
// same parameters, and each ExecuteUpdate sends every parameter by ordinal and reads
// the Var parameters and the result (ordinal = parameter count) back.
#include "platform/rpc/methodtable.h"
#include "platform/rpc/rpcvalue.h"

#include <QString>
#include <vector>

class TRpcConnection;

class TRpcCommand {
public:
    explicit TRpcCommand(TRpcConnection &connection) : m_connection(connection) {}

    void SetText(const QString &text) { m_text = text; }
    const QString &Text() const { return m_text; }

    // EServerError when the server does not offer the method; ETransportError when the
    // connection fails.
    void Prepare();
    // The same, except that the server hears of the preparation together with the first
    // ExecuteUpdate, in one round trip; a refusal surfaces there.
    void PrepareWithFirstExecute();
    bool IsPrepared() const { return m_method != nullptr; }
    const TRpcMethod &Method() const;

    // The values of ordinals 0 .. parameter count - 1, in the method's types.
    void SetParameters(std::vector<TRpcValue> values);
    const TRpcValue &Parameter(int ordinal) const;
    template <TRpcType T>
    TRpcCppType<T> Get(int ordinal) const
    {
        return std::get<size_t(T)>(Parameter(ordinal));
    }

    void ExecuteUpdate();

private:
    void Prepared(const TRpcMethod &method);

    TRpcConnection &m_connection;
    QString m_text;
    const TRpcMethod *m_method = nullptr;
    quint64 m_generation = 0;
    bool m_prepareUnsent = false;
    std::vector<TRpcValue> m_values; // parameters, then the result
};
