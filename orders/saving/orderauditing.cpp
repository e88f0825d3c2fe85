// Auditing an order and taking the audit back, with the checks before the audit and what
// follows it; the flag that gives up an audited order's open quantity.
#include "orders/saving/auditresultmessage.h"
#include "orders/screen/baseorderform.h"
#include "orders/editing/clientpaymentorder.h"
#include "orders/saving/customercredit.h"
#include "orders/saving/orderbusinesschecks.h"
#include "orders/screen/orderoptions.h"
#include "orders/saving/ordersaving.h"
#include "orders/screen/orderworkflowhooks.h"
#include "orders/locations/storagelocation.h"

#include "foundation/datasetfunctions.h"
#include "foundation/datasetscopes.h"
#include "foundation/datefunctions.h"
#include "foundation/recorditeration.h"
#include "foundation/typenamelists.h"
#include "foundation/widgets/controlhelpers.h"
#include "foundation/widgets/messageroutines.h"
#include "metadata/core/featureswitches.h"
#include "metadata/core/moduleclass.h"
#include "metadata/core/modulefieldclass.h"
#include "metadata/core/moduleroles.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/widgets/button.h"
#include "platform/widgets/controlevents.h"
#include "platform/widgets/controlprops.h"
#include "server/interfacehints.h"
#include "server/ordercalls.h"
#include "server/servercallbatch.h"
#include "shell/appcontext.h"
#include "shell/map/mapbadges.h"
#include "shell/shelltext.h"

#include <QAbstractButton>
#include <QPointer>
#include <QStringList>
#include <QTimer>

namespace {

const QString OrderNoFieldName = QStringLiteral("OrderNo");

bool HasRow(const TClientDataSet *ds)
{
    return ds && ds->Active() && !ds->IsEmpty();
}

const TField *FieldIn(const TClientDataSet *ds, const QString &name)
{
    return name.isEmpty() || !HasRow(ds) ? nullptr : ds->FindField(name);
}

qint64 Int64Of(const TField *field)
{
    if (!field || field->IsNull())
        return 0;
    bool ok = false;
    const qint64 n = field->AsString().trimmed().toLongLong(&ok);
    return ok ? n : 0;
}

bool BoolOf(const TField *field)
{
    return field && !field->IsNull() && field->AsBoolean();
}

// The whole part of a quantity (Null reads 0): scanning counts pieces.
qint64 WholeQuantity(const TField *field)
{
    if (!field || field->IsNull())
        return 0;
    return field->AsCurrency().raw / TCurrency::Scale;
}

QString CaptionOf(const TModuleFieldClass *field)
{
    return field ? TranslateText(field->FieldCaption) : QString();
}

// The row's text of the detail key field (its display field, else its key).
QString KeyTextOf(const TClientDataSet &detail, const TModuleFieldClass *keyField)
{
    if (!keyField)
        return {};
    if (const TField *f = detail.FindField(keyField->FieldName))
        return f->AsString();
    if (const TField *f = detail.FindField(keyField->KeyFieldName))
        return f->AsString();
    return {};
}

// The sale whose customer's credit is checked before it is saved and before it is audited.
bool ChecksCustomerCredit(const TModuleClass &module)
{
    return module.ModuleCode == u"frmSaleOrder";
}

// A command button's press: its bound handler runs (and tests its own button).
void Press(TButton *button)
{
    if (button)
        CallOnClick(button);
}

} // namespace

// ---- checks before the audit ----------------------------------------------------------------

void TfrmBaseOrder::CheckOrderBeforeAudit(QString &text)
{
    text.clear();
    ValidateOrder(text);
    if (!text.isEmpty())
        return;
    CheckParentQuantityAndScan(text);
}

