// The stand-in's answers, called as the dispatcher calls them: account sets, employee
// passwords, system tables by index with their counter, refusals and the version it
// writes back.
#include "appserver/appservermethods.h"
#include "appserver/seed/seedscaler.h"
#include "appserver/seed/seedset.h"
#include "appserver/seed/seedtable.h"
#include "foundation/packing.h"
#include "platform/rpc/rpcerrors.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

// The system data's edit count the seed names (a checksum of the seed's tables).
qint32 SeedEditCount()
{
    // Loads the seed set from its folder under the source directory named by the environment
    // variable and reads its SystemDataEditCount setting as a number; each call loads the set
    // anew.
    return TSeedSet::Load(SeedDataFolder(qEnvironmentVariable("TESMORA_SOURCE_DIR")))
        .Setting(QStringLiteral("SystemDataEditCount"))
        .toInt();
}

// Per-test server: a temporary data folder that lives as long as the rig, a config pointing at it,
// and the methods built from that config; version is what every call passes as the client's
// version.
struct TServerRig {
    QTemporaryDir dir;
    TAppServerConfig config;
    std::unique_ptr<TAppServerMethods> methods;
    qint32 version = 653;

    // The methods are built only after the folder and the create switch are set, because they take
    // the config when constructed; a later change to config needs a new TAppServerMethods, as the
    // download-link test builds.
    explicit TServerRig(bool allowCreate = true)
    {
        config.dataFolder = dir.path();
        config.allowClientCreate = allowCreate;
        methods = std::make_unique<TAppServerMethods>(config);
    }

    // Creates an account set with the given name and password and fixed other arguments; an empty
    // returned text means it was made, any other text is the refusal.
    QString Create(const QString &name, const QString &password)
    {
        return methods->ServerCreateUserDatabase(version, name, password, "公司", "tel", "web", true, false, true);
    }

    // Checks a log-in as a client would: a non-empty returned text is a refusal and gives nullopt,
    // otherwise the account set's code; the other out-values are filled and dropped.
    std::optional<qint64> Open(const QString &name, const QString &password)
    {
        qint64 code = 0, key = 0;
        QString user;
        bool color = false, size = false, shelf = false;
        if (!methods->ServerCheckDatabase(version, name, password, code, key, user, color, size, shelf).isEmpty())
            return std::nullopt;
        return code;
    }
};

} // namespace

TEST(AppServerMethods, AccountSetsAndEmployeePasswords)
{
    TServerRig rig;
    // Made as "Acme" and opened as "acme", but refused with "PW": names match without regard to
    // case, passwords only exactly.
    EXPECT_EQ(rig.Create("Acme", "pw"), QString());
    const auto code = rig.Open("acme", "pw");
    ASSERT_TRUE(code.has_value());
    EXPECT_FALSE(rig.Open("acme", "PW").has_value());
    EXPECT_EQ(rig.methods->Registry().FindByCode(*code)->userName, QStringLiteral("公司"));

    // The cases run in order on one account set, each on the password the one before left:
    // employee 1 starts empty, "" to "a" succeeds, "" to "b" fails since the password is now "a",
    // "a" to "b" succeeds, employee 2 is refused, and "b" back to "" succeeds.
    struct Case {
        int employee;
        QString old;
        QString next;
        bool ok;
    } cases[] = {
        {1, "", "a", true}, {1, "", "b", false}, {1, "a", "b", true}, {2, "", "x", false}, {1, "b", "", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.next.toStdString());
        EXPECT_EQ(rig.methods->InterfaceEmployeeModifyPassword(rig.version, *code, c.employee, c.old, c.next), c.ok);
    }
    // A code one past the real one names no account set, and the call throws instead of returning
    // false.
    EXPECT_THROW(rig.methods->InterfaceEmployeeModifyPassword(rig.version, *code + 1, 1, "", "x"), EServerError);
}

TEST(AppServerMethods, ClientCreationCanBeSwitchedOff)
{
    // With client creation off, the switch is reported as off, creation returns a refusal text,
    // and so nothing can be opened.
    TServerRig rig(false);
    EXPECT_FALSE(rig.methods->Interface_UserDatabase_IsAllowClientCreate(rig.version));
    EXPECT_FALSE(rig.Create("acme", "pw").isEmpty());
    EXPECT_FALSE(rig.Open("acme", "pw").has_value());
}

