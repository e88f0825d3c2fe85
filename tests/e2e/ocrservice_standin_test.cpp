// The three OCR screens end to end: the real start-up logs in to the demo account set on the
// real stand-in (which hands out the OCR access token), Config.ini points the request at the
// real local OCR service, the screens open through the shell, and the pictures are drawn at
// test time with the CJK font and written into folders as a user keeps them:
//  - one invoice twice gives one row and "读取：【1】个"; its members land in the typed columns
//    (the 年月日 date as the date, the amounts as amounts);
//  - a folder holding a.JPG, b.png, c.txt and a sub-folder sends two pictures, each as its
//    own file's bytes;
//  - a reply of status 500 and a stalled reply each end the run with a box naming the file,
//    the rows taken before staying;
//  - without a token nothing reaches the service;
//  - a business card and a text picture, read into their screens (with the pictures of the
//    three screens for the documentation);
//  - cards without a landline or without a mobile are taken like any other, their missing
//    numbers empty, and the same card twice still gives one row.
#include "foundation/progresswindow.h"
#include "foundation/widgets/messagedialog.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/inifile.h"
#include "platform/widgets/image.h"
#include "reports/ocrscreens.h"
#include "tests/e2e/demomainwindow.h"
#include "tests/platformwidgets/fixedscreen.h"
#include "tests/platformwidgets/screenshottesting.h"
#include "tests/support/ocrpictures.h"
#include "tests/support/ocrserviceprocess.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>

namespace {

const QString StandInToken = QStringLiteral("24.demo-ocr-token.2592000.1718700000.282335-12345678");

QStringList InvoiceLines()
{
    return {
        QStringLiteral("增值税专用发票"),
        QStringLiteral("发票代码：3100204130"),
        QStringLiteral("发票号码：01234567"),
        QStringLiteral("开票日期：2024年06月18日"),
        QStringLiteral("购买方名称：杭州锦程服饰有限公司"),
        QStringLiteral("销售方名称：上海样本贸易有限公司"),
        QStringLiteral("金额：1000.00"),
        QStringLiteral("税额：130.00"),
        QStringLiteral("价税合计（小写）：1130.00"),
        QStringLiteral("收款人：张三"),
        QStringLiteral("开票人：李四"),
    };
}

// A wide screen, so the pictures show the whole top bar and grid.
class OcrServiceScreensE2E : public TFixedScreenOf<1366, 768>, public TWithApp, public ::testing::Test {
protected:
    void Start(bool withToken = true)
    {
        ASSERT_TRUE(folder.isValid());
        QStringList arguments;
        if (withToken)
            arguments << QStringLiteral("--ocr-token") << StandInToken;
        server = std::make_unique<TAppServerProcess>(arguments);
        ASSERT_GT(server->Port(), 0);
        ocr = std::make_unique<TOcrServiceProcess>(StandInToken);
        ASSERT_GT(ocr->Port(), 0);
        env = std::make_unique<TShellTestContext>();
        env->UseCacheDataServices();
        InstallProgramServices(env->context);
        RegisterOcrScreens(*env->context.FormFactory);
        OcrScreenSeams() = {};
        SetInDevelopmentMode(true);
        WriteAutoLoginConfig(server->Host(), server->Port(), 1, QStringLiteral("admin"));
        TIniFile ini(DataFolders().ConfigIniFileName);
        ini.writeString(QStringLiteral("OCR"), QStringLiteral("Host"), ocr->HostAndPort());
        ini.writeString(QStringLiteral("OCR"), QStringLiteral("CaFile"), ocr->AuthorityFile());
        main = std::make_unique<TfrmMain>(env->context);
        ASSERT_TRUE(main->Created());
        main->showMaximized();
        ASSERT_TRUE(RunUntil([&] { return main->Started() || env->terminations > 0; }));
        ASSERT_TRUE(main->Started());
    }
    void TearDown() override
    {
        OcrScreenSeams() = {};
        main.reset();
        env.reset();
        ocr.reset();
        server.reset();
    }

