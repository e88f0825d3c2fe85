// The order screen's builders and its button rules, offscreen over the demo account set on
// the real stand-in: the top bar, the order toolbar with its function keys and menus, the
// master panels with the navigation row, the order-list page, the detail toolbar, the
// code-input set-up per kind of detail, the rule that applies edit mode, audit state and
// rights to the buttons, and the rescan question.
#include "foundation/widgets/controlfactory.h"
#include "foundation/widgets/messagedialog.h"
#include "metadata/core/featureswitches.h"
#include "metadata/core/modulefieldclass.h"
#include "metadata/core/modulefieldregistry.h"
#include "orders/editing/detailcodeinput.h"
#include "orders/screen/orderbuilders.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/dataset/recordset.h"
#include "platform/widgets/buttonedit.h"
#include "platform/widgets/comboboxeh.h"
#include "platform/widgets/dbcheckbox.h"
#include "platform/widgets/datasource.h"
#include "platform/widgets/dbgrideh.h"
#include "platform/widgets/radiogroup.h"
#include "basedata/basedatalistform.h"
#include "shell/search/fieldcontrolroutines.h"
#include "tests/orders/orderdetailrowstesting.h"
#include "tests/orders/ordertesting.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// Puts a module's descriptor back as it was when the test changed it.
struct TKeepModule {
    explicit TKeepModule(TModuleClass &m) : module(m), saved(m) {}
    ~TKeepModule() { module = saved; }
    TModuleClass &module;
    TModuleClass saved;
};

// Push buttons of a bar in their left-to-right order.
QList<TButton *> BarButtons(const QWidget *bar)
{
    QList<TButton *> buttons = bar->findChildren<TButton *>(Qt::FindDirectChildrenOnly);
    std::stable_sort(buttons.begin(), buttons.end(), [](const TButton *a, const TButton *b) { return a->x() < b->x(); });
    return buttons;
}

QStringList Captions(const QList<TButton *> &buttons)
{
    QStringList captions;
    for (const TButton *b : buttons)
        captions << b->text();
    return captions;
}

QStringList ActionTexts(const QMenu *menu)
{
    QStringList texts;
    if (menu)
        for (const QAction *a : menu->actions())
            texts << a->text();
    return texts;
}

QString ModuleName(const TModuleClass *m)
{
    return m ? m->ModuleName : QString();
}

class OrderBuilders : public TOrderScreenFixture {
protected:
    // A screen as far as a first show gets it before the builders (module, rights), with the
    // pages, the data sets and the detail grid the builders expect; the test runs the
    // builders itself.
    TfrmBaseOrder *Bare(const QString &code)
    {
        // Made directly: the screen class, not the factory's registration, is under test.
        auto *s = new TfrmBaseOrder(ctx(), QStringLiteral("TfrmBaseOrder"));
        s->setObjectName(code);
        s->resize(1366, 700);
        screens << QPointer<TfrmBaseOrder>(s);
        s->TfrmBase::InitForm();
        s->FormIsInitialized = true;
        if (!s->dtsMain)
            CreateClientDataSetWithSource(s, s->dsMain, s->dtsMain);
        if (!s->dtsDetail)
            CreateClientDataSetWithSource(s, s->dsDetail, s->dtsDetail);
        if (!s->DatasetProcedure) {
            owned.push_back(std::make_unique<TClientDataSet>());
            s->DatasetProcedure = owned.back().get();
        }
        s->pnlOrderTop = CreatePanel(s, s, 0, 0, 1334, 38, TAlign::Top);
        s->pnlOrderListContainer = CreatePanel(s, s, 0, 38, 1334, 567, TAlign::None);
        s->pnlOneOrderContainer = CreatePanel(s, s, 0, 38, 1334, 567, TAlign::None);
        s->pnlOrderDetail = CreatePanel(s, s->pnlOneOrderContainer, 0, 0, 1334, 436, TAlign::None);
        s->dbgOrderDetail = CreateDBGridEh(s, s->pnlOrderDetail, 0, 0, 1334, 436, s->dsDetail);
        return s;
    }
    // Every builder, in the order the screen runs them.
    TfrmBaseOrder *Built(const QString &code)
    {
        TfrmBaseOrder *s = Bare(code);
        if (!s)
            return nullptr;
        CreateParentChildOrderButtons(*s, s->pnlOrderTop);
        CreateOrderListPage(*s, s->pnlOrderListContainer);
        CreateOrderToolbar(*s, s->pnlOneOrderContainer);
        CreateOrderDetailToolbar(*s, s->pnlOneOrderContainer);
        CreateMasterFieldPanels(*s, s->pnlOneOrderContainer);
        InitDetailInputControls(*s);
        return s;
    }
    std::vector<std::unique_ptr<TClientDataSet>> owned;
};

// The master fields fall into three groups by exact name, each in registry order; the detail
// table's fields take no part.
TEST(OrderMasterFieldGroups, SplitByNameInRegistryOrder)
{
    TModuleFieldRegistry fields;
    TModuleClass module;
    module.ModuleNo = 77;
    module.AuditFlagField = QStringLiteral("AuditFlag");
    module.AuditDateField = QStringLiteral("AuditDate");
    module.QuantityFinishFlagField = QStringLiteral("QuantityFinishFlag");
    int serial = 0;
    for (const char *name : {"OrderNo", "CustomerNo", "AuditFlag", "orderdate", "OrderDate", "AuditorName",
                             "QuantityFinishFlag", "EditorName", "Remark", "AuditDate"})
        fields.AppendModuleField(77, 1, QLatin1String(name), serial);
    int detailSerial = 0;
    fields.AppendModuleField(77, 2, QStringLiteral("Remark2"), detailSerial);
    fields.AppendModuleField(77, 2, QStringLiteral("OrderNo"), detailSerial);
    fields.CreateHash();
    const TOrderMasterFieldGroups groups = SplitOrderMasterFields(fields, module);
    EXPECT_EQ(groups.base, (QStringList{"OrderNo", "OrderDate", "EditorName"}));
    EXPECT_EQ(groups.audit, (QStringList{"AuditFlag", "AuditorName", "QuantityFinishFlag", "AuditDate"}));
    EXPECT_EQ(groups.master, (QStringList{"CustomerNo", "orderdate", "Remark"}));
}

