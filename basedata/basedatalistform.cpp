#include "basedata/basedatalistform.h"

#include "basedata/basedatalistseams.h"
#include "basedata/basedatamodulekinds.h"
#include "basedata/basedatatypetree.h"
#include "basedata/datarecyclebin.h"
#include "basedata/piechartlist.h"
#include "foundation/columnwidthstore.h"
#include "foundation/datasetscopes.h"
#include "foundation/datasetfunctions.h"
#include "foundation/fieldfunctions.h"
#include "foundation/inifunctions.h"
#include "foundation/recentlog.h"
#include "foundation/widgets/controlfactory.h"
#include "foundation/widgets/controlhelpers.h"
#include "foundation/widgets/formhotkeys.h"
#include "foundation/widgets/messageroutines.h"
#include "metadata/cache/basedatacache.h"
#include "metadata/cache/moduledataloader.h"
#include "metadata/cache/referencefiller.h"
#include "metadata/core/moduleclass.h"
#include "metadata/core/modulefieldclass.h"
#include "metadata/core/modulefieldfunctions.h"
#include "metadata/core/modulefieldregistry.h"
#include "metadata/core/moduleroles.h"
#include "metadata/core/moduletypes.h"
#include "shell/modulepath/modulepathbar.h"
#include "platform/dataset/cellvalue.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/dataset/recordset.h"
#include "platform/widgets/application.h"
#include "platform/widgets/button.h"
#include "platform/widgets/buttonedit.h"
#include "platform/widgets/color.h"
#include "platform/widgets/controlprops.h"
#include "platform/widgets/datasource.h"
#include "platform/widgets/dbgrideh.h"
#include "platform/widgets/label.h"
#include "platform/widgets/panel.h"
#include "server/servercallbatch.h"
#include "server/servercallcontext.h"
#include "shell/appcontext.h"
#include "shell/baseform/baseformservices.h"
#include "shell/excel/exceltemplatewriter.h"
#include "shell/fieldcontrols/modulefieldcontrols.h"
#include "shell/grids/gridcolumnvisibility.h"
#include "shell/grids/modulegrid.h"
#include "shell/layout/layouthelpers.h"
#include "shell/mainwindow/generalformobject.h"
#include "shell/mainwindow/moduleformfactory.h"
#include "shell/mainwindow/moduleforms.h"
#include "shell/shelltext.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QShowEvent>
#include <QPointer>
#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

// Construction, layout, show and close of the list screen, select mode and the
// recent-selection file.

namespace {

const QString SelectDatetimeField = QStringLiteral("SelectDatetime");
const QString CheckedFlagField = QStringLiteral("CheckedFlag");
const QString PrintingCountField = QStringLiteral("PrintingCount");
const QString SalePlanOrderModuleCode = QStringLiteral("frmSalePlanOrder");
const QString InitializeAccountAmountModuleCode = QStringLiteral("frmInitializeAccountAmountOrder");

constexpr int OperatingBarHeight = 38;
constexpr int OperatingButtonHeight = 36;
constexpr int OperatingButtonMaxWidth = 104;
constexpr int DefaultTypePanelWidth = 240;
constexpr int SelectBarHeight = 34;
constexpr int SearchRowGap = 8;

int PrimaryScreenWidth()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().width() : 0;
}

// The key field names of a module's PrimaryKeyField list, in order.
QStringList KeyFieldNames(const TModuleClass &module)
{
    QStringList names;
    for (const QString &name : module.PrimaryKeyField.split(u',', Qt::SkipEmptyParts))
        if (!name.trimmed().isEmpty())
            names << name.trimmed();
    return names;
}

} // namespace

int OperatingButtonBaseWidth(int screenWidth)
{
    return std::min(screenWidth / 10, OperatingButtonMaxWidth);
}

int TypePanelWidthFromSetting(const QString &stored)
{
    bool ok = false;
    const int width = stored.trimmed().toInt(&ok);
    return ok && width > 0 ? width : DefaultTypePanelWidth;
}

TfrmBaseData::TfrmBaseData(TAppContext &context, const QString &className, QWidget *parent)
    : TfrmBase(context, className, parent)
{
    setWindowTitle(QStringLiteral("基础资料"));
    SetFontSize(this, 8);
    CreateADODataSetWithSource(this, dsDetail, dtsBaseData);
    dtsBaseData->AfterOpen = [this](TClientDataSet &) { dtsDetailAfterOpen(); };
    dtsBaseData->AfterScroll = [this](TClientDataSet &) { dtsDetailAfterScroll(); };
    UseCache = true;
    AllowAddOrEditBaseData = true;
    CloseDatasetAfterCloseForm = true;
    CanSelect = false;
    EditInModuleCode.clear();
    TypeMP = nullptr;
    FirstKeyList.clear();
}

TfrmBaseData::~TfrmBaseData()
{
    FormDestroy();
}

// ---- building ------------------------------------------------------------------------------

