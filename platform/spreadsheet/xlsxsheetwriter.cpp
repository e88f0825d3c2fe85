/*
 * Builds the XML text of an .xlsx package's parts: a worksheet from a TWorksheet, the drawing that
 * places its pictures, a relationships part, the shared-string table and the styles part.
 * WorksheetXml asks TXlsxStyleWriter::CellFormat for a cell-format number for each cell, and asks
 * TXlsxSharedStrings::Index for a string number for each text when a table is given. Both collect
 * their entries as sheets are written, so their own Xml() lists only what was asked for so far.
 * When the writer appends to an existing file, new style entries are numbered after the file's
 * own, and entries that match the file's are reused.
 */
#include "platform/spreadsheet/xlsxsheetwriter.h"

#include "platform/spreadsheet/xlsxlimits.h"
#include "platform/spreadsheet/xlsxpartxml.h"
#include "platform/spreadsheet/xlsxstyles.h"
#include "platform/spreadsheet/xlsxxml.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <pugixml.hpp>

namespace {

// These go on the worksheet element; the r: prefix is needed by the drawing reference's r:id.
const char *const SheetNamespaces =
    " xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\""
    " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
// Each relationship's Type is this prefix followed by the short name the caller passes to
// RelationshipsXml.
const char *const RelTypeBase = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// The date formats the writer gives dates without a format of their own.
const QString DateFormat = QStringLiteral("yyyy\\-mm\\-dd");
const QString DateTimeFormat = QStringLiteral("yyyy\\-mm\\-dd\\ hh:mm:ss");
const QString TimeFormat = QStringLiteral("hh:mm:ss");

// std::to_chars without a precision writes the shortest text that reads back as the same double,
// with a '.' whatever the locale: 0.1 gives "0.1" and 1e21 gives "1e+21". Callers keep infinities
// and NaN away.
void appendNumber(QByteArray &out, double v)
{
    char buffer[32];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
    out.append(buffer, r.ptr - buffer);
}

// The cell loop runs once per cell of sheets of a million cells: these append in place
// instead of building a temporary text per number or reference.
void appendInteger(QByteArray &out, qint64 v)
{
    // 24 bytes hold any qint64 in decimal, sign included (at most 20 characters).
    char buffer[24];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
    out.append(buffer, r.ptr - buffer);
}

// Letters are bijective base 26, produced from the last letter back and then reversed: 28 gives
// 'B' from (27 % 26), then c = 27 / 26 = 1 gives 'A', so "AB".
void appendColumnLetters(QByteArray &out, int column)
{
    if (column < 1 || column > XlsxMaxColumns)
        return; // as ColumnLetters: no reference outside the sheet
    char buffer[8];
    int n = 0;
    for (int c = column; c > 0 && n < int(sizeof buffer); c = (c - 1) / 26)
        buffer[n++] = char('A' + (c - 1) % 26);
    std::reverse(buffer, buffer + n);
    out.append(buffer, n);
}

// A guess of the sheet's text size, so that the text is not copied as it grows.
qsizetype estimatedSheetSize(const TWorksheet &sheet)
{
    // The reserve is 1024 bytes plus 32 per row and 40 per cell. For example, 1000 rows of 10
    // cells reserve 1024 + 32000 + 400000 = 433024 bytes.
    qsizetype cells = 0;
    for (const TSheetRow &r : sheet.Rows())
        cells += qsizetype(r.Cells.size());
    return 1024 + qsizetype(sheet.Rows().size()) * 32 + cells * 40;
}

// This builds a text for the less frequent places that join numbers with operator+.
QByteArray number(double v)
{
    QByteArray out;
    appendNumber(out, v);
    return out;
}

// None has no style name; borderElement writes a bare edge element for the nullptr.
const char *borderStyle(TBorderWeight w)
{
    switch (w) {
    case TBorderWeight::Hairline: return "hair";
    case TBorderWeight::Thin: return "thin";
    case TBorderWeight::Medium: return "medium";
    case TBorderWeight::Thick: return "thick";
    case TBorderWeight::Double: return "double";
    case TBorderWeight::None: break;
    }
    return nullptr;
}

// emplace leaves an existing key's number alone, so a new key gets the table's size before
// insertion. The first key gets 0, the second 1, and a repeated key gets back its first number.
template <typename K>
int index(std::map<K, int> &table, const K &key)
{
    const auto [it, added] = table.emplace(key, int(table.size()));
    return it->second;
}

// This inverts the numbering made by index(): the key numbered i goes to slot i, so elements come
// out in the order their numbers were handed out, and slot i matches the number a cell refers to.
template <typename K>
std::vector<K> ordered(const std::map<K, int> &table)
{
    std::vector<K> list(table.size());
    for (const auto &[key, i] : table)
        list[size_t(i)] = key;
    return list;
}

// A <t> element holding the text, with the spaces at its ends kept.
void appendTextElement(QByteArray &x, const QString &text)
{
    // The space test looks at the encoded text, which is what is written.
    const QString encoded = XlsxXml::EncodeTextEscapes(text);
    const bool keepSpace = !encoded.isEmpty() && (encoded.front().isSpace() || encoded.back().isSpace());
    x += keepSpace ? "<t xml:space=\"preserve\">" : "<t>";
    XlsxXml::AppendXmlEscaped(x, encoded);
    x += "</t>";
}

} // namespace

