// The FTP upload form against a real FTP server (pyftpdlib, started per test on a port of
// its own with a temporary home holding "web/"), driven through its boxes and buttons, with
// the program's error boxes read and closed as they come up:
//  - "连接" logs in and lands in "web" without listing it; "返回上级目录" then lists the home;
//    a double-click on a listing line enters the folder named by that line (blanks and
//    Chinese letters in the name too), a line naming a file leaves the folder as it was;
//  - uploads arrive byte for byte (a binary file, not turned into text) under the local
//    file's name, replace an older file, and leave no temporary file;
//  - an upload whose data connection breaks, or whose server refuses SIZE, RNFR or RNTO,
//    shows the box and leaves the old file untouched and no temporary file behind (one
//    that also refuses DELE keeps the old file and says the temporary one is left);
//  - a wrong password shows the box, leaves the form open and stores nothing;
//  - Config.ini keeps the password scrambled at mode 0600, a clear "Password" left by an
//    older version is moved and removed, and no status line shows the password;
//  - names holding "/", "\" or a line break are refused, and a missing or unreadable local
//    file stops the upload, before anything is sent.
#include "devtools/devtoolsregistry.h"
#include "devtools/ftplisting.h"
#include "devtools/simpleftpform.h"
#include "foundation/scrambledtext.h"
#include "platform/inifile.h"
#include "platform/widgets/application.h"
#include "platform/widgets/button.h"
#include "shell/mainwindow/moduleformfactory.h"
#include "tests/platformwidgets/screenshottesting.h"
#include "tests/shell/shelltesting.h"
#include "tests/support/ftpserverprocess.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextBlock>

#include <sys/stat.h>

