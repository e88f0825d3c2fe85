// The recycle-bin files: where they live, what a deletion appends, how an older bin is
// carried into a changed list structure, what counts as an empty bin, and that secret
// columns never reach a file.
#include "tests/basedata/recyclebintesting.h"

#include "metadata/datafolders.h"
#include "platform/errors.h"

#include <QDir>
#include <QFileInfo>

namespace {

class DataRecycleBinFileTest : public TRecycleBinFixture {
protected:
    // Deletes the list's row with that key into the goods bin at the given computer time.
    void DeleteGoods(TClientDataSet &list, int key, TDateTime at)
    {
        ASSERT_TRUE(list.Locate(QStringLiteral("GoodsNo"), key));
        computerNow = at;
        AddToDataRecycleBin(ctx().Metadata, code(), module(GoodsModuleNo), list);
    }
};

TEST_F(DataRecycleBinFileTest, FileNamesLieInTheAccountSetsBackupFolderAndRejectCodesThatLeaveIt)
{
    const QDir folder(DataFolders().DataBackupFolder);
    EXPECT_EQ(binFile(GoodsModuleNo, 1), folder.filePath(QStringLiteral("4242/frmGoods_1.dataset")));
    EXPECT_EQ(binFile(GoodsModuleNo, 2), folder.filePath(QStringLiteral("4242/frmGoods_2.dataset")));
    EXPECT_EQ(GetDataRecycleBinFileName(77, module(GoodsModuleNo), 1), folder.filePath(QStringLiteral("77/frmGoods_1.dataset")));
    // Without an open account set there is no bin to name.
    for (const qint64 none : {qint64(0), qint64(-1)})
        EXPECT_THROW(GetDataRecycleBinFileName(none, module(GoodsModuleNo), 1), EAppError);

    for (const char *text : {"../frmGoods", "a/b", "a\\b", "..", ".", ""}) {
        SCOPED_TRACE(text);
        TModuleClass hostile;
        hostile.ModuleCode = QString::fromLatin1(text);
        EXPECT_THROW(GetDataRecycleBinFileName(code(), hostile, 1), EAppError);
        TClientDataSet ds;
        DefineGoodsList(ds);
        EXPECT_FALSE(LoadDataRecycleBin(code(), hostile, 1, ds));
        EXPECT_FALSE(ds.Active());
    }
}

TEST_F(DataRecycleBinFileTest, TwoDeletionsOfOneKeyGiveTwoRowsEachWithItsOwnLocalTime)
{
    TClientDataSet list;
    DefineGoodsList(list);
    AppendRow(list, {5, QStringLiteral("G5"), QStringLiteral("Shirt"), QVariant(), EncodeDateTime(2020, 1, 1)});
    AppendRow(list, {6, QStringLiteral("G6"), QStringLiteral("Coat"), QVariant(), EncodeDateTime(2020, 1, 1)});

    const TDateTime first = EncodeDateTime(2026, 3, 4, 5, 6, 7);
    const TDateTime second = EncodeDateTime(2026, 3, 4, 9, 10, 11);
    DeleteGoods(list, 5, first);
    // The same record, restored and deleted again, comes back under the same key.
    DeleteGoods(list, 5, second);

    TClientDataSet bin;
    ASSERT_TRUE(LoadDataRecycleBin(code(), module(GoodsModuleNo), 1, bin));
    ASSERT_EQ(bin.RecordCount(), 2);
    const TDateTime expected[] = {first, second};
    bin.First();
    for (TDateTime at : expected) {
        EXPECT_EQ(bin.FieldByName(QStringLiteral("GoodsNo")).AsInteger(), 5);
        EXPECT_EQ(bin.FieldByName(QStringLiteral("GoodsName")).AsString(), QStringLiteral("Shirt"));
        // The computer's clock, to the second; never the server's.
        EXPECT_EQ(DateTimeToText(bin.FieldByName(QStringLiteral("EditDate")).AsDateTime()), DateTimeToText(at));
        bin.Next();
    }
    // The list itself is not touched.
    EXPECT_EQ(list.RecordCount(), 2);
}

TEST_F(DataRecycleBinFileTest, DeletionTimeIsWrittenAsTextWhateverTheStampFieldsType)
{
    const struct {
        TFieldType type;
        int size;
    } cases[] = {{TFieldType::DateTime, 0}, {TFieldType::WideString, 30}, {TFieldType::String, 19}};
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.type));
        QFile::remove(binFile(GoodsModuleNo));
        TClientDataSet list;
        DefineFields(list, {{"GoodsNo", TFieldType::Integer}, {"EditDate", c.type, c.size}});
        AppendRow(list, {7, QVariant()});
        AddToDataRecycleBin(ctx().Metadata, code(), module(GoodsModuleNo), list);
        TClientDataSet bin;
        ASSERT_TRUE(LoadDataRecycleBin(code(), module(GoodsModuleNo), 1, bin));
        const TField &stamp = bin.FieldByName(QStringLiteral("EditDate"));
        const QString text = c.type == TFieldType::DateTime ? DateTimeToText(stamp.AsDateTime()) : stamp.AsString();
        EXPECT_EQ(text, QStringLiteral("2026-03-04 05:06:07"));
    }
}

