/*
 * Tests TColumnWidthStore, which keeps one width row per module number, table number and field
 * name, takes its fields from the "frmModuleField" packet, and persists them to a file. A second
 * group tests the program-wide functions that load a single store through TColumnWidthServices,
 * query it and then save and release it. Each test gets a fresh temporary folder, and a store
 * opened twice in one test reads back what the first copy saved. The checks cover a store that is
 * empty on first use, clamped widths, grid filtering, a changed field layout, damaged files and a
 * save that fails silently.
 */
#include "foundation/columnwidthstore.h"

#include "tests/foundation/testdatasets.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The packet of the system table "frmModuleField" in a given layout.
QByteArray moduleFieldPacket(bool withCaption)
{
    TClientDataSet ds;
    ds.FieldDefs().Add(QStringLiteral("ModuleNo"), TFieldType::Integer);
    ds.FieldDefs().Add(QStringLiteral("TableNo"), TFieldType::Integer);
    ds.FieldDefs().Add(QStringLiteral("FieldName"), TFieldType::WideString, 64);
    // Leaving out FieldCaption lets a test reopen a saved file under a different field layout.
    if (withCaption)
        ds.FieldDefs().Add(QStringLiteral("FieldCaption"), TFieldType::WideString, 64);
    ds.FieldDefs().Add(QStringLiteral("ColumnWidth"), TFieldType::Integer);
    ds.CreateDataSet();
    // This row lives only in the packet, so the new store still has no records.
    appendRows(ds, {{5001, 1, QStringLiteral("GoodsNo")}}); // system rows never become stored widths
    return ds.Data();
}

class ColumnWidthStoreTest : public ::testing::Test {
protected:
    QString file() const { return dir.filePath(ColumnWidthStoreFileName); }
    TColumnWidthStore open(bool withCaption = true) const
    {
        return TColumnWidthStore(file(), moduleFieldPacket(withCaption));
    }
    QTemporaryDir dir;
};

TEST_F(ColumnWidthStoreTest, FirstStartIsEmptyWithTheTablesFields)
{
    TColumnWidthStore store = open();
    EXPECT_EQ(store.Store().RecordCount(), 0);
    EXPECT_TRUE(store.Store().FindField(u"FieldCaption"));
    // The preset 77 shows that a lookup miss leaves the output untouched.
    int width = 77;
    EXPECT_FALSE(store.GetColumnWidth(5001, 1, QStringLiteral("GoodsNo"), width));
    EXPECT_EQ(width, 77);
}

TEST_F(ColumnWidthStoreTest, SetAndGetWidths)
{
    TColumnWidthStore store = open();
    const struct {
        int set, stored;
    } widths[] = {{120, 120}, {0, 1}, {-5, 1}, {80, 80}};
    for (const auto &w : widths) {
        SCOPED_TRACE(w.set);
        store.SetColumnWidth(5001, 1, QStringLiteral("GoodsName"), w.set);
        int width = 0;
        EXPECT_TRUE(store.GetColumnWidth(5001, 1, QStringLiteral("goodsname"), width)); // letter case ignored
        EXPECT_EQ(width, w.stored);
    }
    // All four sets use the same key, so they update one row.
    EXPECT_EQ(store.Store().RecordCount(), 1); // one row per field
    // SetColumnWidth returns true when it updates an existing row and false when it adds one.
    // Table 2 is a new key, so the count rises to 2.
    EXPECT_TRUE(store.SetColumnWidth(5001, 1, QStringLiteral("GoodsName"), 90));
    EXPECT_FALSE(store.SetColumnWidth(5001, 2, QStringLiteral("GoodsName"), 90));
    EXPECT_EQ(store.Store().RecordCount(), 2);
}

TEST_F(ColumnWidthStoreTest, GridColumnsOnlyVisibleRegisteredOnes)
{
    TModuleLookup lookup;
    // The lookup registers only Qty and Price. Of the three grid columns, only Qty is visible and
    // registered: Price is hidden and Calc is unknown.
    lookup.moduleFields = [](int moduleNo, int tableNo) {
        return std::vector<TModuleFieldRef>{{moduleNo, tableNo, QStringLiteral("Qty"), {}},
                                            {moduleNo, tableNo, QStringLiteral("Price"), {}}};
    };
    TColumnWidthStore store = open();
    store.SaveGridColumnWidths(6001, 2,
                               {{QStringLiteral("Qty"), true, 60},
                                {QStringLiteral("Price"), false, 70},
                                {QStringLiteral("Calc"), true, 80}},
                               lookup);
    int width = 0;
    EXPECT_TRUE(store.GetColumnWidth(6001, 2, QStringLiteral("Qty"), width));
    EXPECT_EQ(width, 60);
    EXPECT_FALSE(store.GetColumnWidth(6001, 2, QStringLiteral("Price"), width));
    EXPECT_FALSE(store.GetColumnWidth(6001, 2, QStringLiteral("Calc"), width));
}

