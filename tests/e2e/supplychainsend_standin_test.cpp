// Sending audited orders to a partner company, with two stand-ins over real sockets: the demo
// company's own server and the partner's (started on the partner overlay, account set
// "partner"). The demo's supplier S003 is pointed at the partner through the client's own
// base-data save, as a user would fill in the supplier's record.
//
// Cases: auditing a purchase order for that supplier puts its counterpart on the partner
// without the rows of quantity 0, keeps the partner's number on the own order, empties its
// GUID and confirms once; an unaudit and a new audit send the number, confirm nothing more
// and leave one partner order. A partner that is down gives the connection box and the retry
// question, a "no" ends the send, and the next own call reaches the own server. A port of -1
// and an empty code are named in the hint, one line each, and stop the audit before anything
// is sent; an unknown code gives the identity error. Also: a partner that refuses (it has
// audited its order) is asked again while the user says "yes"; a goods sales order reaches the
// partner as goods; the own server lost on the way back ends the send in an error box; a
// partner that does not ask for its orders gets none. Pictures: the hint and the message that
// closes itself after a second.
#include "basedata/basedataeditform.h"
#include "basedata/basedatalauncher.h"
#include "foundation/widgets/messagedialog.h"
#include "metadata/core/moduleclass.h"
#include "orders/exchange/supplychainsend.h"
#include "platform/rpc/partnerlinktext.h"
#include "server/servercallcontext.h"
#include "server/supplychaincalls.h"
#include "shell/appcontext.h"
#include "tests/orders/ordereditingtesting.h"
#include "tests/platformwidgets/screenshottesting.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <deque>

namespace {

const QString PurchasePlanOrder = QStringLiteral("frmPurchasePlanOrder");
// An unaudited purchase order of the demo (eight rows of 15), given to supplier S003 here.
const QString OrderNo = QStringLiteral("2406190001");
const QString PartnerSupplierKey = QStringLiteral("3");
const QString PartnerName = QStringLiteral("广州白马服装批发商行");
const QString PortCaption = QStringLiteral("对方服务器端口");
const QString MyCodeCaption = QStringLiteral("本公司在对方系统中的编号");
const QString DemoCodeOnPartner = QStringLiteral("KH0371");
// The key the partner issued for its customer record of the demo (KH0371), which the demo's
// supplier record S003 holds; and the one for its supplier record of the demo (S015).
const QString KeyForCustomerLink = QStringLiteral("4f1c9a2e7b3d58c06e91a4b7d2c35f80");
const QString KeyForSupplierLink = QStringLiteral("b83e5d17c0a94f26e1d7538a9c4b06f2");
const QString KeyRefusal = QStringLiteral("needs the key it issued for this link");

class SupplyChainSendE2E : public TOrderEditingFixture {
protected:
    void SetUp() override
    {
        TOrderEditingFixture::SetUp();
        if (HasFatalFailure())
            return;
        partner = std::make_unique<TAppServerProcess>(
            QStringList{QStringLiteral("--seed-overlay"),
                        QString::fromLocal8Bit(qgetenv("TESMORA_SOURCE_DIR")) + QStringLiteral("/appserver/seed/partner")});
        ASSERT_GT(partner->Port(), 0);
        partner->Command(QStringLiteral("clock ") + OrderTestServerClock);
        // Every box is recorded with its lines as the program writes them (CR LF); questions
        // take the next answer given (none left: "no").
        driver.On([this](QWidget *w) {
            auto *d = qobject_cast<TfrmMessageDialog *>(w);
            if (!d) {
                // An edit screen whose own save was refused is closed (its box was recorded).
                auto *dialog = qobject_cast<QDialog *>(w);
                if (!dialog || !editRefused || !dialog->findChild<TfrmBaseDataEdit *>())
                    return false;
                editRefused = false;
                dialog->reject();
                return true;
            }
            for (QWidget *top : QApplication::topLevelWidgets())
                if (top != d && top->isVisible() && qobject_cast<QDialog *>(top) &&
                    top->findChild<TfrmBaseDataEdit *>())
                    editRefused = true;
            const QString title = d->txtTitle->toPlainText().replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
            boxes.push_back({d->DialogType, title});
            if (!pictureName.isEmpty() && title.startsWith(pictureOf)) {
                SaveScreenshot(d, pictureName);
                pictureName.clear();
            }
            const bool yes = d->DialogType == DialogTypeAsk && !answers.empty() && answers.front();
            if (d->DialogType == DialogTypeAsk && !answers.empty())
                answers.pop_front();
            if (yes)
                d->btnOKClick();
            if (d->isVisible())
                d->reject();
            return true;
        });
        // The open orders' approvals are through, so that they can be audited.
        Exec(QStringLiteral("update OrderAuditProcedure set AuditFlag=1 where OrderNo in (%1, 2406180001)").arg(OrderNo));
        // The order belongs to the partner supplier; two of its rows hold nothing.
        Exec(QStringLiteral("update PurchasePlanOrder set SupplierNo=%1, WarehouseNo=1 where OrderNo=%2")
                 .arg(PartnerSupplierKey, OrderNo));
        Exec(QStringLiteral("update PurchasePlanOrderDetail set Quantity=0, Amount=0, UnFinishQuantity=0"
                            " where OrderNo=%1 and SerialNo in (3, 7)")
                 .arg(OrderNo));
    }
    void TearDown() override
    {
        TOrderEditingFixture::TearDown();
        partner.reset();
    }

