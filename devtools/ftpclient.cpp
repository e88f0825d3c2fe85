/*
 * Runs one FTP session over a single libcurl easy handle: log in, change folder, list the current
 * folder, upload a file. Each operation fills a TRequest and hands it to perform, which resets the
 * handle's options, sets them from the request and runs it on the connection the handle keeps
 * open; a failure becomes an EFtpError whose detail is the server's last reply. The current folder
 * lives client side in m_folder and is rebuilt into the URL for every request, so Connect must
 * come first. Upload stores under a temporary name, compares sizes, then renames into place.
 */
#include "devtools/ftpclient.h"

#include "shell/shelltext.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QUrl>

#include <curl/curl.h>
#include <memory>

namespace {

void InitCurlOnce()
{
    // The lambda runs once per process, so curl_global_init is called at most once however many
    // clients are made.
    static const bool done = [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        return true;
    }();
    Q_UNUSED(done);
}

CURL *Handle(void *curl)
{
    return static_cast<CURL *>(curl);
}

struct TSlistDeleter {
    void operator()(curl_slist *l) const { curl_slist_free_all(l); }
};
using TSlist = std::unique_ptr<curl_slist, TSlistDeleter>;

// Reads the local file for an upload, counting what it handed over.
struct TUploadSource {
    QFile *file = nullptr;
    qint64 sent = 0;
    bool failed = false;
};

// Returning 0 at end of file ends the upload; a read error aborts it with the flag set, so perform
// can name the local cause.
size_t OnRead(char *buffer, size_t size, size_t count, void *user)
{
    auto *source = static_cast<TUploadSource *>(user);
    const qint64 n = source->file->read(buffer, qint64(size * count));
    if (n < 0) {
        source->failed = true;
        return CURL_READFUNC_ABORT;
    }
    source->sent += n;
    return size_t(n);
}

size_t OnWrite(char *data, size_t size, size_t count, void *user)
{
    static_cast<QByteArray *>(user)->append(data, qsizetype(size * count));
    return size * count;
}

// A name as a box may show it: control characters would break the message's lines.
QString Shown(const QString &name)
{
    QString shown = name;
    for (QChar &c : shown)
        if (c.category() == QChar::Other_Control)
            c = u'?';
    return shown;
}

QString UploadFailed()
{
    return Tx(u"上传失败，服务器上的原文件保持不变。");
}

} // namespace

struct TFtpClient::TRequest {
    QByteArray url;
    bool noBody = false;             // log in and change folder only
    TUploadSource *upload = nullptr; // store the source's bytes at the address
    QByteArray *listing = nullptr;   // receive the data connection's bytes
    QList<QByteArray> postCommands;  // sent in the address's folder after the request
    curl_off_t *size = nullptr;      // out: the size the server reported, -1 when none
};

TFtpClient::TFtpClient()
{
    InitCurlOnce();
}

TFtpClient::~TFtpClient()
{
    Disconnect();
}

void TFtpClient::Disconnect()
{
    // Sends QUIT on a connection still open.
    if (m_curl)
        curl_easy_cleanup(Handle(m_curl));
    m_curl = nullptr;
    m_folder.clear();
}

