/*
 * Pins the report modules that the metadata builder produces, as golden files, literal texts and
 * field lists. The first test builds the whole test account set from the fixture tables and
 * compares each report's field lines and statements with a text file; expectGolden reads that file
 * or, when an environment variable is set, rewrites it. SpecialReportsTest reads the reports built
 * by TSpecialReportSuite through fieldLines and entry, and compares them with texts composed here
 * from small helpers for joins and differences. ReportRulesTest builds a sale order, its finish
 * sub-module and a transfer order by hand to check field order, the shared report's FROM text,
 * rebuild behaviour and union parts.
 */
#include "metadata/core/fieldtemplates.h"
#include "metadata/core/metadatabuilder.h"
#include "metadata/core/reportmodules.h"
#include "metadata/core/specialreportmodules.h"
#include "metadata/core/sqlfragments.h"
#include "tests/metadata/metadatafixture.h"
#include "tests/metadata/specialreportfixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QMap>

using namespace MetadataFixture;
using namespace Qt::StringLiterals;

namespace {

// For name frmReportSaleOrder the path is the fixture folder followed by
// ../reports/frmReportSaleOrder.txt.
QString goldenPath(const QString &name)
{
    return fixtureFolder() + QStringLiteral("../reports/") + name + QStringLiteral(".txt");
}

// TESMORA_UPDATE_GOLDEN=1 rewrites the file instead of comparing (review before keeping).
void expectGolden(const QString &name, const QString &text)
{
    const QString path = goldenPath(name);
    // In update mode the folder is created, the text written as UTF-8 and the function returns
    // before any comparison, so the test cannot fail on content in that mode.
    if (qEnvironmentVariableIsSet("TESMORA_UPDATE_GOLDEN")) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8());
        return;
    }
    // A missing file fails with its path. Otherwise both texts are compared as std::string so a
    // failure prints them in full, labelled with the report name.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << "missing golden file " << path.toStdString();
    EXPECT_EQ(text.toStdString(), QString::fromUtf8(f.readAll()).toStdString()) << name.toStdString();
}

// The report's fields (name, alias, reference or expression, source) and its statements.
QString reportText(const TModuleMetadata &md, const QString &code)
{
    const TModuleClass *r = md.Modules.GetModuleByCode(code);
    QString out;
    // One line per field of table 1 in TableFields order, with reference and source modules shown
    // by code, so the text does not depend on module numbers.
    for (const TModuleFieldClass *f : md.Fields.TableFields(r->ModuleNo, 1)) {
        out += QStringLiteral("%1 %2 alias=%3 ref=%4[%5] ori=%6 source=%7 visible=%8\n")
                   .arg(f->SerialNo)
                   .arg(f->FieldName, f->KeyFieldNameTableAlias, md.Modules.GetModuleCodeByNo(f->RefModuleNo),
                        f->KeyFieldName, f->OriFieldName, md.Modules.GetModuleCodeByNo(f->SourceModuleNo))
                   .arg(f->VisibleFlag ? 1 : 0);
    }
    const TModuleSQLClass *e = md.SQLs.GetModuleSQL(r->ModuleNo, 1);
    // The five parts of the table 1 entry follow, each under a -- heading, so a change in any of
    // them shows as a difference in the golden file.
    out += QStringLiteral("-- TableName\n") + e->TableName + QStringLiteral("\n-- SQLCondition\n") + e->SQLCondition +
           QStringLiteral("\n-- SQLStatement\n") + e->SQLStatement + QStringLiteral("\n-- NullRefFieldSQLStatement\n") +
           e->NullRefFieldSQLStatement + QStringLiteral("\n-- RefFieldSQLStatement\n") + e->RefFieldSQLStatement +
           u'\n';
    return out;
}

TEST(ReportModules, GoldenReportsOfTheTestAccountSet)
{
    TModuleMetadata md;
    // The whole account set is built from the fixture tables before any report is read.
    BuildModuleMetadataFromTables(md, fixtureTable);
    // frmReportPurchaseOrder is named by the purchase order and its return: a union report.
    // frmReportSaleOrder by the sale order alone: a single-module report with date groups.
    for (const char *code : {"frmReportPurchaseOrder", "frmReportSaleOrder", "frmReportWarehouseProfit",
                             "frmReportWarehouse"}) {
        SCOPED_TRACE(code);
        // Each report's text is compared with, or in update mode written to, the file named after
        // its code.
        expectGolden(QString::fromLatin1(code), reportText(md, QString::fromLatin1(code)));
    }
    // Loaded report SQL is never replaced: the profit report kept its own fields.
    const TModuleClass *profit = md.Modules.GetModuleByCode(QStringLiteral("frmReportWarehouseProfit"));
    // Only the first field is checked here; the rest of the profit report is pinned by its golden
    // file.
    EXPECT_EQ(md.Fields.TableFields(profit->ModuleNo, 1).front()->FieldName, u"OrderYear");
}

// The special reports over the order chains added to the test account set. Every text
// below is written out from the rules of those reports (exact blanks, TAB, CR LF and
// aliases), not taken from a run.
class SpecialReportsTest : public TSpecialReportSuite {
protected:

