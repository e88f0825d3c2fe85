#include "orders/detailcodeinput.h"

#include "orders/baseorderform.h"

bool PrepareDetailCodeInput(TfrmBaseOrder &) { return false; }
void UpdateDetailCodeCaption(TfrmBaseOrder &) {}
