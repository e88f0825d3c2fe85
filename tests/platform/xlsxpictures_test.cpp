// Block copies inside a sheet and pictures laid over cells: the copy behaves like a paste of
// everything (values, formats, merges, heights; overlapping blocks copy the original), and a
// sheet with pictures is written as a drawing part that the reader still opens.
#include "platform/errors.h"
#include "platform/spreadsheet/workbook.h"
#include "platform/spreadsheet/xlsxpackage.h"
#include "platform/spreadsheet/xlsxreader.h"
#include "platform/spreadsheet/xlsxwriter.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <map>

namespace {

// Rows 1 to 3 with row 2 as the block the copy tests move: bold "a" in A2, "b" in B2 merged over
// B2:C2, and a height of 30. Ranges read {top row, left column, bottom row, right column}, all
// 1-based.
TWorksheet blockSheet()
{
    TWorksheet s(QStringLiteral("Sheet1"));
    s.SetText(1, 1, QStringLiteral("head"));
    s.SetText(2, 1, QStringLiteral("a"));
    s.SetText(2, 2, QStringLiteral("b"));
    s.MergeCells({2, 2, 2, 3});
    s.UpdateStyle({2, 1, 2, 1}, [](TCellStyle &st) { st.Bold = true; });
    s.RowHeights[2] = 30;
    s.SetText(3, 1, QStringLiteral("tail"));
    return s;
}

TEST(SheetCopyRange, CopiesValuesFormatsMergesAndHeights)
{
    TWorksheet s = blockSheet();
    s.SetText(6, 3, QStringLiteral("overwritten"));
    s.MergeCells({6, 1, 7, 1}); // overlaps the destination: dropped
    // Row 2's three columns land on row 6, so B2:C2 becomes B6:C6 and the height moves with the
    // row. The old merge A6:A7 is dropped, which is why A7 reads back as a single cell.
    s.CopyRange({2, 1, 2, 3}, 6, 1);
    EXPECT_EQ(s.Text(6, 1), u"a");
    EXPECT_EQ(s.Text(6, 2), u"b");
    EXPECT_TRUE(s.Text(6, 3).isEmpty()); // the source's empty cell replaces the old value
    EXPECT_TRUE(s.Style(6, 1).Bold);
    EXPECT_EQ(s.RowHeights.at(6), 30);
    EXPECT_EQ(s.MergeArea(6, 3), (TCellRange{6, 2, 6, 3}));
    EXPECT_EQ(s.MergeArea(7, 1), (TCellRange{7, 1, 7, 1}));
    // The source is untouched.
    EXPECT_EQ(s.Text(2, 1), u"a");
    EXPECT_EQ(s.MergeArea(2, 2), (TCellRange{2, 2, 2, 3}));
}

TEST(SheetCopyRange, OverlappingBlocksCopyTheOriginal)
{
    // Moving rows 2..3 one row down, as making room for detail rows does.
    TWorksheet s = blockSheet();
    // The source and destination share row 3. The copy reads the rows as they were before it
    // started, so row 4 gets "tail" and not a second "a".
    s.CopyRange({2, 1, 3, 3}, 3, 1);
    EXPECT_EQ(s.Text(3, 1), u"a");
    EXPECT_EQ(s.Text(4, 1), u"tail");
    EXPECT_EQ(s.MergeArea(3, 2), (TCellRange{3, 2, 3, 3}));
    // Three rows starting at 1048575 would end at 1048577, past the 1048576 rows an xlsx sheet can
    // hold, so the copy is refused.
    EXPECT_THROW(s.CopyRange({1, 1, 3, 3}, 1048575, 1), EAppError);
}

TEST(SheetCopyRange, ClearRangeRemovesCellsAndKeepsTheCount)
{
    TWorksheet s = blockSheet();
    const qint64 before = s.CellCount();
    // Only A2 and B2 hold values in this range, so the count drops by exactly two. Row 3 lies
    // outside the range and keeps its text.
    s.ClearRange({2, 1, 2, 2});
    EXPECT_EQ(s.CellCount(), before - 2);
    EXPECT_TRUE(s.Value(2, 1).IsEmpty());
    EXPECT_EQ(s.Text(3, 1), u"tail");
}

// A 1×1 PNG.
QByteArray tinyPng()
{
    return QByteArray::fromBase64("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==");
}

// Each part of a package by name, with its inflated contents.
std::map<QString, QByteArray> PartsOf(const QByteArray &bytes)
{
    TXlsxPackageReader reader(bytes, TXlsxReadLimits{});
    std::map<QString, QByteArray> parts;
    for (const QString &name : reader.EntryNames())
        parts[name] = reader.Read(name);
    return parts;
}

TEST(SheetPictures, AreWrittenAsADrawingTheReaderAccepts)
{
    TWorkbook book;
    book.AddSheet(QStringLiteral("Plain")).SetText(1, 1, QStringLiteral("x"));
    TWorksheet &s = book.AddSheet(QStringLiteral("Labels"));
    s.SetText(3, 1, QStringLiteral("CODE"));
    s.MergeCells({3, 1, 6, 3});
    // Fields are in order: cells covered, image bytes, pixel width, pixel height. This picture
    // covers exactly the merged block A3:C6.
    s.Pictures.push_back({{3, 1, 6, 3}, tinyPng(), 1, 1});
    s.Pictures.push_back({{10, 2, 10, 2}, tinyPng(), 1, 1});
    const QByteArray bytes = WriteXlsx(book);

    TXlsxPackageReader package(bytes, {});
    // Drawings are numbered after the sheet that holds them, so the picture-less first sheet
    // leaves no drawing1.xml. Images are numbered across the package, one part per picture.
    ASSERT_TRUE(package.Contains(QStringLiteral("xl/drawings/drawing2.xml")));
    EXPECT_FALSE(package.Contains(QStringLiteral("xl/drawings/drawing1.xml")));
    EXPECT_EQ(package.Read(QStringLiteral("xl/media/image1.png")), tinyPng());
    EXPECT_EQ(package.Read(QStringLiteral("xl/media/image2.png")), tinyPng());

    const QByteArray types = package.Read(QStringLiteral("[Content_Types].xml"));
    EXPECT_TRUE(types.contains("Extension=\"png\" ContentType=\"image/png\""));
    EXPECT_TRUE(types.contains("/xl/drawings/drawing2.xml"));

    // Sheet → drawing → images, with the anchors covering the cells.
    const QByteArray sheetRels = package.Read(QStringLiteral("xl/worksheets/_rels/sheet2.xml.rels"));
    EXPECT_TRUE(sheetRels.contains("Target=\"../drawings/drawing2.xml\""));
    // The drawing is the sheet's only relationship, so it takes rId1.
    EXPECT_TRUE(package.Read(QStringLiteral("xl/worksheets/sheet2.xml")).contains("<drawing r:id=\"rId1\"/>"));
    const QByteArray drawingRels = package.Read(QStringLiteral("xl/drawings/_rels/drawing2.xml.rels"));
    // Each picture gets its own relationship in order, so the second picture is rId2 pointing at
    // image2.png.
    EXPECT_TRUE(drawingRels.contains("Id=\"rId2\""));
    EXPECT_TRUE(drawingRels.contains("Target=\"../media/image2.png\""));
    const QByteArray drawing = package.Read(QStringLiteral("xl/drawings/drawing2.xml"));
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_buffer(drawing.constData(), size_t(drawing.size())));
    const pugi::xml_node anchor = doc.child("xdr:wsDr").child("xdr:twoCellAnchor");
    ASSERT_TRUE(anchor);
    // The anchor is 0-based and its "to" cell is one past the last covered cell. For A3:C6 that
    // gives from (col 0, row 2) and to (col 3, row 6).
    EXPECT_EQ(anchor.child("xdr:from").child("xdr:col").text().as_int(), 0);
    EXPECT_EQ(anchor.child("xdr:from").child("xdr:row").text().as_int(), 2);
    EXPECT_EQ(anchor.child("xdr:to").child("xdr:col").text().as_int(), 3);
    EXPECT_EQ(anchor.child("xdr:to").child("xdr:row").text().as_int(), 6);
    EXPECT_STREQ(anchor.child("xdr:pic").child("xdr:blipFill").child("a:blip").attribute("r:embed").value(), "rId1");

