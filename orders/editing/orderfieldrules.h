#pragma once
// What follows a change of one master or detail value on the order screen while the user
// edits: a detail row's amount from price, quantity and price percentage, the split into
// pre-tax amount and tax, complementary discount rates and percentages, box counts, the
// master's sums and order total, shelf-life dates, plan finish dates, payment stamps and
// the customer deposit. The handlers are installed on the new field objects after every
// load.
#include "platform/dataset/fieldtype.h"

class TClientDataSet;
class TField;
class TfrmBaseOrder;
struct TModuleClass;

// OnChange of every master field := MasterFieldChange, the sum-quantity field's :=
// MasterFieldChangeManufacture.
void HookMasterFieldChanges(TfrmBaseOrder &screen);
// OnChange of every detail field := DetailFieldChange.
void HookDetailFieldChanges(TfrmBaseOrder &screen);

void DetailFieldChange(TfrmBaseOrder &screen, TField &field);
void MasterFieldChange(TfrmBaseOrder &screen, TField &field);
void MasterFieldChangeManufacture(TfrmBaseOrder &screen, TField &field);

// False when price or quantity is missing.
bool CalcDetailAmount(TField *price, TField *quantity, TField *pricePercentage, TCurrency &amount);
// False when one of the four fields is missing.
bool SplitAmountTax(bool priceIncludesTax, TField *preTax, TField *taxRate, TCurrency value, TField *tax,
                    TField *amount);
// False when either field is missing.
bool SetComplementPercent(bool fromRate, TField *rate, TField *percentage);

// The current detail row.
void QuantityFieldChange(TfrmBaseOrder &screen);
void PriceFieldChange(TfrmBaseOrder &screen, TField &field);
void RecalcDetailAmount(TfrmBaseOrder &screen);
void CalcBoxQuantity(TfrmBaseOrder &screen);
void CalcQuantityFromBoxes(TfrmBaseOrder &screen);
void PropagateSumFieldDelta(TfrmBaseOrder &screen, int serialNo, const QString &fieldName);
void ShelfLifeDateFieldChange(TfrmBaseOrder &screen, TField &field);
void StampAccountPayment(TfrmBaseOrder &screen);
// Plan finish date of the current detail row from its time unit and duration; false when
// the row has none.
bool CalcDetailPlanFinishDate(TfrmBaseOrder &screen, double &date, double base);
// Every detail row's plan finish date from now.
void CalcDetailPlanFinishDateOfAllRows(TfrmBaseOrder &screen);

// The master's order total from its sum, discount rate and other expense (only when the
// master has the order-total field).
void CalcOrderTotalAmount(const TModuleClass &module, TClientDataSet &master);
void ApplyCustomerDiscountToDetail(TfrmBaseOrder &screen);
void CalcCustomerDepositAmount(TfrmBaseOrder &screen);
void SetPlanFinishDateFromLastOrder(TfrmBaseOrder &screen);
