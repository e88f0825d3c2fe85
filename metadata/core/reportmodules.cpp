/*
 * Builds the report modules derived from order modules. For each report it registers field
 * descriptors in the report's table 1 and a module SQL entry whose TableName is the FROM
 * expression. A report named by a single order module gets a header-left-join-detail source. A
 * report shared by several modules, and the fixed reports, first compute the fields common to all
 * their modules, register the first module's fields, and then replace TableName with a
 * parenthesised union of one select per module. The builders here skip any report that already has
 * module SQL, so the first one to reach a report owns it.
 */
#include "metadata/core/reportmodules.h"

#include "metadata/core/fieldtemplates.h"
#include "metadata/core/modulefieldfunctions.h"
#include "metadata/core/modulelookups.h"
#include "metadata/core/moduleselectsql.h"
#include "metadata/core/moduletypes.h"
#include "metadata/core/reportsourcewalker.h"
#include "metadata/core/specialreportmodules.h"
#include "metadata/core/sqlfragments.h"

#include <QRegularExpression>
#include <QSet>

namespace {

// Report fields and the report's module SQL are all registered under this table number of the
// report module.
constexpr int32_t kReportTable = 1;

bool isIdentifier(const QString &text)
{
    // Only ASCII letters, digits and underscores. "Qty" is a plain column, while "a.Qty" or
    // "Price*Qty" is not. This decides whether a column may take an alias prefix.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_]+$"));
    return plain.match(text).hasMatch();
}

// The nearest ancestor whose quantities must be finished.
const TModuleClass *finishingAncestor(const TModuleMetadata &md, const TModuleClass &m)
{
    // Seeding with m itself ends the walk with null when the parent chain loops back to m or to
    // any visited module.
    QSet<int32_t> seen{m.ModuleNo};
    const TModuleClass *p = md.Modules.GetModuleByNo(m.ParentModuleNo);
    while (p && !seen.contains(p->ModuleNo)) {
        if (p->QuantityNeedToBeFinished)
            return p;
        seen.insert(p->ModuleNo);
        p = md.Modules.GetModuleByNo(p->ParentModuleNo);
    }
    return nullptr;
}

// The finish sub-module's field that matches an order field: its warehouse name next to
// the warehouse, its audit flag next to the audit flag, its quantity next to the quantity.
const TModuleFieldClass *findFinishSubModuleField(const TModuleMetadata &md, const TModuleClass &m, int32_t table,
                                                  const TModuleFieldClass &f, const TModuleClass &s)
{
    // The warehouse is matched on the order field's key field, and the sub-module's counterpart is
    // found by its key field name. The audit flag and quantity are matched on field name. The
    // first matching role wins, and a sub-module lacking the counterpart gives null.
    if (!m.WarehouseNoField.isEmpty() && f.KeyFieldName == m.WarehouseNoField && !s.WarehouseNoField.isEmpty())
        return md.Fields.GetModuleFieldByKeyFieldName(s.ModuleNo, table, s.WarehouseNoField);
    if (!m.AuditFlagField.isEmpty() && f.FieldName == m.AuditFlagField)
        return md.Fields.GetModuleField(s.ModuleNo, table, s.AuditFlagField);
    if (!m.QuantityField.isEmpty() && f.FieldName == m.QuantityField)
        return md.Fields.GetModuleField(s.ModuleNo, table, s.QuantityField);
    return nullptr;
}

// State shared while one order module's fields go into one report. serial is threaded through
// every registration. used keeps each field name once across header and detail. sumNames holds the
// sum names of detail fields flagged SumFlag. finishSub is the finish sub-module, when there is
// one.
struct TReportBuild {
    TModuleMetadata &md;
    TModuleClass &m;
    TModuleClass &r;
    bool unionMode;
    bool dateGroups;
    bool withDetail;
    int serial = 0;
    QSet<QString> used{};
    QStringList sumNames{};
    const TModuleClass *finishSub = nullptr;

