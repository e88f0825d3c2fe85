/*
 * Runs the account-set step of the log-in. The constructor fills the name and the unscrambled
 * password from the "Database" group of the settings file. OK validates the two boxes and asks the
 * server to check them, sometimes in one batch with reads that need the open account set. On
 * success it writes the name, the password and the auto-login flag back and accepts the dialog.
 * The create, demo and countdown paths all end in that same OK handler, and
 * ShowSelectUserDatabaseDialog asks the program to end when the dialog closes without success.
 */
#include "shell/dialogs/selectuserdatabasedialog.h"

#include "foundation/scrambledtext.h"
#include "foundation/widgets/controlfactory.h"
#include "foundation/widgets/messageroutines.h"
#include "platform/loginwait.h"
#include "platform/widgets/application.h"
#include "platform/widgets/button.h"
#include "platform/widgets/fixeddialog.h"
#include "platform/widgets/label.h"
#include "platform/widgets/panel.h"
#include "server/accountsetcalls.h"
#include "server/servercallbatch.h"
#include "shell/appcontext.h"
#include "shell/dialogs/autologincountdown.h"
#include "shell/dialogs/createuserdatabasedialog.h"
#include "shell/dialogs/dialogchecks.h"
#include "shell/dialogs/dialoglayout.h"
#include "shell/dialogs/modifypassworddialog.h"
#include "shell/dialogs/operatinginstruction.h"
#include "shell/mainwindow/generalformobject.h"
#include "shell/shelltext.h"
#include "shell/startup/configini.h"

#include <QCheckBox>
#include <QLineEdit>
#include <algorithm>

namespace {
// Layout in pixels: a caption column, then the edit boxes at Left + CaptionWidth + Gap = 120, then
// the links 16 pixels past the boxes' right edge, at 360.
constexpr int Left = 16, CaptionWidth = 96, EditWidth = 224, RowHeight = 32, Gap = 8;
// The shared image of "新增" (adding a record) marks the link that makes a new account set.
constexpr int CreateImageIndex = 0;

// Wraps the translated text in the full-width brackets the dialog's messages use around a field's
// name.
QString bracketed(const char16_t *text)
{
    return QStringLiteral("【") + Tx(text) + QStringLiteral("】");
}

// Only A–Z and a–z count; a test such as QChar::isLetter would also accept letters of other
// scripts.
bool isAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}
} // namespace

// Collects every broken rule rather than stopping at the first. For example, "9ab_c" gives two
// messages: it starts with a digit and it holds '_'. "  Abc1 " is trimmed and lower-cased to
// "abc1" and passes with an empty result.
QString CheckUserDatabaseName(const QString &code)
{
    const QString name = code.trimmed().toLower();
    const QString head = QStringLiteral("【") + Tx(u"账套编号") + QStringLiteral("】:") + LineSeparator;
    QString error;
    if (name.isEmpty())
        error += head + Tx(u"不能为空。");
    if (name.size() > 8)
        error += head + Tx(u"长度不能大于") + QStringLiteral(" 8");
    if (!name.isEmpty() && !isAsciiLetter(name[0]))
        error += head + Tx(u"要以字母开头。");
    // The break makes the message about characters appear at most once, however many characters
    // are bad.
    for (const QChar c : name)
        if (!isAsciiLetter(c) && !(c >= u'0' && c <= u'9')) {
            error += head + Tx(u"只允许字母和数字。");
            break;
        }
    return error;
}

// ConfigGroupName has to be set before CreateControls, because the countdown box text and
// TAutoLoginCountdown read that group while they are built.
TfrmSelectUserDatabase::TfrmSelectUserDatabase(TAppContext &context, QWidget *parent)
    : QDialog(parent), m_context(context)
{
    setObjectName(QStringLiteral("frmSelectUserDatabase"));
    IsOK = false;
    ConfigGroupName = QStringLiteral("Database");
    CreateControls();
    // The boxes exist only after CreateControls, so the remembered values are loaded here. The
    // password is stored scrambled and shown in its plain form.
    edtDatabaseName->setText(ConfigIni::Read(ConfigGroupName, QStringLiteral("DatabaseName")));
    edtPassword->setText(UnscrambleText(ConfigIni::Read(ConfigGroupName, QStringLiteral("Password"))));
    InitGeneralForm(this);
    setWindowTitle(Tx(u"选择") + bracketed(u"账套"));
}

