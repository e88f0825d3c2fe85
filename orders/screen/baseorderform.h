#pragma once
// The one screen of every order module (purchase, sale, retail, transfer, stocktaking,
// manufacture, payment, expense, income, salary ...). Nothing of a particular kind of
// order is fixed in its layout: bars, buttons, panels, input controls, search controls
// and grid columns are built on the first show from the module and its fields.
//
// Two pages share the window: the order list (search panel and a grid of the module's
// orders) and the one-order page (toolbar, master field panels, payment and option bars,
// detail toolbar and detail grid). The top bar with the module-path buttons sits on the
// form above both.
//
// The code is spread over several files by concern: baseorderform.cpp (state,
// construction, pages, show and close, registration), baseorderlist.cpp (the list, its
// local filter, opening one order, navigation and the set-up after each load),
// orderbuilders.cpp (the bars, panels and the button rules), orderoptions.cpp,
// ordercellpaint.cpp, detailpricing.cpp, detailcodeinput.cpp and storagelocation.cpp.
#include "foundation/packing.h"
#include "orders/saving/asloadedpacket.h"
#include "platform/dataset/fieldtype.h"
#include "shell/baseform/baseform.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPoint;
class TButton;
class TButtonEdit;
class TClientDataSet;
class TBaseDataCache;
class TDataSource;
class TComboBoxEh;
class TDBGridEh;
class TLabel;
class TModuleFieldRegistry;
class TModuleFormFactory;
class TPanel;
class TRadioGroup;
class TRecordSet;
struct TGridCellPaint;
struct TOrderSaveRequest;
struct TMasterFieldControls;
struct TGridCellPaintArgs;

// An order prepared elsewhere that the screen creates and saves when it is shown.
struct EditOrder_RecordType {
    // The current row holds the prepared master values.
    TClientDataSet *MasterDataRecord = nullptr;
    TClientDataSet *DetailDataSet = nullptr;
    bool EditAfterFormShow = false;
    bool Saved = false;
};

// The product's previous manufacture order as the server reports it (plan-finish-date
// proposal of manufacture orders).
struct TRLastManufactureOrder {
    qint64 OrderNo = 0;
    int PlanFinishDays = 0;
    TCurrency SumQuantity;
    // The three values above were fetched for the open order; cleared by every load.
    bool InitFlag = false;
};

class TfrmBaseOrder : public TfrmBase {
    Q_OBJECT
public:
    TfrmBaseOrder(TAppContext &context, const QString &className, QWidget *parent = nullptr);
    ~TfrmBaseOrder() override;

    // ---- state (see the class comment; all controls are made by the builders)
    bool ModuleDatasetFieldIsChecked = false;
    bool IsShowingOrderList = false;
    // The module whose rows fill the order list: the order module's report module when that
    // exists, else the order module.
    TModuleClass *OrderListModule = nullptr;
    TPanel *pnlOrderTop = nullptr;
    TRadioGroup *rdoCodeType = nullptr;
    QCheckBox *ckbSuperposeSameSKU = nullptr;
    // Master and detail as loaded (their packets travel beside the edited ones when the
    // order is saved).
    TAsLoadedPacket MainOriginalData;
    TAsLoadedPacket DetailOriginalData;
    // Highest SerialNo handed out in the detail.
    int OrderSerialNo = 0;
    // Detail field that holds the key of the item entered, and the one that holds its code.
    QString DetailInputKeyField;
    QString DetailInputCodeField;
    QString OrderSearchControlNamePref;
    bool IsSelected = false;
    bool AutoCloseAfterAudited = false;
    bool MustPayFull = false;
    bool AutoEditAfterShow = false;
    // Set while the screen is shown only to be built: it then starts no editing of its own.
    bool ShowingToBuild = false;
    // Every part of the module's DetailUseKeyField has an editable detail field.
    bool CanEditDetailUseKeyField = false;

