// The log-in and session messages the stand-in decodes from anyone who connects, and the
// replies the client decodes from a server it does not yet trust. The first byte picks the
// message; the rest is its text:
//   0: a client's first message ("n,,n=<user>,r=<nonce>"): its user and nonce, and the
//      server's first message built on that nonce, which must carry it unchanged;
//   1: a client's final message, checked against fixed keys: never accepted (nobody holds the
//      password), whatever it holds;
//   2: a new password's sealed keys (a password change): unsealed under a fixed key, and its
//      public part read without the key; what unseals has that public part;
//   3: stored or public key texts;
//   4: a server's first message, as the client reads it (counts past a small bound are skipped:
//      they only cost time), then a server's final message checked against that exchange;
//   5: a session token (resume, log-out) and a log-in refusal's wait.
// Never a crash, never an input taken for a proof.
#include "platform/loginwait.h"
#include "platform/scram.h"

#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

const TScramKeys &FixedKeys()
{
    static const TScramKeys keys =
        TScramKeys::FromSaltedPassword(QByteArray(32, 'k'), QByteArrayLiteral("fixed-salt-16byt"), 4096);
    return keys;
}

const QByteArray &SealingKey()
{
    static const QByteArray key(32, 's');
    return key;
}

void ClientFirst(const QString &text)
{
    const QString bare = text.startsWith(QStringLiteral("n,,")) ? text.mid(3) : text;
    QString user, nonce;
    if (!Scram::ParseClientFirstBare(bare, user, nonce))
        return;
    const QString serverFirst = Scram::ServerFirst(nonce, QStringLiteral("server-nonce"), FixedKeys());
    if (!serverFirst.startsWith(QStringLiteral("r=") + nonce + QStringLiteral("server-nonce,")))
        std::abort(); // the client's nonce rewritten on its way back
}

void ClientFinal(const QString &text)
{
    const QString clientFirst = QStringLiteral("n=1,r=client-nonce");
    const QString serverFirst = Scram::ServerFirst(QStringLiteral("client-nonce"), QStringLiteral("server"), FixedKeys());
    if (Scram::Verify(FixedKeys(), clientFirst, serverFirst, text))
        std::abort();
    // As the stand-in sees it when a client names another first message.
    if (Scram::Verify(FixedKeys(), text, serverFirst, QStringLiteral("c=biws,r=client-nonceserver,p=") + text))
        std::abort();
}

void SealedKeys(const QString &text)
{
    const std::optional<QString> shown = Scram::SealedPublicText(text);
    const std::optional<QString> keys = Scram::UnsealKeys(SealingKey(), text);
    if (keys && (!shown || (keys->isEmpty() != shown->isEmpty())))
        std::abort();
    if (keys && !keys->isEmpty() && TScramKeys::Parse(*keys) && TScramKeys::Parse(*keys)->PublicText() != *shown)
        std::abort();
}

void KeyTexts(const QString &text)
{
    int iterations = 0;
    QByteArray salt;
    if (TScramKeys::ParsePublic(text, iterations, salt) &&
        (iterations < Scram::MinIterations || iterations > Scram::MaxIterations || salt.isEmpty()))
        std::abort();
    if (const std::optional<TScramKeys> keys = TScramKeys::Parse(text)) {
        if (!TScramKeys::Parse(keys->ToText()))
            std::abort();
    }
    (void)TScramKeys::FromPasswordHash(text);
}

void ServerReplies(const QString &text)
{
    // A cheap count only: the client's own bound is tried by the other inputs' parse.
    const qsizetype count = text.indexOf(QStringLiteral(",i="));
    if (count >= 0 && text.mid(count + 3).toLongLong() > 4096)
        return;
    TScramClient client(QStringLiteral("1"), QStringLiteral("password"), QStringLiteral("client-nonce"));
    const QString serverFirst = text.section(u'\n', 0, 0);
    const std::optional<QString> final = client.ClientFinal(serverFirst);
    bool extended = false;
    for (const QString &part : serverFirst.split(u','))
        extended = extended || (part.startsWith(QStringLiteral("r=client-nonce")) && part.size() > 14);
    if (final && !extended)
        std::abort(); // proved to a server that did not extend the nonce
    if (client.VerifyServerFinal(text.section(u'\n', 1)))
        std::abort(); // nobody without the keys signs the exchange
}

void Session(const QString &text)
{
    (void)Scram::Sha256(text.toLatin1());
    if (const std::optional<qint64> seconds = LogInWait::Seconds(text)) {
        if (*seconds < 0 || LogInWait::Seconds(LogInWait::Text(*seconds * 1000)) != seconds)
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1 || size > 64 * 1024)
        return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    switch (data[0] % 6) {
    case 0:
        ClientFirst(text);
        break;
    case 1:
        ClientFinal(text);
        break;
    case 2:
        SealedKeys(text);
        break;
    case 3:
        KeyTexts(text);
        break;
    case 4:
        ServerReplies(text);
        break;
    default:
        Session(text);
        break;
    }
    return 0;
}
