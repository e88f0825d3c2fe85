// The Code 39 and QR pictures scanned by an outside reader (zbarimg): what it decodes is the
// text the picture was drawn for, punctuation and Chinese included.
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/spreadsheet/workbook.h"
#include "platform/spreadsheet/xlsxreader.h"
#include "platform/spreadsheet/xlsxwriter.h"
#include "platform/widgets/button.h"
#include "platform/widgets/image.h"
#include "shell/excel/code39barcode.h"
#include "shell/excel/excelfiles.h"
#include "shell/excel/exceltemplatefill.h"
#include "shell/excel/exceltemplatewriter.h"
#include "shell/excel/qrcodeimage.h"
#include "shell/smalldialogs/qrcodeform.h"
#include "tests/foundation/testdatasets.h"
#include "tests/platformwidgets/widgettesting.h"
#include "tests/shell/exceltesting.h"
#include "tests/support/outsidereaders.h"

#include <QBuffer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>
#include <tuple>

namespace {

QByteArray Png(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Every picture of the workbook file as openpyxl finds it: the sheet, the anchor's top-left
// cell and what zbarimg decodes in the picture's bytes; per sheet by row, then column
// (openpyxl lists a drawing's pictures by their kind of anchor, not in the drawing's order).
struct TScannedPicture {
    QString Sheet;
    int Row = 0, Column = 0;
    QStringList Decoded;
    friend bool operator==(const TScannedPicture &, const TScannedPicture &) = default;
    friend std::ostream &operator<<(std::ostream &os, const TScannedPicture &p)
    {
        return os << p.Sheet.toStdString() << "!R" << p.Row << "C" << p.Column << " "
                  << p.Decoded.join(u'|').toStdString();
    }
};

std::vector<TScannedPicture> ScanWorkbookPictures(const QString &file)
{
    QTemporaryDir out;
    const QJsonDocument doc = RunPythonJson(QStringLiteral(R"(
import json, os, sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
found = []
for ws in wb.worksheets:
    for k, image in enumerate(ws._images):
        start = image.anchor._from
        path = os.path.join(sys.argv[2], "%d-%d.png" % (len(found), k))
        with open(path, "wb") as f:
            f.write(image._data())
        found.append({"sheet": ws.title, "row": start.row + 1, "column": start.col + 1, "file": path})
print(json.dumps(found))
)"),
                                            {file, out.path()});
    std::vector<TScannedPicture> pictures;
    for (const QJsonValue &v : doc.array()) {
        const QJsonObject o = v.toObject();
        pictures.push_back({o[u"sheet"].toString(), o[u"row"].toInt(), o[u"column"].toInt(),
                            ZbarDecode(o[u"file"].toString())});
    }
    QStringList sheets;
    for (const TScannedPicture &p : pictures)
        if (!sheets.contains(p.Sheet))
            sheets << p.Sheet;
    std::stable_sort(pictures.begin(), pictures.end(), [&](const TScannedPicture &a, const TScannedPicture &b) {
        return std::tuple(sheets.indexOf(a.Sheet), a.Row, a.Column) < std::tuple(sheets.indexOf(b.Sheet), b.Row, b.Column);
    });
    return pictures;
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

TEST_F(BarcodeScan, PicturesLaidOverCellsDecodeFromTheWrittenFile)
{
    QTemporaryDir dir;
    TWorkbook book;
    TWorksheet &s = book.AddSheet(QStringLiteral("标签"));
    s.MergeCells({3, 2, 6, 4});
    // Column F wide enough for ten characters' bars to print at a scannable width.
    s.ColumnWidths[6] = 40;
    InsertBarcodePicture(s, 3, 2, QStringLiteral("TS/12.5"));
    InsertBarcodePicture(s, 2, 6, QStringLiteral("so-001 a+b"));
    ASSERT_TRUE(InsertQrCodePicture(s, 10, 1, QStringLiteral("订单号:SO-001")));
    ASSERT_TRUE(InsertQrCodePicture(s, 10, 5, QStringLiteral("ABC-123")));
    const QString file = dir.filePath(QStringLiteral("pictures.xlsx"));
    WriteXlsxFile(book, file);
    const std::vector<TScannedPicture> expected = {
        {QStringLiteral("标签"), 2, 6, {QStringLiteral("CODE-39:SO-001 A+B")}},
        {QStringLiteral("标签"), 3, 2, {QStringLiteral("CODE-39:TS/12.5")}},
        {QStringLiteral("标签"), 10, 1, {QStringLiteral("QR-Code:订单号:SO-001")}},
        {QStringLiteral("标签"), 10, 5, {QStringLiteral("QR-Code:ABC-123")}},
    };
    EXPECT_EQ(ScanWorkbookPictures(file), expected);
}

class LabelScan : public TWithApp, public TExcelFileRecorder, public ::testing::Test {};

TEST_F(LabelScan, EveryFilledLabelsBarcodeDecodesAsItsRecordsText)
{
    // Each label block is seven rows high; the barcode sits on the block's third row, over
    // the merged area of columns A to C.
    const struct {
        int kind;
        const char *codeCaption, *barcodeCaption;
    } kinds[] = {{GoodsSKULabelKind, "商品编号", "SKU"}, {GoodsUniqueCodeLabelKind, "SKU", "唯一码"}};
    const char *const barcodes[] = {"TS/12.5", "ts 12+5", "SO-001", "A.B/C+D E"};
    for (const auto &k : kinds) {
        SCOPED_TRACE(k.kind);
        QTemporaryDir dir;
        const QString templateFile = dir.filePath(QStringLiteral("label.xlsx"));
        ASSERT_TRUE(CreateGoodsSKUExcelTemplate(templateFile, k.kind));
        TClientDataSet detail;
        defineFields(detail, {{"Code", TFieldType::WideString},
                              {"Name", TFieldType::WideString},
                              {"Barcode", TFieldType::WideString}});
        for (const char *b : barcodes)
            appendRows(detail, {{QStringLiteral("G"), QStringLiteral("衬衫"), QString::fromLatin1(b)}});
        detail.Fields(0).SetDisplayLabel(QString::fromUtf8(k.codeCaption));
        detail.Fields(1).SetDisplayLabel(QStringLiteral("商品名称"));
        detail.Fields(2).SetDisplayLabel(QString::fromUtf8(k.barcodeCaption));
        answer = dir.filePath(QStringLiteral("labels.xlsx"));
        ASSERT_TRUE(
            FillExcelTemplate(nullptr, &detail, templateFile, QStringLiteral("labels"), FillModeSave));
        std::vector<TScannedPicture> expected;
        for (int n = 0; n < 4; ++n)
            expected.push_back({QStringLiteral("Sheet1"),
                                n * 7 + 3,
                                1,
                                {QStringLiteral("CODE-39:") + QString::fromLatin1(barcodes[n]).toUpper()}});
        EXPECT_EQ(ScanWorkbookPictures(answer), expected);
    }
}

TEST_F(LabelScan, ATextCode39CannotCarryGetsNoBarcodeAndOneMessage)
{
    // A Chinese name would scan as its Latin letters alone and "*" ends the symbol early, so
    // neither gets bars; lower case gets the upper-case bars and shows them under the bars.
    QTemporaryDir dir;
    const QString templateFile = dir.filePath(QStringLiteral("label.xlsx"));
    ASSERT_TRUE(CreateGoodsSKUExcelTemplate(templateFile, GoodsSKULabelKind));
    QStringList messages;
    SetPlainMessageHandler([&](const QString &text) { messages << text; });
    TClientDataSet detail;
    defineFields(detail, {{"Code", TFieldType::WideString}, {"Sku", TFieldType::WideString}});
    const struct {
        const char *sku, *cell, *decoded; // decoded empty: no picture on that label
    } labels[] = {
        {"商品ABC", "商品ABC", ""}, {"A*B", "A*B", ""},          {"ts-1", "TS-1", "TS-1"},
        {"OK1", "OK1", "OK1"},        {"商品ABC", "商品ABC", ""}, {"x y/2", "X Y/2", "X Y/2"},
    };
    for (const auto &l : labels)
        appendRows(detail, {{QStringLiteral("G"), QString::fromUtf8(l.sku)}});
    detail.Fields(0).SetDisplayLabel(QStringLiteral("商品编号"));
    detail.Fields(1).SetDisplayLabel(QStringLiteral("SKU"));
    answer = dir.filePath(QStringLiteral("labels.xlsx"));
    ASSERT_TRUE(FillExcelTemplate(nullptr, &detail, templateFile, QStringLiteral("labels"), FillModeSave));
    SetPlainMessageHandler({});

    std::vector<TScannedPicture> expected;
    const TWorkbook book = ReadXlsxFile(answer);
    for (int n = 0; n < int(std::size(labels)); ++n) {
        SCOPED_TRACE(n);
        const int row = n * 7 + 3; // the barcode cell of the n-th label
        EXPECT_EQ(book.Sheet(0).Text(row, 1), QString::fromUtf8(labels[n].cell));
        if (*labels[n].decoded)
            expected.push_back({QStringLiteral("Sheet1"), row, 1,
                                {QStringLiteral("CODE-39:") + QString::fromLatin1(labels[n].decoded)}});
    }
    EXPECT_EQ(ScanWorkbookPictures(answer), expected);
    // One message names each text without a barcode once.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].count(QStringLiteral("商品ABC")), 1) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].endsWith(QStringLiteral("\r\n商品ABC\r\nA*B"))) << messages[0].toStdString();
}

// The label's barcode area (columns of 16, 2 and 16 characters: 117 + 19 + 117 = 253 pixels,
// 66.94 mm) holds the bars of 24 characters at a narrow bar of 133.88 / 692 = 0.193 mm; 25
// characters would print at 0.186 mm and 60 at 0.082 mm, below the 0.19 mm minimum: those
// labels get no picture, and the one message names them after the texts Code 39 cannot carry.
const char *const Code24 = "ABCDEFGHIJKLMNOPQRSTUVWX";
const char *const Code25 = "ABCDEFGHIJKLMNOPQRSTUVWXY";

TEST_F(LabelScan, ABarcodeTooLongForItsAreaGetsNoPictureAndIsNamedInTheMessage)
{
    QTemporaryDir dir;
    const QString templateFile = dir.filePath(QStringLiteral("label.xlsx"));
    ASSERT_TRUE(CreateGoodsSKUExcelTemplate(templateFile, GoodsSKULabelKind));
    QStringList messages;
    SetPlainMessageHandler([&](const QString &text) { messages << text; });
    const QString code60 = QString(QLatin1String(Code25)) + QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXY");
    ASSERT_EQ(code60.size(), 60);
    TClientDataSet detail;
    defineFields(detail, {{"Code", TFieldType::WideString}, {"Sku", TFieldType::WideString, 80}});
    const QString skus[] = {QLatin1String(Code24), QLatin1String(Code25), QStringLiteral("商品ABC"), code60,
                            QStringLiteral("OK1")};
    for (const QString &sku : skus)
        appendRows(detail, {{QStringLiteral("G"), sku}});
    detail.Fields(0).SetDisplayLabel(QStringLiteral("商品编号"));
    detail.Fields(1).SetDisplayLabel(QStringLiteral("SKU"));
    answer = dir.filePath(QStringLiteral("labels.xlsx"));
    ASSERT_TRUE(FillExcelTemplate(nullptr, &detail, templateFile, QStringLiteral("labels"), FillModeSave));
    SetPlainMessageHandler({});

    EXPECT_EQ(ScanWorkbookPictures(answer),
              (std::vector<TScannedPicture>{{QStringLiteral("Sheet1"), 3, 1, {QStringLiteral("CODE-39:") + QLatin1String(Code24)}},
                                            {QStringLiteral("Sheet1"), 4 * 7 + 3, 1, {QStringLiteral("CODE-39:OK1")}}}));
    const TWorkbook book = ReadXlsxFile(answer);
    for (int n = 0; n < int(std::size(skus)); ++n)
        EXPECT_EQ(book.Sheet(0).Text(n * 7 + 3, 1), skus[n]) << n; // every label keeps its text
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], QStringLiteral("以下内容含有 Code 39 条码不能表示的字符，没有生成条码：\r\n商品ABC\r\n\r\n"
                                          "以下内容太长，条码放在所在单元格区域内窄条不足 0.19 毫米，打印后无法扫描，没有生成条码：\r\n") +
                               QLatin1String(Code25) + QStringLiteral("\r\n") + code60);
}

// Printed: LibreOffice lays out the filled labels and prints them to PDF, Ghostscript makes
// 300 dpi pages of it, and zbarimg reads every barcode on the paper; a QR code laid over a
// wide area prints square and reads too.
TEST_F(LabelScan, PrintedLabelsScan)
{
    const QString office = LibreOfficeProgram();
    if (office.isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    QTemporaryDir dir;
    const QString templateFile = dir.filePath(QStringLiteral("label.xlsx"));
    ASSERT_TRUE(CreateGoodsSKUExcelTemplate(templateFile, GoodsSKULabelKind));
    TClientDataSet detail;
    defineFields(detail, {{"Code", TFieldType::WideString}, {"Sku", TFieldType::WideString, 80}});
    const QString skus[] = {QLatin1String(Code24), QStringLiteral("TS/12.5")};
    for (const QString &sku : skus)
        appendRows(detail, {{QStringLiteral("G"), sku}});
    detail.Fields(0).SetDisplayLabel(QStringLiteral("商品编号"));
    detail.Fields(1).SetDisplayLabel(QStringLiteral("SKU"));
    answer = dir.filePath(QStringLiteral("labels.xlsx"));
    ASSERT_TRUE(FillExcelTemplate(nullptr, &detail, templateFile, QStringLiteral("labels"), FillModeSave));

    TWorkbook book;
    TWorksheet &s = book.AddSheet(QStringLiteral("QR"));
    s.MergeCells({2, 1, 6, 8}); // 8 columns of 64 pixels, 5 rows of 20: five times as wide as high
    ASSERT_TRUE(InsertQrCodePicture(s, 2, 1, QStringLiteral("订单号:SO-001")));
    const QString qrFile = dir.filePath(QStringLiteral("qr.xlsx"));
    WriteXlsxFile(book, qrFile);

    const TOutsideRun run = RunOutsideProgram(
        office, {QStringLiteral("-env:UserInstallation=file://") + dir.filePath(QStringLiteral("profile")),
                 QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("pdf"),
                 QStringLiteral("--outdir"), dir.filePath(QStringLiteral("pdf")), answer, qrFile});
    ASSERT_TRUE(run.Ok()) << run.Err.toStdString();
    const auto scanPages = [&](const QString &pdf) {
        const QString pages = dir.filePath(QFileInfo(pdf).completeBaseName() + QStringLiteral("-%d.png"));
        const TOutsideRun gs = RunOutsideProgram(
            QStringLiteral("gs"), {QStringLiteral("-q"), QStringLiteral("-dNOPAUSE"), QStringLiteral("-dBATCH"),
                                   QStringLiteral("-sDEVICE=pnggray"), QStringLiteral("-r300"),
                                   QStringLiteral("-sOutputFile=") + pages, pdf});
        EXPECT_TRUE(gs.Ok()) << gs.Err.toStdString();
        const auto page = [&](int n) { return QString(pages).replace(QStringLiteral("%d"), QString::number(n)); };
        QStringList decoded;
        for (int n = 1; QFileInfo::exists(page(n)); ++n)
            decoded += ZbarDecode(page(n));
        decoded.sort();
        return decoded;
    };
    EXPECT_EQ(scanPages(dir.filePath(QStringLiteral("pdf/labels.pdf"))),
              (QStringList{QStringLiteral("CODE-39:") + QLatin1String(Code24), QStringLiteral("CODE-39:TS/12.5")}));
    EXPECT_EQ(scanPages(dir.filePath(QStringLiteral("pdf/qr.pdf"))), QStringList{QStringLiteral("QR-Code:订单号:SO-001")});
}

// The viewer dialog draws the same symbol at its own scale; what it shows scans as the text.
class QrViewerScan : public TWithApp, public TExcelFileRecorder, public ::testing::Test {};

TEST_F(QrViewerScan, PictureShownAndSavedDecodesAsTheText)
{
    QTemporaryDir dir;
    int n = 0;
    for (const QString &text : {QStringLiteral("订单号:SO-001"), QStringLiteral("ABC-123")}) {
        SCOPED_TRACE(text.toStdString());
        const QStringList expected{QStringLiteral("QR-Code:") + text};
        QImage shown;
        QString memo;
        answer = dir.filePath(QStringLiteral("qr%1.jpg").arg(++n));
        WhenModalShown([&] {
            TfrmQrCode *form = QrCodeForm();
            shown = form->ImageQrCode->picture().toImage();
            memo = form->MemoQrCode->toPlainText();
            form->btnSave->click(); // saved as JPEG under the chosen name
            form->btnClose->click();
        });
        EXPECT_TRUE(ShowQrCode(QStringLiteral("二维码"), text));
        EXPECT_EQ(memo, text);
        ASSERT_FALSE(shown.isNull());
        EXPECT_EQ(ZbarDecodeImage(Png(shown)), expected);
        EXPECT_EQ(ZbarDecode(answer), expected);
        EXPECT_EQ(ZbarDecodeImage(Png(QrCodeBitmap(text, 200))), expected);
    }
}

} // namespace
