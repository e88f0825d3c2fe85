// The storage-location dialog of an order detail row, in the whole client against the real
// stand-in with the demo account set: its controls, the proposal from the stock per
// location under the warehouse's strategy, typed and scanned codes, the checks of OK, and
// the dialog opened by the edit button of the location column of an order detail grid.
//
// The demo stocks the jacket G006 in colour 6, size XL at three locations of two
// warehouses: 30 / 5 / 20 pieces at A01-01 / A01-02 / A02-01 of the finished-goods store
// (warehouse 1, type 1: outgoing rows take the fullest location first, incoming ones list
// the smallest first) and at R01 / R02 / R03 of the reject store (warehouse 3, type 4:
// outgoing rows empty the smallest first); one more piece of an earlier batch (made
// 2024-05-01, unique code JK-0001) lies at A01-02 of warehouse 1.
#include "orders/locations/storagelocationform.h"

#include "foundation/widgets/formhotkeys.h"
#include "orders/locations/storagelocation.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/widgets/datasource.h"
#include "platform/widgets/dbedit.h"
#include "platform/widgets/dbgrideh.h"
#include "platform/widgets/griddelegates.h"
#include "shell/grids/modulegrid.h"
#include "shell/shelltext.h"
#include "tests/orders/ordertesting.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <QKeyEvent>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

namespace {

// Item, colour and size numbers of the jacket whose demo stock the proposal cases expect;
// makeOrder writes them together with the SKU text G006-06-XL.
constexpr int JacketNo = 6;
constexpr int JacketColorNo = 6;
constexpr int JacketSizeNo = 4;

// One row of the dialog's dataset in comparable form. The optionals keep a Null field apart from
// 0, so a row with no proposed quantity does not equal one proposed at zero. The defaulted ==
// compares code, quantity and stock.
struct TLocationRow {
    QString code;
    std::optional<int> quantity;  // nullopt: Null
    std::optional<int> inventory; // nullopt: Null
    friend bool operator==(const TLocationRow &, const TLocationRow &) = default;
};

// GoogleTest finds this by argument-dependent lookup and uses it to print rows in failure output,
// with a Null field shown as "-", e.g. "A02-01 - 20".
void PrintTo(const TLocationRow &r, std::ostream *os)
{
    *os << r.code.toStdString() << ' ' << (r.quantity ? std::to_string(*r.quantity) : "-") << ' '
        << (r.inventory ? std::to_string(*r.inventory) : "-");
}

// A key pressed and released in the widget, as the keyboard sends it.
void keyClick(QWidget *widget, int key, const QString &text = {})
{
    // sendEvent delivers both events at once, so the widget's key handlers have run when keyClick
    // returns. The text argument travels with both events.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(widget, &release);
}

// Takes the whole part of a currency field: the raw value divided by the scale, truncated toward
// zero. For example, a field holding 10 gives 10, and a Null field gives nullopt.
std::optional<int> wholeOf(const TField &f)
{
    if (f.IsNull())
        return std::nullopt;
    return int(f.AsCurrency().raw / TCurrency::Scale);
}

// Visits every record by number, from 1 to RecordCount, and then puts the cursor back. Later
// checks, such as RecNo() == 1 after a duplicate code, therefore see the dialog's own position. An
// empty set gives an empty vector and is not repositioned.
std::vector<TLocationRow> rowsOf(TClientDataSet &ds)
{
    std::vector<TLocationRow> rows;
    const int keep = ds.RecNo();
    for (int n = 1; n <= ds.RecordCount(); ++n) {
        ds.SetRecNo(n);
        rows.push_back({ds.FieldByName(QStringLiteral("StorageLocationCode")).AsString(),
                        wholeOf(ds.FieldByName(QStringLiteral("Quantity"))),
                        wholeOf(ds.FieldByName(QStringLiteral("InventoryQuantity")))});
    }
    if (keep > 0)
        ds.SetRecNo(keep);
    return rows;
}

// One detail row of the jacket and the order's master, as an order screen holds them.
struct TDetailSetup {
    // Defaults: a sale order in warehouse 1 for 10 pieces with no stored locations. Cases fill the
    // fields in declaration order: module, warehouse, quantity, locations, date, unique code.
    QString moduleCode = QStringLiteral("frmSaleOrder");
    int warehouseNo = 1;
    int quantity = 10;
    QString locations;
    QString productionDate; // empty: Null
    QString uniqueCode;
    int goodsNo = JacketNo;
};

class StorageLocationFormTest : public TOrderScreenFixture {
protected:
    // The base fixture is set up before Start runs.
    void SetUp() override
    {
        TOrderScreenFixture::SetUp();
        Start();
    }
    // The dialog goes first because it holds pointers to detailSource and master. The source goes
    // before the detail set it wraps.
    void TearDown() override
    {
        dialog.reset();
        detailSource.reset();
        detail.reset();
        master.reset();
        TOrderScreenFixture::TearDown();
    }

