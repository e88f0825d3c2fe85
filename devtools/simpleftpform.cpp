/*
 * Builds the FTP form's boxes, buttons and two memos, restores the connection settings from
 * Config.ini, and routes each command to the single TFtpClient member. The client's status lines
 * reach memoStatus through a sink that the constructor sets and the destructor clears. Listings
 * are plain text in memoServerFileList, and a double-click on one of its lines becomes a folder
 * change. Connect saves the settings it used and then moves into the "web" folder. Only ListFolder
 * refreshes the listing; the parent-folder button and the double-click both reach it.
 */
#include "devtools/simpleftpform.h"

#include "devtools/ftplisting.h"
#include "foundation/scrambledtext.h"
#include "platform/inifile.h"
#include "platform/widgets/application.h"
#include "platform/widgets/button.h"
#include "platform/widgets/label.h"
#include "shell/shelltext.h"
#include "shell/startup/configini.h"

#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QVBoxLayout>

namespace {

// All four keys sit in one section. The server and user keys go through ConfigIni, while
// readSettings reads the password keys through its own TIniFile.
const QString Section = QStringLiteral("FTP");
const QString ServerIPKey = QStringLiteral("ServerIP");
const QString UserNameKey = QStringLiteral("UserName");
const QString PasswordKey = QStringLiteral("PasswordScrambled");
// Where older versions kept the password in clear text.
const QString PlainPasswordKey = QStringLiteral("Password");

// sizeHint returns this same size, so a layout that asks for the preferred size gets the whole
// client area.
constexpr int ClientWidth = 784;
constexpr int ClientHeight = 562;

} // namespace

TfrmSimpleFTP::TfrmSimpleFTP(TAppContext &context, const QString &className, QWidget *parent)
    : TModuleForm(context, className, parent)
{
    setWindowTitle(Tx(u"简易FTP"));
    // The controls must exist before the status sink and readSettings run, because both write into
    // them.
    buildControls();
    m_client.SetStatusSink([this](const QString &line) { memoStatus->appendPlainText(line); });
    readSettings();
    // The form's boxes and memos are laid out for this client area; a window shows it whole
    // even where a new window would otherwise get two thirds of a small screen.
    setMinimumSize(ClientWidth, ClientHeight);
    resize(ClientWidth, ClientHeight);
}

TfrmSimpleFTP::~TfrmSimpleFTP()
{
    // The sink writes into a memo that is going away with the form.
    m_client.SetStatusSink({});
    // Runs after the sink is cleared, so anything the client reports while disconnecting reaches
    // no memo.
    m_client.Disconnect();
}

QSize TfrmSimpleFTP::sizeHint() const
{
    return QSize(ClientWidth, ClientHeight);
}

