// The demo's stock values recounted at moving-average cost from its audited orders, and held
// against what the seed stores: the cost each audited row that moves stock keeps (the
// module's prefix + "CostAmount") and the value of every record of 库存 (Inventory) and of
// 物料库存 (MaterialInventory). The rule, read from each order module's flags in the
// module table (UpdateInventoryFlag d, ParentModuleNo, PrefFieldName, ModuleAmountEnabled,
// the parent's IsManufactureOrder):
//
//   d < 0, a return of an order that brought stock in, priced    the row's amount
//   d < 0 otherwise (sales, issues, gifts, transfers out)        the record's average cost
//   d > 0, sharing the rows of a parent of the other direction   the cost the parent took out
//   d > 0, a return of an order that took stock out              the cost that order took out
//                                                                for as many pieces, else
//                                                                the average cost
//   d > 0, of a manufacture order                                its share of the materials
//                                                                issued to that order
//   d > 0 otherwise: priced                                      the row's amount
//                    unpriced (counts)                           the average cost of what
//                                                                comes or goes, or the
//                                                                goods' purchase price
//                                                                when nothing is held
//
// Average cost: value × pieces ÷ quantity held, to four decimals and then to the cent; all
// that is held takes the whole value. The audits are replayed in the order of their audit
// stamps (the receiving half of a transfer not before its sending half), then by module,
// order and serial number. No record holding goods may be worth less than nothing.
#include "foundation/currencyarithmetic.h"
#include "tests/appserver/seedrows.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QMap>
#include <QSet>

#include <algorithm>
#include <tuple>

using namespace SeedRows;

