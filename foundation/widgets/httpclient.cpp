/*
 * Runs blocking HTTP(S) transfers through libcurl, one easy handle per call to PerformHttpRequest.
 * Received bytes go through onWrite to the caller's sink or into the response body, and onProgress
 * lets the caller's callback cancel. Both callbacks share a TTransfer that records why curl
 * stopped, so the error thrown afterwards can name the cause. A process-wide CA file, guarded by a
 * mutex, applies to each request that names none of its own. DownloadToFile streams into a
 * QSaveFile and commits it only after the request returned without throwing.
 */
#include "foundation/widgets/httpclient.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <curl/curl.h>
#include <memory>
#include <mutex>

namespace {

// curl_global_init must run before the first easy handle is made; the function-local static runs
// the lambda once, on the first request.
void initCurlOnce()
{
    static const bool done = [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        return true;
    }();
    Q_UNUSED(done);
}

std::mutex trustedCaMutex;
// The encoded path of the shared CA file; every read and write takes trustedCaMutex, and
// currentTrustedCaFile returns a copy so the lock is held only while copying.
QByteArray trustedCaFile;

QByteArray currentTrustedCaFile()
{
    std::lock_guard lock(trustedCaMutex);
    return trustedCaFile;
}

// State of one transfer, shared by onWrite and onProgress; it lives on PerformHttpRequest's stack
// for the whole of curl_easy_perform.
struct TTransfer {
    const THttpSink *sink = nullptr;
    QByteArray *buffer = nullptr;
    const THttpProgress *progress = nullptr;
    bool sinkFailed = false;
    bool cancelled = false;
};

// Returning fewer bytes than size * count makes curl abort with a write error, which is how a
// failing sink stops the transfer; an empty sink function falls back to the buffer.
size_t onWrite(char *data, size_t size, size_t count, void *user)
{
    auto *t = static_cast<TTransfer *>(user);
    const size_t n = size * count;
    if (t->sink && *t->sink) {
        if (!(*t->sink)(data, n)) {
            t->sinkFailed = true;
            return 0;
        }
    } else {
        t->buffer->append(data, qsizetype(n));
    }
    return n;
}

// A nonzero return aborts the transfer; total is 0 while the length is unknown, and the two upload
// counts are ignored.
int onProgress(void *user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t)
{
    auto *t = static_cast<TTransfer *>(user);
    if (t->progress && *t->progress && !(*t->progress)(qint64(total), qint64(now))) {
        t->cancelled = true;
        return 1;
    }
    return 0;
}

// These deleters let unique_ptr free the handle and header list on every path, including the
// throws below.
struct TCurlDeleter {
    void operator()(CURL *c) const { curl_easy_cleanup(c); }
};
struct TSlistDeleter {
    void operator()(curl_slist *l) const { curl_slist_free_all(l); }
};

} // namespace

void SetHttpTrustedCaFile(const QString &pemFile)
{
    std::lock_guard lock(trustedCaMutex);
    trustedCaFile = pemFile.isEmpty() ? QByteArray() : QFile::encodeName(pemFile);
}

