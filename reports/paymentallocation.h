#pragma once
// The unfinished-payment reports list documents not yet fully paid; every row of a parent
// order carries what was paid on that parent as a whole. The allocation hands that payment
// out over the parent's rows so each row shows its share and what is still open.
#include <QString>
#include <QStringList>

#include <functional>

class TClientDataSet;
class TModuleFieldRegistry;
struct TModuleClass;

// Reads into `rows` the report's rows for a where text (a search's " and ..." form), with no
// other condition of the screen; false when no answer came.
using TReportRowsQuery = std::function<bool(const QString &where, TClientDataSet &rows)>;

// Whether the module is one of the three unfinished-payment reports (exact codes).
bool IsUnfinishedPaymentReport(const QString &moduleCode);

// Rewrites the parent-payment share and the open amount of every row for the three
// unfinished-payment reports (nothing for any other module); the rows end in "OrderNo"
// order with the first current.
//
// Rows are taken in parent order, a parent's rows in order-number order; a parent's payment
// covers its rows one after the other (the share is what the row still needs after its own
// payment, the open amount what stays unpaid), and what is left of it when the parent's rows
// are covered stays on the parent's last row as a negative open amount. A row without a parent order is a parent by itself.
// Every row takes part, also those a filter hides. Rows that lack one of the fields the
// module names for these roles (a grouped search) are left as they are.
void AllocateParentPayments(const TModuleClass &module, TClientDataSet &dataSet);

// The same, with each parent's payment shared out over all of that parent's documents, read
// through `query`, not only over those the search brought: a row's share and open amount do
// not depend on the period or any other condition of the search. Without an answer the
// payment is shared over the rows at hand.
void AllocateParentPayments(const TModuleClass &module, const TModuleFieldRegistry &fields, TClientDataSet &dataSet,
                            const TReportRowsQuery &query);

// The where text that reads every row of the listed parent orders: " and " + the parent
// field's column + " in (" + the numbers + ")"; a value that is not a whole number is
// quoted. Empty without parents or without the parent field.
QString ParentOrdersCondition(const TModuleClass &module, const TModuleFieldRegistry &fields,
                              const QStringList &parents);
