// The developer test bench in the demo's main window against the real stand-in over a real
// socket: Ctrl+Shift+Alt+T opens it only in development mode or for a system employee; its
// pickers are filled from the module table and the registry; its open and free commands
// open a module's tab, free the screen and its cached table; a plain employee keeps the
// module rights; the loading paths of "测试5" fill the reference names. Picture: the bench.
#include "devtools/devtoolsregistry.h"
#include "devtools/testbench.h"
#include "orders/approvals/mypendingauditprocedureorder.h"
#include "shell/map/basemap.h"
#include "metadata/cache/basedatacache.h"
#include "platform/dataset/clientdataset.h"
#include "platform/widgets/button.h"
#include "platform/widgets/comboboxeh.h"
#include "platform/widgets/dbimage.h"
#include "platform/widgets/icontable.h"
#include "platform/widgets/image.h"
#include "shell/baseform/baseformservices.h"
#include "tests/e2e/demomainwindow.h"
#include "tests/platformwidgets/fixedscreen.h"
#include "tests/platformwidgets/screenshottesting.h"
#include "tests/platformwidgets/widgettesting.h"

#include "platform/inifile.h"

#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTimer>

namespace {

const QString BenchCode = QStringLiteral("frmTest");

// Frees screens given up with deleteLater.
void FlushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class TestBenchE2E : public TFixedScreenOf<1366, 768>, public TDemoMainWindowE2E {
protected:
    void SetUp() override
    {
        TDemoMainWindowE2E::SetUp();
        // The program registers the developer screens with the other screens above the shell.
        RegisterDeveloperScreens(*ctx().FormFactory);
    }
    // Starts as the employee, in or outside development mode (the developer configuration
    // file says which when the main window is made).
    void startAs(int employeeNo, const QString &password, bool development)
    {
        const QString developerFile = developerFolder.filePath(QStringLiteral("developer.ini"));
        TIniFile(developerFile)
            .writeString(QStringLiteral("Debug"), QStringLiteral("IsInDevelopment"),
                         development ? QStringLiteral("1") : QStringLiteral("0"));
        ctx().Settings.DeveloperConfigFile = developerFile;
        WriteAutoLoginConfig(server->Host(), server->Port(), employeeNo, password);
        StartMainWindow(true);
        ASSERT_EQ(InDevelopmentMode(), development);
    }
    // The system employee, outside development mode, with the bench opened as a module.
    void startWithBench()
    {
        startAs(1, QStringLiteral("admin"), false);
        ASSERT_TRUE(ctx().Forms->OpenModuleByCode(BenchCode, QString()));
        ASSERT_NE(bench(), nullptr);
    }
    TfrmTest *bench() const { return qobject_cast<TfrmTest *>(env->context.Forms->FindFormByName(BenchCode)); }
    void pressBenchKey()
    {
        PressKey(main.get(), Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    }
    void click(const char *name)
    {
        TButton *b = bench()->Button(QString::fromLatin1(name));
        ASSERT_NE(b, nullptr) << name;
        b->click();
    }
    int tabOf(const QString &code) const { return main->TabIndexOfForm(code); }
    bool isCurrentTab(const QString &code) const
    {
        return tabOf(code) >= 0 && main->RzPageControlNavigator->currentIndex() == tabOf(code);
    }
    TBaseDataCacheSlot *slotOf(const QString &code)
    {
        TBaseDataCache *cache = BaseFormCacheOf(ctx());
        const TModuleClass *m = ctx().Metadata.Modules.GetModuleByCode(code);
        return cache && m ? cache->Slot(m->ModuleNo) : nullptr;
    }
    // Records and closes every modal dialog other than a message box (a module shown
    // modally). Looked for among the windows: such a dialog is not always the application's
    // active modal widget on the offscreen platform.
    void recordDialogs()
    {
        dialogWatch.setInterval(20);
        QObject::connect(&dialogWatch, &QTimer::timeout, [this] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *dialog = qobject_cast<QDialog *>(w);
                if (!dialog || !dialog->isVisible() || !dialog->isModal() || w->inherits("TfrmMessageDialog"))
                    continue;
                dialogs << dialog->windowTitle();
                dialog->reject();
            }
        });
        dialogWatch.start();
    }
    // The refusals shown, taken out of the unexpected messages.
    int takeRefusals()
    {
        int n = 0;
        for (auto it = driver.Messages.begin(); it != driver.Messages.end();)
            if (it->title.contains(QStringLiteral("对不起，您没有该模块的访问权限。"))) {
                ++n;
                it = driver.Messages.erase(it);
            } else {
                ++it;
            }
        return n;
    }
    QStringList dialogs;
    QTimer dialogWatch;
    QTemporaryDir developerFolder;
};

