// The stand-in's supply-chain exchange: the own side's order identity and partner number, and
// the partner side on a second server made from the partner overlay: the identity check, the
// received order (made, updated by number or by identity, never twice, refused once audited
// there or when it is another partner's), its confirmation, and what a partner's packets may
// not do. Orders are read from the demo as the order screen reads them and sent as the client
// sends them: the header as loaded, the detail rows, each packed.
#include "appserver/appservermethods.h"
#include "appserver/seed/seedset.h"
#include "foundation/packing.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/rpc/partnerlinktext.h"
#include "platform/rpc/rpcerrors.h"
#include "tests/appserver/ordersavetesting.h"
#include "tests/appserver/rawrpcclient.h"
#include "tests/support/appserverprocess.h"
#include "tests/support/sqlitefile.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

using OrderSaveTesting::TOrderEdit;

// Both order numbers are read from the demo on the own server and are then expected back on the
// partner as ForeignOrderNo of the order they produce there.
constexpr qint64 PlanOfS003 = 2406030001;  // audited purchase order of supplier S003: G004, 10 rows of 30 at 55
constexpr qint64 SalesPlanOfC001 = 2406100001; // audited sales order of customer C001: G001 x6, G003 x2
// The partner server is built from the overlay, whose demo account set carries this name; every
// partner call below addresses it, and SetUp asserts the overlay really named it so.
const QString PartnerName = QStringLiteral("partner");
// Purchase modules' orders land on the partner's Customer record held under CustomerCode, and sale
// modules' orders on its Supplier record held under SupplierCode, as the identity cases show.
const QString CustomerCode = QStringLiteral("KH0371"); // the demo as the partner's customer
const QString SupplierCode = QStringLiteral("S015");   // the demo as the partner's supplier
// The keys the partner issued for those two records (the seed keeps their SHA-256 only).
const QString CustomerKey = QStringLiteral("4f1c9a2e7b3d58c06e91a4b7d2c35f80");
// Linked and Confirm choose between the two keys by code or module; the tests never derive a key,
// they only pass these texts through PartnerLinkText.
const QString SupplierKey = QStringLiteral("b83e5d17c0a94f26e1d7538a9c4b06f2");

// The account-set text of a partner call from the demo under a code: with the key the partner
// issued for the record holding that code, none for another code.
QString Linked(const QString &accountSet, const QString &code)
{
    // Only the two codes the partner knows get a key, so a send under any other code carries an
    // empty key; that is why "unknown code" KH9999 is refused with the key message instead of
    // being answered false.
    return PartnerLinkText(accountSet, code == CustomerCode ? CustomerKey : code == SupplierCode ? SupplierKey : QString());
}

QString SourceDir()
{
    // The source tree root comes from the environment; both the overlay folder and the seed folder
    // are found under it.
    return qEnvironmentVariable("TESMORA_SOURCE_DIR");
}

QString PartnerOverlay()
{
    // The overlay's tables replace the seed's tables of the same name, as the SeedOverlay test
    // checks, and the partner server and process are both started with this folder.
    return QDir(SourceDir()).filePath(QStringLiteral("appserver/seed/partner"));
}

// The rows a statement gives, each as its column values.
std::vector<QVariantList> Rows(TSqliteDatabase &db, const QString &sql, const QVariantList &values = {})
{
    // SQLite numbers placeholders from 1, hence the i + 1 when the values are bound in order.
    TSqliteStatement st = db.Prepare(sql);
    for (qsizetype i = 0; i < values.size(); ++i)
        st.Bind(int(i + 1), values[i]);
    std::vector<QVariantList> rows;
    while (st.Step()) {
        QVariantList row;
        for (int c = 0; c < st.ColumnCount(); ++c) {
            if (st.IsNull(c))
                row << QVariant();
            else if (st.Type(c) == TSqliteType::Integer)
                row << QVariant(st.Int64(c));
            else
                row << QVariant(st.Text(c));
        }
        rows.push_back(row);
    }
    return rows;
}

qint64 Count(TSqliteDatabase &db, const QString &sql, const QVariantList &values = {})
{
    const auto rows = Rows(db, sql, values);
    // The first column of the first row, or -1 when the statement yields no row; e.g.
    // PartnerRecord for a code the partner does not hold gives -1 rather than 0.
    return rows.empty() ? -1 : rows[0].value(0).toLongLong();
}

TRpcPacket Packed(const QByteArray &bytes)
{
    // Bytes of a dataset packet are compressed as one variant, the form the client sends over the
    // call, so the partner's unpacking path is exercised as in use.
    return CompressVariantData(TPacketVariant(bytes));
}

