/*
 * Collects a table's finance-field names from the module's comma list and from the table's fields
 * that carry FinanceFieldFlag. IsFinanceField tests membership and rebuilds the list on every
 * call.
 */
#include "metadata/core/financefields.h"

#include "metadata/core/moduleclass.h"
#include "metadata/core/modulefieldclass.h"
#include "metadata/core/modulemetadata.h"

QStringList FinanceFieldNames(const TModuleMetadata &md, const TModuleClass &module, int tableNo)
{
    // Any table other than 1 or 2 has no list, so only flagged fields count.
    const QString &list = tableNo == 1   ? module.MasterFinanceFieldList
                          : tableNo == 2 ? module.DetailFinanceFieldList
                                         : QString();
    QStringList names;
    // Names are trimmed and blank parts dropped; " Cost, ,Price" gives "Cost", "Price".
    for (const QString &part : list.split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (const QString name = part.trimmed(); !name.isEmpty())
            names << name;
    for (const TModuleFieldClass *field : md.Fields.TableFields(module.ModuleNo, tableNo))
        if (field->FinanceFieldFlag && !names.contains(field->FieldName, Qt::CaseInsensitive))
            names << field->FieldName;
    return names;
}

bool IsFinanceField(const TModuleMetadata &md, const TModuleClass &module, int tableNo, const QString &fieldName)
{
    return FinanceFieldNames(md, module, tableNo).contains(fieldName, Qt::CaseInsensitive);
}
