// Saving through the stand-in: new keys numbered by the server, a record saved by someone
// else since it was loaded, unique values held by another record, a whole set of SKU rows
// saved at once, the SKU check, deletions refused while a record is used and done with its
// own sub-rows otherwise, the rights rows an employee lacks, and a change log applied in one
// transaction. A refused save changes nothing and hands the key back as it came.
#include "tests/e2e/datamethods_rig.h"

using namespace DataMethodsRig;

namespace {

class DataMethodsSave : public TDemoClientSuite {
protected:
    // A new row in the structure of the module's table.
    static void NewRow(const QString &module, TClientDataSet &row, const QMap<QString, QVariant> &values)
    {
        // The filter "0=1" is false for every row, so this load brings the table's columns but no
        // data, and the Append that follows gives one empty row in the module's own structure.
        CallInterfaceGetModuleTableData(client->context, row, client->ModuleNo(module), QStringLiteral("0=1"));
        row.Append();
        // A QMap iterates in key order, so the fields are set alphabetically by name; the values
        // pass through SetAsVariant, which lets callers mix text and numbers in one map.
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            row.FieldByName(it.key()).SetAsVariant(it.value());
        // Post moves the row out of edit state so it is part of the dataset the save reads;
        // without it the values would still be pending in the edit buffer.
        row.Post();
    }
    // Saves a new record; returns its key text ("" when refused).
    static QString AddRecord(const QString &module, const QMap<QString, QVariant> &values, qint32 *result = nullptr,
                             QString *another = nullptr)
    {
        TClientDataSet row;
        NewRow(module, row, values);
        QString key, other;
        // An empty TPacketVariant goes in as the loaded state, because a new record has no earlier
        // version for the save to compare against.
        const qint32 r = CallSaveBaseData(client->context, client->ModuleNo(module), TPacketVariant(), row, key, other);
        if (result)
            *result = r;
        if (another)
            *another = other;
        // The key is returned only for result 0, so callers test isEmpty() for a refusal and read
        // the code through result if they need it.
        return r == 0 ? key : QString();
    }
    // Thin wrapper that looks up the module number by name. On a refusal useModule and usedKey
    // name the record that uses the one being deleted; the later test expects 0 and an empty key
    // when the delete goes through.
    static qint32 Delete(const QString &module, const QString &key, qint32 &useModule, QString &usedKey)
    {
        return CallInterfaceDeleteBaseData(client->context, client->ModuleNo(module), key, useModule, usedKey);
    }
};

// Highest value of column over the seed rows, read as a 64-bit integer and returned as text. A
// value that does not parse counts as 0 through toLongLong, and a table with no seed rows gives
// "0". With seeded keys 3, 7 and 5 the answer is "7".
QString MaxKey(const QString &table, const QString &column)
{
    qint64 max = 0;
    for (const auto &row : SeedRows(table))
        max = std::max(max, row.value(column).toLongLong());
    return QString::number(max);
}

} // namespace

TEST_F(DataMethodsSave, NewRecordsGetTheNextKeyAndARemovedKeyIsNeverHandedOutAgain)
{
    // The expected keys are counted from the seeded maximum: with seedMax 20, first must be 21 and
    // second 22.
    const qint64 seedMax = MaxKey(QStringLiteral("Supplier"), QStringLiteral("SupplierNo")).toLongLong();
    const QString first = AddRecord(QStringLiteral("frmSupplier"), {{QStringLiteral("SupplierCode"), QStringLiteral("K-1")},
                                                                    {QStringLiteral("SupplierName"), QStringLiteral("编号一")}});
    const QString second = AddRecord(QStringLiteral("frmSupplier"), {{QStringLiteral("SupplierCode"), QStringLiteral("K-2")},
                                                                     {QStringLiteral("SupplierName"), QStringLiteral("编号二")}});
    EXPECT_EQ(first.toLongLong(), seedMax + 1);
    EXPECT_EQ(second.toLongLong(), seedMax + 2);
    qint32 useModule = 0;
    QString usedKey;
    // Deleting the highest key is the case that tells the numbering apart: a scheme taking the
    // current maximum plus one would give 22 again after 22 is removed, while this test expects
    // 23.
    ASSERT_EQ(Delete(QStringLiteral("frmSupplier"), second, useModule, usedKey), 0);
    // A key field that starts at 0, as a new record's does, is numbered as well.
    const QString third = AddRecord(QStringLiteral("frmSupplier"), {{QStringLiteral("SupplierNo"), 0},
                                                                    {QStringLiteral("SupplierCode"), QStringLiteral("K-3")},
                                                                    {QStringLiteral("SupplierName"), QStringLiteral("编号三")}});
    EXPECT_EQ(third.toLongLong(), seedMax + 3) << "the removed key stays unused";
    // Table loads the rows of the module that match the condition, so exactly one row means the
    // new key names a stored record.
    const auto saved = client->Table(QStringLiteral("frmSupplier"), QStringLiteral("SupplierNo=") + third);
    ASSERT_EQ(saved->RecordCount(), 1);
    EXPECT_EQ(saved->FieldByName(QStringLiteral("SupplierCode")).AsString(), QStringLiteral("K-3"));
    // Neither stamp was in the values passed to AddRecord, so a non-null value can only have been
    // filled in during the save.
    EXPECT_FALSE(saved->FieldByName(QStringLiteral("EditDate")).IsNull()) << "stamped by the server";
    EXPECT_FALSE(saved->FieldByName(QStringLiteral("CreateDate")).IsNull());
    // Nothing in this test should have raised a message box on the client.
    EXPECT_TRUE(client->ui.boxes.empty());
}

