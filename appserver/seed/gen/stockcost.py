"""The demo's stock at moving-average cost, recounted from its audited orders by the rule the
stand-in's audit values stock by (appserver/orders/stockvalue.h):

  purchase and other receipts, returns to suppliers    the row's amount
  sales, issues, gifts, losses of a count, transfers out
                                        the stock record's average cost (value / quantity)
  gains of a count                      the average cost, or the goods' purchase price
                                        (a material's price) when the record holds nothing
  the receiving half of a transfer      the cost its sending half took out
  returns from customers                the cost the sale they name took out for as many
                                        pieces, else the average cost
  finished goods of a manufacture order the materials issued to the order not carried by its
                                        earlier receipts, in the share of the receipt's
                                        quantity in what the order still has to receive,
                                        spread over the rows by quantity (the last row
                                        taking what the others leave)

Each cost is rounded to the cent (a share to four decimals first, ties to the even digit);
an issue of everything a record holds takes its whole value. Every audited row that moves
stock keeps its cost in its cost column (the module's prefix + "CostAmount"), in the
direction of its rows as their amounts are. The audits are replayed in the order of their
audit stamps, a transfer's receiving half never before its sending half, then by module,
order and row number.
"""
from collections import defaultdict
from decimal import Decimal, ROUND_HALF_EVEN

from demovalues import num

CENT = Decimal("0.01")
FOUR = Decimal("0.0001")

AT_AMOUNT, AT_AVERAGE, FROM_TRANSFER_OUT, AT_SALE_COST, FROM_MATERIALS = range(5)


def dec(value):
    if value is None or value == "":
        return Decimal(0)
    if isinstance(value, bool):
        return Decimal(int(value))
    return Decimal(str(value))


def cents(v):
    return v.quantize(CENT, ROUND_HALF_EVEN)


def share(value, part, whole):
    """value x part / whole to the cent; the whole value for the whole."""
    if part == whole:
        return value
    if whole == 0:
        return Decimal(0)
    return cents((value * part / whole).quantize(FOUR, ROUND_HALF_EVEN))


def sign(v):
    return (v > 0) - (v < 0)


def cost_column(m):
    return (m.prefix or "") + "CostAmount"


def is_material(m):
    return m.use != "Goods"


def parent_of(m, modules):
    return modules.get(m.parent) if m.parent else None


def is_return(m, modules):
    q = parent_of(m, modules)
    return bool(q and m.inventory != 0 and q.inventory == -m.inventory and q.use == m.use
                and m.prefix != "Finish")


def rule(m, modules):
    q = parent_of(m, modules)
    if m.inventory < 0:
        return AT_AMOUNT if is_return(m, modules) and m.amount else AT_AVERAGE
    if q is not None and sign(q.inventory) == -sign(m.inventory) and m.detail and m.detail == q.detail:
        return FROM_TRANSFER_OUT
    if is_return(m, modules):
        return AT_SALE_COST
    if q is not None and q.manufacture_order:
        return FROM_MATERIALS
    return AT_AMOUNT if m.amount else AT_AVERAGE


def stock_modules(modules):
    """The order modules that move stock, with the cost column their rows keep."""
    return [m for m in sorted(modules.values(), key=lambda m: m.no)
            if m.mtype == "Order" and m.inventory != 0 and m.table and m.detail]


def quantity_column(m):
    return "Quantity" if m.use_parent_quantity else (m.prefix or "") + "Quantity"


def warehouse_column(m):
    p = m.prefix or ""
    return p + ("Material" if is_material(m) else "") + "WarehouseNo"


def item_of(m, row):
    return (row["MaterialNo"],) if is_material(m) else (row["GoodsNo"], row.get("ColorNo"), row.get("SizeNo"))


def audited(t, m):
    p = m.prefix or ""
    return [h for h in t.rows.get(m.table, []) if h.get(p + "AuditFlag")]


