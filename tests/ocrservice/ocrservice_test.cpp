// The OCR service's own parts without sockets: reading HTTP requests and form bodies, the
// Base64 of the picture, the replies of each kind and of each refusal, and what the
// invoice and business-card kinds make of recognised lines.
#include "ocrservice/httpform.h"
#include "ocrservice/ocrfields.h"
#include "ocrservice/ocrhandler.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Builds a complete POST with a Content-Length taken from the body's byte count, so non-ASCII
// bodies are counted correctly. The head always holds four headers in this order: Host, an
// Authorization with an empty value, Content-Type and Content-Length. The log test below counts on
// both that number and that order.
QByteArray post(const QByteArray &target, const QByteArray &body,
                const QByteArray &type = "application/x-www-form-urlencoded; charset=utf-8")
{
    return "POST " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization:\r\nContent-Type: " + type +
           "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

// Records a failure, with the first 200 bytes of the input for context, when the request is not
// Complete. It still returns the request, so the calling test keeps running on whatever was filled
// in.
TOcrHttpRequest parsed(const QByteArray &bytes)
{
    TOcrHttpRequest request;
    const TOcrHttpParseResult r = ParseOcrHttpRequest(bytes, request);
    EXPECT_EQ(r.state, TOcrHttpParse::Complete) << bytes.left(200).toStdString();
    return request;
}

// A body that is not a JSON object records a failure and yields an empty object. Later lookups
// then find nothing instead of crashing.
QJsonObject json(const QByteArray &body)
{
    const QJsonDocument d = QJsonDocument::fromJson(body);
    EXPECT_TRUE(d.isObject()) << body.toStdString();
    return d.object();
}

} // namespace

TEST(OcrServiceHttp, ReadsARequestOnlyOnceItsWholeBodyHasArrived)
{
    const QByteArray bytes = post("/rest/2.0/ocr/v1/general_basic?access_token=t", "image=QUJD");
    TOcrHttpRequest request;
    // Every proper prefix is incomplete; the head alone is not a request yet.
    for (qsizetype n : {qsizetype(0), qsizetype(10), bytes.indexOf("\r\n\r\n") + 4, bytes.size() - 1}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(ParseOcrHttpRequest(bytes.left(n), request).state, TOcrHttpParse::Incomplete);
    }
    // A second request behind the first is not swallowed.
    const TOcrHttpParseResult r = ParseOcrHttpRequest(bytes + "GET / HTTP/1.1\r\n", request);
    ASSERT_EQ(r.state, TOcrHttpParse::Complete);
    EXPECT_EQ(r.consumed, bytes.size());
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/rest/2.0/ocr/v1/general_basic");
    EXPECT_EQ(request.query, "access_token=t");
    EXPECT_EQ(request.body, "image=QUJD");
    // Header names are matched without regard to case. A header sent with an empty value still
    // counts as present, and its value reads back as an empty array.
    EXPECT_TRUE(request.HasHeader("authorization"));
    EXPECT_EQ(request.Header("AUTHORIZATION"), QByteArray());
    EXPECT_FALSE(request.HasHeader("Cookie"));
}

TEST(OcrServiceHttp, RefusesWhatCanNeverBecomeARequest)
{
    const struct {
        const char *what;
        QByteArray bytes;
        int status;
    } cases[] = {
        {"no target", "POST  HTTP/1.1\r\n\r\n", 400},
        {"a target not starting with /", "POST http://x/ HTTP/1.1\r\n\r\n", 400},
        {"an unknown version", "POST / HTTP/2.0\r\n\r\n", 505},
        {"not HTTP at all", "POST / FTP\r\n\r\n", 400},
        {"a header without a colon", "POST / HTTP/1.1\r\nHost\r\n\r\n", 400},
        {"a folded header line", "POST / HTTP/1.1\r\nHost: a\r\n b\r\n\r\n", 400},
        {"a bare line feed in the head", "POST / HTTP/1.1\nHost: a\r\n\r\n", 400},
        {"a chunked upload", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", 411},
        {"a length that is no number", "POST / HTTP/1.1\r\nContent-Length: 1x\r\n\r\n", 400},
        {"a negative length", "POST / HTTP/1.1\r\nContent-Length: -1\r\n\r\n", 400},
        {"two different lengths", "POST / HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab", 400},
        {"a body beyond the limit", "POST / HTTP/1.1\r\nContent-Length: 999999999999\r\n\r\n", 413},
        {"a space in the target", "POST /a b HTTP/1.1\r\n\r\n", 400},
    };
    // Each Bad result carries the status to answer with. 505 is for an unknown version, 411 for a
    // chunked upload, 413 for a declared body over the limit, and 400 for every malformed head.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TOcrHttpRequest request;
        const TOcrHttpParseResult r = ParseOcrHttpRequest(c.bytes, request);
        EXPECT_EQ(r.state, TOcrHttpParse::Bad);
        EXPECT_EQ(r.status, c.status);
    }
    // A head that never ends is cut off at the limit instead of being held for ever.
    TOcrHttpRequest request;
    // The head runs past OcrHttpMaxHeadBytes without reaching a blank line. The parser must answer
    // 431 from the size alone, not report Incomplete.
    const QByteArray endless = "POST / HTTP/1.1\r\nX: " + QByteArray(OcrHttpMaxHeadBytes, 'a');
    EXPECT_EQ(ParseOcrHttpRequest(endless, request).status, 431);
}

