// The cross table of a report grid: which grid layouts offer one and which field fills its
// cells, the table itself (keys in the order they first appear, the "合计" row and column,
// texts that are no number counting 0, rows repeating a key pair adding up), an empty data
// set leaving the grid's titles and size, and the shared dialog that shows it.
#include "metadata/core/moduleclass.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/datasetmodel.h"
#include "platform/dataset/field.h"
#include "platform/widgets/datasource.h"
#include "platform/widgets/dbgrideh.h"
#include "reports/crosstable.h"
#include "reports/reportservices.h"
#include "reports/showtableform.h"
#include "shell/appcontext.h"
#include "tests/shell/mainwindowfixture.h"

#include <QDir>
#include <QHeaderView>
#include <QTableView>
#include <QTimer>

namespace {

// One input row for MakeRows: left fills CustomerName (the table's row key), top fills GoodsName
// (its column key), value fills Quantity.
struct TRow {
    const char *left;
    const char *top;
    const char *value;
};

// Rows of two text keys and a value. The value field is a currency field unless the value
// texts are not all numbers.
std::unique_ptr<TClientDataSet> MakeRows(std::initializer_list<TRow> rows, bool textValues = false)
{
    auto ds = std::make_unique<TClientDataSet>();
    ds->FieldDefs().Add(QStringLiteral("CustomerName"), TFieldType::WideString, 40);
    ds->FieldDefs().Add(QStringLiteral("GoodsName"), TFieldType::WideString, 40);
    // Currency would not hold texts such as "5件" or "abc", so callers that need them pass
    // textValues and get a WideString Quantity instead.
    ds->FieldDefs().Add(QStringLiteral("Quantity"),
                        textValues ? TFieldType::WideString : TFieldType::Currency, 40);
    ds->FieldDefs().Add(QStringLiteral("ColorName"), TFieldType::WideString, 40);
    ds->CreateDataSet();
    int n = 0;
    for (const TRow &r : rows) {
        ds->Append();
        ds->FieldByName(QStringLiteral("CustomerName")).SetAsString(QString::fromUtf8(r.left));
        ds->FieldByName(QStringLiteral("GoodsName")).SetAsString(QString::fromUtf8(r.top));
        // A null value skips the setter, so Quantity stays empty; the B/Y row with nullptr below
        // ends up as an empty cell.
        if (r.value)
            ds->FieldByName(QStringLiteral("Quantity")).SetAsString(QString::fromUtf8(r.value));
        // ColorName numbers the rows 1, 2, 3, … so two rows with the same customer and goods still
        // differ in a key the table does not show.
        ds->FieldByName(QStringLiteral("ColorName")).SetAsString(QString::number(++n));
        ds->Post();
    }
    // Leaves the cursor on the first record; the cursor test moves it to record 2 itself before
    // filling.
    ds->First();
    return ds;
}

// The grid's cells row by row, column 0 first.
std::vector<QStringList> Cells(const TCrossTableModel &grid)
{
    // Cells is indexed column first, then row, so row 0 here is the title row and column 0 holds
    // the row keys, as every expected table shows.
    std::vector<QStringList> rows;
    for (int r = 0; r < grid.RowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < grid.ColCount(); ++c)
            row << grid.Cells(c, r);
        rows.push_back(row);
    }
    return rows;
}

// Puts one grid row per line with cells split by '|', so a failed comparison prints the whole
// table.
std::string Dump(const std::vector<QStringList> &rows)
{
    QString text;
    for (const QStringList &r : rows)
        text += r.join(u'|') + u'\n';
    return text.toStdString();
}

void Fill(TClientDataSet &ds, TCrossTableModel &grid)
{
    // Every test fills the table with CustomerName down the side, GoodsName across the top and
    // Quantity in the cells.
    FillCrossTable(ds, grid, QStringLiteral("CustomerName"), QStringLiteral("GoodsName"),
                   QStringLiteral("Quantity"), true);
}

