/*
 * A test world is built from these pieces: TWorld fills the metadata through buildWorld, seeds the
 * fake server with goods types and goods, pins the cache clock and then starts the cache, so every
 * test begins from a loaded cache. Each server table keeps rows under the joined text of their key
 * values; upsert replaces a row with the same key, and remove erases it and logs the key with its
 * stamp. SyncModuleTable answers index 0 from that removal log and index 1 from rows stamped after
 * the sent stamp, and ends with index 2 and no packet. Rows and packets pass through define,
 * addRow and packet, and each server override records what it was asked in its counters and texts.
 */
#pragma once
// Builders for the base-data cache tests: datasets and packets made by hand, a small
// metadata world (goods types, goods, SKUs, warehouses, stock, employees, rights, an order
// module with a detail table), a recording user interface, and a fake of the server calls
// that keeps tables with edit stamps and a deletion log and answers synchronisations the
// way the application server does.
#include "metadata/cache/basedatacache.h"
#include "metadata/cache/cacheserver.h"
#include "metadata/cache/cacheui.h"
#include "metadata/cache/datasetcopy.h"
#include "metadata/cache/editstamp.h"
#include "foundation/packing.h"
#include "platform/dataset/clientdataset.h"
#include "tests/metadata/metadatafixture.h"

#include <QDateTime>
#include <QRegularExpression>
#include <deque>
#include <map>
#include <set>
#include <vector>

namespace CacheFixture {

// A size of 0 is passed on as it stands, for column types that carry no length.
struct TCol {
    QString name;
    TFieldType type;
    int size = 0;
};

// 2024-01-01 at the given time, as the dataset stores date-times.
inline double at(int hour, int minute = 0, int second = 0, int day = 1)
{
    // For example at(9) is 09:00 on the 1st, and at(12, 0, 0, 15) is the noon on the 15th that
    // TWorld sets as the cache clock.
    return TDateTimeValue::fromDateTime(2024, 1, day, hour, minute, second);
}

// Closing and clearing the definitions first lets one dataset be given a new layout; CreateDataSet
// then opens it empty with these columns.
inline void define(TClientDataSet &ds, const std::vector<TCol> &cols)
{
    ds.Close();
    ds.FieldDefs().Clear();
    for (const TCol &c : cols)
        ds.FieldDefs().Add(c.name, c.type, c.size);
    ds.CreateDataSet();
}

// Appends a row; a double given for a date-time column is a date-time.
inline void addRow(TClientDataSet &ds, const QVariantList &values)
{
    ds.Append();
    // Values past the last column are ignored, and columns past the last value keep whatever
    // Append gave them.
    for (int i = 0; i < values.size() && i < ds.FieldCount(); ++i) {
        TField &f = ds.Fields(i);
        const QVariant &v = values[i];
        // An invalid or null variant clears the cell, so QVariant() in a row list means Null.
        if (!v.isValid() || v.isNull())
            f.Clear();
        else if ((f.DataType() == TFieldType::DateTime || f.DataType() == TFieldType::Date) &&
                 v.typeId() == QMetaType::Double)
            f.SetAsDateTime(v.toDouble());
        else
            f.SetAsVariant(v);
    }
    // Without Post the appended row would stay in edit and would not be in the dataset's data.
    ds.Post();
}

// The rows go in as appended changes; MergeChangeLog folds them into the data, so the packet
// carries them as rows already held rather than as pending inserts.
inline QByteArray packet(const std::vector<TCol> &cols, const std::vector<QVariantList> &rows)
{
    TClientDataSet ds;
    define(ds, cols);
    for (const QVariantList &r : rows)
        addRow(ds, r);
    ds.MergeChangeLog();
    return ds.Data();
}

// A combined reply of the module-data calls: one row per nested packet, Null for an absent one.
inline QByteArray combinedReply(const std::vector<TPacketVariant> &packets)
{
    // The reply is one blob column named DataBlobFieldName, holding each nested packet in turn, in
    // the order given.
    TClientDataSet rows;
    define(rows, {{"DataBlobFieldName", TFieldType::Blob}});
    for (const TPacketVariant &p : packets) {
        rows.Append();
        // An empty TPacketVariant still posts a row but leaves its blob cell unset, which is the
        // Null the caller reads as an absent packet.
        if (p)
            rows.FieldByName(QStringLiteral("DataBlobFieldName")).SetAsBytes(*p);
        rows.Post();
    }
    rows.MergeChangeLog();
    return rows.Data();
}

// The texts of one column over the view, in view order.
inline QStringList column(const TClientDataSet &ds, const QString &name)
{
    QStringList out;
    // IndexOf gives a negative index for an unknown name; that, like a closed dataset, yields an
    // empty list.
    const int c = ds.FieldDefs().IndexOf(name);
    if (c < 0 || !ds.Active())
        return out;
    for (int p = 0; p < ds.ViewCount(); ++p)
        out << ds.TextAt(p, c);
    return out;
}

// Each message goes to its own list; ProgressStart keeps only the latest maximum, and progressEnds
// counts the ends so it can be compared with the number of progress titles.
class TRecordingCacheUi final : public TCacheUi {
public:
    void ShowErrorMessage(const QString &t) override { errors << t; }
    void ShowSystemError(const QString &t) override { systemErrors << t; }
    void ShowAutoCloseMessage(const QString &t) override { autoClose << t; }
    void ShowHint(const QString &t) override { hints << t; }
    void ShowPlainMessage(const QString &t) override { plain << t; }
    void ProgressStart(const QString &title, int maximum) override
    {
        progressTitles << title;
        progressMaximum = maximum;
    }
    void ProgressStep(const QString &t) override { progressSteps << t; }
    void ProgressEnd() override { ++progressEnds; }