TEST(AppServerMethods, SystemTablesTravelOnlyToClientsWithAnotherCounter)
{
    TServerRig rig;
    const qint32 current = rig.methods->InterfaceGetSystemDataEditCount(rig.version);
    EXPECT_EQ(current, SeedEditCount());
    qint32 counter = 0;
    // A counter of 0 differs from the current edit count, so the table comes packed and the
    // counter is set to the current count.
    const TRpcPacket packed = rig.methods->InterfaceGetSystemDataByIndex(rig.version, 0, counter);
    EXPECT_EQ(counter, current);
    ASSERT_TRUE(packed.has_value());
    EXPECT_EQ(uint8_t((*packed)[4]), 0x78);
    EXPECT_EQ(uint8_t((*packed)[5]), 0x01) << "packed at a fast level";
    // Unpacked, the packet equals the system data's own packet for index 0.
    EXPECT_EQ(DecompressVariantData(packed), rig.methods->SystemData().PacketByIndex(0));

    // The counter now holds the current count, so the same call returns no packet.
    EXPECT_FALSE(rig.methods->InterfaceGetSystemDataByIndex(rig.version, 0, counter).has_value());
    // A stale counter with an index past the tables still gives no packet, yet the counter is set
    // to the current count (99 becomes current).
    counter = 99;
    EXPECT_FALSE(rig.methods->InterfaceGetSystemDataByIndex(rig.version, 1000, counter).has_value());
    EXPECT_EQ(counter, current);
}

TEST(AppServerMethods, WritesItsVersionBackAndRefusesWhatTheClientNeverCalls)
{
    TServerRig rig;
    // The server's version 654 differs from the 653 the call passes, so the write-back can be seen
    // in the first value.
    rig.methods->SetVersionNo(654);
    std::vector<TRpcValue> values{qint32(653)};
    // Called through the method table by name, as the dispatcher calls it; Invoke writes the
    // server's version into values[0].
    const auto result = rig.methods->Invoke(*FindServerMethod(u"InterfaceGetSystemDataEditCount"), values);
    EXPECT_EQ(std::get<qint32>(values[0]), 654);
    EXPECT_EQ(std::get<qint32>(*result), SeedEditCount());

    // Each of these methods is found in the table, given a default value for every parameter, and
    // must throw EServerError instead of answering.
    for (const char *name : {"ServerAccessApplyUpdate", "InterfaceJson", "ClothingMallInterface", "BrenvikInterface",
                             "ProductMadeInGermanyInterface", "InterfaceGetBaiduApi_AppId_SecretKey"}) {
        SCOPED_TRACE(name);
        const TRpcMethod &method = *FindServerMethod(QString::fromLatin1(name));
        std::vector<TRpcValue> params;
        for (const TRpcParam &p : method.params)
            params.push_back(RpcDefaultValue(p.type));
        EXPECT_THROW(rig.methods->Invoke(method, params), EServerError);
    }
}

TEST(AppServerMethods, DownloadLinksEncodeTheClientsText)
{
    TServerRig rig;
    // With no base in the config, the link is empty.
    EXPECT_EQ(rig.methods->GetApplicationTypeExeZipDownloadLink("Zeta"), QString()) << "no base configured";
    rig.config.exeZipDownloadBase = QStringLiteral("https://h/z");
    // A new methods object is built from the changed config; rig.methods was built before the base
    // was set.
    TAppServerMethods methods(rig.config);
    // Worked example: "/", "?", "#" and space become %2F, %3F, %23 and %20, the text is appended
    // after a slash and ".zip" after it; an empty text gives an empty link.
    EXPECT_EQ(methods.GetApplicationTypeExeZipDownloadLink("a/b?c#d e"), QStringLiteral("https://h/z/a%2Fb%3Fc%23d%20e.zip"));
    EXPECT_EQ(methods.GetApplicationTypeExeZipDownloadLink(""), QString());
}