// Top bar: "新增", the parent button when the parent module is known, numbered buttons of the
// known visible sub-modules only, the payment and manufacture modules, the list switch
// between two gaps of 40, the path buttons and "退出 (Esc)".
TEST_F(OrderBuilders, TopBarButtonsFollowParentSubModulesPaymentAndManufacture)
{
    Start();
    TModuleMetadata &md = ctx().Metadata;
    const TModuleClass &salePlan = module(QStringLiteral("frmSalePlanOrder"));
    const TModuleClass &saleOut = module(QStringLiteral("frmSaleOrder"));
    const TModuleClass &purchase = module(QStringLiteral("frmPurchaseOrder"));
    TModuleClass &hidden = module(QStringLiteral("frmRetailOrder"));
    TKeepModule keepHidden(hidden);
    hidden.VisibleFlag = false;
    ASSERT_NE(md.PayToSupplierOrderModule, nullptr);
    ASSERT_NE(md.CustomerPayOrderModule, nullptr);
    const QString sw = QStringLiteral("单据\r\n列表");
    const QString exit = QStringLiteral("退出 (Esc)");
    const QString twoSubs = QStringLiteral("%1, 999999 ,%2,%3")
                                .arg(saleOut.ModuleNo)
                                .arg(hidden.ModuleNo)
                                .arg(purchase.ModuleNo);
    struct Case {
        const char *code;
        int parentNo;
        QString subModules;
        int updateInventory;
        const char *supplierField;
        const char *customerField;
        QStringList bar;
        QStringList subHints;
    } cases[] = {
        {"frmSaleOrder", 0, QString(), 0, "", "", {"新增", sw, exit}, {}},
        {"frmSaleOrder", 999999, QString(), 0, "", "", {"新增", sw, exit}, {}},
        {"frmSaleOrder", salePlan.ModuleNo, twoSubs, 0, "", "",
         {"新增", "上级单据", saleOut.ModuleName, purchase.ModuleName, sw, exit}, {"下级单据 1", "下级单据 2"}},
        {"frmSaleOrder", 0, QString(), -1, "SupplierNo", "CustomerNo",
         {"新增", ModuleName(md.PayToSupplierOrderModule), sw, exit}, {}},
        {"frmSaleOrder", 0, QString(), 1, "", "CustomerNo",
         {"新增", ModuleName(md.CustomerPayOrderModule), sw, exit}, {}},
        {"frmSaleOrder", 0, QString(), 1, "", "", {"新增", sw, exit}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bar.join(u'|').toStdString());
        TModuleClass &m = module(QLatin1String(c.code));
        TKeepModule keep(m);
        m.ParentModuleNo = c.parentNo;
        m.SubModuleNoList = c.subModules;
        m.UpdateInventoryFlag = c.updateInventory;
        m.SupplierNoField = QLatin1String(c.supplierField);
        m.CustomerNoField = QLatin1String(c.customerField);
        m.IsManufactureOrder = false;
        m.ModulePath.clear();
        TfrmBaseOrder *s = Bare(QLatin1String(c.code));
        ASSERT_NE(s, nullptr);
        CreateParentChildOrderButtons(*s, s->pnlOrderTop);
        const QList<TButton *> bar = BarButtons(s->pnlOrderTop);
        EXPECT_EQ(Captions(bar), c.bar);
        QStringList hints;
        for (QWidget *w : s->GotoSubOrderControlList)
            hints << Hint(w);
        EXPECT_EQ(hints, c.subHints);
        EXPECT_EQ(s->btnAdd, bar.first());
        EXPECT_EQ(s->btnExit, bar.last());
        ASSERT_NE(s->btnSwitchToListOrDetail, nullptr);
        // Left to right without gaps except the two of 40 around the switch; all 36 high at top 1,
        // below a strip of 16 for the balloons naming the sub-order buttons when there are any.
        const int strip = c.subHints.isEmpty() ? 0 : 16;
        EXPECT_EQ(s->pnlOrderTop->height(), 38 + strip);
        int left = 0;
        for (TButton *b : bar) {
            if (b == s->btnSwitchToListOrDetail)
                left += 40;
            EXPECT_EQ(b->x(), left) << b->text().toStdString();
            EXPECT_EQ(b->y(), 1 + strip);
            EXPECT_EQ(b->height(), 36);
            left += b->width();
            if (b == s->btnSwitchToListOrDetail)
                left += 40;
        }
        EXPECT_EQ(s->btnSwitchToListOrDetail->width(), 120);
        EXPECT_EQ(s->btnSwitchToListOrDetail->imageIndex(), 220);
        EXPECT_EQ(s->btnExit->imageIndex(), 48);
        if (c.parentNo == salePlan.ModuleNo) {
            EXPECT_EQ(Hint(bar.at(1)), salePlan.ModuleName);
            EXPECT_EQ(HelpContext(bar.at(2)), saleOut.ModuleNo);
            EXPECT_EQ(bar.at(2)->width(), 112);
        }
    }

    // A manufacture order: its component and process modules; the path buttons sit between
    // the switch and the exit.
    TModuleClass &manufacture = module(QStringLiteral("frmGoodsManufactureOrder"));
    TKeepModule keep(manufacture);
    manufacture.ParentModuleNo = 0;
    manufacture.SubModuleNoList.clear();
    manufacture.UpdateInventoryFlag = 0;
    manufacture.IsManufactureOrder = true;
    manufacture.ModulePath = QString::number(salePlan.ModuleNo) + QStringLiteral(",") + QString::number(saleOut.ModuleNo);
    TfrmBaseOrder *s = Bare(QStringLiteral("frmGoodsManufactureOrder"));
    ASSERT_NE(s, nullptr);
    CreateParentChildOrderButtons(*s, s->pnlOrderTop);
    EXPECT_EQ(Captions(BarButtons(s->pnlOrderTop)),
              (QStringList{"新增", module(QStringLiteral("frmGoodsComponent")).ModuleName,
                           module(QStringLiteral("frmGoodsManufactureProcess")).ModuleName, sw, salePlan.ModuleName,
                           saleOut.ModuleName, exit}));
}

// The related modules of the four manufacture-order modules, looked up by code; none for
// any other module.
TEST_F(OrderBuilders, ManufactureRelatedModulesByCode)
{
    Start();
    struct Case {
        const char *code;
        const char *component;
        const char *orderMaterial;
        const char *process;
        const char *orderProcess;
    } cases[] = {
        {"frmGoodsManufactureOrder", "frmGoodsComponent", "frmGoodsManufactureOrderMaterial",
         "frmGoodsManufactureProcess", "frmGoodsManufactureOrderProcess"},
        {"frmGoodsOutsourcingManufactureOrder", "frmGoodsComponent", "frmGoodsOutsourcingManufactureOrderMaterial", "",
         ""},
        {"frmSelfMadeMaterialManufactureOrder", "frmSelfMadeMaterialComponent",
         "frmSelfMadeMaterialManufactureOrderMaterial", "frmSelfMadeMaterialManufactureProcess",
         "frmSelfMadeMaterialManufactureOrderProcess"},
        {"frmOutsourcingMaterialManufactureOrder", "frmOutsourcingMaterialComponent",
         "frmOutsourcingMaterialManufactureOrderMaterial", "frmOutsourcingMaterialManufactureProcess",
         "frmOutsourcingMaterialManufactureOrderProcess"},
        {"frmSaleOrder", "", "", "", ""},
    };
    const TModuleRegistry &modules = ctx().Metadata.Modules;
    // A code the account set does not register gives no module.
    const auto expected = [&modules](const char *code) {
        return QLatin1String(code).isEmpty() ? nullptr : modules.GetModuleByCode(QLatin1String(code));
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        TModuleClass m;
        m.ModuleCode = QLatin1String(c.code);
        const TManufactureRelatedModules related = GetManufactureRelatedModules(ctx(), m);
        EXPECT_EQ(related.component, expected(c.component));
        EXPECT_EQ(related.orderMaterial, expected(c.orderMaterial));
        EXPECT_EQ(related.process, expected(c.process));
        EXPECT_EQ(related.orderProcess, expected(c.orderProcess));
    }
    EXPECT_NE(expected("frmGoodsComponent"), nullptr);
}

