// The base-data edit screen over the demo account set on the real stand-in: how it loads a
// record (the condition per key part, no row without a key), its width by the number of
// inputs, a new record's code (the key floor, then "-1", "-2" ...), preset values (an empty
// code line skipped, names through the reference cache, bad values reported), what each mode
// shows, the check boxes that govern other fields, the system employee, the write-only
// password, the masked finance fields, the unsaved-data question on closing, the "continue"
// choice kept, the rights button, and the screens of type "Other".
#include "basedata/basedataeditform.h"
#include "basedata/basedataproperty.h"
#include "foundation/recentlog.h"
#include "foundation/widgets/messagedialog.h"
#include "foundation/widgets/translation.h"
#include "metadata/cache/basedatacache.h"
#include "metadata/core/modulefieldclass.h"
#include "metadata/core/modulefieldregistry.h"
#include "metadata/core/modulelookups.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/widgets/dbcheckbox.h"
#include "platform/widgets/dbedit.h"
#include "shell/baseform/baseformservices.h"
#include "shell/baseform/baseother.h"
#include "shell/search/fieldcontrolroutines.h"
#include "tests/basedata/basedataedittesting.h"
#include "tests/platformwidgets/widgettesting.h"

#include <QCheckBox>
#include <QDialog>

namespace {
using BaseDataEditForm = TBaseDataEditFixture;
} // namespace

// One condition per key part, the value quoted with its quotes doubled; no key loads no row.
TEST_F(BaseDataEditForm, TheRecordIsLoadedByEachKeyPartAndAnEmptyKeyLoadsNoRow)
{
    Start();
    const struct {
        const char *module;
        const char *key;
        const char *condition;
    } cases[] = {
        {"frmDepartment", "7", " and a.DepartmentNo='7'"},
        {"frmDepartment", "", " and 1=2"},
        {"frmCustomerGoodsMapping", "3,O'Neil''s", " and a.CustomerNo='3' and a.GoodsNo='O''Neil''''s'"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(TfrmBaseDataEdit::OpenCondition(module(QLatin1String(c.module)), QString::fromUtf8(c.key)),
                  QString::fromUtf8(c.condition));
    }
    // Editing loads the row; adding appends one to an empty load.
    TfrmBaseDataEdit *edit = Edit(QStringLiteral("frmDepartment"), 2, QStringLiteral("2"));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->dtsDetail->RecordCount(), 1);
    EXPECT_EQ(Value(edit, QStringLiteral("DepartmentName")), QStringLiteral("财务部"));
    EXPECT_EQ(edit->strBasePrivateKeyFieldValue, QStringLiteral("2"));
    EXPECT_EQ(edit->dtsDetail->State(), TDataSetState::Edit);
    EXPECT_TRUE(edit->BaseDataOriginalData.has_value());
    Launch(edit, QStringLiteral("frmDepartment"), 1, QString(), {});
    EXPECT_EQ(edit->dtsDetail->State(), TDataSetState::Insert);
    EXPECT_FALSE(Value(edit, QStringLiteral("DepartmentCode")).isEmpty());
    EXPECT_TRUE(edit->strBasePrivateKeyFieldValue.isEmpty());
    EXPECT_EQ(edit->DataSetBeforeEdit->RecordCount(), 0);
}

