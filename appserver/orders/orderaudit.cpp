/*
 * Audits and unaudits stored orders. Run checks, in order, the auditor's right, the order's state,
 * pending approval steps, the parent quantity, the customer's credit and (on unaudit) later orders
 * that cite this one. It then stamps the header and, inside one transaction, moves stock quantity
 * and value, location stock, pending quantities, the parent's finished quantities, partner
 * balances and order balances. Every move is multiplied by a sign (+1 audit, -1 unaudit), so an
 * unaudit writes the exact opposite of the audit. TFieldBook does the numeric adds and sums the
 * net change per module and field, and those sums come back to the client as a packet.
 */
#include "appserver/orders/orderaudit.h"

#include "appserver/appservermethods.h"
#include "appserver/sessions/callerrights.h"
#include "appserver/net/callreceipts.h"
#include "appserver/orders/customercreditlimit.h"
#include "appserver/orders/orderbalances.h"
#include "appserver/orders/orderparentquantity.h"
#include "appserver/net/requestdigest.h"
#include "appserver/orders/ordertable.h"
#include "appserver/orders/pendingauditsteps.h"
#include "appserver/orders/stockvalue.h"
#include "metadata/core/financefields.h"
#include "metadata/core/modulefieldfunctions.h"
#include "metadata/core/moduleroles.h"
#include "metadata/core/moduletypes.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/rpc/rpcerrors.h"

#include <QStringList>
#include <sqlite3.h>

#include <algorithm>
#include <utility>

namespace {

// Every table and column name placed into statement text goes through the schema's quoting,
// because the names come from module metadata, not from constants.
QString Q(const QString &identifier)
{
    return TAccountSetSchema::Quoted(identifier);
}

// Gives -1, 0 or 1 by the sign of the value: 3 gives 1, -2 gives -1, 0 gives 0; the inventory and
// account flags are reduced to a direction this way.
int SignOf(int value)
{
    return (value > 0) - (value < 0);
}

TCurrency Times(TCurrency value, int factor)
{
    return TCurrency::fromRaw(value.raw * factor);
}

// Both operands share the money scale, so adding and subtracting raw values is exact.
TCurrency Plus(TCurrency a, TCurrency b)
{
    return TCurrency::fromRaw(a.raw + b.raw);
}

TCurrency Minus(TCurrency a, TCurrency b)
{
    return TCurrency::fromRaw(a.raw - b.raw);
}

// Whether an audited order of the module adds to what its customer owes (1: goods going out
// to him), lessens it (-1: his returns and his payments) or leaves it (0).
int CustomerOwesSign(const TModuleClass &m)
{
    // An order that moves stock sets the direction: goods going out (inventory flag -1) give 1,
    // goods coming back (flag 1) give -1. An order that moves no stock follows its account flag
    // with the sign turned: a flag of 1 gives -1, so it lessens what is owed; a flag of 0 gives 0.
    const int stock = SignOf(m.UpdateInventoryFlag);
    return stock != 0 ? -stock : -SignOf(m.UpdateAccountFlag);
}

// Negative values become zero. For example 5 ordered with 7 finished leaves 0 open, not -2.
TCurrency NotBelowZero(TCurrency value)
{
    return value.raw < 0 ? TCurrency{} : value;
}

QStringList CommaList(const QString &text)
{
    QStringList names;
    // Empty pieces and pieces of blanks are dropped and the others are trimmed: " a, ,b" gives
    // ["a", "b"].
    for (const QString &part : text.split(u',', Qt::SkipEmptyParts)) {
        if (!part.trimmed().isEmpty())
            names << part.trimmed();
    }
    return names;
}

QString TextOf(const QVariant &value)
{
    // A missing value (a Null column or an absent one) gives a null string, which KeyText shows as
    // an empty part.
    return value.isValid() ? value.toString() : QString();
}

// The key values of a row joined with ",", as a key text reads.
QString KeyText(const QVariantList &values)
{
    // For key values [3, "W1"] the text is "3,W1"; a Null value leaves its part empty, so [3,
    // Null] gives "3,".
    QStringList parts;
    for (const QVariant &v : values)
        parts << TextOf(v);
    return parts.join(u',');
}

QVariant RowValue(const TSqliteStatement &row, int column)
{
    // Maps SQLite's storage class to a QVariant. Null (the default case) becomes an invalid
    // QVariant, which the rest of the file reads as "no value".
    switch (row.Type(column)) {
    case TSqliteType::Integer:
        return row.Int64(column);
    case TSqliteType::Float:
        return row.Double(column);
    case TSqliteType::Text:
        return row.Text(column);
    case TSqliteType::Blob:
        return row.Bytes(column);
    default:
        return {};
    }
}

// The numbers of the audit and unaudit operations in the shared operation table, for an
// account set that does not hold that table.
constexpr qint32 AuditOperationNo = 4;
// HasRight uses these two only when no operation row with the code "audit" or "unaudit" is found,
// including when the operation table lacks its number or code column.
constexpr qint32 UnauditOperationNo = 5;

} // namespace

TCurrency MoneyOfValue(const QVariant &v)
{
    // Integers are whole units and doubles go through fromDouble. Text is trimmed and parsed, so "
    // 12.5 " gives 12.5. Text that is no number, Null and blobs all count as 0.
    switch (v.typeId()) {
    case QMetaType::LongLong:
        return TCurrency::fromInt(v.toLongLong());
    case QMetaType::Double:
        return TCurrency::fromDouble(v.toDouble());
    case QMetaType::QString:
        return TCurrency::fromString(v.toString().trimmed()).value_or(TCurrency{});
    default:
        return {};
    }
}

TCurrency OpenQuantityOf(TCurrency quantity, TCurrency finished)
{
    // The open part of a quantity: 10 ordered with 4 finished gives 6, and 10 with 12 finished
    // gives 0.
    return NotBelowZero(Minus(quantity, finished));
}

// ---- stored rows ----------------------------------------------------------------------

TStoredRow::TStoredRow(const TSqliteStatement &row)
{
    // A statement's rows come one after another with the same column names: each name is
    // lowered once, while the statement's name stays the one read before (the rows of an
    // order and of its stock took most of an audit's reading in making their names again).
    thread_local std::vector<std::pair<QByteArray, QString>> lowered;
    // The cache holds one entry per column position: the raw name seen last at that position and
    // its lowered form.
    const int count = row.ColumnCount();
    if (lowered.size() < size_t(count))
        lowered.resize(size_t(count));
    m_values.reserve(count);
    for (int c = 0; c < count; ++c) {
        const char *name = sqlite3_column_name(row.Handle(), c);
        auto &[raw, lower] = lowered[size_t(c)];
        // The lowered form is made again only when the raw bytes differ from those seen last at
        // this position. A column without a name is always made again.
        if (!name || raw != name) {
            raw = name ? QByteArray(name) : QByteArray();
            lower = row.ColumnName(c).toLower();
        }
        // Values are keyed by the lowered name, so Value and Has match column names in any case.
        m_values.insert(lower, RowValue(row, c));
    }
}

QVariant TStoredRow::Value(const QString &column) const
{
    // An empty column name gives no value. Callers can therefore pass a module role the module
    // leaves empty without checking it first.
    return column.isEmpty() ? QVariant() : m_values.value(column.toLower());
}

bool TStoredRow::Has(const QString &column) const
{
    // A column that exists but holds Null still counts as present; its value is invalid.
    return !column.isEmpty() && m_values.contains(column.toLower());
}

TCurrency TStoredRow::Money(const QString &column) const
{
    return MoneyOfValue(Value(column));
}

bool TStoredRow::Flag(const QString &column) const
{
    // Text counts as set only when it is "1" or "true" (any case) after trimming, so the text "2"
    // is not set. Other values count as set when they convert to a non-zero integer. A missing
    // value is not set.
    const QVariant v = Value(column);
    if (v.typeId() == QMetaType::QString)
        return v.toString().trimmed() == u"1" || v.toString().trimmed().compare(u"true", Qt::CaseInsensitive) == 0;
    return v.isValid() && v.toLongLong() != 0;
}

// ---- field book -----------------------------------------------------------------------

TFieldBook::TFieldBook(const TAccountSetModel &model, TSqliteDatabase &db, QString stamp)
    : m_model(model), m_db(db), m_stamp(std::move(stamp))
{
}

