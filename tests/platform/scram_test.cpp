// The log-in proof: SCRAM-SHA-256 against the worked exchange of RFC 7677 (user "user",
// password "pencil"), the keys the server stores, and what a proof cannot be used for.
#include "platform/passwordhash.h"
#include "platform/scram.h"

#include <gtest/gtest.h>

namespace {

// RFC 7677, section 3.
const QString ClientNonce = QStringLiteral("rOprNGfwEbeRWgbNEkqO");
const QString ServerFirst =
    QStringLiteral("r=rOprNGfwEbeRWgbNEkqO%hvYDpWUa2RaTCAfuxFIlj)hNlF$k0,s=W22ZaJ0SNY7soEsUEjb6gQ==,i=4096");
const QString ClientFinal = QStringLiteral("c=biws,r=rOprNGfwEbeRWgbNEkqO%hvYDpWUa2RaTCAfuxFIlj)hNlF$k0,"
                                           "p=dHzbZapWIk4jUhN+Ute9ytag9zjfMHgsqmmiz7AndVQ=");
const QString ServerFinal = QStringLiteral("v=6rriTRBi23WpRR/wtup+mMhUZUn/dB5nLTJRsjl95G4=");

// The server's keys of "pencil" under the RFC's salt and count.
TScramKeys PencilKeys()
{
    const QByteArray salt = QByteArray::fromBase64("W22ZaJ0SNY7soEsUEjb6gQ==");
    return TScramKeys::FromSaltedPassword(TPasswordHash::Stretched("pencil", salt, 4096), salt, 4096);
}

} // namespace

TEST(Scram, TheClientSendsTheRfcMessages)
{
    TScramClient client(QStringLiteral("user"), QStringLiteral("pencil"), ClientNonce);
    EXPECT_EQ(client.ClientFirstBare(), QStringLiteral("n=user,r=rOprNGfwEbeRWgbNEkqO"));
    EXPECT_EQ(client.ClientFinal(ServerFirst), ClientFinal);
    EXPECT_TRUE(client.VerifyServerFinal(ServerFinal));
    EXPECT_FALSE(client.VerifyServerFinal(QStringLiteral("v=AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=")));
}

TEST(Scram, TheServerChecksTheRfcProofWithItsKeysAlone)
{
    const TScramKeys keys = PencilKeys();
    const std::optional<Scram::TVerified> verified =
        Scram::Verify(keys, QStringLiteral("n=user,r=rOprNGfwEbeRWgbNEkqO"), ServerFirst, ClientFinal);
    ASSERT_TRUE(verified);
    EXPECT_EQ(verified->serverFinal, ServerFinal);
    // The first message is rebuilt from the nonces and the keys.
    EXPECT_EQ(Scram::ServerFirst(ClientNonce, QStringLiteral("%hvYDpWUa2RaTCAfuxFIlj)hNlF$k0"), keys), ServerFirst);
}

TEST(Scram, AProofIsRefusedForAnotherPasswordNonceOrMessage)
{
    const TScramKeys keys = PencilKeys();
    const QString bare = QStringLiteral("n=user,r=rOprNGfwEbeRWgbNEkqO");
    TScramClient wrong(QStringLiteral("user"), QStringLiteral("pencil2"), ClientNonce);
    const QString otherServerFirst =
        QStringLiteral("r=rOprNGfwEbeRWgbNEkqOanother,s=W22ZaJ0SNY7soEsUEjb6gQ==,i=4096");
    struct TCase {
        const char *what;
        QString serverFirst;
        QString clientFinal;
    } cases[] = {
        {"another password", ServerFirst, *wrong.ClientFinal(ServerFirst)},
        {"the proof replayed against another server nonce", otherServerFirst, ClientFinal},
        {"a proof with one bit changed", ServerFirst,
         QString(ClientFinal).replace(QStringLiteral("p=dHzb"), QStringLiteral("p=dHzc"))},
        {"no proof", ServerFirst, QStringLiteral("c=biws,r=rOprNGfwEbeRWgbNEkqO%hvYDpWUa2RaTCAfuxFIlj)hNlF$k0")},
        {"channel binding asked for", ServerFirst, QString(ClientFinal).replace(QStringLiteral("c=biws"), QStringLiteral("c=eSws"))},
    };
    for (const TCase &c : cases)
        EXPECT_FALSE(Scram::Verify(keys, bare, c.serverFirst, c.clientFinal)) << c.what;
}

TEST(Scram, StoredHashesBecomeKeysWithoutThePassword)
{
    const QString hash = TPasswordHash::Make(QStringLiteral("8888"), 1000);
    const std::optional<TScramKeys> keys = TScramKeys::FromPasswordHash(hash);
    ASSERT_TRUE(keys);
    EXPECT_TRUE(keys->Matches(QStringLiteral("8888")));
    EXPECT_FALSE(keys->Matches(QStringLiteral("8889")));
    // The text form reads back, and its public part holds no key.
    const std::optional<TScramKeys> back = TScramKeys::Parse(keys->ToText());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->storedKey, keys->storedKey);
    EXPECT_EQ(back->serverKey, keys->serverKey);
    EXPECT_FALSE(keys->PublicText().contains(QString::fromLatin1(keys->storedKey.toBase64())));
    EXPECT_FALSE(TScramKeys::Parse(hash));
    EXPECT_FALSE(TScramKeys::FromPasswordHash(keys->ToText()));

    // A whole exchange against converted keys, and both ends derive the same token.
    TScramClient client(QStringLiteral("2"), QStringLiteral("8888"));
    const QString first = Scram::ServerFirst(client.ClientNonce(), QStringLiteral("servernonce"), *keys);
    const std::optional<QString> final = client.ClientFinal(first);
    ASSERT_TRUE(final);
    const std::optional<Scram::TVerified> verified = Scram::Verify(*keys, client.ClientFirstBare(), first, *final);
    ASSERT_TRUE(verified);
    EXPECT_TRUE(client.VerifyServerFinal(verified->serverFinal));
    EXPECT_EQ(Scram::SessionToken(client.SharedKey()), Scram::SessionToken(verified->sharedKey));
    EXPECT_EQ(QByteArray::fromBase64(Scram::SessionToken(client.SharedKey()).toLatin1(),
                                     QByteArray::Base64UrlEncoding)
                  .size(),
              32);
}

