// The base-data edit screen of the demo account set against the real stand-in over a real
// socket, after the whole start-up, reached as the user reaches it: the list's "新增" and
// "修改" buttons and a double click on a row open it modally in add and edit mode, the goods'
// buttons their own edit screen; the launcher adds, edits and views
// records and goes on adding while "继续【新增】" is ticked; the import's and the recycle
// bin's automatic save take a new key from the stand-in; the operation-right screen opened
// without an employee asks for one and closes when that is cancelled. Pictures: the
// employee and the promotion edit screens. The employees log in against the stand-in's
// hashed passwords, one of them set through his edit screen.
#include "basedata/basedataeditform.h"
#include "basedata/basedatalauncher.h"
#include "basedata/basedatalistform.h"
#include "foundation/recentlog.h"
#include "server/interfacehints.h"
#include "foundation/widgets/formhotkeys.h"
#include "foundation/widgets/messagedialog.h"
#include "foundation/widgets/translation.h"
#include "metadata/core/moduleclass.h"
#include "metadata/datafolders.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/dataset/recordset.h"
#include "platform/inifile.h"
#include "platform/passwordhash.h"
#include "platform/scram.h"
#include "platform/widgets/button.h"
#include "platform/widgets/comboboxeh.h"
#include "platform/widgets/dbgrideh.h"
#include "shell/dialogs/employeelogindialog.h"
#include "shell/mainwindow/mainwindow.h"
#include "shell/rights/employeerightseditor.h"
#include "shell/search/fieldcontrolroutines.h"
#include "tests/e2e/demomainwindow.h"
#include "tests/platformwidgets/fixedscreen.h"
#include "tests/platformwidgets/screenshottesting.h"
#include "tests/platformwidgets/widgettesting.h"
#include "tests/support/sqlitefile.h"

#include <QCheckBox>
#include <QCryptographicHash>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTimer>
#include <deque>

namespace {

// What the user does in one showing of the edit screen (run once it has settled).
using TEditStep = std::function<void(TfrmBaseDataEdit &edit)>;

class BaseDataEditE2E : public TFixedScreenOf<1366, 768>, public TDemoMainWindowE2E {
protected:
    void SetUp() override
    {
        TDemoMainWindowE2E::SetUp();
        RegisterRightsEditorScreens(*env->context.FormFactory);
        driver.On([this](QWidget *w) {
            if (auto *d = qobject_cast<TfrmMessageDialog *>(w)) {
                boxes << d->txtTitle->toPlainText();
                // A close question is answered "保存" with `answerYes`, else "否" (Escape would
                // go back to the screen).
                if ((d->DialogType == DialogTypeAsk || d->DialogType == DialogTypeAskThreeWay) && answerYes)
                    PressKey(d, Qt::Key_Return);
                else if (d->DialogType == DialogTypeAskThreeWay)
                    PressKey(d, Qt::Key_N, Qt::NoModifier, QStringLiteral("n"));
                if (d->isVisible())
                    d->reject();
                return true;
            }
            auto *dialog = qobject_cast<QDialog *>(w);
            if (!dialog)
                return false;
            auto *edit = dialog->findChild<TfrmBaseDataEdit *>();
            if (!edit) {
                // A chooser (the employee of the rights screen) is cancelled when asked to.
                if (!cancelChoosers)
                    return false;
                others << dialog->windowTitle();
                dialog->reject();
                return true;
            }
            if (dialog == m_handled)
                return true;
            if (!m_seen.isValid() || m_seenDialog != dialog) {
                m_seenDialog = dialog;
                m_seen.start();
                return true;
            }
            if (m_seen.elapsed() < 3 * TfrmBase::AfterFormShowDelayMs)
                return true;
            m_handled = dialog;
            seen << dialog->windowTitle();
            TEditStep step = steps.empty() ? TEditStep() : steps.front();
            if (!steps.empty())
                steps.pop_front();
            // Outside the driver's turn: the step may raise boxes of its own.
            QTimer::singleShot(0, edit, [edit, step] {
                    if (step)
                    step(*edit);
                if (edit->isVisible())
                    edit->close();
            });
            return true;
        });
    }