TEST_F(DataMethodsSave, ARecordSavedByOthersSinceItWasLoadedIsRefused)
{
    // The module number is looked up once and reused by every save in this test.
    const int customers = client->ModuleNo(QStringLiteral("frmCustomer"));
    const QString key = SeedRows(QStringLiteral("Customer")).at(1).value(QStringLiteral("CustomerNo"));
    const QString where = QStringLiteral("CustomerNo=") + key;
    // Stopping the clock makes their save stamp EditDate at exactly 12:00:00, which the check
    // further down compares as text.
    client->ClockAt(QStringLiteral("2030-04-01 12:00:00"));
    TClientDataSet mine, theirs;
    // Both copies are loaded before either is saved, so mineLoaded and theirsLoaded describe the
    // same state of the record.
    const TPacketVariant mineLoaded = client->Record(QStringLiteral("frmCustomer"), where, mine);
    const TPacketVariant theirsLoaded = client->Record(QStringLiteral("frmCustomer"), where, theirs);

    theirs.Edit();
    theirs.FieldByName(QStringLiteral("ContactPerson")).SetAsString(QStringLiteral("他们的"));
    QString theirKey = key, other;
    // Passing the packet from the load lets the save compare it with the stored record; nothing
    // has changed since, so this save goes through and restamps the record.
    ASSERT_EQ(CallSaveBaseData(client->context, customers, theirsLoaded, theirs, theirKey, other), 0);

    client->ClockAt(QStringLiteral("2030-04-01 12:00:07"));
    mine.Edit();
    mine.FieldByName(QStringLiteral("ContactPerson")).SetAsString(QStringLiteral("我的"));
    QString myKey = key;
    // mineLoaded still holds the state from before their save, so the stored record no longer
    // matches it; the expected result is the number Hint gives for that hint name.
    EXPECT_EQ(CallSaveBaseData(client->context, customers, mineLoaded, mine, myKey, other),
              client->Hint(QStringLiteral("SaveHint_EditByOthers")));
    EXPECT_EQ(myKey, key) << "a refused save hands the key back unchanged";
    // Exactly one hint box is shown for the refusal.
    EXPECT_EQ(client->ui.Count(TCallBox::Hint), 1);
    const auto stored = client->Table(QStringLiteral("frmCustomer"), where);
    EXPECT_EQ(stored->FieldByName(QStringLiteral("ContactPerson")).AsString(), QStringLiteral("他们的"));
    // The stamp is still 12:00:00, the time of their save, not 12:00:07: the refused save wrote
    // neither the field nor the stamp.
    EXPECT_EQ(TDateTimeValue::toIsoText(stored->FieldByName(QStringLiteral("EditDate")).AsDateTime()),
              QStringLiteral("2030-04-01 12:00:00"));

    // Loaded again, the same edit goes through.
    TClientDataSet again;
    // A fresh load takes the stamp their save left, so the comparison that refused mine now
    // matches.
    const TPacketVariant reloaded = client->Record(QStringLiteral("frmCustomer"), where, again);
    again.Edit();
    again.FieldByName(QStringLiteral("ContactPerson")).SetAsString(QStringLiteral("我的"));
    // myKey can be reused here because the refused save left it equal to key.
    EXPECT_EQ(CallSaveBaseData(client->context, customers, reloaded, again, myKey, other), 0);

    // A record removed since it was loaded is not there to change.
    const QString added = AddRecord(QStringLiteral("frmCustomer"), {{QStringLiteral("CustomerCode"), QStringLiteral("GONE")},
                                                                    {QStringLiteral("CustomerName"), QStringLiteral("将被删除")}});
    ASSERT_FALSE(added.isEmpty());
    TClientDataSet gone;
    // This copy is loaded before the delete, so its packet describes a row that is then removed
    // underneath it.
    const TPacketVariant goneLoaded = client->Record(QStringLiteral("frmCustomer"), QStringLiteral("CustomerNo=") + added, gone);
    qint32 useModule = 0;
    QString usedKey;
    ASSERT_EQ(Delete(QStringLiteral("frmCustomer"), added, useModule, usedKey), 0);
    gone.Edit();
    gone.FieldByName(QStringLiteral("ContactPerson")).SetAsString(QStringLiteral("x"));
    QString goneKey = added;
    // A row that is gone is reported as not found rather than as edited by others.
    EXPECT_EQ(CallSaveBaseData(client->context, customers, goneLoaded, gone, goneKey, other),
              client->Hint(QStringLiteral("SaveHint_DataNotFound")));
    // The refused save did not bring the deleted row back as a new one.
    EXPECT_TRUE(client->Table(QStringLiteral("frmCustomer"), QStringLiteral("CustomerNo=") + added)->IsEmpty());
}

