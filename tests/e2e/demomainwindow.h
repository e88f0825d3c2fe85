#pragma once
// The main window of the demo account set against the real stand-in over a real socket:
// the context carries the services the program installs above the shell (see
// app/appservices.cpp), Config.ini lets the start-up confirm its server, account-set and
// login dialogs by itself, and StartMainWindow runs the whole start-up. Message boxes that
// no test expects fail the test.
#include "basedata/basedatalistform.h"
#include "basedata/basedataservices.h"
#include "shell/modulepath/modulepathservices.h"
#include "orders/screen/orderservices.h"
#include "reports/reportservices.h"
#include "shell/mainwindow/mainwindow.h"
#include "shell/mainwindow/moduleforms.h"
#include "shell/map/basemap.h"
#include "shell/map/recordcounters.h"
#include "shell/startup/cachedataservices.h"
#include "tests/shell/shelltesting.h"
#include "tests/support/appserverprocess.h"

#include <memory>
#include <gtest/gtest.h>

// The services the program installs above the shell (app/appservices.cpp).
inline void InstallProgramServices(TAppContext &context)
{
    InstallBaseDataServices(context);
    InstallOrderServices(context);
    InstallModulePathServices(context);
    InstallReportServices(context);
    RegisterBaseDataScreens(*context.FormFactory);
}

class TDemoMainWindowE2E : public TWithApp, public ::testing::Test {
protected:
    // The stand-in and the context; the main window is made by StartMainWindow.
    void SetUp() override
    {
        server = std::make_unique<TAppServerProcess>();
        ASSERT_GT(server->Port(), 0);
        env = std::make_unique<TShellTestContext>();
        env->UseCacheDataServices();
        InstallProgramServices(env->context);
        SetInDevelopmentMode(true);
        WriteAutoLoginConfig(server->Host(), server->Port(), 1, QStringLiteral("admin"));
    }
    void StartMainWindow(bool maximised = false)
    {
        main = std::make_unique<TfrmMain>(env->context);
        ASSERT_TRUE(main->Created());
        if (maximised)
            main->showMaximized();
        else
            main->show();
        ASSERT_TRUE(RunUntil([&] { return main->Started() || env->terminations > 0; }));
        ASSERT_TRUE(main->Started());
    }
    void TearDown() override
    {
        for (const TSeenMessage &m : driver.Messages)
            ADD_FAILURE() << "unexpected message: " << m.title.toStdString();
        ClearRecordCountFunctions();
        main.reset();
        env.reset();
        server.reset();
    }

    TAppContext &ctx() { return env->context; }
    TfrmBaseMap *map(const QString &code) { return qobject_cast<TfrmBaseMap *>(ctx().Forms->FindFormByName(code)); }
    // The item control of the module's main item on the map.
    static QWidget *itemOf(TfrmBaseMap *m, const QString &code)
    {
        for (const MapItemRecordType &item : m->MapItemList)
            if (item.SerialNo > 0 && item.ModuleCode == code)
                return item.RelatedControl;
        return nullptr;
    }

    std::unique_ptr<TAppServerProcess> server;
    std::unique_ptr<TShellTestContext> env;
    std::unique_ptr<TfrmMain> main;
    // Closes (and records) any message box, so that a failure never waits for a user.
    TModalDriver driver;
};
