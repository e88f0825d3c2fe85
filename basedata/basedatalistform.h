#pragma once
// The one list screen of every base-data module (goods, SKUs, customers, suppliers,
// employees, warehouses, the module-administration lists ...). There is no screen per
// module: everything below the caption is built on the first show from the module and its
// fields: the operating bar by the employee's rights, the category tree or first-key list,
// the search panel, the painted grid and, in select mode, the select bar. The rows come
// from the base-data cache (system modules: the system data, once per screen); typing in
// the search panel filters them in memory, the search button reloads.
//
// The code is spread over several files by concern: basedatalistform.cpp (construction,
// layout, show and close, select mode, the recent-selection file), basedatalistfilter.cpp
// (search, cache, filters, sorting, group numbers), basedatalistcommands.cpp (the record
// commands), basedatalistgrid.cpp (the grid's painting and cell actions).
#include "basedata/basedatagroupnumbers.h"
#include "basedata/basedatalistsearch.h"
#include "shell/baseform/baseform.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>
#include <functional>

class QLineEdit;
class QListWidget;
class QMenu;
class QTreeWidget;
class TButton;
class TClientDataSet;
class TDataSource;
class TDBGridEh;
class TLabel;
class TModuleFieldRegistry;
struct TUnreadSheetCells;
class TModuleFormFactory;
class TPanel;
class TRecordSet;
class TServerCallBatch;
struct TColumnEh;

class TfrmBaseData : public TfrmBase, public TBaseDataListSearch {
    Q_OBJECT
public:
    TfrmBaseData(TAppContext &context, const QString &className, QWidget *parent = nullptr);
    ~TfrmBaseData() override;

    // ---- the screen's state
    // Key text (key values joined with ",") of the row last chosen in select mode.
    QString LastSelected_KeyFieldValue;
    // Key text of a row to the number of its first-key group (two-key lists only).
    TGroupIndexList GroupIndexList;
    TDataSource *dsDetail = nullptr;
    // The listed rows (in memory only) and the recent-selection set (key fields and
    // "SelectDatetime").
    TRecordSet *dtsBaseData = nullptr;
    TRecordSet *dtsRecentSelect = nullptr;
    // Local time at which the last search finished.
    QDateTime LastSearchTime;
    // The category module shown in the tree; null without one.
    TModuleClass *TypeMP = nullptr;
    // Name of the module's edit screen: the module code + "Edit".
    QString EditModuleCode;
    // Records of this list are added, edited and deleted in that module ("frmGoods" for
    // "frmGoodsSKU").
    QString EditInModuleCode;
    bool UseCache = true;
    bool CanSelect = false;
    bool CanMultiSelect = false;
    bool AllowAddOrEditBaseData = true;
    bool InSelecting = false;
    bool IsSelected = false;
    bool SearchAfterShow = true;
    bool CloseDatasetAfterCloseForm = true;
    bool UseRecycleBin = false;

    TPanel *pnlBaseDataOperatingButton = nullptr;
    TPanel *pnlBottom = nullptr;
    // Operating buttons. btnDelete (with the recycle bin), btnImport and, on the label lists,
    // btnPrint carry a drop-down menu (TButton::setDropDownMenu).
    TButton *btnAdd = nullptr;
    TButton *btnEdit = nullptr;
    TButton *btnDelete = nullptr;
    TButton *btnImport = nullptr;
    TButton *btnExport = nullptr;
    TButton *btnPrint = nullptr;
    TButton *btnSearch = nullptr;
    TLabel *btnHideOperatingControl = nullptr;
    TButton *btnSelect = nullptr;
    TButton *btnMoreOperate = nullptr;
    TButton *btnStructure = nullptr;
    TButton *btnColorSizeGroup = nullptr;
    TButton *btnExit = nullptr;
    TButton *btnfrmInitializeAccountAmountOrder = nullptr;
    // "新增【销售计划】" of the customer list; carries the sale-plan module's number.
    TButton *btnAddSalePlanOrder = nullptr;
    TPanel *pnlSearch = nullptr;
    TPanel *pnlMain = nullptr;
    TDBGridEh *dbgDetail = nullptr;
    // The SKU label lists take their rows from an outer data set (an order's detail rows).
    bool UseOutterDataset = false;
    TClientDataSet *OutterDataset = nullptr;
    TPanel *pnlLeft = nullptr;
    QTreeWidget *TreeViewType = nullptr;
    QListWidget *ListBoxFirstKey = nullptr;
    QList<int> FirstKeyList;
    // Presets of the search controls, "FieldName=value" lines given by the opener.
    QStringList SearchByFieldValueList;
    // Text the opener of a selection puts into the search box as the form shows (emptied
    // once there).
    QString SearchTextOnShow;
    // The search box: the first text input of the search panel that takes typing; null
    // when the panel has none.
    QLineEdit *SearchBox() const;
    // The grid column of "SelectDatetime"; null when the list has none.
    TColumnEh *ColumnSelectFiel_Test = nullptr;

