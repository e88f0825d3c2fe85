// What each of a clerk's actions asks the real stand-in over the real socket, counted by the
// calls the client sends (and the stand-in's own count of calls it ran): the log-in with the
// client's copies of the system tables current, typing detail rows, saving and auditing an
// order. Calls that do not depend on each other's answers travel together, and what the
// client holds current is not asked again; what comes back together equals what the calls
// one by one bring.
#include "foundation/fieldfunctions.h"
#include "foundation/packing.h"
#include "foundation/programclock.h"
#include "foundation/widgets/controlhelpers.h"
#include "metadata/cache/basedatacache.h"
#include "metadata/cache/editstamp.h"
#include "metadata/core/systemdatalist.h"
#include "basedata/basedatalistform.h"
#include "orders/screen/baseorderform.h"
#include "orders/editing/detailpricing.h"
#include "orders/approvals/orderauditprocedureaudit.h"
#include "platform/dataset/clientdataset.h"
#include "platform/inifile.h"
#include "platform/rpc/rpcsocketstream.h"
#include "platform/widgets/label.h"
#include "server/accountsetcalls.h"
#include "server/basedatacalls.h"
#include "server/moduledatacalls.h"
#include "server/ordercalls.h"
#include "shell/baseform/baseformservices.h"
#include "shell/dialogs/employeelogindialog.h"
#include "shell/mainwindow/moduleforms.h"
#include "tests/e2e/cacheddemo.h"
#include "tests/e2e/demomainwindow.h"
#include "tests/e2e/recordingstream.h"
#include "tests/e2e/systemdatacopies.h"
#include "tests/orders/ordertesting.h"
#include "tests/server/tripcountingstream.h"
#include "tests/support/sqlitefile.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMultiMap>
#include <gtest/gtest.h>

namespace {

const QString SaleOrder = QStringLiteral("frmSaleOrder");

// Notes the round trip (of the count) each call the client writes travels in, and the module
// list of every GetUnAuditOrderCountList (what the server is asked to count), passing every
// byte on.
class TCountListStream final : public TRpcStream {
public:
    TCountListStream(std::unique_ptr<TRpcStream> inner, QStringList &lists, QMultiMap<QString, int> &tripOfCall,
                     std::shared_ptr<TTripCount> trips)
        : m_inner(std::move(inner)), m_lists(lists), m_tripOfCall(tripOfCall), m_trips(std::move(trips))
    {
    }
    void WriteAll(const char *data, qsizetype size) override
    {
        ForEachCallWritten(m_pending, data, size, [this](const TRpcMessage &message) {
            const QLatin1String name(message.method->name);
            m_tripOfCall.insert(name, m_trips->trips);
            if (name == u"GetUnAuditOrderCountList")
                m_lists << std::get<QString>(message.values.at(2));
        });
        m_inner->WriteAll(data, size);
    }
    qsizetype ReadSome(char *data, qsizetype maxSize) override { return m_inner->ReadSome(data, maxSize); }

private:
    std::unique_ptr<TRpcStream> m_inner;
    QStringList &m_lists;
    QMultiMap<QString, int> &m_tripOfCall;
    std::shared_ptr<TTripCount> m_trips;
    QByteArray m_pending;
};

class RoundTripsE2E : public TOrderScreenFixture {
protected:
    // A start of the client; with `copiesOf` the system-data files of that folder are the
    // client's copies and the last start's settings file is this one's (as a second start on
    // the same computer finds them). `password`: the employee's the log-in dialog holds.
    void LogIn(const QString &copiesOf = QString(), const QString &password = QStringLiteral("admin"),
               int employeeNo = 1)
    {
        for (QPointer<TfrmBaseOrder> &screen : screens)
            delete screen.data();
        screens.clear();
        main.reset();
        const QString settingsOf = copiesOf.isEmpty() ? QString() : DataFolders().ConfigIniFileName;
        auto next = std::make_unique<TShellTestContext>();
        if (!copiesOf.isEmpty()) {
            CopySystemDataFiles(copiesOf);
            CopyConfigIni(settingsOf);
        }
        env = std::move(next);
        env->UseCacheDataServices();
        InstallBaseDataServices(env->context);
        RegisterBaseDataScreens(*env->context.FormFactory);
        InstallOrderServices(env->context);
        RegisterOrderScreens(*env->context.FormFactory);
        logInTrips = std::make_shared<TTripCount>();
        trips = logInTrips; // one count of the connection; During takes the difference
        env->call.ServerConnection.SetStreamFactory(TripCountingFactory(
            [this](const QString &host, int port, const TRpcTimeouts &timeouts) -> std::unique_ptr<TRpcStream> {
                return std::make_unique<TCountListStream>(
                    std::make_unique<TRecordingStream>(RpcTcpStreamFactory()(host, port, timeouts), calls), countLists,
                    tripOfCall, logInTrips);
            },
            logInTrips));
        WriteAutoLoginConfig(server->Host(), server->Port(), employeeNo, password);
        calls.clear();
        countLists.clear();
        tripOfCall.clear();
        Start();
    }
    // The calls an action sends.
    QStringList During(const std::function<void()> &action)
    {
        calls.clear();
        const qint64 before = server->ExecutedCalls();
        const int tripsBefore = trips->trips;
        action();
        lastTrips = trips->trips - tripsBefore;
        const qint64 ran = server->ExecutedCalls() - before;
        EXPECT_EQ(ran, calls.size()) << "the stand-in ran what the client sent: " << calls.join(u' ').toStdString();
        return calls;
    }
    static QString Text(const QStringList &list) { return list.join(u' '); }
    // A base-data list opened as the menu opens it, its after-show step run.
    TfrmBaseData *OpenList(const QString &code)
    {
        const TModuleClass *module = ctx().Metadata.Modules.GetModuleByCode(code);
        TModuleForm *form = nullptr;
        if (!module || !ctx().Forms->OpenModule(*module, QString(), &form))
            return nullptr;
        auto *list = qobject_cast<TfrmBaseData *>(form);
        if (list)
            ShowAndSettle(list);
        return list;
    }
    // The text of the main window's badge of a map; empty while it is hidden.
    QString MenuBadge(const QString &mapCode)
    {
        auto *label = main->findChild<TLabel *>(QStringLiteral("dynamicLabel_") + mapCode +
                                                QStringLiteral("_MessageCount"));
        EXPECT_NE(label, nullptr) << mapCode.toStdString();
        return label && label->isVisibleTo(main.get()) ? label->text() : QString();
    }
    // Every command of the order screens built (audit, approval), for as long as it lives.
    struct TAllOrderCommands {
        decltype(TfrmBaseOrder::CommandsNotYetBuilt()) saved = TfrmBaseOrder::CommandsNotYetBuilt();
        TAllOrderCommands() { TfrmBaseOrder::CommandsNotYetBuilt().clear(); }
        ~TAllOrderCommands() { TfrmBaseOrder::CommandsNotYetBuilt() = saved; }
    };
    QString Messages() const
    {
        QStringList titles;
        for (const TSeenMessage &m : driver.Messages)
            titles << m.title;
        return titles.join(u'|');
    }
    // The title's badge of the orders waiting for this employee's approval; empty while hidden.
    QString ApprovalsBadge()
    {
        TLabel *label = main->Label_MyPendingAuditProcedureOrder_Count;
        return label && label->isVisibleTo(main.get()) ? label->text() : QString();
    }

    QStringList calls;
    QStringList countLists; // the modules of every GetUnAuditOrderCountList sent since the start
    QMultiMap<QString, int> tripOfCall; // method -> the round trip of the start it travelled in
    std::shared_ptr<TTripCount> trips = std::make_shared<TTripCount>();
    int lastTrips = 0; // the round trips of the last action given to During
    std::shared_ptr<TTripCount> logInTrips; // the round trips of the client's connection since its start
};

} // namespace

