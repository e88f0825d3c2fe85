#include "platform/dataset/datasetmodel.h"
#include "platform/widgets/dbgrideh.h"
#include "platform/widgets/griddelegates.h"
#include "platform/widgets/gridfooter.h"
#include "platform/widgets/gridheader.h"
#include "tests/foundation/testdatasets.h"
#include "tests/platformwidgets/widgettesting.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QStandardItemModel>
#include <cstring>
#include <functional>
#include <utility>
#include <map>
#include <gtest/gtest.h>

namespace {

class GridTest : public TWithApp, public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApp();
        defineFields(ds, {{"GoodsName", TFieldType::WideString},
                          {"Price", TFieldType::Currency},
                          {"Qty", TFieldType::Integer},
                          {"Amount", TFieldType::Currency},
                          {"Audited", TFieldType::Boolean},
                          {"Note", TFieldType::WideString}});
        appendRows(ds, {{QStringLiteral("螺丝"), QStringLiteral("0.1"), 3, QStringLiteral("0.3"), true, QString()},
                        {QStringLiteral("螺母"), QStringLiteral("0.2"), 1, QStringLiteral("0.2"), false, QString()},
                        {QStringLiteral("垫片"), QVariant(), 2, QStringLiteral("0.7"), QVariant(), QString()}});
        ds.First();
        source.setDataSet(&ds);
        grid.resize(700, 300);
        grid.setDataSource(&source);
        grid.setColumns({
            MakeGridColumn(QStringLiteral("GoodsName"), QStringLiteral("商品名称"), 120),
            MakeGridColumn(QStringLiteral("Price"), QStringLiteral("商品金额|单价"), 80),
            MakeGridColumn(QStringLiteral("Qty"), QStringLiteral("商品金额|数量"), 80, TFooterValueType::Sum),
            MakeGridColumn(QStringLiteral("Amount"), QStringLiteral("商品金额|金额"), 80, TFooterValueType::Sum),
            MakeGridColumn(QStringLiteral("Audited"), QStringLiteral("审核"), 40, TFooterValueType::Count, 684),
        });
        grid.setFooterRowCount(1);
        grid.show();
    }
    TClientDataSet ds;
    TDataSource source;
    TDBGridEh grid;
};

} // namespace

TEST_F(GridTest, ColumnsFollowTheGridNotTheFields)
{
    EXPECT_EQ(grid.gridColumnCount(), 5);
    EXPECT_TRUE(grid.isColumnHidden(ds.FieldByName(u"Note").Index())); // no grid column
    QHeaderView *h = grid.horizontalHeader();
    for (int c = 0; c < grid.gridColumnCount(); ++c) {
        SCOPED_TRACE(c);
        const int field = grid.fieldIndexOfColumn(c);
        EXPECT_EQ(h->visualIndex(field), c);
        EXPECT_EQ(grid.columnWidth(field), grid.columns()[c].width);
    }
    EXPECT_EQ(grid.rowHeight(), 17);
    EXPECT_EQ(grid.verticalHeader()->model()->headerData(0, Qt::Vertical).toInt(), 1); // row numbers
}

// "商品金额|单价" and its neighbours share one upper cell; plain titles fill both levels.
TEST_F(GridTest, TitlesInTwoLevels)
{
    TGridTitleHeader *h = grid.titleHeader();
    EXPECT_EQ(h->levelCount(), 2);
    const int price = grid.fieldIndexOfColumn(1), qty = grid.fieldIndexOfColumn(2), amount = grid.fieldIndexOfColumn(3);
    const int name = grid.fieldIndexOfColumn(0);
    const QRect upper = h->cellRect(qty, 0);
    EXPECT_EQ(upper, h->cellRect(price, 0));
    EXPECT_EQ(upper, h->cellRect(amount, 0));
    EXPECT_EQ(upper.left(), h->sectionViewportPosition(price));
    EXPECT_EQ(upper.width(), 240);
    const QRect lower = h->cellRect(qty, 1);
    EXPECT_EQ(lower.left(), h->sectionViewportPosition(qty));
    EXPECT_EQ(lower.width(), 80);
    EXPECT_EQ(lower.top(), upper.bottom() + 1);
    const QRect whole = h->cellRect(name, 0);
    EXPECT_EQ(whole.top(), 0);
    EXPECT_EQ(whole.height(), h->height());
    EXPECT_EQ(whole.width(), 120);
    // Column titles are readable and writable as a list (the form translation uses it).
    EXPECT_EQ(grid.columnTitles().value(1), QStringLiteral("商品金额|单价"));
}

TEST_F(GridTest, FooterSumsAndCounts)
{
    EXPECT_EQ(grid.footerText(2), QStringLiteral("6"));
    EXPECT_EQ(grid.footerText(3), QStringLiteral("1.2")); // exact money: 0.3 + 0.2 + 0.7
    EXPECT_EQ(grid.footerText(4), QStringLiteral("3"));
    EXPECT_TRUE(grid.footerText(0).isEmpty());
    EXPECT_TRUE(grid.footer()->isVisible());
    // A changed value changes the sum.
    ds.Edit();
    ds.FieldByName(u"Qty").SetAsInteger(13);
    ds.Post();
    EXPECT_EQ(grid.footerText(2), QStringLiteral("16"));
    // The footer lies right under the rows, as wide as the header.
    EXPECT_EQ(grid.footer()->geometry().top(), grid.viewport()->geometry().bottom() + 1);
    EXPECT_EQ(grid.footer()->width(), grid.horizontalHeader()->width());
}

