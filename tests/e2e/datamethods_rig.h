#pragma once
// The rig of the data-method tests: the real stand-in server started on its own demo
// account set, and a client context logged in to it through the real proxy and wrappers,
// with the client's own module metadata built from the system tables the server sent.
// The demo's name and password are the seed's settings, read from the seed files as the
// server reads them.
#include "metadata/core/datasettable.h"
#include "metadata/core/modulemetadata.h"
#include "metadata/core/systemdatalist.h"
#include "metadata/metadatabootstrap.h"
#include "metadata/systemdatacache.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/packet/packetreader.h"
#include "server/accountsetcalls.h"
#include "server/basedatacalls.h"
#include "server/moduledatacalls.h"
#include "server/servercall.h"
#include "tests/server/callrig.h"
#include "tests/support/appserverprocess.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <memory>

namespace DataMethodsRig {

inline QString SeedFolder()
{
    return QDir(qEnvironmentVariable("TESMORA_SOURCE_DIR")).filePath(QStringLiteral("appserver/seed/data"));
}

// The rows of a seed table file as column name → text ("\N" stays as it is).
inline std::vector<QMap<QString, QString>> SeedRows(const QString &table)
{
    std::vector<QMap<QString, QString>> rows;
    QFile file(SeedFolder() + u'/' + table + QStringLiteral(".tsv"));
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read the seed table " << table.toStdString();
        return rows;
    }
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    const QStringList columns = lines.value(0).split(u'\t');
    for (int i = 1; i < lines.size(); ++i) {
        const QStringList cells = lines[i].split(u'\t');
        QMap<QString, QString> row;
        for (int c = 0; c < columns.size(); ++c)
            row.insert(columns[c], cells.value(c));
        rows.push_back(row);
    }
    return rows;
}

inline QString SeedSetting(const QString &code)
{
    for (const auto &row : SeedRows(QStringLiteral("StandInSetting"))) {
        if (row.value(QStringLiteral("SettingCode")) == code)
            return row.value(QStringLiteral("SettingValue"));
    }
    ADD_FAILURE() << "the seed has no setting " << code.toStdString();
    return {};
}

// The demo administrator's password (README: "0001 | 系统管理员" / "admin").
inline QString DemoAdministratorPassword()
{
    return QStringLiteral("admin");
}

// A demo employee's password (README): 0001 "admin", 0002 "8888", the others "1234".
inline QString DemoPassword(int employeeNo)
{
    return employeeNo == 1 ? DemoAdministratorPassword()
                           : employeeNo == 2 ? QStringLiteral("8888") : QStringLiteral("1234");
}

class TDemoClient {
public:
    explicit TDemoClient(const QStringList &serverArguments = {}) : server(serverArguments)
    {
        context.Ui = &ui;
        context.CurrentServerAddress = server.Host();
        context.CurrentServerPort = server.Port();
        context.ServerConnection.SetHostName(server.Host());
        context.ServerConnection.SetPort(server.Port());
    }

    // Opens the demo account set and builds the client's metadata from the server's tables.
    void Open()
    {
        ASSERT_GT(server.Port(), 0);
        bool color = false, size = false, shelf = false;
        ASSERT_EQ(CallServerCheckDatabase(context, SeedSetting(QStringLiteral("DemoAccountSetName")),
                                          SeedSetting(QStringLiteral("DemoAccountSetPassword")), color, size, shelf),
                  QString());
        ASSERT_GT(context.UserDatabaseCode, 0);
        // The administrator logs in as the client does: the server then serves the connection.
        ASSERT_EQ(CallServerLogIn(context, 1, DemoAdministratorPassword()), QString());
        // The language columns come first, as the start-up reads the language table before
        // the metadata: the name fields get their per-language variants from them.
        const TMetaTable languages = SystemTable(QStringLiteral("frmSystemLanguage"));
        for (int c = 0; c < languages.columnCount(); ++c)
            md.Languages.ColumnNames << languages.column(c).name;
        md.Languages.Captions = md.Languages.ColumnNames;
        systemData = std::make_unique<TSystemDataCache>(local.path() + QStringLiteral("/SystemData/"));
        QDir().mkpath(local.path() + QStringLiteral("/SystemData/"));
        systemData->UseServer(context);
        InitModules(md, *systemData, context);
        ASSERT_GT(md.Modules.Count(), 100);
        ASSERT_GT(context.NetworkConnectionErrorHintNo, 0);
        ASSERT_EQ(context.CurrentEmployeeNo, 1);
    }

