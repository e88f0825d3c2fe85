#include "appserver/appservermethods.h"
#include "appserver/sessions/partnerkeys.h"

#include "appserver/sessions/callerrights.h"

#include "appserver/accountsets/accountsetservices.h"
#include "appserver/net/admittedpackets.h"
#include "appserver/basedata/basedatasave.h"
#include "appserver/sessions/callerrights.h"
#include "appserver/net/callreceipts.h"
#include "appserver/basedata/datausage.h"
#include "appserver/sessions/employeepassword.h"
#include "appserver/orders/orderauditsteps.h"
#include "appserver/sessions/readrights.h"
#include "appserver/orders/ordernavigate.h"
#include "appserver/net/requestdigest.h"
#include "appserver/seed/seeddatemove.h"
#include "appserver/seed/seedset.h"
#include "appserver/sql/sqladapter.h"
#include "appserver/net/taxpagesbase.h"
#include "foundation/packing.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/fieldtype.h"
#include "platform/packet/packetformat.h"
#include "platform/packet/packetreader.h"
#include "platform/packet/packetwriter.h"
#include "platform/passwordhash.h"
#include "platform/rpc/rpcerrors.h"

#include <QSet>
#include <QUrl>
#include <QtEndian>
#include <utility>

namespace {

// The receipt key of a request that writes rows of a module's table: a table with a secret
// column (a login password) may carry one in clear, so its fingerprint is stretched as slowly
// as the passwords are stored.
QByteArray RowsReceiptKey(const TAccountSetModel &model, int32_t moduleNo, int32_t tableNo, const QByteArray &digest)
{
    const TModuleMetadata &md = model.Metadata();
    if (const TSchemaTable *table = model.Schema().TableOf(md, moduleNo, tableNo)) {
        for (const TSchemaColumn &column : table->Columns) {
            if (TModuleQuery::IsSecretColumn(md, moduleNo, tableNo, column.Name))
                return TPasswordHash::Stretched(digest, QByteArrayLiteral("ServerCallReceipt"));
        }
    }
    return digest;
}

// What a base-data save made, for the receipt that answers the save sent again: dropped with
// the record.
QString SavedRecordSubject(int32_t moduleNo, const QString &keyText)
{
    return QStringLiteral("SaveBaseData %1 %2").arg(moduleNo).arg(keyText);
}

// What ServerCheckDatabase answers for an unknown name and for a wrong password alike,
// so that the answer does not tell which account sets exist.
QString WrongNameOrPassword()
{
    return QStringLiteral("账套不存在或者密码错误。");
}

// Whether the employee logged in on the calling connection is an administrator (system flag)
// changing another employee's password: a reset, which asks for no old password.
bool IsAdministratorReset(TSqliteDatabase &db, qint32 employeeNo)
{
    const TServerMethodsBase::TCallSession *session = TServerMethodsBase::CallSession();
    if (!session || session->employeeNo == employeeNo)
        return false;
    TSqliteStatement row = db.Prepare(QStringLiteral("select SystemFlag from Employee where EmployeeNo = ?"));
    row.Bind(1, session->employeeNo);
    return row.Step() && !row.IsNull(0) && row.Int64(0) != 0;
}

bool SettingOn(const TSeedSet &seed, const char *code)
{
    return seed.Setting(QLatin1StringView(code)).trimmed() == u"1";
}

} // namespace

TAppServerMethods::TAppServerMethods(const TAppServerConfig &config)
    : m_config(config), m_registry(config.dataFolder),
      m_logIns(std::make_unique<TLogIns>(config.dataFolder, config.logIns))
{
    const QString seedFolder =
        config.seedFolder.isEmpty() ? TAppServerConfig::BuiltInSeedFolder() : config.seedFolder;
    m_seed = std::make_unique<TSeedSet>(TSeedSet::Load(seedFolder, config.seedOverlayFolder));
    if (!config.taxPagesBase.isEmpty() && !PointTaxPagesAt(*m_seed, config.taxPagesBase))
        throw EAppError(QStringLiteral("--tax-pages-base needs an http or https address."));
    if (config.demoNow.isValid())
        MoveSeedDatesBefore(*m_seed, config.demoNow);
    // A folder of system tables replaces the seed's (a test's small set); the seed's demo
    // company then does not fit the metadata and new account sets start empty.
    const bool seedSystemData = config.systemDataFolder.isEmpty();
    m_systemData = seedSystemData ? TSystemData::FromSeed(*m_seed) : TSystemData::Load(config.systemDataFolder);
    m_model = std::make_unique<TAccountSetModel>(m_systemData);
    m_store = std::make_unique<TAccountSetStore>(m_registry, *m_model, seedSystemData ? m_seed.get() : nullptr,
                                                 m_clock);
    m_query = std::make_unique<TModuleQuery>(*m_model, m_clock);
    m_query->SetTimeLimit(config.queryTimeLimit);
    m_sync = std::make_unique<TModuleSync>(*m_model, *m_query);
    m_allowClientCreate = config.allowClientCreate.value_or(
        m_seed->Setting(QStringLiteral("AllowClientCreateAccountSet")).trimmed() != u"0");
    if (seedSystemData && config.createDemo)
        CreateDemoAccountSet();
    // Before an employee logged in: the employee list and the users' names and translations.
    m_logIns->SetReadableBeforeLogIn([this](int moduleNo) {
        const TModuleClass *module = m_model->Metadata().Modules.GetModuleByNo(moduleNo);
        static const QSet<QString> codes{QStringLiteral("frmEmployee"), QStringLiteral("frmUserLanguage"),
                                         QStringLiteral("frmUserModule"), QStringLiteral("frmUserModuleField")};
        return module && codes.contains(module->ModuleCode);
    });
}

TAppServerMethods::~TAppServerMethods() = default;

