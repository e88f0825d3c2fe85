#pragma once
// Passwords are kept as salted, slow hashes, never as text:
// "pbkdf2-sha256$<iterations>$<salt, base64>$<hash, base64>". A stolen registry or account-set
// file gives no password back, and equal passwords look different. The stand-in kept the
// account sets' and the employees' passwords so before the log-in was proved to it; such a hash
// is the salted password of the log-in keys (platform/scram.h) it turns into.
#include <QString>

class TPasswordHash {
public:
    // Iterations of new hashes; verification reads the count stored with each hash.
    static constexpr int DefaultIterations = 60'000;

    static QString Make(const QString &password, int iterations = DefaultIterations);
    // False for a wrong password and for a stored text that is not such a hash.
    static bool Verify(const QString &password, const QString &stored);
    // Whether a stored text is such a hash (scheme, a count within bounds, a salt and a hash
    // of the right length), as opposed to a password kept as it was typed.
    static bool IsHash(const QString &stored);
    // The same slow derivation over any bytes with a fixed salt: a fingerprint of a request
    // that carries a password, which a fast hash would expose to guessing.
    static QByteArray Stretched(const QByteArray &bytes, const QByteArray &salt,
                                int iterations = DefaultIterations);
};
