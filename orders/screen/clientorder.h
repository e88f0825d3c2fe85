#pragma once
// Opening orders from elsewhere: by module and number, from a grid row through a field's
// source module, and from the parent-order caption of an order screen.
#include <QString>

class QObject;
class TAppContext;
class TClientDataSet;
struct TModuleFieldClass;

// Opens the module's screen and shows the order (when the screen is not editing and the
// number is above 0); true when the module screen was opened.
bool OpenOrderFormByOrderNo(TAppContext &context, int moduleNo, const QString &orderNo);
// Opens the order the row refers to through the field's source module; true when tried.
bool OpenOrderFromGridRow(TAppContext &context, const TClientDataSet &dataSet, const TModuleFieldClass &field);

class TClientOrderClass {
public:
    // The parent-order-number caption of an order screen: opens the parent order.
    static void ClickToOpenOrderForm(QObject *sender);
};
