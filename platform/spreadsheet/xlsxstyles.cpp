/*
 * Turns the styles part's numFmts, fonts, borders and cellXfs lists into one TCellStyle per cell
 * format, plus a date flag for each. Number formats, fonts and borders are read into local tables
 * first, keyed by id or by position. Each xf then copies the entries its fontId, borderId and
 * numFmtId point at. Ids that do not parse, or that fall outside a table, leave the TCellStyle
 * defaults. Every list passes through eachLimited, so each one is capped at the same style limit;
 * BuiltinNumberFormat and IsDateNumberFormat are the format rules the writer shares.
 */
#include "platform/spreadsheet/xlsxstyles.h"

#include "platform/spreadsheet/xlsxxml.h"

#include <QHash>
#include <string_view>

using namespace XlsxXml;

namespace {

// Reduces an edge's border style to the weights TCellStyle knows. A missing edge, no style or
// "none" give None, and the medium dash variants and slantDashDot count as Medium. Every other
// named style (thin, dashed, dotted and so on) falls back to Thin.
TBorderWeight borderWeight(const pugi::xml_node &edge)
{
    if (!edge)
        return TBorderWeight::None;
    const std::string_view style(edge.attribute("style").value());
    if (style.empty() || style == "none")
        return TBorderWeight::None;
    if (style == "hair")
        return TBorderWeight::Hairline;
    if (style == "medium" || style == "mediumDashed" || style == "mediumDashDot" || style == "mediumDashDotDot" ||
        style == "slantDashDot")
        return TBorderWeight::Medium;
    if (style == "thick")
        return TBorderWeight::Thick;
    if (style == "double")
        return TBorderWeight::Double;
    return TBorderWeight::Thin;
}

template <typename F>
void eachLimited(const pugi::xml_node &list, const char *name, const QString &part, const TXlsxReadLimits &limits, F f)
{
    // Only children with the given local name count toward the limit, and each list gets a count
    // of its own. Entries before the one that throws have already been passed to f.
    int count = 0;
    for (pugi::xml_node n = list.first_child(); n; n = n.next_sibling()) {
        if (!IsNamed(n, name))
            continue;
        if (++count > limits.Styles)
            throw EXlsxError(QStringLiteral("More than %1 style entries").arg(limits.Styles), part);
        f(n);
    }
}

} // namespace

TXlsxStyleTable ReadXlsxStyles(const pugi::xml_node &root, const QString &part, const TXlsxReadLimits &limits)
{
    TXlsxStyleTable table;
    // Custom formats are keyed by id. An id that does not parse drops the entry, and a repeated id
    // keeps the last format code, since insert replaces.
    QHash<long long, QString> formats;
    eachLimited(Child(root, "numFmts"), "numFmt", part, limits, [&](const pugi::xml_node &n) {
        long long id = 0;
        if (ParseInt(n.attribute("numFmtId").value(), id))
            formats.insert(id, QString::fromUtf8(n.attribute("formatCode").value()));
    });
    struct TFont {
        bool Bold = false;
        double Size = 0;
        uint32_t Color = 0;
    };
    std::vector<TFont> fonts;
    eachLimited(Child(root, "fonts"), "font", part, limits, [&](const pugi::xml_node &n) {
        TFont f;
        // A <b/> without val means bold, hence the default true.
        if (const pugi::xml_node b = Child(n, "b"))
            f.Bold = IsTrue(b.attribute("val"), true);
        // A size that does not parse, or that lies outside 0 to 409, becomes 0, the same value the
        // default size is given below.
        if (const pugi::xml_node sz = Child(n, "sz"))
            if (!ParseDouble(sz.attribute("val").value(), f.Size) || f.Size < 0 || f.Size > 409)
                f.Size = 0;
        if (const pugi::xml_node color = Child(n, "color")) {
            const QString rgb = QString::fromLatin1(color.attribute("rgb").value());
            bool ok = false;
            // Only the last six hex digits count and the alpha is forced opaque: "FF1F4E79" and
            // "1F4E79" both give 0xFF1F4E79. A font whose colour carries no rgb (a theme or
            // indexed colour) keeps 0.
            const uint32_t v = rgb.right(6).toUInt(&ok, 16);
            if (ok && rgb.size() >= 6)
                f.Color = 0xFF000000u | v;
        }
        fonts.push_back(f);
    });
    struct TBorders {
        TBorderWeight Left, Right, Top, Bottom;
    };
    std::vector<TBorders> borders;
    eachLimited(Child(root, "borders"), "border", part, limits, [&](const pugi::xml_node &n) {
        // Borders written with start and end instead of left and right are read the same way.
        pugi::xml_node left = Child(n, "left"), right = Child(n, "right");
        if (!left)
            left = Child(n, "start");
        if (!right)
            right = Child(n, "end");
        borders.push_back({borderWeight(left), borderWeight(right), borderWeight(Child(n, "top")),
                           borderWeight(Child(n, "bottom"))});
    });
    // The size of the first font is the workbook's default, which TCellStyle calls 0.
    if (!fonts.empty())
        for (size_t i = fonts.size(); i-- > 0;)
            if (fonts[i].Size == fonts[0].Size)
                fonts[i].Size = 0;
    // By here the fonts with the default size hold 0. The loop above runs backwards so that
    // fonts[0] is compared with its own size before it is zeroed; a forward pass would zero it
    // first and then match only fonts already at 0. For example, sizes 11, 14, 11 become 0, 14, 0.
    eachLimited(Child(root, "cellXfs"), "xf", part, limits, [&](const pugi::xml_node &n) {
        TCellStyle s;
        long long font = 0, border = 0, format = 0;
        // fontId must index a font read above; otherwise bold, size and colour keep the TCellStyle
        // defaults.
        if (ParseInt(n.attribute("fontId").value(), font) && font >= 0 && font < qint64(fonts.size())) {
            s.Bold = fonts[size_t(font)].Bold;
            s.FontSize = fonts[size_t(font)].Size;
            s.FontColor = fonts[size_t(font)].Color;
        }
        if (ParseInt(n.attribute("borderId").value(), border) && border >= 0 && border < qint64(borders.size())) {
            const TBorders &b = borders[size_t(border)];
            s.BorderLeft = b.Left;
            s.BorderRight = b.Right;
            s.BorderTop = b.Top;
            s.BorderBottom = b.Bottom;
        }
        // A custom format with this id wins over a built-in one, and an unknown built-in id gives
        // BuiltinNumberFormat's empty code. Without a parsable numFmtId the default NumberFormat
        // stays.
        if (ParseInt(n.attribute("numFmtId").value(), format))
            s.NumberFormat = formats.contains(format) ? formats.value(format) : BuiltinNumberFormat(int(format));
        if (const pugi::xml_node a = Child(n, "alignment")) {
            const std::string_view h(a.attribute("horizontal").value());
            // Values TCellStyle cannot express fall back. Horizontally, justify, fill or
            // distributed become General; vertically, anything but center and top, including no
            // attribute, becomes Bottom. Without an alignment element both keep their defaults.
            s.Horizontal = h == "left" ? THorizontalAlignment::Left
                           : h == "center" || h == "centerContinuous" ? THorizontalAlignment::Center
                           : h == "right" ? THorizontalAlignment::Right
                                          : THorizontalAlignment::General;
            const std::string_view v(a.attribute("vertical").value());
            s.Vertical = v == "center" ? TVerticalAlignment::Center
                         : v == "top" ? TVerticalAlignment::Top
                                      : TVerticalAlignment::Bottom;
            s.WrapText = IsTrue(a.attribute("wrapText"), false);
            s.ShrinkToFit = IsTrue(a.attribute("shrinkToFit"), false);
        }
        // Styles and IsDate are pushed together, so both have the length of cellXfs and share its
        // index.
        table.Styles.push_back(s);
        table.IsDate.push_back(IsDateNumberFormat(s.NumberFormat));
    });
    return table;
}