namespace {

int Sign(int v)
{
    return (v > 0) - (v < 0);
}

TCurrency Neg(TCurrency v)
{
    return CurrencyMath::Sub({}, v);
}

TCurrency Share(TCurrency value, TCurrency part, TCurrency whole)
{
    if (part == whole)
        return value;
    if (whole.raw == 0)
        return {};
    return CurrencyMath::RoundToCents(CurrencyMath::MulDiv(value, part, whole).value_or(TCurrency{}));
}

struct TModule {
    int no = 0, direction = 0, parent = 0;
    QString use, prefix, table, detail;
    bool priced = false, manufacture = false, parentQuantity = false;
    QString Warehouse() const { return prefix + (use == u"Goods" ? QString() : QStringLiteral("Material")) + QStringLiteral("WarehouseNo"); }
    QString Quantity() const { return parentQuantity ? QStringLiteral("Quantity") : prefix + QStringLiteral("Quantity"); }
    QString Cost() const { return prefix + QStringLiteral("CostAmount"); }
    bool Material() const { return use != u"Goods"; }
};

enum class TRule { AtAmount, AtAverage, FromTransferOut, AtSaleCost, FromMaterials };

// Stock records by "goods|material,warehouse,item".
struct TRecount {
    QMap<QString, TCurrency> held, value;
    QStringList faults;
};

QString ItemKey(const TModule &m, const QString &warehouse, const TRow &r)
{
    return m.Material() ? QStringLiteral("M,%1,%2").arg(warehouse, r.Text(QStringLiteral("MaterialNo")))
                        : QStringLiteral("G,%1,%2,%3,%4")
                              .arg(warehouse, r.Text(QStringLiteral("GoodsNo")), r.Text(QStringLiteral("ColorNo")),
                                   r.Text(QStringLiteral("SizeNo")));
}

TRecount Recount(const TSeedSet &seed)
{
    QHash<int, TModule> modules;
    for (const TRow &r : Rows(seed, QStringLiteral("Module"))) {
        TModule m;
        m.no = r.Int(QStringLiteral("ModuleNo"));
        m.direction = Sign(r.Int(QStringLiteral("UpdateInventoryFlag")));
        m.parent = r.Int(QStringLiteral("ParentModuleNo"));
        m.use = r.Text(QStringLiteral("ModuleUseTypeCode"));
        m.prefix = r.Text(QStringLiteral("PrefFieldName"));
        m.table = r.Text(QStringLiteral("TableName"));
        m.detail = r.Text(QStringLiteral("DetailTableName"));
        m.priced = r.Flag(QStringLiteral("ModuleAmountEnabled"));
        m.manufacture = r.Flag(QStringLiteral("IsManufactureOrder"));
        m.parentQuantity = r.Flag(QStringLiteral("UseParentQuantityField"));
        if (r.Text(QStringLiteral("ModuleTypeCode")) == u"Order")
            modules.insert(m.no, m);
    }
    auto ruleOf = [&](const TModule &m) {
        const TModule *q = modules.contains(m.parent) ? &modules[m.parent] : nullptr;
        const bool isReturn = q && q->direction == -m.direction && q->use == m.use && m.prefix != u"Finish";
        if (m.direction < 0)
            return isReturn && m.priced ? TRule::AtAmount : TRule::AtAverage;
        if (q && q->direction == -m.direction && m.detail == q->detail)
            return TRule::FromTransferOut;
        if (isReturn)
            return TRule::AtSaleCost;
        if (q && q->manufacture)
            return TRule::FromMaterials;
        return m.priced ? TRule::AtAmount : TRule::AtAverage;
    };
    auto audited = [&](const TModule &m) {
        std::vector<TRow> out;
        for (const TRow &h : Rows(seed, m.table))
            if (h.Flag(m.prefix + QStringLiteral("AuditFlag")))
                out.push_back(h);
        return out;
    };
    auto rowsOf = [&](const TModule &m, const QString &orderNo) {
        std::vector<TRow> out;
        for (const TRow &r : Rows(seed, m.detail))
            if (r.Text(QStringLiteral("OrderNo")) == orderNo)
                out.push_back(r);
        std::sort(out.begin(), out.end(),
                  [](const TRow &a, const TRow &b) { return a.Int(QStringLiteral("SerialNo")) < b.Int(QStringLiteral("SerialNo")); });
        return out;
    };
    auto sumOf = [&](const TModule &m, const QString &column, const QSet<QString> &orders, const QString &skip) {
        TCurrency total;
        for (const TRow &h : audited(m))
            if (orders.contains(h.Text(QStringLiteral("OrderNo"))) && h.Text(QStringLiteral("OrderNo")) != skip)
                for (const TRow &r : rowsOf(m, h.Text(QStringLiteral("OrderNo"))))
                    total = CurrencyMath::Add(total, r.Currency(column));
        return total;
    };
    auto children = [&](const TModule &m, const QSet<QString> &parents) {
        QSet<QString> out;
        for (const TRow &h : Rows(seed, m.table))
            if (parents.contains(h.Text(QStringLiteral("ParentOrderNo"))))
                out.insert(h.Text(QStringLiteral("OrderNo")));
        return out;
    };
    QHash<QString, TCurrency> purchase, materialPrice;
    for (const TRow &g : Rows(seed, QStringLiteral("Goods")))
        purchase.insert(g.Text(QStringLiteral("GoodsNo")), g.Currency(QStringLiteral("PurchasePrice")));
    for (const TRow &g : Rows(seed, QStringLiteral("Material")))
        materialPrice.insert(g.Text(QStringLiteral("MaterialNo")), g.Currency(QStringLiteral("Price")));

    struct TEvent {
        QString stamp;
        int module;
        qint64 orderNo;
        TRow header;
    };
    std::vector<TEvent> events;
    for (const TModule &m : modules) {
        if (m.direction == 0 || m.detail.isEmpty())
            continue;
        for (const TRow &h : audited(m)) {
            QString stamp = h.Text(m.prefix + QStringLiteral("AuditDate"));
            if (ruleOf(m) == TRule::FromTransferOut)
                stamp = std::max(stamp, h.Text(modules[m.parent].prefix + QStringLiteral("AuditDate")));
            events.push_back({stamp, m.no, h.Text(QStringLiteral("OrderNo")).toLongLong(), h});
        }
    }
    std::sort(events.begin(), events.end(), [](const TEvent &a, const TEvent &b) {
        return std::tie(a.stamp, a.module, a.orderNo) < std::tie(b.stamp, b.module, b.orderNo);
    });

    TRecount out;
    for (const TEvent &e : events) {
        const TModule &m = modules[e.module];
        const TRule rule = ruleOf(m);
        const QString orderNo = e.header.Text(QStringLiteral("OrderNo"));
        const std::vector<TRow> rows = rowsOf(m, orderNo);
        std::vector<TCurrency> made(rows.size());
        if (rule == TRule::FromMaterials) {
            const TModule &order = modules[m.parent];
            const QString no = e.header.Text(QStringLiteral("ParentOrderNo"));
            TCurrency ordered, received, carried, issued, quantity;
            for (const TRow &r : rowsOf(order, no))
                ordered = CurrencyMath::Add(ordered, r.Currency(QStringLiteral("Quantity")));
            for (const TModule &s : modules) {
                if (s.parent == order.no && s.direction > 0) {
                    const QSet<QString> receipts = children(s, {no});
                    const QString skip = s.no == m.no ? orderNo : QString();
                    received = CurrencyMath::Add(received, sumOf(s, s.Quantity(), receipts, skip));
                    carried = CurrencyMath::Add(carried, sumOf(s, s.Cost(), receipts, skip));
                }
                if (s.direction >= 0 || s.use == order.use)
                    continue;
                std::vector<const TModule *> chain;
                const TModule *p = &s;
                while (p && p->no != order.no) {
                    chain.push_back(p);
                    p = modules.contains(p->parent) ? &modules[p->parent] : nullptr;
                }
                if (!p)
                    continue;
                QSet<QString> numbers{no};
                for (auto it = chain.rbegin(); it != chain.rend(); ++it)
                    numbers = children(**it, numbers);
                issued = CurrencyMath::Add(issued, sumOf(s, s.Cost(), numbers, QString()));
            }
            for (const TRow &r : rows)
                quantity = CurrencyMath::Add(quantity, r.Currency(m.Quantity()));
            const TCurrency toCome = std::max(CurrencyMath::Sub(ordered, received), quantity);
            const TCurrency total = Share(CurrencyMath::Sub(issued, carried), quantity, toCome);
            TCurrency left = total;
            for (size_t i = 0; i < rows.size(); ++i) {
                made[i] = i + 1 == rows.size() ? left : Share(total, rows[i].Currency(m.Quantity()), quantity);
                left = CurrencyMath::Sub(left, made[i]);
            }
        }
        for (size_t i = 0; i < rows.size(); ++i) {
            const TRow &r = rows[i];
            const QString key = ItemKey(m, e.header.Text(m.Warehouse()), r);
            const TCurrency qty = r.Currency(m.Quantity());
            auto average = [&] {
                const TCurrency pieces = qty.raw < 0 ? Neg(qty) : qty;
                TCurrency v;
                if (out.held.value(key).raw > 0) {
                    v = Share(out.value.value(key), pieces, out.held.value(key));
                } else {
                    const TCurrency price = m.Material() ? materialPrice.value(r.Text(QStringLiteral("MaterialNo")))
                                                         : purchase.value(r.Text(QStringLiteral("GoodsNo")));
                    v = CurrencyMath::RoundToCents(CurrencyMath::Mul(price, pieces));
                }
                return qty.raw < 0 ? Neg(v) : v;
            };
            TCurrency cost;
            switch (rule) {
            case TRule::AtAmount:
                cost = r.Currency(m.prefix + QStringLiteral("Amount"));
                break;
            case TRule::FromTransferOut: {
                const QString sent = modules[m.parent].Cost();
                cost = r[sent] ? r.Currency(sent) : average();
                break;
            }
            case TRule::AtSaleCost: {
                const TModule &sale = modules[m.parent];
                const QString saleNo = e.header.Text(QStringLiteral("ParentOrderNo"));
                TCurrency sold, took;
                bool found = false;
                for (const TRow &s : audited(sale))
                    if (s.Text(QStringLiteral("OrderNo")) == saleNo)
                        for (const TRow &sr : rowsOf(sale, saleNo))
                            if (ItemKey(sale, {}, sr) == ItemKey(m, {}, r) && sr[sale.Cost()]) {
                                found = true;
                                sold = CurrencyMath::Add(sold, sr.Currency(sale.Quantity()));
                                took = CurrencyMath::Add(took, sr.Currency(sale.Cost()));
                            }
                cost = found && sold.raw > 0 ? Share(took, qty, sold) : average();
                break;
            }
            case TRule::FromMaterials:
                cost = made[i];
                break;
            case TRule::AtAverage:
                cost = average();
                break;
            }
            const TSeedValue stored = r[m.Cost()];
            if (!stored || TCurrency::fromString(*stored).value_or(TCurrency::fromRaw(-1)) != cost)
                out.faults << QStringLiteral("%1 %2/%3 %4: stored %5, counted %6")
                                  .arg(m.detail, orderNo, r.Text(QStringLiteral("SerialNo")), m.Cost(),
                                       stored.value_or(QStringLiteral("NULL")), cost.toString());
            out.held[key] = CurrencyMath::Add(out.held.value(key), m.direction > 0 ? qty : Neg(qty));
            out.value[key] = CurrencyMath::Add(out.value.value(key), m.direction > 0 ? cost : Neg(cost));
        }
    }
    return out;
}

// Every stored cost and stock value that differs from the recount, and every record that
// holds goods worth less than nothing.
QStringList Faults(const TSeedSet &seed)
{
    TRecount c = Recount(seed);
    QStringList faults = c.faults;
    QSet<QString> seen;
    for (const auto &[table, warehouse, items] :
         {std::tuple{"Inventory", "WarehouseNo", "G"}, std::tuple{"MaterialInventory", "MaterialWarehouseNo", "M"}}) {
        for (const TRow &r : Rows(seed, QLatin1String(table))) {
            const QString key = QLatin1String(items) == u"G"
                                    ? QStringLiteral("G,%1,%2,%3,%4")
                                          .arg(r.Text(QLatin1String(warehouse)), r.Text(QStringLiteral("GoodsNo")),
                                               r.Text(QStringLiteral("ColorNo")), r.Text(QStringLiteral("SizeNo")))
                                    : QStringLiteral("M,%1,%2").arg(r.Text(QLatin1String(warehouse)),
                                                                    r.Text(QStringLiteral("MaterialNo")));
            seen.insert(key);
            const TSeedValue stored = r[QStringLiteral("Amount")];
            const TCurrency quantity = r.Currency(QStringLiteral("Quantity"));
            if (!stored || TCurrency::fromString(*stored).value_or(TCurrency::fromRaw(-1)) != c.value.value(key))
                faults << QStringLiteral("%1 %2 Amount: stored %3, counted %4")
                              .arg(QLatin1String(table), key, stored.value_or(QStringLiteral("NULL")),
                                   c.value.value(key).toString());
            if (quantity != c.held.value(key))
                faults << QStringLiteral("%1 %2 Quantity: stored %3, counted %4")
                              .arg(QLatin1String(table), key, quantity.toString(), c.held.value(key).toString());
            if (quantity.raw > 0 && r.Currency(QStringLiteral("Amount")).raw < 0)
                faults << QStringLiteral("%1 %2: %3 pieces worth %4")
                              .arg(QLatin1String(table), key, quantity.toString(), *stored);
        }
    }
    for (auto it = c.held.cbegin(); it != c.held.cend(); ++it)
        if (!seen.contains(it.key()) && (it.value().raw != 0 || c.value.value(it.key()).raw != 0))
            faults << QStringLiteral("%1: no stock record for %2 pieces worth %3")
                          .arg(it.key(), it.value().toString(), c.value.value(it.key()).toString());
    return faults;
}

QString StoredValue(const TSeedSet &seed, const QString &table, const QStringList &keyColumns, const QStringList &key)
{
    for (const TRow &r : Rows(seed, table)) {
        bool match = true;
        for (int i = 0; i < keyColumns.size(); ++i)
            match = match && r.Text(keyColumns[i]) == key[i];
        if (match)
            return r.Text(QStringLiteral("Quantity")) + QStringLiteral(" @ ") + r.Text(QStringLiteral("Amount"));
    }
    return QStringLiteral("<no record>");
}

} // namespace

