// The base form of module screens: the module found from the screen's name, the order of
// the first-show set-up, the after-show step after every showing, the employee's operation
// rights, the template menu items, the pick-list refresh, the hide-empty switch kept per
// module, and the seams the field controls and search routines read.
#include "foundation/recentlog.h"
#include "foundation/widgets/controlfactory.h"
#include "metadata/cache/basedatacache.h"
#include "platform/widgets/comboboxeh.h"
#include "platform/widgets/controlprops.h"
#include "shell/baseform/baseform.h"
#include "shell/baseform/baseformservices.h"
#include "shell/fieldcontrols/fieldcontrolseams.h"
#include "shell/layout/templatenames.h"
#include "shell/mainwindow/moduleforms.h"
#include "shell/mainwindow/recentmodulesdialog.h"
#include "shell/search/moduleformseams.h"
#include "tests/metadata/cache_fixture.h"
#include "tests/shell/shelltesting.h"

#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace CacheFixture;

namespace {

// The goods number appears in the rights test's expected server call text as a.ModuleNo=10001, so
// changing it means changing that string too.
constexpr int GoodsModuleNo = 10001;
constexpr int CustomerModuleNo = 10003;
constexpr int OperationModuleNo = 22;
// This number also appears in the expected call text "sql 20002 ..." and in the fake's sqlData
// key, so all three must agree.
constexpr int OperationRightModuleNo = 20002;

// Columns of the fake rights rows, in the order each row below lists its values: employee, module,
// operation, enabled.
std::vector<TCol> operationRightCols()
{
    return {{"EmployeeNo", TFieldType::Integer},
            {"ModuleNo", TFieldType::Integer},
            {"OperationNo", TFieldType::Integer},
            {"EnabledFlag", TFieldType::Boolean}};
}

// A screen that records the steps the base form runs.
class TfrmRecording : public TfrmBase {
public:
    using TfrmBase::TfrmBase;
    // The hooks the base form called, in call order; the first-show test compares the whole list.
    QStringList Steps;
    // Milliseconds from SinceShow to each after-show step, so SinceShow must be started just
    // before the show being measured.
    std::vector<qint64> AfterShowDelays;
    QElapsedTimer SinceShow;
    // When set, ResetTemplate throws before the base runs, so the template file is never touched
    // and the failure message path is taken.
    bool FailReset = false;
    // What CanSelectData answers for any field; the reference-button test turns it off to see the
    // pick refused.
    bool AllowSelect = true;
    bool Editing = true; // as an order screen answers

