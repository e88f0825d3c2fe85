/*
 * Converts a detail row's storage-location text between three forms: the raw text, a three-column
 * client dataset and name=value lines. All three are read through one parser that trims pieces and
 * drops empty ones, and written back only with entries that have a code and a non-zero quantity.
 * Merging adds up the quantities of equal codes. Detail rows with equal SKU, unique code and
 * production date are folded into the first of them, with their texts merged. The grid's edit
 * button hands the row's text to the input dialog and writes the dialog's rows back as text when
 * it closes with OK.
 */
#include "orders/locations/storagelocation.h"

#include "foundation/datasetscopes.h"
#include "foundation/fieldfunctions.h"
#include "foundation/numberfunctions.h"
#include "metadata/cache/basedatacache.h"
#include "metadata/core/moduleclass.h"
#include "metadata/core/modulefieldregistry.h"
#include "metadata/core/moduleroles.h"
#include "orders/screen/baseorderform.h"
#include "orders/editing/orderfieldrules.h"
#include "orders/locations/storagelocationform.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/dataset/fieldtype.h"
#include "platform/widgets/datasource.h"
#include "platform/widgets/dbgrideh.h"
#include "server/interfacehints.h"
#include "shell/appcontext.h"
#include "shell/baseform/baseformservices.h"
#include "shell/grids/gridseams.h"

#include <algorithm>
#include <memory>

