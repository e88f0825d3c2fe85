// The list grid's actions: which action a double-click runs in which situation, the clicks
// on an unfinished amount and on an employee's log-in cell, Enter as the select button, the
// pop-up (select-all buttons, the title rename, the operating bar's buttons and the font
// sizes) and the paint rules bound to the screen (select mode read live, first-key bands
// from the screen's group numbers).
#include "basedata/basedatalistform.h"
#include "basedata/basedatalistseams.h"
#include "foundation/widgets/messageroutines.h"
#include "foundation/widgets/webtools.h"
#include "metadata/core/modulefieldclass.h"
#include "platform/dataset/recordset.h"
#include "platform/stringlist.h"
#include "platform/widgets/button.h"
#include "platform/widgets/controlevents.h"
#include "platform/widgets/controlprops.h"
#include "platform/widgets/datasource.h"
#include "platform/widgets/dbgrideh.h"
#include "platform/widgets/gridheader.h"
#include "platform/widgets/panel.h"
#include "shell/common/commoncontrols.h"
#include "foundation/programclock.h"
#include "shell/baseform/baseformservices.h"
#include "tests/metadata/cache_fixture.h"
#include "tests/metadata/metadatafixture.h"
#include "tests/shell/shelltesting.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMouseEvent>
#include <gtest/gtest.h>
#include <memory>

namespace {

using MetadataFixture::addFields;
using MetadataFixture::addModule;

// Numbers under which SetUp registers the test modules; each case picks its screen by one of them.
// They only need to differ from each other and from the three the cache test adds.
constexpr int SupplierModuleNo = 15101;
constexpr int CustomerModuleNo = 15102;
constexpr int EmployeeModuleNo = 15103;
constexpr int InventoryModuleNo = 15104;
constexpr int AreaModuleNo = 15105;
// Order modules: SetUp hangs them on the metadata's payment slots. The click test expects a
// supplier's amount to reach the first and a customer's the second.
constexpr int PayToSupplierModuleNo = 25101;
constexpr int CustomerPayModuleNo = 25102;
constexpr int TwoKeyModuleNo = 15106;

// One column of the record set open() builds, given by its field name and field type.
struct TColumnDecl {
    const char *name;
    TFieldType type;
};

// Records the pop-up button lists: each as its buttons' captions joined with ";".
class TPopupRecorder final : public TMessageWindows {
public:
    // Float messages are dropped and the tree dialog reports no choice, so a test that reaches
    // either goes on without a window.
    void showFloatMessage(const TFloatMessageRequest &) override {}
    bool showTreeViewDialog(const QString &, bool) override { return false; }
    // Each call replaces buttons with the newest list and appends one line to shown. So
    // shown.size() counts the pop-ups and buttons lets a test click the last pop-up's entries. A
    // null list records an empty line, and objects that are not a TButton are skipped.
    void showPopupButtonList(const TPopupButtonListRequest &r) override
    {
        QStringList line;
        buttons.clear();
        for (int i = 0; r.buttons && i < r.buttons->Count(); ++i)
            if (auto *b = r.buttons->ObjectAs<TButton>(i)) {
                line << b->text();
                buttons << b;
            }
        shown << line.join(u';');
    }
    // One joined caption line per pop-up, oldest first.
    QStringList shown;
    // Buttons of the latest pop-up only, in list order; borrowed, not owned.
    QList<TButton *> buttons;
};

// A shell context whose metadata holds the test modules, a record set and data source the grid
// reads, and recorders in place of the message windows and the URL opener.
class BaseDataListGridTest : public TWithApp, public ::testing::Test {
protected:
    void SetUp() override
    {
        env = std::make_unique<TShellTestContext>();
        TModuleMetadata &md = env->context.Metadata;
        // Registers a base-data module whose primary and first primary key are both key, and whose
        // table name is the code without its first three letters: "frmSupplier" gives "Supplier".
        const auto list = [&](int no, const char *code, const char *key) -> TModuleClass & {
            return addModule(md, no, QString::fromLatin1(code), QStringLiteral("BaseData"), [&](TModuleClass &m) {
                m.PrimaryKeyField = QString::fromLatin1(key);
                m.FirstPrimaryKeyField = m.PrimaryKeyField;
                m.TableName = m.ModuleCode.mid(3);
            });
        };
        // Only supplier and customer get an unfinished-amount field, so only their amounts can be
        // links. The inventory module gets the warehouse-number field that the report double-click
        // keys on.
        list(SupplierModuleNo, "frmSupplier", "SupplierNo").UnFinishAmountField = QStringLiteral("UnFinishAmount");
        list(CustomerModuleNo, "frmCustomer", "CustomerNo").UnFinishAmountField = QStringLiteral("UnFinishAmount");
        list(EmployeeModuleNo, "frmEmployee", "EmployeeNo");
        list(InventoryModuleNo, "frmInventory", "InventoryNo").WarehouseNoField = QStringLiteral("WarehouseNo");
        list(AreaModuleNo, "frmArea", "AreaNo");
        // A composite key "GoodsNo,SupplierNo" whose first key is narrowed to "GoodsNo". The paint
        // test bands that first-key column by group.
        TModuleClass &twoKey = list(TwoKeyModuleNo, "frmGoodsSupplier", "GoodsNo,SupplierNo");
        twoKey.FirstPrimaryKeyField = QStringLiteral("GoodsNo");
        // These order modules need no fields; what the amount click needs is them sitting on the
        // metadata's two payment slots.
        addModule(md, PayToSupplierModuleNo, QStringLiteral("frmPayToSupplierOrder"), QStringLiteral("Order"));
        addModule(md, CustomerPayModuleNo, QStringLiteral("frmCustomerPayOrder"), QStringLiteral("Order"));
        md.PayToSupplierOrderModule = md.Modules.GetModuleByNo(PayToSupplierModuleNo);
        md.CustomerPayOrderModule = md.Modules.GetModuleByNo(CustomerPayModuleNo);

        // Supplier and customer share one field set, prefixed by their name. It holds key, name,
        // amount, the tick column, a URL-typed web address and an area name referring to the area
        // module.
        for (int no : {SupplierModuleNo, CustomerModuleNo}) {
            const QString prefix = no == SupplierModuleNo ? QStringLiteral("Supplier") : QStringLiteral("Customer");
            addFields(md, no, 1, {prefix + QStringLiteral("No"), prefix + QStringLiteral("Name"),
                                  QStringLiteral("UnFinishAmount"), QStringLiteral("CheckedFlag")});
            // "Url" as use type marks WebSite as the address column the double-click tries to
            // open.
            addFields(md, no, 1, {QStringLiteral("WebSite")},
                      [](TModuleFieldClass &f) { f.FieldUseTypeCode = QStringLiteral("Url"); });
            // AreaName is a reference through AreaNo to the area module. With no cache in this
            // fixture, a double-click on it falls through to edit, as the first test's
            // last-but-one case expects.
            addFields(md, no, 1, {QStringLiteral("AreaName")}, [](TModuleFieldClass &f) {
                f.KeyFieldName = QStringLiteral("AreaNo");
                f.RefModuleNo = AreaModuleNo;
            });
        }
        // CanLoginSystem and SystemFlag are the two fields the operation-rights link reads.
        addFields(md, EmployeeModuleNo, 1,
                  {QStringLiteral("EmployeeNo"), QStringLiteral("CanLoginSystem"), QStringLiteral("SystemFlag")});
        addFields(md, InventoryModuleNo, 1, {QStringLiteral("InventoryNo"), QStringLiteral("Quantity")});
        // WarehouseName is keyed on WarehouseNo, the module's warehouse field, and GoodsName on
        // GoodsNo. The report takes each number and name through these keys.
        addFields(md, InventoryModuleNo, 1, {QStringLiteral("WarehouseName")},
                  [](TModuleFieldClass &f) { f.KeyFieldName = QStringLiteral("WarehouseNo"); });
        addFields(md, InventoryModuleNo, 1, {QStringLiteral("GoodsName")},
                  [](TModuleFieldClass &f) { f.KeyFieldName = QStringLiteral("GoodsNo"); });
        addFields(md, TwoKeyModuleNo, 1, {QStringLiteral("GoodsNo"), QStringLiteral("SupplierNo")});
        addFields(md, TwoKeyModuleNo, 1, {QStringLiteral("GoodsName")},
                  [](TModuleFieldClass &f) { f.KeyFieldName = QStringLiteral("GoodsNo"); });

        // The message-window slot owns the recorder; popups only borrows it until TearDown empties
        // the slot.
        SetMessageWindows(std::make_unique<TPopupRecorder>());
        popups = static_cast<TPopupRecorder *>(MessageWindows());
        // Addresses are recorded instead of reaching a browser; returning true reports each open
        // as done.
        SetUrlOpener([this](const QUrl &url) {
            opened << url.toString();
            return true;
        });
    }

