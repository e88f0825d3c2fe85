// How the stand-in serves a client's call: what runs beside what, and the packets a request
// carries unpacked before the call waits for its turn.
//
// - The methods that only read run side by side, each on read-only connections of its own
//   thread, beside one writing call; every other method writes and waits for the writing
//   call under way. A method not listed as reading counts as writing.
// - The packed packets of a request are checked against the largest packet its method takes
//   and unpacked before the call waits (admittedpackets.h).
#include "appserver/admittedpackets.h"
#include "appserver/appservermethods.h"
#include "platform/limits.h"

#include <QLatin1StringView>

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

constexpr qint64 MiB = 1024 * 1024;

// The largest unpacked packet each method that takes packets accepts: an order or a table's
// changes of a few hundred thousand rows, a goods record with its SKUs, the steps of an
// approval procedure. A packet that states more is refused before it is inflated.
qint64 LargestPacket(const TRpcMethod &method)
{
    const QLatin1StringView name(method.name);
    if (name == QLatin1StringView("InterfaceApplyUpdateOrder") ||
        name == QLatin1StringView("InterfaceSupplyChain_SaveToForeignOrder") ||
        name == QLatin1StringView("InterfaceApplyUpdates") || name == QLatin1StringView("ServerAccessApplyUpdate") ||
        name == QLatin1StringView("InterfaceApplyUpdatesPair"))
        return 256 * MiB;
    if (name == QLatin1StringView("SaveBaseData") || name == QLatin1StringView("CheckEditedGoodsSKU") ||
        name == QLatin1StringView("SaveGoodsWithSKU"))
        return 64 * MiB;
    return 16 * MiB;
}

} // namespace

bool TAppServerMethods::IsReadingMethod(const TRpcMethod &method)
{
    const QLatin1StringView name(method.name);
    return std::find(ReadingMethods.begin(), ReadingMethods.end(), name) != ReadingMethods.end();
}

std::optional<TRpcValue> TAppServerMethods::Serve(const TRpcMethod &method, std::vector<TRpcValue> &values,
                                                  const TRpcTurnTaker &takeTurn)
{
    // A connection runs what its log-in allows, as the employee it proved to be.
    TLogIns::TConnection *connection = TLogIns::Current();
    if (connection)
        m_logIns->Admit(connection, method, values);
    const TCallSessionScope session(connection && connection->session ? &*connection->session : nullptr);
    const TAdmittedPackets packets(method, values, LargestPacket(method));
    const TAdmittedPackets::TScope admitted(packets);
    const auto turnOf = [&](TRpcCallSharing sharing) { return takeTurn ? takeTurn(sharing) : TRpcTurn(); };
    if (IsReadingMethod(method)) {
        const TRpcTurn turn = turnOf(TRpcCallSharing::Reads);
        const TAccountSetStore::TReadingScope reading(*m_store);
        return Invoke(method, values);
    }
    const TRpcTurn turn = turnOf(TRpcCallSharing::Writes);
    return Invoke(method, values);
}
