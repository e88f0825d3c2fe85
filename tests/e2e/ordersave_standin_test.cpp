// Saving orders against the real stand-in: a new sale order stored, logged, shown in browse
// mode and remembered for the next one; a save that loses to another user's edit; and no edit
// lost when the server fails inside the save, drops its reply or dies: afterwards exactly one
// order holds the latest values, with no detail row left over.
#include "foundation/programclock.h"
#include "orders/screen/orderoptions.h"
#include "orders/saving/ordersaving.h"
#include "orders/screen/orderworkflowhooks.h"
#include "foundation/fieldfunctions.h"
#include "foundation/inifunctions.h"
#include "tests/orders/ordereditingtesting.h"

#include <functional>

#include <gtest/gtest.h>

namespace {

const QString SaleOrder = QStringLiteral("frmSaleOrder");
const QString AdminsSaleOrderNo = QStringLiteral("2406180001"); // not audited
const QString DropReply = QStringLiteral("drop-reply InterfaceApplyUpdateOrderWithLog");

class OrderSaveE2E : public TOrderEditingFixture {
protected:
    void SetUp() override
    {
        TOrderEditingFixture::SetUp();
        if (HasFatalFailure())
            return;
        savedQuery = ProgramClock().queryServer;
        // The stamp of a save reads the server's clock right before the save's own call:
        // switches armed here act on that call and on nothing before it.
        ProgramClock().queryServer = [this] {
            const TDateTime now = savedQuery ? savedQuery() : TDateTime();
            const QStringList commands = std::exchange(armedAtSend, {});
            for (const QString &c : commands)
                server->Command(c);
            return now;
        };
    }
    void TearDown() override
    {
        ProgramClock().queryServer = savedQuery;
        TOrderEditingFixture::TearDown();
    }
    void NothingRequired(const TModuleClass &m)
    {
        for (int table : {1, 2})
            for (TModuleFieldClass *f : ctx().Metadata.Fields.TableFields(m.ModuleNo, table))
                f->RequiredFlag = false;
    }
    // A new sale order of customer 2 with one row, its contact person telling it apart; the
    // module asks for no field. Null when the screen could not be shown.
    TfrmBaseOrder *NewSaleOrder(const QString &contact)
    {
        NothingRequired(module(SaleOrder));
        TfrmBaseOrder *s = Show(SaleOrder);
        if (!s)
            return nullptr;
        s->btnAddClick();
        Put(*s, module(SaleOrder).CustomerNoField, QStringLiteral("2"));
        Put(*s, QStringLiteral("ContactPerson"), contact);
        AddRow(*s, 1, QStringLiteral("4"));
        return s;
    }
    // The sale module as a received order whose partner check is `check`, until the scope ends.
    struct TReceivedOrderScope {
        TReceivedOrderScope(TModuleClass &m, std::function<void(TfrmBaseOrder &, QString &)> check)
            : module(m), saved(OrderWorkflowHooks())
        {
            module.IsForeign = true;
            OrderWorkflowHooks().EnsurePartnerRecordExists = std::move(check);
        }
        ~TReceivedOrderScope()
        {
            OrderWorkflowHooks() = saved;
            module.IsForeign = false;
        }
        TModuleClass &module;
        const TOrderWorkflowHooks saved;
    };
    static void AddRow(TfrmBaseOrder &s, int size, const QString &quantity)
    {
        s.dtsDetail->Append();
        EditIfBrowsing(*s.dtsDetail);
        s.dtsDetail->FieldByName(u"GoodsNo").SetAsString(QStringLiteral("1"));
        EditIfBrowsing(*s.dtsDetail);
        s.dtsDetail->FieldByName(u"ColorNo").SetAsString(QStringLiteral("1"));
        EditIfBrowsing(*s.dtsDetail);
        s.dtsDetail->FieldByName(u"SizeNo").SetAsString(QString::number(size));
        EditIfBrowsing(*s.dtsDetail);
        s.dtsDetail->FieldByName(u"Quantity").SetAsString(quantity);
        EditIfBrowsing(*s.dtsDetail);
        s.dtsDetail->FieldByName(u"Price").SetAsString(QStringLiteral("10"));
        PostIfEditing(*s.dtsDetail);
    }
    // The master's change rules may post the row themselves.
    static void Put(TfrmBaseOrder &s, const QString &field, const QString &value)
    {
        EditIfBrowsing(*s.dtsMain);
        s.dtsMain->FieldByName(field).SetAsString(value);
        PostIfEditing(*s.dtsMain);
    }
    static void SetRow(TfrmBaseOrder &s, int recNo, const QString &field, const QString &value)
    {
        s.dtsDetail->SetRecNo(recNo);
        EditIfBrowsing(*s.dtsDetail);
        s.dtsDetail->FieldByName(field).SetAsString(value);
        PostIfEditing(*s.dtsDetail);
    }
    static QString Row(const TfrmBaseOrder &s, int recNo, const QString &field)
    {
        s.dtsDetail->SetRecNo(recNo);
        return s.dtsDetail->FieldByName(field).AsString();
    }
    // The stored quantities of the order by SerialNo ("1:5,2:3").
    QString StoredQuantities(const QString &orderNo)
    {
        return Query(QStringLiteral("select group_concat(SerialNo || ':' || (Quantity+0), ',') from "
                                    "(select SerialNo, Quantity from SaleOrderDetail where OrderNo=%1 order by SerialNo)")
                         .arg(orderNo));
    }
    QString OrphanRows()
    {
        return Query(QStringLiteral("select count(*) from SaleOrderDetail where OrderNo not in (select OrderNo from SaleOrder)"));
    }
    QStringList ErrorBoxes() const
    {
        QStringList titles;
        for (const TSeenMessage &m : driver.Messages)
            if (m.kind == DialogTypeError)
                titles << m.title;
        return titles;
    }

