/*
 * Builds the two result sheets of the warehouse-picking tool from the rows that the grid's dataset
 * holds for the chosen sheet. Each button gets its input through GetExcelToolInput and then holds
 * a TToolDisconnectScope, so the wrappers are let go however the command ends. It hands the
 * dataset to a command that fills one sheet of a TExcelToolOutput and commits it. The picking
 * route checks and uses the column table that InitPickingToolFieldList fills, and it sorts the
 * grid's dataset itself. The location list ignores that table, looks for its own two titles, and
 * ranks the rows in a pooled scratch dataset.
 */
#include "reports/exceltoolpicking.h"

#include "foundation/currencyarithmetic.h"
#include "foundation/datasetfunctions.h"
#include "foundation/numberfunctions.h"
#include "foundation/objectpool.h"
#include "foundation/widgets/translation.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/errors.h"
#include "platform/spreadsheet/workbook.h"
#include "reports/exceltoolhost.h"
#include "reports/exceltoolscopes.h"

#include <QWidget>

#include <limits>

namespace {

// One entry of the column recipe: Role becomes the descriptor's FieldName, Caption points at the
// title the input sheet must carry, Required sets RequiredFlag and Width sets ColumnWidth.
struct TPickingColumn {
    const char *Role;
    const QString *Caption;
    bool Required;
    int Width;
};

// The titles the location list reads from the input; they differ from the picking captions, so
// that command finds its columns by these names only.
const QString LocationTitle = QStringLiteral("货位");
const QString QuantityTitle = QStringLiteral("出货量");

// Writes a header cell into row 1 at the given 1-based column, centred and bold.
void HeaderCell(TWorksheet &sheet, int column, const QString &text)
{
    sheet.SetText(1, column, text);
    sheet.UpdateStyle(TCellRange{1, column, 1, column}, [](TCellStyle &s) {
        s.Horizontal = THorizontalAlignment::Center;
        s.Bold = true;
    });
}

// Progress window title: the translated prefix, the sheet name in brackets and a trailing
// ellipsis.
QString BuildTitle(const QString &sheetName)
{
    return TranslateText(QStringLiteral("生成")) + u'【' + sheetName + QStringLiteral("】......");
}

} // namespace

void InitPickingToolFieldList(TExcelToolColumnList &columns)
{
    // The entry order is the route sheet's column order: location, goods code, goods name,
    // quantity; only the goods name is not required.
    const TPickingColumn table[] = {
        {"StorageLocationCode", &PickingLocationCaption, true, 2},
        {"GoodsCode", &PickingGoodsCodeCaption, true, 1},
        {"GoodsName", &PickingGoodsNameCaption, false, 3},
        {"Quantity", &PickingQuantityCaption, true, 1},
    };
    for (const TPickingColumn &c : table) {
        auto f = std::make_unique<TModuleFieldClass>();
        f->FieldName = QString::fromLatin1(c.Role);
        f->TableNo = 1;
        f->FieldCaption = *c.Caption;
        f->RequiredFlag = c.Required;
        f->ColumnWidth = c.Width;
        columns.Add(std::move(f));
    }
}

