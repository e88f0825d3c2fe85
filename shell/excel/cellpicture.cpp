#include "shell/excel/cellpicture.h"

#include "platform/spreadsheet/workbook.h"

#include <QBuffer>
#include <algorithm>

void AddCellPicture(TWorksheet &sheet, int row, int column, const QImage &image)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    const TCellRange area = sheet.MergeArea(row, column);
    TSheetPicture picture;
    picture.Cells = {row, column, std::max(area.Row2, row), std::max(area.Column2, column)};
    picture.Image = std::move(png);
    picture.PixelWidth = image.width();
    picture.PixelHeight = image.height();
    sheet.Pictures.push_back(std::move(picture));
}
