#include "appserver/orders/ordersave.h"

#include "appserver/accountsets/accountsetservices.h"
#include "appserver/net/admittedpackets.h"
#include "appserver/appservermethods.h"
#include "appserver/sessions/callerrights.h"

#include "appserver/orders/orderaudit.h"
#include "appserver/orders/ordertable.h"
#include "appserver/net/requestdigest.h"
#include "appserver/sql/sqlitepacket.h"
#include "appserver/orders/stockvalue.h"
#include "appserver/accountsets/tablewriter.h"
#include "appserver/net/writefault.h"
#include "platform/rpc/servermethodsbase.h"
#include "foundation/packing.h"
#include "metadata/core/commalist.h"
#include "metadata/core/financefields.h"
#include "metadata/core/modulefieldfunctions.h"
#include "platform/dataset/clientdataset.h"
#include "platform/rpc/rpcerrors.h"

#include <QHash>
#include <QSet>
#include <QtEndian>
#include <algorithm>
#include <map>

namespace {

// Which field of a packet feeds which column of the table: the table's own columns only.
struct TColumnMap {
    std::vector<std::pair<int, const TSchemaColumn *>> Fields;

    TColumnMap(const TClientDataSet &ds, const TSchemaTable &table)
    {
        for (int i = 0; i < ds.FieldCount(); ++i) {
            if (const TSchemaColumn *column = table.Column(ds.Fields(i).FieldName()))
                Fields.emplace_back(i, column);
        }
    }
    TColumnValues Values(const TClientDataSet &ds) const
    {
        TColumnValues values;
        values.reserve(Fields.size());
        for (const auto &[i, column] : Fields)
            values.emplace_back(column->Name, SqlitePacket::StoredValue(ds.Fields(i), column->DataType));
        return values;
    }
};

void RemoveValue(TColumnValues &values, QStringView column)
{
    std::erase_if(values, [&](const auto &c) { return c.first.compare(column, Qt::CaseInsensitive) == 0; });
}

bool IsEmptyValue(const QVariant &v)
{
    return !v.isValid() || v.isNull();
}

bool IsIntegerColumn(const TSchemaColumn &column)
{
    const TFieldType t = SqlitePacket::FieldSpecOf(column.DataType).Type;
    return t == TFieldType::Integer || t == TFieldType::Largeint || t == TFieldType::Smallint ||
           t == TFieldType::Word || t == TFieldType::AutoInc;
}

bool IsTrue(const QVariant *v)
{
    if (!v || IsEmptyValue(*v))
        return false;
    if (v->typeId() == QMetaType::QString) {
        const QString t = v->toString().trimmed().toLower();
        return !t.isEmpty() && t != u"0" && t != u"false";
    }
    return v->toLongLong() != 0;
}

// The values of the first row of an unpacked packet; nullopt when it has none.
bool FirstRow(const std::optional<QByteArray> &packet, TClientDataSet &ds)
{
    if (!packet || packet->isEmpty())
        return false;
    ds.SetData(*packet);
    ds.First();
    return !ds.Eof();
}

// The columns a save never takes from a client: the audit state is the audit's, the printed
// count the print's.
QStringList ServerOwnedColumns(const TModuleClass &module)
{
    QStringList columns;
    for (const QString &c :
         {module.AuditFlagField, module.AuditorNoField, module.AuditDateField, module.PrintedCountField})
        if (!c.isEmpty())
            columns << c;
    return columns;
}

// The columns of the required fields of a module table (a reference field's key columns): a
// row lacks a required value when one of them, as it will be stored, is Null, or 0 in an
// integer column. With sentColumns, only the columns the client sent count: the others keep
// what is stored. Without, every column counts (a new row stores Null where nothing was sent).
std::vector<const TSchemaColumn *> RequiredColumns(const TModuleMetadata &md, int32_t moduleNo,
                                                   int32_t tableNo, const TSchemaTable &table,
                                                   const QSet<QString> *sentColumns)
{
    std::vector<const TSchemaColumn *> columns;
    for (const TModuleFieldClass *field : md.Fields.TableFields(moduleNo, tableNo)) {
        if (!field->RequiredFlag)
            continue;
        const QString toTest = field->KeyFieldName.isEmpty() ? field->FieldName : field->KeyFieldName;
        for (const QString &part : CommaParts(toTest)) {
            const TSchemaColumn *column = table.Column(part);
            if (column && (!sentColumns || sentColumns->contains(column->Name.toLower())) &&
                std::find(columns.begin(), columns.end(), column) == columns.end())
                columns.push_back(column);
        }
    }
    return columns;
}

bool LacksRequiredValue(const std::vector<const TSchemaColumn *> &required, const TColumnValues &row)
{
    for (const TSchemaColumn *column : required) {
        const QVariant *v = ValueOf(row, column->Name);
        if (!v || IsEmptyValue(*v) || (IsIntegerColumn(*column) && v->toLongLong() == 0))
            return true;
    }
    return false;
}

// A column's value in a row, looked for first where the row's layout usually has it.
const QVariant *ValueAt(const TColumnValues &row, size_t position, const QString &column)
{
    if (position < row.size() && row[position].first == column)
        return &row[position].second;
    return ValueOf(row, column);
}

QSet<QString> SentColumns(const TColumnMap &map)
{
    QSet<QString> names;
    for (const auto &[i, column] : map.Fields)
        names.insert(column->Name.toLower());
    return names;
}

// Inserts rows of one column list through one prepared statement.
class TRowInserter {
public:
    TRowInserter(TSqliteDatabase &db, const TSchemaTable &table, const QStringList &columns,
                 const QString &stamp)
        : m_statement(Prepare(db, table, columns)), m_count(int(columns.size())), m_stamp(stamp),
          m_stampColumns(
              (table.Column(u"CreateDate") && !columns.contains(u"CreateDate", Qt::CaseInsensitive) ? 1 : 0) +
              (table.Column(TAccountSetSchema::EditDateColumn()) ? 1 : 0))
    {
    }
    // `values` in the order of the columns given.
    void Insert(const QVariantList &values)
    {
        for (int i = 0; i < m_count; ++i)
            m_statement.Bind(i + 1, values.value(i));
        for (int i = 0; i < m_stampColumns; ++i)
            m_statement.Bind(m_count + i + 1, m_stamp);
        m_statement.Step();
        m_statement.Reset();
    }

private:
    static TSqliteStatement Prepare(TSqliteDatabase &db, const TSchemaTable &table,
                                    const QStringList &columns)
    {
        QStringList names, marks;
        for (const QString &c : columns) {
            names << TAccountSetSchema::Quoted(c);
            marks << QStringLiteral("?");
        }
        if (const TSchemaColumn *create = table.Column(u"CreateDate");
            create && !columns.contains(u"CreateDate", Qt::CaseInsensitive)) {
            names << TAccountSetSchema::Quoted(create->Name);
            marks << QStringLiteral("?");
        }
        if (table.Column(TAccountSetSchema::EditDateColumn())) {
            names << TAccountSetSchema::Quoted(TAccountSetSchema::EditDateColumn());
            marks << QStringLiteral("?");
        }
        return db.Prepare(
            QStringLiteral("insert into %1 (%2) values (%3)")
                .arg(TAccountSetSchema::Quoted(table.Name), names.join(u','), marks.join(u',')));
    }