TEST(OcrServiceHttp, DecodesFormFieldsAndTheirEscapes)
{
    const struct {
        QByteArray text;
        QList<QPair<QByteArray, QByteArray>> fields;
    } cases[] = {
        {"image=a%2Bb%2Fc%3D%3D", {{"image", "a+b/c=="}}},
        {"a=1&b=x+y&a=2", {{"a", "1"}, {"b", "x y"}, {"a", "2"}}},
        {"flag&&k=", {{"flag", ""}, {"k", ""}}},
        {"k=%E4%B8%AD", {{"k", "\xE4\xB8\xAD"}}},
        {"k=100%&j=%zz%4", {{"k", "100%"}, {"j", "%zz%4"}}},
    };
    // Fields come back in order, and repeated names are kept. A "+" becomes a space, a name
    // without "=" gets an empty value, and an empty piece between "&&" is skipped. Malformed
    // escapes such as a lone "%", "%zz" or "%4" are kept literally instead of failing the whole
    // body.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(ParseFormFields(c.text), c.fields);
    }
    bool found = false;
    // With a repeated name, the first value wins. found reports through the pointer whether the
    // name occurred at all.
    EXPECT_EQ(FormValue(ParseFormFields("a=1&a=2"), "a", &found), "1");
    EXPECT_TRUE(found);
    FormValue(ParseFormFields("a=1"), "b", &found);
    EXPECT_FALSE(found);
    QByteArray out;
    // Used alone, the component decoder refuses a truncated escape and returns false, unlike
    // ParseFormFields above, which keeps the text as written.
    EXPECT_FALSE(DecodeFormComponent("%4", out));
    EXPECT_TRUE(DecodeFormComponent("%41", out));
    EXPECT_EQ(out, "A");
}

