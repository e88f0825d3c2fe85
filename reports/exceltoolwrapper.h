#pragma once
// One spreadsheet automation wrapper (the application, a workbook or a worksheet) as the
// main window keeps it: an object that stands for something in a running spreadsheet
// program while it is connected, and for nothing otherwise. Making one starts no program;
// it is made disconnected. Connecting is left to the spreadsheet layer that attaches to a
// running program; here a connection is only recorded by the name of what it stands for.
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
    // The object in the spreadsheet program stays open; only the wrapper lets go of it.
    void Disconnect();

private:
    TKind m_kind;
    bool m_connected = false;
    QString m_name;
};
