// The storage-location text of an order detail row (code ":" quantity entries joined by
// ","): reading it into rows and name=value lines, writing it back, merging two texts and
// equal stocktaking rows; and the small order routines kept beside it (an order used by
// another, the partner module, the master's totals).
#include "foundation/fieldfunctions.h"
#include "metadata/core/moduleclass.h"
#include "orders/locations/storagelocation.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "server/servercallcontext.h"
#include "shell/appcontext.h"
#include "tests/metadata/metadatafixture.h"
#include "tests/shell/shelltesting.h"

#include <QLocale>
#include <gtest/gtest.h>
#include <optional>

namespace {

// One storage-location row as the tests read it back: the code, and the quantity as currency text.
struct TRow {
    QString code;
    std::optional<QString> quantity; // nullopt: no quantity (Null)
};

// Walks from the first row to Eof, so the data set is left at its end. Quantities are compared as
// TCurrency::toString text, so "2.50" reads as "2.5".
std::vector<TRow> rowsOf(TClientDataSet &ds)
{
    std::vector<TRow> rows;
    for (ds.First(); !ds.Eof(); ds.Next()) {
        const TField &q = ds.FieldByName(QStringLiteral("Quantity"));
        rows.push_back({ds.FieldByName(QStringLiteral("StorageLocationCode")).AsString(),
                        q.IsNull() ? std::nullopt : std::optional<QString>(q.AsCurrency().toString())});
    }
    return rows;
}

// A missing quantity leaves the field Null. A given quantity is parsed and dereferenced, so the
// tests pass only valid numbers.
void appendRow(TClientDataSet &ds, const QString &code, const std::optional<QString> &quantity)
{
    ds.Append();
    ds.FieldByName(QStringLiteral("StorageLocationCode")).SetAsString(code);
    if (quantity)
        ds.FieldByName(QStringLiteral("Quantity")).SetAsCurrency(*TCurrency::fromString(*quantity));
    ds.Post();
}

// Switches the default locale to one with a decimal comma for the test's life.
class TCommaLocale {
public:
    // Keeps the previous default locale so the destructor can restore it for the rest of the test
    // process. German uses a decimal comma.
    TCommaLocale() : m_previous(QLocale()) { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }
    ~TCommaLocale() { QLocale::setDefault(m_previous); }

private:
    QLocale m_previous;
};

} // namespace

// Checks the shape that every storage-location routine below relies on: active, empty, no change
// log, and code, quantity and inventory quantity in that order.
TEST(StorageLocationDataSet, HasTheThreeFieldsAndNoChangeLog)
{
    TClientDataSet ds;
    CreateStorageLocationDataSet(ds);
    ASSERT_TRUE(ds.Active());
    EXPECT_TRUE(ds.IsEmpty());
    EXPECT_FALSE(ds.LogChanges());
    ASSERT_EQ(ds.FieldCount(), 3);
    EXPECT_EQ(ds.Fields(0).FieldName(), QStringLiteral("StorageLocationCode"));
    EXPECT_EQ(ds.Fields(0).DataType(), TFieldType::String);
    EXPECT_EQ(ds.Fields(0).Size(), 32);
    EXPECT_EQ(ds.Fields(1).FieldName(), QStringLiteral("Quantity"));
    EXPECT_EQ(ds.Fields(1).DataType(), TFieldType::BCD);
    EXPECT_EQ(ds.Fields(2).FieldName(), QStringLiteral("InventoryQuantity"));
    EXPECT_EQ(ds.Fields(2).DataType(), TFieldType::BCD);
}

