#pragma once
// The system-data files of an earlier start's folder copied over this start's, as a second
// start on the same computer finds them (the client's copies of the system tables current).
#include "metadata/datafolders.h"

#include <QDir>
#include <QFile>

inline void CopySystemDataFiles(const QString &from)
{
    for (const QString &name : QDir(from).entryList(QDir::Files)) {
        const QString target = QDir(DataFolders().SystemDataFolder).filePath(name);
        QFile::remove(target);
        QFile::copy(QDir(from).filePath(name), target);
    }
}

// The settings file of an earlier start's folder as this start's, as a second start on the same
// computer finds it (what the dialogs remembered); the test then writes its own keys over it.
inline void CopyConfigIni(const QString &from)
{
    QFile::remove(DataFolders().ConfigIniFileName);
    QFile::copy(from, DataFolders().ConfigIniFileName);
}
