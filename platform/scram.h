#pragma once
// The log-in proof between client and stand-in: SCRAM-SHA-256 (RFC 5802, RFC 7677) without
// channel binding ("n,,"). The client proves that it knows a password, the server proves that
// it holds the keys made from it, and neither the password nor anything that could stand in for
// it crosses the wire: a recorded exchange is bound to the server's nonce and is good once.
//
// The server keeps only TScramKeys: salt, iteration count, StoredKey and ServerKey, as the text
// "scram-sha-256$<iterations>$<salt>$<StoredKey>$<ServerKey>" (base64). A salted PBKDF2 hash
// (platform/passwordhash.h) is the scheme's SaltedPassword, so stored hashes convert without the
// password. Passwords are taken as their UTF-8 bytes (no SASLprep).
#include <QByteArray>
#include <QString>
#include <optional>

struct TScramKeys {
    int iterations = 0;
    QByteArray salt;
    QByteArray storedKey;
    QByteArray serverKey;

    // New keys for a password, under a fresh random salt.
    static TScramKeys FromPassword(const QString &password, int iterations);
    static TScramKeys FromSaltedPassword(const QByteArray &saltedPassword, const QByteArray &salt, int iterations);
    // The keys of a "pbkdf2-sha256$..." hash; nullopt for any other text.
    static std::optional<TScramKeys> FromPasswordHash(const QString &hash);
    // The stored text back; nullopt for a text that is not such keys.
    static std::optional<TScramKeys> Parse(const QString &text);
    static bool IsKeysText(const QString &text) { return Parse(text).has_value(); }
    QString ToText() const;
    // Whether the keys were made from this password.
    bool Matches(const QString &password) const;
    // What anyone who begins an exchange learns: "scram-sha-256$<iterations>$<salt>", no key.
    QString PublicText() const;
    // The salt and iteration count of a public (or a whole) text.
    static bool ParsePublic(const QString &text, int &iterations, QByteArray &salt);
};

// One exchange on the client's side.
class TScramClient {
public:
    // `nonce`: the client's nonce (printable, no comma); empty: 24 random bytes.
    TScramClient(const QString &user, const QString &password, const QString &nonce = {});
    // "n=<user>,r=<nonce>"; the message sent is "n,," followed by it.
    QString ClientFirstBare() const { return m_clientFirstBare; }
    QString ClientNonce() const { return m_nonce; }
    // The client-final message for the server's first message; nullopt when that message is
    // malformed or does not extend the client's nonce.
    std::optional<QString> ClientFinal(const QString &serverFirst);
    // The same with the salt and iteration count known beforehand and the server's nonce part
    // given: the server-first message is then the one the server would have sent.
    std::optional<QString> ClientFinal(const QString &serverNonce, const QByteArray &salt, int iterations);
    // Whether the server's final message proves it holds the keys (after ClientFinal).
    bool VerifyServerFinal(const QString &serverFinal) const;
    // A key only the two ends know after the exchange (to wrap a new password's keys).
    QByteArray SharedKey() const { return m_sharedKey; }

private:
    QString m_user;
    QByteArray m_password;
    QString m_nonce;
    QString m_clientFirstBare;
    QByteArray m_serverSignature;
    QByteArray m_sharedKey;
};

namespace Scram {

// The iteration counts either end takes, of stored keys and of a server's first message: the
// stand-in makes its keys with TPasswordHash::DefaultIterations (and an empty password's with
// NoPasswordIterations); a count far above that is no server of ours and would only keep the
// client busy.
inline constexpr int MinIterations = 1'000;
inline constexpr int MaxIterations = 600'000;

// The user and the nonce of a client-first-bare message; false when it is malformed.
bool ParseClientFirstBare(const QString &clientFirstBare, QString &user, QString &clientNonce);
// The server's first message.
QString ServerFirst(const QString &clientNonce, const QString &serverNonce, const TScramKeys &keys);

struct TVerified {
    QString serverFinal;  // "v=<ServerSignature>"
    QByteArray sharedKey; // as TScramClient::SharedKey
};
// Checks a client-final message against the keys; nullopt for a wrong proof or a message that
// does not carry the nonce of `serverFirst`.
std::optional<TVerified> Verify(const TScramKeys &keys, const QString &clientFirstBare, const QString &serverFirst,
                                const QString &clientFinal);

// The salt and count of the keys of an empty password: an employee with these keys has no
// password, which the log-in dialog tells by not asking for one.
inline constexpr char NoPasswordSalt[] = "NoPassword";
inline constexpr int NoPasswordIterations = 1000;

// The session token both ends derive from an exchange's shared key (it never has to travel
// when it is made).
QString SessionToken(const QByteArray &sharedKey);
// `bytes` random bytes as unpadded base64url text (nonces, tokens).
QString RandomText(int bytes);
QByteArray Sha256(const QByteArray &bytes);
QByteArray Hmac(const QByteArray &key, const QByteArray &message);
// Equal bytes, compared in time independent of where they differ.
bool SameBytes(const QByteArray &a, const QByteArray &b);
// `data` xor a key stream drawn from `key` (HMAC counter blocks): wraps and unwraps alike.
QByteArray Wrap(const QByteArray &key, const QByteArray &data);

// A new password travels as the keys the server stores (TScramKeys::ToText; empty: no password),
// sealed under a key both ends hold and no listener does: the shared key of the exchange that
// proved the old password, or SessionSealKey for an administrator's reset. The salt and count
// travel as they are (anyone who begins an exchange learns them); the StoredKey and ServerKey are
// encrypted, since a StoredKey seen on the wire, with any later exchange of that password, would
// give a listener the ClientKey and so the log-in; the whole is authenticated.
QString SealKeys(const QByteArray &key, const QString &keysText);
// The keys text back (empty: no password); nullopt when the text was not sealed under `key`, was
// altered, or holds no well-formed keys.
std::optional<QString> UnsealKeys(const QByteArray &key, const QString &sealed);
// The public part of a sealed text ("scram-sha-256$<iterations>$<salt>"; empty for no password),
// readable without the key; nullopt for a text that is not sealed keys.
std::optional<QString> SealedPublicText(const QString &sealed);
// The sealing key of a logged-in session: both ends hold the hash of its token (the server keeps
// only that hash).
QByteArray SessionSealKey(const QByteArray &tokenHash);

} // namespace Scram
