// The approval steps that come with one order (the third packet of the order load): the
// order's rows of its module's approval-step table in serial-number order, with the stored
// columns of the approval-step field list; a column the table lacks comes as a typed Null; a
// module without approval steps, an order without steps and no order at all still give the
// columns, and no rows, so that the client's steps are always replaced.
#include "appserver/appservermethods.h"
#include "foundation/packing.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

// The columns the approval-step field list stores: its fields that read no other module.
const QStringList StoredStepColumns{
    QStringLiteral("OrderNo"),          QStringLiteral("SerialNo"),
    QStringLiteral("AuditorNo"),        QStringLiteral("AuditProcedureTypeNo"),
    QStringLiteral("Remark"),           QStringLiteral("AuditFlag"),
    QStringLiteral("AuditDate"),        QStringLiteral("AuditRemark"),
    QStringLiteral("RejectEmployeeNo"), QStringLiteral("RejectDate"),
    QStringLiteral("RejectRemark"),
};

// Each rig builds its own server on a temporary folder of its own, so the rows a test deletes or
// inserts and the columns it drops are made on that rig's databases; code is the demo account
// set's code, which every call below takes.
struct TStepsRig {
    // Declared before methods, so the folder is built first and destroyed last: the server goes
    // away while its data folder still exists.
    QTemporaryDir dir;
    std::unique_ptr<TAppServerMethods> methods;
    qint64 code = 0;

    TStepsRig()
    {
        TAppServerConfig config;
        config.dataFolder = dir.path();
        methods = std::make_unique<TAppServerMethods>(config);
        code = methods->Registry().FindByName(methods->DemoAccountSetName())->code;
    }
    // The demo account set's SQLite database, which the tests edit directly to set up rows and
    // table shapes before asking for the steps.
    TSqliteDatabase &Db() { return methods->Store().Database(code); }
    int ModuleNo(const char *moduleCode) const
    {
        const int no = methods->Model().Metadata().Modules.GetModuleNoByCode(QString::fromLatin1(moduleCode));
        // EXPECT_GT records a failure but still returns the number, so an unknown module code
        // shows up here by name instead of only as a later, unclear failure.
        EXPECT_GT(no, 0) << moduleCode;
        return no;
    }
    qint64 FirstOrderNo(const QString &table)
    {
        // The table name is pasted into the SQL as a quoted identifier, not bound; callers that
        // need a real order assert the result positive, as the second test does for
        // TransferAccountOrder.
        TSqliteStatement st = Db().Prepare(QStringLiteral("select min(OrderNo) from \"%1\"").arg(table));
        st.Step();
        return st.Int64(0);
    }

    // The third packet of the order load, opened; false when the reply had none.
    bool Steps(int moduleNo, qint64 orderNo, TClientDataSet &steps)
    {
        qint32 version = 653;
        // A stamp for every module the order refers to: nothing cached yet.
        QStringList stamps;
        // One stamp per entry of the module's SyncRefModuleNoList, joined with commas at the call,
        // so the count of stamps always equals the length of that list.
        for (int i = 0; i < methods->Model().Module(moduleNo).SyncRefModuleNoList.size(); ++i)
            stamps << QStringLiteral("19700101 00:00:00");
        const TPacketVariant reply = DecompressVariantData(methods->InterfaceGetOrderModuleDataAndRefData(
            version, code, moduleNo, false, orderNo, stamps.join(u','), QString(), QString(), QString(),
            QString()));
        // An empty reply means no packets at all, which the tests treat as a failure through their
        // ASSERT_TRUE.
        if (!reply)
            return false;
        TClientDataSet packets;
        packets.SetData(*reply);
        packets.First();
        // Packets are rows of the reply, each carried in its first field; two steps of Next from
        // the first row land on the third row (index 2). The Eof check stops early on a reply with
        // fewer rows, which then reaches Eof and gives false below.
        for (int i = 0; i < 2 && !packets.Eof(); ++i)
            packets.Next();
        // A third row whose field is Null also counts as no steps packet, so the tests demand a
        // real packet even when it holds no rows.
        if (packets.Eof() || packets.Fields(0).IsNull())
            return false;
        // The packet's bytes become the whole steps dataset, both its field list and its rows.
        steps.SetData(packets.Fields(0).AsBytes());
        return true;
    }
};