// One key counter for the toolbar: the approval button takes no key, so 审核 stays F3; the
// retail order has no export, so its colour/size button is F6 where others have F7. The
// guide is always the last button, on Ctrl+G, and takes no function key.
TEST_F(OrderBuilders, ToolbarFunctionKeysAndOptionalButtons)
{
    Start();
    TModuleMetadata &md = ctx().Metadata;
    const bool colours = md.Switches.GoodsColorOrSizeEnabled;
    md.Switches.GoodsColorOrSizeEnabled = true;
    const int goodsNo = module(QStringLiteral("frmGoods")).ModuleNo;
    const QStringList head{"修改 (F1)", "删除", "取消", "保存 (F2)"};
    const QStringList tail{"审核 (F3)", "反审核 (F4)", "刷新", "打印 (F5)"};
    struct Case {
        const char *code;
        const char *approvalTable;
        int detailModule;
        QStringList after; // what follows the print button
        bool approval;
    } cases[] = {
        {"frmSaleOrder", "", goodsNo, {"导出 (F6)", "颜色尺码表 (F7)"}, false},
        {"frmSaleOrder", "OrderAuditProcedure", goodsNo, {"导出 (F6)", "颜色尺码表 (F7)"}, true},
        {"frmSaleOrder", "", 0, {"导出 (F6)"}, false},
        {"frmRetailOrder", "", goodsNo, {"颜色尺码表 (F6)"}, false},
        {"frmCheckAllInventoryOrder", "", goodsNo, {"导出 (F6)", "颜色尺码表 (F7)", "盘点记录 (F8)"}, false},
        {"frmCheckAllInventoryOrder", "", 0, {"导出 (F6)", "盘点记录 (F7)"}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(QLatin1String(c.code), QLatin1String(c.approvalTable)).arg(c.detailModule).toStdString());
        TModuleClass &m = module(QLatin1String(c.code));
        TKeepModule keep(m);
        m.AuditProcedureTable = QLatin1String(c.approvalTable);
        m.DetailUseModuleNo = c.detailModule;
        TfrmBaseOrder *s = Bare(QLatin1String(c.code));
        ASSERT_NE(s, nullptr);
        CreateOrderToolbar(*s, s->pnlOneOrderContainer);
        ASSERT_NE(s->pnlOneOrderOperating, nullptr);
        EXPECT_EQ(s->pnlOneOrderOperating->height(), 38);
        QStringList expected = head;
        if (c.approval)
            expected << QString();
        expected << tail << c.after << QStringLiteral("向导 (Ctrl+G)");
        const QList<TButton *> bar = BarButtons(s->pnlOneOrderOperating);
        EXPECT_EQ(Captions(bar), expected);
        EXPECT_EQ(s->btnAuditProcedure != nullptr, c.approval);
        if (s->btnAuditProcedure) {
            EXPECT_EQ(s->btnAuditProcedure->width(), 176);
            EXPECT_EQ(s->btnAuditProcedure->imageIndex(), 684);
            EXPECT_TRUE(s->btnAuditProcedure->font().bold());
        }
        EXPECT_TRUE(s->btnAudit->font().bold());
        ASSERT_NE(s->btnGuide, nullptr);
        EXPECT_EQ(bar.last(), s->btnGuide);
        EXPECT_FALSE(s->ShowControlWhileNotInEditing.contains(s->btnGuide));
        EXPECT_EQ(s->btnPrint->width(), 120);
        EXPECT_EQ(s->btnExport != nullptr, QLatin1String(c.code) != u"frmRetailOrder");
        for (TButton *b : bar)
            EXPECT_EQ(b->font().pointSize(), 10) << b->text().toStdString();
        // Refresh, print and export are shown only while not editing.
        for (QWidget *w : {static_cast<QWidget *>(s->btnRefresh), static_cast<QWidget *>(s->btnPrint),
                           static_cast<QWidget *>(s->btnExport)})
            if (w) {
                EXPECT_TRUE(s->ShowControlWhileNotInEditing.contains(w));
            }
    }
    md.Switches.GoodsColorOrSizeEnabled = colours;
}

// Print and export are split buttons with their template menus; the purchase order's print
// menu starts with the label item over the detail rows, which opens the SKU list on them.
TEST_F(OrderBuilders, PrintAndExportMenus)
{
    Start();
    const QStringList printing{"设计【打印模板】", "重置【打印模板】", "打开【打印模板】路径"};
    const QStringList exporting{"设计【导出模板】", "重置【导出模板】", "打开【导出模板】路径"};
    TfrmBaseOrder *sale = Bare(QStringLiteral("frmSaleOrder"));
    ASSERT_NE(sale, nullptr);
    CreateOrderToolbar(*sale, sale->pnlOneOrderContainer);
    EXPECT_EQ(ActionTexts(sale->btnPrint->dropDownMenu()), printing);
    EXPECT_EQ(ActionTexts(sale->btnExport->dropDownMenu()), exporting);
    EXPECT_EQ(sale->btnPrint->actions().size(), 3);
    EXPECT_EQ(sale->btnExport->contextMenuPolicy(), Qt::ActionsContextMenu);

    const TModuleClass &purchaseModule = module(QStringLiteral("frmPurchaseOrder"));
    const TModuleFieldClass *keyField = GetDetailKeyModuleField(ctx().Metadata, purchaseModule);
    ASSERT_NE(keyField, nullptr);
    TfrmBaseOrder *purchase = Bare(QStringLiteral("frmPurchaseOrder"));
    ASSERT_NE(purchase, nullptr);
    CreateOrderToolbar(*purchase, purchase->pnlOneOrderContainer);
    QMenu *menu = purchase->btnPrint->dropDownMenu();
    EXPECT_EQ(ActionTexts(menu),
              QStringList{QStringLiteral("打印 【当前单据 [") + keyField->FieldCaption + QStringLiteral("]】")} + printing);
    ASSERT_FALSE(menu->actions().isEmpty());
    QAction *labels = menu->actions().first();
    EXPECT_EQ(labels->property("imageIndex").toInt(), 760);
    EXPECT_EQ(TagObject<TClientDataSet>(labels), purchase->dtsDetail);

    // The detail rows go to the SKU list, one label count per row from its quantity.
    TClientDataSet &rows = *purchase->dtsDetail;
    rows.FieldDefs().Add(QStringLiteral("SKU"), TFieldType::WideString, 40);
    rows.FieldDefs().Add(QStringLiteral("Quantity"), TFieldType::Float);
    rows.CreateDataSet();
    for (const auto &[sku, quantity] : {std::pair{"A-1", 3.0}, std::pair{"A-2", 5.0}}) {
        rows.Append();
        rows.FieldByName(u"SKU").SetAsString(QLatin1String(sku));
        rows.FieldByName(u"Quantity").SetAsFloat(quantity);
        rows.Post();
    }
    int shown = 0;
    QList<int> counts;
    // The dialog is looked for among the shown windows (it need not be the active one).
    QTimer watch;
    watch.setInterval(10);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *dialog = qobject_cast<QDialog *>(w);
            auto *list = dialog && dialog->isVisible() ? dialog->findChild<TfrmBaseData *>() : nullptr;
            if (!list)
                continue;
            ++shown;
            EXPECT_TRUE(list->UseOutterDataset);
            EXPECT_EQ(list->OutterDataset, &rows);
            if (list->dtsBaseData && list->dtsBaseData->Active())
                for (list->dtsBaseData->First(); !list->dtsBaseData->Eof(); list->dtsBaseData->Next())
                    counts << list->dtsBaseData->FieldByName(u"PrintingCount").AsInteger();
            dialog->reject();
        }
    });
    watch.start();
    labels->trigger();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(counts, (QList<int>{3, 5}));
}

