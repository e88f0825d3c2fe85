/*
 * Runs the server-choice step of the log-in. ShowSelectServerDialog creates a TfrmSelectServer,
 * runs it modally, and repeats while a language change asks for a rebuild. The constructor fixes
 * the display language, and the first show builds the controls and fills them from Config.ini. OK
 * validates address and port and tests the connection; only then does it save the choice and
 * accept. A language change sets ReCreateForm and rejects, and the loop passes the new language to
 * the next dialog, which is built in it.
 */
#include "shell/dialogs/selectserverdialog.h"

#include "foundation/widgets/controlfactory.h"
#include "foundation/widgets/languagetable.h"
#include "foundation/widgets/messageroutines.h"
#include "platform/widgets/application.h"
#include "platform/widgets/button.h"
#include "platform/widgets/comboboxeh.h"
#include "platform/widgets/fixeddialog.h"
#include "platform/widgets/label.h"
#include "platform/widgets/panel.h"
#include "server/servercall.h"
#include "shell/appcontext.h"
#include "shell/dialogs/autologincountdown.h"
#include "shell/dialogs/dialogchecks.h"
#include "shell/dialogs/dialoglayout.h"
#include "shell/dialogs/displaylanguage.h"
#include "shell/dialogs/operatinginstruction.h"
#include "shell/mainwindow/generalformobject.h"
#include "shell/shelltext.h"
#include "shell/startup/configini.h"

#include <QCheckBox>
#include <QLineEdit>

namespace {
constexpr int Left = 16, CaptionWidth = 112, EditWidth = 256, RowHeight = 32, Gap = 8;
const QString LanguageSection = QStringLiteral("Language");

int storedLanguageFlag()
{
    bool ok = false;
    // A missing, non-numeric, zero or negative value reads as 0: " 2 " gives 2, while "x" or "-1"
    // give 0.
    const int flag = ConfigIni::Read(LanguageSection, QStringLiteral("LanguageFlag")).trimmed().toInt(&ok);
    return ok && flag > 0 ? flag : 0;
}
} // namespace

TfrmSelectServer::TfrmSelectServer(TAppContext &context, QWidget *parent, int languageFlag)
    : QDialog(parent), m_context(context)
{
    setObjectName(QStringLiteral("frmSelectServer"));
    ReCreateForm = false;
    ConfigGroupName = QStringLiteral("Server");
    // The display language of the whole program is decided here.
    const int flag = languageFlag >= 0 ? languageFlag : storedLanguageFlag();
    SetCurrentLanguageFlag(flag);
    m_context.Metadata.Languages.CurrentLanguageFlag = flag;
    InitGeneralForm(this);
    setWindowTitle(Tx(u"选择") + QStringLiteral("【") + Tx(u"服务器") + QStringLiteral("】"));
    SetFixedDialogFlags(this); // its controls and size come with the first show
}

void TfrmSelectServer::showEvent(QShowEvent *event)
{
    // m_shown makes FormShow, and so CreateControls, run once; a second show would otherwise build
    // a second set of controls.
    if (!m_shown) {
        m_shown = true;
        runGuarded([this] { FormShow(); });
    }
    QDialog::showEvent(event);
}

void TfrmSelectServer::FormShow()
{
    IsOK = false;
    CreateControls();
    QString address = ConfigIni::Read(ConfigGroupName, QStringLiteral("ServerAddress"));
    // An empty stored address falls back to the default host from the settings, and an empty port
    // to 605.
    if (address.isEmpty())
        address = m_context.Settings.DefaultServerHost;
    edtServerAddress->setText(address);
    QString port = ConfigIni::Read(ConfigGroupName, QStringLiteral("PortNo"));
    edtPortNo->setText(port.isEmpty() ? QStringLiteral("605") : port);
    btnOK->setFocus();
    edtCountDown->setText(ConfigIni::CountdownText(ConfigGroupName));
    // Ticking the box runs its click handler: a stored auto-login starts counting at once.
    CheckBoxAutoLogin->setChecked(ConfigIni::ReadBool(ConfigGroupName, QStringLiteral("AutoLogin")));
    if (CheckBoxAutoLogin->isChecked())
        CheckBoxAutoLogin->setFocus();
    else
        btnOK->setFocus();
}