// A second start on the same computer: the client's copies of the system tables are current,
// so one call tells it so, no table travels and no file is written; the counter stored at the
// end is the one that call answered. The start asks: the connection test, the hosted-service
// query, the version, whether clients may create account sets, the account-set check, the
// system tables, the account set's module names and captions (2), the employees, the account
// set's information, the employee's rights, the company, the server's clock, the pending
// approvals with the approval types they show and the orders waiting behind the menu buttons
// (one call for all their modules): 17 calls, where every system table in a call of its own
// made 55, and the proofs' exchanges two more. They travel in 5 round trips: the connection
// test; the hosted-service query, the version and the create switch; the account set's first
// exchange; its check with the system tables and the account set's reads behind it; the
// employee's proof with his rights, the company, the clock, the pending approvals and (for the
// administrator, who may open every map) the badges behind it.
TEST_F(RoundTripsE2E, ALogInWithCurrentCopiesAsksTheSystemTablesOnce)
{
    LogIn();
    ASSERT_TRUE(main && main->Started());
    const QString firstFolder = DataFolders().SystemDataFolder;
    EXPECT_EQ(calls.count(QStringLiteral("InterfaceGetSystemDataByIndexList")), 2)
        << "a first start asks the metadata tables, then every table: " << Text(calls).toStdString();
    QMap<QString, QByteArray> files; // the system tables' files and the counter's
    QStringList names{QStringLiteral("SystemDataConfig.ini")};
    for (int i = 0; i < ctx().SystemData->Count(); ++i)
        names << ctx().SystemData->Entry(i).ModuleCode + QStringLiteral(".dataset");
    for (const QString &name : names) {
        QFile f(QDir(firstFolder).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        files[name] = f.readAll();
    }
    auto first = std::move(env); // its folder stays while the next start copies from it
    LogIn(firstFolder);
    ASSERT_TRUE(main && main->Started());

    EXPECT_EQ(calls.count(QStringLiteral("InterfaceGetSystemDataByIndexList")), 1) << Text(calls).toStdString();
    EXPECT_EQ(calls.count(QStringLiteral("InterfaceGetSystemDataByIndex")), 0);
    EXPECT_EQ(calls.count(QStringLiteral("InterfaceGetSystemDataEditCount")), 0);
    // 16 before the log-in was proved to the server and the menu badges were counted: the
    // proof's exchange costs two calls more, the badges' waiting orders one, the employees'
    // rows in full (read before the proof with the log-in dialog's columns only) one.
    EXPECT_LE(calls.size(), 20) << Text(calls).toStdString();
    EXPECT_LE(logInTrips->trips, 5) << Text(calls).toStdString();
    EXPECT_EQ(calls.count(QStringLiteral("ServerLogInBegin")) + calls.count(QStringLiteral("ServerLogInProve")), 2);
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        QFile f(QDir(DataFolders().SystemDataFolder).filePath(it.key()));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << it.key().toStdString();
        EXPECT_EQ(f.readAll(), it.value()) << it.key().toStdString() << " unchanged";
    }
}

namespace {

// What a start leaves the client with, for comparing two starts.
struct TStartState {
    QList<TPacketVariant> systemTables;
    QMap<int, QString> moduleNames;   // after the users' own names
    QMap<QString, QString> captions;  // module/table/field -> caption, after the users' captions
    QSet<int> rightModules;           // the modules the employee has a right to
    bool manufacturing = false;
};

// The captions of the fields both starts have. (A first start, which loads the language table
// only after the account set's metadata, adds other-language name fields to a few system
// modules that a second start does not have; their presence is not what is compared here.)
void ExpectSameCaptions(const TStartState &second, const TStartState &first)
{
    int compared = 0;
    for (auto it = first.captions.cbegin(); it != first.captions.cend(); ++it)
        if (second.captions.contains(it.key())) {
            ++compared;
            EXPECT_EQ(second.captions.value(it.key()), it.value()) << it.key().toStdString();
        }
    EXPECT_GT(compared, 1000);
    // The users' own names and captions (seed UserModule, UserModuleField).
    EXPECT_EQ(second.moduleNames.value(14006), QStringLiteral("门店零售单"));
    EXPECT_EQ(second.captions.value(QStringLiteral("11007/1/SalesPersonName")), QStringLiteral("跟单业务员"));
}

TStartState StateOf(TAppContext &c)
{
    TStartState s;
    for (int i = 0; i < c.SystemData->Count(); ++i)
        s.systemTables << c.SystemData->Entry(i).Packet;
    for (const auto &m : c.Metadata.Modules.Items()) {
        s.moduleNames[m->ModuleNo] = m->ModuleName;
        for (int table : {1, 2})
            for (const TModuleFieldClass *f : c.Metadata.Fields.TableFields(m->ModuleNo, table))
                s.captions[QStringLiteral("%1/%2/%3").arg(m->ModuleNo).arg(table).arg(f->FieldName)] = f->FieldCaption;
        if (c.DataServices->EmployeeHasModuleRight(m->ModuleNo))
            s.rightModules << m->ModuleNo;
    }
    s.manufacturing = c.State.ManufacturingEnabled;
    return s;
}

} // namespace

// What a second start shows is what the first showed, though its reads travelled behind the
// proofs: the same system tables, module names, captions and rights, and from the demo's seed
// the company (CompanyNo 1: 杭州锦程服饰有限公司, 91330106MA2H3K7X5P), the employee (1: 0001
// 系统管理员), the badges (purchase 2, manufacture 4, finance 3, supply chain 6, see the badge
// test below) and the 4 approvals waiting on the administrator. The badges' count and the
// approvals went behind the proof, in its round trip: 5 in all. The session answers a call
// made alone afterwards: the sale orders waiting for their audit, 5 of the demo's 6.
TEST_F(RoundTripsE2E, ASecondStartTakesFiveRoundTripsAndEndsAsTheFirst)
{
    LogIn();
    ASSERT_TRUE(main && main->Started());
    const TStartState first = StateOf(ctx());
    EXPECT_GT(logInTrips->trips, 6) << "a first start knows no account-set code to send behind the check";
    const QString firstFolder = DataFolders().SystemDataFolder;
    auto previous = std::move(env);
    LogIn(firstFolder);
    ASSERT_TRUE(main && main->Started());

    EXPECT_EQ(logInTrips->trips, 5) << Text(calls).toStdString();
    EXPECT_EQ(countLists.size(), 1) << countLists.join(u" | ").toStdString();
    // Behind the proof, in its round trip: the badges' count and the pending approvals.
    EXPECT_EQ(tripOfCall.values(QStringLiteral("ServerLogInProve")), QList<int>{5});
    EXPECT_EQ(tripOfCall.values(QStringLiteral("GetUnAuditOrderCountList")), QList<int>{5});
    EXPECT_EQ(tripOfCall.values(QStringLiteral("InterfaceGetPendingOrderAuditProcedureData")), QList<int>{5});
    // Nothing asked twice: the module names and captions (2 calls); the translations,
    // employees, rights, company and approval types (5); every other call once, the employees'
    // rows in full behind the proof among them; 20 in all.
    QStringList once = calls;
    once.removeDuplicates();
    for (const QString &method : once) {
        const qsizetype expected = method == u"InterfaceGetModuleSqlData"     ? 2
                                   : method == u"InterfaceGetModuleTableData" ? 5
                                                                              : 1;
        EXPECT_EQ(calls.count(method), expected) << method.toStdString();
    }
    EXPECT_EQ(calls.size(), 20) << Text(calls).toStdString();

    const TStartState second = StateOf(ctx());
    EXPECT_TRUE(second.systemTables == first.systemTables);
    EXPECT_TRUE(second.moduleNames == first.moduleNames);
    ExpectSameCaptions(second, first);
    EXPECT_TRUE(second.rightModules == first.rightModules);
    EXPECT_FALSE(second.rightModules.isEmpty());
    EXPECT_EQ(second.manufacturing, first.manufacturing);
    EXPECT_TRUE(second.manufacturing) << "the demo account set uses manufacturing";

    EXPECT_EQ(ctx().State.CompanyName, QStringLiteral("杭州锦程服饰有限公司"));
    EXPECT_EQ(ctx().State.CompanyTaxpayerID, QStringLiteral("91330106MA2H3K7X5P"));
    EXPECT_EQ(ctx().Call.CurrentEmployeeNo, 1);
    EXPECT_EQ(ctx().State.CurrentEmployeeCode, QStringLiteral("0001"));
    EXPECT_EQ(ctx().State.CurrentEmployeeName, QStringLiteral("系统管理员"));
    EXPECT_FALSE(ctx().Call.SessionToken.isEmpty());
    for (const auto &[map, badge] : {std::pair{"frmMapPurchase", "2"}, std::pair{"frmMapManufacture", "4"},
                                     std::pair{"frmMapFinance", "3"}, std::pair{"frmMapSupplyChainManagement", "6"},
                                     std::pair{"frmMapGoods", ""}}) {
        SCOPED_TRACE(map);
        EXPECT_EQ(MenuBadge(QLatin1String(map)), QLatin1String(badge));
    }
    EXPECT_EQ(ApprovalsBadge(), QStringLiteral("4"));
    EXPECT_EQ(CallGetUnAuditOrderCount(ctx().Call, module(SaleOrder).ModuleNo), 5);
}

