"""What the demo company holds for auditing orders: two unaudited sales deliveries
(frmSaleOrder) of customer C002 (2) from warehouse WH01 (1), made by employee 0005,
one the stock covers and one it does not:

  2406110001  2024-06-11  G005 colour 2 size 2: 7 of 7 in stock (the stock ends at 0),
                          G001 colour 1 size 1: 8 of 68; 7 x 118 + 8 x 45 = 1,186.00
  2406110002  2024-06-11  G001 colour 1 size 5: 2 of 20,
                          G003 colour 1 size 2: 12, only 11 in stock (short by one);
                          2 x 45 + 12 x 88 = 1,146.00

Customer C002 owes nothing before (no open amount, no unpaid date, no consumption), so an
audit's effect on the partner reads directly.

And an unaudited delivery of customer C001 (1), whose earlier orders are paid:

  2406160001  2024-06-16  G003 colour 7 sizes 1, 2, 3: 10 each of 15; 30 x 88 = 2,640.00

C001's audited delivery 2406120001 of 2024-06-12 (3,404.00) is paid by his receipts of
3,500.00 (2024-02-10) and 2,000.00 (2024-06-13); the 2,096.00 left over do not cover this
one, so once it is audited it is his oldest unpaid order.
"""

AUDIT_CUSTOMER = 2
PAID_UP_CUSTOMER = 1


def add_orders(o):
    """Runs with the other orders, before the stock tables are counted (none of the orders
    is audited, so the stock does not move)."""
    code = "frmSaleOrder"
    for items in ([(5, 2, 2, 7, 118), (1, 1, 1, 8, 45)],
                  [(1, 1, 5, 2, 45), (3, 1, 2, 12, 88)]):
        h = o.header(code, "2024-06-11", False, 5, CustomerNo=AUDIT_CUSTOMER, WarehouseNo=1,
                     NeedScanFlag=False, ScanFlag=False, Remark="待审核出库")
        rows, totals = o.lines(code, h["OrderNo"], items, location=o.location_of)
        o.save(code, h, rows, totals)
    h = o.header(code, "2024-06-16", False, 5, CustomerNo=PAID_UP_CUSTOMER, WarehouseNo=1,
                 NeedScanFlag=False, ScanFlag=False, Remark="待审核出库")
    rows, totals = o.lines(code, h["OrderNo"], [(3, 7, s, 10, 88) for s in (1, 2, 3)], location=o.location_of)
    o.save(code, h, rows, totals)