// This first call numbers the plain style's font, border and cell format before any style a sheet
// brings.
TXlsxStyleWriter::TXlsxStyleWriter()
{
    CellFormat(TCellStyle(), 0); // cell format 0: the plain style
}

// The font-name element is built once here and appended to every font this writer makes; an empty
// name adds none.
TXlsxStyleWriter::TXlsxStyleWriter(const TAppendTo &file) : m_appending(true), m_file(file)
{
    m_fontName.clear();
    if (!file.FontName.isEmpty()) {
        m_fontName = "<name val=\"";
        XlsxXml::AppendXmlEscaped(m_fontName, file.FontName);
        m_fontName += "\"/>";
    }
}

// Reprinting through pugixml gives an element made here the same form as the keys of the file's
// existing elements, so equal elements compare equal as bytes. Text that does not parse is
// returned unchanged.
QByteArray TXlsxStyleWriter::CanonicalElement(const QByteArray &element)
{
    pugi::xml_document doc;
    if (!doc.load_buffer(element.constData(), size_t(element.size())))
        return element;
    return XlsxParts::printXml(doc.document_element());
}

// A key is looked up in this order: among the entries made here (their number is offset by
// fileCount), then among file entries already matched, then, only when appending, among the file's
// elements by canonical text, with a match cached in `found`. Otherwise a new entry is made. With
// 3 fonts in the file, the first new font is number 0 + 3 = 3.
template <typename K>
int TXlsxStyleWriter::entryIndex(std::map<K, int> &made, std::map<K, int> &found, const K &key,
                                 const std::map<QByteArray, int> &existing, int fileCount,
                                 QByteArray (TXlsxStyleWriter::*element)(const K &) const)
{
    if (const auto it = made.find(key); it != made.end())
        return it->second + fileCount;
    if (const auto it = found.find(key); it != found.end())
        return it->second;
    if (m_appending && !existing.empty()) {
        const auto it = existing.find(CanonicalElement((this->*element)(key)));
        if (it != existing.end()) {
            found.emplace(key, it->second);
            return it->second;
        }
    }
    return index(made, key) + fileCount;
}