void CreatePickingRouteSheet(TWorksheet &sheet, TClientDataSet &dataSet, const TExcelToolColumnList &columns)
{
    // Every column of the table goes onto each route line: one the rows lack stops the
    // command before anything is written.
    std::vector<QString> titles;
    // The 1-based position, among the titles, of the column whose FieldName is Quantity; with the
    // table from InitPickingToolFieldList it is 4.
    int quantityColumn = 0;
    for (const auto &f : columns.Items()) {
        if (!dataSet.FindField(f->FieldCaption))
            throw EAppError(TranslateText(QStringLiteral("找不到")) + QStringLiteral("\n\n【") + f->FieldCaption + u'】');
        titles.push_back(f->FieldCaption);
        if (f->FieldName == QLatin1String("Quantity"))
            quantityColumn = int(titles.size());
    }

    // One progress step per record; the grid's controls stay disabled until these scopes end, and
    // the sort leaves the grid's dataset in location order afterwards.
    TToolProgressScope progress(BuildTitle(sheet.Name), dataSet.RecordCount());
    TControlsDisabledScope controls(dataSet);
    SortDataSet(dataSet, PickingLocationCaption);

    for (size_t i = 0; i < titles.size(); ++i)
        HeaderCell(sheet, int(i) + 1, titles[i]);

    const TField &location = dataSet.FieldByName(PickingLocationCaption);
    const TField &goodsCode = dataSet.FieldByName(PickingGoodsCodeCaption);
    const TField &quantity = dataSet.FieldByName(PickingQuantityCaption);
    QString previousLocation, previousGoods;
    // row is the last sheet row written; it starts at the header row, so the first record always
    // opens a line even when its location and goods code equal the empty starting strings.
    int row = 1;
    TCurrency lineQuantity;
    for (dataSet.First(); !dataSet.Eof(); dataSet.Next()) {
        progress.Step();
        const TCurrency amount = StrToCurrZero(quantity.AsString());
        // A new line opens only when the location or goods code differs from the record just
        // before. Example: (A, G1, 2), (A, G1, 3), (A, G2, 1) give row 2 A/G1 with 5 and row 3
        // A/G2 with 1; the same goods at one location with other goods between them gives two
        // lines.
        if (row == 1 || location.AsString() != previousLocation || goodsCode.AsString() != previousGoods) {
            ++row;
            // The new line's cells come from this record: the quantity as a number, every other
            // column as the field's text.
            for (size_t i = 0; i < titles.size(); ++i) {
                const int column = int(i) + 1;
                if (column == quantityColumn)
                    sheet.SetNumber(row, column, amount.toDouble());
                else
                    sheet.SetText(row, column, dataSet.FieldByName(titles[i]).AsString());
            }
            previousLocation = location.AsString();
            previousGoods = goodsCode.AsString();
            // The running total restarts from this record's quantity.
            lineQuantity = amount;
        } else {
            // A following record of the same location and goods only raises the quantity cell of
            // the current line; its other cells keep the first record's values.
            lineQuantity = CurrencyMath::Add(lineQuantity, amount);
            sheet.SetNumber(row, quantityColumn, lineQuantity.toDouble());
        }
    }
}

void CreateLocationListSheet(TWorksheet &sheet, TClientDataSet &dataSet)
{
    // Both titles are checked before anything is built, so a missing one throws while the sheet is
    // still empty.
    for (const QString &title : {LocationTitle, QuantityTitle})
        if (!dataSet.FindField(title))
            throw EAppError(TranslateText(QStringLiteral("找不到")) + u'【' + title + u'】');
    const TField &location = dataSet.FieldByName(LocationTitle);
    const TField &quantity = dataSet.FieldByName(QuantityTitle);

    TControlsDisabledScope controls(dataSet);
    // The ranking runs on a pooled scratch dataset so the grid's dataset keeps its order; it is
    // closed and its definitions cleared first so no earlier structure carries over.
    TPooled<TClientDataSet> table = GetPooledClientDataSetHandle();
    table->Close();
    table->FieldDefs().Clear();
    table->FieldDefs().Add(LocationTitle, TFieldType::String, 1024);
    table->FieldDefs().Add(QuantityTitle, TFieldType::Integer);
    table->CreateDataSet();
    TField &tableLocation = table->FieldByName(LocationTitle);
    TField &tableQuantity = table->FieldByName(QuantityTitle);

    // From the last row up, as the rows were always read; equal locations stay apart.
    for (int pos = dataSet.ViewCount() - 1; pos >= 0; --pos) {
        // pos walks the dataset's view 0-based, while SetRecNo takes it 1-based.
        dataSet.SetRecNo(pos + 1);
        const QString code = location.AsString();
        // Rows with a blank location are left out of every column of the list.
        if (code.trimmed().isEmpty())
            continue;
        const QString text = quantity.AsString();
        const TCurrency amount = StrToCurrZero(text);
        // whole is the quantity truncated to an integer, and fraction tells whether a decimal part
        // was dropped; 12.5 gives 12 and true, which throws below.
        const int64_t whole = amount.raw / TCurrency::Scale;
        const bool fraction = amount.raw % TCurrency::Scale != 0;
        // Only whole numbers within the 32-bit range fit the integer field; anything else stops
        // the command, naming the sheet row and the quantity text as typed.
        if (fraction || whole < std::numeric_limits<int32_t>::min() || whole > std::numeric_limits<int32_t>::max()) {
            // The sheet's row: records were read from row 2 on in the sheet's order.
            const int sheetRow = int(dataSet.PhysicalRowAt(pos)) + 2;
            throw EAppError(TranslateText(QStringLiteral("第")) + QString::number(sheetRow) +
                            TranslateText(fraction ? QStringLiteral("行的【出货量】不是整数：")
                                                   : QStringLiteral("行的【出货量】超出整数范围：")) +
                            text);
        }
        table->Append();
        tableLocation.SetAsString(code);
        // The range test above makes this narrowing exact.
        tableQuantity.SetAsInteger(int32_t(whole));
        table->Post();
    }

    // Column 1 holds the locations in ascending order, column 2 the locations ranked by quantity
    // and column 3 their quantities.
    HeaderCell(sheet, 1, LocationTitle);
    HeaderCell(sheet, 2, QStringLiteral("原货位"));
    HeaderCell(sheet, 3, QuantityTitle);

    // First pass: highest quantity first, with location breaking ties; it fills columns 2 and 3
    // together.
    SortDataSet(*table, QuantityTitle + QStringLiteral(" desc,") + LocationTitle);
    {
        TToolProgressScope progress(QStringLiteral("......"), table->RecordCount());
        int row = 2;
        for (table->First(); !table->Eof(); table->Next(), ++row) {
            progress.Step();
            sheet.SetText(row, 2, tableLocation.AsString());
            sheet.SetNumber(row, 3, tableQuantity.AsInteger());
        }
    }
    // Second pass refills only column 1, in location order, so column 1 is not paired with columns
    // 2 and 3 of its row. Example: B with 5 and A with 3 give row 2 A, B, 5 and row 3 B, A, 3.
    SortDataSet(*table, LocationTitle);
    {
        TToolProgressScope progress(QStringLiteral("......"), table->RecordCount());
        int row = 2;
        for (table->First(); !table->Eof(); table->Next(), ++row) {
            progress.Step();
            sheet.SetText(row, 1, tableLocation.AsString());
        }
    }
}

