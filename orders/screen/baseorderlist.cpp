#include "orders/screen/baseorderform.h"
#include "orders/editing/clientpaymentorder.h"
#include "orders/editing/orderfieldrules.h"

#include "foundation/datasetfunctions.h"
#include "platform/rpc/rpcconnection.h"
#include "foundation/numberfunctions.h"
#include "foundation/sqlfunctions.h"
#include "foundation/widgets/controlhelpers.h"
#include "foundation/widgets/messageroutines.h"
#include "metadata/cache/basedatacache.h"
#include "metadata/cache/moduledataloader.h"
#include "metadata/cache/referencefiller.h"
#include "metadata/core/approvalfieldlists.h"
#include "metadata/core/moduleclass.h"
#include "metadata/core/modulefieldregistry.h"
#include "metadata/core/moduleroles.h"
#include "metadata/core/recordview.h"
#include "orders/screen/clientorder.h"
#include "orders/approvals/orderauditsteps.h"
#include "orders/screen/orderbuilders.h"
#include "orders/screen/ordercellpaint.h"
#include "orders/screen/orderworkflowhooks.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/recordset.h"
#include "platform/longwork.h"
#include "platform/widgets/application.h"
#include "platform/widgets/button.h"
#include "platform/widgets/color.h"
#include "platform/widgets/comboboxeh.h"
#include "platform/widgets/controlprops.h"
#include "platform/widgets/dbgrideh.h"
#include "platform/widgets/panel.h"
#include "server/moduledatacalls.h"
#include "server/ordercalls.h"
#include "shell/appcontext.h"
#include "shell/baseform/baseformservices.h"
#include "shell/grids/gridcolumnvisibility.h"
#include "shell/search/fieldcontrolroutines.h"
#include "shell/search/searchcondition.h"
#include "shell/shelltext.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <climits>

// The order list, its local filter, opening one order, navigation and the set-up after each
// load.

namespace {

const QString OrderNoField = QStringLiteral("OrderNo");

// A set's rows handed to another set that controls and grids are bound to: the target takes
// structure and rows, keeps its own filter and events, and tells its views once.
void TakeRowsOf(const TClientDataSet &source, TClientDataSet &target)
{
    if (!source.Active()) {
        target.Close();
        return;
    }
    TDataSetStorage rows = source.Storage();
    target.LoadStorage(std::move(rows));
}

// A set an order is read into before the screen's own sets take its rows: it hands its rows
// over instead of a copy of them (a copy of a thousand detail rows cost as much as a fifth
// of decoding them), and is closed after.
class TLoadedRows final : public TClientDataSet {
public:
    void HandRowsTo(TClientDataSet &target)
    {
        if (!Active()) {
            target.Close();
            return;
        }
        TDataSetStorage rows = std::move(m_storage);
        Close();
        target.LoadStorage(std::move(rows));
    }
};

// The control of a field on the form shows the audit state: red on pink when audited.
void ShowAuditFlagState(QWidget *control, bool audited)
{
    if (!control)
        return;
    QPalette pal = control->palette();
    const QColor font = audited ? ToQColor(TColors::Red) : ToQColor(TColors::Window);
    const QColor back = audited ? ToQColor(TColor(0xC8C8FF)) : ToQColor(TColors::BtnFace);
    pal.setColor(QPalette::WindowText, font);
    pal.setColor(QPalette::Text, font);
    pal.setColor(QPalette::ButtonText, font);
    pal.setColor(QPalette::Window, back);
    pal.setColor(QPalette::Base, back);
    pal.setColor(QPalette::Button, back);
    control->setPalette(pal);
    control->setAutoFillBackground(true);
}

// The shortcut part of a caption kept across reloads: from its last "(" on (the whole caption
// when it has none).
QString CaptionSuffix(const QString &caption)
{
    const qsizetype open = caption.lastIndexOf(u'(');
    return open < 0 ? caption : caption.mid(open);
}

} // namespace