    // Each override logs before delegating, so Steps reflects the order in which the base form
    // calls the hooks.
    void InitForm() override
    {
        Steps << QStringLiteral("InitForm");
        TfrmBase::InitForm();
    }
    void InitComponent() override
    {
        Steps << QStringLiteral("InitComponent");
        TfrmBase::InitComponent();
    }
    // Records the delay before delegating, so it measures when the base form fired the step, not
    // how long the step took.
    void AfterFormShow(QObject *sender) override
    {
        Steps << QStringLiteral("AfterFormShow");
        AfterShowDelays.push_back(SinceShow.elapsed());
        TfrmBase::AfterFormShow(sender);
    }
    bool CanSelectData(const TModuleFieldClass &) override { return AllowSelect; }
    bool ShowHint_IfNotInEditing() override { return Editing; }
    bool ResetTemplate(const QString &file) override
    {
        if (FailReset)
            throw std::runtime_error("in use");
        return TfrmBase::ResetTemplate(file);
    }
};

// Builds a context with four modules, a fake server holding operation codes and rights rows, and a
// cache over them. It also swaps in global services that record file opens instead of launching
// anything.
class BaseFormTest : public TWithApp, public ::testing::Test {
protected:
    void SetUp() override
    {
        env = std::make_unique<TShellTestContext>();
        TModuleMetadata &md = env->context.Metadata;
        using MetadataFixture::addModule;
        // Base-data modules take their table and key from the code minus its first three
        // characters, e.g. "frmGoods" gives table "Goods" and key "GoodsNo".
        const auto baseData = [](TModuleClass &m) {
            m.PrimaryKeyField = m.ModuleCode.mid(3) + QStringLiteral("No");
            m.FirstPrimaryKeyField = m.PrimaryKeyField;
            m.TableName = m.ModuleCode.mid(3);
        };
        addModule(md, OperationModuleNo, QStringLiteral("frmOperation"), QStringLiteral("BaseData"), baseData);
        addModule(md, GoodsModuleNo, QStringLiteral("frmGoods"), QStringLiteral("BaseData"), baseData).ModuleName =
            QStringLiteral("商品");
        addModule(md, CustomerModuleNo, QStringLiteral("frmCustomer"), QStringLiteral("BaseData"), baseData);
        // The rights module is not base data, so it gets only its table name and no primary key.
        addModule(md, OperationRightModuleNo, QStringLiteral("frmEmployeeModuleOperationRight"),
                  QStringLiteral("Other"), [](TModuleClass &m) { m.TableName = QStringLiteral("EmployeeModuleOperationRight"); });
        // Forms look up employee rights through this module, so it must be set before any screen
        // is shown.
        env->context.State.EmployeeModuleOperationRightModule = md.Modules.GetModuleByNo(OperationRightModuleNo);
        // The module forms are created only after every module above is registered in the
        // metadata.
        env->context.Forms = std::make_unique<TModuleForms>(env->context);

        // Operation codes for the rights test: Add=1 is granted to employee 7 on goods, Edit=2 is
        // switched off, Audit=3 belongs to employee 8, and Delete=4 is on customers.
        server.systemData[QStringLiteral("frmOperation")] =
            packet({{"OperationNo", TFieldType::Integer}, {"OperationCode", TFieldType::WideString, 20}},
                   {{1, "Add"}, {2, "Edit"}, {3, "Audit"}, {4, "Delete"}});
        // The server filters by employee and module; the fake hands back every row, as a
        // careless server would, so rows of others must never grant anything.
        server.sqlData[{OperationRightModuleNo, 1}] = packet(operationRightCols(), {
                                                                                     {7, GoodsModuleNo, 1, true},
                                                                                     {7, GoodsModuleNo, 2, false},
                                                                                     {8, GoodsModuleNo, 3, true},
                                                                                     {7, CustomerModuleNo, 4, true},
                                                                                 });
        // The cache is built on the fake server only after its data is in place.
        cache = std::make_unique<TBaseDataCache>(md, server);
        cache->InitBaseDataCache();
        // The globals are saved so TearDown can restore them; the lambdas below capture this
        // fixture and would dangle after it is gone.
        savedServices = BaseFormServices();
        // Every context gets the fixture's cache, so screens read the fake operation codes.
        BaseFormServices().CacheOf = [this](TAppContext &) { return cache.get(); };
        // File opening and folder showing only record what was asked and report success, so the
        // template test can check the order of calls.
        BaseFormServices().OpenFile = [this](const QString &f) {
            opened << QStringLiteral("open ") + f;
            return true;
        };
        BaseFormServices().ShowFileInFolder = [this](const QString &f) {
            opened << QStringLiteral("folder ") + f;
            return true;
        };
        // The seam tables are saved because a test installs the real ones with
        // InstallBaseFormSeams, and later tests must not see them.
        savedControlSeams = ModuleFieldControlSeams();
        savedFormSeams = ModuleFormSeams();
    }
    // Globals are restored first, then the forms, the cache and the context are released in that
    // order, each before what it was built from.
    void TearDown() override
    {
        BaseFormServices() = savedServices;
        ModuleFieldControlSeams() = savedControlSeams;
        ModuleFormSeams() = savedFormSeams;
        env->context.Forms.reset();
        cache.reset();
        env.reset();
    }

