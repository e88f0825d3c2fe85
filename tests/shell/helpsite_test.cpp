// The help site is a setting: by default there is none, and neither the main window's
// title nor the start-up dialogs show a help control (the application name is plain
// text); once Config.ini [Help] "WebSite" names a site, the guides, their icon and links
// and the application name's link come back and point at that site.
#include "platform/inifile.h"
#include "platform/widgets/label.h"
#include "shell/dialogs/employeelogindialog.h"
#include "shell/dialogs/operatinginstruction.h"
#include "shell/dialogs/selectserverdialog.h"
#include "shell/dialogs/selectuserdatabasedialog.h"
#include "shell/shellsettings.h"
#include "tests/shell/mainwindowfixture.h"

namespace {

class HelpSiteTest : public TMainWindowFixture {
protected:
    void SetUp() override
    {
        TMainWindowFixture::SetUp();
        AddEmployeeModule(ctx().Metadata);
        env->data->AddEmployee(1, QStringLiteral("0001"), QStringLiteral("系统管理员"), QStringLiteral("admin"), true,
                               false, true);
        env->data->System = true;
    }

    // The help links of the three start-up dialogs ("使用说明" or "帮助 (F1)").
    int dialogHelpLinks()
    {
        TModalDriver driver; // closes the connection box: no server listens here
        int links = 0;
        const auto count = [&links](QWidget &dialog) {
            dialog.show(); // the server dialog builds its controls when it first shows
            for (TLabel *label : dialog.findChildren<TLabel *>())
                if (label->text() == QStringLiteral("使用说明") || label->text() == QStringLiteral("帮助 (F1)"))
                    ++links;
            dialog.hide();
        };
        {
            TfrmSelectServer dialog(ctx());
            count(dialog);
        }
        {
            TfrmSelectUserDatabase dialog(ctx());
            count(dialog);
        }
        {
            TfrmEmployeeLogin dialog(ctx());
            count(dialog);
        }
        return links;
    }
};

} // namespace

TEST_F(HelpSiteTest, WithoutASiteNoHelpControlIsShown)
{
    ApplyConfigIniOverrides(ctx().Settings);
    EXPECT_TRUE(ctx().Settings.MakerWebSite.isEmpty());
    EXPECT_FALSE(TSystemOperatingInstruction::HasGuide(ctx()));
    main->InitForm();
    EXPECT_EQ(main->findChild<QWidget *>(QStringLiteral("btnOperatingInstruction")), nullptr);
    EXPECT_TRUE(main->ControlListAtTitleRight.isEmpty());
    auto *name = main->findChild<TLabel *>(QStringLiteral("lblApplicationType"));
    ASSERT_NE(name, nullptr);
    EXPECT_FALSE(name->property("url").isValid()); // plain text, no link
    EXPECT_EQ(dialogHelpLinks(), 0);
}

TEST_F(HelpSiteTest, ASiteInConfigIniBringsTheGuidesBack)
{
    TIniFile(DataFolders().ConfigIniFileName)
        .writeString(QStringLiteral("Help"), QStringLiteral("WebSite"), QStringLiteral("https://help.example.org/"));
    ApplyConfigIniOverrides(ctx().Settings);
    EXPECT_TRUE(TSystemOperatingInstruction::HasGuide(ctx()));
    EXPECT_EQ(TSystemOperatingInstruction::GuideAddress(ctx()), QStringLiteral("https://help.example.org/UserGuide.php"));
    EXPECT_EQ(TSystemOperatingInstruction::LoginGuideAddress(ctx()),
              QStringLiteral("https://help.example.org/UserGuide-Login.php"));
    main->InitForm();
    EXPECT_NE(main->findChild<QWidget *>(QStringLiteral("btnOperatingInstruction")), nullptr);
    EXPECT_EQ(main->ControlListAtTitleRight.size(), 1);
    auto *name = main->findChild<TLabel *>(QStringLiteral("lblApplicationType"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->property("url").toString(), QStringLiteral("https://help.example.org/"));
    EXPECT_EQ(dialogHelpLinks(), 3);
}
