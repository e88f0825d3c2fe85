/*
 * Helpers the .xlsx reader and writer use on XML: name matching that ignores the namespace prefix,
 * strict locale-free number parsing, the _xHHHH_ text escapes in both directions and markup
 * escaping for written text. TXmlPart parses one part in place and refuses document type
 * declarations. The lookup helpers are linear scans over a node's children or attributes, and they
 * return a null pugixml node or attribute when nothing matches.
 */
#include "platform/spreadsheet/xlsxxml.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

namespace XlsxXml {

const char *LocalName(const char *name)
{
    // Only the first colon splits, and a name without one is its own local name.
    const char *colon = std::strchr(name, ':');
    return colon ? colon + 1 : name;
}

bool IsNamed(const pugi::xml_node &node, const char *name)
{
    if (node.type() != pugi::node_element)
        return false;
    const char *full = node.name();
    // A prefixed query such as "x:row" still matches by the full name, and an unprefixed one
    // matches under any prefix.
    return std::strcmp(full, name) == 0 || std::strcmp(LocalName(full), name) == 0;
}

pugi::xml_node Child(const pugi::xml_node &node, const char *name)
{
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling())
        if (IsNamed(c, name))
            return c;
    return {};
}

pugi::xml_attribute Attribute(const pugi::xml_node &node, const char *name, bool prefixed)
{
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
        const char *full = a.name();
        const char *local = LocalName(full);
        // The prefixed flag must agree with whether the name has a colon. With prefixed set,
        // "r:id" is found and a plain "id" is not; without it, only the plain one is found.
        if ((local != full) == prefixed && std::strcmp(local, name) == 0)
            return a;
    }
    return {};
}

bool ParseInt(const char *text, long long &out)
{
    // Only spaces are trimmed, not tabs or newlines. from_chars takes a leading minus but no plus,
    // so "+5" fails, and a value past the long long range reports an error and gives false.
    std::string_view s(text);
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    if (s.empty())
        return false;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

bool ParseDouble(const char *text, double &out)
{
    std::string_view s(text);
    // Leading spaces and plus signs are both dropped, since from_chars rejects a plus. from_chars
    // also reads "inf" and "nan", which isfinite then refuses, and an out-of-range value such as
    // 1e999 fails through its error code.
    while (!s.empty() && (s.front() == ' ' || s.front() == '+'))
        s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    if (s.empty())
        return false;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size() && std::isfinite(out);
}

bool IsTrue(const pugi::xml_attribute &a, bool absent)
{
    if (!a)
        return absent;
    const std::string_view v(a.value());
    // Case matters: "TRUE" and "yes" count as false.
    return v == "1" || v == "true" || v == "on";
}

namespace {

bool isHexDigit(QChar c)
{
    const ushort u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'F') || (u >= 'a' && u <= 'f');
}

bool needsEscape(QChar c)
{
    const ushort u = c.unicode();
    // Tab and newline pass; carriage return, every other control character below 0x20, U+FFFE and
    // U+FFFF are escaped.
    return (u < 0x20 && u != u'\t' && u != u'\n') || u == 0xFFFE || u == 0xFFFF;
}

// "_xHHHH_" at position i: the shape a reader takes for an escaped character.
bool escapeShapeAt(const QString &text, qsizetype i)
{
    // Needs all seven characters: _, x, four hex digits in either case, and _.
    if (i + 7 > text.size() || text[i] != u'_' || text[i + 1] != u'x' || text[i + 6] != u'_')
        return false;
    for (qsizetype k = i + 2; k < i + 6; ++k)
        if (!isHexDigit(text[k]))
            return false;
    return true;
}

} // namespace

