#pragma once
// The stand-in server's network side: accepts TCP connections, cuts the bytes of each
// into frames and answers them through the dispatcher, one connection at a time on the
// thread's event loop. Tests can arm it to drop the next call (close the connection
// without an answer) or to hold it (never answer).
#include "platform/rpc/servermethodsbase.h"
#include "platform/rpc/rpcdispatcher.h"

#include <QHostAddress>
#include <QString>
#include <functional>
#include <memory>

class QTcpServer;
class QTcpSocket;

class TAppServer {
public:
    explicit TAppServer(TServerMethodsBase &methods);
    ~TAppServer();
    TAppServer(const TAppServer &) = delete;
    TAppServer &operator=(const TAppServer &) = delete;

    // Starts listening (port 0: any free port); EAppError when the address cannot be bound.
    void Listen(const QHostAddress &address, quint16 port);
    QHostAddress Address() const;
    quint16 Port() const;

    // The next executed call is dropped: its connection closes without an answer. Each
    // arming drops one more call.
    void ArmDrop() { ++m_dropsArmed; }
    // The next executed call is never answered; its connection stays open.
    void ArmStall() { ++m_stallsArmed; }
    // Told "dropped <method>" or "stalled <method>" when an armed switch fires.
    void SetEventSink(std::function<void(const QString &)> sink) { m_eventSink = std::move(sink); }

    int OpenConnections() const;

private:
    struct TConnection;
    void Accept();
    void Receive(TConnection &connection);
    void Finish(QTcpSocket *socket);

    TRpcDispatcher m_dispatcher;
    std::unique_ptr<QTcpServer> m_server;
    std::vector<std::unique_ptr<TConnection>> m_connections;
    int m_dropsArmed = 0;
    int m_stallsArmed = 0;
    std::function<void(const QString &)> m_eventSink;
};
