/*
 * Gives the package's parts an editable XML form and supplies the part-name and relationship
 * helpers built on it. Parts are parsed with comments, processing instructions and whitespace-only
 * text kept, and documents declaring a type are refused. They are written back as UTF-8 under a
 * fresh declaration. TPartStore reads and extends relationships parts and "[Content_Types].xml"
 * through Xml(). Each change sets Dirty on the document it touched.
 */
#include "platform/spreadsheet/xlsxpartxml.h"

#include "platform/spreadsheet/xlsxpackage.h"

#include <QSet>
#include <QStringList>
#include <algorithm>
#include <climits>
#include <cstring>

using namespace XlsxXml;

namespace XlsxParts {

QString folderOf(const QString &part)
{
    // A name without a slash lies at the package root, so its folder is empty: "workbook.xml"
    // gives "".
    const qsizetype slash = part.lastIndexOf(u'/');
    return slash < 0 ? QString() : part.left(slash);
}

QString relsNameOf(const QString &part)
{
    // "xl/worksheets/sheet1.xml" gives "xl/worksheets/_rels/sheet1.xml.rels"; a root part "a.xml"
    // gives "_rels/a.xml.rels", and an empty name gives "_rels/.rels".
    const qsizetype slash = part.lastIndexOf(u'/');
    return slash < 0 ? QStringLiteral("_rels/") + part + QStringLiteral(".rels")
                     : part.left(slash) + QStringLiteral("/_rels/") + part.mid(slash + 1) + QStringLiteral(".rels");
}

// The target a relationship of `fromPart` writes to reach `toPart`.
QString relativeTarget(const QString &fromPart, const QString &toPart)
{
    const QStringList from = folderOf(fromPart).split(u'/', Qt::SkipEmptyParts);
    const QStringList to = toPart.split(u'/', Qt::SkipEmptyParts);
    qsizetype common = 0;
    // The limit common + 1 < to.size() keeps the target's file name out of the shared prefix. From
    // "xl/worksheets/sheet1.xml" to "xl/drawings/drawing1.xml": from is [xl, worksheets] and to is
    // [xl, drawings, drawing1.xml]. common stops at 1, so the result is
    // "../drawings/drawing1.xml".
    while (common < from.size() && common + 1 < to.size() && from[common] == to[common])
        ++common;
    QStringList parts;
    for (qsizetype i = common; i < from.size(); ++i)
        parts << QStringLiteral("..");
    for (qsizetype i = common; i < to.size(); ++i)
        parts << to[i];
    return parts.join(u'/');
}

bool typeIs(const QString &relationshipType, const char *kind)
{
    // Transitional and strict packages differ in the base of the type, never in its last word.
    return relationshipType.endsWith(u'/' + QLatin1String(kind));
}

// The prefix keeps its colon ("x:row" gives "x:"), and an unprefixed name gives an empty prefix.
// qualified can therefore concatenate without adding a separator.
QByteArray prefixOf(const pugi::xml_node &node)
{
    const char *full = node.name();
    const char *colon = std::strchr(full, ':');
    return colon ? QByteArray(full, int(colon - full + 1)) : QByteArray();
}

// The element name `local` in the namespace (and with the prefix) of `like`.
QByteArray qualified(const pugi::xml_node &like, const char *local)
{
    return prefixOf(like) + local;
}

QString attrText(const pugi::xml_node &node, const char *name)
{
    return QString::fromUtf8(node.attribute(name).value());
}

void setAttr(pugi::xml_node node, const char *name, const QString &value)
{
    pugi::xml_attribute a = node.attribute(name);
    if (!a)
        a = node.append_attribute(name);
    a.set_value(value.toUtf8().constData());
}

// Falls back when ParseInt rejects the text or its value does not fit an int.
int intText(const char *text, int fallback)
{
    long long v = 0;
    if (!ParseInt(text, v) || v < INT_MIN || v > INT_MAX)
        return fallback;
    return int(v);
}

// The child named local, created where the schema order puts it when missing.
pugi::xml_node ensureChild(pugi::xml_node parent, const char *local, const std::vector<std::string_view> &order)
{
    if (pugi::xml_node c = Child(parent, local))
        return c;
    const auto position = [&](const pugi::xml_node &n) -> std::ptrdiff_t {
        const auto it = std::find(order.begin(), order.end(), std::string_view(LocalName(n.name())));
        return it == order.end() ? -1 : it - order.begin();
    };
    // own is the requested name's schema index, or order.size() when the name is not listed.
    // position gives -1 for children not in the order, so those never push the new element ahead
    // of them. Adding "definedNames" (index 8) to a workbook holding "sheets" (5) and "calcPr" (9)
    // inserts it before calcPr. With no later known child it is appended.
    const std::ptrdiff_t own = std::find(order.begin(), order.end(), std::string_view(local)) - order.begin();
    const QByteArray name = qualified(parent, local);
    for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling()) {
        if (c.type() == pugi::node_element && position(c) > own)
            return parent.insert_child_before(name.constData(), c);
    }
    return parent.append_child(name.constData());
}


