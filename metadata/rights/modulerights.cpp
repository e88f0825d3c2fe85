/*
 * Answers whether the logged-in employee may open a module, using the cached table of the module
 * found by RightModuleCode. SetCurrentEmployee records the employee and marks the granted set as
 * stale. LoadEmployeeModuleRight refreshes that cache filtered by his number, deletes every row
 * that is not his or not enabled, and rebuilds the index. grantedModules turns the cached rows
 * into a set of module numbers, kept until the slot's Generation, the slot or the employee
 * changes. EmployeeHasModuleRight and CheckModuleAccessRight read that set, and the latter shows a
 * message when it refuses.
 */
#include "metadata/rights/modulerights.h"

#include "metadata/core/modulelookups.h"
#include "platform/dataset/cellvalue.h"

namespace {

// A row's EnabledFlag: a Boolean true, an integer other than 0, or the text "True" (or
// "1") grants; null and anything else do not.
bool enabledAt(const TBaseDataRecordSet &rs, uint32_t row, int column)
{
    // A negative column, as for an absent field, or a null cell never grants.
    if (column < 0 || rs.CellIsNull(row, column))
        return false;
    const TColumn &c = rs.Storage().columns[size_t(column)];
    // The column's storage class decides the test. Text falls to the default branch, so "TRUE" and
    // "true" grant like "True", but "yes" or "2" do not.
    switch (c.storage()) {
    case TStorageClass::Bool:
        return c.boolAt(row);
    case TStorageClass::Int32:
        return c.int32At(row) != 0;
    case TStorageClass::Int64:
        return c.int64At(row) != 0;
    default: {
        const QString text = rs.CellText(row, column);
        return text.compare(u"True", Qt::CaseInsensitive) == 0 || text == u"1";
    }
    }
}

bool employeeAt(const TBaseDataRecordSet &rs, uint32_t row, int column, int32_t employeeNo)
{
    // Compared as text against the decimal form of the number, so employee 7 matches a cell "7"
    // but not "07".
    return column >= 0 && !rs.CellIsNull(row, column) && rs.CellText(row, column) == QString::number(employeeNo);
}

} // namespace

void TModuleRights::SetCurrentEmployee(int32_t employeeNo, bool isSystem)
{
    m_employeeNo = employeeNo;
    m_isSystem = isSystem;
    // Makes the next grantedModules call rebuild its set instead of reusing the one counted for
    // the previous employee.
    m_grantedGeneration = UINT64_MAX;
}

const TModuleClass *TModuleRights::rightModule() const
{
    return m_cache.Metadata().Modules.GetModuleByCode(RightModuleCode.toString());
}

TBaseDataRecordSet *TModuleRights::EmployeeModuleRightDataSet() const
{
    const TModuleClass *m = rightModule();
    TBaseDataCacheSlot *slot = m ? m_cache.Slot(m->ModuleNo) : nullptr;
    return slot && slot->DataSet.Active() ? &slot->DataSet : nullptr;
}

void TModuleRights::LoadEmployeeModuleRight()
{
    const TModuleClass *m = rightModule();
    if (!m || !m_cache.Slot(m->ModuleNo))
        return;
    // The filter makes a first load fetch only this employee's rows.
    m_cache.RefreshCachedModuleTableEx(*m, QStringLiteral("EmployeeNo=") + QString::number(m_employeeNo));
    const int32_t employeeNo = m_employeeNo;
    TBaseDataRecordSet *rs = EmployeeModuleRightDataSet();
    if (!rs)
        return;
    const int employee = rs->FieldIndex(QStringLiteral("EmployeeNo"));
    const int enabled = rs->FieldIndex(QStringLiteral("EnabledFlag"));
    // The refresh may still hold rows of other employees or disabled rows. Keeping only rows that
    // are his and enabled makes any lookup by module in this cache answer for him.
    m_cache.DeleteCachedRowsIf(m->ModuleNo, [&](const TBaseDataRecordSet &set, uint32_t row) {
        return !(employeeAt(set, row, employee, employeeNo) && enabledAt(set, row, enabled));
    });
    // Rebuilt after the deletion so the index covers only the rows that remain.
    m_cache.RebuildCachedModuleIndex(*m);
    m_grantedGeneration = UINT64_MAX;
}

const QSet<int32_t> &TModuleRights::grantedModules() const
{
    const TModuleClass *m = rightModule();
    TBaseDataCacheSlot *slot = m ? m_cache.Slot(m->ModuleNo) : nullptr;
    // With no rights table the set is empty, so a non-system employee is refused every module that
    // has right control.
    if (!slot || !slot->DataSet.Active()) {
        m_granted.clear();
        m_grantedGeneration = UINT64_MAX;
        return m_granted;
    }
    // The set is reused only while the same slot is unchanged and the employee is the same. A
    // refresh of the cache or a new login causes a recount.
    if (slot->Generation == m_grantedGeneration && m_grantedSlot == slot && m_grantedEmployee == m_employeeNo)
        return m_granted;
    m_granted.clear();
    const TBaseDataRecordSet &rs = slot->DataSet;
    const int employee = rs.FieldIndex(QStringLiteral("EmployeeNo"));
    const int module = rs.FieldIndex(QStringLiteral("ModuleNo"));
    const int enabled = rs.FieldIndex(QStringLiteral("EnabledFlag"));
    // Without a ModuleNo column nothing is granted. Rows are checked again here because later
    // synchronisations can bring rows of other employees.
    if (module >= 0) {
        for (uint32_t row : rs.NaturalRows())
            if (employeeAt(rs, row, employee, m_employeeNo) && enabledAt(rs, row, enabled))
                m_granted.insert(rs.CellText(row, module).toInt());
    }
    m_grantedGeneration = slot->Generation;
    m_grantedSlot = slot;
    m_grantedEmployee = m_employeeNo;
    return m_granted;
}

bool TModuleRights::EmployeeHasModuleRight(int32_t moduleNo) const
{
    if (m_isSystem)
        return true;
    return grantedModules().contains(moduleNo);
}

bool TModuleRights::CheckModuleAccessRight(const QString &moduleCode) const
{
    const TModuleMetadata &md = m_cache.Metadata();
    const TModuleClass *m = md.Modules.GetModuleByCode(moduleCode);
    // Unknown codes and modules without RightControlEnabled pass without any check.
    if (!m || !m->RightControlEnabled || EmployeeHasModuleRight(m->ModuleNo))
        return true;
    m_cache.Ui().ShowAutoCloseMessage(md.TranslateText(QStringLiteral("模块")) + QStringLiteral("【") +
                                      GetModuleName(md, m->ModuleNo) + QStringLiteral("】:") + QStringLiteral("\r\n") +
                                      md.TranslateText(QStringLiteral("对不起，您没有该模块的访问权限。")));
    return false;
}
