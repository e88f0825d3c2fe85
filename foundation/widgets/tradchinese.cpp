/*
 * Maps each UTF-16 unit of a copy of the text through the pair table by binary search, which needs
 * the table sorted ascending by simplified; a unit without a pair stays as it is.
 */
#include "foundation/widgets/tradchinese.h"

#include <algorithm>

QString ToTraditionalChinese(const QString &text)
{
    QString out = text;
    const TTradChinesePair *begin = TradChinesePairs;
    const TTradChinesePair *end = TradChinesePairs + TradChinesePairCount;
    for (QChar &c : out) {
        const char16_t u = c.unicode();
        if (u < 0x2E80) // nothing below the CJK blocks maps
            continue;
        // This finds the first pair whose simplified unit is not below u.
        const TTradChinesePair *it = std::lower_bound(
            begin, end, u, [](const TTradChinesePair &p, char16_t v) { return p.simplified < v; });
        if (it != end && it->simplified == u)
            c = QChar(it->traditional);
    }
    return out;
}
