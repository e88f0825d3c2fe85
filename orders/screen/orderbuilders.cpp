/*
 * Builds and later updates the controls of an order screen: the top bar leading to related
 * modules, the one-order toolbar, the master field panels with the order navigation row, the
 * order-list page and the detail input toolbar. The builders store each control on TfrmBaseOrder
 * and put some into its ShowControlWhileNotInEditing list. SetOrderButtonsByOperationRight then
 * shows, hides and enables them from the edit mode, the rights and the master row's audit flag,
 * and lays the panels out again through ArrangeOrderFormPanels. Master field controls are matched
 * to their fields once and cached on the screen in TMasterFieldControls until the panels' children
 * change.
 */
#include "orders/screen/orderbuilders.h"

#include "foundation/fieldfunctions.h"
#include "basedata/clientgoods.h"
#include "foundation/widgets/captionfit.h"
#include "foundation/widgets/controlfactory.h"
#include "foundation/widgets/controlhelpers.h"
#include "foundation/widgets/formhotkeys.h"
#include "foundation/widgets/languagetable.h"
#include "foundation/widgets/messageroutines.h"
#include "metadata/cache/moduledataloader.h"
#include "metadata/core/approvalfieldlists.h"
#include "metadata/core/featureswitches.h"
#include "metadata/core/moduleclass.h"
#include "metadata/core/modulefieldclass.h"
#include "metadata/core/moduletypes.h"
#include "orders/screen/baseorderform.h"
#include "orders/editing/detailcodeinput.h"
#include "orders/editing/returnfromparent.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/datasetguard.h"
#include "platform/dataset/field.h"
#include "platform/dataset/recordset.h"
#include "platform/widgets/application.h"
#include "platform/widgets/button.h"
#include "platform/widgets/buttonedit.h"
#include "platform/widgets/comboboxeh.h"
#include "platform/widgets/controlprops.h"
#include "platform/widgets/datasource.h"
#include "platform/widgets/dbcheckbox.h"
#include "platform/widgets/dbgrideh.h"
#include "platform/widgets/label.h"
#include "platform/widgets/ownerlist.h"
#include "platform/widgets/panel.h"
#include "platform/widgets/radiogroup.h"
#include "server/servercallbatch.h"
#include "shell/appcontext.h"
#include "shell/baseform/baseform.h"
#include "shell/baseform/baseformservices.h"
#include "shell/fieldcontrols/fieldcontrolnames.h"
#include "shell/fieldcontrols/modulefieldcontrols.h"
#include "shell/grids/gridcolumnvisibility.h"
#include "shell/grids/modulegrid.h"
#include "shell/layout/layouthelpers.h"
#include "shell/mainwindow/generalformobject.h"
#include "shell/modulepath/modulepathbar.h"
#include "shell/search/fieldcontrolroutines.h"
#include "shell/shelltext.h"

#include <QCheckBox>
#include <QHash>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QRadioButton>
#include <algorithm>

namespace {

// Height of the one-order toolbar; its buttons keep a pixel above and below and take the rest (38
// - 2 = 36).
constexpr int OrderBarHeight = 38;
constexpr int OrderButtonWidth = 88;
constexpr int TopBarModuleButtonWidth = 112;
// Horizontal space added before and after the list/detail switch button on the top bar.
constexpr int TopBarGap = 40;
// Room above the top bar's buttons for the balloons naming the sub-order buttons: one line of
// a balloon at its font size 8 (two pixels a point) and the pixel the buttons keep above them.
constexpr int SubOrderBalloonStrip = 16;
constexpr int NavigationRowHeight = 36;
constexpr int OrderListSearchPanelHeight = 64;
constexpr int OrderListBottomBarHeight = 40;
// The detail toolbar has a fixed 1264 by 44 size and no alignment of its own; its controls sit at
// fixed pixel positions set in CreateOrderDetailToolbar.
constexpr int DetailToolbarHeight = 44;
constexpr int DetailToolbarWidth = 1264;
constexpr int ControlGap = 8;
constexpr int GuideImage = 44;

// Prefix of the order-list page's search control names; it is stored on the screen as
// OrderSearchControlNamePref before those controls are made.
const QString OrderListSearchPrefix = QStringLiteral("_OrderList_");
// Module codes that switch single buttons or menu items on or off in the toolbars below; each is
// compared case-sensitively with ModuleCode.
const QString RetailOrderModuleCode = QStringLiteral("frmRetailOrder");
const QString PurchaseOrderModuleCode = QStringLiteral("frmPurchaseOrder");
const QString CheckAllInventoryOrderModuleCode = QStringLiteral("frmCheckAllInventoryOrder");
const QString CheckAllInventoryOrderEmployeeModuleCode = QStringLiteral("frmCheckAllInventoryOrderEmployee");
const QString SalePlanOrderModuleCode = QStringLiteral("frmSalePlanOrder");
const QString GoodsModuleCode = QStringLiteral("frmGoods");
const QString AuditorNameField = QStringLiteral("AuditorName");

// Wraps text in the full-width brackets the captions use, so "x" becomes "【x】".
QString Bracketed(const QString &text)
{
    return QStringLiteral("【") + text + QStringLiteral("】");
}

// Sets the object name and hands the button back, so creating, naming and storing fit in one
// expression; later lookups by object name depend on these names.
TButton *Named(TButton *button, const QString &name)
{
    button->setObjectName(name);
    return button;
}

// Buttons placed left to right on one bar, each advancing the running left position.
struct TButtonRow {
    TfrmBaseOrder &screen;
    QWidget *bar;
    // left grows by each button's width, so buttons abut with no gap; callers that want a gap
    // raise left themselves, as the top bar does with TopBarGap.
    int left = 0;
    int top = 1;
    int height = 0;

    // Creates the button at the running position with the row's top and height and returns it for
    // naming; bold is passed straight to CreateButton.
    TButton *add(int width, const QString &caption, int image, const TNotifyEvent &onClick, bool bold = false)
    {
        TButton *b = CreateButton(&screen, bar, left, top, width, height, caption, QString(), onClick, image, bold);
        left += width;
        return b;
    }
};

// The split button's menu also opens on a right click.
void SetButtonMenu(TButton *button, QMenu *menu)
{
    button->setDropDownMenu(menu);
    // ActionsContextMenu shows the widget's own actions on a right click, so the menu's actions
    // are copied onto the button here; items added to the menu after this call reach the drop-down
    // but not the right click, which is why menus are finished first.
    button->setContextMenuPolicy(Qt::ActionsContextMenu);
    button->addActions(menu->actions());
}

bool MasterRowAudited(const TfrmBaseOrder &screen)
{
    // An order counts as audited only with a module, an open non-empty master dataset and an audit
    // flag field that exists, is not null and is true; anything else reads as not audited.
    if (!screen.MP || !screen.dtsMain || !screen.dtsMain->Active() || screen.dtsMain->IsEmpty())
        return false;
    const TField *flag = screen.dtsMain->FindField(screen.MP->AuditFlagField);
    return flag && !flag->IsNull() && flag->AsBoolean();
}

bool IsShownFlag(const QWidget *control)
{
    // isHidden reports the widget's own hidden flag, so a control on a page that is currently
    // hidden still counts as shown unless it was hidden itself; the edit state can thus be read
    // while the order page is off screen.
    return control && !control->isHidden();
}

// Both setters skip null controls, since optional buttons such as btnAuditProcedure or btnExport
// exist only for some modules.
void SetShown(QWidget *control, bool on)
{
    if (control)
        control->setVisible(on);
}

void SetEnabledIf(QWidget *control, bool on)
{
    if (control)
        control->setEnabled(on);
}

// Each shown button of a row packed to the left as wide as its caption's lines need, while the
// whole row still fits the bar.
void WidenPackedButtons(QWidget *bar)
{
    // used totals the widths of every shown child widget, labels and edits included, not only the
    // buttons that may grow.
    int used = 0;
    QList<TButton *> buttons;
    for (QObject *child : bar->children())
        if (auto *w = qobject_cast<QWidget *>(child); w && !w->isWindow() && !w->isHidden()) {
            used += w->width();
            if (auto *button = qobject_cast<TButton *>(w))
                buttons << button;
        }
    for (TButton *button : buttons) {
        // The room is computed again after each widening, so earlier buttons take space first.
        // Example: bar 1000 wide, shown children 900 wide, first button 88: it may grow up to 188;
        // if its caption needs 120, used becomes 932 and the next button may grow by at most 68.
        const int room = bar->width() - used;
        if (room <= 0)
            break;
        const int width = WrappedCaptionWidthNeeded(button, button->width() + room);
        used += width - button->width();
        button->resize(width, button->height());
    }
}

} // namespace

