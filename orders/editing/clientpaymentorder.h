#pragma once
// The payment behaviour of the order screen: the payment panel of payment orders (the
// partner's audited goods orders, its other payments, and goods amount = other payments +
// this payment with the difference), the payment grid of account-booking orders, the entry
// of an account row and of a payment amount, the full-payment check, the payment dialog
// after a pay-on-trade order's audit, and starting a payment order for a partner.
#include "platform/dataset/fieldtype.h"
#include "platform/widgets/color.h"

#include <QString>

class QColor;
class QObject;
class QWidget;
class TAppContext;
class TClientDataSet;
class TDBGridEh;
class TfrmBaseOrder;
class TLabel;
class TPanel;
struct TModuleClass;

void CreatePaymentPanel(TfrmBaseOrder &screen, TPanel &panel);
// One value label of the panel's amount row, named "PaymentComponentNameHead_LabelValue" +
// the suffix, captioned with the translated caption + " (0)"; left advances by the width
// plus the gap.
TLabel *CreatePaymentValueLabel(TfrmBaseOrder &screen, TPanel &panel, int &left, TColor background, bool bold,
                                const QString &caption, const QString &nameSuffix, int gap, int height, int width,
                                int top);
// Read-only columns for the module's master fields of the comma list, each titled
// band + "|" + its caption; the grid becomes as wide as its columns + 32 and carries the
// module number as its help context.
void SetupPaymentGridColumns(const TModuleClass &module, TDBGridEh &grid, const QString &fieldList,
                             const QString &band);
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
// True when there is no error.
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
