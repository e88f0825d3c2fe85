// The detail rows of the order being edited: appending and deleting rows, rebuilding the
// detail of year/month orders, loading a parent order's unfinished rows, and the detail
// grid's double-click and right-click.
#include "orders/editing/orderdetailrows.h"

#include "basedata/basedatamodulekinds.h"
#include "basedata/basedatapicker.h"
#include "foundation/fieldfunctions.h"
#include "foundation/numberfunctions.h"
#include "foundation/objectpool.h"
#include "foundation/sqlfunctions.h"
#include "foundation/widgets/controlhelpers.h"
#include "foundation/widgets/messageroutines.h"
#include "metadata/cache/moduledataloader.h"
#include "metadata/cache/referencefiller.h"
#include "metadata/core/featureswitches.h"
#include "metadata/core/moduleclass.h"
#include "metadata/core/modulefieldclass.h"
#include "metadata/moduledatasetroutines.h"
#include "orders/screen/baseorderform.h"
#include "orders/editing/detailcodeinput.h"
#include "orders/editing/employeesalary.h"
#include "orders/screen/orderbuilders.h"
#include "orders/saving/orderchecks.h"
#include "orders/editing/orderfieldrules.h"
#include "orders/editing/returnfromparent.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/datasetguard.h"
#include "platform/dataset/field.h"
#include "platform/stringlist.h"
#include "platform/widgets/button.h"
#include "platform/widgets/buttonedit.h"
#include "platform/widgets/controlevents.h"
#include "platform/widgets/datasource.h"
#include "platform/widgets/dbbuttonedit.h"
#include "platform/widgets/dbgrideh.h"
#include "platform/widgets/panel.h"
#include "server/ordercalls.h"
#include "shell/appcontext.h"
#include "shell/baseform/baseformservices.h"
#include "shell/common/commoncontrols.h"
#include "shell/layout/layouthelpers.h"
#include "shell/rights/usermoduleeditor.h"
#include "shell/shelltext.h"

namespace {

const QString SerialNoField = QStringLiteral("SerialNo");
const QString OrderNoField = QStringLiteral("OrderNo");
const QString BusinessYearField = QStringLiteral("BusinessYear");
const QString BusinessMonthField = QStringLiteral("BusinessMonth");
// Module codes compared with MP->ModuleCode: the first three choose how ReloadDetail rebuilds the
// detail, the last turns on copying the parent's plan-finish date.
const QString FixedExpenseOrderCode = QStringLiteral("frmFixedExpenseOrder");
const QString FixedIncomeOrderCode = QStringLiteral("frmFixedIncomeOrder");
const QString EmployeeSalaryOrderCode = QStringLiteral("frmEmployeeSalaryOrder");
const QString GoodsManufactureOrderCode = QStringLiteral("frmGoodsManufactureOrder");
// The picture of the answer that opens the other order of the same month.
constexpr int JumpImage = 864;

// True for an active dataset holding at least one row; a null pointer counts as none.
bool HasRows(const TClientDataSet *dataSet)
{
    return dataSet && dataSet->Active() && !dataSet->IsEmpty();
}

// The text before the first comma of a comma list, trimmed.
QString FirstPart(const QString &list)
{
    // Example: " GoodsNo , ColorNo" gives "GoodsNo"; a text without a comma gives all of it,
    // trimmed.
    return list.section(u',', 0, 0).trimmed();
}

// A whole number as its plain text, anything else as a quoted text.
QString SqlValueLiteral(const QString &value)
{
    bool isNumber = false;
    // The trimmed text decides whether it is a number, so " 42 " gives 42 while "4.2" or "A7" go
    // through SqlQuotedText, untrimmed.
    const qint64 number = value.trimmed().toLongLong(&isNumber);
    return isNumber ? AppendIntText(QString(), number) : SqlQuotedText(value);
}

// The field of the grid's current column; empty without a current cell.
QString SelectedFieldName(const TDBGridEh &grid)
{
    const QModelIndex index = grid.currentIndex();
    // The index's model column is mapped to a grid column first; a negative result means the field
    // has no column, giving an empty name.
    const int column = index.isValid() ? grid.gridColumnOfField(index.column()) : -1;
    return column >= 0 ? grid.columns().at(column).fieldName : QString();
}

// The buttons of the detail grid's right-click list; it outlives the call, as the shown list
// refers to its entries.
TStringList &DetailPopupEntries()
{
    // A function-local static, so the list lives across calls and is cleared at each right-click
    // rather than freed.
    static TStringList entries;
    return entries;
}

// The data-aware edit that fired (the edit itself or one of its parts).
TDBButtonEdit *DataAwareEditOf(QObject *sender)
{
    // Walks from the sender up its parent chain, so a click on an inner part still finds the edit;
    // null when none of them is one.
    for (QObject *o = sender; o; o = o->parent())
        if (auto *edit = qobject_cast<TDBButtonEdit *>(o))
            return edit;
    return nullptr;
}

} // namespace

