// Orders that another screen prepares (the order suggestion's "create orders") are entered
// and saved by the module's order screen hosted in a modal dialog, on the real stand-in: the
// prepared master values, the display text of a prepared customer number, the detail rows
// entered by SKU with their quantities, the new order's number; and when the save is
// refused, no order, no number, and the values still on the screen for the user.
#include "foundation/datefunctions.h"
#include "metadata/core/modulefieldclass.h"
#include "metadata/core/ordersuggestiontable.h"
#include "orders/saving/orderbusinesschecks.h"
#include "tests/foundation/testdatasets.h"
#include "tests/orders/ordereditingtesting.h"

#include <QDialog>
#include <gtest/gtest.h>

namespace {

const QString SaleOrder = QStringLiteral("frmSaleOrder");

class PreparedOrderE2E : public TOrderEditingFixture {
protected:
    void SetUp() override
    {
        TOrderEditingFixture::SetUp();
        if (HasFatalFailure())
            return;
        defineFields(master, {{"CustomerNo", TFieldType::Integer}, {"WarehouseNo", TFieldType::Integer}});
        appendRows(master, {{2, 1}});
        defineFields(detail, {{"SKU", TFieldType::WideString}, {"Quantity", TFieldType::Currency}});
        appendRows(detail, {{QStringLiteral("G001-01-S"), 3}, {QStringLiteral("G001-01-M"), 2}});
        prepared.MasterDataRecord = &master;
        prepared.DetailDataSet = &detail;
        suggestion.OrderModuleCode = SaleOrder;
        // The hosting dialog is watched: after a message box (a refused save) what the screen
        // shows is noted and the dialog is closed, as the user would.
        driver.On([this](QWidget *w) {
            auto *dialog = qobject_cast<QDialog *>(w);
            if (!dialog || !dialog->objectName().startsWith(QStringLiteral("dlg") + SaleOrder))
                return false;
            auto *screen = dialog->findChild<TfrmBaseOrder *>();
            if (!screen)
                return false;
            hosted = screen;
            if (driver.Messages.empty())
                return true; // still at work: looked at again on the next round
            editingAtRefusal = screen->OrderIsInEditing();
            customerShown = Master(*screen, CustomerField()->FieldName);
            detailRows = screen->dtsDetail && screen->dtsDetail->Active() ? screen->dtsDetail->RecordCount() : -1;
            dialog->reject();
            return true;
        });
    }
    void TearDown() override
    {
        DateServices().computerNow = savedNow;
        TOrderEditingFixture::TearDown();
    }
    TModuleFieldClass *CustomerField()
    {
        const TModuleClass &sale = module(SaleOrder);
        return ctx().Metadata.Fields.GetModuleFieldByKeyFieldName(sale.ModuleNo, 1, sale.CustomerNoField);
    }
    bool refusalSeen() const
    {
        for (const TSeenMessage &m : driver.Messages)
            if (m.title.contains(QStringLiteral("信用额度")))
                return true;
        return false;
    }
    int SaleOrderCount() { return Query(QStringLiteral("select count(*) from SaleOrder")).toInt(); }

    TClientDataSet master, detail;
    EditOrder_RecordType prepared;
    OrderSuggestion_Property suggestion;
    QPointer<TfrmBaseOrder> hosted;
    bool editingAtRefusal = false;
    QString customerShown;
    int detailRows = -1;
    std::function<TDateTime()> savedNow = DateServices().computerNow;
};

} // namespace

TEST_F(PreparedOrderE2E, TheHostedScreenSavesThePreparedOrderAndAnswersItsNumber)
{
    const int before = SaleOrderCount();
    qint64 orderNo = -1;
    EXPECT_TRUE(CreateOrderThroughOrderForm(ctx(), suggestion, prepared, orderNo));
    ASSERT_GT(orderNo, 0);
    EXPECT_EQ(SaleOrderCount(), before + 1);
    const QString no = QString::number(orderNo);
    EXPECT_EQ(Query(QStringLiteral("select CustomerNo from SaleOrder where OrderNo=%1").arg(no)), QStringLiteral("2"));
    EXPECT_EQ(Query(QStringLiteral("select WarehouseNo from SaleOrder where OrderNo=%1").arg(no)), QStringLiteral("1"));
    EXPECT_EQ(Query(QStringLiteral("select group_concat(GoodsNo || '/' || ColorNo || '/' || SizeNo || '=' || "
                                   "cast(Quantity as integer), ';') from (select * from SaleOrderDetail "
                                   "where OrderNo=%1 order by SizeNo)")
                        .arg(no)),
              QStringLiteral("1/1/1=3;1/1/2=2"));
    // The screen went with its dialog, and the caller's record is its own.
    EXPECT_TRUE(hosted.isNull());
    EXPECT_FALSE(prepared.EditAfterFormShow);
    EXPECT_FALSE(prepared.Saved);
}

TEST_F(PreparedOrderE2E, ARefusedSaveMakesNoOrderAndLeavesTheValuesOnScreen)
{
    // Customer 2 owes more than its credit allows.
    module(QStringLiteral("frmCustomer")).UnFinishAmountField = QStringLiteral("UnFinishAmount");
    Exec(QStringLiteral("update Customer set UnFinishAmount=4000, CreditAmount=4000, CreditDays=0, "
                        "EditDate='2030-01-01 00:00:00' where CustomerNo=2;"));
    const QString customerName = Query(QStringLiteral("select CustomerName from Customer where CustomerNo=2"));
    const QString customerCode = Query(QStringLiteral("select CustomerCode from Customer where CustomerNo=2"));
    const int before = SaleOrderCount();
    qint64 orderNo = -1;
    EXPECT_FALSE(CreateOrderThroughOrderForm(ctx(), suggestion, prepared, orderNo));
    EXPECT_EQ(orderNo, 0);
    EXPECT_EQ(SaleOrderCount(), before);
    ASSERT_TRUE(refusalSeen());
    // Up to the refusal the order was entered as prepared, the customer shown by its display
    // text, and the screen was left editing for the user.
    EXPECT_TRUE(editingAtRefusal);
    EXPECT_TRUE(customerShown == customerName || customerShown == customerCode) << customerShown.toStdString();
    EXPECT_FALSE(customerShown.isEmpty());
    EXPECT_EQ(detailRows, 2);
    EXPECT_TRUE(hosted.isNull()); // freed all the same
}