// Without an alignment of its own a column aligns by type (numbers right, text left, in
// the cells and the footer); a column that asks for one gets it in both.
TEST_F(GridTest, ColumnsAlignByTypeUnlessTheyAskOtherwise)
{
    const auto cellOf = [&](int column) {
        const QVariant a = grid.model()->index(0, grid.fieldIndexOfColumn(column)).data(Qt::TextAlignmentRole);
        return a.isValid() ? Qt::Alignment(a.toInt()) & Qt::AlignHorizontal_Mask : Qt::AlignLeft;
    };
    const auto footerOf = [&](int column) { return grid.footer()->alignmentOf(grid.fieldIndexOfColumn(column)); };
    EXPECT_EQ(cellOf(0), Qt::AlignLeft);
    EXPECT_EQ(cellOf(2), Qt::AlignRight);
    EXPECT_EQ(footerOf(2), Qt::AlignRight);
    grid.column(2).alignment = Qt::AlignHCenter;
    grid.column(0).alignment = Qt::AlignRight;
    grid.applyColumns();
    EXPECT_EQ(cellOf(2), Qt::AlignHCenter);
    EXPECT_EQ(footerOf(2), Qt::AlignHCenter);
    EXPECT_EQ(cellOf(0), Qt::AlignRight);
    EXPECT_EQ(cellOf(3), Qt::AlignRight); // the other number column keeps its own
}

TEST_F(GridTest, GridAndCursorFollowEachOther)
{
    EXPECT_EQ(grid.currentIndex().row(), 0);
    ds.Next();
    ds.Next();
    EXPECT_EQ(grid.currentIndex().row(), 2);
    grid.setCurrentIndex(grid.model()->index(1, grid.fieldIndexOfColumn(0)));
    EXPECT_EQ(ds.RecNo(), 2);
}

TEST_F(GridTest, ImageAndEditButtonColumns)
{
    TImageCellDelegate images(684);
    struct Case {
        QVariant value;
        int icon;
    } cases[] = {{true, 684}, {false, -1}, {QVariant(), -1}, {28, 28}, {5000, -1}, {QStringLiteral("x"), -1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value.toString().toStdString());
        EXPECT_EQ(images.iconFor(c.value), c.icon);
    }

    QList<TColumnEh> columns = grid.columns();
    columns[0].editButton = true;
    grid.setColumns(columns);
    int pressed = -1;
    QObject::connect(&grid, &TDBGridEh::editButtonClicked, [&pressed](int c) { pressed = c; });
    const QRect cell = grid.visualRect(grid.model()->index(2, grid.fieldIndexOfColumn(0)));
    const QPoint onButton = TEditButtonDelegate::buttonRect(cell).center();
    QMouseEvent press(QEvent::MouseButtonPress, onButton, grid.viewport()->mapToGlobal(onButton), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, onButton, grid.viewport()->mapToGlobal(onButton), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(grid.viewport(), &press);
    QCoreApplication::sendEvent(grid.viewport(), &release);
    EXPECT_EQ(pressed, 0);
    EXPECT_EQ(ds.RecNo(), 3); // the button's row became current

    // A grid whose buttons only edit: a read-only grid neither shows nor presses them.
    grid.setEditButtonsOnlyWhileEditable(true);
    struct ReadOnlyCase {
        bool readOnly;
        int pressed;
    } readOnlyCases[] = {{true, -1}, {false, 0}};
    for (const ReadOnlyCase &c : readOnlyCases) {
        SCOPED_TRACE(c.readOnly);
        grid.setReadOnly(c.readOnly);
        EXPECT_EQ(grid.editButtonsHidden(), c.readOnly);
        pressed = -1;
        QCoreApplication::sendEvent(grid.viewport(), &press);
        QCoreApplication::sendEvent(grid.viewport(), &release);
        EXPECT_EQ(pressed, c.pressed);
    }
    grid.setEditButtonsOnlyWhileEditable(false);
    grid.setReadOnly(true);
    EXPECT_FALSE(grid.editButtonsHidden());
}

namespace {

// A left click on a row of the grid's first column, with the modifiers held.
void clickRow(TDBGridEh &grid, int row, Qt::KeyboardModifiers modifiers)
{
    const QPoint at = grid.visualRect(grid.model()->index(row, grid.fieldIndexOfColumn(0))).center();
    QMouseEvent press(QEvent::MouseButtonPress, at, grid.viewport()->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      modifiers);
    QMouseEvent release(QEvent::MouseButtonRelease, at, grid.viewport()->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, modifiers);
    QCoreApplication::sendEvent(grid.viewport(), &press);
    QCoreApplication::sendEvent(grid.viewport(), &release);
}

// The goods names of the selected rows, in the order the grid answers them.
QStringList selectedNames(TDBGridEh &grid, TClientDataSet &ds)
{
    QStringList names;
    const TBookmark place = ds.GetBookmark();
    for (const TBookmark &b : grid.selectedRowBookmarks()) {
        ds.GotoBookmark(b);
        names << ds.FieldByName(u"GoodsName").AsString();
    }
    if (ds.BookmarkValid(place))
        ds.GotoBookmark(place);
    return names;
}

} // namespace

TEST_F(GridTest, MultiSelectByCtrlAndShiftClicksAnswersTheRowsInRowOrder)
{
    const QString screw = QStringLiteral("螺丝"), nut = QStringLiteral("螺母"), washer = QStringLiteral("垫片");
    // Without multi-select a Ctrl+click only moves the cursor.
    clickRow(grid, 2, Qt::ControlModifier);
    EXPECT_TRUE(grid.selectedRowBookmarks().isEmpty());
    EXPECT_EQ(ds.RecNo(), 3);

    grid.setMultiSelect(true);
    struct Step {
        int row;
        Qt::KeyboardModifiers modifiers;
        QStringList selected;
        int recNo;
    } steps[] = {
        {2, Qt::ControlModifier, {washer}, 3},
        {0, Qt::ControlModifier, {screw, washer}, 1},   // row order, not click order
        {2, Qt::ControlModifier, {screw}, 3},           // a second Ctrl+click takes it out again
        {1, Qt::NoModifier, {}, 2},                     // a plain click clears the selection
        {2, Qt::ShiftModifier, {nut, washer}, 3},       // from the last clicked row to this one
        {0, Qt::ShiftModifier, {screw, nut, washer}, 1}, // extends, keeps what was selected
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.row);
        clickRow(grid, s.row, s.modifiers);
        EXPECT_EQ(selectedNames(grid, ds), s.selected);
        EXPECT_EQ(ds.RecNo(), s.recNo);
        // Selected rows are drawn as selected, the current row too, the others not.
        const int name = ds.FieldByName(u"GoodsName").Index();
        for (int r = 0; r < 3; ++r) {
            const bool shown = s.selected.contains(ds.TextAt(r, name)) || r + 1 == s.recNo;
            EXPECT_EQ(grid.selectionModel()->isRowSelected(r, QModelIndex()), shown) << r;
        }
    }
    grid.clearSelectedRows();
    EXPECT_TRUE(grid.selectedRowBookmarks().isEmpty());
}

