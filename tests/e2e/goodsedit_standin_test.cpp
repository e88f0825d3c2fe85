// The goods edit screen against the real stand-in over a real socket, after the whole
// start-up: goods are saved with their SKU rows and the stored rows are read back from the
// stand-in's database. A new goods without colours gets colour 1 in every size of its size
// type with default SKUs; a typed SKU stays while goods colours or sizes are on and becomes
// the default with both off; an SKU of other goods is refused with that goods' code; a
// removed colour loses its rows; a changed size type rebuilds the matrix and the rows; the
// colours of a copied goods replace the chosen ones; goods and SKU rows are stored together
// or not at all: G001, whose SKU rows the demo's orders all use, keeps its stored size type,
// colours and rows when a changed size type or a removed colour is refused (one box naming
// the SKU, the screen as edited), while a colour nobody uses comes and goes; a refused save
// stores nothing and the next Save stores the goods once.
#include "basedata/goodsedit.h"
#include "foundation/datasetfunctions.h"
#include "foundation/widgets/translation.h"
#include "metadata/core/moduleclass.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/widgets/dbgrideh.h"
#include "server/interfacehints.h"
#include "tests/basedata/goodsedittesting.h"

#include <functional>

class GoodsEditE2E : public TGoodsEditFixture {
protected:
    void SetUp() override
    {
        TGoodsEditFixture::SetUp();
        if (!MatrixBuilt())
            GTEST_SKIP() << "the colour-by-size matrix is not part of this build";
    }
    // A new goods with a code and a name typed in.
    TfrmGoodsEdit *NewGoods(const QString &code)
    {
        TfrmGoodsEdit *goods = Goods(1);
        if (goods)
            Type(goods, code);
        return goods;
    }
    static void Type(TfrmGoodsEdit *goods, const QString &code)
    {
        TClientDataSet &ds = *goods->dtsDetail;
        if (ds.State() == TDataSetState::Browse)
            ds.Edit();
        ds.FieldByName(QStringLiteral("GoodsCode")).SetAsString(code);
        ds.FieldByName(QStringLiteral("GoodsName")).SetAsString(QStringLiteral("测试商品") + code);
    }
    QString GoodsNoOf(const QString &code) { return One(QStringLiteral("select GoodsNo from Goods where GoodsCode='%1'").arg(code)); }
    // The sizes of a size type in serial order: number and code.
    QList<std::pair<int, QString>> SizesOfType(int sizeTypeNo)
    {
        QList<std::pair<int, QString>> sizes;
        for (const QString &row : Rows(QStringLiteral("select g.SizeNo, s.SizeCode from SizeGroup g join Size s on"
                                                      " s.SizeNo=g.SizeNo where g.SizeTypeNo=%1 order by g.SerialNo")
                                           .arg(sizeTypeNo)))
            sizes.push_back({row.section(u'|', 0, 0).toInt(), row.section(u'|', 1)});
        return sizes;
    }
    QString ColorCode(int colorNo) { return One(QStringLiteral("select ColorCode from Color where ColorNo=%1").arg(colorNo)); }
    // "ColorNo,SizeNo=SKU" of the default SKUs of colours x the sizes of a type, key order.
    QStringList DefaultSkus(const QString &goodsCode, const QList<int> &colors, int sizeTypeNo)
    {
        QList<std::pair<int, QString>> sizes = SizesOfType(sizeTypeNo);
        std::sort(sizes.begin(), sizes.end());
        QStringList out;
        for (int colorNo : colors)
            for (const auto &[sizeNo, sizeCode] : sizes)
                out << QStringLiteral("%1,%2=%3").arg(colorNo).arg(sizeNo).arg(goodsCode + u'-' + ColorCode(colorNo) + u'-' + sizeCode);
        return out;
    }
};

