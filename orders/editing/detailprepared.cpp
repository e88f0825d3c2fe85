// Detail rows from prepared sets: a parent order's unfinished rows, a spreadsheet's rows and
// one row per record of a source module.
//
// A prepared set is shaped like the detail. Its rows are not copied into the detail: each is
// entered the way a user enters it, its code and quantity typed into the code box, so that
// every new row gets the same defaults (goods, boxes, references, price, discount, tax) as a
// scanned one; only the price and the remark the set carries are written over afterwards.
#include "orders/screen/baseorderform.h"
#include "orders/editing/detailcodeinput.h"

#include "basedata/basedatapicker.h"
#include "foundation/fieldfunctions.h"
#include "foundation/inifunctions.h"
#include "foundation/numberfunctions.h"
#include "foundation/sqlfunctions.h"
#include "foundation/widgets/messageroutines.h"
#include "metadata/cache/basedatacache.h"
#include "metadata/cache/moduledataloader.h"
#include "metadata/cache/referencefiller.h"
#include "metadata/core/moduleclass.h"
#include "metadata/core/modulefieldclass.h"
#include "metadata/core/modulefieldregistry.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/widgets/button.h"
#include "platform/widgets/buttonedit.h"
#include "platform/widgets/radiogroup.h"
#include "shell/appcontext.h"
#include "shell/baseform/baseformservices.h"
#include "shell/excel/excelfiles.h"
#include "shell/excel/excelsheetimport.h"
#include "shell/shelltext.h"

#include <QLineEdit>

