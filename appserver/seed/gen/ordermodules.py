"""Order modules: purchase, sale, retail, warehouse, material, manufacture, finance and the
orders received from partner companies.

An order module lists only its own header and detail rows here; the order number, dates,
creator, auditor, warehouse, goods, quantities, prices and totals are standard fields the
client adds from the field templates according to the module's flags.
"""
from model import Module, Field, text, code, integer, money, rate, flag, date, ref, lookup

APPROVAL = dict(audit_procedure=True)


def supplier(required=True):
    return ref("SupplierNo", "frmSupplier", "供应商~Supplier", use="SupplierNo", required=required,
               search=True, group=True, width=160, copy_last=True)


def customer(required=True):
    return ref("CustomerNo", "frmCustomer", "客户~Customer", use="CustomerNo", required=required,
               search=True, group=True, width=160, copy_last=True)


def customer_discount():
    """The customer's discount rate on the order, read from the customer (no column of its
    own): a goods row's discount rate starts from it. Return, invoice and payment modules
    that take the customer from their parent take this column with it."""
    return lookup("CustomerDiscountRate", "frmCustomer", "CustomerNo", "客户折扣率(%)~Customer discount (%)",
                  width=56)


def goods_customer(required=True):
    """The customer of a goods order, with the customer's discount rate."""
    return [customer(required), customer_discount()]


def paid_order():
    """The order a payment is made for (optional): unpaid-order reports add payments up by it."""
    return Field("ParentOrderNo", "付款对应的订单~Order paid for", "bigint", "ParentOrderNo", "Text", "=", width=96,
                 search=True)


def returned_order(caption):
    """The order a return takes goods back from (an order of its parent module): the audit
    holds the returned quantities to that order's."""
    return Field("ParentOrderNo", caption, "bigint", "ParentOrderNo", "Text", "=", width=96, search=True)


def delivery(partner_key):
    """Whom to call about the order and where it goes. The contact and the telephone are the
    order's own columns, filled from the partner's record when the partner is chosen (their
    key field names the partner's key; the partner's column of the same name is read) and
    kept as they were entered when the partner's record changes later."""
    return [
        text("ContactPerson", "联系人~Contact person", width=72, search=False, key=partner_key),
        code("TelephoneNo", "电话~Telephone", width=96, search=False, key=partner_key),
        text("DeliveryAddress", "送货地址~Delivery address", width=200, search=False),
    ]


def year_month():
    return [
        integer("BusinessYear", "业务年份~Business year", width=56, required=True, search=True, dtype="smallint"),
        integer("BusinessMonth", "业务月份~Business month", width=48, required=True, search=True,
                dtype="tinyint"),
    ]


def partner_exchange():
    """The identity of an order sent to a partner's server and the partner's number of it: the
    GUID travels with the first send; once the partner's number is stored here, the GUID is
    emptied and later sends carry the number."""
    return [
        code("GUID", "全局标识~Global identifier", use="GUID", width=240, search=False, visible=False,
             read_only=True, edit=False),
        integer("ForeignOrderNo", "对方单号~Partner's order number", dtype="bigint", width=96, visible=False,
                read_only=True, edit=False),
    ]


def check_invoice():
    """The button that checks the invoice of the current detail row on the tax bureau's page
    and writes the outcome back into the row: a header field of the button kind, made only
    on the screen (no column), there while the order is being edited."""
    from moduleimages import ICON
    return Field("btnCheckInvoice", "查验发票~Invoice verification", "varchar(255)", None, "Button", None, width=96,
                 visible=False, report_visible=False, print_flag=False, temp=True, image=ICON["certificate"],
                 hint="查验当前发票明细行的发票~Check the invoice of the current invoice row")


def received_from():
    """The sending partner's account set, taken from the partner's record on receipt."""
    return code("UserDatabaseName", "对方账套~Partner account set", use="UserDatabaseName", width=96,
                search=False, visible=False, read_only=True, edit=False)


