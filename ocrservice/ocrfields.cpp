/*
 * Turns the text lines a recogniser read from a picture into the JSON members of three kinds of
 * OCR reply. NormaliseOcrLine first maps full-width characters to plain ones and removes spaces
 * beside Chinese characters, so the regular expressions see one spelling. GeneralBasicWords passes
 * lines through almost unchanged. VatInvoiceMembers and BusinessCardMembers find labels with
 * afterLabel and read the text after each, then fall back to the shape of unlabelled text. An
 * invoice keeps the first value found for each member, a card keeps each distinct value, and
 * members never found come back empty.
 */
#include "ocrservice/ocrfields.h"

#include <QMap>
#include <QRegularExpression>

namespace {

// Counts as Chinese for spacing: the ranges from CJK radicals through the unified ideographs, the
// compatibility ideographs, CJK punctuation and the full-width forms.
bool isCjk(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x2E80 && u <= 0x9FFF) || (u >= 0xF900 && u <= 0xFAFF) || (u >= 0x3000 && u <= 0x303F) ||
           (u >= 0xFF00 && u <= 0xFFEF);
}

// The text after the first of the labels, without the colon and spaces that follow it;
// `found` tells whether a label was there.
QString afterLabel(const QString &line, const QStringList &labels, bool *found = nullptr)
{
    // Labels are tried in list order, and the first one present anywhere in the line wins even if
    // a later label occurs earlier. Matching ignores case and also finds a label inside a longer
    // word.
    for (const QString &label : labels) {
        const qsizetype at = line.indexOf(label, 0, Qt::CaseInsensitive);
        if (at < 0)
            continue;
        QString rest = line.mid(at + label.size());
        qsizetype i = 0;
        // The recogniser reads the colon after a label also as a semicolon.
        while (i < rest.size() && (rest[i] == u':' || rest[i] == u'：' || rest[i] == u';' || rest[i] == u'；' ||
                                   rest[i].isSpace() || rest[i] == u'.'))
            ++i;
        if (found)
            *found = true;
        // Example: "发票代码：  12" with label "发票代码" skips the colon and spaces and returns "12". A
        // label with nothing after it returns empty text with found true.
        return rest.mid(i).trimmed();
    }
    if (found)
        *found = false;
    return {};
}

QString firstMatch(const QString &text, const QRegularExpression &re, int group = 0)
{
    const QRegularExpressionMatch m = re.match(text);
    return m.hasMatch() ? m.captured(group) : QString();
}

// An amount written with a decimal point, thousands separators dropped; empty when none.
QString amountIn(const QString &text)
{
    // One or two decimals are required: "1,234.50" gives "1234.50", while "1234" gives nothing.
    static const QRegularExpression re(QStringLiteral("(\\d[\\d,]*\\.\\d{1,2})"));
    QString value = firstMatch(text, re, 1);
    value.remove(u',');
    return value;
}

QString twoDigits(const QString &digits)
{
    // Only one digit is padded, so "5" becomes "05" and two digits pass unchanged.
    return digits.size() == 1 ? QStringLiteral("0") + digits : digits;
}

QString invoiceDateIn(const QString &text)
{
    static const QRegularExpression cjk(QStringLiteral("(\\d{4})年(\\d{1,2})月(\\d{1,2})日?"));
    static const QRegularExpression dashed(QStringLiteral("(\\d{4})[-./](\\d{1,2})[-./](\\d{1,2})"));
    // The Chinese form is tried first, and its final 日 is optional. Either form gives year年MM月DD日,
    // so month "5" and day "7" become "05月07日".
    for (const QRegularExpression *re : {&cjk, &dashed}) {
        const QRegularExpressionMatch m = re->match(text);
        if (m.hasMatch())
            return m.captured(1) + u'年' + twoDigits(m.captured(2)) + u'月' + twoDigits(m.captured(3)) + u'日';
    }
    return {};
}

QString digitsOnly(const QString &text)
{
    QString out;
    // Keeps every character QChar::isDigit accepts, so a number written with spaces or dashes
    // comes back as one run of digits.
    for (QChar c : text)
        if (c.isDigit())
            out += c;
    return out;
}