    // A screen of that name, owned by the test.
    template <class T = TfrmRecording> std::unique_ptr<T> makeForm(const QString &name)
    {
        // The class name is fixed, and the object name chosen by the test decides which module the
        // screen finds when shown.
        auto form = std::make_unique<T>(env->context, QStringLiteral("TfrmBase"));
        form->setObjectName(name);
        return form;
    }
    // The employee number goes on the call context and the system flag on the state; the rights
    // test reads both.
    void setEmployee(int no, bool system)
    {
        env->call.CurrentEmployeeNo = no;
        env->context.State.CurrentEmployeeIsSystem = system;
    }

    std::unique_ptr<TShellTestContext> env;
    TFakeCacheServer server;
    std::unique_ptr<TBaseDataCache> cache;
    QStringList opened;
    TBaseFormServices savedServices;
    TModuleFieldControlSeams savedControlSeams;
    TModuleFormSeams savedFormSeams;
};

TEST_F(BaseFormTest, TheModuleIsFoundFromTheFormName)
{
    const struct {
        const char *name;
        const char *module; // empty: no module
    } cases[] = {
        {"frmGoods", "frmGoods"},
        {"frmGoods_2", "frmGoods"},
        {"frmCustomer_13", "frmCustomer"},
        {"frmGoods_x", ""}, // not an instance number
        {"frmNoSuchModule", ""},
    };
    // Each case makes a new screen; showing it runs the first-show set-up that resolves the
    // module.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto form = makeForm(QLatin1String(c.name));
        form->show();
        EXPECT_TRUE(form->FormIsInitialized);
        // An empty expected code means no module; an instance suffix resolves only when it is a
        // number, so "frmGoods_x" gets none.
        if (*c.module) {
            ASSERT_NE(form->MP, nullptr);
            EXPECT_EQ(form->MP->ModuleCode, QLatin1String(c.module));
            // The title comes from the module's name, "商品" for goods.
            EXPECT_EQ(form->windowTitle(), form->MP->ModuleName);
        } else {
            EXPECT_EQ(form->MP, nullptr);
        }
    }
}

TEST_F(BaseFormTest, FirstShowInitialisesOnceAndEveryShowRunsTheAfterShowStepLater)
{
    auto form = makeForm(QStringLiteral("frmGoods"));
    EXPECT_TRUE(form->Steps.isEmpty()); // nothing at creation
    EXPECT_FALSE(form->FormIsInitialized);

    // Two showings, to prove the set-up runs once while the after-show step runs each time.
    for (int shown = 1; shown <= 2; ++shown) {
        SCOPED_TRACE(shown);
        form->SinceShow.start();
        form->show();
        // The after-show step waits for the event loop.
        EXPECT_EQ(form->Steps.count(QStringLiteral("AfterFormShow")), shown - 1);
        // RunUntil pumps the event loop until the delayed step arrives, or fails after its limit.
        ASSERT_TRUE(RunUntil([&] { return form->Steps.count(QStringLiteral("AfterFormShow")) == shown; }));
        EXPECT_GE(form->AfterShowDelays.back(), 60); // 64 ms, a coarse timer may fire a little early
        // Hiding lets the next show count as a new showing.
        form->hide();
    }
    // Set-up appears once across both showings, and always ahead of the first after-show step.
    EXPECT_EQ(form->Steps, (QStringList{QStringLiteral("InitForm"), QStringLiteral("InitComponent"),
                                        QStringLiteral("AfterFormShow"), QStringLiteral("AfterFormShow")}));
    EXPECT_TRUE(form->FormIsInitialized);
    EXPECT_TRUE(form->ComponentIsInitialized);
}