// Walks the module's table-1 fields in registry order and sorts them by exact, case-sensitive
// name: the fixed order number, date and editor names go to base, the module's audit, audit-date,
// auditor and finish-flag fields to audit, all others to master. A name found in both lists lands
// in base, because that test comes first.
TOrderMasterFieldGroups SplitOrderMasterFields(const TModuleFieldRegistry &fields, const TModuleClass &module)
{
    const QStringList baseNames{QStringLiteral("OrderNo"), QStringLiteral("OrderDate"), QStringLiteral("EditorName")};
    QStringList auditNames;
    // Audit fields the module does not define are empty names and are left out of the list.
    for (const QString &name : {module.AuditFlagField, module.AuditDateField, AuditorNameField,
                                module.QuantityFinishFlagField, module.QuantityAbandonFinishFlagField})
        if (!name.isEmpty())
            auditNames << name;
    TOrderMasterFieldGroups groups;
    int cursor = 0;
    TModuleFieldClass *field = nullptr;
    // cursor carries the registry's position between calls; the loop ends when NextModuleField
    // reports no further table-1 field of the module.
    while (fields.NextModuleField(module.ModuleNo, 1, cursor, field)) {
        if (baseNames.contains(field->FieldName, Qt::CaseSensitive))
            groups.base << field->FieldName;
        else if (auditNames.contains(field->FieldName, Qt::CaseSensitive))
            groups.audit << field->FieldName;
        else
            groups.master << field->FieldName;
    }
    return groups;
}

// Looks up, by module code, the modules tied to one of four manufacture order modules: its
// component module, its order-material module and, where the row names them, its process and
// order-process modules. The outsourcing goods order has no process modules, so those two come
// back null. A module whose code is in no row gets the result as default-constructed.
TManufactureRelatedModules GetManufactureRelatedModules(TAppContext &context, const TModuleClass &module)
{
    struct Row {
        const char16_t *order;
        const char16_t *component;
        const char16_t *orderMaterial;
        const char16_t *process;
        const char16_t *orderProcess;
    };
    static const Row rows[] = {
        {u"frmGoodsManufactureOrder", u"frmGoodsComponent", u"frmGoodsManufactureOrderMaterial",
         u"frmGoodsManufactureProcess", u"frmGoodsManufactureOrderProcess"},
        {u"frmGoodsOutsourcingManufactureOrder", u"frmGoodsComponent", u"frmGoodsOutsourcingManufactureOrderMaterial",
         nullptr, nullptr},
        {u"frmSelfMadeMaterialManufactureOrder", u"frmSelfMadeMaterialComponent",
         u"frmSelfMadeMaterialManufactureOrderMaterial", u"frmSelfMadeMaterialManufactureProcess",
         u"frmSelfMadeMaterialManufactureOrderProcess"},
        {u"frmOutsourcingMaterialManufactureOrder", u"frmOutsourcingMaterialComponent",
         u"frmOutsourcingMaterialManufactureOrderMaterial", u"frmOutsourcingMaterialManufactureProcess",
         u"frmOutsourcingMaterialManufactureOrderProcess"},
    };
    const TModuleRegistry &modules = context.Metadata.Modules;
    // A null code gives null without asking the registry.
    const auto find = [&modules](const char16_t *code) {
        return code ? modules.GetModuleByCode(QString::fromUtf16(code)) : nullptr;
    };
    TManufactureRelatedModules related;
    for (const Row &row : rows) {
        if (module.ModuleCode != QString::fromUtf16(row.order))
            continue;
        related.component = find(row.component);
        related.orderMaterial = find(row.orderMaterial);
        related.process = find(row.process);
        related.orderProcess = find(row.orderProcess);
        // Order codes are distinct in the table, so the first matching row is the only one.
        break;
    }
    return related;
}

// ---- the top bar ---------------------------------------------------------------------------

void CreateParentChildOrderButtons(TfrmBaseOrder &screen, TPanel *bar)
{
    // Needs the module and the bar; without either the top bar stays empty.
    if (!screen.MP || !bar)
        return;
    TfrmBaseOrder *s = &screen;
    TAppContext &context = screen.Context();
    const TModuleRegistry &modules = context.Metadata.Modules;
    const TModuleClass &module = *screen.MP;
    // Only known, visible sub-modules get a button.
    QList<const TModuleClass *> subModules;
    // SubModuleNoList is a comma-separated list of module numbers; spaces around a number are
    // trimmed and parts that do not parse are skipped. Example: "12, 15,,x" gives modules 12 and
    // 15 when both are known and visible.
    for (const QString &part : module.SubModuleNoList.split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int moduleNo = part.trimmed().toInt(&ok);
        const TModuleClass *sub = ok ? modules.GetModuleByNo(moduleNo) : nullptr;
        if (sub && sub->VisibleFlag)
            subModules << sub;
    }
    // The balloons that name the sub-order buttons ("下级单据 1", ...) stand in a strip of
    // the bar above the buttons: above the bar lie the main window's tabs, below it the
    // next row of buttons or the search panel, and a balloon covers none of them.
    const int strip = subModules.isEmpty() ? 0 : SubOrderBalloonStrip;
    // buttonHeight comes from the bar's height before it grows, so the buttons keep their size and
    // only move down. Example: a 40-pixel bar with sub-modules becomes 56 high, its buttons 38
    // high at top 17.
    const int buttonHeight = bar->height() - 2;
    bar->resize(bar->width(), bar->height() + strip);
    TButtonRow row{screen, bar, 0, 1 + strip, buttonHeight};
    // A button that opens another module carries that module's number.
    const auto moduleButton = [&](const TModuleClass &target, const QString &name, const TNotifyEvent &onClick) {
        TButton *b = Named(row.add(TopBarModuleButtonWidth, TranslateText(target.ModuleName), target.ImageIndex, onClick),
                           name);
        SetHelpContext(b, target.ModuleNo);
        return b;
    };

    // The order of creation is the order on the bar: Add, the parent order, one button per
    // sub-module, the payment module, the manufacture modules, then after a gap the list/detail
    // switch, after another gap the module path buttons, and Exit last.
    screen.btnAdd = Named(row.add(OrderButtonWidth, Tx(u"新增"), 0, [s](QObject *) { s->btnAddClick(); }),
                          QStringLiteral("btnAdd"));
    // The parent-order button appears only when ParentModuleNo is set and the registry knows that
    // module; its hint names the parent module.
    if (const TModuleClass *parent = module.ParentModuleNo ? modules.GetModuleByNo(module.ParentModuleNo) : nullptr) {
        TButton *b = Named(row.add(OrderButtonWidth, Tx(u"上级单据"), parent->ImageIndex,
                                   [s](QObject *sender) { s->GotoParentModuleOrder(sender); }),
                           QStringLiteral("btnGotoParentModuleOrder"));
        SetHint(b, TranslateText(parent->ModuleName));
    }
    int number = 0;
    for (const TModuleClass *sub : std::as_const(subModules)) {
        TButton *b = moduleButton(*sub, QStringLiteral("btnGotoSubModuleOrder"),
                                  [s](QObject *sender) { s->GotoSubModuleOrder(sender); });
        // Sub-order hints are numbered from 1 in list order, and each button is kept in
        // GotoSubOrderControlList in that same order.
        SetHint(b, Tx(u"下级单据") + QStringLiteral(" ") + QString::number(++number));
        screen.GotoSubOrderControlList << b;
    }
    // Only modules that update inventory get a payment button: a supplier field leads to the
    // supplier payment module, otherwise a customer field to the customer payment module; with
    // neither, or when that module is null in the metadata, no button is made.
    if (module.UpdateInventoryFlag != 0) {
        const TModuleClass *payment = !module.SupplierNoField.isEmpty()   ? context.Metadata.PayToSupplierOrderModule
                                      : !module.CustomerNoField.isEmpty() ? context.Metadata.CustomerPayOrderModule
                                                                          : nullptr;
        if (payment)
            moduleButton(*payment, QStringLiteral("btnGotoPaymentModuleOrder"),
                         [s](QObject *sender) { s->GotoPaymentModuleOrder(sender); });
    }
    if (module.IsManufactureOrder) {
        const TManufactureRelatedModules related = GetManufactureRelatedModules(context, module);
        // Component and process buttons share one name and one handler; the handler gets the
        // clicked button as sender, which carries its own module's number as help context. The
        // outsourcing goods order, having no process module, gets only the component button.
        for (const TModuleClass *target : {related.component, related.process})
            if (target)
                moduleButton(*target, QStringLiteral("btnGotoProductComponentForm"),
                             [s](QObject *sender) { s->GotoProductComponentForm(sender); });
    }
    row.left += TopBarGap;
    screen.btnSwitchToListOrDetail =
        Named(row.add(120, Tx(u"单据") + LineSeparator + Tx(u"列表"), 220,
                      [s](QObject *) { s->SwitchContainer_OneOrderBetweenOrderList(); }),
              QStringLiteral("btnSwitchToListOrDetail"));
    row.left += TopBarGap;
    int pathTop = row.top;
    // pathTop is a copy, so whatever the call does with the top it is given leaves the row's top
    // unchanged for the Exit button.
    CreateModulePathButtons(context, module, &screen, bar, row.height, pathTop, row.left);
    screen.btnExit = Named(row.add(OrderButtonWidth, Tx(u"退出") + QStringLiteral(" (Esc)"), 48,
                                   [](QObject *sender) { TGeneralFormObject::ClickToCloseForm(sender); }),
                           QStringLiteral("btnExit"));
}

