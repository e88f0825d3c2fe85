// Returns made from the order they take back: the header and rows taken from that order,
// the picker and the typed number of the return's parent-order field, the return button of
// the order, and the terms a row entered by code takes from the order's row of its item.
#include "orders/editing/returnfromparent.h"

#include "basedata/basedatapicker.h"
#include "foundation/datasetfunctions.h"
#include "foundation/fieldfunctions.h"
#include "foundation/numberfunctions.h"
#include "foundation/objectpool.h"
#include "foundation/sqlfunctions.h"
#include "foundation/typenamelists.h"
#include "foundation/widgets/messageroutines.h"
#include "metadata/cache/basedatacache.h"
#include "metadata/cache/moduledataloader.h"
#include "metadata/cache/referenceediting.h"
#include "metadata/cache/referencefiller.h"
#include "metadata/core/moduleclass.h"
#include "metadata/core/modulefieldclass.h"
#include "metadata/core/modulefieldregistry.h"
#include "orders/screen/baseorderform.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/widgets/button.h"
#include "platform/widgets/application.h"
#include "platform/widgets/dbbuttonedit.h"
#include "server/ordercalls.h"
#include "server/servercallbatch.h"
#include "shell/appcontext.h"
#include "shell/baseform/baseformservices.h"
#include "shell/mainwindow/moduleform.h"
#include "shell/mainwindow/moduleforms.h"
#include "shell/search/fieldcontrolroutines.h"
#include "shell/shelltext.h"

#include <QHash>
#include <optional>

