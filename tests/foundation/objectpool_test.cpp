/*
 * Checks the object pools. Every pool kind hands out the object released last first, clears it on
 * release, and ignores a double or foreign release. TPooled handles give their object back on
 * every exit path. RunDelayed runs events on pooled timers, the after-scroll stash keeps one
 * handler per dataset, progress windows throttle their caption updates, and each pool reports its
 * growth through a diagnostic row. The fixture empties the pools and clears the factory and
 * listener hooks around each test, so counts start at zero and no lambda outlives the locals it
 * captures.
 */
#include "foundation/objectpool.h"

#include "foundation/afterscrollstash.h"
#include "foundation/pooldiagnostics.h"
#include "foundation/progresswindow.h"
#include "foundation/timerpool.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/recordset.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <map>

namespace {

// Builds the one QCoreApplication for the whole binary on first call; argc and argv are static
// because Qt requires them to stay valid for the application's lifetime.
QCoreApplication &app()
{
    static int argc = 1;
    static char name[] = "foundation_objectpool_test";
    static char *argv[] = {name, nullptr};
    static QCoreApplication instance(argc, argv);
    return instance;
}

// Runs the event loop until done() holds or a generous limit passes; returns done().
bool spinUntil(const std::function<bool()> &done)
{
    // QEventLoop and QTimer need an application object, so it is made before either is created.
    app();
    // When the condition already holds, no loop is started at all.
    if (done())
        return true;
    QEventLoop loop;
    QTimer poll;
    QTimer limit;
    // Polls every 2 ms and leaves the loop as soon as the condition turns true.
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    // The 10 s single-shot limit ends a loop whose condition never comes true, so a hang fails the
    // test instead of blocking it.
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    limit.setSingleShot(true);
    poll.start(2);
    limit.start(10000);
    loop.exec();
    // Evaluated again after the loop, so a run ended by the limit reports false.
    return done();
}

class ObjectPoolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app();
        // Starting from freed pools makes each diagnostic count begin at 0, whatever an earlier
        // test left behind.
        FreeObjectPools();
        // Clearing the window factory and count listener keeps a hook from a finished test, with
        // its dangling captures, from being called.
        SetProgressWindowFactory({});
        SetPoolCountListener({});
    }
    void TearDown() override
    {
        // The same reset after the test drops hooks that capture this test's locals before those
        // locals are gone.
        FreeObjectPools();
        SetProgressWindowFactory({});
        SetPoolCountListener({});
    }
};

// One pooled kind, reached through its plain routines.
struct PoolKindCase {
    const char *name;
    TPoolKind kind;
    std::function<void *()> acquire;
    std::function<void(void *)> release;
};

std::vector<PoolKindCase> poolKinds()
{
    return {
        {"string list", TPoolKind::StringList, [] { return static_cast<void *>(GetPooledStringList()); },
         [](void *p) { ReleasePooledStringList(static_cast<TStringListEh *>(p)); }},
        {"memory stream", TPoolKind::MemoryStream,
         [] {
             // The memory stream pool reports the slot it used through this out parameter; only
             // the pointer is needed here.
             int index = -1;
             return static_cast<void *>(GetPooledMemoryStream(index));
         },
         [](void *p) { ReleasePooledMemoryStream(MemoryStreamPool().IndexOf(static_cast<TMemoryStream *>(p))); }},
        {"client dataset", TPoolKind::ClientDataSet, [] { return static_cast<void *>(GetPooledClientDataSet()); },
         [](void *p) { ReleasePooledClientDataSet(static_cast<TClientDataSet *>(p)); }},
        {"record set", TPoolKind::ADODataSet, [] { return static_cast<void *>(GetPooledADODataSet()); },
         [](void *p) { ReleasePooledADODataSet(static_cast<TRecordSet *>(p)); }},
        {"timer", TPoolKind::Timer, [] { return static_cast<void *>(GetPooledTimer(nullptr, {})); },
         [](void *p) { ReleasePooledTimer(static_cast<QTimer *>(p)); }},
        {"progress window", TPoolKind::ProgressBar,
         [] { return static_cast<void *>(GetPooledProgressBar(QStringLiteral("t"), 1)); },
         [](void *p) { ReleasePooledProgressBar(static_cast<TProgressWindow *>(p)); }},
    };
}

