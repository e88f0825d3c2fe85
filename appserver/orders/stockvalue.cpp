/*
 * Works out and stores the cost that each detail row of an order moving stock takes in or out at
 * its audit. StockCostRule picks one rule per order module from its inventory direction, its
 * parent module and its return and manufacture flags, checked in a fixed order. TStockCosting
 * keeps that rule and, for finished goods, works out every row's share of the materials once in
 * its constructor. RowCost then yields a row's cost from the rule and StoreRowCost writes it into
 * the module's cost column, both through statements cached by their SQL text.
 */
#include "appserver/orders/stockvalue.h"

#include "appserver/accountsets/accountsetmodel.h"
#include "appserver/accountsets/accountsetschema.h"
#include "appserver/orders/orderaudit.h"
#include "appserver/orders/ordertable.h"
#include "appserver/sql/sqlitedatabase.h"
#include "foundation/currencyarithmetic.h"
#include "metadata/core/moduleclass.h"
#include "metadata/core/modulemetadata.h"

#include <QSet>
#include <QStringList>

namespace {

QString Q(const QString &identifier)
{
    return TAccountSetSchema::Quoted(identifier);
}

// -1, 0 or 1, e.g. an inventory flag of 2 gives 1 and -3 gives -1.
int SignOf(int value)
{
    return (value > 0) - (value < 0);
}

// The header column naming the parent order, "ParentOrderNo" unless the module names another.
QString ParentColumn(const TModuleClass &m)
{
    return m.ParentOrderNoField.isEmpty() ? QStringLiteral("ParentOrderNo") : m.ParentOrderNoField;
}

// The detail column that names its header's order, "OrderNo" unless the module names another.
QString RefColumn(const TModuleClass &m)
{
    return m.DetailTableRefKeyField.isEmpty() ? QStringLiteral("OrderNo") : m.DetailTableRefKeyField;
}

// Only the first part of a composite primary key counts, trimmed: " OrderNo , X" gives "OrderNo";
// an empty key falls back to "OrderNo".
QString OrderKey(const TModuleClass &m)
{
    const QString key = m.PrimaryKeyField.section(u',', 0, 0).trimmed();
    return key.isEmpty() ? QStringLiteral("OrderNo") : key;
}

// value × part ÷ whole, rounded to the cent; the whole value for the whole.
TCurrency Share(TCurrency value, TCurrency part, TCurrency whole)
{
    // Returning value unrounded when part equals whole lets an issue of everything a record holds
    // take its exact value, e.g. value 10.005, part 3, whole 3 gives 10.005.
    if (part == whole)
        return value;
    // A zero whole gives zero rather than a division.
    if (whole.raw == 0)
        return {};
    // A failed MulDiv counts as zero; otherwise e.g. value 10.00, part 1, whole 3 gives 3.33.
    return CurrencyMath::RoundToCents(CurrencyMath::MulDiv(value, part, whole).value_or(TCurrency{}));
}

TCurrency Neg(TCurrency v)
{
    // Negation as 0 − v.
    return CurrencyMath::Sub({}, v);
}

} // namespace

QString StockValueColumn(const TSchemaTable &stockTable)
{
    // The name comes back as the schema stores it, not as the literal.
    const TSchemaColumn *value = stockTable.Column(u"Amount");
    return value ? value->Name : QString();
}

QString StockCostColumn(const TModuleClass &order)
{
    return order.PrefFieldName + QStringLiteral("CostAmount");
}

QStringList StockCostColumns(const TModuleMetadata &md, const TSchemaTable &detailTable)
{
    QStringList columns;
    for (const auto &m : md.Modules.Items()) {
        // Only modules that move stock (non-zero flag) and keep their rows in this table, by name
        // ignoring case, are counted.
        if (m->UpdateInventoryFlag == 0 || m->DetailTableName.compare(detailTable.Name, Qt::CaseInsensitive) != 0)
            continue;
        // Modules giving the same column name add it once.
        if (const TSchemaColumn *c = detailTable.Column(StockCostColumn(*m)); c && !columns.contains(c->Name))
            columns << c->Name;
    }
    return columns;
}

