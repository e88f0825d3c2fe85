#pragma once
// The stand-in's TCP server on a thread of its own, with its own event loop, serving the
// given methods on a free loopback port (benchmarks that call it through the real proxy).
#include "appserver/net/appserver.h"
#include "appserver/appservermethods.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QThread>
#include <atomic>

class TServerThread {
public:
    explicit TServerThread(TAppServerMethods &methods)
    {
        std::atomic<int> port{0};
        m_thread = QThread::create([this, &methods, &port] {
            TAppServer server(methods);
            server.Listen(QHostAddress::LocalHost, 0);
            QEventLoop loop;
            m_loop = &loop;
            port = server.Port();
            loop.exec();
        });
        m_thread->start();
        while (port == 0)
            QThread::msleep(1);
        m_port = port;
    }
    ~TServerThread()
    {
        QMetaObject::invokeMethod(m_loop, "quit", Qt::QueuedConnection);
        m_thread->wait();
        delete m_thread;
    }
    TServerThread(const TServerThread &) = delete;
    TServerThread &operator=(const TServerThread &) = delete;
    int Port() const { return m_port; }

private:
    QThread *m_thread = nullptr;
    QEventLoop *m_loop = nullptr;
    int m_port = 0;
};
