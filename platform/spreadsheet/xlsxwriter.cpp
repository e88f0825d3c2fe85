#include "platform/spreadsheet/xlsxwriter.h"
#include "platform/spreadsheet/xlsxxml.h"

#include "platform/errors.h"
#include "platform/spreadsheet/xlsxpackage.h"
#include "platform/spreadsheet/xlsxreader.h"

#include <QHash>
#include <QSaveFile>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <tuple>

namespace {

const char *const SheetNamespaces =
    " xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\""
    " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
const char *const RelTypeBase = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
const char *const XmlHeader = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

// The date formats the writer gives dates without a format of their own.
const QString DateFormat = QStringLiteral("yyyy\\-mm\\-dd");
const QString DateTimeFormat = QStringLiteral("yyyy\\-mm\\-dd\\ hh:mm:ss");

void appendNumber(QByteArray &out, double v)
{
    char buffer[32];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
    out.append(buffer, r.ptr - buffer);
}

QByteArray number(double v)
{
    QByteArray out;
    appendNumber(out, v);
    return out;
}

const char *borderStyle(TBorderWeight w)
{
    switch (w) {
    case TBorderWeight::Hairline: return "hair";
    case TBorderWeight::Thin: return "thin";
    case TBorderWeight::Medium: return "medium";
    case TBorderWeight::Thick: return "thick";
    case TBorderWeight::None: break;
    }
    return nullptr;
}

// The workbook-wide tables of fonts, borders, number formats and cell formats, each entry
// written once.
class TStyleSheet {
public:
    // The cell-format index for a style; dateKind 1 a date, 2 a date with time, 0 neither.
    int CellFormat(const TCellStyle &style, int dateKind)
    {
        QString format = style.NumberFormat;
        if (dateKind != 0 && (format.isEmpty() || !IsDateNumberFormat(format)))
            format = dateKind == 2 ? DateTimeFormat : DateFormat;
        const int font = index(m_fonts, std::make_tuple(style.Bold, style.FontSize, style.FontColor));
        const int border = index(m_borders, std::make_tuple(style.BorderLeft, style.BorderRight, style.BorderTop,
                                                             style.BorderBottom));
        const int numFmt = formatId(format);
        const auto key = std::make_tuple(font, border, numFmt, style.Horizontal, style.Vertical, style.WrapText,
                                         style.ShrinkToFit);
        return index(m_xfs, key);
    }

