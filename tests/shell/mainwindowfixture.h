/*
 * Builds the shell's main window over a small module registry so tests can drive its screens, tabs
 * and hot keys directly. AddModule derives a module's short name, table and key field from its
 * code and appends it to the registry that the context's metadata holds. The fixture registers
 * every module before constructing TfrmMain from the context, and it destroys the window before
 * that context.
 */
#pragma once
// A main window made as the program makes it (application type installed, screen classes
// registered), over a small module registry, without its start-up: tests drive its parts.
#include "metadata/core/moduleclass.h"
#include "shell/mainwindow/mainwindow.h"
#include "shell/mainwindow/moduleform.h"
#include "shell/mainwindow/moduleformfactory.h"
#include "shell/mainwindow/moduleforms.h"
#include "tests/shell/shelltesting.h"

#include <gtest/gtest.h>

// The defaults give a visible module with right control off and image 10, so most calls name only
// the number, code, type and name.
inline TModuleClass &AddModule(TModuleMetadata &md, int no, const QString &code, const QString &type,
                               const QString &name, bool visible = true, bool rightControl = false, int image = 10)
{
    auto m = std::make_unique<TModuleClass>();
    m->ModuleNo = no;
    m->ModuleCode = code;
    m->ModuleTypeCode = type;
    m->ModuleName = name;
    // Codes are read as a three-letter prefix plus a name. For "frmGoods" the short name is "G",
    // the table is "Goods" and the key field is "GoodsNo".
    m->ModuleShortName = code.mid(3, 1);
    m->VisibleFlag = visible;
    m->RightControlEnabled = rightControl;
    m->ImageIndex = image;
    m->TableName = code.mid(3);
    m->PrimaryKeyField = code.mid(3) + QStringLiteral("No");
    // The returned reference lets a caller adjust the module after adding it, as the login test
    // does when it sets the code and name fields of "frmEmployee".
    return md.Modules.Append(std::move(m));
}

// The employee module the login dialog lists its employees from.
inline TModuleClass &AddEmployeeModule(TModuleMetadata &md)
{
    auto m = std::make_unique<TModuleClass>();
    m->ModuleNo = 150;
    m->ModuleCode = QStringLiteral("frmEmployee");
    m->ModuleName = QStringLiteral("员工");
    m->TableName = QStringLiteral("Employee");
    m->PrimaryKeyField = QStringLiteral("EmployeeNo");
    m->PrimaryCodeField = QStringLiteral("EmployeeCode");
    m->PrimaryNameField = QStringLiteral("EmployeeName");
    return md.Modules.Append(std::move(m));
}

class TMainWindowFixture : public TWithApp, public ::testing::Test {
protected:
    void SetUp() override
    {
        env = std::make_unique<TShellTestContext>();
        TModuleMetadata &md = env->context.Metadata;
        // Five map modules, two base-data modules, two orders, a report and one module of type
        // "Strange". frmMapHidden is the only invisible module and frmMapPurchase the only one
        // with right control.
        AddModule(md, 1000, QStringLiteral("frmMapSales"), QStringLiteral("Map"), QStringLiteral("销售管理"));
        AddModule(md, 2000, QStringLiteral("frmMapPurchase"), QStringLiteral("Map"), QStringLiteral("采购管理"), true, true);
        AddModule(md, 3000, QStringLiteral("frmMapHidden"), QStringLiteral("Map"), QStringLiteral("隐藏"), false);
        AddModule(md, 3500, QStringLiteral("frmMapSub"), QStringLiteral("Map"), QStringLiteral("子地图"));
        AddModule(md, 5000, QStringLiteral("frmMapSystemNavigation"), QStringLiteral("Map"), QStringLiteral("系统导航"));
        AddModule(md, 10001, QStringLiteral("frmGoods"), QStringLiteral("BaseData"), QStringLiteral("商品"));
        AddModule(md, 10003, QStringLiteral("frmCustomer"), QStringLiteral("BaseData"), QStringLiteral("客户"));
        AddModule(md, 20001, QStringLiteral("frmSaleOrder"), QStringLiteral("Order"), QStringLiteral("销售订单"));
        AddModule(md, 20002, QStringLiteral("frmPurchaseOrder"), QStringLiteral("Order"), QStringLiteral("采购订单"));
        AddModule(md, 30001, QStringLiteral("frmSaleReport"), QStringLiteral("Report"), QStringLiteral("销售报表"));
        AddModule(md, 40001, QStringLiteral("frmStrange"), QStringLiteral("Strange"), QStringLiteral("怪"));
        // The window is built only after the registry is complete, because it is made from the
        // same context.
        main = std::make_unique<TfrmMain>(env->context);
        // An assertion in SetUp ends the test here, so no test body runs against a window that
        // failed to build.
        ASSERT_TRUE(main->Created());
        main->resize(1200, 800);
    }
    void TearDown() override
    {
        // The window goes first because it was made from env's context, which must outlive it.
        main.reset();
        env.reset();
    }

    TAppContext &ctx() { return env->context; }
    TModuleForms &forms() { return *env->context.Forms; }
    QStringList tabNames() const { return main->TabFormNames(); }

    std::unique_ptr<TShellTestContext> env;
    std::unique_ptr<TfrmMain> main;
};
