"""Report, map and other modules.

Most reports are built by the client from the order modules that name them; they need
only their frmModule row. The reports listed with a table here carry their own FROM
expression and field rows: the suggestion, unpaid-order and balance-sheet reports, the MRP
result and the stock history (its FROM expression made from the order modules that move
stock, with_stock_history); the profit report's statement the client composes from its
fields.
"""
from model import Module, Field, text, code, integer, money, quantity, rate, flag, date, datetime, key, ref, lookup


def _a(field):
    """Report fields name their columns through the alias of the FROM expression."""
    field.key_alias = "a"
    return field


def _alias(fields):
    out = []
    for f in fields:
        out.extend(_alias(f) if isinstance(f, list) else [_a(f)])
    return out


def _report(no, code_, name, **kw):
    kw.setdefault("can_add", False)
    kw.setdefault("can_edit", False)
    kw.setdefault("can_delete", False)
    return Module(no, code_, name, "Report", **kw)


def _goods_columns():
    return [
        ref("GoodsNo", "frmGoods", "商品~Goods", search=True, group=True),
        lookup("GoodsCode", "frmGoods", "GoodsNo", "商品编号~Goods code", search=True),
        ref("ColorNo", "frmColor", "颜色~Colour", width=64, group=True),
        ref("SizeNo", "frmSize", "尺码~Size", width=56, group=True),
    ]


def _suggestion_fields(with_supplier):
    # The user ticks the rows to turn into orders; the server answers every row unticked.
    fields = [
        Field("CheckedFlag", "选择~Select", "bit", None, "CheckBox", None, width=40, temp=True),
        ref("WarehouseNo", "frmWarehouse", "仓库~Warehouse", search=True, group=True),
        Field("WarehouseTypeNo", "仓库类型~Warehouse type", "int", None, None, None, visible=False,
              edit=False),
    ]
    if with_supplier:
        fields.append(ref("SupplierNo", "frmSupplier", "供应商~Supplier", search=True, group=True))
    fields += _goods_columns() + [
        code("SKU", "SKU~SKU", width=140, search=False, edit=False, read_only=True),
        quantity("InventoryQuantity", "库存数量~Quantity in stock", sum=True, bold=True),
        quantity("MinQuantityLimit", "库存数量下限~Minimum stock"),
        quantity("MaxQuantityLimit", "库存数量上限~Maximum stock"),
        quantity("WillToQuantity", "待入库的数量~Quantity to receive", sum=True),
        quantity("WillOffQuantity", "待出库的数量~Quantity to issue", sum=True),
        quantity("SaleQuantity", "期间销售数量~Quantity sold in the period", sum=True),
        quantity("SuggestionQuantity", "建议数量~Suggested quantity", use="Quantity", sum=True, bold=True),
        # The two day counts the server's suggestion is asked for: search inputs only, no
        # condition of their own (no operator).
        Field("LastDays", "最近销售天数~Days of sales", "int", None, "IntText", None, width=64, search=True,
              visible=False, temp=True, edit=False, default="30"),
        Field("TransportationDays", "运输天数~Days of transport", "int", None, "IntText", None, width=64,
              search=True, visible=False, temp=True, edit=False, default="7"),
    ]
    return _alias(fields)


SUGGESTION_FROM = (
    "(select i.WarehouseNo,w.WarehouseTypeNo,{supplier}i.GoodsNo,i.ColorNo,i.SizeNo,s.SKU,"
    "i.Quantity as InventoryQuantity,g.MinQuantityLimit,g.MaxQuantityLimit,i.WillToQuantity,i.WillOffQuantity,"
    "cast(0 as numeric(18,3)) as SaleQuantity,cast(0 as numeric(18,3)) as SuggestionQuantity"
    " from Inventory i left join Warehouse w on i.WarehouseNo=w.WarehouseNo"
    " left join Goods g on i.GoodsNo=g.GoodsNo"
    " left join GoodsSKU s on s.GoodsNo=i.GoodsNo and s.ColorNo=i.ColorNo and s.SizeNo=i.SizeNo) a")


