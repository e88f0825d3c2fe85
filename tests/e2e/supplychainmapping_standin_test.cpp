// Orders received from partners, opened and saved on the real stand-in. The orders are put
// into the demo account set behind the server as a partner's server would have stored
// them: the partner's goods codes, colours, sizes and materials in the "Foreign" columns,
// the own keys 0. The cases:
//  - opening maps every row: a goods code found in the mapping whatever its letter case, a
//    colour the customer never sent before asked once for two rows (the mapping's add form,
//    preset with the customer, its colour and no name), an empty colour or size taken as
//    number 1; the mapped rows are stored at once and the order then edits and saves
//    against the stored rows;
//  - a row without goods code stays unmapped: the save says "1【数据】: 未建立映射关系。"
//    and stores nothing, and without the mapping the required-field check still refuses the
//    row's goods number 0;
//  - a goods mapping whose stored partner name differs from the one received is renamed
//    without asking;
//  - a received material order maps through the supplier material mapping;
//  - the customer's record takes the account-set name a saved order arrived with, once;
//  - which mapping modules and detail fields each side of received orders uses;
//  - the add form of a colour mapping as the user sees it (a picture).
#include "basedata/basedataeditform.h"
#include "foundation/fieldfunctions.h"
#include "foundation/widgets/messagedialog.h"
#include "orders/screen/orderworkflowhooks.h"
#include "orders/exchange/supplychainmapping.h"
#include "shell/appcontext.h"
#include "tests/orders/ordereditingtesting.h"
#include "tests/platformwidgets/screenshottesting.h"
#include "tests/support/scriptededitform.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

const QString CustomerOrder = QStringLiteral("frmCustomerPurchasePlanOrder");
const QString CustomerOrderTable = QStringLiteral("CustomerPurchasePlanOrder");
const QString MaterialOrder = QStringLiteral("frmSupplierSaleMaterialPlanOrder");
const QString MaterialOrderTable = QStringLiteral("SupplierSaleMaterialPlanOrder");
const qint64 ReceivedOrderNo = 2406190001;

// One received goods row: the partner's goods code and name, colour and size.
struct TReceivedGoodsRow {
    QString goodsCode, goodsName, colour, size;
    int quantity = 10;
};

class SupplyChainMappingE2E : public TOrderEditingFixture {
protected:
    void SetUp() override
    {
        TOrderEditingFixture::SetUp();
        if (HasFatalFailure())
            return;
        // A day after the demo's last edits, so base-data records saved here stamp after them.
        server->Command(QStringLiteral("clock 2024-06-21 10:00:00"));
        // An edit screen still open long after showing (a save that failed, or one left to
        // the user) is closed and noted, so no case waits for a user.
        driver.On([this](QWidget *w) {
            auto *dialog = qobject_cast<QDialog *>(w);
            auto *edit = dialog ? dialog->findChild<TfrmBaseDataEdit *>() : nullptr;
            if (!edit || keepEditScreens)
                return false;
            if (openEdit != dialog) {
                openEdit = dialog;
                openSince.start();
            } else if (openSince.elapsed() > 20 * TfrmBase::AfterFormShowDelayMs) {
                leftOpen << dialog->windowTitle();
                openEdit = nullptr;
                QTimer::singleShot(0, edit, [edit] { edit->close(); });
            }
            return true;
        });
    }
    void TearDown() override
    {
        OrderWorkflowHooks() = savedHooks;
        if (savedEdit)
            ctx().EditBaseDataRecordByModule = savedEdit;
        TOrderEditingFixture::TearDown();
    }

    // Every launch of a base-data edit screen is counted by module code (and whether it saved
    // by itself) before it goes to the program's launcher.
    void CountEditLaunches()
    {
        savedEdit = ctx().EditBaseDataRecordByModule;
        ctx().EditBaseDataRecordByModule = [this](TAppContext &c, int moduleNo, QString &keyText,
                                                  const QStringList &presets, bool autoSave, QString &errorText) {
            const TModuleClass *m = c.Metadata.Modules.GetModuleByNo(moduleNo);
            editLaunches << (m ? m->ModuleCode : QString()) + (autoSave ? QStringLiteral(" auto") : QString()) +
                                QStringLiteral(" ") + keyText;
            editPresets << presets;
            return savedEdit(c, moduleNo, keyText, presets, autoSave, errorText);
        };
    }