// Builds the read, update and insert statement texts for one field of a module's main table and
// keeps them per module and field name. The name is taken as given, so "Quantity" and "quantity"
// are kept apart.
const TFieldBook::TShape *TFieldBook::ShapeOf(const TModuleClass &module, const QString &field)
{
    const auto key = std::make_pair(module.ModuleNo, field);
    if (const auto found = m_shapes.find(key); found != m_shapes.end())
        return found->second ? &*found->second : nullptr;
    // The entry is made before the table is checked. A field the table lacks therefore stays as an
    // empty entry, and later calls answer nullptr from the cache without asking the schema again.
    std::optional<TShape> &shape = m_shapes[key];
    const TSchemaTable *table = m_model.Schema().TableOf(m_model.Metadata(), module.ModuleNo, 1);
    if (!table || !table->Column(field))
        return nullptr;
    TShape made;
    made.Keys = table->KeyColumns;
    // Falls back to the module's comma-separated primary key when the schema table lists no key
    // columns.
    if (made.Keys.isEmpty())
        made.Keys = CommaList(module.PrimaryKeyField);
    QStringList where;
    for (int i = 0; i < made.Keys.size(); ++i)
        where << QStringLiteral("%1 is ?%2").arg(Q(made.Keys[i])).arg(i + 1);
    const QString condition = where.join(QStringLiteral(" and "));
    made.Stamped = table->Column(TAccountSetSchema::EditDateColumn()) != nullptr;
    const int n = int(made.Keys.size());
    // Binding order shared by the three statements: the key values at 1..n, the field's value at
    // n+1 and the edit stamp at n+2. For keys (WarehouseNo, GoodsNo) the update reads: set
    // "Quantity" = ?3, edit date = ?4 where "WarehouseNo" is ?1 and "GoodsNo" is ?2.
    made.Read = QStringLiteral("select %1 from %2 where %3").arg(Q(field), Q(table->Name), condition);
    made.Update = QStringLiteral("update %1 set %2 = ?%3").arg(Q(table->Name), Q(field)).arg(n + 1);
    if (made.Stamped)
        made.Update += QStringLiteral(", %1 = ?%2").arg(Q(TAccountSetSchema::EditDateColumn())).arg(n + 2);
    made.Update += QStringLiteral(" where ") + condition;
    QStringList columns;
    QStringList marks;
    for (int i = 0; i < n; ++i) {
        columns << Q(made.Keys[i]);
        marks << QStringLiteral("?%1").arg(i + 1);
    }
    columns << Q(field);
    marks << QStringLiteral("?%1").arg(n + 1);
    if (made.Stamped) {
        columns << Q(TAccountSetSchema::EditDateColumn());
        marks << QStringLiteral("?%1").arg(n + 2);
    }
    // An inserted record holds only its key, the field and the stamp. Add binds exactly the same
    // places for an update and for an insert.
    made.Insert = QStringLiteral("insert into %1 (%2) values (%3)")
                      .arg(Q(table->Name), columns.join(u','), marks.join(u','));
    shape = std::move(made);
    return &*shape;
}

std::optional<TFieldBook::TShortage> TFieldBook::Add(const TModuleClass &module, const QVariantList &key,
                                                      const QString &field, TCurrency delta, bool checkNotNegative,
                                                      bool createMissing)
{
    // A zero change reads nothing, writes nothing and notes nothing, so a row with quantity 0
    // never creates a stock record.
    if (delta.raw == 0)
        return std::nullopt;
    // The statements' texts of a module's field are composed once per book: an order of
    // many rows adds to the same few fields of the same tables, row after row.
    const TShape *shape = ShapeOf(module, field);
    // A field the module's table does not have is skipped without an error.
    if (!shape)
        return std::nullopt;
    const QStringList &keys = shape->Keys;
    // The caller's key must have as many values as the table has key columns; otherwise the call
    // throws and nothing is written.
    if (keys.size() != key.size())
        throw EServerError(QStringLiteral("Module %1 is keyed by %2 fields, not %3.")
                               .arg(module.ModuleNo)
                               .arg(keys.size())
                               .arg(key.size()));
    TSqliteStatement &read = Statement(shape->Read);
    for (int i = 0; i < key.size(); ++i)
        read.Bind(i + 1, key[i]);
    const bool found = read.Step();
    // With createMissing false a missing record is left missing. The partner updates pass false,
    // so an unknown customer or supplier is not created; the stock moves pass true.
    if (!found && !createMissing) {
        read.Reset();
        return std::nullopt;
    }
    // A stored value that is Null or is no number counts as 0.
    const TCurrency old = found ? StoredCurrency(read, 0).value_or(TCurrency{}) : TCurrency{};
    // The read statement is reset before the write, because the cached statement is used again for
    // the next add.
    read.Reset();
    const TCurrency now = Plus(old, delta);
    // A shortage is reported only for a decrease that leaves the total below zero. With stock 3
    // and a change of -5 the result is -2: the shortage is returned and nothing is written or
    // noted. A missing record that receives -5 is refused the same way.
    if (checkNotNegative && delta.raw < 0 && now.raw < 0)
        return TShortage{module.ModuleNo, KeyText(key), field};
    const int n = int(key.size());
    TSqliteStatement &write = Statement(found ? shape->Update : shape->Insert);
    for (int i = 0; i < n; ++i)
        write.Bind(i + 1, key[i]);
    write.Bind(n + 1, now.toString());
    if (shape->Stamped)
        write.Bind(n + 2, m_stamp);
    write.Step();
    write.Reset();
    // The change is noted only after it is written, so a refused add never shows in the change
    // list.
    Note(module.ModuleNo, field, delta);
    return std::nullopt;
}

TSqliteStatement &TFieldBook::Statement(const QString &sql)
{
    // Prepared statements are kept by their SQL text for the book's lifetime and reset each time
    // they are handed out.
    auto found = m_statements.find(sql);
    if (found == m_statements.end())
        found = m_statements.emplace(sql, m_db.Prepare(sql)).first;
    found->second.Reset();
    return found->second;
}

void TFieldBook::Note(int32_t moduleNo, const QString &field, TCurrency delta)
{
    // Changes merge by module and by field name in any case: +5 and then -5 on one field gives 0,
    // which NonZeroChanges leaves out.
    for (TAuditChange &c : m_changes) {
        if (c.ModuleNo == moduleNo && c.FieldName.compare(field, Qt::CaseInsensitive) == 0) {
            c.Value = Plus(c.Value, delta);
            return;
        }
    }
    m_changes.push_back({moduleNo, field, delta});
}

std::vector<TAuditChange> TFieldBook::NonZeroChanges() const
{
    std::vector<TAuditChange> changes;
    for (const TAuditChange &c : m_changes) {
        if (c.Value.raw != 0)
            changes.push_back(c);
    }
    return changes;
}

// ---- the order audit ------------------------------------------------------------------

TOrderAudit::TOrderAudit(const TAccountSetModel &model, TSqliteDatabase &db, QString stamp)
    : m_model(model), m_db(db), m_stamp(std::move(stamp))
{
}

QString TOrderAudit::DefaultStepTable()
{
    // The step table used by ApprovalPending when a module names no audit procedure table of its
    // own.
    return QLatin1String(TPendingAuditSteps::StepTable);
}

bool TOrderAudit::TableHas(const QString &table, const QString &column) const
{
    // Looks the table up by name in the schema; a table the schema does not hold has no columns
    // here.
    const TSchemaTable *t = m_model.Schema().Table(table);
    return t && t->Column(column);
}

// Loads an order's header and, when asked, its detail rows. The order's key is the first name of
// the module's primary key. A module that is no order module, or that has no such table or key
// column, throws. A missing order gives nullopt.
std::optional<TOrderAudit::TOrder> TOrderAudit::Load(int32_t moduleNo, qint64 orderNo, bool withDetails) const
{
    const TModuleMetadata &md = m_model.Metadata();
    TOrder order;
    order.Module = &m_model.Module(moduleNo);
    const TSchemaTable *table = m_model.Schema().TableOf(md, moduleNo, 1);
    order.Key = order.Module->PrimaryKeyField.section(u',', 0, 0).trimmed();
    if (!IsOrderModule(*order.Module) || !table || order.Key.isEmpty() || !table->Column(order.Key))
        throw EServerError(QStringLiteral("Module %1 has no table of orders.").arg(moduleNo));
    order.Table = table->Name;
    TSqliteStatement master =
        m_db.Prepare(QStringLiteral("select * from %1 where %2 = ?1").arg(Q(order.Table), Q(order.Key)));
    master.Bind(1, orderNo);
    if (!master.Step())
        return std::nullopt;
    order.Master = TStoredRow(master);
    const TSchemaTable *detail = m_model.Schema().TableOf(md, moduleNo, 2);
    if (!withDetails || !detail)
        return order;
    // Detail rows are found through the module's detail reference field, or "OrderNo" when the
    // module names none.
    const QString ref = order.Module->DetailTableRefKeyField.isEmpty() ? QStringLiteral("OrderNo")
                                                                        : order.Module->DetailTableRefKeyField;
    // Without the reference column the order is returned with its header only and no rows.
    if (!detail->Column(ref))
        return order;
    QString sql = QStringLiteral("select * from %1 where %2 = ?1").arg(Q(detail->Name), Q(ref));
    // Rows come in SerialNo order when that column exists. FinishParent fills a parent's rows in
    // this order.
    if (detail->Column(QStringLiteral("SerialNo")))
        sql += QStringLiteral(" order by \"SerialNo\"");
    TSqliteStatement rows = m_db.Prepare(sql);
    rows.Bind(1, orderNo);
    while (rows.Step())
        order.Details.emplace_back(rows);
    return order;
}

