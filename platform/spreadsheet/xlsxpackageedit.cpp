/*
 * Loads a whole .xlsx package into memory and edits its worksheets in place as XML: cell values,
 * formulas and number formats, row insertion, copying and repeating rows together with their
 * merges, formats, validations and pictures, and adding pictures. TPackage owns every part's bytes
 * and the XML documents parsed from them on demand, which are flagged Dirty when changed. It also
 * holds the workbook-wide state: the sheet lists, shared strings, styles and defined names. Each
 * TSheet edits its own part through the package, and when rows are inserted it asks every sheet,
 * chart, defined name and related part to follow. Save tidies the edited sheets, drops the
 * calculation chain and the stale formula results, and writes the entries in their original order,
 * reserialising only dirty documents. StoreComputedResults, when called before Save, evaluates
 * formulas so that their results are kept, and TXlsxPackageEditor is the public face over
 * TPackage.
 */
#include "platform/spreadsheet/xlsxpackageedit.h"

#include "platform/spreadsheet/formulaeval.h"
#include "platform/spreadsheet/formularefs.h"
#include "platform/spreadsheet/xlsxeditranges.h"
#include "platform/spreadsheet/xlsxpackage.h"
#include "platform/spreadsheet/xlsxpartxml.h"
#include "platform/spreadsheet/xlsxstyles.h"
#include "platform/spreadsheet/xlsxxml.h"

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string_view>
#include <tuple>
#include <unordered_set>

using namespace XlsxXml;
using namespace XlsxParts;

namespace {

// Namespace URIs that are written into new drawing and anchor XML, and matched against the
// worksheet's declarations to find its relationships prefix.
const char *const RelationshipsNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const char *const DrawingNs = "http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing";
const char *const DrawingMainNs = "http://schemas.openxmlformats.org/drawingml/2006/main";
// Content types that are compared with the workbook part's Override entry; a template type found
// there is replaced by the matching workbook type.
const char *const WorkbookType = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml";
const char *const TemplateType = "application/vnd.openxmlformats-officedocument.spreadsheetml.template.main+xml";
const char *const MacroWorkbookType = "application/vnd.ms-excel.sheet.macroEnabled.main+xml";
const char *const MacroTemplateType = "application/vnd.ms-excel.template.macroEnabled.main+xml";
const char *const DrawingContentType = "application/vnd.openxmlformats-officedocument.drawing+xml";
// Days between the 1900 and 1904 date systems. A serial of a 1904 workbook plus this value is the
// same day's 1900-system serial, so 0 in a 1904 workbook reads as 1462.
constexpr double Date1904Offset = 1462;
// EMUs in one screen pixel at 96 pixels per inch (914400 EMUs per inch divided by 96); every pixel
// figure is turned into drawing units with it.
constexpr long long EmuPerPixel = 9525;

// The children of a worksheet in the order its schema requires.
const std::vector<std::string_view> WorksheetOrder = {
    "sheetPr",          "dimension",        "sheetViews",     "sheetFormatPr",   "cols",
    "sheetData",        "sheetCalcPr",      "sheetProtection", "protectedRanges", "scenarios",
    "autoFilter",       "sortState",        "dataConsolidate", "customSheetViews", "mergeCells",
    "phoneticPr",       "conditionalFormatting", "dataValidations", "hyperlinks", "printOptions",
    "pageMargins",      "pageSetup",        "headerFooter",   "rowBreaks",       "colBreaks",
    "customProperties", "cellWatches",      "ignoredErrors",  "smartTags",       "drawing",
    "legacyDrawing",    "legacyDrawingHF",  "drawingHF",      "picture",         "oleObjects",
    "controls",         "webPublishItems",  "tableParts",     "extLst"};

// Every lookup key (m_index, m_docs, m_shapeIds) goes through this, so part names match without
// regard to case, as they do in the package reader.
QString lowerKey(const QString &name)
{
    return name.toLower();
}

// Returns the text of the element's first text or CDATA child, read as UTF-8. An element with no
// text, or a null node, gives an empty string.
QString textOf(const pugi::xml_node &node)
{
    return QString::fromUtf8(node.child_value());
}

// Replaces the element's text with the UTF-8 form of `text`; pugixml adds the text child when the
// element has none.
void setText(pugi::xml_node node, const QString &text)
{
    node.text().set(text.toUtf8().constData());
}

// Every element below root (root included), collected before any is changed so that removing
// one does not disturb the walk.
std::vector<pugi::xml_node> elementsOf(const pugi::xml_node &root)
{
    // Walks depth first with an explicit stack rather than recursion. Children are pushed last to
    // first so that they come off in document order, which makes the output a pre-order listing
    // with root first.
    std::vector<pugi::xml_node> out, stack{root};
    while (!stack.empty()) {
        pugi::xml_node n = stack.back();
        stack.pop_back();
        out.push_back(n);
        for (pugi::xml_node c = n.last_child(); c; c = c.previous_sibling())
            if (c.type() == pugi::node_element)
                stack.push_back(c);
    }
    return out;
}

// Without a format argument, std::to_chars writes the shortest text that reads back as the same
// double, always with '.' as the decimal point whatever the locale. For example, 0.1 gives "0.1"
// and 1e21 gives "1e+21".
QString numberText(double v)
{
    char buffer[64];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
    return QString::fromLatin1(buffer, int(r.ptr - buffer));
}

// Text of a string item (<si>, <is>): its own <t> or the <t> of its runs; phonetic runs left out.
QString stringItemText(const pugi::xml_node &item)
{
    // Joins the text of the item's own <t> and of each run's <t> in order, so <r><t>Net
    // </t></r><r><t>sales</t></r> gives "Net sales". Any other child, such as <rPh>, is skipped,
    // and DecodeTextEscapes runs once over the joined text.
    QString text;
    for (pugi::xml_node n = item.first_child(); n; n = n.next_sibling()) {
        if (IsNamed(n, "t"))
            text += textOf(n);
        else if (IsNamed(n, "r"))
            text += textOf(Child(n, "t"));
    }
    return DecodeTextEscapes(text);
}

// A picture anchor of a drawing part.
struct TAnchor {
    // The anchor element itself: a twoCellAnchor, oneCellAnchor or absoluteAnchor. anchors() sets
    // Kind from the element's name.
    pugi::xml_node Node;
    enum { TwoCell, OneCell, Absolute } Kind = TwoCell;
    // A picture, not a chart, shape or group.
    bool IsPicture() const { return bool(Child(Node, "pic")); }
};

class TPackage;

// Editor of one worksheet. It holds the sheet's name, its part and its position among all the
// workbook's sheets, plus an index of its <row> elements by number that Load builds and row
// insertion rebuilds. Each edit goes through the package's parsed document of the part and flags
// it dirty, which is how Save knows to Tidy it.
class TSheet final : public TXlsxSheetEditor {
public:
    TSheet(TPackage &package, QString name, QString part, int workbookIndex);
    void Load();

    QString Name() const override { return m_name; }
    TCellValue Value(int row, int column) const override;
    QString Formula(int row, int column) const override;
    std::vector<TCellRange> FormulaCells() const override;
    QString NumberFormat(int row, int column) const override;
    void SetValue(int row, int column, const TCellValue &value) override;
    void SetFormula(int row, int column, const QString &formula) override;
    void SetNumberFormat(int row, int column, const QString &format) override;
    TCellRange MergeArea(int row, int column) const override;
    void InsertRows(int at, int count) override;
    void CopyRows(int firstRow, int lastRow, int lastColumn, int destRow) override;
    void RepeatRow(int row, int count, int lastColumn, const std::function<void()> &eachCopy) override;
    std::pair<long long, long long> CellsExtentEmu(const TCellRange &cells) const override;
    void AddPicture(const TCellRange &cells, const QByteArray &png) override;
    std::vector<TCellRange> PictureAnchors() const override;

    const QString &Part() const { return m_part; }
    int WorkbookIndex() const { return m_workbookIndex; }
    bool Dirty() const;
    // Written into every edited sheet before saving: its dimension and the row spans.
    void Tidy();
    // Every formula cell loses the result the file carried (and the result's type), but for
    // those given one by StoreResult.
    void DropFormulaResults();
    // The formula cell keeps the value as its stored result (a number, a text or a Boolean).
    void StoreResult(int row, int column, const TCellValue &value);
    // A row that has no <row> element, or no hidden attribute, counts as visible.
    bool RowHidden(int row) const { return IsTrue(rowNode(row).attribute("hidden"), false); }
    // Whether the cell's formula is one of an array or a data table (its result is not one
    // cell's alone).
    bool IsSpecialFormula(int row, int column) const;
    // Shared formulas turned into plain ones, each cell with its own text.
    void ExpandSharedFormulas();
    bool HasSharedFormulaNaming(const QString &text) const;
    // Another sheet had rows inserted: formulas that name it follow.
    void FollowInsertion(const QString &editedSheet, int at, int count);
    // The ranges the charts of the sheet's drawing show follow rows inserted into a sheet.
    void ShiftChartFormulas(const QString &editedSheet, int at, int count);
    // Each formula of the charts of the sheet's drawing rewritten by `rewrite` (formula, whether
    // it names a series' data rather than a title). With dropCaches the points the chart keeps
    // for a rewritten formula go (their count is the old range's): programs that show a chart
    // without calculating read the cells again then.
    void RewriteChartFormulas(const std::function<QString(const QString &, bool)> &rewrite, bool dropCaches = false);
    // Row `row` of the edited sheet became a block of grow + 1 rows (RepeatRow): the ranges
    // this sheet names that end at the row grow over the block. `own`: this is the edited sheet.
    void GrowRangesEndingAt(const QString &editedSheet, int row, int grow, bool own);

private:
    pugi::xml_node root() const;
    pugi::xml_node sheetData() const;
    pugi::xml_node rowNode(int row) const;
    pugi::xml_node cellNode(int row, int column) const;
    pugi::xml_node makeRow(int row);
    pugi::xml_node makeCell(int row, int column);
    void reindexRows();
    bool shiftLinkLocation(pugi::xml_node link, const QString &editedSheet, int at, int count);
    // The merged-area list's count after areas came or went; an empty list goes.
    void recountMerges();
    void markDirty();
    int defaultStyle(int row, int column) const;
    QString sharedFormulaText(const pugi::xml_node &f, int row, int column) const;
    std::vector<TCellRange> mergedAreas() const;
    // The sheet's relationships of a kind and the parts they lead to.
    QString relatedPart(const char *kind) const;
    QString drawingPart() const;
    QString ensureDrawingPart();
    std::vector<TAnchor> anchors(pugi::xml_node drawingRoot) const;
    double columnWidthPixels(int column) const;
    double rowHeightPixels(int row) const;
    int cellAtOffset(long long emu, bool columns) const;
    void shiftRelatedParts(int at, int count);
    // The cells and row formats of rows firstRow..lastRow pasted from destRow down.
    void copyCells(int firstRow, int lastRow, int lastColumn, int destRow);
    // The merged areas, the ranges of conditional formats and validations and the pictures of
    // rows firstRow..lastRow given to `copies` pastes of them, one below the other from destRow.
    void copyAreas(int firstRow, int lastRow, int lastColumn, int destRow, int copies);
    void copyPictures(int firstRow, int lastRow, int lastColumn, int destRow, int copies);

    TPackage &m_package;
    QString m_name, m_part;
    int m_workbookIndex = 0;
    // Row number → <row> element of sheetData, ordered by number like the XML. makeRow adds to it
    // and reindexRows rebuilds it after rows are renumbered; cellNode, makeRow's placement and
    // cellAtOffset depend on it matching the document.
    std::map<int, pugi::xml_node> m_rows;
    // Load sets this on finding any shared formula and ExpandSharedFormulas clears it. While it is
    // false, the sheet-wide searches for shared formulas return at once.
    bool m_shared = false; // whether shared formulas may be left to expand
    // Keyed by the cell element's internal pointer, which stays the same while the element exists.
    // DropFormulaResults skips these cells so that the results StoreComputedResults wrote survive
    // Save.
    std::unordered_set<const void *> m_storedResults; // cells given a result by StoreResult
};

// Every zip entry inflated into memory, with XML documents parsed over them on demand. The
// relationship and content-type helpers of TPartStore reach the parts through Has, Put and Xml.
// Entries keep the zip's order, and new ones are appended at the end.
class TPackage : public TPartStore {
public:
    TPackage(QByteArray bytes, const TXlsxReadLimits &limits);

    // ---- entries
    bool Has(const QString &name) const override { return m_index.contains(lowerKey(name)); }
    QByteArray Bytes(const QString &name) const;
    void Put(const QString &name, QByteArray bytes) override;
    void Remove(const QString &name);
    QString FreeName(const QString &pattern) const; // "%1" numbered from 1
    TXmlDoc &Xml(const QString &name) override;
    TXmlDoc *XmlIfAny(const QString &name) { return Has(name) ? &Xml(name) : nullptr; }
    // ---- workbook
    const QString &WorkbookPart() const { return m_workbookPart; }
    pugi::xml_node WorkbookRoot() { return Xml(m_workbookPart).Doc.document_element(); }
    QString SheetNameAt(int workbookIndex) const;
    bool Date1904() const { return m_date1904; }
    const QStringList &SheetNames() const { return m_sheetNames; }
    std::vector<std::unique_ptr<TSheet>> &Sheets() { return m_sheets; }
    int ActiveSheet() const { return m_active; }
    bool MacroEnabled() const { return m_macroEnabled; }
    // ---- shared strings and styles
    const std::vector<QString> &SharedStrings();
    QString NumberFormatOf(int style);
    int StyleWithFormat(int style, const QString &format);
    void ShiftDefinedNames(const QString &editedSheet, int at, int count);
    // Defined names whose ranges end at a repeated row grow over its block; print titles stay.
    void GrowDefinedNames(const QString &editedSheet, int row, int grow);
    // Each defined name's formula rewritten by `rewrite` (formula, the sheet a local name reads
    // its references on, empty for a global one); the print titles too unless printTitles is false.
    void RewriteDefinedNames(const std::function<QString(const QString &, const QString &)> &rewrite,
                             bool printTitles = true);
    // The text of a defined name as the sheet sees it: that sheet's own name first, else the
    // global one (names compare without regard to case); empty when there is none.
    QString DefinedNameText(const QString &name, const QString &sheet);
    int StoreComputedResults();
    // An id for a new shape of the drawing part, above every id it holds.
    int NextShapeId(const QString &drawingPart);
    QByteArray Save();
    const TXlsxReadLimits &Limits() const { return m_limits; }
    // A running total over the whole workbook: Load adds each sheet's cells, makeCell adds one and
    // copyCells adds each row's copies. For example, with a limit of 1000, a load of 990 cells
    // followed by 11 new ones throws on the eleventh.
    qint64 CountCells(qint64 more)
    {
        m_cells += more;
        if (m_cells > m_limits.Cells)
            throw EXlsxError(QStringLiteral("More than %1 cells").arg(m_limits.Cells));
        return m_cells;
    }

private:
    void loadStyles();

