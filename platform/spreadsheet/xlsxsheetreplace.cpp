/*
 * Writes given worksheets into an existing .xlsx package and returns the whole new package. A
 * given sheet replaces the cells of the sheet with the same name, matched case-insensitively, or,
 * if none matches, is inserted before the active sheet. TRewrite acts as a TPartStore over the
 * zip: it keeps parsed XML parts, new bytes and removed names, all keyed by lower-case part name.
 * Construction finds the workbook and styles parts, then PutSheet runs once per sheet. Finish
 * drops the calculation chain, appends the styles the new sheets need and writes the original
 * entries in order followed by the new ones, so it must be called last. The file wrapper refuses a
 * workbook that has a lock file and writes through QSaveFile, so the original file is replaced
 * only on commit.
 */
#include "platform/spreadsheet/xlsxsheetreplace.h"

#include "platform/errors.h"
#include "platform/spreadsheet/xlsxpackage.h"
#include "platform/spreadsheet/xlsxpartxml.h"
#include "platform/spreadsheet/xlsxsheetwriter.h"
#include "platform/spreadsheet/xlsxxml.h"

#include <QByteArrayMatcher>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>

#include <algorithm>
#include <map>

using namespace XlsxXml;
using namespace XlsxParts;

namespace {

const char *const DrawingContentType = "application/vnd.openxmlformats-officedocument.drawing+xml";

// A function-local static, so the hook set by SetWorkbookRewriteBeforeRename is shared by all
// rewrites; an empty function means no hook.
std::function<void()> &beforeRenameHook()
{
    static std::function<void()> hook;
    return hook;
}

// Part names compare case-insensitively, so every map and set here uses this key, while the
// original spelling is kept for writing.
QString lowerKey(const QString &name)
{
    return name.toLower();
}

// The package being rewritten: entries read from the file's zip, changed parts held as XML
// documents or new bytes; whatever is neither is copied as stored.
class TRewrite : public TPartStore {
public:
    // The workbook part has to be known before prepareStyles, which reads the workbook's
    // relationships. An empty source name means the package root's relationships, as
    // referencedParts also derives for "_rels/.rels".
    explicit TRewrite(const QByteArray &bytes) : m_reader(bytes, TXlsxReadLimits())
    {
        for (const TRelationship &r : Relationships(QString()))
            if (typeIs(r.Type, "officeDocument") && Has(r.Target)) {
                m_workbookPart = r.Target;
                break;
            }
        if (m_workbookPart.isEmpty())
            throw EXlsxError(QStringLiteral("The package holds no workbook"));
        if (!IsNamed(workbookRoot(), "workbook"))
            throw EXlsxError(QStringLiteral("The root element is not workbook"), m_workbookPart);
        if (!Has(ContentTypesPart))
            throw EXlsxError(QStringLiteral("The package has no content types"));
        prepareStyles();
    }

    void PutSheet(const TWorksheet &sheet);
    QByteArray Finish();

private:
    // ---- entries
    bool Has(const QString &name) const override
    {
        const QString key = lowerKey(name);
        return !m_removed.contains(key) && (m_reader.Contains(name) || m_added.contains(key));
    }
    // Parses on first use and caches the result. Bytes from a Put take precedence over the zip, so
    // a part put earlier is parsed from its new bytes. The returned reference stays valid until
    // Put or remove erases that entry.
    TXmlDoc &Xml(const QString &name) override
    {
        const QString key = lowerKey(name);
        auto it = m_docs.find(key);
        if (it == m_docs.end()) {
            const auto added = m_added.find(key);
            const QByteArray bytes = added != m_added.end() ? added->second : m_reader.Read(name);
            it = m_docs.emplace(key, parseXml(bytes, name)).first;
        }
        return *it->second;
    }
    // Drops any parsed document so a later Xml call reads the new bytes. m_addedOrder records each
    // name new to the package once, for Finish to write after the original entries.
    void Put(const QString &name, QByteArray bytes) override
    {
        const QString key = lowerKey(name);
        m_removed.remove(key);
        m_docs.erase(key);
        if (!m_added.contains(key) && !m_reader.Contains(name))
            m_addedOrder << name;
        m_added[key] = std::move(bytes);
    }
    // Marks the name removed and drops its parsed and new bytes; a later Put of the same name
    // brings it back.
    void remove(const QString &name)
    {
        const QString key = lowerKey(name);
        m_removed.insert(key);
        m_docs.erase(key);
        m_added.erase(key);
    }
    // The first n counting from 1 whose name is unused: with drawing1.xml taken and drawing2.xml
    // free, "drawing%1.xml" gives drawing2.xml.
    QString freeName(const QString &pattern) const
    {
        for (int n = 1;; ++n)
            if (!Has(pattern.arg(n)))
                return pattern.arg(n);
    }
    pugi::xml_node workbookRoot() { return Xml(m_workbookPart).Doc.document_element(); }

