/*
 * Builds the SQL and field lists of report modules that cannot be derived from a single order,
 * working on the shared metadata. Each builder looks its modules up by code or number and gives up
 * when any of them is missing. It then either fills the SQL entry already registered for the
 * report's table 1 or registers a new one. Report fields are appended through AddReportField with
 * a running serial, so the order of the add calls is the column order of the report. The SQL text
 * is assembled from the CoreSql fragments and movement unions, using SQL Server functions such as
 * IsNull.
 */
#include "metadata/core/specialreportmodules.h"

#include "metadata/core/commalist.h"
#include "metadata/core/fieldtemplates.h"
#include "metadata/core/modulefieldfunctions.h"
#include "metadata/core/modulelookups.h"
#include "metadata/core/moduleselectsql.h"
#include "metadata/core/reportmodules.h"
#include "metadata/core/sqlfragments.h"

using namespace CoreSql;

namespace {
constexpr int32_t kReportTable = 1;

// The column a report expression reads is the field's referenced name, prefixed by its table alias
// when it has one; alias c and name Quantity give c.Quantity.
QString aliasedName(const TModuleFieldClass &f)
{
    const QString name = GetModuleFieldOriName(f);
    return f.KeyFieldNameTableAlias.isEmpty() ? name : f.KeyFieldNameTableAlias + u'.' + name;
}
} // namespace

QString QuantityDifferenceExpression(const TModuleFieldClass &a, const TModuleFieldClass &b)
{
    // x is b minus a with NULL read as 0, and a difference of 0 becomes NULL, so equal quantities
    // show blank. For example, b 8 and a 10 give -2, while b 10 and a 10 give NULL.
    const QString x = QStringLiteral("IsNull(") + aliasedName(b) + QStringLiteral(",0)-IsNull(") + aliasedName(a) +
                      QStringLiteral(",0)");
    return QStringLiteral("cast((case when ") + x + QStringLiteral("=0 then null else ") + x +
           QStringLiteral(" end) as ") + a.FieldDataTypeCode + u')';
}

QString CastAggregateColumn(const QString &type, const QString &function, const QString &alias, const QString &column)
{
    QString inner = alias + u'.' + column;
    // Aggregates such as sum do not accept bit columns in SQL Server, so a bit column is
    // aggregated as int and cast back. For example, bit, max, a and Flag give cast(max(cast(a.Flag
    // as int)) as bit).
    if (type == u"bit")
        inner = QStringLiteral("cast(") + inner + QStringLiteral(" as int)");
    return QStringLiteral("cast(") + function + u'(' + inner + QStringLiteral(") as ") + type + u')';
}

QString BuildUnfinishedCondition(TModuleMetadata &md, const TModuleClass &report, const TModuleClass &q)
{
    // Each of the parent's role fields is paired with the value an unfinished order has: audited,
    // and neither abandoned nor finished.
    const std::pair<const QString *, const char *> parts[] = {{&q.AuditFlagField, "1"},
                                                              {&q.QuantityAbandonFinishFlagField, "0"},
                                                              {&q.DetailQuantityFinishFlagField, "0"}};
    QStringList conditions;
    for (const auto &[name, value] : parts) {
        // A role the parent lacks, or one the report table has no field for, adds no term; when no
        // term is added the condition is an empty string.
        if (name->isEmpty())
            continue;
        TModuleFieldClass *f = md.Fields.GetModuleField(report.ModuleNo, kReportTable, *name);
        if (!f)
            continue;
        QString column = *name;
        QualifyFieldName(column, f->KeyFieldNameTableAlias);
        const QString v = QString::fromLatin1(value);
        // Only the 0 tests wrap the column in IsNull, so a NULL flag counts as not abandoned and
        // not finished, while a NULL audit flag fails =1.
        if (v == u"0")
            column = QStringLiteral("IsNull(") + column + QStringLiteral(",0)");
        conditions << column + u'=' + v;
        // The field's value is fixed by this condition, so the report field stops being a search
        // field.
        f->SearchFlag = false;
    }
    return conditions.join(QStringLiteral(" and "));
}