QString ParentOrderRowsCondition(const TModuleClass &module, const TModuleClass &parentModule, const QString &orderNo,
                                 const QString &keyValues)
{
    // Example: order A1, finish flag FinishFlag, one record per detail with key GoodsNo,ColorNo
    // and key values 15,3 gives b.OrderNo= the quoted A1, then and IsNull(b.FinishFlag,0)=0 and
    // GoodsNo=15; only the first key part is used.
    QString condition = QStringLiteral("b.OrderNo=") + SqlQuotedText(orderNo);
    // A parent detail without a finish flag has every row unfinished.
    if (!parentModule.DetailQuantityFinishFlagField.isEmpty())
        condition += QStringLiteral(" and IsNull(b.") + parentModule.DetailQuantityFinishFlagField +
                     QStringLiteral(",0)=0");
    const QString keyField = FirstPart(module.DetailUseKeyField);
    if (module.OnlyOneRecordInDetail && !keyField.isEmpty())
        condition += QStringLiteral(" and ") + keyField + u'=' + SqlValueLiteral(FirstPart(keyValues));
    return condition;
}

TParentOrderRowsLoader &ParentOrderRowsLoader()
{
    // Returned by reference, so an assignment replaces the loader that ProcFieldRefToParentOrderNo
    // calls, for every later call; by default it loads the parent order's unfinished detail.
    static TParentOrderRowsLoader loader = [](TfrmBaseOrder &screen, int parentModuleNo, const QString &rowCondition) {
        LoadParentOrderUnfinishedDetail(screen, parentModuleNo, rowCondition);
    };
    return loader;
}

// ---- picking data --------------------------------------------------------------------------

bool TfrmBaseOrder::CanSelectData(const TModuleFieldClass &field)
{
    // Any field other than the scanner-number field of a scanning module may always be chosen.
    if (!MP || !MP->ScanDetailEnabled || MP->ScannerNoField.isEmpty() ||
        field.KeyFieldName.compare(MP->ScannerNoField, Qt::CaseInsensitive) != 0)
        return true;
    // The scan flag is read only from a master with rows; without that field, with a Null or with
    // a false flag, choosing is allowed.
    const TField *scanned = HasRows(dtsMain) && !MP->ScanFlagField.isEmpty() ? dtsMain->FindField(MP->ScanFlagField)
                                                                             : nullptr;
    if (!scanned || scanned->IsNull() || !scanned->AsBoolean())
        return true;
    // The scanning is finished: another scanner only after the user starts it again.
    return RescanDetailField(*this);
}

// ---- appending and deleting rows -----------------------------------------------------------

void TfrmBaseOrder::AppendDetailRow()
{
    // A hidden or disabled add button blocks appending, and so does a false answer from
    // ShowHint_IfNotInEditing.
    if (!IsControlVisibleEnabled(btnAddNewRow))
        return;
    if (!ShowHint_IfNotInEditing())
        return;
    if (dtsDetail && dtsDetail->Active())
        dtsDetail->Append();
}

void TfrmBaseOrder::dtsDetailAfterInsert()
{
    if (!MP || !dtsDetail)
        return;
    // Rows get a SerialNo only when the detail has that field; example: OrderSerialNo at 5 gives
    // the new row 6, and after deleting it the next row gets 7.
    if (TField *serial = dtsDetail->FindField(SerialNoField)) {
        // Numbers only grow while the order is open: a deleted row's number is never given again.
        ++OrderSerialNo;
        serial->SetAsInteger(OrderSerialNo);
        // The copy dataset gets a row of its own with the same number, appended and posted at
        // once, so the two stay matched by SerialNo.
        if (dtsDetailCopy && dtsDetailCopy->Active() && dtsDetailCopy->FindField(SerialNoField)) {
            dtsDetailCopy->Append();
            dtsDetailCopy->FieldByName(SerialNoField).SetAsInteger(OrderSerialNo);
            dtsDetailCopy->Post();
        }
    }
    // Table number 2 is the one used with detail data throughout this file, 1 with the master row.
    SetNullBitFieldsFalse(Context().Metadata, MP->ModuleNo, 2, *dtsDetail);
}