def _unpaid_fields(partner_key, partner_module, partner_caption):
    return _alias([
        Field("OrderNo", "单据编号~Order no.", "bigint", "PrimaryKey", "Text", "=", width=96, search=True),
        date("OrderDate", "单据日期~Order date", search=True, use="OrderDate"),
        Field("ParentOrderNo", "上级单据编号~Parent order no.", "bigint", "ParentOrderNo", "Text", "=", width=96,
              search=True),
        ref(partner_key, partner_module, partner_caption, search=True, group=True, width=160),
        money("Amount", "金额~Amount", use="Amount", sum=True, finance=True),
        money("ReturnAmount", "已退货金额~Returned", sum=True, finance=True),
        money("AccountPaymentAmount", "本单付款~Paid on this order", use="AccountPaymentAmount", sum=True,
              finance=True),
        money("ParentOrderFinishAmount", "上级单据已付款~Paid on the parent order",
              use="ParentOrderFinishAmount", finance=True),
        money("UnFinishAmount", "未付款金额~Amount unpaid", use="UnFinishAmount", sum=True, finance=True,
              bold=True),
    ])


# What a partner still owes (or is owed), shared out over the partner's audited deliveries or
# receipts, so that each partner's open amounts add up to its 未完成金额 whatever period is
# searched (every figure is worked out over all the partner's orders inside the FROM, before
# the search's condition picks rows):
#   Amount               the order's total less what its audited returns (of the same partner)
#                        sent back;
#   AccountPaymentAmount what was paid on the order itself: the audited payments that name it,
#                        and its share of the partner's pool, the payments that name no order
#                        of his (the payment screen makes them from the partner's 未完成金额)
#                        and the returns that name none. The pool covers the orders oldest
#                        first, each for what it still asks after its own payments and its
#                        share of its parent's payment; what the pool holds beyond them all
#                        goes on the newest order;
#   ParentOrderFinishAmount the audited payments that name its parent order (and no order the
#                        report lists), which the report screen shares out over the parent's
#                        orders in order-number order.
# One partner's orders may come from several order tables (a supplier's goods and material
# receipts): they share one pool, each report showing its own kind. A number naming orders of
# two kinds counts on the first kind only.
#
# An order's room in the pool is what the report screen's sharing of its parent's payment
# leaves open on it. With d the order's amount less its own payments, S the running sum of d
# over its parent's orders and F the parent's payment, the screen leaves
# max(F, S of this and earlier) - max(F, S of the earlier) open on it (never below 0).
UNPAID_RETURNED = ("IsNull((select sum(IsNull(r.TotalAmount,r.SumAmount)) from {returns} r"
                   " where r.ParentOrderNo=p.OrderNo and r.{partner}=p.{partner} and r.AuditFlag=1),0)")


