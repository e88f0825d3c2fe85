// Opening module screens: which class a name makes, instance names, tabs in the work area,
// reuse of hidden screens, the home map's tab, rights, and the tabs kept across runs.
#include "foundation/recentlog.h"
#include "platform/inifile.h"
#include "platform/widgets/controlprops.h"
#include "platform/widgets/comboboxeh.h"
#include "shell/dialogs/employeelogindialog.h"
#include "shell/mainwindow/recentmodulesdialog.h"
#include "shell/mainwindow/shellhotkeys.h"
#include "tests/shell/mainwindowfixture.h"

#include <QStackedWidget>
#include <QTabBar>

using ModuleFormsTest = TMainWindowFixture;

TEST_F(ModuleFormsTest, ARegisteredClassWinsOverTheModuleType)
{
    struct Case {
        const char *name;
        const char *className; // empty: nothing is made
    } cases[] = {
        {"frmGoods", "TfrmBaseData"},
        {"frmGoodsEdit", "TfrmGoodsEdit"},       // registered class, not the generic edit screen
        {"frmCustomerEdit", "TfrmBaseDataEdit"}, // the edit module of a base-data module
        {"frmSaleOrder", "TfrmBaseOrder"},
        {"frmSaleReport", "TfrmBaseReport"},
        {"frmMapSales", "TfrmBaseMap"},
        {"frmTest", "TfrmTest"},        // a registered form that is no module
        {"frmStrange", ""},             // a type without a screen
        {"frmNothingAtAll", ""},        // neither registered nor a module
        {"frmSaleOrderEdit", ""},       // "Edit" of a module that is no base-data module
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TModuleForm *form = nullptr;
        const bool made = forms().CreateModuleForm(form, QLatin1String(c.name));
        EXPECT_EQ(made, *c.className != 0);
        if (made) {
            ASSERT_NE(form, nullptr);
            EXPECT_EQ(form->ClassName(), QLatin1String(c.className));
            EXPECT_EQ(form->objectName(), QLatin1String(c.name));
        }
    }
}

TEST_F(ModuleFormsTest, FurtherInstancesAreNumberedAndStrayNamesDoNotCount)
{
    TModuleForm *a = nullptr, *b = nullptr, *c = nullptr, *stray = nullptr;
    ASSERT_TRUE(forms().CreateModuleForm(a, QStringLiteral("frmGoods")));
    ASSERT_TRUE(forms().CreateModuleForm(stray, QStringLiteral("frmGoods")));
    stray->setObjectName(QStringLiteral("frmGoods_abc")); // not a number: counts -1
    ASSERT_TRUE(forms().CreateModuleForm(b, QStringLiteral("frmGoods")));
    ASSERT_TRUE(forms().CreateModuleForm(c, QStringLiteral("frmGoods")));
    EXPECT_EQ(a->objectName(), QStringLiteral("frmGoods"));
    EXPECT_EQ(b->objectName(), QStringLiteral("frmGoods_2"));
    EXPECT_EQ(c->objectName(), QStringLiteral("frmGoods_3"));
    EXPECT_EQ(forms().GetFormNameMaxSuffix(QStringLiteral("frmGoods")), 3);
    EXPECT_EQ(forms().MakeUniqueFormName(QStringLiteral("frmCustomer")), QStringLiteral("frmCustomer"));
}