TEST_F(GridTest, SelectedRowsSurviveScrollingSortingAndFiltering)
{
    const QString screw = QStringLiteral("螺丝"), nut = QStringLiteral("螺母"), washer = QStringLiteral("垫片");
    grid.setMultiSelect(true);
    grid.setRowSelected(0, true);
    grid.setRowSelected(2, true);
    ds.Last();
    ds.First();
    EXPECT_EQ(selectedNames(grid, ds), (QStringList{screw, washer}));
    // Sorted by name (垫片, 螺母, 螺丝) the same records come back in their new row order.
    ds.SetIndexFieldNames(QStringLiteral("Qty"));
    EXPECT_EQ(selectedNames(grid, ds), (QStringList{washer, screw}));
    EXPECT_TRUE(grid.isRowSelected(1));  // 垫片 (Qty 2)
    EXPECT_FALSE(grid.isRowSelected(0)); // 螺母 (Qty 1)
    // A filter hides one; it is back when the filter goes.
    ds.SetFilter(QStringLiteral("Qty > 2"));
    ds.SetFiltered(true);
    EXPECT_EQ(selectedNames(grid, ds), (QStringList{screw}));
    ds.SetFiltered(false);
    EXPECT_EQ(selectedNames(grid, ds), (QStringList{washer, screw}));
    // Switched off, the grid holds no selection.
    grid.setMultiSelect(false);
    EXPECT_TRUE(grid.selectedRowBookmarks().isEmpty());
    grid.setMultiSelect(true);
    EXPECT_TRUE(grid.selectedRowBookmarks().isEmpty());
}

// A typed text a column refuses (no yes/no for a check column) leaves the cell as it was. Its
// message comes after the view has closed the editor, never from inside the commit: a box
// shown there runs events while the editor is being torn down, and the next click crashed.
// The grid then takes the next value as usual.
TEST_F(GridTest, ARefusedTypedValueIsReportedAfterTheEditorClosed)
{
    auto *model = qobject_cast<TDataSetModel *>(grid.model());
    ASSERT_NE(model, nullptr);
    model->setEditable(true);
    QStringList reports;
    bool editorOpenWhileReported = true;
    const TErrorReporter previous = SetErrorReporter([&](const std::exception_ptr &e) {
        reports << DescribeException(e).message;
        editorOpenWhileReported = grid.viewport()->findChild<QLineEdit *>() != nullptr &&
                                  grid.viewport()->findChild<QLineEdit *>()->isVisible();
    });
    const auto typeInto = [&](int field, const QString &text) {
        const QModelIndex cell = model->index(0, field);
        grid.setCurrentIndex(cell);
        grid.edit(cell);
        auto *editor = grid.viewport()->findChild<QLineEdit *>();
        if (!editor)
            return false;
        editor->setText(text);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(editor, &enter);
        return true;
    };
    const int audited = ds.FieldByName(u"Audited").Index();
    ASSERT_TRUE(typeInto(audited, QStringLiteral("G01-02-XL")));
    // The view commits and closes its editor from its own queued call.
    for (int i = 0; i < 5 && reports.isEmpty(); ++i)
        QCoreApplication::processEvents();
    ASSERT_EQ(reports.size(), 1);
    EXPECT_FALSE(editorOpenWhileReported);
    EXPECT_TRUE(ds.FieldByName(u"Audited").AsBoolean());

    const int note = ds.FieldByName(u"Note").Index();
    ASSERT_TRUE(typeInto(note, QStringLiteral("ok")));
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    SetErrorReporter(previous);
    if (ds.State() != TDataSetState::Browse)
        ds.Post();
    EXPECT_EQ(ds.FieldByName(u"Note").AsString(), QStringLiteral("ok"));
    EXPECT_EQ(reports.size(), 1);
}

