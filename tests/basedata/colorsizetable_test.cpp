// The colour-by-size matrix: its fields, its grid columns and titles, flat rows into the
// matrix and back, the quantity list, the one-colour-one-size test and the cached SKUs of
// one goods, over the demo account set on the real stand-in where the caches matter.
#include "basedata/basedatamodulekinds.h"
#include "basedata/colorsizetable.h"
#include "platform/dataset/field.h"
#include "platform/widgets/dbgrideh.h"
#include "tests/basedata/colorsizetesting.h"

#include <gtest/gtest.h>

namespace {

// A data set of size rows with the size numbers in that order.
void SizeRows(TClientDataSet &rows, std::initializer_list<int> sizeNos)
{
    rows.FieldDefs().Clear();
    rows.FieldDefs().Add(QStringLiteral("SizeNo"), TFieldType::Integer);
    rows.CreateDataSet();
    for (int no : sizeNos) {
        rows.Append();
        rows.FieldByName(QStringLiteral("SizeNo")).SetAsInteger(no);
        rows.Post();
    }
}

// Flat SKU rows: colour, colour code, size, SKU, edit stamp.
void DefineFlatRows(TClientDataSet &rows)
{
    rows.FieldDefs().Clear();
    rows.FieldDefs().Add(QStringLiteral("ColorNo"), TFieldType::Integer);
    rows.FieldDefs().Add(QStringLiteral("ColorCode"), TFieldType::String, 20);
    rows.FieldDefs().Add(QStringLiteral("ColorName"), TFieldType::String, 20);
    rows.FieldDefs().Add(QStringLiteral("BackgroundColor"), TFieldType::Integer);
    rows.FieldDefs().Add(QStringLiteral("SizeNo"), TFieldType::Integer);
    rows.FieldDefs().Add(QStringLiteral("SizeCode"), TFieldType::String, 20);
    rows.FieldDefs().Add(QStringLiteral("SKU"), TFieldType::String, 40);
    rows.FieldDefs().Add(QStringLiteral("EditDate"), TFieldType::DateTime);
    rows.CreateDataSet();
}

void AddFlatRow(TClientDataSet &rows, int color, int size, const QString &sku)
{
    rows.Append();
    rows.FieldByName(QStringLiteral("ColorNo")).SetAsInteger(color);
    rows.FieldByName(QStringLiteral("ColorCode")).SetAsString(QStringLiteral("%1").arg(color, 2, 10, QChar(u'0')));
    rows.FieldByName(QStringLiteral("ColorName")).SetAsString(QStringLiteral("C%1").arg(color));
    rows.FieldByName(QStringLiteral("BackgroundColor")).SetAsInteger(color * 1000);
    rows.FieldByName(QStringLiteral("SizeNo")).SetAsInteger(size);
    rows.FieldByName(QStringLiteral("SKU")).SetAsString(sku);
    rows.Post();
}

QStringList FieldNames(const TClientDataSet &ds)
{
    return ds.FieldNames();
}

// "ColorNo,SizeNo=SKU" of every flat row, sorted.
QStringList FlatKeys(TClientDataSet &rows)
{
    QStringList keys;
    for (rows.First(); !rows.Eof(); rows.Next())
        keys << rows.FieldByName(QStringLiteral("ColorNo")).AsString() + u',' +
                    rows.FieldByName(QStringLiteral("SizeNo")).AsString() + u'=' +
                    rows.FieldByName(QStringLiteral("SKU")).AsString();
    keys.sort();
    return keys;
}

} // namespace

// The matrix fields: the colour fields, the caller's extra fields, one field per size
// number in the order of the size rows (a repeated size once), then the total.
TEST(ColorSizeTableFields, FollowTheSizeRowsWithEachSizeOnce)
{
    TClientDataSet sizes;
    SizeRows(sizes, {3, 4, 5, 4});
    TClientDataSet source;
    source.FieldDefs().Add(QStringLiteral("OrderDate"), TFieldType::DateTime);
    source.CreateDataSet();
    const struct {
        TFieldType cellType;
        bool total;
        std::vector<const TField *> extra;
        QStringList fields;
        TFieldType expectedCell;
    } cases[] = {
        {TFieldType::String, false, {}, {"ColorNo", "BackgroundColor", "ColorCode", "ColorName", "SizeNo3", "SizeNo4",
                                         "SizeNo5"}, TFieldType::WideString},
        {TFieldType::Currency, true, {&source.FieldByName(QStringLiteral("OrderDate"))},
         {"ColorNo", "BackgroundColor", "ColorCode", "ColorName", "OrderDate", "SizeNo3", "SizeNo4", "SizeNo5",
          "SumAmount"}, TFieldType::BCD},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.cellType));
        TClientDataSet matrix;
        QString sizeFields;
        CreateColorSizeTableFields(matrix, sizes, c.cellType, c.extra, c.total, sizeFields);
        EXPECT_TRUE(matrix.Active());
        EXPECT_EQ(FieldNames(matrix), c.fields);
        EXPECT_EQ(sizeFields, QStringLiteral("SizeNo3,SizeNo4,SizeNo5"));
        EXPECT_EQ(matrix.FieldByName(QStringLiteral("SizeNo4")).DataType(), c.expectedCell);
        EXPECT_EQ(matrix.FieldByName(QStringLiteral("ColorName")).Size(), 3072);
        if (c.expectedCell == TFieldType::WideString)
            EXPECT_EQ(matrix.FieldByName(QStringLiteral("SizeNo5")).Size(), 3072);
        else
            EXPECT_EQ(matrix.FieldByName(QStringLiteral("SumAmount")).DataType(), TFieldType::BCD);
    }
}