TEST_F(BaseFormTest, ShowingsCloseTogetherMakeOneAfterShowStepAfterTheLast)
{
    auto form = makeForm(QStringLiteral("frmGoods"));
    // A show and hide with no event loop in between leaves the first step pending when the second
    // show comes.
    form->show();
    form->hide();
    form->SinceShow.start();
    form->show();
    ASSERT_TRUE(RunUntil([&] { return form->Steps.count(QStringLiteral("AfterFormShow")) == 1; }));
    // The delay is measured from the second show, so the pending step was restarted, not left to
    // fire on the first schedule.
    EXPECT_GE(form->AfterShowDelays.back(), 60);
    // The first showing's step does not come late either.
    QElapsedTimer waited;
    waited.start();
    // Waiting past when the first step would have fired shows no second step arrives.
    EXPECT_TRUE(RunUntil([&] { return waited.elapsed() > 150; }));
    EXPECT_EQ(form->Steps.count(QStringLiteral("AfterFormShow")), 1);
}

TEST_F(BaseFormTest, AScreenFreedBeforeItsAfterShowStepIsLeftAlone)
{
    auto form = makeForm(QStringLiteral("frmGoods"));
    form->show();
    // Freeing the screen while its step is pending; the test passes if nothing crashes during the
    // wait.
    form.reset();
    QElapsedTimer waited;
    waited.start();
    // The cancelled step would have run on freed memory by now.
    EXPECT_TRUE(RunUntil([&] { return waited.elapsed() > 150; }));
}

TEST_F(BaseFormTest, OperationRightsAnswerForTheEmployeeAndModuleOnly)
{
    const struct {
        const char *code;
        bool employee7, system;
    } cases[] = {
        {"Add", true, true},
        {"aDD", true, true},      // letter case ignored
        {"Edit", false, true},    // a row that is switched off
        {"Audit", false, true},   // granted to another employee only
        {"Delete", false, true},  // granted on another module only
        {"NoSuchOp", false, true} // no row at all
    };
    // The system flag is tried both ways on a fresh screen each time, since rights load when a
    // screen is shown.
    for (const bool system : {false, true}) {
        setEmployee(7, system);
        // A numbered instance of goods, so the rights query must use module 10001, not a name
        // lookup of "frmGoods_2".
        auto form = makeForm(QStringLiteral("frmGoods_2"));
        form->show();
        // Only the last rights query of this pass is checked; it must filter by the current
        // employee and the screen's module.
        EXPECT_EQ(server.calls.filter(QStringLiteral("sql 20002")).last(),
                  QStringLiteral("sql 20002 1 a.EmployeeNo=7 and a.ModuleNo=10001"));
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.code) + (system ? " system" : ""));
            // A system employee is granted every code, even one with no operation row at all.
            EXPECT_EQ(form->GetOperationRight(QLatin1String(c.code)), system ? c.system : c.employee7);
        }
    }
    // A screen without a module has no rights record set and grants nothing.
    setEmployee(7, false);
    // A screen with no module never loads rights, so any code is refused.
    auto stray = makeForm(QStringLiteral("frmNoSuchModule"));
    stray->show();
    EXPECT_EQ(stray->EmployeeModuleOperationRightSet(), nullptr);
    EXPECT_FALSE(stray->GetOperationRight(QStringLiteral("Add")));
}

TEST_F(BaseFormTest, TemplateMenuItemsMakeMissingTemplatesAndOpenThem)
{
    auto form = makeForm(QStringLiteral("frmGoods"));
    form->show();
    const QString printing = GetPrintingTemplateFileName(env->context, QStringLiteral("frmGoods"));
    const QString exporting = GetExportingTemplateFileName(env->context, QStringLiteral("frmGoods"));
    // Distinct names, so each menu item is shown to touch its own file.
    ASSERT_NE(printing, exporting);
    TModalDriver driver; // no message is expected; one would be read and closed
    // Both files start missing, so the menu items must create them.
    QFile::remove(printing);
    QFile::remove(exporting);

    // Designing creates the printing template and opens the file; the export item creates its file
    // and shows its folder.
    form->NDesignPrintingTemplateClick();
    EXPECT_TRUE(QFileInfo::exists(printing));
    form->NOpenExportingTemplatePathClick();
    EXPECT_TRUE(QFileInfo::exists(exporting));
    EXPECT_EQ(opened, (QStringList{QStringLiteral("open ") + printing, QStringLiteral("folder ") + exporting}));

    // Reset overwrites whatever the file holds.
    {
        // Junk content, so the reset is seen to replace the whole file.
        QFile f(printing);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("not a workbook");
    }
    form->NResetPrintingTemplateClick();
    QFile f(printing);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.read(2) == "PK"); // a zipped workbook again
    // No message box was shown at any step.
    EXPECT_TRUE(driver.Messages.empty());
}