bool TfrmBaseOrder::DeleteDetailRow()
{
    if (!ShowHint_IfNotInEditing())
        return false;
    if (!HasRows(dtsDetail))
        return false;
    // Delete leaves another row current, and a manufacture order then takes its product number
    // from that row.
    dtsDetail->Delete();
    if (MP && MP->IsManufactureOrder)
        MasterSetManufactureProductNoField();
    return true;
}

void TfrmBaseOrder::btnAddNewRowClick() { AppendDetailRow(); }

void TfrmBaseOrder::btnDeleteRowClick()
{
    if (OrderIsInEditing() && IsControlVisibleEnabled(btnDeleteRow))
        DeleteDetailRow();
}

void TfrmBaseOrder::btnDeleteAllRowClick()
{
    if (!IsControlVisibleEnabled(btnDeleteRow) || !OrderIsInEditing() || !dtsDetail || !dtsDetail->Active())
        return;
    {
        // The scope ends with the inner block, so the final First runs with the controls enabled
        // again and the grid shows the first row.
        TControlsDisabledScope quiet(*dtsDetail);
        dtsDetail->First();
        // The loop stops on an empty detail or when DeleteDetailRow refuses, so it cannot spin;
        // the body is empty as the condition does the deleting.
        while (!dtsDetail->IsEmpty() && DeleteDetailRow()) {
        }
    }
    dtsDetail->First();
}

// Menu entries click the buttons, so each button's own checks apply.
void TfrmBaseOrder::NDetailAppendRowClick(QObject *) { CallOnClick(btnAddNewRow); }

void TfrmBaseOrder::NDetailDeleteRowClick(QObject *) { CallOnClick(btnDeleteRow); }

bool TfrmBaseOrder::MasterSetManufactureProductNoField()
{
    if (!MP || MP->ManufactureProductNoField.isEmpty() || !HasRows(dtsMain))
        return false;
    TField *product = dtsMain->FindField(MP->ManufactureProductNoField);
    if (!product)
        return false;
    // The first field of DetailUseKeyField is the product key; example: GoodsNo 1024 on the
    // current row puts 1024 into the master, and an empty detail puts 0.
    const QString keyName = FirstPart(MP->DetailUseKeyField);
    const TField *key = !keyName.isEmpty() && dtsDetail && dtsDetail->Active() ? dtsDetail->FindField(keyName) : nullptr;
    const int value = key && !dtsDetail->IsEmpty() ? StrToIntZero(key->AsString()) : 0;
    dtsMain->Edit();
    product->SetAsInteger(value);
    // The master's change rules may have posted it already.
    PostIfEditing(*dtsMain);
    return true;
}

// ---- year/month orders ---------------------------------------------------------------------

void TfrmBaseOrder::CheckYearMonthInAnotherOrder(int year, int month, QString &text, qint64 &anotherOrderNo)
{
    // Both outputs are reset first, so a caller gets empty text and 0 whenever no other order is
    // found or there is no module.
    text.clear();
    anotherOrderNo = 0;
    if (!MP)
        return;
    const TField *orderNo = HasRows(dtsMain) ? dtsMain->FindField(OrderNoField) : nullptr;
    // The order's own number goes with the request; it is 0 when the master has no rows or no
    // OrderNo field.
    const qint64 own = orderNo ? StrToInt64Zero(orderNo->AsString()) : 0;
    qint64 another = 0;
    CallServerGetAnotherOrderOfThisYearMonth(Context().Call, MP->ModuleNo, year, month, own, another);
    if (another > 0) {
        anotherOrderNo = another;
        text = Tx(u"系统检测到已经存在有当前年份当前月份的单据。当前的单据将无法保存。");
    }
}

