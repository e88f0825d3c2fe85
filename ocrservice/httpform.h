#pragma once
// The HTTP/1.1 side of the OCR service, kept apart from sockets and TLS so that it can be
// driven byte by byte (tests, the fuzzer): reading one request from the bytes received so
// far, the query and form texts, and writing a reply.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

struct TOcrHttpRequest {
    QByteArray method;
    QByteArray target;  // as sent: path and query
    QByteArray path;    // before "?"
    QByteArray query;   // after "?" (empty without one)
    QByteArray version; // "HTTP/1.1"
    // Header lines in the order received, names and values as sent (values trimmed).
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    // The value of the first header of that name (letter case ignored); empty when absent.
    QByteArray Header(const QByteArray &name) const;
    bool HasHeader(const QByteArray &name) const;
};

enum class TOcrHttpParse {
    Incomplete, // more bytes are needed
    Complete,   // `request` holds one request; `consumed` bytes of the input were used
    Bad,        // the bytes can never become a request; answer `status` and close
};

struct TOcrHttpParseResult {
    TOcrHttpParse state = TOcrHttpParse::Incomplete;
    qsizetype consumed = 0;
    int status = 0; // with Bad: 400, 411, 413, 431, 501 or 505
};

// Limits that keep a client from making the service hold unbounded memory.
constexpr qsizetype OcrHttpMaxHeadBytes = 64 * 1024;
constexpr qsizetype OcrHttpMaxBodyBytes = 32 * 1024 * 1024;

// Reads one request from the start of `input`. Only bodies with Content-Length are taken
// (a chunked upload is answered 411 by the caller); a request without a body is complete
// at the end of its head.
TOcrHttpParseResult ParseOcrHttpRequest(const QByteArray &input, TOcrHttpRequest &request);

// Percent-decoding of a form or query component: "+" is a space, "%XX" a byte. Invalid
// escapes stay as they are; false is returned then, the decoded text all the same.
bool DecodeFormComponent(const QByteArray &text, QByteArray &out);

// The "name=value" pairs of a form body or a query, "&"-separated, each decoded; a pair
// without "=" has an empty value.
QList<QPair<QByteArray, QByteArray>> ParseFormFields(const QByteArray &text);
// The first value of the name; `found` tells whether the name was there.
QByteArray FormValue(const QList<QPair<QByteArray, QByteArray>> &fields, const QByteArray &name,
                     bool *found = nullptr);

// Base64 of the picture as a form field carries it: the RFC 4648 alphabet with "="
// padding; line breaks are skipped. False for any other character (a space too: a "+"
// the client left unescaped arrives as one) or a
// length that does not decode.
bool DecodeImageBase64(const QByteArray &text, QByteArray &bytes);

// The whole reply: status line, Content-Type, Content-Length, "Connection: close", body.
QByteArray OcrHttpReply(int status, const QByteArray &contentType, const QByteArray &body);
