// The parent payment of the unfinished-payment reports handed out over the parent's rows:
// each row's share and open amount, the remainder left on the parent's last row (when the
// next parent starts and when the row is the last of all), rows without a parent, the
// final order by order number, and the reports it leaves alone.
#include "metadata/core/moduleclass.h"
#include "metadata/core/modulefieldregistry.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "reports/paymentallocation.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

struct TIn {
    int orderNo;
    std::optional<int> parent;
    const char *amount;
    const char *paid;
    const char *parentPaid; // as the server delivers it: the parent's payment in all its rows
};

struct TOut {
    int orderNo;
    const char *share;
    const char *open; // nullptr: Null
};

TModuleClass PaymentReport(const char *code = "frmReportSaleOrderPaymentUnfinished")
{
    TModuleClass m;
    m.ModuleNo = 14055;
    m.ModuleCode = QString::fromUtf8(code);
    m.ParentOrderNoField = QStringLiteral("ParentOrderNo");
    m.ParentOrderFinishAmountField = QStringLiteral("ParentOrderFinishAmount");
    m.UnFinishAmountField = QStringLiteral("UnFinishAmount");
    m.AmountField = QStringLiteral("Amount");
    m.AccountPaymentAmountField = QStringLiteral("AccountPaymentAmount");
    return m;
}

std::unique_ptr<TClientDataSet> Rows(const std::vector<TIn> &rows)
{
    auto ds = std::make_unique<TClientDataSet>();
    ds->FieldDefs().Add(QStringLiteral("OrderNo"), TFieldType::Largeint);
    ds->FieldDefs().Add(QStringLiteral("ParentOrderNo"), TFieldType::Largeint);
    ds->FieldDefs().Add(QStringLiteral("Amount"), TFieldType::Currency);
    ds->FieldDefs().Add(QStringLiteral("AccountPaymentAmount"), TFieldType::Currency);
    ds->FieldDefs().Add(QStringLiteral("ParentOrderFinishAmount"), TFieldType::FMTBcd, 4).Precision = 18;
    ds->FieldDefs().Add(QStringLiteral("UnFinishAmount"), TFieldType::FMTBcd, 4).Precision = 18;
    ds->CreateDataSet();
    for (const TIn &r : rows) {
        ds->Append();
        ds->FieldByName(QStringLiteral("OrderNo")).SetAsString(QString::number(r.orderNo));
        if (r.parent)
            ds->FieldByName(QStringLiteral("ParentOrderNo")).SetAsString(QString::number(*r.parent));
        ds->FieldByName(QStringLiteral("Amount")).SetAsString(QString::fromUtf8(r.amount));
        ds->FieldByName(QStringLiteral("AccountPaymentAmount")).SetAsString(QString::fromUtf8(r.paid));
        ds->FieldByName(QStringLiteral("ParentOrderFinishAmount"))
            .SetAsString(QString::fromUtf8(r.parentPaid));
        ds->Post();
    }
    ds->First();
    return ds;
}

TCurrency Money(const char *text)
{
    return TCurrency::fromString(QString::fromUtf8(text)).value();
}

// The rows in their order as "order no: share / open".
QStringList Read(TClientDataSet &ds)
{
    QStringList rows;
    for (ds.First(); !ds.Eof(); ds.Next()) {
        const TField &open = ds.FieldByName(QStringLiteral("UnFinishAmount"));
        rows << ds.FieldByName(QStringLiteral("OrderNo")).AsString() + QStringLiteral(": ") +
                    ds.FieldByName(QStringLiteral("ParentOrderFinishAmount")).AsCurrency().toString() +
                    QStringLiteral(" / ") +
                    (open.IsNull() ? QStringLiteral("null") : open.AsCurrency().toString());
    }
    ds.First();
    return rows;
}

QStringList Expected(const std::vector<TOut> &rows)
{
    QStringList out;
    for (const TOut &r : rows)
        out << QString::number(r.orderNo) + QStringLiteral(": ") + Money(r.share).toString() +
                   QStringLiteral(" / ") + (r.open ? Money(r.open).toString() : QStringLiteral("null"));
    return out;
}