namespace {

constexpr int CodeKindSKU = 0;
constexpr int CodeKindUniqueCode = 1;

QStringList CommaParts(const QString &list)
{
    QStringList parts;
    for (const QString &part : list.split(u','))
        if (const QString name = part.trimmed(); !name.isEmpty())
            parts << name;
    return parts;
}

TField *FieldOf(const TClientDataSet *ds, const QString &name)
{
    return ds && !name.isEmpty() ? ds->FindField(name) : nullptr;
}

TCurrency CurrencyOf(const TField *field)
{
    return field && !field->IsNull() ? field->AsCurrency() : TCurrency();
}

// The module of the detail's items: the one referenced by the detail field whose key field
// is the first of the module's detail key fields (goods for "GoodsNo,ColorNo,SizeNo").
const TModuleClass *DetailItemModule(TfrmBaseOrder &screen)
{
    const QStringList keys = CommaParts(screen.MP->DetailUseKeyField);
    if (keys.isEmpty())
        return nullptr;
    const TModuleMetadata &md = screen.Context().Metadata;
    for (const TModuleFieldClass *field : md.Fields.TableFields(screen.MP->ModuleNo, 2))
        if (field->RefModuleNo > 0 && field->KeyFieldName.compare(keys.front(), Qt::CaseInsensitive) == 0)
            if (const TModuleClass *module = md.Modules.GetModuleByNo(field->RefModuleNo))
                return module;
    return nullptr;
}

// Writes a value into a field of the current row of an open dataset, putting it into Edit.
void WriteField(TField &field, const QVariant &value)
{
    TClientDataSet &ds = field.DataSet();
    if (ds.State() == TDataSetState::Browse)
        ds.Edit();
    field.SetAsVariant(value);
}

// Asks the detail's item module whether the row's item carries unique codes and records the
// answer in the row's "UniqueCodeEnabled"; false when the row has no such field.
bool MarkUniqueCodeEnabled(TfrmBaseOrder &screen, const TModuleClass *itemModule, TClientDataSet &prepared)
{
    TField *flag = prepared.FindField(QStringLiteral("UniqueCodeEnabled"));
    if (!flag)
        return false;
    bool enabled = false;
    const QStringList keys = CommaParts(screen.MP->DetailUseKeyField);
    const TField *key = keys.isEmpty() ? nullptr : prepared.FindField(keys.front());
    if (itemModule && key && !key->IsNull())
        if (TBaseDataCache *cache = BaseFormCacheOf(screen.Context())) {
            QString value;
            if (cache->GetCachedFieldValue(itemModule->ModuleNo, key->AsString(), QStringLiteral("UniqueCodeEnabled"),
                                           value))
                enabled = TextToBool(value);
        }
    WriteField(*flag, enabled);
    prepared.Post();
    return enabled;
}

void SetCodeKind(TfrmBaseOrder &screen, int kind)
{
    if (screen.rdoCodeType && screen.rdoCodeType->itemIndex() != kind)
        screen.rdoCodeType->setItemIndex(kind);
}

void SetCodeBoxes(TfrmBaseOrder &screen, const QString &code, const QString &quantity)
{
    if (screen.edtDetailItem)
        screen.edtDetailItem->setText(code);
    if (screen.edtQuantity)
        screen.edtQuantity->setText(quantity);
}

void ClearQuantityBox(TfrmBaseOrder &screen)
{
    if (screen.edtQuantity)
        screen.edtQuantity->clear();
}

// The prepared price and remark go to the row just entered, when it is the prepared item.
void CopyPreparedPriceAndRemark(TfrmBaseOrder &screen, const TClientDataSet &prepared, const QString &code)
{
    TClientDataSet *detail = screen.dtsDetail;
    const TField *entered = FieldOf(detail, screen.DetailInputCodeField);
    if (!detail || detail->IsEmpty() || !entered || entered->AsString().toLower() != code.toLower())
        return;
    const TModuleClass &module = *screen.MP;
    const TField *price = FieldOf(&prepared, module.PriceField);
    if (TField *target = FieldOf(detail, module.PriceField); price && target && !price->IsNull())
        WriteField(*target, price->AsVariant());
    const TField *remark = FieldOf(&prepared, module.DetailRemarkField);
    if (TField *target = FieldOf(detail, module.DetailRemarkField); remark && target)
        WriteField(*target, remark->AsVariant());
}

// The unfinished quantity of a parent row: its quantity less what was finished of it.
TCurrency UnfinishedQuantity(const TModuleClass &parent, const TClientDataSet &rows)
{
    const TCurrency quantity = CurrencyOf(FieldOf(&rows, parent.QuantityField));
    const TCurrency finished = CurrencyOf(FieldOf(&rows, parent.FinishQuantityField));
    return TCurrency::fromRaw(quantity.raw - finished.raw);
}

// Whether the cell's text can be written into the field: text that is no whole number is
// refused for integer fields here, where writing it would silently give 0.
bool CellConverts(const TField &field, const QString &text)
{
    if (text.isEmpty())
        return true;
    const TFieldType type = field.DataType();
    if (type == TFieldType::Largeint)
        return TextToInt64(text).has_value();
    if (IsIntegerField(field))
        return TextToInt32(text).has_value();
    return true;
}

struct TImportColumn {
    QString FieldName;
    QString Caption;
};

} // namespace

void MakePreparedDetailSet(TfrmBaseOrder &screen, TClientDataSet &prepared)
{
    prepared.CopyStructure(*screen.dtsDetail);
    // Prepared rows are only carriers of values: the detail's own rules apply when they are
    // entered.
    for (int i = 0; i < prepared.FieldCount(); ++i) {
        prepared.Fields(i).SetRequired(false);
        prepared.Fields(i).SetReadOnly(false);
    }
}

void AddDetailRowsFromPreparedSet(TfrmBaseOrder &screen, TClientDataSet &prepared)
{
    if (!screen.MP || !screen.dtsDetail || !prepared.Active())
        return;
    const TModuleClass &module = *screen.MP;
    const TModuleClass *itemModule = DetailItemModule(screen);
    for (prepared.First(); !prepared.Eof(); prepared.Next()) {
        if (MarkUniqueCodeEnabled(screen, itemModule, prepared)) {
            AddUniqueCodeRowsForSourceRow(screen, prepared);
            continue;
        }
        const TField *code = FieldOf(&prepared, screen.DetailInputCodeField);
        const TField *quantity = FieldOf(&prepared, module.QuantityField);
        const QString codeText = code ? code->AsString() : QString();
        SetCodeKind(screen, CodeKindSKU);
        SetCodeBoxes(screen, codeText, quantity ? quantity->AsString() : QString());
        InputDetailItemByCode(screen);
        CopyPreparedPriceAndRemark(screen, prepared, codeText);
    }
    ClearQuantityBox(screen);
}