// Reads the pool's diagnostic value text, which these tests expect to be the number of objects the
// pool has made ("0", "1", "2", ...).
QString countText(TPoolKind kind)
{
    return PoolDiagnosticRow(kind).ValueText;
}

} // namespace

TEST_F(ObjectPoolTest, EveryPoolReusesTheLastReleasedObjectFirst)
{
    for (const PoolKindCase &c : poolKinds()) {
        SCOPED_TRACE(c.name);
        // Each kind starts from an empty pool, so its counts begin at 0.
        FreeObjectPools();
        EXPECT_EQ(countText(c.kind), QStringLiteral("0"));

        void *first = c.acquire();
        EXPECT_EQ(countText(c.kind), QStringLiteral("1"));
        c.release(first);
        // The released object is on top of the free stack and comes straight back, so the count
        // stays at 1.
        EXPECT_EQ(c.acquire(), first);
        EXPECT_EQ(countText(c.kind), QStringLiteral("1"));

        // With the first object still out, a new one has to be made and the count rises to 2.
        void *second = c.acquire();
        EXPECT_NE(second, first);
        EXPECT_EQ(countText(c.kind), QStringLiteral("2"));
        c.release(first);
        c.release(second);
        // Released first then second, so second is on top and comes out before first: last in,
        // first out.
        EXPECT_EQ(c.acquire(), second);
        EXPECT_EQ(c.acquire(), first);

        // Giving back twice, or something the pool never made, must not put an object on
        // the free stack twice: two objects out means a third acquisition makes a new one.
        c.release(second);
        c.release(second);
        c.release(nullptr);
        c.release(first);
        c.release(first);
        // Each object went back at least once, so these two drain the free stack; if a duplicate
        // release had pushed an object twice, a could equal b or the third acquisition could reuse
        // one.
        void *a = c.acquire();
        void *b = c.acquire();
        EXPECT_NE(a, b);
        void *third = c.acquire();
        EXPECT_NE(third, first);
        EXPECT_NE(third, second);
        // A count of 3 confirms the third acquisition made a new object.
        EXPECT_EQ(countText(c.kind), QStringLiteral("3"));
    }
}

TEST_F(ObjectPoolTest, StringListComesBackEmptyWithItsSettings)
{
    TStringListEh *list = GetPooledStringList();
    EXPECT_EQ(list->Tag(), 0); // its pool index
    EXPECT_FALSE(list->CaseSensitive());
    list->SetSorted(true);
    list->SetDelimiter(QLatin1Char(';'));
    list->AddObject(QStringLiteral("b"), QVariant(1));
    list->Add(QStringLiteral("a"));
    list->SetTag(99); // a user's Tag does not confuse the pool
    ReleasePooledStringList(list);

    TStringListEh *again = GetPooledStringList();
    // The same object comes back because it was the last one released.
    ASSERT_EQ(again, list);
    // Release empties the contents but keeps Sorted and the delimiter.
    EXPECT_EQ(again->Count(), 0);
    EXPECT_TRUE(again->Sorted());
    EXPECT_EQ(again->Delimiter(), QLatin1Char(';'));
    again->Add(QStringLiteral("z"));
    again->Add(QStringLiteral("y"));
    // Sorted is still in effect, so "y" sorts ahead of "z" even though it was added later.
    EXPECT_EQ(again->Strings(0), QStringLiteral("y"));
    ReleasePooledStringList(again);
    EXPECT_EQ(StringListPool().FreeCount(), 1);
}

