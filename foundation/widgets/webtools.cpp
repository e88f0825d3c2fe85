/*
 * Small web helpers. HttpsPost fills a THttpRequest and returns the reply body as text.
 * Base64Encode and ImageToBase64 turn bytes into line-wrapped or single-line Base64. OpenURL
 * checks an address and hands it to an opener that SetUrlOpener can replace. JsEscape
 * percent-escapes text. The opener lives in one function-local static shared by OpenURL and
 * SetUrlOpener.
 */
#include "foundation/widgets/webtools.h"

#include "foundation/widgets/httpclient.h"
#include "platform/widgets/image.h"

#include <QBuffer>
#include <QDesktopServices>
#include <QIODevice>
#include <QRegularExpression>

QString GetHttpContentType(int code)
{
    switch (code) {
    case 0: return QStringLiteral("application/json");
    case 1: return QStringLiteral("application/x-www-form-urlencoded");
    default: return {};
    }
}

QString HttpsPost(int contentTypeCode, const QString &address, const QString &authorization, const QString &body)
{
    // An empty CA file selects the usual certificate store.
    return HttpsPost(contentTypeCode, address, authorization, body, QString());
}

QString HttpsPost(int contentTypeCode, const QString &address, const QString &authorization, const QString &body,
                  const QString &caFile)
{
    THttpRequest request;
    request.caFile = caFile;
    request.url = address;
    request.post = true;
    request.body = body.toUtf8();
    request.readTimeoutMs = 5000;
    const QString type = GetHttpContentType(contentTypeCode);
    // For an unknown code the Content-Type header is suppressed entirely, not sent empty.
    if (type.isEmpty())
        request.suppressedHeaders << QByteArray("Content-Type");
    else
        request.headers << (QStringLiteral("Content-Type: ") + type + QStringLiteral("; charset=utf-8")).toUtf8();
    request.headers << (QStringLiteral("Authorization:") + authorization).toUtf8();
    // The reply bytes are decoded as UTF-8 whatever charset the server names.
    return QString::fromUtf8(PerformHttpRequest(request).body);
}

QString Base64Encode(QIODevice &input)
{
    const QByteArray encoded = input.readAll().toBase64();
    QByteArray out;
    // Room for one CR LF per full 76-character line; for 200 encoded characters that is 200 + 2 *
    // 2 = 204, holding lines of 76, 76 and 48 with two breaks.
    out.reserve(encoded.size() + encoded.size() / 76 * 2);
    for (qsizetype i = 0; i < encoded.size(); i += 76) {
        // The break goes before every line but the first, so the text never ends in CR LF.
        if (i > 0)
            out += "\r\n";
        out += encoded.mid(i, 76);
    }
    return QString::fromLatin1(out);
}

QString ImageToBase64(const TImage *image)
{
    if (!image)
        return {};
    // The stored bytes are preferred; a BMP is written only when there are none but a picture is
    // present; with neither, the result is empty.
    QByteArray bytes = image->pictureData();
    if (bytes.isEmpty() && !image->picture().isNull()) {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image->picture().save(&buffer, "BMP");
    }
    // The buffer is read from its start, and the MIME line breaks are then stripped to give one
    // line.
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    QString text = Base64Encode(in);
    text.remove(QLatin1Char('\r'));
    text.remove(QLatin1Char('\n'));
    return text;
}

namespace {
std::function<bool(const QUrl &)> &opener()
{
    // Empty until SetUrlOpener is called; while empty, OpenURL falls back to QDesktopServices.
    static std::function<bool(const QUrl &)> f;
    return f;
}
} // namespace

void SetUrlOpener(std::function<bool(const QUrl &)> f)
{
    opener() = std::move(f);
}

bool OpenURL(const QString &address)
{
    if (address.isEmpty())
        return false;
    QString target = address;
    const QString lower = address.toLower();
    // The scheme test runs on the lowercase copy, but target keeps the address's own letter case.
    if (!lower.startsWith(QLatin1String("http://")) && !lower.startsWith(QLatin1String("https://"))) {
        // An address of another scheme ("file://", "ftp://") is not made a web address.
        static const QRegularExpression otherScheme(QStringLiteral("^[a-z][a-z0-9+.-]*://"));
        if (otherScheme.match(lower).hasMatch())
            return false;
        target = QStringLiteral("http://") + address;
    }
    // In strict mode a character not allowed in a URL makes it invalid instead of being corrected.
    const QUrl url(target, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
        url.host().isEmpty())
        return false;
    // Handed over: what the browser makes of it is its own business.
    if (opener())
        opener()(url);
    else
        QDesktopServices::openUrl(url);
    // True once the address passes the checks; the opener's own result is ignored.
    return true;
}

QString JsEscape(const QString &text)
{
    static const char hex[] = "0123456789ABCDEF";
    QString out;
    // Three characters per input unit covers "%XX"; a "%uXXXX" of six grows the string beyond
    // this.
    out.reserve(text.size() * 3);
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        const bool plain = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '@' ||
                           u == '*' || u == '_' || u == '+' || u == '-' || u == '.' || u == '/';
        if (plain) {
            out += ch;
        } else if (u < 256) {
            out += QLatin1Char('%');
            out += QLatin1Char(hex[u >> 4]);
            out += QLatin1Char(hex[u & 15]);
        } else {
            out += QLatin1String("%u");
            // Four digits from the top: 0x4E2D becomes "%u4E2D"; each half of a surrogate pair is
            // escaped on its own.
            for (int shift = 12; shift >= 0; shift -= 4)
                out += QLatin1Char(hex[(u >> shift) & 15]);
        }
    }
    return out;
}