void TFtpClient::Connect(const QString &server, const QString &user, const QString &password)
{
    Disconnect();
    const QString trimmed = server.trimmed();
    if (trimmed.isEmpty())
        throw EFtpError(Tx(u"服务器地址") + Tx(u"不能为空。"));
    QString host = trimmed;
    int port = 21;
    // The last colon splits off a port: "host:2121" gives 2121, and without a colon the port stays
    // 21. A port that is not 1 to 65535 clears the host so the check below rejects the address.
    const qsizetype colon = trimmed.lastIndexOf(u':');
    if (colon >= 0) {
        bool ok = false;
        port = trimmed.mid(colon + 1).toInt(&ok);
        host = trimmed.left(colon);
        if (!ok || port <= 0 || port > 65535)
            host.clear();
    }
    QUrl url;
    url.setScheme(QStringLiteral("ftp"));
    // StrictMode makes a host that is not valid leave the URL invalid or host-less, which the next
    // check catches.
    url.setHost(host, QUrl::StrictMode);
    url.setPort(port);
    if (host.isEmpty() || !url.isValid() || url.host().isEmpty())
        throw EFtpError(QStringLiteral("【") + Tx(u"服务器地址") + QStringLiteral("】") + Tx(u"不正确。"),
                        trimmed);
    // Neither name may carry a line break into the USER and PASS commands.
    for (const QString &credential : {user, password})
        for (QChar c : credential)
            if (c == u'\r' || c == u'\n' || c == QChar(0))
                throw EFtpError(Tx(u"用户名") + QStringLiteral("/") + Tx(u"密码") + QStringLiteral(":") +
                                LineSeparator + Tx(u"它包含有无效的字符。"));

    m_base = url.toString(QUrl::FullyEncoded).toUtf8();
    if (m_base.endsWith('/'))
        m_base.chop(1);
    m_user = user.toUtf8();
    m_password = password.toUtf8();
    m_curl = curl_easy_init();
    if (!m_curl)
        throw EFtpError(Tx(u"FTP操作失败：") + QStringLiteral("libcurl"));
    // A failed login leaves no open handle: the client is disconnected before the error goes on.
    try {
        TRequest login;
        login.url = folderUrl({});
        login.noBody = true;
        perform(login);
    } catch (...) {
        Disconnect();
        throw;
    }
}

void TFtpClient::CheckName(const QString &name)
{
    if (name.isEmpty())
        throw EFtpError(Tx(u"名称") + Tx(u"不能为空。"));
    // A name must be a single path segment, so each name adds exactly one segment to the URLs
    // built from it.
    for (QChar c : name)
        if (c == u'/' || c == u'\\' || c.category() == QChar::Other_Control)
            throw EFtpError(
                Tx(u"名称") + QStringLiteral("【") + Shown(name) + QStringLiteral("】：") + LineSeparator +
                    Tx(u"它包含有无效的字符。"),
                QStringLiteral("A name on the server is one folder or file name: no \"/\", \"\\\" or "
                               "control characters."));
}

QString TFtpClient::MaskedCommand(const QString &line)
{
    // Only the command word PASS, in any case, is masked: "pass secret" becomes "pass ****", while
    // "PASSIVE" passes unchanged because its fifth character is no space.
    if (line.size() >= 4 && line.left(4).compare(QLatin1String("PASS"), Qt::CaseInsensitive) == 0 &&
        (line.size() == 4 || line[4] == u' '))
        return line.left(4) + QStringLiteral(" ****");
    return line;
}

void TFtpClient::requireConnection() const
{
    if (!m_curl)
        throw EFtpError(Tx(u"尚未连接FTP服务器。"));
}

QByteArray TFtpClient::folderUrl(const QStringList &folder) const
{
    QByteArray url = m_base + '/';
    for (const QString &name : folder)
        url += QUrl::toPercentEncoding(name) + '/';
    return url;
}

void TFtpClient::ChangeFolder(const QString &name)
{
    requireConnection();
    if (name == QLatin1String("."))
        return;
    QStringList folder = m_folder;
    if (name == QLatin1String("..")) {
        // Above the login folder the server's own ".." is followed.
        if (folder.isEmpty() || folder.last() == QLatin1String(".."))
            folder << name;
        else
            folder.removeLast();
    } else {
        CheckName(name);
        folder << name;
    }
    TRequest change;
    change.url = folderUrl(folder);
    change.noBody = true;
    perform(change);
    // m_folder changes only after the server accepted the change, so a failed change leaves the
    // client where it was.
    m_folder = folder;
}

QString TFtpClient::ListCurrentFolder()
{
    requireConnection();
    QByteArray listing;
    TRequest list;
    list.url = folderUrl(m_folder);
    list.listing = &listing;
    perform(list);
    return QString::fromUtf8(listing);
}