void TfrmBaseData::InitForm()
{
    // The opening's first reads need no answer of one another: they travel in one round trip
    // and each step takes its reply as it comes to ask (see AskOpeningReadsAhead).
    TServerCallBatch ahead(Context().Call);
    AskOpeningReadsAhead(ahead);
    TfrmBase::InitForm();
    if (!MP)
        return;
    const QString code = MP->ModuleCode;
    UseRecycleBin = !MP->PrimaryKeyFieldIsMulti && !IsSystemModuleNo(MP->ModuleNo);
    if (!ListsFromCache(*MP))
        UseCache = false;
    CreateOperatingButtons();
    if (code == u"frmGoodsSKU")
        EditInModuleCode = QStringLiteral("frmGoods");
    EditModuleCode = code + QStringLiteral("Edit");
    ApplyOperatingRights();
    if (MP->PrimaryKeyField.trimmed().isEmpty()) {
        ShowSystemError(Tx(u"未设置关键字段。"));
        return;
    }
    LastSelected_KeyFieldValue = ReadModuleFieldRecentValue(MP->ModuleNo, 1, LastSelectedKeyFieldValueKey);

    pnlMain = CreatePanel(this, this, 0, OperatingBarHeight, width(), std::max(height() - OperatingBarHeight, 0),
                          TAlign::Client);
    WatchResize(pnlMain, [this] { ResizeForm(); });

    // The left panel: the category tree, or the first-key list of a two-key module.
    pnlLeft = CreateSizePanel(this, pnlMain, 0, 0,
                              TypePanelWidthFromSetting(ReadModuleRecentValue(MP->ModuleNo, TypePanelWidthKey)),
                              pnlMain->height(), TAlign::None);
    pnlLeft->hide();
    TTypeTreeCallbacks callbacks;
    callbacks.Filter = [this] { EditControlChange(nullptr); };
    callbacks.Search = [this] { procSearch(); };
    callbacks.ListDataSet = [this]() -> TClientDataSet * { return dtsBaseData; };
    const TModuleClass *typeModule = nullptr;
    if (CreateTypeTree(Context(), pnlLeft, *MP, callbacks, TreeViewType, typeModule))
        TypeMP = const_cast<TModuleClass *>(typeModule);
    else if (IsTwoKeyFieldModule(*MP) && BaseDataListSeams().CreateFirstKeyListBox)
        BaseDataListSeams().CreateFirstKeyListBox(*this);
    // One relayout per size change of the left panel, whatever it holds (so the tree gets
    // no relayout callback of its own).
    WatchResize(pnlLeft, [this] { ReLocateAndResizePanel(); });

    // The search panel: the search controls, the search button and the controls on its row.
    pnlSearch = CreatePanel(this, pnlMain, 0, 0, pnlMain->width(), 40, TAlign::None);
    pnlSearch->setCaptionAlignment(Qt::AlignRight | Qt::AlignBottom);
    BindSearchPanelMouseHandlers(pnlSearch);
    const TKeyEvent enterToGrid = [this](QObject *, int &key, Qt::KeyboardModifiers) {
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && dbgDetail) {
            dbgDetail->setFocus();
            key = 0;
        }
    };
    btnSearch = CreateModuleSearchPanel(Context(), this, pnlSearch, MP->ModuleNo,
                                        [this](QObject *) { btnSearchClick(); }, true, true, 1, enterToGrid);
    SetPanelInputHandler(pnlSearch, [this](QObject *sender) { EditControlChange(sender); });
    if (btnSearch) {
        int left = btnSearch->x() + btnSearch->width() + SearchRowGap;
        const int top = btnSearch->y();
        const int rowHeight = btnSearch->height();
        CreatePieChartButton(left);
        if (code == u"frmCustomer") {
            CreateButton(this, pnlSearch, left, top, 64, rowHeight, Tx(u"公共客户"), QString(),
                         [this](QObject *) { FilterPublicCustomer(); }, -1, false);
            left += 64 + SearchRowGap;
            CreateButton(this, pnlSearch, left, top, 64, rowHeight, Tx(u"我的私客"), QString(),
                         [this](QObject *) { FilterMyPrivateCustomer(); }, -1, false);
            left += 64 + SearchRowGap;
        }
        CreateHideEmptyInputControl(pnlSearch, left, rowHeight / 2, 160, top);
    }

    CreateListGrid();
    CreateSelectPanel();
    InitRecentSelectedTimeDataSet();
    procSearch();
    m_rowsFreshFromInit = true;
    HideColorSizeButtonWithoutQuantityField();
    Context().PeriodicProcedures.Add(this, [this](QObject *) { BaseDataProcedureOnTime(); });
    m_periodicAdded = true;
    ResizeForm();
}

bool TfrmBaseData::ListsFromCache(const TModuleClass &module)
{
    // A stock-take's counting employees are listed for one order at a time (the screen's fixed
    // condition), read from the server at each search.
    return module.ModuleCode != u"frmCheckAllInventoryOrderEmployee";
}