    // Removing an entry only flags it and drops its key from m_index, so the positions other keys
    // hold in m_entries stay valid. Save skips flagged entries.
    struct TEntry {
        QString Name;
        QByteArray Bytes;
        bool Removed = false;
    };
    TXlsxReadLimits m_limits;
    std::vector<TEntry> m_entries;
    // Lower-case name → position in m_entries.
    QHash<QString, size_t> m_index;
    // Lower-case name → parsed document, made by the first Xml call for that name. At Save, a
    // dirty document's serialised text replaces the entry's bytes.
    std::map<QString, std::unique_ptr<TXmlDoc>> m_docs;
    QString m_workbookPart;
    QStringList m_allSheetNames; // every sheet of the workbook, chart sheets too, by position
    QStringList m_sheetNames;    // the worksheets
    std::vector<std::unique_ptr<TSheet>> m_sheets;
    int m_active = 0;
    bool m_date1904 = false;
    bool m_macroEnabled = false;
    qint64 m_cells = 0;

    bool m_stringsRead = false;
    std::vector<QString> m_strings;
    std::map<QString, int> m_shapeIds; // drawing part → the highest shape id given out
    mutable std::map<QString, int> m_freeNameHints; // name pattern → the last number handed out
    bool m_stylesRead = false;
    QString m_stylesPart;
    // The <xf> elements of cellXfs in order, so a cell's s attribute indexes this list. The nodes
    // point into the styles document held in m_docs.
    std::vector<pugi::xml_node> m_xfs;
    // Custom numFmt id → format code, as read from the styles part and as added later by
    // StyleWithFormat.
    QHash<int, QString> m_formats;
};

// ---------------------------------------------------------------------------------------
// The package

TPackage::TPackage(QByteArray bytes, const TXlsxReadLimits &limits) : m_limits(limits)
{
    // The reader keeps its own copy of the bytes, so the argument is released at once. Each entry
    // is then inflated in full, and the package limits are checked as it inflates.
    TXlsxPackageReader reader(bytes, limits);
    bytes = {};
    for (const QString &name : reader.EntryNames()) {
        m_index.insert(lowerKey(name), m_entries.size());
        // Read throws on a damaged or oversized part, so a bad package is refused here, before
        // anything is parsed.
        m_entries.push_back({name, reader.Read(name)});
    }

    // The workbook part: the package's officeDocument relationship.
    for (const TRelationship &r : Relationships(QString()))
        if (typeIs(r.Type, "officeDocument") && Has(r.Target)) {
            m_workbookPart = r.Target;
            break;
        }
    // A package without an officeDocument relationship, or one whose target is missing, falls back
    // to the usual workbook location.
    if (m_workbookPart.isEmpty())
        m_workbookPart = QStringLiteral("xl/workbook.xml");
    if (!Has(m_workbookPart))
        throw EXlsxError(QStringLiteral("The package holds no workbook"));
    pugi::xml_node workbook = WorkbookRoot();
    if (!IsNamed(workbook, "workbook"))
        throw EXlsxError(QStringLiteral("The root element is not workbook"), m_workbookPart);
    // With no workbookPr or no date1904 attribute, the workbook uses the 1900 date system.
    m_date1904 = IsTrue(Child(workbook, "workbookPr").attribute("date1904"), false);

    // The Override whose PartName (written with a leading slash, compared without regard to case)
    // is the workbook part tells whether the workbook carries macros. The same entry is where a
    // template's type gets rewritten.
    if (TXmlDoc *types = XmlIfAny(QStringLiteral("[Content_Types].xml"))) {
        const QString wanted = u'/' + m_workbookPart;
        for (pugi::xml_node n = types->Doc.document_element().first_child(); n; n = n.next_sibling()) {
            if (!IsNamed(n, "Override") || attrText(n, "PartName").compare(wanted, Qt::CaseInsensitive) != 0)
                continue;
            const QString type = attrText(n, "ContentType");
            m_macroEnabled = type == QLatin1String(MacroWorkbookType) || type == QLatin1String(MacroTemplateType);
            // What is saved is a workbook: a template's type would make a spreadsheet program
            // refuse the .xlsx or .xlsm file it is written to.
            const char *workbookType = type == QLatin1String(TemplateType)        ? WorkbookType
                                       : type == QLatin1String(MacroTemplateType) ? MacroWorkbookType
                                                                                  : nullptr;
            if (workbookType) {
                n.attribute("ContentType").set_value(workbookType);
                types->Dirty = true;
            }
        }
    }

    QHash<QString, TRelationship> relationships;
    for (const TRelationship &r : Relationships(m_workbookPart))
        relationships.insert(r.Id, r);
    // activeTab counts every <sheet> of the workbook, chart sheets included, while m_active
    // indexes the worksheets only, so `position` keeps the former count. For example, with sheets
    // Chart1 and Data and activeTab 1, m_active is 0.
    int position = 0, activeTab = intText(Child(Child(workbook, "bookViews"), "workbookView").attribute("activeTab").value());
    for (pugi::xml_node n = Child(workbook, "sheets").first_child(); n; n = n.next_sibling()) {
        if (!IsNamed(n, "sheet"))
            continue;
        const QString name = attrText(n, "name");
        m_allSheetNames << name;
        // A sheet whose relationship is missing, or is not a worksheet (a chart sheet, for
        // example), is kept only in m_allSheetNames. It still takes up a position, so localSheetId
        // and activeTab keep their meaning.
        const TRelationship r = relationships.value(QString::fromUtf8(Attribute(n, "id", true).value()));
        if (typeIs(r.Type, "worksheet") && Has(r.Target)) {
            // The check comes before the sheet is added, so with a Sheets limit of 3 the fourth
            // worksheet throws.
            if (int(m_sheets.size()) >= limits.Sheets)
                throw EXlsxError(QStringLiteral("More than %1 sheets").arg(limits.Sheets), m_workbookPart);
            if (position == activeTab)
                m_active = int(m_sheets.size());
            m_sheetNames << name;
            m_sheets.push_back(std::make_unique<TSheet>(*this, name, r.Target, position));
        }
        ++position;
    }
    if (m_sheets.empty())
        throw EXlsxError(QStringLiteral("The workbook has no worksheet"), m_workbookPart);
    // Load normalises each sheet's row and cell positions and counts its cells into the package's
    // single total. It runs once every TSheet exists.
    for (auto &sheet : m_sheets)
        sheet->Load();
    // Read now, so that a damaged part refuses the file here rather than a later read of a cell.
    SharedStrings();
    loadStyles();
}

// A removed name is no longer in m_index, so it reads as missing and throws like any absent part.
QByteArray TPackage::Bytes(const QString &name) const
{
    const auto it = m_index.find(lowerKey(name));
    if (it == m_index.end())
        throw EXlsxError(QStringLiteral("The part is missing"), name);
    return m_entries[*it].Bytes;
}

// An existing entry keeps its place in the zip order and only its bytes change; a new name is
// appended at the end.
void TPackage::Put(const QString &name, QByteArray bytes)
{
    const auto it = m_index.find(lowerKey(name));
    if (it != m_index.end()) {
        m_entries[*it].Bytes = std::move(bytes);
        m_entries[*it].Removed = false;
        return;
    }
    m_index.insert(lowerKey(name), m_entries.size());
    m_entries.push_back({name, std::move(bytes)});
}

// The parsed document goes too, so a later Xml call for the name throws as missing instead of
// handing out the old XML. A name that is not present is ignored.
void TPackage::Remove(const QString &name)
{
    const auto it = m_index.find(lowerKey(name));
    if (it == m_index.end())
        return;
    m_entries[*it].Removed = true;
    m_docs.erase(lowerKey(name));
    m_index.erase(it);
}

// m_freeNameHints is mutable so that this const lookup can remember the last number it handed out.
// For example, with image1.png and image2.png taken, the first call returns image3.png and the
// next one starts trying at 4.
QString TPackage::FreeName(const QString &pattern) const
{
    // Numbers handed out before are not tried again: a sheet filled with thousands of pictures
    // would otherwise try every taken name for each new one.
    int &n = m_freeNameHints[pattern];
    for (++n;; ++n) {
        const QString name = pattern.arg(n);
        if (!Has(name))
            return name;
    }
}

// Parses on first request and then returns the cached document. The reference stays valid until
// the entry is removed, because the document sits behind a unique_ptr in a std::map. Bytes throws
// for a missing name.
TXmlDoc &TPackage::Xml(const QString &name)
{
    const QString key = lowerKey(name);
    auto it = m_docs.find(key);
    if (it == m_docs.end())
        it = m_docs.emplace(key, parseXml(Bytes(name), name)).first;
    return *it->second;
}

// Indexes all sheets, chart sheets included, as localSheetId does; a position out of range gives
// an empty name.
QString TPackage::SheetNameAt(int workbookIndex) const
{
    return workbookIndex >= 0 && workbookIndex < m_allSheetNames.size() ? m_allSheetNames[workbookIndex] : QString();
}

// Read once, from the first sharedStrings relationship whose target exists. Every <si> is kept,
// empty or not, so a cell's index i matches position i here.
const std::vector<QString> &TPackage::SharedStrings()
{
    if (m_stringsRead)
        return m_strings;
    m_stringsRead = true;
    for (const TRelationship &r : Relationships(m_workbookPart)) {
        if (!typeIs(r.Type, "sharedStrings") || !Has(r.Target))
            continue;
        pugi::xml_node root = Xml(r.Target).Doc.document_element();
        for (pugi::xml_node n = root.first_child(); n; n = n.next_sibling()) {
            if (!IsNamed(n, "si"))
                continue;
            // Checked before each push, so with a limit of 2 the third <si> throws.
            if (int(m_strings.size()) >= m_limits.SharedStrings)
                throw EXlsxError(QStringLiteral("More than %1 shared strings").arg(m_limits.SharedStrings), r.Target);
            m_strings.push_back(stringItemText(n));
        }
        break;
    }
    return m_strings;
}

// Finds the styles part through the workbook's relationships, then records the custom number
// formats and the cellXfs entries. Without a styles part, both stay empty and every style reads as
// General.
void TPackage::loadStyles()
{
    if (m_stylesRead)
        return;
    m_stylesRead = true;
    for (const TRelationship &r : Relationships(m_workbookPart))
        if (typeIs(r.Type, "styles") && Has(r.Target)) {
            m_stylesPart = r.Target;
            break;
        }
    if (m_stylesPart.isEmpty())
        return;
    pugi::xml_node root = Xml(m_stylesPart).Doc.document_element();
    for (pugi::xml_node n = Child(root, "numFmts").first_child(); n; n = n.next_sibling())
        if (IsNamed(n, "numFmt"))
            m_formats.insert(intText(n.attribute("numFmtId").value(), -1), attrText(n, "formatCode"));
    for (pugi::xml_node n = Child(root, "cellXfs").first_child(); n; n = n.next_sibling()) {
        if (!IsNamed(n, "xf"))
            continue;
        if (int(m_xfs.size()) >= m_limits.Styles)
            throw EXlsxError(QStringLiteral("More than %1 style entries").arg(m_limits.Styles), m_stylesPart);
        m_xfs.push_back(n);
    }
}

// Resolves style index → the xf's numFmtId → format code. A custom code the workbook defines wins
// over the built-in code of the same id. A style out of range, or an empty code, gives General, so
// style 0 with numFmtId 0 yields General.
QString TPackage::NumberFormatOf(int style)
{
    loadStyles();
    if (style < 0 || size_t(style) >= m_xfs.size())
        return QStringLiteral("General");
    const int id = intText(m_xfs[size_t(style)].attribute("numFmtId").value());
    QString code = m_formats.contains(id) ? m_formats.value(id) : BuiltinNumberFormat(id);
    return code.isEmpty() ? QStringLiteral("General") : code;
}

// Returns a style index whose xf equals the cell's current one except for the number format. That
// is the same style when it already shows the format, an existing identical xf when there is one,
// or else a new xf appended to cellXfs.
int TPackage::StyleWithFormat(int style, const QString &format)
{
    loadStyles();
    if (NumberFormatOf(style) == format)
        return style;
    if (m_stylesPart.isEmpty()) {
        // A workbook without styles (every cell plain) gets the smallest styles part a
        // spreadsheet program accepts.
        const QString folder = folderOf(m_workbookPart);
        // The new styles part goes into the workbook's folder, so xl/workbook.xml gives
        // xl/styles1.xml, or the next free number.
        m_stylesPart = FreeName(folder.isEmpty() ? QStringLiteral("styles%1.xml") : folder + QStringLiteral("/styles%1.xml"));
        Put(m_stylesPart,
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<styleSheet "
            "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><fonts count=\"1\"><font><sz "
            "val=\"11\"/><name val=\"Calibri\"/></font></fonts><fills count=\"2\"><fill><patternFill "
            "patternType=\"none\"/></fill><fill><patternFill patternType=\"gray125\"/></fill></fills><borders "
            "count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders><cellStyleXfs "
            "count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs><cellXfs "
            "count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/></cellXfs><cellStyles "
            "count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles></styleSheet>");
        AddRelationship(m_workbookPart, "styles", m_stylesPart);
        AddContentOverride(m_stylesPart, "application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml");
        // The minimal part's single xf becomes style 0, so that m_xfs matches the cellXfs just
        // written.
        m_xfs.push_back(Child(Child(Xml(m_stylesPart).Doc.document_element(), "cellXfs"), "xf"));
    }
    TXmlDoc &doc = Xml(m_stylesPart);
    pugi::xml_node root = doc.Doc.document_element();
    // The format's id: a built-in one, one the workbook defines, or a new one above both.
    int id = -1;
    // General maps to id 0 whatever its case.
    if (format.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0)
        id = 0;
    // Built-in ids 1 to 163 are searched for an exact text match, leaving out 14, 27–36 and 50–58
    // even when their text matches. After that come the workbook's own custom formats.
    for (int b = 1; id < 0 && b < 164; ++b)
        if (BuiltinNumberFormat(b) == format && b != 14 && !(b >= 27 && b <= 36) && !(b >= 50 && b <= 58))
            id = b;
    for (auto it = m_formats.cbegin(); id < 0 && it != m_formats.cend(); ++it)
        if (it.value() == format)
            id = it.key();
    // A new custom id is at least 164 and one above the highest id the workbook defines. For
    // example, with ids 164 and 170 defined, the new one is 171.
    if (id < 0) {
        id = 164;
        for (auto it = m_formats.cbegin(); it != m_formats.cend(); ++it)
            id = std::max(id, it.key() + 1);
        pugi::xml_node formats = ensureChild(root, "numFmts", StyleSheetOrder);
        pugi::xml_node n = formats.append_child(qualified(root, "numFmt").constData());
        setAttr(n, "numFmtId", QString::number(id));
        setAttr(n, "formatCode", format);
        // The count is recounted from the elements rather than incremented, so it matches them
        // whatever the file said before.
        int count = 0;
        for (pugi::xml_node c = formats.first_child(); c; c = c.next_sibling())
            count += IsNamed(c, "numFmt");
        setAttr(formats, "count", QString::number(count));
        m_formats.insert(id, format);
    }
    // The cell format: a copy of the cell's own with the number format, or such a copy made before.
    pugi::xml_node xfs = ensureChild(root, "cellXfs", StyleSheetOrder);
    // The wanted xf is built in a scratch document so that it can be compared with the existing
    // ones before anything is added to the styles part.
    pugi::xml_document scratch;
    pugi::xml_node wanted;
    if (style >= 0 && size_t(style) < m_xfs.size()) {
        wanted = scratch.append_copy(m_xfs[size_t(style)]);
    } else {
        wanted = scratch.append_child(qualified(root, "xf").constData());
        setAttr(wanted, "fontId", QStringLiteral("0"));
        setAttr(wanted, "fillId", QStringLiteral("0"));
        setAttr(wanted, "borderId", QStringLiteral("0"));
        setAttr(wanted, "xfId", QStringLiteral("0"));
    }
    setAttr(wanted, "numFmtId", QString::number(id));
    setAttr(wanted, "applyNumberFormat", QStringLiteral("1"));
    // Comparison is by serialised text, so attribute order counts: an xf holding the same
    // attributes in another order is not reused, and a new one is added instead.
    const QByteArray wantedText = serialize(scratch);
    for (size_t i = 0; i < m_xfs.size(); ++i) {
        pugi::xml_document other;
        other.append_copy(m_xfs[i]);
        if (serialize(other) == wantedText)
            return int(i);
    }
    if (int(m_xfs.size()) >= m_limits.Styles)
        throw EXlsxError(QStringLiteral("More than %1 style entries").arg(m_limits.Styles), m_stylesPart);
    // The appended copy's position, now the last in m_xfs, is the style index the cell receives.
    m_xfs.push_back(xfs.append_copy(wanted));
    setAttr(xfs, "count", QString::number(m_xfs.size()));
    doc.Dirty = true;
    return int(m_xfs.size()) - 1;
}

// The first call for a drawing scans every cNvPr id in it; later calls just count on from the
// highest. For example, with ids 2 and 5 present, the calls return 6, then 7.
int TPackage::NextShapeId(const QString &drawingPart)
{
    auto it = m_shapeIds.find(lowerKey(drawingPart));
    if (it == m_shapeIds.end()) {
        int highest = 0;
        for (pugi::xml_node n : elementsOf(Xml(drawingPart).Doc.document_element()))
            if (IsNamed(n, "cNvPr"))
                highest = std::max(highest, intText(n.attribute("id").value()));
        it = m_shapeIds.emplace(lowerKey(drawingPart), highest).first;
    }
    return ++it->second;
}

void TPackage::RewriteDefinedNames(const std::function<QString(const QString &, const QString &)> &rewrite,
                                   bool printTitles)
{
    TXmlDoc &workbook = Xml(m_workbookPart);
    for (pugi::xml_node n = Child(workbook.Doc.document_element(), "definedNames").first_child(); n;
         n = n.next_sibling()) {
        if (!IsNamed(n, "definedName"))
            continue;
        if (!printTitles && attrText(n, "name").compare(u"_xlnm.Print_Titles", Qt::CaseInsensitive) == 0)
            continue;
        // A name of one sheet reads references without a sheet name on that sheet; a global
        // name always names its sheets.
        pugi::xml_attribute local = n.attribute("localSheetId");
        // A localSheetId out of range gives an empty sheet name, so that name is rewritten as if
        // it were global.
        const QString formulaSheet = local ? SheetNameAt(intText(local.value(), -1)) : QString();
        const QString before = textOf(n);
        const QString after = rewrite(before, formulaSheet);
        // Only changed text is written, so a workbook whose names all stay the same is not flagged
        // dirty.
        if (after != before) {
            setText(n, after);
            workbook.Dirty = true;
        }
    }
}

// Passes each defined name's formula, print titles included, to ShiftFormulaForRowInsertion with
// the edited sheet and the inserted rows' position and count.
void TPackage::ShiftDefinedNames(const QString &editedSheet, int at, int count)
{
    RewriteDefinedNames([&](const QString &formula, const QString &formulaSheet) {
        return ShiftFormulaForRowInsertion(formula, formulaSheet, editedSheet, at, count);
    });
}

void TPackage::GrowDefinedNames(const QString &editedSheet, int row, int grow)
{
    // Print titles are the rows every page repeats: grown over the block, every page would
    // repeat all of it.
    RewriteDefinedNames(
        [&](const QString &formula, const QString &formulaSheet) {
            return GrowRangesEndingAtRow(formula, formulaSheet, editedSheet, row, grow);
        },
        false);
}

QByteArray TPackage::Save()
{
    // Tidy runs only on sheets whose documents are dirty. With no sheet dirty, the calculation
    // chain, the stored results and calcPr stay as they are.
    bool edited = false;
    for (auto &sheet : m_sheets) {
        if (sheet->Dirty()) {
            sheet->Tidy();
            edited = true;
        }
    }
    if (edited) {
        // The calculation chain lists formula cells by address; after an edit it would be
        // wrong, and a spreadsheet program rebuilds it anyway.
        for (const TRelationship &r : Relationships(m_workbookPart)) {
            if (!typeIs(r.Type, "calcChain"))
                continue;
            // The relationship's element is taken out of the workbook's .rels document, and that
            // document is flagged so that Save writes it without the element.
            TXmlDoc &rels = Xml(relsNameOf(m_workbookPart));
            r.Node.parent().remove_child(r.Node);
            rels.Dirty = true;
            // The target part and its content-type override go as well; a relationship with no
            // resolved target loses only its element.
            if (!r.Target.isEmpty()) {
                Remove(r.Target);
                RemoveContentOverride(r.Target);
            }
        }
        // A spreadsheet program that does not recalculate on load (LibreOffice by default)
        // shows a formula's stored result: a total the edit did not touch would still show
        // the template's figure. Without a stored result every program computes the formula.
        for (auto &sheet : m_sheets)
            sheet->DropFormulaResults();
        TXmlDoc &workbook = Xml(m_workbookPart);
        // fullCalcOnLoad asks the opening program to recalculate every formula. calcPr is made, if
        // needed, at the place WorkbookOrder gives it.
        pugi::xml_node calc = ensureChild(workbook.Doc.document_element(), "calcPr", WorkbookOrder);
        setAttr(calc, "fullCalcOnLoad", QStringLiteral("1"));
        workbook.Dirty = true;
    }
    TXlsxPackageWriter writer;
    // Entries go out in their zip order, new ones last. A document that was parsed but left
    // unchanged is written from its original bytes, not reserialised.
    for (const TEntry &e : m_entries) {
        if (e.Removed)
            continue;
        const auto doc = m_docs.find(lowerKey(e.Name));
        writer.Add(e.Name, doc != m_docs.end() && doc->second->Dirty ? serialize(doc->second->Doc) : e.Bytes);
    }
    return writer.Finish();
}

// ---------------------------------------------------------------------------------------
// A sheet

TSheet::TSheet(TPackage &package, QString name, QString part, int workbookIndex)
    : m_package(package), m_name(std::move(name)), m_part(std::move(part)), m_workbookIndex(workbookIndex)
{
}

// Fetched through the package on each call rather than stored, so it always reads the document Xml
// currently holds for the part.
pugi::xml_node TSheet::root() const
{
    return m_package.Xml(m_part).Doc.document_element();
}

pugi::xml_node TSheet::sheetData() const
{
    return Child(root(), "sheetData");
}

bool TSheet::Dirty() const
{
    return m_package.Xml(m_part).Dirty;
}

void TSheet::markDirty()
{
    m_package.Xml(m_part).Dirty = true;
}

void TSheet::Load()
{
    pugi::xml_node r = root();
    if (!IsNamed(r, "worksheet"))
        throw EXlsxError(QStringLiteral("The root element is not worksheet"), m_part);
    // A sheet without sheetData gets an empty one at its schema position, so that later row
    // lookups and makeRow have a parent.
    if (!sheetData())
        ensureChild(r, "sheetData", WorksheetOrder);
    // Rows and cells may leave out their position (the next one is meant); it is written
    // into them here so that every later step can rely on it.
    int previousRow = 0;
    qint64 cells = 0;
    for (pugi::xml_node row = sheetData().first_child(); row; row = row.next_sibling()) {
        if (!IsNamed(row, "row"))
            continue;
        // A row without r follows the previous one, so r="3" followed by a row with no r gives 3
        // and 4. An explicit r must rise strictly and stay in the grid.
        int number = previousRow + 1;
        if (pugi::xml_attribute a = row.attribute("r")) {
            number = intText(a.value(), -1);
            if (number <= previousRow || number > XlsxMaxRows)
                throw EXlsxError(QStringLiteral("Bad or unordered row number"), m_part, row.offset_debug());
        } else {
            if (number > XlsxMaxRows)
                throw EXlsxError(QStringLiteral("Too many rows"), m_part);
            setAttr(row, "r", QString::number(number));
        }
        previousRow = number;
        int previousColumn = 0;
        for (pugi::xml_node c = row.first_child(); c; c = c.next_sibling()) {
            if (!IsNamed(c, "c"))
                continue;
            // A cell without r takes the column after the previous cell's. A cell with r takes its
            // column from it, and its row part is rewritten to the row's number when the two
            // differ.
            int rowOfCell = number, column = previousColumn + 1;
            if (pugi::xml_attribute a = c.attribute("r")) {
                if (!ParseCellReference(a.value(), rowOfCell, column) || column <= previousColumn)
                    throw EXlsxError(QStringLiteral("Bad or unordered cell reference"), m_part, c.offset_debug());
            } else if (column > XlsxMaxColumns) {
                throw EXlsxError(QStringLiteral("Too many cells in a row"), m_part);
            }
            // With r written on every cell, cellColumn and cellNode can find cells by reference
            // alone. For example, the third unnamed cell of row 4 becomes C4.
            if (rowOfCell != number || !c.attribute("r"))
                setAttr(c, "r", CellReference(number, column));
            if (const pugi::xml_node f = Child(c, "f"); f && attrText(f, "t") == QLatin1String("shared"))
                m_shared = true;
            previousColumn = column;
            ++cells;
        }
        m_rows.emplace(number, row);
    }
    // Counted once per sheet, so the workbook-wide cell limit is checked after all of this sheet's
    // cells are tallied.
    m_package.CountCells(cells);
}

// Rebuilt from the r attributes after rows are renumbered or removed, so that m_rows again maps
// each number to its element.
void TSheet::reindexRows()
{
    m_rows.clear();
    for (pugi::xml_node row = sheetData().first_child(); row; row = row.next_sibling())
        if (IsNamed(row, "row"))
            m_rows.emplace(intText(row.attribute("r").value()), row);
}

pugi::xml_node TSheet::rowNode(int row) const
{
    const auto it = m_rows.find(row);
    return it == m_rows.end() ? pugi::xml_node() : it->second;
}

// The column of a cell, from its r attribute (which Load writes on every cell); 0 when the
// reference does not parse.
int cellColumn(const pugi::xml_node &c)
{
    int row = 0, column = 0;
    return ParseCellReference(c.attribute("r").value(), row, column) ? column : 0;
}

// Cells stand in column order, since Load refuses them otherwise, so the scan stops at the first
// cell past the column. A missing row gives a null row node and an empty result.
pugi::xml_node TSheet::cellNode(int row, int column) const
{
    for (pugi::xml_node c = rowNode(row).first_child(); c; c = c.next_sibling()) {
        if (!IsNamed(c, "c"))
            continue;
        const int at = cellColumn(c);
        if (at == column)
            return c;
        if (at > column)
            break;
    }
    return {};
}

// The new row goes before the first existing row with a higher number, so sheetData stays ordered.
// For example, with rows 2 and 5 present, row 4 is inserted before row 5; with no higher row it is
// appended.
pugi::xml_node TSheet::makeRow(int row)
{
    if (pugi::xml_node existing = rowNode(row))
        return existing;
    pugi::xml_node data = sheetData();
    const QByteArray name = qualified(root(), "row");
    const auto next = m_rows.upper_bound(row);
    pugi::xml_node n = next == m_rows.end() ? data.append_child(name.constData())
                                            : data.insert_child_before(name.constData(), next->second);
    setAttr(n, "r", QString::number(row));
    m_rows.emplace(row, n);
    return n;
}

// A row with customFormat gives its s attribute. Otherwise the first <col> span covering the
// column gives its style. Otherwise the result is 0, and makeCell then writes no s.
int TSheet::defaultStyle(int row, int column) const
{
    // A new cell takes the format of its row, else that of its column, as in a spreadsheet program.
    pugi::xml_node r = rowNode(row);
    if (r && IsTrue(r.attribute("customFormat"), false))
        return intText(r.attribute("s").value());
    for (pugi::xml_node c = Child(root(), "cols").first_child(); c; c = c.next_sibling()) {
        if (!IsNamed(c, "col"))
            continue;
        if (column >= intText(c.attribute("min").value()) && column <= intText(c.attribute("max").value()))
            return intText(c.attribute("style").value());
    }
    return 0;
}

pugi::xml_node TSheet::makeCell(int row, int column)
{
    // The grid check comes first, so no row element is made for an address outside the sheet.
    if (row < 1 || row > XlsxMaxRows || column < 1 || column > XlsxMaxColumns)
        throw EXlsxError(QStringLiteral("The cell lies outside the sheet's grid"), m_part);
    if (pugi::xml_node existing = cellNode(row, column))
        return existing;
    const int style = defaultStyle(row, column);
    pugi::xml_node r = makeRow(row);
    pugi::xml_node before;
    // The new cell goes before the first cell with a higher column, keeping the order that
    // cellNode relies on.
    for (pugi::xml_node c = r.first_child(); c && !before; c = c.next_sibling())
        if (IsNamed(c, "c") && cellColumn(c) > column)
            before = c;
    const QByteArray name = qualified(root(), "c");
    pugi::xml_node c = before ? r.insert_child_before(name.constData(), before) : r.append_child(name.constData());
    setAttr(c, "r", CellReference(row, column));
    if (style > 0)
        setAttr(c, "s", QString::number(style));
    // Only a newly made cell counts against the limit; an existing cell returned above does not.
    m_package.CountCells(1);
    return c;
}

// In a shared formula group, only the first cell carries text and ref; the others have only
// t="shared" and si. A member's text is the first cell's text moved by the distance between the
// two cells. For example, read at B5, the text of a first cell at B2 is passed through
// TranslateFormulaRows by 3 and TranslateFormulaColumns by 0. A formula with its own text, and the
// first cell itself, are returned as they stand.
QString TSheet::sharedFormulaText(const pugi::xml_node &f, int row, int column) const
{
    const QString text = textOf(f);
    if (attrText(f, "t") != QLatin1String("shared") || !text.isEmpty() || f.attribute("ref"))
        return text;
    const QString group = attrText(f, "si");
    // Each call searches all of sheetData for the group's first cell. A group without one, or one
    // whose first cell has an unreadable address, gives empty text.
    for (pugi::xml_node n : elementsOf(sheetData())) {
        if (!IsNamed(n, "f") || attrText(n, "t") != QLatin1String("shared") || attrText(n, "si") != group ||
            !n.attribute("ref"))
            continue;
        int masterRow = 0, masterColumn = 0;
        if (!ParseCellReference(n.parent().attribute("r").value(), masterRow, masterColumn))
            return {};
        return TranslateFormulaColumns(TranslateFormulaRows(textOf(n), row - masterRow), column - masterColumn);
    }
    return {};
}

TCellValue TSheet::Value(int row, int column) const
{
    pugi::xml_node c = cellNode(row, column);
    if (!c)
        return {};
    const std::string_view type(c.attribute("t").value());
    // An inline string is read from <is>; it needs no <v>.
    if (type == "inlineStr")
        return TCellValue::FromText(stringItemText(Child(c, "is")));
    pugi::xml_node v = Child(c, "v");
    const QString text = textOf(v);
    // A missing or blank <v> is an empty cell, whatever the cell's type.
    if (!v || text.trimmed().isEmpty())
        return {};
    if (type == "s") {
        // A shared-string index outside the table gives an empty value rather than an error.
        const int index = intText(v.child_value(), -1);
        const std::vector<QString> &strings = m_package.SharedStrings();
        return index >= 0 && size_t(index) < strings.size() ? TCellValue::FromText(strings[size_t(index)])
                                                            : TCellValue();
    }
    if (type == "str")
        return TCellValue::FromText(DecodeTextEscapes(text));
    if (type == "b")
        return TCellValue::FromBoolean(text.trimmed() == u"1");
    if (type == "e")
        return TCellValue::FromError(text);
    // t="d" holds an ISO 8601 date-time. It becomes a 1900-system serial counted from 1899-12-30
    // in the value's own time spec, so 1900-01-01T00:00 gives 2. Text that does not parse stays
    // text.
    if (type == "d") {
        const QDateTime when = QDateTime::fromString(text.left(40), Qt::ISODateWithMs);
        if (!when.isValid())
            return TCellValue::FromText(text);
        const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0), when.timeSpec());
        return TCellValue::FromDate(double(epoch.msecsTo(when)) / 86400000.0);
    }
    // An untyped cell, or one with t="n", holds a number. It is read as a date when its style's
    // format is a date format, and a 1904 serial is moved into the 1900 system, so 0 becomes 1462.
    double number = 0;
    if (!ParseDouble(v.child_value(), number))
        return TCellValue::FromText(text);
    if (IsDateNumberFormat(m_package.NumberFormatOf(intText(c.attribute("s").value()))))
        return TCellValue::FromDate(m_package.Date1904() ? number + Date1904Offset : number);
    return TCellValue::FromNumber(number);
}

