/*
 * Reads .xlsx zip packages through libzip and writes new ones. The reader takes bytes or a file
 * name, checks the size and the zip signature, and opens the archive. It indexes every file entry
 * under a lowercased name, refusing unsafe or duplicate names. Read and ReadPieces inflate one
 * part at a time in 64 KiB pieces, checking the per-part and whole-workbook limits as bytes
 * arrive. The writer collects parts in order, either new data or entries of a reader copied
 * without inflating, which keeps that reader in use until Finish builds the archive in memory.
 * ResolvePartName turns a relationship target into a part name.
 */
#include "platform/spreadsheet/xlsxpackage.h"

#include <QFile>
#include <QList>
#include <QStringList>
#include <zip.h>

#include <algorithm>
#include <memory>

namespace {
// The zip method codes for stored and deflated entries; these are the only entries ReadPieces will
// inflate.
constexpr zip_uint16_t MethodStore = 0, MethodDeflate = 8;

// Index keys are lowercased, so Contains, Read and AddCopy find "xl/Workbook.xml" under
// "xl/workbook.xml", and two entries differing only in case count as duplicates.
std::string lowerKey(const QString &name)
{
    return name.toLower().toStdString();
}

// Whether a zip entry name stays inside the package: relative, forward slashes only, no
// "." or ".." segments, no drive letters.
bool isSafeEntryName(const QByteArray &name)
{
    // Rejects, for example, "/x", "a\\b", "C:x", "../x", "xl/./a.xml" and "xl//a.xml", while
    // "xl/media/" is accepted.
    if (name.isEmpty() || name.startsWith('/') || name.contains('\\') || name.contains(':'))
        return false;
    const QList<QByteArray> segments = name.split('/');
    for (qsizetype i = 0; i < segments.size(); ++i) {
        const QByteArray &s = segments[i];
        if (s == "." || s == "..")
            return false;
        // An empty segment is allowed only as the trailing slash of a folder entry.
        if (s.isEmpty() && i != segments.size() - 1)
            return false;
    }
    return true;
}

// The caller still owns the error and must call zip_error_fini afterwards, as every caller here
// does.
QString libzipText(zip_error_t *error)
{
    return QString::fromUtf8(zip_error_strerror(error));
}
} // namespace

// The bytes are copied into m_bytes first. The buffer source reads them in place without taking
// ownership (freep 0), so they live as long as the reader that owns m_zip.
TXlsxPackageReader::TXlsxPackageReader(QByteArrayView bytes, const TXlsxReadLimits &limits)
    : m_bytes(bytes.toByteArray()), m_limits(limits)
{
    if (m_bytes.size() > limits.FileBytes)
        throw EXlsxError(QStringLiteral("The file is larger than %1 bytes").arg(limits.FileBytes));
    if (!m_bytes.startsWith("PK\x03\x04")) {
        // A legacy binary workbook begins with the compound-file signature.
        if (m_bytes.startsWith("\xD0\xCF\x11\xE0"))
            throw EXlsxError(QStringLiteral("Legacy .xls workbooks cannot be read; save the workbook as .xlsx"));
        throw EXlsxError(QStringLiteral("Not an .xlsx workbook (no zip archive)"));
    }
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *source = zip_source_buffer_create(m_bytes.constData(), zip_uint64_t(m_bytes.size()), 0, &error);
    if (!source) {
        const QString text = libzipText(&error);
        zip_error_fini(&error);
        throw EXlsxError(QStringLiteral("Damaged zip archive: %1").arg(text));
    }
    zip_error_fini(&error);
    // From here open owns the source: it frees it if the archive cannot be opened.
    open(source);
}

// Size and signature are checked through QFile before libzip opens the path itself, reading the
// whole file (start 0, length -1). The reader is built from the limits alone, so m_bytes stays
// empty.
std::unique_ptr<TXlsxPackageReader> TXlsxPackageReader::OpenFile(const QString &fileName, const TXlsxReadLimits &limits)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EXlsxError(QStringLiteral("Cannot open %1").arg(fileName));
    if (file.size() > limits.FileBytes)
        throw EXlsxError(QStringLiteral("The file is larger than %1 bytes").arg(limits.FileBytes));
    const QByteArray head = file.read(4);
    if (head != "PK\x03\x04") {
        if (head == "\xD0\xCF\x11\xE0")
            throw EXlsxError(QStringLiteral("Legacy .xls workbooks cannot be read; save the workbook as .xlsx"));
        throw EXlsxError(QStringLiteral("Not an .xlsx workbook (no zip archive)"));
    }
    file.close();
    std::unique_ptr<TXlsxPackageReader> reader(new TXlsxPackageReader(limits));
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *source = zip_source_file_create(QFile::encodeName(fileName).constData(), 0, -1, &error);
    if (!source) {
        const QString text = libzipText(&error);
        zip_error_fini(&error);
        throw EXlsxError(QStringLiteral("Cannot open %1: %2").arg(fileName, text));
    }
    zip_error_fini(&error);
    reader->open(source);
    return reader;
}

