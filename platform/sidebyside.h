#pragma once
// Running the independent pieces of one job on several threads: the columns of a long table,
// the rows of a key index, the pieces of a large packet. The calling thread takes part.
#include <cstddef>
#include <functional>
#include <memory>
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

// Runs the task on one of the threads RunSideBySide keeps (a new one when none is idle) and
// returns at once; the task must not throw. False, with nothing run, when no thread can be
// had.
bool RunInBackground(std::function<void()> task);

// Destroys the value on another thread, so that the caller goes on while a structure of many
// small blocks (a hundred thousand remembered texts, say) is freed; where no thread can be
// had, here. The value must own nothing that only this thread may release.
template <class T>
void DestroyInBackground(T &&value)
{
    auto gone = std::make_shared<std::remove_cvref_t<T>>(std::forward<T>(value));
    RunInBackground([gone = std::move(gone)]() mutable { gone.reset(); });
}