// Each case is read twice, into the data set and into name=value lines. Both start with a stale
// entry, so the expectations show that reading replaces what was there.
TEST(StorageLocationText, ReadsIntoRowsAndLines)
{
    struct TCase {
        QString text;
        bool notEmpty;
        std::vector<TRow> rows;
        QStringList lines;
    };
    const std::vector<TCase> cases = {
        // Spaces around the parts, an empty piece, a second ":" and a code alone.
        {QStringLiteral(" A01 : 5 ,, B02:2:9, C03"),
         true,
         {{QStringLiteral("A01"), QStringLiteral("5")},
          {QStringLiteral("B02"), QStringLiteral("2")},
          {QStringLiteral("C03"), std::nullopt}},
         {QStringLiteral("A01=5"), QStringLiteral("B02=2"), QStringLiteral("C03=")}},
        // Codes keep their case; decimals are read with ".".
        {QStringLiteral("a01:2.5,B02:0.0001"),
         true,
         {{QStringLiteral("a01"), QStringLiteral("2.5")}, {QStringLiteral("B02"), QStringLiteral("0.0001")}},
         {QStringLiteral("a01=2.5"), QStringLiteral("B02=0.0001")}},
        // A quantity that is no number is 0 in the rows (the line keeps the text).
        {QStringLiteral("A01:abc,B02:1"),
         true,
         {{QStringLiteral("A01"), QStringLiteral("0")}, {QStringLiteral("B02"), QStringLiteral("1")}},
         {QStringLiteral("A01=abc"), QStringLiteral("B02=1")}},
        {QStringLiteral(" , ,"), true, {}, {}},
        {QString(), false, {}, {}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        TClientDataSet ds;
        CreateStorageLocationDataSet(ds);
        appendRow(ds, QStringLiteral("OLD"), QStringLiteral("1"));
        // The result follows the text, not the rows. " , ," gives true with no rows, while an
        // empty string gives false.
        EXPECT_EQ(StorageLocationTextToDataSet(c.text, ds), c.notEmpty);
        const std::vector<TRow> rows = rowsOf(ds);
        ASSERT_EQ(rows.size(), c.rows.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].code, c.rows[i].code) << i;
            EXPECT_EQ(rows[i].quantity, c.rows[i].quantity) << i;
        }
        QStringList lines{QStringLiteral("old=1")};
        EXPECT_EQ(StorageLocationTextToList(c.text, lines), c.notEmpty);
        EXPECT_EQ(lines, c.lines);
    }
}

// Only rows with a non-empty code and a quantity that is neither Null nor zero are written. Rows
// A01 5, B02 0 and an unnamed 3 give "A01:5".
TEST(StorageLocationText, WritesRowsWithACodeAndAQuantityOnly)
{
    struct TCase {
        const char *name;
        std::vector<TRow> rows;
        QString text;
    };
    const std::vector<TCase> cases = {
        {"zero and empty code skipped",
         {{QStringLiteral("A01"), QStringLiteral("5")},
          {QStringLiteral("B02"), QStringLiteral("0")},
          {QString(), QStringLiteral("3")}},
         QStringLiteral("A01:5")},
        {"no quantity skipped",
         {{QStringLiteral("A01"), std::nullopt}, {QStringLiteral("B02"), QStringLiteral("2")}},
         QStringLiteral("B02:2")},
        {"decimals without trailing zeros, negative kept",
         {{QStringLiteral("A01"), QStringLiteral("2.50")}, {QStringLiteral("B02"), QStringLiteral("-1.25")}},
         QStringLiteral("A01:2.5,B02:-1.25")},
        {"all zero", {{QStringLiteral("A01"), QStringLiteral("0")}}, QString()},
        {"empty", {}, QString()},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        TClientDataSet ds;
        CreateStorageLocationDataSet(ds);
        for (const TRow &r : c.rows)
            appendRow(ds, r.code, r.quantity);
        // The stale start shows that the text is overwritten, down to an empty string when nothing
        // qualifies.
        QString text = QStringLiteral("stale");
        StorageLocationDataSetToText(ds, text);
        EXPECT_EQ(text, c.text);
    }
}

