#pragma once
// The stand-in server's network side: accepts TCP connections and serves each on a thread
// of its own, which waits in a blocking receive for whole frames, answers them through a
// dispatcher and sends every answer in one gathered write. A small call then costs the
// server a receive and a send, as a plain echo would; no event loop wakes in between.
// Each call takes its turn as its methods say (TServerMethodsBase::Serve): a call that runs
// alone waits for every other call, and every other waits for it; calls that read run side
// by side; writing calls run one at a time, beside those that read. What a request carries
// is decoded before the call waits. Accepting stays on the event loop of the thread that
// made the server.
//
// Tests can arm it to drop the next call (close the connection without an answer), to
// hold it (never answer), or to run the next call and then drop its answer (the call's
// work is done and committed, the client never hears of it).
//
// Careless or hostile clients cannot stop it serving the others:
//  - open connections are capped (by default below the process's descriptor limit); a
//    connection past the cap closes the idlest one, and a failed accept (no descriptor
//    left) pauses accepting until a connection closes;
//  - the bytes of incomplete frames held across all connections are budgeted: the
//    connection whose bytes go past the budget is refused and closed;
//  - a connection that holds an incomplete frame and sends nothing more for a while is
//    refused and closed;
//  - every complete request is answered, also when the client closed its sending side
//    right after it; the connection closes once the answers are out;
//  - a client that stops reading its answers holds up its own connection's thread only.
#include "platform/limits.h"
#include "platform/rpc/rpcdispatcher.h"
#include "platform/rpc/servermethodsbase.h"

#include <QHostAddress>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <vector>

class QSocketNotifier;
class QTimer;

struct TAppServerLimits {
    // Open connections at most; 0: the process's descriptor limit less ReservedDescriptors
    // (the database files, the event loop, standard streams).
    int maxConnections = 0;
    // Bytes of incomplete frames held across all connections: one frame of the largest
    // size and room besides.
    qint64 maxBufferedBytes = qint64(TesmoraLimits::MaxFrameBytes) + 64 * 1024 * 1024;
    // A connection holding an incomplete frame that receives nothing for this long is closed.
    int incompleteFrameIdleMs = 30000;

    static constexpr int ReservedDescriptors = 64;
    // The cap that applies: maxConnections, or the one the descriptor limit allows.
    int ConnectionCap() const;
};

class TAppServer {
public:
    explicit TAppServer(TServerMethodsBase &methods, const TAppServerLimits &limits = {});
    // Closes every connection and waits for their threads (a call under way ends first).
    ~TAppServer();
    TAppServer(const TAppServer &) = delete;
    TAppServer &operator=(const TAppServer &) = delete;

    // Starts listening (port 0: any free port); EAppError when the address cannot be bound.
    void Listen(const QHostAddress &address, quint16 port);
    QHostAddress Address() const;
    quint16 Port() const;

    // The switches below may be armed from any thread.
    // The next executed call whose method matches (as for ArmDropReply) is dropped before it
    // runs: its connection closes without an answer. Each arming drops one more call.
    void ArmDrop(const QString &methodFilter = {});
    // The next executed call is never answered; its connection stays open.
    void ArmStall();
    // The next executed call whose method matches runs to its end, then its connection closes
    // without the answer. The filter is a method's name (letter case ignored) or number;
    // empty matches any method. Each arming drops one more answer.
    void ArmDropReply(const QString &methodFilter = {});
    // Told "dropped <method>", "stalled <method>" or "dropped reply <method>" when an armed
    // switch fires (on the thread of the call's connection). Set it before Listen.
    void SetEventSink(std::function<void(const QString &)> sink) { m_eventSink = std::move(sink); }
    // Run first on each connection's thread as it starts (benchmarks and tests meter it).
    // Set it before Listen.
    void SetConnectionThreadStart(std::function<void()> started) { m_threadStart = std::move(started); }

    // Runs `work` while no call runs, on the calling thread: what changes the state of the
    // methods from outside a call (a test server's control lines) goes through here.
    template <class TWork>
    decltype(auto) WhileNoCallRuns(TWork &&work)
    {
        const TRpcTurn turn = TakeTurn(TRpcCallSharing::Alone);
        return std::forward<TWork>(work)();
    }

    int OpenConnections() const;
    // Calls that reached a method so far (dropped and stalled ones included).
    qint64 ExecutedCalls() const { return m_executedCalls.load(); }
    // Nanoseconds spent so far answering requests: from a request's last bytes read to its
    // answer written, summed over every connection (benchmarks take it off the client's waits).
    qint64 AnsweringNs() const { return m_answeringNs.load(); }
    // Bytes of incomplete frames held now, across all connections.
    qint64 BufferedBytes() const { return m_buffered.load(); }

private:
    struct TConnection;
    void Accept();
    void Adopt(int fd);
    void AcceptFailed();
    void ResumeAccepting();
    void Serve(TConnection &connection);
    void Finished(TConnection &connection);
    void CloseIdlest();
    void Reap();
    void Sweep();
    TRpcHookAction BeforeExecute(const TRpcMethod &method);
    TRpcTurn TakeTurn(TRpcCallSharing sharing);

    TServerMethodsBase &m_methods;
    TAppServerLimits m_limits;
    int m_cap;
    int m_listener = -1;
    std::unique_ptr<QSocketNotifier> m_acceptor;
    std::unique_ptr<QTimer> m_sweeper;
    bool m_acceptPaused = false;
    qint64 m_acceptPausedAt = 0;
    std::function<void()> m_threadStart;
    std::function<void(const QString &)> m_eventSink;

    // The connections, their descriptors and their ends; guards nothing of a call.
    mutable std::mutex m_connectionsLock;
    std::vector<std::unique_ptr<TConnection>> m_connections;
    std::atomic<qint64> m_buffered{0};
    std::atomic<qint64> m_executedCalls{0};
    std::atomic<qint64> m_answeringNs{0};

    // The turns of the calls: shared by the calls that do not run alone, whole for those that
    // do (and for work from outside); the writing calls hold the second one as well.
    std::shared_mutex m_turns;
    std::mutex m_writes;
    // Held while the switches are armed or consulted.
    std::mutex m_switchLock;
    std::vector<QString> m_dropsArmed;
    int m_stallsArmed = 0;
    std::vector<QString> m_dropRepliesArmed;
};
