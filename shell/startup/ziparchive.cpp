#include "shell/startup/ziparchive.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <zlib.h>

namespace {
constexpr quint32 EndSignature = 0x06054b50;
constexpr quint32 CentralSignature = 0x02014b50;
constexpr quint32 LocalSignature = 0x04034b50;
constexpr int EndSize = 22, CentralSize = 46, LocalSize = 30;
constexpr qint64 MaxArchiveBytes = 2 * MaxZipEntryBytes;

quint32 u16(const QByteArray &b, qint64 at)
{
    return quint32(uchar(b[at])) | quint32(uchar(b[at + 1])) << 8;
}
quint32 u32(const QByteArray &b, qint64 at)
{
    return u16(b, at) | u16(b, at + 2) << 16;
}
bool fits(const QByteArray &b, qint64 at, qint64 size)
{
    return at >= 0 && size >= 0 && at <= b.size() && size <= b.size() - at;
}

// The entry's file name alone; empty for names that could name no plain file.
QString plainFileName(const QByteArray &raw, bool utf8)
{
    if (raw.contains('\0'))
        return {};
    QString name = utf8 ? QString::fromUtf8(raw) : QString::fromLatin1(raw);
    name.replace(u'\\', u'/');
    name = name.section(u'/', -1);
    if (name.isEmpty() || name == u"." || name == u"..")
        return {};
    return name;
}

bool inflateRaw(const char *data, qint64 size, QByteArray &out, qint64 expected)
{
    out.resize(expected);
    z_stream s{};
    if (inflateInit2(&s, -MAX_WBITS) != Z_OK)
        return false;
    s.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data));
    s.avail_in = uInt(size);
    s.next_out = reinterpret_cast<Bytef *>(out.data());
    s.avail_out = uInt(expected);
    const int rc = inflate(&s, Z_FINISH);
    const bool ok = rc == Z_STREAM_END && s.total_out == uLong(expected);
    inflateEnd(&s);
    return ok;
}
} // namespace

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
    const QByteArray zip = file.readAll();
    // The end record lies within the last 64 KiB + 22 bytes (its comment is at most 64 KiB).
    qint64 end = -1;
    for (qint64 at = zip.size() - EndSize; at >= 0 && at >= zip.size() - EndSize - 0xFFFF; --at)
        if (u32(zip, at) == EndSignature) {
            end = at;
            break;
        }
    if (end < 0) {
        errorText = QStringLiteral("Not a zip archive");
        return false;
    }
    const int entries = int(u16(zip, end + 10));
    const qint64 cdSize = u32(zip, end + 12);
    qint64 at = u32(zip, end + 16);
    if (entries > MaxZipEntries || !fits(zip, at, cdSize)) {
        errorText = QStringLiteral("Damaged zip directory");
        return false;
    }
    const QDir target(folder);
    for (int i = 0; i < entries; ++i) {
        if (!fits(zip, at, CentralSize) || u32(zip, at) != CentralSignature) {
            errorText = QStringLiteral("Damaged zip directory");
            return false;
        }
        const quint32 madeBy = u16(zip, at + 4);
        const quint32 flags = u16(zip, at + 8);
        const quint32 method = u16(zip, at + 10);
        const quint32 crc = u32(zip, at + 16);
        const qint64 packed = u32(zip, at + 20);
        const qint64 size = u32(zip, at + 24);
        const qint64 nameLength = u16(zip, at + 28);
        const qint64 next = at + CentralSize + nameLength + u16(zip, at + 30) + u16(zip, at + 32);
        const quint32 attributes = u32(zip, at + 38);
        const qint64 local = u32(zip, at + 42);
        if (!fits(zip, at + CentralSize, nameLength)) {
            errorText = QStringLiteral("Damaged zip directory");
            return false;
        }
        const QByteArray rawName = zip.mid(at + CentralSize, nameLength);
        at = next;
        if (rawName.endsWith('/') || rawName.endsWith('\\'))
            continue; // a folder: not recreated
        const QString name = plainFileName(rawName, flags & 0x800);
        if (name.isEmpty()) {
            errorText = QStringLiteral("Bad file name in archive");
            return false;
        }
        if ((flags & 1) || (method != 0 && method != 8) || size > MaxZipEntryBytes || packed > MaxZipEntryBytes) {
            errorText = QStringLiteral("Unsupported entry %1").arg(name);
            return false;
        }
        if (!fits(zip, local, LocalSize) || u32(zip, local) != LocalSignature) {
            errorText = QStringLiteral("Damaged entry %1").arg(name);
            return false;
        }
        const qint64 data = local + LocalSize + u16(zip, local + 26) + u16(zip, local + 28);
        if (!fits(zip, data, packed)) {
            errorText = QStringLiteral("Damaged entry %1").arg(name);
            return false;
        }
        QByteArray bytes;
        if (method == 0) {
            if (packed != size) {
                errorText = QStringLiteral("Damaged entry %1").arg(name);
                return false;
            }
            bytes = zip.mid(data, size);
        } else if (!inflateRaw(zip.constData() + data, packed, bytes, size)) {
            errorText = QStringLiteral("Damaged entry %1").arg(name);
            return false;
        }
        if (crc32(0L, reinterpret_cast<const Bytef *>(bytes.constData()), uInt(bytes.size())) != crc) {
            errorText = QStringLiteral("Checksum mismatch in %1").arg(name);
            return false;
        }
        QSaveFile out(target.filePath(name));
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
            errorText = QStringLiteral("Unable to write to %1").arg(target.filePath(name));
            return false;
        }
        if ((madeBy >> 8) == 3) { // made on Unix: keep the permission bits, never set-id
            const quint32 mode = (attributes >> 16) & 0755;
            QFile::Permissions p = QFile::ReadOwner | QFile::WriteOwner;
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
            QFile::setPermissions(target.filePath(name), p | QFile::ReadUser | QFile::WriteUser);
        }
        if (extracted)
            *extracted << name;
    }
    return true;
}