def purchase_modules():
    return [
        Module(13001, "frmPurchasePlanOrder", "采购订单~Purchase orders", "Order", table="PurchasePlanOrder",
               detail="PurchasePlanOrderDetail", short="采购订单~Purchase order", use="Goods", amount=True,
               need_finish=True, require_audit=True, report="frmReportPurchasePlanOrder",
               fields=[supplier(), delivery("SupplierNo"), partner_exchange()], **APPROVAL),
        Module(13002, "frmPurchaseOrder", "采购入库单~Purchase receipts", "Order", table="PurchaseOrder",
               detail="PurchaseOrderDetail", short="采购入库~Purchase receipt", use="Goods", inventory=1,
               amount=True, require_audit=True, parent="frmPurchasePlanOrder", primary_sub=True,
               unfinished_report="frmReportPurchasePlanOrderUnfinished", report="frmReportPurchaseOrder",
               supplier_unfinish=True, scan=True, fields=[supplier(), partner_exchange()]),
        Module(13003, "frmPurchaseReturnOrder", "采购退货单~Purchase returns", "Order",
               table="PurchaseReturnOrder", detail="PurchaseReturnOrderDetail", short="采购退货~Purchase return",
               use="Goods", inventory=-1, amount=True, require_audit=True, parent="frmPurchaseOrder",
               report="frmReportPurchaseOrder", supplier_unfinish=True,
               fields=[returned_order("原采购入库单~Purchase receipt returned from"), partner_exchange()]),
        Module(13004, "frmPurchaseOrderInvoice", "采购发票~Purchase invoices", "Order",
               table="PurchaseOrderInvoice", detail="PurchaseOrderInvoiceDetail",
               short="采购发票~Purchase invoice", use="Invoice", amount=True, require_audit=True,
               parent="frmPurchaseOrder", fields=[check_invoice()]),
        Module(13005, "frmPayToSupplierOrder", "付款单~Payments to suppliers", "Order",
               table="PayToSupplierOrder", detail="PayToSupplierOrderDetail", short="付款~Payment",
               use="Account", account=-1, amount=True, require_audit=True, supplier_unfinish=True,
               fields=[supplier(), paid_order()]),
    ]


