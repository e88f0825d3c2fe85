// The stand-in's MRP over the demo account set with the help's worked example added: the
// unplanned manufacture orders offered, the preview and the execute of the worked example
// (the plan order per supplier, nothing planned twice, the second order counting the first's
// demand and plan), each term of the formula from its own source, and the lists refused.
#include "appserver/appservermethods.h"
#include "appserver/sql/sqlitedatabase.h"
#include "foundation/packing.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/errors.h"
#include "tests/appserver/mrpworkedexample.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

class MrpCalculate : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        config.dataFolder = dir.path();
        methods = std::make_unique<TAppServerMethods>(config);
        const auto demo = methods->Registry().FindByName(methods->DemoAccountSetName());
        ASSERT_TRUE(demo.has_value());
        code = demo->code;
        methods->Clock().Stop(QDateTime(QDate(2024, 12, 2), QTime(10, 0, 0)));
        file = methods->Registry().DatabasePath(code);
        ex = WriteMrpWorkedExample(file);
        ASSERT_GT(ex.OrderA, 0);
    }

    TSqliteDatabase &db() { return methods->Store().Database(code); }
    QString value(const QString &sql)
    {
        TSqliteStatement st = db().Prepare(sql);
        return st.Step() ? (st.IsNull(0) ? QString() : st.Text(0)) : QStringLiteral("<no row>");
    }
    void exec(const QString &sql) { db().Exec(sql); }

    static std::unique_ptr<TClientDataSet> Rows(const TRpcPacket &reply)
    {
        auto rows = std::make_unique<TClientDataSet>();
        const TPacketVariant bytes = DecompressVariantData(reply);
        EXPECT_TRUE(bytes.has_value());
        if (bytes)
            rows->SetData(*bytes);
        return rows;
    }
    std::unique_ptr<TClientDataSet> Run(const QString &list, bool commit)
    {
        qint32 version = 653;
        return Rows(methods->InterfaceMrpCalculate(version, code, list, commit));
    }
    // The refusal's text; empty when the call was answered.
    QString Refusal(const QString &list, bool commit)
    {
        try {
            Run(list, commit);
        } catch (const EAppError &e) {
            return e.message().isEmpty() ? QStringLiteral("<refused>") : e.message();
        }
        return {};
    }
    QStringList UnplannedOrders()
    {
        qint32 version = 653;
        auto rows = Rows(methods->GetUnMrpGoodsManufactureOrder(version, code));
        QStringList out;
        for (rows->First(); !rows->Eof(); rows->Next())
            out << rows->FieldByName(QStringLiteral("OrderNo")).AsString();
        return out;
    }

    static QString Quantity(const TClientDataSet &rows, const char *name)
    {
        return rows.FieldByName(QString::fromLatin1(name)).AsCurrency().toString();
    }
    // One line per material of the result: "name: D U I W L r → plan".
    QStringList Lines(TClientDataSet &rows)
    {
        QStringList out;
        for (rows.First(); !rows.Eof(); rows.Next()) {
            const qint64 m = rows.FieldByName(QStringLiteral("MaterialNo")).AsLargeInt();
            const QString name = m == ex.ClothNo    ? QStringLiteral("布")
                                 : m == ex.ZipperNo ? QStringLiteral("拉链")
                                 : m == ex.ButtonNo ? QStringLiteral("纽扣")
                                                    : QString::number(m);
            out << name + QStringLiteral(": ") +
                       QStringList{Quantity(rows, "ManuOrderMaterialQuantity"),
                                   Quantity(rows, "PlannedOrderMaterialQuantity"),
                                   Quantity(rows, "InventoryQuantity"),
                                   Quantity(rows, "WillToQuantity"),
                                   Quantity(rows, "MinQuantityLimit"),
                                   Quantity(rows, "WasteRate")}
                           .join(u' ') +
                       QStringLiteral(" → ") + Quantity(rows, "PurchasePlanQuantity");
        }
        return out;
    }
    QStringList Lines(const QString &list, bool commit)
    {
        auto rows = Run(list, commit);
        return Lines(*rows);
    }
    QString A() const { return QString::number(ex.OrderA); }
    QString B() const { return QString::number(ex.OrderB); }

    // Everything a run may write, as one text.
    QString Written()
    {
        return value(QStringLiteral("select (select count(*) from MrpOperationResult) || '/' ||"
                                    " (select count(*) from PurchaseMaterialPlanOrder) || '/' ||"
                                    " (select count(*) from PurchaseMaterialPlanOrderDetail) || '/' ||"
                                    " (select group_concat(OrderNo || ':' || ifnull(MrpPlannedFlag,'-') || "
                                    "':' || EditDate, ',')"
                                    "  from GoodsManufactureOrder)")) +
               u'/' +
               (value(QStringLiteral("select count(*) from sqlite_master where name='ServerOrderNumber'")) ==
                        u"1"
                    ? value(QStringLiteral("select group_concat(Highest, ',') from ServerOrderNumber"))
                    : QStringLiteral("<none>"));
    }
    // The plan orders the run made: "supplier audit: material quantity, ..." per order.
    QStringList PlanOrdersAfter(const QString &before)
    {
        TSqliteStatement st = db().Prepare(QStringLiteral(
            "select m.OrderNo, ifnull(m.SupplierNo,'-'), m.AuditFlag, group_concat(d.MaterialNo || ' ' || "
            "d.Quantity, ', ')"
            " from PurchaseMaterialPlanOrder m join PurchaseMaterialPlanOrderDetail d on d.OrderNo=m.OrderNo"
            " where m.OrderNo>?1 group by m.OrderNo order by m.OrderNo"));
        st.Bind(1, before.toLongLong());
        QStringList out;
        while (st.Step())
            out << st.Text(1) + u' ' + st.Text(2) + QStringLiteral(": ") + st.Text(3);
        return out;
    }
    QString LastPlanOrder()
    {
        return value(QStringLiteral("select ifnull(max(OrderNo),0) from PurchaseMaterialPlanOrder"));
    }

    QTemporaryDir dir;
    TAppServerConfig config;
    std::unique_ptr<TAppServerMethods> methods;
    qint64 code = 0;
    QString file;
    TMrpWorkedExample ex;
};

