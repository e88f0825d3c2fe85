#pragma once
// Running the independent pieces of one job on several threads: the columns of a long table,
// the rows of a key index, the pieces of a large packet. The calling thread takes part.
#include <cstddef>
#include <functional>
#include <system_error>
#include <thread>
#include <type_traits>
#include <utility>

// The threads a job may use: the machine's, at least 1.
size_t SideBySideThreads();

// Runs work(0) .. work(count - 1), each once, on at most `threads` threads and waits for all:
// work(0) on the calling thread (a piece that shows progress or touches widgets goes first),
// the others in any order on whichever thread is free. After a piece throws, pieces not yet
// started are skipped; the first exception is thrown again once every thread is done.
void RunSideBySide(size_t count, size_t threads, const std::function<void(size_t)> &work);

// Destroys the value on a thread of its own, so that the caller goes on while a structure of
// many small blocks (a hundred thousand remembered texts, say) is freed; where no thread can
// be had, here. The value must own nothing that only this thread may release.
template <class T>
void DestroyInBackground(T &&value)
{
    try {
        std::thread([gone = std::forward<T>(value)]() mutable {
            [[maybe_unused]] const std::remove_cvref_t<T> last = std::move(gone);
        }).detach();
    } catch (const std::system_error &) {
    }
}
