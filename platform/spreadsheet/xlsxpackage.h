#pragma once
// The zip package of an .xlsx file. The reader takes the file's bytes from memory and hands
// out inflated parts by name, never trusting the sizes the zip directory declares: each part
// is counted while it inflates and refused past the part limit and the package's total. Part
// names are compared without regard to case (as the package format says); an entry whose
// name could reach outside the package ("..", an absolute path, a drive, a backslash) makes
// the whole file refused. The writer builds a package in memory.
#include "platform/spreadsheet/xlsxlimits.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

struct zip;
struct zip_source;

class TXlsxPackageReader {
public:
    // Throws EXlsxError when the bytes are no zip archive or its directory breaks a limit.
    TXlsxPackageReader(QByteArrayView bytes, const TXlsxReadLimits &limits);
    // Reads the file where it lies, never holding it whole in memory: a large workbook costs
    // only the parts read from it. Throws EXlsxError also when the file cannot be opened.
    static std::unique_ptr<TXlsxPackageReader> OpenFile(const QString &fileName, const TXlsxReadLimits &limits);
    ~TXlsxPackageReader();
    TXlsxPackageReader(const TXlsxPackageReader &) = delete;
    TXlsxPackageReader &operator=(const TXlsxPackageReader &) = delete;

    bool Contains(const QString &name) const;
    // The names of the file entries (folders left out) in the order of the zip directory.
    const QStringList &EntryNames() const { return m_names; }
    // The inflated part; throws EXlsxError when it is missing, damaged or too large.
    QByteArray Read(const QString &name);
    // The same, handed out piece by piece as it inflates (pieces of at most 64 KiB), so that a
    // part need never be held whole; the same checks and limits.
    void ReadPieces(const QString &name, const std::function<void(const char *data, qsizetype size)> &piece);
    qint64 InflatedBytes() const { return m_inflated; }

private:
    friend class TXlsxPackageWriter;
    TXlsxPackageReader(const TXlsxReadLimits &limits) : m_limits(limits) {}
    void open(zip_source *source); // takes the source
    QByteArray m_bytes; // libzip reads from this copy for the reader's whole life (empty for a file)
    TXlsxReadLimits m_limits;
    zip *m_zip = nullptr;
    std::unordered_map<std::string, uint64_t> m_index; // lower-case name → entry
    QStringList m_names;
    qint64 m_inflated = 0;
    qsizetype m_reserveHint = 0; // for Read: what the part being read may inflate to
};

class TXlsxPackageWriter {
public:
    // Parts are written in the order added, deflated.
    void Add(const QString &name, QByteArray data);
    // Copies the reader's entry as it is stored: its compressed bytes, method and checksum go
    // over unchanged, never inflated or compressed anew. The reader must outlive Finish.
    // Throws EXlsxError when the reader has no such entry.
    void AddCopy(const TXlsxPackageReader &reader, const QString &name);
    // The zip file; throws EAppError when libzip fails.
    QByteArray Finish() const;

private:
    struct TPart {
        QString Name;
        QByteArray Data;
        const TXlsxPackageReader *From = nullptr; // a copied entry
        uint64_t Index = 0;
    };
    std::vector<TPart> m_parts;
};

// "xl/worksheets/../styles.xml" → "xl/styles.xml". A target may be absolute ("/xl/...") or
// relative to the folder of the part that refers to it. Empty when the path climbs above the
// package root or holds a backslash, a colon or an empty segment.
QString ResolvePartName(const QString &sourceFolder, const QString &target);
