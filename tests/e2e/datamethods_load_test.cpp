// Loading data from the stand-in's demo account set through the real proxy and wrappers:
// the demo opens with the seed's name and password, module tables come back with the seed's
// rows, the client's where, group-by, field-list and order-by texts narrow them, "0=1"
// gives the columns without rows, the combined call carries the main rows and the
// synchronisation packets in the client's order, and the small reads (system parameter,
// account-set settings, unaudited orders) answer from the demo's tables.
#include "tests/e2e/datamethods_rig.h"

#include <QSet>

using namespace DataMethodsRig;

namespace {

class DataMethodsLoad : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // One client, and so one server process and one login, is shared by every test of the
        // suite; the tests read the demo's tables, and the last test's refused delete leaves its
        // rows in place.
        client = new TDemoClient;
        client->Open();
    }
    static void TearDownTestSuite() { delete client; }
    void SetUp() override
    {
        // Open stops at its first failed assertion, so a zero account-set code means the demo
        // never opened; every test is then skipped rather than run against an unopened context.
        if (HasFatalFailure() || !client->context.UserDatabaseCode)
            GTEST_SKIP() << "the demo account set did not open";
        client->ui.boxes.clear();
    }
    // The streamed text is only built when the check fails, so front() is read only when at least
    // one box was left over; the test must clear any box it expects so the next test starts clean.
    void TearDown() override { EXPECT_TRUE(client->ui.boxes.empty()) << client->ui.boxes.front().text.toStdString(); }

    static TDemoClient *client;
};

TDemoClient *DataMethodsLoad::client = nullptr;

// A nested packet of a combined reply row by row: Null, or its rows.
std::vector<std::optional<int>> NestedRowCounts(const TPacketVariant &reply)
{
    // One entry per row of the reply, in reply order; a row whose blob field yields no nested
    // packet gives nullopt, so a Null packet and an empty one (0 rows) stay apart.
    std::vector<std::optional<int>> counts;
    TClientDataSet rows;
    // The combined reply is itself a dataset whose rows each carry one packet in the
    // "DataBlobFieldName" field.
    rows.SetData(*reply);
    for (rows.First(); !rows.Eof(); rows.Next()) {
        TClientDataSet nested;
        if (LoadNestedPacket(rows.FieldByName(QStringLiteral("DataBlobFieldName")), nested))
            counts.push_back(nested.RecordCount());
        else
            counts.push_back(std::nullopt);
    }
    return counts;
}

} // namespace

TEST(DataMethodsDemo, OpensWithTheSeedsNameAndPasswordOnly)
{
    TDemoClient client;
    ASSERT_GT(client.server.Port(), 0);
    const QString name = SeedSetting(QStringLiteral("DemoAccountSetName"));
    const QString password = SeedSetting(QStringLiteral("DemoAccountSetPassword"));
    struct Case {
        QString name;
        QString password;
        bool opens;
    } cases[] = {
        {name, password, true},
        {name.toUpper(), password, true},
        {name, password + u'x', false},
        {name, QString(), false},
        {name + u'x', password, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString() + " / " + c.password.toStdString());
        bool color = false, size = false, shelf = false;
        const QString answer = CallServerCheckDatabase(client.context, c.name, c.password, color, size, shelf);
        // An empty answer means the set opened; any text is the server's refusal and is printed on
        // failure.
        EXPECT_EQ(answer.isEmpty(), c.opens) << answer.toStdString();
        if (c.opens) {
            // The three flags come back only on success, and each must equal its seed setting read
            // as "1" = on.
            EXPECT_EQ(color, SeedSetting(QStringLiteral("DemoGoodsColorEnabled")) == u"1");
            EXPECT_EQ(size, SeedSetting(QStringLiteral("DemoGoodsSizeEnabled")) == u"1");
            EXPECT_EQ(shelf, SeedSetting(QStringLiteral("DemoShelfLifeEnabled")) == u"1");
            EXPECT_EQ(client.context.CurrentDataAccountUserName, SeedSetting(QStringLiteral("DemoAccountSetUserName")));
        }
    }
}

