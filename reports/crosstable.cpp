#include "reports/crosstable.h"

// Not built yet: no cross table is offered.
bool GetCrossTableFields(TAppContext &, const TModuleClass &, int, const TDBGridEh &, QString &, QString &, QString &,
                         QString &)
{
    return false;
}
bool ShowCrossTable(TClientDataSet &, const QString &, const QString &, const QString &, const QString &)
{
    return false;
}
void CreateShowTableForm(QWidget *) {}
