/*
 * Runs the checks and actions an order screen needs around saving and auditing. The audit goes to
 * the server, and for a stock module's shortage the message gains one line per short detail row. A
 * second server call compares two orders' detail quantities and is formatted as one line per
 * difference. The bill-of-materials check looks up the first detail row's goods in the cached
 * component data and may open that module to enter one. New orders are made by pressing the
 * screen's own add and save buttons, either on a given screen or on one hosted in a modal dialog
 * that ends when the screen closes itself.
 */
#include "orders/saving/orderbusinesschecks.h"
#include "shell/mainwindow/windowplacement.h"

#include "foundation/datasetfunctions.h"
#include "foundation/datasetscopes.h"
#include "foundation/fieldfunctions.h"
#include "foundation/recorditeration.h"
#include "foundation/typenamelists.h"
#include "foundation/widgets/messageroutines.h"
#include "foundation/widgets/translation.h"
#include "metadata/cache/basedatacache.h"
#include "metadata/core/moduleclass.h"
#include "metadata/core/modulefieldclass.h"
#include "metadata/core/moduleroles.h"
#include "metadata/core/ordersuggestiontable.h"
#include "orders/screen/baseorderform.h"
#include "orders/editing/detailcodeinput.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/widgets/button.h"
#include "server/interfacehints.h"
#include "server/ordercalls.h"
#include "shell/appcontext.h"
#include "shell/baseform/baseformservices.h"
#include "shell/mainwindow/mainwindow.h"
#include "shell/mainwindow/moduleform.h"
#include "shell/mainwindow/moduleforms.h"
#include "shell/shelltext.h"

#include <QDialog>
#include <QEvent>
#include <QEventLoop>
#include <QLineEdit>
#include <QPointer>
#include <QEventLoop>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

// The routines the order screen runs around saving and auditing. Each check answers its
// first error text and leaves showing it to the caller; only the bill-of-materials offer
// talks to the user itself.

namespace {

// Used twice: as the module field name looked up in the metadata and as the column name in the
// detail dataset.
const QString CurrentInventoryQuantityField = QStringLiteral("CurrentInventoryQuantity");
const QString GoodsComponentModuleCode = QStringLiteral("frmGoodsComponent");
// The picture of the confirm button of the bill-of-materials offer.
constexpr int SetUpImage = 4;

// Every name and value in the messages below goes through this, so they share one bracket style.
QString Bracketed(const QString &text)
{
    return QStringLiteral("【") + text + QStringLiteral("】");
}

// A field's value as the currency-to-text conversion writes it; a value that is no number
// is written as it stands.
QString AmountText(const TField &field)
{
    // A null value writes the default currency's text rather than an empty string.
    if (field.IsNull())
        return TCurrency().toString();
    try {
        return field.AsCurrency().toString();
    } catch (const std::exception &) {
        return field.AsString();
    }
}

// Both null and unconvertible values become the default currency, so the comparisons below treat
// them alike.
TCurrency CurrencyOf(const TField &field)
{
    if (field.IsNull())
        return {};
    try {
        return field.AsCurrency();
    } catch (const std::exception &) {
        return {};
    }
}

// Splits on commas, trims, and drops empty or blank pieces; "GoodsNo, ,ColorNo," gives GoodsNo and
// ColorNo.
QStringList KeyFieldNames(const QString &commaList)
{
    QStringList names;
    for (const QString &part : commaList.split(u',', Qt::SkipEmptyParts))
        if (!part.trimmed().isEmpty())
            names << part.trimmed();
    return names;
}

// Null when the metadata lookup fails, so callers can skip or reject that key.
TModuleFieldClass *DetailFieldByKey(const TModuleMetadata &md, int moduleNo, const QString &keyFieldName)
{
    TModuleFieldClass *field = nullptr;
    return md.Fields.FindModuleFieldByKeyFieldName(moduleNo, 2, keyFieldName, field) ? field : nullptr;
}

// One short row: "caption【value】/..." + "：【quantity】(q) > 【stock】(s).".
QString ShortageRowText(const TModuleMetadata &md, const TModuleClass &module, const QStringList &keyFields,
                        const TClientDataSet &detail, const TModuleFieldClass &quantityDesc,
                        const TModuleFieldClass &stockDesc, const TField &quantity, const TField &stock)
{
    QStringList pieces;
    for (const QString &key : keyFields) {
        const TModuleFieldClass *field = DetailFieldByKey(md, module.ModuleNo, key);
        // A key the metadata does not know is left out of the row's name.
        if (!field)
            continue;
        const TField *value = detail.FindField(field->FieldName);
        // A field missing from the dataset still shows its caption, with empty brackets.
        pieces << TranslateText(field->FieldCaption) + Bracketed(value ? value->AsString() : QString());
    }
    // For keys GoodsNo and ColorNo, a quantity of 5 and a stock of 3 this gives
    // caption【A1】/caption【Red】：【quantity caption】(5) > 【stock caption】(3).
    return pieces.join(u'/') + QStringLiteral("：【") + TranslateText(quantityDesc.FieldCaption) +
           QStringLiteral("】(") + AmountText(quantity) + QStringLiteral(") > 【") +
           TranslateText(stockDesc.FieldCaption) + QStringLiteral("】(") + AmountText(stock) + QStringLiteral(").");
}

} // namespace