void CreatePickingRoute(const QString &workbookFileName, TClientDataSet &dataSet, const TExcelToolColumnList &columns)
{
    // Commit is reached only when the builder returns; a throw leaves the prepared sheet unwritten
    // and the file as it was.
    TExcelToolOutput output(workbookFileName);
    CreatePickingRouteSheet(output.PrepareOutputSheet(PickingRouteSheetName), dataSet, columns);
    output.Commit();
}

void CreateLocationList(const QString &workbookFileName, TClientDataSet &dataSet)
{
    TExcelToolOutput output(workbookFileName);
    CreateLocationListSheet(output.PrepareOutputSheet(LocationListSheetName), dataSet);
    output.Commit();
}

void WarehousePickingTool_ClickButtonToProc(QWidget *button)
{
    QString fileName;
    TClientDataSet *dataSet = nullptr;
    // Required columns are checked against the column table that the route then uses.
    if (!GetExcelToolInput(button, true, fileName, dataSet))
        return;
    // Declared only once the input succeeded; it disconnects the wrappers when the command returns
    // or throws.
    const TToolDisconnectScope disconnect;
    CreatePickingRoute(fileName, *dataSet, *ExcelToolColumnList());
}

void SortStorageLocationCodeByQuantityDesc(QWidget *button)
{
    QString fileName;
    TClientDataSet *dataSet = nullptr;
    // No required-column check: this command looks for its own titles, not for the column table's.
    if (!GetExcelToolInput(button, false, fileName, dataSet))
        return;
    const TToolDisconnectScope disconnect;
    CreateLocationList(fileName, *dataSet);
}

void InitWarehousePickingTool(QWidget *mainWindow, QWidget *panel)
{
    TExcelToolColumnList &columns = MakeExcelToolColumnList();
    // The table is filled only while empty, so a second call does not double the columns.
    if (columns.Count() == 0)
        InitPickingToolFieldList(columns);
    TRCaptionOnClickList buttons;
    buttons.push_back({TranslateText(QStringLiteral("生成【拣货路径】")), &WarehousePickingTool_ClickButtonToProc});
    buttons.push_back(
        {TranslateText(QStringLiteral("按出库数排序【货位】")), &SortStorageLocationCodeByQuantityDesc});
    // The empty caption leaves the sheet picker's label at its default.
    CreateExcelToolPanel(mainWindow, panel, QString(), buttons);
    // Fills the workbook picker with the files already open, such as those given at start; its
    // result is not used.
    RefreshWorkbookList(mainWindow);
    // The start-up names the window after the application type; a caller that did not
    // gets the tool's own name.
    if (mainWindow && mainWindow->windowTitle().isEmpty())
        mainWindow->setWindowTitle(TranslateText(QStringLiteral("仓库拣货工具")));
}