void TAppServerMethods::CreateDemoAccountSet()
{
    TAccountSet demo;
    demo.name = m_seed->Setting(QStringLiteral("DemoAccountSetName"));
    if (demo.name.trimmed().isEmpty())
        return;
    m_demoName = TAccountSetRegistry::NormalName(demo.name);
    if (m_registry.FindByName(demo.name))
        return;
    demo.userName = m_seed->Setting(QStringLiteral("DemoAccountSetUserName"));
    demo.contactInformation = m_seed->Setting(QStringLiteral("DemoContactInformation"));
    demo.channelOfHearingAbout = m_seed->Setting(QStringLiteral("DemoChannelOfHearingAbout"));
    demo.goodsColorEnabled = SettingOn(*m_seed, "DemoGoodsColorEnabled");
    demo.goodsSizeEnabled = SettingOn(*m_seed, "DemoGoodsSizeEnabled");
    demo.shelfLifeEnabled = SettingOn(*m_seed, "DemoShelfLifeEnabled");
    demo.manufacturingEnabled = SettingOn(*m_seed, "DemoManufacturingEnabled");
    demo.uniqueCodeEnabled = SettingOn(*m_seed, "DemoUniqueCodeEnabled");
    TAccountSet created;
    const QString refusal =
        m_registry.Create(demo, m_seed->Setting(QStringLiteral("DemoAccountSetPassword")), &created);
    if (!refusal.isEmpty())
        throw EAppError(QStringLiteral("Cannot make the demo account set \"%1\": %2").arg(demo.name, refusal));
    try {
        m_store->CreateDatabase(created.code, TAccountSetStore::TContent::Demo);
        PartnerKeys::StoreSeeded(m_store->Database(created.code), *m_seed, *m_model, m_clock.Stamp());
        // Grown only when made: a restart on the same folder keeps the rows it has.
        if (m_config.demoScale)
            ScaleDemoAccountSet(m_store->Database(created.code).Handle(), *m_config.demoScale);
    } catch (...) {
        m_registry.Remove(created.name);
        throw;
    }
}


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

TRpcPacket TAppServerMethods::Reply(const QByteArray &packet)
{
    return CompressVariantData(TPacketVariant(packet), PackLevelFast);
}

TRpcPacket TAppServerMethods::Reply(const std::optional<QByteArray> &packet)
{
    return packet ? Reply(*packet) : TRpcPacket();
}

std::optional<QByteArray> TAppServerMethods::Unpacked(const TRpcPacket &packet)
{
    return UnpackedPacket(packet);
}

// ---- connection, version, links ------------------------------------------------------

bool TAppServerMethods::TestConnectToServer()
{
    return true;
}

