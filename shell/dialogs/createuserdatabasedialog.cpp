/*
 * Builds the account-set creation dialog in code and checks its inputs before a single server call
 * creates the set. The constructor builds six labelled edits and the OK/Cancel pair. btnOKClick
 * validates in a fixed order: the code, its naming rule, both passwords, their match, then the
 * channel. It then sends everything with the application type's colour, size and shelf-life
 * switches, and only an empty answer sets IsOK and accepts.
 */
#include "shell/dialogs/createuserdatabasedialog.h"

#include "foundation/widgets/controlfactory.h"
#include "foundation/widgets/messageroutines.h"
#include "platform/widgets/button.h"
#include "platform/widgets/controlprops.h"
#include "platform/widgets/fixeddialog.h"
#include "platform/widgets/panel.h"
#include "server/accountsetcalls.h"
#include "shell/appcontext.h"
#include "shell/dialogs/dialogchecks.h"
#include "shell/dialogs/selectuserdatabasedialog.h"
#include "shell/mainwindow/generalformobject.h"
#include "shell/shelltext.h"

#include <QLineEdit>

TfrmCreateUserDatabase::TfrmCreateUserDatabase(TAppContext &context, QWidget *parent)
    : QDialog(parent), m_context(context)
{
    setObjectName(QStringLiteral("frmCreateUserDatabase"));
    setWindowTitle(Tx(u"创建") + QStringLiteral("【") + Tx(u"账套") + QStringLiteral("】"));
    InitGeneralForm(this);
    CreateControls();
}

void TfrmCreateUserDatabase::CreateControls()
{
    IsOK = false;
    // The width is the left margin 16, caption 112, gap 8, edit 280 and right margin 32, which
    // gives 448 pixels.
    resize(16 + 112 + 8 + 280 + 32, 336);
    TPanel *panel = CreateGradientPanel(this, this, 0, 0, 0, 0, TAlign::Client);
    auto field = [&](int top, const char16_t *caption, const QString &name, bool masked, bool required) {
        const QString text = Tx(caption);
        // Required fields get a red caption and optional ones a black caption; the two password
        // fields show the password character instead of their text.
        QLineEdit *e = CreateLabeledEdit(this, panel, 16, top, 112, 280, 32, 8, {}, QString(), name, text, QString(),
                                         QString(), GetPasswordChar(masked),
                                         required ? TColors::Red : TColors::Black, false, false, false, TKeyEvent(),
                                         QString());
        SetHint(e, text);
        return e;
    };
    // The rows are 48 pixels apart, from top 16 down to 256, leaving top 304 for the buttons.
    edtDatabaseName = field(16, u"账套", QStringLiteral("edtDatabaseName"), false, true);
    edtPassword = field(64, u"密码", QStringLiteral("edtPassword"), true, true);
    edtConfirmPassword = field(112, u"确认密码", QStringLiteral("edtConfirmPassword"), true, true);
    edtUserName = field(160, u"公司名称", QStringLiteral("edtUserName"), false, false);
    edtContactInformation = field(208, u"联系方式", QStringLiteral("edtContactInformation"), false, false);
    edtChannelOfHearingAbout = field(256, u"了解的渠道", QStringLiteral("edtChannelOfHearingAbout"), false, true);
    edtChannelOfHearingAbout->setPlaceholderText(Tx(u"您通过什么渠道了解到我们？"));
    SetFontSize(edtChannelOfHearingAbout, 10);
    btnOK = CreateOKCancelButtons(this, panel, 136, 304, [this](QObject *) { btnOKClick(); },
                                  [this](QObject *) { reject(); });
    // The height is the button's own height plus 336, so a taller button enlarges the dialog
    // rather than being clipped.
    SetFixedDialogSize(this, width(), btnOK->height() + 336);
}

void TfrmCreateUserDatabase::btnOKClick()
{
    if (!CheckRequiredEdit(edtDatabaseName))
        return;
    // The code is lowercased before the name rule runs, so both the rule and the server see the
    // lower-case text shown in the edit.
    edtDatabaseName->setText(edtDatabaseName->text().toLower());
    const QString error = CheckUserDatabaseName(edtDatabaseName->text());
    if (!error.isEmpty()) {
        ShowAutoCloseMessage(error);
        return;
    }
    if (!CheckRequiredEdit(edtPassword) || !CheckRequiredEdit(edtConfirmPassword))
        return;
    if (edtConfirmPassword->text() != edtPassword->text()) {
        ShowHintMessage(QStringLiteral("【") + Hint(edtConfirmPassword) + QStringLiteral("】，【") + Hint(edtPassword) +
                        QStringLiteral("】：") + Tx(u"不一致。"));
        return;
    }
    // The channel counts as empty when it holds only spaces, but it is sent to the server as
    // typed.
    if (edtChannelOfHearingAbout->text().trimmed().isEmpty()) {
        edtChannelOfHearingAbout->setFocus();
        ShowAutoCloseMessage(QStringLiteral("【") + Hint(edtChannelOfHearingAbout) + QStringLiteral("】:") +
                             Tx(u"不能为空。"));
        return;
    }
    const TApplicationTypeInfo &type = m_context.ApplicationType;
    const QString answer = CallServerCreateUserDatabase(
        m_context.Call, edtDatabaseName->text(), edtPassword->text(), edtUserName->text(),
        edtContactInformation->text(), edtChannelOfHearingAbout->text(), type.GoodsColorEnabled,
        type.GoodsSizeEnabled, type.ShelfLifeEnabled);
    // A non-empty answer is the server's refusal. It is shown translated and the dialog stays open
    // for another try.
    if (!answer.isEmpty()) {
        ShowHintMessage(TranslateText(answer));
        return;
    }
    ShowHintMessage(LineSeparator + Tx(u"操作成功。"));
    // IsOK is set before accept so that a caller checking it after exec sees the success.
    IsOK = true;
    accept();
}
