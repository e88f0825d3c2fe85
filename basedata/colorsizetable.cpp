/*
 * Builds colour-by-size matrices and moves data between them and flat colour/size rows. A matrix
 * has one row per colour and one field per distinct size, named "SizeNo" plus the size number.
 * CreateColorSizeTableFields (or BuildColorSizeTableOfSizeType, which takes the sizes from the
 * cached size groups) makes its structure, and SetColorSizeGridCaptions lays out the grid over it.
 * AddColorRowToColorSizeTable fills the matrix from flat rows, and ConvertColorSizeTableToRows
 * writes it back, both matching rows by "ColorNo,SizeNo". The remaining functions sum a goods'
 * quantities into "key=value" lines, show the shared quantity dialog, walk one goods' cached SKU
 * rows and install these services into the context.
 */
#include "basedata/colorsizetable.h"

#include "basedata/basedatalistform.h"
#include "basedata/basedatalistseams.h"
#include "basedata/basedatamodulekinds.h"
#include "basedata/colorsizequantityform.h"
#include "foundation/datasetfunctions.h"
#include "foundation/datasetscopes.h"
#include "foundation/fieldfunctions.h"
#include "foundation/numberfunctions.h"
#include "foundation/objectpool.h"
#include "foundation/programclock.h"
#include "foundation/recorditeration.h"
#include "foundation/widgets/translation.h"
#include "metadata/cache/basedatacache.h"
#include "metadata/core/featureswitches.h"
#include "metadata/core/moduleclass.h"
#include "metadata/core/modulefieldfunctions.h"
#include "platform/dataset/field.h"
#include "platform/stringlist.h"
#include "platform/widgets/color.h"
#include "platform/widgets/dbgrideh.h"
#include "platform/widgets/gridfooter.h"
#include "shell/appcontext.h"
#include "shell/baseform/baseformservices.h"
#include "shell/grids/modulegrid.h"
#include "shell/shelltext.h"

#include <QHash>
#include <QSet>
#include <algorithm>

namespace {

const QString ColorNoField = QStringLiteral("ColorNo");
const QString BackgroundColorField = QStringLiteral("BackgroundColor");
const QString ColorCodeField = QStringLiteral("ColorCode");
const QString ColorNameField = QStringLiteral("ColorName");
const QString SizeNoField = QStringLiteral("SizeNo");
const QString SizeCodeField = QStringLiteral("SizeCode");
const QString SumAmountField = QStringLiteral("SumAmount");
const QString EditDateField = QStringLiteral("EditDate");
const QString GoodsNoField = QStringLiteral("GoodsNo");
const QString FlatKeyFields = QStringLiteral("ColorNo,SizeNo");
constexpr int WideTextSize = 3072;
// Width of every matrix grid column, including the colour columns.
constexpr int MatrixColumnWidth = 80;

// True only for names that begin with "SizeNo" (in any case) and are longer than it, so the flat
// rows' own "SizeNo" field is not a size cell; "SizeNo12" counts, "SizeNo" does not.
bool IsSizeField(const QString &name)
{
    return name.startsWith(SizeNoField, Qt::CaseInsensitive) && name.size() > SizeNoField.size();
}

// The text after the prefix, e.g. "SizeNo12" gives "12"; meaningful only for names that passed
// IsSizeField.
QString SizeNoOfField(const QString &name)
{
    return name.mid(SizeNoField.size());
}

void AddWideText(TFieldDefs &defs, const QString &name)
{
    defs.Add(name, TFieldType::WideString, WideTextSize);
}

void AddBcd(TFieldDefs &defs, const QString &name)
{
    // Used both for currency size cells and for the "SumAmount" total.
    TFieldDef &def = defs.Add(name, TFieldType::BCD, 4);
    def.Precision = 18;
}

// Copies a cell's value through its text, so text and number cells of either side meet.
void CopyCellValue(TField &target, const TField &source)
{
    // A null source clears the target instead of writing empty text into it.
    if (source.IsNull())
        target.Clear();
    else
        target.SetAsString(source.AsString());
}

// The matrix row of every colour already in it, by the colour number's text.
QHash<QString, int> MatrixRowsByColor(TClientDataSet &matrix)
{
    // Missing "ColorNo" gives an empty map, so callers append a new matrix row for every colour.
    QHash<QString, int> rows;
    const int column = matrix.FieldDefs().IndexOf(ColorNoField);
    if (column < 0)
        return rows;
    for (int pos = 0; pos < matrix.ViewCount(); ++pos)
        rows.insert(matrix.TextAt(pos, column), pos + 1);
    return rows;
}

} // namespace

