#pragma once
// The XML side of the .xlsx reader: parts parsed with pugixml, in place, with document type
// declarations refused (so no entity is ever defined, let alone expanded), and the small
// helpers that find elements and attributes by their local name, since a part may bind the
// spreadsheet namespace to any prefix ("x:row"). Numbers are parsed without locale.
#include "platform/spreadsheet/xlsxlimits.h"

#include <QByteArray>
#include <QString>
#include <pugixml.hpp>

namespace XlsxXml {

const char *LocalName(const char *name); // "x:row" → "row"
bool IsNamed(const pugi::xml_node &node, const char *name);
pugi::xml_node Child(const pugi::xml_node &node, const char *name);
// An attribute by its local name; with prefixed, only one that carries a prefix ("r:id").
pugi::xml_attribute Attribute(const pugi::xml_node &node, const char *name, bool prefixed = false);
// Whole text only, blanks around allowed; doubles must be finite.
bool ParseInt(const char *text, long long &out);
bool ParseDouble(const char *text, double &out);
// "1", "true" or "on"; absent gives the default.
bool IsTrue(const pugi::xml_attribute &a, bool absent);

// Texts of the package's string type carry characters XML cannot hold as "_xHHHH_";
// EncodeTextEscapes writes them so, DecodeTextEscapes reads them back.
QString EncodeTextEscapes(const QString &text);
QString DecodeTextEscapes(QString text);
// Appends the text as UTF-8 with the XML markup characters (& < > ") escaped.
void AppendXmlEscaped(QByteArray &out, const QString &text);

} // namespace XlsxXml

// One parsed XML part. Throws EXlsxError for XML that does not parse (with the byte offset)
// and for a document type declaration.
class TXmlPart {
public:
    TXmlPart(QByteArray bytes, const QString &name);
    // The root element, which must have the expected local name.
    pugi::xml_node Root(const char *expected) const;

private:
    QByteArray m_bytes; // parsed in place: the document points into it
    pugi::xml_document m_doc;
    QString m_name;
};
