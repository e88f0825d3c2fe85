/*
 * Adds order modules to an already bootstrapped metadata set and then builds its reports and
 * select statements again. `addOrder` creates one order module with table 1 as the header and
 * table 2 as the detail, registers a select entry for each with its table name, and turns every
 * `TFieldOutline` into a module field with its display, search, group and sum flags.
 * `addSpecialReportChains` finds the bootstrapped base-data modules by code, adds the orders with
 * their parent, sub-module, return and report links, marks the material quantity fields, adds the
 * report modules and only then runs the builders. `TSpecialReportSuite` does all of this once per
 * suite into one static set that every test of the suite shares.
 */
#pragma once
// The order chains behind the special reports, added by hand to the metadata test account
// set after its bootstrap: a material purchase plan with the supplier's sale order and the
// purchase order against it (quantity differences, unfinished plans), and a sale plan with
// its manufacture orders, their finish, QC and process orders and the plan's delivery with
// its return (manufacture statistics, the manufacture day report). Their tables are
// registered too, so the select passes compose their statements and SQLite can run them.
// Table names are short on purpose: the aggregate columns are named after them.
#include "metadata/core/moduleselectsql.h"
#include "metadata/core/reportmodules.h"
#include "tests/metadata/metadatafixture.h"

#include <gtest/gtest.h>