TEST_F(ModuleFormsTest, ScreensOpenInTabsAndAreReusedAfterClosing)
{
    ASSERT_TRUE(forms().OpenModuleByCode(QStringLiteral("frmGoods"), QString()));
    ASSERT_TRUE(forms().OpenModuleByCode(QStringLiteral("frmSaleOrder"), QString()));
    EXPECT_EQ(tabNames(), (QStringList{QStringLiteral("frmGoods"), QStringLiteral("frmSaleOrder")}));
    TModuleForm *goods = forms().FindFormByName(QStringLiteral("frmGoods"));
    ASSERT_NE(goods, nullptr);
    EXPECT_EQ(goods->parentWidget(), main->WorkArea); // embedded, not a window laid over the main window
    EXPECT_FALSE(goods->isWindow());
    EXPECT_EQ(HelpKeyword(goods), QStringLiteral("frmGoods"));

    // Opening it again only activates its tab.
    ASSERT_TRUE(forms().OpenModuleByCode(QStringLiteral("frmGoods"), QString()));
    EXPECT_EQ(tabNames().size(), 2);
    EXPECT_EQ(main->RzPageControlNavigator->currentIndex(), 0);
    EXPECT_EQ(main->WorkArea->currentWidget(), goods);

    // Its own close (Escape, the close box) removes the tab and hides the screen.
    goods->close();
    EXPECT_EQ(tabNames(), QStringList{QStringLiteral("frmSaleOrder")});
    EXPECT_TRUE(goods->isHidden());
    EXPECT_TRUE(HelpKeyword(goods).isEmpty());
    EXPECT_EQ(forms().FindFormByName(QStringLiteral("frmGoods")), goods);

    // The next opening reuses the hidden screen in a new tab and opens the key value in it.
    ASSERT_TRUE(forms().OpenModuleByCode(QStringLiteral("frmGoods"), QStringLiteral("42")));
    EXPECT_EQ(forms().FindFormByName(QStringLiteral("frmGoods")), goods);
    EXPECT_EQ(tabNames(), (QStringList{QStringLiteral("frmSaleOrder"), QStringLiteral("frmGoods")}));
    EXPECT_FALSE(goods->isHidden());
    EXPECT_EQ(static_cast<TfrmPlaceholderScreen *>(goods)->LastKeyValue, QStringLiteral("42"));

    // The tab's close button does the same.
    main->RzPageControlNavigatorClose(main->TabIndexOfForm(QStringLiteral("frmSaleOrder")));
    EXPECT_EQ(tabNames(), QStringList{QStringLiteral("frmGoods")});
    EXPECT_TRUE(forms().FindFormByName(QStringLiteral("frmSaleOrder"))->isHidden());
}

TEST_F(ModuleFormsTest, TheHomeMapTabStaysAndCloseOthersKeepsIt)
{
    ASSERT_TRUE(main->LoadTabForm(QStringLiteral("frmMapSystemNavigation"), QString()));
    for (const char *code : {"frmGoods", "frmSaleOrder", "frmCustomer"})
        ASSERT_TRUE(forms().OpenModuleByCode(QLatin1String(code), QString()));
    main->RzPageControlNavigatorClose(0);
    EXPECT_EQ(tabNames().size(), 4) << "the home map's tab cannot be closed";

    main->RzPageControlNavigator->setCurrentIndex(main->TabIndexOfForm(QStringLiteral("frmSaleOrder")));
    main->NCloseOtherTabsClick();
    EXPECT_EQ(tabNames(), (QStringList{QStringLiteral("frmMapSystemNavigation"), QStringLiteral("frmSaleOrder")}));
    EXPECT_EQ(main->RzPageControlNavigator->tabData(main->RzPageControlNavigator->currentIndex()).toString(),
              QStringLiteral("frmSaleOrder"));

    // The home map closing itself keeps its tab; its screen is hidden until the tab is clicked.
    TModuleForm *home = forms().FindFormByName(QStringLiteral("frmMapSystemNavigation"));
    home->close();
    EXPECT_TRUE(tabNames().contains(QStringLiteral("frmMapSystemNavigation")));
    main->RzPageControlNavigatorTabClick(main->TabIndexOfForm(QStringLiteral("frmMapSystemNavigation")));
    EXPECT_FALSE(home->isHidden());
    EXPECT_EQ(main->WorkArea->currentWidget(), home);
}

TEST_F(ModuleFormsTest, MapModulesOpenAsWindowsOfTheirOwnAndIgnoreTheKey)
{
    ASSERT_TRUE(forms().OpenModuleByCode(QStringLiteral("frmMapSales"), QStringLiteral("7")));
    TModuleForm *map = forms().FindFormByName(QStringLiteral("frmMapSales"));
    ASSERT_NE(map, nullptr);
    EXPECT_TRUE(map->isWindow());
    EXPECT_TRUE(tabNames().isEmpty());
    EXPECT_TRUE(static_cast<TfrmPlaceholderScreen *>(map)->LastKeyValue.isEmpty());
    // Shown again, not made again.
    ASSERT_TRUE(forms().OpenModuleByCode(QStringLiteral("frmMapSales"), QString()));
    EXPECT_EQ(forms().Forms().size(), 1);
    delete map;
}

TEST_F(ModuleFormsTest, ARefusedRightOpensNoTab)
{
    env->data->Refused << QStringLiteral("frmSaleOrder");
    ASSERT_TRUE(forms().OpenModuleByCode(QStringLiteral("frmGoods"), QString()));
    EXPECT_FALSE(forms().OpenModuleByCode(QStringLiteral("frmSaleOrder"), QString()));
    EXPECT_EQ(tabNames(), QStringList{QStringLiteral("frmGoods")});
    EXPECT_EQ(env->data->RefusedShown, QStringList{QStringLiteral("frmSaleOrder")});
    EXPECT_EQ(forms().FindFormByName(QStringLiteral("frmSaleOrder")), nullptr);
}