// A report that several order modules share (a delivery and its return) holds the orders of
// all of them, each row carrying its module's number. The order screen lists its own
// module's orders only: a row of another module would open, by its number, another order or
// none, and its parent number would stand under this module's parent caption.
QString OwnModuleListCondition(const TModuleFieldRegistry &fields, const TModuleClass &module,
                               const TModuleClass &list)
{
    if (list.ModuleNo == module.ModuleNo)
        return {};
    const TModuleFieldClass *moduleName = fields.GetModuleField(list.ModuleNo, 1, QStringLiteral("ModuleName"));
    static const QRegularExpression plainName(QStringLiteral("^[A-Za-z0-9_]+$"));
    if (!moduleName || !plainName.match(moduleName->KeyFieldName).hasMatch())
        return {};
    const QString alias = moduleName->KeyFieldNameTableAlias;
    return (alias.isEmpty() ? QString() : alias + u'.') + moduleName->KeyFieldName + u'=' +
           QString::number(module.ModuleNo);
}

// ---- the list ------------------------------------------------------------------------------

void TfrmBaseOrder::btnSearchOrderListClick()
{
    if (!OrderListModule || !dtsOrderList)
        return;
    TAppContext &context = Context();
    TBaseDataCache *cache = BaseFormCacheOf(context);
    if (!cache)
        return;
    const TModuleFieldRegistry &fields = context.Metadata.Fields;
    // A value its field cannot hold would be compared as text by the database: it is refused
    // here, once, and the rows listed stay.
    if (dtsOrderList->Active()) {
        const QList<QWidget *> unfit =
            FindUnfitSearchControls(fields, *OrderListModule, pnlOrderListSearchControl, *dtsOrderList);
        if (!unfit.isEmpty()) {
            QStringList lines;
            for (QWidget *control : unfit) {
                MarkUnfitSearchControl(control, true);
                TModuleFieldClass *field = nullptr;
                const QString caption =
                    GetControlModuleField(control, field) && field ? TranslateText(field->FieldCaption) : QString();
                lines << caption + QStringLiteral("【") + ControlCaption(control) + QStringLiteral("】：") +
                             Tx(u"该数据是无效的。");
            }
            ShowHintMessage(lines.join(LineSeparator));
            return;
        }
    }
    // From the click to the painted list: a long search shows a window within a second.
    TLongWorkScope longWork(Tx(u"加载") + QStringLiteral("【") + TranslateText(OrderListModule->ModuleName) +
                            QStringLiteral("】..."));
    QString condition, description;
    BuildSearchCondition(fields, *OrderListModule, pnlOrderListSearchControl, condition, nullptr, description);
    if (MP)
        condition = AddCondition(condition, OwnModuleListCondition(fields, *MP, *OrderListModule));
    const bool oneRowPerDetail = ckbOrderListShowDetail && ckbOrderListShowDetail->isChecked();
    const QString groupBy = oneRowPerDetail ? QString() : OrderNoField;
    if (!TModuleDataLoader(*cache).FetchModuleDataAndRefData(*dtsOrderList, OrderListModule->ModuleNo, condition,
                                                             groupBy, QString(), QString()) ||
        !dtsOrderList->Active())
        return;
    LongWorkCheckpoint();
    QString emptyFields;
    TReferenceFiller(*cache).FillDataSetReferenceFieldsAndList(*OrderListModule, 1, *dtsOrderList, emptyFields);
    LongWorkCheckpoint();
    if (dbgOrderList) {
        SetGridColumnsVisibility(context, *OrderListModule, 1, dbgOrderList, emptyFields, false);
        // The window of a long search goes only once the rows show.
        if (LongWorkTold() && dbgOrderList->isVisible())
            dbgOrderList->repaint();
    }
}

