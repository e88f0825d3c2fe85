#pragma once
// Test switches that break a writing call partway, to show that a save is all or nothing:
// armed "fail", the next writing call raises right after its first write (its transaction
// rolls back and the client gets the error); armed "crash", the process ends there at once,
// before the commit, as a server that dies would (the database rolls the write back when it
// is opened again); armed "hold", the call waits there, inside its transaction, until
// Release (a test so knows a write is under way for as long as it likes). Each arming
// breaks one more call. The order-writing methods (save, delete, printed count) and the
// two-table save (InterfaceApplyUpdatesPair, after its first table) call AfterFirstWrite
// once inside their transaction. Calls of several threads may use it.
#include <QString>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

class TWriteFault {
public:
    enum class TKind { Fail, Crash, Hold };

    void Arm(TKind kind);
    bool Armed() const;
    // Lets every call held now (and the next one to be held) go on.
    void Release();
    // Told "failed inside <method>", "crashing inside <method>" or "holding inside <method>"
    // when an armed switch fires. Set it before calls run.
    void SetEventSink(std::function<void(const QString &)> sink) { m_sink = std::move(sink); }

    // Fires the next armed switch, if any: EServerError for Fail, _exit for Crash, a wait for
    // Release for Hold.
    void AfterFirstWrite(const char *method);

    // The exit status of a crash.
    static constexpr int CrashExitCode = 70;

private:
    mutable std::mutex m_lock;
    std::condition_variable m_released;
    std::deque<TKind> m_armed;
    int m_releases = 0; // Release calls not yet used up by a held call
    std::function<void(const QString &)> m_sink;
};