void TfrmBaseOrder::btnReloadDetailClick()
{
    // Posting first puts a year or month just typed into the row that ReloadDetail reads.
    if (dtsMain && dtsMain->Active())
        PostIfEditing(*dtsMain);
    if (OrderIsInEditing())
        ReloadDetail();
}

void TfrmBaseOrder::ReloadDetail()
{
    if (!MP || !HasRows(dtsMain) || !dtsDetail || !dtsDetail->Active())
        return;
    const TField *yearField = dtsMain->FindField(BusinessYearField);
    const TField *monthField = dtsMain->FindField(BusinessMonthField);
    const int year = yearField ? StrToIntZero(yearField->AsString()) : 0;
    const int month = monthField ? StrToIntZero(monthField->AsString()) : 0;
    // Year and month must both be set; 0 in either stops the rebuild.
    if (year == 0 || month == 0)
        return;

    // One order per business month: offer the one that exists instead of rebuilding this one.
    QString text;
    qint64 another = 0;
    CheckYearMonthInAnotherOrder(year, month, text, another);
    if (another > 0) {
        // Either answer ends the rebuild; only a yes opens the other order.
        if (AskYesNo(text + LineSeparator + Tx(u"是否要跳转到该单据？"), Tx(u"跳转"), JumpImage))
            OpenOrderNo(QString::number(another));
        return;
    }

    QString keyField;
    QString amountField;
    // Only these three modules are rebuilt: expense and income rows also copy the payment amount,
    // salary rows only the name, and any other module returns here.
    if (MP->ModuleCode == FixedExpenseOrderCode) {
        keyField = QStringLiteral("FixedExpenseNo");
        amountField = MP->AccountPaymentAmountField;
    } else if (MP->ModuleCode == FixedIncomeOrderCode) {
        keyField = QStringLiteral("FixedIncomeNo");
        amountField = MP->AccountPaymentAmountField;
    } else if (MP->ModuleCode == EmployeeSalaryOrderCode) {
        keyField = QStringLiteral("EmployeeNo");
    } else {
        return;
    }
    const TModuleMetadata &md = Context().Metadata;
    TModuleFieldClass *keyed = nullptr;
    // The detail's field keyed by keyField names the base-data module the rows come from, through
    // its RefModuleNo.
    if (!md.Fields.FindModuleFieldByKeyFieldName(MP->ModuleNo, 2, keyField, keyed) || !keyed)
        return;
    const TModuleClass *source = md.Modules.GetModuleByNo(keyed->RefModuleNo);
    if (!source)
        return;
    QString copied = GetModuleNameField(*source);
    if (!amountField.isEmpty())
        copied += u',' + amountField;
    // Rows are appended from that module's records, keyed by keyField, with its name field and the
    // amount field copied; this must come first, as the two steps below locate rows by that key.
    AppendDetailRowsFromModule(*this, *dtsDetail, source->ModuleCode, keyField, copied);

    // The accounts booked last time, row by row.
    QString accountFields = MP->AccountNoField;
    TModuleFieldClass *accountName = nullptr;
    // The account name beside the account number is copied too, when the detail has a field keyed
    // by it.
    if (!MP->AccountNoField.isEmpty() &&
        md.Fields.FindModuleFieldByKeyFieldName(MP->ModuleNo, 2, MP->AccountNoField, accountName) && accountName)
        accountFields += u',' + accountName->FieldName;
    CopyDetailFromLastOrder(keyField, accountFields);

    // Salary rows then take the server's amounts for the same year and month.
    if (MP->ModuleCode == EmployeeSalaryOrderCode)
        LoadEmployeeSalaryAmounts(Context(), *MP, 2, year, *dtsDetail, month);
}