TEST_F(MrpCalculate,
       TheWorkedExamplePlansTheFirstOrderOnceAndTheSecondCountsWhatTheFirstStillNeedsAndHasOnOrder)
{
    const QString written = Written();
    // Preview of A: Ceil(150 / 0.9) + 9, 150 + 60, Ceil(900 / 0.99) + 180; nothing stored.
    const QStringList previewA = {
        QStringLiteral("布: 150 0 0 0 9 10 → 176"),
        QStringLiteral("拉链: 150 0 0 0 60 0 → 210"),
        QStringLiteral("纽扣: 900 0 0 0 180 1 → 1090"),
    };
    EXPECT_EQ(Lines(A(), false), previewA);
    EXPECT_EQ(Written(), written);
    EXPECT_TRUE(UnplannedOrders().contains(A()));

    // Execute A: the same rows, one unaudited plan order of the usual supplier, A planned.
    const QString before = LastPlanOrder();
    {
        auto rows = Run(A(), true);
        EXPECT_EQ(Lines(*rows), previewA);
        rows->First();
        EXPECT_EQ(rows->FieldByName(QStringLiteral("OrderNoList")).AsString(), A());
        // The rows come in the result module's columns, its looked-up ones filled.
        EXPECT_EQ(rows->FieldByName(QStringLiteral("MaterialCode")).AsString(), QStringLiteral("MRP-M01"));
        EXPECT_NEAR(rows->FieldByName(QStringLiteral("CalculateDate")).AsDateTime(),
                    double(QDate(1899, 12, 30).daysTo(QDate(2024, 12, 2))) + 10.0 / 24, 1e-6);
    }
    const QString material = QStringLiteral("%1 %2");
    const QStringList planRows = {material.arg(ex.ClothNo).arg(176), material.arg(ex.ZipperNo).arg(210),
                                  material.arg(ex.ButtonNo).arg(1090)};
    EXPECT_EQ(PlanOrdersAfter(before),
              QStringList(QStringLiteral("1 0: ") + planRows.join(QStringLiteral(", "))));
    EXPECT_EQ(value(QStringLiteral("select MrpPlannedFlag from GoodsManufactureOrder where OrderNo=") + A()),
              QStringLiteral("1"));
    EXPECT_EQ(
        value(QStringLiteral("select count(*) from MrpOperationResult where OrderNoList='%1'").arg(A())),
        QStringLiteral("3"));
    EXPECT_FALSE(UnplannedOrders().contains(A()));
    EXPECT_TRUE(UnplannedOrders().contains(B()));

    // F9 again on the same choice: A is planned, so nothing is calculated, stored or bought.
    const QString afterA = Written();
    const QString lastAfterA = LastPlanOrder();
    EXPECT_EQ(Lines(A(), true), QStringList());
    EXPECT_EQ(Written(), afterA);
    EXPECT_EQ(LastPlanOrder(), lastAfterA);

    // Preview of B: U = A's demand, W = A's plan.
    EXPECT_EQ(Lines(B(), false), (QStringList{
                                     QStringLiteral("布: 250 150 0 176 9 10 → 258"),
                                     QStringLiteral("拉链: 250 150 0 210 60 0 → 250"),
                                     QStringLiteral("纽扣: 1500 900 0 1090 180 1 → 1504"),
                                 }));
    // And both together: A is left out as planned, so the same.
    EXPECT_EQ(Lines(A() + u',' + B(), false).join(u'|'), Lines(B(), false).join(u'|'));
    EXPECT_EQ(Written(), afterA);
}

