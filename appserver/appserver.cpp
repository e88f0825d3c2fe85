#include "appserver/appserver.h"

#include "platform/errors.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <algorithm>

namespace {
// Accepts sockets unbuffered: reads go straight from the kernel into the frame being
// collected (no copy through Qt's read buffer) and replies leave at once.
class TDirectTcpServer final : public QTcpServer {
protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto *socket = new QTcpSocket(this);
        if (!socket->setSocketDescriptor(descriptor, QAbstractSocket::ConnectedState,
                                         QIODevice::ReadWrite | QIODevice::Unbuffered)) {
            delete socket;
            return;
        }
        addPendingConnection(socket);
    }
};
} // namespace

struct TAppServer::TConnection {
    QTcpSocket *socket = nullptr;
    TRpcServerSession session;
    TRpcFrameBuffer frames;
    bool stalled = false; // holds a call it will never answer
    bool closing = false; // answered its last frame; bytes that follow are ignored
};

TAppServer::TAppServer(TServerMethodsBase &methods)
    : m_dispatcher(methods), m_server(std::make_unique<TDirectTcpServer>())
{
    m_dispatcher.SetBeforeExecute([this](const TRpcMethod &method) {
        const QString name = QLatin1StringView(method.name);
        if (m_dropsArmed > 0) {
            --m_dropsArmed;
            if (m_eventSink)
                m_eventSink(QStringLiteral("dropped ") + name);
            return TRpcHookAction::Drop;
        }
        if (m_stallsArmed > 0) {
            --m_stallsArmed;
            if (m_eventSink)
                m_eventSink(QStringLiteral("stalled ") + name);
            return TRpcHookAction::Stall;
        }
        return TRpcHookAction::Run;
    });
    QObject::connect(m_server.get(), &QTcpServer::newConnection, [this] { Accept(); });
}

TAppServer::~TAppServer()
{
    for (const auto &connection : m_connections) {
        QObject::disconnect(connection->socket, nullptr, nullptr, nullptr);
        connection->socket->abort();
        delete connection->socket;
    }
}

void TAppServer::Listen(const QHostAddress &address, quint16 port)
{
    if (!m_server->listen(address, port))
        throw EAppError(QStringLiteral("Cannot listen on %1:%2: %3")
                            .arg(address.toString())
                            .arg(port)
                            .arg(m_server->errorString()));
}

QHostAddress TAppServer::Address() const
{
    return m_server->serverAddress();
}

quint16 TAppServer::Port() const
{
    return m_server->serverPort();
}

int TAppServer::OpenConnections() const
{
    return int(m_connections.size());
}

void TAppServer::Accept()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        auto connection = std::make_unique<TConnection>();
        connection->socket = socket;
        TConnection *raw = connection.get();
        m_connections.push_back(std::move(connection));
        QObject::connect(socket, &QTcpSocket::readyRead, [this, raw] { Receive(*raw); });
        QObject::connect(socket, &QTcpSocket::disconnected, [this, socket] { Finish(socket); });
        if (socket->bytesAvailable() > 0)
            Receive(*raw);
    }
}

void TAppServer::Receive(TConnection &connection)
{
    QTcpSocket *socket = connection.socket;
    if (connection.stalled || connection.closing) {
        socket->readAll();
        return;
    }
    // Straight from the socket into the frame being collected: a large packet is not
    // copied once more on its way.
    const qint64 available = socket->bytesAvailable();
    char *room = connection.frames.Reserve(qsizetype(available));
    connection.frames.Commit(qsizetype(available), qsizetype(socket->read(room, available)));
    try {
        while (std::optional<QByteArray> payload = connection.frames.TakeFrame()) {
            // The frame is handed over, so a large packet in it is not copied out again.
            const TRpcDispatchResult result = m_dispatcher.Handle(connection.session, std::move(*payload));
            if (!result.reply.isEmpty())
                socket->write(result.reply);
            if (result.stall) {
                connection.stalled = true;
                return;
            }
            if (result.close) {
                connection.closing = true;
                socket->disconnectFromHost(); // sends what is queued, then closes
                return;
            }
        }
    } catch (const EDecodeError &e) {
        // A header that is empty or past the limit: the rest of the stream cannot be framed.
        socket->write(TRpcDispatcher::Refuse(e.message()).reply);
        connection.closing = true;
        socket->disconnectFromHost();
    }
}

void TAppServer::Finish(QTcpSocket *socket)
{
    const auto it = std::find_if(m_connections.begin(), m_connections.end(),
                                 [socket](const auto &c) { return c->socket == socket; });
    if (it != m_connections.end())
        m_connections.erase(it);
    socket->deleteLater();
}
