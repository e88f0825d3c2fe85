#pragma once
// The finance fields of a module table (purchase prices, costs, salaries, profit): the figures
// an employee without the finance right may not see. The client masks them in every view and
// export of module rows; the server sends them empty to such an employee and keeps his writes
// from touching them. One list for both, so that what is masked and what is withheld agree.
#include <QString>
#include <QStringList>

class TModuleMetadata;
struct TModuleClass;

// The module's finance list of that table (MasterFinanceFieldList for table 1,
// DetailFinanceFieldList for table 2) and every field of the table with FinanceFieldFlag.
QStringList FinanceFieldNames(const TModuleMetadata &md, const TModuleClass &module, int tableNo);
bool IsFinanceField(const TModuleMetadata &md, const TModuleClass &module, int tableNo, const QString &fieldName);