TEST(CrossTable, RowsAndColumnsInTheOrderTheKeysFirstAppearWithTotals)
{
    auto ds = MakeRows({{"A", "X", "5"}, {"A", "Y", "7"}, {"B", "X", "1"}});
    TCrossTableModel grid;
    Fill(*ds, grid);
    // A/X 5 plus A/Y 7 gives A's total 12. X's column total is 5 + 1 = 6, and the corner is 12 + 1
    // = 13. B never meets Y, so that cell is empty rather than 0.
    const std::vector<QStringList> expected{
        {"", "X", "Y", "合计"},
        {"A", "5", "7", "12"},
        {"B", "1", "", "1"},
        {"合计", "6", "7", "13"},
    };
    EXPECT_EQ(Cells(grid), expected) << Dump(Cells(grid));

    // Keys keep the order they first come in, not their sort order.
    auto later =
        MakeRows({{"Zhang", "Tee", "2"}, {"Li", "Coat", "3"}, {"Zhang", "Coat", "4"}, {"Li", "Tee", "1"}});
    // The same grid is filled again, and the new data replaces the first table completely.
    Fill(*later, grid);
    // Zhang comes first and Tee comes first, so they lead even though Li and Coat sort earlier.
    // Zhang is 2 + 4 = 6 and Li is 1 + 3 = 4. Tee is 2 + 1 = 3, Coat is 3 + 4 = 7, and the corner
    // is 10.
    const std::vector<QStringList> unsorted{
        {"", "Tee", "Coat", "合计"},
        {"Zhang", "2", "4", "6"},
        {"Li", "1", "3", "4"},
        {"合计", "3", "7", "10"},
    };
    EXPECT_EQ(Cells(grid), unsorted) << Dump(Cells(grid));
}

TEST(CrossTable, TheCursorStaysAndNoScrollIsHeard)
{
    auto ds = MakeRows({{"A", "X", "5"}, {"A", "Y", "7"}, {"B", "X", "1"}});
    // The cursor is moved before AfterScroll is hooked, so the counter sees only scrolls that Fill
    // causes.
    ds->SetRecNo(2);
    int scrolls = 0;
    ds->AfterScroll = [&](TClientDataSet &) { ++scrolls; };
    TCrossTableModel grid;
    Fill(*ds, grid);
    EXPECT_EQ(ds->RecNo(), 2);
    EXPECT_EQ(scrolls, 0);
}

TEST(CrossTable, TextsThatAreNoNumberCountZeroInTheTotals)
{
    // The true argument makes Quantity a text field, so "5件" and "1.25" can be stored as written,
    // and the B/Y value stays unset.
    auto ds = MakeRows({{"A", "X", "5件"}, {"A", "Y", "7"}, {"B", "X", "1.25"}, {"B", "Y", nullptr}}, true);
    TCrossTableModel grid;
    Fill(*ds, grid);
    // "5件" is shown as it is but adds 0. A's total is 0 + 7 = 7, X's total is 0 + 1.25 = 1.25, and
    // the corner is 7 + 1.25 = 8.25.
    const std::vector<QStringList> expected{
        {"", "X", "Y", "合计"},
        {"A", "5件", "7", "7"},
        {"B", "1.25", "", "1.25"},
        {"合计", "1.25", "7", "8.25"},
    };
    EXPECT_EQ(Cells(grid), expected) << Dump(Cells(grid));
}

// Rows that differ only in a key the table does not show (here the colour) meet the same
// cell: the cell holds their sum, so the table's totals agree with the grid's footer.
TEST(CrossTable, RowsRepeatingAKeyPairAddUp)
{
    // A/X meets 5, 2.5 and 1 (the last one after other pairs in between), giving 8.5. A/Y meets
    // "abc" (0) and 3, giving 3. X's total is 8.5 + 1.5 = 10, and the corner is 11.5 + 1.5 = 13.
    auto ds = MakeRows({{"A", "X", "5"},
                        {"A", "X", "2.5"},
                        {"A", "Y", "abc"},
                        {"A", "Y", "3"},
                        {"B", "X", "1.50"},
                        {"A", "X", "1"}},
                       true);
    TCrossTableModel grid;
    Fill(*ds, grid);
    const std::vector<QStringList> expected{
        {"", "X", "Y", "合计"},
        {"A", "8.5", "3", "11.5"},
        // A pair met once keeps its text as it is.
        {"B", "1.50", "", "1.5"},
        {"合计", "10", "3", "13"},
    };
    EXPECT_EQ(Cells(grid), expected) << Dump(Cells(grid));
}

