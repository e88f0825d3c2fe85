#pragma once
// The download of the updater archive. The updater is a program the client starts, so
// the archive is taken only over HTTPS, with the server's certificate and host name
// checked, and never from a redirect to another scheme. The file at the target is
// replaced only by a complete download.
#include <QString>
#include <functional>

struct TUpgradeDownloadOptions {
    // Certificates trusted in place of the system store (tests only: their own authority).
    QString caFile;
    // Called with the total (0 when unknown) and the bytes so far; false cancels.
    std::function<bool(qint64 total, qint64 done)> progress;
    int connectTimeoutMs = 15000;
};

// An address the updater may be fetched from: https with a host.
bool IsSecureDownloadAddress(const QString &address);

// Downloads the address into the file; false with the reason in errorText on any failure
// (address not https, connection, certificate, HTTP status of 400 or more, writing).
bool DownloadUpgradeFile(const QString &address, const QString &localPath, const TUpgradeDownloadOptions &options,
                         QString &errorText);