// 16 inputs fit the narrow form's one column; the 17th makes it 800 px wide. Every input
// stays inside the main panel.
TEST_F(BaseDataEditForm, SixteenInputsKeepTheFormNarrowSeventeenWidenIt)
{
    Start();
    const TModuleClass &customers = module(QStringLiteral("frmCustomer"));
    std::vector<std::pair<TModuleFieldClass *, bool>> saved;
    for (TModuleFieldClass *f : ctx().Metadata.Fields.TableFields(customers.ModuleNo, 1)) {
        saved.push_back({f, f->EditFlag});
        f->EditFlag = false;
    }
    const auto count = [&] { return CountSearchConditions(ctx().Metadata, customers.ModuleNo, 1, true); };
    const auto widthFor = [&](int wanted) {
        // Fields are switched on one by one until the count is reached.
        for (auto &[f, was] : saved) {
            if (count() >= wanted)
                break;
            if (!was || f->ControlTypeCode.isEmpty())
                continue;
            f->EditFlag = true;
            if (count() > wanted)
                f->EditFlag = false;
        }
        EXPECT_EQ(count(), wanted);
        auto *edit = GenericEdit(QStringLiteral("frmCustomer"), 2, QStringLiteral("1"));
        for (QWidget *w : edit->pnlMain->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (HelpContextObject<TModuleFieldClass>(w))
                EXPECT_LE(w->geometry().bottom(), edit->pnlMain->height()) << w->objectName().toStdString();
        return edit->width();
    };
    EXPECT_EQ(widthFor(16), 512);
    EXPECT_EQ(widthFor(17), 800);
    for (auto &[f, was] : saved)
        f->EditFlag = was;
}

// A new record's code: above the largest key and the key's floor; a code already cached
// gets "-1", then "-2".
TEST_F(BaseDataEditForm, ANewCodeStartsAboveTheFloorAndStepsPastCodesInUse)
{
    Start();
    const QString code = QStringLiteral("frmDepartment");
    ASSERT_EQ(field(code, QStringLiteral("DepartmentNo"))->FieldDataTypeCode, QStringLiteral("int"));
    TfrmBaseDataEdit *edit = Edit(code, 1);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(Value(edit, QStringLiteral("DepartmentCode")), QStringLiteral("100001"));
    SetCachedCode(code, 1, QStringLiteral("100001"));
    Launch(edit, code, 1, QString(), {});
    EXPECT_EQ(Value(edit, QStringLiteral("DepartmentCode")), QStringLiteral("100001-1"));
    SetCachedCode(code, 2, QStringLiteral("100001-1"));
    Launch(edit, code, 1, QString(), {});
    EXPECT_EQ(Value(edit, QStringLiteral("DepartmentCode")), QStringLiteral("100001-2"));
    // Editing keeps the record's own code.
    Launch(edit, code, 2, QStringLiteral("3"), {});
    EXPECT_EQ(Value(edit, QStringLiteral("DepartmentCode")), QStringLiteral("003"));
}

// A "smallint" key floors at 1000: the largest department key being 7, the new code is 1001,
// and 1001-1 once 1001 is taken. Runs once the key floors are part of the build.
TEST_F(BaseDataEditForm, ASmallIntKeyGivesCode1001Then1001Dash1)
{
    if (GetNewPrimaryKeyFloor(QStringLiteral("smallint")) != 1000)
        GTEST_SKIP() << "the key floors are not part of this build";
    Start();
    const QString code = QStringLiteral("frmDepartment");
    TModuleFieldClass *key = field(code, QStringLiteral("DepartmentNo"));
    const QString type = key->FieldDataTypeCode;
    key->FieldDataTypeCode = QStringLiteral("smallint");
    TfrmBaseDataEdit *edit = Edit(code, 1);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(Value(edit, QStringLiteral("DepartmentCode")), QStringLiteral("1001"));
    SetCachedCode(code, 1, QStringLiteral("1001"));
    Launch(edit, code, 1, QString(), {});
    EXPECT_EQ(Value(edit, QStringLiteral("DepartmentCode")), QStringLiteral("1001-1"));
    key->FieldDataTypeCode = type;
}

// Preset values: an empty code line is skipped, an empty value of any other field nulls it,
// a name becomes the referenced key, and a value the field cannot take is reported. With
// presets neither paste nor "continue" is offered.
TEST_F(BaseDataEditForm, PresetValuesAreAppliedLineByLineAndReportBadValues)
{
    Start();
    const QString code = QStringLiteral("frmEmployee");
    TModuleFieldClass *department = nullptr;
    for (TModuleFieldClass *f : ctx().Metadata.Fields.TableFields(module(code).ModuleNo, 1))
        if (f->RefModuleNo > 0 && f->KeyFieldName == u"DepartmentNo")
            department = f;
    ASSERT_NE(department, nullptr);
    const QStringList presets{QStringLiteral("EmployeeCode="), QStringLiteral("EmployeeName=测试员工"),
                              department->FieldName + QStringLiteral("=财务部"), QStringLiteral("MobilePhoneNo="),
                              QStringLiteral("BirthDate=not a date")};
    TfrmBaseDataEdit *edit = Edit(code, 1, QString(), presets);
    ASSERT_NE(edit, nullptr);
    EXPECT_FALSE(Value(edit, QStringLiteral("EmployeeCode")).isEmpty()); // the new code stays
    EXPECT_EQ(Value(edit, QStringLiteral("EmployeeName")), QStringLiteral("测试员工"));
    EXPECT_EQ(Value(edit, QStringLiteral("DepartmentNo")), QStringLiteral("2"));
    EXPECT_TRUE(edit->dtsDetail->FieldByName(QStringLiteral("MobilePhoneNo")).IsNull());
    EXPECT_EQ(edit->FieldValueListError(),
              TranslateText(field(code, QStringLiteral("BirthDate"))->FieldCaption) +
                  QStringLiteral("【not a date】：该数据是无效的。"));
    EXPECT_FALSE(edit->btnSave->isHidden());
    EXPECT_TRUE(edit->btnPaste->isHidden());
    EXPECT_TRUE(edit->ckbContinueEdit->isHidden());
    // An edit with presets applies them to the loaded row.
    Launch(edit, code, 2, QStringLiteral("4"), {QStringLiteral("Email=a@b.c")});
    EXPECT_EQ(Value(edit, QStringLiteral("Email")), QStringLiteral("a@b.c"));
    EXPECT_TRUE(edit->FieldValueListError().isEmpty());
}

// Each mode: its caption, its buttons, and whether the controls can be written.
TEST_F(BaseDataEditForm, TheModeDecidesCaptionButtonsAndWhetherTheRecordCanBeEdited)
{
    Start();
    const QString code = QStringLiteral("frmDepartment");
    WriteModuleRecentValue(module(code).ModuleNo, QStringLiteral("ContinueEdit"), QStringLiteral("1"));
    const QString name = TranslateText(module(code).ModuleName);
    const struct {
        int mode;
        const char *key;
        const char *caption;
        bool save, paste, continueBox, readOnly;
    } cases[] = {
        {1, "", "新增", true, true, true, false},
        {2, "2", "修改", true, true, false, false},
        {3, "2", "查看", false, false, false, true},
        {4, "2", "", false, false, false, false},
    };
    TfrmBaseDataEdit *edit = Edit(code, 1);
    ASSERT_NE(edit, nullptr);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mode);
        Launch(edit, code, c.mode, QLatin1String(c.key), {});
        EXPECT_EQ(edit->windowTitle(), QString::fromUtf8(c.caption) + QStringLiteral("【") + name + QStringLiteral("】"));
        EXPECT_EQ(!edit->btnSave->isHidden(), c.save);
        EXPECT_EQ(edit->btnSave->text(), QStringLiteral("保存 (Enter)"));
        EXPECT_EQ(!edit->btnPaste->isHidden(), c.paste);
        EXPECT_EQ(edit->btnPaste->text(), QStringLiteral("粘贴 (F5)"));
        EXPECT_EQ(!edit->ckbContinueEdit->isHidden(), c.continueBox);
        EXPECT_EQ(edit->ckbContinueEdit->text(), QStringLiteral("继续【新增】"));
        EXPECT_TRUE(edit->ckbContinueEdit->isChecked());
        auto *nameEdit = qobject_cast<TDBEdit *>(control(edit, code, QStringLiteral("DepartmentName")));
        ASSERT_NE(nameEdit, nullptr);
        EXPECT_EQ(nameEdit->isReadOnly(), c.readOnly);
        EXPECT_FALSE(edit->IsOk());
    }
    EXPECT_EQ(edit->btnSave->width(), 128);
    EXPECT_EQ(edit->btnSave->x(), edit->pnlBottom->width() / 2);
    EXPECT_EQ(edit->btnPaste->x(), edit->btnSave->x() - 96);
    EXPECT_EQ(edit->width(), 512);
}