THttpResponse PerformHttpRequest(const THttpRequest &request, const THttpSink &sink, const THttpProgress &progress)
{
    initCurlOnce();
    std::unique_ptr<CURL, TCurlDeleter> curl(curl_easy_init());
    if (!curl)
        throw EHttpError(QStringLiteral("Unable to start an HTTP transfer"));
    CURL *c = curl.get();

    const QByteArray url = request.url.toUtf8();
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(c, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
    // A per-request file wins over the shared one; clearing CAPATH leaves that file as the only
    // source of trusted roots.
    const QByteArray caFile = request.caFile.isEmpty() ? currentTrustedCaFile() : QFile::encodeName(request.caFile);
    if (!caFile.isEmpty()) {
        curl_easy_setopt(c, CURLOPT_CAINFO, caFile.constData());
        curl_easy_setopt(c, CURLOPT_CAPATH, static_cast<const char *>(nullptr));
    }
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    // An empty file name switches the cookie engine on without reading any file.
    curl_easy_setopt(c, CURLOPT_COOKIEFILE, ""); // cookies kept across redirects
    curl_easy_setopt(c, CURLOPT_USERAGENT, "Tesmora");
    if (request.connectTimeoutMs > 0)
        curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(request.connectTimeoutMs));
    if (request.readTimeoutMs > 0) {
        // A read time-out: fewer than one byte per second for that long.
        curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
        // The limit is in whole seconds: 2500 ms gives 2, and 500 ms gives 0, raised to 1.
        curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, std::max(1L, long(request.readTimeoutMs / 1000)));
    }

    std::unique_ptr<curl_slist, TSlistDeleter> headers;
    auto addHeader = [&headers](const QByteArray &line) {
        // Appending can return a new head, so ownership leaves through release and comes back
        // through reset.
        headers.reset(curl_slist_append(headers.release(), line.constData()));
    };
    for (const QByteArray &h : request.headers) {
        // curl reads "Name:" as "remove the header"; "Name;" sends it empty.
        if (h.endsWith(':') && h.indexOf(':') == h.size() - 1)
            addHeader(h.left(h.size() - 1) + ';');
        else
            addHeader(h);
    }
    for (const QByteArray &name : request.suppressedHeaders)
        addHeader(name + ':');
    if (headers)
        curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    if (request.post) {
        curl_easy_setopt(c, CURLOPT_POST, 1L);
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.body.constData());
        // Giving the size explicitly sends a body containing zero bytes whole.
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.body.size()));
    }

    THttpResponse response;
    TTransfer transfer;
    transfer.sink = &sink;
    transfer.buffer = &response.body;
    transfer.progress = &progress;
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, onWrite);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &transfer);
    // Without this the progress callback is never called, and cancelling is impossible.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    char errorText[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorText);

    const CURLcode rc = curl_easy_perform(c);
    long status = 0;
    // Read even after a failure; it stays 0 when no reply arrived.
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    response.status = int(status);
    if (rc != CURLE_OK) {
        // The flags are checked first, since curl's own code only says aborted or write error.
        if (transfer.cancelled)
            throw EHttpError(QStringLiteral("The transfer was cancelled"), 0, request.url);
        if (transfer.sinkFailed)
            throw EHttpError(QStringLiteral("Unable to write the received data"), 0, request.url);
        QString text = errorText[0] ? QString::fromUtf8(errorText) : QString::fromUtf8(curl_easy_strerror(rc));
        // OpenSSL's own words for a failed handshake (a server below TLS 1.2, say) name
        // neither the secure connection nor what the client asks of it.
        if (rc == CURLE_SSL_CONNECT_ERROR)
            text = QStringLiteral("No secure connection (TLS 1.2 or newer) to the server: ") + text;
        throw EHttpError(text, 0, request.url);
    }
    // curl does not fail on HTTP error statuses, so a 404 is turned here into "HTTP/1.1 404", with
    // the reply body as detail.
    if (status >= 400)
        throw EHttpError(QStringLiteral("HTTP/1.1 %1").arg(status), int(status), QString::fromUtf8(response.body));
    return response;
}

void DownloadToFile(const QString &url, const QString &localPath, const THttpProgress &progress)
{
    QSaveFile file(localPath);
    if (!file.open(QIODevice::WriteOnly))
        throw EHttpError(QStringLiteral("Cannot create file \"%1\". %2").arg(QDir::toNativeSeparators(localPath),
                                                                              file.errorString()));
    THttpRequest request;
    request.url = url;
    const THttpSink sink = [&file](const char *data, size_t size) {
        return file.write(data, qint64(size)) == qint64(size);
    };
    try {
        // The sink takes the whole body, so the returned response carries none and is dropped.
        PerformHttpRequest(request, sink, progress);
    } catch (...) {
        // Discards the temporary file so that the target is left untouched.
        file.cancelWriting();
        throw;
    }
    if (!file.commit())
        throw EHttpError(QStringLiteral("Cannot write file \"%1\". %2").arg(QDir::toNativeSeparators(localPath),
                                                                             file.errorString()));
}