    // name|alias|ori|caption|source|flags, then the reference, use type and first field
    // of a statistics level when set.
    static QStringList fieldLines(int32_t reportNo, const QString &from = {})
    {
        QStringList lines;
        // Collection starts with the first field named from and then includes every later field;
        // an empty from includes all. For example, from ManuProcess_OrderNo skips the manufacture
        // order's own fields before the process ones.
        bool on = from.isEmpty();
        for (const TModuleFieldClass *f : md->Fields.TableFields(reportNo, 1)) {
            on = on || f->FieldName == from;
            if (!on)
                continue;
            // Flags are listed in a fixed order, search, sum, group, visible, so the expected
            // strings compare exactly.
            QStringList flags;
            if (f->SearchFlag)
                flags << QStringLiteral("search");
            if (f->SumFlag)
                flags << QStringLiteral("sum");
            if (f->GroupByFlag)
                flags << QStringLiteral("group");
            if (f->VisibleFlag)
                flags << QStringLiteral("visible");
            // The six parts are joined by |. The reference, use type and statistics first field
            // are appended only when set.
            QString line = QStringList{f->FieldName, f->KeyFieldNameTableAlias, f->OriFieldName, f->FieldCaption,
                                       md->Modules.GetModuleCodeByNo(f->SourceModuleNo), flags.join(u',')}
                               .join(u'|');
            if (f->RefModuleNo > 0)
                line += QStringLiteral(" ref=%1[%2]").arg(md->Modules.GetModuleCodeByNo(f->RefModuleNo), f->KeyFieldName);
            if (!f->FieldUseTypeCode.isEmpty())
                line += QStringLiteral(" use=") + f->FieldUseTypeCode;
            if (!f->KeyFieldToSourceModule.isEmpty())
                line += QStringLiteral(" first=") + f->KeyFieldToSourceModule;
            lines << line;
        }
        return lines;
    }
    static const TModuleSQLClass &entry(int32_t reportNo)
    {
        // A report without an entry yields this static empty one, so callers compare against empty
        // strings instead of dereferencing null.
        static const TModuleSQLClass none;
        const TModuleSQLClass *e = md->SQLs.GetModuleSQL(reportNo, 1);
        return e ? *e : none;
    }
};

// CR LF, the line break used in every statement text below.
const QString NL = QStringLiteral("\r\n");

// The quantity a partner order or an actual order holds against each plan line, as the
// quantity-difference report joins it (alias J, the order table T, its quantity Q).
QString quantityJoin(const QString &j, const QString &t, const QString &q)
{
    // The derived table sums t's detail quantity column q per PlanOrderNo and material, for orders
    // with PlanOrderNo>0, and is joined as j on the plan's a.OrderNo and its detail's
    // b.MaterialNo. With j c, t SupMatSale and q Quantity it sums b.Quantity from SupMatSale p0
    // left join SupMatSaleDetail b, then ends ) c on a.OrderNo=c.OrderNo and
    // b.MaterialNo=c.MaterialNo. The caller supplies the leading left.
    return QStringLiteral(" join (") + NL + QStringLiteral("  select p0.PlanOrderNo as OrderNo,b.MaterialNo") + NL +
           QStringLiteral("   ,cast(sum(b.") + q + QStringLiteral(") as numeric(18,3)) as Quantity") + NL +
           QStringLiteral("  from ") + t + QStringLiteral(" p0") + NL + QStringLiteral(" \tleft join ") + t +
           QStringLiteral("Detail b on p0.OrderNo=b.OrderNo") + NL + NL + QStringLiteral("  where p0.PlanOrderNo>0 ") +
           NL + QStringLiteral("  group by p0.PlanOrderNo,b.MaterialNo") + NL + QStringLiteral(" ) ") + j +
           QStringLiteral(" on a.OrderNo=") + j + QStringLiteral(".OrderNo") + NL + QStringLiteral("   and b.MaterialNo=") +
           j + QStringLiteral(".MaterialNo") + NL;
}

QString differenceOf(const QString &to, const QString &from, const QString &type)
{
    // differenceOf(c.Quantity, b.Quantity, numeric(18,3)) gives cast((case when
    // IsNull(c.Quantity,0)-IsNull(b.Quantity,0)=0 then null else that difference end) as
    // numeric(18,3)), so an equal pair shows as NULL instead of 0.
    const QString x = QStringLiteral("IsNull(%1,0)-IsNull(%2,0)").arg(to, from);
    return QStringLiteral("cast((case when %1=0 then null else %1 end) as %2)").arg(x, type);
}

