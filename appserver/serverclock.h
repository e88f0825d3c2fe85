#pragma once
// The stand-in server's clock. Every edit stamp, every deletion-log entry and the answer
// of the server-time method read it, to the whole second for stamps. A test may stop it at
// a given second (and move it on) so that rows stamped in the same second and in later
// seconds can be made at will, without waiting for real time to pass.
#include <QDateTime>
#include <QString>
#include <optional>

class TServerClock {
public:
    // The current time: the stopped time when stopped, else the computer's local time.
    QDateTime Now() const;
    // Now() cut to the second as "YYYY-MM-DD HH:MM:SS", the form every stored stamp has.
    QString Stamp() const { return StampText(Now()); }

    // Stops the clock at a time (its milliseconds are dropped).
    void Stop(const QDateTime &at);
    // Back to the computer's clock.
    void Run() { m_stopped.reset(); }
    bool Stopped() const { return m_stopped.has_value(); }

    static QString StampText(const QDateTime &time);
    // A stamp as the client sends it ("YYYYMMDD HH:NN:SS") or as it is stored
    // ("YYYY-MM-DD HH:MM:SS") in the stored form; nullopt for anything else.
    static std::optional<QString> StoredStamp(const QString &text);

private:
    std::optional<QDateTime> m_stopped;
};
