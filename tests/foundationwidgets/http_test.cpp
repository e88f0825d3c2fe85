/*
 * Tests the HTTP helpers against loopback servers and checks the bytes sent, the errors raised and
 * the files left on disk. HttpsPost and DownloadToFile are driven in two ways: against the plain
 * TLoopbackHttpServer, whose routes each fixture sets up, and against TLoopbackHttpsServer, which
 * each case configures for certificate, address or TLS version. DownloadFileWithDialog is steered
 * through SetDownloadErrorNotifier, which clicks or closes the dialog from inside its event loop.
 * Trust comes from SetHttpTrustedCaFile, which HttpsTest resets after every test. The OpenSSL
 * policy object is built during static initialization, so OPENSSL_CONF is set before any test
 * runs.
 */
#include "foundation/widgets/httpclient.h"
#include "foundation/widgets/httptool.h"
#include "foundation/widgets/webtools.h"
#include "platform/widgets/button.h"
#include "tests/foundationwidgets/loopbackhttpserver.h"
#include "tests/platformwidgets/widgettesting.h"
#include "tests/support/loopbackhttpsserver.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <curl/curl.h>
#include <gtest/gtest.h>

namespace {

// Scans every line of the raw request, body included, for the first one whose lowercase form
// starts with the name plus ':'. It returns the rest trimmed, which also drops the '\r' left by
// splitting on '\n'. "<absent>" keeps a missing header apart from a header sent with an empty
// value. Case 1 below expects "" for Authorization, so that header is present but empty.
QByteArray headerValue(const QByteArray &request, const QByteArray &name)
{
    for (const QByteArray &line : request.split('\n'))
        if (line.toLower().startsWith(name.toLower() + ':'))
            return line.mid(name.size() + 1).trimmed();
    return "<absent>";
}

// Builds 200000 bytes that cycle a..z (i = 27 gives 'b'). Every call yields the same bytes, so a
// download can be compared with a fresh call.
QByteArray fileBody()
{
    QByteArray b;
    for (int i = 0; i < 200000; ++i)
        b.append(char('a' + i % 26));
    return b;
}

// "<missing>" makes an absent or unreadable file fail any comparison with real content, "old"
// included.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The ASSERT_TRUE returns only from this helper, not from the calling test.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Each test gets a new server with the routes below and a temporary folder that is removed with
// the fixture.
class HttpTest : public TWithApp, public ::testing::Test {
protected:
    void SetUp() override
    {
        // /echo sends the whole raw request back as the body, so a test reads the request line,
        // headers and body the client really sent.
        server.route("/echo", [](const QByteArray &req) { return TLoopbackHttpServer::ok(req); });
        server.route("/utf8", [](const QByteArray &) { return TLoopbackHttpServer::ok(QStringLiteral("识别成功").toUtf8()); });
        server.route("/error", [](const QByteArray &) { return TLoopbackHttpServer::status(500, "server broke"); });
        // The 302 carries only a Location header, so reaching the /utf8 text proves the client
        // follows redirects.
        server.route("/redirect", [](const QByteArray &) {
            TLoopbackHttpServer::TReply r = TLoopbackHttpServer::status(302);
            r.head += "Location: /utf8\r\n";
            return r;
        });
        server.route("/file", [](const QByteArray &) { return TLoopbackHttpServer::ok(fileBody()); });
        // Content-Length still says 200000, but the server closes after a tenth (20000 bytes), so
        // the client sees a short body.
        server.route("/truncated", [](const QByteArray &) {
            TLoopbackHttpServer::TReply r = TLoopbackHttpServer::ok(fileBody());
            r.cutShort = true;
            return r;
        });
    }
    TLoopbackHttpServer server;
    QTemporaryDir dir;
};

} // namespace