TStockCostRule StockCostRule(const TModuleMetadata &md, const TModuleClass &order)
{
    const int direction = SignOf(order.UpdateInventoryFlag);
    const TModuleClass *parent = md.Modules.GetModuleByNo(order.ParentModuleNo);
    // Outgoing orders are settled first: an outgoing return with an amount field costs at its
    // amount, every other outgoing order at the average.
    if (direction < 0)
        return order.IsReturnModule && !order.AmountField.isEmpty() ? TStockCostRule::AtAmount
                                                                     : TStockCostRule::AtAverage;
    // A parent moving stock the opposite way over the same detail table makes this the receiving
    // half of a transfer.
    if (parent && SignOf(parent->UpdateInventoryFlag) == -direction && !order.DetailTableName.isEmpty() &&
        order.DetailTableName.compare(parent->DetailTableName, Qt::CaseInsensitive) == 0)
        return TStockCostRule::FromTransferOut;
    // Reached only after the transfer test, so a return that is a transfer's receiving half still
    // takes the transfer's cost.
    if (order.IsReturnModule)
        return TStockCostRule::AtSaleCost;
    if (parent && parent->IsManufactureOrder)
        return TStockCostRule::FromMaterials;
    // Remaining orders cost at their amount when the module has an amount field, else at the
    // average.
    return order.AmountField.isEmpty() ? TStockCostRule::AtAverage : TStockCostRule::AtAmount;
}

TStockCosting::TStockCosting(const TAccountSetModel &model, TSqliteDatabase &db, const TModuleClass &order,
                             const TStoredRow &master, const std::vector<TStoredRow> &rows)
    : m_model(model), m_db(db), m_order(order), m_master(master), m_rows(rows),
      m_rule(StockCostRule(model.Metadata(), order)), m_direction(SignOf(order.UpdateInventoryFlag))
{
    // Production costs depend on the total quantity of all rows, so they are worked out once here
    // for the whole order rather than per row.
    if (m_rule == TStockCostRule::FromMaterials)
        CostProduction();
}

TSqliteStatement &TStockCosting::Statement(const QString &sql) const
{
    // Keyed by the SQL text; std::map keeps elements in place on insert, so the returned reference
    // stays valid across later inserts.
    auto found = m_statements.find(sql);
    if (found == m_statements.end())
        found = m_statements.emplace(sql, m_db.Prepare(sql)).first;
    // Reset on every fetch so each user starts stepping afresh.
    found->second.Reset();
    return found->second;
}

TCurrency TStockCosting::PurchasePrice(const TModuleClass &stock, const QVariantList &key) const
{
    // The item's own purchase price: the goods' "PurchasePrice", a material's "Price".
    const TModuleMetadata &md = m_model.Metadata();
    const TSchemaTable *table = m_model.Schema().TableOf(md, stock.ModuleNo, 1);
    if (!table)
        return {};
    QStringList keys = table->KeyColumns;
    const bool goods = stock.ModuleUseTypeCode == u"Goods";
    const QString item = goods ? QStringLiteral("GoodsNo") : QStringLiteral("MaterialNo");
    // The item's number is taken from the stock key at the position the item column has among the
    // stock table's key columns.
    const qsizetype at = keys.indexOf(item, 0);
    const TModuleClass *items = md.Modules.GetModuleByCode(goods ? QStringLiteral("frmGoods") : QStringLiteral("frmMaterial"));
    const TSchemaTable *itemTable = items ? m_model.Schema().TableOf(md, items->ModuleNo, 1) : nullptr;
    const QString price = goods ? QStringLiteral("PurchasePrice") : QStringLiteral("Price");
    // Any missing piece (item column not in the key, key too short, no item table or column) gives
    // zero.
    if (at < 0 || at >= key.size() || !itemTable || !itemTable->Column(price) || !itemTable->Column(item))
        return {};
    TSqliteStatement &read =
        Statement(QStringLiteral("select %1 from %2 where %3 = ?1").arg(Q(price), Q(itemTable->Name), Q(item)));
    read.Bind(1, key[at]);
    // No item row, or a price that is not a number, gives zero.
    const TCurrency found = read.Step() ? StoredCurrency(read, 0).value_or(TCurrency{}) : TCurrency{};
    read.Reset();
    return found;
}

