// Synchronisation against the stand-in with its clock stopped at chosen seconds: removed
// rows come from the deletion log, changed rows from the tables, both for stamps compared
// with ">=" so that a row stamped in the very second of the client's stamp is not lost; the
// single-module passes (0 removed, 1 changed, above 1 the end) never answer an index below
// the one asked; the batch over a table's referenced modules walks two passes per module;
// and a key removed and saved again carries both stamps so the client keeps the newer state.
#include "tests/e2e/datamethods_rig.h"
#include "metadata/core/modulelookups.h"
#include "metadata/core/moduletypes.h"

using namespace DataMethodsRig;

namespace {

// One sync answer reduced to comparable lists; index is the value the call handed back.
struct TSyncAnswer {
    qint32 index = -1;
    QStringList keys;  // the key texts of the rows, sorted
    QStringList stamps; // their edit stamps as stored ("YYYY-MM-DD HH:MM:SS"), in key order
};

// Reads a sync packet into sorted key texts and their edit stamps. A packet with no value gives
// only the index. Key columns are joined with commas: EmployeeNo 3 and ModuleNo 10001 give
// "3,10001". Rows with the same key text keep only the last stamp. The QMap orders keys as text,
// so "10" sorts before "9".
TSyncAnswer Answer(const TPacketVariant &packet, qint32 index, const QStringList &keyColumns)
{
    TSyncAnswer answer;
    answer.index = index;
    if (!packet)
        return answer;
    TClientDataSet rows;
    rows.SetData(*packet);
    QMap<QString, QString> byKey;
    for (rows.First(); !rows.Eof(); rows.Next()) {
        QStringList key;
        for (const QString &k : keyColumns)
            key << rows.FieldByName(k).AsString();
        byKey.insert(key.join(u','),
                     TDateTimeValue::toIsoText(rows.FieldByName(QStringLiteral("EditDate")).AsDateTime()));
    }
    answer.keys = byKey.keys();
    answer.stamps = byKey.values();
    return answer;
}

// A new row from the columns of the module's table (the structure of an empty load).
void NewRow(TDemoClient &client, const QString &module, TClientDataSet &row, const QMap<QString, QVariant> &values)
{
    // "0=1" matches no row, so the load brings only the table's columns and Append starts from an
    // empty row.
    CallInterfaceGetModuleTableData(client.context, row, client.ModuleNo(module), QStringLiteral("0=1"));
    row.Append();
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        row.FieldByName(it.key()).SetAsVariant(it.value());
    row.Post();
}

} // namespace

