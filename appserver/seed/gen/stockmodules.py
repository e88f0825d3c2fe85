"""Stock, material and bill-of-materials base data.

"frmInventory" and "frmMaterialInventory" get their warehouse, item, quantity and stock
limit columns from the client's standard fields; the material views, the bills of
materials and the process lists likewise, so those modules list no field rows of their own.
"""
from model import Module, Field, text, code, integer, money, quantity, rate, flag, date, key, ref, lookup


def stock_modules():
    # Numbered before every order module: an order that moves stock shows the stock module's
    # quantity, and the client reads it from the stock module's fields, made before the order's.
    stock = dict(can_add=False, can_edit=False, can_delete=False, can_import=False)
    return [
        Module(12020, "frmInventory", "库存~Stock", "BaseData", table="Inventory", use="Goods",
               **stock),
        Module(12021, "frmInventoryProductionDate", "库存生产日期~Stock by production date", "BaseData",
               table="InventoryProductionDate", fields=[
                   key("InventoryProductionDateNo", "序号~No."),
                   ref("WarehouseNo", "frmWarehouse", "仓库~Warehouse", search=True, group=True),
                   ref("GoodsNo", "frmGoods", "商品~Goods", search=True, group=True),
                   ref("ColorNo", "frmColor", "颜色~Colour", width=64),
                   ref("SizeNo", "frmSize", "尺码~Size", width=56),
                   date("ProductionDate", "生产日期~Production date", search=True),
                   date("ExpirationDate", "到期日期~Expiry date", search=True),
                   quantity("Quantity", "库存数量~Quantity in stock", use="InventoryQuantity", sum=True,
                            bold=True),
                   Field("ShelfLifeRemainingDays", "剩余保质天数~Shelf-life days left", "int", None, None, None,
                         width=64, temp=True, read_only=True, edit=False),
               ], **stock),
        Module(12022, "frmInventoryStorageLocation", "库位库存~Stock by location", "BaseData",
               table="InventoryStorageLocation", fields=[
                   key("InventoryStorageLocationNo", "序号~No."),
                   ref("WarehouseNo", "frmWarehouse", "仓库~Warehouse", search=True, group=True),
                   code("StorageLocationCode", "库位编号~Location code", width=80, group=True),
                   ref("GoodsNo", "frmGoods", "商品~Goods", search=True),
                   ref("ColorNo", "frmColor", "颜色~Colour", width=64),
                   ref("SizeNo", "frmSize", "尺码~Size", width=56),
                   date("ProductionDate", "生产日期~Production date"),
                   code("UniqueCode", "唯一码~Unique code", width=120),
                   quantity("Quantity", "库存数量~Quantity in stock", use="InventoryQuantity", sum=True,
                            bold=True),
               ], **stock),
    ]


