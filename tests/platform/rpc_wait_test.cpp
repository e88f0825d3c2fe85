// A call waiting on the socket tells its observer between short slices and ends when the
// observer cancels; one attempt is bounded as a whole, so a server trickling its answer
// is timed out; a call started from inside the wait is refused without touching the
// waiting call's connection.
#include "platform/rpc/framecodec.h"
#include "platform/rpc/methodtable.h"
#include "platform/rpc/rpccommand.h"
#include "platform/rpc/rpcconnection.h"
#include "platform/rpc/rpcerrors.h"
#include "platform/rpc/rpcwait.h"
#include "tests/support/loopbacklistener.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <thread>

namespace {

// A loopback peer that accepts one connection and plays a script on it, then waits for
// the client to close.
class TScriptedPeer {
public:
    explicit TScriptedPeer(std::function<void(int fd)> script)
    {
        port = m_listener.port;
        m_thread = std::thread([this, script = std::move(script)] {
            const int fd = ::accept(m_listener.fd, nullptr, nullptr);
            if (fd < 0)
                return;
            script(fd);
            char sink[4096];
            while (::recv(fd, sink, sizeof sink, 0) > 0) {
            }
            ::close(fd);
        });
    }
    ~TScriptedPeer()
    {
        ::shutdown(m_listener.fd, SHUT_RDWR); // ends an accept still waiting
        m_thread.join();
    }
    TScriptedPeer(const TScriptedPeer &) = delete;
    TScriptedPeer &operator=(const TScriptedPeer &) = delete;

    int port = 0;

private:
    TLoopbackListener m_listener;
    std::thread m_thread;
};

// Reads one whole request frame.
void ReadFrame(int fd)
{
    QByteArray bytes;
    char chunk[4096];
    while (bytes.size() < 4 || bytes.size() < 4 + qsizetype(RpcFramePayloadLength(bytes.constData()))) {
        const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
        if (got <= 0)
            return;
        bytes.append(chunk, got);
    }
}

void SendAll(int fd, const QByteArray &bytes)
{
    ::send(fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL);
}

const TRpcMethod &EchoMethod()
{
    return *FindServerMethod(u"ServerTest3");
}

class TRecordingObserver final : public TRpcWaitObserver {
public:
    void CallBegins() override { ++begins; }
    void CallEnds() override { ++ends; }
    bool StillWaiting(const TRpcWaitState &state) override
    {
        states.push_back(state);
        if (duringWait)
            duringWait();
        return state.waitedMs < cancelAfterMs;
    }

    int begins = 0;
    int ends = 0;
    qint64 cancelAfterMs = 1'000'000;
    std::vector<TRpcWaitState> states;
    std::function<void()> duringWait;
};

// Installs an observer for one test.
class TObserving {
public:
    explicit TObserving(TRpcWaitObserver &observer) { SetRpcWaitObserver(&observer); }
    ~TObserving() { SetRpcWaitObserver(nullptr); }
    TObserving(const TObserving &) = delete;
    TObserving &operator=(const TObserving &) = delete;
};

void PointAt(TRpcConnection &connection, int port)
{
    connection.SetHostName(QStringLiteral("127.0.0.1"));
    connection.SetPort(port);
}

void Prepare(TRpcConnection &connection)
{
    auto command = connection.CreateCommand();
    command->SetText(QStringLiteral("TServerMethodsBase.ServerTest3"));
    command->Prepare();
}

TTransportFailure FailureOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const ETransportError &e) {
        return e.failure();
    }
    ADD_FAILURE() << "expected a transport failure";
    return TTransportFailure::Other;
}

} // namespace

TEST(RpcWait, TheObserverIsToldBetweenSlicesAndItsCancelEndsTheWholeAttempt)
{
    TScriptedPeer stalled([](int fd) { ReadFrame(fd); }); // takes the request, never answers
    TRecordingObserver observer;
    observer.cancelAfterMs = 150;
    TObserving observing(observer);
    TRpcConnection connection;
    PointAt(connection, stalled.port);
    {
        TRpcWaitScope attempt(0);
        EXPECT_TRUE(RpcCallInProgress());
        EXPECT_EQ(FailureOf([&] {
                      connection.Open();
                      Prepare(connection);
                  }),
                  TTransportFailure::Cancelled);
        EXPECT_FALSE(connection.Connected()) << "a cancelled exchange leaves no half-read answer behind";
        ASSERT_GE(observer.states.size(), 2u);
        const QString peer = QStringLiteral("127.0.0.1:%1").arg(stalled.port);
        for (size_t i = 0; i < observer.states.size(); ++i) {
            EXPECT_EQ(observer.states[i].peer, peer);
            if (i > 0) {
                EXPECT_GE(observer.states[i].waitedMs, observer.states[i - 1].waitedMs);
            }
        }
        EXPECT_LT(observer.states.front().waitedMs, 150) << "told from the first slices on, not at the end";
        // Every later wait of the cancelled attempt ends at once, without asking again.
        const size_t told = observer.states.size();
        EXPECT_EQ(FailureOf([&] {
                      connection.Open();
                      Prepare(connection);
                  }),
                  TTransportFailure::Cancelled);
        EXPECT_EQ(observer.states.size(), told);
    }
    EXPECT_FALSE(RpcCallInProgress());
    EXPECT_EQ(observer.begins, 1) << "the connection's own scopes joined the attempt";
    EXPECT_EQ(observer.ends, 1);
}

