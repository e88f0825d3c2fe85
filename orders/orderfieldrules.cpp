/*
 * Functions named for the rules that run when order fields change, each taking the form or its
 * fields: hooking master and detail changes, amounts and tax, box quantities, plan finish dates,
 * totals, discount and deposit. Every void function here leaves the form and its fields as they
 * are. Every bool function returns false without writing its reference arguments.
 */
#include "orders/orderfieldrules.h"

#include "orders/baseorderform.h"
#include "orders/orderamounts.h"

void HookMasterFieldChanges(TfrmBaseOrder &) {}
void HookDetailFieldChanges(TfrmBaseOrder &) {}
void DetailFieldChange(TfrmBaseOrder &, TField &) {}
void MasterFieldChange(TfrmBaseOrder &, TField &) {}
void MasterFieldChangeManufacture(TfrmBaseOrder &, TField &) {}
bool CalcDetailAmount(TField *, TField *, TField *, TCurrency &) { return false; }
bool SplitAmountTax(bool, TField *, TField *, TCurrency, TField *, TField *) { return false; }
bool SetComplementPercent(bool, TField *, TField *) { return false; }
void QuantityFieldChange(TfrmBaseOrder &) {}
void PriceFieldChange(TfrmBaseOrder &, TField &) {}
void RecalcDetailAmount(TfrmBaseOrder &) {}
void CalcBoxQuantity(TfrmBaseOrder &) {}
void CalcQuantityFromBoxes(TfrmBaseOrder &) {}
void PropagateSumFieldDelta(TfrmBaseOrder &, int, const QString &) {}
void ShelfLifeDateFieldChange(TfrmBaseOrder &, TField &) {}
void StampAccountPayment(TfrmBaseOrder &) {}
bool CalcDetailPlanFinishDate(TfrmBaseOrder &, double &, double) { return false; }
void CalcDetailPlanFinishDateOfAllRows(TfrmBaseOrder &) {}
void CalcOrderTotalAmount(const TModuleClass &, TClientDataSet &) {}
void ApplyCustomerDiscountToDetail(TfrmBaseOrder &) {}
void CalcCustomerDepositAmount(TfrmBaseOrder &) {}
void SetPlanFinishDateFromLastOrder(TfrmBaseOrder &) {}
