#include "shell/dialogs/employeelogindialog.h"

#include "foundation/scrambledtext.h"
#include "foundation/widgets/controlfactory.h"
#include "foundation/widgets/languagetable.h"
#include "foundation/widgets/messageroutines.h"
#include "metadata/core/featureswitches.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/loginwait.h"
#include "platform/widgets/application.h"
#include "platform/widgets/button.h"
#include "platform/widgets/comboboxeh.h"
#include "platform/widgets/fixeddialog.h"
#include "platform/widgets/label.h"
#include "platform/widgets/ownerlist.h"
#include "platform/widgets/panel.h"
#include "platform/scram.h"
#include "server/accountsetcalls.h"
#include "server/servercallbatch.h"
#include "server/servercallcontext.h"
#include "shell/appcontext.h"
#include "shell/dialogs/autologincountdown.h"
#include "shell/dialogs/dialogchecks.h"
#include "shell/dialogs/dialoglayout.h"
#include "shell/dialogs/displaylanguage.h"
#include "shell/dialogs/modifypassworddialog.h"
#include "shell/dialogs/operatinginstruction.h"
#include "shell/mainwindow/generalformobject.h"
#include "shell/shelltext.h"
#include "shell/startup/configini.h"

#include <QCheckBox>
#include <QLineEdit>

namespace {
constexpr int Left = 16, CaptionWidth = 128, FieldWidth = 192;
// What a combo box needs beside its text: frame, margins, the drop-down arrow and the edit button.
constexpr int ComboChromeWidth = 72;
const QString EmployeeModuleCode = QStringLiteral("frmEmployee");

QString fieldText(const TClientDataSet &ds, const QString &name)
{
    const TField *f = ds.FindField(name);
    return f ? f->AsString() : QString();
}
bool fieldBool(const TClientDataSet &ds, const QString &name)
{
    const TField *f = ds.FindField(name);
    return f && !f->IsNull() && f->AsBoolean();
}
} // namespace

TfrmEmployeeLogin::TfrmEmployeeLogin(TAppContext &context, QWidget *parent) : QDialog(parent), m_context(context)
{
    setObjectName(QStringLiteral("frmEmployeeLogin"));
    setWindowTitle(Tx(u"员工登陆"));
    SelectedOperatorNo = -1;
    IsOK = false;
    MPEmployee = m_context.Metadata.Modules.GetModuleByCode(EmployeeModuleCode);
    EmployeePasswordFieldName = QStringLiteral("Password");
    ConfigGroupName = MPEmployee ? MPEmployee->TableName : EmployeeModuleCode;
    // Controls first: the form is centred with the size they give it.
    CreateControls();
    InitGeneralForm(this);
}

QString TfrmEmployeeLogin::keyField() const
{
    return MPEmployee ? MPEmployee->PrimaryKeyField : QStringLiteral("EmployeeNo");
}

