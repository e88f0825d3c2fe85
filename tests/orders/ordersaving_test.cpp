// The save chain of the order screen on the demo account set: each check stops the save with
// its text in one error box, the order stays in editing with every value, nothing reaches the
// server's tables; the totals are tested as they will be saved; a save that gets no answer
// keeps its request and every value; a Save pressed during a save does nothing.
#include "foundation/fieldfunctions.h"
#include "orders/saving/ordersaving.h"
#include "orders/screen/orderworkflowhooks.h"
#include "tests/orders/ordereditingtesting.h"

#include <QMap>
#include <functional>

namespace {

const QString SaleOrder = QStringLiteral("frmSaleOrder");

class OrderSavingTest : public TOrderEditingFixture {
protected:
    TfrmBaseOrder *NewOrder(const QString &code)
    {
        TfrmBaseOrder *screen = Show(code);
        if (screen)
            screen->btnAddClick();
        EXPECT_TRUE(screen && screen->OrderIsInEditing()) << code.toStdString();
        return screen;
    }
    // No field of the module is required: each case makes its own failure.
    void NothingRequired(const TModuleClass &m)
    {
        for (int table : {1, 2})
            for (TModuleFieldClass *f : ctx().Metadata.Fields.TableFields(m.ModuleNo, table))
                f->RequiredFlag = false;
    }
    static void AddRow(TfrmBaseOrder &s, const QMap<QString, QString> &values)
    {
        s.dtsDetail->Append();
        // The change rules may post the row after a value: each value edits it again.
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            EditIfBrowsing(*s.dtsDetail);
            s.dtsDetail->FieldByName(it.key()).SetAsString(it.value());
        }
        PostIfEditing(*s.dtsDetail);
    }
    // A value as stored by some earlier entry, without the change rules following it.
    static void SetRowSilently(TfrmBaseOrder &s, int recNo, const QString &field, const QString &value)
    {
        s.dtsDetail->SetRecNo(recNo);
        s.dtsDetail->Edit();
        SetFieldTextSilently(s.dtsDetail->FieldByName(field), value);
        s.dtsDetail->Post();
    }
    static void SetMasterSilently(TfrmBaseOrder &s, const QString &field, const QString &value)
    {
        s.dtsMain->Edit();
        SetFieldTextSilently(s.dtsMain->FieldByName(field), value);
        s.dtsMain->Post();
    }
    static QString Row(const TfrmBaseOrder &s, int recNo, const QString &field)
    {
        s.dtsDetail->SetRecNo(recNo);
        return s.dtsDetail->FieldByName(field).AsString();
    }
    QString Caption(const TModuleClass &m, int table, const QString &field)
    {
        const TModuleFieldClass *f = ctx().Metadata.Fields.GetModuleField(m.ModuleNo, table, field);
        return f ? f->FieldCaption : QString();
    }
    QString CaptionByKey(const TModuleClass &m, int table, const QString &keyField)
    {
        const TModuleFieldClass *f = ctx().Metadata.Fields.GetModuleFieldByKeyFieldName(m.ModuleNo, table, keyField);
        return f ? f->FieldCaption : QString();
    }
    QStringList ErrorBoxes() const
    {
        QStringList titles;
        for (const TSeenMessage &m : driver.Messages)
            if (m.kind == DialogTypeError)
                titles << m.title;
        return titles;
    }
    QString Count(const QString &table) { return Query(QStringLiteral("select count(*) from %1").arg(table)); }
};