    TModuleClass &module(const QString &code) { return *ctx().Metadata.Modules.GetModuleByCode(code); }
    TfrmBaseData *open(const QString &code)
    {
        TModuleForm *form = nullptr;
        if (!ctx().Forms->OpenModule(module(code), QString(), &form))
            return nullptr;
        auto *list = qobject_cast<TfrmBaseData *>(form);
        if (list)
            RunUntil([&] { return list->dtsBaseData && list->dtsBaseData->Active(); });
        return list;
    }
    static void SetText(TfrmBaseDataEdit &edit, const QString &fieldName, const QString &text)
    {
        edit.dtsDetail->FieldByName(fieldName).SetAsString(text);
    }
    // A save that reaches the server: the record is stored and the screen reports it.
    bool SaveChainBuilt()
    {
        TModuleForm *form = nullptr;
        if (!ctx().Forms->CreateModuleForm(form, QStringLiteral("frmJobPositionEdit")))
            return false;
        auto *edit = qobject_cast<TfrmBaseDataEdit *>(form);
        TBaseDataEditLaunch launch;
        launch.module = &module(QStringLiteral("frmJobPosition"));
        edit->PrepareLaunch(launch);
        edit->show();
        SetText(*edit, QStringLiteral("JobPositionName"), QStringLiteral("探测职位"));
        edit->btnSaveClick();
        const bool ok = edit->IsOk();
        edit->hide();
        boxes.clear();
        return ok;
    }
    // The name of the record of that key in the module's cache, as a new search shows it.
    QString StoredName(const QString &code, const QString &key)
    {
        TfrmBaseData *list = open(code);
        if (!list)
            return QString();
        list->procSearch();
        const TModuleClass &m = module(code);
        if (!list->dtsBaseData->Locate(m.PrimaryKeyField, QVariant(key)))
            return QString();
        return list->dtsBaseData->FieldByName(m.PrimaryNameField).AsString();
    }

    std::deque<TEditStep> steps;
    QStringList seen, boxes, others;
    bool answerYes = false;
    bool cancelChoosers = false;

private:
    QPointer<QDialog> m_handled, m_seenDialog;
    QElapsedTimer m_seen;
};

} // namespace

// The list's add and edit buttons and a double click on a row open the real edit screen in
// add and edit mode; the goods' buttons open the goods' own edit screen.
TEST_F(BaseDataEditE2E, TheListsButtonsAndDoubleClickOpenTheEditScreen)
{
    StartMainWindow(true);
    TfrmBaseData *customers = open(QStringLiteral("frmCustomer"));
    ASSERT_NE(customers, nullptr);
    ASSERT_TRUE(customers->HasEditScreen());
    EXPECT_FALSE(customers->btnAdd->isHidden());
    EXPECT_FALSE(customers->btnEdit->isHidden());
    EXPECT_FALSE(customers->btnImport->isHidden());
    const QString name = TranslateText(module(QStringLiteral("frmCustomer")).ModuleName);
    int mode = 0;
    QString key;
    const TEditStep look = [&](TfrmBaseDataEdit &edit) {
        mode = edit.EditTypeFlag;
        key = edit.strBasePrivateKeyFieldValue;
    };

    steps = {look};
    customers->btnAdd->click();
    EXPECT_EQ(seen, QStringList{QStringLiteral("新增【") + name + u'】'});
    EXPECT_EQ(mode, 1);
    EXPECT_TRUE(key.isEmpty());
    // A new record always differs from none: the question came and was answered "否".
    EXPECT_EQ(boxes.size(), 1);

    ASSERT_TRUE(customers->dtsBaseData->Locate(QStringLiteral("CustomerNo"), QVariant(2)));
    steps = {look};
    customers->btnEdit->click();
    EXPECT_EQ(seen.last(), QStringLiteral("修改【") + name + u'】');
    EXPECT_EQ(mode, 2);
    EXPECT_EQ(key, QStringLiteral("2"));

    ASSERT_TRUE(customers->dtsBaseData->Locate(QStringLiteral("CustomerNo"), QVariant(3)));
    const int codeColumn = customers->dbgDetail->findColumn(QStringLiteral("CustomerCode"));
    ASSERT_GE(codeColumn, 0);
    FocusGridColumn(customers->dbgDetail, codeColumn);
    steps = {look};
    customers->dbgDetailDblClick();
    EXPECT_EQ(seen.size(), 3);
    EXPECT_EQ(mode, 2);
    EXPECT_EQ(key, QStringLiteral("3"));

    // The goods open their own edit screen from the same buttons.
    TfrmBaseData *goods = open(QStringLiteral("frmGoods"));
    ASSERT_NE(goods, nullptr);
    EXPECT_TRUE(goods->HasEditScreen());
    EXPECT_FALSE(goods->btnAdd->isHidden());
    EXPECT_FALSE(goods->btnEdit->isHidden());
    EXPECT_FALSE(goods->btnImport->isHidden());
    QString className;
    const TEditStep lookGoods = [&](TfrmBaseDataEdit &edit) {
        look(edit);
        className = QLatin1String(edit.metaObject()->className());
    };
    steps = {lookGoods};
    goods->btnAdd->click();
    EXPECT_EQ(seen.last(), QStringLiteral("新增【") + TranslateText(module(QStringLiteral("frmGoods")).ModuleName) + u'】');
    EXPECT_EQ(mode, 1);
    EXPECT_EQ(className, QStringLiteral("TfrmGoodsEdit"));
    boxes.clear();
}

