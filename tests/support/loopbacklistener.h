#pragma once
// A listening TCP socket on a free loopback port. Connections to it succeed (they wait
// in its backlog) whether or not anybody accepts them, so it stands for a server that
// accepts and then says nothing; a port whose listener is gone refuses connections.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

struct TLoopbackListener {
    int fd = -1;
    int port = 0;
    TLoopbackListener()
    {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
        ::listen(fd, 4);
        socklen_t len = sizeof a;
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
        port = ntohs(a.sin_port);
    }
    ~TLoopbackListener() { ::close(fd); }
    TLoopbackListener(const TLoopbackListener &) = delete;
    TLoopbackListener &operator=(const TLoopbackListener &) = delete;

    // A loopback port nobody listens on: connections to it are refused at once.
    static int RefusedPort()
    {
        TLoopbackListener gone;
        return gone.port;
    }
};