// A new goods saved without choosing a colour: colour 1 in every size of size type 1, each
// with its default SKU; the goods counts one colour and the type's sizes.
TEST_F(GoodsEditE2E, ANewGoodsWithoutColoursGetsColourOneInEverySize)
{
    TfrmGoodsEdit *goods = NewGoods(QStringLiteral("G901"));
    ASSERT_NE(goods, nullptr);
    // One matrix column per size of type 1, titled two levels deep.
    const QList<std::pair<int, QString>> sizes = SizesOfType(1);
    ASSERT_FALSE(sizes.isEmpty());
    for (const auto &[sizeNo, code] : sizes)
        EXPECT_GE(goods->dbgGoodsSKU->findColumn(QStringLiteral("SizeNo") + QString::number(sizeNo)), 0) << sizeNo;
    EXPECT_EQ(Value(goods, QStringLiteral("SizeCount")), QString::number(sizes.size()));
    EXPECT_EQ(goods->dtsColorSize->RecordCount(), 0);
    EXPECT_EQ(Save(goods), QStringList());
    EXPECT_TRUE(goods->IsOk());
    const QString goodsNo = GoodsNoOf(QStringLiteral("G901"));
    ASSERT_FALSE(goodsNo.isEmpty());
    EXPECT_EQ(StoredSkus(goodsNo), DefaultSkus(QStringLiteral("G901"), {1}, 1));
    EXPECT_EQ(One(QStringLiteral("select ColorCount || ',' || SizeCount from Goods where GoodsNo=%1").arg(goodsNo)),
              QStringLiteral("1,%1").arg(sizes.size()));
}

