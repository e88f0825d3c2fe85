/*
 * Keeps a process-wide, ordered table of per-module record counters and the functions that fill
 * and query it. Lookups take the first entry of a module. TRecordCountsFromHeldData sets a
 * nestable global flag, which MapCachedTable and the stock counters read to avoid fetching from
 * the server. Modules whose counter is the server's unaudited-order count can be batched into one
 * call, either directly or as a read-ahead. ModuleRecordCountFunctions builds the table from the
 * module registry, and InitModuleRecordCountFunctions installs it.
 */
#include "shell/map/recordcounters.h"

#include "metadata/cache/basedatacache.h"
#include "metadata/cache/basedatahelpers.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "server/ordercalls.h"
#include "server/readahead.h"
#include "shell/appcontext.h"
#include "shell/startup/cachedataservices.h"

#include <algorithm>

std::vector<TRecordModule_GetRecordCount> &RecordCountFunctions()
{
    // Function-local static, created on first use and shared by every caller.
    static std::vector<TRecordModule_GetRecordCount> table;
    return table;
}

void RegisterRecordCountFunction(int moduleNo, TFunctionModule_GetRecordCount function,
                                 bool countsUnauditedOrders)
{
    // Appends without checking for duplicates; an earlier entry for the same module keeps winning
    // lookups.
    RecordCountFunctions().push_back({moduleNo, std::move(function), countsUnauditedOrders});
}

bool FindRecordCountFunction(int moduleNo, TRecordModule_GetRecordCount &entry)
{
    // Linear scan in registration order; the first entry of the module is copied out.
    for (const TRecordModule_GetRecordCount &e : RecordCountFunctions())
        if (e.ModuleNo == moduleNo) {
            entry = e;
            return true;
        }
    return false;
}

bool HasRecordCountFunction(int moduleNo)
{
    TRecordModule_GetRecordCount entry;
    return FindRecordCountFunction(moduleNo, entry);
}

TRecordCounterSeams &RecordCounterSeams()
{
    static TRecordCounterSeams seams;
    return seams;
}

void ClearRecordCountFunctions()
{
    RecordCountFunctions().clear();
}

int GetModuleRecordCount(TAppContext &context, int moduleNo)
{
    TRecordModule_GetRecordCount entry;
    // An entry whose function is empty also counts 0.
    if (!FindRecordCountFunction(moduleNo, entry) || !entry.GetFunction)
        return 0;
    return entry.GetFunction(context, moduleNo);
}

namespace {
// Read through Active(); set only by the RAII guard below.
bool countingFromHeldData = false;
} // namespace

// Remembers the previous value, so nested guards restore the outer state when they are destroyed.
TRecordCountsFromHeldData::TRecordCountsFromHeldData() : m_before(countingFromHeldData)
{
    countingFromHeldData = true;
}

TRecordCountsFromHeldData::~TRecordCountsFromHeldData()
{
    countingFromHeldData = m_before;
}

bool TRecordCountsFromHeldData::Active()
{
    return countingFromHeldData;
}

namespace {
// The modules of `moduleNos` that `counted` lacks whose counter in the table (its first entry
// of the module) is the server's count of unaudited orders, in ascending order.
QList<int> unauditedCountModules(const std::vector<TRecordModule_GetRecordCount> &table,
                                 const std::set<int> &moduleNos, const std::map<int, int> &counted)
{
    QList<int> asked;
    for (const int moduleNo : moduleNos) {
        // Modules already counted are skipped, so repeated calls never ask twice.
        if (counted.count(moduleNo))
            continue;
        const auto entry = std::find_if(table.cbegin(), table.cend(), [moduleNo](const auto &e) {
            return e.ModuleNo == moduleNo;
        });
        // Only the module's first entry decides, matching the single lookup.
        if (entry != table.cend() && entry->CountsUnauditedOrders)
            asked << moduleNo;
    }
    return asked;
}
} // namespace

void CountUnauditedOrdersTogether(TAppContext &context, const std::set<int> &moduleNos,
                                  std::map<int, int> &counted)
{
    const QList<int> asked = unauditedCountModules(RecordCountFunctions(), moduleNos, counted);
    if (asked.isEmpty())
        return;
    QList<qint32> counts;
    if (!CallGetUnAuditOrderCountList(context.Call, asked, counts))
        counts = QList<qint32>(asked.size(), 0);
    for (int i = 0; i < asked.size(); ++i)
        counted[asked[i]] = int(counts[i]);
}

bool IsNextContactNotDueAt(const TClientDataSet &dataSet, int viewPos, TDateTime now)
{
    // Inactive data, a position outside the view, a missing or Null date, or unreadable text all
    // count as not due.
    if (!dataSet.Active() || viewPos < 0 || viewPos >= dataSet.ViewCount())
        return true;
    const TField *next = dataSet.FindField(QStringLiteral("NextContactDatetime"));
    if (!next || dataSet.IsNullAt(viewPos, next->Index()))
        return true;
    TDateTime when = 0;
    if (!TryTextToDateTime(dataSet.ValueAt(viewPos, next->Index()), when) || when >= now)
        return true;
    const TField *finished = dataSet.FindField(QStringLiteral("NextContactFinishFlag"));
    // Past the date, the row is due unless the finish flag exists, is non-Null and is true. A date
    // of yesterday with a Null flag is due.
    return finished && !dataSet.IsNullAt(viewPos, finished->Index()) &&
           dataSet.ValueAt(viewPos, finished->Index()).toBool();
}