    // ---- TfrmBase steps
    bool ResetTemplate(const QString &templateFile) override;
    // Where the search panel shows its "last refreshed" caption, and the room kept for it.
    QRect SearchCaptionRect() const;
    void KeepSearchCaptionClear();
    void ResizeForm() override;
    void InitForm() override;
    void AfterFormShow(QObject *sender) override;
    TModuleScreenKind ScreenKind() const override { return TModuleScreenKind::BaseDataList; }
    void OpenRecord(const QString &keyValue) override;

    // ---- the record commands (mode 2 edit, 3 view)
    virtual void AddBaseDataRecord();
    virtual void EditBaseDataRecord(int mode);
    virtual void DeleteBaseDataRecords();
    // Empty errorText when the sheet passes.
    virtual void CheckImportDataSet(TClientDataSet &dataSet, QString &errorText);
    virtual void ImportFromExcel(QString &errorText);
    virtual void GetExtraText(QString &text);

    // ---- construction (basedatalistform.cpp)
    void InitRecentSelectedTimeDataSet();
    // fromSetting: read "ShowOperatingControlWhileSelecting"; otherwise store value.
    void SetOperatingControlsVisible(bool fromSetting, bool value);
    void ReLocateAndResizePanel();
    // Whether the edit screen of the module (of the other module for a redirected list)
    // exists in this program: until it does, the commands that open it stay hidden.
    bool HasEditScreen() const;

    // ---- searching (basedatalistfilter.cpp)
    void procSearch() override;
    void btnSearchClick();
    void LoadDataFromCache();
    // The client filter: search panel + fixed condition + selected category.
    void EditControlChange(QObject *sender = nullptr);
    // The filter text EditControlChange applies (also for tests).
    QString BuildFilterCondition() const;
    bool BaseDataSortDataSet();
    void SearchControlSetDefaultValue(bool fireChangeEvents);
    void FilterPublicCustomer();
    void FilterMyPrivateCustomer();
    void BaseDataProcedureOnTime();
    void dtsDetailAfterOpen();
    void dtsDetailAfterScroll();
    void BuildGroupIndexList();
    bool LocateLastSelected();
    // The current row's key text (the primary key values joined with ","); empty without a row.
    QString CurrentKeyText() const;

    // ---- commands (basedatalistcommands.cpp)
    void btnAddClick();
    void btnEditClick();
    void btnDeleteClick();
    void btnImportClick();
    void btnViewImportTemplateClick();
    void btnExportClick();
    void btnPrintClick();
    void btnSelectClick();
    void btnStructureClick();
    void btnColorSizeGroupClick();
    void btnfrmInitializeAccountAmountOrderClick();
    void btnfrmEmployeeModuleOperationRightClick();
    void Create_SalePlanOrder_AndSetCustomer();
    void btnRecycleBinClick(QObject *sender);

    // ---- grid painting and actions (basedatalistgrid.cpp)
    // Binds the paint rules, clicks, double-click, keys and the pop-up to dbgDetail.
    void InstallGridHandlers();
    void dbgDetailCellClick(const QString &fieldName);
    void dbgDetailDblClick();
    void dbgDetailKeyDown(int key, Qt::KeyboardModifiers shift);
    // globalPosition: the mouse on the screen; handled is always set.
    void ShowGridContextPopup(const QPoint &globalPosition, bool &handled);
    bool IsOperationRightLinkCell(const QString &fieldName) const;
    void DoDefaultGridAction();

