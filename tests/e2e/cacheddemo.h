#pragma once
// The demo account set opened by the client over the real stand-in, with the base-data cache
// over the real wrappers, for the tests that read module data as the screens do.
#include "metadata/cache/basedatacache.h"
#include "metadata/cache/servercacheserver.h"
#include "platform/rpc/rpcerrors.h"
#include "tests/e2e/datamethods_rig.h"

#include <gtest/gtest.h>

namespace DataMethodsRig {

class TCollectingUi final : public TCacheUi {
public:
    void ShowErrorMessage(const QString &t) override { shown << t; }
    void ShowSystemError(const QString &t) override { shown << t; }
    void ShowAutoCloseMessage(const QString &t) override { shown << t; }
    void ShowHint(const QString &t) override { shown << t; }
    void ShowPlainMessage(const QString &t) override { shown << t; }
    void ProgressStart(const QString &, int) override {}
    void ProgressStep(const QString &) override {}
    void ProgressEnd() override {}
    QStringList shown;
};

// The demo account set opened by the client, with a cache over the real wrappers.
struct TCachedDemo {
    TDemoClient client;
    TCollectingUi ui;
    std::unique_ptr<TServerCacheServer> server;
    std::unique_ptr<TBaseDataCache> cache;

    // Opens the account set and the cache; a stand-in that does not offer the synchronisation
    // method is a failure, never a reason to skip: these tests are the only end-to-end guard
    // of the rights regression.
    void Open()
    {
        client.Open();
        if (::testing::Test::HasFatalFailure())
            return;
        try {
            qint32 version = ClientVersionNo, index = 2;
            client.Proxy().InterfaceSyncModuleTable(version, client.context.UserDatabaseCode,
                                                    client.ModuleNo(QStringLiteral("frmCustomer")),
                                                    QStringLiteral("19700101 00:00:00"), index);
        } catch (const EAppError &e) {
            FAIL() << "the stand-in refused the synchronisation of a module table: "
                   << e.message().toStdString();
        }
        server = std::make_unique<TServerCacheServer>(client.context, client.systemData.get());
        cache = std::make_unique<TBaseDataCache>(client.md, *server, &ui);
        cache->InitBaseDataCache();
    }
    int32_t No(const char *code) const { return client.ModuleNo(QString::fromUtf8(code)); }
    const TModuleClass &Module(const char *code) const { return client.Module(QString::fromUtf8(code)); }
};

#define OPEN_OR_FAIL(demo)                                                                                   \
    (demo).Open();                                                                                           \
    ASSERT_FALSE(::testing::Test::HasFatalFailure())

} // namespace DataMethodsRig
