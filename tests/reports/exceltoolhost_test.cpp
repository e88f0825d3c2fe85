// The spreadsheet wrappers of the main window: made disconnected at every start, owned by
// the main window, disconnected on demand, and freed as the window's last act even when
// its earlier tear-down steps fail.
#include "reports/exceltoolhost.h"
#include "reports/exceltoolwrapper.h"
#include "reports/reportservices.h"
#include "tests/shell/mainwindowfixture.h"

#include <QPointer>

namespace {

using TKind = TExcelToolWrapper::TKind;

// The wrappers are reached through free functions, so they are freed before and after each test to
// keep one test's objects out of the next.
struct ExcelToolHostTest : TWithApp, ::testing::Test {
    void SetUp() override { FreeExcelToolObjects(); }
    void TearDown() override { FreeExcelToolObjects(); }
};

TEST_F(ExcelToolHostTest, TheWrappersAreMadeDisconnectedAndOwnedByTheMainWindow)
{
    QWidget window;
    CreateExcelObjects(&window);
    // Each accessor is paired with the kind its wrapper must report, so one loop checks all three
    // alike.
    const struct {
        TExcelToolWrapper *wrapper;
        TKind kind;
    } cases[] = {
        {ExcelToolApplication(), TKind::Application},
        {ExcelToolWorkbook(), TKind::Workbook},
        {ExcelToolWorksheet(), TKind::Worksheet},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.kind));
        ASSERT_NE(c.wrapper, nullptr);
        EXPECT_EQ(c.wrapper->Kind(), c.kind);
        EXPECT_FALSE(c.wrapper->Connected());
        // Ownership is the Qt parent link to the window given to CreateExcelObjects.
        EXPECT_EQ(c.wrapper->parent(), &window);
        c.wrapper->ConnectTo(QStringLiteral("Book1"));
        EXPECT_TRUE(c.wrapper->Connected());
    }
    // One call disconnects all three wrappers connected in the loop above and clears each
    // connected name.
    DisconnectExcelTool();
    for (const auto &c : cases) {
        EXPECT_FALSE(c.wrapper->Connected());
        EXPECT_TRUE(c.wrapper->ConnectedName().isEmpty());
    }

    // Made again, the earlier ones are freed, not left behind with the window.
    const QPointer<TExcelToolWrapper> earlier = ExcelToolWorkbook();
    CreateExcelObjects(&window);
    EXPECT_TRUE(earlier.isNull());
    EXPECT_NE(ExcelToolWorkbook(), nullptr);
}

TEST_F(ExcelToolHostTest, FreeingIsHarmlessTwiceOrWithoutCreating)
{
    // With nothing created, freeing and disconnecting must do nothing rather than fail.
    FreeExcelToolObjects(); // nothing made
    DisconnectExcelTool();
    EXPECT_EQ(ExcelToolApplication(), nullptr);

    QWidget window;
    CreateExcelObjects(&window);
    // The host keeps the list; ExcelToolColumnList() reaches it by pointer and gives null once it
    // is freed.
    TExcelToolColumnList &columns = MakeExcelToolColumnList();
    auto field = std::make_unique<TModuleFieldClass>();
    field->FieldName = QStringLiteral("OrderNoField");
    columns.Add(std::move(field));
    EXPECT_NE(ExcelToolColumnList()->Find(QStringLiteral("OrderNoField")), nullptr);
    EXPECT_EQ(ExcelToolColumnList()->Find(QStringLiteral("Other")), nullptr);

    FreeExcelToolObjects();
    FreeExcelToolObjects();
    EXPECT_EQ(ExcelToolApplication(), nullptr);
    EXPECT_EQ(ExcelToolWorkbook(), nullptr);
    EXPECT_EQ(ExcelToolWorksheet(), nullptr);
    EXPECT_EQ(ExcelToolColumnList(), nullptr);
    // Checks the window itself, so the wrappers are shown to be deleted and not only forgotten by
    // the accessors.
    EXPECT_TRUE(window.findChildren<TExcelToolWrapper *>().isEmpty());
}

// The end of the inner block destroys the window and its child wrappers; the accessors must then
// report null, and the later free must not delete them again.
TEST_F(ExcelToolHostTest, AWindowGoneTakesItsWrappersWithIt)
{
    {
        QWidget window;
        CreateExcelObjects(&window);
    }
    EXPECT_EQ(ExcelToolApplication(), nullptr);
    FreeExcelToolObjects(); // nothing left to free twice
}

// Base-data services whose release fails, as an earlier step of the main window's tear-down.
class TFailingDataServices final : public TShellDataServices {
public:
    void AdjustModuleRows(TMetaTable &) override {}
    void InitBaseDataCache() override {}
    // Counts each call before throwing, so the test can prove the failing step was reached before
    // it checks that the release still ran.
    void FreeBaseDataCache() override
    {
        ++FreeCalls;
        throw EAppError(QStringLiteral("cache release failed"));
    }
    TClientDataSet *RefreshCachedBaseDataSet(const QString &) override { return nullptr; }
    TClientDataSet *LocateCachedRecord(const QString &, const QString &) override { return nullptr; }
    bool VerifyCachedSecret(const QString &, const QString &, const QString &, const QString &) override
    {
        return false;
    }
    void ApplyUserModuleFieldCaptions() override {}
    void LoadAllModuleSystemData() override {}
    void LoadEmployeeModuleRight(int, bool) override {}
    bool EmployeeHasModuleRight(int) override { return false; }
    bool CheckModuleAccessRight(const QString &) override { return true; }
    int FreeCalls = 0;
};

TEST_F(ExcelToolHostTest, TheMainWindowFreesThemLastEvenWhenEarlierStepsFail)
{
    for (const bool failing : {false, true}) {
        SCOPED_TRACE(failing ? "earlier step fails" : "clean tear-down");
        TShellTestContext env;
        TFailingDataServices *services = nullptr;
        if (failing) {
            auto s = std::make_unique<TFailingDataServices>();
            // The context takes ownership; the raw pointer reads FreeCalls after the window is
            // gone, which holds while env lives.
            services = s.get();
            env.context.DataServices = std::move(s);
        }
        InstallReportServices(env.context);
        int frees = 0;
        // The saved release is wrapped so the hook counts calls and sees the wrappers still alive,
        // then forwards to the saved release for the real freeing.
        const auto free = env.context.FreeExcelToolObjects;
        env.context.FreeExcelToolObjects = [&](TAppContext &c) {
            ++frees;
            // Still in the window's tear-down: the window has not freed its children yet.
            EXPECT_NE(ExcelToolApplication(), nullptr);
            free(c);
        };
        auto main = std::make_unique<TfrmMain>(env.context);
        ASSERT_TRUE(main->Created());
        // Made with the main window as parent, so the window owns the three wrappers.
        env.context.CreateExcelObjects(env.context, main.get());
        MakeExcelToolColumnList(); // not owned by the window: only the release frees it
        ASSERT_NE(ExcelToolWorksheet(), nullptr);

        // Destroying the window runs its tear-down; with or without the throw, the release must
        // run exactly once and leave the column list and the wrappers null.
        main.reset();
        if (failing) {
            EXPECT_EQ(services->FreeCalls, 1);
        }
        EXPECT_EQ(frees, 1);
        EXPECT_EQ(ExcelToolColumnList(), nullptr);
        EXPECT_EQ(ExcelToolApplication(), nullptr);
    }
}

} // namespace
