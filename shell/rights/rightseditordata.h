#pragma once
// What the rights editor asks of the data layer: the cached operation list and map items,
// the employee's name, the server's creation of missing rights rows, the loading of the
// two rights tables and their saving together, and the employee picker. The program
// answers through the base-data cache and the server wrappers (MakeRightsEditorData);
// tests give their own.
#include <QtGlobal>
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
    // Sends the changes of the module-right rows and of the operation-right rows (table 1 of
    // each module) in one request that the server applies whole or not at all. 0 when it
    // applied them (or there was nothing to send); otherwise the result number of the
    // refusal or of the failed call, which the wrappers have shown.
    virtual qint32 SaveRights(TClientDataSet &moduleRights, int moduleRightModuleNo, TClientDataSet &operationRights,
                              int operationRightModuleNo) = 0;
    // The base-data selection of the module restricted by the condition; true with the key.
    virtual bool SelectKey(int moduleNo, QString &keyText, const QString &condition) = 0;
};

// The program's answers: the base-data cache of the context's data services, the server
// wrappers on its call state and the installed base-data picker.
std::unique_ptr<TRightsEditorData> MakeRightsEditorData(TAppContext &context);
