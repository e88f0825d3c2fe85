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
// Whether the bars can carry the text exactly: every character has a pattern (a lower-case
// letter as its upper case) and none is "*", which a scanner reads as the end of the symbol.
// A text with any other character would scan as another text (its unknown characters left
// out), so it gets no barcode at all. An empty text has nothing to lose.
bool IsCode39Encodable(const QString &text);
// The text the bars of an encodable text carry: lower-case letters as upper case.
QString Code39Text(const QString &text);

// The narrowest bar a printed Code 39 symbol may have: 0.19 mm (7.5 mil), the minimum
// X-dimension that the symbology's application standards and scanner makers give. Thinner
// bars are blurred or lost by ordinary office and label printers (a 203 dpi label printer
// makes a dot of 0.125 mm) and handheld scanners do not read them reliably, although a
// flawless picture of them still decodes on screen.
inline constexpr double Code39MinimumNarrowBarMm = 0.19;
// How wide the narrow bar of the text's picture prints when the picture is stretched over a
// block widthMm wide (the picture is GetCode39ImageWidth pixels wide, a narrow bar 2 of them).
double Code39NarrowBarMm(const QString &text, double widthMm);

// Why a barcode text got no picture.
enum class TBarcodeRefusal {
    None,
    Unencodable, // a character the bars cannot carry (IsCode39Encodable)
    TooNarrow,   // the cell's area is too narrow for the text: its narrow bar would print
                 // below Code39MinimumNarrowBarMm
};
// Lays the barcode picture of the text over the cell and the merged area it starts. A text
// that is not encodable, or whose narrow bar would print below the minimum over that area,
// gets no picture: false, and the reason in `refusal` when that is given.
bool InsertBarcodePicture(TWorksheet &sheet, int row, int column, const QString &text,
                          TBarcodeRefusal *refusal = nullptr);
bool InsertBarcodePicture(TXlsxSheetEditor &sheet, int row, int column, const QString &text,
                          TBarcodeRefusal *refusal = nullptr);