struct TGateCase {
    const char *what;
    int employeeNo;
    const char *password;
    bool development;
    bool opens;
};

void PrintTo(const TGateCase &c, std::ostream *out)
{
    *out << c.what;
}

class TestBenchGateE2E : public TestBenchE2E, public ::testing::WithParamInterface<TGateCase> {};

TEST_P(TestBenchGateE2E, CtrlShiftAltTOpensTheBenchOnlyForADeveloperOrASystemEmployee)
{
    const TGateCase &c = GetParam();
    startAs(c.employeeNo, QString::fromLatin1(c.password), c.development);
    // Development mode opens the bench at the start; it is freed to see the key open it.
    EXPECT_EQ(bench() != nullptr, c.development);
    ctx().Forms->CloseModuleForms(BenchCode);
    FlushDeletes();
    ASSERT_EQ(bench(), nullptr);
    ASSERT_LT(tabOf(BenchCode), 0);

    pressBenchKey();
    if (!c.opens) {
        EXPECT_EQ(bench(), nullptr);
        EXPECT_LT(tabOf(BenchCode), 0);
        return;
    }
    ASSERT_NE(bench(), nullptr);
    EXPECT_TRUE(isCurrentTab(BenchCode));
    EXPECT_TRUE(bench()->isVisible());
    // The key reaches the main window from inside a screen as well: a second press keeps
    // the one bench.
    bench()->Memo1->setFocus();
    pressBenchKey();
    EXPECT_EQ(ctx().Forms->GetFormNameMaxSuffix(BenchCode), 1);
}

INSTANTIATE_TEST_SUITE_P(, TestBenchGateE2E,
                         ::testing::Values(TGateCase{"a plain employee", 3, "1234", false, false},
                                           TGateCase{"a plain employee with the bench among his modules", 2,
                                                     "8888", false, false},
                                           TGateCase{"a system employee", 1, "admin", false, true},
                                           TGateCase{"development mode", 2, "8888", true, true}),
                         [](const auto &info) {
                             return std::string(info.param.opens ? "Opens" : "Refused") + "_" +
                                    std::to_string(info.index);
                         });

// Under a window manager the key lands in whichever window of the program is active: after
// the log-in that is the system employee's pending approvals, and a map opened from the menu
// has a window of its own. From either the bench opens in the main window.
TEST_F(TestBenchE2E, CtrlShiftAltTOpensTheBenchFromTheProgramsOtherWindows)
{
    startAs(1, QStringLiteral("admin"), false);
    ASSERT_TRUE(ctx().Forms->OpenModuleByCode(QStringLiteral("frmMapSale"), QString()));
    TfrmBaseMap *saleMap = map(QStringLiteral("frmMapSale"));
    ASSERT_NE(saleMap, nullptr);
    ASSERT_TRUE(saleMap->isWindow());
    TfrmMyPendingAuditProcedureOrder *pending = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *p = qobject_cast<TfrmMyPendingAuditProcedureOrder *>(w))
            pending = p;
    ASSERT_NE(pending, nullptr);
    pending->show();
    const struct {
        const char *what;
        QWidget *window;
    } windows[] = {{"the sale map's window", saleMap}, {"the pending approvals", pending}};
    for (const auto &w : windows) {
        SCOPED_TRACE(w.what);
        ctx().Forms->CloseModuleForms(BenchCode);
        FlushDeletes();
        ASSERT_EQ(bench(), nullptr);
        w.window->activateWindow();
        PressKey(w.window, Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
        ASSERT_NE(bench(), nullptr);
        EXPECT_TRUE(isCurrentTab(BenchCode));
        EXPECT_TRUE(bench()->isVisible());
    }
}