// Checks in order: the employee must exist; a system employee holds every right; a module without
// right control lets any existing employee through; otherwise an enabled row for employee, module
// and operation must exist.
bool TOrderAudit::HasRight(int32_t employeeNo, const TModuleClass &module, bool isAudit) const
{
    const TModuleMetadata &md = m_model.Metadata();
    const TModuleClass *employees = md.Modules.GetModuleByCode(QStringLiteral("frmEmployee"));
    const TSchemaTable *employeeTable = employees ? m_model.Schema().TableOf(md, employees->ModuleNo, 1) : nullptr;
    // Without an employee table or EmployeeNo column nobody has the right.
    if (!employeeTable || !employeeTable->Column(QStringLiteral("EmployeeNo")))
        return false;
    const bool systemColumn = employeeTable->Column(QStringLiteral("SystemFlag")) != nullptr;
    // When the table has no SystemFlag column the statement selects the constant 0, so nobody
    // counts as a system employee.
    TSqliteStatement employee =
        m_db.Prepare(QStringLiteral("select %1 from %2 where \"EmployeeNo\" = ?1")
                         .arg(systemColumn ? QStringLiteral("\"SystemFlag\"") : QStringLiteral("0"),
                              Q(employeeTable->Name)));
    employee.Bind(1, employeeNo);
    if (!employee.Step())
        return false; // nobody of that number may do anything
    if (!employee.IsNull(0) && employee.Int64(0) != 0)
        return true; // a system employee holds every right
    if (!module.RightControlEnabled)
        return true;
    const TModuleClass *rights = md.Modules.GetModuleByCode(QStringLiteral("frmEmployeeModuleOperationRight"));
    const TSchemaTable *rightTable = rights ? m_model.Schema().TableOf(md, rights->ModuleNo, 1) : nullptr;
    // Right control is on but there is no rights table, so the right is refused.
    if (!rightTable)
        return false;
    qint32 operationNo = isAudit ? AuditOperationNo : UnauditOperationNo;
    // The operation's number comes from the operation row whose code is "audit" or "unaudit", when
    // the table has both columns and such a row with a number exists.
    if (const TModuleClass *operations = md.Modules.GetModuleByCode(QStringLiteral("frmOperation"))) {
        const TSchemaTable *t = m_model.Schema().TableOf(md, operations->ModuleNo, 1);
        if (t && t->Column(QStringLiteral("OperationNo")) && t->Column(QStringLiteral("OperationCode"))) {
            TSqliteStatement op = m_db.Prepare(
                QStringLiteral("select \"OperationNo\" from %1 where \"OperationCode\" = ?1").arg(Q(t->Name)));
            op.Bind(1, isAudit ? QStringLiteral("audit") : QStringLiteral("unaudit"));
            if (op.Step() && !op.IsNull(0))
                operationNo = qint32(op.Int64(0));
        }
    }
    // Only a right row whose EnabledFlag is non-zero grants the operation; a Null flag counts as
    // 0.
    TSqliteStatement right = m_db.Prepare(
        QStringLiteral("select 1 from %1 where \"EmployeeNo\" = ?1 and \"ModuleNo\" = ?2 and \"OperationNo\" = ?3 "
                       "and ifnull(\"EnabledFlag\", 0) <> 0")
            .arg(Q(rightTable->Name)));
    right.Bind(1, employeeNo);
    right.Bind(2, module.ModuleNo);
    right.Bind(3, operationNo);
    return right.Step();
}

// Reports whether approval steps of the order are still open: any step row for the order whose
// AuditFlag is 0 or Null.
bool TOrderAudit::ApprovalPending(const TModuleClass &module, qint64 orderNo) const
{
    const QString table = module.AuditProcedureTable.trimmed().isEmpty() ? DefaultStepTable()
                                                                          : module.AuditProcedureTable.trimmed();
    QStringList columns;
    {
        TSqliteStatement info = m_db.Prepare(QStringLiteral("select name from pragma_table_info(?1)"));
        info.Bind(1, table);
        while (info.Step())
            columns << info.Text(0).toLower();
    }
    if (!columns.contains(u"orderno") || !columns.contains(u"auditflag"))
        return false;
    QString sql = QStringLiteral("select 1 from %1 where \"OrderNo\" = ?1 and ifnull(\"AuditFlag\", 0) = 0")
                      .arg(Q(table));
    const bool byModule = columns.contains(u"moduleno");
    // Steps are matched by module only when the table has a ModuleNo column; without it, step rows
    // are matched by order number alone.
    if (byModule)
        sql += QStringLiteral(" and \"ModuleNo\" = ?2");
    TSqliteStatement steps = m_db.Prepare(sql);
    steps.Bind(1, orderNo);
    if (byModule)
        steps.Bind(2, module.ModuleNo);
    return steps.Step();
}

// Looks for a later order that cites this one. Each order module whose parent is this module is
// searched in its parent-order column, and the first module with a match gives its module number
// and the citing order's key as text. Run refuses an unaudit on such a hit.
std::optional<std::pair<int32_t, QString>> TOrderAudit::UsedBy(const TModuleClass &module, qint64 orderNo) const
{
    const TModuleMetadata &md = m_model.Metadata();
    const TSchemaTable *own = m_model.Schema().TableOf(md, module.ModuleNo, 1);
    for (const auto &item : md.Modules.Items()) {
        const TModuleClass &sub = *item;
        if (sub.ParentModuleNo != module.ModuleNo || !IsOrderModule(sub))
            continue;
        const TSchemaTable *table = m_model.Schema().TableOf(md, sub.ModuleNo, 1);
        const QString key = sub.PrimaryKeyField.section(u',', 0, 0).trimmed();
        // A return names the order it returns in a column of that name without the role.
        const QString parentField = !sub.ParentOrderNoField.isEmpty() ? sub.ParentOrderNoField
                                                                       : QStringLiteral("ParentOrderNo");
        // A sub-module kept in this order's own row (the receiving side of a transfer) is a
        // second half of the same order, not a later one.
        if (!table || (own && table->Name.compare(own->Name, Qt::CaseInsensitive) == 0) || key.isEmpty() ||
            !table->Column(key) || !table->Column(parentField))
            continue;
        // "order by … limit 1" names the smallest key among several citing orders.
        TSqliteStatement use = m_db.Prepare(QStringLiteral("select %1 from %2 where %3 = ?1 order by %1 limit 1")
                                                .arg(Q(key), Q(table->Name), Q(parentField)));
        use.Bind(1, orderNo);
        if (use.Step())
            return std::make_pair(sub.ModuleNo, use.Text(0));
    }
    return std::nullopt;
}

// Builds the stock record's key for one detail row, in the stock table's key column order. The
// answer is nullopt when the stock module has no table, or when a warehouse key column finds no
// value anywhere; the caller then skips the row.
std::optional<QVariantList> TOrderAudit::StockKey(const TModuleClass &order, const TModuleClass &stock,
                                                  const TStoredRow &master, const TStoredRow &row,
                                                  const QVariant &fallbackWarehouse) const
{
    const TSchemaTable *table = m_model.Schema().TableOf(m_model.Metadata(), stock.ModuleNo, 1);
    if (!table)
        return std::nullopt;
    QStringList keys = table->KeyColumns;
    if (keys.isEmpty())
        keys = CommaList(stock.PrimaryKeyField);
    QVariantList values;
    for (const QString &k : keys) {
        QVariant v;
        if (k.endsWith(u"WarehouseNo", Qt::CaseInsensitive)) {
            // The order's warehouse: the header's (its role names it, a prefix included),
            // else a column of the same name.
            v = master.Value(order.WarehouseNoField);
            if (!v.isValid())
                v = row.Value(k);
            if (!v.isValid())
                v = master.Value(k);
            if (!v.isValid())
                v = fallbackWarehouse;
            if (!v.isValid())
                return std::nullopt;
        } else {
            // Other key columns (goods, colour and so on) come from the row when it has the
            // column, even if Null there, and otherwise from the header.
            v = row.Has(k) ? row.Value(k) : master.Value(k);
        }
        values << v;
    }
    return values;
}

TCurrency TOrderAudit::OpenQuantity(const TModuleClass &module, const TStoredRow &row)
{
    // A non-Null UnFinishQuantity value is taken as it stands, clamped at 0. Otherwise the open
    // quantity is quantity minus finished: 10 ordered with 3 finished gives 7, and with no
    // finished column it gives 10.
    if (row.Has(module.UnFinishQuantityField) && !row.IsNull(module.UnFinishQuantityField))
        return NotBelowZero(row.Money(module.UnFinishQuantityField));
    return OpenQuantityOf(row.Money(module.QuantityField),
                          row.Has(module.FinishQuantityField) ? row.Money(module.FinishQuantityField) : TCurrency{});
}

