/*
 * Reads an .xlsx package into a TWorkbook by following its relationship chain: the package root's
 * relationships name the workbook part, the workbook's relationships name the styles, the shared
 * strings and each sheet's part, and a sheet's relationships lead to its drawing and that
 * drawing's images. TXlsxReader holds the state these steps share: the shared-string list with the
 * set of strings that were cut, the style table, the 1904 date flag, and running counts of cells
 * and pictures checked against the limits. Styles and shared strings are read before any sheet,
 * because cell values index into both. TBoundedText caps how much text any single string item can
 * produce. Any malformed input ends the read with EXlsxError, so Read only returns a complete
 * workbook.
 */
#include "platform/spreadsheet/xlsxreader.h"

#include "platform/spreadsheet/xlsxpackage.h"
#include "platform/spreadsheet/xlsxstyles.h"
#include "platform/spreadsheet/xlsxxml.h"

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QSet>
#include <charconv>
#include <cmath>
#include <cstring>
#include <algorithm>
#include <pugixml.hpp>
#include <string_view>
#include <vector>

using namespace XlsxXml;

namespace {

// Days between Excel's 1904 and 1900 date systems.
constexpr double Date1904Offset = 1462;

// One internal Relationship element of a .rels part; readRelationships drops the ones whose
// TargetMode is External.
struct TRelationship {
    QString Id;
    QString Type;
    QString Target; // resolved part name
};

// Compares only the tail of the type URI, so relationship types whose namespace roots differ but
// whose last segment is the same, e.g. "/worksheet", all match.
bool endsWithType(const QString &type, const char *suffix)
{
    return type.endsWith(QLatin1String(suffix));
}

// "xl/workbook.xml" gives "xl"; a name without a slash gives an empty folder, which relsPartOf and
// ResolvePartName treat as the package root.
QString folderOf(const QString &part)
{
    const qsizetype slash = part.lastIndexOf(u'/');
    return slash < 0 ? QString() : part.left(slash);
}

// "xl/workbook.xml" becomes "xl/_rels/workbook.xml.rels", and a top-level "a.xml" becomes
// "_rels/a.xml.rels" with no leading slash.
QString relsPartOf(const QString &part)
{
    const QString folder = folderOf(part);
    const QString file = part.mid(folder.size() + (folder.isEmpty() ? 0 : 1));
    return (folder.isEmpty() ? QString() : folder + u'/') + QStringLiteral("_rels/") + file + QStringLiteral(".rels");
}

// Collects the UTF-8 text of a cell up to the bytes that can make XlsxMaxCellTextChars
// characters (an escape "_xHHHH_" is the longest form of one), decodes the escapes and cuts
// the result to that length.
class TBoundedText {
public:
    void Append(const char *utf8)
    {
        // room is how many bytes may still be kept. strnlen looks at most one byte past it, so a
        // huge text node is never scanned in full, and finding that extra byte is what marks the
        // overflow.
        const size_t room = size_t(MaxBytes - m_bytes.size());
        const size_t length = strnlen(utf8, room + 1);
        if (length > room)
            m_overflow = true;
        // Once MaxBytes is reached, room is 0 and later calls add nothing; with a single byte past
        // room they only set the overflow flag.
        m_bytes.append(utf8, qsizetype(std::min(length, room)));
    }
    bool Full() const { return m_overflow; }
    // Decodes the kept bytes and expands escapes only when "_x" occurs. cut reports either dropped
    // bytes or a decoded text longer than XlsxMaxCellTextChars, so the caller can note the cell.
    QString Finish(bool &cut)
    {
        QString text = QString::fromUtf8(m_bytes);
        if (text.contains(QLatin1String("_x")))
            text = XlsxXml::DecodeTextEscapes(text);
        cut = m_overflow || text.size() > XlsxMaxCellTextChars;
        if (text.size() > XlsxMaxCellTextChars) {
            qsizetype keep = XlsxMaxCellTextChars;
            if (text[keep - 1].isHighSurrogate()) // no half of a character at the end
                --keep;
            text.truncate(keep);
        }
        return text;
    }

private:
    // The 7 is the byte length of the longest form of one character given in the class comment, so
    // MaxBytes can always hold a full cell's worth of characters.
    static constexpr qsizetype MaxBytes = qsizetype(XlsxMaxCellTextChars) * 7;
    QByteArray m_bytes;
    bool m_overflow = false;
};

// Reads one package. Its counters and tables are filled by Read and never reset, so one instance
// serves one Read call.
class TXlsxReader {
public:
    TXlsxReader(QByteArrayView bytes, const TXlsxReadLimits &limits) : m_package(bytes, limits), m_limits(limits) {}

