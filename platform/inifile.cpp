/*
 * Keeps the file as a list of lines, each with its raw bytes and, for section headers and key
 * lines, the parsed name and value. Lookups find the first header whose name matches without
 * regard to case, then scan its key lines up to the next header. Each write edits, inserts or
 * erases lines in that list, and save then rewrites the whole file from the raw bytes, so
 * untouched lines come out unchanged. A file that exists but could not be read blocks every save.
 */
#include "platform/inifile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

// Stripped only from the parsed text of the first line; the raw bytes keep it, so saving writes it
// back.
const QByteArray Utf8Bom("\xEF\xBB\xBF");

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QByteArray withoutTerminator(const QByteArray &raw)
{
    QByteArray text = raw;
    // Loops so that a "\r\n" ending and any stray carriage returns before it all go.
    while (text.endsWith('\n') || text.endsWith('\r'))
        text.chop(1);
    return text;
}

// A value or name that holds a line break would become several lines of the file.
QString singleLine(QString text)
{
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

} // namespace

TIniFile::TIniFile(const QString &fileName, TIniFileAccess access) : m_fileName(fileName), m_access(access)
{
    QFile file(fileName);
    // A missing file reads as empty and may be created later; m_unreadable is set only when the
    // file is there.
    if (!file.open(QIODevice::ReadOnly)) {
        // An existing file we cannot read must not be replaced by the few lines we would write.
        m_unreadable = file.exists();
        return;
    }
    const QByteArray content = file.readAll();
    qsizetype start = 0;
    while (start < content.size()) {
        // Each line keeps its own terminator, and a last line without one runs to the end:
        // "a=1\r\nb" gives "a=1\r\n" and "b".
        qsizetype end = content.indexOf('\n', start);
        end = end < 0 ? content.size() : end + 1;
        m_lines.push_back(parseLine(content.mid(start, end - start), m_lines.empty()));
        start = end;
    }
}

TIniFile::TLine TIniFile::parseLine(const QByteArray &raw, bool first)
{
    TLine line;
    line.raw = raw;
    QByteArray bytes = withoutTerminator(raw);
    if (first && bytes.startsWith(Utf8Bom))
        bytes.remove(0, Utf8Bom.size());
    const QString text = QString::fromUtf8(bytes).trimmed();
    if (text.startsWith(QLatin1Char('['))) {
        const qsizetype close = text.indexOf(QLatin1Char(']'));
        // Index 0 holds '[', so this only tests that ']' exists; without it the line stays Other,
        // kept but never matched, while "[]" names an empty section.
        if (close > 0) {
            line.kind = TLine::Kind::Section;
            line.name = text.mid(1, close - 1).trimmed();
        }
        return line;
    }
    if (text.startsWith(QLatin1Char(';')))
        return line;
    const qsizetype eq = text.indexOf(QLatin1Char('='));
    // A line without '=' or starting with it, such as "=x", stays Other, because a key needs a
    // name.
    if (eq > 0) {
        line.kind = TLine::Kind::Key;
        line.name = text.left(eq).trimmed();
        line.value = text.mid(eq + 1).trimmed();
    }
    return line;
}

int TIniFile::findSection(const QString &section) const
{
    for (size_t i = 0; i < m_lines.size(); ++i)
        if (m_lines[i].kind == TLine::Kind::Section && sameName(m_lines[i].name, section))
            return int(i);
    return -1;
}

int TIniFile::sectionEnd(int header) const
{
    // Blank and comment lines up to the next header belong to the section.
    size_t i = size_t(header) + 1;
    while (i < m_lines.size() && m_lines[i].kind != TLine::Kind::Section)
        ++i;
    return int(i);
}

int TIniFile::findKey(int header, const QString &key) const
{
    const int end = sectionEnd(header);
    // Keys above the first header are never found, since every search starts after a header.
    for (int i = header + 1; i < end; ++i)
        if (m_lines[size_t(i)].kind == TLine::Kind::Key && sameName(m_lines[size_t(i)].name, key))
            return i;
    return -1;
}

QString TIniFile::readString(const QString &section, const QString &key, const QString &defaultValue) const
{
    const int header = findSection(section);
    if (header < 0)
        return defaultValue;
    const int at = findKey(header, key);
    return at < 0 ? defaultValue : m_lines[size_t(at)].value;
}

bool TIniFile::sectionExists(const QString &section) const
{
    return findSection(section) >= 0;
}

bool TIniFile::valueExists(const QString &section, const QString &key) const
{
    const int header = findSection(section);
    return header >= 0 && findKey(header, key) >= 0;
}

QStringList TIniFile::readSections() const
{
    QStringList names;
    // A section header repeated later is listed once; lookups only ever use the first.
    for (const TLine &line : m_lines)
        if (line.kind == TLine::Kind::Section && !names.contains(line.name, Qt::CaseInsensitive))
            names.append(line.name);
    return names;
}