TCurrency TStockCosting::ValueOf(const TModuleClass &stock, const QVariantList &key, TCurrency quantity,
                                 const QString &quantityColumn, const QString &valueColumn) const
{
    const TSchemaTable *table = m_model.Schema().TableOf(m_model.Metadata(), stock.ModuleNo, 1);
    if (!table || valueColumn.isEmpty())
        return {};
    QStringList where;
    // "is" rather than "=" lets a Null key part match a Null column; key must follow the order of
    // KeyColumns, as parameters are numbered from 1 in that order.
    for (int i = 0; i < table->KeyColumns.size(); ++i)
        where << QStringLiteral("%1 is ?%2").arg(Q(table->KeyColumns[i])).arg(i + 1);
    TSqliteStatement &read = Statement(QStringLiteral("select %1, %2 from %3 where %4")
                                           .arg(Q(quantityColumn), Q(valueColumn), Q(table->Name),
                                                where.join(QStringLiteral(" and "))));
    for (int i = 0; i < key.size(); ++i)
        read.Bind(i + 1, key[i]);
    const bool found = read.Step();
    const TCurrency held = found ? StoredCurrency(read, 0).value_or(TCurrency{}) : TCurrency{};
    const TCurrency value = found ? StoredCurrency(read, 1).value_or(TCurrency{}) : TCurrency{};
    read.Reset();
    // With a positive quantity held the value is its share, e.g. held 4, value 10.00, quantity 1
    // gives 2.50, and quantity 4 the whole 10.00.
    if (held.raw > 0)
        return Share(value, quantity, held);
    // A record holding nothing or less is valued at the item's purchase price × quantity, rounded
    // to the cent.
    return CurrencyMath::RoundToCents(CurrencyMath::Mul(PurchasePrice(stock, key), quantity));
}

std::optional<TCurrency> TStockCosting::SaleCost(size_t index) const
{
    // The pieces of the same item on the order the return names, audited, with their cost.
    const TModuleMetadata &md = m_model.Metadata();
    const TModuleClass *sale = md.Modules.GetModuleByNo(m_order.ParentModuleNo);
    const QVariant saleNo = m_master.Value(ParentColumn(m_order));
    // Without a sale module or a positive sale number there is no sale cost, and RowCost falls
    // back to the average.
    if (!sale || !saleNo.isValid() || saleNo.toLongLong() <= 0)
        return std::nullopt;
    const TSchemaTable *header = m_model.Schema().TableOf(md, sale->ModuleNo, 1);
    const TSchemaTable *detail = m_model.Schema().TableOf(md, sale->ModuleNo, 2);
    const QString cost = StockCostColumn(*sale);
    QStringList keys;
    // The columns that tell which item a row is, from the return module's DetailUseKeyField.
    for (const QString &k : m_order.DetailUseKeyField.split(u',', Qt::SkipEmptyParts))
        keys << k.trimmed();
    if (!header || !detail || !detail->Column(cost) || !detail->Column(sale->QuantityField) ||
        !header->Column(sale->AuditFlagField) || keys.isEmpty())
        return std::nullopt;
    // Sums quantity and cost over the named sale's audited rows of the same item; count() counts
    // only rows whose cost is not Null.
    QString sql = QStringLiteral("select sum(b.%1), sum(b.%2), count(b.%2) from %3 b join %4 a on a.%5 = b.%6 "
                                 "where a.%5 = ?1 and ifnull(a.%7, 0) <> 0")
                      .arg(Q(sale->QuantityField), Q(cost), Q(detail->Name), Q(header->Name), Q(OrderKey(*sale)),
                           Q(RefColumn(*sale)), Q(sale->AuditFlagField));
    // Every item column must exist in the sale's detail table; item parameters start at 2, after
    // the sale number.
    for (int i = 0; i < keys.size(); ++i) {
        if (!detail->Column(keys[i]))
            return std::nullopt;
        sql += QStringLiteral(" and b.%1 is ?%2").arg(Q(keys[i])).arg(i + 2);
    }
    TSqliteStatement read = m_db.Prepare(sql);
    read.Bind(1, saleNo);
    for (int i = 0; i < keys.size(); ++i)
        read.Bind(i + 2, m_rows[index].Value(keys[i]));
    // No row with a stored cost means no sale cost.
    if (!read.Step() || read.IsNull(0) || read.Int64(2) == 0)
        return std::nullopt;
    const TCurrency sold = StoredCurrency(read, 0).value_or(TCurrency{});
    const TCurrency took = StoredCurrency(read, 1).value_or(TCurrency{});
    if (sold.raw <= 0)
        return std::nullopt;
    // The share of what the sale took by the returned quantity, e.g. sold 10, took 50.00, returned
    // 2 gives 10.00.
    return Share(took, m_rows[index].Money(m_order.QuantityField), sold);
}