    // Module of the current order, set by makeOrder and handed to the dialog and the grid rig.
    TModuleClass *MP = nullptr;

    // The master with the order's warehouse and the detail with one row of the item.
    void makeOrder(const TDetailSetup &setup)
    {
        // The master takes its warehouse column name from the module, so the dialog reads the
        // warehouse where that module keeps it. Warehouse 0 is the "no warehouse" case.
        MP = &module(setup.moduleCode);
        master = std::make_unique<TClientDataSet>();
        master->FieldDefs().Add(QStringLiteral("OrderNo"), TFieldType::Largeint);
        master->FieldDefs().Add(MP->WarehouseNoField, TFieldType::Integer);
        master->CreateDataSet();
        master->Append();
        master->FieldByName(QStringLiteral("OrderNo")).SetAsLargeInt(2406200099);
        master->FieldByName(MP->WarehouseNoField).SetAsInteger(setup.warehouseNo);
        master->Post();

        // The quantity and location columns use the module's own field names, because the dialog
        // looks them up through MP. ProductionDate and UniqueCode stay Null unless the setup gives
        // them.
        detail = std::make_unique<TClientDataSet>();
        TFieldDefs &defs = detail->FieldDefs();
        defs.Add(QStringLiteral("SerialNo"), TFieldType::Integer);
        for (const char *name : {"GoodsNo", "ColorNo", "SizeNo"})
            defs.Add(QString::fromLatin1(name), TFieldType::Integer);
        for (const char *name : {"SKU", "GoodsCode", "GoodsName", "ColorName", "SizeName", "UniqueCode"})
            defs.Add(QString::fromLatin1(name), TFieldType::String, 64);
        defs.Add(QStringLiteral("ProductionDate"), TFieldType::Date);
        defs.Add(MP->QuantityField, TFieldType::BCD, 4);
        defs.Add(MP->StorageLocationCodeQuantityField, TFieldType::String, 255);
        detail->CreateDataSet();
        detail->Append();
        detail->FieldByName(QStringLiteral("SerialNo")).SetAsInteger(1);
        detail->FieldByName(QStringLiteral("GoodsNo")).SetAsInteger(setup.goodsNo);
        detail->FieldByName(QStringLiteral("ColorNo")).SetAsInteger(JacketColorNo);
        detail->FieldByName(QStringLiteral("SizeNo")).SetAsInteger(JacketSizeNo);
        detail->FieldByName(QStringLiteral("SKU")).SetAsString(QStringLiteral("G006-06-XL"));
        detail->FieldByName(QStringLiteral("GoodsCode")).SetAsString(QStringLiteral("G006"));
        detail->FieldByName(QStringLiteral("GoodsName")).SetAsString(QStringLiteral("休闲夹克"));
        // fromIsoText yields an optional that is dereferenced at once, so only well-formed dates
        // belong in a setup.
        if (!setup.productionDate.isEmpty())
            detail->FieldByName(QStringLiteral("ProductionDate"))
                .SetAsDateTime(*TDateTimeValue::fromIsoText(setup.productionDate));
        if (!setup.uniqueCode.isEmpty())
            detail->FieldByName(QStringLiteral("UniqueCode")).SetAsString(setup.uniqueCode);
        // The row quantity that OK compares the location total against. For stocktaking rows, OK
        // overwrites it.
        detail->FieldByName(MP->QuantityField).SetAsCurrency(TCurrency::fromInt(setup.quantity));
        detail->FieldByName(MP->StorageLocationCodeQuantityField).SetAsString(setup.locations);
        detail->Post();
        // The dialog reaches the detail set only through this source; the layout test checks that
        // dtsDetail resolves to detail.
        detailSource = std::make_unique<TDataSource>(detail.get());
    }

    // The dialog for the row, shown (not modally) as the grid handler would set it up.
    TfrmInputStorageLocationCodeQuantity *open(const TDetailSetup &setup)
    {
        makeOrder(setup);
        dialog = std::make_unique<TfrmInputStorageLocationCodeQuantity>(ctx());
        dialog->MP = MP;
        dialog->StorageLocationCodeQuantityString = setup.locations;
        dialog->dtsMain = master.get();
        dialog->dsDetail = detailSource.get();
        dialog->show();
        QCoreApplication::processEvents();
        return dialog.get();
    }