    TAppContext &ctx() { return env->context; }
    template <class T> T *Open(const QString &code)
    {
        EXPECT_TRUE(ctx().Forms->OpenModuleByCode(code, QString()));
        auto *screen = qobject_cast<T *>(ctx().Forms->FindFormByName(code));
        if (!screen)
            return nullptr;
        bool settled = false;
        QTimer::singleShot(3 * TfrmBase::AfterFormShowDelayMs, screen, [&settled] { settled = true; });
        EXPECT_TRUE(RunUntil([&] { return settled && screen->ControlIsCreated; }));
        return screen;
    }
    QString Write(const QString &name, const QByteArray &bytes)
    {
        const QString path = folder.filePath(name);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    // The boxes shown since the last call: "title" or "title[detail]", line breaks as "\n".
    QStringList Boxes()
    {
        QStringList out;
        for (const TSeenMessage &b : boxes) {
            QString text = b.title;
            if (!b.detail.isEmpty())
                text += u'[' + b.detail + u']';
            out << text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        }
        boxes.clear();
        return out;
    }
    static void Run(TfrmBaseOcr &screen, const QString &path)
    {
        screen.edtPath->setText(path);
        screen.btnOKClick();
    }
    static int ProgressWindowsTaken() { return ProgressBarPool().Count() - ProgressBarPool().FreeCount(); }
    static QString Cell(TfrmBaseOcr &screen, const char *column)
    {
        return screen.dtsResult->FieldByName(QLatin1StringView(column)).AsString();
    }
    static QString Sha256(const QByteArray &bytes)
    {
        return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    }

    QTemporaryDir folder;
    std::unique_ptr<TAppServerProcess> server;
    std::unique_ptr<TOcrServiceProcess> ocr;
    std::unique_ptr<TShellTestContext> env;
    std::unique_ptr<TfrmMain> main;
    TModalDriver driver;
    // Every box, read (kind, title, detail) and closed by the driver.
    std::vector<TSeenMessage> &boxes = driver.Messages;
};

} // namespace

TEST_F(OcrServiceScreensE2E, OneInvoiceTwiceGivesOneRow)
{
    Start();
    ASSERT_FALSE(HasFatalFailure());
    TfrmOcrInvoice *screen = Open<TfrmOcrInvoice>(QStringLiteral("frmOcrInvoice"));
    ASSERT_NE(screen, nullptr);
    const QByteArray picture = DrawTextPicture(InvoiceLines(), "PNG");
    Write(QStringLiteral("twice/first.png"), picture);
    Write(QStringLiteral("twice/second.png"), picture);
    Run(*screen, folder.filePath(QStringLiteral("twice")));
    EXPECT_EQ(ocr->LoggedRequests().size(), 2);
    EXPECT_EQ(Boxes(), QStringList{QStringLiteral("读取：\n【1】个")});
    ASSERT_EQ(screen->dtsResult->RecordCount(), 1);
    screen->dtsResult->First();
    EXPECT_EQ(Cell(*screen, "InvoiceCode"), QStringLiteral("3100204130"));
    EXPECT_EQ(Cell(*screen, "InvoiceNum"), QStringLiteral("01234567"));
    EXPECT_EQ(Cell(*screen, "PurchaserName"), QStringLiteral("杭州锦程服饰有限公司"));
    EXPECT_EQ(Cell(*screen, "Payee"), QStringLiteral("张三"));
    // The amounts are amounts and the date, written with 年月日, is the date.
    const TField &total = screen->dtsResult->FieldByName(QStringLiteral("AmountInFiguers"));
    EXPECT_EQ(total.AsCurrency().raw, 1130 * TCurrency::Scale);
    const TField &date = screen->dtsResult->FieldByName(QStringLiteral("InvoiceDate"));
    EXPECT_EQ(QDate(1899, 12, 30).addDays(qint64(date.AsDateTime())), QDate(2024, 6, 18));
    EXPECT_EQ(ProgressWindowsTaken(), 0);
    SaveScreenshot(main.get(), QStringLiteral("ocr-invoice"));
}

TEST_F(OcrServiceScreensE2E, AFolderSendsItsTwoPicturesAsTheirOwnBytes)
{
    Start();
    ASSERT_FALSE(HasFatalFailure());
    TfrmOcrImageText *screen = Open<TfrmOcrImageText>(QStringLiteral("frmOcrImageText"));
    ASSERT_NE(screen, nullptr);
    const QByteArray a = DrawTextPicture({QStringLiteral("第一张图片")}, "JPG");
    const QByteArray b = DrawTextPicture({QStringLiteral("第二张图片")}, "PNG");
    Write(QStringLiteral("mixed/a.JPG"), a);
    Write(QStringLiteral("mixed/b.png"), b);
    Write(QStringLiteral("mixed/c.txt"), "no picture");
    Write(QStringLiteral("mixed/sub/d.png"), DrawTextPicture({QStringLiteral("子文件夹")}, "PNG"));
    Run(*screen, folder.filePath(QStringLiteral("mixed")));
    const QList<QJsonObject> logged = ocr->LoggedRequests();
    ASSERT_EQ(logged.size(), 2);
    QSet<QString> hashes;
    for (const QJsonObject &request : logged) {
        EXPECT_EQ(request.value(QStringLiteral("path")).toString(), QStringLiteral("/rest/2.0/ocr/v1/general_basic"));
        hashes << request.value(QStringLiteral("image_sha256")).toString();
    }
    EXPECT_EQ(hashes, (QSet<QString>{Sha256(a), Sha256(b)}));
    EXPECT_EQ(Boxes(), QStringList{QStringLiteral("读取：\n【2】个")});
}

// A failed request ends the run with an error box titled with the file; what was read stays.
// The read limit of 5 s ends a stalled reply; each way is a test of its own so they run side by side.
class OcrServiceFailure : public OcrServiceScreensE2E, public ::testing::WithParamInterface<bool> {};

TEST_P(OcrServiceFailure, EndsTheRunNamingTheFile)
{
    const bool stall = GetParam();
    Start();
    ASSERT_FALSE(HasFatalFailure());
    TfrmOcrInvoice *screen = Open<TfrmOcrInvoice>(QStringLiteral("frmOcrInvoice"));
    ASSERT_NE(screen, nullptr);
    const QString taken = Write(QStringLiteral("ok.png"), DrawTextPicture(InvoiceLines(), "PNG"));
    Run(*screen, taken);
    ASSERT_EQ(screen->dtsResult->RecordCount(), 1);
    EXPECT_EQ(Boxes(), QStringList{QStringLiteral("读取：\n【1】个")});

    const QString failing = Write(QStringLiteral("failing.png"), DrawTextPicture({QStringLiteral("失败")}, "PNG"));
    if (stall)
        ocr->ArmStall();
    else
        ocr->ArmServerError();
    QElapsedTimer clock;
    clock.start();
    Run(*screen, failing);
    // The bound is a guard, not a measure.
    EXPECT_LT(clock.elapsed(), 30'000);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].kind, DialogTypeError);
    EXPECT_EQ(boxes[0].title, failing);
    EXPECT_FALSE(boxes[0].detail.isEmpty());
    EXPECT_EQ(screen->dtsResult->RecordCount(), 1);
    EXPECT_EQ(ProgressWindowsTaken(), 0);
}

INSTANTIATE_TEST_SUITE_P(ServerErrorOrStall, OcrServiceFailure, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return std::string(info.param ? "AStalledReply" : "AServerError");
                         });

TEST_F(OcrServiceScreensE2E, WithoutATokenNothingIsSent)
{
    Start(false);
    ASSERT_FALSE(HasFatalFailure());
    TfrmOcrInvoice *screen = Open<TfrmOcrInvoice>(QStringLiteral("frmOcrInvoice"));
    ASSERT_NE(screen, nullptr);
    Run(*screen, Write(QStringLiteral("x.png"), DrawTextPicture(InvoiceLines(), "PNG")));
    EXPECT_TRUE(ocr->LoggedRequests().isEmpty());
    // The empty result is reported as an empty reply; nothing is counted.
    EXPECT_EQ(Boxes(), QStringList{QStringLiteral("错误")});
    EXPECT_EQ(screen->dtsResult->RecordCount(), 0);
}

TEST_F(OcrServiceScreensE2E, ACardAndATextPictureIntoTheirScreens)
{
    Start();
    ASSERT_FALSE(HasFatalFailure());
    TfrmOcrBusinessCard *card = Open<TfrmOcrBusinessCard>(QStringLiteral("frmOcrBusinessCard"));
    ASSERT_NE(card, nullptr);
    const QByteArray picture = DrawTextPicture({
        QStringLiteral("李明"),
        QStringLiteral("销售经理"),
        QStringLiteral("杭州示例网络有限公司"),
        QStringLiteral("手机：13800138000"),
        QStringLiteral("电话：0571-88886666"),
        QStringLiteral("传真：0571-88886667"),
        QStringLiteral("邮箱：liming@example.com"),
        QStringLiteral("网址：www.example.com"),
        QStringLiteral("地址：杭州市西湖区文三路100号"),
        QStringLiteral("邮编：310012"),
    });
    Run(*card, Write(QStringLiteral("card.png"), picture));
    EXPECT_EQ(Boxes(), QStringList{QStringLiteral("读取：\n【1】个")});
    ASSERT_EQ(card->dtsResult->RecordCount(), 1);
    card->dtsResult->First();
    // The service answers each member as a list of texts; the grid shows the texts.
    EXPECT_EQ(Cell(*card, "NAME"), QStringLiteral("李明"));
    EXPECT_EQ(Cell(*card, "MOBILE"), QStringLiteral("13800138000"));
    EXPECT_EQ(Cell(*card, "TEL"), QStringLiteral("0571-88886666"));
    EXPECT_EQ(Cell(*card, "PC"), QStringLiteral("310012"));
    SaveScreenshot(main.get(), QStringLiteral("ocr-business-card"));

    TfrmOcrImageText *text = Open<TfrmOcrImageText>(QStringLiteral("frmOcrImageText"));
    ASSERT_NE(text, nullptr);
    Run(*text, Write(QStringLiteral("text.png"), DrawTextPicture({QStringLiteral("图片文字识别"),
                                                                   QStringLiteral("Tesmora 2024")})));
    EXPECT_EQ(Boxes(), QStringList{QStringLiteral("读取：\n【1】个")});
    EXPECT_EQ(text->memoResult->toPlainText(), QStringLiteral("图片文字识别\nTesmora 2024"));
    SaveScreenshot(main.get(), QStringLiteral("ocr-image-text"));
}

// The service answers a number it did not find as an empty list: the screen keys the card by
// its name, mobile and telephone and takes the card without one of them.
TEST_F(OcrServiceScreensE2E, CardsWithoutOneOfTheirNumbersAreTaken)
{
    Start();
    ASSERT_FALSE(HasFatalFailure());
    TfrmOcrBusinessCard *card = Open<TfrmOcrBusinessCard>(QStringLiteral("frmOcrBusinessCard"));
    ASSERT_NE(card, nullptr);
    const QByteArray mobileOnly = DrawTextPicture({
        QStringLiteral("王芳"),
        QStringLiteral("杭州示例网络有限公司"),
        QStringLiteral("手机：13900139000"),
    });
    const QByteArray landlineOnly = DrawTextPicture({
        QStringLiteral("李四"),
        QStringLiteral("电话：0571-88887777"),
    });
    Write(QStringLiteral("cards/a.png"), mobileOnly);
    Write(QStringLiteral("cards/b.png"), landlineOnly);
    Write(QStringLiteral("cards/c.png"), mobileOnly);
    Run(*card, folder.filePath(QStringLiteral("cards")));
    EXPECT_EQ(ocr->LoggedRequests().size(), 3);
    EXPECT_EQ(Boxes(), QStringList{QStringLiteral("读取：\n【2】个")});
    ASSERT_EQ(card->dtsResult->RecordCount(), 2);
    QStringList rows;
    for (card->dtsResult->First(); !card->dtsResult->Eof(); card->dtsResult->Next())
        rows << Cell(*card, "NAME") + u'|' + Cell(*card, "MOBILE") + u'|' + Cell(*card, "TEL") + u'|' +
                    Cell(*card, "FAX");
    rows.sort();
    EXPECT_EQ(rows, (QStringList{QStringLiteral("李四||0571-88887777|"), QStringLiteral("王芳|13900139000||")}));
}
