#pragma once
// A throwaway certificate authority for local TLS services (the OCR service of the tests
// and of the run command): a fresh authority and a server certificate it signed for
// 127.0.0.1 and localhost, written into a folder. The authority's private key is never
// written: nothing else can ever be signed with it, so trusting its certificate trusts
// exactly this one server certificate.
#include <QString>

struct TTestCertificateFiles {
    QString authorityCertificate; // "ca.pem": what a client trusts
    QString serverCertificate;    // "server.pem": the server's certificate, then the authority's
    QString serverKey;            // "server-key.pem": the server's key, readable by the owner only
};

// Makes the folder when needed and writes the three files (replacing older ones). Valid
// from an hour ago for 30 days. Returns false with the reason in `error` on failure.
bool WriteTestCertificates(const QString &folder, TTestCertificateFiles &files, QString &error);
