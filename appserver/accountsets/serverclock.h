#pragma once
// The stand-in server's clock. Every edit stamp, every deletion-log entry and the answer
// of the server-time method read it. A test may stop it at a given second (and move it on)
// so that rows stamped in the same second and in later seconds can be made at will,
// without waiting for real time to pass.
//
// Stamps carry milliseconds, and no two stamps the clock hands out are equal: a stamp asked
// for within the millisecond of the last one (or while the clock stands still) is one
// millisecond after it. So two saves of one record always leave different stamps, and a
// client holding the older one is told that someone else saved after it loaded.
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <mutex>
#include <optional>

class TServerClock {
public:
    TServerClock() = default;
    TServerClock(const TServerClock &) = delete;
    TServerClock &operator=(const TServerClock &) = delete;

    // The current time: the stopped time when stopped, else the computer's local time.
    QDateTime Now() const;
    // A new edit stamp "YYYY-MM-DD HH:MM:SS.zzz": Now(), or one millisecond after the last
    // stamp when Now() is not past it.
    QString Stamp() const;

    // Stops the clock at a time (its milliseconds are dropped); the next stamp is that time.
    void Stop(const QDateTime &at);
    // Back to the computer's clock.
    void Run();
    bool Stopped() const { return m_stopped.has_value(); }

    // The stamp text of a time, to the millisecond.
    static QString StampText(const QDateTime &time);
    // A stamp as the client sends it ("YYYYMMDD HH:NN:SS") or as it is stored
    // ("YYYY-MM-DD HH:MM:SS"), either with or without ".zzz", in one form for comparing:
    // "YYYY-MM-DD HH:MM:SS", with ".zzz" only when the milliseconds are not 0 (so a stamp
    // stored before stamps had milliseconds reads as the same moment); nullopt for anything
    // else.
    static std::optional<QString> StoredStamp(const QString &text);
    // Milliseconds since the epoch of a stamp in any of the forms above; nullopt otherwise.
    static std::optional<qint64> StampMilliseconds(const QString &text);
    // Whether two stamp values (stored texts or values read from a client's packet) name the
    // same moment to the millisecond. Two missing stamps are the same; a missing and a present
    // one are not. Values that do not read as stamps compare as texts.
    static bool SameStamp(const QVariant *a, const QVariant *b);

private:
    std::optional<QDateTime> m_stopped;
    mutable std::mutex m_lock;
    // The last stamp handed out, in milliseconds since the epoch (0: none since the clock was
    // last set).
    mutable qint64 m_lastStamp = 0;
};
