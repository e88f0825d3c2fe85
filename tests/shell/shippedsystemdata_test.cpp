/*
 * Checks that InstallShippedSystemData copies from the installation's system-data folder into the
 * data folder only the dataset tables and the config ini that the data folder still lacks. It must
 * leave files already in the data folder untouched and skip other files. The anonymous put and get
 * helpers write and read raw bytes. get returns a marker for a file it cannot open, so a missing
 * copy fails the byte comparison instead of matching some default content. The test then repeats
 * the call to cover a second start and a source folder that does not exist.
 */
#include "shell/startup/shippedsystemdata.h"
#include "tests/shell/shelltesting.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {
void put(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // ASSERT_TRUE inside a void helper returns only from put, so a failed open skips the write but
    // the test goes on and fails later at the comparisons.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}
QByteArray get(const QString &path)
{
    QFile f(path);
    // "<missing>" can never equal any of the contents written here, so an absent file always shows
    // up as a mismatch.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}
} // namespace

TEST(ShippedSystemDataTest, MissingFilesAreCopiedAndKeptOnesStay)
{
    QTemporaryDir dir;
    const QString shipped = dir.path() + QStringLiteral("/install/SystemData/");
    const QString data = dir.path() + QStringLiteral("/data/SystemData/");
    QDir().mkpath(shipped);
    QDir().mkpath(data);
    put(shipped + QStringLiteral("frmApplicationType.dataset"), "shipped type");
    put(shipped + QStringLiteral("frmModule.dataset"), "shipped modules");
    put(shipped + QStringLiteral("SystemDataConfig.ini"), "[SystemData]\nEditCount=1\n");
    put(shipped + QStringLiteral("notes.txt"), "not a table");
    put(data + QStringLiteral("frmModule.dataset"), "the server's newer copy");
    QFile::setPermissions(shipped + QStringLiteral("frmApplicationType.dataset"), QFile::ReadOwner);

    // The result names the copied files without their folder; sorting makes the comparison
    // independent of the order in which the copy visits them.
    QStringList copied = InstallShippedSystemData(shipped, data);
    copied.sort();
    EXPECT_EQ(copied, (QStringList{QStringLiteral("SystemDataConfig.ini"), QStringLiteral("frmApplicationType.dataset")}));
    EXPECT_EQ(get(data + QStringLiteral("frmApplicationType.dataset")), QByteArray("shipped type"));
    EXPECT_EQ(get(data + QStringLiteral("frmModule.dataset")), QByteArray("the server's newer copy"));
    // notes.txt is neither a dataset table nor the config ini, so it stays in the installation
    // folder only.
    EXPECT_FALSE(QFile::exists(data + QStringLiteral("notes.txt")));
    EXPECT_TRUE(QFile::permissions(data + QStringLiteral("frmApplicationType.dataset")) & QFile::WriteOwner);

    // A second start copies nothing; a missing installation folder is no error.
    EXPECT_TRUE(InstallShippedSystemData(shipped, data).isEmpty());
    // The trailing slash mirrors the other folder arguments; a folder that does not exist gives an
    // empty list rather than an error.
    EXPECT_TRUE(InstallShippedSystemData(dir.path() + QStringLiteral("/nowhere/"), data).isEmpty());
}