void BuildUnfinishedParentReports(TModuleMetadata &md)
{
    for (int i = 0; i < md.Modules.Count(); ++i) {
        const TModuleClass &m = *md.Modules.At(i);
        // Every module that names both a registered parent and a registered unfinished-parent
        // report yields one report, built from the parent module.
        TModuleClass *q = md.Modules.GetModuleByNo(m.ParentModuleNo);
        TModuleClass *r = md.Modules.GetModuleByNo(m.UnfinishedParentReportModuleNo);
        if (!q || !r)
            continue;
        // The parent's plan finish date field is marked report-visible only while the report is
        // built, and its earlier flag is restored right after.
        TModuleFieldClass *plan = q->PlanFinishDateField.isEmpty()
                                      ? nullptr
                                      : md.Fields.GetModuleField(q->ModuleNo, 1, q->PlanFinishDateField);
        const bool wasVisible = plan && plan->ReportVisibleFlag;
        if (plan)
            plan->ReportVisibleFlag = true;
        BuildSingleOrderReportModule(md, *q, *r, false);
        if (plan)
            plan->ReportVisibleFlag = wasVisible;
        // If the report table has an SQL entry after the build, its condition becomes the
        // unfinished test, replacing any earlier condition.
        if (TModuleSQLClass *entry = md.SQLs.GetModuleSQL(r->ModuleNo, kReportTable))
            entry->SQLCondition = BuildUnfinishedCondition(md, *r, *q);
    }
}