    void addFromOrderField(int32_t table, const TModuleFieldClass &f, const QString &alias)
    {
        // Hidden fields are dropped. The exception is a header field named after a detail sum when
        // detail rows are left out, which keeps totals in a header-only report.
        if (!f.ReportVisibleFlag && (withDetail || !sumNames.contains(f.FieldName)))
            return;
        // The header is walked before the detail, so a detail field sharing a header field's name
        // is dropped.
        if (used.contains(f.FieldName))
            return;
        used.insert(f.FieldName);
        TModuleFieldClass *rf = AddReportField(md, m, f, QString(), dateGroups, serial, kReportTable, r, alias);
        // This overrides the ReportVisibleFlag copied by AddReportField, so the sum fields
        // admitted above show as well.
        rf->VisibleFlag = true;
        // The parent-order field loses its use type. When an ancestor requires finishing, the
        // field takes that ancestor's name as caption and source module. Otherwise it keeps the
        // copied caption.
        if (rf->FieldUseTypeCode == u"ParentOrderNo") {
            ClearModuleFieldUseType(*rf);
            if (const TModuleClass *a = finishingAncestor(md, m)) {
                rf->FieldCaption = a->ModuleName;
                rf->SourceModuleNo = a->ModuleNo;
            }
        }
        // The finish sub-module's matching field is placed right after the order field, with the
        // same alias, and registered only once.
        if (finishSub) {
            if (const TModuleFieldClass *sf = findFinishSubModuleField(md, m, table, f, *finishSub)) {
                if (!used.contains(sf->FieldName)) {
                    used.insert(sf->FieldName);
                    AddReportField(md, *finishSub, *sf, QString(), dateGroups, serial, kReportTable, r, alias);
                }
            }
        }
        // Union reports also get the signed statistics column next to a counted field.
        if (unionMode)
            BuildStatisticsColumn(md, m, &r, kReportTable, f, serial);
    }
};

} // namespace

bool ListModulesOfReport(const TModuleMetadata &md, int32_t reportModuleNo, std::vector<int32_t> *modules)
{
    int count = 0;
    for (const auto &m : md.Modules.Items()) {
        if (m->ReportModuleNo != reportModuleNo)
            continue;
        ++count;
        // Module numbers are appended even when there is only one, so callers always get the list.
        // The result is true only for two or more.
        if (modules)
            modules->push_back(m->ModuleNo);
    }
    return count > 1;
}

bool HasFinishSubModule(const TModuleMetadata &md, const TModuleClass &module)
{
    const TModuleClass *sub = md.Modules.GetModuleByNo(module.PrimarySubModuleNo);
    // A missing sub-module, or one whose PrefFieldName is not exactly "Finish", gives false.
    return sub && sub->PrefFieldName == u"Finish";
}

TModuleFieldClass *AddReportField(TModuleMetadata &md, const TModuleClass &sourceModule,
                                  const TModuleFieldClass &f, const QString &newName, bool keepGrouping,
                                  int &serialNo, int32_t reportTableNo, const TModuleClass &report, const QString &alias)
{
    const QString name = newName.isEmpty() ? f.FieldName : newName;
    TModuleFieldClass *rf = md.Fields.AppendModuleField(report.ModuleNo, reportTableNo, name, serialNo);
    CopyModuleFieldProperties(md, f, *rf);
    rf->IsMainTableField = f.TableNo == 1;
    rf->KeyFieldNameTableAlias = alias;
    // OriFieldName is recorded only on a real rename, so an empty newName or the same name leaves
    // it as copied.
    if (!newName.isEmpty() && newName != f.FieldName)
        rf->OriFieldName = f.FieldName;
    // The source module's parent-order field also takes the report template's properties on top of
    // those copied from the order field.
    if (!sourceModule.ParentOrderNoField.isEmpty() && f.FieldName == sourceModule.ParentOrderNoField)
        CopyReportTemplateProperties(md, rf->FieldName, *rf, sourceModule.ModuleNo);
    // Whatever the order field had, a report field is read-only, printable and never required.
    rf->ReadOnlyFlag = true;
    rf->PrintFlag = true;
    rf->RequiredFlag = false;
    rf->VisibleFlag = f.ReportVisibleFlag;
    rf->FinanceFieldFlag = f.FinanceFieldFlag;
    if (!keepGrouping)
        rf->GroupByFlag = false;
    // Header (table 1) fields never carry SumFlag in a report.
    if (f.TableNo == 1)
        rf->SumFlag = false;
    // This is the module passed in, so a finish sub-module field points to the sub-module, not the
    // order.
    rf->SourceModuleNo = sourceModule.ModuleNo;
    return rf;
}

