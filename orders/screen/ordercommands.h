#pragma once
// What the commands on a saved order share with the rest of the program: the address of
// the customer's order-state page, and the exchange with the invoice verification screen.
//
// The verification screen belongs to the reports and comes later; the order screen only
// knows the record it fills and the answer it reads back, through a factory the program
// (or a test) fills. Without one the invoice check says that the screen is not there yet.
#include "foundation/datefunctions.h"
#include "platform/dataset/fieldtype.h"

#include <QString>
#include <functional>
#include <memory>

class QWidget;
class TAppContext;

// "http://" + host + ":" + port + "/index.html?page=OrderState&ModuleCode=" + the module's
// number + "&DataAccountPublicKey=" + key + "&DataAccountUserName=" + the user name escaped
// as JavaScript's escape() does + "&CustomerNo=" + customer. The key "ModuleCode" carries the
// module number.
QString BuildOrderStateAddress(const QString &host, int httpPort, int moduleNo, qint64 dataAccountPublicKey,
                               const QString &dataAccountUserName, qint64 customerNo);

// One invoice as the verification screen checks it.
struct InvoicePropertyRecordType {
    int InvoiceTypeNo = 0;
    QString InvoiceTypeName;
    QString InvoiceCode;
    QString InvoiceNo;
    TCurrency InvoiceAmount;
    TDateTime InvoiceDate = 0;
    int InvoiceCheckResultTypeNo = 0;
    QString InvoiceCheckResultTypeName;
    QString InvoiceCheckResult;
    QString TaxpayerID;
    QString Payer;
};

// The verification screen as the order screen uses it: it fills InvoiceProperty, shows the
// screen modally, and reads the result back when IsOK.
class TCheckInvoiceForm {
public:
    virtual ~TCheckInvoiceForm() = default;
    InvoicePropertyRecordType InvoiceProperty;
    bool IsOK = false;
    virtual void ShowModal() = 0;
};

// Makes the verification screen owned by the order screen; null: the screen is not there.
using TCheckInvoiceFormFactory = std::function<std::unique_ptr<TCheckInvoiceForm>(TAppContext &, QWidget *owner)>;
TCheckInvoiceFormFactory &CheckInvoiceFormFactory();