// The navigation row under the audit filter, all of it shown only while not editing; the
// hidden invoice button on the audit panel.
TEST_F(OrderBuilders, MasterPanelsNavigationRowAndAuditFilter)
{
    Start();
    TfrmBaseOrder *s = Bare(QStringLiteral("frmSaleOrder"));
    ASSERT_NE(s, nullptr);
    CreateOrderToolbar(*s, s->pnlOneOrderContainer);
    CreateMasterFieldPanels(*s, s->pnlOneOrderContainer);
    ASSERT_NE(s->pnlMasterBaseField, nullptr);
    ASSERT_NE(s->pnlMasterAuditField, nullptr);
    ASSERT_NE(s->pnlMasterField, nullptr);
    // Each group's editable fields have their controls on their own panel.
    const TOrderMasterFieldGroups groups = SplitOrderMasterFields(ctx().Metadata.Fields, *s->MP);
    const auto firstControl = [&](const QStringList &names) -> QWidget * {
        for (const QString &name : names) {
            TModuleFieldClass *field = ctx().Metadata.Fields.GetModuleField(s->MP->ModuleNo, 1, name);
            if (field && field->EditFlag && !field->ControlTypeCode.isEmpty())
                return FindModuleFieldControl(s, *field);
        }
        return nullptr;
    };
    QWidget *orderNoControl = firstControl(groups.base);
    ASSERT_NE(orderNoControl, nullptr);
    EXPECT_EQ(orderNoControl->parentWidget(), s->pnlMasterBaseField);
    QWidget *masterControl = firstControl(groups.master);
    ASSERT_NE(masterControl, nullptr);
    EXPECT_EQ(masterControl->parentWidget(), s->pnlMasterField);

    ASSERT_NE(s->ComboBoxAuditFlag, nullptr);
    EXPECT_EQ(s->ComboBoxAuditFlag->keyItems(), (QStringList{"", "0", "1"}));
    QStringList texts;
    for (int i = 0; i < s->ComboBoxAuditFlag->count(); ++i)
        texts << s->ComboBoxAuditFlag->itemText(i);
    EXPECT_EQ(texts, (QStringList{"全部", "筛选【未审核】", "筛选【已审核】"}));
    EXPECT_EQ(s->ComboBoxAuditFlag->selectedKey(), QStringLiteral("0"));
    EXPECT_EQ(s->ComboBoxAuditFlag->width(), 160);
    EXPECT_TRUE(bool(OnChange(s->ComboBoxAuditFlag)));

    struct Nav {
        TButton *button;
        const char *caption;
        int width;
        int image;
        int tag;
    } row[] = {{s->btnFirstOrder, "", 36, 84, 1},
               {s->btnPreviousOrder, "上一个", 88, 88, 2},
               {s->btnNextOrder, "下一个", 88, 92, 3},
               {s->btnLastOrder, "", 36, 96, 4}};
    int left = orderNoControl->x(); // any control of the base group lies left of the row
    for (const Nav &n : row) {
        ASSERT_NE(n.button, nullptr);
        EXPECT_EQ(n.button->parentWidget(), s->pnlMasterBaseField);
        EXPECT_EQ(n.button->text(), QString::fromUtf8(n.caption));
        EXPECT_EQ(n.button->width(), n.width);
        EXPECT_EQ(n.button->imageIndex(), n.image);
        EXPECT_EQ(Tag(n.button), n.tag);
        EXPECT_EQ(n.button->height(), 36);
        EXPECT_GT(n.button->x(), left);
        EXPECT_TRUE(s->ShowControlWhileNotInEditing.contains(n.button));
    }
    EXPECT_EQ(s->btnPreviousOrder->x() + 88, s->ComboBoxAuditFlag->x());
    EXPECT_EQ(s->ComboBoxAuditFlag->x() + 160, s->btnNextOrder->x());
    EXPECT_TRUE(s->ShowControlWhileNotInEditing.contains(s->ComboBoxAuditFlag));

    ASSERT_NE(s->btnInvoiceOrder, nullptr);
    EXPECT_EQ(s->btnInvoiceOrder->parentWidget(), s->pnlMasterAuditField);
    EXPECT_EQ(s->btnInvoiceOrder->objectName(), QStringLiteral("btnInvoiceOrder"));
    EXPECT_EQ(s->btnInvoiceOrder->text(), QStringLiteral("发票"));
    EXPECT_TRUE(s->btnInvoiceOrder->isHidden());
}

