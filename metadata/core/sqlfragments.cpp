/*
 * Builds the SQL text pieces that report and module queries are assembled from. These are
 * comma-list selects and join conditions, order header and detail joins, joins to referenced and
 * parent modules, and a chain of parent orders. There are also summed quantity sub-selects of a
 * sub-module, and inventory movement selects combined by union all. The pieces begin or end with
 * SqlLineBreak where callers concatenate them, and a join to an unregistered module comes back
 * empty. Each movement select gives its module the same fixed columns with typed NULLs for missing
 * roles, so the union members line up.
 */
#include "metadata/core/sqlfragments.h"

#include "metadata/core/commalist.h"
#include "metadata/core/modulefieldfunctions.h"
#include "metadata/core/moduleselectsql.h"

#include <QSet>

namespace CoreSql {

QString BuildSelectList(const QString &alias, const QString &fieldList)
{
    QStringList out;
    // Each comma part is prefixed with the alias, so a and GoodsNo,ColorNo give
    // a.GoodsNo,a.ColorNo; an empty alias leaves the names bare.
    for (const QString &f : CommaParts(fieldList))
        out << (alias.isEmpty() ? f : alias + u'.' + f);
    return out.join(u',');
}

QString BuildJoinCondition(const QString &aliasA, const QString &aliasB, const QString &fieldList)
{
    QStringList out;
    // Produces one equality per comma part, joined by and, so a, b and X,Y give a.X=b.X and
    // a.Y=b.Y; an empty list gives an empty string.
    for (const QString &f : CommaParts(fieldList))
        out << aliasA + u'.' + f + u'=' + aliasB + u'.' + f;
    return out.join(QStringLiteral(" and "));
}

QString SignText(int sign)
{
    // Only 1 gives +; every other value, 0 included, gives -.
    return sign == 1 ? QStringLiteral("+") : QStringLiteral("-");
}

QString NegativeSignText(int sign)
{
    // Only -1 gives -; every other value gives no sign.
    return sign == -1 ? QStringLiteral("-") : QString();
}

} // namespace CoreSql

using namespace CoreSql;

namespace {

QString orderJoinText(const TModuleClass &m, const QString &a, const QString &b, const QString &join)
{
    const QString &nl = SqlLineBreak();
    // The header table under alias a is joined to its detail table under alias b on OrderNo, using
    // the join keyword the caller supplies.
    return u' ' + m.TableName + u' ' + a + nl + join + m.DetailTableName + u' ' + b + QStringLiteral(" on ") + a +
           QStringLiteral(".OrderNo=") + b + QStringLiteral(".OrderNo") + nl;
}

// "a.<role>" for a role field the module has; a NULL of the column's kind when it has
// none, so a module without, say, a department still gives a valid union member.
QString roleColumn(const QString &role, const QString &nullExpression)
{
    return role.isEmpty() ? nullExpression : QStringLiteral("a.") + role;
}

} // namespace

QString OrderLeftJoinText(const TModuleClass &module, const QString &headerAlias, const QString &detailAlias)
{
    return orderJoinText(module, headerAlias, detailAlias, QStringLiteral(" Left join "));
}

QString OrderInnerJoinText(const TModuleClass &module, const QString &headerAlias, const QString &detailAlias)
{
    return orderJoinText(module, headerAlias, detailAlias, QStringLiteral(" inner join "));
}

QString RefModuleLeftJoinText(const TModuleMetadata &md, int32_t refModuleNo, const QString &fromAlias,
                              const QString &joinAlias)
{
    // An unregistered module gives an empty string. For example, alias a, join alias t and key K
    // give left join on a.K=t.K. With no join alias, the table name itself qualifies the right
    // side.
    const TModuleClass *r = md.Modules.GetModuleByNo(refModuleNo);
    if (!r)
        return {};
    const QString &t = r->TableName;
    const QString &k = r->PrimaryKeyField;
    return SqlLineBreak() + QStringLiteral(" left join ") + t + u' ' + joinAlias + QStringLiteral(" on ") + fromAlias +
           u'.' + k + u'=' + (joinAlias.isEmpty() ? t : joinAlias) + u'.' + k;
}

QString ParentOrderLeftJoinText(const TModuleMetadata &md, const TModuleClass &module, const QString &alias,
                                const QString &parentAlias)
{
    const TModuleClass *parent = md.Modules.GetModuleByNo(module.ParentModuleNo);
    if (!parent)
        return {};
    // The module's parent order number column, as GetParentOrderNoField gives it, is matched to
    // the parent's OrderNo.
    return QStringLiteral(" Left join ") + parent->TableName + u' ' + parentAlias + QStringLiteral(" on ") + alias +
           u'.' + GetParentOrderNoField(module) + u'=' + parentAlias + QStringLiteral(".OrderNo");
}

