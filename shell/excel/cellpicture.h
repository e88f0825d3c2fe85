#pragma once
// Pictures the program draws itself (barcodes, QR codes) laid over template cells.
#include <QImage>

class TWorksheet;
class TXlsxSheetEditor;

// Adds the image, stored as PNG, over the cell and the merged area it starts (the cell
// alone when it is not merged).
void AddCellPicture(TWorksheet &sheet, int row, int column, const QImage &image);
// The same over a sheet edited in place: the picture covers the cell and the merged area
// it starts.
void AddCellPicture(TXlsxSheetEditor &sheet, int row, int column, const QImage &image);