namespace {

const QString OrderNoField = QStringLiteral("OrderNo");
const QString PricePercentageField = QStringLiteral("PricePercentage");

bool HasRows(const TClientDataSet *dataSet)
{
    return dataSet && dataSet->Active() && !dataSet->IsEmpty();
}

TField *FieldOf(const TClientDataSet *dataSet, const QString &name)
{
    return dataSet && dataSet->Active() && !name.isEmpty() ? dataSet->FindField(name) : nullptr;
}

QString Bracketed(const QString &text)
{
    return QStringLiteral("【") + text + QStringLiteral("】");
}

QStringList CommaParts(const QString &list)
{
    QStringList parts;
    for (const QString &part : list.split(u','))
        if (const QString name = part.trimmed(); !name.isEmpty())
            parts << name;
    return parts;
}

// A whole positive order number, or 0 for anything else ("", "abc", "-3", "12.5").
qint64 OrderNumber(const QString &text)
{
    bool ok = false;
    const qint64 number = text.trimmed().toLongLong(&ok);
    return ok && number > 0 ? number : 0;
}

const TModuleClass *ParentModuleOf(TAppContext &context, const TModuleClass &module)
{
    return module.ParentModuleNo > 0 ? context.Metadata.Modules.GetModuleByNo(module.ParentModuleNo) : nullptr;
}

// A header role both orders keep: the parent's column and the return's. A reference role
// (a partner, a warehouse, a person) is written with its names and the columns looked up
// through it; a plain one as its value.
struct THeaderTerm {
    QString parentField;
    QString ownField;
    bool reference;
};

std::vector<THeaderTerm> HeaderTerms(const TModuleClass &module, const TModuleClass &parent)
{
    std::vector<THeaderTerm> terms;
    const auto add = [&](const QString &from, const QString &to, bool reference) {
        if (!from.isEmpty() && !to.isEmpty())
            terms.push_back({from, to, reference});
    };
    add(parent.SupplierNoField, module.SupplierNoField, true);
    add(parent.CustomerNoField, module.CustomerNoField, true);
    add(parent.WarehouseNoField, module.WarehouseNoField, true);
    add(parent.DepartmentNoField, module.DepartmentNoField, true);
    add(parent.EmployeeNoField, module.EmployeeNoField, true);
    // What the partner paid is the rows' amounts less the whole-order discount.
    add(parent.SumAmountDiscountRateField, module.SumAmountDiscountRateField, false);
    return terms;
}

// The terms of a row: the parent's detail column and the return's, in the order they are
// written. The quantity goes last, so that every rule it runs sees the row's terms.
std::vector<std::pair<QString, QString>> RowTerms(const TModuleClass &module, const TModuleClass &parent)
{
    std::vector<std::pair<QString, QString>> terms;
    const auto add = [&](const QString &from, const QString &to) {
        if (!from.isEmpty() && !to.isEmpty())
            terms.emplace_back(from, to);
    };
    add(parent.PriceIncludeTaxField, module.PriceIncludeTaxField);
    add(parent.TaxRateField, module.TaxRateField);
    add(parent.PriceField, module.PriceField);
    add(parent.DiscountRateField, module.DiscountRateField);
    add(PricePercentageField, PricePercentageField);
    return terms;
}

// The display field of a reference key of table 1: the first field that shows a column of
// the referenced record through that key.
const TModuleFieldClass *ReferenceFieldOf(const TModuleMetadata &md, int moduleNo, const QString &keyField)
{
    for (const TModuleFieldClass *field : md.Fields.TableFields(moduleNo, 1))
        if (field->RefModuleNo > 0 && field->KeyFieldName.compare(keyField, Qt::CaseInsensitive) == 0)
            return field;
    return nullptr;
}

// "【原销售出库单】：2406120001" and a line break: the number as the return names it.
QString NamedOrder(TAppContext &context, const TModuleClass &module, const TModuleClass &parent, const QString &number)
{
    const TModuleFieldClass *own = context.Metadata.Fields.GetModuleField(module.ModuleNo, 1, module.ParentOrderNoField);
    return Bracketed(TranslateText(own ? own->FieldCaption : parent.ModuleName)) + QStringLiteral("：") + number +
           LineSeparator;
}

// The parent order's header row, read from the server: the order must exist and be audited
// (goods that never left cannot come back). The refusal text is empty when the server did
// not answer (its wrapper has said so).
bool ReadParentOrder(TAppContext &context, const TModuleClass &module, const TModuleClass &parent, qint64 orderNo,
                     TClientDataSet &row, QString &refusal)
{
    refusal.clear();
    TBaseDataCache *cache = BaseFormCacheOf(context);
    if (!cache)
        return false;
    QStringList columns{QStringLiteral("a.") + OrderNoField};
    if (!parent.AuditFlagField.isEmpty())
        columns << QStringLiteral("a.") + parent.AuditFlagField;
    for (const THeaderTerm &term : HeaderTerms(module, parent))
        columns << QStringLiteral("a.") + term.parentField;
    if (!TModuleDataLoader(*cache).QueryModuleDataWithResult(row, parent.ModuleNo, 1,
                                                             AppendIntText(QStringLiteral("a.OrderNo="), orderNo),
                                                             QString(), columns.join(u','), QString()) ||
        !row.Active())
        return false;
    const QString named = NamedOrder(context, module, parent, QString::number(orderNo));
    if (row.IsEmpty()) {
        refusal = named + Tx(u"不存在。");
        return false;
    }
    row.First();
    const TField *audited = FieldOf(&row, parent.AuditFlagField);
    if (audited && (audited->IsNull() || !audited->AsBoolean())) {
        refusal = named + Bracketed(Tx(u"未审核"));
        return false;
    }
    return true;
}

void FillHeaderFromParent(TfrmBaseOrder &screen, const TModuleClass &parent, const TClientDataSet &row)
{
    TAppContext &context = screen.Context();
    TBaseDataCache *cache = BaseFormCacheOf(context);
    TClientDataSet &master = *screen.dtsMain;
    for (const THeaderTerm &term : HeaderTerms(*screen.MP, parent)) {
        const TField *from = FieldOf(&row, term.parentField);
        TField *to = FieldOf(&master, term.ownField);
        if (!from || !to)
            continue;
        if (!term.reference) {
            EditIfBrowsing(master);
            if (from->IsNull())
                to->Clear();
            else
                to->SetAsVariant(from->AsVariant());
            PostIfEditing(master);
            continue;
        }
        // A person or place the parent left empty keeps the return's own.
        if (from->IsNull() || StrToInt64Zero(from->AsString()) <= 0 || !cache)
            continue;
        EditIfBrowsing(master);
        if (const TModuleFieldClass *shown = ReferenceFieldOf(context.Metadata, screen.MP->ModuleNo, term.ownField))
            TReferenceEditing(*cache, nullptr).ApplyReferenceSelection(master, *shown, from->AsString(), shown->RefModuleNo);
        else
            to->SetAsVariant(from->AsVariant());
        PostIfEditing(master);
    }
}

// Writes the source's value into the field when they differ (Null included); the row is put
// into editing first.
void WriteValue(TClientDataSet &rows, TField &to, const TField *from)
{
    if (!from || SameFieldValue(*from, to))
        return;
    EditIfBrowsing(rows);
    if (from->IsNull())
        to.Clear();
    else
        to.SetAsVariant(from->AsVariant());
}

// An item's key values as one text: the values of the key fields joined with ",".
QString ItemText(const TClientDataSet &rows, const QStringList &keys)
{
    QStringList values;
    for (const QString &key : keys) {
        const TField *field = rows.FindField(key);
        values << (field && !field->IsNull() ? field->AsString() : QString());
    }
    return values.join(u',');
}

// What the order has left to be given back, per item: its quantities less what its audited
// returns hold, as the audit counts them (the server's comparison of a return that holds
// nothing yet with the order, "<": every item with something left, and how much). Nullopt when
// the server gave no answer (its wrapper has said so).
std::optional<QHash<QString, TCurrency>> QuantitiesLeftToReturn(TfrmBaseOrder &screen, const TModuleClass &parent,
                                                                qint64 orderNo, const QStringList &keys)
{
    TPacketVariant packet;
    CallGetDifferenceQuantityBetweenTwoOrderDetail(screen.Context().Call, screen.MP->ModuleNo, parent.ModuleNo, 0,
                                                   orderNo, GetOperatorTypeNo(QStringLiteral("<")), packet);
    if (!packet)
        return std::nullopt;
    TClientDataSet items;
    LoadDataPacket(items, *packet);
    const TField *left = FieldOf(&items, QStringLiteral("Quantity2"));
    if (!left)
        return std::nullopt;
    QHash<QString, TCurrency> sums;
    for (items.First(); !items.Eof(); items.Next())
        sums.insert(ItemText(items, keys), left->AsCurrency());
    return sums;
}

// The rows of the parent order, each entered into the return with the item, its dates and
// code, its terms and (last) its quantity; the row rules then compute the amounts. A row gives
// what its item has left after the order's audited returns, its earlier rows first; a row with
// nothing left is left out.
void FillRowsFromParent(TfrmBaseOrder &screen, const TModuleClass &parent, qint64 orderNo)
{
    TAppContext &context = screen.Context();
    TBaseDataCache *cache = BaseFormCacheOf(context);
    TClientDataSet &detail = *screen.dtsDetail;
    const TModuleClass &module = *screen.MP;
    if (!cache || !detail.Active())
        return;
    TPooled<TClientDataSet> rows = GetPooledClientDataSetHandle();
    const QStringList keys = CommaParts(module.DetailUseKeyField);
    bool read = false;
    std::optional<QHash<QString, TCurrency>> left;
    {
        // The order's rows and what its returns left of them, in one round trip.
        TServerCallBatch batch(context.Call);
        batch.Add([&] {
            read = TModuleDataLoader(*cache).QueryModuleDataWithResult(
                *rows, parent.ModuleNo, 2, AppendIntText(QStringLiteral("b.OrderNo="), orderNo), QString(), QString(),
                QStringLiteral("b.SerialNo"));
        });
        if (!keys.isEmpty())
            batch.Add([&] { left = QuantitiesLeftToReturn(screen, parent, orderNo, keys); });
        batch.Send();
    }
    if (!read || !rows->Active())
        return;
    QStringList items = keys;
    for (const QString &name : {QStringLiteral("UniqueCode"), QStringLiteral("ProductionDate"),
                                QStringLiteral("ExpirationDate")})
        items << name;
    const auto terms = RowTerms(module, parent);
    TField *quantity = FieldOf(&detail, module.QuantityField);
    const TField *parentQuantity = FieldOf(rows.get(), parent.QuantityField);
    detail.CheckBrowseMode();
    for (rows->First(); !rows->Eof(); rows->Next()) {
        // Without the server's answer the row is offered whole: the audit still holds the
        // return to what is left.
        std::optional<TCurrency> offered;
        if (left && parentQuantity) {
            const QString item = ItemText(*rows, keys);
            const TCurrency rest = left->value(item);
            const TCurrency whole = parentQuantity->AsCurrency();
            offered = whole < rest ? whole : rest;
            if (offered->raw <= 0)
                continue;
            left->insert(item, TCurrency::fromRaw(rest.raw - offered->raw));
        }
        detail.Append();
        for (const QString &name : items)
            if (TField *to = detail.FindField(name))
                WriteValue(detail, *to, rows->FindField(name));
        EditIfBrowsing(detail);
        TReferenceFiller(*cache).FillRecordReferenceFields(module, 2, detail, screen.dtsMain);
        for (const auto &[from, to] : terms)
            if (TField *field = detail.FindField(to))
                WriteValue(detail, *field, rows->FindField(from));
        if (quantity && offered) {
            EditIfBrowsing(detail);
            quantity->SetAsCurrency(*offered);
        } else if (quantity) {
            WriteValue(detail, *quantity, parentQuantity);
        }
        PostIfEditing(detail);
    }
    detail.First();
}

// Rows already entered give way to the order's rows only when the user agrees; the header is
// taken from the order either way.
bool MayReplaceRows(TfrmBaseOrder &screen)
{
    TClientDataSet &detail = *screen.dtsDetail;
    detail.CheckBrowseMode();
    if (detail.IsEmpty())
        return true;
    QString caption;
    int image = -1;
    if (screen.btnDeleteRow) {
        caption = screen.btnDeleteRow->text();
        if (const int cut = caption.indexOf(QStringLiteral(" (")); cut >= 0)
            caption.truncate(cut);
        image = screen.btnDeleteRow->imageIndex();
    }
    const QString question = Bracketed(Tx(u"明细表")) + Tx(u"不为空。") + LineSeparator +
                             Tx(u"如果要加载上级单据未完成的明细表，需要清空当前的明细表。") + LineSeparator +
                             LineSeparator + Tx(u"是否要继续？");
    if (!AskYesNo(question, caption, image))
        return false;
    screen.btnDeleteAllRowClick();
    return detail.IsEmpty();
}

// The field of the edit that asked, else the master's parent-order field.
TField *ParentOrderTarget(TfrmBaseOrder &screen, QObject *sender)
{
    for (QObject *o = sender; o; o = o->parent())
        if (auto *edit = qobject_cast<TDBButtonEdit *>(o)) {
            if (TField *field = edit->dataLink()->field())
                return field;
            break;
        }
    return FieldOf(screen.dtsMain, screen.MP->ParentOrderNoField);
}

// A number typed into the parent-order edit of a return, written once the typing is done.
void WriteTypedParentOrder(TfrmBaseOrder &screen, TDBButtonEdit &edit)
{
    TField *field = edit.dataLink()->field();
    if (!field || !screen.MP)
        return;
    const QString typed = edit.text().trimmed();
    if (typed == (field->IsNull() ? QString() : field->AsString()))
        return;
    if (!screen.OrderIsInEditing()) {
        edit.dataLink()->refresh();
        return;
    }
    const qint64 orderNo = OrderNumber(typed);
    if (!typed.isEmpty() && orderNo <= 0) {
        edit.dataLink()->refresh();
        if (const TModuleClass *parent = ParentModuleOf(screen.Context(), *screen.MP))
            ShowHintMessage(NamedOrder(screen.Context(), *screen.MP, *parent, typed) + Tx(u"不存在。"));
        return;
    }
    // Through the field: its change rule fills the return, or refuses the number.
    TClientDataSet &master = field->DataSet();
    EditIfBrowsing(master);
    if (typed.isEmpty())
        field->Clear();
    else
        field->SetAsLargeInt(orderNo);
    PostIfEditing(master);
    edit.dataLink()->refresh();
}

} // namespace

