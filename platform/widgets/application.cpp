/*
 * Routes every exception caught by runGuarded or TApplication::notify to one reporter kept in a
 * function-local static. ReportException drops null pointers and EAbort. It writes to the log
 * instead when no reporter is set, when a report is already being shown, or when the reporter
 * itself throws. DescribeException turns an exception into message and detail: EAppError supplies
 * both, another std::exception its what() text, anything else a fixed text.
 */
#include "platform/widgets/application.h"

#include "platform/errors.h"

#include <QtGlobal>

namespace {

TErrorReporter &reporterSlot()
{
    static TErrorReporter reporter;
    return reporter;
}

void logException(const std::exception_ptr &error)
{
    const TErrorText text = DescribeException(error);
    qWarning("Unhandled error: %s %s", qUtf8Printable(text.message), qUtf8Printable(text.detail));
}

bool isAbort(const std::exception_ptr &error)
{
    try {
        // Rethrowing is how the dynamic type behind an exception_ptr is tested.
        std::rethrow_exception(error);
    } catch (const EAbort &) {
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

TErrorReporter SetErrorReporter(TErrorReporter reporter)
{
    // The previous reporter is moved out before the new one is stored, so the caller can put it
    // back later.
    TErrorReporter old = std::move(reporterSlot());
    reporterSlot() = std::move(reporter);
    return old;
}

TErrorText DescribeException(const std::exception_ptr &error)
{
    if (!error)
        return {};
    try {
        std::rethrow_exception(error);
    } catch (const EAppError &e) {
        return {e.message(), e.detail()};
    } catch (const std::exception &e) {
        return {QString::fromLocal8Bit(e.what()), {}};
    } catch (...) {
        return {QStringLiteral("Unknown error"), {}};
    }
}

void ReportException(const std::exception_ptr &error)
{
    if (!error || isAbort(error))
        return;
    // A report that fails while it is being shown must not start another one.
    static bool reporting = false;
    if (reporting || !reporterSlot()) {
        logException(error);
        return;
    }
    reporting = true;
    try {
        reporterSlot()(error);
    } catch (...) {
        logException(error);
        logException(std::current_exception());
    }
    reporting = false;
}

bool runGuarded(const std::function<void()> &body)
{
    try {
        body();
        return true;
    } catch (...) {
        ReportException(std::current_exception());
        return false;
    }
}

TApplication::TApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ReportException(std::current_exception());
        // The event counts as unhandled and the event loop carries on.
        return false;
    }
}
