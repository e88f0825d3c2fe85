#pragma once
// Code 39 barcodes drawn by the program itself (no barcode font or library is needed), and
// their pictures laid over template cells. Geometry: narrow elements 2 pixels, wide 4, one
// narrow gap before each character, 8-pixel margins, the readable text in a 20-pixel band
// under the data characters; start and stop characters run to the bottom.
#include <QImage>
#include <QString>

class TWorksheet;
class TXlsxSheetEditor;

inline constexpr int Code39ImageHeight = 100;
inline constexpr int Code39Margin = 8;
inline constexpr int Code39Narrow = 2;
inline constexpr int Code39TextBand = 20;

// The nine elements of the character, bar first, "0" narrow and "1" wide; false for a
// character without a pattern. The 43 characters of the standard have one: digits, upper-case
// letters, "-", ".", space, "$", "/", "+", "%", and "*" for start and stop. Lower-case letters
// have none; the drawing maps them to upper case first.
bool GetCode39Pattern(QChar character, QString &pattern);
// Margin + for every character of "*" + text + "*" that has a pattern: a narrow gap and its
// nine elements (26 pixels at narrow 2) + margin.
int GetCode39ImageWidth(const QString &text, int margin = Code39Margin, int narrow = Code39Narrow);
// Draws one character at x and moves x past it; nothing for a character without pattern.
void DrawCode39Char(QChar character, QImage &image, int &x, int narrow = Code39Narrow);
// The barcode of "*" + text + "*" on a white image of the given height (empty text: the
// image stays white).
QImage DrawCode39Barcode(const QString &text, int height = Code39ImageHeight);
// Lays the barcode picture of the text over the cell and the merged area it starts.
void InsertBarcodePicture(TWorksheet &sheet, int row, int column, const QString &text);
void InsertBarcodePicture(TXlsxSheetEditor &sheet, int row, int column, const QString &text);