void TFtpClient::Upload(const QString &localFile, const QString &remoteName)
{
    CheckName(remoteName);
    requireConnection();
    // Nothing is sent for a file that cannot be read.
    const QFileInfo info(localFile);
    if (!info.exists())
        throw EFtpError(Tx(u"该文件不存在！") + LineSeparator + QStringLiteral("【") + localFile +
                        QStringLiteral("】"));
    QFile file(localFile);
    // A directory exists but is no file, so it gets its own detail instead of the open error.
    if (!info.isFile() || !file.open(QIODevice::ReadOnly))
        throw EFtpError(Tx(u"无法读取文件") + QStringLiteral("【") + localFile + QStringLiteral("】"),
                        info.isFile() ? file.errorString() : QStringLiteral("Not a file"));
    const qint64 localSize = file.size();

    // The leading "." keeps it out of the way of ordinary listings; being longer than the
    // target's name it can never be the target.
    const QString temporary =
        QStringLiteral(".") + remoteName +
        QStringLiteral(".%1.part").arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
    // fail always throws, after trying to delete the temporary file; when that deletion fails too,
    // the detail names the file left behind.
    auto fail = [&](const QString &why) {
        QString detail = why;
        const QString cleanup = deleteQuietly(temporary);
        if (!cleanup.isEmpty())
            detail += LineSeparator +
                      QStringLiteral("The temporary file \"%1\" was not deleted: ").arg(temporary) + cleanup;
        throw EFtpError(UploadFailed(), detail);
    };

    TUploadSource source{&file};
    try {
        TRequest store;
        store.url = folderUrl(m_folder) + QUrl::toPercentEncoding(temporary);
        store.upload = &source;
        perform(store);
    } catch (const EFtpError &e) {
        fail(e.message() + LineSeparator + e.detail());
    }
    // A file that grew or shrank while being sent gives a count other than the size taken when it
    // was opened.
    if (source.sent != localSize)
        fail(QStringLiteral("The local file changed while it was sent: %1 of %2 bytes.")
                 .arg(source.sent)
                 .arg(localSize));

    curl_off_t serverSize = -1;
    try {
        TRequest size;
        size.url = folderUrl(m_folder) + QUrl::toPercentEncoding(temporary);
        size.noBody = true;
        size.size = &serverSize;
        // noBody on a file address asks for the file's size without downloading it; libcurl leaves
        // -1 when the server reports none.
        perform(size);
    } catch (const EFtpError &e) {
        fail(e.message() + LineSeparator + e.detail());
    }
    if (serverSize < 0)
        fail(QStringLiteral("The server did not report the size of the uploaded file.") + LineSeparator +
             m_lastReply);
    if (serverSize != localSize)
        fail(QStringLiteral("The server holds %1 bytes of the %2 sent.")
                 .arg(qint64(serverSize))
                 .arg(localSize));

    try {
        TRequest rename;
        rename.url = folderUrl(m_folder);
        rename.noBody = true;
        // POSTQUOTE commands run in the folder of the address, so both names are relative to it;
        // the target name is touched only by this step.
        rename.postCommands = {"RNFR " + temporary.toUtf8(), "RNTO " + remoteName.toUtf8()};
        perform(rename);
    } catch (const EFtpError &e) {
        fail(e.message() + LineSeparator + e.detail());
    }
}

QString TFtpClient::deleteQuietly(const QString &name)
{
    try {
        TRequest remove;
        remove.url = folderUrl(m_folder);
        remove.noBody = true;
        // Errors come back as text instead of being thrown, because this runs inside fail, which
        // throws its own error afterwards.
        remove.postCommands = {"DELE " + name.toUtf8()};
        perform(remove);
        return QString();
    } catch (const EFtpError &e) {
        return e.message() + u' ' + e.detail();
    }
}

