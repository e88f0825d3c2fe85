#pragma once
// A stream that counts the round trips of a connection: a write that follows a read (or comes
// first) starts one, so calls sent together in one write count once.
#include "platform/rpc/rpcstream.h"

#include <memory>

// Counts the round trips of a connection: a write that follows a read (or comes first) starts one.
struct TTripCount {
    int trips = 0;
    int writes = 0;
    bool readSince = true;
};

class TTripCountingStream final : public TRpcStream {
public:
    TTripCountingStream(std::unique_ptr<TRpcStream> inner, std::shared_ptr<TTripCount> count)
        : m_inner(std::move(inner)), m_count(std::move(count))
    {
    }
    void WriteAll(const char *data, qsizetype size) override
    {
        Wrote();
        m_inner->WriteAll(data, size);
    }
    void WriteGathered(std::span<const TRpcByteSpan> pieces) override
    {
        Wrote();
        m_inner->WriteGathered(pieces);
    }
    qsizetype ReadSome(char *data, qsizetype maxSize) override
    {
        m_count->readSince = true;
        return m_inner->ReadSome(data, maxSize);
    }

private:
    void Wrote()
    {
        ++m_count->writes;
        if (m_count->readSince)
            ++m_count->trips;
        m_count->readSince = false;
    }
    std::unique_ptr<TRpcStream> m_inner;
    std::shared_ptr<TTripCount> m_count;
};

// Wraps every stream `inner` makes.
inline TRpcStreamFactory TripCountingFactory(TRpcStreamFactory inner, std::shared_ptr<TTripCount> count)
{
    return [inner = std::move(inner), count = std::move(count)](
               const QString &host, int port, const TRpcTimeouts &timeouts) -> std::unique_ptr<TRpcStream> {
        return std::make_unique<TTripCountingStream>(inner(host, port, timeouts), count);
    };
}
