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
//
// The stock movements are orders of the four plain stock-moving kinds, taken in turn:
// purchases ("frmPurchaseOrder") and other receipts ("frmOtherToWarehouseOrder") in, sales
// ("frmSaleOrder") and other issues ("frmOtherOffWarehouseOrder") out, ten detail rows each
// (the last order takes what is left), spread evenly over the twelve months that end with the
// demo's month and numbered per day after the day's existing numbers, as the sale orders are.
// Every detail row is one row of the stock-movement report ("frmReportWarehouse"). They use
// the non-scrap warehouses, the suppliers and customers in turn, the SKUs whose goods have a
// purchase and a sale price (neither stopped nor tracked by unique code or shelf life), the
// purchase price for all but the sales, and the employees allowed to make each kind; they
// are saved, not audited, so the stock stays as it is.
#include <QString>
#include <cstdint>

struct sqlite3;

struct TSeedScale {
    int64_t Goods = 100000;     // goods added
    int64_t Skus = 1000000;     // SKU rows added for them (spread as evenly as the sizes allow)
    int64_t Customers = 0;      // customers added
    int64_t SaleOrders = 0;     // sale orders added, three detail rows each
    int64_t LargeSaleOrderRows = 0; // rows of one more sale order (0: no such order)
    int64_t Movements = 0;      // stock-movement detail rows added over a year
};

struct TSeedScaleResult {
    int64_t Goods = 0;
    int64_t Skus = 0;
    int64_t Customers = 0;
    int64_t SaleOrders = 0;     // orders added, the large one included
    int64_t SaleOrderRows = 0;  // their detail rows
    int64_t LargeSaleOrderNo = 0; // the large order's number (0: none)
    int64_t MovementOrders = 0; // stock-moving orders added
    int64_t Movements = 0;      // their detail rows
};

// Reads "goods=N,skus=N,customers=N,saleorders=N,largesaleorder=N,movements=N" (any of them,
// in any order; the others 0; "largesaleorder" is the row count of the one large order); ESeedError
// for a part that is no known name with a count of 0 or more.
TSeedScale ParseSeedScale(const QString &text);

// Adds the rows in one transaction; ESeedError when the database lacks the demo's tables,
// when the SKUs cannot be spread (more per goods than colours times sizes), when the sale
// orders lack customers, SKUs or employees, or do not fit the month's daily numbers, or when
// the movements lack what they are made from or do not fit the year's daily numbers.
TSeedScaleResult ScaleDemoAccountSet(sqlite3 *db, const TSeedScale &scale);