namespace {


QByteArray ReadBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Every byte value, line breaks of both kinds and a lone CR: a text-mode transfer changes it.
QByteArray BinaryBytes(qsizetype size)
{
    QByteArray bytes;
    bytes.reserve(size);
    for (qsizetype i = 0; bytes.size() < size; ++i) {
        bytes.append(char(i % 256));
        if (i % 97 == 0)
            bytes.append("\r\n\n\r");
    }
    bytes.truncate(size);
    return bytes;
}

// A message as its box shows it: the box's text keeps one line break of CR LF.
QString AsShown(QString text)
{
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// The names of a listing, one per line that names something.
QStringList ListedNames(const QString &listing)
{
    QStringList names;
    for (const QString &line : listing.split(u'\n')) {
        const QString name = FtpListingLineName(line);
        if (!name.isEmpty())
            names << name;
    }
    return names;
}

// Entries of a server folder whose name starts with "." (temporary upload files).
QStringList HiddenEntries(const QString &folder)
{
    return QDir(folder)
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
        .filter(QRegularExpression(QStringLiteral("^\\.")));
}

class SimpleFtpForm : public ::testing::Test, public TWithApp {
protected:
    void SetUp() override
    {
        m_previousReporter = SetErrorReporter({});
        InstallMessageDialogErrorReporter();
        ASSERT_TRUE(local.isValid());
    }
    void TearDown() override
    {
        form.reset();
        SetErrorReporter(m_previousReporter);
    }

    void StartServer(const TFtpServerOptions &options = {})
    {
        server = std::make_unique<TFtpServerProcess>(options);
        ASSERT_GT(server->Port(), 0);
    }
    void OpenForm()
    {
        form = std::make_unique<TfrmSimpleFTP>(ctx.context, QStringLiteral("TfrmSimpleFTP"));
        form->show();
        QCoreApplication::processEvents();
    }
    // Types the server's address and user into the boxes and clicks "连接".
    void ConnectAs(const QString &password)
    {
        form->edtServerIP->setText(server->Address());
        form->edtUserName->setText(server->User());
        form->edtPassword->setText(password);
        form->btnConnect->click();
    }
    void Connect()
    {
        ConnectAs(server->Password());
        ASSERT_TRUE(boxes.empty()) << boxes.front().title.toStdString() << " "
                                   << boxes.front().detail.toStdString();
        ASSERT_EQ(form->Client().CurrentFolder(), QStringLiteral("web"));
    }
    // Fills the transfer boxes with a local file and clicks "上传".
    void UploadFile(const QString &name)
    {
        form->edtLocalPath->setText(local.path());
        form->edtLocalFile->setText(name);
        form->btnUpload->click();
    }
    // Double-clicks the listing line that names `name`, as the mouse does.
    void DoubleClickListed(const QString &name)
    {
        QTextBlock block = form->memoServerFileList->document()->firstBlock();
        while (block.isValid() && FtpListingLineName(block.text()) != name)
            block = block.next();
        ASSERT_TRUE(block.isValid()) << "no line names " << name.toStdString();
        const QRect line = form->memoServerFileList->cursorRect(QTextCursor(block));
        const QPoint at = line.center() + QPoint(4, 0);
        QWidget *viewport = form->memoServerFileList->viewport();
        QMouseEvent press(QEvent::MouseButtonPress, at, viewport->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, viewport->mapToGlobal(at), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &release);
        QMouseEvent twice(QEvent::MouseButtonDblClick, at, viewport->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &twice);
    }
    QStringList Listed() const { return ListedNames(form->memoServerFileList->toPlainText()); }
    QString Status() const { return form->memoStatus->toPlainText(); }
    QByteArray ConfigBytes() const { return ReadBytes(DataFolders().ConfigIniFileName); }

    TShellTestContext ctx;
    TModalDriver driver;
    // Every message box, read (kind, title, detail) and closed by the driver.
    std::vector<TSeenMessage> &boxes = driver.Messages;
    QTemporaryDir local;
    std::unique_ptr<TFtpServerProcess> server;
    std::unique_ptr<TfrmSimpleFTP> form;

private:
    TErrorReporter m_previousReporter;
};

TEST_F(SimpleFtpForm, IsTheRegisteredScreenWithItsCaptionAndSize)
{
    TModuleFormFactory factory;
    RegisterDeveloperScreens(factory);
    std::unique_ptr<TModuleForm> made(factory.Create(ctx.context, QStringLiteral("TfrmSimpleFTP")));
    auto *ftp = qobject_cast<TfrmSimpleFTP *>(made.get());
    ASSERT_NE(ftp, nullptr);
    EXPECT_EQ(ftp->windowTitle(), QStringLiteral("简易FTP"));
    EXPECT_EQ(ftp->sizeHint(), QSize(784, 562));
    EXPECT_EQ(ftp->edtPassword->echoMode(), QLineEdit::Password);
    const struct {
        QPushButton *button;
        const char16_t *caption;
    } buttons[] = {
        {ftp->btnConnect, u"连接"}, {ftp->btnUpload, u"上传"}, {ftp->btnParentFolder, u"返回上级目录"}};
    for (const auto &b : buttons)
        EXPECT_EQ(b.button->text(), QString::fromUtf16(b.caption));
}

TEST_F(SimpleFtpForm, ConnectLandsInWebAndTheParentFolderListsTheHome)
{
    ASSERT_NO_FATAL_FAILURE(StartServer());
    OpenForm();
    ASSERT_NO_FATAL_FAILURE(Connect());
    // Landing in "web" lists nothing.
    EXPECT_TRUE(form->memoServerFileList->toPlainText().isEmpty());

    form->btnParentFolder->click();
    ASSERT_TRUE(boxes.empty()) << boxes.front().title.toStdString();
    EXPECT_EQ(form->Client().CurrentFolder(), QString());
    QStringList home = Listed();
    home.sort();
    EXPECT_EQ(home,
              (QStringList{QStringLiteral("backup"), QStringLiteral("readme.txt"), QStringLiteral("web")}));

    // The status memo shows the conversation, one line per message.
    const QStringList status = Status().split(u'\n');
    EXPECT_TRUE(status.contains(QStringLiteral("> USER ") + server->User()));
    EXPECT_TRUE(status.contains(QStringLiteral("> PASS ****")));
    EXPECT_TRUE(status.contains(QStringLiteral("> CWD web")));
    EXPECT_TRUE(status.filter(QRegularExpression(QStringLiteral("^< 230 "))).size() == 1)
        << Status().toStdString();
}

TEST_F(SimpleFtpForm, DoubleClickEntersTheFolderNamedByTheClickedLine)
{
    ASSERT_NO_FATAL_FAILURE(StartServer());
    OpenForm();
    ASSERT_NO_FATAL_FAILURE(Connect());
    form->btnParentFolder->click();

    ASSERT_NO_FATAL_FAILURE(DoubleClickListed(QStringLiteral("web")));
    EXPECT_EQ(form->Client().CurrentFolder(), QStringLiteral("web"));
    QStringList web = Listed();
    web.sort();
    EXPECT_EQ(web, (QStringList{QStringLiteral("index.html"), QStringLiteral("pages"),
                                QStringLiteral("新 文件夹")}));
    form->edtLocalPath->setText(QStringLiteral("/home/developer/site"));
    form->edtLocalFile->setText(QStringLiteral("index.html"));
    ASSERT_NO_FATAL_FAILURE(SaveScreenshot(form.get(), QStringLiteral("devtools-ftp")));

    ASSERT_NO_FATAL_FAILURE(DoubleClickListed(QStringLiteral("新 文件夹")));
    EXPECT_TRUE(boxes.empty()) << boxes.front().title.toStdString() << boxes.front().detail.toStdString();
    EXPECT_EQ(form->Client().CurrentFolder(), QStringLiteral("web/新 文件夹"));
    EXPECT_TRUE(Listed().isEmpty());

    form->btnParentFolder->click();
    EXPECT_EQ(form->Client().CurrentFolder(), QStringLiteral("web"));
    ASSERT_TRUE(boxes.empty());

    // A file is no folder: the server refuses, the box says so, the folder stays.
    ASSERT_NO_FATAL_FAILURE(DoubleClickListed(QStringLiteral("index.html")));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].kind, DialogTypeError);
    EXPECT_TRUE(boxes[0].title.startsWith(QStringLiteral("FTP操作失败："))) << boxes[0].title.toStdString();
    EXPECT_EQ(form->Client().CurrentFolder(), QStringLiteral("web"));
    form->btnParentFolder->click();
    EXPECT_EQ(form->Client().CurrentFolder(), QString());
    EXPECT_TRUE(Listed().contains(QStringLiteral("readme.txt")));
}