TParentOrderChain BuildParentOrderChain(const TModuleMetadata &md, const TModuleClass *report,
                                        const TModuleClass &subModule, bool followToTop)
{
    // The chain starts at the sub-module as p0. Each parent joined becomes p1, p2 and so on,
    // linked from the child's parent order number field to the parent's OrderNo.
    TParentOrderChain c;
    c.firstAlias = c.lastAlias = QStringLiteral("p0");
    c.fromText = subModule.TableName + QStringLiteral(" p0");
    c.top = &subModule;
    int n = 0;
    // Parent links come from data; a module seen before ends the walk instead of looping.
    QSet<int32_t> seen{subModule.ModuleNo};
    while (const TModuleClass *q = md.Modules.GetModuleByNo(c.top->ParentModuleNo)) {
        if (seen.contains(q->ModuleNo))
            break;
        // Without followToTop the walk stops before a parent that has no registered parent of its
        // own, and before the report module. For example, for S under Q under P with P at the top,
        // only Q is joined, as p1.
        if (!followToTop && (!md.Modules.GetModuleByNo(q->ParentModuleNo) || q == report))
            break;
        const QString &f = c.top->ParentOrderNoField;
        // A child without a parent order number field cannot be linked upward, so the walk ends
        // there.
        if (f.isEmpty())
            break;
        seen.insert(q->ModuleNo);
        const QString condition = QStringLiteral("p") + QString::number(n) + u'.' + f;
        ++n;
        c.lastAlias = QStringLiteral("p") + QString::number(n);
        c.fromText += SqlLineBreak() + QStringLiteral(" \tleft join ") + q->TableName + u' ' + c.lastAlias +
                      QStringLiteral(" on ") + condition + u'=' + c.lastAlias + QStringLiteral(".OrderNo");
        c.top = q;
    }
    return c;
}

QString BuildSubModuleQuantityJoin(const TModuleMetadata &md, const TModuleClass *report, const TModuleClass &s,
                                   const QString &headerAlias, const QString &detailAlias, const QString &joinAlias,
                                   const QString &auditValue)
{
    // A sub-module with no quantity field, or whose quantity field is not found in its detail
    // table, gives no join.
    const TModuleFieldClass *quantity = md.Fields.GetModuleField(s.ModuleNo, 2, s.QuantityField);
    if (s.QuantityField.isEmpty() || !quantity)
        return {};
    const QString &nl = SqlLineBreak();
    const QString &k = s.DetailUseKeyField;
    const TParentOrderChain chain = BuildParentOrderChain(md, report, s, false);
    QString from = chain.fromText + nl + QStringLiteral(" \tleft join ") + s.DetailTableName + QStringLiteral(" b on ") +
                   chain.firstAlias + QStringLiteral(".OrderNo=b.OrderNo") + nl;
    // Sums are keyed by the top order's parent order number when it has one, else by its own
    // OrderNo. That key becomes the OrderNo column the header is joined on.
    QString orderKey = QStringLiteral("OrderNo");
    QString condition;
    if (!chain.top->ParentOrderNoField.isEmpty()) {
        orderKey = chain.top->ParentOrderNoField;
        // With a parent order number in use, only rows are counted whose value in the last chain
        // table, under the sub-module's parent order number field name, is above 0.
        condition = chain.lastAlias + u'.' + s.ParentOrderNoField + QStringLiteral(">0 ");
    }
    // An audit value adds a test on the last chain table's audit field, reading NULL as 0.
    if (!auditValue.isEmpty()) {
        const QString audited =
            QStringLiteral("IsNull(") + chain.lastAlias + u'.' + s.AuditFlagField + QStringLiteral(",0)=") + auditValue;
        condition = condition.isEmpty() ? audited : condition + QStringLiteral(" and ") + audited;
    }
    const QString where = condition.isEmpty() ? QString() : QStringLiteral("  where ") + condition;
    const QString e = chain.lastAlias + u'.' + orderKey;
    const QString keys = BuildSelectList(QStringLiteral("b"), k);
    // The sub-select yields OrderNo, the detail key columns and Quantity cast to the quantity
    // field's type, grouped by the order key and the detail keys.
    const QString sub = nl + QStringLiteral("  select ") + e + QStringLiteral(" as OrderNo,") + keys + nl +
                        QStringLiteral("   ,cast(sum(b.") + s.QuantityField + QStringLiteral(") as ") +
                        quantity->FieldDataTypeCode + QStringLiteral(") as Quantity") + nl + QStringLiteral("  from ") +
                        from + nl + where + nl + QStringLiteral("  group by ") + e + u',' + keys + nl;
    // The text starts at join with no kind, so the caller puts left or inner in front. It matches
    // the header on OrderNo and the detail on the sub-module's key fields.
    return QStringLiteral(" join (") + sub + QStringLiteral(" ) ") + joinAlias + QStringLiteral(" on ") + headerAlias +
           QStringLiteral(".OrderNo=") + joinAlias + QStringLiteral(".OrderNo") + nl + QStringLiteral("   and ") +
           BuildJoinCondition(detailAlias, joinAlias, k) + nl;
}

