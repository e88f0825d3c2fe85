#pragma once
// The shell's data services answered by the base-data cache, the module rights and the
// account set's own module names of the metadata layer, which reach the server through
// the real call wrappers and the user through the message routines.
#include "shell/startup/shelldataservices.h"

#include <memory>

class TAppContext;
class TBaseDataCache;

class TCacheDataServices final : public TShellDataServices {
public:
    explicit TCacheDataServices(TAppContext &context);
    ~TCacheDataServices() override;

    // The cache (made on first use, once the data folders are known).
    TBaseDataCache &Cache();

    void AdjustModuleRows(TMetaTable &moduleRows) override;
    void InitBaseDataCache() override;
    void FreeBaseDataCache() override;
    TClientDataSet *RefreshCachedBaseDataSet(const QString &moduleCode) override;
    TClientDataSet *LocateCachedRecord(const QString &moduleCode, const QString &key) override;
    bool VerifyCachedSecret(const QString &moduleCode, const QString &key, const QString &columnName,
                            const QString &typed) override;
    void ApplyUserModuleFieldCaptions() override;
    void LoadAllModuleSystemData() override;
    void LoadEmployeeModuleRight(int employeeNo, bool isSystem) override;
    bool EmployeeHasModuleRight(int moduleNo) override;
    bool CheckModuleAccessRight(const QString &moduleCode) override;

private:
    struct TParts;
    TParts &parts();
    TAppContext &m_context;
    std::unique_ptr<TParts> m_parts;
};