double TAppServerMethods::ServerGetServerDateTime()
{
    const QDateTime now = m_clock.Now();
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

QString TAppServerMethods::ServerTest3(const QString &strText)
{
    return strText;
}

QString TAppServerMethods::ServerTest4(const QString &strText)
{
    return strText;
}

bool TAppServerMethods::ServerIsOnTesmoraCloud()
{
    return m_config.hosted;
}

// ---- account sets -------------------------------------------------------------------

QString TAppServerMethods::ServerCheckDatabase(qint32 &, const QString &strDatabaseName, const QString &strPassword,
                                               qint64 &intUserDatabaseCode, qint64 &intDataAccountPublicKey,
                                               QString &strDataAccountUserName, bool &blnGoodsColorEnabled,
                                               bool &blnGoodsSizeEnabled, bool &blnShelfLifeEnabled)
{
    QString serverFinal;
    qint64 waitMs = 0;
    const std::optional<TAccountSet> accountSet = ProvedAccountSet(strDatabaseName, strPassword, serverFinal, waitMs);
    if (!accountSet)
        return waitMs > 0 ? TLogIns::TooManyAttempts(waitMs) : WrongNameOrPassword();
    intUserDatabaseCode = accountSet->code;
    intDataAccountPublicKey = accountSet->publicKey;
    strDataAccountUserName = accountSet->userName;
    blnGoodsColorEnabled = accountSet->goodsColorEnabled;
    blnGoodsSizeEnabled = accountSet->goodsSizeEnabled;
    blnShelfLifeEnabled = accountSet->shelfLifeEnabled;
    // Opened: the server's final message, which proves to the client that this server holds the
    // account set's keys (empty for a call of the process itself, which proved nothing).
    return serverFinal;
}

QString TAppServerMethods::ServerCreateUserDatabase(qint32 &, const QString &strDatabaseName,
                                                    const QString &strUserDatabasePassword, const QString &strUserName,
                                                    const QString &strContactInformation,
                                                    const QString &strChannelOfHearingAbout, bool blnGoodsColorEnabled,
                                                    bool blnGoodsSizeEnabled, bool blnShelfLifeEnabled)
{
    if (!m_allowClientCreate)
        return QStringLiteral("服务器不允许客户端创建账套。");
    // The password stays out of the fingerprint: a repeat is known by the account set of that
    // name taking it.
    TRequestDigest request;
    request.AddText(QStringLiteral("ServerCreateUserDatabase"));
    for (const QString *text : {&strDatabaseName, &strUserName, &strContactInformation, &strChannelOfHearingAbout})
        request.AddText(*text);
    for (const bool flag : {blnGoodsColorEnabled, blnGoodsSizeEnabled, blnShelfLifeEnabled})
        request.AddNumber(flag ? 1 : 0);
    return TCallReceipts::Run(
               m_registry.Database(), m_clock, QStringLiteral("ServerCreateUserDatabase"), request.Result(),
               [&] {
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
                       return TCallReceipts::TReply{{refusal}, false};
                   try {
                       m_store->CreateDatabase(created.code, TAccountSetStore::TContent::Empty);
                   } catch (...) {
                       m_registry.Remove(created.name);
                       throw;
                   }
                   return TCallReceipts::TReply{{QString()}, true};
               },
               [&] { return m_registry.Check(strDatabaseName, strUserDatabasePassword).has_value(); })
        .Values.value(0)
        .toString();
}

namespace {

// A password change whose old password cannot be proved yet, after failed proofs from the same
// place: refused with the wait's words and seconds, as the log-in is. The answer of the method
// is only true or false, so the refusal travels as the call's error; nothing is changed or
// counted, and a later attempt is decided anew.
void RefuseDuringWait(qint64 waitMs)
{
    if (waitMs > 0)
        throw EServerError(TLogIns::TooManyAttempts(waitMs));
}

} // namespace

// Over the wire a password change carries no password: strPassword is the client-final message
// of the exchange ServerLogInBegin began on the connection for the account set or the employee
// (empty for an administrator's reset), strNewPassword the new password's keys made on the
// client and sealed under that exchange's shared key, or under the session's for a reset
// (Scram::SealKeys). A call of the process itself (no connection) names both passwords.
bool TAppServerMethods::InterfaceUserDatabaseModifyPassword(qint32 &, const QString &strUserDatabaseName,
                                                            const QString &strPassword, const QString &strNewPassword)
{
    TLogIns::TConnection *connection = TLogIns::Current();
    const std::optional<QString> newPublic =
        connection ? Scram::SealedPublicText(strNewPassword) : std::optional<QString>(QString());
    if (!newPublic)
        return false;
    // The passwords stay out of the fingerprint; the new keys' salt, fresh for every change and
    // the same in each attempt of one, goes in: a repeat is known by the stored keys having it.
    TRequestDigest request;
    request.AddText(QStringLiteral("InterfaceUserDatabaseModifyPassword"));
    request.AddText(TAccountSetRegistry::NormalName(strUserDatabaseName));
    request.AddText(*newPublic);
    return TCallReceipts::Run(
               m_registry.Database(), m_clock, QStringLiteral("InterfaceUserDatabaseModifyPassword"), request.Result(),
               [&] {
                   bool changed = false;
                   std::optional<TAccountSetProved> proved;
                   if (!connection) {
                       changed = m_registry.ModifyPassword(strUserDatabaseName, strPassword, strNewPassword);
                   } else {
                       // A wrong old proof counted as a failed log-in (the slow-down holds here too).
                       qint64 waitMs = 0;
                       proved = AccountSetProof(*connection, strUserDatabaseName, strPassword, &waitMs);
                       RefuseDuringWait(waitMs);
                       const std::optional<QString> keys =
                           proved ? Scram::UnsealKeys(proved->verified.sharedKey, strNewPassword) : std::nullopt;
                       changed = keys && m_registry.SetKeys(strUserDatabaseName, *keys);
                   }
                   if (changed) {
                       const qint64 code = m_registry.FindByName(strUserDatabaseName)->code;
                       // Every stage of the account set ends, the changer's too; a changer who
                       // held one goes on in it, given anew from the change's own exchange.
                       const bool staged = proved && connection->accountSetCode == code && m_logIns->Staged(*connection);
                       const int employeeNo = staged && connection->session ? connection->session->employeeNo : 0;
                       m_logIns->End(code, -1);
                       if (staged)
                           m_logIns->Open(*connection, code, employeeNo, proved->verified.sharedKey);
                   }
                   return TCallReceipts::TReply{{changed}, changed};
               },
               [&] {
                   if (!connection)
                       return m_registry.Check(strUserDatabaseName, strNewPassword).has_value();
                   TScramKeys stored;
                   return m_registry.FindWithKeys(strUserDatabaseName, stored) && stored.PublicText() == *newPublic;
               })
        .Values.value(0)
        .toBool();
}

bool TAppServerMethods::InterfaceEmployeeModifyPassword(qint32 &, qint64 intCode, qint32 intEmployeeNo,
                                                        const QString &strPassword, const QString &strNewPassword)
{
    TSqliteDatabase &db = m_store->Database(intCode);
    TLogIns::TConnection *connection = TLogIns::Current();
    const std::optional<QString> newPublic =
        connection ? Scram::SealedPublicText(strNewPassword) : std::optional<QString>(QString());
    if (!newPublic)
        return false;
    // As for the account set's: no password in the fingerprint (a fast hash of one would undo
    // the slow one it is stored as), the new keys' salt in it.
    TRequestDigest request;
    request.AddText(QStringLiteral("InterfaceEmployeeModifyPassword"));
    request.AddNumber(intCode);
    request.AddNumber(intEmployeeNo);
    request.AddText(*newPublic);
    return TCallReceipts::Run(
               db, m_clock, QStringLiteral("InterfaceEmployeeModifyPassword"), request.Result(),
               [&] {
                   TEmployeePasswords passwords(*m_model, db, m_clock.Stamp());
                   bool changed = false;
                   // The exchange that proved the old password, when one did.
                   std::optional<Scram::TVerified> proved;
                   if (!connection) {
                       changed = passwords.Change(intEmployeeNo, strPassword, strNewPassword,
                                                  IsAdministratorReset(db, intEmployeeNo));
                   } else {
                       // The old password proved (a wrong proof counts as a failed log-in), or
                       // an administrator's reset of another employee's.
                       std::optional<QByteArray> sealedUnder;
                       if (!strPassword.isEmpty()) {
                           qint64 waitMs = 0;
                           proved = EmployeeProof(*connection, intCode, intEmployeeNo, strPassword, &waitMs);
                           RefuseDuringWait(waitMs);
                           if (proved)
                               sealedUnder = proved->sharedKey;
                       } else if (IsAdministratorReset(db, intEmployeeNo)) {
                           sealedUnder = Scram::SessionSealKey(connection->tokenHash);
                       }
                       const std::optional<QString> keys =
                           sealedUnder ? Scram::UnsealKeys(*sealedUnder, strNewPassword) : std::nullopt;
                       changed = keys && passwords.SetKeys(intEmployeeNo, *keys);
                   }
                   if (changed) {
                       // Whether the change was made through the employee's own session.
                       const bool own = connection && connection->session &&
                                        connection->accountSetCode == intCode &&
                                        connection->session->employeeNo == intEmployeeNo;
                       // Every session of the employee ends, the one the change came through
                       // too; that one is given anew from the change's own exchange, whose
                       // token only the two ends know, so the changer goes on without typing.
                       m_logIns->End(intCode, intEmployeeNo);
                       if (own && proved)
                           m_logIns->Open(*connection, intCode, intEmployeeNo, proved->sharedKey);
                   }
                   return TCallReceipts::TReply{{changed}, changed};
               },
               [&] {
                   TEmployeePasswords passwords(*m_model, db, QString());
                   return connection ? passwords.StoredPublicText(intEmployeeNo) == *newPublic
                                     : passwords.Holds(intEmployeeNo, strNewPassword);
               })
        .Values.value(0)
        .toBool();
}

TRpcPacket TAppServerMethods::InterfaceGetUserDatabaseInfo(qint32 &, qint64 intCode)
{
    TSqliteDatabase &db = m_store->Database(intCode);
    return Reply(TAccountSetServices::InfoPacket(*m_registry.FindByCode(intCode),
                                                 TEmployeePasswords(*m_model, db, QString()).PublicKeys()));
}

bool TAppServerMethods::Interface_UserDatabase_IsAllowClientCreate(qint32 &)
{
    return m_allowClientCreate;
}

// ---- system data --------------------------------------------------------------------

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
    return Reply(*packet);
}