// An editable Boolean column shows a check box that a click on it or the space key turns;
// the grid's or the column's read-only state keeps it as it is, and an image column of a
// Boolean keeps its icon.
TEST_F(GridTest, AnEditableBooleanColumnIsTickedByAClickOrTheSpaceKey)
{
    QList<TColumnEh> columns = grid.columns();
    columns[4] = MakeGridColumn(QStringLiteral("Audited"), QStringLiteral("审核"), 40);
    grid.setColumns(columns);
    grid.setReadOnly(false);
    const int field = grid.fieldIndexOfColumn(4);
    ASSERT_NE(qobject_cast<TCheckBoxCellDelegate *>(grid.itemDelegateForColumn(field)), nullptr);
    const auto clickBox = [&](int row, QPoint offset = {}) {
        const QPoint at = TCheckBoxCellDelegate::boxRect(grid.visualRect(grid.model()->index(row, field))).center() + offset;
        QMouseEvent press(QEvent::MouseButtonPress, at, grid.viewport()->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, at, grid.viewport()->mapToGlobal(at), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(grid.viewport(), &press);
        QCoreApplication::sendEvent(grid.viewport(), &release);
    };
    const auto value = [&](int recNo) {
        ds.SetRecNo(recNo);
        const TField &f = ds.FieldByName(u"Audited");
        return f.IsNull() ? QStringLiteral("null") : f.AsBoolean() ? QStringLiteral("true") : QStringLiteral("false");
    };

    clickBox(1); // false -> true
    EXPECT_EQ(ds.RecNo(), 2);
    EXPECT_EQ(ds.State(), TDataSetState::Edit);
    ds.Post();
    EXPECT_EQ(value(2), QStringLiteral("true"));
    clickBox(2); // empty -> true
    ds.Post();
    EXPECT_EQ(value(3), QStringLiteral("true"));
    // Beside the box: the cell becomes current, the value stays.
    clickBox(0, QPoint(14, 0));
    EXPECT_EQ(value(1), QStringLiteral("true"));

    // The space key on the current cell.
    grid.setCurrentIndex(grid.model()->index(0, field));
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QCoreApplication::sendEvent(&grid, &space);
    ds.Post();
    EXPECT_EQ(value(1), QStringLiteral("false"));

    // Read-only, as a grid or as a column: nothing turns.
    grid.setReadOnly(true);
    clickBox(1);
    EXPECT_EQ(value(2), QStringLiteral("true"));
    grid.setReadOnly(false);
    columns[4].readOnly = true;
    grid.setColumns(columns);
    // A read-only column still shows its values as boxes, which a click does not turn.
    EXPECT_NE(qobject_cast<TCheckBoxCellDelegate *>(grid.itemDelegateForColumn(field)), nullptr);
    clickBox(1);
    EXPECT_EQ(value(2), QStringLiteral("true"));
}

// The columns are rebuilt on every open of the rows: the delegates made for single columns
// last time go, so a grid reopened many times holds the same number of them.
TEST_F(GridTest, RebuildingTheColumnsKeepsOneDelegatePerOwnDrawnColumn)
{
    QList<TColumnEh> columns = grid.columns();
    columns.append(MakeGridColumn(QStringLiteral("Audited"), QStringLiteral("审核"), 40));
    grid.setColumns(columns);
    const auto delegates = [&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return grid.findChildren<QStyledItemDelegate *>(QString(), Qt::FindDirectChildrenOnly).size();
    };
    const qsizetype before = delegates();
    for (int i = 0; i < 20; ++i)
        grid.applyColumns();
    EXPECT_EQ(delegates(), before);
}

// The row header measures only the rows at both ends, yet is as wide as Qt's own header,
// which measures up to two hundred rows; it follows the row count, the model and the font.
TEST(GridRowHeader, AsWideAsQtsOwnHeaderForAnyRowCount)
{
    TestApp();
    QStandardItemModel model(0, 1);
    TGridRowHeader rows;
    QHeaderView plain(Qt::Vertical);
    rows.setModel(&model);
    plain.setModel(&model);
    for (const int count : {1, 9, 10, 20, 21, 99, 100, 101, 250, 1234, 100000, 99999}) {
        SCOPED_TRACE(count);
        model.setRowCount(count);
        EXPECT_EQ(rows.sizeHint(), plain.sizeHint());
    }
    model.setRowCount(99);
    const int twoDigits = rows.sizeHint().width();
    model.setRowCount(100);
    EXPECT_GT(rows.sizeHint().width(), twoDigits);

    QFont larger = rows.font();
    larger.setPointSize(larger.pointSize() * 2);
    rows.setFont(larger);
    plain.setFont(larger);
    EXPECT_EQ(rows.sizeHint(), plain.sizeHint());

    QStandardItemModel other(12345, 1);
    rows.setModel(&other);
    plain.setModel(&other);
    EXPECT_EQ(rows.sizeHint(), plain.sizeHint());
    // Hidden rows at the end are passed over, as Qt's header passes them over.
    plain.setSectionHidden(12344, true);
    rows.setSectionHidden(12344, true);
    EXPECT_EQ(rows.sizeHint(), plain.sizeHint());
}

// Sums read as the cells' values: decimals (the order lists' quantities and prices) as the
// double nearest each value's text, whole numbers and floats as they are, only the rows the
// view shows; a decimal too long for a double to hold exactly still counts at its value.
TEST(GridFooterSums, AddTheValuesOfTheRowsShown)
{
    TestApp();
    TClientDataSet ds;
    defineFields(ds, {{"Tag", TFieldType::WideString}, {"Dec", TFieldType::FMTBcd, 4},
                      {"Big", TFieldType::Largeint}, {"Real", TFieldType::Float}});
    ds.FieldDefs()[1].Precision = 24;
    appendRows(ds, {{QStringLiteral("a"), QStringLiteral("0.1"), 3000000000LL, 0.5},
                    {QStringLiteral("a"), QStringLiteral("0.2"), -1LL, 0.25},
                    {QStringLiteral("a"), QVariant(), QVariant(), QVariant()},
                    {QStringLiteral("a"), QStringLiteral("-0.05"), 2LL, -1.5},
                    {QStringLiteral("b"), QStringLiteral("98765432109876.5432"), 5LL, 1e10}});
    TDataSource source;
    source.setDataSet(&ds);
    TDBGridEh grid;
    grid.setDataSource(&source);
    grid.setColumns({MakeGridColumn(QStringLiteral("Dec"), QStringLiteral("Dec"), 80, TFooterValueType::Sum),
                     MakeGridColumn(QStringLiteral("Big"), QStringLiteral("Big"), 80, TFooterValueType::Sum),
                     MakeGridColumn(QStringLiteral("Real"), QStringLiteral("Real"), 80, TFooterValueType::Sum),
                     MakeGridColumn(QStringLiteral("Dec"), QStringLiteral("Avg"), 80, TFooterValueType::Avg)});
    grid.setFooterRowCount(1);
    struct TCase {
        const char *filter;
        const char *dec, *big, *real, *avg;
    };
    // 0.1 + 0.2 - 0.05 = 0.25 (the doubles' error stays below 15 digits); + 98765432109876.5432
    // = 98765432109876.7932, 15 digits; averages over the rows shown, nulls counted.
    const TCase cases[] = {
        {"", "98765432109876.8", "3000000006", "9999999999.25", "19753086421975.36"},
        {"Tag='a'", "0.25", "3000000001", "-0.75", "0.06"},
        {"Tag='c'", "0", "0", "0", ""},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.filter);
        ds.SetFilter(QString::fromLatin1(c.filter));
        ds.SetFiltered(*c.filter != 0);
        EXPECT_EQ(grid.footerText(0), QString::fromLatin1(c.dec));
        EXPECT_EQ(grid.footerText(1), QString::fromLatin1(c.big));
        EXPECT_EQ(grid.footerText(2), QString::fromLatin1(c.real));
        EXPECT_EQ(grid.footerText(3), QString::fromLatin1(c.avg));
    }
}

