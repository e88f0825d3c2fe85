/*
 * Detail-rule checks for the order screen. The rule check clears the error and passes, the hint
 * reports true, and the quantity assistant leaves the quantity unchanged and returns false.
 */
#include "orders/orderchecks.h"

#include "orders/baseorderform.h"

bool CheckSingleDetailRule(TfrmBaseOrder &, const QString &, QString &error)
{
    error.clear();
    return true;
}
bool ShowSingleDetailRuleHint(TfrmBaseOrder &, const QString &) { return true; }
bool CalculateQuantityWithAssistant(TfrmBaseOrder &, TCurrency &) { return false; }