// A clerk with fewer map rights than the administrator: 李梅 (employee 3, password 1234) has
// the rights of the maps 11000 base data, 13000 purchase, 14000 sale and 18000 finance only
// (seed EmployeeModuleRight), so the main window has those four buttons and no other. Her
// rights arrive with her proof, so the orders waiting behind her buttons are counted after it,
// in a round trip of their own (6 in all), and only for the modules on her maps that require
// an audit: purchase 13001-13005, sale 14001-14005, 14009 and 14010, finance 18001-18005 (the
// base-data map lists none); no count of the goods, warehouse, material, manufacture, supply
// chain or settings maps is asked. Her badges, from the demo's orders waiting for their audit
// (flag 0): purchase 1 of the 3 purchase plans + the 1 purchase invoice = 2; sale 1 of the 2
// sale plans + 5 of the 6 sale orders + the 1 sale return = 7 (the customers' birthdays count
// from held data and the log-in holds no customers); finance 3 of the 4 transfers = 3. Every
// approval step of hers is approved (seed OrderAuditProcedure): nothing waits on her.
TEST_F(RoundTripsE2E, AClerkWithFewerMapRightsGetsBadgesOnlyForHerMaps)
{
    LogIn();
    ASSERT_TRUE(main && main->Started());
    const QString firstFolder = DataFolders().SystemDataFolder;
    auto previous = std::move(env);
    LogIn(firstFolder, QStringLiteral("1234"), 3);
    ASSERT_TRUE(main && main->Started()) << Messages().toStdString();
    ASSERT_EQ(ctx().Call.CurrentEmployeeNo, 3);
    EXPECT_EQ(ctx().State.CurrentEmployeeName, QStringLiteral("李梅"));

    EXPECT_EQ(logInTrips->trips, 6) << Text(calls).toStdString();
    EXPECT_EQ(calls.count(QStringLiteral("GetUnAuditOrderCountList")), 1) << Text(calls).toStdString();
    EXPECT_EQ(calls.count(QStringLiteral("GetUnAuditOrderCount")), 0) << Text(calls).toStdString();
    EXPECT_EQ(countLists, QStringList{QStringLiteral("13001,13002,13003,13004,13005,14001,14002,14003,14004,14005,"
                                                     "14009,14010,18001,18002,18003,18004,18005")});
    for (const auto &[map, badge] : {std::pair{"frmMapPurchase", "2"}, std::pair{"frmMapSale", "7"},
                                     std::pair{"frmMapFinance", "3"}}) {
        SCOPED_TRACE(map);
        EXPECT_EQ(MenuBadge(QLatin1String(map)), QLatin1String(badge));
    }
    EXPECT_NE(main->findChild<TLabel *>(QStringLiteral("dynamicLabel_frmMapBaseData_MessageCount")), nullptr);
    for (const char *map : {"frmMapGoods", "frmMapWarehouse", "frmMapMaterial", "frmMapManufacture",
                            "frmMapSupplyChainManagement", "frmMapSystemSetting"}) {
        SCOPED_TRACE(map);
        EXPECT_EQ(main->findChild<TLabel *>(QStringLiteral("dynamicLabel_") + QLatin1String(map) +
                                            QStringLiteral("_MessageCount")),
                  nullptr)
            << "no button for a map she may not open";
    }
    EXPECT_EQ(ApprovalsBadge(), QString());
    // Her pending approvals went behind her proof (round trip 5), the count after it (6).
    EXPECT_EQ(tripOfCall.values(QStringLiteral("ServerLogInProve")), QList<int>{5});
    EXPECT_EQ(tripOfCall.values(QStringLiteral("InterfaceGetPendingOrderAuditProcedureData")), QList<int>{5});
    EXPECT_EQ(tripOfCall.values(QStringLiteral("GetUnAuditOrderCountList")), QList<int>{6});
}

// The code remembered from the last start is no longer the account set's (it was made anew):
// the reads sent with it behind the check are refused, their refusals shown nowhere and never
// taken for answers; the reads go again in one round trip after the check (6 in all, one more
// than a start with the right code), and the code the server answered is remembered.
TEST_F(RoundTripsE2E, AStaleRememberedAccountSetCodeCostsOneRoundTripAndNothingElse)
{
    LogIn();
    ASSERT_TRUE(main && main->Started());
    const qint64 code = ctx().Call.UserDatabaseCode;
    ASSERT_GT(code, 0);
    const QString settings = DataFolders().ConfigIniFileName;
    EXPECT_EQ(TIniFile(settings).readString(QStringLiteral("Database"), QStringLiteral("UserDatabaseCode")),
              QString::number(code));
    TIniFile(settings).writeString(QStringLiteral("Database"), QStringLiteral("UserDatabaseCode"),
                                   QString::number(code + 7));
    const TStartState first = StateOf(ctx());
    const QString firstFolder = DataFolders().SystemDataFolder;
    auto previous = std::move(env);
    LogIn(firstFolder);
    ASSERT_TRUE(main && main->Started());

    EXPECT_EQ(logInTrips->trips, 6) << Text(calls).toStdString();
    EXPECT_EQ(calls.count(QStringLiteral("InterfaceGetUserDatabaseInfo")), 2) << "refused, then asked again";
    const TStartState second = StateOf(ctx());
    EXPECT_TRUE(second.moduleNames == first.moduleNames);
    ExpectSameCaptions(second, first);
    EXPECT_TRUE(second.rightModules == first.rightModules);
    EXPECT_EQ(ctx().State.CompanyName, QStringLiteral("杭州锦程服饰有限公司"));
    EXPECT_EQ(MenuBadge(QStringLiteral("frmMapSupplyChainManagement")), QStringLiteral("6"));
    EXPECT_EQ(TIniFile(DataFolders().ConfigIniFileName)
                  .readString(QStringLiteral("Database"), QStringLiteral("UserDatabaseCode")),
              QString::number(code));
}

// A wrong password is refused as before (the hint, the dialog stays open), and the reads that
// travelled behind the refused proof, refused too, are dropped with it: the right password then
// logs in and every step has its own answer, no refusal of them shown.
TEST_F(RoundTripsE2E, AWrongPasswordIsRefusedAndTheReadsBehindItAreDropped)
{
    LogIn();
    ASSERT_TRUE(main && main->Started());
    const QString firstFolder = DataFolders().SystemDataFolder;
    auto previous = std::move(env);
    const QString refusal = QStringLiteral("【密码】不正确。");
    bool retyped = false;
    driver.On([&](QWidget *w) {
        auto *login = qobject_cast<TfrmEmployeeLogin *>(w);
        if (!login || retyped || driver.Messages.empty())
            return false;
        retyped = true;
        login->edtPassword->setText(QStringLiteral("admin"));
        login->btnOKClick();
        return true;
    });
    LogIn(firstFolder, QStringLiteral("wrong"));
    ASSERT_TRUE(main && main->Started());
    ASSERT_EQ(driver.Messages.size(), 1u);
    EXPECT_EQ(driver.Messages[0].title, refusal);
    driver.Messages.clear();
    EXPECT_TRUE(retyped);
    EXPECT_EQ(calls.count(QStringLiteral("ServerLogInProve")), 2) << Text(calls).toStdString();
    // The clock, the pending approvals and the badges' count travelled behind the refused
    // proof, and their answers were not taken: asked again.
    EXPECT_EQ(calls.count(QStringLiteral("ServerGetServerDateTime")), 2) << Text(calls).toStdString();
    EXPECT_EQ(calls.count(QStringLiteral("InterfaceGetPendingOrderAuditProcedureData")), 2)
        << Text(calls).toStdString();
    ASSERT_EQ(countLists.size(), 2) << Text(calls).toStdString();
    EXPECT_EQ(countLists[1], countLists[0]);
    EXPECT_EQ(ctx().Call.CurrentEmployeeNo, 1);
    EXPECT_EQ(ctx().State.CompanyName, QStringLiteral("杭州锦程服饰有限公司"));
    EXPECT_EQ(MenuBadge(QStringLiteral("frmMapPurchase")), QStringLiteral("2"));
    EXPECT_EQ(ApprovalsBadge(), QStringLiteral("4"));
    EXPECT_EQ(CallGetUnAuditOrderCount(ctx().Call, module(SaleOrder).ModuleNo), 5);
}