// Two independent servers in separate temporary folders: the own one from the plain seed, the
// partner one with the overlay, so each has its own account sets and database files.
class SupplyChainExchange : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ownDir.isValid() && partnerDir.isValid());
        TAppServerConfig ownConfig;
        ownConfig.dataFolder = ownDir.path();
        own = std::make_unique<TAppServerMethods>(ownConfig);
        TAppServerConfig partnerConfig;
        partnerConfig.dataFolder = partnerDir.path();
        // Only the partner gets the overlay; the seed alone names its demo account set "demo",
        // which the SeedOverlay test confirms.
        partnerConfig.seedOverlayFolder = PartnerOverlay();
        partner = std::make_unique<TAppServerMethods>(partnerConfig);
        // The lookups below dereference FindByName's result, so they rely on both names existing
        // on their servers.
        ASSERT_EQ(partner->DemoAccountSetName(), PartnerName);
        ownCode = own->Registry().FindByName(own->DemoAccountSetName())->code;
        partnerCode = partner->Registry().FindByName(PartnerName)->code;
    }

    // Module numbers come from the own server's metadata and are also passed to the partner's
    // calls; a missing module code fails the test and yields 0.
    qint32 no(const char *moduleCode) const
    {
        const TModuleClass *m = own->Model().Metadata().Modules.GetModuleByCode(QLatin1StringView(moduleCode));
        EXPECT_NE(m, nullptr) << moduleCode;
        return m ? m->ModuleNo : 0;
    }
    TSqliteDatabase &ownDb() { return own->Store().Database(ownCode); }
    TSqliteDatabase &partnerDb() { return partner->Store().Database(partnerCode); }

    // The partner's number of its record of the demo under a code.
    qint64 PartnerRecord(const char *table, const QString &code)
    {
        const QString t = QString::fromLatin1(table);
        return Count(partnerDb(), QStringLiteral("select %1No from %1 where %1Code = ?").arg(t), {code});
    }

    // Reads an order of the demo as the order screen does.
    void Load(TOrderEdit &edit, const char *module, qint64 orderNo)
    {
        // The order edit is filled from the own server's demo account set; it keeps the header as
        // loaded and a detail dataset that tests may change before sending.
        edit.Load(*own, ownCode, no(module), orderNo);
    }

    // By default the demo sends under its customer code to the partner's account set. number is in
    // and out: 0 asks for a new order or the one found by guid, a known number updates that order,
    // and the partner writes the order's number back.
    bool Send(TOrderEdit &edit, qint64 &number, const QString &guid, qint32 productType = 0,
              const QString &accountSet = PartnerName, const QString &code = CustomerCode)
    {
        // Leaving edit mode posts any pending change, so the detail packet holds every edit; the
        // header is sent as loaded, not from the master dataset.
        edit.master.CheckBrowseMode();
        edit.detail.CheckBrowseMode();
        qint32 version = 653;
        return partner->InterfaceSupplyChain_SaveToForeignOrder(version, Linked(accountSet, code), code, edit.moduleNo,
                                                                Packed(edit.masterLoaded), Packed(edit.detail.Data()),
                                                                number, guid, productType);
    }

    // Asks the partner unless another server is given; the identity test passes the own server to
    // see it refuse an account set it lacks.
    bool Check(const QString &accountSet, const char *module, const QString &code, TAppServerMethods *on = nullptr)
    {
        qint32 version = 653;
        return (on ? on : partner.get())
            ->InterfaceCheck_MyCodeInForeignSystem(version, Linked(accountSet, code), code, no(module));
    }

    // With the key of the record that receives the module's orders: the customer record for
    // the purchase modules, the supplier record for the sale modules.
    bool Confirm(const QString &accountSet, const char *module, qint64 orderNo)
    {
        // The prefix picks the key: modules whose code starts with frmSale carry the supplier
        // record's key, every other module the customer record's.
        const bool sale = QLatin1StringView(module).startsWith(QLatin1StringView("frmSale"));
        return ConfirmWith(PartnerLinkText(accountSet, sale ? SupplierKey : CustomerKey), module, orderNo);
    }
    // The link text goes as given, so key cases can send none, a wrong key or another record's
    // key.
    bool ConfirmWith(const QString &linkText, const char *module, qint64 orderNo)
    {
        qint32 version = 653;
        return partner->InterfaceSupplyChain_SaveToForeignOrder_Confirm(version, linkText, no(module), orderNo);
    }

    // Counts every row of a table on the partner's account set; the name is spliced into the
    // statement, so only the fixed table names of these tests are passed.
    qint64 PartnerOrders(const char *table)
    {
        return Count(partnerDb(), QStringLiteral("select count(*) from %1").arg(QLatin1StringView(table)));
    }

    // Members are destroyed in reverse order, so both servers go before their folders are removed.
    QTemporaryDir ownDir, partnerDir;
    std::unique_ptr<TAppServerMethods> own, partner;
    qint64 ownCode = 0, partnerCode = 0;
};

// The identity check answers for the record whose key the call carries, under that record's
// code only. A call whose key no record of the partner module holds is refused before anything
// else is looked up, so a caller without a key cannot tell which codes or account sets exist.
TEST_F(SupplyChainExchange, TheIdentityCheckKnowsTheSenderOnlyUnderItsCodeInTheCounterpartsPartnerModule)
{
    // Refused stands for a thrown EServerError, Known and NotKnown for the call answering true or
    // false.
    enum TAnswer { Known, NotKnown, Refused };
    const QString customerLink = PartnerLinkText(PartnerName, CustomerKey);
    struct TCase {
        const char *why;
        QString link;
        const char *module;
        QString code;
        TAnswer answer;
    } cases[] = {
        {"a purchase order lands among customer orders", customerLink, "frmPurchaseOrder", CustomerCode, Known},
        {"the plan order as well", customerLink, "frmPurchasePlanOrder", CustomerCode, Known},
        {"a material purchase order as well", customerLink, "frmPurchaseMaterialPlanOrder", CustomerCode, Known},
        {"a sales order lands among supplier orders", PartnerLinkText(PartnerName, SupplierKey), "frmSalePlanOrder",
         SupplierCode, Known},
        {"the account-set name is not case-sensitive", PartnerLinkText(QStringLiteral("Partner"), CustomerKey),
         "frmPurchaseOrder", CustomerCode, Known},
        {"the key holder's code with blanks around it", customerLink, "frmPurchaseOrder",
         QStringLiteral(" %1 ").arg(CustomerCode), Known},
        {"another record's code (C001)", customerLink, "frmPurchaseOrder", QStringLiteral("C001"), NotKnown},
        {"a code no record holds, with the key", customerLink, "frmPurchaseOrder", QStringLiteral("KH9999"),
         NotKnown},
        {"an empty code, with the key", customerLink, "frmPurchaseOrder", QString(), NotKnown},
        {"a code that tries to be a condition", customerLink, "frmPurchaseOrder", QStringLiteral("x' or '1'='1"),
         NotKnown},
        {"a customer's key for a sales order", customerLink, "frmSalePlanOrder", CustomerCode, Refused},
        {"a supplier's key for a purchase order", PartnerLinkText(PartnerName, SupplierKey), "frmPurchaseOrder",
         SupplierCode, Refused},
        {"an existing code without a key", PartnerName, "frmPurchaseOrder", CustomerCode, Refused},
        {"a code no record holds, without a key", PartnerName, "frmPurchaseOrder", QStringLiteral("KH9999"), Refused},
        {"an account set this server does not have", PartnerLinkText(QStringLiteral("nobody"), CustomerKey),
         "frmPurchaseOrder", CustomerCode, Refused},
        {"a module without counterpart", customerLink, "frmPurchaseOrderInvoice", CustomerCode, NotKnown},
        {"a retail sale has none either", customerLink, "frmRetailOrder", CustomerCode, NotKnown},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.why);
        qint32 version = 653;
        // A call that returns is scored Known or NotKnown; a throw must be an expected refusal and
        // its message must name the key, and any other exception type escapes the loop and fails
        // the test.
        try {
            const bool known = partner->InterfaceCheck_MyCodeInForeignSystem(version, c.link, c.code, no(c.module));
            EXPECT_EQ(known ? Known : NotKnown, c.answer);
        } catch (const EServerError &e) {
            EXPECT_EQ(c.answer, Refused) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QStringLiteral("needs the key it issued for this link")));
        }
    }
    // The demo's own server has no account set of that name: refused alike.
    EXPECT_THROW(Check(PartnerName, "frmPurchaseOrder", CustomerCode, own.get()), EServerError);
}