QString BuildStatisticsColumn(TModuleMetadata &md, const TModuleClass &m, const TModuleClass *report,
                              int32_t reportTableNo, const TModuleFieldClass &f, int &serialNo)
{
    QString column, sign;
    const QString &name = f.FieldName;
    // The role is chosen in this order: quantity, amount, account payment, invoice. Quantity is
    // negated when UpdateInventoryFlag is -1, amount when it is 1. For example, "Qty" in a module
    // with flag -1 gives "-Qty as StatisticsQuantity".
    if (!m.QuantityField.isEmpty() && name == m.QuantityField) {
        column = QStringLiteral("StatisticsQuantity");
        sign = m.UpdateInventoryFlag == -1 ? QStringLiteral("-") : QString();
    } else if (!m.AmountField.isEmpty() && name == m.AmountField) {
        column = QStringLiteral("StatisticsAmount");
        sign = m.UpdateInventoryFlag == 1 ? QStringLiteral("-") : QString();
    } else if (!m.AccountPaymentAmountField.isEmpty() && name == m.AccountPaymentAmountField) {
        column = QStringLiteral("StatisticsAccountPaymentAmount");
        sign = CoreSql::NegativeSignText(m.UpdateAccountFlag);
    } else if (!m.InvoiceAmountField.isEmpty() && name == m.InvoiceAmountField) {
        const TModuleClass *parent = md.Modules.GetModuleByNo(m.ParentModuleNo);
        // The invoice column depends on the parent's account flag. There is no column when there
        // is no parent or its flag is 0.
        if (!parent || parent->UpdateAccountFlag == 0)
            return {};
        column = QStringLiteral("StatisticsInvoiceAmountField");
        sign = parent->UpdateAccountFlag == 1 ? QStringLiteral("-") : QString();
    } else {
        return {};
    }
    // Without a report, only the select text is produced. The union parts call it this way.
    if (report) {
        TModuleFieldClass *rf = AddFieldFromReportTemplate(md, report->ModuleNo, reportTableNo, column, m.ModuleNo, serialNo);
        // The signed expression, for example "-Qty", becomes the field's source.
        rf->OriFieldName = sign + name;
        rf->FinanceFieldFlag = f.FinanceFieldFlag;
        rf->FieldDataTypeCode = f.FieldDataTypeCode;
    }
    // The name is not alias-qualified here.
    return sign + name + QStringLiteral(" as ") + column;
}

QString BuildDateGroupColumns(TModuleMetadata &md, int32_t moduleNo, const TModuleClass *report,
                              int32_t reportTableNo, int &serialNo)
{
    QStringList columns;
    for (const QString &name : {QStringLiteral("OrderYear"), QStringLiteral("OrderMonth"), QStringLiteral("OrderDay")}) {
        const TModuleFieldClass *t = FindReportFieldTemplate(md, name);
        // Each date column is the template's OriFieldName expression, renamed to the template's
        // name.
        columns << (t ? t->OriFieldName : QString()) + QStringLiteral(" as ") + name;
        if (report)
            AddFieldFromReportTemplate(md, report->ModuleNo, reportTableNo, name, moduleNo, serialNo);
    }
    return columns.join(u',');
}

QString BuildModuleNameColumn(TModuleMetadata &md, int32_t moduleNo, const TModuleClass *report,
                              int32_t reportTableNo, int &serialNo)
{
    const TModuleFieldClass *t = FindReportFieldTemplate(md, QStringLiteral("ModuleName"));
    if (report)
        AddFieldFromReportTemplate(md, report->ModuleNo, reportTableNo, QStringLiteral("ModuleName"), moduleNo, serialNo);
    // The module number is a constant column, for example "12 as " followed by the template's key
    // field name, so each union part tags its rows with its module.
    return QString::number(moduleNo) + QStringLiteral(" as ") + (t ? t->KeyFieldName : QString());
}

