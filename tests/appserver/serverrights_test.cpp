// The rights and the finance right of the employee a connection logged in as, kept by the
// stand-in: each kind of write refused for a session employee without its right (whatever
// employee the call names) and done for one with it; finance figures sent empty to an employee
// without the finance right, in every method's every answer, and left as stored by his writes;
// secret and finance columns read as NULL by client-composed statements however they rename them.
#include "appserver/appservermethods.h"
#include "appserver/sessions/callerrights.h"
#include "appserver/queries/modulequery.h"
#include "appserver/sql/sqlitedatabase.h"
#include "foundation/packing.h"
#include "metadata/core/financefields.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/errors.h"
#include "platform/rpc/methodtable.h"
#include "tests/appserver/demomethodstest.h"
#include "tests/appserver/everymethodcall.h"
#include "tests/appserver/ordersavetesting.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QTemporaryDir>
#include <functional>

namespace {

class ServerRightsStandIn : public TDemoMethodsTest {
protected:

    // Runs `call` as the connection of the employee would: with his session.
    template <typename F>
    auto As(int employeeNo, F &&call)
    {
        const TServerMethodsBase::TCallSession session{code, employeeNo};
        const TServerMethodsBase::TCallSessionScope scope(&session);
        return call();
    }

    qint32 ModuleNo(const char *moduleCode) const
    {
        const TModuleClass *m = methods->Model().Metadata().Modules.GetModuleByCode(QLatin1StringView(moduleCode));
        EXPECT_NE(m, nullptr) << moduleCode;
        return m ? m->ModuleNo : 0;
    }
    // The rows a data method answers for a module table, as the client reads them.
    QByteArray TableRows(qint32 moduleNo, const QString &where)
    {
        return Unpacked(methods->InterfaceGetModuleTableData(version, code, moduleNo, where));
    }
    static int RowCount(const QByteArray &packet)
    {
        TClientDataSet ds;
        ds.SetData(packet);
        return ds.RecordCount();
    }
    // A change log of the rows of `packet`: `change` edits them (logged).
    static QByteArray DeltaOf(const QByteArray &packet, const std::function<void(TClientDataSet &)> &change)
    {
        TClientDataSet ds;
        ds.SetData(packet);
        ds.SetLogChanges(true);
        change(ds);
        return ds.Delta();
    }
    // The packet with its first row's key emptied: a new record of the same values.
    static QByteArray AsNewRow(const QByteArray &packet, const QString &key)
    {
        TClientDataSet ds;
        ds.SetData(packet);
        for (int i = 0; i < ds.FieldCount(); ++i)
            ds.Fields(i).SetReadOnly(false);
        ds.First();
        ds.Edit();
        ds.FieldByName(key).Clear();
        ds.Post();
        ds.MergeChangeLog();
        return ds.Data();
    }
};

} // namespace

// The demo's employees whose rights the cases use (demo rights, appserver/seed/gen/demoorders.py):
// Wang (2) may do everything and see the figures; Li Mei (3) has no goods modules; Zhang Wei (4)
// has the purchase and goods modules but may not delete, audit or unaudit, nor edit rights,
// nor see the figures; Liu Yang (5) has no purchase modules; Sun Li (8) no customers.
namespace {
constexpr int Admin = 1, Wang = 2, LiMei = 3, ZhangWei = 4, LiuYang = 5, SunLi = 8;
constexpr qint64 AuditedPurchase = 2406060001; // purchase order, audited
constexpr qint64 FourSteps = 2406170001;       // transfer: the administrator's approval step pending
} // namespace

