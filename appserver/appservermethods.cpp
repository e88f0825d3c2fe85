#include "appserver/appservermethods.h"

#include "foundation/packing.h"
#include "platform/dataset/fieldtype.h"
#include "platform/rpc/rpcerrors.h"

#include <QDateTime>
#include <QUrl>

namespace {

// What ServerCheckDatabase answers for an unknown name and for a wrong password alike,
// so that the answer does not tell which account sets exist.
const QString WrongNameOrPassword = QStringLiteral("账套不存在或者密码错误。");

} // namespace

TAppServerMethods::TAppServerMethods(const TAppServerConfig &config)
    : m_config(config), m_registry(config.dataFolder), m_store(m_registry),
      m_systemData(TSystemData::Load(config.systemDataFolder))
{
}

TAppServerMethods::~TAppServerMethods() = default;

void TAppServerMethods::AfterInvoke(const TRpcMethod &method, std::vector<TRpcValue> &values)
{
    // Every method that carries a version answers with the server's own.
    if (method.HasVersion())
        values[0] = m_config.versionNo;
}

void TAppServerMethods::Refuse(const char *name)
{
    throw EServerError(QStringLiteral("%1 is refused by this server.").arg(QLatin1StringView(name)));
}

bool TAppServerMethods::TestConnectToServer()
{
    return true;
}

double TAppServerMethods::ServerGetServerDateTime()
{
    const QDateTime now = QDateTime::currentDateTime();
    const QDate d = now.date();
    const QTime t = now.time();
    return TDateTimeValue::fromDateTime(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(), t.msec());
}

qint32 TAppServerMethods::GetVersionNo()
{
    return m_config.versionNo;
}

QString TAppServerMethods::GetApplicationExeDownloadLink()
{
    return m_config.exeDownloadLink;
}

QString TAppServerMethods::GetApplicationTypeExeZipDownloadLink(const QString &strApplicationType)
{
    if (m_config.exeZipDownloadBase.isEmpty() || strApplicationType.isEmpty())
        return {};
    // The type is the client's text: it becomes one encoded path segment, nothing more.
    return m_config.exeZipDownloadBase + u'/' + QString::fromLatin1(QUrl::toPercentEncoding(strApplicationType)) +
           QStringLiteral(".zip");
}

QString TAppServerMethods::ServerCheckDatabase(qint32 &, const QString &strDatabaseName, const QString &strPassword,
                                               qint64 &intUserDatabaseCode, qint64 &intDataAccountPublicKey,
                                               QString &strDataAccountUserName, bool &blnGoodsColorEnabled,
                                               bool &blnGoodsSizeEnabled, bool &blnShelfLifeEnabled)
{
    const std::optional<TAccountSet> accountSet = m_registry.Check(strDatabaseName, strPassword);
    if (!accountSet)
        return WrongNameOrPassword;
    intUserDatabaseCode = accountSet->code;
    intDataAccountPublicKey = accountSet->publicKey;
    strDataAccountUserName = accountSet->userName;
    blnGoodsColorEnabled = accountSet->goodsColorEnabled;
    blnGoodsSizeEnabled = accountSet->goodsSizeEnabled;
    blnShelfLifeEnabled = accountSet->shelfLifeEnabled;
    return {};
}

QString TAppServerMethods::ServerCreateUserDatabase(qint32 &, const QString &strDatabaseName,
                                                    const QString &strUserDatabasePassword, const QString &strUserName,
                                                    const QString &strContactInformation,
                                                    const QString &strChannelOfHearingAbout, bool blnGoodsColorEnabled,
                                                    bool blnGoodsSizeEnabled, bool blnShelfLifeEnabled)
{
    if (!m_config.allowClientCreate)
        return QStringLiteral("服务器不允许客户端创建账套。");
    TAccountSet wanted;
    wanted.name = strDatabaseName;
    wanted.userName = strUserName;
    wanted.contactInformation = strContactInformation;
    wanted.channelOfHearingAbout = strChannelOfHearingAbout;
    wanted.goodsColorEnabled = blnGoodsColorEnabled;
    wanted.goodsSizeEnabled = blnGoodsSizeEnabled;
    wanted.shelfLifeEnabled = blnShelfLifeEnabled;
    TAccountSet created;
    const QString refusal = m_registry.Create(wanted, strUserDatabasePassword, &created);
    if (!refusal.isEmpty())
        return refusal;
    m_store.CreateDatabase(created.code);
    return {};
}

QString TAppServerMethods::ServerAccessApplyUpdate(qint32 &, const QString &, const QString &, const TRpcPacket &)
{
    Refuse("ServerAccessApplyUpdate");
}

QString TAppServerMethods::ServerTest3(const QString &strText)
{
    return strText;
}

QString TAppServerMethods::ServerTest4(const QString &strText)
{
    return strText;
}

TRpcPacket TAppServerMethods::InterfaceGetSystemDataByIndex(qint32 &, qint32 intIndex, qint32 &intEditCount)
{
    // A client whose files match our counter keeps them: the table need not travel.
    const bool current = intEditCount == m_systemData.EditCount();
    intEditCount = m_systemData.EditCount();
    if (current)
        return TRpcPacket();
    const std::optional<QByteArray> packet = m_systemData.PacketByIndex(intIndex);
    if (!packet)
        return TRpcPacket();
    return CompressVariantData(TPacketVariant(*packet), PackLevelFast);
}

bool TAppServerMethods::InterfaceUserDatabaseModifyPassword(qint32 &, const QString &strUserDatabaseName,
                                                            const QString &strPassword, const QString &strNewPassword)
{
    return m_registry.ModifyPassword(strUserDatabaseName, strPassword, strNewPassword);
}

bool TAppServerMethods::InterfaceEmployeeModifyPassword(qint32 &, qint64 intCode, qint32 intEmployeeNo,
                                                        const QString &strPassword, const QString &strNewPassword)
{
    TSqliteDatabase &db = m_store.Database(intCode);
    db.Run(QStringLiteral("update Employee set Password = ?,"
                          " EditDate = strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime')"
                          " where EmployeeNo = ? and Password = ?"),
           {strNewPassword, intEmployeeNo, strPassword});
    return db.Changes() == 1;
}

QString TAppServerMethods::InterfaceJson(qint32 &, const QString &, const QString &)
{
    Refuse("InterfaceJson");
}

QString TAppServerMethods::ClothingMallInterface(qint32 &, const QString &, const QString &)
{
    Refuse("ClothingMallInterface");
}

QString TAppServerMethods::BrenvikInterface(qint32 &, const QString &, const QString &)
{
    Refuse("BrenvikInterface");
}

QString TAppServerMethods::ProductMadeInGermanyInterface(qint32 &, const QString &, const QString &)
{
    Refuse("ProductMadeInGermanyInterface");
}

bool TAppServerMethods::InterfaceGetBaiduApi_AppId_SecretKey(qint32 &, qint64, QString &, QString &)
{
    // The service's secret stays on the server: the client asks for an access token instead.
    Refuse("InterfaceGetBaiduApi_AppId_SecretKey");
}

qint32 TAppServerMethods::InterfaceGetSystemDataEditCount(qint32 &)
{
    return m_systemData.EditCount();
}

bool TAppServerMethods::ServerIsOnTesmoraCloud()
{
    return false;
}

bool TAppServerMethods::Interface_UserDatabase_IsAllowClientCreate(qint32 &)
{
    return m_config.allowClientCreate;
}
