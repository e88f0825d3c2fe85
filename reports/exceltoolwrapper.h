#pragma once
// One spreadsheet automation wrapper (the application, a workbook or a worksheet) as the
// main window keeps it: an object that stands for something in the running spreadsheet
// while it is connected, and for nothing otherwise. Making one starts nothing; it is made
// disconnected. The program's running spreadsheet is its own TExcelInstance
// (RunningExcelInstance), so the wrapper carries the shell's application, workbook and
// worksheet wrappers; the tool host connects the one of its kind and records the name of
// what it stands for.
#include "shell/excel/excelapplication.h"

#include <QObject>
#include <QString>

class TExcelToolWrapper final : public QObject {
public:
    enum class TKind { Application, Workbook, Worksheet };

    explicit TExcelToolWrapper(TKind kind, QObject *owner = nullptr);

    TKind Kind() const { return m_kind; }
    bool Connected() const { return m_connected; }
    // The application, workbook or sheet it stands for; empty while disconnected.
    const QString &ConnectedName() const { return m_name; }

    void ConnectTo(const QString &name);
    // The object in the spreadsheet stays open; only the wrapper lets go of it.
    void Disconnect();

    // The shell's wrappers behind it (only the one of its kind is used).
    TExcelApplication &Application() { return m_application; }
    TExcelWorkbook &Workbook() { return m_workbook; }
    TExcelWorksheet &Worksheet() { return m_worksheet; }

private:
    TKind m_kind;
    bool m_connected = false;
    QString m_name;
    TExcelApplication m_application;
    TExcelWorkbook m_workbook;
    TExcelWorksheet m_worksheet;
};