TEST_F(DataMethodsLoad, ModuleTablesHoldTheSeedsRows)
{
    struct Case {
        const char *module;
        const char *seedTable;
        const char *keyColumn;
    } cases[] = {
        {"frmGoods", "Goods", "GoodsNo"},          {"frmGoodsSKU", "GoodsSKU", "SKU"},
        {"frmCustomer", "Customer", "CustomerNo"}, {"frmSupplier", "Supplier", "SupplierNo"},
        {"frmEmployee", "Employee", "EmployeeNo"}, {"frmWarehouse", "Warehouse", "WarehouseNo"},
        {"frmColor", "Color", "ColorNo"},          {"frmSaleOrder", "SaleOrder", "OrderNo"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.module);
        // The seed file names the table; the client loads the module through the cache's full-load
        // call.
        const auto seed = SeedRows(QLatin1StringView(c.seedTable));
        const auto table = client->Table(QLatin1StringView(c.module));
        QStringList expected;
        for (const auto &row : seed)
            expected << row.value(QLatin1StringView(c.keyColumn));
        QStringList got = Column(*table, QLatin1StringView(c.keyColumn));
        // Both lists are sorted because the load gives no row order; only the set of keys is
        // compared.
        expected.sort();
        got.sort();
        EXPECT_EQ(got, expected);
        // Each main table also carries an EditDate column typed DateTime, which the seed rows are
        // not checked against.
        ASSERT_NE(table->FindField(QStringLiteral("EditDate")), nullptr);
        EXPECT_EQ(table->FieldByName(QStringLiteral("EditDate")).DataType(), TFieldType::DateTime);
    }
}

TEST_F(DataMethodsLoad, ConditionsFieldListsGroupingAndOrderNarrowTheRows)
{
    const int goods = client->ModuleNo(QStringLiteral("frmGoods"));
    const auto seedGoods = SeedRows(QStringLiteral("Goods"));
    QStringList codes;
    for (const auto &row : seedGoods)
        codes << row.value(QStringLiteral("GoodsCode"));
    // Sorted codes give the expected order for the order-by cases; e.g. codes {A, B, C} give
    // first=A and last=C.
    codes.sort();
    const QString first = codes.first();
    const QString last = codes.last();

    struct Case {
        const char *name;
        QString where, groupBy, fieldList, orderBy;
        QStringList columns; // expected columns (all when empty)
        QStringList codes;   // expected GoodsCode values in order; empty: check only the count
        int count;
    } cases[] = {
        {"a condition on the table", QStringLiteral("a.GoodsCode='%1'").arg(first), {}, {}, {}, {}, {first}, 1},
        {"a condition on a joined name", QStringLiteral("a.GoodsCode='%1' and BrandName is not null").arg(first), {},
         {}, {}, {}, {first}, 1},
        {"nothing matches", QStringLiteral("0=1"), {}, {}, {}, {}, {}, 0},
        {"the field list and the order", {}, {}, QStringLiteral("top 2 a.GoodsNo,a.GoodsCode"),
         QStringLiteral("a.GoodsCode desc"), {QStringLiteral("GoodsNo"), QStringLiteral("GoodsCode")},
         {last, codes.value(codes.size() - 2)}, 2},
        {"the order alone", {}, {}, {}, QStringLiteral("a.GoodsCode"), {}, codes, int(codes.size())},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TPacketVariant packet;
        ASSERT_TRUE(CallInterfaceGetModuleSqlFieldData(client->context, goods, 1, c.where, c.groupBy, c.fieldList,
                                                       c.orderBy, packet));
        TClientDataSet rows;
        rows.SetData(*packet);
        ASSERT_TRUE(rows.Active());
        EXPECT_EQ(rows.RecordCount(), c.count);
        if (!c.columns.isEmpty()) {
            EXPECT_EQ(rows.FieldNames(), c.columns);
        } else {
            // Without a field list the reply holds the joined reference names, so GoodsName must
            // be there.
            EXPECT_NE(rows.FindField(QStringLiteral("GoodsName")), nullptr);
        }
        // With no expected codes only the count is checked, as for "0=1" with its 0 rows.
        if (!c.codes.isEmpty()) {
            EXPECT_EQ(Column(rows, QStringLiteral("GoodsCode")), c.codes);
        }
    }
}