// The rows of a plan order an MRP run writes are bought at the material's price with nothing
// off: discount rate 0, price percentage 100, amount = price × quantity, so the order screen
// keeps the amount when a row is edited. The example's materials are copies of the demo's
// first material, price 18.5: 176 × 18.5 = 3256, 210 × 18.5 = 3885, 1090 × 18.5 = 20165.
TEST_F(MrpCalculate, ThePlanRowsAreBoughtAtTheMaterialsPriceWithNothingOff)
{
    const QString before = LastPlanOrder();
    Run(A(), true);
    TSqliteStatement st = db().Prepare(QStringLiteral(
        "select d.MaterialNo, d.Quantity, d.Price, d.DiscountRate, d.PricePercentage, d.Amount, m.SumAmount"
        " from PurchaseMaterialPlanOrderDetail d join PurchaseMaterialPlanOrder m on m.OrderNo=d.OrderNo"
        " where d.OrderNo>?1 order by d.OrderNo, d.SerialNo"));
    st.Bind(1, before.toLongLong());
    QStringList rows;
    while (st.Step()) {
        QStringList values;
        for (int c = 0; c < 7; ++c)
            values << (st.IsNull(c) ? QStringLiteral("-") : TCurrency::fromDouble(st.Double(c)).toString());
        rows << values.join(u' ');
    }
    const QString line = QStringLiteral("%1 %2 18.5 0 100 %3 27306");
    EXPECT_EQ(rows, (QStringList{line.arg(ex.ClothNo).arg(176).arg(3256), line.arg(ex.ZipperNo).arg(210).arg(3885),
                                 line.arg(ex.ButtonNo).arg(1090).arg(20165)}));
}

