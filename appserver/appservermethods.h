#pragma once
// The stand-in application server's methods: what it answers for each server method of
// the shared table. At start it reads the seed (the demo company, the system tables and
// the server's settings), builds the module metadata from the system tables it hands out,
// and makes the demo account set when the data folder lacks it. The methods the client
// never calls are refused.
#include "appserver/accountsets/accountsetmodel.h"
#include "appserver/accountsets/accountsetregistry.h"
#include "appserver/accountsets/accountsetstore.h"
#include "appserver/sessions/logins.h"
#include "appserver/queries/modulequery.h"
#include "appserver/queries/modulesync.h"
#include "appserver/seed/seedscaler.h"
#include "appserver/accountsets/serverclock.h"
#include "appserver/accountsets/systemdata.h"
#include "appserver/net/writefault.h"
#include "platform/rpc/servermethodsbase.h"

#include <QDate>
#include <atomic>
#include <memory>
#include <optional>

class TSeedSet;

struct TAppServerConfig {
    QString dataFolder;       // registry and account-set databases
    QString seedFolder;       // the seed tables; empty: the ones built into the server
    QString seedOverlayFolder; // tables that replace the seed's namesakes (another company); empty: none
    QString systemDataFolder; // a folder of system tables to serve instead of the seed's (tests)
    bool createDemo = true;   // make the demo account set when the data folder lacks it
    qint32 versionNo = 653;   // written back into every intVersionNo
    std::optional<bool> allowClientCreate; // clients may create account sets; unset: the seed's setting
    QString exeDownloadLink;    // answer of GetApplicationExeDownloadLink
    QString taxPagesBase;       // where the demo's tax-bureau pages are served (empty: as seeded)
    QString exeZipDownloadBase; // "<base>/<type>.zip" for the upgrade archive
    // The longest one statement composed from a client's texts may run before it is
    // stopped and the call refused (zero: no bound). Such statements run in reading calls,
    // side by side with every other call: a long one holds only its own client's connection
    // and a core, so the bound is there to end a runaway text, and its default leaves the
    // largest report of the scaled demo room to spare (and ends before the client's own
    // time-out of an attempt).
    std::chrono::milliseconds queryTimeLimit{DefaultQueryTimeLimitMs};
    static constexpr int DefaultQueryTimeLimitMs = 120000;
    // The port of the server's web pages (the order-state page), answered to clients; 0: none.
    qint32 httpPortNo = 0;
    // Runs as the maker's hosted service (clients then offer the customer's order-state page).
    bool hosted = false;
    // The OCR service's access token handed to clients (ServerGetBaiduApiAccessToken);
    // empty: the server has none and answers empty text.
    QString ocrAccessToken;
    // Rows added to the demo account set when it is made (benchmark volumes); unset: none.
    std::optional<TSeedScale> demoScale;
    // Sessions: the idle time after which a token ends, the slow-down of failed log-ins.
    TLogInSettings logIns;
    // The "now" the demo's dates are moved to: its newest business day into this month, and
    // nothing that happened after this moment; invalid: the seed's own dates.
    QDateTime demoNow;

    // The folder of the seed tables built into the server.
    static QString BuiltInSeedFolder() { return QStringLiteral(":/appserver/seed"); }
};

class TAccountSetServices;

class TAppServerMethods final : public TServerMethodsBase {
public:
    explicit TAppServerMethods(const TAppServerConfig &config);
    ~TAppServerMethods() override;

    qint32 VersionNo() const { return m_config.versionNo; }
    void SetVersionNo(qint32 versionNo) { m_config.versionNo = versionNo; }
    TAccountSetRegistry &Registry() { return m_registry; }
    TAccountSetStore &Store() { return *m_store; }
    const TSystemData &SystemData() const { return m_systemData; }
    const TAccountSetModel &Model() const { return *m_model; }
    TServerClock &Clock() { return m_clock; }
    // The demo account set's name (empty when the server runs without the seed's data).
    const QString &DemoAccountSetName() const { return m_demoName; }
    // The next SaveBaseData or SaveGoodsWithSKU answers this number and saves nothing (a
    // test's switch for the answers a client must not take for a save).
    void ArmSaveResult(qint32 result) { m_armedSaveResult = result; }
    // The switches that break the next order-writing call partway (writefault.h).
    TWriteFault &WriteFault() { return m_writeFault; }
    // While a sink is set, every module-data query (method 14) reports its module and its
    // where and group-by texts to it, one line each (a test's log of what a screen sent).
    void SetQueryLog(std::function<void(const QString &)> sink) { m_queryLog = std::move(sink); }
    // How many times a client asked for the OCR access token (a test's count of the fetches).
    qint64 OcrTokenCalls() const { return m_ocrTokenCalls; }