TEST_F(TestBenchE2E, APlainEmployeeKeepsTheModuleRightsInTheBench)
{
    // An employee who has the bench among his modules, outside development mode, opens it
    // as any module.
    startAs(2, QStringLiteral("8888"), false);
    recordDialogs();
    ASSERT_TRUE(ctx().Forms->OpenModuleByCode(BenchCode, QString()));
    ASSERT_NE(bench(), nullptr);
    // A system module he has no right to.
    ASSERT_TRUE(bench()->cmbModuleCode->selectKey(QStringLiteral("frmGender")));
    bench()->edtModuleCode3->setText(QStringLiteral("frmGender"));
    ASSERT_TRUE(bench()->cmbModuleCode2->selectKey(QStringLiteral("frmGender")));
    for (const char *command : {"btnOpenModule", "btnOpenModule2", "btnOpenModule3", "btnShowModuleDialog"}) {
        SCOPED_TRACE(command);
        click(command);
        EXPECT_LT(tabOf(QStringLiteral("frmGender")), 0);
        EXPECT_EQ(takeRefusals(), 1);
    }
    EXPECT_TRUE(dialogs.isEmpty()) << dialogs.join(u',').toStdString();
    // A module of his opens.
    ASSERT_TRUE(bench()->cmbModuleCode->selectKey(QStringLiteral("frmCustomer")));
    click("btnOpenModule");
    EXPECT_TRUE(isCurrentTab(QStringLiteral("frmCustomer")));
}

TEST_F(TestBenchE2E, ASystemEmployeeShowsAnyModuleAsADialog)
{
    startWithBench();
    recordDialogs();
    ASSERT_TRUE(bench()->cmbModuleCode->selectKey(QStringLiteral("frmGender")));
    click("btnShowModuleDialog");
    EXPECT_EQ(dialogs.size(), 1);
    EXPECT_EQ(takeRefusals(), 0);
    // Shown and freed: no screen of that name is left.
    FlushDeletes();
    EXPECT_EQ(ctx().Forms->FindFormByName(QStringLiteral("frmGender")), nullptr);
}

TEST_F(TestBenchE2E, ThePickersFollowTheModuleTableAndTheRegistryAndTheLastModuleIsChosen)
{
    startWithBench();
    TfrmTest *b = bench();
    ASSERT_NE(b, nullptr);
    // "刷新" at creation: one entry per row of the module table, code as key, name shown.
    const TModuleRegistry &modules = ctx().Metadata.Modules;
    EXPECT_EQ(b->cmbModuleCode->count(), modules.Count());
    const struct {
        const char *code;
        const char16_t *name;
    } known[] = {{"frmGoods", u"商品"}, {"frmTest", u"测试"}, {"frmCompany", u"公司信息"}};
    for (const auto &k : known) {
        const int i = b->cmbModuleCode->findKey(QString::fromLatin1(k.code));
        ASSERT_GE(i, 0) << k.code;
        EXPECT_EQ(b->cmbModuleCode->itemText(i), QString::fromUtf16(k.name));
    }

    // Showing: the modules numbered in hundreds first, then the rest, each in registry order.
    QStringList hundreds, others;
    for (const auto &m : modules.Items())
        (m->ModuleNo % 100 == 0 ? hundreds : others) << m->ModuleCode;
    EXPECT_EQ(b->cmbModuleCode2->keyItems(), hundreds + others);
    EXPECT_LT(b->cmbModuleCode2->findKey(QStringLiteral("frmMapSystemNavigation")),
              b->cmbModuleCode2->findKey(QStringLiteral("frmGoods")));

    // Another screen in front, then the bench again: shown anew (the second list refilled)
    // and activated (the goods module, used last, chosen in the first list).
    b->cmbModuleCode2->clearItems();
    ASSERT_TRUE(ctx().Forms->OpenModuleByCode(QStringLiteral("frmGoods"), QString()));
    ASSERT_TRUE(isCurrentTab(QStringLiteral("frmGoods")));
    ASSERT_TRUE(main->LoadTabForm(BenchCode, QString()));
    EXPECT_EQ(b->cmbModuleCode2->keyItems(), hundreds + others);
    EXPECT_EQ(b->cmbModuleCode->selectedKey(), QStringLiteral("frmGoods"));
}

