#pragma once
// The application type the program runs as, read from its row of the shipped system table
// "frmApplicationType" when the main window is made. The client always runs as the sixth of
// the six trade editions. The spreadsheet tools are programs of their own, built from the
// same sources with their type code fixed before the main window is made ("FinanceTool",
// "WarehousePickingTool"): such a type runs the tool without server, account set or login.
#include <QString>
#include <QStringList>

class QWidget;
class TAppContext;
struct TApplicationTypeInfo;

// The six trade editions, in their order.
QStringList TradeEditionCodes();
// The type this program runs as: the code fixed by a tool program, else the sixth edition.
QString CurrentEditionCode();
// Fixes the type code (a tool program, before its main window is made); empty: the sixth
// edition again.
void SetFixedApplicationTypeCode(const QString &code);
// The codes that run the program as a spreadsheet tool instead of logging in.
bool IsExcelToolApplicationType(const QString &code);

// Reads the edition's row from the system-data file into context.ApplicationType and the
// metadata's feature switches; false when the file or the row is missing (the error, when
// there is one, in errorText).
bool LoadApplicationType(TAppContext &context, QString *errorText = nullptr);
// The same from a given file (tests).
bool ReadApplicationType(const QString &fileName, const QString &code, TApplicationTypeInfo &info,
                         QString *errorText = nullptr);

// Makes the spreadsheet wrappers (every type), then, for a tool type, sets the tool up in
// the background panel (context.InitExcelTool) and answers true: the start-up stops there,
// before any server or login. Any other type answers false (the normal log-in).
bool InitExcelToolApplication(TAppContext &context, QWidget *mainWindow, QWidget *backgroundPanel);
// The car-maintenance tool has no screens of its own here: only its caption.
void InitCarMaintenanceManagementTool(QWidget *mainWindow);

// The Windows program copied itself to the edition's program name so that its updater,
// which replaces that file, found it. Here the program is installed under one fixed name
// and the updater is told the running program's full path, so nothing is copied: writing
// a second executable into the program folder would only leave a copy nobody updates.
// Answers the path the copy would have gone to (empty when none), for the record.
QString CopyProgramFileForEdition(const TAppContext &context);