// For an order that moves no stock itself but whose primary sub-module does, this gives the sign
// of the sub-module's inventory flag. The answer is 0 when the stock table has no pending column
// for that sign. The stock module is set only on a non-zero answer.
int TOrderAudit::PendingSign(const TModuleClass &module, const TModuleClass *&stock) const
{
    const TModuleMetadata &md = m_model.Metadata();
    if (module.UpdateInventoryFlag != 0 || module.PrimarySubModuleNo <= 0)
        return 0;
    const TModuleClass *sub = md.Modules.GetModuleByNo(module.PrimarySubModuleNo);
    if (!sub || sub->UpdateInventoryFlag == 0)
        return 0;
    TModuleClass *inventory = nullptr;
    if (!GetInventoryModule(md, *sub, inventory))
        return 0;
    const int sign = SignOf(sub->UpdateInventoryFlag);
    const TSchemaTable *table = m_model.Schema().TableOf(md, inventory->ModuleNo, 1);
    if (!table || !table->Column(GetPendingQuantityField(sign)))
        return 0;
    stock = inventory;
    return sign;
}

// Moves each row's quantity by direction × sign into the stock record, with a not-negative check
// and the record made when missing. For goods going out (direction -1), an audit of a row of 4
// adds -4 and the unaudit adds +4.
std::optional<TFieldBook::TShortage> TOrderAudit::MoveStock(const TOrder &order, int sign, TFieldBook &book) const
{
    const TModuleClass &m = *order.Module;
    const int direction = SignOf(m.UpdateInventoryFlag);
    TModuleClass *stock = nullptr;
    if (direction == 0 || !GetInventoryModule(m_model.Metadata(), m, stock))
        return std::nullopt;
    // The row's quantity is the module's inventory quantity role, or its plain quantity role when
    // there is none.
    const QString quantity = m.InventoryQuantityField.isEmpty() ? m.QuantityField : m.InventoryQuantityField;
    QString stockQuantity = stock->InventoryQuantityField;
    const TSchemaTable *stockTable = m_model.Schema().TableOf(m_model.Metadata(), stock->ModuleNo, 1);
    if (!stockTable)
        return std::nullopt;
    // The stock record's quantity column falls back to "Quantity" when the stock module's role is
    // empty or is missing from the table.
    if (stockQuantity.isEmpty() || !stockTable->Column(stockQuantity))
        stockQuantity = QStringLiteral("Quantity");
    const QString value = StockValueColumn(*stockTable);
    const QString costColumn = StockCostColumn(m);
    TStockCosting costing(m_model, m_db, m, order.Master, order.Details);
    for (size_t i = 0; i < order.Details.size(); ++i) {
        const TStoredRow &row = order.Details[i];
        const std::optional<QVariantList> key = StockKey(m, *stock, order.Master, row);
        if (!key)
            continue;
        // The cost is read before the row's quantity moves the record (the average of what
        // was held); the unaudit takes back what the audit kept on the row. A row audited
        // before rows kept their cost moved its amount.
        TCurrency cost;
        // An audit asks the costing for the row's cost from the record as held before this row
        // moves it, because the adds below change that record.
        if (sign > 0)
            cost = costing.RowCost(i, *stock, *key, stockQuantity, value);
        else
            cost = row.IsNull(costColumn) ? row.Money(m.AmountField) : row.Money(costColumn);
        // A shortage ends the move at once. Earlier rows are already written, but Run returns
        // without committing, so the transaction discards them.
        const TCurrency moved = Times(row.Money(quantity), direction * sign);
        if (auto shortage = book.Add(*stock, *key, stockQuantity, moved, true, true))
            return shortage;
        // The stock value moves only when the stock table has a value column, and that move is not
        // checked against zero.
        if (!value.isEmpty())
            book.Add(*stock, *key, value, Times(cost, direction * sign), false, true);
        // An audit keeps the cost it used on the row; an unaudit clears it, so a later audit costs
        // the row anew.
        costing.StoreRowCost(i, sign > 0 ? std::optional<TCurrency>(cost) : std::nullopt, m_stamp);
    }
    return std::nullopt;
}

// Moves location quantities named in a row's location text such as "A1:3,B2:2". For goods coming
// in (direction 1) an audit adds 3 at A1 and 2 at B2, and an unaudit takes them back. No check
// keeps a location quantity from going below zero.
void TOrderAudit::MoveLocationStock(const TOrder &order, int sign) const
{
    const TModuleMetadata &md = m_model.Metadata();
    const TModuleClass &m = *order.Module;
    const int direction = SignOf(m.UpdateInventoryFlag);
    const TModuleClass *locations = md.Modules.GetModuleByCode(QStringLiteral("frmInventoryStorageLocation"));
    const TSchemaTable *table = locations ? m_model.Schema().TableOf(md, locations->ModuleNo, 1) : nullptr;
    // Nothing moves when the module moves no stock, has no location quantity role or there is no
    // location table.
    if (direction == 0 || m.StorageLocationCodeQuantityField.isEmpty() || !table)
        return;
    const QString key = locations->PrimaryKeyField.section(u',', 0, 0).trimmed();
    const QString quantity = QStringLiteral("Quantity");
    const QStringList items{QStringLiteral("WarehouseNo"), QStringLiteral("GoodsNo"),
                            QStringLiteral("ColorNo"), QStringLiteral("SizeNo")};
    for (const QString &column : items + QStringList{key, QStringLiteral("StorageLocationCode"), quantity}) {
        // Any required column missing from the location table means no location moves at all.
        if (column.isEmpty() || !table->Column(column))
            return;
    }
    const bool dated = table->Column(QStringLiteral("ProductionDate")) != nullptr;
    const bool coded = table->Column(QStringLiteral("UniqueCode")) != nullptr;
    const bool stamped = table->Column(TAccountSetSchema::EditDateColumn()) != nullptr;

    // A location row is one item (warehouse, goods, colour, size, production date, unique
    // code) at one location; an empty date or code and a missing one are the same.
    QStringList where;
    for (int i = 0; i < items.size(); ++i)
        where << QStringLiteral("%1 is ?%2").arg(Q(items[i])).arg(i + 1);
    where << QStringLiteral("%1 = ?5 collate nocase").arg(Q(QStringLiteral("StorageLocationCode")));
    if (dated)
        where << QStringLiteral("ifnull(substr(%1, 1, 10), '') = ifnull(?6, '')")
                     .arg(Q(QStringLiteral("ProductionDate")));
    if (coded)
        where << QStringLiteral("ifnull(%1, '') = ifnull(?7, '')").arg(Q(QStringLiteral("UniqueCode")));
    // When several location rows match, the one with the smallest key is updated.
    TSqliteStatement read =
        m_db.Prepare(QStringLiteral("select %1, %2 from %3 where %4 order by %1 limit 1")
                         .arg(Q(key), Q(quantity), Q(table->Name), where.join(QStringLiteral(" and "))));
    QString update = QStringLiteral("update %1 set %2 = ?1").arg(Q(table->Name), Q(quantity));
    if (stamped)
        update += QStringLiteral(", %1 = ?3").arg(Q(TAccountSetSchema::EditDateColumn()));
    TSqliteStatement write = m_db.Prepare(update + QStringLiteral(" where %1 = ?2").arg(Q(key)));

    for (const TStoredRow &row : order.Details) {
        const QString text = TextOf(row.Value(m.StorageLocationCodeQuantityField));
        // Rows without location text or without a goods column are skipped.
        if (text.trimmed().isEmpty() || !row.Has(QStringLiteral("GoodsNo")))
            continue;
        // The warehouse the row's stock moves in: the header's, else the row's own.
        QVariant warehouse = order.Master.Value(m.WarehouseNoField);
        // The warehouse comes from the header's warehouse role, else the row's WarehouseNo, else
        // the header's WarehouseNo. A row with none of these moves nothing.
        if (!warehouse.isValid())
            warehouse = row.Value(QStringLiteral("WarehouseNo"));
        if (!warehouse.isValid())
            warehouse = order.Master.Value(QStringLiteral("WarehouseNo"));
        if (!warehouse.isValid())
            continue;
        const QVariantList item{warehouse, row.Value(QStringLiteral("GoodsNo")),
                                row.Value(QStringLiteral("ColorNo")), row.Value(QStringLiteral("SizeNo"))};
        const QString date = TextOf(row.Value(QStringLiteral("ProductionDate"))).trimmed().left(10);
        const QString uniqueCode = TextOf(row.Value(QStringLiteral("UniqueCode"))).trimmed();
        for (const QString &piece : text.split(u',')) {
            // code ":" quantity; anything after a second ":" is no part of it, and a quantity
            // that is no number moves nothing.
            const QString entry = piece.trimmed();
            // Only the first two ":" parts count: "A1:2:9" moves 2 at A1. A quantity that is no
            // number, such as "A1:x", gives 0, and the piece is skipped.
            const QString code = entry.section(u':', 0, 0).trimmed();
            const TCurrency amount =
                TCurrency::fromString(entry.section(u':', 1, 1).trimmed()).value_or(TCurrency{});
            if (code.isEmpty() || amount.raw == 0)
                continue;
            // The location quantity moves by the same direction × sign as the stock record.
            const TCurrency moved = Times(amount, direction * sign);
            read.Reset();
            for (int i = 0; i < item.size(); ++i)
                read.Bind(i + 1, item[i]);
            read.Bind(5, code);
            if (dated)
                read.Bind(6, date);
            if (coded)
                read.Bind(7, uniqueCode);
            if (read.Step()) {
                const QVariant no = RowValue(read, 0);
                const TCurrency now = Plus(StoredCurrency(read, 1).value_or(TCurrency{}), moved);
                read.Reset();
                write.Reset();
                write.Bind(1, now.toString());
                write.Bind(2, no);
                if (stamped)
                    write.Bind(3, m_stamp);
                write.Step();
                continue;
            }
            read.Reset();
            // A missing location row gets the largest key plus one, or 1 in an empty table, and
            // starts at the moved quantity.
            qint64 next = 1;
            {
                TSqliteStatement last =
                    m_db.Prepare(QStringLiteral("select max(%1) from %2").arg(Q(key), Q(table->Name)));
                if (last.Step() && !last.IsNull(0))
                    next = last.Int64(0) + 1;
            }
            QStringList columns{Q(key), Q(QStringLiteral("StorageLocationCode")), Q(quantity)};
            QVariantList values{next, code, moved.toString()};
            for (int i = 0; i < items.size(); ++i) {
                columns << Q(items[i]);
                values << item[i];
            }
            if (dated) {
                columns << Q(QStringLiteral("ProductionDate"));
                // An empty date or unique code is stored as Null, which the matching above treats
                // as equal to empty.
                values << (date.isEmpty() ? QVariant() : QVariant(date));
            }
            if (coded) {
                columns << Q(QStringLiteral("UniqueCode"));
                values << (uniqueCode.isEmpty() ? QVariant() : QVariant(uniqueCode));
            }
            if (stamped) {
                columns << Q(TAccountSetSchema::EditDateColumn());
                values << m_stamp;
            }
            QStringList marks;
            for (int i = 0; i < values.size(); ++i)
                marks << QStringLiteral("?%1").arg(i + 1);
            TSqliteStatement insert =
                m_db.Prepare(QStringLiteral("insert into %1 (%2) values (%3)")
                                 .arg(Q(table->Name), columns.join(u','), marks.join(u',')));
            for (int i = 0; i < values.size(); ++i)
                insert.Bind(i + 1, values[i]);
            insert.Step();
        }
    }
}