def _unpaid_from(partner, payments, kinds, kind):
    """kinds: (order table, return table) of each order kind the partner's pool spans, in
    order; kind: the 1-based kind the report lists."""
    def exists(tables, condition):
        return " or ".join("exists (select 1 from %s q where q.AuditFlag=1 and q.%s=y.%s and (%s))"
                           % (t, partner, partner, condition) for t in tables) or "0=1"

    all_orders = [o for o, _ in kinds]
    docs = []
    for n, (orders, returns) in enumerate(kinds, start=1):
        earlier = all_orders[:n - 1]
        named = ("IsNull((select sum(y.SumAmount) from {pay} y where y.AuditFlag=1 and y.{pt}=p.{pt}"
                 " and y.ParentOrderNo=p.OrderNo and not ({ex})),0)").format(
                     pay=payments, pt=partner, ex=exists(earlier, "q.OrderNo=y.ParentOrderNo"))
        parent_paid = ("IsNull((select sum(y.SumAmount) from {pay} y where y.AuditFlag=1 and y.{pt}=p.{pt}"
                       " and y.ParentOrderNo=p.ParentOrderNo and not ({ex})),0)").format(
                           pay=payments, pt=partner,
                           ex=exists(all_orders, "q.OrderNo=y.ParentOrderNo") + (
                               " or " + exists(earlier, "q.ParentOrderNo=y.ParentOrderNo") if earlier else ""))
        returned = UNPAID_RETURNED.format(returns=returns, partner=partner)
        docs.append(
            "select {n} as Kind,p.OrderNo,p.OrderDate,p.ParentOrderNo,p.{pt},p.{pt} as PartnerNo,"
            "IsNull(p.TotalAmount,p.SumAmount)-{ret} as Amount,{ret} as ReturnAmount,{named} as Named,"
            "{parent} as ParentPaid from {orders} p where p.AuditFlag=1".format(
                n=n, pt=partner, ret=returned, named=named, parent=parent_paid, orders=orders))
    pool_payments = ("IsNull((select sum(y.SumAmount) from {pay} y where y.AuditFlag=1 and y.{pt}=d.PartnerNo"
                     " and not ({ex})),0)").format(
                         pay=payments, pt=partner,
                         ex=exists(all_orders, "q.OrderNo=y.ParentOrderNo or q.ParentOrderNo=y.ParentOrderNo"))
    pool_returns = "+".join(
        ("IsNull((select sum(IsNull(y.TotalAmount,y.SumAmount)) from {ret} y where y.AuditFlag=1"
         " and y.{pt}=d.PartnerNo and not exists (select 1 from {orders} q where q.AuditFlag=1"
         " and q.{pt}=y.{pt} and q.OrderNo=y.ParentOrderNo)),0)").format(ret=returns, pt=partner, orders=orders)
        for orders, returns in kinds)
    group = "partition by d.Kind,IsNull(d.ParentOrderNo,-d.OrderNo) order by d.OrderNo"
    sums = ("select d.*,{pool} as Pool,sum(d.Amount-d.Named) over ({g} rows between unbounded preceding and"
            " current row) as S from ({docs}) d").format(
                pool=pool_payments + "+" + pool_returns, g=group, docs=" union all ".join(docs))
    maxima = ("select d.*,max(d.S) over ({g} rows between unbounded preceding and current row) as MaxS,"
              "max(d.S) over ({g} rows between unbounded preceding and 1 preceding) as MaxBefore"
              " from ({sums}) d").format(g=group, sums=sums)
    rooms = ("select d.*,(case when d.MaxS>d.ParentPaid then d.MaxS else d.ParentPaid end)-(case when"
             " d.MaxBefore>d.ParentPaid then d.MaxBefore else d.ParentPaid end) as Room from ({maxima}) d"
             ).format(maxima=maxima)
    oldest = "partition by d.PartnerNo order by d.OrderDate,d.Kind,d.OrderNo"
    placed = ("select d.*,IsNull(sum(d.Room) over ({o} rows between unbounded preceding and 1 preceding),0)"
              " as RoomBefore,sum(d.Room) over (partition by d.PartnerNo) as RoomAll,row_number() over"
              " (partition by d.PartnerNo order by d.OrderDate desc,d.Kind desc,d.OrderNo desc) as Newest"
              " from ({rooms}) d").format(o=oldest, rooms=rooms)
    return ("(select x.OrderNo,x.OrderDate,x.ParentOrderNo,x.{pt},x.Amount,x.ReturnAmount,"
            "x.Named+(case when x.Pool<=x.RoomBefore then 0 when x.Pool>=x.RoomBefore+x.Room then x.Room"
            " else x.Pool-x.RoomBefore end)+(case when x.Newest=1 and x.Pool>x.RoomAll then x.Pool-x.RoomAll"
            " else 0 end) as AccountPaymentAmount,x.ParentPaid as ParentOrderFinishAmount,"
            "cast(null as numeric(18,2)) as UnFinishAmount from ({placed}) x where x.Kind={kind}) a").format(
                pt=partner, placed=placed, kind=kind)


SALE_UNPAID_KINDS = [("SaleOrder", "SaleReturnOrder")]
PURCHASE_UNPAID_KINDS = [("PurchaseOrder", "PurchaseReturnOrder"),
                         ("PurchaseMaterialOrder", "PurchaseMaterialReturnOrder")]

BALANCE_FROM = (
    "(select cast('' as varchar(255)) as AssetCode,cast('' as nvarchar(3072)) as AssetName,"
    "cast(0 as int) as AssetRowNo,cast(0 as numeric(18,2)) as AssetBeginningAmount,"
    "cast(0 as numeric(18,2)) as AssetAmount,cast(0 as numeric(18,2)) as AssetEndingAmount,"
    "cast('' as varchar(255)) as DebtCode,cast('' as nvarchar(3072)) as DebtName,cast(0 as int) as DebtRowNo,"
    "cast(0 as numeric(18,2)) as DebtBeginningAmount,cast(0 as numeric(18,2)) as DebtAmount,"
    "cast(0 as numeric(18,2)) as DebtEndingAmount) a")