TEST_F(SimpleFtpForm, UploadStoresTheBytesAndReplacesAnOlderFile)
{
    ASSERT_NO_FATAL_FAILURE(StartServer());
    OpenForm();
    ASSERT_NO_FATAL_FAILURE(Connect());
    const struct {
        const char *name;
        QByteArray bytes;
    } uploads[] = {
        {"data.bin", BinaryBytes(300'000)},           // a new file
        {"index.html", BinaryBytes(1234).toBase64()}, // over the server's own
        {"data.bin", BinaryBytes(17)},                // over the first upload, shorter
    };
    for (const auto &u : uploads) {
        SCOPED_TRACE(u.name);
        const QString name = QString::fromLatin1(u.name);
        ASSERT_NO_FATAL_FAILURE(WriteBytes(local.filePath(name), u.bytes));
        UploadFile(name);
        ASSERT_TRUE(boxes.empty()) << boxes.front().title.toStdString() << " "
                                   << boxes.front().detail.toStdString();
        EXPECT_EQ(ReadBytes(server->HomePath(QStringLiteral("web/") + name)), u.bytes);
        EXPECT_EQ(HiddenEntries(server->HomePath(QStringLiteral("web"))), QStringList());
    }
    // The local path may be written with "\" and without the closing separator.
    QString backslashed = local.path();
    backslashed.replace(u'/', u'\\');
    ASSERT_NO_FATAL_FAILURE(WriteBytes(local.filePath(QStringLiteral("notes.txt")), "line\r\n"));
    form->edtLocalPath->setText(backslashed);
    form->edtLocalFile->setText(QStringLiteral("notes.txt"));
    form->btnUpload->click();
    ASSERT_TRUE(boxes.empty()) << boxes.front().title.toStdString();
    EXPECT_EQ(ReadBytes(server->HomePath(QStringLiteral("web/notes.txt"))), QByteArray("line\r\n"));
}

TEST_F(SimpleFtpForm, SourceFileJoinsPathAndName)
{
    const struct {
        const char *path, *file, *source;
    } cases[] = {
        {"C:\\data\\web", "a.txt", "C:/data/web/a.txt"},
        {"C:\\data\\web\\", "a.txt", "C:/data/web/a.txt"},
        {"/home/u/site/", "a.txt", "/home/u/site/a.txt"},
        {"", "a.txt", "/a.txt"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TfrmSimpleFTP::SourceFileName(QString::fromLatin1(c.path), QString::fromLatin1(c.file)),
                  QString::fromLatin1(c.source))
            << c.path;
}

// A failed upload in every way the server can make it fail: the old file stays byte for
// byte, the box names the failure, the form stays open.
TEST_F(SimpleFtpForm, AFailedUploadKeepsTheOldFile)
{
    const struct {
        const char *what;
        TFtpServerOptions options;
        bool temporaryLeft; // the server refused even the clean-up
    } cases[] = {
        {"data connection cut", {64 * 1024, {}, {}}, false},
        {"SIZE refused", {-1, {QStringLiteral("SIZE")}, {}}, false},
        {"RNFR refused", {-1, {QStringLiteral("RNFR")}, {}}, false},
        {"RNTO refused", {-1, {QStringLiteral("RNTO")}, {}}, false},
        {"RNFR and DELE refused", {-1, {QStringLiteral("RNFR"), QStringLiteral("DELE")}, {}}, true},
    };
    const QByteArray fresh = BinaryBytes(4 * 1024 * 1024);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        boxes.clear();
        ASSERT_NO_FATAL_FAILURE(StartServer(c.options));
        OpenForm();
        ASSERT_NO_FATAL_FAILURE(Connect());
        const QByteArray old = ReadBytes(server->HomePath(QStringLiteral("web/index.html")));
        ASSERT_FALSE(old.isEmpty());
        ASSERT_NO_FATAL_FAILURE(WriteBytes(local.filePath(QStringLiteral("index.html")), fresh));

        UploadFile(QStringLiteral("index.html"));
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].kind, DialogTypeError);
        EXPECT_EQ(boxes[0].title, QStringLiteral("上传失败，服务器上的原文件保持不变。"));
        EXPECT_EQ(ReadBytes(server->HomePath(QStringLiteral("web/index.html"))), old);
        EXPECT_EQ(HiddenEntries(server->HomePath(QStringLiteral("web"))).size(), c.temporaryLeft ? 1 : 0);
        EXPECT_EQ(boxes[0].detail.contains(QStringLiteral("was not deleted")), c.temporaryLeft)
            << boxes[0].detail.toStdString();
        EXPECT_TRUE(form->isVisible());
        EXPECT_TRUE(form->Client().Connected());
        form.reset();
        server.reset();
    }
}

