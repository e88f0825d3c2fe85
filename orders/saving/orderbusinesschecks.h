#pragma once
// The routines the order screen runs around saving and auditing, and that other screens
// use to create orders: the audit call with its stock-shortage list, the comparison of an
// order's quantities with its parent's, the bill-of-materials check of manufacture orders,
// and orders created from prepared data (also through a modal order screen). Each check
// returns its first error text, empty when it passes, and leaves showing it to the caller.
#include "foundation/packing.h"

#include <QString>
#include <QStringList>

class TAppContext;
class TClientDataSet;
class TfrmBaseOrder;
struct EditOrder_RecordType;
struct OrderSuggestion_Property;
struct TModuleClass;

// Audits (isAudit) or cancels the audit of the master's order on the server. message: the
// server's refusal as its hint text (empty on success); a stock shortage of an inventory
// module appends the list of short rows. changedField: the server's changed-field packet.
// Answers the server's result number (0 success).
qint32 AuditOrderOnServer(TAppContext &context, const TModuleClass &module, TClientDataSet &master,
                          TClientDataSet &detail, QString &message, TPacketVariant &changedField, bool isAudit,
                          int auditorNo);
// One line per detail row whose quantity exceeds its "CurrentInventoryQuantity"; the
// detail stays on the first short row.
void BuildInventoryShortageList(TAppContext &context, const TModuleClass &module, TClientDataSet &detail,
                                QString &list);
// The server's comparison of the order's detail quantities with another order's under the
// operator; differenceText empty when none. keyValues: the first difference's key values
// (comma list) over keyFields (the module's DetailUseKeyField).
void CompareOrderDetailQuantities(TAppContext &context, const TModuleClass &otherModule, const TModuleClass &module,
                                  int operatorTypeNo, QString &differenceText, QString &keyValues,
                                  QString &keyFields, qint64 orderNo, qint64 otherOrderNo);
// The first detail row's goods must have a bill of materials; with `ask`, the user may
// enter it at once (the check then runs again).
void CheckGoodsComponentSetting(TAppContext &context, const TModuleClass &module, TClientDataSet &detail, bool ask,
                                QString &error);
// Adds, fills from screen.OrderDataToEdit and saves a new order on the screen; true.
bool CreateOrderFromPreparedData(TfrmBaseOrder &screen);
// The order screen of suggestion.OrderModuleCode in a modal dialog creates and saves the
// prepared order; true with its number when it was saved.
bool CreateOrderThroughOrderForm(TAppContext &context, const OrderSuggestion_Property &suggestion,
                                 const EditOrder_RecordType &prepared, qint64 &newOrderNo);
// The current detail row's "UniqueCodeEnabled"; false without that field.
bool IsDetailUniqueCodeEnabled(const TfrmBaseOrder &screen);