TEST_F(ColumnWidthStoreTest, SurvivesARestartAndALayoutChange)
{
    {
        TColumnWidthStore store = open(true);
        store.SetColumnWidth(5001, 1, QStringLiteral("GoodsName"), 150);
        // The store goes out of scope before the reopen, so the width must come from the saved
        // file.
        ASSERT_TRUE(store.Save());
    }
    // The table lost its caption column since: the file still loads and keeps the widths.
    TColumnWidthStore store = open(false);
    EXPECT_FALSE(store.Store().FindField(u"FieldCaption"));
    int width = 0;
    EXPECT_TRUE(store.GetColumnWidth(5001, 1, QStringLiteral("GoodsName"), width));
    EXPECT_EQ(width, 150);
    // No temporary file is left beside the store.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{ColumnWidthStoreFileName});
}

TEST_F(ColumnWidthStoreTest, DamagedFileStartsAnEmptyStore)
{
    const struct {
        const char *name;
        QByteArray bytes;
    } damaged[] = {{"garbage", QByteArray("not a packet at all")},
                   {"empty", QByteArray()},
                   {"truncated", moduleFieldPacket(true).left(20)}};
    for (const auto &d : damaged) {
        SCOPED_TRACE(d.name);
        // Each damaged image overwrites the store file before a fresh open.
        QFile f(file());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(d.bytes);
        f.close();
        TColumnWidthStore store = open();
        EXPECT_EQ(store.Store().RecordCount(), 0);
        store.SetColumnWidth(1, 1, QStringLiteral("A"), 10); // and it works
        EXPECT_TRUE(store.Save());
    }
}

TEST_F(ColumnWidthStoreTest, ProgramWideStoreAndAFailedSave)
{
    TColumnWidthServices services;
    services.softwareDataFolder = dir.path();
    // Only the "frmModuleField" code yields a packet, and every other code gets an empty one.
    services.getSystemData = [](const QString &code) {
        return code == QLatin1String("frmModuleField") ? moduleFieldPacket(true) : QByteArray();
    };
    ASSERT_TRUE(LoadColumnWidths(services));
    const TModuleFieldRef goods{5001, 1, QStringLiteral("GoodsName"), {}};
    // The key is new, so the set adds a row and returns false.
    EXPECT_FALSE(SetColumnWidth(goods, 111));
    int width = 0;
    EXPECT_TRUE(GetColumnWidth(goods, width));
    EXPECT_EQ(width, 111);
    EXPECT_TRUE(LocateColumnWidth(5001, 1, QStringLiteral("GOODSNAME")));
    std::vector<TGridColumnInfo> grid{{QStringLiteral("GoodsName"), true, 5}};
    SaveGridColumnWidths(5001, 1, nullptr); // no grid: nothing
    // Saving writes the store to the folder and releases it, so the accessor is then empty and
    // lookups fail.
    SaveColumnWidths();
    EXPECT_FALSE(ColumnWidthStore());
    EXPECT_FALSE(GetColumnWidth(goods, width)); // no store: nothing found

    // The next run saves into a folder that is gone: no message, no file, the last save stays.
    ASSERT_TRUE(LoadColumnWidths(services));
    SetColumnWidth(goods, 222);
    // The accessor hands back the owning pointer, so assigning to it discards the store holding
    // 222 and puts in one whose file lies in a missing folder.
    ColumnWidthStore() =
        std::make_unique<TColumnWidthStore>(dir.filePath(QStringLiteral("gone/x")), QByteArray());
    SetColumnWidth(goods, 333);
    SaveColumnWidths();
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("gone/x"))));
    // The reload reads the file from the first save, so the width is 111 and not 333.
    ASSERT_TRUE(LoadColumnWidths(services));
    EXPECT_TRUE(GetColumnWidth(goods, width));
    EXPECT_EQ(width, 111);
    // Releases the program-wide store so that no state outlives the test.
    SaveColumnWidths();
}

} // namespace
