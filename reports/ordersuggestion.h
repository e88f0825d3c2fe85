#pragma once
// The order-suggestion reports: the server suggests per goods row a quantity to order from
// the sales of the last days and the transport time; the ticked rows become orders, one
// per key (warehouse, or warehouse and supplier), each through the order screen.
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class QObject;
class QWidget;
class TAppContext;
class TButton;
class TClientDataSet;
class TDBGridEh;
struct EditOrder_RecordType;
struct OrderSuggestion_Property;
struct TModuleClass;
struct TModuleMetadata;

// For a suggestion report: the select button becomes the generate button (its click
// creates the orders from `rows`) and the editable key columns get their picker buttons.
// Nothing for any other report.
void InitOrderSuggestionButton(TAppContext &context, const TModuleClass &reportModule, TButton *btnSelect,
                               TDBGridEh *grid, TClientDataSet *rows);
// The search of a suggestion report from its search panel; true when the server was asked
// (the rows were replaced). The day counts must be above 0: otherwise a hint names the
// field (unless askForMissingDays is off: the screen's own search as it opens, before the
// user typed anything) and nothing is sent. The counts given are kept as the fields' recent
// values.
bool SearchOrderSuggestion(TAppContext &context, const TModuleClass &reportModule, QWidget *searchPanel,
                           TClientDataSet &rows, bool askForMissingDays = true);
// The generate button's work on the report's rows.
void CreateOrdersFromSuggestion(TAppContext &context, const TModuleClass &reportModule, TClientDataSet &rows);

// The ticked rows grouped by their key values, the rows sorted by the key fields first (they
// stay sorted). groups: items "key values=row number", the key values the row's key field
// texts joined by ",", the row number (from 1) that of the key's last ticked row; without
// key fields one item "=row number" of the last ticked row. A ticked row with a key value 0
// or empty stops the grouping: error names the row and the key's field, groups is empty.
void GroupCheckedSuggestionRows(const TModuleMetadata &md, const TModuleClass &reportModule,
                                TClientDataSet &rows, const QString &keyFields, QString &error,
                                QStringList &groups);
// One order per group of ticked rows, after the user confirms their number: the master gets
// the masterMap fields ("report field=order field") of the group's rows, the detail one row
// per ticked row with the detailMap fields. An order screen that is not saved skips its
// group. Answers the numbers of the new orders; after at least one the user is told them and
// the order module opens at the first.
QList<qint64> CreateOrdersFromSuggestionGroups(TAppContext &context,
                                               const OrderSuggestion_Property &suggestion,
                                               TClientDataSet &rows, const TModuleClass &reportModule,
                                               const TModuleClass &orderModule, const QStringList &masterMap,
                                               const QStringList &detailMap, const QString &keyFields);

// The holder of the generate button's handler.
class TOrderSuggestionObject {
public:
    static void ClickToCreateOrder(TAppContext &context, const TModuleClass &reportModule,
                                   TClientDataSet &rows);
    // Assigned nowhere: a suggestion report searches through the report screen's own button.
    static void ClickToSearch(QObject *sender);
};

// The step that enters and saves one order (the order screen in a modal dialog); true with
// the new order's number when it was saved. Tests may put another in its place.
using TSuggestionOrderStep =
    std::function<bool(TAppContext &context, const OrderSuggestion_Property &suggestion,
                       const EditOrder_RecordType &prepared, qint64 &newOrderNo)>;
TSuggestionOrderStep &SuggestionOrderStep();
