// The self-upgrade's safe forms: the updater archive only over HTTPS with certificate
// checks, its extraction confined to one folder, the user asked before the updater starts,
// and an unreachable server never taken for an upgrade.
#include "foundation/inifunctions.h"
#include "metadata/datafolders.h"
#include "platform/inifile.h"
#include "server/servercallcontext.h"
#include "shell/dialogs/upgradesystemdialog.h"
#include "shell/dialogs/versioncheck.h"
#include "shell/startup/applicationtype.h"
#include "shell/startup/upgradedownload.h"
#include "shell/startup/ziparchive.h"
#include "tests/foundationwidgets/loopbackhttpserver.h"
#include "tests/shell/shelltesting.h"
#include "tests/support/loopbackhttpsserver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

namespace {

// A zip archive of the given entries, stored or deflated, with Unix modes.
// A damage to the entry's headers can be asked for: a wrong CRC or size, or flags.
struct TZipEntry {
    // Entry path, written unchanged into both the local and the central header, so tests can
    // supply "../", absolute or backslash names.
    QByteArray name;
    QByteArray data;
    int mode = 0644; // a file type in the mode (a link, say) replaces the plain file's
    // True writes compression method 8 with a raw deflate stream; false writes method 0 and stores
    // the bytes as they are.
    bool deflate = true;
    // XORed into the true CRC-32 of the uncompressed data, so any nonzero value puts the same
    // wrong checksum in both headers, and 0 keeps it correct.
    quint32 crcXor = 0;
    // Uncompressed size written to the headers; -1 means the real data size, so 4001 recorded for
    // 4000 bytes claims one byte too many.
    qint64 recordedSize = -1;
    // General-purpose flag word copied into both headers; in the zip format bit 0, the value 1
    // used below, marks an encrypted entry.
    quint32 flags = 0;
};

// Appends the low 16 bits of v little-endian, low byte first, as zip headers need: 0x0403 becomes
// the bytes 03 04.
void put16(QByteArray &b, quint32 v)
{
    b.append(char(v & 0xFF));
    b.append(char((v >> 8) & 0xFF));
}
// Four little-endian bytes, written as the low half and then the high half.
void put32(QByteArray &b, quint32 v)
{
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

// The negative window bits select a raw deflate stream with no zlib header or trailer, which is
// the form a zip entry holds.
QByteArray rawDeflate(const QByteArray &data)
{
    z_stream s{};
    deflateInit2(&s, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // deflateBound gives an upper limit for the whole output, so the single Z_FINISH call can
    // complete in one pass; the buffer is then cut to total_out.
    QByteArray out(int(deflateBound(&s, uLong(data.size()))), 0);
    s.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    s.avail_in = uInt(data.size());
    s.next_out = reinterpret_cast<Bytef *>(out.data());
    s.avail_out = uInt(out.size());
    deflate(&s, Z_FINISH);
    out.resize(int(s.total_out));
    deflateEnd(&s);
    return out;
}

// Each entry's local header and data go into zip, while its central directory record, with the
// offset of that local header, is collected in central; the directory and the end record are
// appended last. No extra fields, comments or data descriptors are written, and both headers carry
// the same CRC, sizes and flags.
QByteArray makeZip(const QList<TZipEntry> &entries)
{
    QByteArray zip, central;
    for (const TZipEntry &e : entries) {
        const QByteArray packed = e.deflate ? rawDeflate(e.data) : e.data;
        const quint32 crc =
            crc32(0, reinterpret_cast<const Bytef *>(e.data.constData()), uInt(e.data.size())) ^ e.crcXor;
        const quint32 size = quint32(e.recordedSize >= 0 ? e.recordedSize : e.data.size());
        // A mode that already has bits in the file-type mask 0170000 is kept, so 0120777 stays a
        // symbolic link; otherwise the regular-file type 0100000 is added, turning 0755 into
        // 0100755.
        const quint32 mode = (e.mode & 0170000) ? quint32(e.mode) : quint32(0100000 | e.mode);
        const quint32 offset = quint32(zip.size());
        // Local file header: signature, version needed 2.0, flags and method, followed by a zero
        // time and date.
        put32(zip, 0x04034b50);
        put16(zip, 20);
        put16(zip, e.flags);
        put16(zip, e.deflate ? 8 : 0);
        put32(zip, 0);
        put32(zip, crc);
        put32(zip, quint32(packed.size()));
        put32(zip, size);
        // The name length comes before the zero extra-field length, so the packed data starts
        // right after the name.
        put16(zip, quint32(e.name.size()));
        put16(zip, 0);
        zip += e.name + packed;
        put32(central, 0x02014b50);
        // A high byte of 3 marks a Unix host, which tells a reader that the external attributes
        // hold a Unix mode.
        put16(central, (3 << 8) | 20); // made on Unix
        put16(central, 20);
        put16(central, e.flags);
        put16(central, e.deflate ? 8 : 0);
        put32(central, 0);
        put32(central, crc);
        put32(central, quint32(packed.size()));
        put32(central, size);
        put16(central, quint32(e.name.size()));
        // Extra-field length, comment length, starting disk and internal attributes are all zero.
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        // The Unix mode occupies the upper 16 bits of the external attributes.
        put32(central, mode << 16);
        put32(central, offset);
        central += e.name;
    }
    const quint32 cdOffset = quint32(zip.size());
    zip += central;
    // End of central directory record: zero disk numbers, the entry count on this disk and in
    // total, then the directory size and offset and a zero comment length, which makes it the last
    // 22 bytes of the archive.
    put32(zip, 0x06054b50);
    put16(zip, 0);
    put16(zip, 0);
    put16(zip, quint32(entries.size()));
    put16(zip, quint32(entries.size()));
    put32(zip, quint32(central.size()));
    put32(zip, cdOffset);
    put16(zip, 0);
    return zip;
}

// Returns the path it was given, so a call can both create a file and pass its path on in one
// expression.
QString writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

// An unreadable file yields an empty array, so a missing file compares unequal to any expected
// non-empty content.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Each test gets a fresh shell context with its own folder, and an authority file in that folder
// which the trust cases pass as the extra CA.
class UpgradeTest : public TWithApp, public ::testing::Test {
protected:
    void SetUp() override
    {
        env = std::make_unique<TShellTestContext>();
        caFile = TestTls::WriteAuthorityFile(env->folder.Base() + QStringLiteral("/test-ca.pem"));
    }
    std::unique_ptr<TShellTestContext> env;
    QString caFile;
};

} // namespace

TEST(UpgradeAddressTest, OnlyHttpsAddressesWithAHostAreAccepted)
{
    struct Case {
        const char *address;
        bool ok;
    } cases[] = {
        {"https://updates.example.com/edition", true},
        {"HTTPS://updates.example.com/x.zip", true},
        {"http://updates.example.com/x.zip", false},
        {"ftp://updates.example.com/x.zip", false},
        {"file:///tmp/UpgradeSystem.zip", false},
        {"https:///nohost.zip", false},
        {"updates.example.com/x.zip", false},
        {"", false},
    };
    for (const Case &c : cases) {
        // SCOPED_TRACE attaches the address to any failure inside this iteration.
        SCOPED_TRACE(c.address);
        EXPECT_EQ(IsSecureDownloadAddress(QLatin1String(c.address)), c.ok);
    }
}

// One archive is served from three HTTPS routes and one plain HTTP route; only the trusted HTTPS
// route may yield a file.
TEST_F(UpgradeTest, TheArchiveComesOnlyFromAServerTheCertificateChecksTrust)
{
    const QByteArray archive = makeZip({{"UpgradeSystem", "#!/bin/sh\necho updating\n", 0755}});
    TLoopbackHttpServer plain;
    plain.route("/UpgradeSystem.zip", [&](const QByteArray &) {
        return TLoopbackHttpServer::ok(archive);
    });
    // The /downgrade route redirects here, so following that redirect would show up as a request
    // to the plain server.
    const QByteArray plainUrl = "http://127.0.0.1:" + QByteArray::number(plain.port()) + "/UpgradeSystem.zip";
    // Each route maps to a status, a body and a redirect target.
    TLoopbackHttpsServer https({{"/ok/UpgradeSystem.zip", {200, archive, {}}},
                                {"/downgrade/UpgradeSystem.zip", {302, {}, plainUrl}},
                                {"/gone/UpgradeSystem.zip", {404, "no", {}}}});
    const QString target = env->folder.Base() + QStringLiteral("/UpgradeSystem.zip");

    struct Case {
        const char *what;
        QString url;
        bool trustTestCa;
        bool ok;
    } cases[] = {
        {"trusted certificate", https.Url("/ok/UpgradeSystem.zip"), true, true},
        {"certificate of an authority the store does not hold", https.Url("/ok/UpgradeSystem.zip"), false, false},
        {"plain http", QString::fromLatin1(plainUrl), true, false},
        {"redirect from https to http", https.Url("/downgrade/UpgradeSystem.zip"), true, false},
        {"missing on the server", https.Url("/gone/UpgradeSystem.zip"), true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Removing the target first makes the existence check reflect this case's download alone.
        QFile::remove(target);
        TUpgradeDownloadOptions options;
        // Without caFile no extra authority is given, so the test server's certificate is expected
        // to fail verification.
        if (c.trustTestCa)
            options.caFile = caFile;
        QString error;
        EXPECT_EQ(DownloadUpgradeFile(c.url, target, options, error), c.ok) << error.toStdString();
        EXPECT_EQ(QFile::exists(target), c.ok) << "a failed download leaves no file";
        if (c.ok) {
            EXPECT_EQ(readFile(target), archive);
        } else {
            EXPECT_FALSE(error.isEmpty());
        }
    }
    // The count covers every case, so zero shows both that the direct http address was refused
    // before connecting and that the redirect was never followed.
    EXPECT_EQ(plain.requests().size(), 0) << "nothing is ever fetched over plain http";
}

// Each file is expected to land directly in the folder under its last name component, whichever
// slash it uses, while the directory entry and the link entry write nothing.
TEST_F(UpgradeTest, ExtractionKeepsEveryFileInsideTheFolder)
{
    const QString folder = env->folder.Base() + QStringLiteral("/out");
    QDir().mkpath(folder);
    const QString archive = env->folder.Base() + QStringLiteral("/a.zip");
    // 04755 carries the set-user-id bit, which the stat check below expects to be dropped.
    writeFile(archive, makeZip({{"bin/UpgradeSystem", "updater", 04755, true},
                                {"../../evil.sh", "evil", 0644, false},
                                {"docs/", "", 0755, false},
                                {"/etc/readme.txt", "hello", 0600, true},
                                {"..\\..\\win.txt", "win", 0644, true},
                                {"passwd-link", "/etc/passwd", 0120777, false}}));
    // A link already in the folder is replaced, never written through.
    const QString outside = writeFile(env->folder.Base() + QStringLiteral("/outside.txt"), "untouched");
    // This link has the same base name as the /etc/readme.txt entry.
    ASSERT_TRUE(QFile::link(outside, folder + QStringLiteral("/readme.txt")));
    QStringList written;
    QString error;
    ASSERT_TRUE(ExtractZipToFolder(archive, folder, &written, error)) << error.toStdString();
    // Base names in archive order, without docs/ and passwd-link.
    EXPECT_EQ(written, (QStringList{QStringLiteral("UpgradeSystem"), QStringLiteral("evil.sh"),
                                    QStringLiteral("readme.txt"), QStringLiteral("win.txt")}));
    EXPECT_EQ(readFile(folder + QStringLiteral("/UpgradeSystem")), QByteArray("updater"));
    EXPECT_EQ(readFile(folder + QStringLiteral("/evil.sh")), QByteArray("evil"));
    EXPECT_EQ(readFile(folder + QStringLiteral("/win.txt")), QByteArray("win"));
    EXPECT_FALSE(QFile::exists(env->folder.Base() + QStringLiteral("/evil.sh")));
    EXPECT_FALSE(QFileInfo(folder + QStringLiteral("/readme.txt")).isSymLink());
    EXPECT_EQ(readFile(folder + QStringLiteral("/readme.txt")), QByteArray("hello"));
    EXPECT_EQ(readFile(outside), QByteArray("untouched"));
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/passwd-link")) ||
                 QFileInfo(folder + QStringLiteral("/passwd-link")).isSymLink())
        << "a link entry is not recreated";
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/docs")));
    // The owner's execute bit from 04755 survives, while 0644 gives none.
    EXPECT_TRUE(QFile::permissions(folder + QStringLiteral("/UpgradeSystem")) & QFile::ExeOwner);
    EXPECT_FALSE(QFile::permissions(folder + QStringLiteral("/evil.sh")) & QFile::ExeOwner);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(folder + QStringLiteral("/UpgradeSystem")).constData(), &st), 0);
    // 07000 covers the set-user-id, set-group-id and sticky bits.
    EXPECT_EQ(st.st_mode & 07000, 0u) << "no set-id bit is ever restored";
    // Exactly the four written files; anything more would be left over from extraction.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 4)
        << "no temporary file is left over";
}

