// The commands on a saved order besides saving and auditing: delete, print, export, the
// order-state QR code, the invoice check and the related orders.
#include "orders/screen/ordercommands.h"

#include "basedata/basedatalistsearch.h"
#include "foundation/fieldfunctions.h"
#include "foundation/numberfunctions.h"
#include "foundation/widgets/controlhelpers.h"
#include "foundation/widgets/messageroutines.h"
#include "foundation/widgets/webtools.h"
#include "metadata/cache/moduledataloader.h"
#include "metadata/cache/referencefiller.h"
#include "metadata/core/moduleclass.h"
#include "metadata/core/modulefieldclass.h"
#include "metadata/core/modulefieldfunctions.h"
#include "metadata/core/modulefieldregistry.h"
#include "metadata/core/moduleroles.h"
#include "orders/screen/baseorderform.h"
#include "orders/screen/clientorder.h"
#include "orders/editing/clientpaymentorder.h"
#include "orders/editing/returnfromparent.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/widgets/button.h"
#include "platform/widgets/controlprops.h"
#include "platform/widgets/dbgrideh.h"
#include "server/accountsetcalls.h"
#include "server/interfacehints.h"
#include "server/ordercalls.h"
#include "shell/appcontext.h"
#include "shell/baseform/baseformservices.h"
#include "shell/excel/excelgridexport.h"
#include "shell/layout/templatenames.h"
#include "shell/map/mapbadges.h"
#include "shell/mainwindow/moduleform.h"
#include "shell/mainwindow/moduleforms.h"
#include "shell/shelltext.h"
#include "shell/smalldialogs/qrcodeform.h"
#include "shell/smalldialogs/showdatagridform.h"

#include <QFileInfo>

namespace {

// The master field that holds an order's number; every lookup here that reads or passes on "the
// order" goes through it.
const QString OrderNoField = QStringLiteral("OrderNo");
// The object name under which the employee stocktaking screen is looked up and, when it is not
// open yet, created.
const QString CheckAllInventoryOrderEmployeeCode = QStringLiteral("frmCheckAllInventoryOrderEmployee");

// Wraps a caption in full-width brackets, the form every hint and dialog title here uses for a
// name.
QString Bracketed(const QString &text)
{
    return QStringLiteral("【") + text + QStringLiteral("】");
}

// "【" + caption + "】：" + "为空。"
QString EmptyFieldHint(const QString &caption)
{
    return Bracketed(caption) + QStringLiteral("：") + Tx(u"为空。");
}

// A null, closed or empty dataset counts as having no row, so callers may pass a null pointer;
// unlike the guide's version of this check, a row being inserted into an empty dataset does not
// count.
bool HasRow(const TClientDataSet *rows)
{
    return rows && rows->Active() && !rows->IsEmpty();
}

// The field's text in the current row; empty without a row or such a field.
QString FieldText(const TClientDataSet *rows, const QString &fieldName)
{
    // An empty field name ends here, before FindField is asked for it.
    if (!HasRow(rows) || fieldName.isEmpty())
        return {};
    const TField *field = rows->FindField(fieldName);
    // A Null field gives an empty text, the same as a missing field, so callers cannot tell the
    // two apart.
    return field && !field->IsNull() ? field->AsString() : QString();
}

// The callers compare this number with 0 to mean "no order" or "no partner"; a missing row, a
// missing field and Null all arrive here as an empty text.
qint64 FieldNumber(const TClientDataSet *rows, const QString &fieldName)
{
    return StrToInt64Zero(FieldText(rows, fieldName));
}

// The module a top-bar button opens: its number rides in the button's help context.
TModuleClass *SenderModule(TAppContext &context, const QObject *sender)
{
    // A null sender, or a help context that names no module, gives null; every caller checks for
    // it.
    return sender ? context.Metadata.Modules.GetModuleByNo(HelpContext(sender)) : nullptr;
}

// Opens the module's screen with the key. An order screen made by this opening loads its
// default order when it first shows; the order asked for is opened after that (unless the
// screen is in the middle of an edit, which keeps its order).
void OpenModuleWithKey(TAppContext &context, const TModuleClass &module, const QString &key)
{
    TModuleForm *form = nullptr;
    // Without a screen registry, or when the module fails to open, nothing more is done; on
    // success the registry hands back the opened form.
    if (!context.Forms || !context.Forms->OpenModule(module, key, &form))
        return;
    // Only order screens get the follow-up below; any other module screen keeps what OpenModule
    // did with the key.
    auto *screen = qobject_cast<TfrmBaseOrder *>(form);
    if (!screen || key.isEmpty() || screen->OrderIsInEditing())
        return;
    // The order is switched to only when the screen shows another order or is on its list page:
    // for key "1005" with "1005" already shown on the order page, nothing more happens.
    if (FieldText(screen->dtsMain, OrderNoField) != key || screen->IsShowingOrderList)
        screen->SwitchPageAndOpenOrderNo(key);
}

} // namespace

