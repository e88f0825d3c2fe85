#pragma once
// The parts of a package as editable XML, and the relationship and part-name helpers that
// the in-place editor and the sheet rewrite share. Parts are parsed whole (not in place, so
// the bytes may go), with document type declarations refused; a part is written back as
// UTF-8 with its own declaration kept.
#include "platform/spreadsheet/xlsxxml.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <pugixml.hpp>
#include <string_view>
#include <vector>

namespace XlsxParts {

inline const char *const PackageRelationshipsNs = "http://schemas.openxmlformats.org/package/2006/relationships";
inline const char *const RelationshipTypeBase = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
inline const char *const WorksheetContentType = "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml";
inline const char *const StylesContentType = "application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml";
inline const char *const RelationshipsContentType = "application/vnd.openxmlformats-package.relationships+xml";
inline const QString ContentTypesPart = QStringLiteral("[Content_Types].xml");

// The children of a workbook in schema order.
extern const std::vector<std::string_view> WorkbookOrder;
// The children of a styleSheet in schema order.
extern const std::vector<std::string_view> StyleSheetOrder;

struct TXmlDoc {
    pugi::xml_document Doc;
    bool Dirty = false;
};
// Throws EXlsxError for XML that does not parse, a document type declaration or no root.
std::unique_ptr<TXmlDoc> parseXml(const QByteArray &bytes, const QString &name);
QByteArray serialize(const pugi::xml_document &doc);
// The node as pugixml writes it without formatting.
QByteArray printXml(const pugi::xml_node &node);

// "xl/worksheets/sheet1.xml" -> "xl/worksheets"
QString folderOf(const QString &part);
// "xl/workbook.xml" -> "xl/_rels/workbook.xml.rels"; the package's own for an empty name.
QString relsNameOf(const QString &part);
// The target a relationship of `fromPart` writes to reach `toPart`.
QString relativeTarget(const QString &fromPart, const QString &toPart);
// Whether a relationship type ends in that word ("worksheet", "calcChain").
bool typeIs(const QString &relationshipType, const char *kind);
QByteArray prefixOf(const pugi::xml_node &node);
// The element name `local` in the namespace (and with the prefix) of `like`.
QByteArray qualified(const pugi::xml_node &like, const char *local);
QString attrText(const pugi::xml_node &node, const char *name);
void setAttr(pugi::xml_node node, const char *name, const QString &value);
int intText(const char *text, int fallback = 0);
// The child named local, created where the schema order puts it when missing.
pugi::xml_node ensureChild(pugi::xml_node parent, const char *local, const std::vector<std::string_view> &order);

struct TRelationship {
    pugi::xml_node Node;
    QString Id, Type, Target; // Target resolved to a part name; empty for external targets
};

// A package being changed part by part: the relationships and content types of its parts,
// read and changed through the parts' XML.
class TPartStore {
public:
    virtual ~TPartStore() = default;
    virtual bool Has(const QString &name) const = 0;
    virtual TXmlDoc &Xml(const QString &name) = 0; // parsed once, throws EXlsxError
    virtual void Put(const QString &name, QByteArray bytes) = 0;

    // The relationships the part's relationships part lists (none when it has none).
    std::vector<TRelationship> Relationships(const QString &part);
    // A relationship of the part to the target part, under a new id (returned); the
    // relationships part is made when missing.
    QString AddRelationship(const QString &part, const char *kind, const QString &target);
    void AddContentOverride(const QString &part, const char *type);
    // The default type of an extension, unless the package has one.
    void AddContentDefault(const QString &extension, const char *type);
    void RemoveContentOverride(const QString &part);
};

} // namespace XlsxParts
