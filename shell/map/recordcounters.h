#pragma once
// The process-wide table from module numbers to record-counting functions behind the red
// badges of the navigation maps and of the main window's map buttons. Filled after the
// login; a lookup takes the first entry of a module. A counter gets the application
// context it runs in, so that no entry outlives the state it reads.
#include "foundation/datefunctions.h"

#include <functional>
#include <vector>

class TAppContext;
class TClientDataSet;

using TFunctionModule_GetRecordCount = std::function<int(TAppContext &context, int moduleNo)>;

struct TRecordModule_GetRecordCount {
    int ModuleNo = 0;
    TFunctionModule_GetRecordCount GetFunction;
};

// The table itself, in registration order.
std::vector<TRecordModule_GetRecordCount> &RecordCountFunctions();
void RegisterRecordCountFunction(int moduleNo, TFunctionModule_GetRecordCount function);
bool FindRecordCountFunction(int moduleNo, TRecordModule_GetRecordCount &entry);
bool HasRecordCountFunction(int moduleNo);
// Empties the table (a new login fills it afresh).
void ClearRecordCountFunctions();

// Registers the counters of the logged-in account set, in this order: birthdays of
// "frmEmployee" and "frmCustomer", due contacts of "frmCustomerContact", stock outside its
// limits of "frmInventory", stock near or past expiry of "frmInventoryProductionDate",
// then the orders waiting for approval of every module that requires it, in registry
// order. Replaces what an earlier login registered.
void InitModuleRecordCountFunctions(TAppContext &context);

// The count of a module's registered counter; 0 when none is registered.
int GetModuleRecordCount(TAppContext &context, int moduleNo);

// Rows whose "NextContactDatetime" is set and already reached at `now` while
// "NextContactFinishFlag" is not set. The cursor does not move.
int CountDueContacts(const TClientDataSet &dataSet, TDateTime now);

// The cached table of a base-data module: brought up to date with the server first when
// asked (the program's cache hands out its table also when no refresh pass was needed,
// as for the system tables); null for a module that is not cached.
TClientDataSet *MapCachedTable(TAppContext &context, const QString &moduleCode, bool refresh);