TEST(SeedStockValue, EveryStoredCostAndStockValueIsWhatTheRuleGives)
{
    EXPECT_EQ(Faults(Seed()), QStringList());
}

// Figures worked by hand from the seed's orders (purchase prices G001 18, G002 19, G003 42,
// G005 58; fabric M001 18.5, thread M007 6):
//   WH01 G001 01 S   opening 20 x 18 = 360.00; the T-shirt manufacture 2406110001 of 200
//                    pieces took 240 m fabric (of 600 at 18.50: 4,440.00) and 10 thread (of
//                    30 at 6: 60.00) = 4,500.00; its QC receipt 2406200001 of 192 pieces with
//                    200 to come carries 4,500 x 192 / 200 = 4,320.00, 1,080.00 on each of its
//                    four rows of 48: 68 pieces worth 1,440.00
//   WH01 G001 01 M   360.00, transfer 2406050001 of 5 at 18.00 = 90.00 out, delivery
//                    2406120001 of 10 at 18.00 = 180.00 out, 1,080.00 in: 53 @ 1,170.00
//   WH02 G001 01 M   the transfer's 5 pieces bring their 90.00; retail 2406150001 sells 2 at
//                    18.00: 3 @ 54.00 (the value sold at 59 was −118.00 before)
//   WH02 G005 02 L   3 pieces by transfer at 58.00 = 174.00, 1 sold at 58.00: 2 @ 116.00
//                    (−199.00 before)
//   WH01 G002 01 L   the receipt 2406170001 of 20 at 25.00: 20 @ 500.00
//   fabric M001      600 @ 11,100.00 less 4,440.00: 360 @ 6,660.00
//   thread M007      30 @ 180.00 less 60.00: 20 @ 120.00
TEST(SeedStockValue, TheDemoHoldsTheValuesWorkedByHand)
{
    const QStringList goods{QStringLiteral("WarehouseNo"), QStringLiteral("GoodsNo"), QStringLiteral("ColorNo"),
                            QStringLiteral("SizeNo")};
    const QStringList material{QStringLiteral("MaterialWarehouseNo"), QStringLiteral("MaterialNo")};
    const struct {
        const char *table;
        QStringList columns, key;
        const char *value;
    } cases[] = {
        {"Inventory", goods, {"1", "1", "1", "1"}, "68 @ 1440"},
        {"Inventory", goods, {"1", "1", "1", "2"}, "53 @ 1170"},
        {"Inventory", goods, {"2", "1", "1", "2"}, "3 @ 54"},
        {"Inventory", goods, {"2", "5", "2", "3"}, "2 @ 116"},
        {"Inventory", goods, {"1", "2", "1", "3"}, "20 @ 500"},
        {"MaterialInventory", material, {"1", "1"}, "360 @ 6660"},
        {"MaterialInventory", material, {"1", "7"}, "20 @ 120"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key.join(u',').toStdString());
        EXPECT_EQ(StoredValue(Seed(), QLatin1String(c.table), c.columns, c.key), QLatin1String(c.value));
    }
}

