#pragma once
// The server call layer: the shared connection opened on demand, the proxy made anew
// whenever the connection had to be opened, and the one procedure every wrapper runs:
// two attempts, the connection closed after each failed attempt, the connection box
// after the second failure, and the check of the protocol version the server writes
// back (another version shows the version box, asks the program to end and is never
// retried).
#include "platform/errors.h"
#include "server/servercallcontext.h"

#include <functional>
#include <optional>
#include <type_traits>

// Returns the proxy, opening the connection (and making a new proxy) when it is closed.
// Opening errors reach the caller.
TServerMethodsBaseClient &GetServerMethods(TServerCallContext &context);

// True for 653. Otherwise shows the version box, asks the program to end and answers false.
bool CheckServerVersionNo(TServerCallContext &context, qint32 versionNo);
// The version box text for a server version.
QString VersionBoxText(const TServerCallContext &context, qint32 serverVersionNo);

// Builds the first part of the connection box, stores it in the context and returns it;
// run once the employee has logged in.
QString BuildConnectionErrorText(TServerCallContext &context);
// ConnectionErrorText, a line break and the failure's message, in an error box.
void ShowConnectionBox(TServerCallContext &context, const QString &message);
// What the user reads of a failed call: a line in their language saying what failed
// (refused, timed out, lost, cancelled, an answer that cannot be read, the server's
// error), then the technical account as the second line.
QString CallFailureText(const TServerCallContext &context, const EAppError &error);
// True for the failure a user's cancel of the waiting box raises.
bool IsCancelledCall(const EAppError &error);
// True for a call the server ran and refused while it kept the connection (a query stopped
// at its time limit, a text it does not take): asking again would only be refused again.
bool IsRefusedCall(const EAppError &error);
// The time limit in milliseconds that a refusal names, when the server stopped the call's
// query at its limit.
std::optional<qint64> StoppedQueryTimeLimitMs(const EAppError &error);

// Runs after every attempt of every call, after ReconnectServer and TestServerConnection;
// a place to hang diagnostics, without effect.
void AfterServerCall(TServerCallContext &context);

// Points the connection back at the own server and opens it with a new proxy; a failure
// to open reaches the caller.
void ReconnectServer(TServerCallContext &context);
// Points the connection at host:port, opens it and asks TestConnectToServer; one attempt,
// no version, with the short time-outs of a connection test. Any failure answers false
// after the connection box, or, when failureText is given, hands the box's message
// there instead, for the caller's own single box. The connection stays pointed at
// host:port either way; the own server's address is not changed.
bool TestServerConnection(TServerCallContext &context, const QString &host, int port,
                          QString *failureText = nullptr);

// How one attempt ended.
enum class TAttemptEnd {
    Succeeded,       // the server answered with our version and the reply was processed
    VersionMismatch, // the server answered another version: nothing was processed
    FailedRetrying,  // the attempt failed; the second one follows
    Failed,          // the second attempt failed, or the server refused the call: its box has been shown
};

// The parts of a wrapper that differ from method to method.
struct TServerCallSteps {
    // Resets the outputs that are reset before every attempt (texts, datasets).
    std::function<void()> beforeAttempt;
    // Inside the protected block: packs what goes out, gets the proxy with GetServerMethods
    // and calls the method, passing `versionNo` (653 on entry) as its version parameter.
    std::function<void(qint32 &versionNo)> call;
    // False for the few methods without a version parameter.
    bool checkVersion = true;
    // Still inside the protected block, after an accepted version: unpacks and loads the
    // reply and hands the Var results to the caller. A failure here fails the attempt.
    std::function<void()> accept;
    // After every attempt, whatever its end: result-number wrappers set their failure value
    // and show their hint box here.
    std::function<void(TAttemptEnd)> afterAttempt;
    // For a request its caller keeps to send again later: the identity its attempts carry,
    // made by the first call and written here when empty, carried again when not.
    QByteArray *requestIdentity = nullptr;
};

// The server-call procedure. Returns how the last attempt ended (never FailedRetrying).
// Its attempts carry one request identity (rpcrequestidentity.h), so a write whose answer was
// lost is applied once; a call that got no answer at all passes its identity on to a later
// call of the very same request (rpcrequestidentity.h).
// Each attempt is bounded by the connection's attempt time-out; a cancel from the
// waiting box ends the call as a failed second attempt would. A call the server refused is
// not tried again: the box says what the server did, with its text, instead of the
// connection box.
// Errors that are not EAppError are not caught: they leave at once.
TAttemptEnd RunServerCall(TServerCallContext &context, const TServerCallSteps &steps);

// The interface-hint text of a result number in an error box.
void ShowHintBox(TServerCallContext &context, int resultNo);

// Whether a result-number wrapper shows the hint text of a result above 0 after each attempt.
enum class THintBox { Shown, NotShown };

// The procedure for a method answering a result number: `call` packs, calls and returns
// the server's number. The number is 0 before the first attempt; when no attempt got an
// answer with our version it becomes NetworkConnectionErrorHintNo, so a failure never
// reads as success (no wrapper returns 0 for a server it did not reach). `accept` hands
// the Var outputs to the caller after an accepted version.
template <class Call>
auto RunResultCall(TServerCallContext &context, THintBox hintBox, Call &&call, const std::function<void()> &accept = {})
    -> std::invoke_result_t<Call, qint32 &>
{
    using TResult = std::invoke_result_t<Call, qint32 &>;
    TResult result = 0;
    TServerCallSteps steps;
    steps.beforeAttempt = [&] { result = 0; };
    steps.call = [&](qint32 &versionNo) { result = call(versionNo); };
    steps.accept = accept;
    steps.afterAttempt = [&](TAttemptEnd end) {
        if (end == TAttemptEnd::Failed || end == TAttemptEnd::VersionMismatch)
            result = TResult(context.NetworkConnectionErrorHintNo);
        // After another version the program is ending: the version box said all there is.
        if (hintBox == THintBox::Shown && end != TAttemptEnd::VersionMismatch && result > 0)
            ShowHintBox(context, int(result));
    };
    RunServerCall(context, steps);
    return result;
}

// A result-number method whose in-out pair (module number, key text) names where a record
// is still in use: every attempt starts from the caller's values, and the caller gets the
// server's only after an accepted version.
template <class Call>
qint32 RunUsageResultCall(TServerCallContext &context, THintBox hintBox, qint32 &useModuleNo, QString &keyText,
                          Call &&call)
{
    qint32 module = 0;
    QString key;
    return RunResultCall(
        context, hintBox,
        [&](qint32 &versionNo) {
            module = useModuleNo;
            key = keyText;
            return call(versionNo, module, key);
        },
        [&] {
            useModuleNo = module;
            keyText = key;
        });
}