void TfrmSelectServer::CreateControls()
{
    pnlMain = CreateGradientPanel(this, this, 0, 0, 0, 0, TAlign::Client);
    // Rows go top-down: language at 16, address at 64, port at 112 and buttons at 168, each row
    // starting below the one before.
    int top = 16;
    cmbLanguage = CreateLabeledDBComboBoxEh(this, pnlMain, Left, top, CaptionWidth, EditWidth, RowHeight, Gap, {},
                                            Tx(u"语言"), QString(), QString(), TColors::Black, false, TKeyEvent());
    FillLanguageList();
    top += RowHeight + 16;
    edtServerAddress = CreateLabeledEdit(this, pnlMain, Left, top, CaptionWidth, EditWidth, RowHeight, Gap, {},
                                         QString(), QStringLiteral("edtServerAddress"), Tx(u"服务器地址"), QString(),
                                         QString(), QChar(), TColors::Red, false, false, false, TKeyEvent(), QString());
    top += RowHeight + 16;
    edtPortNo = CreateLabeledEdit(this, pnlMain, Left, top, CaptionWidth, EditWidth, RowHeight, Gap, {}, QString(),
                                  QStringLiteral("edtPortNo"), Tx(u"端口号"), QString(), QString(), QChar(),
                                  TColors::Red, true, false, false, TKeyEvent(), QString());
    top += RowHeight + 24;
    const int fieldLeft = Left + CaptionWidth + Gap;
    TButton *cancel = nullptr;
    btnOK = CreateOKCancelButtonsAt(this, pnlMain, fieldLeft, top, 16, [this](QObject *) { btnOKClick(); },
                                    [this](QObject *) { reject(); }, &cancel);
    // Each caption on one line, in any language.
    FitToText(btnOK);
    // After OK is widened to its text, Cancel is pushed right so that it starts at least Gap
    // pixels past OK's right edge.
    cancel->move(std::max(cancel->x(), btnOK->x() + btnOK->width() + Gap), cancel->y());
    FitToText(cancel);
    top += btnOK->height() + 16;
    edtCountDown = CreateEditFull(this, pnlMain, fieldLeft, top, 32, 32, {}, QStringLiteral("edtCountDown"),
                                  QString(), QString(), QString(), QChar(), true, false, false, TKeyEvent(), QString());
    SetFontSize(edtCountDown, 16);
    // Each control of the row starts after the text of the one before, whatever its language.
    TLabel *seconds = CreateLabel(this, pnlMain, fieldLeft + 36, top, 24, 32, Tx(u"秒"), QString(), Qt::AlignLeft,
                                  TNotifyEvent(), false);
    // The check box starts at 200 (fieldLeft + 64) or 8 past the value FitToText gives for the
    // seconds label, whichever is further right.
    const int boxLeft = std::max(fieldLeft + 64, FitToText(seconds) + 8);
    // The callback clicks OK, so whenever the countdown invokes it, the same checks and connection
    // test run as for a user's click.
    Countdown = new TAutoLoginCountdown(this, ConfigGroupName, [this] { btnOK->click(); });
    CheckBoxAutoLogin = CreateCheckBox(this, pnlMain, boxLeft, top, 112, 32, {}, Tx(u"自动登陆"), QString(), QString(),
                                       false, true, [this](QObject *) { CheckBoxAutoLoginClick(); });
    Countdown->Bind(edtCountDown, CheckBoxAutoLogin);
    if (TLabel *guide = TSystemOperatingInstruction::CreateLoginGuideLink(
            m_context, this, pnlMain,
            std::max(fieldLeft + 184, CheckBoxAutoLogin->x() + CheckBoxAutoLogin->width() + 8), top, 96,
            Tx(u"使用说明")))
        FitToText(guide);
    int bottom = 0;
    for (QWidget *w : pnlMain->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        bottom = std::max(bottom, w->geometry().bottom() + 1);
    SetFixedDialogSize(this, RightmostChildEdge(pnlMain) + 32, bottom + 16);
    // Centred when it was created, before it had this size: centred again now.
    CentreGeneralForm(this);
}

void TfrmSelectServer::FillLanguageList()
{
    FillDisplayLanguageList(cmbLanguage);
    // Attached only now, so that the initial selection does not fire it.
    SetOnChange(cmbLanguage, [this](QObject *) { cmbLanguageChange(); });
}

void TfrmSelectServer::cmbLanguageChange()
{
    // A combo with no selection gives -1, which is read as 0. The list position is used as the
    // language flag, so a position equal to the current flag means no change.
    const int index = std::max(0, cmbLanguage->currentIndex());
    if (index == CurrentLanguageFlag())
        return;
    ReCreateForm = true;
    // Saved or not, the choice holds for this run: the next dialog is made in it.
    SwitchDisplayLanguage(m_context, index);
    // Rejecting with ReCreateForm set makes ShowSelectServerDialog build a new dialog instead of
    // treating this as a cancel.
    reject();
}

void TfrmSelectServer::CheckBoxAutoLoginClick()
{
    Countdown->BoxClicked();
}

void TfrmSelectServer::Timer1Timer()
{
    Countdown->Tick();
}

void TfrmSelectServer::btnOKClick()
{
    const QString address = edtServerAddress->text();
    // The address and port go into the call context before validation, so an empty or bad value is
    // stored there even when the click is refused.
    m_context.Call.CurrentServerAddress = address;
    if (address.isEmpty()) {
        ShowHintMessage(QStringLiteral("【") + Tx(u"服务器地址") + QStringLiteral("】") + Tx(u"不能为空。"));
        edtServerAddress->setFocus();
        return;
    }
    // A non-numeric port converts to 0, so "abc" is refused with the same empty-field message as a
    // blank one.
    const int port = edtPortNo->text().trimmed().toInt();
    m_context.Call.CurrentServerPort = port;
    if (port <= 0) {
        ShowHintMessage(QStringLiteral("【") + Tx(u"端口号") + QStringLiteral("】") + Tx(u"不能为空。"));
        edtPortNo->setFocus();
        return;
    }
    // One box for a failed test: the reason the call layer gives becomes its last lines.
    QString failure;
    if (TestServerConnection(m_context.Call, address, port, &failure)) {
        SaveDialogSettings([&] {
            ConfigIni::Write(ConfigGroupName, QStringLiteral("ServerAddress"), address);
            // The port is saved as typed, untrimmed, while the test used the trimmed number.
            ConfigIni::Write(ConfigGroupName, QStringLiteral("PortNo"), edtPortNo->text());
            ConfigIni::WriteBool(ConfigGroupName, QStringLiteral("AutoLogin"), CheckBoxAutoLogin->isChecked());
        });
        // Only now: a cancel after anything that went wrong above must still end the program.
        IsOK = true;
        accept();
        return;
    }
    // The dialog stays open after a failed test, so the user can correct the address or port and
    // press OK again.
    ShowErrorMessage(QStringLiteral("【") + Tx(u"连接到服务器") + QStringLiteral("】:") + LineSeparator + Tx(u"失败。") +
                     (failure.isEmpty() ? QString() : LineSeparator + failure));
}

bool ShowSelectServerDialog(TAppContext &context)
{
    bool ok = false;
    int chosenLanguage = -1; // none chosen yet: the stored one
    for (;;) {
        // Each rebuilt dialog gets the language in force after the previous dialog's change, not
        // the stored one.
        TfrmSelectServer dialog(context, FindMainForm(), chosenLanguage);
        dialog.exec();
        if (dialog.ReCreateForm) {
            chosenLanguage = CurrentLanguageFlag();
            continue;
        }
        ok = dialog.IsOK;
        break;
    }
    if (!ok) {
        // Only a cancel that was not a rebuild reaches here; the user is told and the program is
        // asked to end before false is returned.
        ShowAutoCloseMessage(Tx(u"登陆失败，系统将退出。"));
        context.RequestTerminate();
    }
    return ok;
}
