// Saving an order: the chain of checks, the four packets sent to the server, the new number
// and what follows an accepted save.
#include "orders/saving/ordersaving.h"

#include "basedata/shelflife.h"
#include "foundation/datasetfunctions.h"
#include "foundation/datasetscopes.h"
#include "foundation/fieldfunctions.h"
#include "foundation/inifunctions.h"
#include "foundation/numberfunctions.h"
#include "foundation/programclock.h"
#include "foundation/recorditeration.h"
#include "foundation/widgets/controlhelpers.h"
#include "foundation/widgets/messageroutines.h"
#include "metadata/cache/basedatacache.h"
#include "metadata/cache/moduledataloader.h"
#include "metadata/core/moduleclass.h"
#include "metadata/core/modulefieldclass.h"
#include "metadata/core/modulefieldfunctions.h"
#include "metadata/core/modulefieldregistry.h"
#include "metadata/datasetrecordview.h"
#include "metadata/moduledatasetroutines.h"
#include "orders/screen/baseorderform.h"
#include "orders/editing/clientpaymentorder.h"
#include "orders/saving/customercredit.h"
#include "orders/screen/orderbuilders.h"
#include "orders/saving/orderbusinesschecks.h"
#include "orders/saving/orderchecks.h"
#include "orders/editing/orderfieldrules.h"
#include "orders/screen/orderoptions.h"
#include "orders/screen/orderworkflowhooks.h"
#include "orders/locations/storagelocation.h"
#include "server/servercallbatch.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/widgets/button.h"
#include "server/basedatacalls.h"
#include "server/interfacehints.h"
#include "server/servercall.h"
#include "server/servermethodsbaseclient.h"
#include "shell/appcontext.h"
#include "shell/baseform/baseformservices.h"
#include "shell/search/fieldcontrolroutines.h"
#include "shell/shelltext.h"

#include <QSet>