// The check has teeth: a spoilt stock value, a spoilt row cost and a record worth less than
// nothing are each named.
TEST(SeedStockValue, ASpoiltValueOrCostIsNamed)
{
    const struct {
        const char *table, *column;
        int row;
        const char *value;
        QStringList faults;
    } cases[] = {
        {"Inventory", "Amount", 0, "1000",
         {QStringLiteral("Inventory G,1,1,1,1 Amount: stored 1000, counted 1440")}},
        {"MaterialInventory", "Amount", 0, "-1",
         {QStringLiteral("MaterialInventory M,1,1 Amount: stored -1, counted 6660"),
          QStringLiteral("MaterialInventory M,1,1: 360 pieces worth -1")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.table);
        TSeedSet spoilt = Seed();
        TSeedTable *t = spoilt.EditableTable(QLatin1String(c.table));
        ASSERT_NE(t, nullptr);
        const int column = t->ColumnIndex(QLatin1String(c.column));
        ASSERT_GE(column, 0);
        t->Rows[size_t(c.row)][column] = QLatin1String(c.value);
        EXPECT_EQ(Faults(spoilt), c.faults);
    }
    // A sale row that kept another cost than the average is named (and so are the records
    // its figure runs into: the value it left behind).
    TSeedSet spoilt = Seed();
    TSeedTable *sales = spoilt.EditableTable(QStringLiteral("SaleOrderDetail"));
    ASSERT_NE(sales, nullptr);
    const int cost = sales->ColumnIndex(QStringLiteral("CostAmount"));
    const int order = sales->ColumnIndex(QStringLiteral("OrderNo"));
    const int serial = sales->ColumnIndex(QStringLiteral("SerialNo"));
    ASSERT_GE(cost, 0);
    for (auto &row : sales->Rows)
        if (row[order] == u"2406120001" && row[serial] == u"1")
            row[cost] = QStringLiteral("450");
    const QStringList faults = Faults(spoilt);
    ASSERT_FALSE(faults.isEmpty());
    EXPECT_EQ(faults.first(), QStringLiteral("SaleOrderDetail 2406120001/1 CostAmount: stored 450, counted 180"));
}