// Closing asks only about changed data of a record that can be saved; "否" closes without
// saving; a save on the way out that fails keeps the screen open.
TEST_F(BaseDataEditForm, ClosingAsksOnlyAboutUnsavedChangesAndStaysOpenWhenTheSaveFails)
{
    Start();
    const QString code = QStringLiteral("frmDepartment");
    TfrmBaseDataEdit *edit = Edit(code, 2, QStringLiteral("3"));
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(edit->close());
    EXPECT_TRUE(boxes.isEmpty());
    Launch(edit, code, 3, QStringLiteral("3"), {});
    EXPECT_TRUE(edit->close());
    EXPECT_TRUE(boxes.isEmpty());

    Launch(edit, code, 2, QStringLiteral("3"), {});
    edit->dtsDetail->FieldByName(QStringLiteral("DepartmentName")).SetAsString(QStringLiteral("改过的名称"));
    EXPECT_TRUE(edit->close());
    EXPECT_EQ(boxes, QStringList{QStringLiteral("【") + TranslateText(module(code).ModuleName) +
                                 QStringLiteral("】：数据未保存。\n是否要保存？")}); // the box shows CR LF as one break
    Launch(edit, code, 2, QStringLiteral("3"), {});
    EXPECT_EQ(Value(edit, QStringLiteral("DepartmentName")), QStringLiteral("采购部"));

    // "保存" with a record that cannot be saved (its name emptied): the screen stays.
    boxes.clear();
    answerYes = true;
    edit->dtsDetail->FieldByName(QStringLiteral("DepartmentName")).Clear();
    EXPECT_FALSE(edit->close());
    EXPECT_TRUE(edit->isVisible());
    EXPECT_FALSE(edit->IsOk());
    ASSERT_FALSE(boxes.isEmpty());
    EXPECT_TRUE(boxes.first().endsWith(QStringLiteral("是否要保存？")));
    answerYes = false;
}