    std::function<TDateTime()> savedQuery;
    QStringList armedAtSend;
};

// As Wang, demo employee 2, a sales clerk.
class OrderSaveAsClerkE2E : public OrderSaveE2E {
protected:
    int LogInEmployeeNo() const override { return 2; }
    QString LogInPassword() const override { return QStringLiteral("8888"); }
};

} // namespace

// A customer picked on a new sale order brings the customer's contact person and telephone
// into the order's own columns (seed: customer 2 苏州美衣服饰商行, 吴芳, 0512-65213344;
// customer 5's are others); picking another customer brings that one's; a contact typed
// afterwards is the order's and is stored as typed; stored and opened again the order keeps
// the values it was saved with, also once the customer's record changes.
TEST_F(OrderSaveAsClerkE2E, APickedCustomersContactAndTelephoneAreTheOrdersOwn)
{
    ASSERT_EQ(ctx().Call.CurrentEmployeeNo, 2);
    TModuleClass &m = module(SaleOrder);
    NothingRequired(m);
    const QString contact2 = QStringLiteral("吴芳"), phone2 = QStringLiteral("0512-65213344");
    ASSERT_EQ(Query(QStringLiteral("select ContactPerson || '|' || TelephoneNo from Customer where CustomerNo=2")),
              contact2 + u'|' + phone2);
    const QString other = Query(QStringLiteral("select ContactPerson || '|' || TelephoneNo from Customer where CustomerNo=5"));
    ASSERT_FALSE(other.isEmpty());
    ASSERT_NE(other, contact2 + u'|' + phone2);
    TfrmBaseOrder *s = Show(SaleOrder);
    ASSERT_NE(s, nullptr);
    s->btnAddClick();
    ASSERT_TRUE(s->OrderIsInEditing());

    ASSERT_TRUE(ChoosePartner(*s, 5));
    EXPECT_EQ(Master(*s, QStringLiteral("ContactPerson")) + u'|' + Master(*s, QStringLiteral("TelephoneNo")), other);
    ASSERT_TRUE(ChoosePartner(*s, 2));
    EXPECT_EQ(Master(*s, QStringLiteral("ContactPerson")), contact2);
    EXPECT_EQ(Master(*s, QStringLiteral("TelephoneNo")), phone2);
    Put(*s, m.WarehouseNoField, QStringLiteral("1"));
    AddRow(*s, 1, QStringLiteral("2"));
    driver.Messages.clear();

    s->btnSaveClick();

    EXPECT_TRUE(ErrorBoxes().isEmpty()) << SeenMessages();
    ASSERT_FALSE(s->OrderIsInEditing());
    const QString number = Master(*s, QStringLiteral("OrderNo"));
    ASSERT_FALSE(number.isEmpty());
    EXPECT_EQ(Query(QStringLiteral("select ContactPerson || '|' || TelephoneNo from SaleOrder where OrderNo=%1").arg(number)),
              contact2 + u'|' + phone2);
    // The customer's record changes; the stored order keeps what it was saved with.
    Exec(QStringLiteral("update Customer set ContactPerson='someone else', TelephoneNo='000' where CustomerNo=2"));
    s->OpenOrderNo(number);
    EXPECT_EQ(Master(*s, QStringLiteral("ContactPerson")), contact2);
    EXPECT_EQ(Master(*s, QStringLiteral("TelephoneNo")), phone2);

    // Typed over, the contact is the order's.
    s->btnEditClick();
    ASSERT_TRUE(s->OrderIsInEditing());
    Put(*s, QStringLiteral("ContactPerson"), QStringLiteral("typed"));
    s->btnSaveClick();
    EXPECT_EQ(Query(QStringLiteral("select ContactPerson from SaleOrder where OrderNo=%1").arg(number)),
              QStringLiteral("typed"));
}