void AddUniqueCodeRowsForSourceRow(TfrmBaseOrder &screen, TClientDataSet &prepared)
{
    if (!screen.MP)
        return;
    const TModuleClass &module = *screen.MP;
    // Whole codes only: 2.5 pieces ask for two codes.
    const qint64 wanted = CurrencyOf(FieldOf(&prepared, module.QuantityField)).raw / TCurrency::Scale;
    if (wanted <= 0)
        return;
    SetCodeKind(screen, CodeKindUniqueCode);
    if (screen.edtQuantity)
        screen.edtQuantity->setText(QStringLiteral("1"));
    if (const TField *code = prepared.FindField(QStringLiteral("UniqueCode")); code && !code->AsString().isEmpty()) {
        if (screen.edtDetailItem)
            screen.edtDetailItem->setText(code->AsString());
        InputDetailItemByCode(screen);
        return;
    }
    TAppContext &context = screen.Context();
    const TModuleClass *codes = context.Metadata.Modules.GetModuleByCode(QStringLiteral("frmGoodsUniqueCode"));
    if (!codes)
        return;
    // The codes of this row's item only; its values reach the condition as literals.
    const QString condition = BuildRecordWhere(prepared, module.DetailUseKeyField).trimmed();
    qint64 chosen = 0;
    while (chosen < wanted) {
        TClientDataSet picked;
        const bool any = SelectBaseDataRecordsToDataSet(context, codes->ModuleNo, picked, condition) &&
                         picked.Active() && !picked.IsEmpty();
        if (!any) {
            if (!AskYesNo(Tx(u"您未勾选商品。") + LineSeparator + LineSeparator + Tx(u"是否要继续？"), Tx(u"继续")))
                break;
            continue;
        }
        const TField *code = picked.FindField(QStringLiteral("UniqueCode"));
        for (picked.First(); !picked.Eof(); picked.Next()) {
            ++chosen;
            if (code)
                AddDetailByUniqueCode(screen, code->AsString(), false);
        }
    }
}

bool LoadParentOrderPreparedRows(TfrmBaseOrder &screen, int parentModuleNo, const QString &rowCondition,
                                 TClientDataSet &prepared)
{
    if (!screen.MP || !screen.dtsDetail || !screen.dtsDetail->Active())
        return false;
    TAppContext &context = screen.Context();
    const TModuleClass *parent = context.Metadata.Modules.GetModuleByNo(parentModuleNo);
    TBaseDataCache *cache = BaseFormCacheOf(context);
    if (!parent || !cache)
        return false;
    TClientDataSet rows;
    if (!TModuleDataLoader(*cache).QueryModuleDataWithResult(rows, parentModuleNo, 2, rowCondition, QString(),
                                                              QString(), QString()) ||
        !rows.Active())
        return false;
    TReferenceFiller(*cache).FillDataSetReferenceFields(*parent, 2, rows);

    const TModuleClass &module = *screen.MP;
    MakePreparedDetailSet(screen, prepared);
    QStringList copied = CommaParts(module.DetailUseKeyField);
    if (!screen.DetailInputCodeField.isEmpty() && !copied.contains(screen.DetailInputCodeField, Qt::CaseInsensitive))
        copied << screen.DetailInputCodeField;
    TField *uniqueCode = prepared.FindField(QStringLiteral("UniqueCode"));
    const TField *parentUniqueCode = rows.FindField(QStringLiteral("UniqueCode"));
    TField *quantity = FieldOf(&prepared, module.QuantityField);
    for (rows.First(); !rows.Eof(); rows.Next()) {
        prepared.Append();
        for (const QString &name : copied)
            if (TField *target = prepared.FindField(name))
                if (const TField *source = rows.FindField(name))
                    target->SetAsVariant(source->AsVariant());
        if (uniqueCode)
            uniqueCode->SetAsString(parentUniqueCode ? parentUniqueCode->AsString() : QString());
        if (quantity)
            quantity->SetAsCurrency(UnfinishedQuantity(*parent, rows));
        prepared.Post();
    }
    return true;
}

