/*
 * Wraps the supply-chain server methods. Calls to the own server go through CallForValue or
 * RunServerCall, like any wrapper. Calls to a partner's server go through RunPartnerCall, which
 * points the shared connection at the partner's host and port, makes at most two attempts, and
 * returns the connection to the own server after every attempt. In every wrapper, in-out values
 * reach the caller only after the server answered with the client's version.
 */
#include "server/supplychaincalls.h"

#include "platform/rpc/rpcwait.h"
#include "server/wrapperhelpers.h"

using namespace ServerWrappers;

namespace {

enum class TAddressBox { Shown, NotShown };

// Each attempt first tests the partner, then calls it under the waiting box and checks the
// version. The result is true only when the last attempt got an accepted version and the server
// answered true. For example, if the first attempt times out, finished stays false, the loop
// reconnects and tries again; a second failure shows the connection box.
bool RunPartnerCall(TServerCallContext &context, const QString &host, int port, TAddressBox addressBox,
                    const std::function<bool(TServerMethodsBaseClient &, qint32 &)> &call,
                    const std::function<void()> &accept = {})
{
    bool answer = false;
    for (int attempt = 1; attempt <= 2; ++attempt) {
        // Reset so that only the last attempt's answer can be returned.
        answer = false;
        bool finished = false;
        // Without failureText the test has already shown the connection box, so the address box
        // follows it. A failed test ends the call with no second attempt.
        if (!TestServerConnection(context, host, port)) {
            if (addressBox == TAddressBox::Shown)
                context.Ui->ShowErrorMessage(
                    TCallBox::PartnerAddress,
                    context.TranslateText(QStringLiteral("无法连接到服务器。")) + QStringLiteral("\r\n") +
                        context.TranslateText(QStringLiteral("服务器地址")) + QStringLiteral("：") + host +
                        context.TranslateText(QStringLiteral("端口号")) + QStringLiteral("：") + QString::number(port));
            finished = true;
        } else {
            try {
                // Starts at 653; the method overwrites it with the version the server writes back.
                qint32 versionNo = ClientVersionNo;
                bool reply = false;
                {
                    TRpcWaitScope waiting(context.ServerConnection.Timeouts().attemptMs);
                    reply = call(GetServerMethods(context), versionNo);
                }
                // On another version the version box is shown and the program end is requested;
                // nothing is accepted, the answer stays false, and finished is set so the call is
                // not retried.
                if (CheckServerVersionNo(context, versionNo)) {
                    if (accept)
                        accept();
                    answer = reply;
                }
                finished = true;
            } catch (const EAppError &e) {
                // Closing after a failure makes the next test open a fresh connection.
                context.ServerConnection.Close();
                if (IsRefusedCall(e)) {
                    // The partner decided: asking again would be refused again.
                    context.Ui->ShowErrorMessage(TCallBox::Refused, CallFailureText(context, e));
                    finished = true;
                } else if (attempt == 2 || IsCancelledCall(e)) {
                    ShowConnectionBox(context, CallFailureText(context, e));
                    finished = true;
                }
            }
        }
        // Back on the own server after every attempt, whatever happened; a failure here
        // reaches the caller.
        ReconnectServer(context);
        AfterServerCall(context);
        if (finished)
            break;
    }
    return answer;
}

} // namespace

QString CallInterfaceModuleRecordSaveGUID(TServerCallContext &context, int moduleNo, int tableNo,
                                          const QString &keyFieldValue)
{
    return CallForValue<QString>(context, QString(), [&](TServerMethodsBaseClient &proxy, qint32 &versionNo) {
        return proxy.InterfaceModuleRecordSaveGUID(versionNo, context.UserDatabaseCode, moduleNo, tableNo,
                                                   keyFieldValue);
    });
}

QString CallInterfaceIssuePartnerKey(TServerCallContext &context, int moduleNo, qint64 partnerNo)
{
    return CallForValue<QString>(context, QString(), [&](TServerMethodsBaseClient &proxy, qint32 &versionNo) {
        return proxy.InterfaceIssuePartnerKey(versionNo, context.UserDatabaseCode, moduleNo, partnerNo);
    });
}

// Every attempt copies the caller's in-out values, so a failed attempt never changes them. The
// caller's values and the answer change only in accept, after the version was accepted.
bool CallInterfaceModuleOrder_GetForeignOrderInfo(TServerCallContext &context, int moduleNo, qint64 orderNo,
                                                  qint64 &foreignOrderNo, qint32 &productTypeNo)
{
    qint64 foreignOut = 0;
    qint32 productOut = 0;
    bool answer = false;
    // Holds the server's answer until the version is accepted; a mismatch or failure leaves the
    // result false.
    bool pending = false;
    TServerCallSteps steps;
    steps.call = [&](qint32 &versionNo) {
        foreignOut = foreignOrderNo;
        productOut = productTypeNo;
        pending = GetServerMethods(context).InterfaceModuleOrder_GetForeignOrderInfo(
            versionNo, context.UserDatabaseCode, moduleNo, orderNo, foreignOut, productOut);
    };
    steps.accept = [&] {
        answer = pending;
        foreignOrderNo = foreignOut;
        productTypeNo = productOut;
    };
    RunServerCall(context, steps);
    return answer;
}

bool CallInterfaceCheck_MyCodeInForeignSystem(TServerCallContext &context, const QString &host, int port,
                                              const QString &userDatabaseName, int foreignModuleNo,
                                              const QString &myCodeInForeignSystem)
{
    return RunPartnerCall(context, host, port, TAddressBox::Shown,
                          [&](TServerMethodsBaseClient &proxy, qint32 &versionNo) {
                              return proxy.InterfaceCheck_MyCodeInForeignSystem(versionNo, userDatabaseName,
                                                                                myCodeInForeignSystem,
                                                                                foreignModuleNo);
                          });
}

bool CallInterfaceSupplyChain_SaveToForeignOrder(TServerCallContext &context, const QString &host, int port,
                                                 const QString &userDatabaseName,
                                                 const QString &myCodeInForeignSystem, int foreignModuleNo,
                                                 const TPacketVariant &mainData, const TPacketVariant &detailData,
                                                 qint64 &firstParentOrderNo, const QString &guid,
                                                 int productTypeNo)
{
    // Reset from the caller's value at the start of every attempt and written back only after an
    // accepted version.
    qint64 parentOut = 0;
    return RunPartnerCall(
        context, host, port, TAddressBox::Shown,
        [&](TServerMethodsBaseClient &proxy, qint32 &versionNo) {
            parentOut = firstParentOrderNo;
            return proxy.InterfaceSupplyChain_SaveToForeignOrder(versionNo, userDatabaseName, myCodeInForeignSystem,
                                                                 foreignModuleNo, mainData, detailData, parentOut,
                                                                 guid, productTypeNo);
        },
        [&] { firstParentOrderNo = parentOut; });
}

bool CallInterfaceSupplyChain_SaveToForeignOrder_Confirm(TServerCallContext &context, const QString &host, int port,
                                                         const QString &userDatabaseName, int foreignModuleNo,
                                                         qint64 orderNo)
{
    // With NotShown, a partner that cannot be reached shows only the connection box from the test.
    return RunPartnerCall(context, host, port, TAddressBox::NotShown,
                          [&](TServerMethodsBaseClient &proxy, qint32 &versionNo) {
                              return proxy.InterfaceSupplyChain_SaveToForeignOrder_Confirm(
                                  versionNo, userDatabaseName, foreignModuleNo, orderNo);
                          });
}
