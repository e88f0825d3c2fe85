#pragma once
// The state every server call shares: the one connection and its proxy, where the
// own server is, the open account set's code, the first part of the connection box,
// the hint number that stands for a failed connection, the interface hints, and the
// way to the user (message boxes, ending the program). The program has one, reached
// through ProgramServerCallContext(); tests build their own.
#include "platform/rpc/rpcconnection.h"
#include "server/interfacehints.h"
#include "server/servermethodsbaseclient.h"

#include <QHash>
#include <QString>
#include <functional>
#include <memory>

// The boxes the call layer shows; all are error boxes, the kind says why.
enum class TCallBox {
    Connection,     // both attempts failed (or a connection test failed)
    Version,        // the server answered another protocol version
    Hint,           // a result number's interface-hint text
    PartnerAddress, // a partner server could not be reached
    Refused,        // the server refused the call (stopped its query at the time limit, refused a text)
};

// How the call layer reaches the user. The window layer shows modal message dialogs;
// tests record what would have been shown.
class TCallUi {
public:
    virtual ~TCallUi() = default;
    virtual void ShowErrorMessage(TCallBox kind, const QString &text) = 0;
    // Asks the application to end once control is back in its event loop; the caller
    // and its callers run on and return first.
    virtual void RequestProgramEnd() = 0;
};

// Shows nothing: the program-wide context uses it until the window layer sets its own.
class TSilentCallUi final : public TCallUi {
public:
    void ShowErrorMessage(TCallBox, const QString &) override {}
    void RequestProgramEnd() override { programEndRequested = true; }
    bool programEndRequested = false;
};

// The client's protocol version, sent with every call that carries a version.
inline constexpr qint32 ClientVersionNo = 653;

struct TServerCallContext {
    TServerCallContext();
    ~TServerCallContext();
    TServerCallContext(const TServerCallContext &) = delete;
    TServerCallContext &operator=(const TServerCallContext &) = delete;

    // Host "localhost" and port 605 until the server dialog sets them.
    TRpcConnection ServerConnection;
    // Made by GetServerMethods whenever it has to open the connection.
    std::unique_ptr<TServerMethodsBaseClient> ServerMethodsClient;
    // First part of every connection box; empty until BuildConnectionErrorText runs.
    QString ConnectionErrorText;
    // Number of the hint "NetworkConnectionError"; -1 (never success) until the hints load.
    int NetworkConnectionErrorHintNo = -1;
    TInterfaceHints InterfaceHints;
    // What composed hint messages look up in the metadata; filled by the metadata layer.
    THintLookups HintLookups;

    // The own server, written by the server dialog; the connection goes back to it
    // after a call to a partner's server.
    QString CurrentServerAddress = QStringLiteral("localhost");
    int CurrentServerPort = 605;

    // The open account set, written by the account-set check.
    qint64 UserDatabaseCode = 0;
    qint64 CurrentDataAccountPublicKey = 0;
    QString CurrentDataAccountUserName;
    // The logged-in employee, sent by the base-data save and delete.
    int CurrentEmployeeNo = 0;
    // The token of the session the own server gave this client (the account set opened, then
    // the employee logged in); presented on every new connection to it. Empty: none.
    QString SessionToken;
    // For an employee's log-in in one call: the nonce the account set's opening left on the
    // connection (used once), and each employee's "<iterations>$<salt>" as the account set's
    // details gave them.
    QString LogInNonce;
    QHash<int, QString> EmployeeLogInKeys;

    // Never null.
    TCallUi *Ui = nullptr;
    // Translation of the user-visible texts into the display language; identity until set.
    std::function<QString(const QString &)> Translate;

    QString TranslateText(const QString &text) const { return Translate ? Translate(text) : text; }

private:
    TSilentCallUi m_silentUi;
};

// The program-wide context.
TServerCallContext &ProgramServerCallContext();
