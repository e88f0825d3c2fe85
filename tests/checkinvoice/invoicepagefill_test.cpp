// The fill rules of the invoice verification screen over fake pages (no browser): which
// value an input identifier or name gets, text inputs before number inputs, frames in
// order, and the flags that keep a reloaded page from getting a value twice. Also the
// site rule that keeps the embedded browser on the bureau's site.
#include "checkinvoice/invoicepagefill.h"

#include <QUrl>
#include <gtest/gtest.h>

namespace {

InvoicePropertyRecordType Invoice()
{
    InvoicePropertyRecordType invoice;
    invoice.InvoiceCode = QStringLiteral("044002410011");
    invoice.InvoiceNo = QStringLiteral("01356892");
    invoice.InvoiceAmount = *TCurrency::fromString(u"1130.5");
    invoice.InvoiceDate = TDateTimeValue::fromDateTime(2024, 6, 9, 15, 30);
    invoice.TaxpayerID = QStringLiteral("91330100MA27XYZ12K");
    invoice.Payer = QStringLiteral("杭州衣之家服饰有限公司");
    return invoice;
}

// Every invoice field gets its own identifier column. setAll goes into SetAllHtmlID, which the
// fill tests below show makes every matching input, on every load, get a value instead of only the
// first one.
TTaxBureauPage Bureau(bool setAll = false)
{
    TTaxBureauPage bureau;
    bureau.InvoiceCodeHtmlID = QStringLiteral("fpdm");
    bureau.InvoiceNoHtmlID = QStringLiteral("fphm");
    bureau.TaxpayerIDHtmlID = QStringLiteral("nsrsbh");
    bureau.PayerHtmlID = QStringLiteral("fkf");
    bureau.InvoiceDateHtmlID = QStringLiteral("kprq");
    bureau.InvoiceAmountHtmlID = QStringLiteral("kjje");
    bureau.SetAllHtmlID = setAll;
    return bureau;
}

// Text builds the tag as "INPUT" and Number builds it as "input", so filling either one shows that
// the tag is compared without letter case.
TPageInput Text(const char *id, const char *name = "")
{
    return {QStringLiteral("INPUT"), QStringLiteral("text"), QLatin1String(id), QLatin1String(name)};
}
TPageInput Number(const char *id, const char *name = "")
{
    return {QStringLiteral("input"), QStringLiteral("number"), QLatin1String(id), QLatin1String(name)};
}
// The leading true marks a document that may be filled; OtherOrigin's false is what makes
// FillInvoicePage pass over that frame, even though its input list is empty anyway.
TPageDocument Document(QList<TPageInput> inputs)
{
    return {true, std::move(inputs)};
}
TPageDocument OtherOrigin()
{
    return {false, {}};
}

// "document.input=value" per write, in order: easy to read in a failure.
QStringList Shown(const QList<TPageInputWrite> &writes)
{
    QStringList out;
    // Both numbers are positions: "2.1=..." is the second input of the third document in the list
    // handed to FillInvoicePage.
    for (const TPageInputWrite &w : writes)
        out << QStringLiteral("%1.%2=%3").arg(w.document).arg(w.input).arg(w.value);
    return out;
}

} // namespace

// An identifier matches a column when it begins with that column's text, letters compared exactly,
// so "xfpdm" and "FPDM" get nothing. The empty identifier and an unknown one also get nothing.
TEST(InvoiceValueForHtmlID, TheFirstMatchingLineGivesItsValueFormattedAsThePageWantsIt)
{
    const struct {
        const char *id;
        QString value;
    } cases[] = {
        {"fpdm", QStringLiteral("044002410011")},
        {"fpdm_confirm", QStringLiteral("044002410011")}, // the column is the start of the identifier
        {"FPDM", QString()},                              // compared with letter case
        {"xfpdm", QString()},
        {"fphm", QStringLiteral("01356892")},
        {"nsrsbh", QStringLiteral("91330100MA27XYZ12K")},
        {"fkf", QStringLiteral("杭州衣之家服饰有限公司")},
        {"kprq", QStringLiteral("2024-06-09")}, // the day only
        {"kjje", QStringLiteral("1130.5")},
        {"", QString()},
        {"yzm", QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id);
        // A fresh flag record for each case: a matched line sets its flag, which would make the
        // same identifier fall through in the next case.
        InvoiceTagSettingRecordType flags;
        EXPECT_EQ(InvoiceValueForHtmlID(QLatin1String(c.id), Bureau(), Invoice(), flags), c.value);
    }
}