    void SeedCustomerOrder(qint64 orderNo, int customerNo, const std::vector<TReceivedGoodsRow> &rows)
    {
        Exec(QStringLiteral("insert into %1 (OrderNo, OrderDate, CreatorNo, CreateDate, EditorNo, EditDate, AuditFlag, "
                            "ForeignOrderNo, ForeignAuditFlag, CustomerNo) values (%2, '2024-06-19', 1, "
                            "'2024-06-19 09:00:00', 1, '2024-06-19 09:00:00', 0, 2406190077, 1, %3)")
                 .arg(CustomerOrderTable)
                 .arg(orderNo)
                 .arg(customerNo));
        int serial = 0;
        for (const TReceivedGoodsRow &r : rows) {
            ++serial;
            Exec(QStringLiteral("insert into %1Detail (OrderNo, SerialNo, ForeignGoodsCode, ForeignGoodsName, "
                                "ForeignColorName, ForeignSizeName, GoodsNo, ColorNo, SizeNo, Quantity, Price, Amount, "
                                "EditDate) values (%2, %3, %4, %5, %6, %7, 0, 0, 0, %8, 20, %9, '2024-06-19 09:00:00')")
                     .arg(CustomerOrderTable)
                     .arg(orderNo)
                     .arg(serial)
                     .arg(Sql(r.goodsCode), Sql(r.goodsName), Sql(r.colour), Sql(r.size))
                     .arg(r.quantity)
                     .arg(r.quantity * 20));
        }
    }
    static QString Sql(const QString &text) { return u'\'' + QString(text).replace(u'\'', QStringLiteral("''")) + u'\''; }

    // The stored rows "serial:goods/colour/size" in serial order.
    QString StoredGoodsRows(qint64 orderNo)
    {
        return Query(QStringLiteral("select group_concat(r, ',') from (select SerialNo || ':' || GoodsNo || '/' || "
                                    "ColorNo || '/' || SizeNo as r from %1Detail where OrderNo=%2 order by SerialNo)")
                         .arg(CustomerOrderTable)
                         .arg(orderNo));
    }
    // Rows of a detail data set the same way.
    static QString GoodsRowsOf(TClientDataSet &d)
    {
        QStringList rows;
        for (d.First(); !d.Eof(); d.Next())
            rows << d.FieldByName(u"SerialNo").AsString() + u':' + d.FieldByName(u"GoodsNo").AsString() + u'/' +
                        d.FieldByName(u"ColorNo").AsString() + u'/' + d.FieldByName(u"SizeNo").AsString();
        return rows.join(u',');
    }
    QStringList ErrorBoxes() const
    {
        QStringList titles;
        for (const TSeenMessage &m : driver.Messages)
            if (m.kind == DialogTypeError)
                titles << m.title;
        return titles;
    }
    TfrmBaseOrder *Open(const QString &code, qint64 orderNo)
    {
        // The screen opens the oldest order not audited by itself, which may be this one.
        TfrmBaseOrder *s = Show(code);
        if (s && Master(*s, QStringLiteral("OrderNo")) != QString::number(orderNo))
            s->SwitchPageAndOpenOrderNo(QString::number(orderNo));
        return s;
    }
    static void SetRow(TfrmBaseOrder &s, int recNo, const QString &field, const QString &value)
    {
        s.dtsDetail->SetRecNo(recNo);
        EditIfBrowsing(*s.dtsDetail);
        s.dtsDetail->FieldByName(field).SetAsString(value);
        PostIfEditing(*s.dtsDetail);
    }

    const TOrderWorkflowHooks savedHooks = OrderWorkflowHooks();
    std::function<bool(TAppContext &, int, QString &, const QStringList &, bool, QString &)> savedEdit;
    QStringList editLaunches;
    QList<QStringList> editPresets;
    bool keepEditScreens = false;
    QPointer<QDialog> openEdit;
    QElapsedTimer openSince;
    QStringList leftOpen;
};