// The host is put in as given; only the user name is escaped. A customer number of 0 or less never
// gets here, because the caller stops first.
QString BuildOrderStateAddress(const QString &host, int httpPort, int moduleNo, qint64 dataAccountPublicKey,
                               const QString &dataAccountUserName, qint64 customerNo)
{
    return QStringLiteral("http://") + host + u':' + QString::number(httpPort) +
           QStringLiteral("/index.html?page=OrderState") + QStringLiteral("&ModuleCode=") + QString::number(moduleNo) +
           QStringLiteral("&DataAccountPublicKey=") + QString::number(dataAccountPublicKey) +
           QStringLiteral("&DataAccountUserName=") + JsEscape(dataAccountUserName) + QStringLiteral("&CustomerNo=") +
           QString::number(customerNo);
}

// One factory for the whole program, made on first use. It stays an empty std::function until
// something assigns it, and the invoice check tests exactly that.
TCheckInvoiceFormFactory &CheckInvoiceFormFactory()
{
    static TCheckInvoiceFormFactory factory;
    return factory;
}

// ---- delete --------------------------------------------------------------------------------

void TfrmBaseOrder::DeleteOrder(QString &text)
{
    // The caller reads an empty text as success, so the text is cleared before any return.
    text.clear();
    if (!MP)
        return;
    TAppContext &context = Context();
    qint32 useModuleNo = 0;
    QString usedKey;
    // The server fills useModuleNo and usedKey as out-values; together with the result code they
    // go to FormatHintMessage, whose text is empty when there is nothing to report.
    const qint32 result = CallServerDeleteOrder(context.Call, MP->ModuleNo, context.Call.CurrentEmployeeNo,
                                                strBasePrivateKeyFieldValue, useModuleNo, usedKey);
    text = FormatHintMessage(context.Call, result, useModuleNo, usedKey);
}

void TfrmBaseOrder::btnDeleteClick()
{
    // A delete needs a loaded order: strBasePrivateKeyFieldValue is the key that is sent to the
    // server.
    if (!MP || !IsControlVisibleEnabled(btnDelete) || strBasePrivateKeyFieldValue.isEmpty())
        return;
    const QString question = Tx(u"被删除的数据将不可恢复。") + LineSeparator + Tx(u"确定要删除该资料吗？");
    if (!AskYesNoRed(question, Tx(u"删除"), btnDelete->imageIndex()))
        return;
    // The deleted order's number is kept for the comparison with dtsMain_LastSelfCreate below.
    const QString deletedOrderNo = strBasePrivateKeyFieldValue;
    QString text;
    DeleteOrder(text);
    if (!text.isEmpty()) {
        // The order stays open as it was.
        ShowErrorMessage(text);
        return;
    }
    // A deleted order is no source of the next new order's values: they are read afresh.
    if (dtsMain_LastSelfCreate && dtsMain_LastSelfCreate->Active()) {
        // The same "OrderNo" field that OrderNoField names; the cached source is closed only when
        // it is the order just deleted.
        const TField *source = dtsMain_LastSelfCreate->FindField(QStringLiteral("OrderNo"));
        if (source && source->AsString() == deletedOrderNo)
            dtsMain_LastSelfCreate->Close();
    }
    // An order waiting for approval no longer counts on the map's badges.
    if (MP->RequireAudit)
        RefreshMapBadgesForModule(Context(), MP->ModuleNo);
    NavigateOrder(1);
}

// ---- print and export ----------------------------------------------------------------------

