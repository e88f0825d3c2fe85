// The stand-in's --tax-pages-base over the real seed: every bureau page keeps its path and
// takes the base in front, the system-data counter moves so clients fetch the tables again,
// and a base that is no web address changes nothing.
#include "appserver/seed/seedset.h"
#include "appserver/net/taxpagesbase.h"

#include <QUrl>
#include <gtest/gtest.h>

namespace {

// Each call loads a fresh seed, so every case starts from the seeded addresses and counter.
TSeedSet Seed()
{
    return TSeedSet::Load(SeedDataFolder(qEnvironmentVariable("TESMORA_SOURCE_DIR")));
}

// Gives the URL column of TaxRegionBureau in row order. With no such table or column the list is
// empty, and a Null cell gives an empty string.
QStringList Addresses(const TSeedSet &seed)
{
    QStringList out;
    const TSeedTable *pages = seed.Table(QStringLiteral("TaxRegionBureau"));
    const int c = pages ? pages->ColumnIndex(QStringLiteral("URL")) : -1;
    if (c >= 0)
        for (const auto &row : pages->Rows)
            out << row[c].value_or(QString());
    return out;
}

} // namespace

TEST(TaxPagesBase, EveryBureauPageMovesUnderTheBaseKeepingItsPath)
{
    const TSeedSet seeded = Seed();
    const QStringList before = Addresses(seeded);
    ASSERT_FALSE(before.isEmpty());
    const struct {
        const char *base;
        const char *prefix;
    } bases[] = {
        {"http://127.0.0.1:8605", "http://127.0.0.1:8605/"},
        {"http://127.0.0.1:8605/", "http://127.0.0.1:8605/"},
        {"https://localhost:9443/tax/", "https://localhost:9443/tax/"},
    };
    for (const auto &b : bases) {
        SCOPED_TRACE(b.base);
        TSeedSet seed = Seed();
        ASSERT_TRUE(PointTaxPagesAt(seed, QLatin1String(b.base)));
        const QStringList after = Addresses(seed);
        ASSERT_EQ(after.size(), before.size());
        for (int i = 0; i < before.size(); ++i) {
            // The expected address is the prefix plus the old path without its leading slash, so
            // the old host and port are dropped. A base with or without a final slash gives the
            // same prefix.
            const QString path = QUrl(before[i]).path().mid(1);
            EXPECT_EQ(after[i], QLatin1String(b.prefix) + path);
        }
        EXPECT_NE(seed.Setting(QStringLiteral("SystemDataEditCount")),
                  seeded.Setting(QStringLiteral("SystemDataEditCount")));
    }
    // Empty text, another scheme, an address without a scheme and a file URL are all refused, and
    // the seed is left as it was.
    for (const char *bad : {"", "ftp://127.0.0.1/", "127.0.0.1:8605", "file:///tmp/pages"}) {
        SCOPED_TRACE(bad);
        TSeedSet seed = Seed();
        EXPECT_FALSE(PointTaxPagesAt(seed, QLatin1String(bad)));
        EXPECT_EQ(Addresses(seed), before);
        EXPECT_EQ(seed.Setting(QStringLiteral("SystemDataEditCount")), seeded.Setting(QStringLiteral("SystemDataEditCount")));
    }
}