TEST_F(SupplyChainMappingE2E, OpeningMapsEveryRowAskingOncePerNewValueAndStoresTheRows)
{
    RegisterScriptedEditForm(*ctx().FormFactory);
    CountEditLaunches();
    // The user maps the customer's "枣红" to the own colour 8 (酒红) and saves.
    ScriptedEditScript().react = [this](const TBaseDataEditLaunch &launch) {
        if (launch.module && launch.module->ModuleCode == u"frmCustomerColorMapping") {
            Exec(QStringLiteral("insert into CustomerColorMapping (CustomerNo, ColorNo, ForeignColorCode, "
                                "ForeignColorName, EditDate) values (1, 8, '枣红', '', '2024-06-20 10:00:00')"));
            return TScriptedEditStep::Save(QStringLiteral("1,8"));
        }
        return TScriptedEditStep::Cancel();
    };
    SeedCustomerOrder(ReceivedOrderNo, 1,
                      {{QStringLiteral("ys-t02"), QStringLiteral("V领棉T"), QStringLiteral("枣红"), QString()},
                       {QStringLiteral("YS-C05"), QStringLiteral("牛津衬衫"), QStringLiteral("枣红"), QString()},
                       {QStringLiteral("YS-T02"), QStringLiteral("V领棉T"), QString(), QString()},
                       {QStringLiteral("YS-C05"), QStringLiteral("牛津衬衫"), QStringLiteral("NV"), QString()}});
    TfrmBaseOrder *s = Open(CustomerOrder, ReceivedOrderNo);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(Master(*s, QStringLiteral("OrderNo")), QString::number(ReceivedOrderNo));

    // Asked once, for the colour; goods found by code in any letter case, "NV" by its mapping,
    // the empty colour and the sizes as number 1.
    EXPECT_EQ(editLaunches, QStringList{QStringLiteral("frmCustomerColorMapping ")});
    ASSERT_EQ(editPresets.size(), 1);
    const QString customerName = Query(QStringLiteral("select CustomerName from Customer where CustomerNo=1"));
    EXPECT_EQ(editPresets.front(),
              (QStringList{QStringLiteral("CustomerNo=1"), QStringLiteral("CustomerName=") + customerName,
                           QStringLiteral("ForeignColorCode=枣红"), QStringLiteral("ForeignColorName=")}));
    const QString expected = QStringLiteral("1:2/8/1,2:3/8/1,3:2/1/1,4:3/3/1");
    EXPECT_EQ(StoredGoodsRows(ReceivedOrderNo), expected);
    EXPECT_EQ(GoodsRowsOf(*s->dtsDetail), expected);
    EXPECT_EQ(s->dtsDetail->ChangeCount(), 0) << "the order shows as stored, nothing pending";
    EXPECT_TRUE(s->dtsDetail->LogChanges());
    // What the screen keeps as loaded is the stored order too: the packet a save compares
    // with and the mirror of previous values.
    ASSERT_TRUE(s->DetailOriginalData.has_value());
    TClientDataSet asLoaded;
    asLoaded.SetData(*s->DetailOriginalData);
    EXPECT_EQ(GoodsRowsOf(asLoaded), expected);
    EXPECT_EQ(GoodsRowsOf(*s->dtsDetailCopy), expected);
    EXPECT_EQ(s->OrderSerialNo, 4);
    EXPECT_TRUE(ErrorBoxes().isEmpty()) << SeenMessages();

    // Opened again, nothing is asked: the rows carry their own keys now.
    s->SwitchPageAndOpenOrderNo(QString::number(ReceivedOrderNo));
    EXPECT_EQ(editLaunches.size(), 1);

    // The order as loaded is the stored one: an edit saves against it.
    s->btnEditClick();
    ASSERT_TRUE(s->OrderIsInEditing());
    SetRow(*s, 2, QStringLiteral("Quantity"), QStringLiteral("7"));
    s->btnSaveClick();
    EXPECT_TRUE(ErrorBoxes().isEmpty()) << SeenMessages();
    EXPECT_FALSE(s->OrderIsInEditing());
    EXPECT_EQ(Query(QStringLiteral("select group_concat(q, ',') from (select SerialNo || ':' || (Quantity+0) as q "
                                   "from %1Detail where OrderNo=%2 order by SerialNo)")
                        .arg(CustomerOrderTable)
                        .arg(ReceivedOrderNo)),
              QStringLiteral("1:10,2:7,3:10,4:10"));
    EXPECT_EQ(StoredGoodsRows(ReceivedOrderNo), expected);
}