    TButton *btnReloadDetail = nullptr;
    TButton *btnAdd = nullptr;
    TButton *btnEdit = nullptr;
    TButton *btnDelete = nullptr;
    TButton *btnCancel = nullptr;
    TButton *btnSave = nullptr;
    TButton *btnAuditProcedure = nullptr;
    // The order guide; made by the toolbar when it offers the guide.
    TButton *btnGuide = nullptr;
    TButton *btnAudit = nullptr;
    TButton *btnUnaudit = nullptr;
    TButton *btnRefresh = nullptr;
    TButton *btnExport = nullptr;
    TButton *btnExportReport = nullptr;
    TButton *btnPrint = nullptr;
    TButton *btnSearch = nullptr;
    TButton *btnColorSizeGroup = nullptr;
    TButton *btnExit = nullptr;
    TButton *btnFirstOrder = nullptr;
    TButton *btnPreviousOrder = nullptr;
    // Navigation filter: item 0 all, 1 not audited, 2 audited (keys "", "0", "1").
    TComboBoxEh *ComboBoxAuditFlag = nullptr;
    TButton *btnNextOrder = nullptr;
    TButton *btnLastOrder = nullptr;
    TButton *btnSwitchToListOrDetail = nullptr;
    TButton *btnAddNewRow = nullptr;
    TButton *btnDeleteRow = nullptr;
    TButton *btnImport = nullptr;
    TButton *btnInvoiceOrder = nullptr;
    EditOrder_RecordType OrderDataToEdit;
    TPanel *pnlOneOrderContainer = nullptr;
    TPanel *pnlOrderListContainer = nullptr;
    TPanel *pnlOneOrderOperating = nullptr;
    TPanel *pnlMasterBaseField = nullptr;
    TPanel *pnlMasterAuditField = nullptr;
    TPanel *pnlMasterField = nullptr;
    TPanel *pnlOrderListSearchControl = nullptr;
    TPanel *pnlOptions = nullptr;
    TPanel *panelPayment = nullptr;
    // The master panels' field controls as the button rules match them to their fields.
    std::shared_ptr<TMasterFieldControls> MasterFieldControls;
    // Controls shown only while not editing / only while editing.
    QList<QWidget *> ShowControlWhileNotInEditing;
    QList<QWidget *> ShowControlWhileInEditing;
    TRecordSet *dtsOrderList = nullptr;
    TDataSource *dsOrderList = nullptr;
    TClientDataSet *dtsMain = nullptr;
    TClientDataSet *dtsMain_LastSelfCreate = nullptr;
    TDataSource *dsMain = nullptr;
    TClientDataSet *dtsDetail = nullptr;
    TDataSource *dsDetail = nullptr;
    // Mirror of the detail holding each row's previous values, keyed by SerialNo.
    TClientDataSet *dtsDetailCopy = nullptr;
    // Approval-step rows of the open order.
    TClientDataSet *DatasetProcedure = nullptr;
    TDBGridEh *dbgOrderDetail = nullptr;
    TDBGridEh *dbgOrderList = nullptr;
    TPanel *pnlDetailOperating = nullptr;
    TPanel *pnlOrderDetail = nullptr;
    TLabel *lblQuantity = nullptr;
    TLabel *lblCode = nullptr;
    TLabel *lblSKU = nullptr;
    QLineEdit *edtQuantity = nullptr;
    TButtonEdit *edtDetailItem = nullptr;
    TButton *btnInputDetailItem = nullptr;
    QCheckBox *ckbOrderListShowDetail = nullptr;
    TRLastManufactureOrder LastManufactureOrder;
    // A return's parent order as loaded or as the return was last filled from (empty: none);
    // see returnfromparent.h.
    QString ReturnParentOrderNo;
    // The sub-order buttons of the top bar, shown with hint balloons on the first show.
    QList<QWidget *> GotoSubOrderControlList;

    // ---- TfrmBase steps
    bool CanSelectData(const TModuleFieldClass &field) override;
    void InitForm() override;
    void AfterFormShow(QObject *sender) override;
    TModuleScreenKind ScreenKind() const override { return TModuleScreenKind::Order; }
    // The size the screen is built for: the width of its rows (its toolbars and detail
    // columns) and the height of its top bar and one page. A window of its own (an order made
    // for completion) opens so, within the work area, with nothing of its toolbar cut.
    QSize WindowContentSize() const override;
    // Not editing: shows the hint to press add or edit first. Answers the editing state.
    bool ShowHint_IfNotInEditing() override;
    // An opener's key shows that order.
    void OpenRecord(const QString &keyValue) override;
    bool HasUnsavedOrder() const override;
    // Presses Save (a kept request goes first); true when the order was saved and the
    // screen left editing.
    bool SaveUnsavedOrder() override;