qint32 AuditOrderOnServer(TAppContext &context, const TModuleClass &module, TClientDataSet &master,
                          TClientDataSet &detail, QString &message, TPacketVariant &changedField, bool isAudit,
                          int auditorNo)
{
    // Cleared first so that a successful audit always leaves it empty.
    message.clear();
    const TField *orderNoField = master.Active() ? master.FindField(QStringLiteral("OrderNo")) : nullptr;
    // An inactive master, a missing OrderNo column or a null value all send order number 0 to the
    // server.
    const qint64 orderNo = orderNoField && !orderNoField->IsNull() ? orderNoField->AsLargeInt() : 0;
    qint32 useModuleNo = 0;
    QString keyValue;
    QString fieldName;
    // The server fills the module, key value and field name that its hint text refers to, and the
    // changed-field packet.
    const qint32 result = CallInterfaceAuditOrder(context.Call, module.ModuleNo, orderNo, auditorNo, isAudit,
                                                  useModuleNo, keyValue, fieldName, changedField);
    if (result == 0)
        return result;
    // The hint is built from the module the server names, which may differ from this order's
    // module.
    message = FormatHintMessageEx(context.Call, result, useModuleNo, keyValue, fieldName);
    // Only a stock module's shortage is about this order's rows: list them.
    if (result == GetInterfaceHintNo(context.Call, QStringLiteral("FieldIsNotEnough"))) {
        // An unknown module number gets no list.
        const TModuleClass *useModule = context.Metadata.Modules.GetModuleByNo(useModuleNo);
        if (useModule && IsInventoryModule(useModule->ModuleCode)) {
            QString list;
            BuildInventoryShortageList(context, module, detail, list);
            // The list already begins with its own separator, so the rows follow after a gap.
            if (!list.isEmpty())
                message += LineSeparator + LineSeparator + list;
        }
    }
    return result;
}