// ---- building the matrix --------------------------------------------------------------------

void CreateColorSizeTableFields(TClientDataSet &matrix, TClientDataSet &sizeRows, TFieldType cellType,
                                const std::vector<const TField *> &extraFields, bool addTotal,
                                QString &sizeFieldList)
{
    // Cleared first so the list is empty whenever no size fields are added below.
    sizeFieldList.clear();
    // The matrix is closed and its defs rebuilt, so CreateDataSet starts it with no rows.
    matrix.Close();
    TFieldDefs &defs = matrix.FieldDefs();
    defs.Clear();
    // Field order is fixed: the four colour fields, the extra fields, the size fields, then the
    // optional total.
    defs.Add(ColorNoField, TFieldType::Integer);
    defs.Add(BackgroundColorField, TFieldType::Integer);
    AddWideText(defs, ColorCodeField);
    AddWideText(defs, ColorNameField);
    for (const TField *field : extraFields) {
        // Null entries in the extra fields are skipped.
        if (!field)
            continue;
        TFieldDef def;
        AddFieldDefFromField(def, *field);
        defs.Add(def);
    }
    if (sizeRows.Active() && sizeRows.FindField(SizeNoField)) {
        // The size rows return to their current record when the scope ends.
        TQuietScope quiet(sizeRows, TQuietScope::ReturnToRecNo);
        QSet<QString> seen;
        QStringList names;
        const int column = sizeRows.FieldDefs().IndexOf(SizeNoField);
        for (int pos = 0; pos < sizeRows.ViewCount(); ++pos) {
            const QString sizeNo = sizeRows.TextAt(pos, column);
            // Empty and repeated size numbers are skipped, so each size gets one field in view
            // order; sizes 3, 5, 3 give "SizeNo3,SizeNo5".
            if (sizeNo.isEmpty() || seen.contains(sizeNo))
                continue;
            seen.insert(sizeNo);
            const QString name = SizeNoField + sizeNo;
            // Only the Currency cell type gives numeric cells; any other type gives wide text
            // cells.
            if (cellType == TFieldType::Currency)
                AddBcd(defs, name);
            else
                AddWideText(defs, name);
            names << name;
        }
        sizeFieldList = names.join(u',');
    }
    if (addTotal)
        AddBcd(defs, SumAmountField);
    matrix.CreateDataSet();
}

void BuildColorSizeTableOfSizeType(TAppContext &context, TClientDataSet &matrix, int sizeTypeNo, TFieldType cellType,
                                   const std::vector<const TField *> &extraFields, bool addTotal,
                                   QString &sizeFieldList)
{
    TPooled<TClientDataSet> sizes = GetPooledClientDataSetHandle();
    TBaseDataCache *cache = BaseFormCacheOf(context);
    const int32_t sizeGroupNo = context.Metadata.Modules.GetModuleNoByCode(QStringLiteral("frmSizeGroup"));
    // Without a cache or a size group module the size rows stay unfilled, and the matrix gets size
    // fields only when they are active.
    if (cache && sizeGroupNo > 0) {
        cache->CopyCachedBaseDataSet(*sizes, sizeGroupNo);
        if (sizes->Active()) {
            // Only the size groups of this size type, in "SerialNo" order, so the size columns
            // follow that order.
            SetDataSetFilter(*sizes, QStringLiteral("SizeTypeNo=") + QString::number(sizeTypeNo));
            SortDataSet(*sizes, QStringLiteral("SerialNo ASC"));
        }
    }
    CreateColorSizeTableFields(matrix, *sizes, cellType, extraFields, addTotal, sizeFieldList);
}