void TStockCosting::CostProduction()
{
    const TModuleMetadata &md = m_model.Metadata();
    // Every row starts at zero, so each early return leaves zero costs.
    m_production.assign(m_rows.size(), TCurrency{});
    const TModuleClass *made = md.Modules.GetModuleByNo(m_order.ParentModuleNo);
    const QVariant orderNo = m_master.Value(ParentColumn(m_order));
    if (!made || !orderNo.isValid())
        return;
    // What an order's audited rows of a module add up to, for the orders of the numbers given.
    auto sums = [&](const TModuleClass &m, const QString &column, const QVariantList &numbers, bool audited,
                    qint64 skip) {
        const TSchemaTable *header = m_model.Schema().TableOf(md, m.ModuleNo, 1);
        const TSchemaTable *detail = m_model.Schema().TableOf(md, m.ModuleNo, 2);
        TCurrency total;
        if (!header || !detail || !detail->Column(column) || numbers.isEmpty() ||
            (audited && !header->Column(m.AuditFlagField)))
            return total;
        // ?2 leaves out one order number, so a receipt summing its own module does not count its
        // own rows.
        QString sql = QStringLiteral("select sum(b.%1) from %2 b join %3 a on a.%4 = b.%5 where a.%4 = ?1 and a.%4 <> ?2")
                          .arg(Q(column), Q(detail->Name), Q(header->Name), Q(OrderKey(m)), Q(RefColumn(m)));
        if (audited)
            sql += QStringLiteral(" and ifnull(a.%1, 0) <> 0").arg(Q(m.AuditFlagField));
        TSqliteStatement read = m_db.Prepare(sql);
        // One run per order number, the totals added; the statement is reset before each new
        // binding.
        for (const QVariant &no : numbers) {
            read.Reset();
            read.Bind(1, no);
            read.Bind(2, skip);
            if (read.Step())
                total = CurrencyMath::Add(total, StoredCurrency(read, 0).value_or(TCurrency{}));
        }
        return total;
    };
    // The orders of a module that name one of the parent orders given.
    auto children = [&](const TModuleClass &m, const QVariantList &parents) {
        QVariantList numbers;
        const TSchemaTable *header = m_model.Schema().TableOf(md, m.ModuleNo, 1);
        if (!header || !header->Column(ParentColumn(m)) || !header->Column(OrderKey(m)))
            return numbers;
        TSqliteStatement read = m_db.Prepare(QStringLiteral("select %1 from %2 where %3 = ?1")
                                                 .arg(Q(OrderKey(m)), Q(header->Name), Q(ParentColumn(m))));
        for (const QVariant &p : parents) {
            read.Reset();
            read.Bind(1, p);
            while (read.Step())
                numbers << read.Int64(0);
        }
        return numbers;
    };
    const qint64 self = m_master.Value(OrderKey(m_order)).toLongLong();
    // The quantity ordered on the manufacture order, over all its rows, audited or not.
    const TCurrency ordered = sums(*made, made->QuantityField, {orderNo}, false, 0);
    TCurrency received, carried, issued;
    for (const auto &item : md.Modules.Items()) {
        const TModuleClass &m = *item;
        // Receipts are the incoming modules whose parent is the manufacture module.
        if (m.ParentModuleNo == made->ModuleNo && m.UpdateInventoryFlag > 0) {
            // The order's receipts so far, passed and rejected alike.
            const QVariantList receipts = children(m, {orderNo});
            // Only within its own module is the order being costed skipped.
            const qint64 skip = m.ModuleNo == m_order.ModuleNo ? self : 0;
            received = CurrencyMath::Add(received, sums(m, m.QuantityField, receipts, true, skip));
            carried = CurrencyMath::Add(carried, sums(m, StockCostColumn(m), receipts, true, skip));
        }
        // Material issues are outgoing modules of another use type than the manufacture module.
        if (m.UpdateInventoryFlag >= 0 || m.ModuleUseTypeCode == made->ModuleUseTypeCode)
            continue;
        // A material issue reaches the manufacture order through its parent orders.
        std::vector<const TModuleClass *> chain;
        QSet<int32_t> seen;
        // Walks up the parents until the manufacture module; seen stops a loop of parents.
        for (const TModuleClass *p = &m; p && p->ModuleNo != made->ModuleNo && !seen.contains(p->ModuleNo);
             p = md.Modules.GetModuleByNo(p->ParentModuleNo)) {
            seen.insert(p->ModuleNo);
            chain.push_back(p);
        }
        // Only a chain whose top module has the manufacture module as parent reaches it.
        if (chain.empty() || chain.back()->ParentModuleNo != made->ModuleNo)
            continue;
        QVariantList numbers{orderNo};
        // From the top of the chain down, order numbers are expanded level by level, e.g. chain
        // [issue, request]: the requests naming the order, then the issues naming those requests.
        for (auto it = chain.rbegin(); it != chain.rend(); ++it)
            numbers = children(**it, numbers);
        issued = CurrencyMath::Add(issued, sums(m, StockCostColumn(m), numbers, true, 0));
    }
    TCurrency quantity;
    for (const TStoredRow &row : m_rows)
        quantity = CurrencyMath::Add(quantity, row.Money(m_order.QuantityField));
    if (quantity.raw <= 0)
        return;
    // What the order still has to receive, never less than this receipt: ordered 100, received 60,
    // quantity 40 takes all of issued − carried; received 20 takes 40/80 of it.
    TCurrency toCome = CurrencyMath::Sub(ordered, received);
    if (toCome < quantity)
        toCome = quantity;
    const TCurrency total = Share(CurrencyMath::Sub(issued, carried), quantity, toCome);
    // Spread by quantity, the last row taking what the others leave.
    TCurrency left = total;
    // The last row takes the remainder so the rows add up to total exactly, e.g. 10.00 over three
    // rows of 1 gives 3.33, 3.33, 3.34.
    for (size_t i = 0; i < m_rows.size(); ++i) {
        m_production[i] = i + 1 == m_rows.size() ? left : Share(total, m_rows[i].Money(m_order.QuantityField), quantity);
        left = CurrencyMath::Sub(left, m_production[i]);
    }
}