    bool TestConnectToServer() override;
    double ServerGetServerDateTime() override;
    qint32 GetVersionNo() override;
    QString GetApplicationExeDownloadLink() override;
    QString GetApplicationTypeExeZipDownloadLink(const QString &strApplicationType) override;
    TRpcPacket InterfaceGetModuleTableData(qint32 &intVersionNo, qint64 intCode, qint32 intModuleNo,
                                           const QString &strWhere) override;
    // Answered in pendingauditsteps.cpp.
    TRpcPacket InterfaceGetPendingOrderAuditProcedureData(qint32 &intVersionNo, qint64 intCode,
                                                          qint32 intEmployeeNo) override;
    // Answered in auditproceduresave.cpp.
    qint32 InterfaceSaveOrderAuditProcedure(qint32 &intVersionNo, qint64 intCode, qint32 intModuleNo,
                                            const TRpcPacket &oleOriginalData, const TRpcPacket &oleData) override;
    // Answered in auditprocedureapproval.cpp.
    TRpcPacket InterfaceGetOrderAuditProcedureRecordData(qint32 &intVersionNo, qint64 intCode, qint32 intModuleNo,
                                                         qint64 intOrderNo) override;
    qint32 InterfaceOrderAuditProcedure_Approve(qint32 &intVersionNo, qint64 intCode, qint32 intModuleNo,
                                                qint64 intOrderNo, qint32 intOperatorNo,
                                                const QString &strRemark) override;
    qint32 InterfaceOrderAuditProcedure_Reject(qint32 &intVersionNo, qint64 intCode, qint32 intModuleNo,
                                               qint64 intOrderNo, qint32 intOperatorNo,
                                               const QString &strRemark) override;
    qint32 InterfaceOrderAuditProcedure_CancelApprove(qint32 &intVersionNo, qint64 intCode, qint32 intModuleNo,
                                                      qint64 intOrderNo, qint32 intOperatorNo) override;
    QString ServerCheckDatabase(qint32 &intVersionNo, const QString &strDatabaseName, const QString &strPassword,
                                qint64 &intUserDatabaseCode, qint64 &intDataAccountPublicKey,
                                QString &strDataAccountUserName, bool &blnGoodsColorEnabled,
                                bool &blnGoodsSizeEnabled, bool &blnShelfLifeEnabled) override;
    TRpcPacket InterfaceGetModuleSqlData(qint32 &intVersionNo, qint64 intCode, qint32 intModuleNo, qint32 intTableNo,
                                         const QString &strWhere, const QString &strGroupByField) override;
    TRpcPacket InterfaceGetModuleSqlFieldData(qint32 &intVersionNo, qint64 intCode, qint32 intModuleNo,
                                              qint32 intTableNo, const QString &strWhere,
                                              const QString &strGroupByField, const QString &strFieldList,
                                              const QString &strOrderByField) override;
    TRpcPacket InterfaceGetModuleDataAndRefData(qint32 &intVersionNo, qint64 intCode, qint32 intModuleNo,
                                                bool blnSyncSelf, const QString &strRefModuleEditDate,
                                                const QString &strWhere, const QString &strGroupByField,
                                                const QString &strFieldList, const QString &strOrderByField) override;
    TRpcPacket InterfaceGetOrderModuleDataAndRefData(qint32 &intVersionNo, qint64 intCode, qint32 intModuleNo,
                                                     bool blnSyncSelf, qint64 intOrderNo,
                                                     const QString &strRefModuleEditDate, const QString &strWhere,
                                                     const QString &strGroupByField, const QString &strFieldList,
                                                     const QString &strOrderByField) override;
    TRpcPacket InterfaceSyncModuleTable(qint32 &intVersionNo, qint64 intCode, qint32 intModuleNo,
                                        const QString &strEditDate, qint32 &intSyncedTableIndex) override;
    TRpcPacket InterfaceSyncModuleRefTableList(qint32 &intVersionNo, qint64 intCode, qint32 intModuleNo,
                                               qint32 intTableNo, const QString &strEditDateList,
                                               qint32 &intSyncedTableIndex) override;
    TRpcPacket InterfaceSyncModuleTableList(qint32 &intVersionNo, qint64 intCode,
                                            const QString &strModuleEditDateList) override;
    qint32 InterfaceApplyUpdates(qint32 &intVersionNo, qint64 intCode, qint32 intModuleNo, qint32 intTableNo,
                                 const TRpcPacket &OleDelta) override;
    // The changes of two tables applied in one transaction: both, or after a refusal of
    // either, neither.
    qint32 InterfaceApplyUpdatesPair(qint32 &intVersionNo, qint64 intCode, qint32 intModuleNo, qint32 intTableNo,
                                     const TRpcPacket &OleDelta, qint32 intModuleNo2, qint32 intTableNo2,
                                     const TRpcPacket &OleDelta2) override;
    QString InterfaceGetSystemParameter(qint32 &intVersionNo, qint64 intCode,
                                        const QString &strSystemParameterCode) override;
    qint32 ServerInsertEmployeeModuleRight(qint32 &intVersionNo, qint64 intCode, qint32 intEmployeeNo) override;
    qint32 ServerInsertEmployeeModuleOperationRight(qint32 &intVersionNo, qint64 intCode,
                                                    qint32 intEmployeeNo) override;
    qint32 ServerSaveOperationLog(qint32 &intVersionNo, qint64 intCode, qint32 intModuleNo, qint32 intEmployeeNo,
                                  const QString &strOperationContent) override;
    qint32 SaveBaseData(qint32 &intVersionNo, qint64 intCode, qint32 intModuleNo, const TRpcPacket &oleOriginalData,
                        const TRpcPacket &DataSetData, QString &strKeyFieldValue, QString &strAnotherKeyFieldValue,
                        qint32 intEmployeeNo) override;
    qint32 InterfaceDeleteBaseData(qint32 &intVersionNo, qint64 intCode, qint32 intModuleNo,
                                   const QString &strKeyFieldValue, qint32 intEmployeeNo, qint32 &intUseModuleNo,
                                   QString &strUsedKeyFieldValue) override;
    qint32 CheckDataUsage(qint32 &intVersionNo, qint64 intCode, qint32 intModuleNo, const QString &strFieldValue,
                          qint32 &intUseModuleNo, QString &strKeyFieldValue) override;
    bool CheckEditedGoodsSKU(qint32 &intVersionNo, qint64 intCode, const TRpcPacket &DataSetData, QString &strSKU,
                             QString &strGoodsCode) override;
    // Answered by TGoodsSave (goodsskusave.h).
    qint32 SaveGoodsWithSKU(qint32 &intVersionNo, qint64 intCode, qint32 intModuleNo, const TRpcPacket &oleOriginalData,
                            const TRpcPacket &DataSetData, const TRpcPacket &oleSKUOriginalData,
                            const TRpcPacket &SKUDataSetData, QString &strKeyFieldValue,
                            QString &strAnotherKeyFieldValue, QString &strSKU, qint32 &intUseModuleNo,
                            QString &strUsedKeyFieldValue, qint32 intEmployeeNo) override;
    QString ServerCreateUserDatabase(qint32 &intVersionNo, const QString &strDatabaseName,
                                     const QString &strUserDatabasePassword, const QString &strUserName,
                                     const QString &strContactInformation, const QString &strChannelOfHearingAbout,
                                     bool blnGoodsColorEnabled, bool blnGoodsSizeEnabled,
                                     bool blnShelfLifeEnabled) override;
    TRpcPacket InterfaceGetUserDatabaseInfo(qint32 &intVersionNo, qint64 intCode) override;
    QString ServerAccessApplyUpdate(qint32 &intVersionNo, const QString &strPassword, const QString &strTableName,
                                    const TRpcPacket &Delta) override;
    qint32 GetUnAuditOrderCount(qint32 &intVersionNo, qint64 intCode, qint32 intModuleNo) override;
    // The counts of a comma list of module numbers in one reply, comma-separated in the list's
    // order, each what GetUnAuditOrderCount answers for its module (an unknown one refuses all).
    QString GetUnAuditOrderCountList(qint32 &intVersionNo, qint64 intCode,
                                     const QString &strModuleNoList) override;
    // Answered in orderdetailprice.cpp.
    TCurrency InterfaceOrderDetailSetPrice(qint32 &intVersionNo, qint64 intCode, qint32 intModuleNo,
                                           qint64 intParentOrderNo, qint32 intSupplierOrCustomerNo,
                                           const QString &strDetailUseKeyFieldValue) override;
    // Answered by TOrderNavigation (ordernavigate.h).
    qint64 ServerGetNavigateOrderNo(qint32 &intVersionNo, qint64 intCode, qint32 intModuleNo, qint32 intAuditFlag,
                                    qint32 intNavigateFlag, qint64 intOrderNo, qint32 intCreatorNo,
                                    const QString &strOtherWhere) override;
    // Saving, deleting and printing orders: ordersave.cpp, orderdelete.cpp, orderprinted.cpp.
    qint32 InterfaceApplyUpdateOrder(qint32 &intVersionNo, qint64 intCode, qint32 intModuleNo,
                                     const TRpcPacket &oleMainOriginalData, const TRpcPacket &oleMainData,
                                     const TRpcPacket &oleDetailOriginalData, const TRpcPacket &oleDetailData,
                                     qint64 &intNewOrderNo) override;
    qint32 InterfaceApplyUpdateOrderWithLog(qint32 &intVersionNo, qint64 intCode, qint32 intModuleNo,
                                            const TRpcPacket &oleMainOriginalData, const TRpcPacket &oleMainData,
                                            const TRpcPacket &oleDetailOriginalData,
                                            const TRpcPacket &oleDetailData, qint64 &intNewOrderNo,
                                            qint32 intEmployeeNo, const QString &strOperationContentHead,
                                            const QString &strOperationContentTail) override;
    qint32 ServerDeleteOrder(qint32 &intVersionNo, qint64 intCode, qint32 intModuleNo, qint32 intOperatorNo,
                             const QString &strOrderNo, qint32 &intUseModuleNo, QString &strKeyFieldValue) override;
    void ServerIncPrintedCount(qint32 &intVersionNo, qint64 intCode, qint32 intModuleNo, qint64 intOrderNo) override;
    qint32 ServerGetHttpPortNo(qint32 &intVersionNo) override;
    // Order editing, each answered in its own file: ordermaxno.cpp, orderyearmonth.cpp,
    // employeesalaryamount.cpp, orderneedscan.cpp and lastmanufactureorder.cpp.
    qint64 ServerGetMaxOrderNo(qint32 &intVersionNo, qint64 intCode, qint32 intModuleNo) override;
    qint64 ServerGetAnotherOrderOfThisYearMonth(qint32 &intVersionNo, qint64 intCode, qint32 intModuleNo,
                                                qint32 intBusinessYear, qint32 intBusinessMonth,
                                                qint64 intOrderNo, qint64 &intAnotherOrderNo) override;
    TRpcPacket GetEmployeeSalaryAmount(qint32 &intVersionNo, qint64 intCode, qint32 intBusinessYear,
                                       qint32 intBusinessMonth) override;
    bool ServerOrderModuleDefaultNeedScanFlag(qint32 &intVersionNo, qint64 intCode,
                                              qint32 intModuleNo) override;
    bool InterfaceGetLastManufactureOrder_PlanFinishDays(qint32 &intVersionNo, qint64 intCode,
                                                         qint32 intModuleNo, qint32 intManufactureProductNo,
                                                         qint64 &intOrderNo, TCurrency &crcQuantity,
                                                         qint32 &intDays) override;
    // The order suggestion of the stock-change reports: suggestionquantity.cpp.
    TRpcPacket InterfaceGetSuggestionQuantity(qint32 &intVersionNo, qint64 intCode, qint32 intModuleNo,
                                              const QString &strWhere, qint32 intLastSaleDays,
                                              qint32 intTransportationDays) override;
    // The balance sheet's coded lines: financialposition.cpp.
    TRpcPacket InterfaceGetStatementOfFinancialPosition(qint32 &intVersionNo, qint64 intCode, double dtBeginDate,
                                                        double dtEndDate) override;
    // Auditing, item comparison and the abandon flag: orderaudit.cpp, orderquantitydiff.cpp.
    qint32 InterfaceAuditOrder(qint32 &intVersionNo, qint64 intCode, qint32 intModuleNo, qint64 intOrderNo,
                               qint32 intAuditorNo, bool IsAudit, qint32 &intUseModuleNo, QString &strKeyFieldValue,
                               QString &strField, TRpcPacket &dataChangedField) override;
    TRpcPacket GetDifferenceQuantityBetweenTwoOrderDetail(qint32 &intVersionNo, qint64 intCode, qint32 intModuleNo,
                                                          qint32 intModuleNo2, qint64 intOrderNo, qint64 intOrderNo2,
                                                          qint32 intOperatorTypeNo) override;
    qint32 InterfaceUpdateQuantityAbandonFinishFlag(qint32 &intVersionNo, qint64 intCode, qint32 intModuleNo,
                                                    qint64 intOrderNo, bool blnQuantityAbandonFinishFlag) override;
    // Material requirements planning: mrpcalculate.cpp.
    TRpcPacket GetUnMrpGoodsManufactureOrder(qint32 &intVersionNo, qint64 intCode) override;
    TRpcPacket InterfaceMrpCalculate(qint32 &intVersionNo, qint64 intCode, const QString &strOrderNoList,
                                     bool blnCommitTrans) override;
    // The supply-chain exchange, own side (58, 59) and partner side (60-62): supplychainexchange.cpp.
    QString InterfaceModuleRecordSaveGUID(qint32 &intVersionNo, qint64 intCode, qint32 intModuleNo,
                                          qint32 intTableNo, const QString &strKeyFieldValue) override;
    bool InterfaceModuleOrder_GetForeignOrderInfo(qint32 &intVersionNo, qint64 intCode, qint32 intModuleNo,
                                                  qint64 intOrderNo, qint64 &intForeignOrderNo,
                                                  qint32 &intProductTypeNo) override;
    bool InterfaceCheck_MyCodeInForeignSystem(qint32 &intVersionNo, const QString &strUserDatabaseName,
                                              const QString &strMyCodeInForeignSystem,
                                              qint32 intForeignModuleNo) override;
    bool InterfaceSupplyChain_SaveToForeignOrder(qint32 &intVersionNo, const QString &strUserDatabaseName,
                                                 const QString &strMyCodeInForeignSystem, qint32 intForeignModuleNo,
                                                 const TRpcPacket &oleMainData, const TRpcPacket &oleDetailData,
                                                 qint64 &intFirstParentOrderNo, const QString &strGUID,
                                                 qint32 intProductTypeNo) override;
    bool InterfaceSupplyChain_SaveToForeignOrder_Confirm(qint32 &intVersionNo, const QString &strUserDatabaseName,
                                                         qint32 intForeignModuleNo, qint64 intOrderNo) override;
    QString InterfaceIssuePartnerKey(qint32 &intVersionNo, qint64 intCode, qint32 intModuleNo,
                                     qint64 intPartnerNo) override;
    QString ServerTest3(const QString &strText) override;
    QString ServerTest4(const QString &strText) override;
    TRpcPacket InterfaceGetSystemDataByIndex(qint32 &intVersionNo, qint32 intIndex, qint32 &intEditCount) override;
    // The tables of a comma list of indexes in one reply, one blob row each in the list's
    // order (Null for an unknown index); nothing when the client's counter is ours.
    TRpcPacket InterfaceGetSystemDataByIndexList(qint32 &intVersionNo, const QString &strIndexList,
                                                 qint32 &intEditCount) override;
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
    QString ServerGetBaiduApiAccessToken(qint32 &intVersionNo, qint64 intCode) override;
    bool InterfaceGetBaiduApi_AppId_SecretKey(qint32 &intVersionNo, qint64 intCode, QString &strAppId,
                                              QString &strSecretKey) override;
    qint32 InterfaceGetSystemDataEditCount(qint32 &intVersionNo) override;
    bool ServerIsOnTesmoraCloud() override;
    bool ServerModuleTableAddField(qint32 &intVersionNo, qint64 intCode, qint32 intModuleNo, qint32 intTableNo,
                                   const QString &strFieldName) override;
    bool Interface_UserDatabase_IsAllowClientCreate(qint32 &intVersionNo) override;
    // The log-in proved to the server and the sessions: sessionmethods.cpp.
    QString ServerLogInBegin(qint32 &intVersionNo, const QString &strDatabaseName, qint32 intEmployeeNo,
                             const QString &strClientFirst) override;
    QString ServerLogInProve(qint32 &intVersionNo, qint32 intEmployeeNo, const QString &strClientFirst,
                             const QString &strClientFinal) override;
    bool ServerResumeSession(qint32 &intVersionNo, const QString &strToken) override;
    bool ServerLogOut(qint32 &intVersionNo, const QString &strToken) override;
    std::unique_ptr<TConnectionState> NewConnectionState(const QString &peer) override;
    TLogIns &LogIns() { return *m_logIns; }

