#include "platform/spreadsheet/xlsxxml.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

namespace XlsxXml {

const char *LocalName(const char *name)
{
    const char *colon = std::strchr(name, ':');
    return colon ? colon + 1 : name;
}

bool IsNamed(const pugi::xml_node &node, const char *name)
{
    if (node.type() != pugi::node_element)
        return false;
    const char *full = node.name();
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
        if ((local != full) == prefixed && std::strcmp(local, name) == 0)
            return a;
    }
    return {};
}

bool ParseInt(const char *text, long long &out)
{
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
    return v == "1" || v == "true" || v == "on";
}

} // namespace XlsxXml

using namespace XlsxXml;

TXmlPart::TXmlPart(QByteArray bytes, const QString &name) : m_bytes(std::move(bytes)), m_name(name)
{
    const unsigned flags = pugi::parse_default | pugi::parse_ws_pcdata_single | pugi::parse_doctype;
    const pugi::xml_parse_result result =
        m_doc.load_buffer_inplace(m_bytes.data(), size_t(m_bytes.size()), flags, pugi::encoding_auto);
    if (!result)
        throw EXlsxError(QStringLiteral("Bad XML: %1").arg(QString::fromUtf8(result.description())), name,
                         qint64(result.offset));
    for (pugi::xml_node n = m_doc.first_child(); n; n = n.next_sibling())
        if (n.type() == pugi::node_doctype)
            throw EXlsxError(QStringLiteral("Document type declarations are not allowed"), name);
}

pugi::xml_node TXmlPart::Root(const char *expected) const
{
    const pugi::xml_node root = m_doc.document_element();
    if (!IsNamed(root, expected))
        throw EXlsxError(QStringLiteral("The root element is not %1").arg(QString::fromLatin1(expected)), m_name);
    return root;
}
