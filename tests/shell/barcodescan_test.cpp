// The Code 39 and QR pictures scanned by an outside reader (zbarimg): what it decodes is the
// text the picture was drawn for, punctuation and Chinese included.
#include "platform/widgets/button.h"
#include "platform/widgets/image.h"
#include "shell/excel/code39barcode.h"
#include "shell/excel/qrcodeimage.h"
#include "shell/smalldialogs/qrcodeform.h"
#include "tests/platformwidgets/widgettesting.h"
#include "tests/support/outsidereaders.h"

#include <QBuffer>
#include <QPlainTextEdit>
#include <gtest/gtest.h>

namespace {

QByteArray Png(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The readable line needs the font database, hence an application.
class BarcodeScan : public TWithApp, public ::testing::Test {};

TEST_F(BarcodeScan, Code39DecodesAsItsText)
{
    const struct {
        const char *text, *decoded;
    } cases[] = {
        {"TS/12.5", "TS/12.5"},
        {"A B", "A B"},
        {"X+Y", "X+Y"},
        {"SO-001", "SO-001"},
        {"12345", "12345"},
        {"$%-.", "$%-."},
        {"ts/12.5", "TS/12.5"},
        {"a b+c", "A B+C"},
        // characters without a pattern are left out of the bars
        {"SO#001", "SO001"},
    };
    for (const auto &c : cases) {
        const QImage image = DrawCode39Barcode(QString::fromLatin1(c.text));
        EXPECT_EQ(ZbarDecodeImage(Png(image)),
                  QStringList{QStringLiteral("CODE-39:") + QLatin1String(c.decoded)})
            << c.text;
    }
}

TEST_F(BarcodeScan, Code39ReadableLineShowsEveryDrawnCharacter)
{
    // Each data character owns a 26-pixel slot after the start character; its readable
    // character is drawn in the band under the bars, within the slot. A blank shows nothing.
    const QString text = QStringLiteral("TS/12.5 +");
    const QImage image = DrawCode39Barcode(text);
    for (int k = 0; k < text.size(); ++k) {
        int dark = 0;
        const int left = Code39Margin + 26 * (k + 1);
        for (int y = image.height() - Code39TextBand; y < image.height(); ++y)
            for (int x = left; x < left + 26; ++x)
                dark += qGray(image.pixel(x, y)) < 128;
        if (text[k] == u' ')
            EXPECT_EQ(dark, 0) << "blank at " << k;
        else
            EXPECT_GT(dark, 0) << "character " << k << " shows nothing";
    }
}

TEST(QrCodeScan, DecodesAsExactlyItsText)
{
    QString longChinese;
    const QString phrase = QStringLiteral("客户订单红色北京发货");
    while (longChinese.size() < 300)
        longChinese += phrase;
    longChinese.truncate(300);
    const QString texts[] = {
        QStringLiteral("红色"),         QStringLiteral("客户"),
        QStringLiteral("北京"),         QStringLiteral("订单号:SO-001"),
        QStringLiteral("ABC-123"),      QStringLiteral("https://example.com/商品/0001"),
        QStringLiteral("Crème brûlée"), longChinese,
    };
    for (const QString &text : texts) {
        const QImage image = DrawQrCode(text);
        ASSERT_FALSE(image.isNull()) << text.toStdString();
        EXPECT_EQ(ZbarDecodeImage(Png(image)), QStringList{QStringLiteral("QR-Code:") + text})
            << text.toStdString();
    }
}

// The viewer dialog draws the same symbol at its own scale; what it shows scans as the text.
class QrViewerScan : public TWithApp, public ::testing::Test {};

TEST_F(QrViewerScan, PictureShownDecodesAsTheText)
{
    for (const QString &text : {QStringLiteral("订单号:SO-001"), QStringLiteral("ABC-123")}) {
        QImage shown;
        QString memo;
        WhenModalShown([&] {
            TfrmQrCode *form = QrCodeForm();
            shown = form->ImageQrCode->picture().toImage();
            memo = form->MemoQrCode->toPlainText();
            form->btnClose->click();
        });
        EXPECT_TRUE(ShowQrCode(QStringLiteral("二维码"), text));
        EXPECT_EQ(memo, text);
        ASSERT_FALSE(shown.isNull());
        EXPECT_EQ(ZbarDecodeImage(Png(shown)), QStringList{QStringLiteral("QR-Code:") + text})
            << text.toStdString();
        EXPECT_EQ(ZbarDecodeImage(Png(QrCodeBitmap(text, 200))),
                  QStringList{QStringLiteral("QR-Code:") + text})
            << text.toStdString();
    }
}

} // namespace
