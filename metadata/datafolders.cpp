#include "metadata/datafolders.h"

#include <QCoreApplication>
#include <QDir>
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

void InitPublicSettings()
{
    PublicFormatSettings() = TPublicFormatSettings();
    const QString exeFolder = QCoreApplication::applicationDirPath();
    const QFileInfo info(exeFolder);
    // A folder counts as writable when its TesmoraSystem tree already is, or it is itself.
    const QFileInfo tree(withSlash(exeFolder) + QStringLiteral("TesmoraSystem"));
    const bool writable = tree.exists() ? tree.isWritable() : info.isWritable();
    DataFolders() = ComputeDataFolders(exeFolder, writable, qEnvironmentVariable("XDG_DATA_HOME"), QDir::homePath());
    CreateDataFolders(DataFolders());
}
