/*
 * Keeps the modules as owned descriptors in a vector, with two hashes from ModuleNo and ModuleCode
 * to vector indexes. LoadFromRows and Append fill the vector and both hashes together. Every other
 * lookup goes through GetModuleByNo or GetModuleByCode and returns a neutral value (0, -1, empty
 * or false) when the module is absent.
 */
#include "metadata/core/moduleregistry.h"

#include "metadata/core/metatable.h"
#include "metadata/core/moduletypes.h"

void TModuleRegistry::LoadFromRows(const TMetaTable &rows)
{
    // A reload first drops the old descriptors and indexes, so pointers taken from an earlier load
    // no longer refer to live descriptors.
    Clear();
    m_items.reserve(size_t(rows.rowCount()));
    for (int r = 0; r < rows.rowCount(); ++r) {
        auto module = std::make_unique<TModuleClass>();
        Descriptor::fillFromRecord(*module, rows.record(r));
        Append(std::move(module));
    }
    m_built = true;
}

TModuleClass &TModuleRegistry::Append(std::unique_ptr<TModuleClass> module)
{
    // The index is read before push_back, so it is the slot the new descriptor takes. A repeated
    // number or code keeps its first index, but the later descriptor is still stored and reachable
    // through At and Items.
    const int index = int(m_items.size());
    if (!m_byNo.contains(module->ModuleNo))
        m_byNo.insert(module->ModuleNo, index);
    if (!m_byCode.contains(module->ModuleCode))
        m_byCode.insert(module->ModuleCode, index);
    m_items.push_back(std::move(module));
    // Append marks the registry built on its own, so code lookups also work on registries
    // assembled without LoadFromRows.
    m_built = true;
    return *m_items.back();
}

void TModuleRegistry::Clear()
{
    m_items.clear();
    m_byNo.clear();
    m_byCode.clear();
    m_built = false;
}

bool TModuleRegistry::FindModuleByNo(int32_t moduleNo, TModuleClass *&module) const
{
    // On every false return the module argument is left as it was.
    if (moduleNo < 1)
        return false;
    const auto it = m_byNo.constFind(moduleNo);
    if (it == m_byNo.cend())
        return false;
    module = m_items[size_t(*it)].get();
    return true;
}

TModuleClass *TModuleRegistry::GetModuleByNo(int32_t moduleNo) const
{
    TModuleClass *m = nullptr;
    FindModuleByNo(moduleNo, m);
    return m;
}

bool TModuleRegistry::FindModuleByCode(const QString &code, TModuleClass *&module) const
{
    if (!m_built)
        return false;
    const auto it = m_byCode.constFind(code);
    if (it == m_byCode.cend())
        return false;
    module = m_items[size_t(*it)].get();
    return true;
}

TModuleClass *TModuleRegistry::GetModuleByCode(const QString &code) const
{
    TModuleClass *m = nullptr;
    FindModuleByCode(code, m);
    return m;
}

int32_t TModuleRegistry::GetModuleNoByCode(const QString &code) const
{
    const TModuleClass *m = GetModuleByCode(code);
    return m ? m->ModuleNo : 0;
}

QString TModuleRegistry::GetModuleCodeByNo(int32_t moduleNo) const
{
    const TModuleClass *m = GetModuleByNo(moduleNo);
    return m ? m->ModuleCode : QString();
}

int32_t TModuleRegistry::GetModuleImageIndex(const QString &code) const
{
    const TModuleClass *m = GetModuleByCode(code);
    return m ? m->ImageIndex : -1;
}

QString TModuleRegistry::GetModuleTypeCode(int32_t moduleNo) const
{
    const TModuleClass *m = GetModuleByNo(moduleNo);
    return m ? m->ModuleTypeCode : QString();
}

QString TModuleRegistry::GetModulePrimaryKeyField(int32_t moduleNo) const
{
    const TModuleClass *m = GetModuleByNo(moduleNo);
    return m ? m->PrimaryKeyField : QString();
}

bool TModuleRegistry::IsRetailOrderModule(int32_t moduleNo) const
{
    const TModuleClass *m = GetModuleByNo(moduleNo);
    return m && IsRetailOrderModuleCode(m->ModuleCode);
}
