#pragma once
// The order screen over the demo account set on the real stand-in, on a screen of a fixed
// width: the server clock stands in the demo orders' month, the whole start-up runs (its
// dialogs confirm themselves), then the test makes order screens by module code and shows
// them.
#include "basedata/basedataservices.h"
#include "foundation/widgets/messageroutines.h"
#include "metadata/core/moduleclass.h"
#include "orders/screen/baseorderform.h"
#include "orders/screen/orderservices.h"
#include "platform/widgets/button.h"
#include "platform/widgets/controlprops.h"
#include "platform/widgets/label.h"
#include "platform/widgets/panel.h"
#include "shell/mainwindow/mainwindow.h"
#include "shell/mainwindow/moduleformfactory.h"
#include "shell/mainwindow/moduleforms.h"
#include "shell/startup/cachedataservices.h"
#include "tests/platformwidgets/fixedscreen.h"
#include "tests/shell/shelltesting.h"
#include "tests/support/appserverprocess.h"

#include <QPointer>
#include <memory>
#include <gtest/gtest.h>

inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

// The stand-in's clock during the tests: on the demo day, after the seed's last edit stamps
// (18:00), so that what an audit or a save stamps is newer than anything the client's cache
// holds, and its next refresh brings it as it would for a user.
inline const QString OrderTestServerClock = QStringLiteral("2024-06-20 19:00:00");

template <int Width = 1366>
class TOrderScreenFixtureOf : public TFixedScreenOf<Width, 768>, public TWithApp, public ::testing::Test {
protected:
    void SetUp() override
    {
        server = std::make_unique<TAppServerProcess>(ServerArguments());
        ASSERT_GT(server->Port(), 0);
        server->Command(QStringLiteral("clock ") + OrderTestServerClock);
        env = std::make_unique<TShellTestContext>();
        env->UseCacheDataServices();
        InstallBaseDataServices(env->context);
        RegisterBaseDataScreens(*env->context.FormFactory);
        InstallOrderServices(env->context);
        RegisterOrderScreens(*env->context.FormFactory);
        SetInDevelopmentMode(false);
        WriteAutoLoginConfig(server->Host(), server->Port(), LogInEmployeeNo(), LogInPassword());
    }
    // Who logs in: the administrator unless a test says otherwise.
    virtual int LogInEmployeeNo() const { return 1; }
    virtual QString LogInPassword() const { return QStringLiteral("admin"); }
    void TearDown() override
    {
        for (QPointer<TfrmBaseOrder> &screen : screens)
            delete screen.data();
        screens.clear();
        SetInDevelopmentMode(true);
        main.reset();
        env.reset();
        server.reset();
    }
    // What the stand-in starts with besides its defaults (a grown demo, say).
    virtual QStringList ServerArguments() const { return {}; }
    void Start()
    {
        main = std::make_unique<TfrmMain>(env->context);
        ASSERT_TRUE(main->Created());
        main->show();
        ASSERT_TRUE(RunUntil([&] { return main->Started() || env->terminations > 0; }));
        ASSERT_TRUE(main->Started());
        SetInDevelopmentMode(false);
    }

    TAppContext &ctx() { return env->context; }
    TModuleClass &module(const QString &code) { return *ctx().Metadata.Modules.GetModuleByCode(code); }

    // An order screen of the module, made as the shell makes it (not shown yet).
    TfrmBaseOrder *Make(const QString &code)
    {
        TModuleForm *form = nullptr;
        EXPECT_TRUE(ctx().Forms->CreateModuleForm(form, code)) << code.toStdString();
        auto *screen = qobject_cast<TfrmBaseOrder *>(form);
        EXPECT_NE(screen, nullptr) << code.toStdString();
        if (screen) {
            screen->resize(Width, 700);
            screens << QPointer<TfrmBaseOrder>(screen);
        }
        return screen;
    }
    // Made and shown; the after-show step has run.
    TfrmBaseOrder *Show(const QString &code)
    {
        TfrmBaseOrder *screen = Make(code);
        if (screen)
            ShowAndSettle(screen);
        return screen;
    }
    void ShowAndSettle(QWidget *screen)
    {
        bool settled = false;
        screen->show();
        QTimer::singleShot(2 * TfrmBase::AfterFormShowDelayMs, screen, [&settled] { settled = true; });
        EXPECT_TRUE(RunUntil([&] { return settled; }));
    }

    std::unique_ptr<TAppServerProcess> server;
    std::unique_ptr<TShellTestContext> env;
    std::unique_ptr<TfrmMain> main;
    QList<QPointer<TfrmBaseOrder>> screens;
    // Closes (and records) any message box, so that a failure never waits for a user.
    TModalDriver driver;
};
using TOrderScreenFixture = TOrderScreenFixtureOf<1366>;
