"""What the manufacture day report shows: the manufacture of jogging trousers G010 (goods
10) in black (colour 2) and grey (colour 4), sizes 28, 29 and 30 (sizes 6, 7, 8), 30 of
each planned, and the quality-checked pieces received over three days:

  2024-06-17  black 28: 10, 29: 12, 30: 8      grey 28: 6, 29: 10
  2024-06-18  black 28: 12, 29: 12, 30: 10     grey 28: 10, 29: 12, 30: 9
              (black 30 with the row remark "返修后合格")
  2024-06-19  black 28: 8, 29: 6               grey 30: 15

The receipts are not audited yet, so the stock does not move and the manufacture order's
finished quantities stay at 0.
"""

GOODS = 10
PLANNED = 30
RECEIPTS = [
    ("2024-06-17", [(2, 6, 10), (2, 7, 12), (2, 8, 8), (4, 6, 6), (4, 7, 10)]),
    ("2024-06-18", [(2, 6, 12), (2, 7, 12), (2, 8, 10), (4, 6, 10), (4, 7, 12), (4, 8, 9)]),
    ("2024-06-19", [(2, 6, 8), (2, 7, 6), (4, 8, 15)]),
]
REMARKS = {("2024-06-18", 2, 8): "返修后合格"}


def add_orders(o):
    """Runs with the other orders, after them, so that every earlier order keeps its number."""
    code = "frmGoodsManufactureOrder"
    make = [(GOODS, c, s, PLANNED, None) for c in (2, 4) for s in (6, 7, 8)]
    m = o.header(code, "2024-06-14", True, 7, CustomerNo=1, ParentOrderNo=o.sale_plan_no,
                 ManufactureProductGoodsNo=GOODS, PlanFinishDate="2024-06-21", PlanStartDate="2024-06-15",
                 QuantityFinishFlag=False)
    rows, totals = o.lines(code, m["OrderNo"], make, priced=False, finish={})
    o.save(code, m, rows, totals)
    code = "frmGoodsManufactureOrderQCQualified"
    for day, items in RECEIPTS:
        h = o.header(code, day, False, 7, CustomerNo=1, WarehouseNo=1, ParentOrderNo=m["OrderNo"])
        rows, totals = o.lines(code, h["OrderNo"], [(GOODS, c, s, q, None) for c, s, q in items], priced=False,
                               location=o.location_of)
        for r, (c, s, _) in zip(rows, items):
            remark = REMARKS.get((day, c, s))
            if remark:
                r["DetailRemark"] = remark
        o.save(code, h, rows, totals)
