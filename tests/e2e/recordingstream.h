#pragma once
// The TCP stream of the client's connection, reading the method of every call it sends (a
// preparation travelling with its call is not a call), for tests that read what the server
// was asked and in which order.
#include "platform/rpc/framecodec.h"
#include "platform/rpc/rpcstream.h"

#include <QStringList>
#include <memory>

class TRecordingStream final : public TRpcStream {
public:
    TRecordingStream(std::unique_ptr<TRpcStream> inner, QStringList &calls) : m_inner(std::move(inner)), m_calls(calls)
    {
    }
    void WriteAll(const char *data, qsizetype size) override
    {
        m_pending.append(data, size);
        while (m_pending.size() >= RpcFrameHeaderBytes) {
            const uint32_t length = RpcFramePayloadLength(m_pending.constData());
            if (m_pending.size() < RpcFrameHeaderBytes + qsizetype(length))
                break;
            const TRpcMessage message =
                DecodeRpcRequest(m_pending.constData() + RpcFrameHeaderBytes, size_t(length));
            if (message.kind == TRpcMessageKind::Execute && message.method)
                m_calls << QLatin1String(message.method->name);
            m_pending.remove(0, RpcFrameHeaderBytes + qsizetype(length));
        }
        m_inner->WriteAll(data, size);
    }
    qsizetype ReadSome(char *data, qsizetype maxSize) override { return m_inner->ReadSome(data, maxSize); }

private:
    std::unique_ptr<TRpcStream> m_inner;
    QStringList &m_calls;
    QByteArray m_pending;
};
