/*
 * Loads a module table and reloads it while the server still adds missing columns. The generic
 * loop takes both steps as callbacks. The second overload builds those callbacks from the loader,
 * the metadata and the server call state, and then runs the same loop.
 */
#include "shell/search/moduledataretry.h"

#include "metadata/cache/moduledataloader.h"
#include "metadata/moduledatasetroutines.h"

namespace {
// Counts loads, not field additions.
constexpr int MaxLoadAttempts = 4;
}

void LoadModuleDataWithRetry(const TModuleDataRetrySteps &steps, TClientDataSet &dataSet, int moduleNo, int tableNo,
                             bool &result, const QString &where, const QString &groupBy)
{
    // Cleared first, so the flag reads false if a step throws out of the loop.
    result = false;
    // Example: additions on the first two checks and none on the third give three loads; with
    // additions every time there are four loads and four checks.
    for (int attempt = 0; attempt < MaxLoadAttempts; ++attempt) {
        if (steps.Load)
            steps.Load(dataSet, moduleNo, tableNo, where, groupBy);
        // Without an addition step, or when nothing was added, the data from the last load is
        // kept.
        if (!steps.AddMissingFields || !steps.AddMissingFields(dataSet, moduleNo, tableNo))
            break;
    }
    result = true;
}

void LoadModuleDataWithRetry(TModuleDataLoader &loader, const TModuleMetadata &md, TServerCallContext &call,
                             TClientDataSet &dataSet, int moduleNo, int tableNo, bool &result, const QString &where,
                             const QString &groupBy, bool localRecordSet)
{
    TModuleDataRetrySteps steps;
    // localRecordSet chooses the simple query over loading into the data set.
    steps.Load = [&loader, localRecordSet](TClientDataSet &ds, int module, int table, const QString &w,
                                           const QString &g) {
        if (localRecordSet)
            loader.QueryModuleDataSimple(ds, module, table, w, g);
        else
            loader.QueryModuleDataIntoDataSet(ds, module, table, w, g);
    };
    // Both lambdas capture by reference and live only for this call.
    steps.AddMissingFields = [&md, &call](TClientDataSet &ds, int module, int table) {
        return AddMissingModuleTableFields(md, call, ds, module, table);
    };
    LoadModuleDataWithRetry(steps, dataSet, moduleNo, tableNo, result, where, groupBy);
}