    TSqliteStatement m_statement;
    int m_count;
    QString m_stamp;
    int m_stampColumns;
};

// The header's edit stamp; null when the row has no stamp column.
const QVariant *StampOf(const TColumnValues &row, const TModuleClass &module)
{
    const QVariant *v = ValueOf(row, TAccountSetSchema::EditDateColumn());
    if (!v && !module.EditDateField.isEmpty())
        v = ValueOf(row, module.EditDateField);
    return v;
}


// The open quantity of a plan order's rows (what later orders have not finished of them yet)
// follows from their quantities, but the screen sends the quantity it edited without always
// sending the open quantity that follows: an order whose quantity went from 20 to 25 kept 20
// open, and its audit booked the stock still to go out from the stale figure. So each row whose
// quantity was sent gets its open quantity and finished flag from the quantity and what was
// finished of it (as sent, else as loaded), and the header the rows' open sum. A value is
// only set where it differs, so rows nobody changed keep their stamps.
void FollowOpenQuantities(const TModuleClass &module, const TSchemaTable &masterTable,
                          const TSchemaTable &detailTable, std::map<qint64, TColumnValues> &rows,
                          const std::map<qint64, TColumnValues> &loadedRows, QStringList &detailColumns,
                          const QSet<QString> &detailSent, TColumnValues &written, TColumnValues &finalRow)
{
    const TSchemaColumn *openColumn =
        module.UnFinishQuantityField.isEmpty() ? nullptr : detailTable.Column(module.UnFinishQuantityField);
    if (!openColumn || module.QuantityField.isEmpty() || !detailSent.contains(module.QuantityField.toLower()))
        return;
    const TSchemaColumn *flagColumn = module.DetailQuantityFinishFlagField.isEmpty()
                                          ? nullptr
                                          : detailTable.Column(module.DetailQuantityFinishFlagField);
    // The value a row will hold: as edited, else as loaded.
    const auto held = [](const TColumnValues &row, const TColumnValues *was, const QString &column) {
        const QVariant *v = ValueOf(row, column);
        if (!v && was)
            v = ValueOf(*was, column);
        return v;
    };
    const auto follow = [&](TColumnValues &row, const QString &column, const QVariant &value, bool same) {
        if (same)
            return;
        SetValue(row, column, value);
        if (!detailColumns.contains(column, Qt::CaseInsensitive))
            detailColumns << column;
    };
    TCurrency total;
    for (auto &[serial, row] : rows) {
        const auto found = loadedRows.find(serial);
        const TColumnValues *was = found == loadedRows.end() ? nullptr : &found->second;
        const QVariant *quantityValue = ValueOf(row, module.QuantityField);
        const TCurrency quantity = quantityValue ? MoneyOfValue(*quantityValue) : TCurrency{};
        const QVariant *finishedValue =
            module.FinishQuantityField.isEmpty() ? nullptr : held(row, was, module.FinishQuantityField);
        const TCurrency finished = finishedValue ? MoneyOfValue(*finishedValue) : TCurrency{};
        const TCurrency open = OpenQuantityOf(quantity, finished);
        total = TCurrency::fromRaw(total.raw + open.raw);
        const QVariant *openNow = held(row, was, openColumn->Name);
        follow(row, openColumn->Name, open.toString(),
               openNow && openNow->isValid() && MoneyOfValue(*openNow) == open);
        if (flagColumn) {
            const qint64 done = finished >= quantity ? 1 : 0;
            const QVariant *flagNow = held(row, was, flagColumn->Name);
            follow(row, flagColumn->Name, done, flagNow && flagNow->isValid() && flagNow->toLongLong() == done);
        }
    }
    if (const TSchemaColumn *sum = masterTable.Column(MakeSumFieldName(module.UnFinishQuantityField))) {
        const QVariant *now = ValueOf(finalRow, sum->Name);
        if (!now || !now->isValid() || MoneyOfValue(*now) != total) {
            SetValue(written, sum->Name, total.toString());
            SetValue(finalRow, sum->Name, total.toString());
        }
    }
}

} // namespace

