// The base-data cache, the module-data loading, the reference filling and the module
// rights of the client against the real stand-in server with the demo account set, over a
// real socket: the first full load and lookups through reference chains (with the language
// columns), an order opened with the combined call and its detail names filled from the
// cache, records added, changed and removed on the server reaching the cache through the
// removed and changed passes, and the rights regression: another employee's enabled rows
// synchronised into the same cache never open a module.
#include "metadata/cache/basedatacache.h"
#include "metadata/cache/editstamp.h"
#include "metadata/cache/moduledataloader.h"
#include "metadata/cache/referencefiller.h"
#include "metadata/cache/servercacheserver.h"
#include "metadata/core/moduletypes.h"
#include "metadata/rights/modulerights.h"
#include "tests/e2e/cacheddemo.h"
#include "tests/e2e/datamethods_rig.h"

#include "platform/rpc/rpcerrors.h"

using namespace DataMethodsRig;

namespace {

QString seedValue(const QString &table, const QString &keyColumn, const QString &key, const QString &column)
{
    for (const auto &row : SeedRows(table))
        if (row.value(keyColumn) == key)
            return row.value(column);
    ADD_FAILURE() << "no seed row " << table.toStdString() << " " << key.toStdString();
    return {};
}

// The registered field of table 1 that shows the referenced module's name through the key.
const TModuleFieldClass *referenceField(const TModuleMetadata &md, int32_t moduleNo, const QString &keyField,
                                        int32_t refModuleNo)
{
    for (const TModuleFieldClass *f : md.Fields.TableFields(moduleNo, 1)) {
        const TModuleClass *r = md.Modules.GetModuleByNo(f->RefModuleNo);
        if (f->KeyFieldName == keyField && f->RefModuleNo == refModuleNo && r &&
            GetModuleFieldOriName(*f) == r->PrimaryNameField)
            return f;
    }
    return nullptr;
}

// A customer saved on the stand-in at its clock's second; its key.
QString addCustomer(TCachedDemo &demo, const QString &code, const QString &name)
{
    const int32_t customers = demo.No("frmCustomer");
    TClientDataSet added;
    CallInterfaceGetModuleTableData(demo.client.context, added, customers, QStringLiteral("0=1"));
    added.Append();
    added.FieldByName(QStringLiteral("CustomerCode")).SetAsString(code);
    added.FieldByName(QStringLiteral("CustomerName")).SetAsString(name);
    added.Post();
    QString addedKey, other;
    EXPECT_EQ(CallSaveBaseData(demo.client.context, customers, TPacketVariant(), added, addedKey, other), 0);
    return addedKey;
}

// A customer renamed on the stand-in at its clock's second.
void renameCustomer(TCachedDemo &demo, const QString &key, const QString &name)
{
    TClientDataSet row;
    const TPacketVariant loaded = demo.client.Record(QStringLiteral("frmCustomer"), QStringLiteral("CustomerNo=") + key, row);
    row.Edit();
    row.FieldByName(QStringLiteral("CustomerName")).SetAsString(name);
    QString keyText = key, other;
    EXPECT_EQ(CallSaveBaseData(demo.client.context, demo.No("frmCustomer"), loaded, row, keyText, other), 0);
}

TEST(CacheStandIn, FirstLoadAndLookupsThroughReferenceChains)
{
    TCachedDemo demo;
    OPEN_OR_FAIL(demo);
    const int32_t goods = demo.No("frmGoods"), goodsType = demo.No("frmGoodsType");
    const QString typeOf1 = seedValue(QStringLiteral("Goods"), QStringLiteral("GoodsNo"), QStringLiteral("1"),
                                      QStringLiteral("GoodsTypeNo"));
    EXPECT_EQ(demo.cache->CachedFieldValue(goods, QStringLiteral("1"), QStringLiteral("GoodsName")),
              seedValue(QStringLiteral("Goods"), QStringLiteral("GoodsNo"), QStringLiteral("1"), QStringLiteral("GoodsName")));
    TBaseDataRecordSet *rows = nullptr;
    ASSERT_TRUE(demo.cache->GetCachedBaseDataSet(goods, rows));
    EXPECT_EQ(rows->RecordCount(), int(SeedRows(QStringLiteral("Goods")).size()));
    QStringList keys = Column(*rows, QStringLiteral("GoodsNo"));
    QStringList sorted = keys;
    std::sort(sorted.begin(), sorted.end(), [](const QString &a, const QString &b) { return a.toInt() < b.toInt(); });
    EXPECT_EQ(keys, sorted);
    QString newest;
    for (const auto &row : SeedRows(QStringLiteral("Goods")))
        newest = std::max(newest, row.value(QStringLiteral("EditDate")));
    EXPECT_EQ(FormatEditStamp(demo.cache->GetCachedMaxEditDate(goods)),
              QString(newest).remove(u'-').left(8) + newest.mid(10));

    const TModuleFieldClass *typeName =
        referenceField(demo.client.md, goods, QStringLiteral("GoodsTypeNo"), goodsType);
    ASSERT_NE(typeName, nullptr);
    QString value;
    ASSERT_TRUE(demo.cache->GetCachedFieldValue(goods, QStringLiteral("1"), typeName->FieldName, value));
    EXPECT_EQ(value, seedValue(QStringLiteral("GoodsType"), QStringLiteral("GoodsTypeNo"), typeOf1,
                               QStringLiteral("GoodsTypeName")));
    // The display language English, as the language table would set it at start-up.
    TLanguageColumns &languages = demo.client.md.Languages;
    if (!languages.ColumnNames.contains(QStringLiteral("English")))
        languages.ColumnNames = QStringList({QStringLiteral("Chinese"), QStringLiteral("English")});
    languages.CurrentLanguageFlag = int(languages.ColumnNames.indexOf(QStringLiteral("English")));
    ASSERT_TRUE(demo.cache->ResolveCachedFieldValue(goods, QStringLiteral("1"), typeName->FieldName, value, true, false));
    EXPECT_EQ(value, seedValue(QStringLiteral("GoodsType"), QStringLiteral("GoodsTypeNo"), typeOf1,
                               QStringLiteral("GoodsTypeName_English")));
    EXPECT_TRUE(demo.ui.shown.isEmpty()) << demo.ui.shown.join(u'\n').toStdString();
    EXPECT_TRUE(demo.client.ui.boxes.empty());
}

TEST(CacheStandIn, AnOrderOpenedWithItsReferencesFillsItsDetailFromTheCache)
{
    TCachedDemo demo;
    OPEN_OR_FAIL(demo);
    const auto orders = SeedRows(QStringLiteral("SaleOrder"));
    ASSERT_FALSE(orders.empty());
    const QString orderNo = orders.front().value(QStringLiteral("OrderNo"));
    TModuleDataLoader loader(*demo.cache);
    TClientDataSet master, detail, steps;
    ASSERT_TRUE(loader.FetchOrderModuleDataAndRefData(master, detail, steps, demo.No("frmSaleOrder"), orderNo.toLongLong()));
    ASSERT_EQ(Column(master, QStringLiteral("OrderNo")), QStringList{orderNo});
    ASSERT_GT(detail.RecordCount(), 0);
    // Every module the order refers to was loaded before the call, so its stamp was real.
    for (int32_t no : demo.Module("frmSaleOrder").SyncRefModuleNoList) {
        if (TBaseDataCacheSlot *slot = demo.cache->Slot(no)) {
            EXPECT_TRUE(slot->DataSet.Active()) << no;
        }
    }

    TReferenceFiller filler(*demo.cache);
    QString empty;
    ASSERT_TRUE(filler.FillDataSetReferenceFieldsFrom(demo.Module("frmSaleOrder"), 2, detail, empty, &master));
    QStringList expected;
    for (const auto &row : SeedRows(QStringLiteral("SaleOrderDetail")))
        if (row.value(QStringLiteral("OrderNo")) == orderNo)
            expected << seedValue(QStringLiteral("Goods"), QStringLiteral("GoodsNo"), row.value(QStringLiteral("GoodsNo")),
                                  QStringLiteral("GoodsName"));
    QStringList filled = Column(detail, QStringLiteral("GoodsName"));
    std::sort(expected.begin(), expected.end());
    std::sort(filled.begin(), filled.end());
    EXPECT_EQ(filled, expected);
    EXPECT_FALSE(empty.split(u',').contains(QStringLiteral("GoodsName")));
    EXPECT_TRUE(demo.ui.shown.isEmpty()) << demo.ui.shown.join(u'\n').toStdString();
}

TEST(CacheStandIn, AddedChangedAndRemovedRecordsReachTheCacheByEditStamp)
{
    TCachedDemo demo;
    OPEN_OR_FAIL(demo);
    const int32_t customers = demo.No("frmCustomer");
    const QString changedKey = SeedRows(QStringLiteral("Customer")).front().value(QStringLiteral("CustomerNo"));
    ASSERT_FALSE(demo.cache->CachedFieldValue(customers, changedKey, QStringLiteral("CustomerName")).isEmpty());

    demo.client.ClockAt(QStringLiteral("2030-03-01 08:00:00"));
    const QString addedKey = addCustomer(demo, QStringLiteral("CACHE-1"), QStringLiteral("缓存客户"));
    ASSERT_FALSE(addedKey.isEmpty());
    renameCustomer(demo, changedKey, QStringLiteral("改过名的客户"));

    ASSERT_TRUE(demo.cache->RefreshCachedModuleTable(demo.Module("frmCustomer")));
    EXPECT_EQ(demo.cache->CachedFieldValue(customers, addedKey, QStringLiteral("CustomerName")), "缓存客户");
    EXPECT_EQ(demo.cache->CachedFieldValue(customers, changedKey, QStringLiteral("CustomerName")), "改过名的客户");
    EXPECT_EQ(FormatEditStamp(demo.cache->GetCachedMaxEditDate(customers)), "20300301 08:00:00");

    demo.client.ClockAt(QStringLiteral("2030-03-01 08:05:00"));
    qint32 useModule = 0;
    QString usedKey;
    ASSERT_EQ(CallInterfaceDeleteBaseData(demo.client.context, customers, addedKey, useModule, usedKey), 0);
    // The list screen's combined call brings the removal and the list comes from the cache.
    TModuleDataLoader loader(*demo.cache);
    TClientDataSet list;
    ASSERT_TRUE(loader.FetchModuleDataAndRefData(list, customers, {}, {}, {}, {}));
    const QStringList listed = Column(list, QStringLiteral("CustomerNo"));
    EXPECT_FALSE(listed.contains(addedKey));
    EXPECT_TRUE(listed.contains(changedKey));
    EXPECT_EQ(demo.cache->CachedFieldValue(customers, addedKey, QStringLiteral("CustomerName")), QString());
    EXPECT_EQ(FormatEditStamp(demo.cache->GetCachedMaxEditDate(customers)), "20300301 08:05:00");
    EXPECT_TRUE(demo.client.ui.boxes.empty());
}

// The stand-in answers a synchronisation with the rows stamped at or after the client's stamp,
// to the second, so every opening of an order brings the customers of the newest second again.
// Sent again unchanged they leave the cache as it was; a customer renamed or removed in that
// same second after the last opening is seen at the next one; the single-module pass the same.
TEST(CacheStandIn, TheNewestSecondComesBackOnEveryOpeningAndWhatChangedInItIsSeen)
{
    TCachedDemo demo;
    OPEN_OR_FAIL(demo);
    const int32_t customers = demo.No("frmCustomer"), saleOrders = demo.No("frmSaleOrder");
    ASSERT_TRUE(demo.Module("frmSaleOrder").SyncRefModuleNoList.contains(customers));
    const qint64 orderNo = SeedRows(QStringLiteral("SaleOrder")).front().value(QStringLiteral("OrderNo")).toLongLong();
    const QString key = SeedRows(QStringLiteral("Customer")).front().value(QStringLiteral("CustomerNo"));
    TModuleDataLoader loader(*demo.cache);
    const auto openOrder = [&] {
        TClientDataSet master, detail, steps;
        ASSERT_TRUE(loader.FetchOrderModuleDataAndRefData(master, detail, steps, saleOrders, orderNo));
        ASSERT_EQ(master.RecordCount(), 1);
    };
    const auto rename = [&](const QString &name) { renameCustomer(demo, key, name); };
    const auto nameOf = [&](const QString &customer) {
        return demo.cache->CachedFieldValue(customers, customer, QStringLiteral("CustomerName"));
    };
    openOrder(); // the caches the order refers to are loaded

    demo.client.ClockAt(QStringLiteral("2030-03-01 08:00:00"));
    rename(QStringLiteral("第一次改名"));
    const QString addedKey = addCustomer(demo, QStringLiteral("SAME-SECOND"), QStringLiteral("同一秒的客户"));
    ASSERT_FALSE(addedKey.isEmpty());
    openOrder();
    EXPECT_EQ(nameOf(key), "第一次改名");
    EXPECT_EQ(nameOf(addedKey), "同一秒的客户");
    TBaseDataCacheSlot &slot = *demo.cache->Slot(customers);
    EXPECT_EQ(FormatEditStamp(slot.MaxEditDate), "20300301 08:00:00");

    // Opened again with nothing changed: both customers come back and nothing is written.
    const uint64_t generation = slot.Generation;
    openOrder();
    EXPECT_EQ(slot.Generation, generation);
    EXPECT_EQ(nameOf(key), "第一次改名");

    // Still 08:00:00: renamed again and the added customer removed, after the last opening.
    rename(QStringLiteral("第二次改名"));
    qint32 useModule = 0;
    QString usedKey;
    ASSERT_EQ(CallInterfaceDeleteBaseData(demo.client.context, customers, addedKey, useModule, usedKey), 0);
    openOrder();
    EXPECT_EQ(nameOf(key), "第二次改名");
    EXPECT_EQ(nameOf(addedKey), QString());

    // The single-module passes, as the stock behind an order's detail is kept current.
    rename(QStringLiteral("第三次改名"));
    ASSERT_TRUE(demo.cache->RefreshCachedModuleTable(demo.Module("frmCustomer")));
    EXPECT_EQ(nameOf(key), "第三次改名");
    const uint64_t afterPass = slot.Generation;
    ASSERT_TRUE(demo.cache->RefreshCachedModuleTable(demo.Module("frmCustomer")));
    EXPECT_EQ(slot.Generation, afterPass);
    EXPECT_EQ(nameOf(key), "第三次改名");
    EXPECT_EQ(FormatEditStamp(slot.MaxEditDate), "20300301 08:00:00");
    EXPECT_TRUE(demo.client.ui.boxes.empty());
}

TEST(CacheStandIn, EmployeePasswordsServeTheLoginAndNeverLeaveTheCache)
{
    TCachedDemo demo;
    OPEN_OR_FAIL(demo);
    const int32_t employees = demo.No("frmEmployee");
    // The seed keeps the salted hash; 王建国's password, as the demo's generator gives it, checks
    // against it in the cache, and the hash text itself is no password.
    const QString hash = seedValue(QStringLiteral("Employee"), QStringLiteral("EmployeeNo"), QStringLiteral("2"),
                                   QStringLiteral("Password"));
    const QString password = QStringLiteral("8888");
    // The stand-in never sends the column (the log-in is proved to it): not even the right
    // password checks in the cache.
    EXPECT_FALSE(demo.cache->VerifyCachedSecret(employees, QStringLiteral("2"), QStringLiteral("Password"), password));
    EXPECT_FALSE(demo.cache->VerifyCachedSecret(employees, QStringLiteral("2"), QStringLiteral("Password"),
                                                password + u'x'));
    EXPECT_FALSE(demo.cache->VerifyCachedSecret(employees, QStringLiteral("2"), QStringLiteral("Password"), hash));
    TModuleDataLoader loader(*demo.cache);
    TClientDataSet list;
    ASSERT_TRUE(loader.FetchModuleDataAndRefData(list, employees, {}, {}, {}, {}));
    EXPECT_GT(list.RecordCount(), 1);
    EXPECT_EQ(list.FindField(QStringLiteral("Password")), nullptr);
    EXPECT_FALSE(list.Data().contains(hash.toUtf8()));
    TClientDataSet queried;
    ASSERT_TRUE(loader.QueryModuleDataWithResult(queried, employees, 1, {}, {}, {}, {}));
    EXPECT_EQ(queried.FindField(QStringLiteral("Password")), nullptr);
}

TEST(CacheStandIn, RightsSynchronisedForOtherEmployeesNeverOpenAModule)
{
    TCachedDemo demo;
    OPEN_OR_FAIL(demo);
    const int32_t rightModule = demo.No("frmEmployeeModuleRight");
    // Employee 8 (the fewest rights) and a right-controlled module he may not open.
    const QString employee = QStringLiteral("8"), other = QStringLiteral("3");
    QSet<QString> granted;
    for (const auto &row : SeedRows(QStringLiteral("EmployeeModuleRight")))
        if (row.value(QStringLiteral("EnabledFlag")) == u"1" && row.value(QStringLiteral("EmployeeNo")) == employee)
            granted << row.value(QStringLiteral("ModuleNo"));
    const TModuleClass *target = nullptr;
    for (const auto &m : demo.client.md.Modules.Items()) {
        if (m->RightControlEnabled && m->ModuleNo > MaxSystemModuleNo && !granted.contains(QString::number(m->ModuleNo))) {
            target = m.get();
            break;
        }
    }
    ASSERT_NE(target, nullptr);

    TModuleRights rights(*demo.cache);
    rights.SetCurrentEmployee(employee.toInt(), false);
    rights.LoadEmployeeModuleRight();
    EXPECT_TRUE(rights.EmployeeHasModuleRight(granted.begin()->toInt()));
    EXPECT_FALSE(rights.EmployeeHasModuleRight(target->ModuleNo));
    TBaseDataRecordSet *loadedRights = rights.EmployeeModuleRightDataSet();
    ASSERT_NE(loadedRights, nullptr);
    const QStringList owners = Column(*loadedRights, QStringLiteral("EmployeeNo"));
    ASSERT_FALSE(owners.isEmpty());
    EXPECT_EQ(QSet<QString>(owners.begin(), owners.end()), QSet<QString>{employee});

    // The administrator grants the module to someone else (a fresh row, stamped now).
    const auto grant = [&](const QString &to, const QString &at) {
        demo.client.ClockAt(at);
        auto table = demo.client.Table(QStringLiteral("frmEmployeeModuleRight"),
                                       QStringLiteral("EmployeeNo=%1 and ModuleNo=%2").arg(to).arg(target->ModuleNo));
        while (!table->IsEmpty())
            table->Delete();
        if (table->ChangeCount() > 0) {
            ASSERT_EQ(CallInterfaceApplyUpdates(demo.client.context, *table, rightModule, 1), 0);
            table->MergeChangeLog();
        }
        table->Append();
        table->FieldByName(QStringLiteral("EmployeeNo")).SetAsString(to);
        table->FieldByName(QStringLiteral("ModuleNo")).SetAsInteger(target->ModuleNo);
        table->FieldByName(QStringLiteral("EnabledFlag")).SetAsBoolean(true);
        table->Post();
        ASSERT_EQ(CallInterfaceApplyUpdates(demo.client.context, *table, rightModule, 1), 0);
    };
    grant(other, QStringLiteral("2030-04-01 09:00:00"));
    // A later synchronisation of the right cache is not limited to the logged-in employee.
    TBaseDataRecordSet *cached = nullptr;
    demo.cache->RefreshCachedBaseDataSet(rightModule, cached);
    ASSERT_TRUE(Column(*cached, QStringLiteral("EmployeeNo")).contains(other));
    EXPECT_FALSE(rights.EmployeeHasModuleRight(target->ModuleNo));
    EXPECT_FALSE(rights.CheckModuleAccessRight(target->ModuleCode));
    ASSERT_EQ(demo.ui.shown.size(), 1);
    EXPECT_TRUE(demo.ui.shown.front().contains(QStringLiteral("对不起，您没有该模块的访问权限。")));

    // The employee's own grant arrives the same way and counts.
    grant(employee, QStringLiteral("2030-04-01 09:01:00"));
    demo.cache->RefreshCachedBaseDataSet(rightModule, cached);
    EXPECT_TRUE(rights.EmployeeHasModuleRight(target->ModuleNo));
    EXPECT_TRUE(demo.client.ui.boxes.empty());
}

} // namespace
