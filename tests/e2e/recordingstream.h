#pragma once
// The TCP stream of the client's connection, reading the method of every call it sends (a
// preparation travelling with its call is not a call), for tests that read what the server
// was asked and in which order.
#include "platform/rpc/framecodec.h"
#include "platform/rpc/rpcstream.h"

#include <QStringList>
#include <memory>

// Adds what a client writes to `pending` and hands every call it completes (an Execute frame)
// to `seen`, decoded; what is left of a frame waits for the next write.
template <class TSeen> void ForEachCallWritten(QByteArray &pending, const char *data, qsizetype size, TSeen &&seen)
{
    pending.append(data, size);
    while (pending.size() >= RpcFrameHeaderBytes) {
        const uint32_t length = RpcFramePayloadLength(pending.constData());
        if (pending.size() < RpcFrameHeaderBytes + qsizetype(length))
            break;
        const TRpcMessage message = DecodeRpcRequest(pending.constData() + RpcFrameHeaderBytes, size_t(length));
        if (message.kind == TRpcMessageKind::Execute && message.method)
            seen(message);
        pending.remove(0, RpcFrameHeaderBytes + qsizetype(length));
    }
}

class TRecordingStream final : public TRpcStream {
public:
    TRecordingStream(std::unique_ptr<TRpcStream> inner, QStringList &calls) : m_inner(std::move(inner)), m_calls(calls)
    {
    }
    void WriteAll(const char *data, qsizetype size) override
    {
        ForEachCallWritten(m_pending, data, size,
                           [this](const TRpcMessage &message) { m_calls << QLatin1String(message.method->name); });
        m_inner->WriteAll(data, size);
    }
    qsizetype ReadSome(char *data, qsizetype maxSize) override { return m_inner->ReadSome(data, maxSize); }

private:
    std::unique_ptr<TRpcStream> m_inner;
    QStringList &m_calls;
    QByteArray m_pending;
};