    QStringList errors, systemErrors, autoClose, hints, plain, progressTitles, progressSteps;
    int progressMaximum = 0;
    int progressEnds = 0;
};

// One table on the fake server: its rows and the log of removed keys, each with its stamp.
struct TServerTable {
    std::vector<TCol> cols;
    // The comma list is split on commas with no trimming, so "WarehouseNo,GoodsNo" gives the two
    // names exactly.
    QString keyField; // the key columns, a comma list
    QString stampField = QStringLiteral("EditDate");
    // The map orders keys as text, so tablePacket and changedSince emit keys "10", "11", "12" in
    // that order, and a key "2" would follow "12".
    std::map<QString, QVariantList> rows;                 // joined key text → values
    // Entries are never pruned; removedSince filters them by stamp on each call.
    std::vector<std::pair<QVariantList, double>> removed; // key values, stamp

    // The search ignores case, matching how the metadata names columns; -1 means the table has no
    // such column.
    int columnOf(const QString &name) const
    {
        for (size_t i = 0; i < cols.size(); ++i)
            if (cols[i].name.compare(name, Qt::CaseInsensitive) == 0)
                return int(i);
        return -1;
    }
    QStringList keyNames() const { return keyField.split(u','); }
    // A key column missing from the table gives index -1, and values.value(-1) yields an empty
    // text for that part. For inventory rows {3, 10, ...} with key "WarehouseNo,GoodsNo" the key
    // is "3,10".
    QString keyOf(const QVariantList &values) const
    {
        QStringList parts;
        for (const QString &k : keyNames())
            parts << values.value(columnOf(k)).toString();
        return parts.join(u',');
    }
};

class TFakeCacheServer final : public TCacheServer {
public:
    // Module number to table; a module missing here makes the load and sync calls answer as for an
    // unknown module.
    std::map<int, TServerTable> tables;
    std::map<QString, QByteArray> systemData;
    // Keyed by module and table number; a pair not present is answered with success and a null
    // packet.
    std::map<std::pair<int, int>, QByteArray> sqlData;
    // Both combined calls return these same bytes unless offline or combinedNull is set, which
    // yields a null packet.
    QByteArray combinedReply;
    bool combinedNull = false;

