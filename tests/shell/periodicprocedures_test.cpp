#include "shell/startup/periodicprocedures.h"

#include <gtest/gtest.h>
#include <stdexcept>

TEST(PeriodicProceduresTest, RunLastAddedFirstAndSurviveAThrowingOne)
{
    TPeriodicProcedureList list;
    QStringList calls;
    int a = 0, b = 0, c = 0;
    list.Add(&a, [&](QObject *sender) {
        EXPECT_EQ(sender, nullptr);
        calls << QStringLiteral("a");
    });
    list.Add(&b, [&](QObject *) {
        calls << QStringLiteral("b");
        throw std::runtime_error("broken screen");
    });
    list.Add(&c, [&](QObject *) { calls << QStringLiteral("c"); });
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
    list.Add(&self, [&](QObject *) { list.Remove(&self); });
    list.RunAll();
    EXPECT_EQ(otherRuns, 1);
    EXPECT_EQ(list.Count(), 1);
}
