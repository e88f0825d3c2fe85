// The order actions of the base-data lists, end to end on the demo account set against the real
// stand-in, wired as the program wires them: the customer list's button starts a sale-plan
// order for the current customer (refused while that screen is entering another order), the
// unfinished-amount cell of a customer or supplier starts a payment order for it, and the
// account list's opening-balance button opens its order screen.
#include "basedata/basedatalistform.h"
#include "foundation/widgets/controlhelpers.h"
#include "metadata/core/modulefieldclass.h"
#include "metadata/core/modulefieldregistry.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/recordset.h"
#include "platform/widgets/button.h"
#include "platform/widgets/dbgrideh.h"
#include "shell/mainwindow/moduleforms.h"
#include "tests/orders/ordereditingtesting.h"

#include <QMouseEvent>

namespace {

const QString SalePlanOrder = QStringLiteral("frmSalePlanOrder");

// Numbers compare by value (the server's text and the dataset's may differ in form), other
// values as texts.
bool SameValue(const QString &a, const QString &b)
{
    bool aIsNumber = false;
    bool bIsNumber = false;
    const double x = a.toDouble(&aIsNumber);
    const double y = b.toDouble(&bIsNumber);
    return aIsNumber && bIsNumber ? x == y : a == b;
}

class BaseDataOrdersE2E : public TOrderEditingFixture {
protected:
    // The module's list screen, opened (or brought forward) as the menu opens it, with its rows.
    TfrmBaseData *OpenList(const QString &code)
    {
        TModuleForm *form = nullptr;
        if (!ctx().Forms->OpenModule(module(code), QString(), &form))
            return nullptr;
        auto *list = qobject_cast<TfrmBaseData *>(form);
        if (list)
            RunUntil([&] { return list->dtsBaseData && list->dtsBaseData->Active(); });
        return list;
    }
    TfrmBaseOrder *OrderScreen(const QString &code)
    {
        return qobject_cast<TfrmBaseOrder *>(ctx().Forms->FindFormByName(code));
    }
    // The list's current row moved to the record with that key.
    static bool GoTo(TfrmBaseData &list, qint64 key)
    {
        return list.dtsBaseData->Locate(list.MP->PrimaryKeyField, QVariant(key));
    }
    // A left click on the current row's cell of the field, as the user makes it.
    static void ClickCell(TfrmBaseData &list, const QString &fieldName)
    {
        TDBGridEh *grid = list.dbgDetail;
        const int gridColumn = grid->findColumn(fieldName);
        ASSERT_GE(gridColumn, 0) << fieldName.toStdString();
        const QModelIndex index =
            grid->model()->index(grid->currentIndex().row(), grid->fieldIndexOfColumn(gridColumn));
        grid->scrollTo(index);
        const QPoint at = grid->visualRect(index).center();
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
            QMouseEvent event(type, at, grid->viewport()->mapToGlobal(at), Qt::LeftButton, held,
                              Qt::NoModifier);
            QCoreApplication::sendEvent(grid->viewport(), &event);
        }
    }
    // The customer's stored value of a column, as the server's table holds it.
    QString Customer(qint64 customerNo, const QString &column)
    {
        return Query(
            QStringLiteral("select %1 from Customer where CustomerNo=%2").arg(column).arg(customerNo));
    }
    // The sale-plan master's fields that show the customer: keyed by the customer field.
    QList<TModuleFieldClass *> CustomerDisplayFields()
    {
        const TModuleClass &order = module(SalePlanOrder);
        QList<TModuleFieldClass *> fields;
        for (TModuleFieldClass *field : ctx().Metadata.Fields.TableFields(order.ModuleNo, 1))
            if (field->KeyFieldName.compare(order.CustomerNoField, Qt::CaseInsensitive) == 0)
                fields << field;
        return fields;
    }
    // Presses the customer list's sale-plan button on the customer's row.
    void PressSalePlanButtonFor(qint64 customerNo)
    {
        TfrmBaseData *customers = OpenList(QStringLiteral("frmCustomer"));
        ASSERT_NE(customers, nullptr);
        ASSERT_TRUE(GoTo(*customers, customerNo));
        ASSERT_NE(customers->btnAddSalePlanOrder, nullptr);
        ASSERT_TRUE(ShownAndEnabled(customers->btnAddSalePlanOrder));
        customers->btnAddSalePlanOrder->click();
    }
};

} // namespace