void TfrmBaseData::AskOpeningReadsAhead(TServerCallBatch &ahead)
{
    TModuleClass *module = OpeningModule();
    TBaseDataCache *cache = BaseFormCacheOf(Context());
    if (!module || !cache)
        return;
    try {
        AskRightsAhead(ahead, *module);
        // The first search's first call: the first of the tables the list shows that the
        // cache does not hold yet (the others follow together while it unpacks), or, when it
        // holds them all, the call that brings them up to date. A system module's rows are
        // the shipped ones and ask nothing.
        if (UseCache && ListsFromCache(*module) && !IsSystemModuleNo(module->ModuleNo))
            ahead.Prefetch([cache, module] {
                TClientDataSet rows;
                TModuleDataLoader(*cache).FetchModuleDataAndRefData(rows, module->ModuleNo, QString(), QString(),
                                                                    QString(), QString());
            });
        ahead.Send();
    } catch (...) {
        ReportException(std::current_exception());
    }
}

void TfrmBaseData::CreateOperatingButtons()
{
    pnlBaseDataOperatingButton = CreatePanel(this, this, 0, 0, width(), OperatingBarHeight, TAlign::Top);
    QWidget *bar = pnlBaseDataOperatingButton;
    const int w = OperatingButtonBaseWidth(PrimaryScreenWidth());
    const QString code = MP->ModuleCode;
    TModuleRegistry &modules = Context().Metadata.Modules;
    TBaseDataListSeams &seams = BaseDataListSeams();
    int counter = 1;
    int left = 0;
    int top = 0;
    const auto key = [&counter] { return QStringLiteral(" ") + MakeFunctionKeyCaption(counter); };
    const auto button = [&](int width, const QString &caption, int image, const TNotifyEvent &onClick) {
        TButton *b = CreateButton(this, bar, left, top, width, OperatingButtonHeight, caption, QString(), onClick,
                                  image, false);
        left += width;
        return b;
    };

    btnAdd = button(w, Tx(u"新增") + key(), 0, [this](QObject *) { btnAddClick(); });
    btnEdit = button(w, Tx(u"修改") + key(), 4, [this](QObject *) { btnEditClick(); });
    btnDelete = button(w, Tx(u"删除") + key(), 8, [this](QObject *) { btnDeleteClick(); });
    if (UseRecycleBin) {
        QMenu *menu = CreatePopupMenu(this);
        QAction *item = AddPopupMenuItem(menu, Tx(u"回收站"), 1092,
                                         [this](QObject *sender) { btnRecycleBinClick(sender); });
        SetHelpContext(item, MP->ModuleNo);
        btnDelete->setDropDownMenu(menu);
    }
    btnImport = button(w, Tx(u"导入") + key(), 32, [this](QObject *) { btnImportClick(); });
    {
        QMenu *menu = CreatePopupMenu(this);
        AddPopupMenuItem(menu, QStringLiteral("【") + Tx(u"导入") + QStringLiteral("】") + Tx(u"模板"), 32,
                         [this](QObject *) { btnViewImportTemplateClick(); });
        btnImport->setDropDownMenu(menu);
    }
    btnExport = button(w, Tx(u"导出") + key(), 36, [this](QObject *) { btnExportClick(); });
    btnPrint = button(w + 32, Tx(u"打印"), 40, [this](QObject *) { btnPrintClick(); });
    // The bill-of-materials tree exists only where its screen does.
    const bool goodsTree = code == u"frmGoods" || code == u"frmGoodsComponent";
    if (IsMaterialOrComponentModule(Context().State.ManufacturingEnabled, code) &&
        (goodsTree ? bool(seams.ShowGoodsComponentTree) : bool(seams.ShowMaterialComponentTree)))
        btnStructure = button(w, Tx(u"结构图") + key(), 848, [this](QObject *) { btnStructureClick(); });
    if (code == u"frmCustomer" && seams.StartOrderForCustomer) {
        if (const TModuleClass *salePlan = modules.GetModuleByCode(SalePlanOrderModuleCode)) {
            btnAddSalePlanOrder = button(w + 24,
                                         Tx(u"新增") + QStringLiteral("【") + TranslateText(salePlan->ModuleName) +
                                             QStringLiteral("】 ") + MakeFunctionKeyCaption(counter),
                                         salePlan->ImageIndex,
                                         [this](QObject *) { Create_SalePlanOrder_AndSetCustomer(); });
            SetHelpContext(btnAddSalePlanOrder, salePlan->ModuleNo);
            SetTag(btnAddSalePlanOrder, salePlan->ModuleNo);
        }
    }
    left += 40;
    CreateModulePathButtons(Context(), *MP, this, bar, OperatingButtonHeight, top, left);
    top = 0;
    btnExit = button(w, Tx(u"退出") + QStringLiteral(" (Esc)"), 48,
                     [](QObject *sender) { TGeneralFormObject::ClickToCloseForm(sender); });
    if (Context().Metadata.Switches.GoodsColorOrSizeEnabled)
        btnColorSizeGroup = button(128, Tx(u"颜色尺码表") + key(), 320, [this](QObject *) { btnColorSizeGroupClick(); });
    if (code == u"frmAccount") {
        const TModuleClass *opening = modules.GetModuleByCode(InitializeAccountAmountModuleCode);
        if (opening && Context().Forms && Context().Forms->HasScreen(InitializeAccountAmountModuleCode)) {
            btnfrmInitializeAccountAmountOrder =
                button(w * 3 / 2, TranslateText(opening->ModuleName), opening->ImageIndex,
                       [this](QObject *) { btnfrmInitializeAccountAmountOrderClick(); });
            SetHelpKeyword(btnfrmInitializeAccountAmountOrder, InitializeAccountAmountModuleCode);
        }
    }
    btnHideOperatingControl = CreateLabel(this, bar, std::max(bar->width() - 16, 0), 0, 16, OperatingButtonHeight,
                                          QStringLiteral("×"), QString(), Qt::AlignCenter,
                                          [this](QObject *) { SetOperatingControlsVisible(false, false); }, false);
    SetControlAlign(btnHideOperatingControl, TAlign::Right);
    btnHideOperatingControl->hide();
    for (TButton *b : bar->findChildren<TButton *>(Qt::FindDirectChildrenOnly))
        SetFontSize(b, 9);
}

