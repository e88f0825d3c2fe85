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
