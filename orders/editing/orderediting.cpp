// Starting a new order and editing an open one: defaults, values copied from the last
// order, the return warehouse taken from the parent order.
#include "orders/screen/baseorderform.h"
#include "orders/editing/clientpaymentorder.h"
#include "orders/screen/orderbuilders.h"

#include "foundation/datefunctions.h"
#include "foundation/fieldfunctions.h"
#include "foundation/numberfunctions.h"
#include "foundation/programclock.h"
#include "foundation/sqlfunctions.h"
#include "foundation/widgets/controlhelpers.h"
#include "foundation/widgets/messageroutines.h"
#include "metadata/cache/basedatacache.h"
#include "metadata/cache/moduledataloader.h"
#include "metadata/cache/referenceediting.h"
#include "metadata/core/moduleclass.h"
#include "metadata/core/modulefieldclass.h"
#include "metadata/core/modulefieldregistry.h"
#include "metadata/moduledatasetroutines.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/widgets/button.h"
#include "server/ordercalls.h"
#include "shell/appcontext.h"
#include "shell/baseform/baseformservices.h"
#include "shell/search/fieldcontrolroutines.h"
#include "shell/shelltext.h"

namespace {

const QString OrderNoField = QStringLiteral("OrderNo");

// Orders whose business year and month are preset on a new order and whose detail is
// rebuilt from base data.
bool IsYearMonthOrderModule(const QString &moduleCode)
{
    return moduleCode == u"frmFixedExpenseOrder" || moduleCode == u"frmFixedIncomeOrder" ||
           moduleCode == u"frmEmployeeSalaryOrder";
}

// The column a copied field is read from: its key when it refers to base data, else itself.
QString CopiedColumn(const TModuleFieldClass &field)
{
    return field.KeyFieldName.isEmpty() || field.RefModuleNo <= 0 ? field.FieldName : field.KeyFieldName;
}

TField *FieldOf(TClientDataSet *dataSet, const QString &name)
{
    return dataSet && dataSet->Active() && !name.isEmpty() ? dataSet->FindField(name) : nullptr;
}

} // namespace

// ---- a new order ---------------------------------------------------------------------------

void TfrmBaseOrder::btnAddClick()
{
    if (!MP || !dtsMain)
        return;
    TAppContext &context = Context();
    SwitchToOneOrderPage();
    // A second add while an order is entered keeps that order and its edits.
    if (ShowHint_IfInEditing() || !IsControlVisibleEnabled(btnAdd))
        return;
    // Order 0: empty sets with the module's structure. Without an answer the open order
    // stays as it was and no new order starts on top of it.
    SwitchPageAndOpenOrderNo(QString());
    if (!dtsMain->Active() || !dtsMain->IsEmpty())
        return;
    // The AfterInsert handler dates the row and clears its Null bits.
    dtsMain->Append();
    if (TField *creator = FieldOf(dtsMain, MP->CreatorNoField))
        creator->SetAsInteger(context.Call.CurrentEmployeeNo);
    if (MP->ScanDetailEnabled)
        if (TField *needScan = FieldOf(dtsMain, MP->NeedScanFlagField))
            needScan->SetAsBoolean(CallServerOrderModuleDefaultNeedScanFlag(context.Call, MP->ModuleNo));
    PostIfEditing(*dtsMain);
    SetOrderButtonsByOperationRight(*this, OrderEditMode_Add);
    SetNewOrderDefaults();
    if (IsYearMonthOrderModule(MP->ModuleCode)) {
        const QDate today = DateOf(RefreshServerNow());
        EditIfBrowsing(*dtsMain);
        if (TField *year = FieldOf(dtsMain, QStringLiteral("BusinessYear")))
            year->SetAsString(today.toString(QStringLiteral("yyyy")));
        if (TField *month = FieldOf(dtsMain, QStringLiteral("BusinessMonth")))
            month->SetAsString(today.toString(QStringLiteral("MM")));
        PostIfEditing(*dtsMain);
        btnReloadDetailClick();
    }
    if (MP->PayOnTrade)
        AddPaymentAccountRow(*this);
}

void TfrmBaseOrder::dtsMainAfterInsert()
{
    if (!MP || !dtsMain)
        return;
    if (TField *date = FieldOf(dtsMain, MP->OrderDateField))
        date->SetAsDateTime(ServerDateTime());
    SetNullBitFieldsFalse(Context().Metadata, MP->ModuleNo, 1, *dtsMain);
}