    // ---- steps
    void prepareStyles();
    void appendStyles();
    void dropCalculationChain();
    void addDrawing(const QString &sheetPart, const TWorksheet &sheet);
    void dropOwnParts(const QString &part);
    QSet<QString> referencedParts();
    std::map<int, double> columnWidthsOf(const QString &sheetPart);

    TXlsxPackageReader m_reader;
    // Only documents marked Dirty are serialised by Finish; the others are copied or written from
    // m_added.
    std::map<QString, std::unique_ptr<TXmlDoc>> m_docs; // lower-case name → parsed part
    std::map<QString, QByteArray> m_added;              // lower-case name → new bytes
    QStringList m_addedOrder;
    QSet<QString> m_removed;
    QString m_workbookPart, m_stylesPart;
    std::unique_ptr<TXlsxStyleWriter> m_styles;
    // Checked by PutSheet, so the same name given twice in one rewrite throws instead of being
    // written twice.
    QSet<QString> m_written; // lower-case names of the sheets put so far
};

int countChildren(const pugi::xml_node &list, const char *name)
{
    int n = 0;
    for (pugi::xml_node c = list.first_child(); c; c = c.next_sibling())
        n += IsNamed(c, name) ? 1 : 0;
    return n;
}

// The styles part and the sizes of its tables, so the new sheets' formats can follow them.
void TRewrite::prepareStyles()
{
    // The first styles relationship whose target exists is used. Otherwise a new styles part is
    // put and registered in both the relationships and the content types.
    for (const TRelationship &r : Relationships(m_workbookPart))
        if (typeIs(r.Type, "styles") && !r.Target.isEmpty() && Has(r.Target)) {
            m_stylesPart = r.Target;
            break;
        }
    if (m_stylesPart.isEmpty()) {
        // A package without styles gets the plain table of a workbook of our own.
        m_stylesPart = freeName(folderOf(m_workbookPart) + QStringLiteral("/styles%1.xml"));
        Put(m_stylesPart, TXlsxStyleWriter().Xml());
        AddRelationship(m_workbookPart, "styles", m_stylesPart);
        AddContentOverride(m_stylesPart, StylesContentType);
    }
    const pugi::xml_node root = Xml(m_stylesPart).Doc.document_element();
    if (!IsNamed(root, "styleSheet"))
        throw EXlsxError(QStringLiteral("The root element is not styleSheet"), m_stylesPart);
    TXlsxStyleWriter::TAppendTo file;
    file.Fonts = countChildren(Child(root, "fonts"), "font");
    file.Borders = countChildren(Child(root, "borders"), "border");
    file.CellFormats = countChildren(Child(root, "cellXfs"), "xf");
    // New number formats start one past the highest existing id: ids 164 and 170 give 171 when the
    // writer's starting id is lower.
    for (pugi::xml_node n = Child(root, "numFmts").first_child(); n; n = n.next_sibling())
        if (IsNamed(n, "numFmt"))
            file.FirstNumberFormatId = std::max(file.FirstNumberFormatId, intText(n.attribute("numFmtId").value()) + 1);
    // Maps each entry's printed XML to its index, so the writer can reuse an existing entry that
    // is identical instead of appending a copy.
    const auto existing = [](const pugi::xml_node &list, const char *name, std::map<QByteArray, int> &out) {
        int i = 0;
        for (pugi::xml_node n = list.first_child(); n; n = n.next_sibling()) {
            if (!IsNamed(n, name))
                continue;
            // Only unprefixed entries can equal the ones the writer makes.
            out.emplace(printXml(n), i++);
        }
    };
    existing(Child(root, "fonts"), "font", file.ExistingFonts);
    existing(Child(root, "borders"), "border", file.ExistingBorders);
    existing(Child(root, "cellXfs"), "xf", file.ExistingCellFormats);
    // Maps each format code to its id, so a format code already in the file reuses that id.
    for (pugi::xml_node n = Child(root, "numFmts").first_child(); n; n = n.next_sibling())
        if (IsNamed(n, "numFmt"))
            file.ExistingNumberFormats.emplace(attrText(n, "formatCode"), intText(n.attribute("numFmtId").value()));
    const pugi::xml_node font0 = Child(Child(root, "fonts"), "font");
    file.FontName = attrText(Child(font0, "name"), "val");
    double size = 0;
    // Only a size in (0, 409] replaces the writer's default font size.
    if (ParseDouble(Child(font0, "sz").attribute("val").value(), size) && size > 0 && size <= 409)
        file.DefaultFontSize = size;
    // Cell format 0 must exist for a cell without a format to mean anything.
    if (file.CellFormats == 0 || file.Fonts == 0 || file.Borders == 0)
        throw EXlsxError(QStringLiteral("The styles part has no cell formats, fonts or borders"), m_stylesPart);
    m_styles = std::make_unique<TXlsxStyleWriter>(file);
}

// Appends the element list (unprefixed markup) to the parent, in the parent's namespace
// prefix, and sets the parent's count.
void appendElements(pugi::xml_node parent, const QByteArray &elements, int count)
{
    if (elements.isEmpty())
        return;
    pugi::xml_document fragment;
    // The wrapper gives the parser a single root around the list, which may hold several elements.
    const QByteArray wrapped = "<list>" + elements + "</list>";
    if (!fragment.load_buffer(wrapped.constData(), size_t(wrapped.size())))
        throw EAppError(QStringLiteral("Cannot write the workbook"), QStringLiteral("bad styles fragment"));
    const QByteArray prefix = prefixOf(parent);
    for (pugi::xml_node n = fragment.document_element().first_child(); n; n = n.next_sibling()) {
        pugi::xml_node copy = parent.append_copy(n);
        if (prefix.isEmpty())
            continue;
        // Walks the copied subtree with an explicit stack and puts the parent's prefix before
        // every element name, so the new markup matches the list it joins.
        std::vector<pugi::xml_node> stack{copy};
        while (!stack.empty()) {
            pugi::xml_node e = stack.back();
            stack.pop_back();
            e.set_name((prefix + e.name()).constData());
            for (pugi::xml_node c = e.first_child(); c; c = c.next_sibling())
                if (c.type() == pugi::node_element)
                    stack.push_back(c);
        }
    }
    // count is set to the total passed in, which callers compute as existing children plus new
    // ones.
    setAttr(parent, "count", QString::number(count));
}

// Nothing is touched when the sheets needed no new formats. Otherwise number formats, fonts,
// borders and cell formats are appended, each list created by ensureChild when missing, with its
// count set to existing plus new entries.
void TRewrite::appendStyles()
{
    if (m_styles->CellFormatCount() == 0 && m_styles->FontCount() == 0 && m_styles->BorderCount() == 0 &&
        m_styles->NumberFormatCount() == 0)
        return;
    TXmlDoc &doc = Xml(m_stylesPart);
    pugi::xml_node root = doc.Doc.document_element();
    if (m_styles->NumberFormatCount() > 0) {
        pugi::xml_node list = ensureChild(root, "numFmts", StyleSheetOrder);
        appendElements(list, m_styles->NumberFormatElements(),
                       countChildren(list, "numFmt") + m_styles->NumberFormatCount());
    }
    if (m_styles->FontCount() > 0) {
        pugi::xml_node fonts = ensureChild(root, "fonts", StyleSheetOrder);
        appendElements(fonts, m_styles->FontElements(), countChildren(fonts, "font") + m_styles->FontCount());
    }
    if (m_styles->BorderCount() > 0) {
        pugi::xml_node borders = ensureChild(root, "borders", StyleSheetOrder);
        appendElements(borders, m_styles->BorderElements(), countChildren(borders, "border") + m_styles->BorderCount());
    }
    if (m_styles->CellFormatCount() > 0) {
        pugi::xml_node xfs = ensureChild(root, "cellXfs", StyleSheetOrder);
        appendElements(xfs, m_styles->CellFormatElements(), countChildren(xfs, "xf") + m_styles->CellFormatCount());
    }
    doc.Dirty = true;
}

// The calculation chain lists formula cells by address; a replaced sheet makes it wrong, and
// a spreadsheet program rebuilds it when it is missing.
void TRewrite::dropCalculationChain()
{
    // Removes every calcChain relationship node, its target part and that part's content-type
    // override; the relationships part is marked Dirty so Finish writes it without those entries.
    for (const TRelationship &r : Relationships(m_workbookPart)) {
        if (!typeIs(r.Type, "calcChain"))
            continue;
        r.Node.parent().remove_child(r.Node);
        Xml(relsNameOf(m_workbookPart)).Dirty = true;
        if (!r.Target.isEmpty()) {
            remove(r.Target);
            RemoveContentOverride(r.Target);
        }
    }
    // Formulas of the other sheets may read the replaced cells: their saved results are stale.
    pugi::xml_node calc = ensureChild(workbookRoot(), "calcPr", WorkbookOrder);
    setAttr(calc, "fullCalcOnLoad", QStringLiteral("1"));
    Xml(m_workbookPart).Dirty = true;
}

// The <cols> element of a worksheet's XML, cut out before the cells begin, so a large sheet
// is not parsed for it; empty when the sheet has none.
QByteArray columnsElement(const QByteArray &sheet)
{
    // Only the bytes before the first "sheetData" are searched; without sheetData the whole sheet
    // is searched.
    static const QByteArrayMatcher data("sheetData");
    const qsizetype cells = data.indexIn(sheet);
    const QByteArray head = cells < 0 ? sheet : sheet.left(cells);
    // The search starts where at > 0, so head[at - 1] always exists; a match at offset 0 cannot
    // follow '<' anyway.
    for (qsizetype at = head.indexOf("cols"); at > 0; at = head.indexOf("cols", at + 4)) {
        // "<cols" or "<x:cols", followed by a blank, ">" or "/>".
        const char before = head[at - 1], after = at + 4 < head.size() ? head[at + 4] : '\0';
        if ((before != '<' && before != ':') || (after != ' ' && after != '>' && after != '/'))
            continue;
        // Finds the '<' that opens this tag and skips a closing "</cols>".
        const qsizetype open = head.lastIndexOf('<', at);
        if (head[open + 1] == '/')
            continue;
        // The cut runs from the opening '<' through the first later "cols>", which is the end of
        // the closing tag.
        const qsizetype close = head.indexOf("cols>", at + 4);
        return close < 0 ? QByteArray() : head.mid(open, close + 5 - open);
    }
    return {};
}

// Widths are read from the sheet as stored in the zip, not from any new bytes. A col without a
// valid, non-negative width is skipped. min defaults to 1 and max to min, clamped to
// 1..XlsxMaxColumns.
std::map<int, double> TRewrite::columnWidthsOf(const QString &sheetPart)
{
    std::map<int, double> widths;
    const QByteArray element = columnsElement(m_reader.Read(sheetPart));
    if (element.isEmpty())
        return widths;
    pugi::xml_document doc;
    // The element may use a prefix its sheet declares; the parser does not resolve prefixes.
    if (!doc.load_buffer(element.constData(), size_t(element.size())))
        return widths;
    for (pugi::xml_node cols = doc.first_child(); cols; cols = cols.next_sibling()) {
        if (!IsNamed(cols, "cols"))
            continue;
        for (pugi::xml_node c = cols.first_child(); c; c = c.next_sibling()) {
            double width = 0;
            if (!IsNamed(c, "col") || !ParseDouble(c.attribute("width").value(), width) || width < 0)
                continue;
            const int first = std::max(1, intText(c.attribute("min").value(), 1));
            const int last = std::min(XlsxMaxColumns, intText(c.attribute("max").value(), first));
            for (int column = first; column <= last; ++column)
                widths.emplace(column, width);
        }
    }
    return widths;
}

// Every part some relationship of the package (as it now stands) points at, lower-case.
QSet<QString> TRewrite::referencedParts()
{
    QSet<QString> out;
    QStringList names = m_reader.EntryNames();
    names += m_addedOrder;
    // Every .rels entry still present is read, both original and added, so links made during this
    // rewrite count too.
    for (const QString &rels : names) {
        if (!rels.endsWith(QLatin1String(".rels"), Qt::CaseInsensitive) || !Has(rels))
            continue;
        const qsizetype marker = rels.lastIndexOf(QLatin1String("_rels/"));
        if (marker < 0)
            continue;
        // "xl/worksheets/_rels/sheet1.xml.rels" belongs to "xl/worksheets/sheet1.xml".
        const QString source = rels.left(marker) + rels.mid(marker + 6).chopped(5);
        // For "xl/_rels/.rels" the source is "xl/" and becomes "xl"; the root "_rels/.rels" gives
        // an empty source, which is the package root.
        for (const TRelationship &r : Relationships(source.endsWith(u'/') ? source.chopped(1) : source))
            if (!r.Target.isEmpty())
                out.insert(lowerKey(r.Target));
    }
    return out;
}

// Drops the part's relationships and, following them, the parts nothing else points at.
void TRewrite::dropOwnParts(const QString &part)
{
    const QString relsName = relsNameOf(part);
    if (!Has(relsName))
        return;
    QStringList targets;
    // The targets are collected before the relationships part is removed, since they cannot be
    // read afterwards.
    for (const TRelationship &r : Relationships(part))
        if (!r.Target.isEmpty() && Has(r.Target))
            targets << r.Target;
    // The part's own relationships are removed first, so referencedParts no longer counts its
    // links and only targets nothing else points at get dropped.
    remove(relsName);
    const QSet<QString> referenced = referencedParts();
    for (const QString &target : targets) {
        if (referenced.contains(lowerKey(target)) || !Has(target))
            continue;
        // Goes depth-first: a target's own parts are dropped before the target itself.
        dropOwnParts(target);
        remove(target);
        RemoveContentOverride(target);
    }
}

// Puts each picture as a new media part, a drawing part, the drawing's relationships with one
// image link per picture in sheet.Pictures order, and a sheet relationships part holding only the
// drawing link. It replaces any sheet relationships part under that name, which dropOwnParts has
// already removed when a sheet is replaced.
void TRewrite::addDrawing(const QString &sheetPart, const TWorksheet &sheet)
{
    const QString drawing = freeName(QStringLiteral("xl/drawings/drawing%1.xml"));
    std::vector<std::pair<QByteArray, QByteArray>> images;
    for (const TSheetPicture &pic : sheet.Pictures) {
        const char *format = ImageFormat(pic.Image);
        if (!*format)
            throw EAppError(QStringLiteral("Cannot write the workbook"),
                            QStringLiteral("a picture of sheet %1 is no PNG, JPEG or GIF").arg(sheet.Name));
        const QString media = freeName(QStringLiteral("xl/media/image%1.") + QLatin1String(format));
        Put(media, pic.Image);
        // Registers a content-type default for the extension, e.g. "png" with "image/png".
        AddContentDefault(QLatin1String(format), (QByteArray("image/") + format).constData());
        images.emplace_back("image", relativeTarget(drawing, media).toUtf8());
    }
    Put(drawing, WorksheetDrawingXml(sheet));
    Put(relsNameOf(drawing), RelationshipsXml(images));
    Put(relsNameOf(sheetPart), RelationshipsXml({{"drawing", relativeTarget(sheetPart, drawing).toUtf8()}}));
    AddContentOverride(drawing, DrawingContentType);
}

void TRewrite::PutSheet(const TWorksheet &given)
{
    // The name is checked against an empty workbook, so only the name's own rules apply here;
    // clashes are handled below.
    const QString problem = TWorkbook().SheetNameProblem(given.Name);
    if (!problem.isEmpty())
        throw EAppError(problem);
    if (m_written.contains(lowerKey(given.Name)))
        throw EAppError(QStringLiteral("The sheet name %1 is given twice").arg(given.Name));
    m_written.insert(lowerKey(given.Name));

    TXmlDoc &workbook = Xml(m_workbookPart);
    pugi::xml_node root = workbook.Doc.document_element();
    pugi::xml_node sheetsNode = Child(root, "sheets");
    if (!sheetsNode)
        throw EXlsxError(QStringLiteral("The workbook lists no sheets"), m_workbookPart);
    std::vector<pugi::xml_node> sheetNodes;
    for (pugi::xml_node n = sheetsNode.first_child(); n; n = n.next_sibling())
        if (IsNamed(n, "sheet"))
            sheetNodes.push_back(n);
    std::vector<pugi::xml_node> views;
    for (pugi::xml_node v = Child(root, "bookViews").first_child(); v; v = v.next_sibling())
        if (IsNamed(v, "workbookView"))
            views.push_back(v);
    // The active position comes from the first view and is 0 when there is none or its value
    // cannot be read.
    const int active = views.empty() ? 0 : intText(views.front().attribute("activeTab").value());

    std::map<QString, TRelationship> rels;
    for (const TRelationship &r : Relationships(m_workbookPart))
        rels.emplace(r.Id, r);

    // If several entries match the name case-insensitively, the last one is used.
    int position = -1;
    for (size_t i = 0; i < sheetNodes.size(); ++i)
        if (DecodeTextEscapes(attrText(sheetNodes[i], "name")).compare(given.Name, Qt::CaseInsensitive) == 0)
            position = int(i);

    if (position >= 0) {
        // In place: the same part, the same relationship and sheet entry.
        pugi::xml_node node = sheetNodes[size_t(position)];
        const auto r = rels.find(QString::fromUtf8(Attribute(node, "id", true).value()));
        if (r == rels.end() || !typeIs(r->second.Type, "worksheet") || r->second.Target.isEmpty() ||
            !Has(r->second.Target))
            throw EAppError(QStringLiteral("The sheet %1 of the workbook is no worksheet").arg(given.Name));
        const QString part = r->second.Target;
        // A copy, so widths from the old sheet can be added without changing the caller's sheet.
        TWorksheet sheet = given;
        // emplace keeps the given widths; old widths only fill columns the given sheet does not
        // set.
        for (const auto &[column, width] : columnWidthsOf(part))
            sheet.ColumnWidths.emplace(column, width);
        // Its comments, drawings, tables and printer settings belonged to the old cells.
        dropOwnParts(part);
        if (!sheet.Pictures.empty())
            addDrawing(part, sheet);
        // The flag is true only when the replaced sheet sits at the active position.
        Put(part, WorksheetXml(sheet, position == active, *m_styles, nullptr));
        // The entry takes the given spelling, so a case-only difference renames the sheet.
        setAttr(node, "name", EncodeTextEscapes(given.Name));
        workbook.Dirty = true;
        return;
    }

    // A new sheet before the active one; the active sheet (and every later one) moves on.
    position = std::clamp(active, 0, int(sheetNodes.size()));
    const QString part = freeName(QStringLiteral("xl/worksheets/sheet%1.xml"));
    // The sheet's entries before its drawing's, as a later run that replaces it leaves them.
    AddContentOverride(part, WorksheetContentType);
    if (!given.Pictures.empty())
        addDrawing(part, given);
    Put(part, WorksheetXml(given, false, *m_styles, nullptr));
    const QString id = AddRelationship(m_workbookPart, "worksheet", part);
    // The new sheetId is one past the largest existing id, or 1 when none can be read.
    int sheetId = 0;
    for (const pugi::xml_node &n : sheetNodes)
        sheetId = std::max(sheetId, intText(n.attribute("sheetId").value()));
    // qualified gives the element name in the prefix the sheets list uses.
    const QByteArray name = qualified(sheetsNode, "sheet");
    pugi::xml_node node = size_t(position) < sheetNodes.size()
                              ? sheetsNode.insert_child_before(name.constData(), sheetNodes[size_t(position)])
                              : sheetsNode.append_child(name.constData());
    setAttr(node, "name", EncodeTextEscapes(given.Name));
    setAttr(node, "sheetId", QString::number(sheetId + 1));
    // The relationship id in the namespace the workbook binds to the relationships (usually "r").
    // Some writers declare it on each sheet entry instead of the root; the new entry then
    // declares it too.
    const char *const relationshipsNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    QByteArray relPrefix;
    // The prefix is taken from an xmlns: declaration on the root bound to the relationships
    // namespace; a + 6 skips "xmlns:".
    for (pugi::xml_attribute a = root.first_attribute(); a; a = a.next_attribute())
        if (std::string_view(a.value()) == relationshipsNs && std::string_view(a.name()).starts_with("xmlns:"))
            relPrefix = QByteArray(a.name() + 6);
    if (relPrefix.isEmpty()) {
        relPrefix = "r";
        node.append_attribute("xmlns:r").set_value(relationshipsNs);
    }
    node.append_attribute((relPrefix + ":id").constData()).set_value(id.toUtf8().constData());
    // Without a view the first sheet is the active one; it must stay so, since its tab is the
    // one marked selected.
    if (views.empty())
        views.push_back(ensureChild(root, "bookViews", WorkbookOrder).append_child(qualified(root, "workbookView").constData()));
    // Every view whose active tab is at or after the insert point moves up by one, so it keeps
    // pointing at the same sheet: active 2 with the new sheet inserted at 2 becomes 3.
    for (pugi::xml_node v : views) {
        const int tab = intText(v.attribute("activeTab").value());
        if (tab >= position)
            setAttr(v, "activeTab", QString::number(tab + 1));
    }
    // Names of one sheet hold its position in the list.
    for (pugi::xml_node n = Child(root, "definedNames").first_child(); n; n = n.next_sibling()) {
        // A localSheetId at or after the insert point moves up by one; a missing or unreadable
        // one, read as -1, is left alone.
        pugi::xml_attribute local = n.attribute("localSheetId");
        if (IsNamed(n, "definedName") && local && intText(local.value(), -1) >= position)
            local.set_value(intText(local.value()) + 1);
    }
    workbook.Dirty = true;
}

QByteArray TRewrite::Finish()
{
    // Both steps change parsed documents and mark them Dirty, so they must run before any entry is
    // written.
    dropCalculationChain();
    appendStyles();
    TXlsxPackageWriter writer;
    for (const QString &name : m_reader.EntryNames()) {
        const QString key = lowerKey(name);
        if (m_removed.contains(key))
            continue;
        const auto doc = m_docs.find(key);
        // A Dirty document is serialised, bytes from a Put are written as given, and anything
        // else, including parsed but unchanged parts, is copied from the original zip.
        if (doc != m_docs.end() && doc->second->Dirty)
            writer.Add(name, serialize(doc->second->Doc));
        else if (const auto added = m_added.find(key); added != m_added.end())
            writer.Add(name, added->second);
        else
            writer.AddCopy(m_reader, name);
    }
    // New parts follow the original entries in the order they were first put.
    for (const QString &name : m_addedOrder) {
        const QString key = lowerKey(name);
        if (m_removed.contains(key))
            continue;
        const auto doc = m_docs.find(key);
        // Every name in m_addedOrder came from a Put, so at() finds it unless it was removed,
        // which the check above skips.
        writer.Add(name, doc != m_docs.end() && doc->second->Dirty ? serialize(doc->second->Doc) : m_added.at(key));
    }
    return writer.Finish();
}

} // namespace

