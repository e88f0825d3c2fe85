#pragma once
// A log-in refused because earlier proofs from the same place failed too often: the server
// tells the wait left in its refusal, and the client reads the seconds back to say it in the
// display's language. Both log-in steps use the same words ("登录失败的次数太多，请稍后再试。"
// and, on a line of its own, "剩余时间：" with the seconds as a duration is written: " 秒").
#include <QString>
#include <algorithm>
#include <functional>
#include <optional>

namespace LogInWait {

// The refusal for a wait of `waitMs` (whole seconds, rounded up, at least 1), each piece passed
// through `translate` (none: the Chinese text, as the server sends it).
QString Text(qint64 waitMs, const std::function<QString(const QString &)> &translate = {});
// The seconds of a refusal Text made without translation; nullopt for any other text.
std::optional<qint64> Seconds(const QString &text);
// Whether a text, translated with `translate`, is such a refusal.
bool IsWait(const QString &text, const std::function<QString(const QString &)> &translate = {});

} // namespace LogInWait