TEST_F(TestBenchE2E, OpenCommandsOpenTabsAndFreeCommandsFreeTheScreenAndItsCachedTable)
{
    startWithBench();
    TfrmTest *b = bench();
    ASSERT_NE(b, nullptr);
    const struct {
        const char *code;
        const char *open, *free;
    } cases[] = {{"frmCustomer", "btnOpenModule", "btnCloseModule"},
                 {"frmSupplier", "btnOpenModule2", "btnCloseModule2"},
                 {"frmColor", "btnOpenModule3", "btnCloseModule3"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        const QString code = QString::fromLatin1(c.code);
        ASSERT_TRUE(b->cmbModuleCode->selectKey(code));
        ASSERT_TRUE(b->cmbModuleCode2->selectKey(code));
        b->edtModuleCode3->setText(code);
        click(c.open);
        ASSERT_TRUE(isCurrentTab(code));
        QPointer<TModuleForm> screen = ctx().Forms->FindFormByName(code);
        ASSERT_TRUE(screen);
        TBaseDataCacheSlot *slot = slotOf(code);
        ASSERT_NE(slot, nullptr);
        ASSERT_TRUE(RunUntil([&] { return slot->DataSet.Active(); }));

        ASSERT_TRUE(main->LoadTabForm(BenchCode, QString()));
        click(c.free);
        FlushDeletes();
        EXPECT_FALSE(screen);
        EXPECT_EQ(ctx().Forms->FindFormByName(code), nullptr);
        EXPECT_LT(tabOf(code), 0);
        EXPECT_FALSE(slot->DataSet.Active());

        // Opened again: a new screen, and the table loaded afresh with the same rows.
        click(c.open);
        ASSERT_TRUE(isCurrentTab(code));
        ASSERT_TRUE(RunUntil([&] { return slot->DataSet.Active(); }));
        EXPECT_GT(slot->DataSet.RecordCount(), 0);
        ASSERT_TRUE(main->LoadTabForm(BenchCode, QString()));
    }
}

TEST_F(TestBenchE2E, TheLoadingPathsFillTheReferenceNamesAndTheBenchShowsPictures)
{
    startWithBench();
    TfrmTest *b = bench();
    ASSERT_NE(b, nullptr);
    // Both ways of loading the purchase plan report: the open purchase plan order's supplier
    // and goods, named from the cache.
    b->edtCycleCount->setText(QStringLiteral("2"));
    click("btnTest5");
    const QString expected = QStringLiteral("常熟新天地服饰有限公司|休闲九分裤");
    EXPECT_EQ(b->Memo2->toPlainText().split(u'\n'), QStringList(4, expected));
    QStringList times = b->Memo1->toPlainText().split(u'\n');
    ASSERT_GE(times.size(), 2);
    EXPECT_TRUE(times[0].endsWith(QStringLiteral(" 秒")));
    EXPECT_TRUE(times[1].endsWith(QStringLiteral(" 秒")));

    // The sale plan order's rows load into pooled datasets and go back.
    click("btnTest1");

    // The company's logo from the cache.
    b->Memo1->clear();
    click("btnTest3");
    EXPECT_EQ(b->Memo1->toPlainText(), QStringLiteral("frmCompany[1].CompanyLogo"));
    EXPECT_FALSE(b->Image1->picture().isNull());
    EXPECT_FALSE(b->DBImage1->picture().isNull());
    click("btnTest4");
    EXPECT_EQ(b->Image1->picture().toImage(), BaseIcons().pixmap(1004).toImage());

    // The first grid over a file of the goods table, for the picture.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("goods.dataset"));
    {
        TClientDataSet goods;
        BaseFormCacheOf(ctx())->CopyCachedBaseDataSet(goods, ctx().Metadata.Modules.GetModuleNoByCode(
                                                                 QStringLiteral("frmGoods")));
        goods.SaveToFile(file);
    }
    b->Edit4->setText(file);
    click("btnLoadDataSetFile");
    EXPECT_GT(b->ClientDataSet1->RecordCount(), 0);
    // The goods table's key hashes, often enough to take a measurable time.
    b->edtCycleCount->setText(QStringLiteral("300"));
    click("btnTest6");
    times = b->Memo1->toPlainText().split(u'\n');
    ASSERT_GE(times.size(), 2);
    EXPECT_TRUE(times[0].endsWith(QStringLiteral(" 秒")));

    click("btnTestNetworkSpeed");
    SaveScreenshot(b, QStringLiteral("devtools-bench"));
}

} // namespace