// A missing cell gives a null node, its <f> child is null too, and the formula comes back empty.
QString TSheet::Formula(int row, int column) const
{
    pugi::xml_node c = cellNode(row, column);
    pugi::xml_node f = Child(c, "f");
    return f ? sharedFormulaText(f, row, column) : QString();
}

// One single-cell range for each cell that has an <f>, in row then column order; members of shared
// formula groups are included.
std::vector<TCellRange> TSheet::FormulaCells() const
{
    std::vector<TCellRange> out;
    for (const auto &[number, row] : m_rows)
        for (pugi::xml_node c = row.first_child(); c; c = c.next_sibling())
            if (IsNamed(c, "c") && Child(c, "f")) {
                const int column = cellColumn(c);
                out.push_back({number, column, number, column});
            }
    return out;
}

// A cell that does not exist reports the format it would get when made, through defaultStyle.
QString TSheet::NumberFormat(int row, int column) const
{
    pugi::xml_node c = cellNode(row, column);
    return m_package.NumberFormatOf(c ? intText(c.attribute("s").value()) : defaultStyle(row, column));
}

void TSheet::SetValue(int row, int column, const TCellValue &value)
{
    pugi::xml_node c = makeCell(row, column);
    // Expanding gives each cell of the group its own text, so removing this cell's <f> below
    // leaves its neighbours with working formulas. The cell is looked up again afterwards.
    if (pugi::xml_node f = Child(c, "f"); f && attrText(f, "t") == QLatin1String("shared")) {
        // The cell may carry the text its neighbours' formulas are made from.
        ExpandSharedFormulas();
        c = cellNode(row, column);
    }
    // The old formula, value and inline string are removed; the cell's other children and its s
    // attribute stay.
    for (pugi::xml_node n = c.first_child(); n;) {
        pugi::xml_node next = n.next_sibling();
        if (IsNamed(n, "f") || IsNamed(n, "v") || IsNamed(n, "is"))
            c.remove_child(n);
        n = next;
    }
    c.remove_attribute("t");
    const QByteArray prefix = prefixOf(c);
    // prepend_child puts the new <v> ahead of whatever children the cell kept.
    const auto addValue = [&](const QString &text) {
        pugi::xml_node v = c.prepend_child((prefix + "v").constData());
        setText(v, text);
    };
    switch (value.Kind) {
    case TCellKind::Empty:
        break;
    case TCellKind::Text: {
        // Inline, so that the shared-string part stays as it was. A spreadsheet program
        // holds at most 32,767 characters in a cell.
        const QString text = EncodeTextEscapes(value.Text.left(XlsxMaxCellTextChars));
        setAttr(c, "t", QStringLiteral("inlineStr"));
        pugi::xml_node is = c.prepend_child((prefix + "is").constData());
        pugi::xml_node t = is.append_child((prefix + "t").constData());
        // xml:space="preserve" keeps leading or trailing spaces and line breaks when the text is
        // read back.
        if (!text.isEmpty() && (text.front().isSpace() || text.back().isSpace() || text.contains(u'\n')))
            t.append_attribute("xml:space").set_value("preserve");
        setText(t, text);
        break;
    }
    case TCellKind::Number:
    case TCellKind::Date: {
        // A date is stored as a serial in the workbook's own system: in a 1904 workbook, 1462 is
        // written as 0.
        double number = value.Number;
        if (value.Kind == TCellKind::Date && m_package.Date1904())
            number -= Date1904Offset;
        // NaN and infinity have no number form in the file, so they are stored as the #NUM! error.
        if (std::isfinite(number)) {
            addValue(numberText(number));
        } else {
            setAttr(c, "t", QStringLiteral("e"));
            addValue(QStringLiteral("#NUM!"));
        }
        break;
    }
    case TCellKind::Boolean:
        setAttr(c, "t", QStringLiteral("b"));
        // A Boolean's truth is taken from value.Number: any value other than zero is written as 1.
        addValue(value.Number != 0 ? QStringLiteral("1") : QStringLiteral("0"));
        break;
    case TCellKind::Error:
        setAttr(c, "t", QStringLiteral("e"));
        addValue(value.Text);
        break;
    }
    markDirty();
}

