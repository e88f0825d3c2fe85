/*
 * Checks the quick date-range pop-up's layout and click handling. SetUp registers the date ranges,
 * takes the form from QuickSelectDateForm(true) and swaps both appliers for recorders that log
 * "range N" or "days N" plus the target control. TearDown restores the default appliers and hides
 * the form instead of deleting it. Layout tests compare tile nesting, tags and geometry with
 * numbers worked out from the tile sizes and gaps. The click test sends synthetic mouse presses,
 * and the last test runs the default appliers against a fixed program clock.
 */
#include "foundation/daterange.h"
#include "foundation/programclock.h"
#include "foundation/widgets/quickselectdate.h"
#include "platform/widgets/controlprops.h"
#include "platform/widgets/datetimeediteh.h"
#include "platform/widgets/label.h"
#include "platform/widgets/panel.h"
#include "tests/platformwidgets/widgettesting.h"

#include <QMouseEvent>
#include <gtest/gtest.h>

namespace {

class QuickSelectDateTest : public TWithApp, public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterDateRanges();
        form = QuickSelectDateForm(true);
        SetDateRangeAppliers(
            [this](QWidget *control, int index) {
                applied << QStringLiteral("range %1").arg(index);
                targets << control;
                return true;
            },
            [this](QWidget *control, int days) {
                applied << QStringLiteral("days %1").arg(days);
                targets << control;
                return true;
            });
    }
    void TearDown() override
    {
        SetDateRangeAppliers({}, {});
        form->hide();
    }
    // The default point (2, 2) sits in a tile's top-left corner, left of where nested tiles begin,
    // so the click lands on that tile and not on one inside it.
    void click(QWidget *w, QPoint at = {2, 2})
    {
        QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        // sendEvent delivers at once, so the applier has already run when click() returns.
        QApplication::sendEvent(w, &press);
        QApplication::sendEvent(w, &release);
    }
    TfrmQuickSelectDate *form = nullptr;
    QStringList applied;
    QList<QWidget *> targets;
};

// Maps a range code to the Index registered for it, which is the value the tiles carry as tags and
// that range appliers receive.
int rangeIndex(const char *code)
{
    TDatetimeRangeType r;
    FindDateRangeByCode(QString::fromLatin1(code), r);
    return r.Index;
}

} // namespace

// Each named range from Today up to ThisYear sits inside the next coarser one, while LastYear sits
// beside ThisYear.
TEST_F(QuickSelectDateTest, NamedRangesNestByGranularity)
{
    const char *chain[] = {"Today", "ThisWeek", "ThisMonth", "ThisQuarter", "ThisYear"};
    for (int i = 0; i + 1 < int(std::size(chain)); ++i) {
        SCOPED_TRACE(chain[i]);
        EXPECT_EQ(form->rangeTile(QString::fromLatin1(chain[i]))->parentWidget(),
                  form->rangeTile(QString::fromLatin1(chain[i + 1])));
    }
    TPanel *lastYear = form->rangeTile(QStringLiteral("LastYear"));
    TPanel *thisYear = form->rangeTile(QStringLiteral("ThisYear"));
    EXPECT_EQ(lastYear->parentWidget(), thisYear->parentWidget());
    EXPECT_LT(lastYear->x(), thisYear->x()); // "LastYear" is the leftmost tile
    EXPECT_EQ(lastYear->geometry(), QRect(12, 12, 80, 128));
    // Sizes follow from 80 x 32 tiles 12 apart, containers starting their tiles at 80.
    struct Case {
        const char *code;
        QRect geometry;
    } cases[] = {
        {"Yesterday", QRect(92, 12, 80, 32)},  {"Today", QRect(184, 12, 80, 32)},
        {"ThisWeek", QRect(184, 12, 276, 56)}, {"LastWeek", QRect(92, 12, 80, 56)},
        {"ThisMonth", QRect(184, 12, 472, 80)}, {"ThisQuarter", QRect(184, 12, 668, 104)},
        {"ThisYear", QRect(104, 12, 864, 128)},
    };
    // Worked example: ThisQuarter starts at 184 inside ThisYear and is 668 wide, and 184 + 668 +
    // 12 = 864, ThisYear's width. Heights grow by 24 per level: 32, 56, 80, 104, 128.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        TPanel *t = form->rangeTile(QString::fromLatin1(c.code));
        ASSERT_NE(t, nullptr);
        // The tag is the range index, so a click can pass it straight to the applier.
        EXPECT_EQ(Tag(t), rangeIndex(c.code));
        EXPECT_EQ(t->geometry(), c.geometry);
    }
    // Each pair reads "last, this" from left to right.
    EXPECT_LT(form->rangeTile(QStringLiteral("Yesterday"))->x(), form->rangeTile(QStringLiteral("Today"))->x());
    // The container tile's caption is padded with leading spaces and left-aligned, while the leaf
    // tile Today is centred.
    EXPECT_EQ(form->rangeTile(QStringLiteral("ThisMonth"))->caption(), QStringLiteral("    本月"));
    EXPECT_EQ(form->rangeTile(QStringLiteral("ThisMonth"))->captionAlignment(), Qt::AlignLeft);
    EXPECT_EQ(form->rangeTile(QStringLiteral("Today"))->captionAlignment(), Qt::AlignHCenter);
    EXPECT_EQ(form->closeLabel()->geometry(), QRect(980 + 8, 0, 24, 24));
    EXPECT_EQ(form->size(), QSize(1020, 372));
}

