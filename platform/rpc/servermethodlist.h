#pragma once
// The wire protocol with the application server, declared once: every published
// method of the server class TServerMethodsBase with its number, exact name (the
// misspellings are the server's and must stay), result, and parameters in order
// with their direction and type. The client proxy, the server skeleton and the
// runtime method table are all expanded from this list, so they cannot drift.
//
// Methods 1 to 83 are the application server's own. Methods 84 and 85 are this system's
// additions. 84: a goods record saved together with its SKU rows in one transaction, so that
// a refused SKU row (one in use that the edit would remove) leaves the goods record unsaved
// too; the server's own pair of calls (the goods, then its SKU rows) could store the one
// without the other. 85: the changes of two tables applied in one transaction (an employee's
// module rights with his operation rights), both or neither, where two InterfaceApplyUpdates
// calls could store the first and have the second refused or lost.
// InterfaceIssuePartnerKey: a new key for the link with a partner company whose record this
// account set holds; the server keeps its hash, the partner's calls must carry the key, and
// the answer is the only time it is shown.
// ServerLogInBegin, ServerLogInProve, ServerResumeSession and ServerLogOut: the log-in proved to
// the server (a SCRAM-SHA-256 exchange, platform/scram.h) and the session a connection holds
// from it: an account set's password (employee number 0) or an employee's is proved, a later
// connection resumes the session with the token both ends derived from the exchange, and the
// log-out ends it.
// InterfaceApplyUpdateOrderWithLog: an order saved as InterfaceApplyUpdateOrder saves it, and in the
// same transaction, only when the save applied, its operation-log line: the head, the saved order's
// number and the tail (a new order's number is known only there). A separate log call after the
// save cost a round trip of its own.
//
// X(number, name, result, (direction, type, parameter)...)
//   result is a TRpcType name or None; direction is In or Var (sent and read back).
//   The result travels at the ordinal after the last parameter.

