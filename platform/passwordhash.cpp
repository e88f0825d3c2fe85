#include "platform/passwordhash.h"
#include "platform/scram.h"

#include "platform/errors.h"

#include <QRandomGenerator>
#include <QStringList>

#include <cstring>
#include <optional>

// The digest's low-level calls (deprecated in favour of the generic digest objects, whose
// set-up per call is what the derivation below avoids).
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/crypto.h>
#include <openssl/sha.h>

namespace {

constexpr int SaltBytes = 16;
constexpr int HashBytes = 32;
// Bounds on the count read back, so a tampered entry cannot stall a check for minutes.
constexpr int MinIterations = 1'000;
constexpr int MaxIterations = 10'000'000;

// PBKDF2 with HMAC-SHA-256 over the password's UTF-8 bytes. The HMAC's keyed inner and outer
// states are hashed once and copied for every round, so a round is the two compressions of
// its 32-byte message on the CPU's SHA instructions; libcrypto's own PBKDF2 sets an HMAC up
// through its generic digest objects in every round and took twice as long or more (15-23
// ms against 8 ms on a quiet machine), which every log-in (the account set's and the
// employee's proof) waited for.
QByteArray Derive(const QByteArray &secret, const QByteArray &salt, int iterations)
{
    if (iterations < 1)
        throw EAppError(QStringLiteral("The password hash could not be computed."));
    unsigned char key[SHA256_CBLOCK] = {};
    if (secret.size() > SHA256_CBLOCK) {
        SHA256_CTX hashed;
        SHA256_Init(&hashed);
        SHA256_Update(&hashed, secret.constData(), size_t(secret.size()));
        SHA256_Final(key, &hashed);
    } else if (!secret.isEmpty()) {
        std::memcpy(key, secret.constData(), size_t(secret.size()));
    }
    unsigned char pad[SHA256_CBLOCK];
    SHA256_CTX inner;
    SHA256_CTX outer;
    for (int i = 0; i < SHA256_CBLOCK; ++i)
        pad[i] = key[i] ^ 0x36;
    SHA256_Init(&inner);
    SHA256_Update(&inner, pad, sizeof pad);
    for (int i = 0; i < SHA256_CBLOCK; ++i)
        pad[i] = key[i] ^ 0x5c;
    SHA256_Init(&outer);
    SHA256_Update(&outer, pad, sizeof pad);
    OPENSSL_cleanse(key, sizeof key);
    OPENSSL_cleanse(pad, sizeof pad);

    // One block of output: the hash is as long as the digest.
    static_assert(HashBytes == SHA256_DIGEST_LENGTH);
    unsigned char u[SHA256_DIGEST_LENGTH];
    unsigned char t[SHA256_DIGEST_LENGTH];
    const unsigned char blockIndex[4] = {0, 0, 0, 1};
    SHA256_CTX round = inner;
    SHA256_Update(&round, salt.constData(), size_t(salt.size()));
    SHA256_Update(&round, blockIndex, sizeof blockIndex);
    SHA256_Final(u, &round);
    round = outer;
    SHA256_Update(&round, u, sizeof u);
    SHA256_Final(u, &round);
    std::memcpy(t, u, sizeof t);
    for (int i = 1; i < iterations; ++i) {
        round = inner;
        SHA256_Update(&round, u, sizeof u);
        SHA256_Final(u, &round);
        round = outer;
        SHA256_Update(&round, u, sizeof u);
        SHA256_Final(u, &round);
        for (size_t j = 0; j < sizeof t; ++j)
            t[j] ^= u[j];
    }
    QByteArray derived(reinterpret_cast<const char *>(t), HashBytes);
    OPENSSL_cleanse(&inner, sizeof inner);
    OPENSSL_cleanse(&outer, sizeof outer);
    OPENSSL_cleanse(&round, sizeof round);
    OPENSSL_cleanse(u, sizeof u);
    OPENSSL_cleanse(t, sizeof t);
    return derived;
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
