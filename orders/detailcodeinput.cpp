/*
 * Sets up the detail toolbar's code box from the screen's module metadata. This decides which key
 * field and code field a typed code is matched against, whether the radio group or the label is
 * shown, and the captions of the label and button. PrepareDetailCodeInput clears both fields first
 * and calls UpdateDetailCodeCaption as its last step. The functions that add rows from codes
 * return a default currency value, and GetInputQuantity always returns 1.
 */
#include "orders/detailcodeinput.h"

#include "metadata/core/moduleclass.h"
#include "metadata/core/modulefieldclass.h"
#include "metadata/core/moduletypes.h"
#include "orders/baseorderform.h"
#include "platform/widgets/button.h"
#include "platform/widgets/label.h"
#include "platform/widgets/radiogroup.h"
#include "shell/appcontext.h"
#include "shell/shelltext.h"

bool PrepareDetailCodeInput(TfrmBaseOrder &screen)
{
    // Cleared first, so that a module with no items module, or a refused module, does not keep the
    // fields of the previous module.
    screen.DetailInputKeyField.clear();
    screen.DetailInputCodeField.clear();
    if (!screen.MP)
        return false;
    const TModuleClass &module = *screen.MP;
    const TModuleMetadata &md = screen.Context().Metadata;
    // A DetailUseModuleNo of 0, or one the registry cannot find, leaves both fields empty unless
    // the use type sets them below.
    if (const TModuleClass *items = module.DetailUseModuleNo ? md.Modules.GetModuleByNo(module.DetailUseModuleNo) : nullptr) {
        screen.DetailInputKeyField = items->PrimaryKeyField;
        screen.DetailInputCodeField = items->PrimaryCodeField;
    }
    if (!module.QuantityField.isEmpty() && screen.lblQuantity)
        if (const TModuleFieldClass *quantity = md.Fields.GetModuleField(module.ModuleNo, 2, module.QuantityField))
            screen.lblQuantity->setText(TranslateText(quantity->FieldCaption));

    // Goods are entered by SKU or by unique code; the other kinds of item by their code.
    const QString &useType = module.ModuleUseTypeCode;
    // When true, the radio group is shown in place of the label.
    bool codeKinds = false;
    // Goods keep the items module's key field but are matched on SKU instead of its code field.
    if (useType == u"Goods") {
        screen.DetailInputCodeField = QStringLiteral("SKU");
        codeKinds = true;
    } else if (useType == u"EmployeeManufactureDuration") {
        screen.DetailInputKeyField = module.ManufactureEmployeeNoField;
    } else if (useType != u"ManufactureProcess" && useType != u"EmployeeManufactureProcess" &&
               !IsMaterialUseTypeCode(useType)) {
        return false;
    }
    if (screen.rdoCodeType)
        screen.rdoCodeType->setVisible(codeKinds);
    if (screen.lblCode)
        screen.lblCode->setVisible(!codeKinds);
    UpdateDetailCodeCaption(screen);
    return true;
}

void UpdateDetailCodeCaption(TfrmBaseOrder &screen)
{
    // The label takes the items module's name only when the label is visible and the radio group
    // is hidden, as set for every kind except goods.
    if (screen.MP && screen.rdoCodeType && screen.rdoCodeType->isHidden() && screen.lblCode &&
        !screen.lblCode->isHidden()) {
        const TModuleRegistry &modules = screen.Context().Metadata.Modules;
        if (const TModuleClass *items =
                screen.MP->DetailUseModuleNo ? modules.GetModuleByNo(screen.MP->DetailUseModuleNo) : nullptr)
            screen.lblCode->setText(TranslateText(items->ModuleName));
    }
    // The button caption is set whether or not the label was changed.
    if (screen.btnInputDetailItem)
        screen.btnInputDetailItem->setText(Tx(u"确定") + QStringLiteral(" (Ctrl+O)"));
}

TCurrency GetInputQuantity(TfrmBaseOrder &, const TClientDataSet *) { return TCurrency::fromInt(1); }
TCurrency InputDetailItemByCode(TfrmBaseOrder &) { return {}; }
TCurrency SelectDetailItems(TfrmBaseOrder &) { return {}; }
TCurrency AddDetailBySKUCode(TfrmBaseOrder &, const QString &) { return {}; }
TCurrency AddDetailFromSKURecord(TfrmBaseOrder &, const TClientDataSet &) { return {}; }
TCurrency AddDetailByUniqueCode(TfrmBaseOrder &, const QString &, bool) { return {}; }
TCurrency AddDetailByCode(TfrmBaseOrder &, const TModuleClass &, const QString &, const QString &, const QString &)
{
    return {};
}
TCurrency AddDetailByKey(TfrmBaseOrder &, const TModuleClass &, const QString &, const QString &, const QString &)
{
    return {};
}
TCurrency FillDetailFromGoodsRecord(TfrmBaseOrder &, const TClientDataSet &) { return {}; }
bool AddDetailRowsFromColorSizeInput(TfrmBaseOrder &) { return false; }