TEST_F(SpecialReportsTest, GoldenTextsOfTheReportsWithSQLOfTheirOwn)
{
    // The plan module's code with the separators on both sides, spliced between caption and flags.
    const QString plan = QStringLiteral("|frmPurchaseMaterialPlanOrder|");
    // %1 is the other table's alias and %2 the alias being matched; the caller writes the first r.
    // itself, so r. followed by arg(n, r) gives r.GoodsNo=n.GoodsNo and r.ColorNo=n.ColorNo and
    // r.SizeNo=n.SizeNo.
    const QString goodsKeys = QStringLiteral("GoodsNo=%1.GoodsNo and %2.ColorNo=%1.ColorNo and %2.SizeNo=%1.SizeNo");
    struct Case {
        const char *report;
        QStringList fields;
        QString tableName, condition;
    } cases[] = {
        // Audited plans neither abandoned nor finished: the plan's single report without
        // date groups, its plan-finish date shown although the plan hides it in reports.
        {"frmReportUnfinishedPurchaseMaterialPlanOrder",
         {u"OrderNo|a||OrderNo"_s + plan + u"search,visible"_s,
          u"OrderDate|a||OrderDate"_s + plan + u"search,visible"_s,
          u"SupplierNo|a||SupplierNo"_s + plan + u"search,visible"_s,
          u"SupplierName|a|SupplierName|SupplierName"_s + plan + u"search,visible ref=frmSupplier[SupplierNo]"_s,
          u"WarehouseNo|a||WarehouseNo"_s + plan + u"search,visible"_s,
          u"WarehouseName|a|WarehouseName|WarehouseName"_s + plan + u"search,visible ref=frmWarehouse[WarehouseNo]"_s,
          u"AuditFlag|a||AuditFlag"_s + plan + u"visible"_s,
          u"AbandonFlag|a||AbandonFlag"_s + plan + u"visible"_s,
          u"PlanFinishDate|a||PlanFinishDate"_s + plan + u"search,visible"_s,
          u"Remark|a||Remark"_s + plan + u"search,visible"_s,
          u"MaterialNo|b||MaterialNo"_s + plan + u"search,visible"_s,
          u"MaterialName|b|MaterialName|MaterialName"_s + plan + u"search,visible ref=frmMaterial[MaterialNo]"_s,
          u"Quantity|b||Quantity"_s + plan + u"search,sum,visible use=Quantity"_s,
          u"QuantityFinishFlag|b||QuantityFinishFlag"_s + plan + u"visible"_s},
         u"MatPlan a"_s + NL + u" left join MatPlanDetail b on a.OrderNo=b.OrderNo"_s,
         QStringLiteral("a.AuditFlag=1 and IsNull(a.AbandonFlag,0)=0 and IsNull(b.QuantityFinishFlag,0)=0")},
        // Plan against the supplier's sale order (C minus P) and against the purchase
        // order (A minus C); the purchase order's quantity field has a name of its own.
        {"frmReportPurchaseMaterialQuantityDifference",
         {u"OrderDate|a||PurchaseMaterialPlanOrder|OrderDate"_s + plan + u"search,visible"_s,
          u"OrderNo|a||PurchaseMaterialPlanOrder|OrderNo"_s + plan + u"search,visible"_s,
          u"SupplierName|a|SupplierName|PurchaseMaterialPlanOrder|SupplierName"_s + plan +
              u"search,visible ref=frmSupplier[SupplierNo]"_s,
          u"WarehouseName|a|WarehouseName|PurchaseMaterialPlanOrder|WarehouseName"_s + plan +
              u"search,visible ref=frmWarehouse[WarehouseNo]"_s,
          u"AuditFlag|a||PurchaseMaterialPlanOrder|AuditFlag"_s + plan + u"search,visible"_s,
          u"MaterialName|b|MaterialName|PurchaseMaterialPlanOrder|MaterialName"_s + plan +
              u"search,visible ref=frmMaterial[MaterialNo]"_s,
          u"Quantity|b||PurchaseMaterialPlanOrder|Quantity"_s + plan + u"search,sum,visible use=Quantity"_s,
          u"SupMatSaleQuantity|c|Quantity|SupplierSaleMaterialOrder|Quantity|frmSupplierSaleMaterialOrder|"_s
          u"search,sum,visible"_s,
          u"QuantityDifference1||"_s + differenceOf(u"c.Quantity"_s, u"b.Quantity"_s, u"numeric(18,3)"_s) +
              u"|差异数1|frmSupplierSaleMaterialOrder|search,sum,visible"_s,
          u"MatPurchasePurchaseQuantity|d|Quantity|PurchaseMaterialOrder|PurchaseQuantity|frmPurchaseMaterialOrder|"_s
          u"search,sum,visible"_s,
          u"QuantityDifference2||"_s + differenceOf(u"d.Quantity"_s, u"c.Quantity"_s, u"numeric(18,3)"_s) +
              u"|差异数2|frmPurchaseMaterialOrder|search,sum,visible"_s},
         u"MatPlan a"_s + NL + u" inner join MatPlanDetail b on a.OrderNo= b.OrderNo"_s + NL + u" left "_s +
             quantityJoin(u"c"_s, u"SupMatSale"_s, u"Quantity"_s) + NL + u" left "_s +
             quantityJoin(u"d"_s, u"MatPurchase"_s, u"PurchaseQuantity"_s) + NL,
         QStringLiteral("(IsNull(b.Quantity,0)<>IsNull(c.Quantity,0) or IsNull(b.Quantity,0)<>IsNull(d.Quantity,0))")},
        // QC-qualified goods per day with the sale plan they were made for and the
        // manufacture order's quantity of the same goods.
        {"frmReportGoodsManufactureOrderDay",
         {u"OrderDate|q||OrderDate|frmGoodsManufactureOrderQCQualified|search,group,visible"_s,
          u"OrderNo|s||SalePlanOrder|frmSalePlanOrder|search,group,visible"_s,
          u"PlanFinishDate|s||PlanFinishDate|frmSalePlanOrder|search,group,visible"_s,
          u"CustomerName|s|CustomerName|CustomerName|frmSalePlanOrder|search,group,visible ref=frmCustomer[CustomerNo]"_s,
          u"GoodsName|r|GoodsName|GoodsName|frmGoodsManufactureOrderQCQualified|search,group,visible "_s
          u"ref=frmGoods[GoodsNo]"_s,
          u"ColorName|r|ColorName|ColorName|frmGoodsManufactureOrderQCQualified|group,visible ref=frmColor[ColorNo]"_s,
          u"Quantity|r||Quantity|frmGoodsManufactureOrderQCQualified|sum,group,visible"_s,
          u"DetailRemark|r||DetailRemark|frmGoodsManufactureOrderQCQualified|group,visible"_s,
          u"ManuQuantity|n|Quantity|GoodsManufactureOrder|Quantity|frmGoodsManufactureOrder|search,visible"_s},
         NL + u" ManuQCQ q"_s + NL + u" Left join ManuQCQDetail r on q.OrderNo=r.OrderNo"_s + NL + NL +
             u" Left join Manu m on q.ManufactureOrderNo=m.OrderNo"_s + NL +
             u" Left join SalePlan s on m.SalePlanOrderNo=s.OrderNo"_s + NL +
             u" Left join ManuDetail n on m.OrderNo=n.OrderNo"_s + NL + u" and r."_s + goodsKeys.arg(u"n"_s, u"r"_s),
         QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.report);
        // Each report is found by code, then its field lines, TableName and SQLCondition must
        // match exactly.
        const int32_t no = md->Modules.GetModuleNoByCode(QString::fromLatin1(c.report));
        EXPECT_EQ(fieldLines(no), c.fields);
        EXPECT_EQ(entry(no).TableName, c.tableName);
        EXPECT_EQ(entry(no).SQLCondition, c.condition);
    }
    // The plan's own field is hidden in reports again afterwards.
    EXPECT_FALSE(md->Fields.GetModuleField(SpecialReportFixture::MaterialPlan, 1, QStringLiteral("PlanFinishDate"))
                     ->ReportVisibleFlag);
}