// ---- the grid -----------------------------------------------------------------------------

void SetColorSizeGridCaptions(TAppContext &context, TDBGridEh &grid, TClientDataSet &matrix, int &firstSizeColumn,
                              int &lastSizeColumn)
{
    // Both stay -1 when the matrix has no size field.
    firstSizeColumn = lastSizeColumn = -1;
    const TModuleMetadata &md = context.Metadata;
    const TModuleClass *colorModule = md.Modules.GetModuleByCode(QStringLiteral("frmColor"));
    const TModuleClass *sizeModule = md.Modules.GetModuleByCode(QStringLiteral("frmSize"));
    TBaseDataCache *cache = BaseFormCacheOf(context);
    // The size cache is refreshed so the size names and codes read below come from it as it is
    // now.
    if (cache && sizeModule) {
        TBaseDataRecordSet *sizes = nullptr;
        cache->RefreshCachedBaseDataSet(sizeModule->ModuleNo, sizes);
    }
    ClearGridColumns(&grid);
    const QString colorCode = colorModule ? colorModule->PrimaryCodeField : QString();
    const QString colorName = colorModule ? GetModuleNameField(*colorModule) : QString();
    const QString sizeModuleName = sizeModule ? TranslateText(sizeModule->ModuleName) : QString();
    const QColor greyText = ToQColor(TColors::GrayText);
    bool anyFooter = false;
    QList<TColumnEh> columns;
    for (int i = 0; i < matrix.FieldCount(); ++i) {
        TField &field = matrix.Fields(i);
        const QString name = field.FieldName();
        // These two fields get no column, so column indexes run behind field indexes; the size
        // range below counts columns.
        if (name.compare(ColorNoField, Qt::CaseInsensitive) == 0 ||
            name.compare(BackgroundColorField, Qt::CaseInsensitive) == 0)
            continue;
        TColumnEh column;
        column.fieldName = name;
        column.width = MatrixColumnWidth;
        column.alignment = Qt::AlignHCenter;
        // Colour code and name take their captions from the colour module and are read-only with a
        // grey title.
        if (colorModule && (name.compare(colorCode, Qt::CaseInsensitive) == 0 ||
                            name.compare(colorName, Qt::CaseInsensitive) == 0)) {
            column.title = GetModuleFieldCaption(md, colorModule->ModuleNo, 1, name);
            column.titleColor = greyText;
            column.readOnly = true;
        } else if (name.compare(QStringLiteral("OrderDate"), Qt::CaseInsensitive) == 0) {
            column.title = Tx(u"单据日期");
            column.readOnly = true;
        } else if (name.compare(SumAmountField, Qt::CaseInsensitive) == 0) {
            column.title = Tx(u"汇总");
            column.titleBold = true;
            column.titleColor = greyText;
            column.footer = TFooterValueType::Sum;
            column.readOnly = true;
            anyFooter = true;
        } else if (IsSizeField(name)) {
            const QString sizeNo = SizeNoOfField(name);
            QString sizeName;
            QString sizeCode;
            if (cache && sizeModule) {
                sizeName = cache->CachedFieldValue(sizeModule->ModuleNo, sizeNo, GetModuleNameField(*sizeModule));
                sizeCode = cache->CachedFieldValue(sizeModule->ModuleNo, sizeNo, sizeModule->PrimaryCodeField);
            }
            // Two title levels: the size module over the size.
            column.title = sizeModuleName + u'|' + sizeName;
            // The size code shown here is read back, trimmed, as "SizeCode" by
            // ConvertColorSizeTableToRows; a single space stands in when the code is empty.
            field.SetDisplayLabel(sizeCode.isEmpty() ? QStringLiteral(" ") : sizeCode);
            // Only numeric size cells sum in the footer; wide text cells do not.
            if (IsIntegerField(field) || IsNumericField(field)) {
                column.footer = TFooterValueType::Sum;
                anyFooter = true;
            }
            // Position among the columns added so far: after the colour code and name columns the
            // first size column is 2.
            const int index = int(columns.size());
            if (firstSizeColumn < 0)
                firstSizeColumn = index;
            lastSizeColumn = index;
        } else {
            column.title = field.DisplayLabel();
        }
        columns << column;
    }
    grid.setColumns(columns);
    // A footer row, in bold, appears only when some column sums.
    if (anyFooter) {
        grid.setFooterRowCount(1);
        QFont bold = grid.footer()->font();
        bold.setBold(true);
        grid.footer()->setFont(bold);
    }
}

