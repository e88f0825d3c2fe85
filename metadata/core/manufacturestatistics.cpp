// The manufacture statistics joined into the sale-plan and manufacture-order reports:
// aggregate sub-selects over the manufacture modules, nested level by level, each level's
// columns aggregated again by the next.
#include "metadata/core/modulefieldfunctions.h"
#include "metadata/core/moduleselectsql.h"
#include "metadata/core/specialreportmodules.h"
#include "metadata/core/sqlfragments.h"

#include <vector>

using namespace CoreSql;

namespace {

// Every statistics field and the SQL entry that receives the joins belong to table 1 of the report
// module.
constexpr int32_t kReportTable = 1;

// One aggregated column: a function over a field of an order module.
struct TAggregateItem {
    // The SQL aggregate name, such as "sum", "min", "max" or "avg", applied to field of module.
    QString function;
    const TModuleFieldClass *field = nullptr;
    const TModuleClass *module = nullptr;
};

using TNamedColumns = std::vector<std::pair<QString, QString>>; // (name, column)

// Renders each pair as "column name" and joins them with commas; ("A","x") and ("B","y") give "x
// A,y B".
QString joinNameValues(const TNamedColumns &columns)
{
    QStringList out;
    for (const auto &[name, column] : columns)
        out << column + u' ' + name;
    return out.join(u',');
}

// Holds the metadata and the report being extended. Building through it inserts report fields into
// md.Fields and rewrites their aliases.
struct TStatisticsBuild {
    TModuleMetadata &md;
    const TModuleClass &report;

    // Inserts one report field, named source table name + "_" + field name, right after previous,
    // and appends its select column to pairs.
    TModuleFieldClass *addAggregateField(const TModuleFieldClass *previous, const TAggregateItem &item,
                                         const QString &headerAlias, const QString &detailAlias, TNamedColumns &pairs)
    {
        const TModuleFieldClass &g = *item.field;
        const TModuleClass &s = *item.module;
        // Fields of table 1 are read from the header alias; all other fields are read from the
        // detail alias.
        const QString alias = g.TableNo == 1 ? headerAlias : detailAlias;
        TModuleFieldClass *f = md.Fields.InsertModuleFieldAfter(report.ModuleNo, kReportTable,
                                                               s.TableName + u'_' + g.FieldName, previous);
        // For a reference field, the sub-select yields the key column instead of the field. The
        // report field keeps RefModuleNo and the prefixed key name so the reference can still be
        // resolved. The key type falls back to "int" when the key field is not found.
        if (g.RefModuleNo > 0) {
            const QString key = s.TableName + u'_' + g.KeyFieldName;
            const TModuleFieldClass *keyField = md.Fields.GetModuleField(s.ModuleNo, g.TableNo, g.KeyFieldName);
            const QString keyType = keyField ? keyField->FieldDataTypeCode : QStringLiteral("int");
            pairs.emplace_back(key, CastAggregateColumn(keyType, item.function, alias, g.KeyFieldName));
            f->OriFieldName = g.OriFieldName;
            f->RefModuleNo = g.RefModuleNo;
            f->KeyFieldName = key;
        } else {
            pairs.emplace_back(f->FieldName, CastAggregateColumn(g.FieldDataTypeCode, item.function, alias, g.FieldName));
        }
        f->FieldDataTypeCode = g.FieldDataTypeCode;
        f->ColumnWidth = g.ColumnWidth;
        f->SumFlag = g.SumFlag;
        f->ControlTypeCode = g.ControlTypeCode;
        f->OperatorTypeCode = g.OperatorTypeCode;
        f->FinanceFieldFlag = g.FinanceFieldFlag;
        f->IsPercentageField = g.IsPercentageField;
        // The caption is "module name|field caption", so columns of different order modules can be
        // told apart.
        f->FieldCaption = s.ModuleName + u'|' + g.FieldCaption;
        f->ReadOnlyFlag = f->VisibleFlag = true;
        // Keyed to the header alias even for detail fields; a later nesting level moves this alias
        // to its own.
        f->KeyFieldNameTableAlias = headerAlias;
        f->SourceModuleNo = s.ModuleNo;
        return f;
    }

