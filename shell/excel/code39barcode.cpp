/*
 * Encodes text as a Code 39 barcode image and inserts it over template cells. Each character is
 * looked up in the pattern table, lower-case letters folded to upper case. The text is framed by
 * the '*' start and stop character and drawn as black bars with its character printed in a band
 * below. GetCode39ImageWidth and DrawCode39Char advance by the same amounts, so the image is as
 * wide as the bars need. InsertBarcodePicture inserts a picture only when every character is
 * encodable and the narrow bar, once stretched over the cell block, is not thinner than the
 * minimum.
 */
#include "shell/excel/code39barcode.h"

#include "shell/excel/cellpicture.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

namespace {

struct TCode39Entry {
    char Character;
    const char *Pattern;
};

// The standard's element patterns: bar, space, bar, ... with three wide elements each; all 43
// characters and the start/stop character "*".
constexpr TCode39Entry Code39Table[] = {
    {'0', "000110100"}, {'1', "100100001"}, {'2', "001100001"}, {'3', "101100000"}, {'4', "000110001"},
    {'5', "100110000"}, {'6', "001110000"}, {'7', "000100101"}, {'8', "100100100"}, {'9', "001100100"},
    {'A', "100001001"}, {'B', "001001001"}, {'C', "101001000"}, {'D', "000011001"}, {'E', "100011000"},
    {'F', "001011000"}, {'G', "000001101"}, {'H', "100001100"}, {'I', "001001100"}, {'J', "000011100"},
    {'K', "100000011"}, {'L', "001000011"}, {'M', "101000010"}, {'N', "000010011"}, {'O', "100010010"},
    {'P', "001010010"}, {'Q', "000000111"}, {'R', "100000110"}, {'S', "001000110"}, {'T', "000010110"},
    {'U', "110000001"}, {'V', "011000001"}, {'W', "111000000"}, {'X', "010010001"}, {'Y', "110010000"},
    {'Z', "011010000"}, {'-', "010000101"}, {'.', "110000100"}, {' ', "011000100"}, {'$', "010101000"},
    {'/', "010100010"}, {'+', "010001010"}, {'%', "000101010"}, {'*', "010010100"},
};

QChar upper(QChar c)
{
    // Only ASCII a–z are shifted down by 32 to upper case; every other character passes through
    // unchanged.
    return c >= u'a' && c <= u'z' ? QChar(c.unicode() - 32) : c;
}

} // namespace

// A character missing from the table gives false and an empty pattern.
bool GetCode39Pattern(QChar character, QString &pattern)
{
    for (const TCode39Entry &e : Code39Table)
        if (character == QLatin1Char(e.Character)) {
            pattern = QString::fromLatin1(e.Pattern);
            return true;
        }
    pattern.clear();
    return false;
}

// Each encodable character adds a narrow gap plus its nine elements, '1' counting two narrow
// widths and '0' one. A pattern with three '1's adds n + 6n + 6n = 13n. Characters missing from
// the table add nothing, as in DrawCode39Char.
int GetCode39ImageWidth(const QString &text, int margin, int narrow)
{
    int width = margin;
    QString pattern;
    for (const QChar c : QStringLiteral("*") + text + u'*') {
        if (!GetCode39Pattern(upper(c), pattern))
            continue;
        width += narrow;
        for (const QChar e : pattern)
            width += e == u'1' ? 2 * narrow : narrow;
    }
    return width + margin;
}

