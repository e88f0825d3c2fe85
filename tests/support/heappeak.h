#pragma once
// The heap a piece of work needs at its peak, for memory figures: a thread samples the bytes
// the allocator has handed out (every arena and every mapped block: glibc's mallinfo2) about
// every millisecond while the work runs. A spike shorter than that may be missed, so the
// peak can only read low, never high.
#include <malloc.h>

#include <QByteArray>
#include <QFile>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <thread>

inline size_t HeapInUse()
{
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

class THeapPeak {
public:
    THeapPeak() : m_base(HeapInUse()), m_peak(m_base)
    {
        m_thread = std::thread([this] {
            while (!m_stop.load()) {
                sample();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    }
    ~THeapPeak() { Stop(); }
    THeapPeak(const THeapPeak &) = delete;
    THeapPeak &operator=(const THeapPeak &) = delete;

    // Ends the sampling; the highest use seen, above the use when it began.
    size_t Stop()
    {
        if (m_thread.joinable()) {
            m_stop = true;
            m_thread.join();
            sample();
        }
        return m_peak.load() - m_base;
    }
    // The use now above the use when the sampling began.
    size_t Grown() const
    {
        const size_t now = HeapInUse();
        return now > m_base ? now - m_base : 0;
    }

private:
    void sample()
    {
        const size_t now = HeapInUse();
        size_t peak = m_peak.load();
        while (now > peak && !m_peak.compare_exchange_weak(peak, now)) {
        }
    }

    size_t m_base;
    std::atomic<size_t> m_peak;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// A figure of this process's status file ("VmRSS", "VmHWM") in bytes; 0 when unreadable.
inline size_t ProcessStatusBytes(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray prefix = QByteArray(key) + ':';
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(prefix))
            return size_t(line.mid(prefix.size()).trimmed().split(' ').value(0).toULongLong()) * 1024;
    return 0;
}

// The process's peak resident memory starts again from what it holds now (Linux 4.0 on).
inline bool ResetPeakResidentMemory()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}