// Lays out the same columns as SetColorSizeGridCaptions but drops the size column range.
void BuildColorSizeGridColumns(TAppContext &context, TDBGridEh &grid, TClientDataSet &matrix)
{
    int first = -1;
    int last = -1;
    SetColorSizeGridCaptions(context, grid, matrix, first, last);
}

// ---- flat rows and the matrix ---------------------------------------------------------------

void AddColorRowToColorSizeTable(TClientDataSet &flatRows, TClientDataSet &matrix, const QString &valueFieldName)
{
    // Nothing happens unless both data sets are open and the flat rows have "ColorNo".
    if (!flatRows.Active() || !matrix.Active() || !flatRows.FindField(ColorNoField))
        return;
    // The flat rows return to their record afterwards; the matrix stays on the last row touched.
    TQuietScope quietFlat(flatRows, TQuietScope::ReturnToRecNo);
    TQuietScope quietMatrix(matrix);
    // Pending edits are posted before walking.
    flatRows.CheckBrowseMode();
    matrix.CheckBrowseMode();
    QHash<QString, int> rowOfColor = MatrixRowsByColor(matrix);
    const TField *value = valueFieldName.isEmpty() ? nullptr : flatRows.FindField(valueFieldName);
    const TField *size = flatRows.FindField(SizeNoField);
    for (flatRows.First(); !flatRows.Eof(); flatRows.Next()) {
        const QString colorNo = flatRows.FieldByName(ColorNoField).AsString();
        const auto found = rowOfColor.constFind(colorNo);
        // A known colour moves the matrix to its row; a new one appends a row, copies the colour
        // fields both sides have and records its record number.
        if (found != rowOfColor.constEnd()) {
            matrix.SetRecNo(found.value());
        } else {
            matrix.Append();
            for (const QString &name : {ColorNoField, BackgroundColorField, ColorCodeField, ColorNameField})
                if (flatRows.FindField(name) && matrix.FindField(name))
                    matrix.FieldByName(name).SetAsVariant(flatRows.FieldByName(name).AsVariant());
            matrix.Post();
            rowOfColor.insert(colorNo, matrix.RecNo());
        }
        // Without a value field or a "SizeNo" field only the colour rows are made.
        if (!value || !size)
            continue;
        // A size the matrix has no column for adds its colour row but no cell.
        TField *cell = matrix.FindField(SizeNoField + size->AsString());
        if (!cell)
            continue;
        // Later flat rows of the same colour and size overwrite earlier ones in the cell.
        matrix.Edit();
        CopyCellValue(*cell, *value);
        matrix.Post();
    }
}