    void TearDown() override
    {
        // Form and grid go first while the common controls, opener and message windows they may
        // reach still exist. The seams are reset to defaults so a handler set in one test cannot
        // run in the next. The context goes last, as every form is built on it.
        form.reset();
        grid.reset();
        FreeCommonControls();
        SetUrlOpener({});
        SetMessageWindows(nullptr);
        BaseDataListSeams() = TBaseDataListSeams();
        env.reset();
    }

    // The screen of a module over rows of those columns, with its grid wired; the cursor on
    // the first row.
    TfrmBaseData &open(int moduleNo, std::initializer_list<TColumnDecl> columns,
                       std::initializer_list<QVariantList> rows)
    {
        // Closing and clearing the field definitions lets one record set be rebuilt for each case
        // of a looped test.
        data.Close();
        data.FieldDefs().Clear();
        for (const TColumnDecl &c : columns)
            data.FieldDefs().Add(QString::fromLatin1(c.name), c.type, c.type == TFieldType::WideString ? 60 : 0);
        data.CreateDataSet();
        // A row may be shorter than the columns, and an invalid QVariant leaves its field null.
        // For example, {1, "Acme"} fills only the first two supplier columns.
        for (const QVariantList &row : rows) {
            data.Append();
            for (int i = 0; i < row.size(); ++i)
                if (row[i].isValid())
                    data.Fields(i).SetAsVariant(row[i]);
            data.Post();
        }
        // The cursor returns to the first row, so actions that read the current record see row 0
        // unless selectCell moves it.
        data.First();
        // Each call replaces the previous form; destroying it also destroys the buttons and bar
        // parented to it.
        form = std::make_unique<TfrmBaseData>(env->context, QStringLiteral("TfrmBaseData"));
        form->MP = env->context.Metadata.Modules.GetModuleByNo(moduleNo);
        form->dtsBaseData = &data;
        source.setDataSet(&data);
        // The grid stands alone: showing the screen would build it.
        grid = std::make_unique<TDBGridEh>();
        // A fixed size gives cells real rectangles for hit tests and header positions once the
        // grid is shown.
        grid->setDataSource(&source);
        grid->resize(600, 300);
        form->dbgDetail = grid.get();
        // Must follow setting dbgDetail: the tests read the installed handlers back from this
        // grid, the paint hook and the key-down handler among them.
        form->InstallGridHandlers();
        return *form;
    }

    // Puts the grid's current cell on the field of that row.
    void selectCell(int row, const char *field)
    {
        // findColumn gives the grid column of the field and fieldIndexOfColumn the model column
        // the index needs.
        const int column = grid->findColumn(QString::fromLatin1(field));
        // A negative column means the field is not in the grid. A fatal assertion in a void helper
        // only leaves the helper, so the test itself goes on.
        ASSERT_GE(column, 0) << field;
        grid->setCurrentIndex(grid->model()->index(row, grid->fieldIndexOfColumn(column)));
        // Checks the form reads the same field name from the current cell that the test meant to
        // select.
        ASSERT_EQ(form->GridSelectedFieldName(), QString::fromLatin1(field));
    }