void TfrmEmployeeLogin::CreateControls()
{
    pnlMain = CreateGradientPanel(this, this, 0, 0, 0, 0, TAlign::Client);
    const int fieldLeft = Left + CaptionWidth;
    const QString moduleName = MPEmployee ? TranslateText(MPEmployee->ModuleName) : Tx(u"员工");

    cbbEmployee = CreateDBComboBoxEh(this, pnlMain, fieldLeft, 16, FieldWidth, 32, {}, QStringLiteral("cbbEmployee"),
                                     QString(), moduleName, QString(), TKeyEvent(), QString(), TNotifyEvent(),
                                     TNotifyEvent());
    CreateEditCaptionLabel(this, pnlMain, Left, 16, CaptionWidth - 8, 32, 8, {}, QString(), moduleName, QString(),
                           TColors::Black, false, cbbEmployee);
    connect(cbbEmployee, &TComboBoxEh::editButtonClicked, this, [this] { cbbEmployeeButtonClick(); });
    FillEmployeeList();
    SetOnChange(cbbEmployee, [this](QObject *) { cbbEmployeeOnChange(); });
    // The field column is as wide as the longest "code | name" of the list needs.
    int widestItem = 0;
    for (int i = 0; i < cbbEmployee->count(); ++i)
        widestItem = std::max(widestItem, cbbEmployee->fontMetrics().horizontalAdvance(cbbEmployee->itemText(i)));
    const int fieldWidth = std::max(FieldWidth, widestItem + ComboChromeWidth);
    cbbEmployee->resize(fieldWidth, cbbEmployee->height());
    const int linkLeft = fieldLeft + fieldWidth + 16;
    if (TLabel *help = TSystemOperatingInstruction::CreateLoginGuideLink(m_context, this, pnlMain, linkLeft, 16, 96,
                                                                         Tx(u"帮助") + QStringLiteral(" (F1)")))
        FitToText(help);

    edtPassword = CreateEditFull(this, pnlMain, fieldLeft, 64, fieldWidth, 32, {}, QStringLiteral("edtPassword"),
                                 QString(), Tx(u"密码"), QString(), GetPasswordChar(true), false, false, false,
                                 TKeyEvent(), QString());
    lblPassword = CreateEditCaptionLabel(this, pnlMain, Left, 64, CaptionWidth - 8, 32, 8, {},
                                         QStringLiteral("lblPassword"), Tx(u"密码"), QString(), TColors::Black, false,
                                         edtPassword);
    ckbRememberPassword = CreateCheckBox(this, pnlMain, linkLeft, 64, 160, 32, {},
                                         Tx(u"记住") + QStringLiteral("【") + Tx(u"密码") + QStringLiteral("】"),
                                         QString(), QString(), false, true, TNotifyEvent());

    // OK and Cancel share the field column, each as wide as its caption needs; Cancel ends
    // the program as Escape does.
    btnOK = CreateButton(this, pnlMain, fieldLeft, 112, 128, 40, Tx(u"确定") + QStringLiteral(" (Enter)"), QString(),
                         [this](QObject *) { btnOKClick(); }, 16, true);
    FitToText(btnOK);
    btnCancel = CreateButton(this, pnlMain, fieldLeft, 112, 88, 40, Tx(u"取消") + QStringLiteral(" (Esc)"), QString(),
                             [this](QObject *) { reject(); }, 48, false);
    FitToText(btnCancel);
    btnCancel->move(std::max(btnOK->x() + btnOK->width() + 8, fieldLeft + fieldWidth - btnCancel->width()), 112);
    lblModifyPassword = CreateImageWithLabel(this, pnlMain, std::max(linkLeft, btnCancel->x() + btnCancel->width() + 16), 116, 120, 32, 4,
                                             Tx(u"修改密码") + QStringLiteral(" (F6)"), QString(), QString(),
                                             TColors::Blue, false, [this](QObject *) { btnModifyPasswordClick(); });
    FitToText(lblModifyPassword);

    edtCountDown = CreateEditFull(this, pnlMain, Left + 48, 160, 32, 32, {}, QStringLiteral("edtCountDown"), QString(),
                                  QString(), QString(), QChar(), true, false, false, TKeyEvent(),
                                  ConfigIni::CountdownText(ConfigGroupName));
    SetFontSize(edtCountDown, 16);
    TLabel *seconds = CreateLabel(this, pnlMain, Left + 84, 160, 24, 32, Tx(u"秒"), QString(), Qt::AlignLeft,
                                  TNotifyEvent(), false);
    Countdown = new TAutoLoginCountdown(this, ConfigGroupName, [this] {
        if (!cbbEmployee->currentText().isEmpty())
            btnOKClick();
    });
    CheckBoxAutoLogin = CreateCheckBox(this, pnlMain, std::max(btnOK->x(), FitToText(seconds) + 8), 160, 112, 32, {},
                                       Tx(u"自动登陆"), QString(), QString(), false, true,
                                       [this](QObject *) { CheckBoxAutoLoginClick(); });
    Countdown->Bind(edtCountDown, CheckBoxAutoLogin);
    // A long caption of the box pushes the link to its right further out.
    const int clearLeft = std::max(linkLeft, CheckBoxAutoLogin->x() + CheckBoxAutoLogin->width() + 8);
    FitToText(CreateImageWithLabel(this, pnlMain, clearLeft, 160, 120, 32, 8,
                                   Tx(u"清除记录") + QStringLiteral(" (F8)"), QString(), QString(), TColors::Blue,
                                   false, [this](QObject *) { btnClearRecordClick(); }));
    // The display language, as in the server dialog: a clerk who meets the log-in in a
    // language he does not read changes it here.
    cmbLanguage = CreateDBComboBoxEh(this, pnlMain, fieldLeft, 208, FieldWidth, 32, {}, QStringLiteral("cmbLanguage"),
                                     QString(), Tx(u"语言"), QString(), TKeyEvent(), QString(), TNotifyEvent(),
                                     TNotifyEvent());
    CreateEditCaptionLabel(this, pnlMain, Left, 208, CaptionWidth - 8, 32, 8, {}, QString(), Tx(u"语言"), QString(),
                           TColors::Black, false, cmbLanguage);
    cmbLanguage->setFont(cbbEmployee->font());
    FillDisplayLanguageList(cmbLanguage);
    // Attached only now, so that the initial selection does not fire it.
    SetOnChange(cmbLanguage, [this](QObject *) { cmbLanguageChange(); });
    // As wide as the rightmost control needs: the "修改密码" link in Chinese, another one in
    // a language whose captions are longer.
    SetFixedDialogSize(this, RightmostChildEdge(pnlMain) + 16, 208 + 48);
}