void ConvertColorSizeTableToRows(TAppContext &, TClientDataSet &flatRows, TClientDataSet &matrix,
                                 const QString &valueFieldName, QString &errorText)
{
    errorText.clear();
    if (!matrix.Active() || !flatRows.Active())
        return;
    // A pending matrix edit is posted first so its cells are read as shown.
    PostIfEditing(matrix);
    flatRows.CheckBrowseMode();
    // One timestamp serves every row this call changes or adds.
    const TDateTime now = RefreshServerNow();
    TField *editDate = flatRows.FindField(EditDateField);
    TField *sizeCode = flatRows.FindField(SizeCodeField);
    TField *colorCode = flatRows.FindField(ColorCodeField);
    TField &value = flatRows.FieldByName(valueFieldName);
    std::vector<TField *> sizeFields;
    for (int i = 0; i < matrix.FieldCount(); ++i)
        if (IsSizeField(matrix.Fields(i).FieldName()))
            sizeFields.push_back(&matrix.Fields(i));

    TQuietScope quietMatrix(matrix, TQuietScope::ReturnToRecNo);
    TQuietScope quietFlat(flatRows);
    // The flat rows by key, so every cell finds its row at once.
    QHash<QString, TBookmark> rowOfKey;
    // The key text must equal colour number, comma, size number as built below, or no cell finds
    // its row; only the first row of each key is kept.
    for (int pos = 0; pos < flatRows.ViewCount(); ++pos) {
        flatRows.SetRecNo(pos + 1);
        const QString key = GetFieldListValues(flatRows, FlatKeyFields);
        if (!rowOfKey.contains(key))
            rowOfKey.insert(key, flatRows.GetBookmark());
    }
    TStringList keys;
    for (matrix.First(); !matrix.Eof(); matrix.Next()) {
        const QString colorNo = matrix.FieldByName(ColorNoField).AsString();
        for (TField *cell : sizeFields) {
            const QString sizeNo = SizeNoOfField(cell->FieldName());
            const QString key = colorNo + u',' + sizeNo;
            // Every cell's key is collected, whether or not its row changes, for the pruning at
            // the end.
            keys.Add(key);
            const auto found = rowOfKey.constFind(key);
            if (found != rowOfKey.constEnd() && flatRows.BookmarkValid(found.value())) {
                flatRows.GotoBookmark(found.value());
                // Unchanged text is skipped, so "EditDate" marks only rows whose value changed.
                if (value.AsString() == cell->AsString())
                    continue;
                flatRows.Edit();
                CopyCellValue(value, *cell);
                if (editDate)
                    editDate->SetAsDateTime(now);
                flatRows.Post();
                continue;
            }
            // A cell without a flat row appends one carrying its colour, colour code, size, size
            // code and value.
            flatRows.Append();
            flatRows.FieldByName(ColorNoField).SetAsString(colorNo);
            if (colorCode && matrix.FindField(ColorCodeField))
                colorCode->SetAsVariant(matrix.FieldByName(ColorCodeField).AsVariant());
            flatRows.FieldByName(SizeNoField).SetAsString(sizeNo);
            if (sizeCode)
                sizeCode->SetAsString(cell->DisplayLabel().trimmed());
            CopyCellValue(value, *cell);
            if (editDate)
                editDate->SetAsDateTime(now);
            flatRows.Post();
            // The new row is indexed so the key is treated as known from here on.
            rowOfKey.insert(key, flatRows.GetBookmark());
        }
    }
    // Colours gone from the matrix and sizes gone from the size type lose their rows.
    KeepRecordsInList(flatRows, FlatKeyFields, keys);
}

// ---- quantities -----------------------------------------------------------------------------