// A name after its label, cut at the next label of the same line.
QString nameAfter(const QString &line, const QStringList &labels)
{
    bool found = false;
    // found comes from the party label, not from 名称, so a line without the party label never
    // yields a name.
    QString rest = afterLabel(line, labels, &found);
    if (!found)
        return {};
    // "购买方名称：..." and "购买方：名称：..." both name the party.
    bool named = false;
    // 名称 is searched for anywhere in the rest, so in "购买方：名称：X" the name starts after the second
    // label.
    const QString afterName = afterLabel(rest, {QStringLiteral("名称")}, &named);
    if (named)
        rest = afterName;
    // Cutting at the next known label keeps a line with several fields to the name alone: "购买方名称：X
    // 纳税人识别号：Y" gives "X".
    static const QRegularExpression nextLabel(QStringLiteral("(纳税人识别号|地址|开户行|密码区|销售方|购买方)"));
    const QRegularExpressionMatch m = nextLabel.match(rest);
    if (m.hasMatch())
        rest = rest.left(m.capturedStart());
    return rest.trimmed();
}

} // namespace

QString NormaliseOcrLine(const QString &line)
{
    QString text;
    text.reserve(line.size());
    for (QChar c : line) {
        const char16_t u = c.unicode();
        // First pass: the ideographic space becomes ' ', and full-width digits, Latin letters and
        // the full stop become ASCII. For example U+FF41 gives 'a', because 0xFF41 − 0xFF21 = 32
        // past 'A'.
        if (u == 0x3000)
            text += u' ';
        else if (u >= 0xFF10 && u <= 0xFF19) // full-width digits
            text += QChar(u - 0xFF10 + '0');
        else if ((u >= 0xFF21 && u <= 0xFF3A) || (u >= 0xFF41 && u <= 0xFF5A)) // full-width letters
            text += QChar(u - 0xFF21 + 'A');
        else if (u == 0xFF0E)
            text += u'.';
        else
            text += c;
    }
    QString out;
    out.reserve(text.size());
    // Second pass: each run of whitespace is handled as a whole, from i to the first non-space j.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isSpace()) {
            qsizetype j = i;
            while (j < text.size() && text[j].isSpace())
                ++j;
            // A run is dropped when either neighbour is Chinese, at the start (out still empty)
            // and at the end (j reaches the size); otherwise it becomes one space. "Tel  010"
            // gives "Tel 010", while "电话 010" loses its space.
            const bool betweenCjk = i > 0 && j < text.size() && (isCjk(text[i - 1]) || isCjk(text[j]));
            if (!betweenCjk && !out.isEmpty() && j < text.size())
                out += u' ';
            // Setting i to j - 1 makes the loop's ++i land on the first character after the run.
            i = j - 1;
            continue;
        }
        out += text[i];
    }
    return out.trimmed();
}

// Each non-blank line becomes one {"words": text} object in line order, trimmed but not
// normalised.
QJsonArray GeneralBasicWords(const QStringList &lines)
{
    QJsonArray words;
    for (const QString &line : lines) {
        const QString text = line.trimmed();
        if (!text.isEmpty())
            words.append(QJsonObject{{QStringLiteral("words"), text}});
    }
    return words;
}