TRpcPacket TAppServerMethods::InterfaceGetSystemDataByIndexList(qint32 &, const QString &strIndexList,
                                                                qint32 &intEditCount)
{
    const bool current = intEditCount == m_systemData.EditCount();
    intEditCount = m_systemData.EditCount();
    if (current)
        return TRpcPacket();
    std::vector<std::optional<QByteArray>> tables;
    for (const QString &index : strIndexList.split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int i = index.trimmed().toInt(&ok);
        tables.push_back(ok ? m_systemData.PacketByIndex(i) : std::nullopt);
    }
    return Reply(EncodeBlobRowsPacket(QLatin1StringView(TPacketFormat::NestedBlobFieldName), tables));
}

qint32 TAppServerMethods::InterfaceGetSystemDataEditCount(qint32 &)
{
    return m_systemData.EditCount();
}

QString TAppServerMethods::InterfaceGetSystemParameter(qint32 &, qint64 intCode, const QString &strSystemParameterCode)
{
    return TAccountSetServices(*m_model, m_store->Database(intCode), m_clock.Stamp())
        .SystemParameter(strSystemParameterCode);
}

// ---- module data --------------------------------------------------------------------

TRpcPacket TAppServerMethods::InterfaceGetModuleTableData(qint32 &, qint64 intCode, qint32 intModuleNo,
                                                          const QString &strWhere)
{
    TSqliteDatabase &db = m_store->Database(intCode);
    return Reply(m_query->Packet(db, intModuleNo, 1, TModuleStatement::NullReferences, {strWhere, {}, {}, {}}));
}

TRpcPacket TAppServerMethods::InterfaceGetModuleSqlData(qint32 &, qint64 intCode, qint32 intModuleNo,
                                                        qint32 intTableNo, const QString &strWhere,
                                                        const QString &strGroupByField)
{
    TSqliteDatabase &db = m_store->Database(intCode);
    return Reply(m_query->Packet(db, intModuleNo, intTableNo, TModuleStatement::WithReferences,
                                 {strWhere, strGroupByField, {}, {}}));
}

TRpcPacket TAppServerMethods::InterfaceGetModuleSqlFieldData(qint32 &, qint64 intCode, qint32 intModuleNo,
                                                             qint32 intTableNo, const QString &strWhere,
                                                             const QString &strGroupByField,
                                                             const QString &strFieldList,
                                                             const QString &strOrderByField)
{
    TSqliteDatabase &db = m_store->Database(intCode);
    return Reply(m_query->Packet(db, intModuleNo, intTableNo, TModuleStatement::WithReferences,
                                 {strWhere, strGroupByField, strFieldList, strOrderByField}));
}

TRpcPacket TAppServerMethods::InterfaceGetModuleDataAndRefData(qint32 &, qint64 intCode, qint32 intModuleNo,
                                                               bool blnSyncSelf, const QString &strRefModuleEditDate,
                                                               const QString &strWhere,
                                                               const QString &strGroupByField,
                                                               const QString &strFieldList,
                                                               const QString &strOrderByField)
{
    TSqliteDatabase &db = m_store->Database(intCode);
    if (m_queryLog) {
        const auto oneLine = [](QString text) {
            return text.replace(u'\r', QStringLiteral("\\r")).replace(u'\n', QStringLiteral("\\n"));
        };
        m_queryLog(QStringLiteral("received 14 %1 where=[%2] groupby=[%3]")
                       .arg(intModuleNo)
                       .arg(oneLine(strWhere), oneLine(strGroupByField)));
    }
    std::vector<std::optional<QByteArray>> own;
    // A module that synchronises itself is listed from the client's cache: no rows of its own.
    if (!blnSyncSelf) {
        // A report's where text goes on from its statement's own condition (" and ...").
        const bool report = m_model->Module(intModuleNo).ModuleTypeCode == QLatin1String("Report");
        own.push_back(m_query->Packet(db, intModuleNo, 1, TModuleStatement::WithReferences,
                                      {strWhere, strGroupByField, strFieldList, strOrderByField, report}));
    }
    return CombinedReply(db, intModuleNo, blnSyncSelf, strRefModuleEditDate, std::move(own));
}

TRpcPacket TAppServerMethods::InterfaceGetOrderModuleDataAndRefData(qint32 &, qint64 intCode, qint32 intModuleNo,
                                                                    bool blnSyncSelf, qint64 intOrderNo,
                                                                    const QString &strRefModuleEditDate,
                                                                    const QString &strWhere,
                                                                    const QString &strGroupByField,
                                                                    const QString &strFieldList,
                                                                    const QString &strOrderByField)
{
    // One order: its header, its detail rows, then its approval steps (always a packet, empty
    // when the module has no approval or there is no order, so that the client never keeps
    // the steps of the order it showed before).
    TSqliteDatabase &db = m_store->Database(intCode);
    const TModuleClass &module = m_model->Module(intModuleNo);
    const QString key = module.PrimaryKeyField.section(u',', 0, 0);
    if (key.isEmpty())
        throw EServerError(QStringLiteral("Module %1 has no order key.").arg(intModuleNo));
    // The client's text is checked on its own before it is combined: wrapped in
    // parentheses first, an unbalanced text such as "1=1) or (1=1" would pass as balanced
    // and escape the narrowing to the one order.
    if (!strWhere.trimmed().isEmpty())
        TSqlAdapter::checkClientFragment(strWhere);
    auto narrowed = [&](const QString &alias) {
        const QString order = QStringLiteral("%1.%2=%3").arg(alias, key).arg(intOrderNo);
        return strWhere.trimmed().isEmpty() ? order : order + QStringLiteral(" and (") + strWhere + u')';
    };
    std::vector<std::optional<QByteArray>> own;
    own.push_back(m_query->Packet(db, intModuleNo, 1, TModuleStatement::WithReferences,
                                  {narrowed(QStringLiteral("a")), strGroupByField, strFieldList, strOrderByField}));
    own.push_back(m_query->BaseStatement(intModuleNo, 2, TModuleStatement::WithReferences).isEmpty()
                      ? std::nullopt
                      : std::optional<QByteArray>(m_query->Packet(db, intModuleNo, 2, TModuleStatement::WithReferences,
                                                                  {narrowed(QStringLiteral("b")), {}, {}, {}})));
    own.push_back(TOrderAuditSteps(*m_model, db).Packet(intModuleNo, intOrderNo));
    return CombinedReply(db, intModuleNo, blnSyncSelf, strRefModuleEditDate, std::move(own));
}