void TXlsxPackageReader::open(zip_source *source)
{
    const TXlsxReadLimits &limits = m_limits;
    zip_error_t error;
    zip_error_init(&error);
    // ZIP_CHECKCONS asks libzip to check the archive's consistency. A NOZIP error after the
    // signature check passed is reported as an archive whose end is missing.
    m_zip = zip_open_from_source(source, ZIP_CHECKCONS | ZIP_RDONLY, &error);
    if (!m_zip) {
        // On failure the archive never took the source, so it is freed here; on success m_zip owns
        // it.
        zip_source_free(source);
        const bool cutShort = zip_error_code_zip(&error) == ZIP_ER_NOZIP;
        const QString text = libzipText(&error);
        zip_error_fini(&error);
        throw EXlsxError(cutShort ? QStringLiteral("Damaged zip archive: its end is missing")
                                  : QStringLiteral("Damaged zip archive: %1").arg(text));
    }
    zip_error_fini(&error);
    const zip_int64_t entries = zip_get_num_entries(m_zip, 0);
    // A negative count is treated as failure too. Each throw in this loop discards the archive and
    // clears m_zip, so the destructor does not discard it a second time.
    if (entries < 0 || entries > limits.Entries) {
        zip_discard(m_zip);
        m_zip = nullptr;
        throw EXlsxError(QStringLiteral("The zip archive has more than %1 entries").arg(limits.Entries));
    }
    for (zip_uint64_t i = 0; i < zip_uint64_t(entries); ++i) {
        const char *raw = zip_get_name(m_zip, i, ZIP_FL_ENC_GUESS);
        // An entry without a name becomes an empty name, which the safety check rejects.
        const QByteArray name = raw ? QByteArray(raw) : QByteArray();
        if (!isSafeEntryName(name)) {
            zip_discard(m_zip);
            m_zip = nullptr;
            throw EXlsxError(QStringLiteral("Bad entry name in zip archive: %1").arg(QString::fromUtf8(name)));
        }
        // Folder entries are neither indexed nor listed.
        if (name.endsWith('/'))
            continue;
        // Fails for a second entry with the same lowercased name, as "xl/a.xml" and "XL/A.xml"
        // are.
        if (!m_index.emplace(lowerKey(QString::fromUtf8(name)), i).second) {
            zip_discard(m_zip);
            m_zip = nullptr;
            throw EXlsxError(QStringLiteral("Two zip entries are named %1").arg(QString::fromUtf8(name)));
        }
        // m_names keeps the original spelling in directory order.
        m_names << QString::fromUtf8(name);
    }
}

TXlsxPackageReader::~TXlsxPackageReader()
{
    if (m_zip)
        zip_discard(m_zip);
}

bool TXlsxPackageReader::Contains(const QString &name) const
{
    return m_index.count(lowerKey(name)) != 0;
}

// The first piece reserves m_reserveHint, which ReadPieces sets before handing on any data. An
// empty part returns an empty array.
QByteArray TXlsxPackageReader::Read(const QString &name)
{
    QByteArray data;
    ReadPieces(name, [&](const char *piece, qsizetype size) {
        if (data.isEmpty())
            data.reserve(m_reserveHint);
        data.append(piece, size);
    });
    return data;
}