QJsonObject VatInvoiceMembers(const QStringList &rawLines)
{
    QStringList lines;
    for (const QString &line : rawLines)
        lines << NormaliseOcrLine(line);

    QString type, code, number, date, amount, tax, total, purchaser, seller, payee, drawer;
    // The lookarounds stop a number being cut out of a longer digit run, so an 11-digit run
    // matches neither 10 nor 12.
    static const QRegularExpression tenOrTwelve(QStringLiteral("(?<!\\d)(\\d{12}|\\d{10})(?!\\d)"));
    static const QRegularExpression eightOrTwenty(QStringLiteral("(?<!\\d)(\\d{20}|\\d{8})(?!\\d)"));
    // Every line is checked for every member. A member is filled only while it is still empty, so
    // the first non-empty value stays. Each afterLabel call resets found.
    for (const QString &line : lines) {
        bool found = false;
        // The title line mentions 发票 but not 代码 or 号码, which rules out the code and number label
        // lines. A title with neither 专用 nor 普通 leaves the type empty for a later line.
        if (type.isEmpty() && line.contains(QStringLiteral("发票")) && !line.contains(QStringLiteral("代码")) &&
            !line.contains(QStringLiteral("号码"))) {
            const bool electronic = line.contains(QStringLiteral("电子"));
            if (line.contains(QStringLiteral("专用")))
                type = electronic ? QStringLiteral("电子专用发票") : QStringLiteral("专用发票");
            else if (line.contains(QStringLiteral("普通")))
                type = electronic ? QStringLiteral("电子普通发票") : QStringLiteral("普通发票");
        }
        const QString codeText = afterLabel(line, {QStringLiteral("发票代码"), QStringLiteral("代码")}, &found);
        if (found && code.isEmpty())
            code = firstMatch(codeText, tenOrTwelve, 1);
        const QString numText = afterLabel(line, {QStringLiteral("发票号码"), QStringLiteral("号码")}, &found);
        if (found && number.isEmpty())
            number = firstMatch(numText, eightOrTwenty, 1);
        const QString dateText = afterLabel(line, {QStringLiteral("开票日期"), QStringLiteral("日期")}, &found);
        if (found && date.isEmpty())
            date = invoiceDateIn(dateText);
        const QString totalText =
            afterLabel(line, {QStringLiteral("小写"), QStringLiteral("价税合计")}, &found);
        // A line with 小写 or 价税合计 is never read for 金额 or 税额, even once total is set, because the
        // else branch needs found to be false.
        if (found && total.isEmpty()) {
            total = amountIn(totalText);
        } else if (!found) {
            // "金额" and "税额" of the totals line; "价税合计" lines are taken above.
            const QString amountText = afterLabel(line, {QStringLiteral("金额")}, &found);
            if (found && amount.isEmpty())
                amount = amountIn(amountText);
            const QString taxText = afterLabel(line, {QStringLiteral("税额")}, &found);
            if (found && tax.isEmpty())
                tax = amountIn(taxText);
        }
        if (purchaser.isEmpty())
            purchaser = nameAfter(line, {QStringLiteral("购买方"), QStringLiteral("购方")});
        if (seller.isEmpty())
            seller = nameAfter(line, {QStringLiteral("销售方"), QStringLiteral("销方")});
        // The middle character of "收款人" is the one the recogniser misreads most.
        static const QRegularExpression payeeLabel(QStringLiteral("收.人(?=[:：\\s])"));
        QString payeeLine = line;
        // replace() rewrites the three matched characters so that the fixed label 收款人 below finds
        // them.
        if (const QRegularExpressionMatch m = payeeLabel.match(line); m.hasMatch())
            payeeLine.replace(m.capturedStart(), 3, QStringLiteral("收款人"));
        const QString payeeText = afterLabel(payeeLine, {QStringLiteral("收款人")}, &found);
        if (found && payee.isEmpty())
            payee = payeeText.section(QRegularExpression(QStringLiteral("\\s|复核|开票人")), 0, 0);
        const QString drawerText = afterLabel(line, {QStringLiteral("开票人")}, &found);
        if (found && drawer.isEmpty())
            drawer = drawerText.section(QRegularExpression(QStringLiteral("\\s|销售方|收款人|复核")), 0, 0);
    }
    // Without their labels, the code and the number are known by their lengths.
    for (const QString &line : lines) {
        // Fallback: a line of nothing but exactly 10 or 12 digits is the code. The all-digit test
        // rules out a digit run inside other text.
        if (code.isEmpty()) {
            const QString digits = line.trimmed();
            if (tenOrTwelve.match(digits).hasMatch() && digitsOnly(digits).size() == digits.size())
                code = digits;
        }
        // The first line with a date in either form fills the date, label or not.
        if (date.isEmpty())
            date = invoiceDateIn(line);
    }

    // Every member is present, as an empty string when nothing was read.
    return QJsonObject{{QStringLiteral("InvoiceType"), type},
                       {QStringLiteral("InvoiceCode"), code},
                       {QStringLiteral("InvoiceNum"), number},
                       {QStringLiteral("InvoiceDate"), date},
                       {QStringLiteral("TotalAmount"), amount},
                       {QStringLiteral("TotalTax"), tax},
                       {QStringLiteral("AmountInFiguers"), total},
                       {QStringLiteral("PurchaserName"), purchaser},
                       {QStringLiteral("SellerName"), seller},
                       {QStringLiteral("Payee"), payee},
                       {QStringLiteral("NoteDrawer"), drawer}};
}