// clang-format off
#define TESMORA_SERVER_METHODS(X) \
    X(1, DSServerModuleCreate, None, (In, Object, Sender)) \
    X(2, DSServerModuleDestroy, None, (In, Object, Sender)) \
    X(3, TestConnectToServer, Boolean) \
    X(4, ServerGetServerDateTime, DateTime) \
    X(5, GetVersionNo, Int32) \
    X(6, GetApplicationExeDownloadLink, Text) \
    X(7, GetApplicationTypeExeZipDownloadLink, Text, (In, Text, strApplicationType)) \
    X(8, InterfaceGetModuleTableData, Packet, (Var, Int32, intVersionNo), (In, Int64, intCode), \
      (In, Int32, intModuleNo), (In, Text, strWhere)) \
    X(9, ServerCheckDatabase, Text, (Var, Int32, intVersionNo), (In, Text, strDatabaseName), \
      (In, Text, strPassword), (Var, Int64, intUserDatabaseCode), (Var, Int64, intDataAccountPublicKey), \
      (Var, Text, strDataAccountUserName), (Var, Boolean, blnGoodsColorEnabled), \
      (Var, Boolean, blnGoodsSizeEnabled), (Var, Boolean, blnShelfLifeEnabled)) \
    X(10, InterfaceGetModuleSqlData, Packet, (Var, Int32, intVersionNo), (In, Int64, intCode), \
      (In, Int32, intModuleNo), (In, Int32, intTableNo), (In, Text, strWhere), (In, Text, strGroupByField)) \
    X(11, InterfaceGetOrderAuditProcedureRecordData, Packet, (Var, Int32, intVersionNo), (In, Int64, intCode), \
      (In, Int32, intModuleNo), (In, Int64, intOrderNo)) \
    X(12, InterfaceGetPendingOrderAuditProcedureData, Packet, (Var, Int32, intVersionNo), (In, Int64, intCode), \
      (In, Int32, intEmployeeNo)) \
    X(13, InterfaceGetModuleSqlFieldData, Packet, (Var, Int32, intVersionNo), (In, Int64, intCode), \
      (In, Int32, intModuleNo), (In, Int32, intTableNo), (In, Text, strWhere), (In, Text, strGroupByField), \
      (In, Text, strFieldList), (In, Text, strOrderByField)) \
    X(14, InterfaceGetModuleDataAndRefData, Packet, (Var, Int32, intVersionNo), (In, Int64, intCode), \
      (In, Int32, intModuleNo), (In, Boolean, blnSyncSelf), (In, Text, strRefModuleEditDate), \
      (In, Text, strWhere), (In, Text, strGroupByField), (In, Text, strFieldList), (In, Text, strOrderByField)) \
    X(15, InterfaceGetOrderModuleDataAndRefData, Packet, (Var, Int32, intVersionNo), (In, Int64, intCode), \
      (In, Int32, intModuleNo), (In, Boolean, blnSyncSelf), (In, Int64, intOrderNo), \
      (In, Text, strRefModuleEditDate), (In, Text, strWhere), (In, Text, strGroupByField), \
      (In, Text, strFieldList), (In, Text, strOrderByField)) \
    X(16, InterfaceSyncModuleTable, Packet, (Var, Int32, intVersionNo), (In, Int64, intCode), \
      (In, Int32, intModuleNo), (In, Text, strEditDate), (Var, Int32, intSyncedTableIndex)) \
    X(17, InterfaceSyncModuleRefTableList, Packet, (Var, Int32, intVersionNo), (In, Int64, intCode), \
      (In, Int32, intModuleNo), (In, Int32, intTableNo), (In, Text, strEditDateList), \
      (Var, Int32, intSyncedTableIndex)) \
    X(18, InterfaceApplyUpdates, Int32, (Var, Int32, intVersionNo), (In, Int64, intCode), \
      (In, Int32, intModuleNo), (In, Int32, intTableNo), (In, Packet, OleDelta)) \
    X(19, InterfaceApplyUpdateOrder, Int32, (Var, Int32, intVersionNo), (In, Int64, intCode), \
      (In, Int32, intModuleNo), (In, Packet, oleMainOriginalData), (In, Packet, oleMainData), \
      (In, Packet, oleDetailOriginalData), (In, Packet, oleDetailData), (Var, Int64, intNewOrderNo)) \
    X(20, InterfaceSaveOrderAuditProcedure, Int32, (Var, Int32, intVersionNo), (In, Int64, intCode), \
      (In, Int32, intModuleNo), (In, Packet, oleOriginalData), (In, Packet, oleData)) \
    X(21, ServerGetNewOrderNo, Int64, (Var, Int32, intVersionNo), (In, Int64, intCode), (In, Int32, intModuleNo)) \
    X(22, ServerDeleteOrder, Int32, (Var, Int32, intVersionNo), (In, Int64, intCode), (In, Int32, intModuleNo), \
      (In, Int32, intOperatorNo), (In, Text, strOrderNo), (Var, Int32, intUseModuleNo), \
      (Var, Text, strKeyFieldValue)) \
    X(23, InterfaceAuditOrder, Int32, (Var, Int32, intVersionNo), (In, Int64, intCode), (In, Int32, intModuleNo), \
      (In, Int64, intOrderNo), (In, Int32, intAuditorNo), (In, Boolean, IsAudit), (Var, Int32, intUseModuleNo), \
      (Var, Text, strKeyFieldValue), (Var, Text, strField), (Var, Packet, dataChangedField)) \
    X(24, InterfaceGetSystemParameter, Text, (Var, Int32, intVersionNo), (In, Int64, intCode), \
      (In, Text, strSystemParameterCode)) \
    X(25, ServerInsertEmployeeModuleRight, Int32, (Var, Int32, intVersionNo), (In, Int64, intCode), \
      (In, Int32, intEmployeeNo)) \
    X(26, ServerInsertEmployeeModuleOperationRight, Int32, (Var, Int32, intVersionNo), (In, Int64, intCode), \
      (In, Int32, intEmployeeNo)) \
    X(27, InterfaceGetSuggestionQuantity, Packet, (Var, Int32, intVersionNo), (In, Int64, intCode), \
      (In, Int32, intModuleNo), (In, Text, strWhere), (In, Int32, intLastSaleDays), \
      (In, Int32, intTransportationDays)) \
    X(28, ServerSaveOperationLog, Int32, (Var, Int32, intVersionNo), (In, Int64, intCode), \
      (In, Int32, intModuleNo), (In, Int32, intEmployeeNo), (In, Text, strOperationContent)) \
    X(29, SaveBaseData, Int32, (Var, Int32, intVersionNo), (In, Int64, intCode), (In, Int32, intModuleNo), \
      (In, Packet, oleOriginalData), (In, Packet, DataSetData), (Var, Text, strKeyFieldValue), \
      (Var, Text, strAnotherKeyFieldValue), (In, Int32, intEmployeeNo)) \
    X(30, InterfaceDeleteBaseData, Int32, (Var, Int32, intVersionNo), (In, Int64, intCode), \
      (In, Int32, intModuleNo), (In, Text, strKeyFieldValue), (In, Int32, intEmployeeNo), \
      (Var, Int32, intUseModuleNo), (Var, Text, strUsedKeyFieldValue)) \
    X(31, CheckDataUsage, Int32, (Var, Int32, intVersionNo), (In, Int64, intCode), (In, Int32, intModuleNo), \
      (In, Text, strFieldValue), (Var, Int32, intUseModuleNo), (Var, Text, strKeyFieldValue)) \
    X(32, CheckEditedGoodsSKU, Boolean, (Var, Int32, intVersionNo), (In, Int64, intCode), \
      (In, Packet, DataSetData), (Var, Text, strSKU), (Var, Text, strGoodsCode)) \
    X(33, ServerCreateUserDatabase, Text, (Var, Int32, intVersionNo), (In, Text, strDatabaseName), \
      (In, Text, strUserDatabasePassword), (In, Text, strUserName), (In, Text, strContactInformation), \
      (In, Text, strChannelOfHearingAbout), (In, Boolean, blnGoodsColorEnabled), \
      (In, Boolean, blnGoodsSizeEnabled), (In, Boolean, blnShelfLifeEnabled)) \
    X(34, InterfaceGetUserDatabaseInfo, Packet, (Var, Int32, intVersionNo), (In, Int64, intCode)) \
    X(35, ServerAccessApplyUpdate, Text, (Var, Int32, intVersionNo), (In, Text, strPassword), \
      (In, Text, strTableName), (In, Packet, Delta)) \
    X(36, GetUnAuditOrderCount, Int32, (Var, Int32, intVersionNo), (In, Int64, intCode), (In, Int32, intModuleNo)) \
    X(37, InventoryGetQuantityOutOfLimitCount, Int32, (Var, Int32, intVersionNo), (In, Int64, intCode), \
      (In, Int32, intModuleNo)) \
    X(38, InterfaceGetPaymentInfo, Packet, (Var, Int32, intVersionNo), (In, Int64, intCode), \
      (In, Int32, intModuleNo), (In, Text, strOrderNo)) \
    X(39, ServerTest1, Packet) \
    X(40, ServerTest2, Packet) \
    X(41, ServerTest3, Text, (In, Text, strText)) \
    X(42, ServerTest4, Text, (In, Text, strText)) \
    X(43, ServerTest5, Text, (In, Text, strText)) \
    X(44, ServerGetUnassignedParentPaymentAmount, Boolean, (Var, Int32, intVersionNo), (In, Int64, intCode), \
      (In, Int32, intModuleNo), (In, Int64, intOrderNo), (Var, Currency, crcUnassignedParentPaymentAmount)) \
    X(45, InterfaceOrderDetailSetPrice, Currency, (Var, Int32, intVersionNo), (In, Int64, intCode), \
      (In, Int32, intModuleNo), (In, Int64, intParentOrderNo), (In, Int32, intSupplierOrCustomerNo), \
      (In, Text, strDetailUseKeyFieldValue)) \
    X(46, ServerGetMaxOrderNo, Int64, (Var, Int32, intVersionNo), (In, Int64, intCode), (In, Int32, intModuleNo)) \
    X(47, ServerGetNavigateOrderNo, Int64, (Var, Int32, intVersionNo), (In, Int64, intCode), \
      (In, Int32, intModuleNo), (In, Int32, intAuditFlag), (In, Int32, intNavigateFlag), (In, Int64, intOrderNo), \
      (In, Int32, intCreatorNo), (In, Text, strOtherWhere)) \
    X(48, ServerGetOrderNoBySourceOrderNo, Int64, (Var, Int32, intVersionNo), (In, Int64, intCode), \
      (In, Int32, intModuleNo), (In, Int64, intSourceOrderNo)) \
    X(49, ServerGetAnotherOrderOfThisYearMonth, Int64, (Var, Int32, intVersionNo), (In, Int64, intCode), \
      (In, Int32, intModuleNo), (In, Int32, intBusinessYear), (In, Int32, intBusinessMonth), \
      (In, Int64, intOrderNo), (Var, Int64, intAnotherOrderNo)) \
    X(50, InterfaceGetStatementOfFinancialPosition, Packet, (Var, Int32, intVersionNo), (In, Int64, intCode), \
      (In, DateTime, dtBeginDate), (In, DateTime, dtEndDate)) \
    X(51, ServerIncPrintedCount, None, (Var, Int32, intVersionNo), (In, Int64, intCode), (In, Int32, intModuleNo), \
      (In, Int64, intOrderNo)) \
    X(52, GetDifferenceQuantityBetweenTwoOrderDetail, Packet, (Var, Int32, intVersionNo), (In, Int64, intCode), \
      (In, Int32, intModuleNo), (In, Int32, intModuleNo2), (In, Int64, intOrderNo), (In, Int64, intOrderNo2), \
      (In, Int32, intOperatorTypeNo)) \
    X(53, InterfaceUpdateQuantityAbandonFinishFlag, Int32, (Var, Int32, intVersionNo), (In, Int64, intCode), \
      (In, Int32, intModuleNo), (In, Int64, intOrderNo), (In, Boolean, blnQuantityAbandonFinishFlag)) \
    X(54, GetUnMrpGoodsManufactureOrder, Packet, (Var, Int32, intVersionNo), (In, Int64, intCode)) \
    X(55, InterfaceMrpCalculate, Packet, (Var, Int32, intVersionNo), (In, Int64, intCode), \
      (In, Text, strOrderNoList), (In, Boolean, blnCommitTrans)) \
    X(56, GetEmployeeSalaryAmount, Packet, (Var, Int32, intVersionNo), (In, Int64, intCode), \
      (In, Int32, intBusinessYear), (In, Int32, intBusinessMonth)) \
    X(57, InterfaceGetSystemDataByIndex, Packet, (Var, Int32, intVersionNo), (In, Int32, intIndex), \
      (Var, Int32, intEditCount)) \
    X(58, InterfaceModuleRecordSaveGUID, Text, (Var, Int32, intVersionNo), (In, Int64, intCode), \
      (In, Int32, intModuleNo), (In, Int32, intTableNo), (In, Text, strKeyFieldValue)) \
    X(59, InterfaceModuleOrder_GetForeignOrderInfo, Boolean, (Var, Int32, intVersionNo), (In, Int64, intCode), \
      (In, Int32, intModuleNo), (In, Int64, intOrderNo), (Var, Int64, intForeignOrderNo), \
      (Var, Int32, intProductTypeNo)) \
    X(60, InterfaceCheck_MyCodeInForeignSystem, Boolean, (Var, Int32, intVersionNo), \
      (In, Text, strUserDatabaseName), (In, Text, strMyCodeInForeignSystem), (In, Int32, intForeignModuleNo)) \
    X(61, InterfaceSupplyChain_SaveToForeignOrder, Boolean, (Var, Int32, intVersionNo), \
      (In, Text, strUserDatabaseName), (In, Text, strMyCodeInForeignSystem), (In, Int32, intForeignModuleNo), \
      (In, Packet, oleMainData), (In, Packet, oleDetailData), (Var, Int64, intFirstParentOrderNo), \
      (In, Text, strGUID), (In, Int32, intProductTypeNo)) \
    X(62, InterfaceSupplyChain_SaveToForeignOrder_Confirm, Boolean, (Var, Int32, intVersionNo), \
      (In, Text, strUserDatabaseName), (In, Int32, intForeignModuleNo), (In, Int64, intOrderNo)) \
    X(63, InterfaceUserDatabaseModifyPassword, Boolean, (Var, Int32, intVersionNo), \
      (In, Text, strUserDatabaseName), (In, Text, strPassword), (In, Text, strNewPassword)) \
    X(64, InterfaceEmployeeModifyPassword, Boolean, (Var, Int32, intVersionNo), (In, Int64, intCode), \
      (In, Int32, intEmployeeNo), (In, Text, strPassword), (In, Text, strNewPassword)) \
    X(65, InterfaceJson, Text, (Var, Int32, intVersionNo), (In, Text, strFunctionName), \
      (In, Text, strParametersList)) \
    X(66, ClothingMallInterface, Text, (Var, Int32, intVersionNo), (In, Text, strFunctionName), \
      (In, Text, strParametersList)) \
    X(67, BrenvikInterface, Text, (Var, Int32, intVersionNo), (In, Text, strFunctionName), \
      (In, Text, strParametersList)) \
    X(68, ProductMadeInGermanyInterface, Text, (Var, Int32, intVersionNo), (In, Text, strFunctionName), \
      (In, Text, strParametersList)) \
    X(69, ServerOrderModuleDefaultNeedScanFlag, Boolean, (Var, Int32, intVersionNo), (In, Int64, intCode), \
      (In, Int32, intModuleNo)) \
    X(70, ServerGetBaiduApiAccessToken, Text, (Var, Int32, intVersionNo), (In, Int64, intCode)) \
    X(71, InterfaceGetBaiduApi_AppId_SecretKey, Boolean, (Var, Int32, intVersionNo), (In, Int64, intCode), \
      (Var, Text, strAppId), (Var, Text, strSecretKey)) \
    X(72, InterfaceGetSystemDataEditCount, Int32, (Var, Int32, intVersionNo)) \
    X(73, ServerIsOnTesmoraCloud, Boolean) \
    X(74, ServerModuleTableAddField, Boolean, (Var, Int32, intVersionNo), (In, Int64, intCode), \
      (In, Int32, intModuleNo), (In, Int32, intTableNo), (In, Text, strFieldName)) \
    X(75, Interface_UserDatabase_IsAllowClientCreate, Boolean, (Var, Int32, intVersionNo)) \
    X(76, Interfere_ServerOrderSaveState, Int32, (Var, Int32, intVersionNo), (In, Int64, intCode), \
      (In, Int32, intModuleNo), (In, Int64, intOrderNo), (In, Int32, intStateNo), (In, Boolean, blnProgress)) \
    X(77, Interfere_ServerOrderSaveDetailState, Int32, (Var, Int32, intVersionNo), (In, Int64, intCode), \
      (In, Int32, intModuleNo), (In, Int64, intOrderNo), (In, Int32, intSerialNo), (In, Int32, intStateNo), \
      (In, Boolean, blnProgress)) \
    X(78, InterfaceOrderAuditProcedure_Approve, Int32, (Var, Int32, intVersionNo), (In, Int64, intCode), \
      (In, Int32, intModuleNo), (In, Int64, intOrderNo), (In, Int32, intOperatorNo), (In, Text, strRemark)) \
    X(79, InterfaceOrderAuditProcedure_Reject, Int32, (Var, Int32, intVersionNo), (In, Int64, intCode), \
      (In, Int32, intModuleNo), (In, Int64, intOrderNo), (In, Int32, intOperatorNo), (In, Text, strRemark)) \
    X(80, InterfaceOrderAuditProcedure_CancelApprove, Int32, (Var, Int32, intVersionNo), (In, Int64, intCode), \
      (In, Int32, intModuleNo), (In, Int64, intOrderNo), (In, Int32, intOperatorNo)) \
    X(81, InterfaceGerLastManufactureOrder_PlanFinishDays, Boolean, (Var, Int32, intVersionNo), \
      (In, Int64, intCode), (In, Int32, intModuleNo), (In, Int32, intManufactureProductNo), \
      (Var, Int64, intOrderNo), (Var, Currency, crcQuantity), (Var, Int32, intDays)) \
    X(82, InterfaceGetLastManufactureOrder_PlanFinishDays, Boolean, (Var, Int32, intVersionNo), \
      (In, Int64, intCode), (In, Int32, intModuleNo), (In, Int32, intManufactureProductNo), \
      (Var, Int64, intOrderNo), (Var, Currency, crcQuantity), (Var, Int32, intDays)) \
    X(83, ServerGetHttpPortNo, Int32, (Var, Int32, intVersionNo)) \
    X(84, SaveGoodsWithSKU, Int32, (Var, Int32, intVersionNo), (In, Int64, intCode), (In, Int32, intModuleNo), \
      (In, Packet, oleOriginalData), (In, Packet, DataSetData), (In, Packet, oleSKUOriginalData), \
      (In, Packet, SKUDataSetData), (Var, Text, strKeyFieldValue), (Var, Text, strAnotherKeyFieldValue), \
      (Var, Text, strSKU), (Var, Int32, intUseModuleNo), (Var, Text, strUsedKeyFieldValue), (In, Int32, intEmployeeNo)) \
    X(85, InterfaceApplyUpdatesPair, Int32, (Var, Int32, intVersionNo), (In, Int64, intCode), \
      (In, Int32, intModuleNo), (In, Int32, intTableNo), (In, Packet, OleDelta), (In, Int32, intModuleNo2), \
      (In, Int32, intTableNo2), (In, Packet, OleDelta2)) \
    X(86, InterfaceIssuePartnerKey, Text, (Var, Int32, intVersionNo), (In, Int64, intCode), \
      (In, Int32, intModuleNo), (In, Int64, intPartnerNo)) \
    X(87, InterfaceGetSystemDataByIndexList, Packet, (Var, Int32, intVersionNo), (In, Text, strIndexList), \
      (Var, Int32, intEditCount)) \
    X(88, ServerLogInBegin, Text, (Var, Int32, intVersionNo), (In, Text, strDatabaseName), \
      (In, Int32, intEmployeeNo), (In, Text, strClientFirst)) \
    X(89, ServerLogInProve, Text, (Var, Int32, intVersionNo), (In, Int32, intEmployeeNo), \
      (In, Text, strClientFirst), (In, Text, strClientFinal)) \
    X(90, ServerResumeSession, Boolean, (Var, Int32, intVersionNo), (In, Text, strToken)) \
    X(91, ServerLogOut, Boolean, (Var, Int32, intVersionNo), (In, Text, strToken)) \
    X(92, GetUnAuditOrderCountList, Text, (Var, Int32, intVersionNo), (In, Int64, intCode), \
      (In, Text, strModuleNoList)) \
    X(93, InterfaceSyncModuleTableList, Packet, (Var, Int32, intVersionNo), (In, Int64, intCode), \
      (In, Text, strModuleEditDateList)) \
    X(94, InterfaceApplyUpdateOrderWithLog, Int32, (Var, Int32, intVersionNo), (In, Int64, intCode), \
      (In, Int32, intModuleNo), (In, Packet, oleMainOriginalData), (In, Packet, oleMainData), \
      (In, Packet, oleDetailOriginalData), (In, Packet, oleDetailData), (Var, Int64, intNewOrderNo), \
      (In, Int32, intEmployeeNo), (In, Text, strOperationContentHead), (In, Text, strOperationContentTail))
// clang-format on

inline constexpr int ServerMethodCount = 94;
