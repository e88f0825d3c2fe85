// Requests to the local OCR service from an untrusted client: the bytes as they arrive on
// the socket, read as one HTTP request (in slices of a size the first byte picks, as a
// connection would deliver them), then answered with a recogniser that returns the body's
// lines, so the invoice and business-card readers see arbitrary text too. Never a crash,
// a hang or an answer that is not JSON.
#include "ocrservice/httpform.h"
#include "ocrservice/ocrfields.h"
#include "ocrservice/ocrhandler.h"

#include <QJsonDocument>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const qsizetype slice = 1 + data[0] % 64;
    const QByteArray input(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    QByteArray received;
    TOcrHttpRequest request;
    TOcrHttpParseResult result;
    for (qsizetype at = 0; at < input.size() || at == 0; at += slice) {
        received += input.mid(at, slice);
        result = ParseOcrHttpRequest(received, request);
        if (result.state != TOcrHttpParse::Incomplete)
            break;
        if (at + slice >= input.size())
            break;
    }
    if (result.state == TOcrHttpParse::Bad && (result.status < 400 || result.status > 505))
        std::abort();
    if (result.state != TOcrHttpParse::Complete)
        return 0;
    if (result.consumed <= 0 || result.consumed > received.size())
        std::abort();
    const QStringList lines = QString::fromUtf8(request.body).split(u'\n');
    const TOcrReply reply = HandleOcrRequest(
        request, "fuzz-token",
        [&lines](const QByteArray &, QStringList &out) {
            out = lines;
            return true;
        },
        1);
    if (!QJsonDocument::fromJson(reply.body).isObject())
        std::abort();
    VatInvoiceMembers(lines);
    BusinessCardMembers(lines);
    OcrRequestLogLine(request, reply);
    return 0;
}