// Row 2 has an unposted edit to 7. Writing must post it first to give "B02:7", then leave the set
// browsing on row 2.
TEST(StorageLocationText, WritingPostsAPendingEditAndKeepsTheCurrentRow)
{
    TClientDataSet ds;
    CreateStorageLocationDataSet(ds);
    appendRow(ds, QStringLiteral("A01"), QStringLiteral("1"));
    appendRow(ds, QStringLiteral("B02"), QStringLiteral("2"));
    appendRow(ds, QStringLiteral("C03"), QStringLiteral("3"));
    // The cursor is placed before the handler is attached, so only scrolls made by the routine
    // itself are counted.
    ds.SetRecNo(2);
    int scrolls = 0;
    ds.AfterScroll = [&scrolls](TClientDataSet &) { ++scrolls; };
    ds.Edit();
    ds.FieldByName(QStringLiteral("Quantity")).SetAsCurrency(TCurrency::fromInt(7));
    QString text;
    StorageLocationDataSetToText(ds, text);
    EXPECT_EQ(text, QStringLiteral("A01:1,B02:7,C03:3"));
    EXPECT_EQ(ds.State(), TDataSetState::Browse);
    EXPECT_EQ(ds.RecNo(), 2);
    // The routine walks the rows without firing AfterScroll and puts the handler back afterwards.
    EXPECT_EQ(scrolls, 0);
    EXPECT_TRUE(static_cast<bool>(ds.AfterScroll));
}

// Under a decimal-comma locale, quantities are still read and written with "." and without group
// separators.
TEST(StorageLocationText, QuantitiesAreWrittenWithAPointUnderADecimalCommaLocale)
{
    TCommaLocale comma;
    // Makes sure the locale switch took effect, so that passing means something.
    ASSERT_EQ(QLocale().decimalPoint(), QStringLiteral(","));
    TClientDataSet ds;
    CreateStorageLocationDataSet(ds);
    StorageLocationTextToDataSet(QStringLiteral("A01:2.5,B02:1234.75"), ds);
    QString text;
    StorageLocationDataSetToText(ds, text);
    EXPECT_EQ(text, QStringLiteral("A01:2.5,B02:1234.75"));
    // "a01" matches "A01" whatever the case, and the first text's spelling is kept: 1.25 + 0.5 =
    // 1.75. B02 comes only from the second text.
    MergeStorageLocationText(QStringLiteral("A01:1.25"), QStringLiteral("a01:0.5,B02:1000.5"), text);
    EXPECT_EQ(text, QStringLiteral("A01:1.75,B02:1000.5"));
}

// Unlike the data-set writer, list values are copied as text, so "x" and "0" are kept. Only lines
// with an empty name are dropped. An empty list gives an empty text.
TEST(StorageLocationText, ListLinesWithANameAreWrittenAsTheyAre)
{
    QString text;
    StorageLocationListToText({QStringLiteral("A01=5"), QStringLiteral("=3"), QStringLiteral("B02=x"),
                               QStringLiteral("C03=0")},
                              text);
    EXPECT_EQ(text, QStringLiteral("A01:5,B02:x,C03:0"));
    StorageLocationListToText({}, text);
    EXPECT_EQ(text, QString());
}

// Codes match whatever the case, the first text's spelling and order are kept, quantities add up,
// and new codes follow in the second text's order. "A01:5,B02:1" plus "b02:2,C03:4" gives
// "A01:5,B02:3,C03:4".
TEST(StorageLocationText, MergesTwoTexts)
{
    struct TCase {
        QString a, b, merged;
    };
    const std::vector<TCase> cases = {
        {QStringLiteral("A01:5,B02:1"), QStringLiteral("b02:2,C03:4"), QStringLiteral("A01:5,B02:3,C03:4")},
        // One side empty: the other as it stands, not re-formatted.
        {QString(), QStringLiteral(" b02 : 2 ,"), QStringLiteral(" b02 : 2 ,")},
        {QStringLiteral("A01 :5,,"), QString(), QStringLiteral("A01 :5,,")},
        // A quantity that is no number counts as 0.
        {QStringLiteral("A01:x"), QStringLiteral("a01:2"), QStringLiteral("A01:2")},
        {QStringLiteral("A01:1.5"), QStringLiteral("A01:1.25,A01:1"), QStringLiteral("A01:3.75")},
        // A code without quantity in A takes B's.
        {QStringLiteral("A01"), QStringLiteral("A01:4"), QStringLiteral("A01:4")},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE((c.a + u'|' + c.b).toStdString());
        // The stale start shows that the result replaces the output text.
        QString text = QStringLiteral("stale");
        MergeStorageLocationText(c.a, c.b, text);
        EXPECT_EQ(text, c.merged);
    }
}

