/*
 * Gives results to the payment functions declared in the header. The panel and grid functions do
 * nothing. The row, amount and dialog actions report false. The unpaid amount is a
 * default-constructed currency.
 */
#include "orders/clientpaymentorder.h"

#include "orders/baseorderform.h"

void CreatePaymentPanel(TfrmBaseOrder &, TPanel &) {}
void LoadPaymentGoodsOrders(TfrmBaseOrder &, const TModuleClass &, qint64, TDBGridEh &) {}
void LoadOtherPaymentOrders(TfrmBaseOrder &, const TModuleClass &, qint64, TDBGridEh &) {}
void RefreshPaymentPanel(TfrmBaseOrder &, const TModuleClass &, TClientDataSet &) {}
void RefreshPaymentDifference(TfrmBaseOrder &, const TModuleClass &, TClientDataSet &) {}
TCurrency GetPaymentUnpaidAmount(TfrmBaseOrder &) { return {}; }
void FormatPaymentGrid(const TModuleClass &, TDBGridEh &) {}
// Whatever the rule, the error is cleared and the check passes, so no payment is refused by this
// check.
bool CheckPaymentAgainstOrderTotal(TfrmBaseOrder &, int, QString &error)
{
    error.clear();
    return true;
}
bool GotoPaymentOrderAfterAudit(TfrmBaseOrder &) { return false; }
bool AppendPaymentAccountRow(TfrmBaseOrder &) { return false; }
bool InputPaymentAmount(TfrmBaseOrder &) { return false; }
bool AddPaymentAccountRow(TfrmBaseOrder &) { return false; }
bool AddPaymentOrderForPartner(TAppContext &, const TModuleClass &, qint64) { return false; }
void TClientPaymentOrderClass::DBGridGoodOnDblClick(QObject *) {}
