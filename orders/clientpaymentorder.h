#pragma once
// The payment behaviour of the order screen: the payment panel of payment orders (the
// partner's audited goods orders, its other payments, and goods amount = other payments +
// this payment with the difference), the payment grid of account-booking orders, the entry
// of an account row and of a payment amount, the full-payment check, the payment dialog
// after a pay-on-trade order's audit, and starting a payment order for a partner.
#include "platform/dataset/fieldtype.h"

#include <QString>

class QColor;
class QObject;
class QWidget;
class TAppContext;
class TClientDataSet;
class TDBGridEh;
class TfrmBaseOrder;
class TPanel;
struct TModuleClass;

void CreatePaymentPanel(TfrmBaseOrder &screen, TPanel &panel);
void LoadPaymentGoodsOrders(TfrmBaseOrder &screen, const TModuleClass &paymentModule, qint64 partnerNo,
                            TDBGridEh &goodsGrid);
void LoadOtherPaymentOrders(TfrmBaseOrder &screen, const TModuleClass &paymentModule, qint64 partnerNo,
                            TDBGridEh &otherPaymentGrid);
// Both do nothing when the panel is missing or hidden.
void RefreshPaymentPanel(TfrmBaseOrder &screen, const TModuleClass &paymentModule, TClientDataSet &master);
void RefreshPaymentDifference(TfrmBaseOrder &screen, const TModuleClass &paymentModule, TClientDataSet &master);
TCurrency GetPaymentUnpaidAmount(TfrmBaseOrder &screen);
void FormatPaymentGrid(const TModuleClass &module, TDBGridEh &detailGrid);
// Rule > 0: pay must not exceed the total; 0: must equal it; < 0: must not fall short.
bool CheckPaymentAgainstOrderTotal(TfrmBaseOrder &screen, int rule, QString &error);
bool GotoPaymentOrderAfterAudit(TfrmBaseOrder &screen);
bool AppendPaymentAccountRow(TfrmBaseOrder &screen);
bool InputPaymentAmount(TfrmBaseOrder &screen);
bool AddPaymentAccountRow(TfrmBaseOrder &screen);
// Opens the payment module, starts a new order and presets its partner.
bool AddPaymentOrderForPartner(TAppContext &context, const TModuleClass &paymentModule, qint64 partnerNo);

class TClientPaymentOrderClass {
public:
    static void DBGridGoodOnDblClick(QObject *sender);
};