// Each kind of write, sent by an employee without its right while the call names one with it:
// the stand-in refuses it with the rights hint and writes nothing; the same write by an employee
// with the right is done (the named employee does not count: the session's does).
TEST_F(ServerRightsStandIn, EachWriteIsRefusedForASessionEmployeeWithoutItsRight)
{
    const qint32 customers = ModuleNo("frmCustomer"), brands = ModuleNo("frmBrand"),
                 goodsTypes = ModuleNo("frmGoodsType"), goods = ModuleNo("frmGoods"),
                 moduleRights = ModuleNo("frmEmployeeModuleRight"),
                 operationRights = ModuleNo("frmEmployeeModuleOperationRight"),
                 purchases = ModuleNo("frmPurchaseOrder"), transfers = ModuleNo("frmTransferAccountOrder");
    const qint32 refused = Hint("RightHint_NoOperationRight");
    ASSERT_GT(refused, 0);

    const QByteArray customer = TableRows(customers, QStringLiteral("a.CustomerNo=1"));
    ASSERT_EQ(RowCount(customer), 1);
    const auto newCustomer = [&] {
        TClientDataSet ds;
        ds.SetData(AsNewRow(customer, QStringLiteral("CustomerNo")));
        ds.Edit();
        ds.FieldByName(QStringLiteral("CustomerCode")).SetAsString(QStringLiteral("C-NEW"));
        ds.FieldByName(QStringLiteral("CustomerName")).SetAsString(QStringLiteral("新客户"));
        ds.Post();
        ds.MergeChangeLog();
        return ds.Data();
    };
    const auto saveBaseData = [&](const QByteArray &original, const QByteArray &rows, qint32 named) {
        QString key, another;
        return methods->SaveBaseData(version, code, customers, original.isEmpty() ? TRpcPacket() : Packed(original),
                                     Packed(rows), key, another, named);
    };
    const auto renamedCustomer = [&] {
        TClientDataSet ds;
        ds.SetData(customer);
        ds.Edit();
        ds.FieldByName(QStringLiteral("CustomerName")).SetAsString(QStringLiteral("改名"));
        ds.Post();
        return ds.Data();
    };
    const auto deleteBrand = [&](qint32 named) {
        qint32 useModule = 0;
        QString used;
        return methods->InterfaceDeleteBaseData(version, code, brands, QStringLiteral("2"), named, useModule, used);
    };
    const auto deleteGoodsType = [&] {
        return methods->InterfaceApplyUpdates(
            version, code, goodsTypes, 1,
            Packed(DeltaOf(TableRows(goodsTypes, QStringLiteral("a.GoodsTypeNo=10")),
                           [](TClientDataSet &ds) { ds.Delete(); })));
    };
    // The rights editor's save: Zhang Wei's module right of the sales orders switched on.
    const auto grantRights = [&] {
        const QByteArray delta = DeltaOf(
            Unpacked(methods->InterfaceGetModuleTableData(version, code, moduleRights,
                                                          QStringLiteral("EmployeeNo=4 and ModuleNo=%1")
                                                              .arg(ModuleNo("frmSaleOrder")))),
            [](TClientDataSet &ds) {
                ds.Edit();
                ds.FieldByName(QStringLiteral("EnabledFlag")).SetAsBoolean(true);
                ds.Post();
            });
        return methods->InterfaceApplyUpdatesPair(version, code, moduleRights, 1, Packed(delta), operationRights, 1,
                                                  TRpcPacket());
    };
    const auto saveGoods = [&] {
        const QByteArray loaded = TableRows(goods, QStringLiteral("a.GoodsNo=1"));
        TClientDataSet ds;
        ds.SetData(loaded);
        ds.Edit();
        ds.FieldByName(QStringLiteral("Specification")).SetAsString(QStringLiteral("加厚"));
        ds.Post();
        QString key = QStringLiteral("1"), another, sku, used;
        qint32 useModule = 0;
        return methods->SaveGoodsWithSKU(version, code, goods, Packed(loaded), Packed(ds.Data()), TRpcPacket(),
                                         TRpcPacket(), key, another, sku, useModule, used, Wang);
    };
    const auto newPurchase = [&] {
        const QByteArray header = AsNewRow(TableRows(purchases, QStringLiteral("a.OrderNo=%1").arg(AuditedPurchase)),
                                           QStringLiteral("OrderNo"));
        qint64 orderNo = 0;
        return methods->InterfaceApplyUpdateOrder(version, code, purchases, TRpcPacket(), Packed(header),
                                                  TRpcPacket(), TRpcPacket(), orderNo);
    };
    const auto unaudit = [&](qint32 named) {
        qint32 useModule = 0;
        QString key, field;
        TRpcPacket changed;
        return methods->InterfaceAuditOrder(version, code, purchases, AuditedPurchase, named, false, useModule, key,
                                            field, changed);
    };
    const auto deleteOrder = [&](qint32 named) {
        qint32 useModule = 0;
        QString key;
        return methods->ServerDeleteOrder(version, code, purchases, named, QString::number(AuditedPurchase),
                                          useModule, key);
    };

    struct Case {
        const char *write;
        int employee;
        std::function<qint32()> call;
        QString changedWhenRefused; // a query whose answer the refused write would have changed
    } cases[] = {
        {"a new customer without the customers' module right", SunLi,
         [&] { return saveBaseData({}, newCustomer(), Wang); }, QStringLiteral("select count(*) from Customer")},
        {"a customer changed without the module right", SunLi,
         [&] { return saveBaseData(customer, renamedCustomer(), Wang); },
         QStringLiteral("select CustomerName from Customer where CustomerNo=1")},
        {"a brand deleted without the delete right", ZhangWei, [&] { return deleteBrand(Wang); },
         QStringLiteral("select count(*) from Brand")},
        {"a goods type's row deleted through the change log", ZhangWei, deleteGoodsType,
         QStringLiteral("select count(*) from GoodsType")},
        {"rights edited without the rights editor's module", ZhangWei, grantRights,
         QStringLiteral("select group_concat(EnabledFlag) from EmployeeModuleRight where EmployeeNo=4")},
        {"rights rows made without the rights editor's module", ZhangWei,
         [&] { return methods->ServerInsertEmployeeModuleRight(version, code, 9); },
         QStringLiteral("select count(*) from EmployeeModuleRight")},
        {"goods and SKUs saved without the goods module", LiMei, saveGoods,
         QStringLiteral("select Specification from Goods where GoodsNo=1")},
        {"a new purchase order without the purchase module", LiuYang, newPurchase,
         QStringLiteral("select count(*) from PurchaseOrder")},
        {"an order unaudited without the unaudit right", ZhangWei, [&] { return unaudit(Wang); },
         QStringLiteral("select AuditFlag from PurchaseOrder where OrderNo=2406060001")},
        {"an order deleted without the delete right", ZhangWei, [&] { return deleteOrder(Wang); },
         QStringLiteral("select count(*) from PurchaseOrder")},
        {"an approval step approved by another than its auditor", ZhangWei,
         [&] {
             return methods->InterfaceOrderAuditProcedure_Approve(version, code, transfers, FourSteps, Admin,
                                                                  QStringLiteral("ok"));
         },
         QStringLiteral("select group_concat(ifnull(AuditFlag,0)) from OrderAuditProcedure")},
        {"an approval step sent back by another than its auditor", ZhangWei,
         [&] {
             return methods->InterfaceOrderAuditProcedure_Reject(version, code, transfers, FourSteps, Admin,
                                                                 QStringLiteral("no"));
         },
         QStringLiteral("select group_concat(ifnull(AuditFlag,0)) from OrderAuditProcedure")},
        {"the approval steps saved without the order's edit right", LiuYang,
         [&] {
             return methods->InterfaceSaveOrderAuditProcedure(version, code, purchases, TRpcPacket(), TRpcPacket());
         },
         QStringLiteral("select count(*) from OrderAuditProcedure")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.write);
        const QString before = One(c.changedWhenRefused);
        EXPECT_EQ(As(c.employee, c.call), refused);
        EXPECT_EQ(One(c.changedWhenRefused), before);
    }
    // Giving up an order's open quantity answers a count, counting a print nothing: the refusal
    // is an error.
    EXPECT_THROW(As(LiuYang,
                    [&] {
                        return methods->InterfaceUpdateQuantityAbandonFinishFlag(version, code, purchases,
                                                                                 AuditedPurchase, true);
                    }),
                 EAppError);
    const QString printed = QStringLiteral("select PrintedCount from PurchaseOrder where OrderNo=2406060001");
    EXPECT_EQ(One(printed), QStringLiteral("1"));
    EXPECT_THROW(As(LiuYang, [&] { methods->ServerIncPrintedCount(version, code, purchases, AuditedPurchase); }),
                 EAppError);
    EXPECT_EQ(One(printed), QStringLiteral("1"));
    As(ZhangWei, [&] { methods->ServerIncPrintedCount(version, code, purchases, AuditedPurchase); });
    EXPECT_EQ(One(printed), QStringLiteral("2"));

    // With the right, the same writes are done, whoever the call names.
    EXPECT_EQ(As(Wang, [&] { return saveBaseData({}, newCustomer(), SunLi); }), 0);
    EXPECT_EQ(One(QStringLiteral("select count(*) from Customer")), QStringLiteral("9"));
    EXPECT_EQ(As(Wang, grantRights), 0);
    EXPECT_EQ(One(QStringLiteral("select EnabledFlag from EmployeeModuleRight where EmployeeNo=4 and ModuleNo=%1")
                      .arg(ModuleNo("frmSaleOrder"))),
              QStringLiteral("1"));
    EXPECT_EQ(As(ZhangWei, saveGoods), 0);
    EXPECT_EQ(One(QStringLiteral("select Specification from Goods where GoodsNo=1")), QStringLiteral("加厚"));
    EXPECT_EQ(As(ZhangWei, newPurchase), 0);
    EXPECT_EQ(One(QStringLiteral("select count(*) from PurchaseOrder")), QStringLiteral("4")); // 3 in the demo
    EXPECT_EQ(As(Admin,
                 [&] {
                     return methods->InterfaceOrderAuditProcedure_Approve(version, code, transfers, FourSteps,
                                                                          ZhangWei, QStringLiteral("ok"));
                 }),
              0);
    // Wang may unaudit: the order is kept audited for its own reason (what follows it), not
    // for want of the right.
    const qint32 wangsUnaudit = As(Wang, [&] { return unaudit(ZhangWei); });
    EXPECT_NE(wangsUnaudit, refused);
    EXPECT_NE(wangsUnaudit, 0);
}