void TfrmEmployeeLogin::FillEmployeeList()
{
    TClientDataSet *table =
        m_context.DataServices ? m_context.DataServices->RefreshCachedBaseDataSet(EmployeeModuleCode) : nullptr;
    const QString last = ConfigIni::Read(ConfigGroupName, keyField());
    THeldEvent held(cbbEmployee, THeldEvent::Change);
    cbbEmployee->clearItems();
    if (table && MPEmployee) {
        const TField *key = table->FindField(keyField());
        const TField *code = table->FindField(MPEmployee->PrimaryCodeField);
        const TField *name = table->FindField(GetModuleNameField(*MPEmployee));
        // The display language's copy of the name where the record has one.
        const QString languageName = GetLanguageFieldName(m_context.Metadata, *MPEmployee, GetModuleNameField(*MPEmployee));
        const TField *nameInLanguage = languageName != GetModuleNameField(*MPEmployee) ? table->FindField(languageName) : nullptr;
        const TField *canLogin = table->FindField(QStringLiteral("CanLoginSystem"));
        for (int pos = 0; key && pos < table->ViewCount(); ++pos) {
            const QString keyText = table->TextAt(pos, key->Index());
            const bool allowed = canLogin && !table->IsNullAt(pos, canLogin->Index()) &&
                                 table->ValueAt(pos, canLogin->Index()).toBool();
            if (keyText.toInt() != 1 && !allowed)
                continue;
            QString shownName = nameInLanguage ? table->TextAt(pos, nameInLanguage->Index()) : QString();
            if (shownName.isEmpty() && name)
                shownName = table->TextAt(pos, name->Index());
            const QString shown =
                (code ? table->TextAt(pos, code->Index()) : QString()) + QStringLiteral(" | ") + shownName;
            cbbEmployee->addKeyedItem(shown, keyText);
        }
    }
    cbbEmployee->setCurrentIndex(cbbEmployee->findKey(last));
}