TEST_F(BaseDataOrdersE2E, TheCustomerListStartsASalePlanOrderForTheCurrentCustomer)
{
    const TModuleClass &order = module(SalePlanOrder);
    ASSERT_EQ(order.CustomerNoField, QStringLiteral("CustomerNo"));
    // The demo's sale-plan master shows the customer's name through the customer field.
    const QList<TModuleFieldClass *> display = CustomerDisplayFields();
    ASSERT_TRUE(std::any_of(display.begin(), display.end(),
                            [](const TModuleFieldClass *f) { return f->FieldName == u"CustomerName"; }));

    TfrmBaseData *customers = OpenList(QStringLiteral("frmCustomer"));
    ASSERT_NE(customers, nullptr);
    ASSERT_NE(customers->btnAddSalePlanOrder, nullptr);
    EXPECT_TRUE(ShownAndEnabled(customers->btnAddSalePlanOrder));
    EXPECT_TRUE(customers->btnAddSalePlanOrder->text().startsWith(QStringLiteral("新增【") +
                                                                  order.ModuleName + QStringLiteral("】 ")))
        << customers->btnAddSalePlanOrder->text().toStdString();

    RecordFloatMessages();
    ASSERT_NO_FATAL_FAILURE(PressSalePlanButtonFor(2));
    TfrmBaseOrder *screen = OrderScreen(SalePlanOrder);
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->isVisible());
    // A new order being entered, its row posted, for customer 2.
    EXPECT_TRUE(screen->OrderIsInEditing());
    ASSERT_EQ(screen->dtsMain->RecordCount(), 1);
    EXPECT_EQ(screen->dtsMain->State(), TDataSetState::Browse);
    EXPECT_TRUE(MasterIsNull(*screen, QStringLiteral("OrderNo")));
    EXPECT_EQ(Master(*screen, QStringLiteral("CustomerNo")), QStringLiteral("2"));
    EXPECT_EQ(Master(*screen, QStringLiteral("CustomerName")), Customer(2, QStringLiteral("CustomerName")));
    EXPECT_FALSE(Master(*screen, QStringLiteral("CustomerName")).isEmpty());
    // Every field shown through the customer field carries the customer's value it refers to.
    for (const TModuleFieldClass *field : display) {
        SCOPED_TRACE(field->FieldName.toStdString());
        if (!screen->dtsMain->FindField(field->FieldName) ||
            screen->dtsMain->FieldByName(field->FieldName).ReadOnly())
            continue;
        EXPECT_TRUE(SameValue(Master(*screen, field->FieldName), Customer(2, GetModuleFieldOriName(*field))))
            << Master(*screen, field->FieldName).toStdString() << " vs "
            << Customer(2, GetModuleFieldOriName(*field)).toStdString();
    }
    EXPECT_TRUE(floatMessages.isEmpty()) << floatMessages.join(u'\n').toStdString();
}

