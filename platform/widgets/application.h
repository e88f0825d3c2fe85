#pragma once
// The top-level guard. Qt treats an exception that leaves an event handler or a slot as
// undefined behaviour, so user actions run their bodies through runGuarded(), and the
// application object's notify() catches whatever still reaches the event loop. Both hand
// the exception to one reporter, which the window layer sets to show the message dialog.
// EAbort means "already told the user" and is never reported.
#include <QApplication>
#include <QObject>
#include <exception>
#include <functional>

using TErrorReporter = std::function<void(const std::exception_ptr &)>;

// Replaces the reporter; returns the previous one. The default writes a warning to the log.
TErrorReporter SetErrorReporter(TErrorReporter reporter);
// Hands an exception to the reporter (EAbort is dropped). A reporter that throws itself is
// logged, never rethrown.
void ReportException(const std::exception_ptr &error);
// The user-facing text and detail of any exception, as the reporter shows them.
struct TErrorText {
    QString message;
    QString detail;
};
TErrorText DescribeException(const std::exception_ptr &error);

// Runs the body; an exception is reported and false returned.
bool runGuarded(const std::function<void()> &body);

// Connects a signal to a functor whose body runs guarded.
template <class Sender, class Signal, class Functor>
QMetaObject::Connection connectGuarded(const Sender *sender, Signal signal, const QObject *context, Functor f)
{
    return QObject::connect(sender, signal, context, [f = std::move(f)](auto &&...args) {
        runGuarded([&] { f(std::forward<decltype(args)>(args)...); });
    });
}

class TApplication : public QApplication {
public:
    TApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};
