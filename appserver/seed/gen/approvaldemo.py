"""What the demo company holds for deciding approval steps: two unaudited account transfers
(frmTransferAccountOrder) of Li Mei (employee 0003), each waiting for the administrator
(employee 0001):

  2406170001  2024-06-17  bank 02 -> Alipay 03, 50,000.00, four steps:
                1 张伟 (4)   department approval  approved 2024-06-17 10:00:00
                2 李梅 (3)   finance approval     approved 2024-06-17 11:30:00
                3 administrator (1)  manager approval  pending
                4 王建国 (2) manager approval     waiting for step 3
  2406150001  2024-06-15  bank 02 -> WeChat 04, 120,000.00, nine steps (three rows of cards):
                steps 1 to 5 approved on 2024-06-15 by employees 3, 4, 5, 6 and 7;
                step 6, the administrator's, was approved on 2024-06-16 09:00:00 and
                rejected by 王建国 (step 7) at 10:00:00, so it waits again and reads both lines;
                steps 7 to 9 (employees 2, 8 and 9) wait after it.

The approvals and the rejection are recorded like the other orders' approvals.
"""

from decimal import Decimal

from demovalues import num

FOUR_STEPS = [
    # auditor, type, approved at, notes
    (4, 1, "2024-06-17 10:00:00", "请核对转账金额和账户"),
    (3, 2, "2024-06-17 11:30:00", None),
    (1, 3, None, "请确认资金用途"),
    (2, 3, None, None),
]

NINE_STEPS = [
    (3, 1, "2024-06-15 10:00:00", "请核对转账金额和账户"),
    (4, 1, "2024-06-15 10:30:00", None),
    (5, 1, "2024-06-15 11:00:00", None),
    (6, 2, "2024-06-15 14:00:00", None),
    (7, 2, "2024-06-15 15:00:00", None),
    (1, 3, None, "大额转账，请确认"),
    (2, 3, None, None),
    (8, 2, None, None),
    (9, 1, None, None),
]
# Step 6 was approved, then sent back by the auditor of step 7.
REAPPROVED_SERIAL = 6
REAPPROVED_AT = "2024-06-16 09:00:00"
REJECTED_BY = 2
REJECTED_AT = "2024-06-16 10:00:00"
REJECT_REMARK = "请补充付款用途"


def add_orders(o):
    """The two transfers (neither audited, so no account moves)."""
    code = "frmTransferAccountOrder"
    m = o.module(code)
    o.four_step_transfer_no = None
    for day, to_account, amount, remark in (("2024-06-17", 3, "50000", "支付宝备用金"),
                                            ("2024-06-15", 4, "120000", "大额资金调拨")):
        h = o.header(code, day, False, 3, Remark=remark)
        o.t.add(m.detail, {"OrderNo": h["OrderNo"], "SerialNo": 1, "AccountNo": 2, "ToAccountNo": to_account,
                           "Amount": num(Decimal(amount)), "PaymentHandlerNo": 3, "PaymentDate": day},
                strict=False)
        h["SumAmount"] = num(Decimal(amount))
        o.t.add(m.table, h, strict=False)
        if o.four_step_transfer_no is None:
            o.four_step_transfer_no = h["OrderNo"]
        else:
            o.nine_step_transfer_no = h["OrderNo"]


def add_steps(o):
    """After the other orders' steps, so that their rows keep their places."""
    t = o.t
    module_no = o.cat.no("frmTransferAccountOrder")

    def record(order_no, serial, auditor, approved, when, remark):
        t.add("OrderAuditProcedureRecord", {"ModuleNo": module_no, "OrderNo": order_no, "SerialNo": serial,
                                            "RecordNo": o.next_record_no(), "AuditorNo": auditor,
                                            "AuditFlag": approved, "RecordDate": when, "Remark": remark})

    for order_no, steps in ((o.four_step_transfer_no, FOUR_STEPS), (o.nine_step_transfer_no, NINE_STEPS)):
        rejected = order_no == o.nine_step_transfer_no
        for serial, (auditor, kind, when, notes) in enumerate(steps, start=1):
            row = {"ModuleNo": module_no, "OrderNo": order_no, "SerialNo": serial, "AuditorNo": auditor,
                   "AuditProcedureTypeNo": kind, "Remark": notes, "AuditFlag": when is not None,
                   "AuditDate": when, "AuditRemark": "同意" if when else None}
            if rejected and serial == REAPPROVED_SERIAL:
                row.update({"AuditDate": REAPPROVED_AT, "AuditRemark": "同意", "RejectEmployeeNo": REJECTED_BY,
                            "RejectDate": REJECTED_AT, "RejectRemark": REJECT_REMARK})
            t.add("OrderAuditProcedure", row)
        for serial, (auditor, _, when, _) in enumerate(steps, start=1):
            if when:
                record(order_no, serial, auditor, True, when, "同意")
        if rejected:
            record(order_no, REAPPROVED_SERIAL, NINE_STEPS[REAPPROVED_SERIAL - 1][0], True, REAPPROVED_AT, "同意")
            record(order_no, REAPPROVED_SERIAL + 1, REJECTED_BY, False, REJECTED_AT, REJECT_REMARK)