def with_stock_history(modules):
    """历史库存 adds up, per warehouse and SKU, what the audited orders dated up to the day
    searched moved: their quantities and the costs their rows kept of what they moved (the
    rule the stock records' values are kept by, stockcost.py), each in its order's direction.
    The report's condition goes where "%s" stands, on the movements before they are summed."""
    import stockcost
    parts = []
    for m in sorted(modules, key=lambda m: m.no):
        if m.mtype != "Order" or m.inventory == 0 or not m.detail or m.use != "Goods":
            continue
        p = m.prefix or ""
        sign = "+" if m.inventory > 0 else "-"
        parts.append(
            "select h.OrderDate,h.{w} as WarehouseNo,b.GoodsNo,b.ColorNo,b.SizeNo,{s}b.{q} as Quantity,"
            "{s}b.{c} as Amount from {t} h inner join {d} b on h.OrderNo=b.OrderNo where h.{a}=1".format(
                w=stockcost.warehouse_column(m), s=sign, q=stockcost.quantity_column(m), c=stockcost.cost_column(m),
                t=m.table, d=m.detail, a=p + "AuditFlag"))
    history = [m for m in modules if m.code == "frmReportHistoricalInventory"]
    for m in history:
        m.table = (
            "(select a.WarehouseNo,a.GoodsNo,a.ColorNo,a.SizeNo,u.SKU,"
            "cast(sum(a.Quantity) as numeric(18,3)) as Quantity,cast(sum(a.Amount) as numeric(18,2)) as Amount"
            " from (" + " union all ".join(parts) + ") a"
            " left join GoodsSKU u on a.GoodsNo=u.GoodsNo and a.ColorNo=u.ColorNo and a.SizeNo=u.SizeNo"
            " where %s group by a.WarehouseNo,a.GoodsNo,a.ColorNo,a.SizeNo,u.SKU) a")
    return modules