TEST_F(SupplyChainExchange, AFirstSendMakesTheCounterpartOrderWithTheSendersValuesAndNoneOfItsKeys)
{
    TOrderEdit edit;
    // The audited plan order of supplier S003 has 10 detail rows, all of G004.
    Load(edit, "frmPurchasePlanOrder", PlanOfS003);
    ASSERT_EQ(edit.detail.RecordCount(), 10);
    qint64 number = 0;
    // Number 0 with a new identity asks for a new order; the partner writes the number it made
    // back into number.
    ASSERT_TRUE(Send(edit, number, QStringLiteral("{GUID-1}")));
    ASSERT_GT(number, 0);

    // The partner's record of the demo, which the received header must name as its CustomerNo.
    const qint64 demo = PartnerRecord("Customer", CustomerCode);
    ASSERT_GT(demo, 0);
    const auto header = Rows(partnerDb(),
                             QStringLiteral("select CustomerNo, ForeignOrderNo, ForeignAuditFlag, UserDatabaseName,"
                                            " AuditFlag, OrderDate, DepartmentNo, EmployeeNo, SumQuantity"
                                            " from CustomerPurchasePlanOrder where OrderNo = ?"),
                             {number});
    // The header keeps the sender's order number and audit flag as ForeignOrderNo and
    // ForeignAuditFlag, takes UserDatabaseName from the partner's Customer record, starts
    // unaudited, and leaves department and employee at 0; SumQuantity is 10 rows × 30 = 300.
    ASSERT_EQ(header.size(), 1u);
    EXPECT_EQ(header[0][0].toLongLong(), demo);
    EXPECT_EQ(header[0][1].toLongLong(), PlanOfS003);
    EXPECT_EQ(header[0][2].toLongLong(), 1) << "the order was sent audited";
    EXPECT_EQ(header[0][3].toString(), QStringLiteral("demo")) << "from the partner's record of the sender";
    EXPECT_EQ(header[0][4].toLongLong(), 0) << "unaudited here";
    EXPECT_EQ(header[0][5].toString(), QStringLiteral("2024-06-03"));
    EXPECT_EQ(header[0][6].toLongLong(), 0);
    EXPECT_EQ(header[0][7].toLongLong(), 0);
    EXPECT_EQ(header[0][8].toDouble(), 300.0);

    const auto rows = Rows(partnerDb(),
                           QStringLiteral("select SerialNo, GoodsNo, ColorNo, SizeNo, ForeignGoodsCode, ForeignGoodsName,"
                                          " ForeignColorName, ForeignSizeName, Quantity, Price, Amount"
                                          " from CustomerPurchasePlanOrderDetail where OrderNo = ? order by SerialNo"),
                           {number});
    // Goods, colour and size numbers stay 0, since the sender's numbers mean nothing on the
    // partner; the rows keep the sender's code and names instead.
    ASSERT_EQ(rows.size(), 10u);
    const QStringList sizes{QStringLiteral("S"), QStringLiteral("M"), QStringLiteral("L"), QStringLiteral("XL"),
                            QStringLiteral("XXL")};
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        const QVariantList &r = rows[i];
        EXPECT_EQ(r[0].toLongLong(), qint64(i + 1));
        EXPECT_EQ(r[1].toLongLong(), 0) << "goods";
        EXPECT_EQ(r[2].toLongLong(), 0) << "colour";
        EXPECT_EQ(r[3].toLongLong(), 0) << "size";
        EXPECT_EQ(r[4].toString(), QStringLiteral("G004"));
        EXPECT_EQ(r[5].toString(), QStringLiteral("商务免烫衬衫"));
        // Rows 0 to 4 carry the first colour and rows 5 to 9 the second, each in sizes S to XXL by
        // i % 5; e.g. index 7 is the second colour in size L, and each amount is 30 × 55 = 1650.
        EXPECT_EQ(r[6].toString(), i < 5 ? QStringLiteral("白色") : QStringLiteral("浅蓝"));
        EXPECT_EQ(r[7].toString(), sizes.value(qsizetype(i % 5)));
        EXPECT_EQ(r[8].toDouble(), 30.0);
        EXPECT_EQ(r[9].toDouble(), 55.0);
        EXPECT_EQ(r[10].toDouble(), 1650.0);
    }
}

// A received row's discount rate is percent off and its price percentage the part of the
// price paid, adding up to 100: the sent percentage decides (the sender's amount comes from
// it), so a row stored with rate 100 beside percentage 100 at the full price arrives as 0 and
// 100, and the amount is taken as sent.
TEST_F(SupplyChainExchange, AReceivedRowsDiscountRateIsTheComplementOfItsPricePercentage)
{
    // The header goes as loaded; only the edited detail rows carry the cases.
    TOrderEdit edit;
    Load(edit, "frmPurchasePlanOrder", PlanOfS003);
    ASSERT_EQ(edit.detail.RecordCount(), 10);
    // Each row: 30 pieces at 55, full price 1650.
    struct Case {
        const char *what;
        QVariant rate, percentage; // sent; an invalid variant sends NULL
        const char *amount;        // sent and kept
        // In every case the stored rate is 100 minus the stored percentage: a missing percentage
        // counts as 100 and one above 100 is held at 100, whatever rate was sent; e.g. 87.5 gives
        // 12.5.
        const char *storedRate, *storedPercentage;
    } cases[] = {
        {"as the demo stores it", 0, 100, "1650", "0", "100"},
        {"rate 100 beside percentage 100 at the full price", 100, 100, "1650", "0", "100"},
        {"10 % off: 1650 × 0.9", 10, 90, "1485", "10", "90"},
        {"a rate without its percentage is no discount of the amount", 5, QVariant(), "1650", "0", "100"},
        {"neither", QVariant(), QVariant(), "1650", "0", "100"},
        {"a percentage above 100 is kept at 100", 0, 120, "1650", "0", "100"},
        {"12.5 % off: 1650 × 0.875", QVariant(), QStringLiteral("87.5"), "1443.75", "12.5", "87.5"},
    };
    // One case per detail row from the first, so case i lands on SerialNo i + 1; the three rows
    // left over keep the demo's values and are not checked.
    edit.detail.First();
    for (const Case &c : cases) {
        edit.detail.Edit();
        // Values are written as text so 87.5 and 120 pass through the field's own conversion; an
        // invalid variant clears the field, so the packet carries NULL.
        const auto set = [&](const char16_t *name, const QVariant &v) {
            TField &f = edit.detail.FieldByName(name);
            if (v.isValid())
                f.SetAsString(v.toString());
            else
                f.Clear();
        };
        set(u"DiscountRate", c.rate);
        set(u"PricePercentage", c.percentage);
        set(u"Amount", QString::fromLatin1(c.amount));
        // Posting before moving on keeps each row's change in the detail data that Send packs.
        edit.detail.Post();
        edit.detail.Next();
    }
    qint64 number = 0;
    ASSERT_TRUE(Send(edit, number, QStringLiteral("{discounts}")));
    const auto rows = Rows(partnerDb(),
                           QStringLiteral("select DiscountRate, PricePercentage, Amount from"
                                          " CustomerPurchasePlanOrderDetail where OrderNo = ? order by SerialNo"),
                           {number});
    ASSERT_EQ(rows.size(), 10u);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        // Text from Rows is turned into TCurrency so it compares in the same text form as the
        // expected strings, e.g. 1650 × 0.875 as 1443.75.
        EXPECT_EQ(TCurrency::fromDouble(rows[i][0].toDouble()).toString(), QLatin1String(cases[i].storedRate));
        EXPECT_EQ(TCurrency::fromDouble(rows[i][1].toDouble()).toString(),
                  QLatin1String(cases[i].storedPercentage));
        EXPECT_EQ(TCurrency::fromDouble(rows[i][2].toDouble()).toString(), QLatin1String(cases[i].amount));
    }
}