    // What the grid's paint hook asks for a cell of an 80-px column.
    TGridCellPaint paintOf(int row, const char *field)
    {
        // The rect is 80 px wide, so bar widths in the cache test come out as fractions of 80.
        TGridCellPaintArgs args;
        args.column = grid->findColumn(QString::fromLatin1(field));
        args.row = row;
        args.rect = QRect(0, 0, 80, 17);
        TGridCellPaint paint;
        // The hook fills paint by reference; whatever it leaves untouched keeps the default of a
        // fresh TGridCellPaint.
        grid->cellPaintHandler()(grid.get(), args, paint);
        return paint;
    }

    // Creates the operating bar on first use, parented to the form so it dies with it. Each button
    // is 100 x 36 at the given left edge. The pop-up orders bar buttons by that edge, not by
    // creation, and leaves out hidden or disabled ones.
    TButton *barButton(const QString &caption, int left, bool visible = true, bool enabled = true)
    {
        if (!form->pnlBaseDataOperatingButton)
            form->pnlBaseDataOperatingButton = new TPanel(form.get());
        auto *b = new TButton(caption, form->pnlBaseDataOperatingButton);
        b->setGeometry(left, 0, 100, 36);
        b->setVisible(visible);
        b->setEnabled(enabled);
        return b;
    }

    std::unique_ptr<TShellTestContext> env;
    // The record set and data source outlive each form; open() rebuilds and reuses them.
    TRecordSet data;
    TDataSource source;
    // Declared before form, so the form is destroyed first, the same order TearDown resets them
    // in.
    std::unique_ptr<TDBGridEh> grid;
    std::unique_ptr<TfrmBaseData> form;
    TPopupRecorder *popups = nullptr;
    QStringList opened;
};

using TAction = TfrmBaseData::TGridAction;

// Row lists fill fields by position. So {1, "Acme", 0.0, address, 3, "North", false} maps onto
// these seven columns in turn.
const std::initializer_list<TColumnDecl> SupplierColumns = {{"SupplierNo", TFieldType::Integer},
                                                             {"SupplierName", TFieldType::WideString},
                                                             {"UnFinishAmount", TFieldType::Float},
                                                             {"WebSite", TFieldType::WideString},
                                                             {"AreaNo", TFieldType::Integer},
                                                             {"AreaName", TFieldType::WideString},
                                                             {"CheckedFlag", TFieldType::Boolean}};

} // namespace

// The default action of a double-click, first match wins: select (select mode with the select
// button shown), a web address opened, the warehouse report of an inventory row, the
// colour/size quantities, then the edit command. A refused or empty address, an empty seam
// and a reference that cannot be opened fall through.
TEST_F(BaseDataListGridTest, DoubleClickRunsTheFirstActionThatApplies)
{
    // The flags combine per case. A colorSize of 2 makes a shown but disabled button and 3 a
    // hidden one; both fall through to edit, like a case with no button at all.
    const struct {
        const char *name;
        bool selectMode;
        bool selectShown;
        const char *website;
        const char *column;
        int colorSize; // 0 none, 1 shown and enabled, 2 shown but disabled, 3 hidden
        TAction expected;
        const char *opened; // the address handed to the browser, "" none
    } cases[] = {
        {"select mode selects, even on an address", true, true, "https://a.example", "WebSite", 1, TAction::Select, ""},
        {"select button hidden: the address opens", true, false, "https://a.example", "WebSite", 1, TAction::OpenUrl,
         "https://a.example"},
        {"an address without scheme opens as http", false, false, "www.b.example", "WebSite", 0, TAction::OpenUrl,
         "http://www.b.example"},
        {"an empty address falls to the colour/size", false, false, "", "WebSite", 1, TAction::ColorSize, ""},
        {"an empty address without colour/size edits", false, false, "", "WebSite", 0, TAction::Edit, ""},
        {"a file address is refused and edits", false, false, "file:///etc/passwd", "WebSite", 3, TAction::Edit, ""},
        {"another scheme is refused", false, false, "ftp://c.example", "WebSite", 1, TAction::ColorSize, ""},
        {"a disabled colour/size button edits", false, false, "", "SupplierName", 2, TAction::Edit, ""},
        {"a plain column with colour/size", false, false, "https://a.example", "SupplierName", 1, TAction::ColorSize,
         ""},
        {"a reference without the cache edits", false, false, "", "AreaName", 0, TAction::Edit, ""},
        {"outside select mode the select button is no action", false, true, "", "SupplierName", 0, TAction::Edit,
         ""},
    };
    // Each case reopens the screen so mode and buttons start fresh. opened is cleared so only this
    // case's addresses are compared.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        opened.clear();
        TfrmBaseData &f = open(SupplierModuleNo, SupplierColumns,
                               {{1, QStringLiteral("Acme"), 0.0, QString::fromLatin1(c.website), 3,
                                 QStringLiteral("North"), false}});
        f.CanSelect = c.selectMode;
        // The select button exists in every case and only its visibility varies. With CanSelect
        // off, even a visible one gives no select action.
        f.btnSelect = new TButton(QStringLiteral("选择"), &f);
        f.btnSelect->setVisible(c.selectShown);
        if (c.colorSize) {
            f.btnColorSizeGroup = new TButton(QStringLiteral("颜色尺码表"), &f);
            f.btnColorSizeGroup->setVisible(c.colorSize != 3);
            f.btnColorSizeGroup->setEnabled(c.colorSize != 2);
        }
        // The action depends on the current cell. On WebSite the address is tried; on SupplierName
        // it is not, so the "plain column" case gets colour/size despite a valid address.
        selectCell(0, c.column);
        EXPECT_EQ(f.RunDefaultGridAction(), c.expected);
        EXPECT_EQ(opened.join(u','), QString::fromLatin1(c.opened));
    }
}