void TSheet::SetFormula(int row, int column, const QString &formula)
{
    // SetValue clears the cell first (its formula, value and type, expanding any shared group), so
    // the new <f> is the cell's only content. An empty formula leaves the cell empty but keeps its
    // style.
    SetValue(row, column, {});
    if (formula.isEmpty())
        return;
    pugi::xml_node c = cellNode(row, column);
    // <f> comes before <v> (and there is no <v> now): first among the cell's children.
    pugi::xml_node f = c.prepend_child((prefixOf(c) + "f").constData());
    setText(f, formula);
    markDirty();
}

void TSheet::SetNumberFormat(int row, int column, const QString &format)
{
    pugi::xml_node c = makeCell(row, column);
    const int style = intText(c.attribute("s").value());
    // Only the s attribute changes here. The sheet is flagged only when a different index results,
    // while StyleWithFormat flags the styles part itself when it adds an xf.
    const int wanted = m_package.StyleWithFormat(style, format);
    if (wanted != style) {
        setAttr(c, "s", QString::number(wanted));
        markDirty();
    }
}

// mergeCell entries whose ref does not parse are skipped.
std::vector<TCellRange> TSheet::mergedAreas() const
{
    std::vector<TCellRange> out;
    for (pugi::xml_node n = Child(root(), "mergeCells").first_child(); n; n = n.next_sibling()) {
        TCellRange r;
        if (IsNamed(n, "mergeCell") && ParseRangeReference(n.attribute("ref").value(), r))
            out.push_back(r);
    }
    return out;
}

// Returns the first merged area that contains the cell, or the cell alone when none does.
TCellRange TSheet::MergeArea(int row, int column) const
{
    for (const TCellRange &r : mergedAreas())
        if (r.Contains(row, column))
            return r;
    return {row, column, row, column};
}

// Only a group's first cell (the one with ref) carries text, so only those are searched. Callers
// pass "!" to learn whether any shared formula names another sheet.
bool TSheet::HasSharedFormulaNaming(const QString &text) const
{
    if (!m_shared)
        return false;
    for (pugi::xml_node n : elementsOf(sheetData()))
        if (IsNamed(n, "f") && attrText(n, "t") == QLatin1String("shared") && n.attribute("ref") &&
            textOf(n).contains(text))
            return true;
    return false;
}

void TSheet::ExpandSharedFormulas()
{
    struct TMaster {
        QString Text;
        int Row = 0, Column = 0;
    };
    if (!m_shared)
        return;
    m_shared = false;
    std::map<QString, TMaster> masters;
    std::vector<pugi::xml_node> shared;
    // The first pass collects every shared <f>, and for each si group the first cell's text and
    // address. The second pass rewrites each member in place.
    for (pugi::xml_node n : elementsOf(sheetData())) {
        if (!IsNamed(n, "f") || attrText(n, "t") != QLatin1String("shared"))
            continue;
        shared.push_back(n);
        if (n.attribute("ref") && !textOf(n).isEmpty()) {
            TMaster m;
            m.Text = textOf(n);
            if (ParseCellReference(n.parent().attribute("r").value(), m.Row, m.Column))
                masters.emplace(attrText(n, "si"), m);
        }
    }
    if (shared.empty())
        return;
    for (pugi::xml_node f : shared) {
        const auto master = masters.find(attrText(f, "si"));
        int row = 0, column = 0;
        const bool placed = ParseCellReference(f.parent().attribute("r").value(), row, column);
        if (master == masters.end() || !placed) {
            // A group without its first cell has no text to give: the cells keep their values.
            f.parent().remove_child(f);
            continue;
        }
        // For example, a first cell at C3 with text "A3+B3" gives a member at E7 that text moved 4
        // rows and 2 columns.
        const QString text = TranslateFormulaColumns(
            TranslateFormulaRows(master->second.Text, row - master->second.Row), column - master->second.Column);
        // The first cell loses its ref and si as well, so afterwards no <f> of the sheet carries
        // shared-formula attributes.
        f.remove_attribute("t");
        f.remove_attribute("ref");
        f.remove_attribute("si");
        setText(f, text);
    }
    markDirty();
}