TEST(CrossTable, AnEmptyDataSetEmptiesTheCellsAndKeepsTheTitlesAndTheSize)
{
    auto ds = MakeRows({{"A", "X", "5"}, {"A", "Y", "7"}, {"B", "X", "1"}});
    TCrossTableModel grid;
    Fill(*ds, grid);
    auto empty = MakeRows({});
    // The 3×3 table from the first fill keeps its titles X, Y and 合计 and its size. Every body cell
    // is blanked, including the row keys and the 合计 row title.
    Fill(*empty, grid);
    const std::vector<QStringList> expected{
        {"", "X", "Y", "合计"},
        {"", "", "", ""},
        {"", "", "", ""},
        {"", "", "", ""},
    };
    EXPECT_EQ(Cells(grid), expected) << Dump(Cells(grid));

    // A filled table after the empty one starts from one cell again.
    auto one = MakeRows({{"C", "Z", "4"}});
    // One customer and one goods give a 3×3 grid, so the size is taken from the new data and not
    // from the blanked table.
    Fill(*one, grid);
    const std::vector<QStringList> single{{"", "Z", "合计"}, {"C", "4", "4"}, {"合计", "4", "4"}};
    EXPECT_EQ(Cells(grid), single) << Dump(Cells(grid));
}

TEST(CrossTable, TheViewShowsKeysAsTitlesAndCentredEditableCells)
{
    auto ds = MakeRows({{"A", "X", "5"}, {"A", "Y", "7"}, {"B", "X", "1"}});
    TCrossTableModel grid;
    Fill(*ds, grid);
    // The Qt model counts leave out the title row and the key column, so the 4×4 Cells grid is 3×3
    // here. Model column c is Cells column c+1, and model row r is Cells row r+1.
    ASSERT_EQ(grid.rowCount(), 3);
    ASSERT_EQ(grid.columnCount(), 3);
    EXPECT_EQ(grid.headerData(0, Qt::Horizontal).toString(), QStringLiteral("X"));
    EXPECT_EQ(grid.headerData(2, Qt::Horizontal).toString(), QStringLiteral("合计"));
    EXPECT_EQ(grid.headerData(1, Qt::Vertical).toString(), QStringLiteral("B"));
    // Model row 0, column 1 is customer A under goods Y, which is Cells(2, 1).
    const QModelIndex yOfA = grid.index(0, 1);
    EXPECT_EQ(grid.data(yOfA).toString(), QStringLiteral("7"));
    EXPECT_EQ(grid.data(yOfA, Qt::TextAlignmentRole).value<Qt::Alignment>(), Qt::Alignment(Qt::AlignCenter));
    EXPECT_TRUE(grid.flags(yOfA) & Qt::ItemIsEditable);
    // An edit through the Qt model is written into the same cell that Cells reads.
    EXPECT_TRUE(grid.setData(yOfA, QStringLiteral("8")));
    EXPECT_EQ(grid.Cells(2, 1), QStringLiteral("8"));
}

// ---- which grid layouts offer a table ------------------------------------------------------

struct CrossTableFieldsTest : TWithApp, ::testing::Test {
    // Builds module 30001 with five fields in table 1. Quantity and Amount are sum fields, and the
    // other three can serve as keys. The data set mirrors them (sum fields as Currency), adds
    // "Other", which has no module field, and posts one empty row so the grid has a row 0 for the
    // current cell.
    void SetUp() override
    {
        env = std::make_unique<TShellTestContext>();
        TModuleMetadata &md = env->context.Metadata;
        module = &AddModule(md, 30001, QStringLiteral("frmReportSaleOrder"), QStringLiteral("Report"),
                            QStringLiteral("销售报表"));
        int serial = 0;
        const struct {
            const char *name;
            const char *caption;
            bool sum;
        } fields[] = {
            {"CustomerName", "客户", false}, {"GoodsName", "商品", false}, {"ColorName", "颜色", false},
            {"Quantity", "数量", true},      {"Amount", "金额", true},
        };
        for (const auto &f : fields) {
            TModuleFieldClass *field =
                md.Fields.AppendModuleField(module->ModuleNo, 1, QString::fromUtf8(f.name), serial);
            field->FieldCaption = QString::fromUtf8(f.caption);
            field->SumFlag = f.sum;
            field->VisibleFlag = true;
        }
        md.Fields.CreateHash();
        rows = std::make_unique<TClientDataSet>();
        for (const auto &f : fields)
            rows->FieldDefs().Add(QString::fromUtf8(f.name),
                                  f.sum ? TFieldType::Currency : TFieldType::WideString, 20);
        rows->FieldDefs().Add(QStringLiteral("Other"), TFieldType::WideString, 20);
        rows->CreateDataSet();
        rows->Append();
        rows->Post();
        source.setDataSet(rows.get());
        grid.setDataSource(&source);
    }