void TfrmBaseOrder::CopyDetailFromLastOrder(const QString &keyField, const QString &fieldList)
{
    if (!MP || !dtsDetail || !dtsDetail->Active() || keyField.isEmpty() || !dtsDetail->FindField(keyField))
        return;
    TAppContext &context = Context();
    // The module's highest order number is taken as the last order; 0 means there is none.
    const qint64 lastOrderNo = CallServerGetMaxOrderNo(context.Call, MP->ModuleNo);
    TBaseDataCache *cache = BaseFormCacheOf(context);
    if (lastOrderNo == 0 || !cache)
        return;
    TPooled<TClientDataSet> rows = GetPooledClientDataSetHandle();
    // Its detail rows (table 2) are read by the detail's reference key, then their looked-up
    // display fields are filled so names in fieldList have values to copy.
    TModuleDataLoader(*cache).QueryModuleDataIntoDataSet(
        *rows, MP->ModuleNo, 2, AppendIntText(QStringLiteral("b.") + MP->DetailTableRefKeyField + u'=', lastOrderNo),
        QString());
    if (!rows->Active())
        return;
    TReferenceFiller(*cache).FillDataSetReferenceFields(*MP, 2, *rows);
    const TField *key = rows->FindField(keyField);
    if (!key)
        return;
    TControlsDisabledScope quiet(*dtsDetail);
    // A pending edit is posted before Locate moves the current row.
    PostIfEditing(*dtsDetail);
    for (rows->First(); !rows->Eof(); rows->Next()) {
        if (key->IsNull() || key->AsString().isEmpty())
            continue;
        // A key of the last order that is not in this detail is skipped; when several rows share a
        // key, only the first one located is updated.
        if (!dtsDetail->Locate(keyField, key->AsVariant(), TLocateOption::CaseInsensitive))
            continue;
        // Example: fieldList AccountNo,AccountName copies both fields into the located row.
        CopyFieldList(*rows, *dtsDetail, fieldList);
        PostIfEditing(*dtsDetail);
    }
}

// ---- the parent order ----------------------------------------------------------------------

// The parent order's department and handling employee into the master row, each when both
// modules keep it and the parent names one: a new order took both from the last order, which
// may be another customer's business.
static void CopyParentOrderPeople(TBaseDataCache &cache, const TModuleClass &module, const TModuleClass &parent,
                                  const QString &orderNo, TClientDataSet &master)
{
    QList<std::pair<QString, QString>> roles; // (parent's field, this module's field)
    // A role is kept only when both modules name a field and the master has this module's one;
    // with none kept, nothing is queried.
    for (const auto &[from, to] : {std::pair{parent.DepartmentNoField, module.DepartmentNoField},
                                   std::pair{parent.EmployeeNoField, module.EmployeeNoField}})
        if (!from.isEmpty() && !to.isEmpty() && master.FindField(to))
            roles.append({from, to});
    if (roles.isEmpty())
        return;
    QStringList fields;
    for (const auto &role : roles)
        fields << role.first;
    TPooled<TClientDataSet> parentRow = GetPooledClientDataSetHandle();
    // Only the parent's master row (table 1) is read, limited to the named fields; a failed query
    // or no row leaves the master as it was.
    if (!TModuleDataLoader(cache).QueryModuleDataWithResult(*parentRow, parent.ModuleNo, 1,
                                                           OrderNoField + u'=' + SqlValueLiteral(orderNo), QString(),
                                                           fields.join(u','), QString()) ||
        !HasRows(parentRow.get()))
        return;
    for (const auto &[from, to] : roles) {
        const TField *value = parentRow->FindField(from);
        // A Null in the parent keeps the master's current value.
        if (value && !value->IsNull())
            CopyFieldValue(*parentRow, master, from, to);
    }
    PostIfEditing(master);
}