TEST(OcrServiceHttp, TakesOnlyProperBase64ForThePicture)
{
    QByteArray bytes;
    // "+/8=" is one group of four characters with a single pad, so it decodes to exactly two
    // bytes. This shows that "+" and "/" belong to the alphabet being accepted.
    ASSERT_TRUE(DecodeImageBase64("+/8=", bytes));
    EXPECT_EQ(bytes, QByteArray("\xfb\xff", 2));
    ASSERT_TRUE(DecodeImageBase64("QUJD\r\nREVG", bytes)); // MIME-style line breaks
    EXPECT_EQ(bytes, "ABCDEF");
    // A "+" a client forgot to escape arrives as a space: refused, not silently changed.
    for (const char *bad : {"", " /8=", "QUJ", "QU=D", "QUJD=", "Q===", "QUJ*"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(DecodeImageBase64(bad, bytes));
    }
}

TEST(OcrServiceReplies, AnswersEachKindInItsShapeAndLogsTheRequest)
{
    const QByteArray picture("\x89PNG fake picture", 17);
    QByteArray seen;
    // The stub records the picture it was handed and returns four lines, the last one empty. The
    // empty line is why words_result_num is expected to be 3, not 4.
    const TOcrRecogniser recognise = [&seen](const QByteArray &p, QStringList &lines) {
        seen = p;
        lines = {QStringLiteral("增值税专用发票"), QStringLiteral("发票代码：3100204130"),
                 QStringLiteral("姓名：张三"), QStringLiteral("")};
        return true;
    };
    // The Base64 is percent-encoded as well, so that its "+", "/" and "=" survive form decoding.
    // Otherwise a "+" would arrive as a space and be refused.
    const QByteArray body = "image=" + picture.toBase64().toPercentEncoding();
    // The hash is taken over the decoded picture bytes, not over the Base64 text.
    // reply.imageSha256 must therefore match the hex SHA-256 of picture.
    const QByteArray hash = QCryptographicHash::hash(picture, QCryptographicHash::Sha256).toHex();

    const TOcrHttpRequest basic = parsed(post("/rest/2.0/ocr/v1/general_basic?access_token=tok", body));
    // The last argument, 77, comes back as the reply's log_id.
    const TOcrReply reply = HandleOcrRequest(basic, "tok", recognise, 77);
    EXPECT_EQ(seen, picture);
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.imageSha256, hash);
    const QJsonObject words = json(reply.body);
    EXPECT_EQ(words.value(QStringLiteral("words_result_num")).toInt(), 3);
    EXPECT_EQ(words.value(QStringLiteral("log_id")).toInteger(), 77);
    const QJsonArray lines = words.value(QStringLiteral("words_result")).toArray();
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[1].toObject().value(QStringLiteral("words")).toString(), QStringLiteral("发票代码：3100204130"));

    // The same recogniser lines feed the invoice kind. InvoiceCode is the number after the "发票代码："
    // label, and InvoiceType is the tail of the title line.
    const QJsonObject invoice = json(
        HandleOcrRequest(parsed(post("/rest/2.0/ocr/v1/vat_invoice?access_token=tok", body)), "tok", recognise, 1).body);
    const QJsonObject members = invoice.value(QStringLiteral("words_result")).toObject();
    EXPECT_EQ(members.value(QStringLiteral("InvoiceCode")).toString(), QStringLiteral("3100204130"));
    EXPECT_EQ(members.value(QStringLiteral("InvoiceType")).toString(), QStringLiteral("专用发票"));
    EXPECT_TRUE(members.contains(QStringLiteral("SellerName"))) << "every invoice member is answered";

    // For the card kind, the name comes from the "姓名：张三" line and is answered as a one-element
    // array.
    const QJsonObject card = json(
        HandleOcrRequest(parsed(post("/rest/2.0/ocr/v1/business_card?access_token=tok", body)), "tok", recognise, 1).body);
    const QJsonObject cardMembers = card.value(QStringLiteral("words_result")).toObject();
    EXPECT_EQ(cardMembers.value(QStringLiteral("NAME")).toArray(), QJsonArray{QStringLiteral("张三")});
    // Every member is answered; one not found is an empty list, as the outside service answers.
    EXPECT_EQ(cardMembers.size(), 10);
    EXPECT_EQ(cardMembers.value(QStringLiteral("FAX")), QJsonValue(QJsonArray{}));

    // The log line is JSON holding the path, the query and the picture hash. Headers are [name,
    // value] pairs in arrival order, so post's four headers give four pairs, the second being
    // Authorization with an empty value.
    const QJsonObject log = json(OcrRequestLogLine(basic, reply));
    EXPECT_EQ(log.value(QStringLiteral("path")).toString(), QStringLiteral("/rest/2.0/ocr/v1/general_basic"));
    EXPECT_EQ(log.value(QStringLiteral("query")).toString(), QStringLiteral("access_token=tok"));
    EXPECT_EQ(log.value(QStringLiteral("image_sha256")).toString(), QString::fromLatin1(hash));
    const QJsonArray headers = log.value(QStringLiteral("headers")).toArray();
    ASSERT_EQ(headers.size(), 4);
    EXPECT_EQ(headers[1].toArray(), (QJsonArray{QStringLiteral("Authorization"), QString()}));
}