QString BuildSubQueryJoin(const TModuleMetadata &md, const TModuleClass &module, const QString &headerAlias,
                          const QString &detailAlias, const TModuleClass &subModule, const QString &subSql,
                          const QString &alias)
{
    const QString &nl = SqlLineBreak();
    // The sub-query is matched from the header's OrderNo to the sub-module's parent order number
    // column in the sub-query.
    QString text = nl + QStringLiteral(" left join (") + nl + subSql + nl + QStringLiteral(" ) ") + alias +
                   QStringLiteral(" on ") + headerAlias + QStringLiteral(".OrderNo=") + alias + u'.' +
                   GetParentOrderNoField(subModule);
    // Without key fields there is nothing to add, and a bare " and " would break the join.
    if (module.DetailUseKeyField == subModule.DetailUseKeyField && !module.DetailUseKeyField.isEmpty())
        text += QStringLiteral(" and ") + BuildJoinCondition(detailAlias, alias, module.DetailUseKeyField);
    return text;
}

QString BuildSubQueryJoinOfRecord(const TModuleMetadata &md, const TModuleClass &module, const QString &headerAlias,
                                  const QString &detailAlias, const TRModuleJoinSubSql &subSql)
{
    // A record without a sub-module gives no join.
    if (!subSql.SubModule)
        return {};
    return BuildSubQueryJoin(md, module, headerAlias, detailAlias, *subSql.SubModule, subSql.SubSql,
                             subSql.SubSqlAlias);
}

QString BuildInventoryMovementSelect(const TModuleMetadata &md, const TModuleClass &m, bool auditedOnly,
                                     const QString &rightFields, const QString &extraCondition,
                                     bool includeScrapWarehouses)
{
    const QString &nl = SqlLineBreak();
    const QString nullInt = QStringLiteral("cast(null as int)");
    const QString nullMoney = QStringLiteral("cast(null as numeric(18, 2))");
    const bool goods = m.ModuleUseTypeCode == u"Goods";
    const QString &w = m.WarehouseNoField;
    QStringList columns;
    auto add = [&columns](const QString &value, const QString &name) { columns << value + QStringLiteral(" as ") + name; };
    add(QString::number(m.ModuleNo), QStringLiteral("ModuleNo"));
    add(QStringLiteral("a.OrderNo"), QStringLiteral("OrderNo"));
    add(QStringLiteral("a.OrderDate"), QStringLiteral("OrderDate"));
    // Goods modules name the warehouse column WarehouseNo, and other modules name it
    // MaterialWarehouseNo. Those other modules also give MaterialNo instead of the goods columns.
    add(QStringLiteral("a.") + w, goods ? QStringLiteral("WarehouseNo") : QStringLiteral("MaterialWarehouseNo"));
    for (const QString &kind : CommaParts(rightFields)) {
        QString expression;
        // A right kind the module cannot express adds no column.
        if (GetModuleRightFieldExpr(m, QStringLiteral("a"), kind, expression))
            add(expression, kind);
    }
    add(roleColumn(m.DepartmentNoField, nullInt), QStringLiteral("DepartmentNo"));
    add(roleColumn(m.EmployeeNoField, nullInt), QStringLiteral("EmployeeNo"));
    add(roleColumn(m.AuditFlagField, QStringLiteral("cast(null as bit)")), QStringLiteral("AuditFlag"));
    add(roleColumn(m.AuditDateField, QStringLiteral("cast(null as datetime)")), QStringLiteral("AuditDate"));
    add(roleColumn(m.RemarkField, QStringLiteral("cast(null as nvarchar(3072))")), QStringLiteral("Remark"));
    if (goods) {
        for (const QString &c : {QStringLiteral("GoodsNo"), QStringLiteral("ColorNo"), QStringLiteral("SizeNo"),
                                 QStringLiteral("UniqueCode"), QStringLiteral("ProductionDate")})
            add(QStringLiteral("b.") + c, c);
    } else {
        add(QStringLiteral("b.MaterialNo"), QStringLiteral("MaterialNo"));
    }
    // The inventory flag sets the sign: flag 1 keeps quantity and amount as they are, and any
    // other value negates them, so flag -1 and a line of 5 give -5. The union never passes a
    // module whose flag is 0.
    const QString sign = SignText(m.UpdateInventoryFlag);
    add(sign + QStringLiteral("b.") + m.QuantityField, QStringLiteral("Quantity"));
    add(m.PriceField.isEmpty() ? nullMoney : QStringLiteral("b.") + m.PriceField, QStringLiteral("Price"));
    // The amount follows the amount field itself: a module with a price but no amount
    // field must not produce "+b." (no column), and one with an amount but no price keeps
    // its amount.
    add(m.AmountField.isEmpty() ? nullMoney : sign + QStringLiteral("b.") + m.AmountField, QStringLiteral("Amount"));
    add(QString::number(m.UpdateInventoryFlag), QStringLiteral("UpdateInventoryFlag"));

    QStringList conditions;
    // Only audited orders are taken when asked and the module has an audit field; otherwise every
    // order is taken.
    if (auditedOnly && !m.AuditFlagField.isEmpty())
        conditions << QStringLiteral("a.") + m.AuditFlagField + QStringLiteral("=1");
    if (!extraCondition.isEmpty())
        conditions << extraCondition;
    QString warehouseJoin;
    // When scrap warehouses are excluded and the warehouse field refers to a registered module,
    // that table is joined as w and rows in a scrap warehouse are dropped. A NULL scrap flag
    // counts as not scrap.
    if (!includeScrapWarehouses) {
        const TModuleFieldClass *wf = md.Fields.GetModuleFieldByKeyFieldName(m.ModuleNo, 1, w);
        const TModuleClass *wm = wf ? md.Modules.GetModuleByNo(wf->RefModuleNo) : nullptr;
        if (wm) {
            warehouseJoin = QStringLiteral(" left join ") + wm->TableName + QStringLiteral(" w on a.") + w +
                            QStringLiteral("=w.") + wm->PrimaryKeyField;
            conditions << QStringLiteral("IsNull(w.IsScrapWarehouse,0)=0");
        }
    }
    return QStringLiteral("select ") + columns.join(u',') + nl + QStringLiteral(" from ") +
           OrderInnerJoinText(m, QStringLiteral("a"), QStringLiteral("b")) + nl + warehouseJoin + nl +
           (conditions.isEmpty() ? QString() : QStringLiteral(" where ") + conditions.join(QStringLiteral(" and "))) +
           nl;
}