QByteArray TOrderSave::Digest(const TOrderSaveRequest &request)
{
    // Only a resend of the very request (the same identity in its attempts) is answered from
    // its receipt; a request without one is decided as it comes.
    const QByteArray &identity = TServerMethodsBase::RequestIdentity();
    if (identity.isEmpty())
        return {};
    TRequestDigest digest;
    digest.AddBytes(identity);
    digest.AddNumber(request.ModuleNo);
    digest.AddPackets({&request.MasterOriginal, &request.Master, &request.DetailOriginal, &request.Detail});
    return digest.Result();
}

void TOrderSave::EnsureTables(TSqliteDatabase &db)
{
    db.Exec(
        QStringLiteral("create table if not exists %1 (Digest blob primary key, ModuleNo integer not null,"
                       " OrderNo integer not null, Result integer not null, EditDate text not null);"
                       "create index if not exists %2 on %1 (OrderNo);"
                       "create table if not exists %3 (ModuleNo integer not null, Day text not null,"
                       " Highest integer not null, primary key (ModuleNo, Day))")
            .arg(TAccountSetSchema::Quoted(ReceiptTable()),
                 TAccountSetSchema::Quoted(ReceiptTable() + QStringLiteral("_OrderNo")),
                 TAccountSetSchema::Quoted(NumberTable())));
}

void TOrderSave::ForgetReceipts(TSqliteDatabase &db, int32_t moduleNo, qint64 orderNo)
{
    EnsureTables(db);
    db.Run(QStringLiteral("delete from %1 where OrderNo = ? and ModuleNo = ?")
               .arg(TAccountSetSchema::Quoted(ReceiptTable())),
           {orderNo, qint64(moduleNo)});
}

