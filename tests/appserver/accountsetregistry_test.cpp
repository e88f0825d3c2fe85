// The registry of account sets and its password hashes: passwords never stored as
// text, names unique without regard to case, codes that cannot be guessed.
#include "appserver/accountsets/accountsetregistry.h"
#include "platform/passwordhash.h"
#include "appserver/sql/sqlitedatabase.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSet>
#include <QTemporaryDir>

TEST(PasswordHash, VerifiesOnlyTheRightPassword)
{
    // Each case stores password as a hash and then verifies tried against it; ok is the expected
    // result.
    struct Case {
        QString password;
        QString tried;
        bool ok;
    } cases[] = {
        {"907", "907", true},          {"907", "908", false},     {"907", "", false},
        {"", "", true},                {"", " ", false},          {"密码 ✓", "密码 ✓", true},
        {"Case", "case", false},       {"a$b$c", "a$b$c", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.password.toStdString() + " / " + c.tried.toStdString());
        // Only 1000 rounds keep the test quick. The contains check is skipped for the empty
        // password, since every text contains the empty string.
        const QString stored = TPasswordHash::Make(c.password, 1000);
        EXPECT_EQ(TPasswordHash::Verify(c.tried, stored), c.ok);
        if (!c.password.isEmpty()) {
            EXPECT_FALSE(stored.contains(c.password));
        }
    }
    // Two hashes of the same password must differ, which shows that each Make draws a fresh salt.
    EXPECT_NE(TPasswordHash::Make("907", 1000), TPasswordHash::Make("907", 1000)) << "salted";
}

// Hashes stored by earlier builds (and one from the published PBKDF2-HMAC-SHA-256 vectors)
// keep verifying: account sets made before keep their passwords.
TEST(PasswordHash, VerifiesHashesStoredBefore)
{
    struct Case {
        QString password;
        QString stored;
    } cases[] = {
        {"907", "pbkdf2-sha256$60000$Ie0FHccamEnQkQjLJzRzwA==$1TDEqQU6P+u3MwZ4Qw84eyasGAyKleYm9Y3ODTOYPXQ="},
        {QString::fromUtf8("Pässwörd 密码"),
         "pbkdf2-sha256$60000$YB9XN2VFMDGGLywngNJZbw==$FpBb8Pz5SVItqpG7pY+NAoj/vvfw3gw3Fg1OfaNyd9A="},
        {"", "pbkdf2-sha256$60000$OKR+Z4XWEGwXIR/ECU0/2Q==$ICkPWMhIynuor0Ts/4AoEVR/E2ki0vsnnAGzuAzOV7s="},
        // "password" with the salt "salt", 4096 rounds.
        {"password", "pbkdf2-sha256$4096$c2FsdA==$xeR41ZKIyEGqUw22hFxMjZYok6ABzk4RpJY4c6qYE0o="},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        EXPECT_TRUE(TPasswordHash::Verify(c.password, c.stored));
        // A password with one extra character must fail, including for the empty password, where
        // the tried text is "x".
        EXPECT_FALSE(TPasswordHash::Verify(c.password + u'x', c.stored));
    }
}

TEST(PasswordHash, RefusesStoredTextsThatAreNoHash)
{
    const QString good = TPasswordHash::Make("907", 1000);
    // The stored text is split on '$' into algorithm, rounds, salt and hash. So parts[2] is the
    // salt and parts[3] the hash, which the cases below recombine.
    const QStringList parts = good.split(u'$');
    // Each case breaks one part: the text is empty, has no fields, lacks the hash, names another
    // algorithm, has rounds that are not a number, far too many or too few, has an empty salt, or
    // has a hash of the wrong length.
    const QString cases[] = {
        QString(),
        "907",
        "pbkdf2-sha256$1000$" + parts[2],
        "md5$1000$" + parts[2] + "$" + parts[3],
        "pbkdf2-sha256$x$" + parts[2] + "$" + parts[3],
        "pbkdf2-sha256$999999999$" + parts[2] + "$" + parts[3], // would stall the server
        "pbkdf2-sha256$10$" + parts[2] + "$" + parts[3],
        "pbkdf2-sha256$1000$$" + parts[3],
        "pbkdf2-sha256$1000$" + parts[2] + "$AAAA",
    };
    for (const QString &stored : cases) {
        SCOPED_TRACE(stored.toStdString());
        EXPECT_FALSE(TPasswordHash::Verify("907", stored));
    }
}

