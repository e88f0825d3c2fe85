/*
 * Turns one parsed HTTP request into the OCR service's JSON reply. It checks path, method, token,
 * kind, content type, image field and base64 decoding in that order, and the first failed check
 * gets an error object. The picture is hashed only once decoded, so refusals before that carry no
 * hash. Recognised lines go to the field function chosen by the kind, and the log line later pairs
 * the request with the reply's status and hash.
 */
#include "ocrservice/ocrhandler.h"

#include "ocrservice/ocrfields.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// The kind is whatever follows this prefix, so "/rest/2.0/ocr/v1/vat_invoice" names "vat_invoice".
const QByteArray PathPrefix = "/rest/2.0/ocr/v1/";

// The status keeps the reply's default of 200, so a refusal differs from an answer only in its
// body.
TOcrReply errorReply(int code, const char *message, quint64 logId)
{
    TOcrReply reply;
    reply.body = QJsonDocument(QJsonObject{{QStringLiteral("error_code"), code},
                                           {QStringLiteral("error_msg"), QString::fromLatin1(message)},
                                           {QStringLiteral("log_id"), QJsonValue(double(logId))}})
                     .toJson(QJsonDocument::Compact);
    return reply;
}

} // namespace

bool IsKnownOcrKind(const QByteArray &kind)
{
    return kind == "general_basic" || kind == "vat_invoice" || kind == "business_card";
}

TOcrReply HandleOcrRequest(const TOcrHttpRequest &request, const QByteArray &accessToken,
                           const TOcrRecogniser &recognise, quint64 logId)
{
    // The path is checked before the method, so a GET to an unknown path gets 404, not 405.
    if (!request.path.startsWith(PathPrefix)) {
        TOcrReply reply = errorReply(3, "Unsupported openapi method", logId);
        reply.status = 404;
        return reply;
    }
    if (request.method != "POST") {
        TOcrReply reply = errorReply(3, "Unsupported openapi method", logId);
        reply.status = 405;
        return reply;
    }
    const QByteArray kind = request.path.mid(PathPrefix.size());
    const auto query = ParseFormFields(request.query);
    bool hasToken = false;
    const QByteArray token = FormValue(query, "access_token", &hasToken);
    // An empty configured token accepts nothing: the service has no open mode.
    if (!hasToken || accessToken.isEmpty() || token != accessToken)
        return errorReply(110, "Access token invalid or no longer valid", logId);
    // The token is checked before the kind, so an unknown kind sent with a wrong token is answered
    // with code 110, not 3.
    if (!IsKnownOcrKind(kind))
        return errorReply(3, "Unsupported openapi method", logId);

    // The header value is lowered, so a Content-Type in any letter case passes, with or without a
    // charset after it.
    const QByteArray contentType = request.Header("Content-Type").toLower();
    if (!contentType.startsWith("application/x-www-form-urlencoded"))
        return errorReply(216100, "invalid param", logId);
    const auto form = ParseFormFields(request.body);
    bool hasImage = false;
    const QByteArray imageText = FormValue(form, "image", &hasImage);
    if (!hasImage || imageText.isEmpty())
        return errorReply(216101, "param image not exist", logId);
    QByteArray picture;
    if (!DecodeImageBase64(imageText, picture))
        return errorReply(216201, "image format error", logId);
    // The hash is taken before recognition, so it is on the reply even when the recogniser refuses
    // the picture.
    const QByteArray hash = QCryptographicHash::hash(picture, QCryptographicHash::Sha256).toHex();

    QStringList lines;
    // A missing recogniser is answered the same way as bytes that are no picture.
    if (!recognise || !recognise(picture, lines)) {
        TOcrReply reply = errorReply(216201, "image format error", logId);
        reply.imageSha256 = hash;
        return reply;
    }

    QJsonObject answer{{QStringLiteral("log_id"), QJsonValue(double(logId))}};
    if (kind == "general_basic") {
        const QJsonArray words = GeneralBasicWords(lines);
        answer.insert(QStringLiteral("words_result"), words);
        answer.insert(QStringLiteral("words_result_num"), words.size());
    } else {
        // For both object kinds, words_result_num is the number of members in the returned object,
        // not the number of recognised lines.
        const QJsonObject members = kind == "vat_invoice" ? VatInvoiceMembers(lines) : BusinessCardMembers(lines);
        answer.insert(QStringLiteral("words_result"), members);
        answer.insert(QStringLiteral("words_result_num"), members.size());
    }
    TOcrReply reply;
    reply.body = QJsonDocument(answer).toJson(QJsonDocument::Compact);
    reply.imageSha256 = hash;
    return reply;
}

// The body is never logged; the picture appears only as the hash on the reply. Headers are kept as
// pairs, so repeated names and their order survive.
QByteArray OcrRequestLogLine(const TOcrHttpRequest &request, const TOcrReply &reply)
{
    QJsonArray headers;
    for (const auto &h : request.headers)
        headers.append(QJsonArray{QString::fromLatin1(h.first), QString::fromLatin1(h.second)});
    const QJsonObject line{{QStringLiteral("method"), QString::fromLatin1(request.method)},
                           {QStringLiteral("path"), QString::fromLatin1(request.path)},
                           {QStringLiteral("query"), QString::fromLatin1(request.query)},
                           {QStringLiteral("headers"), headers},
                           {QStringLiteral("image_sha256"), QString::fromLatin1(reply.imageSha256)},
                           {QStringLiteral("status"), reply.status}};
    return QJsonDocument(line).toJson(QJsonDocument::Compact);
}
