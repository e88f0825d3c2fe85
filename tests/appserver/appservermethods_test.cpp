// The stand-in's answers, called as the dispatcher calls them: account sets, employee
// passwords, system tables by index with their counter, refusals and the version it
// writes back.
#include "appserver/appservermethods.h"
#include "foundation/packing.h"
#include "platform/rpc/rpcerrors.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

struct TServerRig {
    QTemporaryDir dir;
    TAppServerConfig config;
    std::unique_ptr<TAppServerMethods> methods;
    qint32 version = 653;

    explicit TServerRig(bool allowCreate = true)
    {
        config.dataFolder = dir.path();
        config.allowClientCreate = allowCreate;
        methods = std::make_unique<TAppServerMethods>(config);
    }

    QString Create(const QString &name, const QString &password)
    {
        return methods->ServerCreateUserDatabase(version, name, password, "公司", "tel", "web", true, false, true);
    }

    std::optional<qint64> Open(const QString &name, const QString &password)
    {
        qint64 code = 0, key = 0;
        QString user;
        bool color = false, size = false, shelf = false;
        if (!methods->ServerCheckDatabase(version, name, password, code, key, user, color, size, shelf).isEmpty())
            return std::nullopt;
        return code;
    }
};

} // namespace

TEST(AppServerMethods, AccountSetsAndEmployeePasswords)
{
    TServerRig rig;
    EXPECT_EQ(rig.Create("Acme", "pw"), QString());
    const auto code = rig.Open("acme", "pw");
    ASSERT_TRUE(code.has_value());
    EXPECT_FALSE(rig.Open("acme", "PW").has_value());
    EXPECT_EQ(rig.methods->Registry().FindByCode(*code)->userName, QStringLiteral("公司"));

    struct Case {
        int employee;
        QString old;
        QString next;
        bool ok;
    } cases[] = {
        {1, "", "a", true}, {1, "", "b", false}, {1, "a", "b", true}, {2, "", "x", false}, {1, "b", "", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.next.toStdString());
        EXPECT_EQ(rig.methods->InterfaceEmployeeModifyPassword(rig.version, *code, c.employee, c.old, c.next), c.ok);
    }
    EXPECT_THROW(rig.methods->InterfaceEmployeeModifyPassword(rig.version, *code + 1, 1, "", "x"), EServerError);
}

TEST(AppServerMethods, ClientCreationCanBeSwitchedOff)
{
    TServerRig rig(false);
    EXPECT_FALSE(rig.methods->Interface_UserDatabase_IsAllowClientCreate(rig.version));
    EXPECT_FALSE(rig.Create("acme", "pw").isEmpty());
    EXPECT_FALSE(rig.Open("acme", "pw").has_value());
}

TEST(AppServerMethods, SystemTablesTravelOnlyToClientsWithAnotherCounter)
{
    TServerRig rig;
    const qint32 current = rig.methods->InterfaceGetSystemDataEditCount(rig.version);
    EXPECT_EQ(current, 1);
    qint32 counter = 0;
    const TRpcPacket packed = rig.methods->InterfaceGetSystemDataByIndex(rig.version, 0, counter);
    EXPECT_EQ(counter, current);
    ASSERT_TRUE(packed.has_value());
    EXPECT_EQ(uint8_t((*packed)[4]), 0x78);
    EXPECT_EQ(uint8_t((*packed)[5]), 0x01) << "packed at a fast level";
    EXPECT_EQ(DecompressVariantData(packed), rig.methods->SystemData().PacketByIndex(0));

    EXPECT_FALSE(rig.methods->InterfaceGetSystemDataByIndex(rig.version, 0, counter).has_value());
    counter = 99;
    EXPECT_FALSE(rig.methods->InterfaceGetSystemDataByIndex(rig.version, 1000, counter).has_value());
    EXPECT_EQ(counter, current);
}

TEST(AppServerMethods, WritesItsVersionBackAndRefusesWhatTheClientNeverCalls)
{
    TServerRig rig;
    rig.methods->SetVersionNo(654);
    std::vector<TRpcValue> values{qint32(653)};
    const auto result = rig.methods->Invoke(*FindServerMethod(u"InterfaceGetSystemDataEditCount"), values);
    EXPECT_EQ(std::get<qint32>(values[0]), 654);
    EXPECT_EQ(std::get<qint32>(*result), 1);

    for (const char *name : {"ServerAccessApplyUpdate", "InterfaceJson", "ClothingMallInterface", "BrenvikInterface",
                             "ProductMadeInGermanyInterface", "InterfaceGetBaiduApi_AppId_SecretKey"}) {
        SCOPED_TRACE(name);
        const TRpcMethod &method = *FindServerMethod(QString::fromLatin1(name));
        std::vector<TRpcValue> params;
        for (const TRpcParam &p : method.params)
            params.push_back(RpcDefaultValue(p.type));
        EXPECT_THROW(rig.methods->Invoke(method, params), EServerError);
    }
}

TEST(AppServerMethods, DownloadLinksEncodeTheClientsText)
{
    TServerRig rig;
    EXPECT_EQ(rig.methods->GetApplicationTypeExeZipDownloadLink("Zeta"), QString()) << "no base configured";
    rig.config.exeZipDownloadBase = QStringLiteral("https://h/z");
    TAppServerMethods methods(rig.config);
    EXPECT_EQ(methods.GetApplicationTypeExeZipDownloadLink("a/b?c#d e"), QStringLiteral("https://h/z/a%2Fb%3Fc%23d%20e.zip"));
    EXPECT_EQ(methods.GetApplicationTypeExeZipDownloadLink(""), QString());
}
