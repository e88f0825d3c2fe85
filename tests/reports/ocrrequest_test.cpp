// Which file names the OCR screens may send, and how the OCR reply's "words_result" is read.
#include "reports/ocrrequest.h"
#include "reports/ocrscreens.h"
#include "reports/ocrreply.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>

TEST(OcrRequest, TellsPictureNamesByTheirLastExtension)
{
    const struct {
        const char *name;
        bool picture;
    } cases[] = {
        {"scan.jpg", true},
        {"SCAN.JPG", true},
        {"a.b/photo.jpeg", true},
        {"card.Png", true},
        {"old.bmp", true},
        {"/tmp/名片.PNG", true},
        {".png", true},
        {"", false},
        {"noextension", false},
        {"trailingpoint.", false},
        {"invoice.jpeg.txt", false},
        {"picture.gif", false},
        {"picture.tif", false},
        {"jpg", false},
        {"folder.png/readme", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(IsImageFileName(QString::fromUtf8(c.name)), c.picture) << c.name;
}

TEST(OcrRequest, ReadsWordsResultAsTextWhateverItHolds)
{
    const struct {
        const char *what;
        QByteArray reply;
        QString text;
    } cases[] = {
        {"an array of lines", R"({"log_id":1,"words_result_num":2,"words_result":[{"words":"第一行"},{"words":"b"}]})",
         QStringLiteral(R"([{"words":"第一行"},{"words":"b"}])")},
        {"an object", R"({"words_result": {"InvoiceCode" : "3100204130", "InvoiceNum":"01234567"}, "log_id":2})",
         QStringLiteral(R"({"InvoiceCode":"3100204130","InvoiceNum":"01234567"})")},
        {"arrays in an object", R"({"words_result":{"NAME":["张三"],"TEL":[]}})",
         QStringLiteral(R"({"NAME":["张三"],"TEL":[]})")},
        {"a string", R"({"words_result":"plain text"})", QStringLiteral("plain text")},
        {"an empty array", R"({"words_result":[]})", QStringLiteral("[]")},
        {"a number", R"({"words_result":42})", QStringLiteral("42")},
        {"a Boolean", R"({"words_result":true})", QStringLiteral("true")},
        {"null", R"({"words_result":null})", QString()},
        {"the service's error object", R"({"error_code":110,"error_msg":"Access token invalid or no longer valid"})",
         QString()},
        {"an empty body", "", QString()},
        {"HTML", "<html><body>502 Bad Gateway</body></html>", QString()},
        {"a cut-off reply", R"({"words_result":[{"words":"a"})", QString()},
        {"a top-level array", R"([{"words_result":"x"}])", QString()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(OcrWordsResultText(c.reply), c.text) << c.what;
}

// Numbers as the service writes them: whole ones within 15 digits as integers, anything else
// (fractions, numbers past what 64 bits hold, where a conversion before the range check would
// be undefined) in the significant digits of a double, never a wrapped integer.
TEST(OcrRequest, ReadsNumbersOfAnySizeWithoutConvertingOutOfRange)
{
    const struct {
        const char *json;
        QString wordsResult; // 17 significant digits
        QString member;      // 15 significant digits
    } cases[] = {
        {"42", QStringLiteral("42"), QStringLiteral("42")},
        {"-7", QStringLiteral("-7"), QStringLiteral("-7")},
        {"999999999999999", QStringLiteral("999999999999999"), QStringLiteral("999999999999999")},
        {"2.5", QStringLiteral("2.5"), QStringLiteral("2.5")},
        {"1e15", QStringLiteral("1000000000000000"), QStringLiteral("1e+15")},
        {"-9.3e18", QStringLiteral("-9.3e+18"), QStringLiteral("-9.3e+18")},
        {"1e300", QStringLiteral("1.0000000000000001e+300"), QStringLiteral("1e+300")},
        {"-1e300", QStringLiteral("-1.0000000000000001e+300"), QStringLiteral("-1e+300")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.json);
        const QByteArray reply = QByteArray(R"({"words_result":)") + c.json + '}';
        EXPECT_EQ(OcrWordsResultText(reply), c.wordsResult);
        const QJsonDocument member = QJsonDocument::fromJson(QByteArray("[") + c.json + ']');
        EXPECT_EQ(OcrMemberText(member.array().at(0)), c.member);
    }
}

// The picture dialog of the OCR screens offers the pictures the service reads first, then
// every file (Qt's own "All Files (*)", in the display language through Qt's catalogue).
TEST(OcrRequest, ThePictureDialogOffersThePicturesFirst)
{
    EXPECT_EQ(ImageFilePatterns(), QStringLiteral("*.jpg *.jpeg *.png *.bmp"));
    const QStringList entries = OcrPictureFileFilter().split(QStringLiteral(";;"));
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0], QStringLiteral("图片 (*.jpg *.jpeg *.png *.bmp)"));
    EXPECT_EQ(entries[1], QCoreApplication::translate("QFileDialog", "All Files (*)"));
    for (const char *name : {"a.jpg", "a.jpeg", "a.png", "a.bmp"})
        EXPECT_TRUE(IsImageFileName(QLatin1String(name))) << name;
}