// A column laid out again takes the painter its settings ask for now, whatever it had
// before: an image column, an edit button, a value list, a Boolean field's box, or the
// view's own for a plain column; the field shown moves with the columns' order.
TEST_F(GridTest, ColumnsLaidOutAgainTakeThePainterTheyAskForNow)
{
    enum Kind { Plain, Image, Button, ValueList, CheckBox };
    struct Case {
        const char *field;
        Kind kind;
        int imageForTrue;
    } cases[] = {
        {"Audited", Image, 684}, {"Audited", Image, 12}, {"Audited", CheckBox, -1}, {"Audited", Button, -1},
        {"Note", ValueList, -1}, {"Note", Plain, -1},    {"Note", Button, -1},      {"Audited", Image, 684},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + std::to_string(int(c.kind)));
        QList<TColumnEh> columns = grid.columns();
        TColumnEh &last = columns.last();
        last = MakeGridColumn(QString::fromLatin1(c.field), QStringLiteral("末列"), 40, TFooterValueType::None,
                              c.kind == Image ? c.imageForTrue : -1);
        last.editButton = c.kind == Button;
        if (c.kind == ValueList) {
            last.keyList = QStringList{QStringLiteral("a")};
            last.pickList = QStringList{QStringLiteral("甲")};
        }
        grid.setColumns(columns);
        grid.applyColumns(); // a second layout of the same columns changes nothing
        const int field = ds.FieldByName(QString::fromLatin1(c.field)).Index();
        EXPECT_EQ(grid.fieldIndexOfColumn(4), field);
        EXPECT_EQ(grid.gridColumnOfField(field), 4);
        EXPECT_EQ(grid.horizontalHeader()->visualIndex(field), 4);
        EXPECT_FALSE(grid.isColumnHidden(field));
        QAbstractItemDelegate *painter = grid.itemDelegateForColumn(field);
        switch (c.kind) {
        case Plain:
            EXPECT_EQ(painter, nullptr);
            break;
        case Image: {
            auto *images = dynamic_cast<TImageCellDelegate *>(painter);
            ASSERT_NE(images, nullptr);
            EXPECT_EQ(images->iconFor(true), c.imageForTrue);
            break;
        }
        case Button:
            EXPECT_NE(dynamic_cast<TEditButtonDelegate *>(painter), nullptr);
            break;
        case ValueList:
            EXPECT_NE(dynamic_cast<TPickListCellDelegate *>(painter), nullptr);
            break;
        case CheckBox:
            EXPECT_NE(dynamic_cast<TCheckBoxCellDelegate *>(painter), nullptr);
            break;
        }
        // The field the column left shows no more and paints as the view does.
        for (const char *other : {"Audited", "Note"})
            if (std::strcmp(other, c.field) != 0) {
                const int left = ds.FieldByName(QString::fromLatin1(other)).Index();
                EXPECT_TRUE(grid.isColumnHidden(left));
                EXPECT_EQ(grid.itemDelegateForColumn(left), nullptr);
                EXPECT_EQ(grid.gridColumnOfField(left), -1);
            }
    }
}