namespace {

const QString OrderNoField = QStringLiteral("OrderNo");

TField *MasterField(const TfrmBaseOrder &screen, const QString &name)
{
    TClientDataSet *master = screen.dtsMain;
    return !name.isEmpty() && master && master->Active() && !master->IsEmpty() ? master->FindField(name) : nullptr;
}

bool MasterHasNoNumber(const TfrmBaseOrder &screen)
{
    const TField *orderNo = MasterField(screen, OrderNoField);
    return !orderNo || orderNo->IsNull();
}

QString TranslatedCaption(const TModuleFieldClass *field)
{
    return field ? TranslateText(field->FieldCaption) : QString();
}

// Two fields that must not hold the same value.
QString SamePairText(const TModuleFieldClass &a, const TModuleFieldClass &b)
{
    return QStringLiteral("【") + TranslatedCaption(&a) + QStringLiteral("】, ") + QStringLiteral("【") +
           TranslatedCaption(&b) + QStringLiteral("】: ") + LineSeparator + Tx(u"不允许两者相同。");
}

// A value written by the save itself, not by the user: no change rule follows it.
void WriteSilently(TClientDataSet &dataSet, TField &field, const QString &text)
{
    if (field.AsString() == text)
        return;
    EditIfBrowsing(dataSet);
    SetFieldTextSilently(field, text);
    PostIfEditing(dataSet);
}

// The master's sums from the detail, and the order total after them: the sums are written
// without their change rules, so the total that hangs on the amount sum is computed here.
void RecalcSumsAndTotal(TfrmBaseOrder &screen)
{
    TModuleClass *module = screen.MP;
    if (!module || !screen.dtsMain || !screen.dtsMain->Active() || screen.dtsMain->IsEmpty() || !screen.dtsDetail ||
        !screen.dtsDetail->Active())
        return;
    const TField *sum = MasterField(screen, module->SumAmountField);
    const QString before = sum ? sum->AsString() : QString();
    RecalcTotalFields(screen.Context(), *module, *screen.dtsMain, *screen.dtsDetail);
    if (sum && sum->AsString() != before)
        CalcOrderTotalAmount(*module, *screen.dtsMain);
    PostIfEditing(*screen.dtsMain);
}

// The user's data now equals what the kept request carried.
bool UnchangedSinceSent(const TfrmBaseOrder &screen, const TOrderSaveRequest &request)
{
    const QByteArray master = screen.dtsMain && screen.dtsMain->Active() ? screen.dtsMain->Data() : QByteArray();
    const QByteArray detail = screen.dtsDetail && screen.dtsDetail->Active() ? screen.dtsDetail->Data() : QByteArray();
    return master == request.MainSnapshot && detail == request.DetailSnapshot;
}

// The order the kept request made becomes the loaded state of the screen's values: its
// stored master and detail are what later edits are a change of, the screen's rows now
// belong to its number. False when the stored order cannot be read.
bool TakeStoredOrderAsLoaded(TfrmBaseOrder &screen, qint64 orderNo)
{
    TModuleClass *module = screen.MP;
    TBaseDataCache *cache = BaseFormCacheOf(screen.Context());
    if (!module || !cache || orderNo <= 0)
        return false;
    TClientDataSet master, detail, steps;
    bool loaded = false;
    try {
        loaded = TModuleDataLoader(*cache).FetchOrderModuleDataAndRefData(master, detail, steps, module->ModuleNo,
                                                                          orderNo);
    } catch (const EAppError &) {
        loaded = false;
    }
    if (!loaded || !master.Active() || master.IsEmpty())
        return false;
    master.SetLogChanges(false);
    screen.MainOriginalData.Keep(master);
    if (detail.Active()) {
        detail.SetLogChanges(false);
        screen.DetailOriginalData.Keep(detail);
    }
    const QString number = QString::number(orderNo);
    if (TField *key = MasterField(screen, OrderNoField))
        WriteSilently(*screen.dtsMain, *key, number);
    TClientDataSet *rows = screen.dtsDetail;
    if (rows && rows->Active() && !module->DetailTableRefKeyField.isEmpty())
        if (TField *ref = rows->FindField(module->DetailTableRefKeyField)) {
            TQuietScope quiet(*rows, TQuietScope::ReturnToRecord);
            rows->CheckBrowseMode();
            for (rows->First(); !rows->Eof(); rows->Next())
                WriteSilently(*rows, *ref, number);
        }
    screen.strBasePrivateKeyFieldValue = number;
    return true;
}

// Reads the stored order back, with what filling it asks next sent in the same round trip.
void ReopenSavedOrder(TfrmBaseOrder &screen, const QString &number)
{
    TServerCallBatch batch(screen.Context().Call);
    batch.Add([&screen, &number] { screen.OpenOrderNo(number); });
    PrefetchOrderRefreshes(batch, screen);
    batch.Send();
}

// What follows an accepted save, in its order. The order is stored whatever happens here.
void FinishAcceptedSave(TfrmBaseOrder &screen, bool isNew)
{
    TModuleClass *module = screen.MP;
    if (!module)
        return;
    TAppContext &context = screen.Context();
    const QString number = screen.strBasePrivateKeyFieldValue;
    // A prepared order is done once saved; the screen that prepared it reads Saved.
    if (screen.OrderDataToEdit.EditAfterFormShow) {
        screen.OrderDataToEdit.Saved = true;
        screen.close();
    }
    // The operation-log line was stored with the order (SendOrderSaveRequest).
    // Reading the stored order back ends the editing. When that read fails the order is
    // still stored: the screen leaves editing over what it sent, under the stored number,
    // and an edit reads the order first.
    screen.ReopenAfterSaveFailed = true;
    ReopenSavedOrder(screen, number);
    if (screen.ReopenAfterSaveFailed) {
        if (TField *key = MasterField(screen, OrderNoField); key && !number.isEmpty())
            WriteSilently(*screen.dtsMain, *key, number);
        screen.strBasePrivateKeyFieldValue = number;
        SetOrderButtonsByOperationRight(screen, OrderEditMode_Browse);
    }
    if (isNew && screen.dtsMain && screen.dtsMain_LastSelfCreate && screen.dtsMain->Active())
        CopyDataSetWith(*screen.dtsMain, *screen.dtsMain_LastSelfCreate);
    for (const QString &role : {module->CustomerNoField, module->SupplierNoField, module->WarehouseNoField}) {
        const TField *field = MasterField(screen, role);
        if (!field)
            continue;
        try {
            WriteIniString(UserParametersIniFileName(), module->ModuleCode, role, field->AsString());
        } catch (const EAppError &) {
            // The remembered values only preset later orders; the order is saved all the same.
        }
    }
    if (GetOrderOptionChecked(screen, QStringLiteral("AutoAuditAfterSaved")))
        screen.btnAuditClick();
}

// Sends the kept request again, unchanged; then either finishes the save it stood for (no
// edits since) or makes its order the loaded state of the edits made since. False when the
// save has to stop here (the text says why).
enum class TKeptResend { Finished, ContinueWithEdits, Stopped };
TKeptResend ResendKeptOrderSave(TfrmBaseOrder &screen, QString &text)
{
    TOrderSaveRequest &kept = *screen.KeptOrderSave;
    TServerCallContext &call = screen.Context().Call;
    if (!kept.Applied) {
        qint32 result = 0;
        qint64 newOrderNo = 0;
        const TOrderSaveAnswer answer = SendOrderSaveRequest(call, kept, result, newOrderNo);
        if (answer != TOrderSaveAnswer::Accepted) {
            text = GetInterfaceHintText(call, result);
            // A refusal is final: the request will never apply, and the values stay for
            // the user to correct. Without an answer it stays kept for the next try.
            if (answer == TOrderSaveAnswer::Refused)
                screen.DropKeptOrderSave();
            return TKeptResend::Stopped;
        }
        kept.Applied = true;
        kept.OrderNo = newOrderNo > 0 ? newOrderNo : StrToInt64Zero(screen.strBasePrivateKeyFieldValue);
    }
    if (UnchangedSinceSent(screen, kept)) {
        screen.strBasePrivateKeyFieldValue = QString::number(kept.OrderNo);
        screen.DropKeptOrderSave();
        return TKeptResend::Finished;
    }
    if (!TakeStoredOrderAsLoaded(screen, kept.OrderNo)) {
        text = GetInterfaceHintText(call, call.NetworkConnectionErrorHintNo);
        return TKeptResend::Stopped;
    }
    screen.DropKeptOrderSave();
    return TKeptResend::ContinueWithEdits;
}

void RunOrderSave(TfrmBaseOrder &screen)
{
    bool isNew = MasterHasNoNumber(screen);
    QString text;
    if (screen.KeptOrderSave) {
        isNew = screen.KeptOrderSave->IsNewOrder;
        switch (ResendKeptOrderSave(screen, text)) {
        case TKeptResend::Stopped:
            ShowErrorMessage(text);
            return;
        case TKeptResend::Finished:
            text.clear();
            screen.AfterSaveOrder(text);
            if (!text.isEmpty())
                ShowHintMessage(text);
            FinishAcceptedSave(screen, isNew);
            return;
        case TKeptResend::ContinueWithEdits:
            break;
        }
    }
    screen.OrderSaveAccepted = false;
    screen.CheckOrderBeforeSaveAll(text);
    if (!screen.OrderSaveAccepted) {
        // Stopped before or by the server: editing and every value stay.
        if (!text.isEmpty())
            ShowErrorMessage(text);
        return;
    }
    // Once the server holds the order, a later text is a hint and the save still finishes:
    // left in editing, the order would be sent as new a second time.
    if (!text.isEmpty())
        ShowHintMessage(text);
    FinishAcceptedSave(screen, isNew);
}

} // namespace

