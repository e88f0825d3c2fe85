/*
 * Tests the INI helpers on a file inside a fresh temporary directory, reading the raw bytes back
 * to check exactly what was written. The cases cover empty reads for a missing file, section or
 * key, writes that are skipped when the stored value already matches, empty values that create
 * nothing for a missing key, errors for an unwritable path, owner-only file permissions, and the
 * text-to-bool rules that ReadIniBool relies on.
 */
#include "foundation/inifunctions.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

class IniFunctionsTest : public ::testing::Test {
protected:
    QString file() const { return dir.filePath(QStringLiteral("UserParameters.ini")); }
    QByteArray content() const
    {
        QFile f(file());
        // A file that cannot be opened yields empty bytes, so a missing file compares equal to an
        // empty one.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QTemporaryDir dir;
};

TEST_F(IniFunctionsTest, MissingFileSectionOrKeyReadsEmpty)
{
    EXPECT_EQ(ReadIniString(file(), QStringLiteral("S"), QStringLiteral("K")), QString());
    WriteIniString(file(), QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("v"));
    EXPECT_EQ(ReadIniString(file(), QStringLiteral("S"), QStringLiteral("K")), QStringLiteral("v"));
    EXPECT_EQ(ReadIniString(file(), QStringLiteral("S"), QStringLiteral("Other")), QString());
    EXPECT_EQ(ReadIniString(file(), QStringLiteral("T"), QStringLiteral("K")), QString());
}

TEST_F(IniFunctionsTest, WritesOnlyWhenTheValueDiffersCaseSensitively)
{
    WriteIniString(file(), QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("abc"));
    // Replace the file by a marker with the same value: an unchanged write must not rewrite it.
    QFile f(file());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[S]\nK=abc\n; marker\n");
    f.close();
    // The lower-case section and key still find [S] K=abc, and because the value is equal, the
    // file is not rewritten and the marker line survives.
    WriteIniString(file(), QStringLiteral("s"), QStringLiteral("k"), QStringLiteral("abc"));
    EXPECT_EQ(content(), QByteArray("[S]\nK=abc\n; marker\n"));

    // A value that differs only in letter case counts as a change and is written.
    WriteIniString(file(), QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("ABC"));
    EXPECT_EQ(ReadIniString(file(), QStringLiteral("S"), QStringLiteral("K")), QStringLiteral("ABC"));
}

TEST_F(IniFunctionsTest, EmptyValueToMissingKeyCreatesNothing)
{
    // An empty value for a key that does not exist does not even create the file.
    WriteIniString(file(), QStringLiteral("S"), QStringLiteral("K"), QString());
    EXPECT_FALSE(QFileInfo::exists(file()));
    WriteIniString(file(), QStringLiteral("S"), QStringLiteral("A"), QStringLiteral("1"));
    // An empty value for a missing section adds nothing, so the bytes stay exactly "[S]\nA=1\n".
    WriteIniString(file(), QStringLiteral("T"), QStringLiteral("K"), QString());
    EXPECT_EQ(content(), QByteArray("[S]\nA=1\n"));
    // An existing value can be emptied.
    WriteIniString(file(), QStringLiteral("S"), QStringLiteral("A"), QString());
    EXPECT_EQ(content(), QByteArray("[S]\nA=\n"));
}

TEST_F(IniFunctionsTest, RefusedWriteReachesTheCaller)
{
    const QString bad = dir.filePath(QStringLiteral("missing/Config.ini"));
    // The parent directory does not exist, so the write fails and must raise EIniFileError instead
    // of failing quietly.
    EXPECT_THROW(WriteIniString(bad, QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("v")),
                 EIniFileError);
}

TEST_F(IniFunctionsTest, SecretFilesAreOwnerOnly)
{
    WriteIniString(file(), QStringLiteral("Login"), QStringLiteral("Password"), QStringLiteral("0041"),
                   TIniFileAccess::OwnerOnly);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(file()).constData(), &st), 0);
    // Mode 0600 means read and write for the owner and no access for group or others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(IniBooleans, TextToBoolTable)
{
    // Only empty text, "0", "false" in any case and "否" read as false; any other text, including
    // "No", " 0" and "00", reads as true.
    const struct {
        const char16_t *text;
        bool expected;
    } cases[] = {{u"", false},   {u"0", false}, {u"false", false}, {u"FALSE", false},
                 {u"否", false}, {u"1", true},  {u"True", true},   {u"yes", true},
                 {u"x", true},   {u"No", true}, {u" 0", true},     {u"00", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.text).toStdString());
        EXPECT_EQ(TextToBool(QString::fromUtf16(c.text)), c.expected);
    }
    EXPECT_EQ(BoolTo10(true), QStringLiteral("1"));
    EXPECT_EQ(BoolTo10(false), QStringLiteral("0"));
    EXPECT_EQ(BoolTo1Empty(true), QStringLiteral("1"));
    EXPECT_EQ(BoolTo1Empty(false), QString());
}

TEST_F(IniFunctionsTest, ReadIniBool)
{
    WriteIniString(file(), QStringLiteral("S"), QStringLiteral("Off"), QStringLiteral("FALSE"));
    WriteIniString(file(), QStringLiteral("S"), QStringLiteral("No"), QStringLiteral("否"));
    WriteIniString(file(), QStringLiteral("S"), QStringLiteral("On"), BoolTo10(true));
    // A key that is missing reads as false, just like empty text.
    EXPECT_FALSE(ReadIniBool(file(), QStringLiteral("S"), QStringLiteral("Missing")));
    EXPECT_FALSE(ReadIniBool(file(), QStringLiteral("S"), QStringLiteral("Off")));
    EXPECT_FALSE(ReadIniBool(file(), QStringLiteral("S"), QStringLiteral("No")));
    EXPECT_TRUE(ReadIniBool(file(), QStringLiteral("S"), QStringLiteral("On")));
}

} // namespace
