#include "server/accountsetcalls.h"

#include "platform/errors.h"
#include "platform/packet/packetreader.h"
#include "server/wrapperhelpers.h"

using namespace ServerWrappers;

namespace {

// What an account-set call answers when no answer with our version arrived: a reason,
// so that the caller never takes the failure for the empty text of success.
QString UnansweredText(const TServerCallContext &context, TAttemptEnd end)
{
    return end == TAttemptEnd::VersionMismatch ? context.TranslateText(QStringLiteral("服务器已经升级。"))
                                               : context.TranslateText(QStringLiteral("无法连接到服务器。"));
}

} // namespace

QString CallServerCheckDatabase(TServerCallContext &context, const QString &databaseName, const QString &password,
                                bool &goodsColorEnabled, bool &goodsSizeEnabled, bool &shelfLifeEnabled)
{
    QString answer;
    qint64 code = 0;
    qint64 publicKey = 0;
    QString userName;
    bool color = false;
    bool size = false;
    bool shelfLife = false;
    TServerCallSteps steps;
    steps.beforeAttempt = [&] {
        answer.clear();
        code = context.UserDatabaseCode;
        publicKey = context.CurrentDataAccountPublicKey;
        userName = context.CurrentDataAccountUserName;
        color = goodsColorEnabled;
        size = goodsSizeEnabled;
        shelfLife = shelfLifeEnabled;
    };
    steps.call = [&](qint32 &versionNo) {
        answer = GetServerMethods(context).ServerCheckDatabase(versionNo, databaseName, password, code, publicKey,
                                                                userName, color, size, shelfLife);
    };
    steps.accept = [&] {
        context.UserDatabaseCode = code;
        context.CurrentDataAccountPublicKey = publicKey;
        context.CurrentDataAccountUserName = userName;
        goodsColorEnabled = color;
        goodsSizeEnabled = size;
        shelfLifeEnabled = shelfLife;
    };
    const TAttemptEnd end = RunServerCall(context, steps);
    return end == TAttemptEnd::Succeeded ? answer : UnansweredText(context, end);
}

QString CallServerCreateUserDatabase(TServerCallContext &context, const QString &databaseName,
                                     const QString &password, const QString &userName,
                                     const QString &contactInformation, const QString &channelOfHearingAbout,
                                     bool goodsColorEnabled, bool goodsSizeEnabled, bool shelfLifeEnabled)
{
    QString answer;
    TServerCallSteps steps;
    steps.beforeAttempt = [&] { answer.clear(); };
    steps.call = [&](qint32 &versionNo) {
        answer = GetServerMethods(context).ServerCreateUserDatabase(versionNo, databaseName, password, userName,
                                                                     contactInformation, channelOfHearingAbout,
                                                                     goodsColorEnabled, goodsSizeEnabled,
                                                                     shelfLifeEnabled);
    };
    const TAttemptEnd end = RunServerCall(context, steps);
    return end == TAttemptEnd::Succeeded ? answer : UnansweredText(context, end);
}

bool CallInterface_UserDatabase_IsAllowClientCreate(TServerCallContext &context)
{
    return CallForValue<bool>(context, false, [](TServerMethodsBaseClient &proxy, qint32 &versionNo) {
        return proxy.Interface_UserDatabase_IsAllowClientCreate(versionNo);
    });
}

bool CallInterfaceUserDatabaseModifyPassword(TServerCallContext &context, const QString &databaseName,
                                             const QString &password, const QString &newPassword)
{
    return CallForValue<bool>(context, false, [&](TServerMethodsBaseClient &proxy, qint32 &versionNo) {
        return proxy.InterfaceUserDatabaseModifyPassword(versionNo, databaseName, password, newPassword);
    });
}

bool CallInterfaceEmployeeModifyPassword(TServerCallContext &context, int employeeNo, const QString &password,
                                         const QString &newPassword)
{
    return CallForValue<bool>(context, false, [&](TServerMethodsBaseClient &proxy, qint32 &versionNo) {
        return proxy.InterfaceEmployeeModifyPassword(versionNo, context.UserDatabaseCode, employeeNo, password,
                                                     newPassword);
    });
}