    // The supplier's record saved through the client's launcher with the given values.
    void SaveSupplier(const QStringList &values)
    {
        QString key = PartnerSupplierKey;
        QString error;
        ASSERT_TRUE(EditBaseDataRecordByModule(ctx(), module(QStringLiteral("frmSupplier")).ModuleNo, key, values,
                                               true, error));
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        EXPECT_EQ(key, PartnerSupplierKey);
    }
    // The supplier points at the partner's server, knows the demo's code there and wants its
    // orders sent.
    void PointSupplierAtPartner(const QString &myCode = DemoCodeOnPartner)
    {
        SaveSupplier({QStringLiteral("UserIp=") + partner->Host(),
                      QStringLiteral("UserPortNo=") + QString::number(partner->Port()),
                      QStringLiteral("UserDatabaseName=partner"), QStringLiteral("MyCodeInForeignSystem=") + myCode,
                      QStringLiteral("SendOrderInfoAfterAudited=1")});
        ASSERT_EQ(Query(QStringLiteral("select UserPortNo from Supplier where SupplierNo=3")),
                  QString::number(partner->Port()));
    }

    TfrmBaseOrder *ShowOrder()
    {
        TfrmBaseOrder *screen = Show(PurchasePlanOrder);
        if (!screen)
            return nullptr;
        screen->SwitchPageAndOpenOrderNo(OrderNo);
        EXPECT_EQ(Master(*screen, QStringLiteral("OrderNo")), OrderNo);
        return screen;
    }

    QString PartnerDatabaseFile() const
    {
        const QFileInfoList files = QDir(partner->DataFolder())
                                        .entryInfoList({QStringLiteral("accountset-*.sqlite")}, QDir::Files, QDir::Name);
        return files.isEmpty() ? QString() : files.front().filePath();
    }
    QString PartnerQuery(const QString &sql) { return QueryOnDatabaseFile(PartnerDatabaseFile(), sql); }
    QStringList PartnerColumn(const QString &sql) { return QueryColumnOnDatabaseFile(PartnerDatabaseFile(), sql); }
    // The partner's orders received from this order.
    QStringList PartnerOrders()
    {
        return PartnerColumn(
            QStringLiteral("select OrderNo from CustomerPurchasePlanOrder where ForeignOrderNo=%1 order by OrderNo")
                .arg(OrderNo));
    }

    QString SentMessage(const QString &partnerOrderNo)
    {
        return QStringLiteral("已经发送单据信息给对方。\r\n") + module(QStringLiteral("frmSupplier")).ModuleName +
               QStringLiteral("：【") + PartnerName + QStringLiteral("】\r\n\r\n对方可以在供应链管理中看到您发送的单据信息。\r\n【") +
               module(QStringLiteral("frmCustomerPurchasePlanOrder")).ModuleName + QStringLiteral("】：") + partnerOrderNo;
    }
    QStringList Titles() const
    {
        QStringList titles;
        for (const TSeenMessage &m : boxes)
            titles << m.title;
        return titles;
    }
    // The program's next call of its own: the order read again from the own server.
    void ExpectOwnServerAnswers(TfrmBaseOrder &screen)
    {
        EXPECT_EQ(ctx().Call.ServerConnection.HostName(), server->Host());
        EXPECT_EQ(ctx().Call.ServerConnection.Port(), server->Port());
        const qint64 calls = server->ExecutedCalls();
        Exec(QStringLiteral("update PurchasePlanOrder set DeliveryAddress='重读' where OrderNo=%1").arg(OrderNo));
        screen.ReloadOrder();
        EXPECT_EQ(Master(screen, QStringLiteral("DeliveryAddress")), QStringLiteral("重读"));
        EXPECT_GT(server->ExecutedCalls(), calls);
    }

