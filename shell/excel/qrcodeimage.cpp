#include "shell/excel/qrcodeimage.h"

#include "shell/excel/cellpicture.h"

#include <algorithm>
#include <memory>
#include <qrencode.h>

bool EncodeQrCode(const QString &text, std::vector<std::vector<bool>> &modules)
{
    modules.clear();
    const QByteArray utf8 = text.toUtf8();
    const auto *data = reinterpret_cast<const unsigned char *>(utf8.constData());
    // Byte mode keeps the text exactly as given (no Kanji or upper-case reinterpretation).
    // Without a character-set designator a reader guesses what the bytes mean (and reads
    // Chinese UTF-8 as Shift-JIS), so a text beyond ASCII says "UTF-8" (ECI 26) first; a
    // plain ASCII text reads the same in every character set and stays without one.
    std::unique_ptr<QRcode, decltype(&QRcode_free)> code(nullptr, &QRcode_free);
    if (std::all_of(utf8.begin(), utf8.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        code.reset(QRcode_encodeData(int(utf8.size()), data, 0, QR_ECLEVEL_M));
    } else {
        constexpr unsigned int EciUtf8 = 26;
        std::unique_ptr<QRinput, decltype(&QRinput_free)> input(QRinput_new2(0, QR_ECLEVEL_M), &QRinput_free);
        if (input && QRinput_appendECIheader(input.get(), EciUtf8) == 0 &&
            QRinput_append(input.get(), QR_MODE_8, int(utf8.size()), data) == 0)
            code.reset(QRcode_encodeInput(input.get()));
    }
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
    AddCellPictureKeepingAspect(sheet, row, column, image);
    return true;
}