    // Order matters: the content-types check, then the workbook part from the root relationships,
    // then styles and shared strings, then the workbook XML with its sheet list. Each worksheet is
    // read in turn, and a chart or dialog sheet is skipped.
    TWorkbook Read()
    {
        // Only the presence of the content-types part is checked; its content is not read here.
        if (!m_package.Contains(QStringLiteral("[Content_Types].xml")))
            throw EXlsxError(QStringLiteral("The part is missing"), QStringLiteral("[Content_Types].xml"));
        QString workbookPart;
        // The first root relationship of type officeDocument names the workbook; any later one is
        // ignored.
        for (const TRelationship &r : readRelationships(QStringLiteral("_rels/.rels"), {}))
            if (endsWithType(r.Type, "/officeDocument")) {
                workbookPart = r.Target;
                break;
            }
        if (workbookPart.isEmpty())
            throw EXlsxError(QStringLiteral("No workbook part is named"), QStringLiteral("_rels/.rels"));
        const QString folder = folderOf(workbookPart);
        const QString relsPart = relsPartOf(workbookPart);
        QHash<QString, TRelationship> rels;
        QString stylesPart, stringsPart;
        // Every relationship is kept by Id for the sheet lookup below; a repeated Id keeps the
        // later entry, because QHash::insert replaces. If several styles or sharedStrings
        // relationships exist, the last one wins.
        for (const TRelationship &r : readRelationships(relsPart, folder)) {
            if (endsWithType(r.Type, "/styles"))
                stylesPart = r.Target;
            else if (endsWithType(r.Type, "/sharedStrings"))
                stringsPart = r.Target;
            rels.insert(r.Id, r);
        }
        // A styles or shared-strings part that is named but absent counts as none. m_styles then
        // keeps its default table and m_strings stays empty, so any "s" cell throws Bad shared
        // string index.
        if (!stylesPart.isEmpty() && m_package.Contains(stylesPart))
        {
            TXmlPart xml(m_package.Read(stylesPart), stylesPart);
            m_styles = ReadXlsxStyles(xml.Root("styleSheet"), stylesPart, m_limits);
        }
        if (!stringsPart.isEmpty() && m_package.Contains(stringsPart))
            readSharedStrings(stringsPart);

        TWorkbook book;
        TXmlPart xml(m_package.Read(workbookPart), workbookPart);
        const pugi::xml_node root = xml.Root("workbook");
        m_date1904 = IsTrue(Attribute(Child(root, "workbookPr"), "date1904"), false);
        // activeTab counts positions among all sheet entries, chart sheets included, which is why
        // position is taken before non-worksheets are skipped. An unparsable value falls back to
        // 0. If the active tab is not a worksheet, ActiveSheet keeps the value TWorkbook starts
        // with.
        long long activeTab = 0;
        if (const pugi::xml_attribute a = Attribute(Child(Child(root, "bookViews"), "workbookView"), "activeTab"))
            if (!ParseInt(a.value(), activeTab))
                activeTab = 0;
        int sheetsSeen = 0;
        for (pugi::xml_node n = Child(root, "sheets").first_child(); n; n = n.next_sibling()) {
            if (!IsNamed(n, "sheet"))
                continue;
            // Incremented before any continue, so position stays aligned with the file's list of
            // sheet entries.
            const int position = sheetsSeen++;
            const auto rel = rels.constFind(QString::fromUtf8(Attribute(n, "id", true).value()));
            if (rel == rels.constEnd())
                throw EXlsxError(QStringLiteral("A sheet has no relationship"), workbookPart);
            if (!endsWithType(rel->Type, "/worksheet"))
                continue; // a chart sheet or dialog sheet holds no cells
            // The limit counts only worksheets actually added; skipped chart sheets do not use it
            // up.
            if (book.SheetCount() >= m_limits.Sheets)
                throw EXlsxError(QStringLiteral("More than %1 sheets").arg(m_limits.Sheets), workbookPart);
            const QString name = XlsxXml::DecodeTextEscapes(QString::fromUtf8(n.attribute("name").value()));
            // A name the workbook rejects ends the read with the workbook's own message as the
            // error text.
            const QString problem = book.SheetNameProblem(name);
            if (!problem.isEmpty())
                throw EXlsxError(problem, workbookPart);
            TWorksheet &sheet = book.AddSheet(name);
            if (position == activeTab)
                book.ActiveSheet = book.SheetCount() - 1;
            readSheet(rel->Target, sheet);
        }
        if (book.SheetCount() == 0)
            throw EXlsxError(QStringLiteral("The workbook has no worksheet"), workbookPart);
        return book;
    }

private:
    // Reads one .rels part and resolves each Target against sourceFolder into a part name.
    // External targets are skipped before the Entries limit is checked, so they never count toward
    // it. A target that resolves to an empty name throws.
    std::vector<TRelationship> readRelationships(const QString &part, const QString &sourceFolder)
    {
        TXmlPart xml(m_package.Read(part), part);
        std::vector<TRelationship> list;
        for (pugi::xml_node n = xml.Root("Relationships").first_child(); n; n = n.next_sibling()) {
            if (!IsNamed(n, "Relationship") || std::strcmp(n.attribute("TargetMode").value(), "External") == 0)
                continue;
            if (int(list.size()) >= m_limits.Entries)
                throw EXlsxError(QStringLiteral("Too many relationships"), part);
            TRelationship r{QString::fromUtf8(n.attribute("Id").value()), QString::fromUtf8(n.attribute("Type").value()),
                            ResolvePartName(sourceFolder, QString::fromUtf8(n.attribute("Target").value()))};
            if (r.Target.isEmpty())
                throw EXlsxError(QStringLiteral("Bad relationship target"), part);
            list.push_back(r);
        }
        return list;
    }

