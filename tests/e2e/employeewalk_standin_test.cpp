// Each demo employee 0001-0008 logs in through the real start-up against the real stand-in and
// opens every screen he may open (every base-data, order, report and other module his rights
// grant, EmployeeModuleRight.tsv; the administrator all of them): each screen opens and loads
// its rows as it did before reads were checked against rights, without a single box. A read
// the stand-in refused (a module the screen needs that the rights left out) would show its
// refusal in a box and fail the walk.
#include "tests/e2e/demomainwindow.h"

#include "orders/screen/baseorderform.h"
#include "platform/dataset/recordset.h"
#include "reports/basereportform.h"
#include "tests/orders/ordertesting.h"

#include <QElapsedTimer>

namespace {

// Demo passwords (README): 0001 "admin", 0002 "8888", the others "1234".
QString PasswordOf(int employeeNo)
{
    return employeeNo == 1 ? QStringLiteral("admin") : employeeNo == 2 ? QStringLiteral("8888") : QStringLiteral("1234");
}

bool IsScreenType(const TModuleClass &m)
{
    return m.ModuleTypeCode == u"BaseData" || m.ModuleTypeCode == u"Order" || m.ModuleTypeCode == u"Report" ||
           m.ModuleTypeCode == u"Other";
}

class EmployeeWalkE2E : public TDemoMainWindowE2E, public ::testing::WithParamInterface<int> {
protected:
    // Waits until the screen has read what its opening reads.
    static void WaitLoaded(TModuleForm *form)
    {
        if (auto *list = qobject_cast<TfrmBaseData *>(form)) {
            if (list->MP && !list->MP->PrimaryKeyField.isEmpty())
                EXPECT_TRUE(RunUntil([list] { return list->dtsBaseData && list->dtsBaseData->Active(); }));
        } else if (auto *report = qobject_cast<TfrmBaseReport *>(form)) {
            EXPECT_TRUE(RunUntil([report] {
                return report->FormIsInitialized &&
                       (!report->btnSearch || report->btnSearch->isHidden() ||
                        report->btnSearch->text().contains(QStringLiteral("\r\n")));
            }));
        }
        // Whatever the screen does next on the event loop; an order screen shows its list and
        // the stock of its rows once it has shown.
        const qint64 settleMs = qobject_cast<TfrmBaseOrder *>(form) ? 3 * TfrmBase::AfterFormShowDelayMs : 20;
        QElapsedTimer settle;
        settle.start();
        RunUntil([&] { return settle.elapsed() > settleMs; });
    }
};

} // namespace

TEST_P(EmployeeWalkE2E, EveryScreenHeMayOpenOpensAndLoadsWithoutABox)
{
    const int employeeNo = GetParam();
    // The demo's orders are of June 2024: the stand-in's clock stands there, so the order lists
    // open on "this month" with rows in them, as they do for a user of the run command.
    server->Command(QStringLiteral("clock ") + OrderTestServerClock);
    WriteAutoLoginConfig(server->Host(), server->Port(), employeeNo, PasswordOf(employeeNo));
    ASSERT_NO_FATAL_FAILURE(StartMainWindow(true));
    ASSERT_EQ(ctx().Call.CurrentEmployeeNo, employeeNo);
    // His flags come from his row read whole once he is in (before, the rows carry none):
    // Employee.tsv makes 0001 the system employee and lets 0001-0003 see finance figures.
    EXPECT_EQ(ctx().State.CurrentEmployeeIsSystem, employeeNo == 1);
    EXPECT_EQ(ctx().State.CanViewFinanceFields, employeeNo <= 3);
    int opened = 0;
    for (const auto &m : ctx().Metadata.Modules.Items()) {
        if (!m || !IsScreenType(*m) || !ctx().DataServices->EmployeeHasModuleRight(m->ModuleNo))
            continue;
        SCOPED_TRACE(m->ModuleCode.toStdString());
        const size_t messagesBefore = driver.Messages.size();
        TModuleForm *form = nullptr;
        ASSERT_TRUE(ctx().Forms->OpenModule(*m, QString(), &form));
        WaitLoaded(form);
        for (size_t i = messagesBefore; i < driver.Messages.size(); ++i)
            ADD_FAILURE() << "box: " << driver.Messages[i].title.toStdString();
        driver.Messages.resize(messagesBefore);
        ++opened;
        ctx().Forms->CloseModuleForms(m->ModuleCode);
    }
    // Every employee has screens to open (the least, 0008, a few dozen).
    EXPECT_GT(opened, 10);
}

INSTANTIATE_TEST_SUITE_P(DemoEmployees, EmployeeWalkE2E, ::testing::Range(1, 9),
                         [](const ::testing::TestParamInfo<int> &info) {
                             return QStringLiteral("Employee%1").arg(info.param, 4, 10, QLatin1Char('0')).toStdString();
                         });
