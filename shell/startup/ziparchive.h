#pragma once
// Extraction of the updater archive: every file of a zip archive into one folder, without
// the archive's folders (each entry keeps only its file name, so no entry can reach outside
// the folder). Stored and deflated entries; each is checked against its size and CRC and
// written to a temporary file renamed into place. The owner's permission bits of a Unix
// entry are kept (no set-id bits).
#include <QString>
#include <QStringList>

// Limits that keep a hostile archive from filling the disk.
inline constexpr qint64 MaxZipEntryBytes = 256LL * 1024 * 1024;
inline constexpr int MaxZipEntries = 4096;

// Extracts every file; the names written are appended to extracted. False with the
// reason in errorText at the first damaged entry (the files written before stay).
bool ExtractZipToFolder(const QString &archivePath, const QString &folder, QStringList *extracted,
                        QString &errorText);
