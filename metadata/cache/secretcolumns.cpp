/*
 * Keeps, per module, a list of secret column names that are matched without regard to case.
 * BuildFromMetadata replaces the whole set from the base-data modules' table-1 fields.
 */
#include "metadata/cache/secretcolumns.h"

#include "metadata/core/modulemetadata.h"
#include "metadata/core/moduletypes.h"

void TSecretColumns::Add(int moduleNo, const QString &columnName)
{
    QStringList &list = m_columns[moduleNo];
    // The case-insensitive check keeps a single entry for names that differ only in case, and the
    // first spelling added is the one kept.
    if (!list.contains(columnName, Qt::CaseInsensitive))
        list.append(columnName);
}

bool TSecretColumns::IsSecret(int moduleNo, QStringView columnName) const
{
    const auto it = m_columns.constFind(moduleNo);
    if (it == m_columns.cend())
        return false;
    for (const QString &c : *it)
        if (columnName.compare(c, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void TSecretColumns::BuildFromMetadata(const TModuleMetadata &md)
{
    // Cleared first, so rebuilding from new metadata drops the columns of modules that are gone.
    m_columns.clear();
    for (const auto &m : md.Modules.Items()) {
        if (!IsBaseDataModule(*m))
            continue;
        if (m->ModuleCode == u"frmEmployee")
            Add(m->ModuleNo, QStringLiteral("Password"));
        for (const TModuleFieldClass *f : md.Fields.TableFields(m->ModuleNo, 1))
            if (f->ControlTypeCode == PasswordControlType)
                Add(m->ModuleNo, f->FieldName);
    }
}