    // Serves a client's call (servedcalls.cpp): the methods that only read run side by side,
    // the others one at a time beside them.
    std::optional<TRpcValue> Serve(const TRpcMethod &method, std::vector<TRpcValue> &values,
                                   const TRpcTurnTaker &takeTurn) override;
    // Whether a method only reads (and so runs beside other calls).
    static bool IsReadingMethod(const TRpcMethod &method);

protected:
    void AfterInvoke(const TRpcMethod &method, std::vector<TRpcValue> &values) override;

private:
    qint32 insertEmployeeRights(const QString &method, qint64 intCode, qint32 intEmployeeNo,
                                qint32 (TAccountSetServices::*insert)(int32_t) const);
    std::function<void(const QString &)> m_queryLog;
    std::atomic<qint64> m_ocrTokenCalls = 0;
    [[noreturn]] static void Refuse(const char *name);
    void CreateDemoAccountSet();
    // InterfaceMrpCalculate's run itself (the method adds the receipt of a run that commits).
    TRpcPacket MrpCalculate(qint64 intCode, const QString &strOrderNoList, bool blnCommitTrans);
    // Refuses an employee without the module right of the MRP screen.
    void CheckMrpScreenRight(qint64 intCode);
    // The reply packet of a data method, packed at the fast level.
    static TRpcPacket Reply(const QByteArray &packet);
    static TRpcPacket Reply(const std::optional<QByteArray> &packet);
    // Whether a packet the server made holds any row.
    static bool HoldsRows(const QByteArray &packet);
    // An incoming packed packet unpacked; Null stays Null.
    static std::optional<QByteArray> Unpacked(const TRpcPacket &packet);
    // The combined reply: the given packets of the module's own, then the removed and changed
    // rows of each module of its synchronisation list for the client's stamps. The packets are
    // taken, to be freed once they are in the reply.
    TRpcPacket CombinedReply(TSqliteDatabase &db, int32_t moduleNo, bool syncSelf, const QString &stampList,
                             std::vector<std::optional<QByteArray>> own);

