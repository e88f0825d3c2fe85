#pragma once
// One request of the OCR service from parsed HTTP to the reply: the path names the kind,
// the query carries the access token, the form body the picture; the recogniser turns the
// picture into text lines. The reply is the service's JSON, also for refusals (an error
// object with "error_code" and "error_msg", as the service answers them with status 200).
#include "ocrservice/httpform.h"

#include <QByteArray>
#include <QStringList>
#include <functional>

// Reads the picture bytes and fills the recognised lines; false when they are no picture.
using TOcrRecogniser = std::function<bool(const QByteArray &picture, QStringList &lines)>;

struct TOcrReply {
    int status = 200;
    QByteArray contentType = "application/json;charset=utf-8";
    QByteArray body;
    // Hex SHA-256 of the decoded picture bytes; empty when the body held none.
    QByteArray imageSha256;
};

// The kinds the service knows.
bool IsKnownOcrKind(const QByteArray &kind);

TOcrReply HandleOcrRequest(const TOcrHttpRequest &request, const QByteArray &accessToken,
                           const TOcrRecogniser &recognise, quint64 logId);

// The log line of one request: a compact JSON object with "path", "query", "headers" (an
// array of [name, value] pairs in the order sent), "image_sha256" and "status".
QByteArray OcrRequestLogLine(const TOcrHttpRequest &request, const TOcrReply &reply);
