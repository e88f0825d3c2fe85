#pragma once
// Ini files: "[Section]" lines, each followed by "Key=Value" lines. We read and write them
// ourselves rather than through QSettings, which rewrites the whole file, turns "5001,5002"
// into a list, escapes text and invents a "General" section. Here:
//  - lines we do not change stay byte for byte (comments, blank lines, other programs' keys);
//  - section and key names compare without regard to letter case; the first match wins;
//  - blanks around names and values are ignored when reading;
//  - files are UTF-8 (a leading byte-order mark is tolerated and kept);
//  - every write goes to disk at once, through a temporary file renamed over the old one.
#include "platform/errors.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

// A write the file system refused; the message is "Unable to write to " + the file name.
class EIniFileError : public EAppError {
public:
    using EAppError::EAppError;
};

// Who may read a file we write.
enum class TIniFileAccess {
    Shared,    // an existing file keeps its permissions; a new one gets the usual ones
    OwnerOnly, // mode 0600, also tightened on an existing file: files holding remembered secrets
};

class TIniFile {
public:
    // Reads the file now; a missing or unreadable file reads as empty.
    explicit TIniFile(const QString &fileName, TIniFileAccess access = TIniFileAccess::Shared);

    const QString &fileName() const { return m_fileName; }

    QString readString(const QString &section, const QString &key, const QString &defaultValue = {}) const;
    bool sectionExists(const QString &section) const;
    bool valueExists(const QString &section, const QString &key) const;
    QStringList readSections() const;                      // in file order, each once
    QStringList readSection(const QString &section) const; // key names in file order

    // Sets the value and saves the file; creates section and key when missing. Line breaks in
    // the value would split it into lines that read as other keys, so they become blanks.
    // Throws EIniFileError when the file cannot be written.
    void writeString(const QString &section, const QString &key, const QString &value);
    // Removes one key (nothing when absent) or a section with all its lines, and saves.
    void deleteKey(const QString &section, const QString &key);
    void eraseSection(const QString &section);

private:
    struct TLine {
        QByteArray raw; // the line's bytes with its terminator, exactly as read
        enum class Kind { Other, Section, Key } kind = Kind::Other;
        QString name;  // section name or key name, trimmed
        QString value; // key lines: the trimmed value
    };
    static TLine parseLine(const QByteArray &raw, bool first);
    int findSection(const QString &section) const; // index of the header line, or -1
    int sectionEnd(int header) const;              // index of the next header, or the line count
    int findKey(int header, const QString &key) const;
    QByteArray lineBreak() const;
    void save() const;

    QString m_fileName;
    TIniFileAccess m_access;
    bool m_unreadable = false; // the file exists but could not be read: never overwrite it
    std::vector<TLine> m_lines;
};
