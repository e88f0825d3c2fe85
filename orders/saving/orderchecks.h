#pragma once
// Business checks of an order shared by the detail input and the save: the one-item rule
// and the quantity calculator of the detail's quantity cell.
#include "platform/dataset/fieldtype.h"

#include <QString>

class TfrmBaseOrder;

// Modules that allow one item per order: false with the error text when the detail holds
// more than one item or the candidate key is another item; true otherwise.
bool CheckSingleDetailRule(TfrmBaseOrder &screen, const QString &candidateKey, QString &error);
// As above, showing the error as a hint; true when the rule passes or does not apply.
bool ShowSingleDetailRuleHint(TfrmBaseOrder &screen, const QString &candidateKey);
// The quantity calculator for the detail's quantity cell; true when confirmed.
bool CalculateQuantityWithAssistant(TfrmBaseOrder &screen, TCurrency &quantity);
