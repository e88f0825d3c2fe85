// Replies whose packets state more than their method can carry, sent by a raw server on a
// loopback socket: the proxy refuses them before a byte is inflated, with the method and
// the sizes in its message; replies at the limits come through unchanged.
#include "platform/errors.h"
#include "platform/rpc/framecodec.h"
#include "platform/rpc/rpcconnection.h"
#include "platform/rpc/servermethodlist.h"
#include "server/servermethodsbaseclient.h"
#include "tests/support/loopbacklistener.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// A packet as a server packs it, as far as the proxy looks: the stated size, then `packed`
// bytes (never inflated here, so any bytes do); a negative count cuts into the size itself.
QByteArray Packet(uint32_t stated, qsizetype packed)
{
    QByteArray bytes(4 + packed, 'z');
    for (int i = 0; i < 4 && i < bytes.size(); ++i)
        bytes[i] = char((stated >> (8 * i)) & 0xFF);
    return bytes;
}

bool ReadExactly(int fd, char *data, qsizetype size)
{
    for (qsizetype got = 0; got < size;) {
        const ssize_t n = ::recv(fd, data + got, size_t(size - got), 0);
        if (n <= 0)
            return false;
        got += n;
    }
    return true;
}

bool SkipFrame(int fd)
{
    char header[RpcFrameHeaderBytes];
    if (!ReadExactly(fd, header, sizeof header))
        return false;
    QByteArray payload(qsizetype(RpcFramePayloadLength(header)), Qt::Uninitialized);
    return ReadExactly(fd, payload.data(), payload.size());
}

void SendAll(int fd, const QByteArray &bytes)
{
    for (qsizetype sent = 0; sent < bytes.size();) {
        const ssize_t n = ::send(fd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (n <= 0)
            return;
        sent += n;
    }
}

// A server that accepts one connection, confirms the Prepare and answers the Execute with
// the given reply values, whatever was asked.
class TRawServer {
public:
    TRawServer(const TRpcMethod &method, std::vector<TRpcValue> reply)
        : m_thread([this, &method, reply = std::move(reply)] {
              const int fd = ::accept(m_listener.fd, nullptr, nullptr);
              if (fd < 0)
                  return;
              if (SkipFrame(fd)) {
                  SendAll(fd, EncodeRpcPrepared(method));
                  if (SkipFrame(fd))
                      SendAll(fd, EncodeRpcReturned(method, reply));
              }
              char spare[256];
              while (::recv(fd, spare, sizeof spare, 0) > 0) {
              }
              ::close(fd);
          })
    {
    }
    ~TRawServer() { m_thread.join(); }
    int Port() const { return m_listener.port; }

private:
    TLoopbackListener m_listener;
    std::thread m_thread;
};

constexpr uint32_t MiB = 1024 * 1024;

// The packet of a data method's reply: its result.
TRpcPacket TableData(const QByteArray &packet)
{
    const TRpcMethod &method = *FindServerMethod(u"InterfaceGetModuleTableData");
    TRawServer server(method, {qint32(653), TRpcPacket(packet)});
    TRpcConnection connection;
    connection.SetHostName(QStringLiteral("127.0.0.1"));
    connection.SetPort(server.Port());
    connection.Open();
    TServerMethodsBaseClient proxy(connection);
    qint32 version = 653;
    const TRpcPacket answer = proxy.InterfaceGetModuleTableData(version, 1, 70, QString());
    connection.Close();
    return answer;
}

// The change list of an audit's reply: a Var packet.
TRpcPacket AuditChanges(const QByteArray &packet)
{
    const TRpcMethod &method = *FindServerMethod(u"InterfaceAuditOrder");
    TRawServer server(method, {qint32(653), qint32(0), QString(), QString(), TRpcPacket(packet), qint32(0)});
    TRpcConnection connection;
    connection.SetHostName(QStringLiteral("127.0.0.1"));
    connection.SetPort(server.Port());
    connection.Open();
    TServerMethodsBaseClient proxy(connection);
    qint32 version = 653, useModule = 0;
    QString key, field;
    TRpcPacket changes;
    proxy.InterfaceAuditOrder(version, 1, 101, 1, 1, true, useModule, key, field, changes);
    connection.Close();
    return changes;
}

struct TCase {
    const char *name;
    uint32_t stated;
    qsizetype packed;
    const char *refusal; // empty: the packet comes through
};

void ExpectReply(const TCase &c, const std::function<TRpcPacket(const QByteArray &)> &call, const char *method)
{
    SCOPED_TRACE(c.name);
    const QByteArray packet = Packet(c.stated, c.packed);
    if (!*c.refusal) {
        const TRpcPacket back = call(packet);
        ASSERT_TRUE(back.has_value());
        EXPECT_TRUE(*back == packet);
        return;
    }
    try {
        call(packet);
        FAIL() << "the reply was taken";
    } catch (const EDecodeError &e) {
        EXPECT_TRUE(e.message().contains(QLatin1StringView(method))) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QLatin1StringView(c.refusal))) << e.message().toStdString();
    }
}

} // namespace

TEST(ReplyLimits, ADataPacketStatesAtMostAFrameAndAtMostItsRatio)
{
    // Ratio: past 16 MiB at most 128 times the packed bytes. 1 MiB packed: 128 × 1,048,576
    // + 16,777,216 = 150,994,944. A frame: 536,870,912, reached from (536,870,912 −
    // 16,777,216) / 128 = 4,063,232 packed bytes. 20 packed bytes: 2,560 + 16,777,216 =
    // 16,779,776.
    const TCase cases[] = {
        {"a gigabyte from a megabyte", 1024 * MiB, MiB, "carries at most 536870912 bytes"},
        {"one past the frame, densely enough", 512 * MiB + 1, 4063232, "carries at most 536870912 bytes"},
        {"a frame's worth at the ratio", 512 * MiB, 4063232, ""},
        {"one past the ratio", 150994945, MiB, "unpacked from 1048576 packed bytes, more than 128 times"},
        {"at the ratio", 150994944, MiB, ""},
        {"16 MiB and 128 times 20 bytes from 20 bytes", 16779776, 20, ""},
        {"one more from 20 bytes", 16779777, 20, "more than 128 times"},
        {"a small packet", 300, 40, ""},
        {"too short to state a size", 0, -2, ""},
    };
    for (const TCase &c : cases)
        ExpectReply(c, TableData, "InterfaceGetModuleTableData");
}

TEST(ReplyLimits, AnAuditsChangeListStatesAtMost16MiB)
{
    const TCase cases[] = {
        {"at the ceiling", 16 * MiB, 10, ""},
        {"one past it", 16 * MiB + 1, MiB, "carries at most 16777216 bytes"},
        {"a gigabyte from a megabyte", 1024 * MiB, MiB, "carries at most 16777216 bytes"},
    };
    for (const TCase &c : cases)
        ExpectReply(c, AuditChanges, "InterfaceAuditOrder");
}