// ---- the request ---------------------------------------------------------------------------

TOrderSaveRequest MakeOrderSaveRequest(int moduleNo, const TPacketVariant &mainOriginalData, TClientDataSet &master,
                                       const TPacketVariant &detailOriginalData, TClientDataSet &detail)
{
    master.CheckBrowseMode();
    if (detail.Active())
        detail.CheckBrowseMode();
    TOrderSaveRequest request;
    request.ModuleNo = moduleNo;
    request.MainSnapshot = master.Active() ? master.Data() : QByteArray();
    request.DetailSnapshot = detail.Active() ? detail.Data() : QByteArray();
    request.MainOriginalData = CompressVariantData(mainOriginalData);
    request.MainData = master.Active() ? CompressVariantData(TPacketVariant(request.MainSnapshot)) : TPacketVariant();
    request.DetailOriginalData = CompressVariantData(detailOriginalData);
    request.DetailData =
        detail.Active() ? CompressVariantData(TPacketVariant(request.DetailSnapshot)) : TPacketVariant();
    return request;
}

TOrderSaveAnswer SendOrderSaveRequest(TServerCallContext &context, TOrderSaveRequest &request,
                                      qint32 &resultNo, qint64 &newOrderNo)
{
    qint32 result = 0;
    qint64 orderNo = 0;
    qint64 accepted = 0;
    TAttemptEnd lastEnd = TAttemptEnd::Failed;
    TServerCallSteps steps;
    steps.beforeAttempt = [&] { result = 0; };
    steps.call = [&](qint32 &versionNo) {
        orderNo = 0;
        result = GetServerMethods(context).InterfaceApplyUpdateOrderWithLog(
            versionNo, context.UserDatabaseCode, request.ModuleNo, request.MainOriginalData, request.MainData,
            request.DetailOriginalData, request.DetailData, orderNo, request.LogEmployeeNo, request.LogHead,
            request.LogTail);
    };
    steps.accept = [&] { accepted = orderNo; };
    steps.requestIdentity = &request.RequestIdentity;
    // No hint box here: both callers show the refusal's text in the screen's own box, and
    // the same words twice in a row read as two faults.
    steps.afterAttempt = [&](TAttemptEnd end) {
        lastEnd = end;
        if (end == TAttemptEnd::Failed || end == TAttemptEnd::VersionMismatch)
            result = context.NetworkConnectionErrorHintNo;
    };
    lastEnd = RunServerCall(context, steps);
    resultNo = result;
    newOrderNo = accepted;
    if (lastEnd == TAttemptEnd::Failed)
        return TOrderSaveAnswer::NoAnswer;
    if (lastEnd == TAttemptEnd::Succeeded && result == 0)
        return TOrderSaveAnswer::Accepted;
    return TOrderSaveAnswer::Refused;
}

