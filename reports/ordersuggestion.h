#pragma once
// The order-suggestion reports: the server suggests per goods row a quantity to order from
// the sales of the last days and the transport time; the ticked rows become orders, one
// per key (warehouse, or warehouse and supplier), each through the order screen.
#include <QString>

class QWidget;
class TAppContext;
class TButton;
class TClientDataSet;
class TDBGridEh;
struct TModuleClass;

// For a suggestion report: the select button becomes the generate button (its click
// creates the orders from `rows`) and the editable key columns get their picker buttons.
// Nothing for any other report.
void InitOrderSuggestionButton(TAppContext &context, const TModuleClass &reportModule, TButton *btnSelect,
                               TDBGridEh *grid, TClientDataSet *rows);
// The search of a suggestion report from its search panel; true when the server was asked
// (the rows were replaced).
bool SearchOrderSuggestion(TAppContext &context, const TModuleClass &reportModule, QWidget *searchPanel,
                           TClientDataSet &rows);
// The generate button's work on the report's rows.
void CreateOrdersFromSuggestion(TAppContext &context, const TModuleClass &reportModule, TClientDataSet &rows);