TRpcPacket TAppServerMethods::CombinedReply(TSqliteDatabase &db, int32_t moduleNo, bool syncSelf,
                                            const QString &stampList,
                                            std::vector<std::optional<QByteArray>> own)
{
    const QList<int32_t> modules = m_sync->SyncList(moduleNo, syncSelf);
    const QStringList stamps = TModuleSync::Stamps(stampList, int(modules.size()));
    for (int i = 0; i < modules.size(); ++i) {
        own.push_back(m_sync->RemovedRows(db, modules[i], stamps[i]));
        own.push_back(m_sync->ChangedRows(db, modules[i], stamps[i]));
    }
    // The nested packets are written into the reply as they are and let go before it is
    // packed: a report's rows can make a packet of hundreds of megabytes, which a dataset in
    // between would copy twice more.
    QByteArray reply = EncodeBlobRowsPacket(QLatin1StringView(TPacketFormat::NestedBlobFieldName), own);
    own.clear();
    return Reply(reply);
}

// Whether a synchronisation packet holds a row: its header says so, without decoding the rows
// (a packet whose header cannot be read is decoded, and a broken one is refused there).
bool TAppServerMethods::HoldsRows(const QByteArray &packet)
{
    if (const std::optional<uint32_t> rows = PacketRowCount(packet))
        return *rows > 0;
    TClientDataSet rows;
    rows.SetData(packet);
    return rows.RecordCount() > 0;
}

namespace {

// A sync pass's answer kept as one byte array: the pass index (four bytes, little-endian), a
// byte telling whether a reply follows, then the packed reply.
QByteArray SyncAnswerBytes(qint32 index, const TRpcPacket &reply)
{
    QByteArray bytes(5, '\0');
    qToLittleEndian<qint32>(index, bytes.data());
    bytes[4] = reply ? 1 : 0;
    if (reply)
        bytes += *reply;
    return bytes;
}

TRpcPacket SyncAnswerOf(const QByteArray &bytes, qint32 &index)
{
    index = qFromLittleEndian<qint32>(bytes.constData());
    return bytes[4] ? TRpcPacket(bytes.mid(5)) : TRpcPacket();
}

} // namespace

TRpcPacket TAppServerMethods::InterfaceSyncModuleTable(qint32 &, qint64 intCode, qint32 intModuleNo,
                                                       const QString &strEditDate, qint32 &intSyncedTableIndex)
{
    TSqliteDatabase &db = m_store->Database(intCode);
    m_model->Module(intModuleNo);
    const QString stamp = TModuleSync::Stamps(strEditDate, 1).first();
    const qint32 asked = intSyncedTableIndex;
    // The same question again while nothing was written gets the reply packed the last time.
    const QByteArray answer =
        db.KeptRead(QStringLiteral("sync answer %1 %2 %3").arg(intModuleNo).arg(stamp).arg(asked) +
                        CallAnswerVariant(*m_model, db),
                    [&] {
            // Pass 0 removed rows, pass 1 changed rows; an empty pass is skipped, and an index
            // above 1 ends the exchange. The index answered is never below the one asked for.
            for (qint32 pass = std::max<qint32>(asked, 0); pass <= 1; ++pass) {
                const std::optional<QByteArray> packet = pass == 0 ? m_sync->RemovedRows(db, intModuleNo, stamp)
                                                                   : m_sync->ChangedRows(db, intModuleNo, stamp);
                if (!packet)
                    break;
                if (HoldsRows(*packet))
                    return SyncAnswerBytes(pass, Reply(*packet));
            }
            return SyncAnswerBytes(std::max<qint32>(asked, 2), TRpcPacket());
        });
    return SyncAnswerOf(answer, intSyncedTableIndex);
}

TRpcPacket TAppServerMethods::InterfaceSyncModuleRefTableList(qint32 &, qint64 intCode, qint32 intModuleNo,
                                                              qint32 intTableNo, const QString &strEditDateList,
                                                              qint32 &intSyncedTableIndex)
{
    TSqliteDatabase &db = m_store->Database(intCode);
    const QList<int32_t> modules = m_sync->RefTableList(intModuleNo, intTableNo);
    const QStringList stamps = TModuleSync::Stamps(strEditDateList, int(modules.size()));
    const qint32 last = 2 * qint32(modules.size()) - 1;
    // Index 2m: removed rows of module m; 2m + 1: its changed rows. Empty passes are skipped.
    for (qint32 pass = std::max<qint32>(intSyncedTableIndex, 0); pass <= last; ++pass) {
        const int m = pass / 2;
        const std::optional<QByteArray> packet = pass % 2 == 0 ? m_sync->RemovedRows(db, modules[m], stamps[m])
                                                               : m_sync->ChangedRows(db, modules[m], stamps[m]);
        if (!packet)
            continue;
        if (HoldsRows(*packet)) {
            intSyncedTableIndex = pass;
            return Reply(*packet);
        }
    }
    intSyncedTableIndex = std::max(intSyncedTableIndex, last + 1);
    return TRpcPacket();
}

