#include "shell/excel/cellpicture.h"

#include "platform/spreadsheet/workbook.h"
#include "platform/spreadsheet/xlsxpackageedit.h"

#include <QBuffer>
#include <algorithm>

namespace {

QByteArray pngBytes(const QImage &image)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// From the cell to the far corner of the merged area it lies in.
TCellRange pictureCells(int row, int column, const TCellRange &area)
{
    return {row, column, std::max(area.Row2, row), std::max(area.Column2, column)};
}

} // namespace

void AddCellPicture(TWorksheet &sheet, int row, int column, const QImage &image)
{
    QByteArray png = pngBytes(image);
    TSheetPicture picture;
    picture.Cells = pictureCells(row, column, sheet.MergeArea(row, column));
    picture.Image = std::move(png);
    picture.PixelWidth = image.width();
    picture.PixelHeight = image.height();
    sheet.Pictures.push_back(std::move(picture));
}

void AddCellPicture(TXlsxSheetEditor &sheet, int row, int column, const QImage &image)
{
    sheet.AddPicture(pictureCells(row, column, sheet.MergeArea(row, column)), pngBytes(image));
}
