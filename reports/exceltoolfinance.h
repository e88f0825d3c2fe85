#pragma once
// The finance tool: vouchers in the standard layout and an account book with running
// balances, written into the workbook the user picked.
#include <QString>

class QWidget;
class TClientDataSet;
class TWorksheet;

// Builds the finance column table, the tool panel and its one button; called at start-up
// in the finance tool's application type.
void InitExcelFinanceTool(QWidget *mainWindow, QWidget *panel);

// The two result sheets, built from the input rows (columns named by the sheet's titles).
bool CreateVoucherSheet(TWorksheet &sheet, TClientDataSet &dataSet);
bool CreateAccountBookSheet(TWorksheet &sheet, TClientDataSet &dataSet);
