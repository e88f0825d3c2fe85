/*
 * Wrappers for server methods that skip the version check. Each one wraps its method in a lambda
 * that writes straight into a local answer, runs it through RunVersionless and returns that local.
 * The clock and version calls check the outcome and fall back to the local clock or nullopt. The
 * others return whatever the answer holds, which is its starting value when no call wrote it.
 */
#include "server/versionlesscalls.h"

#include "platform/dataset/fieldtype.h"
#include "server/servercall.h"

#include <QDateTime>

namespace {

// Runs a versionless method; `call` stores the server's answer in the caller's output.
TAttemptEnd RunVersionless(TServerCallContext &context, const std::function<void(TServerMethodsBaseClient &)> &call)
{
    TServerCallSteps steps;
    // With the version step off, the lambda below leaves the versionNo argument unread.
    steps.checkVersion = false;
    // The proxy is fetched from the context each time the step runs, so every attempt uses
    // whatever proxy the context holds at that moment.
    steps.call = [&](qint32 &) { call(GetServerMethods(context)); };
    return RunServerCall(context, steps);
}

} // namespace

double LocalDateTimeToSeconds()
{
    // The time is rebuilt from its parts so that milliseconds drop, e.g. 12:30:45.678 becomes
    // 12:30:45.
    const QDateTime now = QDateTime::currentDateTime();
    const QDate d = now.date();
    const QTime t = now.time();
    return TDateTimeValue::fromDateTime(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second());
}

double GetServerDateTime(TServerCallContext &context)
{
    const double local = LocalDateTimeToSeconds();
    double answer = local;
    // Any outcome but success puts the local clock back, whatever the lambda may already have
    // written.
    if (RunVersionless(context, [&](TServerMethodsBaseClient &proxy) { answer = proxy.ServerGetServerDateTime(); }) !=
        TAttemptEnd::Succeeded)
        answer = local;
    return answer;
}

std::optional<qint32> GetServerVersionNo(TServerCallContext &context)
{
    qint32 answer = 0;
    // Failure yields nullopt, never the 0 the answer starts at.
    if (RunVersionless(context, [&](TServerMethodsBaseClient &proxy) { answer = proxy.GetVersionNo(); }) !=
        TAttemptEnd::Succeeded)
        return std::nullopt;
    return answer;
}

QString CallGetApplicationExeDownloadLink(TServerCallContext &context)
{
    QString answer;
    // The outcome is ignored, so the link stays empty unless the call wrote it.
    RunVersionless(context, [&](TServerMethodsBaseClient &proxy) { answer = proxy.GetApplicationExeDownloadLink(); });
    return answer;
}

QString CallGetApplicationTypeExeZipDownloadLink(TServerCallContext &context, const QString &strApplicationType)
{
    QString answer;
    RunVersionless(context, [&](TServerMethodsBaseClient &proxy) {
        answer = proxy.GetApplicationTypeExeZipDownloadLink(strApplicationType);
    });
    return answer;
}

bool CallServerIsOnTesmoraCloud(TServerCallContext &context)
{
    bool answer = false;
    // As above, so an unreachable server reads as false.
    RunVersionless(context, [&](TServerMethodsBaseClient &proxy) { answer = proxy.ServerIsOnTesmoraCloud(); });
    return answer;
}

QString CallServerTest3(TServerCallContext &context, const QString &strText)
{
    QString answer;
    RunVersionless(context, [&](TServerMethodsBaseClient &proxy) { answer = proxy.ServerTest3(strText); });
    return answer;
}

QString CallServerTest4(TServerCallContext &context, const QString &strText)
{
    QString answer;
    RunVersionless(context, [&](TServerMethodsBaseClient &proxy) { answer = proxy.ServerTest4(strText); });
    return answer;
}