void BuildInventoryShortageList(TAppContext &context, const TModuleClass &module, TClientDataSet &detail,
                                QString &list)
{
    // Cleared first: every early return below leaves an empty list.
    list.clear();
    const TModuleMetadata &md = context.Metadata;
    const TModuleFieldClass *quantityDesc =
        module.QuantityField.isEmpty() ? nullptr : md.Fields.GetModuleField(module.ModuleNo, 2, module.QuantityField);
    const TModuleFieldClass *stockDesc = md.Fields.GetModuleField(module.ModuleNo, 2, CurrentInventoryQuantityField);
    // No quantity field on the module, no metadata for either field, or an inactive detail gives
    // no list.
    if (!quantityDesc || !stockDesc || !detail.Active())
        return;
    const TField *quantity = detail.FindField(module.QuantityField);
    const TField *stock = detail.FindField(CurrentInventoryQuantityField);
    // The metadata may describe a field that this dataset does not carry.
    if (!quantity || !stock)
        return;

    // A pending row edit is posted first, as moving off it would.
    detail.CheckBrowseMode();
    const QStringList keyFields = KeyFieldNames(module.DetailUseKeyField);
    // Stays 0 until a short row is found.
    int firstShortRecNo = 0;
    {
        // Nothing short: the cursor goes back where it was.
        TQuietScope quiet(detail, TQuietScope::ReturnToRecord);
        // Quantity 5 against stock 3 fails the test and the row is listed; quantity 3 against
        // stock 3 is skipped.
        for (detail.First(); !detail.Eof(); detail.Next()) {
            // An unordered comparison counts as short.
            if (CurrencyOf(*quantity) <= CurrencyOf(*stock))
                continue;
            // Without key fields there is nothing to name the row by.
            if (keyFields.isEmpty())
                break;
            // Only the first short row is remembered; later ones are only listed.
            if (firstShortRecNo == 0)
                firstShortRecNo = detail.RecNo();
            // Each row is prefixed with a separator, so the list starts with one.
            list += LineSeparator +
                    ShortageRowText(md, module, keyFields, detail, *quantityDesc, *stockDesc, *quantity, *stock);
        }
    }
    // Runs after the quiet scope has put the cursor back, because moving inside the scope would be
    // undone on its exit.
    if (!list.isEmpty() && firstShortRecNo > 0)
        detail.SetRecNo(firstShortRecNo);
}

void CompareOrderDetailQuantities(TAppContext &context, const TModuleClass &otherModule, const TModuleClass &module,
                                  int operatorTypeNo, QString &differenceText, QString &keyValues,
                                  QString &keyFields, qint64 orderNo, qint64 otherOrderNo)
{
    // All three outputs start empty, so every early return reports no difference.
    differenceText.clear();
    keyValues.clear();
    keyFields.clear();
    // Order number 0 skips the server call.
    if (orderNo == 0)
        return;
    const TModuleMetadata &md = context.Metadata;
    // keyFields is handed back even when no difference is found.
    keyFields = module.DetailUseKeyField;
    const QStringList keyNames = KeyFieldNames(keyFields);
    // Parallel to keyNames and may hold nulls, which the keysKnown test rules out before any are
    // used.
    std::vector<const TModuleFieldClass *> keyDescs;
    for (const QString &key : keyNames)
        keyDescs.push_back(DetailFieldByKey(md, module.ModuleNo, key));

    TPacketVariant packet;
    CallGetDifferenceQuantityBetweenTwoOrderDetail(context.Call, module.ModuleNo, otherModule.ModuleNo, orderNo,
                                                   otherOrderNo, operatorTypeNo, packet);
    // A null or empty packet means the server found no difference.
    if (!packet || packet->isEmpty())
        return;
    TClientDataSet differences;
    LoadDataPacket(differences, *packet);
    if (!differences.Active() || differences.IsEmpty())
        return;
    const TModuleFieldClass *quantityDesc =
        module.QuantityField.isEmpty() ? nullptr : md.Fields.GetModuleField(module.ModuleNo, 2, module.QuantityField);
    // Quantity1 is written before the operator and Quantity2 after the other module's name.
    const TField *quantity1 = differences.FindField(QStringLiteral("Quantity1"));
    const TField *quantity2 = differences.FindField(QStringLiteral("Quantity2"));
    // Every key must be both a column of the result and a known field; otherwise keyDescs would be
    // dereferenced as null in the loop.
    const bool keysKnown =
        std::all_of(keyNames.cbegin(), keyNames.cend(), [&](const QString &k) { return differences.FindField(k); }) &&
        std::all_of(keyDescs.cbegin(), keyDescs.cend(), [](const TModuleFieldClass *f) { return f != nullptr; });
    // What the comparison cannot name is left unsaid.
    if (!quantityDesc || !quantity1 || !quantity2 || !keysKnown)
        return;

    differences.First();
    // Taken from the first difference only, before the loop moves on.
    keyValues = GetFieldListValues(differences, keyFields);
    const QString quantityCaption = TranslateText(quantityDesc->FieldCaption);
    const QString operatorName = GetOperatorTypeName(operatorTypeNo);
    const QString otherName = TranslateText(otherModule.ModuleName);
    // Without a cache each key shows empty brackets.
    TBaseDataCache *cache = BaseFormCacheOf(context);
    QStringList rows;
    for (; !differences.Eof(); differences.Next()) {
        QStringList pieces;
        for (int i = 0; i < keyNames.size(); ++i) {
            const QString key = differences.FieldByName(keyNames[i]).AsString();
            QString display;
            // The referenced record's display text is shown, not the raw key.
            if (cache)
                cache->GetReferenceDisplayValue(*keyDescs[size_t(i)], key, display);
            pieces << TranslateText(keyDescs[size_t(i)]->FieldCaption) + Bracketed(display);
        }
        // Key pieces are joined with a full-width comma, and each quantity is written in
        // parentheses after a space.
        rows << pieces.join(QStringLiteral("，")) + QStringLiteral("：【") + quantityCaption + QStringLiteral("】( ") +
                    AmountText(*quantity1) + QStringLiteral(")") + QStringLiteral(" ") + operatorName +
                    QStringLiteral(" ") + otherName + Bracketed(quantityCaption) + QStringLiteral("( ") +
                    AmountText(*quantity2) + QStringLiteral(")");
    }
    // Unlike the shortage list, rows are only separated, with no leading separator.
    differenceText = rows.join(LineSeparator);
}