void UpdateReturnParentOrderControl(TfrmBaseOrder &screen, bool inEditing)
{
    if (!screen.MP || !IsReturnOfParentOrder(*screen.MP))
        return;
    const TModuleFieldClass *field =
        screen.Context().Metadata.Fields.GetModuleField(screen.MP->ModuleNo, 1, screen.MP->ParentOrderNoField);
    auto *edit = field ? qobject_cast<TDBButtonEdit *>(FindModuleFieldControl(&screen, *field)) : nullptr;
    if (!edit)
        return;
    static const char *const Typable = "typedParentOrder";
    if (!edit->property(Typable).toBool()) {
        edit->setProperty(Typable, true);
        TfrmBaseOrder *owner = &screen;
        QObject::connect(edit, &QLineEdit::editingFinished, edit,
                         [owner, edit] { runGuarded([&] { WriteTypedParentOrder(*owner, *edit); }); });
    }
    edit->setReadOnly(!inEditing);
}

bool IsReturnOfParentOrder(const TModuleClass &module)
{
    return module.IsReturnModule && module.ParentModuleNo > 0 && !module.ParentOrderNoField.isEmpty();
}

bool ReturnKeepsTermsOfItsOrder(const TfrmBaseOrder &screen)
{
    return screen.MP && IsReturnOfParentOrder(*screen.MP) && OrderNumber(screen.ReturnParentOrderNo) > 0;
}

