#include "shell/dialogs/employeeloginscreen.h"

#include "shell/dialogs/employeelogindialog.h"

#include <QVBoxLayout>

TfrmEmployeeLoginScreen::TfrmEmployeeLoginScreen(TAppContext &context, const QString &className, QWidget *parent)
    : TModuleForm(context, className, parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    m_login = new TfrmEmployeeLogin(context, this);
    m_login->setWindowFlags(Qt::Widget);
    layout->addWidget(m_login);
    // Its OK or Cancel closes the screen (which keeps it for the next opening).
    connect(m_login, &QDialog::finished, this, [this] { close(); });
}

void TfrmEmployeeLoginScreen::showEvent(QShowEvent *event)
{
    m_login->show();
    TModuleForm::showEvent(event);
}