void PrefetchOrderRefreshes(TServerCallBatch &batch, TfrmBaseOrder &screen)
{
    TBaseDataCache *cache = BaseFormCacheOf(screen.Context());
    if (!cache || !screen.MP)
        return;
    const TModuleClass &module = *screen.MP;
    for (const int table : {1, 2})
        batch.Prefetch([cache, &module, table] { cache->RefreshFillSourceCaches(module, table); });
    QString partnerField;
    TModuleClass *partner = nullptr;
    if (GetPartnerModule(screen.Context(), module, partnerField, partner) && partner)
        batch.Prefetch([cache, partner] { cache->RefreshCachedModuleTable(*partner); });
}

// ---- the screen ----------------------------------------------------------------------------

bool TfrmBaseOrder::SaveUnsavedOrder()
{
    if (OrderIsInEditing())
        btnSaveClick();
    return !OrderIsInEditing() && !KeptOrderSave;
}

void TfrmBaseOrder::DropKeptOrderSave() { KeptOrderSave.reset(); }

void TfrmBaseOrder::btnSaveClick()
{
    if (!IsControlVisibleEnabled(btnSave) || SavingOrderNow || !MP || !dtsMain)
        return;
    SavingOrderNow = true;
    struct TSavingScope {
        bool &flag;
        ~TSavingScope() { flag = false; }
    } saving{SavingOrderNow};
    RunOrderSave(*this);
}

void TfrmBaseOrder::CheckOrderBeforeSaveAll(QString &text)
{
    text.clear();
    CheckOrderBeforeSave(text);
    if (!text.isEmpty())
        return;
    CheckOrderBusinessRules(text);
    if (!text.isEmpty())
        return;
    SaveOrder(text);
    if (!text.isEmpty())
        return;
    AfterSaveOrder(text);
}

void TfrmBaseOrder::CheckOrderBeforeSave(QString &text)
{
    text.clear();
    if (!MP || !dtsMain)
        return;
    const TModuleMetadata &md = Context().Metadata;
    if (dtsDetail && dtsDetail->Active()) {
        text = CheckAllInvoiceCodes(*dtsDetail, [](const QString &s) { return TranslateText(s); });
        if (!text.isEmpty())
            return;
    }
    if (MP->ModuleCode == u"frmAllocateOutOrder") {
        const TModuleClass *allocateIn = md.Modules.GetModuleByNo(MP->PrimarySubModuleNo);
        const TModuleFieldClass *out =
            MP->WarehouseNoField.isEmpty() ? nullptr
                                           : md.Fields.GetModuleFieldByKeyFieldName(MP->ModuleNo, 1, MP->WarehouseNoField);
        const TModuleFieldClass *in =
            allocateIn && !allocateIn->WarehouseNoField.isEmpty()
                ? md.Fields.GetModuleFieldByKeyFieldName(MP->ModuleNo, 1, allocateIn->WarehouseNoField)
                : nullptr;
        const TField *a = out ? MasterField(*this, out->KeyFieldName) : nullptr;
        const TField *b = in ? MasterField(*this, in->KeyFieldName) : nullptr;
        if (a && b && !a->IsNull() && !b->IsNull() && StrToInt64Zero(a->AsString()) == StrToInt64Zero(b->AsString())) {
            text = SamePairText(*out, *in);
            return;
        }
    }
    if (MP->ModuleCode == u"frmTransferAccountOrder" && dtsDetail && dtsDetail->Active() && !MP->AccountNoField.isEmpty() &&
        !MP->ToAccountNoField.isEmpty()) {
        const TModuleFieldClass *from = md.Fields.GetModuleFieldByKeyFieldName(MP->ModuleNo, 2, MP->AccountNoField);
        const TModuleFieldClass *to = md.Fields.GetModuleFieldByKeyFieldName(MP->ModuleNo, 2, MP->ToAccountNoField);
        if (from && to && dtsDetail->FindField(from->KeyFieldName) && dtsDetail->FindField(to->KeyFieldName) &&
            !dtsDetail->IsEmpty()) {
            dtsDetail->CheckBrowseMode();
            if (AnyRecordFieldsEqual(*dtsDetail, from->KeyFieldName, to->KeyFieldName))
                text = SamePairText(*from, *to);
        }
    }
}

