#include "platform/passwordhash.h"
#include "platform/scram.h"

#include "platform/errors.h"

#include <QRandomGenerator>
#include <QStringList>

#include <optional>

#include <openssl/evp.h>

namespace {

constexpr int SaltBytes = 16;
constexpr int HashBytes = 32;
// Bounds on the count read back, so a tampered entry cannot stall a check for minutes.
constexpr int MinIterations = 1'000;
constexpr int MaxIterations = 10'000'000;

// PBKDF2 with HMAC-SHA-256 over the password's UTF-8 bytes; libcrypto's runs on the CPU's
// SHA instructions, a check takes a fraction of what a generic HMAC loop costs.
QByteArray Derive(const QByteArray &secret, const QByteArray &salt, int iterations)
{
    QByteArray key(HashBytes, Qt::Uninitialized);
    if (PKCS5_PBKDF2_HMAC(secret.constData(), int(secret.size()), reinterpret_cast<const unsigned char *>(salt.constData()),
                          int(salt.size()), iterations, EVP_sha256(), HashBytes,
                          reinterpret_cast<unsigned char *>(key.data())) != 1)
        throw EAppError(QStringLiteral("The password hash could not be computed."));
    return key;
}


QByteArray Derive(const QString &password, const QByteArray &salt, int iterations)
{
    return Derive(password.toUtf8(), salt, iterations);
}

} // namespace

QByteArray TPasswordHash::Stretched(const QByteArray &bytes, const QByteArray &salt, int iterations)
{
    return Derive(bytes, salt, iterations);
}

QString TPasswordHash::Make(const QString &password, int iterations)
{
    quint32 words[SaltBytes / 4];
    QRandomGenerator::system()->fillRange(words);
    const QByteArray salt(reinterpret_cast<const char *>(words), SaltBytes);
    return QStringLiteral("pbkdf2-sha256$%1$%2$%3")
        .arg(iterations)
        .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(Derive(password, salt, iterations).toBase64()));
}

namespace {

struct TParsedHash {
    int Iterations = 0;
    QByteArray Salt;
    QByteArray Hash;
};

std::optional<TParsedHash> Parse(const QString &stored)
{
    const QStringList parts = stored.split(u'$');
    if (parts.size() != 4 || parts[0] != QLatin1StringView("pbkdf2-sha256"))
        return std::nullopt;
    bool ok = false;
    TParsedHash parsed;
    parsed.Iterations = parts[1].toInt(&ok);
    if (!ok || parsed.Iterations < MinIterations || parsed.Iterations > MaxIterations)
        return std::nullopt;
    parsed.Salt = QByteArray::fromBase64(parts[2].toLatin1());
    parsed.Hash = QByteArray::fromBase64(parts[3].toLatin1());
    if (parsed.Salt.isEmpty() || parsed.Hash.size() != HashBytes)
        return std::nullopt;
    return parsed;
}

} // namespace

bool TPasswordHash::Verify(const QString &password, const QString &stored)
{
    const std::optional<TParsedHash> parsed = Parse(stored);
    return parsed && Scram::SameBytes(Derive(password, parsed->Salt, parsed->Iterations), parsed->Hash);
}

bool TPasswordHash::IsHash(const QString &stored)
{
    return Parse(stored).has_value();
}