TEST_F(BaseDataOrdersE2E, WhileTheSalePlanScreenEntersAnOrderTheButtonOnlySaysSo)
{
    RecordFloatMessages();
    ASSERT_NO_FATAL_FAILURE(PressSalePlanButtonFor(1));
    TfrmBaseOrder *screen = OrderScreen(SalePlanOrder);
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(screen->OrderIsInEditing());
    ASSERT_EQ(Master(*screen, QStringLiteral("CustomerNo")), QStringLiteral("1"));
    const QString firstName = Master(*screen, QStringLiteral("CustomerName"));
    ASSERT_EQ(firstName, Customer(1, QStringLiteral("CustomerName")));
    // The order entered so far carries a value of the user's own.
    SetMaster(*screen, QStringLiteral("ContactPerson"), QStringLiteral("Typed by the user"));
    // The screen's first-show balloons (its sub-order buttons) come after a short delay.
    ASSERT_TRUE(RunUntil([&] { return screen->FormIsShowed; }));
    floatMessages.clear();

    ASSERT_NO_FATAL_FAILURE(PressSalePlanButtonFor(2));
    EXPECT_EQ(floatMessages, QStringList{InEditingHint(*screen)});
    EXPECT_EQ(OrderScreen(SalePlanOrder), screen);
    EXPECT_TRUE(screen->OrderIsInEditing());
    ASSERT_EQ(screen->dtsMain->RecordCount(), 1);
    EXPECT_TRUE(MasterIsNull(*screen, QStringLiteral("OrderNo")));
    EXPECT_EQ(Master(*screen, QStringLiteral("CustomerNo")), QStringLiteral("1"));
    EXPECT_EQ(Master(*screen, QStringLiteral("CustomerName")), firstName);
    EXPECT_EQ(Master(*screen, QStringLiteral("ContactPerson")), QStringLiteral("Typed by the user"));
}

TEST_F(BaseDataOrdersE2E, TheUnfinishedAmountCellStartsAPaymentOrderForThePartner)
{
    const struct {
        const char *list;
        const char *table;
        const char *keyField;
        TModuleClass *payment;
        qint64 key;
    } cases[] = {
        {"frmCustomer", "Customer", "CustomerNo", ctx().Metadata.CustomerPayOrderModule, 2},
        {"frmSupplier", "Supplier", "SupplierNo", ctx().Metadata.PayToSupplierOrderModule, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.list);
        ASSERT_NE(c.payment, nullptr);
        // As an account set that tracks what its partners owe: the amount's column in that role.
        TModuleClass &partners = module(QString::fromLatin1(c.list));
        partners.UnFinishAmountField = QStringLiteral("UnFinishAmount");
        Exec(QStringLiteral("update %1 set UnFinishAmount=1234.5 where %2=%3")
                 .arg(QString::fromLatin1(c.table), QString::fromLatin1(c.keyField))
                 .arg(c.key));
        TfrmBaseData *list = OpenList(partners.ModuleCode);
        ASSERT_NE(list, nullptr);
        list->btnSearch->click();
        ASSERT_TRUE(GoTo(*list, c.key));
        ASSERT_NO_FATAL_FAILURE(ClickCell(*list, QStringLiteral("UnFinishAmount")));

        TfrmBaseOrder *screen = OrderScreen(c.payment->ModuleCode);
        ASSERT_NE(screen, nullptr);
        EXPECT_TRUE(screen->isVisible());
        EXPECT_TRUE(screen->OrderIsInEditing());
        EXPECT_TRUE(MasterIsNull(*screen, QStringLiteral("OrderNo")));
        EXPECT_EQ(Master(*screen, QString::fromLatin1(c.keyField)), QString::number(c.key));
    }
}

TEST_F(BaseDataOrdersE2E, TheAccountListOpensTheOpeningBalanceOrderScreen)
{
    const QString opening = QStringLiteral("frmInitializeAccountAmountOrder");
    ASSERT_TRUE(ctx().Forms->HasScreen(opening));
    TfrmBaseData *accounts = OpenList(QStringLiteral("frmAccount"));
    ASSERT_NE(accounts, nullptr);
    ASSERT_FALSE(accounts->dtsBaseData->IsEmpty());
    ASSERT_NE(accounts->btnfrmInitializeAccountAmountOrder, nullptr);
    EXPECT_TRUE(ShownAndEnabled(accounts->btnfrmInitializeAccountAmountOrder));
    EXPECT_EQ(accounts->btnfrmInitializeAccountAmountOrder->text(), module(opening).ModuleName);
    accounts->btnfrmInitializeAccountAmountOrder->click();
    TfrmBaseOrder *screen = OrderScreen(opening);
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->isVisible());
    // Opened to look at, not to enter an order.
    EXPECT_FALSE(screen->OrderIsInEditing());
}