void ReturnParentOrderChanged(TfrmBaseOrder &screen)
{
    if (!screen.MP || !IsReturnOfParentOrder(*screen.MP) || !HasRows(screen.dtsMain) || !screen.dtsDetail ||
        !screen.OrderIsInEditing())
        return;
    TAppContext &context = screen.Context();
    const TModuleClass *parent = ParentModuleOf(context, *screen.MP);
    TField *field = FieldOf(screen.dtsMain, screen.MP->ParentOrderNoField);
    if (!parent || !field)
        return;
    const QString typed = field->IsNull() ? QString() : field->AsString().trimmed();
    if (typed == screen.ReturnParentOrderNo)
        return;
    // Emptied: the return no longer names an order, and keeps what it holds.
    if (typed.isEmpty()) {
        screen.ReturnParentOrderNo.clear();
        return;
    }
    const qint64 orderNo = OrderNumber(typed);
    TPooled<TClientDataSet> row = GetPooledClientDataSetHandle();
    QString refusal;
    if (orderNo <= 0 || !ReadParentOrder(context, *screen.MP, *parent, orderNo, *row, refusal)) {
        if (orderNo <= 0)
            refusal = NamedOrder(context, *screen.MP, *parent, typed) + Tx(u"不存在。");
        // The number the return held stays: a return never names an order it was not made from.
        if (screen.ReturnParentOrderNo.isEmpty())
            SetFieldNullSilently(*field);
        else
            SetFieldTextSilently(*field, screen.ReturnParentOrderNo);
        if (!refusal.isEmpty())
            ShowHintMessage(refusal);
        return;
    }
    screen.ReturnParentOrderNo = typed;
    FillHeaderFromParent(screen, *parent, *row);
    if (MayReplaceRows(screen))
        FillRowsFromParent(screen, *parent, orderNo);
}

