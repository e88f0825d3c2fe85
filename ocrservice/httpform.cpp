/*
 * Turns the raw bytes of a connection into one HTTP request and builds the reply, with no socket
 * of its own. ParseOcrHttpRequest is called again each time more bytes arrive. It reports
 * Incomplete until the head and the Content-Length body have both arrived, Bad with a status for
 * bytes that can never form a request, and Complete with the number of bytes used. The form
 * helpers then split a query or body into decoded name/value pairs for FormValue to search,
 * DecodeImageBase64 turns the picture field into bytes, and OcrHttpReply builds the answer.
 */
#include "ocrservice/httpform.h"

#include <cstring>

namespace {

// Header names compare without regard to letter case, so "content-length" and "Content-Length"
// name the same header.
bool sameName(const QByteArray &a, const QByteArray &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool isTokenChar(char c)
{
    if (c >= 'a' && c <= 'z')
        return true;
    if (c >= 'A' && c <= 'Z')
        return true;
    if (c >= '0' && c <= '9')
        return true;
    // std::strchr also finds the literal's terminating NUL, so without the second test a '\0' byte
    // would count as a token character.
    return std::strchr("!#$%&'*+-.^_`|~", c) != nullptr && c != '\0';
}

// A token needs at least one character; the method and every header name must be one.
bool isToken(const QByteArray &text)
{
    if (text.isEmpty())
        return false;
    for (char c : text)
        if (!isTokenChar(c))
            return false;
    return true;
}

// -1 marks a character that is not a hex digit, which DecodeFormComponent takes as an invalid
// escape.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A Bad result keeps consumed at 0; the caller answers with status and closes the connection.
TOcrHttpParseResult bad(int status)
{
    TOcrHttpParseResult r;
    r.state = TOcrHttpParse::Bad;
    r.status = status;
    return r;
}

// A status missing from the switch still gets a well-formed status line, ending in "Unknown".
const char *reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 411: return "Length Required";
    case 413: return "Content Too Large";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 505: return "HTTP Version Not Supported";
    default: return "Unknown";
    }
}

} // namespace

// The scan runs in received order, so with a repeated header the first value is returned.
QByteArray TOcrHttpRequest::Header(const QByteArray &name) const
{
    for (const auto &h : headers)
        if (sameName(h.first, name))
            return h.second;
    return {};
}

bool TOcrHttpRequest::HasHeader(const QByteArray &name) const
{
    for (const auto &h : headers)
        if (sameName(h.first, name))
            return true;
    return false;
}

TOcrHttpParseResult ParseOcrHttpRequest(const QByteArray &input, TOcrHttpRequest &request)
{
    // The head ends at the first blank line. Until that line arrives, the input may grow only up
    // to OcrHttpMaxHeadBytes, and beyond that it is refused with 431 rather than buffered. A
    // default result means Incomplete.
    const qsizetype headEnd = input.indexOf("\r\n\r\n");
    if (headEnd < 0) {
        if (input.size() > OcrHttpMaxHeadBytes)
            return bad(431);
        return {};
    }
    if (headEnd > OcrHttpMaxHeadBytes)
        return bad(431);

    // The request is reset only once the whole head is present, so fields from an earlier call
    // never mix with this one.
    request = TOcrHttpRequest();
    // left(headEnd) stops before the CR LF that ends the last line, so every line but the last
    // still ends in '\r'.
    const QList<QByteArray> lines = input.left(headEnd).split('\n');
    QList<QByteArray> cleaned;
    for (const QByteArray &raw : lines) {
        // Every line must end in CR LF; a bare LF inside the head is refused rather than
        // guessed at.
        QByteArray line = raw;
        if (&raw != &lines.last()) {
            if (!line.endsWith('\r'))
                return bad(400);
            line.chop(1);
        }
        // A CR or NUL left anywhere inside a line is refused.
        if (line.contains('\r') || line.contains('\0'))
            return bad(400);
        cleaned << line;
    }

    // The start line must be exactly three parts split by single spaces. "POST /a?b=1 HTTP/1.1"
    // gives 3, but a doubled space adds an empty part and gives 400.
    const QList<QByteArray> start = cleaned.value(0).split(' ');
    if (start.size() != 3 || !isToken(start[0]) || start[1].isEmpty() || !start[1].startsWith('/'))
        return bad(400);
    request.method = start[0];
    request.target = start[1];
    request.version = start[2];
    // "HTTP/2.0" gets 505, and anything not starting with "HTTP/" gets 400.
    if (request.version != "HTTP/1.1" && request.version != "HTTP/1.0") {
        if (request.version.startsWith("HTTP/"))
            return bad(505);
        return bad(400);
    }
    // Spaces, control bytes and DEL in the target are refused; bytes above 0x7f pass.
    for (char c : request.target)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f)
            return bad(400);
    // With "/x?a=1" the path is "/x" and the query "a=1"; without '?' the query stays empty.
    const qsizetype question = request.target.indexOf('?');
    request.path = question < 0 ? request.target : request.target.left(question);
    request.query = question < 0 ? QByteArray() : request.target.mid(question + 1);

    for (qsizetype i = 1; i < cleaned.size(); ++i) {
        const QByteArray &line = cleaned[i];
        if (line.startsWith(' ') || line.startsWith('\t'))
            return bad(400); // folded header lines are obsolete
        const qsizetype colon = line.indexOf(':');
        // A colon at 0 means an empty name, and -1 means no colon at all; both get 400.
        if (colon <= 0)
            return bad(400);
        const QByteArray name = line.left(colon);
        if (!isToken(name))
            return bad(400);
        request.headers.append({name, line.mid(colon + 1).trimmed()});
    }

    // The body is only ever framed by Content-Length.
    if (request.HasHeader("Transfer-Encoding"))
        return bad(411);
    // Without a Content-Length header, length stays 0 and the request completes at the end of its
    // head.
    qsizetype length = 0;
    bool lengthSeen = false;
    for (const auto &h : request.headers) {
        if (!sameName(h.first, "Content-Length"))
            continue;
        if (h.second.isEmpty())
            return bad(400);
        for (char c : h.second)
            if (c < '0' || c > '9')
                return bad(400);
        // A value of more than 12 digits is answered with 413 without being converted, which keeps
        // toLongLong within range.
        if (h.second.size() > 12)
            return bad(413);
        const qsizetype value = h.second.toLongLong();
        // Two different lengths leave the body's end in doubt: refused.
        if (lengthSeen && value != length)
            return bad(400);
        length = value;
        lengthSeen = true;
    }
    // This check comes before waiting for the body, so an announced oversized body is refused at
    // once instead of being buffered.
    if (length > OcrHttpMaxBodyBytes)
        return bad(413);
    const qsizetype bodyStart = headEnd + 4;
    // Example: headEnd 100 gives bodyStart 104. With Content-Length 10 the request completes once
    // the input holds 114 bytes, and consumed is 114. Any bytes after that are left to the caller.
    if (input.size() - bodyStart < length)
        return {};
    request.body = input.mid(bodyStart, length);
    TOcrHttpParseResult r;
    r.state = TOcrHttpParse::Complete;
    r.consumed = bodyStart + length;
    return r;
}

