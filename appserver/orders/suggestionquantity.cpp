// The order suggestion of the stock-change reports: the report's rows for the client's where
// text, each with the quantity of its warehouse and SKU sold over the last days and the
// quantity to order so that the stock lasts through the transport time.
//
//   SaleQuantity        audited sales minus audited returns of the row's warehouse and SKU
//                       dated within the last `lastSaleDays` days (today and the days before)
//   SuggestionQuantity  ceil(SaleQuantity / lastSaleDays × transportationDays + lower limit
//                       − (stock + to come − to go)), at least 0; with an upper limit above 0
//                       it never takes the stock (with what is to come and to go) past that
//                       limit
//   CheckedFlag         false on every row: the user ticks the rows to order
//
// The report's own statement (its derived table "a") is read as the client's report search
// reads it; a bare name of one of the derived table's columns in the where text means that
// column, even where a joined reference table has a column of the same name.
#include "appserver/accountsets/accountsetschema.h"
#include "appserver/appservermethods.h"
#include "appserver/sql/sqladapter.h"
#include "metadata/core/modulefieldclass.h"
#include "metadata/core/ordersuggestiontable.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/rpc/rpcerrors.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <limits>

namespace {

// A sold or returned quantity's place: warehouse, goods, colour, size.
QString QuantityKey(qint64 warehouseNo, qint64 goodsNo, qint64 colorNo, qint64 sizeNo)
{
    return QStringLiteral("%1,%2,%3,%4").arg(warehouseNo).arg(goodsNo).arg(colorNo).arg(sizeNo);
}

qint64 RawOf(const TClientDataSet &rows, const QString &name)
{
    const TField *field = rows.FindField(name);
    return field && !field->IsNull() ? field->AsCurrency().raw : 0;
}

qint64 IntegerOf(const TClientDataSet &rows, const QString &name)
{
    const TField *field = rows.FindField(name);
    return field && !field->IsNull() ? field->AsLargeInt() : 0;
}

// The sales (sign 1) and returns (sign -1) of the order modules that sell goods.
struct TSaleSource {
    const char *moduleCode;
    int sign;
};
constexpr TSaleSource SaleSources[] = {
    {"frmSaleOrder", 1},
    {"frmRetailOrder", 1},
    {"frmSaleReturnOrder", -1},
    {"frmRetailReturnOrder", -1},
};

} // namespace

