/*
 * Wires the base-data list's detail grid to its form. InstallGridHandlers binds the module's cell
 * paint rules, with services for server and computer time, group numbers and cache lookups, and
 * routes clicks, double-clicks, keys and context-menu requests to the form's handlers. A click
 * runs RunCellClickAction, which may start a partner payment order or open employee rights. A
 * double-click runs RunDefaultGridAction, which tries each action in a fixed order and stops at
 * the first that applies, ending with edit. ShowGridContextPopup fills one shared list from the
 * operating bar and the font-size buttons.
 */
#include "basedata/basedatacellpaint.h"
#include "basedata/basedatalistform.h"
#include "basedata/basedatalistseams.h"
#include "basedata/datarow.h"
#include "foundation/programclock.h"
#include "foundation/widgets/controlhelpers.h"
#include "foundation/widgets/messageroutines.h"
#include "foundation/widgets/webtools.h"
#include "metadata/cache/basedatacache.h"
#include "metadata/cache/basedatascreens.h"
#include "metadata/cache/referenceediting.h"
#include "metadata/core/modulemetadata.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/stringlist.h"
#include "platform/widgets/application.h"
#include "platform/widgets/button.h"
#include "platform/widgets/controlprops.h"
#include "platform/widgets/dbgrideh.h"
#include "platform/widgets/gridheader.h"
#include "platform/widgets/panel.h"
#include "shell/appcontext.h"
#include "shell/baseform/baseformservices.h"
#include "shell/common/commoncontrols.h"
#include "shell/grids/generaldbgridobject.h"
#include "shell/layout/layouthelpers.h"
#include "shell/mainwindow/moduleforms.h"
#include "shell/rights/usermoduleeditor.h"

#include <QHeaderView>
#include <algorithm>

// The grid's painting and cell actions: the paint rules bound to the list's module, the
// clickable unfinished amount and operation-right cells, the default action of a
// double-click, Enter as the select command and the grid's pop-up.

TBaseDataListSeams &BaseDataListSeams()
{
    // A function-local static is built on the first call and shared by every caller after that, so
    // entries installed once are seen by all later readers.
    static TBaseDataListSeams seams;
    return seams;
}