// The list page: search panel with the list prefix over the report module when there is one,
// the show-details box after the search button, the export bar and the list grid.
TEST_F(OrderBuilders, OrderListPage)
{
    Start();
    const TModuleClass *reportModule =
        ctx().Metadata.Modules.GetModuleByNo(module(QStringLiteral("frmSaleOrder")).ReportModuleNo);
    ASSERT_NE(reportModule, nullptr);
    const TModuleClass &report = *reportModule;
    for (const int reportNo : {0, 999999, report.ModuleNo}) {
        SCOPED_TRACE(reportNo);
        TModuleClass &m = module(QStringLiteral("frmSaleOrder"));
        TKeepModule keep(m);
        m.ReportModuleNo = reportNo;
        TfrmBaseOrder *s = Bare(QStringLiteral("frmSaleOrder"));
        ASSERT_NE(s, nullptr);
        CreateOrderListPage(*s, s->pnlOrderListContainer);
        EXPECT_EQ(s->OrderSearchControlNamePref, QStringLiteral("_OrderList_"));
        EXPECT_EQ(s->OrderListModule, reportNo == report.ModuleNo ? &report : &m);
        ASSERT_NE(s->pnlOrderListSearchControl, nullptr);
        ASSERT_NE(s->btnSearch, nullptr);
        EXPECT_EQ(s->btnSearch->parentWidget(), s->pnlOrderListSearchControl);
        int prefixed = 0;
        for (QWidget *w : s->pnlOrderListSearchControl->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (w->objectName().startsWith(QStringLiteral("dynamic_OrderList_"))) {
                ++prefixed;
                if (qobject_cast<QLineEdit *>(w) || qobject_cast<TComboBoxEh *>(w)) {
                    EXPECT_TRUE(bool(OnChange(w))) << w->objectName().toStdString();
                }
            }
        EXPECT_GT(prefixed, 0);
        ASSERT_NE(s->ckbOrderListShowDetail, nullptr);
        EXPECT_EQ(s->ckbOrderListShowDetail->text(), QStringLiteral("显示【明细表】"));
        EXPECT_TRUE(s->ckbOrderListShowDetail->isChecked());
        EXPECT_EQ(s->ckbOrderListShowDetail->geometry(),
                  QRect(s->btnSearch->x() + s->btnSearch->width() + 8, s->btnSearch->y(), 128, 32));
        EXPECT_TRUE(bool(OnClick(s->ckbOrderListShowDetail)));
        ASSERT_NE(s->btnExportReport, nullptr);
        EXPECT_EQ(s->btnExportReport->text(), QStringLiteral("导出"));
        EXPECT_EQ(s->btnExportReport->geometry(), QRect(512, 3, 80, 34));
        EXPECT_EQ(s->btnExportReport->imageIndex(), 36);
        EXPECT_EQ(s->btnExportReport->parentWidget()->height(), 40);
        ASSERT_NE(s->dtsOrderList, nullptr);
        ASSERT_NE(s->dbgOrderList, nullptr);
        EXPECT_EQ(s->dbgOrderList->dataSource(), s->dsOrderList);
        EXPECT_TRUE(bool(s->dbgOrderList->cellPaintHandler()));
        EXPECT_GT(s->dbgOrderList->gridColumnCount(), 0);
    }
}

// The detail toolbar: the code-input row and the buttons from 560 on, the reload button only
// for year/month orders, the split delete button with "删除全部行".
TEST_F(OrderBuilders, DetailToolbarButtons)
{
    Start();
    const QStringList rowButtons{"新增行 (Ctrl+N)", "删除行", "导入 (Ctrl+I)"};
    struct Case {
        const char *code;
        bool yearMonth;
    } cases[] = {{"frmSaleOrder", false}, {"frmFixedExpenseOrder", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        const TModuleClass &m = module(QLatin1String(c.code));
        const TModuleFieldRegistry &fields = ctx().Metadata.Fields;
        ASSERT_EQ(fields.ModuleFieldExists(m.ModuleNo, 1, QStringLiteral("BusinessYear")) &&
                      fields.ModuleFieldExists(m.ModuleNo, 1, QStringLiteral("BusinessMonth")),
                  c.yearMonth);
        TfrmBaseOrder *s = Bare(QLatin1String(c.code));
        ASSERT_NE(s, nullptr);
        CreateOrderDetailToolbar(*s, s->pnlOneOrderContainer);
        ASSERT_NE(s->pnlDetailOperating, nullptr);
        EXPECT_EQ(s->pnlDetailOperating->size(), QSize(1264, 44));
        QList<TButton *> buttons;
        for (TButton *b : BarButtons(s->pnlDetailOperating))
            if (b->x() >= 560)
                buttons << b;
        QStringList expected = rowButtons;
        if (c.yearMonth)
            expected.prepend(QStringLiteral("重新加载明细表"));
        EXPECT_EQ(Captions(buttons), expected);
        EXPECT_EQ(s->btnReloadDetail != nullptr, c.yearMonth);
        EXPECT_EQ(buttons.first()->x(), 560);
        EXPECT_EQ(s->btnDeleteRow->width(), 104);
        EXPECT_EQ(ActionTexts(s->btnDeleteRow->dropDownMenu()), QStringList{"删除全部行"});
        EXPECT_EQ(s->lblQuantity->geometry(), QRect(0, 5, 72, 32));
        EXPECT_EQ(s->edtQuantity->geometry(), QRect(76, 5, 56, 32));
        EXPECT_EQ(s->edtDetailItem->geometry(), QRect(236, 4, 200, 32));
        EXPECT_EQ(TextHint(s->edtDetailItem), QStringLiteral("(Ctrl+Shift)"));
        EXPECT_EQ(s->rdoCodeType->items(), (QStringList{"SKU", "唯一码"}));
        EXPECT_EQ(s->rdoCodeType->itemIndex(), 0);
        EXPECT_TRUE(s->lblCode->isHidden());
        EXPECT_TRUE(s->lblSKU->isHidden());
        EXPECT_TRUE(s->btnInputDetailItem->isHidden());
        EXPECT_TRUE(s->ckbSuperposeSameSKU->isHidden());
        EXPECT_TRUE(s->ckbSuperposeSameSKU->isChecked());
        EXPECT_EQ(s->ckbSuperposeSameSKU->text(), QStringLiteral("叠加相同的SKU"));
    }
}

// Whether typed codes can add detail rows, by the kind of detail: the key and code fields,
// the code-kind choice or the item label, and the hidden code-input row when they cannot.
TEST_F(OrderBuilders, DetailCodeInputByUseType)
{
    Start();
    const TModuleClass &goods = module(QStringLiteral("frmGoods"));
    struct Case {
        const char *useType;
        bool answer;
        bool codeKinds; // the radio group instead of the item label
        const char *keyField; // "" : the item module's key; "*": the employee field
        const char *codeField; // "" : the item module's code
    } cases[] = {
        {"Goods", true, true, "", "SKU"},
        {"ManufactureProcess", true, false, "", ""},
        {"EmployeeManufactureProcess", true, false, "", ""},
        {"EmployeeManufactureDuration", true, false, "*", ""},
        {"PurchasedMaterial", true, false, "", ""},
        {"SemiMadeMaterial", true, false, "", ""},
        {"Account", false, false, "", ""},
        {"", false, false, "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.useType);
        TModuleClass &m = module(QStringLiteral("frmSaleOrder"));
        TKeepModule keep(m);
        m.ModuleUseTypeCode = QLatin1String(c.useType);
        m.DetailUseModuleNo = goods.ModuleNo;
        m.ManufactureEmployeeNoField = QStringLiteral("ManufactureEmployeeNo");
        TfrmBaseOrder *s = Bare(QStringLiteral("frmSaleOrder"));
        ASSERT_NE(s, nullptr);
        CreateOrderDetailToolbar(*s, s->pnlOneOrderContainer);
        s->DetailInputKeyField = QStringLiteral("left over");
        EXPECT_EQ(PrepareDetailCodeInput(*s), c.answer);
        if (!c.answer) {
            InitDetailInputControls(*s);
            for (QWidget *w : {static_cast<QWidget *>(s->lblQuantity), static_cast<QWidget *>(s->edtQuantity),
                               static_cast<QWidget *>(s->rdoCodeType), static_cast<QWidget *>(s->lblCode),
                               static_cast<QWidget *>(s->edtDetailItem),
                               static_cast<QWidget *>(s->btnInputDetailItem)})
                EXPECT_TRUE(w->isHidden()) << w->objectName().toStdString();
            continue;
        }
        const QString key = QLatin1String(c.keyField) == u"*" ? m.ManufactureEmployeeNoField : goods.PrimaryKeyField;
        EXPECT_EQ(s->DetailInputKeyField, key);
        EXPECT_EQ(s->DetailInputCodeField,
                  QLatin1String(c.codeField).isEmpty() ? goods.PrimaryCodeField : QLatin1String(c.codeField));
        EXPECT_EQ(s->rdoCodeType->isHidden(), !c.codeKinds);
        EXPECT_EQ(s->lblCode->isHidden(), c.codeKinds);
        EXPECT_EQ(s->lblCode->text(), c.codeKinds ? QStringLiteral("编号") : goods.ModuleName);
        EXPECT_EQ(s->btnInputDetailItem->text(), QStringLiteral("确定 (Ctrl+O)"));
        const TModuleFieldClass *quantity = ctx().Metadata.Fields.GetModuleField(m.ModuleNo, 2, m.QuantityField);
        ASSERT_NE(quantity, nullptr);
        EXPECT_EQ(s->lblQuantity->text(), quantity->FieldCaption);
        // The set-up clears the detail key first; the code input then sets it again.
        InitDetailInputControls(*s);
        EXPECT_EQ(s->DetailInputKeyField, key);
        EXPECT_FALSE(s->edtDetailItem->isHidden());
    }
}

// The button rules per edit mode, audit state, key, waiting approval step and rights, as one
// table: rights decide the enabled state only while an order is shown; the base panel hides
// while a new order is entered; save and cancel are shown exactly when enabled; an audited
// order offers 反审核 but not 修改/删除; a waiting approval step hides 审核; what is shown
// is packed from the left.
TEST_F(OrderBuilders, ButtonRulesPerModeAuditKeyStepAndRights)
{
    Start();
    TAllOrderCommandsBuilt allBuilt;
    TModuleClass &m = module(QStringLiteral("frmSaleOrder"));
    TKeepModule keep(m);
    m.CanAdd = m.CanEdit = m.CanDelete = m.CanAudit = m.CanImport = true;
    m.CanAddDetail = m.CanDeleteDetail = m.HavingDetailField = true;
    m.InvoiceModuleNo = 1;
    m.AuditProcedureTable = QStringLiteral("OrderAuditProcedure");
    ASSERT_FALSE(m.AuditFlagField.isEmpty());
    TfrmBaseOrder *s = Built(QStringLiteral("frmSaleOrder"));
    ASSERT_NE(s, nullptr);
    s->CanEditDetailUseKeyField = true;
    s->dtsMain->FieldDefs().Add(m.AuditFlagField, TFieldType::Boolean);
    s->dtsMain->CreateDataSet();
    s->dtsMain->Append();
    s->dtsMain->Post();
    s->DatasetProcedure->FieldDefs().Add(QStringLiteral("AuditFlag"), TFieldType::Boolean);
    s->DatasetProcedure->CreateDataSet();

    enum { Add, Edit, Delete, Save, Cancel, Audit, Unaudit, Refresh, Import, Invoice, Approval, Base, AuditPanel,
           DetailBar, AddRow, DeleteRow, Count };
    struct Case {
        int mode;
        bool audited;
        bool keyed;
        bool waiting;
        bool system;
        bool preset; // enabled state of add/edit/delete/audit/unaudit before the call
        const char *shown; // one letter per entry of the enum above
        bool rightsEnabled; // add/edit/delete/audit/unaudit enabled afterwards
        bool exportEnabled; // the export and print rights (export and print need an order shown too)
        bool gridReadOnly;
    } cases[] = {
        //                                          AEDSCAURIIABADAD
        {0, false, true, false, true, false,        "1110010100110000", true, true, true},
        {0, true, true, false, true, false,         "1000001101111000", true, true, true},
        {0, false, true, true, true, false,         "1110000100110000", true, true, true},
        {0, false, false, false, true, false,       "1000000100010000", true, true, true},
        {0, false, true, false, false, true,        "1110010100110000", false, false, true},
        {0, true, true, false, false, true,         "1000001101111000", false, false, true},
        {1, false, false, false, true, false,       "1001100010000111", false, true, false},
        {1, false, false, false, false, true,       "1001100010000111", true, false, false},
        {2, false, true, false, false, true,        "1001100010010111", true, false, false},
        {2, false, true, false, true, false,        "1001100010010111", false, true, false},
    };
    const QList<QWidget *> controls{s->btnAdd,     s->btnEdit,    s->btnDelete,          s->btnSave,
                                    s->btnCancel,  s->btnAudit,   s->btnUnaudit,         s->btnRefresh,
                                    s->btnImport,  s->btnInvoiceOrder, s->btnAuditProcedure, s->pnlMasterBaseField,
                                    s->pnlMasterAuditField, s->pnlDetailOperating, s->btnAddNewRow, s->btnDeleteRow};
    ASSERT_EQ(controls.size(), int(Count));
    for (QWidget *w : controls)
        ASSERT_NE(w, nullptr);
    const QList<TButton *> governed{s->btnAdd, s->btnEdit, s->btnDelete, s->btnAudit, s->btnUnaudit};
    int row = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << "row " << row++ << " mode " << c.mode << " audited " << c.audited
                                          << " keyed " << c.keyed << " waiting " << c.waiting << " system "
                                          << c.system);
        ctx().State.CurrentEmployeeIsSystem = c.system;
        s->dtsMain->Edit();
        s->dtsMain->FieldByName(m.AuditFlagField).SetAsBoolean(c.audited);
        s->dtsMain->Post();
        s->strBasePrivateKeyFieldValue = c.keyed ? QStringLiteral("20240601") : QString();
        s->DatasetProcedure->EmptyDataSet();
        for (const bool flag : {true, !c.waiting}) {
            s->DatasetProcedure->Append();
            s->DatasetProcedure->FieldByName(u"AuditFlag").SetAsBoolean(flag);
            s->DatasetProcedure->Post();
        }
        for (TButton *b : governed)
            b->setEnabled(c.preset);

        SetOrderButtonsByOperationRight(*s, c.mode);

        QString shown;
        for (QWidget *w : controls)
            shown += w->isHidden() ? u'0' : u'1';
        EXPECT_EQ(shown, QLatin1String(c.shown));
        for (TButton *b : governed)
            EXPECT_EQ(b->isEnabled(), c.rightsEnabled) << b->objectName().toStdString();
        // The list's export follows the right; the order's export and print need an order
        // shown as well, and so do the steps to the previous and next order.
        EXPECT_EQ(s->btnExportReport->isEnabled(), c.exportEnabled);
        for (TButton *b : {s->btnExport, s->btnPrint})
            EXPECT_EQ(b->isEnabled(), c.exportEnabled && c.keyed) << b->objectName().toStdString();
        for (TButton *b : {s->btnPreviousOrder, s->btnNextOrder})
            EXPECT_EQ(b->isEnabled(), c.keyed) << b->objectName().toStdString();
        EXPECT_EQ(s->btnSave->isEnabled(), !s->btnSave->isHidden());
        EXPECT_EQ(s->btnAuditProcedure->isEnabled(), s->btnEdit->isEnabled());
        EXPECT_EQ(s->btnInputDetailItem->isEnabled(), c.mode != 0);
        EXPECT_EQ(s->dbgOrderDetail->isReadOnly(), c.gridReadOnly);
        // Navigation and the other not-editing controls follow the mode.
        EXPECT_EQ(s->ComboBoxAuditFlag->isHidden(), c.mode != 0);
        // The shown buttons of the toolbar stand side by side from the left.
        int left = 0;
        for (QWidget *w : s->pnlOneOrderOperating->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (w->isHidden())
                continue;
            EXPECT_EQ(w->x(), left) << ControlCaption(w).toStdString();
            left += w->width();
        }
    }
    ctx().State.CurrentEmployeeIsSystem = true;
}

// A button whose command is not in the program yet stays disabled whatever the rights.
TEST_F(OrderBuilders, ButtonsOfCommandsNotYetBuiltStayDisabled)
{
    Start();
    TModuleClass &m = module(QStringLiteral("frmSaleOrder"));
    TKeepModule keep(m);
    m.CanAdd = m.CanEdit = m.CanAudit = true;
    TfrmBaseOrder *s = Built(QStringLiteral("frmSaleOrder"));
    ASSERT_NE(s, nullptr);
    s->strBasePrivateKeyFieldValue = QStringLiteral("1");
    const QSet<QString> saved = TfrmBaseOrder::CommandsNotYetBuilt();
    TfrmBaseOrder::CommandsNotYetBuilt() = {QStringLiteral("btnEdit"), QStringLiteral("btnExportReport")};
    SetOrderButtonsByOperationRight(*s, OrderEditMode_Browse);
    TfrmBaseOrder::CommandsNotYetBuilt() = saved;
    EXPECT_FALSE(s->btnEdit->isHidden());
    EXPECT_FALSE(s->btnEdit->isEnabled());
    EXPECT_FALSE(s->btnExportReport->isEnabled());
    EXPECT_TRUE(s->btnAdd->isEnabled());
    EXPECT_TRUE(s->btnAudit->isEnabled());
    EXPECT_TRUE(s->btnRefresh->isEnabled());
}

// The rescan question names the scan flag's caption; yes clears the flag and every row's
// scanned quantity and leaves the detail on its first row, no changes nothing.
TEST_F(OrderBuilders, RescanAsksThenClearsTheScanState)
{
    Start();
    TModuleClass &m = module(QStringLiteral("frmSaleOrder"));
    TKeepModule keep(m);
    m.ScanFlagField = m.AuditFlagField; // any master field with a caption serves
    m.ScanQuantityField = QStringLiteral("ScanQuantity");
    const TModuleFieldClass *flagField = ctx().Metadata.Fields.GetModuleField(m.ModuleNo, 1, m.ScanFlagField);
    ASSERT_NE(flagField, nullptr);
    TfrmBaseOrder *s = Bare(QStringLiteral("frmSaleOrder"));
    ASSERT_NE(s, nullptr);
    s->dtsMain->FieldDefs().Add(m.ScanFlagField, TFieldType::Boolean);
    s->dtsMain->CreateDataSet();
    s->dtsMain->Append();
    s->dtsMain->FieldByName(m.ScanFlagField).SetAsBoolean(true);
    s->dtsMain->Post();
    s->dtsDetail->FieldDefs().Add(QStringLiteral("SerialNo"), TFieldType::Integer);
    s->dtsDetail->FieldDefs().Add(QStringLiteral("ScanQuantity"), TFieldType::Float);
    s->dtsDetail->CreateDataSet();
    for (int i = 1; i <= 3; ++i) {
        s->dtsDetail->Append();
        s->dtsDetail->FieldByName(u"SerialNo").SetAsInteger(i);
        s->dtsDetail->FieldByName(u"ScanQuantity").SetAsFloat(i * 2);
        s->dtsDetail->Post();
    }
    // The message box shows the CR LF of the text as one line break.
    const QString question = QStringLiteral("字段 【") + flagField->FieldCaption +
                             QStringLiteral("】：已完成。\n确定要重新扫描吗？");
    bool yes = false;
    QStringList asked;
    driver.On([&](QWidget *w) {
        auto *d = qobject_cast<TfrmMessageDialog *>(w);
        if (!d)
            return false;
        asked << d->txtTitle->toPlainText();
        if (yes)
            d->btnOKClick();
        else
            d->reject();
        return true;
    });
    for (const bool answer : {false, true}) {
        SCOPED_TRACE(answer);
        yes = answer;
        asked.clear();
        s->dtsDetail->Last();
        EXPECT_EQ(RescanDetailField(*s), yes);
        EXPECT_EQ(asked, QStringList{question});
        EXPECT_EQ(s->dtsMain->FieldByName(m.ScanFlagField).AsBoolean(), !yes);
        int nulls = 0;
        const int current = s->dtsDetail->FieldByName(u"SerialNo").AsInteger();
        for (s->dtsDetail->First(); !s->dtsDetail->Eof(); s->dtsDetail->Next())
            nulls += s->dtsDetail->FieldByName(u"ScanQuantity").IsNull() ? 1 : 0;
        EXPECT_EQ(nulls, yes ? 3 : 0);
        EXPECT_EQ(current, yes ? 1 : 3);
    }
}

} // namespace

