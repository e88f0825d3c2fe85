/*
 * Tests how a module's field metadata becomes grid columns and grid behaviour: widths, titles,
 * title colours, sums, alignment, finance rights, function-key captions, sorting by title markers,
 * title hit tests, edit buttons and select-all. The fixture registers a sales-order module with
 * eight fields of table 2, fills a client data set with three rows in the same field order, and
 * binds the grid to it through a data source. Each test then builds columns with SetupModuleGrid
 * or one of the narrower helpers. The column width store and the grid seams are process-wide, so
 * SetUp and TearDown reset them to keep one test's widths and handlers out of the next.
 */
#include "shell/grids/modulegrid.h"

#include "foundation/columnwidthstore.h"
#include "foundation/datefunctions.h"
#include "foundation/widgets/datecalendarpicker.h"
#include "metadata/core/moduleclass.h"
#include "metadata/core/modulefieldclass.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/stringlist.h"
#include "platform/widgets/controlprops.h"
#include "platform/widgets/datasource.h"
#include "platform/widgets/griddelegates.h"
#include "platform/widgets/gridfooter.h"
#include "platform/widgets/gridheader.h"
#include "server/servercallcontext.h"
#include "shell/appcontext.h"
#include "shell/grids/generaldbgridobject.h"
#include "shell/grids/gridcolumnvisibility.h"
#include "shell/grids/gridfunctionkeys.h"
#include "shell/grids/gridseams.h"
#include "tests/foundation/testdatasets.h"
#include "tests/metadata/metadatafixture.h"
#include "tests/platformwidgets/widgettesting.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace MetadataFixture;