namespace {

// A stocktaking detail: SKU, unique code, production date, quantity, locations, remark.
struct TDetailRow {
    QString sku;
    QString unique;
    QString date; // empty: Null
    // Whole numbers only, since detailOf reads the quantity back by integer division.
    int quantity;
    QString locations;
    QString remark;
};

// Column names match stocktakingModule's quantity and storage-location fields. UniqueCode is
// optional, so merging is also tested without it.
void makeDetail(TClientDataSet &ds, bool withUniqueCode)
{
    TFieldDefs &defs = ds.FieldDefs();
    defs.Add(QStringLiteral("SKU"), TFieldType::String, 64);
    if (withUniqueCode)
        defs.Add(QStringLiteral("UniqueCode"), TFieldType::String, 64);
    defs.Add(QStringLiteral("ProductionDate"), TFieldType::Date);
    defs.Add(QStringLiteral("CheckQuantity"), TFieldType::BCD, 4);
    defs.Add(QStringLiteral("CheckStorageLocationCodeQuantity"), TFieldType::String, 255);
    defs.Add(QStringLiteral("Remark"), TFieldType::String, 64);
    ds.CreateDataSet();
}

// Without a UniqueCode column, FindField gives null and the row's unique code is ignored. An empty
// date leaves ProductionDate Null.
void fillDetail(TClientDataSet &ds, const std::vector<TDetailRow> &rows)
{
    for (const TDetailRow &r : rows) {
        ds.Append();
        ds.FieldByName(QStringLiteral("SKU")).SetAsString(r.sku);
        if (TField *u = ds.FindField(QStringLiteral("UniqueCode")))
            u->SetAsString(r.unique);
        if (!r.date.isEmpty())
            ds.FieldByName(QStringLiteral("ProductionDate")).SetAsDateTime(*TDateTimeValue::fromIsoText(r.date));
        ds.FieldByName(QStringLiteral("CheckQuantity")).SetAsCurrency(TCurrency::fromInt(r.quantity));
        ds.FieldByName(QStringLiteral("CheckStorageLocationCodeQuantity")).SetAsString(r.locations);
        ds.FieldByName(QStringLiteral("Remark")).SetAsString(r.remark);
        ds.Post();
    }
}

// Reads the rows back by record number, 1 through ViewCount. A date comes back as ISO text, and a
// Null date as an empty string.
std::vector<TDetailRow> detailOf(TClientDataSet &ds)
{
    std::vector<TDetailRow> rows;
    for (int pos = 0; pos < ds.ViewCount(); ++pos) {
        ds.SetRecNo(pos + 1);
        const TField *u = ds.FindField(QStringLiteral("UniqueCode"));
        const TField &d = ds.FieldByName(QStringLiteral("ProductionDate"));
        rows.push_back({ds.FieldByName(QStringLiteral("SKU")).AsString(), u ? u->AsString() : QString(),
                        d.IsNull() ? QString() : TDateTimeValue::toIsoText(d.AsDateTime(), true),
                        int(ds.FieldByName(QStringLiteral("CheckQuantity")).AsCurrency().raw / TCurrency::Scale),
                        ds.FieldByName(QStringLiteral("CheckStorageLocationCodeQuantity")).AsString(),
                        ds.FieldByName(QStringLiteral("Remark")).AsString()});
    }
    return rows;
}

// A module holding only its code and the two detail field names used by makeDetail.
TModuleClass stocktakingModule()
{
    TModuleClass m;
    m.ModuleCode = QStringLiteral("frmCheckInventoryOrder");
    m.QuantityField = QStringLiteral("CheckQuantity");
    m.StorageLocationCodeQuantityField = QStringLiteral("CheckStorageLocationCodeQuantity");
    return m;
}

} // namespace