TEST(RpcWait, AServerTricklingItsAnswerIsTimedOutAtTheAttemptsDeadline)
{
    // A reply of 1000 bytes, one byte every 20 ms: never silent for the 2 s allowed, and
    // 20 s long as a whole; the attempt may last 300 ms.
    TScriptedPeer trickling([](int fd) {
        ReadFrame(fd);
        SendAll(fd, QByteArray("\xe8\x03\x00\x00", 4));
        for (int i = 0; i < 1000; ++i) {
            if (::send(fd, "\x90", 1, MSG_NOSIGNAL) != 1)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    TRpcConnection connection;
    PointAt(connection, trickling.port);
    connection.SetTimeouts(TRpcTimeouts{2'000, 2'000, 300});
    try {
        connection.Open();
        Prepare(connection);
        FAIL() << "expected a time-out";
    } catch (const ETransportError &e) {
        EXPECT_EQ(e.failure(), TTransportFailure::TimedOut);
        EXPECT_TRUE(e.message().contains(QStringLiteral("one attempt"))) << e.message().toStdString();
    }
    EXPECT_FALSE(connection.Connected());
}

TEST(RpcWait, ACallStartedInsideAWaitIsRefusedAndTheWaitingCallStillGetsItsAnswer)
{
    TScriptedPeer slow([](int fd) {
        ReadFrame(fd);
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        SendAll(fd, EncodeRpcPrepared(EchoMethod()));
    });
    TRpcConnection connection;
    PointAt(connection, slow.port);
    TRecordingObserver observer;
    std::vector<TTransportFailure> nested;
    observer.duringWait = [&] {
        if (!nested.empty())
            return;
        // What a timer or a click might start while the call waits: another exchange on
        // the same connection, and the Close its failure path would make.
        nested.push_back(FailureOf([&] { Prepare(connection); }));
        connection.Close();
    };
    TObserving observing(observer);
    connection.Open();
    EXPECT_NO_THROW(Prepare(connection)) << "the waiting call reads its answer undisturbed";
    EXPECT_EQ(nested, std::vector<TTransportFailure>{TTransportFailure::Busy});
    EXPECT_TRUE(connection.Connected());
}

TEST(RpcWait, AnswersSlowerThanOneSliceOfTheWaitArriveWithOrWithoutAnObserver)
{
    // The receive blocks a slice at a time (short while an observer watches, longer when
    // none does); an answer that comes after many slices, or in two parts with a pause of
    // many slices between them, is read whole all the same.
    struct Case {
        const char *name;
        bool observed;
        int delayMs;   // before the answer
        int betweenMs; // between its two halves; < 0: in one piece
    } cases[] = {
        {"silent wait, answer after longer than its slice", false, 1200, -1},
        {"silent wait, the halves apart by longer than its slice", false, 0, 1200},
        {"observed wait, answer after many slices", true, 300, -1},
        {"observed wait, the halves apart by many slices", true, 0, 300},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TScriptedPeer slow([c](int fd) {
            ReadFrame(fd);
            std::this_thread::sleep_for(std::chrono::milliseconds(c.delayMs));
            const QByteArray answer = EncodeRpcPrepared(EchoMethod());
            if (c.betweenMs < 0) {
                SendAll(fd, answer);
                return;
            }
            SendAll(fd, answer.left(3));
            std::this_thread::sleep_for(std::chrono::milliseconds(c.betweenMs));
            SendAll(fd, answer.mid(3));
        });
        TRecordingObserver observer;
        std::optional<TObserving> observing;
        if (c.observed)
            observing.emplace(observer);
        TRpcConnection connection;
        PointAt(connection, slow.port);
        connection.Open();
        EXPECT_NO_THROW(Prepare(connection));
        EXPECT_TRUE(connection.Connected());
        if (c.observed) {
            EXPECT_GE(observer.states.size(), 2u) << "told between the slices of the wait";
        }
    }
}
