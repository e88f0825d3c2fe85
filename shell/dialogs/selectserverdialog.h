#pragma once
// The first dialog of the log-in: display language, the application server's address and
// port, and an auto-login countdown. OK tests the connection; only a successful test closes
// the dialog and stores the choice in Config.ini [Server]. A change of language closes the
// dialog so that a fresh one is built in the new language.
#include <QDialog>

class QCheckBox;
class QLineEdit;
class TAppContext;
class TAutoLoginCountdown;
class TButton;
class TComboBoxEh;
class TPanel;

class TfrmSelectServer : public QDialog {
    Q_OBJECT
public:
    // languageFlag: the display language chosen in the dialog before this one (it holds
    // even when Config.ini could not keep it); -1 reads the stored one.
    explicit TfrmSelectServer(TAppContext &context, QWidget *parent = nullptr, int languageFlag = -1);

    QString ConfigGroupName;
    bool ReCreateForm = false;
    bool IsOK = false;
    TPanel *pnlMain = nullptr;
    TComboBoxEh *cmbLanguage = nullptr;
    QLineEdit *edtServerAddress = nullptr;
    QLineEdit *edtPortNo = nullptr;
    QLineEdit *edtCountDown = nullptr;
    TButton *btnOK = nullptr;
    QCheckBox *CheckBoxAutoLogin = nullptr;
    TAutoLoginCountdown *Countdown = nullptr;

    void FormShow();
    void CreateControls();
    void FillLanguageList();
    void cmbLanguageChange();
    void CheckBoxAutoLoginClick();
    void Timer1Timer();
    void btnOKClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    TAppContext &m_context;
    bool m_shown = false;
};

// Shows the dialog until it is not re-created; false, after telling the user and asking
// the program to end, when it was cancelled.
bool ShowSelectServerDialog(TAppContext &context);