void BuildQuantityDifferenceReport(TModuleMetadata &md, const QString &planCode, const QString &partnerCode,
                                   const QString &actualCode, const QString &reportCode)
{
    const TModuleClass *p = md.Modules.GetModuleByCode(planCode);
    const TModuleClass *c = md.Modules.GetModuleByCode(partnerCode);
    const TModuleClass *a = md.Modules.GetModuleByCode(actualCode);
    const TModuleClass *r = md.Modules.GetModuleByCode(reportCode);
    // A report that already has an SQL entry is left as it is, so a second call adds neither SQL
    // nor fields.
    if (!p || !c || !a || !r || md.SQLs.GetModuleSQL(r->ModuleNo, kReportTable))
        return;
    const QString &nl = SqlLineBreak();
    TModuleSQLClass *entry = md.SQLs.RegisterModuleSQL(r->ModuleNo, kReportTable);
    // The plan header is a and its detail b. The partner's summed quantities join as c and the
    // actual order's as d, each a left join on the plan order number and the sub-module's detail
    // key fields.
    entry->TableName = p->TableName + QStringLiteral(" a") + nl + QStringLiteral(" inner join ") + p->DetailTableName +
                       QStringLiteral(" b on a.OrderNo= b.OrderNo") + nl + QStringLiteral(" left ") +
                       BuildSubModuleQuantityJoin(md, p, *c, QStringLiteral("a"), QStringLiteral("b"),
                                                  QStringLiteral("c"), QString()) +
                       nl + QStringLiteral(" left ") +
                       BuildSubModuleQuantityJoin(md, p, *a, QStringLiteral("a"), QStringLiteral("b"),
                                                  QStringLiteral("d"), QString()) +
                       nl;
    // Only plan lines whose quantity differs from the partner's sum or the actual sum are kept; a
    // line missing on one side counts as 0 there.
    entry->SQLCondition = QStringLiteral("(IsNull(b.") + p->QuantityField + QStringLiteral(",0)<>IsNull(c.Quantity,0)") +
                          QStringLiteral(" or IsNull(b.") + p->QuantityField +
                          QStringLiteral(",0)<>IsNull(d.Quantity,0))");
    int serial = 0;
    // Adds a copy of f to the report at the next serial, with the source module name and | before
    // its caption. Fields taken from the partner and actual modules lose their use type, so only
    // the plan's fields keep a role.
    auto add = [&](const TModuleClass &source, const TModuleFieldClass *f, const QString &alias,
                   const QString &newName = {}) -> TModuleFieldClass * {
        if (!f)
            return nullptr;
        TModuleFieldClass *rf = AddReportField(md, source, *f, newName, false, serial, kReportTable, *r, alias);
        rf->FieldCaption = source.ModuleName + u'|' + rf->FieldCaption;
        if (&source != p)
            ClearModuleFieldUseType(*rf);
        return rf;
    };
    const QString sa = QStringLiteral("a"), sb = QStringLiteral("b");
    add(*p, md.Fields.GetModuleField(p->ModuleNo, 1, QStringLiteral("OrderDate")), sa);
    add(*p, md.Fields.GetModuleField(p->ModuleNo, 1, QStringLiteral("OrderNo")), sa);
    for (const QString *role : {&p->SupplierNoField, &p->CustomerNoField, &p->WarehouseNoField}) {
        if (!role->isEmpty())
            add(*p, md.Fields.GetModuleFieldByKeyFieldName(p->ModuleNo, 1, *role), sa);
    }
    add(*p, md.Fields.GetModuleField(p->ModuleNo, 1, p->AuditFlagField), sa);
    // A plan detail field is added when its key field name matches one of the plan's detail-use
    // key modules, once per field.
    std::vector<std::pair<QString, TModuleClass *>> keys;
    GetDetailUseKeyModules(md, p->ModuleNo, keys);
    for (const TModuleFieldClass *f : md.Fields.TableFields(p->ModuleNo, 2)) {
        for (const auto &key : keys) {
            if (f->KeyFieldName == key.first) {
                add(*p, f, sb);
                break;
            }
        }
    }
    TModuleFieldClass *planQuantity = add(*p, md.Fields.GetModuleField(p->ModuleNo, 2, p->QuantityField), sb);
    // The joined sub-selects name their summed column "Quantity", whatever the order's own
    // quantity field is called; reading the order's name there would fail for a module
    // whose quantity field is named otherwise.
    auto readsSubSelect = [](TModuleFieldClass *f) {
        if (f)
            f->OriFieldName = QStringLiteral("Quantity");
        return f;
    };
    // The partner and actual quantities get names built from their table and field names, apart
    // from the plan quantity's name.
    TModuleFieldClass *partnerQuantity = readsSubSelect(add(*c, md.Fields.GetModuleField(c->ModuleNo, 2, c->QuantityField),
                                                            QStringLiteral("c"), c->TableName + c->QuantityField));
    // Appends a computed column with copyOf's properties whose expression is to minus from, cast
    // to from's type. The alias is cleared because the expression names its own columns. Nothing
    // is added when any of the three fields is missing.
    auto difference = [&](const TModuleFieldClass *copyOf, const TModuleFieldClass *from, const TModuleFieldClass *to,
                          const QString &name, const QString &caption) {
        if (!copyOf || !from || !to)
            return;
        TModuleFieldClass *f = md.Fields.AppendModuleField(r->ModuleNo, kReportTable, name, serial);
        CopyModuleFieldProperties(md, *copyOf, *f);
        f->FieldCaption = caption;
        f->OriFieldName = QuantityDifferenceExpression(*from, *to);
        f->KeyFieldNameTableAlias.clear();
        f->SourceModuleNo = copyOf->SourceModuleNo;
    };
    // The first difference is partner minus plan, so plan 10 and partner 8 give -2.
    difference(partnerQuantity, planQuantity, partnerQuantity, QStringLiteral("QuantityDifference1"),
               QStringLiteral("差异数1"));
    // The actual quantity is added after the first difference, so the columns run plan, partner,
    // difference 1, actual, difference 2. The second difference is actual minus partner.
    TModuleFieldClass *actualQuantity = readsSubSelect(add(*a, md.Fields.GetModuleField(a->ModuleNo, 2, a->QuantityField),
                                                           QStringLiteral("d"), a->TableName + a->QuantityField));
    difference(actualQuantity, partnerQuantity, actualQuantity, QStringLiteral("QuantityDifference2"),
               QStringLiteral("差异数2"));
}