void TfrmSelectUserDatabase::CreateControls()
{
    pnlMain = CreateGradientPanel(this, this, 0, 0, 0, 0, TAlign::Client);
    const TAppContext &constContext = m_context;
    const int fieldLeft = Left + CaptionWidth + Gap;
    const int linkLeft = fieldLeft + EditWidth + 16;
    // The help link may not be created, so it is fitted only when a label comes back.
    if (TLabel *help = TSystemOperatingInstruction::CreateLoginGuideLink(constContext, this, pnlMain, fieldLeft, 16, 96,
                                                                         Tx(u"帮助") + QStringLiteral(" (F1)")))
        FitToText(help);

    edtDatabaseName = CreateLabeledEdit(this, pnlMain, Left, 64, CaptionWidth, EditWidth, RowHeight, Gap, {},
                                        QString(), QStringLiteral("edtDatabaseName"), Tx(u"账套"), QString(), QString(),
                                        QChar(), TColors::Black, false, false, false, TKeyEvent(), QString());
    int right = linkLeft;
    // lblCreateUserDatabase stays null when the server does not allow clients to create account
    // sets, and the demo link then takes its place at linkLeft.
    if (CallInterface_UserDatabase_IsAllowClientCreate(m_context.Call)) {
        lblCreateUserDatabase = CreateImageWithLabel(
            this, pnlMain, right, 64, 136, 32, CreateImageIndex, Tx(u"创建") + bracketed(u"账套") + QStringLiteral(" (F5)"),
            QString(), QString(), TColors::Blue, false, [this](QObject *) { btnCreateUserDatabaseClick(); });
        // right moves past the create link, so the demo link on the same row follows it instead of
        // overlapping it.
        right = FitToText(lblCreateUserDatabase) + 8;
    }
    if (m_context.State.IsServerOnTesmoraCloud) {
        lblEnterDemoDatabase = CreateImageWithLabel(this, pnlMain, right, 64, 136, 32, 732,
                                                    Tx(u"进入") + bracketed(u"演示") + Tx(u"账套"), QString(),
                                                    QString(), TColors::Blue, false,
                                                    [this](QObject *) { btnEnterDemoDatabaseClick(); });
        FitToText(lblEnterDemoDatabase);
    }

    edtPassword = CreateLabeledEdit(this, pnlMain, Left, 112, CaptionWidth, EditWidth, RowHeight, Gap, {}, QString(),
                                    QStringLiteral("edtPassword"), Tx(u"密码"), QString(), QString(),
                                    GetPasswordChar(true), TColors::Black, false, false, false, TKeyEvent(), QString());
    lblModifyPassword = CreateImageWithLabel(this, pnlMain, linkLeft, 112, 120, 32, 4,
                                             Tx(u"修改密码") + QStringLiteral(" (F6)"), QString(), QString(),
                                             TColors::Blue, false, [this](QObject *) { btnModifyPasswordClick(); });
    FitToText(lblModifyPassword);

    // OK and Cancel share the width of the boxes above them, each as wide as its caption
    // needs on one line (wider in another language); Cancel ends the program as Escape does.
    btnOK = CreateButton(this, pnlMain, fieldLeft, 160, 128, 40, Tx(u"确定") + QStringLiteral(" (Enter)"), QString(),
                         [this](QObject *) { btnOKClick(); }, 16, true);
    FitToText(btnOK);
    btnCancel = CreateButton(this, pnlMain, fieldLeft, 160, 88, 40, Tx(u"取消") + QStringLiteral(" (Esc)"), QString(),
                             [this](QObject *) { reject(); }, 48, false);
    FitToText(btnCancel);
    // Cancel is right-aligned with the boxes above but never overlaps OK. For example, OK at 120
    // that is 128 wide gives 256, and the box edge 344 minus a Cancel width of 88 also gives 256.
    btnCancel->move(std::max(btnOK->x() + btnOK->width() + Gap, fieldLeft + EditWidth - btnCancel->width()), 160);
    // The clear-record link goes at linkLeft or 16 pixels past Cancel, whichever is further right.
    // A Cancel at 256 that is 88 wide gives 360, the same as linkLeft.
    FitToText(CreateImageWithLabel(this, pnlMain, std::max(linkLeft, btnCancel->x() + btnCancel->width() + 16), 164,
                                   120, 32, 8, Tx(u"清除记录") + QStringLiteral(" (F8)"), QString(), QString(),
                                   TColors::Blue, false, [this](QObject *) { btnClearRecordClick(); }));

    edtCountDown = CreateEditFull(this, pnlMain, fieldLeft, 208, 32, 32, {}, QStringLiteral("edtCountDown"), QString(),
                                  QString(), QString(), QChar(), true, false, false, TKeyEvent(),
                                  ConfigIni::CountdownText(ConfigGroupName));
    SetFontSize(edtCountDown, 16);
    TLabel *seconds = CreateLabel(this, pnlMain, fieldLeft + 36, 208, 24, 32, Tx(u"秒"), QString(), Qt::AlignLeft,
                                  TNotifyEvent(), false);
    // Auto-login fires OK only when a name is filled in, so the countdown never ends in the
    // empty-name hint.
    Countdown = new TAutoLoginCountdown(this, ConfigGroupName, [this] {
        if (!edtDatabaseName->text().isEmpty())
            btnOKClick();
    });
    CheckBoxAutoLogin = CreateCheckBox(this, pnlMain, std::max(fieldLeft + 64, FitToText(seconds) + 8), 208, 112, 32,
                                       {}, Tx(u"自动登陆"), QString(), QString(), false, true,
                                       [this](QObject *) { CheckBoxAutoLoginClick(); });
    // Bind needs both the seconds box and the check box, so it comes after both exist.
    Countdown->Bind(edtCountDown, CheckBoxAutoLogin);

    // The width follows the rightmost control, so the optional links and longer translated
    // captions widen the dialog.
    SetFixedDialogSize(this, RightmostChildEdge(pnlMain) + 16, 256);
}