// Rows equal on SKU, production date and, where the column exists, unique code fold into the first
// such row, even when not adjacent. Quantities add up, location texts merge, and the first row's
// remark stays. In case one, S1 3 "A01:3" plus S1 4 "A01:1,B02:3" gives 7 "A01:4,B02:3" with
// remark "first". In case two, an empty location text merged with "C03:1" gives "C03:1".
TEST(StorageLocationMerge, EqualStocktakingRowsBecomeOne)
{
    const QString S1 = QStringLiteral("G001-01-S"), S2 = QStringLiteral("G001-01-M");
    const QString day = QStringLiteral("2024-05-01");
    struct TCase {
        const char *name;
        bool withUniqueCode;
        std::vector<TDetailRow> rows;
        std::vector<TDetailRow> merged;
    };
    const std::vector<TCase> cases = {
        {"two rows of the same SKU, the first row's other fields kept",
         true,
         {{S1, {}, {}, 3, QStringLiteral("A01:3"), QStringLiteral("first")},
          {S2, {}, {}, 1, QStringLiteral("C03:1"), QStringLiteral("other")},
          {S1, {}, {}, 4, QStringLiteral("A01:1,B02:3"), QStringLiteral("second")}},
         {{S1, {}, {}, 7, QStringLiteral("A01:4,B02:3"), QStringLiteral("first")},
          {S2, {}, {}, 1, QStringLiteral("C03:1"), QStringLiteral("other")}}},
        {"three equal rows in a row, then the next pair",
         true,
         {{S1, {}, day, 1, QStringLiteral("A01:1"), QStringLiteral("a")},
          {S1, {}, day, 2, QStringLiteral("A01:2"), QStringLiteral("b")},
          {S1, {}, day, 3, QStringLiteral("B02:3"), QStringLiteral("c")},
          {S2, {}, {}, 1, QString(), QStringLiteral("d")},
          {S2, {}, {}, 1, QStringLiteral("C03:1"), QStringLiteral("e")}},
         {{S1, {}, day, 6, QStringLiteral("A01:3,B02:3"), QStringLiteral("a")},
          {S2, {}, {}, 2, QStringLiteral("C03:1"), QStringLiteral("d")}}},
        {"another unique code or production date stays apart",
         true,
         {{S1, QStringLiteral("U1"), {}, 1, QStringLiteral("A01:1"), QStringLiteral("a")},
          {S1, QStringLiteral("U2"), {}, 1, QStringLiteral("A01:1"), QStringLiteral("b")},
          {S1, QStringLiteral("U1"), day, 1, QStringLiteral("A01:1"), QStringLiteral("c")}},
         {{S1, QStringLiteral("U1"), {}, 1, QStringLiteral("A01:1"), QStringLiteral("a")},
          {S1, QStringLiteral("U2"), {}, 1, QStringLiteral("A01:1"), QStringLiteral("b")},
          {S1, QStringLiteral("U1"), day, 1, QStringLiteral("A01:1"), QStringLiteral("c")}}},
        {"without a unique-code field SKU and date decide",
         false,
         {{S1, {}, day, 2, QStringLiteral("A01:2"), QStringLiteral("a")},
          {S1, {}, day, 5, QStringLiteral("b02:5"), QStringLiteral("b")}},
         {{S1, {}, day, 7, QStringLiteral("A01:2,b02:5"), QStringLiteral("a")}}},
    };
    const TModuleClass module = stocktakingModule();
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        TClientDataSet ds;
        makeDetail(ds, c.withUniqueCode);
        fillDetail(ds, c.rows);
        int scrolls = 0;
        ds.AfterScroll = [&scrolls](TClientDataSet &) { ++scrolls; };
        MergeDuplicateDetailRows(module, ds);
        // Merging must not fire AfterScroll, must put the handler back and must leave controls
        // enabled.
        EXPECT_EQ(scrolls, 0);
        EXPECT_TRUE(static_cast<bool>(ds.AfterScroll));
        EXPECT_FALSE(ds.ControlsDisabled());
        // The handler is cleared before detailOf moves the cursor.
        ds.AfterScroll = {};
        const std::vector<TDetailRow> rows = detailOf(ds);
        ASSERT_EQ(rows.size(), c.merged.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].sku, c.merged[i].sku) << i;
            EXPECT_EQ(rows[i].unique, c.merged[i].unique) << i;
            EXPECT_EQ(rows[i].date, c.merged[i].date) << i;
            EXPECT_EQ(rows[i].quantity, c.merged[i].quantity) << i;
            EXPECT_EQ(rows[i].locations, c.merged[i].locations) << i;
            EXPECT_EQ(rows[i].remark, c.merged[i].remark) << i;
        }
    }
}