// A typed SKU stays while goods colours or sizes are on; with both off every SKU is the
// default one.
TEST_F(GoodsEditE2E, ATypedSkuStaysWithColoursOnAndBecomesTheDefaultWithBothOff)
{
    const struct {
        bool colors, sizes;
        const char *code;
        bool kept;
    } cases[] = {{true, true, "G911", true}, {false, true, "G912", true}, {false, false, "G913", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        Switch(c.colors, c.sizes);
        const QString code = QLatin1String(c.code);
        TfrmGoodsEdit *goods = NewGoods(code);
        ASSERT_NE(goods, nullptr);
        ASSERT_TRUE(LocateColor(*goods->dtsColorBase, 2));
        if (goods->pnlGoodsSKU->isHidden()) // the band is hidden: no user could add it, the test does
            MoveCurrentRecord(*goods->dtsColorBase, *goods->dtsColorSize);
        else
            goods->btnAddClick();
        ASSERT_EQ(ColorNumbers(*goods->dtsColorSize), QList<int>{2});
        const int firstSize = SizesOfType(1).first().first;
        SetCell(goods, 2, firstSize, QStringLiteral("ABC") + code);
        EXPECT_EQ(Save(goods), QStringList());
        const QString goodsNo = GoodsNoOf(code);
        ASSERT_FALSE(goodsNo.isEmpty());
        QStringList expected = DefaultSkus(code, {2}, 1);
        if (c.kept)
            expected[0] = QStringLiteral("2,%1=ABC").arg(firstSize) + code;
        EXPECT_EQ(StoredSkus(goodsNo), expected);
    }
}

// An SKU that other goods hold is refused with that goods' code; nothing is stored.
TEST_F(GoodsEditE2E, AnSkuOfOtherGoodsIsRefusedWithItsCode)
{
    const QString taken = One(QStringLiteral("select SKU from GoodsSKU where GoodsNo=2 order by ColorNo, SizeNo limit 1"));
    const QString takenBy = One(QStringLiteral("select GoodsCode from Goods where GoodsNo=2"));
    ASSERT_FALSE(taken.isEmpty());
    TfrmGoodsEdit *goods = NewGoods(QStringLiteral("G921"));
    ASSERT_NE(goods, nullptr);
    ASSERT_TRUE(LocateColor(*goods->dtsColorBase, 1));
    goods->btnAddClick();
    SetCell(goods, 1, SizesOfType(1).first().first, taken.toLower());
    const QString expected = QStringLiteral("它已经被另一个数据使用。\r\n模块: ") +
                             TranslateText(module(QStringLiteral("frmGoods")).ModuleName) + QStringLiteral("\r\n") +
                             FieldCaption(QStringLiteral("frmGoods"), QStringLiteral("GoodsCode")) +
                             QStringLiteral(": ") + takenBy + QStringLiteral("\r\nSKU: ") + taken.toLower();
    EXPECT_EQ(Save(goods), QStringList{Shown(expected)});
    EXPECT_FALSE(goods->IsOk());
    EXPECT_EQ(GoodsNoOf(QStringLiteral("G921")), QString());
}

// Removing a colour from the matrix deletes its rows on the next save; the count follows.
TEST_F(GoodsEditE2E, ARemovedColoursRowsAreGone)
{
    TfrmGoodsEdit *goods = NewGoods(QStringLiteral("G931"));
    ASSERT_NE(goods, nullptr);
    for (int colorNo : {1, 2}) {
        ASSERT_TRUE(LocateColor(*goods->dtsColorBase, colorNo));
        goods->btnAddClick();
    }
    EXPECT_FALSE(LocateColor(*goods->dtsColorBase, 1));
    ASSERT_EQ(Save(goods), QStringList());
    const QString goodsNo = GoodsNoOf(QStringLiteral("G931"));
    EXPECT_EQ(StoredSkus(goodsNo), DefaultSkus(QStringLiteral("G931"), {1, 2}, 1));

    TfrmGoodsEdit *again = Goods(2, goodsNo);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(ColorNumbers(*again->dtsColorSize), (QList<int>{1, 2}));
    EXPECT_FALSE(LocateColor(*again->dtsColorBase, 2));
    ASSERT_TRUE(LocateColor(*again->dtsColorSize, 1));
    again->btnDeleteClick();
    EXPECT_TRUE(LocateColor(*again->dtsColorBase, 1));
    ASSERT_EQ(Save(again), QStringList());
    EXPECT_EQ(StoredSkus(goodsNo), DefaultSkus(QStringLiteral("G931"), {2}, 1));
    EXPECT_EQ(One(QStringLiteral("select ColorCount from Goods where GoodsNo=%1").arg(goodsNo)), QStringLiteral("1"));
}

// Another size type: new columns, the size count, and on saving the rows of the new sizes
// in place of the old ones.
TEST_F(GoodsEditE2E, AChangedSizeTypeRebuildsColumnsAndRows)
{
    TfrmGoodsEdit *goods = NewGoods(QStringLiteral("G941"));
    ASSERT_NE(goods, nullptr);
    ASSERT_EQ(Save(goods), QStringList());
    const QString goodsNo = GoodsNoOf(QStringLiteral("G941"));
    ASSERT_EQ(StoredSkus(goodsNo), DefaultSkus(QStringLiteral("G941"), {1}, 1));

    TfrmGoodsEdit *again = Goods(2, goodsNo);
    ASSERT_NE(again, nullptr);
    TClientDataSet &ds = *again->dtsDetail;
    if (ds.State() == TDataSetState::Browse)
        ds.Edit();
    ds.FieldByName(QStringLiteral("SizeTypeNo")).SetAsInteger(2);
    const QList<std::pair<int, QString>> sizes = SizesOfType(2);
    ASSERT_FALSE(sizes.isEmpty());
    for (const auto &[sizeNo, code] : sizes)
        EXPECT_GE(again->dbgGoodsSKU->findColumn(QStringLiteral("SizeNo") + QString::number(sizeNo)), 0) << sizeNo;
    for (const auto &[sizeNo, code] : SizesOfType(1))
        EXPECT_LT(again->dbgGoodsSKU->findColumn(QStringLiteral("SizeNo") + QString::number(sizeNo)), 0) << sizeNo;
    EXPECT_EQ(Value(again, QStringLiteral("SizeCount")), QString::number(sizes.size()));
    // The stored colour comes along, without cells in the new sizes.
    EXPECT_EQ(ColorNumbers(*again->dtsColorSize), QList<int>{1});
    ASSERT_EQ(Save(again), QStringList());
    EXPECT_EQ(StoredSkus(goodsNo), DefaultSkus(QStringLiteral("G941"), {1}, 2));
}

// Copying another goods' values brings its colours in place of the chosen ones.
TEST_F(GoodsEditE2E, PastingReplacesTheColoursByTheCopiedGoodsColours)
{
    TfrmGoodsEdit *goods = NewGoods(QStringLiteral("G951"));
    ASSERT_NE(goods, nullptr);
    ASSERT_TRUE(LocateColor(*goods->dtsColorBase, 4));
    goods->btnAddClick();
    QList<int> copied;
    for (const QString &n : Rows(QStringLiteral("select distinct ColorNo from GoodsSKU where GoodsNo=2 order by ColorNo")))
        copied << n.toInt();
    ASSERT_FALSE(copied.isEmpty());
    goods->AfterPasteRecord(QStringLiteral("2"));
    QList<int> now = ColorNumbers(*goods->dtsColorSize);
    std::sort(now.begin(), now.end());
    EXPECT_EQ(now, copied);
    for (int colorNo : copied)
        EXPECT_FALSE(LocateColor(*goods->dtsColorBase, colorNo)) << colorNo;
    EXPECT_EQ(LocateColor(*goods->dtsColorBase, 4), !copied.contains(4));
    // Only the colours: the cells keep no SKU of the other goods.
    ASSERT_EQ(Save(goods), QStringList());
    EXPECT_EQ(StoredSkus(GoodsNoOf(QStringLiteral("G951"))), DefaultSkus(QStringLiteral("G951"), copied, 1));
}

// The server refuses the save: neither the goods nor its SKU rows are stored, the screen
// keeps the chosen colours under no key, and the next Save stores one goods with its rows.
TEST_F(GoodsEditE2E, ARefusedSaveStoresNeitherAndTheNextSaveStoresBothOnce)
{
    TfrmGoodsEdit *goods = NewGoods(QStringLiteral("G961"));
    ASSERT_NE(goods, nullptr);
    for (int colorNo : {1, 2}) {
        ASSERT_TRUE(LocateColor(*goods->dtsColorBase, colorNo));
        goods->btnAddClick();
    }
    const int refusal = GetInterfaceHintNo(ctx().Call, QStringLiteral("SaveHint_DataNotFound"));
    ASSERT_GT(refusal, 0);
    server->Command(QStringLiteral("saveresult %1").arg(refusal));
    EXPECT_EQ(Save(goods), QStringList{Shown(GetInterfaceHintText(ctx().Call, refusal))});
    EXPECT_FALSE(goods->IsOk());
    EXPECT_TRUE(goods->isVisible());
    EXPECT_EQ(GoodsNoOf(QStringLiteral("G961")), QString());
    EXPECT_EQ(One(QStringLiteral("select count(*) from GoodsSKU where SKU like 'G961-%'")), QStringLiteral("0"));
    EXPECT_EQ(goods->strBasePrivateKeyFieldValue, QString());
    EXPECT_EQ(ColorNumbers(*goods->dtsColorSize), (QList<int>{1, 2}));

    EXPECT_EQ(Save(goods), QStringList());
    EXPECT_TRUE(goods->IsOk());
    EXPECT_EQ(One(QStringLiteral("select count(*) from Goods where GoodsCode='G961'")), QStringLiteral("1"));
    EXPECT_EQ(StoredSkus(GoodsNoOf(QStringLiteral("G961"))), DefaultSkus(QStringLiteral("G961"), {1, 2}, 1));
}

// G001 (size type 1, colours 1 to 4, five sizes): the demo's orders use every one of its
// twenty SKU rows. Size type 3 in place of 1, or colour 1 taken away, would remove rows in
// use: the save is refused in one box that names the first of them, G001-01-S (colour 01,
// size S), with the record using it; the goods record and its rows stay as stored, and the
// screen keeps the edit.
TEST_F(GoodsEditE2E, G001KeepsItsSizeTypeColoursAndRowsWhenRemovingAnSkuInUseIsRefused)
{
    const QString goodsSql = QStringLiteral(
        "select SizeTypeNo || ' ' || ColorCount || ' ' || SizeCount || ' ' || EditDate from Goods where GoodsNo=1");
    const QString skusSql = QStringLiteral("select ColorNo || ',' || SizeNo || '=' || SKU || '@' || EditDate"
                                           " from GoodsSKU where GoodsNo=1 order by ColorNo, SizeNo");
    const QString goodsBefore = One(goodsSql);
    const QStringList skusBefore = Rows(skusSql);
    ASSERT_EQ(goodsBefore.section(u' ', 0, 2), QStringLiteral("1 4 5"));
    ASSERT_EQ(skusBefore.size(), 20);
    const QString hint = GetInterfaceHintTextByCode(ctx().Call, QStringLiteral("DeleteHint_UsedByAnotherRecord"));
    ASSERT_FALSE(hint.isEmpty());
    const struct {
        const char *name;
        std::function<void(TfrmGoodsEdit *)> edit;
        const char *sizeType; // as the screen keeps it
        QList<int> colors;
    } cases[] = {
        {"size type 3",
         [](TfrmGoodsEdit *g) {
             TClientDataSet &ds = *g->dtsDetail;
             if (ds.State() == TDataSetState::Browse)
                 ds.Edit();
             ds.FieldByName(QStringLiteral("SizeTypeNo")).SetAsInteger(3);
         },
         "3", {1, 2, 3, 4}},
        {"colour 1 removed",
         [](TfrmGoodsEdit *g) {
             ASSERT_TRUE(LocateColor(*g->dtsColorSize, 1));
             g->btnDeleteClick();
         },
         "1", {2, 3, 4}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TfrmGoodsEdit *goods = Goods(2, QStringLiteral("1"));
        ASSERT_NE(goods, nullptr);
        c.edit(goods);
        const QStringList shown = Save(goods);
        ASSERT_EQ(shown.size(), 1) << shown.join(u'|').toStdString();
        EXPECT_TRUE(shown[0].startsWith(Shown(QStringLiteral("SKU【G001-01-S】:\r\n\r\n") +
                                              TranslateText(QStringLiteral("模块")) + QStringLiteral("【"))))
            << shown[0].toStdString();
        EXPECT_TRUE(shown[0].endsWith(Shown(QStringLiteral("\r\n\r\n") + hint))) << shown[0].toStdString();
        EXPECT_FALSE(goods->IsOk());
        EXPECT_TRUE(goods->isVisible());
        EXPECT_EQ(goods->strBasePrivateKeyFieldValue, QStringLiteral("1"));
        EXPECT_EQ(Value(goods, QStringLiteral("SizeTypeNo")), QLatin1String(c.sizeType));
        EXPECT_EQ(ColorNumbers(*goods->dtsColorSize), c.colors);
        EXPECT_EQ(One(goodsSql), goodsBefore);
        EXPECT_EQ(Rows(skusSql), skusBefore);
    }
}

// A colour nobody uses: added to G001 with its five default rows, then taken away again.
TEST_F(GoodsEditE2E, AColourOfG001NobodyUsesComesAndGoes)
{
    const QStringList stored = StoredSkus(QStringLiteral("1"));
    TfrmGoodsEdit *goods = Goods(2, QStringLiteral("1"));
    ASSERT_NE(goods, nullptr);
    ASSERT_TRUE(LocateColor(*goods->dtsColorBase, 5));
    goods->btnAddClick();
    ASSERT_EQ(Save(goods), QStringList());
    EXPECT_EQ(StoredSkus(QStringLiteral("1")), stored + DefaultSkus(QStringLiteral("G001"), {5}, 1));
    EXPECT_EQ(One(QStringLiteral("select ColorCount from Goods where GoodsNo=1")), QStringLiteral("5"));

    TfrmGoodsEdit *again = Goods(2, QStringLiteral("1"));
    ASSERT_NE(again, nullptr);
    ASSERT_TRUE(LocateColor(*again->dtsColorSize, 5));
    again->btnDeleteClick();
    ASSERT_EQ(Save(again), QStringList());
    EXPECT_EQ(StoredSkus(QStringLiteral("1")), stored);
    EXPECT_EQ(One(QStringLiteral("select ColorCount from Goods where GoodsNo=1")), QStringLiteral("4"));
}

// A picture of the goods screen with its colour band and SKU matrix.
TEST_F(GoodsEditE2E, PictureOfTheGoodsScreenWithItsBandAndMatrix)
{
    TfrmGoodsEdit *goods = Goods(2, QStringLiteral("1"));
    ASSERT_NE(goods, nullptr);
    EXPECT_GT(goods->dtsColorSize->RecordCount(), 0);
    Picture(goods, QStringLiteral("goodsedit_matrix"));
}
