#pragma once
// The process-wide state the spreadsheet tools share: the three automation wrappers of the
// main window (application, workbook, worksheet), the running tool's column table and the
// caption of its sheet picker. The wrappers are made at every start, whatever the
// application type, and freed as the main window's very last act; making them starts no
// spreadsheet program. This edition never runs as a spreadsheet tool, so the column table
// stays empty and the wrappers stay disconnected.
#include "metadata/core/modulefieldclass.h"

#include <QString>
#include <memory>
#include <vector>

class QWidget;
class TExcelToolWrapper;

// The tool's columns: field descriptors owned by the table, found by FieldName.
class TExcelToolColumnList {
public:
    TModuleFieldClass &Add(std::unique_ptr<TModuleFieldClass> field);
    TModuleFieldClass *Find(const QString &fieldName) const;
    int Count() const { return int(m_fields.size()); }
    const std::vector<std::unique_ptr<TModuleFieldClass>> &Items() const { return m_fields; }

private:
    std::vector<std::unique_ptr<TModuleFieldClass>> m_fields;
};

// The wrappers; null before CreateExcelObjects and after FreeExcelToolObjects (or once the
// main window that owns them is gone).
TExcelToolWrapper *ExcelToolApplication();
TExcelToolWrapper *ExcelToolWorkbook();
TExcelToolWrapper *ExcelToolWorksheet();
// The running tool's column table; null until a tool makes it.
TExcelToolColumnList *ExcelToolColumnList();
TExcelToolColumnList &MakeExcelToolColumnList();
// The text of the sheet picker's label.
QString &ExcelToolSheetCaption();

// Makes the three wrappers, disconnected, owned by the main window (wrappers made before
// are freed first).
void CreateExcelObjects(QWidget *mainWindow);
// Disconnects the three wrappers; the spreadsheet program and its workbooks stay open.
void DisconnectExcelTool();
// Frees the column table with its descriptors, then the worksheet, workbook and application
// wrappers, those that exist. Never raises: it runs while the main window is torn down.
void FreeExcelToolObjects();
