// Material requirements planning on the stand-in: the unplanned manufacture orders and the
// calculation of what to buy for a chosen list of them.
//
// Per material of the chosen orders' bills of materials:
//   D  demand of the chosen orders: Σ detail quantity × the goods' bill-of-materials quantity
//   U  what the manufacture orders planned by earlier runs, still unfinished, still need: the
//      unfinished quantities of their material lists, or, for an order without a material
//      list, its bill-of-materials demand
//   I  the stock of every material warehouse
//   W  what is on order: quantity − finished quantity of the material purchase plans' rows
//      that are neither finished nor abandoned (the plans of earlier runs included)
//   r  the material's waste rate (%), L its lower stock limit
//   Plan = max(0, ⌈(D + U − I − W) / (1 − r/100)⌉ + L), in exact decimals; a waste rate of
//   100 or more plans nothing for the material.
// The lower limit is added after the division, as the MRP help's worked example counts it.
//
// The chosen list is outside input: it must be decimal order numbers separated by commas and
// it reaches the statements as one bound value. Unaudited orders and orders planned already
// are left out, so executing twice plans nothing twice. A preview writes nothing: the rows
// are made in a transaction that is rolled back. An execute stores them, makes one unaudited
// material purchase plan per usual supplier with the rows that buy something, and marks the
// orders planned, all in one transaction.
#include "appserver/accountsets/accountsetschema.h"
#include "appserver/appservermethods.h"
#include "appserver/net/callreceipts.h"
#include "appserver/sessions/callerrights.h"
#include "appserver/net/requestdigest.h"
#include "appserver/orders/ordersave.h"
#include "appserver/orders/ordertable.h"
#include "appserver/accountsets/tablewriter.h"
#include "platform/dataset/clientdataset.h"
#include "platform/rpc/rpcerrors.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <map>
#include <optional>
#include <vector>

namespace {

// The most orders one run takes, and the most digits of one order number.
constexpr qsizetype MaxMrpOrders = 20000;
constexpr qsizetype MaxOrderNoDigits = 18;

constexpr qint64 Scale = TCurrency::Scale;
using TWide = __int128;

// The order numbers of a list "n,n,...": each one to eighteen decimal digits, no blanks, no
// signs, at most MaxMrpOrders of them; a number given twice counts once (its first place).
std::vector<qint64> ParsedOrderNoList(const QString &text)
{
    if (text.isEmpty())
        throw EServerError(QStringLiteral("The list of manufacture orders is empty."));
    std::vector<qint64> numbers;
    QSet<qint64> seen;
    const QStringList parts = text.split(u',');
    if (parts.size() > MaxMrpOrders)
        throw EServerError(
            QStringLiteral("The list names more than %1 manufacture orders.").arg(MaxMrpOrders));
    for (const QString &part : parts) {
        bool digits = !part.isEmpty() && part.size() <= MaxOrderNoDigits;
        for (const QChar c : part)
            digits = digits && c >= u'0' && c <= u'9';
        if (!digits)
            throw EServerError(
                QStringLiteral("The list of manufacture orders must be order numbers separated by commas."));
        const qint64 n = part.toLongLong();
        if (!seen.contains(n)) {
            seen.insert(n);
            numbers.push_back(n);
        }
    }
    return numbers;
}

// The list as a JSON array, the one value the statements bind.
QString JsonArray(const std::vector<qint64> &numbers)
{
    QString out(u'[');
    for (size_t i = 0; i < numbers.size(); ++i) {
        if (i)
            out += u',';
        out += QString::number(numbers[i]);
    }
    return out + u']';
}

// A stored quantity in raw units (× 10^4); 0 for Null and for what is no number.
qint64 RawQuantity(const TSqliteStatement &row, int column)
{
    const std::optional<TCurrency> v = StoredCurrency(row, column);
    return v ? v->raw : 0;
}

// ⌈a / b⌉ for b > 0.
TWide CeilDiv(TWide a, TWide b)
{
    const TWide q = a / b;
    return (a % b != 0 && a > 0) ? q + 1 : q;
}

// A value at the squared scale (× 10^8) as money, rounded half away from zero.
TCurrency FromSquared(TWide v)
{
    const TWide half = Scale / 2;
    const TWide r = v >= 0 ? (v + half) / Scale : -((-v + half) / Scale);
    return TCurrency::fromRaw(qint64(r));
}

// Quantity × price (× 10^8) as an order amount: two decimals, ties to the even cent.
TCurrency AmountInCents(TWide product)
{
    constexpr TWide PerCent = TWide(Scale) * Scale / 100;
    TWide cents = product / PerCent;
    const TWide rest = product % PerCent;
    const TWide twice = (rest < 0 ? -rest : rest) * 2;
    if (twice > PerCent || (twice == PerCent && cents % 2 != 0))
        cents += product < 0 ? -1 : 1;
    return TCurrency::fromRaw(qint64(cents * (Scale / 100)));
}

struct TMaterialNeed {
    TWide demand = 0;   // D, × 10^8
    TWide planned = 0;  // U, × 10^8
    qint64 stock = 0;   // I, × 10^4
    qint64 onOrder = 0; // W, × 10^4
};

struct TMaterialInfo {
    qint64 wasteRate = 0; // × 10^4
    qint64 lowerLimit = 0;
    qint64 price = 0;
    std::optional<qint64> supplierNo;
};

// The tables and columns a run reads, found through the modules that own them.
class TMrpTables {
public:
    explicit TMrpTables(const TAccountSetModel &model) : m_model(model) {}

