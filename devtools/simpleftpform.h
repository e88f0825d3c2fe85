#pragma once
// The FTP upload form: connects to a server, browses its folders and uploads one local file
// into the current server folder. A developer tool, opened from the test bench as a modal
// dialog.
//
// The connection settings live in section "FTP" of Config.ini: "ServerIP", "UserName" and
// the password, scrambled like every remembered password, under "PasswordScrambled". A plain
// "Password" that an older version left there is read once, moved under the new key and
// removed (a scrambled text cannot be told from a plain hexadecimal password, so one key
// cannot hold both). Errors reach the program's error box; the form stays open.
#include "devtools/ftpclient.h"
#include "shell/mainwindow/moduleform.h"

class QLineEdit;
class QPlainTextEdit;
class TButton;
class TLabel;

class TfrmSimpleFTP : public TModuleForm {
    Q_OBJECT
public:
    TfrmSimpleFTP(TAppContext &context, const QString &className, QWidget *parent = nullptr);
    ~TfrmSimpleFTP() override;

    QSize sizeHint() const override;

    // Connection boxes.
    TLabel *lblServerIP;
    QLineEdit *edtServerIP;
    TLabel *lblUserName;
    QLineEdit *edtUserName;
    TLabel *lblPassword;
    QLineEdit *edtPassword;
    TButton *btnConnect;
    // Transfer boxes; the server path is shown but no command reads it.
    TLabel *lblLocalPath;
    QLineEdit *edtLocalPath;
    TLabel *lblLocalFile;
    QLineEdit *edtLocalFile;
    TLabel *lblServerPath;
    QLineEdit *edtServerPath;
    TButton *btnUpload;
    // The listing of the current server folder, and the way up.
    TButton *btnParentFolder;
    QPlainTextEdit *memoServerFileList;
    // One line per protocol message.
    QPlainTextEdit *memoStatus;

    TFtpClient &Client() { return m_client; }

    // The commands behind the buttons and the double-click.
    void Connect();
    void ListFolder(const QString &name);
    void ParentFolder();
    void EnterListedFolder(int lineNumber);
    void Upload();
    // The file the upload sends: the local path with "\" as "/", ending in "/", and the
    // local file name.
    static QString SourceFileName(const QString &localPath, const QString &localFile);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    void readSettings();
    void writeSettings();

    TFtpClient m_client;
};
