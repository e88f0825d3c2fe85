#pragma once
// Whether an employee may run an operation ("delete", "audit", ...) of a module, as the
// client's screens decide it: the system employee may do everything; anyone else needs the
// module right when the module is right-controlled and an enabled operation-right row of the
// module for that operation. An unknown employee may do nothing.
#include "appserver/accountsets/accountsetmodel.h"
#include "appserver/sql/sqlitedatabase.h"

#include <QString>

// Whether a statement's first row holds a set flag in its first column: a number other than 0,
// or a text other than "", "0" and "false" (an older import's "True"); false without a row.
bool StepsToSetFlag(TSqliteStatement &st);
// Whether the employee is a system employee (an administrator): his SystemFlag is set.
bool IsSystemEmployee(const TAccountSetModel &model, TSqliteDatabase &db, int32_t employeeNo);
// Whether an employee may open a module: the system employee any; anyone else a module that is
// not right-controlled, or one whose module-right row of his is enabled.
bool HasModuleRight(const TAccountSetModel &model, TSqliteDatabase &db, int32_t employeeNo, int32_t moduleNo);
bool HasOperationRight(const TAccountSetModel &model, TSqliteDatabase &db, int32_t employeeNo,
                       int32_t moduleNo, const QString &operationCode);