    const TSchemaTable &Of(const char *moduleCode, int32_t tableNo,
                           std::initializer_list<const char *> columns) const
    {
        const TModuleMetadata &md = m_model.Metadata();
        const TModuleClass *module = md.Modules.GetModuleByCode(QLatin1StringView(moduleCode));
        const TSchemaTable *table =
            module ? m_model.Schema().TableOf(md, module->ModuleNo, tableNo) : nullptr;
        if (!table)
            throw EServerError(
                QStringLiteral("Module %1 has no table %2.").arg(QLatin1StringView(moduleCode)).arg(tableNo));
        for (const char *c : columns)
            if (!table->Column(QString::fromLatin1(c)))
                throw EServerError(
                    QStringLiteral("Table %1 has no column %2.").arg(table->Name, QLatin1StringView(c)));
        return *table;
    }
    int32_t ModuleNo(const char *moduleCode) const
    {
        const TModuleClass *module =
            m_model.Metadata().Modules.GetModuleByCode(QLatin1StringView(moduleCode));
        if (!module)
            throw EServerError(QStringLiteral("There is no module %1.").arg(QLatin1StringView(moduleCode)));
        return module->ModuleNo;
    }

private:
    const TAccountSetModel &m_model;
};

QString Q(const TSchemaTable &table)
{
    return TAccountSetSchema::Quoted(table.Name);
}

// Conditions of an order master "m" that is still open: not finished, finishing not given up.
QString OpenMaster(const TSchemaTable &master)
{
    QString c = QStringLiteral("ifnull(m.QuantityFinishFlag,0)=0");
    if (master.Column(u"QuantityAbandonFinishFlag"))
        c += QStringLiteral(" and ifnull(m.QuantityAbandonFinishFlag,0)=0");
    return c;
}

} // namespace

// The MRP screen's reads and its preview take the right the client asks before it opens the
// screen, as its execute does: they show what the company's manufacture orders need.
void TAppServerMethods::CheckMrpScreenRight(qint64 intCode)
{
    if (const TModuleClass *screen = m_model->Metadata().Modules.GetModuleByCode(QStringLiteral("frmMrpOperation"));
        screen && !CallHasModuleRight(*m_model, m_store->Database(intCode), screen->ModuleNo))
        throw EServerError(ModuleRightRefusal(*screen));
}