// m_shown limits FormShow to the first show; later shows, such as after a child dialog, keep the
// current focus and check state.
void TfrmSelectUserDatabase::showEvent(QShowEvent *event)
{
    if (!m_shown) {
        m_shown = true;
        runGuarded([this] { FormShow(); });
    }
    QDialog::showEvent(event);
}

void TfrmSelectUserDatabase::FormShow()
{
    // Ticking the box runs its click handler: a stored auto-login starts counting at once.
    CheckBoxAutoLogin->setChecked(ConfigIni::ReadBool(ConfigGroupName, QStringLiteral("AutoLogin")));
    // Without a countdown the user types at once: the name box takes the keys, its
    // remembered text selected so that typing replaces it, and Tab goes on to the password.
    if (CheckBoxAutoLogin->isChecked()) {
        // With auto-login on, focus goes to the check box, so a key press in the name box cannot
        // land there while the countdown runs.
        CheckBoxAutoLogin->setFocus();
    } else {
        edtDatabaseName->setFocus();
        edtDatabaseName->selectAll();
    }
}

// Everything that logs in ends here: the OK button, the countdown, the demo link and a newly
// created account set.
void TfrmSelectUserDatabase::btnOKClick()
{
    const QString name = edtDatabaseName->text().trimmed().toLower();
    // The name is stored in the shared state before validation, so it is there even when the check
    // below fails.
    m_context.State.CurrentUserDatabaseName = name;
    const QString password = edtPassword->text();
    if (name.isEmpty()) {
        ShowHintMessage(bracketed(u"账套") + Tx(u"不能为空。"));
        edtDatabaseName->setFocus();
        return;
    }
    // The name has already been lower-cased, and the comparison ignores case, so any name ending
    // in "_test" may be submitted without a password.
    if (password.isEmpty() && !name.endsWith(QLatin1String("_Test"), Qt::CaseInsensitive)) {
        ShowHintMessage(bracketed(u"密码") + Tx(u"不能为空。"));
        edtPassword->setFocus();
        return;
    }
    bool color = false, size = false, shelfLife = false;
    QString answer;
    // During the start-up the reads that need the open account set travel behind the check,
    // in its round trip, once the proof's first exchange has been answered: the server answers
    // them only after it accepted the proof, and a refused check drops their answers.
    std::optional<TAccountSetProofBegun> begun;
    // Read-ahead happens only when a callback is registered and the first exchange of the proof
    // succeeded. Otherwise the check goes out alone.
    if (m_context.ReadAheadWithAccountSet)
        begun = CallServerLogInBegin(m_context.Call, name);
    if (begun) {
        // Reads kept from an earlier attempt are dropped before a new batch is built.
        m_context.ReadsAhead.clear();
        auto together = std::make_unique<TServerCallBatch>(m_context.Call);
        // The lambda captures by reference and fills answer only when the batch is sent, not when
        // it is added.
        together->Add([&] {
            answer = CallServerCheckDatabase(m_context.Call, name, password, color, size, shelfLife, &*begun);
        });
        // The callback adds its reads after the check, so they travel behind it in the same round
        // trip.
        m_context.ReadAheadWithAccountSet(*together, name);
        together->Send();
        // The batch, with the answers of its reads, is kept only when the check was accepted. A
        // refused batch is destroyed when together goes out of scope.
        if (answer.isEmpty())
            m_context.ReadsAhead.push_back(std::move(together));
    } else {
        answer = CallServerCheckDatabase(m_context.Call, name, password, color, size, shelfLife);
    }
    // A non-empty answer is the server's refusal text.
    if (!answer.isEmpty()) {
        // A wait after failed proofs is an error, with the seconds it names; other refusals are
        // told.
        const QString text = QStringLiteral("【") + name + QStringLiteral("】") + answer;
        // LogInWait::IsWait is given the server's translation function so it can recognise the
        // wait message.
        if (LogInWait::IsWait(answer, [this](const QString &text) { return m_context.Call.TranslateText(text); }))
            ShowErrorMessage(text);
        else
            ShowHintMessage(text);
        return;
    }
    // The settings are written only after the server accepted the check, never for a refused
    // attempt.
    SaveDialogSettings([&] {
        ConfigIni::Write(ConfigGroupName, QStringLiteral("DatabaseName"), name);
        // Rewritten only when it changed, so an unchanged password keeps its stored text.
        if (password != UnscrambleText(ConfigIni::Read(ConfigGroupName, QStringLiteral("Password"))))
            ConfigIni::Write(ConfigGroupName, QStringLiteral("Password"), ScrambleText(password));
        // AutoLogin is saved as the box stands, so unticking it before OK turns off the countdown
        // for the next start.
        ConfigIni::WriteBool(ConfigGroupName, QStringLiteral("AutoLogin"), CheckBoxAutoLogin->isChecked());
    });
    // The account set is open whether or not it could be remembered.
    IsOK = true;
    accept();
}