    // When set, every call fails as an unreachable server does.
    bool offline = false;
    // Scripted answers of SyncModuleTable (returned index, packet), used before the tables.
    std::deque<std::pair<qint32, TPacketVariant>> scriptedSync;

    // Replies kept for syncs sent ahead ("module stamp" → the answer's number), and the number
    // of the last answer.
    std::map<QString, quint64> keptSync;
    // Returned by LastAnswerNumber as it stands; nothing in the fake changes it.
    quint64 lastAnswer = 0;

    // What was asked.
    QStringList calls;
    // Every stamp sent to SyncModuleTable, in call order, including calls made while offline.
    QStringList syncStamps;
    QString lastStampList;
    bool lastSyncSelf = false;
    QString lastWhere;
    QString lastFieldList, lastOrderBy;
    int syncCalls = 0, loadCalls = 0, sqlCalls = 0, combinedCalls = 0;

    // Only the columns and key list are set; rows and the removal log of a table already defined
    // are kept, and the stamp field stays EditDate.
    TServerTable &table(int moduleNo, std::vector<TCol> cols, const QString &keyField)
    {
        TServerTable &t = tables[moduleNo];
        t.cols = std::move(cols);
        t.keyField = keyField;
        return t;
    }
    // tables.at throws when table() was not called first for the module; the values must follow
    // the table's column order.
    void upsert(int moduleNo, const QVariantList &values)
    {
        TServerTable &t = tables.at(moduleNo);
        t.rows[t.keyOf(values)] = values;
    }
    // Removes the row of the key (one value per key column).
    void remove(int moduleNo, const QVariantList &key, double stamp)
    {
        // The key values must be given in key-column order so the joined text matches the one
        // upsert stored. The key is logged even when no row had it.
        TServerTable &t = tables.at(moduleNo);
        QStringList parts;
        for (const QVariant &v : key)
            parts << v.toString();
        t.rows.erase(parts.join(u','));
        t.removed.push_back({key, stamp});
    }
    // For single-column keys such as GoodsNo.
    void remove(int moduleNo, const QVariant &key, double stamp) { remove(moduleNo, QVariantList{key}, stamp); }
    // The whole table as a packet; a condition "EmployeeNo=n" keeps that employee's rows,
    // as the server's filter would.
    QByteArray tablePacket(int moduleNo, const QString &where = QString()) const
    {
        const TServerTable &t = tables.at(moduleNo);
        // Only a condition with EmployeeNo= and digits filters, and only on tables that have an
        // EmployeeNo column; any other condition returns every row. For "EmployeeNo=3" the rows
        // whose EmployeeNo reads "3" are kept.
        const QRegularExpressionMatch employee =
            QRegularExpression(QStringLiteral("EmployeeNo=(\\d+)")).match(where);
        const int employeeColumn = t.columnOf(QStringLiteral("EmployeeNo"));
        std::vector<QVariantList> rows;
        for (const auto &[k, v] : t.rows)
            if (!employee.hasMatch() || employeeColumn < 0 || v.value(employeeColumn).toString() == employee.captured(1))
                rows.push_back(v);
        return packet(t.cols, rows);
    }

