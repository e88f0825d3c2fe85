#include "metadata/core/datasettable.h"
#include "metadata/datafolders.h"
#include "metadata/metadatabootstrap.h"
#include "metadata/metadataui.h"
#include "metadata/systemdatacache.h"
#include "platform/dataset/clientdataset.h"
#include "tests/metadata/metadatafixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <functional>
#include <unistd.h>

namespace {

struct TColumnSpec {
    const char *name;
    TFieldType type;
};

QByteArray makePacket(std::initializer_list<TColumnSpec> columns, std::initializer_list<QVariantList> rows)
{
    TClientDataSet ds;
    for (const TColumnSpec &c : columns)
        ds.FieldDefs().Add(QString::fromLatin1(c.name), c.type, c.type == TFieldType::WideString ? 100 : 0);
    ds.CreateDataSet();
    for (const QVariantList &row : rows) {
        ds.Append();
        int i = 0;
        for (const TColumnSpec &c : columns)
            ds.SetFieldValue(QString::fromLatin1(c.name), row.value(i++));
        ds.Post();
    }
    return ds.Data();
}

// Each table with a "Source" column saying where the copy came from.
QByteArray sourcePacket(const QString &source)
{
    return makePacket({{"Source", TFieldType::WideString}}, {{source}});
}

QString sourceOf(const TPacketVariant &packet)
{
    if (!packet)
        return QStringLiteral("<null>");
    const TMetaTable t = MetaTableFromPacket(*packet);
    return t.rowCount() ? t.record(0).textValue(u"Source") : QString();
}

class TRecordingUi final : public TMetadataUi {
public:
    void ShowSystemMessage(const QString &text) override { messages << text; }
    void ProgressStart(const QString &, int) override {}
    void ProgressStep(const QString &) override {}
    void ProgressEnd() override {}
    QStringList messages;
};

// A stand-in for the server's side of the index protocol: every table under one edit
// counter; listed indexes can be made to fail as an unreachable server does.
struct TFakeServer {
    qint32 editCount = 0;
    QStringList codes; // the index list the server builds
    QSet<int> failing;
    bool editCountFails = false;
    QList<qint32> countersSent;
    bool listFails = false; // both attempts of the call for every table fail
    int indexCalls = 0;
    int listCalls = 0;
    int editCountCalls = 0;

    // Every index in one call, as the one-by-one calls answer each.
    bool fetchList(const QList<int> &indexes, qint32 &count, std::vector<TPacketVariant> &tables)
    {
        ++listCalls;
        countersSent << count;
        if (listFails)
            return false;
        if (count != editCount)
            for (const int index : indexes) {
                qint32 one = count;
                TPacketVariant packet;
                fetch(index, one, packet);
                --indexCalls;
                countersSent.removeLast();
                tables.push_back(packet);
            }
        count = editCount;
        return true;
    }