void CheckGoodsComponentSetting(TAppContext &context, const TModuleClass &module, TClientDataSet &detail, bool ask,
                                QString &error)
{
    error.clear();
    // An inactive or empty detail passes.
    if (!detail.Active() || detail.IsEmpty())
        return;
    const TModuleMetadata &md = context.Metadata;
    const TModuleFieldClass *goodsCode = md.Fields.GetModuleField(module.ModuleNo, 2, QStringLiteral("GoodsCode"));
    TModuleClass *components = md.Modules.GetModuleByCode(GoodsComponentModuleCode);
    // A module without a GoodsCode field, or an application without the component module, passes
    // the check.
    if (!goodsCode || !components)
        return;
    detail.CheckBrowseMode();
    // Only the first row is checked, and the detail is left on it.
    detail.First();
    // The key field name holds the goods number that is searched for; the field name holds the
    // code shown in the message.
    const TField *goodsNoField = detail.FindField(goodsCode->KeyFieldName);
    const TField *goodsCodeField = detail.FindField(goodsCode->FieldName);
    const QString goodsNo = goodsNoField ? goodsNoField->AsString().trimmed() : QString();

    TClientDataSet *cached =
        context.DataServices ? context.DataServices->RefreshCachedBaseDataSet(components->ModuleCode) : nullptr;
    // Passes only when the cached data has a GoodsNo column and a row matching the goods number
    // case-insensitively; an empty goods number never passes.
    if (cached && cached->Active() && !goodsNo.isEmpty() && cached->FindField(QStringLiteral("GoodsNo")) &&
        cached->Locate(QStringLiteral("GoodsNo"), goodsNo, TLocateOptions{TLocateOption::CaseInsensitive}))
        return;

    const QString componentsName = TranslateText(components->ModuleName);
    error = TranslateText(goodsCode->FieldCaption) + Bracketed(goodsCodeField ? goodsCodeField->AsString() : QString()) +
            QStringLiteral("：") + LineSeparator + Bracketed(componentsName) + Tx(u"为空。");
    // Without ask, the error goes back to the caller as is.
    if (!ask)
        return;
    const QString question = error + LineSeparator + LineSeparator + Tx(u"是否要") + LineSeparator + Tx(u"设置") +
                             Bracketed(componentsName) + QStringLiteral("？");
    // If the user declines, or the module cannot be opened or edited below, the error stays set.
    if (!AskYesNo(question, Tx(u"设置"), SetUpImage))
        return;
    if (!context.Forms || !context.Forms->OpenModule(*components, QString()))
        return;
    if (!context.EditBaseDataRecordByModule)
        return;
    QString keyText;
    QString editError;
    // The preset, written as field=value, gives the new component record this goods number.
    const QStringList preset{components->FirstPrimaryKeyField + QStringLiteral("=") + goodsNo};
    // The recheck runs with ask false, so it cannot offer again, and it replaces error with its
    // own result, which is empty once the component is found.
    if (context.EditBaseDataRecordByModule(context, components->ModuleNo, keyText, preset, false, editError))
        CheckGoodsComponentSetting(context, module, detail, false, error);
}