void TfrmBaseOrder::CheckOrderBusinessRules(QString &text)
{
    text.clear();
    if (!MP || !dtsMain)
        return;
    TAppContext &context = Context();
    const bool detailOpen = dtsDetail && dtsDetail->Active();
    if ((MP->ModuleCode == u"frmCheckInventoryOrder" || MP->ModuleCode == u"frmCheckAllInventoryOrder") && detailOpen) {
        dtsDetail->CheckBrowseMode();
        MergeDuplicateDetailRows(*MP, *dtsDetail);
    }
    if (MP->ModuleCode == u"frmGoodsManufactureOrder" && detailOpen) {
        CheckGoodsComponentSetting(context, *MP, *dtsDetail, true, text);
        if (!text.isEmpty())
            return;
    }
    // Another order of the business month blocks this one; the steps after it still run.
    const TField *year = MasterField(*this, QStringLiteral("BusinessYear"));
    const TField *month = MasterField(*this, QStringLiteral("BusinessMonth"));
    if (year && month) {
        qint64 another = 0;
        CheckYearMonthInAnotherOrder(int(StrToIntZero(year->AsString())), int(StrToIntZero(month->AsString())), text,
                                     another);
    }
    if (MP->IsManufactureOrder && detailOpen) {
        dtsDetail->CheckBrowseMode();
        dtsDetail->First();
        MasterSetManufactureProductNoField();
    }
    // The total is tested as it will be saved: sums and total brought up to date first.
    if (TField *total = MasterField(*this, MP->OrderTotalAmountField)) {
        RecalcSumsAndTotal(*this);
        if (!total->IsNull() && total->AsCurrency() < TCurrency{}) {
            const TModuleFieldClass *field = context.Metadata.Fields.GetModuleField(MP->ModuleNo, 1, MP->OrderTotalAmountField);
            text = QStringLiteral("【") + (field ? TranslatedCaption(field) : MP->OrderTotalAmountField) +
                   QStringLiteral("】：") + total->AsString() + QStringLiteral(" < 0.") + LineSeparator +
                   Tx(u"这是不允许的。");
        }
    }
}