// Rows of 3 and 12 with 2 and 3 of the same goods make one line of 5; other goods stay out.
TEST(ColorSizeQuantityList, EqualColourAndSizeAddUp)
{
    TClientDataSet rows;
    for (const char *name : {"GoodsNo", "ColorNo", "SizeNo"})
        rows.FieldDefs().Add(QLatin1String(name), TFieldType::Integer);
    rows.FieldDefs().Add(QStringLiteral("Quantity"), TFieldType::Currency);
    rows.CreateDataSet();
    const int data[][4] = {{5, 3, 12, 2}, {5, 3, 13, 1}, {6, 3, 12, 7}, {5, 3, 12, 3}};
    for (const auto &d : data) {
        rows.Append();
        rows.FieldByName(QStringLiteral("GoodsNo")).SetAsInteger(d[0]);
        rows.FieldByName(QStringLiteral("ColorNo")).SetAsInteger(d[1]);
        rows.FieldByName(QStringLiteral("SizeNo")).SetAsInteger(d[2]);
        rows.FieldByName(QStringLiteral("Quantity")).SetAsCurrency(TCurrency::fromInt(d[3]));
        rows.Post();
    }
    rows.SetRecNo(3);
    QStringList list;
    EXPECT_TRUE(GetColorSizeQuantityList(rows, 5, QStringLiteral("Quantity"), list));
    EXPECT_EQ(list, (QStringList{QStringLiteral("3,12=5"), QStringLiteral("3,13=1")}));
    EXPECT_EQ(rows.RecNo(), 3) << "the current row is kept";
}

using ColorSizeTable = TColorSizeFixture;

// The sizes of a type come from the size groups in "SerialNo" order.
TEST_F(ColorSizeTable, SizesOfATypeFollowTheirSerialNumbers)
{
    // Size S (1) of type 1 moved to the end.
    SetCached(QStringLiteral("frmSizeGroup"), QStringLiteral("SizeTypeNo;SizeNo"), {1, 1}, QStringLiteral("SerialNo"), 9);
    TClientDataSet matrix;
    QString sizeFields;
    BuildColorSizeTableOfSizeType(ctx(), matrix, 1, TFieldType::String, {}, false, sizeFields);
    EXPECT_EQ(sizeFields, QStringLiteral("SizeNo2,SizeNo3,SizeNo4,SizeNo5,SizeNo1"));
    BuildColorSizeTableOfSizeType(ctx(), matrix, 2, TFieldType::Currency, {}, true, sizeFields);
    EXPECT_EQ(sizeFields, QStringLiteral("SizeNo6,SizeNo7,SizeNo8,SizeNo9,SizeNo10,SizeNo11,SizeNo12"));
    EXPECT_EQ(matrix.FieldNames().last(), QStringLiteral("SumAmount"));
}