TEST_F(SpecialReportsTest, HistoricalInventoryGroupsEveryMovementPerWarehouseAndSku)
{
    const TModuleSQLClass &e = entry(SpecialReportFixture::HistoricalReport);
    // The same column list serves the inner select and its group by, so both stay in step.
    const QString g = QStringLiteral("a.WarehouseNo,a.GoodsNo,a.ColorNo,a.SizeNo,u.SKU");
    // The movement union has its own golden texts; here it is the inner part.
    const QString expected =
        u"select a.*,tt.nvarchar3072 as ColorName,tt.nvarchar3072 as GoodsCode,"_s + NL +
        u" tt.nvarchar3072 as GoodsName,tt.nvarchar3072 as SizeName,tt.nvarchar3072 as WarehouseName"_s + NL +
        u" from ("_s + NL + u"  select "_s + g + u","_s + NL + u"  cast(sum(a.Quantity) as numeric(18, 3)) as Quantity, "_s +
        NL + u"  cast(sum(a.Amount) as numeric(18, 2)) as Amount"_s + NL + u"  from ("_s + NL +
        BuildGoodsMovementUnion(*md, 0) + NL + u") a"_s + NL +
        u"   left join GoodsSKU u on a.GoodsNo=u.GoodsNo and a.ColorNo=u.ColorNo and a.SizeNo=u.SizeNo"_s + NL +
        u"  where %s"_s + NL + u" \tgroup by "_s + g + NL + u" ) a"_s + NL + u" left join TempTable tt on 0=1"_s;
    EXPECT_EQ(e.NullRefFieldSQLStatement, expected);
    // Without a table name the select passes left the statement as it was built.
    EXPECT_TRUE(e.TableName.isEmpty());
}