// The first argument of HttpsPost picks the Content-Type: 0 JSON, 1 form-urlencoded, 2 none at
// all. An empty authorization still sends the header, with an empty value.
TEST_F(HttpTest, PostSendsContentTypeAndAuthorization)
{
    struct Case {
        int code;
        QString authorization;
        QByteArray contentType, authorizationHeader;
    } cases[] = {
        {0, QStringLiteral("Bearer abc"), "application/json; charset=utf-8", "Bearer abc"},
        {1, QString(), "application/x-www-form-urlencoded; charset=utf-8", ""},
        {2, QStringLiteral("x"), "<absent>", "x"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        // The reply is the echoed request as a QString; turning it back into UTF-8 lets the body
        // be compared byte for byte with the UTF-8 of the posted text.
        const QString reply = HttpsPost(c.code, server.url("/echo"), c.authorization, QStringLiteral("image=图"));
        const QByteArray request = reply.toUtf8();
        EXPECT_TRUE(request.startsWith("POST /echo HTTP/1.1"));
        EXPECT_EQ(headerValue(request, "Content-Type"), c.contentType);
        EXPECT_EQ(headerValue(request, "Authorization"), c.authorizationHeader);
        EXPECT_TRUE(request.endsWith(QStringLiteral("image=图").toUtf8()));
    }
    // Kind 2 maps to an empty content type, which is why no Content-Type header appears for it.
    EXPECT_EQ(GetHttpContentType(2), QString());
    EXPECT_EQ(HttpsPost(0, server.url("/utf8"), QString(), QString()), QStringLiteral("识别成功"));
    EXPECT_EQ(HttpsPost(0, server.url("/redirect"), QString(), QString()), QStringLiteral("识别成功"));
}

TEST_F(HttpTest, FailuresRaise)
{
    try {
        // The 500 reply's status and body come back as the exception's status() and detail().
        HttpsPost(0, server.url("/error"), QString(), QString());
        FAIL() << "no error";
    } catch (const EHttpError &e) {
        EXPECT_EQ(e.status(), 500);
        EXPECT_EQ(e.detail(), QStringLiteral("server broke"));
    }
    // TLS is required for https: a plain server on the other end is an error, never a
    // quiet fall-back.
    EXPECT_THROW(HttpsPost(0, QStringLiteral("https://127.0.0.1:%1/utf8").arg(server.port()), QString(), QString()),
                 EHttpError);
    // A scheme other than http or https is refused with the same exception type.
    EXPECT_THROW(HttpsPost(0, QStringLiteral("ftp://127.0.0.1:%1/").arg(server.port()), QString(), QString()),
                 EHttpError);
}

// A download reaches the target only complete: every failure leaves the old file as it was
// and no half-written file behind.
TEST_F(HttpTest, DownloadReplacesTheTargetOnlyWhenComplete)
{
    // The target starts as "old", so each failing case can check that the old content survived.
    const QString target = dir.filePath(QStringLiteral("UpgradeSystem.zip"));
    writeFile(target, "old");
    struct Case {
        const char *path;
        bool ok;
    } cases[] = {{"/missing", false}, {"/truncated", false}, {"/error", false}, {"/file", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        qint64 lastDone = 0;
        bool ok = true;
        try {
            // The progress callback returns true to go on and keeps the last byte count it was
            // given.
            DownloadToFile(server.url(c.path), target, [&](qint64, qint64 done) {
                lastDone = done;
                return true;
            });
        } catch (const EHttpError &) {
            ok = false;
        }
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(readFile(target), c.ok ? fileBody() : QByteArray("old"));
        // Only the target may be in the folder after every case, so no temporary or partial file
        // is left beside it.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("UpgradeSystem.zip")});
        if (c.ok) {
            // The last progress report covers the whole body: 200000 bytes.
            EXPECT_EQ(lastDone, fileBody().size());
        }
    }
    // Refused connection, and a cancel from the progress callback.
    EXPECT_THROW(DownloadToFile(QStringLiteral("http://127.0.0.1:1/x"), target), EHttpError);
    // Returning false from progress cancels the transfer, which raises; a new target must then not
    // exist at all.
    EXPECT_THROW(DownloadToFile(server.url("/file"), dir.filePath(QStringLiteral("other")),
                                [](qint64, qint64) { return false; }),
                 EHttpError);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("other"))));
}

