#include "shell/startup/ziparchive.h"

#include "foundation/columnwidthstore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cstdio>
#include <memory>
#include <unistd.h>
#include <zip.h>

namespace {
constexpr qint64 MaxArchiveBytes = 2 * MaxZipEntryBytes;
constexpr zip_uint16_t MethodStore = 0, MethodDeflate = 8;
constexpr zip_uint32_t UnixTypeMask = 0170000, UnixRegular = 0100000;

struct TZipCloser {
    void operator()(zip_t *zip) const { zip_discard(zip); }
};
struct TZipFileCloser {
    void operator()(zip_file_t *file) const { zip_fclose(file); }
};
using TZip = std::unique_ptr<zip_t, TZipCloser>;
using TZipFile = std::unique_ptr<zip_file_t, TZipFileCloser>;

QString libzipText(int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const QString text = QString::fromUtf8(zip_error_strerror(&error));
    zip_error_fini(&error);
    return text;
}

// The entry's file name alone; empty for names that could name no plain file.
QString plainFileName(const char *raw)
{
    QString name = QString::fromUtf8(raw);
    name.replace(u'\\', u'/');
    name = name.section(u'/', -1);
    if (name.isEmpty() || name == u"." || name == u"..")
        return {};
    return name;
}

// The names refused for an entry: the software-data folder's own files and folders, and
// any folder already standing in the target.
bool refusedEntryName(const QString &name, const QDir &target)
{
    return IsSoftwareDataFileName(name) || QFileInfo(target.filePath(name)).isDir();
}

// The permissions of the written file: the owner may always read and write it; the
// execute and read bits of a Unix entry are kept, write for others and set-id never.
QFile::Permissions entryPermissions(bool unixEntry, zip_uint32_t mode)
{
    QFile::Permissions p = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser;
    if (!unixEntry)
        return p | QFile::ReadGroup | QFile::ReadOther;
    if (mode & 0100)
        p |= QFile::ExeOwner | QFile::ExeUser;
    if (mode & 0040)
        p |= QFile::ReadGroup;
    if (mode & 0010)
        p |= QFile::ExeGroup;
    if (mode & 0004)
        p |= QFile::ReadOther;
    if (mode & 0001)
        p |= QFile::ExeOther;
    return p;
}

// Reads one entry into a temporary file in the folder and renames it over the target
// name. The rename replaces a link of that name rather than writing through it, and a
// failure on the way leaves no partial file behind (the temporary file removes itself).
bool extractEntry(zip_t *zip, zip_uint64_t index, const zip_stat_t &st, const QString &name, const QDir &target,
                  QFile::Permissions permissions, QString &errorText)
{
    TZipFile in(zip_fopen_index(zip, index, 0));
    if (!in) {
        errorText = QStringLiteral("Damaged entry %1: %2").arg(name, QString::fromUtf8(zip_strerror(zip)));
        return false;
    }
    const QString finalPath = target.filePath(name);
    QTemporaryFile out(target.filePath(QStringLiteral(".unzip-XXXXXX")));
    if (!out.open()) {
        errorText = QStringLiteral("Unable to write to %1").arg(finalPath);
        return false;
    }
    char buffer[64 * 1024];
    qint64 total = 0;
    for (;;) {
        const zip_int64_t got = zip_fread(in.get(), buffer, sizeof buffer);
        if (got < 0) {
            // libzip reports a CRC mismatch as a read error at the end of the entry.
            const int code = zip_error_code_zip(zip_file_get_error(in.get()));
            errorText = code == ZIP_ER_CRC
                            ? QStringLiteral("Checksum mismatch in %1").arg(name)
                            : QStringLiteral("Damaged entry %1: %2").arg(name, QString::fromUtf8(zip_file_strerror(in.get())));
            return false;
        }
        if (got == 0)
            break;
        total += got;
        if (total > qint64(st.size) || total > MaxZipEntryBytes) {
            errorText = QStringLiteral("Damaged entry %1: longer than recorded").arg(name);
            return false;
        }
        if (out.write(buffer, got) != got) {
            errorText = QStringLiteral("Unable to write to %1").arg(finalPath);
            return false;
        }
    }
    if (total != qint64(st.size)) {
        errorText = QStringLiteral("Damaged entry %1: shorter than recorded").arg(name);
        return false;
    }
    if (!out.flush() || !out.setPermissions(permissions)) {
        errorText = QStringLiteral("Unable to write to %1").arg(finalPath);
        return false;
    }
    out.close();
    if (std::rename(QFile::encodeName(out.fileName()).constData(), QFile::encodeName(finalPath).constData()) != 0) {
        errorText = QStringLiteral("Unable to write to %1").arg(finalPath);
        return false;
    }
    out.setAutoRemove(false);
    return true;
}
} // namespace

