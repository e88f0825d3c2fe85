// The order checks that need no server: the list of detail rows whose quantity exceeds the
// stock, the bill-of-materials check of the first row's goods with its offer to enter the
// missing bill at once, and the unique-code flag of the current detail row.
#include "foundation/widgets/messagedialog.h"
#include "orders/screen/baseorderform.h"
#include "orders/saving/orderbusinesschecks.h"
#include "platform/widgets/button.h"
#include "tests/orders/businesschecktesting.h"

#include <QPlainTextEdit>

namespace {

// Builds a currency QVariant from decimal text such as "4.9999". The text must parse, because the
// result of TCurrency::fromString is dereferenced directly.
QVariant Amount(const char *text)
{
    return QVariant::fromValue(*TCurrency::fromString(QString::fromLatin1(text)));
}

class OrderBusinessChecks : public TBusinessCheckFixture {
protected:
    void SetUp() override
    {
        TBusinessCheckFixture::SetUp();
        // Row fills these seven fields by position, so this order and the order of values in Row
        // must stay the same.
        defineFields(detail, {{"SerialNo", TFieldType::Integer},
                              {"GoodsNo", TFieldType::Integer},
                              {"GoodsCode", TFieldType::WideString},
                              {"ColorNo", TFieldType::Integer},
                              {"ColorName", TFieldType::WideString},
                              {"Quantity", TFieldType::Currency},
                              {"CurrentInventoryQuantity", TFieldType::Currency}});
    }
    // Appends one detail row. The serial number is the current count plus one, so rows are
    // numbered 1, 2, 3. ColorNo is goodsNo * 10, so goods 2 gets colour 20. A null stock pointer
    // leaves the stock field Null.
    void Row(int goodsNo, const char *code, const char *colour, const char *quantity, const char *stock)
    {
        appendRows(detail, {{detail.RecordCount() + 1, goodsNo, QString::fromUtf8(code), goodsNo * 10,
                             QString::fromUtf8(colour), Amount(quantity), stock ? Amount(stock) : QVariant()}});
    }