void TFtpClient::perform(const TRequest &request)
{
    CURL *c = Handle(m_curl);
    // Options start afresh for each request; the open connection stays in the handle.
    curl_easy_reset(c);
    curl_easy_setopt(c, CURLOPT_URL, request.url.constData());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "ftp");
    // ".." is a folder change of ours, never tidied away by libcurl.
    curl_easy_setopt(c, CURLOPT_PATH_AS_IS, 1L);
    // MULTICWD changes into each folder segment with its own command, which lets each ".." segment
    // step up one level.
    curl_easy_setopt(c, CURLOPT_FTP_FILEMETHOD, long(CURLFTPMETHOD_MULTICWD));
    curl_easy_setopt(c, CURLOPT_USERNAME, m_user.constData());
    curl_easy_setopt(c, CURLOPT_PASSWORD, m_password.constData());
    curl_easy_setopt(c, CURLOPT_IPRESOLVE, long(CURL_IPRESOLVE_V4));
    // An empty proxy string turns off any proxy, including one set in the environment.
    curl_easy_setopt(c, CURLOPT_PROXY, "");
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    // A reply that takes over ten minutes, or a transfer under one byte a second for ten minutes,
    // fails the request; a connection the server must open is awaited 100 seconds.
    curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, 600L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, 600L);
    curl_easy_setopt(c, CURLOPT_ACCEPTTIMEOUT_MS, 100000L);
    curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, &TFtpClient::onDebug);
    curl_easy_setopt(c, CURLOPT_DEBUGDATA, this);
    char errorText[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorText);

    QByteArray discarded;
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, OnWrite);
    // Bytes of requests that are no listing go to a throwaway buffer instead of libcurl's default
    // of standard output.
    curl_easy_setopt(c, CURLOPT_WRITEDATA, request.listing ? request.listing : &discarded);
    if (request.noBody)
        curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
    if (request.upload) {
        curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(c, CURLOPT_TRANSFERTEXT, 0L); // binary
        curl_easy_setopt(c, CURLOPT_READFUNCTION, OnRead);
        curl_easy_setopt(c, CURLOPT_READDATA, request.upload);
        curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, curl_off_t(request.upload->file->size()));
    }
    TSlist post;
    for (const QByteArray &command : request.postCommands)
        post.reset(curl_slist_append(post.release(), command.constData()));
    if (post)
        curl_easy_setopt(c, CURLOPT_POSTQUOTE, post.get());

    m_lastReply.clear();
    const CURLcode rc = curl_easy_perform(c);
    if (rc != CURLE_OK) {
        QString text =
            errorText[0] ? QString::fromUtf8(errorText) : QString::fromUtf8(curl_easy_strerror(rc));
        // A local read failure is reported as such instead of libcurl's abort text.
        if (request.upload && request.upload->failed)
            text = QStringLiteral("The local file could not be read: ") + request.upload->file->errorString();
        throw EFtpError(Tx(u"FTP操作失败：") + text, m_lastReply);
    }
    if (request.size)
        curl_easy_getinfo(c, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, request.size);
}

int TFtpClient::onDebug(void *, int type, char *data, size_t size, void *user)
{
    // Only header traffic, which for FTP is the commands sent and the replies received, is passed
    // on; data bytes are ignored, and libcurl requires 0 back.
    if (type == CURLINFO_HEADER_IN || type == CURLINFO_HEADER_OUT)
        static_cast<TFtpClient *>(user)->debugLine(type == CURLINFO_HEADER_IN,
                                                   QByteArray(data, qsizetype(size)));
    return 0;
}

void TFtpClient::debugLine(bool incoming, const QByteArray &data)
{
    // A reply may come as several lines in one piece.
    for (const QByteArray &raw : data.split('\n')) {
        QString line = QString::fromUtf8(raw);
        while (line.endsWith(u'\r'))
            line.chop(1);
        if (line.isEmpty())
            continue;
        if (incoming)
            m_lastReply = line;
        else
            line = MaskedCommand(line);
        if (m_status)
            m_status((incoming ? QStringLiteral("< ") : QStringLiteral("> ")) + line);
    }
}