// The launcher over the stand-in: a record is added (its key from the server), edited and
// viewed; with "continue" ticked the screen opens again for the next new record until the
// user stops. Runs once the save chain is part of the build.
TEST_F(BaseDataEditE2E, AddEditViewAndTheContinueLoopOverTheStandIn)
{
    StartMainWindow(true);
    if (!SaveChainBuilt())
        GTEST_SKIP() << "the save chain is not part of this build";
    const QString code = QStringLiteral("frmDepartment");
    const int moduleNo = module(code).ModuleNo;
    TfrmBaseData *list = open(code);
    ASSERT_NE(list, nullptr);

    QString key;
    QString error;
    steps = {[](TfrmBaseDataEdit &edit) {
        SetText(edit, QStringLiteral("DepartmentName"), QStringLiteral("新部门"));
        edit.btnSave->click();
    }};
    ASSERT_TRUE(ShowBaseDataEditForm(*list, 1, key, {}, false, error));
    EXPECT_FALSE(key.isEmpty());
    EXPECT_EQ(StoredName(code, key), QStringLiteral("新部门"));

    QString edited = key;
    steps = {[](TfrmBaseDataEdit &edit) {
        SetText(edit, QStringLiteral("DepartmentName"), QStringLiteral("改名部门"));
        PressKey(edit.btnSave, Qt::Key_Return); // Enter saves
    }};
    ASSERT_TRUE(ShowBaseDataEditForm(*list, 2, edited, {}, false, error));
    EXPECT_EQ(edited, key);
    EXPECT_EQ(StoredName(code, key), QStringLiteral("改名部门"));

    // Viewing saves nothing, whatever is pressed.
    QString viewed = key;
    steps = {[](TfrmBaseDataEdit &edit) { edit.btnSaveClick(); }};
    EXPECT_FALSE(ShowBaseDataEditForm(*list, 3, viewed, {}, false, error));

    // The continue loop: two saved, the third showing cancelled.
    WriteModuleRecentValue(moduleNo, QStringLiteral("ContinueEdit"), QStringLiteral("1"));
    const auto saveNamed = [](const QString &name) {
        return [name](TfrmBaseDataEdit &edit) {
            EXPECT_TRUE(edit.ckbContinueEdit->isChecked());
            SetText(edit, QStringLiteral("DepartmentName"), name);
            edit.btnSave->click();
        };
    };
    seen.clear();
    steps = {saveNamed(QStringLiteral("循环一")), saveNamed(QStringLiteral("循环二")), TEditStep()};
    answerYes = false;
    QString last;
    ASSERT_TRUE(ShowBaseDataEditForm(*list, 1, last, {}, false, error));
    EXPECT_EQ(seen.size(), 3);
    EXPECT_EQ(StoredName(code, last), QStringLiteral("循环二"));
    boxes.clear();
}

