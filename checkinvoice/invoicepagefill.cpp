/*
 * Turns the page-reading script's JSON into documents of inputs, picks the invoice value each
 * input gets, and decides whether two addresses are on one site. ReadPageDocuments feeds
 * FillInvoicePage, which tries the top-level document and then the frames through
 * FillPageDocument, which asks InvoiceValueForHtmlID for each input. The caller's flags are shared
 * by all of these and across passes, so a value is given once unless the bureau row sets
 * SetAllHtmlID. SiteOfHost compares registrable domains using a public-suffix list loaded once per
 * process.
 */
#include "checkinvoice/invoicepagefill.h"

#include "foundation/datefunctions.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QHostAddress>
#include <QSet>
#include <QUrl>

#include <algorithm>
#include <vector>

// ---- the page as read ----------------------------------------------------------------------

QList<TPageDocument> ReadPageDocuments(const QString &reading, QString *html)
{
    // Text that is not a JSON object parses to an empty object, so a broken reading gives no
    // documents and empty html instead of an error.
    const QJsonObject page = QJsonDocument::fromJson(reading.toUtf8()).object();
    if (html)
        *html = page.value(QLatin1String("html")).toString();
    QList<TPageDocument> documents;
    for (const QJsonValue &d : page.value(QLatin1String("documents")).toArray()) {
        const QJsonObject document = d.toObject();
        TPageDocument read;
        // A missing "readable" key reads as false here, so such a document is never filled,
        // whatever the struct's default.
        read.readable = document.value(QLatin1String("readable")).toBool();
        for (const QJsonValue &i : document.value(QLatin1String("inputs")).toArray()) {
            const QJsonObject input = i.toObject();
            read.inputs.append({input.value(QLatin1String("tag")).toString(),
                                input.value(QLatin1String("type")).toString(),
                                input.value(QLatin1String("id")).toString(),
                                input.value(QLatin1String("name")).toString()});
        }
        // Every document is kept, readable or not, so its position here is the document number a
        // write will carry.
        documents.append(read);
    }
    return documents;
}

// ---- the values and the fill pass -----------------------------------------------------------

QString InvoiceValueForHtmlID(const QString &idOrName, const TTaxBureauPage &bureau,
                              const InvoicePropertyRecordType &invoice, InvoiceTagSettingRecordType &flags)
{
    if (idOrName.isEmpty())
        return {};
    // The prefix and the flag are bound by reference, so setting line.flag below sets the caller's
    // flag itself.
    const struct {
        const QString &start;
        bool &flag;
        QString value;
    } lines[] = {
        {bureau.InvoiceCodeHtmlID, flags.InvoiceCode, invoice.InvoiceCode},
        {bureau.InvoiceNoHtmlID, flags.InvoiceNo, invoice.InvoiceNo},
        {bureau.TaxpayerIDHtmlID, flags.TaxpayerID, invoice.TaxpayerID},
        {bureau.PayerHtmlID, flags.Payer, invoice.Payer},
        {bureau.InvoiceDateHtmlID, flags.InvoiceDate, DateToYMDText(invoice.InvoiceDate)},
        {bureau.InvoiceAmountHtmlID, flags.InvoiceAmount, invoice.InvoiceAmount.toString()},
    };
    // Order decides overlaps. Example: code prefix "inv" and number prefix "invNo"; the id
    // "invNo1" first gets the invoice code, and once that flag is set, the next call with the same
    // id falls through to the number line.
    for (const auto &line : lines) {
        if (line.start.isEmpty() || !idOrName.startsWith(line.start, Qt::CaseSensitive))
            continue;
        if (!bureau.SetAllHtmlID && line.flag)
            continue;
        // The flag is set even when the invoice value is empty; the caller then sees an empty
        // string, the same as no match.
        line.flag = true;
        return line.value;
    }
    return {};
}

bool FillPageDocument(const TPageDocument &document, int documentIndex, const QString &wantedType,
                      const TTaxBureauPage &bureau, const InvoicePropertyRecordType &invoice,
                      InvoiceTagSettingRecordType &flags, QList<TPageInputWrite> &writes)
{
    if (!document.readable)
        return false;
    bool filled = false;
    const QString type = wantedType.toUpper();
    for (int i = 0; i < document.inputs.size(); ++i) {
        const TPageInput &input = document.inputs[i];
        if (input.tag.toUpper() != QLatin1String("INPUT") || input.type.toUpper() != type)
            continue;
        // An id whose value was already given returns empty, so the name gets its chance to fill
        // the same input.
        QString value = InvoiceValueForHtmlID(input.id, bureau, invoice, flags);
        if (value.isEmpty())
            value = InvoiceValueForHtmlID(input.name, bureau, invoice, flags);
        if (value.isEmpty())
            continue;
        // i counts every input of the document, of any tag or type, so the browser side finds the
        // element again by position.
        writes.append({documentIndex, i, value});
        filled = true;
    }
    return filled;
}

