#pragma once
// Recognising one picture on the OCR web service: the request, its access token (fetched
// from the application server once per login) and the "words_result" member of the reply.
#include "reports/ocrreply.h"

#include <QByteArray>
#include <QString>

class TAppContext;
class TImage;

// True when the text after the name's last "." is, lower-cased, "jpg", "jpeg", "png" or
// "bmp". Only the name is looked at.
bool IsImageFileName(const QString &fileName);
// Those extensions as file-dialog patterns: "*.jpg *.jpeg *.png *.bmp".
QString ImageFilePatterns();

// Sends the picture held by the image control for the recognition kind ("vat_invoice",
// "general_basic", "business_card") and answers the reply's "words_result" as text (the
// JSON text of an object or array, a string's own text); empty without a token or without
// that member. A failed request (transport, TLS, status, time-out) raises EHttpError.
QString BaiduOcrRecognize(TAppContext &context, const QString &ocrType, const TImage *image);
