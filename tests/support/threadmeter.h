#pragma once
// What one thread costs: its system calls (counted by the kernel's system-call entry
// tracepoint, where the kernel lets this process read it) and its processor time.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <linux/perf_event.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <utility>

class TThreadMeter {
public:
    struct TReading {
        int64_t syscalls = -1; // -1: not countable here
        int64_t cpuNs = 0;
    };

    TThreadMeter() = default;
    // The thread `tid` (a kernel thread id) whose pthread is `thread`.
    TThreadMeter(pid_t tid, pthread_t thread)
    {
        if (pthread_getcpuclockid(thread, &m_clock) != 0)
            m_clock = CLOCK_THREAD_CPUTIME_ID;
        const int64_t id = TracepointId();
        if (id < 0)
            return;
        perf_event_attr attr{};
        attr.size = sizeof attr;
        attr.type = PERF_TYPE_TRACEPOINT;
        attr.config = uint64_t(id);
        attr.exclude_kernel = 0;
        m_fd = int(::syscall(SYS_perf_event_open, &attr, tid, -1, -1, 0));
    }
    ~TThreadMeter()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    TThreadMeter(const TThreadMeter &) = delete;
    TThreadMeter &operator=(const TThreadMeter &) = delete;
    TThreadMeter(TThreadMeter &&other) noexcept { *this = std::move(other); }
    TThreadMeter &operator=(TThreadMeter &&other) noexcept
    {
        std::swap(m_fd, other.m_fd);
        std::swap(m_clock, other.m_clock);
        return *this;
    }

    // The calling thread.
    static TThreadMeter Current() { return TThreadMeter(pid_t(::syscall(SYS_gettid)), pthread_self()); }

    TReading Read() const
    {
        TReading reading;
        timespec cpu{};
        if (clock_gettime(m_clock, &cpu) == 0)
            reading.cpuNs = int64_t(cpu.tv_sec) * 1000000000 + cpu.tv_nsec;
        uint64_t count = 0;
        if (m_fd >= 0 && ::read(m_fd, &count, sizeof count) == ssize_t(sizeof count))
            reading.syscalls = int64_t(count);
        return reading;
    }

private:
    static int64_t TracepointId()
    {
        for (const char *path : {"/sys/kernel/tracing/events/raw_syscalls/sys_enter/id",
                                 "/sys/kernel/debug/tracing/events/raw_syscalls/sys_enter/id"}) {
            if (FILE *file = std::fopen(path, "r")) {
                long long id = -1;
                const bool read = std::fscanf(file, "%lld", &id) == 1;
                std::fclose(file);
                if (read)
                    return id;
            }
        }
        return -1;
    }

    int m_fd = -1;
    clockid_t m_clock = CLOCK_THREAD_CPUTIME_ID;
};