TEST_F(DataMethodsSave, AUniqueValueHeldByAnotherRecordIsRefusedNamingThatRecord)
{
    // The first seeded goods supplies a code that is already taken, together with the key the
    // refusal is expected to name.
    const auto goods = SeedRows(QStringLiteral("Goods"));
    const QString takenCode = goods.front().value(QStringLiteral("GoodsCode"));
    const QString takenKey = goods.front().value(QStringLiteral("GoodsNo"));
    const int goodsModule = client->ModuleNo(QStringLiteral("frmGoods"));
    const int refused = client->Hint(QStringLiteral("SaveHint_UseByAnotherRecord"));
    // One save attempt: the code to save, the expected result and the key text expected back in
    // another (empty when the save goes through).
    struct Case {
        const char *name;
        QString code;
        qint32 result;
        QString another;
    } cases[] = {
        {"the same code", takenCode, refused, takenKey},
        {"the same code in other letter case", takenCode.toLower(), refused, takenKey},
        {"a free code", QStringLiteral("UNIQUE-NEW-1"), 0, QString()},
    };
    // The count before the loop lets the test check that only the accepted case added a row.
    const qint64 before = client->Table(QStringLiteral("frmGoods"))->RecordCount();
    int added = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TClientDataSet row;
        NewRow(QStringLiteral("frmGoods"), row,
               {{QStringLiteral("GoodsCode"), c.code}, {QStringLiteral("GoodsName"), QStringLiteral("唯一性") + c.code}});
        // The key starts as "in" so a refusal can be seen to leave it as passed, and an acceptance
        // to replace it.
        QString key = QStringLiteral("in"), another;
        EXPECT_EQ(CallSaveBaseData(client->context, goodsModule, TPacketVariant(), row, key, another), c.result);
        // On a refusal another carries the GoodsNo of the record that holds the code, also when
        // only the letter case differs.
        EXPECT_EQ(another, c.another);
        if (c.result != 0) {
            EXPECT_EQ(key, QStringLiteral("in")) << "the key comes back as it went";
        }
        // Only results of 0 are counted; with these three cases added ends at 1, so the table
        // should hold before + 1 rows.
        added += c.result == 0 ? 1 : 0;
    }
    EXPECT_EQ(client->Table(QStringLiteral("frmGoods"))->RecordCount(), before + added);

    // A record keeps its own code when it is saved again.
    TClientDataSet own;
    // Saving an existing record with its own code must not count that record as the one already
    // holding the code.
    const TPacketVariant loaded = client->Record(QStringLiteral("frmGoods"), QStringLiteral("GoodsNo=") + takenKey, own);
    own.Edit();
    own.FieldByName(QStringLiteral("Specification")).SetAsString(QStringLiteral("新规格"));
    QString key = takenKey, another;
    EXPECT_EQ(CallSaveBaseData(client->context, goodsModule, loaded, own, key, another), 0);
    // The key of a saved existing record comes back as it went.
    EXPECT_EQ(key, takenKey);
}