// UserDatabaseName is read from the partner's Customer record at each send, not kept from an
// earlier send.
TEST_F(SupplyChainExchange, AReceivedOrderTakesTheSendersAccountSetNameOnlyFromAPartnerRecordThatHoldsOne)
{
    TOrderEdit edit;
    Load(edit, "frmPurchasePlanOrder", PlanOfS003);
    // With the record's name cleared, the received header's name must be NULL as well.
    partnerDb().Run(QStringLiteral("update Customer set UserDatabaseName = null where CustomerCode = ?"),
                    {CustomerCode});
    qint64 number = 0;
    ASSERT_TRUE(Send(edit, number, QStringLiteral("{nameless}")));
    const QString name = QStringLiteral("select UserDatabaseName from CustomerPurchasePlanOrder where OrderNo = ?");
    EXPECT_TRUE(Rows(partnerDb(), name, {number})[0][0].isNull());

    partnerDb().Run(QStringLiteral("update Customer set UserDatabaseName = 'jincheng' where CustomerCode = ?"),
                    {CustomerCode});
    // number still holds the order made by the first send, so this send updates that order and
    // takes the record's new name.
    ASSERT_TRUE(Send(edit, number, QString()));
    EXPECT_EQ(Rows(partnerDb(), name, {number})[0][0].toString(), QStringLiteral("jincheng"));
}

TEST_F(SupplyChainExchange, RepeatedSendsUpdateTheOneOrderTheNumberOrTheIdentityNames)
{
    TOrderEdit edit;
    Load(edit, "frmPurchasePlanOrder", PlanOfS003);
    // Repeated sends with this identity and number 0 must keep finding the one order it made.
    const QString guid = QStringLiteral("{6F1C0D52-0B7A-4D8E-9A55-1E2B3C4D5E6F}");
    qint64 first = 0;
    ASSERT_TRUE(Send(edit, first, guid));

    // The reply was lost: the sender stored nothing and sends the same identity again, with a
    // changed first row.
    edit.detail.First();
    edit.detail.Edit();
    // Quantity 12 on the first row lets the second send be seen to update the order rather than be
    // ignored.
    edit.detail.FieldByName(u"Quantity").SetAsCurrency(TCurrency::fromInt(12));
    edit.detail.Post();
    qint64 again = 0;
    ASSERT_TRUE(Send(edit, again, guid));
    // The same identity with number 0 finds the order made before: the number comes back as the
    // first one and the partner still holds one order.
    EXPECT_EQ(again, first);
    EXPECT_EQ(PartnerOrders("CustomerPurchasePlanOrder"), 1);
    // Count reads the first column, here the first row's quantity, as a number.
    EXPECT_EQ(Count(partnerDb(),
                    QStringLiteral("select Quantity from CustomerPurchasePlanOrderDetail where OrderNo = ? and SerialNo = 1"),
                    {first}),
              12);

    // Later sends carry the number and no identity; rows the sender dropped are gone here too.
    edit.detail.Last();
    // Deleting the last two rows leaves 8 of 10, and the partner's order must drop its two
    // matching rows.
    edit.detail.Delete();
    edit.detail.Last();
    edit.detail.Delete();
    qint64 byNumber = first;
    ASSERT_TRUE(Send(edit, byNumber, QString()));
    EXPECT_EQ(byNumber, first);
    EXPECT_EQ(PartnerOrders("CustomerPurchasePlanOrder"), 1);
    EXPECT_EQ(Count(partnerDb(), QStringLiteral("select count(*) from CustomerPurchasePlanOrderDetail where OrderNo = ?"),
                    {first}),
              8);

    // Another identity is another order.
    qint64 other = 0;
    // A different identity with number 0 makes a second order even though the rows are the same.
    ASSERT_TRUE(Send(edit, other, QStringLiteral("{another}")));
    EXPECT_NE(other, first);
    EXPECT_EQ(PartnerOrders("CustomerPurchasePlanOrder"), 2);
}

TEST_F(SupplyChainExchange, AnOrderAuditedThereOrAnotherPartnersOrderIsNotChanged)
{
    TOrderEdit edit;
    Load(edit, "frmPurchasePlanOrder", PlanOfS003);
    const QString guid = QStringLiteral("{audited}");
    qint64 number = 0;
    ASSERT_TRUE(Send(edit, number, guid));
    // Quantity 99 on the first row is what a taken send would write; every check below expects the
    // partner's row to keep 30.
    edit.detail.First();
    edit.detail.Edit();
    edit.detail.FieldByName(u"Quantity").SetAsCurrency(TCurrency::fromInt(99));
    edit.detail.Post();
    const QString firstQuantity =
        QStringLiteral("select Quantity from CustomerPurchasePlanOrderDetail where OrderNo = ? and SerialNo = 1");

    // Once the received order is audited on the partner, sends by number and by identity both
    // answer false, and the identity makes no second order.
    partnerDb().Run(QStringLiteral("update CustomerPurchasePlanOrder set AuditFlag = 1 where OrderNo = ?"), {number});
    qint64 byNumber = number;
    EXPECT_FALSE(Send(edit, byNumber, QString()));
    qint64 byGuid = 0;
    EXPECT_FALSE(Send(edit, byGuid, guid));
    EXPECT_EQ(Count(partnerDb(), firstQuantity, {number}), 30);
    EXPECT_EQ(PartnerOrders("CustomerPurchasePlanOrder"), 1) << "no second order for the identity either";

    // Unaudited again but moved to customer number 1, the message names C001; the demo's key and
    // code do not reach another customer's order.
    partnerDb().Run(
        QStringLiteral("update CustomerPurchasePlanOrder set AuditFlag = 0, CustomerNo = 1 where OrderNo = ?"),
        {number});
    byNumber = number;
    EXPECT_FALSE(Send(edit, byNumber, QString())) << "customer C001's order";
    EXPECT_EQ(Count(partnerDb(), firstQuantity, {number}), 30);

    // A number that names no order answers false rather than making one, so the count stays at 1.
    qint64 missing = number + 1;
    EXPECT_FALSE(Send(edit, missing, QString())) << "a number that names no order";
    EXPECT_EQ(PartnerOrders("CustomerPurchasePlanOrder"), 1);
}