TEST_F(DataMethodsLoad, GroupingSumsTheSummedFieldsOfEachGroup)
{
    // The details of the demo's sale orders, one row per order.
    const TModuleClass &sale = client->Module(QStringLiteral("frmSaleOrder"));
    // Level 2 is the detail table; grouping only sums a field whose SumFlag is set, so the test
    // stops if the quantity is not one.
    const TModuleFieldClass *quantity = client->md.Fields.GetModuleField(sale.ModuleNo, 2, sale.QuantityField);
    ASSERT_NE(quantity, nullptr);
    ASSERT_TRUE(quantity->SumFlag) << "the detail quantity is a summed field";
    QMap<QString, double> expected;
    QMap<QString, QString> goodsOfOrder; // the goods when every row of the order has the same
    for (const auto &row : SeedRows(sale.DetailTableName)) {
        const QString order = row.value(QStringLiteral("OrderNo"));
        expected[order] += row.value(sale.QuantityField).toDouble();
        const QString goods = row.value(QStringLiteral("GoodsNo"));
        // The first row of an order sets its goods; a later row with other goods sets the text to
        // empty, and an empty text never matches again, e.g. goods 7,7 gives "7" while 7,8,7 gives
        // "".
        goodsOfOrder[order] = !goodsOfOrder.contains(order) || goodsOfOrder[order] == goods ? goods : QString();
    }
    ASSERT_FALSE(expected.isEmpty());
    TPacketVariant packet;
    ASSERT_TRUE(CallInterfaceGetModuleSqlFieldData(client->context, sale.ModuleNo, 2, {}, QStringLiteral("b.OrderNo"),
                                                   {}, {}, packet));
    TClientDataSet rows;
    rows.SetData(*packet);
    // Grouping by the order number gives one reply row per distinct order of the seed details.
    ASSERT_EQ(rows.RecordCount(), expected.size());
    for (rows.First(); !rows.Eof(); rows.Next()) {
        const QString order = rows.FieldByName(QStringLiteral("OrderNo")).AsString();
        SCOPED_TRACE(order.toStdString());
        // Each group's quantity is the sum of its seed rows, compared as doubles.
        EXPECT_DOUBLE_EQ(rows.FieldByName(sale.QuantityField).AsFloat(), expected.value(order));
        // A column with one value in the group keeps it; one with several is empty.
        EXPECT_EQ(rows.FieldByName(QStringLiteral("GoodsNo")).AsString(), goodsOfOrder.value(order));
    }
}

TEST_F(DataMethodsLoad, TheEmptyConditionGivesEveryColumnAndNoRows)
{
    // frmEmployeeModuleRight is checked with the others, so the empty condition is covered on a
    // rights table too.
    for (const char *code : {"frmGoods", "frmCustomer", "frmSaleOrder", "frmEmployeeModuleRight"}) {
        SCOPED_TRACE(code);
        const int module = client->ModuleNo(QLatin1StringView(code));
        // "0=1" matches no row, yet the reply keeps the full column list of the table.
        const auto table = client->Table(QLatin1StringView(code), QStringLiteral("0=1"));
        EXPECT_EQ(table->RecordCount(), 0);
        const auto full = client->Table(QLatin1StringView(code));
        EXPECT_EQ(table->FieldNames(), full->FieldNames());
        TPacketVariant packet;
        ASSERT_TRUE(CallInterfaceGetModuleSqlFieldData(client->context, module, 1, QStringLiteral("0=1"), {}, {}, {},
                                                       packet));
        TClientDataSet rows;
        rows.SetData(*packet);
        EXPECT_EQ(rows.RecordCount(), 0);
        // The field-data call adds the joined names to the stored columns, so it has at least as
        // many fields as the main-table load.
        EXPECT_GE(rows.FieldCount(), full->FieldCount()) << "the joined names as well";
    }
}

