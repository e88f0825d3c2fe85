// The stand-in keeps the rights and the finance figures of the employee a client logged in as,
// over the real wire: Zhang Wei (demo employee 4: purchase and goods clerk, no delete right, no
// rights editor, no finance right) is refused a brand's deletion and a rights edit with the
// rights hint the client shows in its hint box, and reads the goods with their purchase prices
// empty; Wang (2) deletes, edits rights and reads goods 1's purchase price 18 (Goods.tsv).
// The client logs in as each employee with his demo password, as the log-in dialog does.
#include "metadata/moduledatasetroutines.h"
#include "server/planningcalls.h"
#include "server/supplychaincalls.h"
#include "tests/e2e/datamethods_rig.h"
#include "tests/support/sqlitefile.h"

#include <QRegularExpression>

using namespace DataMethodsRig;

namespace {

class ServerRightsOverTheWire : public ::testing::Test {
protected:
    void SetUp() override
    {
        client.Open();
        if (!client.context.UserDatabaseCode)
            GTEST_SKIP() << "the demo account set did not open";
        client.ui.boxes.clear();
    }
    // The client logs in as the employee: the server serves the connection as him from then on.
    void LogInAs(int employeeNo)
    {
        ASSERT_EQ(CallServerLogIn(client.context, employeeNo, DemoPassword(employeeNo)), QString());
        ASSERT_EQ(client.context.CurrentEmployeeNo, employeeNo);
    }

    TDemoClient client;
};

} // namespace

TEST_F(ServerRightsOverTheWire, AnEmployeeWithoutARightIsRefusedByTheServerAndSeesNoFigure)
{
    const int brands = client.ModuleNo(QStringLiteral("frmBrand"));
    const int moduleRights = client.ModuleNo(QStringLiteral("frmEmployeeModuleRight"));
    const int operationRights = client.ModuleNo(QStringLiteral("frmEmployeeModuleOperationRight"));
    const qint32 refused = client.Hint(QStringLiteral("RightHint_NoOperationRight"));
    const QString saleOrderRight =
        QStringLiteral("EmployeeNo=4 and ModuleNo=%1").arg(client.ModuleNo(QStringLiteral("frmSaleOrder")));
    // The rights editor's save of Zhang Wei's sales-order module right.
    const auto grant = [&] {
        TClientDataSet rights, operations;
        CallInterfaceGetModuleTableData(client.context, rights, moduleRights, saleOrderRight);
        CallInterfaceGetModuleTableData(client.context, operations, operationRights, QStringLiteral("0=1"));
        rights.SetLogChanges(true);
        rights.Edit();
        rights.FieldByName(QStringLiteral("EnabledFlag")).SetAsBoolean(true);
        rights.Post();
        return CallInterfaceApplyUpdatesPair(client.context, rights, moduleRights, 1, operations, operationRights, 1);
    };

    LogInAs(4);
    qint32 useModule = 0;
    QString used;
    EXPECT_EQ(CallInterfaceDeleteBaseData(client.context, brands, QStringLiteral("2"), useModule, used), refused);
    EXPECT_EQ(client.ui.Count(TCallBox::Hint), 1);
    EXPECT_EQ(client.Table(QStringLiteral("frmBrand"))->RecordCount(), 2);
    EXPECT_EQ(grant(), refused);
    EXPECT_EQ(Column(*client.Table(QStringLiteral("frmEmployeeModuleRight"), saleOrderRight), QStringLiteral("EnabledFlag")),
              QStringList{QStringLiteral("False")});
    const auto goods = client.Table(QStringLiteral("frmGoods"));
    EXPECT_EQ(goods->RecordCount(), 15);
    EXPECT_EQ(Column(*goods, QStringLiteral("PurchasePrice")), QStringList(15, QString()));

    LogInAs(2);
    client.ui.boxes.clear();
    EXPECT_EQ(grant(), 0);
    EXPECT_EQ(Column(*client.Table(QStringLiteral("frmEmployeeModuleRight"), saleOrderRight), QStringLiteral("EnabledFlag")),
              QStringList{QStringLiteral("True")});
    EXPECT_EQ(Column(*client.Table(QStringLiteral("frmGoods"), QStringLiteral("a.GoodsNo=1")),
                     QStringLiteral("PurchasePrice")),
              QStringList{QStringLiteral("18")});
    EXPECT_EQ(CallInterfaceDeleteBaseData(client.context, brands, QStringLiteral("2"), useModule, used) == refused,
              false);
}