TEST_F(MrpCalculate, OnlyAuditedUnfinishedUnplannedOrdersAreOfferedAndOnlyAuditedUnplannedOnesCalculated)
{
    // The demo's first manufacture order is planned; the trousers' order is not.
    EXPECT_EQ(UnplannedOrders(), (QStringList{QStringLiteral("2406140001"), A(), B()}));

    const struct {
        const char *change;
        bool offered;
    } cases[] = {
        {"AuditFlag=0", false},      {"QuantityFinishFlag=1", false}, {"QuantityAbandonFinishFlag=1", false},
        {"MrpPlannedFlag=1", false}, {"MrpPlannedFlag=null", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.change);
        exec(QStringLiteral("update GoodsManufactureOrder set %1 where OrderNo=%2")
                 .arg(QLatin1StringView(c.change), B()));
        EXPECT_EQ(UnplannedOrders().contains(B()), c.offered);
        exec(QStringLiteral("update GoodsManufactureOrder set AuditFlag=1, QuantityFinishFlag=0,"
                            " QuantityAbandonFinishFlag=0, MrpPlannedFlag=0 where OrderNo=") +
             B());
    }

    // An unaudited order in the list is left out: only A's 150 garments count, and the list
    // of the rows names A alone.
    exec(QStringLiteral("update GoodsManufactureOrder set AuditFlag=0 where OrderNo=") + B());
    {
        auto rows = Run(B() + u',' + A(), false);
        EXPECT_EQ(Lines(*rows).value(0), QStringLiteral("布: 150 0 0 0 9 10 → 176"));
        rows->First();
        EXPECT_EQ(rows->FieldByName(QStringLiteral("OrderNoList")).AsString(), A());
    }
    // Executing it plans A only; B stays unplanned.
    Run(B() + u',' + A(), true);
    EXPECT_EQ(
        value(QStringLiteral("select group_concat(ifnull(MrpPlannedFlag,'-'), ',') from GoodsManufactureOrder"
                             " where OrderNo in (%1,%2) order by OrderNo")
                  .arg(A(), B())),
        QStringLiteral("1,0"));
    // A number of no order, and a list of only those, answer no rows.
    EXPECT_EQ(Lines(QStringLiteral("1"), true), QStringList());
}

TEST_F(MrpCalculate, EachTermComesFromItsOwnSource)
{
    // A is planned before the run over B; what A needs and what is on order or in stock
    // counts against B's 250 garments (D = 250, 250, 1500).
    exec(QStringLiteral("update GoodsManufactureOrder set MrpPlannedFlag=1 where OrderNo=") + A());
    const QString cloth = QString::number(ex.ClothNo), zipper = QString::number(ex.ZipperNo),
                  button = QString::number(ex.ButtonNo);
    // A material list of A (its open rows replace A's bill of materials), open plan rows,
    // stock in two warehouses.
    const QString list = QStringLiteral("insert into GoodsManufactureOrderMaterial (OrderNo, OrderDate, "
                                        "AuditFlag, ParentOrderNo, QuantityFinishFlag)"
                                        " values (2412029001, '2024-12-02', 1, %1, 0);"
                                        "insert into GoodsManufactureOrderMaterialDetail (OrderNo, SerialNo, "
                                        "MaterialNo, Quantity, FinishQuantity,"
                                        " DetailQuantityFinishFlag) values (2412029001, 1, %2, 150, 40, 0), "
                                        "(2412029001, 2, %3, 150, 150, 1);")
                             .arg(A(), cloth, zipper);
    const QString plans =
        QStringLiteral("insert into PurchaseMaterialPlanOrder (OrderNo, OrderDate, AuditFlag, SupplierNo, "
                       "QuantityFinishFlag,"
                       " QuantityAbandonFinishFlag) values (2412029101, '2024-12-02', 1, 1, 0, 0),"
                       " (2412029102, '2024-12-02', 0, 1, 1, 0), (2412029103, '2024-12-02', 0, 1, 0, 1);"
                       "insert into PurchaseMaterialPlanOrderDetail (OrderNo, SerialNo, MaterialNo, "
                       "Quantity, FinishQuantity,"
                       " DetailQuantityFinishFlag) values (2412029101, 1, %1, 30.5, 10, 0), (2412029101, 2, "
                       "%2, 99, 0, 1),"
                       " (2412029102, 1, %1, 1000, 0, 0), (2412029103, 1, %1, 1000, 0, 0),"
                       " (2412029101, 3, %3, 20, 25, 0);")
            .arg(cloth, zipper, button);
    const QString stock =
        QStringLiteral("insert into MaterialInventory (MaterialWarehouseNo, MaterialNo, Quantity)"
                       " values (1, %1, 12.25), (2, %1, 7.75), (1, %2, -5);")
            .arg(cloth, button);
    exec(list + plans + stock);

    // 布: U = 150 − 40 (the list row), I = 20, W = 30.5 − 10 (finished, abandoned and
    //     finished-row plans left out): 250 + 110 − 20 − 20.5 = 319.5 / 0.9 = 355 + 9 = 364
    // 拉链: U = 0 (its list row is finished; the list replaces A's bill of materials),
    //     W = 0 (its plan row is finished): 250 + 60 = 310
    // 纽扣: U = 0 (not on A's list, and the list replaces A's bill of materials), I = −5,
    //     W = 0 (more received than ordered): 1505 / 0.99 = 1520.2 → 1521 + 180 = 1701
    EXPECT_EQ(Lines(B(), false), (QStringList{
                                     QStringLiteral("布: 250 110 20 20.5 9 10 → 364"),
                                     QStringLiteral("拉链: 250 0 0 0 60 0 → 310"),
                                     QStringLiteral("纽扣: 1500 0 -5 0 180 1 → 1701"),
                                 }));

    // A waste rate of 100 or more plans nothing; a surplus still buys up to the lower limit
    // and no more than that; a fractional bill of materials is exact.
    exec(QStringLiteral(
             "update Material set WasteRate=100 where MaterialNo=%1;"
             "update Material set WasteRate=0, MinQuantityLimit=60 where MaterialNo=%2;"
             "insert into MaterialInventory (MaterialWarehouseNo, MaterialNo, Quantity) values (1, %2, 280);"
             "update GoodsComponent set Quantity=0.0033 where MaterialNo=%3;")
             .arg(cloth, zipper, button));
    EXPECT_EQ(Lines(B(), false), (QStringList{
                                     QStringLiteral("布: 250 110 20 20.5 9 100 → 0"),
                                     QStringLiteral("拉链: 250 0 280 0 60 0 → 30"),
                                     QStringLiteral("纽扣: 0.825 0 -5 0 180 1 → 186"),
                                 }));
    exec(QStringLiteral("update MaterialInventory set Quantity=400 where MaterialNo=") + zipper);
    EXPECT_EQ(Lines(B(), false).value(1), QStringLiteral("拉链: 250 0 400 0 60 0 → 0"));
}