bool ChooseReturnParentOrder(TfrmBaseOrder &screen, QObject *sender)
{
    if (!screen.MP || !IsReturnOfParentOrder(*screen.MP) || !screen.ShowHint_IfNotInEditing())
        return false;
    TAppContext &context = screen.Context();
    const TModuleClass *parent = ParentModuleOf(context, *screen.MP);
    const TModuleClass *report =
        parent && parent->ReportModuleNo > 0 ? context.Metadata.Modules.GetModuleByNo(parent->ReportModuleNo) : nullptr;
    if (!report || report->ModuleCode.isEmpty())
        return false;
    // The report a delivery shares with its return lists both: only the parent module's
    // orders, and of them only the audited ones, can be returned from.
    QString condition = OwnModuleListCondition(context.Metadata.Fields, *parent, *report);
    if (!report->AuditFlagField.isEmpty()) {
        const TModuleFieldClass *flag = context.Metadata.Fields.GetModuleField(report->ModuleNo, 1, report->AuditFlagField);
        const QString alias = flag && !flag->KeyFieldNameTableAlias.isEmpty() ? flag->KeyFieldNameTableAlias + u'.'
                                                                              : QString();
        condition += (condition.isEmpty() ? QString() : QStringLiteral(" and ")) + alias + report->AuditFlagField +
                     QStringLiteral("=1");
    }
    QString orderNo;
    QString keyText;
    if (!SelectModuleFieldValue(context, *parent, report->ModuleCode, screen.MP->ModuleNo, 1, orderNo, condition,
                                nullptr, keyText) ||
        OrderNumber(orderNo) <= 0)
        return false;
    TField *target = ParentOrderTarget(screen, sender);
    if (!target)
        return false;
    // Written as typed: the field's change rule fills the return.
    TClientDataSet &owner = target->DataSet();
    EditIfBrowsing(owner);
    target->SetAsString(orderNo);
    PostIfEditing(owner);
    return true;
}