    QByteArray Xml() const
    {
        QByteArray x = XmlHeader;
        x += "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
        if (!m_customFormats.empty()) {
            x += "<numFmts count=\"" + QByteArray::number(qsizetype(m_customFormats.size())) + "\">";
            for (const auto &[code, id] : m_customFormats) {
                x += "<numFmt numFmtId=\"" + QByteArray::number(id) + "\" formatCode=\"";
                XlsxXml::AppendXmlEscaped(x, code);
                x += "\"/>";
            }
            x += "</numFmts>";
        }
        x += "<fonts count=\"" + QByteArray::number(qsizetype(m_fonts.size())) + "\">";
        for (const auto &[bold, size, color] : ordered(m_fonts)) {
            x += "<font>";
            if (bold)
                x += "<b/>";
            x += "<sz val=\"" + number(size > 0 ? size : 11) + "\"/>";
            if (color != 0)
                x += "<color rgb=\"" + QByteArray::number(color, 16).toUpper().rightJustified(8, '0') + "\"/>";
            x += "<name val=\"Calibri\"/><family val=\"2\"/></font>";
        }
        x += "</fonts><fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
             "<fill><patternFill patternType=\"gray125\"/></fill></fills>";
        x += "<borders count=\"" + QByteArray::number(qsizetype(m_borders.size())) + "\">";
        for (const auto &[l, r, t, b] : ordered(m_borders)) {
            x += "<border>";
            const std::pair<const char *, TBorderWeight> edges[] = {{"left", l}, {"right", r}, {"top", t}, {"bottom", b}};
            for (const auto &[edge, weight] : edges) {
                if (const char *style = borderStyle(weight))
                    x += QByteArray("<") + edge + " style=\"" + style + "\"><color auto=\"1\"/></" + edge + ">";
                else
                    x += QByteArray("<") + edge + "/>";
            }
            x += "<diagonal/></border>";
        }
        x += "</borders><cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/>"
             "</cellStyleXfs>";
        x += "<cellXfs count=\"" + QByteArray::number(qsizetype(m_xfs.size())) + "\">";
        for (const auto &[font, border, numFmt, h, v, wrap, shrink] : ordered(m_xfs)) {
            x += "<xf numFmtId=\"" + QByteArray::number(numFmt) + "\" fontId=\"" + QByteArray::number(font) +
                 "\" fillId=\"0\" borderId=\"" + QByteArray::number(border) + "\" xfId=\"0\"";
            if (numFmt != 0)
                x += " applyNumberFormat=\"1\"";
            if (font != 0)
                x += " applyFont=\"1\"";
            if (border != 0)
                x += " applyBorder=\"1\"";
            const bool aligned = h != THorizontalAlignment::General || v != TVerticalAlignment::Bottom || wrap || shrink;
            if (!aligned) {
                x += "/>";
                continue;
            }
            x += " applyAlignment=\"1\"><alignment";
            if (h != THorizontalAlignment::General)
                x += h == THorizontalAlignment::Left ? " horizontal=\"left\""
                     : h == THorizontalAlignment::Center ? " horizontal=\"center\""
                                                         : " horizontal=\"right\"";
            if (v != TVerticalAlignment::Bottom)
                x += v == TVerticalAlignment::Center ? " vertical=\"center\"" : " vertical=\"top\"";
            if (wrap)
                x += " wrapText=\"1\"";
            if (shrink)
                x += " shrinkToFit=\"1\"";
            x += "/></xf>";
        }
        x += "</cellXfs><cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
             "</styleSheet>";
        return x;
    }

    TStyleSheet() { CellFormat(TCellStyle(), 0); } // cell format 0: the plain style

private:
    template <typename K>
    static int index(std::map<K, int> &table, const K &key)
    {
        const auto [it, added] = table.emplace(key, int(table.size()));
        return it->second;
    }
    template <typename K>
    static std::vector<K> ordered(const std::map<K, int> &table)
    {
        std::vector<K> list(table.size());
        for (const auto &[key, i] : table)
            list[size_t(i)] = key;
        return list;
    }
    int formatId(const QString &code)
    {
        if (code.isEmpty())
            return 0;
        if (code == u"@")
            return 49;
        const auto it = m_customFormats.find(code);
        if (it != m_customFormats.end())
            return it->second;
        const int id = 164 + int(m_customFormats.size());
        m_customFormats.emplace(code, id);
        return id;
    }