    // ---- steps the later order commands fill (checks clear the text and leave an error)
    virtual void DeleteOrder(QString &text);
    virtual void CheckOrderBeforeSave(QString &text);
    virtual void ValidateOrder(QString &text);
    virtual void CheckOrderBusinessRules(QString &text);
    virtual void SaveOrder(QString &text);
    virtual void AfterSaveOrder(QString &text);
    virtual void AppendDetailRow();
    virtual bool DeleteDetailRow();
    virtual void ReloadDetail();
    virtual void CheckOrderBeforeAudit(QString &text);
    // Before an audit: not more than the parent order holds, and a scan that was asked for is
    // complete (the detail stays on the offending row).
    void CheckParentQuantityAndScan(QString &text);
    // Before an audit, for modules that warn of it: the detail rows past their expiration date.
    void CheckShelfLifeExpired(QString &text);
    // Sets or clears the given-up flag of the open order's remaining quantity on the server.
    void Proc_QuantityAbandonFinishFlag(bool flag);

    // ---- saving (ordersaving.cpp)
    // The chain: CheckOrderBeforeSave, CheckOrderBusinessRules, SaveOrder, AfterSaveOrder,
    // stopping after the first that leaves a text.
    void CheckOrderBeforeSaveAll(QString &text);
    // The first empty required field of the master, else of a detail row.
    void CheckRequiredFields(QString &text);
    void CheckNegativeDetailValues(QString &text);
    void CheckUniqueCodes(QString &text);
    // A save whose request got no answer: kept exactly as sent until it is resent (the next
    // Save) or dropped (Cancel, another order loaded).
    std::shared_ptr<TOrderSaveRequest> KeptOrderSave;
    void DropKeptOrderSave();
    // Set by SaveOrder when the server accepted the order: what follows cannot undo it.
    bool OrderSaveAccepted = false;
    // A Save is running (its calls let events through): a second one is ignored.
    bool SavingOrderNow = false;
    // The server stored the order but reading it back failed: the screen shows what was sent,
    // not editing; Edit reads the order first and starts no editing without it.
    bool ReopenAfterSaveFailed = false;

    // ---- editing state
    // Editing is exactly: the save button visible and enabled.
    bool OrderIsInEditing() const;
    // Editing: shows "the order is being edited" and answers true.
    bool ShowHint_IfInEditing();

    // ---- a new order and editing one (orderediting.cpp)
    void SetNewOrderDefaults();
    void CopyLastValuesFromLastOrder(const QList<TModuleFieldClass *> &fields);
    // Writes a reference key of the master row with its display text and the other columns
    // read through that key; the row is left editing.
    void ApplyMasterReference(TBaseDataCache &cache, const TModuleFieldClass &field, const QString &key,
                              const QString &display);
    void SetReturnWarehouseFromParent();
    // AfterInsert of the master: order date from the server clock, Null bits false.
    void dtsMainAfterInsert();

    // ---- detail rows, year/month rebuilding, parent orders, the detail grid
    // (orderdetailrows.cpp)
    // AfterInsert of the detail: the next SerialNo, its mirror row, Null bits false.
    void dtsDetailAfterInsert();
    void dtsDetailAfterScroll();
    bool MasterSetManufactureProductNoField();
    void CopyDetailFromLastOrder(const QString &keyField, const QString &fieldList);
    // Another order of the module in that business year and month: its number (0: none) and
    // the message that it blocks saving this one.
    void CheckYearMonthInAnotherOrder(int year, int month, QString &text, qint64 &anotherOrderNo);
    // The button of the master's parent-order-number field.
    void ProcFieldRefToParentOrderNo(QObject *sender);
    void Order_PopupBaseDataToSelect(QObject *sender);
    void EditDetailCellByAssistant();
    void btnGoodsManufactureDayReportClick(QObject *sender);
    void btnSubOrderClick(QObject *sender);
    void NDetailAppendRowClick(QObject *sender);
    void NDetailDeleteRowClick(QObject *sender);

    // ---- construction, pages, show and close (baseorderform.cpp)
    void FormCreate();
    void OrderCreateInitGrid(QWidget *container);
    void CheckModule_CanEditDetailUseKeyField();
    void SwitchContainer_OneOrderBetweenOrderList();
    // Switches only while the list page is shown.
    void SwitchToOneOrderPage();
    // dtsOrderList (as a client data set) on the list page, dtsMain on the one-order page.
    TClientDataSet *GetShowingMasterDataset() const;
    void FormShow();
    void FormResize();
    void FormDestroy();