// Statements composed from a client's texts read the secret columns as NULL for everybody, and
// the finance columns as NULL for an employee without the finance right, however the text
// renames them: each probe below answered rows (an oracle on the value) before. The demo's 15
// goods all have a purchase price above 0 (Goods.tsv); its 9 employees each their stored log-in keys.
// The writes that only an administrator, or only an employee with the right the client asks
// before it offers them, may make: each is refused to a session employee without it with an
// error that says why, and stores nothing; the same write by an employee with it is done.
// - Executing MRP takes the module right of the MRP screen "物料需求计划" (17060): Zhao Qiang (7,
//   manufacture) has it, Zhang Wei (4) has not (EmployeeModuleRight.tsv). Manufacture order
//   2406140001 is audited and not planned (GoodsManufactureOrder.tsv): the run marks it planned
//   and keeps one result row per material of goods 10's bill of materials (materials 4, 7, 8, 9
//   and 10, GoodsComponent.tsv).
// - Issuing a partner's key: the administrator (1, his SystemFlag set) only; Wang (2) may use
//   every module but is no administrator.
// - An order's identity for its partner (made for the send after an audit or an unaudit): the
//   audit or unaudit right of the module. Li Mei (3) audits and has the purchase modules; Zhang
//   Wei has them without the audit and unaudit rights. Purchase order 2406060001 has no GUID yet.
TEST_F(ServerRightsStandIn, TheDesignKeyAndPlanningWritesAreRefusedToAnEmployeeWithoutTheirRight)
{
    const qint32 suppliers = ModuleNo("frmSupplier"), purchases = ModuleNo("frmPurchaseOrder");
    constexpr int ZhaoQiang = 7;
    const auto sha256 = [](const QString &text) {
        return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
    };
    // Supplier 3's key, issued by the administrator: another key would replace it.
    const QString firstKey = As(Admin, [&] { return methods->InterfaceIssuePartnerKey(version, code, suppliers, 3); });
    ASSERT_EQ(firstKey.size(), 32);
    const QString keyHash =
        QStringLiteral("select KeyHash from ServerPartnerKey where PartnerModuleNo=%1 and PartnerNo=3").arg(suppliers);

    struct Case {
        const char *write;
        int with, without;
        std::function<QString()> call; // the answer as text
        QString refusal;
        QString stored;                // what the write changes
        QString before;
        std::function<QString(const QString &answer)> after;
    } cases[] = {
        {"an MRP run executed", ZhaoQiang, ZhangWei,
         [&] {
             TClientDataSet rows;
             rows.SetData(Unpacked(methods->InterfaceMrpCalculate(version, code, QStringLiteral("2406140001"), true)));
             return QString::number(rows.RecordCount());
         },
         QStringLiteral("模块【物料需求计划】:\r\n对不起，您没有该模块的访问权限。"),
         QStringLiteral("select MrpPlannedFlag || '/' || (select count(*) from MrpOperationResult) from "
                        "GoodsManufactureOrder where OrderNo=2406140001"),
         QStringLiteral("0/0"), [](const QString &) { return QStringLiteral("1/5"); }},
        {"a partner's key issued", Admin, Wang,
         [&] { return methods->InterfaceIssuePartnerKey(version, code, suppliers, 3); },
         QStringLiteral("对不起，只有系统管理员可以发放对方密钥。"), keyHash, sha256(firstKey), sha256},
        {"an order's identity for its partner", LiMei, ZhangWei,
         [&] {
             return methods->InterfaceModuleRecordSaveGUID(version, code, purchases, 1, QStringLiteral("2406060001"));
         },
         QStringLiteral("对不起，您没有该操作的权限。"),
         QStringLiteral("select ifnull(GUID, '') from PurchaseOrder where OrderNo=2406060001"), QString(),
         [](const QString &answer) { return answer; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.write);
        ASSERT_EQ(One(c.stored), c.before);
        QString refusal;
        try {
            As(c.without, c.call);
        } catch (const EAppError &e) {
            refusal = e.message();
        }
        EXPECT_EQ(refusal, c.refusal);
        EXPECT_EQ(One(c.stored), c.before);
        const QString answer = As(c.with, c.call);
        EXPECT_FALSE(answer.isEmpty());
        EXPECT_EQ(One(c.stored), c.after(answer));
    }
}

// A table missing a column its metadata registers (a database made before the column was
// registered, as after an upgrade) is brought up to date by whoever loads it first: Zhang Wei
// (4), no administrator, adds the goods' "Specification" (registered for frmGoods table 1,
// nvarchar(3072) in schema.tsv) without an error, and asking again adds nothing. A name the stand-in's own
// metadata does not register for the table adds nothing and is no error either, whatever the
// text: a column of another module's table, a made-up name, a statement.
TEST_F(ServerRightsStandIn, AnyEmployeeAddsARegisteredColumnAndNoOtherName)
{
    const qint32 goods = ModuleNo("frmGoods");
    db().Exec(QStringLiteral("alter table Goods drop column Specification"));
    const auto goodsColumns = [&] {
        return One(QStringLiteral("select count(*) from pragma_table_info('Goods')"));
    };
    const QString before = goodsColumns();
    const auto add = [&](const QString &name) {
        return As(ZhangWei, [&] { return methods->ServerModuleTableAddField(version, code, goods, 1, name); });
    };
    const struct {
        const char *name;
        bool added;
        int columnsMore; // than before the first row
    } cases[] = {
        {"Specification", true, 1},
        {"Specification", false, 1},
        {"CustomerName", false, 1},
        {"NoSuchColumn", false, 1},
        {"x integer; drop table Goods", false, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        bool added = !c.added;
        EXPECT_NO_THROW(added = add(QString::fromLatin1(c.name)));
        EXPECT_EQ(added, c.added);
        EXPECT_EQ(goodsColumns(), QString::number(before.toInt() + c.columnsMore));
    }
    EXPECT_EQ(One(QStringLiteral("select type from pragma_table_info('Goods') where name='Specification'")).toLower(),
              QStringLiteral("nvarchar(3072)"));
}

TEST_F(ServerRightsStandIn, ClientTextsReadNoSecretAndNoHiddenFigureUnderAnyName)
{
    const qint32 goods = ModuleNo("frmGoods"), employees = ModuleNo("frmEmployee");
    // The employee table's columns as stored, and where the password sits among them.
    QStringList columns;
    for (TSqliteStatement st = db().Prepare(QStringLiteral("pragma table_info(Employee)")); st.Step();)
        columns << QStringLiteral("c%1").arg(columns.size() + 1);
    const int password = [&] {
        TSqliteStatement st = db().Prepare(QStringLiteral("select cid from pragma_table_info('Employee') where "
                                                          "name='Password'"));
        return st.Step() ? int(st.Int64(0)) + 1 : 0;
    }();
    ASSERT_GT(password, 0);
    const QString pw = QStringLiteral("c%1").arg(password);
    QStringList zeros;
    for (const QString &c : columns)
        zeros << QStringLiteral("0 ") + c;

    struct Probe {
        const char *how;
        qint32 module;
        QString where;
        int employee;   // the session's employee
        int rowsBefore; // what the probe answered before: the oracle
    } probes[] = {
        {"password through a union", employees,
         QStringLiteral("EmployeeNo in (select c1 from (select %1 where 0 union all select * from Employee) u "
                        "where u.%2 like 'scram-sha-256%')")
             .arg(zeros.join(u','), pw),
         Wang, 9},
        {"password through a CTE", employees,
         QStringLiteral("EmployeeNo in (with t(%1) as (select * from Employee) select c1 from t where %2 like "
                        "'scram-sha-256%')")
             .arg(columns.join(u','), pw),
         Wang, 9},
        {"password through a row value", employees,
         QStringLiteral("(EmployeeNo, 1) in (select c1, %2 like 'scram-sha-256%' from (select %1 where 0 union all select * "
                        "from Employee))")
             .arg(zeros.join(u','), pw),
         Wang, 9},
        {"password through a join of an alias", employees,
         QStringLiteral("EmployeeNo in (select y.EmployeeNo from (select %1 where 0 union all select * from "
                        "Employee) x join Employee y on y.EmployeeNo = x.c1 where x.%2 like 'scram-sha-256%')")
             .arg(zeros.join(u','), pw),
         Admin, 9},
        {"purchase price by its name", goods, QStringLiteral("PurchasePrice > 0"), ZhangWei, 15},
        {"purchase price through a subquery", goods,
         QStringLiteral("GoodsNo in (select GoodsNo from Goods where PurchasePrice > 0)"), ZhangWei, 15},
        {"purchase price through an alias", goods,
         QStringLiteral("GoodsNo in (select g.GoodsNo from (select GoodsNo n, PurchasePrice p from Goods) x join "
                        "Goods g on g.GoodsNo = x.n where x.p > 0)"),
         ZhangWei, 15},
        {"purchase price through a CTE", goods,
         QStringLiteral("GoodsNo in (with p(n, v) as (select GoodsNo, PurchasePrice from Goods) select n from p "
                        "where v > 0)"),
         ZhangWei, 15},
        {"purchase price through a union", goods,
         QStringLiteral("GoodsNo in (select n from (select 0 n, 0 v where 0 union all select GoodsNo, "
                        "PurchasePrice from Goods) where v > 0)"),
         ZhangWei, 15},
        {"purchase price through a row value", goods,
         QStringLiteral("(GoodsNo, 1) in (select GoodsNo, PurchasePrice > 0 from Goods)"), ZhangWei, 15},
    };
    const TModuleQuery query(methods->Model(), methods->Clock());
    for (const Probe &p : probes) {
        SCOPED_TRACE(p.how);
        // The probe is an oracle: the statement it makes, read with every column, answers rows.
        TSqliteStatement open =
            query.Prepare(db(), query.Compose(p.module, 1, TModuleStatement::NullReferences, {p.where, {}, {}, {}}, db()));
        int oracle = 0;
        while (open.Step())
            ++oracle;
        EXPECT_EQ(oracle, p.rowsBefore);
        // Refused or answered without the oracle's rows: either way nothing is told.
        int rows = 0;
        try {
            rows = As(p.employee, [&] { return RowCount(TableRows(p.module, p.where)); });
        } catch (const EAppError &) {
        }
        EXPECT_EQ(rows, 0) << p.where.toStdString();
    }
    // An employee with the finance right reads the figures as before.
    EXPECT_EQ(As(Wang, [&] { return RowCount(TableRows(goods, QStringLiteral("PurchasePrice > 0"))); }), 15);
    EXPECT_EQ(As(Wang,
                 [&] {
                     return RowCount(TableRows(
                         goods, QStringLiteral("GoodsNo in (with p(n, v) as (select GoodsNo, PurchasePrice from "
                                               "Goods) select n from p where v > 0)")));
                 }),
              15);
    // A field list that renames a figure sends it empty.
    TClientDataSet renamed;
    renamed.SetData(As(ZhangWei, [&] {
        return Unpacked(methods->InterfaceGetModuleSqlFieldData(version, code, goods, 1, QStringLiteral("a.GoodsNo=1"),
                                                                {}, QStringLiteral("a.GoodsNo, a.PurchasePrice as P"),
                                                                {}));
    }));
    ASSERT_EQ(renamed.RecordCount(), 1);
    EXPECT_TRUE(renamed.FieldByName(QStringLiteral("P")).IsNull());
}

// Every method a session can call, called with every module, as Zhang Wei (no finance right):
// no answer carries a finance figure. A figure is a non-empty cell of a column that is a finance
// field wherever it is a field (purchase price, salaries, balances, profit...), at any depth of
// an answer, and of a column that is a finance field of the module a module's rows are answered
// for (a purchase order's amounts); the salaries' and the balance sheet's amounts are all
// figures. Wang, with the right, is answered the figures.
TEST_F(ServerRightsStandIn, NoAnswerToAnEmployeeWithoutTheFinanceRightCarriesAFigure)
{
    const TModuleMetadata &md = methods->Model().Metadata();
    QSet<QString> financeSomewhere, plainSomewhere;
    for (const auto &m : md.Modules.Items())
        for (int tableNo : {1, 2}) {
            const QStringList finance = FinanceFieldNames(md, *m, tableNo);
            for (const QString &name : finance)
                financeSomewhere.insert(name.toLower());
            for (const TModuleFieldClass *f : md.Fields.TableFields(m->ModuleNo, tableNo))
                if (!finance.contains(f->FieldName, Qt::CaseInsensitive))
                    plainSomewhere.insert(f->FieldName.toLower());
        }
    const QSet<QString> alwaysFinance = financeSomewhere - plainSomewhere;
    ASSERT_TRUE(alwaysFinance.contains(QStringLiteral("purchaseprice")));
    ASSERT_TRUE(alwaysFinance.contains(QStringLiteral("basicsalaryamount")));

    const auto figures = [&](const TRpcMethod &method, const std::vector<TRpcValue> &values,
                             const std::optional<TRpcValue> &result) {
        QStringList found;
        const QLatin1StringView name(method.name);
        QSet<QString> ownFinance; // the finance fields of the module whose rows the method answers
        if (name == QLatin1StringView("InterfaceGetModuleTableData") ||
            name == QLatin1StringView("InterfaceGetModuleSqlData") ||
            name == QLatin1StringView("InterfaceGetModuleSqlFieldData"))
            if (const TModuleClass *m = md.Modules.GetModuleByNo(std::get<qint32>(values[2])))
                for (int tableNo : {1, 2})
                    for (const QString &f : FinanceFieldNames(md, *m, tableNo))
                        ownFinance.insert(f.toLower());
        const bool allFigures = name == QLatin1StringView("GetEmployeeSalaryAmount") ||
                                name == QLatin1StringView("InterfaceGetStatementOfFinancialPosition");
        std::vector<TRpcValue> answers;
        for (size_t i = 0; i < method.params.size(); ++i)
            if (method.params[i].direction == TRpcDirection::Var)
                answers.push_back(values[i]);
        if (result)
            answers.push_back(*result);
        for (const TRpcValue &value : answers)
            if (const std::optional<QByteArray> packet = EveryMethodCall::PacketOf(value))
                EveryMethodCall::ForEachCell(*packet, [&](const TField &f) {
                    const QString column = f.FieldName().toLower();
                    const bool figure = alwaysFinance.contains(column) || ownFinance.contains(column) ||
                                        (allFigures && column.endsWith(u"amount"));
                    if (figure && !f.AsString().trimmed().isEmpty())
                        found << QStringLiteral("%1: %2=%3").arg(name, f.FieldName(), f.AsString());
                });
        return found;
    };

    QStringList found;
    As(ZhangWei, [&] {
        return EveryMethodCall::CallAll(*methods, code, version,
                                        [&](const TRpcMethod &method, const std::vector<TRpcValue> &values,
                                            const std::optional<TRpcValue> &result) {
                                            found << figures(method, values, result);
                                        });
    });
    found.removeDuplicates();
    EXPECT_TRUE(found.isEmpty()) << found.size() << "\n" << found.mid(0, 30).join(u'\n').toStdString();

    // Wang is answered them: the demo's goods' purchase prices, the salaries (15000 his own
    // basic salary, Employee.tsv), the purchase orders' amounts (11000 + 1000 + 500 of the three).
    const TRpcMethod *tableData = nullptr, *salaries = nullptr;
    for (const TRpcMethod &m : ServerMethodTable()) {
        if (QLatin1StringView(m.name) == QLatin1StringView("InterfaceGetModuleTableData"))
            tableData = &m;
        if (QLatin1StringView(m.name) == QLatin1StringView("GetEmployeeSalaryAmount"))
            salaries = &m;
    }
    ASSERT_TRUE(tableData && salaries);
    const auto answeredToWang = [&](const TRpcMethod &method, std::vector<TRpcValue> values) {
        const std::optional<TRpcValue> result = As(Wang, [&] { return methods->Invoke(method, values); });
        return figures(method, values, result);
    };
    EXPECT_EQ(answeredToWang(*tableData, {version, code, ModuleNo("frmGoods"), QStringLiteral("a.GoodsNo=1")}),
              QStringList{QStringLiteral("InterfaceGetModuleTableData: PurchasePrice=18")});
    EXPECT_TRUE(answeredToWang(*salaries, {version, code, qint32(2024), qint32(6)})
                    .contains(QStringLiteral("GetEmployeeSalaryAmount: BasicSalaryAmount=15000")));
    TClientDataSet purchases;
    purchases.SetData(As(ZhangWei, [&] { return TableRows(ModuleNo("frmPurchaseOrder"), QString()); }));
    ASSERT_EQ(purchases.RecordCount(), 3);
    for (purchases.First(); !purchases.Eof(); purchases.Next())
        EXPECT_TRUE(purchases.FieldByName(QStringLiteral("SumAmount")).IsNull());
    const QString sum = As(Wang, [&] {
        TClientDataSet rows;
        rows.SetData(TableRows(ModuleNo("frmPurchaseOrder"), QString()));
        double total = 0;
        for (rows.First(); !rows.Eof(); rows.Next())
            total += rows.FieldByName(QStringLiteral("SumAmount")).AsFloat();
        return QString::number(total);
    });
    EXPECT_EQ(sum, QStringLiteral("12500"));
}

// An employee without the finance right was sent the figures empty: what his writes carry for
// them never reaches the store (goods 1's purchase price stays 18, Goods.tsv), through either
// base-data save; his other changes are written. Wang's change of the price is written.
TEST_F(ServerRightsStandIn, WritesOfAnEmployeeWithoutTheFinanceRightKeepTheStoredFigures)
{
    const qint32 goods = ModuleNo("frmGoods");
    const QString stored = QStringLiteral("select PurchasePrice || '/' || ifnull(Specification, '') from Goods "
                                          "where GoodsNo=1");
    ASSERT_EQ(One(stored), QStringLiteral("18/"));
    // The change log and the rows as edited.
    const auto changed = [&](const QByteArray &loaded, const QString &goodsSpec) {
        TClientDataSet ds;
        ds.SetData(loaded);
        ds.SetLogChanges(true);
        ds.Edit();
        ds.FieldByName(QStringLiteral("PurchasePrice")).SetAsFloat(0); // the empty figure, as a screen reads it
        ds.FieldByName(QStringLiteral("Specification")).SetAsString(goodsSpec);
        ds.Post();
        return std::pair{ds.Delta(), ds.Data()};
    };

    const QByteArray seen = As(ZhangWei, [&] { return TableRows(goods, QStringLiteral("a.GoodsNo=1")); });
    {
        TClientDataSet rows;
        rows.SetData(seen);
        ASSERT_EQ(rows.RecordCount(), 1);
        EXPECT_TRUE(rows.FieldByName(QStringLiteral("PurchasePrice")).IsNull());
    }
    EXPECT_EQ(As(ZhangWei, [&] {
                  return methods->InterfaceApplyUpdates(version, code, goods, 1,
                                                        Packed(changed(seen, QStringLiteral("A")).first));
              }),
              0);
    EXPECT_EQ(One(stored), QStringLiteral("18/A"));

    const QByteArray seenAgain = As(ZhangWei, [&] { return TableRows(goods, QStringLiteral("a.GoodsNo=1")); });
    EXPECT_EQ(As(ZhangWei, [&] {
                  QString key = QStringLiteral("1"), another;
                  return methods->SaveBaseData(version, code, goods, Packed(seenAgain),
                                               Packed(changed(seenAgain, QStringLiteral("B")).second), key, another,
                                               ZhangWei);
              }),
              0);
    EXPECT_EQ(One(stored), QStringLiteral("18/B"));

    const QByteArray wangSees = As(Wang, [&] { return TableRows(goods, QStringLiteral("a.GoodsNo=1")); });
    EXPECT_EQ(As(Wang, [&] {
                  return methods->InterfaceApplyUpdates(version, code, goods, 1,
                                                        Packed(changed(wangSees, QStringLiteral("C")).first));
              }),
              0);
    EXPECT_EQ(One(stored), QStringLiteral("0/C"));
}

// An order's figures as stored stay when Zhang Wei, who was sent them empty, changes a row's
// quantity and sends the amount his screen works out from the empty price (0): the price 10
// and the amounts 10 and 20 of the rows Wang saved stay, the quantity is his.
TEST_F(ServerRightsStandIn, AnOrderSavedByAnEmployeeWithoutTheFinanceRightKeepsItsFigures)
{
    using namespace OrderSaveTesting;
    const qint32 purchases = ModuleNo("frmPurchaseOrder");
    TOrderEdit wangs;
    wangs.Load(*methods, code, purchases, 0);
    wangs.master.Append();
    wangs.master.FieldByName(u"OrderDate").SetAsDateTime(TDateTimeValue::fromDateTime(2024, 6, 20));
    wangs.master.FieldByName(u"SupplierNo").SetAsInteger(3);
    wangs.master.FieldByName(u"WarehouseNo").SetAsInteger(1);
    Stamp(*methods, wangs);
    wangs.master.Post();
    AddRow(wangs, 1, 1);
    AddRow(wangs, 2, 2);
    qint64 orderNo = 0;
    ASSERT_EQ(As(Wang, [&] { return wangs.Save(*methods, code, orderNo); }), 0);
    ASSERT_GT(orderNo, 0);
    const QString rows = QStringLiteral("select group_concat(Quantity || '*' || Price || '=' || Amount, ' ') from "
                                        "(select * from PurchaseOrderDetail where OrderNo=%1 order by SerialNo)")
                             .arg(orderNo);
    ASSERT_EQ(One(rows), QStringLiteral("1*10=10 2*10=20"));

    TOrderEdit zhangs;
    As(ZhangWei, [&] { zhangs.Load(*methods, code, purchases, orderNo); });
    ASSERT_EQ(zhangs.detail.RecordCount(), 2);
    zhangs.detail.First();
    EXPECT_TRUE(zhangs.detail.FieldByName(u"Price").IsNull());
    zhangs.detail.Edit();
    zhangs.detail.FieldByName(u"Quantity").SetAsCurrency(TCurrency::fromInt(5));
    zhangs.detail.FieldByName(u"Amount").SetAsCurrency(TCurrency::fromInt(0));
    zhangs.detail.Post();
    zhangs.master.Edit();
    Stamp(*methods, zhangs);
    zhangs.master.FieldByName(u"Remark").SetAsString(QStringLiteral("五件"));
    zhangs.master.Post();
    EXPECT_EQ(As(ZhangWei, [&] { return zhangs.Save(*methods, code, orderNo); }), 0);
    EXPECT_EQ(One(rows), QStringLiteral("5*10=10 2*10=20"));
    EXPECT_EQ(One(QStringLiteral("select Remark from PurchaseOrder where OrderNo=%1").arg(orderNo)),
              QStringLiteral("五件"));
}