// A new sale order: stored under a new number, logged as added, shown as stored in browse
// mode; its customer and warehouse remembered; the next new order copies from it.
TEST_F(OrderSaveE2E, ANewSaleOrderIsStoredLoggedShownAndRemembered)
{
    TModuleClass &m = module(SaleOrder);
    NothingRequired(m);
    TfrmBaseOrder *s = Show(SaleOrder);
    ASSERT_NE(s, nullptr);
    s->btnAddClick();
    ASSERT_TRUE(s->OrderIsInEditing());
    Put(*s, m.CustomerNoField, QStringLiteral("3"));
    Put(*s, m.WarehouseNoField, QStringLiteral("1"));
    Put(*s, QStringLiteral("ContactPerson"), QStringLiteral("new-order"));
    AddRow(*s, 1, QStringLiteral("2"));
    AddRow(*s, 2, QStringLiteral("3"));
    const QString before = Query(QStringLiteral("select count(*) from SaleOrder"));
    driver.Messages.clear();

    s->btnSaveClick();

    EXPECT_TRUE(ErrorBoxes().isEmpty()) << SeenMessages();
    ASSERT_FALSE(s->OrderIsInEditing());
    const QString number = Master(*s, QStringLiteral("OrderNo"));
    ASSERT_FALSE(number.isEmpty());
    EXPECT_EQ(s->strBasePrivateKeyFieldValue, number);
    EXPECT_EQ(Query(QStringLiteral("select count(*) from SaleOrder")), QString::number(before.toInt() + 1));
    EXPECT_EQ(Query(QStringLiteral("select ContactPerson from SaleOrder where OrderNo=%1").arg(number)),
              QStringLiteral("new-order"));
    EXPECT_EQ(StoredQuantities(number), QStringLiteral("1:2,2:3"));
    EXPECT_EQ(Query(QStringLiteral("select count(*) from ServerOperationLog where OperationContent='%1'")
                        .arg(QStringLiteral("新增【销售出库单: ") + number + QStringLiteral("】"))),
              QStringLiteral("1"));
    // Shown as stored: the sums the server holds, browse mode.
    EXPECT_EQ(Master(*s, m.SumQuantityField), QStringLiteral("5"));
    EXPECT_TRUE(ShownAndEnabled(s->btnEdit));
    EXPECT_EQ(ReadIniString(UserParametersIniFileName(), SaleOrder, m.CustomerNoField), QStringLiteral("3"));
    EXPECT_EQ(ReadIniString(UserParametersIniFileName(), SaleOrder, m.WarehouseNoField), QStringLiteral("1"));

    // The next new order copies the copied fields from this one.
    const TModuleFieldClass *customer = ctx().Metadata.Fields.GetModuleFieldByKeyFieldName(m.ModuleNo, 1, m.CustomerNoField);
    ASSERT_NE(customer, nullptr);
    ASSERT_TRUE(customer->CopyLastValue);
    s->btnAddClick();
    ASSERT_TRUE(s->OrderIsInEditing());
    EXPECT_EQ(Master(*s, m.CustomerNoField), QStringLiteral("3"));
}