TEST(DataMethodsSync, RemovedAndChangedRowsSinceAStampAtEqualAndLaterSeconds)
{
    TDemoClient client;
    client.Open();
    ASSERT_GT(client.context.UserDatabaseCode, 0);
    const int customers = client.ModuleNo(QStringLiteral("frmCustomer"));
    const QStringList key{QStringLiteral("CustomerNo")};

    // 10:00:00 a customer is added; 10:00:05 another is changed and the new one removed.
    client.ClockAt(QStringLiteral("2030-01-01 10:00:00"));
    TClientDataSet added;
    NewRow(client, QStringLiteral("frmCustomer"), added,
           {{QStringLiteral("CustomerCode"), QStringLiteral("SYNC-A")},
            {QStringLiteral("CustomerName"), QStringLiteral("同步客户")}});
    QString addedKey, other;
    ASSERT_EQ(CallSaveBaseData(client.context, customers, TPacketVariant(), added, addedKey, other), 0);
    ASSERT_FALSE(addedKey.isEmpty());
    client.ClockAt(QStringLiteral("2030-01-01 10:00:05"));
    const QString changedKey = SeedRows(QStringLiteral("Customer")).front().value(QStringLiteral("CustomerNo"));
    TClientDataSet changed;
    const TPacketVariant loaded = client.Record(QStringLiteral("frmCustomer"), QStringLiteral("CustomerNo=") + changedKey, changed);
    changed.Edit();
    changed.FieldByName(QStringLiteral("CustomerName")).SetAsString(QStringLiteral("改名的客户"));
    QString keyText = changedKey;
    ASSERT_EQ(CallSaveBaseData(client.context, customers, loaded, changed, keyText, other), 0);
    qint32 useModule = 0;
    QString usedKey;
    ASSERT_EQ(CallInterfaceDeleteBaseData(client.context, customers, addedKey, useModule, usedKey), 0);

    // One call: the stamp in "YYYYMMDD HH:MM:SS" form, the index asked, and the expected index,
    // keys and stamps.
    struct Case {
        const char *name;
        const char *stamp;
        qint32 askedIndex;
        qint32 index;
        QStringList keys;
        QStringList stamps;
    } cases[] = {
        {"removed after the stamp", "20300101 10:00:00", 0, 0, {addedKey}, {"2030-01-01 10:00:05"}},
        {"removed in the stamp's second", "20300101 10:00:05", 0, 0, {addedKey}, {"2030-01-01 10:00:05"}},
        {"nothing removed or changed since", "20300101 10:00:06", 0, 2, {}, {}},
        {"changed after the stamp", "20300101 10:00:00", 1, 1, {changedKey}, {"2030-01-01 10:00:05"}},
        {"changed in the stamp's second", "20300101 10:00:05", 1, 1, {changedKey}, {"2030-01-01 10:00:05"}},
        {"nothing changed since", "20300101 10:00:06", 1, 2, {}, {}},
        {"an index past the passes stays", "19700101 00:00:00", 7, 7, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        qint32 index = c.askedIndex;
        TPacketVariant packet;
        CallInterfaceSyncModuleTable(client.context, customers, QLatin1StringView(c.stamp), index, packet);
        const TSyncAnswer answer = Answer(packet, index, key);
        EXPECT_EQ(answer.index, c.index);
        EXPECT_GE(answer.index, c.askedIndex) << "never an index lower than asked";
        EXPECT_EQ(answer.keys, c.keys);
        EXPECT_EQ(answer.stamps, c.stamps);
        // A packet comes back only when the answer is pass 0 or pass 1.
        EXPECT_EQ(packet.has_value(), answer.index <= 1);
    }

    // The combined call of the customer list brings the same two packets first.
    const TModuleClass &module = *client.md.Modules.GetModuleByNo(customers);
    // One stamp for the module itself and one per module in SyncRefModuleNoList, all at 10:00:05.
    QStringList stamps{QStringLiteral("20300101 10:00:05")};
    for (int i = 0; i < module.SyncRefModuleNoList.size(); ++i)
        stamps << QStringLiteral("20300101 10:00:05");
    TPacketVariant reply;
    CallInterfaceGetModuleDataAndRefData(client.context, customers, true, stamps.join(u','), {}, {}, {}, {}, reply);
    ASSERT_TRUE(reply.has_value());
    TClientDataSet rows;
    rows.SetData(*reply);
    // The reply holds two rows per stamp, a removed and a changed packet, with the customer
    // module's own two first.
    ASSERT_EQ(rows.RecordCount(), 2 * stamps.size());
    TClientDataSet removedRows, changedRows;
    rows.First();
    // Each row carries its packet nested in the DataBlobFieldName field, which LoadNestedPacket
    // unpacks.
    ASSERT_TRUE(LoadNestedPacket(rows.FieldByName(QStringLiteral("DataBlobFieldName")), removedRows));
    rows.Next();
    ASSERT_TRUE(LoadNestedPacket(rows.FieldByName(QStringLiteral("DataBlobFieldName")), changedRows));
    EXPECT_EQ(Column(removedRows, QStringLiteral("CustomerNo")), QStringList{addedKey});
    EXPECT_EQ(Column(changedRows, QStringLiteral("CustomerNo")), QStringList{changedKey});
    EXPECT_EQ(Column(changedRows, QStringLiteral("CustomerName")), QStringList{QStringLiteral("改名的客户")});
    EXPECT_TRUE(client.ui.boxes.empty());
}

TEST(DataMethodsSync, AKeyRemovedAndSavedAgainCarriesBothStamps)
{
    TDemoClient client;
    client.Open();
    ASSERT_GT(client.context.UserDatabaseCode, 0);
    const int rights = client.ModuleNo(QStringLiteral("frmEmployeeModuleRight"));
    const QStringList key{QStringLiteral("EmployeeNo"), QStringLiteral("ModuleNo")};
    const auto seed = SeedRows(QStringLiteral("EmployeeModuleRight"));
    ASSERT_GE(seed.size(), 2u);

    // Each case removes one right row and saves it again through two deltas.
    struct Case {
        const char *name;
        const char *removedAt;
        const char *savedAt;
    } cases[] = {
        {"in the same second", "2030-02-01 09:00:00", "2030-02-01 09:00:00"},
        {"a second apart", "2030-02-01 09:10:00", "2030-02-01 09:10:01"},
    };
    int next = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case takes its own seed row, so the row re-saved by the first case does not affect
        // the second.
        const auto &row = seed[size_t(next++)];
        const QString where = QStringLiteral("EmployeeNo=%1 and ModuleNo=%2")
                                  .arg(row.value(QStringLiteral("EmployeeNo")), row.value(QStringLiteral("ModuleNo")));
        client.ClockAt(QLatin1StringView(c.removedAt));
        auto table = client.Table(QStringLiteral("frmEmployeeModuleRight"), where);
        ASSERT_EQ(table->RecordCount(), 1);
        table->Delete();
        // The first delta carries only the deletion, logged at removedAt.
        ASSERT_EQ(CallInterfaceApplyUpdates(client.context, *table, rights, 1), 0);
        client.ClockAt(QLatin1StringView(c.savedAt));
        // Merging clears the change log, so the second apply sends only the new row and not the
        // deletion again.
        table->MergeChangeLog();
        table->Append();
        table->FieldByName(QStringLiteral("EmployeeNo")).SetAsString(row.value(QStringLiteral("EmployeeNo")));
        table->FieldByName(QStringLiteral("ModuleNo")).SetAsString(row.value(QStringLiteral("ModuleNo")));
        table->FieldByName(QStringLiteral("EnabledFlag")).SetAsBoolean(true);
        table->Post();
        ASSERT_EQ(CallInterfaceApplyUpdates(client.context, *table, rights, 1), 0);

        // Removing the dashes turns "2030-02-01 09:00:00" into "20300201 09:00:00", the form the
        // sync call takes. Asking from the removal's own second relies on the ">=" comparison.
        const QString stamp = QString::fromLatin1(c.removedAt).remove(u'-');
        qint32 index = 0;
        TPacketVariant removed;
        CallInterfaceSyncModuleTable(client.context, rights, stamp, index, removed);
        const TSyncAnswer r = Answer(removed, index, key);
        ASSERT_EQ(r.index, 0);
        index = 1;
        TPacketVariant changed;
        CallInterfaceSyncModuleTable(client.context, rights, stamp, index, changed);
        const TSyncAnswer ch = Answer(changed, index, key);
        ASSERT_EQ(ch.index, 1);
        const QString k = row.value(QStringLiteral("EmployeeNo")) + u',' + row.value(QStringLiteral("ModuleNo"));
        ASSERT_TRUE(r.keys.contains(k));
        ASSERT_TRUE(ch.keys.contains(k));
        // The stamps are compared as text; the form "YYYY-MM-DD HH:MM:SS" sorts in time order, so
        // the text comparison below is a time comparison.
        EXPECT_EQ(r.stamps[r.keys.indexOf(k)], QLatin1StringView(c.removedAt));
        EXPECT_EQ(ch.stamps[ch.keys.indexOf(k)], QLatin1StringView(c.savedAt));
        // The client drops a changed row only for a removal stamped later: this one stays.
        EXPECT_LE(r.stamps[r.keys.indexOf(k)], ch.stamps[ch.keys.indexOf(k)]);
    }
}

