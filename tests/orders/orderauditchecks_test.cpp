// The checks an order passes before its audit that need no server (a scan asked for and not
// complete, goods past their expiration date), and the message that tells what an audit
// changed, built from the server's report of changed amounts.
#include "foundation/datefunctions.h"
#include "foundation/widgets/controlfactory.h"
#include "metadata/core/modulefieldclass.h"
#include "metadata/core/modulefieldregistry.h"
#include "orders/saving/auditresultmessage.h"
#include "orders/screen/baseorderform.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "tests/foundation/testdatasets.h"
#include "tests/shell/mainwindowfixture.h"

#include <memory>

// Defined at global scope beside QString, so googletest finds it and prints compared QStrings as
// quoted text in failure messages.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// The module numbers the tests use: the sale order module is fetched by its number in SetUp, the
// inventory, payment and sub-order modules are added by AuditResultMessage, and the customer
// module only gets a master field.
const int SaleOrderNo = 20001;
const int InventoryNo = 10101;
const int CustomerNo = 10003;
const int PaymentNo = 20101;
const int SubOrderNo = 20102;

// Builds a base order screen on the sale order module, turns on its scan and shelf-life settings,
// and gives it master and detail datasets that hold only the fields the two checks read.
class OrderAuditChecks : public TMainWindowFixture {
protected:
    void SetUp() override
    {
        TMainWindowFixture::SetUp();
        TModuleMetadata &md = ctx().Metadata;
        // The module is used without a null check, so the fixture's metadata must already hold the
        // sale order module.
        module = md.Modules.GetModuleByNo(SaleOrderNo);
        module->ModuleUseTypeCode = QStringLiteral("Goods");
        module->DetailUseKeyField = QStringLiteral("GoodsNo");
        module->QuantityField = QStringLiteral("Quantity");
        // The scan check runs only when this is on and reads the three field names set below;
        // turning it off skips the check whatever the flags say.
        module->ScanDetailEnabled = true;
        module->NeedScanFlagField = QStringLiteral("NeedScanFlag");
        module->ScanFlagField = QStringLiteral("ScanFlag");
        module->ScanQuantityField = QStringLiteral("ScanQuantity");
        // The shelf-life check gives text only while this is on (see the end of
        // ExpiredGoodsAreCountedAndListedRowByRow).
        module->WarnGoodsShelfLifeExpirationBeforeAudit = true;
        md.Switches.GoodsColorOrSizeEnabled = false;
        md.Fields.CreateHash();
        // Numbers the fields of one table, so it starts again at 0 for the detail table.
        int serial = 0;
        field(SaleOrderNo, 1, "OrderNo", "单号", serial);
        field(SaleOrderNo, 1, "NeedScanFlag", "需要扫描", serial);
        field(SaleOrderNo, 1, "ScanFlag", "扫描完成", serial);
        serial = 0;
        // The messages name a detail row by this field's caption and its GoodsCode value, as in
        // the expected texts with G-2.
        field(SaleOrderNo, 2, "GoodsCode", "商品编号", serial)->KeyFieldName = QStringLiteral("GoodsNo");
        field(SaleOrderNo, 2, "Quantity", "数量", serial);
        field(SaleOrderNo, 2, "ScanQuantity", "扫描数量", serial);

        screen = std::make_unique<TfrmBaseOrder>(ctx(), QStringLiteral("frmSaleOrder"));
        screen->MP = module;
        CreateClientDataSetWithSource(screen.get(), screen->dsMain, screen->dtsMain);
        CreateClientDataSetWithSource(screen.get(), screen->dsDetail, screen->dtsDetail);
        defineFields(*screen->dtsMain, {{"OrderNo", TFieldType::Largeint},
                                        {"NeedScanFlag", TFieldType::Boolean},
                                        {"ScanFlag", TFieldType::Boolean}});
        // GoodsNo is the detail key named by DetailUseKeyField; the shelf-life columns stay null
        // unless ShelfRow sets them.
        defineFields(*screen->dtsDetail, {{"GoodsNo", TFieldType::Integer},
                                          {"GoodsCode", TFieldType::WideString},
                                          {"Quantity", TFieldType::Currency},
                                          {"ScanQuantity", TFieldType::Currency},
                                          {"ShelfLifeDays", TFieldType::Integer},
                                          {"ProductionDate", TFieldType::DateTime},
                                          {"ExpirationDate", TFieldType::DateTime},
                                          {"ExpirationFlag", TFieldType::Boolean}});
    }
    void TearDown() override
    {
        // The screen is released before the base fixture's teardown because it was built on that
        // fixture's context.
        screen.reset();
        TMainWindowFixture::TearDown();
    }

