// Running the pieces of a job on several threads: each piece once, the first on the calling
// thread, and a piece's exception thrown again after every thread is done.
#include "platform/sidebyside.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

TEST(SideBySide, EveryPieceRunsOnceAndTheFirstOnTheCallingThread)
{
    for (const size_t threads : {size_t(1), size_t(2), size_t(8), size_t(64)})
        for (const size_t count : {size_t(0), size_t(1), size_t(3), size_t(100)}) {
            SCOPED_TRACE(std::to_string(threads) + " threads, " + std::to_string(count) + " pieces");
            std::vector<std::atomic<int>> runs(count);
            std::thread::id firstOn;
            RunSideBySide(count, threads, [&](size_t i) {
                ++runs[i];
                if (i == 0)
                    firstOn = std::this_thread::get_id();
            });
            for (size_t i = 0; i < count; ++i)
                EXPECT_EQ(runs[i], 1) << "piece " << i;
            if (count > 0)
                EXPECT_EQ(firstOn, std::this_thread::get_id());
        }
}

TEST(SideBySide, AFailingPieceIsThrownAgainOnceTheOthersHaveEnded)
{
    std::atomic<int> running{0}, ended{0};
    const auto job = [&](size_t i) {
        ++running;
        if (i == 2) {
            // Fails once every piece has started (pieces not yet started would be skipped).
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (running < 4 && std::chrono::steady_clock::now() < giveUp)
                std::this_thread::yield();
            throw std::runtime_error("piece 2");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        --running;
        ++ended;
    };
    try {
        RunSideBySide(4, 4, job);
        FAIL() << "no exception";
    } catch (const std::runtime_error &e) {
        EXPECT_STREQ(e.what(), "piece 2");
    }
    // Every other piece had started and ran to its end before the exception came back.
    EXPECT_EQ(running, 1) << "only the failed piece never ended";
    EXPECT_EQ(ended, 3);
}

// Waits until `reached` counts `all`, or gives up after a while (so that a fault hangs no run).
bool AllReach(std::atomic<int> &reached, int all)
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (reached < all && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::yield();
    return reached >= all;
}

// Runs a job of `pieces` pieces on as many threads, each piece waiting for all the others to
// start (and counting in `runs`); answers how many pieces saw all the others running.
int PiecesThatMet(int pieces, std::atomic<int> *runs = nullptr)
{
    std::atomic<int> reached{0}, met{0};
    RunSideBySide(size_t(pieces), size_t(pieces), [&](size_t i) {
        if (runs)
            ++runs[i];
        ++reached;
        if (AllReach(reached, pieces))
            ++met;
    });
    return met;
}

// The threads that helped one job help the next ones; each job still gets all the threads it
// asks for at once, also while other jobs or a task in the background hold threads, and a
// piece may run a job of its own.
TEST(SideBySide, JobsAfterAndBesideEachOtherGetEveryThreadTheyAskFor)
{
    // One after another: every piece of each job runs while all the others of its job run.
    for (int round = 0; round < 20; ++round)
        EXPECT_EQ(PiecesThatMet(6), 6) << "round " << round;

    // Side by side from three callers, each job's pieces meeting only among themselves.
    constexpr int Callers = 3, Pieces = 4;
    std::vector<std::atomic<int>> runs(Callers * Pieces), met(Callers);
    std::vector<std::thread> callers;
    for (int c = 0; c < Callers; ++c)
        callers.emplace_back([&, c] { met[size_t(c)] = PiecesThatMet(Pieces, &runs[size_t(c * Pieces)]); });
    for (std::thread &t : callers)
        t.join();
    for (int c = 0; c < Callers; ++c) {
        EXPECT_EQ(met[size_t(c)], Pieces) << "caller " << c;
        for (int i = 0; i < Pieces; ++i)
            EXPECT_EQ(runs[size_t(c * Pieces + i)], 1) << "caller " << c << " piece " << i;
    }

    // A task in the background holds its thread: a job meanwhile gets threads of its own.
    std::atomic<bool> release{false};
    std::atomic<int> backgroundRuns{0};
    ASSERT_TRUE(RunInBackground([&] {
        while (!release)
            std::this_thread::yield();
        ++backgroundRuns;
    }));
    EXPECT_EQ(PiecesThatMet(6), 6);
    release = true;
    EXPECT_TRUE(AllReach(backgroundRuns, 1));

    // A piece that runs a job of its own: every inner piece once, and no thread waits for ever.
    std::vector<std::atomic<int>> inner(8 * 5);
    RunSideBySide(8, 8, [&](size_t outer) {
        RunSideBySide(5, 5, [&](size_t i) { ++inner[outer * 5 + i]; });
    });
    for (size_t i = 0; i < inner.size(); ++i)
        EXPECT_EQ(inner[i], 1) << "inner piece " << i;
}

// A value handed over is destroyed on another thread, and the caller does not wait for it.
TEST(SideBySide, AValueDestroyedInTheBackgroundGoesOnAnotherThread)
{
    struct TSlowToFree {
        std::shared_ptr<std::atomic<std::thread::id>> freedOn = std::make_shared<std::atomic<std::thread::id>>();
        std::shared_ptr<std::atomic<bool>> release = std::make_shared<std::atomic<bool>>(false);
        bool owner = true;
        TSlowToFree() = default;
        TSlowToFree(TSlowToFree &&other) noexcept : freedOn(other.freedOn), release(other.release)
        {
            other.owner = false;
        }
        ~TSlowToFree()
        {
            if (!owner)
                return;
            while (!*release)
                std::this_thread::yield();
            *freedOn = std::this_thread::get_id();
        }
    };
    TSlowToFree value;
    auto freedOn = value.freedOn;
    auto release = value.release;
    DestroyInBackground(std::move(value)); // returns although the destructor waits
    EXPECT_EQ(*freedOn, std::thread::id());
    *release = true;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (*freedOn == std::thread::id() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_NE(*freedOn, std::thread::id());
    EXPECT_NE(*freedOn, std::this_thread::get_id());
}
