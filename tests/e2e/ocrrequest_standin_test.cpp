// The OCR request of the client, end to end: the real start-up logs in to the demo account
// set on the real stand-in (which hands out the OCR access token), Config.ini points the
// request at the real local OCR service (HTTPS with its own throwaway authority), and the
// pictures are drawn at test time with the CJK font. The service logs what it received;
// the stand-in counts the token fetches.
#include "foundation/widgets/httpclient.h"
#include "platform/inifile.h"
#include "platform/widgets/image.h"
#include "reports/ocrrequest.h"
#include "shell/startup/startupsequence.h"
#include "tests/e2e/demomainwindow.h"
#include "tests/support/ocrpictures.h"
#include "tests/support/ocrserviceprocess.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// The token the server process is told to hand out by default, and the one the OCR service accepts
// by default. When both sides keep it, requests succeed, and the logged query can be compared with
// it character for character.
const QString StandInToken = QStringLiteral("24.demo-ocr-token.2592000.1718700000.282335-12345678");

// The fixture starts the application server, the local OCR service and a main window that logs
// itself in. Each test calls Start, with or without its own tokens, before any Recognise. TearDown
// stops everything again.
class OcrRequestE2E : public TWithApp, public ::testing::Test {
protected:
    // The stand-in hands out `standInToken` (none when empty); the service accepts only
    // `serviceToken`.
    void Start(const QString &standInToken = StandInToken, const QString &serviceToken = StandInToken)
    {
        // The server's command line gets --ocr-token only for a non-empty token. Without it the
        // server has no token to give, which is what SendsNothingWithoutAToken relies on.
        QStringList arguments;
        if (!standInToken.isEmpty())
            arguments << QStringLiteral("--ocr-token") << standInToken;
        server = std::make_unique<TAppServerProcess>(arguments);
        // A port of zero or less means the process did not come up. An ASSERT inside this void
        // helper only leaves Start, not the test, so each test checks HasFatalFailure right after
        // calling it.
        ASSERT_GT(server->Port(), 0);
        ocr = std::make_unique<TOcrServiceProcess>(serviceToken);
        ASSERT_GT(ocr->Port(), 0);
        env = std::make_unique<TShellTestContext>();
        env->UseCacheDataServices();
        InstallProgramServices(env->context);
        SetInDevelopmentMode(true);
        // The auto-login config and the [OCR] section are written before the main window is built.
        // The start-up then reads the OCR host and CA file from Config.ini, and the first test
        // checks that Settings holds them.
        WriteAutoLoginConfig(server->Host(), server->Port(), 1, QStringLiteral("admin"));
        TIniFile ini(DataFolders().ConfigIniFileName);
        ini.writeString(QStringLiteral("OCR"), QStringLiteral("Host"), ocr->HostAndPort());
        ini.writeString(QStringLiteral("OCR"), QStringLiteral("CaFile"), ocr->AuthorityFile());
        main = std::make_unique<TfrmMain>(env->context);
        ASSERT_TRUE(main->Created());
        main->show();
        // Waits until either the start-up finishes or the environment records a termination, so a
        // failed start-up does not hang. The next assert tells the two apart.
        ASSERT_TRUE(RunUntil([&] { return main->Started() || env->terminations > 0; }));
        ASSERT_TRUE(main->Started());
    }
    // Any message box the modal driver saw counts as a failure, because none is expected here. The
    // window and context are released before the OCR service and the server, so nothing is still
    // talking to the processes when they stop.
    void TearDown() override
    {
        for (const TSeenMessage &m : driver.Messages)
            ADD_FAILURE() << "unexpected message: " << m.title.toStdString();
        main.reset();
        env.reset();
        ocr.reset();
        server.reset();
    }

    TAppContext &ctx() { return env->context; }

    // Loads the raw picture bytes into an image and passes it on with the kind, which names the
    // OCR endpoint. The result is the reply text, or an empty string when there is no token or the
    // service refuses it. HTTP failures surface as EHttpError.
    QString Recognise(const QString &kind, const QByteArray &pictureBytes)
    {
        TImage image;
        EXPECT_TRUE(image.setPictureData(pictureBytes));
        return BaiduOcrRecognize(ctx(), kind, &image);
    }

    // Parses a reply as JSON. A reply that is not an object records a failure showing the text and
    // yields an empty object, so each member check after it fails on its own instead of crashing.
    static QJsonObject Object(const QString &text)
    {
        const QJsonDocument d = QJsonDocument::fromJson(text.toUtf8());
        EXPECT_TRUE(d.isObject()) << text.toStdString();
        return d.object();
    }

