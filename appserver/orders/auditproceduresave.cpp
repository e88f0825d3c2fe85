// Saving an order's approval procedure: the client sends the steps as it showed them and the
// edited list; the stored list is replaced by the edited one in its row order, numbered
// 1..n, in one transaction.
//
// Refused (nothing changes): an order that is gone, an audited order, stored steps that no
// longer match what the client showed (someone approved, rejected or saved meanwhile), an
// approved step moved, changed or removed, a new approval claimed by the client, and a step
// without an existing auditor or procedure type. The client's display and control columns
// are ignored. The history of a step (its approval and rejection columns) only travels with
// a stored step: a step the client made up gets none.
#include "appserver/appservermethods.h"
#include "appserver/sessions/callerrights.h"
#include "appserver/net/callreceipts.h"
#include "appserver/net/requestdigest.h"

#include "appserver/orders/orderaudit.h"
#include "appserver/orders/orderauditsteps.h"
#include "appserver/sql/sqlitepacket.h"
#include "appserver/net/writefault.h"
#include "metadata/core/approvalfieldlists.h"
#include "metadata/core/moduletypes.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/rpc/rpcerrors.h"

#include <QHash>
#include <QStringList>
#include <optional>
#include <vector>

namespace {

QString Q(const QString &identifier)
{
    return TAccountSetSchema::Quoted(identifier);
}

bool Same(const QString &a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

const QString SerialColumn = QStringLiteral("SerialNo");
const QString OrderColumn = QStringLiteral("OrderNo");
const QString ModuleColumn = QStringLiteral("ModuleNo");
const QString FlagColumn = QStringLiteral("AuditFlag");
const QString AuditorColumn = QStringLiteral("AuditorNo");
const QString TypeColumn = QStringLiteral("AuditProcedureTypeNo");
// What a step has been through; never taken from the client for a step it made up.
const QStringList HistoryColumns{QStringLiteral("AuditDate"), QStringLiteral("AuditRemark"),
                                 QStringLiteral("RejectEmployeeNo"), QStringLiteral("RejectDate"),
                                 QStringLiteral("RejectRemark")};

// One step: the stored columns by lower-case name, in stored form (integers, texts,
// "YYYY-MM-DD HH:MM:SS" moments; Null as an invalid variant).
struct TStep {
    QHash<QString, QVariant> Values;

    QVariant Value(const QString &column) const { return Values.value(column.toLower()); }
    void Set(const QString &column, const QVariant &value) { Values.insert(column.toLower(), value); }
    bool Approved() const
    {
        const QVariant v = Value(FlagColumn);
        if (v.typeId() == QMetaType::QString)
            return v.toString().trimmed() == u"1" || v.toString().trimmed().compare(u"true", Qt::CaseInsensitive) == 0;
        return v.isValid() && !v.isNull() && v.toLongLong() != 0;
    }
    qint64 Number(const QString &column) const
    {
        const QVariant v = Value(column);
        return v.isValid() && !v.isNull() ? v.toLongLong() : 0;
    }
};

// A value as compared: a flag as 0 or 1, Null and an empty text alike, moments in the
// stored form whatever form they came in.
QString Canonical(const QString &column, const QVariant &value)
{
    if (Same(column, FlagColumn)) {
        TStep s;
        s.Set(FlagColumn, value);
        return s.Approved() ? QStringLiteral("1") : QStringLiteral("0");
    }
    if (!value.isValid() || value.isNull())
        return QString();
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString();
        if (const std::optional<QString> stamp = TServerClock::StoredStamp(text.trimmed()))
            return *stamp;
        return text;
    }
    if (value.typeId() == QMetaType::Double)
        return QString::number(value.toDouble(), 'g', 17);
    return QString::number(value.toLongLong());
}

bool SameValues(const TStep &a, const TStep &b, const QStringList &columns)
{
    for (const QString &c : columns) {
        if (Canonical(c, a.Value(c)) != Canonical(c, b.Value(c)))
            return false;
    }
    return true;
}

class TAuditProcedureSave {
public:
    TAuditProcedureSave(const TAccountSetModel &model, TSqliteDatabase &db, QString stamp, TWriteFault *fault)
        : m_model(model), m_db(db), m_stamp(std::move(stamp)), m_fault(fault)
    {
    }