TEST_F(SpecialReportsTest, ManufactureStatisticsNestLevelByLevel)
{
    // goods appends the three SKU key columns of alias %1; join compares them between %1 and %2,
    // so join.arg(od2, o1) starts with and od2.GoodsNo=o1.GoodsNo and goes on likewise for color
    // and size.
    const QString goods = QStringLiteral(",%1.GoodsNo,%1.ColorNo,%1.SizeNo");
    const QString join = QStringLiteral(" and %1.GoodsNo=%2.GoodsNo and %1.ColorNo=%2.ColorNo and %1.SizeNo=%2.SizeNo");
    // from gives a header and detail pair with two blanks after from: from(ManuProcess, o1, od1)
    // reads from  ManuProcess o1, CR LF, Left join ManuProcessDetail od1 on
    // o1.OrderNo=od1.OrderNo, CR LF.
    auto from = [](const QString &table, const QString &h, const QString &d) {
        return u" from  "_s + table + u' ' + h + NL + u" Left join "_s + table + u"Detail "_s + d + u" on "_s + h +
               u".OrderNo="_s + d + u".OrderNo"_s + NL;
    };
    // subJoin wraps a sub-select as left join ( text ) x on the given condition, with the opening,
    // the text and the closing each on their own lines.
    auto subJoin = [](const QString &text, const QString &x, const QString &on) {
        return NL + u" left join ("_s + NL + text + NL + u" ) "_s + x + u" on "_s + on;
    };

    // The manufacture order's process orders: one level, a reference field among them.
    const QString process =
        NL + u" select o1.ManufactureOrderNo,cast(min(o1.OrderNo) as int) ManuProcess_OrderNo,"_s
             u"cast(max(o1.PlanFinishDate) as datetime) ManuProcess_PlanFinishDate,"_s
             u"cast(min(o1.CurrentProcessNo) as int) ManuProcess_CurrentProcessNo,"_s
             u"cast(sum(od1.Quantity) as numeric(18,3)) ManuProcess_Quantity,"_s
             u"cast(sum(od1.FinishQuantity) as numeric(18,3)) ManuProcess_FinishQuantity,"_s
             u"cast(sum(od1.UnFinishQuantity) as numeric(18,3)) ManuProcess_UnFinishQuantity,"_s
             u"cast(avg(o1.AvgTimelyFinishRate) as numeric(4,2)) ManuProcess_AvgTimelyFinishRate"_s +
        NL + from(u"ManuProcess"_s, u"o1"_s, u"od1"_s) + u" group by o1.ManufactureOrderNo"_s;
    const QString manufactureReport = u"Manu a"_s + NL + u" left join ManuDetail b on a.OrderNo=b.OrderNo"_s +
                                      subJoin(process, u"o1"_s, u"a.OrderNo=o1.ManufactureOrderNo"_s);
    // p is the caption part and ps the source module's code, each with its separators; pf is the
    // statistics first field that every process column shares.
    const QString p = QStringLiteral("|GoodsManufactureOrderProcess|");
    const QString ps = QStringLiteral("|frmGoodsManufactureOrderProcess|");
    const QString pf = QStringLiteral(" first=ManuProcess_OrderNo");
    // All process fields read through alias o1; the process name is a reference keyed by the
    // aggregated ManuProcess_CurrentProcessNo column.
    const QStringList processFields{
        u"ManuProcess_OrderNo|o1|"_s + p + u"OrderNo"_s + ps + u"visible"_s + pf,
        u"ManuProcess_PlanFinishDate|o1|"_s + p + u"PlanFinishDate"_s + ps + u"visible"_s + pf,
        u"ManuProcess_CurrentProcessName|o1|ManufactureProcessName"_s + p + u"CurrentProcessName"_s + ps +
            u"visible ref=frmManufactureProcess[ManuProcess_CurrentProcessNo]"_s + pf,
        u"ManuProcess_Quantity|o1|"_s + p + u"Quantity"_s + ps + u"sum,visible"_s + pf,
        u"ManuProcess_FinishQuantity|o1|"_s + p + u"FinishQuantity"_s + ps + u"sum,visible"_s + pf,
        u"ManuProcess_UnFinishQuantity|o1|"_s + p + u"UnFinishQuantity"_s + ps + u"sum,visible"_s + pf,
        u"ManuProcess_AvgTimelyFinishRate|o1|"_s + p + u"AvgTimelyFinishRate"_s + ps + u"visible"_s + pf};
    // The report's FROM text ends with the process sub-select joined as o1 on
    // a.OrderNo=o1.ManufactureOrderNo.
    EXPECT_EQ(entry(SpecialReportFixture::ManufactureReport).TableName, manufactureReport);
    EXPECT_EQ(fieldLines(SpecialReportFixture::ManufactureReport, u"ManuProcess_OrderNo"_s), processFields);

    // The sale plan: QC-unqualified per finish order (o1), inside the finish orders per
    // manufacture order (o2), inside the manufacture orders per plan line (o3); each
    // level's columns aggregated again by the next with their own functions.
    const QString level1 = NL + u" select o1.FinishOrderNo"_s + goods.arg(u"od1"_s) +
                           u",cast(sum(od1.Quantity) as numeric(18,3)) ManuQCUnq_Quantity"_s + NL +
                           from(u"ManuQCUnq"_s, u"o1"_s, u"od1"_s) + u" group by o1.FinishOrderNo"_s +
                           goods.arg(u"od1"_s);
    // Level 2 joins level 1 as o1 on the finish order and SKU keys and sums its ManuQCUnq_Quantity
    // again.
    const QString level2 =
        NL + u" select o2.ManufactureOrderNo"_s + goods.arg(u"od2"_s) +
        u",cast(min(o2.OrderNo) as int) ManuFinish_OrderNo,cast(min(o2.OrderDate) as datetime) ManuFinish_OrderDate,"_s
        u"cast(sum(od2.Quantity) as numeric(18,3)) ManuFinish_Quantity,"_s
        u"cast(sum(o1.ManuQCUnq_Quantity) as numeric(18,3)) ManuQCUnq_Quantity"_s +
        NL + from(u"ManuFinish"_s, u"o2"_s, u"od2"_s) +
        subJoin(level1, u"o1"_s, u"o2.OrderNo=o1.FinishOrderNo"_s + join.arg(u"od2"_s, u"o1"_s)) +
        u" group by o2.ManufactureOrderNo"_s + goods.arg(u"od2"_s);
    // Level 3 joins level 2 as o2 the same way; the finish flag is cast to int for min and back to
    // bit.
    const QString level3 =
        NL + u" select o3.SalePlanOrderNo"_s + goods.arg(u"od3"_s) +
        u",cast(min(o3.OrderNo) as int) Manu_OrderNo,cast(min(o3.OrderDate) as datetime) Manu_OrderDate,"_s
        u"cast(max(o3.PlanFinishDate) as datetime) Manu_PlanFinishDate,cast(sum(od3.Quantity) as numeric(18,3)) "_s
        u"Manu_Quantity,cast(min(cast(od3.QuantityFinishFlag as int)) as bit) Manu_QuantityFinishFlag,"_s
        u"cast(avg(o3.AvgTimelyFinishRate) as numeric(4,2)) Manu_AvgTimelyFinishRate,"_s
        u"cast(sum(o2.ManuQCUnq_Quantity) as numeric(18,3)) ManuQCUnq_Quantity,"_s
        u"cast(min(o2.ManuFinish_OrderNo) as int) ManuFinish_OrderNo,"_s
        u"cast(min(o2.ManuFinish_OrderDate) as datetime) ManuFinish_OrderDate,"_s
        u"cast(sum(o2.ManuFinish_Quantity) as numeric(18,3)) ManuFinish_Quantity"_s +
        NL + from(u"Manu"_s, u"o3"_s, u"od3"_s) +
        subJoin(level2, u"o2"_s, u"o3.OrderNo=o2.ManufactureOrderNo"_s + join.arg(u"od3"_s, u"o2"_s)) +
        u" group by o3.SalePlanOrderNo"_s + goods.arg(u"od3"_s);
    // Level 4: the deliveries of the plan. The return's column is summed over the
    // delivery's own detail rows; the return's sub-select is composed but never joined.
    const QString level4 = NL + u" select o4.SalePlanOrderNo"_s + goods.arg(u"od4"_s) +
                           u",cast(min(o4.OrderNo) as int) Delivery_OrderNo,cast(min(o4.OrderDate) as datetime) "_s
                           u"Delivery_OrderDate,cast(sum(od4.Quantity) as numeric(18,3)) Delivery_Quantity,"_s
                           u"cast(sum(od4.Quantity) as numeric(18,3)) DeliveryReturn_Quantity"_s +
                           NL + from(u"Delivery"_s, u"o4"_s, u"od4"_s) + u" group by o4.SalePlanOrderNo"_s +
                           goods.arg(u"od4"_s);
    // The plan joins level 3 as o3 and level 4 as o4, each on its order number and the detail b's
    // SKU keys.
    const QString salePlanReport = u"SalePlan a"_s + NL + u" left join SalePlanDetail b on a.OrderNo=b.OrderNo"_s +
                                   subJoin(level3, u"o3"_s, u"a.OrderNo=o3.SalePlanOrderNo"_s + join.arg(u"b"_s, u"o3"_s)) +
                                   subJoin(level4, u"o4"_s, u"a.OrderNo=o4.SalePlanOrderNo"_s + join.arg(u"b"_s, u"o4"_s));
    EXPECT_EQ(entry(SpecialReportFixture::SalePlanReport).TableName, salePlanReport);

    const QString m = QStringLiteral("|GoodsManufactureOrder|"), ms = QStringLiteral("|frmGoodsManufactureOrder|");
    const QString f = QStringLiteral("|GoodsManufactureOrderFinish|"), fs = QStringLiteral("|frmGoodsManufactureOrderFinish|");
    const QString d = QStringLiteral("|SalePlanDeliveryOrder|"), ds = QStringLiteral("|frmSalePlanDeliveryOrder|");
    const QStringList salePlanFields{
        // Level 3 first, then level 2, then level 1, all read through "o3".
        u"Manu_OrderNo|o3|"_s + m + u"OrderNo"_s + ms + u"visible first=Manu_OrderNo"_s,
        u"Manu_OrderDate|o3|"_s + m + u"OrderDate"_s + ms + u"visible first=Manu_OrderNo"_s,
        u"Manu_PlanFinishDate|o3|"_s + m + u"PlanFinishDate"_s + ms + u"visible first=Manu_OrderNo"_s,
        u"Manu_Quantity|o3|"_s + m + u"Quantity"_s + ms + u"sum,visible first=Manu_OrderNo"_s,
        u"Manu_QuantityFinishFlag|o3|"_s + m + u"QuantityFinishFlag"_s + ms + u"search,visible first=Manu_OrderNo"_s,
        u"Manu_AvgTimelyFinishRate|o3|"_s + m + u"AvgTimelyFinishRate"_s + ms + u"visible first=Manu_OrderNo"_s,
        u"ManuFinish_OrderNo|o3|"_s + f + u"OrderNo"_s + fs + u"visible first=ManuFinish_OrderNo"_s,
        u"ManuFinish_OrderDate|o3|"_s + f + u"OrderDate"_s + fs + u"visible first=ManuFinish_OrderNo"_s,
        u"ManuFinish_Quantity|o3|"_s + f + u"Quantity"_s + fs + u"sum,visible first=ManuFinish_OrderNo"_s,
        u"ManuQCUnq_Quantity|o3||GoodsManufactureOrderQCUnQualified|Quantity|frmGoodsManufactureOrderQCUnQualified|"_s
        u"sum,visible first=ManuQCUnq_Quantity"_s,
        // Level 4: the delivery's fields, then the return's.
        u"Delivery_OrderNo|o4|"_s + d + u"OrderNo"_s + ds + u"visible first=Delivery_OrderNo"_s,
        u"Delivery_OrderDate|o4|"_s + d + u"OrderDate"_s + ds + u"visible first=Delivery_OrderNo"_s,
        u"Delivery_Quantity|o4|"_s + d + u"Quantity"_s + ds + u"sum,visible first=Delivery_OrderNo"_s,
        u"DeliveryReturn_Quantity|o4||SalePlanDeliveryReturnOrder|Quantity|frmSalePlanDeliveryReturnOrder|"_s
        u"sum,visible first=DeliveryReturn_Quantity"_s};
    // Only fields from Manu_OrderNo on are compared, which skips the plan's own fields.
    EXPECT_EQ(fieldLines(SpecialReportFixture::SalePlanReport, u"Manu_OrderNo"_s), salePlanFields);
}