def report_modules():
    r = _report
    return [
        r(13051, "frmReportPurchasePlanOrder", "采购订单报表~Purchase order report"),
        r(13052, "frmReportPurchasePlanOrderUnfinished", "未完成的采购订单~Open purchase orders"),
        r(13053, "frmReportPurchaseOrder", "采购入库报表~Purchase receipt report"),
        r(13054, "frmReportPurchaseOrderPaymentUnfinished", "采购未付款~Unpaid purchase receipts",
          table=_unpaid_from("SupplierNo", "PayToSupplierOrder", PURCHASE_UNPAID_KINDS, 1),
          fields=_unpaid_fields("SupplierNo", "frmSupplier", "供应商~Supplier")),
        r(13055, "frmReportPurchaseQuantityDifference", "采购数量差异~Purchase quantity differences"),
        r(14051, "frmReportSalePlanOrder", "销售订单报表~Sales order report"),
        r(14052, "frmReportSalePlanOrderUnfinished", "未完成的销售订单~Open sales orders"),
        r(14053, "frmReportSaleOrder", "销售出库报表~Sales delivery report"),
        r(14054, "frmReportRetailOrder", "零售报表~Retail report"),
        r(14055, "frmReportSaleOrderPaymentUnfinished", "销售未收款~Unpaid sales deliveries",
          table=_unpaid_from("CustomerNo", "CustomerPayOrder", SALE_UNPAID_KINDS, 1),
          fields=_unpaid_fields("CustomerNo", "frmCustomer", "客户~Customer")),
        r(15051, "frmReportWarehouse", "出入库报表~Stock movements"),
        # Its statement is the stock's movements at cost (with_stock_history).
        r(15052, "frmReportHistoricalInventory", "历史库存~Stock on a past date", table=None,
          sql_row=True, fields=_alias([
              ref("WarehouseNo", "frmWarehouse", "仓库~Warehouse", search=True, group=True),
              _goods_columns(),
              code("SKU", "SKU~SKU", width=140, search=False),
              quantity("Quantity", "库存数量~Quantity in stock", sum=True, bold=True),
              money("Amount", "库存金额~Stock value", sum=True, finance=True),
              Field("OrderDate", "单据日期~Order date", "datetime", None, "DateBox", "<=", width=80,
                    search=True, visible=False, temp=True, edit=False),
          ])),
        r(15053, "frmReportInventoryChangeAndPurchaseSuggestion", "库存变动与采购建议~Stock and purchase suggestions",
          table=SUGGESTION_FROM.format(supplier="g.SupplierNo,"), fields=_suggestion_fields(True)),
        r(15054, "frmReportInventoryChangeAndAllocationSuggestion",
          "库存变动与调拨建议~Stock and transfer suggestions", table=SUGGESTION_FROM.format(supplier=""),
          fields=_suggestion_fields(False)),
        r(15055, "frmReportWarehouseProfit", "仓库利润~Warehouse profit", table=None, sql_row=True,
          fields=_alias([
              code("OrderYear", "年份~Year", width=48, group=True, search=True),
              code("OrderMonth", "月份~Month", width=40, group=True, search=True),
              code("OrderQuarter", "季度~Quarter", width=40, group=True),
              ref("WarehouseNo", "frmWarehouse", "仓库~Warehouse", search=True, group=True),
              _goods_columns(),
              quantity("OffQuantity", "出库数量~Quantity out", sum=True),
              money("OffAmount", "出库金额~Amount out", sum=True, finance=True),
              quantity("ToQuantity", "入库数量~Quantity in", sum=True),
              money("ToAmount", "入库金额~Amount in", sum=True, finance=True),
              money("ProfitAmount", "利润~Profit", sum=True, finance=True, bold=True),
          ])),
        r(15056, "frmReportAllocateOutOrder", "调拨报表~Transfer report"),
        r(15057, "frmReportOtherWarehouseOrder", "其他出入库报表~Other receipts and issues"),
        r(15058, "frmReportCheckInventoryOrder", "盘点报表~Stock count report"),
        r(15059, "frmReportCheckAllInventoryOrderUnfinished", "未完成的全盘单~Open full counts"),
        r(16051, "frmReportPurchaseMaterialPlanOrder", "物料采购订单报表~Material purchase order report"),
        r(16052, "frmReportPurchaseMaterialPlanOrderUnfinished", "未完成的物料采购订单~Open material purchase orders"),
        r(16053, "frmReportPurchaseMaterialOrder", "物料采购入库报表~Material receipt report"),
        r(16054, "frmReportPurchaseMaterialOrderPaymentUnfinished", "物料采购未付款~Unpaid material receipts",
          table=_unpaid_from("SupplierNo", "PayToSupplierOrder", PURCHASE_UNPAID_KINDS, 2),
          fields=_unpaid_fields("SupplierNo", "frmSupplier", "供应商~Supplier")),
        r(16055, "frmReportPurchaseMaterialQuantityDifference", "物料采购数量差异~Material quantity differences"),
        r(17051, "frmReportGoodsManufactureOrder", "生产单报表~Manufacture order report"),
        r(17052, "frmReportGoodsManufactureOrderUnfinished", "未完成的生产单~Open manufacture orders"),
        r(17053, "frmReportGoodsManufactureOrderMaterialUnfinished", "未领完的生产用料~Material still to issue"),
        r(17054, "frmReportGoodsOutsourcingManufactureOrderUnfinished", "未完成的委外加工单~Open outsourcing orders"),
        r(17055, "frmReportSelfMadeMaterialManufactureOrderUnfinished",
          "未完成的自制物料生产单~Open own-made material orders"),
        r(17056, "frmReportOutsourcingMaterialManufactureOrderUnfinished",
          "未完成的委外物料加工单~Open outsourced material orders"),
        r(17057, "frmReportGoodsManufactureOrderDay", "生产日报~Daily manufacture report"),
        r(17058, "frmMrpOperationResult", "物料需求计划结果~MRP result", table="MrpOperationResult", fields=[
            key("MrpOperationResultNo", "序号~No."),
            Field("OrderNoList", "生产单编号~Manufacture orders", "nvarchar(3072)", None, "Text", "**ABC**",
                  width=120),
            ref("MaterialNo", "frmMaterial", "物料~Material", search=True),
            lookup("MaterialCode", "frmMaterial", "MaterialNo", "物料编号~Material code"),
            quantity("ManuOrderMaterialQuantity", "生产用料数量~Material demand", sum=True),
            # What the orders planned by earlier runs still need: their stock is spoken for.
            quantity("PlannedOrderMaterialQuantity", "已计划生产单未领用料~Still needed by planned orders",
                     sum=True),
            quantity("InventoryQuantity", "库存数量~Quantity in stock"),
            quantity("WillToQuantity", "待入库的数量~Quantity to receive"),
            quantity("MinQuantityLimit", "库存数量下限~Minimum stock"),
            rate("WasteRate", "损耗率(%)~Waste rate (%)"),
            quantity("PurchasePlanQuantity", "计划采购数量~Quantity to buy", sum=True, bold=True),
            datetime("CalculateDate", "计算时间~Calculated at", edit=False, read_only=True),
            # The purchase plan an executed run put the row into: the result's detail opens it.
            integer("OrderNo", "物料采购计划单~Material purchase plan", dtype="bigint", visible=False,
                    search=False),
            integer("ModuleNo", "模块序号~Module no.", visible=False, search=False),
        ]),
        r(18051, "frmReportPaymentOrder", "收付款报表~Payments report"),
        r(18052, "frmReportInvoiceOrder", "发票报表~Invoice report"),
        r(18053, "frmReportAllOrder", "全部单据~All orders"),
        r(18054, "frmReportStatementOfFinancialPosition", "资产负债表~Statement of financial position",
          table=BALANCE_FROM, fields=_alias([
              code("AssetCode", "资产代码~Asset code", visible=False, search=False),
              text("AssetName", "资产~Assets", width=200, search=False),
              integer("AssetRowNo", "行次~Row", width=40),
              money("AssetBeginningAmount", "期初余额~Opening balance", finance=True),
              money("AssetAmount", "本期发生额~Change in period", finance=True),
              money("AssetEndingAmount", "期末余额~Closing balance", finance=True),
              code("DebtCode", "负债代码~Liability code", visible=False, search=False),
              text("DebtName", "负债和所有者权益~Liabilities and owners' equity", width=200, search=False),
              integer("DebtRowNo", "行次~Row", width=40),
              money("DebtBeginningAmount", "期初余额~Opening balance", finance=True),
              money("DebtAmount", "本期发生额~Change in period", finance=True),
              money("DebtEndingAmount", "期末余额~Closing balance", finance=True),
              # The period searched: a pair of date boxes only, no column of the layout.
              date("OrderDate", "单据日期~Order date", search=True, visible=False, temp=True, edit=False),
          ])),
        r(19051, "frmReportCustomerPurchaseQuantityDifference", "客户采购数量差异~Customer quantity differences"),
    ]