def sale_modules():
    return [
        Module(14001, "frmSalePlanOrder", "销售订单~Sales orders", "Order", table="SalePlanOrder",
               detail="SalePlanOrderDetail", short="销售订单~Sales order", use="Goods", amount=True,
               need_finish=True, require_audit=True, report="frmReportSalePlanOrder",
               customer_unfinish=True, fields=[goods_customer(), delivery("CustomerNo"), partner_exchange()], **APPROVAL),
        Module(14002, "frmSaleOrder", "销售出库单~Sales deliveries", "Order", table="SaleOrder",
               detail="SaleOrderDetail", short="销售出库~Sales delivery", use="Goods", inventory=-1,
               amount=True, require_audit=True, parent="frmSalePlanOrder", primary_sub=True,
               unfinished_report="frmReportSalePlanOrderUnfinished", report="frmReportSaleOrder",
               customer_unfinish=True, customer_unpaid_date=True, consumption_quantity=True,
               consumption_amount=True, warn_shelf_life=True, scan=True, box=True,
               fields=[goods_customer(), delivery("CustomerNo"), partner_exchange()]),
        Module(14003, "frmSaleReturnOrder", "销售退货单~Sales returns", "Order", table="SaleReturnOrder",
               detail="SaleReturnOrderDetail", short="销售退货~Sales return", use="Goods", inventory=1,
               amount=True, require_audit=True, parent="frmSaleOrder", report="frmReportSaleOrder",
               customer_unfinish=True, consumption_quantity=True, consumption_amount=True,
               fields=[returned_order("原销售出库单~Sales delivery returned from")]),
        Module(14004, "frmSaleOrderInvoice", "销售发票~Sales invoices", "Order", table="SaleOrderInvoice",
               detail="SaleOrderInvoiceDetail", short="销售发票~Sales invoice", use="Invoice", amount=True,
               require_audit=True, parent="frmSaleOrder", fields=[check_invoice()]),
        Module(14005, "frmCustomerPayOrder", "收款单~Receipts from customers", "Order", table="CustomerPayOrder",
               detail="CustomerPayOrderDetail", short="收款~Receipt", use="Account", account=1, amount=True,
               require_audit=True, customer_unfinish=True, fields=[customer(), paid_order()]),
        Module(14006, "frmRetailOrder", "零售单~Retail sales", "Order", table="RetailOrder",
               detail="RetailOrderDetail", short="零售~Retail", use="Goods", inventory=-1, amount=True,
               consumption_quantity=True, consumption_amount=True, consumption_points=1,
               report="frmReportRetailOrder", fields=[goods_customer(required=False)]),
        Module(14007, "frmRetailOrderPayment", "零售收款~Retail payments", "Order", table="RetailOrderPayment",
               detail="RetailOrderPaymentDetail", short="零售收款~Retail payment", use="Account", account=1,
               amount=True, parent="frmRetailOrder", primary_sub=True),
        Module(14008, "frmRetailReturnOrder", "零售退货单~Retail returns", "Order", table="RetailReturnOrder",
               detail="RetailReturnOrderDetail", short="零售退货~Retail return", use="Goods", inventory=1,
               amount=True, consumption_quantity=True, consumption_amount=True, consumption_points=-1,
               parent="frmRetailOrder", report="frmReportRetailOrder"),
        Module(14009, "frmCustomerPointsExchangeGiftOrder", "积分兑换礼品~Points for gifts", "Order",
               table="CustomerPointsExchangeGiftOrder", detail="CustomerPointsExchangeGiftOrderDetail",
               short="积分兑礼~Points for gifts", use="Goods", inventory=-1, consumption_points=-1,
               require_audit=True, fields=[goods_customer(),
                                           money("ExchangePoints", "兑换积分~Points used", required=True,
                                                 use="CustomerConsumptionPoints")]),
        Module(14010, "frmCustomerPointsExchangeDepositOrder", "积分兑换预存款~Points for deposit", "Order",
               table="CustomerPointsExchangeDepositOrder", detail="CustomerPointsExchangeDepositOrderDetail",
               short="积分兑款~Points for deposit", use="Deposit", consumption_points=-1, deposit=1,
               require_audit=True, one_detail=True, can_add_detail=False,
               fields=[customer(),
                       money("ExchangePoints", "兑换积分~Points used", required=True,
                             use="CustomerConsumptionPoints"),
                       money("DepositAmount", "预存款~Deposit", read_only=True, finance=True,
                             use="CustomerDepositAmount")]),
    ]


def warehouse_orders():
    return [
        Module(15004, "frmAllocateOutOrder", "调拨出库单~Transfers out", "Order", table="AllocateOutOrder",
               detail="AllocateOutOrderDetail", short="调拨出库~Transfer out", use="Goods", inventory=-1,
               require_audit=True, report="frmReportAllocateOutOrder", scan=True),
        Module(15005, "frmAllocateInOrder", "调拨入库单~Transfers in", "Order", table="AllocateOutOrder",
               detail="AllocateOutOrderDetail", short="调拨入库~Transfer in", use="Goods", inventory=1,
               prefix="Finish", parent="frmAllocateOutOrder", primary_sub=True, use_parent_quantity=True,
               require_audit=True, can_add=False, can_delete=False, can_add_detail=False,
               can_delete_detail=False),
        Module(15006, "frmOtherToWarehouseOrder", "其他入库单~Other receipts", "Order",
               table="OtherToWarehouseOrder", detail="OtherToWarehouseOrderDetail",
               short="其他入库~Other receipt", use="Goods", inventory=1, amount=True, require_audit=True,
               report="frmReportOtherWarehouseOrder",
               fields=[text("Reason", "入库原因~Reason", width=160)]),
        Module(15007, "frmOtherOffWarehouseOrder", "其他出库单~Other issues", "Order",
               table="OtherOffWarehouseOrder", detail="OtherOffWarehouseOrderDetail",
               short="其他出库~Other issue", use="Goods", inventory=-1, amount=True, require_audit=True,
               report="frmReportOtherWarehouseOrder",
               fields=[text("Reason", "出库原因~Reason for issue", width=160)]),
        Module(15008, "frmCheckInventoryOrder", "盘点单~Stock counts", "Order", table="CheckInventoryOrder",
               detail="CheckInventoryOrderDetail", short="盘点~Stock count", use="Goods", inventory=1,
               require_audit=True, report="frmReportCheckInventoryOrder"),
        Module(15009, "frmCheckAllInventoryOrder", "全盘单~Full stock counts", "Order",
               table="CheckAllInventoryOrder", detail="CheckAllInventoryOrderDetail", short="全盘~Full count",
               use="Goods", inventory=1, require_audit=True, filter_zero=True),
        Module(15010, "frmCheckAllInventoryOrderEmployee", "全盘人员单~Full count sheets", "Order",
               table="CheckAllInventoryOrderEmployee", detail="CheckAllInventoryOrderEmployeeDetail",
               short="盘点人员~Count sheet", use="Goods", parent="frmCheckAllInventoryOrder",
               unfinished_report="frmReportCheckAllInventoryOrderUnfinished"),
    ]