TEST_F(ObjectPoolTest, HandlesGiveBackOnEveryPath)
{
    TStringListEh *seen = nullptr;
    try {
        // The handle gives its list back when unwinding from the throw leaves the scope.
        TPooled<TStringListEh> list = GetPooledStringListHandle();
        seen = list.get();
        list->Add(QStringLiteral("x"));
        throw EAppError(QStringLiteral("boom"));
    } catch (const EAppError &) {
    }
    EXPECT_EQ(StringListPool().FreeCount(), 1);
    // The pool still owns the object, so the pointer stays valid, and giving it back emptied the
    // list.
    EXPECT_EQ(seen->Count(), 0);

    {
        TPooled<TMemoryStream> stream = GetPooledMemoryStreamHandle();
        stream->Write(QByteArray("data"));
        // Moving passes ownership: the moved-from handle becomes empty and tests false, and
        // nothing is given back yet.
        TPooled<TMemoryStream> moved = std::move(stream);
        EXPECT_FALSE(stream);
        EXPECT_EQ(MemoryStreamPool().FreeCount(), 0);
        // reset gives the stream back at once, before the scope ends.
        moved.reset();
        EXPECT_EQ(MemoryStreamPool().FreeCount(), 1);
        moved.reset(); // nothing left to give back
        EXPECT_EQ(MemoryStreamPool().FreeCount(), 1);
    }
    // Leaving the scope destroys both handles, and neither holds anything left to give back.
    EXPECT_EQ(MemoryStreamPool().FreeCount(), 1);
    int index = -1;
    TMemoryStream *stream = GetPooledMemoryStream(index);
    // Slot 0, the only one made, comes back at size 0 and position 0 even though "data" was
    // written to it.
    EXPECT_EQ(index, 0);
    EXPECT_EQ(stream->Size(), 0);
    EXPECT_EQ(stream->Position(), 0);

    // A handle that outlives FreeObjectPools gives nothing back to the new pool.
    TPooled<TClientDataSet> stale = GetPooledClientDataSetHandle();
    // Frees the pools while the stale handle still holds an object from the old pool.
    FreeObjectPools();
    TClientDataSet *fresh = GetPooledClientDataSet();
    ASSERT_EQ(ClientDataSetPool().Count(), 1);
    // The stale handle's reset does not put its object into the new pool, so the new pool still
    // has nothing free.
    stale.reset();
    EXPECT_EQ(ClientDataSetPool().FreeCount(), 0);
    ReleasePooledClientDataSet(fresh);
}

TEST_F(ObjectPoolTest, ClientDataSetComesBackWithoutIndexClosedUnfilteredWithoutFieldDefs)
{
    TClientDataSet *ds = GetPooledClientDataSet();
    ds->FieldDefs().Add(QStringLiteral("Code"), TFieldType::String, 20);
    ds->FieldDefs().Add(QStringLiteral("Qty"), TFieldType::Integer);
    ds->CreateDataSet();
    for (int i = 0; i < 3; ++i) {
        ds->Append();
        ds->SetFieldValue(QStringLiteral("Code"), QStringLiteral("c%1").arg(i));
        ds->SetFieldValue(QStringLiteral("Qty"), i);
        ds->Post();
    }
    // Gives the dataset an index, an active index name and an active filter, so the release reset
    // has all of these to undo.
    ds->AddIndex(QStringLiteral("OrderBy"), QStringLiteral("Qty"), TIndexOptions{true, false, false}, QStringLiteral("Qty"));
    ds->SetIndexName(QStringLiteral("OrderBy"));
    ds->SetFilter(QStringLiteral("Qty>0"));
    ds->SetFiltered(true);
    ReleasePooledClientDataSet(ds);

    TClientDataSet *again = GetPooledClientDataSet();
    ASSERT_EQ(again, ds);
    // Release drops the index definitions, closes the dataset, turns the filter off and clears the
    // field definitions.
    EXPECT_TRUE(again->IndexName().isEmpty());
    EXPECT_TRUE(again->IndexDefs().empty());
    EXPECT_FALSE(again->Active());
    EXPECT_FALSE(again->Filtered());
    EXPECT_EQ(again->FieldDefs().Count(), 0);
    // Usable at once for a new structure.
    again->FieldDefs().Add(QStringLiteral("Other"), TFieldType::Integer);
    // Only the new field exists after CreateDataSet, so nothing of the earlier structure is left.
    again->CreateDataSet();
    EXPECT_EQ(again->FieldCount(), 1);
}

TEST_F(ObjectPoolTest, RecordSetComesBackClosedUnfilteredWithItsFieldDefs)
{
    TRecordSet *rs = GetPooledADODataSet();
    rs->FieldDefs().Add(QStringLiteral("Name"), TFieldType::String, 10);
    rs->CreateDataSet();
    rs->SetFilter(QStringLiteral("Name='x'"));
    rs->SetFiltered(true);
    ReleasePooledADODataSet(rs);
    ASSERT_EQ(GetPooledADODataSet(), rs);
    EXPECT_FALSE(rs->Active());
    EXPECT_FALSE(rs->Filtered());
    // Unlike a client dataset, a record set keeps its field definitions across release; it is only
    // closed and unfiltered.
    EXPECT_EQ(rs->FieldDefs().Count(), 1);
}

