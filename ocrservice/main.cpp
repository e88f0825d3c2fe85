// tesmora-ocrservice: a local OCR web service for development, tests and the demo, in place
// of the outside one the client's OCR screens call. HTTPS on 127.0.0.1 only.
//
//   tesmora-ocrservice --cert PEM --key PEM --token TEXT [--port N] [--log FILE] [--tessdata DIR]
//                      [--languages chi_sim]
//   tesmora-ocrservice --make-certificates DIR
//
// POST /rest/2.0/ocr/v1/<kind>?access_token=<token> with the form body "image=<Base64>";
// kinds "general_basic", "vat_invoice" and "business_card". The first line of output is the
// port listened on (with --port 0 the one the system chose). One line per request goes to
// the log (--log FILE, else standard output), written before the reply is sent.
//
// Lines on standard input steer it from a test: "stall" (the next request waits 60 seconds
// before it is answered), "500" (the next request is answered with status 500). Each is
// acknowledged with "ok <command>" on standard output.
//
// --make-certificates DIR writes a throwaway authority ("ca.pem") and a server certificate
// for 127.0.0.1 and localhost ("server.pem", "server-key.pem") into DIR and ends.
#include "ocrservice/httpform.h"
#include "ocrservice/ocrhandler.h"
#include "ocrservice/tesseractreader.h"
#include "ocrservice/testcertificates.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

std::mutex outputMutex;

void Say(const QByteArray &line)
{
    std::lock_guard lock(outputMutex);
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

class TRequestLog {
public:
    bool Open(const QString &path)
    {
        if (path.isEmpty())
            return true;
        m_file = std::fopen(QFile::encodeName(path).constData(), "a");
        return m_file != nullptr;
    }
    void Write(const QByteArray &line)
    {
        if (!m_file) {
            Say(line);
            return;
        }
        std::lock_guard lock(m_mutex);
        std::fwrite(line.constData(), 1, size_t(line.size()), m_file);
        std::fputc('\n', m_file);
        std::fflush(m_file);
    }

private:
    std::FILE *m_file = nullptr;
    std::mutex m_mutex;
};

struct TSwitches {
    std::atomic<int> stalls = 0;
    std::atomic<int> failures = 0;
};

struct TService {
    SSL_CTX *tls = nullptr;
    QByteArray token;
    TTesseractReader reader;
    TRequestLog log;
    TSwitches switches;
    std::atomic<quint64> nextLogId = 1;
};

// Takes one armed switch, when there is one.
bool take(std::atomic<int> &armed)
{
    int n = armed.load();
    while (n > 0) {
        if (armed.compare_exchange_weak(n, n - 1))
            return true;
    }
    return false;
}

void writeAll(SSL *ssl, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const int n = SSL_write(ssl, bytes.constData() + done, int(bytes.size() - done));
        if (n <= 0)
            return;
        done += n;
    }
}

void serve(TService &service, int fd)
{
    // A client that goes quiet mid-request does not hold its thread for ever.
    timeval limit{30, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    SSL *ssl = SSL_new(service.tls);
    SSL_set_fd(ssl, fd);
    if (SSL_accept(ssl) == 1) {
        QByteArray input;
        TOcrHttpRequest request;
        TOcrHttpParseResult parsed;
        char chunk[16384];
        bool continued = false;
        for (;;) {
            parsed = ParseOcrHttpRequest(input, request);
            if (parsed.state != TOcrHttpParse::Incomplete)
                break;
            // A client that asks before sending a large body (libcurl does above 1 MB)
            // would otherwise wait a second for the go-ahead.
            const qsizetype headEnd = input.indexOf("\r\n\r\n");
            if (!continued && headEnd >= 0 && input.left(headEnd).toLower().contains("\r\nexpect: 100-continue")) {
                writeAll(ssl, "HTTP/1.1 100 Continue\r\n\r\n");
                continued = true;
            }
            const int n = SSL_read(ssl, chunk, sizeof chunk);
            if (n <= 0)
                break;
            input.append(chunk, n);
        }
        if (parsed.state == TOcrHttpParse::Bad) {
            writeAll(ssl, OcrHttpReply(parsed.status, {}, {}));
        } else if (parsed.state == TOcrHttpParse::Complete) {
            const quint64 logId = service.nextLogId++;
            TOcrReply reply = HandleOcrRequest(
                request, service.token,
                [&service](const QByteArray &picture, QStringList &lines) {
                    return service.reader.ReadLines(picture, lines);
                },
                logId);
            if (take(service.switches.failures)) {
                reply.status = 500;
                reply.contentType = "text/plain";
                reply.body = "internal error (armed)";
            }
            service.log.Write(OcrRequestLogLine(request, reply));
            if (take(service.switches.stalls))
                std::this_thread::sleep_for(std::chrono::seconds(60));
            writeAll(ssl, OcrHttpReply(reply.status, reply.contentType, reply.body));
        }
        SSL_shutdown(ssl);
    }
    SSL_free(ssl);
    ::close(fd);
}

void readControl(TService &service)
{
    char buffer[256];
    QByteArray pending;
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0)
            return; // standard input closed: nothing more will come
        pending.append(buffer, n);
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QByteArray line = pending.left(end).trimmed();
            pending.remove(0, end + 1);
            if (line.isEmpty())
                continue;
            if (line == "stall") {
                ++service.switches.stalls;
                Say("ok " + line);
            } else if (line == "500") {
                ++service.switches.failures;
                Say("ok " + line);
            } else {
                Say("unknown " + line);
            }
        }
    }
}

