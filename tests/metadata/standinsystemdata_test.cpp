// The client's system data and metadata build against the real stand-in server over a real
// socket, serving the metadata test account set: a start after a server upgrade fetches
// and stores every listed table and then the counter; the next start uses its files; and
// the metadata the client builds from the fetched tables is the one the stand-in derives
// from its own.
#include "metadata/core/metadatabuilder.h"
#include "metadata/metadatabootstrap.h"
#include "platform/dataset/clientdataset.h"
#include "server/servercallcontext.h"
#include "tests/metadata/metadatafixture.h"
#include "tests/support/appserverprocess.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace MetadataFixture;

namespace {

struct TClient {
    TServerCallContext context;
    explicit TClient(const TAppServerProcess &server)
    {
        context.CurrentServerAddress = server.Host();
        context.CurrentServerPort = server.Port();
        context.ServerConnection.SetHostName(server.Host());
        context.ServerConnection.SetPort(server.Port());
    }
};

// Every statement of every module table, in registry order.
QString allStatements(const TModuleMetadata &md)
{
    QString out;
    for (int i = 0; i < md.SQLs.Count(); ++i) {
        const TModuleSQLClass &e = *md.SQLs.At(i);
        out += QStringLiteral("%1,%2\n%3\n%4\n%5\n")
                   .arg(e.ModuleNo)
                   .arg(e.TableNo)
                   .arg(e.SQLStatement, e.NullRefFieldSQLStatement, e.RefFieldSQLStatement);
    }
    return out;
}

TEST(StandInSystemData, UpgradeThenCurrentFilesAndTheSameMetadata)
{
    TAppServerProcess server({QStringLiteral("--system-data"), fixtureFolder()});
    ASSERT_GT(server.Port(), 0);
    TClient client(server);
    QTemporaryDir local;
    const QString folder = local.path() + QStringLiteral("/SystemData/");
    QDir().mkpath(folder);
    {
        QFile ini(folder + QStringLiteral("SystemDataConfig.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[SystemData]\r\nEditCount=7\r\n");
    }
    // The map table is not one of the listed tables: it ships as a file.
    {
        TSystemDataCache shipped(folder);
        TClientDataSet map;
        map.FieldDefs().Add(QStringLiteral("ModuleNo"), TFieldType::Integer);
        map.FieldDefs().Add(QStringLiteral("SubModuleNo"), TFieldType::Integer);
        map.CreateDataSet();
        map.SaveToFile(shipped.GetSystemDataFileName(QStringLiteral("frmModuleMapDetail")));
    }

    TModuleMetadata md;
    TSystemDataCache sd(folder);
    sd.UseServer(client.context);
    BuildModuleMetadata(md, sd);
    ASSERT_GT(sd.Count(), 5);
    QStringList stored;
    for (int i = 0; i < sd.Count(); ++i) {
        const QString file = sd.GetSystemDataFileName(sd.Entry(i).ModuleCode);
        EXPECT_TRUE(QFileInfo::exists(file)) << file.toStdString();
        EXPECT_EQ(sd.Entry(i).StoredEditCount.value_or(-1), 8) << sd.Entry(i).ModuleCode.toStdString();
        stored << file;
    }
    EXPECT_TRUE(sd.StoreServerEditCount());
    EXPECT_EQ(sd.ReadSystemDataEditCount(), 8);

    // The client's metadata from the fetched tables equals the stand-in's way of building
    // it from the tables themselves (the map table aside, which is empty here).
    TModuleMetadata direct;
    BuildModuleMetadataFromTables(direct, [](const QString &code) {
        return code == u"frmModuleMapDetail" ? TMetaTable() : fixtureTable(code);
    });
    EXPECT_EQ(allStatements(md).toStdString(), allStatements(direct).toStdString());
    EXPECT_EQ(md.Fields.Count(), direct.Fields.Count());
    EXPECT_GT(md.Fields.Count(), 300);

    // The next start finds its files current: nothing is rewritten.
    QList<QDateTime> before;
    for (const QString &file : stored)
        before << QFileInfo(file).lastModified();
    TModuleMetadata again;
    TSystemDataCache next(folder);
    next.UseServer(client.context);
    BuildModuleMetadata(again, next);
    for (int i = 0; i < next.Count(); ++i)
        EXPECT_FALSE(next.Entry(i).StoredEditCount.has_value()) << next.Entry(i).ModuleCode.toStdString();
    for (int i = 0; i < stored.size(); ++i)
        EXPECT_EQ(QFileInfo(stored[i]).lastModified(), before[i]) << stored[i].toStdString();
    EXPECT_TRUE(next.StoreServerEditCount());
    EXPECT_EQ(allStatements(again), allStatements(md));
}

} // namespace