    std::unique_ptr<TAppServerProcess> partner;
    std::vector<TSeenMessage> boxes;
    std::deque<bool> answers;
    QString pictureName;
    QString pictureOf;
    bool editRefused = false;
};

} // namespace

// The first audit sends the order; the partner's number comes back onto the own order, the
// GUID goes, and the partner hears the confirmation once. The unaudit and the next audit send
// the number: the same partner order is updated, nothing is confirmed again.
TEST_F(SupplyChainSendE2E, AnAuditedOrderLandsOnThePartnerOnceAndKeepsThePartnersNumber)
{
    PointSupplierAtPartner();
    ASSERT_FALSE(PartnerDatabaseFile().isEmpty());
    ASSERT_TRUE(PartnerOrders().isEmpty());
    TfrmBaseOrder *screen = ShowOrder();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(ShownAndEnabled(screen->btnAudit));
    pictureName = QStringLiteral("partner_sent");
    pictureOf = QStringLiteral("已经发送单据信息给对方。");

    screen->btnAuditClick();

    EXPECT_EQ(Query(QStringLiteral("select AuditFlag from PurchasePlanOrder where OrderNo=%1").arg(OrderNo)),
              QStringLiteral("1"));
    const QStringList received = PartnerOrders();
    ASSERT_EQ(received.size(), 1) << Titles().join(u'\n').toStdString();
    const QString partnerOrderNo = received.front();
    EXPECT_EQ(Titles(), QStringList{SentMessage(partnerOrderNo)});
    EXPECT_TRUE(pictureName.isEmpty()) << "the picture of the sent message was not taken";
    // The partner knows the order as the demo company's (its customer KH0371), audited here,
    // with the six rows that hold something.
    EXPECT_EQ(PartnerQuery(QStringLiteral("select c.CustomerCode from CustomerPurchasePlanOrder o join Customer c"
                                          " on c.CustomerNo=o.CustomerNo where o.OrderNo=%1")
                               .arg(partnerOrderNo)),
              DemoCodeOnPartner);
    EXPECT_EQ(PartnerQuery(QStringLiteral("select ForeignAuditFlag from CustomerPurchasePlanOrder where OrderNo=%1")
                               .arg(partnerOrderNo)),
              QStringLiteral("1"));
    EXPECT_EQ(PartnerColumn(QStringLiteral("select Quantity from CustomerPurchasePlanOrderDetail where OrderNo=%1")
                                .arg(partnerOrderNo)),
              QStringList(6, QStringLiteral("15")));
    // Own side: the partner's number stored, the GUID emptied.
    EXPECT_EQ(Query(QStringLiteral("select ForeignOrderNo from PurchasePlanOrder where OrderNo=%1").arg(OrderNo)),
              partnerOrderNo);
    EXPECT_EQ(Query(QStringLiteral("select coalesce(GUID, '') from PurchasePlanOrder where OrderNo=%1").arg(OrderNo)),
              QString());
    // The first send named the order by the GUID the own server made for it.
    EXPECT_FALSE(PartnerQuery(QStringLiteral("select GUID from ServerSupplyChainReceipt where OrderNo=%1")
                                  .arg(partnerOrderNo))
                     .isEmpty());
    const QString confirmations =
        QStringLiteral("select ConfirmCount from ServerSupplyChainReceipt where OrderNo=%1").arg(partnerOrderNo);
    EXPECT_EQ(PartnerQuery(confirmations), QStringLiteral("1"));
    ExpectOwnServerAnswers(*screen);

    boxes.clear();
    ASSERT_TRUE(ShownAndEnabled(screen->btnUnaudit));
    screen->btnUnauditClick();
    EXPECT_EQ(Query(QStringLiteral("select AuditFlag from PurchasePlanOrder where OrderNo=%1").arg(OrderNo)),
              QStringLiteral("0"));
    EXPECT_EQ(PartnerQuery(QStringLiteral("select ForeignAuditFlag from CustomerPurchasePlanOrder where OrderNo=%1")
                               .arg(partnerOrderNo)),
              QStringLiteral("0"));
    ASSERT_TRUE(ShownAndEnabled(screen->btnAudit));
    screen->btnAuditClick();

    EXPECT_EQ(Titles(), QStringList(2, SentMessage(partnerOrderNo)));
    EXPECT_EQ(PartnerOrders(), QStringList{partnerOrderNo});
    EXPECT_EQ(PartnerQuery(QStringLiteral("select ForeignAuditFlag from CustomerPurchasePlanOrder where OrderNo=%1")
                               .arg(partnerOrderNo)),
              QStringLiteral("1"));
    EXPECT_EQ(PartnerQuery(confirmations), QStringLiteral("1"));
    EXPECT_EQ(Query(QStringLiteral("select ForeignOrderNo from PurchasePlanOrder where OrderNo=%1").arg(OrderNo)),
              partnerOrderNo);
}