void LoadParentOrderUnfinishedDetail(TfrmBaseOrder &screen, int parentModuleNo, const QString &rowCondition)
{
    if (!screen.MP || !screen.dtsDetail || !screen.dtsDetail->Active())
        return;
    TClientDataSet *detail = screen.dtsDetail;
    if (!detail->IsEmpty()) {
        QString caption;
        int image = -1;
        if (screen.btnDeleteRow) {
            caption = screen.btnDeleteRow->text();
            if (const int cut = caption.indexOf(QStringLiteral(" (")); cut >= 0)
                caption.truncate(cut);
            image = screen.btnDeleteRow->imageIndex();
        }
        const QString question = QStringLiteral("【") + Tx(u"明细表") + QStringLiteral("】") + Tx(u"不为空。") +
                                 LineSeparator + Tx(u"如果要加载上级单据未完成的明细表，需要清空当前的明细表。") +
                                 LineSeparator + LineSeparator + Tx(u"是否要继续？");
        if (!AskYesNo(question, caption, image))
            return;
        screen.btnDeleteAllRowClick();
        // Rows the deletion kept (a refused delete) stay as they are: the parent's rows are
        // never mixed into them.
        if (!detail->IsEmpty())
            return;
    }
    TClientDataSet prepared;
    if (LoadParentOrderPreparedRows(screen, parentModuleNo, rowCondition, prepared))
        AddDetailRowsFromPreparedSet(screen, prepared);
    ClearQuantityBox(screen);
}

bool ImportOrderDetailFromExcel(TfrmBaseOrder &screen)
{
    if (!screen.MP || !screen.dtsDetail)
        return false;
    // Workbooks are read as .xlsx: the dialog offers those for the "xls" asked here.
    const QString fileName = SelectFileToOpen(QStringLiteral("xls"));
    if (fileName.isEmpty())
        return false;
    return ImportOrderDetailFromFile(screen, fileName);
}

bool ImportOrderDetailFromFile(TfrmBaseOrder &screen, const QString &path)
{
    if (!screen.MP || !screen.dtsDetail || !screen.dtsDetail->Active())
        return false;
    // A damaged or legacy workbook is refused with the sheet reader's own message.
    TClientDataSet sheet;
    if (!LoadExcelFileToDataSet(path, QString(), sheet))
        return false;
    TClientDataSet prepared;
    if (!MapOrderImportColumns(screen, sheet, prepared))
        return false;
    AddDetailRowsFromPreparedSet(screen, prepared);
    return true;
}

