#pragma once
// The MRP help's worked example written into a stand-in's account-set database file: a
// garment "衣服" made of three materials, each bought from the demo's first supplier,
//
//   material  per garment  waste rate (%)  lower stock limit
//   布        1            10              9
//   拉链      1            0               60
//   纽扣      6            1               180
//
// none of them in stock or on order, and two audited, unfinished, unplanned manufacture
// orders of the garment: A of 150 pieces and B of 250. Running MRP over A plans 176, 210 and
// 1090 (the help's first order); over B after A was executed, A's demand (150, 150, 900) is
// still needed and A's plan (176, 210, 1090) is on order, which gives 258, 250 and 1504.
//
// Write it while no client has loaded its caches yet, or refresh them after.
#include "tests/support/sqlitefile.h"

#include <QString>

struct TMrpWorkedExample {
    qint64 OrderA = 0; // 150 garments
    qint64 OrderB = 0; // 250 garments
    qint64 GoodsNo = 0;
    qint64 ClothNo = 0;  // 布
    qint64 ZipperNo = 0; // 拉链
    qint64 ButtonNo = 0; // 纽扣
    qint64 SupplierNo = 1;
};

// Adds the example's goods, materials, bill of materials and orders (new numbers above the
// stored ones) and answers them.
inline TMrpWorkedExample WriteMrpWorkedExample(const QString &databaseFile)
{
    TMrpWorkedExample ex;
    const auto number = [&](const char *sql) {
        return QueryOnDatabaseFile(databaseFile, QLatin1StringView(sql)).toLongLong();
    };
    ex.GoodsNo = number("select ifnull(max(GoodsNo),0)+1 from Goods");
    ex.ClothNo = number("select ifnull(max(MaterialNo),0)+1 from Material");
    ex.ZipperNo = ex.ClothNo + 1;
    ex.ButtonNo = ex.ClothNo + 2;
    ex.OrderA = number("select max(ifnull(max(OrderNo),0), 2412010000)+1 from GoodsManufactureOrder");
    ex.OrderB = ex.OrderA + 1;
    const qint64 templateGoods = number("select min(GoodsNo) from Goods");
    const qint64 templateMaterial = number("select min(MaterialNo) from Material");
    const qint64 templateOrder = number("select min(OrderNo) from GoodsManufactureOrder");

    QString sql =
        QStringLiteral(
            "create temp table g as select * from Goods where GoodsNo=%1;"
            "update g set GoodsNo=%2, GoodsCode='MRP-G01', GoodsName='衣服', GoodsName_English='Garment',"
            " BarCode=null, PromotionFlag=0, StopFlag=0, EditDate=datetime('now','localtime');"
            "insert into Goods select * from g; drop table g;")
            .arg(templateGoods)
            .arg(ex.GoodsNo);
    const struct {
        qint64 no;
        const char *code, *name, *english, *perGarment, *wasteRate, *lowerLimit;
    } materials[] = {
        {ex.ClothNo, "MRP-M01", "布", "Cloth", "1", "10", "9"},
        {ex.ZipperNo, "MRP-M02", "拉链", "Zipper", "1", "0", "60"},
        {ex.ButtonNo, "MRP-M03", "纽扣", "Button", "6", "1", "180"},
    };
    for (const auto &m : materials)
        sql +=
            QStringLiteral(
                "create temp table m as select * from Material where MaterialNo=%1;"
                "update m set MaterialNo=%2, MaterialCode='%3', MaterialName='%4', MaterialName_English='%5',"
                " SupplierNo=%6, WasteRate=%7, MinQuantityLimit=%8, StopFlag=0,"
                " EditDate=datetime('now','localtime');"
                "insert into Material select * from m; drop table m;"
                "insert into GoodsComponent (GoodsNo, MaterialNo, Quantity, EditDate)"
                " values (%9, %2, %10, datetime('now','localtime'));")
                .arg(templateMaterial)
                .arg(m.no)
                .arg(QLatin1StringView(m.code), QString::fromUtf8(m.name), QLatin1StringView(m.english))
                .arg(ex.SupplierNo)
                .arg(QLatin1StringView(m.wasteRate), QLatin1StringView(m.lowerLimit))
                .arg(ex.GoodsNo)
                .arg(QLatin1StringView(m.perGarment));
    for (const auto &[orderNo, quantity] : {std::pair{ex.OrderA, 150}, std::pair{ex.OrderB, 250}})
        sql +=
            QStringLiteral("create temp table o as select * from GoodsManufactureOrder where OrderNo=%1;"
                           "update o set OrderNo=%2, ParentOrderNo=null, AuditFlag=1, QuantityFinishFlag=0,"
                           " MrpPlannedFlag=0, ManufactureProductGoodsNo=%3, SumQuantity=%4,"
                           " EditDate=datetime('now','localtime');"
                           "insert into GoodsManufactureOrder select * from o; drop table o;"
                           "insert into GoodsManufactureOrderDetail (OrderNo, SerialNo, GoodsNo, ColorNo, "
                           "SizeNo, Quantity,"
                           " FinishQuantity, UnFinishQuantity, DetailQuantityFinishFlag, EditDate)"
                           " values (%2, 1, %3, 1, 1, %4, 0, %4, 0, datetime('now','localtime'));")
                .arg(templateOrder)
                .arg(orderNo)
                .arg(ex.GoodsNo)
                .arg(quantity);
    ExecOnDatabaseFile(databaseFile, sql);
    return ex;
}