// The location is read as a formula of this sheet. The result tells the caller whether to flag the
// sheet, and a link with no location is left alone.
bool TSheet::shiftLinkLocation(pugi::xml_node link, const QString &editedSheet, int at, int count)
{
    // A link into the workbook names its target as a reference ("Data!A5").
    pugi::xml_attribute location = link.attribute("location");
    const QString before = QString::fromUtf8(location.value());
    if (before.isEmpty())
        return false;
    const QString after = ShiftFormulaForRowInsertion(before, m_name, editedSheet, at, count);
    if (after == before)
        return false;
    location.set_value(after.toUtf8().constData());
    return true;
}

void TSheet::FollowInsertion(const QString &editedSheet, int at, int count)
{
    // Called on every other sheet when rows go into editedSheet. Shared formulas are expanded only
    // when some first cell names a sheet ("!"), because only then can members' references to the
    // edited sheet need different moves.
    if (HasSharedFormulaNaming(QStringLiteral("!")))
        ExpandSharedFormulas();
    bool changed = false;
    for (pugi::xml_node n : elementsOf(root())) {
        if (IsNamed(n, "hyperlink"))
            changed = shiftLinkLocation(n, editedSheet, at, count) || changed;
        // Cell formulas and the formulas of conditional formats and validations are shifted alike.
        if (!(IsNamed(n, "f") || IsNamed(n, "formula") || IsNamed(n, "formula1") || IsNamed(n, "formula2")))
            continue;
        const QString before = textOf(n);
        if (before.isEmpty())
            continue;
        const QString after = ShiftFormulaForRowInsertion(before, m_name, editedSheet, at, count);
        if (after != before) {
            setText(n, after);
            changed = true;
        }
    }
    if (changed)
        markDirty();
}

void TSheet::RewriteChartFormulas(const std::function<QString(const QString &, bool)> &rewrite, bool dropCaches)
{
    const QString drawing = drawingPart();
    if (drawing.isEmpty())
        return;
    for (const TRelationship &r : m_package.Relationships(drawing)) {
        if (!typeIs(r.Type, "chart") || r.Target.isEmpty() || !m_package.Has(r.Target))
            continue;
        TXmlDoc &chart = m_package.Xml(r.Target);
        std::vector<pugi::xml_node> staleCaches; // removed once the walk is over
        for (pugi::xml_node n : elementsOf(chart.Doc.document_element())) {
            if (!IsNamed(n, "f"))
                continue;
            // A formula counts as series data when any ancestor is val, cat, xVal, yVal or
            // bubbleSize; a series name or a title does not.
            bool seriesData = false;
            for (pugi::xml_node a = n.parent(); a && !seriesData; a = a.parent())
                seriesData = IsNamed(a, "val") || IsNamed(a, "cat") || IsNamed(a, "xVal") || IsNamed(a, "yVal") ||
                             IsNamed(a, "bubbleSize");
            const QString before = textOf(n);
            const QString after = rewrite(before, seriesData);
            if (after != before) {
                setText(n, after);
                chart.Dirty = true;
                // Only caches standing after the formula in the same parent element are collected,
                // such as the numCache next to the <f> of a numRef.
                for (pugi::xml_node c = n.next_sibling(); dropCaches && c; c = c.next_sibling())
                    if (IsNamed(c, "numCache") || IsNamed(c, "strCache") || IsNamed(c, "multiLvlStrCache"))
                        staleCaches.push_back(c);
            }
        }
        // Caches are removed only after the walk, because elementsOf listed nodes that a removal
        // during the walk would detach.
        for (pugi::xml_node c : staleCaches)
            c.parent().remove_child(c);
    }
}

// Chart formulas are read as if written on this sheet, so a reference without a sheet name counts
// as this sheet's.
void TSheet::ShiftChartFormulas(const QString &editedSheet, int at, int count)
{
    RewriteChartFormulas([&](const QString &formula, bool) {
        return ShiftFormulaForRowInsertion(formula, m_name, editedSheet, at, count);
    });
}

namespace {

// The row a formula of a sheet is written for: its cell's, or the first row of the ranges a
// conditional format or a validation applies to (their formulas are relative to that cell);
// 0 for any other formula.
int formulaHomeRow(const pugi::xml_node &formula)
{
    // The nearest ancestor decides. A cell gives its own row. An element with an sqref attribute
    // or child gives the first row of the first range, so sqref "B4:C9 E2" gives 4.
    for (pugi::xml_node a = formula.parent(); a; a = a.parent()) {
        if (IsNamed(a, "c")) {
            int row = 0, column = 0;
            return ParseCellReference(a.attribute("r").value(), row, column) ? row : 0;
        }
        QString list;
        if (a.attribute("sqref"))
            list = attrText(a, "sqref");
        else if (const pugi::xml_node sqref = Child(a, "sqref"))
            list = textOf(sqref); // the conditional formats and validations of newer programs
        else
            continue;
        const std::vector<TCellRange> ranges = ParseRangeList(list);
        return ranges.empty() ? 0 : ranges.front().Row1;
    }
    return 0;
}

// Names of the worksheet elements that hold formula text: cell formulas, plus the formulas of
// conditional formats and validations.
bool isFormulaElement(const pugi::xml_node &n)
{
    return IsNamed(n, "f") || IsNamed(n, "formula") || IsNamed(n, "formula1") || IsNamed(n, "formula2");
}

} // namespace

void TSheet::GrowRangesEndingAt(const QString &editedSheet, int row, int grow, bool own)
{
    // A shared formula's cells are made from its first cell's text; a range of one of them may
    // end at the row where the first cell's does not, so each gets its own text first.
    if (own || HasSharedFormulaNaming(QStringLiteral("!")))
        ExpandSharedFormulas();
    bool changed = false;
    for (pugi::xml_node n : elementsOf(root())) {
        if (!isFormulaElement(n))
            continue;
        const QString before = textOf(n);
        if (before.isEmpty())
            continue;
        // On the edited sheet, a formula written for the repeated row itself is passed as
        // OnTheRow; every other formula is passed as Outside. That formula may belong to a cell of
        // the row or to a format whose first row it is.
        const TBlockFormula where =
            own && formulaHomeRow(n) == row ? TBlockFormula::OnTheRow : TBlockFormula::Outside;
        const QString after = GrowRangesEndingAtRow(before, m_name, editedSheet, row, grow, where);
        if (after != before) {
            setText(n, after);
            changed = true;
        }
    }
    if (own) {
        // A filter and the tables over the row take in the block, as their own rows.
        const TRowMapping toBlock = [row, grow](int row1, int row2) -> std::optional<std::pair<int, int>> {
            if (row2 == row && row1 <= row)
                return std::pair{row1, std::min(row2 + grow, XlsxMaxRows)};
            return std::pair{row1, row2};
        };
        if (pugi::xml_node filter = Child(root(), "autoFilter"); filter && filter.attribute("ref")) {
            const QString before = attrText(filter, "ref");
            const QString after = MapRangeListRows(before, toBlock);
            if (after != before) {
                setAttr(filter, "ref", after);
                changed = true;
            }
        }
        // In each table part, every element that has a ref (the table, its autoFilter) is mapped
        // the same way.
        for (const TRelationship &r : m_package.Relationships(m_part)) {
            if (!typeIs(r.Type, "table") || r.Target.isEmpty() || !m_package.Has(r.Target))
                continue;
            TXmlDoc &doc = m_package.Xml(r.Target);
            for (pugi::xml_node n : elementsOf(doc.Doc.document_element())) {
                if (!n.attribute("ref"))
                    continue;
                const QString before = attrText(n, "ref");
                const QString after = MapRangeListRows(before, toBlock);
                if (after != before) {
                    setAttr(n, "ref", after);
                    doc.Dirty = true;
                }
            }
        }
    }
    if (changed)
        markDirty();
    // The series of the charts of this sheet's drawing: their data grow with the block, a
    // one-row series written as a single cell too; their titles are single cells that stay.
    RewriteChartFormulas(
        [&](const QString &formula, bool seriesData) {
            return GrowRangesEndingAtRow(formula, m_name, editedSheet, row, grow,
                                         seriesData ? TBlockFormula::ChartSeries : TBlockFormula::Outside);
        },
        true);
}

void TSheet::RepeatRow(int row, int count, int lastColumn, const std::function<void()> &eachCopy)
{
    // A count of 1 or less leaves the row as it is.
    if (count < 2)
        return;
    // The block's last row, row + count - 1, must lie in the grid; the throw comes before anything
    // has changed.
    if (row < 1 || lastColumn < 1 || lastColumn > XlsxMaxColumns || (long long)row + count - 1 > XlsxMaxRows)
        throw EXlsxError(QStringLiteral("Rows cannot be repeated beyond the sheet's grid"), m_part);
    const int grow = count - 1;
    // Merged areas reaching from the row down (a label merged with the totals row below it):
    // a copy of the row would drop them, so they are taken out and made again from the
    // block's last row once the copies are in place.
    std::vector<TCellRange> reaching;
    // Only merges that start on the row and reach below it are taken out; a merge within the row
    // is copied with the row by copyAreas.
    if (pugi::xml_node merges = Child(root(), "mergeCells")) {
        for (pugi::xml_node n = merges.first_child(); n;) {
            pugi::xml_node next = n.next_sibling();
            TCellRange r;
            if (IsNamed(n, "mergeCell") && ParseRangeReference(n.attribute("ref").value(), r) && r.Row1 == row &&
                r.Row2 > row) {
                reaching.push_back(r);
                merges.remove_child(n);
            }
            n = next;
        }
        recountMerges();
    }
    // Rows are inserted first, so the ranges ending at the row then grow over the new, empty rows,
    // while InsertRows has already moved everything below.
    InsertRows(row + 1, grow);
    for (auto &sheet : m_package.Sheets())
        sheet->GrowRangesEndingAt(m_name, row, grow, sheet.get() == this);
    m_package.GrowDefinedNames(m_name, row, grow);
    ExpandSharedFormulas();
    for (int k = 1; k <= grow; ++k) {
        // Each paste moves the row's formulas by its distance, so the copy at row + 2 has relative
        // references 2 rows further down.
        copyCells(row, row, lastColumn, row + k);
        if (eachCopy)
            eachCopy();
    }
    // A single copyAreas call serves all the copies, pasted from row + 1 down.
    copyAreas(row, row, lastColumn, row + 1, grow);
    if (!reaching.empty()) {
        pugi::xml_node merges = ensureChild(root(), "mergeCells", WorksheetOrder);
        const QByteArray name = qualified(root(), "mergeCell");
        // Each reaching merge is made again from the block's last row. For example, A5:A6 on row 5
        // with grow 3 becomes A8:A9.
        for (const TCellRange &r : reaching)
            setAttr(merges.append_child(name.constData()), "ref",
                    RangeReference({row + grow, r.Column1, std::min(r.Row2 + grow, XlsxMaxRows), r.Column2}));
        recountMerges();
    }
    markDirty();
}

// Returns the first relationship of the kind whose target exists, or an empty name when there is
// none.
QString TSheet::relatedPart(const char *kind) const
{
    for (const TRelationship &r : m_package.Relationships(m_part))
        if (typeIs(r.Type, kind) && !r.Target.isEmpty() && m_package.Has(r.Target))
            return r.Target;
    return {};
}

// Empty when the sheet has no <drawing> id, or when that id leads to no existing part.
QString TSheet::drawingPart() const
{
    // The sheet's <drawing r:id> names the one drawing of the sheet.
    const QString id = QString::fromUtf8(Attribute(Child(root(), "drawing"), "id", true).value());
    if (id.isEmpty())
        return {};
    for (const TRelationship &r : m_package.Relationships(m_part))
        if (r.Id == id && !r.Target.isEmpty() && m_package.Has(r.Target))
            return r.Target;
    return {};
}

std::vector<TAnchor> TSheet::anchors(pugi::xml_node drawingRoot) const
{
    std::vector<TAnchor> out;
    // Anchors are children of the drawing's root, or of the choices a newer program wraps
    // around one.
    std::vector<pugi::xml_node> candidates;
    // The anchors of every branch of an AlternateContent (choices and fallback) are gathered
    // alongside the root's own children.
    for (pugi::xml_node n = drawingRoot.first_child(); n; n = n.next_sibling()) {
        if (!IsNamed(n, "AlternateContent")) {
            candidates.push_back(n);
            continue;
        }
        for (pugi::xml_node choice = n.first_child(); choice; choice = choice.next_sibling())
            for (pugi::xml_node c = choice.first_child(); c; c = c.next_sibling())
                candidates.push_back(c);
    }
    for (pugi::xml_node n : candidates) {
        if (IsNamed(n, "twoCellAnchor"))
            out.push_back({n, TAnchor::TwoCell});
        else if (IsNamed(n, "oneCellAnchor"))
            out.push_back({n, TAnchor::OneCell});
        else if (IsNamed(n, "absoluteAnchor"))
            out.push_back({n, TAnchor::Absolute});
    }
    return out;
}

// The 0-based row or column of an anchor's corner and where it is written.
pugi::xml_node cornerCell(const pugi::xml_node &anchor, const char *corner, const char *what)
{
    return Child(Child(anchor, corner), what);
}

int cornerNumber(const pugi::xml_node &anchor, const char *corner, const char *what)
{
    return intText(cornerCell(anchor, corner, what).child_value(), -1);
}

void setCornerNumber(const pugi::xml_node &anchor, const char *corner, const char *what, int value)
{
    // A corner element that is missing is not created.
    if (pugi::xml_node n = cornerCell(anchor, corner, what))
        setText(n, QString::number(value));
}