    // ---- grid painting and actions: what a click or the default action did
    enum class TGridAction {
        None,
        Select,
        OpenUrl,
        WarehouseReport,
        ColorSize,
        ReferencedRecord,
        Edit,
        PaymentOrder,
        EmployeeRights,
        // The cell takes typing (the label count): its own editor, no record opened.
        EditCell
    };
    // The bodies of dbgDetailCellClick and DoDefaultGridAction, telling which action ran.
    TGridAction RunCellClickAction(const QString &fieldName);
    TGridAction RunDefaultGridAction();
    // The field of the grid's current cell; empty without one.
    QString GridSelectedFieldName() const;
    // The grid's column of the field takes typing (the grid and the column are editable).
    bool CellTakesTyping(const QString &fieldName) const;

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    // basedatalistform.cpp
    void FormShow();
    void FormDestroy();
    void CreateOperatingButtons();
    // Whether the list shows its rows from the base-data cache (else it reads them anew).
    static bool ListsFromCache(const TModuleClass &module);
    // Sends the opening's first reads in one round trip (the employee's rights on the module
    // and the first search's first call), before the screen is built.
    void AskOpeningReadsAhead(TServerCallBatch &ahead);
    void ApplyOperatingRights();
    void CreatePieChartButton(int &left);
    void CreateListGrid();
    void CreateSelectPanel();
    void HideColorSizeButtonWithoutQuantityField();
    void InitGoodsSKUPrintButton();
    // basedatalistcommands.cpp
    bool DeleteOneRecord(QString &errorText);
    bool CheckSystemRecord();
    // A field of the row whose formula the file gave no result for (`unread`) is left out:
    // the record keeps what it holds; a row whose code is such a field is not imported.
    bool ImportOneRow(TClientDataSet &sheet, QString &errorText, const TUnreadSheetCells *unread = nullptr);

    // ---- searching (private; basedatalistfilter.cpp)
    // Copies "SelectDatetime" of the recent-selection set into the listed rows of the same key.
    void StampRecentSelections();
    // The first reference field of that key whose search control the panel holds; null when none.
    TModuleFieldClass *ReferenceFieldWithControl(const TModuleFieldRegistry &fields,
                                                 const QString &keyFieldName) const;

    bool m_formDestroyed = false;

    // ---- construction, layout, show and close (private)
    // Locates the row whose primary key values are the key text's; false when none.
    bool LocateKeyText(const QString &keyText);
    // "CheckedFlag" false in every listed row.
    void ClearCheckedFlags();
    bool m_resizing = false;
    bool m_periodicAdded = false;
    // The rows were loaded by the first show's construction and not searched since.
    bool m_rowsFreshFromInit = false;
};

// Base width of the operating buttons: the screen width divided by 10, at most 104.
int OperatingButtonBaseWidth(int screenWidth);
// The left panel's width from the stored "TypePanelWidth": 240 when missing, not a number
// or not above 0.
int TypePanelWidthFromSetting(const QString &stored);

// Copies the label rows of an outer data set (an order's detail rows) into the target:
// every field of equal name, and "PrintingCount" := the source row's "Quantity" rounded to
// a whole number, halves away from zero (none without a quantity). The target is emptied
// first, also when the source is not open; the source keeps its current row.
void CopyRowsForLabelPrinting(TClientDataSet &source, TClientDataSet &target);

// The name of a module's recent-selection file in an account set:
// "<data root>/RecentSelectedTime/<account-set code>/<module code>.dataset", so that the
// records chosen in one account set never show as recent in another on the same computer
// (files of the older layout, straight in "RecentSelectedTime/", are left alone and never
// read). Empty for a code that is no plain file name and without an account set (a code not
// above 0): such a module keeps its selections for the run only.
QString GetRecentSelectedTimeFileName(const QString &dataRoot, qint64 accountSetCode, const QString &moduleCode);

// ---- searching
// The search button's caption after a search: its first caption, a line break and the
// seconds the search took, as a currency amount without trailing zeros ("0.25s").
QString SearchTimeCaption(const QString &firstCaption, qint64 elapsedMs);

// Registers "TfrmBaseData" (over its placeholder).
void RegisterBaseDataListScreens(TModuleFormFactory &factory);