qint64 TOrderSave::NewOrderNo(const TSchemaTable &table, const QString &key, int32_t moduleNo)
{
    return NextOrderNo(m_db, m_clock, table, key, moduleNo);
}

qint64 TOrderSave::NextOrderNo(TSqliteDatabase &db, const TServerClock &clock, const TSchemaTable &table,
                               const QString &key, int32_t moduleNo)
{
    const QString day = clock.Now().date().toString(QStringLiteral("yyMMdd"));
    const qint64 first = day.toLongLong() * 10000;
    const qint64 last = first + 9999;
    // The highest of: what this module was given today, what the table holds for today (rows
    // of another module sharing it, rows stored before numbers were kept) and what was deleted
    // from it today.
    TSqliteStatement highest = db.Prepare(
        QStringLiteral(
            "select max(ifnull((select Highest from %1 where ModuleNo = ?1 and Day = ?2), 0),"
            " ifnull((select max(%2) from %3 where %2 between ?3 and ?4), 0),"
            " ifnull((select max(cast(Key1 as integer)) from %4 where TableName = ?5 collate nocase"
            " and cast(Key1 as integer) between ?3 and ?4), 0))")
            .arg(TAccountSetSchema::Quoted(NumberTable()), TAccountSetSchema::Quoted(key),
                 TAccountSetSchema::Quoted(table.Name),
                 TAccountSetSchema::Quoted(TAccountSetSchema::DeletionLogTable())));
    highest.Bind(1, qint64(moduleNo)).Bind(2, day).Bind(3, first).Bind(4, last).Bind(5, table.Name);
    highest.Step();
    const qint64 next = std::max(highest.Int64(0), first) + 1;
    if (next > last)
        throw EServerError(
            QStringLiteral("Module %1 has used every order number of %2.").arg(moduleNo).arg(day));
    db.Run(QStringLiteral("insert into %1 (ModuleNo, Day, Highest) values (?, ?, ?)"
                            " on conflict (ModuleNo, Day) do update set Highest = excluded.Highest")
                 .arg(TAccountSetSchema::Quoted(NumberTable())),
             {qint64(moduleNo), day, next});
    return next;
}