    std::unique_ptr<TAppServerProcess> server;
    std::unique_ptr<TOcrServiceProcess> ocr;
    std::unique_ptr<TShellTestContext> env;
    std::unique_ptr<TfrmMain> main;
    TModalDriver driver;
};

// Gives the lowercase hex digest, the same form the service logs as image_sha256 once that string
// is taken as Latin-1 bytes.
QByteArray Sha256Hex(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

} // namespace

TEST_F(OcrRequestE2E, SendsThePicturesOwnBytesWithTheTokenAndAnEmptyAuthorizationHeader)
{
    Start();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(ctx().Settings.OcrHost, ocr->HostAndPort()) << "Config.ini [OCR] Host";
    EXPECT_EQ(ctx().Settings.OcrCaFile, ocr->AuthorityFile()) << "Config.ini [OCR] CaFile";

    // One CJK line and one Latin line, so the echoed words show both scripts survive drawing,
    // encoding and the reply.
    const QStringList lines{QStringLiteral("识别测试第一行"), QStringLiteral("Tesmora 2024")};
    const struct {
        const char *format;
        QByteArray bytes;
    } pictures[] = {{"PNG", DrawTextPicture(lines, "PNG")}, {"JPG", DrawTextPicture(lines, "JPG")}};
    for (const auto &picture : pictures) {
        SCOPED_TRACE(picture.format);
        // The Base64 text holds "+", "/" and "=" only escaped survive a form body.
        ASSERT_TRUE(picture.bytes.toBase64().contains('+') && picture.bytes.toBase64().contains('/'));
        // The log's size before the call ties the checks below to the single request this picture
        // caused, even on the second pass.
        const int before = int(ocr->LoggedRequests().size());
        const QString text = Recognise(QStringLiteral("general_basic"), picture.bytes);

        const QList<QJsonObject> logged = ocr->LoggedRequests();
        ASSERT_EQ(logged.size(), before + 1);
        const QJsonObject &request = logged.last();
        EXPECT_EQ(request.value(QStringLiteral("method")).toString(), QStringLiteral("POST"));
        EXPECT_EQ(request.value(QStringLiteral("path")).toString(), QStringLiteral("/rest/2.0/ocr/v1/general_basic"));
        // The token travels in the query string, not in a header.
        EXPECT_EQ(request.value(QStringLiteral("query")).toString(), QStringLiteral("access_token=") + StandInToken);
        // LoggedHeader returns an empty string both for a header sent empty and for one not sent
        // at all. The `sent` flag tells these two cases apart.
        bool sent = false;
        EXPECT_EQ(TOcrServiceProcess::LoggedHeader(request, QStringLiteral("Authorization"), &sent), QString());
        EXPECT_TRUE(sent) << "the empty Authorization header is sent";
        EXPECT_EQ(TOcrServiceProcess::LoggedHeader(request, QStringLiteral("Content-Type")),
                  QStringLiteral("application/x-www-form-urlencoded; charset=utf-8"));
        // The file's bytes themselves: a PNG stays PNG, a JPEG stays JPEG, nothing re-encoded.
        EXPECT_EQ(request.value(QStringLiteral("image_sha256")).toString().toLatin1(), Sha256Hex(picture.bytes));
        EXPECT_EQ(request.value(QStringLiteral("status")).toInt(), 200);

        // The lines come back as the JSON text of the "words_result" array.
        ASSERT_TRUE(text.startsWith(u'[')) << text.toStdString();
        QStringList words;
        // The returned text is a JSON array. Each element's "words" value is one recognised line,
        // expected in the order the lines were drawn.
        for (const QJsonValue &v : QJsonDocument::fromJson(text.toUtf8()).array())
            words << v.toObject().value(QStringLiteral("words")).toString();
        EXPECT_EQ(words, lines);
    }
}