// ---- the order routines over a small hand-made account set -----------------------------

namespace {

using namespace MetadataFixture;

// Hand-made metadata: suppliers 101, customers 102 and order modules 201 to 206, each with the
// fields its test needs.
class OrderRoutinesTest : public TWithApp, public ::testing::Test {
protected:
    void SetUp() override
    {
        TModuleMetadata &md = env.context.Metadata;
        addModule(md, 101, QStringLiteral("frmSupplier"), QStringLiteral("BaseData"));
        addModule(md, 102, QStringLiteral("frmCustomer"), QStringLiteral("BaseData"));
        addModule(md, 201, QStringLiteral("frmPurchasePlanOrder"), QStringLiteral("Order"), [](TModuleClass &m) {
            m.SupplierNoField = QStringLiteral("SupplierNo");
        });
        // Two orders fed by the plan's detail, the later number registered first.
        addModule(md, 204, QStringLiteral("frmPurchaseReturnOrder"), QStringLiteral("Order"), [](TModuleClass &m) {
            m.DetailSourceModuleNo = 201;
            m.DetailTableRefKeyField = QStringLiteral("ReturnOrderNo");
        });
        addModule(md, 203, QStringLiteral("frmPurchaseOrder"), QStringLiteral("Order"), [](TModuleClass &m) {
            m.DetailSourceModuleNo = 201;
            m.DetailTableRefKeyField = QStringLiteral("PurchaseOrderNo");
            m.CustomerNoField = QStringLiteral("CustomerNo");
            m.SupplierNoField = QStringLiteral("SupplierNo");
        });
        addModule(md, 205, QStringLiteral("frmSaleOrder"), QStringLiteral("Order"), [](TModuleClass &m) {
            m.CustomerNoField = QStringLiteral("CustomerNo");
            m.QuantityField = QStringLiteral("Quantity");
        });
        addModule(md, 206, QStringLiteral("frmOtherOrder"), QStringLiteral("Order"));
        // SupplierName is keyed by SupplierNo and refers to module 101, so the plan's partner
        // lookup succeeds.
        addFields(md, 201, 1, {QStringLiteral("SupplierName")}, [](TModuleFieldClass &f) {
            f.KeyFieldName = QStringLiteral("SupplierNo");
            f.RefModuleNo = 101;
        });
        // 203's only referring master field is keyed by CustomerNo, not by its supplier field.
        addFields(md, 203, 1, {QStringLiteral("CustomerName")}, [](TModuleFieldClass &f) {
            f.KeyFieldName = QStringLiteral("CustomerNo");
            f.RefModuleNo = 102;
        });
        addFields(md, 205, 1, {QStringLiteral("CustomerName")}, [](TModuleFieldClass &f) {
            f.KeyFieldName = QStringLiteral("CustomerNo");
            f.RefModuleNo = 999; // no such module
        });
        // Quantity and Amount are summed detail fields; Price and Weight are not.
        addFields(md, 205, 2, {QStringLiteral("Quantity"), QStringLiteral("Amount")},
                  [](TModuleFieldClass &f) { f.SumFlag = true; });
        addFields(md, 205, 2, {QStringLiteral("Price"), QStringLiteral("Weight")});
        // Hint number 77 is what the used-order check is expected to return when a referring order
        // is found.
        env.call.InterfaceHints.Add(77, QStringLiteral("OrderHint_UsedByAnotherOrder"),
                                    QStringLiteral("该单据已经被其它单据引用。"));
    }
    TShellTestContext env;
};

} // namespace