// The close question means what the order screens' does: "保存" saves and closes, "否" leaves
// the edits and closes, and Escape goes back to the screen with the edits, whose next close
// asks again.
TEST_F(BaseDataEditForm, EscapeInTheCloseQuestionGoesBackToTheEdits)
{
    Start();
    const QString code = QStringLiteral("frmDepartment");
    TfrmBaseDataEdit *edit = Edit(code, 2, QStringLiteral("3"));
    ASSERT_NE(edit, nullptr);
    edit->dtsDetail->FieldByName(QStringLiteral("DepartmentName")).SetAsString(QStringLiteral("改过的名称"));
    answerEscape = true;
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_FALSE(edit->close());
        EXPECT_TRUE(edit->isVisible());
        EXPECT_EQ(boxes.size(), round);
        EXPECT_EQ(Value(edit, QStringLiteral("DepartmentName")), QStringLiteral("改过的名称"));
    }
    answerEscape = false;
    EXPECT_TRUE(edit->close()); // "否"
    EXPECT_EQ(boxes.size(), 3);
    Launch(edit, code, 2, QStringLiteral("3"), {});
    EXPECT_EQ(Value(edit, QStringLiteral("DepartmentName")), QStringLiteral("采购部"));
}

// The "continue" choice is kept for the module at every closing and read at every show.
TEST_F(BaseDataEditForm, TheContinueChoiceIsKeptForTheNextNewRecord)
{
    Start();
    const QString code = QStringLiteral("frmDepartment");
    const int moduleNo = module(code).ModuleNo;
    WriteModuleRecentValue(moduleNo, QStringLiteral("ContinueEdit"), QStringLiteral("0"));
    TfrmBaseDataEdit *edit = Edit(code, 1);
    ASSERT_NE(edit, nullptr);
    EXPECT_FALSE(edit->ckbContinueEdit->isChecked());
    edit->ckbContinueEdit->click();
    edit->close(); // a new record always differs: the question is answered "否"
    EXPECT_EQ(boxes.size(), 1);
    EXPECT_EQ(ReadModuleRecentValue(moduleNo, QStringLiteral("ContinueEdit")), QStringLiteral("1"));
    Launch(edit, code, 1, QString(), {});
    EXPECT_TRUE(edit->ckbContinueEdit->isChecked());
    EXPECT_TRUE(edit->ContinueEditTicked());
    Launch(edit, code, 2, QStringLiteral("1"), {});
    EXPECT_FALSE(edit->ContinueEditTicked()); // hidden outside adding
    edit->ckbContinueEdit->setChecked(false);
    delete edit;
    EXPECT_EQ(ReadModuleRecentValue(moduleNo, QStringLiteral("ContinueEdit")), QStringLiteral("0"));
}