void TfrmBaseOrder::btnPrintClick()
{
    if (!MP || !IsControlVisibleEnabled(btnPrint))
        return;
    // An order that is being edited is not printed; the call shows the hint itself.
    if (ShowHint_IfInEditing())
        return;
    // An order without a row or without a number gives 0 here, and nothing is printed or counted.
    const qint64 orderNo = FieldNumber(dtsMain, OrderNoField);
    if (orderNo == 0)
        return;
    TAppContext &context = Context();
    const QString file = GetPrintingTemplateFileName(context, MP->ModuleCode);
    // The template writer tells why a template could not be written.
    if (!QFileInfo::exists(file) && !ResetTemplate(file))
        return;
    QString message;
    // Only a print handed over counts: a template that cannot be read or a copy that cannot
    // be written has been reported by the spreadsheet layer, and the order was not printed.
    if (!PrintOrderWithTemplate(context, dtsMain, dtsDetail, *MP, message))
        return;
    // The count is raised only after a print was handed over; the server's answer is not checked.
    CallServerIncPrintedCount(context.Call, MP->ModuleNo, orderNo);
    // The reload shows the new count on the print button (and gives the fields their captions
    // back).
    btnRefreshClick(btnRefresh);
}

void TfrmBaseOrder::btnExportClick()
{
    // Unlike printing, an export needs only a row, and it runs even while the order is being
    // edited.
    if (!MP || !IsControlVisibleEnabled(btnExport) || !HasRow(dtsMain))
        return;
    QString message;
    // The title is the translated module name and the order number: for "Sales" and order 1005 it
    // reads "Sales - 1005". The message is filled but not read here.
    ExportWithTemplate(Context(), dtsMain, dtsDetail, *MP, message,
                       TranslateText(MP->ModuleName) + QStringLiteral(" - ") + FieldText(dtsMain, OrderNoField));
}

void TfrmBaseOrder::btnExportReportClick()
{
    if (!MP || !IsControlVisibleEnabled(btnExportReport) || !dbgOrderList)
        return;
    // Exports the order-list grid as it is shown. No row check is made, so an empty list is
    // exported as it stands.
    ExportGridToExcel(*dbgOrderList, TranslateText(MP->ModuleName));
}

// ---- order-state QR code -------------------------------------------------------------------

void TfrmBaseOrder::btn_CustomerQueryProgress_Click()
{
    // The button is found by its object name at click time; when there is no such button, the
    // click does nothing.
    auto *button = findChild<TButton *>(QStringLiteral("btn_CustomerQueryProgress"));
    if (!MP || !button || !IsControlVisibleEnabled(button) || MP->CustomerNoField.isEmpty())
        return;
    TAppContext &context = Context();
    TModuleFieldClass *field = nullptr;
    // Looks up, in table 1, the field whose key field is the module's customer field; its caption
    // and key name are needed below.
    if (!context.Metadata.Fields.FindModuleFieldByKeyFieldName(MP->ModuleNo, 1, MP->CustomerNoField, field) || !field)
        return;
    const qint64 customerNo = FieldNumber(dtsMain, field->KeyFieldName);
    // A missing, Null or zero customer shows a hint that names the field's caption.
    if (customerNo <= 0) {
        ShowHintMessage(EmptyFieldHint(TranslateText(field->FieldCaption)));
        return;
    }
    // A reference into the shared state, so a fetched port is kept for later clicks; a failed
    // fetch leaves 0, and the next click asks the server again.
    int &port = context.State.HttpPortNo;
    if (port == 0)
        port = CallServerGetHttpPortNo(context.Call);
    // No answer (the connection box has been shown): an address without a port is no address.
    if (port == 0)
        return;
    // A configured order-state host takes precedence over the address of the server currently in
    // use.
    const QString host = context.Settings.OrderStateWebHost.isEmpty() ? context.Call.CurrentServerAddress
                                                                      : context.Settings.OrderStateWebHost;
    // The button's caption becomes the QR dialog's title.
    ShowQrCode(button->text(),
               BuildOrderStateAddress(host, port, MP->ModuleNo, context.Call.CurrentDataAccountPublicKey,
                                      context.Call.CurrentDataAccountUserName, customerNo));
}

// ---- invoice check -------------------------------------------------------------------------