TRpcPacket TAppServerMethods::InterfaceGetSuggestionQuantity(qint32 &, qint64 intCode, qint32 intModuleNo,
                                                             const QString &strWhere, qint32 intLastSaleDays,
                                                             qint32 intTransportationDays)
{
    TSqliteDatabase &db = m_store->Database(intCode);
    const TModuleMetadata &md = m_model->Metadata();
    TOrderSuggestionTable suggestions;
    OrderSuggestion_Property suggestion;
    if (!suggestions.FindOrderSuggestion(md, intModuleNo, suggestion))
        throw EServerError(QStringLiteral("Module %1 suggests no orders.").arg(intModuleNo));
    if (intLastSaleDays <= 0)
        throw EServerError(
            QStringLiteral("The days of sales must be above 0 (%1 given).").arg(intLastSaleDays));
    if (intTransportationDays <= 0)
        throw EServerError(
            QStringLiteral("The days of transport must be above 0 (%1 given).").arg(intTransportationDays));

    // The client's text is checked before anything is added to it.
    QString where = TModuleQuery::ContinuedCondition(strWhere);
    if (!where.trimmed().isEmpty()) {
        TSqlAdapter::checkClientFragment(where);
        const TModuleSQLClass *entry = md.SQLs.GetModuleSQL(intModuleNo, 1);
        QSet<QString> own;
        if (entry && !entry->TableName.trimmed().isEmpty()) {
            TSqliteStatement probe = m_query->Prepare(
                db, QStringLiteral("select * from ") + entry->TableName + QStringLiteral(" where 0=1"));
            for (int c = 0; c < probe.ColumnCount(); ++c)
                own.insert(probe.ColumnName(c).toLower());
        }
        where = TModuleQuery::QualifiedOwnColumns(where, QStringLiteral("a"), [&own](QStringView name) {
            return own.contains(name.toString().toLower());
        });
    }
    TClientDataSet rows;
    rows.SetData(m_query->Packet(db, intModuleNo, 1, TModuleStatement::WithReferences, {where, {}, {}, {}}));

    // The quantities sold less those returned, by warehouse and SKU, over the days that end
    // today.
    const QDate today = m_clock.Now().date();
    const QString from = today.addDays(1 - qint64(intLastSaleDays)).toString(QStringLiteral("yyyy-MM-dd"));
    const QString before = today.addDays(1).toString(QStringLiteral("yyyy-MM-dd"));
    QHash<QString, qint64> sold; // raw currency units
    for (const TSaleSource &source : SaleSources) {
        const TModuleClass *module = md.Modules.GetModuleByCode(QLatin1StringView(source.moduleCode));
        if (!module)
            continue;
        const TSchemaTable *master = m_model->Schema().TableOf(md, module->ModuleNo, 1);
        const TSchemaTable *detail = m_model->Schema().TableOf(md, module->ModuleNo, 2);
        if (!master || !detail)
            continue;
        const auto has = [](const TSchemaTable *table, std::initializer_list<const char *> columns) {
            for (const char *c : columns)
                if (!table->Column(QString::fromLatin1(c)))
                    return false;
            return true;
        };
        if (!has(master, {"OrderNo", "OrderDate", "AuditFlag"}) ||
            !has(detail, {"OrderNo", "GoodsNo", "ColorNo", "SizeNo", "Quantity"}))
            continue;
        // A return without a warehouse of its own goes back to its parent order's warehouse.
        QStringList warehouses;
        QString parentJoin;
        if (master->Column(u"WarehouseNo"))
            warehouses << QStringLiteral("m.WarehouseNo");
        const TSchemaTable *parent =
            module->ParentModuleNo > 0 ? m_model->Schema().TableOf(md, module->ParentModuleNo, 1) : nullptr;
        if (parent && master->Column(u"ParentOrderNo") && has(parent, {"OrderNo", "WarehouseNo"})) {
            warehouses << QStringLiteral("p.WarehouseNo");
            parentJoin = QStringLiteral(" left join %1 p on p.OrderNo=m.ParentOrderNo")
                             .arg(TAccountSetSchema::Quoted(parent->Name));
        }
        if (warehouses.isEmpty())
            continue;
        const QString warehouse = warehouses.size() == 1
                                      ? warehouses.first()
                                      : QStringLiteral("coalesce(") + warehouses.join(u',') + u')';
        TSqliteStatement st =
            db.Prepare(QStringLiteral("select %1, d.GoodsNo, d.ColorNo, d.SizeNo, sum(d.Quantity) from %2 d"
                                      " join %3 m on m.OrderNo=d.OrderNo%4"
                                      " where m.AuditFlag=1 and m.OrderDate>=?1 and m.OrderDate<?2"
                                      " group by 1, 2, 3, 4")
                           .arg(warehouse, TAccountSetSchema::Quoted(detail->Name),
                                TAccountSetSchema::Quoted(master->Name), parentJoin));
        st.Bind(1, from).Bind(2, before);
        while (st.Step()) {
            const qint64 quantity = TCurrency::fromDouble(st.Double(4)).raw;
            sold[QuantityKey(st.Int64(0), st.Int64(1), st.Int64(2), st.Int64(3))] += source.sign * quantity;
        }
    }

    const QStringList numbers = {QStringLiteral("SaleQuantity"), QStringLiteral("SuggestionQuantity"),
                                 QStringLiteral("CheckedFlag")};
    for (const QString &name : numbers)
        if (!rows.FindField(name))
            throw EServerError(QStringLiteral("Module %1 has no column %2.").arg(intModuleNo).arg(name));
    const __int128 scale = TCurrency::Scale;
    rows.First();
    while (!rows.Eof()) {
        const qint64 sale = sold.value(QuantityKey(
            IntegerOf(rows, QStringLiteral("WarehouseNo")), IntegerOf(rows, QStringLiteral("GoodsNo")),
            IntegerOf(rows, QStringLiteral("ColorNo")), IntegerOf(rows, QStringLiteral("SizeNo"))));
        const __int128 net = __int128(RawOf(rows, QStringLiteral("InventoryQuantity"))) +
                             RawOf(rows, QStringLiteral("WillToQuantity")) -
                             RawOf(rows, QStringLiteral("WillOffQuantity"));
        const __int128 lower = RawOf(rows, QStringLiteral("MinQuantityLimit"));
        const __int128 upper = RawOf(rows, QStringLiteral("MaxQuantityLimit"));
        // All in raw units times the days of sales, so the one division rounds exactly.
        const __int128 need = __int128(sale) * intTransportationDays + (lower - net) * intLastSaleDays;
        const __int128 per = scale * intLastSaleDays;
        __int128 units = need <= 0 ? 0 : (need + per - 1) / per;
        if (upper > 0) {
            const __int128 room = upper - net;
            units = std::min(units, room <= 0 ? __int128(0) : room / scale);
        }
        units = std::min<__int128>(units, std::numeric_limits<qint64>::max() / TCurrency::Scale);
        rows.Edit();
        rows.FieldByName(QStringLiteral("CheckedFlag")).SetAsBoolean(false);
        rows.FieldByName(QStringLiteral("SaleQuantity")).SetAsCurrency(TCurrency::fromRaw(sale));
        rows.FieldByName(QStringLiteral("SuggestionQuantity"))
            .SetAsCurrency(TCurrency::fromInt(qint64(units)));
        rows.Post();
        rows.Next();
    }
    rows.MergeChangeLog();
    return Reply(rows.Data());
}