TEST_F(DataMethodsLoad, TheCombinedCallCarriesMainRowsThenEachSyncModulesRemovedAndChangedRows)
{
    // An order list: its own rows first, then two packets per module of its sync list.
    const TModuleClass &sale = client->Module(QStringLiteral("frmSaleOrder"));
    ASSERT_FALSE(sale.SyncRefModuleNoList.isEmpty());
    QStringList stamps;
    // One epoch stamp per sync module, so every row of each referenced module counts as changed.
    for (int i = 0; i < sale.SyncRefModuleNoList.size(); ++i)
        stamps << QStringLiteral("19700101 00:00:00");
    TPacketVariant reply;
    // The false flag asks for the module's own rows first; the stamps are one comma-joined text in
    // the order of the sync list.
    CallInterfaceGetModuleDataAndRefData(client->context, sale.ModuleNo, false, stamps.join(u','), {}, {}, {}, {},
                                         reply);
    ASSERT_TRUE(reply.has_value());
    std::vector<std::optional<int>> counts = NestedRowCounts(reply);
    // With n sync modules the reply has 1 + 2n packets: e.g. n = 3 gives 7, main rows at 0, then
    // removed/changed pairs at 1-2, 3-4 and 5-6.
    ASSERT_EQ(counts.size(), size_t(1 + 2 * sale.SyncRefModuleNoList.size()));
    EXPECT_EQ(counts[0], std::optional<int>(int(SeedRows(sale.TableName).size())));
    for (int i = 0; i < sale.SyncRefModuleNoList.size(); ++i) {
        const TModuleClass *ref = client->md.Modules.GetModuleByNo(sale.SyncRefModuleNoList[i]);
        SCOPED_TRACE(ref->ModuleCode.toStdString());
        // Odd places hold the removed rows of sync module i and the next even place its changed
        // rows.
        EXPECT_EQ(counts[size_t(1 + 2 * i)], std::optional<int>(0)) << "nothing removed yet";
        const auto table = client->Table(ref->ModuleCode);
        EXPECT_EQ(counts[size_t(2 + 2 * i)], std::optional<int>(table->RecordCount())) << "every row is newer";
    }

    // A base-data list is read from the cache: no rows of its own, the module first.
    const TModuleClass &goods = client->Module(QStringLiteral("frmGoods"));
    // The base-data call takes one stamp for the module itself plus one per sync module; all are
    // set far ahead so nothing is newer.
    QStringList goodsStamps{QStringLiteral("20991231 23:59:59")};
    for (int i = 0; i < goods.SyncRefModuleNoList.size(); ++i)
        goodsStamps << QStringLiteral("20991231 23:59:59");
    CallInterfaceGetModuleDataAndRefData(client->context, goods.ModuleNo, true, goodsStamps.join(u','), {}, {}, {},
                                         {}, reply);
    counts = NestedRowCounts(reply);
    // Each stamp yields a removed and a changed packet, so n sync modules give 2(n+1) packets, all
    // with 0 rows.
    ASSERT_EQ(counts.size(), size_t(2 * goodsStamps.size()));
    for (const std::optional<int> &count : counts)
        EXPECT_EQ(count, std::optional<int>(0)) << "nothing after the stamps";
}