bool MapOrderImportColumns(TfrmBaseOrder &screen, TClientDataSet &sheet, TClientDataSet &prepared)
{
    if (!screen.MP || !screen.dtsDetail || !sheet.Active())
        return false;
    const TModuleClass &module = *screen.MP;
    const TModuleFieldRegistry &fields = screen.Context().Metadata.Fields;
    if (screen.DetailInputCodeField.isEmpty() || !screen.dtsDetail->FindField(screen.DetailInputCodeField))
        return false;

    // The importable fields in their order, each known by its caption as the metadata holds
    // it: a sheet written for one display language imports in every other.
    std::vector<TImportColumn> expected;
    const auto offer = [&](const QString &name, bool needsEditFlag) {
        if (name.isEmpty())
            return;
        const TModuleFieldClass *field = fields.GetModuleField(module.ModuleNo, 2, name);
        if (!field || (needsEditFlag && !field->EditFlag))
            return;
        expected.push_back({name, field->FieldCaption});
    };
    offer(screen.DetailInputCodeField, false);
    offer(module.QuantityField, false);
    offer(module.PriceField, true);
    offer(module.DetailRemarkField, false);

    std::vector<TImportColumn> matched;
    QStringList expectedCaptions, matchedCaptions;
    for (const TImportColumn &column : expected) {
        expectedCaptions << column.Caption;
        if (sheet.FindField(column.Caption)) {
            matched.push_back(column);
            matchedCaptions << column.Caption;
        }
    }
    if (matched.empty()) {
        ShowHintMessage(Tx(u"找不到该字段。") + LineSeparator + expectedCaptions.join(u','));
        return false;
    }
    ShowFloatMessage(Tx(u"导入") + QStringLiteral("【") + Tx(u"字段") + QStringLiteral("】(") +
                     QString::number(matched.size()) + QStringLiteral(")：") + LineSeparator +
                     matchedCaptions.join(u','));

    MakePreparedDetailSet(screen, prepared);
    for (sheet.First(); !sheet.Eof(); sheet.Next()) {
        prepared.Append();
        for (const TImportColumn &column : matched) {
            TField *target = prepared.FindField(column.FieldName);
            if (!target)
                continue;
            const QString text = sheet.FieldByName(column.Caption).AsString();
            if (!CellConverts(*target, text) || !SetFieldFromText(target, text, false)) {
                // One value that cannot be read stops the whole import: a sheet half entered
                // is harder to put right than one not entered at all.
                prepared.Cancel();
                prepared.EmptyDataSet();
                ShowHintMessage(Tx(u"数据无效。"),
                                Tx(u"行号") + QStringLiteral(": ") + QString::number(sheet.RecNo() + 1) + LineSeparator +
                                    Tx(u"字段") + QStringLiteral(": ") + QStringLiteral("【") + column.Caption +
                                    QStringLiteral("】") + LineSeparator + Tx(u"内容") + QStringLiteral(": ") +
                                    QStringLiteral("【") + text + QStringLiteral("】"));
                return false;
            }
        }
        prepared.Post();
    }
    return true;
}

void AppendDetailRowsFromModule(TfrmBaseOrder &screen, TClientDataSet &target, const QString &moduleCode,
                                const QString &keyFieldList, const QString &copyFieldList)
{
    if (!target.Active())
        return;
    TAppContext &context = screen.Context();
    const TModuleClass *module = context.Metadata.Modules.GetModuleByCode(moduleCode);
    TBaseDataCache *cache = BaseFormCacheOf(context);
    if (!module || !cache)
        return;
    TClientDataSet rows;
    if (!TModuleDataLoader(*cache).QueryModuleDataWithResult(rows, module->ModuleNo, 1, QString(), QString(),
                                                              QString(), QString()) ||
        !rows.Active())
        return;
    TReferenceFiller(*cache).FillDataSetReferenceFields(*module, 1, rows);

    const QStringList sourceKeys = CommaParts(module->PrimaryKeyField);
    const QStringList targetKeys = CommaParts(keyFieldList);
    if (sourceKeys.isEmpty() || sourceKeys.size() != targetKeys.size())
        return;
    std::vector<const TField *> sourceKeyFields;
    for (const QString &name : sourceKeys) {
        const TField *field = rows.FindField(name);
        if (!field)
            return;
        sourceKeyFields.push_back(field);
    }
    for (const QString &name : targetKeys)
        if (!target.FindField(name))
            return;
    const QStringList copied = CommaParts(copyFieldList);
    const QString locateFields = targetKeys.join(u';');
    for (rows.First(); !rows.Eof(); rows.Next()) {
        QVariantList key;
        for (const TField *field : sourceKeyFields)
            key << field->AsVariant();
        target.CheckBrowseMode();
        const bool present = key.size() == 1
                                 ? target.Locate(locateFields, key.front(), TLocateOption::CaseInsensitive)
                                 : target.Locate(locateFields, key, TLocateOption::CaseInsensitive);
        if (present)
            continue;
        target.Append();
        for (int i = 0; i < targetKeys.size(); ++i)
            target.FieldByName(targetKeys[i]).SetAsVariant(key[i]);
        // A copied amount's change rule may post the row: each write re-enters editing.
        for (const QString &name : copied)
            if (TField *to = target.FindField(name))
                if (const TField *from = rows.FindField(name)) {
                    target.Edit();
                    to->SetAsVariant(from->AsVariant());
                }
        PostIfEditing(target);
    }
}
