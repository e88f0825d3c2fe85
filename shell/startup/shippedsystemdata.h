#pragma once
// The system tables shipped with the program ("<ModuleCode>.dataset" and
// "SystemDataConfig.ini") lie in the installation's own "SystemData/" folder, which may be
// read-only; the program works on its copy in the data folder. At each start the files the
// data folder lacks are copied from the installation, so a first start (or a data folder
// that lost a file) has the tables the start-up reads before any server is chosen. Files
// already in the data folder are left alone: they are kept in step with the server.
#include <QString>
#include <QStringList>

// Copies the missing files; answers the names copied.
QStringList InstallShippedSystemData(const QString &shippedFolder, const QString &systemDataFolder);
// The installation's folder: "SystemData/" beside the executable.
QString DefaultShippedSystemDataFolder();
