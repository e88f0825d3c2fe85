// Figures of demo orders edited on the order screen against the real stand-in, worked by hand
// from the seed tables and the amount rule (amount = price × quantity × price percentage /
// 100; with the price including 13 % tax, pre-tax = amount / 1.13 to the cent):
// - 销售出库单 2406110001 (customer C002): rows 7 × 118 = 826 and 8 × 45 = 360, 1186 in all;
//   typing row 2's price again keeps 1186, typing 50 makes 8 × 50 = 400 (pre-tax 353.98, tax
//   46.02) and 1226, and that is what the save stores;
// - 采购订单 2406190001: eight rows of 15 × 48 = 720, 5760 in all; row 1 at 16 pieces makes
//   768 and 5808, stored so;
// - a new 销售出库单 pre-filled from the newest order (customer C005, 8 % off, the West Lake
//   shop's department) filled from sale order 2406100001 (C001, 5 % off, the sales
//   department): its two unfinished rows G003-01-M and G003-01-L, 4 each at the parent's
//   88, come in at C001's 5 %: 352 × 0.95 = 334.40 (pre-tax 295.93, tax 38.47), 668.80 in
//   all, and the department is the parent's.
#include "basedata/basedatapicker.h"
#include "foundation/fieldfunctions.h"
#include "metadata/cache/moduledataloader.h"
#include "metadata/core/modulefieldregistry.h"
#include "orders/screen/orderbuilders.h"
#include "orders/editing/orderdetailrows.h"
#include "platform/widgets/dbbuttonedit.h"
#include "shell/baseform/baseformservices.h"
#include "shell/search/fieldcontrolroutines.h"
#include "tests/orders/ordereditingtesting.h"

#include <QDialog>
#include <gtest/gtest.h>

namespace {

// A report screen standing in for the unfinished-parent report in select mode: its rows are
// the report module's rows of the chosen order, read from the server.
class TfrmChosenParentReport : public TModuleForm {
public:
    using TModuleForm::TModuleForm;
    TClientDataSet Rows;
};

class OrderFiguresE2E : public TOrderEditingFixture {
protected:
    void SetUp() override
    {
        TOrderEditingFixture::SetUp();
        if (HasFatalFailure())
            return;
        savedReportSeams = ReportSelectSeams();
        RecordFloatMessages();
    }
    void TearDown() override
    {
        ReportSelectSeams() = savedReportSeams;
        TOrderEditingFixture::TearDown();
    }

    // The detail row of a serial number becomes current; false when there is none.
    static bool ToRow(TfrmBaseOrder &s, int serial)
    {
        s.dtsDetail->CheckBrowseMode();
        for (s.dtsDetail->First(); !s.dtsDetail->Eof(); s.dtsDetail->Next())
            if (s.dtsDetail->FieldByName(u"SerialNo").AsInteger() == serial)
                return true;
        return false;
    }
    // Types a value into a cell of a row, as the grid does.
    static void Type(TfrmBaseOrder &s, int serial, const QString &field, const QString &text)
    {
        ASSERT_TRUE(ToRow(s, serial)) << serial;
        s.dtsDetail->Edit();
        s.dtsDetail->FieldByName(field).SetAsString(text);
        PostIfEditing(*s.dtsDetail);
    }
    // Money of a field as exact text ("<null>" for none).
    static QString Money(const TClientDataSet &ds, const QString &field)
    {
        const TField *f = ds.FindField(field);
        return !f ? QStringLiteral("<no field>") : f->IsNull() ? QStringLiteral("<null>") : f->AsCurrency().toString();
    }
    // "rate percentage price quantity amount pre-tax tax" of the current detail row.
    static QString Figures(const TfrmBaseOrder &s)
    {
        QStringList out;
        for (const char *f : {"DiscountRate", "PricePercentage", "Price", "Quantity", "Amount", "PreTaxAmount",
                              "TaxAmount"})
            if (s.dtsDetail->FindField(QLatin1String(f)))
                out << Money(*s.dtsDetail, QLatin1String(f));
        return out.join(u' ');
    }
    // The same of a stored row.
    QString StoredFigures(const QString &table, const QString &orderNo, int serial, bool taxed)
    {
        QStringList columns{QStringLiteral("DiscountRate"), QStringLiteral("PricePercentage"), QStringLiteral("Price"),
                            QStringLiteral("Quantity"), QStringLiteral("Amount")};
        if (taxed)
            columns << QStringLiteral("PreTaxAmount") << QStringLiteral("TaxAmount");
        for (QString &c : columns)
            c = u'(' + c + QStringLiteral("+0)");
        return Query(QStringLiteral("select %1 from %2 where OrderNo=%3 and SerialNo=%4")
                         .arg(columns.join(QStringLiteral(" || ' ' || ")), table, orderNo)
                         .arg(serial));
    }
    void NothingRequired(const TModuleClass &m)
    {
        for (int table : {1, 2})
            for (TModuleFieldClass *f : ctx().Metadata.Fields.TableFields(m.ModuleNo, table))
                f->RequiredFlag = false;
    }

    TReportSelectSeams savedReportSeams;
};

} // namespace