TEST_F(SupplyChainExchange, AConfirmationIsRecordedForAnOrderReceivedFromThatModule)
{
    TOrderEdit edit;
    Load(edit, "frmPurchasePlanOrder", PlanOfS003);
    qint64 number = 0;
    ASSERT_TRUE(Send(edit, number, QStringLiteral("{confirm}")));
    // A receipt row exists from the send, with ConfirmCount 0 until a confirmation is taken.
    const QString confirmations =
        QStringLiteral("select ConfirmCount from ServerSupplyChainReceipt where OrderNo = ?");
    EXPECT_EQ(Count(partnerDb(), confirmations, {number}), 0);

    // None of these counts: the order came from the plan module, not the purchase order module;
    // number + 1 names no received order; an unknown account set throws; a module without
    // counterpart answers false.
    EXPECT_FALSE(Confirm(PartnerName, "frmPurchaseOrder", number)) << "received from the plan module";
    EXPECT_FALSE(Confirm(PartnerName, "frmPurchasePlanOrder", number + 1));
    EXPECT_THROW(Confirm(QStringLiteral("nobody"), "frmPurchasePlanOrder", number), EServerError);
    EXPECT_FALSE(Confirm(PartnerName, "frmRetailOrder", number));
    EXPECT_EQ(Count(partnerDb(), confirmations, {number}), 0);

    // The module the order was received from counts once, raising ConfirmCount from 0 to 1.
    EXPECT_TRUE(Confirm(PartnerName, "frmPurchasePlanOrder", number));
    EXPECT_EQ(Count(partnerDb(), confirmations, {number}), 1);
}

// Each of the three partner calls, from the demo under its customer code KH0371 (its
// confirmation for an order received that way): without a key, with a wrong one, with the key
// of the other link (the one issued for the partner's supplier record S015) and with the key
// given in another letter case, the partner refuses, naming the key; with the key it issued
// for that record, it answers.
TEST_F(SupplyChainExchange, PartnerCallsNeedTheKeyThePartnerIssuedForThatLink)
{
    TOrderEdit edit;
    Load(edit, "frmPurchasePlanOrder", PlanOfS003);
    qint64 received = 0;
    // The order every confirmation case below targets; only the keyed case should count on it.
    ASSERT_TRUE(Send(edit, received, QStringLiteral("{keyed}")));
    ASSERT_GT(received, 0);
    const qint32 module = no("frmPurchasePlanOrder");
    // The key must match exactly: capitals and a trailing blank are refused, unlike the
    // account-set name and the code, which the identity test shows taken in another case or with
    // blanks.
    const struct {
        const char *why;
        QString text;
        bool taken;
    } cases[] = {
        {"no key", PartnerName, false},
        {"an empty key after the name", PartnerName + u'\n', false},
        {"a wrong key", PartnerLinkText(PartnerName, QStringLiteral("00000000000000000000000000000000")), false},
        {"the other link's key", PartnerLinkText(PartnerName, SupplierKey), false},
        {"the key in capitals", PartnerLinkText(PartnerName, CustomerKey.toUpper()), false},
        {"the key with a blank", PartnerLinkText(PartnerName, CustomerKey + u' '), false},
        {"the key issued for the customer record", PartnerLinkText(PartnerName, CustomerKey), true},
    };
    const QString orders = QStringLiteral("select count(*) from CustomerPurchasePlanOrder");
    // Orders on the partner before the loop; each case also sends, so the count shows which sends
    // were taken.
    const qint64 before = Count(partnerDb(), orders);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        qint32 version = 653;
        // A case meant to be refused must throw the key message; returning anything, true or
        // false, fails it, so a refusal cannot pass as a plain false answer.
        const auto expect = [&](const std::function<bool()> &call) {
            if (c.taken) {
                EXPECT_TRUE(call());
                return;
            }
            try {
                call();
                ADD_FAILURE() << "answered";
            } catch (const EServerError &e) {
                EXPECT_TRUE(e.message().contains(QStringLiteral("needs the key it issued for this link")))
                    << e.message().toStdString();
            }
        };
        expect([&] { return partner->InterfaceCheck_MyCodeInForeignSystem(version, c.text, CustomerCode, module); });
        expect([&] {
            // Each send carries an identity built from the case text, so the keyed send makes a
            // new order instead of matching the one received before the loop.
            edit.master.CheckBrowseMode();
            qint64 number = 0;
            return partner->InterfaceSupplyChain_SaveToForeignOrder(version, c.text, CustomerCode, module,
                                                                    Packed(edit.masterLoaded),
                                                                    Packed(edit.detail.Data()), number,
                                                                    QStringLiteral("{keyed %1}").arg(c.why), 0);
        });
        // Confirms the order received before the loop; only the keyed case counts, leaving
        // ConfirmCount at 1.
        expect([&] { return ConfirmWith(c.text, "frmPurchasePlanOrder", received); });
    }
    // Only the keyed send made an order.
    EXPECT_EQ(Count(partnerDb(), orders), before + 1);
    EXPECT_EQ(Count(partnerDb(), QStringLiteral("select ConfirmCount from ServerSupplyChainReceipt where OrderNo = ?"),
                    {received}),
              1);
}

// A key issued anew replaces the record's key: the old one is refused from then on, the new
// one answers; only a record of a module that keeps partners' servers gets one.
TEST_F(SupplyChainExchange, AnIssuedKeyReplacesTheRecordsKeyAndIsKeptOnlyAsItsHash)
{
    qint32 version = 653;
    // The partner's customer module, whose records keep partners' servers and so may be given a
    // key.
    const qint32 customers = partner->Model().Metadata().Modules.GetModuleByCode(QStringLiteral("frmCustomer"))->ModuleNo;
    const qint64 demo = PartnerRecord("Customer", CustomerCode);
    // Issuing for the demo's Customer record returns the new key as text, 32 characters long and
    // different from the seed's key.
    const QString issued = partner->InterfaceIssuePartnerKey(version, partnerCode, customers, demo);
    EXPECT_EQ(issued.size(), 32);
    EXPECT_NE(issued, CustomerKey);
    // The record's seed key no longer works once a new one is issued for it.
    EXPECT_THROW(Check(PartnerName, "frmPurchaseOrder", CustomerCode), EServerError) << "the seed's key is gone";
    EXPECT_TRUE(partner->InterfaceCheck_MyCodeInForeignSystem(version, PartnerLinkText(PartnerName, issued),
                                                             CustomerCode, no("frmPurchaseOrder")));
    // The account set keeps the key's SHA-256, not the key.
    const auto stored = Rows(partnerDb(), QStringLiteral("select KeyHash from ServerPartnerKey where PartnerNo = ? and"
                                                         " PartnerModuleNo = ?"),
                             {demo, customers});
    ASSERT_EQ(stored.size(), 1u);
    // The stored value is the SHA-256 of the key's UTF-8 bytes in lowercase hex, the form
    // QByteArray::toHex gives.
    EXPECT_EQ(stored[0].value(0).toString(),
              QString::fromLatin1(QCryptographicHash::hash(issued.toUtf8(), QCryptographicHash::Sha256).toHex()));
    // No stored hash contains the key text itself.
    EXPECT_EQ(Count(partnerDb(), QStringLiteral("select count(*) from ServerPartnerKey where KeyHash like ?"),
                    {QStringLiteral("%") + issued + QStringLiteral("%")}),
              0);
    // Two issues give two keys.
    EXPECT_NE(partner->InterfaceIssuePartnerKey(version, partnerCode, customers, demo), issued);
    // A record number that names no customer is refused, and so is a module such as colours, whose
    // records keep no partners' servers.
    EXPECT_THROW(partner->InterfaceIssuePartnerKey(version, partnerCode, customers, 999999), EServerError);
    const qint32 colours = partner->Model().Metadata().Modules.GetModuleByCode(QStringLiteral("frmColor"))->ModuleNo;
    EXPECT_THROW(partner->InterfaceIssuePartnerKey(version, partnerCode, colours, 1), EServerError);
}