void TfrmBaseOrder::SetNewOrderDefaults()
{
    if (!MP || !dtsMain || !dtsMain->Active() || dtsMain->IsEmpty())
        return;
    TAppContext &context = Context();
    const TModuleMetadata &md = context.Metadata;
    TBaseDataCache *cache = BaseFormCacheOf(context);
    const bool retail = MP->ModuleCode == u"frmRetailOrder";
    QList<TModuleFieldClass *> copied;
    for (TModuleFieldClass *field : md.Fields.TableFields(MP->ModuleNo, 1)) {
        if (!field)
            continue;
        if (retail && !MP->CustomerNoField.isEmpty() && field->KeyFieldName == MP->CustomerNoField) {
            // A retail order starts with the first customer of the customer list.
            const TModuleClass *customers = md.Modules.GetModuleByNo(field->RefModuleNo);
            TBaseDataRecordSet *rows = nullptr;
            if (!cache || !customers || !cache->GetCachedBaseDataSet(customers->ModuleNo, rows))
                continue;
            if (!rows || !rows->Active() || rows->NaturalRows().empty())
                cache->RefreshCachedBaseDataSet(customers->ModuleNo, rows);
            if (!rows || !rows->Active() || rows->NaturalRows().empty())
                continue;
            const QString key =
                TBaseDataCache::JoinedColumnsText(*rows, rows->NaturalRows().front(), customers->PrimaryKeyField);
            QString display;
            cache->GetReferenceDisplayValue(*field, key, display);
            ApplyMasterReference(*cache, *field, key, display);
            PostIfEditing(*dtsMain);
            continue;
        }
        if (field->CopyLastValue)
            copied << field;
    }
    if (!copied.isEmpty())
        CopyLastValuesFromLastOrder(copied);
}

void TfrmBaseOrder::ApplyMasterReference(TBaseDataCache &cache, const TModuleFieldClass &field, const QString &key,
                                         const QString &display)
{
    // As a pick in the master would: the key and every column read through it (the
    // customer's discount rate, say), so that prices of rows entered later see them.
    if (!FieldOf(dtsMain, field.KeyFieldName))
        return;
    TReferenceEditing(cache, nullptr).ApplyReferenceSelection(*dtsMain, field, key, field.RefModuleNo);
    if (TField *shown = FieldOf(dtsMain, field.FieldName))
        shown->SetAsString(display);
}

void TfrmBaseOrder::CopyLastValuesFromLastOrder(const QList<TModuleFieldClass *> &fields)
{
    if (!MP || !dtsMain || !dtsMain_LastSelfCreate || fields.isEmpty())
        return;
    TAppContext &context = Context();
    TBaseDataCache *cache = BaseFormCacheOf(context);
    if (!cache)
        return;
    TClientDataSet &source = *dtsMain_LastSelfCreate;
    // Read once; the screen keeps it as the source of later new orders.
    if (!source.Active() || source.IsEmpty()) {
        QStringList columns;
        bool byEmployee = false;
        for (const TModuleFieldClass *field : fields) {
            columns << QStringLiteral("a.") + CopiedColumn(*field);
            byEmployee = byEmployee || field->CopyLastValueByEmployee;
        }
        const QString fieldList = QStringLiteral("top 1 ") + QStringLiteral("a.OrderNo,") + columns.join(u',');
        // The newest order by date; of the orders of one day the one numbered last.
        const QString orderBy =
            QStringLiteral("a.") + MP->OrderDateField + QStringLiteral(" desc, a.") + OrderNoField + QStringLiteral(" desc");
        const QString where = byEmployee && !MP->CreatorNoField.isEmpty()
                                  ? AppendIntText(QStringLiteral("a.") + MP->CreatorNoField + u'=',
                                                  context.Call.CurrentEmployeeNo)
                                  : QString();
        // No answer leaves the set closed and the new order without copied values.
        TModuleDataLoader(*cache).QueryModuleDataWithResult(source, MP->ModuleNo, 1, where, QString(), fieldList,
                                                            orderBy);
    }
    if (!source.Active() || source.IsEmpty())
        return;
    source.First();
    const TField *sourceOrderNo = source.FindField(OrderNoField);
    const QString sourceNumber = sourceOrderNo ? sourceOrderNo->AsString() : QString();
    for (TModuleFieldClass *field : fields) {
        QString text;
        if (!field->KeyFieldName.isEmpty() && field->RefModuleNo > 0) {
            const TField *key = source.FindField(field->KeyFieldName);
            if (!key || StrToInt64Zero(key->AsString()) <= 0)
                continue;
            cache->GetReferenceDisplayValueInLanguage(*field, key->AsString(), text);
            ApplyMasterReference(*cache, *field, key->AsString(), text);
        } else {
            EditIfBrowsing(*dtsMain);
            CopyFieldValue(source, *dtsMain, field->FieldName);
            if (const TField *copiedField = FieldOf(dtsMain, field->FieldName))
                text = copiedField->AsString();
        }
        PostIfEditing(*dtsMain);
        if (text.isEmpty())
            continue;
        if (QWidget *control = FindModuleFieldControl(this, *field))
            ShowFloatMessageAtControl(control,
                                      Tx(u"默认值") + QStringLiteral("【") + text + QStringLiteral("】：") +
                                          LineSeparator + Tx(u"来自于") + QStringLiteral("【") + sourceNumber +
                                          QStringLiteral("】") + LineSeparator + Tx(u"您可以修改它。"),
                                      0, -48);
    }
}