// Characters XML cannot carry go as "_xHHHH_", and so does the "_" that would begin such a
// shape in the written text, so that a reader does not take it for an escape; any other "_"
// ("box_x1") is written as it is.
QString EncodeTextEscapes(const QString &text)
{
    QString out;
    bool changed = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A "_" begins the shape when "xHHHH" follows and, after them, a "_" or a character
        // written as an escape: an escape begins with "_" too ("_x000D" + \x01).
        const bool lookalike = c == u'_' && i + 6 < text.size() && text[i + 1] == u'x' && isHexDigit(text[i + 2]) &&
                               isHexDigit(text[i + 3]) && isHexDigit(text[i + 4]) && isHexDigit(text[i + 5]) &&
                               (text[i + 6] == u'_' || needsEscape(text[i + 6]));
        // For example, "_x0041_" is written "_x005F_x0041_": a reader turns "_x005F_" back into
        // "_" and leaves "x0041_" as text. "box_x1" and "_x004G_" stay as they are.
        if (needsEscape(c) || lookalike) {
            // The copy starts only at the first change, so text that needs none is returned as it
            // came.
            if (!changed) {
                out = text.left(i);
                changed = true;
            }
            // The code unit goes in four upper-case hex digits; a QChar holds at most 0xFFFF, so
            // four always suffice. Surrogates are not escaped and pass through as they are.
            out += QStringLiteral("_x") + QString::number(c.unicode(), 16).toUpper().rightJustified(4, u'0') + u'_';
        } else if (changed) {
            out += c;
        }
    }
    return changed ? out : text;
}

void AppendXmlEscaped(QByteArray &out, const QString &text)
{
    // Scans the UTF-8 bytes. The four markup characters are ASCII and never occur inside a
    // multibyte sequence, so no character is split.
    const QByteArray utf8 = text.toUtf8();
    // Runs without a character to escape go in one piece.
    const char *run = utf8.constData();
    const char *const end = run + utf8.size();
    for (const char *p = run; p != end; ++p) {
        const char *entity = nullptr;
        switch (*p) {
        case '&': entity = "&amp;"; break;
        case '<': entity = "&lt;"; break;
        case '>': entity = "&gt;"; break;
        case '"': entity = "&quot;"; break;
        default: continue;
        }
        out.append(run, p - run);
        out += entity;
        run = p + 1;
    }
    out.append(run, end - run);
}

// Text of the package's string type: "_xHHHH_" stands for the character HHHH.
QString DecodeTextEscapes(QString text)
{
    // After a replacement the search resumes one past the decoded character, so that character is
    // never read again as the start of a shape: "_x005F_x0041_" decodes to "_x0041_", not "A". The
    // loop stops once fewer than seven characters remain from a candidate.
    qsizetype from = text.indexOf(QLatin1String("_x"));
    while (from >= 0 && from + 7 <= text.size()) {
        if (escapeShapeAt(text, from)) {
            text.replace(from, 7, QChar(text.mid(from + 2, 4).toUShort(nullptr, 16)));
            from = text.indexOf(QLatin1String("_x"), from + 1);
        } else {
            from = text.indexOf(QLatin1String("_x"), from + 2);
        }
    }
    return text;
}

} // namespace XlsxXml

using namespace XlsxXml;

TXmlPart::TXmlPart(QByteArray bytes, const QString &name) : m_bytes(std::move(bytes)), m_name(name)
{
    // parse_ws_pcdata_single keeps a whitespace-only text that is an element's only child, such as
    // a cell text made of blanks. parse_doctype keeps the declaration as a node, so the loop below
    // can find and refuse it.
    const unsigned flags = pugi::parse_default | pugi::parse_ws_pcdata_single | pugi::parse_doctype;
    // Parsing in place makes the document point into m_bytes. m_bytes is declared before m_doc, so
    // it is built first and destroyed last.
    const pugi::xml_parse_result result =
        m_doc.load_buffer_inplace(m_bytes.data(), size_t(m_bytes.size()), flags, pugi::encoding_auto);
    if (!result)
        throw EXlsxError(QStringLiteral("Bad XML: %1").arg(QString::fromUtf8(result.description())), name,
                         qint64(result.offset));
    // A document type declaration can only sit among the document's top-level children, so only
    // those are checked.
    for (pugi::xml_node n = m_doc.first_child(); n; n = n.next_sibling())
        if (n.type() == pugi::node_doctype)
            throw EXlsxError(QStringLiteral("Document type declarations are not allowed"), name);
}

pugi::xml_node TXmlPart::Root(const char *expected) const
{
    // An empty document gives a null element, which IsNamed rejects, so it throws too.
    const pugi::xml_node root = m_doc.document_element();
    if (!IsNamed(root, expected))
        throw EXlsxError(QStringLiteral("The root element is not %1").arg(QString::fromLatin1(expected)), m_name);
    return root;
}