// Before "连接" the commands have no server; "连接" to another server leaves the first.
TEST_F(SimpleFtpForm, CommandsNeedAConnectionAndConnectingAgainSwitchesServers)
{
    ASSERT_NO_FATAL_FAILURE(StartServer());
    OpenForm();
    ASSERT_NO_FATAL_FAILURE(WriteBytes(local.filePath(QStringLiteral("a.txt")), "second"));
    form->btnParentFolder->click();
    UploadFile(QStringLiteral("a.txt"));
    ASSERT_EQ(boxes.size(), 2u);
    for (const TSeenMessage &box : boxes)
        EXPECT_EQ(box.title, QStringLiteral("尚未连接FTP服务器。"));
    EXPECT_TRUE(Status().isEmpty());

    boxes.clear();
    ASSERT_NO_FATAL_FAILURE(Connect());
    const std::unique_ptr<TFtpServerProcess> first = std::move(server);
    ASSERT_NO_FATAL_FAILURE(StartServer());
    ASSERT_NO_FATAL_FAILURE(Connect());
    UploadFile(QStringLiteral("a.txt"));
    ASSERT_TRUE(boxes.empty()) << boxes.front().title.toStdString();
    EXPECT_EQ(ReadBytes(server->HomePath(QStringLiteral("web/a.txt"))), QByteArray("second"));
    EXPECT_FALSE(QFile::exists(first->HomePath(QStringLiteral("web/a.txt"))));
    EXPECT_EQ(TIniFile(DataFolders().ConfigIniFileName)
                  .readString(QStringLiteral("FTP"), QStringLiteral("ServerIP")),
              server->Address());
}