// Typing a price on a row of a stored sale delivery recomputes the row at the full price, and
// the save stores it so.
TEST_F(OrderFiguresE2E, ATypedPriceKeepsTheStoredRowsFullPrice)
{
    NothingRequired(module(QStringLiteral("frmSaleOrder")));
    TfrmBaseOrder *s = Show(QStringLiteral("frmSaleOrder"));
    ASSERT_NE(s, nullptr);
    s->OpenOrderNo(QStringLiteral("2406110001"));
    s->btnEditClick();
    ASSERT_TRUE(s->OrderIsInEditing());
    ASSERT_EQ(Money(*s->dtsMain, QStringLiteral("SumAmount")), QStringLiteral("1186"));

    Type(*s, 2, QStringLiteral("Price"), QStringLiteral("45"));
    EXPECT_EQ(Figures(*s), QStringLiteral("0 100 45 8 360 318.58 41.42"));
    EXPECT_EQ(Money(*s->dtsMain, QStringLiteral("SumAmount")), QStringLiteral("1186"));

    Type(*s, 2, QStringLiteral("Price"), QStringLiteral("50"));
    EXPECT_EQ(Figures(*s), QStringLiteral("0 100 50 8 400 353.98 46.02"));
    EXPECT_EQ(Money(*s->dtsMain, QStringLiteral("SumAmount")), QStringLiteral("1226"));

    driver.Messages.clear();
    s->btnSaveClick();
    ASSERT_FALSE(s->OrderIsInEditing()) << SeenMessages();
    EXPECT_EQ(Query(QStringLiteral("select SumAmount+0 from SaleOrder where OrderNo=2406110001")),
              QStringLiteral("1226"));
    EXPECT_EQ(StoredFigures(QStringLiteral("SaleOrderDetail"), QStringLiteral("2406110001"), 2, true),
              QStringLiteral("0 100 50 8 400 353.98 46.02"));
    EXPECT_EQ(StoredFigures(QStringLiteral("SaleOrderDetail"), QStringLiteral("2406110001"), 1, true),
              QStringLiteral("0 100 118 7 826 730.97 95.03"));
}

// A quantity typed on a stored purchase order's row: one more piece at 48.
TEST_F(OrderFiguresE2E, ATypedQuantityKeepsTheStoredRowsFullPrice)
{
    NothingRequired(module(QStringLiteral("frmPurchasePlanOrder")));
    TfrmBaseOrder *s = Show(QStringLiteral("frmPurchasePlanOrder"));
    ASSERT_NE(s, nullptr);
    s->OpenOrderNo(QStringLiteral("2406190001"));
    s->btnEditClick();
    ASSERT_TRUE(s->OrderIsInEditing());
    ASSERT_EQ(Money(*s->dtsMain, QStringLiteral("SumAmount")), QStringLiteral("5760"));

    Type(*s, 1, QStringLiteral("Quantity"), QStringLiteral("16"));
    EXPECT_EQ(Figures(*s), QStringLiteral("0 100 48 16 768"));
    EXPECT_EQ(Money(*s->dtsMain, QStringLiteral("SumAmount")), QStringLiteral("5808"));

    // The stand-in asks for the warehouse the demo order does not name yet.
    SetMaster(*s, s->MP->WarehouseNoField, QStringLiteral("1"));
    driver.Messages.clear();
    s->btnSaveClick();
    ASSERT_FALSE(s->OrderIsInEditing()) << SeenMessages();
    EXPECT_EQ(Query(QStringLiteral("select SumAmount+0 from PurchasePlanOrder where OrderNo=2406190001")),
              QStringLiteral("5808"));
    EXPECT_EQ(StoredFigures(QStringLiteral("PurchasePlanOrderDetail"), QStringLiteral("2406190001"), 1, false),
              QStringLiteral("0 100 48 16 768"));
    EXPECT_EQ(StoredFigures(QStringLiteral("PurchasePlanOrderDetail"), QStringLiteral("2406190001"), 2, false),
              QStringLiteral("0 100 48 15 720"));
}