// Another user stored the order since it was loaded: the save is refused with the server's
// text, and everything the loser entered stays on screen, still in editing.
TEST_F(OrderSaveE2E, AnOrderEditedByOthersKeepsTheLosersEdits)
{
    TModuleClass &m = module(SaleOrder);
    NothingRequired(m);
    TfrmBaseOrder *s = Show(SaleOrder);
    ASSERT_NE(s, nullptr);
    s->OpenOrderNo(AdminsSaleOrderNo);
    s->btnEditClick();
    ASSERT_TRUE(s->OrderIsInEditing());
    Put(*s, QStringLiteral("ContactPerson"), QStringLiteral("loser"));
    SetRow(*s, 1, m.QuantityField, QStringLiteral("7"));
    // The winner: a second screen of the same program saves the order first.
    TfrmBaseOrder *other = Show(SaleOrder);
    ASSERT_NE(other, nullptr);
    other->OpenOrderNo(AdminsSaleOrderNo);
    other->btnEditClick();
    ASSERT_TRUE(other->OrderIsInEditing());
    Put(*other, QStringLiteral("ContactPerson"), QStringLiteral("winner"));
    other->btnSaveClick();
    ASSERT_FALSE(other->OrderIsInEditing()) << SeenMessages();
    driver.Messages.clear();

    s->btnSaveClick();

    const QStringList errors = ErrorBoxes();
    ASSERT_FALSE(errors.isEmpty()) << SeenMessages();
    EXPECT_TRUE(s->OrderIsInEditing());
    EXPECT_EQ(Master(*s, QStringLiteral("ContactPerson")), QStringLiteral("loser"));
    EXPECT_EQ(Row(*s, 1, m.QuantityField), QStringLiteral("7"));
    EXPECT_FALSE(s->KeptOrderSave);
    EXPECT_EQ(Query(QStringLiteral("select ContactPerson from SaleOrder where OrderNo=%1").arg(AdminsSaleOrderNo)),
              QStringLiteral("winner"));
}

