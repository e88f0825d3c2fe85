#pragma once
// The smaller requests on an open account set: a system parameter, the rights rows an
// employee lacks, the operation log, the check of edited goods SKUs, the count of orders
// waiting for their audit, the account set's own settings, and adding a column the
// metadata defines to a database made before the field existed.
#include "appserver/accountsets/accountsetmodel.h"
#include "appserver/accountsets/accountsetregistry.h"
#include "appserver/sql/sqlitedatabase.h"

#include <QByteArray>
#include <QString>

class TAccountSetServices {
public:
    TAccountSetServices(const TAccountSetModel &model, TSqliteDatabase &db, QString stamp)
        : m_model(model), m_db(db), m_stamp(std::move(stamp))
    {
    }

    // The value of a system parameter; empty for a code the table does not hold.
    QString SystemParameter(const QString &code) const;
    // Adds, switched off, the module-right rows (every right-controlled business module)
    // and the operation-right rows (the operations of each such module's kind) that the
    // employee lacks. A hint number: 0, or "SaveHint_DataNotFound" for an unknown employee.
    qint32 InsertEmployeeModuleRights(int32_t employeeNo) const;
    qint32 InsertEmployeeOperationRights(int32_t employeeNo) const;
    qint32 SaveOperationLog(int32_t moduleNo, int32_t employeeNo, const QString &content) const;
    // Whether an SKU of the rows (a packet of goods SKU rows, unpacked) is held by other
    // goods, or twice by the rows themselves; the SKU and the code of the goods that holds it.
    bool SkuUsedElsewhere(const QByteArray &rows, QString &sku, QString &goodsCode) const;
    // Orders of the module whose audit flag is not set.
    qint32 UnauditedOrderCount(int32_t moduleNo) const;
    // Adds the column of a field the metadata defines for the table, typed as the metadata
    // says; false for a field it does not define, a field that stores nothing, and a column
    // that exists already.
    bool AddFieldColumn(int32_t moduleNo, int32_t tableNo, const QString &fieldName) const;

    // One row of the account set's own settings (name, company, switches), as a packet.
    // `employeeLogInKeys`: what an employee's log-in needs to know beforehand (logins.h).
    static QByteArray InfoPacket(const TAccountSet &accountSet, const QString &employeeLogInKeys = {});

private:
    bool EmployeeExists(int32_t employeeNo) const;

    const TAccountSetModel &m_model;
    TSqliteDatabase &m_db;
    QString m_stamp;
};