int CountDueContacts(const TClientDataSet &dataSet, TDateTime now)
{
    if (!dataSet.Active())
        return 0;
    int count = 0;
    for (int pos = 0; pos < dataSet.ViewCount(); ++pos)
        if (!IsNextContactNotDueAt(dataSet, pos, now))
            ++count;
    return count;
}

TClientDataSet *MapCachedTable(TAppContext &context, const QString &moduleCode, bool refresh)
{
    if (!context.DataServices)
        return nullptr;
    // With any other data service, the table comes from RefreshCachedBaseDataSet whether or not
    // refresh was asked, except that a refresh while counting from held data gives null.
    auto *services = dynamic_cast<TCacheDataServices *>(context.DataServices.get());
    if (!services)
        return refresh && TRecordCountsFromHeldData::Active()
                   ? nullptr
                   : context.DataServices->RefreshCachedBaseDataSet(moduleCode);
    const TModuleClass *module = context.Metadata.Modules.GetModuleByCode(moduleCode);
    if (!module)
        return nullptr; // the cache expects registered modules only
    TBaseDataRecordSet *dataSet = nullptr;
    // Reads the slot as held, with no server round trip; an inactive slot gives null.
    if (refresh && TRecordCountsFromHeldData::Active()) {
        TBaseDataCacheSlot *slot = services->Cache().Slot(module->ModuleNo);
        return slot && slot->DataSet.Active() ? &slot->DataSet : nullptr;
    }
    if (refresh)
        services->Cache().RefreshCachedBaseDataSetByCode(moduleCode, dataSet);
    else
        services->Cache().GetCachedBaseDataSetByCode(moduleCode, dataSet);
    return dataSet && dataSet->Active() ? dataSet : nullptr;
}

namespace {
// The module's cached table brought up to date with the server; null when not cached.
TClientDataSet *refreshedTable(TAppContext &context, int moduleNo)
{
    const TModuleClass *module = context.Metadata.Modules.GetModuleByNo(moduleNo);
    return module ? MapCachedTable(context, module->ModuleCode, true) : nullptr;
}

int countBirthdays(TAppContext &context, int moduleNo)
{
    TClientDataSet *table = refreshedTable(context, moduleNo);
    // The count is whatever MarkBirthdays returns for the refreshed table.
    return table && table->Active() ? MarkBirthdays(*table) : 0;
}

int countDueContacts(TAppContext &context, int moduleNo)
{
    const TClientDataSet *table = refreshedTable(context, moduleNo);
    return table ? CountDueContacts(*table, DateServices().ComputerNow()) : 0;
}

// The stock counters read the cache's rows in place; they need the program's cache.
int countWithCache(TAppContext &context, int moduleNo, int (*counter)(TBaseDataCache &, int32_t, bool))
{
    auto *services = dynamic_cast<TCacheDataServices *>(context.DataServices.get());
    // The third argument is false while counting from held data; without the program's cache the
    // count is 0.
    return services ? counter(services->Cache(), moduleNo, !TRecordCountsFromHeldData::Active()) : 0;
}

int countUnauditedOrders(TAppContext &context, int moduleNo)
{
    return int(CallGetUnAuditOrderCount(context.Call, moduleNo));
}
} // namespace

void ReadAheadUnauditedOrderCounts(TAppContext &context, TServerCallBatch &together, const std::set<int> &moduleNos)
{
    // Builds the table without installing it and starts from an empty `counted`. This lets the
    // read-ahead be queued before the login registers the counters.
    const QList<int> asked = unauditedCountModules(ModuleRecordCountFunctions(context), moduleNos, {});
    if (asked.isEmpty())
        return;
    // The counts are thrown away here: the call is only sent ahead. `asked` is captured by copy,
    // but the call object by reference, so context.Call must outlive the batch.
    AddReadAhead(together, context.Call, [&call = context.Call, asked] {
        QList<qint32> counts;
        CallGetUnAuditOrderCountList(call, asked, counts);
    });
}

void InitModuleRecordCountFunctions(TAppContext &context)
{
    // Clearing first means no entry from an earlier login survives the assignment.
    ClearRecordCountFunctions();
    RecordCountFunctions() = ModuleRecordCountFunctions(context);
}

std::vector<TRecordModule_GetRecordCount> ModuleRecordCountFunctions(TAppContext &context)
{
    std::vector<TRecordModule_GetRecordCount> table;
    const struct {
        const char *code;
        TFunctionModule_GetRecordCount function;
    } byCode[] = {
        {"frmEmployee", countBirthdays},
        {"frmCustomer", countBirthdays},
        {"frmCustomerContact", RecordCounterSeams().CountDueCustomerContacts
                                   ? RecordCounterSeams().CountDueCustomerContacts
                                   : TFunctionModule_GetRecordCount(countDueContacts)},
        {"frmInventory", [](TAppContext &c, int no) { return countWithCache(c, no, CountOutOfLimitRows); }},
        {"frmInventoryProductionDate",
         [](TAppContext &c, int no) { return countWithCache(c, no, CountShelfLifeWarningRows); }},
    };
    // Codes missing from the registry get no entry.
    for (const auto &row : byCode)
        if (const TModuleClass *m = context.Metadata.Modules.GetModuleByCode(QLatin1String(row.code)))
            table.push_back({m->ModuleNo, row.function});
    // A module both listed above and requiring audit gets two entries, and the earlier listed
    // counter wins lookups.
    for (const auto &m : context.Metadata.Modules.Items())
        if (m->RequireAudit)
            table.push_back({m->ModuleNo, countUnauditedOrders, true});
    return table;
}
