// The stand-in's answer to the OCR access-token request: the token it was started with,
// to clients of an account set it holds only, each request counted.
#include "appserver/appservermethods.h"
#include "platform/rpc/rpcerrors.h"

#include <QTemporaryDir>

namespace {

struct TTokenRig {
    explicit TTokenRig(const QString &token)
    {
        config.dataFolder = dir.path();
        config.ocrAccessToken = token;
        methods = std::make_unique<TAppServerMethods>(config);
        const auto demo = methods->Registry().FindByName(methods->DemoAccountSetName());
        EXPECT_TRUE(demo.has_value());
        demoCode = demo ? demo->code : 0;
    }
    QTemporaryDir dir;
    TAppServerConfig config;
    std::unique_ptr<TAppServerMethods> methods;
    qint64 demoCode = 0;
    qint32 version = 653;
};

} // namespace

TEST(OcrAccessToken, AnswersItsTokenToAnAccountSetsClientAndCountsEachRequest)
{
    TTokenRig rig(QStringLiteral("24.token"));
    EXPECT_EQ(rig.methods->OcrTokenCalls(), 0);
    EXPECT_EQ(rig.methods->ServerGetBaiduApiAccessToken(rig.version, rig.demoCode), QStringLiteral("24.token"));
    EXPECT_EQ(rig.methods->ServerGetBaiduApiAccessToken(rig.version, rig.demoCode), QStringLiteral("24.token"));
    EXPECT_EQ(rig.methods->OcrTokenCalls(), 2);
    // A code no account set has gets no token and is not counted.
    EXPECT_THROW(rig.methods->ServerGetBaiduApiAccessToken(rig.version, rig.demoCode + 1), EServerError);
    EXPECT_EQ(rig.methods->OcrTokenCalls(), 2);
}

TEST(OcrAccessToken, AServerWithoutATokenAnswersEmptyText)
{
    TTokenRig rig{QString()};
    EXPECT_EQ(rig.methods->ServerGetBaiduApiAccessToken(rig.version, rig.demoCode), QString());
    EXPECT_EQ(rig.methods->OcrTokenCalls(), 1);
}