// Only the ids listed here have a code; 0 and every other id reach the default branch, where the
// East Asian ranges map to a date code so that IsDateNumberFormat marks them as dates.
QString BuiltinNumberFormat(int id)
{
    switch (id) {
    case 1: return QStringLiteral("0");
    case 2: return QStringLiteral("0.00");
    case 3: return QStringLiteral("#,##0");
    case 4: return QStringLiteral("#,##0.00");
    case 9: return QStringLiteral("0%");
    case 10: return QStringLiteral("0.00%");
    case 11: return QStringLiteral("0.00E+00");
    case 14: return QStringLiteral("yyyy-mm-dd");
    case 15: return QStringLiteral("d-mmm-yy");
    case 16: return QStringLiteral("d-mmm");
    case 17: return QStringLiteral("mmm-yy");
    case 18: return QStringLiteral("h:mm AM/PM");
    case 19: return QStringLiteral("h:mm:ss AM/PM");
    case 20: return QStringLiteral("h:mm");
    case 21: return QStringLiteral("h:mm:ss");
    case 22: return QStringLiteral("yyyy-mm-dd h:mm");
    case 45: return QStringLiteral("mm:ss");
    case 46: return QStringLiteral("[h]:mm:ss");
    case 47: return QStringLiteral("mm:ss.0");
    case 49: return QStringLiteral("@");
    default:
        // The East Asian built-in date formats.
        if ((id >= 27 && id <= 36) || (id >= 50 && id <= 58))
            return QStringLiteral("yyyy-mm-dd");
        return {};
    }
}

// Scans left to right and answers at the first character that decides. A date or time letter (y,
// d, m, h or s in either case) means a date, a ";" ends the first section without one, and an
// unclosed "[" gives false. Inside quotes nothing counts, and after \, _ or * the next character
// is skipped, so "0_m" is no date. For example, "mm:ss" is a date at its first m, while "0.00E+00"
// and "#,##0" are not.
bool IsDateNumberFormat(const QString &formatCode)
{
    // Only the first section counts; quoted text, escaped characters and bracketed colours
    // or conditions say nothing about dates ("[Red]0.00" is no date, "[h]:mm" is).
    bool inQuote = false;
    for (qsizetype i = 0; i < formatCode.size(); ++i) {
        const QChar c = formatCode[i];
        if (inQuote) {
            inQuote = c != u'"';
            continue;
        }
        if (c == u'"') {
            inQuote = true;
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            ++i;
        } else if (c == u'[') {
            // Bracketed elapsed-time tokens such as [h] or [mm] make a date. Any other bracket
            // content ([Red], [>100]) is stepped over whole, so its letters are never read.
            const qsizetype close = formatCode.indexOf(u']', i);
            if (close < 0)
                return false;
            const QString inside = formatCode.mid(i + 1, close - i - 1).toLower();
            if (inside == u"h" || inside == u"hh" || inside == u"m" || inside == u"mm" || inside == u"s" || inside == u"ss")
                return true;
            i = close;
        } else if (c == u';') {
            return false;
        } else {
            const QChar l = c.toLower();
            if (l == u'y' || l == u'd' || l == u'm' || l == u'h' || l == u's')
                return formatCode.compare(QLatin1String("General"), Qt::CaseInsensitive) != 0;
        }
    }
    return false;
}