// Columns of 80 px, centred; size titles in two levels "尺码|<size>", the size code as the
// field's label (a blank without a code); sums under numeric size cells and the bold total.
TEST_F(ColorSizeTable, GridColumnsTitleTheSizesInTwoLevels)
{
    SetCached(QStringLiteral("frmSize"), QStringLiteral("SizeNo"), {5}, QStringLiteral("SizeCode"), QString());
    TClientDataSet source;
    source.FieldDefs().Add(QStringLiteral("OrderDate"), TFieldType::DateTime);
    source.CreateDataSet();
    const struct {
        TFieldType cellType;
        bool total;
        QStringList titles;
        bool sizeFooter;
    } cases[] = {
        {TFieldType::Currency, true,
         {"ColorCode", "ColorName", "单据日期", "尺码|S", "尺码|M", "尺码|L", "尺码|XL", "尺码|XXL", "汇总"}, true},
        {TFieldType::String, false,
         {"ColorCode", "ColorName", "单据日期", "尺码|S", "尺码|M", "尺码|L", "尺码|XL", "尺码|XXL"}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.cellType));
        TClientDataSet matrix;
        QString sizeFields;
        BuildColorSizeTableOfSizeType(ctx(), matrix, 1, c.cellType, {&source.FieldByName(QStringLiteral("OrderDate"))},
                                      c.total, sizeFields);
        TDataSource source2(&matrix);
        TDBGridEh grid;
        grid.setDataSource(&source2);
        int first = 0;
        int last = 0;
        SetColorSizeGridCaptions(ctx(), grid, matrix, first, last);
        // The colour code and name carry the colour module's own captions, in grey.
        ASSERT_EQ(grid.gridColumnCount(), c.titles.size());
        EXPECT_EQ(grid.columnTitles().mid(2), c.titles.mid(2));
        for (int i : {0, 1}) {
            EXPECT_FALSE(grid.columnTitle(i).trimmed().isEmpty());
            EXPECT_TRUE(grid.columns().at(i).titleColor.isValid());
        }
        EXPECT_EQ(first, 3);
        EXPECT_EQ(last, 7);
        for (const TColumnEh &column : grid.columns()) {
            SCOPED_TRACE(column.fieldName.toStdString());
            EXPECT_EQ(column.width, 80);
            EXPECT_EQ(column.alignment, Qt::AlignHCenter);
            const bool size = column.fieldName.startsWith(QStringLiteral("SizeNo"));
            EXPECT_EQ(column.readOnly, !size);
            const bool sum = column.fieldName == QStringLiteral("SumAmount") || (size && c.sizeFooter);
            EXPECT_EQ(column.footer == TFooterValueType::Sum, sum);
        }
        EXPECT_EQ(matrix.FieldByName(QStringLiteral("SizeNo1")).DisplayLabel(), QStringLiteral("S"));
        EXPECT_EQ(matrix.FieldByName(QStringLiteral("SizeNo4")).DisplayLabel(), QStringLiteral("XL"));
        EXPECT_EQ(matrix.FieldByName(QStringLiteral("SizeNo5")).DisplayLabel(), QStringLiteral(" "));
        if (c.total) {
            const TColumnEh &total = grid.columns().last();
            EXPECT_TRUE(total.titleBold);
            EXPECT_EQ(grid.footerRowCount(), 1);
        }
    }
}

// Flat rows into the matrix and back: a size the type lacks adds its colour without a
// cell and is gone after the conversion; 2 colours × 3 sizes give exactly 6 rows.
TEST_F(ColorSizeTable, FlatRowsGoIntoTheMatrixAndComeBackOnePerColourAndSize)
{
    TClientDataSet sizes;
    SizeRows(sizes, {1, 2, 3});
    TClientDataSet matrix;
    QString sizeFields;
    CreateColorSizeTableFields(matrix, sizes, TFieldType::String, {}, false, sizeFields);
    TDBGridEh grid; // gives the size fields their codes as labels
    BuildColorSizeGridColumns(ctx(), grid, matrix);

    TClientDataSet flat;
    DefineFlatRows(flat);
    AddFlatRow(flat, 1, 1, QStringLiteral("A-S"));
    AddFlatRow(flat, 1, 2, QStringLiteral("A-M"));
    AddFlatRow(flat, 1, 3, QStringLiteral("A-L"));
    AddFlatRow(flat, 2, 99, QStringLiteral("B-X")); // a size outside the type
    flat.MergeChangeLog();
    AddColorRowToColorSizeTable(flat, matrix, QStringLiteral("SKU"));

    ASSERT_EQ(matrix.RecordCount(), 2);
    matrix.First();
    EXPECT_EQ(matrix.FieldByName(QStringLiteral("ColorCode")).AsString(), QStringLiteral("01"));
    EXPECT_EQ(matrix.FieldByName(QStringLiteral("BackgroundColor")).AsInteger(), 1000);
    EXPECT_EQ(matrix.FieldByName(QStringLiteral("SizeNo2")).AsString(), QStringLiteral("A-M"));
    matrix.Next();
    EXPECT_EQ(matrix.FieldByName(QStringLiteral("ColorName")).AsString(), QStringLiteral("C2"));
    for (const char *name : {"SizeNo1", "SizeNo2", "SizeNo3"})
        EXPECT_TRUE(matrix.FieldByName(QLatin1String(name)).AsString().isEmpty()) << name;

    // A typed cell and a changed one.
    matrix.Edit();
    matrix.FieldByName(QStringLiteral("SizeNo3")).SetAsString(QStringLiteral("B-L"));
    matrix.Post();
    matrix.First();
    matrix.Edit();
    matrix.FieldByName(QStringLiteral("SizeNo1")).SetAsString(QStringLiteral("A-S2"));
    matrix.Post();
    QString error = QStringLiteral("x");
    ConvertColorSizeTableToRows(ctx(), flat, matrix, QStringLiteral("SKU"), error);
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(flat.RecordCount(), 6);
    EXPECT_EQ(FlatKeys(flat), (QStringList{"1,1=A-S2", "1,2=A-M", "1,3=A-L", "2,1=", "2,2=", "2,3=B-L"}));
    // Changed and new rows are stamped; new rows carry their size code and colour code.
    ASSERT_TRUE(flat.Locate(QStringLiteral("ColorNo;SizeNo"), QVariantList{2, 3}));
    EXPECT_EQ(flat.FieldByName(QStringLiteral("SizeCode")).AsString(), QStringLiteral("L"));
    EXPECT_EQ(flat.FieldByName(QStringLiteral("ColorCode")).AsString(), QStringLiteral("02"));
    EXPECT_FALSE(flat.FieldByName(QStringLiteral("EditDate")).IsNull());
    ASSERT_TRUE(flat.Locate(QStringLiteral("ColorNo;SizeNo"), QVariantList{1, 1}));
    EXPECT_FALSE(flat.FieldByName(QStringLiteral("EditDate")).IsNull());
    ASSERT_TRUE(flat.Locate(QStringLiteral("ColorNo;SizeNo"), QVariantList{1, 2}));
    EXPECT_TRUE(flat.FieldByName(QStringLiteral("EditDate")).IsNull()) << "an unchanged row keeps its stamp";

    // A colour taken out of the matrix loses its rows.
    matrix.Last();
    matrix.Delete();
    ConvertColorSizeTableToRows(ctx(), flat, matrix, QStringLiteral("SKU"), error);
    EXPECT_EQ(FlatKeys(flat), (QStringList{"1,1=A-S2", "1,2=A-M", "1,3=A-L"}));
}