void TfrmBaseOrder::CheckParentQuantityAndScan(QString &text)
{
    text.clear();
    if (!MP || !HasRow(dtsMain))
        return;
    TAppContext &context = Context();
    const TModuleClass &module = *MP;

    // Not more than the parent order holds, unless the module allows it.
    if (const TField *parentNo = FieldIn(dtsMain, module.ParentOrderNoField);
        parentNo && !module.AllowQuantityMoreThanParentQuantity) {
        const TModuleClass *parent = context.Metadata.Modules.GetModuleByNo(module.ParentModuleNo);
        const qint64 parentOrderNo = Int64Of(parentNo);
        // Without a parent order there is nothing to compare with.
        if (parent && parentOrderNo > 0) {
            QString keyValues, keyFields;
            CompareOrderDetailQuantities(context, *parent, module, GetOperatorTypeNo(QStringLiteral(">")), text,
                                         keyValues, keyFields, Int64Of(FieldIn(dtsMain, OrderNoFieldName)),
                                         parentOrderNo);
            if (!text.isEmpty()) {
                if (dtsDetail && dtsDetail->Active() && !keyFields.isEmpty())
                    LocateByFieldList(*dtsDetail, keyFields, keyValues);
                return;
            }
        }
    }

    if (!module.ScanDetailEnabled || !BoolOf(FieldIn(dtsMain, module.NeedScanFlagField)))
        return;
    const TModuleFieldRegistry &fields = context.Metadata.Fields;
    const QString needScanCaption = CaptionOf(fields.GetModuleField(module.ModuleNo, 1, module.NeedScanFlagField));
    const QString checkedText =
        Tx(u"字段") + QStringLiteral("【") + needScanCaption + QStringLiteral("】：") + Tx(u"已勾选。");
    if (!BoolOf(FieldIn(dtsMain, module.ScanFlagField))) {
        text = checkedText + LineSeparator + Tx(u"但是") + QStringLiteral(" ") + Tx(u"字段") + QStringLiteral(" 【") +
               CaptionOf(fields.GetModuleField(module.ModuleNo, 1, module.ScanFlagField)) + QStringLiteral("】：") +
               Tx(u"未完成");
        return;
    }
    if (!dtsDetail || !dtsDetail->Active())
        return;
    const TField *quantity = dtsDetail->FindField(module.QuantityField);
    const TField *scanned = dtsDetail->FindField(module.ScanQuantityField);
    if (!quantity || !scanned)
        return;
    dtsDetail->CheckBrowseMode();
    bool differs = false;
    {
        // Views stay still during the walk; it ends on the first differing row, or back on the
        // first row after a complete walk.
        TQuietScope quiet(*dtsDetail);
        for (dtsDetail->First(); !dtsDetail->Eof(); dtsDetail->Next())
            if (WholeQuantity(quantity) != WholeQuantity(scanned)) {
                differs = true;
                break;
            }
        if (!differs)
            dtsDetail->First();
    }
    if (!differs)
        return;
    const TModuleFieldClass *keyField = GetDetailKeyModuleField(context.Metadata, module);
    text = checkedText + LineSeparator + LineSeparator + CaptionOf(keyField) + QStringLiteral("【") +
           KeyTextOf(*dtsDetail, keyField) + QStringLiteral("】：") + LineSeparator + QStringLiteral("【") +
           CaptionOf(fields.GetModuleField(module.ModuleNo, 2, module.QuantityField)) + QStringLiteral("】(") +
           QString::number(WholeQuantity(quantity)) + QStringLiteral(")") + QStringLiteral("  <>  ") +
           QStringLiteral("【") + CaptionOf(fields.GetModuleField(module.ModuleNo, 2, module.ScanQuantityField)) +
           QStringLiteral("】(") + QString::number(WholeQuantity(scanned)) + QStringLiteral(")");
}

void TfrmBaseOrder::CheckShelfLifeExpired(QString &text)
{
    text.clear();
    if (!MP || !MP->WarnGoodsShelfLifeExpirationBeforeAudit || !dtsDetail || !dtsDetail->Active())
        return;
    const TField *days = dtsDetail->FindField(QStringLiteral("ShelfLifeDays"));
    const TField *production = dtsDetail->FindField(QStringLiteral("ProductionDate"));
    const TField *expiration = dtsDetail->FindField(QStringLiteral("ExpirationDate"));
    const TField *expired = dtsDetail->FindField(QStringLiteral("ExpirationFlag"));
    if (!days || !production || !expiration || !expired)
        return;
    const TModuleFieldClass *keyField = GetDetailKeyModuleField(Context().Metadata, *MP);
    const QString keyCaption = CaptionOf(keyField);
    dtsDetail->CheckBrowseMode();
    int count = 0;
    QStringList lines;
    {
        TQuietScope quiet(*dtsDetail, TQuietScope::ReturnToRecord);
        for (dtsDetail->First(); !dtsDetail->Eof(); dtsDetail->Next()) {
            if (days->IsNull() || days->AsCurrency().raw <= 0 || production->IsNull() || expiration->IsNull() ||
                !BoolOf(expired))
                continue;
            ++count;
            lines << keyCaption + QStringLiteral(" 【") + KeyTextOf(*dtsDetail, keyField) + QStringLiteral("】：") +
                         Tx(u"到期日期") + QStringLiteral(": ") +
                         DateOf(expiration->AsDateTime()).toString(QStringLiteral("yyyy-MM-dd"));
        }
    }
    if (count == 0)
        return;
    // The count says how many; the lines say which, so the user need not search the detail.
    text = QString::number(count) + QStringLiteral(" ") + keyCaption + QStringLiteral(" 【") + Tx(u"保质期（天）") +
           QStringLiteral("】") + Tx(u"已到期。") + LineSeparator + LineSeparator + lines.join(LineSeparator);
}