bool TfrmEmployeeLogin::GetSelectedEmployee(QString &key, QString &shownText, bool &flag)
{
    flag = false;
    shownText = cbbEmployee->currentText();
    const QString moduleName = MPEmployee ? TranslateText(MPEmployee->ModuleName) : Tx(u"员工");
    if (shownText.isEmpty()) {
        ShowHintMessage(QStringLiteral("【") + moduleName + QStringLiteral("】") + Tx(u"不能为空。"));
        cbbEmployee->setFocus();
        return false;
    }
    const int index = cbbEmployee->currentIndex();
    // A text typed by hand that is no item has no key: it names nobody.
    key = index >= 0 && cbbEmployee->itemText(index) == shownText ? cbbEmployee->keyAt(index) : QString();
    if (key.isEmpty() || !m_context.DataServices ||
        !m_context.DataServices->LocateCachedRecord(EmployeeModuleCode, key))
        return false;
    // Employee 1 without a password is asked for none; the server told which keys are an empty
    // password's.
    flag = key.toInt() == 1 && EmployeeHasNoPassword(m_context.Call, 1);
    return true;
}

void TfrmEmployeeLogin::showEvent(QShowEvent *event)
{
    if (!m_shown) {
        m_shown = true;
        runGuarded([this] { FormShow(); });
    }
    QDialog::showEvent(event);
}

void TfrmEmployeeLogin::FormShow()
{
    procSelectedOperatorNo();
    // Ticking the box runs its click handler: a stored auto-login starts counting at once.
    CheckBoxAutoLogin->setChecked(ConfigIni::ReadBool(ConfigGroupName, QStringLiteral("AutoLogin")));
    edtPassword->setText(UnscrambleText(ConfigIni::Read(ConfigGroupName, QStringLiteral("Password"))));
    ckbRememberPassword->setChecked(ConfigIni::ReadBool(ConfigGroupName, QStringLiteral("RememberPassword")));
    if (CheckBoxAutoLogin->isChecked())
        CheckBoxAutoLogin->setFocus();
    else
        btnOK->setFocus();
    cbbEmployeeOnChange();
}

void TfrmEmployeeLogin::procSelectedOperatorNo()
{
    if (SelectedOperatorNo < 0)
        return;
    const int index = cbbEmployee->findKey(QString::number(SelectedOperatorNo));
    if (index >= 0) {
        THeldEvent held(cbbEmployee, THeldEvent::Change);
        cbbEmployee->setCurrentIndex(index);
        cbbEmployee->setEnabled(false);
        edtPassword->clear();
        edtPassword->setFocus();
    }
    Countdown->Stop();
}

void TfrmEmployeeLogin::cbbEmployeeOnChange()
{
    // Nobody chosen yet (a first log-in): nothing to check, and no message before the user
    // has done anything; OK asks for the employee.
    if (cbbEmployee->currentText().isEmpty())
        return;
    QString key, shown;
    bool flag = false;
    if (!GetSelectedEmployee(key, shown, flag))
        return;
    edtPassword->setVisible(!flag);
    lblPassword->setVisible(!flag);
    if (flag)
        edtPassword->clear();
}

void TfrmEmployeeLogin::cbbEmployeeButtonClick()
{
    Countdown->Stop();
}

