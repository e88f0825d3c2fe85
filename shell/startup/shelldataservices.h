#pragma once
// What the start-up, the login and the main window ask of the base-data cache and the
// module rights. The program answers through the cache and rights layer
// (TCacheDataServices); tests give their own. Kept this narrow so that the shell does not
// depend on how the cache is organised.
#include <QString>

class TClientDataSet;
class TMetaTable;

class TShellDataServices {
public:
    virtual ~TShellDataServices() = default;

    // While the metadata is built: the account set's own module names over the shipped ones.
    virtual void AdjustModuleRows(TMetaTable &moduleRows) = 0;
    // After the metadata: the cache slots of the account set's base-data modules.
    virtual void InitBaseDataCache() = 0;
    virtual void FreeBaseDataCache() = 0;
    // The cached table of a base-data module, brought up to date with the server first;
    // null for a module that is not cached.
    virtual TClientDataSet *RefreshCachedBaseDataSet(const QString &moduleCode) = 0;
    // The cached table positioned on the record with that joined key (no server call);
    // null when there is no such record.
    virtual TClientDataSet *LocateCachedRecord(const QString &moduleCode, const QString &key) = 0;
    // Compares a typed text with a secret column (a login password) of a cached record. The
    // secret itself never leaves the cache.
    virtual bool VerifyCachedSecret(const QString &moduleCode, const QString &key, const QString &columnName,
                                    const QString &typed) = 0;
    // The account set's own captions of fields.
    virtual void ApplyUserModuleFieldCaptions() = 0;
    // The cached tables of the system base-data modules (end of the login).
    virtual void LoadAllModuleSystemData() = 0;

    // The logged-in employee's module rights, loaded once after the login dialog.
    virtual void LoadEmployeeModuleRight(int employeeNo, bool isSystem) = 0;
    virtual bool EmployeeHasModuleRight(int moduleNo) = 0;
    // False after showing the refusal; true for modules not under right control.
    virtual bool CheckModuleAccessRight(const QString &moduleCode) = 0;
};
