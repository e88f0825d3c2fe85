/*
 * Builds and runs the order screen shared by every order module. The constructor only makes owned
 * data sets and plain state. InitForm asks the opening server reads in one batch, then builds,
 * only once (pnlOrderTop marks it built), the top bar, the list page and the one-order page from
 * the module's metadata, and ends on the list page after a search for this month.
 * SwitchContainer_OneOrderBetweenOrderList swaps the two pages by flipping IsShowingOrderList and
 * giving the client area to the shown page. Editing is read off the save button, and the close,
 * open-record and shell seams check it before they act.
 */
#include "orders/screen/baseorderform.h"
#include "orders/editing/clientpaymentorder.h"

#include "basedata/basedatapicker.h"
#include "foundation/columnwidthstore.h"
#include "foundation/progresswindow.h"
#include "foundation/recentlog.h"
#include "foundation/stringfunctions.h"
#include "foundation/widgets/controlfactory.h"
#include "foundation/widgets/controlhelpers.h"
#include "foundation/widgets/messageroutines.h"
#include "metadata/core/moduleclass.h"
#include "metadata/core/modulefieldclass.h"
#include "metadata/core/moduleroles.h"
#include "orders/screen/clientorder.h"
#include "orders/screen/orderbuilders.h"
#include "orders/saving/orderbusinesschecks.h"
#include "orders/screen/ordercellpaint.h"
#include "orders/screen/orderoptions.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/recordset.h"
#include "platform/widgets/alignlayout.h"
#include "platform/widgets/application.h"
#include "platform/widgets/button.h"
#include "platform/widgets/controlprops.h"
#include "platform/widgets/datasource.h"
#include "platform/widgets/dbgrideh.h"
#include "platform/widgets/gridfooter.h"
#include "platform/widgets/panel.h"
#include "server/servercallbatch.h"
#include "shell/appcontext.h"
#include "shell/fieldcontrols/fieldcontrolseams.h"
#include "shell/grids/gridcolumnvisibility.h"
#include "shell/grids/gridfunctionkeys.h"
#include "shell/grids/modulegrid.h"
#include "shell/layout/layouthelpers.h"
#include "shell/mainwindow/mainwindow.h"
#include "shell/mainwindow/moduleformfactory.h"
#include "shell/search/fieldcontrolroutines.h"
#include "shell/search/moduleformseams.h"
#include "shell/shelltext.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QResizeEvent>
#include <QScreen>
#include <QShowEvent>
#include <algorithm>
#include <utility>

// State, construction, the two pages, show and close of the order screen, and its
// registration with the shell.

namespace {

constexpr int InitFormSteps = 10;
constexpr int OrderTopBarHeight = 38;
constexpr int OrderContainerHeight = 567;
constexpr int OrderDetailPanelHeight = 436;
constexpr int DetailGridTitleHeight = 32;
constexpr int FormHeightWithoutDetail = 300;
constexpr int PaymentPanelHeight = 200;
// "ThisMonth" in the list of named date ranges.
constexpr int ThisMonthRangeIndex = 4;
constexpr int ListPageImage = 220;
constexpr int OneOrderPageImage = 600;
const QString PaymentPanelName = QStringLiteral("PaymentComponentNameHead_Panel");

// Zero when there is no primary screen; callers subtract 32 and clamp at zero, so a missing screen
// gives zero-width containers rather than negative ones.
int PrimaryScreenWidth()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().width() : 0;
}

// A client data set freed with the owner (its data source goes unused).
TClientDataSet *OwnedClientDataSet(QObject *owner)
{
    TDataSource *source = nullptr;
    TClientDataSet *dataSet = nullptr;
    CreateClientDataSetWithSource(owner, source, dataSet);
    return dataSet;
}

// Each LineSeparator starts a new line of the balloon; the doubled one leaves a blank line before
// the closing sentence.
QString FinanceFieldsHiddenText(const QString &employeeName)
{
    return Tx(u"员工") + QStringLiteral("【") + employeeName + QStringLiteral("】") + LineSeparator +
           Tx(u"您没有以下权限。") + LineSeparator + Tx(u"权限名称") + QStringLiteral(":【") +
           Tx(u"允许查看财务字段") + QStringLiteral("】") + LineSeparator + LineSeparator +
           Tx(u"部分字段将无法显示。");
}

} // namespace