TEST_F(SpecialReportsTest, ReportsThatFrmModuleSqlDefinesAreNotRebuilt)
{
    // A second build changes none of the special reports.
    QMap<int32_t, QString> before;
    // The field count is saved so that a rebuild which appended fields would show even if the
    // statements matched.
    const int fields = md->Fields.Count();
    for (int32_t no : {SpecialReportFixture::DifferenceReport, SpecialReportFixture::DayReport,
                       SpecialReportFixture::SalePlanReport, SpecialReportFixture::ManufactureReport,
                       SpecialReportFixture::UnfinishedReport})
        before.insert(no, entry(no).TableName + entry(no).SQLCondition);
    // The builders run again over the reports that already have SQL; none of them is expected to
    // change.
    BuildQuantityDifferenceReports(*md);
    BuildManufactureOrderDayReport(*md);
    BuildUnfinishedParentReports(*md);
    // Each report's TableName and SQLCondition, concatenated, must equal the saved text; the
    // report number is printed on failure.
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        EXPECT_EQ(entry(it.key()).TableName + entry(it.key()).SQLCondition, it.value()) << it.key();
    EXPECT_EQ(md->Fields.Count(), fields);
}

// An order with a finish sub-module, a transfer order and a shared report built by hand.
class ReportRulesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        md.Fields.CreateHash();
        // tmpl appends a report field template with a name, an original expression and a key. Only
        // the three date parts carry expressions, and only ModuleName carries a key.
        auto tmpl = [&](TFieldTemplateList &list, const char *name, const char *ori = "", const char *key = "") {
            auto f = std::make_unique<TModuleFieldClass>();
            f->FieldName = QString::fromLatin1(name);
            f->OriFieldName = QString::fromLatin1(ori);
            f->KeyFieldName = QString::fromLatin1(key);
            list.Add(std::move(f));
        };
        tmpl(md.ReportFieldTemplates, "OrderYear", "year(a.OrderDate)");
        tmpl(md.ReportFieldTemplates, "OrderMonth", "month(a.OrderDate)");
        tmpl(md.ReportFieldTemplates, "OrderDay", "day(a.OrderDate)");
        tmpl(md.ReportFieldTemplates, "ModuleName", "", "ModuleNo");
        tmpl(md.ReportFieldTemplates, "StatisticsAccountPaymentAmount");
        // The sale order names report 40001 and sub-module 30002, and gives the field names for
        // warehouse, audit flag, quantity and edit date.
        addModule(md, 30001, "frmSaleOrder", "Order", [](TModuleClass &m) {
            m.TableName = QStringLiteral("SaleOrder");
            m.DetailTableName = QStringLiteral("SaleOrderDetail");
            m.ReportModuleNo = 40001;
            m.PrimarySubModuleNo = 30002;
            m.WarehouseNoField = QStringLiteral("WarehouseNo");
            m.AuditFlagField = QStringLiteral("AuditFlag");
            m.QuantityField = QStringLiteral("Quantity");
            m.EditDateField = QStringLiteral("EditDate");
        });
        // The finish sub-module shares the order's tables and report, has parent 30001 and prefix
        // Finish, and names its own Finish fields for warehouse, audit flag and quantity.
        addModule(md, 30002, "frmSaleFinishOrder", "Order", [](TModuleClass &m) {
            m.TableName = QStringLiteral("SaleOrder");
            m.DetailTableName = QStringLiteral("SaleOrderDetail");
            m.ParentModuleNo = 30001;
            m.PrefFieldName = QStringLiteral("Finish");
            m.ReportModuleNo = 40001;
            m.WarehouseNoField = QStringLiteral("FinishWarehouseNo");
            m.AuditFlagField = QStringLiteral("FinishAuditFlag");
            m.QuantityField = QStringLiteral("FinishQuantity");
        });
        // The transfer order has an account, a to-account and an amount field and
        // UpdateAccountFlag 1; it names no report module.
        addModule(md, 30003, "frmTransferAccountOrder", "Order", [](TModuleClass &m) {
            m.TableName = QStringLiteral("TransferOrder");
            m.DetailTableName = QStringLiteral("TransferOrderDetail");
            m.AccountNoField = QStringLiteral("AccountNo");
            m.ToAccountNoField = QStringLiteral("ToAccountNo");
            m.AccountPaymentAmountField = QStringLiteral("Amount");
            m.UpdateAccountFlag = 1;
            m.EditDateField = QStringLiteral("EditDate");
        });
        addModule(md, 40001, "frmReportSaleOrder", "Report");
        // Every field added below is marked visible in reports.
        auto visible = [](TModuleFieldClass &f) { f.ReportVisibleFlag = true; };
        addFields(md, 30001, 1, {"OrderNo", "WarehouseNo", "WarehouseName", "AuditFlag"}, visible);
        // WarehouseName is keyed by WarehouseNo, and below FinishWarehouseName is keyed by
        // FinishWarehouseNo.
        md.Fields.GetModuleField(30001, 1, QStringLiteral("WarehouseName"))->KeyFieldName = QStringLiteral("WarehouseNo");
        addFields(md, 30001, 2, {"GoodsNo", "Quantity"}, visible);
        addFields(md, 30002, 1, {"FinishWarehouseName", "FinishAuditFlag"}, visible);
        md.Fields.GetModuleField(30002, 1, QStringLiteral("FinishWarehouseName"))->KeyFieldName =
            QStringLiteral("FinishWarehouseNo");
        addFields(md, 30002, 2, {"FinishQuantity"}, visible);
        addFields(md, 30003, 1, {"OrderNo"}, visible);
        addFields(md, 30003, 2, {"AccountNo", "Amount"}, visible);
    }
    TModuleMetadata md;
};