void TfrmBaseOrder::btnCheckInvoice(QObject *)
{
    if (!MP || !ShowHint_IfNotInEditing() || !HasRow(dtsDetail))
        return;
    TAppContext &context = Context();
    const TCheckInvoiceFormFactory &factory = CheckInvoiceFormFactory();
    // An empty factory gives a null form, and the user is told the screen is not there yet.
    std::unique_ptr<TCheckInvoiceForm> form = factory ? factory(context, this) : nullptr;
    if (!form) {
        ShowHintMessage(NoScreenYetText());
        return;
    }
    // Every invoice value below except the taxpayer and the payer is read from the current detail
    // row.
    TClientDataSet &row = *dtsDetail;
    const auto text = [&row](const QString &name) { return FieldText(&row, name); };
    InvoicePropertyRecordType &invoice = form->InvoiceProperty;
    invoice.InvoiceTypeNo = int(StrToInt64Zero(text(QStringLiteral("InvoiceTypeNo"))));
    invoice.InvoiceTypeName = text(QStringLiteral("InvoiceTypeName"));
    invoice.InvoiceCode = text(QStringLiteral("InvoiceCode"));
    invoice.InvoiceNo = text(QStringLiteral("InvoiceNo"));
    // The date and the amount are set only when the field exists and is not Null; otherwise the
    // record keeps its defaults (a date of 0, a default TCurrency).
    if (const TField *date = row.FindField(QStringLiteral("InvoiceDate")); date && !date->IsNull())
        invoice.InvoiceDate = date->AsDateTime();
    // Which field holds the invoice amount is named by the module; with no name, no lookup is
    // made.
    if (const TField *amount = MP->InvoiceAmountField.isEmpty() ? nullptr : row.FindField(MP->InvoiceAmountField);
        amount && !amount->IsNull())
        invoice.InvoiceAmount = amount->AsCurrency();
    invoice.InvoiceCheckResultTypeNo = int(StrToInt64Zero(text(QStringLiteral("InvoiceCheckResultTypeNo"))));
    invoice.InvoiceCheckResult = text(QStringLiteral("InvoiceCheckResult"));
    // The taxpayer comes from the master row when that row has the field; otherwise the company's
    // own taxpayer ID is used.
    const bool hasTaxpayer = HasRow(dtsMain) && dtsMain->FindField(QStringLiteral("TaxpayerID"));
    invoice.TaxpayerID = hasTaxpayer ? FieldText(dtsMain, QStringLiteral("TaxpayerID")) : context.State.CompanyTaxpayerID;
    // Without a customer field the company itself is the payer; with one but no CustomerName
    // column on the master, Payer stays empty.
    if (MP->CustomerNoField.isEmpty())
        invoice.Payer = context.State.CompanyName;
    else if (HasRow(dtsMain) && dtsMain->FindField(QStringLiteral("CustomerName")))
        invoice.Payer = FieldText(dtsMain, QStringLiteral("CustomerName"));

    form->ShowModal();
    // The detail row is checked again after the modal dialog; a cancelled dialog writes nothing
    // back.
    if (!form->IsOK || !HasRow(dtsDetail))
        return;
    // Of the result fields, only those the detail dataset has are written; all of them are then
    // posted together.
    EditIfBrowsing(row);
    if (TField *f = row.FindField(QStringLiteral("InvoiceCheckResultTypeNo")))
        f->SetAsInteger(form->InvoiceProperty.InvoiceCheckResultTypeNo);
    if (TField *f = row.FindField(QStringLiteral("InvoiceCheckResultTypeName")))
        f->SetAsString(form->InvoiceProperty.InvoiceCheckResultTypeName);
    if (TField *f = row.FindField(QStringLiteral("InvoiceCheckResult")))
        f->SetAsString(form->InvoiceProperty.InvoiceCheckResult);
    PostIfEditing(row);
}

// ---- related orders ------------------------------------------------------------------------

