#pragma once
// Pictures the program draws itself (barcodes, QR codes) laid over template cells.
#include "platform/spreadsheet/cellref.h"

#include <QImage>
#include <utility>

class TWorksheet;
class TXlsxSheetEditor;

inline constexpr double EmuPerMillimetre = 36000; // 914,400 to the inch

// The block a picture over the cell covers: the cell to the far corner of the merged area it
// lies in (the cell alone when it is not merged).
TCellRange CellPictureArea(const TWorksheet &sheet, int row, int column);
TCellRange CellPictureArea(const TXlsxSheetEditor &sheet, int row, int column);
// That block's width and height in EMU, as the sheet's column widths and row heights give it
// (a sheet built in memory: columns without a width 8.43 characters, rows without a height
// 15 points, as its file is written).
std::pair<long long, long long> CellPictureExtentEmu(const TWorksheet &sheet, int row, int column);
std::pair<long long, long long> CellPictureExtentEmu(const TXlsxSheetEditor &sheet, int row, int column);

// Adds the image, stored as PNG, over the cell and the merged area it starts (the cell
// alone when it is not merged).
void AddCellPicture(TWorksheet &sheet, int row, int column, const QImage &image);
// The same over a sheet edited in place: the picture covers the cell and the merged area
// it starts.
void AddCellPicture(TXlsxSheetEditor &sheet, int row, int column, const QImage &image);
// The image at the cell's top-left corner in its own proportions, as large as the block of
// the cell and its merged area allows (a square symbol stays square, however wide the area).
void AddCellPictureKeepingAspect(TWorksheet &sheet, int row, int column, const QImage &image);