// The import's and the recycle bin's path: the screen saves the preset values by itself and
// the new key comes from the stand-in; the tree's "新增" and the bin's "还原" are offered.
TEST_F(BaseDataEditE2E, AnAutomaticSaveTakesItsKeyFromTheStandIn)
{
    StartMainWindow(true);
    EXPECT_TRUE(ctx().CanEditBaseDataRecords(QStringLiteral("frmCustomerType")));
    EXPECT_TRUE(ctx().CanEditBaseDataRecords(QStringLiteral("frmCustomer")));
    EXPECT_TRUE(ctx().CanEditBaseDataRecords(QStringLiteral("frmGoods")));
    if (!SaveChainBuilt())
        GTEST_SKIP() << "the save chain is not part of this build";
    const QString code = QStringLiteral("frmDepartment");
    QString key, error;
    ASSERT_TRUE(EditBaseDataRecordByModule(ctx(), module(code).ModuleNo, key,
                                           {QStringLiteral("DepartmentCode="), QStringLiteral("DepartmentName=导入部门")},
                                           true, error));
    EXPECT_GT(key.toInt(), 7);
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(StoredName(code, key), QStringLiteral("导入部门"));
}

// A save the stand-in refuses (another user saved the record meanwhile) is said in one box,
// the screen's own, and leaves the record as the user typed it: the call layer's hint box used
// to show the same words first.
TEST_F(BaseDataEditE2E, ARefusedSaveIsSaidInOneBoxAndTheTypedValueStays)
{
    StartMainWindow(true);
    if (!SaveChainBuilt())
        GTEST_SKIP() << "the save chain is not part of this build";
    const QString code = QStringLiteral("frmDepartment");
    TfrmBaseData *list = open(code);
    ASSERT_NE(list, nullptr);
    const QString database =
        QDir(server->DataFolder()).filePath(QStringLiteral("accountset-%1.sqlite").arg(ctx().Call.UserDatabaseCode));
    const QString refusal = GetInterfaceHintTextByCode(ctx().Call, QStringLiteral("SaveHint_EditByOthers"));
    ASSERT_FALSE(refusal.isEmpty());
    QString typed;
    steps = {[&](TfrmBaseDataEdit &edit) {
        SetText(edit, QStringLiteral("DepartmentName"), QStringLiteral("改名部门"));
        // Another user saves the general office while this screen edits it.
        ExecOnDatabaseFile(database, QStringLiteral("update Department set EditDate=datetime(EditDate, '+1 second') "
                                                    "where DepartmentNo=1"));
        boxes.clear();
        edit.btnSaveClick();
        typed = edit.dtsDetail->FieldByName(QStringLiteral("DepartmentName")).AsString();
    }};
    QString key = QStringLiteral("1");
    QString error;
    EXPECT_FALSE(ShowBaseDataEditForm(*list, 2, key, {}, false, error));

    ASSERT_EQ(boxes.size(), 1) << boxes.join(u'|').toStdString();
    EXPECT_TRUE(boxes[0].contains(refusal)) << boxes[0].toStdString();
    EXPECT_EQ(typed, QStringLiteral("改名部门"));
    EXPECT_EQ(QueryOnDatabaseFile(database, QStringLiteral("select DepartmentName from Department where DepartmentNo=1")),
              QStringLiteral("总经办"));
}

// Opened from the menu without an employee, the rights screen asks for one; cancelling the
// choice closes it.
TEST_F(BaseDataEditE2E, TheRightsScreenWithoutAnEmployeeAsksAndClosesOnCancel)
{
    StartMainWindow(true);
    cancelChoosers = true;
    ASSERT_TRUE(ctx().Forms->OpenModuleByCode(QStringLiteral("frmEmployeeModuleOperationRight"), QString()));
    auto *rights = qobject_cast<TfrmEmployeeModuleOperationRight *>(
        ctx().Forms->FindFormByName(QStringLiteral("frmEmployeeModuleOperationRight")));
    ASSERT_NE(rights, nullptr);
    // Set up by the base form first: its module and caption.
    EXPECT_EQ(rights->MP, &module(QStringLiteral("frmEmployeeModuleOperationRight")));
    ASSERT_TRUE(RunUntil([&] { return !others.isEmpty() && !rights->isVisible(); }));
    EXPECT_FALSE(main->TabFormNames().contains(QStringLiteral("frmEmployeeModuleOperationRight")));
    ASSERT_NE(rights->Editor(), nullptr);
    EXPECT_EQ(rights->Editor()->EmployeeNo, 0);
}