    // Text of a shared string or inline string: its own <t>, or the <t> of its runs
    // (phonetic guides left out). A text longer than a cell holds is cut there (cut is set);
    // at most the bytes that can make that many characters are ever converted, however
    // long the XML text is.
    QString stringItemText(const pugi::xml_node &item, bool &cut)
    {
        TBoundedText text;
        // The loop stops at the first Append that overflows, so runs after the cut point are never
        // visited.
        for (pugi::xml_node n = item.first_child(); n && !text.Full(); n = n.next_sibling()) {
            if (IsNamed(n, "t"))
                text.Append(n.child_value());
            else if (IsNamed(n, "r"))
                text.Append(Child(n, "t").child_value());
        }
        return text.Finish(cut);
    }

    // The index in m_strings is the si order that "s" cells refer to. m_cutStrings records the
    // indices whose text was cut, so every cell that uses such a string can be noted as cut too.
    void readSharedStrings(const QString &part)
    {
        TXmlPart xml(m_package.Read(part), part);
        for (pugi::xml_node n = xml.Root("sst").first_child(); n; n = n.next_sibling()) {
            if (!IsNamed(n, "si"))
                continue;
            // Checked before each push, so exactly SharedStrings items are accepted and the next
            // si element throws.
            if (int(m_strings.size()) >= m_limits.SharedStrings)
                throw EXlsxError(QStringLiteral("More than %1 shared strings").arg(m_limits.SharedStrings), part);
            bool cut = false;
            m_strings.push_back(stringItemText(n, cut));
            if (cut)
                m_cutStrings.insert(int(m_strings.size()) - 1);
        }
    }

    // Moves 1904-based serials onto the 1900 base: serial 0 in a 1904 workbook becomes 1462.
    // Number cells go through it; type "d" values are computed directly on the 1900 base.
    double dateSerial(double v) const { return m_date1904 ? v + Date1904Offset : v; }