TEST_F(BaseFormTest, AFailedTemplateResetTellsTheFileAndKeepsIt)
{
    auto form = makeForm(QStringLiteral("frmGoods"));
    form->show();
    const QString exporting = GetExportingTemplateFileName(env->context, QStringLiteral("frmGoods"));
    // The folder may not exist yet, and the test writes the file itself.
    QDir().mkpath(QFileInfo(exporting).absolutePath());
    {
        QFile f(exporting);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("kept");
    }
    form->FailReset = true;
    TModalDriver driver;
    form->NResetExportingTemplateClick();
    // A failed reset shows exactly one box, naming the file and the likely cause.
    ASSERT_EQ(driver.Messages.size(), 1u);
    EXPECT_TRUE(driver.Messages[0].title.contains(QStringLiteral("可能该文件正在使用中。")));
    EXPECT_TRUE(driver.Messages[0].title.contains(exporting));
    QFile f(exporting);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The throwing reset left the old content in place.
    EXPECT_EQ(f.readAll(), QByteArray("kept"));
}

TEST_F(BaseFormTest, TheHideEmptyInputSwitchIsKeptPerModule)
{
    // The hide-empty switch is stored through the recent log, so that log is set up first.
    InitRecentLog(MakeRecentLogServices(env->context));
    for (const bool ticked : {true, false}) {
        SCOPED_TRACE(ticked);
        auto first = makeForm(QStringLiteral("frmGoods"));
        first->show();
        QCheckBox *box = first->CreateHideEmptyInputControl(first.get(), 8, 24, 160, 8);
        box->setChecked(ticked);
        // The click handler is what stores the switch; setting the box alone would not.
        first->ckbHideEmptyInputOnClick(box);
        // The first screen is freed so the next one must read the stored state, not the live box.
        first.reset();
        // A later screen of the same module (as after a restart) starts with that state; another
        // module keeps its own.
        auto again = makeForm(QStringLiteral("frmGoods_2"));
        again->show();
        EXPECT_EQ(again->CreateHideEmptyInputControl(again.get(), 8, 24, 160, 8)->isChecked(), ticked);
        // Customers were never switched, so they stay unticked in both passes.
        auto other = makeForm(QStringLiteral("frmCustomer"));
        other->show();
        EXPECT_FALSE(other->CreateHideEmptyInputControl(other.get(), 8, 24, 160, 8)->isChecked());
    }
}

TEST_F(BaseFormTest, TheSeamsAnswerForBaseFormsOnly)
{
    // Installs the real seams; TearDown puts back the saved ones.
    InstallBaseFormSeams();
    auto base = makeForm(QStringLiteral("frmGoods_2"));
    base->show();
    // A screen of another class, which the seams must not treat as a base form.
    TfrmPlaceholderScreen other(env->context, QStringLiteral("TfrmBaseReport"));
    QWidget plain;

    const TModuleFieldControlSeams &controls = ModuleFieldControlSeams();
    EXPECT_TRUE(controls.IsBaseForm(base.get()));
    EXPECT_FALSE(controls.IsBaseForm(&other));
    EXPECT_FALSE(controls.IsOrderForm(base.get()));
    EXPECT_TRUE(controls.SelectDataForEdit && controls.EditSumFromModule && controls.ComboBoxRefresh);

    EXPECT_EQ(ModuleScreenKindOf(base.get()), TModuleScreenKind::Base);
    EXPECT_EQ(ModuleScreenKindOf(&other), TModuleScreenKind::None);
    EXPECT_EQ(ModuleScreenKindOf(&plain), TModuleScreenKind::None);
    const TModuleFormSeams &forms = ModuleFormSeams();
    EXPECT_EQ(forms.ModuleOf(base.get()), env->context.Metadata.Modules.GetModuleByNo(GoodsModuleNo));
    EXPECT_EQ(forms.ModuleOf(&other), nullptr);
    // The seam writes straight into the screen's private key value.
    forms.SetBasePrivateKeyFieldValue(base.get(), QStringLiteral("42"));
    EXPECT_EQ(base->strBasePrivateKeyFieldValue, QStringLiteral("42"));

    // A control on the screen finds it through its owner or its parents.
    QWidget *panel = new QWidget(base.get());
    QWidget *edit = new QWidget(panel);
    EXPECT_EQ(TfrmBase::BaseFormOf(edit), base.get());
    EXPECT_EQ(TfrmBase::BaseFormOf(&plain), nullptr);
}