// ---- the order toolbar ---------------------------------------------------------------------

void CreateOrderToolbar(TfrmBaseOrder &screen, QWidget *container)
{
    if (!screen.MP || !container)
        return;
    TfrmBaseOrder *s = &screen;
    TAppContext &context = screen.Context();
    const TModuleRegistry &modules = context.Metadata.Modules;
    const TModuleClass &module = *screen.MP;
    // The toolbar is a top-aligned panel the container's width; its buttons start one pixel down
    // and fill the rest of OrderBarHeight.
    screen.pnlOneOrderOperating = CreatePanel(&screen, container, 0, 0, container->width(), OrderBarHeight, TAlign::Top);
    QWidget *bar = screen.pnlOneOrderOperating;
    TButtonRow row{screen, bar, 0, 1, OrderBarHeight - 2};
    // One function-key counter for the whole bar: optional buttons without a key never
    // shift the keys of those after them.
    int keyCounter = 0;
    // Each call draws the next key from the shared counter, so keys follow the order in which
    // keyed buttons are made: Edit, Save, Audit, Unaudit, Print, then Export, the colour/size
    // table and the inventory record button when those are built.
    const auto key = [&keyCounter] { return QStringLiteral(" ") + MakeFunctionKeyCaption(keyCounter); };
    // Controls passed here are shown only outside editing, by SetOrderButtonsByOperationRight.
    const auto notEditing = [&screen](QWidget *control) { screen.ShowControlWhileNotInEditing << control; };

    screen.btnEdit = Named(row.add(OrderButtonWidth, Tx(u"修改") + key(), 4, [s](QObject *) { s->btnEditClick(); }),
                           QStringLiteral("btnEdit"));
    screen.btnDelete = Named(row.add(OrderButtonWidth, Tx(u"删除"), 8, [s](QObject *) { s->btnDeleteClick(); }),
                             QStringLiteral("btnDelete"));
    // Cancelling an edit is reloading the order.
    screen.btnCancel = Named(row.add(OrderButtonWidth, Tx(u"取消"), 52,
                                     [s](QObject *sender) { s->btnRefreshClick(sender); }),
                             QStringLiteral("btnCancel"));
    screen.btnSave = Named(row.add(OrderButtonWidth, Tx(u"保存") + key(), 12, [s](QObject *) { s->btnSaveClick(); }),
                           QStringLiteral("btnSave"));
    // The audit-procedure button exists only for modules with a non-blank AuditProcedureTable; it
    // is made bold and without a caption, and later code checks it for null.
    if (!module.AuditProcedureTable.trimmed().isEmpty())
        screen.btnAuditProcedure = Named(row.add(176, QString(), 684, [s](QObject *) { s->btnAuditProcedureClick(); }, true),
                                         QStringLiteral("btnAuditProcedure"));
    screen.btnAudit = Named(row.add(OrderButtonWidth, Tx(u"审核") + key(), 16, [s](QObject *) { s->btnAuditClick(); }, true),
                            QStringLiteral("btnAudit"));
    screen.btnUnaudit = Named(row.add(OrderButtonWidth, Tx(u"反审核") + key(), 20, [s](QObject *) { s->btnUnauditClick(); }),
                              QStringLiteral("btnUnaudit"));
    screen.btnRefresh = Named(row.add(OrderButtonWidth, Tx(u"刷新"), 28, [s](QObject *sender) { s->btnRefreshClick(sender); }),
                              QStringLiteral("btnRefresh"));
    notEditing(screen.btnRefresh);

    QMenu *printMenu = CreatePrintTemplateMenu(screen);
    // For the purchase order the label item is appended, then moved before the first item when the
    // menu holds others: [A, B, labels] becomes [labels, A, B]. items is taken before the removal,
    // so items.first() is still A.
    if (module.ModuleCode == PurchaseOrderModuleCode) {
        // Goods labels of the order's detail rows, first in the menu.
        const TModuleFieldClass *keyField = GetDetailKeyModuleField(context.Metadata, module);
        const QString keyCaption = keyField ? TranslateText(keyField->FieldCaption) : QString();
        QAction *labels = AddPopupMenuItem(printMenu,
                                           Tx(u"打印") + QStringLiteral(" 【") + Tx(u"当前单据") + QStringLiteral(" [") +
                                               keyCaption + QStringLiteral("]】"),
                                           760, [](QObject *sender) { TClientGoodsClass::CopyToGoodsSKUPrintForm(sender); });
        SetTagObject(labels, screen.dtsDetail);
        const QList<QAction *> items = printMenu->actions();
        if (items.size() > 1) {
            printMenu->removeAction(labels);
            printMenu->insertAction(items.first(), labels);
        }
    }
    screen.btnPrint = Named(row.add(120, Tx(u"打印") + key(), 40, [s](QObject *) { s->btnPrintClick(); }),
                            QStringLiteral("btnPrint"));
    SetButtonMenu(screen.btnPrint, printMenu);
    notEditing(screen.btnPrint);

    // The retail order builds no export button; later calls on btnExport go through the
    // null-checking setters.
    if (module.ModuleCode != RetailOrderModuleCode) {
        QMenu *exportMenu = CreatePopupMenu(&screen);
        const QString exportingTemplate = Bracketed(Tx(u"导出模板"));
        AddPopupMenuItem(exportMenu, Tx(u"设计") + exportingTemplate, 312,
                         [s](QObject *sender) { s->NDesignExportingTemplateClick(sender); });
        AddPopupMenuItem(exportMenu, Tx(u"重置") + exportingTemplate, 20,
                         [s](QObject *sender) { s->NResetExportingTemplateClick(sender); });
        AddPopupMenuItem(exportMenu, Tx(u"打开") + exportingTemplate + Tx(u"路径"), 72,
                         [s](QObject *sender) { s->NOpenExportingTemplatePathClick(sender); });
        screen.btnExport = Named(row.add(OrderButtonWidth, Tx(u"导出") + key(), 36, [s](QObject *) { s->btnExportClick(); }),
                                 QStringLiteral("btnExport"));
        SetButtonMenu(screen.btnExport, exportMenu);
        notEditing(screen.btnExport);
    }
    const int goodsModuleNo = modules.GetModuleNoByCode(GoodsModuleCode);
    // The colour/size table button needs the goods module to exist, to be this module's detail
    // module, and the goods colour-or-size switch to be on.
    if (goodsModuleNo > 0 && module.DetailUseModuleNo == goodsModuleNo && context.Metadata.Switches.GoodsColorOrSizeEnabled)
        screen.btnColorSizeGroup = Named(row.add(104, Tx(u"颜色尺码表") + key(), 320,
                                                 [s](QObject *) { s->btnColorSizeGroupClick(); }),
                                         QStringLiteral("btnColorSizeGroup"));
    if (module.ModuleCode == CheckAllInventoryOrderModuleCode)
        Named(row.add(OrderButtonWidth, Tx(u"盘点记录") + key(),
                      modules.GetModuleImageIndex(CheckAllInventoryOrderEmployeeModuleCode),
                      [s](QObject *) { s->btnOpen_CheckAllInventoryOrderEmployee_Click(); }),
              QStringLiteral("btnOpen_CheckAllInventoryOrderEmployee"));
    // The progress-query button is made only for the sale plan order and only when the context
    // state flag tested here is set; it is shown outside editing only.
    if (context.State.IsServerOnTesmoraCloud && module.ModuleCode == SalePlanOrderModuleCode)
        notEditing(Named(row.add(OrderButtonWidth, Tx(u"客户查询进度"), 488,
                                 [s](QObject *) { s->btn_CustomerQueryProgress_Click(); }),
                         QStringLiteral("btn_CustomerQueryProgress")));
    // The guide walks through entering an order in either mode; it takes no function key,
    // so no command after it would move to another key.
    screen.btnGuide = Named(row.add(104, Tx(u"向导") + QStringLiteral(" (Ctrl+G)"), GuideImage,
                                    [s](QObject *) { s->btnGuideClick(); }),
                            QStringLiteral("btnGuide"));

    // Every direct child button of the bar, optional ones included, gets the 10-point font once
    // all are made.
    for (TButton *b : bar->findChildren<TButton *>(Qt::FindDirectChildrenOnly))
        SetFontSize(b, 10);
}