double TSheet::columnWidthPixels(int column) const
{
    pugi::xml_node format = Child(root(), "sheetFormatPr");
    double width = 0;
    for (pugi::xml_node c = Child(root(), "cols").first_child(); c; c = c.next_sibling())
        if (IsNamed(c, "col") && column >= intText(c.attribute("min").value()) &&
            column <= intText(c.attribute("max").value()))
            ParseDouble(c.attribute("width").value(), width);
    if (width <= 0 && !ParseDouble(format.attribute("defaultColWidth").value(), width))
        width = 8.43;
    // Widths are in characters of the default font (7 pixels) plus the cell's padding.
    return std::floor(width * 7 + 5);
}

// The row's ht in points is used, else defaultRowHeight, else 15 points. Points become pixels at
// 96 per inch, so 15 points is 20 pixels.
double TSheet::rowHeightPixels(int row) const
{
    double points = 0;
    pugi::xml_node r = rowNode(row);
    if (!r || !ParseDouble(r.attribute("ht").value(), points))
        if (!ParseDouble(Child(root(), "sheetFormatPr").attribute("defaultRowHeight").value(), points))
            points = 15;
    return points * 96.0 / 72.0;
}

// Finds the 1-based column or row that holds an offset measured in EMUs from the sheet's top-left
// corner. A zero, negative or NaN offset gives 1.
int TSheet::cellAtOffset(long long emu, bool columns) const
{
    const double pixels = double(emu) / EmuPerPixel;
    if (!(pixels > 0))
        return 1;
    double edge = 0;
    if (columns) {
        // Widths of the columns the sheet sizes, read once; the others have the default.
        const double standard = columnWidthPixels(XlsxMaxColumns + 1);
        std::map<int, double> widths;
        long long spans = 0;
        // spans bounds the work at 4 × XlsxMaxColumns column entries however wide or many the col
        // spans are.
        for (pugi::xml_node c = Child(root(), "cols").first_child(); c && spans < 4LL * XlsxMaxColumns;
             c = c.next_sibling()) {
            double width = 0;
            if (!IsNamed(c, "col") || !ParseDouble(c.attribute("width").value(), width) || width <= 0)
                continue;
            const int first = std::max(1, intText(c.attribute("min").value())),
                      last = std::min(XlsxMaxColumns, intText(c.attribute("max").value()));
            for (int i = first; i <= last && ++spans < 4LL * XlsxMaxColumns; ++i)
                widths[i] = std::floor(width * 7 + 5);
        }
        // Columns are walked left to right, adding widths until the edge passes the offset. With
        // default 64-pixel columns, an offset of 100 pixels lies in column 2.
        for (int i = 1; i < XlsxMaxColumns; ++i) {
            const auto it = widths.find(i);
            edge += it == widths.end() ? standard : it->second;
            if (pixels < edge)
                return i;
        }
        return XlsxMaxColumns;
    }
    // Rows: each row's own height where it has one; past the last row written, the default.
    const double standard = rowHeightPixels(XlsxMaxRows + 1);
    int previous = 0;
    for (const auto &[number, row] : m_rows) {
        // A gap of unwritten rows, which take the default height, is crossed in one step. When the
        // offset falls inside the gap, the arithmetic after the loop finds the row. For example,
        // with default 20-pixel rows and no rows written, 50 pixels gives 1 + floor(50 / 20) = row
        // 3.
        if (pixels < edge + (number - previous - 1) * standard)
            break;
        edge += (number - previous - 1) * standard;
        edge += rowHeightPixels(number);
        if (pixels < edge)
            return number;
        previous = number;
    }
    const long long more = (long long)std::floor((pixels - edge) / standard);
    return int(std::min<long long>(previous + 1 + more, XlsxMaxRows));
}

std::vector<TCellRange> TSheet::PictureAnchors() const
{
    std::vector<TCellRange> out;
    const QString part = drawingPart();
    if (part.isEmpty())
        return out;
    for (const TAnchor &a : anchors(m_package.Xml(part).Doc.document_element())) {
        if (!a.IsPicture())
            continue;
        // An absolute picture is placed by its position offsets, giving the single cell under its
        // top-left corner.
        if (a.Kind == TAnchor::Absolute) {
            pugi::xml_node pos = Child(a.Node, "pos");
            long long x = 0, y = 0;
            ParseInt(pos.attribute("x").value(), x);
            ParseInt(pos.attribute("y").value(), y);
            const int row = cellAtOffset(y, false), column = cellAtOffset(x, true);
            out.push_back({row, column, row, column});
            continue;
        }
        // The corners hold 0-based numbers, and 1 is added; an anchor without a readable from
        // corner is skipped.
        const int row = cornerNumber(a.Node, "from", "row") + 1, column = cornerNumber(a.Node, "from", "col") + 1;
        if (row < 1 || column < 1)
            continue;
        TCellRange r{row, column, row, column};
        if (a.Kind == TAnchor::TwoCell) {
            // The "to" corner lies in the cell after the picture when its offset is 0.
            int row2 = cornerNumber(a.Node, "to", "row") + 1, column2 = cornerNumber(a.Node, "to", "col") + 1;
            // For example, a to row of 5 with rowOff 0 ends at the bottom of 1-based row 5, so
            // row2 drops from 6 to 5.
            if (intText(cornerCell(a.Node, "to", "rowOff").child_value()) == 0 && row2 > row)
                --row2;
            if (intText(cornerCell(a.Node, "to", "colOff").child_value()) == 0 && column2 > column)
                --column2;
            r = MakeCellRange(row, column, std::max(row, row2), std::max(column, column2));
        }
        out.push_back(r);
    }
    return out;
}

void TSheet::shiftRelatedParts(int at, int count)
{
    // Pictures: an anchor below the insertion moves with its cells; one the insertion cuts
    // through grows when it is sized with its cells. Absolute pictures stay.
    if (const QString part = drawingPart(); !part.isEmpty()) {
        TXmlDoc &drawing = m_package.Xml(part);
        for (const TAnchor &a : anchors(drawing.Doc.document_element())) {
            if (a.Kind == TAnchor::Absolute || attrText(a.Node, "editAs") == QLatin1String("absolute"))
                continue;
            const int from = cornerNumber(a.Node, "from", "row");
            if (from < 0)
                continue;
            // `at` is 1-based and `from` is 0-based. With at = 5, an anchor starting at 0-based
            // row 4 moves.
            const bool moves = from + 1 >= at;
            if (moves)
                setCornerNumber(a.Node, "from", "row", std::min(from + count, XlsxMaxRows - 1));
            if (a.Kind == TAnchor::TwoCell) {
                const int to = cornerNumber(a.Node, "to", "row");
                const bool sized = attrText(a.Node, "editAs") != QLatin1String("oneCell");
                const int toOffset = intText(cornerCell(a.Node, "to", "rowOff").child_value());
                // A corner at the very top of row `at` (offset 0) ends above the insertion.
                const bool below = to + 1 > at || (to + 1 == at && toOffset > 0);
                // The bottom corner moves with a moved anchor. It also grows when the insertion
                // cuts through a picture sized with its cells, but a oneCell picture that is only
                // cut through keeps its size.
                if (to >= 0 && (moves || (sized && below)))
                    setCornerNumber(a.Node, "to", "row", std::min(to + count, XlsxMaxRows - 1));
            }
            drawing.Dirty = true;
        }
    }
    // Notes: the comments part names its cells; the legacy drawing that shows them
    // anchors each box by rows, counted from 0.
    const auto shiftRefs = [&](const char *kind, const char *element) {
        const QString part = relatedPart(kind);
        if (part.isEmpty())
            return;
        TXmlDoc &doc = m_package.Xml(part);
        for (pugi::xml_node n : elementsOf(doc.Doc.document_element())) {
            if (!IsNamed(n, element) || !n.attribute("ref"))
                continue;
            const QString before = attrText(n, "ref");
            const QString after = ShiftRangeListRows(before, at, count);
            if (after != before) {
                setAttr(n, "ref", after);
                doc.Dirty = true;
            }
        }
    };
    shiftRefs("comments", "comment");
    shiftRefs("threadedComment", "threadedComment");
    for (const TRelationship &r : m_package.Relationships(m_part)) {
        if (!typeIs(r.Type, "vmlDrawing") || r.Target.isEmpty() || !m_package.Has(r.Target))
            continue;
        // The legacy drawing is shifted as text, not parsed. Put replaces its bytes only when
        // something changed.
        const QString before = QString::fromUtf8(m_package.Bytes(r.Target));
        const QString after = ShiftLegacyDrawingRows(before, at, count);
        if (after != before)
            m_package.Put(r.Target, after.toUtf8());
    }
    // Tables lying below the insertion move; one it cuts through grows.
    for (const TRelationship &r : m_package.Relationships(m_part)) {
        if (!typeIs(r.Type, "table") || r.Target.isEmpty() || !m_package.Has(r.Target))
            continue;
        TXmlDoc &doc = m_package.Xml(r.Target);
        for (pugi::xml_node n : elementsOf(doc.Doc.document_element())) {
            if (!n.attribute("ref"))
                continue;
            const QString before = attrText(n, "ref");
            const QString after = ShiftRangeListRows(before, at, count);
            if (after != before) {
                setAttr(n, "ref", after);
                doc.Dirty = true;
            }
        }
    }
}

void TSheet::recountMerges()
{
    pugi::xml_node merges = Child(root(), "mergeCells");
    if (!merges)
        return;
    int count = 0;
    for (pugi::xml_node c = merges.first_child(); c; c = c.next_sibling())
        count += IsNamed(c, "mergeCell");
    if (count == 0)
        root().remove_child(merges);
    else
        setAttr(merges, "count", QString::number(count));
}

void TSheet::InsertRows(int at, int count)
{
    if (count <= 0)
        return;
    if (at < 1 || at > XlsxMaxRows)
        throw EXlsxError(QStringLiteral("Rows cannot be inserted outside the sheet's grid"), m_part);
    // The count is clamped to the grid, so row + count is computed on long long and compared with
    // the grid's end.
    count = std::min(count, XlsxMaxRows);
    // Shared formulas are made of their first cell's text moved by each cell's distance; once
    // references move by different amounts that no longer holds, so each cell gets its own.
    ExpandSharedFormulas();
    // The other sheets follow, and every sheet's charts shift, this sheet's included, while this
    // sheet's own rows still carry their old numbers.
    for (auto &sheet : m_package.Sheets()) {
        if (sheet.get() != this)
            sheet->FollowInsertion(m_name, at, count);
        sheet->ShiftChartFormulas(m_name, at, count);
    }

    // Rows and cells from `at` down; those pushed past the grid are gone.
    for (auto it = m_rows.rbegin(); it != m_rows.rend() && it->first >= at; ++it) {
        pugi::xml_node row = it->second;
        const long long moved = (long long)it->first + count;
        if (moved > XlsxMaxRows) {
            row.parent().remove_child(row);
            continue;
        }
        setAttr(row, "r", QString::number(moved));
        for (pugi::xml_node c = row.first_child(); c; c = c.next_sibling())
            if (IsNamed(c, "c"))
                setAttr(c, "r", CellReference(int(moved), cellColumn(c)));
    }
    reindexRows();

    std::vector<pugi::xml_node> gone;
    // Moves the rows of a range-list attribute. When every range falls off the grid the result is
    // empty. With dropWhenGone the element is then removed after the walk; without it the empty
    // text is written.
    const auto shiftAttribute = [&](pugi::xml_node n, const char *name, bool dropWhenGone) {
        pugi::xml_attribute a = n.attribute(name);
        if (!a)
            return;
        const QString before = QString::fromUtf8(a.value());
        const QString after = ShiftRangeListRows(before, at, count);
        if (after == before)
            return;
        if (after.isEmpty() && dropWhenGone)
            gone.push_back(n);
        else
            a.set_value(after.toUtf8().constData());
    };
    for (pugi::xml_node n : elementsOf(root())) {
        const char *name = LocalName(n.name());
        const std::string_view local(name);
        if (local == "f" || local == "formula" || local == "formula1" || local == "formula2") {
            const QString before = textOf(n);
            if (!before.isEmpty()) {
                // The sheet's own formulas are read with this sheet as both the formula's sheet
                // and the edited sheet.
                const QString after = ShiftFormulaForRowInsertion(before, m_name, m_name, at, count);
                if (after != before)
                    setText(n, after);
            }
            // The ref of a shared or array formula's first cell moves as well.
            if (local == "f")
                shiftAttribute(n, "ref", false);
        } else if (local == "mergeCell" || local == "hyperlink") {
            shiftAttribute(n, "ref", true);
            if (local == "hyperlink")
                shiftLinkLocation(n, m_name, at, count);
        } else if (local == "conditionalFormatting" || local == "dataValidation" || local == "protectedRange" ||
                   local == "ignoredError") {
            shiftAttribute(n, "sqref", true);
        } else if (local == "dimension" || local == "autoFilter" || local == "sortState" ||
                   local == "sortCondition") {
            shiftAttribute(n, "ref", false);
        } else if (local == "selection") {
            shiftAttribute(n, "activeCell", false);
            shiftAttribute(n, "sqref", false);
        } else if (local == "pane" || local == "sheetView") {
            shiftAttribute(n, "topLeftCell", false);
        } else if (local == "sqref") {
            // Conditional formats of newer programs keep their ranges as element text.
            const QString before = textOf(n);
            const QString after = ShiftRangeListRows(before, at, count);
            if (after != before) {
                if (after.isEmpty())
                    gone.push_back(n.parent());
                else
                    setText(n, after);
            }
        } else if (local == "brk" && IsNamed(n.parent(), "rowBreaks")) {
            // A break lies below the row it names.
            const int id = intText(n.attribute("id").value(), -1);
            // A break with id k lies below row k, so it moves when k ≥ at. With at = 5 and count
            // 2, id 5 becomes 7.
            if (id >= at)
                setAttr(n, "id", QString::number(std::min(id + count, XlsxMaxRows)));
        }
    }
    // Elements whose ranges all left the grid are removed only after the walk, once no listed node
    // is still to be visited.
    for (pugi::xml_node n : gone)
        if (n.parent())
            n.parent().remove_child(n);
    // Merged areas removed above may leave the list empty; recountMerges then removes the list.
    recountMerges();

    // Defined names, then the sheet's pictures, notes, legacy drawings and tables follow last.
    m_package.ShiftDefinedNames(m_name, at, count);
    shiftRelatedParts(at, count);
    markDirty();
}