TEST_F(ObjectPoolTest, ReleaseReplacesAnObjectWhoseResetFails)
{
    TClientDataSet *ds = GetPooledClientDataSet();
    ds->FieldDefs().Add(QStringLiteral("A"), TFieldType::Integer);
    ds->CreateDataSet();
    // The handler throws when release closes the dataset, which makes the reset fail.
    ds->BeforeClose = [](TClientDataSet &) { throw EAppError(QStringLiteral("handler fails")); };
    // Release swallows the failure instead of passing it to the caller.
    EXPECT_NO_THROW(ReleasePooledClientDataSet(ds));
    // The count stays at 1, so the failed object is replaced in its slot rather than joined by a
    // new one, and that slot is free.
    EXPECT_EQ(ClientDataSetPool().Count(), 1);
    EXPECT_EQ(ClientDataSetPool().FreeCount(), 1);
    TClientDataSet *next = GetPooledClientDataSet();
    // What comes out next is clean: closed, with no handler and no field definitions.
    EXPECT_FALSE(next->Active());
    EXPECT_FALSE(next->BeforeClose);
    EXPECT_EQ(next->FieldDefs().Count(), 0);
}

TEST_F(ObjectPoolTest, RunDelayedCallsOnceLaterWithTheSenderOnAFreedTimer)
{
    QObject sender;
    std::vector<QObject *> senders;
    bool timerFreeInside = false;
    // Schedules the event 20 ms ahead on a pooled timer, passing the sender through.
    RunDelayed(&sender, 20, [&](QObject *s) {
        senders.push_back(s);
        // Records whether, while the event runs, the timer is already back in the pool and
        // stopped.
        timerFreeInside = TimerPool().FreeCount() == 1 && !TimerPool().ObjectAt(0)->isActive();
    });
    EXPECT_TRUE(senders.empty()); // never within the current handler
    ASSERT_TRUE(spinUntil([&] { return !senders.empty(); }));
    // The event runs exactly once and receives the sender given to RunDelayed.
    EXPECT_EQ(senders, std::vector<QObject *>{&sender});
    EXPECT_TRUE(timerFreeInside);

    // Not again: a later delayed call runs, the first one still counts once.
    bool marker = false;
    // A null sender is accepted; the event still runs.
    RunDelayed(nullptr, 30, [&](QObject *) { marker = true; });
    ASSERT_TRUE(spinUntil([&] { return marker; }));
    EXPECT_EQ(senders.size(), 1u);
    // The second call reused the timer freed by the first, so the pool never grew past one timer.
    EXPECT_EQ(TimerPool().Count(), 1);
}

TEST_F(ObjectPoolTest, RunDelayedInsideTheEventReusesTheSameTimer)
{
    int calls = 0;
    // Captures itself by reference so it can schedule itself again; it stays alive because the
    // test waits in spinUntil.
    TNotifyEvent again = [&](QObject *) {
        if (++calls < 3)
            RunDelayed(nullptr, 1, again);
    };
    RunDelayed(nullptr, 1, again);
    // Waits for the third call and for the timer to be free again after it.
    ASSERT_TRUE(spinUntil([&] { return calls == 3 && TimerPool().FreeCount() == 1; }));
    EXPECT_EQ(TimerPool().Count(), 1);
    // Each nested RunDelayed finds the timer already freed before its event ran, so only one timer
    // is ever made.
    EXPECT_EQ(PoolCreatedCount(TPoolKind::Timer), 1);
}

TEST_F(ObjectPoolTest, RunDelayedWithoutEventOrWithAGoneSenderFreesTheTimerAndCallsNothing)
{
    bool called = false;
    // An empty event: the timer fires and is freed with nothing to call.
    RunDelayed(nullptr, 1, TNotifyEvent());
    {
        // The sender is destroyed before its timer fires.
        QObject goneSoon;
        RunDelayed(&goneSoon, 1, [&](QObject *) { called = true; });
    }
    // Both calls were scheduled before either fired, so two timers were made, and both end up
    // free.
    ASSERT_TRUE(spinUntil([] { return TimerPool().Count() == 2 && TimerPool().FreeCount() == 2; }));
    // The event of a destroyed sender is never run.
    EXPECT_FALSE(called);
    for (int i = 0; i < 2; ++i)
        EXPECT_FALSE(TimerPool().ObjectAt(i)->isActive());
}