// ---- master field panels and the navigation row --------------------------------------------

void CreateMasterFieldPanel(TfrmBaseOrder &screen, QWidget *parent, int &top, TPanel *&panel, QWidget *&lastControl,
                            int &left, const QStringList &fieldNames)
{
    // The panel starts with height 0 and the container's width (0 without a container); top
    // advances by the panel's height as it stands after the field controls are made.
    panel = CreatePanel(&screen, parent, 0, top, parent ? parent->width() : 0, 0, TAlign::Top);
    panel->setBevel(false);
    panel->setContentsMargins(0, 0, 0, 0);
    lastControl = nullptr;
    left = 0;
    // With no field names, or no module, no controls are made and lastControl stays null.
    if (!fieldNames.isEmpty() && screen.MP)
        lastControl = CreateModuleFieldControlsEx(screen.Context(), &screen, panel, screen.MP->ModuleNo, QString(),
                                                  fieldNames.join(u','), false, true, 1, {}, screen.dsMain, 1);
    // left is where the next control may go: 8 pixels right of the last field control, or 0 when
    // none was made. Example: last control at x 400, width 120, gives left 528.
    if (lastControl)
        left = lastControl->x() + lastControl->width() + ControlGap;
    top += panel->height();
}

void CreateMasterFieldPanels(TfrmBaseOrder &screen, QWidget *container)
{
    if (!screen.MP || !container)
        return;
    TfrmBaseOrder *s = &screen;
    const TOrderMasterFieldGroups groups = SplitOrderMasterFields(screen.Context().Metadata.Fields, *screen.MP);
    // The first panel starts one pixel above the toolbar's bottom edge, so their borders overlap;
    // without a toolbar it starts at 0.
    int top = screen.pnlOneOrderOperating ? screen.pnlOneOrderOperating->y() + screen.pnlOneOrderOperating->height() - 1
                                          : 0;
    QWidget *last = nullptr;
    int left = 0;

    CreateMasterFieldPanel(screen, container, top, screen.pnlMasterBaseField, last, left, groups.base);
    const int baseHeight = screen.pnlMasterBaseField->height();
    // The navigation row continues on the base panel right after its last field control, at top 0.
    CreateOrderNavigationButtons(screen, screen.pnlMasterBaseField, left, 0, NavigationRowHeight);
    // A base panel lower than the navigation row is raised to 36 and top moves by the difference,
    // so the audit panel starts below the buttons. Example: base fields giving height 30 make the
    // panel 36 and add 6 to top.
    if (screen.pnlMasterBaseField->height() < NavigationRowHeight) {
        screen.pnlMasterBaseField->resize(screen.pnlMasterBaseField->width(), NavigationRowHeight);
        top += NavigationRowHeight - baseHeight;
    }

    CreateMasterFieldPanel(screen, container, top, screen.pnlMasterAuditField, last, left, groups.audit);
    // The invoice button sits right after the audit fields and starts hidden;
    // SetOrderButtonsByOperationRight shows it for audited orders of modules with an invoice
    // module.
    screen.btnInvoiceOrder = Named(CreateButton(&screen, screen.pnlMasterAuditField, left, 0, OrderButtonWidth,
                                                NavigationRowHeight, Tx(u"发票"), QString(),
                                                [s](QObject *) { s->btnGotoInvoiceOrderClick(); }, 684, false),
                                   QStringLiteral("btnInvoiceOrder"));
    screen.btnInvoiceOrder->hide();

    CreateMasterFieldPanel(screen, container, top, screen.pnlMasterField, last, left, groups.master);
}

void CreateOrderNavigationButtons(TfrmBaseOrder &screen, QWidget *parent, int &left, int top, int height)
{
    if (!parent)
        return;
    TfrmBaseOrder *s = &screen;
    // All four step buttons share one handler; the tag 1 to 4 given below (first, previous, next,
    // last) is what tells it which one was clicked.
    const auto navigate = [s](QObject *sender) { s->NavigateOrderNoButtonOnClick(sender); };
    const auto button = [&](int width, const QString &caption, int image, int tag, const QString &name) {
        TButton *b = Named(CreateButton(&screen, parent, left, top, width, height, caption, QString(), navigate, image, false),
                           name);
        SetTag(b, tag);
        // Each navigation control is shown only outside editing, and left moves past it for the
        // next control and for the caller.
        screen.ShowControlWhileNotInEditing << b;
        left += width;
        return b;
    };
    screen.btnFirstOrder = button(36, QString(), 84, 1, QStringLiteral("btnFirstOrder"));
    screen.btnPreviousOrder = button(OrderButtonWidth, Tx(u"上一个"), 88, 2, QStringLiteral("btnPreviousOrder"));

    TStringList items;
    // Each item pairs a filter value before "=" with its caption: an empty value for all orders, 0
    // for unaudited, 1 for audited.
    items.Add(QStringLiteral("=") + Tx(u"全部"));
    items.Add(QStringLiteral("0=") + Tx(u"筛选") + Bracketed(Tx(u"未审核")));
    items.Add(QStringLiteral("1=") + Tx(u"筛选") + Bracketed(Tx(u"已审核")));
    screen.ComboBoxAuditFlag = CreateDBComboBoxEhWithItems(&screen, parent, left, top, 160, height, QVariant(),
                                                           QStringLiteral("ComboBoxAuditFlag"), QString(), QString(),
                                                           QString(), {}, QStringLiteral("0"),
                                                           [s](QObject *) { s->ComboBoxAuditFlagClick(); }, {}, &items);
    SetFontSize(screen.ComboBoxAuditFlag, 12);
    screen.ShowControlWhileNotInEditing << screen.ComboBoxAuditFlag;
    // The combo box is not made by the button helper, so left is advanced by its width here.
    left += 160;

    screen.btnNextOrder = button(OrderButtonWidth, Tx(u"下一个"), 92, 3, QStringLiteral("btnNextOrder"));
    screen.btnLastOrder = button(36, QString(), 96, 4, QStringLiteral("btnLastOrder"));
}

