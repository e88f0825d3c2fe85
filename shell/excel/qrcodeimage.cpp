#include "shell/excel/qrcodeimage.h"

#include "shell/excel/cellpicture.h"

#include <memory>
#include <qrencode.h>

bool EncodeQrCode(const QString &text, std::vector<std::vector<bool>> &modules)
{
    modules.clear();
    const QByteArray utf8 = text.toUtf8();
    // Byte mode keeps the text exactly as given (no Kanji or upper-case reinterpretation).
    std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeData(int(utf8.size()), reinterpret_cast<const unsigned char *>(utf8.constData()), 0, QR_ECLEVEL_M),
        &QRcode_free);
    if (!code)
        return false;
    const int width = code->width;
    modules.assign(size_t(width), std::vector<bool>(size_t(width), false));
    for (int y = 0; y < width; ++y)
        for (int x = 0; x < width; ++x)
            modules[size_t(y)][size_t(x)] = (code->data[y * width + x] & 1) != 0;
    return true;
}

QImage DrawQrCode(const QString &text, int moduleSize)
{
    std::vector<std::vector<bool>> modules;
    if (!EncodeQrCode(text, modules) || moduleSize < 1)
        return {};
    constexpr int QuietZone = 4;
    const int n = int(modules.size());
    const int side = (n + 2 * QuietZone) * moduleSize;
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            if (modules[size_t(y)][size_t(x)])
                for (int dy = 0; dy < moduleSize; ++dy)
                    for (int dx = 0; dx < moduleSize; ++dx)
                        image.setPixel((x + QuietZone) * moduleSize + dx, (y + QuietZone) * moduleSize + dy,
                                       qRgb(0, 0, 0));
    return image;
}

bool InsertQrCodePicture(TWorksheet &sheet, int row, int column, const QString &text)
{
    const QImage image = DrawQrCode(text);
    if (image.isNull())
        return false;
    AddCellPicture(sheet, row, column, image);
    return true;
}