void TfrmBaseOrder::ProcFieldRefToParentOrderNo(QObject *sender)
{
    if (!MP || !ShowHint_IfNotInEditing())
        return;
    // A return is made from an audited order of its parent module, chosen in that module's
    // report; its rows are the order's rows as they were sold, not what is left to deliver.
    if (MP->UnfinishedParentReportModuleNo <= 0 && IsReturnOfParentOrder(*MP)) {
        ChooseReturnParentOrder(*this, sender);
        return;
    }
    TAppContext &context = Context();
    const TModuleRegistry &modules = context.Metadata.Modules;
    const TModuleClass *report =
        MP->UnfinishedParentReportModuleNo ? modules.GetModuleByNo(MP->UnfinishedParentReportModuleNo) : nullptr;
    const TModuleClass *parent = MP->ParentModuleNo ? modules.GetModuleByNo(MP->ParentModuleNo) : nullptr;
    // The report module is where the user picks the parent order; a missing report, report code or
    // parent module ends here.
    if (!report || report->ModuleCode.isEmpty() || !parent)
        return;
    QString orderNo;
    QString keyValues;
    // On success the chosen number comes back in orderNo and the picked row's key values in
    // keyValues, which ParentOrderRowsCondition uses; a false answer returns.
    if (!SelectModuleFieldValue(context, *parent, report->ModuleCode, MP->ModuleNo, 1, orderNo, QString(), dtsMain,
                                keyValues))
        return;

    // The number goes into the field of the edit that asked, else the module's parent-order field.
    TField *target = nullptr;
    if (TDBButtonEdit *edit = DataAwareEditOf(sender))
        target = edit->dataLink()->field();
    if (!target && HasRows(dtsMain) && !MP->ParentOrderNoField.isEmpty())
        target = dtsMain->FindField(MP->ParentOrderNoField);
    if (target) {
        TClientDataSet &owner = target->DataSet();
        // The field's own dataset is edited, which may be the master or the detail, and posted at
        // once.
        owner.Edit();
        target->SetAsString(orderNo);
        PostIfEditing(owner);
    }

    TBaseDataCache *cache = BaseFormCacheOf(context);
    // The order now belongs to the parent's business: its department and employee too replace
    // the ones a new order took from the last order, and every column looked up from a key the
    // parent gave (the customer's discount rate beside the customer) is read again, so the
    // parent's rows below are priced for the customer that is on the order now.
    if (cache && HasRows(dtsMain)) {
        // Copying comes before the refill, so the refill reads the parent's keys.
        CopyParentOrderPeople(*cache, *MP, *parent, orderNo, *dtsMain);
        TReferenceFiller(*cache).FillRecordReferenceFields(*MP, 1, *dtsMain, nullptr);
    }

    // A manufacture order is planned to finish when the order it serves is.
    if (MP->ModuleCode == GoodsManufactureOrderCode && cache && HasRows(dtsMain) &&
        !parent->PlanFinishDateField.isEmpty() && !MP->PlanFinishDateField.isEmpty() &&
        dtsMain->FindField(MP->PlanFinishDateField)) {
        TPooled<TClientDataSet> parentRow = GetPooledClientDataSetHandle();
        // Only the parent's plan-finish date is read and copied into this module's field; on a
        // failed query or no row the date is left as it is.
        if (TModuleDataLoader(*cache).QueryModuleDataWithResult(*parentRow, parent->ModuleNo, 1,
                                                               OrderNoField + u'=' + SqlValueLiteral(orderNo), QString(),
                                                               parent->PlanFinishDateField, QString()) &&
            HasRows(parentRow.get())) {
            CopyFieldValue(*parentRow, *dtsMain, parent->PlanFinishDateField, MP->PlanFinishDateField);
            PostIfEditing(*dtsMain);
        }
    }

    // The rows are loaded last, once the master holds the parent's number, people and looked-up
    // values.
    ParentOrderRowsLoader()(*this, parent->ModuleNo, ParentOrderRowsCondition(*MP, *parent, orderNo, keyValues));
}

void TfrmBaseOrder::Order_PopupBaseDataToSelect(QObject *sender)
{
    if (!ShowHint_IfNotInEditing())
        return;
    // The generic base-data popup runs only while the order is being edited.
    TBaseSelectClass::PopupBaseDataToSelect(sender);
}

// ---- the detail grid -----------------------------------------------------------------------

void TfrmBaseOrder::dbgDetailDblClick() { EditDetailCellByAssistant(); }

void TfrmBaseOrder::EditDetailCellByAssistant()
{
    // Only a double-click on the quantity column does anything.
    if (!MP || !dbgOrderDetail || MP->QuantityField.isEmpty() ||
        SelectedFieldName(*dbgOrderDetail).compare(MP->QuantityField, Qt::CaseInsensitive) != 0)
        return;
    // Goods in colours and sizes take their quantities through the colour/size input.
    if (MP->ModuleUseTypeCode == u"Goods" && IsControlVisibleEnabled(btnColorSizeGroup)) {
        CallOnClick(btnColorSizeGroup);
        return;
    }
    if (!OrderIsInEditing() || !dtsDetail || !dtsDetail->Active())
        return;
    TCurrency quantity;
    // A false answer from the assistant leaves the cell untouched; otherwise the cell is set and
    // the row posted.
    if (!CalculateQuantityWithAssistant(*this, quantity))
        return;
    TField *cell = dtsDetail->FindField(MP->QuantityField);
    if (!cell)
        return;
    dtsDetail->Edit();
    cell->SetAsCurrency(quantity);
    PostIfEditing(*dtsDetail);
}