    std::map<std::tuple<bool, double, uint32_t>, int> m_fonts;
    std::map<std::tuple<TBorderWeight, TBorderWeight, TBorderWeight, TBorderWeight>, int> m_borders;
    std::map<std::tuple<int, int, int, THorizontalAlignment, TVerticalAlignment, bool, bool>, int> m_xfs;
    std::map<QString, int> m_customFormats;
};

class TSharedStrings {
public:
    int Index(const QString &text)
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
    QByteArray Xml() const
    {
        QByteArray x = XmlHeader;
        x += "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" count=\"" +
             QByteArray::number(m_uses) + "\" uniqueCount=\"" + QByteArray::number(qsizetype(m_list.size())) + "\">";
        for (const QString &s : m_list) {
            const QString encoded = XlsxXml::EncodeTextEscapes(s);
            const bool keepSpace = !encoded.isEmpty() && (encoded.front().isSpace() || encoded.back().isSpace());
            x += keepSpace ? "<si><t xml:space=\"preserve\">" : "<si><t>";
            XlsxXml::AppendXmlEscaped(x, encoded);
            x += "</t></si>";
        }
        x += "</sst>";
        return x;
    }

private:
    QHash<QString, int> m_index;
    std::vector<QString> m_list;
    qint64 m_uses = 0;
};

QByteArray sheetXml(const TWorksheet &sheet, bool active, TStyleSheet &styles, TSharedStrings &strings)
{
    QByteArray x = XmlHeader;
    x += QByteArray("<worksheet") + SheetNamespaces + ">";
    const int lastRow = sheet.Rows().empty() ? 1 : sheet.Rows().back().Row;
    int lastColumn = 1;
    for (const TSheetRow &r : sheet.Rows())
        if (!r.Cells.empty())
            lastColumn = std::max(lastColumn, r.Cells.back().Column);
    x += "<dimension ref=\"" + RangeReference({1, 1, lastRow, lastColumn}).toLatin1() + "\"/>";
    x += QByteArray("<sheetViews><sheetView workbookViewId=\"0\"") + (active ? " tabSelected=\"1\"" : "") +
         "/></sheetViews><sheetFormatPr defaultRowHeight=\"15\"/>";
    if (!sheet.ColumnWidths.empty()) {
        x += "<cols>";
        // Adjacent columns of one width share one entry.
        auto it = sheet.ColumnWidths.begin();
        while (it != sheet.ColumnWidths.end()) {
            const int first = it->first;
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
        x += "<row r=\"" + QByteArray::number(row) + "\"";
        const auto h = sheet.RowHeights.find(row);
        if (h != sheet.RowHeights.end())
            x += " ht=\"" + number(std::clamp(h->second, 0.0, XlsxMaxRowHeight)) + "\" customHeight=\"1\"";
    };
    const auto flushHeightsBefore = [&](int row) {
        for (; height != sheet.RowHeights.end() && height->first < row; ++height) {
            writeRowStart(height->first);
            x += "/>";
        }
        if (height != sheet.RowHeights.end() && height->first == row)
            ++height;
    };
    const std::vector<TCellStyle> &table = sheet.Styles();
    for (const TSheetRow &r : sheet.Rows()) {
        flushHeightsBefore(r.Row);
        writeRowStart(r.Row);
        x += ">";
        for (const TCell &c : r.Cells) {
            const TCellValue &v = c.Value;
            int dateKind = 0;
            if (v.Kind == TCellKind::Date)
                dateKind = v.Number == std::floor(v.Number) ? 1 : 2;
            const int xf = styles.CellFormat(table[size_t(c.Style)], dateKind);
            x += "<c r=\"";
            x += ColumnLetters(c.Column).toLatin1();
            x += QByteArray::number(r.Row);
            x += '"';
            if (xf != 0)
                x += " s=\"" + QByteArray::number(xf) + "\"";
            switch (v.Kind) {
            case TCellKind::Empty:
                x += "/>";
                continue;
            case TCellKind::Text:
                x += " t=\"s\"><v>" + QByteArray::number(strings.Index(v.Text)) + "</v></c>";
                continue;
            case TCellKind::Boolean:
                x += v.Number != 0 ? " t=\"b\"><v>1</v></c>" : " t=\"b\"><v>0</v></c>";
                continue;
            case TCellKind::Error:
                x += " t=\"e\"><v>";
                XlsxXml::AppendXmlEscaped(x, v.Text);
                x += "</v></c>";
                continue;
            case TCellKind::Number:
            case TCellKind::Date:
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
    flushHeightsBefore(XlsxMaxRows + 1);
    x += "</sheetData>";
    if (!sheet.MergedRanges().empty()) {
        x += "<mergeCells count=\"" + QByteArray::number(qsizetype(sheet.MergedRanges().size())) + "\">";
        for (const TCellRange &m : sheet.MergedRanges())
            x += "<mergeCell ref=\"" + RangeReference(m).toLatin1() + "\"/>";
        x += "</mergeCells>";
    }
    const TPageSetup &p = sheet.PageSetup;
    if (p.HasMargins)
        x += "<pageMargins left=\"" + number(p.Left / 72) + "\" right=\"" + number(p.Right / 72) + "\" top=\"" +
             number(p.Top / 72) + "\" bottom=\"" + number(p.Bottom / 72) + "\" header=\"" + number(p.Header / 72) +
             "\" footer=\"" + number(p.Footer / 72) + "\"/>";
    if (p.PaperSize > 0)
        x += "<pageSetup paperSize=\"" + QByteArray::number(p.PaperSize) + "\"/>";
    // The sheet's only relationship is its drawing (see drawingXml).
    if (!sheet.Pictures.empty())
        x += "<drawing r:id=\"rId1\"/>";
    x += "</worksheet>";
    return x;
}

// One anchor per picture; the picture of index i embeds relationship rId(i+1), which names
// the media part of that picture. A two-cell anchor has no offsets inside its corner cells,
// so the picture covers the anchored cells exactly; one-cell and absolute anchors keep the
// picture's own place and extent.
QByteArray drawingXml(const TWorksheet &sheet)
{
    QByteArray x = XmlHeader;
    x += "<xdr:wsDr xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\" "
         "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
         "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">";
    constexpr qint64 EmuPerPixel = 9525;
    const auto corner = [](const char *name, int column, qint64 columnOffset, int row, qint64 rowOffset) {
        return QByteArray("<xdr:") + name + "><xdr:col>" + QByteArray::number(column) + "</xdr:col><xdr:colOff>" +
               QByteArray::number(columnOffset) + "</xdr:colOff><xdr:row>" + QByteArray::number(row) +
               "</xdr:row><xdr:rowOff>" + QByteArray::number(rowOffset) + "</xdr:rowOff></xdr:" + name + ">";
    };
    int id = 1;
    for (const TSheetPicture &pic : sheet.Pictures) {
        ++id;
        const QByteArray n = QByteArray::number(id - 1);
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

QByteArray relationshipsXml(const std::vector<std::pair<QByteArray, QByteArray>> &typeAndTarget)
{
    QByteArray x = XmlHeader;
    x += "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    for (size_t i = 0; i < typeAndTarget.size(); ++i)
        x += "<Relationship Id=\"rId" + QByteArray::number(qsizetype(i + 1)) + "\" Type=\"" + RelTypeBase +
             typeAndTarget[i].first + "\" Target=\"" + typeAndTarget[i].second + "\"/>";
    x += "</Relationships>";
    return x;
}

} // namespace

QByteArray WriteXlsx(const TWorkbook &book)
{
    if (book.SheetCount() == 0)
        throw EAppError(QStringLiteral("Cannot write the workbook"), QStringLiteral("it has no sheet"));
    const int sheets = book.SheetCount();
    const int active = std::clamp(book.ActiveSheet, 0, sheets - 1);
    TStyleSheet styles;
    TSharedStrings strings;
    std::vector<QByteArray> sheetParts;
    for (int i = 0; i < sheets; ++i)
        sheetParts.push_back(sheetXml(book.Sheet(i), i == active, styles, strings));

    QByteArray types = XmlHeader;
    types += "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
             "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
             "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
             "<Default Extension=\"png\" ContentType=\"image/png\"/>"
             "<Default Extension=\"jpeg\" ContentType=\"image/jpeg\"/>"
             "<Default Extension=\"gif\" ContentType=\"image/gif\"/>"
             "<Override PartName=\"/xl/workbook.xml\" "
             "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>";
    for (int i = 1; i <= sheets; ++i)
        types += "<Override PartName=\"/xl/worksheets/sheet" + QByteArray::number(i) +
                 ".xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>";
    for (int i = 1; i <= sheets; ++i)
        if (!book.Sheet(i - 1).Pictures.empty())
            types += "<Override PartName=\"/xl/drawings/drawing" + QByteArray::number(i) +
                     ".xml\" ContentType=\"application/vnd.openxmlformats-officedocument.drawing+xml\"/>";
    types += "<Override PartName=\"/xl/styles.xml\" "
             "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
             "<Override PartName=\"/xl/sharedStrings.xml\" "
             "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/>"
             "</Types>";

    QByteArray rootRels = XmlHeader;
    rootRels += QByteArray("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                           "<Relationship Id=\"rId1\" Type=\"") +
                RelTypeBase + "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>";

    QByteArray workbook = XmlHeader;
    workbook += QByteArray("<workbook") + SheetNamespaces + "><bookViews><workbookView activeTab=\"" +
                QByteArray::number(active) + "\"/></bookViews><sheets>";
    QByteArray workbookRels = XmlHeader;
    workbookRels += "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    for (int i = 1; i <= sheets; ++i) {
        workbook += "<sheet name=\"";
        XlsxXml::AppendXmlEscaped(workbook, XlsxXml::EncodeTextEscapes(book.Sheet(i - 1).Name));
        workbook += "\" sheetId=\"" + QByteArray::number(i) + "\" r:id=\"rId" + QByteArray::number(i) + "\"/>";
        workbookRels += "<Relationship Id=\"rId" + QByteArray::number(i) + "\" Type=\"" + RelTypeBase +
                        "worksheet\" Target=\"worksheets/sheet" + QByteArray::number(i) + ".xml\"/>";
    }
    workbook += "</sheets></workbook>";
    workbookRels += "<Relationship Id=\"rId" + QByteArray::number(sheets + 1) + "\" Type=\"" + RelTypeBase +
                    "styles\" Target=\"styles.xml\"/>";
    workbookRels += "<Relationship Id=\"rId" + QByteArray::number(sheets + 2) + "\" Type=\"" + RelTypeBase +
                    "sharedStrings\" Target=\"sharedStrings.xml\"/></Relationships>";

    TXlsxPackageWriter package;
    package.Add(QStringLiteral("[Content_Types].xml"), types);
    package.Add(QStringLiteral("_rels/.rels"), rootRels);
    package.Add(QStringLiteral("xl/workbook.xml"), workbook);
    package.Add(QStringLiteral("xl/_rels/workbook.xml.rels"), workbookRels);
    for (int i = 1; i <= sheets; ++i)
        package.Add(QStringLiteral("xl/worksheets/sheet%1.xml").arg(i), std::move(sheetParts[size_t(i - 1)]));
    // Drawings are numbered after their sheet; media parts run through the whole workbook.
    int media = 0;
    for (int i = 1; i <= sheets; ++i) {
        const TWorksheet &sheet = book.Sheet(i - 1);
        if (sheet.Pictures.empty())
            continue;
        for (const TSheetPicture &pic : sheet.Pictures)
            if (!*ImageFormat(pic.Image))
                throw EAppError(QStringLiteral("Cannot write the workbook"),
                                QStringLiteral("a picture of sheet %1 is no PNG, JPEG or GIF").arg(sheet.Name));
        const QByteArray drawing = "drawing" + QByteArray::number(i) + ".xml";
        package.Add(QStringLiteral("xl/worksheets/_rels/sheet%1.xml.rels").arg(i),
                    relationshipsXml({{"drawing", "../drawings/" + drawing}}));
        std::vector<std::pair<QByteArray, QByteArray>> images;
        for (const TSheetPicture &pic : sheet.Pictures) {
            const QByteArray image = "image" + QByteArray::number(++media) + "." + ImageFormat(pic.Image);
            images.emplace_back("image", "../media/" + image);
            package.Add(QStringLiteral("xl/media/") + QString::fromLatin1(image), pic.Image);
        }
        package.Add(QStringLiteral("xl/drawings/_rels/") + QString::fromLatin1(drawing) + QStringLiteral(".rels"),
                    relationshipsXml(images));
        package.Add(QStringLiteral("xl/drawings/") + QString::fromLatin1(drawing), drawingXml(sheet));
    }
    package.Add(QStringLiteral("xl/styles.xml"), styles.Xml());
    package.Add(QStringLiteral("xl/sharedStrings.xml"), strings.Xml());
    return package.Finish();
}

void WriteXlsxFile(const TWorkbook &book, const QString &fileName)
{
    const QByteArray bytes = WriteXlsx(book);
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw EAppError(QStringLiteral("Cannot write %1").arg(fileName), file.errorString());
}
