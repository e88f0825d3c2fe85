// The shipped system-data files written from the seed: the list of tables in server index
// order, one readable data packet per table under its module's condition, and the edit
// counter beside them.
#include "appserver/seed/systemdatawriter.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

const TSeedSet &Seed()
{
    static const TSeedSet seed = TSeedSet::Load(SeedDataFolder(qEnvironmentVariable("TESMORA_SOURCE_DIR")));
    return seed;
}

TEST(SeedSystemData, ListsTheMetadataTablesFirstThenTheSystemBaseDataModules)
{
    const TSystemDataWriter writer(Seed());
    const QStringList &codes = writer.ModuleCodes();
    ASSERT_GT(codes.size(), 20);
    EXPECT_EQ(codes.mid(0, 5), (QStringList{"frmModule", "frmModuleSQL", "frmModuleField",
                                             "frmOrderModuleFieldTemplate", "frmReportModuleFieldTemplate"}));
    for (const char *code : {"frmApplicationType", "frmSystemLanguage", "frmInterfaceHint", "frmFieldDataType",
                             "frmFieldUseType", "frmControlType", "frmOperatorType", "frmProductType",
                             "frmMaterialSourceType", "frmTimeUnit", "frmModuleMapDetail", "frmOperation",
                             "frmTaxIndustry", "frmTaxRegionBureau"})
        EXPECT_TRUE(codes.contains(QLatin1String(code))) << code;
    EXPECT_FALSE(codes.contains(QStringLiteral("frmGoods"))); // business data is not shipped
}

TEST(SeedSystemData, WritesOneReadableFilePerTableAndTheEditCounter)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const TSystemDataWriter writer(Seed());
    const QString folder = dir.filePath(QStringLiteral("SystemData"));
    EXPECT_EQ(writer.WriteFiles(folder), writer.ModuleCodes().size());
    for (const QString &code : writer.ModuleCodes()) {
        SCOPED_TRACE(code.toStdString());
        TClientDataSet ds;
        ASSERT_NO_THROW(ds.LoadFromFile(QDir(folder).filePath(code + QStringLiteral(".dataset"))));
        EXPECT_TRUE(ds.Active());
    }
    QFile ini(QDir(folder).filePath(QStringLiteral("SystemDataConfig.ini")));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(ini.readAll()),
              QStringLiteral("[SystemData]\nEditCount=%1\n").arg(Seed().Setting(QStringLiteral("SystemDataEditCount"))));

    // The two tables the client reads before it connects.
    TClientDataSet types;
    types.LoadFromFile(QDir(folder).filePath(QStringLiteral("frmApplicationType.dataset")));
    ASSERT_TRUE(types.Locate(QStringLiteral("ApplicationTypeCode"), QStringLiteral("EditionZeta")));
    EXPECT_EQ(types.FieldByName(QStringLiteral("TestDatabase")).AsString(), QStringLiteral("demo"));
    EXPECT_TRUE(types.FieldByName(QStringLiteral("GoodsColorEnabled")).AsBoolean());
    EXPECT_EQ(types.FieldByName(QStringLiteral("GoodsColorEnabled")).DataType(), TFieldType::Boolean);
    TClientDataSet language;
    language.LoadFromFile(QDir(folder).filePath(QStringLiteral("frmSystemLanguage.dataset")));
    EXPECT_EQ(language.FieldNames(), (QStringList{"Chinese", "English"})); // every field is a language column
    ASSERT_TRUE(language.Locate(QStringLiteral("Chinese"), QStringLiteral("登陆失败，系统将退出。")));
    EXPECT_EQ(language.FieldByName(QStringLiteral("English")).AsString(),
              QStringLiteral("Log-in failed; the program will end."));
}

TEST(SeedSystemData, TypesAndConditionsCarryIntoThePackets)
{
    const TSystemDataWriter writer(Seed());
    const auto modules = writer.DataSet(QStringLiteral("frmModule"));
    EXPECT_EQ(modules->RecordCount(), int(Seed().Table(QStringLiteral("Module"))->Rows.size()));
    EXPECT_EQ(modules->FieldByName(QStringLiteral("ModuleNo")).DataType(), TFieldType::Integer);
    EXPECT_EQ(modules->FieldByName(QStringLiteral("TableName")).DataType(), TFieldType::WideMemo);
    // Ordered by the key: the client's registry relies on ascending module numbers.
    int last = 0;
    for (modules->First(); !modules->Eof(); modules->Next()) {
        EXPECT_GT(modules->FieldByName(QStringLiteral("ModuleNo")).AsInteger(), last);
        last = modules->FieldByName(QStringLiteral("ModuleNo")).AsInteger();
    }
    // A module that lists part of a table under its fixed condition.
    const auto editable = writer.DataSet(QStringLiteral("frmEditableModule"));
    ASSERT_GT(editable->RecordCount(), 0);
    for (editable->First(); !editable->Eof(); editable->Next())
        EXPECT_GT(editable->FieldByName(QStringLiteral("ModuleNo")).AsInteger(), 9999);
    const auto units = writer.DataSet(QStringLiteral("frmTimeUnit"));
    ASSERT_TRUE(units->Locate(QStringLiteral("TimeUnitCode"), QStringLiteral("Hour")));
    EXPECT_EQ(units->FieldByName(QStringLiteral("TimeUnitSeconds")).AsInteger(), 3600);
    EXPECT_EQ(writer.Packet(QStringLiteral("frmTimeUnit")), units->Data());
    EXPECT_THROW(writer.DataSet(QStringLiteral("frmGoods")), ESeedError);
}

TEST(SeedSystemData, ModuleFieldsTravelInTheirPlaceOrder)
{
    // The client registers a table's fields in the order the rows arrive, so a key order
    // (by field name) would shuffle every grid and edit panel and the modules' key lists.
    const TSystemDataWriter writer(Seed());
    const auto fields = writer.DataSet(QStringLiteral("frmModuleField"));
    ASSERT_GT(fields->RecordCount(), 100);
    int module = -1, table = -1, serial = -1, groups = 0;
    for (fields->First(); !fields->Eof(); fields->Next()) {
        const int m = fields->FieldByName(QStringLiteral("ModuleNo")).AsInteger();
        const int t = fields->FieldByName(QStringLiteral("TableNo")).AsInteger();
        const int n = fields->FieldByName(QStringLiteral("SerialNo")).AsInteger();
        if (m != module || t != table) {
            ASSERT_TRUE(m > module || (m == module && t > table)) << m << "," << t;
            module = m;
            table = t;
            serial = n;
            ++groups;
            continue;
        }
        EXPECT_GT(n, serial) << "module " << m << " table " << t;
        serial = n;
    }
    EXPECT_GT(groups, 50);
    // The user-field module lists its key parts first, in place order, not by name.
    ASSERT_TRUE(fields->Locate(QStringLiteral("ModuleNo;TableNo;SerialNo"), QVariantList{20004, 1, 1}));
    EXPECT_EQ(fields->FieldByName(QStringLiteral("FieldName")).AsString(), u"ModuleNo");
}

} // namespace
