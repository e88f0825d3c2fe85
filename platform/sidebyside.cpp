#include "platform/sidebyside.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

// The threads that help a job are kept for the next one instead of being made and ended per
// job. Making a thread (its stack mapped, then unmapped again) costs tens of microseconds,
// more on a virtual machine, and the jobs come in bursts of small ones: the opening of a list
// of ten thousand rows ran about twenty jobs, and on a sample of it half of the reference
// fill's time went to making and ending threads. A job still gets every thread it asks for
// at once (an idle one, else a new one), so pieces that run at the same time still do. The
// same threads run the tasks handed to the background.

namespace {

// One call of RunSideBySide: its pieces, taken one at a time by the caller and its helpers.
struct TJob {
    size_t count = 0;
    const std::function<void(size_t)> *work = nullptr;
    std::atomic<size_t> next{1};
    std::atomic<bool> failed{false};
    std::exception_ptr failure;
    std::mutex failureLock;
    size_t helping = 0;             // helpers not yet done with it (under the pool's lock)
    std::condition_variable helped; // told when `helping` reaches 0

    void run(size_t i)
    {
        try {
            (*work)(i);
        } catch (...) {
            const std::lock_guard lock(failureLock);
            if (!failure)
                failure = std::current_exception();
            failed = true;
        }
    }
    void takePieces()
    {
        for (size_t i; !failed && (i = next++) < count;)
            run(i);
    }
};

class TSideBySidePool {
public:
    // Hands the job to `helpers` threads, idle ones first; fewer when no thread can be made.
    // Answers how many took it.
    size_t Help(TJob &job, size_t helpers)
    {
        std::unique_lock lock(m_lock);
        size_t given = 0;
        for (; given < helpers; ++given) {
            // No more threads to be had: those helping, and the caller, do the pieces.
            TWorker *worker = idleOrNew();
            if (!worker)
                break;
            worker->job = &job;
            worker->wake.notify_one();
        }
        job.helping = given;
        return given;
    }

    // Hands the task to an idle thread, else a new one; false when no thread can be made.
    bool Start(std::function<void()> &task)
    {
        std::unique_lock lock(m_lock);
        TWorker *worker = idleOrNew();
        if (!worker)
            return false;
        worker->task = std::move(task);
        worker->wake.notify_one();
        return true;
    }

    // Returns once no helper works on the job any more.
    void Wait(TJob &job)
    {
        std::unique_lock lock(m_lock);
        job.helped.wait(lock, [&] { return job.helping == 0; });
    }

private:
    struct TWorker {
        TJob *job = nullptr;          // a job to help with,
        std::function<void()> task;   // or a task of its own
        std::condition_variable wake;
        bool busy() const { return job || task; }
    };

    // An idle thread taken from the idle ones, else a new one; null when none can be made.
    // Called under the lock; the thread waits for its work until the lock is let go.
    TWorker *idleOrNew()
    {
        if (!m_idle.empty()) {
            TWorker *worker = m_idle.back();
            m_idle.pop_back();
            return worker;
        }
        auto *worker = new TWorker;
        try {
            std::thread([this, worker] { Serve(*worker); }).detach();
        } catch (const std::system_error &) {
            delete worker;
            return nullptr;
        }
        return worker;
    }

    // More idle threads than the machine has are let go after a while without work.
    static constexpr std::chrono::seconds IdleLife{10};

    void Serve(TWorker &worker)
    {
        std::unique_lock lock(m_lock);
        for (;;) {
            while (!worker.busy()) {
                if (!worker.wake.wait_for(lock, IdleLife, [&] { return worker.busy(); }) &&
                    m_idle.size() > SideBySideThreads()) {
                    m_idle.erase(std::find(m_idle.begin(), m_idle.end(), &worker));
                    lock.unlock();
                    delete &worker;
                    return;
                }
            }
            if (worker.task) {
                std::function<void()> task = std::move(worker.task);
                worker.task = nullptr;
                lock.unlock();
                try {
                    task();
                } catch (...) {
                    // A task must not throw; one that does ends here, not the thread.
                }
                task = nullptr; // what it holds goes on this thread too
                lock.lock();
                m_idle.push_back(&worker);
                continue;
            }
            TJob &job = *worker.job;
            lock.unlock();
            job.takePieces();
            lock.lock();
            worker.job = nullptr;
            m_idle.push_back(&worker);
            if (--job.helping == 0)
                job.helped.notify_one();
        }
    }

    std::mutex m_lock;
    std::vector<TWorker *> m_idle;
};

// Made on first use and never ended: helpers may still be waiting for work while the
// process exits, and no job may find the pool gone during static destruction.
TSideBySidePool &Pool()
{
    static TSideBySidePool *const pool = new TSideBySidePool;
    return *pool;
}

} // namespace

size_t SideBySideThreads()
{
    return std::max<size_t>(1, std::thread::hardware_concurrency());
}

bool RunInBackground(std::function<void()> task)
{
    return Pool().Start(task);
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
    TJob job;
    job.count = count;
    job.work = &work;
    TSideBySidePool &pool = Pool();
    const size_t helpers = pool.Help(job, threads - 1);
    job.run(0);
    job.takePieces();
    if (helpers > 0)
        pool.Wait(job);
    if (job.failure)
        std::rethrow_exception(job.failure);
}