TEST_F(ModuleFormsTest, OpenTabsAreKeptAcrossRuns)
{
    InitRecentLog(MakeRecentLogServices(ctx()));
    ASSERT_TRUE(main->LoadTabForm(QStringLiteral("frmMapSystemNavigation"), QString()));
    ASSERT_TRUE(forms().OpenModuleByCode(QStringLiteral("frmSaleOrder"), QString()));
    ASSERT_TRUE(forms().OpenModuleByCode(QStringLiteral("frmGoods"), QString()));
    ASSERT_TRUE(forms().OpenModuleByCode(QStringLiteral("frmTest"), QString())); // no module: not kept
    main->SaveOpenTabs();
    const QString file = RecentLogModuleValueIniFileName();
    TIniFile ini(file);
    EXPECT_EQ(ini.readString(RecentModuleSection, main->LastVisibleModulesKey()), QStringLiteral("5000,20001,10001"));

    // The next run: a module refused meanwhile gets no tab; stray entries are skipped; the
    // home map finds its tab.
    ini.writeString(RecentModuleSection, main->LastVisibleModulesKey(), QStringLiteral("5000,abc,20001,99999,10001"));
    main->RzPageControlNavigator->setCurrentIndex(0);
    main->NCloseOtherTabsClick();
    ASSERT_EQ(tabNames(), QStringList{QStringLiteral("frmMapSystemNavigation")});
    env->data->Refused << QStringLiteral("frmSaleOrder");
    main->ReopenLastTabs();
    EXPECT_EQ(tabNames(), (QStringList{QStringLiteral("frmMapSystemNavigation"), QStringLiteral("frmGoods")}));
}

TEST_F(ModuleFormsTest, CtrlWithTheWindowsKeyBringsTheHomeMapBack)
{
    ASSERT_TRUE(main->LoadTabForm(QStringLiteral("frmMapSystemNavigation"), QString()));
    ASSERT_TRUE(forms().OpenModuleByCode(QStringLiteral("frmGoods"), QString()));
    for (int key : {int(Qt::Key_Meta), int(Qt::Key_Super_L), int(Qt::Key_Super_R)}) {
        SCOPED_TRACE(key);
        main->RzPageControlNavigator->setCurrentIndex(1);
        EXPECT_TRUE(HandleShellHotKey(ctx(), main.get(), key, int(Qt::ControlModifier)));
        EXPECT_EQ(main->RzPageControlNavigator->currentIndex(), 0);
        EXPECT_EQ(main->WorkArea->currentWidget(), forms().FindFormByName(QStringLiteral("frmMapSystemNavigation")));
    }
    // Escape never closes the main window.
    EXPECT_FALSE(HandleShellHotKey(ctx(), main.get(), Qt::Key_Escape, 0));
    EXPECT_EQ(tabNames().size(), 2);
}

TEST_F(ModuleFormsTest, TheLoginDialogOpensAsAScreenAndItsCancelClosesTheTab)
{
    TModuleClass &employee =
        AddModule(ctx().Metadata, 150, QStringLiteral("frmEmployee"), QStringLiteral("BaseData"), QStringLiteral("员工"));
    employee.PrimaryCodeField = QStringLiteral("EmployeeCode");
    employee.PrimaryNameField = QStringLiteral("EmployeeName");
    env->data->AddEmployee(2, QStringLiteral("0002"), QStringLiteral("王建国"), QStringLiteral("8888"), true);
    TModalDriver driver; // the "choose an employee" hint of a login without a remembered one
    ASSERT_TRUE(forms().OpenModuleByCode(QStringLiteral("frmEmployeeLogin"), QString()));
    TModuleForm *screen = forms().FindFormByName(QStringLiteral("frmEmployeeLogin"));
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->ClassName(), QStringLiteral("TfrmEmployeeLogin"));
    auto *login = screen->findChild<TfrmEmployeeLogin *>();
    ASSERT_NE(login, nullptr);
    EXPECT_FALSE(login->isWindow());
    EXPECT_EQ(login->cbbEmployee->count(), 1);
    EXPECT_EQ(tabNames(), QStringList{QStringLiteral("frmEmployeeLogin")});
    login->reject();
    EXPECT_TRUE(tabNames().isEmpty());
    EXPECT_TRUE(screen->isHidden());
}
