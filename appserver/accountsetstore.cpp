#include "appserver/accountsetstore.h"

#include "platform/errors.h"
#include "platform/rpc/rpcerrors.h"

#include <QFile>

TAccountSetStore::TAccountSetStore(TAccountSetRegistry &registry, QString schemaPath)
    : m_registry(registry), m_schemaPath(std::move(schemaPath))
{
}

TSqliteDatabase &TAccountSetStore::Database(qint64 code)
{
    const auto it = m_open.find(code);
    if (it != m_open.end())
        return *it->second;
    if (!m_registry.FindByCode(code))
        throw EServerError(QStringLiteral("No account set has the code %1.").arg(code));
    auto db = std::make_unique<TSqliteDatabase>(m_registry.DatabasePath(code));
    return *m_open.emplace(code, std::move(db)).first->second;
}

void TAccountSetStore::CreateDatabase(qint64 code)
{
    QFile schema(m_schemaPath);
    if (!schema.open(QIODevice::ReadOnly))
        throw EAppError(QStringLiteral("Cannot read the account-set schema %1: %2").arg(m_schemaPath, schema.errorString()));
    auto db = std::make_unique<TSqliteDatabase>(m_registry.DatabasePath(code));
    db->Exec(QString::fromUtf8(schema.readAll()));
    m_open[code] = std::move(db);
}