TEST_F(ObjectPoolTest, PooledTimerCarriesSenderAndEventAndComesBackClean)
{
    QObject sender;
    int fired = 0;
    // The timer carries the sender and event until release and comes out stopped.
    QTimer *timer = GetPooledTimer(&sender, [](QObject *) {});
    EXPECT_FALSE(timer->isActive());
    // A slot with no context object; it stays connected unless release disconnects it.
    QObject::connect(timer, &QTimer::timeout, [&] { ++fired; });
    timer->setSingleShot(true);
    timer->start(1);
    ASSERT_TRUE(spinUntil([&] { return fired == 1; }));

    QObject *storedSender = nullptr;
    TNotifyEvent storedEvent;
    // Release hands back the sender and event the timer carried through the out parameters.
    ReleasePooledTimer(timer, storedSender, storedEvent);
    EXPECT_EQ(storedSender, &sender);
    EXPECT_TRUE(bool(storedEvent));
    // Single-shot mode is reset on release.
    EXPECT_FALSE(timer->isSingleShot());

    // The next user's timer does not fire the last user's slot.
    QTimer *reused = GetPooledTimer(nullptr, {});
    ASSERT_EQ(reused, timer);
    bool mine = false;
    QObject::connect(reused, &QTimer::timeout, [&] {
        mine = true;
        // Stopped here because the reused timer is no longer single-shot and would otherwise keep
        // firing.
        reused->stop();
    });
    reused->start(1);
    ASSERT_TRUE(spinUntil([&] { return mine; }));
    // fired is still 1, so the earlier user's slot was disconnected on release.
    EXPECT_EQ(fired, 1);
    ReleasePooledTimer(reused, storedSender, storedEvent);
    // This use carried no sender, so the null sender comes back.
    EXPECT_EQ(storedSender, nullptr);
    ReleasePooledTimer(reused, storedSender, storedEvent); // already free: nothing back
    // A release of a timer that is already free clears the event out parameter too.
    EXPECT_FALSE(storedEvent);
}

TEST_F(ObjectPoolTest, AfterScrollStashGivesEveryDatasetItsOwnHandler)
{
    TClientDataSet a;
    TClientDataSet b;
    std::vector<char> calls;
    a.AfterScroll = [&](TClientDataSet &) { calls.push_back('a'); };
    b.AfterScroll = [&](TClientDataSet &) { calls.push_back('b'); };

    // Stashing moves the handler out and leaves the dataset with none.
    StashAfterScroll(a);
    StashAfterScroll(b);
    EXPECT_FALSE(a.AfterScroll);
    EXPECT_FALSE(b.AfterScroll);
    // Restored in the opposite order, each dataset still gets back its own handler, not the one
    // stashed last.
    RestoreAfterScroll(b);
    RestoreAfterScroll(a);
    StashAfterScroll(b);
    RestoreAfterScroll(b);
    ASSERT_TRUE(a.AfterScroll && b.AfterScroll);
    a.AfterScroll(a);
    b.AfterScroll(b);
    EXPECT_EQ(calls, (std::vector<char>{'a', 'b'}));
    // Two slots were made, and all of them are free again after the restores; the second stash of
    // b reused a slot.
    EXPECT_EQ(AfterScrollStashSlotCount(), 2);
    EXPECT_EQ(AfterScrollStashFreeCount(), 2);
    // The diagnostic row for the stash reports the slot count.
    EXPECT_EQ(countText(TPoolKind::DataSetNotifyEventStash), QStringLiteral("2"));

    TClientDataSet never;
    never.AfterScroll = [&](TClientDataSet &) { calls.push_back('n'); };
    // Restoring a dataset that was never stashed leaves its handler as it is and frees no slot.
    RestoreAfterScroll(never);
    ASSERT_TRUE(never.AfterScroll);
    EXPECT_EQ(AfterScrollStashFreeCount(), 2);

    // Stashed twice: the first restore takes the later stash (the empty handler).
    StashAfterScroll(a);
    StashAfterScroll(a);
    RestoreAfterScroll(a);
    EXPECT_FALSE(a.AfterScroll);
    RestoreAfterScroll(a);
    ASSERT_TRUE(a.AfterScroll);
    {
        // The scope stashes b's handler when it is made and restores it when it is destroyed.
        TAfterScrollStashScope scope(b);
        EXPECT_FALSE(b.AfterScroll);
    }
    EXPECT_TRUE(b.AfterScroll);
    // Every slot is free once each stash has been restored.
    EXPECT_EQ(AfterScrollStashFreeCount(), AfterScrollStashSlotCount());
}

