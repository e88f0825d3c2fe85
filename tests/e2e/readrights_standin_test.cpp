// Who may read what, probed over the real wire against the real stand-in as an outsider would.
//
// Before an employee has proved his password, a connection that opened the demo account set
// (its 3-digit password every clerk knows) reads the employees' numbers, codes, names, stop and
// log-in flags, nothing else of them (Employee.tsv: Wang Jianguo, 0002, earns 15000 with 1575
// social insurance, 1800 housing fund and 300 subsidy, and may see finance figures), no other
// module, and nothing shaped by a text of its own.
//
// Logged in, an employee reads the modules he may open and what their screens need: Zhang Wei
// (demo employee 4, a purchase and goods clerk; EmployeeModuleRight.tsv gives him no sale-order,
// payroll or balance-sheet right) is refused the sale orders however he asks, also through a
// where on the goods he may read, and the salaries and balances; Li Mei (3) has those rights.
// Every employee is refused a field list that is more than column names (it could read any
// table's figures).
#include "foundation/packing.h"
#include "tests/e2e/datamethods_rig.h"

#include "platform/rpc/rpcerrors.h"

#include <functional>

using namespace DataMethodsRig;

namespace {

// The stand-in's words for a call the connection's stage does not allow.
const QString NotLoggedIn = QStringLiteral("未登录或者登录已经失效，请重新登录。");

// The server's refusal of a call, or empty when it answered.
QString RefusalOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const EServerError &e) {
        return e.message();
    }
    return {};
}

// A packet's rows as a dataset.
std::unique_ptr<TClientDataSet> Rows(const TRpcPacket &packed)
{
    auto rows = std::make_unique<TClientDataSet>();
    const TPacketVariant packet = DecompressVariantData(TPacketVariant(packed));
    if (packet)
        rows->SetData(*packet);
    return rows;
}

// The row of an employee, by his number.
bool AtEmployee(TClientDataSet &rows, int employeeNo)
{
    for (rows.First(); !rows.Eof(); rows.Next())
        if (rows.FieldByName(QStringLiteral("EmployeeNo")).AsInteger() == employeeNo)
            return true;
    return false;
}

class ReadRights : public TDemoClientSuite {
protected:
    // A second client on the same stand-in that opened the account set and logged nobody in.
    struct TAccountSetOnly {
        TRecordingUi ui;
        TServerCallContext context;
        explicit TAccountSetOnly(const TAppServerProcess &server)
        {
            context.Ui = &ui;
            context.ServerConnection.SetHostName(server.Host());
            context.ServerConnection.SetPort(server.Port());
            bool color = false, size = false, shelf = false;
            EXPECT_EQ(CallServerCheckDatabase(context, SeedSetting(QStringLiteral("DemoAccountSetName")),
                                              SeedSetting(QStringLiteral("DemoAccountSetPassword")), color, size,
                                              shelf),
                      QString());
        }
        TServerMethodsBaseClient &Proxy() { return GetServerMethods(context); }
    };
    static void LogInAs(int employeeNo)
    {
        ASSERT_EQ(CallServerLogIn(client->context, employeeNo, DemoPassword(employeeNo)), QString());
    }
};

} // namespace