// Several cached tables brought up to date in one exchange. Each entry of the list is
// "module;stamp;condition" (the condition percent-encoded): with a stamp, the rows removed and
// changed since it, as the passes of InterfaceSyncModuleTable bring them (Null for a pass
// without rows, both Null for a module that cannot be synchronised); without one, the whole
// table for the condition as InterfaceGetModuleTableData answers it, after a Null. Each
// nested packet is the packed reply the method for the one table gives.
TRpcPacket TAppServerMethods::InterfaceSyncModuleTableList(qint32 &, qint64 intCode,
                                                           const QString &strModuleEditDateList)
{
    TSqliteDatabase &db = m_store->Database(intCode);
    std::vector<std::optional<QByteArray>> packets;
    for (const QString &entry : strModuleEditDateList.split(u',', Qt::SkipEmptyParts)) {
        const QStringList parts = entry.split(u';');
        bool ok = false;
        const int moduleNo = parts.value(0).trimmed().toInt(&ok);
        if (parts.size() != 3 || !ok)
            throw EServerError(QStringLiteral("Malformed table entry: %1").arg(entry));
        m_model->Module(moduleNo);
        if (parts[1].isEmpty()) {
            const QString where = QUrl::fromPercentEncoding(parts[2].toUtf8());
            packets.push_back(std::nullopt);
            packets.push_back(
                *Reply(m_query->Packet(db, moduleNo, 1, TModuleStatement::NullReferences, {where, {}, {}, {}})));
            continue;
        }
        const QString stamp = TModuleSync::Stamps(parts[1], 1).first();
        const std::optional<QByteArray> removed = m_sync->RemovedRows(db, moduleNo, stamp);
        const std::optional<QByteArray> changed =
            removed ? m_sync->ChangedRows(db, moduleNo, stamp) : std::optional<QByteArray>();
        for (const std::optional<QByteArray> &packet : {removed, changed})
            packets.push_back(packet && HoldsRows(*packet) ? std::optional<QByteArray>(*Reply(*packet))
                                                           : std::optional<QByteArray>());
    }
    // The nested packets are packed already: the whole is only stored, not packed again.
    constexpr int StoredOnly = 0;
    return CompressVariantData(
        TPacketVariant(EncodeBlobRowsPacket(QLatin1StringView(TPacketFormat::NestedBlobFieldName), packets)),
        StoredOnly);
}

bool TAppServerMethods::ServerModuleTableAddField(qint32 &, qint64 intCode, qint32 intModuleNo, qint32 intTableNo,
                                                  const QString &strFieldName)
{
    TSqliteDatabase &db = m_store->Database(intCode);
    // Any session may ask: the column added is one this server's own metadata registers for
    // the table (a design change made by an upgrade, not by the caller), with the type it
    // registers; a name it does not register adds nothing. So a clerk who is first to load a
    // table after an upgrade brings it up to date without a refusal.
    TRequestDigest request;
    request.AddText(QStringLiteral("ServerModuleTableAddField"));
    request.AddNumber(intCode);
    request.AddNumber(intModuleNo);
    request.AddNumber(intTableNo);
    request.AddText(strFieldName);
    return TCallReceipts::Run(db, m_clock, QStringLiteral("ServerModuleTableAddField"), request.Result(),
                              [&] {
                                  const bool added = TAccountSetServices(*m_model, db, m_clock.Stamp())
                                                         .AddFieldColumn(intModuleNo, intTableNo, strFieldName);
                                  return TCallReceipts::TReply{{added}, added};
                              })
        .Values.value(0)
        .toBool();
}

// ---- saving -------------------------------------------------------------------------

qint32 TAppServerMethods::InterfaceApplyUpdates(qint32 &, qint64 intCode, qint32 intModuleNo, qint32 intTableNo,
                                                const TRpcPacket &OleDelta)
{
    TSqliteDatabase &db = m_store->Database(intCode);
    const std::optional<QByteArray> delta = Unpacked(OleDelta);
    if (!delta || delta->isEmpty())
        return 0;
    TRequestDigest request;
    request.AddText(QStringLiteral("InterfaceApplyUpdates"));
    request.AddNumber(intCode);
    request.AddNumber(intModuleNo);
    request.AddNumber(intTableNo);
    request.AddPackets({&OleDelta});
    return TCallReceipts::Run(db, m_clock, QStringLiteral("InterfaceApplyUpdates"),
                              RowsReceiptKey(*m_model, intModuleNo, intTableNo, request.Result()),
                              [&] {
                                  const qint32 hint = TBaseDataSave(*m_model, db, m_clock.Stamp())
                                                          .ApplyDelta(intModuleNo, intTableNo, *delta)
                                                          .HintNo;
                                  return TCallReceipts::TReply{{hint}, hint == 0};
                              })
        .Values.value(0)
        .toInt();
}

qint32 TAppServerMethods::InterfaceApplyUpdatesPair(qint32 &, qint64 intCode, qint32 intModuleNo, qint32 intTableNo,
                                                    const TRpcPacket &OleDelta, qint32 intModuleNo2,
                                                    qint32 intTableNo2, const TRpcPacket &OleDelta2)
{
    TSqliteDatabase &db = m_store->Database(intCode);
    const std::optional<QByteArray> delta = Unpacked(OleDelta);
    const std::optional<QByteArray> delta2 = Unpacked(OleDelta2);
    const bool first = delta && !delta->isEmpty();
    const bool second = delta2 && !delta2->isEmpty();
    if (!first && !second)
        return 0;
    TRequestDigest request;
    request.AddText(QStringLiteral("InterfaceApplyUpdatesPair"));
    request.AddNumber(intCode);
    request.AddNumber(intModuleNo);
    request.AddNumber(intTableNo);
    request.AddNumber(intModuleNo2);
    request.AddNumber(intTableNo2);
    request.AddPackets({&OleDelta, &OleDelta2});
    // Stretched once when either table keeps a secret column.
    QByteArray key = RowsReceiptKey(*m_model, intModuleNo, intTableNo, request.Result());
    if (key == request.Result())
        key = RowsReceiptKey(*m_model, intModuleNo2, intTableNo2, request.Result());
    return TCallReceipts::Run(db, m_clock,
                              QStringLiteral("InterfaceApplyUpdatesPair"), key,
                              [&] {
                                  // The first table's rows are written by the time the second is
                                  // refused: this transaction takes both back.
                                  TSqliteTransaction both(db);
                                  const QString stamp = m_clock.Stamp();
                                  if (first) {
                                      const qint32 hint = TBaseDataSave(*m_model, db, stamp)
                                                              .ApplyDelta(intModuleNo, intTableNo, *delta)
                                                              .HintNo;
                                      if (hint != 0)
                                          return TCallReceipts::TReply{{hint}, false};
                                      m_writeFault.AfterFirstWrite("InterfaceApplyUpdatesPair");
                                  }
                                  if (second) {
                                      const qint32 hint = TBaseDataSave(*m_model, db, stamp)
                                                              .ApplyDelta(intModuleNo2, intTableNo2, *delta2)
                                                              .HintNo;
                                      if (hint != 0)
                                          return TCallReceipts::TReply{{hint}, false};
                                  }
                                  both.Commit();
                                  return TCallReceipts::TReply{{qint32(0)}, true};
                              })
        .Values.value(0)
        .toInt();
}