namespace {

// Every order module of the demo account set builds its bars, panels and list page and takes
// the browse rules.
TEST_F(OrderBuilders, EveryOrderModuleBuildsAndTakesTheRules)
{
    Start();
    int built = 0;
    for (const auto &m : ctx().Metadata.Modules.Items()) {
        if (m->ModuleTypeCode != u"Order")
            continue;
        SCOPED_TRACE(m->ModuleCode.toStdString());
        TfrmBaseOrder *s = Built(m->ModuleCode);
        ASSERT_NE(s, nullptr);
        SetOrderButtonsByOperationRight(*s, OrderEditMode_Browse);
        EXPECT_NE(s->btnAdd, nullptr);
        EXPECT_NE(s->btnExit, nullptr);
        EXPECT_NE(s->btnSave, nullptr);
        EXPECT_NE(s->dbgOrderList, nullptr);
        EXPECT_NE(s->ComboBoxAuditFlag, nullptr);
        EXPECT_NE(s->pnlDetailOperating, nullptr);
        EXPECT_TRUE(s->btnSave->isHidden());
        EXPECT_TRUE(s->pnlDetailOperating->isHidden());
        ++built;
        delete s;
    }
    EXPECT_GE(built, 51);
}

// The quantity-abandon-finish box is enabled only on an audited order whose quantity is not
// finished, in any edit state and whatever the rights; enabled, its click is the
// abandon-finish command.
TEST_F(OrderBuilders, QuantityAbandonFinishBoxOnlyOnAnAuditedUnfinishedOrder)
{
    Start();
    const TModuleFieldRegistry &fields = ctx().Metadata.Fields;
    TfrmBaseOrder *s = nullptr;
    TModuleFieldClass *abandon = nullptr;
    for (const auto &m : ctx().Metadata.Modules.Items()) {
        if (m->ModuleTypeCode != u"Order" || m->QuantityAbandonFinishFlagField.isEmpty() ||
            m->QuantityFinishFlagField.isEmpty())
            continue;
        TModuleFieldClass *field = fields.GetModuleField(m->ModuleNo, 1, m->QuantityAbandonFinishFlagField);
        if (!field || field->ControlTypeCode.isEmpty())
            continue;
        abandon = field;
        break;
    }
    ASSERT_NE(abandon, nullptr);
    // The box is made only for an editable field.
    const TModuleFieldClass savedField = *abandon;
    struct TRestore {
        TModuleFieldClass &field;
        const TModuleFieldClass &saved;
        ~TRestore() { field = saved; }
    } restore{*abandon, savedField};
    abandon->EditFlag = true;
    s = Built(ctx().Metadata.Modules.GetModuleCodeByNo(abandon->ModuleNo));
    ASSERT_NE(s, nullptr);
    QWidget *box = FindModuleFieldControl(s, *abandon);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->parentWidget(), s->pnlMasterAuditField);
    EXPECT_NE(qobject_cast<TDBCheckBox *>(box), nullptr);
    s->dtsMain->FieldDefs().Add(s->MP->AuditFlagField, TFieldType::Boolean);
    s->dtsMain->FieldDefs().Add(s->MP->QuantityFinishFlagField, TFieldType::Boolean);
    s->dtsMain->FieldDefs().Add(s->MP->QuantityAbandonFinishFlagField, TFieldType::Boolean);
    s->dtsMain->CreateDataSet();
    s->dtsMain->Append();
    s->dtsMain->Post();
    struct Case {
        bool audited;
        bool finished;
        bool editing;
        bool enabled;
    } cases[] = {
        {true, false, false, true}, {true, true, false, false}, {false, false, false, false},
        {true, false, true, true},  {false, false, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.audited << c.finished << c.editing);
        s->dtsMain->Edit();
        s->dtsMain->FieldByName(s->MP->QuantityFinishFlagField).SetAsBoolean(c.finished);
        s->dtsMain->Post();
        SetOnClick(box, {});
        UpdateMasterFieldControlsState(*s, c.editing, c.audited);
        EXPECT_EQ(box->isEnabled(), c.enabled);
        if (qobject_cast<TDBCheckBox *>(box)) {
            EXPECT_EQ(bool(OnClick(box)), c.enabled);
        }
    }
}

