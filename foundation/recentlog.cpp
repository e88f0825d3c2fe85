/*
 * Keeps the per-computer recent-use log in one program-wide TRecentLog. Init builds the folder and
 * ini paths below the software-data folder and loads the recent-module list. Later calls reorder
 * that list in memory, and only SaveRecentModuleList writes it back as one comma-joined line.
 * Value reads and writes go straight to the ini files on each call, keyed by module number or by
 * module and table number. The free functions at the end forward to that single instance, so Init
 * has to run before them or every file path is empty.
 */
#include "foundation/recentlog.h"

#include "foundation/inifunctions.h"
#include "foundation/numberfunctions.h"
#include "foundation/stringlistfunctions.h"

#include <QDir>

namespace {

QString folderIn(const QString &parent, const QString &name)
{
    const QString path = QDir(parent).filePath(name);
    QDir().mkdir(path); // a failed create shows later as a refused write
    return path;
}

QString moduleTableSection(int moduleNo, int tableNo)
{
    // For example, module 12 and table 3 give the section "12_3".
    return QString::number(moduleNo) + QLatin1Char('_') + QString::number(tableNo);
}

} // namespace

void TRecentLog::Init(const TRecentLogServices &services)
{
    m_folder = folderIn(services.softwareDataFolder, QStringLiteral("RecentLog"));
    m_moduleValueIni = QDir(m_folder).filePath(QStringLiteral("RecentLog_ModuleValue.ini"));
    m_moduleFieldValueIni = QDir(m_folder).filePath(QStringLiteral("RecentLog_ModuleFieldValue.ini"));
    m_selectedTimeFolder = folderIn(m_folder, QStringLiteral("RecentSelectedTime"));

    // Reset first so that a second Init replaces the loaded list rather than adding to it.
    m_list = TStringList();
    SplitTextToList(ReadIniString(m_moduleValueIni, RecentModuleSection, ModuleNoListKey),
                    QStringLiteral(","), m_list);
    // Walks backward so that a deletion never shifts an entry still to be checked. StrToIntZero
    // turns a non-number into 0, which stays only if ModuleExists accepts 0.
    for (int i = m_list.Count() - 1; i >= 0; --i)
        if (!services.lookup.ModuleExists(StrToIntZero(m_list.Strings(i))))
            m_list.Delete(i);
}

QString TRecentLog::ReadModuleRecentValue(int moduleNo, const QString &key) const
{
    return ReadIniString(m_moduleValueIni, QString::number(moduleNo), key);
}

void TRecentLog::WriteModuleRecentValue(int moduleNo, const QString &key, const QString &value) const
{
    WriteIniString(m_moduleValueIni, QString::number(moduleNo), key, value);
}

QString TRecentLog::ReadModuleFieldRecentValue(int moduleNo, int tableNo, const QString &key) const
{
    return ReadIniString(m_moduleFieldValueIni, moduleTableSection(moduleNo, tableNo), key);
}

void TRecentLog::WriteModuleFieldRecentValue(int moduleNo, int tableNo, const QString &key,
                                             const QString &value) const
{
    WriteIniString(m_moduleFieldValueIni, moduleTableSection(moduleNo, tableNo), key, value);
}

void TRecentLog::AddRecentModule(int moduleNo)
{
    const QString text = QString::number(moduleNo);
    // An entry already present keeps its single slot and only moves, so repeated calls add no
    // duplicates. For example, the list 5,8,3 with module 3 becomes 3,5,8, and with module 9 it
    // becomes 9,5,8,3.
    int index = m_list.IndexOf(text);
    if (index < 0)
        index = m_list.Add(text);
    m_list.Move(index, 0);
}

QString TRecentLog::GetLastRecentModule() const
{
    return m_list.IsEmpty() ? QString() : m_list.Strings(0);
}

