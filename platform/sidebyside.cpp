#include "platform/sidebyside.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

size_t SideBySideThreads()
{
    return std::max<size_t>(1, std::thread::hardware_concurrency());
}

void RunSideBySide(size_t count, size_t threads, const std::function<void(size_t)> &work)
{
    if (count == 0)
        return;
    threads = std::min(threads, count);
    if (threads <= 1) {
        for (size_t i = 0; i < count; ++i)
            work(i);
        return;
    }
    std::atomic<size_t> next{1};
    std::atomic<bool> failed{false};
    std::exception_ptr failure;
    std::mutex failureLock;
    const auto run = [&](size_t i) {
        try {
            work(i);
        } catch (...) {
            const std::lock_guard lock(failureLock);
            if (!failure)
                failure = std::current_exception();
            failed = true;
        }
    };
    const auto takePieces = [&] {
        for (size_t i; !failed && (i = next++) < count;)
            run(i);
    };
    std::vector<std::thread> others;
    others.reserve(threads - 1);
    try {
        for (size_t t = 1; t < threads; ++t)
            others.emplace_back(takePieces);
    } catch (const std::system_error &) {
        // No more threads to be had: those running, and this one, take the pieces.
    }
    run(0);
    takePieces();
    for (std::thread &t : others)
        t.join();
    if (failure)
        std::rethrow_exception(failure);
}