    // Adds a field to table 1 (master) or table 2 (detail) of the module, passing serial on by
    // reference, and sets the caption that the message texts quote.
    TModuleFieldClass *field(int moduleNo, int table, const char *name, const char *caption, int &serial)
    {
        TModuleFieldClass *f =
            ctx().Metadata.Fields.AppendModuleField(moduleNo, table, QString::fromUtf8(name), serial);
        f->FieldCaption = QString::fromUtf8(caption);
        return f;
    }
    // Appends the single master row with a fixed order number; the two flags fill NeedScanFlag and
    // ScanFlag.
    void Master(bool needScan, bool scanned)
    {
        appendRows(*screen->dtsMain, {{QVariant(qint64(2406200001)), needScan, scanned}});
    }
    // A detail row: goods code, quantity, scanned quantity.
    void ScanRow(int goodsNo, const QString &code, int quantity, int scanned)
    {
        // The values fill the first four detail columns in order: GoodsNo, GoodsCode, Quantity,
        // ScanQuantity.
        appendRows(*screen->dtsDetail, {{goodsNo, code, quantity, scanned}});
    }
    // A detail row with shelf-life values; a null date is an invalid QDate.
    void ShelfRow(const QString &code, QVariant days, const QDate &production, const QDate &expiration,
                  QVariant expired)
    {
        // Writes only the values given, so an invalid QVariant or QDate leaves that field null,
        // which is how the cases model missing data.
        TClientDataSet &d = *screen->dtsDetail;
        d.Append();
        d.FieldByName(QStringLiteral("GoodsCode")).SetAsString(code);
        if (days.isValid())
            d.FieldByName(QStringLiteral("ShelfLifeDays")).SetAsInteger(days.toInt());
        if (production.isValid())
            d.FieldByName(QStringLiteral("ProductionDate")).SetAsDateTime(DateTimeFromQDate(production));
        if (expiration.isValid())
            d.FieldByName(QStringLiteral("ExpirationDate")).SetAsDateTime(DateTimeFromQDate(expiration));
        if (expired.isValid())
            d.FieldByName(QStringLiteral("ExpirationFlag")).SetAsBoolean(expired.toBool());
        d.Post();
    }
    QString ScanCheck()
    {
        // Starting from a non-empty text proves that a passing check clears it instead of leaving
        // it as it was.
        QString text = QStringLiteral("stale");
        screen->CheckParentQuantityAndScan(text);
        return text;
    }
    QString ShelfCheck()
    {
        QString text = QStringLiteral("stale");
        screen->CheckShelfLifeExpired(text);
        return text;
    }

    // The module belongs to the metadata; the fixture changes its settings in place.
    TModuleClass *module = nullptr;
    std::unique_ptr<TfrmBaseOrder> screen;
};

// The first line of every message about a scan that was asked for.
const QString NeedScanChecked = QStringLiteral("字段【需要扫描】：已勾选。");