// For an order waiting on its sub-module, adds its open quantity to the stock's pending field: a
// row of 10 with 2 finished adds 8 on audit and -8 on unaudit.
void TOrderAudit::MovePending(const TOrder &order, int sign, TFieldBook &book) const
{
    const TModuleClass &m = *order.Module;
    const TModuleClass *stock = nullptr;
    const int pending = PendingSign(m, stock);
    // An order whose open quantity was given up no longer waits for it.
    if (pending == 0 || order.Master.Flag(m.QuantityAbandonFinishFlagField))
        return;
    const QString field = GetPendingQuantityField(pending);
    for (const TStoredRow &row : order.Details) {
        if (const std::optional<QVariantList> key = StockKey(m, *stock, order.Master, row))
            book.Add(*stock, *key, field, Times(OpenQuantity(m, row), sign), false, true);
    }
}

// For a primary sub-module order, spreads its quantities over the parent order's rows of the same
// item and writes the parent's finished and open quantities, its row flags and its header sums.
// When the parent waits on pending stock, the pending field follows the change in open quantity.
void TOrderAudit::FinishParent(const TOrder &order, int sign, TFieldBook &book) const
{
    const TModuleMetadata &md = m_model.Metadata();
    const TModuleClass &m = *order.Module;
    if (!m.IsPrimarySubModule || m.ParentOrderNoField.isEmpty())
        return;
    const TModuleClass *parentModule = md.Modules.GetModuleByNo(m.ParentModuleNo);
    if (!parentModule || !IsOrderModule(*parentModule) || parentModule->FinishQuantityField.isEmpty())
        return;
    const qint64 parentNo = order.Master.Value(m.ParentOrderNoField).toLongLong();
    // A missing or non-positive parent number means there is no parent to finish.
    if (parentNo <= 0)
        return;
    const std::optional<TOrder> parent = Load(parentModule->ModuleNo, parentNo, true);
    const TSchemaTable *detailTable = m_model.Schema().TableOf(md, parentModule->ModuleNo, 2);
    // Items are matched by the parent module's detail use key fields, joined as key text.
    const QStringList keys = CommaList(parentModule->DetailUseKeyField);
    const TModuleClass &p = *parentModule;
    // The spread needs the parent loaded, a detail table with the finished column and SerialNo,
    // because rows are written back by order number and SerialNo.
    if (!parent || !detailTable || keys.isEmpty() || !detailTable->Column(p.FinishQuantityField) ||
        !detailTable->Column(QStringLiteral("SerialNo")))
        return;

    auto keyOf = [&keys](const TStoredRow &row) {
        QVariantList values;
        for (const QString &k : keys)
            values << row.Value(k);
        return KeyText(values);
    };
    // The quantities of this order per item, in the order the items first appear.
    QStringList items;
    QHash<QString, TCurrency> done;
    for (const TStoredRow &row : order.Details) {
        const QString k = keyOf(row);
        if (!done.contains(k))
            items << k;
        // Equal items in several rows of this order add up: two rows of goods G with 3 and 4 give
        // 7 for G.
        done[k] = Plus(done.value(k), row.Money(m.QuantityField));
    }
    // Spread each item's quantity over the parent's rows of that item: an audit fills the
    // open rows in their order (the last row takes what is left), an unaudit takes back from
    // the last rows first (the first row gives what is left).
    std::vector<TCurrency> finished;
    for (const TStoredRow &row : parent->Details)
        finished.push_back(row.Money(p.FinishQuantityField));
    const std::vector<TCurrency> before = finished;
    for (const QString &item : items) {
        std::vector<size_t> rows;
        for (size_t i = 0; i < parent->Details.size(); ++i) {
            if (keyOf(parent->Details[i]) == item)
                rows.push_back(i);
        }
        if (rows.empty())
            continue;
        TCurrency left = done.value(item);
        if (sign > 0) {
            for (size_t n = 0; n < rows.size() && left.raw != 0; ++n) {
                const size_t i = rows[n];
                const TCurrency room = NotBelowZero(Minus(parent->Details[i].Money(p.QuantityField), finished[i]));
                // Audit spread for parent rows of G (5 and 5, both unfinished) and 7 to place: the
                // first takes min(5, 7) = 5 and the last takes the 2 left. With 12 the last row
                // takes 7 even beyond its own 5.
                const TCurrency take = n + 1 == rows.size() ? left : std::min(room, left);
                finished[i] = Plus(finished[i], take);
                left = Minus(left, take);
            }
        } else {
            for (size_t n = rows.size(); n-- > 0 && left.raw != 0;) {
                const size_t i = rows[n];
                // Unaudit of 7 from finished 5 and 2: the last row gives min(2, 7) = 2 and the
                // first gives the 5 left. The first row gives whatever remains, even below zero.
                const TCurrency take = n == 0 ? left : std::min(NotBelowZero(finished[i]), left);
                finished[i] = Minus(finished[i], take);
                left = Minus(left, take);
            }
        }
    }

    const TModuleClass *stock = nullptr;
    const int pending = PendingSign(p, stock);
    const bool abandoned = parent->Master.Flag(p.QuantityAbandonFinishFlagField);
    const QString ref = p.DetailTableRefKeyField.isEmpty() ? QStringLiteral("OrderNo") : p.DetailTableRefKeyField;
    const bool openColumn = detailTable->Column(p.UnFinishQuantityField) != nullptr;
    const bool flagColumn = detailTable->Column(p.DetailQuantityFinishFlagField) != nullptr;
    const bool stamped = detailTable->Column(TAccountSetSchema::EditDateColumn()) != nullptr;
    TCurrency totalFinished, totalOpen, change;
    bool allFinished = true;
    for (size_t i = 0; i < parent->Details.size(); ++i) {
        const TStoredRow &row = parent->Details[i];
        const TCurrency quantity = row.Money(p.QuantityField);
        const TCurrency open = OpenQuantityOf(quantity, finished[i]);
        totalFinished = Plus(totalFinished, finished[i]);
        totalOpen = Plus(totalOpen, open);
        // The header counts as finished only when every row's finished quantity reaches its
        // quantity.
        allFinished = allFinished && finished[i] >= quantity;
        // Rows whose finished quantity did not move are not written.
        if (finished[i] == before[i])
            continue;
        change = Plus(change, Minus(finished[i], before[i]));
        QStringList sets{QStringLiteral("%1 = ?1").arg(Q(p.FinishQuantityField))};
        if (openColumn)
            sets << QStringLiteral("%1 = ?2").arg(Q(p.UnFinishQuantityField));
        if (flagColumn)
            sets << QStringLiteral("%1 = ?3").arg(Q(p.DetailQuantityFinishFlagField));
        if (stamped)
            sets << QStringLiteral("%1 = ?4").arg(Q(TAccountSetSchema::EditDateColumn()));
        TSqliteStatement write = m_db.Prepare(QStringLiteral("update %1 set %2 where %3 = ?5 and \"SerialNo\" = ?6")
                                                  .arg(Q(detailTable->Name), sets.join(QStringLiteral(", ")), Q(ref)));
        write.Bind(1, finished[i].toString());
        if (openColumn)
            write.Bind(2, open.toString());
        // A row's finish flag is 1 once its finished quantity reaches its quantity.
        if (flagColumn)
            write.Bind(3, finished[i] >= quantity ? 1 : 0);
        if (stamped)
            write.Bind(4, m_stamp);
        write.Bind(5, parentNo);
        write.Bind(6, row.Value(QStringLiteral("SerialNo")));
        write.Step();
        // The parent still waiting for its open quantity: what it waits for follows.
        if (pending != 0 && !abandoned) {
            // Pending follows the change in the row's open quantity. A row of 10 with 0 before and
            // 7 now has open 3 and was 10, so -7 goes to pending. This order's header warehouse is
            // the fallback for the parent's stock key.
            const TCurrency was = NotBelowZero(Minus(quantity, before[i]));
            const std::optional<QVariantList> key =
                StockKey(p, *stock, parent->Master, row, order.Master.Value(m.WarehouseNoField));
            if (key)
                book.Add(*stock, *key, GetPendingQuantityField(pending), Minus(open, was), false, true);
        }
    }
    // When nothing moved overall, the header and the change list are left untouched.
    if (change.raw == 0)
        return;
    const QString sumFinished = MakeSumFieldName(p.FinishQuantityField);
    const QString sumOpen = MakeSumFieldName(p.UnFinishQuantityField);
    QStringList sets;
    QVariantList values;
    // Each header column is written only when the parent table has it, so the bind places follow
    // the columns actually set.
    auto set = [&](const QString &column, const QVariant &value) {
        if (!column.isEmpty() && TableHas(parent->Table, column)) {
            sets << QStringLiteral("%1 = ?%2").arg(Q(column)).arg(values.size() + 1);
            values << value;
        }
    };
    set(sumFinished, totalFinished.toString());
    if (!p.UnFinishQuantityField.isEmpty())
        set(sumOpen, totalOpen.toString());
    set(p.QuantityFinishFlagField, allFinished ? 1 : 0);
    set(p.EditDateField, m_stamp);
    if (!sets.isEmpty()) {
        TSqliteStatement write = m_db.Prepare(QStringLiteral("update %1 set %2 where %3 = ?%4")
                                                  .arg(Q(parent->Table), sets.join(QStringLiteral(", ")),
                                                       Q(parent->Key))
                                                  .arg(values.size() + 1));
        for (int i = 0; i < values.size(); ++i)
            write.Bind(i + 1, values[i]);
        write.Bind(int(values.size()) + 1, parentNo);
        write.Step();
    }
    // The net finished change is noted under the parent's sum column, which puts it in the audit's
    // list of changes.
    if (TableHas(parent->Table, sumFinished))
        book.Note(p.ModuleNo, sumFinished, change);
}