void TfrmBaseData::ApplyOperatingRights()
{
    const bool open = !IsSystemModuleNo(MP->ModuleNo) || InDevelopmentMode();
    const bool editScreen = HasEditScreen();
    const auto apply = [this](TButton *button, const QString &right, bool allowed) {
        if (!button)
            return;
        const bool enabled = GetOperationRight(right);
        button->setEnabled(enabled);
        button->setVisible(allowed && enabled);
    };
    // Adding, editing and importing go through the edit screen.
    apply(btnAdd, QStringLiteral("add"), MP->CanAdd && AllowAddOrEditBaseData && open && editScreen);
    apply(btnEdit, QStringLiteral("edit"), MP->CanEdit && AllowAddOrEditBaseData && open && editScreen);
    if (btnfrmInitializeAccountAmountOrder)
        btnfrmInitializeAccountAmountOrder->setVisible(!CanSelect && btnEdit && !btnEdit->isHidden());
    // A list whose records live in another module deletes by opening that module's edit
    // screen, so without one its delete would do nothing.
    apply(btnDelete, QStringLiteral("delete"), MP->CanDelete && open && (EditInModuleCode.isEmpty() || editScreen));
    apply(btnImport, QStringLiteral("import"), MP->CanImport && open && editScreen);
    apply(btnExport, QStringLiteral("export"), open);
    apply(btnPrint, QStringLiteral("print"), open);
}

void TfrmBaseData::CreatePieChartButton(int &left)
{
    bool grouped = false;
    for (const TModuleFieldClass *field : Context().Metadata.Fields.TableFields(MP->ModuleNo, 1))
        grouped = grouped || field->GroupByFlag;
    if (!grouped)
        return;
    const int side = btnSearch->height();
    CreateButton(this, pnlSearch, left, btnSearch->y(), side, side, QString(), QString(),
                 [this](QObject *) {
                     if (MP && dtsBaseData)
                         ShowPieChartList(Context(), MP->ModuleNo, 1, *dtsBaseData);
                 },
                 576, false);
    left += side + SearchRowGap;
}

void TfrmBaseData::CreateListGrid()
{
    dbgDetail = CreateDBGridEh(this, pnlMain, 0, 0, pnlMain->width(), pnlMain->height(), dsDetail);
    dbgDetail->setTitleHeight(32);
    SetupModuleGrid(Context(), dbgDetail, MP->ModuleNo, 1, false);
    dbgDetail->setMultiSelect(true);
    const int printing = dbgDetail->findColumn(PrintingCountField);
    TModuleFieldClass *printingField = nullptr;
    if (printing >= 0 && Context().Metadata.Fields.FindModuleField(MP->ModuleNo, 1, PrintingCountField, printingField)) {
        TColumnEh &column = dbgDetail->column(printing);
        column.titleColor = ToQColor(TColors::WindowText);
        column.readOnly = printingField->ReadOnlyFlag;
        if (!column.readOnly) {
            // The label count is the one cell of the list that takes typing.
            for (int i = 0; i < dbgDetail->gridColumnCount(); ++i)
                if (i != printing)
                    dbgDetail->column(i).readOnly = true;
            dbgDetail->setReadOnly(false);
        }
        dbgDetail->applyColumns();
    }
    QPointer<TDBGridEh> grid(dbgDetail);
    ApplyModuleGridFontSize(
        [grid](int pointSize) {
            if (grid)
                SetFontSize(grid, pointSize);
        },
        MP->ModuleNo);
    InstallGridHandlers();
}

void TfrmBaseData::CreateSelectPanel()
{
    pnlBottom = CreatePanel(this, pnlMain, 0, 0, pnlMain->width(), SelectBarHeight, TAlign::None);
    pnlBottom->hide();
    btnSelect = CreateButton(this, pnlBottom, 128, 1, 104, 32, Tx(u"选择") + QStringLiteral(" (Enter)"), QString(),
                             [this](QObject *) { btnSelectClick(); }, 44, false);
    // Shown with its bar in select mode only: Enter in the grid and the select command act
    // on a shown button, so that Enter after a typed label count does not close the list.
    btnSelect->hide();
    btnMoreOperate = CreateButton(this, pnlBottom, std::max(pnlBottom->width() - 120, 0), 1, 120, 32,
                                  Tx(u"更多") + QStringLiteral("【") + Tx(u"操作") + QStringLiteral("】"), QString(),
                                  [this](QObject *) { SetOperatingControlsVisible(false, true); }, -1, false);
    SetControlAlign(btnMoreOperate, TAlign::Right);
}