TEST_F(ReportRulesTest, FinishSubModuleShowsItsFieldsNextToTheOrdersAndKeepsASingleReport)
{
    std::vector<int32_t> modules;
    // The order and its finish sub-module both name 40001, and the call returns true for that
    // report.
    EXPECT_TRUE(ListModulesOfReport(md, 40001, &modules)); // shared by the order and its sub-module
    EXPECT_TRUE(HasFinishSubModule(md, *md.Modules.GetModuleByNo(30001)));
    BuildOrderReportModules(md);
    QStringList names;
    for (const TModuleFieldClass *f : md.Fields.TableFields(40001, 1))
        names << f->FieldName;
    // Template date fields come first; ModuleName and StatisticsAccountPaymentAmount are absent.
    // Header fields precede detail ones, and each finish field follows the order field it matches:
    // FinishWarehouseName after WarehouseName, FinishAuditFlag after AuditFlag and FinishQuantity
    // after Quantity.
    EXPECT_EQ(names.join(u','), u"OrderYear,OrderMonth,OrderDay,OrderNo,WarehouseNo,WarehouseName,"
                                u"FinishWarehouseName,AuditFlag,FinishAuditFlag,GoodsNo,Quantity,FinishQuantity");
    // A single FROM text over the shared tables, with header a and detail b.
    EXPECT_EQ(md.SQLs.GetModuleSQL(40001, 1)->TableName,
              u"SaleOrder a\r\n left join SaleOrderDetail b on a.OrderNo=b.OrderNo");
    // A second build changes nothing: the report has its SQL now.
    const int count = md.Fields.Count();
    // Rebuilding returns false and adds no fields because the report's entry now exists.
    EXPECT_FALSE(BuildSingleOrderReportModule(md, *md.Modules.GetModuleByNo(30001), *md.Modules.GetModuleByNo(40001), true));
    EXPECT_EQ(md.Fields.Count(), count);
}

