// A goods record saved with its SKU rows on the stand-in, over the demo account set: goods
// and SKU rows are stored together or not at all.
//  - G001's SKU rows are all in use (the demo's orders hold every colour and size of it):
//    changing its size type, or taking a colour away, would remove rows in use; the save is
//    refused naming the first such SKU and the record that uses it, and neither the goods
//    record nor any SKU row changes;
//  - a colour whose rows nobody uses comes and goes with the goods;
//  - a new goods' rows take its new number; the same request again (a reply lost after the
//    commit) is answered from its receipt and stores nothing twice;
//  - a failure after the goods record was written leaves nothing;
//  - SKU rows "as loaded" of another goods are refused.
#include "appserver/appservermethods.h"
#include "appserver/net/writefault.h"
#include "foundation/packing.h"
#include "metadata/core/moduleclass.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/rpc/rpcerrors.h"
#include "platform/rpc/servermethodsbase.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

class GoodsSkuSave : public ::testing::Test {
protected:
    void SetUp() override
    {
        config.dataFolder = dir.path();
        methods = std::make_unique<TAppServerMethods>(config);
        const auto demo = methods->Registry().FindByName(methods->DemoAccountSetName());
        ASSERT_TRUE(demo.has_value());
        code = demo->code;
        goodsModule = ModuleNo(QStringLiteral("frmGoods"));
        skuModule = ModuleNo(QStringLiteral("frmGoodsSKU"));
    }

    int ModuleNo(const QString &moduleCode) const
    {
        const TModuleClass *m = methods->Model().Metadata().Modules.GetModuleByCode(moduleCode);
        return m ? m->ModuleNo : 0;
    }
    qint32 Hint(const char *hintCode) const { return methods->Model().HintNo(QLatin1StringView(hintCode)); }
    QString One(const QString &sql)
    {
        TSqliteStatement st = methods->Store().Database(code).Prepare(sql);
        return st.Step() && !st.IsNull(0) ? st.Text(0) : QString();
    }
    // The rows of the module's table under the condition, as the server sends them.
    QByteArray Load(int moduleNo, const QString &where)
    {
        qint32 version = 653;
        return DecompressVariantData(methods->InterfaceGetModuleTableData(version, code, moduleNo, where))
            .value_or(QByteArray());
    }
    static void Writable(TClientDataSet &ds)
    {
        for (int i = 0; i < ds.FieldCount(); ++i)
            ds.Fields(i).SetReadOnly(false);
    }
    // The goods' SKU rows as stored: "ColorNo,SizeNo=SKU@EditDate" in key order (without the
    // stamps: "ColorNo,SizeNo=SKU").
    QString StoredSkus(const QString &goodsNo, bool stamps = true)
    {
        return One(QStringLiteral("select group_concat(r, ' ') from (select ColorNo || ',' || SizeNo || '=' || SKU%2"
                                  " as r from GoodsSKU where GoodsNo = %1 order by ColorNo, SizeNo)")
                       .arg(goodsNo, stamps ? QStringLiteral(" || '@' || EditDate") : QString()));
    }
    QString StoredGoods(const QString &goodsNo)
    {
        return One(QStringLiteral("select SizeTypeNo || ' ' || ColorCount || ' ' || SizeCount || ' ' || EditDate"
                                  " from Goods where GoodsNo = %1")
                       .arg(goodsNo));
    }
    // SKU rows in the structure of `like` for every colour and every size of the size type,
    // with default SKUs of the goods code (sizes and colours by number).
    void SkuRows(TClientDataSet &rows, const QByteArray &like, const QString &goodsCode, qint64 goodsNo,
                 const QList<int> &colors, int sizeTypeNo)
    {
        rows.SetData(like);
        Writable(rows);
        rows.EmptyDataSet();
        TSqliteStatement sizes = methods->Store().Database(code).Prepare(
            QStringLiteral("select g.SizeNo, s.SizeCode from SizeGroup g join Size s on s.SizeNo = g.SizeNo"
                           " where g.SizeTypeNo = ? order by g.SizeNo"));
        sizes.Bind(1, qint64(sizeTypeNo));
        QList<std::pair<qint64, QString>> sizeList;
        while (sizes.Step())
            sizeList.push_back({sizes.Int64(0), sizes.Text(1)});
        for (int color : colors)
            for (const auto &[size, sizeCode] : sizeList) {
                rows.Append();
                if (goodsNo > 0)
                    rows.FieldByName(u"GoodsNo").SetAsLargeInt(goodsNo);
                rows.FieldByName(u"ColorNo").SetAsInteger(color);
                rows.FieldByName(u"SizeNo").SetAsLargeInt(size);
                rows.FieldByName(u"SKU").SetAsString(
                    goodsCode + u'-' + One(QStringLiteral("select ColorCode from Color where ColorNo = %1").arg(color)) +
                    u'-' + sizeCode);
                rows.Post();
            }
        rows.MergeChangeLog();
    }

