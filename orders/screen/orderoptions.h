#pragma once
// Per-user choices of an order module kept in "UserParameters.ini" (one section per module
// code): the option bar of the order screen with its check boxes, the query other commands
// use, and the fixed flags of the two retail modules.
#include <QString>

class QCheckBox;
class QObject;
class QWidget;
class TfrmBaseOrder;

// The ini file's path: the software-data folder + "UserParameters.ini".
QString UserParametersIniFileName();

// Builds pnlOptions on the container; true (and the bar visible) when it holds a box.
bool CreateOrderOptionPanel(TfrmBaseOrder &screen, QWidget *container);
// One box on the bar being built: the stored key, else the default; checked when "1".
QCheckBox *AddOrderOption(TfrmBaseOrder &screen, QWidget *bar, int &left, const QString &caption,
                          const QString &key, const QString &defaultText);
// The state of the box of that key; false when the screen has none.
bool GetOrderOptionChecked(const TfrmBaseOrder &screen, const QString &key);
void SetRetailOrderFlags(TfrmBaseOrder &screen);

// The click handler of every option box (a holder class without state).
class TOrderOptionObject {
public:
    static void OrderOptionChange(QObject *sender);
};