// Example: "a+b%41" gives "a bA" and true, while "50%" or "%zz" keeps the '%' and what follows it
// unchanged and returns false.
bool DecodeFormComponent(const QByteArray &text, QByteArray &out)
{
    out.clear();
    out.reserve(text.size());
    bool ok = true;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%') {
            // Both hex digits must lie inside the text, so "%4" at the end counts as invalid.
            const int hi = i + 2 < text.size() ? hexValue(text[i + 1]) : -1;
            const int lo = i + 2 < text.size() ? hexValue(text[i + 2]) : -1;
            if (hi < 0 || lo < 0) {
                out += c; // kept literally; the caller learns the text was not clean
                ok = false;
                continue;
            }
            // The two digits form one byte, and i skips past them.
            out += char((hi << 4) | lo);
            i += 2;
        } else {
            out += c;
        }
    }
    return ok;
}

// Example: "a=1&&b&c=x%20y" gives (a,"1"), (b,""), (c,"x y"), and the empty part between "&&" is
// dropped. Names are decoded too, and the decoded text is kept whether or not every escape was
// valid.
QList<QPair<QByteArray, QByteArray>> ParseFormFields(const QByteArray &text)
{
    QList<QPair<QByteArray, QByteArray>> fields;
    if (text.isEmpty())
        return fields;
    for (const QByteArray &part : text.split('&')) {
        if (part.isEmpty())
            continue;
        const qsizetype eq = part.indexOf('=');
        QByteArray name, value;
        DecodeFormComponent(eq < 0 ? part : part.left(eq), name);
        if (eq >= 0)
            DecodeFormComponent(part.mid(eq + 1), value);
        fields.append({name, value});
    }
    return fields;
}

// Names compare byte for byte, with letter case, and the first pair of that name wins. found may
// be null.
QByteArray FormValue(const QList<QPair<QByteArray, QByteArray>> &fields, const QByteArray &name, bool *found)
{
    for (const auto &f : fields) {
        if (f.first == name) {
            if (found)
                *found = true;
            return f.second;
        }
    }
    if (found)
        *found = false;
    return {};
}

bool DecodeImageBase64(const QByteArray &text, QByteArray &bytes)
{
    QByteArray clean;
    clean.reserve(text.size());
    for (char c : text) {
        if (c == '\r' || c == '\n')
            continue;
        const bool alphabet = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                              c == '+' || c == '/' || c == '=';
        if (!alphabet)
            return false;
        clean += c;
    }
    // Base64 comes in groups of four characters, so an empty text or an uneven length is refused.
    if (clean.isEmpty() || clean.size() % 4 != 0)
        return false;
    // "=" only as the last one or two characters.
    const qsizetype firstPad = clean.indexOf('=');
    // With 8 characters, a first '=' at index 6 needs index 7 to be '=' as well; an '=' any
    // earlier is refused.
    if (firstPad >= 0 && (firstPad < clean.size() - 2 || (firstPad == clean.size() - 2 && clean.back() != '=')))
        return false;
    // With AbortOnBase64DecodingErrors the result tests false for any input the decoder rejects,
    // so bytes is written only on success.
    const auto result = QByteArray::fromBase64Encoding(clean, QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        return false;
    bytes = *result;
    return true;
}

// Content-Length is always written, as 0 for an empty body. Content-Type is left out when
// contentType is empty.
QByteArray OcrHttpReply(int status, const QByteArray &contentType, const QByteArray &body)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
    if (!contentType.isEmpty())
        out += "Content-Type: " + contentType + "\r\n";
    out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    out += "Connection: close\r\n\r\n";
    out += body;
    return out;
}
