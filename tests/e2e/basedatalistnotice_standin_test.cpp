// The base-data list screen on a stand-in grown to more SKUs than a list loads unnoticed:
// its search puts the progress window up before it asks the server anything and takes it
// down only with the rows in the list, on the first opening and on "搜索"; a small list's
// search shows no window.
#include "basedata/basedatalistform.h"
#include "foundation/progresswindow.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/recordset.h"
#include "platform/widgets/button.h"
#include "tests/e2e/demomainwindow.h"

#include <QApplication>

#include <vector>

namespace {

// What the pooled progress windows went through during one search.
struct TWindowLog {
    struct TEntry {
        bool shown = false;        // a show (else a close)
        qint64 serverCalls = 0;    // calls the stand-in had executed by then
        int listRows = -1;         // rows in the list by then (-1: not open)
    };
    std::vector<TEntry> entries;
    std::function<qint64()> calls;
    std::function<int()> rows;
    void Add(bool shown) { entries.push_back({shown, calls(), rows()}); }
};

class TLoggingProgressWindow final : public TNullProgressWindow {
public:
    explicit TLoggingProgressWindow(TWindowLog &log) : m_log(log) {}
    void ShowWindow() override
    {
        TNullProgressWindow::ShowWindow();
        m_log.Add(true);
    }
    void CloseWindow() override
    {
        if (Visible())
            m_log.Add(false);
        TNullProgressWindow::CloseWindow();
    }

private:
    TWindowLog &m_log;
};

class BaseDataListNoticeE2E : public TDemoMainWindowE2E {
protected:
    void SetUp() override
    {
        // 12,000 SKUs more than the demo, a few to each added goods item.
        server = std::make_unique<TAppServerProcess>(
            QStringList{QStringLiteral("--scale"), QStringLiteral("goods=3000,skus=12000")});
        ASSERT_GT(server->Port(), 0);
        env = std::make_unique<TShellTestContext>();
        env->UseCacheDataServices();
        InstallProgramServices(env->context);
        SetInDevelopmentMode(true);
        WriteAutoLoginConfig(server->Host(), server->Port(), 1, QStringLiteral("admin"));
        FreeProgressBarPool();
        SetProgressWindowFactory([this] { return std::make_unique<TLoggingProgressWindow>(log); });
        log.calls = [this] { return server->ExecutedCalls(); };
        log.rows = [this] { return rowsOf(watched); };
    }
    void TearDown() override
    {
        TDemoMainWindowE2E::TearDown();
        SetProgressWindowFactory({});
        FreeProgressBarPool();
    }

    // The rows in the list of the module's screen, also while the screen is being built;
    // -1 while it has none open.
    static int rowsOf(const QString &code)
    {
        for (QWidget *widget : QApplication::allWidgets())
            if (auto *form = qobject_cast<TfrmBaseData *>(widget); form && form->objectName() == code)
                return form->dtsBaseData && form->dtsBaseData->Active() ? form->dtsBaseData->RecordCount() : -1;
        return -1;
    }
    // Opens the module's list screen, the log watching its rows.
    TfrmBaseData *open(const QString &code)
    {
        watched = code;
        const TModuleClass *module = ctx().Metadata.Modules.GetModuleByCode(code);
        if (!module)
            return nullptr;
        TModuleForm *form = nullptr;
        if (!ctx().Forms->OpenModule(*module, QString(), &form))
            return nullptr;
        list = qobject_cast<TfrmBaseData *>(form);
        if (list)
            RunUntil([&] { return list->dtsBaseData && list->dtsBaseData->Active(); });
        return list;
    }
    TWindowLog log;
    QString watched;
    TfrmBaseData *list = nullptr;
};

// The log of one search: a window goes up first and the last one goes with all the rows in.
void ExpectNoticeAroundTheSearch(const TWindowLog &log, int rows)
{
    ASSERT_FALSE(log.entries.empty()) << "no progress window";
    EXPECT_TRUE(log.entries.front().shown);
    EXPECT_FALSE(log.entries.back().shown);
    EXPECT_EQ(log.entries.back().listRows, rows) << "the window went before the rows were in";
}

} // namespace

TEST_F(BaseDataListNoticeE2E, ALargeListShowsTheProgressWindowFromTheStartOfItsSearchToItsRows)
{
    StartMainWindow(true);
    const TModuleClass *skuModule = ctx().Metadata.Modules.GetModuleByCode(QStringLiteral("frmGoodsSKU"));
    ASSERT_NE(skuModule, nullptr);

    // The first opening: the screen is built with its rows before it shows.
    log.entries.clear();
    TfrmBaseData *skus = open(QStringLiteral("frmGoodsSKU"));
    ASSERT_NE(skus, nullptr);
    const int rows = skus->dtsBaseData->RecordCount();
    ASSERT_GT(rows, 12000);
    ExpectNoticeAroundTheSearch(log, rows);
    EXPECT_EQ(log.entries.front().listRows, -1) << "the window came only with the rows";

    // "搜索" on the open list: the window is up before the search asks the server for the
    // changes since the last one.
    log.entries.clear();
    const qint64 before = server->ExecutedCalls();
    ASSERT_NE(skus->btnSearch, nullptr);
    skus->btnSearch->click();
    ASSERT_GT(server->ExecutedCalls(), before) << "the search asked the server nothing";
    ExpectNoticeAroundTheSearch(log, rows);
    EXPECT_EQ(log.entries.front().serverCalls, before) << "the window came only after the server's answer";
}

TEST_F(BaseDataListNoticeE2E, ASmallListsSearchShowsNoWindow)
{
    StartMainWindow(true);
    TfrmBaseData *customers = open(QStringLiteral("frmCustomer"));
    ASSERT_NE(customers, nullptr);
    ASSERT_GT(customers->dtsBaseData->RecordCount(), 0);
    log.entries.clear();
    customers->btnSearch->click();
    EXPECT_TRUE(log.entries.empty());
}
