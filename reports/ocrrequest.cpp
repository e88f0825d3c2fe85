/*
 * Sends one picture to the OCR web service and turns its reply into text, and also says which file
 * names count as pictures. A single extension list feeds both the name test and the file-dialog
 * patterns, so the two always agree. BaiduOcrRecognize keeps the access token in the context's
 * state: it asks the server for a token only while that cached token is empty, and it returns
 * empty when none can be had.
 */
#include "reports/ocrrequest.h"

#include "foundation/fieldfunctions.h"
#include "foundation/widgets/webtools.h"
#include "server/accountsetcalls.h"
#include "shell/appcontext.h"

#include <QStringList>

namespace {
// The one list behind IsImageFileName and ImageFilePatterns; a new extension added here reaches
// both.
const char *const ImageExtensions[] = {"jpg", "jpeg", "png", "bmp"};
} // namespace

bool IsImageFileName(const QString &fileName)
{
    // Only the last dot counts, so "scan.tar.PNG" gives "png" and matches. A name ending in "."
    // gives an empty extension, which matches nothing.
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

QString BaiduOcrRecognize(TAppContext &context, const QString &ocrType, const TImage *image)
{
    // An empty answer from the server leaves the cache empty, so the next picture asks for a token
    // again.
    if (context.State.OcrAccessToken.isEmpty())
        context.State.OcrAccessToken = CallServerGetBaiduApiAccessToken(context.Call);
    const QString token = context.State.OcrAccessToken;
    if (token.isEmpty())
        return {};

    // The token goes into the address as the server handed it out.
    const QString address = QStringLiteral("https://") + context.Settings.OcrHost + QStringLiteral("/rest/2.0/ocr/v1/") +
                            ocrType + QStringLiteral("?access_token=") + token;
    // The Base64 text is URL-encoded because "+", "/" and "=" would be misread in a form-encoded
    // body.
    const QString body = QStringLiteral("image=") + URLEncode(ImageToBase64(image));
    const QString reply = HttpsPost(1, address, QString(), body, context.Settings.OcrCaFile);
    return OcrWordsResultText(reply.toUtf8());
}
