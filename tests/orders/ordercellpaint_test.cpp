// The painting rules of the order screen's grids as one table of cells over a small screen
// in memory (finish bars, date age, the audit picture, percentage bars, expired rows, empty
// unique codes, stocktaking colours, shortages), read by row position without moving the
// cursor; then the rules that show the detail grid's "SKU" and "UniqueCode" columns.
#include "orders/screen/ordercellpaint.h"

#include "foundation/programclock.h"
#include "metadata/core/modulefieldclass.h"
#include "metadata/core/modulefieldregistry.h"
#include "orders/screen/baseorderform.h"
#include "platform/dataset/clientdataset.h"
#include "platform/widgets/datasource.h"
#include "tests/foundation/testdatasets.h"
#include "tests/shell/mainwindowfixture.h"

#include <functional>

namespace {

// The paint colours the cases expect: font red or green, light red background, and three bar
// shades for finishing below, exactly at, and above the quantity.
const QColor Red(255, 0, 0);
const QColor Green(0, 128, 0);
const QColor LightRed(255, 200, 200);
const QColor LightGreenBar(200, 255, 200);
const QColor GreenBar(128, 255, 128);
const QColor DarkGreenBar(48, 200, 48);

// The program clock during these tests.
const TDateTime Now = EncodeDateTime(2024, 6, 20, 10);

using TValues = std::vector<std::pair<const char *, QVariant>>;

class OrderCellPaintTest : public TMainWindowFixture {
protected:
    void SetUp() override
    {
        TMainWindowFixture::SetUp();
        // The clock is saved and pinned to Now, so the order-date ages in the cases are fixed.
        // TearDown puts it back.
        savedClock = ServerDateTime();
        ProgramClock().Set(Now);
        TModuleMetadata &md = ctx().Metadata;
        TModuleClass &sale = *md.Modules.GetModuleByCode(QStringLiteral("frmSaleOrder"));
        // The sale module names its finish, quantity, audit and stock-difference fields.
        // UpdateInventoryFlag 1 marks it as an order that updates the stock.
        sale.FinishQuantityField = QStringLiteral("FinishQuantity");
        sale.QuantityField = QStringLiteral("Quantity");
        sale.AuditFlagField = QStringLiteral("AuditFlag");
        sale.InventoryQuantityField = QStringLiteral("DiffQuantity");
        sale.UpdateInventoryFlag = 1;
        // A stocktaking module with no finish field. Its DiffQuantity drives the row colours in
        // the stocktaking cases.
        TModuleClass &check = AddModule(md, 20020, QStringLiteral("frmCheckInventoryOrder"), QStringLiteral("Order"),
                                        QStringLiteral("盘点单"));
        check.QuantityField = QStringLiteral("Quantity");
        check.AuditFlagField = QStringLiteral("AuditFlag");
        check.InventoryQuantityField = QStringLiteral("DiffQuantity");
        // The hash is created before fields are appended, on the same metadata the screen reads.
        md.Fields.CreateHash();
        int serial = 0;
        // Level 1 fields belong to the list. FinishRate is flagged as a percentage, which gives it
        // a bar.
        md.Fields.AppendModuleField(sale.ModuleNo, 1, QStringLiteral("FinishRate"), serial)->IsPercentageField = true;
        md.Fields.AppendModuleField(sale.ModuleNo, 1, QStringLiteral("Remark"), serial);
        serial = 0;
        // Level 2 detail fields are visible, while BatchNo is hidden. The column-visibility tests
        // rely on that split. serial is numbered again from 0 for this level.
        for (const char *name : {"GoodsCode", "SKU", "UniqueCode", "Remark", "UniqueCodeEnabled"})
            md.Fields.AppendModuleField(sale.ModuleNo, 2, QLatin1String(name), serial)->VisibleFlag = true;
        md.Fields.AppendModuleField(sale.ModuleNo, 2, QStringLiteral("BatchNo"), serial)->VisibleFlag = false;

        // One master row, not audited. setAudited flips it per case.
        defineFields(master, {{"OrderNo", TFieldType::Integer}, {"AuditFlag", TFieldType::Boolean}});
        appendRows(master, {{1, false}});
        // One dataset serves as the data of both the list grid and the detail grid, with one
        // column per field.
        defineFields(rows, {{"OrderDate", TFieldType::DateTime},
                            {"AuditFlag", TFieldType::Boolean},
                            {"FinishRate", TFieldType::Float},
                            {"Remark", TFieldType::WideString},
                            {"GoodsCode", TFieldType::WideString},
                            {"SKU", TFieldType::WideString},
                            {"BatchNo", TFieldType::WideString},
                            {"Quantity", TFieldType::Float},
                            {"FinishQuantity", TFieldType::Float},
                            {"SumQuantity", TFieldType::Float},
                            {"SumFinishQuantity", TFieldType::Float},
                            {"ExpirationFlag", TFieldType::Boolean},
                            {"UniqueCodeEnabled", TFieldType::Boolean},
                            {"UniqueCode", TFieldType::WideString},
                            {"PricePercentage", TFieldType::Float},
                            {"CurrentInventoryQuantity", TFieldType::Float},
                            {"DiffQuantity", TFieldType::Float}});
        source.setDataSet(&rows);
        grid = new TDBGridEh(main.get());
        grid->setDataSource(&source);
        QList<TColumnEh> columns;
        for (int i = 0; i < rows.FieldCount(); ++i)
            columns << MakeGridColumn(rows.Fields(i).FieldName(), QString(), 80);
        grid->setColumns(columns);
        // The screen's module, master dataset and both grid pointers are aimed at the fixture's
        // objects, so the paint functions read only this memory.
        screen = std::make_unique<TfrmBaseOrder>(ctx(), QStringLiteral("frmSaleOrder"));
        screen->MP = &sale;
        screen->OrderListModule = &sale;
        screen->dtsMain = &master;
        screen->dbgOrderDetail = grid;
        screen->dbgOrderList = grid;
    }
    void TearDown() override
    {
        // The screen holds the grid pointer, so it is released before the grid is deleted.
        screen.reset();
        delete grid;
        ProgramClock().Set(savedClock);
        TMainWindowFixture::TearDown();
    }