    // Reads one worksheet part in document order: column widths, then rows and cells, merged
    // ranges, page margins and paper size, and last the drawing. The cell loop depends on rows and
    // cells rising strictly.
    void readSheet(const QString &part, TWorksheet &sheet)
    {
        TXmlPart xml(m_package.Read(part), part);
        const pugi::xml_node root = xml.Root("worksheet");
        // Every sheet gets the same workbook style table; styleCount below bounds the s attribute
        // of each cell.
        sheet.SetStyleTable(m_styles.Styles);
        const qint64 styleCount = qint64(sheet.Styles().size());

        // The sum of all col spans, capped at four times the column count, so overlapping ranges
        // cannot make the width loop below run without bound. A span over every column counts
        // XlsxMaxColumns.
        int columnSpans = 0;
        for (pugi::xml_node n = Child(root, "cols").first_child(); n; n = n.next_sibling()) {
            if (!IsNamed(n, "col"))
                continue;
            long long first = 0, last = 0;
            double width = 0;
            if (!ParseInt(n.attribute("min").value(), first) || !ParseInt(n.attribute("max").value(), last) ||
                first < 1 || last < first || last > XlsxMaxColumns)
                throw EXlsxError(QStringLiteral("Bad column range"), part);
            columnSpans += int(last - first + 1);
            if (columnSpans > 4 * XlsxMaxColumns)
                throw EXlsxError(QStringLiteral("Too many column definitions"), part);
            if (const pugi::xml_attribute w = n.attribute("width")) {
                if (!ParseDouble(w.value(), width) || width < 0)
                    throw EXlsxError(QStringLiteral("Bad column width"), part);
                // LibreOffice writes auto-fitted columns wider than a spreadsheet program sets.
                width = std::min(width, XlsxMaxColumnWidth);
                // Overlapping col ranges overwrite earlier widths; a col without a width attribute
                // sets no width.
                for (long long c = first; c <= last; ++c)
                    sheet.ColumnWidths[int(c)] = width;
            }
        }

        int lastRow = 0;
        for (pugi::xml_node row = Child(root, "sheetData").first_child(); row; row = row.next_sibling()) {
            if (!IsNamed(row, "row"))
                continue;
            // A row without r follows the previous one, and the first such row is row 1.
            long long rowNo = lastRow + 1;
            if (const pugi::xml_attribute r = row.attribute("r"))
                if (!ParseInt(r.value(), rowNo))
                    throw EXlsxError(QStringLiteral("Bad row number"), part, row.offset_debug());
            // Rows must rise strictly: a repeated or lower number throws, which also keeps each
            // row's number unique.
            if (rowNo <= lastRow || rowNo > XlsxMaxRows)
                throw EXlsxError(QStringLiteral("Row %1 is out of order or outside the sheet").arg(rowNo), part,
                                 row.offset_debug());
            lastRow = int(rowNo);
            // ht is read only when customHeight is true; a height without that flag is ignored.
            if (IsTrue(row.attribute("customHeight"), false)) {
                double height = 0;
                if (!ParseDouble(row.attribute("ht").value(), height) || height < 0)
                    throw EXlsxError(QStringLiteral("Bad row height"), part, row.offset_debug());
                sheet.RowHeights[lastRow] = std::min(height, XlsxMaxRowHeight);
            }
            int lastColumn = 0;
            for (pugi::xml_node c = row.first_child(); c; c = c.next_sibling()) {
                if (!IsNamed(c, "c"))
                    continue;
                // A cell without r takes the column after the previous cell, starting at 1. With
                // r, its row must equal the enclosing row's number.
                int cellRow = lastRow, column = lastColumn + 1;
                if (const pugi::xml_attribute r = c.attribute("r")) {
                    const char *ref = r.value();
                    if (!ParseCellReference(std::string_view(ref), cellRow, column) || cellRow != lastRow)
                        throw EXlsxError(QStringLiteral("Bad cell reference \"%1\"").arg(QString::fromUtf8(ref)), part,
                                         c.offset_debug());
                }
                long long style = 0;
                // Index 0 is accepted even when the style table is empty (styleCount 0); any other
                // index must lie within the table.
                if (const pugi::xml_attribute s = c.attribute("s"))
                    if (!ParseInt(s.value(), style) || style < 0 || (style >= styleCount && style != 0))
                        throw EXlsxError(QStringLiteral("Bad style index"), part, c.offset_debug());
                // m_cells is a member, so the Cells limit covers the whole workbook, not one
                // sheet.
                if (++m_cells > m_limits.Cells)
                    throw EXlsxError(QStringLiteral("More than %1 cells").arg(m_limits.Cells), part, c.offset_debug());
                // The value is computed, and any note recorded, before AppendCell checks the
                // cell's position. A false result from AppendCell means the cell did not come
                // after the previous one.
                if (!sheet.AppendCell(cellRow, column, cellValue(c, int(style), part, cellRow, column, sheet.ReadNotes),
                                      int(style)))
                    throw EXlsxError(QStringLiteral("Cells out of order"), part, c.offset_debug());
                lastColumn = column;
            }
        }

        // merges is local, so MergedRanges limits each sheet separately, unlike the workbook-wide
        // cell and picture counts.
        int merges = 0;
        for (pugi::xml_node n = Child(root, "mergeCells").first_child(); n; n = n.next_sibling()) {
            if (!IsNamed(n, "mergeCell"))
                continue;
            if (++merges > m_limits.MergedRanges)
                throw EXlsxError(QStringLiteral("More than %1 merged ranges").arg(m_limits.MergedRanges), part);
            TCellRange range;
            if (!ParseRangeReference(std::string_view(n.attribute("ref").value()), range))
                throw EXlsxError(QStringLiteral("Bad merged range"), part, n.offset_debug());
            sheet.AddMergedRange(range);
        }

        if (const pugi::xml_node m = Child(root, "pageMargins")) {
            TPageSetup &p = sheet.PageSetup;
            const struct {
                const char *name;
                double *target;
            } margins[] = {{"left", &p.Left},     {"right", &p.Right},   {"top", &p.Top},
                           {"bottom", &p.Bottom}, {"header", &p.Header}, {"footer", &p.Footer}};
            // All six margins must parse within 0..100 inches. Each is turned into points, e.g.
            // 0.7 inches gives 50.4.
            p.HasMargins = true;
            for (const auto &e : margins) {
                double inches = 0;
                if (!ParseDouble(m.attribute(e.name).value(), inches) || inches < 0 || inches > 100)
                    p.HasMargins = false;
                *e.target = inches * 72;
            }
            // Any bad margin clears the whole PageSetup, so partly read margins are never kept.
            // This runs before paperSize is read, so a valid paper size still survives it.
            if (!p.HasMargins)
                p = {};
        }
        if (const pugi::xml_node s = Child(root, "pageSetup")) {
            long long paper = 0;
            // Only paper codes 1..999 are taken; anything else leaves PaperSize as it was.
            if (ParseInt(s.attribute("paperSize").value(), paper) && paper > 0 && paper < 1000)
                sheet.PageSetup.PaperSize = int(paper);
        }
        if (const pugi::xml_node d = Child(root, "drawing"))
            readDrawing(part, QString::fromUtf8(Attribute(d, "id", true).value()), sheet);
    }