TEST_F(SupplyChainExchange, RefusedSendsAndBadPacketsWriteNothing)
{
    TOrderEdit edit;
    Load(edit, "frmPurchasePlanOrder", PlanOfS003);
    struct TRefusal {
        const char *why;
        QString accountSet, code, guid;
        bool refused; // answered with the key's refusal rather than false
    } refusals[] = {
        {"unknown account set", QStringLiteral("nobody"), CustomerCode, QStringLiteral("{g}"), true},
        {"unknown code", PartnerName, QStringLiteral("KH9999"), QStringLiteral("{g}"), true},
        {"a supplier's code for a purchase order", PartnerName, SupplierCode, QStringLiteral("{g}"), true},
        {"neither number nor identity", PartnerName, CustomerCode, QString(), false},
        {"an identity longer than any", PartnerName, CustomerCode, QString(65, u'x'), false},
    };
    // The three refused cases throw because Linked gives an unknown code no key and the supplier
    // code the supplier key, which purchase modules refuse; the last two carry a valid key and
    // answer false. Either way the out number stays 0.
    for (const TRefusal &r : refusals) {
        SCOPED_TRACE(r.why);
        qint64 number = 0;
        if (r.refused)
            EXPECT_THROW(Send(edit, number, r.guid, 0, r.accountSet, r.code), EServerError);
        else
            EXPECT_FALSE(Send(edit, number, r.guid, 0, r.accountSet, r.code));
        EXPECT_EQ(number, 0);
    }
    {
        SCOPED_TRACE("a module without counterpart");
        TOrderEdit invoice;
        // An invoice screen loaded with order 0 has no counterpart module, so the send answers
        // false rather than throwing.
        invoice.Load(*own, ownCode, no("frmPurchaseOrderInvoice"), 0);
        qint64 number = 0;
        EXPECT_FALSE(Send(invoice, number, QStringLiteral("{g}")));
    }

    const qint32 module = no("frmPurchasePlanOrder");
    // Sends with a valid key and identity, so each bad packet below is refused for the packet
    // alone; each must throw, and none may leave a header or detail row behind.
    const auto send = [&](const TRpcPacket &master, const TRpcPacket &detail) {
        qint32 version = 653;
        qint64 number = 0;
        return partner->InterfaceSupplyChain_SaveToForeignOrder(version, Linked(PartnerName, CustomerCode),
                                                                CustomerCode, module, master, detail, number,
                                                                QStringLiteral("{bad}"), 0);
    };
    const TRpcPacket master = Packed(edit.masterLoaded);
    // The detail as loaded, not the current detail dataset that Send packs.
    const TRpcPacket detail = Packed(edit.detailLoaded);
    // A writable copy of the loaded header given a second row, so the master packet holds two
    // orders.
    TClientDataSet twoHeaders;
    twoHeaders.SetData(edit.masterLoaded);
    OrderSaveTesting::Writable(twoHeaders);
    twoHeaders.Append();
    twoHeaders.FieldByName(u"OrderNo").SetAsLargeInt(PlanOfS003 + 1);
    twoHeaders.Post();
    // The first detail row gets a goods code of 256 characters, longer than its column takes.
    TClientDataSet longCode;
    longCode.SetData(edit.detailLoaded);
    OrderSaveTesting::Writable(longCode);
    longCode.First();
    longCode.Edit();
    longCode.FieldByName(u"GoodsCode").SetAsString(QString(256, u'G'));
    longCode.Post();
    // Plain text wrapped as packet bytes, which no dataset reader can take.
    QByteArray forged = PackBytes(QByteArrayLiteral("not a packet at all"));
    // The compressed header cut to half its length, so unpacking runs out of data.
    QByteArray broken = *master;
    broken.truncate(broken.size() / 2);
    const std::pair<const char *, std::function<bool()>> bad[] = {
        {"no header", [&] { return send(std::nullopt, detail); }},
        {"no detail", [&] { return send(master, std::nullopt); }},
        {"a header that is no packet", [&] { return send(TRpcPacket(forged), detail); }},
        {"a packet cut short", [&] { return send(TRpcPacket(broken), detail); }},
        {"two header rows", [&] { return send(Packed(twoHeaders.Data()), detail); }},
        {"a code longer than its column", [&] { return send(master, Packed(longCode.Data())); }},
        {"a packet larger than any order", [&] {
             // 9 × 1024 × 1024 = 9437184 bytes of one repeated byte, larger than any order this
             // test sends.
             return send(TRpcPacket(QByteArray(9 * 1024 * 1024, 'x')), detail);
         }},
    };
    for (const auto &[why, call] : bad) {
        SCOPED_TRACE(why);
        EXPECT_THROW(call(), EServerError);
    }
    // Neither the refusals nor the bad packets may leave a header or a detail row behind.
    EXPECT_EQ(PartnerOrders("CustomerPurchasePlanOrder"), 0);
    EXPECT_EQ(PartnerOrders("CustomerPurchasePlanOrderDetail"), 0);
}

TEST_F(SupplyChainExchange, AGoodsSalesOrderSentWithoutProductTypeLandsAmongGoodsOrders)
{
    TOrderEdit edit;
    Load(edit, "frmSalePlanOrder", SalesPlanOfC001);
    ASSERT_GT(edit.detail.RecordCount(), 0);
    qint64 number = 0;
    // The sale module with the supplier code carries the supplier record's key through Linked;
    // product type 0 sends the order among goods orders.
    ASSERT_TRUE(Send(edit, number, QStringLiteral("{sale}"), 0, PartnerName, SupplierCode));
    // The material plan table stays empty, so product type 0 did not route the order there.
    EXPECT_EQ(PartnerOrders("SupplierSaleMaterialPlanOrder"), 0);
    const auto header =
        Rows(partnerDb(), QStringLiteral("select SupplierNo, ForeignOrderNo from SupplierSalePlanOrder where OrderNo = ?"),
             {number});
    ASSERT_EQ(header.size(), 1u);
    // The header names the partner's Supplier record of the demo and keeps the sender's number.
    EXPECT_EQ(header[0][0].toLongLong(), PartnerRecord("Supplier", SupplierCode));
    EXPECT_EQ(header[0][1].toLongLong(), SalesPlanOfC001);
    // Six rows of G001, rows 7 and 8 of G003; none of them with a goods number of the partner.
    const QString rows = QStringLiteral("select count(*) from SupplierSalePlanOrderDetail where OrderNo = ?"
                                        " and ForeignGoodsCode = ? and GoodsNo = 0");
    EXPECT_EQ(Count(partnerDb(), rows, {number, QStringLiteral("G001")}), 6);
    EXPECT_EQ(Count(partnerDb(), rows, {number, QStringLiteral("G003")}), 2);
    // Confirm picks the supplier key because the module code starts with frmSale.
    EXPECT_TRUE(Confirm(PartnerName, "frmSalePlanOrder", number));
}