// ---- audit and unaudit ----------------------------------------------------------------------

void TfrmBaseOrder::btnAuditClick()
{
    if (!MP || !IsControlVisibleEnabled(btnAudit))
        return;
    TAppContext &context = Context();
    const TModuleClass &module = *MP;
    QString text;
    {
        // The checks read the order as the server holds it now; what reading it back and the
        // checks refresh travels in the same round trip.
        TServerCallBatch before(context.Call);
        before.Add([this] { ReloadOrder(); });
        PrefetchOrderRefreshes(before, *this);
        before.Send();
        if (MP->AuditFlagField.isEmpty() || !HasRow(dtsMain) || !dtsDetail)
            return;
        CheckOrderBeforeAudit(text);
        if (!text.isEmpty()) {
            ShowHintMessage(text);
            return;
        }
        CheckShelfLifeExpired(text);
        if (!text.isEmpty()) {
            ShowHintMessage(text);
            return;
        }
        // The customer's credit again: other deliveries may have been audited since this one
        // was saved. The customers' refresh travelled with the reads above.
        if (ChecksCustomerCredit(module) && !CheckCustomerCredit(context, module.ModuleNo, *dtsMain, text)) {
            ShowErrorMessage(text);
            return;
        }
        if (!RunCheckSendOrderInfoOption(*this))
            return;
    }
    // The audit, with the reads of the steps after it sent behind it in the same write: the
    // server answers them after the audit, and they wait for the steps that ask them; a write
    // of a later step drops them.
    TServerCallBatch after(context.Call);
    TPacketVariant changedField;
    qint32 refusal = 0;
    after.Add([&] {
        refusal = AuditOrderOnServer(context, module, *dtsMain, *dtsDetail, text, changedField, true,
                                     context.Call.CurrentEmployeeNo);
    });
    after.Prefetch([this] { ReloadOrder(); });
    PrefetchOrderRefreshes(after, *this);
    if (module.RequireAudit)
        after.Prefetch([&context, &module] { RefreshMapBadgesForModule(context, module.ModuleNo); });
    after.Send();
    // The server refused the credit the screen still saw as enough (another user audited a
    // delivery of the customer meanwhile): the check, on the customer as he stands now, says
    // the same words as before the call.
    if (refusal != 0 && ChecksCustomerCredit(module) &&
        refusal == GetInterfaceHintNo(context.Call, QStringLiteral("AuditHint_CreditAmountExceeded"))) {
        QString creditText;
        if (!CheckCustomerCredit(context, module.ModuleNo, *dtsMain, creditText))
            text = creditText;
    }
    if (!text.isEmpty()) {
        ShowErrorMessage(text);
        return;
    }
    if (!module.PayOnTrade) {
        QString changes;
        BuildAuditResultMessage(context.Metadata, module, changedField, changes);
        if (!changes.isEmpty())
            ShowFloatMessage(changes);
        QWidget *first = nullptr;
        for (QWidget *control : std::as_const(GotoSubOrderControlList))
            if (control) {
                first = control;
                break;
            }
        if (first) {
            ShowFloatMessageAtControl(first,
                                      Tx(u"您可以操作") + QStringLiteral("【") + Tx(u"下级单据") +
                                          QStringLiteral("】") + QStringLiteral("："),
                                      0, -32);
            for (QWidget *control : std::as_const(GotoSubOrderControlList))
                if (control)
                    ShowFloatMessageAtControl(control, QStringLiteral(" ") + Hint(control) + QStringLiteral(" "), 16,
                                              -16);
        }
    }
    ReloadOrder();
    if (module.PayOnTrade && module.PaymentModuleNo > 0 && !GotoPaymentOrderAfterAudit(*this)) {
        // Not paid: the sale did not happen, so the audit is taken back.
        ShowHintMessage(Tx(u"未支付。"));
        Press(btnUnaudit);
        return;
    }
    // The screen may be closed (and freed) by what the steps below press.
    QPointer<TfrmBaseOrder> alive(this);
    if (GetOrderOptionChecked(*this, QStringLiteral("AutoPrintAfterAudited")))
        Press(btnPrint);
    if (!alive)
        return;
    RunSendOrderToPartnerSystem(*this);
    if (!alive)
        return;
    if (AutoCloseAfterAudited) {
        close();
        return;
    }
    if (GetOrderOptionChecked(*this, QStringLiteral("AutoCreateNewAfterAudited")))
        Press(btnAdd);
    if (alive && module.RequireAudit)
        RefreshMapBadgesForModule(context, module.ModuleNo);
}