void TSheet::CopyRows(int firstRow, int lastRow, int lastColumn, int destRow)
{
    if (firstRow < 1 || lastRow < firstRow || lastColumn < 1 || lastColumn > XlsxMaxColumns || destRow < 1 ||
        (long long)destRow + (lastRow - firstRow) > XlsxMaxRows || lastRow > XlsxMaxRows)
        throw EXlsxError(QStringLiteral("Rows cannot be copied outside the sheet's grid"), m_part);
    const int height = lastRow - firstRow + 1;
    // The source rows and a destination of the same height must not overlap. Rows 3–5 copied to
    // row 5 overlap and throw; copied to row 6 they do not.
    if (destRow <= lastRow && firstRow <= destRow + height - 1)
        throw EXlsxError(QStringLiteral("Copied rows cannot overlap their destination"), m_part);
    // Shared formulas are expanded so that each pasted formula carries its own text.
    ExpandSharedFormulas();
    copyCells(firstRow, lastRow, lastColumn, destRow);
    copyAreas(firstRow, lastRow, lastColumn, destRow, 1);
    markDirty();
}

void TSheet::copyCells(int firstRow, int lastRow, int lastColumn, int destRow)
{
    const int delta = destRow - firstRow;
    static const char *const rowAttributes[] = {"ht", "customHeight", "hidden", "s", "customFormat"};
    for (int r = firstRow; r <= lastRow; ++r) {
        pugi::xml_node from = rowNode(r);
        pugi::xml_node to = rowNode(r + delta);
        // A source row with no element and no destination element has nothing to copy or clear.
        if (!from && !to)
            continue;
        // When the source row has no element, the destination still loses its cells up to
        // lastColumn and its row attributes.
        if (!to)
            to = makeRow(r + delta);
        // Destination cells beyond lastColumn are kept, and the copies go before the first kept
        // cell so that columns stay in order.
        for (pugi::xml_node c = to.first_child(); c;) {
            pugi::xml_node next = c.next_sibling();
            if (IsNamed(c, "c") && cellColumn(c) <= lastColumn)
                to.remove_child(c);
            c = next;
        }
        // Row height, hidden flag and row style come from the source; any of these the source
        // lacks is removed from the destination.
        for (const char *name : rowAttributes) {
            to.remove_attribute(name);
            if (pugi::xml_attribute a = from.attribute(name))
                to.append_attribute(name).set_value(a.value());
        }
        pugi::xml_node firstKept;
        for (pugi::xml_node c = to.first_child(); c && !firstKept; c = c.next_sibling())
            if (IsNamed(c, "c"))
                firstKept = c;
        qint64 copied = 0;
        for (pugi::xml_node c = from.first_child(); c; c = c.next_sibling()) {
            if (!IsNamed(c, "c") || cellColumn(c) > lastColumn)
                continue;
            pugi::xml_node copy = firstKept ? to.insert_copy_before(c, firstKept) : to.append_copy(c);
            setAttr(copy, "r", CellReference(r + delta, cellColumn(c)));
            if (pugi::xml_node f = Child(copy, "f")) {
                // Formula text is passed through TranslateFormulaRows by delta, the paste's
                // distance, and the ref of an array or first shared cell moves by the same
                // distance.
                if (!textOf(f).isEmpty())
                    setText(f, TranslateFormulaRows(textOf(f), delta));
                if (f.attribute("ref"))
                    setAttr(f, "ref", MoveRangeListRows(attrText(f, "ref"), delta));
            }
            ++copied;
        }
        // Copies are counted per row, against the workbook's single cell total.
        m_package.CountCells(copied);
    }
}

void TSheet::copyAreas(int firstRow, int lastRow, int lastColumn, int destRow, int copies)
{
    // Every list below is walked once for all the copies, however many: a detail row repeated
    // for thousands of records would otherwise walk lists that grow with each copy.
    const int height = lastRow - firstRow + 1;
    // source is the block, and dest covers all the copies stacked below one another. For example,
    // rows 5–6 with 3 copies from row 7 give dest rows 7–12.
    const TCellRange source{firstRow, 1, lastRow, lastColumn};
    const TCellRange dest{destRow, 1, destRow + copies * height - 1, lastColumn};

    // Merged areas: those in the destination give way to those of the block.
    if (pugi::xml_node merges = Child(root(), "mergeCells")) {
        std::vector<TCellRange> inBlock;
        for (pugi::xml_node n = merges.first_child(); n;) {
            pugi::xml_node next = n.next_sibling();
            TCellRange r;
            if (IsNamed(n, "mergeCell") && ParseRangeReference(n.attribute("ref").value(), r)) {
                // Merges touching the destination go. Those lying within the block's rows and not
                // beyond lastColumn are kept for copying.
                if (r.Intersects(dest))
                    merges.remove_child(n);
                else if (r.Row1 >= source.Row1 && r.Row2 <= source.Row2 && r.Column2 <= source.Column2)
                    inBlock.push_back(r);
            }
            n = next;
        }
        const QByteArray name = qualified(root(), "mergeCell");
        for (int k = 0; k < copies; ++k) {
            const int delta = destRow + k * height - firstRow;
            for (const TCellRange &r : inBlock)
                setAttr(merges.append_child(name.constData()), "ref",
                        RangeReference({r.Row1 + delta, r.Column1, r.Row2 + delta, r.Column2}));
        }
        recountMerges();
    }

    // Conditional formats and validations of ranges lying on the block cover its copies
    // too: they join their range list (their formulas are relative to the list's first
    // cell, so they apply to the copies as a paste would), joined to an adjacent range of the
    // same columns so that the list stays short.
    const auto extend = [&](pugi::xml_node n) {
        const QString list = attrText(n, "sqref");
        std::vector<TCellRange> ranges = ParseRangeList(list);
        // A list is left as it is unless every item in it parsed, that is, unless the parsed count
        // equals the list's item count.
        if (ranges.empty() || qsizetype(ranges.size()) != list.split(u' ', Qt::SkipEmptyParts).size())
            return;
        std::vector<TCellRange> added;
        // The part of each range lying on the copied rows (a range joined from earlier copies
        // reaches beyond them), in each copy; a part covering every copied row is one range
        // over all the copies.
        for (const TCellRange &r : ranges) {
            // Only ranges that overlap the copied rows and lie within the copied columns are
            // extended.
            if (!(r.Row1 <= source.Row2 && r.Row2 >= source.Row1 && r.Column2 <= source.Column2))
                continue;
            const int top = std::max(r.Row1, source.Row1), bottom = std::min(r.Row2, source.Row2);
            // A range covering every copied row becomes one range over all copies. For example, B5
            // for row 5 repeated into rows 6–8 adds B6:B8, which then joins B5 as B5:B8.
            if (top == source.Row1 && bottom == source.Row2) {
                added.push_back({dest.Row1, r.Column1, dest.Row2, r.Column2});
                continue;
            }
            for (int k = 0; k < copies; ++k) {
                const int delta = destRow + k * height - firstRow;
                added.push_back({top + delta, r.Column1, bottom + delta, r.Column2});
            }
        }
        if (added.empty())
            return;
        for (const TCellRange &copy : added) {
            bool joined = false;
            for (TCellRange &r : ranges) {
                // A copy joins an existing range of the same columns that ends just above it or
                // starts just below it. Otherwise it is added to the list as a range of its own.
                if (r.Column1 == copy.Column1 && r.Column2 == copy.Column2 &&
                    (r.Row2 + 1 == copy.Row1 || copy.Row2 + 1 == r.Row1)) {
                    r.Row1 = std::min(r.Row1, copy.Row1);
                    r.Row2 = std::max(r.Row2, copy.Row2);
                    joined = true;
                    break;
                }
            }
            if (!joined)
                ranges.push_back(copy);
        }
        QStringList text;
        for (const TCellRange &r : ranges)
            text << RangeReference(r);
        setAttr(n, "sqref", text.join(u' '));
    };
    // Only conditionalFormatting elements that are direct children of the worksheet are extended.
    // A format whose ranges sit in <sqref> text has no sqref attribute and is left as it is.
    for (pugi::xml_node n = root().first_child(); n; n = n.next_sibling())
        if (IsNamed(n, "conditionalFormatting"))
            extend(n);
    for (pugi::xml_node n = Child(root(), "dataValidations").first_child(); n; n = n.next_sibling())
        if (IsNamed(n, "dataValidation"))
            extend(n);

    copyPictures(firstRow, lastRow, lastColumn, destRow, copies);
}

void TSheet::copyPictures(int firstRow, int lastRow, int lastColumn, int destRow, int copies)
{
    const QString part = drawingPart();
    if (part.isEmpty())
        return;
    TXmlDoc &drawing = m_package.Xml(part);
    pugi::xml_node drawingRoot = drawing.Doc.document_element();
    const int height = lastRow - firstRow + 1;
    std::vector<pugi::xml_node> sources, replaced;
    for (const TAnchor &a : anchors(drawingRoot)) {
        if (a.Kind == TAnchor::Absolute)
            continue;
        const int row = cornerNumber(a.Node, "from", "row") + 1;
        // Anchors that start in the block are sources. Those that start in the destination rows
        // are replaced, so pasting again does not stack pictures.
        const bool inSource = row >= firstRow && row <= lastRow,
                   inDest = row >= destRow && row < destRow + copies * height;
        if (!inSource && !inDest)
            continue;
        // Charts and shapes would need parts of their own; only pictures are copied.
        const int column = cornerNumber(a.Node, "from", "col") + 1;
        if (column < 1 || column > lastColumn || !a.IsPicture())
            continue;
        (inSource ? sources : replaced).push_back(a.Node);
    }
    // The replaced anchors are removed before any copy is appended.
    for (pugi::xml_node a : replaced)
        a.parent().remove_child(a);
    for (int k = 0; k < copies; ++k) {
        const int delta = destRow + k * height - firstRow;
        for (pugi::xml_node a : sources) {
            pugi::xml_node copy = a.parent().append_copy(a);
            // Each copy's corners move by delta, with the bottom clamped to the last row. Each
            // cNvPr in the copy gets a new id from NextShapeId, so ids within the drawing stay
            // distinct.
            setCornerNumber(copy, "from", "row", cornerNumber(copy, "from", "row") + delta);
            if (Child(copy, "to"))
                setCornerNumber(copy, "to", "row", std::min(cornerNumber(copy, "to", "row") + delta, XlsxMaxRows - 1));
            for (pugi::xml_node n : elementsOf(copy))
                if (IsNamed(n, "cNvPr"))
                    setAttr(n, "id", QString::number(m_package.NextShapeId(part)));
        }
    }
    if (!sources.empty() || !replaced.empty())
        drawing.Dirty = true;
}

QString TSheet::ensureDrawingPart()
{
    if (QString existing = drawingPart(); !existing.isEmpty())
        return existing;
    // A new drawing part is made with its content-type override and a relationship from the sheet;
    // the sheet's <drawing> then carries that relationship's id.
    const QString part = m_package.FreeName(QStringLiteral("xl/drawings/drawing%1.xml"));
    m_package.Put(part, QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<xdr:wsDr xmlns:xdr=\"") +
                            DrawingNs + "\" xmlns:a=\"" + DrawingMainNs + "\"/>");
    m_package.AddContentOverride(part, DrawingContentType);
    const QString id = m_package.AddRelationship(m_part, "drawing", part);
    // The r: prefix the sheet already binds, or one declared on the element itself.
    pugi::xml_node sheetRoot = root();
    QByteArray prefix;
    // Finds the prefix the worksheet root binds to the relationships namespace; if there are
    // several such declarations, the last one found wins.
    for (pugi::xml_attribute a = sheetRoot.first_attribute(); a; a = a.next_attribute())
        if (std::strncmp(a.name(), "xmlns:", 6) == 0 && std::strcmp(a.value(), RelationshipsNs) == 0)
            prefix = QByteArray(a.name() + 6);
    pugi::xml_node element = ensureChild(sheetRoot, "drawing", WorksheetOrder);
    // A <drawing> whose relationship leads nowhere gets the new one.
    while (pugi::xml_attribute stale = Attribute(element, "id", true))
        element.remove_attribute(stale);
    // Without such a prefix, r is declared on the <drawing> element itself.
    if (prefix.isEmpty()) {
        prefix = "r";
        element.append_attribute("xmlns:r").set_value(RelationshipsNs);
    }
    element.append_attribute((prefix + ":id").constData()).set_value(id.toUtf8().constData());
    markDirty();
    return part;
}

std::pair<long long, long long> TSheet::CellsExtentEmu(const TCellRange &cells) const
{
    long long width = 0, height = 0;
    for (int c = std::max(cells.Column1, 1); c <= cells.Column2 && c < cells.Column1 + 1000; ++c)
        width += (long long)columnWidthPixels(c) * EmuPerPixel;
    for (int r = std::max(cells.Row1, 1); r <= cells.Row2 && r < cells.Row1 + 10000; ++r)
        height += (long long)rowHeightPixels(r) * EmuPerPixel;
    return {width, height};
}