TEST_F(ReportRulesTest, TransferOrdersGiveTwoRowSetsInAUnion)
{
    // Each pair maps a report column to the field read for it.
    const TReportFieldList list{{QStringLiteral("OrderNo"), QStringLiteral("OrderNo")},
                                {QStringLiteral("AccountNo"), QStringLiteral("AccountNo")},
                                {QStringLiteral("Amount"), QStringLiteral("Amount")}};
    // The expected part has two selects joined by union all. The first reads AccountNo and Amount,
    // the second ToAccountNo and -Amount. Both carry 30003 as ModuleNo and keep only rows with an
    // EditDate.
    const QString part = BuildUnionPartSelect(md, *md.Modules.GetModuleByNo(30003), true, false, list);
    EXPECT_EQ(part,
              u"select 30003 as ModuleNo,a.OrderNo,b.AccountNo,b.Amount,Amount as StatisticsAccountPaymentAmount from "
              u" TransferOrder a\r\n inner join TransferOrderDetail b on a.OrderNo=b.OrderNo\r\n"
              u" where a.EditDate is not null \r\n union all \r\n"
              u"select 30003 as ModuleNo,a.OrderNo,b.ToAccountNo,b.Amount,-Amount as StatisticsAccountPaymentAmount from "
              u" TransferOrder a\r\n inner join TransferOrderDetail b on a.OrderNo=b.OrderNo\r\n"
              u" where a.EditDate is not null ");
}

} // namespace
