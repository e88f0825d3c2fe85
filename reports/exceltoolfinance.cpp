#include "reports/exceltoolfinance.h"

// Placeholders until the tool is built.
void InitExcelFinanceTool(QWidget *, QWidget *) {}
bool CreateVoucherSheet(TWorksheet &, TClientDataSet &)
{
    return false;
}
bool CreateAccountBookSheet(TWorksheet &, TClientDataSet &)
{
    return false;
}
