"""Money moved in the first months of 2024, so that the balance sheet differs by period:
the opening balances on the last day of 2023, in January a transfer from the cash box to
the bank (it moves no money out of the company), a payment to supplier S003 (3) and the
month's rent on its last day, a receipt from customer C001 (1) in February and a fixed
income in March. None names a parent order, so the unpaid-order reports stay as they are.

  2023-12-31  opening balances      cash 8,000, bank 150,000
  2024-01-20  transfer              cash -> bank 2,000
  2024-01-15  payment to S003       bank 4,000
  2024-01-31  fixed expense         bank 6,000
  2024-02-10  receipt from C001     bank 3,500
  2024-03-05  fixed income          bank 2,500
"""
from decimal import Decimal

from demovalues import num


def add_orders(o):
    """Runs with the other orders; none of them moves stock."""
    t = o.t

    def pay(code, day, lines, **values):
        m = o.module(code)
        h = o.header(code, day, True, 3, auditor=3, **values)
        total = Decimal(0)
        for serial, (account, amount, extra) in enumerate(lines, start=1):
            row = {"OrderNo": h["OrderNo"], "SerialNo": serial, "AccountNo": account, "Amount": num(amount),
                   "PaymentHandlerNo": 3, "PaymentDate": day}
            row.update(extra)
            t.add(m.detail, row, strict=False)
            total += Decimal(amount)
        h["SumAmount"] = num(total)
        t.add(m.table, h, strict=False)

    pay("frmInitializeAccountAmountOrder", "2023-12-31", [(1, "8000", {}), (2, "150000", {})],
        Remark="2024年期初余额")
    pay("frmTransferAccountOrder", "2024-01-20", [(1, "2000", {"ToAccountNo": 2})], Remark="现金存入银行")
    pay("frmPayToSupplierOrder", "2024-01-15", [(2, "4000", {})], SupplierNo=3, Remark="货款")
    pay("frmFixedExpenseOrder", "2024-01-31", [(2, "6000", {"FixedExpenseNo": 1})], BusinessYear=2024,
        BusinessMonth=1)
    pay("frmCustomerPayOrder", "2024-02-10", [(2, "3500", {})], CustomerNo=1, Remark="货款")
    pay("frmFixedIncomeOrder", "2024-03-05", [(2, "2500", {"FixedIncomeNo": 1})], BusinessYear=2024,
        BusinessMonth=3)