void TfrmBaseData::InitRecentSelectedTimeDataSet()
{
    TDataSource *source = nullptr;
    CreateADODataSetWithSource(this, source, dtsRecentSelect);
    std::vector<TFieldDef> defs;
    QStringList expected = KeyFieldNames(*MP);
    expected << SelectDatetimeField;
    for (const QString &name : expected) {
        TFieldDef def;
        def.Name = name;
        def.DataType = name == SelectDatetimeField ? TFieldType::DateTime : TFieldType::WideString;
        def.Size = def.DataType == TFieldType::WideString ? 100 : 0;
        TModuleFieldClass *field = nullptr;
        if (Context().Metadata.Fields.FindModuleField(MP->ModuleNo, 1, name, field)) {
            const TFieldDefSpec spec = MakeFieldDefFromDataType(name, *field);
            if (spec.Type != TFieldType::Unknown) {
                def.DataType = spec.Type;
                def.Size = spec.Size;
            }
        }
        defs.push_back(def);
    }
    // A module whose code names no plain file keeps its recent selections for this run only.
    const QString fileName =
        GetRecentSelectedTimeFileName(RecentLog().Folder(), Context().Call.UserDatabaseCode, MP->ModuleCode);
    if (!fileName.isEmpty() && LoadDataSetFile(*dtsRecentSelect, fileName)) {
        const bool complete = std::all_of(expected.cbegin(), expected.cend(), [this](const QString &name) {
            return dtsRecentSelect->FindField(name) != nullptr;
        });
        if (!complete) {
            QFile::remove(fileName);
            dtsRecentSelect->Close();
        }
    }
    if (!dtsRecentSelect->Active())
        CreateDataSetFromDefs(*dtsRecentSelect, defs);
    const int column = dbgDetail ? dbgDetail->findColumn(SelectDatetimeField) : -1;
    ColumnSelectFiel_Test = column >= 0 ? &dbgDetail->column(column) : nullptr;
    if (ColumnSelectFiel_Test) {
        ColumnSelectFiel_Test->visible = CanSelect;
        dbgDetail->applyColumns();
    }
}