TEST_F(ReadRights, BeforeTheLogInTheEmployeesRowsCarryOnlyWhatTheLogInDialogShows)
{
    TAccountSetOnly outsider(client->server);
    ASSERT_GT(outsider.context.UserDatabaseCode, 0);
    const qint64 code = outsider.context.UserDatabaseCode;
    const int employees = client->ModuleNo(QStringLiteral("frmEmployee"));
    qint32 version = ClientVersionNo;
    TServerMethodsBaseClient &proxy = outsider.Proxy();

    // The log-in dialog's read (the cache's full load) and a synchronisation from nothing.
    qint32 index = 0;
    const std::unique_ptr<TClientDataSet> reads[] = {
        Rows(proxy.InterfaceGetModuleTableData(version, code, employees, QString())),
        Rows(proxy.InterfaceSyncModuleTable(version, code, employees, QStringLiteral("19700101 00:00:00"), index)),
        Rows(proxy.InterfaceGetModuleSqlData(version, code, employees, 1, QString(), QString())),
    };
    for (const auto &rows : reads) {
        ASSERT_TRUE(AtEmployee(*rows, 2));
        EXPECT_EQ(rows->FieldByName(QStringLiteral("EmployeeCode")).AsString(), QStringLiteral("0002"));
        EXPECT_EQ(rows->FieldByName(QStringLiteral("EmployeeName")).AsString(), QStringLiteral("王建国"));
        EXPECT_EQ(rows->FieldByName(QStringLiteral("EmployeeName_English")).AsString(), QStringLiteral("Wang Jianguo"));
        EXPECT_TRUE(rows->FieldByName(QStringLiteral("CanLoginSystem")).AsBoolean());
        EXPECT_FALSE(rows->FieldByName(QStringLiteral("StopFlag")).AsBoolean());
        for (const char *withheld : {"BasicSalaryAmount", "SocialInsuranceAmount", "PublicAccumulationFundAmount",
                                     "SubsidyAmount", "CanViewFinanceField", "SystemFlag", "MobilePhoneNo", "Email",
                                     "BirthDate", "Password"})
            if (const TField *field = rows->FindField(QLatin1String(withheld)))
                EXPECT_TRUE(field->IsNull()) << withheld;
    }

    // No text of its own, no other module, nothing that brings other modules' rows along.
    const int goods = client->ModuleNo(QStringLiteral("frmGoods"));
    const QString prices = QStringLiteral("(select group_concat(GoodsCode || ':' || PurchasePrice) from Goods)");
    const struct {
        const char *what;
        std::function<void()> call;
    } refused[] = {
        {"a field list reading the goods' prices",
         [&] { proxy.InterfaceGetModuleSqlFieldData(version, code, employees, 1, {}, {}, prices, {}); }},
        {"a where reading the goods",
         [&] {
             proxy.InterfaceGetModuleTableData(version, code, employees,
                                               QStringLiteral("exists (select 1 from Goods where PurchasePrice > 10)"));
         }},
        {"a where on the salaries",
         [&] {
             proxy.InterfaceGetModuleSqlData(version, code, employees, 1, QStringLiteral("BasicSalaryAmount > 10000"),
                                             {});
         }},
        {"a grouping", [&] { proxy.InterfaceGetModuleSqlData(version, code, employees, 1, {}, QStringLiteral("DepartmentNo")); }},
        {"an order-by",
         [&] { proxy.InterfaceGetModuleSqlFieldData(version, code, employees, 1, {}, {}, {}, QStringLiteral("BasicSalaryAmount")); }},
        {"the goods", [&] { proxy.InterfaceGetModuleTableData(version, code, goods, QString()); }},
        {"the employees with the modules they refer to",
         [&] { proxy.InterfaceGetModuleDataAndRefData(version, code, employees, true, {}, {}, {}, {}, {}); }},
    };
    for (const auto &r : refused)
        EXPECT_EQ(RefusalOf(r.call), NotLoggedIn) << r.what;
}