// ---- the order-list page -------------------------------------------------------------------

TModuleClass *OrderListModuleOf(TAppContext &context, TModuleClass &module)
{
    // Example: ReportModuleNo 0, or a number the registry does not know, gives the module itself;
    // otherwise the report module supplies the list's search controls and grid set-up.
    TModuleClass *report = module.ReportModuleNo ? context.Metadata.Modules.GetModuleByNo(module.ReportModuleNo) : nullptr;
    return report ? report : &module;
}

void AskOpeningReadsAhead(TfrmBaseOrder &screen, TServerCallBatch &ahead)
{
    TAppContext &context = screen.Context();
    TModuleClass *module = screen.OpeningModule();
    TBaseDataCache *cache = BaseFormCacheOf(context);
    // Nothing is queued without the opening module and the base-data cache.
    if (!module || !cache)
        return;
    try {
        // Requests are queued in this order and go out together at Send; the lambdas capture the
        // context and the screen by reference, so they rely on both outliving the batch's work.
        screen.AskRightsAhead(ahead, *module);
        ahead.Add([&context, cache, module] {
            // The module's tables and those of its order-list module (the report module or the
            // module itself) load together in one call.
            TModuleDataLoader(*cache).LoadSyncModuleTablesTogether({module, OrderListModuleOf(context, *module)});
        });
        // The tables the master's and the detail's fill refresh once the order is shown (the
        // stock of the detail's goods, say): they need nothing of the order.
        for (const int32_t table : {1, 2})
            ahead.Prefetch([cache, module, table] { cache->RefreshFillSourceCaches(*module, table); });
        // The first order under the initial filter (not audited), as the default opening asks.
        if (screen.strBasePrivateKeyFieldValue.isEmpty())
            ahead.Prefetch([&screen, module] { CallNavigateOrderNo(screen, *module, 1, 1, 0); });
        ahead.Send();
    } catch (...) {
        // Any exception while queuing or sending is reported here and not rethrown.
        ReportException(std::current_exception());
    }
}

void CreateOrderListPage(TfrmBaseOrder &screen, QWidget *container)
{
    if (!screen.MP || !container)
        return;
    TfrmBaseOrder *s = &screen;
    TAppContext &context = screen.Context();

    screen.pnlOrderListSearchControl =
        CreatePanel(&screen, container, 0, 0, container->width(), OrderListSearchPanelHeight, TAlign::Top);
    QWidget *panel = screen.pnlOrderListSearchControl;
    screen.OrderSearchControlNamePref = OrderListSearchPrefix;
    screen.OrderListModule = OrderListModuleOf(context, *screen.MP);

    // Search controls and grid set-up both use the list module from OrderListModuleOf, not the
    // order module itself.
    screen.btnSearch = CreateSearchControlsAndButton(context, &screen, panel, screen.OrderListModule->ModuleNo,
                                                     screen.OrderSearchControlNamePref, QString(),
                                                     [s](QObject *) { s->btnSearchOrderListClick(); }, false, true, 1,
                                                     {}, 1);
    // Input in any search control of the panel goes to SearchControlChange.
    SetPanelInputHandler(panel, [s](QObject *sender) { s->SearchControlChange(sender); });
    // The detail box stands 8 pixels right of the search button on its row, or at 0,0 when no
    // search button was made.
    const int boxLeft = screen.btnSearch ? screen.btnSearch->x() + screen.btnSearch->width() + ControlGap : 0;
    const int boxTop = screen.btnSearch ? screen.btnSearch->y() : 0;
    // Ticking or clearing the box searches again, with or without the detail rows.
    screen.ckbOrderListShowDetail =
        CreateCheckBox(&screen, panel, boxLeft, boxTop, 128, 32, QVariant(),
                       Tx(u"显示") + Bracketed(Tx(u"明细表")), QString(), QString(), true, false,
                       [s](QObject *) { s->btnSearchOrderListClick(); });

    // The development-mode batch give-up button that could stand at the export button's place
    // is not made: what such a batch give-up should do is not settled.
    TPanel *bottom = CreatePanel(&screen, container, 0, std::max(container->height() - OrderListBottomBarHeight, 0),
                                 container->width(), OrderListBottomBarHeight, TAlign::Bottom);
    screen.btnExportReport = Named(CreateButton(&screen, bottom, 512, 3, 80, 34, Tx(u"导出"), QString(),
                                                [s](QObject *) { s->btnExportReportClick(); }, 36, false),
                                   QStringLiteral("btnExportReport"));

    CreateADODataSetWithSource(&screen, screen.dsOrderList, screen.dtsOrderList);
    // The grid is created at the container's full size and then given client alignment.
    screen.dbgOrderList = CreateDBGridEh(&screen, container, 0, 0, container->width(), container->height(),
                                         screen.dsOrderList);
    screen.dbgOrderList->setObjectName(QStringLiteral("dbgOrderList"));
    screen.dbgOrderList->setTitleHeight(32);
    connectGuarded(screen.dbgOrderList, &QAbstractItemView::doubleClicked, &screen,
                   [s](const QModelIndex &) { s->dbgOrderListDblClick(); });
    screen.dbgOrderList->setCellPaintHandler(
        [s](TDBGridEh *grid, const TGridCellPaintArgs &cell, TGridCellPaint &paint) {
            s->dbgOrderListDrawColumnCell(grid, cell, paint);
        });
    SetControlAlign(screen.dbgOrderList, TAlign::Client);
    // The module-grid set-up gives the grid its bold footer row.
    SetupModuleGrid(context, screen.dbgOrderList, screen.OrderListModule->ModuleNo, 1, false);
}

// ---- the detail toolbar --------------------------------------------------------------------