TEST(PaymentAllocation, TheParentPaymentCoversTheRowsInTurn)
{
    const struct {
        const char *name;
        std::vector<TIn> in;
        std::vector<TOut> out;
    } cases[] = {
        {"100 over two rows of 60: the second stays 20 open",
         {{1, 10, "60", "0", "100"}, {2, 10, "60", "0", "100"}},
         {{1, "60", nullptr}, {2, "40", "20"}}},
        {"150 over two rows of 60 that end the data set: 30 too much on the last row",
         {{1, 10, "60", "0", "150"}, {2, 10, "60", "0", "150"}},
         {{1, "60", nullptr}, {2, "90", "-30"}}},
        {"150 over two rows of 60 with a parent after them: the 30 goes back when it starts",
         {{1, 10, "60", "0", "150"}, {2, 10, "60", "0", "150"}, {3, 20, "50", "10", "20"}},
         {{1, "60", nullptr}, {2, "90", "-30"}, {3, "20", "20"}}},
        {"a row paid in full by itself needs nothing of a parent payment of 0",
         {{1, 10, "80", "80", "0"}},
         {{1, "0", nullptr}}},
        {"a row's own payment is counted before the parent's",
         {{1, 10, "100", "30", "50"}, {2, 10, "40", "0", "50"}},
         {{1, "50", "20"}, {2, "0", "40"}}},
        {"four decimals stay exact",
         {{1, 10, "0.3333", "0", "0.5"}, {2, 10, "0.3333", "0.0001", "0.5"}},
         {{1, "0.3333", nullptr}, {2, "0.1667", "0.1665"}}},
        {"rows without a parent order pay each with their own payment",
         {{5, std::nullopt, "80", "0", "30"}, {6, std::nullopt, "40", "0", "50"}, {7, 10, "100", "0", "0"}},
         {{5, "30", "50"}, {6, "50", "-10"}, {7, "0", "100"}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto ds = Rows(c.in);
        AllocateParentPayments(PaymentReport(), *ds);
        EXPECT_EQ(Read(*ds), Expected(c.out));
    }
}

TEST(PaymentAllocation, RowsEndInOrderNumberOrderWithTheFirstCurrent)
{
    // Parent 10 comes first in the allocation, though its rows have the higher numbers.
    auto ds = Rows({{2, 20, "70", "0", "100"},
                    {1, 30, "10", "0", "0"},
                    {4, 10, "50", "0", "60"},
                    {5, 10, "50", "0", "60"},
                    {3, 20, "70", "0", "100"}});
    ds->SetRecNo(3);
    int scrolls = 0;
    ds->AfterScroll = [&](TClientDataSet &) { ++scrolls; };
    AllocateParentPayments(PaymentReport("frmReportPurchaseOrderPaymentUnfinished"), *ds);
    EXPECT_EQ(ds->RecNo(), 1);
    // The screen hears the one move to the first row, not every row passed.
    EXPECT_LE(scrolls, 1);
    EXPECT_EQ(
        Read(*ds),
        Expected({{1, "0", "10"}, {2, "70", nullptr}, {3, "30", "40"}, {4, "50", nullptr}, {5, "10", "40"}}));
}

TEST(PaymentAllocation, OnlyTheThreeReportsAreAllocated)
{
    for (const char *code :
         {"frmReportPurchaseOrderPaymentUnfinished", "frmReportPurchaseMaterialOrderPaymentUnfinished",
          "frmReportSaleOrderPaymentUnfinished"}) {
        SCOPED_TRACE(code);
        auto ds = Rows({{1, 10, "60", "0", "100"}, {2, 10, "60", "0", "100"}});
        AllocateParentPayments(PaymentReport(code), *ds);
        EXPECT_EQ(Read(*ds), Expected({{1, "60", nullptr}, {2, "40", "20"}}));
    }
    // The codes are compared exactly.
    for (const char *code : {"frmReportSaleOrder", "frmreportsaleorderpaymentunfinished",
                             "frmReportSaleOrderPaymentUnfinished2", ""}) {
        SCOPED_TRACE(code);
        auto ds = Rows({{2, 10, "60", "0", "100"}, {1, 10, "60", "0", "100"}});
        AllocateParentPayments(PaymentReport(code), *ds);
        EXPECT_EQ(Read(*ds), Expected({{2, "100", nullptr}, {1, "100", nullptr}}));
    }
}

// The search panel's filter may hide some rows of a parent; the parent's payment is still
// shared over all of them, and the filter stays.
TEST(PaymentAllocation, RowsAFilterHidesShareThePaymentToo)
{
    auto ds = Rows({{1, 10, "60", "0", "100"}, {2, 10, "60", "0", "100"}});
    ds->SetFilter(QStringLiteral("OrderNo = 2"));
    ds->SetFiltered(true);
    AllocateParentPayments(PaymentReport(), *ds);
    EXPECT_TRUE(ds->Filtered());
    EXPECT_EQ(Read(*ds), Expected({{2, "40", "20"}}));
    ds->SetFiltered(false);
    EXPECT_EQ(Read(*ds), Expected({{1, "60", nullptr}, {2, "40", "20"}}));
}

// A grouped search leaves out the columns the allocation needs: the rows stay as loaded.
TEST(PaymentAllocation, RowsWithoutTheRoleFieldsStayAsLoaded)
{
    auto ds = std::make_unique<TClientDataSet>();
    ds->FieldDefs().Add(QStringLiteral("SupplierNo"), TFieldType::Integer);
    ds->FieldDefs().Add(QStringLiteral("Amount"), TFieldType::Currency);
    ds->FieldDefs().Add(QStringLiteral("UnFinishAmount"), TFieldType::Currency);
    ds->CreateDataSet();
    ds->Append();
    ds->FieldByName(QStringLiteral("SupplierNo")).SetAsString(QStringLiteral("3"));
    ds->FieldByName(QStringLiteral("Amount")).SetAsString(QStringLiteral("60"));
    ds->Post();
    EXPECT_NO_THROW(AllocateParentPayments(PaymentReport(), *ds));
    EXPECT_TRUE(ds->FieldByName(QStringLiteral("UnFinishAmount")).IsNull());
    EXPECT_EQ(ds->FieldByName(QStringLiteral("Amount")).AsCurrency(), Money("60"));
}

// The report's field registry: the parent order number read as "a.ParentOrderNo".
struct TReportFields {
    TReportFields()
    {
        int serial = 0;
        registry.AppendModuleField(14055, 1, QStringLiteral("OrderNo"), serial);
        registry.AppendModuleField(14055, 1, QStringLiteral("ParentOrderNo"), serial)->KeyFieldNameTableAlias =
            QStringLiteral("a");
        registry.CreateHash();
    }
    TModuleFieldRegistry registry;
};

// A search brings some documents of a parent; the parent's payment is shared over all of
// them, read with the parents' condition, and each row shows what it got there.
TEST(PaymentAllocation, AParentsPaymentIsSharedOverAllItsDocuments)
{
    TReportFields fields;
    // Every document: parent 10 paid 600 over 1,000 and 500; parent 20 paid 100 over 80 and 10,
    // 10 more than both; parent 30 paid nothing.
    const std::vector<TIn> all = {{1, 10, "1000", "0", "600"}, {2, 10, "500", "0", "600"},
                                  {3, 20, "80", "0", "100"},   {4, 20, "10", "0", "100"},
                                  {5, 30, "70", "0", "0"}};
    const auto rowsOf = [&all](std::initializer_list<int> orderNos) {
        std::vector<TIn> rows;
        for (const TIn &r : all)
            if (std::find(orderNos.begin(), orderNos.end(), r.orderNo) != orderNos.end())
                rows.push_back(r);
        return rows;
    };
    const struct {
        const char *name;
        std::vector<TIn> searched;
        const char *where; // the condition the parents' documents are read with
        std::vector<TOut> out;
    } cases[] = {
        {"every document", all, " and a.ParentOrderNo in (10,20,30)",
         {{1, "600", "400"}, {2, "0", "500"}, {3, "80", nullptr}, {4, "20", "-10"}, {5, "0", "70"}}},
        {"the later document of a parent alone", rowsOf({2}), " and a.ParentOrderNo in (10)", {{2, "0", "500"}}},
        {"the earlier document alone", rowsOf({1, 5}), " and a.ParentOrderNo in (10,30)",
         {{1, "600", "400"}, {5, "0", "70"}}},
        {"the last document of a parent paid more than its documents", rowsOf({4}),
         " and a.ParentOrderNo in (20)", {{4, "20", "-10"}}},
        {"a parent's documents come in the reverse order", {all[1], all[0]}, " and a.ParentOrderNo in (10)",
         {{1, "600", "400"}, {2, "0", "500"}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto ds = Rows(c.searched);
        QStringList asked;
        AllocateParentPayments(PaymentReport(), fields.registry, *ds,
                               [&](const QString &where, TClientDataSet &rows) {
                                   asked << where;
                                   // The server's order is no order-number order.
                                   auto whole = Rows(std::vector<TIn>(all.rbegin(), all.rend()));
                                   rows.SetData(whole->Data());
                                   return true;
                               });
        EXPECT_EQ(asked, QStringList{QString::fromUtf8(c.where)});
        EXPECT_EQ(Read(*ds), Expected(c.out));
    }
}

// Rows without a parent ask nothing; without an answer the payment is shared over the rows
// at hand.
TEST(PaymentAllocation, WithoutParentsOrWithoutAnAnswerTheRowsAtHandShare)
{
    TReportFields fields;
    int asked = 0;
    const TReportRowsQuery noAnswer = [&asked](const QString &, TClientDataSet &) {
        ++asked;
        return false;
    };
    auto parentless = Rows({{5, std::nullopt, "80", "0", "30"}, {6, std::nullopt, "40", "0", "50"}});
    AllocateParentPayments(PaymentReport(), fields.registry, *parentless, noAnswer);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(Read(*parentless), Expected({{5, "30", "50"}, {6, "50", "-10"}}));

    auto one = Rows({{2, 10, "500", "0", "600"}});
    AllocateParentPayments(PaymentReport(), fields.registry, *one, noAnswer);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(Read(*one), Expected({{2, "600", "-100"}}));
}

TEST(PaymentAllocation, TheParentsConditionNamesTheFieldsColumnAndQuotesTexts)
{
    TReportFields fields;
    const TModuleClass report = PaymentReport();
    EXPECT_EQ(ParentOrdersCondition(report, fields.registry, {QStringLiteral("2406140001")}),
              QStringLiteral(" and a.ParentOrderNo in (2406140001)"));
    EXPECT_EQ(ParentOrdersCondition(report, fields.registry, {QStringLiteral("7"), QStringLiteral("O'B")}),
              QStringLiteral(" and a.ParentOrderNo in (7,'O''B')"));
    EXPECT_EQ(ParentOrdersCondition(report, fields.registry, {}), QString());
    TModuleClass unnamed = report;
    unnamed.ParentOrderNoField.clear();
    EXPECT_EQ(ParentOrdersCondition(unnamed, fields.registry, {QStringLiteral("7")}), QString());
}

} // namespace