// dateKind comes from WorksheetXml: 0 for no date, 1 for a date, 2 for a date and time, 3 for a
// time. The font and border numbers become part of the cell-format key, so styles share a cell
// format only when their fonts and borders match too.
int TXlsxStyleWriter::CellFormat(const TCellStyle &style, int dateKind)
{
    // The file's own cell format 0 is what a cell without a format shows there.
    if (m_appending && dateKind == 0 && style == TCellStyle())
        return 0;
    QString format = style.NumberFormat;
    // A date keeps its own number format only when that format is a date format. Otherwise the
    // kind picks a default; kind 3, for example, gets hh:mm:ss.
    if (dateKind != 0 && (format.isEmpty() || !IsDateNumberFormat(format)))
        format = dateKind == 3 ? TimeFormat : dateKind == 2 ? DateTimeFormat : DateFormat;
    const int font = entryIndex(m_fonts, m_foundFonts, std::make_tuple(style.Bold, style.FontSize, style.FontColor),
                                m_file.ExistingFonts, m_file.Fonts, &TXlsxStyleWriter::fontElement);
    const int border = entryIndex(m_borders, m_foundBorders,
                                  std::make_tuple(style.BorderLeft, style.BorderRight, style.BorderTop, style.BorderBottom),
                                  m_file.ExistingBorders, m_file.Borders, &TXlsxStyleWriter::borderElement);
    const int numFmt = formatId(format);
    return entryIndex(m_xfs, m_foundXfs,
                      std::make_tuple(font, border, numFmt, style.Horizontal, style.Vertical, style.WrapText,
                                      style.ShrinkToFit),
                      m_file.ExistingCellFormats, m_file.CellFormats, &TXlsxStyleWriter::cellFormatElement);
}

// m_customFormats is keyed by format code, so entries are sorted by id to write them in the order
// the ids were given.
QByteArray TXlsxStyleWriter::NumberFormatElements() const
{
    QByteArray x;
    std::vector<std::pair<int, QString>> byId;
    for (const auto &[code, id] : m_customFormats)
        byId.emplace_back(id, code);
    std::sort(byId.begin(), byId.end());
    for (const auto &[id, code] : byId) {
        x += "<numFmt numFmtId=\"" + QByteArray::number(id) + "\" formatCode=\"";
        XlsxXml::AppendXmlEscaped(x, code);
        x += "\"/>";
    }
    return x;
}

QByteArray TXlsxStyleWriter::fontElement(const TFontKey &key) const
{
    const auto &[bold, size, color] = key;
    QByteArray x = "<font>";
    if (bold)
        x += "<b/>";
    // A size of 0 or less takes the file's default size when appending, and 11 otherwise.
    x += "<sz val=\"" + number(size > 0 ? size : m_appending ? m_file.DefaultFontSize : 11) + "\"/>";
    // A color of 0 writes no color element. Others are written as 8 upper-case hex digits padded
    // with zeros, so 0xFF0000 becomes "00FF0000".
    if (color != 0)
        x += "<color rgb=\"" + QByteArray::number(color, 16).toUpper().rightJustified(8, '0') + "\"/>";
    return x + m_fontName + "</font>";
}

QByteArray TXlsxStyleWriter::borderElement(const TBorderKey &key) const
{
    const auto &[l, r, t, b] = key;
    QByteArray x = "<border>";
    // The four edges are always written, in this fixed order, with the diagonal after them.
    const std::pair<const char *, TBorderWeight> edges[] = {{"left", l}, {"right", r}, {"top", t}, {"bottom", b}};
    for (const auto &[edge, weight] : edges) {
        if (const char *style = borderStyle(weight))
            x += QByteArray("<") + edge + " style=\"" + style + "\"><color auto=\"1\"/></" + edge + ">";
        else
            x += QByteArray("<") + edge + "/>";
    }
    return x + "<diagonal/></border>";
}

QByteArray TXlsxStyleWriter::cellFormatElement(const TCellFormatKey &key) const
{
    const auto &[font, border, numFmt, h, v, wrap, shrink] = key;
    // Every cell format here uses fill 0 and cell-style format 0, the only cell-style format the
    // styles part declares.
    QByteArray x = "<xf numFmtId=\"" + QByteArray::number(numFmt) + "\" fontId=\"" + QByteArray::number(font) +
                   "\" fillId=\"0\" borderId=\"" + QByteArray::number(border) + "\" xfId=\"0\"";
    if (numFmt != 0)
        x += " applyNumberFormat=\"1\"";
    // When appending, applyFont and applyBorder are written even for font 0 and border 0.
    if (font != 0 || m_appending)
        x += " applyFont=\"1\"";
    if (border != 0 || m_appending)
        x += " applyBorder=\"1\"";
    // The alignment element is written only when something differs from General, Bottom, no wrap
    // and no shrink; otherwise the xf closes at once.
    const bool aligned = h != THorizontalAlignment::General || v != TVerticalAlignment::Bottom || wrap || shrink;
    if (!aligned)
        return x + "/>";
    x += " applyAlignment=\"1\"><alignment";
    // Any horizontal value other than General, Left or Center is written as right.
    if (h != THorizontalAlignment::General)
        x += h == THorizontalAlignment::Left     ? " horizontal=\"left\""
             : h == THorizontalAlignment::Center ? " horizontal=\"center\""
                                                 : " horizontal=\"right\"";
    if (v != TVerticalAlignment::Bottom)
        x += v == TVerticalAlignment::Center ? " vertical=\"center\"" : " vertical=\"top\"";
    if (wrap)
        x += " wrapText=\"1\"";
    if (shrink)
        x += " shrinkToFit=\"1\"";
    return x + "/></xf>";
}

