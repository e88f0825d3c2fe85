// The items whose quantities in two orders compare by an operator: each order's detail
// quantities are summed per item (the first module's detail key fields), an item missing
// from one side counts 0 there, and the items for which "quantity in the first order
// <operator> quantity in the second" holds are answered, in the order they first appear
// (the first order's items, then the second's). Columns: one per key field, "Quantity1",
// "Quantity2". When the second order is the first one's parent, its side is what the first
// module's other audited orders of that parent have left of it (orderparentquantity.h), so an
// order is held to the parent's quantity together with its siblings.
#include "appserver/appservermethods.h"
#include "appserver/orders/orderparentquantity.h"
#include "appserver/orders/ordertable.h"
#include "appserver/sql/sqlitepacket.h"
#include "metadata/core/metatable.h"
#include "metadata/core/moduletypes.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/rpc/rpcerrors.h"

#include <QHash>
#include <QStringList>

namespace {

bool Holds(const QString &op, TCurrency a, TCurrency b)
{
    if (op == u"=")
        return a == b;
    if (op == u"<>")
        return a != b;
    if (op == u">")
        return a > b;
    if (op == u">=")
        return a >= b;
    if (op == u"<")
        return a < b;
    if (op == u"<=")
        return a <= b;
    throw EServerError(QStringLiteral("The operator \"%1\" does not compare quantities.").arg(op));
}

} // namespace

TRpcPacket TAppServerMethods::GetDifferenceQuantityBetweenTwoOrderDetail(qint32 &, qint64 intCode,
                                                                         qint32 intModuleNo, qint32 intModuleNo2,
                                                                         qint64 intOrderNo, qint64 intOrderNo2,
                                                                         qint32 intOperatorTypeNo)
{
    TSqliteDatabase &db = m_store->Database(intCode);
    const TModuleMetadata &md = m_model->Metadata();
    // The operator's code from the system table of operators.
    QString op;
    {
        const TModuleClass *operators = md.Modules.GetModuleByCode(QStringLiteral("frmOperatorType"));
        const QString noColumn = operators ? operators->PrimaryKeyField : QStringLiteral("OperatorTypeNo");
        const QString codeColumn = operators ? operators->PrimaryCodeField : QStringLiteral("OperatorTypeCode");
        const TMetaTable table = m_systemData.TableSource()(QStringLiteral("frmOperatorType"));
        for (int r = 0; r < table.rowCount(); ++r) {
            const TMetaTable::TRecord row = table.record(r);
            if (row.intValue(noColumn) == intOperatorTypeNo)
                op = row.textValue(codeColumn).trimmed();
        }
    }
    if (op.isEmpty())
        throw EServerError(QStringLiteral("Operator type %1 is not defined.").arg(intOperatorTypeNo));

    const TModuleClass &m = m_model->Module(intModuleNo);
    QStringList keys;
    for (const QString &k : m.DetailUseKeyField.split(u',', Qt::SkipEmptyParts)) {
        if (!k.trimmed().isEmpty())
            keys << k.trimmed();
    }
    if (keys.isEmpty())
        throw EServerError(QStringLiteral("Module %1 names no detail key fields.").arg(intModuleNo));
    const TItemQuantities first = OrderQuantitiesPerItem(*m_model, db, intModuleNo, intOrderNo, keys);
    // Compared with its parent order, an order has what the parent's other children left of it.
    std::optional<TItemQuantities> second =
        ParentQuantitiesLeft(*m_model, db, intModuleNo, intOrderNo, intModuleNo2, intOrderNo2, keys);
    if (!second)
        second = OrderQuantitiesPerItem(*m_model, db, intModuleNo2, intOrderNo2, keys);

    const TSchemaTable *detail = m_model->Schema().TableOf(md, intModuleNo, 2);
    TClientDataSet rows;
    for (const QString &k : keys) {
        const TSchemaColumn *column = detail->Column(k);
        const SqlitePacket::TFieldSpec spec =
            SqlitePacket::FieldSpecOf(column && !column->DataType.isEmpty() ? column->DataType : QStringLiteral("int"));
        TFieldDef &def = rows.FieldDefs().Add(k, spec.Type, spec.Size);
        def.Precision = spec.Precision;
    }
    rows.FieldDefs().Add(QStringLiteral("Quantity1"), TFieldType::Currency);
    rows.FieldDefs().Add(QStringLiteral("Quantity2"), TFieldType::Currency);
    rows.CreateDataSet();
    QStringList items = first.Items;
    for (const QString &item : second->Items) {
        if (!first.Keys.contains(item))
            items << item;
    }
    for (const QString &item : items) {
        const TCurrency q1 = first.Sums.value(item);
        const TCurrency q2 = second->Sums.value(item);
        if (!Holds(op, q1, q2))
            continue;
        const QVariantList values = first.Keys.contains(item) ? first.Keys.value(item) : second->Keys.value(item);
        rows.Append();
        for (int c = 0; c < keys.size(); ++c)
            rows.Fields(c).SetAsVariant(values[c]);
        rows.Fields(int(keys.size())).SetAsCurrency(q1);
        rows.Fields(int(keys.size()) + 1).SetAsCurrency(q2);
        rows.Post();
    }
    rows.MergeChangeLog();
    return Reply(rows.Data());
}