// A first start fetches every table in the call that tells it the counter; each stored table
// is the one the one-by-one call for its index brings.
TEST_F(RoundTripsE2E, TheTablesFetchedTogetherAreTheTablesFetchedOneByOne)
{
    LogIn();
    ASSERT_TRUE(main && main->Started());
    const TSystemDataCache &sd = *ctx().SystemData;
    ASSERT_GT(sd.Count(), 30);
    for (int i = 0; i < sd.Count(); ++i) {
        const QString code = sd.Entry(i).ModuleCode;
        SCOPED_TRACE(code.toStdString());
        qint32 counter = 0; // a start without copies
        TPacketVariant alone;
        CallInterfaceGetSystemDataByIndex(ctx().Call, i, counter, alone);
        ASSERT_TRUE(alone.has_value());
        TClientDataSet fetched;
        fetched.SetData(*alone);
        TClientDataSet stored;
        stored.LoadFromFile(sd.GetSystemDataFileName(code));
        EXPECT_EQ(stored.Data(), fetched.Data());
        EXPECT_EQ(counter, sd.ReadSystemDataEditCount()) << "the counter stored is the server's";
    }
}

// Typing rows asks the server nothing: the goods of the demo's rows have no promotion that
// could apply, and a promotion's date comes from the offset to the server's clock read at
// log-in. Goods 2 has a discount-rate promotion from 3 pieces in June 2024 (the stand-in's
// clock stands on 2024-06-20): it is found active without a call either.
TEST_F(RoundTripsE2E, TypingRowsAsksTheServerNothing)
{
    LogIn();
    ASSERT_TRUE(main && main->Started());
    TfrmBaseOrder *s = Show(SaleOrder);
    ASSERT_NE(s, nullptr);
    s->btnAddClick();
    EditIfBrowsing(*s->dtsMain);
    s->dtsMain->FieldByName(s->MP->CustomerNoField).SetAsString(QStringLiteral("4")); // no rate of its own
    PostIfEditing(*s->dtsMain);
    TClientDataSet &d = *s->dtsDetail;
    const auto typeRow = [&](int goods, int size, int quantity) {
        d.Append();
        for (const auto &[name, value] : {std::pair{u"GoodsNo", goods}, std::pair{u"ColorNo", 1},
                                          std::pair{u"SizeNo", size}, std::pair{u"Quantity", quantity},
                                          std::pair{u"Price", 10}}) {
            EditIfBrowsing(d); // a field's change rule may have posted the row
            d.FieldByName(QString::fromUtf16(name)).SetAsString(QString::number(value));
        }
        PostIfEditing(d);
    };
    EXPECT_EQ(During([&] {
                  for (int i = 0; i < 20; ++i)
                      typeRow(1 + i % 2 * 5, 1 + i % 3, 1);
              }),
              QStringList());
    EXPECT_EQ(d.RecordCount(), 20);
    EXPECT_EQ(During([&] { typeRow(2, 1, 3); }), QStringList());
    EXPECT_EQ(During([&] {
                  GoodsPromotion promotion;
                  EXPECT_TRUE(GetActiveGoodsPromotion(ctx(), 2, promotion, TCurrency::fromInt(3)))
                      << "active on the server's date, known by the offset";
              }),
              QStringList());
}

// The menu buttons show from the log-in on what waits behind them, before any map was opened,
// asked in one call for every module. Orders of the demo waiting for their audit (flag 0),
// per map: purchase: 1 of the 3 purchase plans + the 1 purchase invoice = 2; manufacture: 3
// of the 4 qualified-quality receipts + the 1 unqualified one = 4; finance: 3 of the 4
// transfers = 3; supply chain: 1 of the 2 sale plans + 5 of the 6 sale orders = 6; the goods,
// material and settings maps wait on nothing.
TEST_F(RoundTripsE2E, TheMenuBadgesCountFromTheLogInInOneCall)
{
    LogIn();
    ASSERT_TRUE(main && main->Started());
    EXPECT_EQ(calls.count(QStringLiteral("GetUnAuditOrderCountList")), 1) << Text(calls).toStdString();
    EXPECT_EQ(calls.count(QStringLiteral("GetUnAuditOrderCount")), 0) << Text(calls).toStdString();
    const struct {
        const char *map;
        const char *badge; // empty: hidden
    } cases[] = {
        {"frmMapPurchase", "2"},     {"frmMapManufacture", "4"},
        {"frmMapFinance", "3"},      {"frmMapSupplyChainManagement", "6"},
        {"frmMapGoods", ""},         {"frmMapMaterial", ""},
        {"frmMapSystemSetting", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.map);
        EXPECT_EQ(ctx().Forms->FindFormByName(QLatin1String(c.map)), nullptr) << "not opened";
        EXPECT_EQ(MenuBadge(QLatin1String(c.map)), QLatin1String(c.badge));
    }
}

// An audit on the order screen takes the order off the badges of the maps that list its
// module, the maps closed, with one count of all their modules: the demo's purchase invoice
// 2406090001 is one of the 2 orders waiting on the purchase map (with purchase plan
// 2406190001), which then shows 1; the other maps keep their counts.
TEST_F(RoundTripsE2E, AnAuditMovesTheMenuBadgesWithOneCountCall)
{
    const TAllOrderCommands commands;
    LogIn();
    ASSERT_TRUE(main && main->Started());
    ASSERT_EQ(MenuBadge(QStringLiteral("frmMapPurchase")), QStringLiteral("2"));
    TfrmBaseOrder *s = Show(QStringLiteral("frmPurchaseOrderInvoice"));
    ASSERT_NE(s, nullptr);
    s->SwitchPageAndOpenOrderNo(QStringLiteral("2406090001"));
    ASSERT_EQ(s->dtsMain->FieldByName(QStringLiteral("OrderNo")).AsString(), QStringLiteral("2406090001"));
    const QStringList sent = During([&] { s->btnAuditClick(); });
    ASSERT_TRUE(s->dtsMain->FieldByName(s->MP->AuditFlagField).AsBoolean())
        << Text(sent).toStdString() << " " << Messages().toStdString();
    EXPECT_EQ(sent.count(QStringLiteral("GetUnAuditOrderCountList")), 1) << Text(sent).toStdString();
    EXPECT_EQ(sent.count(QStringLiteral("GetUnAuditOrderCount")), 0) << Text(sent).toStdString();
    EXPECT_EQ(MenuBadge(QStringLiteral("frmMapPurchase")), QStringLiteral("1"));
    EXPECT_EQ(MenuBadge(QStringLiteral("frmMapSupplyChainManagement")), QStringLiteral("6"));
    EXPECT_EQ(MenuBadge(QStringLiteral("frmMapFinance")), QStringLiteral("3"));
}

