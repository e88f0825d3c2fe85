/*
 * Checks the error guard around code and around Qt event delivery. runGuarded reports what a body
 * throws through the installed error reporter and returns whether the body finished. TApplication
 * routes exceptions from event handlers to the same reporter, and a reporter that throws does not
 * escape. TReporterProbe swaps in a recording reporter for its lifetime and then puts the previous
 * one back, so each test sees only its own reports.
 */
#include "platform/errors.h"
#include "platform/widgets/application.h"
#include "tests/platformwidgets/widgettesting.h"

#include <QCoreApplication>
#include <QEvent>
#include <gtest/gtest.h>

namespace {

// Records what reaches the reporter while it lives.
struct TReporterProbe {
    TReporterProbe()
    {
        // SetErrorReporter returns the reporter it replaces; keeping it in old is what lets the
        // destructor restore it.
        old = SetErrorReporter([this](const std::exception_ptr &e) { reports << DescribeException(e).message; });
    }
    ~TReporterProbe() { SetErrorReporter(std::move(old)); }
    QStringList reports;
    TErrorReporter old;
};

class TThrowingObject : public QObject {
public:
    bool event(QEvent *e) override
    {
        // Only QEvent::User throws, so any other event reaching this object still goes on to
        // QObject::event.
        if (e->type() == QEvent::User)
            throw EAppError(QStringLiteral("无法连接到服务器。"));
        return QObject::event(e);
    }
};

} // namespace

TEST(GuardTest, RunGuardedReportsAndGoesOn)
{
    // Called only so that the shared application exists; the returned pointer is not needed here.
    TestApp();
    TReporterProbe probe;
    struct Case {
        const char *what;
        std::function<void()> body;
        bool ok;
        QString report;
    } cases[] = {
        {"no error", [] {}, true, {}},
        {"app error", [] { throw EAppError(QStringLiteral("保存失败")); }, false, QStringLiteral("保存失败")},
        {"std error", [] { throw std::runtime_error("bad"); }, false, QStringLiteral("bad")},
        {"anything", [] { throw 42; }, false, QStringLiteral("Unknown error")},
        {"abort is silent", [] { throw EAbort(); }, false, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared for each case so that each expectation holds only that case's report; an empty
        // expected report means nothing may be reported, as for the abort case.
        probe.reports.clear();
        EXPECT_EQ(runGuarded(c.body), c.ok);
        EXPECT_EQ(probe.reports, c.report.isEmpty() ? QStringList() : QStringList{c.report});
    }
}

// An exception thrown while Qt delivers an event ends in the reporter, not in a crash, and
// the next event is delivered normally.
TEST(GuardTest, NotifyCatchesWhatReachesTheEventLoop)
{
    QApplication *app = TestApp();
    ASSERT_NE(dynamic_cast<TApplication *>(app), nullptr);
    TReporterProbe probe;
    TThrowingObject target;
    QEvent first(QEvent::User);
    // sendEvent delivers at once, and it answers false because the guard caught the exception
    // rather than the event being handled.
    EXPECT_FALSE(QCoreApplication::sendEvent(&target, &first));
    // The posted copy goes through the event loop inside processEvents, so both the direct path
    // and the queued path must give one report each.
    QCoreApplication::postEvent(&target, new QEvent(QEvent::User));
    QCoreApplication::processEvents();
    EXPECT_EQ(probe.reports, (QStringList{QStringLiteral("无法连接到服务器。"), QStringLiteral("无法连接到服务器。")}));
}

TEST(GuardTest, AReporterThatFailsIsNotRethrown)
{
    TestApp();
    TErrorReporter old = SetErrorReporter([](const std::exception_ptr &) { throw std::runtime_error("dialog broke"); });
    // The body's failure still makes the guard answer false, even though the reporter then throws
    // as well.
    EXPECT_FALSE(runGuarded([] { throw EAppError(QStringLiteral("x")); }));
    SetErrorReporter(std::move(old));
}