TRpcPacket TAppServerMethods::GetUnMrpGoodsManufactureOrder(qint32 &, qint64 intCode)
{
    CheckMrpScreenRight(intCode);
    TSqliteDatabase &db = m_store->Database(intCode);
    const TMrpTables tables(*m_model);
    const TSchemaTable &master = tables.Of("frmGoodsManufactureOrder", 1,
                                           {"OrderNo", "AuditFlag", "QuantityFinishFlag", "MrpPlannedFlag"});
    QString where =
        QStringLiteral("a.AuditFlag=1 and (a.QuantityFinishFlag=0 or a.QuantityFinishFlag is null)"
                       " and (a.MrpPlannedFlag=0 or a.MrpPlannedFlag is null)");
    if (master.Column(u"QuantityAbandonFinishFlag"))
        where +=
            QStringLiteral(" and (a.QuantityAbandonFinishFlag=0 or a.QuantityAbandonFinishFlag is null)");
    return Reply(m_query->Packet(db, tables.ModuleNo("frmGoodsManufactureOrder"), 1,
                                 TModuleStatement::WithReferences,
                                 {where, {}, {}, QStringLiteral("a.OrderNo")}));
}

TRpcPacket TAppServerMethods::InterfaceMrpCalculate(qint32 &, qint64 intCode, const QString &strOrderNoList,
                                                    bool blnCommitTrans)
{
    CheckMrpScreenRight(intCode);
    if (!blnCommitTrans)
        return MrpCalculate(intCode, strOrderNoList, false);
    // A run that commits plans its orders: sent again, it would find them planned and answer
    // an empty result, as if nothing had been planned.
    TRequestDigest request;
    request.AddText(QStringLiteral("InterfaceMrpCalculate"));
    request.AddNumber(intCode);
    request.AddText(strOrderNoList);
    const QVariant reply =
        TCallReceipts::Run(m_store->Database(intCode), m_clock, QStringLiteral("InterfaceMrpCalculate"), request.Result(),
                           [&] {
                               const TRpcPacket result = MrpCalculate(intCode, strOrderNoList, true);
                               return TCallReceipts::TReply{{result ? QVariant(*result) : QVariant()}, true};
                           })
            .Values.value(0);
    return reply.typeId() == QMetaType::QByteArray ? TRpcPacket(reply.toByteArray()) : TRpcPacket();
}