void CreateOrderDetailToolbar(TfrmBaseOrder &screen, QWidget *container)
{
    if (!screen.MP || !container)
        return;
    TfrmBaseOrder *s = &screen;
    TAppContext &context = screen.Context();
    const TModuleClass &module = *screen.MP;
    const TModuleFieldRegistry &fields = context.Metadata.Fields;
    // The bar is not aligned here; ArrangeOrderFormPanels later gives it top alignment after the
    // options panel.
    screen.pnlDetailOperating = CreatePanel(&screen, container, 0, 0, DetailToolbarWidth, DetailToolbarHeight, TAlign::None);
    screen.pnlDetailOperating->setObjectName(QStringLiteral("pnlDetailOperating"));
    QWidget *bar = screen.pnlDetailOperating;
    constexpr int top = 5;
    constexpr int height = 32;
    // The quantity edit and the detail item edit share this key handler.
    const TKeyEvent keyPress = [s](QObject *sender, int &key, Qt::KeyboardModifiers shift) {
        s->edtDetailItemKeyPress(sender, key, shift);
    };

    screen.lblQuantity = CreateLabel(&screen, bar, 0, top, 72, height, Tx(u"数量"), QString(),
                                     Qt::AlignRight | Qt::AlignVCenter, {}, false);
    screen.edtQuantity = CreateEdit(&screen, bar, 76, top, 56, height, QVariant(), QStringLiteral("edtQuantity"), QString(),
                                    QString(), QString(), false, false, false, keyPress, QString());
    SetFontSize(screen.edtQuantity, 16);
    // The code and SKU labels overlap the radio group's place at x 156 and both start hidden.
    screen.lblCode = CreateLabel(&screen, bar, 156, top, 80, height, Tx(u"编号"), QString(),
                                 Qt::AlignRight | Qt::AlignVCenter, {}, false);
    screen.lblCode->hide();
    screen.lblSKU = CreateLabel(&screen, bar, 156, 21, 80, 16, QStringLiteral("SKU"), QString(),
                                Qt::AlignRight | Qt::AlignVCenter, {}, false);
    SetFontSize(screen.lblSKU, 10);
    screen.lblSKU->hide();
    screen.rdoCodeType = CreateRadioGroup(&screen, bar, 156, top - 4, 80, DetailToolbarHeight - 2, QVariant(),
                                          QStringLiteral("rdoCodeType"), QString(), QString());
    screen.rdoCodeType->setItems({QStringLiteral("SKU"), Tx(u"唯一码")});
    screen.rdoCodeType->setItemIndex(0);
    if (TranslationEnabled()) {
        // A choice longer than the Chinese one ("Unique code" for 唯一码): the group grows to
        // the left, into the gap after the quantity.
        QRect at = screen.rdoCodeType->geometry();
        int more = 0;
        for (const QRadioButton *choice : screen.rdoCodeType->findChildren<QRadioButton *>())
            more = std::max(more, CaptionWidthNeeded(choice) - choice->width());
        // The growth is capped at the gap between the quantity edit's right edge and the group,
        // less 4 pixels. Example: group at 156, edit ending at 132 (76 + 56): the cap is 20, so a
        // choice needing 30 more moves the group's left edge to 136.
        more = std::min(more, at.left() - (screen.edtQuantity->x() + screen.edtQuantity->width()) - ControlGap / 2);
        if (more > 0)
            screen.rdoCodeType->setGeometry(at.adjusted(-more, 0, 0, 0));
    }
    SetOnClick(screen.rdoCodeType, [s](QObject *) { s->rdoCodeTypeClick(); });
    screen.edtDetailItem = CreateButtonEdit(&screen, bar, 236, 4, 200, 32, QVariant(), QStringLiteral("edtDetailItem"),
                                            QString(), QString(), QStringLiteral("(Ctrl+Shift)"), keyPress,
                                            [s](QObject *) { s->btnSelectDetailItemClick(); });
    SetFontSize(screen.edtDetailItem, 16);
    SetOnChange(screen.edtDetailItem, [s](QObject *) { s->edtDetailItemOnChange(); });
    screen.btnInputDetailItem = Named(CreateButton(&screen, bar, 440, 2, 88, 40,
                                                   QStringLiteral("OK") + LineSeparator + QStringLiteral("(Ctrl+O)"),
                                                   QString(), [s](QObject *) { s->btnInputDetailItemClick(); }, 16, true),
                                      QStringLiteral("btnInputDetailItem"));
    screen.btnInputDetailItem->hide();
    // The OK button and the same-SKU box start hidden; the box stands 8 pixels after the OK
    // button's right edge (440 + 88).
    screen.ckbSuperposeSameSKU = CreateCheckBox(&screen, bar, 440 + 88 + ControlGap, 4, 128, 24, QVariant(),
                                                Tx(u"叠加相同的SKU"), QString(), QString(), true, true, {});
    screen.ckbSuperposeSameSKU->hide();

    // Row buttons start at x 560, two pixels down and 40 high, right of the input controls.
    TButtonRow row{screen, bar, 560, 2, 40};
    // The reload button needs both BusinessYear and BusinessMonth among the module's table-1
    // fields.
    if (fields.ModuleFieldExists(module.ModuleNo, 1, QStringLiteral("BusinessYear")) &&
        fields.ModuleFieldExists(module.ModuleNo, 1, QStringLiteral("BusinessMonth")))
        screen.btnReloadDetail = Named(row.add(80, Tx(u"重新加载明细表"), 28, [s](QObject *) { s->btnReloadDetailClick(); }),
                                       QStringLiteral("btnReloadDetail"));
    screen.btnAddNewRow = Named(row.add(80, Tx(u"新增行") + QStringLiteral(" (Ctrl+N)"), 0,
                                        [s](QObject *) { s->btnAddNewRowClick(); }),
                                QStringLiteral("btnAddNewRow"));
    screen.btnDeleteRow = Named(row.add(104, Tx(u"删除行"), 8, [s](QObject *) { s->btnDeleteRowClick(); }),
                                QStringLiteral("btnDeleteRow"));
    QMenu *deleteMenu = CreatePopupMenu(&screen);
    AddPopupMenuItem(deleteMenu, Tx(u"删除全部行"), 8, [s](QObject *) { s->btnDeleteAllRowClick(); });
    // Unlike print and export, the delete-all menu is only a drop-down: a right click does not
    // show it.
    screen.btnDeleteRow->setDropDownMenu(deleteMenu);
    TModuleFieldClass *timeUnit = nullptr;
    TModuleFieldClass *duration = nullptr;
    // The plan-finish-date button needs both time-unit fields in table 2 and a
    // DetailPlanFinishDateField on the module.
    if (fields.FindTimeUnitFields(module.ModuleNo, 2, timeUnit, duration) && !module.DetailPlanFinishDateField.isEmpty())
        Named(row.add(160, Tx(u"计算") + Bracketed(Tx(u"计划完成日期")), 720,
                      [s](QObject *) { s->CalcDetailPlanFinishDate_Click(); }),
              QStringLiteral("btnCalcDetailPlanFinishDate"));
    screen.btnImport = Named(row.add(80, Tx(u"导入") + QStringLiteral(" (Ctrl+I)"), 32, [s](QObject *) { s->btnImportClick(); }),
                             QStringLiteral("btnImport"));
}

void InitDetailInputControls(TfrmBaseOrder &screen)
{
    // The key field is cleared first, so a screen without a module or without code input keeps
    // none.
    screen.DetailInputKeyField.clear();
    if (!screen.MP)
        return;
    const TModuleClass &module = *screen.MP;
    // A module allowing no detail add, edit or delete makes the detail grid read-only here;
    // SetOrderButtonsByOperationRight later sets read-only from the edit mode.
    if (!module.CanAddDetail && !module.CanEditDetail && !module.CanDeleteDetail && screen.dbgOrderDetail)
        screen.dbgOrderDetail->setReadOnly(true);
    // When PrepareDetailCodeInput reports success the controls stay as it left them; otherwise the
    // code-input controls are hidden. The SKU label and the same-SKU box are not in that list;
    // they were hidden when built.
    if (PrepareDetailCodeInput(screen))
        return;
    for (QWidget *control : std::initializer_list<QWidget *>{screen.lblQuantity, screen.edtQuantity, screen.rdoCodeType,
                                                            screen.lblCode, screen.edtDetailItem,
                                                            screen.btnInputDetailItem})
        SetShown(control, false);
}

// ---- the edit state and the rights ---------------------------------------------------------

