/*
 * Keeps employees' passwords, and every secret column of module main tables, as SCRAM key text and
 * answers log-in and password questions from it. StoredValue reads the raw Password value, telling
 * an unknown employee (nullopt) from no password (empty). Matches checks a typed password against
 * any stored form, and KeysOf turns any stored form into key text. Writes put m_stamp into the
 * row's edit stamp, and HashPlainSecrets rewrites values not yet in key form inside one
 * transaction.
 */
#include "appserver/sessions/employeepassword.h"

#include "appserver/queries/modulequery.h"
#include "platform/passwordhash.h"
#include "platform/scram.h"

#include <QSet>
#include <optional>

namespace {

bool Matches(const QString &typed, const QString &stored)
{
    // An empty stored value matches only an empty typed password.
    if (stored.isEmpty())
        return typed.isEmpty();
    if (const std::optional<TScramKeys> keys = TScramKeys::Parse(stored))
        return keys->Matches(typed);
    // Stored forms are tried in order: key text, then a salted hash; anything else is compared as
    // typed.
    return TPasswordHash::IsHash(stored) ? TPasswordHash::Verify(typed, stored) : typed == stored;
}

// What a secret is stored as: the log-in keys of the password (empty: no password).
QString StoredForm(const QString &password)
{
    return password.isEmpty() ? QString() : TScramKeys::FromPassword(password, TPasswordHash::DefaultIterations).ToText();
}

// The keys of a value found stored: as they are, those of a salted hash, or made now from a
// value kept as typed.
QString KeysOf(const QString &stored)
{
    if (TScramKeys::IsKeysText(stored))
        return stored;
    if (const std::optional<TScramKeys> keys = TScramKeys::FromPasswordHash(stored))
        return keys->ToText();
    return StoredForm(stored);
}

// The employee's stored password value (empty when none); nullopt for an unknown employee.
std::optional<QString> StoredValue(TSqliteDatabase &db, qint64 employeeNo)
{
    TSqliteStatement row = db.Prepare(QStringLiteral("select Password from Employee where EmployeeNo = ?"));
    row.Bind(1, employeeNo);
    if (!row.Step())
        return std::nullopt;
    // A NULL Password reads as empty, the same as no password.
    return row.IsNull(0) ? QString() : row.Text(0);
}

} // namespace

std::optional<TScramKeys> TEmployeePasswords::Keys(qint64 employeeNo)
{
    const std::optional<QString> value = StoredValue(m_db, employeeNo);
    if (!value)
        return std::nullopt;
    const QString &stored = *value;
    if (stored.isEmpty()) {
        // No password: the keys of the empty one, the same at every exchange.
        static const TScramKeys none = TScramKeys::FromSaltedPassword(
            TPasswordHash::Stretched(QByteArray(), QByteArray(Scram::NoPasswordSalt), Scram::NoPasswordIterations),
            QByteArray(Scram::NoPasswordSalt), Scram::NoPasswordIterations);
        return none;
    }
    // Key text that fails to parse gives nullopt, the same answer as for an unknown employee.
    return TScramKeys::Parse(KeysOf(stored));
}

QString TEmployeePasswords::PublicKeys()
{
    QStringList employees;
    std::vector<qint64> numbers;
    {
        // The numbers are gathered and this statement closed before Keys runs its own query for
        // each employee.
        TSqliteStatement rows = m_db.Prepare(QStringLiteral("select EmployeeNo from Employee order by EmployeeNo"));
        while (rows.Step())
            numbers.push_back(rows.Int64(0));
    }
    for (const qint64 no : numbers) {
        // Employees whose keys cannot be made are left out; e.g. employees 1 and 5 give
        // "1$<iterations>$<salt>;5$<iterations>$<salt>", with the salt in base64.
        if (const std::optional<TScramKeys> keys = Keys(no))
            employees << QStringLiteral("%1$%2$%3").arg(no).arg(keys->iterations).arg(QString::fromLatin1(keys->salt.toBase64()));
    }
    return employees.join(u';');
}

bool TEmployeePasswords::Holds(qint64 employeeNo, const QString &password)
{
    const std::optional<QString> stored = StoredValue(m_db, employeeNo);
    return stored && Matches(password, *stored);
}