    // Appends a row with those values (the others Null); the cursor goes back to the first row.
    int addRow(const TValues &values)
    {
        // Values left out stay Null. DateTime values are stored through SetAsDateTime from their
        // day count, such as Now - 8.
        rows.Append();
        for (const auto &[name, value] : values) {
            TField &field = rows.FieldByName(QLatin1String(name));
            if (field.DataType() == TFieldType::DateTime && value.isValid())
                field.SetAsDateTime(value.toDouble());
            else if (value.isValid())
                field.SetAsVariant(value);
        }
        rows.Post();
        // The position returned is RecordCount() - 1, the zero-based position of the new row.
        // Cases later pass it as the painted row.
        const int pos = rows.RecordCount() - 1;
        rows.First();
        return pos;
    }
    void setAudited(bool audited)
    {
        master.Edit();
        master.FieldByName(QStringLiteral("AuditFlag")).SetAsBoolean(audited);
        master.Post();
    }
    TModuleClass &module(const char *code) { return *ctx().Metadata.Modules.GetModuleByCode(QLatin1String(code)); }
    // Reads the column's visible flag by column name. It does not check the view.
    bool visible(const char *column) const { return grid->columns().at(grid->findColumn(QLatin1String(column))).visible; }

    TDateTime savedClock = 0;
    TClientDataSet master;
    TClientDataSet rows;
    TDataSource source;
    TDBGridEh *grid = nullptr;
    std::unique_ptr<TfrmBaseOrder> screen;
};

// The rules of both grids, one cell per case; the expected paint comes from the rules: bar
// width of a 100-pixel cell and its colour, the font and the background, the picture.
TEST_F(OrderCellPaintTest, EachCellIsPaintedByItsRules)
{
    // Selects which paint function a case calls: DrawOrderListCell or DrawOrderDetailCell.
    enum Grid { List, Detail };
    // Defaults mean nothing was painted. An invalid colour means unset, a bar of 0 means no bar,
    // and an image of -1 means no picture.
    struct Case {
        const char *what;
        Grid on;
        const char *module;
        bool audited;
        const char *column;
        TValues row;
        bool drawn;
        QColor font = {};
        QColor brush = {};
        int bar = 0;
        QColor barColor = {};
        int image = -1;
    };
    // Worked bars on the 100-pixel cell: 4 of 10 gives 40, 3 of SumQuantity 12 gives 25 (the
    // Quantity of 1 is ignored), and FinishRate 50 gives 50. The font turns grey 32 after 7 days
    // and grey 64 by 40 days. The audit picture is index 684 with drawn false.
    const Case cases[] = {
        // Finish progress over the quantity, on the finish column and on its sum column.
        {"nothing finished: no bar", Detail, "frmSaleOrder", false, "FinishQuantity",
         {{"Quantity", 10}, {"FinishQuantity", 0}}, false},
        {"finished part", Detail, "frmSaleOrder", false, "FinishQuantity", {{"Quantity", 10}, {"FinishQuantity", 4}},
         true, {}, {}, 40, LightGreenBar},
        {"finished exactly", Detail, "frmSaleOrder", false, "FinishQuantity",
         {{"Quantity", 10}, {"FinishQuantity", 10}}, true, {}, {}, 100, GreenBar},
        {"finished above the quantity", Detail, "frmSaleOrder", false, "FinishQuantity",
         {{"Quantity", 10}, {"FinishQuantity", 15}}, true, {}, {}, 100, DarkGreenBar},
        {"no quantity: no bar", Detail, "frmSaleOrder", false, "FinishQuantity",
         {{"Quantity", 0}, {"FinishQuantity", 3}}, false},
        {"Null quantity: no bar", Detail, "frmSaleOrder", false, "FinishQuantity", {{"FinishQuantity", 3}}, false},
        {"sum column over the summed quantity", List, "frmSaleOrder", false, "SumFinishQuantity",
         {{"SumQuantity", 12}, {"SumFinishQuantity", 3}, {"Quantity", 1}}, true, {}, {}, 25, LightGreenBar},
        {"quantity column itself: no bar", List, "frmSaleOrder", false, "Quantity",
         {{"Quantity", 10}, {"FinishQuantity", 4}}, false},
        // The list: order dates grey with age, the audit picture, percentage fields.
        {"order 7 days old: black", List, "frmSaleOrder", false, "OrderDate", {{"OrderDate", Now - 7}}, true,
         QColor(0, 0, 0)},
        {"order 8 days old: grey 32", List, "frmSaleOrder", false, "OrderDate", {{"OrderDate", Now - 8}}, true,
         QColor(32, 32, 32)},
        {"order 40 days old: grey 64", List, "frmSaleOrder", false, "OrderDate", {{"OrderDate", Now - 40}}, true,
         QColor(64, 64, 64)},
        {"no order date", List, "frmSaleOrder", false, "OrderDate", {}, false},
        {"audited order: the picture and nothing else", List, "frmSaleOrder", false, "AuditFlag",
         {{"AuditFlag", true}, {"OrderDate", Now - 100}}, false, {}, {}, 0, {}, 684},
        {"order not audited: no picture", List, "frmSaleOrder", false, "AuditFlag", {{"AuditFlag", false}}, false},
        {"percentage field of the list", List, "frmSaleOrder", false, "FinishRate", {{"FinishRate", 50}}, true, {},
         {}, 50, LightGreenBar},
        {"other list field", List, "frmSaleOrder", false, "Remark", {{"Remark", QStringLiteral("x")}}, false},
        // The detail: expired rows of an order not audited.
        {"expired row, order not audited: red", Detail, "frmSaleOrder", false, "GoodsCode",
         {{"ExpirationFlag", true}, {"GoodsCode", QStringLiteral("G1")}}, true, Red},
        {"expired row, order audited: no colour", Detail, "frmSaleOrder", true, "GoodsCode",
         {{"ExpirationFlag", true}, {"GoodsCode", QStringLiteral("G1")}}, false},
        {"row not expired", Detail, "frmSaleOrder", false, "GoodsCode", {{"ExpirationFlag", false}}, false},
        // Unique codes the row needs but lacks.
        {"unique code wanted and empty: pink", Detail, "frmSaleOrder", false, "UniqueCode",
         {{"UniqueCodeEnabled", true}}, true, {}, LightRed},
        {"unique code wanted and given", Detail, "frmSaleOrder", false, "UniqueCode",
         {{"UniqueCodeEnabled", true}, {"UniqueCode", QStringLiteral("U-1")}}, false},
        {"unique code not wanted", Detail, "frmSaleOrder", false, "UniqueCode", {{"UniqueCodeEnabled", false}}, false},
        {"price percentage", Detail, "frmSaleOrder", false, "PricePercentage", {{"PricePercentage", 100}}, true, {},
         {}, 100, GreenBar},
        // Shortage: more ordered than in stock, when the audit state matches the module's
        // updating of the stock.
        {"shortage, stock-updating order audited", Detail, "frmSaleOrder", true, "CurrentInventoryQuantity",
         {{"Quantity", 10}, {"CurrentInventoryQuantity", 4}}, true, Red, LightRed},
        {"shortage, stock-updating order not audited", Detail, "frmSaleOrder", false, "CurrentInventoryQuantity",
         {{"Quantity", 10}, {"CurrentInventoryQuantity", 4}}, false},
        {"enough stock", Detail, "frmSaleOrder", true, "CurrentInventoryQuantity",
         {{"Quantity", 4}, {"CurrentInventoryQuantity", 4}}, false},
        {"shortage, order not updating the stock and not audited", Detail, "frmCheckInventoryOrder", false,
         "CurrentInventoryQuantity", {{"Quantity", 10}, {"CurrentInventoryQuantity", 4}}, true, Red, LightRed},
        // Stocktaking: the difference colours the whole row.
        {"stocktaking surplus: green", Detail, "frmCheckInventoryOrder", false, "GoodsCode", {{"DiffQuantity", 3}},
         true, Green},
        {"stocktaking shortfall: red", Detail, "frmCheckInventoryOrder", false, "Remark", {{"DiffQuantity", -2}},
         true, Red},
        {"stocktaking even", Detail, "frmCheckInventoryOrder", false, "GoodsCode", {{"DiffQuantity", 0}}, false},
        {"a difference outside stocktaking", Detail, "frmSaleOrder", false, "GoodsCode", {{"DiffQuantity", -2}},
         false},
    };
    // All cases are rows of one dataset, each painted at its own position.
    std::vector<int> positions;
    for (const Case &c : cases)
        positions.push_back(addRow(c.row));
    // The cursor stands on one row; painting the others must not move it.
    rows.First();
    rows.Next();
    rows.Next();
    const int current = rows.CurrentViewPos();
    // Counts any scrolling of rows while the cells are painted.
    TScrollCounter scrolls(rows);

    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.what);
        screen->MP = &module(c.module);
        // Set on every case because the same sale module is shared. Sale updates the stock and
        // stocktaking does not, which decides when a shortage is shown.
        screen->MP->UpdateInventoryFlag = QLatin1String(c.module) == QLatin1String("frmSaleOrder") ? 1 : 0;
        setAudited(c.audited);
        TGridCellPaintArgs cell;
        cell.column = grid->findColumn(QLatin1String(c.column));
        // Stops this case if the column is missing, since cell.column would be -1.
        ASSERT_GE(cell.column, 0);
        // The row is chosen by position, not by the cursor.
        cell.row = positions[i];
        // A 100-pixel cell makes the bar width equal to the percentage.
        cell.rect = QRect(0, 0, 100, 20);
        TGridCellPaint paint;
        const bool drawn = c.on == List ? DrawOrderListCell(*screen, grid, cell, paint)
                                        : DrawOrderDetailCell(*screen, grid, cell, paint);
        EXPECT_EQ(drawn, c.drawn);
        EXPECT_EQ(paint.fontColor, c.font);
        EXPECT_EQ(paint.background, c.brush);
        EXPECT_EQ(paint.barWidth, c.bar);
        EXPECT_EQ(paint.barColor, c.barColor);
        EXPECT_EQ(paint.rightImage, c.image);
    }
    // Painting every case must leave the cursor on the third row with no scrolling.
    EXPECT_EQ(rows.CurrentViewPos(), current);
    EXPECT_EQ(scrolls.count, 0);
}

