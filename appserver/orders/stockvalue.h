#pragma once
// The value of the stock, at moving-average cost. Every detail row of an audited order that
// moves stock keeps the cost it moved in its own cost column (StockCostColumn), in the
// direction of its rows as their amounts are (a sale's row holds the cost it took out as a
// positive figure, a count's loss a negative one); the stock record's value moves by it at
// the audit and by exactly the same figure back at the unaudit. The cost is, by the order:
//   purchase and other receipts, returns to suppliers    the row's amount
//   sales, issues, gifts, losses of a count, transfers out
//                                         the stock record's average cost (value ÷ quantity)
//   gains of a count                       the average cost, or the goods' purchase price
//                                          when the record holds nothing
//   the receiving half of a transfer       the cost its sending half took out
//   returns from customers                 the cost the sale they name took out for as many
//                                          pieces; else the average cost
//   finished goods of a manufacture order  the materials issued to that order not carried by
//                                          its earlier receipts, in the share of the receipt's
//                                          quantity in what the order still has to receive
//                                          (all of it for a receipt that completes the
//                                          order), spread over the rows by quantity
// Costs are rounded to the cent; an issue of everything a record holds takes its whole value.
// 库存 reads the records' values, 历史库存 and the balance sheet's 存货 add the rows' costs up.
#include "appserver/sql/sqlitedatabase.h"

#include "platform/dataset/fieldtype.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <map>
#include <optional>
#include <vector>

struct TModuleClass;
struct TModuleMetadata;
struct TSchemaTable;
class TAccountSetModel;
class TStoredRow;

// The column of a stock table that keeps the value of what it holds; empty when it keeps none.
QString StockValueColumn(const TSchemaTable &stockTable);
// The column of an order module's detail rows that keeps the cost each row moved: the
// module's field prefix + "CostAmount" ("FinishCostAmount" for the receiving half of a
// transfer, which shares the rows of its sending half).
QString StockCostColumn(const TModuleClass &order);

// The cost columns of every order module keeping its detail rows in the table: figures of
// the audit's own, never taken from a client's save.
QStringList StockCostColumns(const TModuleMetadata &md, const TSchemaTable &detailTable);

enum class TStockCostRule { AtAmount, AtAverage, FromTransferOut, AtSaleCost, FromMaterials };
// How the rows of an order module that moves stock are costed (see above).
TStockCostRule StockCostRule(const TModuleMetadata &md, const TModuleClass &order);

// Costs the rows of one order at its audit.
class TStockCosting {
public:
    TStockCosting(const TAccountSetModel &model, TSqliteDatabase &db, const TModuleClass &order,
                  const TStoredRow &master, const std::vector<TStoredRow> &rows);

    // The cost of row `index` as its cost column keeps it, read before the row's quantity
    // moves the stock record with `key` of `stock` (value column `valueColumn`, quantity
    // column `quantityColumn`).
    TCurrency RowCost(size_t index, const TModuleClass &stock, const QVariantList &key,
                      const QString &quantityColumn, const QString &valueColumn);
    // Keeps the row's cost on the row; nullopt empties it.
    void StoreRowCost(size_t index, const std::optional<TCurrency> &cost, const QString &stamp);

private:
    // The value of `quantity` (> 0) pieces of the stock record at its average cost, or at
    // the goods' purchase price when the record holds nothing.
    TCurrency ValueOf(const TModuleClass &stock, const QVariantList &key, TCurrency quantity,
                      const QString &quantityColumn, const QString &valueColumn) const;
    TCurrency PurchasePrice(const TModuleClass &stock, const QVariantList &key) const;
    std::optional<TCurrency> SaleCost(size_t index) const;
    void CostProduction();
    // A statement prepared once for the order's rows, reset for each use.
    TSqliteStatement &Statement(const QString &sql) const;

    const TAccountSetModel &m_model;
    TSqliteDatabase &m_db;
    const TModuleClass &m_order;
    const TStoredRow &m_master;
    const std::vector<TStoredRow> &m_rows;
    TStockCostRule m_rule;
    int m_direction = 0;
    std::vector<TCurrency> m_production; // the rows' shares of their order's materials
    mutable std::map<QString, TSqliteStatement> m_statements;
};
