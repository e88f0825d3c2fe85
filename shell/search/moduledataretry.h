#pragma once
// Loading a module table while the server may still be adding columns the account set's
// database lacks: load, ask the server to add the stored fields the rows came without,
// and load again, up to four times.
#include <QString>
#include <functional>

class TClientDataSet;
class TModuleDataLoader;
class TModuleMetadata;
struct TServerCallContext;

struct TModuleDataRetrySteps {
    // Loads the table into the data set.
    std::function<void(TClientDataSet &dataSet, int moduleNo, int tableNo, const QString &where,
                       const QString &groupBy)>
        Load;
    // Asks for the missing fields; true when any was added.
    std::function<bool(TClientDataSet &dataSet, int moduleNo, int tableNo)> AddMissingFields;
};

void LoadModuleDataWithRetry(const TModuleDataRetrySteps &steps, TClientDataSet &dataSet, int moduleNo, int tableNo,
                             bool &result, const QString &where, const QString &groupBy);
// The program's steps: the plain query (localRecordSet: the simple one) and the server's
// field additions.
void LoadModuleDataWithRetry(TModuleDataLoader &loader, const TModuleMetadata &md, TServerCallContext &call,
                             TClientDataSet &dataSet, int moduleNo, int tableNo, bool &result, const QString &where,
                             const QString &groupBy, bool localRecordSet = false);