void TRecentLog::SaveRecentModuleList() const
{
    WriteIniString(m_moduleValueIni, RecentModuleSection, ModuleNoListKey,
                   JoinListText(m_list, QStringLiteral(",")));
}

void TRecentLog::ShowRecentModuleList(const TRecentLogServices &services) const
{
    // Nothing is shown when there are no entries or no dialog to show them in.
    if (m_list.IsEmpty() || !services.selectItem)
        return;
    TStringList items;
    for (int i = 0; i < m_list.Count(); ++i) {
        const int moduleNo = StrToIntZero(m_list.Strings(i));
        // A missing icon or name look-up gives -1 or an empty name rather than skipping the entry,
        // so each item's index stays equal to its module's index in m_list.
        const int image = services.lookup.moduleImageIndex ? services.lookup.moduleImageIndex(moduleNo) : -1;
        const QString name = services.lookup.moduleName ? services.lookup.moduleName(moduleNo) : QString();
        items.Add(QString::number(image) + QLatin1Char('=') +
                  (services.translate ? services.translate(name) : name));
    }
    const int picked = services.selectItem(items);
    // The dialog's answer is range-checked before it indexes the list; -1 means nothing was
    // picked.
    if (picked >= 0 && picked < m_list.Count() && services.openModuleForm)
        services.openModuleForm(StrToIntZero(m_list.Strings(picked)));
}

std::optional<int> TRecentLog::ModuleGridFontSize(int moduleNo) const
{
    // Anything StrToIntZero reads as 0 or below, a missing entry included, gives no size.
    const int size = StrToIntZero(ReadModuleRecentValue(moduleNo, DBGridFontSizeKey));
    return size > 0 ? std::optional<int>(size) : std::nullopt;
}

TRecentLog &RecentLog()
{
    static TRecentLog log;
    return log;
}

void InitRecentLog(const TRecentLogServices &services)
{
    RecentLog().Init(services);
}

QString RecentLogModuleValueIniFileName()
{
    return RecentLog().ModuleValueIniFileName();
}

QString RecentLogModuleFieldValueIniFileName()
{
    return RecentLog().ModuleFieldValueIniFileName();
}

QString RecentSelectedTimeFolder()
{
    return RecentLog().RecentSelectedTimeFolder();
}

QString ReadModuleRecentValue(int moduleNo, const QString &key)
{
    return RecentLog().ReadModuleRecentValue(moduleNo, key);
}

void WriteModuleRecentValue(int moduleNo, const QString &key, const QString &value)
{
    RecentLog().WriteModuleRecentValue(moduleNo, key, value);
}

QString ReadModuleFieldRecentValue(int moduleNo, int tableNo, const QString &key)
{
    return RecentLog().ReadModuleFieldRecentValue(moduleNo, tableNo, key);
}

QString ReadFieldRecentValue(const TModuleFieldRef &field)
{
    return ReadModuleFieldRecentValue(field.ModuleNo, field.TableNo, field.FieldName);
}

void WriteModuleFieldRecentValue(int moduleNo, int tableNo, const QString &key, const QString &value)
{
    RecentLog().WriteModuleFieldRecentValue(moduleNo, tableNo, key, value);
}

void AddRecentModule(int moduleNo)
{
    RecentLog().AddRecentModule(moduleNo);
}

TStringList &GetRecentModuleList()
{
    return RecentLog().RecentModuleList();
}

QString GetLastRecentModule()
{
    return RecentLog().GetLastRecentModule();
}

void ShowRecentModuleList(const TRecentLogServices &services)
{
    RecentLog().ShowRecentModuleList(services);
}

void ApplyModuleGridFontSize(const std::function<void(int pointSize)> &setGridFontSize, int moduleNo)
{
    // Nothing is applied without a stored size above 0 or without a setter to apply it.
    if (const std::optional<int> size = RecentLog().ModuleGridFontSize(moduleNo); size && setGridFontSize)
        setGridFontSize(*size);
}