def material_orders():
    return [
        Module(16016, "frmPurchaseMaterialPlanOrder", "物料采购订单~Material purchase orders", "Order",
               table="PurchaseMaterialPlanOrder", detail="PurchaseMaterialPlanOrderDetail",
               short="物料采购订单~Material purchase order", use="Material", amount=True, need_finish=True,
               require_audit=True, report="frmReportPurchaseMaterialPlanOrder", fields=[supplier(), partner_exchange()]),
        Module(16017, "frmPurchaseMaterialOrder", "物料采购入库单~Material receipts", "Order",
               table="PurchaseMaterialOrder", detail="PurchaseMaterialOrderDetail",
               short="物料入库~Material receipt", use="Material", inventory=1, amount=True, require_audit=True,
               parent="frmPurchaseMaterialPlanOrder", primary_sub=True,
               unfinished_report="frmReportPurchaseMaterialPlanOrderUnfinished",
               report="frmReportPurchaseMaterialOrder", supplier_unfinish=True, fields=[supplier(), partner_exchange()]),
        Module(16018, "frmPurchaseMaterialReturnOrder", "物料采购退货单~Material returns", "Order",
               table="PurchaseMaterialReturnOrder", detail="PurchaseMaterialReturnOrderDetail",
               short="物料退货~Material return", use="Material", inventory=-1, amount=True, require_audit=True,
               parent="frmPurchaseMaterialOrder", report="frmReportPurchaseMaterialOrder",
               supplier_unfinish=True, fields=[partner_exchange()]),
    ]


def mrp_planned():
    """Set by the server when an MRP run has planned the order's materials: a planned order is
    offered to no later run, so its materials are never bought twice."""
    return flag("MrpPlannedFlag", "已运算MRP~Materials planned", read_only=True, edit=False, search=True)


