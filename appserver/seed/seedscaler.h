#pragma once
// Grows a loaded demo account set to benchmark volumes: more goods, each with its colour and
// size SKUs, more customers, all made from the demo's own categories, brands, units, colours
// and sizes, and more sale orders of the demo's month. The rows depend only on the counts and
// on what the database holds already, so two runs on the same seed give the same rows.
//
// The sale orders ("frmSaleOrder" headers and detail rows) are made as the demo makes its
// own: numbered per day (YYMMDD and a four-digit counter after the day's existing numbers),
// dated in the month of the demo's orders and spread evenly over its days, for the existing
// customers, the sellable SKUs (goods neither stopped nor tracked by unique code or shelf
// life) at their goods' sale price with tax included, created by the employees allowed to
// make sale orders, with the header's sums equal to those of its rows. They are not audited,
// so the stock the audited demo orders left stays as it is. The large order, when asked for,
// is the last order of the month's last day: the largest sale order number.
#include <QString>
#include <cstdint>

struct sqlite3;

struct TSeedScale {
    int64_t Goods = 100000;     // goods added
    int64_t Skus = 1000000;     // SKU rows added for them (spread as evenly as the sizes allow)
    int64_t Customers = 0;      // customers added
    int64_t SaleOrders = 0;     // sale orders added, three detail rows each
    int64_t LargeSaleOrderRows = 0; // rows of one more sale order (0: no such order)
};

struct TSeedScaleResult {
    int64_t Goods = 0;
    int64_t Skus = 0;
    int64_t Customers = 0;
    int64_t SaleOrders = 0;     // orders added, the large one included
    int64_t SaleOrderRows = 0;  // their detail rows
    int64_t LargeSaleOrderNo = 0; // the large order's number (0: none)
};

// Reads "goods=N,skus=N,customers=N,saleorders=N,largesaleorder=N" (any of them, in any
// order; the others 0; "largesaleorder" is the row count of the one large order); ESeedError
// for a part that is no known name with a count of 0 or more.
TSeedScale ParseSeedScale(const QString &text);

// Adds the rows in one transaction; ESeedError when the database lacks the demo's tables,
// when the SKUs cannot be spread (more per goods than colours times sizes), or when the sale
// orders lack customers, SKUs or employees, or do not fit the month's daily numbers.
TSeedScaleResult ScaleDemoAccountSet(sqlite3 *db, const TSeedScale &scale);