// A partner that does not answer: the connection box and the retry question, asked again after
// a "yes"; the "no" ends the send with false, and the program's next call reaches its own
// server. The order stays audited here and nothing is stored of a partner number.
TEST_F(SupplyChainSendE2E, APartnerThatIsDownAsksToRetryAndTheOwnServerAnswersAfterwards)
{
    PointSupplierAtPartner();
    const int partnerPort = partner->Port();
    TfrmBaseOrder *screen = ShowOrder();
    ASSERT_NE(screen, nullptr);
    partner->Kill();
    const QString question = QStringLiteral("发送单据信息给【") + PartnerName +
                             QStringLiteral("】，\r\n出现错误。\r\n\r\n\r\n无法连接到服务器。\r\n") +
                             module(QStringLiteral("frmSupplier")).ModuleName + QStringLiteral("：") + PartnerName +
                             QStringLiteral("\r\n服务器地址：127.0.0.1\r\n端口号：") + QString::number(partnerPort) +
                             QStringLiteral("\r\n\r\n是否要重试？");

    // Through the audit command: the audit itself is the own server's and stands.
    screen->btnAuditClick();
    EXPECT_EQ(Query(QStringLiteral("select AuditFlag from PurchasePlanOrder where OrderNo=%1").arg(OrderNo)),
              QStringLiteral("1"));
    ASSERT_EQ(boxes.size(), 2u) << Titles().join(u'\n').toStdString();
    EXPECT_EQ(boxes[0].kind, DialogTypeError);
    EXPECT_EQ(boxes[1].kind, DialogTypeAsk);
    EXPECT_EQ(boxes[1].title, question);
    ExpectOwnServerAnswers(*screen);

    // Directly, with one "yes": tested twice, asked twice, false.
    boxes.clear();
    answers = {true, false};
    EXPECT_FALSE(SendOrderToPartnerSystem(*screen));
    ASSERT_EQ(boxes.size(), 4u) << Titles().join(u'\n').toStdString();
    EXPECT_EQ(boxes[1].title, question);
    EXPECT_EQ(boxes[3].title, question);
    EXPECT_TRUE(answers.empty());
    ExpectOwnServerAnswers(*screen);
    EXPECT_EQ(Query(QStringLiteral("select coalesce(ForeignOrderNo, 0) from PurchasePlanOrder where OrderNo=%1")
                        .arg(OrderNo)),
              QStringLiteral("0"));
}