void BuildQuantityDifferenceReports(TModuleMetadata &md)
{
    // Three sets of plan, partner, actual and report modules follow; a set whose modules are not
    // all registered is skipped by the builder.
    BuildQuantityDifferenceReport(md, QStringLiteral("frmPurchasePlanOrder"), QStringLiteral("frmSupplierSaleOrder"),
                                  QStringLiteral("frmPurchaseOrder"), QStringLiteral("frmReportPurchaseQuantityDifference"));
    BuildQuantityDifferenceReport(md, QStringLiteral("frmCustomerPurchasePlanOrder"), QStringLiteral("frmSaleOrder"),
                                  QStringLiteral("frmCustomerPurchaseOrder"),
                                  QStringLiteral("frmReportCustomerPurchaseQuantityDifference"));
    BuildQuantityDifferenceReport(md, QStringLiteral("frmPurchaseMaterialPlanOrder"),
                                  QStringLiteral("frmSupplierSaleMaterialOrder"), QStringLiteral("frmPurchaseMaterialOrder"),
                                  QStringLiteral("frmReportPurchaseMaterialQuantityDifference"));
}

void BuildHistoricalInventoryReport(TModuleMetadata &md)
{
    const TModuleClass *report = md.Modules.GetModuleByCode(QStringLiteral("frmReportHistoricalInventory"));
    const TModuleClass *sku = md.Modules.GetModuleByCode(QStringLiteral("frmGoodsSKU"));
    // The report's SQL entry must already be registered; only its NullRefFieldSQLStatement is
    // filled.
    TModuleSQLClass *entry = report ? md.SQLs.GetModuleSQL(report->ModuleNo, kReportTable) : nullptr;
    if (!entry || !sku)
        return;
    const QString &nl = SqlLineBreak();
    const QString &k = sku->PrimaryKeyField;
    // The grouping columns are the warehouse, the SKU key columns taken through a, and the SKU's
    // name field taken from the joined SKU table u.
    const QString g = QStringLiteral("a.WarehouseNo,") + BuildSelectList(QStringLiteral("a"), k) + QStringLiteral(",u.") +
                      sku->PrimaryNameField;
    // Movements of every goods module with a nonzero inventory flag are summed per group, and the
    // where clause is left as %s in the text. The left join on 0=1 never matches, so ColorName,
    // GoodsName and the other name columns come out as NULL columns of tt.nvarchar3072's type.
    entry->NullRefFieldSQLStatement =
        QStringLiteral("select a.*,tt.nvarchar3072 as ColorName,tt.nvarchar3072 as GoodsCode,") + nl +
        QStringLiteral(" tt.nvarchar3072 as GoodsName,tt.nvarchar3072 as SizeName,tt.nvarchar3072 as WarehouseName") + nl +
        QStringLiteral(" from (") + nl + QStringLiteral("  select ") + g + u',' + nl +
        QStringLiteral("  cast(sum(a.Quantity) as numeric(18, 3)) as Quantity, ") + nl +
        QStringLiteral("  cast(sum(a.Amount) as numeric(18, 2)) as Amount") + nl + QStringLiteral("  from (") + nl +
        BuildGoodsMovementUnion(md, 0) + nl + QStringLiteral(") a") + nl + QStringLiteral("   left join ") +
        sku->TableName + QStringLiteral(" u on ") + BuildJoinCondition(QStringLiteral("a"), QStringLiteral("u"), k) + nl +
        QStringLiteral("  where %s") + nl + QStringLiteral(" \tgroup by ") + g + nl + QStringLiteral(" ) a") + nl +
        QStringLiteral(" left join TempTable tt on 0=1");
}