TEST_F(SupplyChainMappingE2E, ARowWithoutGoodsCodeStaysUnmappedAndStopsTheSave)
{
    RegisterScriptedEditForm(*ctx().FormFactory);
    CountEditLaunches();
    SeedCustomerOrder(ReceivedOrderNo, 1,
                      {{QStringLiteral("YS-T02"), QStringLiteral("V领棉T"), QStringLiteral("NV"), QString()},
                       {QString(), QStringLiteral("无编号"), QStringLiteral("NV"), QString()}});
    TfrmBaseOrder *s = Open(CustomerOrder, ReceivedOrderNo);
    ASSERT_NE(s, nullptr);
    // Opening says nothing about it; the mapped row is stored, the other keeps its goods 0.
    EXPECT_TRUE(ErrorBoxes().isEmpty()) << SeenMessages();
    EXPECT_TRUE(editLaunches.isEmpty()) << editLaunches.join(u'\n').toStdString();
    EXPECT_EQ(StoredGoodsRows(ReceivedOrderNo), QStringLiteral("1:2/3/1,2:0/3/1"));

    s->btnEditClick();
    ASSERT_TRUE(s->OrderIsInEditing());
    SetRow(*s, 1, QStringLiteral("Quantity"), QStringLiteral("4"));
    s->btnSaveClick();
    EXPECT_EQ(ErrorBoxes(), QStringList{QStringLiteral("1【数据】: 未建立映射关系。")});
    EXPECT_TRUE(s->OrderIsInEditing());
    EXPECT_EQ(Query(QStringLiteral("select Quantity+0 from %1Detail where OrderNo=%2 and SerialNo=1")
                        .arg(CustomerOrderTable)
                        .arg(ReceivedOrderNo)),
              QStringLiteral("10"));

    // Without the mapping the row's goods number 0 is still refused, by the required fields.
    driver.Messages.clear();
    OrderWorkflowHooks().MapForeignOrderDetail = nullptr;
    QString text;
    s->CheckOrderBeforeSaveAll(text);
    EXPECT_FALSE(text.isEmpty());
    EXPECT_TRUE(text.endsWith(QStringLiteral("此项是必填项。"))) << text.toStdString();
    EXPECT_EQ(Query(QStringLiteral("select Quantity+0 from %1Detail where OrderNo=%2 and SerialNo=1")
                        .arg(CustomerOrderTable)
                        .arg(ReceivedOrderNo)),
              QStringLiteral("10"));
}

// A received order without its partner cannot be mapped: opening leaves its rows as they
// came and says nothing.
TEST_F(SupplyChainMappingE2E, AnOrderWithoutPartnerIsLeftAsReceived)
{
    CountEditLaunches();
    SeedCustomerOrder(ReceivedOrderNo, 0,
                      {{QStringLiteral("YS-T02"), QStringLiteral("V领棉T"), QStringLiteral("NV"), QString()}});
    TfrmBaseOrder *s = Open(CustomerOrder, ReceivedOrderNo);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(Master(*s, QStringLiteral("OrderNo")), QString::number(ReceivedOrderNo));
    EXPECT_TRUE(editLaunches.isEmpty()) << editLaunches.join(u'\n').toStdString();
    EXPECT_EQ(StoredGoodsRows(ReceivedOrderNo), QStringLiteral("1:0/0/0"));
    EXPECT_EQ(GoodsRowsOf(*s->dtsDetail), QStringLiteral("1:0/0/0"));
    EXPECT_TRUE(driver.Messages.empty()) << SeenMessages();
}

