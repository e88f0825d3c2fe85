/*
 * Opens order screens from three starting points: a module number with an order number, a grid row
 * whose field points into a source module, and the parent-order-number control of an order screen.
 * The last two resolve a module and an order number from metadata and the current data row, then
 * hand both to OpenOrderFormByOrderNo.
 */
#include "orders/screen/clientorder.h"

#include "foundation/numberfunctions.h"
#include "foundation/stringfunctions.h"
#include "metadata/core/moduleclass.h"
#include "metadata/core/modulefieldregistry.h"
#include "orders/screen/baseorderform.h"
#include "platform/dataset/clientdataset.h"
#include "platform/widgets/button.h"
#include "shell/appcontext.h"
#include "shell/mainwindow/moduleforms.h"
#include "shell/search/fieldcontrolroutines.h"

bool OpenOrderFormByOrderNo(TAppContext &context, int moduleNo, const QString &orderNo)
{
    const TModuleClass *module = context.Metadata.Modules.GetModuleByNo(moduleNo);
    // Without the module's metadata or the context's forms there is nothing to open, so the caller
    // gets false.
    if (!module || !context.Forms)
        return false;
    TModuleForm *form = nullptr;
    if (!context.Forms->OpenModule(*module, orderNo, &form))
        return false;
    // A screen in the middle of an edit keeps its order; the opener's key was handed over.
    auto *screen = qobject_cast<TfrmBaseOrder *>(form);
    const bool editing = screen && screen->btnSave && screen->btnSave->isEnabled();
    // The screen switches only when it is an order screen with save disabled and the number
    // converts above 0; "0" opens the module without switching.
    if (screen && !editing && StrToInt64Zero(orderNo) > 0)
        screen->SwitchPageAndOpenOrderNo(orderNo);
    return true;
}

bool OpenOrderFromGridRow(TAppContext &context, const TClientDataSet &dataSet, const TModuleFieldClass &field)
{
    if (field.SourceModuleNo <= 0 || !context.Metadata.Modules.GetModuleByNo(field.SourceModuleNo) ||
        field.KeyFieldToSourceModule.isEmpty())
        return false;
    if (!context.Metadata.Fields.GetModuleField(field.ModuleNo, field.TableNo, field.KeyFieldToSourceModule))
        return false;
    const TField *key = dataSet.Active() ? dataSet.FindField(TextAfterDot(field.KeyFieldToSourceModule)) : nullptr;
    if (!key)
        return false;
    // The open's result is not passed on: true means a key value was found and handed over.
    OpenOrderFormByOrderNo(context, field.SourceModuleNo, key->AsString());
    return true;
}

void TClientOrderClass::ClickToOpenOrderForm(QObject *sender)
{
    TModuleFieldClass *field = nullptr;
    if (!GetControlModuleField(sender, field) || !field)
        return;
    TfrmBaseOrder *screen = OrderFormOf(sender);
    if (!screen)
        return;
    TAppContext &context = screen->Context();
    const TModuleClass *module = context.Metadata.Modules.GetModuleByNo(field->ModuleNo);
    if (!module || module->ParentOrderNoField.isEmpty() || TextAfterDot(field->FieldName) != module->ParentOrderNoField)
        return;
    const TClientDataSet *master = screen->dtsMain;
    const TField *parentOrderNo = master && master->Active() && !master->IsEmpty()
                                      ? master->FindField(module->ParentOrderNoField)
                                      : nullptr;
    if (!parentOrderNo)
        return;
    OpenOrderFormByOrderNo(context, module->ParentModuleNo, parentOrderNo->AsString());
}