TEST_F(DataMethodsSave, AWholeSetOfSkuRowsIsSavedAtOnce)
{
    const int skuModule = client->ModuleNo(QStringLiteral("frmGoodsSKU"));
    const QString goodsNo = AddRecord(QStringLiteral("frmGoods"), {{QStringLiteral("GoodsCode"), QStringLiteral("SET-1")},
                                                                   {QStringLiteral("GoodsName"), QStringLiteral("成套保存")}});
    ASSERT_FALSE(goodsNo.isEmpty());
    const auto colors = SeedRows(QStringLiteral("Color"));
    const auto sizes = SeedRows(QStringLiteral("Size"));
    // At least two colours and two sizes are needed for the four colour and size pairs used below.
    ASSERT_GE(colors.size(), 2u);
    ASSERT_GE(sizes.size(), 2u);
    const QString c1 = colors[0].value(QStringLiteral("ColorNo")), c2 = colors[1].value(QStringLiteral("ColorNo"));
    const QString s1 = sizes[0].value(QStringLiteral("SizeNo")), s2 = sizes[1].value(QStringLiteral("SizeNo"));
    // Builds the key text "GoodsNo,ColorNo,SizeNo"; for goods 12, colour 1 and size 2 it is
    // "12,1,2".
    auto key = [&](const QString &c, const QString &s) { return goodsNo + u',' + c + u',' + s; };
    // Reads this goods' SKU rows back from the server as "key=SKU" texts, sorted so the comparison
    // does not depend on the order the rows come in; the row above becomes "12,1,2=SET-1-2" when
    // its SKU is "SET-1-2".
    auto rowsNow = [&] {
        const auto table = client->Table(QStringLiteral("frmGoodsSKU"), QStringLiteral("GoodsNo=") + goodsNo);
        QStringList rows;
        for (table->First(); !table->Eof(); table->Next())
            rows << key(table->FieldByName(QStringLiteral("ColorNo")).AsString(),
                        table->FieldByName(QStringLiteral("SizeNo")).AsString()) +
                        u'=' + table->FieldByName(QStringLiteral("SKU")).AsString();
        rows.sort();
        return rows;
    };

    // First the set is made from nothing.
    TClientDataSet set;
    CallInterfaceGetModuleTableData(client->context, set, skuModule, QStringLiteral("0=1"));
    // Three of the four pairs are made; c2 with s2 is left out so that a later step can add it as
    // a new row.
    for (const auto &[c, s] : {std::pair{c1, s1}, {c1, s2}, {c2, s1}}) {
        set.Append();
        set.FieldByName(QStringLiteral("GoodsNo")).SetAsString(goodsNo);
        set.FieldByName(QStringLiteral("ColorNo")).SetAsString(c);
        set.FieldByName(QStringLiteral("SizeNo")).SetAsString(s);
        set.FieldByName(QStringLiteral("SKU")).SetAsString(QStringLiteral("SET-%1-%2").arg(c, s));
        set.Post();
    }
    QString keyText, another;
    // One call saves all three rows; the empty loaded packet marks the whole set as new.
    ASSERT_EQ(CallSaveBaseData(client->context, skuModule, TPacketVariant(), set, keyText, another), 0);
    EXPECT_EQ(rowsNow().size(), 3);

    // Then one row goes, one changes and one comes.
    TClientDataSet loadedSet;
    CallInterfaceGetModuleTableData(client->context, loadedSet, skuModule, QStringLiteral("GoodsNo=") + goodsNo);
    // The packet is taken before any edit, so it holds the rows as loaded and the save can tell
    // what was deleted, changed and added.
    const TPacketVariant loaded = TPacketVariant(loadedSet.Data());
    // Locate matches on both key columns with the numbers given as integers; the ASSERT stops the
    // test if the pair is not found.
    ASSERT_TRUE(loadedSet.Locate(QStringLiteral("ColorNo;SizeNo"), QVariantList{c2.toInt(), s1.toInt()}));
    loadedSet.Delete();
    ASSERT_TRUE(loadedSet.Locate(QStringLiteral("ColorNo;SizeNo"), QVariantList{c1.toInt(), s1.toInt()}));
    loadedSet.Edit();
    loadedSet.FieldByName(QStringLiteral("SKU")).SetAsString(QStringLiteral("CHANGED"));
    loadedSet.Post();
    loadedSet.Append();
    loadedSet.FieldByName(QStringLiteral("GoodsNo")).SetAsString(goodsNo);
    loadedSet.FieldByName(QStringLiteral("ColorNo")).SetAsString(c2);
    loadedSet.FieldByName(QStringLiteral("SizeNo")).SetAsString(s2);
    loadedSet.FieldByName(QStringLiteral("SKU")).SetAsString(QStringLiteral("NEW"));
    loadedSet.Post();
    // One save applies the deletion of c2/s1, the change of c1/s1 and the new c2/s2; c1/s2 is left
    // as first saved.
    ASSERT_EQ(CallSaveBaseData(client->context, skuModule, loaded, loadedSet, keyText, another), 0);
    EXPECT_EQ(rowsNow(), (QStringList{key(c1, s1) + QStringLiteral("=CHANGED"),
                                      key(c1, s2) + QStringLiteral("=SET-%1-%2").arg(c1, s2),
                                      key(c2, s2) + QStringLiteral("=NEW")}));

    // A row without its whole key cannot be saved, and nothing of the set is.
    TClientDataSet partial;
    CallInterfaceGetModuleTableData(client->context, partial, skuModule, QStringLiteral("GoodsNo=") + goodsNo);
    const TPacketVariant partialLoaded = TPacketVariant(partial.Data());
    partial.First();
    partial.Edit();
    partial.FieldByName(QStringLiteral("SKU")).SetAsString(QStringLiteral("NOT-SAVED"));
    partial.Post();
    // The appended row gets only GoodsNo, so its ColorNo and SizeNo stay empty.
    partial.Append();
    partial.FieldByName(QStringLiteral("GoodsNo")).SetAsString(goodsNo);
    partial.Post();
    // The empty key fields refuse the whole set, so the valid edit to the first row is not stored
    // either.
    EXPECT_EQ(CallSaveBaseData(client->context, skuModule, partialLoaded, partial, keyText, another),
              client->Hint(QStringLiteral("SaveHint_RequiredFieldIsEmpty")));
    EXPECT_FALSE(rowsNow().join(u' ').contains(QStringLiteral("NOT-SAVED")));
}