    // ---- the list and opening (baseorderlist.cpp)
    void btnSearchOrderListClick();
    void SearchControlChange(QObject *sender = nullptr);
    void dbgOrderListDblClick();
    void dbgOrderListDrawColumnCell(TDBGridEh *grid, const TGridCellPaintArgs &cell, TGridCellPaint &paint);
    void OpenOrderNo(const QString &strOrderNo);
    void SwitchPageAndOpenOrderNo(const QString &strOrderNo);
    void OpenDefaultOrderNo();
    void NavigateOrder(int direction);
    void NavigateOrderNoButtonOnClick(QObject *sender);
    void ComboBoxAuditFlagClick();
    void ReloadOrder();
    void btnRefreshClick(QObject *sender = nullptr);
    void AfterOpenOrder();
    void AfterOpenOrderDetail();
    // The detail's reload condition set by the last load: " b.<ref>=n" or " 1=2".
    QString DetailReloadCondition;

    // ---- handlers of the later commands: bound now, filled by the issues that build them
    void btnAddClick();
    void btnEditClick();
    void btnDeleteClick();
    void btnSaveClick();
    void btnAuditClick();
    void btnUnauditClick();
    void btnAuditProcedureClick();
    // Walks the user through entering an order (orderguide.cpp).
    void btnGuideClick();
    void btnPrintClick();
    void btnExportClick();
    void btnExportReportClick();
    void btnColorSizeGroupClick();
    void btnGotoInvoiceOrderClick();
    void btnOpen_CheckAllInventoryOrderEmployee_Click();
    void btn_CustomerQueryProgress_Click();
    void GotoParentModuleOrder(QObject *sender);
    void GotoSubModuleOrder(QObject *sender);
    void GotoPaymentModuleOrder(QObject *sender);
    void GotoProductComponentForm(QObject *sender);
    // Bound to no control: the parent order of the open order, and the invoice check of
    // the current detail row (while editing).
    void btnParentOrderClick(QObject *sender);
    void btnCheckInvoice(QObject *sender = nullptr);
    void btnReloadDetailClick();
    void btnAddNewRowClick();
    void btnDeleteRowClick();
    void btnDeleteAllRowClick();
    void btnImportClick();
    void CalcDetailPlanFinishDate_Click();
    void btnSelectDetailItemClick();
    void btnInputDetailItemClick();
    void edtDetailItemOnChange();
    void edtDetailItemKeyPress(QObject *sender, int &key, Qt::KeyboardModifiers shift);
    void rdoCodeTypeClick();
    void QuantityAbandonFinishFlag_Click(QObject *sender);
    void dbgDetailDblClick();
    void dbgDetailDrawColumnCell(TDBGridEh *grid, const TGridCellPaintArgs &cell, TGridCellPaint &paint);
    // The right-click on the detail grid (its button list comes with the detail commands).
    void DBGridDetailOnPopup(const QPoint &globalPosition, bool &handled);

    // The names of the buttons whose command the program does not carry yet: the button
    // rules keep them disabled. Each order command removes its button's name once it exists.
    static QSet<QString> &CommandsNotYetBuilt();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    // Closing an order in editing asks first: save (the screen closes only when the save went
    // through), discard (the edits are cancelled), or keep the screen as it is.
    void closeEvent(QCloseEvent *event) override;

private:
    bool m_formDestroyed = false;
    bool m_askingToClose = false;
};

// Every part of a comma list of detail key fields (DetailUseKeyField) has a detail field
// whose KeyFieldName it is and that is neither read-only nor without EditFlag; true for an
// empty list.
bool DetailUseKeyFieldIsEditable(const QString &detailUseKeyField,
                                 const std::vector<TModuleFieldClass *> &detailFields);

// The condition that keeps a shared report's rows to those of one module (a delivery's
// report holds its returns' rows too); empty when the list is the module's own.
QString OwnModuleListCondition(const TModuleFieldRegistry &fields, const TModuleClass &module,
                               const TModuleClass &list);

// The order screen the control belongs to; null outside order screens.
TfrmBaseOrder *OrderFormOf(const QObject *control);

// Registers "TfrmBaseOrder" (over its placeholder) and fills the shell's seams that wait
// for it: the editing hint, opening an order by number, the parent-order caption click,
// the commands of header fields of the "Button" kind.
void RegisterOrderScreens(TModuleFormFactory &factory);
void InstallOrderScreenSeams();
