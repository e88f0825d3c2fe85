#include "metadata/core/fieldtemplates.h"
#include "metadata/core/metadatabuilder.h"
#include "metadata/core/reportmodules.h"
#include "tests/metadata/metadatafixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QFile>

using namespace MetadataFixture;

namespace {

QString goldenPath(const QString &name)
{
    return fixtureFolder() + QStringLiteral("../reports/") + name + QStringLiteral(".txt");
}

// TESMORA_UPDATE_GOLDEN=1 rewrites the file instead of comparing (review before keeping).
void expectGolden(const QString &name, const QString &text)
{
    const QString path = goldenPath(name);
    if (qEnvironmentVariableIsSet("TESMORA_UPDATE_GOLDEN")) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8());
        return;
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << "missing golden file " << path.toStdString();
    EXPECT_EQ(text.toStdString(), QString::fromUtf8(f.readAll()).toStdString()) << name.toStdString();
}

// The report's fields (name, alias, reference or expression, source) and its statements.
QString reportText(const TModuleMetadata &md, const QString &code)
{
    const TModuleClass *r = md.Modules.GetModuleByCode(code);
    QString out;
    for (const TModuleFieldClass *f : md.Fields.TableFields(r->ModuleNo, 1)) {
        out += QStringLiteral("%1 %2 alias=%3 ref=%4[%5] ori=%6 source=%7 visible=%8\n")
                   .arg(f->SerialNo)
                   .arg(f->FieldName, f->KeyFieldNameTableAlias, md.Modules.GetModuleCodeByNo(f->RefModuleNo),
                        f->KeyFieldName, f->OriFieldName, md.Modules.GetModuleCodeByNo(f->SourceModuleNo))
                   .arg(f->VisibleFlag ? 1 : 0);
    }
    const TModuleSQLClass *e = md.SQLs.GetModuleSQL(r->ModuleNo, 1);
    out += QStringLiteral("-- TableName\n") + e->TableName + QStringLiteral("\n-- SQLCondition\n") + e->SQLCondition +
           QStringLiteral("\n-- SQLStatement\n") + e->SQLStatement + QStringLiteral("\n-- NullRefFieldSQLStatement\n") +
           e->NullRefFieldSQLStatement + QStringLiteral("\n-- RefFieldSQLStatement\n") + e->RefFieldSQLStatement +
           u'\n';
    return out;
}

TEST(ReportModules, GoldenReportsOfTheTestAccountSet)
{
    TModuleMetadata md;
    BuildModuleMetadataFromTables(md, fixtureTable);
    // frmReportPurchaseOrder is named by the purchase order and its return: a union report.
    // frmReportSaleOrder by the sale order alone: a single-module report with date groups.
    for (const char *code : {"frmReportPurchaseOrder", "frmReportSaleOrder", "frmReportWarehouseProfit",
                             "frmReportWarehouse"}) {
        SCOPED_TRACE(code);
        expectGolden(QString::fromLatin1(code), reportText(md, QString::fromLatin1(code)));
    }
    // Loaded report SQL is never replaced: the profit report kept its own fields.
    const TModuleClass *profit = md.Modules.GetModuleByCode(QStringLiteral("frmReportWarehouseProfit"));
    EXPECT_EQ(md.Fields.TableFields(profit->ModuleNo, 1).front()->FieldName, u"OrderYear");
}

// An order with a finish sub-module, a transfer order and a shared report built by hand.
class ReportRulesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        md.Fields.CreateHash();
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
        auto visible = [](TModuleFieldClass &f) { f.ReportVisibleFlag = true; };
        addFields(md, 30001, 1, {"OrderNo", "WarehouseNo", "WarehouseName", "AuditFlag"}, visible);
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
    EXPECT_TRUE(ListModulesOfReport(md, 40001, &modules)); // shared by the order and its sub-module
    EXPECT_TRUE(HasFinishSubModule(md, *md.Modules.GetModuleByNo(30001)));
    BuildOrderReportModules(md);
    QStringList names;
    for (const TModuleFieldClass *f : md.Fields.TableFields(40001, 1))
        names << f->FieldName;
    EXPECT_EQ(names.join(u','), u"OrderYear,OrderMonth,OrderDay,OrderNo,WarehouseNo,WarehouseName,"
                                u"FinishWarehouseName,AuditFlag,FinishAuditFlag,GoodsNo,Quantity,FinishQuantity");
    EXPECT_EQ(md.SQLs.GetModuleSQL(40001, 1)->TableName,
              u"SaleOrder a\r\n left join SaleOrderDetail b on a.OrderNo=b.OrderNo");
    // A second build changes nothing: the report has its SQL now.
    const int count = md.Fields.Count();
    EXPECT_FALSE(BuildSingleOrderReportModule(md, *md.Modules.GetModuleByNo(30001), *md.Modules.GetModuleByNo(40001), true));
    EXPECT_EQ(md.Fields.Count(), count);
}

TEST_F(ReportRulesTest, TransferOrdersGiveTwoRowSetsInAUnion)
{
    const TReportFieldList list{{QStringLiteral("OrderNo"), QStringLiteral("OrderNo")},
                                {QStringLiteral("AccountNo"), QStringLiteral("AccountNo")},
                                {QStringLiteral("Amount"), QStringLiteral("Amount")}};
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