// Blank and whitespace-only parts are dropped before matching, so "a, ,b" needs editable fields
// for a and b only; with no parts left, all_of over an empty list answers true. Example: parts
// {Goods, Color} with only a field keyed "goods" editable gives flags {true, false}, hence false.
bool DetailUseKeyFieldIsEditable(const QString &detailUseKeyField, const TModuleFieldClassArray &detailFields)
{
    QStringList parts;
    for (const QString &part : detailUseKeyField.split(u',', Qt::SkipEmptyParts))
        if (!part.trimmed().isEmpty())
            parts << part.trimmed();
    // One flag per part; matching ignores case, and one field sets every flag whose part it
    // matches when the list repeats a name.
    QList<bool> editable(parts.size(), false);
    for (const TModuleFieldClass *field : detailFields) {
        // Null entries and fields that are read-only or lack EditFlag never make a part editable.
        if (!field || field->ReadOnlyFlag || !field->EditFlag)
            continue;
        for (int i = 0; i < parts.size(); ++i)
            if (field->KeyFieldName.compare(parts[i], Qt::CaseInsensitive) == 0)
                editable[i] = true;
    }
    return std::all_of(editable.cbegin(), editable.cend(), [](bool on) { return on; });
}

// Only FormCreate runs here; every control comes later from InitForm.
TfrmBaseOrder::TfrmBaseOrder(TAppContext &context, const QString &className, QWidget *parent)
    : TfrmBase(context, className, parent)
{
    FormCreate();
}

TfrmBaseOrder::~TfrmBaseOrder()
{
    FormDestroy();
}

// A function-local static, made on first use, so every order screen of the process reads and
// changes the same set of names.
QSet<QString> &TfrmBaseOrder::CommandsNotYetBuilt()
{
    static QSet<QString> names;
    return names;
}


QSize TfrmBaseOrder::WindowContentSize() const
{
    // Before the first showing the bar is not built yet: it is counted with the strip its
    // sub-order balloons may need.
    const int barHeight = pnlOrderTop ? pnlOrderTop->height() : OrderTopBarHeight + 16;
    // Same width InitForm gives both page containers. Example: a 1920-pixel screen gives 1888 wide
    // by the bar height plus 567.
    return QSize(std::max(PrimaryScreenWidth() - 32, 0), barHeight + OrderContainerHeight);
}