bool CreateOrderFromPreparedData(TfrmBaseOrder &screen)
{
    const EditOrder_RecordType &prepared = screen.OrderDataToEdit;
    // Only a new order takes the prepared values, never an order being edited.
    if (!screen.MP || !screen.btnAdd || !screen.dtsMain || screen.OrderIsInEditing())
        return false;
    // The add button starts the new order; the checks below confirm that it did.
    screen.btnAdd->click();
    if (!screen.OrderIsInEditing() || !screen.dtsMain->Active() || screen.dtsMain->IsEmpty())
        return false;
    TAppContext &context = screen.Context();
    const TModuleMetadata &md = context.Metadata;
    TClientDataSet &master = *screen.dtsMain;

    if (TClientDataSet *record = prepared.MasterDataRecord; record && record->Active() && !record->IsEmpty()) {
        // After the plain copy, display fields that the copy left alone are filled in.
        CopyRecordFields(*record, master);
        // A prepared key gets the display text of what it refers to.
        TBaseDataCache *cache = BaseFormCacheOf(context);
        for (int i = 0; i < record->FieldCount(); ++i) {
            const TField &source = record->Fields(i);
            TModuleFieldClass *field = nullptr;
            // Only prepared fields that are key fields at level 1 of a field referring to a known
            // module get display text.
            if (!md.Fields.FindModuleFieldByKeyFieldName(screen.MP->ModuleNo, 1, source.FieldName(), field) || !field ||
                !md.Modules.GetModuleByNo(field->RefModuleNo))
                continue;
            TField *display = master.FindField(field->FieldName);
            // Skipped when there is no display field, or when it is the key column itself, which
            // would overwrite the key just copied.
            if (!display || display == master.FindField(source.FieldName()))
                continue;
            QString text;
            if (cache)
                cache->GetReferenceDisplayValueInLanguage(*field, source.AsString(), text);
            // Each display value is written in its own edit and post.
            EditIfBrowsing(master);
            display->SetAsString(text);
            PostIfEditing(master);
        }
    }

    if (TClientDataSet *rows = prepared.DetailDataSet; rows && rows->Active()) {
        // Without a quantity field on the module, the quantity box is cleared for every row.
        const TField *quantity = screen.MP->QuantityField.isEmpty() ? nullptr : rows->FindField(screen.MP->QuantityField);
        const TField *sku = rows->FindField(QStringLiteral("SKU"));
        // For each prepared row, the quantity goes into the quantity box before that row's SKU is
        // added.
        for (rows->First(); !rows->Eof(); rows->Next()) {
            if (screen.edtQuantity)
                screen.edtQuantity->setText(quantity ? quantity->AsString() : QString());
            AddDetailBySKUCode(screen, sku ? sku->AsString() : QString());
        }
    }

    // Returns true once the order was started, whatever the save does.
    if (screen.btnSave)
        screen.btnSave->click();
    return true;
}