void TfrmBaseOrder::GotoParentModuleOrder(QObject *sender)
{
    // A null sender is allowed for calls from code; only a real sender's visibility and enabled
    // state are checked.
    if (!MP || (sender && !IsControlVisibleEnabled(sender)))
        return;
    TAppContext &context = Context();
    // A ParentModuleNo of 0 means the module has no parent, and nothing is opened.
    TModuleClass *parent = MP->ParentModuleNo ? context.Metadata.Modules.GetModuleByNo(MP->ParentModuleNo) : nullptr;
    if (!parent || !context.Forms)
        return;
    // When the module names no parent-order field, the parent's number is read from OrderNo.
    const QString field = MP->ParentOrderNoField.isEmpty() ? OrderNoField : MP->ParentOrderNoField;
    // An empty key still opens the parent module, but without the order-screen follow-up.
    OpenModuleWithKey(context, *parent, FieldText(GetShowingMasterDataset(), field));
}

void TfrmBaseOrder::GotoSubModuleOrder(QObject *sender)
{
    if (sender && !IsControlVisibleEnabled(sender))
        return;
    TAppContext &context = Context();
    // The target is read from the sender's help context, so a call with no sender ends at the next
    // check.
    TModuleClass *target = SenderModule(context, sender);
    if (!target || !context.Forms)
        return;
    // With no saved order, the target module opens without a key.
    const qint64 orderNo = FieldNumber(GetShowingMasterDataset(), OrderNoField);
    if (orderNo <= 0) {
        OpenModuleWithKey(context, *target, QString());
        return;
    }
    TBaseDataCache *cache = BaseFormCacheOf(context);
    if (!cache)
        return;
    TClientDataSet rows;
    // Queries table 1 of the target for the orders whose parent-order field equals this order's
    // number: a field named SourceNo and order 1005 give "a.SourceNo=1005".
    TModuleDataLoader(*cache).QueryModuleDataIntoDataSet(
        rows, target->ModuleNo, 1,
        QStringLiteral("a.") + GetParentOrderNoField(*target) + u'=' + QString::number(orderNo), QString());
    // No answer (the connection box has been shown): nothing to choose from.
    if (!rows.Active())
        return;
    // The reference fields are filled so that the choice grid shows names rather than only keys.
    TReferenceFiller(*cache).FillDataSetReferenceFields(*target, 1, rows);
    // The first return of an audited order is made from it: a new return of this order, with
    // its customer or supplier and its rows at the terms they were sold or bought at.
    if (rows.IsEmpty() && MP && target->ParentModuleNo == MP->ModuleNo && IsReturnOfParentOrder(*target) &&
        StartReturnFromParentOrder(context, *target, orderNo))
        return;
    // With zero rows or one row there is no choice. Unlike an empty key, "0" goes on to the order
    // screen's follow-up.
    if (rows.RecordCount() <= 1) {
        // Moves the cursor to the first row so that FieldText reads the only row there is.
        rows.First();
        OpenModuleWithKey(context, *target, rows.IsEmpty() ? QStringLiteral("0") : FieldText(&rows, OrderNoField));
        return;
    }
    // Sum columns are kept even when they are not report-visible: a QuantityField "Qty" keeps the
    // column "SumQty".
    QStringList sums;
    for (const QString &role : {target->QuantityField, target->AmountField, target->AccountPaymentAmountField})
        if (!role.isEmpty())
            sums << QStringLiteral("Sum") + role;
    std::vector<TModuleFieldClass *> columns;
    for (TModuleFieldClass *field : context.Metadata.Fields.TableFields(target->ModuleNo, 1)) {
        if (!field->ReportVisibleFlag && !sums.contains(field->FieldName))
            continue;
        // Finance fields are left out for users without the right to view them.
        if (field->FinanceFieldFlag && !context.State.CanViewFinanceFields)
            continue;
        columns.push_back(field);
    }
    // The dialog starts on the first row; after a confirmed choice, the order number is read from
    // whatever row the cursor is on.
    rows.First();
    const bool chosen =
        ShowDataGridModal(columns, rows, Tx(u"选择") + Bracketed(TranslateText(target->ModuleName)));
    // A cancelled choice opens the module without a key.
    OpenModuleWithKey(context, *target, chosen ? FieldText(&rows, OrderNoField) : QString());
}