    // The grid shows the named columns (all fields have one; the others are hidden) with
    // the named one current.
    bool Layout(const QStringList &visible, const QString &current)
    {
        // One grid column per data set field, in field order, shown only when it is in visible.
        QList<TColumnEh> columns;
        for (const QString &name : rows->FieldNames()) {
            TColumnEh c = MakeGridColumn(name, name, 60);
            c.visible = visible.contains(name);
            columns << c;
        }
        grid.setColumns(columns);
        // An empty current name leaves the current cell as it is.
        if (!current.isEmpty())
            grid.setCurrentIndex(grid.dataModel()->index(0, rows->FieldByName(current).Index()));
        // Cleared so each case sees only what this call writes.
        rowKey.clear();
        columnKey.clear();
        value.clear();
        caption.clear();
        // The 1 is the same number the fields were appended under.
        return GetCrossTableFields(env->context, *module, 1, grid, rowKey, columnKey, value, caption);
    }

    std::unique_ptr<TShellTestContext> env;
    TModuleClass *module = nullptr;
    std::unique_ptr<TClientDataSet> rows;
    TDataSource source;
    TDBGridEh grid;
    QString rowKey, columnKey, value, caption;
};

TEST_F(CrossTableFieldsTest, TwoVisibleKeysAndASumColumnMakeALayout)
{
    // The rules shown are these. The layout needs exactly two visible key columns that are module
    // fields (hidden ones and Other do not count) and at least one visible sum column. The first
    // key is the row key and the second the column key. A current sum column gives the value, and
    // otherwise the first visible sum column does.
    const struct {
        const char *name;
        QStringList visible;
        const char *current;
        bool found;
        const char *value;
        const char *caption;
    } cases[] = {
        {"the selected sum column gives the values",
         {"CustomerName", "GoodsName", "Quantity", "Amount"},
         "Amount",
         true,
         "Amount",
         "金额"},
        {"a selected key column leaves the first sum column",
         {"CustomerName", "GoodsName", "Quantity", "Amount"},
         "GoodsName",
         true,
         "Quantity",
         "数量"},
        {"a hidden third key does not count",
         {"CustomerName", "GoodsName", "Amount"},
         "ColorName",
         true,
         "Amount",
         "金额"},
        {"a column of no module field does not count",
         {"CustomerName", "GoodsName", "Other", "Quantity"},
         "Other",
         true,
         "Quantity",
         "数量"},
        {"three visible keys",
         {"CustomerName", "GoodsName", "ColorName", "Quantity"},
         "Quantity",
         false,
         "",
         ""},
        {"one visible key", {"CustomerName", "Quantity"}, "Quantity", false, "", ""},
        {"no key", {"Quantity", "Amount"}, "Quantity", false, "", ""},
        {"no sum column", {"CustomerName", "GoodsName"}, "GoodsName", false, "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Layout(c.visible, QString::fromUtf8(c.current)), c.found);
        if (!c.found)
            continue;
        EXPECT_EQ(rowKey, QStringLiteral("CustomerName"));
        EXPECT_EQ(columnKey, QStringLiteral("GoodsName"));
        EXPECT_EQ(value, QString::fromUtf8(c.value));
        EXPECT_EQ(caption, QString::fromUtf8(c.caption));
    }
}

TEST_F(CrossTableFieldsTest, AGridWithoutColumnsHasNoLayout)
{
    // A grid with no columns at all has no keys and no sum column.
    grid.setColumns({});
    EXPECT_FALSE(GetCrossTableFields(env->context, *module, 1, grid, rowKey, columnKey, value, caption));
}

// ---- the shared dialog ------------------------------------------------------------------------

struct ShowTableFormTest : TWithApp, ::testing::Test {
    // The form is shared, so it is freed both before and after each test; no test inherits one or
    // leaves one behind.
    void SetUp() override { FreeShowTableForm(); }
    void TearDown() override { FreeShowTableForm(); }
};

TEST_F(ShowTableFormTest, TheStartUpMakesItOnceAsAWindowOfTheMainWindow)
{
    TShellTestContext env;
    // Installing the report services sets context.CreateShowTableForm, which the next line calls
    // with no main window.
    InstallReportServices(env.context);
    ASSERT_TRUE(env.context.CreateShowTableForm);
    env.context.CreateShowTableForm(env.context); // no main window yet: a window of its own
    ASSERT_NE(ExistingShowTableForm(), nullptr);
    EXPECT_EQ(ExistingShowTableForm()->parentWidget(), nullptr);
    QWidget window;
    // With a window given, the existing form is its child, hidden, named frmShowTable and 794×372.
    CreateShowTableForm(&window);
    TfrmShowTable *form = ExistingShowTableForm();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->parentWidget(), &window);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->objectName(), QStringLiteral("frmShowTable"));
    EXPECT_EQ(form->size(), QSize(794, 372));
    // A second call returns the same form instead of making another one.
    CreateShowTableForm(&window);
    EXPECT_EQ(ExistingShowTableForm(), form);
}

