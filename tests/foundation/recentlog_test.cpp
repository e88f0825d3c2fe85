/*
 * Checks TRecentLog against a temporary data folder. Init loads the stored recent-module list from
 * the RecentLog subfolder and keeps only the modules the lookup knows. AddRecentModule reorders
 * that list in memory, and only SaveRecentModuleList writes it. Per-module values and
 * per-module-table values go to two separate ini files. The fixture supplies fake lookup and
 * translate callbacks whose outputs the expectations depend on, and later tests reach the same
 * behaviour through InitRecentLog and the program-wide functions.
 */
#include "foundation/recentlog.h"

#include "foundation/inifunctions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Each test gets its own temporary folder as the software data folder.
class RecentLogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        services.softwareDataFolder = dir.path();
        // Only these numbers count as existing modules, so 5002 in the first test fails this
        // check.
        services.lookup.moduleExists = [](int no) {
            return no == 5001 || no == 3 || no == 7 || no == 8 || no == 9;
        };
        // With these two fakes, module 3 is shown as "30=M3*": image index 3*10, then the name
        // with the appended marker.
        services.lookup.moduleImageIndex = [](int no) { return no * 10; };
        services.lookup.moduleName = [](int no) { return QStringLiteral("M%1").arg(no); };
        services.translate = [](const QString &s) { return s + QStringLiteral("*"); };
    }
    QString moduleValueIni() const
    {
        return dir.filePath(QStringLiteral("RecentLog/RecentLog_ModuleValue.ini"));
    }
    // Declared before log, so log is destroyed while the folder still exists.
    QTemporaryDir dir;
    TRecentLogServices services;
    TRecentLog log;
};

TEST_F(RecentLogTest, InitCreatesFoldersAndDropsUnknownModules)
{
    // The folder is made before the write, unlike the next test, where the write is refused.
    QDir(dir.path()).mkdir(QStringLiteral("RecentLog"));
    // Of the items 5001, abc, 0, 5002 and the trailing empty one, only 5001 survives Init.
    WriteIniString(moduleValueIni(), RecentModuleSection, ModuleNoListKey,
                   QStringLiteral("5001,abc,0,5002,"));
    log.Init(services);
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("RecentLog/RecentSelectedTime"))).isDir());
    EXPECT_EQ(log.ModuleValueIniFileName(), moduleValueIni());
    EXPECT_EQ(log.ModuleFieldValueIniFileName(),
              dir.filePath(QStringLiteral("RecentLog/RecentLog_ModuleFieldValue.ini")));
    EXPECT_EQ(log.RecentModuleList().ToStringList(), QStringList{QStringLiteral("5001")});
}

TEST_F(RecentLogTest, AddRecentModuleMovesToTheFrontWithoutLimit)
{
    WriteIniString(moduleValueIni(), RecentModuleSection, ModuleNoListKey,
                   QString()); // folder missing: refused
    log.Init(services);
    EXPECT_EQ(log.GetLastRecentModule(), QString());
    // Each addition goes to the front, so adding 9, 7, 3 lists them as 3, 7, 9.
    for (int no : {9, 7, 3})
        log.AddRecentModule(no);
    EXPECT_EQ(log.RecentModuleList().ToStringList(), (QStringList{"3", "7", "9"}));
    // A module already in the list moves to the front instead of appearing twice.
    log.AddRecentModule(7);
    EXPECT_EQ(log.RecentModuleList().ToStringList(), (QStringList{"7", "3", "9"}));
    log.AddRecentModule(8);
    EXPECT_EQ(log.RecentModuleList().ToStringList(), (QStringList{"8", "7", "3", "9"}));
    EXPECT_EQ(log.GetLastRecentModule(), QStringLiteral("8"));
    EXPECT_FALSE(QFile::exists(moduleValueIni())); // nothing reaches the file before the save

    // Only now is the list written, as comma-separated numbers in list order.
    log.SaveRecentModuleList();
    EXPECT_EQ(ReadIniString(moduleValueIni(), RecentModuleSection, ModuleNoListKey),
              QStringLiteral("8,7,3,9"));
    // A second instance reading the same folder gets the saved order back.
    TRecentLog again;
    again.Init(services);
    EXPECT_EQ(again.RecentModuleList().ToStringList(), (QStringList{"8", "7", "3", "9"}));
}

