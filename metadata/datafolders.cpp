#include "metadata/datafolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
QString withSlash(const QString &path)
{
    return path.endsWith(u'/') ? path : path + u'/';
}
} // namespace

TDataFolders ComputeDataFolders(const QString &exeFolder, bool exeFolderWritable, const QString &dataHome,
                                const QString &home)
{
    TDataFolders f;
    f.ExeFolder = withSlash(exeFolder);
    QString base = f.ExeFolder;
    if (!exeFolderWritable)
        base = withSlash(dataHome.isEmpty() ? withSlash(home) + QStringLiteral(".local/share") : dataHome);
    f.SoftwareFolder = base + QStringLiteral("TesmoraSystem/");
    f.SystemDataFolder = f.SoftwareFolder + QStringLiteral("SystemData/");
    f.SoftwareDataFolder = f.SoftwareFolder + QStringLiteral("SoftwareData/");
    f.ConfigIniFileName = f.SoftwareDataFolder + QStringLiteral("Config.ini");
    f.DataBackupFolder = f.SoftwareFolder + QStringLiteral("DataBackup/");
    return f;
}

void CreateDataFolders(const TDataFolders &f)
{
    // One level at a time, parent first, as each folder's create needs its parent.
    const QString home = f.SoftwareFolder.section(u'/', 0, -3);
    QDir().mkpath(home);
    for (const QString &folder : {f.SoftwareFolder, f.SystemDataFolder, f.SoftwareDataFolder, f.DataBackupFolder})
        QDir().mkdir(folder);
}

TDataFolders &DataFolders()
{
    static TDataFolders folders;
    return folders;
}

TPublicFormatSettings &PublicFormatSettings()
{
    static TPublicFormatSettings settings;
    return settings;
}

bool CanUseDataFolderBeside(const QString &exeFolder)
{
    const TDataFolders beside = ComputeDataFolders(exeFolder, true, QString(), QString());
    const QFileInfo ini(beside.ConfigIniFileName);
    // An existing Config.ini must open for writing as it is: one another user made (mode
    // 0600) reads empty and refuses every write, so that user's settings could never stick.
    if (ini.exists() || ini.isSymLink()) {
        QFile file(beside.ConfigIniFileName);
        return ini.isFile() && file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly);
    }
    // Else it is made in the nearest folder of the tree that exists.
    for (const QString &folder : {beside.SoftwareDataFolder, beside.SoftwareFolder, beside.ExeFolder}) {
        // Without the slash, so that a file standing where a folder belongs is seen.
        const QFileInfo info(folder.chopped(1));
        if (info.exists() || info.isSymLink())
            return info.isDir() && info.isWritable();
    }
    return false;
}

void InitPublicSettings()
{
    PublicFormatSettings() = TPublicFormatSettings();
    const QString exeFolder = QCoreApplication::applicationDirPath();
    DataFolders() = ComputeDataFolders(exeFolder, CanUseDataFolderBeside(exeFolder),
                                       qEnvironmentVariable("XDG_DATA_HOME"), QDir::homePath());
    CreateDataFolders(DataFolders());
}