    // Replaces all rows. Each row gets a code and a quantity and keeps a Null stock, so a case
    // controls exactly what OK sees; an empty code is allowed.
    void setRows(const std::vector<std::pair<QString, int>> &rows)
    {
        TClientDataSet &ds = *dialog->CodeQuantityDataSet;
        ds.EmptyDataSet();
        for (const auto &[code, quantity] : rows) {
            ds.Append();
            ds.FieldByName(QStringLiteral("StorageLocationCode")).SetAsString(code);
            ds.FieldByName(QStringLiteral("Quantity")).SetAsCurrency(TCurrency::fromInt(quantity));
            ds.Post();
        }
    }

    // Goes through the code box as a user would: the text, then Return, then pending events, so
    // the Enter handling runs in full.
    void type(const QString &code)
    {
        dialog->edtStorageLocationCode->setText(code);
        keyClick(dialog->edtStorageLocationCode, Qt::Key_Return, QStringLiteral("\r"));
        QCoreApplication::processEvents();
    }

    // Titles of every message the driver recorded, with the message line separator turned into
    // "\n" so they compare with texts built from NewLine.
    QStringList hints() const
    {
        QStringList titles;
        // The box shows the lines of a message; its text joins them with a plain line feed.
        for (const TSeenMessage &m : driver.Messages)
            titles << QString(m.title).replace(LineSeparator, QStringLiteral("\n"));
        return titles;
    }

    // Held here rather than in a test body, so TearDown can release them in a safe order.
    std::unique_ptr<TClientDataSet> master;
    std::unique_ptr<TClientDataSet> detail;
    std::unique_ptr<TDataSource> detailSource;
    std::unique_ptr<TfrmInputStorageLocationCodeQuantity> dialog;
};

// Messages as the tests read them back: lines joined by a line feed.
const QString NewLine = QStringLiteral("\n");

// Expected message for a rejected code. For example, ("A:1", ":") gives the bracketed code, the
// fixed text on its own line, and then the bracketed character.
QString invalidHint(const QString &code, const QString &character)
{
    return QStringLiteral("【") + code + QStringLiteral("】：") + NewLine + Tx(u"它包含有无效的字符。") + NewLine +
           QStringLiteral("【") + character + QStringLiteral("】");
}

} // namespace

// Each demo order module must name a location column in its detail metadata, at the level 2 the
// grid rig also passes, and that field must carry the use type the dialog is tied to.
TEST_F(StorageLocationFormTest, TheDemoOrderModulesCarryTheLocationColumn)
{
    for (const char *code : {"frmSaleOrder", "frmPurchaseOrder", "frmCheckInventoryOrder", "frmRetailOrder"}) {
        SCOPED_TRACE(code);
        const TModuleClass &m = module(QString::fromLatin1(code));
        ASSERT_FALSE(m.StorageLocationCodeQuantityField.isEmpty());
        TModuleFieldClass *field = nullptr;
        ASSERT_TRUE(ctx().Metadata.Fields.FindModuleField(m.ModuleNo, 2, m.StorageLocationCodeQuantityField, field));
        EXPECT_EQ(field->FieldUseTypeCode, QStringLiteral("StorageLocationCodeQuantity"));
    }
}

