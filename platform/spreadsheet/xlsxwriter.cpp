/*
 * Assembles a complete .xlsx package in memory from a TWorkbook. Every sheet is serialised first,
 * through one TXlsxStyleWriter and one TXlsxSharedStrings, because those tables only fill while
 * sheets are written. Then come the content types, the root relationship, the workbook with its
 * sheet list and relationships, each sheet part, and each sheet's drawing and media, with styles
 * and shared strings last. All parts go to TXlsxPackageWriter, whose Finish gives the archive
 * bytes. Sheet i in part names and relationship ids is book.Sheet(i - 1).
 */
#include "platform/spreadsheet/xlsxwriter.h"

#include "platform/errors.h"
#include "platform/spreadsheet/xlsxpackage.h"
#include "platform/spreadsheet/xlsxsheetwriter.h"
#include "platform/spreadsheet/xlsxxml.h"

#include <QSaveFile>
#include <algorithm>

namespace {

const char *const SheetNamespaces =
    " xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\""
    " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
const char *const RelTypeBase = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

} // namespace

QByteArray WriteXlsx(const TWorkbook &book)
{
    // An empty workbook throws before anything is built.
    if (book.SheetCount() == 0)
        throw EAppError(QStringLiteral("Cannot write the workbook"), QStringLiteral("it has no sheet"));
    const int sheets = book.SheetCount();
    // An out-of-range ActiveSheet is clamped rather than refused: 5 with three sheets selects the
    // third (2), and -1 selects the first. Only this sheet's tab is written as selected.
    const int active = std::clamp(book.ActiveSheet, 0, sheets - 1);
    TXlsxStyleWriter styles;
    TXlsxSharedStrings strings;
    std::vector<QByteArray> sheetParts;
    for (int i = 0; i < sheets; ++i)
        sheetParts.push_back(WorksheetXml(book.Sheet(i), i == active, styles, &strings));

    QByteArray types = XlsxXmlHeader;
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
    // Drawings take the number of their sheet, not a running count. With pictures on sheets 1 and
    // 3 the overrides are drawing1 and drawing3, the same names the parts get below.
    for (int i = 1; i <= sheets; ++i)
        if (!book.Sheet(i - 1).Pictures.empty())
            types += "<Override PartName=\"/xl/drawings/drawing" + QByteArray::number(i) +
                     ".xml\" ContentType=\"application/vnd.openxmlformats-officedocument.drawing+xml\"/>";
    types += "<Override PartName=\"/xl/styles.xml\" "
             "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
             "<Override PartName=\"/xl/sharedStrings.xml\" "
             "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/>"
             "</Types>";

    QByteArray rootRels = XlsxXmlHeader;
    rootRels += QByteArray("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                           "<Relationship Id=\"rId1\" Type=\"") +
                RelTypeBase + "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>";

    QByteArray workbook = XlsxXmlHeader;
    // activeTab is zero-based, like the clamped index.
    workbook += QByteArray("<workbook") + SheetNamespaces + "><bookViews><workbookView activeTab=\"" +
                QByteArray::number(active) + "\"/></bookViews><sheets>";
    QByteArray workbookRels = XlsxXmlHeader;
    workbookRels += "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    // Sheet i takes sheetId i and rId i in the workbook relationships. Styles and shared strings
    // take the two ids after the last sheet (rId4 and rId5 for three sheets), so no id repeats.
    for (int i = 1; i <= sheets; ++i) {
        workbook += "<sheet name=\"";
        // The name first gets the package's _xHHHH_ escapes for characters XML cannot hold, then
        // is XML-escaped for the attribute.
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

    // Styles and shared strings are added last; both are complete because the sheet loop at the
    // top has ended.
    TXlsxPackageWriter package;
    package.Add(QStringLiteral("[Content_Types].xml"), types);
    package.Add(QStringLiteral("_rels/.rels"), rootRels);
    package.Add(QStringLiteral("xl/workbook.xml"), workbook);
    package.Add(QStringLiteral("xl/_rels/workbook.xml.rels"), workbookRels);
    // The worksheet bytes are moved into the package; sheetParts is not read afterwards.
    for (int i = 1; i <= sheets; ++i)
        package.Add(QStringLiteral("xl/worksheets/sheet%1.xml").arg(i), std::move(sheetParts[size_t(i - 1)]));
    // Drawings are numbered after their sheet; media parts run through the whole workbook.
    int media = 0;
    for (int i = 1; i <= sheets; ++i) {
        const TWorksheet &sheet = book.Sheet(i - 1);
        if (sheet.Pictures.empty())
            continue;
        // All of a sheet's pictures are checked before any of its parts is added, and the error
        // names the sheet.
        for (const TSheetPicture &pic : sheet.Pictures)
            if (!*ImageFormat(pic.Image))
                throw EAppError(QStringLiteral("Cannot write the workbook"),
                                QStringLiteral("a picture of sheet %1 is no PNG, JPEG or GIF").arg(sheet.Name));
        // The sheet's relationships hold only the drawing, so it is rId1, which is how
        // WorksheetXml refers to it.
        const QByteArray drawing = "drawing" + QByteArray::number(i) + ".xml";
        package.Add(QStringLiteral("xl/worksheets/_rels/sheet%1.xml.rels").arg(i),
                    RelationshipsXml({{"drawing", "../drawings/" + drawing}}));
        std::vector<std::pair<QByteArray, QByteArray>> images;
        // Relationship ids follow picture order, rId1 for the first, matching how
        // WorksheetDrawingXml embeds them. The extension from ImageFormat decides the media part's
        // content type through the png, jpeg and gif Defaults above.
        for (const TSheetPicture &pic : sheet.Pictures) {
            const QByteArray image = "image" + QByteArray::number(++media) + "." + ImageFormat(pic.Image);
            images.emplace_back("image", "../media/" + image);
            package.Add(QStringLiteral("xl/media/") + QString::fromLatin1(image), pic.Image);
        }
        package.Add(QStringLiteral("xl/drawings/_rels/") + QString::fromLatin1(drawing) + QStringLiteral(".rels"),
                    RelationshipsXml(images));
        package.Add(QStringLiteral("xl/drawings/") + QString::fromLatin1(drawing), WorksheetDrawingXml(sheet));
    }
    package.Add(QStringLiteral("xl/styles.xml"), styles.Xml());
    package.Add(QStringLiteral("xl/sharedStrings.xml"), strings.Xml());
    return package.Finish();
}

void WriteXlsxFile(const TWorkbook &book, const QString &fileName)
{
    const QByteArray bytes = WriteXlsx(book);
    QSaveFile file(fileName);
    // QSaveFile writes to a temporary file and commit renames it over the target. A failed open, a
    // short write or a failed commit therefore leaves the old file in place and throws with the
    // device's error string.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw EAppError(QStringLiteral("Cannot write %1").arg(fileName), file.errorString());
}
