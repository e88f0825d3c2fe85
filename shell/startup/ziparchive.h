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

// True for the names of the software-data folder's own files and folders (the ini files,
// the column widths, the recent-use logs, the barcode scratch file), whatever their case.
// The updater archive is unpacked into that folder, and only program files may come from
// it: an entry of such a name would replace the user's settings or data.
bool IsSoftwareDataFileName(const QString &name);

// Extracts every file; the names written are appended to extracted. An archive with an
// entry named like a file or folder of the software-data folder (IsSoftwareDataFileName),
// or like a folder already in the target, is refused before anything is written. False
// with the reason in errorText at the first damaged entry (the files written before stay).
bool ExtractZipToFolder(const QString &archivePath, const QString &folder, QStringList *extracted,
                        QString &errorText);