std::unique_ptr<TXmlDoc> parseXml(const QByteArray &bytes, const QString &name)
{
    auto doc = std::make_unique<TXmlDoc>();
    // parse_full keeps doctype nodes, so the check below can see them. parse_ws_pcdata keeps
    // whitespace-only text (as in xml:space="preserve" cells), so it survives a round trip.
    const unsigned flags = pugi::parse_full | pugi::parse_ws_pcdata;
    const pugi::xml_parse_result result =
        doc->Doc.load_buffer(bytes.constData(), size_t(bytes.size()), flags, pugi::encoding_auto);
    if (!result)
        throw EXlsxError(QStringLiteral("Bad XML: %1").arg(QString::fromUtf8(result.description())), name,
                         qint64(result.offset));
    for (pugi::xml_node n = doc->Doc.first_child(); n; n = n.next_sibling())
        if (n.type() == pugi::node_doctype)
            throw EXlsxError(QStringLiteral("Document type declarations are not allowed"), name);
    if (!doc->Doc.document_element())
        throw EXlsxError(QStringLiteral("The part has no root element"), name);
    return doc;
}

QByteArray printXml(const pugi::xml_node &node)
{
    struct TWriter : pugi::xml_writer {
        QByteArray Out;
        void write(const void *data, size_t size) override { Out.append(static_cast<const char *>(data), qsizetype(size)); }
    } writer;
    // No indentation or line breaks are added, so the node's text nodes come out exactly as
    // parsed.
    node.print(writer, "", pugi::format_raw, pugi::encoding_utf8);
    return writer.Out;
}

QByteArray serialize(const pugi::xml_document &doc)
{
    // The part is written as UTF-8 whatever its own declaration said, so the declaration is
    // always ours; a part written twice comes out the same.
    QByteArray out = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
    // Comments and processing instructions outside the root are kept in their order. Only the old
    // declaration is dropped.
    for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling())
        if (n.type() != pugi::node_declaration)
            out += printXml(n);
    return out;
}

// The children of a workbook in schema order.
extern const std::vector<std::string_view> WorkbookOrder = {
    "fileVersion", "fileSharing", "workbookPr", "workbookProtection", "bookViews", "sheets",
    "functionGroups", "externalReferences", "definedNames", "calcPr", "oleSize", "customWorkbookViews",
    "pivotCaches", "smartTagPr", "smartTagTypes", "webPublishing", "fileRecoveryPr", "webPublishObjects",
    "extLst"};

// The children of a styleSheet in schema order.
extern const std::vector<std::string_view> StyleSheetOrder = {"numFmts", "fonts", "fills", "borders", "cellStyleXfs",
                                                       "cellXfs", "cellStyles", "dxfs", "tableStyles", "colors",
                                                       "extLst"};

std::vector<TRelationship> TPartStore::Relationships(const QString &part)
{
    std::vector<TRelationship> out;
    const QString relsName = relsNameOf(part);
    if (!Has(relsName))
        return out;
    const QString folder = folderOf(part);
    // Targets are resolved against the folder of the source part, not the folder of the "_rels"
    // part. An external target is left empty because it names no part.
    for (pugi::xml_node n = Xml(relsName).Doc.document_element().first_child(); n; n = n.next_sibling()) {
        if (!IsNamed(n, "Relationship"))
            continue;
        TRelationship r;
        // The node is kept so a caller can change or remove this relationship in place.
        r.Node = n;
        r.Id = attrText(n, "Id");
        r.Type = attrText(n, "Type");
        if (attrText(n, "TargetMode") != QLatin1String("External"))
            r.Target = ResolvePartName(folder, attrText(n, "Target"));
        out.push_back(r);
    }
    return out;
}

