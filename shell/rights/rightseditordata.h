#pragma once
// What the rights editor asks of the data layer: the cached operation list and map items,
// the employee's name, the server's creation of missing rights rows, the loading and
// saving of the two rights tables and the employee picker. The program answers through
// the base-data cache and the server wrappers (MakeRightsEditorData); tests give their own.
#include <QString>
#include <memory>

class TAppContext;
class TClientDataSet;

class TRightsEditorData {
public:
    virtual ~TRightsEditorData() = default;

    // The cached rows of a base-data module, read in place; null when not cached.
    virtual TClientDataSet *CachedTable(const QString &moduleCode) = 0;
    // The cached display name of a record of the module; empty when unknown.
    virtual QString CachedName(int moduleNo, const QString &keyText) = 0;
    // Asks the server to add the employee's missing module-right and operation-right rows.
    virtual void InsertMissingRights(int employeeNo) = 0;
    // Fills the data set with the module's main-table rows for the condition.
    virtual void LoadTable(TClientDataSet &dataSet, int moduleNo, const QString &where) = 0;
    // Sends the data set's changes; the hint text of the answer, empty on success.
    virtual QString ApplyUpdates(TClientDataSet &dataSet, int moduleNo, int tableNo) = 0;
    // The base-data selection of the module restricted by the condition; true with the key.
    virtual bool SelectKey(int moduleNo, QString &keyText, const QString &condition) = 0;
};

// The program's answers: the base-data cache of the context's data services, the server
// wrappers on its call state and the installed base-data picker.
std::unique_ptr<TRightsEditorData> MakeRightsEditorData(TAppContext &context);