// An approval decided here lowers the title's badge of pending approvals at once and recounts
// the badges of the order's maps in one call. The demo waits on the administrator in 4 orders
// (purchase plan 2406190001 step 2, sale plan 2406180001 step 1, transfers 2406170001 step 3
// and 2406150001 step 6, each after approved steps only); approving the purchase plan leaves
// 3. An approval does not audit the order: the purchase map stays at 2.
TEST_F(RoundTripsE2E, AnApprovalMovesTheTitleBadgeAndRecountsTheMapsInOneCall)
{
    const TAllOrderCommands commands;
    LogIn();
    ASSERT_TRUE(main && main->Started());
    EXPECT_EQ(ApprovalsBadge(), QStringLiteral("4"));
    TfrmBaseOrder *s = Show(QStringLiteral("frmPurchasePlanOrder"));
    ASSERT_NE(s, nullptr);
    s->OpenOrderNo(QStringLiteral("2406190001"));
    ASSERT_TRUE(s->btnAuditProcedure && IsControlVisibleEnabled(s->btnAuditProcedure));
    s->btnAuditProcedure->click();
    TfrmOrderAuditProcedureAudit *view = ExistingOrderAuditProcedureView();
    ASSERT_TRUE(view && view->isVisible());
    ASSERT_TRUE(view->IsCurrentEmployeesTurn());
    const QStringList sent = During([&] { view->btnApprove->click(); });
    EXPECT_FALSE(view->isVisible());
    EXPECT_EQ(sent.count(QStringLiteral("InterfaceOrderAuditProcedure_Approve")), 1)
        << Text(sent).toStdString();
    EXPECT_EQ(sent.count(QStringLiteral("GetUnAuditOrderCountList")), 1) << Text(sent).toStdString();
    EXPECT_EQ(sent.count(QStringLiteral("GetUnAuditOrderCount")), 0) << Text(sent).toStdString();
    EXPECT_EQ(ApprovalsBadge(), QStringLiteral("3"));
    EXPECT_EQ(MenuBadge(QStringLiteral("frmMapPurchase")), QStringLiteral("2"));
}

namespace {

// The packet a reply carries, unpacked; Null stays Null.
QByteArray unpacked(const TPacketVariant &packet)
{
    const TPacketVariant bytes = DecompressVariantData(packet);
    return bytes ? *bytes : QByteArray();
}

int rowsOf(const TPacketVariant &packet)
{
    if (!packet)
        return -1;
    TClientDataSet rows;
    rows.SetData(unpacked(packet));
    return rows.RecordCount();
}

} // namespace

// Several tables in one exchange bring what the one-table calls bring: a whole table the rows
// of InterfaceGetModuleTableData for its condition, a stamp the removed and changed passes
// of InterfaceSyncModuleTable. The demo's 8 colours and 13 sizes were all edited at
// 2024-06-20 18:00:00: a second before, every colour is a changed row; a second after,
// nothing of the sizes is newer. Nothing was removed.
TEST(RoundTripsTables, TheTablesAskedTogetherAreTheTablesAskedOneByOne)
{
    using namespace DataMethodsRig;
    TCachedDemo demo;
    OPEN_OR_FAIL(demo);
    TServerCallContext &call = demo.client.context;
    const int colors = demo.No("frmColor"), sizes = demo.No("frmSize"), departments = demo.No("frmDepartment");
    const QString colorWhere = demo.client.md.SQLs.GetModuleSQLCondition(colors, 1);
    const std::vector<TCachedTableAsk> asks{{colors, QString(), colorWhere},
                                            {departments, QString(), QString()},
                                            {colors, QStringLiteral("20240620 17:59:59"), QString()},
                                            {sizes, QStringLiteral("20240620 18:00:01"), QString()},
                                            {sizes, QString(), QStringLiteral("SizeNo<=3")}};
    const qint64 before = demo.client.server.ExecutedCalls();
    std::vector<TPacketVariant> together;
    ASSERT_TRUE(CallInterfaceSyncModuleTableList(call, asks, together));
    EXPECT_EQ(demo.client.server.ExecutedCalls() - before, 1) << "one exchange";
    ASSERT_EQ(together.size(), 10u);

    for (const int i : {0, 1, 4}) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(together[2 * i].has_value()) << "a whole table has no removed rows";
        TPacketVariant alone;
        ASSERT_TRUE(CallInterfaceGetModuleTableReply(call, asks[i].moduleNo, asks[i].where, alone));
        EXPECT_EQ(unpacked(together[2 * i + 1]), unpacked(alone));
    }
    EXPECT_EQ(rowsOf(together[3]), 7) << "the demo's 7 departments";
    EXPECT_EQ(rowsOf(together[9]), 3) << "sizes S, M and L";

    EXPECT_FALSE(together[4].has_value()) << "no colour removed";
    EXPECT_EQ(rowsOf(together[5]), 8) << "every colour changed since 17:59:59";
    EXPECT_FALSE(together[6].has_value());
    EXPECT_FALSE(together[7].has_value()) << "no size edited from 18:00:01 on";
    for (const auto &[no, stamp, removed, changed] :
         {std::tuple{colors, asks[2].editDate, together[4], together[5]},
          std::tuple{sizes, asks[3].editDate, together[6], together[7]}}) {
        // The passes one by one: index 0 answers the first pass that holds rows, above 1 none.
        qint32 index = 0;
        TPacketVariant packet;
        CallInterfaceSyncModuleTable(call, no, stamp, index, packet);
        if (index == 0) {
            ASSERT_TRUE(packet.has_value());
            EXPECT_EQ(*packet, unpacked(removed));
            index = 1;
            CallInterfaceSyncModuleTable(call, no, stamp, index, packet);
        } else {
            EXPECT_FALSE(removed.has_value());
        }
        if (index == 1) {
            ASSERT_TRUE(packet.has_value());
            EXPECT_EQ(*packet, unpacked(changed));
        }
        else
            EXPECT_FALSE(changed.has_value());
    }
}

// A colour renamed by another client reaches the cache through the tables refreshed together,
// in one exchange; an open table with nothing new and a closed one loaded whole ride along.
TEST(RoundTripsTables, TablesRefreshedTogetherBringAnotherClientsChange)
{
    using namespace DataMethodsRig;
    TCachedDemo demo;
    OPEN_OR_FAIL(demo);
    TBaseDataCache &cache = *demo.cache;
    const int colors = demo.No("frmColor"), sizes = demo.No("frmSize"), departments = demo.No("frmDepartment");
    TBaseDataRecordSet *rows = nullptr;
    ASSERT_TRUE(cache.GetCachedBaseDataSet(colors, rows));
    ASSERT_TRUE(cache.GetCachedBaseDataSet(sizes, rows));
    ASSERT_EQ(cache.CachedFieldValue(colors, QStringLiteral("3"), QStringLiteral("ColorName")), QStringLiteral("藏青"));

    TClientDataSet row; // another client's save: not through this cache
    const TPacketVariant loaded = demo.client.Record(QStringLiteral("frmColor"), QStringLiteral("ColorNo=3"), row);
    row.Edit();
    row.FieldByName(QStringLiteral("ColorName")).SetAsString(QStringLiteral("海军蓝"));
    QString key = QStringLiteral("3"), other;
    ASSERT_EQ(CallSaveBaseData(demo.client.context, colors, loaded, row, key, other), 0);
    EXPECT_EQ(cache.CachedFieldValue(colors, QStringLiteral("3"), QStringLiteral("ColorName")), QStringLiteral("藏青"))
        << "not asked yet";

    const qint64 before = demo.client.server.ExecutedCalls();
    EXPECT_TRUE(cache.RefreshCachedModuleTables(
        {&demo.Module("frmSize"), &demo.Module("frmColor"), &demo.Module("frmDepartment"), &demo.Module("frmColor")}));
    EXPECT_EQ(demo.client.server.ExecutedCalls() - before, 1) << "one exchange";
    EXPECT_EQ(cache.CachedFieldValue(colors, QStringLiteral("3"), QStringLiteral("ColorName")), QStringLiteral("海军蓝"));
    EXPECT_EQ(cache.CachedFieldValue(colors, QStringLiteral("2"), QStringLiteral("ColorName")), QStringLiteral("黑色"));
    ASSERT_TRUE(cache.GetCachedBaseDataSet(colors, rows));
    EXPECT_EQ(rows->RecordCount(), 8) << "renamed in place";
    ASSERT_TRUE(cache.GetCachedBaseDataSet(sizes, rows));
    EXPECT_EQ(rows->RecordCount(), 13);
    ASSERT_TRUE(cache.GetCachedBaseDataSet(departments, rows));
    EXPECT_EQ(rows->RecordCount(), 7);
    EXPECT_EQ(cache.CachedFieldValue(departments, QStringLiteral("4"), QStringLiteral("DepartmentName")),
              QStringLiteral("销售部"));
    EXPECT_TRUE(demo.ui.shown.isEmpty()) << demo.ui.shown.join(u' ').toStdString();

    // Asked again at once: the rows of the stamp's own second come again and change nothing.
    cache.RefreshCachedModuleTables({&demo.Module("frmSize"), &demo.Module("frmColor")});
    EXPECT_EQ(cache.CachedFieldValue(colors, QStringLiteral("3"), QStringLiteral("ColorName")), QStringLiteral("海军蓝"));
    ASSERT_TRUE(cache.GetCachedBaseDataSet(colors, rows));
    EXPECT_EQ(rows->RecordCount(), 8);
}