// The server fails inside the save, drops its reply (once, or twice and the next Save is
// pressed unchanged or after an edit) or dies inside it; for a new and for a changed order.
// After the failure every value entered stays; after the next Save exactly one order holds
// the latest values and no detail row is left without its order.
TEST_F(OrderSaveE2E, NoEditIsLostWhenTheServerFailsDuringTheSave)
{
    struct Scenario {
        const char *what;
        QStringList armed;
        // The first Save leaves the order in editing.
        bool firstSaveFails;
        // The first Save keeps its request for the next one.
        bool keepsRequest;
        // An edit between the failed Save and the next.
        bool editBetween;
        bool crashes;
    };
    const std::vector<Scenario> scenarios{
        // The attempt fails inside, and a failure the server answered is not asked again:
        // nothing stored, the request kept and applied by the next Save.
        {"fail-inside", {QStringLiteral("fail-inside")}, true, true, false, false},
        // The second attempt is answered from the receipt of the first.
        {"drop-reply once", {DropReply}, false, false, false, false},
        {"drop-reply twice, Save unchanged", {DropReply, DropReply}, true, true, false, false},
        {"drop-reply twice, an edit, Save", {DropReply, DropReply}, true, true, true, false},
        {"crash-inside, restart", {QStringLiteral("crash-inside")}, true, true, false, true},
    };
    TModuleClass &m = module(SaleOrder);
    for (const Scenario &sc : scenarios)
        for (const bool isNew : {true, false}) {
            SCOPED_TRACE(std::string(sc.what) + (isNew ? ", new order" : ", changed order"));
            NothingRequired(m);
            TfrmBaseOrder *s = Show(SaleOrder);
            ASSERT_NE(s, nullptr);
            const QString marker = QStringLiteral("%1-%2").arg(QString::fromLatin1(sc.what)).arg(isNew ? 1 : 2);
            if (isNew) {
                s->btnAddClick();
                ASSERT_TRUE(s->OrderIsInEditing());
                Put(*s, m.CustomerNoField, QStringLiteral("2"));
                Put(*s, m.WarehouseNoField, QStringLiteral("1"));
                AddRow(*s, 1, QStringLiteral("4"));
                AddRow(*s, 2, QStringLiteral("6"));
            } else {
                s->OpenOrderNo(AdminsSaleOrderNo);
                s->btnEditClick();
                ASSERT_TRUE(s->OrderIsInEditing());
                SetRow(*s, 1, m.QuantityField, QStringLiteral("4"));
                AddRow(*s, 9, QStringLiteral("6"));
            }
            Put(*s, QStringLiteral("ContactPerson"), marker);
            const QString ordersBefore = Query(QStringLiteral("select count(*) from SaleOrder"));
            const QByteArray detailLog = s->dtsDetail->Delta();
            const int rows = s->dtsDetail->RecordCount();
            driver.Messages.clear();
            armedAtSend = sc.armed;

            s->btnSaveClick();

            armedAtSend.clear();
            if (sc.firstSaveFails) {
                EXPECT_FALSE(ErrorBoxes().isEmpty()) << SeenMessages();
                ASSERT_TRUE(s->OrderIsInEditing());
                EXPECT_EQ(Master(*s, QStringLiteral("ContactPerson")), marker);
                EXPECT_EQ(s->dtsDetail->RecordCount(), rows);
                EXPECT_EQ(Row(*s, 1, m.QuantityField), QStringLiteral("4"));
                EXPECT_EQ(s->dtsDetail->Delta(), detailLog);
                EXPECT_EQ(bool(s->KeptOrderSave), sc.keepsRequest);
                if (isNew)
                    EXPECT_TRUE(MasterIsNull(*s, QStringLiteral("OrderNo")));
                if (sc.crashes)
                    server->Restart();
                QString lastMarker = marker;
                if (sc.editBetween) {
                    lastMarker = marker + QStringLiteral(" later");
                    Put(*s, QStringLiteral("ContactPerson"), lastMarker);
                    SetRow(*s, 1, m.QuantityField, QStringLiteral("5"));
                }
                driver.Messages.clear();
                s->btnSaveClick();
                EXPECT_TRUE(ErrorBoxes().isEmpty()) << SeenMessages();
                ASSERT_FALSE(s->OrderIsInEditing()) << SeenMessages();
                EXPECT_FALSE(s->KeptOrderSave);
                const QString number = s->strBasePrivateKeyFieldValue;
                EXPECT_EQ(Query(QStringLiteral("select count(*) from SaleOrder where ContactPerson like '%1%'").arg(marker)),
                          QStringLiteral("1"));
                EXPECT_EQ(Query(QStringLiteral("select ContactPerson from SaleOrder where OrderNo=%1").arg(number)),
                          lastMarker);
                EXPECT_EQ(Query(QStringLiteral("select Quantity+0 from SaleOrderDetail where OrderNo=%1 and SerialNo=1")
                                    .arg(number)),
                          sc.editBetween ? QStringLiteral("5") : QStringLiteral("4"));
            } else {
                EXPECT_TRUE(ErrorBoxes().isEmpty()) << SeenMessages();
                ASSERT_FALSE(s->OrderIsInEditing()) << SeenMessages();
                EXPECT_EQ(Query(QStringLiteral("select count(*) from SaleOrder where ContactPerson='%1'").arg(marker)),
                          QStringLiteral("1"));
            }
            const QString number = s->strBasePrivateKeyFieldValue;
            EXPECT_EQ(Query(QStringLiteral("select count(*) from SaleOrder")),
                      QString::number(ordersBefore.toInt() + (isNew ? 1 : 0)));
            EXPECT_EQ(Query(QStringLiteral("select count(*) from SaleOrderDetail where OrderNo=%1").arg(number)),
                      QString::number(rows));
            EXPECT_EQ(OrphanRows(), QStringLiteral("0"));
            EXPECT_EQ(Master(*s, QStringLiteral("OrderNo")), number);
        }
}