// The title, the field names and the detail link must be ready after the first show, together with
// the geometry below.
TEST_F(StorageLocationFormTest, TheControlsAreBuiltAtTheFirstShowAsLaidOut)
{
    TfrmInputStorageLocationCodeQuantity *form = open({});
    EXPECT_EQ(form->windowTitle(), Tx(u"请输入") + QStringLiteral("【") + Tx(u"库位编号") + QStringLiteral("】"));
    EXPECT_TRUE(form->ControlIsCreated);
    EXPECT_EQ(form->LocationCodeFieldName, QStringLiteral("StorageLocationCode"));
    EXPECT_EQ(form->LocationQuantityFieldName, QStringLiteral("Quantity"));
    EXPECT_EQ(form->dtsDetail, detail.get());
    ASSERT_NE(form->edtStorageLocationCode, nullptr);
    EXPECT_EQ(form->edtStorageLocationCode->objectName(), QStringLiteral("edtStorageLocationCode"));
    EXPECT_EQ(form->edtStorageLocationCode->height(), 40);

    // The item's code and name, the SKU and the quantity, read-only, 32 px apart from 16.
    QList<TDBEdit *> values;
    for (TDBEdit *e : form->pnlTop->findChildren<TDBEdit *>())
        values << e;
    // Sorting by y puts the read-only boxes in screen order, so the last one must be the quantity
    // box.
    std::sort(values.begin(), values.end(), [](TDBEdit *a, TDBEdit *b) { return a->y() < b->y(); });
    ASSERT_GE(values.size(), 3);
    QStringList names;
    for (TDBEdit *e : values)
        names << e->objectName();
    EXPECT_TRUE(names.contains(QStringLiteral("edtGoodsCode"))) << names.join(u',').toStdString();
    EXPECT_TRUE(names.contains(QStringLiteral("edtGoodsName"))) << names.join(u',').toStdString();
    EXPECT_EQ(names.last(), QStringLiteral("edt") + MP->QuantityField);
    EXPECT_EQ(values.first()->y(), 16);
    for (TDBEdit *e : values) {
        SCOPED_TRACE(e->objectName().toStdString());
        // 16 px margin, a 128 px label and an 8 px gap place every value box at x = 152.
        EXPECT_EQ(e->x(), 16 + 128 + 8);
        EXPECT_EQ(e->width(), 384);
        EXPECT_EQ(e->height(), 24);
        EXPECT_TRUE(e->isReadOnly());
        EXPECT_EQ(e->font().pointSize(), 12);
        // Boxes sit on a 32 px pitch from y = 16, e.g. at 16, 48, 80 and 112 for four boxes.
        EXPECT_EQ((e->y() - 16) % 32, 0);
    }
    EXPECT_EQ(form->findChild<TDBEdit *>(QStringLiteral("edtGoodsCode"))->text(), QStringLiteral("G006"));
    // 16 px below the last step: the code box, "输入" and OK (F5) / Cancel, 8 px apart.
    const int lastStep = values.last()->y() + 32;
    EXPECT_EQ(form->edtStorageLocationCode->y(), lastStep + 16);
    EXPECT_EQ(form->btnInput->text(), Tx(u"输入"));
    EXPECT_EQ(form->btnInput->width(), 88);
    EXPECT_EQ(form->btnInput->x(), form->edtStorageLocationCode->x() + form->edtStorageLocationCode->width() + 8);
    EXPECT_EQ(form->btnOK->text(), Tx(u"确定") + QStringLiteral(" (F5)"));
    EXPECT_EQ(form->btnOK->x(), form->btnInput->x() + 88 + 8);
    EXPECT_EQ(form->pnlTop->height(), form->edtStorageLocationCode->y() + 40 + 8);

    // The grid: code (F8), quantity (F9), and the stock; widths 2.5 times; font 20.
    TDBGridEh *grid = form->dbgCodeQuantity;
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->font().pointSize(), 20);
    ASSERT_EQ(grid->gridColumnCount(), 3);
    EXPECT_EQ(grid->columns().at(0).fieldName, QStringLiteral("StorageLocationCode"));
    EXPECT_EQ(grid->columns().at(1).fieldName, QStringLiteral("Quantity"));
    EXPECT_EQ(grid->columns().at(2).fieldName, QStringLiteral("InventoryQuantity"));
    EXPECT_TRUE(grid->columns().at(0).title.endsWith(QStringLiteral(" (F8)")));
    EXPECT_TRUE(grid->columns().at(1).title.endsWith(QStringLiteral(" (F9)")));
    int columnsWidth = 0;
    for (int i = 0; i < grid->gridColumnCount(); ++i) {
        TModuleFieldClass *f = GridColumnField(grid, i);
        ASSERT_NE(f, nullptr);
        // Integer scaling truncates: a width of 85 gives 85 * 5 / 2 = 212. Read-only columns carry
        // no hotkey mark.
        EXPECT_EQ(grid->columns().at(i).width, GridColumnWidthOf(*f) * 5 / 2) << i;
        if (grid->columns().at(i).readOnly)
            EXPECT_FALSE(grid->columns().at(i).title.contains(QStringLiteral("(F"))) << i;
        columnsWidth += grid->columns().at(i).width;
    }
    // The form is as wide as its columns plus 64, but never under 192.
    EXPECT_EQ(form->width(), std::max(192, columnsWidth + 64));
    EXPECT_EQ(form->height(), form->pnlTop->height() + 280);

    // F9 takes the grid to the quantity column through the shared keys.
    EXPECT_TRUE(HandleFormHotKey(form, Qt::Key_F9, Qt::NoModifier));
    // Grid columns and model columns can differ, so the expected column goes through
    // fieldIndexOfColumn.
    EXPECT_EQ(grid->currentIndex().column(), grid->fieldIndexOfColumn(1));
}