TOrderSaveOutcome TOrderSave::Apply(const TOrderSaveRequest &request)
{
    TOrderSaveOutcome out;
    const TModuleMetadata &md = m_model.Metadata();
    const int32_t moduleNo = request.ModuleNo;
    const TOrderTable orders(m_model, m_query, m_db, moduleNo);
    const TModuleClass &module = orders.Module();
    const TSchemaTable *masterTable = m_model.Schema().TableOf(md, moduleNo, 1);
    const TSchemaTable *detailTable = m_model.Schema().TableOf(md, moduleNo, 2);
    const QString key = masterTable->Column(module.PrimaryKeyField.section(u',', 0, 0))->Name;
    const QString stamp = m_clock.Stamp();
    auto refuse = [&](const char *code) {
        out.HintNo = m_model.HintNo(QLatin1StringView(code));
        return out;
    };

    EnsureTables(m_db);
    TSqliteTransaction transaction(m_db);
    const QByteArray digest = Digest(request);
    if (!digest.isEmpty()) {
        TSqliteStatement receipt =
            m_db.Prepare(QStringLiteral("select Result, OrderNo from %1 where Digest = ?")
                             .arg(TAccountSetSchema::Quoted(ReceiptTable())));
        receipt.Bind(1, digest);
        if (receipt.Step()) {
            out.HintNo = qint32(receipt.Int64(0));
            out.OrderNo = receipt.Int64(1);
            out.FromReceipt = true;
            return out;
        }
    }

    // ---- the header ----
    TClientDataSet loadedMaster, master;
    TColumnValues loaded;
    if (FirstRow(UnpackedPacket(request.MasterOriginal), loadedMaster))
        loaded = TColumnMap(loadedMaster, *masterTable).Values(loadedMaster);
    if (!FirstRow(UnpackedPacket(request.Master), master))
        throw EServerError(QStringLiteral("The order to save has no header row."));
    const TColumnMap masterMap(master, *masterTable);
    TColumnValues edited = masterMap.Values(master);
    // A change of a stored order names it as loaded and as edited; a header without a number
    // is a new order, whatever order the screen showed before.
    const auto numberOf = [&key](const TColumnValues &row) {
        const QVariant *no = ValueOf(row, key);
        return no && !IsEmptyValue(*no) ? no->toLongLong() : 0;
    };
    const bool existing = numberOf(loaded) != 0 && numberOf(edited) != 0;
    if (existing && numberOf(loaded) != numberOf(edited))
        return refuse("SaveHint_InvalidValue");
    if (const qint32 hint = OperationRefusal(m_model, m_db, moduleNo,
                                             existing ? QStringLiteral("edit") : QStringLiteral("add"))) {
        out.HintNo = hint;
        return out;
    }
    // An employee who may not see the finance figures was sent them empty: a stored order keeps
    // its figures whatever he sends back for them.
    const bool keepFigures = existing && CallHidesFinance(m_model, m_db);
    const QStringList masterFigures = keepFigures ? FinanceFieldNames(md, module, 1) : QStringList();
    const QStringList detailFigures = keepFigures ? FinanceFieldNames(md, module, 2) : QStringList();
    const QStringList serverOwned = ServerOwnedColumns(module);
    TTableWriter writer(m_db, *masterTable, stamp);

    qint64 orderNo = 0;
    TColumnValues finalRow; // the header as it will be stored
    TColumnValues written;  // what is written of it
    if (existing) {
        orderNo = ValueOf(loaded, key)->toLongLong();
        const std::optional<TColumnValues> stored = writer.Find({orderNo});
        if (!stored)
            return refuse("SaveHint_DataNotFound");
        // The header as loaded must carry the stored stamp, to the millisecond: one without
        // its stamp (no column, or Null) cannot show that nobody saved the order since.
        if (!TServerClock::SameStamp(StampOf(loaded, module), StampOf(*stored, module)))
            return refuse("SaveHint_EditByOthers");
        if (!module.AuditFlagField.isEmpty() && IsTrue(ValueOf(*stored, module.AuditFlagField)))
            return refuse("SaveHint_OrderIsAudited");
        for (const auto &[name, value] : edited) {
            const QVariant *before = ValueOf(loaded, name);
            if ((!before || *before != value) && name.compare(key, Qt::CaseInsensitive) != 0 &&
                !serverOwned.contains(name, Qt::CaseInsensitive) && !masterFigures.contains(name, Qt::CaseInsensitive))
                written.emplace_back(name, value);
        }
        finalRow = *stored;
        for (const auto &[name, value] : written)
            SetValue(finalRow, name, value);
    } else {
        written = edited;
        RemoveValue(written, key);
        for (const QString &c : serverOwned)
            RemoveValue(written, c);
        for (const QString &c : {module.AuditFlagField, module.PrintedCountField}) {
            if (const TSchemaColumn *column = c.isEmpty() ? nullptr : masterTable->Column(c))
                written.emplace_back(column->Name, qint64(0));
        }
        finalRow = written;
        SetValue(finalRow, key, qint64(1)); // numbered below, once the checks passed
    }

    // ---- the detail rows ----
    const QString refColumn =
        module.DetailTableRefKeyField.isEmpty() ? QStringLiteral("OrderNo") : module.DetailTableRefKeyField;
    std::map<qint64, TColumnValues> loadedRows, editedRows;
    std::vector<TColumnValues> unnumbered;
    QSet<QString> detailSent;
    QStringList detailColumns;
    // No detail packet at all (the screen had no detail open) leaves the stored rows as they
    // are; an empty one removes them.
    const std::optional<QByteArray> detailData = UnpackedPacket(request.Detail);
    const bool detailSentAtAll = detailData && !detailData->isEmpty();
    TClientDataSet detail;
    if (detailSentAtAll) {
        detail.SetData(*detailData);
        if (detail.RecordCount() > 0 &&
            (!detailTable || !detailTable->Column(refColumn) || !detailTable->Column(u"SerialNo")))
            throw EServerError(
                QStringLiteral("Module %1 keeps no detail rows by serial number.").arg(moduleNo));
    }
    // The costs the audit keeps on the rows are its own, whatever a client sends for them.
    const QStringList costColumns = detailTable ? StockCostColumns(md, *detailTable) : QStringList();
    if (detailTable && detail.Active()) {
        const TColumnMap map(detail, *detailTable);
        detailSent = SentColumns(map);
        for (const auto &[i, column] : map.Fields)
            if (!costColumns.contains(column->Name))
                detailColumns << column->Name;
        for (const QString &c : costColumns)
            detailSent.remove(c.toLower());
        for (detail.First(); !detail.Eof(); detail.Next()) {
            TColumnValues row = map.Values(detail);
            for (const QString &c : costColumns)
                RemoveValue(row, c);
            const QVariant *serial = ValueOf(row, u"SerialNo");
            if (!serial || IsEmptyValue(*serial)) {
                unnumbered.push_back(std::move(row));
                continue;
            }
            const qint64 s = serial->toLongLong();
            if (!editedRows.emplace(s, std::move(row)).second)
                return refuse("SaveHint_InvalidValue"); // one serial twice: the rows cannot be told apart
        }
    }
    if (existing && detailTable && detailSentAtAll) {
        TClientDataSet before;
        const std::optional<QByteArray> beforeData = UnpackedPacket(request.DetailOriginal);
        if (beforeData && !beforeData->isEmpty()) {
            before.SetData(*beforeData);
            const TColumnMap map(before, *detailTable);
            for (before.First(); !before.Eof(); before.Next()) {
                TColumnValues row = map.Values(before);
                for (const QString &c : costColumns)
                    RemoveValue(row, c);
                const QVariant *serial = ValueOf(row, u"SerialNo");
                if (serial && !IsEmptyValue(*serial))
                    loadedRows.emplace(serial->toLongLong(), std::move(row));
            }
        }
    }
    if (!unnumbered.empty()) {
        qint64 next = editedRows.empty() ? 0 : editedRows.rbegin()->first;
        if (!loadedRows.empty())
            next = std::max(next, loadedRows.rbegin()->first);
        for (TColumnValues &row : unnumbered) {
            SetValue(row, QStringLiteral("SerialNo"), ++next);
            editedRows.emplace(next, std::move(row));
        }
        if (!detailColumns.contains(u"SerialNo", Qt::CaseInsensitive))
            detailColumns << detailTable->Column(u"SerialNo")->Name;
        detailSent.insert(QStringLiteral("serialno"));
    }

    // ---- checks, before anything is written ----
    // A new header is stored as sent: a required field it lacks is empty, sent or not.
    const QSet<QString> masterSent = SentColumns(masterMap);
    if (LacksRequiredValue(RequiredColumns(md, moduleNo, 1, *masterTable, existing ? &masterSent : nullptr),
                           finalRow))
        return refuse("SaveHint_RequiredFieldIsEmpty");
    if (detailTable) {
        const std::vector<const TSchemaColumn *> required =
            RequiredColumns(md, moduleNo, 2, *detailTable, &detailSent);
        for (const auto &[serial, row] : editedRows) {
            if (LacksRequiredValue(required, row))
                return refuse("SaveHint_RequiredFieldIsEmpty");
        }
    }
    if (orders.Has(QStringLiteral("BusinessYear")) && orders.Has(QStringLiteral("BusinessMonth"))) {
        const QVariant *year = ValueOf(finalRow, u"BusinessYear");
        const QVariant *month = ValueOf(finalRow, u"BusinessMonth");
        if (year && month && !IsEmptyValue(*year) && !IsEmptyValue(*month) &&
            AnotherOrderOfYearMonth(orders, qint32(year->toLongLong()), qint32(month->toLongLong()),
                                    orderNo) > 0)
            return refuse("SaveHint_SameYearMonthOrderExists");
    }

    if (detailTable && detailSentAtAll)
        FollowOpenQuantities(module, *masterTable, *detailTable, editedRows, loadedRows, detailColumns, detailSent,
                             written, finalRow);

    // ---- writing ----
    if (existing) {
        writer.Update({orderNo}, written);
    } else {
        orderNo = NewOrderNo(*masterTable, key, moduleNo);
        written.emplace_back(key, orderNo);
        writer.Insert(written);
    }
    if (m_fault)
        m_fault->AfterFirstWrite("InterfaceApplyUpdateOrder");

    if (detailTable && (!editedRows.empty() || !loadedRows.empty())) {
        TTableWriter rows(m_db, *detailTable, stamp);
        const QString serialColumn = detailTable->Column(u"SerialNo")->Name;
        const QString ref = detailTable->Column(refColumn)->Name;
        // The rows gone.
        for (const auto &[serial, row] : loadedRows) {
            if (!editedRows.contains(serial))
                rows.Delete({orderNo, serial});
        }
        // Every row names this order, whatever it carried.
        QStringList insertColumns = detailColumns;
        insertColumns.removeIf([](const QString &c) {
            return c.compare(TAccountSetSchema::EditDateColumn(), Qt::CaseInsensitive) == 0;
        });
        if (!insertColumns.contains(ref, Qt::CaseInsensitive))
            insertColumns << ref;
        // Where each inserted column sits in a row as the packet gave it.
        std::vector<size_t> insertPositions;
        for (const QString &c : insertColumns) {
            const qsizetype at = detailColumns.indexOf(c);
            insertPositions.push_back(at < 0 ? SIZE_MAX : size_t(at));
        }
        std::optional<TRowInserter> inserter;
        for (auto &[serial, row] : editedRows) {
            SetValue(row, ref, orderNo);
            const auto was = loadedRows.find(serial);
            if (was != loadedRows.end()) {
                TColumnValues changed;
                for (const auto &[name, value] : row) {
                    const QVariant *before = ValueOf(was->second, name);
                    if ((!before || *before != value) && name.compare(ref, Qt::CaseInsensitive) != 0 &&
                        name.compare(serialColumn, Qt::CaseInsensitive) != 0 &&
                        !detailFigures.contains(name, Qt::CaseInsensitive))
                        changed.emplace_back(name, value);
                }
                if (changed.empty())
                    continue;
                if (rows.Update({orderNo, serial}, changed))
                    continue;
                // Gone from the store although it was loaded: it is written anew.
            }
            if (!inserter)
                inserter.emplace(m_db, *detailTable, insertColumns, stamp);
            QVariantList values;
            values.reserve(insertColumns.size());
            for (qsizetype i = 0; i < insertColumns.size(); ++i) {
                const QVariant *v = ValueAt(row, insertPositions[size_t(i)], insertColumns[i]);
                values << (v ? *v : QVariant());
            }
            inserter->Insert(values);
        }
    }

    if (!digest.isEmpty()) {
        m_db.Run(
            QStringLiteral("insert into %1 (Digest, ModuleNo, OrderNo, Result, EditDate) values (?, ?, ?, 0, ?)")
                .arg(TAccountSetSchema::Quoted(ReceiptTable())),
            {digest, qint64(moduleNo), orderNo, stamp});
    }
    transaction.Commit();
    out.OrderNo = orderNo;
    return out;
}