QString BuildInventoryMovementUnion(const TModuleMetadata &md, const QString &productType, int direction,
                                    const QString &extraCondition, bool includeScrapWarehouses,
                                    bool returnsOnlyWithTheirOrders)
{
    QStringList parts;
    QSet<int32_t> included;
    for (const auto &m : md.Modules.Items()) {
        // Only modules of the product type that have a warehouse field take part.
        if (m->ModuleUseTypeCode != productType || m->WarehouseNoField.isEmpty())
            continue;
        const int f = m->UpdateInventoryFlag;
        // Direction 0 takes every module that moves stock, while 1 or -1 takes the modules whose
        // flag has that sign. Under returnsOnlyWithTheirOrders a return never enters this way.
        const bool sameWay =
            ((direction == 0 && f != 0) || f * direction > 0) && !(returnsOnlyWithTheirOrders && m->IsReturnModule);
        // Only a return goes back against its own order. The receiving half of a transfer
        // also has the opposite flag and an included parent, but it is a movement of its
        // own warehouse, never a sale or purchase taken back in the sender's.
        const bool returnOfIncluded = m->IsReturnModule && f != 0 && f == -direction && m->ParentModuleNo > 0 &&
                                      included.contains(m->ParentModuleNo);
        if (!sameWay && !returnOfIncluded)
            continue;
        // A module is marked as included when it is added, so a return only finds a parent listed
        // earlier in the module order. For direction -1, a sale with flag -1 is taken, and its
        // return with flag 1 follows through the sale. A purchase return with flag -1 stays out
        // under returnsOnlyWithTheirOrders, because its purchase is not included.
        included.insert(m->ModuleNo);
        parts << BuildInventoryMovementSelect(md, *m, true, QString(), extraCondition, includeScrapWarehouses);
    }
    const QString &nl = SqlLineBreak();
    // When no module matches, the result is an empty string.
    return parts.join(nl + QStringLiteral(" union all ") + nl);
}

QString BuildGoodsMovementUnion(const TModuleMetadata &md, int direction)
{
    // All goods modules that move stock are taken for direction 0, scrap warehouses are kept, and
    // the last flag is left at its default.
    return BuildInventoryMovementUnion(md, QStringLiteral("Goods"), direction, QString(), true);
}