// The rows come back with their fields in another order, or with one field fewer: every
// grid column still shows its own field, in its place and width, and a column whose field
// is gone shows nothing.
TEST_F(GridTest, ColumnsFindTheirFieldsAfterTheFieldsChange)
{
    const std::map<std::string, TFieldType> types{{"GoodsName", TFieldType::WideString},
                                                  {"Price", TFieldType::Currency},
                                                  {"Qty", TFieldType::Integer},
                                                  {"Amount", TFieldType::Currency},
                                                  {"Audited", TFieldType::Boolean},
                                                  {"Note", TFieldType::WideString}};
    struct Case {
        std::vector<const char *> fields;
        const char *missing; // the grid column's field the rows lack, if any
    } cases[] = {
        {{"Note", "Audited", "Amount", "Qty", "Price", "GoodsName"}, nullptr},
        {{"Qty", "GoodsName", "Amount", "Audited", "Note"}, "Price"},
        {{"GoodsName", "Price", "Qty", "Amount", "Audited", "Note"}, nullptr},
    };
    const QList<TColumnEh> columns = grid.columns();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.missing ? c.missing : "all");
        ds.Close();
        ds.FieldDefs().Clear();
        for (const char *name : c.fields) {
            const TFieldType type = types.at(name);
            ds.FieldDefs().Add(QString::fromLatin1(name), type, type == TFieldType::WideString ? 40 : 0);
        }
        ds.CreateDataSet();
        QHeaderView *h = grid.horizontalHeader();
        int visual = 0;
        for (int col = 0; col < columns.size(); ++col) {
            SCOPED_TRACE(columns[col].fieldName.toStdString());
            const TField *f = ds.FindField(columns[col].fieldName);
            if (c.missing && columns[col].fieldName == QString::fromLatin1(c.missing)) {
                EXPECT_EQ(f, nullptr);
                EXPECT_EQ(grid.fieldIndexOfColumn(col), -1);
                continue;
            }
            ASSERT_NE(f, nullptr);
            EXPECT_EQ(grid.fieldIndexOfColumn(col), f->Index());
            EXPECT_EQ(grid.gridColumnOfField(f->Index()), col);
            EXPECT_EQ(h->visualIndex(f->Index()), visual++);
            EXPECT_EQ(grid.columnWidth(f->Index()), columns[col].width);
            EXPECT_EQ(grid.columnTitle(col), columns[col].title);
        }
        EXPECT_EQ(grid.gridColumnOfField(ds.FieldByName(u"Note").Index()), -1);
        EXPECT_TRUE(grid.isColumnHidden(ds.FieldByName(u"Note").Index()));
    }
}