// For the plan (201), the check reads the master field named by each module whose detail source is
// 201. Null, "" and "0" count as unused. The first used value by ascending module number gives 77,
// with that module and value. Otherwise it gives 0, and the outputs are reset to 0 and empty.
TEST_F(OrderRoutinesTest, AnOrderIsUsedOnlyByAValueOtherThanNullEmptyOrZero)
{
    struct TCase {
        QVariant purchase; // the master's PurchaseOrderNo (module 203)
        QVariant ret;      // its ReturnOrderNo (module 204)
        int result;
        int usedModuleNo;
        QString value;
    };
    const std::vector<TCase> cases = {
        {QVariant(), QVariant(), 0, 0, QString()},
        {QStringLiteral(""), QStringLiteral("0"), 0, 0, QString()},
        {QStringLiteral("0"), QVariant(), 0, 0, QString()},
        // Module numbers in ascending order: 203 before 204.
        {QStringLiteral("2406060001"), QStringLiteral("2406080001"), 77, 203, QStringLiteral("2406060001")},
        {QStringLiteral("0"), QStringLiteral("2406080001"), 77, 204, QStringLiteral("2406080001")},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE((c.purchase.toString() + u'|' + c.ret.toString()).toStdString());
        TClientDataSet master;
        master.FieldDefs().Add(QStringLiteral("OrderNo"), TFieldType::Largeint);
        master.FieldDefs().Add(QStringLiteral("PurchaseOrderNo"), TFieldType::String, 20);
        master.FieldDefs().Add(QStringLiteral("ReturnOrderNo"), TFieldType::String, 20);
        master.CreateDataSet();
        master.Append();
        master.FieldByName(QStringLiteral("OrderNo")).SetAsLargeInt(2406030001);
        master.FieldByName(QStringLiteral("PurchaseOrderNo")).SetAsVariant(c.purchase);
        master.FieldByName(QStringLiteral("ReturnOrderNo")).SetAsVariant(c.ret);
        master.Post();
        // Start values that differ from every expected result, so the outputs are seen to be
        // written.
        int usedModuleNo = -1;
        QString value = QStringLiteral("stale");
        EXPECT_EQ(CheckValueUsedByAnotherOrder(env.context, 201, master, usedModuleNo, value), c.result);
        EXPECT_EQ(usedModuleNo, c.usedModuleNo);
        EXPECT_EQ(value, c.value);
    }
}

// The supplier field is chosen when the module has one, else the customer field. The partner is
// the referred module of the master field keyed by that field name. 203 has both and takes
// SupplierNo, which no master field uses as its key, so nothing is found. 205's reference, 999, is
// not registered.
TEST_F(OrderRoutinesTest, ThePartnerModuleIsTheSupplierElseTheCustomerReference)
{
    struct TCase {
        const char *code;
        bool found;
        QString field;
        int partnerModuleNo;
    };
    const std::vector<TCase> cases = {
        {"frmPurchasePlanOrder", true, QStringLiteral("SupplierNo"), 101},
        // Both fields: the supplier's wins, and this module has no master field keyed by it.
        {"frmPurchaseOrder", false, QStringLiteral("SupplierNo"), 0},
        // The customer field refers to no registered module.
        {"frmSaleOrder", false, QStringLiteral("CustomerNo"), 0},
        {"frmOtherOrder", false, QString(), 0},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.code);
        const TModuleClass *module = env.context.Metadata.Modules.GetModuleByCode(QString::fromLatin1(c.code));
        ASSERT_NE(module, nullptr);
        QString field;
        // A non-null start value, so the comparison shows the routine writes null when it finds
        // nothing.
        TModuleClass *partner = reinterpret_cast<TModuleClass *>(1);
        EXPECT_EQ(GetPartnerModule(env.context, *module, field, partner), c.found);
        EXPECT_EQ(field, c.field);
        EXPECT_EQ(partner ? partner->ModuleNo : 0, c.partnerModuleNo);
    }
}