void BuildWarehouseProfitReport(TModuleMetadata &md)
{
    const TModuleClass *report = md.Modules.GetModuleByCode(QStringLiteral("frmReportWarehouseProfit"));
    TModuleSQLClass *entry = report ? md.SQLs.GetModuleSQL(report->ModuleNo, kReportTable) : nullptr;
    if (!entry)
        return;
    // A template's expression stands in for the name when the template exists; otherwise the bare
    // name is used as the column.
    auto templateExpression = [&md](const QString &name) {
        const TModuleFieldClass *t = FindReportFieldTemplate(md, name);
        return t ? t->OriFieldName : name;
    };
    const std::pair<QString, QString> pairs[] = {
        {QStringLiteral("OrderYear"), templateExpression(QStringLiteral("OrderYear"))},
        {QStringLiteral("OrderMonth"), templateExpression(QStringLiteral("OrderMonth"))},
        {QStringLiteral("WarehouseNo"), QStringLiteral("WarehouseNo")},
        {QStringLiteral("GoodsNo"), QStringLiteral("GoodsNo")},
        {QStringLiteral("ColorNo"), QStringLiteral("ColorNo")},
        {QStringLiteral("SizeNo"), QStringLiteral("SizeNo")}};
    QStringList s, e, names;
    // s is the select list, aliasing an expression to its name when the two differ; e holds the
    // same expressions for group by; names holds the output columns the two sides are joined on.
    for (const auto &[name, expression] : pairs) {
        s << (expression == name ? expression : expression + QStringLiteral(" as ") + name);
        e << expression;
        names << name;
    }
    // The movement columns are signed already (stock out negative, the return of a sale
    // positive), so what was sold is the negated sum over the sales and their returns, and
    // what was bought the sum over the purchases and their returns. Weighting each row by
    // its module's flag again, over unions that also take every return as a movement of
    // its own, would add the returns to both sides instead of taking them off.
    auto movementSide = [&](int direction, const QString &quantityName, const QString &amountName) {
        const QString sign = direction < 0 ? QStringLiteral("-") : QString();
        // The last two flags keep scrap warehouses in the movements and let a return in only
        // through an order already included.
        const QString movements =
            BuildInventoryMovementUnion(md, QStringLiteral("Goods"), direction, QString(), true, true);
        return QStringLiteral("select ") + s.join(u',') + QStringLiteral(",cast(sum(") + sign +
               QStringLiteral("Quantity) as numeric(18, 3)) as ") + quantityName + QStringLiteral(",cast(sum(") + sign +
               QStringLiteral("Amount) as numeric(18, 3)) as ") + amountName + QStringLiteral(" from (") +
               movements + QStringLiteral(") a") + QStringLiteral(" Group By ") +
               e.join(u',');
    };
    const QString &nl = SqlLineBreak();
    // OrderQuarter uses integer division: month 1 gives (1+2)/3=1, month 4 gives 2 and month 12
    // gives 4. The sales side a is left joined to purchases b on every grouping column, so a group
    // with no purchases keeps its sales and ProfitAmount equals OffAmount.
    entry->TableName = u'(' + nl + QStringLiteral(" select a.*, ") + nl +
                       QStringLiteral(" cast((cast(a.OrderMonth as int) + 2) / 3 as varchar) as OrderQuarter,") + nl +
                       QStringLiteral(" b.ToQuantity, b.ToAmount, IsNull(a.OffAmount,0)- IsNull(b.ToAmount,0) as ProfitAmount") +
                       nl + QStringLiteral(" from (") + nl +
                       movementSide(-1, QStringLiteral("OffQuantity"), QStringLiteral("OffAmount")) + nl + QStringLiteral(" ) a") +
                       nl + QStringLiteral(" left join (") + nl +
                       movementSide(1, QStringLiteral("ToQuantity"), QStringLiteral("ToAmount")) + nl + QStringLiteral(" ) b on ") +
                       BuildJoinCondition(QStringLiteral("a"), QStringLiteral("b"), names.join(u',')) + nl +
                       QStringLiteral(" ) a");
}