TEST_F(MrpCalculate, AListThatIsNotOrderNumbersAndCommasIsRefusedAndChangesNothing)
{
    const QString written = Written();
    QString tooMany;
    for (int i = 0; i < 20001; ++i)
        tooMany += (i ? QStringLiteral(",") : QString()) + A();
    const QString cases[] = {
        QStringLiteral("1;drop table Material"),
        A() + QStringLiteral(";drop table Material"),
        QStringLiteral("1 OR 1=1"),
        A() + QStringLiteral(") or (1=1"),
        QString(),
        QStringLiteral(","),
        A() + QStringLiteral(",,") + B(),
        QStringLiteral(" ") + A(),
        QStringLiteral("-1"),
        QStringLiteral("1.5"),
        QStringLiteral("0x10"),
        QStringLiteral("１２"),                // full-width digits
        QStringLiteral("1234567890123456789"), // nineteen digits
        tooMany,
    };
    for (const QString &list : cases) {
        SCOPED_TRACE(list.left(60).toStdString());
        for (const bool commit : {false, true})
            EXPECT_FALSE(Refusal(list, commit).isEmpty());
    }
    EXPECT_EQ(Written(), written);
    EXPECT_EQ(value(QStringLiteral("select count(*) from Material where MaterialNo=") +
                    QString::number(ex.ClothNo)),
              QStringLiteral("1"));
    // The longest list taken: as many orders as allowed, each named once.
    QString most;
    for (int i = 0; i < 20000; ++i)
        most += (i ? QStringLiteral(",") : QString()) + (i % 2 ? A() : B());
    EXPECT_EQ(Lines(most, false).size(), 3);
}

} // namespace
