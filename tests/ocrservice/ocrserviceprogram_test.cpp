// The OCR service program over a real TLS socket: a client that asks before sending its
// body gets the go-ahead, a malformed request gets its status and the connection ends,
// and the refusals arrive as the service's error objects.
#include "tests/support/ocrserviceprocess.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSslConfiguration>
#include <QSslSocket>

namespace {

// A TLS connection to the service that trusts only the service's authority.
class TServiceConnection {
public:
    explicit TServiceConnection(const TOcrServiceProcess &service)
    {
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.setCaCertificates(QSslCertificate::fromPath(service.AuthorityFile()));
        m_socket.setSslConfiguration(config);
        m_socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), quint16(service.Port()));
        connected = m_socket.waitForEncrypted(30'000);
    }
    void Send(const QByteArray &bytes)
    {
        m_socket.write(bytes);
        m_socket.flush();
        m_socket.waitForBytesWritten(30'000);
    }
    // Reads until `marker` has arrived or the service closed the connection.
    QByteArray ReadUntil(const QByteArray &marker)
    {
        while (!m_received.contains(marker) && m_socket.state() == QAbstractSocket::ConnectedState) {
            if (!m_socket.waitForReadyRead(30'000))
                break;
            m_received += m_socket.readAll();
        }
        m_received += m_socket.readAll();
        return m_received;
    }
    QByteArray ReadAll() { return ReadUntil(QByteArray("\x01never\x02")); }
    bool connected = false;

private:
    QSslSocket m_socket;
    QByteArray m_received;
};

QJsonObject replyObject(const QByteArray &reply)
{
    const qsizetype body = reply.indexOf("\r\n\r\n");
    return QJsonDocument::fromJson(body < 0 ? QByteArray() : reply.mid(body + 4)).object();
}

} // namespace

TEST(OcrServiceProgram, GivesTheGoAheadToAClientThatAsksBeforeSendingItsBody)
{
    TOcrServiceProcess service(QStringLiteral("tok"));
    ASSERT_GT(service.Port(), 0);
    TServiceConnection connection(service);
    ASSERT_TRUE(connection.connected);
    const QByteArray body = "image=" + QByteArray("no picture").toBase64().toPercentEncoding();
    connection.Send("POST /rest/2.0/ocr/v1/general_basic?access_token=tok HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                    "Content-Type: application/x-www-form-urlencoded\r\nExpect: 100-continue\r\nContent-Length: " +
                    QByteArray::number(body.size()) + "\r\n\r\n");
    EXPECT_TRUE(connection.ReadUntil("\r\n\r\n").startsWith("HTTP/1.1 100 Continue\r\n\r\n"));
    connection.Send(body);
    const QByteArray reply = connection.ReadAll();
    const QByteArray final = reply.mid(reply.indexOf("\r\n\r\n") + 4);
    EXPECT_TRUE(final.startsWith("HTTP/1.1 200 ")) << reply.toStdString();
    EXPECT_EQ(replyObject(final).value(QStringLiteral("error_code")).toInt(), 216201) << "bytes that are no picture";
    ASSERT_EQ(service.LoggedRequests().size(), 1);
    EXPECT_EQ(service.LoggedRequests()[0].value(QStringLiteral("image_sha256")).toString().toLatin1(),
              QCryptographicHash::hash("no picture", QCryptographicHash::Sha256).toHex());
}

TEST(OcrServiceProgram, AnswersAMalformedRequestWithItsStatusAndEndsTheConnection)
{
    TOcrServiceProcess service(QStringLiteral("tok"));
    ASSERT_GT(service.Port(), 0);
    const struct {
        const char *what;
        QByteArray request;
        QByteArray statusLine;
    } cases[] = {
        {"a bare line feed", "POST /rest/2.0/ocr/v1/general_basic HTTP/1.1\nHost: x\r\n\r\n", "HTTP/1.1 400 "},
        {"a chunked upload", "POST /rest/2.0/ocr/v1/general_basic HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n",
         "HTTP/1.1 411 "},
        {"a body too large", "POST /rest/2.0/ocr/v1/general_basic HTTP/1.1\r\nContent-Length: 999999999\r\n\r\n",
         "HTTP/1.1 413 "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TServiceConnection connection(service);
        ASSERT_TRUE(connection.connected);
        connection.Send(c.request);
        // ReadAll returns once the service has closed the connection.
        EXPECT_TRUE(connection.ReadAll().startsWith(c.statusLine));
    }
    EXPECT_TRUE(service.LoggedRequests().isEmpty()) << "only requests that were read are logged";
}