void TfrmBaseOrder::InitForm()
{
    // The opening's first reads need no answer of one another: they travel in one round trip
    // and each step takes its reply as it comes to ask (see AskOpeningReadsAhead).
    TServerCallBatch ahead(Context().Call);
    // The reads are asked only before the first build; once pnlOrderTop exists, a later call skips
    // them.
    if (!pnlOrderTop)
        AskOpeningReadsAhead(*this, ahead);
    // The base initialisation runs on every call; the order's own building below runs once, and
    // not at all without a module (MP).
    TfrmBase::InitForm();
    if (!MP || pnlOrderTop)
        return;
    TModuleMetadata &md = Context().Metadata;
    // The progress window goes back to its pool however the building ends.
    TPooled<TProgressWindow> progress =
        GetPooledProgressBarHandle(QStringLiteral("【") + TranslateText(MP->ModuleName) + QStringLiteral("】") +
                                       Tx(u"初始化") + QStringLiteral("......"),
                                   InitFormSteps);
    // Each call advances the pooled bar by one of its InitFormSteps steps, with no new text.
    const auto step = [&progress] { StepPooledProgressBar(progress.get(), QString()); };

    // Sets CanEditDetailUseKeyField from the module's detail fields (table 2) before any control
    // is made.
    CheckModule_CanEditDetailUseKeyField();
    step();

    // The master data set must exist before OpenDefaultOrderNo loads into it and before the
    // payment panel reads it.
    CreateClientDataSetWithSource(this, dsMain, dtsMain);
    // A new order's defaults are set by the add command when it inserts the master row.
    pnlOrderTop = CreatePanel(this, this, 0, 0, width(), OrderTopBarHeight, TAlign::Top);
    pnlOrderTop->setObjectName(QStringLiteral("pnlOrderTop"));
    CreateParentChildOrderButtons(*this, pnlOrderTop);
    step();

    // The builder may have made the bar taller (see CreateParentChildOrderButtons).
    const int barHeight = pnlOrderTop->height();
    const int containerWidth = std::max(PrimaryScreenWidth() - 32, 0);
    // Both pages get the same geometry below the bar and no alignment; the page switch at the end
    // gives the shown one the client area and hides the other.
    pnlOrderListContainer =
        CreatePanel(this, this, 0, barHeight, containerWidth, OrderContainerHeight, TAlign::None);
    pnlOrderListContainer->setObjectName(QStringLiteral("pnlOrderListContainer"));
    CreateOrderListPage(*this, pnlOrderListContainer);
    step();

    pnlOneOrderContainer =
        CreatePanel(this, this, 0, barHeight, containerWidth, OrderContainerHeight, TAlign::None);
    pnlOneOrderContainer->setObjectName(QStringLiteral("pnlOneOrderContainer"));
    // Makes pnlOrderDetail and dbgOrderDetail, which the column build and the else-branch's hide
    // below rely on.
    OrderCreateInitGrid(pnlOneOrderContainer);
    step();

    CreateOrderToolbar(*this, pnlOneOrderContainer);
    CreateOrderDetailToolbar(*this, pnlOneOrderContainer);
    step();

    // A module without a detail table or detail fields gets no columns: the detail panel is hidden
    // and the form is shrunk to 300 pixels high.
    if (!MP->DetailTableName.isEmpty() && MP->HavingDetailField) {
        // Columns of table 2 (the detail); the edit-button callback ignores its int argument and
        // routes to the shared select handler.
        AddGridColumnsFromModule(Context(), dbgOrderDetail, MP->ModuleNo, 2, true, [](TDBGridEh *grid, int) {
            bool handled = false;
            TBaseSelectClass::DBGridEhColumn_OnEditButtonClick(grid, handled);
        });
        AssignGridFunctionKeys(Context(), dbgOrderDetail, *MP);
        // Modules that book to accounts enter mostly payment amounts: a larger grid.
        if (MP->UpdateAccountFlag != 0)
            FormatPaymentGrid(*MP, *dbgOrderDetail);
    } else {
        pnlOrderDetail->hide();
        resize(width(), FormHeightWithoutDetail);
    }
    step();

    CreateMasterFieldPanels(*this, pnlOneOrderContainer);
    OpenDefaultOrderNo();
    InitDetailInputControls(*this);
    step();

    CreateOrderOptionPanel(*this, pnlOneOrderContainer);
    SetRetailOrderFlags(*this);
    // Made for every module so the name and the panel always exist; only payment modules fill it
    // and show it.
    panelPayment = CreatePanel(this, pnlOneOrderContainer, 0, 0, pnlOneOrderContainer->width(), PaymentPanelHeight,
                               TAlign::None);
    panelPayment->setObjectName(PaymentPanelName);
    panelPayment->setCaption(QString());
    step();

    // The partner's goods orders, its other payments and the amounts of payment orders.
    const bool paymentOrder = IsPaymentOrderModule(md, *MP);
    if (paymentOrder)
        CreatePaymentPanel(*this, *panelPayment);
    panelPayment->setVisible(paymentOrder);
    // The default order was loaded before the panel existed.
    if (paymentOrder && dtsMain->Active())
        RefreshPaymentPanel(*this, *MP, *dtsMain);
    // Set false and then toggled, so the switch leaves the list page showing after the build.
    IsShowingOrderList = false;
    SwitchContainer_OneOrderBetweenOrderList();
    step();

    // The date range and first search use the master fields (table 1) of the list module: the
    // report module when there is one, else MP.
    const TModuleClass *listModule = OrderListModule ? OrderListModule : MP;
    SetOrderDateSearchRange(md.Fields, this, listModule->ModuleNo, 1, ThisMonthRangeIndex, OrderSearchControlNamePref);
    btnSearchOrderListClick();
    FormResize();
}