void SetOrderButtonsByOperationRight(TfrmBaseOrder &screen, int editMode)
{
    if (!screen.MP)
        return;
    const TModuleClass &module = *screen.MP;
    // keyed means an order is shown, since the screen holds a key value; editing covers both
    // adding and editing.
    const bool audited = MasterRowAudited(screen);
    const bool keyed = !screen.strBasePrivateKeyFieldValue.isEmpty();
    const bool editing = editMode == OrderEditMode_Add || editMode == OrderEditMode_Edit;
    const auto right = [&screen](const char16_t *code) { return screen.GetOperationRight(QString::fromUtf16(code)); };

    SetShown(screen.pnlMasterAuditField, audited);
    // Rights set the enabled state only in browse mode; while adding or editing the buttons keep
    // what browse gave them, and Edit, Delete, Audit and Unaudit are hidden then anyway.
    if (editMode == OrderEditMode_Browse) {
        SetEnabledIf(screen.btnAdd, right(u"add"));
        SetEnabledIf(screen.btnEdit, right(u"edit"));
        SetEnabledIf(screen.btnDelete, right(u"delete"));
        SetEnabledIf(screen.btnAudit, right(u"audit"));
        SetEnabledIf(screen.btnUnaudit, right(u"unaudit"));
    }
    // The base panel with order number, date and editor is hidden while a new order is added.
    SetShown(screen.pnlMasterBaseField, editMode != OrderEditMode_Add);

    SetShown(screen.btnAdd, module.CanAdd);
    // Edit and Delete need an order shown, no edit running and no audit; Audit also waits while
    // the last row of the audit-procedure dataset is not audited; Unaudit needs an audited order.
    SetShown(screen.btnEdit, module.CanEdit && !editing && keyed && !audited);
    SetShown(screen.btnDelete, module.CanDelete && !editing && keyed && !audited);
    SetShown(screen.btnImport, module.CanImport && editing);
    SetEnabledIf(screen.btnImport, right(u"import"));
    // Save and Cancel are both enabled and shown only while editing a module that allows adding or
    // editing.
    const bool saving = (module.CanAdd || module.CanEdit) && editing;
    for (TButton *b : {screen.btnSave, screen.btnCancel}) {
        SetEnabledIf(b, saving);
        SetShown(b, saving);
    }
    // The two lists run after the buttons above, so a control handled above and also in a list
    // ends with the list's rule.
    for (QWidget *control : screen.ShowControlWhileNotInEditing)
        SetShown(control, !editing);
    for (QWidget *control : screen.ShowControlWhileInEditing)
        SetShown(control, editing);
    // Add-row also needs the screen's CanEditDetailUseKeyField.
    SetShown(screen.btnAddNewRow, screen.CanEditDetailUseKeyField && module.CanAddDetail && editing);
    SetShown(screen.btnDeleteRow, module.CanDeleteDetail && editing);
    const bool stepWaiting = screen.DatasetProcedure && IsLastRowNotAudited(*screen.DatasetProcedure);
    SetShown(screen.btnAudit, module.CanAudit && !editing && keyed && !audited && !stepWaiting);
    SetShown(screen.btnUnaudit, module.CanAudit && !editing && keyed && audited);
    SetShown(screen.btnInvoiceOrder, !editing && keyed && audited && module.InvoiceModuleNo > 0);
    if (screen.btnAuditProcedure) {
        SetShown(screen.btnAuditProcedure, !editing && keyed);
        // btnAuditProcedure follows btnEdit's enabled state, which the browse-mode block sets from
        // the edit right, so this line must come after that block.
        screen.btnAuditProcedure->setEnabled(screen.btnEdit && screen.btnEdit->isEnabled());
    }
    // The invoice check writes into the row being edited: its field button is there only
    // while editing, and the header closes the gap it leaves.
    if (auto *checkInvoice = screen.findChild<QWidget *>(QStringLiteral("dynamicbtnCheckInvoice"))) {
        checkInvoice->setEnabled(editing);
        // The layout reflows only when the shown state changes and the button sits on the master
        // field panel.
        if (IsShownFlag(checkInvoice) != editing) {
            SetShown(checkInvoice, editing);
            if (checkInvoice->parentWidget() == screen.pnlMasterField)
                FlowLayoutControls(screen.pnlMasterField);
        }
    }
    // The list page's export follows the same right as every other export. Without an order
    // shown (a new one cancelled, a filter that finds none) there is nothing to export or
    // print and no neighbour to step to: those buttons wait disabled, while first and last
    // still lead into the orders.
    SetEnabledIf(screen.btnExport, right(u"export") && keyed);
    SetEnabledIf(screen.btnExportReport, right(u"export"));
    SetEnabledIf(screen.btnPrint, right(u"print") && keyed);
    SetEnabledIf(screen.btnPreviousOrder, keyed);
    SetEnabledIf(screen.btnNextOrder, keyed);
    SetEnabledIf(screen.btnInputDetailItem, editing);

    UpdateMasterFieldControlsState(screen, editing, audited);
    if (screen.dbgOrderDetail)
        screen.dbgOrderDetail->setReadOnly(!editing);
    // saveShown reads the state just set for btnSave, so the detail toolbar shows only while
    // editing a module with detail fields and detail add or delete rights.
    const bool saveShown = IsShownFlag(screen.btnSave) && screen.btnSave->isEnabled();
    SetShown(screen.pnlDetailOperating,
             (module.CanAddDetail || module.CanDeleteDetail) && module.HavingDetailField && saveShown);
    if (screen.pnlOneOrderOperating) {
        // A button whose translated caption needs more width than its Chinese one takes it
        // where the packed row still fits the bar (the buttons an edit shows, as Cancel, Save
        // and the colour/size table, come only now: they were hidden when the screen's
        // captions were fitted).
        if (TranslationEnabled())
            WidenPackedButtons(screen.pnlOneOrderOperating);
        // PackControlsLeft closes the gaps hidden buttons leave, after any widening.
        PackControlsLeft(screen.pnlOneOrderOperating);
    }
    // This, the grid columns, the panel layout and the caption fit run after every show and hide
    // above, since each reads the visibility just set.
    ShowMasterFieldControls(screen);
    // Detail grid column visibility is refreshed only in an edit mode.
    if (editing && screen.dbgOrderDetail)
        SetGridColumnsVisibility(screen.Context(), module, 2, screen.dbgOrderDetail, QString(), true);
    ArrangeOrderFormPanels(screen);
    // The order's page was hidden when the screen's captions were fitted to their translation.
    if (TranslationEnabled() && screen.pnlOneOrderContainer && screen.pnlOneOrderContainer->isVisible())
        FitCaptionsToText(screen.pnlOneOrderContainer);

    // A button whose command is not in the program yet stays disabled: a shown button never
    // does nothing. Each command takes its button off that list once it exists.
    // (The walk over every button of the screen is skipped when the list is empty.)
    const QSet<QString> &notYetBuilt = TfrmBaseOrder::CommandsNotYetBuilt();
    if (!notYetBuilt.isEmpty())
        for (TButton *b : screen.findChildren<TButton *>())
            if (notYetBuilt.contains(b->objectName()))
                b->setEnabled(false);
}

// The master panels' field controls, each with its field and the control that field's
// state shows on: most often the child itself, carrying the control's name under this
// screen (its caption comes first among the children); the search by name through every
// component of the screen runs only for fields whose control is elsewhere. The panels'
// controls are made once, so the match is made once and kept while every panel holds the
// children it had; a control found elsewhere that has gone, or none found, is looked for
// again.
struct TMasterFieldControls {
    // A direct child of a panel that maps to a module field through its help keyword; a field can
    // have several such children, its caption among them.
    struct TChild {
        QPointer<QWidget> control;
        TModuleFieldClass *field = nullptr;
    };
    QList<std::pair<QPointer<TPanel>, qsizetype>> panels; // each panel and its child count
    QList<TChild> children;
    // Maps each field to the control its state is set on; controls named after their field are
    // entered at match time, others on first use, and a null entry is searched again.
    QHash<const TModuleFieldClass *, QPointer<QWidget>> controlOf;
    // The control of the field that gives up an order's remaining quantity, when it has one.
    QPointer<QWidget> abandonControl;
    TModuleFieldClass *abandonField = nullptr;