void TfrmBaseOrder::SearchControlChange(QObject *)
{
    if (!OrderListModule || !dtsOrderList || !dtsOrderList->Active())
        return;
    const TModuleFieldRegistry &fields = Context().Metadata.Fields;
    // A value that cannot be one of its field (a letter typed into a number) leaves its control
    // out of the filter while it stands, marked, so typing never stops at a message.
    const QList<QWidget *> unfit =
        FindUnfitSearchControls(fields, *OrderListModule, pnlOrderListSearchControl, *dtsOrderList);
    if (pnlOrderListSearchControl)
        for (QWidget *control : pnlOrderListSearchControl->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            MarkUnfitSearchControl(control, unfit.contains(control));
    QString condition, description;
    BuildSearchConditionExcept(fields, *OrderListModule, pnlOrderListSearchControl, condition, dtsOrderList,
                               description, unfit);
    if (!dtsOrderList->FilterOptions().testFlag(TFilterOption::CaseInsensitive))
        dtsOrderList->SetFilterOptions(dtsOrderList->FilterOptions() | TFilterOption::CaseInsensitive);
    SetDataSetFilter(*dtsOrderList, condition);
}

void TfrmBaseOrder::dbgOrderListDblClick()
{
    if (!dbgOrderList || !dtsOrderList || !dtsOrderList->Active() || dtsOrderList->IsEmpty())
        return;
    const QModelIndex index = dbgOrderList->currentIndex();
    const int column = index.isValid() ? dbgOrderList->gridColumnOfField(index.column()) : -1;
    const QString fieldName = column >= 0 ? dbgOrderList->columns().at(column).fieldName : QString();
    if (OrderListModule && !fieldName.isEmpty()) {
        const TModuleFieldClass *field =
            Context().Metadata.Fields.GetModuleField(OrderListModule->ModuleNo, 1, fieldName);
        if (field && OpenOrderFromGridRow(Context(), *dtsOrderList, *field))
            return;
    }
    const TField *orderNo = dtsOrderList->FindField(OrderNoField);
    SwitchPageAndOpenOrderNo(orderNo ? orderNo->AsString() : QString());
}

void TfrmBaseOrder::dbgOrderListDrawColumnCell(TDBGridEh *grid, const TGridCellPaintArgs &cell,
                                               TGridCellPaint &paint)
{
    DrawOrderListCell(*this, grid, cell, paint);
}

// ---- opening one order ---------------------------------------------------------------------

void TfrmBaseOrder::OpenOrderNo(const QString &strOrderNo)
{
    if (!MP || !dtsMain || !dtsDetail)
        return;
    TBaseDataCache *cache = BaseFormCacheOf(Context());
    if (!cache)
        return;
    QElapsedTimer clock;
    clock.start();
    // The order is read into sets of its own: only a whole answer replaces what the screen
    // shows, so a lost connection or a damaged reply leaves the open order, its edits and the
    // editing state as they were.
    TLoadedRows master, detail, steps;
    bool loaded = false;
    try {
        loaded = TModuleDataLoader(*cache).FetchOrderModuleDataAndRefData(master, detail, steps, MP->ModuleNo,
                                                                          StrToInt64Zero(strOrderNo));
    } catch (const TRpcCallRecorded &) {
        throw; // noted to be sent with others (server/servercallbatch.h): no failure
    } catch (...) {
        ReportException(std::current_exception());
        return;
    }
    if (!loaded || !master.Active() || !detail.Active())
        return;
    if (dtsMain->Active())
        dtsMain->CheckBrowseMode();
    if (dtsDetail->Active())
        dtsDetail->CheckBrowseMode();
    // Another order, or the same one again (Cancel), replaces what a lost save kept.
    DropKeptOrderSave();
    ReopenAfterSaveFailed = false;
    master.HandRowsTo(*dtsMain);
    detail.HandRowsTo(*dtsDetail);
    if (DatasetProcedure)
        steps.HandRowsTo(*DatasetProcedure);
    AfterOpenOrder();
    AfterOpenOrderDetail();
    if (InDevelopmentMode() && btnRefresh)
        btnRefresh->setText(TCurrency::fromRaw(clock.elapsed() * 10).toString());
}

void TfrmBaseOrder::AfterOpenOrder()
{
    if (!MP || !dtsMain)
        return;
    TAppContext &context = Context();
    TBaseDataCache *cache = BaseFormCacheOf(context);
    // 1. The master as loaded, unlogged.
    dtsMain->SetLogChanges(false);
    MainOriginalData.Keep(*dtsMain);
    // 2. The key of the open order.
    const bool hasOrder = dtsMain->Active() && !dtsMain->IsEmpty();
    const TField *orderNo = hasOrder ? dtsMain->FindField(OrderNoField) : nullptr;
    strBasePrivateKeyFieldValue = orderNo ? orderNo->AsString() : QString();
    LastManufactureOrder.InitFlag = false;
    // The order a return was made from, as stored: naming it again changes nothing.
    const TField *parentOrderNo = hasOrder && !MP->ParentOrderNoField.isEmpty()
                                      ? dtsMain->FindField(MP->ParentOrderNoField)
                                      : nullptr;
    ReturnParentOrderNo = parentOrderNo && !parentOrderNo->IsNull() ? parentOrderNo->AsString().trimmed() : QString();
    // 3. Reference and derived fields of the master.
    if (cache && dtsMain->Active())
        TReferenceFiller(*cache).FillDataSetReferenceFields(*MP, 1, *dtsMain);
    // 4. The audit flag's control.
    bool audited = false;
    if (!MP->AuditFlagField.isEmpty()) {
        const TField *flag = hasOrder ? dtsMain->FindField(MP->AuditFlagField) : nullptr;
        audited = flag && RecordValue::toBool(flag->DataType(), flag->AsVariant());
        if (TModuleFieldClass *field = context.Metadata.Fields.GetModuleField(MP->ModuleNo, 1, MP->AuditFlagField))
            ShowAuditFlagState(FindModuleFieldControl(this, *field), audited);
    }
    // 5. The approval button names the approver the order waits for.
    if (!MP->AuditProcedureTable.isEmpty() && btnAuditProcedure) {
        QString caption = Tx(u"审核流程");
        if (DatasetProcedure && HasPendingAuditStep(*DatasetProcedure)) {
            QString auditor;
            if (const TModuleFieldClass *name = FindAuditProcedureField(context.Metadata, QStringLiteral("AuditorName"))) {
                const TField *key = DatasetProcedure->FindField(name->KeyFieldName);
                if (key && cache)
                    cache->GetReferenceDisplayValue(*name, key->AsString(), auditor);
            }
            caption += LineSeparator + auditor + QStringLiteral("【") + Tx(u"待审批") + QStringLiteral("】");
        }
        btnAuditProcedure->setText(caption);
    }
    // 6. Browse mode.
    SetOrderButtonsByOperationRight(*this, OrderEditMode_Browse);
    // 7. The master's field change rules, on the field objects of this load; a new master row
    // takes its defaults.
    HookMasterFieldChanges(*this);
    dtsMain->AfterInsert = [this](TClientDataSet &) { dtsMainAfterInsert(); };
    // 8. The print button tells how often the order was printed.
    if (btnPrint) {
        const QString suffix = CaptionSuffix(btnPrint->text());
        const TField *printed =
            hasOrder && !MP->PrintedCountField.isEmpty() ? dtsMain->FindField(MP->PrintedCountField) : nullptr;
        const qint64 count = printed ? StrToInt64Zero(printed->AsString()) : 0;
        btnPrint->setText(count == 0 ? Tx(u"打印") + u' ' + suffix
                                     : Tx(u"已打印") + u'(' + QString::number(count) + u')' + u' ' + suffix);
    }
    // 9. The payment panel of payment orders (also while the list page is in front: an order
    // opened from the list is loaded before its page shows); the panels stacked for what the
    // order shows.
    if (panelPayment && !panelPayment->isHidden() && dtsMain->Active())
        RefreshPaymentPanel(*this, *MP, *dtsMain);
    ArrangeOrderFormPanels(*this);
}

void TfrmBaseOrder::AfterOpenOrderDetail()
{
    if (!MP || !dtsDetail)
        return;
    TAppContext &context = Context();
    TBaseDataCache *cache = BaseFormCacheOf(context);
    bool open = dtsDetail->Active();
    // 1. The packet as loaded and the mirror of previous values. The detail logs its changes
    // from the end of this set-up on: filling its display columns below is no edit.
    // 2. The highest serial number handed out, over every row (the detail's view may still be
    // filtered by the previous order's zero-quantity rule; the mirror never is).
    // Both are taken again when the detail is read anew below.
    const auto keepAsLoaded = [this] {
        const bool loaded = dtsDetail->Active();
        dtsDetail->SetLogChanges(false);
        DetailOriginalData.Keep(*dtsDetail);
        if (dtsDetailCopy) {
            TakeRowsOf(*dtsDetail, *dtsDetailCopy);
            dtsDetailCopy->SetLogChanges(false);
        }
        OrderSerialNo = 0;
        const TClientDataSet *rows = dtsDetailCopy && dtsDetailCopy->Active() ? dtsDetailCopy : dtsDetail;
        if (loaded) {
            const int serial = rows->FieldDefs().IndexOf(QStringLiteral("SerialNo"));
            if (serial >= 0) {
                // A number column's numbers as they stand; any other's through its text.
                const TColumn &numbers = rows->Storage().columns[size_t(serial)];
                const bool whole =
                    numbers.storage() == TStorageClass::Int32 || numbers.storage() == TStorageClass::Int64;
                for (int pos = 0; pos < rows->ViewCount(); ++pos) {
                    if (rows->IsNullAt(pos, serial))
                        continue;
                    const uint32_t row = rows->PhysicalRowAt(pos);
                    const int64_t n = !whole ? 0
                                      : numbers.storage() == TStorageClass::Int32 ? numbers.int32At(row)
                                                                                  : numbers.int64At(row);
                    const int number = whole && n >= INT_MIN && n <= INT_MAX
                                           ? int(n)
                                           : int(StrToIntZero(rows->TextAt(pos, serial)));
                    OrderSerialNo = std::max(OrderSerialNo, number);
                }
            }
        }
    };
    keepAsLoaded();
    // 3. The condition that reads this order's detail again.
    const qint64 orderNo = StrToInt64Zero(strBasePrivateKeyFieldValue);
    DetailReloadCondition = !strBasePrivateKeyFieldValue.isEmpty()
                                ? QStringLiteral(" b.") + MP->DetailTableRefKeyField + u'=' + QString::number(orderNo)
                                : QStringLiteral(" 1=2");
    // 4. A received order's partner colours, sizes, goods and materials are mapped to this
    // company's own; rows that took an own key are stored at once and the detail read again,
    // so the order as loaded (and any later save's comparison) holds the stored rows.
    if (MP->IsForeign && open && !MP->DetailTableName.isEmpty()) {
        QString text;
        bool changed = false;
        dtsDetail->SetLogChanges(true);
        RunMapForeignOrderDetail(*this, text, changed);
        if (changed && cache) {
            ApplyUpdatesWithHint(context.Call, *dtsDetail, MP->ModuleNo, 2);
            TModuleDataLoader(*cache).QueryModuleDataIntoDataSet(*dtsDetail, MP->ModuleNo, 2, DetailReloadCondition,
                                                                 QString());
            open = dtsDetail->Active();
            keepAsLoaded();
        }
        dtsDetail->SetLogChanges(false);
    }
    // 5. Reference and derived fields, with the master for stock lookups; the columns shown.
    // The grid is laid out once, after the SKU columns below are set as well.
    bool layOutGrid = false;
    if (cache && open) {
        QString emptyFields;
        TReferenceFiller(*cache).FillDataSetReferenceFieldsFrom(*MP, 2, *dtsDetail, emptyFields, dtsMain);
        if (dbgOrderDetail) {
            SetGridColumnsVisibility(context, *MP, 2, dbgOrderDetail, emptyFields, false, false);
            layOutGrid = true;
        }
    }
    dtsDetail->SetLogChanges(true);
    // 6. SKU and unique-code columns only where some row uses them.
    if (layOutGrid) {
        SetSKUColumnsVisibility(*this);
        dbgOrderDetail->applyColumns();
    } else {
        UpdateSKUColumnsVisibility(*this);
    }
    // 7. The detail's field change rules (the fields are new after every load); a new detail
    // row is numbered and mirrored.
    HookDetailFieldChanges(*this);
    dtsDetail->AfterInsert = [this](TClientDataSet &) { dtsDetailAfterInsert(); };
    // 8. Rows without quantity.
    if (open && !MP->QuantityField.isEmpty() && (MP->FilterZeroQuantity || MP->FilterZeroQuantityAfterAudit)) {
        const QString zeroFilter =
            MP->QuantityField + QStringLiteral("<>0 and ") + MP->QuantityField + QStringLiteral("<>null");
        bool filter = MP->FilterZeroQuantity;
        if (!filter) {
            const TField *flag = dtsMain && dtsMain->Active() && !dtsMain->IsEmpty() && !MP->AuditFlagField.isEmpty()
                                     ? dtsMain->FindField(MP->AuditFlagField)
                                     : nullptr;
            filter = flag && RecordValue::toBool(flag->DataType(), flag->AsVariant());
        }
        if (!dtsDetail->FindField(MP->QuantityField))
            return;
        SetDataSetFilter(*dtsDetail, filter ? zeroFilter : QString());
    }
}

void TfrmBaseOrder::SwitchPageAndOpenOrderNo(const QString &strOrderNo)
{
    OpenOrderNo(strOrderNo);
    SwitchToOneOrderPage();
}

void TfrmBaseOrder::OpenDefaultOrderNo()
{
    if (!strBasePrivateKeyFieldValue.isEmpty()) {
        OpenOrderNo(strBasePrivateKeyFieldValue);
        const TField *orderNo = dtsMain && dtsMain->Active() && !dtsMain->IsEmpty() ? dtsMain->FindField(OrderNoField)
                                                                                    : nullptr;
        if (!orderNo || orderNo->AsString().isEmpty())
            strBasePrivateKeyFieldValue.clear();
        return;
    }
    NavigateOrder(1);
}

void TfrmBaseOrder::ReloadOrder()
{
    if (!MP || !dtsMain)
        return;
    const TField *key = dtsMain->Active() && !dtsMain->IsEmpty() ? dtsMain->FindField(MP->PrimaryKeyField) : nullptr;
    OpenOrderNo(key ? key->AsString() : QString());
}

void TfrmBaseOrder::btnRefreshClick(QObject *sender)
{
    if (!IsControlVisibleEnabled(sender ? sender : btnRefresh))
        return;
    ReloadOrder();
}

// ---- navigation ----------------------------------------------------------------------------

void TfrmBaseOrder::NavigateOrder(int direction)
{
    if (!MP)
        return;
    qint64 current = 0;
    if (dtsMain && dtsMain->Active() && !dtsMain->IsEmpty())
        if (const TField *orderNo = dtsMain->FindField(OrderNoField))
            current = StrToInt64Zero(orderNo->AsString());
    const int auditFilter = ComboBoxAuditFlag ? ComboBoxAuditFlag->currentIndex() : 1;
    OpenOrderNo(QString::number(CallNavigateOrderNo(*this, *MP, auditFilter, direction, current)));
}

qint64 CallNavigateOrderNo(TfrmBaseOrder &screen, const TModuleClass &module, int auditFilter, int direction,
                           qint64 current)
{
    TAppContext &context = screen.Context();
    const int creator = !context.State.CurrentEmployeeIsSystem && module.ModuleCode == u"frmRetailOrder"
                            ? context.Call.CurrentEmployeeNo
                            : 0;
    return CallServerGetNavigateOrderNo(context.Call, module.ModuleNo, auditFilter, direction, current, creator,
                                        QString());
}

void TfrmBaseOrder::NavigateOrderNoButtonOnClick(QObject *sender)
{
    if (!IsControlVisibleEnabled(sender))
        return;
    NavigateOrder(int(Tag(sender)));
}

void TfrmBaseOrder::ComboBoxAuditFlagClick()
{
    if (!ComboBoxAuditFlag)
        return;
    // Not audited: the oldest waiting order; all or audited: the newest.
    TButton *button = ComboBoxAuditFlag->currentIndex() == 1 ? btnFirstOrder : btnLastOrder;
    if (button)
        button->click();
}