bool TEmployeePasswords::Change(qint64 employeeNo, const QString &oldPassword, const QString &newPassword, bool reset)
{
    // The read and the update share one transaction, so the old password is checked against the
    // row that is then written.
    TSqliteTransaction transaction(m_db);
    const std::optional<QString> stored = StoredValue(m_db, employeeNo);
    if (!stored || (!reset && !Matches(oldPassword, *stored)))
        return false;
    // An empty new password is stored as an empty string, which StoredValue reads back as no
    // password.
    m_db.Run(QStringLiteral("update Employee set Password = ?, EditDate = ? where EmployeeNo = ?"),
             {newPassword.isEmpty() ? QStringLiteral("") : StoredForm(newPassword), m_stamp, employeeNo});
    transaction.Commit();
    return true;
}

bool TEmployeePasswords::SetKeys(qint64 employeeNo, const QString &keysText)
{
    // Only empty text or text in key form is accepted; nothing is written otherwise.
    if (!keysText.isEmpty() && !TScramKeys::IsKeysText(keysText))
        return false;
    m_db.Run(QStringLiteral("update Employee set Password = ?, EditDate = ? where EmployeeNo = ?"),
             {keysText.isEmpty() ? QStringLiteral("") : keysText, m_stamp, employeeNo});
    // An unknown employee updates no row, so Changes() is 0 and the answer is false.
    return m_db.Changes() == 1;
}

std::optional<QString> TEmployeePasswords::StoredPublicText(qint64 employeeNo)
{
    const std::optional<QString> stored = StoredValue(m_db, employeeNo);
    if (!stored)
        return std::nullopt;
    const std::optional<TScramKeys> keys = TScramKeys::Parse(KeysOf(*stored));
    return stored->isEmpty() || !keys ? QString() : keys->PublicText();
}

int TEmployeePasswords::HashPlainSecrets()
{
    const TModuleMetadata &md = m_model.Metadata();
    const QString stampColumn = TAccountSetSchema::EditDateColumn();
    QSet<QString> done; // table.column: a table may serve several modules
    int changed = 0;
    TSqliteTransaction transaction(m_db);
    for (const auto &module : md.Modules.Items()) {
        // Only each module's main table (number 1) is scanned for secret columns.
        const TSchemaTable *table = m_model.Schema().TableOf(md, module->ModuleNo, 1);
        if (!table)
            continue;
        for (const TSchemaColumn &column : table->Columns) {
            if (!TModuleQuery::IsSecretColumn(md, module->ModuleNo, 1, column.Name))
                continue;
            const QString id = (table->Name + u'.' + column.Name).toLower();
            // Without this, a table serving several modules would be visited once per module.
            if (done.contains(id))
                continue;
            done.insert(id);
            const QString tableName = TAccountSetSchema::Quoted(table->Name);
            const QString columnName = TAccountSetSchema::Quoted(column.Name);
            std::vector<std::pair<qint64, QString>> plain;
            {
                TSqliteStatement rows = m_db.Prepare(
                    QStringLiteral("select rowid, %1 from %2 where %1 is not null and %1 <> ''").arg(columnName, tableName));
                // All rows are gathered before any update runs on the same table.
                while (rows.Step())
                    if (const QString value = rows.Text(1); !TScramKeys::IsKeysText(value))
                        plain.emplace_back(rows.Int64(0), value);
            }
            // The edit stamp is written only when the table has that column.
            const QString update =
                table->Column(stampColumn)
                    ? QStringLiteral("update %1 set %2 = ?, %3 = ? where rowid = ?")
                          .arg(tableName, columnName, TAccountSetSchema::Quoted(stampColumn))
                    : QStringLiteral("update %1 set %2 = ? where rowid = ?").arg(tableName, columnName);
            for (const auto &[rowid, value] : plain) {
                if (table->Column(stampColumn))
                    m_db.Run(update, {KeysOf(value), m_stamp, rowid});
                else
                    m_db.Run(update, {KeysOf(value), rowid});
                ++changed;
            }
        }
    }
    transaction.Commit();
    return changed;
}