def map_modules():
    # The top-level maps' short names follow their names on the menu buttons
    # ("采购管理 (进货)"), so they say something of their own.
    def m(no, code_, name, **kw):
        return Module(no, code_, name, "Map", can_add=False, can_edit=False, can_delete=False, **kw)
    return [
        m(10000, "frmMapSystemNavigation", "系统导航~Navigation", rights=False),
        m(11000, "frmMapBaseData", "基础资料~Base data", short="档案~Records"),
        m(12000, "frmMapGoods", "商品资料~Goods", short="款式~Styles"),
        m(13000, "frmMapPurchase", "采购管理~Purchasing", short="进货~Buying"),
        m(13100, "frmMapPurchaseReport", "采购报表~Purchasing reports"),
        m(14000, "frmMapSale", "销售管理~Sales", short="出货~Selling"),
        m(14100, "frmMapSaleReport", "销售报表~Sales reports"),
        m(15000, "frmMapWarehouse", "仓库管理~Warehouse", short="库存~Stock"),
        m(15100, "frmMapWarehouseReport", "仓库报表~Warehouse reports"),
        m(16000, "frmMapMaterial", "物料管理~Materials", short="原料~Raw materials"),
        m(17000, "frmMapManufacture", "生产管理~Manufacturing", short="车间~Workshop"),
        m(18000, "frmMapFinance", "财务管理~Finance", short="账务~Accounts"),
        m(19000, "frmMapSupplyChainManagement", "供应链管理~Supply chain", short="伙伴~Partners"),
        m(20000, "frmMapSystemSetting", "系统设置~Settings", short="管理员~Admin"),
    ]


