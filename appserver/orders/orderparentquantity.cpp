#include "appserver/orders/orderparentquantity.h"

#include "appserver/orders/orderaudit.h"
#include "appserver/orders/ordertable.h"
#include "metadata/core/moduletypes.h"
#include "platform/rpc/rpcerrors.h"

#include <vector>

namespace {

QString Q(const QString &identifier)
{
    return TAccountSetSchema::Quoted(identifier);
}

QString DetailRefColumn(const TModuleClass &m)
{
    return m.DetailTableRefKeyField.isEmpty() ? QStringLiteral("OrderNo") : m.DetailTableRefKeyField;
}

QString KeyColumnOf(const TModuleClass &m)
{
    return m.PrimaryKeyField.section(u',', 0, 0).trimmed();
}

// Whether the module keeps orders whose detail rows carry quantities.
bool HasDetailQuantities(const TAccountSetModel &model, const TModuleClass &m)
{
    const TSchemaTable *detail = model.Schema().TableOf(model.Metadata(), m.ModuleNo, 2);
    return IsOrderModule(m) && detail && detail->Column(DetailRefColumn(m)) && detail->Column(m.QuantityField);
}

// Adds the rows of a statement whose first columns are the key values (one per key field, in
// their order) and whose next column is the quantity.
void AddRows(TItemQuantities &sums, TSqliteStatement &rows, qsizetype keyCount)
{
    while (rows.Step()) {
        QVariantList values;
        QStringList texts;
        for (int c = 0; c < keyCount; ++c) {
            const QVariant v = rows.IsNull(c) ? QVariant() : QVariant(rows.Int64(c));
            values << v;
            texts << (v.isValid() ? v.toString() : QString());
        }
        sums.Add(texts.join(u','), values, StoredCurrency(rows, int(keyCount)).value_or(TCurrency{}));
    }
}

// "d"."Key" for each key field the detail has, else null.
QString KeySelectList(const TSchemaTable &detail, const QStringList &keys, const QString &alias)
{
    QStringList columns;
    for (const QString &k : keys)
        columns << (detail.Column(k) ? alias + Q(k) : QStringLiteral("null"));
    return columns.join(u',');
}

QStringList CommaList(const QString &text)
{
    QStringList names;
    for (const QString &part : text.split(u',', Qt::SkipEmptyParts)) {
        if (!part.trimmed().isEmpty())
            names << part.trimmed();
    }
    return names;
}

// The modules whose orders take from one parent order together with the module's: the
// module itself, and its parent's other children that move stock the same way on the same
// items (a manufacture order's quality-passed and rejected receipts both come out of its
// quantity). A child that moves stock otherwise, or none (an invoice, a material list), takes
// from the parent on its own account.
std::vector<const TModuleClass *> ModulesSharingParent(const TAccountSetModel &model, const TModuleClass &m)
{
    std::vector<const TModuleClass *> modules{&m};
    const int direction = (m.UpdateInventoryFlag > 0) - (m.UpdateInventoryFlag < 0);
    if (direction == 0)
        return modules;
    for (const auto &item : model.Metadata().Modules.Items()) {
        const TModuleClass &other = *item;
        const int otherDirection = (other.UpdateInventoryFlag > 0) - (other.UpdateInventoryFlag < 0);
        if (other.ModuleNo == m.ModuleNo || other.ParentModuleNo != m.ParentModuleNo ||
            other.ParentOrderNoField.isEmpty() || otherDirection != direction ||
            CommaList(other.DetailUseKeyField) != CommaList(m.DetailUseKeyField) ||
            !HasDetailQuantities(model, other))
            continue;
        modules.push_back(&other);
    }
    return modules;
}

} // namespace

void TItemQuantities::Add(const QString &item, const QVariantList &key, TCurrency quantity)
{
    if (!Keys.contains(item)) {
        Items << item;
        Keys.insert(item, key);
    }
    Sums[item] = TCurrency::fromRaw(Sums.value(item).raw + quantity.raw);
}

TItemQuantities OrderQuantitiesPerItem(const TAccountSetModel &model, TSqliteDatabase &db, int32_t moduleNo,
                                       qint64 orderNo, const QStringList &keys)
{
    TItemQuantities sums;
    const TModuleClass &m = model.Module(moduleNo);
    const TSchemaTable *detail = model.Schema().TableOf(model.Metadata(), moduleNo, 2);
    if (!IsOrderModule(m) || !detail)
        throw EServerError(QStringLiteral("Module %1 has no detail rows.").arg(moduleNo));
    if (!HasDetailQuantities(model, m))
        throw EServerError(QStringLiteral("Module %1 has no detail quantities.").arg(moduleNo));
    QString sql = QStringLiteral("select %1, %2 from %3 where %4 = ?1")
                      .arg(KeySelectList(*detail, keys, QString()), Q(m.QuantityField), Q(detail->Name),
                           Q(DetailRefColumn(m)));
    if (detail->Column(QStringLiteral("SerialNo")))
        sql += QStringLiteral(" order by \"SerialNo\"");
    TSqliteStatement rows = db.Prepare(sql);
    rows.Bind(1, orderNo);
    AddRows(sums, rows, keys.size());
    return sums;
}