bool GetColorSizeQuantityList(TClientDataSet &dataSet, int goodsNo, const QString &quantityFieldName,
                              QStringList &list)
{
    const TField *goods = dataSet.FindField(GoodsNoField);
    const TField *color = dataSet.FindField(ColorNoField);
    const TField *size = dataSet.FindField(SizeNoField);
    const TField *quantity = dataSet.FindField(quantityFieldName);
    // Returns true on every path; when a field is missing or the set is closed the list is left as
    // it came.
    if (!dataSet.Active() || !goods || !color || !size || !quantity)
        return true;
    TQuietScope quiet(dataSet, TQuietScope::ReturnToRecNo);
    dataSet.CheckBrowseMode();
    // Line of each key already in the list, so equal colours and sizes add up in one line.
    QHash<QString, int> lineOfKey;
    for (int i = 0; i < list.size(); ++i)
        lineOfKey.insert(list.at(i).section(u'=', 0, 0), i);
    for (dataSet.First(); !dataSet.Eof(); dataSet.Next()) {
        // Rows of other goods, or with no goods number, are skipped.
        if (goods->IsNull() || goods->AsInteger() != goodsNo)
            continue;
        const QString key = color->AsString() + u',' + size->AsString();
        auto line = lineOfKey.find(key);
        if (line == lineOfKey.end()) {
            // A new key starts as "key=0" so the sum below reads a value.
            list << key + QStringLiteral("=0");
            line = lineOfKey.insert(key, int(list.size()) - 1);
        }
        const TCurrency old = StrToCurrZero(list.at(line.value()).section(u'=', 1));
        // Sums on the raw currency values: a line "1,3=2" and a row with quantity 3 becomes
        // "1,3=5".
        const TCurrency sum = TCurrency::fromRaw(old.raw + quantity->AsCurrency().raw);
        list[line.value()] = key + u'=' + sum.toString();
    }
    return true;
}

void ShowColorSizeQuantityOfRecord(TAppContext &context, const TModuleClass &module, int tableNo,
                                   TClientDataSet &dataSet, const QString &preferredFieldName)
{
    QString fieldName;
    // Without a colour/size quantity field for the module and table nothing is shown.
    if (!GetColorSizeQuantityField(context.Metadata, module, tableNo, dataSet, preferredFieldName, fieldName))
        return;
    const TField *goods = dataSet.FindField(GoodsNoField);
    if (!goods || goods->IsNull())
        return;
    const QString caption = GetModuleFieldCaption(context.Metadata, module.ModuleNo, tableNo, fieldName);
    const int goodsNo = goods->AsInteger();
    QStringList list;
    GetColorSizeQuantityList(dataSet, goodsNo, fieldName, list);
    // Shown read-only, with no result data set asked for.
    ShowInputGoodsColorSizeQuantity(context, goodsNo, false, &list, caption, nullptr);
}

bool ShowInputGoodsColorSizeQuantity(TAppContext &context, int goodsNo, bool canEdit, const QStringList *quantityList,
                                     const QString &quantityFieldCaption, TClientDataSet **resultDataSet)
{
    // Cleared first, so the result is null whenever it is not set below.
    if (resultDataSet)
        *resultDataSet = nullptr;
    TfrmInputGoodsColorSizeQuantity *form = ColorSizeQuantityForm(context);
    if (!form)
        return false;
    form->GoodsNo = goodsNo;
    form->CanEdit = canEdit;
    form->QuantityList = quantityList;
    form->QuantityFieldCaption = quantityFieldCaption;
    if (form->isVisible())
        form->hide();
    form->exec();
    // The pointer refers to the caller's list, so it is dropped once the dialog closes.
    form->QuantityList = nullptr;
    // The result rows are handed out only when the dialog was confirmed, editing was allowed and
    // the caller asked; they stay owned by the dialog.
    if (form->IsOK && canEdit && resultDataSet)
        *resultDataSet = form->ResultDataSet;
    return form->IsOK;
}

// ---- the cached SKUs of one goods ---------------------------------------------------------