    // The cached match fits only when the same panels come in the same order, each with the same
    // number of children, and no matched child has been destroyed; a panel that gains or loses a
    // child forces a new match.
    bool fits(const QList<TPanel *> &now) const
    {
        if (now.size() != panels.size())
            return false;
        for (qsizetype i = 0; i < now.size(); ++i)
            if (panels[i].first != now[i] || (now[i] && now[i]->children().size() != panels[i].second))
                return false;
        return std::all_of(children.begin(), children.end(),
                           [](const TChild &c) { return !c.control.isNull(); });
    }
};

namespace {

TMasterFieldControls MatchMasterFieldControls(TfrmBaseOrder &screen, const QList<TPanel *> &panels)
{
    // MP is read without a check; its only caller, UpdateMasterFieldControlsState, returns early
    // without it.
    const TModuleClass &module = *screen.MP;
    const TModuleFieldRegistry &fields = screen.Context().Metadata.Fields;
    TMasterFieldControls match;
    for (TPanel *panel : panels) {
        // Null panels are recorded with count 0, so fits compares lists of the same shape.
        match.panels.append({panel, panel ? panel->children().size() : 0});
        if (!panel)
            continue;
        for (QWidget *control : panel->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            TModuleFieldClass *field = nullptr;
            // Children whose help keyword names no table-1 field of the module are not tracked.
            if (!fields.FindModuleField(module.ModuleNo, 1, HelpKeyword(control), field))
                continue;
            match.children.append({control, field});
            // The first child of a field that is named after it, ignoring case, and owned by the
            // screen becomes its control; other children of the field fail the name or owner test
            // or come after a match and are only tracked.
            if (match.controlOf.contains(field))
                continue;
            const QString name = GetModuleFieldControlName(*field, QString());
            const QString &own = control->objectName();
            if ((own == name || own.compare(name, Qt::CaseInsensitive) == 0) && ComponentOwner(control) == &screen)
                match.controlOf.insert(field, control);
        }
    }
    // abandonField stays null when the module has no such field or the registry does not find it.
    if (!module.QuantityAbandonFinishFlagField.isEmpty())
        fields.FindModuleField(module.ModuleNo, 1, module.QuantityAbandonFinishFlagField, match.abandonField);
    return match;
}

} // namespace

void UpdateMasterFieldControlsState(TfrmBaseOrder &screen, bool inEditing, bool audited)
{
    if (!screen.MP)
        return;
    const TModuleClass &module = *screen.MP;
    const QList<TPanel *> panels{screen.pnlMasterAuditField, screen.pnlMasterField};
    // The match is rebuilt only when the cached one no longer fits the two panels; the shared
    // pointer keeps it on the screen between calls.
    if (!screen.MasterFieldControls || !screen.MasterFieldControls->fits(panels))
        screen.MasterFieldControls =
            std::make_shared<TMasterFieldControls>(MatchMasterFieldControls(screen, panels));
    TMasterFieldControls &match = *screen.MasterFieldControls;
    for (const TMasterFieldControls::TChild &child : std::as_const(match.children)) {
        // operator[] inserts an empty entry for a field not yet matched and the search result is
        // written back into it, so each field is searched by name at most once while its control
        // lives.
        QPointer<QWidget> &known = match.controlOf[child.field];
        if (!known)
            known = FindModuleFieldControl(&screen, *child.field);
        QWidget *own = known.data();
        if (own)
            own->setEnabled(inEditing);
        if (auto *edit = qobject_cast<TButtonEdit *>(own))
            edit->setEnabled(!child.field->ReadOnlyFlag);
    }
    UpdateReturnParentOrderControl(screen, inEditing);
    TModuleFieldClass *abandon = match.abandonField;
    if (!abandon)
        return;
    if (!match.abandonControl)
        match.abandonControl = FindModuleFieldControl(&screen, *abandon);
    QWidget *control = match.abandonControl.data();
    if (!control)
        return;
    bool finished = false;
    if (screen.dtsMain && screen.dtsMain->Active() && !screen.dtsMain->IsEmpty())
        if (const TField *flag = screen.dtsMain->FindField(module.QuantityFinishFlagField))
            finished = !flag->IsNull() && flag->AsBoolean();
    // The abandon box is enabled only for an audited order whose quantity finish flag is not set;
    // a flag that is null or absent counts as not finished.
    const bool enabled = audited && !finished;
    control->setEnabled(enabled);
    // The field is read-only for every other purpose; the box is the command's switch, so
    // its click must be able to change it while enabled.
    if (auto *box = qobject_cast<TDBCheckBox *>(control))
        box->setLinkReadOnly(!enabled);
    if (enabled && qobject_cast<TDBCheckBox *>(control)) {
        TfrmBaseOrder *s = &screen;
        SetOnClick(control, [s](QObject *sender) { s->QuantityAbandonFinishFlag_Click(sender); });
    }
}

void ArrangeOrderFormPanels(TfrmBaseOrder &screen)
{
    // The list runs from the toolbar down through the field, payment and options panels to the
    // detail toolbar, with the detail panel taking the client area.
    ApplyControlAlignments({{screen.pnlOneOrderOperating, TAlign::Top},
                            {screen.pnlMasterBaseField, TAlign::Top},
                            {screen.pnlMasterAuditField, TAlign::Top},
                            {screen.pnlMasterField, TAlign::Top},
                            {screen.panelPayment, TAlign::Top},
                            {screen.pnlOptions, TAlign::Top},
                            {screen.pnlDetailOperating, TAlign::Top},
                            {screen.pnlOrderDetail, TAlign::Client}});
}

bool ShowMasterFieldControls(TfrmBaseOrder &screen)
{
    if (!screen.pnlMasterField)
        return false;
    // Edit mode is read from the save button as SetOrderButtonsByOperationRight leaves it. While
    // editing, empty inputs are hidden only when the hide-empty box exists and is ticked; outside
    // editing the filled inputs are shown, and the helper's result is returned.
    const bool editing = IsShownFlag(screen.btnSave) && screen.btnSave->isEnabled();
    if (editing)
        return HideEmptyInputControls(screen.pnlMasterField,
                                      screen.ckbHideEmptyInput && screen.ckbHideEmptyInput->isChecked());
    return ShowFilledInputControls(screen.pnlMasterField);
}

bool RescanDetailField(TfrmBaseOrder &screen)
{
    if (!screen.MP)
        return false;
    const TModuleClass &module = *screen.MP;
    const TModuleFieldClass *scanFlag =
        screen.Context().Metadata.Fields.GetModuleField(module.ModuleNo, 1, module.ScanFlagField);
    // Without a registered field the question names the module's raw field name.
    const QString caption = scanFlag ? TranslateText(scanFlag->FieldCaption) : module.ScanFlagField;
    const QString question = Tx(u"字段") + QStringLiteral(" 【") + caption + QStringLiteral("】：") + Tx(u"已完成。") +
                             LineSeparator + Tx(u"确定要重新扫描吗？");
    // A No answer leaves both datasets untouched and returns false.
    if (!AskYesNoRed(question))
        return false;
    // The master's scan flag is cleared only when the master is open and has that field.
    if (screen.dtsMain && screen.dtsMain->Active() && screen.dtsMain->FindField(module.ScanFlagField)) {
        screen.dtsMain->Edit();
        screen.dtsMain->FieldByName(module.ScanFlagField).SetAsBoolean(false);
        PostIfEditing(*screen.dtsMain); // the master's change rules may have posted it
    }
    TClientDataSet *detail = screen.dtsDetail;
    if (detail && detail->Active() && detail->FindField(module.ScanQuantityField)) {
        {
            // Bound controls are detached while every row is edited, cleared and posted, so the
            // grid does not redraw per row.
            TControlsDisabledScope detached(*detail);
            for (detail->First(); !detail->Eof(); detail->Next()) {
                detail->Edit();
                detail->FieldByName(module.ScanQuantityField).Clear();
                PostIfEditing(*detail);
            }
        }
        // The scope closes before the cursor returns to the first row, so the controls see the
        // final position.
        detail->First();
    }
    // True once the user agreed, even when neither dataset held its scan field.
    return true;
}
