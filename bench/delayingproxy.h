#pragma once
// A TCP relay on 127.0.0.1 that holds every chunk it relays for a set one-way delay, in
// each direction, as an office link or the internet would: put between the client and the
// stand-in it turns each request-and-answer into one round trip of twice the delay. It also
// counts the round trips: a chunk from a client after an answer (or as the first bytes of a
// connection) starts one, so requests sent together count once.
//
// One thread relays every connection; the delay can change between actions.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class TDelayingProxy {
public:
    using TClock = std::chrono::steady_clock;

    // Listens on an ephemeral port of 127.0.0.1 and relays to targetPort there.
    explicit TDelayingProxy(int targetPort) : m_targetPort(targetPort)
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
            ::listen(m_listener, 16) != 0 ||
            ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { run(); });
    }
    ~TDelayingProxy()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        for (const auto &c : m_connections) {
            ::close(c->client);
            ::close(c->server);
        }
        if (m_listener >= 0)
            ::close(m_listener);
    }
    TDelayingProxy(const TDelayingProxy &) = delete;
    TDelayingProxy &operator=(const TDelayingProxy &) = delete;

    int Port() const { return m_port; } // 0 when it could not listen
    void SetOneWayDelay(std::chrono::milliseconds delay) { m_delayMs = int(delay.count()); }
    long long RoundTrips() const { return m_roundTrips.load(); }
    long long Connections() const { return m_accepted.load(); }

private:
    struct TChunk {
        TClock::time_point due;
        std::string bytes;
    };
    // One direction of a connection: what was read and waits for its time.
    struct TLane {
        std::deque<TChunk> waiting;
        bool closed = false; // the reading side ended; close the writing side once drained
    };
    struct TConnection {
        int client = -1;
        int server = -1;
        TLane up;   // client to server
        TLane down; // server to client
        bool answered = true; // the last bytes went to the client: the next request is a new trip
        bool dead = false;
    };

    static void noDelay(int fd)
    {
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }

    void accept()
    {
        const int client = ::accept(m_listener, nullptr, nullptr);
        if (client < 0)
            return;
        const int server = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(uint16_t(m_targetPort));
        if (server < 0 || ::connect(server, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
            ::close(client);
            if (server >= 0)
                ::close(server);
            return;
        }
        noDelay(client);
        noDelay(server);
        auto c = std::make_unique<TConnection>();
        c->client = client;
        c->server = server;
        m_connections.push_back(std::move(c));
        ++m_accepted;
    }

    // Reads what `from` has into the lane; false when it ended.
    bool readInto(int from, TLane &lane, TConnection &c, bool fromClient)
    {
        char buffer[65536];
        const ssize_t got = ::read(from, buffer, sizeof buffer);
        if (got <= 0) {
            lane.closed = true;
            return false;
        }
        if (fromClient && c.answered) {
            ++m_roundTrips;
            c.answered = false;
        } else if (!fromClient) {
            c.answered = true;
        }
        lane.waiting.push_back({TClock::now() + std::chrono::milliseconds(m_delayMs.load()), std::string(buffer, size_t(got))});
        return true;
    }

    // Writes the chunks whose time has come; the earliest time still waiting, if any.
    static void drain(int to, TLane &lane, TClock::time_point now, TClock::time_point &next, bool &dead)
    {
        while (!lane.waiting.empty() && lane.waiting.front().due <= now) {
            const std::string &bytes = lane.waiting.front().bytes;
            size_t sent = 0;
            while (sent < bytes.size()) {
                const ssize_t n = ::write(to, bytes.data() + sent, bytes.size() - sent);
                if (n <= 0) {
                    dead = true;
                    return;
                }
                sent += size_t(n);
            }
            lane.waiting.pop_front();
        }
        if (!lane.waiting.empty())
            next = std::min(next, lane.waiting.front().due);
        else if (lane.closed)
            ::shutdown(to, SHUT_WR);
    }

    void run()
    {
        while (!m_stop) {
            std::vector<pollfd> fds{{m_listener, POLLIN, 0}};
            for (const auto &c : m_connections) {
                fds.push_back({c->client, short(c->up.closed ? 0 : POLLIN), 0});
                fds.push_back({c->server, short(c->down.closed ? 0 : POLLIN), 0});
            }
            TClock::time_point next = TClock::now() + std::chrono::milliseconds(20);
            for (const auto &c : m_connections) {
                for (const TLane *lane : {&c->up, &c->down})
                    if (!lane->waiting.empty())
                        next = std::min(next, lane->waiting.front().due);
            }
            const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next - TClock::now()).count();
            ::poll(fds.data(), fds.size(), int(std::max<long long>(0, wait)));
            if (fds[0].revents & POLLIN)
                accept();
            for (size_t i = 0; i < m_connections.size() && 1 + 2 * i + 1 < fds.size(); ++i) {
                TConnection &c = *m_connections[i];
                if (!c.up.closed && (fds[1 + 2 * i].revents & (POLLIN | POLLHUP | POLLERR)))
                    readInto(c.client, c.up, c, true);
                if (!c.down.closed && (fds[2 + 2 * i].revents & (POLLIN | POLLHUP | POLLERR)))
                    readInto(c.server, c.down, c, false);
            }
            const TClock::time_point now = TClock::now();
            for (const auto &c : m_connections) {
                TClock::time_point ignored = now;
                drain(c->server, c->up, now, ignored, c->dead);
                drain(c->client, c->down, now, ignored, c->dead);
                if (c->up.closed && c->down.closed && c->up.waiting.empty() && c->down.waiting.empty())
                    c->dead = true;
            }
            for (auto it = m_connections.begin(); it != m_connections.end();) {
                if ((*it)->dead) {
                    ::close((*it)->client);
                    ::close((*it)->server);
                    it = m_connections.erase(it);
                } else {
                    ++it;
                }
            }
        }
    }

    int m_targetPort;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<int> m_delayMs{0};
    std::atomic<long long> m_roundTrips{0};
    std::atomic<long long> m_accepted{0};
    std::atomic<bool> m_stop{false};
    std::vector<std::unique_ptr<TConnection>> m_connections;
    std::thread m_thread;
};
