"""What the demo company holds for the reports of unpaid documents: supplier S005's two
receipts and its payment (see ordereditingdemo) belong to one purchase order, so the report
of unpaid purchase receipts has a parent order with several rows and a payment to share out:

  Parent   purchase order (frmPurchasePlanOrder) 2406140001, 2024-06-14, supplier S005 (5),
           audited, the items of the two receipts, received in full (nothing still to come).
  Rows     receipts (frmPurchaseOrder) 2406150001 of 1,000.00 and 2406170001 of 500.00, now
           with that parent.
  Payment  the 600.00 paid to S005 (frmPayToSupplierOrder 2406180001), now against that parent:
           the first receipt takes 600.00 of it (400.00 open), the second none (500.00 open).

The other parents of the three reports have one row each: the Guangzhou receipt 2406060001
of 11,000.00 with 5,000.00 paid ahead on its purchase order 2406030001, the Shanghai delivery
2406120001 of 3,404.00 with a 2,000.00 deposit on its sales order 2406100001, and the material
receipt 2406070001 of 11,730.00 with nothing paid on its material purchase order.
"""
from ordereditingdemo import PAYMENT_SUPPLIER


def add_orders(o):
    """Runs after the order-editing orders (the receipts and the payment it refers to)."""
    t = o.t
    receipt = o.module("frmPurchaseOrder")
    receipts = [r for r in t.rows[receipt.table] if r.get("SupplierNo") == PAYMENT_SUPPLIER]
    numbers = {r["OrderNo"] for r in receipts}
    items = [(d["GoodsNo"], d["ColorNo"], d["SizeNo"], d["Quantity"], d["Price"])
             for d in t.rows[receipt.detail] if d["OrderNo"] in numbers]
    code = "frmPurchasePlanOrder"
    plan = o.header(code, "2024-06-14", True, 4, SupplierNo=PAYMENT_SUPPLIER, PlanFinishDate="2024-06-17",
                    QuantityFinishFlag=True)
    rows, totals = o.lines(code, plan["OrderNo"], items,
                           finish={serial: q for serial, (_, _, _, q, _) in enumerate(items, start=1)})
    o.save(code, plan, rows, totals)
    for r in receipts:
        r["ParentOrderNo"] = plan["OrderNo"]
    payment = o.module("frmPayToSupplierOrder")
    for r in t.rows[payment.table]:
        if r.get("SupplierNo") == PAYMENT_SUPPLIER:
            r["ParentOrderNo"] = plan["OrderNo"]