    qint32 Run(int32_t moduleNo, const std::optional<QByteArray> &shown, const std::optional<QByteArray> &edited);

private:
    qint32 Refuse(const char *hint) const { return m_model.HintNo(QLatin1String(hint)); }
    // The table's columns: lower-case name -> declared type.
    QHash<QString, QString> TableColumns(const QString &table) const;
    // The rows of a packet as steps, in packet order; the packet's columns of the list.
    std::vector<TStep> StepsOf(const QByteArray &packet, QStringList &columns) const;
    std::vector<TStep> StoredSteps(int32_t moduleNo, qint64 orderNo) const;
    bool OrderExists(const TModuleClass &module, qint64 orderNo, bool &audited) const;
    // Whether the referenced module holds a record with that number.
    bool Exists(const QString &referenceField, qint64 key) const;

    const TAccountSetModel &m_model;
    TSqliteDatabase &m_db;
    QString m_stamp;
    TWriteFault *m_fault;
    QString m_table;
    QHash<QString, QString> m_columns;
    // The stored columns of the approval-step list that the table holds.
    QStringList m_stepColumns;
};

QHash<QString, QString> TAuditProcedureSave::TableColumns(const QString &table) const
{
    QHash<QString, QString> columns;
    TSqliteStatement info = m_db.Prepare(QStringLiteral("select name, type from pragma_table_info(?1)"));
    info.Bind(1, table);
    while (info.Step())
        columns.insert(info.Text(0).toLower(), info.Text(1));
    return columns;
}

std::vector<TStep> TAuditProcedureSave::StepsOf(const QByteArray &packet, QStringList &columns) const
{
    std::vector<TStep> steps;
    columns.clear();
    if (packet.isEmpty())
        return steps;
    TClientDataSet ds;
    ds.SetData(packet);
    std::vector<std::pair<const TField *, QString>> fields; // field, stored column name
    for (const QString &c : m_stepColumns) {
        if (const TField *f = ds.FindField(c)) {
            fields.emplace_back(f, c);
            columns << c;
        }
    }
    for (ds.First(); !ds.Eof(); ds.Next()) {
        TStep step;
        for (const auto &[field, column] : fields)
            step.Set(column, SqlitePacket::StoredValue(*field, m_columns.value(column.toLower())));
        steps.push_back(std::move(step));
    }
    return steps;
}

std::vector<TStep> TAuditProcedureSave::StoredSteps(int32_t moduleNo, qint64 orderNo) const
{
    QStringList select;
    for (const QString &c : m_stepColumns)
        select << Q(c);
    QString sql = QStringLiteral("select %1 from %2 where %3 = ?1")
                      .arg(select.join(QStringLiteral(", ")), Q(m_table), Q(OrderColumn));
    const bool byModule = m_columns.contains(ModuleColumn.toLower());
    if (byModule)
        sql += QStringLiteral(" and %1 = ?2").arg(Q(ModuleColumn));
    sql += QStringLiteral(" order by %1").arg(Q(SerialColumn));
    TSqliteStatement statement = m_db.Prepare(sql);
    statement.Bind(1, orderNo);
    if (byModule)
        statement.Bind(2, moduleNo);
    std::vector<TStep> steps;
    while (statement.Step()) {
        const TStoredRow row(statement);
        TStep step;
        for (const QString &c : m_stepColumns)
            step.Set(c, row.Value(c));
        steps.push_back(std::move(step));
    }
    return steps;
}

bool TAuditProcedureSave::OrderExists(const TModuleClass &module, qint64 orderNo, bool &audited) const
{
    const TModuleMetadata &md = m_model.Metadata();
    const TSchemaTable *table = m_model.Schema().TableOf(md, module.ModuleNo, 1);
    const QString key = module.PrimaryKeyField.section(u',', 0, 0).trimmed();
    if (!table || key.isEmpty() || !table->Column(key))
        throw EServerError(QStringLiteral("Module %1 has no table of orders.").arg(module.ModuleNo));
    const bool flagged = !module.AuditFlagField.isEmpty() && table->Column(module.AuditFlagField);
    TSqliteStatement master =
        m_db.Prepare(QStringLiteral("select %1 from %2 where %3 = ?1")
                         .arg(flagged ? Q(module.AuditFlagField) : QStringLiteral("0"), Q(table->Name), Q(key)));
    master.Bind(1, orderNo);
    if (!master.Step())
        return false;
    TStep flag;
    if (!master.IsNull(0))
        flag.Set(FlagColumn, master.Type(0) == TSqliteType::Text ? QVariant(master.Text(0))
                                                                 : QVariant(master.Int64(0)));
    audited = flag.Approved();
    return true;
}

bool TAuditProcedureSave::Exists(const QString &referenceField, qint64 key) const
{
    if (key <= 0)
        return false;
    const TModuleMetadata &md = m_model.Metadata();
    const TModuleFieldClass *field = FindAuditProcedureField(md, referenceField);
    const TModuleClass *module = field ? md.Modules.GetModuleByNo(field->RefModuleNo) : nullptr;
    const TSchemaTable *table = module ? m_model.Schema().TableOf(md, module->ModuleNo, 1) : nullptr;
    const QString keyColumn = module ? module->PrimaryKeyField.section(u',', 0, 0).trimmed() : QString();
    // Without a table to look in, any number counts.
    if (!table || keyColumn.isEmpty() || !table->Column(keyColumn))
        return true;
    TSqliteStatement found =
        m_db.Prepare(QStringLiteral("select 1 from %1 where %2 = ?1").arg(Q(table->Name), Q(keyColumn)));
    found.Bind(1, key);
    return found.Step();
}

qint32 TAuditProcedureSave::Run(int32_t moduleNo, const std::optional<QByteArray> &shown,
                                const std::optional<QByteArray> &edited)
{
    const TModuleClass &module = m_model.Module(moduleNo);
    m_table = module.AuditProcedureTable.trimmed();
    if (!IsOrderModule(module) || m_table.isEmpty())
        throw EServerError(QStringLiteral("Module %1 keeps no approval steps.").arg(moduleNo));
    m_columns = TableColumns(m_table);
    if (!m_columns.contains(OrderColumn.toLower()) || !m_columns.contains(SerialColumn.toLower()))
        throw EServerError(QStringLiteral("The table %1 keeps no approval steps.").arg(m_table));
    for (const QString &c : TOrderAuditSteps::StoredColumns(m_model.Metadata())) {
        if (m_columns.contains(c.toLower()))
            m_stepColumns << c;
    }
    if (!edited)
        throw EServerError(QStringLiteral("No approval steps were sent."));

    QStringList shownColumns, editedColumns;
    const std::vector<TStep> before = StepsOf(shown.value_or(QByteArray()), shownColumns);
    std::vector<TStep> after = StepsOf(*edited, editedColumns);

    // The order: every row names the same one.
    qint64 orderNo = 0;
    for (const std::vector<TStep> *list : {&before, static_cast<const std::vector<TStep> *>(&after)}) {
        for (const TStep &s : *list) {
            const qint64 no = s.Number(OrderColumn);
            if (no <= 0 || (orderNo != 0 && no != orderNo))
                return Refuse("SaveHint_InvalidValue");
            orderNo = no;
        }
    }
    if (orderNo == 0)
        return 0; // no steps shown, none sent: nothing to store

    TSqliteTransaction transaction(m_db);
    bool audited = false;
    if (!OrderExists(module, orderNo, audited))
        return Refuse("SaveHint_DataNotFound");
    if (audited)
        return Refuse("SaveHint_OrderIsAudited");

    // The stored steps must be those the client showed.
    const std::vector<TStep> stored = StoredSteps(moduleNo, orderNo);
    if (stored.size() != before.size())
        return Refuse("SaveHint_EditByOthers");
    for (size_t i = 0; i < stored.size(); ++i) {
        if (!SameValues(stored[i], before[i], shownColumns))
            return Refuse("SaveHint_EditByOthers");
    }

    // Approved steps stay where they are, as they are; only the server makes approvals.
    for (size_t i = 0; i < std::max(stored.size(), after.size()); ++i) {
        const bool wasApproved = i < stored.size() && stored[i].Approved();
        const bool isApproved = i < after.size() && after[i].Approved();
        if (!wasApproved && !isApproved)
            continue;
        if (!wasApproved || !isApproved)
            return Refuse("AuditProcedureHint_ApprovedStepChanged");
        for (const QString &c : editedColumns) {
            if (!Same(c, SerialColumn) && Canonical(c, stored[i].Value(c)) != Canonical(c, after[i].Value(c)))
                return Refuse("AuditProcedureHint_ApprovedStepChanged");
        }
        after[i] = stored[i];
    }

    // Every step waiting for approval needs an auditor and a type that exist.
    std::vector<bool> historyTaken(stored.size(), false);
    for (TStep &step : after) {
        if (step.Approved())
            continue;
        if (!Exists(QStringLiteral("AuditorName"), step.Number(AuditorColumn)) ||
            !Exists(QStringLiteral("AuditProcedureTypeName"), step.Number(TypeColumn)))
            return Refuse("AuditProcedureHint_StepIncomplete");
        // A history comes from the stored step it belongs to, each stored history once.
        bool hasHistory = false;
        for (const QString &c : HistoryColumns)
            hasHistory = hasHistory || !Canonical(c, step.Value(c)).isEmpty();
        if (!hasHistory)
            continue;
        bool matched = false;
        for (size_t k = 0; k < stored.size() && !matched; ++k) {
            if (historyTaken[k] || stored[k].Approved())
                continue;
            bool same = true;
            for (const QString &c : HistoryColumns)
                same = same && Canonical(c, stored[k].Value(c)) == Canonical(c, step.Value(c));
            if (same)
                historyTaken[k] = matched = true;
        }
        if (!matched) {
            for (const QString &c : HistoryColumns)
                step.Set(c, QVariant());
        }
    }

    // The new list replaces the stored one.
    const bool byModule = m_columns.contains(ModuleColumn.toLower());
    {
        QString sql = QStringLiteral("delete from %1 where %2 = ?1").arg(Q(m_table), Q(OrderColumn));
        if (byModule)
            sql += QStringLiteral(" and %1 = ?2").arg(Q(ModuleColumn));
        TSqliteStatement remove = m_db.Prepare(sql);
        remove.Bind(1, orderNo);
        if (byModule)
            remove.Bind(2, moduleNo);
        remove.Step();
    }
    if (m_fault)
        m_fault->AfterFirstWrite("InterfaceSaveOrderAuditProcedure");
    QStringList columns = m_stepColumns;
    if (byModule)
        columns.prepend(ModuleColumn);
    const bool stamped = m_columns.contains(TAccountSetSchema::EditDateColumn().toLower());
    if (stamped)
        columns << TAccountSetSchema::EditDateColumn();
    QStringList quoted, places;
    for (int i = 0; i < columns.size(); ++i) {
        quoted << Q(columns[i]);
        places << QStringLiteral("?%1").arg(i + 1);
    }
    TSqliteStatement insert = m_db.Prepare(QStringLiteral("insert into %1 (%2) values (%3)")
                                               .arg(Q(m_table), quoted.join(QStringLiteral(", ")),
                                                    places.join(QStringLiteral(", "))));
    qint64 serial = 0;
    for (TStep &step : after) {
        step.Set(OrderColumn, orderNo);
        step.Set(SerialColumn, ++serial);
        step.Set(FlagColumn, step.Approved() ? 1 : 0);
        if (byModule)
            step.Set(ModuleColumn, moduleNo);
        if (stamped)
            step.Set(TAccountSetSchema::EditDateColumn(), m_stamp);
        insert.Reset();
        for (int i = 0; i < columns.size(); ++i)
            insert.Bind(i + 1, step.Value(columns[i]));
        insert.Step();
    }
    transaction.Commit();
    return 0;
}

} // namespace