TEST_F(UpgradeTest, DamagedArchivesAreRefused)
{
    // 4000 identical bytes compress to a short deflate stream, so damage to one of its bytes
    // breaks the data.
    const QByteArray good = makeZip({{"UpgradeSystem", QByteArray(4000, 'u'), 0755, true}});
    QByteArray badCrc = good;
    // The first "UpgradeSystem" is the name in the local header, and the extra-field length is
    // zero, so +13 skips the 13-character name and +2 reaches the third byte of the deflated
    // stream.
    badCrc[good.indexOf("UpgradeSystem") + 13 + 2] ^= 0x55; // a byte of the packed data
    // These are the same bytes as in good, so each CRC or size case differs from a correct archive
    // only in the one header field it damages.
    const QByteArray data(4000, 'u');
    struct Case {
        const char *what;
        QByteArray bytes;
        const char *errorHas = ""; // the part of the reason that names the fault
    } cases[] = {
        {"not a zip", QByteArray("hello world, this is no archive at all"), "Not a zip archive"},
        {"cut short", good.left(good.size() / 2), "its end is missing"},
        {"end record cut off", good.left(good.size() - 4), "its end is missing"},
        {"data changed", badCrc},
        {"empty file", QByteArray()},
        {"stored data with a wrong CRC", makeZip({{"UpgradeSystem", data, 0755, false, 0x1}}), "Checksum mismatch"},
        {"deflated data with a wrong CRC", makeZip({{"UpgradeSystem", data, 0755, true, 0x80000000}}),
         "Checksum mismatch"},
        {"size recorded too large", makeZip({{"UpgradeSystem", data, 0755, true, 0, 4001}}), "shorter than recorded"},
        {"size recorded too small", makeZip({{"UpgradeSystem", data, 0755, true, 0, 3999}}), "longer than recorded"},
        {"encrypted entry", makeZip({{"UpgradeSystem", data, 0755, false, 0, -1, 1}}), "Unsupported entry"},
        {"entry named ..", makeZip({{"UpgradeSystem", data, 0755, true}, {"a/..", "x", 0644, false}}),
         "Bad file name"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString folder = env->folder.Base() + QStringLiteral("/bad");
        // The folder is recreated empty for each case, so no leftover from one case is seen by the
        // next.
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        const QString archive = writeFile(env->folder.Base() + QStringLiteral("/bad.zip"), c.bytes);
        QString error;
        EXPECT_FALSE(ExtractZipToFolder(archive, folder, nullptr, error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_TRUE(error.contains(QLatin1String(c.errorHas))) << error.toStdString();
        // AllEntries together with Hidden also catches folders, links and hidden temporary files.
        const QStringList left = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        // The whole first entry comes before the bad name, so it is already written when the
        // refusal happens.
        if (QByteArray(c.what) == "entry named ..") {
            // The files before the bad entry stay, as documented; nothing else appears.
            EXPECT_EQ(left, QStringList{QStringLiteral("UpgradeSystem")});
        } else {
            EXPECT_TRUE(left.isEmpty()) << "a refused entry leaves no file: " << left.join(u' ').toStdString();
        }
    }
}

// The archive is unpacked into the software-data folder, beside the user's settings and
// logs: an entry named like one of them, in any case and under any folder of the archive,
// refuses the whole archive before a single file is written, and the user's file stays.
TEST_F(UpgradeTest, EntriesNamedLikeTheUsersDataAreRefused)
{
    // The names appear in different letter cases, under a folder and behind a backslash traversal;
    // RecentSelectedTime matches a folder, not a file.
    const char *names[] = {"Config.ini", "config.INI", "UserParameters.ini", "frmModuleField.UserDefinedParameter",
                           "RecentLog", "bin/Barcode.jpg", "..\\Config.ini", "RecentSelectedTime"};
    for (const char *name : names) {
        SCOPED_TRACE(name);
        const QString folder = env->folder.Base() + QStringLiteral("/data");
        QDir(folder).removeRecursively();
        // The folder and Config.ini stand for the user's data. The archive's first entry is
        // harmless, so its absence afterwards shows that names are checked before anything is
        // written.
        QDir().mkpath(folder + QStringLiteral("/RecentSelectedTime"));
        const QString config = writeFile(folder + QStringLiteral("/Config.ini"), "[Server]\nServer=mine\n");
        const QString archive = writeFile(env->folder.Base() + QStringLiteral("/named.zip"),
                                          makeZip({{"UpgradeSystem", "updater", 0755, true}, {name, "theirs", 0644, true}}));
        QString error;
        EXPECT_FALSE(ExtractZipToFolder(archive, folder, nullptr, error));
        EXPECT_TRUE(error.contains(QStringLiteral("Refused entry"))) << error.toStdString();
        EXPECT_EQ(readFile(config), QByteArray("[Server]\nServer=mine\n"));
        EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/UpgradeSystem"))) << "nothing is written";
    }
    // Program files of any other name pass.
    for (const char *name : {"UpgradeSystem", "libupdater.so.1", "Config.ini.sample", "readme.txt"})
        EXPECT_FALSE(IsSoftwareDataFileName(QString::fromLatin1(name))) << name;
}

// StartUpdater runs through the injected AskUser, StartProgram and ShowPlainMessage hooks, so no
// real dialog or process appears; asked and started record what the hooks received.
TEST_F(UpgradeTest, TheUpdaterStartsOnlyWhenTheUserAgrees)
{
    const QByteArray archive = makeZip({{"UpgradeSystem", "#!/bin/sh\n", 0755}});
    TLoopbackHttpsServer https({{"/edition/UpgradeSystem.zip", {200, archive, {}}}});
    // The extra CA in the settings lets the download from the loopback HTTPS server pass in the
    // fetch case.
    env->context.Settings.UpgradeExtraCaFile = caFile;

    struct Case {
        const char *what;
        bool updaterThere;
        QString link;
        bool agree;
        bool asked, started;
    } cases[] = {
        {"updater present, user agrees", true, QStringLiteral("https://nowhere.invalid"), true, true, true},
        {"updater present, user declines", true, QStringLiteral("https://nowhere.invalid"), false, true, false},
        {"fetched over https, then asked", false, https.Url("/edition"), true, true, true},
        {"http link: nothing fetched, nothing asked", false, QStringLiteral("http://127.0.0.1:9/edition"), true,
         false, false},
    };
    // The cases with an updater present use a .invalid host, which can never resolve, so they pass
    // only if no download is attempted.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The updater is removed first, so it is present only in the cases that write it.
        QFile::remove(TfrmUpgradeSystem::UpdaterPath());
        if (c.updaterThere)
            writeFile(TfrmUpgradeSystem::UpdaterPath(), "#!/bin/sh\n");
        TfrmUpgradeSystem dialog(env->context);
        dialog.pApplicationExeDownloadLink = c.link;
        bool asked = false;
        QString started;
        QString plainMessage;
        dialog.AskUser = [&](const QString &) {
            asked = true;
            return c.agree;
        };
        dialog.StartProgram = [&](const QString &program) {
            started = program;
            return true;
        };
        dialog.ShowPlainMessage = [&](const QString &text) { plainMessage = text; };
        // On a mismatch the plain message is printed to explain why.
        EXPECT_EQ(dialog.StartUpdater(), c.started) << plainMessage.toStdString();
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(started, c.started ? TfrmUpgradeSystem::UpdaterPath() : QString());
        // This holds for every case, whether or not a download took place.
        EXPECT_FALSE(QFile::exists(TfrmUpgradeSystem::UpdaterArchivePath())) << "the archive does not stay";
        if (!c.asked) {
            // When nothing is asked, the message must begin with the dialog's fixed
            // download-failure text.
            EXPECT_TRUE(plainMessage.startsWith(QStringLiteral("无法下载文件。"))) << plainMessage.toStdString();
        }
    }
}

// Listening on port 0 and then closing yields a local port on which nothing listens, so the
// version check's connection is refused.
TEST_F(UpgradeTest, AnUnreachableServerIsAConnectionFailureNeverAnUpgrade)
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const int port = probe.serverPort();
    probe.close();
    env->call.ServerConnection.SetHostName(QStringLiteral("127.0.0.1"));
    env->call.ServerConnection.SetPort(port);
    env->context.State.IsServerOnTesmoraCloud = true; // a hosted client would be offered the upgrade
    // The driver's Windows and Messages are checked below to show that no upgrade window and no
    // message box appeared.
    TModalDriver driver;
    EXPECT_FALSE(CheckClientVersion(env->context));
    // The failed connection is counted as exactly one termination.
    EXPECT_EQ(env->terminations, 1);
    EXPECT_FALSE(driver.Windows.contains(QStringLiteral("frmUpgradeSystem")));
    EXPECT_TRUE(driver.Messages.empty()) << "no version box for a server that never answered";
    // No download link is stored in Config.ini, so a later start is not sent to an upgrade either.
    EXPECT_TRUE(ReadIniString(DataFolders().ConfigIniFileName, QStringLiteral("Application"),
                              QStringLiteral("ApplicationExeDownloadLink"))
                    .isEmpty());
}

// Only the server version 654 is passed; the expected text lists it first and then 653, a figure
// that comes from elsewhere, separated by CRLF line breaks.
TEST_F(UpgradeTest, TheVersionBoxNamesBothVersions)
{
    EXPECT_EQ(VersionMismatchText(654), QStringLiteral("服务器【版本号】：654\r\n软件程序【版本号】：653\r\n\r\n"
                                                       "请使用与服务器版本号一致的软件程序。"));
}

// The exe folder points at an empty test bin folder, and InitExcelToolApplication is expected to
// return false when given null arguments.
TEST_F(UpgradeTest, NothingIsCopiedUnderTheEditionsProgramName)
{
    ASSERT_TRUE(LoadApplicationType(env->context));
    DataFolders().ExeFolder = env->folder.Base() + QStringLiteral("/bin/");
    QDir().mkpath(DataFolders().ExeFolder);
    EXPECT_FALSE(InitExcelToolApplication(env->context, nullptr, nullptr));
    const QString target = CopyProgramFileForEdition(env->context);
    // The copy's target is the exe folder plus the fixed program name, yet the folder stays empty,
    // so the path is returned without any file being copied.
    EXPECT_EQ(target, DataFolders().ExeFolder + QStringLiteral("Tesmora"));
    EXPECT_TRUE(QDir(DataFolders().ExeFolder).isEmpty());
}
