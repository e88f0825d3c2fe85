#pragma once
// The application type of this edition: the program always runs as the sixth of the six
// trade editions and reads that edition's row of the shipped system table
// "frmApplicationType" when the main window is made. Three type codes would run the
// program as an Excel tool without server or login; this edition never has them.
#include <QString>
#include <QStringList>

class QWidget;
class TAppContext;
struct TApplicationTypeInfo;

// The six trade editions, in their order.
QStringList TradeEditionCodes();
// The edition this program runs as: the sixth.
QString CurrentEditionCode();

// Reads the edition's row from the system-data file into context.ApplicationType and the
// metadata's feature switches; false when the file or the row is missing (the error, when
// there is one, in errorText).
bool LoadApplicationType(TAppContext &context, QString *errorText = nullptr);
// The same from a given file (tests).
bool ReadApplicationType(const QString &fileName, const QString &code, TApplicationTypeInfo &info,
                         QString *errorText = nullptr);

// True when the type is an Excel tool and the tool was set up. This edition is never one:
// the Excel tools are not part of this program, so a tool type code answers false too
// and the normal log-in runs.
bool InitExcelToolApplication(TAppContext &context, QWidget *mainWindow, QWidget *backgroundPanel);

// The Windows program copied itself to the edition's program name so that its updater,
// which replaces that file, found it. Here the program is installed under one fixed name
// and the updater is told the running program's full path, so nothing is copied: writing
// a second executable into the program folder would only leave a copy nobody updates.
// Answers the path the copy would have gone to (empty when none), for the record.
QString CopyProgramFileForEdition(const TAppContext &context);