// A plain call with no notifier set succeeds and writes the file; the failure path is tested after
// it.
TEST_F(HttpTest, DownloadDialogRetriesAfterAFailure)
{
    const QString target = dir.filePath(QStringLiteral("a.bin"));
    EXPECT_TRUE(DownloadFileWithDialog(server.url("/file"), target));
    EXPECT_EQ(readFile(target), fileBody());

    // The first try fails; the message names the address and the file; "重新下载" succeeds.
    std::atomic<int> calls{0};
    // The counter is atomic because the route runs on the server thread. The first request gets
    // 503 and every later one "fresh".
    server.route("/flaky", [&calls](const QByteArray &) {
        return ++calls == 1 ? TLoopbackHttpServer::status(503) : TLoopbackHttpServer::ok("fresh");
    });
    QStringList told;
    // The click is queued, so it runs in the dialog's own event loop after the notifier returns,
    // as a user's click would.
    SetDownloadErrorNotifier([&](QWidget *dialog, const QString &text) {
        told << text;
        auto *tool = qobject_cast<TfrmHttpTool *>(dialog);
        // The dialog passed to the notifier is a TfrmHttpTool, whose btnReDo starts the second
        // try.
        QMetaObject::invokeMethod(tool, [tool] { tool->btnReDo->click(); }, Qt::QueuedConnection);
    });
    const QString second = dir.filePath(QStringLiteral("b.bin"));
    EXPECT_TRUE(DownloadFileWithDialog(server.url("/flaky"), second));
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].contains(server.url("/flaky")));
    EXPECT_TRUE(told[0].contains(QDir::toNativeSeparators(second)));
    EXPECT_TRUE(told[0].endsWith(QStringLiteral("\r\n\r\n请点击按钮【重新下载】")));
    EXPECT_EQ(readFile(second), QByteArray("fresh"));

    // Closed after a failure: false, and no file.
    SetDownloadErrorNotifier([](QWidget *dialog, const QString &) {
        QMetaObject::invokeMethod(dialog, [dialog] { dialog->close(); }, Qt::QueuedConnection);
    });
    EXPECT_FALSE(DownloadFileWithDialog(server.url("/missing"), dir.filePath(QStringLiteral("c.bin"))));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("c.bin"))));
    // Clearing the notifier keeps this test's handler out of later tests.
    SetDownloadErrorNotifier({});
}

namespace {

// OpenSSL's default security level refuses TLS 1.1 by itself, which would hide whether the
// client asks for TLS 1.2 or newer. This test process runs with a policy that allows the
// old versions (set before anything loads OpenSSL), so that the client's own minimum is
// what a TLS 1.1 server meets.
struct TPermissiveTlsPolicy {
    // The temporary file stays open for the life of the process, so the path in OPENSSL_CONF stays
    // valid whenever OpenSSL reads it.
    QTemporaryFile file;
    TPermissiveTlsPolicy()
    {
        // If the file cannot be created, no policy is set; the TLS 1.1 probe in
        // ServersBelowTls12AreRefused may then fail and skip that test.
        if (!file.open())
            return;
        file.write("openssl_conf = openssl_init\n"
                   "[openssl_init]\nssl_conf = ssl_sect\n"
                   "[ssl_sect]\nsystem_default = system_default_sect\n"
                   "[system_default_sect]\nCipherString = DEFAULT@SECLEVEL=0\nMinProtocol = TLSv1\n");
        file.flush();
        // encodeName gives the file name in the local 8-bit encoding that an environment variable
        // holds.
        qputenv("OPENSSL_CONF", QFile::encodeName(file.fileName()));
    }
} permissiveTlsPolicy;

// Each test trusts the test authority only for as long as it asks to.
class HttpsTest : public TWithApp, public ::testing::Test {
protected:
    // The authority file lives in the test's folder, which is why leftFiles() leaves it out.
    void SetUp() override { caFile = TestTls::WriteAuthorityFile(dir.filePath(QStringLiteral("test-ca.pem"))); }
    // Resetting to an empty path after every test keeps trust in the test authority from leaking
    // into the next test.
    void TearDown() override { SetHttpTrustedCaFile({}); }
    // The files in the folder besides the authority's.
    std::string leftFiles() const
    {
        // Hidden files are listed too, so a dot-named partial download is also caught.
        QStringList files = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
        files.removeAll(QStringLiteral("test-ca.pem"));
        return files.join(u' ').toStdString();
    }
    QTemporaryDir dir;
    QString caFile;
};

// Both routes answer 200 with fixed bodies: /file a short text and /post the UTF-8 that HttpsPost
// must decode.
const std::map<QByteArray, TLoopbackHttpsServer::TReply> HttpsRoutes = {
    {"/file", {200, "the whole file", {}}},
    {"/post", {200, QStringLiteral("识别成功").toUtf8(), {}}},
};

} // namespace

