/*
 * Connecting only sets the flag and records the name; disconnecting clears both and lets go of all
 * three shell wrappers, whatever the kind.
 */
#include "reports/exceltoolwrapper.h"

TExcelToolWrapper::TExcelToolWrapper(TKind kind, QObject *owner) : QObject(owner), m_kind(kind) {}

void TExcelToolWrapper::ConnectTo(const QString &name)
{
    m_connected = true;
    m_name = name;
}

void TExcelToolWrapper::Disconnect()
{
    m_connected = false;
    m_name.clear();
    m_worksheet.Disconnect();
    m_workbook.Disconnect();
    m_application.Disconnect();
}