TEST_F(QuickSelectDateTest, PastDaysNestInward)
{
    // Eight tiles, listed from the outermost (365) inward; each one after the first is a child of
    // the one before it.
    ASSERT_EQ(form->PastDaysControlList.size(), 8);
    const int days[] = {365, 90, 30, 15, 7, 3, 2, 1};
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(days[i]);
        TPanel *t = form->PastDaysControlList[i];
        EXPECT_EQ(Tag(t), days[i]);
        if (i > 0) {
            EXPECT_EQ(t->parentWidget(), form->PastDaysControlList[i - 1]);
        }
    }
    EXPECT_EQ(form->daysTile(365)->geometry(), QRect(24, 152 + 12, 892, 200));
    EXPECT_EQ(form->daysTile(2)->size(), QSize(196, 56));
    EXPECT_EQ(form->daysTile(1)->geometry(), QRect(104, 12, 80, 32));
    // Outer tiles pad their captions with leading spaces; the innermost 1-day tile has none.
    EXPECT_EQ(form->daysTile(7)->caption(), QStringLiteral("      过去【7】天"));
    EXPECT_EQ(form->daysTile(1)->caption(), QStringLiteral("过去【1】天"));
}

// The innermost tile under the pointer takes the click; the pop-up targets the control that
// opened it this time; a click on the background closes it without applying anything.
TEST_F(QuickSelectDateTest, ClicksApplyToTheOpeningControl)
{
    QWidget screen;
    auto *first = new TDateTimeEditEh(&screen);
    auto *second = new TDateTimeEditEh(&screen);
    // The first opening comes through ClickToQuickSelectDatetime and the second through the
    // edit-click handler, which reports the click as handled.
    TfrmQuickSelectDate::ClickToQuickSelectDatetime(first);
    EXPECT_TRUE(form->isVisible());
    click(form->daysTile(7));
    EXPECT_EQ(applied, QStringList{QStringLiteral("days 7")});
    EXPECT_FALSE(form->isVisible());

    bool handled = false;
    TfrmQuickSelectDate::DateTimeEditEh_ClickToQuickSelectDatetime(second, handled);
    EXPECT_TRUE(handled);
    click(form->rangeTile(QStringLiteral("Today")));
    EXPECT_EQ(applied.last(), QStringLiteral("range %1").arg(rangeIndex("Today")));
    // Each click went to the control that opened the pop-up that time: first, then second.
    EXPECT_EQ(targets, (QList<QWidget *>{first, second}));

    TfrmQuickSelectDate::ClickToQuickSelectDatetime(first);
    // A point near the bottom-right corner lies on the form's background, not on any tile.
    click(form, QPoint(form->width() - 3, form->height() - 3));
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(applied.size(), 2);
}

// The default appliers write the range's end into the edit and its start into its partner.
TEST_F(QuickSelectDateTest, DefaultAppliersFillThePair)
{
    // Puts back the default appliers that the fixture replaced.
    SetDateRangeAppliers({}, {});
    // With the clock on Sunday 2022-08-21 at 14:00, last week runs from Monday 08-08 00:00:00 to
    // Sunday 08-14 23:59:59.
    ProgramClock().Set(EncodeDateTime(2022, 8, 21, 14, 0, 0));
    TDateTimeEditEh from, to;
    from.setWithTime(true);
    to.setWithTime(true);
    // The applier is given `to` and finds the start edit through this tag link.
    SetTagObject<QWidget>(&to, &from);
    EXPECT_TRUE(ApplyDatetimeRangeDefault(&to, rangeIndex("LastWeek")));
    EXPECT_EQ(from.text(), QStringLiteral("2022-08-08 00:00:00"));
    EXPECT_EQ(to.text(), QStringLiteral("2022-08-14 23:59:59"));
    // The past 7 days start exactly 7 days before now, 08-14 14:00:00, and end at the last second
    // of today.
    EXPECT_TRUE(ApplyLastDaysRangeDefault(&to, 7));
    EXPECT_EQ(from.text(), QStringLiteral("2022-08-14 14:00:00"));
    EXPECT_EQ(to.text(), QStringLiteral("2022-08-21 23:59:59"));
}
