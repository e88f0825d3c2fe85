/*
 * Builds the two pages of a TfrmBaseOrder when the screen's own construction has not built them,
 * and makes such a screen for a module code. MakeOrderScreenWithPages first asks the shell's form
 * registry for the screen and otherwise constructs it directly. It then sizes the screen, runs
 * InitForm once, and stops there if the screen has no module (MP). Otherwise it fills each missing
 * page: dbgOrderList still null means the list page is missing, and dtsMain still null means the
 * one-order page is missing. Both builders read s.MP, so they run only after InitForm has set it.
 */
#pragma once
// An order screen with the list page and the one-order page its list and opening routines
// use. The screen's own construction builds them where it exists; otherwise the few controls
// those routines read are made here as the builders make them: the list's search panel with
// the show-details box, data set and grid, the data sets of one order, the navigation row
// with the audit filter, the refresh, print, save and approval buttons, the audit-flag
// control and the detail grid.
#include "foundation/widgets/controlfactory.h"
#include "foundation/widgets/controlhelpers.h"
#include "metadata/core/moduleclass.h"
#include "metadata/core/modulefieldregistry.h"
#include "orders/screen/baseorderform.h"
#include "platform/stringlist.h"
#include "platform/widgets/button.h"
#include "platform/widgets/comboboxeh.h"
#include "platform/widgets/controlprops.h"
#include "platform/widgets/dbgrideh.h"
#include "platform/widgets/panel.h"
#include "shell/appcontext.h"
#include "shell/fieldcontrols/modulefieldcontrols.h"
#include "shell/grids/modulegrid.h"
#include "shell/mainwindow/moduleforms.h"
#include "shell/search/fieldcontrolroutines.h"
#include "shell/shelltext.h"

#include <QCheckBox>

// Fills the list page's fields on s. s.MP must be non-null, because its ReportModuleNo is read
// first.
inline void BuildOrderListPageByHand(TAppContext &c, TfrmBaseOrder &s)
{
    s.OrderSearchControlNamePref = QStringLiteral("_OrderList_");
    // A ReportModuleNo of 0 or below, or a number the metadata does not resolve, leaves the list
    // on the screen's own module.
    TModuleClass *report = s.MP->ReportModuleNo > 0 ? c.Metadata.Modules.GetModuleByNo(s.MP->ReportModuleNo) : nullptr;
    s.OrderListModule = report ? report : s.MP;
    s.pnlOrderListContainer = CreatePanel(&s, &s, 0, 0, 1334, 567, TAlign::None);
    s.pnlOrderListSearchControl = CreatePanel(&s, s.pnlOrderListContainer, 0, 0, 1334, 64, TAlign::Top);
    // The search controls are named with the "_OrderList_" prefix set above. The button's click
    // runs the list search.
    TButton *search = CreateSearchControlsAndButton(
        c, &s, s.pnlOrderListSearchControl, s.OrderListModule->ModuleNo, s.OrderSearchControlNamePref, QString(),
        [&s](QObject *) { s.btnSearchOrderListClick(); }, true, true, 1, TKeyEvent());
    // Any input inside the search panel reaches SearchControlChange with the changed control as
    // sender.
    SetPanelInputHandler(s.pnlOrderListSearchControl, [&s](QObject *sender) { s.SearchControlChange(sender); });
    // The check box sits 8 pixels right of the search button, on the same top. A button at x 500
    // with width 80 puts it at 588. Without a button it goes to 8, 0.
    const int left = search ? search->x() + search->width() + 8 : 8;
    const int top = search ? search->y() : 0;
    const QString caption = Tx(u"显示") + QStringLiteral("【") + Tx(u"明细表") + QStringLiteral("】");
    // Ticking the box reruns the list search, so the grid follows the show-details choice.
    s.ckbOrderListShowDetail =
        CreateCheckBox(&s, s.pnlOrderListSearchControl, left, top, 128, 32, QVariant(), caption, QString(), caption,
                       true, false, [&s](QObject *) { s.btnSearchOrderListClick(); });
    // The data set and its source come before the grid, because the grid binds to dsOrderList when
    // it is created.
    CreateADODataSetWithSource(&s, s.dsOrderList, s.dtsOrderList);
    // The grid starts at y 64, just under the 64-pixel search panel.
    s.dbgOrderList = CreateDBGridEh(&s, s.pnlOrderListContainer, 0, 64, 1334, 400, s.dsOrderList);
    s.dbgOrderList->setCellPaintHandler(
        [&s](TDBGridEh *grid, const TGridCellPaintArgs &cell, TGridCellPaint &paint) {
            s.dbgOrderListDrawColumnCell(grid, cell, paint);
        });
    SetupModuleGrid(c, s.dbgOrderList, s.OrderListModule->ModuleNo, 1, false);
    // Receives the same name prefix the search controls were created with.
    SetOrderDateSearchRange(c.Metadata.Fields, &s, s.OrderListModule->ModuleNo, 1, 4, s.OrderSearchControlNamePref);
}