QJsonObject BusinessCardMembers(const QStringList &rawLines)
{
    QMap<QString, QStringList> found;
    // Empty values are dropped before found[member] is touched, so a key exists only for a member
    // with a value. A repeated value is kept once.
    auto add = [&found](const QString &member, const QString &value) {
        const QString v = value.trimmed();
        if (!v.isEmpty() && !found[member].contains(v))
            found[member] << v;
    };
    static const QRegularExpression email(QStringLiteral("[A-Za-z0-9._%+-]+@[A-Za-z0-9-]+(\\.[A-Za-z0-9-]+)+"));
    static const QRegularExpression url(QStringLiteral("((https?://)?www\\.[A-Za-z0-9-]+(\\.[A-Za-z0-9-]+)+[^\\s]*|https?://[^\\s]+)"),
                                        QRegularExpression::CaseInsensitiveOption);
    // Mobile: 11 digits starting with 1 and then 3 to 9, with an optional space or dash after the
    // third and seventh digits. Phone: an optional +86, a 3- or 4-digit area code starting with 0,
    // then 7 or 8 digits.
    static const QRegularExpression mobile(QStringLiteral("(?<!\\d)(1[3-9]\\d[\\s-]?\\d{4}[\\s-]?\\d{4})(?!\\d)"));
    static const QRegularExpression phone(QStringLiteral("(?<!\\d)((\\+?86[\\s-]?)?0\\d{2,3}[\\s-]?\\d{7,8})(?!\\d)"));
    static const QRegularExpression postcode(QStringLiteral("(?<!\\d)(\\d{6})(?!\\d)"));
    // Two to four unified ideographs and nothing else.
    static const QRegularExpression cjkName(QStringLiteral("^[\\x{4E00}-\\x{9FFF}]{2,4}$"));
    // A title is a title word at the end of its line, after the words that may come before one
    // (a department, a rank). The engine drops the space between a name and the title beside
    // it ("李明销售经理"), and the line's normalising drops any space between Chinese
    // characters too, so what comes before the title on its line is the name when it looks
    // like one: the shortest such lead whose rest is a whole title.
    static const QRegularExpression titleAtEnd(
        QStringLiteral("^(.*?)\\s*((?:销售|市场|营销|技术|财务|采购|行政|人事|人力资源|项目|客户|产品|研发|运营|"
                       "生产|质量|品质|物流|仓储|区域|大区|部门|高级|资深|首席|执行|常务|副|总|部|"
                       "(?:Sales|Marketing|Technical|Finance|Purchasing|Project|Product|Account|Regional|General|"
                       "Senior|Chief|Executive|Vice)\\s+)*"
                       "(?:总经理|经理|总监|主管|工程师|董事长|董事|总裁|主任|专员|设计师|顾问|会计|助理|CEO|CTO|CFO|"
                       "Manager|Director|Engineer|President))$"),
        QRegularExpression::CaseInsensitiveOption);
    // Two or three words, each beginning with a capital letter.
    static const QRegularExpression latinName(QStringLiteral("^[A-Z][A-Za-z'.-]*(\\s+[A-Z][A-Za-z'.-]*){1,2}$"));
    static const QRegularExpression companyWords(
        QStringLiteral("(公司|集团|有限|工作室|事务所|Co\\.|Ltd|Inc\\.|Corporation)"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression addressWords(QStringLiteral("(省|市|区|县|路|街|号|楼|室|大道|大厦)"));

    QStringList unclaimed;
    // The label checks run in a fixed order, and the first label found claims the whole line. So
    // 手机 wins over 电话 on a line with both, and a labelled line never reaches the shape tests.
    for (const QString &raw : rawLines) {
        const QString line = NormaliseOcrLine(raw);
        if (line.isEmpty())
            continue;
        bool labelled = false;
        // Labelled members first; the label decides what a number is.
        const QString mobileText = afterLabel(line, {QStringLiteral("手机"), QStringLiteral("Mobile"), QStringLiteral("M:")}, &labelled);
        if (labelled) {
            // A labelled mobile is stored as bare digits. If no mobile shape follows the label,
            // nothing is added but the line stays claimed.
            add(QStringLiteral("MOBILE"), digitsOnly(firstMatch(mobileText, mobile, 1)));
            continue;
        }
        const QString faxText = afterLabel(line, {QStringLiteral("传真"), QStringLiteral("Fax")}, &labelled);
        if (labelled) {
            add(QStringLiteral("FAX"), firstMatch(faxText, phone, 1));
            continue;
        }
        const QString telText =
            afterLabel(line, {QStringLiteral("电话"), QStringLiteral("座机"), QStringLiteral("Tel"), QStringLiteral("T:")}, &labelled);
        if (labelled) {
            const QString value = firstMatch(telText, phone, 1);
            // A telephone label takes a landline shape first and a mobile shape second, kept with
            // its separators.
            add(QStringLiteral("TEL"), value.isEmpty() ? firstMatch(telText, mobile, 1) : value);
            continue;
        }
        const QString pcText = afterLabel(line, {QStringLiteral("邮编"), QStringLiteral("邮政编码")}, &labelled);
        if (labelled) {
            add(QStringLiteral("PC"), firstMatch(pcText, postcode, 1));
            continue;
        }
        const QString emailText = afterLabel(line, {QStringLiteral("邮箱"), QStringLiteral("Email"), QStringLiteral("E-mail")}, &labelled);
        if (labelled || email.match(line).hasMatch()) {
            // An unlabelled line reaches here only with an address shape in it; a labelled line
            // without one adds nothing.
            add(QStringLiteral("EMAIL"), firstMatch(labelled ? emailText : line, email));
            continue;
        }
        const QString urlText = afterLabel(line, {QStringLiteral("网址"), QStringLiteral("网站"), QStringLiteral("Web")}, &labelled);
        if (labelled || url.match(line).hasMatch()) {
            // A labelled URL keeps all text after the label; an unlabelled one keeps only the
            // matched address.
            add(QStringLiteral("URL"), labelled ? urlText : firstMatch(line, url));
            continue;
        }
        const QString addrText = afterLabel(line, {QStringLiteral("地址"), QStringLiteral("Add:")}, &labelled);
        if (labelled) {
            add(QStringLiteral("ADDR"), addrText);
            continue;
        }
        const QString nameText = afterLabel(line, {QStringLiteral("姓名")}, &labelled);
        if (labelled) {
            add(QStringLiteral("NAME"), nameText);
            continue;
        }
        const QString titleText = afterLabel(line, {QStringLiteral("职务"), QStringLiteral("职位")}, &labelled);
        if (labelled) {
            add(QStringLiteral("TITLE"), titleText);
            continue;
        }
        // Unlabelled lines: known by their shape.
        if (companyWords.match(line).hasMatch()) {
            add(QStringLiteral("COMPANY"), line);
        } else if (const QRegularExpressionMatch title = titleAtEnd.match(line); title.hasMatch()) {
            // Example: "李明销售经理" gives lead "李明", a Chinese name, so NAME is "李明" and TITLE is
            // "销售经理". A line that is only a title has an empty lead, and a lead that looks like no
            // name leaves the whole line as the title.
            const QString lead = title.captured(1).trimmed();
            if (lead.isEmpty()) {
                add(QStringLiteral("TITLE"), line);
            } else if (cjkName.match(lead).hasMatch() || latinName.match(lead).hasMatch()) {
                add(QStringLiteral("NAME"), lead);
                add(QStringLiteral("TITLE"), title.captured(2));
            } else {
                add(QStringLiteral("TITLE"), line);
            }
        } else if (const QString m = firstMatch(line, mobile, 1); !m.isEmpty()) {
            add(QStringLiteral("MOBILE"), digitsOnly(m));
        } else if (const QString t = firstMatch(line, phone, 1); !t.isEmpty()) {
            add(QStringLiteral("TEL"), t);
        } else if (addressWords.match(line).hasMatch() && line.size() > 5) {
            add(QStringLiteral("ADDR"), line);
        } else {
            // Unclaimed lines serve only the name fallback below.
            unclaimed << line;
        }
    }
    // The name: the first short line of Chinese characters nothing else claimed.
    if (!found.contains(QStringLiteral("NAME"))) {
        // The first unclaimed line of two to four ideographs becomes the name, and later matches
        // are ignored.
        for (const QString &line : unclaimed) {
            if (cjkName.match(line).hasMatch()) {
                add(QStringLiteral("NAME"), line);
                break;
            }
        }
    }

    // Every member of the reply, an empty list where nothing was read: a reader keyed by
    // some of them (the card screen's name, mobile and telephone) finds each one.
    QJsonObject out;
    for (const char *member : {"NAME", "TITLE", "COMPANY", "MOBILE", "TEL", "FAX", "URL", "EMAIL", "ADDR", "PC"}) {
        const QString name = QString::fromLatin1(member);
        // Values keep the order they were first read in; found.value gives an empty list for a
        // member never read.
        out.insert(name, QJsonArray::fromStringList(found.value(name)));
    }
    return out;
}