std::optional<TItemQuantities> ParentQuantitiesLeft(const TAccountSetModel &model, TSqliteDatabase &db,
                                                    int32_t moduleNo, qint64 orderNo, int32_t parentModuleNo,
                                                    qint64 parentOrderNo, const QStringList &keys)
{
    const TModuleMetadata &md = model.Metadata();
    const TModuleClass &m = model.Module(moduleNo);
    if (m.ParentModuleNo != parentModuleNo || m.ParentOrderNoField.isEmpty() || !HasDetailQuantities(model, m))
        return std::nullopt;
    const TSchemaTable *master = model.Schema().TableOf(md, moduleNo, 1);
    const TSchemaTable *parentMaster = model.Schema().TableOf(md, parentModuleNo, 1);
    const TSchemaTable *detail = model.Schema().TableOf(md, moduleNo, 2);
    const QString key = KeyColumnOf(m);
    if (!master || !detail || key.isEmpty() || !master->Column(key) || !master->Column(m.ParentOrderNoField) ||
        (parentMaster && parentMaster->Name.compare(master->Name, Qt::CaseInsensitive) == 0))
        return std::nullopt;

    TItemQuantities left = OrderQuantitiesPerItem(model, db, parentModuleNo, parentOrderNo, keys);
    // What the other audited children of the same parent hold, of this module and of the
    // modules that take from the parent with it. A module without an audit has its orders in
    // force as soon as they are saved.
    TItemQuantities taken;
    for (const TModuleClass *sibling : ModulesSharingParent(model, m)) {
        const TSchemaTable *siblingMaster = model.Schema().TableOf(md, sibling->ModuleNo, 1);
        const TSchemaTable *siblingDetail = model.Schema().TableOf(md, sibling->ModuleNo, 2);
        const QString siblingKey = KeyColumnOf(*sibling);
        if (!siblingMaster || !siblingDetail || siblingKey.isEmpty() || !siblingMaster->Column(siblingKey) ||
            !siblingMaster->Column(sibling->ParentOrderNoField))
            continue;
        QString sql =
            QStringLiteral("select %1, d.%2 from %3 d join %4 h on h.%5 = d.%6 where h.%7 = ?1")
                .arg(KeySelectList(*siblingDetail, keys, QStringLiteral("d.")), Q(sibling->QuantityField),
                     Q(siblingDetail->Name), Q(siblingMaster->Name), Q(siblingKey), Q(DetailRefColumn(*sibling)),
                     Q(sibling->ParentOrderNoField));
        // The order itself is not among what the others took; an order of another module
        // with the same number is another order.
        const bool ownTable = siblingMaster->Name.compare(master->Name, Qt::CaseInsensitive) == 0;
        if (ownTable)
            sql += QStringLiteral(" and h.%1 <> ?2").arg(Q(siblingKey));
        if (!sibling->AuditFlagField.isEmpty() && siblingMaster->Column(sibling->AuditFlagField))
            sql += QStringLiteral(" and ifnull(h.%1, 0) <> 0").arg(Q(sibling->AuditFlagField));
        TSqliteStatement rows = db.Prepare(sql);
        rows.Bind(1, parentOrderNo);
        if (ownTable)
            rows.Bind(2, orderNo);
        AddRows(taken, rows, keys.size());
    }
    for (const QString &item : std::as_const(taken.Items)) {
        if (!left.Keys.contains(item))
            continue; // the parent has none of it: nothing is left of it either way
        const qint64 rest = left.Sums.value(item).raw - taken.Sums.value(item).raw;
        left.Sums[item] = TCurrency::fromRaw(rest < 0 ? 0 : rest);
    }
    return left;
}

bool RefuseAboveParentQuantity(const TAccountSetModel &model, TSqliteDatabase &db, const TModuleClass &module,
                               qint64 orderNo, TAuditOutcome &outcome)
{
    const TModuleMetadata &md = model.Metadata();
    if (module.AllowQuantityMoreThanParentQuantity || module.ParentOrderNoField.isEmpty())
        return false;
    const TModuleClass *parent = md.Modules.GetModuleByNo(module.ParentModuleNo);
    const QStringList keys = CommaList(module.DetailUseKeyField);
    const TSchemaTable *master = model.Schema().TableOf(md, module.ModuleNo, 1);
    const QString key = KeyColumnOf(module);
    if (!parent || keys.isEmpty() || !master || key.isEmpty() || !master->Column(key) ||
        !master->Column(module.ParentOrderNoField) || !HasDetailQuantities(model, module) ||
        !HasDetailQuantities(model, *parent))
        return false;
    qint64 parentNo = 0;
    {
        TSqliteStatement read = db.Prepare(QStringLiteral("select %1 from %2 where %3 = ?1")
                                               .arg(Q(module.ParentOrderNoField), Q(master->Name), Q(key)));
        read.Bind(1, orderNo);
        if (read.Step() && !read.IsNull(0))
            parentNo = read.Int64(0);
    }
    // Without a parent order there is nothing to compare with.
    if (parentNo <= 0)
        return false;

    const TItemQuantities mine = OrderQuantitiesPerItem(model, db, module.ModuleNo, orderNo, keys);
    std::optional<TItemQuantities> left =
        ParentQuantitiesLeft(model, db, module.ModuleNo, orderNo, parent->ModuleNo, parentNo, keys);
    if (!left)
        left = OrderQuantitiesPerItem(model, db, parent->ModuleNo, parentNo, keys);
    for (const QString &item : mine.Items) {
        if (mine.Sums.value(item) > left->Sums.value(item)) {
            outcome.HintNo = model.HintNo(QStringLiteral("FieldIsNotEnough"));
            outcome.UseModuleNo = parent->ModuleNo;
            outcome.KeyText = QString::number(parentNo);
            outcome.Field = parent->QuantityField;
            return true;
        }
    }
    return false;
}
