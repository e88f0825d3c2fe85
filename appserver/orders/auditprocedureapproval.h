#pragma once
// Deciding an order's approval steps: the employee whose turn it is approves the pending step
// or rejects it, the employee who approved last withdraws that approval, and everybody reads
// what was decided. The steps are approved in the order of their serial numbers, so the
// pending step is the order's first step not approved. Every decision is kept as a record of
// the order beside its steps.
//
// One call is one transaction with the server's stamp: the step and its record change
// together, or, on a refusal (a hint number), nothing does.
#include "appserver/accountsets/accountsetmodel.h"
#include "appserver/sql/sqlitedatabase.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>
#include <vector>

class TOrderApproval {
public:
    TOrderApproval(const TAccountSetModel &model, TSqliteDatabase &db, QString stamp);

    // Each decision answers 0 and names in `changedStep` the serial number of the step whose
    // approval it set or took back (left alone on a refusal).
    //
    // The pending step must be the operator's. It is marked approved with the stamp and the
    // operator's opinion.
    qint32 Approve(int32_t moduleNo, qint64 orderNo, int32_t operatorNo, const QString &remark,
                   int32_t *changedStep = nullptr);
    // The pending step must be the operator's. The procedure goes back one step: the step
    // approved before it turns unapproved and takes the rejection (its approval stays as
    // history); at the first step the rejection is noted on that step itself.
    qint32 Reject(int32_t moduleNo, qint64 orderNo, int32_t operatorNo, const QString &remark,
                  int32_t *changedStep = nullptr);
    // Only the auditor of the latest approved step, and only while the order is not audited:
    // that step turns unapproved and loses its approval date and opinion.
    qint32 CancelApprove(int32_t moduleNo, qint64 orderNo, int32_t operatorNo, int32_t *changedStep = nullptr);

    // The order's records, oldest first, with the stored columns of the audit-record field
    // list (a column the table lacks comes as a typed Null).
    QByteArray Records(int32_t moduleNo, qint64 orderNo) const;

    // The tables a module keeps its steps and records in, the shared ones when it names none.
    static QString StepTable(const TModuleClass &module);
    static QString RecordTable(const TModuleClass &module);
    static QString DefaultRecordTable() { return QStringLiteral("OrderAuditProcedureRecord"); }

private:
    struct TStep {
        int32_t SerialNo = 0;
        int32_t AuditorNo = 0;
        bool Approved = false;
    };
    struct TOrderSteps {
        const TModuleClass *Module = nullptr;
        QString Table;
        QStringList Columns; // lower case
        std::vector<TStep> Steps;
    };
    // The order's steps in serial order; a hint number when the order does not exist.
    std::optional<qint32> LoadSteps(int32_t moduleNo, qint64 orderNo, TOrderSteps &steps) const;
    // The steps and their pending step, which must be the operator's; a hint number when the
    // order does not exist, no step waits or the step waits for someone else.
    std::optional<qint32> LoadOperatorsPendingStep(int32_t moduleNo, qint64 orderNo, int32_t operatorNo,
                                                   TOrderSteps &steps,
                                                   std::vector<TStep>::const_iterator &pending) const;
    // Whether the order is audited (false when its module keeps no audit flag).
    bool OrderAudited(const TModuleClass &module, qint64 orderNo) const;
    // Sets columns of one step (those the table lacks are skipped), stamping it.
    void UpdateStep(const TOrderSteps &steps, qint64 orderNo, int32_t serialNo,
                    const std::vector<std::pair<QString, QVariant>> &values) const;
    void AddRecord(const TModuleClass &module, qint64 orderNo, int32_t serialNo, int32_t auditorNo, bool approved,
                   const QVariant &remark) const;
    qint32 Hint(const char *code) const;

    const TAccountSetModel &m_model;
    TSqliteDatabase &m_db;
    QString m_stamp;
};