TEST_F(ReadRights, AnEmployeeReadsNoRowOfAModuleHeMayNotOpenThroughAnyMethod)
{
    const qint64 code = client->context.UserDatabaseCode;
    const int sales = client->ModuleNo(QStringLiteral("frmSaleOrder"));
    const int goods = client->ModuleNo(QStringLiteral("frmGoods"));
    const QString refusal = QStringLiteral("模块【销售出库单】:\r\n对不起，您没有该模块的访问权限。");
    const qint64 orderNo = SeedRows(QStringLiteral("SaleOrder")).front().value(QStringLiteral("OrderNo")).toLongLong();
    qint32 version = ClientVersionNo;
    TServerMethodsBaseClient &proxy = client->Proxy();
    // An empty cache's stamps for the modules whose changes travel with the sale orders.
    QStringList stampList;
    for (int i = 0; i < client->Module(QStringLiteral("frmSaleOrder")).SyncRefModuleNoList.size(); ++i)
        stampList << QStringLiteral("19700101 00:00:00");
    const QString stamps = stampList.join(u',');
    const auto refusals = [&] {
        qint32 index = 0;
        return QStringList{
            RefusalOf([&] { proxy.InterfaceGetModuleTableData(version, code, sales, QString()); }),
            RefusalOf([&] { proxy.InterfaceGetModuleSqlData(version, code, sales, 1, QString(), QString()); }),
            RefusalOf([&] { proxy.InterfaceGetModuleSqlFieldData(version, code, sales, 2, {}, {}, {}, {}); }),
            RefusalOf([&] { proxy.InterfaceGetModuleDataAndRefData(version, code, sales, false, stamps, {}, {}, {}, {}); }),
            RefusalOf([&] {
                proxy.InterfaceGetOrderModuleDataAndRefData(version, code, sales, false, orderNo, stamps, {}, {}, {}, {});
            }),
            RefusalOf([&] { proxy.InterfaceSyncModuleTable(version, code, sales, QStringLiteral("19700101 00:00:00"), index); }),
            RefusalOf([&] { proxy.ServerGetNavigateOrderNo(version, code, sales, 0, 4, 0, 0, QString()); }),
        };
    };
    // The sale orders and their details, asked through a where of the goods he may read.
    const auto throughGoods = [&] {
        return RefusalOf([&] {
            proxy.InterfaceGetModuleSqlData(version, code, goods, 1,
                                            QStringLiteral("a.GoodsNo in (select GoodsNo from SaleOrderDetail)"), {});
        });
    };

    LogInAs(4);
    EXPECT_EQ(refusals(), QStringList(7, refusal));
    EXPECT_EQ(throughGoods(), QStringLiteral("The SQL text may not read the table \"SaleOrderDetail\""));
    // What he may open he reads: the goods and their purchase orders.
    EXPECT_EQ(RefusalOf([&] { proxy.InterfaceGetModuleSqlData(version, code, goods, 1, QStringLiteral("a.GoodsNo>0"), {}); }),
              QString());
    EXPECT_EQ(client->Table(QStringLiteral("frmGoods"))->RecordCount(), 15);
    // A count of waiting orders tells him none.
    EXPECT_EQ(proxy.GetUnAuditOrderCount(version, code, sales), 0);
    // Nor the payroll's salaries or the balance sheet, whose screens he may not open either.
    const auto salaries = [&] { return RefusalOf([&] { proxy.GetEmployeeSalaryAmount(version, code, 2024, 6); }); };
    const auto balances = [&] {
        return RefusalOf([&] { proxy.InterfaceGetStatementOfFinancialPosition(version, code, 45000.0, 45100.0); });
    };
    EXPECT_TRUE(salaries().endsWith(QStringLiteral("对不起，您没有该模块的访问权限。"))) << salaries().toStdString();
    EXPECT_TRUE(balances().endsWith(QStringLiteral("对不起，您没有该模块的访问权限。"))) << balances().toStdString();
    // Nor the MRP screen's orders or its preview (EmployeeModuleRight gives him no frmMrpOperation).
    const QString mrpRefusal = QStringLiteral("模块【物料需求计划】:\r\n对不起，您没有该模块的访问权限。");
    const auto mrpOrders = [&] { return RefusalOf([&] { proxy.GetUnMrpGoodsManufactureOrder(version, code); }); };
    const auto mrpPreview = [&] {
        return RefusalOf([&] { proxy.InterfaceMrpCalculate(version, code, QString(), false); });
    };
    EXPECT_EQ(mrpOrders(), mrpRefusal);
    EXPECT_EQ(mrpPreview(), mrpRefusal);

    // Wang Jianguo (2) may open the MRP screen.
    LogInAs(2);
    EXPECT_EQ(mrpOrders(), QString());
    EXPECT_NE(mrpPreview(), mrpRefusal) << "an empty list of orders is refused for what it holds, not for the right";

    // Li Mei (3) has the right: the same calls answer.
    LogInAs(3);
    EXPECT_EQ(refusals(), QStringList(7, QString()));
    EXPECT_EQ(throughGoods(), QString());
    EXPECT_EQ(salaries(), QString());
    EXPECT_EQ(balances(), QString());
}

// Li Mei (3) may open the sale deliveries but not the stock (EmployeeModuleRight.tsv: 12020
// and 12022 not enabled); a delivery's rows show the stock of their goods and split over
// storage locations from the stock by location, so she reads both (Inventory.tsv: 74 rows,
// InventoryStorageLocation.tsv: 79). On a computer where the stock was cached before, her
// first delivery list showed the refusal in a box.
TEST_F(ReadRights, AnOrderThatMovesStockReadsTheStockItsRowsShow)
{
    const qint64 code = client->context.UserDatabaseCode;
    qint32 version = ClientVersionNo;
    LogInAs(3);
    const struct {
        const char *module;
        int rows;
    } stocks[] = {{"frmInventory", 74}, {"frmInventoryStorageLocation", 79}};
    for (const auto &c : stocks) {
        SCOPED_TRACE(c.module);
        const int moduleNo = client->ModuleNo(QString::fromLatin1(c.module));
        TPacketVariant rows;
        EXPECT_EQ(RefusalOf([&] {
                      rows = TPacketVariant(client->Proxy().InterfaceGetModuleTableData(version, code, moduleNo, QString()));
                  }),
                  QString());
        const TPacketVariant packet = DecompressVariantData(rows);
        ASSERT_TRUE(packet);
        TClientDataSet table;
        table.SetData(*packet);
        EXPECT_EQ(table.RecordCount(), c.rows);
    }
}

