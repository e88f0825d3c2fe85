#pragma once
// The login dialog as a module screen: a module with the code "frmEmployeeLogin" opens it
// in a tab, for changing a password or checking a login without leaving the program.
#include "shell/mainwindow/moduleform.h"

class TfrmEmployeeLogin;

class TfrmEmployeeLoginScreen final : public TModuleForm {
    Q_OBJECT
public:
    TfrmEmployeeLoginScreen(TAppContext &context, const QString &className, QWidget *parent = nullptr);
    TfrmEmployeeLogin *Login() const { return m_login; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    TfrmEmployeeLogin *m_login = nullptr;
};