void TfrmBaseOrder::SaveOrder(QString &text)
{
    text.clear();
    OrderSaveAccepted = false;
    if (!MP || !dtsMain || !dtsMain->Active())
        return;
    TAppContext &context = Context();
    PostIfEditing(*dtsMain);
    if (dtsDetail && dtsDetail->Active())
        PostIfEditing(*dtsDetail);
    if (MP->IsForeign) {
        bool changed = false;
        RunMapForeignOrderDetail(*this, text, changed);
        if (!text.isEmpty())
            return;
    }
    ValidateOrder(text);
    if (!text.isEmpty())
        return;
    RecalcSumsAndTotal(*this);
    {
        // The credit check refreshes the customers; the read of the server's clock for the
        // stamp travels in the same round trip and is taken when the stamp is written.
        TServerCallBatch ahead(context.Call);
        ahead.Prefetch([] { RefreshServerNow(); });
        bool creditAllowed = true;
        if (MP->ModuleCode == u"frmSaleOrder")
            ahead.Add([&] { creditAllowed = CheckCustomerCredit(context, MP->ModuleNo, *dtsMain, text); });
        ahead.Send();
        if (!creditAllowed)
            return;
        // The editor and the moment of this save, on the server's clock.
        EditIfBrowsing(*dtsMain);
        if (TField *editor = MasterField(*this, MP->EditorNoField))
            editor->SetAsInteger(context.Call.CurrentEmployeeNo);
        if (TField *editDate = MasterField(*this, MP->EditDateField))
            editDate->SetAsDateTime(RefreshServerNow());
        PostIfEditing(*dtsMain);
    }

    TClientDataSet noDetail;
    TOrderSaveRequest request =
        MakeOrderSaveRequest(MP->ModuleNo, MainOriginalData.Packet(), *dtsMain, DetailOriginalData.Packet(),
                             dtsDetail ? *dtsDetail : noDetail);
    request.IsNewOrder = MasterHasNoNumber(*this);
    request.LogEmployeeNo = context.Call.CurrentEmployeeNo;
    request.LogHead = (request.IsNewOrder ? Tx(u"新增") : Tx(u"修改")) + QStringLiteral("【") + MP->ModuleName +
                      QStringLiteral(": ");
    request.LogTail = QStringLiteral("】");
    qint32 result = 0;
    qint64 newOrderNo = 0;
    switch (SendOrderSaveRequest(context.Call, request, result, newOrderNo)) {
    case TOrderSaveAnswer::NoAnswer:
        // It may have been stored with its reply lost: the very request goes again first.
        KeptOrderSave = std::make_shared<TOrderSaveRequest>(std::move(request));
        text = GetInterfaceHintText(context.Call, result);
        return;
    case TOrderSaveAnswer::Refused:
        text = GetInterfaceHintText(context.Call, result);
        return;
    case TOrderSaveAnswer::Accepted:
        OrderSaveAccepted = true;
        if (newOrderNo > 0)
            strBasePrivateKeyFieldValue = QString::number(newOrderNo);
        return;
    }
}

void TfrmBaseOrder::ValidateOrder(QString &text)
{
    text.clear();
    if (!MP || !dtsMain)
        return;
    PostIfEditing(*dtsMain);
    if (dtsDetail && dtsDetail->Active())
        PostIfEditing(*dtsDetail);
    CheckRequiredFields(text);
    if (!text.isEmpty())
        return;
    CheckNegativeDetailValues(text);
    if (!text.isEmpty())
        return;
    if (MP->OnlyOneRecordInDetail && !CheckSingleDetailRule(*this, QString(), text))
        return;
    CheckUniqueCodes(text);
    if (!text.isEmpty())
        return;
    if (dtsDetail && dtsDetail->Active() && !CheckOrderProductionDates(Context(), *MP, *dtsDetail, text))
        return;
    if (MustPayFull && !CheckPaymentAgainstOrderTotal(*this, 0, text))
        return;
}

void TfrmBaseOrder::CheckRequiredFields(QString &text)
{
    text.clear();
    if (!MP || !dtsMain || !dtsMain->Active())
        return;
    const TModuleMetadata &md = Context().Metadata;
    TModuleFieldClass *failed = nullptr;
    bool inMaster = false;
    if (!dtsMain->IsEmpty()) {
        text = CheckRequiredFieldsOfRecord(md, MP->ModuleNo, 1, TDataSetRecordView(*dtsMain), failed);
        inMaster = !text.isEmpty();
    }
    if (text.isEmpty() && dtsDetail && dtsDetail->Active())
        text = ::CheckRequiredFields(md, MP->ModuleNo, 2, *dtsDetail, failed);
    if (text.isEmpty())
        return;
    // Before an audit the order is shown, not edited: it goes into editing for the user to fill.
    if (!OrderIsInEditing() && IsControlVisibleEnabled(btnEdit))
        btnEditClick();
    if (inMaster && failed)
        FocusModuleFieldEdit(this, *failed);
}

