// Two employees take turns at one computer against the real stand-in: each gets back the tabs
// he had open when he last closed the program, never those of the one before him, and a tab
// whose module he may not open is left closed without a refusal box (a box the test does
// not expect fails it).
#include "tests/e2e/demomainwindow.h"

namespace {

class EmployeeTabsE2E : public TDemoMainWindowE2E {
protected:
    void runAs(int employeeNo, const QString &password)
    {
        WriteAutoLoginConfig(server->Host(), server->Port(), employeeNo, password);
        StartMainWindow();
    }
    // Closes the program: the main window keeps the open tabs as it goes.
    void closeProgram() { main.reset(); }
    bool hasTab(const char *code) const { return main->TabIndexOfForm(QLatin1String(code)) >= 0; }
};

} // namespace

TEST_F(EmployeeTabsE2E, EachEmployeeGetsHisOwnTabsBack)
{
    // The administrator works in the genders (a module the clerk may not open) and customers.
    ASSERT_NO_FATAL_FAILURE(runAs(1, QStringLiteral("admin")));
    ASSERT_TRUE(ctx().Forms->OpenModuleByCode(QStringLiteral("frmGender"), QString()));
    ASSERT_TRUE(ctx().Forms->OpenModuleByCode(QStringLiteral("frmCustomer"), QString()));
    closeProgram();

    // The clerk gets neither tab, and no box about the one he may not open.
    ASSERT_NO_FATAL_FAILURE(runAs(2, QStringLiteral("8888")));
    EXPECT_FALSE(hasTab("frmGender"));
    EXPECT_FALSE(hasTab("frmCustomer"));
    ASSERT_TRUE(ctx().Forms->OpenModuleByCode(QStringLiteral("frmSupplier"), QString()));
    closeProgram();

    // The administrator's own tabs come back, not the clerk's.
    ASSERT_NO_FATAL_FAILURE(runAs(1, QStringLiteral("admin")));
    EXPECT_TRUE(hasTab("frmGender"));
    EXPECT_TRUE(hasTab("frmCustomer"));
    EXPECT_FALSE(hasTab("frmSupplier"));
    closeProgram();

    ASSERT_NO_FATAL_FAILURE(runAs(2, QStringLiteral("8888")));
    EXPECT_TRUE(hasTab("frmSupplier"));
    EXPECT_FALSE(hasTab("frmGender"));
}