    // Modules whose packed reply arrives damaged, and whose reply unpacks to bytes that are
    // no data packet.
    std::set<int> unreadableReplies;
    std::set<int> undecodableReplies;
    bool GetModuleTableReply(int moduleNo, const QString &where, TPacketVariant &packed) override
    {
        // Modules in neither set are answered by TCacheServer's own reply path; the offline flag
        // is not consulted for the two sets.
        if (!unreadableReplies.count(moduleNo) && !undecodableReplies.count(moduleNo))
            return TCacheServer::GetModuleTableReply(moduleNo, where, packed);
        ++loadCalls;
        calls << QStringLiteral("load %1 %2").arg(moduleNo).arg(where);
        // The damaged reply is raw bytes that are not packed, while the undecodable one is packed
        // properly with CompressVariantData but holds text that is no data packet, so the two fail
        // at different steps.
        packed = unreadableReplies.count(moduleNo)
                     ? QByteArray("\x10\0\0\0not a packed packet")
                     : *CompressVariantData(TPacketVariant(QByteArray("not a data packet")), PackLevelFast);
        return true;
    }
    bool GetModuleTableData(int moduleNo, const QString &where, TClientDataSet &target) override
    {
        ++loadCalls;
        calls << QStringLiteral("load %1 %2").arg(moduleNo).arg(where);
        lastWhere = where;
        // The target is closed before any check, so a failed load leaves it closed rather than
        // holding earlier rows.
        target.Close();
        if (offline || !tables.count(moduleNo))
            return false;
        target.SetData(tablePacket(moduleNo, where));
        return true;
    }
    bool GetModuleSqlFieldData(int moduleNo, int tableNo, const QString &where, const QString &, const QString &fieldList,
                               const QString &orderBy, TPacketVariant &p) override
    {
        ++sqlCalls;
        calls << QStringLiteral("sql %1 %2 %3").arg(moduleNo).arg(tableNo).arg(where);
        lastFieldList = fieldList;
        lastOrderBy = orderBy;
        // Offline fails the call; otherwise it succeeds even with no registered data, giving a
        // null packet.
        if (offline)
            return false;
        const auto it = sqlData.find({moduleNo, tableNo});
        p = it == sqlData.end() ? TPacketVariant() : TPacketVariant(it->second);
        return true;
    }
    void GetModuleDataAndRefData(int moduleNo, bool syncSelf, const QString &stampList, const QString &where,
                                 const QString &, const QString &, const QString &, TPacketVariant &p) override
    {
        ++combinedCalls;
        calls << QStringLiteral("combined %1").arg(moduleNo);
        lastStampList = stampList;
        lastSyncSelf = syncSelf;
        lastWhere = where;
        p = offline || combinedNull ? TPacketVariant() : TPacketVariant(combinedReply);
    }
    // Unlike the module variant, the condition of this call is not recorded in lastWhere.
    void GetOrderModuleDataAndRefData(int moduleNo, bool syncSelf, qint64, const QString &stampList, const QString &,
                                      const QString &, const QString &, const QString &, TPacketVariant &p) override
    {
        ++combinedCalls;
        calls << QStringLiteral("order %1").arg(moduleNo);
        lastStampList = stampList;
        lastSyncSelf = syncSelf;
        p = offline || combinedNull ? TPacketVariant() : TPacketVariant(combinedReply);
    }

    // The rows removed and changed since a stamp, as the server answers pass 0 and 1.
    QByteArray removedSince(int moduleNo, double since) const
    {
        const TServerTable &t = tables.at(moduleNo);
        std::vector<QVariantList> rows;
        for (const auto &[key, stamp] : t.removed) {
            if (stamp <= since)
                continue;
            QVariantList row = key;
            row << stamp;
            rows.push_back(row);
        }
        std::vector<TCol> cols;
        for (const QString &k : t.keyNames())
            cols.push_back(t.cols[size_t(t.columnOf(k))]);
        cols.push_back({t.stampField, TFieldType::DateTime});
        return packet(cols, rows);
    }
    // The comparison is strict: with the goods seeded at 08:00, 10:00 and 07:00, a stamp of 09:00
    // returns goods 11 only.
    QByteArray changedSince(int moduleNo, double since) const
    {
        const TServerTable &t = tables.at(moduleNo);
        const int s = t.columnOf(t.stampField);
        std::vector<QVariantList> rows;
        for (const auto &[k, v] : t.rows)
            if (v.value(s).toDouble() > since)
                rows.push_back(v);
        return packet(t.cols, rows);
    }
    // The stamp text is "yyyyMMdd HH:mm:ss", so "20240101 09:30:00" gives the same value as at(9,
    // 30).
    static double parseStamp(const QString &stamp)
    {
        const QDateTime d = QDateTime::fromString(stamp, QStringLiteral("yyyyMMdd HH:mm:ss"));
        return TDateTimeValue::fromDateTime(d.date().year(), d.date().month(), d.date().day(), d.time().hour(),
                                            d.time().minute(), d.time().second());
    }