TRpcPacket TAppServerMethods::MrpCalculate(qint64 intCode, const QString &strOrderNoList, bool blnCommitTrans)
{
    const std::vector<qint64> listed = ParsedOrderNoList(strOrderNoList);
    TSqliteDatabase &db = m_store->Database(intCode);
    const TMrpTables tables(*m_model);
    const TSchemaTable &orders = tables.Of("frmGoodsManufactureOrder", 1,
                                           {"OrderNo", "AuditFlag", "QuantityFinishFlag", "MrpPlannedFlag"});
    const TSchemaTable &orderRows =
        tables.Of("frmGoodsManufactureOrder", 2, {"OrderNo", "GoodsNo", "Quantity"});
    const TSchemaTable &lists =
        tables.Of("frmGoodsManufactureOrderMaterial", 1, {"OrderNo", "ParentOrderNo", "QuantityFinishFlag"});
    const TSchemaTable &listRows = tables.Of("frmGoodsManufactureOrderMaterial", 2,
                                             {"OrderNo", "MaterialNo", "Quantity", "FinishQuantity"});
    const TSchemaTable &components = tables.Of("frmGoodsComponent", 1, {"GoodsNo", "MaterialNo", "Quantity"});
    const TSchemaTable &stock = tables.Of("frmMaterialInventory", 1, {"MaterialNo", "Quantity"});
    const TSchemaTable &materials =
        tables.Of("frmMaterial", 1, {"MaterialNo", "WasteRate", "MinQuantityLimit", "SupplierNo", "Price"});
    const int32_t planModule = tables.ModuleNo("frmPurchaseMaterialPlanOrder");
    const TSchemaTable &plans =
        tables.Of("frmPurchaseMaterialPlanOrder", 1,
                  {"OrderNo", "OrderDate", "AuditFlag", "SupplierNo", "QuantityFinishFlag"});
    const TSchemaTable &planRows =
        tables.Of("frmPurchaseMaterialPlanOrder", 2,
                  {"OrderNo", "SerialNo", "MaterialNo", "Quantity", "FinishQuantity"});
    const int32_t resultModule = tables.ModuleNo("frmMrpOperationResult");
    const TSchemaTable &results =
        tables.Of("frmMrpOperationResult", 1,
                  {"MrpOperationResultNo", "OrderNoList", "MaterialNo", "ManuOrderMaterialQuantity",
                   "PlannedOrderMaterialQuantity", "InventoryQuantity", "WillToQuantity", "MinQuantityLimit",
                   "WasteRate", "PurchasePlanQuantity", "CalculateDate"});

    TSqliteTransaction transaction(db);
    const QString stamp = m_clock.Stamp();

    // The chosen orders that take part: audited and not planned yet, in the list's order.
    std::vector<qint64> chosen;
    {
        QSet<qint64> valid;
        TSqliteStatement st = db.Prepare(
            QStringLiteral("select m.OrderNo from %1 m where m.OrderNo in (select value from json_each(?1))"
                           " and m.AuditFlag=1 and ifnull(m.MrpPlannedFlag,0)=0")
                .arg(Q(orders)));
        st.Bind(1, JsonArray(listed));
        while (st.Step())
            valid.insert(st.Int64(0));
        for (const qint64 n : listed)
            if (valid.contains(n))
                chosen.push_back(n);
    }
    const QString chosenJson = JsonArray(chosen);

    // Goods quantities per goods, to be spread over their bills of materials.
    std::map<qint64, std::vector<std::pair<qint64, qint64>>> bom; // goods → (material, raw quantity)
    {
        TSqliteStatement st =
            db.Prepare(QStringLiteral("select GoodsNo, MaterialNo, Quantity from %1").arg(Q(components)));
        while (st.Step())
            if (!st.IsNull(0) && !st.IsNull(1))
                bom[st.Int64(0)].emplace_back(st.Int64(1), RawQuantity(st, 2));
    }
    std::map<qint64, TMaterialNeed> needs; // by material number, in that order
    auto spreadGoods = [&](const QString &sql, const QString &bound, bool demand) {
        QHash<qint64, qint64> goods;
        TSqliteStatement st = db.Prepare(sql);
        if (!bound.isNull())
            st.Bind(1, bound);
        while (st.Step())
            if (!st.IsNull(0))
                goods[st.Int64(0)] += RawQuantity(st, 1);
        for (auto g = goods.cbegin(); g != goods.cend(); ++g) {
            const auto parts = bom.find(g.key());
            if (parts == bom.end())
                continue;
            for (const auto &[material, per] : parts->second) {
                TMaterialNeed &need = needs[material];
                (demand ? need.demand : need.planned) += TWide(g.value()) * per;
            }
        }
    };
    // D.
    spreadGoods(QStringLiteral("select d.GoodsNo, d.Quantity from %1 d"
                               " where d.OrderNo in (select value from json_each(?1))")
                    .arg(Q(orderRows)),
                chosenJson, true);
    // The materials of the run: those the chosen orders need.
    std::vector<qint64> runMaterials;
    for (const auto &[material, need] : needs)
        runMaterials.push_back(material);

    // The open quantity (ordered less finished, above 0) of each material row of the open
    // orders of a material module whose master meets the condition, rows finished by hand
    // left out.
    const auto forOpenRows = [&](const TSchemaTable &rows, const TSchemaTable &masters, const QString &condition,
                                 const auto &add) {
        TSqliteStatement st = db.Prepare(QStringLiteral("select r.MaterialNo, r.Quantity, r.FinishQuantity%1 "
                                                        "from %2 r join %3 m on m.OrderNo=r.OrderNo"
                                                        " where %4%5")
                                             .arg(rows.Column(u"DetailQuantityFinishFlag")
                                                      ? QStringLiteral(", r.DetailQuantityFinishFlag")
                                                      : QString(),
                                                  Q(rows), Q(masters), condition, OpenMaster(masters)));
        const bool rowFlag = st.ColumnCount() > 3;
        while (st.Step()) {
            if (st.IsNull(0) || (rowFlag && st.Int64(3) != 0))
                continue;
            const qint64 open = RawQuantity(st, 1) - RawQuantity(st, 2);
            if (open > 0)
                add(st.Int64(0), open);
        }
    };

    // U: orders planned before, still open; those with a material list by its open rows.
    const QString plannedOrders =
        QStringLiteral("select m.OrderNo from %1 m where m.AuditFlag=1 and m.MrpPlannedFlag=1 and %2")
            .arg(Q(orders), OpenMaster(orders));
    forOpenRows(listRows, lists, QStringLiteral("m.ParentOrderNo in (%1) and ").arg(plannedOrders),
                [&](qint64 material, qint64 open) { needs[material].planned += TWide(open) * Scale; });
    spreadGoods(QStringLiteral("select d.GoodsNo, d.Quantity from %1 d where d.OrderNo in (%2)"
                               " and not exists (select 1 from %3 l where l.ParentOrderNo=d.OrderNo)")
                    .arg(Q(orderRows), plannedOrders, Q(lists)),
                QString(), false);

    // I.
    {
        TSqliteStatement st = db.Prepare(QStringLiteral("select MaterialNo, Quantity from %1").arg(Q(stock)));
        while (st.Step())
            if (!st.IsNull(0))
                needs[st.Int64(0)].stock += RawQuantity(st, 1);
    }
    // W.
    forOpenRows(planRows, plans, QString(),
                [&](qint64 material, qint64 open) { needs[material].onOrder += open; });
    // r, L, the usual supplier and the price.
    QHash<qint64, TMaterialInfo> info;
    {
        TSqliteStatement st = db.Prepare(
            QStringLiteral("select MaterialNo, WasteRate, MinQuantityLimit, SupplierNo, Price from %1")
                .arg(Q(materials)));
        while (st.Step()) {
            TMaterialInfo &m = info[st.Int64(0)];
            m.wasteRate = RawQuantity(st, 1);
            m.lowerLimit = RawQuantity(st, 2);
            if (!st.IsNull(3) && st.Int64(3) != 0)
                m.supplierNo = st.Int64(3);
            m.price = RawQuantity(st, 4);
        }
    }

    // The rows, stored under new numbers; the reply reads them back through the result
    // module's own statement.
    QStringList chosenTexts;
    for (const qint64 n : chosen)
        chosenTexts << QString::number(n);
    const QString orderNoList = chosenTexts.join(u',');
    TTableWriter resultWriter(db, results, stamp);
    qint64 firstResult = 0, lastResult = -1;
    struct TPlanned {
        qint64 material;
        qint64 quantity; // × 10^4
        qint64 resultNo;
    };
    std::map<std::optional<qint64>, std::vector<TPlanned>> bySupplier;
    for (const qint64 material : runMaterials) {
        const TMaterialNeed &need = needs[material];
        const TMaterialInfo m = info.value(material);
        TWide plan = 0;
        if (m.wasteRate < 100 * Scale) {
            // (D + U − I − W) / (1 − r/100) = net × 100 / (100 − r), net at × 10^8, r at × 10^4.
            const TWide net =
                need.demand + need.planned - TWide(need.stock) * Scale - TWide(need.onOrder) * Scale;
            const TWide units = CeilDiv(net * 100, TWide(Scale) * (TWide(100) * Scale - m.wasteRate));
            plan = std::max<TWide>(0, units * Scale + m.lowerLimit);
        }
        const qint64 key = resultWriter.NextKey();
        if (!firstResult)
            firstResult = key;
        lastResult = key;
        resultWriter.Insert({
            {QStringLiteral("MrpOperationResultNo"), key},
            {QStringLiteral("OrderNoList"), orderNoList},
            {QStringLiteral("MaterialNo"), material},
            {QStringLiteral("ManuOrderMaterialQuantity"), FromSquared(need.demand).toString()},
            {QStringLiteral("PlannedOrderMaterialQuantity"), FromSquared(need.planned).toString()},
            {QStringLiteral("InventoryQuantity"), TCurrency::fromRaw(need.stock).toString()},
            {QStringLiteral("WillToQuantity"), TCurrency::fromRaw(need.onOrder).toString()},
            {QStringLiteral("MinQuantityLimit"), TCurrency::fromRaw(m.lowerLimit).toString()},
            {QStringLiteral("WasteRate"), TCurrency::fromRaw(m.wasteRate).toString()},
            {QStringLiteral("PurchasePlanQuantity"), TCurrency::fromRaw(qint64(plan)).toString()},
            {QStringLiteral("CalculateDate"), stamp},
        });
        if (plan > 0)
            bySupplier[m.supplierNo].push_back({material, qint64(plan), key});
    }
    const auto resultPacket = [&] {
        return m_query->Packet(
            db, resultModule, 1, TModuleStatement::WithReferences,
            {QStringLiteral("a.MrpOperationResultNo between %1 and %2").arg(firstResult).arg(lastResult),
             {},
             {},
             QStringLiteral("a.MrpOperationResultNo")});
    };
    if (!blnCommitTrans)
        return Reply(resultPacket()); // the transaction rolls back: a preview writes nothing

    // One unaudited purchase plan per usual supplier (materials without one share a plan
    // whose supplier the buyer chooses).
    TOrderSave numbers(*m_model, *m_query, db, m_clock);
    TOrderSave::EnsureTables(db);
    TTableWriter planWriter(db, plans, stamp);
    TTableWriter planRowWriter(db, planRows, stamp);
    const QString today = m_clock.Now().date().toString(QStringLiteral("yyyy-MM-dd"));
    for (const auto &[supplier, rows] : bySupplier) {
        const qint64 orderNo = numbers.NewOrderNo(plans, QStringLiteral("OrderNo"), planModule);
        TWide sumQuantity = 0, sumAmount = 0;
        int serial = 0;
        for (const TPlanned &row : rows) {
            const qint64 price = info.value(row.material).price;
            const TCurrency cents = AmountInCents(TWide(row.quantity) * price);
            sumQuantity += row.quantity;
            sumAmount += cents.raw;
            TColumnValues values = {
                {QStringLiteral("OrderNo"), orderNo},
                {QStringLiteral("SerialNo"), ++serial},
                {QStringLiteral("MaterialNo"), row.material},
                {QStringLiteral("Quantity"), TCurrency::fromRaw(row.quantity).toString()},
                {QStringLiteral("FinishQuantity"), QStringLiteral("0")},
            };
            const auto optional = [&](const char *column, const QVariant &value) {
                if (planRows.Column(QString::fromLatin1(column)))
                    values.emplace_back(QString::fromLatin1(column), value);
            };
            optional("Price", TCurrency::fromRaw(price).toString());
            // At the material's own price: nothing off, the whole price paid (the rate is
            // percent off, the percentage its complement), so the amount is price × quantity.
            optional("DiscountRate", QStringLiteral("0"));
            optional("PricePercentage", QStringLiteral("100"));
            optional("Amount", cents.toString());
            optional("UnFinishQuantity", TCurrency::fromRaw(row.quantity).toString());
            optional("DetailQuantityFinishFlag", 0);
            planRowWriter.Insert(values);
            // The result row names its plan, so the result's detail opens it.
            if (results.Column(u"OrderNo") && results.Column(u"ModuleNo"))
                resultWriter.Update({row.resultNo},
                                    {{QStringLiteral("OrderNo"), orderNo}, {QStringLiteral("ModuleNo"), planModule}});
        }
        TColumnValues master = {
            {QStringLiteral("OrderNo"), orderNo},
            {QStringLiteral("OrderDate"), today},
            {QStringLiteral("AuditFlag"), 0},
            {QStringLiteral("SupplierNo"), supplier ? QVariant(*supplier) : QVariant()},
            {QStringLiteral("QuantityFinishFlag"), 0},
        };
        const auto optional = [&](const char *column, const QVariant &value) {
            if (plans.Column(QString::fromLatin1(column)))
                master.emplace_back(QString::fromLatin1(column), value);
        };
        optional("QuantityAbandonFinishFlag", 0);
        optional("SumQuantity", TCurrency::fromRaw(qint64(sumQuantity)).toString());
        optional("SumAmount", TCurrency::fromRaw(qint64(sumAmount)).toString());
        optional("PrintedCount", 0);
        planWriter.Insert(master);
    }
    TTableWriter orderWriter(db, orders, stamp);
    for (const qint64 n : chosen)
        orderWriter.Update({n}, {{QStringLiteral("MrpPlannedFlag"), 1}});
    const QByteArray packet = resultPacket();
    transaction.Commit();
    return Reply(packet);
}