// Names in the dataset's own column order, so comparing them with StoredStepColumns checks the
// order of the columns as well as which ones are there.
QStringList FieldNames(const TClientDataSet &ds)
{
    QStringList names;
    for (int i = 0; i < ds.FieldCount(); ++i)
        names << ds.Fields(i).FieldName();
    return names;
}

// The type of a column as its data type code asks: integers of four and eight bytes, a
// check box, a moment.
void ExpectStepColumnTypes(const TClientDataSet &steps)
{
    // Only these six columns have their types checked; the text columns such as Remark are left
    // unchecked.
    const struct {
        const char *column;
        TFieldType type;
    } types[] = {
        {"OrderNo", TFieldType::Largeint},   {"SerialNo", TFieldType::Integer},
        {"AuditorNo", TFieldType::Integer},  {"AuditFlag", TFieldType::Boolean},
        {"AuditDate", TFieldType::DateTime}, {"RejectDate", TFieldType::DateTime},
    };
    for (const auto &t : types) {
        SCOPED_TRACE(t.column);
        const TField *field = steps.FindField(QString::fromLatin1(t.column));
        // ASSERT_NE in this void helper returns from the helper only, so the calling test goes on
        // after a missing column and reports its other failures too.
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->DataType(), t.type);
    }
}

TEST(OrderLoadSteps, TheOrdersStepsInSerialOrderWithTheStoredColumns)
{
    TStepsRig rig;
    const int plan = rig.ModuleNo("frmPurchasePlanOrder");
    const int salePlan = rig.ModuleNo("frmSalePlanOrder");
    const qint64 order = rig.FirstOrderNo(QStringLiteral("PurchasePlanOrder"));
    // All of this order's steps go, of any module, so that the only rows left are the four
    // inserted below.
    rig.Db().Run(QStringLiteral("delete from OrderAuditProcedure where OrderNo = ?"), {order});
    // Stored out of their order; a step of another module under the same number stays out.
    const struct {
        int module, serial, auditor;
        bool done;
        QVariant date, remark;
    } rows[] = {
        {plan, 3, 2, false, QVariant(), QVariant()},
        {plan, 1, 4, true, QStringLiteral("2024-06-03 10:00:00"), QStringLiteral("请核对")},
        {salePlan, 4, 9, false, QVariant(), QVariant()},
        {plan, 2, 3, true, QStringLiteral("2024-06-03 11:20:00"), QVariant()},
    };
    for (const auto &r : rows)
        rig.Db().Run(
            QStringLiteral("insert into OrderAuditProcedure (ModuleNo, OrderNo, SerialNo, AuditorNo, "
                           "AuditFlag, AuditDate, Remark) values (?, ?, ?, ?, ?, ?, ?)"),
            {r.module, order, r.serial, r.auditor, r.done, r.date, r.remark});

    TClientDataSet steps;
    ASSERT_TRUE(rig.Steps(plan, order, steps));
    EXPECT_EQ(FieldNames(steps), StoredStepColumns);
    ExpectStepColumnTypes(steps);
    const struct {
        int serial, auditor;
        bool done;
        QVariant remark;
    } expected[] = {
        {1, 4, true, QStringLiteral("请核对")},
        {2, 3, true, QVariant()},
        {3, 2, false, QVariant()},
    };
    // Three rows, not four: the frmSalePlanOrder step shares the order number but not the module.
    // Inserted as 3, 1, 2, they must come back as 1, 2, 3.
    ASSERT_EQ(steps.RecordCount(), int(std::size(expected)));
    steps.First();
    for (const auto &e : expected) {
        SCOPED_TRACE(e.serial);
        EXPECT_EQ(steps.FieldByName(QStringLiteral("OrderNo")).AsVariant().toLongLong(), order);
        EXPECT_EQ(steps.FieldByName(QStringLiteral("SerialNo")).AsVariant().toInt(), e.serial);
        EXPECT_EQ(steps.FieldByName(QStringLiteral("AuditorNo")).AsVariant().toInt(), e.auditor);
        EXPECT_EQ(steps.FieldByName(QStringLiteral("AuditFlag")).AsVariant().toBool(), e.done);
        EXPECT_EQ(steps.FieldByName(QStringLiteral("Remark")).IsNull(), e.remark.isNull());
        if (!e.remark.isNull()) {
            EXPECT_EQ(steps.FieldByName(QStringLiteral("Remark")).AsVariant().toString(),
                      e.remark.toString());
        }
        // Only the done rows (serials 1 and 2) were given an AuditDate in the inserts, so a Null
        // date goes with not done.
        EXPECT_EQ(steps.FieldByName(QStringLiteral("AuditDate")).IsNull(), !e.done);
        steps.Next();
    }
}