namespace SpecialReportFixture {

using namespace MetadataFixture;

// Module numbers of the added chains, used both as module numbers and as link targets. A module
// may point at one that is added later: `SupplierSale` names `UnfinishedReport`, and `SalePlan`
// names `Delivery`, before either exists.
enum : int32_t {
    MaterialPlan = 50001, // frmPurchaseMaterialPlanOrder (P of the quantity difference)
    SupplierSale = 50002, // frmSupplierSaleMaterialOrder (C), names the unfinished-plan report
    MaterialPurchase = 50003, // frmPurchaseMaterialOrder (A)
    UnfinishedReport = 50010,
    DifferenceReport = 50011,
    HistoricalReport = 50020,
    SalePlan = 50030,       // frmSalePlanOrder
    Manufacture = 50031,    // frmGoodsManufactureOrder (G, O)
    ManufactureFinish = 50032, // G's primary sub-module (V)
    QCUnqualified = 50033,  // frmGoodsManufactureOrderQCUnQualified (U), a child of V
    Delivery = 50034,       // the sale plan's primary sub-module (W)
    DeliveryReturn = 50035, // W's return module (X)
    QCQualified = 50036,    // frmGoodsManufactureOrderQCQualified (Q of the day report)
    Process = 50037,        // frmGoodsManufactureOrderProcess
    ManufactureReport = 50038,
    SalePlanReport = 50039,
    DayReport = 50040,
};

// One field to add. `type` becomes the data type code, and a type starting "numeric(18" makes the
// field summable. A `refModule` above 0 makes it a reference field joined on `key`, which may be
// one field or a comma-separated list.
struct TFieldOutline {
    const char *name;
    const char *type;   // FieldDataTypeCode
    int32_t refModule;  // a reference field when above 0
    const char *key;    // KeyFieldName
    bool reportVisible = true;
};

// `setup` runs last inside the module set-up, so it can override the defaults set before it, such
// as the use type, detail key or quantity field.
inline void addOrder(TModuleMetadata &md, int32_t no, const char *code, const char *table,
                     std::initializer_list<TFieldOutline> header, std::initializer_list<TFieldOutline> detail,
                     const std::function<void(TModuleClass &)> &setup)
{
    addModule(md, no, QString::fromLatin1(code), QStringLiteral("Order"), [&](TModuleClass &m) {
        m.ModuleUseTypeCode = QStringLiteral("Goods");
        m.TableName = QString::fromLatin1(table);
        m.DetailTableName = m.TableName + QStringLiteral("Detail");
        m.AuditFlagField = QStringLiteral("AuditFlag");
        m.QuantityField = QStringLiteral("Quantity");
        m.DetailUseKeyField = QStringLiteral("GoodsNo,ColorNo,SizeNo");
        setup(m);
    });
    // The module is read back after `addModule` to get the table names `setup` may have changed;
    // this assumes `addModule` registered number `no`.
    const TModuleClass &m = *md.Modules.GetModuleByNo(no);
    // Statement 1 is given the header table and statement 2 the detail table; for "MatPlan" these
    // are "MatPlan" and "MatPlanDetail".
    md.SQLs.RegisterModuleSQL(no, 1)->TableName = m.TableName;
    md.SQLs.RegisterModuleSQL(no, 2)->TableName = m.DetailTableName;
    // Every field gets its own name as caption and is visible, searchable and groupable. `SumFlag`
    // follows the type: "numeric(18,3)" and "numeric(18,2)" are summed, while "numeric(4,2)"
    // (`AvgTimelyFinishRate`) is not.
    auto add = [&](int32_t tableNo, const TFieldOutline &s) {
        TModuleFieldClass *f = addFields(md, no, tableNo, {QString::fromLatin1(s.name)});
        f->FieldCaption = f->FieldName;
        f->FieldDataTypeCode = QString::fromLatin1(s.type);
        f->VisibleFlag = true;
        f->ReportVisibleFlag = s.reportVisible;
        f->SearchFlag = true;
        f->GroupByFlag = true;
        f->SumFlag = f->FieldDataTypeCode.startsWith(u"numeric(18");
        // A reference keeps `RefModuleNo` and `KeyFieldName` even when the referenced module is
        // not found; `OriFieldName` is copied from that module's name field only for a found
        // module and a single-field key. `SupplierName` gets it, while `SKU` with
        // "GoodsNo,ColorNo,SizeNo" does not.
        if (s.refModule > 0) {
            const TModuleClass *ref = md.Modules.GetModuleByNo(s.refModule);
            f->RefModuleNo = s.refModule;
            f->KeyFieldName = QString::fromLatin1(s.key);
            if (ref && !f->KeyFieldName.contains(u','))
                f->OriFieldName = ref->PrimaryNameField;
        }
    };
    // Header fields go to table 1, and each header list carries its own `OrderNo`.
    for (const TFieldOutline &s : header)
        add(1, s);
    // The detail's link to its header, kept out of the reports.
    add(2, {"OrderNo", "int", 0, "", false});
    // The detail lists leave out `OrderNo` because the line above already adds it to table 2.
    for (const TFieldOutline &s : detail)
        add(2, s);
}

// Appends the chains and the report modules to a bootstrapped account set, then builds the
// reports and the select statements again (what was built before stays as it was).
inline void addSpecialReportChains(TModuleMetadata &md)
{
    // These lookups need the bootstrapped base-data modules, so this function must run after
    // `BuildModuleMetadataFromTables`.
    const int32_t supplier = md.Modules.GetModuleNoByCode(QStringLiteral("frmSupplier"));
    const int32_t warehouse = md.Modules.GetModuleNoByCode(QStringLiteral("frmWarehouse"));
    const int32_t material = md.Modules.GetModuleNoByCode(QStringLiteral("frmMaterial"));
    const int32_t customer = md.Modules.GetModuleNoByCode(QStringLiteral("frmCustomer"));
    const int32_t goods = md.Modules.GetModuleNoByCode(QStringLiteral("frmGoods"));
    const int32_t color = md.Modules.GetModuleNoByCode(QStringLiteral("frmColor"));
    const int32_t size = md.Modules.GetModuleNoByCode(QStringLiteral("frmSize"));
    const int32_t sku = md.Modules.GetModuleNoByCode(QStringLiteral("frmGoodsSKU"));
    const int32_t process = md.Modules.GetModuleNoByCode(QStringLiteral("frmManufactureProcess"));

    // The material purchase plan and the two orders whose quantities are set against it.
    addOrder(md, MaterialPlan, "frmPurchaseMaterialPlanOrder", "MatPlan",
             {{"OrderNo", "int", 0, ""},
              {"OrderDate", "datetime", 0, ""},
              {"SupplierNo", "int", 0, ""},
              {"SupplierName", "nvarchar(3072)", supplier, "SupplierNo"},
              {"WarehouseNo", "int", 0, ""},
              {"WarehouseName", "nvarchar(3072)", warehouse, "WarehouseNo"},
              {"AuditFlag", "bit", 0, ""},
              {"AbandonFlag", "bit", 0, ""},
              {"PlanFinishDate", "datetime", 0, "", false},
              {"Remark", "nvarchar(3072)", 0, ""}},
             {{"MaterialNo", "int", 0, ""},
              {"MaterialName", "nvarchar(3072)", material, "MaterialNo"},
              {"Quantity", "numeric(18,3)", 0, ""},
              {"QuantityFinishFlag", "bit", 0, ""}},
             [](TModuleClass &m) {
                 // Material orders replace the goods defaults: the use type becomes "Material" and
                 // detail rows are keyed by `MaterialNo` instead of the goods, colour and size
                 // triple.
                 m.ModuleUseTypeCode = QStringLiteral("Material");
                 m.DetailUseKeyField = QStringLiteral("MaterialNo");
                 m.SupplierNoField = QStringLiteral("SupplierNo");
                 m.WarehouseNoField = QStringLiteral("WarehouseNo");
                 m.PlanFinishDateField = QStringLiteral("PlanFinishDate");
                 m.QuantityAbandonFinishFlagField = QStringLiteral("AbandonFlag");
                 m.DetailQuantityFinishFlagField = QStringLiteral("QuantityFinishFlag");
             });
    addOrder(md, SupplierSale, "frmSupplierSaleMaterialOrder", "SupMatSale",
             {{"OrderNo", "int", 0, ""}, {"PlanOrderNo", "int", 0, ""}, {"AuditFlag", "bit", 0, ""}},
             {{"MaterialNo", "int", 0, ""}, {"Quantity", "numeric(18,3)", 0, ""}}, [](TModuleClass &m) {
                 m.ModuleUseTypeCode = QStringLiteral("Material");
                 m.DetailUseKeyField = QStringLiteral("MaterialNo");
                 // Linked to the plan through the header's `PlanOrderNo`; this order also names
                 // the unfinished-plan report.
                 m.ParentModuleNo = MaterialPlan;
                 m.ParentOrderNoField = QStringLiteral("PlanOrderNo");
                 m.UnfinishedParentReportModuleNo = UnfinishedReport;
             });
    // Its quantity field is not named "Quantity": the sub-select renames it.
    addOrder(md, MaterialPurchase, "frmPurchaseMaterialOrder", "MatPurchase",
             {{"OrderNo", "int", 0, ""}, {"PlanOrderNo", "int", 0, ""}, {"AuditFlag", "bit", 0, ""}},
             {{"MaterialNo", "int", 0, ""}, {"PurchaseQuantity", "numeric(18,3)", 0, ""}}, [](TModuleClass &m) {
                 m.ModuleUseTypeCode = QStringLiteral("Material");
                 m.DetailUseKeyField = QStringLiteral("MaterialNo");
                 m.ParentModuleNo = MaterialPlan;
                 m.ParentOrderNoField = QStringLiteral("PlanOrderNo");
                 // This detail has no "Quantity" field, so the module's quantity field is pointed
                 // at `PurchaseQuantity`.
                 m.QuantityField = QStringLiteral("PurchaseQuantity");
             });
    // Marks the detail quantity field of the three material orders with use type 9 and code
    // "Quantity". Each order has only one of the two names, and the null check skips the other.
    for (int32_t no : {MaterialPlan, SupplierSale, MaterialPurchase}) {
        for (const char *name : {"Quantity", "PurchaseQuantity"}) {
            if (TModuleFieldClass *f = md.Fields.GetModuleField(no, 2, QString::fromLatin1(name))) {
                f->FieldUseTypeNo = 9;
                f->FieldUseTypeCode = QStringLiteral("Quantity");
            }
        }
    }

    // The sale plan and what is made and delivered for it.
    addOrder(md, SalePlan, "frmSalePlanOrder", "SalePlan",
             {{"OrderNo", "int", 0, ""},
              {"OrderDate", "datetime", 0, ""},
              {"CustomerNo", "int", 0, ""},
              {"CustomerName", "nvarchar(3072)", customer, "CustomerNo"},
              {"PlanFinishDate", "datetime", 0, ""},
              {"AuditFlag", "bit", 0, ""}},
             {{"GoodsNo", "int", 0, ""}, {"ColorNo", "int", 0, ""}, {"SizeNo", "int", 0, ""},
              {"Quantity", "numeric(18,3)", 0, ""}},
             [](TModuleClass &m) {
                 // The sale plan points at its report and at its primary sub-module `Delivery`,
                 // which is added further down.
                 m.CustomerNoField = QStringLiteral("CustomerNo");
                 m.PlanFinishDateField = QStringLiteral("PlanFinishDate");
                 m.ReportModuleNo = SalePlanReport;
                 m.PrimarySubModuleNo = Delivery;
             });
    addOrder(md, Manufacture, "frmGoodsManufactureOrder", "Manu",
             {{"OrderNo", "int", 0, ""},
              {"OrderDate", "datetime", 0, ""},
              {"SalePlanOrderNo", "int", 0, ""},
              {"PlanFinishDate", "datetime", 0, ""},
              {"AvgTimelyFinishRate", "numeric(4,2)", 0, ""},
              {"AuditFlag", "bit", 0, ""}},
             {{"GoodsNo", "int", 0, ""}, {"ColorNo", "int", 0, ""}, {"SizeNo", "int", 0, ""},
              {"Quantity", "numeric(18,3)", 0, ""}, {"QuantityFinishFlag", "bit", 0, ""}},
             [](TModuleClass &m) {
                 // Manufacture orders hang under the sale plan through `SalePlanOrderNo`, and
                 // `ManufactureFinish` is their primary sub-module.
                 m.ParentModuleNo = SalePlan;
                 m.ParentOrderNoField = QStringLiteral("SalePlanOrderNo");
                 m.PlanFinishDateField = QStringLiteral("PlanFinishDate");
                 m.DetailQuantityFinishFlagField = QStringLiteral("QuantityFinishFlag");
                 m.AvgTimelyFinishQuantityRateField = QStringLiteral("AvgTimelyFinishRate");
                 m.PrimarySubModuleNo = ManufactureFinish;
                 m.ReportModuleNo = ManufactureReport;
             });
    addOrder(md, ManufactureFinish, "frmGoodsManufactureOrderFinish", "ManuFinish",
             {{"OrderNo", "int", 0, ""}, {"OrderDate", "datetime", 0, ""}, {"ManufactureOrderNo", "int", 0, ""},
              {"AuditFlag", "bit", 0, ""}},
             {{"GoodsNo", "int", 0, ""}, {"ColorNo", "int", 0, ""}, {"SizeNo", "int", 0, ""},
              {"Quantity", "numeric(18,3)", 0, ""}},
             [](TModuleClass &m) {
                 // Each remaining link names the parent module and the header field that holds the
                 // parent's order number: finish to manufacture, QC to finish, delivery to plan,
                 // and return to delivery.
                 m.ParentModuleNo = Manufacture;
                 m.ParentOrderNoField = QStringLiteral("ManufactureOrderNo");
             });
    addOrder(md, QCUnqualified, "frmGoodsManufactureOrderQCUnQualified", "ManuQCUnq",
             {{"OrderNo", "int", 0, ""}, {"FinishOrderNo", "int", 0, ""}, {"AuditFlag", "bit", 0, ""}},
             {{"GoodsNo", "int", 0, ""}, {"ColorNo", "int", 0, ""}, {"SizeNo", "int", 0, ""},
              {"Quantity", "numeric(18,3)", 0, ""}},
             [](TModuleClass &m) {
                 m.ParentModuleNo = ManufactureFinish;
                 m.ParentOrderNoField = QStringLiteral("FinishOrderNo");
             });
    addOrder(md, Delivery, "frmSalePlanDeliveryOrder", "Delivery",
             {{"OrderNo", "int", 0, ""}, {"OrderDate", "datetime", 0, ""}, {"SalePlanOrderNo", "int", 0, ""},
              {"AuditFlag", "bit", 0, ""}},
             {{"GoodsNo", "int", 0, ""}, {"ColorNo", "int", 0, ""}, {"SizeNo", "int", 0, ""},
              {"Quantity", "numeric(18,3)", 0, ""}},
             [](TModuleClass &m) {
                 m.ParentModuleNo = SalePlan;
                 m.ParentOrderNoField = QStringLiteral("SalePlanOrderNo");
                 // `Delivery` names `DeliveryReturn` as its return module, and the return links
                 // back to it through `DeliveryOrderNo`.
                 m.ReturnModuleNo = DeliveryReturn;
             });
    addOrder(md, DeliveryReturn, "frmSalePlanDeliveryReturnOrder", "DeliveryReturn",
             {{"OrderNo", "int", 0, ""}, {"DeliveryOrderNo", "int", 0, ""}, {"AuditFlag", "bit", 0, ""}},
             {{"GoodsNo", "int", 0, ""}, {"ColorNo", "int", 0, ""}, {"SizeNo", "int", 0, ""},
              {"Quantity", "numeric(18,3)", 0, ""}},
             [](TModuleClass &m) {
                 m.ParentModuleNo = Delivery;
                 m.ParentOrderNoField = QStringLiteral("DeliveryOrderNo");
             });
    // The only detail with reference fields: goods, colour and size names each join on one key
    // field, `SizeName` is hidden from reports, and `SKU` joins on all three.
    addOrder(md, QCQualified, "frmGoodsManufactureOrderQCQualified", "ManuQCQ",
             {{"OrderNo", "int", 0, ""}, {"OrderDate", "datetime", 0, ""}, {"ManufactureOrderNo", "int", 0, ""},
              {"AuditFlag", "bit", 0, ""}},
             {{"GoodsNo", "int", 0, ""},
              {"ColorNo", "int", 0, ""},
              {"SizeNo", "int", 0, ""},
              {"GoodsName", "nvarchar(3072)", goods, "GoodsNo"},
              {"ColorName", "nvarchar(3072)", color, "ColorNo"},
              {"SizeName", "nvarchar(3072)", size, "SizeNo", false},
              {"SKU", "nvarchar(3072)", sku, "GoodsNo,ColorNo,SizeNo"},
              {"Quantity", "numeric(18,3)", 0, ""},
              {"Price", "numeric(18,2)", 0, ""},
              {"DetailRemark", "nvarchar(3072)", 0, ""}},
             [goods](TModuleClass &m) {
                 m.ParentModuleNo = Manufacture;
                 m.ParentOrderNoField = QStringLiteral("ManufactureOrderNo");
                 m.DetailRemarkField = QStringLiteral("DetailRemark");
                 // `goods` is captured by value in the lambda so that the detail can name the
                 // goods module it uses.
                 m.DetailUseModuleNo = goods;
             });
    addOrder(md, Process, "frmGoodsManufactureOrderProcess", "ManuProcess",
             {{"OrderNo", "int", 0, ""},
              {"ManufactureOrderNo", "int", 0, ""},
              {"PlanFinishDate", "datetime", 0, ""},
              {"CurrentProcessNo", "int", 0, ""},
              {"CurrentProcessName", "nvarchar(3072)", process, "CurrentProcessNo"},
              {"AvgTimelyFinishRate", "numeric(4,2)", 0, ""},
              {"AuditFlag", "bit", 0, ""}},
             {{"ProcessNo", "int", 0, ""},
              {"Quantity", "numeric(18,3)", 0, ""},
              {"FinishQuantity", "numeric(18,3)", 0, ""},
              {"UnFinishQuantity", "numeric(18,3)", 0, ""}},
             [](TModuleClass &m) {
                 m.ParentModuleNo = Manufacture;
                 m.ParentOrderNoField = QStringLiteral("ManufactureOrderNo");
                 // Process details are keyed by the process number, not by goods, colour and size.
                 m.DetailUseKeyField = QStringLiteral("ProcessNo");
                 m.PlanFinishDateField = QStringLiteral("PlanFinishDate");
                 m.ManufactureCurrentProcessNoField = QStringLiteral("CurrentProcessNo");
                 m.FinishQuantityField = QStringLiteral("FinishQuantity");
                 m.UnFinishQuantityField = QStringLiteral("UnFinishQuantity");
                 m.AvgTimelyFinishQuantityRateField = QStringLiteral("AvgTimelyFinishRate");
             });

    // Report modules are added without tables or fields; the orders above already refer to some of
    // their numbers.
    for (const auto &[no, code] : {std::pair{UnfinishedReport, "frmReportUnfinishedPurchaseMaterialPlanOrder"},
                                   std::pair{DifferenceReport, "frmReportPurchaseMaterialQuantityDifference"},
                                   std::pair{HistoricalReport, "frmReportHistoricalInventory"},
                                   std::pair{ManufactureReport, "frmReportGoodsManufactureOrder"},
                                   std::pair{SalePlanReport, "frmReportSalePlanOrder"},
                                   std::pair{DayReport, "frmReportGoodsManufactureOrderDay"}})
        addModule(md, no, QString::fromLatin1(code), QStringLiteral("Report"));
    // The historical inventory's entry comes from "frmModuleSQL", without a table name.
    md.SQLs.RegisterModuleSQL(HistoricalReport, 1);

    // The builders run once, after every chain and report is in place, so each link target exists;
    // the select statements are built once with `false` and once with `true`.
    BuildReportModules(md);
    BuildModuleSelectSQL(md, false);
    BuildModuleSelectSQL(md, true);
}

} // namespace SpecialReportFixture

// A suite over the test account set with the special-report chains, built once per suite.
class TSpecialReportSuite : public ::testing::Test {
protected:
    // gtest calls this once before the suite's first test. The set lives on the heap in a static
    // that all tests share, so a test that changes it affects the tests run after it.
    static void SetUpTestSuite()
    {
        md = new TModuleMetadata;
        BuildModuleMetadataFromTables(*md, MetadataFixture::fixtureTable);
        SpecialReportFixture::addSpecialReportChains(*md);
    }
    static void TearDownTestSuite()
    {
        // Freed once after the suite's last test and reset to null, so a later suite starts from
        // an empty pointer.
        delete md;
        md = nullptr;
    }
    inline static TModuleMetadata *md = nullptr;
};
