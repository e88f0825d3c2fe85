/*
 * Steps of the order guide, run from the form's guide button, each returning a fixed result: true
 * for the parent-order and required-field steps, false for the others.
 */
#include "orders/orderguide.h"

#include "orders/baseorderform.h"

bool RunOrderGuide(TfrmBaseOrder &) { return false; }
bool OfferSaveGuide(TfrmBaseOrder &) { return false; }
bool StartEditingGuide(TfrmBaseOrder &) { return false; }
bool ParentOrderGuide(TfrmBaseOrder &, int) { return true; }
bool FillRequiredFieldsGuide(TfrmBaseOrder &, int) { return true; }
bool AddDetailGuide(TfrmBaseOrder &) { return false; }
bool SelectGuideChoice(const QList<TGuideChoice> &, int &selectedIndex)
{
    // -1 marks that no choice was picked.
    selectedIndex = -1;
    return false;
}

void TfrmBaseOrder::btnGuideClick()
{
    RunOrderGuide(*this);
}
