// The rows a label list takes from an order's detail rows: what is copied, how many labels
// each quantity asks for, what happens to the rows the list held and to the order's own
// rows while they are read.
#include "basedata/basedatalistform.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"

#include <QStringList>
#include <climits>
#include <iterator>

namespace {

// Order detail rows: a key, an SKU, a quantity (four decimals) and a column the label list
// does not have.
void MakeDetailRows(TClientDataSet &rows)
{
    rows.FieldDefs().Add(QStringLiteral("SerialNo"), TFieldType::Integer);
    rows.FieldDefs().Add(QStringLiteral("SKU"), TFieldType::WideString, 40);
    rows.FieldDefs().Add(QStringLiteral("Quantity"), TFieldType::Currency);
    rows.FieldDefs().Add(QStringLiteral("Price"), TFieldType::Currency);
    rows.CreateDataSet();
}

void AddDetailRow(TClientDataSet &rows, int serialNo, const QString &sku, const QString &quantity)
{
    rows.Append();
    rows.FieldByName(u"SerialNo").SetAsInteger(serialNo);
    rows.FieldByName(u"SKU").SetAsString(sku);
    if (!quantity.isEmpty()) {
        const std::optional<TCurrency> value = TCurrency::fromString(quantity);
        ASSERT_TRUE(value.has_value()) << quantity.toStdString();
        rows.FieldByName(u"Quantity").SetAsCurrency(*value);
    }
    rows.FieldByName(u"Price").SetAsCurrency(TCurrency::fromInt(40));
    rows.Post();
}

// A label list as the SKU module's list holds it: its own columns and the label count,
// with one row of its own already there.
void MakeLabelList(TClientDataSet &list)
{
    list.FieldDefs().Add(QStringLiteral("SKU"), TFieldType::WideString, 40);
    list.FieldDefs().Add(QStringLiteral("SKUBarCode"), TFieldType::WideString, 40);
    list.FieldDefs().Add(QStringLiteral("PrintingCount"), TFieldType::Integer);
    list.CreateDataSet();
    list.Append();
    list.FieldByName(u"SKU").SetAsString(QStringLiteral("OWN-ROW"));
    list.FieldByName(u"PrintingCount").SetAsInteger(7);
    list.Post();
}

QStringList Column(TClientDataSet &rows, const QString &name)
{
    QStringList values;
    for (rows.First(); !rows.Eof(); rows.Next()) {
        const TField &f = rows.FieldByName(name);
        values << (f.IsNull() ? QStringLiteral("<null>") : f.AsString());
    }
    return values;
}

} // namespace

// One label row per detail row in the detail's order; the label count is the quantity's
// nearest whole number with halves going away from zero, an empty quantity prints none,
// and a count beyond the whole-number range is held at its end.
TEST(LabelRows, EveryDetailRowBecomesALabelRowWithItsRoundedQuantity)
{
    const struct {
        const char *quantity; // empty: no quantity
        int count;
    } cases[] = {
        {"3", 3},        {"2.4", 2},   {"2.5", 3},        {"3.5", 4},      {"12.6", 13}, {"0.4999", 0},
        {"0.5", 1},      {"0", 0},     {"", 0},           {"-1.5", -2},    {"-0.4", 0},  {"2147483647.4", INT_MAX},
        {"3000000000", INT_MAX},       {"-3000000000", INT_MIN},
        {"922337203685477.5807", INT_MAX}, {"-900000000000000.5", INT_MIN},
    };
    TClientDataSet detail, list;
    MakeDetailRows(detail);
    int serialNo = 0;
    QStringList skus;
    for (const auto &c : cases) {
        skus << QStringLiteral("SKU-%1").arg(++serialNo);
        AddDetailRow(detail, serialNo, skus.last(), QLatin1String(c.quantity));
    }
    MakeLabelList(list);

    CopyRowsForLabelPrinting(detail, list);

    EXPECT_EQ(list.RecNo(), 1) << "the list starts at its first row";
    ASSERT_EQ(list.RecordCount(), int(std::size(cases)));
    EXPECT_EQ(Column(list, QStringLiteral("SKU")), skus) << "the list's own row is gone, the order kept";
    int i = 0;
    for (list.First(); !list.Eof(); list.Next(), ++i) {
        SCOPED_TRACE(cases[i].quantity);
        EXPECT_EQ(list.FieldByName(u"PrintingCount").AsInteger(), cases[i].count);
        // A column only the list has stays empty; the detail's other columns are not taken.
        EXPECT_TRUE(list.FieldByName(u"SKUBarCode").IsNull());
    }
    EXPECT_EQ(list.FindField(QStringLiteral("Price")), nullptr);
}