TEST(AccountSetRegistry, CreatesChecksAndChangesPasswords)
{
    QTemporaryDir dir;
    TAccountSetRegistry registry(dir.path());
    TAccountSet wanted;
    // The name is stored trimmed and lowercased ("  Demo " becomes "demo"), so Check finds it as
    // "DEMO".
    wanted.name = QStringLiteral("  Demo ");
    wanted.userName = QStringLiteral("示例公司");
    wanted.goodsSizeEnabled = true;
    TAccountSet created;
    ASSERT_EQ(registry.Create(wanted, QStringLiteral("907"), &created), QString());
    EXPECT_EQ(created.name, QStringLiteral("demo"));
    EXPECT_GT(created.code, 0);
    EXPECT_GT(created.publicKey, 0);

    const auto opened = registry.Check(QStringLiteral("DEMO"), QStringLiteral("907"));
    ASSERT_TRUE(opened.has_value());
    EXPECT_EQ(opened->code, created.code);
    EXPECT_EQ(opened->userName, QStringLiteral("示例公司"));
    EXPECT_TRUE(opened->goodsSizeEnabled);
    EXPECT_FALSE(opened->goodsColorEnabled);
    EXPECT_FALSE(registry.Check(QStringLiteral("demo"), QStringLiteral("9070")).has_value());
    EXPECT_FALSE(registry.Check(QStringLiteral("other"), QStringLiteral("907")).has_value());

    // A wrong old password leaves the password unchanged. The name is matched without regard to
    // case here too.
    EXPECT_FALSE(registry.ModifyPassword(QStringLiteral("demo"), QStringLiteral("bad"), QStringLiteral("new")));
    EXPECT_TRUE(registry.ModifyPassword(QStringLiteral("Demo"), QStringLiteral("907"), QStringLiteral("new")));
    EXPECT_FALSE(registry.Check(QStringLiteral("demo"), QStringLiteral("907")).has_value());
    EXPECT_TRUE(registry.Check(QStringLiteral("demo"), QStringLiteral("new")).has_value());

    // Nothing on disk gives the password back, and the registry survives a restart.
    QFile file(dir.filePath(QStringLiteral("registry.sqlite")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains("new"));
    TAccountSetRegistry reopened(dir.path());
    EXPECT_EQ(reopened.FindByCode(created.code)->name, QStringLiteral("demo"));
    // The database file is named by the numeric code inside the registry folder, never by the
    // account set's name.
    EXPECT_EQ(reopened.DatabasePath(created.code), dir.filePath(QStringLiteral("accountset-%1.sqlite").arg(created.code)));
}

TEST(AccountSetRegistry, RefusesBadAndDuplicateNames)
{
    QTemporaryDir dir;
    TAccountSetRegistry registry(dir.path());
    TAccountSet first;
    first.name = QStringLiteral("acme");
    // An account set may be created with an empty password.
    ASSERT_EQ(registry.Create(first, QString()), QString());
    // All of these are refused: the same name in another case, padding that trims to an existing
    // name, empty or blank names, names containing whitespace, and 65 characters. The 64-character
    // name after the loop is accepted.
    const QString cases[] = {QStringLiteral("ACME"), QStringLiteral(" acme "), QString(), QStringLiteral("   "),
                             QStringLiteral("two words"), QStringLiteral("tab\there"), QString(65, u'x')};
    for (const QString &name : cases) {
        SCOPED_TRACE(name.toStdString());
        TAccountSet wanted;
        wanted.name = name;
        EXPECT_FALSE(registry.Create(wanted, QStringLiteral("p")).isEmpty());
    }
    TAccountSet longest;
    longest.name = QString(64, u'x');
    EXPECT_EQ(registry.Create(longest, QStringLiteral("p")), QString());
    // Names that would be paths elsewhere are only names here: the file is named by the code.
    TAccountSet pathLike;
    pathLike.name = QStringLiteral("../../etc/passwd");
    TAccountSet created;
    EXPECT_EQ(registry.Create(pathLike, QStringLiteral("p"), &created), QString());
    EXPECT_TRUE(registry.DatabasePath(created.code).startsWith(dir.path() + u'/'));
    EXPECT_FALSE(registry.DatabasePath(created.code).contains(QStringLiteral("..")));
}

TEST(AccountSetRegistry, CodesAreDistinctAndUnguessable)
{
    QTemporaryDir dir;
    TAccountSetRegistry registry(dir.path());
    QSet<qint64> codes;
    for (int i = 0; i < 20; ++i) {
        TAccountSet wanted;
        wanted.name = QStringLiteral("set%1").arg(i);
        TAccountSet created;
        ASSERT_EQ(registry.Create(wanted, QStringLiteral("p"), &created), QString());
        // Codes above a million, all 20 of them distinct, show that codes are not handed out from
        // a small counter.
        EXPECT_GT(created.code, 1'000'000) << "not a counter";
        codes.insert(created.code);
    }
    EXPECT_EQ(codes.size(), 20);
}