qint32 TAppServerMethods::InterfaceApplyUpdateOrder(qint32 &, qint64 intCode, qint32 intModuleNo,
                                                    const TRpcPacket &oleMainOriginalData,
                                                    const TRpcPacket &oleMainData,
                                                    const TRpcPacket &oleDetailOriginalData,
                                                    const TRpcPacket &oleDetailData, qint64 &intNewOrderNo)
{
    const TOrderSaveOutcome outcome =
        TOrderSave(*m_model, *m_query, m_store->Database(intCode), m_clock, &m_writeFault)
            .Apply({intModuleNo, oleMainOriginalData, oleMainData, oleDetailOriginalData, oleDetailData});
    intNewOrderNo = outcome.OrderNo;
    return outcome.HintNo;
}

qint32 TAppServerMethods::InterfaceApplyUpdateOrderWithLog(
    qint32 &, qint64 intCode, qint32 intModuleNo, const TRpcPacket &oleMainOriginalData, const TRpcPacket &oleMainData,
    const TRpcPacket &oleDetailOriginalData, const TRpcPacket &oleDetailData, qint64 &intNewOrderNo,
    qint32 intEmployeeNo, const QString &strOperationContentHead, const QString &strOperationContentTail)
{
    TSqliteDatabase &db = m_store->Database(intCode);
    // The order and its log line are stored together or not at all.
    TSqliteTransaction transaction(db);
    const TOrderSaveOutcome outcome =
        TOrderSave(*m_model, *m_query, db, m_clock, &m_writeFault)
            .Apply({intModuleNo, oleMainOriginalData, oleMainData, oleDetailOriginalData, oleDetailData});
    intNewOrderNo = outcome.OrderNo;
    // A resend answered from the receipt of the first: the line was written with it. A save
    // without a line (empty head and tail) is stored as InterfaceApplyUpdateOrder stores it.
    if (outcome.HintNo == 0 && !outcome.FromReceipt &&
        (!strOperationContentHead.isEmpty() || !strOperationContentTail.isEmpty()))
        TAccountSetServices(*m_model, db, m_clock.Stamp())
            .SaveOperationLog(intModuleNo, ActingEmployee(intEmployeeNo),
                              strOperationContentHead + QString::number(outcome.OrderNo) + strOperationContentTail);
    transaction.Commit();
    return outcome.HintNo;
}
