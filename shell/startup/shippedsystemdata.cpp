/*
 * Copies each shipped "*.dataset" file and "SystemDataConfig.ini" that the target folder lacks,
 * makes every new copy owner-writable, and answers the names it copied.
 */
#include "shell/startup/shippedsystemdata.h"

#include "metadata/datafolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

QStringList InstallShippedSystemData(const QString &shippedFolder, const QString &systemDataFolder)
{
    QStringList copied;
    const QDir shipped(shippedFolder);
    // Nothing is copied without a shipped folder, or when both paths resolve to the same folder,
    // since a file would then be copied onto itself.
    if (shippedFolder.isEmpty() || !shipped.exists() ||
        QFileInfo(shippedFolder).canonicalFilePath() == QFileInfo(systemDataFolder).canonicalFilePath())
        return copied;
    QDir().mkpath(systemDataFolder);
    const QDir target(systemDataFolder);
    const QStringList names =
        shipped.entryList({QStringLiteral("*.dataset"), QStringLiteral("SystemDataConfig.ini")}, QDir::Files);
    for (const QString &name : names) {
        const QString to = target.filePath(name);
        // An existing file is never overwritten.
        if (QFileInfo::exists(to))
            continue;
        if (QFile::copy(shipped.filePath(name), to)) {
            // A copy of a read-only installed file must stay writable: the server's copy replaces it.
            QFile::setPermissions(to, QFile::permissions(to) | QFile::WriteOwner | QFile::WriteUser);
            // A failed copy is not listed and leaves the file absent, so a later call tries it
            // again.
            copied << name;
        }
    }
    return copied;
}

QString DefaultShippedSystemDataFolder()
{
    return DataFolders().ExeFolder + QStringLiteral("SystemData/");
}