// The list always ends with the order's rows only: none when the order has no rows or no
// rows are open at all (the module's own rows would otherwise pass for the order's).
TEST(LabelRows, AnOrderWithoutRowsLeavesTheListEmpty)
{
    {
        SCOPED_TRACE("rows open, none there");
        TClientDataSet detail, list;
        MakeDetailRows(detail);
        MakeLabelList(list);
        CopyRowsForLabelPrinting(detail, list);
        EXPECT_TRUE(list.Active());
        EXPECT_EQ(list.RecordCount(), 0);
    }
    {
        SCOPED_TRACE("rows not open");
        TClientDataSet detail, list;
        MakeLabelList(list);
        CopyRowsForLabelPrinting(detail, list);
        EXPECT_TRUE(list.Active());
        EXPECT_EQ(list.RecordCount(), 0);
    }
}

// A list that never loaded takes the detail's columns and a whole-number label count.
TEST(LabelRows, AListNeverOpenedTakesTheDetailColumnsAndTheCount)
{
    TClientDataSet detail, list;
    MakeDetailRows(detail);
    AddDetailRow(detail, 1, QStringLiteral("A-1"), QStringLiteral("4.5"));
    AddDetailRow(detail, 2, QStringLiteral("A-2"), QStringLiteral("1"));
    CopyRowsForLabelPrinting(detail, list);
    ASSERT_TRUE(list.Active());
    for (const char *name : {"SerialNo", "SKU", "Quantity", "Price"})
        EXPECT_NE(list.FindField(QLatin1String(name)), nullptr) << name;
    ASSERT_NE(list.FindField(QStringLiteral("PrintingCount")), nullptr);
    EXPECT_EQ(list.FieldByName(u"PrintingCount").DataType(), TFieldType::Integer);
    EXPECT_EQ(Column(list, QStringLiteral("SKU")), (QStringList{QStringLiteral("A-1"), QStringLiteral("A-2")}));
    EXPECT_EQ(Column(list, QStringLiteral("PrintingCount")), (QStringList{QStringLiteral("5"), QStringLiteral("1")}));
    EXPECT_EQ(Column(list, QStringLiteral("Quantity")), (QStringList{QStringLiteral("4.5"), QStringLiteral("1")}));
}

// The detail rows belong to the order screen: reading them keeps its current row, fires
// none of its scroll handling and posts a row being typed before it is read.
TEST(LabelRows, TheOrderRowsKeepTheirPlaceAndScrollHandling)
{
    TClientDataSet detail, list;
    MakeDetailRows(detail);
    for (int n = 1; n <= 4; ++n)
        AddDetailRow(detail, n, QStringLiteral("R-%1").arg(n), QString::number(n));
    detail.SetRecNo(3);
    detail.Edit();
    detail.FieldByName(u"Quantity").SetAsCurrency(*TCurrency::fromString(u"30"));
    int scrolls = 0;
    detail.AfterScroll = [&scrolls](TClientDataSet &) { ++scrolls; };
    MakeLabelList(list);

    CopyRowsForLabelPrinting(detail, list);

    EXPECT_EQ(Column(list, QStringLiteral("PrintingCount")),
              (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("30"), QStringLiteral("4")}));
    EXPECT_EQ(scrolls, 0);
    EXPECT_EQ(detail.RecNo(), 3);
    EXPECT_EQ(detail.FieldByName(u"SKU").AsString(), QStringLiteral("R-3"));
    EXPECT_EQ(detail.State(), TDataSetState::Browse);
    // The handler is back in place afterwards.
    detail.First();
    EXPECT_EQ(scrolls, 1);
}