    const TWorkbook back = ReadXlsx(bytes);
    ASSERT_EQ(back.SheetCount(), 2);
    EXPECT_EQ(back.Sheet(1).Text(3, 1), u"CODE");
    // Asking about any inner cell of a merge, here B4, returns the whole merged range.
    EXPECT_EQ(back.Sheet(1).MergeArea(4, 2), (TCellRange{3, 1, 6, 3}));
    EXPECT_TRUE(back.Sheet(0).Pictures.empty());
    const auto &pictures = back.Sheet(1).Pictures;
    ASSERT_EQ(pictures.size(), 2u);
    EXPECT_EQ(pictures[0].Cells, (TCellRange{3, 1, 6, 3}));
    EXPECT_EQ(pictures[1].Cells, (TCellRange{10, 2, 10, 2}));
    EXPECT_EQ(pictures[1].Image, tinyPng());
    EXPECT_EQ(pictures[1].PixelWidth, 1);
    // Written again, the file is the same: the same parts with the same contents (each write
    // stamps its new parts with the clock, so two writes may differ in their zip times).
    EXPECT_EQ(PartsOf(WriteXlsx(back)), PartsOf(WriteXlsx(ReadXlsx(WriteXlsx(back)))));
}

TEST(SheetPictures, FormatsAreKeptAndUnknownDataIsRefused)
{
    const QByteArray jpeg = QByteArray("\xff\xd8\xff\xe0rest", 8);
    // The format is judged from the leading bytes alone. Anything unrecognised gives an empty
    // name.
    EXPECT_STREQ(ImageFormat(tinyPng()), "png");
    EXPECT_STREQ(ImageFormat(jpeg), "jpeg");
    EXPECT_STREQ(ImageFormat(QByteArray("GIF89a....")), "gif");
    EXPECT_STREQ(ImageFormat(QByteArray("<svg/>")), "");
    TWorkbook book;
    TWorksheet &s = book.AddSheet(QStringLiteral("S"));
    s.Pictures.push_back({{1, 1, 1, 1}, jpeg, 1, 1});
    const QByteArray bytes = WriteXlsx(book);
    TXlsxPackageReader package(bytes, {});
    // The media part's extension follows the detected format.
    EXPECT_EQ(package.Read(QStringLiteral("xl/media/image1.jpeg")), jpeg);
    EXPECT_EQ(ReadXlsx(bytes).Sheet(0).Pictures.at(0).Image, jpeg);
    s.Pictures.push_back({{1, 1, 1, 1}, QByteArray("<svg/>"), 1, 1});
    // A picture whose format is empty makes the writer refuse the whole workbook.
    EXPECT_THROW(WriteXlsx(book), EAppError);
}

