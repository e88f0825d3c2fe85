#pragma once
// One TModuleSQLClass per (module, table number), in registration order, keyed by
// "ModuleNo,TableNo". The registry position also indexes per-table caches kept elsewhere.
#include "metadata/core/moduleclass.h"
#include "metadata/core/modulesqlclass.h"

#include <QHash>
#include <QString>
#include <memory>
#include <vector>

class TModuleSQLRegistry {
public:
    TModuleSQLRegistry() = default;
    TModuleSQLRegistry(const TModuleSQLRegistry &) = delete;
    TModuleSQLRegistry &operator=(const TModuleSQLRegistry &) = delete;

    static QString SQLKey(int32_t moduleNo, int32_t tableNo);

    void Clear();
    int Count() const { return int(m_items.size()); }
    TModuleSQLClass *At(int index) const { return m_items[size_t(index)].get(); }
    int IndexOf(int32_t moduleNo, int32_t tableNo) const; // -1 when not registered

    // Appends a new entry with those numbers; a key registered before keeps its first
    // entry in the lookups.
    TModuleSQLClass *RegisterModuleSQL(int32_t moduleNo, int32_t tableNo);
    bool FindModuleSQL(int32_t moduleNo, int32_t tableNo, TModuleSQLClass *&entry) const;
    TModuleSQLClass *GetModuleSQL(int32_t moduleNo, int32_t tableNo) const;
    QString GetModuleSQLCondition(int32_t moduleNo, int32_t tableNo) const;

private:
    std::vector<std::unique_ptr<TModuleSQLClass>> m_items;
    QHash<QString, int> m_hash;
};

// Copies every field but ModuleNo and TableNo.
void CopyModuleSQL(const TModuleSQLClass &source, TModuleSQLClass &target);

// The column expression of the module's warehouse, supplier or customer column for the
// kinds "WarehouseNo", "SupplierNo" and "CustomerNo": the role field qualified with the
// alias, or "cast(null as int)" when the module has no such role. False (text unchanged)
// for any other kind.
bool GetModuleRightFieldExpr(const TModuleClass &module, const QString &alias, const QString &kind,
                             QString &expression);