def other_modules():
    def o(no, code_, name, **kw):
        kw.setdefault("can_add", False)
        kw.setdefault("can_edit", False)
        kw.setdefault("can_delete", False)
        return Module(no, code_, name, "Other", **kw)
    return [
        Module(12018, "frmGoodsSKUImage", "商品SKU图片~Goods SKU pictures", "Other", table="GoodsSKUImage", fields=[
            ref("GoodsNo", "frmGoods", "商品~Goods", key_use="PrimaryKey", required=True, search=True),
            ref("ColorNo", "frmColor", "颜色~Colour", key_use="PrimaryKey", required=True),
            Field("SKUImage", "图片~Picture", "image", None, "Image", None, width=64, file_type="png,jpg,bmp"),
        ], can_add=True, can_edit=True, can_delete=True),
        o(17060, "frmMrpOperation", "物料需求计划~Material requirements planning"),
        o(17061, "frmMrpOperationHelp", "物料需求计划说明~How MRP calculates", visible=False),
        o(18060, "frmOcrInvoice", "发票识别~Invoice recognition"),
        o(18061, "frmCheckInvoice", "查验发票~Invoice verification"),
        Module(20001, "frmEmployeeModuleRight", "员工模块权限~Module rights", "BaseData",
               table="EmployeeModuleRight", fields=[
                   ref("EmployeeNo", "frmEmployee", "员工~Employee", key_use="PrimaryKey", required=True,
                       search=True),
                   ref("ModuleNo", "frmModule", "模块~Module", key_use="PrimaryKey", required=True, search=True,
                       width=160),
                   flag("EnabledFlag", "启用~Enabled"),
               ], can_add=False, can_delete=False, can_import=False),
        Module(20002, "frmEmployeeModuleOperationRight", "员工操作权限~Operation rights", "Other",
               table="EmployeeModuleOperationRight", fields=[
                   ref("EmployeeNo", "frmEmployee", "员工~Employee", key_use="PrimaryKey", required=True,
                       search=True),
                   ref("ModuleNo", "frmModule", "模块~Module", key_use="PrimaryKey", required=True, width=160),
                   ref("OperationNo", "frmOperation", "操作~Operation", key_use="PrimaryKey", required=True),
                   flag("EnabledFlag", "启用~Enabled"),
                   Field("Remark", "备注~Remark", "nvarchar(3072)", None, "Text", "**ABC**", width=120,
                         visible=False),
               ], can_edit=True),
        Module(20003, "frmUserModule", "自定义模块名称~Own module names", "BaseData", table="UserModule", fields=[
            ref("ModuleNo", "frmModule", "模块~Module", key_use="PrimaryKey", required=True, search=True,
                width=160, edit=False),
            text("UserModuleName", "自定义名称~Own name", use="PrimaryName", width=160),
        ]),
        Module(20004, "frmUserModuleField", "自定义字段标题~Own field captions", "BaseData",
               table="UserModuleField", fields=[
                   ref("ModuleNo", "frmModule", "模块~Module", key_use="PrimaryKey", required=True, search=True,
                       width=160, edit=False),
                   key("TableNo", "表序号~Table no.", visible=True),
                   Field("FieldName", "字段名~Field name", "varchar(255)", "PrimaryKey", "Text", "**ABC**",
                         width=120, search=True, edit=False, read_only=True),
                   text("UserFieldCaption", "自定义标题~Own caption", use="PrimaryName", width=160),
               ]),
        Module(20005, "frmUserLanguage", "自定义翻译~Own translations", "BaseData", table="UserLanguage", fields=[
            Field("Chinese", "中文~Chinese", "nvarchar(3072)", "PrimaryKey", "Text", "**ABC**", width=240,
                  search=True, required=True),
            text("English", "英文~English", width=240),
        ]),
        Module(20006, "frmSystemParameter", "系统参数~System parameters", "BaseData", table="SystemParameter",
               fields=[
                   text("SystemParameterValue", "参数值~Value", width=160, required=True),
               ], can_add=False, can_delete=False, can_import=False),
        o(20007, "frmEmployeeLogin", "员工登陆~Employee log-in", visible=False, rights=False),
        o(20008, "frmOcrImageText", "图片文字识别~Text recognition"),
        o(20009, "frmOcrBusinessCard", "名片识别~Business card recognition"),
        o(20010, "frmSimpleFTP", "文件上传~File upload", visible=False),
        o(20011, "frmTest", "测试~Test bench", visible=False),
    ]