QString BuildReportPartSelectText(const TModuleClass &m, const QString &headerAlias, const QString &detailAlias,
                                  const QStringList &joins, const QStringList &columns)
{
    // One select over the order's header and detail. Each extra join is followed by a line break,
    // and the conditions filter to saved orders.
    QString text = QStringLiteral("select ") + columns.join(u',') + QStringLiteral(" from ") +
                   OrderInnerJoinText(m, headerAlias, detailAlias);
    for (const QString &j : joins)
        text += u' ' + j + SqlLineBreak();
    QStringList conditions;
    // A module without an edit stamp has no saved-order test to make.
    if (!m.EditDateField.isEmpty())
        conditions << headerAlias + u'.' + m.EditDateField + QStringLiteral(" is not null ");
    // Return modules drop rows whose quantity is zero. The quantity column is left unqualified.
    if (m.IsReturnModule && !m.QuantityField.isEmpty())
        conditions << m.QuantityField + QStringLiteral("<>0");
    if (!conditions.isEmpty())
        text += QStringLiteral(" where ") + conditions.join(QStringLiteral(" and "));
    return text;
}

bool BuildOrderReportModule(TModuleMetadata &md, TModuleClass &m, TModuleClass &r, bool unionMode,
                            const TReportFieldList *fieldList, bool dateGroups, bool withDetail)
{
    // An existing entry means the report is already built. Nothing is changed and the caller sees
    // false.
    if (md.SQLs.GetModuleSQL(r.ModuleNo, kReportTable))
        return false;
    TModuleSQLClass *entry = md.SQLs.RegisterModuleSQL(r.ModuleNo, kReportTable);
    // The FROM starts with the header aliased "a". The detail join and the walker's lookup joins
    // are appended below.
    entry->TableName = m.TableName + QStringLiteral(" a") + SqlLineBreak();
    TReportBuild b{md, m, r, unionMode, dateGroups, withDetail};
    // Only detail (table 2) fields flagged SumFlag seed sumNames.
    for (const TModuleFieldClass *d : md.Fields.TableFields(m.ModuleNo, 2)) {
        if (d->SumFlag)
            b.sumNames << MakeSumFieldName(d->FieldName);
    }
    if (HasFinishSubModule(md, m))
        b.finishSub = md.Modules.GetModuleByNo(m.PrimarySubModuleNo);
    // Registration order is module name, then date groups, then header fields, then detail fields.
    // The shared serial makes this the report's column order.
    if (unionMode)
        BuildModuleNameColumn(md, m.ModuleNo, &r, kReportTable, b.serial);
    if (dateGroups)
        BuildDateGroupColumns(md, m.ModuleNo, &r, kReportTable, b.serial);
    QStringList joins;
    for (int32_t table : {1, 2}) {
        // Without detail the report is built from the header alone, and no detail join is added.
        if (table == 2 && !withDetail)
            break;
        const QString alias = table == 1 ? QStringLiteral("a") : QStringLiteral("b");
        if (table == 2)
            entry->TableName += QStringLiteral(" left join ") + m.DetailTableName +
                                QStringLiteral(" b on a.OrderNo=b.OrderNo");
        // The walker yields the table's source fields, filtered by fieldList when one is given,
        // and collects the lookup joins they need into joins.
        TReportSourceWalker walker(md, m, table, fieldList, alias, joins);
        TReportSourceItem item;
        while (walker.Next(item))
            b.addFromOrderField(table, *item.field, item.alias);
    }
    // Lookup joins go after the detail join, so they follow both aliases in the FROM.
    for (const QString &j : joins)
        entry->TableName += u' ' + j;
    return true;
}

bool BuildSingleOrderReportModule(TModuleMetadata &md, TModuleClass &m, TModuleClass &r, bool dateGroups)
{
    // A single-module report always includes detail and never has the module name or statistics
    // columns.
    return BuildOrderReportModule(md, m, r, false, nullptr, dateGroups, true);
}