TEST_F(BaseDataEditE2E, Pictures)
{
    StartMainWindow(true);
    for (const auto &[code, key, picture] :
         {std::tuple{"frmEmployee", "2", "basedataedit_employee"},
          std::tuple{"frmGoodsPromotionSetting", "1", "basedataedit_promotion"}}) {
        SCOPED_TRACE(code);
        TfrmBaseData *list = open(QLatin1String(code));
        ASSERT_NE(list, nullptr);
        QString shownKey = QLatin1String(key), error;
        steps = {[picture = QLatin1String(picture)](TfrmBaseDataEdit &edit) {
            SaveScreenshot(edit.window(), picture);
        }};
        ShowBaseDataEditForm(*list, 2, shownKey, {}, false, error);
        EXPECT_EQ(seen.size(), 1);
        seen.clear();
    }
    boxes.clear();
}

// "发放对方密钥" on a partner's record: after a yes, the stand-in issues a key for that record,
// shown once in a hint with the field the partner enters it in; the account set keeps its
// SHA-256 for the record, and a second issue replaces it.
TEST_F(BaseDataEditE2E, APartnersRecordIssuesAKeyShownOnceAndStoredAsItsHash)
{
    StartMainWindow(true);
    TfrmBaseData *list = open(QStringLiteral("frmSupplier"));
    ASSERT_NE(list, nullptr);
    const QString database =
        QDir(server->DataFolder()).filePath(QStringLiteral("accountset-%1.sqlite").arg(ctx().Call.UserDatabaseCode));
    const QString stored = QStringLiteral("select KeyHash from ServerPartnerKey where PartnerModuleNo = %1 and"
                                          " PartnerNo = 3")
                               .arg(module(QStringLiteral("frmSupplier")).ModuleNo);
    QStringList keys;
    for (int issue = 0; issue < 2; ++issue) {
        SCOPED_TRACE(issue);
        boxes.clear();
        answerYes = true;
        bool shown = false;
        steps = {[&](TfrmBaseDataEdit &edit) {
            shown = edit.btnIssuePartnerKey && edit.btnIssuePartnerKey->isVisible();
            edit.btnIssuePartnerKeyClick();
        }};
        QString key = QStringLiteral("3"), error;
        ShowBaseDataEditForm(*list, 2, key, {}, false, error);
        answerYes = false;
        EXPECT_TRUE(shown);
        ASSERT_EQ(boxes.size(), 2) << boxes.join(u'\n').toStdString();
        EXPECT_TRUE(boxes[0].contains(QStringLiteral("对方原来的密钥将不能再使用"))) << boxes[0].toStdString();
        const QStringList lines = boxes[1].split(u'\n');
        EXPECT_TRUE(boxes[1].contains(QStringLiteral("【对方发放的密钥】"))) << boxes[1].toStdString();
        EXPECT_TRUE(boxes[1].contains(QStringLiteral("此密钥只显示这一次。"))) << boxes[1].toStdString();
        const QString issued = lines.last().trimmed();
        EXPECT_EQ(issued.size(), 32) << issued.toStdString();
        keys << issued;
        EXPECT_EQ(QueryOnDatabaseFile(database, stored),
                  QString::fromLatin1(QCryptographicHash::hash(issued.toUtf8(), QCryptographicHash::Sha256).toHex()));
    }
    EXPECT_NE(keys[0], keys[1]);
}

