#include "reports/ocrrequest.h"

#include "foundation/fieldfunctions.h"
#include "foundation/widgets/webtools.h"
#include "server/accountsetcalls.h"
#include "shell/appcontext.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

namespace {
const char *const ImageExtensions[] = {"jpg", "jpeg", "png", "bmp"};
} // namespace

bool IsImageFileName(const QString &fileName)
{
    const qsizetype dot = fileName.lastIndexOf(u'.');
    if (dot < 0)
        return false;
    const QString extension = fileName.mid(dot + 1).toLower();
    for (const char *known : ImageExtensions)
        if (extension == QLatin1String(known))
            return true;
    return false;
}

QString ImageFilePatterns()
{
    QStringList patterns;
    for (const char *known : ImageExtensions)
        patterns << QStringLiteral("*.") + QLatin1String(known);
    return patterns.join(u' ');
}

namespace {

// The text form of a reply member: a string's own text, the compact JSON of an object or
// an array, the literal of a number or a Boolean.
QString memberText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String: return value.toString();
    case QJsonValue::Object: return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Array: return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Bool: return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        const double d = value.toDouble();
        // Whole numbers without a fraction, as JSON writers print them.
        if (d == double(qint64(d)) && qAbs(d) < 1e15)
            return QString::number(qint64(d));
        return QString::number(d, 'g', 17);
    }
    default: return {};
    }
}

} // namespace

QString OcrWordsResultText(const QByteArray &reply)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(reply, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return {};
    const QJsonValue words = document.object().value(QStringLiteral("words_result"));
    if (words.isUndefined() || words.isNull())
        return {};
    return memberText(words);
}

QString BaiduOcrRecognize(TAppContext &context, const QString &ocrType, const TImage *image)
{
    if (context.State.OcrAccessToken.isEmpty())
        context.State.OcrAccessToken = CallServerGetBaiduApiAccessToken(context.Call);
    const QString token = context.State.OcrAccessToken;
    if (token.isEmpty())
        return {};

    // The token goes into the address as the server handed it out.
    const QString address = QStringLiteral("https://") + context.Settings.OcrHost + QStringLiteral("/rest/2.0/ocr/v1/") +
                            ocrType + QStringLiteral("?access_token=") + token;
    const QString body = QStringLiteral("image=") + URLEncode(ImageToBase64(image));
    const QString reply = HttpsPost(1, address, QString(), body, context.Settings.OcrCaFile);
    return OcrWordsResultText(reply.toUtf8());
}