// A check box that governs fields enables them exactly while it is ticked.
TEST_F(BaseDataEditForm, TickingShelfLifeEnabledEnablesShelfLifeDays)
{
    Start();
    const QString code = QStringLiteral("frmGoods");
    // The demo account set has shelf life switched off: its fields are given their controls.
    for (const auto &[name, type] : {std::pair{"ShelfLifeEnabled", "CheckBox"}, std::pair{"ShelfLifeDays", "IntText"}}) {
        TModuleFieldClass *f = field(code, QLatin1String(name));
        ASSERT_NE(f, nullptr);
        f->ControlTypeCode = QLatin1String(type);
        f->EditFlag = true;
    }
    TfrmBaseDataEdit *edit = GenericEdit(code, 2, QStringLiteral("1"));
    ASSERT_EQ(edit->RelatedFieldList.size(), 1u);
    EXPECT_EQ(edit->RelatedFieldList[0].checkBoxField, QStringLiteral("ShelfLifeEnabled"));
    auto *box = qobject_cast<QCheckBox *>(control(edit, code, QStringLiteral("ShelfLifeEnabled")));
    QWidget *days = control(edit, code, QStringLiteral("ShelfLifeDays"));
    ASSERT_NE(box, nullptr);
    ASSERT_NE(days, nullptr);
    EXPECT_EQ(days->isEnabled(), box->isChecked());
    for (int i = 0; i < 2; ++i) {
        box->click();
        EXPECT_EQ(days->isEnabled(), box->isChecked());
        EXPECT_EQ(edit->dtsDetail->FieldByName(QStringLiteral("ShelfLifeEnabled")).AsBoolean(), box->isChecked());
    }
}