TCurrency TOrderAudit::OrderAmount(const TOrder &order)
{
    const TModuleClass &m = *order.Module;
    // The amount is the order's total role when that is not Null, else its sum amount role
    // (default "SumAmount"), else the sum of the rows' amounts.
    if (!m.OrderTotalAmountField.isEmpty() && !order.Master.IsNull(m.OrderTotalAmountField))
        return order.Master.Money(m.OrderTotalAmountField);
    const QString sum = m.SumAmountField.isEmpty() ? QStringLiteral("SumAmount") : m.SumAmountField;
    if (!order.Master.IsNull(sum))
        return order.Master.Money(sum);
    TCurrency total;
    for (const TStoredRow &row : order.Details)
        total = Plus(total, row.Money(m.AmountField.isEmpty() ? QStringLiteral("Amount") : m.AmountField));
    return total;
}

void TOrderAudit::UpdatePartners(const TOrder &order, int sign, TFieldBook &book) const
{
    const TModuleMetadata &md = m_model.Metadata();
    const TModuleClass &m = *order.Module;
    const int stock = SignOf(m.UpdateInventoryFlag);
    const TCurrency amount = OrderAmount(order);
    TCurrency quantity;
    for (const TStoredRow &row : order.Details)
        quantity = Plus(quantity, row.Money(m.QuantityField));
    // The partner module is the one the order's field refers to, or the module of the fallback
    // code when there is no such reference.
    auto partnerModule = [&](const QString &field, const char *fallback) -> const TModuleClass * {
        TModuleFieldClass *f = nullptr;
        if (md.Fields.FindModuleFieldByKeyFieldName(m.ModuleNo, 1, field, f) && f && f->RefModuleNo > 0) {
            if (const TModuleClass *ref = md.Modules.GetModuleByNo(f->RefModuleNo))
                return ref;
        }
        return md.Modules.GetModuleByCode(QLatin1String(fallback));
    };
    auto roleOr = [](const QString &role, const char *name) {
        return role.isEmpty() ? QString::fromLatin1(name) : role;
    };

    const QVariant customerNo = order.Master.Value(m.CustomerNoField);
    if (customerNo.isValid()) {
        if (const TModuleClass *customer = partnerModule(m.CustomerNoField, "frmCustomer")) {
            const QVariantList key{customerNo};
            // What the customer owes grows with goods going out to him and shrinks with
            // returns and with his payments.
            const int owes = CustomerOwesSign(m);
            // On audit the customer's open amount moves by the order amount × the owing sign, and
            // the unaudit takes it back. A sale of 100 adds 100.
            if (m.UpdateCustomerUnFinishAmountFlag && owes != 0)
                book.Add(*customer, key, roleOr(customer->UnFinishAmountField, "UnFinishAmount"),
                         Times(amount, owes * sign), false, false);
            // Consumption counts goods going out as bought: a sale (stock -1) adds the quantity, a
            // return (stock 1) subtracts it. An order that moves no stock counts as bought.
            const int bought = stock != 0 ? -stock : 1;
            if (m.UpdateCustomerConsumptionQuantityFlag)
                book.Add(*customer, key, QStringLiteral("ConsumptionQuantity"), Times(quantity, bought * sign), false,
                         false);
            if (m.UpdateCustomerConsumptionAmountFlag)
                book.Add(*customer, key, QStringLiteral("ConsumptionAmount"), Times(amount, bought * sign), false,
                         false);
            if (const int points = SignOf(m.UpdateCustomerConsumptionPointsFlag)) {
                // Points and deposit take the order's own column for them when that is not Null,
                // else the order amount, times the sign of the module's flag.
                const TCurrency value = order.Master.IsNull(m.CustomerConsumptionPointsField)
                                            ? amount
                                            : order.Master.Money(m.CustomerConsumptionPointsField);
                book.Add(*customer, key, roleOr(customer->CustomerConsumptionPointsField, "ConsumptionPoints"),
                         Times(value, points * sign), false, false);
            }
            if (const int deposit = SignOf(m.UpdateCustomerDepositAmountFlag)) {
                const TCurrency value = order.Master.IsNull(m.CustomerDepositAmountField)
                                            ? amount
                                            : order.Master.Money(m.CustomerDepositAmountField);
                book.Add(*customer, key, roleOr(customer->CustomerDepositAmountField, "DepositAmount"),
                         Times(value, deposit * sign), false, false);
            }
            // The oldest unpaid date follows what is owed: a payment or a return that settles
            // the oldest orders moves it on as well.
            if (m.UpdateCustomerUnPaidOrderDateFlag || (m.UpdateCustomerUnFinishAmountFlag && owes != 0))
                UpdateUnpaidDate(order, *customer, customerNo);
        }
    }

    const QVariant supplierNo = order.Master.Value(m.SupplierNoField);
    if (supplierNo.isValid() && m.UpdateSupplierUnFinishAmountFlag) {
        if (const TModuleClass *supplier = partnerModule(m.SupplierNoField, "frmSupplier")) {
            // What is owed to the supplier grows with goods coming in from him and shrinks
            // with returns and with payments to him.
            const int owed = stock != 0 ? stock : SignOf(m.UpdateAccountFlag);
            if (owed != 0)
                book.Add(*supplier, QVariantList{supplierNo}, roleOr(supplier->UnFinishAmountField, "UnFinishAmount"),
                         Times(amount, owed * sign), false, false);
        }
    }
}

