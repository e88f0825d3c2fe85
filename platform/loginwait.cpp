/*
 * Builds and recognizes the server's refusal that makes the user wait after too many failed
 * log-ins. Text joins the fixed phrases, each passed through the optional translator, around a
 * seconds count. Seconds parses only the untranslated form back into that count. IsWait recognizes
 * a translated form by its opening phrases alone.
 */
#include "platform/loginwait.h"

namespace {

const QString TooManyAttempts = QStringLiteral("登录失败的次数太多，请稍后再试。");
const QString TimeLeft = QStringLiteral("剩余时间：");
const QString SecondsUnit = QStringLiteral(" 秒");
const QString LineBreak = QStringLiteral("\r\n");

QString Translated(const std::function<QString(const QString &)> &translate, const QString &text)
{
    return translate ? translate(text) : text;
}

} // namespace

namespace LogInWait {

QString Text(qint64 waitMs, const std::function<QString(const QString &)> &translate)
{
    // Rounds up to whole seconds with at least one: 1500 ms gives (1500+999)/1000 = 2, 1000 ms
    // gives 1, and 0 ms gives 0, raised to 1.
    const qint64 seconds = std::max<qint64>(1, (waitMs + 999) / 1000);
    return Translated(translate, TooManyAttempts) + LineBreak + Translated(translate, TimeLeft) +
           QString::number(seconds) + Translated(translate, SecondsUnit);
}

std::optional<qint64> Seconds(const QString &text)
{
    const QString head = TooManyAttempts + LineBreak + TimeLeft;
    if (!text.startsWith(head) || !text.endsWith(SecondsUnit))
        return std::nullopt;
    const QStringView digits = QStringView(text).mid(head.size(), text.size() - head.size() - SecondsUnit.size());
    // At most nine digits, so the count stays below 10^9 and toLongLong never sees a value it
    // cannot hold.
    if (digits.isEmpty() || digits.size() > 9)
        return std::nullopt;
    for (const QChar c : digits)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    return digits.toLongLong();
}

bool IsWait(const QString &text, const std::function<QString(const QString &)> &translate)
{
    // Only the head is compared, so a refusal with any seconds count, or with none, is recognized.
    return text.startsWith(Translated(translate, TooManyAttempts) + LineBreak + Translated(translate, TimeLeft));
}

} // namespace LogInWait
