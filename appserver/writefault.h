#pragma once
// Test switches that break a writing call partway, to show that a save is all or nothing:
// armed "fail", the next writing call raises right after its first write (its transaction
// rolls back and the client gets the error); armed "crash", the process ends there at once,
// before the commit, as a server that dies would (the database rolls the write back when it
// is opened again). Each arming breaks one more call. The order-writing methods (save,
// delete, printed count) call AfterFirstWrite once inside their transaction.
#include <QString>
#include <deque>
#include <functional>

class TWriteFault {
public:
    enum class TKind { Fail, Crash };

    void Arm(TKind kind) { m_armed.push_back(kind); }
    bool Armed() const { return !m_armed.empty(); }
    // Told "failed inside <method>" or "crashing inside <method>" when an armed switch fires.
    void SetEventSink(std::function<void(const QString &)> sink) { m_sink = std::move(sink); }

    // Fires the next armed switch, if any: EServerError for Fail, _exit for Crash.
    void AfterFirstWrite(const char *method);

    // The exit status of a crash.
    static constexpr int CrashExitCode = 70;

private:
    std::deque<TKind> m_armed;
    std::function<void(const QString &)> m_sink;
};
