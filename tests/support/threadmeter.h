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

// A thread as the kernel and the thread library know it.
struct TThreadIdentity {
    pid_t tid = 0;
    pthread_t thread{};
    static TThreadIdentity Current() { return {pid_t(::syscall(SYS_gettid)), pthread_self()}; }
};

class TThreadMeter {
public:
    struct TReading {
        int64_t syscalls = -1; // -1: not counted
        int64_t cpuNs = 0;
    };

    // Counting system calls costs the thread a little at each of them: a meter of
    // processor time alone leaves them as they are.
    explicit TThreadMeter(const TThreadIdentity &thread, bool countSyscalls = true)
    {
        if (pthread_getcpuclockid(thread.thread, &m_clock) != 0)
            m_clock = CLOCK_THREAD_CPUTIME_ID;
        const int64_t id = countSyscalls ? TracepointId() : -1;
        if (id < 0)
            return;
        perf_event_attr attr{};
        attr.size = sizeof attr;
        attr.type = PERF_TYPE_TRACEPOINT;
        attr.config = uint64_t(id);
        m_fd = int(::syscall(SYS_perf_event_open, &attr, thread.tid, -1, -1, 0));
    }
    ~TThreadMeter()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    TThreadMeter(const TThreadMeter &) = delete;
    TThreadMeter &operator=(const TThreadMeter &) = delete;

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