    quint64 LastAnswerNumber() const override { return lastAnswer; }
    std::optional<quint64> KeptSyncNumber(int moduleNo, const QString &stamp) override
    {
        // The key is the module number and the stamp joined by one space, as keptSync is filled.
        const auto it = keptSync.find(QStringLiteral("%1 %2").arg(moduleNo).arg(stamp));
        return it == keptSync.end() ? std::nullopt : std::optional<quint64>(it->second);
    }
    // Scripted answers are used first, one per call, whatever the index or module. After that,
    // index 0 returns removals and index 1 changes, and the index is left as passed, so the caller
    // must advance it; index 2 or more, or a module without a table, ends with index 2 and no
    // packet.
    bool SyncModuleTable(int moduleNo, const QString &stamp, qint32 &index, TPacketVariant &p) override
    {
        ++syncCalls;
        syncStamps << stamp;
        calls << QStringLiteral("sync %1 %2 %3").arg(moduleNo).arg(stamp).arg(index);
        if (offline)
            return false;
        if (!scriptedSync.empty()) {
            index = scriptedSync.front().first;
            p = scriptedSync.front().second;
            scriptedSync.pop_front();
            return true;
        }
        if (!tables.count(moduleNo) || index > 1) {
            index = 2;
            p.reset();
            return true;
        }
        const double since = parseStamp(stamp);
        p = index == 0 ? removedSince(moduleNo, since) : changedSince(moduleNo, since);
        return true;
    }
    // Without a script the answer is index 1000 and no packet, which is how this fake ends a
    // reference-list sync.
    bool SyncModuleRefTableList(int moduleNo, int tableNo, const QString &stampList, qint32 &index,
                                TPacketVariant &p) override
    {
        ++syncCalls;
        calls << QStringLiteral("reflist %1 %2 %3 %4").arg(moduleNo).arg(tableNo).arg(stampList).arg(index);
        lastStampList = stampList;
        if (offline)
            return false;
        if (!scriptedSync.empty()) {
            index = scriptedSync.front().first;
            p = scriptedSync.front().second;
            scriptedSync.pop_front();
            return true;
        }
        index = 1000;
        p.reset();
        return true;
    }
    // Not affected by offline; a module code without data gives a null packet.
    TPacketVariant GetSystemData(const QString &moduleCode) override
    {
        calls << QStringLiteral("system %1").arg(moduleCode);
        const auto it = systemData.find(moduleCode);
        return it == systemData.end() ? TPacketVariant() : TPacketVariant(it->second);
    }
};

// Module numbers of the test world.
enum : int32_t {
    GoodsTypeNo = 10001,
    GoodsNo = 10002,
    WarehouseNo = 10003,
    InventoryNo = 10004,
    EmployeeNo = 10005,
    RightNo = 10006,
    SkuNo = 10007,
    OperationRightNo = 10008,
    SaleOrderNo = 20001,
    LanguageNo = 5,
};

// These column lists serve both table() and packet, and the value lists given to upsert follow
// them position by position.
inline std::vector<TCol> goodsTypeCols()
{
    return {{"GoodsTypeNo", TFieldType::Integer},
            {"GoodsTypeCode", TFieldType::WideString, 20},
            {"GoodsTypeName", TFieldType::WideString, 40},
            {"GoodsTypeName_English", TFieldType::WideString, 40},
            {"EditDate", TFieldType::DateTime}};
}
inline std::vector<TCol> goodsCols()
{
    return {{"GoodsNo", TFieldType::Integer},          {"GoodsCode", TFieldType::WideString, 20},
            {"GoodsName", TFieldType::WideString, 40}, {"GoodsTypeNo", TFieldType::Integer},
            {"Price", TFieldType::Currency},           {"ShelfLifeDays", TFieldType::Integer},
            {"EditDate", TFieldType::DateTime}};
}
inline std::vector<TCol> employeeCols()
{
    return {{"EmployeeNo", TFieldType::Integer},   {"EmployeeCode", TFieldType::WideString, 20},
            {"EmployeeName", TFieldType::WideString, 40}, {"Password", TFieldType::WideString, 128},
            {"SystemFlag", TFieldType::Boolean},   {"EditDate", TFieldType::DateTime}};
}
// Carries EmployeeNo, so tablePacket's EmployeeNo filter applies to this table as it does to
// employees.
inline std::vector<TCol> rightCols()
{
    return {{"EmployeeNo", TFieldType::Integer},
            {"ModuleNo", TFieldType::Integer},
            {"EnabledFlag", TFieldType::Boolean},
            {"EditDate", TFieldType::DateTime}};
}

// The metadata of the test world: base-data modules with their key, code and name roles and
// an edit stamp, references goods → goods type, stock keyed by warehouse and goods, an order
// module whose detail table shows goods and goods-type names.
inline void buildWorld(TModuleMetadata &md)
{
    using namespace MetadataFixture;
    // Clearing first lets a world be rebuilt on metadata already in use.
    md.Clear();
    // For a comma key the first part becomes FirstPrimaryKeyField and the multi flag is set;
    // TableName drops the first three characters of the code, so "frmGoods" gives "Goods".
    const auto baseData = [&](int32_t no, const QString &code, const QString &key, const QString &codeField,
                              const QString &name) -> TModuleClass & {
        return addModule(md, no, code, QStringLiteral("BaseData"), [&](TModuleClass &m) {
            m.PrimaryKeyField = key;
            m.FirstPrimaryKeyField = key.section(u',', 0, 0);
            m.PrimaryKeyFieldIsMulti = key.contains(u',');
            m.PrimaryCodeField = codeField;
            m.PrimaryNameField = name;
            m.EditDateField = QStringLiteral("EditDate");
            m.TableName = code.mid(3);
        });
    };
    baseData(LanguageNo, QStringLiteral("frmSystemLanguage"), QStringLiteral("LanguageNo"), QString(),
             QStringLiteral("Chinese"));
    baseData(GoodsTypeNo, QStringLiteral("frmGoodsType"), QStringLiteral("GoodsTypeNo"), QStringLiteral("GoodsTypeCode"),
             QStringLiteral("GoodsTypeName"));
    baseData(GoodsNo, QStringLiteral("frmGoods"), QStringLiteral("GoodsNo"), QStringLiteral("GoodsCode"),
             QStringLiteral("GoodsName"))
        .PriceField = QStringLiteral("Price");
    md.Modules.GetModuleByNo(GoodsNo)->ModuleUseTypeCode = QStringLiteral("Goods");
    baseData(WarehouseNo, QStringLiteral("frmWarehouse"), QStringLiteral("WarehouseNo"), QStringLiteral("WarehouseCode"),
             QStringLiteral("WarehouseName"));
    baseData(InventoryNo, QStringLiteral("frmInventory"), QStringLiteral("WarehouseNo,GoodsNo"), QString(),
             QString())
        .InventoryQuantityField = QStringLiteral("Quantity");
    baseData(EmployeeNo, QStringLiteral("frmEmployee"), QStringLiteral("EmployeeNo"), QStringLiteral("EmployeeCode"),
             QStringLiteral("EmployeeName"));
    baseData(RightNo, QStringLiteral("frmEmployeeModuleRight"), QStringLiteral("EmployeeNo,ModuleNo"), QString(),
             QString());
    baseData(SkuNo, QStringLiteral("frmGoodsSKU"), QStringLiteral("GoodsNo,SKUNo"), QStringLiteral("SKU"),
             QStringLiteral("SKU"));
    baseData(OperationRightNo, QStringLiteral("frmEmployeeModuleOperationRight"), QStringLiteral("OperationNo"),
             QString(), QString());
    // Built without baseData, so it has no code or name role and no EditDateField; its references
    // to sync are goods and goods types.
    addModule(md, SaleOrderNo, QStringLiteral("frmSaleOrder"), QStringLiteral("Order"), [](TModuleClass &m) {
        m.PrimaryKeyField = QStringLiteral("OrderNo");
        m.ModuleUseTypeCode = QStringLiteral("Goods");
        m.WarehouseNoField = QStringLiteral("WarehouseNo");
        m.DetailUseKeyField = QStringLiteral("GoodsNo");
        m.PriceField = QStringLiteral("Price");
        m.DiscountRateField = QStringLiteral("DiscountRate");
        m.UpdateInventoryFlag = 1;
        m.SyncRefModuleNoList = {GoodsNo, GoodsTypeNo};
        m.TableName = QStringLiteral("SaleOrder");
        m.DetailTableName = QStringLiteral("SaleOrderDetail");
    });

    // Plain fields go to table 1 in the order given.
    const auto plain = [&](int32_t no, std::initializer_list<QString> names) { addFields(md, no, 1, names); };
    // The field must already be added: GetModuleField's result is dereferenced.
    const auto nameUse = [&](int32_t no, const QString &name) {
        md.Fields.GetModuleField(no, 1, name)->FieldUseTypeCode = QStringLiteral("PrimaryName");
    };
    // Every reference field gets the nvarchar(3072) data type; an empty ori leaves OriFieldName
    // empty.
    const auto ref = [&](int32_t no, int32_t table, const QString &name, int32_t refNo, const QString &key,
                         const QString &ori = QString()) {
        addFields(md, no, table, {name}, [&](TModuleFieldClass &f) {
            f.RefModuleNo = refNo;
            f.KeyFieldName = key;
            f.OriFieldName = ori;
            f.FieldDataTypeCode = QStringLiteral("nvarchar(3072)");
        });
    };
    plain(GoodsTypeNo, {"GoodsTypeNo", "GoodsTypeCode", "GoodsTypeName", "GoodsTypeName_English", "EditDate"});
    nameUse(GoodsTypeNo, QStringLiteral("GoodsTypeName"));
    plain(GoodsNo, {"GoodsNo", "GoodsCode", "GoodsName", "GoodsTypeNo"});
    nameUse(GoodsNo, QStringLiteral("GoodsName"));
    ref(GoodsNo, 1, QStringLiteral("GoodsTypeName"), GoodsTypeNo, QStringLiteral("GoodsTypeNo"));
    plain(GoodsNo, {"Price", "ShelfLifeDays", "EditDate"});
    plain(WarehouseNo, {"WarehouseNo", "WarehouseCode", "WarehouseName", "EditDate"});
    plain(InventoryNo, {"WarehouseNo", "GoodsNo", "Quantity", "MinQuantityLimit", "MaxQuantityLimit", "EditDate"});
    plain(EmployeeNo, {"EmployeeNo", "EmployeeCode", "EmployeeName"});
    addFields(md, EmployeeNo, 1, {"Password"},
              [](TModuleFieldClass &f) { f.ControlTypeCode = QStringLiteral("PasswordText"); });
    plain(EmployeeNo, {"SystemFlag", "EditDate"});
    plain(RightNo, {"EmployeeNo", "ModuleNo", "EnabledFlag", "EditDate"});
    plain(SkuNo, {"GoodsNo", "SKUNo", "SKU", "EditDate"});
    plain(OperationRightNo, {"OperationNo", "EditDate"});

    plain(SaleOrderNo, {"OrderNo", "WarehouseNo"});
    ref(SaleOrderNo, 1, QStringLiteral("WarehouseName"), WarehouseNo, QStringLiteral("WarehouseNo"));
    // Table 2 is the order's detail table, whose rows share the OrderNo and carry the goods shown.
    addFields(md, SaleOrderNo, 2, {"OrderNo", "GoodsNo"});
    ref(SaleOrderNo, 2, QStringLiteral("GoodsName"), GoodsNo, QStringLiteral("GoodsNo"));
    ref(SaleOrderNo, 2, QStringLiteral("GoodsCode"), GoodsNo, QStringLiteral("GoodsNo"));
    // The detail's GoodsTypeName refers to goods through GoodsNo, and goods' own GoodsTypeName
    // refers to goods types through GoodsTypeNo.
    ref(SaleOrderNo, 2, QStringLiteral("GoodsTypeName"), GoodsNo, QStringLiteral("GoodsNo"));
    addFields(md, SaleOrderNo, 2, {"Price", "DiscountRate", "PricePercentage"});
    // A temporary field with a numeric type, the stock at hand that DerivedColumnsOf lists for the
    // order module.
    addFields(md, SaleOrderNo, 2, {"CurrentInventoryQuantity"},
              [](TModuleFieldClass &f) { f.IsTempField = true; f.FieldDataTypeCode = QStringLiteral("numeric(18,2)"); });

    // Data types of the columns the select composition types.
    for (const auto &[no, name] : std::vector<std::pair<int32_t, const char *>>{
             {GoodsTypeNo, "GoodsTypeName"}, {GoodsNo, "GoodsName"}, {GoodsNo, "GoodsCode"}, {WarehouseNo, "WarehouseName"}})
        md.Fields.GetModuleField(no, 1, QString::fromUtf8(name))->FieldDataTypeCode = QStringLiteral("nvarchar(3072)");

    // Each module gets its table 1 query registered; only the order module also gets table 2.
    for (const auto &m : md.Modules.Items()) {
        md.SQLs.RegisterModuleSQL(m->ModuleNo, 1);
        if (m->ModuleNo == SaleOrderNo)
            md.SQLs.RegisterModuleSQL(m->ModuleNo, 2);
    }
}

// A cache over the world with its fake server and recording interface, the goods types
// and goods loaded on the server.
struct TWorld {
    TModuleMetadata md;
    TFakeCacheServer server;
    TRecordingCacheUi ui;
    // Members are built in declaration order, so the metadata, server and interface exist before
    // the cache is constructed with them.
    TBaseDataCache cache{md, server, &ui};

