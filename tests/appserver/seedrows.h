#pragma once
// The demo's seed tables as the seed checks read them: the source tree's seed folder, and a
// table's rows read by column name (a missing column reads as NULL).
#include "appserver/seed/seedset.h"
#include "platform/dataset/fieldtype.h"

#include <QString>
#include <vector>

namespace SeedRows {

inline QString SourceDir()
{
    return qEnvironmentVariable("TESMORA_SOURCE_DIR");
}

inline const TSeedSet &Seed()
{
    static const TSeedSet seed = TSeedSet::Load(SeedDataFolder(SourceDir()));
    return seed;
}

struct TRow {
    const TSeedTable *table = nullptr;
    size_t index = 0;
    TSeedValue operator[](const QString &column) const
    {
        const int c = table->ColumnIndex(column);
        return c < 0 ? TSeedValue() : table->Rows[index][c];
    }
    QString Text(const QString &column) const { return (*this)[column].value_or(QString()); }
    // A number of the row as money; 0 for NULL and for what is no number.
    TCurrency Currency(const QString &column) const
    {
        const TSeedValue v = (*this)[column];
        return v ? TCurrency::fromString(*v).value_or(TCurrency{}) : TCurrency{};
    }
    int Int(const QString &column) const { return Text(column).toInt(); }
    bool Flag(const QString &column) const { return Int(column) != 0; }
};

inline std::vector<TRow> Rows(const TSeedSet &seed, const QString &table)
{
    std::vector<TRow> rows;
    if (const TSeedTable *t = seed.Table(table))
        for (size_t i = 0; i < t->Rows.size(); ++i)
            rows.push_back({t, i});
    return rows;
}

} // namespace SeedRows
