/*
 * Works out the cell block a picture over a template cell should cover and its size in EMU. It
 * then adds the image as PNG, either stretched over that block or, for sheets built in memory,
 * anchored at the cell and scaled down to keep its proportions. Each function has two overloads,
 * one for a sheet built in memory and one for a file edited in place.
 */
#include "shell/excel/cellpicture.h"

#include "platform/spreadsheet/workbook.h"
#include "platform/spreadsheet/xlsxpackageedit.h"

#include <QBuffer>
#include <algorithm>
#include <cmath>

namespace {

// 914,400 EMU to the inch divided by 96 pixels to the inch gives 9525 EMU per pixel.
constexpr long long EmuPerPixel = 9525;

QByteArray pngBytes(const QImage &image)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // QBuffer writes straight into png, so the array holds the encoded bytes once save returns.
    image.save(&buffer, "PNG");
    return png;
}

// From the cell to the far corner of the merged area it lies in.
TCellRange pictureCells(int row, int column, const TCellRange &area)
{
    // max keeps the far corner at least at the cell itself, and the start stays at the given cell
    // even when it lies inside the merged area.
    return {row, column, std::max(area.Row2, row), std::max(area.Column2, column)};
}

} // namespace

TCellRange CellPictureArea(const TWorksheet &sheet, int row, int column)
{
    return pictureCells(row, column, sheet.MergeArea(row, column));
}

TCellRange CellPictureArea(const TXlsxSheetEditor &sheet, int row, int column)
{
    return pictureCells(row, column, sheet.MergeArea(row, column));
}

std::pair<long long, long long> CellPictureExtentEmu(const TWorksheet &sheet, int row, int column)
{
    // Widths are in characters of the default font (7 pixels) plus the cell's padding; heights
    // in points, at 96 pixels to the inch.
    const TCellRange cells = CellPictureArea(sheet, row, column);
    long long width = 0, height = 0;
    // The loops stop after 1000 columns and 10000 rows, whatever the far corner of the area is.
    for (int c = cells.Column1; c <= cells.Column2 && c < cells.Column1 + 1000; ++c) {
        const auto it = sheet.ColumnWidths.find(c);
        // With the default width: 8.43 × 7 + 5 = 64.01, floored to 64 pixels, gives 609,600 EMU.
        width +=
            (long long)std::floor((it != sheet.ColumnWidths.end() ? it->second : 8.43) * 7 + 5) * EmuPerPixel;
    }
    for (int r = cells.Row1; r <= cells.Row2 && r < cells.Row1 + 10000; ++r) {
        const auto it = sheet.RowHeights.find(r);
        // With the default height: 15 points × 96 / 72 = 20 pixels gives 190,500 EMU. The pixel
        // count is truncated before it is multiplied.
        height += (long long)((it != sheet.RowHeights.end() ? it->second : 15.0) * 96.0 / 72.0) * EmuPerPixel;
    }
    return {width, height};
}

std::pair<long long, long long> CellPictureExtentEmu(const TXlsxSheetEditor &sheet, int row, int column)
{
    return sheet.CellsExtentEmu(CellPictureArea(sheet, row, column));
}

void AddCellPicture(TWorksheet &sheet, int row, int column, const QImage &image)
{
    QByteArray png = pngBytes(image);
    TSheetPicture picture;
    picture.Cells = CellPictureArea(sheet, row, column);
    picture.Image = std::move(png);
    picture.PixelWidth = image.width();
    picture.PixelHeight = image.height();
    sheet.Pictures.push_back(std::move(picture));
}

void AddCellPicture(TXlsxSheetEditor &sheet, int row, int column, const QImage &image)
{
    sheet.AddPicture(CellPictureArea(sheet, row, column), pngBytes(image));
}

void AddCellPictureKeepingAspect(TWorksheet &sheet, int row, int column, const QImage &image)
{
    // A null image has no width or height to scale by, so it is skipped.
    if (image.isNull())
        return;
    const auto [width, height] = CellPictureExtentEmu(sheet, row, column);
    // The largest size of the image's proportions that fits the block.
    const double scale = std::min(double(width) / image.width(), double(height) / image.height());
    TSheetPicture picture;
    // Unlike AddCellPicture, the picture is tied only to its top-left cell, and its size comes
    // from ExtentX and ExtentY instead of the block's corners.
    picture.Cells = {row, column, row, column};
    picture.Anchor = TPictureAnchor::OneCell;
    picture.Image = pngBytes(image);
    picture.PixelWidth = image.width();
    picture.PixelHeight = image.height();
    // Each extent is at least 1 EMU, so a very thin block still gets a picture of non-zero size.
    picture.ExtentX = std::max<qint64>(1, std::llround(image.width() * scale));
    picture.ExtentY = std::max<qint64>(1, std::llround(image.height() * scale));
    sheet.Pictures.push_back(std::move(picture));
}
