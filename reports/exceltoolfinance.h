#pragma once
// The finance tool: vouchers in the standard layout and an account book with running
// balances, written into the workbook the user picked.
#include <QString>
#include <QStringList>

class QWidget;
class TClientDataSet;
class TExcelToolColumnList;
class TModuleFieldClass;
class TWorksheet;

inline const QString VoucherSheetName = QStringLiteral("凭证(标准格式)列表");
inline const QString AccountBookSheetName = QStringLiteral("账簿");

// Fills the list with the finance columns (role, head or line, title, required, width) in
// the order the voucher lines show them; remembers the voucher-number column.
void InitFinanceToolFieldList(TExcelToolColumnList &columns);
// The voucher-number column of the list filled last; null before.
TModuleFieldClass *FinanceToolOrderNoColumn();

// Builds the finance column table, the tool panel and its one button; called at start-up
// in the finance tool's application type.
void InitExcelFinanceTool(QWidget *mainWindow, QWidget *panel);

// The sheet shown first: the first whose name holds "凭证" and that is not one of the
// tool's own result sheets; -1 when there is none.
int DefaultVoucherSheetIndex(const QStringList &sheetNames);
// Selects that sheet in the picker (nothing when there is none).
void ExcelFinanceTool_SelectDefaultVoucher(QWidget *sheetPicker);

// The two result sheets, built into empty sheets from the input rows (columns named by
// the sheet's titles). The voucher sheet groups the rows in the order they were read; the
// account book rewrites the dataset's dates as YYYY-MM-DD and leaves it sorted by root
// subject and date. Throw EAppError when the rows lack a column they cannot do without
// (the date of a voucher).
bool CreateVoucherSheet(TWorksheet &sheet, TClientDataSet &dataSet, const TExcelToolColumnList &columns);
bool CreateAccountBookSheet(TWorksheet &sheet, TClientDataSet &dataSet, const TExcelToolColumnList &columns);

// The command without its input step: both sheets built, then written into the file in
// one go. Throws (the file unchanged) when anything fails.
void CreateVoucherAndAccountBook(const QString &workbookFileName, TClientDataSet &dataSet,
                                 const TExcelToolColumnList &columns);
// The tool's button.
void ExcelFinanceTool_ClickButtonToCreateVoucher_AccountBook(QWidget *button);
