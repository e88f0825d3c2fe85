/*
 * Fetches the updater archive over HTTPS with libcurl into a QSaveFile, so the file at localPath
 * changes only once the whole body has arrived and been committed. DownloadUpgradeFile first
 * checks the address with IsSecureDownloadAddress. It then sets up one easy handle whose write and
 * progress callbacks share a TTransfer on the stack: the write callback appends each chunk to the
 * save file, and the progress callback hands totals to the caller's function. On a curl error, an
 * HTTP status of 400 or more, a failed write or a cancel, the partial file is discarded and
 * errorText says why.
 */
#include "shell/startup/upgradedownload.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>

#include <curl/curl.h>
#include <memory>

namespace {
// Lets the unique_ptr free the easy handle on each early return as well as at the end.
struct TCurlDeleter {
    void operator()(CURL *c) const { curl_easy_cleanup(c); }
};

// Both callbacks reach this through their user pointer. A failed write and a network error both
// make curl_easy_perform fail, and writeFailed is how the caller tells them apart afterwards.
struct TTransfer {
    QSaveFile *file = nullptr;
    const TUpgradeDownloadOptions *options = nullptr;
    bool writeFailed = false;
};

// Returning less than size * count makes libcurl stop the transfer with a write error. For
// example, a 16384-byte chunk that the file takes only partly gives 0 here and marks writeFailed.
size_t writeChunk(char *data, size_t size, size_t count, void *user)
{
    auto *t = static_cast<TTransfer *>(user);
    const qint64 n = qint64(size * count);
    if (t->file->write(data, n) != n) {
        t->writeFailed = true;
        return 0;
    }
    return size_t(n);
}

// A nonzero return aborts the transfer. The two upload counts are ignored, and without a progress
// function nothing is ever cancelled.
int progressChunk(void *user, curl_off_t total, curl_off_t done, curl_off_t, curl_off_t)
{
    auto *t = static_cast<TTransfer *>(user);
    if (t->options->progress && !t->options->progress(qint64(total), qint64(done)))
        return 1; // cancelled
    return 0;
}
} // namespace

bool IsSecureDownloadAddress(const QString &address)
{
    const QUrl url(address, QUrl::StrictMode);
    return url.isValid() && url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 &&
           !url.host().isEmpty();
}

bool DownloadUpgradeFile(const QString &address, const QString &localPath, const TUpgradeDownloadOptions &options,
                         QString &errorText)
{
    errorText.clear();
    if (!IsSecureDownloadAddress(address)) {
        errorText = QStringLiteral("Only https addresses are accepted for the updater: %1").arg(address);
        return false;
    }
    // The static is initialised once per process, so a failed global init keeps failing every
    // later download.
    static const bool initialised = [] { return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }();
    if (!initialised) {
        errorText = QStringLiteral("Unable to start an HTTPS transfer");
        return false;
    }
    std::unique_ptr<CURL, TCurlDeleter> curl(curl_easy_init());
    if (!curl) {
        errorText = QStringLiteral("Unable to start an HTTPS transfer");
        return false;
    }
    QSaveFile file(localPath);
    if (!file.open(QIODevice::WriteOnly)) {
        errorText = QStringLiteral("Unable to write to %1").arg(localPath);
        return false;
    }
    TTransfer transfer{&file, &options, false};
    CURL *c = curl.get();
    const QByteArray url = address.toUtf8();
    const QByteArray caFile = QFile::encodeName(options.caFile);
    char curlError[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    // Both the first request and every redirect (at most 5) must be https, so a redirect to plain
    // http fails the transfer.
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(c, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
    if (!options.caFile.isEmpty())
        curl_easy_setopt(c, CURLOPT_CAINFO, caFile.constData());
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    // With FAILONERROR, a status of 400 or more ends the transfer as an error, so an error page is
    // never saved as the archive.
    curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(c, CURLOPT_USERAGENT, "Tesmora");
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, curlError);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(options.connectTimeoutMs));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, writeChunk);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, progressChunk);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);

    const CURLcode rc = curl_easy_perform(c);
    // For example, a 404 gives rc != CURLE_OK, and errorText becomes curl's text plus " (HTTP
    // 404)". When the file write failed, that message is used instead of curl's own write-error
    // text.
    if (rc != CURLE_OK || transfer.writeFailed) {
        long status = 0;
        curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
        errorText = transfer.writeFailed ? QStringLiteral("Unable to write to %1").arg(localPath)
                                         : QString::fromUtf8(curlError[0] ? curlError : curl_easy_strerror(rc));
        if (status >= 400)
            errorText += QStringLiteral(" (HTTP %1)").arg(status);
        // Without cancelWriting, the QSaveFile would not throw the partial data away; with it, the
        // earlier file at localPath stays.
        file.cancelWriting();
        return false;
    }
    // The rename into place can still fail even after every chunk was written.
    if (!file.commit()) {
        errorText = QStringLiteral("Unable to write to %1").arg(localPath);
        return false;
    }
    return true;
}