def manufacture_orders():
    process_plan = [date("PlanStartDate", "计划开工日期~Planned start")]
    return [
        Module(17001, "frmGoodsManufactureOrder", "生产单~Manufacture orders", "Order",
               table="GoodsManufactureOrder", detail="GoodsManufactureOrderDetail", short="生产~Manufacture",
               use="Goods", manufacture_order=True, need_finish=True, require_audit=True,
               parent="frmSalePlanOrder", unfinished_report="frmReportSalePlanOrderUnfinished",
               report="frmReportGoodsManufactureOrder", fields=[goods_customer(required=False), process_plan,
                                                                 mrp_planned()],
               **APPROVAL),
        Module(17002, "frmGoodsManufactureOrderMaterial", "生产用料单~Manufacture material lists", "Order",
               table="GoodsManufactureOrderMaterial", detail="GoodsManufactureOrderMaterialDetail",
               short="生产用料~Material list", use="Material", need_finish=True, require_audit=True,
               parent="frmGoodsManufactureOrder",
               unfinished_report="frmReportGoodsManufactureOrderUnfinished"),
        Module(17003, "frmGoodsManufactureOrderTakeMaterial", "生产领料单~Material issues to production", "Order",
               table="GoodsManufactureOrderTakeMaterial", detail="GoodsManufactureOrderTakeMaterialDetail",
               short="生产领料~Material issue", use="Material", inventory=-1, require_audit=True,
               parent="frmGoodsManufactureOrderMaterial",
               unfinished_report="frmReportGoodsManufactureOrderMaterialUnfinished"),
        Module(17004, "frmGoodsManufactureOrderProcess", "生产工序单~Manufacture process orders", "Order",
               table="GoodsManufactureOrderProcess", detail="GoodsManufactureOrderProcessDetail",
               short="生产工序~Process order", use="ManufactureProcess", manufacture_process_order=True,
               need_finish=True, require_audit=True, amount=True, parent="frmGoodsManufactureOrder",
               unfinished_report="frmReportGoodsManufactureOrderUnfinished"),
        Module(17005, "frmGoodsManufactureOrderQCQualified", "生产质检合格入库单~Finished goods receipts", "Order",
               table="GoodsManufactureOrderQCQualified", detail="GoodsManufactureOrderQCQualifiedDetail",
               short="质检合格~QC passed", use="Goods", inventory=1, require_audit=True,
               parent="frmGoodsManufactureOrder", primary_sub=True,
               unfinished_report="frmReportGoodsManufactureOrderUnfinished", fields=[goods_customer(required=False)]),
        Module(17006, "frmGoodsManufactureOrderQCUnQualified", "生产质检不合格单~Rejected goods receipts", "Order",
               table="GoodsManufactureOrderQCUnQualified", detail="GoodsManufactureOrderQCUnQualifiedDetail",
               short="质检不合格~QC failed", use="Goods", inventory=1, require_audit=True,
               parent="frmGoodsManufactureOrder",
               unfinished_report="frmReportGoodsManufactureOrderUnfinished"),
        Module(17007, "frmGoodsOutsourcingManufactureOrder", "委外加工单~Outsourced manufacture orders", "Order",
               table="GoodsOutsourcingManufactureOrder", detail="GoodsOutsourcingManufactureOrderDetail",
               short="委外加工~Outsourcing", use="Goods", manufacture_order=True, need_finish=True,
               amount=True, require_audit=True, fields=[supplier()]),
        Module(17008, "frmGoodsOutsourcingManufactureOrderMaterial", "委外发料单~Material sent to outsourcers",
               "Order", table="GoodsOutsourcingManufactureOrderMaterial",
               detail="GoodsOutsourcingManufactureOrderMaterialDetail", short="委外发料~Material sent",
               use="Material", inventory=-1, require_audit=True, parent="frmGoodsOutsourcingManufactureOrder",
               unfinished_report="frmReportGoodsOutsourcingManufactureOrderUnfinished"),
        Module(17009, "frmSelfMadeMaterialManufactureOrder", "自制物料生产单~Own-made material orders", "Order",
               table="SelfMadeMaterialManufactureOrder", detail="SelfMadeMaterialManufactureOrderDetail",
               short="自制物料~Own-made material", use="SelfMadeMaterial", manufacture_order=True,
               need_finish=True, require_audit=True),
        Module(17010, "frmSelfMadeMaterialManufactureOrderMaterial",
               "自制物料用料单~Material lists of own-made material", "Order",
               table="SelfMadeMaterialManufactureOrderMaterial",
               detail="SelfMadeMaterialManufactureOrderMaterialDetail", short="自制用料~Own-made material list",
               use="Material", inventory=-1, require_audit=True, parent="frmSelfMadeMaterialManufactureOrder",
               unfinished_report="frmReportSelfMadeMaterialManufactureOrderUnfinished"),
        Module(17011, "frmSelfMadeMaterialManufactureOrderProcess",
               "自制物料工序单~Process orders of own-made material", "Order",
               table="SelfMadeMaterialManufactureOrderProcess",
               detail="SelfMadeMaterialManufactureOrderProcessDetail", short="自制工序~Own-made process",
               use="ManufactureProcess", manufacture_process_order=True, need_finish=True, amount=True,
               require_audit=True, parent="frmSelfMadeMaterialManufactureOrder",
               unfinished_report="frmReportSelfMadeMaterialManufactureOrderUnfinished"),
        Module(17012, "frmOutsourcingMaterialManufactureOrder", "委外物料加工单~Outsourced material orders",
               "Order", table="OutsourcingMaterialManufactureOrder",
               detail="OutsourcingMaterialManufactureOrderDetail", short="委外物料~Outsourced material",
               use="OutsourcingMaterial", manufacture_order=True, need_finish=True, amount=True,
               require_audit=True, fields=[supplier()]),
        Module(17013, "frmOutsourcingMaterialManufactureOrderMaterial",
               "委外物料发料单~Material sent for outsourced material", "Order",
               table="OutsourcingMaterialManufactureOrderMaterial",
               detail="OutsourcingMaterialManufactureOrderMaterialDetail",
               short="委外物料发料~Outsourced material sent", use="Material", inventory=-1,
               require_audit=True, parent="frmOutsourcingMaterialManufactureOrder",
               unfinished_report="frmReportOutsourcingMaterialManufactureOrderUnfinished"),
        Module(17014, "frmOutsourcingMaterialManufactureOrderProcess",
               "委外物料工序单~Process orders of outsourced material", "Order",
               table="OutsourcingMaterialManufactureOrderProcess",
               detail="OutsourcingMaterialManufactureOrderProcessDetail",
               short="委外物料工序~Outsourced material process", use="ManufactureProcess",
               manufacture_process_order=True, need_finish=True, amount=True, require_audit=True,
               parent="frmOutsourcingMaterialManufactureOrder",
               unfinished_report="frmReportOutsourcingMaterialManufactureOrderUnfinished"),
    ]