def recount(t, modules):
    """Writes every audited row's cost into its row and answers the stock values:
    {(warehouse, goods, colour, size): value} and {(warehouse, material): value}."""
    held = defaultdict(Decimal)   # (goods?, warehouse, item) -> quantity
    value = defaultdict(Decimal)
    purchase = {r["GoodsNo"]: dec(r.get("PurchasePrice")) for r in t.rows.get("Goods", [])}
    material_price = {r["MaterialNo"]: dec(r.get("Price")) for r in t.rows.get("Material", [])}
    moving = stock_modules(modules)

    def rows_of(m, order_no):
        return [r for r in t.rows.get(m.detail, []) if r["OrderNo"] == order_no]

    def stamp(m, h):
        return h.get((m.prefix or "") + "AuditDate") or h["OrderDate"]

    events = []
    for m in moving:
        q = parent_of(m, modules)
        for h in audited(t, m):
            when = stamp(m, h)
            if rule(m, modules) == FROM_TRANSFER_OUT and h.get((q.prefix or "") + "AuditFlag"):
                when = max(when, stamp(q, h))
            events.append((when, m.no, h["OrderNo"], m, h))
    events.sort(key=lambda e: e[:3])

    def value_of(m, key, pieces):
        """pieces (> 0) of the record at its average cost, or at the item's own price."""
        if held[key] > 0:
            return share(value[key], pieces, held[key])
        item = key[2]
        price = material_price.get(item[0]) if is_material(m) else purchase.get(item[0])
        return cents((dec(price) * pieces).quantize(FOUR, ROUND_HALF_EVEN))

    def audited_sum(m, column, numbers, skip=None):
        total = Decimal(0)
        for h in audited(t, m):
            if h["OrderNo"] in numbers and h["OrderNo"] != skip:
                total += sum(dec(r.get(column)) for r in rows_of(m, h["OrderNo"]))
        return total

    def children(m, parents):
        return [h["OrderNo"] for h in t.rows.get(m.table, []) if h.get("ParentOrderNo") in parents]

    def production(m, h, rows):
        made = parent_of(m, modules)
        order_no = h.get("ParentOrderNo")
        ordered = sum(dec(r.get("Quantity")) for r in rows_of(made, order_no))
        received = carried = issued = Decimal(0)
        for s in moving:
            if s.parent == made.code and s.inventory > 0:
                receipts = children(s, [order_no])
                skip = h["OrderNo"] if s is m else None
                received += audited_sum(s, quantity_column(s), receipts, skip)
                carried += audited_sum(s, cost_column(s), receipts, skip)
            if s.inventory >= 0 or s.use == made.use:
                continue
            chain, p = [], s
            while p is not None and p.code != made.code:
                chain.append(p)
                p = parent_of(p, modules)
            if p is None:
                continue
            numbers = [order_no]
            for c in reversed(chain):
                numbers = children(c, numbers)
            issued += audited_sum(s, cost_column(s), numbers)
        quantity = sum(dec(r.get(quantity_column(m))) for r in rows)
        if quantity <= 0:
            return [Decimal(0)] * len(rows)
        total = share(issued - carried, quantity, max(ordered - received, quantity))
        costs, left = [], total
        for i, r in enumerate(rows):
            c = left if i + 1 == len(rows) else share(total, dec(r.get(quantity_column(m))), quantity)
            costs.append(c)
            left -= c
        return costs

    def sale_cost(m, h, r):
        sale = parent_of(m, modules)
        sale_no = h.get("ParentOrderNo")
        if not sale_no or not any(s["OrderNo"] == sale_no for s in audited(t, sale)):
            return None
        same = [s for s in rows_of(sale, sale_no) if item_of(sale, s) == item_of(m, r)
                and s.get(cost_column(sale)) is not None]
        sold = sum(dec(s.get(quantity_column(sale))) for s in same)
        if not same or sold <= 0:
            return None
        return share(sum(dec(s[cost_column(sale)]) for s in same), dec(r.get(quantity_column(m))), sold)

    for _, _, _, m, h in events:
        direction = sign(m.inventory)
        how = rule(m, modules)
        rows = sorted(rows_of(m, h["OrderNo"]), key=lambda r: r["SerialNo"])
        made = production(m, h, rows) if how == FROM_MATERIALS else None
        for i, r in enumerate(rows):
            key = (is_material(m), h[warehouse_column(m)], item_of(m, r))
            qty = dec(r.get(quantity_column(m)))

            def average():
                pieces = abs(qty)
                v = value_of(m, key, pieces)
                return -v if qty < 0 else v

            if how == AT_AMOUNT:
                cost = dec(r.get((m.prefix or "") + "Amount"))
            elif how == FROM_TRANSFER_OUT:
                sent = r.get(cost_column(parent_of(m, modules)))
                cost = dec(sent) if sent is not None else average()
            elif how == AT_SALE_COST:
                cost = sale_cost(m, h, r)
                cost = average() if cost is None else cost
            elif how == FROM_MATERIALS:
                cost = made[i]
            else:
                cost = average()
            r[cost_column(m)] = num(cost)
            held[key] += direction * qty
            value[key] += direction * cost
            if held[key] < 0:
                raise ValueError("%s %s: stock %s below zero" % (m.code, h["OrderNo"], key))
    goods, materials = {}, {}
    for (material, warehouse, item), v in value.items():
        if held[(material, warehouse, item)] > 0 and v < 0:
            raise ValueError("stock %s %s: %s pieces worth %s" % (warehouse, item, held[(material, warehouse, item)], v))
        if material:
            materials[(warehouse,) + item] = v
        else:
            goods[(warehouse,) + item] = v
    return goods, materials