// Opening the sale-order screen loads the tables its default order and its list refer to and
// the client holds no copy of yet (goods, warehouses, customers, departments, SKUs, colours,
// sizes, goods types) in one exchange, before its search controls read the goods: one call
// per table made 13 calls in all, the first table alone and the others together 9; each
// table the cache then holds has the rows of the one-table call for its condition. Left: the
// screen's other calls (its operation rights, the navigation, the order, the stock its detail
// refreshes and the list).
TEST_F(RoundTripsE2E, OpeningTheOrderListAsksItsClosedTablesTogether)
{
    LogIn();
    ASSERT_TRUE(main && main->Started());
    TfrmBaseOrder *s = nullptr;
    const QStringList opened = During([&] { s = Show(SaleOrder); });
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(opened.count(QStringLiteral("InterfaceSyncModuleTableList")), 1) << Text(opened).toStdString();
    EXPECT_EQ(opened.count(QStringLiteral("InterfaceGetModuleTableData")), 1) << Text(opened).toStdString();
    EXPECT_LE(opened.size(), 6) << Text(opened).toStdString();
    ASSERT_TRUE(s->dtsOrderList && s->dtsOrderList->Active());

    TBaseDataCache &cache = *BaseFormCacheOf(ctx());
    for (const QString &code : {QStringLiteral("frmGoods"), QStringLiteral("frmWarehouse"),
                                QStringLiteral("frmCustomer"), QStringLiteral("frmDepartment"),
                                QStringLiteral("frmGoodsSKU"), QStringLiteral("frmColor"),
                                QStringLiteral("frmSize"), QStringLiteral("frmGoodsType")}) {
        SCOPED_TRACE(code.toStdString());
        const int no = module(code).ModuleNo;
        TBaseDataRecordSet *rows = nullptr;
        ASSERT_TRUE(cache.GetCachedBaseDataSet(no, rows));
        TClientDataSet alone;
        CallInterfaceGetModuleTableData(ctx().Call, alone, no, ctx().Metadata.SQLs.GetModuleSQLCondition(no, 1));
        ASSERT_TRUE(alone.Active());
        EXPECT_EQ(rows->RecordCount(), alone.RecordCount());
        EXPECT_EQ(cache.GetCachedMaxEditDate(no) > 0, alone.RecordCount() > 0);
    }
    TBaseDataRecordSet *rows = nullptr;
    ASSERT_TRUE(cache.GetCachedBaseDataSet(module(QStringLiteral("frmColor")).ModuleNo, rows));
    EXPECT_EQ(rows->RecordCount(), 8) << "the demo's 8 colours: the table has no condition";
}

namespace {

// Every row of a data set as the texts of its fields in column order, one line per row.
QStringList rowTexts(TClientDataSet &rows)
{
    QStringList lines;
    if (!rows.Active())
        return lines;
    QStringList header;
    for (int i = 0; i < rows.FieldCount(); ++i)
        header << rows.Fields(i).FieldName();
    lines << header.join(u'|');
    for (rows.First(); !rows.Eof(); rows.Next()) {
        QStringList values;
        for (int i = 0; i < rows.FieldCount(); ++i)
            values << rows.Fields(i).AsString();
        lines << values.join(u'|');
    }
    return lines;
}

// The tables of the base-data cache that opening the sale-order screen needs: the default
// order's and the list's references, the goods the search controls list and the stock its
// detail shows.
const char *const SaleOrderScreenTables[] = {"frmGoods",  "frmWarehouse", "frmCustomer",
                                             "frmDepartment", "frmGoodsSKU", "frmColor",
                                             "frmSize",   "frmGoodsType", "frmInventory"};

} // namespace

// Opening the sale-order screen takes 3 round trips: the employee's rights on the module, every
// table its default order and its list refer to (in one exchange), the stock its detail shows
// and the default order's number; the order; the list. It then shows what the same
// screen shows on a client that loaded each of those tables in a call of its own: the same
// list rows in the same order, the same order, the same cached tables. By hand from the demo
// (the stand-in's clock in June 2024): the default order is the oldest one not audited,
// 2406110001 (of 2406110001/2/160001/180001/2 not audited; 2406120001 is audited), with its 2
// detail rows; the list shows this month's 6 orders one row per detail row: 2 + 2 + 8 + 3 + 1
// + 1 = 17 rows; the demo has 8 colours.
TEST_F(RoundTripsE2E, OpeningTheOrderListTakesThreeRoundTripsAndShowsWhatTheTablesOneByOneShow)
{
    struct TShown {
        QString orderNo;
        QStringList list, main, detail;
        QMap<QString, QStringList> tables;
    };
    const auto shownBy = [&](TfrmBaseOrder *s) {
        TShown shown;
        shown.orderNo = s->strBasePrivateKeyFieldValue;
        shown.list = rowTexts(*s->dtsOrderList);
        shown.main = rowTexts(*s->dtsMain);
        shown.detail = rowTexts(*s->dtsDetail);
        TBaseDataCache &cache = *BaseFormCacheOf(ctx());
        for (const char *code : SaleOrderScreenTables) {
            TBaseDataRecordSet *rows = nullptr;
            const int no = module(QLatin1String(code)).ModuleNo;
            if (cache.Slot(no) && cache.Slot(no)->DataSet.Active() && cache.GetCachedBaseDataSet(no, rows))
                shown.tables[QLatin1String(code)] = rowTexts(*rows);
        }
        return shown;
    };

    LogIn();
    ASSERT_TRUE(main && main->Started());
    TfrmBaseOrder *s = nullptr;
    const QStringList opened = During([&] { s = Show(SaleOrder); });
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(lastTrips, 3) << Text(opened).toStdString();
    EXPECT_EQ(opened.count(QStringLiteral("InterfaceSyncModuleTableList")), 1) << Text(opened).toStdString();
    EXPECT_EQ(opened.count(QStringLiteral("InterfaceGetModuleTableData")), 1)
        << "only the stock its detail shows: " << Text(opened).toStdString();
    EXPECT_EQ(opened.size(), 6) << "each asked once: " << Text(opened).toStdString();
    const TShown together = shownBy(s);
    EXPECT_EQ(together.orderNo, QStringLiteral("2406110001"));
    EXPECT_EQ(together.detail.size(), 1 + 2);
    EXPECT_EQ(together.list.size(), 1 + 17);
    EXPECT_EQ(together.tables.value(QStringLiteral("frmColor")).size(), 1 + 8);

    LogIn(); // a client of its own, its cache empty
    ASSERT_TRUE(main && main->Started());
    TBaseDataCache &cache = *BaseFormCacheOf(ctx());
    const QStringList oneByOne = During([&] {
        for (const char *code : SaleOrderScreenTables)
            if (QLatin1String(code) != QLatin1String("frmInventory")) // the screen refreshes it itself
                ASSERT_TRUE(cache.RefreshCachedModuleTable(module(QLatin1String(code)))) << code;
    });
    EXPECT_EQ(oneByOne.count(QStringLiteral("InterfaceGetModuleTableData")), 8) << Text(oneByOne).toStdString();
    s = nullptr;
    const QStringList after = During([&] { s = Show(SaleOrder); });
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(after.count(QStringLiteral("InterfaceSyncModuleTableList")), 0) << Text(after).toStdString();
    EXPECT_EQ(CallServerGetNavigateOrderNo(ctx().Call, module(SaleOrder).ModuleNo, 1, 1, 0, 0, QString()),
              2406110001LL)
        << "the first order not audited, asked alone";
    const TShown alone = shownBy(s);
    EXPECT_EQ(alone.orderNo, together.orderNo);
    EXPECT_EQ(alone.list, together.list);
    EXPECT_EQ(alone.main, together.main);
    EXPECT_EQ(alone.detail, together.detail);
    EXPECT_EQ(alone.tables.keys(), together.tables.keys());
    for (auto it = alone.tables.cbegin(); it != alone.tables.cend(); ++it)
        EXPECT_EQ(it.value(), together.tables.value(it.key())) << it.key().toStdString();
    EXPECT_EQ(together.tables.size(), std::size(SaleOrderScreenTables));
}