namespace {

// Records what the pool does to a window, in the test's own storage, so the test can read it after
// the pool has taken the window; the caption starts non-empty so an overwrite shows, and -1 marks
// a bar value never set.
struct FakeWindowState {
    QString caption = QStringLiteral("进度条");
    // Counts SetCaption calls, so tests can bound how often the caption is updated.
    int captionsSet = 0;
    int minimum = -1, maximum = -1, position = -1;
    bool barVisible = false;
    bool visible = false;
};

// A window that only writes into its state record; the record lives in the test's map, which must
// outlive every call made on the window.
class FakeProgressWindow final : public TProgressWindow {
public:
    explicit FakeProgressWindow(FakeWindowState &state) : m_state(state) {}
    void SetCaption(const QString &caption) override
    {
        m_state.caption = caption;
        ++m_state.captionsSet;
    }
    QString Caption() const override { return m_state.caption; }
    void SetBar(int minimum, int maximum, int position) override
    {
        m_state.minimum = minimum;
        m_state.maximum = maximum;
        m_state.position = position;
    }
    void SetBarVisible(bool visible) override { m_state.barVisible = visible; }
    void ShowWindow() override { m_state.visible = true; }
    void CloseWindow() override { m_state.visible = false; }

private:
    FakeWindowState &m_state;
};

} // namespace

TEST_F(ObjectPoolTest, ProgressWindowCaptionFollowsTheSteps)
{
    std::map<int, FakeWindowState> windows;
    int made = 0;
    // Each window the pool asks for gets its own state entry, keyed by creation order: 0, 1, ...
    SetProgressWindowFactory([&] { return std::make_unique<FakeProgressWindow>(windows[made++]); });

    TProgressWindow *w = GetPooledProgressBar(QStringLiteral("Loading"), 10);
    // References into a std::map stay valid when later entries are added.
    FakeWindowState &state = windows[0];
    EXPECT_TRUE(state.visible);
    EXPECT_TRUE(state.barVisible);
    EXPECT_EQ(state.caption, QStringLiteral("Loading")); // the title from the start
    EXPECT_EQ(w->BaseCaption, QStringLiteral("Loading"));
    EXPECT_EQ(state.position, 0);
    EXPECT_EQ(state.maximum, 10);
    for (int i = 0; i < 3; ++i)
        StepPooledProgressBar(w, QStringLiteral("S"));
    // The caption reads base, position, " / ", maximum, then the step's title.
    EXPECT_EQ(state.caption, QStringLiteral("Loading 3 / 10 S"));
    EXPECT_EQ(state.position, 3);
    // Release fills the bar to its maximum and hides the window.
    ReleasePooledProgressBar(w);
    EXPECT_EQ(state.position, 10);
    EXPECT_FALSE(state.visible);

    // Reused: the caption of the last use goes at once, before the first step of the new use.
    TPooled<TProgressWindow> again = GetPooledProgressBarHandle(QStringLiteral("Saving"), 2);
    ASSERT_EQ(again.get(), w);
    // The factory was called only once: the window was reused.
    EXPECT_EQ(made, 1);
    // The caption switches to the new title as soon as the window is handed out.
    EXPECT_EQ(state.caption, QStringLiteral("Saving"));
    EXPECT_EQ(state.position, 0);
    for (int i = 0; i < 3; ++i)
        again->StepForward(QStringLiteral("x"));
    // Three steps with a maximum of 2 stop at 2.
    EXPECT_EQ(state.caption, QStringLiteral("Saving 2 / 2 x")); // a full bar, not one that starts over
    again.reset();
    EXPECT_FALSE(state.visible);
}

