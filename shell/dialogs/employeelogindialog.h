#pragma once
// The third dialog of the log-in: the employee picks himself from the account set's
// employee table and types his password, which is compared on the client with the cached
// table. The password column of that table is only ever compared in memory: it is never
// shown, put into a control or written anywhere. The dialog remembers the last employee
// and, when asked, the typed password (scrambled, in Config.ini at mode 0600), and offers
// auto-login with a countdown. The display language can be changed here too: the dialog
// is then built again in the new language.
#include <QDialog>

class QCheckBox;
class QLineEdit;
class TAppContext;
class TAutoLoginCountdown;
class TButton;
class TComboBoxEh;
class TLabel;
class TPanel;
struct TModuleClass;

class TfrmEmployeeLogin : public QDialog {
    Q_OBJECT
public:
    explicit TfrmEmployeeLogin(TAppContext &context, QWidget *parent = nullptr);

    TModuleClass *MPEmployee = nullptr;
    QString ConfigGroupName;
    QString EmployeePasswordFieldName;
    int SelectedOperatorNo = -1;
    bool IsOK = false;
    bool ReCreateForm = false;
    TPanel *pnlMain = nullptr;
    TComboBoxEh *cbbEmployee = nullptr;
    TLabel *lblPassword = nullptr;
    QLineEdit *edtPassword = nullptr;
    TButton *btnOK = nullptr;
    TButton *btnCancel = nullptr;
    QCheckBox *ckbRememberPassword = nullptr;
    QCheckBox *CheckBoxAutoLogin = nullptr;
    QLineEdit *edtCountDown = nullptr;
    TLabel *lblModifyPassword = nullptr;
    TAutoLoginCountdown *Countdown = nullptr;
    TComboBoxEh *cmbLanguage = nullptr;

    void CreateControls();
    void FillEmployeeList();
    // The chosen employee's key and shown text; flag: employee 1 without a password.
    bool GetSelectedEmployee(QString &key, QString &shownText, bool &flag);
    void FormShow();
    void procSelectedOperatorNo();
    void cbbEmployeeOnChange();
    void cbbEmployeeButtonClick();
    void btnOKClick();
    void btnModifyPasswordClick();
    void btnClearRecordClick();
    void CheckBoxAutoLoginClick();
    void Timer1Timer();
    void cmbLanguageChange();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QString keyField() const;
    TAppContext &m_context;
    bool m_shown = false;
};

// Shows the login; false, after telling the user and asking the program to end, when it
// was cancelled. The employee's module rights are loaded in either case.
bool ShowEmployeeLoginDialog(TAppContext &context, int selectedOperatorNo = -1);