// Runs on every showing; the sub-order balloons and the prepared order are handled only on the
// first.
void TfrmBaseOrder::AfterFormShow(QObject *sender)
{
    TfrmBase::AfterFormShow(sender);
    if (!MP)
        return;
    const TLoggedInState &state = Context().State;
    if (!state.CanViewFinanceFields && !MP->DetailFinanceFieldList.isEmpty() && dbgOrderDetail)
        ShowFloatMessageAtGridCell(dbgOrderDetail, FinanceFieldsHiddenText(state.CurrentEmployeeName), 100, 50);
    // Taken before FormIsShowed is set, so the prepared-order check below still sees the first
    // showing.
    const bool firstShow = !FormIsShowed;
    if (firstShow) {
        for (QWidget *control : std::as_const(GotoSubOrderControlList))
            if (control)
                ShowFloatMessageAtControl(control, QStringLiteral(" ") + Hint(control) + QStringLiteral(" "), 16, -16);
        FormIsShowed = true;
    }
    // An order prepared elsewhere is entered and saved once, when the screen made for it
    // first shows; the flag stays set, so that the save knows to close the screen.
    if (firstShow && OrderDataToEdit.EditAfterFormShow && !OrderDataToEdit.Saved)
        CreateOrderFromPreparedData(*this);
}

bool TfrmBaseOrder::ShowHint_IfNotInEditing()
{
    const bool editing = OrderIsInEditing();
    if (!editing)
        ShowFloatMessage(Tx(u"当前不处于编辑模式中。如果要编辑，请先点击【新增】或者【修改】按钮。"));
    return editing;
}

void TfrmBaseOrder::OpenRecord(const QString &keyValue)
{
    if (!FormIsInitialized) {
        // Not built yet: the first showing opens this order instead of the default one.
        strBasePrivateKeyFieldValue = keyValue;
        return;
    }
    // A screen with an order in editing refuses with the hint, so the unsaved order is never
    // replaced.
    if (ShowHint_IfInEditing())
        return;
    SwitchPageAndOpenOrderNo(keyValue);
}

bool TfrmBaseOrder::HasUnsavedOrder() const { return OrderIsInEditing(); }

void TfrmBaseOrder::closeEvent(QCloseEvent *event)
{
    // At the program's end the main window has asked once for every screen; a question
    // asked again from inside this one's answer would be the same question twice. A save
    // that closes the screen itself (a prepared order) is the answer already.
    const TfrmMain *main = Context().MainWindow;
    // Each of these closes without a question: a question already open, a save running, a prepared
    // order already saved, nothing in editing, or the main window closing.
    if (m_askingToClose || SavingOrderNow || OrderDataToEdit.Saved || !OrderIsInEditing() ||
        (main && main->Closing())) {
        TfrmBase::closeEvent(event);
        return;
    }
    // Stays -1 if the guarded lambda never assigns it, which keeps the screen open like a cancel.
    int answer = -1;
    {
        m_askingToClose = true;
        // Clears m_askingToClose however the block is left, so a later close asks again.
        struct TAskingScope {
            bool &flag;
            ~TAskingScope() { flag = false; }
        } asking{m_askingToClose};
        runGuarded([&] {
            answer = AskYesNoCancel(QStringLiteral("【") + (MP ? TranslateText(MP->ModuleName) : QString()) +
                                        QStringLiteral("】：") + Tx(u"数据未保存。") + LineSeparator +
                                        Tx(u"是否要保存？"),
                                    Tx(u"保存"), btnSave ? btnSave->imageIndex() : 12);
            // Above zero saves, zero discards by pressing refresh with btnCancel as sender; any
            // other answer changes nothing.
            if (answer > 0)
                SaveUnsavedOrder();
            else if (answer == 0 && OrderIsInEditing())
                btnRefreshClick(btnCancel);
        });
    }
    // The editing state is read again after the answer: a save that failed or a discard that left
    // editing keeps the screen open.
    if (answer < 0 || OrderIsInEditing()) {
        event->ignore();
        return;
    }
    TfrmBase::closeEvent(event);
}

