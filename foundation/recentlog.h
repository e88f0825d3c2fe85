#pragma once
// What the client remembers per computer: the modules used most recently, the module tabs
// open at the last exit, small view settings per module and the last values of some
// fields. Two ini files in "RecentLog/" below the software-data folder:
//   RecentLog_ModuleValue.ini       [RecentModule] ModuleNoList, LastVisibleModuleNoList_<account
//                                   set>_<employee code> (percent-encoded);
//                                   [<module number>] DBGridFontSize, BackgroundColorBegin,
//                                   BackgroundColorEnd, HideEmptyInputControl, ContinueEdit,
//                                   TypePanelWidth, ShowOperatingControlWhileSelecting
//   RecentLog_ModuleFieldValue.ini  [<module number>_<table number>] <field name>,
//                                   LastSelected_KeyFieldValue
// plus the folder "RecentSelectedTime/" of the recent-selection files.
#include "foundation/modulelookup.h"
#include "platform/stringlist.h"

#include <QString>
#include <functional>
#include <optional>

inline const QString RecentModuleSection = QStringLiteral("RecentModule");
inline const QString ModuleNoListKey = QStringLiteral("ModuleNoList");
inline const QString LastVisibleModuleNoListKey = QStringLiteral("LastVisibleModuleNoList");
inline const QString DBGridFontSizeKey = QStringLiteral("DBGridFontSize");
inline const QString BackgroundColorBeginKey = QStringLiteral("BackgroundColorBegin");
inline const QString BackgroundColorEndKey = QStringLiteral("BackgroundColorEnd");
inline const QString HideEmptyInputControlKey = QStringLiteral("HideEmptyInputControl");
inline const QString ContinueEditKey = QStringLiteral("ContinueEdit");
inline const QString TypePanelWidthKey = QStringLiteral("TypePanelWidth");
inline const QString ShowOperatingControlWhileSelectingKey =
    QStringLiteral("ShowOperatingControlWhileSelecting");
inline const QString LastSelectedKeyFieldValueKey = QStringLiteral("LastSelected_KeyFieldValue");

// What the recent-use log needs from the layers above.
struct TRecentLogServices {
    QString softwareDataFolder;
    TModuleLookup lookup;                              // registered modules, icons and names
    std::function<QString(const QString &)> translate; // the translation routine
    // The shared item-selection dialog: items "<icon number>=<caption>"; the picked index or -1.
    std::function<int(const TStringList &items)> selectItem;
    std::function<void(int moduleNo)> openModuleForm; // opens a module screen, no key value
};

class TRecentLog {
public:
    // Folders, file names and the recent-module list (numbers of unregistered modules and
    // items that are not numbers are dropped).
    void Init(const TRecentLogServices &services);

    const QString &Folder() const { return m_folder; }
    const QString &RecentSelectedTimeFolder() const { return m_selectedTimeFolder; }
    const QString &ModuleValueIniFileName() const { return m_moduleValueIni; }
    const QString &ModuleFieldValueIniFileName() const { return m_moduleFieldValueIni; }

    QString ReadModuleRecentValue(int moduleNo, const QString &key) const;
    void WriteModuleRecentValue(int moduleNo, const QString &key, const QString &value) const;
    QString ReadModuleFieldRecentValue(int moduleNo, int tableNo, const QString &key) const;
    void WriteModuleFieldRecentValue(int moduleNo, int tableNo, const QString &key,
                                     const QString &value) const;

    // Moves (or adds) the number to the front; the list never shrinks during a run and
    // reaches the file only through SaveRecentModuleList.
    void AddRecentModule(int moduleNo);
    TStringList &RecentModuleList() { return m_list; }
    QString GetLastRecentModule() const; // the module used last, "" for none
    void SaveRecentModuleList() const;   // writes ModuleNoList
    // Lets the user pick a recent module and opens it.
    void ShowRecentModuleList(const TRecentLogServices &services) const;
    // The module's stored grid font size when above 0.
    std::optional<int> ModuleGridFontSize(int moduleNo) const;

private:
    QString m_folder;
    QString m_selectedTimeFolder;
    QString m_moduleValueIni;
    QString m_moduleFieldValueIni;
    TStringList m_list;
};

// ---- the program-wide log and the routines the screens call
TRecentLog &RecentLog();
void InitRecentLog(const TRecentLogServices &services);
QString RecentLogModuleValueIniFileName();
QString RecentLogModuleFieldValueIniFileName();
QString RecentSelectedTimeFolder(); // folder of the recent-selection files
QString ReadModuleRecentValue(int moduleNo, const QString &key);
void WriteModuleRecentValue(int moduleNo, const QString &key, const QString &value);
QString ReadModuleFieldRecentValue(int moduleNo, int tableNo, const QString &key);
QString ReadFieldRecentValue(const TModuleFieldRef &field);
template <class F> QString ReadFieldRecentValue(const F &field)
{
    return ReadModuleFieldRecentValue(field.ModuleNo, field.TableNo, field.FieldName);
}
void WriteModuleFieldRecentValue(int moduleNo, int tableNo, const QString &key, const QString &value);
void AddRecentModule(int moduleNo);
TStringList &GetRecentModuleList();
QString GetLastRecentModule();
void ShowRecentModuleList(const TRecentLogServices &services);
// Gives the grid the module's stored font size when one above 0 is stored.
void ApplyModuleGridFontSize(const std::function<void(int pointSize)> &setGridFontSize, int moduleNo);
