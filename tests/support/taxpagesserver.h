#pragma once
// Serves the stand-in tax-bureau query pages (tests/fixtures/taxpages) with lighttpd on a
// free loopback port, from a configuration written into a temporary folder; stopped with
// the object. The same pages are reachable as 127.0.0.1 and as localhost, two origins for
// the browser.
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <memory>

class TTaxPagesServer {
public:
    // Starts the server; Port() is 0 (and the test fails) when lighttpd does not come up.
    explicit TTaxPagesServer(const QString &pagesFolder = DefaultPagesFolder());
    ~TTaxPagesServer();
    TTaxPagesServer(const TTaxPagesServer &) = delete;
    TTaxPagesServer &operator=(const TTaxPagesServer &) = delete;

    static QString DefaultPagesFolder();
    int Port() const { return m_port; }
    // "http://127.0.0.1:<port>"
    QString Base() const;
    QString Url(const QString &page) const { return Base() + u'/' + page; }

private:
    bool start(int port);

    QString m_pages;
    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_process;
    int m_port = 0;
};
