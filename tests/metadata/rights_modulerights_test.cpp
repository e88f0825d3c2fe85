// Module rights of the logged-in employee: loaded from the cached right table, answered
// only from this employee's enabled rows (also after later synchronisations bring other
// employees' rows into the same cache), and the refusal shown when a module is opened.
#include "metadata/rights/modulerights.h"
#include "tests/metadata/cache_fixture.h"

#include <gtest/gtest.h>

using namespace CacheFixture;

namespace {

constexpr int32_t ReportA = 30001, ReportB = 30002, ReportC = 30003, ReportD = 30004, OpenReport = 30005;

struct TRightsWorld : TWorld {
    TModuleRights rights{cache};

    TRightsWorld()
    {
        for (int32_t no : {ReportA, ReportB, ReportC, ReportD, OpenReport})
            MetadataFixture::addModule(md, no, QStringLiteral("frmReport%1").arg(no), QStringLiteral("Report"),
                                       [no](TModuleClass &m) {
                                           m.RightControlEnabled = no != OpenReport;
                                           m.ModuleName = QStringLiteral("报表%1").arg(no - 30000);
                                       });
        cache.InitBaseDataCache();
        server.table(RightNo, rightCols(), QStringLiteral("EmployeeNo,ModuleNo"));
        server.upsert(RightNo, {7, ReportA, true, at(1)});
        server.upsert(RightNo, {7, ReportB, false, at(1)});
        server.upsert(RightNo, {8, ReportC, true, at(1)});
    }
    void login(int32_t employee, bool isSystem)
    {
        rights.SetCurrentEmployee(employee, isSystem);
        rights.LoadEmployeeModuleRight();
    }
};

TEST(ModuleRights, LoadKeepsOnlyTheEmployeesEnabledRows)
{
    TRightsWorld w;
    w.login(7, false);
    EXPECT_EQ(w.server.lastWhere, "EmployeeNo=7");
    TBaseDataRecordSet *rs = w.rights.EmployeeModuleRightDataSet();
    ASSERT_NE(rs, nullptr);
    EXPECT_EQ(column(*rs, "ModuleNo"), QStringList({QString::number(ReportA)}));
    struct TCase {
        int32_t module;
        bool granted;
    };
    for (const TCase c : {TCase{ReportA, true}, TCase{ReportB, false}, TCase{ReportC, false}, TCase{ReportD, false}}) {
        SCOPED_TRACE(c.module);
        EXPECT_EQ(w.rights.EmployeeHasModuleRight(c.module), c.granted);
    }
}

TEST(ModuleRights, ASystemEmployeeMayOpenEverything)
{
    TRightsWorld w;
    w.login(1, true);
    for (int32_t no : {ReportA, ReportB, ReportC, ReportD, 99999})
        EXPECT_TRUE(w.rights.EmployeeHasModuleRight(no)) << no;
    EXPECT_TRUE(w.rights.CheckModuleAccessRight(QStringLiteral("frmReport30004")));
    EXPECT_TRUE(w.ui.autoClose.isEmpty());
}

// The module-right cache is synchronised again later (a screen listing rights, a forced
// lookup): those passes are not limited to the logged-in employee. Another employee's
// enabled row, or this employee's disabled row, must never grant a module; this
// employee's own changes do take effect.
TEST(ModuleRights, RowsOfOtherEmployeesArrivingLaterNeverGrantAccess)
{
    TRightsWorld w;
    w.login(7, false);
    w.server.upsert(RightNo, {8, ReportB, true, at(2)});  // someone else's right to B
    w.server.upsert(RightNo, {9, ReportD, true, at(2)});  // someone else's right to D
    w.server.upsert(RightNo, {7, ReportC, false, at(2)}); // our row for C, not enabled
    w.server.upsert(RightNo, {7, ReportD, false, at(2)});
    TBaseDataRecordSet *rs = nullptr;
    w.cache.RefreshCachedBaseDataSet(RightNo, rs);
    ASSERT_GT(rs->RecordCount(), 1); // the other rows are in the cache now
    EXPECT_TRUE(w.rights.EmployeeHasModuleRight(ReportA));
    EXPECT_FALSE(w.rights.EmployeeHasModuleRight(ReportB));
    EXPECT_FALSE(w.rights.EmployeeHasModuleRight(ReportC));
    EXPECT_FALSE(w.rights.EmployeeHasModuleRight(ReportD));
    EXPECT_FALSE(w.rights.CheckModuleAccessRight(QStringLiteral("frmReport30002")));

    // Our own grant and revocation arrive the same way and count.
    w.server.upsert(RightNo, {7, ReportD, true, at(3)});
    w.server.upsert(RightNo, {7, ReportA, false, at(3)});
    w.cache.RefreshCachedBaseDataSet(RightNo, rs);
    EXPECT_TRUE(w.rights.EmployeeHasModuleRight(ReportD));
    EXPECT_FALSE(w.rights.EmployeeHasModuleRight(ReportA));
    w.server.remove(RightNo, QVariantList{7, ReportD}, at(4));
    w.cache.RefreshCachedBaseDataSet(RightNo, rs);
    EXPECT_FALSE(w.rights.EmployeeHasModuleRight(ReportD));
}

TEST(ModuleRights, AnotherLoginAnswersForTheNewEmployeeOnly)
{
    TRightsWorld w;
    w.login(7, false);
    EXPECT_TRUE(w.rights.EmployeeHasModuleRight(ReportA));
    w.rights.SetCurrentEmployee(8, false); // the rights of 7 are still cached
    EXPECT_FALSE(w.rights.EmployeeHasModuleRight(ReportA));
    EXPECT_FALSE(w.rights.EmployeeHasModuleRight(ReportC));
}

TEST(ModuleRights, AccessCheckRefusesWithASelfClosingHint)
{
    TRightsWorld w;
    w.login(7, false);
    EXPECT_TRUE(w.rights.CheckModuleAccessRight(QStringLiteral("frmReport30001")));
    EXPECT_TRUE(w.rights.CheckModuleAccessRight(QStringLiteral("frmReport30005"))); // not right-controlled
    EXPECT_TRUE(w.rights.CheckModuleAccessRight(QStringLiteral("frmNoSuchModule")));
    EXPECT_TRUE(w.ui.autoClose.isEmpty());
    EXPECT_FALSE(w.rights.CheckModuleAccessRight(QStringLiteral("frmReport30003")));
    EXPECT_EQ(w.ui.autoClose, QStringList({"模块【报表3】:\r\n对不起，您没有该模块的访问权限。"}));
    EXPECT_FALSE(w.rights.EmployeeHasModuleRight(99999));
}

TEST(ModuleRights, NothingIsGrantedBeforeTheLoadOrWhenTheServerIsDown)
{
    TRightsWorld w;
    w.rights.SetCurrentEmployee(7, false);
    EXPECT_FALSE(w.rights.EmployeeHasModuleRight(ReportA));
    w.server.offline = true;
    w.rights.LoadEmployeeModuleRight();
    EXPECT_FALSE(w.rights.EmployeeHasModuleRight(ReportA));
}

} // namespace
