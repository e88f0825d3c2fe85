/*
 * Builds a two-level chain with OpenSSL: a fresh self-signed authority on a P-256 key, then a
 * server certificate for the loopback address signed by it. Both certificates and the server's key
 * are written as PEM files. Every OpenSSL object is held in a unique_ptr with its matching free
 * function, so each early return releases what was made so far. A failing step reports the
 * earliest OpenSSL error still queued.
 */
#include "ocrservice/testcertificates.h"

#include <QDir>
#include <QFile>

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>

namespace {

// Adapts an OpenSSL free function into a unique_ptr deleter, so the pointer type carries its
// freeing function and stores no state.
template <typename T, void (*Free)(T *)>
struct TFree {
    void operator()(T *p) const { Free(p); }
};
using TKey = std::unique_ptr<EVP_PKEY, TFree<EVP_PKEY, EVP_PKEY_free>>;
using TCert = std::unique_ptr<X509, TFree<X509, X509_free>>;
using TBio = std::unique_ptr<BIO, TFree<BIO, BIO_free_all>>;

QString sslError(const char *what)
{
    char text[256] = {};
    // Takes the earliest error on the thread's queue; the text is cut to fit the 256-byte buffer
    // and stays zero-terminated.
    ERR_error_string_n(ERR_get_error(), text, sizeof text);
    return QStringLiteral("%1: %2").arg(QLatin1String(what), QLatin1String(text));
}

TKey newKey()
{
    return TKey(EVP_EC_gen("P-256"));
}

bool addExtension(X509 *cert, X509 *issuer, int nid, const char *value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // The context names both the issuer and the subject, which the "hash" and "keyid" values read.
    // The subject key identifier hashes the subject's public key, so that key must already be set.
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION *ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext)
        return false;
    const int ok = X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
    return ok == 1;
}

bool setName(X509_NAME *name, const char *commonName)
{
    // Length -1 reads each text up to its terminating zero, and location -1 appends, so the
    // organisation comes before the common name.
    return X509_NAME_add_entry_by_txt(name, "O", MBSTRING_UTF8,
                                      reinterpret_cast<const unsigned char *>("Tesmora local services"), -1, -1,
                                      0) == 1 &&
           X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char *>(commonName),
                                      -1, -1, 0) == 1;
}

// A certificate for `key` with the subject's common name, issued by `issuer` (itself when
// null) and signed with `issuerKey`.
TCert makeCertificate(EVP_PKEY *key, const char *commonName, X509 *issuer, EVP_PKEY *issuerKey, bool authority)
{
    TCert cert(X509_new());
    if (!cert)
        return {};
    unsigned char serial[16];
    if (RAND_bytes(serial, sizeof serial) != 1)
        return {};
    // Clearing the top bit keeps the 16 random bytes a positive integer of at most 127 bits.
    serial[0] &= 0x7f; // a positive number
    BIGNUM *bn = BN_bin2bn(serial, sizeof serial, nullptr);
    const bool serialOk = bn && BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get()));
    BN_free(bn);
    // Version value 2 is the zero-based encoding of an X.509 v3 certificate, which is what allows
    // the extensions below.
    if (!serialOk || X509_set_version(cert.get(), 2) != 1)
        return {};
    // Valid from an hour back; the end is 30 × 24 × 3600 = 2,592,000 seconds ahead, which is 30
    // days.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 30L * 24 * 3600);
    if (X509_set_pubkey(cert.get(), key) != 1 || !setName(X509_get_subject_name(cert.get()), commonName))
        return {};
    // With a null issuer the certificate is self-issued: its issuer name is its own subject, and
    // the extensions read their issuer data from itself.
    X509 *issuedBy = issuer ? issuer : cert.get();
    if (X509_set_issuer_name(cert.get(), X509_get_subject_name(issuedBy)) != 1)
        return {};
    // The subject key identifier is added first, because the authority key identifier is drawn
    // from the issuer's. For the self-issued authority, the issuer is this very certificate.
    bool ok = addExtension(cert.get(), issuedBy, NID_subject_key_identifier, "hash") &&
              addExtension(cert.get(), issuedBy, NID_authority_key_identifier, "keyid:always");
    if (authority) {
        // pathlen:0 lets the authority sign only end-entity certificates, such as the server one.
        ok = ok && addExtension(cert.get(), issuedBy, NID_basic_constraints, "critical,CA:TRUE,pathlen:0") &&
             addExtension(cert.get(), issuedBy, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        ok = ok && addExtension(cert.get(), issuedBy, NID_basic_constraints, "critical,CA:FALSE") &&
             addExtension(cert.get(), issuedBy, NID_key_usage, "critical,digitalSignature") &&
             addExtension(cert.get(), issuedBy, NID_ext_key_usage, "serverAuth") &&
             addExtension(cert.get(), issuedBy, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    }
    // X509_sign returns the signature length, or zero or less on failure. Any failure returns an
    // empty pointer, which frees the half-built certificate.
    if (!ok || X509_sign(cert.get(), issuerKey, EVP_sha256()) <= 0)
        return {};
    return cert;
}

QByteArray certificatePem(X509 *cert)
{
    TBio bio(BIO_new(BIO_s_mem()));
    if (!bio || PEM_write_bio_X509(bio.get(), cert) != 1)
        return {};
    char *data = nullptr;
    // The data points into the BIO's own buffer, so it is copied into the QByteArray before the
    // BIO is freed on return.
    const long size = BIO_get_mem_data(bio.get(), &data);
    return QByteArray(data, size);
}

QByteArray keyPem(EVP_PKEY *key)
{
    TBio bio(BIO_new(BIO_s_mem()));
    // With no cipher and no password the key is written unencrypted, so the file permissions are
    // its only protection.
    if (!bio || PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) != 1)
        return {};
    char *data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    return QByteArray(data, size);
}

