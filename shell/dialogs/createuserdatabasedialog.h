#pragma once
// Creation of a new account set on the server: its code, password and confirmation, the
// company name, a contact and how the user heard of us.
#include <QDialog>

class QLineEdit;
class TAppContext;
class TButton;

class TfrmCreateUserDatabase : public QDialog {
    Q_OBJECT
public:
    explicit TfrmCreateUserDatabase(TAppContext &context, QWidget *parent = nullptr);

    QLineEdit *edtDatabaseName = nullptr;
    QLineEdit *edtPassword = nullptr;
    QLineEdit *edtConfirmPassword = nullptr;
    QLineEdit *edtUserName = nullptr;
    QLineEdit *edtContactInformation = nullptr;
    QLineEdit *edtChannelOfHearingAbout = nullptr;
    TButton *btnOK = nullptr;
    bool IsOK = false;

    void CreateControls();
    void btnOKClick();

private:
    TAppContext &m_context;
};