// A column without a width of its own is as wide as its field's display width asks (at
// least 6 characters of the font's average width and 8 pixels, at most 240) and at least
// as wide as each part of its title with 12 pixels: after a change of the title or of the
// grid's font it is measured anew.
TEST_F(GridTest, AColumnWithoutItsOwnWidthFollowsItsTitleAndTheFont)
{
    QList<TColumnEh> columns = grid.columns();
    columns[0].width = 0;
    grid.setColumns(columns);
    const int field = grid.fieldIndexOfColumn(0);
    const int displayChars = std::max(ds.Fields(field).DisplayWidth(), 6);
    const auto expected = [&](const QString &title) {
        const QFontMetrics m(grid.font());
        int width = std::min(m.averageCharWidth() * displayChars + 8, 240);
        for (const QString &part : title.split(u'|'))
            width = std::max(width, m.horizontalAdvance(part) + 12);
        return width;
    };
    QFont larger = grid.font();
    larger.setPointSize(larger.pointSize() * 2);
    struct Case {
        QString title;
        bool largerFont;
    } cases[] = {
        {QStringLiteral("名"), false},
        {QStringLiteral("一个很长很长很长很长很长很长的商品名称标题"), false},
        {QStringLiteral("名"), false},
        {QStringLiteral("一个很长很长很长很长很长很长的商品名称标题"), true},
        {QStringLiteral("上层|一个很长很长很长很长很长很长的商品名称标题"), true},
        {QStringLiteral("一个很长很长很长很长很长很长的商品名称标题"), false},
    };
    const QFont plain = grid.font();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title.toStdString() + (c.largerFont ? " larger" : ""));
        grid.setFont(c.largerFont ? larger : plain);
        grid.column(0).title = c.title;
        grid.applyColumns();
        EXPECT_EQ(grid.columnWidth(field), expected(c.title));
    }
}