// Address and account set filled in, the port -1 and the code empty: the hint names just those
// two fields, each on its own line, the audit does not happen and the partner gets nothing.
TEST_F(SupplyChainSendE2E, MissingConnectionDataIsNamedAndNothingIsSent)
{
    SaveSupplier({QStringLiteral("UserIp=") + partner->Host(), QStringLiteral("UserPortNo=-1"),
                  QStringLiteral("UserDatabaseName=partner"), QStringLiteral("SendOrderInfoAfterAudited=1")});
    // The code cleared elsewhere (the edit screen keeps a ticked record from losing it), with
    // a stamp later than the demo's so that the client's cache takes the change.
    Exec(QStringLiteral("update Supplier set MyCodeInForeignSystem=null, EditDate='2024-06-21 00:00:00'"
                        " where SupplierNo=%1")
             .arg(PartnerSupplierKey));
    TfrmBaseOrder *screen = ShowOrder();
    ASSERT_NE(screen, nullptr);
    const QString supplierModule = module(QStringLiteral("frmSupplier")).ModuleName;
    const QString hint = supplierModule + QStringLiteral("【") + PartnerName + QStringLiteral("】：\r\n\r\n【") +
                         PortCaption + QStringLiteral("】：为空。\r\n【") + MyCodeCaption +
                         QStringLiteral("】：为空。\r\n\r\n\r\n请邀请对方注册账套。\r\n对方注册账套之后将其账套填入以下模块的字段。\r\n模块：【") +
                         supplierModule + QStringLiteral("】。\r\n");
    pictureName = QStringLiteral("partner_missing_data");
    pictureOf = supplierModule + QStringLiteral("【");
    const qint64 partnerCalls = partner->ExecutedCalls();

    screen->btnAuditClick();

    ASSERT_EQ(boxes.size(), 1u) << Titles().join(u'\n').toStdString();
    EXPECT_EQ(boxes[0].kind, DialogTypeHint);
    // The box may drop the last line break when it shows the text.
    EXPECT_TRUE(boxes[0].title == hint || boxes[0].title + QStringLiteral("\r\n") == hint)
        << boxes[0].title.toStdString();
    EXPECT_TRUE(pictureName.isEmpty());
    EXPECT_EQ(Query(QStringLiteral("select AuditFlag from PurchasePlanOrder where OrderNo=%1").arg(OrderNo)),
              QStringLiteral("0"));
    // The send asked directly stops at the same hint.
    boxes.clear();
    EXPECT_FALSE(SendOrderToPartnerSystem(*screen));
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(partner->ExecutedCalls(), partnerCalls);
    EXPECT_TRUE(PartnerOrders().isEmpty());
}

// A code the partner does not know: the identity error names the code, the partner's server,
// its account set and the module where the partner keeps this company; nothing is received.
TEST_F(SupplyChainSendE2E, AnUnknownCodeGivesTheIdentityError)
{
    PointSupplierAtPartner(QStringLiteral("NOSUCH9"));
    TfrmBaseOrder *screen = ShowOrder();
    ASSERT_NE(screen, nullptr);

    screen->btnAuditClick();

    const QString error = QStringLiteral("【") + MyCodeCaption +
                          QStringLiteral("】：NOSUCH9\r\n\r\n\r\n服务器地址：127.0.0.1\r\n端口号：") +
                          QString::number(partner->Port()) + QStringLiteral("\r\n账套：partner\r\n模块：") +
                          module(QStringLiteral("frmCustomer")).ModuleName +
                          QStringLiteral("\r\n在对方的系统中此模块中未能找到本公司的信息。");
    ASSERT_EQ(boxes.size(), 1u) << Titles().join(u'\n').toStdString();
    EXPECT_EQ(boxes[0].kind, DialogTypeError);
    EXPECT_EQ(boxes[0].title, error);
    EXPECT_TRUE(PartnerOrders().isEmpty());
    EXPECT_EQ(Query(QStringLiteral("select coalesce(ForeignOrderNo, 0) from PurchasePlanOrder where OrderNo=%1")
                        .arg(OrderNo)),
              QStringLiteral("0"));
    ExpectOwnServerAnswers(*screen);
}

