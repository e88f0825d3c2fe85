#pragma once
// The base-data list screen over the demo account set on the real stand-in, on a screen of
// a fixed width: the whole start-up runs (its dialogs confirm themselves), then the test
// makes list screens by module code and shows them. Later screens (edit screens, the order
// screen) can be made to count as built, and the list's seams are reset after each test.
#include "basedata/basedatalistform.h"
#include "basedata/basedatalistseams.h"
#include "basedata/basedataservices.h"
#include "foundation/recentlog.h"
#include "foundation/widgets/messageroutines.h"
#include "metadata/core/moduleclass.h"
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
#include <vector>
#include <gtest/gtest.h>

inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

template <int Width> class TBaseDataListFixture : public TFixedScreenOf<Width, 768>, public TWithApp, public ::testing::Test {
protected:
    void SetUp() override
    {
        server = std::make_unique<TAppServerProcess>();
        ASSERT_GT(server->Port(), 0);
        env = std::make_unique<TShellTestContext>();
        env->UseCacheDataServices();
        InstallBaseDataServices(env->context);
        RegisterBaseDataListScreens(*env->context.FormFactory);
        SetInDevelopmentMode(true);
        WriteAutoLoginConfig(server->Host(), server->Port(), 1, QStringLiteral("admin"));
    }
    void TearDown() override
    {
        for (QPointer<TfrmBaseData> &list : lists)
            delete list.data();
        lists.clear();
        BaseDataListSeams() = TBaseDataListSeams();
        SetInDevelopmentMode(true);
        main.reset();
        env.reset();
        server.reset();
    }

    // The edit screens and the order screen count as built (they are placeholders that say
    // so); made before the start-up registers the real placeholders.
    void WithLaterScreens()
    {
        for (const char *name : {"TfrmBaseDataEdit", "TfrmGoodsEdit", "TfrmBaseOrder"})
            env->context.FormFactory->RegisterClass(QLatin1String(name), PlaceholderScreenCreator(), {});
    }
    void Start()
    {
        main = std::make_unique<TfrmMain>(env->context);
        ASSERT_TRUE(main->Created());
        main->show();
        ASSERT_TRUE(RunUntil([&] { return main->Started() || env->terminations > 0; }));
        ASSERT_TRUE(main->Started());
        // The start-up decides the mode from the computer; the tests choose it.
        SetInDevelopmentMode(true);
    }

    TAppContext &ctx() { return env->context; }
    TModuleClass &module(const QString &code) { return *ctx().Metadata.Modules.GetModuleByCode(code); }

    // A list screen of the module, made as the shell makes it (not shown yet).
    TfrmBaseData *Make(const QString &code)
    {
        TModuleForm *form = nullptr;
        EXPECT_TRUE(ctx().Forms->CreateModuleForm(form, code)) << code.toStdString();
        auto *list = qobject_cast<TfrmBaseData *>(form);
        EXPECT_NE(list, nullptr) << code.toStdString();
        if (list) {
            list->resize(Width, 600);
            lists << QPointer<TfrmBaseData>(list);
        }
        return list;
    }
    // Made and shown; the after-show step has run.
    TfrmBaseData *Show(const QString &code)
    {
        TfrmBaseData *list = Make(code);
        if (list)
            ShowAndSettle(list);
        return list;
    }
    // Made in select mode, as the picker makes it, and shown.
    TfrmBaseData *ShowSelecting(const QString &code, bool select = true, bool multiSelect = false)
    {
        TfrmBaseData *list = Make(code);
        if (!list)
            return nullptr;
        list->CanSelect = select;
        list->CanMultiSelect = multiSelect;
        ShowAndSettle(list);
        return list;
    }
    void ShowAndSettle(TfrmBaseData *list)
    {
        bool settled = false;
        list->show();
        QTimer::singleShot(2 * TfrmBase::AfterFormShowDelayMs, list, [&settled] { settled = true; });
        EXPECT_TRUE(RunUntil([&] { return settled; }));
    }

    // "field=caption" of the operating bar's known buttons that are not hidden, left to right.
    static QStringList BarButtons(TfrmBaseData *list)
    {
        const std::pair<const char *, TButton *> named[] = {
            {"btnAdd", list->btnAdd},
            {"btnEdit", list->btnEdit},
            {"btnDelete", list->btnDelete},
            {"btnImport", list->btnImport},
            {"btnExport", list->btnExport},
            {"btnPrint", list->btnPrint},
            {"btnStructure", list->btnStructure},
            {"btnAddSalePlanOrder", list->btnAddSalePlanOrder},
            {"btnExit", list->btnExit},
            {"btnColorSizeGroup", list->btnColorSizeGroup},
            {"btnfrmInitializeAccountAmountOrder", list->btnfrmInitializeAccountAmountOrder},
        };
        std::vector<std::pair<int, QString>> shown;
        for (const auto &[name, button] : named)
            if (button && !button->isHidden())
                shown.push_back({button->x(), QLatin1String(name) + u'=' + button->text()});
        std::stable_sort(shown.begin(), shown.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
        QStringList out;
        for (const auto &s : shown)
            out << s.second;
        return out;
    }

    std::unique_ptr<TAppServerProcess> server;
    std::unique_ptr<TShellTestContext> env;
    std::unique_ptr<TfrmMain> main;
    QList<QPointer<TfrmBaseData>> lists;
    // Closes (and records) any message box, so that a failure never waits for a user.
    TModalDriver driver;
};