qint32 TAppServerMethods::SaveBaseData(qint32 &, qint64 intCode, qint32 intModuleNo, const TRpcPacket &oleOriginalData,
                                       const TRpcPacket &DataSetData, QString &strKeyFieldValue,
                                       QString &strAnotherKeyFieldValue, qint32)
{
    if (const std::optional<qint32> armed = std::exchange(m_armedSaveResult, std::nullopt))
        return *armed;
    TSqliteDatabase &db = m_store->Database(intCode);
    const std::optional<QByteArray> data = Unpacked(DataSetData);
    if (!data || data->isEmpty())
        throw EServerError(QStringLiteral("SaveBaseData received no rows."));
    // A resend of this very save (a lost answer) is answered with the key it made, not a second
    // record; an equal new save is decided against the rows as they stand.
    TRequestDigest request;
    request.AddText(QStringLiteral("SaveBaseData"));
    request.AddNumber(intCode);
    request.AddNumber(intModuleNo);
    request.AddPackets({&oleOriginalData, &DataSetData});
    request.AddText(strKeyFieldValue);
    const QVariantList reply =
        TCallReceipts::Run(db, m_clock, QStringLiteral("SaveBaseData"),
                           RowsReceiptKey(*m_model, intModuleNo, 1, request.Result()),
                           [&] {
                               const TSaveOutcome outcome = TBaseDataSave(*m_model, db, m_clock.Stamp())
                                                                .Save(intModuleNo, Unpacked(oleOriginalData), *data,
                                                                      strKeyFieldValue);
                               return TCallReceipts::TReply{
                                   {outcome.HintNo, outcome.KeyText, outcome.AnotherKeyText}, outcome.HintNo == 0,
                                   SavedRecordSubject(intModuleNo, outcome.KeyText)};
                           })
            .Values;
    strKeyFieldValue = reply.value(1).toString();
    strAnotherKeyFieldValue = reply.value(2).toString();
    return reply.value(0).toInt();
}

qint32 TAppServerMethods::InterfaceDeleteBaseData(qint32 &, qint64 intCode, qint32 intModuleNo,
                                                  const QString &strKeyFieldValue, qint32 intEmployeeNo,
                                                  qint32 &intUseModuleNo, QString &strUsedKeyFieldValue)
{
    TSqliteDatabase &db = m_store->Database(intCode);
    const TDataUsage usage(*m_model, db);
    m_model->Module(intModuleNo);
    const std::optional<QVariantList> key = usage.KeyValues(intModuleNo, strKeyFieldValue);
    if (!key)
        throw EServerError(QStringLiteral("\"%1\" is not a key of module %2.").arg(strKeyFieldValue).arg(intModuleNo));
    TRequestDigest request;
    request.AddText(QStringLiteral("InterfaceDeleteBaseData"));
    request.AddNumber(intCode);
    request.AddNumber(intModuleNo);
    request.AddText(strKeyFieldValue);
    request.AddNumber(intEmployeeNo);
    request.AddNumber(intUseModuleNo);
    request.AddText(strUsedKeyFieldValue);
    const QVariantList reply =
        TCallReceipts::Run(
            db, m_clock, QStringLiteral("InterfaceDeleteBaseData"),
            request.Result(),
            [&] {
                if (const qint32 refused = RowWriteRefusal(*m_model, db, intModuleNo, QStringLiteral("delete")))
                    return TCallReceipts::TReply{{refused, 0, QString()}, false};
                TSqliteTransaction transaction(db);
                bool deleted = false;
                if (const std::optional<TDataUse> use = usage.Delete(intModuleNo, *key, m_clock.Stamp(), deleted)) {
                    const qint32 hint = m_model->HintNo(QStringLiteral("DeleteHint_UsedByAnotherRecord"));
                    return TCallReceipts::TReply{{hint, use->ModuleNo, use->KeyText}, false};
                }
                // A new record's save sent again after this is a new record again.
                TCallReceipts::Forget(db, SavedRecordSubject(intModuleNo, strKeyFieldValue));
                transaction.Commit();
                return TCallReceipts::TReply{{0, 0, QString()}, true};
            })
            .Values;
    intUseModuleNo = reply.value(1).toInt();
    strUsedKeyFieldValue = reply.value(2).toString();
    return reply.value(0).toInt();
}

qint32 TAppServerMethods::CheckDataUsage(qint32 &, qint64 intCode, qint32 intModuleNo, const QString &strFieldValue,
                                         qint32 &intUseModuleNo, QString &strKeyFieldValue)
{
    TSqliteDatabase &db = m_store->Database(intCode);
    const TDataUsage usage(*m_model, db);
    m_model->Module(intModuleNo);
    const std::optional<QVariantList> key = usage.KeyValues(intModuleNo, strFieldValue);
    if (!key)
        throw EServerError(QStringLiteral("\"%1\" is not a key of module %2.").arg(strFieldValue).arg(intModuleNo));
    intUseModuleNo = 0;
    strKeyFieldValue.clear();
    const std::optional<TDataUse> use = usage.FindUse(intModuleNo, *key);
    if (!use)
        return 0;
    intUseModuleNo = use->ModuleNo;
    strKeyFieldValue = use->KeyText;
    return m_model->HintNo(QStringLiteral("DeleteHint_UsedByAnotherRecord"));
}