// Opening a base-data list for the first time takes 3 round trips: the employee's rights on the
// module with the first table the list shows that the cache does not hold (its own); the others
// together while that one unpacks; the call that brings them all up to date, with their stamps.
// A list whose tables the cache holds takes 1: the rights with that call. Either way the list
// shows what a client shows that loaded each table in a call of its own. By hand from the demo:
// 176 SKUs, 8 colours.
TEST_F(RoundTripsE2E, OpeningABaseDataListTakesThreeRoundTripsAndOneWhenTheCacheHoldsItsTables)
{
    const QString skuList = QStringLiteral("frmGoodsSKU");
    LogIn();
    ASSERT_TRUE(main && main->Started());
    TfrmBaseData *skus = nullptr;
    const QStringList first = During([&] { skus = OpenList(skuList); });
    ASSERT_TRUE(skus && skus->dtsBaseData && skus->dtsBaseData->Active());
    EXPECT_EQ(lastTrips, 3) << Text(first).toStdString();
    EXPECT_EQ(first, QStringList({QStringLiteral("InterfaceGetModuleSqlData"),
                                  QStringLiteral("InterfaceGetModuleTableData"),
                                  QStringLiteral("InterfaceSyncModuleTableList"),
                                  QStringLiteral("InterfaceGetModuleDataAndRefData")}))
        << "the rights with the SKUs; the goods, colours and sizes; the stamps: " << Text(first).toStdString();
    EXPECT_EQ(skus->dtsBaseData->RecordCount(), 176);
    const QStringList shownFirst = rowTexts(*skus->dtsBaseData);

    TfrmBaseData *colours = nullptr;
    const QStringList held = During([&] { colours = OpenList(QStringLiteral("frmColor")); });
    ASSERT_TRUE(colours && colours->dtsBaseData && colours->dtsBaseData->Active());
    EXPECT_EQ(lastTrips, 1) << Text(held).toStdString();
    EXPECT_EQ(held, QStringList({QStringLiteral("InterfaceGetModuleSqlData"),
                                 QStringLiteral("InterfaceGetModuleDataAndRefData")}))
        << Text(held).toStdString();
    EXPECT_EQ(colours->dtsBaseData->RecordCount(), 8);

    LogIn(); // a client of its own, its cache empty
    ASSERT_TRUE(main && main->Started());
    TBaseDataCache &cache = *BaseFormCacheOf(ctx());
    const TModuleClass &sku = module(skuList);
    QList<int32_t> tables{sku.ModuleNo};
    tables << sku.SyncRefModuleNoList;
    const QStringList oneByOne = During([&] {
        for (const int32_t no : tables)
            if (const TModuleClass *m = ctx().Metadata.Modules.GetModuleByNo(no))
                cache.RefreshCachedModuleTable(*m);
    });
    EXPECT_GE(oneByOne.count(QStringLiteral("InterfaceGetModuleTableData")), 4) << Text(oneByOne).toStdString();
    skus = nullptr;
    const QStringList after = During([&] { skus = OpenList(skuList); });
    ASSERT_TRUE(skus && skus->dtsBaseData && skus->dtsBaseData->Active());
    EXPECT_EQ(lastTrips, 1) << Text(after).toStdString();
    EXPECT_EQ(after.count(QStringLiteral("InterfaceGetModuleDataAndRefData")), 1) << Text(after).toStdString();
    EXPECT_EQ(rowTexts(*skus->dtsBaseData), shownFirst);
}

namespace {

// The sale-order screen's save and audit counted in round trips (a write that follows an answer
// starts one), with another client of the same account set beside it.
class SaveAuditRoundTripsE2E : public RoundTripsE2E {
protected:
    void LogInCounted()
    {
        LogIn();
        env->call.ServerConnection.SetStreamFactory(TripCountingFactory(
            [this](const QString &host, int port, const TRpcTimeouts &timeouts) -> std::unique_ptr<TRpcStream> {
                return std::make_unique<TRecordingStream>(RpcTcpStreamFactory()(host, port, timeouts), calls);
            },
            trips));
        env->call.ServerConnection.Close();
    }
    // The round trips an action takes; `sent` gets the calls it sent.
    int TripsOf(const std::function<void()> &action, QStringList &sent)
    {
        const int before = trips->trips;
        sent = During(action);
        return trips->trips - before;
    }
    QString Db(const QString &sql)
    {
        return QueryOnDatabaseFile(QDir(server->DataFolder())
                                       .filePath(QStringLiteral("accountset-%1.sqlite").arg(env->call.UserDatabaseCode)),
                                   sql);
    }
    // A new sale order of customer 6 from warehouse 1 with three rows of goods 1 (colour/size:
    // quantity 1/1: 2, 1/2: 3, 2/1: 1, each at 10), no field required, no scanning.
    TfrmBaseOrder *NewSaleOrder()
    {
        for (int table : {1, 2})
            for (TModuleFieldClass *f : ctx().Metadata.Fields.TableFields(module(SaleOrder).ModuleNo, table))
                f->RequiredFlag = false;
        TfrmBaseOrder *s = sale ? sale : Show(SaleOrder);
        sale = s;
        if (!s)
            return nullptr;
        s->btnAddClick();
        EditIfBrowsing(*s->dtsMain);
        s->dtsMain->FieldByName(s->MP->CustomerNoField).SetAsString(QStringLiteral("6"));
        s->dtsMain->FieldByName(s->MP->WarehouseNoField).SetAsString(QStringLiteral("1"));
        if (TField *scan = s->dtsMain->FindField(s->MP->NeedScanFlagField))
            scan->SetAsBoolean(false);
        PostIfEditing(*s->dtsMain);
        TClientDataSet &d = *s->dtsDetail;
        for (const auto &[color, size, quantity] : {std::tuple{1, 1, 2}, std::tuple{1, 2, 3}, std::tuple{2, 1, 1}}) {
            d.Append();
            for (const auto &[name, value] : {std::pair{u"GoodsNo", 1}, std::pair{u"ColorNo", color},
                                              std::pair{u"SizeNo", size}, std::pair{u"Quantity", quantity},
                                              std::pair{u"Price", 10}}) {
                EditIfBrowsing(d);
                d.FieldByName(QString::fromUtf16(name)).SetAsString(QString::number(value));
            }
            PostIfEditing(d);
        }
        return s;
    }
    QString StoredRows(const QString &orderNo)
    {
        return Db(QStringLiteral("select group_concat(r, ',') from (select ColorNo || '/' || SizeNo || ':' || "
                                 "Quantity as r from SaleOrderDetail where OrderNo=%1 order by ColorNo, SizeNo)")
                      .arg(orderNo));
    }
    QString Stock(int color, int size)
    {
        return Db(QStringLiteral("select Quantity from Inventory where WarehouseNo=1 and GoodsNo=1 and ColorNo=%1 "
                                 "and SizeNo=%2")
                      .arg(color)
                      .arg(size));
    }
    QString LogLines(const QString &content)
    {
        return Db(QStringLiteral("select count(*) from ServerOperationLog where OperationContent='%1'").arg(content));
    }
    // Another client of the demo account set, logged in as the administrator.
    void OtherClientLogIn(TServerCallContext &other)
    {
        using namespace DataMethodsRig;
        other.CurrentServerAddress = server->Host();
        other.CurrentServerPort = server->Port();
        other.ServerConnection.SetHostName(server->Host());
        other.ServerConnection.SetPort(server->Port());
        bool color = false, size = false, shelf = false;
        ASSERT_EQ(CallServerCheckDatabase(other, SeedSetting(QStringLiteral("DemoAccountSetName")),
                                          SeedSetting(QStringLiteral("DemoAccountSetPassword")), color, size, shelf),
                  QString());
        ASSERT_EQ(CallServerLogIn(other, 1, DataMethodsRig::DemoAdministratorPassword()), QString());
    }

