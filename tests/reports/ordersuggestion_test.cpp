// Orders made from the ticked rows of a suggestion report: the rows grouped by their key
// values after sorting, a ticked row without a key stopping everything, nothing ticked, the
// confirmation with the number of orders, one order per group with its own detail rows
// (an order screen left without saving skips its group and leaves nothing behind for the
// next), the message listing the new numbers; and the generate button the select button
// becomes, with picker buttons on the editable key columns.
#include "foundation/widgets/messagedialog.h"
#include "foundation/widgets/messageroutines.h"
#include "metadata/core/moduleclass.h"
#include "metadata/core/modulefieldclass.h"
#include "metadata/core/modulefieldregistry.h"
#include "metadata/core/ordersuggestiontable.h"
#include "orders/screen/baseorderform.h"
#include "platform/dataset/field.h"
#include "platform/widgets/button.h"
#include "platform/widgets/dbgrideh.h"
#include "reports/ordersuggestion.h"
#include "tests/foundation/testdatasets.h"
#include "tests/shell/mainwindowfixture.h"

#include <gtest/gtest.h>

namespace {

// Number under which SetUp registers the suggestion report module; the field helper appends every
// report field under it.
constexpr int ReportNo = 15053;
// Number of the purchase order module that the orders are made in.
constexpr int OrderNo = 13001;

// Stands in for the message windows: float messages are recorded into the fixture's list, a tree
// view dialog is declined, and popup lists are ignored.
class TFloatRecorder final : public TMessageWindows {
public:
    explicit TFloatRecorder(QStringList &texts) : m_texts(texts) {}
    void showFloatMessage(const TFloatMessageRequest &request) override { m_texts << request.text; }
    bool showTreeViewDialog(const QString &, bool) override { return false; }
    void showPopupButtonList(const TPopupButtonListRequest &) override {}

private:
    // Refers to the fixture's list, so TearDown removes the recorder before the fixture goes away.
    QStringList &m_texts;
};

// One call of the order step: the master's values and the detail rows it was handed.
struct TPreparedOrder {
    QString master;      // "WarehouseNo=1,SupplierNo=7"
    QStringList details; // "SKU=A,Quantity=3"
};

// Joins every field of the current record as name=value, in field order, with commas; the order
// step uses it on the master record and on each detail row.
QString RowText(const TClientDataSet &ds)
{
    QStringList items;
    for (int i = 0; i < ds.FieldCount(); ++i)
        items << ds.Fields(i).FieldName() + u'=' + ds.Fields(i).AsString();
    return items.join(u',');
}

class OrderSuggestionTest : public TWithApp, public ::testing::Test {
protected:
    void SetUp() override
    {
        env = std::make_unique<TShellTestContext>();
        TModuleMetadata &md = ctx().Metadata;
        report = &AddModule(md, ReportNo, QStringLiteral("frmReportInventoryChangeAndPurchaseSuggestion"),
                            QStringLiteral("Report"), QStringLiteral("库存变动与采购建议"));
        report->QuantityField = QStringLiteral("SuggestionQuantity");
        order = &AddModule(md, OrderNo, QStringLiteral("frmPurchasePlanOrder"), QStringLiteral("Order"),
                           QStringLiteral("采购订单"));
        order->WarehouseNoField = QStringLiteral("WarehouseNo");
        order->SupplierNoField = QStringLiteral("SupplierNo");
        order->QuantityField = QStringLiteral("Quantity");
        field("CheckedFlag", "选择", "CheckBox");
        field("WarehouseName", "仓库", "PopUpBox", "WarehouseNo");
        supplierField = field("SupplierName", "供应商", "PopUpBox", "SupplierNo");
        field("SKU", "SKU", "Text");
        field("SuggestionQuantity", "建议数量", "Text");
        md.Fields.CreateHash();

        // appendRows takes values in this order: tick, warehouse, supplier, SKU, suggested
        // quantity.
        defineFields(rows, {{"CheckedFlag", TFieldType::Boolean},
                            {"WarehouseNo", TFieldType::Integer},
                            {"SupplierNo", TFieldType::Integer},
                            {"SKU", TFieldType::WideString},
                            {"SuggestionQuantity", TFieldType::Currency}});

        // The real order step is saved here and restored in TearDown, so the recorder never
        // outlives the test.
        savedStep = SuggestionOrderStep();
        SuggestionOrderStep() = [this](TAppContext &, const OrderSuggestion_Property &suggestion,
                                       const EditOrder_RecordType &prepared, qint64 &newOrderNo) {
            EXPECT_EQ(suggestion.OrderModuleCode, QStringLiteral("frmPurchasePlanOrder"));
            TPreparedOrder seen;
            seen.master = RowText(*prepared.MasterDataRecord);
            TClientDataSet &detail = *prepared.DetailDataSet;
            for (detail.First(); !detail.Eof(); detail.Next())
                seen.details << RowText(detail);
            prepared_ << seen;
            // Calls are counted from 1. A call listed in cancelled returns false with order number
            // 0; otherwise it returns 2406200000 + the count, so the first saved call gives
            // 2406200001.
            const bool saved = !cancelled.contains(int(prepared_.size()));
            newOrderNo = saved ? 2406200000 + prepared_.size() : 0;
            return saved;
        };
        SetMessageWindows(std::make_unique<TFloatRecorder>(floats));
        // Each message dialog's title is recorded; an Ask dialog is accepted only while confirm is
        // set, and every other dialog is rejected.
        driver.On([this](QWidget *w) {
            auto *dialog = qobject_cast<TfrmMessageDialog *>(w);
            if (!dialog)
                return false;
            messages << dialog->txtTitle->toPlainText();
            if (dialog->DialogType == DialogTypeAsk && confirm)
                dialog->btnOK->click();
            else
                dialog->reject();
            return true;
        });
    }
    void TearDown() override
    {
        SuggestionOrderStep() = savedStep;
        SetMessageWindows(nullptr);
        env.reset();
    }