TEST_F(ObjectPoolTest, ALongRunShowsEveryThousandthStepNewTitlesAndTheLastStepBeforeClosing)
{
    std::map<int, FakeWindowState> windows;
    int made = 0;
    SetProgressWindowFactory([&] { return std::make_unique<FakeProgressWindow>(windows[made++]); });
    // With a maximum of 100000, a thousandth of the bar is 100 steps.
    TProgressWindow *w = GetPooledProgressBar(QStringLiteral("L"), 100000);
    FakeWindowState &state = windows[0];

    StepPooledProgressBar(w, QStringLiteral("a"));
    EXPECT_EQ(state.caption, QStringLiteral("L 1 / 100000 a")) << "the first step shows at once";
    for (int i = 0; i < 99; ++i)
        StepPooledProgressBar(w, QStringLiteral("a"));
    EXPECT_EQ(state.caption, QStringLiteral("L 1 / 100000 a")) << "the hundredth step is not yet due";
    // Step 101 is 100 steps past step 1, the last one shown, so it is due.
    StepPooledProgressBar(w, QStringLiteral("a"));
    EXPECT_EQ(state.caption, QStringLiteral("L 101 / 100000 a")) << "a thousandth of the bar later";
    // A different title is shown at once, even only one step later.
    StepPooledProgressBar(w, QStringLiteral("b"));
    EXPECT_EQ(state.caption, QStringLiteral("L 102 / 100000 b")) << "a new title shows at once";
    for (int i = 0; i < 54321 - 102; ++i)
        StepPooledProgressBar(w, QStringLiteral("b"));
    EXPECT_EQ(state.position, 54321) << "the bar follows every step";
    // About 54321 / 100, roughly 543 updates from the thousandths, plus the title changes, stays
    // under 600.
    EXPECT_LE(state.captionsSet, 600);
    ReleasePooledProgressBar(w);
    EXPECT_EQ(state.caption, QStringLiteral("L 54321 / 100000 b")) << "the last step's caption, set on closing";
    EXPECT_EQ(state.position, 100000);

    // Run to its end, the last step shows without waiting for the close.
    TProgressWindow *again = GetPooledProgressBar(QStringLiteral("M"), 3000);
    for (int i = 0; i < 3000; ++i)
        StepPooledProgressBar(again, QStringLiteral("c"));
    // The step that reaches the maximum is shown without waiting for the release.
    EXPECT_EQ(state.caption, QStringLiteral("M 3000 / 3000 c"));
    ReleasePooledProgressBar(again);
    EXPECT_EQ(state.caption, QStringLiteral("M 3000 / 3000 c"));
}

// Steps told a block at a time (a fill of a long list counts its rows in blocks): the bar
// where that many single steps leave it, the caption due at the thousandths telling the
// position reached, a full bar at most, and nothing for no step.
TEST_F(ObjectPoolTest, StepsToldABlockAtATimeMoveTheBarByTheBlock)
{
    std::map<int, FakeWindowState> windows;
    int made = 0;
    SetProgressWindowFactory([&] { return std::make_unique<FakeProgressWindow>(windows[made++]); });
    TProgressWindow *w = GetPooledProgressBar(QStringLiteral("L"), 100000);
    FakeWindowState &state = windows[0];

    // A block of 1024 moves the bar by 1024 and, as the first step, is shown at once.
    StepPooledProgressBar(w, 1024, QStringLiteral("a"));
    EXPECT_EQ(state.position, 1024);
    EXPECT_EQ(state.caption, QStringLiteral("L 1024 / 100000 a")) << "the first step shows at once";
    // 1024 + 50 = 1074, which is short of the next due position 1024 + 100 = 1124.
    StepPooledProgressBar(w, 50, QStringLiteral("a"));
    EXPECT_EQ(state.position, 1074);
    EXPECT_EQ(state.caption, QStringLiteral("L 1024 / 100000 a")) << "1074 is short of 1024 + 100";
    // A count of zero or less does nothing, not even moving the bar.
    StepPooledProgressBar(w, 0, QStringLiteral("b"));
    StepPooledProgressBar(w, -5, QStringLiteral("b"));
    EXPECT_EQ(state.position, 1074) << "no step, no move";
    // 1074 + 50 = 1124, which is exactly 100 past the last caption shown, so the caption is due.
    StepPooledProgressBar(w, 50, QStringLiteral("a"));
    EXPECT_EQ(state.caption, QStringLiteral("L 1124 / 100000 a")) << "a thousandth of the bar later";
    StepPooledProgressBar(w, 1, QStringLiteral("a"));
    EXPECT_EQ(state.position, 1125) << "one step as StepForward takes it";
    // 1125 + 200000 is clamped to the maximum of 100000.
    StepPooledProgressBar(w, 200000, QStringLiteral("a"));
    EXPECT_EQ(state.position, 100000) << "a full bar, not one past it";
    EXPECT_EQ(state.caption, QStringLiteral("L 100000 / 100000 a"));
    ReleasePooledProgressBar(w);
}