    std::shared_ptr<TTripCount> trips = std::make_shared<TTripCount>();
    TfrmBaseOrder *sale = nullptr;
};

} // namespace

// Saving a new sale order: the credit check's refresh of the customers with the read of the
// server's clock for the stamp, then the order with its log line, then the order read back
// with what filling it asks: 3 round trips, where each call alone made 6. Auditing it: the
// order read back with what filling it asks, then the audit with the order read back, the
// refreshes filling it asks and the menu badges' count behind it, where each call alone made
// 10. The audit changes records the cache holds (the customer's open amount, the goods' stock
// and last sale), which the order read back brings along and so raises the cache's stamps;
// the refreshes sent behind it carry the stamps from before, and the server answered them
// after the read, so those replies answer the refreshes asked with the raised stamps too and
// nothing travels again: 3 round trips at most. What is stored is
// what the calls one by one store, by hand from the seed: the three rows as typed, one log
// line "新增【销售出库单: <number>】", and the audit takes the rows off warehouse 1's stock of
// goods 1 (colour/size 1/1: 68 - 2 = 66, 1/2: 53 - 3 = 50, 2/1: 20 - 1 = 19).
TEST_F(SaveAuditRoundTripsE2E, SavingAnOrderTakesThreeRoundTripsAndAuditingItThree)
{
    const TAllOrderCommands commands;
    LogInCounted();
    ASSERT_TRUE(main && main->Started());
    TfrmBaseOrder *s = NewSaleOrder();
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->dtsDetail->RecordCount(), 3);
    QStringList sent;
    const int saveTrips = TripsOf([&] { s->btnSaveClick(); }, sent);
    ASSERT_FALSE(s->OrderIsInEditing()) << Messages().toStdString();
    const QString number = s->strBasePrivateKeyFieldValue;
    ASSERT_FALSE(number.isEmpty());
    EXPECT_LE(saveTrips, 3) << Text(sent).toStdString();
    EXPECT_EQ(sent.count(QStringLiteral("ServerSaveOperationLog")), 0) << "the line travels with the order";
    EXPECT_EQ(StoredRows(number), QStringLiteral("1/1:2,1/2:3,2/1:1"));
    EXPECT_EQ(LogLines(QStringLiteral("新增【销售出库单: ") + number + QStringLiteral("】")), QStringLiteral("1"));
    EXPECT_EQ(s->dtsMain->FieldByName(s->MP->SumQuantityField).AsString(), QStringLiteral("6"));
    EXPECT_EQ(Stock(1, 1), QStringLiteral("68"));

    const int auditTrips = TripsOf([&] { s->btnAuditClick(); }, sent);
    ASSERT_TRUE(s->dtsMain->FieldByName(s->MP->AuditFlagField).AsBoolean()) << Messages().toStdString();
    EXPECT_LE(auditTrips, 3) << Text(sent).toStdString();
    EXPECT_EQ(sent.count(QStringLiteral("InterfaceAuditOrder")), 1);
    EXPECT_EQ(Stock(1, 1), QStringLiteral("66"));
    EXPECT_EQ(Stock(1, 2), QStringLiteral("50"));
    EXPECT_EQ(Stock(2, 1), QStringLiteral("19"));
    EXPECT_EQ(MenuBadge(QStringLiteral("frmMapSupplyChainManagement")), QStringLiteral("6"))
        << "the new order counted while it waited, taken off by its audit";
    EXPECT_TRUE(s->dtsMain->FieldByName(s->MP->AuditFlagField).AsBoolean());
}

// A save the stand-in refuses writes no log line: the admin's order 2406180001 is edited here
// while another client deletes it, so the server refuses the edit of an order it no longer
// holds; the screen stays in editing and the log holds no "修改" line of that order.
TEST_F(SaveAuditRoundTripsE2E, ASaveTheStandInRefusesWritesNoLogLine)
{
    const TAllOrderCommands commands;
    LogInCounted();
    ASSERT_TRUE(main && main->Started());
    for (int table : {1, 2})
        for (TModuleFieldClass *f : ctx().Metadata.Fields.TableFields(module(SaleOrder).ModuleNo, table))
            f->RequiredFlag = false;
    TfrmBaseOrder *s = Show(SaleOrder);
    ASSERT_NE(s, nullptr);
    s->SwitchPageAndOpenOrderNo(QStringLiteral("2406180001"));
    ASSERT_EQ(s->strBasePrivateKeyFieldValue, QStringLiteral("2406180001"));
    s->btnEditClick();
    ASSERT_TRUE(s->OrderIsInEditing());
    EditIfBrowsing(*s->dtsMain);
    s->dtsMain->FieldByName(QStringLiteral("ContactPerson")).SetAsString(QStringLiteral("refused"));
    PostIfEditing(*s->dtsMain);

    TServerCallContext other;
    OtherClientLogIn(other);
    ASSERT_FALSE(HasFatalFailure());
    qint32 useModule = 0;
    QString usedKey;
    ASSERT_EQ(CallServerDeleteOrder(other, s->MP->ModuleNo, 1, QStringLiteral("2406180001"), useModule, usedKey), 0);

    driver.Messages.clear();
    s->btnSaveClick();
    EXPECT_TRUE(s->OrderIsInEditing()) << "refused: the values stay";
    EXPECT_FALSE(driver.Messages.empty()) << "the refusal is shown";
    EXPECT_EQ(LogLines(QStringLiteral("修改【销售出库单: 2406180001】")), QStringLiteral("0"));
    EXPECT_EQ(Db(QStringLiteral("select count(*) from SaleOrder where ContactPerson='refused'")), QStringLiteral("0"));
}

// A save by another client between two of ours reaches this client through the refresh of
// the second: the other client renames customer 6 ("门店散客") after our first save; our second
// save's credit check refreshes the customers and brings the new name, never a reply kept
// from before the other client's save.
TEST_F(SaveAuditRoundTripsE2E, AnotherClientsSaveBetweenTwoOfOursIsBroughtInByTheRefresh)
{
    const TAllOrderCommands commands;
    LogInCounted();
    ASSERT_TRUE(main && main->Started());
    TfrmBaseOrder *s = NewSaleOrder();
    ASSERT_NE(s, nullptr);
    s->btnSaveClick();
    ASSERT_FALSE(s->OrderIsInEditing()) << Messages().toStdString();
    TBaseDataCache &cache = *BaseFormCacheOf(ctx());
    const int customers = module(QStringLiteral("frmCustomer")).ModuleNo;
    ASSERT_EQ(cache.CachedFieldValue(customers, QStringLiteral("6"), QStringLiteral("CustomerName")),
              QStringLiteral("门店散客"));

    // A day later on the server's clock: the other client's save is stamped after every row
    // this client holds.
    server->Command(QStringLiteral("clock 2024-06-21 10:00:00"));
    TServerCallContext other;
    OtherClientLogIn(other);
    ASSERT_FALSE(HasFatalFailure());
    TClientDataSet row;
    CallInterfaceGetModuleTableData(other, row, customers, QStringLiteral("CustomerNo=6"));
    ASSERT_EQ(row.RecordCount(), 1);
    row.SetLogChanges(false);
    const TPacketVariant loaded(row.Data());
    row.SetLogChanges(true);
    row.Edit();
    row.FieldByName(QStringLiteral("CustomerName")).SetAsString(QStringLiteral("门店散客乙"));
    row.Post();
    QString key = QStringLiteral("6"), otherKey;
    ASSERT_EQ(CallSaveBaseData(other, customers, loaded, row, key, otherKey), 0);

    ASSERT_NE(NewSaleOrder(), nullptr);
    QStringList sent;
    EXPECT_LE(TripsOf([&] { s->btnSaveClick(); }, sent), 3) << Text(sent).toStdString();
    ASSERT_FALSE(s->OrderIsInEditing()) << Messages().toStdString();
    EXPECT_EQ(cache.CachedFieldValue(customers, QStringLiteral("6"), QStringLiteral("CustomerName")),
              QStringLiteral("门店散客乙"));
}
