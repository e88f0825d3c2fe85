#pragma once
// A small FTP client on libcurl for the upload form: log in, move between folders, list
// the current folder in detail and upload one file.
//
// libcurl works by address, not by session: every request names its folder from the login
// folder on. So the current folder is kept here, as a list of names below the login folder
// (".." entries only where the user went above it), and each request is sent to the
// address of that folder; the easy handle keeps the control connection open between
// requests and logs in again by itself when the server dropped it.
//
// Names given by the user or by a server's listing become exactly one path segment: a
// name holding "/", "\" or a control character is refused before anything is sent (no
// walking elsewhere, no second command smuggled in after a line break), and names are
// percent-encoded in addresses.
//
// An upload never leaves the target half-written: the bytes go to a temporary name
// beginning with "." in the same folder, the server's SIZE of it must equal the bytes sent,
// and only then is it renamed over the target (RNFR/RNTO). Any failure deletes the
// temporary file and leaves the old target as it was.
//
// Time-outs: IPv4 only, no proxy, passive data connections (EPSV, then PASV), libcurl's
// own connect time-out, 600 s for a server reply or a stalled transfer.
#include "platform/errors.h"

#include <QString>
#include <QStringList>
#include <functional>

// A refused name, a missing local file, or a failed request (the message for the user,
// libcurl's text and the server's last reply as the detail).
class EFtpError : public EAppError {
public:
    using EAppError::EAppError;
};

class TFtpClient {
public:
    // One line per protocol message: the commands sent ("> ..."), with the PASS argument
    // masked, and the server's replies ("< ...").
    using TStatusSink = std::function<void(const QString &line)>;

    TFtpClient();
    ~TFtpClient();
    TFtpClient(const TFtpClient &) = delete;
    TFtpClient &operator=(const TFtpClient &) = delete;

    void SetStatusSink(TStatusSink sink) { m_status = std::move(sink); }

    // Closes an open connection, then connects and logs in; the login folder becomes the
    // current one. `server` is a host name or IPv4 address, optionally followed by ":port"
    // (21 without). Throws EFtpError and stays disconnected on failure.
    void Connect(const QString &server, const QString &user, const QString &password);
    void Disconnect();
    bool Connected() const { return m_curl != nullptr; }

    // Makes the named folder below the current one current; ".." is the parent folder and
    // "." the current one. The server must accept the change, else the current folder stays.
    void ChangeFolder(const QString &name);
    // The current folder below the login folder, names joined with "/" ("" for the login
    // folder itself).
    QString CurrentFolder() const { return m_folder.join(u'/'); }
    // The server's detailed listing of the current folder, as sent.
    QString ListCurrentFolder();
    // Stores the local file under `remoteName` in the current folder, replacing a file of
    // that name only once the whole file has arrived.
    void Upload(const QString &localFile, const QString &remoteName);

    // Throws EFtpError unless `name` can be one path segment on the server.
    static void CheckName(const QString &name);
    // The command line as the status shows it: the argument of PASS hidden.
    static QString MaskedCommand(const QString &line);

private:
    struct TRequest;
    void perform(const TRequest &request);
    QByteArray folderUrl(const QStringList &folder) const;
    void requireConnection() const;
    // Deletes the temporary file of a failed upload; the text of a failure, empty when done.
    QString deleteQuietly(const QString &name);
    void debugLine(bool incoming, const QByteArray &data);
    static int onDebug(void *handle, int type, char *data, size_t size, void *user);

    void *m_curl = nullptr;
    QByteArray m_base; // "ftp://host:port"
    QByteArray m_user;
    QByteArray m_password;
    QStringList m_folder;
    TStatusSink m_status;
    QString m_lastReply; // the server's last reply line, for error details
};