// The one-order panels stack from the top in their fixed order, hidden ones taking no room,
// and the detail grid's panel fills the rest.
TEST_F(OrderBuilders, OneOrderPanelsStackInOrder)
{
    Start();
    TAllOrderCommandsBuilt allBuilt;
    TModuleClass &m = module(QStringLiteral("frmSaleOrder"));
    TKeepModule keep(m);
    m.CanAdd = m.CanEdit = m.CanAddDetail = m.CanDeleteDetail = m.HavingDetailField = true;
    TfrmBaseOrder *s = Built(QStringLiteral("frmSaleOrder"));
    ASSERT_NE(s, nullptr);
    s->strBasePrivateKeyFieldValue = QStringLiteral("1");
    for (const int mode : {OrderEditMode_Browse, OrderEditMode_Add, OrderEditMode_Edit}) {
        SCOPED_TRACE(mode);
        SetOrderButtonsByOperationRight(*s, mode);
        int top = 0;
        for (QWidget *panel : {static_cast<QWidget *>(s->pnlOneOrderOperating),
                               static_cast<QWidget *>(s->pnlMasterBaseField),
                               static_cast<QWidget *>(s->pnlMasterAuditField), static_cast<QWidget *>(s->pnlMasterField),
                               static_cast<QWidget *>(s->pnlDetailOperating)}) {
            if (panel->isHidden())
                continue;
            EXPECT_EQ(panel->y(), top) << panel->objectName().toStdString();
            top += panel->height();
        }
        EXPECT_EQ(s->pnlOrderDetail->y(), top);
        EXPECT_EQ(s->pnlOrderDetail->y() + s->pnlOrderDetail->height(), s->pnlOneOrderContainer->height());
        EXPECT_EQ(s->pnlDetailOperating->isHidden(), mode == OrderEditMode_Browse);
        EXPECT_EQ(s->pnlMasterBaseField->isHidden(), mode == OrderEditMode_Add);
    }
}

} // namespace