void TXlsxPackageReader::ReadPieces(const QString &name, const std::function<void(const char *, qsizetype)> &piece)
{
    const auto it = m_index.find(lowerKey(name));
    if (it == m_index.end())
        throw EXlsxError(QStringLiteral("The part is missing"), name);
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(m_zip, it->second, 0, &st) != 0)
        throw EXlsxError(QStringLiteral("Damaged zip directory entry"), name);
    // Encrypted entries and methods other than store and deflate are refused before anything is
    // opened.
    const bool encrypted = (st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE;
    const bool knownMethod =
        (st.valid & ZIP_STAT_COMP_METHOD) && (st.comp_method == MethodStore || st.comp_method == MethodDeflate);
    if (encrypted || !knownMethod)
        throw EXlsxError(QStringLiteral("Encrypted or unsupported compression"), name);
    // The budget is the smaller of the part limit and what the total limit has left. With the
    // defaults, after 900 MiB have been inflated the next part may have 124 MiB. The declared size
    // is checked early, but the real check happens while reading, since a declared size can be
    // false.
    const qint64 allowed = std::min(m_limits.PartBytes, m_limits.InflatedBytes - m_inflated);
    if ((st.valid & ZIP_STAT_SIZE) && st.size > zip_uint64_t(std::max<qint64>(allowed, 0)))
        throw EXlsxError(QStringLiteral("The part is larger than the reader allows"), name);
    struct TCloser {
        void operator()(zip_file_t *f) const { zip_fclose(f); }
    };
    std::unique_ptr<zip_file_t, TCloser> file(zip_fopen_index(m_zip, it->second, 0));
    if (!file)
        throw EXlsxError(QStringLiteral("Damaged entry: %1").arg(QString::fromUtf8(zip_strerror(m_zip))), name);
    // The declared size sizes a whole read's first allocation only as far as the compressed
    // bytes actually present could inflate (deflate stays below 1:1100).
    const zip_uint64_t plausible = (st.valid & ZIP_STAT_COMP_SIZE) ? st.comp_size * 1100 + 65536 : 65536;
    m_reserveHint = qsizetype(std::min(st.size, plausible));
    qint64 read = 0;
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        const zip_int64_t got = zip_fread(file.get(), buffer.data(), buffer.size());
        // A CRC failure is reported as a checksum mismatch; the offset is the number of bytes
        // delivered so far.
        if (got < 0) {
            const int code = zip_error_code_zip(zip_file_get_error(file.get()));
            throw EXlsxError(code == ZIP_ER_CRC ? QStringLiteral("Checksum mismatch")
                                                : QStringLiteral("Damaged entry: %1")
                                                      .arg(QString::fromUtf8(zip_file_strerror(file.get()))),
                             name, read);
        }
        if (got == 0)
            break;
        // Checked before the piece is handed on, so a callback never receives more than the
        // budget.
        if (read + got > allowed)
            throw EXlsxError(QStringLiteral("The part is larger than the reader allows"), name, read);
        read += got;
        piece(buffer.data(), qsizetype(got));
    }
    // m_inflated grows only after a complete read, so a part that fails part-way does not count
    // against the total.
    if ((st.valid & ZIP_STAT_SIZE) && zip_uint64_t(read) != st.size)
        throw EXlsxError(QStringLiteral("The part is shorter than recorded"), name, read);
    m_inflated += read;
}

void TXlsxPackageWriter::Add(const QString &name, QByteArray data)
{
    // Parts are written to the archive in the order they were added.
    m_parts.push_back({name, std::move(data)});
}

// Only the reader and the entry index are kept; the bytes are taken from the reader's archive
// during Finish, under the name given here.
void TXlsxPackageWriter::AddCopy(const TXlsxPackageReader &reader, const QString &name)
{
    const auto it = reader.m_index.find(lowerKey(name));
    if (it == reader.m_index.end())
        throw EXlsxError(QStringLiteral("The part is missing"), name);
    m_parts.push_back({name, {}, &reader, it->second});
}

