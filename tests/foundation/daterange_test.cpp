/*
 * Tests the date-range registry and the program clock. Each fixture test clears the registry,
 * registers it with a translate hook that prefixes every caption with "T:", and clears it again
 * afterwards, so no test sees ranges left by another. A range is looked up by code, its begin and
 * end functions are applied to a reference moment, and both results are compared as text. The
 * clock test sets, advances and refreshes a local clock through a stubbed server query, then does
 * the same with the program-wide clock behind ServerDateTime.
 */
#include "foundation/daterange.h"
#include "foundation/programclock.h"

#include <gtest/gtest.h>

namespace {

class DateRangeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Clearing before registering makes the list start from zero even if an earlier test left
        // entries behind.
        ClearDateRanges();
        TDateServices services;
        // The prefix lets the caption checks prove that each caption went through the translate
        // hook.
        services.translate = [](const QString &s) { return QStringLiteral("T:") + s; };
        RegisterDateRanges(services);
    }
    void TearDown() override { ClearDateRanges(); }

    // When the code is unknown, FindDateRangeByCode leaves r default-built with no begin function,
    // so this returns an empty pair and the mismatch shows as a failed comparison rather than a
    // crash.
    static std::pair<std::string, std::string> range(const char *code, TDateTime reference)
    {
        TDatetimeRangeType r;
        FindDateRangeByCode(QString::fromLatin1(code), r);
        if (!r.RangeBeginFunction)
            return {};
        return {DateTimeToText(r.RangeBeginFunction(reference)).toStdString(),
                DateTimeToText(r.RangeEndFunction(reference)).toStdString()};
    }
};

TEST_F(DateRangeTest, TheTenRangesInOrder)
{
    const char *codes[] = {"Today",     "Yesterday",   "ThisWeek",    "LastWeek", "ThisMonth",
                           "LastMonth", "ThisQuarter", "LastQuarter", "ThisYear", "LastYear"};
    const std::vector<TDatetimeRangeType> &list = DatetimeRangeTypeList();
    ASSERT_EQ(list.size(), 10u);
    for (int i = 0; i < 10; ++i) {
        // Index must equal the position in the list, so registration order is the order of the
        // codes array.
        EXPECT_EQ(list[size_t(i)].Index, i);
        EXPECT_EQ(list[size_t(i)].Code, QString::fromLatin1(codes[i]));
    }
    EXPECT_EQ(list[0].Caption, QStringLiteral("T:今天"));
    EXPECT_EQ(list[6].Caption, QStringLiteral("T:本季度"));

    // Registering again without services is expected to be idempotent, keeping exactly ten
    // entries.
    RegisterDateRanges(); // a second registration adds nothing
    EXPECT_EQ(DatetimeRangeTypeList().size(), 10u);
}

TEST_F(DateRangeTest, RangesFromAReferenceMoment)
{
    using P = std::pair<std::string, std::string>;
    // This Sunday afternoon is the reference for ThisWeek and LastWeek: the expected week runs
    // from Monday the 15th through Sunday the 21st, so weeks start on Monday and a Sunday closes
    // its week.
    const TDateTime sunday = EncodeDateTime(2022, 8, 21, 14);
    // The cases push boundaries: Yesterday from 00:30 on March 1 lands on February 28, ThisMonth
    // in a leap February ends on the 29th, LastMonth from March 31 gives all of February and from
    // January gives the previous December, LastQuarter from February reaches the prior year's
    // fourth quarter, and LastYear from a leap day gives the whole previous year.
    const struct {
        const char *code;
        TDateTime reference;
        P expected;
    } cases[] = {
        {"Today", sunday, P{"2022-08-21 00:00:00", "2022-08-21 23:59:59"}},
        {"Yesterday", EncodeDateTime(2022, 3, 1, 0, 30), P{"2022-02-28 00:00:00", "2022-02-28 23:59:59"}},
        {"ThisWeek", sunday, P{"2022-08-15 00:00:00", "2022-08-21 23:59:59"}},
        {"LastWeek", sunday, P{"2022-08-08 00:00:00", "2022-08-14 23:59:59"}},
        {"ThisMonth", EncodeDateTime(2024, 2, 10), P{"2024-02-01 00:00:00", "2024-02-29 23:59:59"}},
        {"LastMonth", EncodeDateTime(2022, 3, 31), P{"2022-02-01 00:00:00", "2022-02-28 23:59:59"}},
        {"LastMonth", EncodeDateTime(2022, 1, 15), P{"2021-12-01 00:00:00", "2021-12-31 23:59:59"}},
        {"ThisQuarter", EncodeDateTime(2022, 5, 10), P{"2022-04-01 00:00:00", "2022-06-30 23:59:59"}},
        {"LastQuarter", EncodeDateTime(2022, 5, 10), P{"2022-01-01 00:00:00", "2022-03-31 23:59:59"}},
        {"LastQuarter", EncodeDateTime(2022, 2, 10), P{"2021-10-01 00:00:00", "2021-12-31 23:59:59"}},
        {"ThisYear", sunday, P{"2022-01-01 00:00:00", "2022-12-31 23:59:59"}},
        {"LastYear", EncodeDateTime(2024, 2, 29), P{"2023-01-01 00:00:00", "2023-12-31 23:59:59"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(range(c.code, c.reference), c.expected);
    }
}

TEST_F(DateRangeTest, UnknownCodeLeavesTheRecord)
{
    TDatetimeRangeType r;
    r.Code = QStringLiteral("Mine");
    r.Index = 42;
    // Codes compare case-sensitively, so "thisweek" matches nothing and the record keeps its
    // earlier Code and Index.
    FindDateRangeByCode(QStringLiteral("thisweek"), r); // codes compare exactly
    EXPECT_EQ(r.Code, QStringLiteral("Mine"));
    EXPECT_EQ(r.Index, 42);
}

TEST(ProgramClock, SetAdvanceAndRefreshFromTheServer)
{
    TProgramClock clock;
    // One second past 23:59:59 must carry into the next date, not just roll the time back to
    // midnight.
    clock.Set(EncodeDateTime(2022, 8, 21, 23, 59, 59));
    clock.AdvanceSeconds(1);
    EXPECT_EQ(DateTimeToText(clock.Now()), QStringLiteral("2022-08-22 00:00:00"));

    int asked = 0;
    // The counter proves that Refresh asks the server exactly once and that the later Now returns
    // the stored refreshed time without asking again.
    clock.queryServer = [&asked] {
        ++asked;
        return EncodeDateTime(2030, 1, 2, 3, 4, 5);
    };
    EXPECT_EQ(DateTimeToText(clock.Refresh()), QStringLiteral("2030-01-02 03:04:05"));
    EXPECT_EQ(DateTimeToText(clock.Now()), QStringLiteral("2030-01-02 03:04:05"));
    EXPECT_EQ(asked, 1);

    // The program-wide clock behind ServerDateTime.
    ProgramClock().Set(EncodeDateTime(2022, 1, 1));
    EXPECT_EQ(ServerDateTime(), EncodeDateTime(2022, 1, 1));
    ProgramClock().queryServer = [] { return EncodeDateTime(2023, 6, 1, 12); };
    EXPECT_EQ(RefreshServerNow(), EncodeDateTime(2023, 6, 1, 12));
    EXPECT_EQ(ServerDateTime(), EncodeDateTime(2023, 6, 1, 12));
    // The program-wide clock outlives this test, so its stub is removed to keep it out of later
    // tests.
    ProgramClock().queryServer = nullptr;
}

} // namespace
