#pragma once
// The second dialog of the log-in: the account set ("账套") and its password, checked by
// the server, which answers the code every later call carries. The dialog can also create
// an account set (when the server allows it), enter the demo account set (on the maker's
// hosted service), change the account set's password, forget the remembered name and
// password, and confirm itself after a countdown.
#include <QDialog>

class QCheckBox;
class QLineEdit;
class TAppContext;
class TAutoLoginCountdown;
class TButton;
class TLabel;
class TPanel;

class TfrmSelectUserDatabase : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSelectUserDatabase(TAppContext &context, QWidget *parent = nullptr);

    QString ConfigGroupName;
    bool IsOK = false;
    TPanel *pnlMain = nullptr;
    QLineEdit *edtDatabaseName = nullptr;
    QLineEdit *edtPassword = nullptr;
    QLineEdit *edtCountDown = nullptr;
    TButton *btnOK = nullptr;
    TButton *btnCancel = nullptr;
    QCheckBox *CheckBoxAutoLogin = nullptr;
    TLabel *lblCreateUserDatabase = nullptr; // null when the server does not allow it
    TLabel *lblEnterDemoDatabase = nullptr;  // null off the hosted service
    TLabel *lblModifyPassword = nullptr;
    TAutoLoginCountdown *Countdown = nullptr;

    void CreateControls();
    void FormShow();
    void btnOKClick();
    void btnCreateUserDatabaseClick();
    void btnEnterDemoDatabaseClick();
    void btnModifyPasswordClick();
    void btnClearRecordClick();
    void CheckBoxAutoLoginClick();
    void Timer1Timer();

protected:
    void showEvent(QShowEvent *event) override;

private:
    TAppContext &m_context;
    bool m_shown = false;
};

// Shows the dialog once; false, after telling the user and asking the program to end,
// when it was cancelled.
bool ShowSelectUserDatabaseDialog(TAppContext &context);

// The rules of a new account set's code: trimmed and lower-cased, not empty, at most 8
// characters, an ASCII letter first, only ASCII letters and digits. The messages of every
// rule broken, in that order; empty when the code passes.
QString CheckUserDatabaseName(const QString &code);
