#pragma once
// The shared password-change dialog (employee and account-set passwords): the old
// password, the new one and its confirmation, all masked.
#include <QDialog>

class QLineEdit;
class TButton;

class TfrmModifyPassword : public QDialog {
    Q_OBJECT
public:
    explicit TfrmModifyPassword(QWidget *parent = nullptr);

    bool AllowEmptyPassword = false;
    bool IsOK = false;
    QLineEdit *edtPassword = nullptr;
    QLineEdit *edtNewPassword = nullptr;
    QLineEdit *edtConfirmNewPassword = nullptr;
    TButton *btnOK = nullptr;

    void CreateControls();
    void btnOKClick();
};

// True when the user confirmed; then the old and new passwords as typed.
bool ShowModifyPasswordDialog(bool allowEmptyPassword, QString &password, QString &newPassword);