TEST_F(DataMethodsLoad, TheCombinedCallRefusesAStampListThatDoesNotFitTheSyncList)
{
    const TModuleClass &goods = client->Module(QStringLiteral("frmGoods"));
    // The proxy is called directly, so the server's own refusal reaches the test as an
    // EServerError rather than through the wrapper's boxes.
    qint32 version = ClientVersionNo;
    struct Case {
        const char *name;
        QString stamps;
        const char *error;
    } cases[] = {
        {"one stamp too few", QString(), "edit stamps were sent"},
        {"a stamp that is no stamp", QStringLiteral("2024-13-01 00:00:00"), "is not an edit stamp"},
        {"text in a stamp", QStringLiteral("19700101 00:00:00' or 1=1 --"), "is not an edit stamp"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QString stamps = c.stamps;
        // A non-empty first stamp is followed by one valid stamp per sync module, so the count
        // fits and only the bad first stamp can be refused.
        for (int i = 0; i < goods.SyncRefModuleNoList.size() && !stamps.isEmpty(); ++i)
            stamps += QStringLiteral(",19700101 00:00:00");
        try {
            client->Proxy().InterfaceGetModuleDataAndRefData(version, client->context.UserDatabaseCode,
                                                             goods.ModuleNo, true, stamps, {}, {}, {}, {});
            ADD_FAILURE() << "expected a refusal";
        } catch (const EServerError &e) {
            // Each refusal must name its reason: the count case mentions the stamps sent, the
            // others that a text is not an edit stamp.
            EXPECT_TRUE(e.message().contains(QLatin1StringView(c.error))) << e.message().toStdString();
        }
    }
}

TEST_F(DataMethodsLoad, SmallReadsAnswerFromTheDemosTables)
{
    for (const auto &row : SeedRows(QStringLiteral("SystemParameter"))) {
        SCOPED_TRACE(row.value(QStringLiteral("SystemParameterCode")).toStdString());
        // Every seed parameter must come back with its seed value, matched by its code.
        EXPECT_EQ(CallInterfaceGetSystemParameter(client->context, row.value(QStringLiteral("SystemParameterCode"))),
                  row.value(QStringLiteral("SystemParameterValue")));
    }
    // An unknown code answers with an empty text, not an error.
    EXPECT_EQ(CallInterfaceGetSystemParameter(client->context, QStringLiteral("NoSuchParameter")), QString());

    TClientDataSet info;
    CallInterfaceGetUserDatabaseInfo(client->context, info);
    // The account-set settings come as a single row whose flags mirror the seed settings.
    ASSERT_EQ(info.RecordCount(), 1);
    EXPECT_EQ(info.FieldByName(QStringLiteral("ManufacturingEnabled")).AsBoolean(),
              SeedSetting(QStringLiteral("DemoManufacturingEnabled")) == u"1");
    EXPECT_EQ(info.FieldByName(QStringLiteral("UniqueCodeEnabled")).AsBoolean(),
              SeedSetting(QStringLiteral("DemoUniqueCodeEnabled")) == u"1");
    EXPECT_EQ(info.FieldByName(QStringLiteral("UserName")).AsString(), SeedSetting(QStringLiteral("DemoAccountSetUserName")));

    const TModuleClass &sale = client->Module(QStringLiteral("frmSaleOrder"));
    int unaudited = 0;
    for (const auto &row : SeedRows(sale.TableName))
        unaudited += row.value(sale.AuditFlagField) == u"1" ? 0 : 1;
    qint32 version = ClientVersionNo;
    // The server's count for the sale-order module must match the count taken from the seed.
    EXPECT_EQ(client->Proxy().GetUnAuditOrderCount(version, client->context.UserDatabaseCode, sale.ModuleNo), unaudited);
}

// Method 10 on its own, over the wire: the composed select of a detail table with the
// client's where text. The wrapper takes this method when neither a field
// list nor an order-by is given; the hostile texts go to the method itself.
TEST_F(DataMethodsLoad, TheModuleSqlMethodRunsTheComposedSelectWithTheClientsWhere)
{
    const TModuleClass &sale = client->Module(QStringLiteral("frmSaleOrder"));
    const auto seedDetails = SeedRows(sale.DetailTableName);
    ASSERT_FALSE(seedDetails.empty());
    const QString order = seedDetails.front().value(QStringLiteral("OrderNo"));
    // QString::number of the parsed double gives both sides one text form, so "2.00" in the seed
    // and 2 from the reply compare equal.
    QStringList quantities; // the seed's quantities of that order, sorted
    int allRows = 0;
    for (const auto &row : seedDetails) {
        ++allRows;
        if (row.value(QStringLiteral("OrderNo")) == order)
            quantities << QString::number(row.value(sale.QuantityField).toDouble());
    }
    quantities.sort();
    const auto full = client->Table(QStringLiteral("frmSaleOrder"));

    struct Case {
        const char *name;
        QString where;
        int rows;
    } cases[] = {
        {"one order's details", QStringLiteral("b.OrderNo=%1").arg(order), int(quantities.size())},
        {"every detail", QString(), allRows},
        {"the empty condition", QStringLiteral("0=1"), 0},
    };
    QStringList columnsOfAll;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        qint32 version = ClientVersionNo;
        const TRpcPacket reply =
            client->Proxy().InterfaceGetModuleSqlData(version, client->context.UserDatabaseCode, sale.ModuleNo, 2,
                                                      c.where, QString());
        ASSERT_TRUE(reply.has_value());
        TPacketVariant unpacked;
        // The method's reply is compressed; it must be unpacked before it can be read as a
        // dataset.
        DecompressVariantData(reply, unpacked);
        ASSERT_TRUE(unpacked.has_value());
        TClientDataSet rows;
        rows.SetData(*unpacked);
        ASSERT_TRUE(rows.Active());
        EXPECT_EQ(rows.RecordCount(), c.rows);
        // The composed select: stored columns and the joined reference names.
        ASSERT_NE(rows.FindField(sale.QuantityField), nullptr);
        EXPECT_NE(rows.FindField(QStringLiteral("GoodsName")), nullptr);
        // The first case's column list is the reference: the later cases, including "0=1" with no
        // rows, must give the same columns in the same order.
        if (columnsOfAll.isEmpty())
            columnsOfAll = rows.FieldNames();
        else
            EXPECT_EQ(rows.FieldNames(), columnsOfAll) << "the same columns with or without rows";
        // Only the one-order case has its quantities compared; the every-detail case has an empty
        // where and is skipped even if its count matches.
        if (c.rows == int(quantities.size()) && !c.where.isEmpty()) {
            QStringList got;
            for (rows.First(); !rows.Eof(); rows.Next())
                got << QString::number(rows.FieldByName(sale.QuantityField).AsFloat());
            got.sort();
            EXPECT_EQ(got, quantities);
        }
    }

    // Through the client's wrapper (no field list, no order-by: this method).
    TPacketVariant packet;
    // With no field list and no order-by the wrapper takes method 10, so its empty reply must show
    // the same columns as the direct calls.
    ASSERT_TRUE(CallInterfaceGetModuleSqlFieldData(client->context, sale.ModuleNo, 2, QStringLiteral("0=1"), {}, {},
                                                   {}, packet));
    TClientDataSet empty;
    empty.SetData(*packet);
    EXPECT_EQ(empty.RecordCount(), 0);
    EXPECT_EQ(empty.FieldNames(), columnsOfAll);

    // Hostile where texts are refused by the method and change nothing.
    const struct {
        const char *name;
        QString where;
        const char *error;
    } hostile[] = {
        {"a second statement", QStringLiteral("1=1; delete from %1").arg(sale.DetailTableName), "\";\""},
        {"a union", QStringLiteral("1=0 union select * from Employee"), "union"},
        {"a comment", QStringLiteral("1=1 --"), "Comments"},
    };
    for (const auto &h : hostile) {
        SCOPED_TRACE(h.name);
        qint32 version = ClientVersionNo;
        try {
            client->Proxy().InterfaceGetModuleSqlData(version, client->context.UserDatabaseCode, sale.ModuleNo, 2,
                                                      h.where, QString());
            ADD_FAILURE() << "expected a refusal";
        } catch (const EServerError &e) {
            EXPECT_TRUE(e.message().contains(QLatin1StringView(h.error), Qt::CaseInsensitive))
                << e.message().toStdString();
        }
    }
    TPacketVariant refused;
    // The wrapper turns the refusal into a false result and an empty packet and shows one Refused
    // box.
    EXPECT_FALSE(CallInterfaceGetModuleSqlFieldData(client->context, sale.ModuleNo, 2,
                                                    QStringLiteral("1=1; delete from %1").arg(sale.DetailTableName), {},
                                                    {}, {}, refused));
    EXPECT_FALSE(refused);
    ASSERT_EQ(client->ui.Count(TCallBox::Refused), 1);
    // The box is cleared here, or TearDown would fail on it.
    client->ui.boxes.clear();
    qint32 version = ClientVersionNo;
    // A fresh full read of the details still gives every seed row, and the main table its first
    // count, so the refused delete removed nothing.
    const TRpcPacket after = client->Proxy().InterfaceGetModuleSqlData(version, client->context.UserDatabaseCode,
                                                                       sale.ModuleNo, 2, QString(), QString());
    TPacketVariant afterPacket;
    DecompressVariantData(after, afterPacket);
    ASSERT_TRUE(afterPacket.has_value());
    TClientDataSet afterRows;
    afterRows.SetData(*afterPacket);
    EXPECT_EQ(afterRows.RecordCount(), allRows);
    EXPECT_EQ(client->Table(QStringLiteral("frmSaleOrder"))->RecordCount(), full->RecordCount());
}