bool TAppServerMethods::CheckEditedGoodsSKU(qint32 &, qint64 intCode, const TRpcPacket &DataSetData, QString &strSKU,
                                            QString &strGoodsCode)
{
    TSqliteDatabase &db = m_store->Database(intCode);
    const std::optional<QByteArray> rows = Unpacked(DataSetData);
    strSKU.clear();
    strGoodsCode.clear();
    if (!rows || rows->isEmpty())
        return false;
    return TAccountSetServices(*m_model, db, m_clock.Stamp()).SkuUsedElsewhere(*rows, strSKU, strGoodsCode);
}

// ---- rights, log, counts ------------------------------------------------------------

// An employee's rights rows written once: a repeat of the request answers from its receipt.
qint32 TAppServerMethods::insertEmployeeRights(const QString &method, qint64 intCode, qint32 intEmployeeNo,
                                               qint32 (TAccountSetServices::*insert)(int32_t) const)
{
    TSqliteDatabase &db = m_store->Database(intCode);
    TRequestDigest request;
    request.AddText(method);
    request.AddNumber(intCode);
    request.AddNumber(intEmployeeNo);
    return TCallReceipts::Run(db, m_clock, method, request.Result(),
                              [&] {
                                  if (const qint32 refused = RightsEditRefusal(*m_model, db))
                                      return TCallReceipts::TReply{{refused}, false};
                                  const qint32 hint =
                                      (TAccountSetServices(*m_model, db, m_clock.Stamp()).*insert)(intEmployeeNo);
                                  return TCallReceipts::TReply{{hint}, hint == 0};
                              })
        .Values.value(0)
        .toInt();
}

qint32 TAppServerMethods::ServerInsertEmployeeModuleRight(qint32 &, qint64 intCode, qint32 intEmployeeNo)
{
    return insertEmployeeRights(QStringLiteral("ServerInsertEmployeeModuleRight"), intCode, intEmployeeNo,
                                &TAccountSetServices::InsertEmployeeModuleRights);
}

qint32 TAppServerMethods::ServerInsertEmployeeModuleOperationRight(qint32 &, qint64 intCode, qint32 intEmployeeNo)
{
    return insertEmployeeRights(QStringLiteral("ServerInsertEmployeeModuleOperationRight"), intCode, intEmployeeNo,
                                &TAccountSetServices::InsertEmployeeOperationRights);
}

qint32 TAppServerMethods::ServerSaveOperationLog(qint32 &, qint64 intCode, qint32 intModuleNo, qint32 intEmployeeNo,
                                                 const QString &strOperationContent)
{
    TSqliteDatabase &db = m_store->Database(intCode);
    TRequestDigest request;
    request.AddText(QStringLiteral("ServerSaveOperationLog"));
    request.AddNumber(intCode);
    request.AddNumber(intModuleNo);
    request.AddNumber(intEmployeeNo);
    request.AddText(strOperationContent);
    return TCallReceipts::Run(db, m_clock, QStringLiteral("ServerSaveOperationLog"), request.Result(),
                              [&] {
                                  const qint32 hint = TAccountSetServices(*m_model, db, m_clock.Stamp())
                                                          .SaveOperationLog(intModuleNo, ActingEmployee(intEmployeeNo),
                                                                            strOperationContent);
                                  return TCallReceipts::TReply{{hint}, hint == 0};
                              })
        .Values.value(0)
        .toInt();
}

qint32 TAppServerMethods::GetUnAuditOrderCount(qint32 &, qint64 intCode, qint32 intModuleNo)
{
    TSqliteDatabase &db = m_store->Database(intCode);
    m_model->Module(intModuleNo); // an unknown module is refused
    // Nothing waits, as far as an employee who may not read the module is told.
    if (!CallMayReadModule(*m_model, db, intModuleNo))
        return 0;
    return TAccountSetServices(*m_model, db, m_clock.Stamp()).UnauditedOrderCount(intModuleNo);
}

QString TAppServerMethods::GetUnAuditOrderCountList(qint32 &, qint64 intCode, const QString &strModuleNoList)
{
    TSqliteDatabase &db = m_store->Database(intCode);
    const TAccountSetServices services(*m_model, db, m_clock.Stamp());
    QStringList counts;
    for (const QString &item : strModuleNoList.split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int moduleNo = item.trimmed().toInt(&ok);
        if (!ok)
            throw EServerError(QStringLiteral("Module %1 is not defined.").arg(item.trimmed()));
        m_model->Module(moduleNo); // an unknown module is refused
        counts << QString::number(CallMayReadModule(*m_model, db, moduleNo) ? services.UnauditedOrderCount(moduleNo) : 0);
    }
    return counts.join(u',');
}

qint64 TAppServerMethods::ServerGetNavigateOrderNo(qint32 &, qint64 intCode, qint32 intModuleNo, qint32 intAuditFlag,
                                                  qint32 intNavigateFlag, qint64 intOrderNo, qint32 intCreatorNo,
                                                  const QString &strOtherWhere)
{
    return TOrderNavigation(*m_model, *m_query, m_store->Database(intCode))
        .OrderNo({intModuleNo, intAuditFlag, intNavigateFlag, intOrderNo, intCreatorNo, strOtherWhere});
}

// ---- refused ------------------------------------------------------------------------

QString TAppServerMethods::ServerAccessApplyUpdate(qint32 &, const QString &, const QString &, const TRpcPacket &)
{
    Refuse("ServerAccessApplyUpdate");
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

QString TAppServerMethods::ServerGetBaiduApiAccessToken(qint32 &, qint64 intCode)
{
    // Only a client of an account set this server holds gets the token.
    m_store->Database(intCode);
    ++m_ocrTokenCalls;
    return m_config.ocrAccessToken;
}

bool TAppServerMethods::InterfaceGetBaiduApi_AppId_SecretKey(qint32 &, qint64, QString &, QString &)
{
    // The service's secret stays on the server: the client asks for an access token instead.
    Refuse("InterfaceGetBaiduApi_AppId_SecretKey");
}