namespace {

// Every metadata lookup and grid setup in these tests pairs this module number with table number
// 2.
constexpr int OrderModule = 7101;

// A sales-order detail table: a text column, a required quantity that sums, a finance
// price, a read-only finance amount that sums, a date, a storage-location entry, a picker
// column and a hidden note. Titles in two levels share "Goods|".
class ModuleGridTest : public TWithApp, public ::testing::Test {
protected:
    void SetUp() override
    {
        md().Fields.CreateHash();
        addModule(md(), OrderModule, QStringLiteral("frmSalesOrder"), QStringLiteral("Order"), [](TModuleClass &m) {
            m.QuantityField = QStringLiteral("Quantity");
            m.PriceField = QStringLiteral("Price");
            m.AmountField = QStringLiteral("Amount");
            m.DiscountRateField = QStringLiteral("DiscountRate"); // no column: skipped
        });
        // Each field first gets its name as caption, visible on and width 70, and only then its
        // own setup runs, so the setup can override these defaults. For example, GoodsName's
        // caption becomes "Goods|Name".
        auto field = [&](const QString &name, const std::function<void(TModuleFieldClass &)> &setup) {
            addFields(md(), OrderModule, 2, {name}, [&](TModuleFieldClass &f) {
                f.FieldCaption = name;
                f.VisibleFlag = true;
                f.ColumnWidth = 70;
                setup(f);
            });
        };
        field(QStringLiteral("GoodsName"), [](TModuleFieldClass &f) {
            f.FieldCaption = QStringLiteral("Goods|Name");
            f.BoldFlag = true;
            f.Hint = QStringLiteral("The goods sold");
        });
        field(QStringLiteral("Quantity"), [](TModuleFieldClass &f) {
            f.FieldCaption = QStringLiteral("Goods|Qty");
            f.RequiredFlag = true;
            f.SumFlag = true;
        });
        field(QStringLiteral("Price"), [](TModuleFieldClass &f) { f.FinanceFieldFlag = true; });
        field(QStringLiteral("Amount"), [](TModuleFieldClass &f) {
            f.ReadOnlyFlag = true;
            f.SumFlag = true;
            f.FinanceFieldFlag = true;
        });
        field(QStringLiteral("DeliveryDate"), [](TModuleFieldClass &f) { f.FieldDataTypeCode = QStringLiteral("date"); });
        field(QStringLiteral("StorageLocation"), [](TModuleFieldClass &f) {
            f.FieldUseTypeCode = QStringLiteral("StorageLocationCodeQuantity");
            f.ReadOnlyFlag = true;
        });
        field(QStringLiteral("CustomerName"), [](TModuleFieldClass &f) { f.ControlTypeCode = QStringLiteral("PopUpBox"); });
        field(QStringLiteral("Note"), [](TModuleFieldClass &f) { f.VisibleFlag = false; });

        // The data set's fields follow the same order as the metadata fields, so
        // ds.FieldByName(...).Index() gives the model column that the tests index the grid with.
        defineFields(ds, {{"GoodsName", TFieldType::WideString},
                          {"Quantity", TFieldType::Integer},
                          {"Price", TFieldType::Currency},
                          {"Amount", TFieldType::Currency},
                          {"DeliveryDate", TFieldType::Date},
                          {"StorageLocation", TFieldType::WideString},
                          {"CustomerName", TFieldType::WideString},
                          {"Note", TFieldType::WideString}});
        // Quantities 3, 1 and 2 sum to 6, and amounts 1.5, 0.2 and 0.2 sum to 1.9, which the
        // footer test expects. Prices 0.5, 0.2 and 0.1 and the quantities also fix the sort orders
        // checked later.
        appendRows(ds, {{QStringLiteral("bolt"), 3, QStringLiteral("0.5"), QStringLiteral("1.5"), QVariant(), QString(),
                         QString(), QString()},
                        {QStringLiteral("nut"), 1, QStringLiteral("0.2"), QStringLiteral("0.2"), QVariant(), QString(),
                         QString(), QString()},
                        {QStringLiteral("washer"), 2, QStringLiteral("0.1"), QStringLiteral("0.2"), QVariant(),
                         QString(), QString(), QString()}});
        // The current record is the first row before the grid is bound.
        ds.First();
        source.setDataSet(&ds);
        grid.resize(900, 300);
        grid.setDataSource(&source);
        // Starting with no width store means field widths decide unless a test installs a store.
        ColumnWidthStore().reset();
    }
    void TearDown() override
    {
        // This clears any seam handler a test installed, such as the storage-location handler, so
        // it cannot fire in a later test.
        GridSeams() = {};
        ColumnWidthStore().reset();
    }
    TModuleMetadata &md() { return context.Metadata; }
    const TModuleClass &module() { return *md().Modules.GetModuleByNo(OrderModule); }
    // This is the grid's column index. It differs from the model column that fieldIndexOfColumn
    // returns, and the helpers below convert between the two.
    int col(const QString &name) const { return grid.findColumn(name); }
    const TColumnEh &column(const QString &name) const { return grid.columns()[col(name)]; }
    // The names are read in model row order, so the result shows the order a sort left the data
    // set in.
    QStringList gridOrder()
    {
        QStringList names;
        const int field = ds.FieldByName(u"GoodsName").Index();
        for (int r = 0; r < grid.model()->rowCount(); ++r)
            names << grid.model()->index(r, field).data().toString();
        return names;
    }
    void clickCellButton(const QString &name, int row)
    {
        // The click point is the centre of the edit button rectangle that the delegate draws
        // inside the cell, so the press lands on the button rather than on the cell text.
        const QRect cell = grid.visualRect(grid.model()->index(row, grid.fieldIndexOfColumn(col(name))));
        const QPoint at = TEditButtonDelegate::buttonRect(cell).center();
        QMouseEvent press(QEvent::MouseButtonPress, at, grid.viewport()->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, at, grid.viewport()->mapToGlobal(at), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(grid.viewport(), &press);
        QCoreApplication::sendEvent(grid.viewport(), &release);
    }
    void clickTitle(const QString &name)
    {
        QHeaderView *h = grid.horizontalHeader();
        const int logical = grid.fieldIndexOfColumn(col(name));
        // The point is at the middle of the section, 4 px above the header's bottom. On a
        // two-level title this is the lower level, which belongs to the single column.
        const QPoint at(h->sectionViewportPosition(logical) + h->sectionSize(logical) / 2, h->height() - 4);
        QMouseEvent press(QEvent::MouseButtonPress, at, h->viewport()->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, at, h->viewport()->mapToGlobal(at), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(h->viewport(), &press);
        QCoreApplication::sendEvent(h->viewport(), &release);
    }

    TServerCallContext call;
    // The context is built from call, which is declared first. Members are built in declaration
    // order, so that order is required here.
    TAppContext context{call};
    TClientDataSet ds;
    TDataSource source;
    // The grid is declared last, so it is destroyed first, before the data source and the data set
    // it shows.
    TDBGridEh grid;
};

} // namespace

// The width order is: a stored width if one exists, then the field's own width if it is positive,
// otherwise 80.
TEST_F(ModuleGridTest, WidthComesFromTheStoreThenTheFieldThen80)
{
    QTemporaryDir dir;
    const struct {
        const char *name;
        int stored; // 0: nothing stored
        int fieldWidth;
        int expected;
    } cases[] = {
        {"stored width wins", 150, 70, 150},
        {"field width without a stored one", 0, 70, 70},
        {"field width 0: 80", 0, 0, 80},
        {"negative field width: 80", 0, -4, 80},
        {"stored width wins over a field width of 0", 33, 0, 33},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh store object. The second case expecting 70 shows that the 150
        // stored in the first case no longer counts.
        ColumnWidthStore() = std::make_unique<TColumnWidthStore>(dir.filePath(ColumnWidthStoreFileName), QByteArray());
        TModuleFieldClass *qty = md().Fields.GetModuleField(OrderModule, 2, QStringLiteral("Quantity"));
        qty->ColumnWidth = c.fieldWidth;
        if (c.stored > 0)
            ColumnWidthStore()->SetColumnWidth(OrderModule, 2, QStringLiteral("Quantity"), c.stored);
        // This checks the width function directly, then checks that SetupModuleGrid applies the
        // same width to the column at the field's model index.
        EXPECT_EQ(GridColumnWidthOf(*qty), c.expected);
        SetupModuleGrid(context, &grid, OrderModule, 2, true);
        EXPECT_EQ(grid.columnWidth(ds.FieldByName(u"Quantity").Index()), c.expected);
    }
    // No store at all (before loading): the field's width.
    ColumnWidthStore().reset();
    md().Fields.GetModuleField(OrderModule, 2, QStringLiteral("Quantity"))->ColumnWidth = 0;
    EXPECT_EQ(GridColumnWidthOf(*md().Fields.GetModuleField(OrderModule, 2, QStringLiteral("Quantity"))), 80);
}

TEST_F(ModuleGridTest, ColumnsCarryTheirFieldTitleStateAndSums)
{
    SetupModuleGrid(context, &grid, OrderModule, 2, true);
    grid.show();
    // There are eight columns, one per field. The hidden Note column counts too.
    ASSERT_EQ(grid.gridColumnCount(), 8);
    EXPECT_EQ(grid.columnTitles().mid(0, 2), QStringList({QStringLiteral("Goods|Name"), QStringLiteral("Goods|Qty")}));
    // The shared "Goods|" prefix of two captions gives the title header a second level.
    EXPECT_EQ(grid.titleHeader()->levelCount(), 2);
    EXPECT_EQ(GridColumnField(&grid, col(QStringLiteral("Price"))),
              md().Fields.GetModuleField(OrderModule, 2, QStringLiteral("Price")));
    EXPECT_TRUE(column(QStringLiteral("GoodsName")).titleBold);
    EXPECT_EQ(column(QStringLiteral("GoodsName")).hint, QStringLiteral("The goods sold"));
    EXPECT_FALSE(column(QStringLiteral("Note")).visible);
    EXPECT_TRUE(grid.isColumnHidden(ds.FieldByName(u"Note").Index()));

    // Title colours: required editable red, read-only grey, the storage-location entry plain.
    const struct {
        const char *field;
        bool readOnly;
        QColor title;
    } states[] = {
        {"Quantity", false, ModuleGrid::RequiredTitleColor},
        {"Amount", true, ModuleGrid::ReadOnlyTitleColor},
        {"StorageLocation", true, QColor()},
        {"GoodsName", false, QColor()},
    };
    for (const auto &s : states) {
        SCOPED_TRACE(s.field);
        EXPECT_EQ(column(QLatin1String(s.field)).readOnly, s.readOnly);
        EXPECT_EQ(column(QLatin1String(s.field)).titleColor, s.title);
        EXPECT_EQ(grid.titleHeader()->styleOf(grid.fieldIndexOfColumn(col(QLatin1String(s.field)))).color, s.title);
    }

    // A read-only column opens no editor; an editable one does.
    auto editors = [&] {
        int open = 0;
        for (QWidget *w : grid.viewport()->findChildren<QWidget *>())
            open += w->isVisible();
        return open;
    };
    grid.edit(grid.model()->index(0, ds.FieldByName(u"Amount").Index()));
    EXPECT_EQ(editors(), 0);
    grid.edit(grid.model()->index(0, ds.FieldByName(u"GoodsName").Index()));
    EXPECT_EQ(editors(), 1);
    grid.setCurrentIndex(grid.model()->index(0, 0));

    // Sum footers on one footer row.
    EXPECT_EQ(grid.footerRowCount(), 1);
    // Quantity sums to 3 + 1 + 2 = 6 and Amount to 1.5 + 0.2 + 0.2 = 1.9. Price has no sum flag,
    // so its footer stays empty.
    EXPECT_EQ(grid.footerText(col(QStringLiteral("Quantity"))), QStringLiteral("6"));
    EXPECT_EQ(grid.footerText(col(QStringLiteral("Amount"))), QStringLiteral("1.9"));
    EXPECT_EQ(grid.footerText(col(QStringLiteral("Price"))), QString());

    // Cells and footers centred like the titles, whatever the field's type: text, whole
    // number, money and date alike.
    for (const char *name : {"GoodsName", "Quantity", "Amount", "DeliveryDate"}) {
        SCOPED_TRACE(name);
        const int field = grid.fieldIndexOfColumn(col(QLatin1String(name)));
        const QVariant cell = grid.model()->index(0, field).data(Qt::TextAlignmentRole);
        ASSERT_TRUE(cell.isValid());
        EXPECT_EQ(Qt::Alignment(cell.toInt()), Qt::AlignHCenter | Qt::AlignVCenter);
        EXPECT_EQ(grid.footer()->alignmentOf(field), Qt::AlignHCenter);
    }

    // A grid that is not editable: every column read-only, and the grid with them.
    SetupModuleGrid(context, &grid, OrderModule, 2, false);
    for (const TColumnEh &c : grid.columns())
        EXPECT_TRUE(c.readOnly) << c.fieldName.toStdString();
    EXPECT_TRUE(grid.isReadOnly());

    // Clearing removes the footer row along with the columns.
    ClearGridColumns(&grid);
    EXPECT_EQ(grid.gridColumnCount(), 0);
    EXPECT_EQ(grid.footerRowCount(), 0);
}

TEST_F(ModuleGridTest, ColumnsFromListsAndArraysAreEditableInListOrder)
{
    TModuleFieldClass *amount = md().Fields.GetModuleField(OrderModule, 2, QStringLiteral("Amount"));
    TModuleFieldClass *name = md().Fields.GetModuleField(OrderModule, 2, QStringLiteral("GoodsName"));
    // The null entry is skipped, so three entries make two columns.
    AddGridColumnsFromModuleFields(&grid, {amount, nullptr, name});
    ASSERT_EQ(grid.gridColumnCount(), 2);
    EXPECT_EQ(grid.columns()[0].fieldName, QStringLiteral("Amount"));
    EXPECT_TRUE(grid.columns()[0].readOnly); // the field's own flag still holds
    EXPECT_FALSE(grid.columns()[1].readOnly);

    TStringList list;
    list.AddObject(QStringLiteral("GoodsName"), name);
    list.AddObject(QStringLiteral("Quantity"), md().Fields.GetModuleField(OrderModule, 2, QStringLiteral("Quantity")));
    // The list replaces the earlier columns: afterwards there are still two columns, titled from
    // the list's fields in list order.
    AddGridColumnsFromList(&grid, &list);
    EXPECT_EQ(grid.columnTitles(), QStringList({QStringLiteral("Goods|Name"), QStringLiteral("Goods|Qty")}));
    AddGridColumnsFromList(&grid, nullptr); // nothing for a missing list
    EXPECT_EQ(grid.gridColumnCount(), 2);

    // The returned value is the new column's index. It is appended after the two list columns, so
    // the index is 2.
    EXPECT_EQ(AddGridColumnForField(&grid, amount, true), 2);
    grid.verticalHeader()->hide();
    EXPECT_EQ(GetGridIndicatorWidth(&grid), 0);
    // With the indicator hidden, three columns of width 70 plus one grid line each give 213 px.
    EXPECT_EQ(GetGridColumnsRight(&grid), 70 + 1 + 70 + 1 + 70 + 1);
    grid.verticalHeader()->show();
    EXPECT_GE(GetGridIndicatorWidth(&grid), ModuleGrid::IndicatorWidth);
    // "quantity" hides the Quantity column despite the different case, and the unknown name is
    // ignored. That leaves GoodsName and Amount, each 70 px plus one grid line.
    HideGridColumns(&grid, {QStringLiteral("quantity"), QStringLiteral("NoSuchField")});
    EXPECT_EQ(GetGridColumnsRight(&grid), GetGridIndicatorWidth(&grid) + 2 * 71);
}

// Finance fields follow the logged-in employee's right: hidden and masked without it,
// shown with it.
TEST_F(ModuleGridTest, FinanceFieldsFollowTheEmployeesRight)
{
    SetupModuleGrid(context, &grid, OrderModule, 2, true);
    // The blank after the first comma and the name without a field are both tolerated: Price is
    // still masked below and no call fails.
    const QString finance = QStringLiteral("Price, Amount,NoSuchField");
    for (bool canView : {false, true}) {
        SCOPED_TRACE(canView);
        context.State.CanViewFinanceFields = canView;
        // Finance columns follow CanViewFinanceFields, while the hidden Note stays hidden either
        // way.
        SetGridColumnsVisibility(context, module(), 2, &grid, QString(), true);
        EXPECT_EQ(column(QStringLiteral("Price")).visible, canView);
        EXPECT_EQ(column(QStringLiteral("Amount")).visible, canView);
        EXPECT_TRUE(column(QStringLiteral("Quantity")).visible);
        EXPECT_FALSE(column(QStringLiteral("Note")).visible);

        // Without the right, a finance field's display text becomes "******". Non-finance fields
        // such as Quantity keep their value.
        MaskDatasetFields(&ds, finance, context.State.CanViewFinanceFields);
        EXPECT_EQ(ds.FieldByName(u"Price").DisplayText(), canView ? QStringLiteral("0.5") : QStringLiteral("******"));
        EXPECT_EQ(ds.FieldByName(u"Quantity").DisplayText(), QStringLiteral("3"));
        // Masking the grid both hides the column and gives it the mask as its display format.
        MaskGridColumns(&grid, finance, context.State.CanViewFinanceFields);
        EXPECT_EQ(column(QStringLiteral("Amount")).visible, canView);
        EXPECT_EQ(column(QStringLiteral("Amount")).displayFormat, canView ? QString() : QStringLiteral("******"));
        EXPECT_EQ(grid.isColumnHidden(ds.FieldByName(u"Amount").Index()), !canView);
    }

    // Listed read-only columns go unless kept; listed editable ones stay.
    SetGridColumnsVisibility(context, module(), 2, &grid, QStringLiteral("Amount,GoodsName"), false);
    EXPECT_FALSE(column(QStringLiteral("Amount")).visible);
    EXPECT_TRUE(column(QStringLiteral("GoodsName")).visible);
    SetGridColumnsVisibility(context, module(), 2, &grid, QStringLiteral("Amount,GoodsName"), true);
    EXPECT_TRUE(column(QStringLiteral("Amount")).visible);
    // A column of another table's field is not a field of this table: hidden.
    SetGridColumnsVisibility(context, module(), 1, &grid, QString(), true);
    for (const TColumnEh &c : grid.columns())
        EXPECT_FALSE(c.visible) << c.fieldName.toStdString();
}

TEST_F(ModuleGridTest, OrderDetailColumnsGetFunctionKeyCaptions)
{
    SetupModuleGrid(context, &grid, OrderModule, 2, true);
    // Quantity, Price and Amount match the module's quantity, price and amount fields and get F2,
    // F3 and F8. GoodsName matches none and keeps its title.
    EXPECT_TRUE(AssignGridFunctionKeys(context, &grid, module()));
    EXPECT_TRUE(AssignGridFunctionKeys(context, &grid, module())); // never twice
    // On a two-level title the key is appended to the end of the whole caption, after the lower
    // level.
    EXPECT_EQ(grid.columnTitle(col(QStringLiteral("Quantity"))), QStringLiteral("Goods|Qty (F2)"));
    EXPECT_EQ(grid.columnTitle(col(QStringLiteral("Price"))), QStringLiteral("Price (F3)"));
    EXPECT_EQ(grid.columnTitle(col(QStringLiteral("Amount"))), QStringLiteral("Amount (F8)"));
    EXPECT_EQ(grid.columnTitle(col(QStringLiteral("GoodsName"))), QStringLiteral("Goods|Name"));

    // An empty field name finds no column and returns false.
    EXPECT_FALSE(AddKeyToColumnCaption(&grid, QString(), QStringLiteral("F5")));
    // The suffix is appended exactly as given, including its leading blank.
    EXPECT_TRUE(AddKeyToColumnCaption(&grid, QStringLiteral("GoodsName"), QStringLiteral(" (F11)")));
    EXPECT_EQ(grid.columnTitle(col(QStringLiteral("GoodsName"))), QStringLiteral("Goods|Name (F11)"));
    // This caption has no blank before "(F7)", to show that the search below still finds the
    // column.
    grid.column(col(QStringLiteral("CustomerName"))).title = QStringLiteral("Customer(F7)");

    // The shortcut handler finds the column by its caption, blank or no blank before the key.
    grid.show();
    const struct {
        const char *key;
        bool found;
        const char *field;
    } keys[] = {{"F3", true, "Price"}, {"F7", true, "CustomerName"}, {"F2", true, "Quantity"},
                {"F4", false, ""},     {"", false, ""}};
    for (const auto &k : keys) {
        SCOPED_TRACE(k.key);
        EXPECT_EQ(FocusColumnByKeyCaption(&grid, QLatin1String(k.key)), k.found);
        if (k.found) {
            EXPECT_EQ(grid.currentIndex().column(), ds.FieldByName(QLatin1String(k.field)).Index());
        }
    }
    // Selecting by field name moves the current cell to that field's model column and fails for an
    // unknown field.
    EXPECT_TRUE(SelectGridColumnByField(&grid, QStringLiteral("DeliveryDate")));
    EXPECT_EQ(grid.currentIndex().column(), ds.FieldByName(u"DeliveryDate").Index());
    EXPECT_FALSE(SelectGridColumnByField(&grid, QStringLiteral("NoSuchField")));
}

TEST_F(ModuleGridTest, FunctionKeyRulesFollowTheDetailKind)
{
    // An invoice detail: no quantity column, an "InvoiceTypeName" column.
    TModuleClass &m = *md().Modules.GetModuleByNo(OrderModule);
    // These names link the module's account fields to the detail fields. GoodsName stands in the
    // payment-amount role here.
    m.AccountNoField = QStringLiteral("AccountNo");
    m.AccountPaymentAmountField = QStringLiteral("GoodsName");
    m.AccountPaymentHandlerNoField = QStringLiteral("HandlerNo");
    // The column is titled "Invoice type" but its field is GoodsName, so there is no
    // InvoiceTypeName field and the captions stay as set.
    grid.setColumns({MakeGridColumn(QStringLiteral("GoodsName"), QStringLiteral("Invoice type"), 60),
                     MakeGridColumn(QStringLiteral("Note"), QStringLiteral("Note"), 60)});
    // Rule 3 needs an InvoiceTypeName column; there is none yet and no rule matches.
    AssignGridFunctionKeys(context, &grid, m);
    EXPECT_EQ(grid.columnTitles(), QStringList({QStringLiteral("Invoice type"), QStringLiteral("Note")}));

    // The account rule: the detail field referring to the account key, then the payment
    // amount, then the field referring to the handler key.
    md().Fields.GetModuleField(OrderModule, 2, QStringLiteral("Note"))->KeyFieldName = QStringLiteral("AccountNo");
    md().Fields.GetModuleField(OrderModule, 2, QStringLiteral("CustomerName"))->KeyFieldName = QStringLiteral("HandlerNo");
    grid.setColumns({MakeGridColumn(QStringLiteral("GoodsName"), QStringLiteral("Paid"), 60),
                     MakeGridColumn(QStringLiteral("Note"), QStringLiteral("Account"), 60),
                     MakeGridColumn(QStringLiteral("CustomerName"), QStringLiteral("Handler"), 60)});
    AssignGridFunctionKeys(context, &grid, m);
    EXPECT_EQ(grid.columnTitles(), QStringList({QStringLiteral("Paid (F3)"), QStringLiteral("Account (F2)"),
                                                QStringLiteral("Handler (F5)")}));

    // The data set is reopened with an InvoiceTypeName field, which selects the invoice rule: F2
    // for the type and F5 for the number.
    ds.Close();
    defineFields(ds, {{"InvoiceTypeName", TFieldType::WideString}, {"InvoiceNo", TFieldType::WideString}});
    grid.setColumns({MakeGridColumn(QStringLiteral("InvoiceTypeName"), QStringLiteral("Type"), 60),
                     MakeGridColumn(QStringLiteral("InvoiceNo"), QStringLiteral("No"), 60)});
    AssignGridFunctionKeys(context, &grid, m);
    EXPECT_EQ(grid.columnTitles(), QStringList({QStringLiteral("Type (F2)"), QStringLiteral("No (F5)")}));
}

// A click on a title cycles its marker ascending, descending, none, and the data set
// follows; several columns sort in the order they were marked.
TEST_F(ModuleGridTest, SortMarkersSortTheDataSet)
{
    const QStringList loaded = {QStringLiteral("bolt"), QStringLiteral("nut"), QStringLiteral("washer")};
    SetupModuleGrid(context, &grid, OrderModule, 2, true);
    grid.show();
    int scrolls = 0;
    // The counter shows how many times the data set reports a scroll while the title clicks sort
    // it.
    ds.AfterScroll = [&scrolls](TClientDataSet &) { ++scrolls; };
    EXPECT_FALSE(SortDataSetByGridMarkers(&grid)); // no markers: nothing sorted
    EXPECT_EQ(gridOrder(), loaded);

    const struct {
        TSortMarker marker;
        QStringList order;
    } clicks[] = {
        {TSortMarker::Asc, {QStringLiteral("nut"), QStringLiteral("washer"), QStringLiteral("bolt")}},
        {TSortMarker::Desc, {QStringLiteral("bolt"), QStringLiteral("washer"), QStringLiteral("nut")}},
        {TSortMarker::None, loaded},
    };
    for (const auto &c : clicks) {
        SCOPED_TRACE(int(c.marker));
        clickTitle(QStringLiteral("Quantity"));
        EXPECT_EQ(column(QStringLiteral("Quantity")).sortMarker, c.marker);
        EXPECT_EQ(gridOrder(), c.order);
    }
    EXPECT_EQ(scrolls, 2);

    // A plain click marks one column alone; a kept marking adds the next column after it.
    ds.First(); // "bolt" in the loaded order
    ds.Edit();
    ds.FieldByName(u"Quantity").SetAsInteger(2);
    ds.Post();
    // Quantity is marked ascending alone. Two kept toggles on GoodsName make it descending after
    // Quantity, so nut (1) comes first and then washer before bolt among the quantities of 2.
    grid.toggleSortMarker(col(QStringLiteral("Quantity")), false);
    grid.toggleSortMarker(col(QStringLiteral("GoodsName")), true);
    grid.toggleSortMarker(col(QStringLiteral("GoodsName")), true);
    EXPECT_EQ(grid.sortMarkedColumns(), QList<int>({col(QStringLiteral("Quantity")), col(QStringLiteral("GoodsName"))}));
    EXPECT_EQ(gridOrder(), QStringList({QStringLiteral("nut"), QStringLiteral("washer"), QStringLiteral("bolt")}));
    // A plain click on Price drops the earlier markers and sorts by price ascending: washer 0.1,
    // nut 0.2, bolt 0.5.
    clickTitle(QStringLiteral("Price")); // a plain click: Price alone
    EXPECT_EQ(grid.sortMarkedColumns(), QList<int>({col(QStringLiteral("Price"))}));
    EXPECT_EQ(gridOrder(), QStringList({QStringLiteral("washer"), QStringLiteral("nut"), QStringLiteral("bolt")}));

    // A closed data set is not sorted.
    ds.Close();
    EXPECT_FALSE(SortDataSetByGridMarkers(&grid));
}

// Hit tests on a title row of two levels: both levels of a column give its field; the
// rows, the indicator and the space right of the columns give none.
TEST_F(ModuleGridTest, TitleRowHitTestAtTwoLevelTitles)
{
    SetupModuleGrid(context, &grid, OrderModule, 2, true);
    grid.show();
    const TGridTitleHeader *h = grid.titleHeader();
    ASSERT_EQ(h->levelCount(), 2);
    // The band is the header's rectangle in grid coordinates. xOf adds its left edge to a
    // section's position, so every test point is in grid coordinates.
    const QRect band = h->geometry();
    auto xOf = [&](const QString &name, int dx) {
        const int logical = grid.fieldIndexOfColumn(col(name));
        return band.left() + h->sectionViewportPosition(logical) + dx;
    };
    // Half a level height below the band's top lies in the upper level, the level shared by
    // "Goods|Name" and "Goods|Qty".
    const int upper = band.top() + h->levelHeight() / 2;
    const int lower = band.bottom() - 2;
    const struct {
        const char *name;
        QPoint at;
        bool found;
        const char *field;
    } cases[] = {
        {"upper level over the first column", {xOf(QStringLiteral("GoodsName"), 5), upper}, true, "GoodsName"},
        {"upper level over the second column", {xOf(QStringLiteral("Quantity"), 5), upper}, true, "Quantity"},
        {"lower level", {xOf(QStringLiteral("Quantity"), 5), lower}, true, "Quantity"},
        {"a one-level title", {xOf(QStringLiteral("Price"), 5), upper}, true, "Price"},
        {"on the top edge", {xOf(QStringLiteral("Price"), 5), band.top()}, false, ""},
        {"in the rows", {xOf(QStringLiteral("Price"), 5), band.bottom() + 10}, false, ""},
        {"over the indicator", {band.left() - 3, upper}, false, ""},
        {"right of the columns", {band.left() + h->length() + 20, upper}, false, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The field starts as "stale" so that each miss also shows the call clearing it to an
        // empty name.
        QString field = QStringLiteral("stale");
        EXPECT_EQ(GetGridTitleFieldAt(&grid, c.at, field), c.found);
        EXPECT_EQ(field, QLatin1String(c.field));
    }

    // Scrolled to the right, a point gives the column now under it.
    grid.resize(200, 300);
    grid.horizontalScrollBar()->setValue(grid.horizontalScrollBar()->maximum());
    const int logical = h->logicalIndexAt(h->width() / 2);
    QString field;
    EXPECT_TRUE(GetGridTitleFieldAt(&grid, {band.left() + h->width() / 2, upper}, field));
    EXPECT_EQ(field, ds.Fields(logical).FieldName());
}

// Edit buttons: a date column opens the calendar for itself, a pop-up field runs the given
// handler, the storage-location entry goes to its seam.
TEST_F(ModuleGridTest, EditButtonsOpenTheCalendarAndTheHandlers)
{
    QList<int> picked;
    // The handler receives the grid column of the pop-up field whose button was clicked.
    AddGridColumnsFromModule(context, &grid, OrderModule, 2, true,
                             [&picked](TDBGridEh *, int column) { picked << column; });
    int storage = -1;
    // Setting handled tells the grid that the seam dealt with the click.
    GridSeams().StorageLocationCodeQuantityEditButtonClick = [&storage](TDBGridEh *, int column, bool &handled) {
        storage = column;
        handled = true;
    };
    grid.show();
    EXPECT_TRUE(column(QStringLiteral("DeliveryDate")).editButton);
    EXPECT_TRUE(column(QStringLiteral("StorageLocation")).editButton); // read-only field, still a button
    EXPECT_FALSE(column(QStringLiteral("Amount")).editButton);
    EXPECT_FALSE(column(QStringLiteral("GoodsName")).editButton);

    // Any calendar left open earlier is hidden, so the visibility check below reflects this click
    // only.
    if (auto *picker = DateCalendarPickerForm(false))
        picker->hide();
    // Clicking the button on the second row makes it current, which is record number 2 since
    // record numbers start at 1.
    clickCellButton(QStringLiteral("DeliveryDate"), 1);
    TfrmDateCalendarPicker *picker = DateCalendarPickerForm(false);
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(picker->isVisible());
    EXPECT_EQ(picker->InputControl, &grid);
    EXPECT_EQ(ds.RecNo(), 2);
    // The day object carries its date in its hint. DayOnClick writes that date into the current
    // record's DeliveryDate, here the "nut" row.
    QObject day;
    SetHint(&day, QStringLiteral("2024-05-15"));
    picker->DayOnClick(&day);
    EXPECT_EQ(DateToYMDText(ds.FieldByName(u"DeliveryDate").AsDateTime()), QStringLiteral("2024-05-15"));
    EXPECT_EQ(ds.FieldByName(u"GoodsName").AsString(), QStringLiteral("nut"));

    clickCellButton(QStringLiteral("CustomerName"), 0);
    EXPECT_EQ(picked, QList<int>({col(QStringLiteral("CustomerName"))}));
    clickCellButton(QStringLiteral("StorageLocation"), 2);
    EXPECT_EQ(storage, col(QStringLiteral("StorageLocation")));

    // Without a handler a pop-up field has no button; in a grid that is not editable the
    // calendar does not open on a read-only date column.
    SetupModuleGrid(context, &grid, OrderModule, 2, false);
    EXPECT_FALSE(column(QStringLiteral("CustomerName")).editButton);
    EXPECT_FALSE(column(QStringLiteral("DeliveryDate")).editButton);
}

TEST_F(ModuleGridTest, SelectAllAndUnselectAllSetTheTaggedColumnsField)
{
    ds.Close();
    defineFields(ds, {{"Selected", TFieldType::Boolean}, {"Name", TFieldType::WideString}});
    // The rows start unselected, null and selected, so select-all must also turn a null value into
    // true.
    appendRows(ds, {{false, QStringLiteral("a")}, {QVariant(), QStringLiteral("b")}, {true, QStringLiteral("c")}});
    grid.setColumns({MakeGridColumn(QStringLiteral("Name"), QStringLiteral("Name"), 60),
                     MakeGridColumn(QStringLiteral("Selected"), QStringLiteral("Selected"), 60)});
    QObject item;
    // The tag ties the item to grid column 1, the Selected column, which the select-all handlers
    // read from the item.
    SetGridColumnTag(&item, &grid, 1);
    auto selected = [&] {
        QList<bool> out;
        // Record numbers start at 1, so the loop runs from 1 up to RecordCount.
        for (int r = 1; r <= ds.RecordCount(); ++r) {
            ds.SetRecNo(r);
            out << ds.FieldByName(u"Selected").AsBoolean();
        }
        return out;
    };
    TGeneralDBGridObject::DBGridColumn_SelectAllRecord(&item);
    EXPECT_EQ(selected(), QList<bool>({true, true, true}));
    TGeneralDBGridObject::DBGridColumn_UnSelectAllRecord(&item);
    EXPECT_EQ(selected(), QList<bool>({false, false, false}));
    QObject untagged;
    TGeneralDBGridObject::DBGridColumn_SelectAllRecord(&untagged); // no column: nothing
    EXPECT_EQ(selected(), QList<bool>({false, false, false}));
}