QStringList TIniFile::readSection(const QString &section) const
{
    QStringList keys;
    const int header = findSection(section);
    if (header < 0)
        return keys;
    const int end = sectionEnd(header);
    for (int i = header + 1; i < end; ++i)
        if (m_lines[size_t(i)].kind == TLine::Kind::Key)
            keys.append(m_lines[size_t(i)].name);
    return keys;
}

// New lines follow the file's own line ending; a new file uses the platform's.
QByteArray TIniFile::lineBreak() const
{
    // The first terminated line decides: "a=1\r\n" makes every new line end in "\r\n".
    for (const TLine &line : m_lines)
        if (line.raw.endsWith('\n'))
            return line.raw.endsWith("\r\n") ? QByteArray("\r\n") : QByteArray("\n");
    return QByteArray("\n");
}

void TIniFile::writeString(const QString &section, const QString &key, const QString &rawValue)
{
    const QString value = singleLine(rawValue);
    const QByteArray eol = lineBreak();
    int header = findSection(section);
    if (header < 0) {
        // Without this the new header would join the unterminated last line.
        if (!m_lines.empty() && !m_lines.back().raw.endsWith('\n'))
            m_lines.back().raw.append(eol);
        // Passing m_lines.empty() marks a header written into an empty list as the file's first
        // line.
        m_lines.push_back(parseLine("[" + singleLine(section).toUtf8() + "]" + eol, m_lines.empty()));
        header = int(m_lines.size()) - 1;
    }
    const int at = findKey(header, key);
    if (at >= 0) {
        // Keep the key as the file spells it, and the line's own terminator.
        TLine &line = m_lines[size_t(at)];
        const QByteArray old = line.raw;
        const qsizetype eq = old.indexOf('=');
        const QByteArray terminator = old.mid(withoutTerminator(old).size());
        line = parseLine(old.left(eq + 1) + value.toUtf8() + terminator, at == 0);
    } else {
        // After the last key of the section, so blank lines before the next section stay there.
        int insertAt = header + 1;
        const int end = sectionEnd(header);
        for (int i = header + 1; i < end; ++i)
            if (m_lines[size_t(i)].kind == TLine::Kind::Key)
                insertAt = i + 1;
        // The line before the insertion point may be the file's unterminated last line.
        if (!m_lines[size_t(insertAt - 1)].raw.endsWith('\n'))
            m_lines[size_t(insertAt - 1)].raw.append(eol);
        m_lines.insert(m_lines.begin() + insertAt,
                       parseLine(singleLine(key).toUtf8() + "=" + value.toUtf8() + eol, false));
    }
    save();
}

void TIniFile::deleteKey(const QString &section, const QString &key)
{
    const int header = findSection(section);
    const int at = header < 0 ? -1 : findKey(header, key);
    if (at < 0)
        return;
    // Only the first matching key goes; a later duplicate then becomes the one read.
    m_lines.erase(m_lines.begin() + at);
    save();
}

void TIniFile::eraseSection(const QString &section)
{
    const int header = findSection(section);
    if (header < 0)
        return;
    // Removes the header and every line up to the next header, comments and blanks included; a
    // later section of the same name remains.
    m_lines.erase(m_lines.begin() + header, m_lines.begin() + sectionEnd(header));
    save();
}

void TIniFile::save() const
{
    const QFileInfo info(m_fileName);
    const bool existed = info.exists();
    // Checked before anything is opened, so an unreadable file is never truncated.
    if (m_unreadable)
        throw EIniFileError(QStringLiteral("Unable to write to ") + m_fileName,
                            QStringLiteral("unreadable file"));
    // Replacing the file through a rename would get round its own read-only flag.
    if (existed && !info.isWritable())
        throw EIniFileError(QStringLiteral("Unable to write to ") + m_fileName,
                            QStringLiteral("read-only file"));
    // QSaveFile writes to a temporary file, and commit renames it over the old one.
    QSaveFile file(m_fileName);
    // A file in a folder we may not create files in can still be rewritten in place.
    file.setDirectWriteFallback(true);
    bool ok = file.open(QIODevice::WriteOnly);
    if (ok) {
        // OwnerOnly tightens the file to 0600 on every save; Shared copies an existing file's
        // permissions to the replacement and leaves a new file the defaults.
        if (m_access == TIniFileAccess::OwnerOnly)
            ok = file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        else if (existed)
            ok = file.setPermissions(info.permissions());
    }
    // Stops at the first short write.
    for (size_t i = 0; ok && i < m_lines.size(); ++i)
        ok = file.write(m_lines[i].raw) == m_lines[i].raw.size();
    if (ok)
        ok = file.commit();
    else
        file.cancelWriting();
    if (!ok)
        throw EIniFileError(QStringLiteral("Unable to write to ") + m_fileName, file.errorString());
}