bool IsSoftwareDataFileName(const QString &name)
{
    static const QStringList names{QStringLiteral("Config.ini"),      QStringLiteral("UserParameters.ini"),
                                   ColumnWidthStoreFileName,          QStringLiteral("RecentLog"),
                                   QStringLiteral("Barcode.jpg")};
    return names.contains(name, Qt::CaseInsensitive);
}

bool ExtractZipToFolder(const QString &archivePath, const QString &folder, QStringList *extracted,
                        QString &errorText)
{
    errorText.clear();
    QFile file(archivePath);
    if (!file.open(QIODevice::ReadOnly)) {
        errorText = QStringLiteral("Cannot open %1").arg(archivePath);
        return false;
    }
    if (file.size() > MaxArchiveBytes) {
        errorText = QStringLiteral("Archive too large");
        return false;
    }
    // libzip takes an empty file for an empty archive; an upgrade archive never is one.
    if (file.size() == 0) {
        errorText = QStringLiteral("Not a zip archive");
        return false;
    }
    // Read before libzip moves the offset it shares with this file.
    const bool startsLikeArchive = file.peek(4) == QByteArrayLiteral("PK\x03\x04");
    // The descriptor already opened and measured is the one read; libzip closes its copy.
    const int fd = ::dup(file.handle());
    if (fd < 0) {
        errorText = QStringLiteral("Cannot open %1").arg(archivePath);
        return false;
    }
    int openError = 0;
    const TZip zip(zip_fdopen(fd, ZIP_CHECKCONS, &openError));
    if (!zip) {
        ::close(fd);
        // A download cut short starts like an archive but lacks the directory at its end.
        if (openError == ZIP_ER_NOZIP && startsLikeArchive)
            errorText = QStringLiteral("Damaged zip archive: its end is missing");
        else if (openError == ZIP_ER_NOZIP)
            errorText = QStringLiteral("Not a zip archive");
        else
            errorText = QStringLiteral("Damaged zip archive: %1").arg(libzipText(openError));
        return false;
    }
    const zip_int64_t entries = zip_get_num_entries(zip.get(), 0);
    if (entries < 0 || entries > MaxZipEntries) {
        errorText = QStringLiteral("Damaged zip directory");
        return false;
    }
    const QDir target(folder);
    // The whole directory is checked first, so a refused archive writes nothing at all.
    for (zip_uint64_t i = 0; i < zip_uint64_t(entries); ++i) {
        const char *raw = zip_get_name(zip.get(), i, 0);
        if (!raw) {
            errorText = QStringLiteral("Damaged zip directory: %1").arg(QString::fromUtf8(zip_strerror(zip.get())));
            return false;
        }
        const QString name = plainFileName(raw);
        const QByteArray rawName(raw);
        if (!name.isEmpty() && !rawName.endsWith('/') && !rawName.endsWith('\\') && refusedEntryName(name, target)) {
            errorText = QStringLiteral("Refused entry %1: not a program file").arg(name);
            return false;
        }
    }
    for (zip_uint64_t i = 0; i < zip_uint64_t(entries); ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(zip.get(), i, 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME) ||
            !(st.valid & ZIP_STAT_SIZE) || !(st.valid & ZIP_STAT_COMP_SIZE)) {
            errorText = QStringLiteral("Damaged zip directory: %1").arg(QString::fromUtf8(zip_strerror(zip.get())));
            return false;
        }
        const QByteArray rawName(st.name);
        if (rawName.endsWith('/') || rawName.endsWith('\\'))
            continue; // a folder: not recreated
        zip_uint8_t opsys = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(zip.get(), i, 0, &opsys, &attributes) != 0) {
            errorText = QStringLiteral("Damaged zip directory");
            return false;
        }
        const bool unixEntry = opsys == ZIP_OPSYS_UNIX;
        const zip_uint32_t mode = attributes >> 16;
        // Links, devices and folders stored without a trailing slash are not files to
        // write; a link in particular could point the updater anywhere.
        if (unixEntry && (mode & UnixTypeMask) != 0 && (mode & UnixTypeMask) != UnixRegular)
            continue;
        const QString name = plainFileName(st.name);
        if (name.isEmpty()) {
            errorText = QStringLiteral("Bad file name in archive");
            return false;
        }
        const bool encrypted = (st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE;
        const bool knownMethod = (st.valid & ZIP_STAT_COMP_METHOD) &&
                                 (st.comp_method == MethodStore || st.comp_method == MethodDeflate);
        if (encrypted || !knownMethod || st.size > zip_uint64_t(MaxZipEntryBytes) ||
            st.comp_size > zip_uint64_t(MaxZipEntryBytes)) {
            errorText = QStringLiteral("Unsupported entry %1").arg(name);
            return false;
        }
        if (!extractEntry(zip.get(), i, st, name, target, entryPermissions(unixEntry, mode), errorText))
            return false;
        if (extracted)
            *extracted << name;
    }
    return true;
}
