/*
 * Tests TIniFile against files written and read as raw bytes in each test's own temporary folder.
 * It checks that sections and keys match without regard to case, that values stay literal text,
 * and that untouched lines survive byte for byte. It also covers line breaks in values, deleting
 * keys and sections, errors that name the file, and owner-only permissions. Each check builds a
 * fresh TIniFile on the same path, so it reads what the previous write left on disk. The helpers
 * bypass TIniFile, so the expected bytes do not depend on it.
 */
#include "platform/inifile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Returns only the permission bits, masked to 0777, or 0 when stat fails, so a missing file never
// matches 0600.
unsigned modeOf(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? unsigned(st.st_mode & 0777) : 0u;
}

class IniFileTest : public ::testing::Test {
protected:
    QString path(const QString &name = QStringLiteral("test.ini")) const { return dir.filePath(name); }
    void writeRaw(const QByteArray &bytes, const QString &name = QStringLiteral("test.ini")) const
    {
        QFile f(path(name));
        // An ASSERT in a void helper returns only from writeRaw; the calling test carries on.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray readRaw(const QString &name = QStringLiteral("test.ini")) const
    {
        QFile f(path(name));
        // A file that cannot be opened reads as an empty array.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The folder is removed when the fixture is destroyed, so each test starts from an empty one.
    QTemporaryDir dir;
};

TEST_F(IniFileTest, ReadsNamesWithoutRegardToCaseAndTrimsBlanks)
{
    // CRLF endings, a leading comment, and blanks around key and value, which reads must trim.
    writeRaw("; comment\r\n[Server]\r\n Address = 127.0.0.1 \r\nPort=605\r\n[Other]\r\nPort=1\r\n");
    const TIniFile ini(path());
    EXPECT_EQ(ini.readString(QStringLiteral("server"), QStringLiteral("ADDRESS")),
              QStringLiteral("127.0.0.1"));
    EXPECT_EQ(ini.readString(QStringLiteral("SERVER"), QStringLiteral("port")), QStringLiteral("605"));
    EXPECT_EQ(ini.readString(QStringLiteral("Other"), QStringLiteral("Port")), QStringLiteral("1"));
    EXPECT_EQ(ini.readString(QStringLiteral("Missing"), QStringLiteral("Port"), QStringLiteral("d")),
              QStringLiteral("d"));
    EXPECT_EQ(ini.readString(QStringLiteral("Server"), QStringLiteral("Missing")), QString());
    // Sections and keys come back in file order and spelled as in the file, not as asked.
    EXPECT_EQ(ini.readSections(), QStringList({QStringLiteral("Server"), QStringLiteral("Other")}));
    EXPECT_EQ(ini.readSection(QStringLiteral("Server")),
              QStringList({QStringLiteral("Address"), QStringLiteral("Port")}));
}

TEST_F(IniFileTest, ValuesStayTextAsWritten)
{
    // What QSettings would turn into a list or escape must come back unchanged.
    const QStringList values = {QStringLiteral("5001,5002"), QStringLiteral("a\\b"), QStringLiteral("\"q\""),
                                QStringLiteral("中文 值"), QStringLiteral("x=y")};
    for (const QString &v : values) {
        SCOPED_TRACE(v.toStdString());
        // A new object per write and per read, so the read proves the text that reached the disk.
        TIniFile(path()).writeString(QStringLiteral("S"), QStringLiteral("K"), v);
        EXPECT_EQ(TIniFile(path()).readString(QStringLiteral("S"), QStringLiteral("K")), v);
    }
    // No "General" group, as QSettings would add, appears on disk.
    EXPECT_FALSE(readRaw().contains("General"));
    TIniFile(path()).writeString(QStringLiteral("S"), QStringLiteral("C"), QStringLiteral("中文"));
    EXPECT_TRUE(readRaw().contains(QStringLiteral("C=中文").toUtf8())); // UTF-8 on disk
}

TEST_F(IniFileTest, UntouchedLinesStayByteForByte)
{
    // A BOM, CRLF endings, a blank line and a last line without a line break, all of which must
    // survive.
    const QByteArray before = "\xEF\xBB\xBF; keep me\r\n[A]\r\nx = 1\r\n\r\n[B]\r\ny=2\r\n;tail";
    writeRaw(before);
    TIniFile(path()).writeString(QStringLiteral("a"), QStringLiteral("X"), QStringLiteral("9"));
    // "a"/"X" finds "[A]"/"x"; the text before '=' is kept as written and only the value after it
    // is replaced, so "x = 1" becomes "x =9".
    EXPECT_EQ(readRaw(), QByteArray("\xEF\xBB\xBF; keep me\r\n[A]\r\nx =9\r\n\r\n[B]\r\ny=2\r\n;tail"));

    // A new key goes after the section's last key, ahead of the blank line that ends it.
    TIniFile(path()).writeString(QStringLiteral("A"), QStringLiteral("z"), QStringLiteral("3"));
    EXPECT_EQ(readRaw(),
              QByteArray("\xEF\xBB\xBF; keep me\r\n[A]\r\nx =9\r\nz=3\r\n\r\n[B]\r\ny=2\r\n;tail"));

    // A new section goes at the end of the file; a CRLF is added first because ";tail" had none,
    // and the new lines use CRLF as the file does.
    TIniFile(path()).writeString(QStringLiteral("C"), QStringLiteral("w"), QStringLiteral("4"));
    EXPECT_EQ(
        readRaw(),
        QByteArray(
            "\xEF\xBB\xBF; keep me\r\n[A]\r\nx =9\r\nz=3\r\n\r\n[B]\r\ny=2\r\n;tail\r\n[C]\r\nw=4\r\n"));
    EXPECT_EQ(TIniFile(path()).readString(QStringLiteral("A"), QStringLiteral("x")), QStringLiteral("9"));
}

TEST_F(IniFileTest, NewFileAndLineBreaksInValues)
{
    TIniFile ini(path(QStringLiteral("new.ini")));
    ini.writeString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("one\r\n[Evil]\nK=2"));
    // A new file uses "\n"; each CR and LF in a value becomes a space, so "one\r\n" gives "one  "
    // and "[Evil]" stays inside the value.
    EXPECT_EQ(readRaw(QStringLiteral("new.ini")), QByteArray("[S]\nK=one  [Evil] K=2\n"));
    EXPECT_FALSE(TIniFile(path(QStringLiteral("new.ini"))).sectionExists(QStringLiteral("Evil")));
}

TEST_F(IniFileTest, DeleteKeyAndEraseSection)
{
    writeRaw("[A]\nx=1\ny=2\n[B]\nz=3\n");
    TIniFile(path()).deleteKey(QStringLiteral("A"), QStringLiteral("X"));
    EXPECT_EQ(readRaw(), QByteArray("[A]\ny=2\n[B]\nz=3\n"));
    // Erasing the section drops its header and all its keys.
    TIniFile(path()).eraseSection(QStringLiteral("a"));
    EXPECT_EQ(readRaw(), QByteArray("[B]\nz=3\n"));
}

TEST_F(IniFileTest, RefusedWriteRaisesWithTheFileName)
{
    // No folder on this path exists, so the write has nowhere to go.
    const QString inMissingFolder = dir.filePath(QStringLiteral("no/such/folder/x.ini"));
    try {
        TIniFile(inMissingFolder).writeString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("v"));
        FAIL() << "no error";
    } catch (const EIniFileError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Unable to write to ") + inMissingFolder);
    }
    // A folder where the file should be.
    QDir(dir.path()).mkdir(QStringLiteral("adir.ini"));
    EXPECT_THROW(TIniFile(path(QStringLiteral("adir.ini")))
                     .writeString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("v")),
                 EIniFileError);
}