TEST_F(SimpleFtpForm, AWrongPasswordShowsTheBoxAndStoresNothing)
{
    ASSERT_NO_FATAL_FAILURE(StartServer());
    OpenForm();
    ConnectAs(QStringLiteral("not-") + server->Password());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].kind, DialogTypeError);
    EXPECT_TRUE(boxes[0].title.startsWith(QStringLiteral("FTP操作失败："))) << boxes[0].title.toStdString();
    EXPECT_TRUE(boxes[0].detail.startsWith(QStringLiteral("530"))) << boxes[0].detail.toStdString();
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(form->Client().Connected());
    EXPECT_FALSE(ConfigBytes().contains("FTP"));

    // The form works on: the right password connects.
    boxes.clear();
    ASSERT_NO_FATAL_FAILURE(Connect());
}

TEST_F(SimpleFtpForm, ConfigIniKeepsThePasswordScrambledAndNoStatusLineShowsIt)
{
    ASSERT_NO_FATAL_FAILURE(StartServer());
    OpenForm();
    ASSERT_NO_FATAL_FAILURE(Connect());
    const QByteArray password = server->Password().toUtf8();

    const QString config = DataFolders().ConfigIniFileName;
    EXPECT_FALSE(ConfigBytes().contains(password));
    TIniFile ini(config);
    EXPECT_EQ(ini.readString(QStringLiteral("FTP"), QStringLiteral("ServerIP")), server->Address());
    EXPECT_EQ(ini.readString(QStringLiteral("FTP"), QStringLiteral("UserName")), server->User());
    const QString stored = ini.readString(QStringLiteral("FTP"), QStringLiteral("PasswordScrambled"));
    EXPECT_EQ(UnscrambleText(stored), server->Password());
    EXPECT_FALSE(ini.valueExists(QStringLiteral("FTP"), QStringLiteral("Password")));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(config).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // Connecting again with the same password leaves its stored text as it was.
    form->btnConnect->click();
    ASSERT_TRUE(boxes.empty());
    EXPECT_EQ(TIniFile(config).readString(QStringLiteral("FTP"), QStringLiteral("PasswordScrambled")),
              stored);

    // A new form fills its boxes from what was stored.
    form = std::make_unique<TfrmSimpleFTP>(ctx.context, QStringLiteral("TfrmSimpleFTP"));
    EXPECT_EQ(form->edtServerIP->text(), server->Address());
    EXPECT_EQ(form->edtUserName->text(), server->User());
    EXPECT_EQ(form->edtPassword->text(), server->Password());

    // A whole session never shows it, however often it logs in.
    form->show();
    form->btnConnect->click();
    form->btnParentFolder->click();
    UploadFile(QStringLiteral("missing.txt"));
    ASSERT_NO_FATAL_FAILURE(WriteBytes(local.filePath(QStringLiteral("a.txt")), "a"));
    UploadFile(QStringLiteral("a.txt"));
    EXPECT_FALSE(Status().isEmpty());
    EXPECT_FALSE(Status().contains(server->Password()));
    EXPECT_EQ(Status().count(QStringLiteral("> PASS ****")), Status().count(QStringLiteral("> USER ")));
}