void TfrmBaseOrder::btnUnauditClick()
{
    if (!MP || !IsControlVisibleEnabled(btnUnaudit) || MP->AuditFlagField.isEmpty() || !HasRow(dtsMain) ||
        !dtsDetail)
        return;
    TAppContext &context = Context();
    const TModuleClass &module = *MP;
    int usedModuleNo = 0;
    QString usedKey;
    if (const int used = CheckValueUsedByAnotherOrder(context, module.ModuleNo, *dtsMain, usedModuleNo, usedKey)) {
        ShowErrorMessage(FormatHintMessage(context.Call, used, usedModuleNo, usedKey));
        return;
    }
    if (!RunCheckSendOrderInfoOption(*this))
        return;
    QString text;
    TPacketVariant changedField;
    AuditOrderOnServer(context, module, *dtsMain, *dtsDetail, text, changedField, false,
                       context.Call.CurrentEmployeeNo);
    if (!text.isEmpty()) {
        ShowErrorMessage(text);
        return;
    }
    ReloadOrder();
    RunSendOrderToPartnerSystem(*this);
    if (module.RequireAudit)
        RefreshMapBadgesForModule(context, module.ModuleNo);
}

void TfrmBaseOrder::btnAuditProcedureClick()
{
    if (!IsControlVisibleEnabled(btnAuditProcedure))
        return;
    RunOpenOrderAuditProcedure(*this);
}

// ---- giving up the open quantity ------------------------------------------------------------

void TfrmBaseOrder::QuantityAbandonFinishFlag_Click(QObject *sender)
{
    // Only the user's click puts the master into editing; a box that merely shows a loaded
    // or restored value must not call the server.
    if (!MP || !HasRow(dtsMain) || dtsMain->State() != TDataSetState::Edit)
        return;
    bool flag = false;
    if (const auto *box = qobject_cast<const QAbstractButton *>(sender))
        flag = box->isChecked();
    else
        flag = BoolOf(FieldIn(dtsMain, MP->QuantityAbandonFinishFlagField));
    // Runs once the box has finished its click: the box sets its own state last, and would
    // otherwise overwrite the stored state that the command puts back.
    QTimer::singleShot(0, this, [this, flag] { Proc_QuantityAbandonFinishFlag(flag); });
}

void TfrmBaseOrder::Proc_QuantityAbandonFinishFlag(bool flag)
{
    if (!MP || !HasRow(dtsMain))
        return;
    TAppContext &context = Context();
    const TModuleClass &module = *MP;
    const qint64 orderNo = Int64Of(FieldIn(dtsMain, OrderNoFieldName));
    // The open quantity given up (or taken on again) is that of the order as shown.
    TCurrency unfinished;
    if (dtsDetail && dtsDetail->Active() && dtsDetail->FindField(module.UnFinishQuantityField))
        unfinished = SumField(*dtsDetail, module.UnFinishQuantityField);
    qint32 changed = 0;
    const bool answered =
        TryCallInterfaceUpdateQuantityAbandonFinishFlag(context.Call, module.ModuleNo, orderNo, flag, changed);
    // The flag lives on the server: the box goes back to the stored state, and after a change
    // the order is read again to show it.
    if (dtsMain->State() == TDataSetState::Edit || dtsMain->State() == TDataSetState::Insert)
        dtsMain->Cancel();
    if (!answered) {
        // The connection box has been shown; without an answer nothing may read as done.
        ShowErrorMessage(GetInterfaceHintTextByCode(context.Call, QStringLiteral("NetworkConnectionError")));
        return;
    }
    if (changed == 0) {
        ShowHintMessage(Tx(u"可能是因为其他人在其他地方修改了本数据而导致数据冲突。"));
        return;
    }
    QString text = Tx(u"操作成功。");
    const TModuleClass *sub = context.Metadata.Modules.GetModuleByNo(module.PrimarySubModuleNo);
    TModuleClass *inventory = nullptr;
    if (sub && GetInventoryModule(context.Metadata, *sub, inventory) && inventory) {
        const QString pending = GetPendingQuantityField(sub->UpdateInventoryFlag);
        const TModuleFieldClass *pendingField =
            pending.isEmpty() ? nullptr : context.Metadata.Fields.GetModuleField(inventory->ModuleNo, 1, pending);
        if (pendingField)
            text += LineSeparator + LineSeparator + TranslateText(inventory->ModuleName) + QStringLiteral("【") +
                    CaptionOf(pendingField) + QStringLiteral("】： ") +
                    (flag ? QStringLiteral("-") : QStringLiteral("+")) + unfinished.toString();
    }
    ReloadOrder();
    ShowFloatMessage(text);
}