namespace {

// Reads the first column of the first row, so it suits count(*) queries, which always yield
// exactly one row.
qint64 Count(TSqliteDatabase &db, const QString &sql)
{
    TSqliteStatement st = db.Prepare(sql);
    st.Step();
    return st.Int64(0);
}

// Loaded once on first use and shared by the later tests, which only read it.
const TSeedSet &Seed()
{
    static const TSeedSet seed = TSeedSet::Load(SeedDataFolder(qEnvironmentVariable("TESMORA_SOURCE_DIR")));
    return seed;
}

} // namespace

TEST(AppServerMethods, TheDemoAccountSetIsMadeOnceFromTheSeed)
{
    QTemporaryDir dir;
    TAppServerConfig config;
    config.dataFolder = dir.path();
    qint64 code = 0;
    {
        // In a scope of its own, so this methods object is gone before the second start on the
        // same folder.
        TAppServerMethods methods(config);
        EXPECT_EQ(methods.DemoAccountSetName(),
                  TAccountSetRegistry::NormalName(Seed().Setting(QStringLiteral("DemoAccountSetName"))));
        // The expected name goes through the registry's NormalName, while the password is checked
        // exactly as the seed holds it.
        const auto demo = methods.Registry().Check(methods.DemoAccountSetName(),
                                                   Seed().Setting(QStringLiteral("DemoAccountSetPassword")));
        ASSERT_TRUE(demo.has_value());
        EXPECT_EQ(demo->userName, Seed().Setting(QStringLiteral("DemoAccountSetUserName")));
        // The seed holds the flag as text, and "1" means enabled.
        EXPECT_EQ(demo->goodsColorEnabled, Seed().Setting(QStringLiteral("DemoGoodsColorEnabled")) == u"1");
        code = demo->code;
        TSqliteDatabase &db = methods.Store().Database(code);
        EXPECT_EQ(Count(db, QStringLiteral("select count(*) from Goods")), qint64(Seed().Table("Goods")->Rows.size()));
        EXPECT_EQ(Count(db, QStringLiteral("select count(*) from SaleOrderDetail")),
                  qint64(Seed().Table("SaleOrderDetail")->Rows.size()));
        // A marked row shows below that a restart keeps the demo as it is instead of making it
        // again from the seed.
        db.Run(QStringLiteral("update Goods set GoodsName = 'kept' where GoodsNo = 1"));
    }
    // The next start finds it and leaves it as it is.
    TAppServerMethods again(config);
    const auto demo = again.Registry().FindByName(again.DemoAccountSetName());
    ASSERT_TRUE(demo.has_value());
    EXPECT_EQ(demo->code, code);
    EXPECT_EQ(Count(again.Store().Database(code), QStringLiteral("select count(*) from Goods where GoodsName = 'kept'")), 1);

    // Cases in which no demo may appear: creation switched off, or system tables from a folder
    // other than the seed's.
    struct Case {
        const char *name;
        bool createDemo;
        QString systemData;
    } without[] = {
        {"the demo switched off", false, QString()},
        {"other system tables than the seed's", true,
         qEnvironmentVariable("TESMORA_SOURCE_DIR") + QStringLiteral("/tests/metadata/golden/fixture")},
    };
    for (const Case &c : without) {
        SCOPED_TRACE(c.name);
        QTemporaryDir empty;
        TAppServerConfig other;
        other.dataFolder = empty.path();
        other.createDemo = c.createDemo;
        other.systemDataFolder = c.systemData;
        TAppServerMethods methods(other);
        EXPECT_FALSE(methods.Registry().FindByName(Seed().Setting(QStringLiteral("DemoAccountSetName"))).has_value());
    }
}

// The start option's counts grow the demo account set when it is made, and only then: a
// restart on the same folder adds nothing.
TEST(AppServerMethods, TheScaleOptionGrowsTheDemoWhenItIsMade)
{
    QTemporaryDir dir;
    TAppServerConfig config;
    config.dataFolder = dir.path();
    // Spaces after the commas are accepted.
    config.demoScale = ParseSeedScale(QStringLiteral("goods=6, skus=20,customers=2"));
    const qint64 goods = qint64(Seed().Table("Goods")->Rows.size());
    const qint64 skus = qint64(Seed().Table("GoodsSKU")->Rows.size());
    const qint64 customers = qint64(Seed().Table("Customer")->Rows.size());
    const auto counts = [](TAppServerMethods &methods) {
        TSqliteDatabase &db = methods.Store().Database(methods.Registry().FindByName(methods.DemoAccountSetName())->code);
        return QList<qint64>{Count(db, QStringLiteral("select count(*) from Goods")),
                             Count(db, QStringLiteral("select count(*) from GoodsSKU")),
                             Count(db, QStringLiteral("select count(*) from Customer"))};
    };
    {
        TAppServerMethods methods(config);
        // The scaled counts come on top of the seed's rows: 6 more goods, 20 more SKUs, 2 more
        // customers.
        EXPECT_EQ(counts(methods), QList<qint64>({goods + 6, skus + 20, customers + 2}));
    }
    TAppServerMethods again(config);
    // The restart finds the demo already made and adds nothing more.
    EXPECT_EQ(counts(again), QList<qint64>({goods + 6, skus + 20, customers + 2}));
}

