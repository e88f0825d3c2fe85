#pragma once
// The builders of the order screen: they make its bars, buttons, panels, input boxes and
// the order-list grid at run time from the module, store what they make in the screen's
// fields and bind the screen's handlers. Also the rule that applies the edit state and the
// employee's rights to the buttons, and the stacking of the one-order panels.
#include <QString>
#include <QStringList>

class QWidget;
class TAppContext;
class TfrmBaseOrder;
class TModuleFieldRegistry;
class TPanel;
struct TModuleClass;

// Edit modes of the order screen: an order is shown, a new one is entered, a shown one is
// edited (the last two count as editing).
enum TOrderEditMode { OrderEditMode_Browse = 0, OrderEditMode_Add = 1, OrderEditMode_Edit = 2 };

// The master fields split by name into the base group ("OrderNo", "OrderDate",
// "EditorName"), the audit group (audit flag, audit date, "AuditorName", quantity-finish
// and quantity-abandon-finish flags) and all others, each in the registry order of the
// master table's fields.
struct TOrderMasterFieldGroups {
    QStringList base;
    QStringList audit;
    QStringList master;
};
TOrderMasterFieldGroups SplitOrderMasterFields(const TModuleFieldRegistry &fields, const TModuleClass &module);

// The modules that belong to a manufacture-order module (null where there is none).
struct TManufactureRelatedModules {
    TModuleClass *component = nullptr;
    TModuleClass *orderMaterial = nullptr;
    TModuleClass *process = nullptr;
    TModuleClass *orderProcess = nullptr;
};
TManufactureRelatedModules GetManufactureRelatedModules(TAppContext &context, const TModuleClass &module);

void CreateParentChildOrderButtons(TfrmBaseOrder &screen, TPanel *bar);
void CreateOrderToolbar(TfrmBaseOrder &screen, QWidget *container);
void CreateMasterFieldPanels(TfrmBaseOrder &screen, QWidget *container);
// One master-field panel at `top` (which grows by its height); the last control made and
// the left position after it (its right edge + 8).
void CreateMasterFieldPanel(TfrmBaseOrder &screen, QWidget *parent, int &top, TPanel *&panel,
                            QWidget *&lastControl, int &left, const QStringList &fieldNames);
void CreateOrderNavigationButtons(TfrmBaseOrder &screen, QWidget *parent, int &left, int top, int height);
void CreateOrderListPage(TfrmBaseOrder &screen, QWidget *container);
// The module the order list reads: the order module's report module when it has one.
TModuleClass *OrderListModuleOf(TAppContext &context, TModuleClass &module);
// The cache tables the opening will sync (the default order's and the list's), loaded in one
// exchange before the first is needed; a failure is shown and leaves them to their loads.
void LoadOpeningCacheTables(TfrmBaseOrder &screen);
void CreateOrderDetailToolbar(TfrmBaseOrder &screen, QWidget *container);
void InitDetailInputControls(TfrmBaseOrder &screen);
void SetOrderButtonsByOperationRight(TfrmBaseOrder &screen, int editMode);
void UpdateMasterFieldControlsState(TfrmBaseOrder &screen, bool inEditing, bool audited);
void ArrangeOrderFormPanels(TfrmBaseOrder &screen);
// True when the visibility of a master control changed.
bool ShowMasterFieldControls(TfrmBaseOrder &screen);
bool RescanDetailField(TfrmBaseOrder &screen);