TEST_F(SupplyChainExchange, TheOwnServerMakesAnOrdersIdentityOnceAndKeepsIt)
{
    qint32 version = 653;
    const qint32 module = no("frmPurchasePlanOrder");
    const QString read = QStringLiteral("select GUID from PurchasePlanOrder where OrderNo = ?");
    // The demo's plan order starts without an identity.
    EXPECT_TRUE(Rows(ownDb(), read, {PlanOfS003})[0][0].isNull());
    // Asking for the order's identity makes one, 38 characters like a GUID in braces, stores it on
    // the order, and returns the same value when asked again.
    const QString made =
        own->InterfaceModuleRecordSaveGUID(version, ownCode, module, 1, QString::number(PlanOfS003));
    EXPECT_EQ(made.size(), 38) << qPrintable(made);
    EXPECT_EQ(Rows(ownDb(), read, {PlanOfS003})[0][0].toString(), made);
    EXPECT_EQ(own->InterfaceModuleRecordSaveGUID(version, ownCode, module, 1, QString::number(PlanOfS003)), made);
    // Another order gets another one.
    const QString other = own->InterfaceModuleRecordSaveGUID(version, ownCode, no("frmPurchaseOrder"), 1,
                                                             QStringLiteral("2406060001"));
    EXPECT_FALSE(other.isEmpty());
    EXPECT_NE(other, made);

    // Refused alike: a number with no order, a key text that is no number, a module without an
    // identity field, and an account-set code the server lacks.
    EXPECT_THROW(own->InterfaceModuleRecordSaveGUID(version, ownCode, module, 1, QStringLiteral("2406030999")),
                 EServerError)
        << "no such order";
    EXPECT_THROW(own->InterfaceModuleRecordSaveGUID(version, ownCode, module, 1, QStringLiteral("1 or 1=1")),
                 EServerError);
    EXPECT_THROW(own->InterfaceModuleRecordSaveGUID(version, ownCode, no("frmRetailOrder"), 1, QStringLiteral("1")),
                 EServerError)
        << "no identity field";
    EXPECT_THROW(own->InterfaceModuleRecordSaveGUID(version, ownCode + 1, module, 1, QString::number(PlanOfS003)),
                 EServerError)
        << "another account-set code";
}

TEST_F(SupplyChainExchange, TheOwnServerTellsAnOrdersPartnerNumberAndProductType)
{
    qint32 version = 653;
    const qint32 goods = own->Model().Metadata().CodeLists.GetProductTypeNo(u"Goods");
    const qint32 material = own->Model().Metadata().CodeLists.GetProductTypeNo(u"Material");
    ASSERT_NE(goods, material);
    // Gives one purchase order a partner number, so a nonzero answer can be told from the 0 the
    // others return.
    ownDb().Run(QStringLiteral("update PurchaseOrder set ForeignOrderNo = 2412010005 where OrderNo = 2406060001"));
    // Any material plan order will do; the lowest number is taken.
    const qint64 materialOrder =
        Count(ownDb(), QStringLiteral("select min(OrderNo) from PurchaseMaterialPlanOrder"));
    ASSERT_GT(materialOrder, 0);
    struct TCase {
        const char *module;
        qint64 orderNo;
        qint64 foreignNo;
        qint32 productType;
    } cases[] = {
        {"frmPurchaseOrder", 2406060001, 2412010005, goods},
        {"frmPurchasePlanOrder", PlanOfS003, 0, goods},
        {"frmPurchaseMaterialPlanOrder", materialOrder, 0, material},
        {"frmSalePlanOrder", SalesPlanOfC001, 0, goods},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.module);
        // Both outputs start at -1, so an answer that leaves them unset shows up as a mismatch.
        qint64 foreignNo = -1;
        qint32 productType = -1;
        EXPECT_TRUE(own->InterfaceModuleOrder_GetForeignOrderInfo(version, ownCode, no(c.module), c.orderNo, foreignNo,
                                                                  productType));
        EXPECT_EQ(foreignNo, c.foreignNo);
        EXPECT_EQ(productType, c.productType);
    }
    qint64 foreignNo = -1;
    qint32 productType = -1;
    // An order number that names no order answers false.
    EXPECT_FALSE(own->InterfaceModuleOrder_GetForeignOrderInfo(version, ownCode, no("frmPurchaseOrder"), 2406060999,
                                                               foreignNo, productType));
}