// A new password travels as its keys sealed under a key both ends hold: the salt and count
// readable, the two keys not, and nothing but the same key opens it unaltered.
TEST(Scram, NewPasswordKeysTravelSealedUnderAKeyBothEndsHold)
{
    const QByteArray key = QByteArrayLiteral("a key only the two ends know");
    const TScramKeys pencil = PencilKeys();
    const QString sealed = Scram::SealKeys(key, pencil.ToText());
    // The RFC's count and salt, as anyone who begins an exchange learns them.
    EXPECT_EQ(Scram::SealedPublicText(sealed), QStringLiteral("scram-sha-256$4096$W22ZaJ0SNY7soEsUEjb6gQ=="));
    EXPECT_EQ(Scram::UnsealKeys(key, sealed), pencil.ToText());
    for (const QByteArray &secret : {pencil.storedKey, pencil.serverKey}) {
        EXPECT_FALSE(sealed.contains(QString::fromLatin1(secret.toBase64())));
        EXPECT_FALSE(sealed.toLatin1().contains(secret));
    }

    // Each part altered, or another key: nothing opens.
    const QStringList parts = sealed.split(u'$');
    ASSERT_EQ(parts.size(), 5);
    const auto altered = [&](int part) {
        QStringList changed = parts;
        QString &text = changed[part];
        text[1] = text[1] == u'A' ? u'B' : u'A';
        return changed.join(u'$');
    };
    struct Case {
        const char *what;
        QByteArray key;
        QString text;
    } cases[] = {
        {"another key", QByteArrayLiteral("a key a listener guessed"), sealed},
        {"no key", QByteArray(), sealed},
        {"the count", key, altered(1)},
        {"the salt", key, altered(2)},
        {"the keys", key, altered(3)},
        {"the check", key, altered(4)},
        {"the keys in clear", key, pencil.ToText()},
        {"a password", key, QStringLiteral("pencil")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Scram::UnsealKeys(c.key, c.text), std::nullopt);
    }
    EXPECT_EQ(Scram::SealedPublicText(pencil.ToText()), std::nullopt);

    // No password: nothing to hide, but still bound to the key.
    const QString none = Scram::SealKeys(key, QString());
    EXPECT_EQ(Scram::SealedPublicText(none), QString());
    EXPECT_EQ(Scram::UnsealKeys(key, none), QString());
    EXPECT_EQ(Scram::UnsealKeys(QByteArrayLiteral("another"), none), std::nullopt);
}

// The derivation under the stored hashes and the log-in keys is PBKDF2 with HMAC-SHA-256: the
// published results for "password" / "salt" and the longer pair, and keys on either side of
// the HMAC's 64-byte block (one longer is hashed first, an empty one is all zeros).
TEST(PasswordHash, TheDerivationGivesThePbkdf2Results)
{
    const struct {
        QByteArray password;
        QByteArray salt;
        int iterations;
        const char *hex;
    } cases[] = {
        {"password", "salt", 1, "120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b"},
        {"password", "salt", 2, "ae4d0c95af6b46d32d0adff928f06dd02a303f8ef3c251dfd6e2d85a95474c43"},
        {"password", "salt", 4096, "c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a"},
        {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096,
         "348c89dbcbd32b2f32d814b8116e84cf2b17347ebc1800181c4e2a1fb8dd53e1"},
        {QByteArray(65, 'x'), "salt", 2, "b5a1700563b197a9ddfcdd1e02aa3bb0882203a3246ba1811de32290e7df8f7a"},
        {QByteArray(64, 'y'), "salt", 2, "180b0b8d83fb693cc962b30f09b79dc4097a65cb0e0747e28b1567fa29afbccf"},
        {QByteArray(), "salt", 3, "5ddf839afa2d5fb4be56e1a0f48917617559bef61ec122bfca1c7f75ac8f401d"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TPasswordHash::Stretched(c.password, c.salt, c.iterations).toHex(), QByteArray(c.hex))
            << c.password.left(24).constData() << " " << c.iterations;
}

// The keys' digests: SHA-256 of "abc" and of nothing, and HMAC-SHA-256 with RFC 4231's test
// cases 1, 2 and 6 (the last with a key longer than the block, which is hashed first).
TEST(Scram, DigestsGiveThePublishedResults)
{
    EXPECT_EQ(Scram::Sha256("abc").toHex(), QByteArray("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    EXPECT_EQ(Scram::Sha256(QByteArray()).toHex(),
              QByteArray("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
    const struct {
        QByteArray key;
        QByteArray message;
        const char *hex;
    } cases[] = {
        {QByteArray(20, '\x0b'), "Hi There", "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
        {"Jefe", "what do ya want for nothing?", "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
        {QByteArray(131, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
         "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Scram::Hmac(c.key, c.message).toHex(), QByteArray(c.hex)) << c.message.constData();
}