qint32 TAppServerMethods::InterfaceSaveOrderAuditProcedure(qint32 &, qint64 intCode, qint32 intModuleNo,
                                                           const TRpcPacket &oleOriginalData,
                                                           const TRpcPacket &oleData)
{
    TSqliteDatabase &db = m_store->Database(intCode);
    TRequestDigest request;
    request.AddText(QStringLiteral("InterfaceSaveOrderAuditProcedure"));
    request.AddNumber(intCode);
    request.AddNumber(intModuleNo);
    request.AddPackets({&oleOriginalData, &oleData});
    return TCallReceipts::Run(db, m_clock, QStringLiteral("InterfaceSaveOrderAuditProcedure"), request.Result(),
                              [&] {
                                  // The steps are part of the order: changing them takes its edit right.
                                  if (const qint32 refused =
                                          OperationRefusal(*m_model, db, intModuleNo, QStringLiteral("edit")))
                                      return TCallReceipts::TReply{{refused}, false};
                                  const qint32 hint =
                                      TAuditProcedureSave(*m_model, db, m_clock.Stamp(), &m_writeFault)
                                          .Run(intModuleNo, Unpacked(oleOriginalData), Unpacked(oleData));
                                  return TCallReceipts::TReply{{hint}, hint == 0};
                              })
        .Values.value(0)
        .toInt();
}