TEST_F(ShowTableFormTest, ShowsTheTableModallyUnderTheValueCaption)
{
    // The 上海衣尚 row is 60 + 8 = 68 with 牛仔裤 empty. The 合计 row is T恤 60 + 2 = 62, 衬衫 8 + 45 = 53,
    // 牛仔裤 80, and 195 in all.
    auto ds = MakeRows({{"上海衣尚", "T恤", "60"},
                        {"上海衣尚", "衬衫", "8"},
                        {"北京优品", "牛仔裤", "80"},
                        {"北京优品", "衬衫", "45"},
                        {"杭州门店", "T恤", "2"}});
    QString title;
    std::vector<QStringList> seen;
    QStringList columnTitles;
    bool modal = false;
    // ShowCrossTable blocks in the dialog's modal loop, so the dialog is inspected from a
    // zero-delay timer that fires inside that loop. The results are checked only after the call
    // returns.
    QTimer::singleShot(0, [&] {
        TfrmShowTable *form = ExistingShowTableForm();
        ASSERT_NE(form, nullptr);
        modal = form->isVisible() && form->isModal();
        title = form->windowTitle();
        seen = Cells(*form->GridCells);
        for (int c = 0; c < form->GridCells->columnCount(); ++c)
            columnTitles << form->StringGrid1->model()->headerData(c, Qt::Horizontal).toString();
        // A picture of the dialog, for people to look at.
        const QByteArray root = qgetenv("TESMORA_BINARY_DIR");
        // The picture is saved only when the environment variable names a build directory.
        if (!root.isEmpty()) {
            const QString dir = QString::fromLocal8Bit(root) + QStringLiteral("/screenshots");
            QDir().mkpath(dir);
            EXPECT_TRUE(form->grab().save(dir + QStringLiteral("/cross_table.png")));
        }
        // Closing the dialog ends the modal loop; ShowCrossTable still returns true afterwards.
        form->reject();
    });
    EXPECT_TRUE(ShowCrossTable(*ds, QStringLiteral("CustomerName"), QStringLiteral("GoodsName"),
                               QStringLiteral("Quantity"), QStringLiteral("数量")));
    EXPECT_TRUE(modal);
    EXPECT_EQ(title, QStringLiteral("数量"));
    // Five rows: the title row, three customers in the order they first appear, and 合计.
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(seen[1], (QStringList{"上海衣尚", "60", "8", "", "68"}));
    EXPECT_EQ(seen[4], (QStringList{"合计", "62", "53", "80", "195"}));
    EXPECT_EQ(columnTitles, (QStringList{"T恤", "衬衫", "牛仔裤", "合计"}));
    // The dialog does not hold on to the caller's rows.
    EXPECT_EQ(ExistingShowTableForm()->TableData, nullptr);
}

} // namespace