void TfrmBaseOrder::GotoProductComponentForm(QObject *sender)
{
    if (!MP || (sender && !IsControlVisibleEnabled(sender)))
        return;
    TAppContext &context = Context();
    TModuleClass *target = SenderModule(context, sender);
    if (!target || !context.Forms)
        return;
    // The key is the master's manufacture-product field. When the module names none, FieldText
    // gives an empty key.
    OpenModuleWithKey(context, *target, FieldText(GetShowingMasterDataset(), MP->ManufactureProductNoField));
}

void TfrmBaseOrder::GotoPaymentModuleOrder(QObject *sender)
{
    if (!MP || (sender && !IsControlVisibleEnabled(sender)))
        return;
    TAppContext &context = Context();
    TModuleClass *payment = SenderModule(context, sender);
    TModuleFieldClass *partnerField = nullptr;
    TModuleClass *partnerModule = nullptr;
    bool customerSide = false;
    QString keyField;
    if (!payment ||
        !GetPartnerFieldModule(context.Metadata, *MP, partnerField, partnerModule, customerSide, keyField) ||
        !partnerField)
        return;
    // A missing or Null partner key gives 0; the hint then names the partner field's caption.
    const qint64 partnerNo = FieldNumber(GetShowingMasterDataset(), keyField);
    if (partnerNo == 0) {
        ShowHintMessage(EmptyFieldHint(TranslateText(partnerField->FieldCaption)));
        return;
    }
    // The payment order is made for the partner in the module the button names.
    AddPaymentOrderForPartner(context, *payment, partnerNo);
}

void TfrmBaseOrder::btnParentOrderClick(QObject *sender)
{
    if (!MP || !IsControlVisibleEnabled(sender) || MP->ParentModuleNo == 0)
        return;
    TAppContext &context = Context();
    if (!context.Metadata.Modules.GetModuleByNo(MP->ParentModuleNo))
        return;
    // The parent's number comes from the master's parent-order field when the master has that
    // field; otherwise this order's own key is passed on.
    const bool hasField =
        HasRow(dtsMain) && !MP->ParentOrderNoField.isEmpty() && dtsMain->FindField(MP->ParentOrderNoField);
    OpenOrderFormByOrderNo(context, MP->ParentModuleNo,
                           hasField ? FieldText(dtsMain, MP->ParentOrderNoField) : strBasePrivateKeyFieldValue);
}

void TfrmBaseOrder::btnGotoInvoiceOrderClick()
{
    if (!MP || !IsControlVisibleEnabled(btnInvoiceOrder) || MP->InvoiceModuleNo == 0)
        return;
    TAppContext &context = Context();
    if (!context.Metadata.Modules.GetModuleByNo(MP->InvoiceModuleNo))
        return;
    // The invoice module is opened with this order's own key.
    OpenOrderFormByOrderNo(context, MP->InvoiceModuleNo, strBasePrivateKeyFieldValue);
}

void TfrmBaseOrder::btnOpen_CheckAllInventoryOrderEmployee_Click()
{
    auto *button = findChild<TButton *>(QStringLiteral("btnOpen_CheckAllInventoryOrderEmployee"));
    // Only a saved order can be shown with its stocktaking employees.
    if (!button || !IsControlVisibleEnabled(button) || strBasePrivateKeyFieldValue.isEmpty())
        return;
    TAppContext &context = Context();
    if (!context.Forms)
        return;
    TModuleForm *form = context.Forms->FindFormByName(CheckAllInventoryOrderEmployeeCode);
    // An already open screen is reused; otherwise one is created, and a failed creation ends the
    // click.
    if (!form && !context.Forms->CreateModuleForm(form, CheckAllInventoryOrderEmployeeCode))
        return;
    if (!form)
        return;
    // The restriction is set before the screen opens: order 1005 gives "OrderNo=1005".
    if (auto *screen = qobject_cast<TfrmBase *>(form))
        screen->strPrivateFixedSQLCondition = OrderNoField + u'=' + strBasePrivateKeyFieldValue;
    if (!context.Forms->OpenFormInMainTab(form->objectName(), QString()))
        return;
    // The search runs only after the screen has opened; a screen of any other kind simply opens
    // without one.
    if (auto *list = dynamic_cast<TBaseDataListSearch *>(form))
        list->procSearch();
    else if (auto *orders = qobject_cast<TfrmBaseOrder *>(form))
        orders->btnSearchOrderListClick();
}