// A sale order of five goods rows, quantity 1 at 10 each, nothing required.
struct TSaleRows {
    static void Fill(TfrmBaseOrder &s, int rows)
    {
        // The new order's copied customer brings its discount; these rows are priced at 10
        // without one.
        if (TField *rate = s.dtsMain->FindField(QStringLiteral("CustomerDiscountRate")); rate && !rate->IsNull()) {
            EditIfBrowsing(*s.dtsMain);
            rate->Clear();
            PostIfEditing(*s.dtsMain);
        }
        for (int i = 1; i <= rows; ++i) {
            s.dtsDetail->Append();
            EditIfBrowsing(*s.dtsDetail);
            s.dtsDetail->FieldByName(u"GoodsNo").SetAsString(QStringLiteral("1"));
            EditIfBrowsing(*s.dtsDetail);
            s.dtsDetail->FieldByName(u"ColorNo").SetAsString(QStringLiteral("1"));
            EditIfBrowsing(*s.dtsDetail);
            s.dtsDetail->FieldByName(u"SizeNo").SetAsString(QString::number(i));
            EditIfBrowsing(*s.dtsDetail);
            s.dtsDetail->FieldByName(u"Quantity").SetAsString(QStringLiteral("1"));
            EditIfBrowsing(*s.dtsDetail);
            s.dtsDetail->FieldByName(u"Price").SetAsString(QStringLiteral("10"));
            PostIfEditing(*s.dtsDetail);
        }
    }
};

} // namespace

// A negative quantity on row 3 and a negative amount on row 5: one line per wrong value, in
// row order, under the count; the order stays in editing with both values, nothing stored.
TEST_F(OrderSavingTest, NegativeRowValuesAreListedByRowNumber)
{
    TModuleClass &m = module(SaleOrder);
    NothingRequired(m);
    TfrmBaseOrder *s = NewOrder(SaleOrder);
    ASSERT_NE(s, nullptr);
    TSaleRows::Fill(*s, 5);
    SetRowSilently(*s, 3, m.QuantityField, QStringLiteral("-1"));
    SetRowSilently(*s, 5, m.AmountField, QStringLiteral("-2"));
    const QString before = Count(QStringLiteral("SaleOrder"));
    driver.Messages.clear();

    s->btnSaveClick();

    const TModuleFieldClass *item = ctx().Metadata.Fields.GetModuleFieldByKeyFieldName(
        m.ModuleNo, 2, m.DetailUseKeyField.section(u',', 0, 0));
    ASSERT_NE(item, nullptr);
    const QString itemText3 = Row(*s, 3, item->FieldName);
    const QString itemText5 = Row(*s, 5, item->FieldName);
    const QString expected = QStringLiteral("错误：(2)\n") + QStringLiteral("(行号#3) ") + item->FieldCaption +
                             QStringLiteral("【") + itemText3 + QStringLiteral("】【") +
                             Caption(m, 2, m.QuantityField) + QStringLiteral("】：不能小于0.\n") +
                             QStringLiteral("(行号#5) ") + item->FieldCaption + QStringLiteral("【") + itemText5 +
                             QStringLiteral("】【") + Caption(m, 2, m.AmountField) + QStringLiteral("】：不能小于0.");
    EXPECT_EQ(ErrorBoxes(), QStringList{expected}) << SeenMessages();
    EXPECT_TRUE(s->OrderIsInEditing());
    EXPECT_EQ(Row(*s, 3, m.QuantityField), QStringLiteral("-1"));
    EXPECT_EQ(Row(*s, 5, m.AmountField), QStringLiteral("-2"));
    EXPECT_EQ(s->dtsDetail->RecordCount(), 5);
    EXPECT_EQ(Count(QStringLiteral("SaleOrder")), before);
    EXPECT_FALSE(s->KeptOrderSave);
}

