/*
 * Implements both ends of a SCRAM-SHA-256 log-in, the conversions of stored keys, and the sealing
 * of new keys in transit. On the server, ParseClientFirstBare reads the client's opening message,
 * ServerFirst answers it, and Verify checks the client's proof against TScramKeys. On the client,
 * TScramClient builds its first message when constructed; ClientFinal computes the proof and keeps
 * the expected server signature and the shared key, so VerifyServerFinal and SharedKey give
 * results only after ClientFinal has succeeded. SealKeys and UnsealKeys encrypt a StoredKey and
 * ServerKey with an HMAC counter stream and authenticate the whole text with a separate HMAC.
 */
#include "platform/scram.h"

#include "platform/errors.h"
#include "platform/passwordhash.h"

#include <QRandomGenerator>
#include <QStringList>

#include <cstring>

// The digest's low-level calls: libcrypto's one-shot and HMAC calls go through its generic
// digest objects, whose first use sets up its provider machinery (1.9 MB of the client's
// resident memory after log-in, for a few digests of short texts).
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/crypto.h>
#include <openssl/sha.h>

namespace {

// Size of a SHA-256 digest: StoredKey, ServerKey, a client proof and a converted salted hash must
// all be exactly this long.
constexpr int KeyBytes = 32;
// Length of the fresh salts FromPassword makes; parsed salts only have to be non-empty.
constexpr int SaltBytes = 16;
using Scram::MaxIterations;
using Scram::MinIterations;
const QLatin1StringView Scheme("scram-sha-256");

// Hi() of the scheme: PBKDF2 with HMAC-SHA-256, the derivation of the stored hashes.
QByteArray SaltedPassword(const QByteArray &password, const QByteArray &salt, int iterations)
{
    return TPasswordHash::Stretched(password, salt, iterations);
}

// The result has a's length; bytes of a beyond b's end are copied unchanged, so Wrap makes its
// stream at least as long as the data.
QByteArray Xor(const QByteArray &a, const QByteArray &b)
{
    QByteArray out(a);
    for (qsizetype i = 0; i < out.size() && i < b.size(); ++i)
        out[i] = char(out[i] ^ b[i]);
    return out;
}

QByteArray FromBase64(QStringView text)
{
    const QByteArray latin = text.toLatin1();
    // Any invalid character, including the '?' that toLatin1 puts for a non-Latin-1 one, gives an
    // empty array, which the callers' size and emptiness checks then reject.
    auto decoded = QByteArray::fromBase64Encoding(latin, QByteArray::AbortOnBase64DecodingErrors);
    return decoded ? decoded.decoded : QByteArray();
}

QString ToBase64(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toBase64());
}

// The attribute `name` ("r", "s", ...) of a message of "x=value" parts; nullopt when absent.
std::optional<QString> Attribute(const QString &message, QChar name)
{
    // Splitting on ',' is enough because nonces exclude commas and names escape them; the first
    // matching part wins, so for "r=ab,s=cd,i=4096" and 'i' the answer is "4096".
    for (const QString &part : message.split(u',')) {
        if (part.size() >= 2 && part[0] == name && part[1] == u'=')
            return part.mid(2);
    }
    return std::nullopt;
}

QString ClientFinalWithoutProof(const QString &nonce)
{
    return QStringLiteral("c=biws,r=") + nonce; // "biws": base64 of "n,,"
}

QByteArray AuthMessage(const QString &clientFirstBare, const QString &serverFirst, const QString &withoutProof)
{
    return (clientFirstBare + u',' + serverFirst + u',' + withoutProof).toUtf8();
}

QByteArray SharedKeyOf(const QByteArray &clientKey, const QByteArray &authMessage)
{
    return Scram::Hmac(clientKey, QByteArrayLiteral("Shared Key") + authMessage);
}

// A nonce must be non-empty and hold only the characters 0x21 to 0x7e, without ',', so that it
// survives the split on commas.
bool PrintableNonce(const QString &nonce)
{
    if (nonce.isEmpty())
        return false;
    for (const QChar c : nonce) {
        if (c.unicode() < 0x21 || c.unicode() > 0x7e || c == u',')
            return false;
    }
    return true;
}

