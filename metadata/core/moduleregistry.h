#pragma once
// Every module of the open account set, in the row order of "frmModule" (ascending
// ModuleNo: several walks stop at the first number above 9999), with O(1) lookups by
// number and by code. Built once by the metadata build; never changed afterwards.
#include "metadata/core/moduleclass.h"

#include <QHash>
#include <QString>
#include <memory>
#include <vector>

class TMetaTable;

class TModuleRegistry {
public:
    TModuleRegistry() = default;
    TModuleRegistry(const TModuleRegistry &) = delete;
    TModuleRegistry &operator=(const TModuleRegistry &) = delete;

    // One descriptor per row, copied by column name, in row order. A number or code that
    // occurs again keeps its first row in the lookups.
    void LoadFromRows(const TMetaTable &rows);
    // Appends one descriptor (tests and fixtures build registries this way).
    TModuleClass &Append(std::unique_ptr<TModuleClass> module);
    void Clear();

    bool IsBuilt() const { return m_built; }
    int Count() const { return int(m_items.size()); }
    TModuleClass *At(int index) const { return m_items[size_t(index)].get(); }
    const std::vector<std::unique_ptr<TModuleClass>> &Items() const { return m_items; }

    // False (out untouched) for numbers below 1 and numbers not registered.
    bool FindModuleByNo(int32_t moduleNo, TModuleClass *&module) const;
    TModuleClass *GetModuleByNo(int32_t moduleNo) const;
    // Codes compare exactly. False while the registry is not built.
    bool FindModuleByCode(const QString &code, TModuleClass *&module) const;
    TModuleClass *GetModuleByCode(const QString &code) const;
    int32_t GetModuleNoByCode(const QString &code) const;
    QString GetModuleCodeByNo(int32_t moduleNo) const;
    int32_t GetModuleImageIndex(const QString &code) const; // -1 when not registered
    QString GetModuleTypeCode(int32_t moduleNo) const;
    QString GetModulePrimaryKeyField(int32_t moduleNo) const;
    // The registered module's code is "frmRetailOrder" or "frmRetailReturnOrder".
    bool IsRetailOrderModule(int32_t moduleNo) const;

private:
    std::vector<std::unique_ptr<TModuleClass>> m_items;
    QHash<int32_t, int> m_byNo;
    QHash<QString, int> m_byCode;
    bool m_built = false;
};