void ForEachCachedSkuOfGoods(TAppContext &context, int goodsNo, const std::function<bool(TClientDataSet &)> &walker)
{
    TBaseDataCache *cache = BaseFormCacheOf(context);
    const int32_t skuModuleNo = context.Metadata.Modules.GetModuleNoByCode(QStringLiteral("frmGoodsSKU"));
    // Without a cache, the SKU module or a walker, nothing is visited.
    if (!cache || skuModuleNo <= 0 || !walker)
        return;
    TBaseDataRecordSet *rows = nullptr;
    if (!cache->GetCachedBaseDataSet(skuModuleNo, rows) || !rows || !rows->Active())
        return;
    const int goodsColumn = rows->FieldIndex(GoodsNoField);
    if (goodsColumn < 0)
        return;
    TQuietScope quiet(*rows, TQuietScope::ReturnToRecNo);
    rows->CheckBrowseMode();
    // The goods column is read straight from storage through physical row numbers.
    const TColumn &column = rows->Storage().columns[size_t(goodsColumn)];
    const bool integerColumn = column.storage() == TStorageClass::Int32 || column.storage() == TStorageClass::Int64;
    const auto valueAt = [&](int pos) -> int64_t {
        const uint32_t row = rows->PhysicalRowAt(pos);
        // A null goods number reads as the lowest value, so it sorts first in the search and never
        // equals a goods number.
        if (column.isNull(row))
            return INT64_MIN;
        return column.storage() == TStorageClass::Int32 ? column.int32At(row) : column.int64At(row);
    };
    const QString goodsText = QString::number(goodsNo);
    const auto matches = [&](int pos) {
        // Integer columns compare by value, other columns by the goods number's text.
        return integerColumn ? valueAt(pos) == goodsNo : rows->TextAt(pos, goodsColumn) == goodsText;
    };
    int from = 0;
    int to = rows->ViewCount();
    // The cached table is kept in key order ("GoodsNo" first): while the record set shows
    // that order unfiltered, one goods' rows lie together and are found by binary search,
    // in the very order a walk from the first row would meet them.
    const TBaseDataCacheSlot *slot = cache->Slot(skuModuleNo);
    const bool keyOrdered = integerColumn && slot && slot->KeyOrdered && !rows->Filtered() &&
                            rows->Sort().isEmpty() && rows->IndexName().isEmpty() &&
                            rows->IndexFieldNames().isEmpty() && !slot->DataSetHash.KeyColumns().empty() &&
                            slot->DataSetHash.KeyColumns().front() == goodsColumn;
    if (keyOrdered) {
        // First search: the first position whose goods number is not below the wanted one.
        int low = 0;
        int high = to;
        while (low < high) {
            const int mid = low + (high - low) / 2;
            if (valueAt(mid) < goodsNo)
                low = mid + 1;
            else
                high = mid;
        }
        from = low;
        // Second search, from there: the first position past the wanted goods; values 1,1,4,4,4,7
        // and goods 4 give positions 2 to 5.
        high = to;
        while (low < high) {
            const int mid = low + (high - low) / 2;
            if (valueAt(mid) <= goodsNo)
                low = mid + 1;
            else
                high = mid;
        }
        to = low;
    }
    // Every position is still checked, so without key order the walk covers all rows and skips the
    // rest.
    for (int pos = from; pos < to; ++pos) {
        if (!matches(pos))
            continue;
        // The walker sees each SKU row as the record set's current row.
        rows->SetRecNo(pos + 1);
        // The walker returns false to stop the walk.
        if (!walker(*rows))
            break;
    }
}

// ---- wiring ---------------------------------------------------------------------------------

void InstallColorSizeServices(TAppContext &context)
{
    // The context makes the shared quantity dialog through this.
    context.CreateColorSizeQuantityForm = [](TAppContext &c) { ColorSizeQuantityForm(c); };
    BaseDataListSeams().ShowColorSizeQuantityOfRecord = [](TfrmBaseData &list, const QString &selectedFieldName) {
        // The list needs both a module and a data set; the record's quantities are read from table
        // 1 of the module.
        if (list.MP && list.dtsBaseData)
            ShowColorSizeQuantityOfRecord(list.Context(), *list.MP, 1, *list.dtsBaseData, selectedFieldName);
    };
}
