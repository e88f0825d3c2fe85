#pragma once
// The stand-in application server's methods: what it answers for each server method
// of the shared table. Methods that need module metadata arrive with the metadata;
// the ones the client never calls are refused.
#include "appserver/accountsetregistry.h"
#include "appserver/accountsetstore.h"
#include "appserver/systemdata.h"
#include "platform/rpc/servermethodsbase.h"

struct TAppServerConfig {
    QString dataFolder;                                   // registry and account-set databases
    QString systemDataFolder = TSystemData::BuiltInFolder();
    qint32 versionNo = 653;                               // written back into every intVersionNo
    bool allowClientCreate = true;                        // clients may create account sets
    QString exeDownloadLink;                              // answer of GetApplicationExeDownloadLink
    QString exeZipDownloadBase;                           // "<base>/<type>.zip" for the upgrade archive
};

class TAppServerMethods final : public TServerMethodsBase {
public:
    explicit TAppServerMethods(const TAppServerConfig &config);
    ~TAppServerMethods() override;

    qint32 VersionNo() const { return m_config.versionNo; }
    void SetVersionNo(qint32 versionNo) { m_config.versionNo = versionNo; }
    TAccountSetRegistry &Registry() { return m_registry; }
    const TSystemData &SystemData() const { return m_systemData; }

    bool TestConnectToServer() override;
    double ServerGetServerDateTime() override;
    qint32 GetVersionNo() override;
    QString GetApplicationExeDownloadLink() override;
    QString GetApplicationTypeExeZipDownloadLink(const QString &strApplicationType) override;
    QString ServerCheckDatabase(qint32 &intVersionNo, const QString &strDatabaseName, const QString &strPassword,
                                qint64 &intUserDatabaseCode, qint64 &intDataAccountPublicKey,
                                QString &strDataAccountUserName, bool &blnGoodsColorEnabled,
                                bool &blnGoodsSizeEnabled, bool &blnShelfLifeEnabled) override;
    QString ServerCreateUserDatabase(qint32 &intVersionNo, const QString &strDatabaseName,
                                     const QString &strUserDatabasePassword, const QString &strUserName,
                                     const QString &strContactInformation, const QString &strChannelOfHearingAbout,
                                     bool blnGoodsColorEnabled, bool blnGoodsSizeEnabled,
                                     bool blnShelfLifeEnabled) override;
    QString ServerAccessApplyUpdate(qint32 &intVersionNo, const QString &strPassword, const QString &strTableName,
                                    const TRpcPacket &Delta) override;
    QString ServerTest3(const QString &strText) override;
    QString ServerTest4(const QString &strText) override;
    TRpcPacket InterfaceGetSystemDataByIndex(qint32 &intVersionNo, qint32 intIndex, qint32 &intEditCount) override;
    bool InterfaceUserDatabaseModifyPassword(qint32 &intVersionNo, const QString &strUserDatabaseName,
                                             const QString &strPassword, const QString &strNewPassword) override;
    bool InterfaceEmployeeModifyPassword(qint32 &intVersionNo, qint64 intCode, qint32 intEmployeeNo,
                                         const QString &strPassword, const QString &strNewPassword) override;
    QString InterfaceJson(qint32 &intVersionNo, const QString &strFunctionName,
                          const QString &strParametersList) override;
    QString ClothingMallInterface(qint32 &intVersionNo, const QString &strFunctionName,
                                  const QString &strParametersList) override;
    QString BrenvikInterface(qint32 &intVersionNo, const QString &strFunctionName,
                             const QString &strParametersList) override;
    QString ProductMadeInGermanyInterface(qint32 &intVersionNo, const QString &strFunctionName,
                                          const QString &strParametersList) override;
    bool InterfaceGetBaiduApi_AppId_SecretKey(qint32 &intVersionNo, qint64 intCode, QString &strAppId,
                                              QString &strSecretKey) override;
    qint32 InterfaceGetSystemDataEditCount(qint32 &intVersionNo) override;
    bool ServerIsOnTesmoraCloud() override;
    bool Interface_UserDatabase_IsAllowClientCreate(qint32 &intVersionNo) override;

protected:
    void AfterInvoke(const TRpcMethod &method, std::vector<TRpcValue> &values) override;

private:
    [[noreturn]] static void Refuse(const char *name);

    TAppServerConfig m_config;
    TAccountSetRegistry m_registry;
    TAccountSetStore m_store;
    TSystemData m_systemData;
};