// An inventory row opens the warehouse report of its goods in its warehouse: the warehouse by
// the field keyed on the module's warehouse number, the goods by "GoodsName"'s key. Without
// the report screen the double-click edits.
TEST_F(BaseDataListGridTest, DoubleClickOnAnInventoryRowOpensTheWarehouseReport)
{
    const std::initializer_list<TColumnDecl> columns = {{"InventoryNo", TFieldType::Integer},
                                                        {"WarehouseNo", TFieldType::Integer},
                                                        {"WarehouseName", TFieldType::WideString},
                                                        {"GoodsNo", TFieldType::Integer},
                                                        {"GoodsName", TFieldType::WideString},
                                                        {"Quantity", TFieldType::Float}};
    // Two rows, with the cursor put on the second, show the report reads the current row:
    // warehouse 3 "Main" and goods 7 "Bolt", not the first row's values.
    const std::initializer_list<QVariantList> rows = {
        {1, 2, QStringLiteral("Side"), 5, QStringLiteral("Nut"), 1.0},
        {2, 3, QStringLiteral("Main"), 7, QStringLiteral("Bolt"), 4.0}};

    // With the report seam unset, an inventory row has no report to open and the double-click
    // edits.
    open(InventoryModuleNo, columns, rows);
    selectCell(1, "Quantity");
    EXPECT_EQ(form->RunDefaultGridAction(), TAction::Edit);

    QStringList reports;
    // The seam gets the warehouse number and name and the goods number and name; the recorder
    // joins them with spaces.
    BaseDataListSeams().OpenWarehouseReportForGoods = [&reports](TAppContext &, int warehouseNo,
                                                                 const QString &warehouseName, int goodsNo,
                                                                 const QString &goodsName) {
        reports << QStringLiteral("%1 %2 %3 %4").arg(warehouseNo).arg(warehouseName).arg(goodsNo).arg(goodsName);
    };
    // Reopened with the seam set; the same row and column now give the report.
    open(InventoryModuleNo, columns, rows);
    selectCell(1, "Quantity");
    EXPECT_EQ(form->RunDefaultGridAction(), TAction::WarehouseReport);
    EXPECT_EQ(reports, QStringList{QStringLiteral("3 Main 7 Bolt")});

    // A column that is no module field is no reason for the report.
    form->btnColorSizeGroup = new TButton(QStringLiteral("颜色尺码表"), form.get());
    // GoodsNo is a grid column but not one of the inventory module's fields. So the report is
    // skipped, the colour/size button just added takes the double-click, and reports keeps its
    // single earlier entry.
    selectCell(1, "GoodsNo");
    EXPECT_EQ(form->RunDefaultGridAction(), TAction::ColorSize);
    EXPECT_EQ(reports.size(), 1);
}

