#pragma once
// Grows a loaded demo account set to benchmark volumes: more goods, each with its colour and
// size SKUs, and more customers, all made from the demo's own categories, brands, units,
// colours and sizes. The rows depend only on the counts and on what the database holds
// already, so two runs on the same seed give the same rows.
#include <QString>
#include <cstdint>

struct sqlite3;

struct TSeedScale {
    int64_t Goods = 100000;     // goods added
    int64_t Skus = 1000000;     // SKU rows added for them (spread as evenly as the sizes allow)
    int64_t Customers = 0;      // customers added
};

struct TSeedScaleResult {
    int64_t Goods = 0;
    int64_t Skus = 0;
    int64_t Customers = 0;
};

// Reads "goods=N,skus=N,customers=N" (any of them, in any order; the others 0); ESeedError
// for a part that is no known name with a count of 0 or more.
TSeedScale ParseSeedScale(const QString &text);

// Adds the rows in one transaction; ESeedError when the database lacks the demo's tables or
// when the SKUs cannot be spread (more per goods than colours times sizes).
TSeedScaleResult ScaleDemoAccountSet(sqlite3 *db, const TSeedScale &scale);
