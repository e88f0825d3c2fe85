#pragma once
// The logged-in employee's module rights: whether he may open a module whose
// RightControlEnabled is set. A system employee may open every module; anyone else needs a
// row of the module-right table ("frmEmployeeModuleRight": EmployeeNo, ModuleNo,
// EnabledFlag) that grants it to him.
//
// The rights are the cached table of that module, brought up to date once after the login
// with only this employee's rows and then kept with only his enabled rows. Later
// synchronisations of the same cache bring rows of every employee, so a question is always
// answered from a row of this employee for this module whose EnabledFlag is set, never from
// whatever row of the module happens to be found first.
#include "metadata/cache/basedatacache.h"

#include <QSet>

class TModuleRights {
public:
    explicit TModuleRights(TBaseDataCache &cache) : m_cache(cache) {}

    // The logged-in employee, as the login sets him.
    void SetCurrentEmployee(int32_t employeeNo, bool isSystem);
    int32_t CurrentEmployeeNo() const { return m_employeeNo; }
    bool CurrentEmployeeIsSystem() const { return m_isSystem; }

    // Refreshes the module-right cache with this employee's rows (a first load fetches only
    // them) and drops every row that is not his or not enabled.
    void LoadEmployeeModuleRight();
    // The cached rights table (null before the first load or without the module).
    TBaseDataRecordSet *EmployeeModuleRightDataSet() const;
    // True for a system employee; otherwise when an enabled row of this employee grants the module.
    bool EmployeeHasModuleRight(int32_t moduleNo) const;
    // True for an unregistered module, a module without RightControlEnabled, or a granted
    // one; otherwise shows the refusal (a hint that closes itself) and answers false.
    bool CheckModuleAccessRight(const QString &moduleCode) const;

    static constexpr QStringView RightModuleCode = u"frmEmployeeModuleRight";

private:
    const TModuleClass *rightModule() const;
    // The modules granted by the cached rows, recomputed when the cache has changed.
    const QSet<int32_t> &grantedModules() const;

    TBaseDataCache &m_cache;
    int32_t m_employeeNo = 0;
    bool m_isSystem = false;
    mutable QSet<int32_t> m_granted;
    mutable uint64_t m_grantedGeneration = UINT64_MAX;
    mutable const void *m_grantedSlot = nullptr;
    mutable int32_t m_grantedEmployee = 0;
};
