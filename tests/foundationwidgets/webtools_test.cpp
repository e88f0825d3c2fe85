/*
 * Tests three web helpers. JsEscape must percent-escape text as ECMAScript escape() does. OpenURL
 * must pass web addresses to an opener, which the test swaps in through SetUrlOpener and resets
 * afterwards, and refuse empty, file, javascript and host-less input. Base64Encode and
 * ImageToBase64 must turn a stream or a picture into base64 that decodes back to the source bytes.
 */
#include "foundation/widgets/webtools.h"
#include "platform/widgets/image.h"
#include "tests/platformwidgets/widgettesting.h"

#include <QBuffer>
#include <QImage>
#include <gtest/gtest.h>

TEST(WebToolsTest, JsEscapeIsEcmaScriptEscape)
{
    // Each case pairs UTF-16 input with the expected output. Units above 0xFF become %uXXXX and
    // lower ones %XX, so é (0xE9) gives %E9.
    struct Case {
        const char16_t *in;
        const char *out;
    } cases[] = {
        {u"abcXYZ019", "abcXYZ019"},
        {u"@*_+-./", "@*_+-./"},
        {u" !\"#$%&'(),:;<=>?[\\]^`{|}~", "%20%21%22%23%24%25%26%27%28%29%2C%3A%3B%3C%3D%3E%3F%5B%5C%5D%5E%60%7B%7C%7D%7E"},
        {u"O'Brien", "O%27Brien"},
        {u"中文", "%u4E2D%u6587"},
        {u"é\u00FF\u0100", "%E9%FF%u0100"},
        {u"\r\n", "%0D%0A"},
        {u"", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.out);
        EXPECT_EQ(JsEscape(QString::fromUtf16(c.in)), QString::fromLatin1(c.out));
    }
    // A surrogate pair is escaped unit by unit, as escape() does.
    EXPECT_EQ(JsEscape(QString::fromUtf16(u"😀")), QStringLiteral("%uD83D%uDE00"));
}

TEST(WebToolsTest, OpenUrlOpensOnlyWebAddresses)
{
    TestApp();
    QList<QUrl> opened;
    // The opener records each URL instead of launching anything; returning true lets OpenURL
    // report success.
    SetUrlOpener([&](const QUrl &u) {
        opened << u;
        return true;
    });
    struct Case {
        const char *in;
        bool ok;
        const char *opened;
    } cases[] = {
        {"www.example.com/UserGuide.php", true, "http://www.example.com/UserGuide.php"},
        {"HTTPS://Example.com/a", true, "https://example.com/a"},
        {"http://example.com/index.html?page=OrderState", true, "http://example.com/index.html?page=OrderState"},
        {"", false, nullptr},
        {"file:///etc/passwd", false, nullptr},
        {"javascript:alert(1)", false, nullptr},
        {"http://", false, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.in);
        // Cleared for each case, so the size check sees only that case's opens.
        opened.clear();
        EXPECT_EQ(OpenURL(QString::fromLatin1(c.in)), c.ok);
        if (c.opened) {
            ASSERT_EQ(opened.size(), 1);
            EXPECT_EQ(opened[0].toString(), QString::fromLatin1(c.opened));
        } else {
            EXPECT_TRUE(opened.isEmpty());
        }
    }
    // Restores the default opener, so no later test keeps a lambda that captures this test's local
    // list.
    SetUrlOpener({});
}

TEST(WebToolsTest, Base64OfStreamsAndPictures)
{
    TestApp();
    // 200 bytes give ceil(200/3)*4 = 268 base64 characters, wrapped at 76 per line with CRLF.
    QByteArray data(200, 'x');
    QBuffer in(&data);
    in.open(QIODevice::ReadOnly);
    QString text = Base64Encode(in);
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 4); // 268 characters: 76 + 76 + 76 + 40
    EXPECT_EQ(lines[0].size(), 76);
    EXPECT_EQ(QByteArray::fromBase64(text.remove(QStringLiteral("\r\n")).toLatin1()), data);

    // A JPEG stays a JPEG, on one line however long.
    QImage img(64, 64, QImage::Format_RGB32);
    img.fill(QColor(10, 200, 30));
    QByteArray jpeg;
    QBuffer out(&jpeg);
    out.open(QIODevice::WriteOnly);
    img.save(&out, "JPEG");
    TImage picture;
    // With file bytes set, ImageToBase64 must return those same JPEG bytes, unwrapped.
    ASSERT_TRUE(picture.setPictureData(jpeg));
    const QString b64 = ImageToBase64(&picture);
    EXPECT_GT(b64.size(), 76);
    EXPECT_FALSE(b64.contains(QLatin1Char('\n')));
    EXPECT_EQ(QByteArray::fromBase64(b64.toLatin1()), jpeg);
    // A picture without file bytes goes as BMP.
    TImage drawn;
    // Set from a pixmap, the picture has no file bytes, so its base64 decodes to data starting
    // with the BMP signature "BM".
    drawn.setPicture(QPixmap::fromImage(img));
    EXPECT_TRUE(QByteArray::fromBase64(ImageToBase64(&drawn).toLatin1()).startsWith("BM"));
}