// Only the administrator issues a partner's key, and only an employee with the MRP screen's
// module right executes MRP or reads its orders. Wang (2: every module, but no administrator) is
// refused the first and Zhang Wei (4: no MRP screen) the MRP execute and the screen's orders,
// each with the server's words in the client's error box; manufacture order 2406140001, the
// one the demo leaves unplanned (GoodsManufactureOrder.tsv), stays on offer. Zhao Qiang (7:
// manufacture, with the MRP screen) plans it: one result row per material of goods 10's bill
// of materials (materials 4, 7, 8, 9 and 10, GoodsComponent.tsv), and it is no longer offered.
// The administrator is issued supplier 3's key (32 hexadecimal digits).
TEST_F(ServerRightsOverTheWire, TheAdministratorsAndThePlannersWritesAreRefusedToOthersByTheServer)
{
    const int suppliers = client.ModuleNo(QStringLiteral("frmSupplier"));
    const auto refusedWith = [&](const QString &text) {
        const bool shown = client.ui.boxes.size() == 1 && client.ui.boxes[0].kind == TCallBox::Refused &&
                           client.ui.boxes[0].text.contains(text);
        client.ui.boxes.clear();
        return shown;
    };
    const auto unplanned = [&] {
        TPacketVariant packet;
        CallGetUnMrpGoodsManufactureOrder(client.context, packet);
        TClientDataSet rows;
        if (packet)
            rows.SetData(*packet);
        return Column(rows, QStringLiteral("OrderNo"));
    };
    const auto execute = [&] {
        TPacketVariant packet;
        CallInterfaceMrpCalculate(client.context, QStringLiteral("2406140001"), true, packet);
        TClientDataSet rows;
        if (packet)
            rows.SetData(*packet);
        return Column(rows, QStringLiteral("MaterialNo"));
    };

    LogInAs(2);
    EXPECT_EQ(CallInterfaceIssuePartnerKey(client.context, suppliers, 3), QString());
    EXPECT_TRUE(refusedWith(QStringLiteral("对不起，只有系统管理员可以发放对方密钥。")));

    LogInAs(4);
    EXPECT_EQ(execute(), QStringList());
    EXPECT_TRUE(refusedWith(QStringLiteral("模块【物料需求计划】:\r\n对不起，您没有该模块的访问权限。")));
    // Nor may he read the screen's orders.
    EXPECT_EQ(unplanned(), QStringList());
    EXPECT_TRUE(refusedWith(QStringLiteral("模块【物料需求计划】:\r\n对不起，您没有该模块的访问权限。")));

    LogInAs(7);
    // His refused execute planned nothing.
    EXPECT_EQ(unplanned(), QStringList{QStringLiteral("2406140001")});
    EXPECT_EQ(execute(), (QStringList{QStringLiteral("4"), QStringLiteral("7"), QStringLiteral("8"),
                                      QStringLiteral("9"), QStringLiteral("10")}));
    EXPECT_EQ(unplanned(), QStringList());

    LogInAs(1);
    const QString key = CallInterfaceIssuePartnerKey(client.context, suppliers, 3);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(key).hasMatch()) << key.toStdString();
    EXPECT_TRUE(client.ui.boxes.empty());
}

// After an upgrade registered a goods column the account set's table lacks (the demo's goods
// without "Specification"), the first to load the goods may be a clerk: Zhang Wei (4, no
// administrator) loads them as a screen does, the missing column is added for him without a
// box, and the goods read again carry it. A second load asks nothing more.
TEST_F(ServerRightsOverTheWire, AClerkLoadingATableMissingARegisteredColumnGetsItAddedWithoutABox)
{
    const int goods = client.ModuleNo(QStringLiteral("frmGoods"));
    ExecOnDatabaseFile(QDir(client.server.DataFolder())
                           .filePath(QStringLiteral("accountset-%1.sqlite").arg(client.context.UserDatabaseCode)),
                       QStringLiteral("alter table Goods drop column Specification"));
    LogInAs(4);
    client.ui.boxes.clear();
    auto rows = client.Table(QStringLiteral("frmGoods"));
    ASSERT_EQ(rows->FindField(QStringLiteral("Specification")), nullptr);
    EXPECT_TRUE(AddMissingModuleTableFields(client.md, client.context, *rows, goods, 1));
    EXPECT_TRUE(client.ui.boxes.empty()) << client.ui.boxes.front().text.toStdString();
    rows = client.Table(QStringLiteral("frmGoods"));
    EXPECT_NE(rows->FindField(QStringLiteral("Specification")), nullptr);
    EXPECT_EQ(rows->RecordCount(), 15);
    EXPECT_FALSE(AddMissingModuleTableFields(client.md, client.context, *rows, goods, 1));
    EXPECT_TRUE(client.ui.boxes.empty());
}
