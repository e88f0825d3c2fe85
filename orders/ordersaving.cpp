// Saving an order: the chain of checks, the four packets sent to the server, the new number
// and what follows an accepted save.
#include "foundation/widgets/controlhelpers.h"
#include "foundation/widgets/messageroutines.h"
#include "orders/baseorderform.h"
#include "platform/widgets/button.h"
#include "shell/shelltext.h"

// Until saving is built an edited order is never reported saved, so the main window stays
// open and the edits stay on screen.
bool TfrmBaseOrder::SaveUnsavedOrder() { return false; }

void TfrmBaseOrder::CheckOrderBeforeSave(QString &text) { text.clear(); }
void TfrmBaseOrder::ValidateOrder(QString &text) { text.clear(); }
void TfrmBaseOrder::CheckOrderBusinessRules(QString &text) { text.clear(); }
void TfrmBaseOrder::SaveOrder(QString &text) { text.clear(); }
void TfrmBaseOrder::AfterSaveOrder(QString &text) { text.clear(); }

// The user is told that saving is not available yet; the order stays in editing.
void TfrmBaseOrder::btnSaveClick()
{
    if (!IsControlVisibleEnabled(btnSave))
        return;
    ShowHintMessage(Tx(u"保存单据的功能尚未提供。") + LineSeparator + Tx(u"单据仍在编辑中，没有丢失任何内容。"));
}
