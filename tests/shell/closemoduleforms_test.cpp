// Freeing a module's screens: the screen and its companion (code + "_63") go with their
// tabs, other instances stay, the next opening makes a new screen, and the home map keeps
// its screen as it keeps its tab.
#include "tests/shell/mainwindowfixture.h"

#include <QPointer>
#include <QStackedWidget>

using CloseModuleFormsTest = TMainWindowFixture;

namespace {
void FlushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
} // namespace

TEST_F(CloseModuleFormsTest, TheScreenAndItsCompanionAreFreedWithTheirTabs)
{
    ASSERT_TRUE(forms().OpenModuleByCode(QStringLiteral("frmCustomer"), QString()));
    ASSERT_TRUE(forms().OpenModuleByCode(QStringLiteral("frmGoods"), QString()));
    QPointer<TModuleForm> goods = forms().FindFormByName(QStringLiteral("frmGoods"));
    TModuleForm *second = nullptr, *companion = nullptr;
    ASSERT_TRUE(forms().CreateModuleForm(second, QStringLiteral("frmGoods")));
    ASSERT_TRUE(forms().CreateModuleForm(companion, QStringLiteral("frmGoods")));
    companion->setObjectName(QStringLiteral("frmGoods_63"));
    QPointer<TModuleForm> secondAlive = second, companionAlive = companion;
    ASSERT_EQ(second->objectName(), QStringLiteral("frmGoods_2"));

    EXPECT_TRUE(forms().CloseModuleForms(QStringLiteral("frmGoods")));
    // Out of the lists at once, gone once control is back in the event loop.
    EXPECT_EQ(forms().FindFormByName(QStringLiteral("frmGoods")), nullptr);
    EXPECT_EQ(forms().FindFormByName(QStringLiteral("frmGoods_63")), nullptr);
    EXPECT_EQ(tabNames(), QStringList{QStringLiteral("frmCustomer")});
    EXPECT_EQ(main->WorkArea->currentWidget(), forms().FindFormByName(QStringLiteral("frmCustomer")));
    FlushDeletes();
    EXPECT_FALSE(goods);
    EXPECT_FALSE(companionAlive);
    EXPECT_TRUE(secondAlive);
    EXPECT_EQ(forms().FindFormByName(QStringLiteral("frmGoods_2")), second);

    // Opened again: a screen of its own under a new tab.
    ASSERT_TRUE(forms().OpenModuleByCode(QStringLiteral("frmGoods"), QString()));
    TModuleForm *again = forms().FindFormByName(QStringLiteral("frmGoods"));
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, second);
    EXPECT_EQ(tabNames(), (QStringList{QStringLiteral("frmCustomer"), QStringLiteral("frmGoods")}));

    // Nothing open, an unknown code or no code at all: nothing happens.
    for (const char *code : {"frmSaleOrder", "frmNothingAtAll", ""})
        EXPECT_TRUE(forms().CloseModuleForms(QLatin1String(code))) << code;
    EXPECT_EQ(tabNames().size(), 2);
}

TEST_F(CloseModuleFormsTest, TheHomeMapKeepsItsScreen)
{
    ASSERT_TRUE(main->LoadTabForm(QStringLiteral("frmMapSystemNavigation"), QString()));
    QPointer<TModuleForm> home = forms().FindFormByName(QStringLiteral("frmMapSystemNavigation"));
    ASSERT_TRUE(home);
    EXPECT_TRUE(forms().CloseModuleForms(QStringLiteral("frmMapSystemNavigation")));
    FlushDeletes();
    EXPECT_TRUE(home);
    EXPECT_EQ(tabNames(), QStringList{QStringLiteral("frmMapSystemNavigation")});
}