TEST(SeedOverlay, ReplacesTheSeedsTablesOfTheSameNameAndNothingElse)
{
    // Settings and Company change with the overlay, while Goods, absent from it, stays the seed's.
    const QString seedFolder = SeedDataFolder(SourceDir());
    const TSeedSet seed = TSeedSet::Load(seedFolder);
    const TSeedSet partner = TSeedSet::Load(seedFolder, PartnerOverlay());
    EXPECT_EQ(seed.Setting(QStringLiteral("DemoAccountSetName")), QStringLiteral("demo"));
    EXPECT_EQ(partner.Setting(QStringLiteral("DemoAccountSetName")), PartnerName);
    EXPECT_NE(partner.Setting(QStringLiteral("DemoAccountSetPassword")), QString());
    EXPECT_NE(partner.Table(QStringLiteral("Company"))->Rows, seed.Table(QStringLiteral("Company"))->Rows);
    EXPECT_EQ(partner.Table(QStringLiteral("Goods"))->Rows, seed.Table(QStringLiteral("Goods"))->Rows);

    // The demo's partner records name the partner's account set and the codes it knows the
    // demo under.
    const auto codesOf = [](const TSeedSet &set, const char *table, const char *column, const QString &value) {
        // Gathers each row's own code column, named as table plus Code, for rows whose given
        // column equals value; a NULL cell never matches.
        const TSeedTable *t = set.Table(QString::fromLatin1(table));
        const int at = t->ColumnIndex(QString::fromLatin1(column));
        QStringList codes;
        for (const auto &row : t->Rows)
            if (row[at] && *row[at] == value)
                codes << *row[t->ColumnIndex(QString::fromLatin1(table) + QStringLiteral("Code"))];
        return codes;
    };
    // The seed's Supplier rows name the partner's account set, and the overlay holds the demo once
    // under each code.
    EXPECT_FALSE(codesOf(seed, "Supplier", "UserDatabaseName", PartnerName).isEmpty());
    EXPECT_EQ(codesOf(partner, "Customer", "CustomerCode", CustomerCode), QStringList{CustomerCode});
    EXPECT_EQ(codesOf(partner, "Supplier", "SupplierCode", SupplierCode), QStringList{SupplierCode});

    QTemporaryDir bad;
    ASSERT_TRUE(bad.isValid());
    {
        // A folder with one table file the seed lacks: a header line A and one row 1, enough to be
        // read as a table.
        QFile f(QDir(bad.path()).filePath(QStringLiteral("NoSuchTable.tsv")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("A\n1\n");
    }
    // An overlay naming a table the seed lacks is refused, and so is a folder that does not exist.
    EXPECT_THROW(TSeedSet::Load(seedFolder, bad.path()), ESeedError) << "a table the seed lacks";
    EXPECT_THROW(TSeedSet::Load(seedFolder, bad.path() + QStringLiteral("/missing")), ESeedError);
}

// Two servers over real sockets: the demo and a partner started with the overlay. An order read
// from the demo lands on the partner, is confirmed there, and the demo's server knows nothing
// of the partner's account set.
TEST(SupplyChainExchangeServers, AnOrderReadFromTheDemoLandsOnAPartnerStartedWithTheOverlay)
{
    TAppServerProcess own;
    // The partner process is started with the overlay through its command line, as the in-process
    // partner was through its config.
    TAppServerProcess partner({QStringLiteral("--seed-overlay"), PartnerOverlay()});
    ASSERT_GT(own.Port(), 0);
    ASSERT_GT(partner.Port(), 0);
    // Looks up each call's signature by name, so the raw client can encode the arguments the way
    // the server reads them.
    const auto method = [](const char *name) -> const TRpcMethod & {
        return *FindServerMethod(QString::fromLatin1(name));
    };
    const qint32 version = 653;
    const qint32 module = 13001; // frmPurchasePlanOrder

    RawRpc::TRawClient toOwn(own.Port());
    RawRpc::TRawClient toPartner(partner.Port());
    ASSERT_TRUE(toOwn.Connected() && toPartner.Connected());
    // The administrator logs in as the client does.
    const auto login = [&](RawRpc::TRawClient &client, const QString &name, const QString &password) {
        return client.LogInAsAdministrator(name, password);
    };
    // Logging in gives the account-set code, 0 when the server refuses; the own server has no
    // partner set, so that login gives 0.
    const qint64 ownCode = login(toOwn, QStringLiteral("demo"), OrderSaveTesting::DemoPassword());
    ASSERT_NE(ownCode, 0);
    EXPECT_EQ(login(toOwn, PartnerName, QStringLiteral("908")), 0) << "the demo's server has no partner set";
    const qint64 partnerCode = login(toPartner, PartnerName, QStringLiteral("908"));
    EXPECT_NE(partnerCode, 0);

    const QString linked = Linked(PartnerName, CustomerCode);
    // True only when the call returned normally and its last value is true; an error reply or no
    // reply both read as false, which is what the own server gives.
    const auto check = [&](RawRpc::TRawClient &client) {
        const std::optional<TRpcMessage> reply =
            client.Invoke(method("InterfaceCheck_MyCodeInForeignSystem"), {version, linked, CustomerCode, module});
        return reply && reply->kind == TRpcMessageKind::Returned && std::get<bool>(reply->values.back());
    };
    EXPECT_TRUE(check(toPartner));
    EXPECT_FALSE(check(toOwn));

    // Reads through the own server as the order screen does: table 1 with alias a gives the
    // header, table 2 with alias b the detail.
    const auto read = [&](qint32 table, const QString &where) {
        const std::optional<TRpcMessage> reply = toOwn.Invoke(
            method("InterfaceGetModuleSqlFieldData"), {version, ownCode, module, table, where, QString(), QString(), QString()});
        EXPECT_TRUE(reply && reply->kind == TRpcMessageKind::Returned);
        return reply ? std::get<TRpcPacket>(reply->values.back()) : TRpcPacket();
    };
    const TRpcPacket master = read(1, QStringLiteral("a.OrderNo=%1").arg(PlanOfS003));
    const TRpcPacket detail = read(2, QStringLiteral("b.OrderNo=%1").arg(PlanOfS003));
    // The raw packets read from the demo go straight to the partner, with number 0 and a new
    // identity.
    const std::optional<TRpcMessage> sent =
        toPartner.Invoke(method("InterfaceSupplyChain_SaveToForeignOrder"),
                         {version, linked, CustomerCode, module, master, detail, qint64(0),
                          QStringLiteral("{over-sockets}"), qint32(0)});
    ASSERT_TRUE(sent && sent->kind == TRpcMessageKind::Returned) << (sent ? qPrintable(sent->errorText) : "");
    ASSERT_TRUE(std::get<bool>(sent->values.back()));
    // The reply carries the out number as its second value and the result as its last.
    const qint64 number = std::get<qint64>(sent->values.at(1));
    EXPECT_GT(number, 0);

    // Each confirmation is a call of its own, with an identity of its own.
    int calls = 0;
    // Each call gets the identity of its count, so two confirmations never share one.
    const auto identity = [](int call) { return QByteArray("confirmation ") + QByteArray::number(call); };
    const auto confirm = [&](qint64 orderNo) {
        const std::optional<TRpcMessage> reply =
            toPartner.Invoke(method("InterfaceSupplyChain_SaveToForeignOrder_Confirm"),
                             {version, linked, module, orderNo}, identity(++calls));
        return reply && reply->kind == TRpcMessageKind::Returned && std::get<bool>(reply->values.back());
    };
    // Reads the partner's database file directly, named by its account-set code, since the partner
    // runs as another process.
    const auto confirmations = [&] {
        return QueryOnDatabaseFile(
            QDir(partner.DataFolder()).filePath(QStringLiteral("accountset-%1.sqlite").arg(partnerCode)),
            QStringLiteral("select ConfirmCount from ServerSupplyChainReceipt where OrderNo = %1").arg(number));
    };
    EXPECT_TRUE(confirm(number));
    // Keeps the identity of the taken confirmation so it can be replayed.
    const QByteArray confirmed = identity(calls);
    EXPECT_EQ(confirmations(), QStringLiteral("1"));
    // number + 1 names no received order, so it answers false and counts nothing.
    EXPECT_FALSE(confirm(number + 1));

    // The call layer's second attempt, on a new connection with the identity of the first: the
    // confirmation its lost answer applied is answered, not counted again.
    {
        RawRpc::TRawClient again(partner.Port());
        ASSERT_TRUE(again.Connected());
        // Replaying the taken call's identity on a new connection gets the answer true again
        // without a second count.
        const std::optional<TRpcMessage> reply =
            again.Invoke(method("InterfaceSupplyChain_SaveToForeignOrder_Confirm"), {version, linked, module, number},
                         confirmed);
        ASSERT_TRUE(reply && reply->kind == TRpcMessageKind::Returned);
        EXPECT_TRUE(std::get<bool>(reply->values.back()));
    }
    // Still 1 after the replay; only the new call below raises it to 2.
    EXPECT_EQ(confirmations(), QStringLiteral("1"));
    // A confirmation made again (a new call, a new identity) is a new one.
    EXPECT_TRUE(confirm(number));
    EXPECT_EQ(confirmations(), QStringLiteral("2"));
}

} // namespace