// A sale order module without a parent order sends its goods as goods: the partner receives
// the demo's sales order for customer C001 as its supplier's sales order, not as a material
// one, and the message names that module.
// The supplier's record without the key the partner issued: the partner refuses the identity
// check, naming the key; nothing reaches the partner and the order keeps no partner number.
TEST_F(SupplyChainSendE2E, WithoutThePartnersKeyTheSendIsRefusedAndNothingIsSent)
{
    PointSupplierAtPartner();
    // The key taken out of the record (an edit stamp later, so the client's cache takes it in).
    Exec(QStringLiteral("update Supplier set PartnerKey=null, EditDate=datetime(EditDate, '+1 minute')"
                        " where SupplierNo=3"));
    ASSERT_EQ(Query(QStringLiteral("select coalesce(PartnerKey, '') from Supplier where SupplierNo=3")), QString());
    TfrmBaseOrder *screen = ShowOrder();
    ASSERT_NE(screen, nullptr);

    screen->btnAuditClick();

    bool named = false;
    for (const TSeenMessage &m : boxes)
        named = named || m.title.contains(KeyRefusal);
    EXPECT_TRUE(named) << Titles().join(u'\n').toStdString();
    EXPECT_TRUE(PartnerOrders().isEmpty());
    EXPECT_EQ(Query(QStringLiteral("select coalesce(ForeignOrderNo, 0) from PurchasePlanOrder where OrderNo=%1")
                        .arg(OrderNo)),
              QStringLiteral("0"));
    ExpectOwnServerAnswers(*screen);
}

// The partner calls over the wire from the client's wrappers: refused without a key, with a
// wrong one and with the other link's key; answered with the key issued for this link. The
// connection is pointed back at the own server after each.
TEST_F(SupplyChainSendE2E, ThePartnerAnswersOnlyTheKeyItIssuedForTheLink)
{
    const qint32 purchasePlan = module(PurchasePlanOrder).ModuleNo;
    const struct {
        const char *why;
        QString key;
        bool answered;
    } cases[] = {
        {"no key", QString(), false},
        {"a wrong key", QStringLiteral("0123456789abcdef0123456789abcdef"), false},
        {"the key of the demo's other link", KeyForSupplierLink, false},
        {"the key issued for this link", KeyForCustomerLink, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        boxes.clear();
        const bool known = CallInterfaceCheck_MyCodeInForeignSystem(
            ctx().Call, partner->Host(), partner->Port(), PartnerLinkText(QStringLiteral("partner"), c.key),
            purchasePlan, DemoCodeOnPartner);
        EXPECT_EQ(known, c.answered);
        bool named = false;
        for (const TSeenMessage &m : boxes)
            named = named || m.title.contains(KeyRefusal);
        EXPECT_EQ(named, !c.answered) << Titles().join(u'\n').toStdString();
        EXPECT_EQ(ctx().Call.ServerConnection.Port(), server->Port());
    }
}

TEST_F(SupplyChainSendE2E, AGoodsSalesOrderReachesThePartnerAsGoods)
{
    const QString salePlanOrderNo = QStringLiteral("2406180001");
    Exec(QStringLiteral("update SalePlanOrder set CustomerNo=1, WarehouseNo=1 where OrderNo=%1").arg(salePlanOrderNo));
    // The customers' cache holds the demo's stamps of the evening: a record saved now must
    // sort after them.
    server->Command(QStringLiteral("clock 2024-06-21 09:00:00"));
    QString key = QStringLiteral("1");
    QString error;
    ASSERT_TRUE(EditBaseDataRecordByModule(
        ctx(), module(QStringLiteral("frmCustomer")).ModuleNo, key,
        {QStringLiteral("UserIp=") + partner->Host(), QStringLiteral("UserPortNo=") + QString::number(partner->Port()),
         QStringLiteral("UserDatabaseName=partner"), QStringLiteral("MyCodeInForeignSystem=S015"),
         QStringLiteral("SendOrderInfoAfterAudited=1")},
        true, error));
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    TfrmBaseOrder *screen = Show(QStringLiteral("frmSalePlanOrder"));
    ASSERT_NE(screen, nullptr);
    screen->SwitchPageAndOpenOrderNo(salePlanOrderNo);
    ASSERT_EQ(Master(*screen, QStringLiteral("OrderNo")), salePlanOrderNo);

    screen->btnAuditClick();

    const QStringList goods = PartnerColumn(
        QStringLiteral("select OrderNo from SupplierSalePlanOrder where ForeignOrderNo=%1").arg(salePlanOrderNo));
    ASSERT_EQ(goods.size(), 1) << Titles().join(u'\n').toStdString();
    EXPECT_TRUE(PartnerColumn(QStringLiteral("select OrderNo from SupplierSaleMaterialPlanOrder where ForeignOrderNo=%1")
                                  .arg(salePlanOrderNo))
                    .isEmpty());
    ASSERT_FALSE(boxes.empty());
    EXPECT_TRUE(boxes.back().title.endsWith(QStringLiteral("【") +
                                            module(QStringLiteral("frmSupplierSalePlanOrder")).ModuleName +
                                            QStringLiteral("】：") + goods.front()))
        << boxes.back().title.toStdString();
}

// The own server goes away while the order is being sent: getting back to it after the
// partner's connection test fails, that failure ends the send in an error box (nothing reaches
// the partner), and once the own server is up again the program's next call reaches it.
TEST_F(SupplyChainSendE2E, AFailureToGetBackEndsTheSendAndTheOwnServerIsReachedAfterwards)
{
    PointSupplierAtPartner();
    // A GUID of its own, so that the send needs nothing more of the own server before it turns
    // to the partner.
    Exec(QStringLiteral("update PurchasePlanOrder set GUID='send-test-guid' where OrderNo=%1").arg(OrderNo));
    TfrmBaseOrder *screen = ShowOrder();
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(Master(*screen, QStringLiteral("GUID")), QStringLiteral("send-test-guid"));
    server->Kill();

    EXPECT_FALSE(SendOrderToPartnerSystem(*screen));

    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back().kind, DialogTypeError);
    // The last box is the send's own: the failure to reach the own server again.
    EXPECT_TRUE(boxes.back().title.contains(QStringLiteral(":") + QString::number(server->Port())))
        << boxes.back().title.toStdString();
    // The partner was reached (its connection test) but got no order.
    EXPECT_TRUE(PartnerOrders().isEmpty());
    server->Restart();
    ASSERT_GT(server->Port(), 0);
    ExpectOwnServerAnswers(*screen);
}