// No save button (before the build) means not editing.
bool TfrmBaseOrder::OrderIsInEditing() const { return btnSave && IsControlVisibleEnabled(btnSave); }

bool TfrmBaseOrder::ShowHint_IfInEditing()
{
    const bool editing = OrderIsInEditing();
    if (editing)
        ShowFloatMessage(QStringLiteral("【") + (MP ? TranslateText(MP->ModuleName) : QString()) +
                         QStringLiteral("】") + QStringLiteral("：") + LineSeparator + Tx(u"该页面处在编辑状态。") +
                         LineSeparator + LineSeparator + Tx(u"请保存后重试。"));
    return editing;
}

// Only data sets and plain state are made here; the two data sets are owned by the form and freed
// with it. The prefix names the list's search controls for SetOrderDateSearchRange.
void TfrmBaseOrder::FormCreate()
{
    setWindowTitle(QStringLiteral("单据基类"));
    ModuleDatasetFieldIsChecked = false;
    OrderDataToEdit.EditAfterFormShow = false;
    OrderSearchControlNamePref = QStringLiteral("_OrderList_");
    ShowControlWhileNotInEditing.clear();
    ShowControlWhileInEditing.clear();
    DatasetProcedure = OwnedClientDataSet(this);
    dtsMain_LastSelfCreate = OwnedClientDataSet(this);
}

// The detail data set and its source are made before the grid, which is bound to dsDetail.
void TfrmBaseOrder::OrderCreateInitGrid(QWidget *container)
{
    pnlOrderDetail = CreatePanel(this, container, 0, 0, container->width(), OrderDetailPanelHeight, TAlign::None);
    pnlOrderDetail->setObjectName(QStringLiteral("pnlOrderDetail"));
    CreateClientDataSetWithSource(this, dsDetail, dtsDetail);
    dtsDetailCopy = OwnedClientDataSet(this);
    // A new detail row's numbering and defaults come with the detail row commands.
    dbgOrderDetail =
        CreateDBGridEh(this, pnlOrderDetail, 0, 0, pnlOrderDetail->width(), pnlOrderDetail->height(), dsDetail);
    dbgOrderDetail->setObjectName(QStringLiteral("dbgOrderDetail"));
    // The column buttons (pickers, locations) edit the row: out of sight while the grid is
    // read-only, that is, while the order is not being edited.
    dbgOrderDetail->setEditButtonsOnlyWhileEditable(true);
    // Guarded by QPointer: if the grid is gone when the callback runs, nothing is set.
    QPointer<TDBGridEh> grid(dbgOrderDetail);
    ApplyModuleGridFontSize(
        [grid](int pointSize) {
            if (grid)
                SetFontSize(grid, pointSize);
        },
        MP ? MP->ModuleNo : 0);
    QFont bold = dbgOrderDetail->footer()->font();
    bold.setBold(true);
    dbgOrderDetail->footer()->setFont(bold);
    dbgOrderDetail->setTitleHeight(DetailGridTitleHeight);
    connectGuarded(dbgOrderDetail, &QAbstractItemView::doubleClicked, this,
                   [this](const QModelIndex &) { dbgDetailDblClick(); });
    dbgOrderDetail->setCellPaintHandler(
        [this](TDBGridEh *g, const TGridCellPaintArgs &cell, TGridCellPaint &paint) {
            dbgDetailDrawColumnCell(g, cell, paint);
        });
    dbgOrderDetail->setContextMenuPolicy(Qt::CustomContextMenu);
    // The click point is in viewport coordinates; it is mapped to the screen before the popup
    // handler sees it.
    connectGuarded(dbgOrderDetail, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        bool handled = false;
        DBGridDetailOnPopup(dbgOrderDetail->viewport()->mapToGlobal(at), handled);
    });
    SetControlAlign(dbgOrderDetail, TAlign::Client);
}