TEST_F(OcrRequestE2E, FetchesTheTokenOncePerLoginAndAgainAfterTheNextLogin)
{
    Start();
    ASSERT_FALSE(HasFatalFailure());
    const QByteArray picture = DrawTextPicture({QStringLiteral("令牌")});
    // The start-up alone does not ask for the token. The first Recognise fetches it and the second
    // reuses State.OcrAccessToken, hence two service requests but one fetch.
    EXPECT_EQ(server->OcrTokenCalls(), 0) << "the start-up does not fetch the token";
    Recognise(QStringLiteral("general_basic"), picture);
    Recognise(QStringLiteral("general_basic"), picture);
    EXPECT_EQ(server->OcrTokenCalls(), 1);
    EXPECT_EQ(ctx().State.OcrAccessToken, StandInToken);
    EXPECT_EQ(ocr->LoggedRequests().size(), 2);

    // The next login empties the token; the next picture fetches it anew.
    ctx().State.OcrAccessToken = QStringLiteral("stale");
    // Logging in again clears the held token, even the non-empty value set just before, and does
    // not fetch a new one. The fetch count stays at one until the next picture is sent.
    ASSERT_TRUE(InitApplicationAndLogin(ctx()));
    EXPECT_EQ(ctx().State.OcrAccessToken, QString());
    EXPECT_EQ(server->OcrTokenCalls(), 1);
    Recognise(QStringLiteral("general_basic"), picture);
    EXPECT_EQ(server->OcrTokenCalls(), 2);
    const QList<QJsonObject> logged = ocr->LoggedRequests();
    ASSERT_EQ(logged.size(), 3);
    EXPECT_EQ(logged.last().value(QStringLiteral("query")).toString(), QStringLiteral("access_token=") + StandInToken);
}

TEST_F(OcrRequestE2E, SendsNothingWithoutAToken)
{
    // Only the server lacks a token. The service still expects the default one, so an empty result
    // here comes from the missing token alone.
    Start(QString(), StandInToken); // the stand-in has no token to hand out
    ASSERT_FALSE(HasFatalFailure());
    const QByteArray picture = DrawTextPicture({QStringLiteral("无令牌")});
    // Both kinds give an empty result, and the service log stays empty, so no request is sent
    // without a token.
    EXPECT_EQ(Recognise(QStringLiteral("general_basic"), picture), QString());
    EXPECT_EQ(Recognise(QStringLiteral("vat_invoice"), picture), QString());
    EXPECT_TRUE(ocr->LoggedRequests().isEmpty());
    // An empty answer is no token: each request asks the server again.
    EXPECT_EQ(server->OcrTokenCalls(), 2);
}

TEST_F(OcrRequestE2E, ATokenTheServiceRefusesGivesAnEmptyResultUntilTheNextLogin)
{
    // The server hands out the default token while the service wants another. The requests
    // therefore go out and are refused.
    Start(StandInToken, QStringLiteral("the-service-wants-another-token"));
    ASSERT_FALSE(HasFatalFailure());
    const QByteArray picture = DrawTextPicture({QStringLiteral("错误令牌")});
    EXPECT_EQ(Recognise(QStringLiteral("general_basic"), picture), QString());
    EXPECT_EQ(Recognise(QStringLiteral("business_card"), picture), QString());
    EXPECT_EQ(ocr->LoggedRequests().size(), 2) << "the requests went out";
    // The refused token is kept rather than fetched again, so it stays in use until the next
    // login.
    EXPECT_EQ(server->OcrTokenCalls(), 1) << "a refused token is not renewed";
}

TEST_F(OcrRequestE2E, AServerErrorRaisesTheHttpError)
{
    Start();
    ASSERT_FALSE(HasFatalFailure());
    // The next request is answered with a server error. The recognise call must throw EHttpError
    // carrying status 500; returning normally is a failure.
    ocr->ArmServerError();
    try {
        Recognise(QStringLiteral("general_basic"), DrawTextPicture({QStringLiteral("超时")}));
        ADD_FAILURE() << "a 500 reply was taken";
    } catch (const EHttpError &e) {
        EXPECT_EQ(e.status(), 500);
    }
}