// x is advanced past the character, so successive calls lay the characters side by side. An
// unknown character leaves x and the image untouched.
void DrawCode39Char(QChar character, QImage &image, int &x, int narrow)
{
    const QChar c = upper(character);
    QString pattern;
    if (!GetCode39Pattern(c, pattern))
        return;
    const bool guard = c == u'*';
    // The '*' bars run the full height, while other characters stop above the text band to leave
    // room for their letter.
    const int bottom = guard ? image.height() - 1 : image.height() - Code39TextBand;
    QPainter painter(&image);
    const int start = x;
    x += narrow;
    for (int i = 0; i < pattern.size(); ++i) {
        const int w = pattern[i] == u'1' ? 2 * narrow : narrow;
        // Even-indexed elements are bars and odd ones are spaces, which are left white.
        if (i % 2 == 0)
            painter.fillRect(QRect(x, 0, w, bottom), Qt::black);
        x += w;
    }
    if (!guard) {
        QFont font = painter.font();
        font.setPointSize(12);
        painter.setFont(font);
        painter.setPen(Qt::black);
        // The opaque white background blanks the band behind the glyph, so the text stays readable
        // next to the bars.
        painter.setBackgroundMode(Qt::OpaqueMode);
        painter.setBackground(Qt::white);
        // The character's left edge sits half way between the start and the end of its bars.
        const int top = image.height() - Code39TextBand + 1;
        painter.drawText(QPoint((start + x) / 2, top + painter.fontMetrics().ascent()), QString(c));
    }
}

QImage DrawCode39Barcode(const QString &text, int height)
{
    // The height is at least the text band plus one, so every bar keeps at least one pixel row.
    QImage image(GetCode39ImageWidth(text), std::max(height, Code39TextBand + 1), QImage::Format_RGB32);
    image.fill(Qt::white);
    // Empty text yields a white image as wide as the margins and the two '*' characters.
    if (text.isEmpty())
        return image;
    int x = Code39Margin;
    DrawCode39Char(u'*', image, x);
    for (const QChar c : text)
        DrawCode39Char(c, image, x);
    DrawCode39Char(u'*', image, x);
    return image;
}

// A '*' in the text is refused because it would read as a stop character.
bool IsCode39Encodable(const QString &text)
{
    QString pattern;
    for (const QChar c : text)
        if (c == u'*' || !GetCode39Pattern(upper(c), pattern))
            return false;
    return true;
}

QString Code39Text(const QString &text)
{
    QString out = text;
    for (QChar &c : out)
        c = upper(c);
    return out;
}

double Code39NarrowBarMm(const QString &text, double widthMm)
{
    // The image's pixel width is stretched over widthMm, so one narrow bar is widthMm ×
    // Code39Narrow / imageWidth. For example, 60 mm over 300 pixels with a narrow bar of 2 pixels
    // gives 0.4 mm.
    return widthMm * Code39Narrow / GetCode39ImageWidth(text);
}

namespace {

// Whether the text may get a picture over an area `widthEmu` wide; the reason when not.
bool mayDraw(const QString &text, long long widthEmu, TBarcodeRefusal *refusal)
{
    TBarcodeRefusal why = TBarcodeRefusal::None;
    if (!IsCode39Encodable(text))
        why = TBarcodeRefusal::Unencodable;
    else if (Code39NarrowBarMm(text, double(widthEmu) / EmuPerMillimetre) < Code39MinimumNarrowBarMm)
        why = TBarcodeRefusal::TooNarrow;
    // The reason is written even when it is None, and a null pointer skips it.
    if (refusal)
        *refusal = why;
    return why == TBarcodeRefusal::None;
}

} // namespace

bool InsertBarcodePicture(TWorksheet &sheet, int row, int column, const QString &text, TBarcodeRefusal *refusal)
{
    // Only the block's width is tested, because the picture is stretched over the block and the
    // width decides how thin the bars become.
    if (!mayDraw(text, CellPictureExtentEmu(sheet, row, column).first, refusal))
        return false;
    AddCellPicture(sheet, row, column, DrawCode39Barcode(text));
    return true;
}

bool InsertBarcodePicture(TXlsxSheetEditor &sheet, int row, int column, const QString &text, TBarcodeRefusal *refusal)
{
    if (!mayDraw(text, CellPictureExtentEmu(sheet, row, column).first, refusal))
        return false;
    AddCellPicture(sheet, row, column, DrawCode39Barcode(text));
    return true;
}