// The demo values go through the normal OK path, so on success they are also remembered as the
// last account set and password.
void TfrmSelectUserDatabase::btnEnterDemoDatabaseClick()
{
    edtDatabaseName->setText(m_context.ApplicationType.DemoUserDatabaseName);
    edtPassword->setText(m_context.Settings.DemoDatabasePassword);
    btnOKClick();
}

// A newly created account set is opened at once with the name and password typed into the create
// dialog.
void TfrmSelectUserDatabase::btnCreateUserDatabaseClick()
{
    TfrmCreateUserDatabase dialog(m_context, this);
    dialog.exec();
    if (!dialog.IsOK)
        return;
    edtDatabaseName->setText(dialog.edtDatabaseName->text());
    edtPassword->setText(dialog.edtPassword->text());
    btnOKClick();
}

// The password in the box is taken as the current password for the change.
void TfrmSelectUserDatabase::btnModifyPasswordClick()
{
    QString password = edtPassword->text();
    QString newPassword;
    if (!ShowModifyPasswordDialog(false, password, newPassword))
        return;
    QString wait;
    if (CallInterfaceUserDatabaseModifyPassword(m_context.Call, edtDatabaseName->text(), password, newPassword,
                                                &wait)) {
        // Nothing reaches Config.ini before the next successful OK.
        edtPassword->setText(newPassword);
        return;
    }
    // A wait after failed proofs is an error with the seconds left, as at the log-in.
    const QString head = lblModifyPassword->text().section(u' ', 0, 0) + LineSeparator;
    if (!wait.isEmpty())
        ShowErrorMessage(head + wait);
    else
        ShowHintMessage(head + Tx(u"失败。"));
}

// Only the stored name and password are cleared; the AutoLogin flag is left as it was.
void TfrmSelectUserDatabase::btnClearRecordClick()
{
    edtDatabaseName->clear();
    edtPassword->clear();
    SaveDialogSettings([&] {
        ConfigIni::Write(ConfigGroupName, QStringLiteral("DatabaseName"), QString());
        ConfigIni::Write(ConfigGroupName, QStringLiteral("Password"), QString());
    });
}

void TfrmSelectUserDatabase::CheckBoxAutoLoginClick()
{
    Countdown->BoxClicked();
}

// Forwards each timer tick to the countdown, which counts the seconds and fires the OK callback.
void TfrmSelectUserDatabase::Timer1Timer()
{
    Countdown->Tick();
}

// The dialog is parented to the main form, and IsOK is the only result read from it.
bool ShowSelectUserDatabaseDialog(TAppContext &context)
{
    TfrmSelectUserDatabase dialog(context, FindMainForm());
    dialog.exec();
    if (!dialog.IsOK) {
        ShowAutoCloseMessage(Tx(u"登陆失败，系统将退出。"));
        context.RequestTerminate();
    }
    return dialog.IsOK;
}