// Stores the PNG as a new media part and relates it to the drawing, which is made if needed. A
// twoCellAnchor covering the cells is then appended; editAs="oneCell" makes the picture move with
// its cells but not resize with them.
void TSheet::AddPicture(const TCellRange &cells, const QByteArray &png)
{
    if (cells.Row1 < 1 || cells.Column1 < 1 || cells.Row2 < cells.Row1 || cells.Column2 < cells.Column1 ||
        cells.Row2 > XlsxMaxRows || cells.Column2 > XlsxMaxColumns)
        throw EXlsxError(QStringLiteral("The picture lies outside the sheet's grid"), m_part);
    const QString part = ensureDrawingPart();
    const QString media = m_package.FreeName(QStringLiteral("xl/media/image%1.png"));
    m_package.Put(media, png);
    m_package.AddContentDefault(QStringLiteral("png"), "image/png");
    const QString id = m_package.AddRelationship(part, "image", media);

    TXmlDoc &drawing = m_package.Xml(part);
    pugi::xml_node drawingRoot = drawing.Doc.document_element();
    const int nextId = m_package.NextShapeId(part);
    const auto [width, height] = CellsExtentEmu(cells);
    // The anchor in the drawing's own prefix; the two namespaces it also uses are declared on it.
    const QByteArray x = prefixOf(drawingRoot);
    const auto corner = [&](const char *name, int row0, int column0) {
        return "<" + x + name + "><" + x + "col>" + QByteArray::number(column0) + "</" + x + "col><" + x +
               "colOff>0</" + x + "colOff><" + x + "row>" + QByteArray::number(row0) + "</" + x + "row><" + x +
               "rowOff>0</" + x + "rowOff></" + x + name + ">";
    };
    // The anchor declares its own namespaces so that the fragment parses on its own in the scratch
    // document.
    QByteArray xml = "<" + x + "twoCellAnchor editAs=\"oneCell\"";
    if (x.isEmpty())
        xml += QByteArray(" xmlns=\"") + DrawingNs + "\"";
    else
        xml += " xmlns:" + x.chopped(1) + "=\"" + DrawingNs + "\"";
    xml += QByteArray(" xmlns:a=\"") + DrawingMainNs + "\" xmlns:r=\"" + RelationshipsNs + "\">";
    // from is the first cell's top-left corner, 0-based. to is the cell after the last one, with
    // offset 0, which PictureAnchors reads back as the last cell. For example, B2:C3 gives from
    // col 1 row 1 and to col 3 row 3.
    xml += corner("from", cells.Row1 - 1, cells.Column1 - 1);
    xml += corner("to", cells.Row2, cells.Column2);
    const QByteArray number = QByteArray::number(nextId);
    xml += "<" + x + "pic><" + x + "nvPicPr><" + x + "cNvPr id=\"" + number + "\" name=\"Picture " + number + "\"/><" +
           x + "cNvPicPr><a:picLocks noChangeAspect=\"1\"/></" + x + "cNvPicPr></" + x + "nvPicPr><" + x +
           "blipFill><a:blip r:embed=\"" + id.toUtf8() + "\"/><a:stretch><a:fillRect/></a:stretch></" + x +
           "blipFill><" + x + "spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"" + QByteArray::number(width) +
           "\" cy=\"" + QByteArray::number(height) + "\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></" +
           x + "spPr></" + x + "pic><" + x + "clientData/></" + x + "twoCellAnchor>";
    pugi::xml_document scratch;
    // The fragment is parsed on its own and then copied into the drawing. Namespace declarations
    // that match the root's exactly are dropped from the copy afterwards.
    if (!scratch.load_buffer(xml.constData(), size_t(xml.size())))
        throw EXlsxError(QStringLiteral("Cannot lay the picture into the drawing"), part);
    pugi::xml_node anchor = drawingRoot.append_copy(scratch.document_element());
    // Declarations the drawing's root already makes are not repeated.
    for (pugi::xml_attribute a = anchor.first_attribute(); a;) {
        pugi::xml_attribute next = a.next_attribute();
        pugi::xml_attribute same = drawingRoot.attribute(a.name());
        if (std::strncmp(a.name(), "xmlns", 5) == 0 && same && std::strcmp(same.value(), a.value()) == 0)
            anchor.remove_attribute(a);
        a = next;
    }
    drawing.Dirty = true;
    markDirty();
}

// The dimension becomes the bounding box of all cells, so cells at B3 and D7 give B3:D7. A sheet
// with no cells gets A1, and a sheet without a <dimension> element gets none.
void TSheet::Tidy()
{
    // Row spans are a hint a program may leave out; after edits they would be wrong.
    int top = 0, bottom = 0, left = 0, right = 0;
    for (auto &[number, row] : m_rows) {
        row.remove_attribute("spans");
        for (pugi::xml_node c = row.first_child(); c; c = c.next_sibling()) {
            if (!IsNamed(c, "c"))
                continue;
            const int column = cellColumn(c);
            top = top ? std::min(top, number) : number;
            bottom = std::max(bottom, number);
            left = left ? std::min(left, column) : column;
            right = std::max(right, column);
        }
    }
    if (pugi::xml_node dimension = Child(root(), "dimension"))
        setAttr(dimension, "ref", top ? RangeReference({top, left, bottom, right}) : QStringLiteral("A1"));
}

void TSheet::DropFormulaResults()
{
    bool dropped = false;
    for (auto &[number, row] : m_rows)
        for (pugi::xml_node c = row.first_child(); c; c = c.next_sibling()) {
            if (!IsNamed(c, "c") || !Child(c, "f") || m_storedResults.count(c.internal_object()))
                continue;
            // The type tells how to read the result ("str", "b", "e"; a number without one).
            // An empty <v> without such a type holds no result (openpyxl writes it so): a
            // sheet holding only those stays as it was.
            const QString type = attrText(c, "t");
            // t="n" and inlineStr count as untyped. Such a cell loses its result only when its <v>
            // holds text, and it keeps its t.
            const bool typed = !type.isEmpty() && type != u"n" && type != u"inlineStr";
            const pugi::xml_node v = Child(c, "v");
            if (!typed && !(v && !textOf(v).trimmed().isEmpty()))
                continue;
            // Every <v> of the cell is removed, not only the first.
            while (pugi::xml_node old = Child(c, "v"))
                c.remove_child(old);
            if (typed)
                c.remove_attribute("t");
            dropped = true;
        }
    if (dropped)
        markDirty();
}

void TSheet::StoreResult(int row, int column, const TCellValue &value)
{
    // Writes the result right after <f>; a cell with no formula is left alone. A non-finite
    // number, a date, an error or an empty result removes the old <v> and type but stores nothing
    // and does not remember the cell.
    pugi::xml_node c = cellNode(row, column);
    pugi::xml_node f = Child(c, "f");
    if (!f)
        return;
    while (pugi::xml_node old = Child(c, "v"))
        c.remove_child(old);
    c.remove_attribute("t");
    QString text;
    switch (value.Kind) {
    case TCellKind::Number:
        if (!std::isfinite(value.Number))
            return;
        text = numberText(value.Number);
        break;
    case TCellKind::Text:
        setAttr(c, "t", QStringLiteral("str"));
        text = EncodeTextEscapes(value.Text.left(XlsxMaxCellTextChars));
        break;
    case TCellKind::Boolean:
        setAttr(c, "t", QStringLiteral("b"));
        text = value.Number != 0 ? QStringLiteral("1") : QStringLiteral("0");
        break;
    default:
        return;
    }
    setText(c.insert_child_after((prefixOf(c) + "v").constData(), f), text);
    // Remembering the cell lets DropFormulaResults at Save keep this result.
    m_storedResults.insert(c.internal_object());
    markDirty();
}

bool TSheet::IsSpecialFormula(int row, int column) const
{
    const QString type = attrText(Child(cellNode(row, column), "f"), "t");
    return type == u"array" || type == u"dataTable";
}

// The sheet is looked up among all the sheets' names by exact text, since localSheetId indexes
// them. A definition local to that sheet returns at once; a global one is remembered, and when
// several are global the last one wins.
QString TPackage::DefinedNameText(const QString &name, const QString &sheet)
{
    const int sheetIndex = int(m_allSheetNames.indexOf(sheet));
    QString global;
    for (pugi::xml_node n = Child(WorkbookRoot(), "definedNames").first_child(); n; n = n.next_sibling()) {
        if (!IsNamed(n, "definedName") || attrText(n, "name").compare(name, Qt::CaseInsensitive) != 0)
            continue;
        pugi::xml_attribute local = n.attribute("localSheetId");
        if (!local)
            global = textOf(n);
        else if (intText(local.value(), -1) == sheetIndex)
            return textOf(n);
    }
    return global;
}

// The workbook's cells as the formula evaluator reads them: constants as they stand, formula
// cells by their computed results (each computed once; a formula that comes back to itself
// has none).
class TPackageFormulaCells final : public TFormulaCells {
public:
    explicit TPackageFormulaCells(TPackage &package) : m_package(package) {}

    // Matches without regard to case and returns the name as the workbook spells it, so that later
    // find calls, which compare exactly, succeed.
    QString SheetNamed(const QString &name) override
    {
        for (const auto &sheet : m_package.Sheets())
            if (sheet->Name().compare(name, Qt::CaseInsensitive) == 0)
                return sheet->Name();
        return {};
    }
    std::optional<TCellValue> Result(const QString &sheetName, int row, int column) override
    {
        TSheet *sheet = find(sheetName);
        if (!sheet)
            return std::nullopt;
        const QString formula = sheet->Formula(row, column);
        if (formula.isEmpty())
            return sheet->Value(row, column);
        // A formula cell's result is computed once and cached, no result included. A cell met
        // again while it is still being evaluated (in m_busy), or an array or data-table formula,
        // gives no result at that point.
        const auto key = std::make_tuple(sheet, row, column);
        if (const auto known = m_results.find(key); known != m_results.end())
            return known->second;
        if (sheet->IsSpecialFormula(row, column) || !m_busy.insert(key).second)
            return std::nullopt;
        const std::optional<TCellValue> result = EvaluateFormula(formula, sheet->Name(), *this, &m_memo);
        m_busy.erase(key);
        m_results.emplace(key, result);
        return result;
    }
    QString Formula(const QString &sheetName, int row, int column) override
    {
        TSheet *sheet = find(sheetName);
        return sheet ? sheet->Formula(row, column) : QString();
    }
    bool RowHidden(const QString &sheetName, int row) override
    {
        TSheet *sheet = find(sheetName);
        return sheet && sheet->RowHidden(row);
    }
    QString DefinedName(const QString &name, const QString &sheet) override
    {
        return m_package.DefinedNameText(name, sheet);
    }

private:
    // Compares exactly; callers pass the spelling that SheetNamed returned.
    TSheet *find(const QString &name)
    {
        for (const auto &sheet : m_package.Sheets())
            if (sheet->Name() == name)
                return sheet.get();
        return nullptr;
    }

    TPackage &m_package;
    // Results keyed by (sheet, row, column), kept for the object's whole life.
    std::map<std::tuple<TSheet *, int, int>, std::optional<TCellValue>> m_results;
    // Cells whose evaluation is under way; meeting one again means the formula comes back to
    // itself.
    std::set<std::tuple<TSheet *, int, int>> m_busy;
    // Passed to every EvaluateFormula call this object makes.
    TFormulaMemo m_memo;
};

int TPackage::StoreComputedResults()
{
    // Stored results are serials of the 1900 system; a 1904 workbook is left to its program.
    if (m_date1904)
        return 0;
    // Each cell of a shared formula gets its own text first: reading a shared cell's formula
    // otherwise searches the sheet for the group's first cell, once per cell.
    for (const auto &sheet : m_sheets)
        sheet->ExpandSharedFormulas();
    TPackageFormulaCells cells(*this);
    int stored = 0;
    // Counts every cell for which a result was computed and handed to StoreResult. Cells without a
    // result keep what they had, and Save later drops it.
    for (const auto &sheet : m_sheets)
        for (const TCellRange &cell : sheet->FormulaCells()) {
            const std::optional<TCellValue> result = cells.Result(sheet->Name(), cell.Row1, cell.Column1);
            if (!result)
                continue;
            sheet->StoreResult(cell.Row1, cell.Column1, *result);
            ++stored;
        }
    return stored;
}

} // namespace

// ---------------------------------------------------------------------------------------

struct TXlsxPackageEditor::TImpl : TPackage {
    using TPackage::TPackage;
};

// TImpl is TPackage itself. Construction reads and checks the whole package, so a damaged file
// throws here.
TXlsxPackageEditor::TXlsxPackageEditor(QByteArray bytes, const TXlsxReadLimits &limits)
    : m(std::make_unique<TImpl>(std::move(bytes), limits))
{
}

std::unique_ptr<TXlsxPackageEditor> TXlsxPackageEditor::OpenFile(const QString &fileName, const TXlsxReadLimits &limits)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EXlsxError(QStringLiteral("Cannot open the file %1: %2").arg(fileName, file.errorString()));
    // The size is checked before reading, so an oversized file is never read into memory; the
    // whole file is then read and passed to the constructor.
    if (file.size() > limits.FileBytes)
        throw EXlsxError(QStringLiteral("The file is larger than %1 bytes").arg(limits.FileBytes));
    return std::make_unique<TXlsxPackageEditor>(file.readAll(), limits);
}

TXlsxPackageEditor::~TXlsxPackageEditor() = default;

QStringList TXlsxPackageEditor::SheetNames() const
{
    return m->SheetNames();
}

int TXlsxPackageEditor::ActiveSheet() const
{
    return m->ActiveSheet();
}

TXlsxSheetEditor &TXlsxPackageEditor::Sheet(int index)
{
    // index counts worksheets only, chart sheets left out; the message numbers the sheet from 1.
    if (index < 0 || size_t(index) >= m->Sheets().size())
        throw EXlsxError(QStringLiteral("The workbook has no sheet %1").arg(index + 1));
    return *m->Sheets()[size_t(index)];
}

bool TXlsxPackageEditor::IsMacroEnabled() const
{
    return m->MacroEnabled();
}

QByteArray TXlsxPackageEditor::Save()
{
    return m->Save();
}

int TXlsxPackageEditor::StoreComputedResults()
{
    return m->StoreComputedResults();
}

void TXlsxPackageEditor::SaveFile(const QString &fileName)
{
    const QByteArray bytes = Save();
    // QSaveFile writes to a temporary file and replaces fileName only on commit, so a failed write
    // leaves any existing file as it was.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw EAppError(QStringLiteral("Cannot write the workbook"),
                        QStringLiteral("%1: %2").arg(fileName, file.errorString()));
}