TEST(SheetPictures, ReaderLimitsAndBadAnchors)
{
    TWorkbook book;
    TWorksheet &s = book.AddSheet(QStringLiteral("S"));
    for (int i = 1; i <= 3; ++i)
        s.Pictures.push_back({{i, 1, i, 1}, tinyPng(), 1, 1});
    const QByteArray bytes = WriteXlsx(book);
    TXlsxReadLimits limits;
    // The limit is an inclusive maximum: three pictures fail at 2 and pass at 3.
    limits.Pictures = 2;
    EXPECT_THROW(ReadXlsx(bytes, limits), EXlsxError);
    limits.Pictures = 3;
    EXPECT_EQ(ReadXlsx(bytes, limits).Sheet(0).Pictures.size(), 3u);

    // A drawing whose anchor runs backwards is refused.
    TXlsxPackageReader package(bytes, {});
    QByteArray drawing = package.Read(QStringLiteral("xl/drawings/drawing1.xml"));
    // QByteArray::replace changes every match, so each anchor's end column becomes -5, before its
    // start at column 0.
    drawing.replace("<xdr:to><xdr:col>1</xdr:col>", "<xdr:to><xdr:col>-5</xdr:col>");
    TXlsxPackageWriter rebuilt;
    // Every other part is copied unchanged, so the edited drawing is the only difference from the
    // file that read back fine.
    for (const char *name : {"[Content_Types].xml", "_rels/.rels", "xl/workbook.xml", "xl/_rels/workbook.xml.rels",
                             "xl/worksheets/sheet1.xml", "xl/worksheets/_rels/sheet1.xml.rels",
                             "xl/drawings/_rels/drawing1.xml.rels", "xl/media/image1.png", "xl/media/image2.png",
                             "xl/media/image3.png", "xl/styles.xml", "xl/sharedStrings.xml"})
        rebuilt.Add(QString::fromLatin1(name), package.Read(QString::fromLatin1(name)));
    rebuilt.Add(QStringLiteral("xl/drawings/drawing1.xml"), drawing);
    EXPECT_THROW(ReadXlsx(rebuilt.Finish()), EXlsxError);
}