    // The target of the relationship of that id and type in the part's relationships; empty
    // when the part has none, the id is unknown, of another type or points nowhere.
    QString relationshipTarget(const QString &part, const QString &id, const char *type)
    {
        const QString rels = relsPartOf(part);
        if (id.isEmpty() || !m_package.Contains(rels))
            return {};
        for (const TRelationship &r : readRelationships(rels, folderOf(part)))
            if (r.Id == id)
                return endsWithType(r.Type, type) && m_package.Contains(r.Target) ? r.Target : QString();
        return {};
    }

    // Pictures anchored between two cells, at one cell with their own size, or at a place
    // on the sheet. Anything else a drawing holds (shapes, charts, pictures of other
    // formats) is skipped, as is a drawing or image the package lacks.
    void readDrawing(const QString &sheetPart, const QString &id, TWorksheet &sheet)
    {
        // A missing, unknown or wrongly typed drawing relationship, or a drawing part the package
        // lacks, gives an empty name, and the sheet then has no pictures.
        const QString part = relationshipTarget(sheetPart, id, "/drawing");
        if (part.isEmpty())
            return;
        TXmlPart xml(m_package.Read(part), part);
        // EMUs per pixel at 96 dpi: an extent of 952500 EMU gives 100 pixels.
        constexpr long long EmuPerPixel = 9525;
        constexpr long long MaxEmu = 100000 * EmuPerPixel; // far beyond any sheet's width or height
        for (pugi::xml_node a = xml.Root("wsDr").first_child(); a; a = a.next_sibling()) {
            // Only a pic that is a direct child of the anchor is taken, so grouped pictures and
            // other content are skipped.
            const pugi::xml_node pic = Child(a, "pic");
            TPictureAnchor kind;
            if (IsNamed(a, "twoCellAnchor"))
                kind = TPictureAnchor::TwoCell;
            else if (IsNamed(a, "oneCellAnchor"))
                kind = TPictureAnchor::OneCell;
            else if (IsNamed(a, "absoluteAnchor"))
                kind = TPictureAnchor::Absolute;
            else
                continue;
            if (!pic)
                continue;
            // Counted before the image is checked, so anchors whose image is later skipped still
            // use up the Pictures limit, which covers the whole workbook.
            if (++m_pictures > m_limits.Pictures)
                throw EXlsxError(QStringLiteral("More than %1 pictures").arg(m_limits.Pictures), part);
            const auto bad = [&] { return EXlsxError(QStringLiteral("Bad picture anchor"), part, a.offset_debug()); };
            // Offsets are optional (0 when absent); positions are not.
            const auto offset = [](const pugi::xml_node &n, long long &out) {
                return !n || (ParseInt(n.child_value(), out) && out >= 0 && out <= MaxEmu);
            };
            const auto corner = [&](const pugi::xml_node &n, long long &col, long long &row, long long &colOff,
                                    long long &rowOff) {
                // Columns and rows in an anchor are zero-based, hence the bounds are strictly less
                // than the sheet's maximums.
                return ParseInt(Child(n, "col").child_value(), col) && ParseInt(Child(n, "row").child_value(), row) &&
                       offset(Child(n, "colOff"), colOff) && offset(Child(n, "rowOff"), rowOff) && col >= 0 &&
                       row >= 0 && col < XlsxMaxColumns && row < XlsxMaxRows;
            };
            const auto extent = [&](const pugi::xml_node &ext, long long &cx, long long &cy) {
                return ParseInt(Attribute(ext, "cx").value(), cx) && ParseInt(Attribute(ext, "cy").value(), cy) &&
                       cx >= 0 && cy >= 0 && cx <= MaxEmu && cy <= MaxEmu;
            };
            TSheetPicture picture;
            picture.Anchor = kind;
            long long fromCol = 0, fromRow = 0, fromColOff = 0, fromRowOff = 0;
            if (kind == TPictureAnchor::TwoCell) {
                long long toCol = 0, toRow = 0, toColOff = 0, toRowOff = 0;
                if (!corner(Child(a, "from"), fromCol, fromRow, fromColOff, fromRowOff) ||
                    !corner(Child(a, "to"), toCol, toRow, toColOff, toRowOff) || toCol < fromCol || toRow < fromRow)
                    throw bad();
                // A corner at the very start of a cell (offset 0) ends the picture before it.
                picture.Cells = {int(fromRow) + 1, int(fromCol) + 1, int(toRow) + (toRowOff > 0 ? 1 : 0),
                                 int(toCol) + (toColOff > 0 ? 1 : 0)};
                // Example: from column 1, row 2 to column 3 with offset 0, row 5 with offset 10
                // gives rows 3..6 and columns 2..3. A picture ending at offset 0 of the cell it
                // starts in would get an end before its start, so the max keeps it to at least
                // that one cell.
                picture.Cells.Row2 = std::max(picture.Cells.Row2, picture.Cells.Row1);
                picture.Cells.Column2 = std::max(picture.Cells.Column2, picture.Cells.Column1);
            } else {
                long long cx = 0, cy = 0;
                if (!extent(Child(a, "ext"), cx, cy))
                    throw bad();
                if (kind == TPictureAnchor::OneCell) {
                    if (!corner(Child(a, "from"), fromCol, fromRow, fromColOff, fromRowOff))
                        throw bad();
                    // A one-cell anchor covers only its start cell; its size comes from ext, and
                    // its offsets are within that cell.
                    picture.Cells = {int(fromRow) + 1, int(fromCol) + 1, int(fromRow) + 1, int(fromCol) + 1};
                    picture.OffsetX = fromColOff;
                    picture.OffsetY = fromRowOff;
                } else {
                    const pugi::xml_node pos = Child(a, "pos");
                    long long x = 0, y = 0;
                    if (!ParseInt(Attribute(pos, "x").value(), x) || !ParseInt(Attribute(pos, "y").value(), y) ||
                        x < 0 || y < 0 || x > MaxEmu || y > MaxEmu)
                        throw bad();
                    // An absolute anchor is placed at A1, and its offsets are its position on the
                    // sheet in EMU.
                    picture.Cells = {1, 1, 1, 1};
                    picture.OffsetX = x;
                    picture.OffsetY = y;
                }
                picture.ExtentX = cx;
                picture.ExtentY = cy;
            }
            const QString embed =
                QString::fromUtf8(Attribute(Child(Child(pic, "blipFill"), "blip"), "embed", true).value());
            // The image relationship is looked up in the drawing's own relationships. An unknown
            // id, a type other than image, or a missing media part skips the picture without an
            // error.
            const QString media = relationshipTarget(part, embed, "/image");
            if (media.isEmpty())
                continue;
            picture.Image = m_package.Read(media);
            // ImageFormat gives an empty name for bytes it does not recognise, and such a picture
            // is dropped.
            if (!*ImageFormat(picture.Image))
                continue;
            long long cx = 0, cy = 0;
            // The picture's own xfrm extent sets the pixel size when it is valid; otherwise
            // one-cell and absolute anchors use their anchor extent, while a two-cell picture
            // keeps the default size.
            if (extent(Child(Child(Child(pic, "spPr"), "xfrm"), "ext"), cx, cy)) {
                picture.PixelWidth = int(cx / EmuPerPixel);
                picture.PixelHeight = int(cy / EmuPerPixel);
            } else if (kind != TPictureAnchor::TwoCell) {
                picture.PixelWidth = int(picture.ExtentX / EmuPerPixel);
                picture.PixelHeight = int(picture.ExtentY / EmuPerPixel);
            }
            sheet.Pictures.push_back(std::move(picture));
        }
    }