// A new sale delivery pre-filled from another customer's order and then filled from its
// parent sale order: the customer, its discount and the department are the parent's, and the
// parent's rows come in at the parent's price and the parent customer's discount.
TEST_F(OrderFiguresE2E, AnOrderFilledFromItsParentTakesTheParentCustomersDiscount)
{
    // The administrator's newest sale delivery is C005's (8 % off) of the West Lake shop.
    Exec(QStringLiteral("update SaleOrder set OrderDate='2024-06-19' where OrderNo=2406180002"));
    ctx().FormFactory->RegisterClass(
        QStringLiteral("TfrmBaseReport"),
        [](TAppContext &context, const QString &className) -> TModuleForm * {
            return new TfrmChosenParentReport(context, className);
        },
        {});
    const QString parentNo = QStringLiteral("2406100001");
    const TModuleClass &m = module(QStringLiteral("frmSaleOrder"));
    const TModuleClass *report = ctx().Metadata.Modules.GetModuleByNo(m.UnfinishedParentReportModuleNo);
    ASSERT_NE(report, nullptr);
    TReportSelectSeams &seams = ReportSelectSeams();
    seams.PrepareReportSelectForm = [](TModuleForm &, const QString &) {};
    seams.SelectedOrder = [&](TModuleForm &form, QString &no) {
        // The user picks the parent's row in the report.
        auto &rows = static_cast<TfrmChosenParentReport &>(form).Rows;
        TModuleDataLoader(*BaseFormCacheOf(ctx()))
            .QueryModuleDataWithResult(rows, report->ModuleNo, 1, QStringLiteral("a.OrderNo=") + parentNo, QString(),
                                       QString(), QString());
        no = parentNo;
        return rows.Active() && !rows.IsEmpty();
    };
    seams.ReportRows = [](TModuleForm &form) -> TClientDataSet * {
        return &static_cast<TfrmChosenParentReport &>(form).Rows;
    };
    driver.On([](QWidget *w) {
        auto *dialog = qobject_cast<QDialog *>(w);
        if (!dialog || !dynamic_cast<TfrmChosenParentReport *>(dialog->findChild<TModuleForm *>()) ||
            dialog->property("served").toBool())
            return false;
        dialog->setProperty("served", true);
        dialog->accept();
        return true;
    });

    NothingRequired(m);
    TfrmBaseOrder *s = Show(m.ModuleCode);
    ASSERT_NE(s, nullptr);
    s->btnAddClick();
    ASSERT_TRUE(s->OrderIsInEditing());
    ASSERT_EQ(Master(*s, m.CustomerNoField), QStringLiteral("5"));
    ASSERT_EQ(Money(*s->dtsMain, QStringLiteral("CustomerDiscountRate")), QStringLiteral("8"));
    ASSERT_EQ(Master(*s, m.DepartmentNoField), QStringLiteral("7"));
    // 孙丽 (8) handles the West Lake shop's delivery; 刘洋 (5) the sale order of C001.
    ASSERT_FALSE(m.EmployeeNoField.isEmpty());
    ASSERT_EQ(Master(*s, m.EmployeeNoField), QStringLiteral("8"));

    const TModuleFieldClass *field = ctx().Metadata.Fields.GetModuleField(m.ModuleNo, 1, m.ParentOrderNoField);
    ASSERT_NE(field, nullptr);
    auto *edit = qobject_cast<TDBButtonEdit *>(FindModuleFieldControl(s, *field));
    ASSERT_NE(edit, nullptr);
    s->ProcFieldRefToParentOrderNo(edit);

    EXPECT_EQ(Master(*s, m.ParentOrderNoField), parentNo);
    EXPECT_EQ(Master(*s, m.CustomerNoField), QStringLiteral("1"));
    EXPECT_EQ(Master(*s, QStringLiteral("CustomerName")), QStringLiteral("上海衣尚贸易有限公司"));
    EXPECT_EQ(Money(*s->dtsMain, QStringLiteral("CustomerDiscountRate")), QStringLiteral("5"));
    EXPECT_EQ(Master(*s, m.DepartmentNoField), QStringLiteral("4"));
    EXPECT_EQ(Master(*s, QStringLiteral("DepartmentName")), QStringLiteral("销售部"));
    EXPECT_EQ(Master(*s, m.EmployeeNoField), QStringLiteral("5"));
    EXPECT_EQ(Master(*s, QStringLiteral("EmployeeName")), QStringLiteral("刘洋"));
    ASSERT_EQ(s->dtsDetail->RecordCount(), 2);
    QStringList rows;
    s->dtsDetail->CheckBrowseMode();
    for (s->dtsDetail->First(); !s->dtsDetail->Eof(); s->dtsDetail->Next())
        rows << s->dtsDetail->FieldByName(u"SKU").AsString() + u' ' + Figures(*s);
    EXPECT_EQ(rows, (QStringList{QStringLiteral("G003-01-M 5 95 88 4 334.4 295.93 38.47"),
                                 QStringLiteral("G003-01-L 5 95 88 4 334.4 295.93 38.47")}));
    EXPECT_EQ(Money(*s->dtsMain, QStringLiteral("SumAmount")), QStringLiteral("668.8"));

    // The sale order names no warehouse, so choosing it left none: the user picks one.
    SetMaster(*s, m.WarehouseNoField, QStringLiteral("1"));
    driver.Messages.clear();
    s->btnSaveClick();
    ASSERT_FALSE(s->OrderIsInEditing()) << SeenMessages();
    const QString number = Master(*s, QStringLiteral("OrderNo"));
    ASSERT_FALSE(number.isEmpty());
    EXPECT_EQ(Query(QStringLiteral("select CustomerNo || ' ' || DepartmentNo || ' ' || EmployeeNo || ' ' ||"
                                   " (SumAmount+0) from SaleOrder where OrderNo=%1")
                        .arg(number)),
              QStringLiteral("1 4 5 668.8"));
    for (int serial : {1, 2})
        EXPECT_EQ(StoredFigures(QStringLiteral("SaleOrderDetail"), number, serial, true),
                  QStringLiteral("5 95 88 4 334.4 295.93 38.47"));
}