def material_modules():
    return [
        Module(16001, "frmMaterialType", "物料类别~Material categories", "BaseData", table="MaterialType",
               parent="frmMaterialType", fields=[
                   ref("ParentNo", "frmMaterialType", "上级类别~Parent category", name="ParentName",
                       ori="MaterialTypeName"),
               ]),
        Module(16002, "frmMaterial", "物料~Materials", "BaseData", table="Material", parent="frmMaterialType",
               use="Material", fields=[
                   ref("MaterialTypeNo", "frmMaterialType", "物料类别~Material category", search=True,
                       group=True),
                   lookup("MaterialTypeCode", "frmMaterialType", "MaterialTypeNo", "物料类别编号~Category code",
                          visible=False),
                   ref("MaterialSourceTypeNo", "frmMaterialSourceType", "物料来源~Material source",
                       required=True, search=True, width=72),
                   ref("SupplierNo", "frmSupplier", "默认供应商~Usual supplier", width=140),
                   ref("BrandNo", "frmBrand", "品牌~Brand"),
                   ref("UnitNo", "frmUnit", "单位~Unit", width=48),
                   text("Specification", "规格~Specification", width=100),
                   money("Price", "单价~Unit price", finance=True),
                   rate("WasteRate", "损耗率(%)~Waste rate (%)"),
                   quantity("MinQuantityLimit", "库存数量下限~Minimum stock"),
                   quantity("MaxQuantityLimit", "库存数量上限~Maximum stock"),
                   integer("PurchaseLeadDays", "采购周期(天)~Purchase lead time (days)", width=72),
               ]),
        Module(16003, "frmPurchasedMaterial", "外购物料~Bought materials", "BaseData", table="Material", sql_row=False,
               use="PurchasedMaterial"),
        Module(16004, "frmSelfMadeMaterial", "自制物料~Own-made materials", "BaseData", table="Material", sql_row=False,
               use="SelfMadeMaterial"),
        Module(16005, "frmOutsourcingMaterial", "委外物料~Outsourced materials", "BaseData", table="Material", sql_row=False,
               use="OutsourcingMaterial"),
        Module(16006, "frmMaterialWarehouse", "物料仓库~Material warehouses", "BaseData",
               table="MaterialWarehouse", fields=[
                   ref("WarehouseTypeNo", "frmWarehouseType", "仓库类型~Warehouse type", required=True),
                   flag("IsScrapWarehouse", "次品仓~Scrap warehouse"),
                   text("Address", "地址~Address", width=200, search=False),
               ]),
        Module(16007, "frmMaterialInventory", "物料库存~Material stock", "BaseData", table="MaterialInventory",
               use="Material", can_add=False, can_edit=False, can_delete=False, can_import=False),
        Module(16008, "frmSupplierMaterialMapping", "供应商物料对照~Supplier material mapping", "BaseData",
               table="SupplierMaterialMapping", fields=[
                   ref("SupplierNo", "frmSupplier", "供应商~Supplier", key_use="PrimaryKey", required=True,
                       search=True),
                   ref("MaterialNo", "frmMaterial", "物料~Material", key_use="PrimaryKey", required=True,
                       search=True),
                   code("ForeignMaterialCode", "供应商物料编号~Supplier's material code", width=100, use="PrimaryCode"),
                   text("ForeignMaterialName", "供应商物料名称~Supplier's material name", width=120, use="PrimaryName"),
               ]),
        Module(16009, "frmManufactureProcess", "生产工序~Manufacture processes", "BaseData",
               table="ManufactureProcess", fields=[
                   money("ProcessPrice", "工序单价~Process price", finance=True),
                   ref("ProcessTimeUnitNo", "frmTimeUnit", "时间单位~Time unit", name="ProcessTimeUnitName",
                       ori="TimeUnitName", width=56),
                   Field("ProcessTimeDuration", "工序时长~Process duration", "numeric(18,2)", None, "Text", None,
                         width=64),
               ]),
        Module(16010, "frmGoodsComponent", "商品物料清单~Goods bills of materials", "BaseData",
               table="GoodsComponent"),
        Module(16011, "frmSelfMadeMaterialComponent", "自制物料清单~Own-made material bills of materials",
               "BaseData", table="SelfMadeMaterialComponent"),
        Module(16012, "frmOutsourcingMaterialComponent", "委外物料清单~Outsourced material bills of materials",
               "BaseData", table="OutsourcingMaterialComponent"),
        Module(16013, "frmGoodsManufactureProcess", "商品生产工序~Goods manufacture processes", "BaseData",
               table="GoodsManufactureProcess"),
        Module(16014, "frmSelfMadeMaterialManufactureProcess", "自制物料工序~Own-made material processes",
               "BaseData", table="SelfMadeMaterialManufactureProcess"),
        Module(16015, "frmOutsourcingMaterialManufactureProcess", "委外物料工序~Outsourced material processes",
               "BaseData", table="OutsourcingMaterialManufactureProcess"),
    ]