QString GetReportFieldMatchKey(const TModuleMetadata &md, const TModuleFieldClass &f)
{
    // The key is chosen in this order: the field's own use type, its key field's use type, its key
    // field name, then its own name. For example, a field keyed on "WarehouseNo" whose key field
    // has no use type gives "WarehouseNo".
    if (f.FieldUseTypeNo > 0)
        return QString::number(f.FieldUseTypeNo);
    if (!f.KeyFieldName.isEmpty()) {
        const TModuleFieldClass *key = md.Fields.GetModuleField(f.ModuleNo, f.TableNo, f.KeyFieldName);
        if (key && key->FieldUseTypeNo > 0)
            return QString::number(key->FieldUseTypeNo);
        return f.KeyFieldName;
    }
    return f.FieldName;
}

bool BuildCommonReportFieldList(TModuleMetadata &md, const std::vector<int32_t> &modules, TReportFieldList &list)
{
    // The first module seeds the list with two entries per field: its match key and
    // "TableName,FieldName". Each later module removes the entries it cannot offer, leaving the
    // fields common to all modules.
    list.clear();
    bool first = true;
    for (int32_t no : modules) {
        TModuleClass *m = md.Modules.GetModuleByNo(no);
        if (!m)
            continue;
        // Every key this module offers, collected over both tables before the list is trimmed.
        QSet<QString> values; // keys and table keys of this module
        for (int32_t table : {1, 2}) {
            QStringList joins;
            // The alias and joins are not used afterwards. Only the fields the walker yields
            // matter here.
            TReportSourceWalker walker(md, *m, table, nullptr, QStringLiteral("b"), joins);
            TReportSourceItem item;
            while (walker.Next(item)) {
                const TModuleFieldClass &f = *item.field;
                if (item.isTemplate) {
                    // The goods type follows the goods name; it counts by its template's key.
                    if (f.FieldName == u"GoodsTypeName") {
                        const QString key = GetReportFieldMatchKey(md, f);
                        values.insert(key);
                        if (first)
                            list.emplace_back(f.FieldName, key);
                    }
                    // No template item other than the goods type enters the list.
                    continue;
                }
                // Temp fields, hidden fields, and fields whose OriFieldName is an expression
                // rather than a plain column cannot be matched across modules.
                if (f.IsTempField || !f.ReportVisibleFlag || !(f.OriFieldName.isEmpty() || isIdentifier(f.OriFieldName)))
                    continue;
                const QString key = GetReportFieldMatchKey(md, f);
                const QString tableKey = GetModuleTableName(md, m->ModuleNo, table) + u',' + f.FieldName;
                values.insert(key);
                values.insert(tableKey);
                if (first) {
                    list.emplace_back(f.FieldName, key);
                    list.emplace_back(f.FieldName, tableKey);
                }
            }
        }
        if (!first) {
            // An entry survives only when this module produced its key. A field with the same use
            // type in another table therefore keeps its use-type entry and loses its table entry.
            std::erase_if(list, [&](const std::pair<QString, QString> &e) { return !values.contains(e.second); });
        }
        first = false;
    }
    // Both entries of a field sit next to each other, so this keeps only the first surviving one
    // per field name.
    for (size_t i = 1; i < list.size();) {
        if (list[i].first == list[i - 1].first)
            list.erase(list.begin() + qsizetype(i));
        else
            ++i;
    }
    // An empty list means there are no common fields, and the union report is not built.
    return !list.empty();
}