void TfrmBaseOrder::dbgDetailDrawColumnCell(TDBGridEh *grid, const TGridCellPaintArgs &cell, TGridCellPaint &paint)
{
    DrawOrderDetailCell(*this, grid, cell, paint);
}

void TfrmBaseOrder::CheckModule_CanEditDetailUseKeyField()
{
    // True without a module; else every part of DetailUseKeyField needs an editable detail field.
    CanEditDetailUseKeyField =
        !MP || DetailUseKeyFieldIsEditable(MP->DetailUseKeyField, Context().Metadata.Fields.TableFields(MP->ModuleNo, 2));
}

void TfrmBaseOrder::SwitchContainer_OneOrderBetweenOrderList()
{
    // Flips the page first, then hides and unaligns the other page before the shown one takes the
    // client area, so the two never share it.
    IsShowingOrderList = !IsShowingOrderList;
    TPanel *shown = IsShowingOrderList ? pnlOrderListContainer : pnlOneOrderContainer;
    TPanel *hidden = IsShowingOrderList ? pnlOneOrderContainer : pnlOrderListContainer;
    if (hidden) {
        hidden->hide();
        SetControlAlign(hidden, TAlign::None);
    }
    if (shown) {
        SetControlAlign(shown, TAlign::Client);
        shown->show();
    }
    // The list's export belongs to the list page and, like every export, to the export right.
    if (btnExportReport)
        btnExportReport->setVisible(IsShowingOrderList && GetOperationRight(QStringLiteral("export")));
    // The caption and image name the page shown and point to the other.
    if (btnSwitchToListOrDetail) {
        if (IsShowingOrderList) {
            btnSwitchToListOrDetail->setText(Tx(u"列表") + QStringLiteral(" →") + LineSeparator + Tx(u"详细内容"));
            SetButtonImages(btnSwitchToListOrDetail, ListPageImage);
        } else {
            btnSwitchToListOrDetail->setText(Tx(u"详细内容") + LineSeparator + QStringLiteral("→ ") + Tx(u"列表"));
            SetButtonImages(btnSwitchToListOrDetail, OneOrderPageImage);
        }
    }
    FormResize();
}

void TfrmBaseOrder::SwitchToOneOrderPage()
{
    if (IsShowingOrderList)
        SwitchContainer_OneOrderBetweenOrderList();
}

TClientDataSet *TfrmBaseOrder::GetShowingMasterDataset() const
{
    return IsShowingOrderList ? dtsOrderList : dtsMain;
}

void TfrmBaseOrder::FormShow()
{
    if (!MP)
        return;
    // Every showing: the employee's right may have been taken away since the last one.
    if (!Context().State.CanViewFinanceFields) {
        MaskDatasetFields(dtsMain, MP->MasterFinanceFieldList, false);
        MaskDatasetFields(dtsDetail, MP->DetailFinanceFieldList, false);
        MaskGridColumns(dbgOrderDetail, MP->DetailFinanceFieldList, false);
    }
    // Presses Edit only when the button is visible and enabled and the screen is not shown merely
    // to be built.
    if (AutoEditAfterShow && !ShowingToBuild && IsControlVisibleEnabled(btnEdit))
        btnEdit->click();
}

void TfrmBaseOrder::FormResize()
{
    // Resizes arrive while the screen is still being built; nothing is laid out until it is
    // initialised.
    if (!FormIsInitialized || !pnlOneOrderContainer)
        return;
    // Each master and search panel re-flows its controls to the new width before the panels are
    // arranged around them; panels a module lacks are null and skipped.
    for (QWidget *panel : {static_cast<QWidget *>(pnlMasterBaseField), static_cast<QWidget *>(pnlMasterAuditField),
                           static_cast<QWidget *>(pnlMasterField), static_cast<QWidget *>(pnlOrderListSearchControl)})
        if (panel)
            FlowLayoutControls(panel);
    ArrangeOrderFormPanels(*this);
}