void TfrmBaseData::HideColorSizeButtonWithoutQuantityField()
{
    if (!btnColorSizeGroup || btnColorSizeGroup->isHidden())
        return;
    QString quantityField;
    const bool hasQuantity =
        dtsBaseData && GetColorSizeQuantityField(Context().Metadata, *MP, 1, *dtsBaseData, QString(), quantityField);
    // The matrix is a later screen: without it the button would do nothing.
    if (hasQuantity && BaseDataListSeams().ShowColorSizeQuantityOfRecord)
        return;
    btnColorSizeGroup->hide();
    const int rightEdge = btnColorSizeGroup->x() + btnColorSizeGroup->width();
    const int shift = btnColorSizeGroup->width();
    for (QWidget *control : pnlBaseDataOperatingButton->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (control != btnColorSizeGroup && control != btnHideOperatingControl && control->x() >= rightEdge)
            control->move(control->x() - shift, control->y());
}

// ---- layout ------------------------------------------------------------------------------

void TfrmBaseData::ResizeForm()
{
    if (!pnlMain || !dbgDetail || m_resizing)
        return;
    m_resizing = true;
    const TControlAlignRecordArray entries{{pnlLeft, TAlign::Left},
                                           {pnlSearch, TAlign::Top},
                                           {dbgDetail, TAlign::Client},
                                           {pnlBottom, TAlign::Bottom}};
    ApplyControlAlignments(entries);
    if (pnlSearch && !pnlSearch->isHidden()) {
        FlowLayoutControls(pnlSearch);
        KeepSearchCaptionClear();
    }
    ApplyControlAlignments(entries);
    m_resizing = false;
}

QRect TfrmBaseData::SearchCaptionRect() const
{
    if (!pnlSearch)
        return {};
    // As wide as the longest "last refreshed" text, so that it never grows under a control.
    const QString longest = Tx(u"最后") + QStringLiteral("【") + Tx(u"刷新") + QStringLiteral("】") + Tx(u"：") +
                            QStringLiteral("23 ") + Tx(u"小时") + QStringLiteral(" 59 ") + Tx(u"分钟") +
                            QStringLiteral(" 59 ") + Tx(u"秒") + u' ' + Tx(u"以前");
    const QFontMetrics metrics(pnlSearch->font());
    const int width = std::max(metrics.horizontalAdvance(longest), metrics.horizontalAdvance(pnlSearch->caption())) + 4;
    const int height = metrics.height() + 2;
    return QRect(pnlSearch->width() - width, pnlSearch->height() - height, width, height);
}

void TfrmBaseData::KeepSearchCaptionClear()
{
    // The caption stands at the panel's bottom right; when the flowed controls reach under
    // it (a narrow screen fills every row), the panel takes a line more for it.
    const QRect caption = SearchCaptionRect();
    for (const QWidget *w : pnlSearch->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (!w->isHidden() && w->geometry().intersects(caption)) {
            pnlSearch->resize(pnlSearch->width(), pnlSearch->height() + caption.height());
            return;
        }
}

void TfrmBaseData::ReLocateAndResizePanel()
{
    ResizeForm();
}

void TfrmBaseData::SetOperatingControlsVisible(bool fromSetting, bool value)
{
    if (!MP)
        return;
    if (fromSetting)
        value = TextToBool(ReadModuleRecentValue(MP->ModuleNo, ShowOperatingControlWhileSelectingKey));
    else
        WriteModuleRecentValue(MP->ModuleNo, ShowOperatingControlWhileSelectingKey,
                               value ? QStringLiteral("1") : QStringLiteral("0"));
    if (btnMoreOperate)
        btnMoreOperate->setVisible(!value);
    if (pnlBaseDataOperatingButton)
        pnlBaseDataOperatingButton->setVisible(value);
    if (btnHideOperatingControl)
        btnHideOperatingControl->setVisible(value);
    ResizeForm();
}

// ---- showing and closing -----------------------------------------------------------------

void TfrmBaseData::showEvent(QShowEvent *event)
{
    TfrmBase::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TfrmBaseData::keyPressEvent(QKeyEvent *event)
{
    TfrmBase::keyPressEvent(event);
}

void TfrmBaseData::FormShow()
{
    IsSelected = false;
    if (!MP || !pnlSearch)
        return;
    // Field controls are emptied and preset without their change handlers running.
    for (QObject *child : pnlSearch->children())
        if (HelpContextObject<TModuleFieldClass>(child))
            SetControlValue(child, QString(), false);
    SearchControlSetDefaultValue(false);
    ResizeForm();
    // The first show has just loaded the rows while building the screen: loading a large list
    // twice in a row would double the wait, so only the emptied and preset controls'
    // filter is applied again.
    if (std::exchange(m_rowsFreshFromInit, false))
        EditControlChange();
    else if (SearchAfterShow)
        procSearch();
    if (CanSelect) {
        if (!LastSelected_KeyFieldValue.isEmpty())
            LocateLastSelected();
    } else if (!strBasePrivateKeyFieldValue.isEmpty()) {
        LocateKeyText(strBasePrivateKeyFieldValue);
    }
    InitGoodsSKUPrintButton();
}

QLineEdit *TfrmBaseData::SearchBox() const
{
    if (!pnlSearch)
        return nullptr;
    for (QLineEdit *edit : pnlSearch->findChildren<QLineEdit *>()) {
        // The inner edit of a date or a combo box, a reference box and a read-only one take
        // no typed search.
        QWidget *holder = edit->parentWidget();
        if (qobject_cast<QAbstractSpinBox *>(holder) || qobject_cast<QComboBox *>(holder) ||
            qobject_cast<TButtonEdit *>(edit) || edit->isReadOnly() || !edit->isVisibleTo(pnlSearch) ||
            !edit->isEnabled())
            continue;
        return edit;
    }
    return nullptr;
}

void TfrmBaseData::AfterFormShow(QObject *)
{
    if (!MP || !dbgDetail)
        return;
    if (CanSelect) {
        pnlBottom->show();
        btnSelect->show();
        SetOperatingControlsVisible(true, false);
        TBaseDataRecordSet *cached = nullptr;
        TBaseDataCache *cache = BaseFormCacheOf(Context());
        const bool empty = !cache || !cache->GetCachedBaseDataSet(MP->ModuleNo, cached) || !cached ||
                           !cached->Active() || cached->RecordCount() == 0;
        // Nothing to choose from: the bar is opened so that a record can be added.
        if (empty)
            SetOperatingControlsVisible(false, true);
        ResizeForm();
        // The user picks by typing: the focus goes into the search box, holding what the
        // opener typed already (all of it selected, so that typing replaces it); the grid
        // takes it when the panel has no such box.
        if (QLineEdit *box = SearchBox()) {
            if (!SearchTextOnShow.isEmpty()) {
                box->setText(SearchTextOnShow);
                SearchTextOnShow.clear();
            }
            box->setFocus(Qt::OtherFocusReason);
            box->selectAll();
        } else {
            dbgDetail->setFocus();
        }
        if (const int checked = dbgDetail->findColumn(CheckedFlagField); checked >= 0) {
            for (int i = 0; i < dbgDetail->gridColumnCount(); ++i)
                dbgDetail->column(i).readOnly = i != checked;
            dbgDetail->setReadOnly(false);
            dbgDetail->applyColumns();
        }
        setWindowTitle(Tx(u"选择") + QStringLiteral("【") + TranslateText(MP->ModuleName) + QStringLiteral("】"));
    }
    if (const int column = dbgDetail->findColumn(SelectDatetimeField); column >= 0) {
        ColumnSelectFiel_Test = &dbgDetail->column(column);
        if (ColumnSelectFiel_Test->visible != CanSelect) {
            ColumnSelectFiel_Test->visible = CanSelect;
            dbgDetail->applyColumns();
        }
    }
    if (const int checked = dbgDetail->findColumn(CheckedFlagField); checked >= 0) {
        dbgDetail->column(checked).visible = CanMultiSelect;
        dbgDetail->applyColumns();
    }
    ClearCheckedFlags();
    MaskFinanceFields(Context(), *MP, 1, dtsBaseData, dbgDetail);
    if (MP->ModuleCode == u"frmEmployeeSchedule" && !CanSelect && BaseDataListSeams().ShowEmployeeSchedule)
        BaseDataListSeams().ShowEmployeeSchedule(*this);
    if (IsInventoryModule(MP->ModuleCode)) {
        const QString quantity = QStringLiteral(": 【") + Tx(u"数量") + QStringLiteral("】 ");
        SetHint(dbgDetail, Tx(u"红色字体") + quantity + QStringLiteral("< 【") + Tx(u"库存数量下限") +
                               QStringLiteral("】\r\n") + Tx(u"紫色字体") + quantity + QStringLiteral("> 【") +
                               Tx(u"库存数量上限") + QStringLiteral("】"));
    }
}

namespace {

// Whether a row of the view has its tick set or not set at all. A list just read has every
// row unticked: it is then left as it is, instead of walking ten thousand rows with the
// cursor and telling the grid afterwards that everything may have changed.
bool AnyTickToClear(const TClientDataSet &rows, const TField &flag)
{
    const TColumn &column = rows.Storage().columns[size_t(flag.Index())];
    const TFieldDef &def = rows.FieldDefs()[flag.Index()];
    for (int i = 0, n = rows.ViewCount(); i < n; ++i) {
        const uint32_t row = rows.PhysicalRowAt(i);
        if (column.isNull(row) || TCellValue::toBool(column, row, def))
            return true;
    }
    return false;
}

} // namespace

void TfrmBaseData::ClearCheckedFlags()
{
    TField *checked = dtsBaseData && dtsBaseData->Active() ? dtsBaseData->FindField(CheckedFlagField) : nullptr;
    if (!checked)
        return;
    if (dtsBaseData->State() == TDataSetState::Browse && !AnyTickToClear(*dtsBaseData, *checked))
        return;
    const TBookmark place = dtsBaseData->GetBookmark();
    // The rows are walked without the grid following or the after-scroll handler running.
    TDataSetNotifyEvent afterScroll;
    SaveAndClearAfterScroll(*dtsBaseData, afterScroll);
    dtsBaseData->DisableControls();
    for (dtsBaseData->First(); !dtsBaseData->Eof(); dtsBaseData->Next())
        if (checked->IsNull() || checked->AsBoolean()) {
            dtsBaseData->Edit();
            checked->SetAsBoolean(false);
            dtsBaseData->Post();
        }
    if (dtsBaseData->BookmarkValid(place))
        dtsBaseData->GotoBookmark(place);
    dtsBaseData->EnableControls();
    dtsBaseData->AfterScroll = afterScroll;
}

bool TfrmBaseData::LocateKeyText(const QString &keyText)
{
    if (!MP || !dtsBaseData || !dtsBaseData->Active() || keyText.isEmpty())
        return false;
    const QStringList fields = KeyFieldNames(*MP);
    const QStringList values = keyText.split(u',');
    if (fields.isEmpty() || fields.size() != values.size())
        return false;
    QVariantList keyValues;
    for (const QString &v : values)
        keyValues << v;
    try {
        return dtsBaseData->Locate(fields.join(u';'), keyValues);
    } catch (const std::exception &) {
        return false;
    }
}

void TfrmBaseData::OpenRecord(const QString &keyValue)
{
    strBasePrivateKeyFieldValue = keyValue;
    if (FormIsInitialized)
        LocateKeyText(keyValue);
}

void TfrmBaseData::FormDestroy()
{
    if (m_formDestroyed)
        return;
    m_formDestroyed = true;
    if (m_periodicAdded)
        Context().PeriodicProcedures.Remove(this);
    try {
        GroupIndexList.clear();
        if (!MP)
            return;
        if (pnlLeft && !pnlLeft->isHidden())
            WriteModuleRecentValue(MP->ModuleNo, TypePanelWidthKey, QString::number(pnlLeft->width()));
        WriteModuleFieldRecentValue(MP->ModuleNo, 1, LastSelectedKeyFieldValueKey, LastSelected_KeyFieldValue);
        if (dbgDetail) {
            std::vector<TGridColumnInfo> columns;
            for (int i = 0; i < dbgDetail->gridColumnCount(); ++i) {
                const TColumnEh &c = dbgDetail->columns()[i];
                const int field = dbgDetail->fieldIndexOfColumn(i);
                columns.push_back({c.fieldName, c.visible, field >= 0 ? dbgDetail->columnWidth(field) : c.width});
            }
            SaveGridColumnWidths(MP->ModuleNo, 1, &columns);
        }
    } catch (...) {
        // Settings are a convenience: a screen always closes.
    }
}

bool TfrmBaseData::ResetTemplate(const QString &templateFile)
{
    const int labelKind = !MP                                         ? 0
                          : MP->ModuleCode == u"frmGoodsSKU"        ? GoodsSKULabelKind
                          : MP->ModuleCode == u"frmGoodsUniqueCode" ? GoodsUniqueCodeLabelKind
                                                                    : 0;
    if (!labelKind)
        return TfrmBase::ResetTemplate(templateFile);
    QDir().mkpath(QFileInfo(templateFile).absolutePath());
    return CreateGoodsSKUExcelTemplate(templateFile, labelKind);
}

bool TfrmBaseData::HasEditScreen() const
{
    // The records of a redirected list are edited in the other module's edit screen.
    const QString editForm = EditInModuleCode.isEmpty() ? EditModuleCode : EditInModuleCode + QStringLiteral("Edit");
    if (editForm.isEmpty())
        return false;
    if (Context().Forms)
        return Context().Forms->HasScreen(editForm);
    const QString className = QLatin1Char('T') + editForm;
    return Context().FormFactory && Context().FormFactory->IsRegistered(className) &&
           !Context().FormFactory->IsPlaceholder(className);
}

// ---- label printing ----------------------------------------------------------------------

void TfrmBaseData::InitGoodsSKUPrintButton()
{
    if (!MP || (MP->ModuleCode != u"frmGoodsSKU" && MP->ModuleCode != u"frmGoodsUniqueCode"))
        return;
    if (UseOutterDataset && OutterDataset) {
        if (btnSearch)
            btnSearch->hide();
        if (pnlSearch)
            pnlSearch->hide();
        CopyRowsForLabelPrinting(*OutterDataset, *dtsBaseData);
        // The list's own columns that the outer rows lack (codes and names of the goods,
        // colour and size) are read from the rows' keys, as after any loading of the list.
        TBaseDataCache *cache = BaseFormCacheOf(Context());
        if (cache && dtsBaseData->Active() && !dtsBaseData->IsEmpty()) {
            TReferenceFiller(*cache).FillDataSetReferenceFields(*MP, 1, *dtsBaseData);
            dtsBaseData->First();
        }
        ResizeForm();
    }
    if (btnPrint && !btnPrint->dropDownMenu())
        btnPrint->setDropDownMenu(CreatePrintTemplateMenu(*this));
}

namespace {

// How many labels a quantity asks for: the nearest whole number, halves away from zero
// (2.5 pieces print 3 labels), read exactly from the four-decimal value and held within
// the range of a whole-number field. Without a quantity there is nothing to print.
int LabelCountOfQuantity(const TField *quantity)
{
    if (!quantity || quantity->IsNull())
        return 0;
    const int64_t raw = quantity->AsCurrency().raw;
    const int64_t half = TCurrency::Scale / 2;
    // Whole part and remainder first, so that no value near the ends of the range overflows.
    int64_t whole = raw / TCurrency::Scale;
    const int64_t rest = raw % TCurrency::Scale;
    if (rest >= half)
        ++whole;
    else if (rest <= -half)
        --whole;
    return int(std::clamp<int64_t>(whole, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

} // namespace

void CopyRowsForLabelPrinting(TClientDataSet &source, TClientDataSet &target)
{
    // Whatever the source holds, the list shows nothing else: rows it had before (the
    // module's own) would otherwise be taken for the order's.
    if (target.Active())
        target.EmptyDataSet();
    if (!source.Active())
        return;
    if (!target.Active()) {
        // A list that never searched takes the outer rows' columns and the label count.
        std::vector<TFieldDef> defs;
        for (int i = 0; i < source.FieldCount(); ++i) {
            TFieldDef def;
            AddFieldDefFromField(def, source.Fields(i));
            defs.push_back(def);
        }
        if (!source.FindField(PrintingCountField)) {
            TFieldDef count;
            count.Name = PrintingCountField;
            count.DataType = TFieldType::Integer;
            defs.push_back(count);
        }
        CreateDataSetFromDefs(target, defs);
    }
    TField *count = target.FindField(PrintingCountField);
    const TField *quantity = source.FindField(QStringLiteral("Quantity"));
    source.CheckBrowseMode();
    {
        // The source is another screen's rows: its grid neither follows the walk nor loses
        // its current row, and neither list reacts to every row passed.
        TQuietScope quietSource(source, TQuietScope::ReturnToRecord);
        TQuietScope quietTarget(target);
        for (source.First(); !source.Eof(); source.Next()) {
            target.Append();
            CopyRecordFields(source, target);
            if (count) {
                target.Edit();
                count->SetAsInteger(LabelCountOfQuantity(quantity));
                target.Post();
            }
        }
    }
    target.First();
}

QString GetRecentSelectedTimeFileName(const QString &dataRoot, qint64 accountSetCode, const QString &moduleCode)
{
    if (!IsPlainFileStem(moduleCode) || accountSetCode <= 0)
        return {};
    return QDir(dataRoot).filePath(QStringLiteral("RecentSelectedTime/") + QString::number(accountSetCode) + u'/' +
                                   moduleCode + QStringLiteral(".dataset"));
}

void RegisterBaseDataListScreens(TModuleFormFactory &factory)
{
    factory.RegisterClass(
        QStringLiteral("TfrmBaseData"),
        [](TAppContext &context, const QString &className) -> TModuleForm * {
            return new TfrmBaseData(context, className);
        },
        {QStringLiteral("TfrmBase")});
}