TEST_F(SupplyChainMappingE2E, AMappingWhosePartnerNameChangedIsRenamedWithoutAsking)
{
    CountEditLaunches();
    SeedCustomerOrder(ReceivedOrderNo, 1,
                      {{QStringLiteral("YS-T02"), QStringLiteral("V领棉T 2024款"), QStringLiteral("NV"), QString()}});
    TfrmBaseOrder *s = Open(CustomerOrder, ReceivedOrderNo);
    ASSERT_NE(s, nullptr);
    // The goods mapping was edited by itself (no add form, no question) and stored.
    EXPECT_EQ(editLaunches, QStringList{QStringLiteral("frmCustomerGoodsMapping auto 1,2")});
    ASSERT_EQ(editPresets.size(), 1);
    EXPECT_EQ(editPresets.front(), QStringList{QStringLiteral("ForeignGoodsName=V领棉T 2024款")});
    EXPECT_EQ(Query(QStringLiteral("select ForeignGoodsName from CustomerGoodsMapping where CustomerNo=1 and GoodsNo=2")),
              QStringLiteral("V领棉T 2024款"));
    EXPECT_EQ(Query(QStringLiteral("select ForeignGoodsCode from CustomerGoodsMapping where CustomerNo=1 and GoodsNo=2")),
              QStringLiteral("YS-T02"));
    // The colour mapping's stored name stays: the row carries no colour name of its own.
    EXPECT_EQ(Query(QStringLiteral("select ForeignColorName from CustomerColorMapping where CustomerNo=1 and ColorNo=3")),
              QStringLiteral("海军蓝"));
    EXPECT_EQ(StoredGoodsRows(ReceivedOrderNo), QStringLiteral("1:2/3/1"));
    EXPECT_TRUE(leftOpen.isEmpty()) << leftOpen.join(u'\n').toStdString();
    EXPECT_TRUE(ErrorBoxes().isEmpty()) << SeenMessages();
}

TEST_F(SupplyChainMappingE2E, AReceivedMaterialOrderMapsThroughTheSupplierMaterialMapping)
{
    RegisterScriptedEditForm(*ctx().FormFactory);
    CountEditLaunches();
    ScriptedEditScript().react = [this](const TBaseDataEditLaunch &launch) {
        if (launch.module && launch.module->ModuleCode == u"frmSupplierMaterialMapping") {
            Exec(QStringLiteral("insert into SupplierMaterialMapping (SupplierNo, MaterialNo, ForeignMaterialCode, "
                                "ForeignMaterialName, EditDate) values (1, 6, 'ZP-5', '五号拉链', "
                                "'2024-06-20 10:00:00')"));
            return TScriptedEditStep::Save(QStringLiteral("1,6"));
        }
        return TScriptedEditStep::Cancel();
    };
    Exec(QStringLiteral("insert into %1 (OrderNo, OrderDate, CreatorNo, CreateDate, EditorNo, EditDate, AuditFlag, "
                        "ForeignOrderNo, ForeignAuditFlag, SupplierNo) values (%2, '2024-06-19', 1, "
                        "'2024-06-19 09:00:00', 1, '2024-06-19 09:00:00', 0, 2406190088, 1, 1)")
             .arg(MaterialOrderTable)
             .arg(ReceivedOrderNo));
    int serial = 0;
    for (const auto &[code, name] : {std::pair{"hf-ox210", "牛津纺210g"}, std::pair{"ZP-5", "五号拉链"}})
        Exec(QStringLiteral("insert into %1Detail (OrderNo, SerialNo, ForeignMaterialCode, ForeignMaterialName, "
                            "MaterialNo, Quantity, Price, Amount, EditDate) values (%2, %3, '%4', '%5', 0, 100, 2, 200, "
                            "'2024-06-19 09:00:00')")
                 .arg(MaterialOrderTable)
                 .arg(ReceivedOrderNo)
                 .arg(++serial)
                 .arg(QString::fromUtf8(code), QString::fromUtf8(name)));

    TfrmBaseOrder *s = Open(MaterialOrder, ReceivedOrderNo);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(editLaunches, QStringList{QStringLiteral("frmSupplierMaterialMapping ")});
    ASSERT_EQ(editPresets.size(), 1);
    const QString supplierName = Query(QStringLiteral("select SupplierName from Supplier where SupplierNo=1"));
    EXPECT_EQ(editPresets.front(),
              (QStringList{QStringLiteral("SupplierNo=1"), QStringLiteral("SupplierName=") + supplierName,
                           QStringLiteral("ForeignMaterialCode=ZP-5"), QStringLiteral("ForeignMaterialName=五号拉链")}));
    EXPECT_EQ(Query(QStringLiteral("select group_concat(r, ',') from (select SerialNo || ':' || MaterialNo as r from "
                                   "%1Detail where OrderNo=%2 order by SerialNo)")
                        .arg(MaterialOrderTable)
                        .arg(ReceivedOrderNo)),
              QStringLiteral("1:2,2:6"));
    EXPECT_TRUE(ErrorBoxes().isEmpty()) << SeenMessages();
}