// One module's part of a union report. The columns come in field-list order. For a module with a
// to-account field, a second select repeats each row with the to-account in the account column and
// the statistics signs flipped, joined by union all.
QString BuildUnionPartSelect(TModuleMetadata &md, const TModuleClass &m, bool withModuleName, bool dateGroups,
                             const TReportFieldList &fieldList)
{
    QStringList first, second, joins, bareColumns;
    // No field is registered here, so the serial number is only a placeholder.
    int unused = 0;
    bool transfer = false;
    if (withModuleName) {
        const QString c = BuildModuleNameColumn(md, m.ModuleNo, nullptr, kReportTable, unused);
        first << c;
        second << c;
    }
    if (dateGroups) {
        const QString c = BuildDateGroupColumns(md, m.ModuleNo, nullptr, kReportTable, unused);
        first << c;
        second << c;
    }
    for (int32_t table : {1, 2}) {
        const QString alias = table == 1 ? QStringLiteral("a") : QStringLiteral("b");
        TReportSourceWalker walker(md, m, table, &fieldList, alias, joins);
        TReportSourceItem item;
        while (walker.Next(item)) {
            const TModuleFieldClass &f = *item.field;
            QString column;
            // A keyed field selects its key column. Composite keys containing a comma are left
            // out. Otherwise an OriFieldName expression is renamed to the field name, or the plain
            // name is used.
            if (!f.KeyFieldName.isEmpty()) {
                if (f.KeyFieldName.contains(u','))
                    continue;
                column = f.KeyFieldName;
            } else if (!f.OriFieldName.isEmpty()) {
                column = f.OriFieldName + QStringLiteral(" as ") + f.FieldName;
            } else {
                column = f.FieldName;
            }
            // One column per name: the detail's OrderNo after the header's would name the
            // derived table's column twice.
            const QString bare = column;
            if (bareColumns.contains(bare))
                continue;
            bareColumns << bare;
            // Only plain columns take the alias. "Qty" becomes "b.Qty", while "Price*Qty as
            // Amount" stays as it is.
            if (isIdentifier(column))
                column = item.alias + u'.' + column;
            first << column;
            if (!m.ToAccountNoField.isEmpty() && bare == m.AccountNoField) {
                transfer = true;
                second << item.alias + u'.' + m.ToAccountNoField;
            } else {
                second << column;
            }
            if (withModuleName) {
                const QString stat = BuildStatisticsColumn(md, m, nullptr, kReportTable, f, unused);
                if (!stat.isEmpty()) {
                    first << stat;
                    // A leading minus flips the sign. "-Qty as StatisticsQuantity" becomes
                    // "--Qty..." and both minus signs are then cut off, leaving "Qty as
                    // StatisticsQuantity".
                    QString negated = u'-' + stat;
                    if (negated.startsWith(QStringLiteral("--")))
                        negated = negated.mid(2);
                    second << negated;
                }
            }
        }
    }
    QString text = BuildReportPartSelectText(m, QStringLiteral("a"), QStringLiteral("b"), joins, first);
    // The second select is added only when the account column was swapped.
    if (transfer) {
        const QString &nl = SqlLineBreak();
        text += nl + QStringLiteral(" union all ") + nl +
                BuildReportPartSelectText(m, QStringLiteral("a"), QStringLiteral("b"), joins, second);
    }
    return text;
}

void BuildUnionReportModule(TModuleMetadata &md, const std::vector<int32_t> &modules, TModuleClass &r, bool dateGroups)
{
    if (modules.empty())
        return;
    TModuleClass *firstModule = md.Modules.GetModuleByNo(modules.front());
    if (!firstModule)
        return;
    TReportFieldList list;
    if (!BuildCommonReportFieldList(md, modules, list))
        return;
    // The first module registers the report's fields. An already-built report stops here, so the
    // union text only ever fills a freshly created entry.
    if (!BuildOrderReportModule(md, *firstModule, r, true, &list, dateGroups, true))
        return;
    QStringList parts;
    for (int32_t no : modules) {
        if (const TModuleClass *m = md.Modules.GetModuleByNo(no))
            parts << BuildUnionPartSelect(md, *m, true, dateGroups, list);
    }
    const QString &nl = SqlLineBreak();
    const QString unionText = parts.join(nl + QStringLiteral(" union all ") + nl);
    // This happens when none of the module numbers is found.
    if (unionText.isEmpty())
        return;
    TModuleSQLClass *entry = md.SQLs.GetModuleSQL(r.ModuleNo, kReportTable);
    // The union becomes a derived table aliased "a", replacing the first module's
    // header-and-detail FROM.
    entry->TableName = u'(' + nl + unionText + nl + QStringLiteral(") a");
    QStringList joins;
    for (TModuleFieldClass *f : md.Fields.TableFields(r.ModuleNo, kReportTable)) {
        if (!f->KeyFieldNameTableAlias.isEmpty())
            f->KeyFieldNameTableAlias = QStringLiteral("a");
        if (f->RefModuleNo <= 0)
            f->OriFieldName.clear();
        // Searchable lookup fields with an operator other than "=" need their referenced module
        // joined on the derived table. Each join text is added once.
        if (f->SearchFlag && !f->OperatorTypeCode.isEmpty() && f->OperatorTypeCode != u"=" && f->RefModuleNo > 0) {
            const QString j = RefModuleLeftJoinText(md, f->RefModuleNo, QStringLiteral("a"), QString());
            if (!joins.contains(j))
                joins << j;
        }
    }
    for (const QString &j : joins)
        entry->TableName += u' ' + j;
}