namespace {

const QString CodeField = QStringLiteral("StorageLocationCode");
const QString QuantityFieldName = QStringLiteral("Quantity");
const QString InventoryQuantityFieldName = QStringLiteral("InventoryQuantity");
const QString StrategyModuleCode = QStringLiteral("frmWarehouseStorageLocationInOutStrategy");
const QString LargeQuantityPriorityField = QStringLiteral("StorageLocationWithLargeQuantityPriority");
const QString UsedByAnotherOrderHint = QStringLiteral("OrderHint_UsedByAnotherOrder");
// A row without a production date compares as this day.
const QString NoProductionDate = QStringLiteral("1970-01-01");

// One entry of a location text: the code and the quantity text (empty when the entry has
// none). A piece without ":" is a code alone; anything after a second ":" is dropped.
struct TLocationEntry {
    QString code;
    QString quantity;
    bool hasQuantity = false;
};

// Splits on "," first and then each piece on ":", trimming code and quantity. For "A01:5, ,B02"
// the blank middle piece is skipped, giving A01 with quantity "5" and B02 with hasQuantity false.
// An empty text gives no entries.
QList<TLocationEntry> ParseLocationText(const QString &text)
{
    QList<TLocationEntry> entries;
    for (const QString &rawPiece : text.split(u',')) {
        const QString piece = rawPiece.trimmed();
        if (piece.isEmpty())
            continue;
        const QStringList parts = piece.split(u':');
        TLocationEntry entry;
        entry.code = parts.at(0).trimmed();
        if (parts.size() > 1) {
            entry.quantity = parts.at(1).trimmed();
            entry.hasQuantity = true;
        }
        entries << entry;
    }
    return entries;
}

QString CurrText(TCurrency value)
{
    // The program's number form in every locale: "." before the decimals, no grouping,
    // no trailing zeros.
    return value.toString();
}

// The name is the part before the first "=", or the whole line when there is none; ValueOfLine
// gives the part after it, or empty text. So "A01=2=3" has name A01 and value "2=3".
QString NameOfLine(const QString &line)
{
    const qsizetype eq = line.indexOf(u'=');
    return eq < 0 ? line : line.left(eq);
}

QString ValueOfLine(const QString &line)
{
    const qsizetype eq = line.indexOf(u'=');
    return eq < 0 ? QString() : line.mid(eq + 1);
}

// Names compare without letter case and the first match wins, so "a01" finds the line "A01=5"; -1
// when none matches.
int IndexOfName(const QStringList &list, const QString &name)
{
    for (int i = 0; i < list.size(); ++i)
        if (NameOfLine(list.at(i)).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Null or blank fields give NoProductionDate, others the first ten characters of the ISO text (the
// date part), so rows compare by day whatever time they carry.
QString DateTextOf(const TField &field)
{
    if (field.IsNull() || field.AsString().trimmed().isEmpty())
        return NoProductionDate;
    return TDateTimeValue::toIsoText(field.AsDateTime(), true).left(10);
}

} // namespace

void CreateStorageLocationDataSet(TClientDataSet &dataSet)
{
    dataSet.Close();
    TFieldDefs &defs = dataSet.FieldDefs();
    defs.Clear();
    defs.Add(CodeField, TFieldType::String, 32);
    defs.Add(QuantityFieldName, TFieldType::BCD, 4);
    defs.Add(InventoryQuantityFieldName, TFieldType::BCD, 4);
    dataSet.CreateDataSet();
    dataSet.SetLogChanges(false);
}

// Rebuilds the rows from the text, one row per parsed entry in text order; an entry with no
// quantity or an empty one keeps Quantity Null. The answer is whether the text was non-empty, so
// "," answers true with no rows. The cursor ends on the first row.
bool StorageLocationTextToDataSet(const QString &text, TClientDataSet &dataSet)
{
    TQuietScope quiet(dataSet);
    dataSet.EmptyDataSet();
    TField &code = dataSet.FieldByName(CodeField);
    TField &quantity = dataSet.FieldByName(QuantityFieldName);
    for (const TLocationEntry &entry : ParseLocationText(text)) {
        dataSet.Append();
        code.SetAsString(entry.code);
        // A quantity that is no number reads as 0, so that a damaged text can still be
        // opened and mended.
        if (entry.hasQuantity && !entry.quantity.isEmpty())
            quantity.SetAsCurrency(StrToCurrZero(entry.quantity));
        dataSet.Post();
    }
    dataSet.First();
    return !text.isEmpty();
}

// Each entry becomes code=quantity with the quantity text as written, so "A01:5,B02" gives "A01=5"
// and "B02="; the answer again is whether the text was non-empty.
bool StorageLocationTextToList(const QString &text, QStringList &list)
{
    list.clear();
    for (const TLocationEntry &entry : ParseLocationText(text))
        list << entry.code + u'=' + entry.quantity;
    return !text.isEmpty();
}

// Only rows with a code and a non-zero, non-Null quantity are written, in row order: rows A01 5,
// B02 Null, C03 2.5 give "A01:5,C03:2.5". CheckBrowseMode first settles a row still being edited.
// An inactive dataset gives empty text.
void StorageLocationDataSetToText(TClientDataSet &dataSet, QString &text)
{
    text.clear();
    if (!dataSet.Active())
        return;
    dataSet.CheckBrowseMode();
    TQuietScope quiet(dataSet, TQuietScope::ReturnToRecNo);
    const TField &code = dataSet.FieldByName(CodeField);
    const TField &quantity = dataSet.FieldByName(QuantityFieldName);
    QStringList entries;
    for (dataSet.First(); !dataSet.Eof(); dataSet.Next()) {
        const QString c = code.AsString();
        const TCurrency q = quantity.IsNull() ? TCurrency() : quantity.AsCurrency();
        if (c.isEmpty() || q.raw == 0)
            continue;
        entries << c + u':' + CurrText(q);
    }
    text = entries.join(u',');
}

// Lines without a name are dropped and values are copied unchecked, so "A01=" becomes "A01:" here,
// although StorageLocationDataSetToText would leave such an entry out.
void StorageLocationListToText(const QStringList &list, QString &text)
{
    QStringList entries;
    for (const QString &line : list) {
        const QString name = NameOfLine(line);
        if (!name.isEmpty())
            entries << name + u':' + ValueOfLine(line);
    }
    text = entries.join(u',');
}

// When one side is empty, the other is returned as it stands, not normalised. Otherwise b's
// entries go into a's list: a new code is appended, and an existing one (letter case ignored) gets
// the sum under a's spelling. Example: a "A01:5,B02:2" and b "a01:1.5,C03:4" give
// "A01:6.5,B02:2,C03:4".
void MergeStorageLocationText(const QString &a, const QString &b, QString &text)
{
    if (a.isEmpty()) {
        text = b;
        return;
    }
    if (b.isEmpty()) {
        text = a;
        return;
    }
    QStringList merged;
    QStringList added;
    StorageLocationTextToList(a, merged);
    StorageLocationTextToList(b, added);
    for (const QString &line : added) {
        const int at = IndexOfName(merged, NameOfLine(line));
        if (at < 0) {
            merged << line;
            continue;
        }
        TCurrency sum = StrToCurrZero(ValueOfLine(merged.at(at)));
        sum.raw += StrToCurrZero(ValueOfLine(line)).raw;
        merged[at] = NameOfLine(merged.at(at)) + u'=' + CurrText(sum);
    }
    StorageLocationListToText(merged, text);
}

// Needs SKU, ProductionDate, the module's quantity field and its location field; UniqueCode takes
// part only when the detail has it. Each row i absorbs every later row with the same SKU, unique
// code and day. Rows X 3 "A:3", Y 1, X 2 "B:2" end as X 5 "A:3,B:2" and Y 1. RecordCount is read
// again on every pass because each merge deletes a row.
void MergeDuplicateDetailRows(const TModuleClass &module, TClientDataSet &detail)
{
    if (!detail.Active())
        return;
    TField *sku = detail.FindField(QStringLiteral("SKU"));
    TField *date = detail.FindField(QStringLiteral("ProductionDate"));
    TField *quantity = detail.FindField(module.QuantityField);
    TField *locations = detail.FindField(module.StorageLocationCodeQuantityField);
    if (!sku || !date || !quantity || !locations || module.QuantityField.isEmpty() ||
        module.StorageLocationCodeQuantityField.isEmpty())
        return;
    TField *unique = detail.FindField(QStringLiteral("UniqueCode"));
    detail.CheckBrowseMode();
    TQuietScope quiet(detail);
    for (int i = 1; i <= detail.RecordCount(); ++i) {
        detail.SetRecNo(i);
        const QString skuText = sku->AsString();
        const QString uniqueText = unique ? unique->AsString() : QString();
        const QString dateText = DateTextOf(*date);
        int j = i + 1;
        while (j <= detail.RecordCount()) {
            detail.SetRecNo(j);
            const bool same = sku->AsString() == skuText && (!unique || unique->AsString() == uniqueText) &&
                              DateTextOf(*date) == dateText;
            if (!same) {
                ++j;
                continue;
            }
            // The removed row's values are taken before Delete, because after it row j no longer
            // exists.
            const TCurrency moved = quantity->IsNull() ? TCurrency() : quantity->AsCurrency();
            const QString movedLocations = locations->AsString();
            detail.Delete();
            detail.SetRecNo(i);
            detail.Edit();
            TCurrency sum = quantity->IsNull() ? TCurrency() : quantity->AsCurrency();
            sum.raw += moved.raw;
            quantity->SetAsCurrency(sum);
            QString mergedText;
            MergeStorageLocationText(locations->AsString(), movedLocations, mergedText);
            // The quantity's change rules may have posted the row.
            detail.Edit();
            locations->SetAsString(mergedText);
            PostIfEditing(detail);
            // Row j is gone: the row that followed it now has its number.
        }
    }
}

// Looks the strategy up in the cached strategy module under the key "warehouse type,in-out
// number", e.g. "3,1". False when the cache or module is missing, the key has no record, or the
// flag is Null.
bool IsLargeQuantityPriority(TAppContext &context, int warehouseTypeNo, int inOutNo)
{
    TBaseDataCache *cache = BaseFormCacheOf(context);
    const int moduleNo = context.Metadata.Modules.GetModuleNoByCode(StrategyModuleCode);
    if (!cache || moduleNo <= 0)
        return false;
    TBaseDataRecordSet *strategies = nullptr;
    cache->RefreshCachedBaseDataSet(moduleNo, strategies);
    const QString key = QString::number(warehouseTypeNo) + u',' + QString::number(inOutNo);
    if (!cache->LocateCachedRecord(moduleNo, strategies, key) || !strategies)
        return false;
    const TField *flag = strategies->FindField(LargeQuantityPriorityField);
    return flag && !flag->IsNull() && flag->AsBoolean();
}

// Checks the modules whose DetailSourceModuleNo is this module, lowest module number first, so the
// reported module does not depend on the metadata's order. Each module's DetailTableRefKeyField is
// read on this master, and the first one with a value ends the search. Outputs are cleared first,
// so an answer of 0 leaves 0 and empty text.
int CheckValueUsedByAnotherOrder(TAppContext &context, int moduleNo, const TClientDataSet &master,
                                 int &usedModuleNo, QString &value)
{
    usedModuleNo = 0;
    value.clear();
    std::vector<const TModuleClass *> fed;
    for (const auto &m : context.Metadata.Modules.Items())
        if (m && m->DetailSourceModuleNo == moduleNo)
            fed.push_back(m.get());
    std::sort(fed.begin(), fed.end(),
              [](const TModuleClass *a, const TModuleClass *b) { return a->ModuleNo < b->ModuleNo; });
    for (const TModuleClass *m : fed) {
        const TField *field = master.FindField(m->DetailTableRefKeyField);
        if (!field || field->IsNull())
            continue;
        const QString text = field->AsString().trimmed();
        // Null, empty and 0 all mean that no order refers to this one.
        if (text.isEmpty() || text == u"0")
            continue;
        usedModuleNo = m->ModuleNo;
        value = text;
        return GetInterfaceHintNo(context.Call, UsedByAnotherOrderHint);
    }
    return 0;
}

// The field named by GetPartnerField is looked up among the master table's (table 1) fields by key
// field name, and its RefModuleNo gives the partner module. When that lookup fails, fieldName
// still holds the name found.
bool GetPartnerModule(TAppContext &context, const TModuleClass &module, QString &fieldName,
                      TModuleClass *&partnerModule)
{
    partnerModule = nullptr;
    fieldName.clear();
    if (!GetPartnerField(module, fieldName) || fieldName.isEmpty())
        return false;
    const TModuleFieldClass *field =
        context.Metadata.Fields.GetModuleFieldByKeyFieldName(module.ModuleNo, 1, fieldName);
    if (!field)
        return false;
    partnerModule = context.Metadata.Modules.GetModuleByNo(field->RefModuleNo);
    return partnerModule != nullptr;
}

// For every detail field (table 2) with SumFlag whose "Sum" + name field exists on the master,
// adds up the detail column's non-Null values; text that is no number counts as 0. Example:
// Quantity values 2, Null, 3 give SumQuantity 5.
void RecalcTotalFields(TAppContext &context, const TModuleClass &module, TClientDataSet &master,
                       TClientDataSet &detail)
{
    if (!master.Active() || !detail.Active())
        return;
    bool changed = false;
    for (const TModuleFieldClass *f : context.Metadata.Fields.TableFields(module.ModuleNo, 2)) {
        if (!f->SumFlag)
            continue;
        TField *total = master.FindField(QStringLiteral("Sum") + f->FieldName);
        const int column = detail.FieldDefs().IndexOf(f->FieldName);
        if (!total || column < 0)
            continue;
        TCurrency sum;
        for (int pos = 0; pos < detail.ViewCount(); ++pos)
            if (!detail.IsNullAt(pos, column))
                sum.raw += StrToCurrZero(detail.TextAt(pos, column)).raw;
        const TCurrency stored = total->IsNull() ? TCurrency() : total->AsCurrency();
        if (total->IsNull() || stored != sum) {
            SetFieldCurrencySilently(*total, sum);
            changed = true;
        }
    }
    // A corrected sum carries the order total with it, so that a saved total always matches
    // its sums; sums that were right leave the total as it stands.
    if (changed)
        CalcOrderTotalAmount(module, master);
}

// handled is set only once the location field is found; a missing grid, screen, module or field
// leaves it untouched. Cancel leaves the field as it was. OK replaces it with the dialog's rows as
// text, leaving out rows without a code or quantity.
void TClientStorageLocationClass::DBGridEhCodeQuantityColumn_OnEditButtonClick(TDBGridEh *grid, int, bool &handled)
{
    TfrmBaseOrder *screen = OrderFormOf(grid);
    if (!grid || !screen || grid->isReadOnly() || !screen->MP)
        return;
    TClientDataSet *rows = grid->dataSet();
    if (!rows || !rows->Active())
        return;
    TField *field = rows->FindField(screen->MP->StorageLocationCodeQuantityField);
    if (!field || screen->MP->StorageLocationCodeQuantityField.isEmpty())
        return;
    handled = true;
    // A window of the application, made for this one edit and freed after it.
    auto dialog = std::make_unique<TfrmInputStorageLocationCodeQuantity>(screen->Context());
    dialog->hide();
    // The dialog reads these in FormShow when exec shows it: MP for its controls, the text for its
    // rows, and the master and detail sources for the stock proposal and the row's quantity.
    dialog->MP = screen->MP;
    dialog->StorageLocationCodeQuantityString = field->AsString();
    dialog->dtsMain = screen->dtsMain;
    dialog->dsDetail = grid->dataSource();
    dialog->exec();
    if (!dialog->IsOK)
        return;
    QString text;
    StorageLocationDataSetToText(*dialog->CodeQuantityDataSet, text);
    rows->Edit();
    field->SetAsString(text);
    rows->Post();
}

// Every grid that fires this seam runs the handler, which finds the screen, module and field from
// the grid itself.
void InstallStorageLocationSeams()
{
    GridSeams().StorageLocationCodeQuantityEditButtonClick = [](TDBGridEh *grid, int column, bool &handled) {
        TClientStorageLocationClass::DBGridEhCodeQuantityColumn_OnEditButtonClick(grid, column, handled);
    };
}