void BuildManufactureOrderDayReport(TModuleMetadata &md)
{
    const TModuleClass *r = md.Modules.GetModuleByCode(QStringLiteral("frmReportGoodsManufactureOrderDay"));
    const TModuleClass *q = md.Modules.GetModuleByCode(QStringLiteral("frmGoodsManufactureOrderQCQualified"));
    const TModuleClass *p = md.Modules.GetModuleByCode(QStringLiteral("frmSalePlanOrder"));
    const TModuleClass *o = q ? md.Modules.GetModuleByNo(q->ParentModuleNo) : nullptr;
    // Needs the report, the QC-qualified module, the sale plan and the QC module's parent. A
    // report that already has an SQL entry is left alone.
    if (!r || !q || !p || !o || md.SQLs.GetModuleSQL(r->ModuleNo, kReportTable))
        return;
    const QString &nl = SqlLineBreak();
    TModuleSQLClass *entry = md.SQLs.RegisterModuleSQL(r->ModuleNo, kReportTable);
    // q and r are the QC order's header and detail, and m is its parent order. s is the sale plan
    // reached through m's parent order number. n holds the parent's detail lines, matched by order
    // and by the parent's detail key fields.
    entry->TableName = nl + OrderLeftJoinText(*q, QStringLiteral("q"), QStringLiteral("r")) + nl +
                       ParentOrderLeftJoinText(md, *q, QStringLiteral("q"), QStringLiteral("m")) + nl +
                       QStringLiteral(" Left join ") + p->TableName + QStringLiteral(" s on m.") + o->ParentOrderNoField +
                       QStringLiteral("=s.OrderNo") + nl + QStringLiteral(" Left join ") + o->DetailTableName +
                       QStringLiteral(" n on m.OrderNo=n.OrderNo") + nl + QStringLiteral(" and ") +
                       BuildJoinCondition(QStringLiteral("r"), QStringLiteral("n"), o->DetailUseKeyField);
    int serial = 0;
    // Fields added through this helper are grouping columns unless told otherwise.
    auto add = [&](const TModuleClass &source, const TModuleFieldClass *f, const QString &alias, bool grouping = true) {
        return f ? AddReportField(md, source, *f, QString(), grouping, serial, kReportTable, *r, alias) : nullptr;
    };
    add(*q, md.Fields.GetModuleField(q->ModuleNo, 1, QStringLiteral("OrderDate")), QStringLiteral("q"));
    if (TModuleFieldClass *f = add(*p, md.Fields.GetModuleField(p->ModuleNo, 1, QStringLiteral("OrderNo")), QStringLiteral("s")))
        f->FieldCaption = p->ModuleName;
    add(*p, md.Fields.GetModuleField(p->ModuleNo, 1, p->PlanFinishDateField), QStringLiteral("s"));
    if (!p->CustomerNoField.isEmpty())
        add(*p, md.Fields.GetModuleFieldByKeyFieldName(p->ModuleNo, 1, p->CustomerNoField), QStringLiteral("s"));
    // The parent's detail key list split at commas, so A,B gives A and B.
    const QStringList keyParts = CommaParts(o->DetailUseKeyField);
    for (const TModuleFieldClass *f : md.Fields.TableFields(q->ModuleNo, 2)) {
        if (!f->ReportVisibleFlag)
            continue;
        const bool isQuantity = !q->QuantityField.isEmpty() && f->FieldName == q->QuantityField;
        // A detail field is taken when it is report-visible and is either the quantity, the
        // remark, or keyed by a single field among the parent's detail keys. A key field name
        // containing a comma never matches.
        const bool keyed = !f->KeyFieldName.isEmpty() && !f->KeyFieldName.contains(u',') && keyParts.contains(f->KeyFieldName);
        const bool remark = !q->DetailRemarkField.isEmpty() && f->FieldName == q->DetailRemarkField;
        if (!keyed && !isQuantity && !remark)
            continue;
        TModuleFieldClass *rf = add(*q, f, QStringLiteral("r"));
        // Only fields referring to the QC module's detail-use module are searchable, and only the
        // quantity is summed.
        rf->SearchFlag = f->RefModuleNo == q->DetailUseModuleNo;
        if (isQuantity)
            rf->SumFlag = true;
    }
    if (const TModuleFieldClass *oq = md.Fields.GetModuleField(o->ModuleNo, 2, o->QuantityField)) {
        // The parent order's quantity from n is added last as ManuQuantity. It is not grouped, not
        // summed and has no use type, and the parent module name is placed before its caption.
        TModuleFieldClass *rf = AddReportField(md, *o, *oq, QStringLiteral("ManuQuantity"), false, serial, kReportTable, *r,
                                               QStringLiteral("n"));
        rf->FieldCaption = o->ModuleName + u'|' + rf->FieldCaption;
        rf->SumFlag = false;
        ClearModuleFieldUseType(*rf);
    }
}