TEST_F(DataRecycleBinFileTest, AChangedListStructureKeepsOldRowsByFieldName)
{
    // The bin as an older list structure left it: a field since dropped, and a price kept
    // as text that the new integer column can hold in one row and not in the other.
    TClientDataSet old;
    DefineFields(old, {{"GoodsNo", TFieldType::Integer},
                       {"GoodsCode", TFieldType::WideString, 20},
                       {"Dropped", TFieldType::WideString, 20},
                       {"Price", TFieldType::WideString, 20}});
    AppendRow(old, {1, QStringLiteral("G1"), QStringLiteral("gone"), QStringLiteral("12")});
    AppendRow(old, {2, QStringLiteral("G2"), QStringLiteral("gone"), QStringLiteral("not a number")});
    SaveDataRecycleBin(ctx().Metadata, code(), module(GoodsModuleNo), 1, old);

    TClientDataSet list;
    DefineFields(list, {{"GoodsNo", TFieldType::Integer},
                        {"GoodsCode", TFieldType::WideString, 20},
                        {"Price", TFieldType::Integer},
                        {"Added", TFieldType::WideString, 20},
                        {"EditDate", TFieldType::DateTime}});
    AppendRow(list, {3, QStringLiteral("G3"), 30, QStringLiteral("new"), QVariant()});
    AddToDataRecycleBin(ctx().Metadata, code(), module(GoodsModuleNo), list);

    TClientDataSet bin;
    ASSERT_TRUE(LoadDataRecycleBin(code(), module(GoodsModuleNo), 1, bin));
    EXPECT_EQ(bin.FieldNames(), list.FieldNames());
    const struct {
        int key;
        const char *code;
        QVariant price;
        QVariant added;
    } rows[] = {{1, "G1", 12, QVariant()}, {2, "G2", QVariant(), QVariant()}, {3, "G3", 30, QStringLiteral("new")}};
    ASSERT_EQ(bin.RecordCount(), int(std::size(rows)));
    bin.First();
    for (const auto &r : rows) {
        SCOPED_TRACE(r.key);
        EXPECT_EQ(bin.FieldByName(QStringLiteral("GoodsNo")).AsInteger(), r.key);
        EXPECT_EQ(bin.FieldByName(QStringLiteral("GoodsCode")).AsString(), QString::fromLatin1(r.code));
        EXPECT_EQ(bin.FieldByName(QStringLiteral("Price")).IsNull(), !r.price.isValid());
        if (r.price.isValid()) {
            EXPECT_EQ(bin.FieldByName(QStringLiteral("Price")).AsInteger(), r.price.toInt());
        }
        EXPECT_EQ(bin.FieldByName(QStringLiteral("Added")).IsNull(), !r.added.isValid());
        // Only the row just deleted gets the deletion time.
        EXPECT_EQ(bin.FieldByName(QStringLiteral("EditDate")).IsNull(), r.key != 3);
        bin.Next();
    }
}