// Builds the one-order page. It creates four client data sets, but the screen keeps only the
// sources of the main and detail sets.
inline void BuildOneOrderPageByHand(TAppContext &c, TfrmBaseOrder &s)
{
    // Receives the sources of the copy and procedure data sets, which the screen does not hold.
    TDataSource *unused = nullptr;
    CreateClientDataSetWithSource(&s, s.dsMain, s.dtsMain);
    CreateClientDataSetWithSource(&s, s.dsDetail, s.dtsDetail);
    CreateClientDataSetWithSource(&s, unused, s.dtsDetailCopy);
    CreateClientDataSetWithSource(&s, unused, s.DatasetProcedure);
    s.pnlOneOrderContainer = CreatePanel(&s, &s, 0, 0, 1334, 567, TAlign::None);
    QWidget *page = s.pnlOneOrderContainer;
    int left = 0;
    // Lays buttons left to right in a row 36 high and advances left by each width. First (36) sits
    // at 0 and previous (88) at 36, so the combo box starts at 124.
    const auto button = [&](const QString &caption, int width, int tag, const TNotifyEvent &onClick) {
        TButton *b = CreateButton(&s, page, left, 0, width, 36, caption, QString(), onClick, -1, false);
        SetTag(b, tag);
        left += width;
        return b;
    };
    // All four navigation buttons share this handler. Their tags tell them apart: 1 first, 2
    // previous, 3 next, 4 last. The other buttons carry tag 0.
    const TNotifyEvent navigate = [&s](QObject *sender) { s.NavigateOrderNoButtonOnClick(sender); };
    s.btnFirstOrder = button(QString(), 36, 1, navigate);
    s.btnPreviousOrder = button(Tx(u"上一个"), 88, 2, navigate);
    // Name=value items: an empty value for all orders, 0 for the unaudited filter and 1 for the
    // audited filter.
    TStringList items;
    items.Add(QStringLiteral("=") + Tx(u"全部"));
    items.Add(QStringLiteral("0=") + Tx(u"筛选") + QStringLiteral("【") + Tx(u"未审核") + QStringLiteral("】"));
    items.Add(QStringLiteral("1=") + Tx(u"筛选") + QStringLiteral("【") + Tx(u"已审核") + QStringLiteral("】"));
    s.ComboBoxAuditFlag = CreateDBComboBoxEhWithItems(&s, page, left, 0, 160, 36, QVariant(), QString(), QString(),
                                                      QString(), QString(), TKeyEvent(), QStringLiteral("0"),
                                                      [&s](QObject *) { s.ComboBoxAuditFlagClick(); },
                                                      TNotifyEvent(), &items);
    // The combo box is not made through the button helper, so the row position moves past its 160
    // pixels by hand.
    left += 160;
    s.btnNextOrder = button(Tx(u"下一个"), 88, 3, navigate);
    s.btnLastOrder = button(QString(), 36, 4, navigate);
    s.btnRefresh = button(Tx(u"刷新"), 88, 0, [&s](QObject *sender) { s.btnRefreshClick(sender); });
    // Print and save get no click handler here.
    s.btnPrint = button(Tx(u"打印") + QStringLiteral(" (F5)"), 120, 0, TNotifyEvent());
    s.btnSave = button(Tx(u"保存"), 88, 0, TNotifyEvent());
    s.btnSave->hide();
    // The audit-procedure button exists only when the module names an audit procedure table.
    if (!s.MP->AuditProcedureTable.isEmpty())
        s.btnAuditProcedure = button(Tx(u"审核流程"), 120, 0, TNotifyEvent());
    // The panel sits at y 40, below the 36-pixel button row.
    s.pnlMasterAuditField = CreatePanel(&s, page, 0, 40, 1334, 40, TAlign::None);
    // The audit-flag control is made only when AuditFlagField is set and found among the module's
    // master fields.
    if (TModuleFieldClass *flag = s.MP->AuditFlagField.isEmpty()
                                      ? nullptr
                                      : c.Metadata.Fields.GetModuleField(s.MP->ModuleNo, 1, s.MP->AuditFlagField)) {
        // The position counters are passed by reference but discarded afterwards.
        int keys = 0, x = 0, y = 2;
        CreateModuleFieldControl(c, &s, s.pnlMasterAuditField, s.dsMain, QString(), keys, false, true, 128, y, x,
                                 TKeyEvent(), flag);
    }
    // The detail grid sits at y 80, under the audit panel, and is bound to dsDetail.
    s.dbgOrderDetail = CreateDBGridEh(&s, page, 0, 80, 1334, 400, s.dsDetail);
    AddGridColumnsFromModule(c, s.dbgOrderDetail, s.MP->ModuleNo, 2, true);
}

// The screen of the module, made as the shell makes it where the order screens are
// registered, else made directly; its first set-up has run and both pages are there. The
// caller owns it.
inline TfrmBaseOrder *MakeOrderScreenWithPages(TAppContext &c, const QString &code)
{
    TfrmBaseOrder *s = nullptr;
    // A screen registered in the shell is preferred. If the created form is not a TfrmBaseOrder,
    // the cast gives null and direct construction follows.
    if (c.Forms && c.Forms->HasScreen(code)) {
        TModuleForm *form = nullptr;
        if (c.Forms->CreateModuleForm(form, code))
            s = qobject_cast<TfrmBaseOrder *>(form);
    }
    if (!s) {
        s = new TfrmBaseOrder(c, QStringLiteral("TfrmBaseOrder"));
        s->setObjectName(code);
    }
    // The size is set before InitForm runs.
    s->resize(1366, 700);
    // InitForm runs only once, even for a shell-made screen that already ran it.
    if (!s->FormIsInitialized)
        s->InitForm();
    // Without a module neither page can be built, so the screen is returned as it is.
    if (!s->MP)
        return s;
    if (!s->dbgOrderList)
        BuildOrderListPageByHand(c, *s);
    if (!s->dtsMain)
        BuildOneOrderPageByHand(c, *s);
    return s;
}