def finance_orders():
    return [
        Module(18001, "frmTransferAccountOrder", "转账单~Account transfers", "Order", table="TransferAccountOrder",
               detail="TransferAccountOrderDetail", short="转账~Transfer", use="Account", account=-1,
               amount=True, require_audit=True, **APPROVAL),
        Module(18002, "frmInitializeAccountAmountOrder", "账户期初余额~Opening balances", "Order",
               table="InitializeAccountAmountOrder", detail="InitializeAccountAmountOrderDetail",
               short="期初余额~Opening balance", use="Account", account=1, amount=True, require_audit=True),
        Module(18003, "frmFixedExpenseOrder", "固定支出单~Fixed expenses", "Order", table="FixedExpenseOrder",
               detail="FixedExpenseOrderDetail", short="固定支出~Fixed expense", use="Account", account=-1,
               amount=True, require_audit=True, fields=year_month(),
               detail_fields=[ref("FixedExpenseNo", "frmFixedExpense", "支出项目~Expense item", required=True)]),
        Module(18004, "frmFixedIncomeOrder", "固定收入单~Fixed income", "Order", table="FixedIncomeOrder",
               detail="FixedIncomeOrderDetail", short="固定收入~Fixed income", use="Account", account=1,
               amount=True, require_audit=True, fields=year_month(),
               detail_fields=[ref("FixedIncomeNo", "frmFixedIncome", "收入项目~Income item", required=True)]),
        Module(18005, "frmEmployeeSalaryOrder", "工资单~Payroll", "Order", table="EmployeeSalaryOrder",
               detail="EmployeeSalaryOrderDetail", short="工资~Payroll", use="Account", account=-1,
               amount=True, require_audit=True, fields=year_month(), detail_fields=[
                   ref("EmployeeNo", "frmEmployee", "员工~Employee", required=True),
                   money("BasicSalaryAmount", "基本工资~Basic salary", finance=True, sum=True),
                   money("SaleWageAmount", "销售提成~Sales commission", finance=True, sum=True),
                   money("PieceWageAmount", "计件工资~Piece wages", finance=True, sum=True),
                   money("HourlyWageAmount", "计时工资~Hourly wages", finance=True, sum=True),
                   money("SocialInsuranceAmount", "社保~Social insurance", finance=True, sum=True),
                   money("PublicAccumulationFundAmount", "公积金~Housing fund", finance=True, sum=True),
                   money("SubsidyAmount", "补贴~Allowance", finance=True, sum=True),
                   money("BonusAmount", "奖金~Bonus", finance=True, sum=True),
                   money("OtherAmount", "其他~Other", finance=True, sum=True),
                   money("DeductionAmount", "扣款~Deductions", finance=True, sum=True),
                   money("PreTaxAmount", "税前工资~Pay before tax", use="PreTaxAmount", finance=True,
                         read_only=True, sum=True),
                   rate("TaxRate", "税率(%)~Tax rate (%)", use="TaxRate"),
                   money("TaxAmount", "个人所得税~Income tax", use="TaxAmount", finance=True, read_only=True,
                         sum=True),
               ]),
    ]