// A click on a non-zero unfinished amount of a supplier or customer starts a payment order
// of the matching payment module for the row's partner; in select mode, on a zero amount,
// for other modules and without the payment screen nothing happens.
TEST_F(BaseDataListGridTest, ClickOnTheUnfinishedAmountStartsAPaymentOrder)
{
    const struct {
        const char *name;
        int moduleNo;
        double amount;
        bool selectMode;
        bool seam;
        TAction expected;
        // Module code, a space and the partner key, as the payment seam recorder joins them.
        const char *payment; // "module key" handed to the payment screen
    } cases[] = {
        {"supplier", SupplierModuleNo, 12.5, false, true, TAction::PaymentOrder, "frmPayToSupplierOrder 42"},
        {"customer, a negative amount", CustomerModuleNo, -3, false, true, TAction::PaymentOrder,
         "frmCustomerPayOrder 42"},
        {"zero amount", SupplierModuleNo, 0, false, true, TAction::None, ""},
        {"select mode", SupplierModuleNo, 12.5, true, true, TAction::None, ""},
        {"no payment screen", CustomerModuleNo, 12.5, false, false, TAction::None, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QStringList payments;
        // Reset to null first, so the case without a payment screen really runs without one rather
        // than keeping the last case's handler.
        BaseDataListSeams().AddPaymentOrderForPartner = nullptr;
        if (c.seam)
            BaseDataListSeams().AddPaymentOrderForPartner = [&payments](TAppContext &, const TModuleClass &module,
                                                                        int partner) {
                payments << module.ModuleCode + u' ' + QString::number(partner);
            };
        // The key column is named after the module's own key field. The row's key, 42, is the
        // partner the payment order is started for.
        const bool supplier = c.moduleNo == SupplierModuleNo;
        const std::initializer_list<TColumnDecl> columns = {
            {supplier ? "SupplierNo" : "CustomerNo", TFieldType::Integer}, {"UnFinishAmount", TFieldType::Float}};
        TfrmBaseData &f = open(c.moduleNo, columns, {{42, c.amount}});
        f.CanSelect = c.selectMode;
        // Only zero is excluded, so the customer's -3 still starts an order.
        EXPECT_EQ(f.RunCellClickAction(QStringLiteral("UnFinishAmount")), c.expected);
        // Any other column does nothing, even CustomerNo, which is the customer's own key column.
        EXPECT_EQ(f.RunCellClickAction(QStringLiteral("CustomerNo")), TAction::None);
        EXPECT_EQ(payments.join(u','), QString::fromLatin1(c.payment));
    }
    // A module without a payment module: the amount is no link.
    const std::initializer_list<TColumnDecl> inventory = {{"InventoryNo", TFieldType::Integer},
                                                          {"UnFinishAmount", TFieldType::Float}};
    // The inventory module gets an amount field for this check only. With no payment slot of its
    // own, its amount click still returns None.
    env->context.Metadata.Modules.GetModuleByNo(InventoryModuleNo)->UnFinishAmountField =
        QStringLiteral("UnFinishAmount");
    EXPECT_EQ(open(InventoryModuleNo, inventory, {{1, 5.0}}).RunCellClickAction(QStringLiteral("UnFinishAmount")),
              TAction::None);
}

// The log-in cell of an employee who may log in and is no system employee leads to the
// employee's operation rights, outside select mode only.
TEST_F(BaseDataListGridTest, TheLoginCellOfAnEmployeeLeadsToTheOperationRights)
{
    const struct {
        const char *name;
        int moduleNo;
        // QVariant so a case can leave the cell null, as the "log-in unset" and "letter case" rows
        // do.
        QVariant canLogin;
        QVariant system;
        const char *column;
        bool selectMode;
        bool link;
    } cases[] = {
        {"may log in", EmployeeModuleNo, true, false, "CanLoginSystem", false, true},
        {"letter case of the column", EmployeeModuleNo, true, QVariant(), "canloginsystem", false, true},
        {"may not log in", EmployeeModuleNo, false, false, "CanLoginSystem", false, false},
        {"log-in unset", EmployeeModuleNo, QVariant(), false, "CanLoginSystem", false, false},
        {"system employee", EmployeeModuleNo, true, true, "CanLoginSystem", false, false},
        {"another column", EmployeeModuleNo, true, false, "EmployeeNo", false, false},
        {"select mode", EmployeeModuleNo, true, false, "CanLoginSystem", true, true},
        {"another module", CustomerModuleNo, true, false, "CanLoginSystem", false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Only the key column changes for the customer case. CanLoginSystem and SystemFlag exist
        // in both, so the module alone decides that case.
        TfrmBaseData &f = open(c.moduleNo,
                               {{c.moduleNo == EmployeeModuleNo ? "EmployeeNo" : "CustomerNo", TFieldType::Integer},
                                {"CanLoginSystem", TFieldType::Boolean},
                                {"SystemFlag", TFieldType::Boolean}},
                               {{7, c.canLogin, c.system}});
        f.CanSelect = c.selectMode;
        // Being a link ignores select mode; the click adds it. So EmployeeRights is expected only
        // for a link outside select mode, and the select-mode case is a link that does nothing.
        EXPECT_EQ(f.IsOperationRightLinkCell(QString::fromLatin1(c.column)), c.link);
        EXPECT_EQ(f.RunCellClickAction(QString::fromLatin1(c.column)),
                  c.link && !c.selectMode ? TAction::EmployeeRights : TAction::None);
    }
}

// Enter in the grid clicks the select button when it is visible and enabled, and goes no
// further then; otherwise the key passes on untouched.
TEST_F(BaseDataListGridTest, EnterClicksTheSelectButtonWhenItCanAct)
{
    const struct {
        const char *name;
        int key;
        bool visible;
        bool enabled;
        bool clicked;
    } cases[] = {
        {"Enter", Qt::Key_Return, true, true, true},
        {"keypad Enter", Qt::Key_Enter, true, true, true},
        {"hidden button", Qt::Key_Return, false, true, false},
        {"disabled button", Qt::Key_Return, true, false, false},
        {"another key", Qt::Key_Space, true, true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TfrmBaseData &f = open(SupplierModuleNo, SupplierColumns, {{1, QStringLiteral("Acme")}});
        f.btnSelect = new TButton(QStringLiteral("选择"), &f);
        f.btnSelect->setVisible(c.visible);
        f.btnSelect->setEnabled(c.enabled);
        int clicks = 0;
        QObject::connect(f.btnSelect, &QAbstractButton::clicked, [&clicks] { ++clicks; });
        // The handler InstallGridHandlers put on the grid; an empty one fails the test here.
        const TKeyEvent handler = OnKeyDown(grid.get());
        ASSERT_TRUE(handler);
        // Passed by reference. A click zeroes it, which stops the key there; otherwise it comes
        // back unchanged. Return and the keypad's Enter both count.
        int key = c.key;
        handler(grid.get(), key, Qt::NoModifier);
        EXPECT_EQ(clicks, c.clicked ? 1 : 0);
        EXPECT_EQ(key, c.clicked ? 0 : c.key);
    }
}

// The pop-up of a data cell: the operating bar's visible and enabled buttons in their order
// on the bar, then the two font-size buttons tagged with the grid. A hidden bar (select mode)
// leaves only the font sizes.
TEST_F(BaseDataListGridTest, ThePopupListsTheBarsButtonsThenTheFontSizes)
{
    // The common controls hold the two font-size buttons that end every data-cell pop-up, so they
    // must exist before a pop-up is asked for.
    CreateCommonControls(env->context.Metadata);
    TfrmBaseData &f = open(SupplierModuleNo, SupplierColumns, {{1, QStringLiteral("Acme")}});
    // Made out of their order on the bar, as a button moved left is.
    barButton(QStringLiteral("导出 (F6)"), 312);
    barButton(QStringLiteral("新增 (F2)"), 0);
    // Of the five buttons, the hidden one at 104 and the disabled one at 208 are left out. The
    // rest come by left edge 0, 312, 500, against their creation order.
    barButton(QStringLiteral("修改 (F3)"), 104, false);
    barButton(QStringLiteral("删除 (F4)"), 208, true, false);
    barButton(QStringLiteral("退出 (Esc)"), 500);
    selectCell(0, "SupplierName");

    bool handled = false;
    // handled comes back true when the form shows its own pop-up. The point lies in the first
    // row's cells, not on a title.
    f.ShowGridContextPopup(grid->viewport()->mapToGlobal(QPoint(40, 10)), handled);
    EXPECT_TRUE(handled);
    ASSERT_EQ(popups->shown.size(), 1);
    EXPECT_EQ(popups->shown.last(),
              QStringLiteral("新增 (F2);导出 (F6);退出 (Esc);字体大小 +1 ;字体大小 -1 "));
    // The font-size buttons come from the shared common controls; each must carry this grid as its
    // tag object after the pop-up.
    const TStringList &fontSizes = CommonControls()->FontSizeButtonList;
    for (int i = 0; i < fontSizes.Count(); ++i)
        EXPECT_EQ(TagObject<TDBGridEh>(fontSizes.ObjectAs<TButton>(i)), grid.get());

    // Select mode plus a hidden bar leaves no bar buttons to list. handled is reset first, so the
    // check shows the second call sets it again.
    f.CanSelect = true;
    f.pnlBaseDataOperatingButton->hide();
    handled = false;
    f.ShowGridContextPopup(grid->viewport()->mapToGlobal(QPoint(40, 10)), handled);
    EXPECT_TRUE(handled);
    EXPECT_EQ(popups->shown.last(), QStringLiteral("字体大小 +1 ;字体大小 -1 "));
}

// On the "CheckedFlag" column the pop-up offers the select-all pair, which marks or clears
// that column in every row.
TEST_F(BaseDataListGridTest, TheTickColumnsPopupSelectsAllOrNone)
{
    CreateCommonControls(env->context.Metadata);
    // Ticks of false, true and null, so each button must change at least one row: select-all turns
    // the false and the null on.
    TfrmBaseData &f =
        open(SupplierModuleNo, SupplierColumns,
             {{1, QStringLiteral("Acme"), 0.0, QString(), 3, QString(), false},
              {2, QStringLiteral("Bolt"), 0.0, QString(), 3, QString(), true},
              {3, QStringLiteral("Cork"), 0.0, QString(), 3, QString(), QVariant()}});
    // A bar button exists, yet on CheckedFlag the pop-up holds only the select pair, with neither
    // bar buttons nor font sizes.
    barButton(QStringLiteral("新增 (F2)"), 0);
    selectCell(1, "CheckedFlag");
    bool handled = false;
    f.ShowGridContextPopup(QCursor::pos(), handled);
    EXPECT_TRUE(handled);
    EXPECT_EQ(popups->shown.last(), QStringLiteral("全选;全不选"));
    // Reads the column straight from the record set by row and field index, so every row is seen
    // whatever the cursor. A null reads as false.
    const auto ticks = [this] {
        QList<bool> values;
        for (int row = 0; row < data.ViewCount(); ++row)
            values << data.ValueAt(row, data.FieldByName(QStringLiteral("CheckedFlag")).Index()).toBool();
        return values;
    };
    ASSERT_EQ(popups->buttons.size(), 2);
    popups->buttons[0]->click();
    EXPECT_EQ(ticks(), QList<bool>({true, true, true}));
    popups->buttons[1]->click();
    EXPECT_EQ(ticks(), QList<bool>({false, false, false}));
}

// A right-click on a title offers renaming that field while renames can be made; without
// them, and on a data cell, the bar's pop-up shows.
TEST_F(BaseDataListGridTest, ATitleOffersRenamingItsField)
{
    CreateCommonControls(env->context.Metadata);
    TfrmBaseData &f = open(SupplierModuleNo, SupplierColumns, {{1, QStringLiteral("Acme")}});
    barButton(QStringLiteral("新增 (F2)"), 0);
    selectCell(0, "SupplierNo");
    // Shown so the header has geometry. The title point lies 5 px into the SupplierName section,
    // halfway down the header.
    grid->show();
    QHeaderView *header = grid->horizontalHeader();
    // Field index to grid column, then grid column to the model column that
    // sectionViewportPosition takes.
    const int column = grid->gridColumnOfField(data.FieldByName(QStringLiteral("SupplierName")).Index());
    ASSERT_GE(column, 0);
    const QPoint title = header->mapToGlobal(
        QPoint(header->sectionViewportPosition(grid->fieldIndexOfColumn(column)) + 5, header->height() / 2));

    bool handled = false;
    // Before renames can be made, a right-click on a title gives the same bar pop-up as a data
    // cell.
    f.ShowGridContextPopup(title, handled);
    EXPECT_TRUE(handled);
    EXPECT_EQ(popups->shown.last(), QStringLiteral("新增 (F2);字体大小 +1 ;字体大小 -1 "));

    // Setting cache data services and an edit-record callback together turns the title pop-up into
    // the single rename entry. The callback returns false.
    env->UseCacheDataServices();
    env->context.EditBaseDataRecordByModule = [](TAppContext &, int, QString &, const QStringList &, bool,
                                                 QString &) { return false; };
    // handled is not reset between these calls, so only the pop-up text is checked from here on.
    f.ShowGridContextPopup(title, handled);
    EXPECT_EQ(popups->shown.last(), QStringLiteral("修改"));
    ASSERT_EQ(popups->buttons.size(), 1);
    // The rename entry carries the module field as its tag object. It is the field under the
    // point, SupplierName, although the current cell is on SupplierNo.
    const auto *renamed = TagObject<TModuleFieldClass>(popups->buttons[0]);
    ASSERT_NE(renamed, nullptr);
    EXPECT_EQ(renamed->FieldName, QStringLiteral("SupplierName"));

    // A data cell still gets the bar pop-up while renames are possible.
    f.ShowGridContextPopup(grid->viewport()->mapToGlobal(QPoint(40, 10)), handled);
    EXPECT_EQ(popups->shown.last(), QStringLiteral("新增 (F2);字体大小 +1 ;字体大小 -1 "));
    grid->hide();
}

// The grid's own events reach the actions: a click on a cell, a double-click, Enter and the
// context menu of the cells and of the titles (the grid's own menu never shows).
TEST_F(BaseDataListGridTest, TheGridsEventsReachTheActions)
{
    CreateCommonControls(env->context.Metadata);
    QStringList payments;
    BaseDataListSeams().AddPaymentOrderForPartner = [&payments](TAppContext &, const TModuleClass &module,
                                                                int partner) {
        payments << module.ModuleCode + u' ' + QString::number(partner);
    };
    // Partner key 5 with a non-zero amount 7.5, so a click on the amount is a live link.
    TfrmBaseData &f = open(SupplierModuleNo, SupplierColumns,
                           {{5, QStringLiteral("Acme"), 7.5, QStringLiteral("https://acme.example"), 3,
                             QStringLiteral("North"), false}});
    barButton(QStringLiteral("新增 (F2)"), 0);
    // Shown so cells have visual rects and the viewport receives the sent events.
    grid->show();
    // Centre of the first row's cell for a field, in viewport coordinates, as the mouse events
    // below need.
    const auto centreOf = [this](const char *field) {
        const int column = grid->fieldIndexOfColumn(grid->findColumn(QString::fromLatin1(field)));
        return grid->visualRect(grid->model()->index(0, column)).center();
    };
    // Press and double-click hold the left button and a release holds none. Events go to the
    // viewport, where the view takes its mouse input.
    const auto mouse = [this](QEvent::Type type, const QPoint &at) {
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, at, grid->viewport()->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
        QCoreApplication::sendEvent(grid->viewport(), &event);
    };

    // A press and release on the amount is a click, giving the supplier payment module with
    // partner 5.
    mouse(QEvent::MouseButtonPress, centreOf("UnFinishAmount"));
    mouse(QEvent::MouseButtonRelease, centreOf("UnFinishAmount"));
    EXPECT_EQ(payments, QStringList{QStringLiteral("frmPayToSupplierOrder 5")});

    const QPoint site = centreOf("WebSite");
    // The press, release, double-click, release order of a real double-click. The single click
    // before the double-click opens nothing, as opened ends with one address.
    mouse(QEvent::MouseButtonPress, site);
    mouse(QEvent::MouseButtonRelease, site);
    mouse(QEvent::MouseButtonDblClick, site);
    mouse(QEvent::MouseButtonRelease, site);
    EXPECT_EQ(opened, QStringList{QStringLiteral("https://acme.example")});

    // Added after open and with CanSelect off; Enter still clicks it, since only its visibility
    // and enabled state count.
    f.btnSelect = new TButton(QStringLiteral("选择"), &f);
    int selections = 0;
    QObject::connect(f.btnSelect, &QAbstractButton::clicked, [&selections] { ++selections; });
    PressKey(grid.get(), Qt::Key_Return);
    EXPECT_EQ(selections, 1);

    // A context menu on a cell gives the bar pop-up as the only recorded one.
    QContextMenuEvent onCell(QContextMenuEvent::Mouse, site, grid->viewport()->mapToGlobal(site));
    QCoreApplication::sendEvent(grid->viewport(), &onCell);
    ASSERT_EQ(popups->shown.size(), 1);
    EXPECT_EQ(popups->shown.last(), QStringLiteral("新增 (F2);字体大小 +1 ;字体大小 -1 "));
    // The title's menu goes to the header's own viewport. With no renames possible it shows the
    // bar pop-up again, the second entry.
    QWidget *titles = grid->horizontalHeader()->viewport();
    const QPoint title(site.x(), grid->horizontalHeader()->height() / 2);
    QContextMenuEvent onTitle(QContextMenuEvent::Mouse, title, titles->mapToGlobal(title));
    QCoreApplication::sendEvent(titles, &onTitle);
    EXPECT_EQ(popups->shown.size(), 2);
    grid->hide();
}

// The paint rules as the screen binds them: the unfinished amount's underline follows select
// mode as it is now (the picker switches it after the screen is built), and the first-key
// column shades the rows of even groups by the screen's group numbers.
TEST_F(BaseDataListGridTest, ThePaintRulesReadTheScreensState)
{
    // The row's amount is 10, non-zero, so the amount column starts underlined outside select
    // mode.
    TfrmBaseData &f = open(SupplierModuleNo, SupplierColumns, {{1, QStringLiteral("Acme"), 10.0}});
    ASSERT_TRUE(bool(grid->cellPaintHandler()));
    EXPECT_TRUE(paintOf(0, "UnFinishAmount").underline);
    EXPECT_FALSE(paintOf(0, "SupplierName").underline);
    // Changed after the hook was installed; the next paint already drops the underline.
    f.CanSelect = true;
    EXPECT_FALSE(paintOf(0, "UnFinishAmount").underline);

    TfrmBaseData &twoKey = open(TwoKeyModuleNo,
                                {{"GoodsNo", TFieldType::Integer},
                                 {"SupplierNo", TFieldType::Integer},
                                 {"GoodsName", TFieldType::WideString}},
                                {{1, 1, QStringLiteral("Nut")},
                                 {1, 2, QStringLiteral("Nut")},
                                 {2, 1, QStringLiteral("Bolt")},
                                 {3, 1, QStringLiteral("Cork")},
                                 {9, 9, QStringLiteral("Unlisted")}});
    // Rows find their group by their key values joined with ',', and only even groups are banded.
    // Here only row 2 ("2,1", group 2) is shaded. Groups 1 and 3 stay plain, and so does "9,9",
    // which has no entry.
    twoKey.GroupIndexList = {{QStringLiteral("1,1"), 1},
                             {QStringLiteral("1,2"), 1},
                             {QStringLiteral("2,1"), 2},
                             {QStringLiteral("3,1"), 3}};
    const QColor band(0xF0, 0xF0, 0xF0);
    const QList<bool> shaded = {false, false, true, false, false};
    for (int row = 0; row < shaded.size(); ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(paintOf(row, "GoodsNo").background == band, shaded[row]);
        EXPECT_EQ(paintOf(row, "GoodsName").background == band, shaded[row]);
        // SupplierNo is the second key column and never gets a background. Only the first-key
        // column and GoodsName, keyed on GoodsNo, are banded.
        EXPECT_FALSE(paintOf(row, "SupplierNo").background.isValid());
    }
    // Numbered by the screen over its rows: the last row starts a fourth group.
    twoKey.GroupIndexList.clear();
    // The screen numbers groups by first key over its rows: 1, 1, 2, 3, 9 become groups 1, 1, 2,
    // 3, 4. So rows 2 and 4 fall in even groups.
    twoKey.BuildGroupIndexList();
    const QList<bool> numbered = {false, false, true, false, true};
    for (int row = 0; row < numbered.size(); ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(paintOf(row, "GoodsNo").background == band, numbered[row]);
        EXPECT_EQ(paintOf(row, "GoodsName").background == band, numbered[row]);
    }
}

// The rules that read other modules' cached rows reach them through the screen's cache: the
// education rank bar by the rank's place among the cached ranks, the shelf-life colours by
// the goods' cached shelf life against the program's clock.
TEST_F(BaseDataListGridTest, ThePaintRulesReadTheCachedModules)
{
    using namespace CacheFixture;
    constexpr int EducationModuleNo = 15107;
    constexpr int GoodsModuleNo = 15108;
    constexpr int ProductionDateModuleNo = 15109;
    TModuleMetadata &md = env->context.Metadata;
    // A base-data module the cache can load: a key, an edit-date field with its EditDate column,
    // and a registered SQL.
    const auto cached = [&](int no, const char *code, const char *key, std::initializer_list<QString> fields) {
        addModule(md, no, QString::fromLatin1(code), QStringLiteral("BaseData"), [&](TModuleClass &m) {
            m.PrimaryKeyField = QString::fromLatin1(key);
            m.FirstPrimaryKeyField = m.PrimaryKeyField;
            m.EditDateField = QStringLiteral("EditDate");
            m.TableName = m.ModuleCode.mid(3);
        });
        addFields(md, no, 1, fields);
        addFields(md, no, 1, {QStringLiteral("EditDate")});
        md.SQLs.RegisterModuleSQL(no, 1);
    };
    cached(EducationModuleNo, "frmEducationBackground", "EducationBackgroundNo",
           {QStringLiteral("EducationBackgroundNo"), QStringLiteral("EducationBackgroundName")});
    cached(GoodsModuleNo, "frmGoods", "GoodsNo", {QStringLiteral("GoodsNo"), QStringLiteral("ShelfLifeDays")});
    // Not a cached module: only its key field is set. Its rows get their shelf life through the
    // cached goods module.
    addModule(md, ProductionDateModuleNo, QStringLiteral("frmInventoryProductionDate"), QStringLiteral("BaseData"),
              [](TModuleClass &m) { m.PrimaryKeyField = QStringLiteral("InventoryProductionDateNo"); });
    addFields(md, ProductionDateModuleNo, 1,
              {QStringLiteral("InventoryProductionDateNo"), QStringLiteral("GoodsNo"), QStringLiteral("ProductionDate"),
               QStringLiteral("ExpirationDate")});
    // The employee gains a reference to the education module, which the rank bar paints on.
    addFields(md, EmployeeModuleNo, 1, {QStringLiteral("EducationBackgroundName")}, [](TModuleFieldClass &f) {
        f.KeyFieldName = QStringLiteral("EducationBackgroundNo");
        f.RefModuleNo = EducationModuleNo;
    });

    TFakeCacheServer server;
    server.table(EducationModuleNo,
                 {{"EducationBackgroundNo", TFieldType::Integer},
                  {"EducationBackgroundName", TFieldType::WideString, 20},
                  {"EditDate", TFieldType::DateTime}},
                 QStringLiteral("EducationBackgroundNo"));
    // Four ranks, 1 to 4, all with the same edit date; a rank's place among them sets the bar's
    // share of the cell.
    for (int rank = 1; rank <= 4; ++rank)
        server.upsert(EducationModuleNo, {rank, QStringLiteral("rank %1").arg(rank), at(8)});
    server.table(GoodsModuleNo,
                 {{"GoodsNo", TFieldType::Integer}, {"ShelfLifeDays", TFieldType::Integer},
                  {"EditDate", TFieldType::DateTime}},
                 QStringLiteral("GoodsNo"));
    // Goods 1 has a 30-day shelf life and goods 2 none.
    server.upsert(GoodsModuleNo, {1, 30, at(8)});
    server.upsert(GoodsModuleNo, {2, 0, at(8)});
    TBaseDataCache cache(md, server);
    cache.InitBaseDataCache();
    // The services are saved so the cache hook, which points at this local cache, can be removed
    // before the test ends.
    const TBaseFormServices saved = BaseFormServices();
    BaseFormServices().CacheOf = [&cache](TAppContext &) { return &cache; };
    // The program clock is pinned, so "expired" and "fresh" are judged against this moment.
    const TDateTime now = EncodeDateTime(2024, 6, 30, 9);
    ProgramClock().Set(now);

    open(EmployeeModuleNo,
         {{"EmployeeNo", TFieldType::Integer},
          {"EducationBackgroundNo", TFieldType::Integer},
          {"EducationBackgroundName", TFieldType::WideString}},
         {{1, 3, QStringLiteral("rank 3")}, {2, 4, QStringLiteral("rank 4")}, {3, 9, QStringLiteral("unknown")}});
    EXPECT_EQ(paintOf(0, "EducationBackgroundName").barWidth, 60); // third of four: 3/4 of 80 px
    // Rank 4 is fourth of four, the full 80 px. Rank 9 is not among the cached ranks and gets no
    // bar.
    EXPECT_EQ(paintOf(1, "EducationBackgroundName").barWidth, 80);
    EXPECT_EQ(paintOf(2, "EducationBackgroundName").barWidth, 0);

    // Row 0 is goods 1, expired 70 days ago. Row 1 is goods 2, with no shelf life and a null
    // expiry. Row 2 is goods 1 made yesterday and expiring in 29 days.
    open(ProductionDateModuleNo,
         {{"InventoryProductionDateNo", TFieldType::Integer},
          {"GoodsNo", TFieldType::Integer},
          {"ProductionDate", TFieldType::DateTime},
          {"ExpirationDate", TFieldType::DateTime}},
         {{1, 1, now - 100, now - 70}, {2, 2, now - 100, QVariant()}, {3, 1, now - 1, now + 29}});
    EXPECT_EQ(paintOf(0, "ExpirationDate").background, QColor(255, 200, 200)); // expired
    EXPECT_TRUE(paintOf(1, "ExpirationDate").isPlain());                       // no shelf life
    EXPECT_TRUE(paintOf(2, "ExpirationDate").isPlain());                       // fresh

    // The form goes while the cache it may reach through CacheOf still exists. Then the services
    // and clock go back to their defaults for later tests.
    form.reset();
    BaseFormServices() = saved;
    ProgramClock() = TProgramClock();
}