// Each call builds a fresh archive from m_parts in a memory buffer. The fail lambda finishes the
// error before turning it into an exception.
QByteArray TXlsxPackageWriter::Finish() const
{
    zip_error_t error;
    zip_error_init(&error);
    const auto fail = [&](const QString &what) {
        const QString text = what + QStringLiteral(": ") + libzipText(&error);
        zip_error_fini(&error);
        return EAppError(QStringLiteral("Cannot write the workbook"), text);
    };
    zip_source_t *target = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!target)
        throw fail(QStringLiteral("buffer"));
    zip_source_keep(target); // outlives the archive so the finished bytes can be read back
    // ZIP_TRUNCATE starts from an empty archive.
    zip_t *archive = zip_open_from_source(target, ZIP_TRUNCATE, &error);
    if (!archive) {
        zip_source_free(target);
        throw fail(QStringLiteral("open"));
    }
    for (const TPart &p : m_parts) {
        zip_stat_t st;
        zip_stat_init(&st);
        zip_source_t *part = nullptr;
        // New data is read in place (freep 0) when zip_close writes, which works because m_parts
        // does not change during this const call. A copied entry is added as its compressed bytes;
        // its stat is kept for its method and time, and if the stat fails no source is made, which
        // leads to the error below.
        if (!p.From)
            part = zip_source_buffer(archive, p.Data.constData(), zip_uint64_t(p.Data.size()), 0);
        else if (zip_stat_index(p.From->m_zip, p.Index, 0, &st) == 0)
            part = zip_source_zip(archive, p.From->m_zip, p.Index, ZIP_FL_COMPRESSED, 0, -1);
        const QByteArray rawName = p.Name.toUtf8();
        const zip_int64_t index = part ? zip_file_add(archive, rawName.constData(), part, ZIP_FL_ENC_UTF_8) : -1;
        // zip_file_add did not take the source, so it is freed here along with the archive and the
        // target.
        if (index < 0) {
            if (part)
                zip_source_free(part);
            const QString text = QString::fromUtf8(zip_strerror(archive));
            zip_discard(archive);
            zip_source_free(target);
            zip_error_fini(&error);
            throw EAppError(QStringLiteral("Cannot write the workbook"), text);
        }
        if (!p.From) {
            // New parts are deflated at level 6.
            zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, 6);
            continue;
        }
        // Under its own method libzip writes the compressed bytes through as they are; a
        // stored entry would otherwise be deflated.
        if (st.comp_method == ZIP_CM_STORE || st.comp_method == ZIP_CM_DEFLATE)
            zip_set_file_compression(archive, zip_uint64_t(index), st.comp_method, 0);
        // A copied entry keeps its modification time.
        if (st.valid & ZIP_STAT_MTIME)
            zip_file_set_mtime(archive, zip_uint64_t(index), st.mtime, 0);
    }
    // zip_close writes every entry; on failure the archive is still open and must be discarded.
    if (zip_close(archive) != 0) {
        const QString text = QString::fromUtf8(zip_strerror(archive));
        zip_discard(archive);
        zip_source_free(target);
        zip_error_fini(&error);
        throw EAppError(QStringLiteral("Cannot write the workbook"), text);
    }
    QByteArray bytes;
    // Reads the finished archive back in one piece: seek to the end for the size, return to the
    // start, then read. A short read, a zero size or a failed open ends in the "no bytes written"
    // error.
    if (zip_source_open(target) == 0) {
        zip_source_seek(target, 0, SEEK_END);
        const zip_int64_t size = zip_source_tell(target);
        zip_source_seek(target, 0, SEEK_SET);
        if (size > 0) {
            bytes.resize(qsizetype(size));
            if (zip_source_read(target, bytes.data(), zip_uint64_t(size)) != size)
                bytes.clear();
        }
        zip_source_close(target);
    }
    zip_source_free(target);
    zip_error_fini(&error);
    if (bytes.isEmpty())
        throw EAppError(QStringLiteral("Cannot write the workbook"), QStringLiteral("no bytes written"));
    return bytes;
}

// Relative targets start from sourceFolder, while a leading "/" starts from the package root.
// "../media/image1.png" from "xl/worksheets" gives "xl/media/image1.png", and "/xl/styles.xml"
// gives "xl/styles.xml". An empty result means rejection: an empty target, a backslash, a colon,
// an empty segment (as a trailing "/" makes), or ".." above the root.
QString ResolvePartName(const QString &sourceFolder, const QString &target)
{
    if (target.isEmpty() || target.contains(u'\\') || target.contains(u':'))
        return {};
    QStringList parts;
    if (!target.startsWith(u'/'))
        parts = sourceFolder.split(u'/', Qt::SkipEmptyParts);
    const QStringList segments = target.split(u'/');
    for (qsizetype i = 0; i < segments.size(); ++i) {
        const QString &s = segments[i];
        if (s.isEmpty()) {
            if (i == 0 && target.startsWith(u'/'))
                continue;
            return {};
        }
        if (s == u".")
            continue;
        if (s == u"..") {
            if (parts.isEmpty())
                return {};
            parts.removeLast();
            continue;
        }
        parts << s;
    }
    return parts.join(u'/');
}