TEST(SheetCopyRange, PicturesInsideTheBlockGoAlong)
{
    TWorksheet s = blockSheet();
    // This picture lies wholly inside the copied rows 2..3 and columns 1..3, so it is copied. The
    // one below reaches rows 1 and 4 and is left alone.
    s.Pictures.push_back({{2, 1, 2, 3}, tinyPng(), 1, 1}); // inside rows 2..3
    s.Pictures.push_back({{1, 1, 4, 1}, tinyPng(), 1, 1}); // reaches outside
    s.CopyRange({2, 1, 3, 3}, 10, 1);
    ASSERT_EQ(s.Pictures.size(), 3u);
    // Copies are appended after the existing pictures. The row shift is 10 − 2 = 8, giving {10, 1,
    // 10, 3}.
    EXPECT_EQ(s.Pictures[2].Cells, (TCellRange{10, 1, 10, 3}));
}

TEST(SheetCopyRange, PicturesTiedToOneCellGoAlongThosePlacedOnTheSheetStay)
{
    TWorksheet s = blockSheet();
    TSheetPicture logo{{2, 2, 2, 2}, tinyPng(), 40, 20};
    logo.Anchor = TPictureAnchor::OneCell;
    logo.OffsetX = 9525;
    logo.ExtentX = 381000;
    logo.ExtentY = 190500;
    s.Pictures.push_back(logo);
    TSheetPicture placed{{1, 1, 1, 1}, tinyPng(), 10, 10};
    placed.Anchor = TPictureAnchor::Absolute;
    placed.OffsetY = 914400;
    s.Pictures.push_back(placed);
    // The source's top row 1 moves to row 11, a shift of 10, so the logo at B2 lands on B12 with
    // its offsets and extents unchanged.
    s.CopyRange({1, 1, 3, 3}, 11, 1);
    // The absolutely placed picture sits over A1, inside the block, yet only the one-cell picture
    // gains a copy, giving three pictures in all.
    ASSERT_EQ(s.Pictures.size(), 3u);
    const TSheetPicture &copy = s.Pictures[2];
    EXPECT_EQ(copy.Anchor, TPictureAnchor::OneCell);
    EXPECT_EQ(copy.Cells, (TCellRange{12, 2, 12, 2}));
    EXPECT_EQ(copy.OffsetX, 9525);
    EXPECT_EQ(copy.ExtentX, 381000);
    EXPECT_EQ(copy.ExtentY, 190500);
}

} // namespace