// Sets the customer's oldest unpaid order date from his stored open amount and his audited orders,
// or clears it.
void TOrderAudit::UpdateUnpaidDate(const TOrder &order, const TModuleClass &customer,
                                   const QVariant &customerNo) const
{
    const TModuleMetadata &md = m_model.Metadata();
    const TSchemaTable *table = m_model.Schema().TableOf(md, customer.ModuleNo, 1);
    const QString key = customer.PrimaryKeyField.section(u',', 0, 0).trimmed();
    const QString dateColumn = QStringLiteral("UnPaidOrderDate");
    const QString owes = customer.UnFinishAmountField.isEmpty() ? QStringLiteral("UnFinishAmount")
                                                                : customer.UnFinishAmountField;
    // Without a customer table, key or UnPaidOrderDate column nothing is written.
    if (!table || key.isEmpty() || !table->Column(dateColumn))
        return;
    TCurrency open;
    {
        // Without an open amount column the statement selects Null, which counts as 0 and clears
        // the date.
        TSqliteStatement read = m_db.Prepare(QStringLiteral("select %1 from %2 where %3 = ?1")
                                                 .arg(table->Column(owes) ? Q(owes) : QStringLiteral("null"),
                                                      Q(table->Name), Q(key)));
        read.Bind(1, customerNo);
        // A customer without a row is left as he is.
        if (!read.Step())
            return;
        open = StoredCurrency(read, 0).value_or(TCurrency{});
    }
    // The customer's audited orders among the modules that keep this date, and what he has
    // paid or taken back (the audited orders that lessen what he owes). The payments settle
    // the oldest orders first; the date is that of the first order they leave open, none
    // once the customer owes nothing.
    struct TDated {
        QString Date;
        qint64 OrderNo = 0;
        TCurrency Amount;
    };
    std::vector<TDated> orders;
    TCurrency paid;
    // Nothing owed means no orders are read, so the date written is Null.
    if (open.raw > 0) {
        for (const auto &item : md.Modules.Items()) {
            const TModuleClass &m = *item;
            const bool dated = m.UpdateCustomerUnPaidOrderDateFlag;
            // A module that both keeps the date and lessens what is owed counts only as paying.
            const bool paying = m.UpdateCustomerUnFinishAmountFlag && CustomerOwesSign(m) < 0;
            if ((!dated && !paying) || m.CustomerNoField.isEmpty() || m.AuditFlagField.isEmpty())
                continue;
            const TSchemaTable *table = m_model.Schema().TableOf(md, m.ModuleNo, 1);
            const QString date = m.OrderDateField.isEmpty() ? QStringLiteral("OrderDate") : m.OrderDateField;
            const QString number = m.PrimaryKeyField.section(u',', 0, 0).trimmed();
            QString total = m.OrderTotalAmountField;
            // The total falls back to the sum amount role when the total role is empty or missing
            // from the table.
            if (table && (total.isEmpty() || !table->Column(total)))
                total = m.SumAmountField.isEmpty() ? QStringLiteral("SumAmount") : m.SumAmountField;
            if (!table || !table->Column(date) || !table->Column(m.CustomerNoField) ||
                !table->Column(m.AuditFlagField) || number.isEmpty() || !table->Column(number) ||
                !table->Column(total))
                continue;
            // Only audited orders count, and dates are cut to ten characters so they sort as text
            // in day order.
            TSqliteStatement read =
                m_db.Prepare(QStringLiteral("select substr(%1, 1, 10), %2, %3 from %4 where %5 = ?1 and "
                                            "ifnull(%6, 0) <> 0")
                                 .arg(Q(date), Q(number), Q(total), Q(table->Name), Q(m.CustomerNoField),
                                      Q(m.AuditFlagField)));
            read.Bind(1, customerNo);
            while (read.Step()) {
                const TCurrency amount = StoredCurrency(read, 2).value_or(TCurrency{});
                if (paying)
                    paid = Plus(paid, amount);
                else if (!read.IsNull(0))
                    orders.push_back({read.Text(0), read.Int64(1), amount});
            }
        }
    }
    // Orders are ordered by date, then by number for equal dates.
    std::stable_sort(orders.begin(), orders.end(), [](const TDated &a, const TDated &b) {
        return a.Date != b.Date ? a.Date < b.Date : a.OrderNo < b.OrderNo;
    });
    QVariant oldest;
    // Payments settle the oldest orders first. Orders of 100, 80 and 50 with 150 paid settle the
    // first; 50 left is below 80, so the second order's date is kept. Payments covering every
    // order leave Null.
    for (const TDated &o : orders) {
        if (paid < o.Amount) {
            oldest = o.Date;
            break;
        }
        paid = Minus(paid, o.Amount);
    }
    Q_UNUSED(order);
    QString sql = QStringLiteral("update %1 set %2 = ?1").arg(Q(table->Name), Q(dateColumn));
    if (table->Column(TAccountSetSchema::EditDateColumn()))
        sql += QStringLiteral(", %1 = ?3").arg(Q(TAccountSetSchema::EditDateColumn()));
    TSqliteStatement write = m_db.Prepare(sql + QStringLiteral(" where %1 = ?2").arg(Q(key)));
    write.Bind(1, oldest);
    write.Bind(2, customerNo);
    if (table->Column(TAccountSetSchema::EditDateColumn()))
        write.Bind(3, m_stamp);
    write.Step();
}

// Audit writes flag 1, the auditor and the stamp as audit date; unaudit writes 0 and clears
// auditor and date. Both set the edit date, and columns missing from the table are left out.
void TOrderAudit::StampMaster(const TOrder &order, qint64 orderNo, int32_t auditorNo, bool isAudit) const
{
    const TModuleClass &m = *order.Module;
    QStringList sets;
    QVariantList values;
    auto set = [&](const QString &column, const QVariant &value) {
        if (!column.isEmpty() && TableHas(order.Table, column)) {
            sets << QStringLiteral("%1 = ?%2").arg(Q(column)).arg(values.size() + 1);
            values << value;
        }
    };
    set(m.AuditFlagField, isAudit ? 1 : 0);
    set(m.AuditorNoField, isAudit ? QVariant(auditorNo) : QVariant());
    set(m.AuditDateField, isAudit ? QVariant(m_stamp) : QVariant());
    set(m.EditDateField, m_stamp);
    TSqliteStatement write = m_db.Prepare(QStringLiteral("update %1 set %2 where %3 = ?%4")
                                              .arg(Q(order.Table), sets.join(QStringLiteral(", ")), Q(order.Key))
                                              .arg(values.size() + 1));
    for (int i = 0; i < values.size(); ++i)
        write.Bind(i + 1, values[i]);
    write.Bind(int(values.size()) + 1, orderNo);
    write.Step();
}

// Returns a hint number on refusal, with the citing order or the short stock record where there is
// one. On success it returns the net changes written.
TAuditOutcome TOrderAudit::Run(int32_t moduleNo, qint64 orderNo, int32_t auditorNo, bool isAudit)
{
    const TModuleClass &m = m_model.Module(moduleNo);
    if (!IsOrderModule(m) || m.AuditFlagField.isEmpty())
        throw EServerError(QStringLiteral("Module %1 has no audit.").arg(moduleNo));
    TAuditOutcome outcome;
    auto refuse = [&](const char *hint) {
        outcome.HintNo = m_model.HintNo(QLatin1String(hint));
        return outcome;
    };
    // The right is checked before anything is read, so someone without it learns nothing about the
    // order.
    if (!HasRight(auditorNo, m, isAudit))
        return refuse("RightHint_NoOperationRight");
    TSqliteTransaction transaction(m_db);
    const std::optional<TOrder> order = Load(moduleNo, orderNo, true);
    if (!order)
        return refuse("SaveHint_DataNotFound");
    const bool audited = order->Master.Flag(m.AuditFlagField);
    if (isAudit && audited)
        return refuse("AuditHint_AlreadyAudited");
    if (!isAudit && !audited)
        return refuse("AuditHint_NotAudited");
    if (isAudit && ApprovalPending(m, orderNo))
        return refuse("AuditHint_ApprovalNotFinished");
    // These two checks fill the outcome themselves when they refuse.
    if (isAudit && RefuseAboveParentQuantity(m_model, m_db, m, orderNo, outcome))
        return outcome;
    if (isAudit && RefuseAboveCustomerCredit(m_model, m_db, m, order->Master, OrderAmount(*order), outcome))
        return outcome;
    if (!isAudit) {
        // An unaudit is refused while a later order cites this one, and the answer names that
        // order.
        if (const auto use = UsedBy(m, orderNo)) {
            outcome.UseModuleNo = use->first;
            outcome.KeyText = use->second;
            return refuse("OrderHint_UsedByAnotherOrder");
        }
    }
    const int sign = isAudit ? 1 : -1;
    TFieldBook book(m_model, m_db, m_stamp);
    // The header is stamped before the stock moves, so a shortage rolls the stamp back with
    // everything else.
    StampMaster(*order, orderNo, auditorNo, isAudit);
    if (const auto shortage = MoveStock(*order, sign, book)) {
        outcome.UseModuleNo = shortage->ModuleNo;
        outcome.KeyText = shortage->KeyText;
        outcome.Field = shortage->Field;
        return refuse("FieldIsNotEnough"); // rolled back: nothing changed
    }
    MoveLocationStock(*order, sign);
    MovePending(*order, sign, book);
    FinishParent(*order, sign, book);
    UpdatePartners(*order, sign, book);
    // Balances kept by the order move last, with the same book, so their changes join the outcome.
    TOrderBalances(m_model, m_db, m_stamp).Move(m, order->Master, order->Details, sign, book);
    transaction.Commit();
    // Changes are read only after the commit, so a refused audit never reports any.
    outcome.Changes = book.NonZeroChanges();
    return outcome;
}

