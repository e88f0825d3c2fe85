#pragma once
// Extraction of the updater archive: every file of a zip archive into one folder, without
// the archive's folders (each entry keeps only its file name, so no entry can reach outside
// the folder). The archive is a download, so it is decoded by libzip rather than by hand:
// stored and deflated entries only, each checked against its size and CRC while it is
// read and written to a temporary file in the folder that is renamed into place only once
// it is whole. Folders and links in the archive are not recreated. The owner's permission
// bits of a Unix entry are kept (never set-id bits).
#include <QString>
#include <QStringList>

// Limits that keep a hostile archive from filling the disk.
inline constexpr qint64 MaxZipEntryBytes = 256LL * 1024 * 1024;
inline constexpr int MaxZipEntries = 4096;

// Extracts every file; the names written are appended to extracted. False with the
// reason in errorText at the first damaged entry (the files written before stay).
bool ExtractZipToFolder(const QString &archivePath, const QString &folder, QStringList *extracted,
                        QString &errorText);
