#pragma once
// QR codes of texts (UTF-8, error correction level M), encoded by libqrencode and drawn as
// black modules on white with the quiet zone the symbol needs. A text beyond ASCII carries
// the designator of UTF-8 (ECI 26) before its bytes, so that readers do not guess the
// character set.
#include <QImage>
#include <QString>
#include <vector>

// The symbol's modules, row by row (true = dark); false when the text cannot be encoded
// (too long for the largest symbol).
bool EncodeQrCode(const QString &text, std::vector<std::vector<bool>> &modules);
// The symbol with each module moduleSize pixels square and a quiet zone of four modules;
// a null image when the text cannot be encoded.
QImage DrawQrCode(const QString &text, int moduleSize = 4);
// Lays the QR picture of the text at the cell's top-left corner, square and as large as the
// cell and the merged area it starts allow (stretched to a wide area it would no longer
// decode); false when the text cannot be encoded (the sheet is left unchanged).
class TWorksheet;
bool InsertQrCodePicture(TWorksheet &sheet, int row, int column, const QString &text);
