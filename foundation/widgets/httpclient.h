#pragma once
// HTTP(S) requests through libcurl, the transfers of the download dialog and of the
// web-service calls. Safe settings on every request: certificates and host names are
// verified, TLS 1.2 or newer, redirects followed only to http and https addresses.
// A transfer blocks the calling thread; the progress callback runs between chunks (the
// dialog lets its window messages run there) and can cancel the transfer.
#include "platform/errors.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>

// A failed transfer: no connection, TLS refused, timed out, cancelled, or an HTTP status
// of 400 or more (status() then holds it).
class EHttpError : public EAppError {
public:
    EHttpError(const QString &message, int status = 0, const QString &detail = {})
        : EAppError(message, detail), m_status(status) {}
    int status() const { return m_status; }

private:
    int m_status;
};

struct THttpRequest {
    QString url;
    // Header lines "Name: value"; "Name:" alone sends the header with an empty value.
    QList<QByteArray> headers;
    // Headers the client must not add by itself (as "Content-Type").
    QList<QByteArray> suppressedHeaders;
    QByteArray body;
    bool post = false;
    // Give up when no byte arrives for this long (0: wait as long as the system does).
    int readTimeoutMs = 0;
    int connectTimeoutMs = 0;
    // A PEM file of certificates this request alone trusts in place of the system store
    // (and of SetHttpTrustedCaFile); empty: the usual ones.
    QString caFile;
};

struct THttpResponse {
    int status = 0;
    QByteArray body;
};

// Called with the expected total (0 when unknown) and the bytes so far; false cancels.
using THttpProgress = std::function<bool(qint64 total, qint64 done)>;
// Where received bytes go; false stops the transfer with an error.
using THttpSink = std::function<bool(const char *data, size_t size)>;

// A PEM file of certificates trusted in place of the system store by every request;
// empty goes back to the system store. Only tests set it, to trust their own authority.
void SetHttpTrustedCaFile(const QString &pemFile);

// Runs one request; the body of the reply goes to the sink when one is given, else into
// the response. Raises EHttpError for every failure.
THttpResponse PerformHttpRequest(const THttpRequest &request, const THttpSink &sink = {},
                                 const THttpProgress &progress = {});
// Downloads an address into a file: written to a temporary file beside it and renamed over
// the target only when the whole transfer succeeded, so a failure never leaves a
// truncated file at the target (an existing one stays as it was).
void DownloadToFile(const QString &url, const QString &localPath, const THttpProgress &progress = {});
