/*
 * Two fixed name lists answer which server methods only read and which of those change the
 * connection's session, each by a linear search on the method name. Any method not in the first
 * list counts as one that writes. ExecuteUpdate combines the two: a call is answered from a kept
 * reply only when it reads and does not change the session, and a call that writes or changes the
 * session drops the kept read replies.
 */
#include "platform/rpc/readingmethods.h"

#include <algorithm>
#include <array>

namespace {

// The methods that read and change nothing: the server's own answers, the data, report and
// synchronisation methods, the checks and the look-ups of order editing. The log-in methods
// read an account set's keys and change only the sessions, which have a lock of their own:
// a log-in is no write to wait for.
constexpr std::array<QLatin1StringView, 44> ReadingMethods{
    QLatin1StringView("TestConnectToServer"),
    QLatin1StringView("ServerGetServerDateTime"),
    QLatin1StringView("GetVersionNo"),
    QLatin1StringView("GetApplicationExeDownloadLink"),
    QLatin1StringView("GetApplicationTypeExeZipDownloadLink"),
    QLatin1StringView("InterfaceGetModuleTableData"),
    QLatin1StringView("ServerCheckDatabase"),
    QLatin1StringView("InterfaceGetModuleSqlData"),
    QLatin1StringView("InterfaceGetOrderAuditProcedureRecordData"),
    QLatin1StringView("InterfaceGetPendingOrderAuditProcedureData"),
    QLatin1StringView("InterfaceGetModuleSqlFieldData"),
    QLatin1StringView("InterfaceGetModuleDataAndRefData"),
    QLatin1StringView("InterfaceGetOrderModuleDataAndRefData"),
    QLatin1StringView("InterfaceSyncModuleTable"),
    QLatin1StringView("InterfaceSyncModuleRefTableList"),
    QLatin1StringView("InterfaceSyncModuleTableList"),
    QLatin1StringView("InterfaceGetSystemParameter"),
    QLatin1StringView("InterfaceGetSuggestionQuantity"),
    QLatin1StringView("CheckDataUsage"),
    QLatin1StringView("CheckEditedGoodsSKU"),
    QLatin1StringView("InterfaceGetUserDatabaseInfo"),
    QLatin1StringView("GetUnAuditOrderCount"),
    QLatin1StringView("GetUnAuditOrderCountList"),
    QLatin1StringView("ServerTest3"),
    QLatin1StringView("ServerTest4"),
    QLatin1StringView("InterfaceOrderDetailSetPrice"),
    QLatin1StringView("ServerGetMaxOrderNo"),
    QLatin1StringView("ServerGetNavigateOrderNo"),
    QLatin1StringView("ServerGetAnotherOrderOfThisYearMonth"),
    QLatin1StringView("InterfaceGetStatementOfFinancialPosition"),
    QLatin1StringView("GetDifferenceQuantityBetweenTwoOrderDetail"),
    QLatin1StringView("GetUnMrpGoodsManufactureOrder"),
    QLatin1StringView("GetEmployeeSalaryAmount"),
    QLatin1StringView("InterfaceGetSystemDataByIndex"),
    QLatin1StringView("InterfaceGetSystemDataByIndexList"),
    QLatin1StringView("InterfaceModuleOrder_GetForeignOrderInfo"),
    QLatin1StringView("InterfaceCheck_MyCodeInForeignSystem"),
    QLatin1StringView("ServerOrderModuleDefaultNeedScanFlag"),
    QLatin1StringView("InterfaceGetSystemDataEditCount"),
    QLatin1StringView("ServerGetHttpPortNo"),
    QLatin1StringView("ServerLogInBegin"),
    QLatin1StringView("ServerLogInProve"),
    QLatin1StringView("ServerResumeSession"),
    QLatin1StringView("ServerLogOut"),
};

// Each name here is also in ReadingMethods. These calls are never answered from a kept reply, and
// when one goes out without a kept reply it drops the kept reads, as a write does.
constexpr std::array<QLatin1StringView, 5> SessionMethods{
    QLatin1StringView("ServerCheckDatabase"), QLatin1StringView("ServerLogInBegin"),
    QLatin1StringView("ServerLogInProve"),    QLatin1StringView("ServerResumeSession"),
    QLatin1StringView("ServerLogOut"),
};

} // namespace

// The element count in ReadingMethods' type must be raised with every name added there; listing
// more names than the count fails to compile.
bool IsReadingServerMethodName(QLatin1StringView name)
{
    // The match is exact and case-sensitive, so a misspelt or renamed method here silently counts
    // as writing.
    return std::find(ReadingMethods.begin(), ReadingMethods.end(), name) != ReadingMethods.end();
}

bool IsReadingServerMethod(const TRpcMethod &method)
{
    // The name must be a null-terminated text; its length is measured when the view is made.
    return IsReadingServerMethodName(QLatin1StringView(method.name));
}

bool ChangesConnectionSession(const TRpcMethod &method)
{
    const QLatin1StringView name(method.name);
    // Same linear search as for the reading list, over the five session methods.
    return std::find(SessionMethods.begin(), SessionMethods.end(), name) != SessionMethods.end();
}