// The received order names the account set it came from; the customer's record takes that
// name when the order is saved, by itself and only while it holds another one.
TEST_F(SupplyChainMappingE2E, TheCustomerTakesTheReceivedAccountSetNameOnce)
{
    CountEditLaunches();
    ASSERT_EQ(module(CustomerOrder).UserDatabaseNameField, QStringLiteral("UserDatabaseName"));
    // The order comes from an account set the customer's record does not name yet.
    ASSERT_NE(Query(QStringLiteral("select UserDatabaseName from Customer where CustomerNo=1")), QStringLiteral("yishang2"));
    SeedCustomerOrder(ReceivedOrderNo, 1,
                      {{QStringLiteral("YS-T02"), QStringLiteral("V领棉T"), QStringLiteral("NV"), QString()}});
    Exec(QStringLiteral("update %1 set UserDatabaseName='yishang2' where OrderNo=%2").arg(CustomerOrderTable).arg(ReceivedOrderNo));
    TfrmBaseOrder *s = Open(CustomerOrder, ReceivedOrderNo);
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(editLaunches.isEmpty()) << "opening alone writes no partner record";

    for (const QString &quantity : {QStringLiteral("8"), QStringLiteral("6")}) {
        SCOPED_TRACE(quantity.toStdString());
        s->btnEditClick();
        ASSERT_TRUE(s->OrderIsInEditing());
        SetRow(*s, 1, QStringLiteral("Quantity"), quantity);
        s->btnSaveClick();
        EXPECT_FALSE(s->OrderIsInEditing());
        EXPECT_EQ(Query(QStringLiteral("select Quantity+0 from %1Detail where OrderNo=%2 and SerialNo=1")
                            .arg(CustomerOrderTable)
                            .arg(ReceivedOrderNo)),
                  quantity);
        // Written after the first save only: the second finds the name already there.
        EXPECT_EQ(editLaunches, QStringList{QStringLiteral("frmCustomer auto 1")});
        EXPECT_EQ(Query(QStringLiteral("select UserDatabaseName from Customer where CustomerNo=1")),
                  QStringLiteral("yishang2"));
    }
    ASSERT_EQ(editPresets.size(), 1);
    EXPECT_EQ(editPresets.front(), QStringList{QStringLiteral("UserDatabaseName=yishang2")});
    EXPECT_TRUE(leftOpen.isEmpty()) << leftOpen.join(u'\n').toStdString();
    EXPECT_TRUE(ErrorBoxes().isEmpty()) << SeenMessages();
}