void TfrmBaseOrder::CheckNegativeDetailValues(QString &text)
{
    text.clear();
    if (!MP || !dtsDetail || !dtsDetail->Active() || dtsDetail->IsEmpty())
        return;
    const TModuleFieldRegistry &fields = Context().Metadata.Fields;
    QList<const TField *> tested;
    QStringList testedCaptions;
    for (const QString &name : {MP->QuantityField, MP->PriceField, MP->AmountField}) {
        const TField *field = name.isEmpty() ? nullptr : dtsDetail->FindField(name);
        if (!field)
            continue;
        const TModuleFieldClass *described = fields.GetModuleField(MP->ModuleNo, 2, name);
        tested << field;
        testedCaptions << (described ? TranslatedCaption(described) : name);
    }
    if (tested.isEmpty())
        return;
    const QString keyPart = MP->DetailUseKeyField.section(u',', 0, 0).trimmed();
    const TModuleFieldClass *item =
        keyPart.isEmpty() ? nullptr : fields.GetModuleFieldByKeyFieldName(MP->ModuleNo, 2, keyPart);
    const TField *itemText = item ? dtsDetail->FindField(item->FieldName) : nullptr;
    const QString itemCaption = TranslatedCaption(item);

    dtsDetail->CheckBrowseMode();
    QStringList lines;
    {
        TQuietScope quiet(*dtsDetail);
        const int start = dtsDetail->RecNo();
        for (dtsDetail->First(); !dtsDetail->Eof(); dtsDetail->Next())
            for (int i = 0; i < tested.size(); ++i) {
                if (tested[i]->IsNull() || !(tested[i]->AsCurrency() < TCurrency{}))
                    continue;
                lines << QStringLiteral("(") + Tx(u"行号") + QStringLiteral("#") + QString::number(dtsDetail->RecNo()) +
                             QStringLiteral(") ") + itemCaption + QStringLiteral("【") +
                             (itemText ? itemText->AsString() : QString()) + QStringLiteral("】") +
                             QStringLiteral("【") + testedCaptions[i] + QStringLiteral("】：") + Tx(u"不能小于") +
                             QStringLiteral("0.");
            }
        // Where the user was, unless a row is wrong.
        if (lines.isEmpty() && start > 0)
            dtsDetail->SetRecNo(start);
    }
    if (!lines.isEmpty())
        text = Tx(u"错误") + QStringLiteral("：") + QStringLiteral("(") + QString::number(lines.size()) +
               QStringLiteral(")") + LineSeparator + lines.join(LineSeparator);
}

void TfrmBaseOrder::CheckUniqueCodes(QString &text)
{
    text.clear();
    if (!MP || !dtsDetail || !dtsDetail->Active() || dtsDetail->IsEmpty())
        return;
    const TField *enabled = dtsDetail->FindField(QStringLiteral("UniqueCodeEnabled"));
    const TField *code = dtsDetail->FindField(QStringLiteral("UniqueCode"));
    if (!enabled || !code)
        return;
    const TField *goodsCode = dtsDetail->FindField(QStringLiteral("GoodsCode"));
    TField *quantity = MP->QuantityField.isEmpty() ? nullptr : dtsDetail->FindField(MP->QuantityField);
    dtsDetail->CheckBrowseMode();
    TQuietScope quiet(*dtsDetail);
    const int start = dtsDetail->RecNo();
    QSet<QString> seen;
    for (dtsDetail->First(); !dtsDetail->Eof(); dtsDetail->Next()) {
        const QString goods =
            QStringLiteral("【") + (goodsCode ? goodsCode->AsString() : QString()) + QStringLiteral("】") + LineSeparator;
        const QString value = code->AsString().trimmed();
        if (value.isEmpty()) {
            if (!enabled->IsNull() && enabled->AsBoolean()) {
                text = goods + Tx(u"该商品启用了唯一码，唯一码不允许为空。");
                return;
            }
            continue;
        }
        if (seen.contains(value)) {
            text = goods + Tx(u"该商品的唯一码已经存在于本单据的明细列表中。");
            return;
        }
        seen.insert(value);
        if (!quantity)
            continue;
        if (quantity->IsNull()) {
            EditIfBrowsing(*dtsDetail);
            quantity->SetAsCurrency(TCurrency{});
            PostIfEditing(*dtsDetail);
        }
        const TCurrency q = quantity->AsCurrency();
        if (q < TCurrency{} || TCurrency::fromInt(1) < q) {
            text = goods + Tx(u"该商品启用了唯一码，数量必须是 0 或者 1，或者不填数量。");
            return;
        }
    }
    if (start > 0)
        dtsDetail->SetRecNo(start);
}

void TfrmBaseOrder::AfterSaveOrder(QString &text)
{
    text.clear();
    if (MP && MP->IsForeign)
        RunEnsurePartnerRecordExists(*this, text);
}