TEST_F(BaseFormTest, TheReferenceButtonPicksOnlyWhereTheScreenAndFieldAllowIt)
{
    const struct {
        const char *what;
        int refModule;
        bool readOnly, allow, editing, picks;
    } cases[] = {
        {"editable reference", CustomerModuleNo, false, true, true, true},
        {"read-only field", CustomerModuleNo, true, true, true, false},
        {"screen refuses the field", CustomerModuleNo, false, false, true, false},
        {"order not being edited", CustomerModuleNo, false, true, false, false},
        {"no referenced module", 0, false, true, true, false},
        {"unknown referenced module", 77777, false, true, true, false},
    };
    QList<int> picked;
    // Records which module a pick was asked for, and opens nothing.
    BaseFormServices().SelectBaseDataToDataSet = [&](TAppContext &, int moduleNo, TClientDataSet &) {
        picked << moduleNo;
        return 0;
    };
    // A reference field on goods; each case sets its target module and read-only flag.
    TModuleFieldClass *field =
        MetadataFixture::addFields(env->context.Metadata, GoodsModuleNo, 1, {QStringLiteral("CustomerNo")});
    auto form = makeForm(QStringLiteral("frmGoods"));
    auto *edit = new QWidget(form.get());
    // Ties the edit to the field, so the static handler can find both the field and, through its
    // parent, the screen.
    SetHelpContextObject(edit, field);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        picked.clear();
        field->RefModuleNo = c.refModule;
        field->ReadOnlyFlag = c.readOnly;
        form->AllowSelect = c.allow;
        form->Editing = c.editing;
        TfrmBase::DBButtonEditSelectData(edit);
        // Only the first case passes all checks and picks customers; every other case asks for no
        // pick at all.
        EXPECT_EQ(picked, c.picks ? QList<int>{CustomerModuleNo} : QList<int>{});
    }
}

TEST_F(BaseFormTest, ThePickListRefreshRebuildsTheListOfItsField)
{
    QStringList asked;
    // The loader records the field it was asked for and puts one new keyed item in the list.
    SetPickListLoader([&](TComboBoxEh *combo, const QString &fieldName, bool, bool &fixed, bool) {
        asked << fieldName;
        combo->addKeyedItem(QStringLiteral("新"), QStringLiteral("9"));
        fixed = false;
        return true;
    });
    TComboBoxEh combo;
    // The combo names its field through its help keyword, which the refresh passes to the loader.
    SetHelpKeyword(&combo, QStringLiteral("GoodsTypeNo"));
    combo.addKeyedItem(QStringLiteral("旧"), QStringLiteral("1"));
    TfrmBase::DBComboBoxEhRefreshButtonClick(&combo);
    // The loader is global and captures locals, so it is cleared before they go out of scope.
    SetPickListLoader({});
    EXPECT_EQ(asked, QStringList{QStringLiteral("GoodsTypeNo")});
    // The old key "1" is gone, so the list was rebuilt rather than appended to.
    EXPECT_EQ(combo.keyItems(), QStringList{QStringLiteral("9")});
}

} // namespace
