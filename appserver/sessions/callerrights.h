#pragma once
// What the employee a call is served for may do and see. The connection's proved session
// names him (TServerMethodsBase::CallSession); his module and operation rights and his
// finance right are read from the very rows the client reads them from. A call served on a
// connection without an employee's session (before the log-in, a partner's server) has no
// finance right. A call of the process itself (no connection) keeps the behaviour it always
// had: the employee the call names decides where it names one, and nothing is withheld.
#include "appserver/accountsets/accountsetmodel.h"
#include "appserver/sql/sqlitedatabase.h"

#include <QSet>
#include <QString>
#include <QStringView>
#include <functional>
#include <initializer_list>
#include <optional>

// The session's employee, when the call is served with a session.
std::optional<int32_t> SessionEmployee();
// The employee whose rights decide a call that names one (intEmployeeNo, intOperatorNo,
// intAuditorNo): the session's employee whatever the call names; without a session the named.
int32_t ActingEmployee(int32_t namedEmployeeNo);

// Whether the employee may see finance figures: the system employee, or one whose
// CanViewFinanceField is set (what the log-in gives the client's CanViewFinanceFields).
bool MayViewFinance(const TAccountSetModel &model, TSqliteDatabase &db, int32_t employeeNo);
// Whether this call's figures are withheld: it has a session whose employee may not see them,
// or it is served on a connection without an employee's session.
bool CallHidesFinance(const TAccountSetModel &model, TSqliteDatabase &db);
// What tells apart the answers of one read made for different callers, appended to the key of
// an answer kept for the next equal read: the figures withheld, the log-in not made yet.
QString CallAnswerVariant(const TAccountSetModel &model, TSqliteDatabase &db);

// The refusal ("RightHint_NoOperationRight") of a call whose session employee lacks the
// operation right of the module; 0 when he has it, and for a call without a session.
qint32 OperationRefusal(const TAccountSetModel &model, TSqliteDatabase &db, int32_t moduleNo,
                        const QString &operationCode);
// Whether a module is one of the two tables of employees' rights, which only the rights
// editor writes.
bool IsRightsModule(const TAccountSetModel &model, int32_t moduleNo);
// The refusal of an edit of employees' rights: the session employee needs the module right of
// the rights editor's module, as the client asks before it opens the editor; 0 otherwise.
qint32 RightsEditRefusal(const TAccountSetModel &model, TSqliteDatabase &db);
// The refusal of a write of rows of a module table: the rights tables by RightsEditRefusal,
// any other module by the operation right "add", "edit" or "delete" of the write.
qint32 RowWriteRefusal(const TAccountSetModel &model, TSqliteDatabase &db, int32_t moduleNo,
                       const QString &operationCode);

// Whether the call is made for an administrator (a system employee), who alone issues the
// keys partner companies call in with; a call without a session counts as one.
bool CallIsAdministrator(const TAccountSetModel &model, TSqliteDatabase &db);
// The error text of a call refused to an employee who is not an administrator: "only an
// administrator may" followed by `what` (Chinese, as the client shows it).
QString AdministratorOnlyRefusal(const QString &what);
// Whether the call's session employee may open the module, as the client asks before it opens
// the module's screen; a call without a session may.
bool CallHasModuleRight(const TAccountSetModel &model, TSqliteDatabase &db, int32_t moduleNo);
// The error text of a call refused for the module right: the client's own refusal of the module.
QString ModuleRightRefusal(const TModuleClass &module);
// Whether the call's session employee may run one of the operations of the module (a call
// without a session may).
bool CallHasAnyOperationRight(const TAccountSetModel &model, TSqliteDatabase &db, int32_t moduleNo,
                              std::initializer_list<const char *> operationCodes);
// The error text of a call refused for an operation right (the rights hint's text).
QString OperationRightRefusal();

// The stored columns, as "table.column" in lower case, that hold secrets (every module's
// secret columns) and finance figures (every module table's finance fields that are columns
// of the table the module stores them in). A statement composed from a client's texts reads
// them as NULL, however it names them (see TSqlAuthorizer::Options::isHiddenColumn).
struct TWithheldColumns {
    QSet<QString> Secret;
    QSet<QString> Finance;
    static TWithheldColumns Of(const TAccountSetModel &model);
    static QString Key(QStringView table, QStringView column);
};

// Empties the named columns of every row of a data packet (unpacked); the packet as it was
// when it holds none of them.
QByteArray WithColumnsEmptied(const QByteArray &packet, const QStringList &columns);
// Empties every column of a packet that `kept` does not name.
QByteArray WithColumnsEmptiedBut(const QByteArray &packet, const std::function<bool(const QString &)> &kept);
// The finance figures of a packet of a module table emptied when this call's figures are
// withheld.
QByteArray WithFinanceWithheld(const TAccountSetModel &model, TSqliteDatabase &db, int32_t moduleNo, int32_t tableNo,
                               const QByteArray &packet);
