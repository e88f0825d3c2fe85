#pragma once
// The program's data folder tree and the process-wide display formats, set once when the
// main window is created and read everywhere afterwards.
//
// The tree "TesmoraSystem/" lies beside the executable when this user can write the
// Config.ini there (a portable install), else under the user's data home ($XDG_DATA_HOME,
// by default ~/.local/share), so an installed program never writes into a system folder and
// a user of a shared installation never lives on another user's settings.
#include <QString>

struct TDataFolders {
    QString ExeFolder;          // folder of the executable, with a trailing "/"
    QString SoftwareFolder;     // <base>/TesmoraSystem/
    QString SystemDataFolder;   // SoftwareFolder + "SystemData/"
    QString SoftwareDataFolder; // SoftwareFolder + "SoftwareData/"
    QString ConfigIniFileName;  // SoftwareDataFolder + "Config.ini"
    QString DataBackupFolder;   // SoftwareFolder + "DataBackup/"
};

// The folders for an executable folder; dataHome is $XDG_DATA_HOME as set (may be empty)
// and home the user's home folder. Creates nothing.
TDataFolders ComputeDataFolders(const QString &exeFolder, bool exeFolderWritable, const QString &dataHome,
                                const QString &home);
// Whether the tree beside the executable can serve this user: its Config.ini opens for
// writing, or, while it does not exist, the nearest existing folder of its path is writable.
bool CanUseDataFolderBeside(const QString &exeFolder);
// Creates the missing folders, parent first; a failed create is not reported.
void CreateDataFolders(const TDataFolders &folders);

struct TPublicFormatSettings {
    QString ShortDateFormat = QStringLiteral("YYYY-MM-DD");
    QString LongDateFormat = QStringLiteral("YYYY-MM-DD");
    QString ShortTimeFormat = QStringLiteral("hh:nn:ss");
    QString LongTimeFormat = QStringLiteral("hh:nn:ss");
    QChar DateSeparator = u'-';
    QChar TimeSeparator = u':';
};

// The process-wide values.
TDataFolders &DataFolders();
TPublicFormatSettings &PublicFormatSettings();

// Display formats and the folder tree for the running executable.
void InitPublicSettings();