QByteArray TXlsxStyleWriter::FontElements() const
{
    QByteArray x;
    for (const TFontKey &key : ordered(m_fonts))
        x += fontElement(key);
    return x;
}

QByteArray TXlsxStyleWriter::BorderElements() const
{
    QByteArray x;
    for (const TBorderKey &key : ordered(m_borders))
        x += borderElement(key);
    return x;
}

QByteArray TXlsxStyleWriter::CellFormatElements() const
{
    QByteArray x;
    for (const TCellFormatKey &key : ordered(m_xfs))
        x += cellFormatElement(key);
    return x;
}

// The parts are joined in the order numFmts, fonts, fills, borders, cellStyleXfs, cellXfs,
// cellStyles. numFmts is left out when no custom format was made, and the two fills are fixed.
QByteArray TXlsxStyleWriter::Xml() const
{
    QByteArray x = XlsxXmlHeader;
    x += "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
    if (!m_customFormats.empty())
        x += "<numFmts count=\"" + QByteArray::number(NumberFormatCount()) + "\">" + NumberFormatElements() +
             "</numFmts>";
    x += "<fonts count=\"" + QByteArray::number(FontCount()) + "\">" + FontElements() + "</fonts>";
    x += "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
         "<fill><patternFill patternType=\"gray125\"/></fill></fills>";
    x += "<borders count=\"" + QByteArray::number(BorderCount()) + "\">" + BorderElements() + "</borders>";
    x += "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>";
    x += "<cellXfs count=\"" + QByteArray::number(CellFormatCount()) + "\">" + CellFormatElements() + "</cellXfs>";
    x += "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
         "</styleSheet>";
    return x;
}

// An empty code is id 0 and "@" is the built-in id 49. Other codes reuse an id given earlier or
// one the file already has; a new code gets FirstNumberFormatId plus the count of codes made so
// far. With 164 as the first id, the third new code gets 166.
int TXlsxStyleWriter::formatId(const QString &code)
{
    if (code.isEmpty())
        return 0;
    if (code == u"@")
        return 49;
    const auto it = m_customFormats.find(code);
    if (it != m_customFormats.end())
        return it->second;
    if (const auto found = m_file.ExistingNumberFormats.find(code); found != m_file.ExistingNumberFormats.end())
        return found->second;
    const int id = m_file.FirstNumberFormatId + int(m_customFormats.size());
    m_customFormats.emplace(code, id);
    return id;
}

// m_uses counts every call, repeats included, and becomes the table's count; the list length
// becomes its uniqueCount. "a", "b", "a" return 0, 1, 0 and give a count of 3 and a uniqueCount of
// 2.
int TXlsxSharedStrings::Index(const QString &text)
{
    ++m_uses;
    const auto it = m_index.constFind(text);
    if (it != m_index.constEnd())
        return *it;
    const int i = int(m_list.size());
    m_index.insert(text, i);
    m_list.push_back(text);
    return i;
}

QByteArray TXlsxSharedStrings::Xml() const
{
    QByteArray x = XlsxXmlHeader;
    x += "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" count=\"" +
         QByteArray::number(m_uses) + "\" uniqueCount=\"" + QByteArray::number(qsizetype(m_list.size())) + "\">";
    for (const QString &s : m_list) {
        x += "<si>";
        appendTextElement(x, s);
        x += "</si>";
    }
    x += "</sst>";
    return x;
}