TEST_F(SimpleFtpForm, AClearPasswordLeftInConfigIniIsMovedAndRemoved)
{
    ASSERT_NO_FATAL_FAILURE(StartServer());
    const QString config = DataFolders().ConfigIniFileName;
    ASSERT_NO_FATAL_FAILURE(
        WriteBytes(config, QStringLiteral("[Server]\r\nPortNo=8000\r\n[FTP]\r\nServerIP=%1\r\n"
                                          "UserName=%2\r\nPassword=%3\r\n")
                               .arg(server->Address(), server->User(), server->Password())
                               .toUtf8()));
    ::chmod(QFile::encodeName(config).constData(), 0644);

    OpenForm();
    EXPECT_EQ(form->edtPassword->text(), server->Password());
    EXPECT_FALSE(ConfigBytes().contains(server->Password().toUtf8()));
    TIniFile ini(config);
    EXPECT_FALSE(ini.valueExists(QStringLiteral("FTP"), QStringLiteral("Password")));
    EXPECT_EQ(UnscrambleText(ini.readString(QStringLiteral("FTP"), QStringLiteral("PasswordScrambled"))),
              server->Password());
    EXPECT_EQ(ini.readString(QStringLiteral("Server"), QStringLiteral("PortNo")), QStringLiteral("8000"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(config).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // The moved password logs in.
    form->btnConnect->click();
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(form->Client().Connected());
}

// Refusals happen before anything reaches the server: no status line is added.
TEST_F(SimpleFtpForm, BadNamesAndMissingFilesAreRefusedBeforeSending)
{
    ASSERT_NO_FATAL_FAILURE(StartServer());
    OpenForm();
    ASSERT_NO_FATAL_FAILURE(Connect());
    ASSERT_NO_FATAL_FAILURE(WriteBytes(local.filePath(QStringLiteral("a.txt")), "a"));
    ASSERT_TRUE(QDir(local.path()).mkdir(QStringLiteral("folder")));
    const struct {
        const char *what;
        std::function<void()> act;
        QString title;
    } cases[] = {
        {"a file name with /", [&] { UploadFile(QStringLiteral("../a.txt")); },
         QStringLiteral("名称【../a.txt】：\r\n它包含有无效的字符。")},
        {"a file name with \\", [&] { UploadFile(QStringLiteral("x\\a.txt")); },
         QStringLiteral("名称【x\\a.txt】：\r\n它包含有无效的字符。")},
        {"a file name with a line break", [&] { UploadFile(QStringLiteral("a.txt\r\nDELE index.html")); },
         QStringLiteral("名称【a.txt??DELE index.html】：\r\n它包含有无效的字符。")},
        {"a folder name with /", [&] { form->ListFolder(QStringLiteral("pages/../..")); },
         QStringLiteral("名称【pages/../..】：\r\n它包含有无效的字符。")},
        {"a missing local file", [&] { UploadFile(QStringLiteral("missing.txt")); },
         QStringLiteral("该文件不存在！\r\n【") + local.filePath(QStringLiteral("missing.txt")) +
             QStringLiteral("】")},
        {"a folder for a local file", [&] { UploadFile(QStringLiteral("folder")); },
         QStringLiteral("无法读取文件【") + local.filePath(QStringLiteral("folder")) + QStringLiteral("】")},
        {"an empty file name", [&] { UploadFile(QString()); }, QStringLiteral("名称不能为空。")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        boxes.clear();
        const QString before = Status();
        runGuarded(c.act);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].kind, DialogTypeError);
        EXPECT_EQ(boxes[0].title, AsShown(c.title));
        EXPECT_EQ(Status(), before);
        EXPECT_EQ(form->Client().CurrentFolder(), QStringLiteral("web"));
    }
    EXPECT_TRUE(QFile::exists(server->HomePath(QStringLiteral("web/index.html"))));
    EXPECT_EQ(HiddenEntries(server->HomePath(QStringLiteral("web"))), QStringList());
    EXPECT_FALSE(QFile::exists(server->HomePath(QStringLiteral("a.txt"))));
}

TEST(FtpClientStatus, MasksOnlyThePasswordCommand)
{
    const struct {
        const char *sent, *shown;
    } cases[] = {
        {"PASS secret", "PASS ****"}, {"pass secret with blanks", "pass ****"},
        {"PASS", "PASS ****"},        {"USER tester", "USER tester"},
        {"PASSIVE x", "PASSIVE x"},   {"CWD PASS word", "CWD PASS word"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TFtpClient::MaskedCommand(QString::fromLatin1(c.sent)), QString::fromLatin1(c.shown))
            << c.sent;
}

} // namespace