TEST_F(OcrRequestE2E, AStalledReplyRaisesTheHttpErrorAndTheNextRequestIsServed)
{
    Start();
    ASSERT_FALSE(HasFatalFailure());
    const QByteArray picture = DrawTextPicture({QStringLiteral("超时")});
    // The service holds the stalled reply for 60 seconds; the client's 5-second read limit
    // ends the request long before (the bound below is a guard, not a measure of speed).
    ocr->ArmStall();
    // The clock bounds the whole call. A limit of 30 seconds lies well below the service's
    // 60-second hold, so passing means the client gave up on its own.
    QElapsedTimer clock;
    clock.start();
    EXPECT_THROW(Recognise(QStringLiteral("general_basic"), picture), EHttpError);
    EXPECT_LT(clock.elapsed(), 30'000);

    // After the timeout a normal request succeeds, so a stalled request leaves nothing behind that
    // blocks the next one.
    EXPECT_TRUE(Recognise(QStringLiteral("general_basic"), picture).startsWith(u'['));
}

TEST_F(OcrRequestE2E, TrustsTheServicesAuthorityOnlyThroughTheOcrSetting)
{
    Start();
    ASSERT_FALSE(HasFatalFailure());
    const QByteArray picture = DrawTextPicture({QStringLiteral("证书")});
    // The certificate names localhost as well as 127.0.0.1.
    ctx().Settings.OcrHost = QStringLiteral("localhost:%1").arg(ocr->Port());
    EXPECT_TRUE(Recognise(QStringLiteral("general_basic"), picture).startsWith(u'['));
    // Without the CA file the system's store decides, and it does not know the authority.
    ctx().Settings.OcrCaFile.clear();
    // With the CA file cleared the handshake fails and the call throws.
    EXPECT_THROW(Recognise(QStringLiteral("general_basic"), picture), EHttpError);
    // Only the localhost request reached the service's log. The refused handshake never produced a
    // logged request.
    EXPECT_EQ(ocr->LoggedRequests().size(), 1) << "no request passed the refused handshake";
}

TEST_F(OcrRequestE2E, EachKindRecognisesItsDrawnPictureIntoItsMembers)
{
    Start();
    ASSERT_FALSE(HasFatalFailure());

    const QByteArray invoice = DrawTextPicture({
        QStringLiteral("增值税专用发票"),
        QStringLiteral("发票代码：3100204130"),
        QStringLiteral("发票号码：01234567"),
        QStringLiteral("开票日期：2024年06月18日"),
        QStringLiteral("购买方名称：北京示例科技有限公司"),
        QStringLiteral("销售方名称：上海样本贸易有限公司"),
        QStringLiteral("金额：1000.00"),
        QStringLiteral("税额：130.00"),
        QStringLiteral("价税合计（小写）：1130.00"),
        QStringLiteral("收款人：张三"),
        QStringLiteral("开票人：李四"),
    });
    // The invoice reply is parsed as one JSON object keyed by member name. Each value is a plain
    // string.
    const QJsonObject members = Object(Recognise(QStringLiteral("vat_invoice"), invoice));
    const struct {
        const char *member;
        QString value;
    } expected[] = {
        {"InvoiceType", QStringLiteral("专用发票")},
        {"InvoiceCode", QStringLiteral("3100204130")},
        {"InvoiceNum", QStringLiteral("01234567")},
        {"InvoiceDate", QStringLiteral("2024年06月18日")},
        {"PurchaserName", QStringLiteral("北京示例科技有限公司")},
        {"SellerName", QStringLiteral("上海样本贸易有限公司")},
        {"TotalAmount", QStringLiteral("1000.00")},
        {"TotalTax", QStringLiteral("130.00")},
        {"AmountInFiguers", QStringLiteral("1130.00")},
        {"Payee", QStringLiteral("张三")},
        {"NoteDrawer", QStringLiteral("李四")},
    };
    // Member names are used exactly as the reply spells them, and each value must equal the text
    // after the label on its drawn line.
    for (const auto &e : expected)
        EXPECT_EQ(members.value(QLatin1String(e.member)).toString(), e.value) << e.member;

    const QByteArray card = DrawTextPicture({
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
    // Business card members, unlike invoice members, are arrays, each holding one string for this
    // card.
    const QJsonObject cardMembers = Object(Recognise(QStringLiteral("business_card"), card));
    const struct {
        const char *member;
        QString value;
    } cardExpected[] = {
        {"NAME", QStringLiteral("李明")},
        {"TITLE", QStringLiteral("销售经理")},
        {"COMPANY", QStringLiteral("杭州示例网络有限公司")},
        {"MOBILE", QStringLiteral("13800138000")},
        {"TEL", QStringLiteral("0571-88886666")},
        {"FAX", QStringLiteral("0571-88886667")},
        {"EMAIL", QStringLiteral("liming@example.com")},
        {"URL", QStringLiteral("www.example.com")},
        {"ADDR", QStringLiteral("杭州市西湖区文三路100号")},
        {"PC", QStringLiteral("310012")},
    };
    // Compares each member as a whole array, so an extra entry or a value that is not a string
    // fails.
    for (const auto &e : cardExpected)
        EXPECT_EQ(cardMembers.value(QLatin1String(e.member)).toArray(), QJsonArray{e.value}) << e.member;
    // Exactly ten members, so the reply holds nothing beyond the expected ones.
    EXPECT_EQ(cardMembers.size(), 10);

    // A blank card: every member all the same, each an empty array.
    EXPECT_EQ(Recognise(QStringLiteral("business_card"), DrawTextPicture({QStringLiteral(" ")})),
              QStringLiteral(R"({"ADDR":[],"COMPANY":[],"EMAIL":[],"FAX":[],"MOBILE":[],"NAME":[],"PC":[],"TEL":[],)"
                             R"("TITLE":[],"URL":[]})"));
}