// The counts are name=number parts; a missing name counts 0, anything else is refused.
TEST(AppServerMethods, TheScaleOptionReadsNamedCounts)
{
    const struct {
        const char *text;
        qint64 goods, skus, customers;
        // These default to 0, so rows that leave them out expect no sale orders, large sale order
        // rows or movements.
        qint64 saleOrders = 0, largeSaleOrderRows = 0, movements = 0;
    } read[] = {
        {"goods=100000,skus=1000000", 100000, 1000000, 0},
        {"saleorders=100000,largesaleorder=1000", 0, 0, 0, 100000, 1000},
        {"LargeSaleOrder=7", 0, 0, 0, 0, 7},
        {"SKUS=5", 0, 5, 0},
        {"customers=3, goods=1", 1, 0, 3},
        {"movements=1000000", 0, 0, 0, 0, 0, 1000000},
        {"goods=2,Movements=30", 2, 0, 0, 0, 0, 30},
        {"", 0, 0, 0},
    };
    // Names are matched without regard to case ("SKUS", "LargeSaleOrder", "Movements"), and an
    // empty text gives all zeros.
    for (const auto &c : read) {
        SCOPED_TRACE(c.text);
        const TSeedScale scale = ParseSeedScale(QString::fromLatin1(c.text));
        EXPECT_EQ(scale.Goods, c.goods);
        EXPECT_EQ(scale.Skus, c.skus);
        EXPECT_EQ(scale.Customers, c.customers);
        EXPECT_EQ(scale.SaleOrders, c.saleOrders);
        EXPECT_EQ(scale.LargeSaleOrderRows, c.largeSaleOrderRows);
        EXPECT_EQ(scale.Movements, c.movements);
    }
    // Refused: a name with no number, a negative count, a count that is not a number, an unknown
    // name such as "orders" or "movement", and a second equals sign.
    for (const char *refused :
         {"goods", "goods=-1", "goods=x", "orders=5", "goods=1=2", "saleorders=-3", "movements=-1", "movement=5"}) {
        SCOPED_TRACE(refused);
        EXPECT_THROW(ParseSeedScale(QString::fromLatin1(refused)), ESeedError);
    }
}

TEST(AppServerMethods, ANewAccountSetHoldsTheSystemTablesAndTheSystemEmployeeOnly)
{
    TServerRig rig;
    ASSERT_EQ(rig.Create("fresh", "pw"), QString());
    const auto code = rig.Open("fresh", "pw");
    ASSERT_TRUE(code.has_value());
    TSqliteDatabase &db = rig.methods->Store().Database(*code);
    EXPECT_EQ(Count(db, QStringLiteral("select count(*) from Goods")), 0);
    EXPECT_EQ(Count(db, QStringLiteral("select count(*) from Customer")), 0);
    // The only employee is the system one: number 1, flagged, with an empty password and a set
    // edit date.
    EXPECT_EQ(Count(db, QStringLiteral("select count(*) from Employee")), 1);
    EXPECT_EQ(Count(db, QStringLiteral("select count(*) from Employee where EmployeeNo = 1 and SystemFlag = 1"
                                       " and Password = '' and EditDate is not null")),
              1);
    // The module table is filled from the seed, row for row.
    EXPECT_EQ(Count(db, QStringLiteral("select count(*) from Module")), qint64(Seed().Table("Module")->Rows.size()));
    EXPECT_EQ(Count(db, QStringLiteral("select count(*) from TempTableCheckBox")), 2);
    // Every table of an account set is there, empty, also those no module describes: the
    // first log-in asks for the approvals waiting for the employee.
    for (const char *table : {"OrderAuditProcedure", "OrderAuditProcedureRecord", "GoodsImage"})
        EXPECT_EQ(Count(db, QStringLiteral("select count(*) from ") + QLatin1String(table)), 0) << table;
    // A local copy, since the call takes the version as a value it may write back into.
    qint32 version = rig.version;
    // Even with the audit tables empty, the pending-audit answer must unpack without throwing.
    EXPECT_NO_THROW(DecompressVariantData(rig.methods->InterfaceGetPendingOrderAuditProcedureData(version, *code, 1)));
}