    // The detail rows the checks read. Cases empty it and refill it through Row.
    TClientDataSet detail;
    // Handlers registered with On receive the modal widgets the checks open. Messages is expected
    // to stay empty when nothing asks.
    TModalDriver driver;
};

// ---- the shortage list

TEST_F(OrderBusinessChecks, ShortageListNamesEachRowAboveItsStock)
{
    Row(1, "G1", "红", "5", "5");      // equal: not short
    Row(2, "G2", "蓝", "5", "4.9999"); // short by the smallest step
    Row(3, "G3", "红", "2", "3");
    Row(4, "G4", "白", "1", nullptr); // no stock known
    // Starts on row 1 so the test shows the builder moving the cursor to the first short row.
    detail.First();
    // Preset so the test shows that the builder replaces the text rather than appending to it.
    QString list = QStringLiteral("left over");
    BuildInventoryShortageList(ctx(), *sale, detail, list);
    // Each entry starts with CRLF. The Null stock of G4 is printed as 0 and counts as a shortage.
    // G1, with equal stock, and G3, with more stock, are left out.
    EXPECT_EQ(list, QStringLiteral("\r\n商品编码【G2】/颜色【蓝】：【数量】(5) > 【当前库存】(4.9999)."
                                   "\r\n商品编码【G4】/颜色【白】：【数量】(1) > 【当前库存】(0)."));
    EXPECT_EQ(detail.RecNo(), 2); // on the first short row
}

TEST_F(OrderBusinessChecks, ShortageListStaysEmptyWhenItCannotNameRows)
{
    // A second order module like the sale order, but without a stock field.
    TModuleClass *purchase = ctx().Metadata.Modules.GetModuleByCode(QStringLiteral("frmPurchaseOrder"));
    // The purchase module gets a quantity field and a key field but no stock field, so only the
    // last case's cause is missing.
    purchase->QuantityField = QStringLiteral("Quantity");
    purchase->DetailUseKeyField = QStringLiteral("GoodsNo");
    field(purchase->ModuleNo, 2, "GoodsCode", "商品编码", "GoodsNo", 10001);
    field(purchase->ModuleNo, 2, "Quantity", "数量");
    // Each case removes one thing the list needs. In every case the expected list is empty and the
    // cursor stays where it was.
    const struct {
        const char *name;
        TModuleClass *module;
        std::function<void()> change;
    } cases[] = {
        {"nothing short", sale,
         [this] {
             // Lowers the last row's quantity from 9 to 1, below its stock of 3, so no row is
             // short.
             detail.Last();
             detail.Edit();
             detail.FieldByName(QStringLiteral("Quantity")).SetAsVariant(Amount("1"));
             detail.Post();
         }},
        {"module without detail key fields", sale, [this] { sale->DetailUseKeyField.clear(); }},
        {"module without quantity field", sale, [this] { sale->QuantityField.clear(); }},
        {"no stock field among the module's fields", purchase, [] {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from the same two rows. Row 2 (9 ordered, 3 in stock) is short unless
        // the case's change removes the cause.
        detail.EmptyDataSet();
        Row(1, "G1", "红", "1", "3");
        Row(2, "G2", "蓝", "9", "3");
        c.change();
        detail.First();
        QString list = QStringLiteral("left over");
        BuildInventoryShortageList(ctx(), *c.module, detail, list);
        EXPECT_TRUE(list.isEmpty()) << list.toStdString();
        EXPECT_EQ(detail.RecNo(), 1); // nothing to show: the cursor stays
        // The cases clear fields of the shared sale module, so its key and quantity fields are
        // restored after each one.
        sale->DetailUseKeyField = QStringLiteral("GoodsNo,ColorNo");
        sale->QuantityField = QStringLiteral("Quantity");
    }
}

// ---- the bill of materials

class GoodsComponents : public OrderBusinessChecks {
protected:
    void SetUp() override
    {
        OrderBusinessChecks::SetUp();
        // The bills table is keyed by GoodsNo. Only goods 1 has a bill (number 1), so goods 2 is
        // the one lacking a bill.
        TClientDataSet &bills = data->Table(QStringLiteral("frmGoodsComponent"), QStringLiteral("GoodsNo"),
                                            {{"GoodsComponentNo", TFieldType::Integer},
                                             {"GoodsNo", TFieldType::Integer}});
        appendRows(bills, {{1, 1}});
        // Kept for the edit hook below, which appends to this table.
        billRows = &bills;
        // Replaces the data-entry hook. It counts calls and records the module number and presets.
        // When saveOnEdit is set, it stores bill 99 for the goods number after '=' in the first
        // preset ("GoodsNo=2" gives 2) and reports key "99". Otherwise it returns false, as if
        // nothing was saved.
        ctx().EditBaseDataRecordByModule = [this](TAppContext &, int moduleNo, QString &keyText,
                                                  const QStringList &preset, bool, QString &) {
            ++edits;
            editedModule = moduleNo;
            presets = preset;
            if (!saveOnEdit)
                return false;
            appendRows(*billRows, {{99, preset.value(0).section(u'=', 1).toInt()}});
            keyText = QStringLiteral("99");
            return true;
        };
    }
    // The offer's question is read and answered with `answerYes`.
    void AnswerQuestions()
    {
        // Ignores any widget that is not a message dialog. For a dialog it records the question
        // and the OK caption, then clicks OK or Cancel as answerYes says.
        driver.On([this](QWidget *w) {
            auto *d = qobject_cast<TfrmMessageDialog *>(w);
            if (!d)
                return false;
            ++questions;
            question = d->txtTitle->toPlainText();
            okCaption = d->btnOK->text();
            if (answerYes)
                d->btnOKClick();
            else
                d->btnCancelClick();
            return true;
        });
    }
    bool answerYes = false;

    TClientDataSet *billRows = nullptr;
    // False makes the edit hook return without saving.
    bool saveOnEdit = true;
    int edits = 0;
    int editedModule = 0;
    QStringList presets;
    int questions = 0;
    QString question, okCaption;
};

// The error expected for goods G2 without a bill. The offer's question extends this text.
const QString MissingBill = QStringLiteral("商品编码【G2】：\r\n【商品物料清单】为空。");

TEST_F(GoodsComponents, FirstRowsGoodsNeedsABill)
{
    // Only the first row's goods is checked, so goods {1, 2} passes even though goods 2 has no
    // bill. An empty detail gives no error.
    const struct {
        const char *name;
        std::vector<int> goods;
        const QString *error;
    } cases[] = {
        {"empty detail", {}, nullptr},
        {"first goods has a bill", {1, 2}, nullptr},
        {"first goods has none", {2, 1}, &MissingBill},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        detail.EmptyDataSet();
        for (int g : c.goods)
            Row(g, g == 1 ? "G1" : "G2", "红", "1", "1");
        // Leaves the cursor on the last row so the check has to read the first row whatever the
        // cursor position.
        detail.Last();
        QString error = QStringLiteral("left over");
        CheckGoodsComponentSetting(ctx(), *sale, detail, false, error);
        EXPECT_EQ(error, c.error ? *c.error : QString());
    }
    EXPECT_TRUE(driver.Messages.empty()); // never asks without the ask flag
    // Over the three cases, the bills table is expected to be refreshed at least twice before it
    // is read.
    EXPECT_GE(data->Refreshes.value(QStringLiteral("frmGoodsComponent")), 2); // the bills brought up to date
}

TEST_F(GoodsComponents, OfferEntersTheMissingBillAndChecksAgain)
{
    const struct {
        const char *name;
        bool yes, saved;
        int edits;
        const QString *error;
    } cases[] = {
        {"declined", false, false, 0, &MissingBill},
        {"accepted, nothing saved", true, false, 1, &MissingBill},
        {"accepted and saved", true, true, 1, nullptr},
    };
    // Registered once and reused by every case. Each case resets the counters it reads.
    AnswerQuestions();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Resets the bills to goods 1 only, since the saved case adds bill 99 for goods 2.
        billRows->EmptyDataSet();
        appendRows(*billRows, {{1, 1}});
        detail.EmptyDataSet();
        Row(2, "G2", "红", "1", "1");
        edits = 0;
        questions = 0;
        saveOnEdit = c.saved;
        answerYes = c.yes;
        QString error;
        CheckGoodsComponentSetting(ctx(), *sale, detail, true, error);
        EXPECT_EQ(questions, 1); // the second check does not ask again
        // The box shows the lines; its text box keeps them without the carriage returns.
        EXPECT_EQ(question, QString(MissingBill + QStringLiteral("\r\n\r\n是否要\r\n设置【商品物料清单】？"))
                                .remove(u'\r'));
        // Only the caption's start is compared.
        EXPECT_TRUE(okCaption.startsWith(QStringLiteral("设置"))) << okCaption.toStdString();
        EXPECT_EQ(edits, c.edits);
        if (c.edits) {
            EXPECT_EQ(editedModule, ComponentNo);
            // The goods number of the first row is handed to the entry as a preset.
            EXPECT_EQ(presets, QStringList{QStringLiteral("GoodsNo=2")});
            // The bill-of-materials screen was opened for the entry.
            EXPECT_TRUE(forms().FindFormByName(QStringLiteral("frmGoodsComponent")));
        }
        // When a bill was saved, the second check finds it and the error is cleared. Otherwise the
        // error stays.
        EXPECT_EQ(error, c.error ? *c.error : QString());
    }
}

// ---- the unique-code flag

TEST_F(OrderBusinessChecks, UniqueCodeFlagOfTheCurrentRow)
{
    // A real order screen. Its grid is created on a page so that dtsDetail exists before fields
    // are defined.
    TfrmBaseOrder screen(ctx(), QStringLiteral("frmSaleOrder"));
    auto *page = new QWidget(&screen);
    page->resize(600, 300);
    screen.OrderCreateInitGrid(page);
    EXPECT_FALSE(IsDetailUniqueCodeEnabled(screen)); // no data yet
    defineFields(*screen.dtsDetail, {{"SerialNo", TFieldType::Integer}, {"UniqueCodeEnabled", TFieldType::Boolean}});
    EXPECT_FALSE(IsDetailUniqueCodeEnabled(screen)); // no rows
    // Row 3 leaves the flag Null, and the check reads Null as false.
    appendRows(*screen.dtsDetail, {{1, true}, {2, false}, {3, QVariant()}});
    const bool expected[] = {true, false, false};
    for (int i = 0; i < 3; ++i) {
        // SetRecNo is 1-based, so i + 1 moves to row i of the expected table.
        screen.dtsDetail->SetRecNo(i + 1);
        EXPECT_EQ(IsDetailUniqueCodeEnabled(screen), expected[i]) << i;
    }
    // The dataset is closed before it is redefined without the flag field.
    screen.dtsDetail->Close();
    defineFields(*screen.dtsDetail, {{"SerialNo", TFieldType::Integer}});
    appendRows(*screen.dtsDetail, {{1}});
    EXPECT_FALSE(IsDetailUniqueCodeEnabled(screen)); // a detail without the field
}

} // namespace