QByteArray WriteSheetsIntoWorkbook(const QByteArray &package, const std::vector<const TWorksheet *> &sheets)
{
    TRewrite rewrite(package);
    for (const TWorksheet *sheet : sheets)
        if (sheet)
            rewrite.PutSheet(*sheet);
    return rewrite.Finish();
}

// Looks for lock files that spreadsheet programs leave next to an open workbook. "Book1.xlsx"
// gives ".~lock.Book1.xlsx#", "~$Book1.xlsx" and "~$ok1.xlsx"; the first that exists is returned,
// or an empty string when none does.
QString WorkbookLockFile(const QString &fileName)
{
    const QFileInfo info(fileName);
    const QString name = info.fileName();
    QStringList candidates = {QStringLiteral(".~lock.") + name + u'#', QStringLiteral("~$") + name};
    if (name.size() > 2)
        candidates << QStringLiteral("~$") + name.mid(2);
    for (const QString &candidate : candidates) {
        const QString path = info.dir().filePath(candidate);
        if (QFileInfo::exists(path))
            return path;
    }
    return {};
}

void SetWorkbookRewriteBeforeRename(std::function<void()> hook)
{
    beforeRenameHook() = std::move(hook);
}

// The lock check comes first, so an open workbook is refused before anything is read. An EAppError
// from the rewrite is thrown again under the file's message with its detail added, e.g. "message
// (detail)".
void WriteSheetsIntoWorkbookFile(const QString &fileName, const std::vector<const TWorksheet *> &sheets)
{
    const QString shown = QDir::toNativeSeparators(fileName);
    const QString lock = WorkbookLockFile(fileName);
    if (!lock.isEmpty())
        throw EAppError(QStringLiteral("文件【%1】正被其他程序打开，请先在该程序中关闭它再试。").arg(shown),
                        QStringLiteral("lock file %1").arg(QDir::toNativeSeparators(lock)));
    const auto failed = [&](const QString &detail) {
        return EAppError(QStringLiteral("无法写入文件【%1】").arg(shown), detail);
    };
    QFile in(fileName);
    if (!in.open(QIODevice::ReadOnly))
        throw failed(in.errorString());
    // The same file-size limit as reading applies, checked before the file is loaded.
    if (in.size() > TXlsxReadLimits().FileBytes)
        throw failed(QStringLiteral("the file is larger than %1 bytes").arg(TXlsxReadLimits().FileBytes));
    const QByteArray bytes = in.readAll();
    in.close();

    QByteArray out;
    try {
        out = WriteSheetsIntoWorkbook(bytes, sheets);
    } catch (const EAppError &e) {
        throw failed(e.message() + (e.detail().isEmpty() ? QString() : QStringLiteral(" (") + e.detail() + u')'));
    }

    // QSaveFile writes to a temporary file, and the original is replaced only by commit.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(out) != out.size())
        throw failed(file.errorString());
    // The hook runs after the new bytes are written but before the rename. If it throws,
    // cancelWriting discards the temporary file and the original stays unchanged.
    if (const auto &hook = beforeRenameHook()) {
        try {
            hook();
        } catch (...) {
            file.cancelWriting();
            throw;
        }
    }
    if (!file.commit())
        throw failed(file.errorString());
}