// The title header measures a section's text once; its sizes stay those Qt's own header
// measures for the same texts when a text, the font or the sort indicator changes.
TEST(GridTitleHeader, SectionsMeasureAsQtsOwnHeaderAfterAnyChange)
{
    TestApp();
    QStandardItemModel model(1, 4);
    TGridTitleHeader titles;
    QHeaderView plain(Qt::Horizontal);
    titles.setModel(&model);
    plain.setModel(&model);
    model.setHorizontalHeaderLabels({QStringLiteral("单号"), QStringLiteral("客户名称"), QStringLiteral("金额"),
                                     QStringLiteral("备注")});
    QFont larger = plain.font();
    larger.setPointSize(larger.pointSize() * 2);
    struct Case {
        const char *step;
        std::function<void(QHeaderView &)> change;
        std::function<void()> changeModel;
    } cases[] = {
        {"as made", [](QHeaderView &) {}, {}},
        {"a longer text",
         [](QHeaderView &) {},
         [&] { model.setHeaderData(1, Qt::Horizontal, QStringLiteral("客户名称及其联系地址")); }},
        {"a larger font", [&](QHeaderView &h) { h.setFont(larger); }, {}},
        {"the sort indicator", [](QHeaderView &h) { h.setSortIndicatorShown(true); }, {}},
        {"the text back", [](QHeaderView &) {}, [&] { model.setHeaderData(1, Qt::Horizontal, QStringLiteral("客户名称")); }},
        {"an icon", [](QHeaderView &) {}, [&] {
             QPixmap icon(16, 16);
             icon.fill(Qt::red);
             model.setHeaderData(2, Qt::Horizontal, icon, Qt::DecorationRole);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.step);
        c.change(titles);
        c.change(plain);
        if (c.changeModel)
            c.changeModel();
        titles.resizeSections(QHeaderView::ResizeToContents);
        plain.resizeSections(QHeaderView::ResizeToContents);
        for (int i = 0; i < model.columnCount(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(titles.sectionSize(i), plain.sectionSize(i));
        }
        EXPECT_EQ(titles.sizeHint().width(), plain.sizeHint().width());
    }
}

// The header is as high as its titles have levels, one font line and 8 pixels a level, also
// when a title changes its levels and no column changes its place or width.
TEST_F(GridTest, TheHeaderFollowsTheLevelsOfItsTitles)
{
    const QStringList twoLevels = grid.columnTitles();
    struct Case {
        const char *what;
        QStringList titles;
        int levels;
    } cases[] = {
        {"one level", {QStringLiteral("商品名称"), QStringLiteral("单价"), QStringLiteral("数量"),
                       QStringLiteral("金额"), QStringLiteral("审核")}, 1},
        {"two levels again", twoLevels, 2},
        {"three levels", {QStringLiteral("商品名称"), QStringLiteral("商品金额|单价|含税"), QStringLiteral("数量"),
                          QStringLiteral("金额"), QStringLiteral("审核")}, 3},
    };
    TGridTitleHeader *h = grid.titleHeader();
    const int line = QFontMetrics(h->font()).height() + 8;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        for (int i = 0; i < c.titles.size(); ++i)
            grid.column(i).title = c.titles[i];
        grid.applyColumns();
        EXPECT_EQ(h->levelCount(), c.levels);
        EXPECT_EQ(h->height(), line * c.levels);
        EXPECT_EQ(grid.viewport()->geometry().top(), h->geometry().bottom() + 1);
    }
}

// Another order's rows in the same fields keep the grid as the user left it: a column he
// widened and the section he moved stay, the new rows show and the cursor's row is current.
// Rows of other fields lay the columns out again as the grid's columns say.
TEST_F(GridTest, ReloadedRowsOfTheSameFieldsKeepTheColumnLayout)
{
    const int price = ds.FieldByName(u"Price").Index();
    const int qty = ds.FieldByName(u"Qty").Index();
    QHeaderView *h = grid.horizontalHeader();
    h->resizeSection(price, 150);
    h->moveSection(h->visualIndex(qty), 0);

    TClientDataSet other;
    other.SetData(ds.Data());
    other.Last();
    other.Append();
    other.FieldByName(u"GoodsName").SetAsString(QStringLiteral("弹簧"));
    other.Post();
    ds.SetData(other.Data());
    EXPECT_EQ(grid.model()->rowCount(), 4);
    EXPECT_EQ(grid.model()->data(grid.model()->index(3, ds.FieldByName(u"GoodsName").Index())).toString(),
              QStringLiteral("弹簧"));
    EXPECT_EQ(grid.columnWidth(price), 150);
    EXPECT_EQ(h->visualIndex(qty), 0);
    EXPECT_EQ(grid.currentIndex().row(), 0);

    other.Close(); // the fields stay: one more makes other rows
    other.FieldDefs().Add(QStringLiteral("Unit"), TFieldType::WideString, 40);
    other.CreateDataSet();
    ds.SetData(other.Data());
    EXPECT_EQ(grid.columnWidth(price), 80);
    EXPECT_EQ(h->visualIndex(qty), 2);
}

namespace {

// Counts the paints of one widget.
class TPaintCount final : public QObject {
public:
    explicit TPaintCount(QWidget *watched) { watched->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

// Lets the event loop run its posted events and due timers a few times over.
void settle()
{
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
}

} // namespace

// Rows loaded into a grid on screen (a list's search, which paints them at its end), or as
// the grid is shown (a list's first search, made while its screen shows), are painted once: neither the columns' new
// widths nor the table's own layout of the reset ask for a second paint of every row after
// the first, and the footer still lies under the rows, as wide as the header.
TEST_F(GridTest, RowsLoadedIntoAShownGridArePaintedOnce)
{
    TClientDataSet other;
    other.SetData(ds.Data());
    other.Close();
    other.FieldDefs().Add(QStringLiteral("Unit"), TFieldType::WideString, 40); // the sections are made anew
    other.CreateDataSet();
    for (int i = 0; i < 10000; ++i) {
        other.Append();
        other.FieldByName(u"GoodsName").SetAsString(QStringLiteral("螺丝 %1").arg(i));
        other.FieldByName(u"Qty").SetAsInteger(i);
        other.Post();
    }
    const QByteArray rows = other.Data();
    // A screen holding the grid loads the rows when it is shown (after the grid, its child).
    QWidget screen;
    screen.resize(760, 360);
    grid.setParent(&screen);
    const auto release = qScopeGuard([this] { grid.setParent(nullptr); });
    class TLoadOnShow final : public QObject {
    public:
        std::function<void()> load;
    protected:
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Show && load)
                std::exchange(load, {})();
            return false;
        }
    } onShow;
    screen.installEventFilter(&onShow);
    grid.show();
    screen.show();
    enum class TLoad { OnScreen, OnScreenPaintedAtOnce, AsTheScreenShows };
    for (const TLoad load : {TLoad::OnScreen, TLoad::OnScreenPaintedAtOnce, TLoad::AsTheScreenShows}) {
        SCOPED_TRACE(load == TLoad::OnScreen                ? "loaded on screen"
                     : load == TLoad::OnScreenPaintedAtOnce ? "loaded on screen and painted at once"
                                                            : "loaded as the screen shows");
        ds.SetData(ds.Data()); // back to the three rows of the fixture's fields
        settle();
        if (load == TLoad::AsTheScreenShows) {
            screen.hide();
            settle();
        }
        const TPaintCount painted(grid.viewport());
        if (load == TLoad::AsTheScreenShows) {
            onShow.load = [&] { ds.SetData(rows); };
            screen.show();
        } else {
            ds.SetData(rows);
            if (load == TLoad::OnScreenPaintedAtOnce)
                grid.viewport()->repaint(); // as a list paints its rows at the end of its search
        }
        settle();
        EXPECT_EQ(painted.paints, 1);
        EXPECT_EQ(grid.model()->rowCount(), 10000);
        EXPECT_EQ(grid.columnWidth(ds.FieldByName(u"Price").Index()), 80);
        EXPECT_EQ(grid.footer()->geometry().top(), grid.viewport()->geometry().bottom() + 1);
        EXPECT_EQ(grid.footer()->width(), grid.horizontalHeader()->width());
    }
}

// Columns given new widths on a painted grid repaint its rows, and what follows the sections
// (the footer) takes their new places.
TEST_F(GridTest, NewColumnWidthsOnAShownGridRepaintTheRows)
{
    settle();
    const TPaintCount rows(grid.viewport());
    const TPaintCount footer(grid.footer());
    QList<TColumnEh> wider = grid.columns();
    wider[0].width = 200;
    grid.setColumns(wider);
    settle();
    EXPECT_GE(rows.paints, 1);
    EXPECT_GE(footer.paints, 1);
    EXPECT_EQ(grid.columnWidth(grid.fieldIndexOfColumn(0)), 200);
    EXPECT_EQ(grid.horizontalHeader()->sectionViewportPosition(grid.fieldIndexOfColumn(1)), 200);
}