TEST(DataMethodsSync, TheBatchOverATablesReferencedModulesWalksTwoPassesPerModule)
{
    TDemoClient client;
    client.Open();
    ASSERT_GT(client.context.UserDatabaseCode, 0);
    const int sale = client.ModuleNo(QStringLiteral("frmSaleOrder"));
    // The modules as the client lists them: the chain, without those lacking an edit stamp.
    QStringList chain;
    // Modules lacking an edit stamp or with a system module number are left out, matching the list
    // the stamps below are built for.
    GetRefModuleChain(client.md, sale, 1, chain);
    QList<int> modules;
    for (const QString &no : chain) {
        const TModuleClass *m = client.md.Modules.GetModuleByNo(no.toInt());
        if (m && !m->EditDateField.isEmpty() && !IsSystemModuleNo(m->ModuleNo))
            modules << m->ModuleNo;
    }
    ASSERT_GE(modules.size(), 2);
    const int customers = client.ModuleNo(QStringLiteral("frmCustomer"));
    // The customer module has to be in the chain, or the single change below would not be seen.
    ASSERT_TRUE(modules.contains(customers));

    // Only one customer changes after the stamp.
    client.ClockAt(QStringLiteral("2030-03-01 08:00:00"));
    const QString changedKey = SeedRows(QStringLiteral("Customer")).back().value(QStringLiteral("CustomerNo"));
    TClientDataSet changed;
    const TPacketVariant loaded = client.Record(QStringLiteral("frmCustomer"), QStringLiteral("CustomerNo=") + changedKey, changed);
    changed.Edit();
    changed.FieldByName(QStringLiteral("ContactPerson")).SetAsString(QStringLiteral("新联系人"));
    QString keyText = changedKey, other;
    ASSERT_EQ(CallSaveBaseData(client.context, customers, loaded, changed, keyText, other), 0);

    // One stamp per module, all at the second of the change, so only rows stamped at 08:00:00 or
    // later qualify.
    QStringList stamps;
    for (int i = 0; i < modules.size(); ++i)
        stamps << QStringLiteral("20300301 08:00:00");
    QList<qint32> indexes;
    qint32 index = 0;
    // Pass 2i is module i's removed rows and pass 2i+1 its changed rows, so 2n passes cover n
    // modules. The loop runs while the index is still a pass, and guard caps the number of calls
    // at 4n.
    for (int guard = 0; guard < 4 * modules.size() && index <= 2 * modules.size() - 1; ++guard) {
        TPacketVariant packet;
        qint32 asked = index;
        // The call skips passes with nothing to send and hands back the index of the next one that
        // has data, or an index past the last pass when none is left.
        CallInterfaceSyncModuleRefTableList(client.context, sale, 1, stamps.join(u','), index, packet);
        ASSERT_GE(index, asked);
        if (index > 2 * modules.size() - 1) {
            EXPECT_FALSE(packet.has_value());
            break;
        }
        indexes << index;
        TClientDataSet rows;
        rows.SetData(*packet);
        // index / 2 is the module's position in the list and index % 2 the kind of pass; the only
        // data expected is the customer's changed rows.
        EXPECT_EQ(modules[index / 2], customers);
        EXPECT_EQ(index % 2, 1) << "changed rows";
        EXPECT_EQ(Column(rows, QStringLiteral("CustomerNo")), QStringList{changedKey});
        ++index;
    }
    // Exactly one answer is expected: with customers at position 1, that is pass 3.
    EXPECT_EQ(indexes, QList<qint32>{qint32(2 * modules.indexOf(customers) + 1)});
    EXPECT_TRUE(client.ui.boxes.empty());
}