// Each summed detail field X sets master SumX to the total over all detail rows, with Null rows
// adding nothing. Quantity 2 + 1.5 = 3.5 replaces 99. Amount 5 + 7.5 = 12.5 already matches.
// SumPrice stays 1 because Price is not summed.
TEST_F(OrderRoutinesTest, TheMasterTotalsFollowTheSummedDetailFieldsWithoutChangeHandlers)
{
    const TModuleClass *module = env.context.Metadata.Modules.GetModuleByCode(QStringLiteral("frmSaleOrder"));
    ASSERT_NE(module, nullptr);
    TClientDataSet master;
    master.FieldDefs().Add(QStringLiteral("SumQuantity"), TFieldType::BCD, 4);
    master.FieldDefs().Add(QStringLiteral("SumAmount"), TFieldType::BCD, 4);
    master.FieldDefs().Add(QStringLiteral("SumPrice"), TFieldType::BCD, 4);
    master.CreateDataSet();
    master.Append();
    master.FieldByName(QStringLiteral("SumQuantity")).SetAsCurrency(TCurrency::fromInt(99));
    master.FieldByName(QStringLiteral("SumAmount")).SetAsCurrency(*TCurrency::fromString(u"12.5"));
    master.FieldByName(QStringLiteral("SumPrice")).SetAsCurrency(TCurrency::fromInt(1));
    master.Post();
    TClientDataSet detail;
    detail.FieldDefs().Add(QStringLiteral("Quantity"), TFieldType::BCD, 4);
    detail.FieldDefs().Add(QStringLiteral("Amount"), TFieldType::BCD, 4);
    detail.FieldDefs().Add(QStringLiteral("Price"), TFieldType::BCD, 4);
    detail.CreateDataSet();
    const std::vector<std::tuple<const char16_t *, const char16_t *, const char16_t *>> rows = {
        {u"2", u"5", u"2.5"}, {u"1.5", u"7.5", u"5"}, {nullptr, nullptr, u"3"}};
    for (const auto &[q, a, p] : rows) {
        detail.Append();
        if (q)
            detail.FieldByName(QStringLiteral("Quantity")).SetAsCurrency(*TCurrency::fromString(q));
        if (a)
            detail.FieldByName(QStringLiteral("Amount")).SetAsCurrency(*TCurrency::fromString(a));
        detail.FieldByName(QStringLiteral("Price")).SetAsCurrency(*TCurrency::fromString(p));
        detail.Post();
    }
    // Row 2 is current, so the check at the end shows the detail position is restored.
    detail.SetRecNo(2);
    int changes = 0;
    master.FieldByName(QStringLiteral("SumQuantity")).OnChange = [&changes](TField &) { ++changes; };
    master.FieldByName(QStringLiteral("SumAmount")).OnChange = [&changes](TField &) { ++changes; };
    RecalcTotalFields(env.context, *module, master, detail);
    EXPECT_EQ(master.FieldByName(QStringLiteral("SumQuantity")).AsCurrency(), *TCurrency::fromString(u"3.5"));
    // Equal already: left as it was.
    EXPECT_EQ(master.FieldByName(QStringLiteral("SumAmount")).AsCurrency(), *TCurrency::fromString(u"12.5"));
    // Not a summed field.
    EXPECT_EQ(master.FieldByName(QStringLiteral("SumPrice")).AsCurrency(), TCurrency::fromInt(1));
    // No OnChange fires, even for SumQuantity, whose value did change.
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(detail.RecNo(), 2);
}