// Worked numbers for 10 pieces. Fullest first in warehouse 1 puts all 10 at A01-01 (30). Smallest
// first in warehouse 3 puts 5 at R02 and 5 at R03. For 60 pieces, each location is filled to its
// stock, 55 in all. Incoming rows get no quantities. Only the earlier batch matches a date plus
// unique code, and a quote in the code matches nothing without error.
TEST_F(StorageLocationFormTest, TheProposalFollowsTheStockAndTheWarehouseStrategy)
{
    struct TCase {
        const char *name;
        TDetailSetup setup;
        std::vector<TLocationRow> rows;
    };
    const std::vector<TCase> cases = {
        {"outgoing, fullest first", {QStringLiteral("frmSaleOrder"), 1, 10},
         {{QStringLiteral("A01-01"), 10, 30}, {QStringLiteral("A02-01"), {}, 20}, {QStringLiteral("A01-02"), {}, 5}}},
        {"outgoing, smallest first", {QStringLiteral("frmSaleOrder"), 3, 10},
         {{QStringLiteral("R02"), 5, 5}, {QStringLiteral("R03"), 5, 20}, {QStringLiteral("R01"), {}, 30}}},
        {"outgoing, more than the stock", {QStringLiteral("frmSaleOrder"), 3, 60},
         {{QStringLiteral("R02"), 5, 5}, {QStringLiteral("R03"), 20, 20}, {QStringLiteral("R01"), 30, 30}}},
        {"incoming: locations and stock only", {QStringLiteral("frmPurchaseOrder"), 1, 10},
         {{QStringLiteral("A01-02"), {}, 5}, {QStringLiteral("A02-01"), {}, 20}, {QStringLiteral("A01-01"), {}, 30}}},
        {"the dated piece by its date and unique code",
         {QStringLiteral("frmSaleOrder"), 1, 1, QString(), QStringLiteral("2024-05-01"), QStringLiteral("JK-0001")},
         {{QStringLiteral("A01-02"), 1, 1}}},
        {"another date finds nothing",
         {QStringLiteral("frmSaleOrder"), 1, 1, QString(), QStringLiteral("2024-05-02"), QStringLiteral("JK-0001")},
         {}},
        {"a unique code with a quote is a value", 
         {QStringLiteral("frmSaleOrder"), 1, 1, QString(), QString(), QStringLiteral("JK'0001")},
         {}},
        {"no warehouse", {QStringLiteral("frmSaleOrder"), 0, 10}, {}},
        {"no stock in that warehouse", {QStringLiteral("frmSaleOrder"), 2, 10}, {}},
        {"a stored text is shown instead",
         {QStringLiteral("frmSaleOrder"), 1, 10, QStringLiteral("B02:4,A01:6")},
         {{QStringLiteral("B02"), 4, {}}, {QStringLiteral("A01"), 6, {}}}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        TfrmInputStorageLocationCodeQuantity *form = open(c.setup);
        EXPECT_EQ(rowsOf(*form->CodeQuantityDataSet), c.rows);
        // open() rebuilds master and detail, and the dialog still points at them, so it must be
        // released before the next case.
        dialog.reset();
    }
    // None of the cases, including no warehouse, no stock or a quoted code, may raise a message.
    EXPECT_EQ(hints(), QStringList());
}

TEST_F(StorageLocationFormTest, AStoredQuantityThatIsNoNumberOpensAsZero)
{
    // A stored quantity that is not a number becomes 0. That row still opens, and the total of 0 +
    // 10 meets the row's 10.
    TfrmInputStorageLocationCodeQuantity *form = open({QStringLiteral("frmSaleOrder"), 1, 10, QStringLiteral("A01:x,B02:10")});
    ASSERT_TRUE(form->isVisible());
    EXPECT_EQ(rowsOf(*form->CodeQuantityDataSet),
              (std::vector<TLocationRow>{{QStringLiteral("A01"), 0, {}}, {QStringLiteral("B02"), 10, {}}}));
    form->btnOKClick();
    EXPECT_TRUE(form->IsOK);
    QString text;
    // The zero row is left out of the written text.
    StorageLocationDataSetToText(*form->CodeQuantityDataSet, text);
    EXPECT_EQ(text, QStringLiteral("B02:10"));
}

TEST_F(StorageLocationFormTest, TypedCodesAreAddedOnceAndUpperCased)
{
    // Warehouse 2 has none of the jacket: no proposal.
    TfrmInputStorageLocationCodeQuantity *form = open({QStringLiteral("frmSaleOrder"), 2, 10});
    // The first typed code takes the whole row quantity. The code is trimmed and upper-cased, so "
    // a01 " becomes A01 with 10.
    ASSERT_TRUE(form->CodeQuantityDataSet->IsEmpty());
    type(QStringLiteral(" a01 "));
    EXPECT_EQ(rowsOf(*form->CodeQuantityDataSet), (std::vector<TLocationRow>{{QStringLiteral("A01"), 10, {}}}));
    EXPECT_TRUE(form->isVisible()); // Enter belongs to the code box, not to OK
    EXPECT_FALSE(form->IsOK);
    type(QStringLiteral("b02"));
    // The cursor is moved away on purpose. A code already listed is not added again; instead it
    // moves the cursor back to its row and selects the typed text, which keeps its case.
    form->CodeQuantityDataSet->SetRecNo(2);
    type(QStringLiteral("a01"));
    EXPECT_EQ(rowsOf(*form->CodeQuantityDataSet),
              (std::vector<TLocationRow>{{QStringLiteral("A01"), 10, {}}, {QStringLiteral("B02"), {}, {}}}));
    EXPECT_EQ(form->CodeQuantityDataSet->RecNo(), 1);
    EXPECT_EQ(form->edtStorageLocationCode->selectedText(), QStringLiteral("a01"));
    // The button adds as Enter does.
    form->edtStorageLocationCode->setText(QStringLiteral("c03"));
    form->btnInput->click();
    EXPECT_EQ(form->CodeQuantityDataSet->RecordCount(), 3);
    EXPECT_EQ(hints(), QStringList());

    struct TCase {
        QString typed;
        QString hint;
    };
    // Each of ':', ',' and '=' is refused. When ',' or ':' is present it is the character named,
    // even after an '=' (x=y,z names ','); '=' is named only when it is alone. The named code is
    // upper-cased, and no row is added.
    const std::vector<TCase> invalid = {
        {QStringLiteral("a:1"), invalidHint(QStringLiteral("A:1"), QStringLiteral(":"))},
        {QStringLiteral("x=y,z"), invalidHint(QStringLiteral("X=Y,Z"), QStringLiteral(","))},
        {QStringLiteral("x=y:z"), invalidHint(QStringLiteral("X=Y:Z"), QStringLiteral(":"))},
        {QStringLiteral("k=1"), invalidHint(QStringLiteral("K=1"), QStringLiteral("="))},
    };
    for (const TCase &c : invalid) {
        SCOPED_TRACE(c.typed.toStdString());
        driver.Messages.clear();
        type(c.typed);
        EXPECT_EQ(hints(), QStringList{c.hint});
        EXPECT_EQ(form->CodeQuantityDataSet->RecordCount(), 3);
    }
}

// OK checks codes case-insensitively for duplicates and invalid characters, and checks the total
// against the row quantity. The dialog closes only when all checks pass.
TEST_F(StorageLocationFormTest, OkChecksTheRowsBeforeTheDialogCloses)
{
    struct TCase {
        const char *name;
        QString moduleCode;
        std::vector<std::pair<QString, int>> rows;
        QStringList hints;
        bool ok;
        QString text;     // written from the rows after OK
        int detailAmount; // the detail row's quantity afterwards
    };
    const QString sale = QStringLiteral("frmSaleOrder");
    const QString check = QStringLiteral("frmCheckInventoryOrder");
    // Rows without a code do not count: {"", 3}, A01 10, B02 0 totals 10, not 13. A stocktaking
    // module writes its total of 4 + 5 = 9 into the row instead of rejecting it.
    const std::vector<TCase> cases = {
        {"matching total, codes upper-cased", sale, {{QStringLiteral("a01"), 6}, {QStringLiteral("b02"), 4}}, {}, true,
         QStringLiteral("A01:6,B02:4"), 10},
        {"the same code twice", sale, {{QStringLiteral("A01"), 5}, {QStringLiteral("a01"), 5}},
         {QStringLiteral("【A01】：") + NewLine + Tx(u"已存在。")}, false, {}, 10},
        {"a total short of the row", sale, {{QStringLiteral("A01"), 4}, {QStringLiteral("B02"), 5}},
         {QStringLiteral("【") + Tx(u"总数量") + QStringLiteral("】<> 10")}, false, {}, 10},
        {"a stocktaking row takes the total", check, {{QStringLiteral("A01"), 4}, {QStringLiteral("B02"), 5}}, {},
         true, QStringLiteral("A01:4,B02:5"), 9},
        {"all rows zero", sale, {{QStringLiteral("A01"), 0}, {QStringLiteral("B02"), 0}}, {}, true, QString(), 10},
        {"rows without code or quantity are left out", sale,
         {{QString(), 3}, {QStringLiteral("A01"), 10}, {QStringLiteral("B02"), 0}}, {}, true, QStringLiteral("A01:10"),
         10},
        {"an invalid character typed in the grid", sale, {{QStringLiteral("a01"), 5}, {QStringLiteral("b=2"), 5}},
         {invalidHint(QStringLiteral("B=2"), QStringLiteral("="))}, false, {}, 10},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        driver.Messages.clear();
        // Warehouse 2: no proposal, so the rows are only the ones written here.
        TfrmInputStorageLocationCodeQuantity *form = open({c.moduleCode, 2, 10});
        setRows(c.rows);
        form->btnOKClick();
        EXPECT_EQ(hints(), c.hints);
        EXPECT_EQ(form->IsOK, c.ok);
        // The dialog hides itself exactly when OK succeeds.
        EXPECT_EQ(form->isVisible(), !c.ok);
        if (c.ok) {
            // Starting from "stale" shows that writing replaces the text, and that all-zero rows
            // give an empty result.
            QString text = QStringLiteral("stale");
            StorageLocationDataSetToText(*form->CodeQuantityDataSet, text);
            EXPECT_EQ(text, c.text);
        }
        // Only the stocktaking case changes the detail quantity; a rejected OK leaves it at 10.
        EXPECT_EQ(detail->FieldByName(MP->QuantityField).AsCurrency(), TCurrency::fromInt(c.detailAmount));
        dialog.reset();
    }
}

namespace {

// An order screen with a detail grid of the module's detail columns, over rows written by
// the test (the screen's own pages are not needed for the location column).
class TOrderGridRig {
public:
    // Builds a bare order screen that holds a detail grid over the test's own data sets.
    TOrderGridRig(TAppContext &context, TModuleClass &module, TClientDataSet &master, TDataSource &detailSource)
        : screen(context, module.ModuleCode)
    {
        // Whatever the screen made for itself is put back before it goes.
        keptMP = screen.MP;
        keptMain = screen.dtsMain;
        screen.MP = &module;
        screen.dtsMain = &master;
        // Only the grid is wanted: the screen's own construction would replace MP and dtsMain.
        screen.FormIsInitialized = true;
        screen.resize(1200, 600);
        // The grid is a child of the screen, and the screen deletes it.
        grid = new TDBGridEh(&screen);
        grid->setGeometry(0, 0, 1200, 400);
        grid->setDataSource(&detailSource);
        // Detail columns come from level 2 of the module, which gives the location column its edit
        // button.
        AddGridColumnsFromModule(context, grid, module.ModuleNo, 2, true);
        // The screen is shown and events are run so that cell geometry exists before
        // clickEditButton measures it.
        screen.show();
        QCoreApplication::processEvents();
    }
    ~TOrderGridRig()
    {
        screen.MP = keptMP;
        screen.dtsMain = keptMain;
    }
    // Clicks the edit button of a cell as the mouse would. The ASSERTs end the helper early when
    // the column or its button is missing.
    void clickEditButton(const QString &fieldName, int row)
    {
        const int column = grid->findColumn(fieldName);
        ASSERT_GE(column, 0) << fieldName.toStdString();
        ASSERT_TRUE(grid->columns().at(column).editButton);
        // The cell is scrolled into view first, because visualRect of a hidden cell would not give
        // a clickable point.
        grid->scrollTo(grid->model()->index(row, grid->fieldIndexOfColumn(column)));
        const QRect cell = grid->visualRect(grid->model()->index(row, grid->fieldIndexOfColumn(column)));
        const QPoint at = TEditButtonDelegate::buttonRect(cell).center();
        // Both events use viewport coordinates and go straight to the viewport, where the
        // edit-button delegate reacts.
        QMouseEvent press(QEvent::MouseButtonPress, at, grid->viewport()->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, at, grid->viewport()->mapToGlobal(at), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(grid->viewport(), &press);
        QCoreApplication::sendEvent(grid->viewport(), &release);
    }

    // Declared before grid, so grid is set only after the screen exists.
    TfrmBaseOrder screen;
    TDBGridEh *grid = nullptr;

private:
    TModuleClass *keptMP = nullptr;
    TClientDataSet *keptMain = nullptr;
};

} // namespace

// Pressing the edit button must open the dialog for the current row and, on OK, write its text
// back and post the row.
TEST_F(StorageLocationFormTest, TheEditButtonOfTheDetailGridOpensTheDialogAndWritesTheRow)
{
    makeOrder({QStringLiteral("frmSaleOrder"), 1, 10});
    TOrderGridRig rig(ctx(), *MP, *master, *detailSource);
    driver.Windows.clear(); // the start-up's own dialogs
    std::vector<TLocationRow> proposed;
    QString windowTitle;
    // What the test does in the dialog while it is up.
    std::function<void(TfrmInputStorageLocationCodeQuantity *)> answer =
        [&](TfrmInputStorageLocationCodeQuantity *form) {
            windowTitle = form->windowTitle();
            proposed = rowsOf(*form->CodeQuantityDataSet);
            EXPECT_EQ(form->MP, MP);
            EXPECT_EQ(form->dtsMain, master.get());
            EXPECT_EQ(form->dtsDetail, detail.get());
            // F5 is OK.
            keyClick(form->edtStorageLocationCode, Qt::Key_F5);
        };
    // The handler claims only the location dialog; returning false leaves any other window to the
    // driver.
    driver.On([&answer](QWidget *w) {
        auto *form = qobject_cast<TfrmInputStorageLocationCodeQuantity *>(w);
        if (!form)
            return false;
        answer(form);
        return true;
    });
    rig.clickEditButton(MP->StorageLocationCodeQuantityField, 0);
    EXPECT_EQ(driver.Windows, QStringList{QStringLiteral("frmInputStorageLocationCodeQuantity")});
    EXPECT_EQ(windowTitle, Tx(u"请输入") + QStringLiteral("【") + Tx(u"库位编号") + QStringLiteral("】"));
    EXPECT_EQ(proposed, (std::vector<TLocationRow>{{QStringLiteral("A01-01"), 10, 30},
                                                   {QStringLiteral("A02-01"), {}, 20},
                                                   {QStringLiteral("A01-02"), {}, 5}}));
    // After F5 (OK), the proposal of 10 at A01-01 is written as "A01-01:10", and the detail set is
    // back in Browse.
    EXPECT_EQ(detail->FieldByName(MP->StorageLocationCodeQuantityField).AsString(), QStringLiteral("A01-01:10"));
    EXPECT_EQ(detail->State(), TDataSetState::Browse);
    EXPECT_EQ(hints(), QStringList());

    // Cancel leaves the row as it is; a read-only grid opens nothing.
    driver.Windows.clear();
    // The quantity is changed before reject, so an unchanged row shows that Cancel discards edits
    // in the dialog.
    answer = [](TfrmInputStorageLocationCodeQuantity *form) {
        form->CodeQuantityDataSet->Edit();
        form->CodeQuantityDataSet->FieldByName(QStringLiteral("Quantity")).SetAsCurrency(TCurrency::fromInt(3));
        form->reject();
    };
    rig.clickEditButton(MP->StorageLocationCodeQuantityField, 0);
    EXPECT_EQ(driver.Windows.size(), 1);
    EXPECT_EQ(detail->FieldByName(MP->StorageLocationCodeQuantityField).AsString(), QStringLiteral("A01-01:10"));
    driver.Windows.clear();
    rig.grid->setReadOnly(true);
    bool handled = false;
    // With the grid read-only, the handler leaves handled false and opens no window.
    TClientStorageLocationClass::DBGridEhCodeQuantityColumn_OnEditButtonClick(rig.grid, 0, handled);
    EXPECT_FALSE(handled);
    EXPECT_TRUE(driver.Windows.isEmpty());
}

// A grid that does not sit on an order screen gets the same outcome as a read-only one: nothing is
// handled and no window opens.
TEST_F(StorageLocationFormTest, OutsideAnOrderScreenTheButtonDoesNothing)
{
    makeOrder({});
    driver.Windows.clear(); // the start-up's own dialogs
    TDBGridEh grid;
    grid.setDataSource(detailSource.get());
    AddGridColumnsFromModule(ctx(), &grid, MP->ModuleNo, 2, true);
    bool handled = false;
    TClientStorageLocationClass::DBGridEhCodeQuantityColumn_OnEditButtonClick(&grid, 0, handled);
    EXPECT_FALSE(handled);
    EXPECT_TRUE(driver.Windows.isEmpty());
}