bool writeFile(const QString &path, const QByteArray &bytes, QFile::Permissions permissions, QString &error)
{
    // NewOnly refuses a file that already exists, so an older one is removed first; the
    // permissions apply only to a newly created file.
    QFile::remove(path);
    QFile file(path);
    // Created with the final permissions, so the key is never readable by others.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, permissions) || file.write(bytes) != bytes.size()) {
        error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

} // namespace

bool WriteTestCertificates(const QString &folder, TTestCertificateFiles &files, QString &error)
{
    if (!QDir().mkpath(folder)) {
        error = QStringLiteral("cannot make the folder %1").arg(folder);
        return false;
    }
    const QDir dir(folder);
    // The paths are filled in before anything is made, so the caller has them even when a later
    // step fails.
    files.authorityCertificate = dir.absoluteFilePath(QStringLiteral("ca.pem"));
    files.serverCertificate = dir.absoluteFilePath(QStringLiteral("server.pem"));
    files.serverKey = dir.absoluteFilePath(QStringLiteral("server-key.pem"));

    const TKey authorityKey = newKey();
    const TKey serverKey = newKey();
    if (!authorityKey || !serverKey) {
        error = sslError("key generation");
        return false;
    }
    const TCert authority =
        makeCertificate(authorityKey.get(), "Tesmora throwaway test authority", nullptr, authorityKey.get(), true);
    if (!authority) {
        error = sslError("authority certificate");
        return false;
    }
    const TCert server = makeCertificate(serverKey.get(), "127.0.0.1", authority.get(), authorityKey.get(), false);
    if (!server) {
        error = sslError("server certificate");
        return false;
    }
    const QByteArray authorityPem = certificatePem(authority.get());
    const QByteArray serverPem = certificatePem(server.get());
    const QByteArray serverKeyPem = keyPem(serverKey.get());
    if (authorityPem.isEmpty() || serverPem.isEmpty() || serverKeyPem.isEmpty()) {
        error = sslError("PEM encoding");
        return false;
    }
    const auto readable = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
    // Stops at the first failed write and leaves files written before it in place. The server file
    // holds its own certificate followed by the authority's, and the key file is owner read-write
    // only (0600), against 0644 for the others.
    return writeFile(files.authorityCertificate, authorityPem, readable, error) &&
           writeFile(files.serverCertificate, serverPem + authorityPem, readable, error) &&
           writeFile(files.serverKey, serverKeyPem, QFile::ReadOwner | QFile::WriteOwner, error);
}
