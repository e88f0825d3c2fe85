#pragma once
// The value of the stock: every audited order that moves stock moves its value by the
// amounts of its rows, in the order's own direction (a receipt adds what it was priced at, a
// delivery takes off what it was sold for, an order without prices moves none). So the value
// kept in a stock record is always what the stock history adds up for that record from the
// same orders, and the balance sheet's inventory is the sum of those values.
#include <QString>

struct TModuleClass;
struct TSchemaTable;

// The column of a stock table that keeps the value an order of the module moves; empty when
// the stock table keeps no value or the module's rows carry no amount.
QString StockValueColumn(const TModuleClass &order, const TSchemaTable &stockTable);
