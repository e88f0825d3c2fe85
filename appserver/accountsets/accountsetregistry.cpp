/*
 * Keeps the account-set registry in one SQLite table. The constructor creates or upgrades that
 * table and turns old salted hashes into stored keys. Create checks a normalised name and inserts
 * it with a random code and public key. Find is the one reader behind every lookup. Writers and
 * Find take m_lock, which is recursive because Create and ModifyPassword hold it while calling
 * methods that take it again.
 */
#include "appserver/accountsets/accountsetregistry.h"

#include "platform/passwordhash.h"
#include "platform/scram.h"

#include <QDir>
#include <QRandomGenerator>

namespace {

// The order fixes the indexes Find reads (0 is Name, 1 is PasswordHash, and so on) and matches the
// twelve placeholders of Create's insert.
const QString Columns = QStringLiteral(
    "Name, PasswordHash, Code, PublicKey, UserName, ContactInformation, ChannelOfHearingAbout, "
    "GoodsColorEnabled, GoodsSizeEnabled, ShelfLifeEnabled, ManufacturingEnabled, UniqueCodeEnabled");

QString StoredKeys(const QString &password)
{
    return TScramKeys::FromPassword(password, TPasswordHash::DefaultIterations).ToText();
}

qint64 RandomPositive()
{
    // 62 bits: positive in every signed 64-bit reader, never 0.
    return qint64(QRandomGenerator::system()->generate64() >> 2) + 1;
}

} // namespace

TAccountSetRegistry::TAccountSetRegistry(const QString &dataFolder)
    : m_folder(dataFolder), m_db(QDir(dataFolder).filePath(QStringLiteral("registry.sqlite")))
{
    // On an existing registry this changes nothing, which is why the loop below adds the newer
    // columns itself.
    m_db.Exec(QStringLiteral("create table if not exists AccountSet ("
                             " Name text primary key not null,"
                             " PasswordHash text not null,"
                             " Code integer unique not null,"
                             " PublicKey integer not null,"
                             " UserName text not null default '',"
                             " ContactInformation text not null default '',"
                             " ChannelOfHearingAbout text not null default '',"
                             " GoodsColorEnabled integer not null default 0,"
                             " GoodsSizeEnabled integer not null default 0,"
                             " ShelfLifeEnabled integer not null default 0,"
                             " ManufacturingEnabled integer not null default 1,"
                             " UniqueCodeEnabled integer not null default 1,"
                             " CreateDate text not null default (datetime('now', 'localtime')))"));
    // A registry made before the last two switches existed gains them.
    for (const char *column : {"ManufacturingEnabled", "UniqueCodeEnabled"}) {
        TSqliteStatement has =
            m_db.Prepare(QStringLiteral("select 1 from pragma_table_info('AccountSet') where name = ?"));
        has.Bind(1, QString::fromLatin1(column));
        // Adding a column with default 1 matches the table's own default for these switches, so
        // existing rows read as enabled.
        if (!has.Step())
            m_db.Exec(QStringLiteral("alter table AccountSet add column %1 integer not null default 1")
                          .arg(QLatin1StringView(column)));
    }
    // A registry made before the log-in was proved to the server holds salted hashes: each is
    // the keys' salted password, so it turns into them without the password.
    std::vector<std::pair<QString, QString>> converted;
    {
        // The new texts are collected while the select steps and written only after its statement
        // has closed. A stored text that FromPasswordHash gives no keys for stays as it is.
        TSqliteStatement rows = m_db.Prepare(QStringLiteral("select Name, PasswordHash from AccountSet"));
        while (rows.Step()) {
            if (const std::optional<TScramKeys> keys = TScramKeys::FromPasswordHash(rows.Text(1)))
                converted.emplace_back(rows.Text(0), keys->ToText());
        }
    }
    for (const auto &[name, keys] : converted)
        m_db.Run(QStringLiteral("update AccountSet set PasswordHash = ? where Name = ?"), {keys, name});
}

QString TAccountSetRegistry::NormalName(const QString &name)
{
    // For example, " Shop A " becomes "shop a".
    return name.trimmed().toLower();
}

QString TAccountSetRegistry::DatabasePath(qint64 code) const
{
    // For example, code 42 gives "accountset-42.sqlite" in the data folder.
    return QDir(m_folder).filePath(QStringLiteral("accountset-%1.sqlite").arg(code));
}

qint64 TAccountSetRegistry::UnusedCode()
{
    // Retries until a random code is not in the table. Each try runs Find, which takes m_lock
    // again while Create holds it.
    for (;;) {
        const qint64 code = RandomPositive();
        if (!FindByCode(code))
            return code;
    }
}