    TAppContext &ctx() { return env->context; }
    // Appends a field to the report's table 1 after the highest serial so far. keyField links a
    // name column to the number column that holds its key.
    TModuleFieldClass *field(const char *name, const char *caption, const char *control,
                             const char *keyField = nullptr)
    {
        int serial = 0;
        TModuleFieldClass *last = nullptr;
        if (ctx().Metadata.Fields.HasModuleFields(ReportNo, 1, last) && last)
            serial = last->SerialNo;
        TModuleFieldClass *f =
            ctx().Metadata.Fields.AppendModuleField(ReportNo, 1, QString::fromUtf8(name), serial);
        f->FieldCaption = QString::fromUtf8(caption);
        f->ControlTypeCode = QString::fromUtf8(control);
        f->KeyFieldName = keyField ? QString::fromUtf8(keyField) : QString();
        return f;
    }
    void Generate() { CreateOrdersFromSuggestion(ctx(), *report, rows); }

    std::unique_ptr<TShellTestContext> env;
    TModuleClass *report = nullptr;
    TModuleClass *order = nullptr;
    TModuleFieldClass *supplierField = nullptr;
    TClientDataSet rows;
    TSuggestionOrderStep savedStep;
    QList<TPreparedOrder> prepared_;
    // Reset per case by the tests that use it; it is compared against the call count the order
    // step keeps.
    QSet<int> cancelled; // calls (from 1) of the order step that are not saved
    bool confirm = true;
    QStringList floats;
    QStringList messages;
    TModalDriver driver;
};

// A message box shows its lines broken by line feeds alone.
QString Shown(QString text)
{
    // The expected texts are written with CRLF; the dialog's text shows bare line feeds.
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}
// Confirmation for two orders; the tests that make or decline two orders expect it as their only
// message.
const QString Confirm2 = Shown(QStringLiteral("即将生成的单据的数量: 2个【采购订单】\r\n\r\n是否要继续？"));

// Each group reads "key values=position of its last ticked row" after sorting. Trace of the first
// case: sorted rows are 1,7 D E F; 1,9 B C; 9,7 A. The last ticked rows are F at 3, B at 4 (C is
// unticked) and A at 6. An error names the failing row's position in the sorted order.
TEST_F(OrderSuggestionTest, TickedRowsAreGroupedByTheirKeysInSortedOrder)
{
    using Rows = std::initializer_list<std::vector<QVariant>>;
    const QVariant null;
    const struct {
        const char *what;
        Rows data;
        QString keyFields;
        QStringList groups;
        QString error;
    } cases[] = {
        {"keys sorted, the last ticked row of each key",
         {{true, 9, 7, "A", 1},
          {true, 1, 9, "B", 1},
          {false, 1, 9, "C", 1},
          {true, 1, 7, "D", 1},
          {false, 1, 7, "E", 1},
          {true, 1, 7, "F", 1}},
         QStringLiteral("WarehouseNo,SupplierNo"),
         {QStringLiteral("1,7=3"), QStringLiteral("1,9=4"), QStringLiteral("9,7=6")},
         {}},
        {"a ticked row with the key 0",
         {{true, 1, 7, "A", 1}, {true, 1, 0, "B", 1}, {true, 2, 7, "C", 1}},
         QStringLiteral("WarehouseNo,SupplierNo"),
         {},
         QStringLiteral("行号：1\r\n供应商：不能为空。")},
        {"a ticked row without a key",
         {{true, 2, 7, "A", 1}, {true, 2, null, "B", 1}, {true, 1, 7, "C", 1}},
         QStringLiteral("WarehouseNo,SupplierNo"),
         {},
         QStringLiteral("行号：2\r\n供应商：不能为空。")},
        {"an unticked row without a key is no matter",
         {{true, 1, 7, "A", 1}, {false, 1, 0, "B", 1}, {null, 1, null, "C", 1}},
         QStringLiteral("WarehouseNo,SupplierNo"),
         {QStringLiteral("1,7=3")},
         {}},
        {"without key fields one group up to the last ticked row",
         {{true, 2, 7, "A", 1}, {true, 1, 9, "B", 1}, {false, 1, 7, "C", 1}},
         QString(),
         {QStringLiteral("=2")},
         {}},
        {"nothing ticked",
         {{false, 1, 7, "A", 1}, {null, 1, 9, "B", 1}},
         QStringLiteral("WarehouseNo"),
         {},
         {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts with no index and no rows, whatever the previous case left on the set.
        rows.SetIndexFieldNames(QString());
        rows.EmptyDataSet();
        appendRows(rows, c.data);
        // Both outputs are filled with stale values first, so the test proves the grouping
        // overwrites them, clearing them on error.
        QString error = QStringLiteral("old");
        QStringList groups = {QStringLiteral("old=1")};
        GroupCheckedSuggestionRows(ctx().Metadata, *report, rows, c.keyFields, error, groups);
        EXPECT_EQ(groups, c.groups);
        EXPECT_EQ(error, c.error);
    }
}

// Unticked rows are left out, and the supplier 7 group sorts first, so it gets 2406200001. Each
// detail row carries the SKU and its suggested quantity under the order's Quantity field.
TEST_F(OrderSuggestionTest, TwoRowsOfOneSupplierAndOneOfAnotherMakeTwoOrders)
{
    appendRows(rows, {{true, 1, 9, "S9-A", 5},
                      {true, 1, 7, "S7-A", 3},
                      {false, 1, 7, "S7-X", 8},
                      {true, 1, 7, "S7-B", 2},
                      {false, 1, 9, "S9-X", 4}});
    Generate();
    EXPECT_EQ(messages, QStringList{Confirm2});
    ASSERT_EQ(prepared_.size(), 2);
    EXPECT_EQ(prepared_[0].master, QStringLiteral("WarehouseNo=1,SupplierNo=7"));
    EXPECT_EQ(prepared_[0].details,
              (QStringList{QStringLiteral("SKU=S7-A,Quantity=3"), QStringLiteral("SKU=S7-B,Quantity=2")}));
    EXPECT_EQ(prepared_[1].master, QStringLiteral("WarehouseNo=1,SupplierNo=9"));
    EXPECT_EQ(prepared_[1].details, QStringList{QStringLiteral("SKU=S9-A,Quantity=5")});
    EXPECT_EQ(floats, QStringList{QStringLiteral("已经生成单据。\r\n【采购订单】(2)： \r\n单据编号: \r\n"
                                                 "2406200001,2406200002")});
}

TEST_F(OrderSuggestionTest, AnOrderScreenLeftUnsavedSkipsItsGroupAndItsRowsGoWithIt)
{
    // The same rows stay in place for every case; only the cancelled calls change.
    appendRows(rows, {{true, 1, 7, "S7-A", 3}, {true, 1, 7, "S7-B", 2}, {true, 1, 9, "S9-A", 5}});
    const struct {
        const char *what;
        QSet<int> cancelled;
        QStringList floats;
    } cases[] = {
        {"the first cancelled",
         {1},
         {QStringLiteral("已经生成单据。\r\n【采购订单】(1)： \r\n单据编号: \r\n2406200002")}},
        {"the second cancelled",
         {2},
         {QStringLiteral("已经生成单据。\r\n【采购订单】(1)： \r\n单据编号: \r\n2406200001")}},
        {"both cancelled: no message", {1, 2}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        prepared_.clear();
        floats.clear();
        cancelled = c.cancelled;
        Generate();
        ASSERT_EQ(prepared_.size(), 2);
        // The second order holds only its own row, whatever became of the first.
        EXPECT_EQ(prepared_[1].details, QStringList{QStringLiteral("SKU=S9-A,Quantity=5")});
        // Numbers still follow the call count, so when the first call is cancelled the second
        // order reports 2406200002.
        EXPECT_EQ(floats, c.floats);
    }
}

TEST_F(OrderSuggestionTest, NothingIsMadeWithoutATickedRowWithAMissingKeyOrWhenTheUserDeclines)
{
    using Rows = std::initializer_list<std::vector<QVariant>>;
    const struct {
        const char *what;
        Rows data;
        bool confirm;
        QStringList messages;
    } cases[] = {
        {"nothing ticked", {{false, 1, 7, "A", 1}}, true, {QStringLiteral("未勾选【明细表】")}},
        // The complete group of supplier 7 before the row without a key makes no order either.
        {"a ticked row without a key",
         {{true, 1, 7, "A", 1}, {true, 1, 7, "B", 1}, {true, 1, 0, "C", 1}, {true, 2, 9, "D", 1}},
         true,
         {Shown(QStringLiteral("行号：1\r\n供应商：不能为空。"))}},
        {"declined", {{true, 1, 7, "A", 1}, {true, 1, 9, "B", 1}}, false, {Confirm2}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        rows.SetIndexFieldNames(QString());
        rows.EmptyDataSet();
        appendRows(rows, c.data);
        messages.clear();
        confirm = c.confirm;
        Generate();
        EXPECT_EQ(messages, c.messages);
        EXPECT_TRUE(prepared_.isEmpty());
        EXPECT_TRUE(floats.isEmpty());
    }
}

TEST_F(OrderSuggestionTest, TheSelectButtonBecomesTheGenerateButtonAndEditableKeysGetPickers)
{
    // A read-only key column must not get a picker, even though it has a key field.
    supplierField->ReadOnlyFlag = true;
    QWidget form;
    auto *button = new TButton(QStringLiteral("选择 (F7)"), &form);
    button->resize(44, 30);
    button->hide();
    bool selected = false;
    QObject::connect(button, &QAbstractButton::clicked, [&selected] { selected = true; });
    auto *grid = new TDBGridEh(&form);
    grid->setColumns({MakeGridColumn(QStringLiteral("WarehouseName"), QStringLiteral("仓库"), 80),
                      MakeGridColumn(QStringLiteral("SupplierName"), QStringLiteral("供应商"), 80),
                      MakeGridColumn(QStringLiteral("SKU"), QStringLiteral("SKU"), 80)});

    InitOrderSuggestionButton(ctx(), *report, button, grid, &rows);
    EXPECT_FALSE(button->isHidden());
    EXPECT_EQ(button->text(), QStringLiteral("生成【采购订单】"));
    // The button is shown, renamed after the order module and widened to 180 to fit its new
    // caption.
    EXPECT_EQ(button->width(), 180);
    EXPECT_TRUE(grid->columns()[0].editButton);
    EXPECT_TRUE(bool(grid->columns()[0].onEditButton));
    EXPECT_FALSE(grid->columns()[1].editButton); // read-only
    EXPECT_FALSE(grid->columns()[2].editButton); // no key

    // Its click generates (here: nothing ticked) instead of selecting.
    appendRows(rows, {{false, 1, 7, "A", 1}});
    // The click now runs generation: with nothing ticked it only shows the message, and the
    // original select handler never runs.
    button->click();
    EXPECT_FALSE(selected);
    EXPECT_EQ(messages, QStringList{QStringLiteral("未勾选【明细表】")});

    // Any other report keeps its select button.
    TModuleClass &other = AddModule(ctx().Metadata, 30001, QStringLiteral("frmReportSaleOrder"),
                                    QStringLiteral("Report"), QStringLiteral("销售出库报表"));
    auto *plain = new TButton(QStringLiteral("选择 (F7)"), &form);
    plain->hide();
    InitOrderSuggestionButton(ctx(), other, plain, grid, &rows);
    EXPECT_TRUE(plain->isHidden());
    EXPECT_EQ(plain->text(), QStringLiteral("选择 (F7)"));
    // Reports other than the suggestion report are left alone, and searching them is not handled
    // as an order suggestion.
    EXPECT_FALSE(SearchOrderSuggestion(ctx(), other, &form, rows));
}

} // namespace