// The reading back of an accepted save fails: the screen leaves editing anyway under the new
// number; Edit reads the order first and edits the stored order, never a second new one.
TEST_F(OrderSaveE2E, AFailedReadingBackLeavesEditingAndEditReadsTheStoredOrder)
{
    TModuleClass &m = module(SaleOrder);
    TfrmBaseOrder *s = NewSaleOrder(QStringLiteral("read-back"));
    ASSERT_NE(s, nullptr);
    const QString before = Query(QStringLiteral("select count(*) from SaleOrder"));
    // A received order's partner check runs right after the server accepted the save: from
    // there on the log call and both attempts of the reading back get no answer.
    driver.Messages.clear();
    {
        const TReceivedOrderScope received(m, [this](TfrmBaseOrder &, QString &text) {
            text.clear();
            for (int i = 0; i < 4; ++i)
                server->Command(QStringLiteral("drop"));
        });
        s->btnSaveClick();
    }

    EXPECT_FALSE(s->OrderIsInEditing());
    const QString number = s->strBasePrivateKeyFieldValue;
    ASSERT_FALSE(number.isEmpty());
    EXPECT_EQ(Master(*s, QStringLiteral("OrderNo")), number);
    EXPECT_EQ(Master(*s, QStringLiteral("ContactPerson")), QStringLiteral("read-back"));
    EXPECT_EQ(Query(QStringLiteral("select count(*) from SaleOrder")), QString::number(before.toInt() + 1));

    // Edit reads the stored order, then edits it; the next Save changes that order.
    s->btnEditClick();
    ASSERT_TRUE(s->OrderIsInEditing());
    EXPECT_EQ(Master(*s, QStringLiteral("OrderNo")), number);
    Put(*s, QStringLiteral("ContactPerson"), QStringLiteral("read-back 2"));
    driver.Messages.clear();
    s->btnSaveClick();
    EXPECT_FALSE(s->OrderIsInEditing()) << SeenMessages();
    EXPECT_EQ(Query(QStringLiteral("select count(*) from SaleOrder")), QString::number(before.toInt() + 1));
    EXPECT_EQ(Query(QStringLiteral("select ContactPerson from SaleOrder where OrderNo=%1").arg(number)),
              QStringLiteral("read-back 2"));
}

// A text after the server accepted (the partner check of a received order) is a hint: the
// save still finishes, the order leaves editing with its number, and the next Save is not
// pressed on a new order again.
TEST_F(OrderSaveE2E, ATextAfterTheServerAcceptedIsAHintAndTheSaveFinishes)
{
    TModuleClass &m = module(SaleOrder);
    TfrmBaseOrder *s = NewSaleOrder(QStringLiteral("after-save"));
    ASSERT_NE(s, nullptr);
    const QString before = Query(QStringLiteral("select count(*) from SaleOrder"));
    driver.Messages.clear();
    {
        const TReceivedOrderScope received(m, [](TfrmBaseOrder &, QString &text) {
            text = QStringLiteral("partner missing");
        });
        s->btnSaveClick();
    }

    EXPECT_TRUE(ErrorBoxes().isEmpty()) << SeenMessages();
    bool hinted = false;
    for (const TSeenMessage &msg : driver.Messages)
        hinted = hinted || (msg.kind == DialogTypeHint && msg.title == QStringLiteral("partner missing"));
    EXPECT_TRUE(hinted) << SeenMessages();
    EXPECT_FALSE(s->OrderIsInEditing());
    EXPECT_FALSE(Master(*s, QStringLiteral("OrderNo")).isEmpty());
    EXPECT_EQ(Query(QStringLiteral("select count(*) from SaleOrder")), QString::number(before.toInt() + 1));
}

