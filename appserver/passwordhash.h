#pragma once
// Account-set passwords are kept as salted, slow hashes, never as text:
// "pbkdf2-sha256$<iterations>$<salt, base64>$<hash, base64>". A stolen registry
// file gives no password back, and equal passwords look different.
#include <QString>

class TPasswordHash {
public:
    // Iterations of new hashes; verification reads the count stored with each hash.
    static constexpr int DefaultIterations = 60'000;

    static QString Make(const QString &password, int iterations = DefaultIterations);
    // False for a wrong password and for a stored text that is not such a hash.
    static bool Verify(const QString &password, const QString &stored);
};
