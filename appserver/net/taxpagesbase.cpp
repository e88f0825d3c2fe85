/*
 * Rewrites the seed's tax-bureau page addresses onto a new base and bumps the system-data edit
 * counter by an amount derived from that base.
 */
#include "appserver/net/taxpagesbase.h"

#include "appserver/seed/seedset.h"

#include <QUrl>

bool PointTaxPagesAt(TSeedSet &seed, const QString &base)
{
    const QUrl baseUrl(base.trimmed());
    const QString scheme = baseUrl.scheme().toLower();
    if (!baseUrl.isValid() || baseUrl.host().isEmpty() || (scheme != u"http" && scheme != u"https"))
        return false;
    QString prefix = baseUrl.toString(QUrl::RemoveQuery | QUrl::RemoveFragment);
    while (prefix.endsWith(u'/'))
        prefix.chop(1);

    if (TSeedTable *pages = seed.EditableTable(QStringLiteral("TaxRegionBureau"))) {
        const int c = pages->ColumnIndex(QStringLiteral("URL"));
        for (auto &row : pages->Rows) {
            if (c < 0 || !row[c])
                continue;
            const QUrl url(*row[c]);
            const QString own = url.scheme().toLower();
            if (own != u"http" && own != u"https")
                continue;
            const QString path = url.path().startsWith(u'/') ? url.path() : u'/' + url.path();
            row[c] = prefix + path + (url.hasQuery() ? u'?' + url.query(QUrl::FullyEncoded) : QString());
        }
    }
    if (TSeedTable *settings = seed.EditableTable(QStringLiteral("StandInSetting"))) {
        const int c = settings->ColumnIndex(QStringLiteral("SettingCode"));
        const int v = settings->ColumnIndex(QStringLiteral("SettingValue"));
        for (auto &row : settings->Rows)
            if (c >= 0 && v >= 0 && row[c] && *row[c] == u"SystemDataEditCount") {
                const int count = row[v].value_or(QString()).toInt();
                // The shift lies between 1 and 10000 and depends only on the prefix, so the same
                // base always gives the same counter and any base changes it.
                const int shift = 1 + int(qChecksum(prefix.toUtf8()) % 10000);
                row[v] = QString::number(count + shift);
            }
    }
    return true;
}