// Without a shared-string table, texts are written inline in their cells. `selected` marks the
// sheet's tab as the selected one.
QByteArray WorksheetXml(const TWorksheet &sheet, bool selected, TXlsxStyleWriter &styles, TXlsxSharedStrings *strings)
{
    QByteArray x;
    x.reserve(estimatedSheetSize(sheet));
    x += XlsxXmlHeader;
    x += QByteArray("<worksheet") + SheetNamespaces + ">";
    // The dimension takes the last row from the last row entry and the widest column from each
    // row's last cell, so it relies on rows and cells kept in order. An empty sheet gives 1, 1;
    // rows ending at row 40 with at most 5 columns give a range from (1, 1) to (40, 5).
    const int lastRow = sheet.Rows().empty() ? 1 : sheet.Rows().back().Row;
    int lastColumn = 1;
    for (const TSheetRow &r : sheet.Rows())
        if (!r.Cells.empty())
            lastColumn = std::max(lastColumn, r.Cells.back().Column);
    x += "<dimension ref=\"" + RangeReference({1, 1, lastRow, lastColumn}).toLatin1() + "\"/>";
    x += QByteArray("<sheetViews><sheetView workbookViewId=\"0\"") + (selected ? " tabSelected=\"1\"" : "") +
         "/></sheetViews><sheetFormatPr defaultRowHeight=\"15\"/>";
    if (!sheet.ColumnWidths.empty()) {
        x += "<cols>";
        // Adjacent columns of one width share one entry.
        auto it = sheet.ColumnWidths.begin();
        while (it != sheet.ColumnWidths.end()) {
            const int first = it->first;
            // Comparing clamped widths lets two widths above XlsxMaxColumnWidth share one entry.
            const double width = std::clamp(it->second, 0.0, XlsxMaxColumnWidth);
            int last = first;
            auto next = std::next(it);
            while (next != sheet.ColumnWidths.end() && next->first == last + 1 &&
                   std::clamp(next->second, 0.0, XlsxMaxColumnWidth) == width) {
                last = next->first;
                ++next;
            }
            x += "<col min=\"" + QByteArray::number(first) + "\" max=\"" + QByteArray::number(last) + "\" width=\"" +
                 number(width) + "\" customWidth=\"1\"/>";
            it = next;
        }
        x += "</cols>";
    }
    x += "<sheetData>";
    // Rows with a height but no cells are written too.
    auto height = sheet.RowHeights.begin();
    const auto writeRowStart = [&](int row) {
        x += "<row r=\"";
        appendInteger(x, row);
        x += '"';
        const auto h = sheet.RowHeights.find(row);
        if (h != sheet.RowHeights.end())
            x += " ht=\"" + number(std::clamp(h->second, 0.0, XlsxMaxRowHeight)) + "\" customHeight=\"1\"";
    };
    // This writes an empty row element for each height on a row before `row`, then steps past the
    // height of `row` itself, since writeRowStart already looks that one up. With heights at rows
    // 2 and 5 and cells in rows 3 and 5, row 2 is written empty before row 3.
    const auto flushHeightsBefore = [&](int row) {
        for (; height != sheet.RowHeights.end() && height->first < row; ++height) {
            writeRowStart(height->first);
            x += "/>";
        }
        if (height != sheet.RowHeights.end() && height->first == row)
            ++height;
    };
    // c.Style is used as an index into this table as it stands.
    const std::vector<TCellStyle> &table = sheet.Styles();
    for (const TSheetRow &r : sheet.Rows()) {
        flushHeightsBefore(r.Row);
        writeRowStart(r.Row);
        x += ">";
        for (const TCell &c : r.Cells) {
            const TCellValue &v = c.Value;
            int dateKind = 0;
            if (v.Kind == TCellKind::Date)
                dateKind = v.Number == std::floor(v.Number) ? 1 : v.Number > 0 && v.Number < 1 ? 3 : 2;
            const int xf = styles.CellFormat(table[size_t(c.Style)], dateKind);
            x += "<c r=\"";
            appendColumnLetters(x, c.Column);
            appendInteger(x, r.Row);
            x += '"';
            // Cell format 0 is what a cell shows without an s attribute, so it is left out.
            if (xf != 0) {
                x += " s=\"";
                appendInteger(x, xf);
                x += '"';
            }
            switch (v.Kind) {
            case TCellKind::Empty:
                // An empty cell is still written, carrying its format number if it has one.
                x += "/>";
                continue;
            case TCellKind::Text:
                if (strings) {
                    x += " t=\"s\"><v>";
                    appendInteger(x, strings->Index(v.Text));
                    x += "</v></c>";
                } else {
                    x += " t=\"inlineStr\"><is>";
                    appendTextElement(x, v.Text);
                    x += "</is></c>";
                }
                continue;
            case TCellKind::Boolean:
                // Any non-zero number is written as true.
                x += v.Number != 0 ? " t=\"b\"><v>1</v></c>" : " t=\"b\"><v>0</v></c>";
                continue;
            case TCellKind::Error:
                x += " t=\"e\"><v>";
                XlsxXml::AppendXmlEscaped(x, v.Text);
                x += "</v></c>";
                continue;
            case TCellKind::Number:
            case TCellKind::Date:
                // Infinities and NaN have no number text here, so they are written as the #NUM!
                // error.
                if (!std::isfinite(v.Number)) {
                    x += " t=\"e\"><v>#NUM!</v></c>";
                    continue;
                }
                x += "><v>";
                appendNumber(x, v.Number);
                x += "</v></c>";
                continue;
            }
        }
        x += "</row>";
    }
    // A row number past XlsxMaxRows flushes every height still left after the last row with cells.
    flushHeightsBefore(XlsxMaxRows + 1);
    x += "</sheetData>";
    if (!sheet.MergedRanges().empty()) {
        x += "<mergeCells count=\"" + QByteArray::number(qsizetype(sheet.MergedRanges().size())) + "\">";
        for (const TCellRange &m : sheet.MergedRanges())
            x += "<mergeCell ref=\"" + RangeReference(m).toLatin1() + "\"/>";
        x += "</mergeCells>";
    }
    const TPageSetup &p = sheet.PageSetup;
    // The margins are divided by 72 because pageMargins takes inches; a value of 54 is written as
    // 0.75.
    if (p.HasMargins)
        x += "<pageMargins left=\"" + number(p.Left / 72) + "\" right=\"" + number(p.Right / 72) + "\" top=\"" +
             number(p.Top / 72) + "\" bottom=\"" + number(p.Bottom / 72) + "\" header=\"" + number(p.Header / 72) +
             "\" footer=\"" + number(p.Footer / 72) + "\"/>";
    // A paper size of 0 or less writes no pageSetup element.
    if (p.PaperSize > 0)
        x += "<pageSetup paperSize=\"" + QByteArray::number(p.PaperSize) + "\"/>";
    // The sheet's only relationship is its drawing (see WorksheetDrawingXml).
    if (!sheet.Pictures.empty())
        x += "<drawing r:id=\"rId1\"/>";
    x += "</worksheet>";
    return x;
}