namespace {

// The plan-finish-date button: only with a time unit and a duration in the detail and the
// module's plan-finish-date field, between "删除行" and "导入".
TEST_F(OrderBuilders, PlanFinishDateButtonNeedsTimeFieldsAndThePlanDateField)
{
    Start();
    const TModuleFieldRegistry &fields = ctx().Metadata.Fields;
    const auto timed = [&fields](const TModuleClass &m) {
        TModuleFieldClass *unit = nullptr;
        TModuleFieldClass *duration = nullptr;
        return fields.FindTimeUnitFields(m.ModuleNo, 2, unit, duration);
    };
    QString timedCode;
    for (const auto &m : ctx().Metadata.Modules.Items())
        if (m->ModuleTypeCode == u"Order" && timed(*m)) {
            timedCode = m->ModuleCode;
            break;
        }
    ASSERT_FALSE(timedCode.isEmpty());
    ASSERT_FALSE(timed(module(QStringLiteral("frmSaleOrder"))));
    const QString calc = QStringLiteral("计算【计划完成日期】");
    struct Case {
        QString code;
        const char *planField;
        bool made;
    } cases[] = {{timedCode, "PlanFinishDate", true}, {timedCode, "", false}, {"frmSaleOrder", "PlanFinishDate", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code.toStdString() + " " + c.planField);
        TModuleClass &m = module(c.code);
        TKeepModule keep(m);
        m.DetailPlanFinishDateField = QLatin1String(c.planField);
        TfrmBaseOrder *s = Bare(c.code);
        ASSERT_NE(s, nullptr);
        CreateOrderDetailToolbar(*s, s->pnlOneOrderContainer);
        const QStringList captions = Captions(BarButtons(s->pnlDetailOperating));
        const int at = captions.indexOf(calc);
        EXPECT_EQ(at >= 0, c.made);
        if (at >= 0) {
            EXPECT_EQ(captions.value(at - 1), QStringLiteral("删除行"));
            EXPECT_EQ(captions.value(at + 1), QStringLiteral("导入 (Ctrl+I)"));
            const TButton *b = BarButtons(s->pnlDetailOperating).at(at);
            EXPECT_EQ(b->width(), 160);
            EXPECT_EQ(b->imageIndex(), 720);
        }
    }
}

// The master panel shows only its filled inputs while an order is shown and all of them
// while editing; the answer tells whether anything changed.
TEST_F(OrderBuilders, MasterFieldsShownByEditState)
{
    Start();
    TAllOrderCommandsBuilt allBuilt;
    TModuleClass &m = module(QStringLiteral("frmSaleOrder"));
    TKeepModule keep(m);
    m.CanAdd = m.CanEdit = true;
    TfrmBaseOrder *s = Built(QStringLiteral("frmSaleOrder"));
    ASSERT_NE(s, nullptr);
    s->strBasePrivateKeyFieldValue = QStringLiteral("1");
    // The inputs of the master panel (the master data set is closed: every one is empty).
    QList<QLineEdit *> inputs;
    for (QLineEdit *edit : s->pnlMasterField->findChildren<QLineEdit *>(Qt::FindDirectChildrenOnly))
        if (HelpContextObject<TModuleFieldClass>(edit))
            inputs << edit;
    ASSERT_FALSE(inputs.isEmpty());
    const auto shownCount = [&inputs] {
        return int(std::count_if(inputs.begin(), inputs.end(), [](const QLineEdit *e) { return !e->isHidden(); }));
    };
    SetOrderButtonsByOperationRight(*s, OrderEditMode_Browse);
    EXPECT_EQ(shownCount(), 0);
    EXPECT_FALSE(ShowMasterFieldControls(*s));
    SetOrderButtonsByOperationRight(*s, OrderEditMode_Edit);
    EXPECT_EQ(shownCount(), inputs.size());
    EXPECT_FALSE(ShowMasterFieldControls(*s));
    inputs.first()->hide();
    EXPECT_TRUE(ShowMasterFieldControls(*s));
    EXPECT_EQ(shownCount(), inputs.size());
}

} // namespace