QList<TPageInputWrite> FillInvoicePage(const QList<TPageDocument> &documents, const TTaxBureauPage &bureau,
                                       const InvoicePropertyRecordType &invoice,
                                       InvoiceTagSettingRecordType &flags)
{
    QList<TPageInputWrite> writes;
    // Because || short-circuits, number inputs of a document are tried only when none of its text
    // inputs was filled.
    const auto fill = [&](int index) {
        const TPageDocument &document = documents[index];
        return FillPageDocument(document, index, QStringLiteral("TEXT"), bureau, invoice, flags, writes) ||
               FillPageDocument(document, index, QStringLiteral("NUMBER"), bureau, invoice, flags, writes);
    };
    if (documents.isEmpty() || fill(0))
        return writes;
    // Example: the top document fills nothing, frame 1 is unreadable, frame 2 fills; the writes
    // are frame 2's alone and frame 3 is never tried.
    for (int frame = 1; frame < documents.size(); ++frame)
        if (fill(frame))
            break;
    return writes;
}

// ---- the site rule --------------------------------------------------------------------------

namespace {

struct TPublicSuffixes {
    QSet<QString> rules;      // "gov.cn"
    QSet<QString> wildcards;  // "*.ck" kept as "ck"
    QSet<QString> exceptions; // "!www.ck" kept as "www.ck"
    qsizetype longest = 0;    // the longest entry of the three: no longer suffix can be one
};

// The public-suffix list the system ships (Debian: package publicsuffix); without it a
// short list of the suffixes the bureaus' addresses use, so "chinatax.gov.cn" stays one site.
TPublicSuffixes LoadPublicSuffixes()
{
    TPublicSuffixes list;
    QFile file(QStringLiteral("/usr/share/publicsuffix/public_suffix_list.dat"));
    if (file.open(QIODevice::ReadOnly)) {
        while (!file.atEnd()) {
            const QString line = QString::fromUtf8(file.readLine()).trimmed();
            if (line.isEmpty() || line.startsWith(QLatin1String("//")))
                continue;
            // Only the text before the first space or tab is the rule, lower-cased to match the
            // lower-cased host.
            const QString rule = line.section(u' ', 0, 0).section(u'\t', 0, 0).toLower();
            if (rule.startsWith(QLatin1String("*.")))
                list.wildcards.insert(rule.mid(2));
            else if (rule.startsWith(u'!'))
                list.exceptions.insert(rule.mid(1));
            else
                list.rules.insert(rule);
        }
    }
    // The short list is used when the file is missing or unreadable, and also when it held only
    // wildcard or exception lines.
    if (list.rules.isEmpty())
        for (const char *rule : {"cn", "com.cn", "net.cn", "org.cn", "gov.cn", "edu.cn", "ac.cn", "com", "net",
                                 "org", "gov", "edu", "hk", "com.hk", "tw", "com.tw"})
            list.rules.insert(QLatin1String(rule));
    for (const QSet<QString> *set : {&list.rules, &list.wildcards, &list.exceptions})
        for (const QString &entry : *set)
            list.longest = std::max(list.longest, entry.size());
    return list;
}

const TPublicSuffixes &PublicSuffixes()
{
    // The function-local static is built once, on first use, and C++ makes that initialisation
    // thread-safe.
    static const TPublicSuffixes list = LoadPublicSuffixes();
    return list;
}

} // namespace

QString SiteOfHost(const QString &hostText)
{
    QString host = hostText.toLower();
    while (host.endsWith(u'.'))
        host.chop(1);
    // Empty hosts, IPv4 or IPv6 address text and single-label names are their own site.
    if (host.isEmpty() || QHostAddress().setAddress(host) || !host.contains(u'.'))
        return host;
    const TPublicSuffixes &list = PublicSuffixes();
    // Where each label starts. Only the suffixes no longer than the list's longest entry are
    // looked up, so a host of thousands of labels costs what its length does, not its square.
    std::vector<qsizetype> starts{0};
    // For "a.b.gov.cn" starts becomes 0, 2, 4, 8: the suffixes "a.b.gov.cn", "b.gov.cn", "gov.cn"
    // and "cn".
    for (qsizetype at = host.indexOf(u'.'); at >= 0; at = host.indexOf(u'.', at + 1))
        starts.push_back(at + 1);
    const int n = int(starts.size());
    const auto suffix = [&](int label) { return QStringView(host).mid(starts[size_t(label)]); };
    const auto listed = [&](const QSet<QString> &set, int label) {
        return suffix(label).size() <= list.longest && set.contains(suffix(label).toString());
    };
    // Labels are tried from the left, so the longest listed suffix wins. Example: "a.b.gov.cn"
    // with "gov.cn" and "cn" listed: i = 2 finds "gov.cn" and the site is suffix(1), "b.gov.cn".
    for (int i = 0; i < n; ++i) {
        if (listed(list.exceptions, i))
            return suffix(i).toString(); // the suffix is one label shorter than the exception
        // A wildcard stored as "ck" makes any single label over "ck" a suffix, so label i is one
        // when the suffix from label i + 1 is a wildcard entry.
        const bool isSuffix = listed(list.rules, i) || (i + 1 < n && listed(list.wildcards, i + 1));
        if (isSuffix)
            return i == 0 ? host : suffix(i - 1).toString();
    }
    // Any unlisted top-level label is a suffix of its own.
    return n >= 2 ? suffix(n - 2).toString() : host;
}

bool IsWebAddress(const QUrl &url)
{
    // Anything but http or https, and any address without a host, is refused.
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

bool IsSameSite(const QUrl &a, const QUrl &b)
{
    return IsWebAddress(a) && IsWebAddress(b) && SiteOfHost(a.host()) == SiteOfHost(b.host());
}