// Sets or clears the abandon flag and returns 1. It returns 0 and changes nothing when: the module
// has no such role or column; the order is missing; it is unaudited (for a module with an audit);
// it is already finished; or the flag already has the asked value.
qint32 TOrderAudit::SetQuantityAbandonFinishFlag(int32_t moduleNo, qint64 orderNo, bool flag)
{
    const TModuleClass &m = m_model.Module(moduleNo);
    if (!IsOrderModule(m) || m.QuantityAbandonFinishFlagField.isEmpty())
        return 0;
    TSqliteTransaction transaction(m_db);
    const std::optional<TOrder> order = Load(moduleNo, orderNo, true);
    if (!order || !TableHas(order->Table, m.QuantityAbandonFinishFlagField))
        return 0;
    const TStoredRow &master = order->Master;
    if (!m.AuditFlagField.isEmpty() && !master.Flag(m.AuditFlagField))
        return 0;
    if (master.Flag(m.QuantityFinishFlagField) || master.Flag(m.QuantityAbandonFinishFlagField) == flag)
        return 0;
    QString sql = QStringLiteral("update %1 set %2 = ?1").arg(Q(order->Table), Q(m.QuantityAbandonFinishFlagField));
    const bool stamped = !m.EditDateField.isEmpty() && TableHas(order->Table, m.EditDateField);
    if (stamped)
        sql += QStringLiteral(", %1 = ?3").arg(Q(m.EditDateField));
    TSqliteStatement write = m_db.Prepare(sql + QStringLiteral(" where %1 = ?2").arg(Q(order->Key)));
    write.Bind(1, flag ? 1 : 0);
    write.Bind(2, orderNo);
    if (stamped)
        write.Bind(3, m_stamp);
    write.Step();
    const TModuleClass *stock = nullptr;
    // Giving up an order takes its open quantity off the pending field (a row open by 8 adds -8),
    // and taking the flag back adds it again. Only orders with a pending sign do this.
    if (const int pending = PendingSign(m, stock)) {
        TFieldBook book(m_model, m_db, m_stamp);
        const QString field = GetPendingQuantityField(pending);
        for (const TStoredRow &row : order->Details) {
            if (const std::optional<QVariantList> key = StockKey(m, *stock, master, row))
                book.Add(*stock, *key, field, Times(OpenQuantity(m, row), flag ? -1 : 1), false, true);
        }
    }
    transaction.Commit();
    return 1;
}

QByteArray TOrderAudit::ChangePacket(const std::vector<TAuditChange> &changes)
{
    // The changes go out as a data set of module number, field name (up to 255 characters) and a
    // currency value.
    TClientDataSet rows;
    rows.FieldDefs().Add(QStringLiteral("ModuleNo"), TFieldType::Integer);
    rows.FieldDefs().Add(QStringLiteral("FieldName"), TFieldType::WideString, 255);
    rows.FieldDefs().Add(QStringLiteral("Value"), TFieldType::Currency);
    rows.CreateDataSet();
    for (const TAuditChange &c : changes) {
        rows.Append();
        rows.Fields(0).SetAsInteger(c.ModuleNo);
        rows.Fields(1).SetAsString(c.FieldName);
        rows.Fields(2).SetAsCurrency(c.Value);
        rows.Post();
    }
    // The appended rows are merged out of the change log before the data is taken.
    rows.MergeChangeLog();
    return rows.Data();
}

// ---- the server methods ---------------------------------------------------------------

qint32 TAppServerMethods::InterfaceAuditOrder(qint32 &, qint64 intCode, qint32 intModuleNo, qint64 intOrderNo,
                                              qint32 intAuditorNo, bool IsAudit, qint32 &intUseModuleNo,
                                              QString &strKeyFieldValue, QString &strField,
                                              TRpcPacket &dataChangedField)
{
    TSqliteDatabase &db = m_store->Database(intCode);
    // The digest covers every input, the in-out parameters included, under the method's name.
    TRequestDigest request;
    request.AddText(QStringLiteral("InterfaceAuditOrder"));
    request.AddNumber(intCode);
    request.AddNumber(intModuleNo);
    request.AddNumber(intOrderNo);
    request.AddNumber(intAuditorNo);
    request.AddNumber(IsAudit ? 1 : 0);
    request.AddNumber(intUseModuleNo);
    request.AddText(strKeyFieldValue);
    request.AddText(strField);
    request.AddPackets({&dataChangedField});
    const QVariantList reply =
        TCallReceipts::Run(db, m_clock, QStringLiteral("InterfaceAuditOrder"), request.Result(),
                           [&] {
                               const TAuditOutcome outcome = TOrderAudit(*m_model, db, m_clock.Stamp())
                                                                 .Run(intModuleNo, intOrderNo,
                                                                      ActingEmployee(intAuditorNo), IsAudit);
                               // The figures the audit wrote (an account's balance, say) are not
                               // told to an employee who may not see them.
                               std::vector<TAuditChange> shown = outcome.Changes;
                               // When the caller may not see finance, finance fields are dropped
                               // from the shown changes, and so are changes of a module not found.
                               if (CallHidesFinance(*m_model, db))
                                   std::erase_if(shown, [&](const TAuditChange &c) {
                                       const TModuleClass *m = m_model->Metadata().Modules.GetModuleByNo(c.ModuleNo);
                                       return !m || IsFinanceField(m_model->Metadata(), *m, 1, c.FieldName);
                                   });
                               const TRpcPacket changes = Reply(TOrderAudit::ChangePacket(shown));
                               // Answer values by place: hint, citing module, key text, field,
                               // change packet. The flag is true only for hint 0, an audit or
                               // unaudit that went through.
                               return TCallReceipts::TReply{{outcome.HintNo, outcome.UseModuleNo, outcome.KeyText,
                                                             outcome.Field,
                                                             changes ? QVariant(*changes) : QVariant()},
                                                            outcome.HintNo == 0};
                           })
            .Values;
    // Read back by the same places as the answer list above.
    intUseModuleNo = reply.value(1).toInt();
    strKeyFieldValue = reply.value(2).toString();
    strField = reply.value(3).toString();
    const QVariant changes = reply.value(4);
    // An answer without bytes in the packet place gives an empty packet.
    dataChangedField = changes.typeId() == QMetaType::QByteArray ? TRpcPacket(changes.toByteArray()) : TRpcPacket();
    return reply.value(0).toInt();
}

// Gives 1 when the abandon flag was changed and 0 when there was nothing to change.
qint32 TAppServerMethods::InterfaceUpdateQuantityAbandonFinishFlag(qint32 &, qint64 intCode, qint32 intModuleNo,
                                                                   qint64 intOrderNo,
                                                                   bool blnQuantityAbandonFinishFlag)
{
    TSqliteDatabase &db = m_store->Database(intCode);
    TRequestDigest request;
    request.AddText(QStringLiteral("InterfaceUpdateQuantityAbandonFinishFlag"));
    request.AddNumber(intCode);
    request.AddNumber(intModuleNo);
    request.AddNumber(intOrderNo);
    request.AddNumber(blnQuantityAbandonFinishFlag ? 1 : 0);
    // Giving up an order's open quantity changes the order: it takes the order's edit right. The
    // answer is a count of orders changed, so a refusal is an error the client shows.
    if (OperationRefusal(*m_model, db, intModuleNo, QStringLiteral("edit")) != 0)
        throw EServerError(QStringLiteral("The employee has no right to change the orders of module %1.")
                               .arg(intModuleNo));
    return TCallReceipts::Run(db, m_clock, QStringLiteral("InterfaceUpdateQuantityAbandonFinishFlag"), request.Result(),
                              [&] {
                                  // The answer counts the orders changed: 1 when applied, 0 when
                                  // there was nothing to change.
                                  const qint32 changed =
                                      TOrderAudit(*m_model, db, m_clock.Stamp())
                                          .SetQuantityAbandonFinishFlag(intModuleNo, intOrderNo,
                                                                        blnQuantityAbandonFinishFlag);
                                  // The flag is true only when an order was changed.
                                  return TCallReceipts::TReply{{changed}, changed > 0};
                              })
        .Values.value(0)
        .toInt();
}