void TfrmSimpleFTP::buildControls()
{
    // Each caption label becomes the buddy of its box, so the label's shortcut moves focus to the
    // box.
    auto labelled = [this](TLabel *&label, const QString &caption, QLineEdit *&edit, const QString &name) {
        label = new TLabel(caption, this);
        edit = new QLineEdit(this);
        edit->setObjectName(name);
        label->setBuddy(edit);
    };
    labelled(lblServerIP, Tx(u"服务器地址"), edtServerIP, QStringLiteral("edtServerIP"));
    labelled(lblUserName, Tx(u"用户名"), edtUserName, QStringLiteral("edtUserName"));
    labelled(lblPassword, Tx(u"密码"), edtPassword, QStringLiteral("edtPassword"));
    edtPassword->setEchoMode(QLineEdit::Password);
    labelled(lblLocalPath, Tx(u"本地路径"), edtLocalPath, QStringLiteral("edtLocalPath"));
    labelled(lblLocalFile, Tx(u"本地文件"), edtLocalFile, QStringLiteral("edtLocalFile"));
    labelled(lblServerPath, Tx(u"服务器路径"), edtServerPath, QStringLiteral("edtServerPath"));

    btnConnect = new TButton(Tx(u"连接"), this);
    btnConnect->setObjectName(QStringLiteral("btnConnect"));
    btnUpload = new TButton(Tx(u"上传"), this);
    btnUpload->setObjectName(QStringLiteral("btnUpload"));
    btnParentFolder = new TButton(Tx(u"返回上级目录"), this);
    btnParentFolder->setObjectName(QStringLiteral("btnParentFolder"));

    memoServerFileList = new QPlainTextEdit(this);
    memoServerFileList->setObjectName(QStringLiteral("memoServerFileList"));
    memoServerFileList->setLineWrapMode(QPlainTextEdit::NoWrap);
    // A detailed listing lines its columns up with blanks.
    memoServerFileList->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Mouse events arrive at the viewport rather than at the QPlainTextEdit itself, so the
    // double-click filter is installed there.
    memoServerFileList->viewport()->installEventFilter(this);
    memoStatus = new QPlainTextEdit(this);
    memoStatus->setObjectName(QStringLiteral("memoStatus"));
    memoStatus->setReadOnly(true);
    memoStatus->setLineWrapMode(QPlainTextEdit::NoWrap);

    auto *boxes = new QGridLayout;
    boxes->addWidget(lblServerIP, 0, 0);
    boxes->addWidget(edtServerIP, 0, 1);
    boxes->addWidget(lblUserName, 0, 2);
    boxes->addWidget(edtUserName, 0, 3);
    boxes->addWidget(lblPassword, 0, 4);
    boxes->addWidget(edtPassword, 0, 5);
    boxes->addWidget(btnConnect, 0, 6);
    boxes->addWidget(lblLocalPath, 1, 0);
    // The grid has seven columns. The local path spans columns 1 to 3 and the server path spans
    // columns 1 to 5. The stretch factors 3, 2 and 2 share extra width among the three box
    // columns.
    boxes->addWidget(edtLocalPath, 1, 1, 1, 3);
    boxes->addWidget(lblLocalFile, 1, 4);
    boxes->addWidget(edtLocalFile, 1, 5);
    boxes->addWidget(btnUpload, 1, 6);
    boxes->addWidget(lblServerPath, 2, 0);
    boxes->addWidget(edtServerPath, 2, 1, 1, 5);
    boxes->setColumnStretch(1, 3);
    boxes->setColumnStretch(3, 2);
    boxes->setColumnStretch(5, 2);

    auto *listingBar = new QHBoxLayout;
    listingBar->addWidget(btnParentFolder);
    listingBar->addStretch(1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addLayout(boxes);
    layout->addLayout(listingBar);
    // Of any extra height, the listing gets three parts and the status memo two.
    layout->addWidget(memoServerFileList, 3);
    layout->addWidget(memoStatus, 2);

    connectGuarded(btnConnect, &QPushButton::clicked, this, [this](bool) { Connect(); });
    connectGuarded(btnParentFolder, &QPushButton::clicked, this, [this](bool) { ParentFolder(); });
    connectGuarded(btnUpload, &QPushButton::clicked, this, [this](bool) { Upload(); });
}

void TfrmSimpleFTP::readSettings()
{
    const QString fileName = ConfigIni::FileName();
    // Without a known Config.ini nothing is read and the boxes stay empty; writeSettings skips in
    // the same way.
    if (fileName.isEmpty())
        return;
    edtServerIP->setText(ConfigIni::Read(Section, ServerIPKey));
    edtUserName->setText(ConfigIni::Read(Section, UserNameKey));
    // Opened with owner-only access, for the two password keys only.
    TIniFile ini(fileName, TIniFileAccess::OwnerOnly);
    if (ini.valueExists(Section, PlainPasswordKey)) {
        // The clear password an older version wrote is the newer of the two when both are
        // there: moved under the scrambled key, then gone from the file.
        const QString plain = ini.readString(Section, PlainPasswordKey);
        edtPassword->setText(plain);
        runGuarded([&] {
            // The scrambled key is rewritten only when it is missing or unscrambles to a different
            // password, and the clear key is deleted either way. The function then returns without
            // reading the scrambled key into the box, because the clear password is already there.
            if (UnscrambleText(ini.readString(Section, PasswordKey)) != plain ||
                !ini.valueExists(Section, PasswordKey))
                ini.writeString(Section, PasswordKey, ScrambleText(plain));
            ini.deleteKey(Section, PlainPasswordKey);
        });
        return;
    }
    edtPassword->setText(UnscrambleText(ini.readString(Section, PasswordKey)));
}

void TfrmSimpleFTP::writeSettings()
{
    const QString fileName = ConfigIni::FileName();
    if (fileName.isEmpty())
        return;
    ConfigIni::Write(Section, ServerIPKey, edtServerIP->text());
    ConfigIni::Write(Section, UserNameKey, edtUserName->text());
    // An unchanged password keeps its stored text (scrambling draws new digits each time).
    const QString password = edtPassword->text();
    // For example, when the box still holds what readSettings put there, the unscrambled stored
    // text equals it and the file is left untouched.
    if (UnscrambleText(ConfigIni::Read(Section, PasswordKey)) != password)
        ConfigIni::Write(Section, PasswordKey, ScrambleText(password));
}

void TfrmSimpleFTP::Connect()
{
    // Settings are written only after the client's Connect returns, so a connect that throws
    // leaves the stored values as they were.
    m_client.Connect(edtServerIP->text(), edtUserName->text(), edtPassword->text());
    writeSettings();
    // A connection starts in the server's "web" folder. Nothing is listed until a folder command
    // runs.
    m_client.ChangeFolder(QStringLiteral("web"));
}

void TfrmSimpleFTP::ListFolder(const QString &name)
{
    // Cleared first, so a failing folder change leaves an empty listing rather than the previous
    // folder's.
    memoServerFileList->clear();
    m_client.ChangeFolder(name);
    memoServerFileList->setPlainText(m_client.ListCurrentFolder());
}

void TfrmSimpleFTP::ParentFolder()
{
    ListFolder(QStringLiteral(".."));
}

void TfrmSimpleFTP::EnterListedFolder(int lineNumber)
{
    // lineNumber is a block number of the listing. A number outside it, such as -1, gives an
    // invalid block, and nothing happens.
    const QTextBlock block = memoServerFileList->document()->findBlockByNumber(lineNumber);
    if (!block.isValid())
        return;
    const QString name = FtpListingLineName(block.text());
    // A line naming nothing (a blank line, the "total" line) enters nothing.
    if (name.isEmpty())
        return;
    ListFolder(name);
}

QString TfrmSimpleFTP::SourceFileName(const QString &localPath, const QString &localFile)
{
    // For example, "C:\data" and "a.txt" give "C:/data/a.txt". "C:/data/" gets no second slash and
    // gives the same result.
    QString path = localPath;
    path.replace(u'\\', u'/');
    if (!path.endsWith(u'/'))
        path += u'/';
    return path + localFile;
}

void TfrmSimpleFTP::Upload()
{
    const QString name = edtLocalFile->text();
    // The name is checked before anything is sent. The same name serves as the local file and as
    // the file's name in the current server folder.
    TFtpClient::CheckName(name);
    m_client.Upload(SourceFileName(edtLocalPath->text(), name), name);
}

bool TfrmSimpleFTP::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == memoServerFileList->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // The listing line entered is the block under the double-click position, taken in viewport
        // coordinates.
        const int line = memoServerFileList->cursorForPosition(mouse->position().toPoint()).blockNumber();
        runGuarded([&] { EnterListedFolder(line); });
        // Returning true keeps the memo from handling the double-click itself, so it selects no
        // word.
        return true;
    }
    return TModuleForm::eventFilter(watched, event);
}