TEST_F(IniFileTest, OwnerOnlyFilesAreMode0600)
{
    const QString secret = path(QStringLiteral("Config.ini"));
    // A file created with OwnerOnly gets mode 0600.
    TIniFile(secret, TIniFileAccess::OwnerOnly)
        .writeString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("v"));
    EXPECT_EQ(modeOf(secret), 0600u);

    // An existing shared file is tightened when rewritten as owner-only...
    writeRaw("[S]\nK=1\n", QStringLiteral("old.ini"));
    // Mode 0644 before the owner-only rewrite.
    QFile::setPermissions(path(QStringLiteral("old.ini")), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                               QFileDevice::ReadGroup |
                                                               QFileDevice::ReadOther);
    TIniFile(path(QStringLiteral("old.ini")), TIniFileAccess::OwnerOnly)
        .writeString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("2"));
    EXPECT_EQ(modeOf(path(QStringLiteral("old.ini"))), 0600u);

    // ...and a shared write keeps the permissions the file has.
    TIniFile(secret).writeString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("w"));
    // A shared write to an owner-only file does not widen it.
    EXPECT_EQ(modeOf(secret), 0600u);
    ::chmod(QFile::encodeName(path(QStringLiteral("old.ini"))).constData(), 0640);
    TIniFile(path(QStringLiteral("old.ini")))
        .writeString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("3"));
    // After chmod 0640, a shared write leaves the mode at 0640.
    EXPECT_EQ(modeOf(path(QStringLiteral("old.ini"))), 0640u);
}

} // namespace