QString TAccountSetRegistry::Create(const TAccountSet &accountSet, const QString &password, TAccountSet *created)
{
    // Held from the name check through to the insert, so no other thread of this registry can add
    // the same name in between.
    const std::lock_guard lock(m_lock);
    const QString name = NormalName(accountSet.name);
    if (name.isEmpty())
        return QStringLiteral("账套名称不能为空。");
    if (name.size() > MaxNameLength)
        return QStringLiteral("账套名称太长。");
    // Checks the trimmed name, so only inner spaces and control characters are refused.
    for (const QChar c : name) {
        if (c.isSpace() || c.category() == QChar::Other_Control)
            return QStringLiteral("账套名称不能包含空格或控制字符。");
    }
    if (FindByName(name))
        return QStringLiteral("账套已经存在。");
    TAccountSet row = accountSet;
    row.name = name;
    row.code = UnusedCode();
    row.publicKey = RandomPositive();
    m_db.Run(QStringLiteral("insert into AccountSet (%1) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)").arg(Columns),
             {row.name, StoredKeys(password), row.code, row.publicKey, row.userName, row.contactInformation,
              row.channelOfHearingAbout, row.goodsColorEnabled, row.goodsSizeEnabled, row.shelfLifeEnabled,
              row.manufacturingEnabled, row.uniqueCodeEnabled});
    if (created)
        *created = row;
    // An empty text means success.
    return {};
}

std::optional<TAccountSet> TAccountSetRegistry::Find(const QString &where, const QVariant &value,
                                                     QString *passwordHash)
{
    const std::lock_guard lock(m_lock);
    // The condition is spliced in as text and the value is bound to its one placeholder. Only the
    // first row is read.
    TSqliteStatement statement = m_db.Prepare(QStringLiteral("select %1 from AccountSet where %2").arg(Columns, where));
    statement.Bind(1, value);
    if (!statement.Step())
        return std::nullopt;
    TAccountSet row;
    row.name = statement.Text(0);
    if (passwordHash)
        *passwordHash = statement.Text(1);
    row.code = statement.Int64(2);
    row.publicKey = statement.Int64(3);
    row.userName = statement.Text(4);
    row.contactInformation = statement.Text(5);
    row.channelOfHearingAbout = statement.Text(6);
    // Any nonzero integer reads as true.
    row.goodsColorEnabled = statement.Int64(7) != 0;
    row.goodsSizeEnabled = statement.Int64(8) != 0;
    row.shelfLifeEnabled = statement.Int64(9) != 0;
    row.manufacturingEnabled = statement.Int64(10) != 0;
    row.uniqueCodeEnabled = statement.Int64(11) != 0;
    return row;
}

std::optional<TAccountSet> TAccountSetRegistry::FindByName(const QString &name)
{
    return Find(QStringLiteral("Name = ?"), NormalName(name));
}

std::optional<TAccountSet> TAccountSetRegistry::FindByCode(qint64 code)
{
    return Find(QStringLiteral("Code = ?"), code);
}

std::optional<TAccountSet> TAccountSetRegistry::Check(const QString &name, const QString &password)
{
    QString hash;
    std::optional<TAccountSet> row = Find(QStringLiteral("Name = ?"), NormalName(name), &hash);
    // A missing row leaves the hash empty. Whichever of the three tests fails, the answer is
    // empty.
    const std::optional<TScramKeys> keys = TScramKeys::Parse(hash);
    if (!row || !keys || !keys->Matches(password))
        return std::nullopt;
    return row;
}

std::optional<TAccountSet> TAccountSetRegistry::FindWithKeys(const QString &name, TScramKeys &keys)
{
    QString text;
    std::optional<TAccountSet> row = Find(QStringLiteral("Name = ?"), NormalName(name), &text);
    std::optional<TScramKeys> parsed = TScramKeys::Parse(text);
    if (!row || !parsed)
        return std::nullopt;
    // The caller's keys are written only when both the row and the keys exist.
    keys = *std::move(parsed);
    return row;
}

bool TAccountSetRegistry::ModifyPassword(const QString &name, const QString &password, const QString &newPassword)
{
    const std::lock_guard lock(m_lock);
    // The old password is checked again under the lock. The result is true only when exactly one
    // row took the new keys.
    if (!Check(name, password))
        return false;
    m_db.Run(QStringLiteral("update AccountSet set PasswordHash = ? where Name = ?"),
             {StoredKeys(newPassword), NormalName(name)});
    return m_db.Changes() == 1;
}

bool TAccountSetRegistry::SetKeys(const QString &name, const QString &keysText)
{
    // A text that is not keys is refused before the lock is taken, and the database is left
    // untouched.
    if (!TScramKeys::IsKeysText(keysText))
        return false;
    const std::lock_guard lock(m_lock);
    m_db.Run(QStringLiteral("update AccountSet set PasswordHash = ? where Name = ?"), {keysText, NormalName(name)});
    // An unknown name changes no row and so answers false.
    return m_db.Changes() == 1;
}

void TAccountSetRegistry::Remove(const QString &name)
{
    const std::lock_guard lock(m_lock);
    // An unknown name deletes nothing and reports nothing.
    m_db.Run(QStringLiteral("delete from AccountSet where Name = ?"), {NormalName(name)});
}