// The lines are tried in a fixed order, code before number, and the first unused one whose column
// begins the identifier wins.
TEST(InvoiceValueForHtmlID, AnUsedLineStepsAsideForTheNextOneAndEmptyColumnsNeverMatch)
{
    // "fp" starts both the code's and the number's identifiers: the code line comes first.
    TTaxBureauPage bureau;
    bureau.InvoiceCodeHtmlID = QStringLiteral("fp");
    bureau.InvoiceNoHtmlID = QStringLiteral("fphm");
    InvoiceTagSettingRecordType flags;
    // Trace: "fphm" begins with "fp", so the code line answers first and sets only its own flag.
    EXPECT_EQ(InvoiceValueForHtmlID(QStringLiteral("fphm"), bureau, Invoice(), flags), QStringLiteral("044002410011"));
    EXPECT_TRUE(flags.InvoiceCode);
    EXPECT_FALSE(flags.InvoiceNo);
    // The code line is now used, so it steps aside and "fphm" reaches the number line.
    EXPECT_EQ(InvoiceValueForHtmlID(QStringLiteral("fphm"), bureau, Invoice(), flags), QStringLiteral("01356892"));
    // Both lines are used and no other column matches, so an empty string comes back instead of a
    // repeated value.
    EXPECT_EQ(InvoiceValueForHtmlID(QStringLiteral("fphm"), bureau, Invoice(), flags), QString());
    // No column for the payer, date or amount: nothing matches them, no flag moves.
    EXPECT_EQ(InvoiceValueForHtmlID(QStringLiteral("kprq"), bureau, Invoice(), flags), QString());
    // Every identifier begins with the empty string, yet an empty column is not taken as a prefix,
    // so nothing matched and no flag was set.
    EXPECT_FALSE(flags.Payer || flags.InvoiceDate || flags.InvoiceAmount || flags.TaxpayerID);
}

