// How the stand-in serves a client's call: what runs beside what, and the packets a request
// carries unpacked before the call waits for its turn.
//
// - The methods that only read run side by side, each on read-only connections of its own
//   thread, beside one writing call; every other method writes and waits for the writing
//   call under way. A method not listed as reading counts as writing.
// - A reading method's call is checked against what its caller may read (readrights.h).
// - The packed packets of a request are checked against the largest packet its method takes
//   and, for an employee's call, unpacked before the call waits (admittedpackets.h).
#include "appserver/net/admittedpackets.h"
#include "appserver/appservermethods.h"
#include "appserver/sessions/readrights.h"
#include "platform/limits.h"
#include "platform/rpc/readingmethods.h"

#include <QLatin1StringView>

namespace {

constexpr qint64 MiB = 1024 * 1024;

// The largest unpacked packet each method that takes packets accepts: an order or a table's
// changes of a few hundred thousand rows, a goods record with its SKUs, the steps of an
// approval procedure. A packet that states more is refused before it is inflated.
qint64 LargestPacket(const TRpcMethod &method)
{
    const QLatin1StringView name(method.name);
    if (name == QLatin1StringView("InterfaceApplyUpdateOrder") ||
        name == QLatin1StringView("InterfaceApplyUpdateOrderWithLog") ||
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
    // The client keeps answers of reads by the same table (platform/rpc/readingmethods.h).
    return IsReadingServerMethod(method);
}

std::optional<TRpcValue> TAppServerMethods::Serve(const TRpcMethod &method, std::vector<TRpcValue> &values,
                                                  const TRpcTurnTaker &takeTurn)
{
    // A connection runs what its log-in allows, as the employee it proved to be.
    TLogIns::TConnection *connection = TLogIns::Current();
    if (connection)
        m_logIns->Admit(connection, method, values);
    const TCallSessionScope session(connection && connection->session ? &*connection->session : nullptr);
    // A connection without an employee's log-in (a partner's call, the log-in itself) has
    // nothing unpacked before its method has checked who calls: a partner's key is checked
    // before its order is read.
    const bool employee = !connection || connection->session;
    const TAdmittedPackets packets(method, values, LargestPacket(method), employee);
    const TAdmittedPackets::TScope admitted(packets);
    const auto turnOf = [&](TRpcCallSharing sharing) { return takeTurn ? takeTurn(sharing) : TRpcTurn(); };
    if (IsReadingMethod(method)) {
        const TRpcTurn turn = turnOf(TRpcCallSharing::Reads);
        const TAccountSetStore::TReadingScope reading(*m_store);
        // Reads are checked like writes: the modules the call names, for the employee it is
        // served for (a call of the process itself is not checked).
        if (connection && method.HasCode() && values.size() > 1)
            if (const qint64 *code = std::get_if<qint64>(&values[1]))
                CheckReadOfCall(*m_model, m_store->Database(*code), method, values);
        return Invoke(method, values);
    }
    const TRpcTurn turn = turnOf(TRpcCallSharing::Writes);
    return Invoke(method, values);
}
