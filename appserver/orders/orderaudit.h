#pragma once
// Auditing and unauditing an order, and the other writes that follow an order's audit state
// (giving up an order's open quantity). One call is one transaction: the order's audit flag,
// auditor and date, the stock it moves (per warehouse and per storage location), the
// quantities still to come in or go out for plan orders, the finished quantities of its
// parent order, the partner's open amount, oldest unpaid date and consumption, the money
// accounts' balances and the goods' last sale dates (orderbalances.h) all change together,
// or, on a refusal, nothing does.
//
// Every changed record is stamped. A refusal is a hint number; a stock shortage names the
// stock module, the row's key and the quantity field.
#include "appserver/accountsets/accountsetmodel.h"
#include "appserver/sql/sqlitedatabase.h"

#include "platform/dataset/fieldtype.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <map>
#include <optional>
#include <vector>

// One field of one module the audit changed, and by how much (summed over the records of
// that module it changed).
struct TAuditChange {
    int32_t ModuleNo = 0;
    QString FieldName;
    TCurrency Value;
};

struct TAuditOutcome {
    qint32 HintNo = 0; // 0: done
    int32_t UseModuleNo = 0;
    QString KeyText;
    QString Field;
    std::vector<TAuditChange> Changes;
};

// A quantity or amount as stored or sent (integer, float or exact text); anything else is 0.
TCurrency MoneyOfValue(const QVariant &value);
// What is left of a row's quantity after what later orders finished of it (never below 0).
TCurrency OpenQuantityOf(TCurrency quantity, TCurrency finished);

// A stored record as column name -> value (integers as qint64, floats as double, texts as
// QString, Null as an invalid QVariant); column names compare without letter case.
class TStoredRow {
public:
    TStoredRow() = default;
    explicit TStoredRow(const TSqliteStatement &row);
    QVariant Value(const QString &column) const;
    bool Has(const QString &column) const;
    bool IsNull(const QString &column) const { return !Value(column).isValid(); }
    TCurrency Money(const QString &column) const;
    bool Flag(const QString &column) const;

private:
    QHash<QString, QVariant> m_values; // lower-case name -> value
};

// Adds amounts to numeric fields of records kept by key (stock rows, partners), reading and
// writing each at once so that later additions see earlier ones. A stock row missing is
// made; a partner missing is left alone. The changes are summed per module and field.
class TFieldBook {
public:
    TFieldBook(const TAccountSetModel &model, TSqliteDatabase &db, QString stamp);

    struct TShortage {
        int32_t ModuleNo = 0;
        QString KeyText;
        QString Field;
    };
    // Adds delta to the field of the record of the module with the key values (in the order
    // of the table's key columns). With checkNotNegative, a decrease that leaves the value
    // below 0 is refused (the value is then not written). Rows are made only when
    // createMissing; otherwise a missing record is skipped.
    std::optional<TShortage> Add(const TModuleClass &module, const QVariantList &key, const QString &field,
                                 TCurrency delta, bool checkNotNegative, bool createMissing);
    // Notes a change made elsewhere (so that it is summed with the others).
    void Note(int32_t moduleNo, const QString &field, TCurrency delta);
    const std::vector<TAuditChange> &Changes() const { return m_changes; }
    // The summed changes without those that came to nothing.
    std::vector<TAuditChange> NonZeroChanges() const;

private:
    // The statements' texts that add to one field of a module's records, and the key
    // columns they bind.
    struct TShape {
        QStringList Keys;
        bool Stamped = false;
        QString Read;
        QString Update;
        QString Insert;
    };
    // The shape of the module's field; nullptr when its table lacks the field.
    const TShape *ShapeOf(const TModuleClass &module, const QString &field);
    // A statement prepared once per book and reset for each use (an order of many rows
    // reads and writes the same few shapes).
    TSqliteStatement &Statement(const QString &sql);

    const TAccountSetModel &m_model;
    TSqliteDatabase &m_db;
    QString m_stamp;
    std::vector<TAuditChange> m_changes;
    std::map<QString, TSqliteStatement> m_statements;
    std::map<std::pair<int32_t, QString>, std::optional<TShape>> m_shapes;
};

class TOrderAudit {
public:
    TOrderAudit(const TAccountSetModel &model, TSqliteDatabase &db, QString stamp);

    // Audits (isAudit) or unaudits the order for the employee; the refusals come back as
    // hint numbers and leave the database as it was.
    TAuditOutcome Run(int32_t moduleNo, qint64 orderNo, int32_t auditorNo, bool isAudit);

    // Sets or clears the flag that gives up the order's open quantity: only for an audited
    // order whose quantity is not finished and whose flag changes. The quantities still to
    // come in or go out drop by the open quantity when set and come back when cleared.
    // Answers the number of orders changed (0 or 1).
    qint32 SetQuantityAbandonFinishFlag(int32_t moduleNo, qint64 orderNo, bool flag);

    // The changed-field packet: "ModuleNo", "FieldName", "Value", one row per change.
    static QByteArray ChangePacket(const std::vector<TAuditChange> &changes);

    // The table of the approval steps for a module that names none.
    static QString DefaultStepTable();

private:
    struct TOrder {
        const TModuleClass *Module = nullptr;
        QString Table;
        QString Key;
        TStoredRow Master;
        std::vector<TStoredRow> Details;
    };
    std::optional<TOrder> Load(int32_t moduleNo, qint64 orderNo, bool withDetails) const;
    bool HasRight(int32_t employeeNo, const TModuleClass &module, bool isAudit) const;
    bool ApprovalPending(const TModuleClass &module, qint64 orderNo) const;
    // The first later order that refers to this one: its module and key.
    std::optional<std::pair<int32_t, QString>> UsedBy(const TModuleClass &module, qint64 orderNo) const;
    // The key of the stock row a detail row moves; nullopt when the row names no warehouse.
    std::optional<QVariantList> StockKey(const TModuleClass &order, const TModuleClass &stock,
                                         const TStoredRow &master, const TStoredRow &row,
                                         const QVariant &fallbackWarehouse = {}) const;
    // The quantity of a row not yet finished (never below 0).
    static TCurrency OpenQuantity(const TModuleClass &module, const TStoredRow &row);
    // The sign of the pending quantity a plan order keeps (its primary sub-module's stock
    // direction); 0 when it keeps none. Sets the stock module.
    int PendingSign(const TModuleClass &module, const TModuleClass *&stock) const;
    std::optional<TFieldBook::TShortage> MoveStock(const TOrder &order, int sign, TFieldBook &book) const;
    // Moves the stock kept per storage location by each detail row's location text (code ":"
    // quantity entries joined by ","), in the order's stock direction; a location row missing
    // is made. The stock per warehouse has been checked already, so nothing is refused here.
    void MoveLocationStock(const TOrder &order, int sign) const;
    void MovePending(const TOrder &order, int sign, TFieldBook &book) const;
    void FinishParent(const TOrder &order, int sign, TFieldBook &book) const;
    void UpdatePartners(const TOrder &order, int sign, TFieldBook &book) const;
    void UpdateUnpaidDate(const TOrder &order, const TModuleClass &customer, const QVariant &customerNo) const;
    static TCurrency OrderAmount(const TOrder &order);
    void StampMaster(const TOrder &order, qint64 orderNo, int32_t auditorNo, bool isAudit) const;
    bool TableHas(const QString &table, const QString &column) const;

    const TAccountSetModel &m_model;
    TSqliteDatabase &m_db;
    QString m_stamp;
};
