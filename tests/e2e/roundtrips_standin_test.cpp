// What each of a clerk's actions asks the real stand-in over the real socket, counted by the
// calls the client sends (and the stand-in's own count of calls it ran): the log-in with the
// client's copies of the system tables current, typing detail rows, saving and auditing an
// order. Calls that do not depend on each other's answers travel together, and what the
// client holds current is not asked again; what comes back together equals what the calls
// one by one bring.
#include "foundation/fieldfunctions.h"
#include "foundation/packing.h"
#include "foundation/programclock.h"
#include "metadata/cache/basedatacache.h"
#include "metadata/core/systemdatalist.h"
#include "orders/baseorderform.h"
#include "orders/detailpricing.h"
#include "platform/dataset/clientdataset.h"
#include "platform/rpc/rpcsocketstream.h"
#include "server/accountsetcalls.h"
#include "shell/baseform/baseformservices.h"
#include "tests/e2e/demomainwindow.h"
#include "tests/e2e/recordingstream.h"
#include "tests/e2e/systemdatacopies.h"
#include "tests/orders/ordertesting.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

const QString SaleOrder = QStringLiteral("frmSaleOrder");

class RoundTripsE2E : public TOrderScreenFixture {
protected:
    // A start of the client; with `copiesOf` the system-data files of that folder are the
    // client's copies (as a second start on the same computer finds them).
    void LogIn(const QString &copiesOf = QString())
    {
        for (QPointer<TfrmBaseOrder> &screen : screens)
            delete screen.data();
        screens.clear();
        main.reset();
        auto next = std::make_unique<TShellTestContext>();
        if (!copiesOf.isEmpty())
            CopySystemDataFiles(copiesOf);
        env = std::move(next);
        env->UseCacheDataServices();
        InstallBaseDataServices(env->context);
        RegisterBaseDataScreens(*env->context.FormFactory);
        InstallOrderServices(env->context);
        RegisterOrderScreens(*env->context.FormFactory);
        env->call.ServerConnection.SetStreamFactory(
            [this](const QString &host, int port, const TRpcTimeouts &timeouts) -> std::unique_ptr<TRpcStream> {
                return std::make_unique<TRecordingStream>(RpcTcpStreamFactory()(host, port, timeouts), calls);
            });
        WriteAutoLoginConfig(server->Host(), server->Port(), 1, QStringLiteral("admin"));
        calls.clear();
        Start();
    }
    // The calls an action sends.
    QStringList During(const std::function<void()> &action)
    {
        calls.clear();
        const qint64 before = server->ExecutedCalls();
        action();
        const qint64 ran = server->ExecutedCalls() - before;
        EXPECT_EQ(ran, calls.size()) << "the stand-in ran what the client sent: " << calls.join(u' ').toStdString();
        return calls;
    }
    static QString Text(const QStringList &list) { return list.join(u' '); }

    QStringList calls;
};

} // namespace

// A second start on the same computer: the client's copies of the system tables are current,
// so one call tells it so, no table travels and no file is written; the counter stored at the
// end is the one that call answered. The start asks: the connection test, the hosted-service
// query, the version, whether clients may create account sets, the account-set check, the
// system tables, the account set's module names and captions (2), the employees, the account
// set's information, the employee's rights and operation rights, the company, the server's
// clock, the pending approvals and the recent log's table: 16 calls, where every system table
// in a call of its own made 55.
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
    EXPECT_LE(calls.size(), 16) << Text(calls).toStdString();
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        QFile f(QDir(DataFolders().SystemDataFolder).filePath(it.key()));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << it.key().toStdString();
        EXPECT_EQ(f.readAll(), it.value()) << it.key().toStdString() << " unchanged";
    }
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

TEST_F(RoundTripsE2E, ProbeCalls)
{
    LogIn();
    ASSERT_TRUE(main && main->Started());
    std::printf("LOGIN %s\n", Text(calls).toUtf8().constData());
    TfrmBaseOrder *s = nullptr;
    std::printf("LIST %s\n", Text(During([&] { s = Show(SaleOrder); })).toUtf8().constData());
    for (int table : {1, 2})
        for (TModuleFieldClass *f : ctx().Metadata.Fields.TableFields(s->MP->ModuleNo, table))
            f->RequiredFlag = false;
    std::printf("ONE %s\n", Text(During([&] { s->SwitchPageAndOpenOrderNo(QStringLiteral("2406180001")); })).toUtf8().constData());
    std::printf("NEW %s\n", Text(During([&] {
        s->btnAddClick();
        EditIfBrowsing(*s->dtsMain);
        s->dtsMain->FieldByName(s->MP->CustomerNoField).SetAsString(QStringLiteral("6"));
        s->dtsMain->FieldByName(s->MP->WarehouseNoField).SetAsString(QStringLiteral("1"));
        if (TField *scan = s->dtsMain->FindField(s->MP->NeedScanFlagField)) scan->SetAsBoolean(false);
        PostIfEditing(*s->dtsMain);
    })).toUtf8().constData());
    TClientDataSet &d = *s->dtsDetail;
    for (int i = 0; i < 20; ++i) {
        d.Append();
        for (const auto &[name, value] : {std::pair{u"GoodsNo", 1}, std::pair{u"ColorNo", 1 + i % 2},
                                          std::pair{u"SizeNo", 1 + i % 3}, std::pair{u"Quantity", 1},
                                          std::pair{u"Price", 10}}) {
            EditIfBrowsing(d);
            d.FieldByName(QString::fromUtf16(name)).SetAsString(QString::number(value));
        }
        PostIfEditing(d);
    }
    std::printf("SAVE %s\n", Text(During([&] { s->btnSaveClick(); })).toUtf8().constData());
    std::printf("AUDIT %s\n", Text(During([&] { s->btnAuditClick(); })).toUtf8().constData());
}
