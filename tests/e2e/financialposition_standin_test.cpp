// The balance sheet searched on the demo account set against the real stand-in over a real
// socket, from the report's own period search controls: January asks the server for
// 2024-01-01 0:00 to 2024-02-01 0:00 (so the expense of 31 January counts), both sides'
// totals agree, a later month reuses the rows with its own amounts, and a period control
// left empty asks nothing.
//
// The demo's money before 2024 is its opening balance (cash 8,000, bank 150,000); January
// pays supplier S003 4,000 and the rent 6,000 (on the 31st) and transfers 2,000 from cash
// to the bank; February receives 3,500 from customer C001. Salaries still to pay (52,400),
// the fixed assets (380,000) and their depreciation (45,600) come from the server's
// settings for the demo; their net value is 380,000 − 45,600 = 334,400. No stock moves before
// June: the inventory is 0 until then.
//
// June 2024 (nothing moves stock before it): the inventory is what the audited orders that
// moved stock kept of it at moving-average cost, by the seed's order tables: goods received
// by purchase receipts 2406060001 11,000.00, 2406150001 1,000.00 and 2406170001 500.00 and by
// other receipts 2406010001 29,196.00 (the opening stock), 2406020001 5,320.00, 2406020002
// 5,225.00 and 2406030001 1,440.00, materials by material receipt 2406070001 11,730.00, all
// at their amounts: 65,411.00 in; the T-shirts made, passed receipt 2406200001, at 192 ÷ 200
// of the 4,500.00 of fabric and thread issued to their order: 4,320.00 in. Out at cost:
// purchase return 2406080001 at its amount 110.00, sale delivery 2406120001 (60 G001 at
// 18.00 and 8 G003 at 42.00) 1,416.00, retail sale 2406150001 (2 G001 at 18.00, 1 G005 at
// 58.00) 94.00, the gift 2406150001 (1 G011 at 6.00) 6.00 and the material issue 2406120001
// 4,500.00: 6,126.00 (the transfer 2406050001 takes 648.00 out of WH01 and brings them to
// WH02). 65,411 + 4,320 − 6,126 = 63,605.00 at the end of June.
#include "foundation/widgets/messagedialog.h"
#include "metadata/core/moduleclass.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/widgets/datetimeediteh.h"
#include "reports/financialposition.h"
#include "server/planningcalls.h"
#include "shell/fieldcontrols/fieldcontrolnames.h"
#include "shell/fieldcontrols/modulefieldcontrols.h"
#include "tests/e2e/demomainwindow.h"

#include <QDate>

namespace {

class FinancialPositionE2E : public TDemoMainWindowE2E {
protected:
    void SetUp() override
    {
        TDemoMainWindowE2E::SetUp();
        StartMainWindow();
        // Every server call of the search passes here on its way to the real one.
        FinancialPositionSeams().GetStatement = [this](TServerCallContext &call, double begin, double end,
                                                       TPacketVariant &packet) {
            sent.push_back({begin, end});
            CallInterfaceGetStatementOfFinancialPosition(call, begin, end, packet);
        };
    }
    void TearDown() override
    {
        FinancialPositionSeams() = TFinancialPositionSeams();
        TDemoMainWindowE2E::TearDown();
    }

    const TModuleClass &report()
    {
        const TModuleClass *m =
            ctx().Metadata.Modules.GetModuleByCode(QStringLiteral("frmReportStatementOfFinancialPosition"));
        EXPECT_NE(m, nullptr);
        return *m;
    }
    // The report's search controls, made as the screens make them.
    void MakeSearchPanel()
    {
        CreateModuleFieldControls(ctx(), &form, &panel, report().ModuleNo, false, true, 4, TKeyEvent(), nullptr, 1);
        for (const TModuleFieldClass *f : ctx().Metadata.Fields.TableFields(report().ModuleNo, 1))
            if (f->FieldName == u"OrderDate") {
                from = panel.findChild<TDateTimeEditEh *>(GetModuleFieldControlName(*f, QString()));
                to = panel.findChild<TDateTimeEditEh *>(GetModuleFieldSecondControlName(*f, QString()));
            }
        ASSERT_NE(from, nullptr);
        ASSERT_NE(to, nullptr);
    }
    void Period(QDate first, QDate last)
    {
        from->setValue(QDateTime(first, QTime(0, 0)));
        to->setValue(QDateTime(last, QTime(0, 0)));
    }
    // The three amounts of a side at a record number, as text ("" for Null).
    QStringList Amounts(int row, bool asset)
    {
        const QString side = asset ? QStringLiteral("Asset") : QStringLiteral("Debt");
        rows.SetRecNo(row);
        QStringList out;
        for (const char *name : {"BeginningAmount", "Amount", "EndingAmount"}) {
            const TField &f = rows.FieldByName(side + QLatin1String(name));
            out << (f.IsNull() ? QString() : f.AsCurrency().toString());
        }
        return out;
    }

