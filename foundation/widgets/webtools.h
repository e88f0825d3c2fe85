#pragma once
// Small web helpers: the HTTPS POST of the web-service calls, the content-type codes,
// Base64 of streams and pictures, opening an address in the browser, and the text escape
// of web pages.
#include <QByteArray>
#include <QString>
#include <QUrl>
#include <functional>

class QIODevice;
class TImage;

// 0: "application/json", 1: "application/x-www-form-urlencoded", other codes: empty.
QString GetHttpContentType(int code);

// POSTs the body (sent as UTF-8) with the content type of the code (none for an empty
// one; charset utf-8 otherwise) and the header "Authorization:" followed directly by the
// value (also when the value is empty); redirects are followed, a read waits at most
// 5 seconds. Returns the reply read as UTF-8; raises EHttpError for any failure,
// an HTTP status of 400 or more included.
QString HttpsPost(int contentTypeCode, const QString &address, const QString &authorization,
                  const QString &body);
// The same, trusting only the certificates of the PEM file (empty: the usual store) for
// this one request: a local stand-in of an outside service with its own authority.
QString HttpsPost(int contentTypeCode, const QString &address, const QString &authorization, const QString &body,
                  const QString &caFile);

// Base64 (RFC 4648 alphabet) of everything the input holds from its current position,
// broken into lines of 76 characters with CR LF as MIME encoders write it.
QString Base64Encode(QIODevice &input);
// The picture in its own format (the bytes it was loaded from; otherwise BMP), Base64 in
// one line.
QString ImageToBase64(const TImage *image);

// Opens a web address in the default browser. Empty: false. An address of another scheme
// ("file://...") is refused (false); one without a scheme gets "http://" in front (letter
// case of "http://" and "https://" ignored); anything that is then not a valid http or
// https address with a host is refused too.
bool OpenURL(const QString &address);
// What OpenURL hands the address to; by default the desktop's browser.
void SetUrlOpener(std::function<bool(const QUrl &)> opener);

// ECMAScript's global escape() (Annex B): A-Z a-z 0-9 @*_+-./ stay, other UTF-16 units
// below 256 become %XX, the rest %uXXXX (upper-case hex).
QString JsEscape(const QString &text);
