#include "foundation/widgets/httpclient.h"
#include "foundation/widgets/httptool.h"
#include "foundation/widgets/webtools.h"
#include "platform/widgets/button.h"
#include "tests/foundationwidgets/loopbackhttpserver.h"
#include "tests/platformwidgets/widgettesting.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QByteArray headerValue(const QByteArray &request, const QByteArray &name)
{
    for (const QByteArray &line : request.split('\n'))
        if (line.toLower().startsWith(name.toLower() + ':'))
            return line.mid(name.size() + 1).trimmed();
    return "<absent>";
}

QByteArray fileBody()
{
    QByteArray b;
    for (int i = 0; i < 200000; ++i)
        b.append(char('a' + i % 26));
    return b;
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

class HttpTest : public TWithApp, public ::testing::Test {
protected:
    void SetUp() override
    {
        server.route("/echo", [](const QByteArray &req) { return TLoopbackHttpServer::ok(req); });
        server.route("/utf8", [](const QByteArray &) { return TLoopbackHttpServer::ok(QStringLiteral("识别成功").toUtf8()); });
        server.route("/error", [](const QByteArray &) { return TLoopbackHttpServer::status(500, "server broke"); });
        server.route("/redirect", [](const QByteArray &) {
            TLoopbackHttpServer::TReply r = TLoopbackHttpServer::status(302);
            r.head += "Location: /utf8\r\n";
            return r;
        });
        server.route("/file", [](const QByteArray &) { return TLoopbackHttpServer::ok(fileBody()); });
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
        const QString reply = HttpsPost(c.code, server.url("/echo"), c.authorization, QStringLiteral("image=图"));
        const QByteArray request = reply.toUtf8();
        EXPECT_TRUE(request.startsWith("POST /echo HTTP/1.1"));
        EXPECT_EQ(headerValue(request, "Content-Type"), c.contentType);
        EXPECT_EQ(headerValue(request, "Authorization"), c.authorizationHeader);
        EXPECT_TRUE(request.endsWith(QStringLiteral("image=图").toUtf8()));
    }
    EXPECT_EQ(GetHttpContentType(2), QString());
    EXPECT_EQ(HttpsPost(0, server.url("/utf8"), QString(), QString()), QStringLiteral("识别成功"));
    EXPECT_EQ(HttpsPost(0, server.url("/redirect"), QString(), QString()), QStringLiteral("识别成功"));
}

TEST_F(HttpTest, FailuresRaise)
{
    try {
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
    EXPECT_THROW(HttpsPost(0, QStringLiteral("ftp://127.0.0.1:%1/").arg(server.port()), QString(), QString()),
                 EHttpError);
}

// A download reaches the target only complete: every failure leaves the old file as it was
// and no half-written file behind.
TEST_F(HttpTest, DownloadReplacesTheTargetOnlyWhenComplete)
{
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
            DownloadToFile(server.url(c.path), target, [&](qint64, qint64 done) {
                lastDone = done;
                return true;
            });
        } catch (const EHttpError &) {
            ok = false;
        }
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(readFile(target), c.ok ? fileBody() : QByteArray("old"));
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("UpgradeSystem.zip")});
        if (c.ok) {
            EXPECT_EQ(lastDone, fileBody().size());
        }
    }
    // Refused connection, and a cancel from the progress callback.
    EXPECT_THROW(DownloadToFile(QStringLiteral("http://127.0.0.1:1/x"), target), EHttpError);
    EXPECT_THROW(DownloadToFile(server.url("/file"), dir.filePath(QStringLiteral("other")),
                                [](qint64, qint64) { return false; }),
                 EHttpError);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("other"))));
}

TEST_F(HttpTest, DownloadDialogRetriesAfterAFailure)
{
    const QString target = dir.filePath(QStringLiteral("a.bin"));
    EXPECT_TRUE(DownloadFileWithDialog(server.url("/file"), target));
    EXPECT_EQ(readFile(target), fileBody());

    // The first try fails; the message names the address and the file; "重新下载" succeeds.
    std::atomic<int> calls{0};
    server.route("/flaky", [&calls](const QByteArray &) {
        return ++calls == 1 ? TLoopbackHttpServer::status(503) : TLoopbackHttpServer::ok("fresh");
    });
    QStringList told;
    SetDownloadErrorNotifier([&](QWidget *dialog, const QString &text) {
        told << text;
        auto *tool = qobject_cast<TfrmHttpTool *>(dialog);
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
    SetDownloadErrorNotifier({});
}