    // One level: the aggregate report fields after `previous`, and the sub-select text.
    TModuleFieldClass *buildSubSelect(TModuleFieldClass *previous, const std::vector<TAggregateItem> &items,
                                      const QStringList &searchNames, const QString &h, const QString &d,
                                      const QString &furtherColumns, const TRModuleJoinSubSql &inner,
                                      const TModuleClass &s, QString &text, TNamedColumns &pairs)
    {
        // Cleared so pairs ends with only this level's columns, which the caller hands to
        // outerColumns.
        pairs.clear();
        TModuleFieldClass *last = previous;
        QString firstName;
        for (const TAggregateItem &item : items) {
            // Each field goes after the one made before it, so a level's fields keep the item
            // order.
            last = addAggregateField(last, item, h, d, pairs);
            if (firstName.isEmpty())
                firstName = last->FieldName;
            // Every field of the level records the name of the level's first field.
            last->KeyFieldToSourceModule = firstName;
            // Only items whose field name is in searchNames become searchable.
            if (searchNames.contains(item.field->FieldName))
                last->SearchFlag = true;
        }
        const QString &nl = SqlLineBreak();
        // y is the grouping key: the header's parent-order-number column. When the parent module
        // has the same non-empty DetailUseKeyField, the detail key columns are added to it. The
        // same text is used in select and group by.
        QString y = h + u'.' + GetParentOrderNoField(s);
        const TModuleClass *parent = md.Modules.GetModuleByNo(s.ParentModuleNo);
        if (parent && parent->DetailUseKeyField == s.DetailUseKeyField && !s.DetailUseKeyField.isEmpty())
            y += u',' + BuildSelectList(d, s.DetailUseKeyField);
        // The text has the form "select y,<aggregates>[,<further columns>] from <header joined to
        // detail>", with SqlLineBreak before select and from.
        text = nl + QStringLiteral(" select ") + y + u',' + joinNameValues(pairs) +
               (furtherColumns.isEmpty() ? QString() : u',' + furtherColumns) + nl + QStringLiteral(" from ") +
               OrderLeftJoinText(s, h, d);
        // When an inner level is given, its sub-select is joined in. Every report field still
        // keyed to the inner alias is then moved to this level's header alias.
        if (!inner.SubSql.isEmpty()) {
            text += BuildSubQueryJoinOfRecord(md, s, h, d, inner);
            for (TModuleFieldClass *f : md.Fields.TableFields(report.ModuleNo, kReportTable)) {
                if (f->KeyFieldNameTableAlias == inner.SubSqlAlias)
                    f->KeyFieldNameTableAlias = h;
            }
        }
        // Grouping by the same y that was selected gives one row per parent order (and detail
        // key).
        text += QStringLiteral(" group by ") + y;
        return last;
    }

    // Appends one entry to outer per name in pairs, then re-aggregates the first running.size()
    // entries over alias.name with running item i's function. For example, after level 1 with one
    // item, outer holds one column over o1; after level 2 adds three items, it holds four columns,
    // all over o2.
    static void outerColumns(const std::vector<TAggregateItem> &running, const QString &alias,
                             const TNamedColumns &pairs, TNamedColumns &outer)
    {
        for (const auto &[name, column] : pairs)
            outer.emplace_back(name, QString());
        for (size_t i = 0; i < running.size() && i < outer.size(); ++i)
            outer[i].second = CastAggregateColumn(running[i].field->FieldDataTypeCode, running[i].function, alias,
                                                  outer[i].first);
    }