// Certificates and host names are checked on every transfer: a server the client cannot
// trust gets neither the request nor a file at the target, and the error says why.
TEST_F(HttpsTest, OnlyAServerWithATrustedCertificateForItsNameIsUsed)
{
    using TCertificate = TLoopbackHttpsOptions::TCertificate;
    struct Case {
        const char *what;
        TCertificate certificate;
        const char *address;
        bool trustTestAuthority;
        bool ok;
    } cases[] = {
        {"trusted authority", TCertificate::FromTestAuthority, "127.0.0.1", true, true},
        {"authority the system store does not hold", TCertificate::FromTestAuthority, "127.0.0.1", false, false},
        {"self-signed", TCertificate::SelfSigned, "127.0.0.1", true, false},
        {"self-signed, system store", TCertificate::SelfSigned, "127.0.0.1", false, false},
        {"certificate for another host", TCertificate::FromTestAuthority, "127.0.0.2", true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The setting is made per case before the server starts, so each case sees only its own
        // trust choice.
        SetHttpTrustedCaFile(c.trustTestAuthority ? caFile : QString());
        TLoopbackHttpsOptions options;
        options.certificate = c.certificate;
        options.address = QLatin1String(c.address);
        TLoopbackHttpsServer server(HttpsRoutes, options);
        const QString target = dir.filePath(QStringLiteral("download.bin"));

        QString downloadError, postError, postReply;
        try {
            DownloadToFile(server.Url("/file"), target);
        } catch (const EHttpError &e) {
            downloadError = e.message();
            // A failed download puts the URL in detail(), while message() carries the reason.
            EXPECT_EQ(e.detail(), server.Url("/file"));
        }
        try {
            postReply = HttpsPost(0, server.Url("/post"), QStringLiteral("Bearer secret"), QStringLiteral("image=图"));
        } catch (const EHttpError &e) {
            postError = e.message();
        }
        if (c.ok) {
            EXPECT_EQ(downloadError, QString());
            EXPECT_EQ(postError, QString());
            EXPECT_EQ(readFile(target), QByteArray("the whole file"));
            EXPECT_EQ(postReply, QStringLiteral("识别成功"));
            // Exactly two requests arrive, the download and then the post, so index 1 is the post
            // with its body.
            ASSERT_EQ(server.ReceivedRequests().size(), 2);
            EXPECT_TRUE(server.ReceivedRequests()[1].endsWith(QStringLiteral("image=图").toUtf8()));
            // The successful download is removed, so the shared leftFiles check at the end of the
            // loop passes.
            QFile::remove(target);
        } else {
            EXPECT_TRUE(downloadError.contains(QLatin1String("certificate"), Qt::CaseInsensitive))
                << downloadError.toStdString();
            EXPECT_TRUE(postError.contains(QLatin1String("certificate"), Qt::CaseInsensitive))
                << postError.toStdString();
            // Requests() stays zero because the TLS handshake fails before any HTTP request is
            // read.
            EXPECT_EQ(server.Requests(), 0) << "nothing is sent to a server that is not trusted";
        }
        EXPECT_EQ(leftFiles(), "") << "no file, whole or partial, after a refused server";
    }
}

// A self-signed server is refused even though the test authority is trusted. The dialog reports it
// once and is closed by the notifier, so the call returns false.
TEST_F(HttpsTest, TheDownloadDialogReportsAnUntrustedServer)
{
    TLoopbackHttpsOptions options;
    options.certificate = TLoopbackHttpsOptions::TCertificate::SelfSigned;
    TLoopbackHttpsServer server(HttpsRoutes, options);
    SetHttpTrustedCaFile(caFile);
    QStringList told;
    SetDownloadErrorNotifier([&](QWidget *dialog, const QString &text) {
        told << text;
        QMetaObject::invokeMethod(dialog, [dialog] { dialog->close(); }, Qt::QueuedConnection);
    });
    const QString target = dir.filePath(QStringLiteral("a.bin"));
    EXPECT_FALSE(DownloadFileWithDialog(server.Url("/file"), target));
    // The notifier is cleared at once, before the checks, so a failing ASSERT cannot leave it set.
    SetDownloadErrorNotifier({});
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].contains(QLatin1String("certificate"), Qt::CaseInsensitive)) << told[0].toStdString();
    EXPECT_TRUE(told[0].contains(server.Url("/file")));
    EXPECT_EQ(leftFiles(), "");
}