void TfrmEmployeeLogin::btnOKClick()
{
    QString key, shown;
    bool flag = false;
    if (!GetSelectedEmployee(key, shown, flag)) {
        if (!shown.isEmpty()) // a name that is in no row of the table
            ShowHintMessage(TranslateText(MPEmployee ? MPEmployee->ModuleName : QStringLiteral("员工")) +
                            QStringLiteral("【") + shown + QStringLiteral("】") + Tx(u"不存在。"));
        return;
    }
    edtPassword->setText(edtPassword->text().trimmed());
    TClientDataSet *table =
        m_context.DataServices ? m_context.DataServices->LocateCachedRecord(EmployeeModuleCode, key) : nullptr;
    if (!table) {
        ShowHintMessage(TranslateText(MPEmployee ? MPEmployee->ModuleName : QStringLiteral("员工")) +
                        QStringLiteral("【") + shown + QStringLiteral("】") + Tx(u"不存在。"));
        return;
    }
    // The server checks the password: the client proves it and never holds it or its hash.
    // During the start-up the reads that follow a log-in travel behind the proof, in its round
    // trip: the server answers them only once it has accepted the proof, and a refused log-in
    // drops their answers with the batch.
    const int previousEmployeeNo = m_context.Call.CurrentEmployeeNo;
    QString refusal;
    std::unique_ptr<TServerCallBatch> together;
    if (m_context.ReadAheadWithLogIn) {
        m_context.ReadsAhead.clear();
        together = std::make_unique<TServerCallBatch>(m_context.Call);
        // One proof for both runs of the call (noted, then run).
        together->Add([&, nonce = Scram::RandomText(24)] {
            refusal = CallServerLogIn(m_context.Call, key.toInt(), edtPassword->text(), nonce);
        });
        m_context.ReadAheadWithLogIn(*together, key.toInt());
        together->Send();
    } else {
        refusal = CallServerLogIn(m_context.Call, key.toInt(), edtPassword->text());
    }
    if (!refusal.isEmpty()) {
        // A wrong password and a wait after failed proofs are errors; a stopped account or a
        // server that cannot be reached is told.
        if (refusal == QStringLiteral("【") + Tx(u"密码") + QStringLiteral("】") + Tx(u"不正确。") ||
            LogInWait::IsWait(refusal, [this](const QString &text) { return m_context.Call.TranslateText(text); }))
            ShowErrorMessage(refusal);
        else
            ShowHintMessage(refusal);
        return;
    }
    // The employees' rows read before the log-in carry only what this dialog shows, without
    // their edit stamps: the synchronisation once he is in brings every row whole, his own
    // flags with it (sent ahead behind his proof at the start).
    if (m_context.DataServices) {
        m_context.DataServices->RefreshCachedBaseDataSet(EmployeeModuleCode);
        table = m_context.DataServices->LocateCachedRecord(EmployeeModuleCode, key);
    }
    if (!table) {
        CallServerLogOut(m_context.Call);
        m_context.Call.CurrentEmployeeNo = previousEmployeeNo;
        ShowHintMessage(TranslateText(MPEmployee ? MPEmployee->ModuleName : QStringLiteral("员工")) +
                        QStringLiteral("【") + shown + QStringLiteral("】") + Tx(u"不存在。"));
        return;
    }
    if (fieldBool(*table, QStringLiteral("StopFlag"))) {
        CallServerLogOut(m_context.Call);
        m_context.Call.CurrentEmployeeNo = previousEmployeeNo;
        ShowHintMessage(Tx(u"该账号已经被停用。"));
        return;
    }
    // Read from the row now: a warning below runs the event loop.
    const QString code = MPEmployee ? fieldText(*table, MPEmployee->PrimaryCodeField) : QString();
    const QString name = MPEmployee ? fieldText(*table, GetModuleNameField(*MPEmployee)) : QString();
    QString displayName =
        MPEmployee ? fieldText(*table, GetLanguageFieldName(m_context.Metadata, *MPEmployee, GetModuleNameField(*MPEmployee)))
                   : QString();
    if (displayName.isEmpty())
        displayName = name;
    const bool isSystem = fieldBool(*table, QStringLiteral("SystemFlag"));
    const bool financeFields = isSystem || fieldBool(*table, QStringLiteral("CanViewFinanceField"));
    SaveDialogSettings([&] {
        ConfigIni::Write(ConfigGroupName, keyField(), key);
        ConfigIni::Write(ConfigGroupName, QStringLiteral("Password"),
                         ckbRememberPassword->isChecked() ? ScrambleText(edtPassword->text()) : QString());
        ConfigIni::WriteBool(ConfigGroupName, QStringLiteral("AutoLogin"), CheckBoxAutoLogin->isChecked());
        ConfigIni::WriteBool(ConfigGroupName, QStringLiteral("RememberPassword"), ckbRememberPassword->isChecked());
    });
    // The employee is logged in only after the writes, saved or not, so that a cancel after
    // anything that went wrong before still ends the program.
    m_context.Call.CurrentEmployeeNo = key.toInt();
    TLoggedInState &state = m_context.State;
    state.CurrentEmployeeCode = code;
    state.CurrentEmployeeName = name;
    state.CurrentEmployeeDisplayName = displayName;
    state.CurrentEmployeeIsSystem = isSystem;
    state.CanViewFinanceFields = financeFields;
    state.LoggedIn = true;
    if (together)
        m_context.ReadsAhead.push_back(std::move(together));
    IsOK = true;
    accept();
}