// ---- editing the open order ----------------------------------------------------------------

void TfrmBaseOrder::btnEditClick()
{
    if (!MP)
        return;
    // Reloading would drop the order being entered: refused like every command of the state.
    if (ShowHint_IfInEditing())
        return;
    // The order is read again even when it may not be edited, so the screen shows it as
    // stored now.
    if (ReopenAfterSaveFailed) {
        // The screen shows what a save sent, not what the server stored (reading it back
        // failed): only the stored order is edited, so a new one is never sent as new again.
        OpenOrderNo(strBasePrivateKeyFieldValue);
        if (ReopenAfterSaveFailed)
            return;
    } else {
        ReloadOrder();
    }
    if (!IsControlVisibleEnabled(btnEdit))
        return;
    SetOrderButtonsByOperationRight(*this, OrderEditMode_Edit);
    if (MP->PayOnTrade)
        AddPaymentAccountRow(*this);
    SetReturnWarehouseFromParent();
}

void TfrmBaseOrder::SetReturnWarehouseFromParent()
{
    if (!MP || !MP->IsReturnModule || !dtsMain || !dtsMain->Active() || dtsMain->IsEmpty())
        return;
    TAppContext &context = Context();
    TField *warehouseField = FieldOf(dtsMain, MP->WarehouseNoField);
    if (!warehouseField || !warehouseField->IsNull())
        return;
    const TModuleClass *parent = context.Metadata.Modules.GetModuleByNo(MP->ParentModuleNo);
    if (!parent || parent->WarehouseNoField.isEmpty())
        return;
    TBaseDataCache *cache = BaseFormCacheOf(context);
    qint64 warehouse = 0;
    if (const TField *own = FieldOf(dtsMain, parent->WarehouseNoField))
        warehouse = StrToInt64Zero(own->AsString());
    if (warehouse == 0 && cache) {
        const TField *parentNo =
            FieldOf(dtsMain, MP->ParentOrderNoField.isEmpty() ? OrderNoField : MP->ParentOrderNoField);
        if (parentNo && !parentNo->IsNull()) {
            // Qualified by the order table's alias: the statement joins the warehouse table,
            // which holds a column of the same name.
            TClientDataSet parentOrder;
            if (TModuleDataLoader(*cache).QueryModuleDataWithResult(
                    parentOrder, parent->ModuleNo, 1, QStringLiteral("a.") + OrderNoField + u'=' + FieldToLiteral(*parentNo),
                    QString(), QStringLiteral("a.") + parent->WarehouseNoField, QString()) &&
                parentOrder.Active() && !parentOrder.IsEmpty()) {
                parentOrder.First();
                if (const TField *found = parentOrder.FindField(parent->WarehouseNoField))
                    warehouse = StrToInt64Zero(found->AsString());
            }
        }
    }
    if (warehouse <= 0)
        return;
    EditIfBrowsing(*dtsMain);
    warehouseField->SetAsLargeInt(warehouse);
    if (const TModuleFieldClass *display =
            context.Metadata.Fields.GetModuleFieldByKeyFieldName(MP->ModuleNo, 1, MP->WarehouseNoField)) {
        QString text;
        if (cache)
            cache->GetReferenceDisplayValue(*display, QString::number(warehouse), text);
        if (TField *shown = FieldOf(dtsMain, display->FieldName); shown && shown != warehouseField)
            shown->SetAsString(text);
    }
    PostIfEditing(*dtsMain);
}