TEST_F(ObjectPoolTest, ProgressWindowWithoutFactoryShowsNothing)
{
    TProgressWindow *w = GetPooledProgressBar(QStringLiteral("T"), 4);
    // Without a factory, the pool uses a null window that only keeps its caption and visibility.
    auto *null = dynamic_cast<TNullProgressWindow *>(w);
    ASSERT_NE(null, nullptr);
    EXPECT_EQ(null->Caption(), QStringLiteral("T"));
    StepPooledProgressBar(w, QStringLiteral("a"));
    EXPECT_EQ(null->Caption(), QStringLiteral("T 1 / 4 a"));
    ReleasePooledProgressBar(w);
    EXPECT_FALSE(null->Visible());
    // Release filled the bar to its maximum of 4.
    EXPECT_EQ(w->Position(), 4);
}

TEST_F(ObjectPoolTest, DiagnosticRowsHaveTheWindowsCaptionsAndFollowGrowth)
{
    // The expected rows, in display order, each with its caption and value label name.
    const struct {
        TPoolKind kind;
        const char *caption;
        const char *label;
    } expected[] = {
        {TPoolKind::ClientDataSet, "Client数据集:", "lblClientDataSetPool"},
        {TPoolKind::ADODataSet, "ADO数据集:", "lblADODataSetPool"},
        {TPoolKind::StringList, "字符串列表:", "lblStringListPool"},
        {TPoolKind::Timer, "定时器:", "lblTimerPool"},
        {TPoolKind::MemoryStream, "内存流:", "lblMemoryStreamPool"},
        {TPoolKind::DataSetNotifyEventStash, "数据集事件暂存:", "lblDataSetNotifyEvent_TemporaryStorage"},
        {TPoolKind::ProgressBar, "进度条:", "lblProgressBarPool"},
        {TPoolKind::FloatMessageForm, "浮动信息窗体:", "lblFloatMessageFormPool"},
    };
    EXPECT_EQ(PoolDiagnosticHeading(), QStringLiteral("对象池"));
    const std::vector<TPoolDiagnosticRow> rows = PoolDiagnosticRows();
    // One row for each pool kind, in the order of the table.
    ASSERT_EQ(rows.size(), std::size(expected));
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(expected[i].label);
        EXPECT_EQ(rows[i].Kind, expected[i].kind);
        EXPECT_EQ(rows[i].Caption, QString::fromUtf8(expected[i].caption));
        EXPECT_EQ(rows[i].ValueLabelName, QString::fromUtf8(expected[i].label));
    }

    std::vector<std::pair<QString, QString>> seen;
    // Records each row the pool reports to the listener.
    SetPoolCountListener([&](const TPoolDiagnosticRow &row) { seen.emplace_back(row.ValueLabelName, row.ValueText); });
    TStringListEh *a = GetPooledStringList();
    TStringListEh *b = GetPooledStringList();
    ReleasePooledStringList(a);
    // A reuse makes no new object, so the listener is not called.
    GetPooledStringList(); // reuse: no growth, no write
    ReleasePooledStringList(b);
    // Only the two creations reported, with the counts reached: 1, then 2.
    const std::vector<std::pair<QString, QString>> growth = {{"lblStringListPool", "1"}, {"lblStringListPool", "2"}};
    EXPECT_EQ(seen, growth);

    // A listener that always throws.
    SetPoolCountListener([](const TPoolDiagnosticRow &) { throw EAppError(QStringLiteral("label gone")); });
    GetPooledStringList(); // b again
    // Acquisition still succeeds; the listener's failure is swallowed.
    EXPECT_NO_THROW(GetPooledStringList()); // grows, and the label fails
    EXPECT_EQ(StringListPool().Count(), 3);
    // The third list was made even though reporting it failed.
    EXPECT_EQ(PoolCreatedCount(TPoolKind::StringList), 3);
}
