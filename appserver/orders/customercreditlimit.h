#pragma once
// The customer's credit held at the audit of an order that adds to what the customer owes (a
// sales delivery): what the customer owes now plus the order may not pass the customer's
// credit amount. The client checks the same before it saves and before it asks for the audit;
// the stand-in holds to it on its own, so that two deliveries that each fit when saved cannot
// both be audited past the limit, whoever audits them. A balance of zero or below is no
// exemption: a customer who has paid ahead still gets only the credit amount on top of it.
#include "appserver/accountsets/accountsetmodel.h"
#include "appserver/sql/sqlitedatabase.h"

#include "platform/dataset/fieldtype.h"

struct TAuditOutcome;
class TStoredRow;

// Answers whether the audit of the order (its master row and amount) is refused; the outcome
// then holds "AuditHint_CreditAmountExceeded" naming the customer module, the customer's
// number and its credit-amount field. A credit amount of 0 or less sets no limit; a customer
// module that keeps no open amount has nothing to limit.
bool RefuseAboveCustomerCredit(const TAccountSetModel &model, TSqliteDatabase &db, const TModuleClass &module,
                               const TStoredRow &master, TCurrency orderAmount, TAuditOutcome &outcome);