// "=2C" and "=3D" stand for ',' and '=' in a user name.
QString EscapedName(const QString &user)
{
    QString out = user;
    // '=' is escaped before ',': the other order would turn the "=2C" made for a comma into
    // "=3D2C".
    out.replace(u'=', QStringLiteral("=3D"));
    out.replace(u',', QStringLiteral("=2C"));
    return out;
}

} // namespace

namespace Scram {

QByteArray Sha256(const QByteArray &bytes)
{
    QByteArray out(SHA256_DIGEST_LENGTH, Qt::Uninitialized);
    SHA256_CTX context;
    SHA256_Init(&context);
    SHA256_Update(&context, bytes.constData(), size_t(bytes.size()));
    SHA256_Final(reinterpret_cast<unsigned char *>(out.data()), &context);
    return out;
}

QByteArray Hmac(const QByteArray &key, const QByteArray &message)
{
    // RFC 2104 over SHA-256: a key longer than the 64-byte block is hashed first.
    const QByteArray shortKey = key.size() > SHA256_CBLOCK ? Sha256(key) : key;
    // Zero-initialised, so a key shorter than the block is padded with zero bytes before the pads
    // are applied.
    unsigned char inner[SHA256_CBLOCK] = {};
    unsigned char outer[SHA256_CBLOCK] = {};
    std::memcpy(inner, shortKey.constData(), size_t(shortKey.size()));
    std::memcpy(outer, shortKey.constData(), size_t(shortKey.size()));
    for (int i = 0; i < SHA256_CBLOCK; ++i) {
        inner[i] ^= 0x36;
        outer[i] ^= 0x5c;
    }
    QByteArray out(SHA256_DIGEST_LENGTH, Qt::Uninitialized);
    auto *digest = reinterpret_cast<unsigned char *>(out.data());
    SHA256_CTX context;
    SHA256_Init(&context);
    SHA256_Update(&context, inner, sizeof inner);
    SHA256_Update(&context, message.constData(), size_t(message.size()));
    // The inner digest is written into out's buffer, then read back as input to the outer hash,
    // which overwrites it with the final MAC.
    SHA256_Final(digest, &context);
    SHA256_Init(&context);
    SHA256_Update(&context, outer, sizeof outer);
    SHA256_Update(&context, digest, SHA256_DIGEST_LENGTH);
    SHA256_Final(digest, &context);
    // Wipes the key-derived pads and the hash state from the stack before returning.
    OPENSSL_cleanse(inner, sizeof inner);
    OPENSSL_cleanse(outer, sizeof outer);
    OPENSSL_cleanse(&context, sizeof context);
    return out;
}

bool SameBytes(const QByteArray &a, const QByteArray &b)
{
    // Only a length mismatch returns early; equal-length contents are compared without an early
    // exit.
    if (a.size() != b.size())
        return false;
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

QByteArray Wrap(const QByteArray &key, const QByteArray &data)
{
    QByteArray stream;
    // Blocks are HMAC(key, "0"), HMAC(key, "1"), ... of 32 bytes each, so 64 bytes of data take
    // blocks 0 and 1 and empty data takes none; applying Wrap twice gives the data back.
    for (quint32 block = 0; stream.size() < data.size(); ++block)
        stream += Hmac(key, QByteArray::number(block));
    return Xor(data, stream);
}

namespace {

// First of the five '$'-separated fields of a sealed text: scheme, count, salt, wrapped keys,
// check.
const QLatin1StringView SealedScheme("scram-sha-256-sealed");

QByteArray SealCheck(const QByteArray &key, const QString &body)
{
    // The MAC key is derived from `key` under its own label, so it differs from the stream key
    // that is derived from the same key.
    return Hmac(Hmac(key, QByteArrayLiteral("Seal Check")), body.toUtf8());
}

} // namespace

QString SealKeys(const QByteArray &key, const QString &keysText)
{
    const std::optional<TScramKeys> keys = TScramKeys::Parse(keysText);
    QString body;
    // Text that does not parse as keys, the empty text included, is sealed in the no-password
    // form: count 0, empty salt, empty secret.
    if (keys) {
        // The salt is fresh for every new password: no two seals under one key share a stream.
        const QByteArray stream = Hmac(key, QByteArrayLiteral("Seal Stream") + keys->PublicText().toLatin1());
        body = QStringLiteral("%1$%2$%3$%4")
                   .arg(SealedScheme)
                   .arg(keys->iterations)
                   .arg(ToBase64(keys->salt), ToBase64(Wrap(stream, keys->storedKey + keys->serverKey)));
    } else {
        body = QStringLiteral("%1$0$$").arg(SealedScheme);
    }
    // The check covers everything before the last '$', so a changed scheme, count, salt or secret
    // fails UnsealKeys.
    return body + u'$' + ToBase64(SealCheck(key, body));
}

std::optional<QString> SealedPublicText(const QString &sealed)
{
    const QStringList parts = sealed.split(u'$');
    if (parts.size() != 5 || parts[0] != SealedScheme)
        return std::nullopt;
    // The no-password form gives an empty string, which is distinct from nullopt (not sealed keys
    // at all).
    if (parts[1] == u"0" && parts[2].isEmpty() && parts[3].isEmpty())
        return QString();
    // Rebuilt as a public keys text so that ParsePublic applies the same range and salt checks as
    // for stored keys.
    const QString publicText = QStringLiteral("scram-sha-256$") + parts[1] + u'$' + parts[2];
    int iterations = 0;
    QByteArray salt;
    if (!TScramKeys::ParsePublic(publicText, iterations, salt))
        return std::nullopt;
    return publicText;
}

std::optional<QString> UnsealKeys(const QByteArray &key, const QString &sealed)
{
    const std::optional<QString> publicText = SealedPublicText(sealed);
    if (!publicText || key.isEmpty())
        return std::nullopt;
    const qsizetype last = sealed.lastIndexOf(u'$');
    // Bad base64 in the check decodes to empty, whose size differs from the 32-byte MAC, so it
    // fails.
    if (!SameBytes(FromBase64(QStringView(sealed).mid(last + 1)), SealCheck(key, sealed.left(last))))
        return std::nullopt;
    if (publicText->isEmpty())
        return QString();
    // The stream is rebuilt from the public part, just as SealKeys built it from the keys'
    // PublicText.
    const QByteArray stream = Hmac(key, QByteArrayLiteral("Seal Stream") + publicText->toLatin1());
    const QByteArray secret = Wrap(stream, FromBase64(sealed.section(u'$', 3, 3)));
    // The secret must split into exactly two 32-byte keys.
    if (secret.size() != 2 * KeyBytes)
        return std::nullopt;
    const QString keysText =
        *publicText + u'$' + ToBase64(secret.left(KeyBytes)) + u'$' + ToBase64(secret.mid(KeyBytes));
    if (!TScramKeys::IsKeysText(keysText))
        return std::nullopt;
    return keysText;
}

QByteArray SessionSealKey(const QByteArray &tokenHash)
{
    // The sealing key is an HMAC of the token hash under a label, never the token hash itself.
    return Hmac(tokenHash, QByteArrayLiteral("Session Seal Key"));
}

QString SessionToken(const QByteArray &sharedKey)
{
    // 32 MAC bytes as unpadded base64url give 43 characters.
    return QString::fromLatin1(Hmac(sharedKey, QByteArrayLiteral("Session Token"))
                                   .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString RandomText(int bytes)
{
    QByteArray random(bytes, Qt::Uninitialized);
    QRandomGenerator::system()->generate(reinterpret_cast<quint8 *>(random.data()),
                                         reinterpret_cast<quint8 *>(random.data()) + random.size());
    // For RandomText(24) this is exactly 32 characters, since 24 bytes need no padding.
    return QString::fromLatin1(random.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

bool ParseClientFirstBare(const QString &clientFirstBare, QString &user, QString &clientNonce)
{
    const QStringList parts = clientFirstBare.split(u',');
    // Only the first two fields are checked; any that follow are ignored.
    if (parts.size() < 2 || !parts[0].startsWith(QStringLiteral("n=")) || !parts[1].startsWith(QStringLiteral("r=")))
        return false;
    user = parts[0].mid(2);
    // "=2C" is undone before "=3D": for the name "=2C", sent as "=3D2C", the other order would
    // give ",".
    user.replace(QStringLiteral("=2C"), QStringLiteral(",")).replace(QStringLiteral("=3D"), QStringLiteral("="));
    clientNonce = parts[1].mid(2);
    return PrintableNonce(clientNonce);
}

QString ServerFirst(const QString &clientNonce, const QString &serverNonce, const TScramKeys &keys)
{
    // Joined, not substituted: a nonce may hold "%1", which must reach the client as it sent it.
    return QStringLiteral("r=") + clientNonce + serverNonce + QStringLiteral(",s=") + ToBase64(keys.salt) +
           QStringLiteral(",i=") + QString::number(keys.iterations);
}

std::optional<TVerified> Verify(const TScramKeys &keys, const QString &clientFirstBare, const QString &serverFirst,
                                const QString &clientFinal)
{
    // The nonce comes from the server's own first message, and the client-final message must
    // repeat it exactly.
    const std::optional<QString> sentNonce = Attribute(serverFirst, u'r');
    const QStringList parts = clientFinal.split(u',');
    // "c=biws,r=<nonce>,p=<proof>": no channel binding, the nonce the server sent.
    if (!sentNonce || parts.size() != 3 || parts[0] != QLatin1StringView("c=biws") ||
        parts[1] != QStringLiteral("r=") + *sentNonce || !parts[2].startsWith(QStringLiteral("p=")))
        return std::nullopt;
    const QByteArray proof = FromBase64(QStringView(parts[2]).mid(2));
    if (proof.size() != KeyBytes || keys.storedKey.size() != KeyBytes)
        return std::nullopt;
    const QByteArray auth = AuthMessage(clientFirstBare, serverFirst, ClientFinalWithoutProof(*sentNonce));
    // A proof is ClientKey xor ClientSignature, so xoring the signature back gives ClientKey,
    // whose SHA-256 must equal StoredKey.
    const QByteArray clientKey = Xor(proof, Hmac(keys.storedKey, auth));
    if (!SameBytes(Sha256(clientKey), keys.storedKey))
        return std::nullopt;
    // The shared key is derived from the recovered ClientKey and the auth message, the same inputs
    // TScramClient::ClientFinal uses.
    return TVerified{QStringLiteral("v=") + ToBase64(Hmac(keys.serverKey, auth)), SharedKeyOf(clientKey, auth)};
}

} // namespace Scram

TScramKeys TScramKeys::FromSaltedPassword(const QByteArray &saltedPassword, const QByteArray &salt, int iterations)
{
    TScramKeys keys;
    keys.iterations = iterations;
    keys.salt = salt;
    keys.storedKey = Scram::Sha256(Scram::Hmac(saltedPassword, QByteArrayLiteral("Client Key")));
    keys.serverKey = Scram::Hmac(saltedPassword, QByteArrayLiteral("Server Key"));
    return keys;
}

TScramKeys TScramKeys::FromPassword(const QString &password, int iterations)
{
    QByteArray salt(SaltBytes, Qt::Uninitialized);
    QRandomGenerator::system()->generate(reinterpret_cast<quint8 *>(salt.data()),
                                         reinterpret_cast<quint8 *>(salt.data()) + salt.size());
    return FromSaltedPassword(SaltedPassword(password.toUtf8(), salt, iterations), salt, iterations);
}

std::optional<TScramKeys> TScramKeys::FromPasswordHash(const QString &hash)
{
    const QStringList parts = hash.split(u'$');
    // Four fields: scheme, count, salt and the 32-byte salted password, which is used as
    // SaltedPassword without the password.
    if (parts.size() != 4 || parts[0] != QLatin1StringView("pbkdf2-sha256"))
        return std::nullopt;
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    const QByteArray salt = FromBase64(parts[2]);
    const QByteArray salted = FromBase64(parts[3]);
    if (!ok || iterations < MinIterations || iterations > MaxIterations || salt.isEmpty() || salted.size() != KeyBytes)
        return std::nullopt;
    return FromSaltedPassword(salted, salt, iterations);
}

bool TScramKeys::ParsePublic(const QString &text, int &iterations, QByteArray &salt)
{
    const QStringList parts = text.split(u'$');
    // Accepts the three-field public text or the five-field whole text, and reads only the first
    // three fields.
    if ((parts.size() != 3 && parts.size() != 5) || parts[0] != Scheme)
        return false;
    bool ok = false;
    iterations = parts[1].toInt(&ok);
    salt = FromBase64(parts[2]);
    return ok && iterations >= MinIterations && iterations <= MaxIterations && !salt.isEmpty();
}

std::optional<TScramKeys> TScramKeys::Parse(const QString &text)
{
    TScramKeys keys;
    const QStringList parts = text.split(u'$');
    if (parts.size() != 5 || !ParsePublic(text, keys.iterations, keys.salt))
        return std::nullopt;
    keys.storedKey = FromBase64(parts[3]);
    keys.serverKey = FromBase64(parts[4]);
    if (keys.storedKey.size() != KeyBytes || keys.serverKey.size() != KeyBytes)
        return std::nullopt;
    return keys;
}

bool TScramKeys::Matches(const QString &password) const
{
    // Keys with no salt or an out-of-range count match no password, so no derivation runs with a
    // count such as 0.
    if (salt.isEmpty() || iterations < MinIterations || iterations > MaxIterations)
        return false;
    // Only the derived StoredKey is compared; the ServerKey is not recomputed.
    return Scram::SameBytes(FromSaltedPassword(SaltedPassword(password.toUtf8(), salt, iterations), salt, iterations)
                                .storedKey,
                            storedKey);
}

QString TScramKeys::PublicText() const
{
    return QStringLiteral("%1$%2$%3").arg(Scheme).arg(iterations).arg(ToBase64(salt));
}

QString TScramKeys::ToText() const
{
    return PublicText() + u'$' + ToBase64(storedKey) + u'$' + ToBase64(serverKey);
}

TScramClient::TScramClient(const QString &user, const QString &password, const QString &nonce)
    : m_user(user), m_password(password.toUtf8()), m_nonce(nonce.isEmpty() ? Scram::RandomText(24) : nonce)
{
    // The name is escaped only in the message; m_user keeps it as given.
    m_clientFirstBare = QStringLiteral("n=") + EscapedName(m_user) + QStringLiteral(",r=") + m_nonce;
}

std::optional<QString> TScramClient::ClientFinal(const QString &serverFirst)
{
    const std::optional<QString> nonce = Attribute(serverFirst, u'r');
    const std::optional<QString> saltText = Attribute(serverFirst, u's');
    const std::optional<QString> countText = Attribute(serverFirst, u'i');
    // The server's nonce must extend the client's by at least one character: for client "abc",
    // "abc" is refused and "abcXY" accepted.
    if (!nonce || !saltText || !countText || !nonce->startsWith(m_nonce) || nonce->size() == m_nonce.size() ||
        !PrintableNonce(*nonce))
        return std::nullopt;
    bool ok = false;
    const int iterations = countText->toInt(&ok);
    const QByteArray salt = FromBase64(*saltText);
    if (!ok || iterations < MinIterations || iterations > MaxIterations || salt.isEmpty())
        return std::nullopt;
    const QByteArray salted = SaltedPassword(m_password, salt, iterations);
    const QByteArray clientKey = Scram::Hmac(salted, QByteArrayLiteral("Client Key"));
    const QByteArray storedKey = Scram::Sha256(clientKey);
    const QString withoutProof = ClientFinalWithoutProof(*nonce);
    const QByteArray auth = AuthMessage(m_clientFirstBare, serverFirst, withoutProof);
    // The expected ServerSignature and the shared key are stored only after every check has
    // passed, so both stay empty after a refused message.
    m_serverSignature = Scram::Hmac(Scram::Hmac(salted, QByteArrayLiteral("Server Key")), auth);
    m_sharedKey = SharedKeyOf(clientKey, auth);
    return withoutProof + QStringLiteral(",p=") + ToBase64(Xor(clientKey, Scram::Hmac(storedKey, auth)));
}

std::optional<QString> TScramClient::ClientFinal(const QString &serverNonce, const QByteArray &salt, int iterations)
{
    // Only salt and count are set, since ServerFirst reads nothing else from the keys.
    TScramKeys shape;
    shape.salt = salt;
    shape.iterations = iterations;
    return ClientFinal(Scram::ServerFirst(m_nonce, serverNonce, shape));
}

bool TScramClient::VerifyServerFinal(const QString &serverFinal) const
{
    const std::optional<QString> signature = Attribute(serverFinal, u'v');
    // Without a stored signature (ClientFinal not run or refused) the answer is false.
    return signature && !m_serverSignature.isEmpty() && Scram::SameBytes(FromBase64(*signature), m_serverSignature);
}