// Which mapping modules a received order uses, and which detail fields each one reads
// and writes, on the demo's own modules.
TEST_F(SupplyChainMappingE2E, MappingModulesAndFieldsFollowTheOrderSide)
{
    struct TCase {
        const char16_t *module;
        QStringList mappings; // "mapping module: key field, display field, partner field, partner name field"
    };
    const TCase cases[] = {
        {u"frmCustomerPurchasePlanOrder",
         {QStringLiteral("frmCustomerGoodsMapping: GoodsNo GoodsCode ForeignGoodsCode ForeignGoodsName"),
          QStringLiteral("frmCustomerColorMapping: ColorNo ColorName ForeignColorName "),
          QStringLiteral("frmCustomerSizeMapping: SizeNo SizeName ForeignSizeName ")}},
        {u"frmSupplierSaleOrder",
         {QStringLiteral("frmSupplierGoodsMapping: GoodsNo GoodsCode ForeignGoodsCode ForeignGoodsName"),
          QStringLiteral("frmSupplierColorMapping: ColorNo ColorName ForeignColorName "),
          QStringLiteral("frmSupplierSizeMapping: SizeNo SizeName ForeignSizeName ")}},
        {u"frmSupplierSaleMaterialOrder",
         {QStringLiteral("frmSupplierMaterialMapping: MaterialNo MaterialCode ForeignMaterialCode ForeignMaterialName")}},
        // Neither side: nothing to map, and that is no failure.
        {u"frmAllocateOutOrder", {}},
    };
    for (const TCase &c : cases) {
        const QString code = QString::fromUtf16(c.module);
        SCOPED_TRACE(code.toStdString());
        TPartnerMappingList mappings;
        ASSERT_TRUE(BuildPartnerMappings(ctx(), module(code), 2, mappings));
        QStringList built;
        for (const TSupplyChainMappingClass &m : mappings)
            built << m.ModuleProperty->ModuleCode + QStringLiteral(": ") + m.KeyField + u' ' + m.UniqueField + u' ' +
                         m.ForeignKeyField + u' ' + m.ForeignNameField;
        EXPECT_EQ(built, c.mappings);
    }
    // A detail table without the display field of one mapping fails the whole set.
    TModuleClass &received = module(QStringLiteral("frmSupplierSaleMaterialOrder"));
    const QString saved = received.ModuleUseTypeCode;
    received.ModuleUseTypeCode = QStringLiteral("Goods");
    TPartnerMappingList mappings;
    EXPECT_FALSE(BuildPartnerMappings(ctx(), received, 2, mappings));
    EXPECT_TRUE(mappings.empty());
    received.ModuleUseTypeCode = saved;
}

// The colour mapping's add form as a received order opens it: the customer, the customer's
// colour and an empty own colour for the user to choose. Cancelled, the row stays unmapped.
TEST_F(SupplyChainMappingE2E, Picture)
{
    // Every showing of an edit screen is left to settle, then closed; the first is pictured.
    keepEditScreens = true;
    bool pictured = false;
    bool closing = false;
    QPointer<QDialog> handled;
    QElapsedTimer settle;
    driver.On([&](QWidget *w) {
        // Closing a filled edit screen asks first: "否" closes it unsaved (Escape would go back).
        if (auto *box = qobject_cast<TfrmMessageDialog *>(w)) {
            if (!box->txtTitle->toPlainText().contains(QStringLiteral("数据未保存")))
                return false;
            box->btnCancelClick();
            return true;
        }
        auto *dialog = qobject_cast<QDialog *>(w);
        auto *edit = dialog ? dialog->findChild<TfrmBaseDataEdit *>() : nullptr;
        if (!edit)
            return false;
        if (closing)
            return true;
        if (handled != dialog) {
            handled = dialog;
            settle.start();
            return true;
        }
        if (settle.elapsed() < 3 * TfrmBase::AfterFormShowDelayMs)
            return true;
        closing = true;
        QTimer::singleShot(0, edit, [&, edit] {
            if (!pictured)
                SaveScreenshot(edit->window(), QStringLiteral("partner_mapping"));
            pictured = true;
            edit->close();
            handled = nullptr;
            closing = false;
        });
        return true;
    });
    SeedCustomerOrder(ReceivedOrderNo, 1,
                      {{QStringLiteral("YS-T02"), QStringLiteral("V领棉T"), QStringLiteral("枣红"), QString()}});
    TfrmBaseOrder *s = Open(CustomerOrder, ReceivedOrderNo);
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(pictured);
    EXPECT_EQ(StoredGoodsRows(ReceivedOrderNo), QStringLiteral("1:2/0/1"));
}

} // namespace