TEST_F(DataRecycleBinFileTest, AMissingOrUnreadableFileCountsAsEmptyAndIsNotDestroyed)
{
    TClientDataSet sample;
    DefineGoodsList(sample);
    AppendRow(sample, {1, QStringLiteral("G1"), QStringLiteral("A"), QVariant(), QVariant()});
    const QByteArray packet = sample.Data();
    const struct {
        const char *name;
        bool exists;
        QByteArray bytes;
        bool keptAside; // an empty file holds nothing worth keeping
    } cases[] = {
        {"missing", false, {}, false},
        {"zero bytes", true, {}, false},
        {"garbage", true, QByteArray("not a data packet at all"), true},
        {"truncated packet", true, packet.left(packet.size() / 2), true},
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = binFile(GoodsModuleNo);
        const QString aside = file + QStringLiteral(".unreadable");
        QFile::remove(file);
        QFile::remove(aside);
        if (c.exists) {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.bytes);
        }

        // A data set that held rows before ends up closed: no rows linger from before.
        TClientDataSet ds;
        ds.SetData(packet);
        EXPECT_FALSE(LoadDataRecycleBin(code(), module(GoodsModuleNo), 1, ds));
        EXPECT_FALSE(ds.Active());

        // A new deletion still goes in; what could not be read is kept beside it.
        TClientDataSet list;
        DefineGoodsList(list);
        AppendRow(list, {9, QStringLiteral("G9"), QStringLiteral("New"), QVariant(), QVariant()});
        AddToDataRecycleBin(ctx().Metadata, code(), module(GoodsModuleNo), list);
        TClientDataSet bin;
        ASSERT_TRUE(LoadDataRecycleBin(code(), module(GoodsModuleNo), 1, bin));
        EXPECT_EQ(bin.RecordCount(), 1);
        QFile kept(aside);
        EXPECT_EQ(kept.exists(), c.keptAside);
        if (c.keptAside) {
            ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
            EXPECT_EQ(kept.readAll(), c.bytes);
        }
    }
}

