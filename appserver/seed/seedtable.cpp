/*
 * Turns the bytes of one seed table file into a TSeedTable. The whole file is decoded as UTF-8
 * first, then cut into lines and tab-separated fields. The first line is checked as column names,
 * and each later line is unescaped into a row of the same width. Every check throws ESeedError, so
 * a file parses whole or not at all. ReadSeedTable only adds the file read, and EscapeSeedValue
 * writes the form that Unescape reads back.
 */
#include "appserver/seed/seedtable.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringDecoder>

namespace {

[[noreturn]] void Fail(const QString &fileName, int line, const QString &what)
{
    throw ESeedError(QStringLiteral("%1, line %2: %3").arg(fileName).arg(line).arg(what));
}

bool IsColumnName(const QString &name)
{
    if (name.isEmpty() || name.size() > 128)
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name[i];
        const bool letter = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_';
        const bool digit = c >= u'0' && c <= u'9';
        // Letters and underscores are allowed anywhere and digits only after the first character:
        // "_1a" and "Qty2" pass, while "2Qty", "Qty-2" and an empty name fail.
        if (!(letter || (digit && i > 0)))
            return false;
    }
    return true;
}

// Unescapes one field; nullopt for the NULL marker.
TSeedValue Unescape(QStringView field, const QString &fileName, int line, int column)
{
    // Only the whole field "\N" is NULL; the same two characters inside a longer value reach the
    // 'N' case below and fail.
    if (field == u"\\N")
        return std::nullopt;
    QString out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const QChar c = field[i];
        if (c != u'\\') {
            out += c;
            continue;
        }
        if (i + 1 >= field.size())
            Fail(fileName, line, QStringLiteral("column %1 ends with a lone backslash").arg(column));
        const QChar e = field[++i];
        switch (e.unicode()) {
        case u'\\':
            out += u'\\';
            break;
        case u't':
            out += u'\t';
            break;
        case u'n':
            out += u'\n';
            break;
        case u'r':
            out += u'\r';
            break;
        case u'N':
            // Fail never returns, so this case does not fall through into default.
            Fail(fileName, line, QStringLiteral("column %1: \\N is NULL only as the whole value").arg(column));
        default:
            Fail(fileName, line, QStringLiteral("column %1: unknown escape \\%2").arg(column).arg(e));
        }
    }
    return out;
}

} // namespace

TSeedTable ParseSeedTable(const QByteArray &utf8, const QString &fileName)
{
    if (utf8.startsWith("\xEF\xBB\xBF"))
        Fail(fileName, 1, QStringLiteral("the file starts with a byte-order mark"));
    // The whole file is decoded in one call, so hasError reports an invalid sequence anywhere in
    // it.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(utf8);
    if (decoder.hasError())
        throw ESeedError(QStringLiteral("%1: the file is not valid UTF-8").arg(fileName));
    if (text.isEmpty())
        Fail(fileName, 1, QStringLiteral("the file is empty; the first line must name the columns"));

    TSeedTable table;
    table.FileName = fileName;
    // completeBaseName drops only the last suffix: "data/Goods.tsv" gives "Goods", and "a.b.tsv"
    // gives "a.b".
    table.Name = QFileInfo(fileName).completeBaseName();

    QStringView rest(text);
    // One final line feed is dropped so the file may end with it: "A\tB\n1\t2\n" yields two lines.
    // A second trailing line feed leaves an empty last line, which fails below.
    if (rest.endsWith(u'\n'))
        rest.chop(1);
    int line = 0;
    QSet<QString> seen;
    while (true) {
        ++line;
        const qsizetype end = rest.indexOf(u'\n');
        const QStringView current = end < 0 ? rest : rest.left(end);
        if (current.contains(u'\r'))
            Fail(fileName, line, QStringLiteral("a carriage return; lines end with a line feed only, "
                                                "and a carriage return in a value is written \\r"));
        if (current.isEmpty())
            Fail(fileName, line, QStringLiteral("an empty line"));
        // split keeps empty parts, so an empty field is an empty string, not NULL, and still
        // counts toward the width: "\t" gives two fields.
        const QList<QStringView> fields = current.split(u'\t');
        if (line == 1) {
            for (const QStringView f : fields) {
                const QString name = f.toString();
                if (!IsColumnName(name))
                    Fail(fileName, line, QStringLiteral("\"%1\" is not a column name").arg(name));
                // Names are compared lower-cased, so "Code" and "code" in one header fail as a
                // duplicate, while Columns keeps the spelling as given.
                if (seen.contains(name.toLower()))
                    Fail(fileName, line, QStringLiteral("column %1 named twice").arg(name));
                seen.insert(name.toLower());
                table.Columns << name;
            }
        } else {
            // Each row must match the header width exactly; a row "1" under "A\tB" fails with "1
            // values for 2 columns".
            if (fields.size() != table.Columns.size())
                Fail(fileName, line, QStringLiteral("%1 values for %2 columns")
                                         .arg(fields.size())
                                         .arg(table.Columns.size()));
            QList<TSeedValue> row;
            row.reserve(fields.size());
            for (qsizetype c = 0; c < fields.size(); ++c)
                row.append(Unescape(fields[c], fileName, line, int(c) + 1));
            table.Rows.push_back(std::move(row));
        }
        // A negative end marks the last line; otherwise the view moves past the line feed.
        if (end < 0)
            break;
        rest = rest.mid(end + 1);
    }
    return table;
}

TSeedTable ReadSeedTable(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ESeedError(QStringLiteral("%1: cannot be read (%2)").arg(path, file.errorString()));
    return ParseSeedTable(file.readAll(), path);
}

QString EscapeSeedValue(const TSeedValue &value)
{
    if (!value)
        return QStringLiteral("\\N");
    QString out;
    out.reserve(value->size());
    for (const QChar c : *value) {
        switch (c.unicode()) {
        case u'\\':
            out += QStringLiteral("\\\\");
            break;
        case u'\t':
            out += QStringLiteral("\\t");
            break;
        case u'\n':
            out += QStringLiteral("\\n");
            break;
        case u'\r':
            out += QStringLiteral("\\r");
            break;
        default:
            out += c;
        }
    }
    return out;
}