    QWidget form;
    QWidget panel{&form};
    TDateTimeEditEh *from = nullptr;
    TDateTimeEditEh *to = nullptr;
    TClientDataSet rows;
    std::vector<std::pair<double, double>> sent;
};

TEST_F(FinancialPositionE2E, JanuaryAsksForTheWholeLastDayAndBothSidesAgree)
{
    MakeSearchPanel();
    Period(QDate(2024, 1, 1), QDate(2024, 1, 31));
    ASSERT_TRUE(SearchFinancialPosition(ctx(), report(), &panel, rows));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(TDateTimeValue::toIsoText(sent[0].first), QStringLiteral("2024-01-01 00:00:00"));
    EXPECT_EQ(TDateTimeValue::toIsoText(sent[0].second), QStringLiteral("2024-02-01 00:00:00"));

    ASSERT_EQ(rows.RecordCount(), 44);
    // The layout holds the report's own columns only: the period is no column of it.
    EXPECT_EQ(rows.FindField(QStringLiteral("OrderDate")), nullptr);
    EXPECT_EQ(rows.FieldCount(), 12);
    // Money: 158,000 before; − 4,000 − 6,000 in January (the transfer moves nothing out).
    EXPECT_EQ(Amounts(2, true), QStringList({"158000", "-10000", "148000"}));
    EXPECT_EQ(Amounts(6, true), QStringList({"0", "0", "0"}));
    EXPECT_EQ(Amounts(9, true), QStringList({"0", "0", "0"}));
    EXPECT_EQ(Amounts(12, true), QStringList({"158000", "-10000", "148000"}));
    // The net value restates the two lines above it; the section counts them once.
    EXPECT_EQ(Amounts(27, true), QStringList({"334400", "0", "334400"}));
    // Fixed assets less their depreciation; a section sum that did not change shows no change.
    EXPECT_EQ(Amounts(31, true), QStringList({"334400", "", "334400"}));
    EXPECT_EQ(Amounts(44, true), QStringList({"492400", "-10000", "482400"}));
    // Suppliers were paid 4,000 ahead; salaries are due.
    EXPECT_EQ(Amounts(4, false), QStringList({"0", "-4000", "-4000"}));
    EXPECT_EQ(Amounts(7, false), QStringList({"52400", "0", "52400"}));
    EXPECT_EQ(Amounts(29, false), QStringList({"52400", "-4000", "48400"}));
    EXPECT_EQ(Amounts(39, false), QStringList({"440000", "-6000", "434000"}));
    EXPECT_EQ(Amounts(44, false), Amounts(44, true));

    // February on the same rows: its own amounts, the sides agree again.
    Period(QDate(2024, 2, 1), QDate(2024, 2, 29));
    ASSERT_TRUE(SearchFinancialPosition(ctx(), report(), &panel, rows));
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(TDateTimeValue::toIsoText(sent[1].second), QStringLiteral("2024-03-01 00:00:00"));
    ASSERT_EQ(rows.RecordCount(), 44);
    EXPECT_EQ(Amounts(2, true), QStringList({"148000", "3500", "151500"}));
    EXPECT_EQ(Amounts(6, true), QStringList({"0", "-3500", "-3500"}));
    EXPECT_EQ(Amounts(44, true), QStringList({"482400", "0", "482400"}));
    EXPECT_EQ(Amounts(44, false), Amounts(44, true));
}

TEST_F(FinancialPositionE2E, JuneShowsTheStockBoughtAndSoldAndTheFixedAssetsNetValue)
{
    MakeSearchPanel();
    Period(QDate(2024, 6, 1), QDate(2024, 6, 30));
    ASSERT_TRUE(SearchFinancialPosition(ctx(), report(), &panel, rows));
    ASSERT_EQ(rows.RecordCount(), 44);
    EXPECT_EQ(Amounts(9, true), QStringList({"0", "63605", "63605"}));
    EXPECT_EQ(Amounts(27, true), QStringList({"334400", "0", "334400"}));
    EXPECT_EQ(Amounts(31, true), QStringList({"334400", "", "334400"}));
    // The current assets take the inventory in: money, receivables and 63,605 of stock.
    const QStringList money = Amounts(2, true), receivable = Amounts(6, true), current = Amounts(12, true);
    ASSERT_EQ(current.size(), 3);
    EXPECT_EQ(TCurrency::fromString(current[2]).value().raw,
              TCurrency::fromString(money[2]).value().raw + TCurrency::fromString(receivable[2]).value().raw +
                  TCurrency::fromInt(63605).raw);
    EXPECT_EQ(Amounts(44, false), Amounts(44, true));
}

TEST_F(FinancialPositionE2E, AnEmptyPeriodControlAsksNothing)
{
    MakeSearchPanel();
    Period(QDate(2024, 1, 1), QDate(2024, 1, 31));
    for (TDateTimeEditEh *empty : {from, to}) {
        SCOPED_TRACE(empty == from ? "first" : "second");
        empty->setValue(std::nullopt);
        EXPECT_FALSE(SearchFinancialPosition(ctx(), report(), &panel, rows));
        EXPECT_TRUE(sent.empty());
        ASSERT_EQ(driver.Messages.size(), 1u);
        EXPECT_EQ(driver.Messages[0].title, QStringLiteral("请填写【单据日期】。"));
        driver.Messages.clear();
        Period(QDate(2024, 1, 1), QDate(2024, 1, 31));
    }
    EXPECT_FALSE(rows.Active());
}

} // namespace