    // A system table as the server hands it out, found by its place in the list both sides
    // build from the module table.
    TMetaTable SystemTable(const QString &code)
    {
        qint32 count = 0;
        TPacketVariant modules;
        CallInterfaceGetSystemDataByIndex(context, 0, count, modules);
        if (!modules)
            return {};
        TModuleRegistry registry;
        registry.LoadFromRows(MetaTableFromPacket(*modules));
        const int index = int(BuildSystemDataCodeList(registry).indexOf(code));
        count = 0;
        TPacketVariant table;
        CallInterfaceGetSystemDataByIndex(context, index, count, table);
        return table ? MetaTableFromPacket(*table) : TMetaTable();
    }

    int ModuleNo(const QString &code) const
    {
        const int no = md.Modules.GetModuleNoByCode(code);
        EXPECT_GT(no, 0) << code.toStdString();
        return no;
    }
    const TModuleClass &Module(const QString &code) const { return *md.Modules.GetModuleByNo(ModuleNo(code)); }
    int Hint(const QString &code) const
    {
        const int no = GetInterfaceHintNo(context, code);
        EXPECT_GT(no, 0) << code.toStdString();
        return no;
    }

    // The rows of a module's main table for a condition (the cache's full load).
    std::unique_ptr<TClientDataSet> Table(const QString &moduleCode, const QString &where = QString())
    {
        auto ds = std::make_unique<TClientDataSet>();
        CallInterfaceGetModuleTableData(context, *ds, ModuleNo(moduleCode), where);
        EXPECT_TRUE(ds->Active()) << moduleCode.toStdString() << " " << where.toStdString();
        return ds;
    }
    // The packet of one record as loaded (for a save's original data).
    TPacketVariant Record(const QString &moduleCode, const QString &where, TClientDataSet &edited)
    {
        CallInterfaceGetModuleTableData(context, edited, ModuleNo(moduleCode), where);
        EXPECT_EQ(edited.RecordCount(), 1) << where.toStdString();
        return TPacketVariant(edited.Data());
    }

    // Stops the server clock at "YYYY-MM-DD HH:MM:SS".
    void ClockAt(const QString &stamp) { server.Command(QStringLiteral("clock ") + stamp); }

    TServerMethodsBaseClient &Proxy() { return GetServerMethods(context); }

    TAppServerProcess server;
    QTemporaryDir local;
    TRecordingUi ui;
    TServerCallContext context;
    TModuleMetadata md;
    std::unique_ptr<TSystemDataCache> systemData;
};

// A suite whose tests share one demo client: the stand-in started and the account set opened
// with the administrator logged in once for the suite; a test is skipped when that failed, and
// starts with no boxes recorded.
class TDemoClientSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        client = new TDemoClient;
        client->Open();
    }
    static void TearDownTestSuite()
    {
        delete client;
        client = nullptr;
    }
    void SetUp() override
    {
        if (!client || !client->context.UserDatabaseCode)
            GTEST_SKIP() << "the demo account set did not open";
        client->ui.boxes.clear();
    }

    static inline TDemoClient *client = nullptr;
};

// The values of one column over a dataset's rows, as texts, in row order.
inline QStringList Column(TClientDataSet &ds, const QString &name)
{
    QStringList values;
    if (!ds.Active())
        return values;
    for (ds.First(); !ds.Eof(); ds.Next())
        values << ds.FieldByName(name).AsString();
    return values;
}

} // namespace DataMethodsRig
