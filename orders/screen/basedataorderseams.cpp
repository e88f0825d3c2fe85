// The order actions the base-data lists offer: a new order of an order module for the
// customer of the customer list's current row, and a payment order for a partner from the
// list's unfinished-amount cell.
#include "basedata/basedatalistseams.h"
#include "foundation/fieldfunctions.h"
#include "metadata/core/moduleclass.h"
#include "metadata/core/modulefieldclass.h"
#include "metadata/core/modulefieldregistry.h"
#include "orders/screen/baseorderform.h"
#include "orders/editing/clientpaymentorder.h"
#include "orders/screen/orderservices.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "shell/appcontext.h"
#include "shell/mainwindow/moduleform.h"
#include "shell/mainwindow/moduleforms.h"

namespace {

// The customer list's key field: the customer module's key, else the order's customer field
// (the two carry the same name in every account set).
QString CustomerKeyFieldOf(const TAppContext &context, const TModuleClass &orderModule)
{
    if (const TModuleClass *customers =
            context.Metadata.Modules.GetModuleByCode(QStringLiteral("frmCustomer")))
        if (!customers->PrimaryKeyField.isEmpty())
            return customers->PrimaryKeyField;
    return orderModule.CustomerNoField;
}

} // namespace

bool StartOrderForCustomer(TAppContext &context, const TModuleClass &orderModule, TClientDataSet &customerRow)
{
    if (!context.Forms || orderModule.CustomerNoField.isEmpty() || !customerRow.Active() ||
        customerRow.IsEmpty())
        return false;
    const TField *key = customerRow.FindField(CustomerKeyFieldOf(context, orderModule));
    const qint64 customerNo = key ? key->AsString().toLongLong() : 0;
    if (customerNo <= 0)
        return false;
    TModuleForm *form = nullptr;
    if (!context.Forms->OpenModule(orderModule, QString(), &form))
        return false;
    auto *screen = qobject_cast<TfrmBaseOrder *>(form);
    // An order being entered there is never replaced: the screen says so itself.
    if (!screen || screen->ShowHint_IfInEditing())
        return false;
    screen->btnAddClick();
    TClientDataSet *master = screen->dtsMain;
    // The new order may not have started (no answer, no right): nothing is filled in.
    if (!screen->OrderIsInEditing() || !master || !master->Active() || master->IsEmpty())
        return false;
    TField *customerField = master->FindField(orderModule.CustomerNoField);
    if (!customerField)
        return false;
    // The field's change rules may post the row: every write starts from editing again.
    EditIfBrowsing(*master);
    customerField->SetAsLargeInt(customerNo);
    for (const TModuleFieldClass *field : context.Metadata.Fields.TableFields(orderModule.ModuleNo, 1)) {
        if (field->KeyFieldName.compare(orderModule.CustomerNoField, Qt::CaseInsensitive) != 0)
            continue;
        CopyFieldValue(customerRow, *master, GetModuleFieldOriName(*field), field->FieldName);
    }
    PostIfEditing(*master);
    return true;
}

void InstallBaseDataOrderSeams()
{
    TBaseDataListSeams &seams = BaseDataListSeams();
    seams.StartOrderForCustomer = [](TAppContext &context, const TModuleClass &orderModule,
                                     TClientDataSet &customerRow) {
        StartOrderForCustomer(context, orderModule, customerRow);
    };
    seams.AddPaymentOrderForPartner = [](TAppContext &context, const TModuleClass &paymentModule,
                                         int partnerKey) {
        AddPaymentOrderForPartner(context, paymentModule, partnerKey);
    };
}