    // Counts every occurrence but keeps at most MaxCells references, so count can be larger than
    // the list.
    static void note(QStringList &cells, qint64 &count, int row, int column)
    {
        if (++count <= TSheetReadNotes::MaxCells)
            cells.push_back(CellReference(row, column));
    }

    TCellValue cellValue(const pugi::xml_node &c, int style, const QString &part, int row, int column,
                         TSheetReadNotes &notes)
    {
        const std::string_view type(c.attribute("t").value());
        bool cut = false;
        TCellValue value;
        // An inline string takes its text from <is> and never from <v>; any formula on such a cell
        // is not recorded.
        if (type == "inlineStr") {
            value = TCellValue::FromText(stringItemText(Child(c, "is"), cut));
        } else {
            value = cachedValue(c, type, style, part, cut);
            // A formula saved without its result (openpyxl writes every formula so) has no
            // value to show until a spreadsheet program calculates it.
            if (const pugi::xml_node f = Child(c, "f"); value.IsEmpty() && f) {
                note(notes.FormulasWithoutValue, notes.FormulasWithoutValueCount, row, column);
                // A style index beyond IsDate counts as not a date, so the check also covers an
                // empty style table.
                const bool date = size_t(style) < m_styles.IsDate.size() && m_styles.IsDate[size_t(style)];
                QString text = QString::fromUtf8(f.child_value());
                // A formula longer than XlsxMaxFormulaChars is kept as empty text, but the cell is
                // still recorded with its date flag.
                if (text.size() > XlsxMaxFormulaChars)
                    text.clear();
                notes.UnstoredFormulas[{row, column}] = {text, date};
            }
        }
        if (cut)
            note(notes.CutTexts, notes.CutTextsCount, row, column);
        return value;
    }