// Leaving the program with an order in editing saves it first: true once saved; a save that
// cannot be made answers false and keeps the order.
TEST_F(OrderSaveE2E, ExitWithAnUnsavedOrderSavesItFirst)
{
    TfrmBaseOrder *s = NewSaleOrder(QStringLiteral("at-exit"));
    ASSERT_NE(s, nullptr);
    // The first try gets no answer: kept, not saved.
    armedAtSend = {QStringLiteral("drop"), QStringLiteral("drop")};
    EXPECT_FALSE(s->SaveUnsavedOrder());
    armedAtSend.clear();
    EXPECT_TRUE(s->KeptOrderSave);
    EXPECT_TRUE(s->OrderIsInEditing());
    // The exit's save resends the kept request first.
    EXPECT_TRUE(s->SaveUnsavedOrder()) << SeenMessages();
    EXPECT_FALSE(s->OrderIsInEditing());
    EXPECT_EQ(Query(QStringLiteral("select count(*) from SaleOrder where ContactPerson='at-exit'")), QStringLiteral("1"));
}

// A prepared order (made by another screen) is marked saved and its screen closes; the save
// runs to its end all the same.
TEST_F(OrderSaveE2E, APreparedOrderIsMarkedSavedAndItsScreenCloses)
{
    TfrmBaseOrder *s = NewSaleOrder(QStringLiteral("prepared"));
    ASSERT_NE(s, nullptr);
    s->OrderDataToEdit.EditAfterFormShow = true;
    ASSERT_TRUE(s->isVisible());
    driver.Messages.clear();

    s->btnSaveClick();

    EXPECT_TRUE(ErrorBoxes().isEmpty()) << SeenMessages();
    EXPECT_TRUE(s->OrderDataToEdit.Saved);
    EXPECT_FALSE(s->isVisible());
    EXPECT_FALSE(s->OrderIsInEditing());
    EXPECT_EQ(Query(QStringLiteral("select count(*) from SaleOrder where ContactPerson='prepared'")), QStringLiteral("1"));
}

// A salary order of a month that already has one is refused before anything is sent.
TEST_F(OrderSaveE2E, ASalaryOrderOfAMonthThatHasOneIsRefused)
{
    const QString code = QStringLiteral("frmEmployeeSalaryOrder");
    TModuleClass &m = module(code);
    NothingRequired(m);
    TfrmBaseOrder *s = Show(code);
    ASSERT_NE(s, nullptr);
    s->btnAddClick();
    ASSERT_TRUE(s->OrderIsInEditing());
    // The demo holds the salary order of May 2024.
    s->dtsMain->Edit();
    SetFieldTextSilently(s->dtsMain->FieldByName(u"BusinessYear"), QStringLiteral("2024"));
    SetFieldTextSilently(s->dtsMain->FieldByName(u"BusinessMonth"), QStringLiteral("05"));
    s->dtsMain->Post();
    const QString before = Query(QStringLiteral("select count(*) from %1").arg(m.TableName));
    driver.Messages.clear();

    s->btnSaveClick();

    EXPECT_EQ(ErrorBoxes(), QStringList{QStringLiteral("系统检测到已经存在有当前年份当前月份的单据。当前的单据将无法保存。")})
        << SeenMessages();
    EXPECT_TRUE(s->OrderIsInEditing());
    EXPECT_EQ(Master(*s, QStringLiteral("BusinessMonth")), QStringLiteral("5"));
    EXPECT_EQ(Query(QStringLiteral("select count(*) from %1").arg(m.TableName)), before);
}