// A server that offers nothing newer than TLS 1.1 is refused, although libcurl in this
// process can still talk to it when allowed to (checked first, so that the refusal is
// known to come from the client's minimum and not from a server that speaks no TLS).
TEST_F(HttpsTest, ServersBelowTls12AreRefused)
{
    // tls11Only makes the server offer nothing newer than TLS 1.1.
    TLoopbackHttpsOptions options;
    options.tls11Only = true;
    TLoopbackHttpsServer server(HttpsRoutes, options);
    SetHttpTrustedCaFile(caFile);
    {
        // A bare libcurl probe pins both the lowest and the highest version to TLS 1.1 and allows
        // every cipher level. If even this cannot connect, the system cannot reach the server and
        // the test is skipped rather than failed.
        CURL *c = curl_easy_init();
        const QByteArray url = server.Url("/file").toUtf8();
        const QByteArray ca = QFile::encodeName(caFile);
        curl_easy_setopt(c, CURLOPT_URL, url.constData());
        curl_easy_setopt(c, CURLOPT_CAINFO, ca.constData());
        curl_easy_setopt(c, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_1 | CURL_SSLVERSION_MAX_TLSv1_1));
        curl_easy_setopt(c, CURLOPT_SSL_CIPHER_LIST, "DEFAULT@SECLEVEL=0");
        // The write callback accepts and drops every body byte, so the probe stores nothing.
        curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, +[](char *, size_t size, size_t count, void *) { return size * count; });
        char error[CURL_ERROR_SIZE] = {};
        curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
        const CURLcode rc = curl_easy_perform(c);
        curl_easy_cleanup(c);
        if (rc != CURLE_OK)
            GTEST_SKIP() << "no TLS 1.1 connection can be made on this system: " << error;
    }
    // The probe's request is the only one the server may have seen; later checks compare against
    // this 1.
    ASSERT_EQ(server.Requests(), 1);

    const QString target = dir.filePath(QStringLiteral("old.bin"));
    // Kind 0 downloads and kind 1 posts; both must fail with the same reason.
    for (int kind = 0; kind < 2; ++kind) {
        SCOPED_TRACE(kind == 0 ? "download" : "post");
        try {
            if (kind == 0)
                DownloadToFile(server.Url("/file"), target);
            else
                HttpsPost(0, server.Url("/post"), QString(), QStringLiteral("x"));
            // ADD_FAILURE instead of FAIL lets the loop go on to the second kind, because FAIL
            // would return from the whole test.
            ADD_FAILURE() << "no error";
        } catch (const EHttpError &e) {
            EXPECT_TRUE(e.message().contains(QLatin1String("TLS 1.2 or newer"))) << e.message().toStdString();
        }
    }
    // Still one request: the helpers' connections were cut at the handshake, before any HTTP was
    // sent.
    EXPECT_EQ(server.Requests(), 1) << "no request over TLS 1.1";
    EXPECT_EQ(leftFiles(), "");
}
