"""What the demo company holds for auditing orders: two unaudited sales deliveries
(frmSaleOrder) of customer C002 (2) from warehouse WH01 (1), made by employee 0005,
one the stock covers and one it does not:

  2406170001  2024-06-17  G005 colour 2 size 2: 7 of 7 in stock (the stock ends at 0),
                          G001 colour 1 size 1: 8 of 68; 7 x 118 + 8 x 45 = 1,186.00
  2406170002  2024-06-17  G001 colour 1 size 5: 2 of 20,
                          G003 colour 1 size 2: 12, only 11 in stock (short by one);
                          2 x 45 + 12 x 88 = 1,146.00

Customer C002 owes nothing before (no open amount, no unpaid date, no consumption), so an
audit's effect on the partner reads directly.
"""

AUDIT_CUSTOMER = 2


def add_orders(o):
    """Runs with the other orders, before the stock tables are counted (neither order is
    audited, so the stock does not move)."""
    code = "frmSaleOrder"
    for items in ([(5, 2, 2, 7, 118), (1, 1, 1, 8, 45)],
                  [(1, 1, 5, 2, 45), (3, 1, 2, 12, 88)]):
        h = o.header(code, "2024-06-17", False, 5, CustomerNo=AUDIT_CUSTOMER, WarehouseNo=1,
                     NeedScanFlag=False, ScanFlag=False, Remark="待审核出库")
        rows, totals = o.lines(code, h["OrderNo"], items, location=o.location_of)
        o.save(code, h, rows, totals)