TEST(OcrServiceReplies, RefusesWithTheServicesErrorObject)
{
    int recognised = 0;
    // The recogniser succeeds only for bytes starting with "PIC", and counts every call so the
    // test can check which refusals happen before recognition.
    const TOcrRecogniser recognise = [&recognised](const QByteArray &p, QStringList &lines) {
        ++recognised;
        lines = {QStringLiteral("x")};
        return p.startsWith("PIC");
    };
    const QByteArray good = "image=" + QByteArray("PICTURE").toBase64().toPercentEncoding();
    const struct {
        const char *what;
        QByteArray request;
        QByteArray serviceToken;
        int status;
        int errorCode;
    } cases[] = {
        {"a wrong token", post("/rest/2.0/ocr/v1/general_basic?access_token=other", good), "tok", 200, 110},
        {"no token", post("/rest/2.0/ocr/v1/general_basic", good), "tok", 200, 110},
        {"an empty token on both sides", post("/rest/2.0/ocr/v1/general_basic?access_token=", good), "", 200, 110},
        {"an unknown kind", post("/rest/2.0/ocr/v1/idcard?access_token=tok", good), "tok", 200, 3},
        {"another path", post("/other?access_token=tok", good), "tok", 404, 3},
        {"a GET", "GET /rest/2.0/ocr/v1/general_basic?access_token=tok HTTP/1.1\r\n\r\n", "tok", 405, 3},
        {"no image field", post("/rest/2.0/ocr/v1/general_basic?access_token=tok", "picture=UElD"), "tok", 200, 216101},
        {"Base64 broken by an unescaped +", post("/rest/2.0/ocr/v1/general_basic?access_token=tok", "image=a+b="), "tok",
         200, 216201},
        {"bytes that are no picture", post("/rest/2.0/ocr/v1/general_basic?access_token=tok", "image=Tk9QRQ%3D%3D"),
         "tok", 200, 216201},
        {"a JSON body", post("/rest/2.0/ocr/v1/general_basic?access_token=tok", "{}", "application/json"), "tok", 200,
         216100},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A refusal may still use HTTP 200. Token errors (110) and form or picture errors (2161xx,
        // 2162xx) are carried in error_code. Only a path outside the service (404) and a method
        // other than POST (405) change the status. An empty token on both sides is still refused.
        const TOcrReply reply = HandleOcrRequest(parsed(c.request), c.serviceToken, recognise, 5);
        EXPECT_EQ(reply.status, c.status);
        const QJsonObject error = json(reply.body);
        EXPECT_EQ(error.value(QStringLiteral("error_code")).toInt(), c.errorCode);
        EXPECT_FALSE(error.value(QStringLiteral("error_msg")).toString().isEmpty());
        // An error reply holds only the error object, never a words_result member.
        EXPECT_FALSE(error.contains(QStringLiteral("words_result")));
    }
    // The token, path, method, content-type, form and Base64 checks all run before recognition. So
    // among these cases only the well-formed Base64 of bytes without the "PIC" start is passed on;
    // the recogniser refuses it, and it is answered with 216201.
    EXPECT_EQ(recognised, 1) << "only the picture that was no picture reached the recogniser";
}

TEST(OcrServiceFields, MakesRecognisedLinesReadable)
{
    const struct {
        QString raw, expected;
    } cases[] = {
        {QStringLiteral(" 发 票 代 码 : 3100204130 "), QStringLiteral("发票代码: 3100204130")},
        {QStringLiteral("2019 年 8 月 28 日"), QStringLiteral("2019年8月28日")},
        {QStringLiteral("John  Smith"), QStringLiteral("John Smith")},
        {QStringLiteral("金额：１２３．５０"), QStringLiteral("金额：123.50")},
    };
    // Spaces between CJK characters are removed, but the space between the colon and the digits is
    // kept. Runs of spaces collapse to one, and full-width digits and full stops become ASCII,
    // while the full-width colon stays.
    for (const auto &c : cases)
        EXPECT_EQ(NormaliseOcrLine(c.raw), c.expected) << c.raw.toStdString();
}

TEST(OcrServiceFields, FindsTheInvoiceMembersByLabelsAndDigitPatterns)
{
    const QStringList lines = {
        QStringLiteral("北京增值税电子普通发票"),
        QStringLiteral("发票代码:011001900211"),
        QStringLiteral("发票号码 : 12345678"),
        QStringLiteral("开票日期：2019年8月5日"),
        QStringLiteral("购买方名称：北京示例科技有限公司 纳税人识别号：91110000"),
        QStringLiteral("销售方：上海样本贸易有限公司"),
        QStringLiteral("金额：1,000.00"),
        QStringLiteral("税额：130.00"),
        QStringLiteral("价税合计（大写）壹仟壹佰叁拾圆整（小写）¥1130.00"),
        QStringLiteral("收款人：张三 复核：王五 开票人：李四"),
    };
    // Worked values: "2019年8月5日" is zero-padded to "2019年08月05日", and "1,000.00" loses its comma.
    // The purchaser's name stops at the space before the taxpayer label. AmountInFiguers is the
    // figure after "¥", and Payee and NoteDrawer are both taken from the single line that holds
    // three labels.
    const QJsonObject m = VatInvoiceMembers(lines);
    const struct {
        const char *member;
        QString value;
    } expected[] = {
        {"InvoiceType", QStringLiteral("电子普通发票")},
        {"InvoiceCode", QStringLiteral("011001900211")},
        {"InvoiceNum", QStringLiteral("12345678")},
        {"InvoiceDate", QStringLiteral("2019年08月05日")},
        {"PurchaserName", QStringLiteral("北京示例科技有限公司")},
        {"SellerName", QStringLiteral("上海样本贸易有限公司")},
        {"TotalAmount", QStringLiteral("1000.00")},
        {"TotalTax", QStringLiteral("130.00")},
        {"AmountInFiguers", QStringLiteral("1130.00")},
        {"Payee", QStringLiteral("张三")},
        {"NoteDrawer", QStringLiteral("李四")},
    };
    for (const auto &e : expected)
        EXPECT_EQ(m.value(QLatin1String(e.member)).toString(), e.value) << e.member;
    // The result has exactly these eleven members, so the "复核" label on the payee line adds no
    // member of its own.
    EXPECT_EQ(m.size(), 11);

    // Without labels: the code by its length, the date written with dashes; the rest empty.
    const QJsonObject bare = VatInvoiceMembers({QStringLiteral("3100204130"), QStringLiteral("2024-6-18")});
    // With no label, a 10-digit number is still taken as the code, and a dashed date is rewritten
    // to the year-month-day form with zero padding. Members that were not found are present as
    // empty strings.
    EXPECT_EQ(bare.value(QStringLiteral("InvoiceCode")).toString(), QStringLiteral("3100204130"));
    EXPECT_EQ(bare.value(QStringLiteral("InvoiceDate")).toString(), QStringLiteral("2024年06月18日"));
    EXPECT_EQ(bare.value(QStringLiteral("InvoiceNum")).toString(), QString());
    EXPECT_EQ(bare.value(QStringLiteral("SellerName")).toString(), QString());
    // A 9-digit number is neither a code nor a number.
    const QJsonObject odd = VatInvoiceMembers({QStringLiteral("发票代码：123456789"), QStringLiteral("发票号码：1234567")});
    // Above, a 10- or 12-digit code and an 8-digit number are accepted. A 9-digit code and a
    // 7-digit number are not, even behind the right labels.
    EXPECT_EQ(odd.value(QStringLiteral("InvoiceCode")).toString(), QString());
    EXPECT_EQ(odd.value(QStringLiteral("InvoiceNum")).toString(), QString());

    // Labels the recogniser read with a character lost or changed.
    const struct {
        QString line;
        const char *member;
        QString value;
    } misread[] = {
        {QStringLiteral("票号码: 01234567"), "InvoiceNum", QStringLiteral("01234567")},
        {QStringLiteral("票日期: 2024年6月18日"), "InvoiceDate", QStringLiteral("2024年06月18日")},
        {QStringLiteral("收坎人: 张三"), "Payee", QStringLiteral("张三")},
        {QStringLiteral("价税合计〈小写 ) : 1130.00"), "AmountInFiguers", QStringLiteral("1130.00")},
        // A colon read as a semicolon leaves no ";" before the party's name.
        {QStringLiteral("购买方;名称;杭州锦程服饰有限公司"), "PurchaserName", QStringLiteral("杭州锦程服饰有限公司")},
        {QStringLiteral("销售方；名称；上海样本贸易有限公司"), "SellerName", QStringLiteral("上海样本贸易有限公司")},
        {QStringLiteral("收款人; 张三"), "Payee", QStringLiteral("张三")},
    };
    // Each misread line is parsed alone. The labels tolerated include ones missing their first
    // character, one with a changed character, an angle bracket for a parenthesis, and ASCII or
    // full-width semicolons in place of colons.
    for (const auto &c : misread)
        EXPECT_EQ(VatInvoiceMembers({c.line}).value(QLatin1String(c.member)).toString(), c.value) << c.member;
}

// A name and a title on one line, the space between them dropped by the engine (or never
// there): the title words at the line's end make the title, and what leads them is the name
// when it looks like one. A title on its own line stays whole, and a line that only holds a
// title word inside it is no title.
TEST(OcrServiceFields, SplitsANameFromTheTitleOnItsLine)
{
    const struct {
        const char *line, *name, *title;
    } cases[] = {
        {"李明销售经理", "李明", "销售经理"},
        {"李明 销售经理", "李明", "销售经理"},
        {"欧阳明华总经理", "欧阳明华", "总经理"},
        {"王芳销售部副经理", "王芳", "销售部副经理"},
        {"赵强技术总监", "赵强", "技术总监"},
        {"John Smith Sales Manager", "John Smith", "Sales Manager"},
        {"销售经理", "", "销售经理"},
        {"General Manager", "", "General Manager"},
        {"浙江杭州办事处销售经理", "", "浙江杭州办事处销售经理"}, // a lead of seven characters: no name
        {"经理室值班", "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        const QJsonObject card = BusinessCardMembers({QString::fromUtf8(c.line)});
        // An empty expectation means the member must be an empty array, not absent, since the card
        // kind always answers every member.
        const auto listed = [](const char *value) {
            return *value ? QJsonArray{QString::fromUtf8(value)} : QJsonArray();
        };
        // In the cases above, a lead of two to four characters counts as a name, while a
        // seven-character lead makes the whole line the title. A title word in the middle of a
        // line, as in "经理室值班", gives neither a name nor a title.
        EXPECT_EQ(card.value(QStringLiteral("NAME")).toArray(), listed(c.name));
        EXPECT_EQ(card.value(QStringLiteral("TITLE")).toArray(), listed(c.title));
    }
}

TEST(OcrServiceFields, SortsBusinessCardLinesIntoMembers)
{
    const QStringList lines = {
        QStringLiteral("李明"),
        QStringLiteral("销售经理"),
        QStringLiteral("杭州示例网络有限公司"),
        QStringLiteral("手机：138 0013 8000"),
        QStringLiteral("电话：0571-88886666"),
        QStringLiteral("传真：0571-88886667"),
        QStringLiteral("邮箱：liming@example.com"),
        QStringLiteral("www.example.com"),
        QStringLiteral("地址：浙江省杭州市西湖区文三路100号"),
        QStringLiteral("邮编：310012"),
        QStringLiteral("13900139000"),
    };
    const QJsonObject m = BusinessCardMembers(lines);
    const struct {
        const char *member;
        QStringList values;
    } expected[] = {
        {"NAME", {QStringLiteral("李明")}},
        {"TITLE", {QStringLiteral("销售经理")}},
        {"COMPANY", {QStringLiteral("杭州示例网络有限公司")}},
        {"MOBILE", {QStringLiteral("13800138000"), QStringLiteral("13900139000")}},
        {"TEL", {QStringLiteral("0571-88886666")}},
        {"FAX", {QStringLiteral("0571-88886667")}},
        {"EMAIL", {QStringLiteral("liming@example.com")}},
        {"URL", {QStringLiteral("www.example.com")}},
        {"ADDR", {QStringLiteral("浙江省杭州市西湖区文三路100号")}},
        {"PC", {QStringLiteral("310012")}},
    };
    for (const auto &e : expected)
        EXPECT_EQ(m.value(QLatin1String(e.member)).toArray(), QJsonArray::fromStringList(e.values)) << e.member;
    // There are exactly ten members, so no line produces a member beyond the ten listed.
    EXPECT_EQ(m.size(), 10);

    // A card without a landline, and one with nothing recognisable: every member still
    // answered, an empty list for each one not found.
    const struct {
        QStringList lines;
        QStringList empty;
    } partial[] = {
        {{QStringLiteral("王芳"), QStringLiteral("手机：13900139000")},
         {QStringLiteral("TITLE"), QStringLiteral("COMPANY"), QStringLiteral("TEL"), QStringLiteral("FAX"),
          QStringLiteral("URL"), QStringLiteral("EMAIL"), QStringLiteral("ADDR"), QStringLiteral("PC")}},
        {{QStringLiteral("~~~"), QString()},
         {QStringLiteral("NAME"), QStringLiteral("TITLE"), QStringLiteral("COMPANY"), QStringLiteral("MOBILE"),
          QStringLiteral("TEL"), QStringLiteral("FAX"), QStringLiteral("URL"), QStringLiteral("EMAIL"),
          QStringLiteral("ADDR"), QStringLiteral("PC")}},
    };
    for (const auto &p : partial) {
        SCOPED_TRACE(p.lines.join(u'|').toStdString());
        const QJsonObject card = BusinessCardMembers(p.lines);
        // Even for lines with nothing recognisable, all ten members are present, and each one that
        // was not found is an empty array.
        EXPECT_EQ(card.size(), 10);
        for (auto it = card.constBegin(); it != card.constEnd(); ++it) {
            // ASSERT stops the whole test at the first member that is not an array, because the
            // emptiness check after it would be meaningless.
            ASSERT_TRUE(it.value().isArray()) << it.key().toStdString();
            EXPECT_EQ(it.value().toArray().isEmpty(), p.empty.contains(it.key())) << it.key().toStdString();
        }
    }
}