TEST_F(DataRecycleBinFileTest, SavingWritesOnlyCurrentRowsAndAFailedWriteKeepsTheOldFile)
{
    TClientDataSet bin;
    DefineGoodsList(bin);
    AppendRow(bin, {1, QStringLiteral("G1"), QStringLiteral("Keep"), QVariant(), QVariant()});
    AppendRow(bin, {2, QStringLiteral("G2"), QStringLiteral("SecretName"), QVariant(), QVariant()});
    SaveDataRecycleBin(ctx().Metadata, code(), module(GoodsModuleNo), 1, bin);
    // As the bin window does: the rows as loaded, one of them deleted.
    ASSERT_TRUE(LoadDataRecycleBin(code(), module(GoodsModuleNo), 1, bin));
    ASSERT_TRUE(bin.Locate(QStringLiteral("GoodsNo"), 2));
    bin.Delete();
    SaveDataRecycleBin(ctx().Metadata, code(), module(GoodsModuleNo), 1, bin);

    QFile file(binFile(GoodsModuleNo));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    file.close();
    // A row removed for good leaves nothing of itself in the file.
    EXPECT_FALSE(bytes.contains(QStringLiteral("SecretName").toUtf8()));
    EXPECT_FALSE(bytes.contains(QByteArray(reinterpret_cast<const char *>(u"SecretName"), 20)));
    TClientDataSet reloaded;
    ASSERT_TRUE(LoadDataRecycleBin(code(), module(GoodsModuleNo), 1, reloaded));
    EXPECT_EQ(reloaded.RecordCount(), 1);

    // The backup folder replaced by a plain file: the write fails, reaches the caller,
    // and the bin as it was is still readable once the folder is back.
    const QString folder = DataFolders().DataBackupFolder;
    const QString aside = QDir::cleanPath(folder) + QStringLiteral(".aside");
    ASSERT_TRUE(QDir().rename(folder, aside));
    {
        QFile blocker(QDir::cleanPath(folder));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    AppendRow(bin, {3, QStringLiteral("G3"), QStringLiteral("Lost"), QVariant(), QVariant()});
    EXPECT_THROW(SaveDataRecycleBin(ctx().Metadata, code(), module(GoodsModuleNo), 1, bin), EAppError);
    ASSERT_TRUE(QFile::remove(QDir::cleanPath(folder)));
    ASSERT_TRUE(QDir().rename(aside, folder));
    ASSERT_TRUE(LoadDataRecycleBin(code(), module(GoodsModuleNo), 1, reloaded));
    EXPECT_EQ(reloaded.RecordCount(), 1);
}


// The bytes of a text as a data packet may hold it: UTF-8 or UTF-16.
bool FileHolds(const QByteArray &bytes, const QString &text)
{
    const QByteArray utf16(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    return bytes.contains(text.toUtf8()) || bytes.contains(utf16);
}

TEST_F(DataRecycleBinFileTest, SecretColumnsNeverReachTheFileWhoeverHandsTheRowsOver)
{
    constexpr int EmployeeModuleNo = 10003, SupplierModuleNo = 10004;
    AddModule(ctx().Metadata, EmployeeModuleNo, QStringLiteral("frmEmployee"), QStringLiteral("BaseData"));
    AddModule(ctx().Metadata, SupplierModuleNo, QStringLiteral("frmSupplier"), QStringLiteral("BaseData"));
    // The employees' "Password" is secret whatever its control; elsewhere a password box
    // makes a column secret.
    AddFields(EmployeeModuleNo, 1, {"EmployeeNo", "EmployeeName", "Password", "EditDate"});
    AddFields(SupplierModuleNo, 1, {"SupplierNo", "SupplierName", "PortalPassword", "EditDate"});
    ctx().Metadata.Fields.GetModuleField(SupplierModuleNo, 1, QStringLiteral("PortalPassword"))->ControlTypeCode =
        QStringLiteral("PasswordText");

    const struct {
        const char *name;
        int moduleNo;
        const char *key, *plain, *secret;
        bool olderFileWithSecret; // a file written before, still carrying an older row's secret
    } cases[] = {
        {"employee password", EmployeeModuleNo, "EmployeeNo", "EmployeeName", "Password", false},
        {"password box", SupplierModuleNo, "SupplierNo", "SupplierName", "PortalPassword", false},
        {"older file carried over", EmployeeModuleNo, "EmployeeNo", "EmployeeName", "Password", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const TModuleClass &m = module(c.moduleNo);
        const QString file = GetDataRecycleBinFileName(code(), m, DataRecycleBinMasterFile);
        QFile::remove(file);
        TClientDataSet list;
        DefineFields(list, {{c.key, TFieldType::Integer},
                            {c.plain, TFieldType::WideString, 40},
                            {c.secret, TFieldType::WideString, 40},
                            {"EditDate", TFieldType::DateTime}});
        if (c.olderFileWithSecret) {
            AppendRow(list, {1, QStringLiteral("王建国"), QStringLiteral("Old-pw-5150"), QVariant()});
            QDir().mkpath(DataFolders().DataBackupFolder);
            list.SaveToFile(file); // straight to the file, as a bin before this rule could be
            list.EmptyDataSet();
        }
        AppendRow(list, {2, QStringLiteral("李四"), QStringLiteral("Pw-7731-secret"), QVariant()});
        AddToDataRecycleBin(ctx().Metadata, code(), m, list);

        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        for (const char *secret : {"Pw-7731-secret", "Old-pw-5150", c.secret})
            EXPECT_FALSE(FileHolds(bytes, QString::fromLatin1(secret))) << secret;
        EXPECT_TRUE(FileHolds(bytes, QStringLiteral("李四"))) << "the rest of the row is kept";

        TClientDataSet bin;
        ASSERT_TRUE(LoadDataRecycleBin(code(), m, DataRecycleBinMasterFile, bin));
        EXPECT_EQ(bin.FieldNames(), (QStringList{QLatin1String(c.key), QLatin1String(c.plain), QStringLiteral("EditDate")}));
        EXPECT_EQ(bin.RecordCount(), c.olderFileWithSecret ? 2 : 1);
        // The list the caller handed over is left as it was.
        EXPECT_EQ(list.FieldByName(QLatin1String(c.secret)).AsString(), QStringLiteral("Pw-7731-secret"));
    }
}

} // namespace
