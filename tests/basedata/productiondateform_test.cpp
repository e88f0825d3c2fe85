// The production-date dialog as the detail input will use it: one kept dialog captioned
// "请输入【生产日期】", opening on today by the computer's clock with the expiration date the
// shelf life later; the two pickers moving each other; the disabled bar showing the days of
// the shelf life gone by the server's clock; Enter and Space confirm, Esc and Cancel close
// without a date. A picture of the dialog is saved.
#include "basedata/productiondateform.h"

#include "foundation/datefunctions.h"
#include "foundation/programclock.h"
#include "platform/widgets/button.h"
#include "platform/widgets/controlprops.h"
#include "platform/widgets/label.h"
#include "tests/platformwidgets/screenshottesting.h"
#include "tests/platformwidgets/widgettesting.h"
#include "tests/shell/shelltesting.h"

#include <QDateEdit>
#include <QSlider>

namespace {

QDate D(const char *text)
{
    return QDate::fromString(QLatin1String(text), QStringLiteral("yyyy-MM-dd"));
}

class ProductionDateDialog : public TWithApp, public ::testing::Test {
protected:
    void SetUp() override
    {
        DateServices().computerNow = [] { return EncodeDateTime(2024, 6, 19, 9, 30); };
        ProgramClock().Set(EncodeDateTime(2024, 6, 19, 10, 0));
    }
    void TearDown() override
    {
        DateServices().computerNow = nullptr;
        FreeInputProductionDateForm();
    }

    // Runs the dialog; `act` works on it while it shows (then it must have closed it).
    bool Run(int days, QDate &date, const std::function<void(TfrmInputProductionDate &)> &act)
    {
        bool acted = false;
        driver.On([&](QWidget *w) {
            auto *form = qobject_cast<TfrmInputProductionDate *>(w);
            if (!form || acted)
                return false;
            acted = true;
            act(*form);
            return true;
        });
        const bool ok = InputProductionDate(env.context, days, date);
        EXPECT_TRUE(acted);
        return ok;
    }

    TShellTestContext env;
    TModalDriver driver;
};

} // namespace

// With 365 days the dialog opens on today and shows today + 365 days as the expiration
// date, the bar at the start; Enter confirms with today.
TEST_F(ProductionDateDialog, OpensOnTodayWithTheExpirationTheShelfLifeLater)
{
    QDate date;
    const bool ok = Run(365, date, [](TfrmInputProductionDate &form) {
        EXPECT_EQ(form.windowTitle(), QStringLiteral("请输入【生产日期】"));
        EXPECT_EQ(form.lblShelfLifeDays->text(), QStringLiteral("365"));
        EXPECT_EQ(form.dtpProductionDate->date(), D("2024-06-19"));
        EXPECT_EQ(form.dtpExpirationDate->date(), D("2025-06-19"));
        EXPECT_FALSE(form.TrackBar1->isEnabled());
        EXPECT_EQ(form.TrackBar1->maximum(), 365);
        EXPECT_EQ(form.TrackBar1->value(), 0);
        EXPECT_EQ(Hint(form.TrackBar1), QStringLiteral("0"));
        EXPECT_FALSE(form.IsOK);
        PressKey(form.dtpProductionDate, Qt::Key_Return);
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(date, D("2024-06-19"));
}

// The pickers move each other by the shelf life; the bar counts the days gone by the
// server's clock and stops at its end.
TEST_F(ProductionDateDialog, ThePickersMoveEachOtherAndTheBarCountsTheDaysGone)
{
    const struct {
        const char *name;
        int days;
        bool setExpiration;
        QDate set;
        QDate production, expiration;
        int bar;
    } cases[] = {
        {"expiration 2024-06-30, 30 days", 30, true, D("2024-06-30"), D("2024-05-31"), D("2024-06-30"), 19},
        {"production 400 days back, 365 days", 365, false, D("2024-06-19").addDays(-400),
         D("2024-06-19").addDays(-400), D("2024-06-19").addDays(-35), 365},
        {"production 10 days back, 365 days", 365, false, D("2024-06-09"), D("2024-06-09"), D("2025-06-09"), 10},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QDate date;
        const bool ok = Run(c.days, date, [&](TfrmInputProductionDate &form) {
            if (c.setExpiration)
                form.dtpExpirationDate->setDate(c.set);
            else
                form.dtpProductionDate->setDate(c.set);
            EXPECT_EQ(form.dtpProductionDate->date(), c.production);
            EXPECT_EQ(form.dtpExpirationDate->date(), c.expiration);
            EXPECT_EQ(form.TrackBar1->value(), c.bar);
            EXPECT_EQ(Hint(form.TrackBar1), QString::number(c.bar));
            PressKey(form.dtpExpirationDate, Qt::Key_Space);
        });
        EXPECT_TRUE(ok);
        EXPECT_EQ(date, c.production);
    }
}

// Esc and Cancel close without a date; a disabled Cancel does nothing; the dialog is kept
// for the next question, which starts unconfirmed on today again.
TEST_F(ProductionDateDialog, EscAndCancelGiveNoDateAndTheDialogIsKept)
{
    TfrmInputProductionDate *kept = nullptr;
    const struct {
        const char *name;
        bool cancelEnabled;
        bool useEsc;
    } cases[] = {{"Esc", true, true}, {"Cancel", true, false}, {"Cancel disabled, then Esc", false, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QDate date = D("2000-01-01");
        const bool ok = Run(30, date, [&](TfrmInputProductionDate &form) {
            if (kept) {
                EXPECT_EQ(&form, kept);
            }
            kept = &form;
            EXPECT_FALSE(form.IsOK);
            EXPECT_EQ(form.dtpProductionDate->date(), D("2024-06-19"));
            form.dtpProductionDate->setDate(D("2024-06-01"));
            form.btnCancel->setEnabled(c.cancelEnabled);
            if (c.useEsc) {
                PressKey(form.dtpProductionDate, Qt::Key_Escape);
                return;
            }
            // The button's handler, as its click or the shortcut runs it.
            form.btnCancelClick();
            EXPECT_EQ(form.isVisible(), !c.cancelEnabled);
            if (form.isVisible())
                PressKey(&form, Qt::Key_Escape);
        });
        EXPECT_FALSE(ok);
        EXPECT_FALSE(date.isValid());
        EXPECT_EQ(ExistingInputProductionDateForm(), kept);
    }
}

TEST_F(ProductionDateDialog, Picture)
{
    QDate date;
    Run(180, date, [](TfrmInputProductionDate &form) {
        form.dtpProductionDate->setDate(D("2024-03-01"));
        SaveScreenshot(&form, QStringLiteral("basedata_production_date"));
        PressKey(&form, Qt::Key_Escape);
    });
}
