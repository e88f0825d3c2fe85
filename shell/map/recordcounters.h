#pragma once
// The process-wide table from module numbers to record-counting functions behind the red
// badges of the navigation maps and of the main window's map buttons. Filled after the
// login; a lookup takes the first entry of a module. A counter gets the application
// context it runs in, so that no entry outlives the state it reads.
#include "foundation/datefunctions.h"

#include <functional>
#include <map>
#include <set>
#include <vector>

class TAppContext;
class TClientDataSet;
class TServerCallBatch;

using TFunctionModule_GetRecordCount = std::function<int(TAppContext &context, int moduleNo)>;

struct TRecordModule_GetRecordCount {
    int ModuleNo = 0;
    TFunctionModule_GetRecordCount GetFunction;
    // The function counts the module's orders waiting for approval on the server: such
    // counts of several modules can be asked together (CountUnauditedOrdersTogether).
    bool CountsUnauditedOrders = false;
};

// The table itself, in registration order.
std::vector<TRecordModule_GetRecordCount> &RecordCountFunctions();
void RegisterRecordCountFunction(int moduleNo, TFunctionModule_GetRecordCount function,
                                 bool countsUnauditedOrders = false);
bool FindRecordCountFunction(int moduleNo, TRecordModule_GetRecordCount &entry);
bool HasRecordCountFunction(int moduleNo);
// Empties the table (a new login fills it afresh).
void ClearRecordCountFunctions();

// Counters that belong to the screens above the shell, installed with them. An empty one
// leaves the shell's own count in place.
struct TRecordCounterSeams {
    // Due contacts of "frmCustomerContact" (the customer rules of the order screens).
    TFunctionModule_GetRecordCount CountDueCustomerContacts;
};
TRecordCounterSeams &RecordCounterSeams();

// Registers the counters of the logged-in account set, in this order: birthdays of
// "frmEmployee" and "frmCustomer", due contacts of "frmCustomerContact", stock outside its
// limits of "frmInventory", stock near or past expiry of "frmInventoryProductionDate",
// then the orders waiting for approval of every module that requires it, in registry
// order. Replaces what an earlier login registered.
void InitModuleRecordCountFunctions(TAppContext &context);
// The table InitModuleRecordCountFunctions registers, without registering it.
std::vector<TRecordModule_GetRecordCount> ModuleRecordCountFunctions(TAppContext &context);

// The count of a module's registered counter; 0 when none is registered.
int GetModuleRecordCount(TAppContext &context, int moduleNo);

// While one lives, the counters count from what the client already holds: a cached table is
// read as it is (a table not loaded yet counts nothing) and nothing is fetched or brought up
// to date; the orders waiting for approval are still asked (CountUnauditedOrdersTogether
// asks them in one call). The log-in counts the menu badges so.
class TRecordCountsFromHeldData {
public:
    TRecordCountsFromHeldData();
    ~TRecordCountsFromHeldData();
    TRecordCountsFromHeldData(const TRecordCountsFromHeldData &) = delete;
    TRecordCountsFromHeldData &operator=(const TRecordCountsFromHeldData &) = delete;
    static bool Active();

private:
    bool m_before;
};

// Counts, in one server call, the orders waiting for approval of those modules whose
// counter is the server's count of unaudited orders and that `counted` lacks, and enters
// them there (0 each when the server could not answer, as the single count answers then).
// Modules with another counter, or none, are left to GetModuleRecordCount.
void CountUnauditedOrdersTogether(TAppContext &context, const std::set<int> &moduleNos,
                                  std::map<int, int> &counted);
// Sends ahead, with calls sent together, the one count CountUnauditedOrdersTogether asks for
// these modules (none counted yet) once the account set's counters are registered, before
// they are; nothing when none of them is counted so.
void ReadAheadUnauditedOrderCounts(TAppContext &context, TServerCallBatch &together, const std::set<int> &moduleNos);

// The one rule of when a customer contact is not due, for the row at a view position: no
// "NextContactDatetime" (or none that reads as a date), one not earlier than `now` (a
// contact set for this very instant is not due yet), or a set "NextContactFinishFlag".
// Missing fields read as Null.
bool IsNextContactNotDueAt(const TClientDataSet &dataSet, int viewPos, TDateTime now);
// Rows that are due at `now` by the rule above. The cursor does not move.
int CountDueContacts(const TClientDataSet &dataSet, TDateTime now);

// The cached table of a base-data module: brought up to date with the server first when
// asked (the program's cache hands out its table also when no refresh pass was needed,
// as for the system tables); null for a module that is not cached. Asked to refresh while
// counting from held data: the table as held, null when it is not loaded yet.
TClientDataSet *MapCachedTable(TAppContext &context, const QString &moduleCode, bool refresh);