    TWorld()
    {
        buildWorld(md);
        // A fixed clock keeps any figure computed from the current time the same from run to run.
        cache.Clock = [] { return at(12, 0, 0, 15); };
        server.table(GoodsTypeNo, goodsTypeCols(), QStringLiteral("GoodsTypeNo"));
        // Goods type 2 has a null English name, so a name column can read as empty.
        server.upsert(GoodsTypeNo, {1, "T1", "饮料", "Drinks", at(9)});
        server.upsert(GoodsTypeNo, {2, "T2", "零食", QVariant(), at(9, 30)});
        server.table(GoodsNo, goodsCols(), QStringLiteral("GoodsNo"));
        server.upsert(GoodsNo, {10, "G10", "可乐", 1, QStringLiteral("3.5"), 180, at(8)});
        server.upsert(GoodsNo, {11, "G11", "薯片", 2, QStringLiteral("6"), 0, at(10)});
        // Goods 12 has a lower-case code, and its 07:00 stamp is the oldest of the three goods.
        server.upsert(GoodsNo, {12, "g12", "雪碧", 1, QStringLiteral("3"), 90, at(7)});
        // Started last, after the server tables hold rows, so its first load finds them.
        cache.InitBaseDataCache();
    }
    // The module must exist: the lookup's result is dereferenced without a check.
    const TModuleClass &module(int32_t no) const { return *md.Modules.GetModuleByNo(no); }
};

} // namespace CacheFixture