namespace {

// Ends the dialog that hosts an order screen once the screen closes itself (after its
// first successful save).
class TScreenCloseWatcher : public QObject {
public:
    // Parented to the dialog, so it is freed with it; the filter is installed on the screen.
    TScreenCloseWatcher(QWidget *screen, QDialog &dialog) : QObject(&dialog), m_dialog(&dialog)
    {
        screen->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A close and a hide can both arrive; m_ending lets only the first end the dialog, and a
        // hidden or destroyed dialog is left alone.
        if ((event->type() == QEvent::Close || event->type() == QEvent::Hide) && m_dialog && m_dialog->isVisible() &&
            !m_ending) {
            m_ending = true;
            auto *dialog = m_dialog.data();
            // Ending from the event loop: the screen finishes its own close first. That loop
            // is often the wait of the saved order's read-back, whose input gate holds back the
            // user's closes; the dialog is hidden first and only then accepted, so it goes even
            // where a close of its window is held back.
            QMetaObject::invokeMethod(
                dialog,
                [dialog] {
                    dialog->hide();
                    dialog->accept();
                },
                Qt::QueuedConnection);
        }
        // The event is passed on, never consumed, so the screen still closes normally.
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QDialog> m_dialog;
    bool m_ending = false;
};

} // namespace

bool CreateOrderThroughOrderForm(TAppContext &context, const OrderSuggestion_Property &suggestion,
                                 const EditOrder_RecordType &prepared, qint64 &newOrderNo)
{
    // Zero unless a save is seen below.
    newOrderNo = 0;
    EditOrder_RecordType record = prepared;
    record.EditAfterFormShow = true;
    // Reset so that only a save made in this screen counts.
    record.Saved = false;
    if (!context.Forms)
        return false;
    TModuleForm *made = nullptr;
    if (!context.Forms->CreateModuleForm(made, suggestion.OrderModuleCode) || !made)
        return false;
    // Freed in every case.
    std::unique_ptr<TModuleForm> owned(made);
    auto *screen = qobject_cast<TfrmBaseOrder *>(made);
    // A form that is not an order screen is freed by owned and reports false.
    if (!screen)
        return false;
    screen->OrderDataToEdit = record;

    // Parented to the main window when there is one, so the modal dialog sits over it.
    QDialog dialog(context.MainWindow ? static_cast<QWidget *>(context.MainWindow) : nullptr);
    dialog.setObjectName(QStringLiteral("dlg") + screen->objectName());
    dialog.setWindowTitle(screen->windowTitle());
    auto *layout = new QVBoxLayout(&dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    screen->setParent(&dialog);
    layout->addWidget(screen);
    // Owned by the dialog; the pointer is not kept.
    new TScreenCloseWatcher(screen, dialog);
    screen->show();
    // Sized before showing; the placement below needs the frame, which exists only once the dialog
    // is shown.
    dialog.resize(screen->WindowContentSize());
    // Not QDialog::exec: the screen's first showing runs server calls whose waits run events,
    // so the prepared order can be saved and the dialog ended while it is still being shown;
    // exec would then start its event loop on a dialog already ended and wait for ever.
    bool ended = false;
    QEventLoop loop;
    // ended also covers a finish that happens during the show and placement below.
    QObject::connect(&dialog, &QDialog::finished, &loop, [&ended, &loop] {
        ended = true;
        loop.quit();
    });
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    // Within the work area with its frame, now that the frame is known.
    const QPoint centre = context.MainWindow && context.MainWindow->isVisible()
                              ? context.MainWindow->frameGeometry().center()
                              : WorkAreaAt(QPoint()).center();
    PlaceWindow(&dialog, CentredWindowRect(centre, screen->WindowContentSize(), WorkAreaAt(centre), 0));
    if (!ended && dialog.isVisible())
        loop.exec(QEventLoop::DialogExec);
    // Out of the dialog before either goes.
    screen->removeEventFilter(dialog.findChild<TScreenCloseWatcher *>());
    // Unparented so that the dialog, destroyed on return, does not delete the screen that owned
    // deletes.
    screen->setParent(nullptr);

    // The screen sets Saved when it saves; the number is read from its key text, and text that is
    // not a number gives 0.
    const bool saved = screen->OrderDataToEdit.Saved;
    if (saved)
        newOrderNo = screen->strBasePrivateKeyFieldValue.trimmed().toLongLong();
    return saved;
}

bool IsDetailUniqueCodeEnabled(const TfrmBaseOrder &screen)
{
    // An absent, inactive or empty detail answers false.
    const TClientDataSet *detail = screen.dtsDetail;
    if (!detail || !detail->Active() || detail->IsEmpty())
        return false;
    const TField *field = detail->FindField(QStringLiteral("UniqueCodeEnabled"));
    return field && !field->IsNull() && field->AsBoolean();
}