def supply_chain_orders():
    foreign = dict(foreign=True, require_audit=True, can_add=False)
    return [
        Module(19001, "frmCustomerPurchasePlanOrder", "客户采购订单~Customers' purchase orders", "Order",
               table="CustomerPurchasePlanOrder", detail="CustomerPurchasePlanOrderDetail",
               short="客户采购订单~Customer's purchase order", use="Goods", amount=True, need_finish=True,
               fields=[goods_customer(), received_from()], **foreign),
        Module(19002, "frmCustomerPurchaseOrder", "客户采购入库单~Customers' purchase receipts", "Order",
               table="CustomerPurchaseOrder", detail="CustomerPurchaseOrderDetail",
               short="客户采购入库~Customer's receipt", use="Goods", amount=True,
               parent="frmCustomerPurchasePlanOrder", fields=[goods_customer(), received_from()], **foreign),
        Module(19003, "frmCustomerPurchaseReturnOrder", "客户采购退货单~Customers' purchase returns", "Order",
               table="CustomerPurchaseReturnOrder", detail="CustomerPurchaseReturnOrderDetail",
               short="客户采购退货~Customer's return", use="Goods", amount=True,
               parent="frmCustomerPurchaseOrder", fields=[goods_customer(), received_from()], **foreign),
        Module(19004, "frmSupplierSalePlanOrder", "供应商销售订单~Suppliers' sales orders", "Order",
               table="SupplierSalePlanOrder", detail="SupplierSalePlanOrderDetail",
               short="供应商销售订单~Supplier's sales order", use="Goods", amount=True, fields=[supplier(), received_from()], **foreign),
        Module(19005, "frmSupplierSaleOrder", "供应商销售出库单~Suppliers' deliveries", "Order",
               table="SupplierSaleOrder", detail="SupplierSaleOrderDetail",
               short="供应商出库~Supplier's delivery", use="Goods", amount=True,
               parent="frmSupplierSalePlanOrder", fields=[supplier(), received_from()], **foreign),
        Module(19006, "frmSupplierSaleMaterialPlanOrder", "供应商物料销售订单~Suppliers' material sales orders",
               "Order", table="SupplierSaleMaterialPlanOrder", detail="SupplierSaleMaterialPlanOrderDetail",
               short="供应商物料订单~Supplier's material order", use="Material", amount=True,
               fields=[supplier(), received_from()], **foreign),
        Module(19007, "frmSupplierSaleMaterialOrder", "供应商物料出库单~Suppliers' material deliveries", "Order",
               table="SupplierSaleMaterialOrder", detail="SupplierSaleMaterialOrderDetail",
               short="供应商物料出库~Supplier's material delivery", use="Material", amount=True,
               parent="frmSupplierSaleMaterialPlanOrder", fields=[supplier(), received_from()], **foreign),
    ]


def with_stock_costs(modules):
    """Every order module that moves stock keeps on each detail row the cost the row moved at
    its audit (the module's prefix + "CostAmount"): a finance figure of the audit's own, not
    shown, printed or entered, so that an unaudit takes back exactly what the audit moved."""
    for m in modules:
        if m.mtype == "Order" and m.inventory != 0 and m.detail:
            m.detail_fields.append(money((m.prefix or "") + "CostAmount", "成本金额~Cost of stock moved",
                                         visible=False, edit=False, read_only=True, finance=True))
    return modules