// A goods with one colour and one size does not need the matrix (1 × 1 = 1); unknown goods neither.
TEST_F(ColorSizeTable, OneColourAndOneSizeDoNotUseTheMatrix)
{
    TClientDataSet row;
    for (const char *name : {"GoodsNo", "ColorNo", "SizeNo"})
        row.FieldDefs().Add(QLatin1String(name), TFieldType::Integer);
    row.CreateDataSet();
    const struct {
        int goods;
        bool matrix;
    } cases[] = {{11, false}, {1, true}, {3, true}, {9999, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.goods);
        row.EmptyDataSet();
        row.Append();
        row.FieldByName(QStringLiteral("GoodsNo")).SetAsInteger(c.goods);
        row.FieldByName(QStringLiteral("ColorNo")).SetAsInteger(1);
        row.FieldByName(QStringLiteral("SizeNo")).SetAsInteger(1);
        row.Post();
        EXPECT_EQ(UseColorSizeTable(cache(), ctx().Metadata, row), c.matrix);
    }
}

// One goods' cached SKUs come in the order a walk of every cached row meets them, also
// while the cached rows are filtered; the walker can stop the walk.
TEST_F(ColorSizeTable, CachedSkusOfOneGoodsComeInCacheOrder)
{
    TBaseDataRecordSet &rows = cachedRows(QStringLiteral("frmGoodsSKU"));
    const auto walkAll = [&](int goods) {
        QStringList skus;
        for (int pos = 0; pos < rows.ViewCount(); ++pos)
            if (rows.TextAt(pos, rows.FieldIndex(u"GoodsNo")) == QString::number(goods))
                skus << rows.TextAt(pos, rows.FieldIndex(u"SKU"));
        return skus;
    };
    const auto walkGoods = [&](int goods, int stopAfter) {
        QStringList skus;
        ForEachCachedSkuOfGoods(ctx(), goods, [&](TClientDataSet &sku) {
            skus << sku.FieldByName(QStringLiteral("SKU")).AsString();
            return skus.size() < stopAfter;
        });
        return skus;
    };
    rows.SetRecNo(7);
    for (int goods : {1, 3, 11, 13, 12345}) {
        SCOPED_TRACE(goods);
        EXPECT_EQ(walkGoods(goods, 1000), walkAll(goods));
    }
    EXPECT_EQ(walkGoods(3, 10).size(), 10);
    EXPECT_EQ(walkGoods(3, 2), (QStringList{QStringLiteral("G003-01-S"), QStringLiteral("G003-01-M")}));
    EXPECT_EQ(rows.RecNo(), 7) << "the cached rows' cursor goes back";
    rows.SetFilter(QStringLiteral("SizeNo<>1"));
    rows.SetFiltered(true);
    EXPECT_EQ(walkGoods(3, 1000), walkAll(3));
    EXPECT_EQ(walkGoods(3, 1000).size(), 8);
    rows.SetFiltered(false);
}
