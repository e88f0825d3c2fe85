#pragma once
// What the employee a call is served for may read. Reads are checked like writes: a reading
// method that names a module answers only an employee who may read it, and a statement that
// carries a client's texts (a where, a grouping) reads only tables he may read.
//
// An employee may read a module he may open (callerrights.h, HasModuleRight), every module
// those screens need to show their rows (what their fields refer to, the base data whose
// changes travel with their lists, their parent, source, payment, invoice, return and report
// modules, their sub-modules; and so on from those), the program's own system modules, and
// the few tables every logged-in client reads for itself (his rights, the company, the
// account set's own module names and captions, translations and system parameters). The
// system employee reads everything; so does a call of the process itself (no connection).
//
// Before an employee has proved his password, a connection that opened an account set reads
// only what the log-in dialog needs (TLogIns admits the modules): the employees' number,
// code, name, stop and log-in flags, the account set's names and translations, and nothing
// narrowed or shaped by a text of its own beyond the module's own condition.
#include "appserver/accountsets/accountsetmodel.h"
#include "appserver/sql/sqlitedatabase.h"
#include "platform/rpc/methodtable.h"
#include "platform/rpc/rpcvalue.h"

#include <QSet>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

// Whether the call is served on a connection that has no employee's session: before the
// log-in, or a partner's server. (A call of the process itself has no connection.)
bool CallIsWithoutEmployee();

// The modules the call may read; nullopt when nothing is withheld (a call of the process
// itself, the system employee).
std::optional<QSet<int32_t>> CallReadableModules(const TAccountSetModel &model, TSqliteDatabase &db);
// The stored tables of those modules (main and detail tables, lower case); null when nothing
// is withheld.
std::shared_ptr<const QSet<QString>> CallReadableTables(const TAccountSetModel &model, TSqliteDatabase &db);
// Whether the call may read the module.
bool CallMayReadModule(const TAccountSetModel &model, TSqliteDatabase &db, int32_t moduleNo);

// Checks a reading method's call before it runs: the modules it names must be readable for
// the session's employee; before the log-in, only the log-in dialog's plain reads pass.
// Throws the refusal the client shows.
void CheckReadOfCall(const TAccountSetModel &model, TSqliteDatabase &db, const TRpcMethod &method,
                     const std::vector<TRpcValue> &values);

// Whether a column of the employees' table may leave the stand-in before an employee has
// logged in: his number, code and name (in every language), and the stop and log-in flags.
bool IsLogInDialogColumn(const TModuleClass &employees, const QString &column);
