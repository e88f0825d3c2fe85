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
class TServerCallBatch;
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
// The first reads of the screen's opening, sent together by `ahead`: the employee's rights on
// the module (asked by the base screen's set-up), the closed cache tables the default order
// and the list sync (loaded in one exchange before the search controls read the goods), the
// tables the order's fill refreshes and, when no order was asked for, the number of the
// default order. What a later step asks is taken by that step from the replies kept while
// `ahead` lives; a failed load is shown and leaves the tables to the steps that need them.
void AskOpeningReadsAhead(TfrmBaseOrder &screen, TServerCallBatch &ahead);
// The server's answer to a move through the module's orders (direction: 1 first, 2 previous,
// 3 next, 4 last) from `current` under the audit filter; a retail clerk who is no system
// employee moves through his own orders only.
qint64 CallNavigateOrderNo(TfrmBaseOrder &screen, const TModuleClass &module, int auditFilter, int direction,
                           qint64 current);
void CreateOrderDetailToolbar(TfrmBaseOrder &screen, QWidget *container);
void InitDetailInputControls(TfrmBaseOrder &screen);
void SetOrderButtonsByOperationRight(TfrmBaseOrder &screen, int editMode);
void UpdateMasterFieldControlsState(TfrmBaseOrder &screen, bool inEditing, bool audited);
void ArrangeOrderFormPanels(TfrmBaseOrder &screen);
// True when the visibility of a master control changed.
bool ShowMasterFieldControls(TfrmBaseOrder &screen);
bool RescanDetailField(TfrmBaseOrder &screen);