void TfrmEmployeeLogin::btnModifyPasswordClick()
{
    QString key, shown;
    bool flag = false;
    if (!GetSelectedEmployee(key, shown, flag))
        return;
    QString password = edtPassword->text();
    QString newPassword;
    if (!ShowModifyPasswordDialog(flag, password, newPassword))
        return;
    QString wait;
    if (CallInterfaceEmployeeModifyPassword(m_context.Call, key.toInt(), password, newPassword, &wait)) {
        edtPassword->setText(newPassword);
        // The sync of the list brings the changed row into the cache.
        FillEmployeeList();
        THeldEvent held(cbbEmployee, THeldEvent::Change);
        cbbEmployee->setCurrentIndex(cbbEmployee->findKey(key));
        return;
    }
    // A wait after failed proofs is an error with the seconds left, as at the log-in.
    const QString head = lblModifyPassword->text().section(u' ', 0, 0) + LineSeparator;
    if (!wait.isEmpty())
        ShowErrorMessage(head + wait);
    else
        ShowHintMessage(head + Tx(u"失败。"));
}

void TfrmEmployeeLogin::btnClearRecordClick()
{
    {
        THeldEvent held(cbbEmployee, THeldEvent::Change);
        cbbEmployee->setCurrentIndex(-1);
    }
    edtPassword->clear();
    SaveDialogSettings([&] {
        ConfigIni::Write(ConfigGroupName, keyField(), QString());
        ConfigIni::Write(ConfigGroupName, QStringLiteral("Password"), QString());
    });
}

void TfrmEmployeeLogin::CheckBoxAutoLoginClick()
{
    Countdown->BoxClicked();
}

void TfrmEmployeeLogin::Timer1Timer()
{
    Countdown->Tick();
}

void TfrmEmployeeLogin::cmbLanguageChange()
{
    const int index = std::max(0, cmbLanguage->currentIndex());
    if (index == CurrentLanguageFlag())
        return;
    Countdown->Stop();
    ReCreateForm = true;
    SwitchDisplayLanguage(m_context, index);
    reject();
}

bool ShowEmployeeLoginDialog(TAppContext &context, int selectedOperatorNo)
{
    bool ok = false;
    for (;;) {
        TfrmEmployeeLogin dialog(context, FindMainForm());
        dialog.SelectedOperatorNo = selectedOperatorNo;
        dialog.exec();
        if (dialog.ReCreateForm)
            continue; // built again in the language just chosen
        ok = dialog.IsOK;
        break;
    }
    if (!ok) {
        ShowAutoCloseMessage(Tx(u"登陆失败，系统将退出。"));
        context.RequestTerminate();
    }
    // The rights are the logged-in employee's: without a log-in the server has none to give
    // (it refuses the read), and the program ends anyway.
    if (ok && context.DataServices)
        context.DataServices->LoadEmployeeModuleRight(context.Call.CurrentEmployeeNo,
                                                      context.State.CurrentEmployeeIsSystem);
    return ok;
}
