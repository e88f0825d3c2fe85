// The MRP explanation opened through the shell on the demo account set, with the drawn parts
// of the example fixed: the bill of materials with the labels the metadata gives, the first
// order's demand, plan (with its formula filled in) and purchase, the eight order dates, the
// running totals across orders, and a new example at every showing.
#include "metadata/core/modulefieldclass.h"
#include "orders/mrp/mrpoperation.h"
#include "orders/mrp/mrpoperationhelp.h"
#include "shell/mainwindow/mainwindow.h"
#include "tests/orders/ordertesting.h"
#include "tests/platformwidgets/screenshottesting.h"

#include <QPlainTextEdit>
#include <QRegularExpression>

namespace {

class MrpOperationHelpTest : public TOrderScreenFixture {
protected:
    void SetUp() override
    {
        TOrderScreenFixture::SetUp();
        RegisterMrpScreens(*env->context.FormFactory);
    }
    void TearDown() override
    {
        MrpHelpRandomSource() = nullptr;
        TOrderScreenFixture::TearDown();
    }

    // Opens the module as the shell does and waits for its after-show step.
    TfrmMrpOperationHelp *OpenHelp()
    {
        EXPECT_TRUE(ctx().Forms->OpenModuleByCode(QStringLiteral("frmMrpOperationHelp"), QString()));
        auto *help = qobject_cast<TfrmMrpOperationHelp *>(ctx().Forms->FindFormByName(QStringLiteral("frmMrpOperationHelp")));
        if (!help)
            return nullptr;
        bool settled = false;
        QTimer::singleShot(2 * TfrmBase::AfterFormShowDelayMs, help, [&settled] { settled = true; });
        EXPECT_TRUE(RunUntil([&] { return settled && help->memoMrpDescription; }));
        return help;
    }
    static QString Text(const TfrmMrpOperationHelp &help)
    {
        return help.memoMrpDescription ? help.memoMrpDescription->toPlainText() : QString();
    }
    QString ModuleName(const QString &code) { return module(code).ModuleName; }
    // The lines of the text (the memo shows CR LF as one break).
    static QStringList Lines(const QString &text)
    {
        return text.split(QRegularExpression(QStringLiteral("\r?\n")));
    }
};

} // namespace

TEST_F(MrpOperationHelpTest, FirstOrderOfTheExampleWithTheDrawsAtZero)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    MrpHelpRandomSource() = [](int) { return 0; };
    TfrmMrpOperationHelp *help = OpenHelp();
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->windowTitle(), ModuleName(QStringLiteral("frmMrpOperation")) + QStringLiteral(" - 帮助"));
    const QStringList lines = Lines(Text(*help));
    ASSERT_GT(lines.size(), 12);

    // Labels from the metadata: the damage rate's caption without its "(%)".
    TModuleFieldClass *rate = nullptr;
    ASSERT_TRUE(ctx().Metadata.Fields.FindModuleField(module(QStringLiteral("frmMaterial")).ModuleNo, 1,
                                                      QStringLiteral("WasteRate"), rate));
    const QString rateLabel = rate->FieldCaption.left(rate->FieldCaption.indexOf(u'('));
    ASSERT_FALSE(rateLabel.isEmpty());
    ASSERT_NE(rateLabel, rate->FieldCaption);
    const QString minLabel = QStringLiteral("库存数量下限");
    EXPECT_EQ(lines[0], QStringLiteral("例子: "));
    EXPECT_EQ(lines[1], QString());
    EXPECT_EQ(lines[2], QStringLiteral("衣服 = 布 * 1 个 (%1: 10%,  %2: 9) + 拉链 * 1 个 (%1: 0%,  %2: 60) + "
                                       "纽扣 * 6 个 (%1: 1%,  %2: 180)")
                            .arg(rateLabel, minLabel));

    const QString order = ModuleName(QStringLiteral("frmGoodsManufactureOrder"));
    const QString demand = ModuleName(QStringLiteral("frmGoodsManufactureOrderMaterial"));
    const QString plan = ModuleName(QStringLiteral("frmPurchaseMaterialPlanOrder"));
    const QString purchase = ModuleName(QStringLiteral("frmPurchaseMaterialOrder"));
    const QString take = ModuleName(QStringLiteral("frmGoodsManufactureOrderTakeMaterial"));
    const QString mrp = ModuleName(QStringLiteral("frmMrpOperation"));
    const QString six(6, u' ');
    const QString twelve(12, u' ');
    const QStringList first = lines.mid(3, 13);
    const QStringList expected = {
        QString(),
        QString(),
        QStringLiteral("2000-01-04【%1】: 衣服: 150").arg(order),
        six + six + demand + QStringLiteral(" : 布: 150(=150 * 1), 拉链: 150(=150 * 1), 纽扣: 900(=150 * 6)"),
        twelve + demand + QStringLiteral("【总数量】 : 布: 150, 拉链: 150, 纽扣: 900"),
        QString(),
        QStringLiteral("2000-01-05【%1】1 : ").arg(mrp),
        six + six + plan +
            QStringLiteral(" : 布: 176(=(150 - 0 + 0) / (1-10%) + 9), 拉链: 210(=(150 - 0 + 0) / (1-0%) + 60), "
                           "纽扣: 1090(=(900 - 0 + 0) / (1-1%) + 180)"),
        twelve + plan + QStringLiteral("【总数量】 : 布: 176, 拉链: 210, 纽扣: 1090"),
        QStringLiteral("2000-01-06") + six + purchase + QStringLiteral(" : 布: 200, 拉链: 300, 纽扣: 1100"),
        twelve + purchase + QStringLiteral("【总数量】 : 布: 200, 拉链: 300, 纽扣: 1100"),
        QStringLiteral("2000-01-07") + six + take + QStringLiteral(" : 布: 150, 拉链: 150, 纽扣: 900"),
        twelve + take + QStringLiteral("【总数量】 : 布: 150, 拉链: 150, 纽扣: 900"),
    };
    EXPECT_EQ(first, expected);
    // The part taken in excess: nothing, with the subtraction shown.
    EXPECT_EQ(lines[16], six + six + QStringLiteral("领取原材料单多领取的部分 : 布: 0(=150 - 150), 拉链: 0(=150 - 150), "
                                                    "纽扣: 0(=900 - 900)"));

    // Eight orders, six days apart, each with its MRP run a day later.
    QStringList orderDates;
    QStringList runDates;
    static const QRegularExpression orderLine(QStringLiteral("^(\\d{4}-\\d\\d-\\d\\d)【") + order +
                                              QStringLiteral("】: 衣服: (\\d+)$"));
    static const QRegularExpression runLine(QStringLiteral("^(\\d{4}-\\d\\d-\\d\\d)【") + mrp +
                                            QStringLiteral("】(\\d) : $"));
    QStringList quantities;
    for (const QString &line : lines) {
        if (const QRegularExpressionMatch m = orderLine.match(line); m.hasMatch()) {
            orderDates << m.captured(1);
            quantities << m.captured(2);
        }
        if (const QRegularExpressionMatch m = runLine.match(line); m.hasMatch())
            runDates << m.captured(1) + u'#' + m.captured(2);
    }
    EXPECT_EQ(orderDates, (QStringList{"2000-01-04", "2000-01-10", "2000-01-16", "2000-01-22", "2000-01-28",
                                       "2000-02-03", "2000-02-09", "2000-02-15"}));
    EXPECT_EQ(runDates, (QStringList{"2000-01-05#1", "2000-01-11#2", "2000-01-17#3", "2000-01-23#4", "2000-01-29#5",
                                     "2000-02-04#6", "2000-02-10#7", "2000-02-16#8"}));
    EXPECT_EQ(quantities, (QStringList{"150", "250", "350", "450", "550", "650", "750", "850"}));

    // The second order works on the totals: demand 150 + 250 = 400 of cloth, 200 bought.
    // (400 − 200 + 0) / 0.9 = 222.2 → 223, + 9 = 232; buttons (2400 − 1100) / 0.99 = 1313.1
    // → 1314, + 180 = 1494; the zip needs nothing beyond its limit: 400 − 300 + 60 = 160.
    const qsizetype secondPlan = lines.indexOf(QStringLiteral("2000-01-11【%1】2 : ").arg(mrp));
    ASSERT_GT(secondPlan, 0);
    EXPECT_EQ(lines[secondPlan + 1],
              six + six + plan +
                  QStringLiteral(" : 布: 232(=(400 - 200 + 0) / (1-10%) + 9), 拉链: 160(=(400 - 300 + 0) / (1-0%) + 60), "
                                 "纽扣: 1494(=(2400 - 1100 + 0) / (1-1%) + 180)"));
    EXPECT_EQ(lines[secondPlan + 2], twelve + plan + QStringLiteral("【总数量】 : 布: 408, 拉链: 370, 纽扣: 2584"));
    EXPECT_EQ(lines[secondPlan + 3],
              QStringLiteral("2000-01-12") + six + purchase + QStringLiteral(" : 布: 300, 拉链: 200, 纽扣: 1500"));
    SaveScreenshot(main.get(), QStringLiteral("mrp_help"));
}