TCurrency TStockCosting::RowCost(size_t index, const TModuleClass &stock, const QVariantList &key,
                                 const QString &quantityColumn, const QString &valueColumn)
{
    const TStoredRow &row = m_rows[index];
    // The value the row moves at the record's average cost, in the row's direction.
    auto atAverage = [&] {
        // The inventory quantity field is used when the module has one.
        const TCurrency moved = row.Money(m_order.InventoryQuantityField.isEmpty() ? m_order.QuantityField
                                                                                   : m_order.InventoryQuantityField);
        // ValueOf takes a positive quantity; the sign is put back, e.g. a moved −2 is valued for 2
        // pieces and negated.
        const TCurrency pieces = moved.raw < 0 ? Neg(moved) : moved;
        const TCurrency value = ValueOf(stock, key, pieces, quantityColumn, valueColumn);
        return moved.raw < 0 ? Neg(value) : value;
    };
    switch (m_rule) {
    case TStockCostRule::AtAmount:
        return row.Money(m_order.AmountField);
    case TStockCostRule::FromTransferOut: {
        const TModuleClass *out = m_model.Metadata().Modules.GetModuleByNo(m_order.ParentModuleNo);
        const QString sent = out ? StockCostColumn(*out) : QString();
        // The sending half's cost sits on the same row; when it is absent or Null the average
        // applies.
        if (!sent.isEmpty() && row.Has(sent) && !row.IsNull(sent))
            return row.Money(sent);
        return atAverage();
    }
    case TStockCostRule::AtSaleCost:
        if (const std::optional<TCurrency> cost = SaleCost(index))
            return *cost;
        return atAverage();
    case TStockCostRule::FromMaterials:
        // An index beyond the production shares gives zero.
        return index < m_production.size() ? m_production[index] : TCurrency{};
    case TStockCostRule::AtAverage:
        break;
    }
    return atAverage();
}

void TStockCosting::StoreRowCost(size_t index, const std::optional<TCurrency> &cost, const QString &stamp)
{
    const TSchemaTable *detail = m_model.Schema().TableOf(m_model.Metadata(), m_order.ModuleNo, 2);
    const QString column = StockCostColumn(m_order);
    // Without the cost, SerialNo or reference column nothing is written.
    if (!detail || !detail->Column(column) || !detail->Column(u"SerialNo") || !detail->Column(RefColumn(m_order)))
        return;
    QString sql = QStringLiteral("update %1 set %2 = ?1").arg(Q(detail->Name), Q(column));
    // The edit date is set only where the table has that column, as parameter 4.
    const bool stamped = detail->Column(TAccountSetSchema::EditDateColumn()) != nullptr;
    if (stamped)
        sql += QStringLiteral(", %1 = ?4").arg(Q(TAccountSetSchema::EditDateColumn()));
    TSqliteStatement &write =
        Statement(sql + QStringLiteral(" where %1 = ?2 and \"SerialNo\" = ?3").arg(Q(RefColumn(m_order))));
    // The cost is stored as its text; nullopt stores Null.
    write.Bind(1, cost ? QVariant(cost->toString()) : QVariant());
    // The row is found by the order's key from the master row and the row's SerialNo.
    write.Bind(2, m_master.Value(OrderKey(m_order)));
    write.Bind(3, m_rows[index].Value(QStringLiteral("SerialNo")));
    if (stamped)
        write.Bind(4, stamp);
    write.Step();
    write.Reset();
}
