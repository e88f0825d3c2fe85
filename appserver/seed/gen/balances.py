"""What the demo's customers, suppliers and money accounts hold, counted from the audited
orders by the rules an audit books them by, so that the stored figures and the orders agree
and every later audit adds to the right figure:

  customer  未完成金额 (UnFinishAmount): the totals of the goods sent out to him, less those
            he sent back and his payments (each order module that keeps what customers owe,
            in the direction of its stock, or of its money when it moves none)
            最早未付款单据日期 (UnPaidOrderDate): while he owes more than 0, the date of his
            oldest audited delivery that his payments and returns, settling the oldest
            deliveries first, leave open; none while he owes nothing
  supplier  未完成金额: the goods and materials received from him, less returns and payments
  account   账户余额 (AccountAmount): money in less money out, row by row; a transfer row takes
            its amount from its account and gives it to the account it names
  goods     最近销售日期 (LastSaleDate): the latest date of an audited sale holding it (an
            order that sends goods out of stock for a customer's money); goods never sold keep
            none and count their unsold days from their creation

Every customer, supplier and account stores its figure, 0 when nothing is owed or held.
The demo's audited orders give, by hand:

  C001  deliveries 3,404.00 less receipts 3,500.00 + 2,000.00      -2,096.00, no date
  S001  material receipt 11,730.00                                  11,730.00
  S003  receipt 11,000.00 less return 110.00 and payments 5,000.00
        + 4,000.00                                                    1,890.00
  S005  receipts 1,000.00 + 500.00 less payment 600.00                  900.00
  cash 11,000.00, bank 275,274.51, Alipay 2,700.00, WeChat 2,000.00 = 290,974.51
"""
from collections import defaultdict
from decimal import Decimal

from demovalues import num


def _sign(value):
    return (value > 0) - (value < 0)


def _decimal(value):
    return Decimal(str(value)) if value not in (None, "") else Decimal(0)


def _audited(t, m):
    p = m.prefix or ""
    return [h for h in t.rows.get(m.table, []) if h.get(p + "AuditFlag")]


def _order_amount(h, m):
    """The order's total with its other expenses, else the sum of its rows."""
    p = m.prefix or ""
    for column in (p + "TotalAmount", "Sum" + p + "Amount"):
        if h.get(column) is not None:
            return _decimal(h[column])
    return Decimal(0)


def customer_owes_sign(m):
    """1: an audited order of the module adds to what its customer owes (goods going out to
    him), -1: lessens it (his returns, his payments), 0: leaves it."""
    stock = _sign(m.inventory)
    return -stock if stock else -_sign(m.account)


def supplier_owed_sign(m):
    stock = _sign(m.inventory)
    return stock if stock else _sign(m.account)


def is_sale(m):
    """Goods going out of stock for a customer's money: a sales delivery, a retail sale."""
    return m.inventory < 0 and m.consumption_amount


def count(t, modules):
    """Per customer (open amount, oldest unpaid date), per supplier the amount owed to him,
    per account its balance, per goods its last sale: from the audited orders."""
    owes = defaultdict(Decimal)
    owed = defaultdict(Decimal)
    held = defaultdict(Decimal)
    dated = defaultdict(list)    # customer -> [(date, order no, amount)]
    paid = defaultdict(Decimal)  # customer -> his payments and returns
    sold = {}
    for m in sorted(modules.values(), key=lambda m: m.no):
        if m.mtype != "Order" or not m.table:
            continue
        for h in _audited(t, m):
            amount = _order_amount(h, m)
            customer, supplier = h.get("CustomerNo"), h.get("SupplierNo")
            if customer is not None:
                sign = customer_owes_sign(m)
                if m.customer_unfinish and sign:
                    owes[customer] += sign * amount
                if m.customer_unfinish and sign < 0:
                    paid[customer] += amount
                elif m.customer_unpaid_date:
                    dated[customer].append((h["OrderDate"][:10], h["OrderNo"], amount))
            if supplier is not None and m.supplier_unfinish:
                owed[supplier] += supplier_owed_sign(m) * amount
        if m.account and m.detail:
            numbers = {h["OrderNo"] for h in _audited(t, m)}
            p = m.prefix or ""
            for r in t.rows.get(m.detail, []):
                if r["OrderNo"] not in numbers:
                    continue
                amount = _sign(m.account) * _decimal(r.get(p + "Amount"))
                if r.get("AccountNo") is not None:
                    held[r["AccountNo"]] += amount
                if r.get("ToAccountNo") is not None:
                    held[r["ToAccountNo"]] -= amount
        if is_sale(m) and m.detail:
            days = {h["OrderNo"]: h["OrderDate"][:10] for h in _audited(t, m)}
            for r in t.rows.get(m.detail, []):
                day = days.get(r["OrderNo"])
                if day is not None and day > sold.get(r["GoodsNo"], ""):
                    sold[r["GoodsNo"]] = day
    unpaid = {}
    for customer, orders in dated.items():
        if owes[customer] <= 0:
            continue
        left = paid[customer]
        for day, _, amount in sorted(orders):
            if left < amount:
                unpaid[customer] = day
                break
            left -= amount
    return owes, unpaid, owed, held, sold


def store(t, modules):
    """Writes the counted figures into the customer, supplier, account and goods rows."""
    owes, unpaid, owed, held, sold = count(t, modules)
    for r in t.rows["Customer"]:
        r["UnFinishAmount"] = num(owes.get(r["CustomerNo"], Decimal(0)))
        r["UnPaidOrderDate"] = unpaid.get(r["CustomerNo"])
    for r in t.rows["Supplier"]:
        r["UnFinishAmount"] = num(owed.get(r["SupplierNo"], Decimal(0)))
    for r in t.rows["Account"]:
        r["AccountAmount"] = num(held.get(r["AccountNo"], Decimal(0)))
    for r in t.rows["Goods"]:
        r["LastSaleDate"] = sold.get(r["GoodsNo"])