TEST_F(MrpOperationHelpTest, EveryShowingMakesANewExampleWithTheSameDatesAndBill)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    MrpHelpRandomSource() = [](int) { return 0; };
    TfrmMrpOperationHelp *help = OpenHelp();
    ASSERT_NE(help, nullptr);
    const QStringList zero = Lines(Text(*help));
    help->close();

    // Drawn parts at their highest: 30 more garments per order, 4 more of every material taken.
    MrpHelpRandomSource() = [](int count) { return count - 1; };
    ASSERT_EQ(OpenHelp(), help); // the same screen, shown again
    const QStringList high = Lines(Text(*help));
    ASSERT_EQ(high.size(), zero.size());
    EXPECT_EQ(high.mid(0, 3), zero.mid(0, 3));
    EXPECT_EQ(high[5], QStringLiteral("2000-01-04【%1】: 衣服: 180").arg(module(QStringLiteral("frmGoodsManufactureOrder")).ModuleName));
    EXPECT_TRUE(high[6].endsWith(QStringLiteral(" : 布: 180(=180 * 1), 拉链: 180(=180 * 1), 纽扣: 1080(=180 * 6)")))
        << high[6].toStdString();
    EXPECT_TRUE(high[14].endsWith(QStringLiteral(" : 布: 184, 拉链: 184, 纽扣: 1084"))) << high[14].toStdString();
    EXPECT_TRUE(high[16].endsWith(QStringLiteral(" : 布: 4(=184 - 180), 拉链: 4(=184 - 180), 纽扣: 4(=1084 - 1080)")))
        << high[16].toStdString();
    // The totals start afresh at every showing: the first order's totals are its own values.
    EXPECT_TRUE(high[7].endsWith(QStringLiteral("】 : 布: 180, 拉链: 180, 纽扣: 1080"))) << high[7].toStdString();
    // The same dates on the same lines.
    const auto dates = [](const QStringList &lines) {
        QStringList out;
        for (qsizetype i = 0; i < lines.size(); ++i)
            if (lines[i].startsWith(QStringLiteral("2000-")))
                out << QString::number(i) + u' ' + lines[i].left(10);
        return out;
    };
    EXPECT_EQ(dates(high).size(), 32);
    EXPECT_EQ(dates(high), dates(zero));
}