// One anchor per picture; the picture of index i embeds relationship rId(i+1), which names
// the media part of that picture. A two-cell anchor has no offsets inside its corner cells,
// so the picture covers the anchored cells exactly; one-cell and absolute anchors keep the
// picture's own place and extent.
QByteArray WorksheetDrawingXml(const TWorksheet &sheet)
{
    QByteArray x = XlsxXmlHeader;
    x += "<xdr:wsDr xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\" "
         "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
         "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">";
    // 914400 EMU per inch divided by 96 pixels per inch gives 9525, so 100 pixels become 952500
    // EMU.
    constexpr qint64 EmuPerPixel = 9525;
    const auto corner = [](const char *name, int column, qint64 columnOffset, int row, qint64 rowOffset) {
        return QByteArray("<xdr:") + name + "><xdr:col>" + QByteArray::number(column) + "</xdr:col><xdr:colOff>" +
               QByteArray::number(columnOffset) + "</xdr:colOff><xdr:row>" + QByteArray::number(row) +
               "</xdr:row><xdr:rowOff>" + QByteArray::number(rowOffset) + "</xdr:rowOff></xdr:" + name + ">";
    };
    int id = 1;
    for (const TSheetPicture &pic : sheet.Pictures) {
        // The first picture gets drawing id 2, the name "Picture 1" and relationship rId1; each
        // later picture counts up by one.
        ++id;
        const QByteArray n = QByteArray::number(id - 1);
        // A two-cell anchor always takes its extent from the pixel size; the other anchors use
        // their stored extent when it is positive. A pixel size below 1 counts as 1.
        const qint64 cx = pic.Anchor != TPictureAnchor::TwoCell && pic.ExtentX > 0
                              ? pic.ExtentX
                              : qint64(std::max(pic.PixelWidth, 1)) * EmuPerPixel;
        const qint64 cy = pic.Anchor != TPictureAnchor::TwoCell && pic.ExtentY > 0
                              ? pic.ExtentY
                              : qint64(std::max(pic.PixelHeight, 1)) * EmuPerPixel;
        const QByteArray extent = "cx=\"" + QByteArray::number(cx) + "\" cy=\"" + QByteArray::number(cy) + "\"";
        const char *element = "twoCellAnchor";
        switch (pic.Anchor) {
        case TPictureAnchor::TwoCell:
            // The "from" corner takes zero-based cell numbers. The "to" corner sits at offset 0 of
            // the cell after the range, so the whole last column and row are covered. Cells 2–3 by
            // 2–3 give from (1, 1) to (3, 3).
            x += "<xdr:twoCellAnchor editAs=\"oneCell\">" + corner("from", pic.Cells.Column1 - 1, 0, pic.Cells.Row1 - 1, 0) +
                 corner("to", pic.Cells.Column2, 0, pic.Cells.Row2, 0);
            break;
        case TPictureAnchor::OneCell:
            element = "oneCellAnchor";
            x += "<xdr:oneCellAnchor>" +
                 corner("from", pic.Cells.Column1 - 1, pic.OffsetX, pic.Cells.Row1 - 1, pic.OffsetY) + "<xdr:ext " +
                 extent + "/>";
            break;
        case TPictureAnchor::Absolute:
            element = "absoluteAnchor";
            x += "<xdr:absoluteAnchor><xdr:pos x=\"" + QByteArray::number(pic.OffsetX) + "\" y=\"" +
                 QByteArray::number(pic.OffsetY) + "\"/><xdr:ext " + extent + "/>";
            break;
        }
        // The closing tag uses `element`, so it matches whichever anchor was opened above.
        x += "<xdr:pic><xdr:nvPicPr><xdr:cNvPr id=\"" + QByteArray::number(id) + "\" name=\"Picture " + n +
             "\"/><xdr:cNvPicPr><a:picLocks noChangeAspect=\"1\"/></xdr:cNvPicPr></xdr:nvPicPr>"
             "<xdr:blipFill><a:blip r:embed=\"rId" + n + "\"/><a:stretch><a:fillRect/></a:stretch></xdr:blipFill>"
             "<xdr:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext " + extent +
             "/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></xdr:spPr></xdr:pic>"
             "<xdr:clientData/></xdr:" + element + ">";
    }
    x += "</xdr:wsDr>";
    return x;
}

// Ids are rId1, rId2, … in list order; the worksheet's drawing reference and each picture's embed
// refer to these numbers.
QByteArray RelationshipsXml(const std::vector<std::pair<QByteArray, QByteArray>> &typeAndTarget)
{
    QByteArray x = XlsxXmlHeader;
    x += "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    for (size_t i = 0; i < typeAndTarget.size(); ++i)
        x += "<Relationship Id=\"rId" + QByteArray::number(qsizetype(i + 1)) + "\" Type=\"" + RelTypeBase +
             typeAndTarget[i].first + "\" Target=\"" + typeAndTarget[i].second + "\"/>";
    x += "</Relationships>";
    return x;
}