    struct TAnswer {
        qint32 result = -1;
        QString key, another, sku, usedKey;
        qint32 useModule = -1;
    };
    TAnswer Save(const QByteArray &goodsLoaded, const TClientDataSet &goods, const QByteArray &skuLoaded,
                 const TClientDataSet &skus, const QString &key)
    {
        TAnswer a;
        a.key = key;
        qint32 version = 653;
        a.result = methods->SaveGoodsWithSKU(
            version, code, goodsModule, goodsLoaded.isEmpty() ? TRpcPacket() : CompressVariantData(goodsLoaded),
            CompressVariantData(goods.Data()), skuLoaded.isEmpty() ? TRpcPacket() : CompressVariantData(skuLoaded),
            CompressVariantData(skus.Data()), a.key, a.another, a.sku, a.useModule, a.usedKey, 1);
        return a;
    }

    QTemporaryDir dir;
    TAppServerConfig config;
    std::unique_ptr<TAppServerMethods> methods;
    qint64 code = 0;
    int goodsModule = 0;
    int skuModule = 0;
};

// G001: size type 1, colours 1 to 4, five sizes; the demo's orders use all twenty rows. The
// first row the edit removes is colour 1, size 1: "G001-01-S".
TEST_F(GoodsSkuSave, RemovingAnSkuInUseRefusesTheGoodsAndItsRowsAlike)
{
    const QString goodsBefore = StoredGoods(QStringLiteral("1"));
    const QString skusBefore = StoredSkus(QStringLiteral("1"));
    ASSERT_EQ(goodsBefore.section(u' ', 0, 2), QStringLiteral("1 4 5"));
    ASSERT_EQ(skusBefore.count(u'='), 20);
    const struct {
        const char *name;
        int sizeTypeNo;
        QList<int> colors;
    } cases[] = {
        {"size type 3 (one size) in place of 1", 3, {1, 2, 3, 4}},
        {"colour 1 taken away", 1, {2, 3, 4}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray goodsLoaded = Load(goodsModule, QStringLiteral("GoodsNo=1"));
        const QByteArray skuLoaded = Load(skuModule, QStringLiteral("GoodsNo=1"));
        TClientDataSet goods;
        goods.SetData(goodsLoaded);
        Writable(goods);
        goods.Edit();
        goods.FieldByName(u"SizeTypeNo").SetAsInteger(c.sizeTypeNo);
        goods.FieldByName(u"ColorCount").SetAsInteger(int(c.colors.size()));
        goods.FieldByName(u"SizeCount").SetAsInteger(c.sizeTypeNo == 3 ? 1 : 5);
        goods.Post();
        TClientDataSet skus;
        SkuRows(skus, skuLoaded, QStringLiteral("G001"), 1, c.colors, c.sizeTypeNo);

        const TAnswer a = Save(goodsLoaded, goods, skuLoaded, skus, QStringLiteral("1"));
        EXPECT_EQ(a.result, Hint("DeleteHint_UsedByAnotherRecord"));
        EXPECT_EQ(a.sku, QStringLiteral("G001-01-S"));
        EXPECT_GT(a.useModule, 0);
        EXPECT_FALSE(a.usedKey.isEmpty());
        EXPECT_EQ(a.key, QStringLiteral("1")) << "a refusal hands the key back";
        EXPECT_EQ(StoredGoods(QStringLiteral("1")), goodsBefore);
        EXPECT_EQ(StoredSkus(QStringLiteral("1")), skusBefore);
    }
}

// A colour nobody uses: added with its five rows, then taken away again.
TEST_F(GoodsSkuSave, RowsNobodyUsesComeAndGoWithTheirColour)
{
    const QString skusBefore = StoredSkus(QStringLiteral("1"), false);
    ASSERT_EQ(One(QStringLiteral("select count(*) from GoodsSKU where GoodsNo = 1 and ColorNo = 5")), QStringLiteral("0"));
    for (const QList<int> &colors : {QList<int>{1, 2, 3, 4, 5}, QList<int>{1, 2, 3, 4}}) {
        SCOPED_TRACE(colors.size());
        const QByteArray goodsLoaded = Load(goodsModule, QStringLiteral("GoodsNo=1"));
        const QByteArray skuLoaded = Load(skuModule, QStringLiteral("GoodsNo=1"));
        TClientDataSet goods;
        goods.SetData(goodsLoaded);
        Writable(goods);
        goods.Edit();
        goods.FieldByName(u"ColorCount").SetAsInteger(int(colors.size()));
        goods.Post();
        // The stored rows stay as loaded; colour 5's are new.
        TClientDataSet skus;
        skus.SetData(skuLoaded);
        Writable(skus);
        TClientDataSet added;
        SkuRows(added, skuLoaded, QStringLiteral("G001"), 1, {5}, 1);
        if (colors.contains(5)) {
            for (added.First(); !added.Eof(); added.Next()) {
                skus.Append();
                for (const char *f : {"GoodsNo", "ColorNo", "SizeNo", "SKU"})
                    skus.FieldByName(QLatin1StringView(f)).SetAsVariant(added.FieldByName(QLatin1StringView(f)).AsVariant());
                skus.Post();
            }
        } else {
            while (skus.Locate(QStringLiteral("ColorNo"), 5))
                skus.Delete();
        }
        const TAnswer a = Save(goodsLoaded, goods, skuLoaded, skus, QStringLiteral("1"));
        ASSERT_EQ(a.result, 0);
        EXPECT_EQ(a.sku, QString());
        EXPECT_EQ(One(QStringLiteral("select ColorCount from Goods where GoodsNo = 1")), QString::number(colors.size()));
        EXPECT_EQ(One(QStringLiteral("select group_concat(SKU, ' ') from (select SKU from GoodsSKU where GoodsNo = 1"
                                     " and ColorNo = 5 order by SizeNo)")),
                  colors.contains(5) ? QStringLiteral("G001-05-S G001-05-M G001-05-L G001-05-XL G001-05-XXL")
                                     : QString());
    }
    EXPECT_EQ(StoredSkus(QStringLiteral("1"), false), skusBefore) << "the rows in use stay";
}

// A new goods: its rows, sent without a goods number, take the new one. A retry of the same
// request (its reply lost) is answered from the receipt: still one goods.
TEST_F(GoodsSkuSave, ANewGoodsRowsTakeItsNumberAndARetryStoresNothingTwice)
{
    const QByteArray goodsShape = Load(goodsModule, QStringLiteral("1=0"));
    const QByteArray skuShape = Load(skuModule, QStringLiteral("1=0"));
    TClientDataSet goods;
    goods.SetData(goodsShape);
    Writable(goods);
    goods.Append();
    goods.FieldByName(u"GoodsCode").SetAsString(QStringLiteral("G801"));
    goods.FieldByName(u"GoodsName").SetAsString(QStringLiteral("新商品"));
    goods.FieldByName(u"SizeTypeNo").SetAsInteger(3);
    goods.Post();
    TClientDataSet skus;
    SkuRows(skus, skuShape, QStringLiteral("G801"), 0, {2}, 3);

    // Both attempts of the call carry the identity the client gave it.
    const TServerMethodsBase::TRequestIdentityScope call{QByteArrayLiteral("new goods")};
    const TAnswer first = Save(QByteArray(), goods, QByteArray(), skus, QString());
    ASSERT_EQ(first.result, 0);
    const QString goodsNo = One(QStringLiteral("select GoodsNo from Goods where GoodsCode = 'G801'"));
    ASSERT_FALSE(goodsNo.isEmpty());
    EXPECT_EQ(first.key, goodsNo);
    EXPECT_EQ(One(QStringLiteral("select group_concat(ColorNo || ',' || SizeNo || '=' || SKU, ' ') from GoodsSKU"
                                 " where GoodsNo = %1")
                      .arg(goodsNo)),
              QStringLiteral("2,13=G801-02-F"));

    const TAnswer again = Save(QByteArray(), goods, QByteArray(), skus, QString());
    EXPECT_EQ(again.result, 0);
    EXPECT_EQ(again.key, goodsNo);
    EXPECT_EQ(One(QStringLiteral("select count(*) from Goods where GoodsCode = 'G801'")), QStringLiteral("1"));
    EXPECT_EQ(One(QStringLiteral("select count(*) from GoodsSKU where SKU like 'G801-%'")), QStringLiteral("1"));
}

// A failure right after the goods record was written: the goods is not stored either.
TEST_F(GoodsSkuSave, AFailureBetweenTheGoodsAndItsRowsLeavesNothing)
{
    const QByteArray goodsShape = Load(goodsModule, QStringLiteral("1=0"));
    const QByteArray skuShape = Load(skuModule, QStringLiteral("1=0"));
    TClientDataSet goods;
    goods.SetData(goodsShape);
    Writable(goods);
    goods.Append();
    goods.FieldByName(u"GoodsCode").SetAsString(QStringLiteral("G802"));
    goods.FieldByName(u"GoodsName").SetAsString(QStringLiteral("新商品二"));
    goods.FieldByName(u"SizeTypeNo").SetAsInteger(1);
    goods.Post();
    TClientDataSet skus;
    SkuRows(skus, skuShape, QStringLiteral("G802"), 0, {1}, 1);
    methods->WriteFault().Arm(TWriteFault::TKind::Fail);
    EXPECT_THROW(Save(QByteArray(), goods, QByteArray(), skus, QString()), EServerError);
    EXPECT_EQ(One(QStringLiteral("select count(*) from Goods where GoodsCode = 'G802'")), QStringLiteral("0"));
    EXPECT_EQ(One(QStringLiteral("select count(*) from GoodsSKU where SKU like 'G802-%'")), QStringLiteral("0"));
}

// The rows "as loaded" are the goods' own: another goods' rows there would be deleted with
// this goods' save, and are refused.
TEST_F(GoodsSkuSave, RowsAsLoadedOfAnotherGoodsAreRefused)
{
    const QByteArray goodsLoaded = Load(goodsModule, QStringLiteral("GoodsNo=1"));
    const QByteArray otherRows = Load(skuModule, QStringLiteral("GoodsNo=2"));
    const QString otherBefore = StoredSkus(QStringLiteral("2"));
    TClientDataSet goods;
    goods.SetData(goodsLoaded);
    TClientDataSet skus;
    skus.SetData(Load(skuModule, QStringLiteral("GoodsNo=1")));
    const TAnswer a = Save(goodsLoaded, goods, otherRows, skus, QStringLiteral("1"));
    EXPECT_EQ(a.result, Hint("SaveHint_InvalidValue"));
    EXPECT_EQ(StoredSkus(QStringLiteral("2")), otherBefore);
}

} // namespace