    // The value a cell's <v> holds; an empty <v> (or none) is a cell without a value.
    TCellValue cachedValue(const pugi::xml_node &c, std::string_view type, int style, const QString &part, bool &cut)
    {
        const pugi::xml_node v = Child(c, "v");
        const char *text = v.child_value();
        if (type == "str") { // a formula's text result; an empty text is a result too
            if (!v)
                return {};
            TBoundedText bounded;
            bounded.Append(text);
            return TCellValue::FromText(bounded.Finish(cut));
        }
        // An absent <v>, or one holding only whitespace, yields an empty value for every type
        // except "str".
        if (std::string_view(text).find_first_not_of(" \t\r\n") == std::string_view::npos)
            return {};
        if (type.empty() || type == "n") {
            double number = 0;
            if (!ParseDouble(text, number))
                throw EXlsxError(QStringLiteral("Bad number \"%1\"").arg(QString::fromUtf8(text).left(40)), part,
                                 c.offset_debug());
            // A plain number becomes a date only through its style, and gets the 1904 correction.
            if (size_t(style) < m_styles.IsDate.size() && m_styles.IsDate[size_t(style)])
                return TCellValue::FromDate(dateSerial(number));
            return TCellValue::FromNumber(number);
        }
        if (type == "s") {
            long long index = 0;
            if (!ParseInt(text, index) || index < 0 || index >= qint64(m_strings.size()))
                throw EXlsxError(QStringLiteral("Bad shared string index"), part, c.offset_debug());
            // The cut flag of the shared string is passed on, so every cell using that string is
            // noted.
            cut = m_cutStrings.contains(int(index));
            return TCellValue::FromText(m_strings[size_t(index)]);
        }
        if (type == "b") {
            const std::string_view b(text);
            // Only the exact texts "0" and "1" are accepted; "true" or " 1" throws.
            if (b != "0" && b != "1")
                throw EXlsxError(QStringLiteral("Bad Boolean value"), part, c.offset_debug());
            return TCellValue::FromBoolean(b == "1");
        }
        // The error text is kept as written, cut to 32 characters.
        if (type == "e")
            return TCellValue::FromError(QString::fromUtf8(text).left(32));
        if (type == "d") {
            const QDateTime when = QDateTime::fromString(QString::fromUtf8(text).left(40), Qt::ISODateWithMs);
            if (!when.isValid())
                throw EXlsxError(QStringLiteral("Bad date value"), part, c.offset_debug());
            // The epoch takes the parsed value's own time spec, so the difference is taken within
            // that time spec. For example, "1900-01-01T12:00" is 2.5 days after 1899-12-30 and
            // gives 2.5.
            const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0), when.timeSpec());
            return TCellValue::FromDate(double(epoch.msecsTo(when)) / 86400000.0);
        }
        throw EXlsxError(QStringLiteral("Unknown cell type"), part, c.offset_debug());
    }

    TXlsxPackageReader m_package;
    // A copy of the caller's limits, checked by readSheet, readDrawing and the other readers for
    // every count.
    TXlsxReadLimits m_limits;
    std::vector<QString> m_strings;
    QSet<int> m_cutStrings; // shared strings cut to a cell's length
    TXlsxStyleTable m_styles;
    bool m_date1904 = false;
    // The number of cells read so far over all sheets, compared with the Cells limit.
    qint64 m_cells = 0;
    // The number of pictures read so far over all sheets, compared with the Pictures limit.
    int m_pictures = 0;
};

} // namespace

// The reader lives only for this call; its package view uses bytes, which must outlive the call.
TWorkbook ReadXlsx(QByteArrayView bytes, const TXlsxReadLimits &limits)
{
    TXlsxReader reader(bytes, limits);
    return reader.Read();
}

TWorkbook ReadXlsxFile(const QString &fileName, const TXlsxReadLimits &limits)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EXlsxError(QStringLiteral("Cannot open %1").arg(fileName));
    // The size is checked before readAll, so an oversized file is never loaded into memory.
    if (file.size() > limits.FileBytes)
        throw EXlsxError(QStringLiteral("The file is larger than %1 bytes").arg(limits.FileBytes));
    return ReadXlsx(file.readAll(), limits);
}
