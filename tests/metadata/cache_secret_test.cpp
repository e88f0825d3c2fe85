// The employees' login passwords stay in the cache for the login's comparison only: every
// copy made for screens, grids, exports and files leaves them out, and the cached column
// itself is hidden from grids.
#include "metadata/cache/moduledataloader.h"
#include "metadata/cache/referenceediting.h"
#include "platform/passwordhash.h"
#include "tests/metadata/cache_fixture.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using namespace CacheFixture;

namespace {

// Fixture world whose server holds an employee table with two rows; the fourth value of each row
// is the password text that the tests below look for in every copy.
struct TEmployees : TWorld {
    TEmployees()
    {
        // The employee table is declared on the server before rows are upserted into it.
        server.table(EmployeeNo, employeeCols(), QStringLiteral("EmployeeNo"));
        // Row 1's password "s3cret-admin" is the one searched for in the saved files, so a file
        // leak of any row other than employee 2 also shows up.
        server.upsert(EmployeeNo, {1, "E1", "管理员", "s3cret-admin", true, at(1)});
        server.upsert(EmployeeNo, {2, "E2", "张三", "zhang-pw", false, at(2)});
    }
};

// True whenever the dataset has a Password field at all, visible or not, so a copy fails even if
// it only carries the column hidden.
bool mentionsPassword(const TClientDataSet &ds)
{
    return ds.FindField(QStringLiteral("Password")) != nullptr;
}

// Searches the raw bytes, so the secret is caught even if it ends up in another column, a blob or
// a renamed field.
bool packetHolds(const QByteArray &bytes, const char *secret)
{
    return bytes.contains(QByteArray(secret));
}

TEST(SecretColumns, TakenFromPasswordControlsAndTheEmployeePassword)
{
    TEmployees w;
    // ColumnsOf lists the secret columns of one module; the check passes only if Password is the
    // sole entry.
    EXPECT_EQ(w.cache.SecretColumns().ColumnsOf(EmployeeNo), QStringList({"Password"}));
    // The lowercase name still counts, so the lookup by column name ignores case.
    EXPECT_TRUE(w.cache.SecretColumns().IsSecret(EmployeeNo, u"password"));
    EXPECT_FALSE(w.cache.SecretColumns().IsSecret(GoodsNo, u"Password"));
    // Even without a password control in the metadata, the employee password is secret.
    w.md.Fields.GetModuleField(EmployeeNo, 1, QStringLiteral("Password"))->ControlTypeCode = QStringLiteral("Text");
    // The secret list is rebuilt from the changed metadata; the next check proves the employee
    // password stays secret without a password control.
    w.cache.InitBaseDataCache();
    EXPECT_EQ(w.cache.SecretColumns().ColumnsOf(EmployeeNo), QStringList({"Password"}));
}

TEST(SecretColumns, KeptHiddenInTheCacheForTheLoginOnly)
{
    TEmployees w;
    TBaseDataRecordSet *ds = nullptr;
    // Finds the cached row with key "2" and hands back the cached dataset through ds.
    ASSERT_TRUE(w.cache.LocateCachedRecord(EmployeeNo, ds, QStringLiteral("2")));
    const TField *password = ds->FindField(QStringLiteral("Password"));
    ASSERT_NE(password, nullptr);
    EXPECT_FALSE(password->Visible());
    EXPECT_TRUE(w.cache.VerifyCachedSecret(EmployeeNo, QStringLiteral("2"), QStringLiteral("Password"),
                                           QStringLiteral("zhang-pw")));
    // A changed case, a prefix, a trailing space and an empty text all fail, so the match must be
    // exact.
    for (const char *wrong : {"zhang-pW", "zhang-p", "zhang-pw ", ""}) {
        SCOPED_TRACE(wrong);
        EXPECT_FALSE(w.cache.VerifyCachedSecret(EmployeeNo, QStringLiteral("2"), QStringLiteral("Password"),
                                                QString::fromUtf8(wrong)));
    }
    // A key with no cached row never matches, even for an empty typed value.
    EXPECT_FALSE(w.cache.VerifyCachedSecret(EmployeeNo, QStringLiteral("9"), QStringLiteral("Password"), QString()));
    // Still hidden after the table is renumbered by a refresh that appends rows.
    w.server.upsert(EmployeeNo, {3, "E3", "李四", "li-pw", false, at(3)});
    TBaseDataRecordSet *again = nullptr;
    // The refresh pulls in row 3 and returns the rebuilt dataset through again, so the hiding must
    // be redone on every rebuild.
    w.cache.RefreshCachedBaseDataSet(EmployeeNo, again);
    EXPECT_FALSE(again->FieldByName(QStringLiteral("Password")).Visible());
}

// A server that stores its passwords hashed answers the hash: the typed password is hashed
// with the stored salt and rounds and compared; the hash text itself is no password. A value
// an older server answers as typed is compared as it stands.
TEST(SecretColumns, AHashTheServerAnswersIsCheckedWithItsSaltAndAPlainValueAsItStands)
{
    TEmployees w;
    // The hash text is stored as employee 3's password, so the cache holds only the hash and never
    // the typed value.
    const QString hash = TPasswordHash::Make(QStringLiteral("王-pw 1"), 1000);
    w.server.upsert(EmployeeNo, {3, "E3", "王五", hash, false, at(3)});
    // Employee 4 has an empty password: typing nothing matches it and "x" does not.
    w.server.upsert(EmployeeNo, {4, "E4", "赵六", QString(), false, at(4)});
    TBaseDataRecordSet *rows = nullptr;
    w.cache.RefreshCachedBaseDataSet(EmployeeNo, rows);
    struct Case {
        const char *key;
        QString typed;
        bool right;
    } cases[] = {
        {"3", QStringLiteral("王-pw 1"), true},     {"3", QStringLiteral("王-pw 2"), false},
        {"3", QString(), false},                     {"3", hash, false},
        {"2", QStringLiteral("zhang-pw"), true},     {"2", QStringLiteral("zhang"), false},
        {"4", QString(), true},                      {"4", QStringLiteral("x"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.typed.toStdString());
        EXPECT_EQ(w.cache.VerifyCachedSecret(EmployeeNo, QString::fromLatin1(c.key), QStringLiteral("Password"),
                                             c.typed),
                  c.right);
    }
}

TEST(SecretColumns, LeftOutOfEveryCopyForScreensAndFiles)
{
    TEmployees w;
    TModuleDataLoader loader(w.cache);
    TReferenceEditing editing(w.cache, nullptr);
    // One way of making a copy: a name for the failure trace and a function that fills the target
    // dataset.
    struct TCopy {
        const char *name;
        std::function<void(TClientDataSet &)> make;
    };
    const TCopy copies[] = {
        {"copy of the cached table", [&](TClientDataSet &t) { w.cache.CopyCachedBaseDataSet(t, EmployeeNo); }},
        {"list screen from the merged cache",
         [&](TClientDataSet &t) {
             // The combined fetch is answered with a single blob column and two null rows; the
             // result is still expected to hold both employees without their password.
             w.server.combinedReply = packet({{"DataBlobFieldName", TFieldType::Blob}}, {{QVariant()}, {QVariant()}});
             ASSERT_TRUE(loader.FetchModuleDataAndRefData(t, EmployeeNo, {}, {}, {}, {}));
         }},
        {"plain query of the table",
         [&](TClientDataSet &t) {
             // The query for table 1 is answered with the whole employee packet, password
             // included, so the loader itself must drop the column.
             w.server.sqlData[{EmployeeNo, 1}] = w.server.tablePacket(EmployeeNo);
             ASSERT_TRUE(loader.QueryModuleDataWithResult(t, EmployeeNo, 1, {}, {}, {}, {}));
         }},
        {"display-column copy",
         [&](TClientDataSet &t) {
             TClientDataSet source; // rows as the server sends them, password included
             source.SetData(w.server.tablePacket(EmployeeNo));
             editing.BuildDataSetWithDisplayColumns(t, source, w.md.Fields.TableFields(EmployeeNo, 1));
         }},
    };
    for (const TCopy &c : copies) {
        SCOPED_TRACE(c.name);
        TClientDataSet target;
        c.make(target);
        // The copy must hold both rows, so a missing password cannot come from an empty result.
        ASSERT_TRUE(target.Active());
        EXPECT_EQ(target.RecordCount(), 2);
        EXPECT_FALSE(mentionsPassword(target));
        EXPECT_FALSE(packetHolds(target.Data(), "zhang-pw"));
        // The temporary directory and the saved file are removed when dir goes out of scope at the
        // end of each pass.
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("copy.dataset"));
        // The file is read back as raw bytes, checking the admin row, while Data() above was
        // checked for employee 2's row.
        target.SaveToFile(file);
        QFile saved(file);
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        EXPECT_FALSE(packetHolds(saved.readAll(), "s3cret-admin"));
    }
    // The packet must keep row data such as employee code "E2" while holding no password text.
    const QByteArray packet = w.cache.SecretFreePacket(EmployeeNo);
    EXPECT_FALSE(packet.isEmpty());
    EXPECT_FALSE(packetHolds(packet, "zhang-pw"));
    EXPECT_TRUE(packetHolds(packet, "E2"));
}

} // namespace
