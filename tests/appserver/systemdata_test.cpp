// The stand-in's system tables: from the seed, in the order the client numbers them, and
// the folder format tests may serve instead.
#include "appserver/seed/seedset.h"
#include "appserver/accountsets/systemdata.h"
#include "metadata/core/systemdatalist.h"
#include "platform/dataset/clientdataset.h"
#include "platform/errors.h"
#include "platform/packet/packetreader.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// A failed open is reported by ASSERT_TRUE, which returns from this helper only, so the calling
// test carries on without the file.
void Write(const QString &path, const QByteArray &text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

} // namespace

TEST(SystemData, TheSeedsTablesAreListedAsTheClientListsThemFromWhatItReceives)
{
    // The seed folder comes from the TESMORA_SOURCE_DIR environment variable, and the edit count
    // must equal that seed's SystemDataEditCount setting.
    const TSeedSet seed = TSeedSet::Load(SeedDataFolder(qEnvironmentVariable("TESMORA_SOURCE_DIR")));
    const TSystemData data = TSystemData::FromSeed(seed);
    EXPECT_EQ(data.EditCount(), seed.Setting(QStringLiteral("SystemDataEditCount")).toInt());
    // The client numbers the tables from the module table it was sent.
    TModuleRegistry modules;
    // TableSource() yields a callable that maps a table code to its rows. The frmModule rows sent
    // to the client must rebuild exactly IndexList().
    modules.LoadFromRows(data.TableSource()(QStringLiteral("frmModule")));
    EXPECT_EQ(data.IndexList(), BuildSystemDataCodeList(modules));
    EXPECT_GT(data.IndexList().size(), 20);
    // Each position must give a packet that decodes into a table with at least one field. The
    // trace names the code of a failing position.
    for (int i = 0; i < data.IndexList().size(); ++i) {
        SCOPED_TRACE(data.IndexList()[i].toStdString());
        const auto packet = data.PacketByIndex(i);
        ASSERT_TRUE(packet.has_value());
        TClientDataSet table;
        DecodePacket(*packet, table);
        EXPECT_GT(table.FieldCount(), 0);
    }
    // Positions outside 0 to size minus one give no packet rather than an error, and an unknown
    // code gives no rows.
    EXPECT_FALSE(data.PacketByIndex(-1).has_value());
    EXPECT_FALSE(data.PacketByIndex(data.IndexList().size()).has_value());
    EXPECT_TRUE(data.TableSource()(QStringLiteral("frmNoSuchTable")).isEmpty());
}

TEST(SystemData, IndexFollowsModuleNumbersNotFileOrder)
{
    QTemporaryDir dir;
    // editcount.txt holds the counter. A table file has a header of tab-separated Name:Type cells,
    // with a size for WideString, then one row per line.
    Write(dir.filePath("editcount.txt"), "7\n");
    Write(dir.filePath("frmModule.tsv"), "ModuleNo:Integer\tModuleCode:WideString:50\tModuleTypeCode:WideString:20\n"
                                         "30\tfrmB\tBaseData\n"
                                         "20\tfrmA\tBaseData\n"
                                         "25\tfrmReport\tReport\n"
                                         "40\tfrmModuleField\tBaseData\n"
                                         "20000\tfrmBig\tBaseData\n"
                                         "50\tfrmAfterBig\tOther\n");
    const TSystemData data = TSystemData::Load(dir.path());
    EXPECT_EQ(data.EditCount(), 7);
    // frmA (20) comes before frmB (30) even though the file lists frmB first. frmReport, frmBig
    // and frmAfterBig are not listed.
    EXPECT_EQ(data.IndexList(), (QStringList{"frmModule", "frmModuleSQL", "frmModuleField",
                                             "frmOrderModuleFieldTemplate", "frmReportModuleFieldTemplate", "frmA",
                                             "frmB"}))
        << "a code already listed is not listed again";
    // Position 1 is frmModuleSQL, and no file was written for it.
    EXPECT_FALSE(data.PacketByIndex(1).has_value()) << "a listed table without a file has no packet";
}

TEST(SystemData, TableFilesCarryTypesNullsAndEscapes)
{
    const QString text = QStringLiteral("# comment\n"
                                        "No:Integer\tBig:Largeint\tOn:Boolean\tMoney:Currency\tWhen:DateTime\t"
                                        "Name:WideString:20\tMemo:WideMemo\n"
                                        "1\t9000000000\t1\t12.3456\t2024-02-29 13:45:00\t甲\ta\\tb\\nc\\\\d\r\n"
                                        "\\N\t\\N\tfalse\t\\N\t\\N\t\\N\t\n");
    TClientDataSet table;
    // The name passed with the text is the one that error messages quote, as the next test checks.
    DecodePacket(TSystemData::TableToPacket(text, QStringLiteral("t.tsv")), table);
    ASSERT_EQ(table.RecordCount(), 2);
    table.First();
    EXPECT_EQ(table.FieldByName(u"No").AsInteger(), 1);
    EXPECT_EQ(table.FieldByName(u"Big").AsLargeInt(), 9000000000LL);
    EXPECT_TRUE(table.FieldByName(u"On").AsBoolean());
    EXPECT_EQ(table.FieldByName(u"Money").AsString(), QStringLiteral("12.3456"));
    EXPECT_EQ(TDateTimeValue::toIsoText(table.FieldByName(u"When").AsDateTime()),
              QStringLiteral("2024-02-29 13:45:00"));
    EXPECT_EQ(table.FieldByName(u"Name").AsString(), QStringLiteral("甲"));
    EXPECT_EQ(table.FieldByName(u"Memo").AsString(), QStringLiteral("a\tb\nc\\d"));
    // The second row spells its Boolean as false. A word like this is read, while yes fails in the
    // next test.
    table.Next();
    EXPECT_TRUE(table.FieldByName(u"No").IsNull());
    EXPECT_TRUE(table.FieldByName(u"Name").IsNull());
    EXPECT_FALSE(table.FieldByName(u"Memo").IsNull()) << "an empty cell is an empty text, \\N is Null";
}

TEST(SystemData, BadTableFilesNameTheFileAndLine)
{
    struct Case {
        const char *name;
        QString text;
        QString where;
    } cases[] = {
        {"no header", QStringLiteral("# only a comment\n"), QStringLiteral("t.tsv, line 2")},
        {"unknown type", QStringLiteral("A:Text\n"), QStringLiteral("t.tsv, line 1")},
        {"no type", QStringLiteral("A\n"), QStringLiteral("t.tsv, line 1")},
        {"cell count", QStringLiteral("A:Integer\tB:Integer\n1\n"), QStringLiteral("t.tsv, line 2")},
        {"not a number", QStringLiteral("A:Integer\n\n12x\n"), QStringLiteral("t.tsv, line 3")},
        {"not a date", QStringLiteral("A:DateTime\n2024-13-01\n"), QStringLiteral("t.tsv, line 2")},
        {"not a Boolean", QStringLiteral("A:Boolean\nyes\n"), QStringLiteral("t.tsv, line 2")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case must throw an EAppError naming t.tsv and the line. A normal return records a
        // failure, and the loop goes on to the next case.
        try {
            TSystemData::TableToPacket(c.text, QStringLiteral("t.tsv"));
            ADD_FAILURE() << "expected an error";
        } catch (const EAppError &e) {
            EXPECT_TRUE(e.message().contains(c.where)) << e.message().toStdString();
        }
    }
    QTemporaryDir dir;
    EXPECT_THROW(TSystemData::Load(dir.path()), EAppError) << "no edit counter";
}