// Each check of the chain, alone on an order: its text in one error box, the order in
// editing with the value that failed, nothing stored.
TEST_F(OrderSavingTest, EachCheckOfTheChainStopsTheSaveWithItsText)
{
    struct Case {
        const char *what;
        QString code;
        QString table;
        // Makes the failure on the new order and answers the text expected (or, with
        // `contains`, a part of it).
        std::function<QString(TfrmBaseOrder &)> make;
        bool contains = false;
    };
    const QString sameTwo = QStringLiteral("不允许两者相同。");
    const std::vector<Case> cases{
        {"invoice code", QStringLiteral("frmSaleOrderInvoice"), QStringLiteral("SaleOrderInvoice"),
         [&](TfrmBaseOrder &s) {
             AddRow(s, {{QStringLiteral("InvoiceCode"), QStringLiteral("12AB")}});
             return QStringLiteral("【发票代码】不正确。");
         }},
        {"allocate-out warehouses", QStringLiteral("frmAllocateOutOrder"), QStringLiteral("AllocateOutOrder"),
         [&](TfrmBaseOrder &s) {
             const TModuleClass &m = *s.MP;
             const TModuleClass *in = ctx().Metadata.Modules.GetModuleByNo(m.PrimarySubModuleNo);
             EXPECT_NE(in, nullptr);
             if (!in)
                 return QString();
             const TModuleFieldClass *o = ctx().Metadata.Fields.GetModuleFieldByKeyFieldName(m.ModuleNo, 1, m.WarehouseNoField);
             const TModuleFieldClass *i = ctx().Metadata.Fields.GetModuleFieldByKeyFieldName(m.ModuleNo, 1, in->WarehouseNoField);
             EXPECT_TRUE(o && i);
             if (!o || !i)
                 return QString();
             SetMasterSilently(s, o->KeyFieldName, QStringLiteral("2"));
             SetMasterSilently(s, i->KeyFieldName, QStringLiteral("2"));
             return QStringLiteral("【") + o->FieldCaption + QStringLiteral("】, 【") + i->FieldCaption +
                    QStringLiteral("】: \n") + sameTwo;
         }},
        {"transfer accounts", QStringLiteral("frmTransferAccountOrder"), QStringLiteral("TransferAccountOrder"),
         [&](TfrmBaseOrder &s) {
             const TModuleClass &m = *s.MP;
             AddRow(s, {{m.AccountNoField, QStringLiteral("1")}, {m.ToAccountNoField, QStringLiteral("2")}});
             AddRow(s, {{m.AccountNoField, QStringLiteral("2")}, {m.ToAccountNoField, QStringLiteral("2")}});
             return QStringLiteral("【") + CaptionByKey(m, 2, m.AccountNoField) + QStringLiteral("】, 【") +
                    CaptionByKey(m, 2, m.ToAccountNoField) + QStringLiteral("】: \n") + sameTwo;
         }},
        {"one item only", SaleOrder, QStringLiteral("SaleOrder"),
         [&](TfrmBaseOrder &s) {
             s.MP->OnlyOneRecordInDetail = true;
             AddRow(s, {{QStringLiteral("GoodsNo"), QStringLiteral("1")}, {QStringLiteral("Quantity"), QStringLiteral("1")}});
             AddRow(s, {{QStringLiteral("GoodsNo"), QStringLiteral("2")}, {QStringLiteral("Quantity"), QStringLiteral("1")}});
             return QStringLiteral("本单据只允许有一个明细。");
         },
         true},
        {"required master field", SaleOrder, QStringLiteral("SaleOrder"),
         [&](TfrmBaseOrder &s) {
             TModuleFieldClass *f = ctx().Metadata.Fields.GetModuleField(s.MP->ModuleNo, 1, QStringLiteral("DeliveryAddress"));
             EXPECT_NE(f, nullptr);
             if (!f)
                 return QString();
             f->RequiredFlag = true;
             TSaleRows::Fill(s, 1);
             return QStringLiteral("【") + f->FieldCaption + QStringLiteral("】: 此项是必填项。");
         }},
        {"a total below 0 from sums not yet brought up to date", SaleOrder, QStringLiteral("SaleOrder"),
         [&](TfrmBaseOrder &s) {
             const TModuleClass &m = *s.MP;
             TSaleRows::Fill(s, 2); // amounts 10 + 10
             // A row's amount lowered behind the rules, the master's sum and total left
             // from before; the other expense takes the real total below 0 only.
             SetRowSilently(s, 2, m.AmountField, QStringLiteral("-5"));
             SetMasterSilently(s, m.OrderOtherExpenseField, QStringLiteral("-8"));
             SetMasterSilently(s, m.OrderTotalAmountField, QStringLiteral("12"));
             // 10 - 5 - 8 = -3
             return QStringLiteral("【") + Caption(m, 1, m.OrderTotalAmountField) + QStringLiteral("】：-3 < 0.\n") +
                    QStringLiteral("这是不允许的。");
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TModuleClass &m = module(c.code);
        NothingRequired(m);
        TfrmBaseOrder *s = NewOrder(c.code);
        ASSERT_NE(s, nullptr);
        const QString expected = c.make(*s);
        ASSERT_FALSE(expected.isEmpty());
        const QString stored = Count(c.table);
        const QByteArray masterBefore = s->dtsMain->Data();
        const int rowsBefore = s->dtsDetail->RecordCount();
        driver.Messages.clear();

        s->btnSaveClick();

        const QStringList errors = ErrorBoxes();
        ASSERT_EQ(errors.size(), 1) << SeenMessages();
        if (c.contains)
            EXPECT_TRUE(errors[0].contains(expected)) << errors[0].toStdString();
        else
            EXPECT_EQ(errors[0], expected);
        EXPECT_TRUE(s->OrderIsInEditing());
        EXPECT_EQ(s->dtsDetail->RecordCount(), rowsBefore);
        EXPECT_EQ(Count(c.table), stored);
        EXPECT_FALSE(s->KeptOrderSave);
        // The checks before the business rules leave the master as it was (the rules bring
        // the sums up to date, which stay as written).
        const std::string what = c.what;
        if (what == "invoice code" || what == "allocate-out warehouses" || what == "transfer accounts") {
            EXPECT_EQ(s->dtsMain->Data(), masterBefore);
        }
        s->btnCancel->click();
        ASSERT_FALSE(s->OrderIsInEditing());
    }
}

// The sums and the total are written as they will be saved: the master's amount sum follows
// the rows and the total follows the sum, though the sums are written without change rules.
TEST_F(OrderSavingTest, TheTotalFollowsTheSumsTheSaveRecomputes)
{
    TModuleClass &m = module(SaleOrder);
    NothingRequired(m);
    TfrmBaseOrder *s = NewOrder(SaleOrder);
    ASSERT_NE(s, nullptr);
    TSaleRows::Fill(*s, 2);
    SetRowSilently(*s, 2, m.AmountField, QStringLiteral("30"));
    SetMasterSilently(*s, m.OrderOtherExpenseField, QStringLiteral("5"));
    QString text;

    s->CheckOrderBusinessRules(text);

    EXPECT_TRUE(text.isEmpty()) << text.toStdString();
    EXPECT_EQ(Master(*s, m.SumAmountField), QStringLiteral("40"));
    EXPECT_EQ(Master(*s, m.OrderTotalAmountField), QStringLiteral("45"));
}

// Before an audit the order is shown, not edited: a missing required field puts it into
// editing so that the user can fill it.
TEST_F(OrderSavingTest, AMissingRequiredFieldOfAShownOrderStartsEditing)
{
    TModuleClass &m = module(SaleOrder);
    NothingRequired(m);
    TModuleFieldClass *f = ctx().Metadata.Fields.GetModuleField(m.ModuleNo, 1, QStringLiteral("DeliveryAddress"));
    ASSERT_NE(f, nullptr);
    f->RequiredFlag = true;
    TfrmBaseOrder *s = Show(SaleOrder);
    ASSERT_NE(s, nullptr);
    s->OpenOrderNo(QStringLiteral("2406180001")); // admin's, not audited, no delivery address
    ASSERT_FALSE(s->OrderIsInEditing());
    ASSERT_TRUE(MasterIsNull(*s, QStringLiteral("DeliveryAddress")));
    QString text;

    s->ValidateOrder(text);

    EXPECT_EQ(text, QStringLiteral("【") + f->FieldCaption + QStringLiteral("】: 此项是必填项。"));
    EXPECT_TRUE(s->OrderIsInEditing());
    EXPECT_EQ(Master(*s, QStringLiteral("OrderNo")), QStringLiteral("2406180001"));
}

// Unique codes: an enabled item without a code, a code twice, a quantity other than 0 or 1;
// a code without quantity gets 0. The detail stays on the row at fault.
TEST_F(OrderSavingTest, UniqueCodesAreCheckedRowByRow)
{
    TModuleClass &m = module(SaleOrder);
    NothingRequired(m);
    struct Case {
        const char *what;
        // enabled, code, quantity per row ("" = Null)
        std::vector<std::tuple<bool, QString, QString>> rows;
        QString text;
        int stopsOnRow;
    };
    const QString empty = QStringLiteral("该商品启用了唯一码，唯一码不允许为空。");
    const QString twice = QStringLiteral("该商品的唯一码已经存在于本单据的明细列表中。");
    const QString quantity = QStringLiteral("该商品启用了唯一码，数量必须是 0 或者 1，或者不填数量。");
    const std::vector<Case> cases{
        {"enabled without code", {{false, "", "3"}, {true, "", "1"}}, empty, 2},
        {"code twice", {{true, "U1", "1"}, {false, "U2", "1"}, {true, "U1", "1"}}, twice, 3},
        {"quantity 2", {{true, "U1", "1"}, {true, "U2", "2"}}, quantity, 2},
        {"quantity below 0", {{true, "U1", "-1"}}, quantity, 1},
        {"all well", {{true, "U1", "1"}, {true, "U2", "0"}, {false, "", "7"}}, QString(), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TfrmBaseOrder *s = NewOrder(SaleOrder);
        ASSERT_NE(s, nullptr);
        ASSERT_NE(s->dtsDetail->FindField(QStringLiteral("UniqueCodeEnabled")), nullptr);
        ASSERT_NE(s->dtsDetail->FindField(QStringLiteral("UniqueCode")), nullptr);
        TSaleRows::Fill(*s, int(c.rows.size()));
        for (int i = 0; i < int(c.rows.size()); ++i) {
            const auto &[enabled, code, qty] = c.rows[size_t(i)];
            SetRowSilently(*s, i + 1, QStringLiteral("UniqueCodeEnabled"), enabled ? QStringLiteral("true") : QStringLiteral("false"));
            SetRowSilently(*s, i + 1, QStringLiteral("UniqueCode"), code);
            SetRowSilently(*s, i + 1, QStringLiteral("GoodsCode"), QStringLiteral("G-%1").arg(i + 1));
            s->dtsDetail->SetRecNo(i + 1);
            s->dtsDetail->Edit();
            if (qty.isEmpty())
                SetFieldNullSilently(s->dtsDetail->FieldByName(m.QuantityField));
            else
                SetFieldTextSilently(s->dtsDetail->FieldByName(m.QuantityField), qty);
            s->dtsDetail->Post();
        }
        s->dtsDetail->First();
        QString text;

        s->CheckUniqueCodes(text);

        if (c.text.isEmpty()) {
            EXPECT_TRUE(text.isEmpty()) << text.toStdString();
        } else {
            EXPECT_EQ(text, QStringLiteral("【G-%1】").arg(c.stopsOnRow) + QStringLiteral("\r\n") + c.text);
            EXPECT_EQ(s->dtsDetail->RecNo(), c.stopsOnRow);
        }
        s->btnCancel->click();
    }
    // A code without quantity: quantity 0, and it passes.
    TfrmBaseOrder *s = NewOrder(SaleOrder);
    ASSERT_NE(s, nullptr);
    TSaleRows::Fill(*s, 1);
    SetRowSilently(*s, 1, QStringLiteral("UniqueCode"), QStringLiteral("U9"));
    s->dtsDetail->Edit();
    SetFieldNullSilently(s->dtsDetail->FieldByName(m.QuantityField));
    s->dtsDetail->Post();
    QString text;
    s->CheckUniqueCodes(text);
    EXPECT_TRUE(text.isEmpty()) << text.toStdString();
    EXPECT_EQ(Row(*s, 1, m.QuantityField), QStringLiteral("0"));
}

// A Save pressed while a save runs (its calls let events through) does nothing.
TEST_F(OrderSavingTest, ASavePressedDuringASaveIsIgnored)
{
    TModuleClass &m = module(SaleOrder);
    NothingRequired(m);
    TfrmBaseOrder *s = NewOrder(SaleOrder);
    ASSERT_NE(s, nullptr);
    TSaleRows::Fill(*s, 1);
    // A received order's mapping runs inside the save: the second press happens there.
    m.IsForeign = true;
    TOrderWorkflowHooks saved = OrderWorkflowHooks();
    int mappings = 0;
    OrderWorkflowHooks().MapForeignOrderDetail = [&](TfrmBaseOrder &screen, QString &text, bool &) {
        ++mappings;
        screen.btnSaveClick();
        text = QStringLiteral("stop here");
    };
    driver.Messages.clear();

    s->btnSaveClick();

    OrderWorkflowHooks() = saved;
    m.IsForeign = false;
    EXPECT_EQ(mappings, 1);
    EXPECT_EQ(ErrorBoxes(), QStringList{QStringLiteral("stop here")});
    EXPECT_TRUE(s->OrderIsInEditing());
}

// The server cannot be reached: the save gets no answer, the request is kept as sent, every
// value entered stays, the order stays in editing; Cancel drops what was kept.
TEST_F(OrderSavingTest, ASaveWithoutAnAnswerKeepsTheRequestAndEveryValue)
{
    TModuleClass &m = module(SaleOrder);
    NothingRequired(m);
    TfrmBaseOrder *s = NewOrder(SaleOrder);
    ASSERT_NE(s, nullptr);
    SetMaster(*s, QStringLiteral("ContactPerson"), QStringLiteral("kept"));
    TSaleRows::Fill(*s, 2);
    SetRowSilently(*s, 2, m.QuantityField, QStringLiteral("3"));
    const QByteArray detailLog = s->dtsDetail->Delta();
    server->Kill();
    driver.Messages.clear();

    s->btnSaveClick();

    EXPECT_FALSE(ErrorBoxes().isEmpty()) << SeenMessages();
    EXPECT_TRUE(s->OrderIsInEditing());
    EXPECT_EQ(Master(*s, QStringLiteral("ContactPerson")), QStringLiteral("kept"));
    EXPECT_TRUE(MasterIsNull(*s, QStringLiteral("OrderNo")));
    EXPECT_EQ(s->dtsDetail->RecordCount(), 2);
    EXPECT_EQ(Row(*s, 2, m.QuantityField), QStringLiteral("3"));
    EXPECT_EQ(s->dtsDetail->Delta(), detailLog) << "the detail's change log is the user's";
    ASSERT_TRUE(s->KeptOrderSave);
    EXPECT_TRUE(s->KeptOrderSave->IsNewOrder);
    EXPECT_EQ(s->KeptOrderSave->ModuleNo, m.ModuleNo);
    EXPECT_EQ(s->KeptOrderSave->MainSnapshot, s->dtsMain->Data());
    EXPECT_EQ(s->KeptOrderSave->DetailSnapshot, s->dtsDetail->Data());
    // The exit path answers that nothing was saved.
    driver.Messages.clear();
    EXPECT_FALSE(s->SaveUnsavedOrder());
    EXPECT_TRUE(s->KeptOrderSave);
    EXPECT_TRUE(s->OrderIsInEditing());
}