TEST(OrderLoadSteps, WithoutStepsTheColumnsComeWithNoRows)
{
    TStepsRig rig;
    const int transfer = rig.ModuleNo("frmTransferAccountOrder");
    const qint64 transferOrder = rig.FirstOrderNo(QStringLiteral("TransferAccountOrder"));
    ASSERT_GT(transferOrder, 0);
    // Every step of the transfer module goes, so its first order has an approval with no steps
    // yet, the fourth case.
    rig.Db().Run(QStringLiteral("delete from OrderAuditProcedure where ModuleNo = ?"), {transfer});
    const struct {
        const char *name;
        int module;
        qint64 order;
    } cases[] = {
        {"a module without approval steps", rig.ModuleNo("frmSaleOrder"),
         rig.FirstOrderNo(QStringLiteral("SaleOrder"))},
        {"no order of a module with steps", rig.ModuleNo("frmPurchasePlanOrder"), 0},
        {"no order of a module without steps", rig.ModuleNo("frmSaleOrder"), 0},
        {"an order whose approval has no steps yet", transfer, transferOrder},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TClientDataSet steps;
        // Even with zero rows the third packet must be there, with the full field list and types
        // checked next.
        ASSERT_TRUE(rig.Steps(c.module, c.order, steps));
        EXPECT_EQ(FieldNames(steps), StoredStepColumns);
        ExpectStepColumnTypes(steps);
        EXPECT_EQ(steps.RecordCount(), 0);
    }
}

TEST(OrderLoadSteps, AColumnTheTableLacksComesAsATypedNull)
{
    TStepsRig rig;
    const int plan = rig.ModuleNo("frmPurchasePlanOrder");
    const qint64 order = rig.FirstOrderNo(QStringLiteral("PurchasePlanOrder"));
    rig.Db().Run(QStringLiteral("delete from OrderAuditProcedure where OrderNo = ?"), {order});
    // Inserted as serial 2 then 1, so the order the rows come back in cannot just be the order
    // they were inserted in.
    for (int serial : {2, 1})
        rig.Db().Run(
            QStringLiteral("insert into OrderAuditProcedure (ModuleNo, OrderNo, SerialNo, AuditorNo, "
                           "AuditFlag, AuditDate, RejectDate) values (?, ?, ?, 2, 1, '2024-06-03 10:00:00', "
                           "'2024-06-04 10:00:00')"),
            {plan, order, serial});
    // A table made before these columns existed.
    rig.Db().Exec(QStringLiteral("alter table OrderAuditProcedure drop column RejectDate"));
    // RejectDate was set in both rows before its column was dropped; the reply must still list it
    // with its DateTime type and give it as Null in each row.
    rig.Db().Exec(QStringLiteral("alter table OrderAuditProcedure drop column AuditRemark"));

    TClientDataSet steps;
    ASSERT_TRUE(rig.Steps(plan, order, steps));
    EXPECT_EQ(FieldNames(steps), StoredStepColumns);
    ExpectStepColumnTypes(steps);
    ASSERT_EQ(steps.RecordCount(), 2);
    steps.First();
    for (int serial : {1, 2}) {
        SCOPED_TRACE(serial);
        EXPECT_EQ(steps.FieldByName(QStringLiteral("SerialNo")).AsVariant().toInt(), serial);
        // AuditDate kept its column and its value, so only the dropped columns are Null.
        EXPECT_FALSE(steps.FieldByName(QStringLiteral("AuditDate")).IsNull());
        EXPECT_TRUE(steps.FieldByName(QStringLiteral("RejectDate")).IsNull());
        EXPECT_TRUE(steps.FieldByName(QStringLiteral("AuditRemark")).IsNull());
        steps.Next();
    }
}

} // namespace
