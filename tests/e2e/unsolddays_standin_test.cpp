// A goods' days unsold ("滞销天数") against the real stand-in: a figure the client counts from
// the goods' last sale, else from its creation, up to the business date, never a setting. The
// goods edit screen offers no input for it, and saving a goods stores nothing of it: the
// stand-in's goods table has no such column, the stored last sale stays as it was, and the
// goods list shows the figure the rule gives afterwards.
//
// The stand-in's clock stands at 2024-06-21 10:00 (after every stored edit stamp, so a save
// need not wait for it). From the demo's seed: G001 was last sold on 2024-06-15 (retail sale
// 2406150001), G006 was never sold and was made on 2024-05-22; a goods made today has sold
// nothing for 0 days, which shows as nothing.
#include "metadata/core/moduleclass.h"
#include "tests/basedata/goodsedittesting.h"

namespace {

class UnsoldDaysE2E : public TBaseDataEditFixture {
protected:
    void SetUp() override
    {
        TBaseDataEditFixture::SetUp();
        Clock(0);
        RegisterGoodsEditScreen(*ctx().FormFactory);
        Start();
    }
    // The stand-in's clock at 2024-06-21 10:00 and the given seconds: each save gets a stamp
    // of its own.
    void Clock(int seconds)
    {
        server->Command(QStringLiteral("clock 2024-06-21 10:00:%1").arg(seconds, 2, 10, QLatin1Char('0')));
    }
    QString DatabaseFile() const
    {
        return QDir(server->DataFolder())
            .filePath(QStringLiteral("accountset-%1.sqlite").arg(env->context.Call.UserDatabaseCode));
    }
    QString One(const QString &sql) const { return QueryOnDatabaseFile(DatabaseFile(), sql); }
    // The goods' days unsold as the goods list shows them after a new search.
    QString ListedUnsoldDays(const QString &code)
    {
        if (!list)
            list = Show(QStringLiteral("frmGoods"));
        if (!list)
            return QStringLiteral("<no list>");
        list->procSearch();
        TClientDataSet &rows = *list->dtsBaseData;
        if (!rows.Active() || !rows.Locate(QStringLiteral("GoodsCode"), code, {}))
            return QStringLiteral("<no goods %1>").arg(code);
        return rows.FieldByName(QStringLiteral("UnsalableDays")).AsString();
    }

    TfrmBaseData *list = nullptr;
};

} // namespace

TEST_F(UnsoldDaysE2E, AGoodsSaveLeavesTheDaysUnsoldAsTheRuleCountsThem)
{
    const struct {
        const char *code;
        int goodsNo; // 0: a new goods
        const char *lastSale;
        const char *shown;
    } cases[] = {
        {"G001", 1, "2024-06-15", "6"},  // 2024-06-15 to 2024-06-21
        {"G006", 6, "", "30"},           // 2024-05-22 to 2024-06-21
        {"G901", 0, "", ""},             // made and counted on 2024-06-21
    };
    int second = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        const QString code = QLatin1String(c.code);
        TfrmBaseDataEdit *edit =
            Edit(QStringLiteral("frmGoods"), c.goodsNo ? 2 : 1, c.goodsNo ? QString::number(c.goodsNo) : QString());
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(control(edit, QStringLiteral("frmGoods"), QStringLiteral("UnsalableDays")), nullptr);
        if (c.goodsNo)
            EXPECT_EQ(Value(edit, QStringLiteral("UnsalableDays")), QLatin1String(c.shown));
        TClientDataSet &ds = *edit->dtsDetail;
        if (ds.State() == TDataSetState::Browse)
            ds.Edit();
        if (!c.goodsNo) {
            ds.FieldByName(QStringLiteral("GoodsCode")).SetAsString(code);
            ds.FieldByName(QStringLiteral("GoodsName")).SetAsString(QStringLiteral("测试商品"));
        }
        ds.FieldByName(QStringLiteral("Remark")).SetAsString(QStringLiteral("备注 ") + code);
        Clock(++second);
        boxes.clear();
        edit->btnSaveClick();
        EXPECT_EQ(boxes, QStringList());
        ASSERT_EQ(One(QStringLiteral("select Remark from Goods where GoodsCode='%1'").arg(code)),
                  QStringLiteral("备注 ") + code);

        // Nothing of the figure is stored; the stored last sale is as it was.
        EXPECT_EQ(One(QStringLiteral("select count(*) from pragma_table_info('Goods') where name='UnsalableDays'")),
                  QStringLiteral("0"));
        EXPECT_EQ(One(QStringLiteral("select ifnull(LastSaleDate, '') from Goods where GoodsCode='%1'").arg(code)),
                  QLatin1String(c.lastSale));
        EXPECT_EQ(ListedUnsoldDays(code), QLatin1String(c.shown));
    }
}