// One top document per case: without SetAllHtmlID only the first input per value is written. An
// input whose identifier yields nothing is tried by its name. Number inputs are written only when
// no text input in that document got a value. Only INPUT tags of type text or number count, the
// type compared without letter case.
TEST(FillInvoicePage, OnePassOverOneDocument)
{
    const struct {
        const char *what;
        bool setAll;
        QList<TPageInput> inputs;
        QStringList writes;
    } cases[] = {
        {"two inputs share the code's prefix: only the first", false, {Text("fpdm"), Text("fpdm_again")},
         {"0.0=044002410011"}},
        {"every matching input when the bureau says so", true, {Text("fpdm"), Text("fpdm_again")},
         {"0.0=044002410011", "0.1=044002410011"}},
        {"the name when the identifier gives nothing", false,
         {Text("", "fphm"), Text("date1", "kprq"), Text("remark", "remark")}, {"0.0=01356892", "0.1=2024-06-09"}},
        {"a used identifier falls back to the name", false, {Text("fpdm"), Text("fpdm2", "fphm")},
         {"0.0=044002410011", "0.1=01356892"}},
        {"text inputs filled: number inputs wait", false, {Number("kjje"), Text("fpdm")}, {"0.1=044002410011"}},
        {"only number inputs: they are filled", false, {Number("fphm"), Number("kjje")},
         {"0.0=01356892", "0.1=1130.5"}},
        {"other tags and types are no inputs to fill", false,
         {{QStringLiteral("SELECT"), QStringLiteral("text"), QStringLiteral("fpdm"), QString()},
          {QStringLiteral("INPUT"), QStringLiteral("hidden"), QStringLiteral("fpdm"), QString()},
          {QStringLiteral("input"), QStringLiteral("Text"), QStringLiteral("fphm"), QString()}},
         {"0.2=01356892"}},
        {"nothing to fill", false, {Text("yzm"), Number("count")}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        InvoiceTagSettingRecordType flags;
        // Each case starts from clear flags, so only the rules inside a single pass are checked
        // here.
        EXPECT_EQ(Shown(FillInvoicePage({Document(c.inputs)}, Bureau(c.setAll), Invoice(), flags)), c.writes);
    }
}

// The first document is the top page and the rest are its frames in list order. A frame is tried
// only while every document before it wrote nothing. Frames marked as another origin are passed
// over, and the walk stops at the first document with any write.
TEST(FillInvoicePage, FramesAreTriedInOrderOnlyWhenTheTopDocumentGotNothing)
{
    const struct {
        const char *what;
        QList<TPageDocument> page;
        QStringList writes;
    } cases[] = {
        {"the top document filled: frames untouched",
         {Document({Text("fpdm")}), Document({Text("fphm")})},
         {"0.0=044002410011"}},
        {"another origin's frame is skipped; the walk stops at the first frame filled",
         {Document({Text("yzm")}), OtherOrigin(), Document({Text("fpdm"), Text("fphm")}), Document({Text("kprq")})},
         {"2.0=044002410011", "2.1=01356892"}},
        {"a frame of number inputs only counts as filled",
         {Document({}), Document({Text("yzm")}), Document({Number("kjje")}), Document({Text("fpdm")})},
         {"2.0=1130.5"}},
        {"no frames, nothing filled", {Document({Text("yzm")})}, {}},
        {"no document at all", {}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        InvoiceTagSettingRecordType flags;
        // An empty document or one with no matching input counts as unfilled; an empty page list
        // gives no writes and no error.
        EXPECT_EQ(Shown(FillInvoicePage(c.page, Bureau(), Invoice(), flags)), c.writes);
    }
}

TEST(FillInvoicePage, ALoadedAgainPageGetsOnlyWhatItHasNotHadUnlessTheBureauSaysEveryTime)
{
    // The second load repeats the first load's two inputs and adds two, so the flags decide which
    // ones are written again.
    const QList<TPageDocument> first{Document({Text("fpdm"), Text("fkf")})};
    const QList<TPageDocument> second{Document({Text("fpdm"), Text("fkf"), Text("fphm"), Text("nsrsbh")})};
    {
        SCOPED_TRACE("each value once per screen, the payer too");
        InvoiceTagSettingRecordType flags; // the screen's, across loads
        EXPECT_EQ(Shown(FillInvoicePage(first, Bureau(), Invoice(), flags)),
                  (QStringList{"0.0=044002410011", "0.1=杭州衣之家服饰有限公司"}));
        // The code and payer flags are still set from the first load, so only the number and
        // taxpayer inputs, at positions 2 and 3, get values.
        EXPECT_EQ(Shown(FillInvoicePage(second, Bureau(), Invoice(), flags)),
                  (QStringList{"0.2=01356892", "0.3=91330100MA27XYZ12K"}));
        // Every flag is now set, so loading the same page once more writes nothing.
        EXPECT_EQ(Shown(FillInvoicePage(second, Bureau(), Invoice(), flags)), QStringList());
    }
    {
        SCOPED_TRACE("every load when the bureau says so");
        InvoiceTagSettingRecordType flags;
        // The first load's writes are discarded; it only runs so that the flags it sets can be
        // seen to be ignored.
        FillInvoicePage(first, Bureau(true), Invoice(), flags);
        // With SetAllHtmlID the flags hold nothing back: all four inputs are written again, in
        // page order.
        EXPECT_EQ(Shown(FillInvoicePage(second, Bureau(true), Invoice(), flags)),
                  (QStringList{"0.0=044002410011", "0.1=杭州衣之家服饰有限公司", "0.2=01356892",
                               "0.3=91330100MA27XYZ12K"}));
    }
}

// SiteOfHost lower-cases the host and drops a trailing dot before keeping its registrable domain.
// A host that is itself a suffix, an address or a single label comes back whole.
TEST(TaxBureauSite, TheBrowserStaysOnTheRegistrableDomainOfTheTableAddress)
{
    const struct {
        const char *host;
        const char *site;
    } sites[] = {
        {"inv-veri.chinatax.gov.cn", "chinatax.gov.cn"},
        {"INV-VERI.ChinaTax.gov.cn.", "chinatax.gov.cn"},
        {"chinatax.gov.cn", "chinatax.gov.cn"},
        {"www.example.org", "example.org"},
        {"gov.cn", "gov.cn"},
        {"127.0.0.1", "127.0.0.1"},
        {"localhost", "localhost"},
    };
    for (const auto &s : sites)
        EXPECT_EQ(SiteOfHost(QLatin1String(s.host)), QLatin1String(s.site)) << s.host;
    // A host of thousands of labels, as a hostile page may link to, is read like any other (its
    // cost grows with its length: bench/sitehost_bench).
    QString many;
    for (int i = 0; i < 8000; ++i)
        many += QStringLiteral("x.");
    // The label count does not change the answer: the same registrable domain comes out as for a
    // short host.
    EXPECT_EQ(SiteOfHost(many + QStringLiteral("chinatax.gov.cn")), QStringLiteral("chinatax.gov.cn"));
    // With an unknown last label, the last two labels are kept, as for any ordinary domain.
    EXPECT_EQ(SiteOfHost(many + QStringLiteral("example.invalidtld")), QStringLiteral("example.invalidtld"));

    // Links are compared with the table's address by site only, so a subdomain or a change from
    // https to http stays in.
    const QUrl home(QStringLiteral("https://inv-veri.chinatax.gov.cn/index.html"));
    const struct {
        const char *address;
        bool same;
    } links[] = {
        {"https://inv-veri.chinatax.gov.cn/result.html", true},
        {"http://www.chinatax.gov.cn/help.html", true},
        {"https://chinatax.gov.cn.example.org/index.html", false},
        {"https://www.example.org/", false},
        {"https://gov.cn/", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
    };
    // A lookalike host whose registrable domain is elsewhere, a bare suffix, and non-web schemes
    // such as file or javascript all count as another site.
    for (const auto &l : links)
        EXPECT_EQ(IsSameSite(QUrl(QLatin1String(l.address)), home), l.same) << l.address;
    // The two names of this machine are two sites.
    EXPECT_FALSE(IsSameSite(QUrl(QStringLiteral("http://localhost:8080/a")), QUrl(QStringLiteral("http://127.0.0.1:8080/"))));
    EXPECT_TRUE(IsSameSite(QUrl(QStringLiteral("http://127.0.0.1:9/a")), QUrl(QStringLiteral("http://127.0.0.1:8080/"))));
    // Only http and https count as web addresses, even on the bureau's own host.
    EXPECT_FALSE(IsWebAddress(QUrl(QStringLiteral("ftp://inv-veri.chinatax.gov.cn/"))));
}
