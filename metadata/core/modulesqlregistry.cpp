/*
 * Holds each SQL entry as an owned object in a vector, with a hash from the text key
 * "moduleNo,tableNo" to its vector position. Every lookup goes key, then index, then entry.
 * Entries are only appended or all cleared together, so a position stays valid until Clear. The
 * file also copies entries and builds a module's role column expression.
 */
#include "metadata/core/modulesqlregistry.h"

QString TModuleSQLRegistry::SQLKey(int32_t moduleNo, int32_t tableNo)
{
    // Decimal numbers joined by a comma: module 12, table 2 gives "12,2"; a negative number keeps
    // its sign.
    return QString::number(moduleNo) + u',' + QString::number(tableNo);
}

void TModuleSQLRegistry::Clear()
{
    m_items.clear();
    m_hash.clear();
}

int TModuleSQLRegistry::IndexOf(int32_t moduleNo, int32_t tableNo) const
{
    return m_hash.value(SQLKey(moduleNo, tableNo), -1);
}

TModuleSQLClass *TModuleSQLRegistry::RegisterModuleSQL(int32_t moduleNo, int32_t tableNo)
{
    auto entry = std::make_unique<TModuleSQLClass>();
    entry->ModuleNo = moduleNo;
    entry->TableNo = tableNo;
    const QString key = SQLKey(moduleNo, tableNo);
    // Only the first registration of a key records its index; a later duplicate is still appended
    // and owned, but only At reaches it.
    if (!m_hash.contains(key))
        m_hash.insert(key, int(m_items.size()));
    m_items.push_back(std::move(entry));
    return m_items.back().get();
}

bool TModuleSQLRegistry::FindModuleSQL(int32_t moduleNo, int32_t tableNo, TModuleSQLClass *&entry) const
{
    const int i = IndexOf(moduleNo, tableNo);
    if (i < 0)
        return false;
    entry = m_items[size_t(i)].get();
    return true;
}

TModuleSQLClass *TModuleSQLRegistry::GetModuleSQL(int32_t moduleNo, int32_t tableNo) const
{
    TModuleSQLClass *e = nullptr;
    // The out-pointer stays null when the key is absent, so the result is null then.
    FindModuleSQL(moduleNo, tableNo, e);
    return e;
}

QString TModuleSQLRegistry::GetModuleSQLCondition(int32_t moduleNo, int32_t tableNo) const
{
    const TModuleSQLClass *e = GetModuleSQL(moduleNo, tableNo);
    return e ? e->SQLCondition : QString();
}

void CopyModuleSQL(const TModuleSQLClass &source, TModuleSQLClass &target)
{
    // The key pair is skipped, so the target still matches the key it is registered under.
    Descriptor::copyAllBut(source, target, {"ModuleNo", "TableNo"});
}

bool GetModuleRightFieldExpr(const TModuleClass &module, const QString &alias, const QString &kind,
                             QString &expression)
{
    const QString *role = nullptr;
    if (kind == u"WarehouseNo")
        role = &module.WarehouseNoField;
    else if (kind == u"SupplierNo")
        role = &module.SupplierNoField;
    else if (kind == u"CustomerNo")
        role = &module.CustomerNoField;
    else
        return false;
    // A missing role yields a typed null so the select column keeps an int type. For example,
    // alias "a" and role "WarehouseNo" give "a.WarehouseNo", while an empty alias gives
    // "WarehouseNo".
    if (role->isEmpty())
        expression = QStringLiteral("cast(null as int)");
    else
        expression = alias.isEmpty() ? *role : alias + u'.' + *role;
    return true;
}