void TfrmBaseOrder::DBGridDetailOnPopup(const QPoint &globalPosition, bool &handled)
{
    if (!dbgOrderDetail)
        return;
    TAppContext &context = Context();
    // A title cell offers renaming its field instead.
    if (MP && UserNameEditingAvailable(context) &&
        PopupEditUserFieldAtCell(context, MP->ModuleNo, 2, dbgOrderDetail, dbgOrderDetail->mapFromGlobal(globalPosition)))
        return;
    TStringList &entries = DetailPopupEntries();
    entries.Clear();
    if (pnlDetailOperating)
        for (QObject *child : pnlDetailOperating->children()) {
            auto *button = qobject_cast<TButton *>(child);
            // Of the panel's buttons only these four are offered, in the panel's child order, and
            // only when visible and enabled.
            const bool offered = button && (button == btnAddNewRow || button == btnDeleteRow || button == btnImport ||
                                            button == btnColorSizeGroup);
            if (offered && IsControlVisibleEnabled(button))
                entries.AddObject(button->text(), button);
        }
    if (TCommonControls *common = CommonControls()) {
        SetPopupOwnerTag(dbgOrderDetail, &common->FontSizeButtonList);
        // The font-size buttons follow, offered whenever common controls exist, after
        // SetPopupOwnerTag ties them to the grid.
        for (QObject *b : PopupButtonObjects(&common->FontSizeButtonList))
            if (auto *button = qobject_cast<TButton *>(b))
                entries.AddObject(button->text(), button);
    }
    ShowPopupButtonList(&entries);
    // handled is set even when the list is empty.
    handled = true;
}

void TfrmBaseOrder::dtsDetailAfterScroll()
{
    // A hidden button is left as it is; a shown one is enabled only for a current row that
    // UseColorSizeTable accepts, checked on every scroll.
    if (!btnColorSizeGroup || btnColorSizeGroup->isHidden())
        return;
    TBaseDataCache *cache = BaseFormCacheOf(Context());
    btnColorSizeGroup->setEnabled(cache && dtsDetail && dtsDetail->Active() &&
                                  UseColorSizeTable(*cache, Context().Metadata, *dtsDetail));
}

// ---- forwarding to the detail input --------------------------------------------------------

void TfrmBaseOrder::btnSelectDetailItemClick() { SelectDetailItems(*this); }

void TfrmBaseOrder::btnInputDetailItemClick() { InputDetailItemByCode(*this); }

void TfrmBaseOrder::btnColorSizeGroupClick()
{
    if (IsControlVisibleEnabled(btnColorSizeGroup))
        AddDetailRowsFromColorSizeInput(*this);
}

void TfrmBaseOrder::btnGoodsManufactureDayReportClick(QObject *sender)
{
    // The day-report button checks itself, not the colour/size button, but leads to the same
    // colour/size input.
    if (IsControlVisibleEnabled(sender))
        AddDetailRowsFromColorSizeInput(*this);
}

void TfrmBaseOrder::rdoCodeTypeClick() { UpdateDetailCodeCaption(*this); }

void TfrmBaseOrder::btnImportClick()
{
    if (IsControlVisibleEnabled(btnImport))
        ImportOrderDetailFromExcel(*this);
}

void TfrmBaseOrder::edtDetailItemOnChange()
{
    // The input button shows only while the code text is not blank.
    if (btnInputDetailItem && edtDetailItem)
        btnInputDetailItem->setVisible(!edtDetailItem->text().trimmed().isEmpty());
}

void TfrmBaseOrder::edtDetailItemKeyPress(QObject *, int &key, Qt::KeyboardModifiers)
{
    // Return or keypad Enter clicks the input button.
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        CallOnClick(btnInputDetailItem);
}

void TfrmBaseOrder::btnSubOrderClick(QObject *) {}

void TfrmBaseOrder::CalcDetailPlanFinishDate_Click()
{
    // The button is found by object name among the panel's children; a missing panel or button
    // gives null.
    const TButton *button = pnlDetailOperating
                                ? pnlDetailOperating->findChild<TButton *>(QStringLiteral("btnCalcDetailPlanFinishDate"))
                                : nullptr;
    if (OrderIsInEditing() && IsControlVisibleEnabled(button))
        CalcDetailPlanFinishDateOfAllRows(*this);
}