    void fetch(int index, qint32 &count, TPacketVariant &packet)
    {
        ++indexCalls;
        countersSent << count;
        if (failing.contains(index))
            return; // both attempts failed: counter unchanged, no packet
        count = editCount;
        const QString code = codes.value(index);
        packet = code == u"frmModule" ? modulePacket() : sourcePacket(QStringLiteral("server:") + code);
    }
    static QByteArray modulePacket()
    {
        return makePacket({{"ModuleNo", TFieldType::Integer},
                           {"ModuleCode", TFieldType::WideString},
                           {"ModuleTypeCode", TFieldType::WideString},
                           {"Source", TFieldType::WideString}},
                          {{5, "frmFieldUseType", "BaseData", "server:frmModule"},
                           {6, "frmTimeUnit", "BaseData", "server:frmModule"},
                           {20001, "frmGoods", "BaseData", "server:frmModule"}});
    }
};

class SystemDataTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // A fresh folder each time, so the cases of a table start from nothing.
        folder = dir.path() + QStringLiteral("/start%1/SystemData/").arg(++starts);
        QDir().mkpath(folder);
        server.codes = {"frmModule", "frmModuleSQL", "frmModuleField", "frmOrderModuleFieldTemplate",
                        "frmReportModuleFieldTemplate", "frmFieldUseType", "frmTimeUnit"};
        for (const QString &code : server.codes)
            writeLocal(code, sourcePacket(QStringLiteral("local:") + code));
        // The local module table lists the same system base-data modules.
        QByteArray modules = TFakeServer::modulePacket();
        writeLocal(QStringLiteral("frmModule"), modules);
    }
    void writeLocal(const QString &code, const QByteArray &packet)
    {
        TClientDataSet ds;
        ds.SetData(packet);
        ds.SaveToFile(folder + code + QStringLiteral(".dataset"));
    }
    QString fileSource(const QString &code)
    {
        TClientDataSet ds;
        ds.LoadFromFile(folder + code + QStringLiteral(".dataset"));
        return MetaTableFromPacket(ds.Data()).record(0).textValue(u"Source");
    }
    void writeIniCount(const QString &value)
    {
        QFile f(folder + QStringLiteral("SystemDataConfig.ini"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[SystemData]\r\nEditCount=" + value.toUtf8() + "\r\n");
    }
    // One start: the metadata build, then the end of the start-up storing the counter.
    bool runStart(bool batched = false)
    {
        TSystemDataCache sd(folder);
        TSystemDataCache::TFetchByIndexList byList;
        if (batched)
            byList = [this](const QList<int> &indexes, qint32 &c, std::vector<TPacketVariant> &tables) {
                return server.fetchList(indexes, c, tables);
            };
        sd.SetFetchers([this](int i, qint32 &c, TPacketVariant &p) { server.fetch(i, c, p); },
                       [this] {
                           ++server.editCountCalls;
                           return server.editCountFails ? 0 : server.editCount;
                       },
                       byList);
        sd.SetUi(&ui);
        TModuleMetadata md;
        BuildModuleMetadata(md, sd);
        listed = sd.Count();
        return sd.StoreServerEditCount();
    }
    QTemporaryDir dir;
    int starts = 0;
    QString folder;
    TFakeServer server;
    TRecordingUi ui;
    int listed = 0;
};

TEST_F(SystemDataTest, EditCounterCases)
{
    struct TCase {
        const char *name;
        const char *stored; // ini value, nullptr: no ini file
        qint32 serverCount;
        std::vector<int> failing;
        bool editCountFails;
        bool stores;          // StoreServerEditCount's answer
        qint32 iniAfter;
        const char *filesFrom; // "local" or "server"
    } cases[] = {
        {"same counter", "7", 7, {}, false, true, 7, "local"},
        {"new counter", "7", 8, {}, false, true, 8, "server"},
        {"a failed table keeps the counter", "7", 8, {5}, false, false, 7, "server"},
        {"an unanswered counter keeps the stored one", "7", 8, {}, true, false, 7, "server"},
        {"first start without ini", nullptr, 3, {}, false, true, 3, "server"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        if (c.stored)
            writeIniCount(QString::fromLatin1(c.stored));
        server.editCount = c.serverCount;
        server.failing = QSet<int>(c.failing.begin(), c.failing.end());
        server.editCountFails = c.editCountFails;
        server.countersSent.clear();

        EXPECT_EQ(runStart(), c.stores);
        EXPECT_EQ(listed, 7); // five metadata tables, then the two system base-data modules
        // Every request of the start carries the stored counter (0 without an ini file).
        for (qint32 sent : server.countersSent)
            EXPECT_EQ(sent, c.stored ? QString::fromLatin1(c.stored).toInt() : 0);
        TSystemDataCache reader(folder);
        EXPECT_EQ(reader.ReadSystemDataEditCount(), c.iniAfter);
        for (int i = 1; i < server.codes.size(); ++i) {
            const QString code = server.codes[i];
            const bool failed = server.failing.contains(i);
            const QString expected =
                QString::fromLatin1(failed ? "local" : c.filesFrom) + u':' + code;
            EXPECT_EQ(fileSource(code), expected) << code.toStdString();
        }
        // The next start after a failed one fetches again and then stores the counter.
        if (!c.stores && c.stored) {
            server.failing.clear();
            server.editCountFails = false;
            server.countersSent.clear();
            EXPECT_TRUE(runStart());
            EXPECT_EQ(TSystemDataCache(folder).ReadSystemDataEditCount(), c.serverCount);
            EXPECT_EQ(fileSource(server.codes[5]), QStringLiteral("server:") + server.codes[5]);
        }
    }
}

// Where the server takes every table in one call: its counter is asked once (the second
// round of the metadata build knows the files current), the tables that changed come
// together, and they are stored as the one-by-one calls store them.
TEST_F(SystemDataTest, EveryTableIsAskedInOneCall)
{
    struct TCase {
        const char *name;
        const char *stored; // ini value, nullptr: no ini file
        qint32 serverCount;
        bool listFails;
        int listCalls;      // calls for every table over the start
        int editCountCalls; // calls for the counter alone at the end of the start
        bool stores;
        qint32 iniAfter;
        const char *filesFrom;
    } cases[] = {
        {"same counter", "7", 7, false, 1, 0, true, 7, "local"},
        // The five metadata tables, then the seven once the modules are known.
        {"new counter", "7", 8, false, 2, 0, true, 8, "server"},
        {"first start without ini", nullptr, 3, false, 2, 0, true, 3, "server"},
        // Unanswered: the files are used and the counter stays; the end asks the counter.
        {"an unanswered call keeps the stored counter", "7", 8, true, 2, 1, false, 7, "local"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        if (c.stored)
            writeIniCount(QString::fromLatin1(c.stored));
        server.editCount = c.serverCount;
        server.listFails = c.listFails;

        EXPECT_EQ(runStart(true), c.stores);
        EXPECT_EQ(listed, 7);
        EXPECT_EQ(server.indexCalls, 0) << "no table asked alone";
        EXPECT_EQ(server.listCalls, c.listCalls);
        EXPECT_EQ(server.editCountCalls, c.editCountCalls);
        for (qint32 sent : server.countersSent)
            EXPECT_EQ(sent, c.stored ? QString::fromLatin1(c.stored).toInt() : 0);
        EXPECT_EQ(TSystemDataCache(folder).ReadSystemDataEditCount(), c.iniAfter);
        for (int i = 1; i < server.codes.size(); ++i)
            EXPECT_EQ(fileSource(server.codes[i]), QString::fromLatin1(c.filesFrom) + u':' + server.codes[i])
                << server.codes[i].toStdString();
        server = TFakeServer();
    }
}

TEST_F(SystemDataTest, ReadingTablesAndNumberCodeLists)
{
    server.editCount = 1;
    writeIniCount(QStringLiteral("1")); // the local files are current
    writeLocal(QStringLiteral("frmModuleMapDetail"),
               makePacket({{"ModuleNo", TFieldType::Integer}, {"SubModuleNo", TFieldType::Integer}}, {}));
    TSystemDataCache sd(folder);
    sd.SetFetchers([this](int i, qint32 &c, TPacketVariant &p) { server.fetch(i, c, p); }, [] { return 1; });
    sd.SetUi(&ui);
    // The use-type table has both columns, the time-unit table only one.
    writeLocal(QStringLiteral("frmFieldUseType"),
               makePacket({{"FieldUseTypeNo", TFieldType::Integer}, {"FieldUseTypeCode", TFieldType::WideString}},
                          {{1, "PrimaryKey"}, {2, "Quantity"}}));
    writeLocal(QStringLiteral("frmTimeUnit"), makePacket({{"TimeUnitNo", TFieldType::Integer}}, {{1}}));
    TModuleMetadata md;
    BuildModuleMetadata(md, sd);
    EXPECT_EQ(md.CodeLists.GetFieldUseTypeNo(u"Quantity"), 2);
    EXPECT_EQ(md.CodeLists.GetFieldUseTypeCode(1), u"PrimaryKey");
    EXPECT_EQ(md.CodeLists.TimeUnitList.Count(), 0);

    // A table that is not listed is read from its file; a missing file says so.
    writeLocal(QStringLiteral("frmApplicationType"), sourcePacket(QStringLiteral("local:frmApplicationType")));
    EXPECT_EQ(sourceOf(sd.GetSystemData(QStringLiteral("frmApplicationType"))), u"local:frmApplicationType");
    EXPECT_TRUE(ui.messages.isEmpty());
    EXPECT_FALSE(sd.GetSystemData(QStringLiteral("frmNoSuchTable")).has_value());
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_TRUE(ui.messages[0].startsWith(QStringLiteral("安装包不正确。\r\n")));

    // A listed table that failed to load answers Null without reading its file.
    server.failing = {2};
    TSystemDataCache failing(folder);
    failing.SetFetchers([this](int i, qint32 &c, TPacketVariant &p) {
        server.fetch(i, c, p);
        if (server.failing.contains(i))
            c = -1; // a new counter without a table: the entry cannot be stored
    }, [] { return 1; });
    QFile::remove(folder + QStringLiteral("frmModuleField.dataset"));
    TModuleMetadata md2;
    BuildModuleMetadata(md2, failing);
    const int before = int(ui.messages.size());
    EXPECT_FALSE(failing.GetSystemData(QStringLiteral("frmModuleField")).has_value());
    EXPECT_EQ(ui.messages.size(), before);
}

// The tree beside the program serves only a user who can write its Config.ini; a shared
// installation whose Config.ini belongs to another user sends this one to his own folder.
TEST(DataFolders, BesideTheExecutableOnlyWhenItsConfigIniCanBeWritten)
{
    QTemporaryDir exe;
    const TDataFolders beside = ComputeDataFolders(exe.path(), true, QString(), QString());
    const QString ini = beside.ConfigIniFileName;
    const struct {
        const char *what;
        std::function<void()> make;
        bool usable;
    } cases[] = {
        {"nothing there yet", [] {}, true},
        {"the tree without a Config.ini", [&] { CreateDataFolders(beside); }, true},
        {"a Config.ini that opens", [&] {
             CreateDataFolders(beside);
             QFile f(ini);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
         }, true},
        {"a folder in place of the file", [&] { QDir().mkpath(ini); }, false},
        {"a link to nowhere", [&] {
             CreateDataFolders(beside);
             QFile::link(exe.path() + QStringLiteral("/gone/Config.ini"), ini);
         }, false},
        {"a file in place of the tree", [&] {
             QFile f(beside.SoftwareFolder.chopped(1));
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
         }, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QDir(beside.SoftwareFolder).removeRecursively();
        QFile::remove(beside.SoftwareFolder.chopped(1));
        c.make();
        EXPECT_EQ(CanUseDataFolderBeside(exe.path()), c.usable);
    }
    // Another user's file (mode 0600, not ours): only a user who is not root is refused by it.
    QFile::remove(beside.SoftwareFolder.chopped(1));
    CreateDataFolders(beside);
    {
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QFile::setPermissions(ini, QFileDevice::ReadOther);
    if (::geteuid() != 0)
        EXPECT_FALSE(CanUseDataFolderBeside(exe.path()));
}

TEST(DataFolders, BesideTheExecutableOrUnderTheDataHome)
{
    struct TCase {
        bool writable;
        const char *dataHome, *expected;
    } cases[] = {
        {true, "/xdg", "/opt/tesmora/TesmoraSystem/"},
        {false, "/xdg", "/xdg/TesmoraSystem/"},
        {false, "", "/home/u/.local/share/TesmoraSystem/"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.expected);
        const TDataFolders f =
            ComputeDataFolders(QStringLiteral("/opt/tesmora"), c.writable, QString::fromLatin1(c.dataHome), QStringLiteral("/home/u"));
        EXPECT_EQ(f.ExeFolder, u"/opt/tesmora/");
        EXPECT_EQ(f.SoftwareFolder, QString::fromLatin1(c.expected));
        EXPECT_EQ(f.SystemDataFolder, f.SoftwareFolder + QStringLiteral("SystemData/"));
        EXPECT_EQ(f.ConfigIniFileName, f.SoftwareFolder + QStringLiteral("SoftwareData/Config.ini"));
        EXPECT_EQ(f.DataBackupFolder, f.SoftwareFolder + QStringLiteral("DataBackup/"));
    }
    QTemporaryDir home;
    const TDataFolders f = ComputeDataFolders(home.path() + QStringLiteral("/bin"), false,
                                              home.path() + QStringLiteral("/share"), home.path());
    CreateDataFolders(f);
    CreateDataFolders(f); // existing folders are left as they are
    for (const QString &folder : {f.SoftwareFolder, f.SystemDataFolder, f.SoftwareDataFolder, f.DataBackupFolder})
        EXPECT_TRUE(QDir(folder).exists()) << folder.toStdString();
}

} // namespace