TEST_F(RecentLogTest, ValuesPerModuleAndPerModuleTable)
{
    log.Init(services);
    // Field values live in the second ini under a section named module_table, here 2001_1.
    log.WriteModuleFieldRecentValue(2001, 1, QStringLiteral("LastDays"), QStringLiteral("30"));
    EXPECT_EQ(ReadIniString(log.ModuleFieldValueIniFileName(), QStringLiteral("2001_1"),
                            QStringLiteral("LastDays")),
              QStringLiteral("30"));
    EXPECT_EQ(log.ReadModuleFieldRecentValue(2001, 1, QStringLiteral("LastDays")), QStringLiteral("30"));
    // Another table number of the same module is a different section, so nothing is found.
    EXPECT_EQ(log.ReadModuleFieldRecentValue(2001, 2, QStringLiteral("LastDays")), QString());

    // Module values use the module number alone as their section in the first ini.
    log.WriteModuleRecentValue(5001, TypePanelWidthKey, QStringLiteral("200"));
    EXPECT_EQ(ReadIniString(moduleValueIni(), QStringLiteral("5001"), TypePanelWidthKey),
              QStringLiteral("200"));
    EXPECT_EQ(log.ReadModuleRecentValue(5001, TypePanelWidthKey), QStringLiteral("200"));

    // Writing the same setting again leaves the file alone.
    QFile f(moduleValueIni());
    // The marker appended after the first write must still end the file afterwards, showing the
    // unchanged value was not written again.
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write("; marker\n");
    f.close();
    log.WriteModuleRecentValue(5001, TypePanelWidthKey, QStringLiteral("200"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().endsWith("; marker\n"));
}

TEST_F(RecentLogTest, GridFontSize)
{
    log.Init(services);
    // Each case overwrites the stored value before it is read. No value, zero, a negative number
    // and a non-number all yield no size, and the last case leaves 12 stored for module 5001.
    const struct {
        const char *stored;
        std::optional<int> size;
    } cases[] = {
        {nullptr, std::nullopt}, {"0", std::nullopt}, {"-3", std::nullopt}, {"x", std::nullopt}, {"12", 12}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "none");
        if (c.stored)
            log.WriteModuleRecentValue(5001, DBGridFontSizeKey, QString::fromLatin1(c.stored));
        EXPECT_EQ(log.ModuleGridFontSize(5001), c.size);
    }
    // Through the program-wide log.
    InitRecentLog(services);
    // InitRecentLog reads the same folder, so module 5001 still has 12 and the callback receives
    // it. Module 3 has nothing stored, and applied stays 0.
    int applied = 0;
    ApplyModuleGridFontSize([&applied](int size) { applied = size; }, 5001);
    EXPECT_EQ(applied, 12);
    applied = 0;
    ApplyModuleGridFontSize([&applied](int size) { applied = size; }, 3);
    EXPECT_EQ(applied, 0);
}

TEST_F(RecentLogTest, ShowRecentModuleListOpensThePickedModule)
{
    log.Init(services);
    int opened = -1;
    QStringList shown;
    // Returning 1 picks the second shown item; with the list 3, 9 that is module 9.
    services.selectItem = [&shown](const TStringList &items) {
        shown = items.ToStringList();
        return 1;
    };
    services.openModuleForm = [&opened](int no) { opened = no; };
    log.ShowRecentModuleList(services); // an empty list shows nothing
    EXPECT_TRUE(shown.isEmpty());
    log.AddRecentModule(9);
    log.AddRecentModule(3);
    log.ShowRecentModuleList(services);
    // Each item reads as image index = translated name, in list order.
    EXPECT_EQ(shown, (QStringList{"30=M3*", "90=M9*"}));
    EXPECT_EQ(opened, 9);

    opened = -1;
    services.selectItem = [](const TStringList &) { return -1; }; // cancelled
    log.ShowRecentModuleList(services);
    EXPECT_EQ(opened, -1);
}

TEST_F(RecentLogTest, ProgramWideRoutines)
{
    // The program-wide functions act on the log set up here over this test's own folder, so the
    // list holds only 7 after one addition.
    InitRecentLog(services);
    EXPECT_EQ(RecentLogModuleValueIniFileName(), moduleValueIni());
    EXPECT_TRUE(RecentSelectedTimeFolder().endsWith(QStringLiteral("RecentSelectedTime")));
    AddRecentModule(7);
    EXPECT_EQ(GetLastRecentModule(), QStringLiteral("7"));
    EXPECT_EQ(GetRecentModuleList().Count(), 1);
    WriteModuleFieldRecentValue(7, 1, LastSelectedKeyFieldValueKey, QStringLiteral("A-1"));
    // TModuleFieldRef carries module, table and key, and reads the same section the write used.
    EXPECT_EQ(ReadFieldRecentValue(TModuleFieldRef{7, 1, LastSelectedKeyFieldValueKey, {}}),
              QStringLiteral("A-1"));
    WriteModuleRecentValue(7, ContinueEditKey, QStringLiteral("1"));
    EXPECT_EQ(ReadModuleRecentValue(7, ContinueEditKey), QStringLiteral("1"));
}

} // namespace