    // The report's table-1 SQL entry, whose TableName receives the joins; null when the report has
    // none.
    TModuleSQLClass *entry() const { return md.SQLs.GetModuleSQL(report.ModuleNo, kReportTable); }
};

// An item over an existing field; items whose module lacks the field are left out.
void addItem(std::vector<TAggregateItem> &items, const TModuleMetadata &md, const TModuleClass &s, int32_t table,
             const QString &fieldName, const char *function)
{
    // A module property left empty adds no item.
    if (fieldName.isEmpty())
        return;
    if (const TModuleFieldClass *f = md.Fields.GetModuleField(s.ModuleNo, table, fieldName))
        items.push_back({QString::fromLatin1(function), f, &s});
}

// One level over the process module, joined to module m through BuildSubQueryJoin under alias o1.
void addManufactureOrderProcessStatistics(TModuleMetadata &md, const TModuleClass &m, const TModuleClass &r)
{
    const TModuleClass *s = md.Modules.GetModuleByCode(QStringLiteral("frmGoodsManufactureOrderProcess"));
    TStatisticsBuild b{md, r};
    TModuleSQLClass *entry = b.entry();
    // Nothing changes when the process module or the report's SQL entry is missing.
    if (!s || !entry)
        return;
    std::vector<TAggregateItem> items;
    addItem(items, md, *s, 1, QStringLiteral("OrderNo"), "min");
    addItem(items, md, *s, 1, s->PlanFinishDateField, "max");
    // The current-process field is found by its key field name, not by its field name, and
    // aggregated with min.
    if (const TModuleFieldClass *current =
            md.Fields.GetModuleFieldByKeyFieldName(s->ModuleNo, 1, s->ManufactureCurrentProcessNoField))
        items.push_back({QStringLiteral("min"), current, s});
    addItem(items, md, *s, 2, s->QuantityField, "sum");
    addItem(items, md, *s, 2, s->FinishQuantityField, "sum");
    addItem(items, md, *s, 2, s->UnFinishQuantityField, "sum");
    addItem(items, md, *s, 1, s->AvgTimelyFinishQuantityRateField, "avg");
    // With no items, no field is inserted and no join is added.
    if (items.empty())
        return;
    QString text;
    TNamedColumns pairs;
    // The new fields go after the report's current last table-1 field.
    b.buildSubSelect(md.Fields.GetLastModuleField(r.ModuleNo, kReportTable), items, {}, QStringLiteral("o1"),
                     QStringLiteral("od1"), QString(), {}, *s, text, pairs);
    // The sub-select is appended to the entry's TableName as a join aliased o1.
    entry->TableName += BuildSubQueryJoin(md, m, QStringLiteral("a"), QStringLiteral("b"), *s, text, QStringLiteral("o1"));
}

// Builds three nested levels: QC-unqualified quantities (o1) inside the manufacture order's
// primary sub-module (o2), inside the manufacture order (o3). A separate fourth level (o4) covers
// the sale plan's primary sub-module.
void addSalePlanManufactureStatistics(TModuleMetadata &md, const TModuleClass &m, const TModuleClass &r)
{
    const TModuleClass *g = md.Modules.GetModuleByCode(QStringLiteral("frmGoodsManufactureOrder"));
    const TModuleClass *u = md.Modules.GetModuleByCode(QStringLiteral("frmGoodsManufactureOrderQCUnQualified"));
    const TModuleClass *v = g ? md.Modules.GetModuleByNo(g->PrimarySubModuleNo) : nullptr;
    TStatisticsBuild b{md, r};
    TModuleSQLClass *entry = b.entry();
    // All three manufacture modules and the SQL entry are required; without any of them nothing is
    // changed.
    if (!g || !u || !v || !entry)
        return;
    std::vector<TAggregateItem> running;
    TNamedColumns outer, pairs;
    // Levels 1 to 3 all go right after the report's last field as it was before level 1.
    TModuleFieldClass *anchor = md.Fields.GetLastModuleField(r.ModuleNo, kReportTable);

    std::vector<TAggregateItem> level1;
    addItem(level1, md, *u, 2, u->QuantityField, "sum");
    // Each level returns early when it has no items. Fields of earlier levels stay inserted, but
    // no join is added.
    if (level1.empty())
        return;
    QString text1;
    b.buildSubSelect(anchor, level1, {}, QStringLiteral("o1"), QStringLiteral("od1"), QString(), {}, *u, text1, pairs);
    running.insert(running.end(), level1.begin(), level1.end());
    TStatisticsBuild::outerColumns(running, QStringLiteral("o1"), pairs, outer);

    std::vector<TAggregateItem> level2;
    addItem(level2, md, *v, 1, QStringLiteral("OrderNo"), "min");
    addItem(level2, md, *v, 1, QStringLiteral("OrderDate"), "min");
    addItem(level2, md, *v, 2, v->QuantityField, "sum");
    if (level2.empty())
        return;
    QString text2;
    // Level 2 is also inserted after the anchor, so the final order is level 3's fields, then
    // level 2's, then level 1's.
    b.buildSubSelect(anchor, level2, {}, QStringLiteral("o2"), QStringLiteral("od2"), joinNameValues(outer),
                     {u, text1, QStringLiteral("o1")}, *v, text2, pairs);
    running.insert(running.end(), level2.begin(), level2.end());
    TStatisticsBuild::outerColumns(running, QStringLiteral("o2"), pairs, outer);

    std::vector<TAggregateItem> level3;
    addItem(level3, md, *g, 1, QStringLiteral("OrderNo"), "min");
    addItem(level3, md, *g, 1, QStringLiteral("OrderDate"), "min");
    addItem(level3, md, *g, 1, g->PlanFinishDateField, "max");
    addItem(level3, md, *g, 2, g->QuantityField, "sum");
    addItem(level3, md, *g, 2, g->DetailQuantityFinishFlagField, "min");
    addItem(level3, md, *g, 1, g->AvgTimelyFinishQuantityRateField, "avg");
    if (level3.empty())
        return;
    QString text3;
    // Only level 3's finish-flag field is made searchable.
    b.buildSubSelect(anchor, level3, {g->DetailQuantityFinishFlagField}, QStringLiteral("o3"), QStringLiteral("od3"),
                     joinNameValues(outer), {v, text2, QStringLiteral("o2")}, *g, text3, pairs);
    // Only level 3 is joined to the report; it carries levels 1 and 2 nested inside it.
    entry->TableName += BuildSubQueryJoin(md, m, QStringLiteral("a"), QStringLiteral("b"), *g, text3, QStringLiteral("o3"));

    // Level 4: the primary sub-module's orders; its return module's report field is
    // registered, but that sub-select is composed and never joined, as it has always been.
    const TModuleClass *w = md.Modules.GetModuleByNo(m.PrimarySubModuleNo);
    const TModuleClass *x = w ? md.Modules.GetModuleByNo(w->ReturnModuleNo) : nullptr;
    // Level 4 needs only w; the return module x is optional.
    if (!w)
        return;
    // Taken now, so level 4 goes after every field added so far.
    TModuleFieldClass *last4 = md.Fields.GetLastModuleField(r.ModuleNo, kReportTable);
    // Stays empty when x is missing or has no quantity field; level 4 then gets no further
    // columns.
    TNamedColumns returnPairs;
    if (x) {
        std::vector<TAggregateItem> returnItems;
        addItem(returnItems, md, *x, 2, x->QuantityField, "sum");
        QString unused;
        if (!returnItems.empty())
            b.buildSubSelect(last4, returnItems, {}, QStringLiteral("o4"), QStringLiteral("od4"), QString(), {}, *x,
                             unused, returnPairs);
    }
    std::vector<TAggregateItem> level4;
    addItem(level4, md, *w, 1, QStringLiteral("OrderNo"), "min");
    addItem(level4, md, *w, 1, QStringLiteral("OrderDate"), "min");
    addItem(level4, md, *w, 2, w->QuantityField, "sum");
    if (level4.empty())
        return;
    QString text4;
    // Also inserted after last4, so level 4's fields come before the return module's field.
    b.buildSubSelect(last4, level4, {}, QStringLiteral("o4"), QStringLiteral("od4"), joinNameValues(returnPairs), {}, *w,
                     text4, pairs);
    // Joined as o4, separately from the o3 join.
    entry->TableName += BuildSubQueryJoin(md, m, QStringLiteral("a"), QStringLiteral("b"), *w, text4, QStringLiteral("o4"));
}

} // namespace

// Dispatches on the exact module code; any other module is left unchanged.
void AddManufactureStatistics(TModuleMetadata &md, const TModuleClass &module, const TModuleClass &report)
{
    if (module.ModuleCode == u"frmSalePlanOrder")
        addSalePlanManufactureStatistics(md, module, report);
    else if (module.ModuleCode == u"frmGoodsManufactureOrder")
        addManufactureOrderProcessStatistics(md, module, report);
}