void BuildOrderReportModules(TModuleMetadata &md)
{
    for (int i = 0; i < md.Modules.Count(); ++i) {
        // Modules are visited in registry order. For a shared report, the first module to reach it
        // builds it, and later modules return at the existing-SQL check. AddManufactureStatistics
        // still runs for every module that names a report.
        TModuleClass &m = *md.Modules.At(i);
        TModuleClass *r = md.Modules.GetModuleByNo(m.ReportModuleNo);
        if (!r)
            continue;
        std::vector<int32_t> modules;
        // A module with a finish sub-module builds a single-module report even when the report is
        // shared.
        if (ListModulesOfReport(md, r->ModuleNo, &modules) && !HasFinishSubModule(md, m))
            BuildUnionReportModule(md, modules, *r, true);
        else
            BuildSingleOrderReportModule(md, m, *r, true);
        AddManufactureStatistics(md, m, *r);
    }
}

namespace {
template <class Pred>
void buildFixedUnionReport(TModuleMetadata &md, const QString &reportCode, Pred takesPart)
{
    // A fixed report is found by its code and built only once. Its modules are taken in registry
    // order.
    TModuleClass *r = md.Modules.GetModuleByCode(reportCode);
    if (!r || md.SQLs.GetModuleSQL(r->ModuleNo, kReportTable))
        return;
    std::vector<int32_t> modules;
    for (const auto &m : md.Modules.Items()) {
        if (takesPart(*m))
            modules.push_back(m->ModuleNo);
    }
    BuildUnionReportModule(md, modules, *r, true);
}
} // namespace

void BuildWarehouseReport(TModuleMetadata &md)
{
    buildFixedUnionReport(md, QStringLiteral("frmReportWarehouse"), [](const TModuleClass &m) {
        // Only modules that change inventory and have the "Goods" use type take part.
        return m.UpdateInventoryFlag != 0 && m.ModuleUseTypeCode == u"Goods";
    });
}

void BuildPaymentOrderReport(TModuleMetadata &md)
{
    buildFixedUnionReport(md, QStringLiteral("frmReportPaymentOrder"),
                          [](const TModuleClass &m) { return m.UpdateAccountFlag != 0; });
}

void BuildInvoiceOrderReport(TModuleMetadata &md)
{
    buildFixedUnionReport(md, QStringLiteral("frmReportInvoiceOrder"),
                          [](const TModuleClass &m) { return m.ModuleUseTypeCode == u"Invoice"; });
}

void BuildAllOrderReport(TModuleMetadata &md)
{
    buildFixedUnionReport(md, QStringLiteral("frmReportAllOrder"), [](const TModuleClass &m) { return IsOrderModule(m); });
}

void BuildReportModules(TModuleMetadata &md)
{
    // Order reports are built first. A later builder here that reaches an already-built report
    // leaves it unchanged.
    BuildOrderReportModules(md);
    BuildUnfinishedParentReports(md);
    BuildHistoricalInventoryReport(md);
    BuildQuantityDifferenceReports(md);
    BuildWarehouseReport(md);
    BuildWarehouseProfitReport(md);
    BuildPaymentOrderReport(md);
    BuildInvoiceOrderReport(md);
    BuildAllOrderReport(md);
    BuildManufactureOrderDayReport(md);
}