void TfrmBaseOrder::FormDestroy()
{
    // Runs once even if called again: the destructor and any earlier call share the flag.
    if (m_formDestroyed)
        return;
    m_formDestroyed = true;
    ShowControlWhileNotInEditing.clear();
    ShowControlWhileInEditing.clear();
    if (!MP || !dbgOrderDetail)
        return;
    try {
        std::vector<TGridColumnInfo> columns;
        for (int i = 0; i < dbgOrderDetail->gridColumnCount(); ++i) {
            const TColumnEh &c = dbgOrderDetail->columns()[i];
            const int field = dbgOrderDetail->fieldIndexOfColumn(i);
            // A column mapped to a field index gives the grid's live width; otherwise the column's
            // stored width is kept.
            columns.push_back({c.fieldName, c.visible, field >= 0 ? dbgOrderDetail->columnWidth(field) : c.width});
        }
        SaveGridColumnWidths(MP->ModuleNo, 2, &columns);
    } catch (...) {
        // Column widths are a convenience: a screen always closes.
    }
}



void TfrmBaseOrder::showEvent(QShowEvent *event)
{
    TfrmBase::showEvent(event);
    // Spontaneous shows come from the window system, such as restoring a minimised window; only
    // shows the program asks for run FormShow again.
    if (!event->spontaneous())
        FormShow();
}

void TfrmBaseOrder::resizeEvent(QResizeEvent *event)
{
    TfrmBase::resizeEvent(event);
    FormResize();
}

TfrmBaseOrder *OrderFormOf(const QObject *control)
{
    // Starts at the control itself and climbs the parents; the first order screen found answers,
    // null at the top.
    for (const QObject *o = control; o; o = o->parent())
        if (auto *form = qobject_cast<TfrmBaseOrder *>(const_cast<QObject *>(o)))
            return form;
    return nullptr;
}

void RegisterOrderScreens(TModuleFormFactory &factory)
{
    factory.RegisterClass(
        QStringLiteral("TfrmBaseOrder"),
        [](TAppContext &context, const QString &className) -> TModuleForm * {
            // Each request builds a new screen without a parent.
            return new TfrmBaseOrder(context, className);
        },
        {QStringLiteral("TfrmBase")});
}

void InstallOrderScreenSeams()
{
    TModuleFormSeams &forms = ModuleFormSeams();
    forms.ShowHintIfOrderInEditing = [](QWidget *form) {
        auto *order = qobject_cast<TfrmBaseOrder *>(form);
        // Other forms answer false, so the shell's callers go on.
        return order && order->ShowHint_IfInEditing();
    };
    forms.SwitchPageAndOpenOrderNo = [](QWidget *form, const QString &orderNo) {
        if (auto *order = qobject_cast<TfrmBaseOrder *>(form))
            order->SwitchPageAndOpenOrderNo(orderNo);
    };
    TModuleFieldControlSeams &controls = ModuleFieldControlSeams();
    controls.IsOrderForm = [](const QWidget *form) { return qobject_cast<const TfrmBaseOrder *>(form) != nullptr; };
    controls.ClickToOpenOrderForm = &TClientOrderClass::ClickToOpenOrderForm;
    controls.ProcFieldRefToParentOrderNo = [](QObject *sender) {
        if (TfrmBaseOrder *order = OrderFormOf(sender))
            order->ProcFieldRefToParentOrderNo(sender);
    };
    // The commands a header field of the "Button" kind may name: the row commands that no
    // toolbar button carries.
    controls.FieldCommand = [](QWidget *form, const TModuleFieldClass &field) -> TNotifyEvent {
        using TCommand = void (TfrmBaseOrder::*)(QObject *);
        static const struct {
            const char16_t *name;
            TCommand command;
        } commands[] = {{u"btnCheckInvoice", &TfrmBaseOrder::btnCheckInvoice}};
        if (!qobject_cast<TfrmBaseOrder *>(form))
            return {};
        const QString name = TextAfterDot(field.FieldName);
        for (const auto &c : commands)
            if (name == QStringView(c.name))
                return [command = c.command](QObject *sender) {
                    if (TfrmBaseOrder *order = OrderFormOf(sender))
                        (order->*command)(sender);
                };
        return {};
    };
}