void CallInterfaceGetUserDatabaseInfo(TServerCallContext &context, TClientDataSet &dataSet)
{
    TPacketVariant reply;
    TServerCallSteps steps;
    steps.call = [&](qint32 &versionNo) {
        reply = GetServerMethods(context).InterfaceGetUserDatabaseInfo(versionNo, context.UserDatabaseCode);
    };
    steps.accept = [&] { LoadReply(dataSet, reply); };
    RunServerCall(context, steps);
}

QString CallInterfaceGetSystemParameter(TServerCallContext &context, const QString &systemParameterCode)
{
    return CallForValue<QString>(context, QString(), [&](TServerMethodsBaseClient &proxy, qint32 &versionNo) {
        return proxy.InterfaceGetSystemParameter(versionNo, context.UserDatabaseCode, systemParameterCode);
    });
}

QString GetSystemParameter(TServerCallContext &context, const QString &systemParameterCode)
{
    return CallInterfaceGetSystemParameter(context, systemParameterCode);
}

void CallInterfaceGetSystemDataByIndex(TServerCallContext &context, int index, qint32 &editCount,
                                       TPacketVariant &packet)
{
    TPacketVariant reply;
    qint32 counter = editCount;
    TServerCallSteps steps;
    steps.beforeAttempt = [&] {
        packet.reset();
        reply.reset();
        counter = editCount;
    };
    steps.call = [&](qint32 &versionNo) {
        reply = GetServerMethods(context).InterfaceGetSystemDataByIndex(versionNo, index, counter);
    };
    steps.accept = [&] {
        packet = DecompressVariantData(reply);
        editCount = counter;
    };
    RunServerCall(context, steps);
}

bool CallInterfaceGetSystemDataByIndexList(TServerCallContext &context, const QList<int> &indexes, qint32 &editCount,
                                           std::vector<TPacketVariant> &packets)
{
    QStringList list;
    for (const int index : indexes)
        list << QString::number(index);
    TPacketVariant reply;
    qint32 counter = editCount;
    std::vector<TPacketVariant> tables;
    TServerCallSteps steps;
    steps.beforeAttempt = [&] {
        reply.reset();
        counter = editCount;
    };
    steps.call = [&](qint32 &versionNo) {
        reply = GetServerMethods(context).InterfaceGetSystemDataByIndexList(versionNo, list.join(u','), counter);
        // Read within the attempt: a reply that does not decode fails it.
        tables.clear();
        const TPacketVariant unpacked = DecompressVariantData(reply);
        if (!unpacked)
            return;
        const auto rows = ViewBlobRows(*unpacked);
        if (!rows || rows->size() != size_t(indexes.size()))
            throw EAppError(QStringLiteral("The server sent %1 system tables for %2 asked.")
                                .arg(rows ? rows->size() : 0)
                                .arg(indexes.size()));
        for (const std::optional<QByteArrayView> &table : *rows)
            tables.push_back(table && !table->isEmpty() ? TPacketVariant(table->toByteArray()) : TPacketVariant());
    };
    bool answered = false;
    steps.accept = [&] {
        packets = std::move(tables);
        editCount = counter;
        answered = true;
    };
    RunServerCall(context, steps);
    return answered;
}

qint32 CallInterfaceGetSystemDataEditCount(TServerCallContext &context)
{
    return CallForValue<qint32>(context, 0, [](TServerMethodsBaseClient &proxy, qint32 &versionNo) {
        return proxy.InterfaceGetSystemDataEditCount(versionNo);
    });
}

QString CallServerGetBaiduApiAccessToken(TServerCallContext &context)
{
    return CallForValue<QString>(context, QString(), [&](TServerMethodsBaseClient &proxy, qint32 &versionNo) {
        return proxy.ServerGetBaiduApiAccessToken(versionNo, context.UserDatabaseCode);
    });
}

qint32 CallServerGetHttpPortNo(TServerCallContext &context)
{
    return CallForValue<qint32>(context, 0, [](TServerMethodsBaseClient &proxy, qint32 &versionNo) {
        return proxy.ServerGetHttpPortNo(versionNo);
    });
}