namespace {

// Compares against a Latin-1 literal ignoring case, so "url" and "URL" match.
bool sameText(const QString &a, const char *b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// The one list the shared pop-up reads while it shows (one pop-up at a time).
TStringList &gridPopupEntries()
{
    static TStringList list;
    return list;
}

// The bar's buttons in their order on the bar, left to right.
QList<TButton *> operatingBarButtons(QWidget *bar)
{
    QList<TButton *> buttons;
    if (!bar)
        return buttons;
    // Only direct children that are TButton count; any other widget on the bar is ignored.
    for (QObject *child : bar->children())
        if (auto *b = qobject_cast<TButton *>(child))
            buttons << b;
    // Sorting by x gives the order seen on screen; stable_sort keeps child order for buttons that
    // share an x.
    std::stable_sort(buttons.begin(), buttons.end(), [](const TButton *a, const TButton *b) { return a->x() < b->x(); });
    return buttons;
}

} // namespace

void TfrmBaseData::InstallGridHandlers()
{
    // With no grid or no module metadata there is nothing to paint or route, so no handler is
    // connected.
    if (!dbgDetail || !MP)
        return;
    // The cache lambdas below capture this context pointer rather than the form.
    TAppContext *context = &Context();
    TBaseDataPaintServices services;
    services.serverNow = [] { return ServerDateTime(); };
    services.computerNow = [] { return DateServices().ComputerNow(); };
    // A key missing from GroupIndexList gives group 0.
    services.groupNumber = [this](const QString &keyText) { return GroupIndexList.value(keyText, 0); };
    services.groupNumberOfRow = [this](const TDataRow &row) {
        return GroupIndexList.valueAt(row.dataSet(), row.viewPos());
    };
    services.cachedBaseDataSet = [context](int32_t moduleNo) -> const TClientDataSet * {
        TBaseDataCache *cache = BaseFormCacheOf(*context);
        TBaseDataRecordSet *dataSet = nullptr;
        // Null when there is no cache or the module's data set is not cached.
        return cache && cache->GetCachedBaseDataSet(moduleNo, dataSet) ? dataSet : nullptr;
    };
    services.goodsShelfLife = [context](const QString &goodsNo) {
        TBaseDataCache *cache = BaseFormCacheOf(*context);
        const int32_t goodsModule = context->Metadata.Modules.GetModuleNoByCode(QStringLiteral("frmGoods"));
        // Shelf life is 0 when the cache, the goods module or the goods number is missing; a
        // stored value that is not a number also gives 0 through toInt.
        if (!cache || goodsModule <= 0 || goodsNo.isEmpty())
            return 0;
        return cache->CachedFieldValue(goodsModule, goodsNo, QStringLiteral("ShelfLifeDays")).toInt();
    };
    // Select mode is read per cell: the picker switches it after the screen was built.
    InstallBaseDataCellPaint(dbgDetail, Context().Metadata, *MP, [this] { return CanSelect; }, std::move(services));

    // Maps a model column to its grid column's field name. A column the grid does not show gives
    // an empty name, which no click action matches.
    const auto fieldOfModelColumn = [this](int modelColumn) {
        const int column = dbgDetail->gridColumnOfField(modelColumn);
        return column >= 0 ? dbgDetail->columns().at(column).fieldName : QString();
    };
    connectGuarded(dbgDetail, &QAbstractItemView::clicked, this, [this, fieldOfModelColumn](const QModelIndex &index) {
        dbgDetailCellClick(fieldOfModelColumn(index.column()));
    });
    connectGuarded(dbgDetail, &QAbstractItemView::doubleClicked, this,
                   [this](const QModelIndex &) { dbgDetailDblClick(); });
    SetOnKeyDown(dbgDetail, [this](QObject *, int &key, Qt::KeyboardModifiers shift) {
        // This is decided before dbgDetailKeyDown, which may click btnSelect, so swallowing the
        // key depends on the button's state at the moment of the key press.
        const bool selects = (key == Qt::Key_Return || key == Qt::Key_Enter) && btnSelect &&
                             IsControlVisibleEnabled(btnSelect);
        dbgDetailKeyDown(key, shift);
        // The chosen row closes the picker: the key goes no further.
        if (selects)
            key = 0;
    });
    // The grid's own menu never shows; the titles take the same pop-up as the cells.
    const auto popup = [this](const QPoint &globalPosition) {
        // ShowGridContextPopup always sets handled to true, and this caller does not read it.
        bool handled = false;
        ShowGridContextPopup(globalPosition, handled);
    };
    dbgDetail->setContextMenuPolicy(Qt::CustomContextMenu);
    connectGuarded(dbgDetail, &QWidget::customContextMenuRequested, this, [this, popup](const QPoint &at) {
        // The request position is in viewport coordinates; it is mapped to global coordinates, and
        // ShowGridContextPopup maps it back onto the grid.
        popup(dbgDetail->viewport()->mapToGlobal(at));
    });
    if (QHeaderView *header = dbgDetail->horizontalHeader()) {
        header->setContextMenuPolicy(Qt::CustomContextMenu);
        // The header maps through its own viewport, so a right-click on a title reaches the pop-up
        // at the right screen point.
        connectGuarded(header, &QWidget::customContextMenuRequested, this,
                       [header, popup](const QPoint &at) { popup(header->viewport()->mapToGlobal(at)); });
    }
}

QString TfrmBaseData::GridSelectedFieldName() const
{
    if (!dbgDetail)
        return {};
    // Uses the current index rather than the point under the mouse, so the selected field follows
    // both keyboard and click focus.
    const QModelIndex index = dbgDetail->currentIndex();
    const int column = index.isValid() ? dbgDetail->gridColumnOfField(index.column()) : -1;
    return column >= 0 ? dbgDetail->columns().at(column).fieldName : QString();
}

bool TfrmBaseData::CellTakesTyping(const QString &fieldName) const
{
    // A cell takes typing only when the grid as a whole is editable and the field has a grid
    // column that is not read-only. A name with no column gives false.
    if (!dbgDetail || fieldName.isEmpty() || dbgDetail->isReadOnly() ||
        dbgDetail->editTriggers() == QAbstractItemView::NoEditTriggers)
        return false;
    const int column = dbgDetail->findColumn(fieldName);
    return column >= 0 && !dbgDetail->columns().at(column).readOnly;
}

bool TfrmBaseData::IsOperationRightLinkCell(const QString &fieldName) const
{
    // Tested against the current row; an inactive or empty data set never has a link cell.
    return MP && dtsBaseData && dtsBaseData->Active() && !dtsBaseData->IsEmpty() &&
           ::IsOperationRightLinkCell(*MP, TDataRow(*dtsBaseData), fieldName);
}

void TfrmBaseData::dbgDetailCellClick(const QString &fieldName)
{
    // The action that RunCellClickAction reports is not used here.
    RunCellClickAction(fieldName);
}

TfrmBaseData::TGridAction TfrmBaseData::RunCellClickAction(const QString &fieldName)
{
    if (!MP || !dtsBaseData || !dtsBaseData->Active() || dtsBaseData->IsEmpty())
        return TGridAction::None;
    // Field names are compared ignoring case. An empty UnFinishAmountField turns this branch off.
    if (!MP->UnFinishAmountField.isEmpty() && fieldName.compare(MP->UnFinishAmountField, Qt::CaseInsensitive) == 0) {
        const TField *amount = dtsBaseData->FindField(fieldName);
        // A null or zero unfinished amount leaves nothing to pay, so the click does nothing.
        if (!amount || amount->IsNull() || amount->AsFloat() == 0)
            return TGridAction::None;
        const TModuleMetadata &md = Context().Metadata;
        // Only the supplier and customer lists have a payment module; every other module gets null
        // and the click does nothing.
        const TModuleClass *payment = MP->ModuleCode == QLatin1String("frmSupplier")   ? md.PayToSupplierOrderModule
                                      : MP->ModuleCode == QLatin1String("frmCustomer") ? md.CustomerPayOrderModule
                                                                                        : nullptr;
        const auto &start = BaseDataListSeams().AddPaymentOrderForPartner;
        // No payment order starts in select mode or when no seam is installed.
        if (!payment || CanSelect || !start)
            return TGridAction::None;
        const TField *key = dtsBaseData->FindField(MP->PrimaryKeyField);
        if (!key || key->IsNull())
            return TGridAction::None;
        // The key text is parsed as a number: "1024" gives partner key 1024, and text that is not
        // a number gives 0.
        start(Context(), *payment, int(key->AsString().toLongLong()));
        return TGridAction::PaymentOrder;
    }
    // Employee rights also stay closed in select mode.
    if (!CanSelect && IsOperationRightLinkCell(fieldName)) {
        btnfrmEmployeeModuleOperationRightClick();
        return TGridAction::EmployeeRights;
    }
    return TGridAction::None;
}

void TfrmBaseData::dbgDetailDblClick()
{
    // A double-click and the default action share a single path.
    DoDefaultGridAction();
}

void TfrmBaseData::DoDefaultGridAction()
{
    RunDefaultGridAction();
}

TfrmBaseData::TGridAction TfrmBaseData::RunDefaultGridAction()
{
    // In select mode a double-click chooses the row whenever the select button is not hidden,
    // ahead of every other action.
    if (CanSelect && btnSelect && !btnSelect->isHidden()) {
        btnSelectClick();
        return TGridAction::Select;
    }
    if (!MP)
        return TGridAction::None;
    TAppContext &context = Context();
    const TModuleMetadata &md = context.Metadata;
    // The action depends on the current cell's field. A double-click on a URL cell opens the
    // address, while one on a plain cell ends by editing the record.
    const QString fieldName = GridSelectedFieldName();
    // A cell that takes typing is input of the list (the label count of the SKU list): the
    // double-click edits the cell, and no record opens to take the keys meant for it.
    if (CellTakesTyping(fieldName))
        return TGridAction::EditCell;
    // Looks up the field's metadata in table 1 of the module. An empty name or an unknown field
    // gives null, which skips the URL, report and referenced-record actions.
    const TModuleFieldClass *field = fieldName.isEmpty() ? nullptr : md.Fields.GetModuleField(MP->ModuleNo, 1, fieldName);
    const bool hasRow = dtsBaseData && dtsBaseData->Active() && !dtsBaseData->IsEmpty();
    if (field && hasRow) {
        // Web addresses only; an empty or refused one falls through to the next action.
        if (sameText(field->FieldUseTypeCode, "Url")) {
            const TField *cell = dtsBaseData->FindField(fieldName);
            // The address is trimmed first. If OpenURL returns false, the later actions still run.
            if (cell && OpenURL(cell->AsString().trimmed()))
                return TGridAction::OpenUrl;
        }
        // The report is not offered while its module has only a placeholder screen.
        const auto &report = BaseDataListSeams().OpenWarehouseReportForGoods;
        const QString reportCode = QStringLiteral("frmReportWarehouse");
        // The report is pending when its module exists in metadata but no screen is registered for
        // it. Without Forms it is never pending.
        const bool reportPending = context.Forms && md.Modules.GetModuleByCode(reportCode) &&
                                   !context.Forms->HasScreen(reportCode);
        // Only the inventory list opens the report, and only when that seam is installed.
        if (MP->ModuleCode == QLatin1String("frmInventory") && report && !reportPending) {
            const TDataRow row(*dtsBaseData);
            const TModuleFieldClass *warehouse =
                MP->WarehouseNoField.isEmpty()
                    ? nullptr
                    : md.Fields.GetModuleFieldByKeyFieldName(MP->ModuleNo, 1, MP->WarehouseNoField);
            const TModuleFieldClass *goods = md.Fields.GetModuleField(MP->ModuleNo, 1, QStringLiteral("GoodsName"));
            // Missing warehouse or goods metadata gives number 0 and an empty name; key text such
            // as "7" gives 7.
            const int warehouseNo = warehouse ? int(row.text(warehouse->KeyFieldName).toLongLong()) : 0;
            const QString warehouseName = warehouse ? row.text(warehouse->FieldName) : QString();
            const int goodsNo = goods ? int(row.text(goods->KeyFieldName).toLongLong()) : 0;
            report(context, warehouseNo, warehouseName, goodsNo, row.text(QStringLiteral("GoodsName")));
            return TGridAction::WarehouseReport;
        }
    }
    // Reached only when no earlier action returned, for example on a list other than inventory or
    // when the URL did not open.
    if (btnColorSizeGroup && IsControlVisibleEnabled(btnColorSizeGroup)) {
        btnColorSizeGroupClick();
        return TGridAction::ColorSize;
    }
    if (field && hasRow) {
        // A referenced record opens in view mode through the record launcher's screens.
        TBaseDataCache *cache = BaseFormCacheOf(context);
        if (cache && context.BaseDataScreens) {
            TShellDataServices *rights = context.DataServices.get();
            // Access is granted when there are no data services; otherwise each referenced
            // module's right is checked by its code.
            TReferenceEditing editing(*cache, context.BaseDataScreens.get(), [rights](const QString &moduleCode) {
                return !rights || rights->CheckModuleAccessRight(moduleCode);
            });
            // A false result lets the double-click fall through to editing the record.
            if (editing.OpenReferencedRecord(*dtsBaseData, MP->ModuleNo, 1, fieldName))
                return TGridAction::ReferencedRecord;
        }
    }
    // The fallback for every case above that did not return, including a list with no current
    // field.
    btnEditClick();
    return TGridAction::Edit;
}

void TfrmBaseData::dbgDetailKeyDown(int key, Qt::KeyboardModifiers)
{
    // Return or Enter clicks the select button only while it is visible and enabled; every other
    // key does nothing here.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && btnSelect && IsControlVisibleEnabled(btnSelect))
        btnSelect->click();
}

void TfrmBaseData::ShowGridContextPopup(const QPoint &globalPosition, bool &handled)
{
    // Set before any check, so the request counts as handled even when there is no grid.
    handled = true;
    if (!dbgDetail)
        return;
    TCommonControls *common = CommonControls();
    const QString selected = GridSelectedFieldName();
    // On the check-mark column the pop-up offers the shared grid-select buttons instead, each
    // tagged with this grid and the column's index.
    if (sameText(selected, "CheckedFlag") && common) {
        TStringList &buttons = common->GridSelectButtonList;
        const int column = dbgDetail->findColumn(selected);
        for (QObject *b : PopupButtonObjects(&buttons))
            SetGridColumnTag(b, dbgDetail, column);
        ShowPopupButtonList(&buttons);
        return;
    }
    // When user-name editing is available, a field-editing pop-up at the clicked point comes
    // first, and a true result ends the request here.
    if (MP && UserNameEditingAvailable(Context()) &&
        PopupEditUserFieldAtCell(Context(), MP->ModuleNo, 1, dbgDetail, dbgDetail->mapFromGlobal(globalPosition)))
        return;
    TStringList &entries = gridPopupEntries();
    // The shared list is emptied each time, so entries from an earlier pop-up never remain.
    entries.Clear();
    // A hidden bar (select mode) offers none of its buttons.
    if (pnlBaseDataOperatingButton && !pnlBaseDataOperatingButton->isHidden())
        for (TButton *b : operatingBarButtons(pnlBaseDataOperatingButton))
            if (IsControlVisibleEnabled(b))
                entries.AddObject(b->text(), b);
    if (common) {
        // The font-size buttons are tagged with this grid as their owner and listed after the
        // bar's buttons.
        SetPopupOwnerTag(dbgDetail, &common->FontSizeButtonList);
        for (QObject *b : PopupButtonObjects(&common->FontSizeButtonList))
            if (auto *button = qobject_cast<TButton *>(b))
                entries.AddObject(button->text(), button);
    }
    ShowPopupButtonList(&entries);
}
