/*
 * Option helpers for the order form that give empty results: no ini file name, no panel, no
 * checkbox, never checked. The setters change nothing.
 */
#include "orders/orderoptions.h"

#include "orders/baseorderform.h"

QString UserParametersIniFileName() { return {}; }
bool CreateOrderOptionPanel(TfrmBaseOrder &, QWidget *) { return false; }
QCheckBox *AddOrderOption(TfrmBaseOrder &, QWidget *, int &, const QString &, const QString &, const QString &)
{
    return nullptr;
}
bool GetOrderOptionChecked(const TfrmBaseOrder &, const QString &) { return false; }
void SetRetailOrderFlags(TfrmBaseOrder &) {}
void TOrderOptionObject::OrderOptionChange(QObject *) {}