    TAppServerConfig m_config;
    TServerClock m_clock;
    std::unique_ptr<TSeedSet> m_seed;
    TSystemData m_systemData;
    std::unique_ptr<TAccountSetModel> m_model;
    TAccountSetRegistry m_registry;
    std::unique_ptr<TAccountSetStore> m_store;
    std::unique_ptr<TModuleQuery> m_query;
    std::unique_ptr<TModuleSync> m_sync;
    QString m_demoName;
    std::optional<qint32> m_armedSaveResult;
    TWriteFault m_writeFault;
    bool m_allowClientCreate = true;
    std::unique_ptr<TLogIns> m_logIns;
    // The account set's password checked on a connection: the proof of the exchange the
    // connection began (a call made in the process itself, with no connection, gives the
    // password). The account set, or nullopt; `serverFinal`: the server's final message of the
    // exchange (the client checks it), `waitMs`: the wait left when failures made it refuse.
    std::optional<TAccountSet> ProvedAccountSet(const QString &name, const QString &proofOrPassword,
                                                QString &serverFinal, qint64 &waitMs);
    // The proofs of a password change (an old password proved in the exchange ServerLogInBegin
    // began on the connection, single use): that exchange verified, or nullopt; a wrong proof
    // counts as a failed log-in, and none is checked while a wait is on (`waitMs`, when given,
    // then says how long). The account set's also names it.
    struct TAccountSetProved {
        TAccountSet accountSet;
        Scram::TVerified verified;
    };
    std::optional<TAccountSetProved> AccountSetProof(TLogIns::TConnection &connection, const QString &name,
                                                     const QString &proof, qint64 *waitMs = nullptr);
    std::optional<Scram::TVerified> EmployeeProof(TLogIns::TConnection &connection, qint64 code, qint32 employeeNo,
                                                  const QString &proof, qint64 *waitMs = nullptr);
};
