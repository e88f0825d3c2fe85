// A long action tells its observer once it is due and then no more often than its refresh,
// counts from its outermost scope, keeps that scope's title, and is told its end only when
// it was told it takes long.
#include "platform/longwork.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

class TRecorder final : public TLongWorkObserver {
public:
    void WorkTakesLong(const QString &title, qint64 elapsedMs) override
    {
        titles << title;
        EXPECT_GE(elapsedMs, 0);
        // A checkpoint passed inside the observer (its window's paint) is not told again.
        LongWorkCheckpoint();
        LongWorkShowNow();
    }
    void WorkEnds() override { ++ends; }

    QStringList titles;
    int ends = 0;
};

class LongWork : public ::testing::Test {
protected:
    void SetUp() override { SetLongWorkObserver(&recorder); }
    void TearDown() override
    {
        SetLongWorkObserver(nullptr);
        LongWorkShowAfterMs() = LongWorkDefaultShowAfterMs;
    }
    TRecorder recorder;
};

} // namespace

TEST_F(LongWork, OutsideAnActionNothingIsTold)
{
    LongWorkShowAfterMs() = 0;
    LongWorkCheckpoint();
    LongWorkShowNow();
    EXPECT_EQ(LongWorkElapsedMs(), -1);
    EXPECT_EQ(LongWorkTitle(), QString());
    EXPECT_FALSE(LongWorkTold());
    EXPECT_TRUE(recorder.titles.isEmpty());
    EXPECT_EQ(recorder.ends, 0);
}

TEST_F(LongWork, AnActionIsToldWhenDueOrWhenShownAndItsEndOnlyThen)
{
    struct TCase {
        const char *name;
        int showAfterMs;
        bool showNow;   // the call's box hands over
        int toldTimes;  // after two checkpoints in a row (and the hand-over)
    } cases[] = {
        {"quick action, no hand-over", 3'600'000, false, 0},
        {"quick action handed over", 3'600'000, true, 1},
        // Told at the first checkpoint; the second, a moment later, is told again only if
        // a refresh's time passed between them (a machine too busy to say).
        {"due at once", 0, false, 1},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        recorder = TRecorder();
        LongWorkShowAfterMs() = c.showAfterMs;
        {
            TLongWorkScope action(QStringLiteral("加载【销售报表】..."));
            EXPECT_GE(LongWorkElapsedMs(), 0);
            {
                // A scope inside joins the action: its title and start stay the outer one's.
                TLongWorkScope inner(QStringLiteral("inner"));
                EXPECT_EQ(LongWorkTitle(), QStringLiteral("加载【销售报表】..."));
                LongWorkCheckpoint();
            }
            EXPECT_EQ(recorder.ends, 0) << "the inner scope's end is not the action's";
            if (c.showNow)
                LongWorkShowNow();
            LongWorkCheckpoint();
            EXPECT_EQ(LongWorkTold(), c.toldTimes > 0);
        }
        if (c.showAfterMs == 0)
            EXPECT_GE(recorder.titles.size(), c.toldTimes);
        else
            EXPECT_EQ(recorder.titles.size(), c.toldTimes);
        for (const QString &title : recorder.titles)
            EXPECT_EQ(title, QStringLiteral("加载【销售报表】..."));
        EXPECT_EQ(recorder.ends, c.toldTimes > 0 ? 1 : 0);
        EXPECT_EQ(LongWorkElapsedMs(), -1);
        EXPECT_FALSE(LongWorkTold());
    }
}