// The employee screen: a system employee may always log in (ticked, disabled); the rights
// button shows exactly while "CanLoginSystem" is ticked and opens the rights of that
// employee in a tab; the finance-field list button; the password is never shown.
TEST_F(BaseDataEditForm, TheEmployeeScreenHasItsButtonsAndShowsNoPassword)
{
    Start();
    const QString code = QStringLiteral("frmEmployee");
    TfrmBaseDataEdit *edit = Edit(code, 2, QStringLiteral("1"));
    ASSERT_NE(edit, nullptr);
    auto *canLogin = qobject_cast<QCheckBox *>(control(edit, code, QStringLiteral("CanLoginSystem")));
    ASSERT_NE(canLogin, nullptr);
    EXPECT_TRUE(canLogin->isChecked());
    EXPECT_FALSE(canLogin->isEnabled());
    ASSERT_NE(edit->btnFinanceFieldList, nullptr);
    EXPECT_EQ(edit->btnFinanceFieldList->text(), QStringLiteral("【财务字段】列表"));
    EXPECT_EQ(edit->btnFinanceFieldList->size(), QSize(200, 32));
    ASSERT_NE(edit->btnGoto_frmEmployeeModuleOperationRight, nullptr);
    EXPECT_FALSE(edit->btnGoto_frmEmployeeModuleOperationRight->isHidden());

    const struct {
        const char *key;
        bool loginTicked;
    } cases[] = {{"2", true}, {"9", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key);
        Launch(edit, code, 2, QLatin1String(c.key), {});
        EXPECT_TRUE(canLogin->isEnabled());
        EXPECT_EQ(canLogin->isChecked(), c.loginTicked);
        EXPECT_EQ(!edit->btnGoto_frmEmployeeModuleOperationRight->isHidden(), c.loginTicked);
        // Stored as "8888" / "1234": the record and its control hold no password.
        EXPECT_TRUE(edit->dtsDetail->FieldByName(QStringLiteral("Password")).IsNull());
        auto *password = qobject_cast<QLineEdit *>(control(edit, code, QStringLiteral("Password")));
        ASSERT_NE(password, nullptr);
        EXPECT_TRUE(password->text().isEmpty());
        EXPECT_EQ(password->isEnabled(), c.loginTicked);
    }
    // Ticking the box shows the button; the button opens the employee's rights.
    canLogin->click();
    EXPECT_FALSE(edit->btnGoto_frmEmployeeModuleOperationRight->isHidden());
    canLogin->click();
    Launch(edit, code, 2, QStringLiteral("2"), {});
    edit->btnGoto_frmEmployeeModuleOperationRight->click();
    EXPECT_FALSE(edit->isVisible());
    auto *rights = ctx().Forms->FindFormByName(QStringLiteral("frmEmployeeModuleOperationRight"));
    ASSERT_NE(rights, nullptr);
    if (auto *placeholder = qobject_cast<TfrmPlaceholderScreen *>(rights))
        EXPECT_EQ(placeholder->LastKeyValue, QStringLiteral("2"));
}

// Finance fields of an employee who may not see them: a stored value shows "******" and
// stays hidden while the control has the focus; a new record's value is typed as usual.
TEST_F(BaseDataEditForm, MaskedFinanceFieldsNeverShowAStoredValue)
{
    Start();
    ctx().State.CanViewFinanceFields = false;
    const QString code = QStringLiteral("frmEmployee");
    TfrmBaseDataEdit *edit = Edit(code, 2, QStringLiteral("2"));
    ASSERT_NE(edit, nullptr);
    auto *salary = qobject_cast<TDBEdit *>(control(edit, code, QStringLiteral("BasicSalaryAmount")));
    ASSERT_NE(salary, nullptr);
    EXPECT_EQ(salary->text(), QStringLiteral("******"));
    EXPECT_TRUE(salary->isReadOnly());
    edit->activateWindow();
    salary->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(salary->text(), QStringLiteral("******"));
    // Pasting never copies such a value either: the row keeps the stored one.
    EXPECT_EQ(Value(edit, QStringLiteral("BasicSalaryAmount")), QStringLiteral("15000"));

    Launch(edit, code, 1, QString(), {});
    EXPECT_FALSE(salary->isReadOnly());
    salary->setFocus();
    TypeText(salary, QStringLiteral("5000"));
    EXPECT_EQ(salary->text(), QStringLiteral("5000"));
    ctx().State.CanViewFinanceFields = true;
}