// Only an administrator is offered "发放对方密钥" (the stand-in issues keys to nobody else):
// Wang (demo employee 2), who may edit suppliers but is no administrator, edits supplier 3
// without the button.
TEST_F(BaseDataEditE2E, OnlyAnAdministratorIsOfferedToIssueAPartnersKey)
{
    WriteAutoLoginConfig(server->Host(), server->Port(), 2, QStringLiteral("8888"));
    StartMainWindow(true);
    ASSERT_EQ(ctx().Call.CurrentEmployeeNo, 2);
    TfrmBaseData *list = open(QStringLiteral("frmSupplier"));
    ASSERT_NE(list, nullptr);
    bool edited = false, offered = true;
    steps = {[&](TfrmBaseDataEdit &edit) {
        edited = edit.dtsDetail && edit.dtsDetail->FieldByName(QStringLiteral("SupplierNo")).AsString() == u"3";
        offered = edit.btnIssuePartnerKey && edit.btnIssuePartnerKey->isVisible();
    }};
    QString key = QStringLiteral("3"), error;
    ShowBaseDataEditForm(*list, 2, key, {}, false, error);
    EXPECT_TRUE(edited);
    EXPECT_FALSE(offered);
    EXPECT_TRUE(boxes.empty()) << boxes.join(u'\n').toStdString();
}

// The demo's employees log in against the salted hashes the stand-in answers: the right
// password lets them in, a wrong one is refused. A password typed in the employee's edit
// screen reaches the stand-in once and is stored hashed; the log-in then takes it and no
// longer the old one.
TEST_F(BaseDataEditE2E, EmployeesLogInWithTheirPasswordsAndWithOneSetInTheEditScreen)
{
    StartMainWindow(true); // the start-up logged the administrator in with "admin"
    ASSERT_EQ(ctx().Call.CurrentEmployeeNo, 1);
    const QString database =
        QDir(server->DataFolder()).filePath(QStringLiteral("accountset-%1.sqlite").arg(ctx().Call.UserDatabaseCode));
    const auto stored = [&](int employee) {
        return QueryOnDatabaseFile(database,
                                   QStringLiteral("select Password from Employee where EmployeeNo=%1").arg(employee));
    };
    ASSERT_TRUE(TScramKeys::IsKeysText(stored(2))) << stored(2).toStdString();

    // The employee's password is set in his edit screen by the administrator.
    TfrmBaseData *employees = open(QStringLiteral("frmEmployee"));
    ASSERT_NE(employees, nullptr);
    QString key = QStringLiteral("4"), error;
    steps = {[](TfrmBaseDataEdit &edit) {
        SetText(edit, QStringLiteral("Password"), QStringLiteral("n3w 密码"));
        edit.btnSave->click();
    }};
    ASSERT_TRUE(ShowBaseDataEditForm(*employees, 2, key, {}, false, error));
    EXPECT_EQ(key, QStringLiteral("4"));
    ASSERT_TRUE(TScramKeys::IsKeysText(stored(4))) << stored(4).toStdString();
    EXPECT_TRUE(TScramKeys::Parse(stored(4))->Matches(QStringLiteral("n3w 密码")));
    boxes.clear();

    // The log-in dialog as the start-up shows it, the employee chosen, the password typed.
    const auto logIn = [&](int employee, const QString &typed) {
        {
            TIniFile ini(DataFolders().ConfigIniFileName);
            ini.writeString(QStringLiteral("Employee"), QStringLiteral("EmployeeNo"), QString::number(employee));
            ini.writeString(QStringLiteral("Employee"), QStringLiteral("Password"), QString());
            ini.writeString(QStringLiteral("Employee"), QStringLiteral("AutoLogin"), QStringLiteral("0"));
        }
        TfrmEmployeeLogin dialog(ctx());
        dialog.show();
        EXPECT_EQ(dialog.cbbEmployee->keyAt(dialog.cbbEmployee->currentIndex()), QString::number(employee));
        dialog.edtPassword->setText(typed);
        boxes.clear();
        dialog.btnOKClick();
        if (dialog.IsOK)
            EXPECT_EQ(ctx().Call.CurrentEmployeeNo, employee);
        return dialog.IsOK;
    };
    const QString wrong = QStringLiteral("【密码】不正确。");
    struct Case {
        int employee;
        const char *typed;
        bool in;
    } cases[] = {
        {2, "8888", true}, {2, "8889", false}, {2, "", false},
        {4, "n3w 密码", true}, {4, "1234", false}, {1, "admin", true}, {1, "Admin", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.employee) + " " + c.typed);
        EXPECT_EQ(logIn(c.employee, QString::fromUtf8(c.typed)), c.in);
        EXPECT_EQ(boxes, c.in ? QStringList() : QStringList{wrong});
    }
    boxes.clear();
}
