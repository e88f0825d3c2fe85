/*
 * Tests TPeriodicProcedureList, which keeps procedures registered against an object address and
 * calls each one on RunAll. The tests fix three rules: procedures run last added first, an
 * exception from one does not stop the others, and Remove drops only the entry for the given
 * address. They also cover procedures that remove, clear or add entries while a run is in
 * progress. Entries removed during a run are skipped in that same run, and entries added during a
 * run wait for the next RunAll.
 */
#include "shell/startup/periodicprocedures.h"

#include <gtest/gtest.h>
#include <stdexcept>

TEST(PeriodicProceduresTest, RunLastAddedFirstAndSurviveAThrowingOne)
{
    TPeriodicProcedureList list;
    QStringList calls;
    int a = 0, b = 0, c = 0;
    list.Add(&a, [&](QObject *sender) {
        // RunAll passes no sender, so every procedure sees null here.
        EXPECT_EQ(sender, nullptr);
        calls << QStringLiteral("a");
    });
    list.Add(&b, [&](QObject *) {
        calls << QStringLiteral("b");
        throw std::runtime_error("broken screen");
    });
    list.Add(&c, [&](QObject *) { calls << QStringLiteral("c"); });
    // The expected order is c, b, a: reverse registration order, and a is still called after b
    // throws.
    list.RunAll();
    EXPECT_EQ(calls, (QStringList{QStringLiteral("c"), QStringLiteral("b"), QStringLiteral("a")}));
}

TEST(PeriodicProceduresTest, RemoveTakesTheFirstEntryOfTheObjectOnly)
{
    struct Case {
        const char *what;
        int removeIndex; // -1: an object never added
        QStringList left;
    } cases[] = {
        {"the middle of three", 1, {"x", "z"}},
        {"the first of three", 0, {"y", "z"}},
        {"an object never added", -1, {"x", "y", "z"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        int objects[3] = {};
        int stranger = 0;
        TPeriodicProcedureList list;
        QStringList order;
        const char *names[] = {"x", "y", "z"};
        for (int i = 0; i < 3; ++i)
            list.Add(&objects[i], [&order, n = names[i]](QObject *) { order.prepend(QLatin1String(n)); });
        // Removing an address that was never added leaves all three entries in place.
        list.Remove(c.removeIndex < 0 ? static_cast<const void *>(&stranger) : &objects[c.removeIndex]);
        list.RunAll(); // runs last first; prepending gives registration order
        EXPECT_EQ(order, c.left);
    }
}

TEST(PeriodicProceduresTest, AProcedureRemovingItselfDoesNotDisturbTheRun)
{
    TPeriodicProcedureList list;
    int self = 0, other = 0, otherRuns = 0;
    list.Add(&other, [&](QObject *) { ++otherRuns; });
    // Self was added last, so it runs first; removing itself must not skip other, which runs next,
    // and one entry is left afterwards.
    list.Add(&self, [&](QObject *) { list.Remove(&self); });
    list.RunAll();
    EXPECT_EQ(otherRuns, 1);
    EXPECT_EQ(list.Count(), 1);
}

TEST(PeriodicProceduresTest, EntriesRemovedDuringARunAreSkippedAndAddedOnesWaitForTheNextTick)
{
    // Runs go last added first: "closer" runs before "closed" and "survivor".
    struct Case {
        const char *what;
        bool closeAll; // the closing procedure clears the list instead of removing one entry
    } cases[] = {{"one procedure removes another", false}, {"the list is cleared from inside a run", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TPeriodicProcedureList list;
        int survivor = 0, closed = 0, closer = 0, late = 0;
        QStringList calls;
        list.Add(&survivor, [&](QObject *) { calls << QStringLiteral("survivor"); });
        list.Add(&closed, [&](QObject *) { calls << QStringLiteral("closed"); });
        list.Add(&closer, [&](QObject *) {
            calls << QStringLiteral("closer");
            if (c.closeAll)
                list.Clear();
            else
                list.Remove(&closed);
            // The entry added here is newer than every entry in the current run, so it must not be
            // called in this tick.
            list.Add(&late, [&](QObject *) { calls << QStringLiteral("late"); });
        });
        list.RunAll();
        // With Clear, survivor and closed are gone before their turn comes, so only closer is
        // called.
        const QStringList firstTick = c.closeAll ? QStringList{QStringLiteral("closer")}
                                                 : QStringList{QStringLiteral("closer"), QStringLiteral("survivor")};
        EXPECT_EQ(calls, firstTick) << "a removed procedure is not called, an added one waits";
        calls.clear();
        // Taking closer out keeps the second tick from removing or clearing again and from adding
        // a second late entry.
        list.Remove(&closer);
        list.RunAll();
        EXPECT_TRUE(calls.contains(QStringLiteral("late"))) << "the added procedure runs on the next tick";
        EXPECT_FALSE(calls.contains(QStringLiteral("closed")));
    }
}

TEST(PeriodicProceduresTest, AnEntryRemovedAndAddedAgainForTheSameObjectWaitsForTheNextTick)
{
    // A screen destroyed and a new one made at the same address during the run: the new
    // screen's procedure is a new entry, not the old one's turn.
    TPeriodicProcedureList list;
    int screen = 0, replacer = 0;
    QStringList calls;
    list.Add(&screen, [&](QObject *) { calls << QStringLiteral("old"); });
    list.Add(&replacer, [&](QObject *) {
        list.Remove(&screen);
        // Replacer runs before the old screen entry, removes it and adds a new one at the same
        // address; neither the old nor the new entry may be called in this tick.
        list.Add(&screen, [&](QObject *) { calls << QStringLiteral("new"); });
    });
    list.RunAll();
    EXPECT_TRUE(calls.isEmpty());
    list.Remove(&replacer);
    list.RunAll();
    EXPECT_EQ(calls, QStringList{QStringLiteral("new")});
}
