/*
 * Collects an old password, a new one and its repetition in three masked edits, and accepts only
 * when the required fields are filled and the two new entries match. ShowModifyPasswordDialog
 * builds the dialog and sets AllowEmptyPassword before it runs. It also prefills the old password,
 * and on acceptance hands back the old and new texts through its reference arguments. The
 * confirmation is only compared, never returned.
 */
#include "shell/dialogs/modifypassworddialog.h"

#include "foundation/widgets/controlfactory.h"
#include "foundation/widgets/messageroutines.h"
#include "platform/widgets/button.h"
#include "platform/widgets/controlprops.h"
#include "platform/widgets/fixeddialog.h"
#include "platform/widgets/panel.h"
#include "shell/dialogs/dialogchecks.h"
#include "shell/mainwindow/generalformobject.h"
#include "shell/shelltext.h"

#include <QLineEdit>

TfrmModifyPassword::TfrmModifyPassword(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmModifyPassword"));
    setWindowTitle(Tx(u"修改密码"));
    InitGeneralForm(this);
    CreateControls();
}

void TfrmModifyPassword::CreateControls()
{
    IsOK = false;
    resize(320 + 48, 224);
    TPanel *panel = CreateGradientPanel(this, this, 0, 0, 0, 0, TAlign::Client);
    // Each row is a masked labeled edit whose hint is its own caption, so the mismatch message in
    // btnOKClick can name the fields by their captions.
    auto field = [&](int top, const char16_t *caption, const QString &name) {
        const QString text = Tx(caption);
        QLineEdit *e = CreateLabeledEdit(this, panel, 16, top, 112, 200, 32, 8, {}, QString(), name, text, QString(),
                                         QString(), GetPasswordChar(true), TColors::Black, false, false, false,
                                         TKeyEvent(), QString());
        SetHint(e, text);
        return e;
    };
    edtPassword = field(16, u"旧密码", QStringLiteral("edtPassword"));
    edtNewPassword = field(64, u"新密码", QStringLiteral("edtNewPassword"));
    edtConfirmNewPassword = field(112, u"确认密码", QStringLiteral("edtConfirmNewPassword"));
    btnOK = CreateOKCancelButtons(this, panel, 136, 160, [this](QObject *) { btnOKClick(); },
                                  [this](QObject *) { reject(); });
    // The width is at least left edge, caption, gap and edit plus a 32-pixel margin (16 + 112 + 8
    // + 200 + 32 = 368), the same as the width set by resize above.
    SetFixedDialogSize(this, std::max(width(), 16 + 112 + 8 + 200 + 32), btnOK->height() + 224);
}

void TfrmModifyPassword::btnOKClick()
{
    // AllowEmptyPassword is read at click time, so the value the caller sets after construction
    // counts; the new password and its confirmation are required in every case.
    if (!AllowEmptyPassword && !CheckRequiredEdit(edtPassword))
        return;
    if (!CheckRequiredEdit(edtNewPassword) || !CheckRequiredEdit(edtConfirmNewPassword))
        return;
    if (edtConfirmNewPassword->text() != edtNewPassword->text()) {
        ShowHintMessage(QStringLiteral("【") + Hint(edtConfirmNewPassword) + QStringLiteral("】，【") +
                        Hint(edtNewPassword) + QStringLiteral("】：") + Tx(u"不一致。"));
        return;
    }
    IsOK = true;
    accept();
}

bool ShowModifyPasswordDialog(bool allowEmptyPassword, QString &password, QString &newPassword)
{
    TfrmModifyPassword dialog(FindMainForm());
    dialog.AllowEmptyPassword = allowEmptyPassword;
    // The old-password edit starts with the caller's value, which the user may change; the
    // caller's strings are overwritten only when the dialog ended with OK.
    dialog.edtPassword->setText(password);
    dialog.exec();
    if (!dialog.IsOK)
        return false;
    password = dialog.edtPassword->text();
    newPassword = dialog.edtNewPassword->text();
    return true;
}