QString TPartStore::AddRelationship(const QString &part, const char *kind, const QString &target)
{
    const QString relsName = relsNameOf(part);
    if (!Has(relsName)) {
        // A new relationships part starts empty. The "rels" extension is registered only when the
        // package lacks a default for it.
        Put(relsName, QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<Relationships xmlns=\"") +
                          PackageRelationshipsNs + "\"/>");
        AddContentDefault(QStringLiteral("rels"), RelationshipsContentType);
    }
    TXmlDoc &rels = Xml(relsName);
    pugi::xml_node root = rels.Doc.document_element();
    QSet<QString> used;
    for (pugi::xml_node n = root.first_child(); n; n = n.next_sibling())
        if (IsNamed(n, "Relationship"))
            used.insert(attrText(n, "Id"));
    // Numbering starts just past the count of ids in use and climbs past any taken one. With rId1
    // and rId3 present it starts at 3, finds it taken, and returns rId4.
    int number = int(used.size()) + 1;
    while (used.contains(QStringLiteral("rId%1").arg(number)))
        ++number;
    const QString id = QStringLiteral("rId%1").arg(number);
    pugi::xml_node n = root.append_child(qualified(root, "Relationship").constData());
    setAttr(n, "Id", id);
    // The type is built on the transitional base, and typeIs matches it whatever the base.
    setAttr(n, "Type", QLatin1String(RelationshipTypeBase) + QLatin1String(kind));
    setAttr(n, "Target", relativeTarget(part, target));
    rels.Dirty = true;
    return id;
}

void TPartStore::AddContentOverride(const QString &part, const char *type)
{
    TXmlDoc &types = Xml(ContentTypesPart);
    pugi::xml_node root = types.Doc.document_element();
    pugi::xml_node n = root.append_child(qualified(root, "Override").constData());
    // Content types name parts from the package root with a leading slash, while part names here
    // carry none.
    setAttr(n, "PartName", u'/' + part);
    setAttr(n, "ContentType", QString::fromLatin1(type));
    types.Dirty = true;
}

void TPartStore::AddContentDefault(const QString &extension, const char *type)
{
    TXmlDoc &types = Xml(ContentTypesPart);
    pugi::xml_node root = types.Doc.document_element();
    pugi::xml_node firstOverride;
    for (pugi::xml_node n = root.first_child(); n; n = n.next_sibling()) {
        // Extensions compare case-insensitively, so an existing "RELS" default counts as present
        // and nothing is added.
        if (IsNamed(n, "Default") && attrText(n, "Extension").compare(extension, Qt::CaseInsensitive) == 0)
            return;
        if (!firstOverride && IsNamed(n, "Override"))
            firstOverride = n;
    }
    const QByteArray name = qualified(root, "Default");
    // The new Default goes before the first Override, so Defaults stay grouped ahead of Overrides.
    // It is appended only when there are no Overrides.
    pugi::xml_node n = firstOverride ? root.insert_child_before(name.constData(), firstOverride)
                                     : root.append_child(name.constData());
    setAttr(n, "Extension", extension);
    setAttr(n, "ContentType", QString::fromLatin1(type));
    types.Dirty = true;
}


void TPartStore::RemoveContentOverride(const QString &part)
{
    if (!Has(ContentTypesPart))
        return;
    TXmlDoc &types = Xml(ContentTypesPart);
    pugi::xml_node root = types.Doc.document_element();
    for (pugi::xml_node n = root.first_child(); n;) {
        // next is taken before removal because a removed node no longer leads to its sibling.
        // Every matching Override is removed, and names compare case-insensitively.
        const pugi::xml_node next = n.next_sibling();
        if (IsNamed(n, "Override") && attrText(n, "PartName").compare(u'/' + part, Qt::CaseInsensitive) == 0) {
            root.remove_child(n);
            types.Dirty = true;
        }
        n = next;
    }
}

} // namespace XlsxParts