// Once the partner has audited its order it takes no more changes: the unaudit's send is
// refused, the retry question comes back after each "yes", and a "no" leaves the partner's
// order as it was.
TEST_F(SupplyChainSendE2E, ARefusedSendAsksToRetryUntilTheUserGivesUp)
{
    PointSupplierAtPartner();
    TfrmBaseOrder *screen = ShowOrder();
    ASSERT_NE(screen, nullptr);
    screen->btnAuditClick();
    const QStringList received = PartnerOrders();
    ASSERT_EQ(received.size(), 1) << Titles().join(u'\n').toStdString();
    ExecOnDatabaseFile(PartnerDatabaseFile(),
                       QStringLiteral("update CustomerPurchasePlanOrder set AuditFlag=1 where OrderNo=%1").arg(received.front()));
    boxes.clear();
    answers = {true, false};

    screen->btnUnauditClick();

    const QString question = QStringLiteral("发送单据信息给【") + PartnerName +
                             QStringLiteral("】，\r\n出现错误。\r\n\r\n是否要重试？");
    EXPECT_EQ(Titles(), QStringList(2, question));
    EXPECT_TRUE(answers.empty());
    EXPECT_EQ(PartnerQuery(QStringLiteral("select ForeignAuditFlag from CustomerPurchasePlanOrder where OrderNo=%1")
                               .arg(received.front())),
              QStringLiteral("1"));
    EXPECT_EQ(PartnerOrders(), received);
    ExpectOwnServerAnswers(*screen);
}

// A partner whose record is complete but does not ask for its orders gets none: the audit
// goes through without a word about partners and the partner's server is not called.
TEST_F(SupplyChainSendE2E, APartnerNotAskingForOrdersGetsNone)
{
    PointSupplierAtPartner();
    SaveSupplier({QStringLiteral("SendOrderInfoAfterAudited=0")});
    TfrmBaseOrder *screen = ShowOrder();
    ASSERT_NE(screen, nullptr);
    const qint64 partnerCalls = partner->ExecutedCalls();

    screen->btnAuditClick();
    EXPECT_FALSE(SendOrderToPartnerSystem(*screen));

    EXPECT_EQ(Query(QStringLiteral("select AuditFlag from PurchasePlanOrder where OrderNo=%1").arg(OrderNo)),
              QStringLiteral("1"));
    EXPECT_TRUE(boxes.empty()) << Titles().join(u'\n').toStdString();
    EXPECT_EQ(partner->ExecutedCalls(), partnerCalls);
    EXPECT_TRUE(PartnerOrders().isEmpty());
}