TEST_F(DataMethodsSave, TheSkuCheckNamesTheGoodsThatHoldsAnSku)
{
    // The first seeded SKU row gives an SKU that is held and the goods that holds it.
    const auto skus = SeedRows(QStringLiteral("GoodsSKU"));
    const auto goods = SeedRows(QStringLiteral("Goods"));
    const QString heldSku = skus.front().value(QStringLiteral("SKU"));
    QString holderCode;
    // holderCode is the GoodsCode of the goods owning that first SKU row; it stays empty if no
    // seeded goods matches.
    for (const auto &g : goods) {
        if (g.value(QStringLiteral("GoodsNo")) == skus.front().value(QStringLiteral("GoodsNo")))
            holderCode = g.value(QStringLiteral("GoodsCode"));
    }
    const QString holderNo = skus.front().value(QStringLiteral("GoodsNo"));
    const QString otherNo = goods.back().value(QStringLiteral("GoodsNo"));
    // The second goods must differ from the holder, or "another goods' SKU" would really be its
    // own.
    ASSERT_NE(holderNo, otherNo);
    // One check: the goods the rows belong to, their SKUs, whether a clash is expected, and the
    // SKU and goods code the check should name.
    struct Case {
        const char *name;
        QString goodsNo;
        QStringList skus;
        bool clash;
        QString sku;
        QString goodsCode;
    } cases[] = {
        {"the goods' own SKU", holderNo, {heldSku}, false, {}, {}},
        {"another goods' SKU", otherNo, {QStringLiteral("FREE-1"), heldSku}, true, heldSku, holderCode},
        {"in other letter case", otherNo, {heldSku.toLower()}, true, heldSku.toLower(), holderCode},
        {"twice in the rows", otherNo, {QStringLiteral("TWICE"), QStringLiteral("TWICE")}, true, QStringLiteral("TWICE"),
         goods.back().value(QStringLiteral("GoodsCode"))},
        {"free SKUs", otherNo, {QStringLiteral("FREE-1"), QStringLiteral("FREE-2")}, false, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TClientDataSet rows;
        CallInterfaceGetModuleTableData(client->context, rows, client->ModuleNo(QStringLiteral("frmGoodsSKU")),
                                        QStringLiteral("0=1"));
        // Colours are numbered 1, 2 and up within each case so that rows in one set have distinct
        // keys while the size stays 1.
        int colour = 1;
        for (const QString &sku : c.skus) {
            rows.Append();
            rows.FieldByName(QStringLiteral("GoodsNo")).SetAsString(c.goodsNo);
            rows.FieldByName(QStringLiteral("ColorNo")).SetAsInteger(colour++);
            rows.FieldByName(QStringLiteral("SizeNo")).SetAsInteger(1);
            rows.FieldByName(QStringLiteral("SKU")).SetAsString(sku);
            rows.Post();
        }
        QString sku, goodsCode;
        // The rows are checked without being saved; the check reads the dataset's packet and
        // returns whether an SKU clashes. For a duplicate inside the rows, the named goods is the
        // one being edited.
        EXPECT_EQ(CallCheckEditedGoodsSKU(client->context, TPacketVariant(rows.Data()), sku, goodsCode), c.clash);
        EXPECT_EQ(sku, c.sku);
        EXPECT_EQ(goodsCode, c.goodsCode);
    }
}

TEST_F(DataMethodsSave, ARecordInUseIsNotDeletedAndAnUnusedOneGoesWithItsSubRows)
{
    const int refused = client->Hint(QStringLiteral("DeleteHint_UsedByAnotherRecord"));
    // Records the demo's orders use: the using record is named.
    const auto order = SeedRows(QStringLiteral("SaleOrder")).front();
    const auto detail = SeedRows(QStringLiteral("SaleOrderDetail")).front();
    struct Used {
        const char *module;
        QString key;
    } used[] = {
        {"frmCustomer", order.value(QStringLiteral("CustomerNo"))},
        {"frmGoods", detail.value(QStringLiteral("GoodsNo"))},
        {"frmWarehouse", order.value(QStringLiteral("WarehouseNo"))},
    };
    for (const Used &u : used) {
        SCOPED_TRACE(u.module);
        qint32 checkModule = 0, useModule = 0;
        QString checkKey, usedKey;
        // The usage check reports the refusal without deleting anything; the delete below must
        // name the same user.
        EXPECT_EQ(CallCheckDataUsage(client->context, client->ModuleNo(QLatin1StringView(u.module)), u.key,
                                     checkModule, checkKey),
                  refused);
        EXPECT_EQ(Delete(QLatin1StringView(u.module), u.key, useModule, usedKey), refused);
        // Delete and check agree on both the using module and the using record's key.
        EXPECT_EQ(useModule, checkModule);
        EXPECT_EQ(usedKey, checkKey);
        const TModuleClass *user = client->md.Modules.GetModuleByNo(useModule);
        ASSERT_NE(user, nullptr);
        EXPECT_FALSE(usedKey.isEmpty());
        // The using module's key columns are split at commas and matched by position with the
        // parts of usedKey: columns "A,B" with key "7,3" give the condition "a.A='7' and a.B='3'".
        const auto keyColumns = client->md.Modules.GetModulePrimaryKeyField(useModule).split(u',');
        // The named record exists in the module that uses it.
        QStringList where;
        for (int i = 0; i < keyColumns.size(); ++i)
            where << QStringLiteral("a.%1='%2'").arg(keyColumns[i], usedKey.split(u',').value(i));
        EXPECT_EQ(client->Table(user->ModuleCode, where.join(QStringLiteral(" and ")))->RecordCount(), 1);
        const QString key = client->md.Modules.GetModulePrimaryKeyField(client->ModuleNo(QLatin1StringView(u.module)));
        // The refused delete left the record in place.
        EXPECT_EQ(client->Table(QLatin1StringView(u.module), key + u'=' + u.key)->RecordCount(), 1) << "still there";
    }

    // Goods no order uses go with their SKU rows.
    const QString goodsNo = AddRecord(QStringLiteral("frmGoods"), {{QStringLiteral("GoodsCode"), QStringLiteral("DEL-1")},
                                                                   {QStringLiteral("GoodsName"), QStringLiteral("删除")}});
    ASSERT_FALSE(goodsNo.isEmpty());
    TClientDataSet sku;
    CallInterfaceGetModuleTableData(client->context, sku, client->ModuleNo(QStringLiteral("frmGoodsSKU")), QStringLiteral("0=1"));
    sku.Append();
    sku.FieldByName(QStringLiteral("GoodsNo")).SetAsString(goodsNo);
    sku.FieldByName(QStringLiteral("ColorNo")).SetAsInteger(1);
    sku.FieldByName(QStringLiteral("SizeNo")).SetAsInteger(1);
    sku.FieldByName(QStringLiteral("SKU")).SetAsString(QStringLiteral("DEL-1-SKU"));
    sku.Post();
    QString keyText, another;
    ASSERT_EQ(CallSaveBaseData(client->context, client->ModuleNo(QStringLiteral("frmGoodsSKU")), TPacketVariant(), sku,
                               keyText, another),
              0);
    // The outputs start at 5 and "x" so the test sees them reset to 0 and empty, not merely left
    // alone.
    qint32 checkModule = 5, useModule = 5;
    QString checkKey = QStringLiteral("x"), usedKey = QStringLiteral("x");
    // A goods referenced only by its own SKU rows counts as unused.
    EXPECT_EQ(CallCheckDataUsage(client->context, client->ModuleNo(QStringLiteral("frmGoods")), goodsNo, checkModule, checkKey), 0);
    EXPECT_EQ(checkModule, 0);
    EXPECT_EQ(Delete(QStringLiteral("frmGoods"), goodsNo, useModule, usedKey), 0);
    EXPECT_EQ(useModule, 0);
    EXPECT_TRUE(usedKey.isEmpty());
    EXPECT_TRUE(client->Table(QStringLiteral("frmGoods"), QStringLiteral("GoodsNo=") + goodsNo)->IsEmpty());
    // The SKU row went with its goods, though it was never deleted on its own.
    EXPECT_TRUE(client->Table(QStringLiteral("frmGoodsSKU"), QStringLiteral("GoodsNo=") + goodsNo)->IsEmpty());
    // The removals reach a synchronising client.
    qint32 index = 0;
    TPacketVariant removed;
    // Index 0 asks for removed rows, and the stamp at the start of 1970 takes in every removal the
    // log holds.
    CallInterfaceSyncModuleTable(client->context, client->ModuleNo(QStringLiteral("frmGoodsSKU")),
                                 QStringLiteral("19700101 00:00:00"), index, removed);
    // Index 0 coming back means the packet holds the removed rows, not the changed ones.
    ASSERT_EQ(index, 0);
    TClientDataSet rows;
    rows.SetData(*removed);
    // The removed SKU row is found by its key in the deletion packet.
    EXPECT_TRUE(rows.Locate(QStringLiteral("GoodsNo;ColorNo;SizeNo"), QVariantList{goodsNo.toInt(), 1, 1}));
}

TEST_F(DataMethodsSave, RightsRowsAreAddedOnceAndAChangeLogIsAppliedWhole)
{
    const int rights = client->ModuleNo(QStringLiteral("frmEmployeeModuleRight"));
    const QString employee = SeedRows(QStringLiteral("Employee")).back().value(QStringLiteral("EmployeeNo"));
    const QString where = QStringLiteral("EmployeeNo=") + employee;
    // The expected count of rights rows: modules numbered above 9999 that have right control
    // enabled.
    int controlled = 0;
    for (const auto &m : client->md.Modules.Items())
        controlled += m->ModuleNo > 9999 && m->RightControlEnabled ? 1 : 0;
    // The first call adds one rights row per such module for this employee.
    ASSERT_EQ(CallServerInsertEmployeeModuleRight(client->context, employee.toInt()), 0);
    const auto all = client->Table(QStringLiteral("frmEmployeeModuleRight"), where);
    EXPECT_EQ(all->RecordCount(), controlled);
    // Calling again adds nothing, so the count stays the same.
    ASSERT_EQ(CallServerInsertEmployeeModuleRight(client->context, employee.toInt()), 0);
    EXPECT_EQ(client->Table(QStringLiteral("frmEmployeeModuleRight"), where)->RecordCount(), controlled) << "once";
    ASSERT_EQ(CallServerInsertEmployeeModuleOperationRight(client->context, employee.toInt()), 0);
    // Operation rights come to more rows than there are controlled modules.
    EXPECT_GT(client->Table(QStringLiteral("frmEmployeeModuleOperationRight"), where)->RecordCount(), controlled);
    client->ui.boxes.clear();
    // An employee number with no record is refused as not found.
    EXPECT_EQ(CallServerInsertEmployeeModuleRight(client->context, 987654),
              client->Hint(QStringLiteral("SaveHint_DataNotFound")));

    // Two rows enabled, one removed, in one change log.
    TClientDataSet mine;
    // Two loads of the same rows: stale is kept unchanged so a change log can be built later from
    // the state before mine is applied.
    CallInterfaceGetModuleTableData(client->context, mine, rights, where);
    TClientDataSet stale;
    CallInterfaceGetModuleTableData(client->context, stale, rights, where);
    mine.First();
    const int firstModule = mine.FieldByName(QStringLiteral("ModuleNo")).AsInteger();
    mine.Edit();
    mine.FieldByName(QStringLiteral("EnabledFlag")).SetAsBoolean(true);
    mine.Post();
    mine.Next();
    const int secondModule = mine.FieldByName(QStringLiteral("ModuleNo")).AsInteger();
    mine.Edit();
    mine.FieldByName(QStringLiteral("EnabledFlag")).SetAsBoolean(true);
    mine.Post();
    mine.Last();
    const int removedModule = mine.FieldByName(QStringLiteral("ModuleNo")).AsInteger();
    mine.Delete();
    client->ClockAt(QStringLiteral("2030-05-01 08:00:00"));
    // The change log of mine, two edits and one deletion, is sent in one call and applied
    // together.
    ASSERT_EQ(CallInterfaceApplyUpdates(client->context, mine, rights, 1), 0);
    auto enabledOf = [&](int module) {
        const auto row = client->Table(QStringLiteral("frmEmployeeModuleRight"),
                                       where + QStringLiteral(" and ModuleNo=%1").arg(module));
        // "none" marks a missing row; otherwise EnabledFlag is read as the text "True" or "False".
        return row->IsEmpty() ? QStringLiteral("none") : row->FieldByName(QStringLiteral("EnabledFlag")).AsString();
    };
    EXPECT_EQ(enabledOf(firstModule), QStringLiteral("True"));
    EXPECT_EQ(enabledOf(secondModule), QStringLiteral("True"));
    EXPECT_EQ(enabledOf(removedModule), QStringLiteral("none"));

    // A change log taken before that save is refused whole: nothing of it is applied.
    client->ClockAt(QStringLiteral("2030-05-01 08:00:09"));
    // The third row is not touched by mine, so on its own this edit would not clash; the first
    // row's edit is the one made against a state mine's save has changed.
    stale.First();
    stale.Next();
    stale.Next();
    const int untouched = stale.FieldByName(QStringLiteral("ModuleNo")).AsInteger();
    stale.Edit();
    stale.FieldByName(QStringLiteral("EnabledFlag")).SetAsBoolean(true);
    stale.Post();
    stale.First();
    stale.Edit();
    stale.FieldByName(QStringLiteral("EnabledFlag")).SetAsBoolean(false);
    stale.Post();
    client->ui.boxes.clear();
    // The clash in the first row refuses the whole log, so the edit to the third row is dropped as
    // well.
    EXPECT_EQ(CallInterfaceApplyUpdates(client->context, stale, rights, 1),
              client->Hint(QStringLiteral("SaveHint_EditByOthers")));
    EXPECT_EQ(enabledOf(untouched), QStringLiteral("False"));
    EXPECT_EQ(enabledOf(firstModule), QStringLiteral("True"));

    // A new row whose key is taken is refused.
    TClientDataSet duplicate;
    // A new row for the employee and firstModule repeats the key of a row that already exists.
    CallInterfaceGetModuleTableData(client->context, duplicate, rights, QStringLiteral("0=1"));
    duplicate.Append();
    duplicate.FieldByName(QStringLiteral("EmployeeNo")).SetAsString(employee);
    duplicate.FieldByName(QStringLiteral("ModuleNo")).SetAsInteger(firstModule);
    duplicate.FieldByName(QStringLiteral("EnabledFlag")).SetAsBoolean(false);
    duplicate.Post();
    EXPECT_EQ(CallInterfaceApplyUpdates(client->context, duplicate, rights, 1),
              client->Hint(QStringLiteral("SaveHint_UseByAnotherRecord")));
    // The refused row did not overwrite the stored flag.
    EXPECT_EQ(enabledOf(firstModule), QStringLiteral("True"));
}