// "Other": a module of that type without a class of its own opens as the bare base screen
// with the module's caption; the goods' picture screen is a plain base-form screen.
TEST_F(BaseDataEditForm, ScreensOfTypeOtherAreBaseFormScreens)
{
    Start();
    TModuleFormFactory &factory = *ctx().FormFactory;
    EXPECT_FALSE(factory.IsPlaceholder(QStringLiteral("TfrmBaseOther")));
    EXPECT_FALSE(factory.IsPlaceholder(QStringLiteral("TfrmGoodsSKUImage")));
    EXPECT_FALSE(factory.IsPlaceholder(QStringLiteral("TfrmBaseDataEdit")));
    EXPECT_FALSE(factory.IsPlaceholder(QStringLiteral("TfrmGoodsPromotionSettingEdit")));
    EXPECT_TRUE(factory.IsPlaceholder(QStringLiteral("TfrmGoodsEdit")));
    EXPECT_TRUE(ctx().Forms->HasScreen(QStringLiteral("frmGoodsSKUImage")));
    EXPECT_FALSE(ctx().Forms->HasScreen(QStringLiteral("frmGoodsEdit")));
    EXPECT_TRUE(ctx().Forms->HasScreen(QStringLiteral("frmCustomerEdit")));

    std::unique_ptr<TModuleForm> other(factory.Create(ctx(), QStringLiteral("TfrmBaseOther")));
    ASSERT_NE(qobject_cast<TfrmBaseOther *>(other.get()), nullptr);
    EXPECT_EQ(other->windowTitle(), QStringLiteral("frmBaseOther"));
    other->setObjectName(QStringLiteral("frmMrpOperation"));
    other->show();
    Settle();
    EXPECT_EQ(other->windowTitle(), TranslateText(module(QStringLiteral("frmMrpOperation")).ModuleName));
    EXPECT_EQ(qobject_cast<TfrmBase *>(other.get())->MP, &module(QStringLiteral("frmMrpOperation")));

    TModuleForm *image = nullptr;
    ASSERT_TRUE(ctx().Forms->CreateModuleForm(image, QStringLiteral("frmGoodsSKUImage")));
    made << QPointer<TModuleForm>(image);
    EXPECT_EQ(image->metaObject(), &TfrmBase::staticMetaObject);
}

// F5 picks another customer in the customers' selection form and copies its values into the
// new record, all but the code and the key; Enter then saves through the chain, Esc closes.
TEST_F(BaseDataEditForm, PasteTakesAnotherRecordsValuesAndTheKeysSaveAndClose)
{
    Start();
    const QString code = QStringLiteral("frmCustomer");
    TfrmBaseDataEdit *edit = Edit(code, 1);
    ASSERT_NE(edit, nullptr);
    ASSERT_TRUE(edit->btnPaste && edit->btnPaste->isVisible());
    const QString newCode = Value(edit, QStringLiteral("CustomerCode"));
    QString pickerName;
    driver.On([&](QWidget *w) {
        auto *dialog = qobject_cast<QDialog *>(w);
        auto *picker = dialog ? dialog->findChild<TfrmBaseData *>() : nullptr;
        if (!picker || !picker->btnSelect || !picker->btnSelect->isVisible() || dialog->property("served").toBool())
            return false;
        dialog->setProperty("served", true);
        pickerName = picker->objectName();
        EXPECT_TRUE(picker->dtsBaseData->Locate(QStringLiteral("CustomerNo"), 2));
        picker->btnSelect->click();
        return true;
    });
    PressKey(edit, Qt::Key_F5);
    EXPECT_EQ(pickerName, u"frmCustomer_63");
    EXPECT_EQ(Value(edit, QStringLiteral("Address")), QStringLiteral("苏州市姑苏区石路42号"));
    EXPECT_EQ(Value(edit, QStringLiteral("CustomerCode")), newCode);
    EXPECT_TRUE(Value(edit, QStringLiteral("CustomerNo")).isEmpty());

    // The name is unique: Enter runs the save, which refuses the copied name.
    boxes.clear();
    PressKey(edit, Qt::Key_Return);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes.first().contains(QStringLiteral("苏州美衣服饰商行"))) << boxes.first().toStdString();
    EXPECT_FALSE(edit->IsOk());
    EXPECT_TRUE(edit->isVisible());
    edit->dtsDetail->Edit();
    edit->dtsDetail->FieldByName(QStringLiteral("CustomerName")).SetAsString(QStringLiteral("粘贴来的客户"));
    boxes.clear();
    PressKey(edit, Qt::Key_Return);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'|').toStdString();
    EXPECT_TRUE(edit->IsOk());
    EXPECT_FALSE(edit->isVisible());
    EXPECT_FALSE(edit->SavedKeyText().isEmpty());

    // Esc closes a view without asking.
    Launch(edit, code, 3, edit->SavedKeyText(), {});
    ASSERT_TRUE(edit->isVisible());
    PressKey(edit, Qt::Key_Escape);
    EXPECT_FALSE(edit->isVisible());
    EXPECT_TRUE(boxes.isEmpty());
}