int makeCertificates(const QString &folder)
{
    TTestCertificateFiles files;
    QString error;
    if (!WriteTestCertificates(folder, files, error)) {
        std::fprintf(stderr, "tesmora-ocrservice: %s\n", error.toUtf8().constData());
        return 1;
    }
    Say(files.authorityCertificate.toUtf8());
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // One request recognises at a time anyway; the engine's OpenMP worker threads only
    // compete with the other programs of a busy machine. The OpenMP runtime reads its
    // setting when it is loaded, so the program starts itself again with it set.
    if (!std::getenv("OMP_THREAD_LIMIT")) {
        ::setenv("OMP_THREAD_LIMIT", "1", 1);
        ::execv("/proc/self/exe", argv);
    }
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tesmora-ocrservice"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Local OCR web service of the Tesmora client (HTTPS on 127.0.0.1)."));
    parser.addHelpOption();
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Port (0: any free port)."),
                                  QStringLiteral("n"), QStringLiteral("0"));
    const QCommandLineOption cert(QStringLiteral("cert"), QStringLiteral("Server certificate chain (PEM)."),
                                  QStringLiteral("file"));
    const QCommandLineOption key(QStringLiteral("key"), QStringLiteral("Server private key (PEM)."), QStringLiteral("file"));
    const QCommandLineOption token(QStringLiteral("token"), QStringLiteral("The one access token accepted."),
                                   QStringLiteral("text"));
    const QCommandLineOption log(QStringLiteral("log"), QStringLiteral("Request log file (default: standard output)."),
                                 QStringLiteral("file"));
    const QCommandLineOption tessdata(QStringLiteral("tessdata"), QStringLiteral("Folder of the recognition data."),
                                      QStringLiteral("dir"), QStringLiteral("/usr/share/tesseract-ocr/5/tessdata"));
    const QCommandLineOption makeCerts(QStringLiteral("make-certificates"),
                                       QStringLiteral("Write a throwaway authority and server certificate into DIR, then end."),
                                       QStringLiteral("dir"));
    // Simplified Chinese alone reads the Latin parts of cards and invoices well; with English
    // added, short Chinese labels are often taken for Latin letters.
    const QCommandLineOption languages(QStringLiteral("languages"), QStringLiteral("Recognition languages."),
                                       QStringLiteral("list"), QStringLiteral("chi_sim"));
    parser.addOptions({port, cert, key, token, log, tessdata, languages, makeCerts});
    parser.process(app);

    if (parser.isSet(makeCerts))
        return makeCertificates(parser.value(makeCerts));

    bool portOk = false;
    const uint portNo = parser.value(port).toUInt(&portOk);
    if (!portOk || portNo > 65535 || parser.value(cert).isEmpty() || parser.value(key).isEmpty() ||
        parser.value(token).isEmpty()) {
        std::fprintf(stderr, "tesmora-ocrservice: --cert, --key and a non-empty --token are needed; --port 0..65535\n");
        return 2;
    }
    std::signal(SIGPIPE, SIG_IGN);

    TService service;
    service.token = parser.value(token).toUtf8();
    if (!service.log.Open(parser.value(log))) {
        std::fprintf(stderr, "tesmora-ocrservice: cannot open the log %s\n", parser.value(log).toUtf8().constData());
        return 1;
    }
    QString error;
    if (!service.reader.Open(parser.value(tessdata), parser.value(languages), error)) {
        std::fprintf(stderr, "tesmora-ocrservice: %s\n", error.toUtf8().constData());
        return 1;
    }

    service.tls = SSL_CTX_new(TLS_server_method());
    SSL_CTX_set_min_proto_version(service.tls, TLS1_2_VERSION);
    if (SSL_CTX_use_certificate_chain_file(service.tls, QFile::encodeName(parser.value(cert)).constData()) != 1 ||
        SSL_CTX_use_PrivateKey_file(service.tls, QFile::encodeName(parser.value(key)).constData(), SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_check_private_key(service.tls) != 1) {
        char text[256] = {};
        ERR_error_string_n(ERR_get_error(), text, sizeof text);
        std::fprintf(stderr, "tesmora-ocrservice: certificate or key refused: %s\n", text);
        return 1;
    }

    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int yes = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(quint16(portNo));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        ::listen(listener, 64) != 0) {
        std::perror("tesmora-ocrservice: cannot listen");
        return 1;
    }
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length);
    Say(QByteArray::number(ntohs(address.sin_port)));

    std::thread(readControl, std::ref(service)).detach();
    for (;;) {
        const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED || errno == EMFILE || errno == ENFILE)
                continue;
            std::perror("tesmora-ocrservice: accept");
            return 1;
        }
        std::thread(serve, std::ref(service), fd).detach();
    }
}