// The SKU column shows only when some row's SKU is not its goods code, the unique-code
// column only when some row wants a unique code; the pass reads rows without moving.
TEST_F(OrderCellPaintTest, SkuAndUniqueCodeColumnsShowOnlyWhenTheyCarryInformation)
{
    struct Row {
        const char *goods, *sku;
        bool uniqueCode;
    };
    const struct {
        const char *what;
        std::vector<Row> rows;
        bool sku, uniqueCode;
    } cases[] = {
        {"every SKU its goods code", {{"G1", "G1", false}, {"G2", "G2", false}}, false, false},
        {"one SKU differs", {{"G1", "G1", false}, {"G2", "G2-RED-L", false}}, true, false},
        {"one row wants a unique code", {{"G1", "G1", false}, {"G2", "G2", true}}, false, true},
        {"both", {{"G1", "G1-S", true}, {"G2", "G2", false}}, true, true},
        {"no rows", {}, false, false},
        {"a SKU differing in letter case only", {{"G1", "G1", false}, {"g2", "G2", false}}, true, false},
        {"a SKU that starts with its goods code", {{"G1", "G10", false}}, true, false},
        {"an empty SKU", {{"G1", "", false}}, true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        rows.EmptyDataSet();
        for (const Row &r : c.rows)
            addRow({{"GoodsCode", QLatin1String(r.goods)}, {"SKU", QLatin1String(r.sku)},
                    {"UniqueCodeEnabled", r.uniqueCode}});
        // Start from the opposite of the expected state, so each answer must be set.
        grid->column(grid->findColumn(QStringLiteral("SKU"))).visible = !c.sku;
        grid->column(grid->findColumn(QStringLiteral("UniqueCode"))).visible = !c.uniqueCode;
        grid->applyColumns();
        // Moves off the first row when there is more than one row, so an unmoved cursor is not on
        // row 1.
        if (rows.RecordCount() > 1)
            rows.Last();
        const int current = rows.CurrentViewPos();
        TScrollCounter scrolls(rows);
        // Both columns are decided in one pass over the rows.
        UpdateSKUColumnsVisibility(*screen);
        EXPECT_EQ(visible("SKU"), c.sku);
        EXPECT_EQ(visible("UniqueCode"), c.uniqueCode);
        EXPECT_EQ(grid->isColumnHidden(grid->findColumn(QStringLiteral("SKU"))), !c.sku) << "applied to the view";
        EXPECT_EQ(rows.CurrentViewPos(), current);
        EXPECT_EQ(scrolls.count, 0);
    }

    // A grid without an SKU column keeps its unique-code column as it is.
    QList<TColumnEh> columns = grid->columns();
    columns.removeAt(grid->findColumn(QStringLiteral("SKU")));
    grid->setColumns(columns);
    grid->column(grid->findColumn(QStringLiteral("UniqueCode"))).visible = true;
    grid->applyColumns();
    UpdateSKUColumnsVisibility(*screen);
    EXPECT_TRUE(visible("UniqueCode"));
}

// A changed detail field: a hidden column of a visible field shows once it holds a value; a
// goods code that differs from the row's SKU shows the SKU column.
TEST_F(OrderCellPaintTest, AChangedFieldShowsItsColumnOnceItHoldsAValue)
{
    // The field named is the one that changed. Remark, BatchNo and SKU start hidden, and the
    // changed field's column starts as visibleBefore.
    const struct {
        const char *what;
        const char *field;
        TValues row;
        bool visibleBefore;
        const char *column;
        bool visibleAfter;
    } cases[] = {
        {"hidden column of a visible field gets a value", "Remark", {{"Remark", QStringLiteral("fragile")}}, false,
         "Remark", true},
        {"hidden column of a visible field stays empty", "Remark", {}, false, "Remark", false},
        {"hidden column of a hidden field gets a value", "BatchNo", {{"BatchNo", QStringLiteral("B7")}}, false,
         "BatchNo", false},
        {"a true Boolean counts as a value", "UniqueCodeEnabled", {{"UniqueCodeEnabled", true}}, false,
         "UniqueCodeEnabled", true},
        {"a false Boolean is no value", "UniqueCodeEnabled", {{"UniqueCodeEnabled", false}}, false,
         "UniqueCodeEnabled", false},
        {"goods code differs from the SKU", "GoodsCode",
         {{"GoodsCode", QStringLiteral("G1")}, {"SKU", QStringLiteral("G1-RED")}}, true, "SKU", true},
        {"goods code equals the SKU", "GoodsCode", {{"GoodsCode", QStringLiteral("G1")}, {"SKU", QStringLiteral("G1")}},
         true, "SKU", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        rows.EmptyDataSet();
        addRow(c.row);
        for (const char *name : {"Remark", "BatchNo", "SKU"})
            grid->column(grid->findColumn(QLatin1String(name))).visible = false;
        grid->column(grid->findColumn(QLatin1String(c.field))).visible = c.visibleBefore;
        grid->applyColumns();
        UpdateDetailColumnVisibility(*screen, QLatin1String(c.field));
        EXPECT_EQ(visible(c.column), c.visibleAfter);
    }
}

// True only for the "SKU" field whose text equals the goods code, which includes two empty codes.
// GoodsCode and Remark give false even when their text matches.
TEST_F(OrderCellPaintTest, SkuSameAsGoodsCode)
{
    const struct {
        const char *field;
        const char *goods, *sku;
        bool same;
    } cases[] = {
        {"SKU", "G1", "G1", true},
        {"SKU", "G1", "G1-RED", false},
        {"SKU", "", "", true},
        {"GoodsCode", "G1", "G1", false},
        {"Remark", "G1", "G1", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.goods + "/" + c.sku);
        rows.EmptyDataSet();
        addRow({{"GoodsCode", QLatin1String(c.goods)}, {"SKU", QLatin1String(c.sku)}, {"Remark", QLatin1String(c.sku)}});
        EXPECT_EQ(IsSKUSameAsGoodsCode(rows, QLatin1String(c.field)), c.same);
    }
    // With no GoodsCode field the check answers false.
    TClientDataSet noGoodsCode;
    defineFields(noGoodsCode, {{"SKU", TFieldType::WideString}});
    appendRows(noGoodsCode, {{QStringLiteral("G1")}});
    EXPECT_FALSE(IsSKUSameAsGoodsCode(noGoodsCode, QStringLiteral("SKU")));
}

} // namespace