TEST(AppServerMethods, TheOperationLogKeepsWhoDidWhatAndWhen)
{
    TServerRig rig;
    ASSERT_EQ(rig.Create("logged", "pw"), QString());
    const auto code = rig.Open("logged", "pw");
    ASSERT_TRUE(code.has_value());
    // The clock stops at a time with 999 ms, yet the stamp read below ends in .000.
    rig.methods->Clock().Stop(QDateTime(QDate(2030, 6, 1), QTime(7, 30, 15, 999)));
    // The content holds a quote and SQL text; it must come back exactly as sent.
    EXPECT_EQ(rig.methods->ServerSaveOperationLog(rig.version, *code, 11001, 1, QStringLiteral("新增【x'); drop table Goods; --】")), 0);
    TSqliteStatement st = rig.methods->Store().Database(*code).Prepare(
        QStringLiteral("select ModuleNo, EmployeeNo, OperationContent, EditDate from ServerOperationLog"));
    ASSERT_TRUE(st.Step());
    EXPECT_EQ(st.Int64(0), 11001);
    EXPECT_EQ(st.Int64(1), 1);
    EXPECT_EQ(st.Text(2), QStringLiteral("新增【x'); drop table Goods; --】"));
    EXPECT_EQ(st.Text(3), QStringLiteral("2030-06-01 07:30:15.000"))
        << "stamped to the millisecond of the clock, which stopped at the second";
    // Exactly one log row was written.
    EXPECT_FALSE(st.Step());
}

// The orders waiting for their audit in several modules, counted in one call, each as the
// single count answers it. The demo's orders with flag 0: sale orders 5 of 6, sale plans 1 of
// 2, purchase orders none of 3, qualified-quality receipts 3 of 4, transfers 3 of 4.
TEST(AppServerMethods, UnauditedCountsOfSeveralModulesInOneCall)
{
    TServerRig rig;
    // The rig leaves the demo switched on, so its seeded orders are there to count.
    const auto demo = rig.methods->Registry().FindByName(rig.methods->DemoAccountSetName());
    ASSERT_TRUE(demo.has_value());
    const qint64 code = demo->code;
    // One count per module, in the order the list gives them, joined by commas.
    EXPECT_EQ(rig.methods->GetUnAuditOrderCountList(rig.version, code,
                                                    QStringLiteral("14002,14001,13002,17005,18001")),
              QStringLiteral("5,1,0,3,3"));
    for (const qint32 moduleNo : {14002, 14001, 13002, 17005, 18001})
        EXPECT_EQ(rig.methods->GetUnAuditOrderCountList(rig.version, code, QString::number(moduleNo)),
                  QString::number(rig.methods->GetUnAuditOrderCount(rig.version, code, moduleNo)));
    // Spaces around the numbers are ignored, and the order follows the input: 14001 first gives 1,
    // then 14002 gives 5.
    EXPECT_EQ(rig.methods->GetUnAuditOrderCountList(rig.version, code, QStringLiteral(" 14001 , 14002 ")),
              QStringLiteral("1,5"));
    // An empty list gives an empty answer, not an error.
    EXPECT_EQ(rig.methods->GetUnAuditOrderCountList(rig.version, code, QString()), QString());
    // An unknown module or a word refuses the call, as the single count refuses it.
    EXPECT_THROW(rig.methods->GetUnAuditOrderCountList(rig.version, code, QStringLiteral("14002,424242")),
                 EServerError);
    EXPECT_THROW(rig.methods->GetUnAuditOrderCountList(rig.version, code, QStringLiteral("14002,x")),
                 EServerError);
}