bool StartReturnFromParentOrder(TAppContext &context, const TModuleClass &returnModule, qint64 parentOrderNo)
{
    if (!context.Forms || !IsReturnOfParentOrder(returnModule) || parentOrderNo <= 0)
        return false;
    const TModuleClass *parent = ParentModuleOf(context, returnModule);
    TPooled<TClientDataSet> row = GetPooledClientDataSetHandle();
    QString refusal;
    if (!parent || !ReadParentOrder(context, returnModule, *parent, parentOrderNo, *row, refusal))
        return false;
    TModuleForm *form = nullptr;
    if (!context.Forms->OpenModule(returnModule, QString(), &form))
        return false;
    auto *screen = qobject_cast<TfrmBaseOrder *>(form);
    if (!screen || screen->ShowHint_IfInEditing())
        return false;
    screen->btnAddClick();
    TField *field = screen->OrderIsInEditing() ? FieldOf(screen->dtsMain, returnModule.ParentOrderNoField) : nullptr;
    if (!field)
        return false;
    EditIfBrowsing(*screen->dtsMain);
    field->SetAsString(QString::number(parentOrderNo));
    PostIfEditing(*screen->dtsMain);
    return screen->ReturnParentOrderNo == QString::number(parentOrderNo);
}

void ApplyParentRowTerms(TfrmBaseOrder &screen)
{
    if (!screen.MP || !IsReturnOfParentOrder(*screen.MP) || !HasRows(screen.dtsMain) || !screen.dtsDetail ||
        !screen.dtsDetail->Active())
        return;
    const TModuleClass &module = *screen.MP;
    TAppContext &context = screen.Context();
    const TModuleClass *parent = ParentModuleOf(context, module);
    const qint64 orderNo = OrderNumber(screen.ReturnParentOrderNo);
    TBaseDataCache *cache = BaseFormCacheOf(context);
    const QStringList keys = CommaParts(module.DetailUseKeyField);
    if (!parent || orderNo <= 0 || !cache || keys.isEmpty())
        return;
    TClientDataSet &detail = *screen.dtsDetail;
    QString condition = AppendIntText(QStringLiteral("b.OrderNo="), orderNo);
    for (const QString &key : keys) {
        const TField *value = detail.FindField(key);
        if (!value || value->IsNull())
            return;
        condition += AppendIntText(QStringLiteral(" and b.") + key + u'=', value->AsLargeInt());
    }
    const auto terms = RowTerms(module, *parent);
    QStringList columns;
    for (const auto &term : terms)
        columns << QStringLiteral("b.") + term.first;
    TPooled<TClientDataSet> row = GetPooledClientDataSetHandle();
    if (!TModuleDataLoader(*cache).QueryModuleDataWithResult(*row, parent->ModuleNo, 2, condition, QString(),
                                                             columns.join(u','), QStringLiteral("b.SerialNo")) ||
        !HasRows(row.get()))
        return;
    row->First();
    for (const auto &[from, to] : terms)
        if (TField *field = detail.FindField(to))
            WriteValue(detail, *field, row->FindField(from));
    PostIfEditing(detail);
}