// A scan asked for must be finished, and then every row's scanned quantity must match; the
// detail ends on the first differing row, or on its first row after a complete walk.
TEST_F(OrderAuditChecks, AScanAskedForMustBeFinishedAndMatchTheQuantities)
{
    struct Case {
        const char *what;
        bool needScan, scanned;
        // Only the middle row varies; its quantity is 2, so 1 is short and 4 is over.
        int secondRowScanned;
        QString text;
        int rowAfter; // 0: not looked at
    } cases[] = {
        {"no scan asked for", false, false, 1, QString(), 0},
        {"scan not finished", true, false, 1, NeedScanChecked + QStringLiteral("\r\n但是 字段 【扫描完成】：未完成"), 0},
        {"every row scanned as entered", true, true, 2, QString(), 1},
        {"second row scanned short", true, true, 1,
         NeedScanChecked + QStringLiteral("\r\n\r\n商品编号【G-2】：\r\n【数量】(2)  <>  【扫描数量】(1)"), 2},
        {"second row scanned over", true, true, 4,
         NeedScanChecked + QStringLiteral("\r\n\r\n商品编号【G-2】：\r\n【数量】(2)  <>  【扫描数量】(4)"), 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from empty datasets, so rows from earlier cases do not add up.
        screen->dtsMain->EmptyDataSet();
        screen->dtsDetail->EmptyDataSet();
        Master(c.needScan, c.scanned);
        ScanRow(1, QStringLiteral("G-1"), 3, 3);
        ScanRow(2, QStringLiteral("G-2"), 2, c.secondRowScanned);
        ScanRow(3, QStringLiteral("G-3"), 5, 5);
        // The walk starts from the first row whatever row is current.
        screen->dtsDetail->Last();

        EXPECT_EQ(ScanCheck(), c.text);
        // The detail position is checked only in the cases that walk the rows: row 1 after a full
        // walk, row 2 where G-2 differs.
        if (c.rowAfter > 0)
            EXPECT_EQ(screen->dtsDetail->RecNo(), c.rowAfter);
    }
}

// A module without scanning never checks, whatever its flags say.
TEST_F(OrderAuditChecks, AModuleWithoutScanningIsNotChecked)
{
    // Scanning off wins over a master row that asks for a scan and a row scanned 0 of 3.
    module->ScanDetailEnabled = false;
    Master(true, false);
    ScanRow(1, QStringLiteral("G-1"), 3, 0);
    EXPECT_EQ(ScanCheck(), QString());
}

// Only rows with shelf-life days, both dates and the expired flag count; the message names
// the count and then each such row with its expiration date; the current row is kept.
TEST_F(OrderAuditChecks, ExpiredGoodsAreCountedAndListedRowByRow)
{
    Master(false, false);
    const QDate made(2024, 1, 10), expires(2024, 6, 1);
    ShelfRow(QStringLiteral("A-1"), 30, made, expires, true);
    // Same days and dates as A-1 but not flagged, so the expired flag decides and not the dates.
    ShelfRow(QStringLiteral("A-2"), 30, made, expires, false);          // not expired
    ShelfRow(QStringLiteral("A-3"), 0, made, expires, true);            // no shelf life
    ShelfRow(QStringLiteral("A-4"), 30, QDate(), expires, true);        // no production date
    ShelfRow(QStringLiteral("A-5"), 30, made, QDate(), true);           // no expiration date
    ShelfRow(QStringLiteral("A-6"), QVariant(), made, expires, true);   // days unknown
    // Flagged with its own expiration date; it is listed with that date even though 90 days from
    // the production date would be later.
    ShelfRow(QStringLiteral("A-7"), 90, made, QDate(2024, 5, 31), true);
    // Puts the detail on A-4, so the check after can show the row it started on is restored.
    screen->dtsDetail->SetRecNo(4);

    // The count comes first (A-1 and A-7), then a blank line, then one line per counted row in
    // detail order, with no break after the last.
    EXPECT_EQ(ShelfCheck(), QStringLiteral("2 商品编号 【保质期（天）】已到期。\r\n\r\n"
                                           "商品编号 【A-1】：到期日期: 2024-06-01\r\n"
                                           "商品编号 【A-7】：到期日期: 2024-05-31"));
    EXPECT_EQ(screen->dtsDetail->RecNo(), 4);

    // With the warning off the same expired rows give no text.
    module->WarnGoodsShelfLifeExpirationBeforeAudit = false;
    EXPECT_EQ(ShelfCheck(), QString());
}

TEST_F(OrderAuditChecks, NothingExpiredGivesNoText)
{
    Master(false, false);
    ShelfRow(QStringLiteral("A-1"), 30, QDate(2024, 1, 10), QDate(2024, 6, 1), false);
    EXPECT_EQ(ShelfCheck(), QString());
    // An empty detail also gives empty text, not a count of 0.
    screen->dtsDetail->EmptyDataSet();
    EXPECT_EQ(ShelfCheck(), QString());
}

// ---- the result message ---------------------------------------------------------------------

class AuditResultMessage : public OrderAuditChecks {
protected:
    // Adds the inventory, payment and sub-order modules with master and detail fields, and clears
    // the payment and primary sub-module numbers so the first test gets no payment line.
    void SetUp() override
    {
        OrderAuditChecks::SetUp();
        TModuleMetadata &md = ctx().Metadata;
        AddModule(md, InventoryNo, QStringLiteral("frmInventory"), QStringLiteral("BaseData"), QStringLiteral("库存"));
        AddModule(md, PaymentNo, QStringLiteral("frmReceiptOrder"), QStringLiteral("Order"), QStringLiteral("收款单"));
        AddModule(md, SubOrderNo, QStringLiteral("frmSaleReturnOrder"), QStringLiteral("Order"),
                  QStringLiteral("销售退货单"));
        int serial = 0;
        field(InventoryNo, 1, "Quantity", "库存数量", serial);
        field(InventoryNo, 1, "WillOffQuantity", "待出库数量", serial);
        field(InventoryNo, 2, "DetailOnly", "明细字段", serial);
        serial = 0;
        field(CustomerNo, 1, "UnFinishPaymentAmount", "未结款金额", serial);
        module->PaymentModuleNo = 0;
        module->PrimarySubModuleNo = 0;
    }
    struct Row {
        QVariant moduleNo;
        QString fieldName;
        QVariant value;
    };
    // Builds a dataset in the shape of the server's report (module, field, value) and wraps its
    // data packet for BuildAuditResultMessage.
    static TPacketVariant Packet(std::initializer_list<Row> rows)
    {
        TClientDataSet ds;
        defineFields(ds, {{"ModuleNo", TFieldType::Integer},
                          {"FieldName", TFieldType::WideString},
                          {"Value", TFieldType::Currency}});
        for (const Row &r : rows)
            appendRows(ds, {{r.moduleNo, r.fieldName, r.value}});
        return TPacketVariant(ds.Data());
    }
    QString Message(const TPacketVariant &packet)
    {
        // Pre-filled so an empty result shows the builder cleared the text.
        QString text = QStringLiteral("stale");
        BuildAuditResultMessage(ctx().Metadata, *module, packet, text);
        return text;
    }
};

TEST_F(AuditResultMessage, EachKnownChangedFieldIsALineWithItsSignAndAmount)
{
    // Rows the message skips are marked: an unknown module, a field of the detail table, and a
    // field the module lacks; the same field twice gives two lines in packet order.
    const TPacketVariant packet = Packet({
        {InventoryNo, QStringLiteral("Quantity"), QVariant(QStringLiteral("-5"))},
        {CustomerNo, QStringLiteral("UnFinishPaymentAmount"), QVariant(QStringLiteral("120.5"))},
        {InventoryNo, QStringLiteral("WillOffQuantity"), QVariant(QStringLiteral("0"))},
        {99999, QStringLiteral("Quantity"), QVariant(QStringLiteral("7"))},      // unknown module
        {InventoryNo, QStringLiteral("DetailOnly"), QVariant(QStringLiteral("7"))}, // not a master field
        {InventoryNo, QStringLiteral("NoSuchField"), QVariant(QStringLiteral("7"))},
        {InventoryNo, QStringLiteral("Quantity"), QVariant(QStringLiteral("0.0001"))},
    });
    // Each line is module caption, field caption in brackets, then the sign and the magnitude
    // split by a space; lines are joined by CRLF with no trailing break.
    EXPECT_EQ(Message(packet), QStringLiteral("库存【库存数量】- 5\r\n"
                                              "客户【未结款金额】+ 120.5\r\n"
                                              "库存【待出库数量】- 0\r\n"
                                              "库存【库存数量】+ 0.0001"));
}

// The payment line is added when the payment module is a registered module other than the
// primary sub-module; nothing changed and no payment module give an empty message.
TEST_F(AuditResultMessage, APaymentModuleOtherThanThePrimarySubModuleIsOffered)
{
    const QString paymentLine = QStringLiteral("您可以操作(支付单据)【收款单】");
    struct Case {
        const char *what;
        int payment, primarySub;
        bool withRow;
        QString text;
    } cases[] = {
        {"nothing at all", 0, 0, false, QString()},
        {"payment module only", PaymentNo, SubOrderNo, false, paymentLine},
        {"payment module is the primary sub-module", PaymentNo, PaymentNo, false, QString()},
        {"payment module not registered", 77777, 0, false, QString()},
        {"a change and the payment module", PaymentNo, 0, true, QStringLiteral("库存【库存数量】+ 3\r\n") + paymentLine},
    };
    // Each case sets the payment and primary sub-module numbers on the module and builds either an
    // empty packet or one inventory change of +3.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        module->PaymentModuleNo = c.payment;
        module->PrimarySubModuleNo = c.primarySub;
        const TPacketVariant packet =
            c.withRow ? Packet({{InventoryNo, QStringLiteral("Quantity"), QVariant(QStringLiteral("3"))}})
                      : Packet({});
        EXPECT_EQ(Message(packet), c.text);
    }
    // No packet at all, or one that cannot be read: no lines from it.
    module->PaymentModuleNo = 0;
    EXPECT_EQ(Message(TPacketVariant()), QString());
    // Bytes that are not a data packet give empty text rather than a failure.
    EXPECT_EQ(Message(TPacketVariant(QByteArray("not a packet"))), QString());
}

} // namespace
