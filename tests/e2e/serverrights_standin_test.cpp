// The stand-in keeps the rights and the finance figures of the employee a client logged in as,
// over the real wire: Zhang Wei (demo employee 4: purchase and goods clerk, no delete right, no
// rights editor, no finance right) is refused a brand's deletion and a rights edit with the
// rights hint the client shows in its hint box, and reads the goods with their purchase prices
// empty; Wang (2) deletes, edits rights and reads goods 1's purchase price 18 (Goods.tsv).
// The client logs in as each employee with his demo password, as the log-in dialog does.
#include "tests/e2e/datamethods_rig.h"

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