TEST_F(ReadRights, AFieldListOrOrderByIsColumnNamesOrRefused)
{
    LogInAs(1); // the administrator, who may read everything
    const qint64 code = client->context.UserDatabaseCode;
    const int employees = client->ModuleNo(QStringLiteral("frmEmployee"));
    const int goods = client->ModuleNo(QStringLiteral("frmGoods"));
    qint32 version = ClientVersionNo;
    TServerMethodsBaseClient &proxy = client->Proxy();
    const auto fields = [&](int moduleNo, const QString &fieldList, const QString &orderBy) {
        return RefusalOf([&] { proxy.InterfaceGetModuleSqlFieldData(version, code, moduleNo, 1, {}, {}, fieldList, orderBy); });
    };
    const QString notNames = QStringLiteral("may hold only column names of the module's table");
    EXPECT_TRUE(fields(employees, QStringLiteral("(select group_concat(GoodsCode || ':' || PurchasePrice) from Goods)"), {})
                    .contains(notNames));
    EXPECT_TRUE(fields(goods, QStringLiteral("a.GoodsNo, count(*) as Goods"), {}).contains(notNames));
    EXPECT_TRUE(fields(goods, QStringLiteral("a.GoodsNo"), QStringLiteral("(select 1 from Employee)")).contains(notNames));
    EXPECT_FALSE(fields(goods, QStringLiteral("a.EmployeeName"), {}).isEmpty()) << "not a column of the goods' statement";
    // What the screens send: the newest order's values to copy, a picked column under its own name.
    EXPECT_EQ(fields(goods, QStringLiteral("top 1 a.GoodsNo,a.GoodsCode"), QStringLiteral("a.GoodsCode desc, a.GoodsNo")),
              QString());
    EXPECT_EQ(fields(goods, QStringLiteral("GoodsCode as Code, a.GoodsName Name"), QString()), QString());
}

// The orders waiting for an employee's approval (OrderAuditProcedure.tsv: a step waits when it
// is not approved and no step before it in its order waits), listed by module, then order:
// the administrator (1) waits on the purchase plan 2406190001 (module 13001, step 2), the
// purchase order 2406180001 (14001, step 1) and the account transfers 2406150001 (step 6) and
// 2406170001 (step 3); Wang Jianguo (2) on the manufacture order 2406110001 (赵强's step 1
// approved); Li Mei (3) and Zhang Wei (4) on none, every step of theirs approved. An employee
// reads his own list, the administrator anyone's; another employee's list is refused with no
// order of it told.
TEST_F(ReadRights, AnEmployeeReadsHisOwnWaitingApprovalsAndOnlyTheAdministratorAnothers)
{
    const qint64 code = client->context.UserDatabaseCode;
    qint32 version = ClientVersionNo;
    TServerMethodsBaseClient &proxy = client->Proxy();
    const QString refused = QStringLiteral("对不起，您没有该操作的权限。");
    // "orders:" and the order numbers of the answer, or the refusal.
    const auto waiting = [&](int employeeNo) {
        QStringList orders;
        const QString refusal = RefusalOf([&] {
            const std::unique_ptr<TClientDataSet> rows =
                Rows(proxy.InterfaceGetPendingOrderAuditProcedureData(version, code, employeeNo));
            orders = Column(*rows, QStringLiteral("OrderNo"));
        });
        return refusal.isEmpty() ? QStringLiteral("orders:") + orders.join(u',') : refusal;
    };
    const struct {
        int reader, owner;
        QString expected;
    } cases[] = {
        {4, 3, refused},
        {4, 2, refused},
        {4, 1, refused},
        {4, 4, QStringLiteral("orders:")},
        {3, 3, QStringLiteral("orders:")},
        {3, 2, refused},
        {2, 2, QStringLiteral("orders:2406110001")},
        {1, 2, QStringLiteral("orders:2406110001")},
        {1, 3, QStringLiteral("orders:")},
        {1, 1, QStringLiteral("orders:2406190001,2406180001,2406150001,2406170001")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.reader << " reads " << c.owner);
        LogInAs(c.reader);
        EXPECT_EQ(waiting(c.owner), c.expected);
    }
}
