/*
 * The order screen's builder routines. Each body here leaves the screen untouched. Getters return
 * empty groups or null modules, and the two queries return false.
 */
#include "orders/orderbuilders.h"

#include "orders/baseorderform.h"

TOrderMasterFieldGroups SplitOrderMasterFields(const TModuleClass &) { return {}; }
TManufactureRelatedModules GetManufactureRelatedModules(TAppContext &, const TModuleClass &) { return {}; }
void CreateParentChildOrderButtons(TfrmBaseOrder &, TPanel *) {}
void CreateOrderToolbar(TfrmBaseOrder &, QWidget *) {}
void CreateMasterFieldPanels(TfrmBaseOrder &, QWidget *) {}
void CreateMasterFieldPanel(TfrmBaseOrder &, QWidget *, int &, TPanel *&panel, QWidget *&lastControl, int &,
                            const QStringList &)
{
    // Both outputs are set to null, so the caller sees neither a panel nor a last control; top and
    // left keep their values.
    panel = nullptr;
    lastControl = nullptr;
}
void CreateOrderNavigationButtons(TfrmBaseOrder &, QWidget *, int &, int, int) {}
void CreateOrderListPage(TfrmBaseOrder &, QWidget *) {}
void CreateOrderDetailToolbar(TfrmBaseOrder &, QWidget *) {}
void InitDetailInputControls(TfrmBaseOrder &) {}
void SetOrderButtonsByOperationRight(TfrmBaseOrder &, int) {}
void UpdateMasterFieldControlsState(TfrmBaseOrder &, bool, bool) {}
void ArrangeOrderFormPanels(TfrmBaseOrder &) {}
// False means that no master control changed its visibility.
bool ShowMasterFieldControls(TfrmBaseOrder &) { return false; }
bool RescanDetailField(TfrmBaseOrder &) { return false; }
