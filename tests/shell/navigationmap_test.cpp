// The navigation maps and their badges over a small module registry and map-detail table:
// where items land, what the map screen makes of them, what a click or a hot key opens,
// and how the record counters feed the badges of the map and of the main window.
#include "foundation/widgets/formhotkeys.h"
#include "platform/widgets/button.h"
#include "platform/widgets/controlprops.h"
#include "platform/widgets/label.h"
#include "platform/widgets/panel.h"
#include "platform/widgets/shape.h"
#include "shell/common/basedatachooser.h"
#include "shell/map/basemap.h"
#include "shell/map/mapbadges.h"
#include "shell/map/mapitem.h"
#include "shell/map/recordcounters.h"
#include "tests/shell/mainwindowfixture.h"

#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QStackedWidget>
#include <QTabBar>
#include <map>

namespace {

// Cached tables by module code, and the rights of a system employee unless told otherwise.
class TMapDataServices final : public TShellDataServices {
public:
    // These overrides do nothing, so the loading and rights steps stay inert. Only the datasets
    // put in Tables and the module numbers put in Refused change what the maps and counters see.
    void AdjustModuleRows(TMetaTable &) override {}
    void InitBaseDataCache() override {}
    void FreeBaseDataCache() override {}
    // Every call counts one refresh for its code, even when no table was put under that code. A
    // missing code gives null, which is how the counter tests read "nothing cached".
    TClientDataSet *RefreshCachedBaseDataSet(const QString &code) override
    {
        ++Refreshes[code];
        const auto it = Tables.find(code);
        return it == Tables.end() ? nullptr : it->second.get();
    }
    // No cached record is ever found and no secret ever matches, so nothing in these tests can
    // rely on either.
    TClientDataSet *LocateCachedRecord(const QString &, const QString &) override { return nullptr; }
    bool VerifyCachedSecret(const QString &, const QString &, const QString &, const QString &) override
    {
        return false;
    }
    void ApplyUserModuleFieldCaptions() override {}
    void LoadAllModuleSystemData() override {}
    void LoadEmployeeModuleRight(int, bool) override {}
    // Every module is allowed unless its number is in Refused. The first map test refuses goods
    // (10001) to get a disabled button.
    bool EmployeeHasModuleRight(int moduleNo) override { return !Refused.contains(moduleNo); }
    bool CheckModuleAccessRight(const QString &) override { return true; }

    // Builds an empty dataset with the given fields in order: wide strings get size 100, other
    // types 0. The dataset is then handed to Tables, which owns it from here on. Calling this
    // again with the same code destroys the earlier dataset, so a reference kept from that earlier
    // call must not be used afterwards.
    TClientDataSet &Table(const QString &code, const QList<QPair<QString, TFieldType>> &fields)
    {
        auto ds = std::make_unique<TClientDataSet>();
        for (const auto &f : fields)
            ds->FieldDefs().Add(f.first, f.second, f.second == TFieldType::WideString ? 100 : 0);
        ds->CreateDataSet();
        TClientDataSet &out = *ds;
        Tables[code] = std::move(ds);
        return out;
    }

    // Owns the datasets that RefreshCachedBaseDataSet hands out, keyed by module code.
    std::map<QString, std::unique_ptr<TClientDataSet>> Tables;
    // How many times each code was asked to refresh. The counter tests expect one refresh per
    // count.
    std::map<QString, int> Refreshes;
    // Module numbers for which EmployeeHasModuleRight answers false.
    QSet<int> Refused;
};

// Fills fields by position, so the values must follow the order of the field definitions. A null
// QVariant skips its field, which leaves it empty; this is how a missing birth date or an unset
// finish flag is written.
void appendRow(TClientDataSet &ds, const QVariantList &values)
{
    ds.Append();
    for (int i = 0; i < values.size(); ++i)
        if (!values[i].isNull())
            ds.Fields(i).SetAsVariant(values[i]);
    ds.Post();
}

// One map-detail row: map, serial, parent, module, control type no, arrow type no, arrow
// shown, hot key, width steps, required, bold.
struct TRow {
    // When a row leaves out the trailing members, they default to: no arrow, no hot key, one step
    // wide, neither required nor bold.
    int map, serial, parent, module, control, arrow;
    bool arrowVisible = false;
    const char *hotKey = "";
    int width = 1;
    bool required = false, bold = false;
};

} // namespace

// ---- placing, without widgets ---------------------------------------------------------

class MapPlacementTest : public ::testing::Test {
protected:
    // The sale order's ReportModuleNo points at the sale report. That link is what adds the small
    // report icon (image 600) beside the sale order in the placement test.
    void SetUp() override
    {
        AddModule(md, 10001, QStringLiteral("frmGoods"), QStringLiteral("BaseData"), QStringLiteral("商品"));
        AddModule(md, 10002, QStringLiteral("frmColor"), QStringLiteral("BaseData"), QStringLiteral("颜色"));
        AddModule(md, 10003, QStringLiteral("frmCustomer"), QStringLiteral("BaseData"), QStringLiteral("客户"), true,
                  false, 0);
        AddModule(md, 20001, QStringLiteral("frmSaleOrder"), QStringLiteral("Order"), QStringLiteral("销售订单"))
            .ReportModuleNo = 30001;
        AddModule(md, 30001, QStringLiteral("frmSaleReport"), QStringLiteral("Report"), QStringLiteral("销售报表"));
    }
    // Every row built here belongs to map 1000, is a Label one grid step square, and has an arrow
    // type whose picture is 94 and whose opposite picture is 90. The direction code is taken as
    // written.
    TMapDetailRow row(int serial, int parent, int module, const char *direction, bool arrow = false)
    {
        TMapDetailRow r;
        r.ModuleNo = 1000;
        r.SerialNo = serial;
        r.ParentSerialNo = parent;
        r.SubModuleNo = module;
        r.ControlTypeCode = QStringLiteral("Label");
        r.ArrowTypeCode = QLatin1String(direction);
        r.ArrowTypeImageIndex = 94;
        r.ArrowTypeOppositeImageIndex = 90;
        r.ArrowVisible = arrow;
        r.Width = r.Height = 1;
        return r;
    }
    TModuleMetadata md;
};

// Three rows chain customer, sale order and goods. With parent 0 the customer lands one 112-pixel
// step right of the centre (512, 256), at x 624. The Down row puts the sale order 112 below it, at
// y 368. Its arrow fills the 32-pixel gap that starts at the customer's bottom (256 + 80 = 336),
// indented 24 pixels. LeftUp moves goods 80 left and 80 up from the sale order, then adds the
// row's offsets: 624 - 80 + 5 = 549 and 368 - 80 - 3 = 285.
TEST_F(MapPlacementTest, ItemsArrowsIconsAndBadgesLandWhereTheirParentsAndDirectionsPutThem)
{
    std::vector<TMapDetailRow> rows{row(1, 0, 10003, "Right"), row(2, 1, 20001, "Down", true),
                                    row(3, 2, 10001, "LeftUp")};
    rows[1].RequiredFlag = true;
    rows[1].Caption = QStringLiteral("开单");
    rows[2].Width = 2; // two grid steps wide, one high
    rows[2].LeftOffset = 5;
    rows[2].TopOffset = -3;
    TMapItemRecordTypeArray items;
    QString error;
    // The second member says which module numbers have a counter. Here only sale orders (20001)
    // have one, so only they get a badge shape and badge label (items 5 and 6).
    const TMapPlacement placement{md, [](int no) { return no == 20001; }};
    ASSERT_TRUE(PlaceMapItems(placement, rows, items, error)) << error.toStdString();

    // Named items end in their own position in the list, and icons have no name. Each row's arrow
    // comes before its label, and a module's icons and badge come after its label. The customer
    // has no icon, so goods starts at index 7.
    const struct {
        const char *name, *type, *module;
        int left, top, width, height, image;
    } expected[] = {
        // The customer has no icon (image 0) and no counter.
        {"dynamic_Label_frmCustomer_0", "Label", "frmCustomer", 624, 256, 88, 80, 0},
        {"dynamic_Image_1", "Image", "", 624 + 24, 256 + 80, 32, 32, 94},
        {"dynamic_Label_frmSaleOrder_2", "Label", "frmSaleOrder", 624, 368, 88, 80, 10},
        {"", "Image", "frmSaleReport", 632, 384, 16, 16, 600},
        {"", "Image", "frmSaleOrder", 648, 368, 32, 32, 10},
        {"dynamicShape_frmSaleOrder_MessageCount_5", "Shape", "frmSaleOrder", 684, 368, 24, 24, -1},
        {"dynamicLabel_frmSaleOrder_MessageCount_6", "Label", "frmSaleOrder", 684, 368, 24, 24, -1},
        {"dynamic_Label_frmGoods_7", "Label", "frmGoods", 624 - 80 + 5, 368 - 80 - 3, 192, 80, 10},
        {"", "Image", "frmGoods", 549 + 24, 285, 32, 32, 10},
    };
    // Three rows give nine items: three labels, one arrow, three icons and the two parts of the
    // badge.
    ASSERT_EQ(items.size(), std::size(expected));
    for (size_t i = 0; i < items.size(); ++i) {
        const MapItemRecordType &item = items[i];
        const auto &e = expected[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(item.Index, int(i));
        EXPECT_EQ(item.Name, QLatin1String(e.name));
        EXPECT_EQ(item.ControlTypeCode, QLatin1String(e.type));
        EXPECT_EQ(item.ModuleCode, QLatin1String(e.module));
        EXPECT_EQ(QRect(item.Left, item.Top, item.Width, item.Height), QRect(e.left, e.top, e.width, e.height));
        EXPECT_EQ(item.ImageIndex, e.image);
        // Only the badge's shape and its number count as message-count controls. The labels and
        // icons of the same module do not.
        EXPECT_EQ(item.IsMessageCountControl, i == 5 || i == 6);
    }
    // The required row's caption and red colour go to its label. The sale order's icon (item 4)
    // shares the caption. The small report icon is drawn in front of the other items, while the
    // large module icon is not.
    EXPECT_EQ(items[2].Caption, QStringLiteral("开单")); // the row's caption over the module's name
    EXPECT_EQ(items[2].Color, MapRequiredColor);
    EXPECT_EQ(items[6].Color, MapBadgeTextColor);
    EXPECT_EQ(items[4].Caption, QStringLiteral("开单"));
    EXPECT_TRUE(items[3].OnFront);
    EXPECT_FALSE(items[4].OnFront);
}

// An empty row picture falls back to the arrow type's picture, or to its opposite picture when the
// row says so. A number in the row wins over both, and text that is not a number gives -1.
TEST_F(MapPlacementTest, ArrowPicturesComeFromTheRowOrTheArrowType)
{
    const struct {
        const char *rowImage;
        bool opposite;
        int expected;
    } cases[] = {{"", false, 94}, {"", true, 90}, {"7", true, 7}, {"x", false, -1}};
    // With parent 0 and Up, the label goes 112 above the centre, at y 144. Its arrow comes first
    // in the list and fills the gap from the label's bottom (144 + 80 = 224) down to the centre.
    // The arrow is indented 24 pixels from x 512.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.rowImage);
        TMapDetailRow r = row(1, 0, 10001, "Up", true);
        r.ArrowImageIndex = QLatin1String(c.rowImage);
        r.ArrowIsOpposite = c.opposite;
        TMapItemRecordTypeArray items;
        QString error;
        // An empty counter predicate, so none of these rows gets a badge.
        ASSERT_TRUE(PlaceMapItems({md, {}}, {r}, items, error));
        EXPECT_EQ(items[0].ImageIndex, c.expected);
        EXPECT_EQ(QPoint(items[0].Left, items[0].Top), QPoint(512 + 24, 256 - 32));
        EXPECT_EQ(QPoint(items[1].Left, items[1].Top), QPoint(512, 256 - 112));
    }
}

// Rows are walked in the order given, and each parent must already be placed. Cases, in order: (1)
// Row 3 comes before row 2, so the walk stops after row 1's label and icon, with an error naming
// both serials. (2) With goods colours off, the colour row is skipped, so its child has no parent
// and nothing is placed. (3) With colours on, the same two rows give five items. (4) A module
// number the registry does not know still gets a label and can serve as a parent.
TEST_F(MapPlacementTest, AMissingParentStopsTheWalkAndKeepsWhatWasPlaced)
{
    const struct {
        const char *what;
        bool colours;
        std::vector<TMapDetailRow> rows;
        size_t placed;
        const char *error;
    } cases[] = {
        {"a child before its parent", false, {row(1, 0, 10001, "None"), row(3, 2, 10001, "Right"),
                                               row(2, 1, 10001, "Right")},
         2, "TfrmBaseMap_InitMapItem: ParentSerialNo [2] of SerialNo [3] is not found."},
        {"a child of a colour item with colours off", false,
         {row(1, 0, 10002, "Right", true), row(2, 1, 10001, "Right")}, 0,
         "TfrmBaseMap_InitMapItem: ParentSerialNo [1] of SerialNo [2] is not found."},
        {"the same with colours on", true, {row(1, 0, 10002, "Right", true), row(2, 1, 10001, "Right")}, 5, ""},
        {"an unknown module is placed without module", false, {row(1, 0, 99999, "Right"), row(2, 1, 10001, "Right")},
         3, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        md.Switches.GoodsColorEnabled = c.colours;
        TMapItemRecordTypeArray items;
        QString error;
        // The call succeeds exactly when it leaves the error text empty. Items placed before a
        // failure stay in the list.
        EXPECT_EQ(PlaceMapItems({md, {}}, c.rows, items, error), QLatin1String(c.error).isEmpty());
        EXPECT_EQ(error, QLatin1String(c.error));
        EXPECT_EQ(items.size(), c.placed);
    }
}

// ---- the map screen and its badges --------------------------------------------------

class NavigationMapTest : public TMainWindowFixture {
protected:
    // Registering the base-data, order and report screen classes lets every module on these maps
    // open a placeholder screen when its item is clicked.
    void SetUp() override
    {
        TMainWindowFixture::SetUp();
        // The screens of the modules on these maps exist, so their items open them (a map
        // item of a module without a screen waits, disabled: see the test of that).
        for (const char *screen : {"TfrmBaseData", "TfrmBaseOrder", "TfrmBaseReport"})
            ctx().FormFactory->RegisterClass(QLatin1String(screen),
                                             [](TAppContext &context, const QString &className) -> TModuleForm * {
                                                 return new TfrmPlaceholderScreen(context, className);
                                             });
        TModuleMetadata &md = ctx().Metadata;
        md.Modules.GetModuleByCode(QStringLiteral("frmSaleOrder"))->ReportModuleNo = 30001;
        // The map data services replace the context's own, and the raw pointer is kept so that
        // tests can add tables and refusals.
        auto services = std::make_unique<TMapDataServices>();
        data = services.get();
        ctx().DataServices = std::move(services);
        env->data = nullptr;
        // A non-system employee makes module rights go through EmployeeHasModuleRight. Tests that
        // need every right set this back to true.
        ctx().State.CurrentEmployeeIsSystem = false;

        // The control-type and arrow-type numbers used by the detail rows below: 11 Label, 12
        // Button, 5 Right, 8 Down, and 9 None, which has no pictures (-1).
        TClientDataSet &controls = data->Table(QStringLiteral("frmControlType"),
                                               {{QStringLiteral("ControlTypeNo"), TFieldType::Integer},
                                                {QStringLiteral("ControlTypeCode"), TFieldType::WideString}});
        appendRow(controls, {10, QStringLiteral("Image")});
        appendRow(controls, {11, QStringLiteral("Label")});
        appendRow(controls, {12, QStringLiteral("Button")});
        appendRow(controls, {13, QStringLiteral("Shape")});
        TClientDataSet &arrows = data->Table(QStringLiteral("frmArrowType"),
                                             {{QStringLiteral("ArrowTypeNo"), TFieldType::Integer},
                                              {QStringLiteral("ArrowTypeCode"), TFieldType::WideString},
                                              {QStringLiteral("ImageIndex"), TFieldType::Integer},
                                              {QStringLiteral("OppositeImageIndex"), TFieldType::Integer}});
        appendRow(arrows, {5, QStringLiteral("Right"), 94, 90});
        appendRow(arrows, {8, QStringLiteral("Down"), 97, 93});
        appendRow(arrows, {9, QStringLiteral("None"), -1, -1});
        // This field order is the order appendRow fills at the end of SetUp, and Height is always
        // written as 1.
        TClientDataSet &detail = data->Table(
            QStringLiteral("frmModuleMapDetail"),
            {{QStringLiteral("ModuleNo"), TFieldType::Integer}, {QStringLiteral("SerialNo"), TFieldType::Integer},
             {QStringLiteral("ParentSerialNo"), TFieldType::Integer},
             {QStringLiteral("SubModuleNo"), TFieldType::Integer},
             {QStringLiteral("ControlTypeNo"), TFieldType::Integer},
             {QStringLiteral("ArrowTypeNo"), TFieldType::Integer}, {QStringLiteral("ArrowVisible"), TFieldType::Boolean},
             {QStringLiteral("HotKey"), TFieldType::WideString}, {QStringLiteral("Width"), TFieldType::Integer},
             {QStringLiteral("Height"), TFieldType::Integer}, {QStringLiteral("RequiredFlag"), TFieldType::Boolean},
             {QStringLiteral("BoldFlag"), TFieldType::Boolean}});
        // Map 1000 is the sales map: the home-map search shows number 1000 as the sales menu, and
        // its badge total is summed over these rows. Map 3500's second row names serial 2 as
        // parent, but map 3500 has no serial 2. Its third row uses the Down arrow type but keeps
        // the default arrowVisible false, so no arrow is placed for it.
        const TRow rows[] = {
            // The sales map: customers, then sale orders (F2) to the right, goods below them.
            {1000, 1, 0, 10003, 11, 9, false, "", 1, false, true},
            {1000, 2, 1, 20001, 11, 5, true, "F2", 1, true, false},
            {1000, 3, 2, 10001, 12, 8},
            // The purchase map lists sale orders too; the sub map has a child before its parent.
            {2000, 1, 0, 20001, 11, 9},
            {3500, 1, 0, 10001, 11, 9},
            {3500, 3, 2, 10003, 11, 5},
        };
        for (const TRow &r : rows)
            appendRow(detail, {r.map, r.serial, r.parent, r.module, r.control, r.arrow, r.arrowVisible,
                               QLatin1String(r.hotKey), r.width, 1, r.required, r.bold});

        // The counter registry is global, so it is cleared before only customers and sale orders
        // are registered. Each counter call adds one to counted and returns counts for its module;
        // operator[] makes an unset module count 0.
        ClearRecordCountFunctions();
        for (int no : {10003, 20001})
            RegisterRecordCountFunction(no, [this](TAppContext &, int moduleNo) {
                ++counted[moduleNo];
                return counts[moduleNo];
            });
    }
    // Counters and the key-picker hook are global state, so they are cleared here, before the
    // fixture closes its windows, to keep them out of the next test.
    void TearDown() override
    {
        ClearRecordCountFunctions();
        SelectBaseDataKeyHook() = nullptr;
        TMainWindowFixture::TearDown();
    }

    // Opens the module through the form registry the way a menu would. Gives null when opening
    // fails or the form is not a map screen.
    TfrmBaseMap *openMap(const QString &code)
    {
        TModuleForm *form = nullptr;
        if (!forms().OpenModule(*ctx().Metadata.Modules.GetModuleByCode(code), QString(), &form))
            return nullptr;
        return qobject_cast<TfrmBaseMap *>(form);
    }
    // Finds a map item's control by its item name. Gives null when no item has that name or its
    // control is of another type.
    template <class T> T *control(TfrmBaseMap *map, const QString &name)
    {
        return qobject_cast<T *>(map->ItemControl(name));
    }

    TMapDataServices *data = nullptr;
    // Each module's count, as the registered counters return it. It can be changed between
    // refreshes.
    std::map<int, int> counts;
    // How many times each module's counter has run. Tests compare it before and after a step to
    // prove a recount happened or did not.
    std::map<int, int> counted;
};

// Goods is refused and customers have three records. The twelve items come from three rows: each
// module's label and icons, badges for the two counted modules, and one arrow, because only the
// second row shows its arrow. That order puts the sale order at 5 and the goods button at 10.
TEST_F(NavigationMapTest, TheMapScreenIsBuiltFromTheMapDetailRowsAndOpensModules)
{
    data->Refused = {10001};
    counts = {{10003, 3}, {20001, 0}};
    TfrmBaseMap *map = openMap(QStringLiteral("frmMapSales"));
    ASSERT_NE(map, nullptr);
    EXPECT_TRUE(map->isWindow());
    EXPECT_TRUE(map->FormIsInitialized);
    EXPECT_EQ(map->MapItemList.size(), 12u);

    auto *customer = control<TLabel>(map, QStringLiteral("dynamic_Label_frmCustomer_0"));
    auto *sale = control<TLabel>(map, QStringLiteral("dynamic_Label_frmSaleOrder_5"));
    auto *goods = control<TButton>(map, QStringLiteral("dynamic_Button_frmGoods_10"));
    ASSERT_TRUE(customer && sale && goods);
    EXPECT_TRUE(customer->font().bold());
    // The row's hot key is appended to the caption in brackets, and the required flag paints the
    // text red.
    EXPECT_EQ(sale->text(), QStringLiteral("销售订单 (F2)"));
    EXPECT_EQ(sale->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    EXPECT_EQ(goods->text(), QStringLiteral("商品"));
    EXPECT_FALSE(goods->isEnabled()); // no right on goods
    // The centre stays at (512, 256) even after every item has been shifted so the map starts at
    // (8, 8).
    EXPECT_EQ(QRect(map->miCenter.Left, map->miCenter.Top, 0, 0), QRect(512, 256, 0, 0));

    // Everything starts at (8, 8); the buttons sit in a 48-pixel strip below.
    QRect box;
    for (const MapItemRecordType &item : map->MapItemList)
        box = box.isNull() ? item.RelatedControl->geometry() : box.united(item.RelatedControl->geometry());
    EXPECT_EQ(box.topLeft(), QPoint(8, 8));
    // The map's height is the items' box plus its 8-pixel top margin plus the 48-pixel button
    // strip.
    EXPECT_EQ(map->height(), box.height() + 8 + 48);
    ASSERT_NE(map->btnRefresh, nullptr);
    // Left of the exit button, as wide as its countdown needs where the map has the room.
    const int refreshWidth = std::max(96, std::min(144, map->width() - 112));
    EXPECT_EQ(map->btnRefresh->geometry(),
              QRect(std::max(0, map->width() - 112 - refreshWidth), box.height() + 8, refreshWidth, 40));
    EXPECT_EQ(map->findChild<TButton *>(QStringLiteral("btnSearch")), nullptr); // the home map's only

    // A click on a disabled item opens nothing.
    map->btnMapItemClick(goods); // disabled: nothing
    EXPECT_FALSE(tabNames().contains(QStringLiteral("frmGoods")));
    // F2 is the sale order's row hot key. It opens the sale order as a tab and hides the map
    // window.
    ASSERT_TRUE(HandleFormHotKey(map, Qt::Key_F2, Qt::NoModifier));
    EXPECT_EQ(tabNames(), QStringList{QStringLiteral("frmSaleOrder")});
    EXPECT_FALSE(map->isVisible()); // a map window gives way to the module it opened

    // The map is opened again because the F2 step hid it. A click on the customer label then adds
    // a second tab after the first.
    map = openMap(QStringLiteral("frmMapSales"));
    map->btnMapItemClick(customer);
    EXPECT_EQ(tabNames(), (QStringList{QStringLiteral("frmSaleOrder"), QStringLiteral("frmCustomer")}));
}

TEST_F(NavigationMapTest, BadgesShowTheCountsAndTheMainWindowShowsTheirTotal)
{
    // A system employee, with the menu built by InitForm, so the sales menu button already has its
    // badge label and disc.
    ctx().State.CurrentEmployeeIsSystem = true;
    main->InitForm(); // the menu buttons with their badges
    auto *menuLabel = main->findChild<TLabel *>(QStringLiteral("dynamicLabel_frmMapSales_MessageCount"));
    auto *menuShape = main->findChild<TShape *>(QStringLiteral("dynamicShape_frmMapSales_MessageCount"));
    ASSERT_TRUE(menuLabel && menuShape);
    TfrmBaseMap *map = openMap(QStringLiteral("frmMapSales"));
    ASSERT_NE(map, nullptr);
    // The customer's badge disc and number sit at items 2 and 3, and the sale order's number at 9,
    // since both of these modules have counters.
    auto *customerBadge = control<TLabel>(map, QStringLiteral("dynamicLabel_frmCustomer_MessageCount_3"));
    auto *customerDisc = control<TShape>(map, QStringLiteral("dynamicShape_frmCustomer_MessageCount_2"));
    auto *saleBadge = control<TLabel>(map, QStringLiteral("dynamicLabel_frmSaleOrder_MessageCount_9"));
    ASSERT_TRUE(customerBadge && customerDisc && saleBadge);
    EXPECT_EQ(customerBadge->palette().color(QPalette::WindowText), QColor(255, 255, 255));

    // Each case sets the two counts, refreshes the map, then checks both badges and the menu
    // total. A module badge shows the count up to 99, "99+" from 99 up, and hides at 0. The menu
    // shows the exact sum: 100000 + 50 gives "100050".
    const struct {
        int customer, sale;
        const char *customerText, *saleText;
        int total;
    } cases[] = {
        {98, 0, "98", nullptr, 98},  {99, 51, "99+", "51", 150}, {150, 1, "99+", "1", 151},
        {100000, 50, "99+", "50", 100050}, {0, 0, nullptr, nullptr, 0}, {1, 0, "1", nullptr, 1},
    };
    // The menu badge's first place. Every later size keeps this height and right edge and only
    // grows to the left.
    const QRect menuPlace = menuLabel->geometry();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.total);
        counts = {{10003, c.customer}, {20001, c.sale}};
        map->btnRefreshClick();
        EXPECT_EQ(customerBadge->isVisibleTo(map), c.customerText != nullptr);
        EXPECT_EQ(customerDisc->isVisibleTo(map), c.customerText != nullptr);
        if (c.customerText) {
            EXPECT_EQ(customerBadge->text(), QLatin1String(c.customerText));
            EXPECT_EQ(customerDisc->geometry(), customerBadge->geometry());
            EXPECT_EQ(customerDisc->brushColor(), QColor(255, 0, 0));
        }
        EXPECT_EQ(saleBadge->isVisibleTo(map), c.saleText != nullptr);
        if (c.saleText) {
            EXPECT_EQ(saleBadge->text(), QLatin1String(c.saleText));
        }
        EXPECT_EQ(menuLabel->isVisibleTo(main.get()), c.total > 0);
        EXPECT_EQ(menuShape->isVisibleTo(main.get()), c.total > 0);
        if (c.total > 0) {
            EXPECT_EQ(menuLabel->text(), QString::number(c.total));
            // The whole total fits its disc, which keeps its height and its right edge.
            EXPECT_GT(menuLabel->width(), menuLabel->fontMetrics().horizontalAdvance(menuLabel->text()));
            EXPECT_EQ(menuLabel->height(), menuPlace.height());
            EXPECT_EQ(menuLabel->geometry().right(), menuPlace.right());
            EXPECT_EQ(menuShape->geometry(), menuLabel->geometry());
        }
    }

    // A map that is not open counts nothing and leaves the button's badge alone.
    EXPECT_EQ(RefreshMapBadges(ctx(), QStringLiteral("frmMapPurchase")), 0);
    EXPECT_EQ(menuLabel->text(), QStringLiteral("1"));
    EXPECT_TRUE(menuLabel->isVisibleTo(main.get()));
}

// A menu button's badge counts from the log-in on: the maps behind the buttons are counted
// from their rows without being opened (a module's count asked once for all of them), and an
// audit, unaudit or approval recounts every map listing the module, open or not.
TEST_F(NavigationMapTest, MenuBadgesCountFromTheLogInWithoutOpeningTheMaps)
{
    // The badges exist from InitForm on, and RefreshMainMenuBadges counts through the map rows
    // without creating any map form.
    ctx().State.CurrentEmployeeIsSystem = true;
    main->resize(1366, 768); // the menu row as wide as on a common laptop's screen
    main->InitForm();        // the menu buttons with their badges
    auto *sales = main->findChild<TLabel *>(QStringLiteral("dynamicLabel_frmMapSales_MessageCount"));
    auto *purchase = main->findChild<TLabel *>(QStringLiteral("dynamicLabel_frmMapPurchase_MessageCount"));
    ASSERT_TRUE(sales && purchase);
    counts = {{10003, 2}, {20001, 5}};
    RefreshMainMenuBadges(ctx());
    EXPECT_EQ(forms().FindFormByName(QStringLiteral("frmMapSales")), nullptr) << "no map was opened";
    // The number lies over the button's image and caption, whatever was laid out after it: no
    // sibling it overlaps is stacked above it (a parent's children are kept bottom to top).
    for (TLabel *badge : {sales, purchase}) {
        SCOPED_TRACE(badge->objectName().toStdString());
        const QObjectList stack = badge->parentWidget()->children();
        // A parent's children are listed bottom to top, so every visible sibling after the badge
        // would be drawn over it. None of those may overlap the badge.
        const qsizetype at = stack.indexOf(badge);
        for (qsizetype i = at + 1; i < stack.size(); ++i) {
            auto *above = qobject_cast<QWidget *>(stack[i]);
            if (above && above->isVisibleTo(badge->parentWidget()))
                EXPECT_FALSE(above->geometry().intersects(badge->geometry())) << above->objectName().toStdString();
        }
    }
    EXPECT_EQ(forms().FindFormByName(QStringLiteral("frmMapPurchase")), nullptr);
    // Both maps list sale orders, yet across InitForm and the menu refresh the sale-order counter
    // ran only once.
    EXPECT_EQ(counted[20001], 1);
    // Map 1000's total is the customer count plus the sale-order count: 2 + 5 = 7.
    EXPECT_EQ(CountMapBadgeTotal(ctx(), 1000), 7);
    const struct {
        int customer, sale;
        int salesTotal, purchaseTotal; // 0: hidden
    } cases[] = {{2, 5, 7, 5}, {2, 4, 6, 4}, {2, 0, 2, 0}, {0, 0, 0, 0}, {0, 1, 1, 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.salesTotal);
        counts = {{10003, c.customer}, {20001, c.sale}};
        // Only sale orders are recounted here. The customer count entered in each case still
        // reaches the sales total, e.g. (2, 0) shows 2 on sales and hides purchase.
        RefreshMapBadgesForModule(ctx(), 20001); // the sale orders were audited
        for (const auto &[label, total] : {std::pair{sales, c.salesTotal}, std::pair{purchase, c.purchaseTotal}}) {
            EXPECT_EQ(label->isVisibleTo(main.get()), total > 0) << label->objectName().toStdString();
            if (total > 0)
                EXPECT_EQ(label->text(), QString::number(total));
        }
    }
}

TEST_F(NavigationMapTest, AnAuditRecountsEveryMapListingTheModule)
{
    // Both maps list sale orders. On the purchase map, built from one row, the sale-order badge
    // number ends up at item 4.
    counts = {{10003, 0}, {20001, 4}};
    TfrmBaseMap *sales = openMap(QStringLiteral("frmMapSales"));
    TfrmBaseMap *purchase = openMap(QStringLiteral("frmMapPurchase"));
    ASSERT_TRUE(sales && purchase);
    auto *salesBadge = control<TLabel>(sales, QStringLiteral("dynamicLabel_frmSaleOrder_MessageCount_9"));
    auto *purchaseBadge = control<TLabel>(purchase, QStringLiteral("dynamicLabel_frmSaleOrder_MessageCount_4"));
    ASSERT_TRUE(salesBadge && purchaseBadge);
    EXPECT_EQ(salesBadge->text(), QStringLiteral("4"));
    EXPECT_EQ(purchaseBadge->text(), QStringLiteral("4"));

    counts[20001] = 3;
    // One recount updates the sale-order badge on every open map that lists it.
    RefreshMapBadgesForModule(ctx(), 20001);
    EXPECT_EQ(salesBadge->text(), QStringLiteral("3"));
    EXPECT_EQ(purchaseBadge->text(), QStringLiteral("3"));
    const int before = counted[20001];
    // No map lists the report module, so this runs no counter, and the sale-order count stays
    // where it was.
    RefreshMapBadgesForModule(ctx(), 30001); // no map lists the report
    EXPECT_EQ(counted[20001], before);
}

TEST_F(NavigationMapTest, TheCountdownRecountsEvery600Ticks)
{
    TfrmBaseMap *map = openMap(QStringLiteral("frmMapSales"));
    ASSERT_NE(map, nullptr);
    const int before = counted[20001];
    // 599 ticks leave one second on the countdown and run no counter. The button shows the seconds
    // remaining.
    for (int i = 0; i < 599; ++i)
        map->Timer1Timer();
    EXPECT_EQ(counted[20001], before);
    EXPECT_EQ(map->btnRefresh->text(), QStringLiteral("刷新 (1 s)"));
    // The 600th tick recounts once and restarts the countdown at 600 seconds.
    map->Timer1Timer();
    EXPECT_EQ(counted[20001], before + 1);
    EXPECT_EQ(map->btnRefresh->text(), QStringLiteral("刷新 (600 s)"));
    // The longest countdown stands on one line beside the button's picture (32 px, its
    // 4-px margins and 3 px before the text), in the button's bold font.
    // (A map narrower than the button and the exit beside it leaves less.)
    const int room = map->btnRefresh->width() - 8 - 32 - 3;
    if (map->width() - 112 >= 144)
        EXPECT_LE(map->btnRefresh->fontMetrics().horizontalAdvance(map->btnRefresh->text()), room);
    else
        EXPECT_EQ(map->btnRefresh->width(), std::max(96, map->width() - 112));
}

TEST_F(NavigationMapTest, AMissingParentShowsTheSystemErrorAndKeepsThePlacedItems)
{
    // The modal driver catches the error box that a missing parent brings up, so the test can read
    // its title.
    TModalDriver driver;
    TfrmBaseMap *map = openMap(QStringLiteral("frmMapSub"));
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(driver.Messages.size(), 1u);
    EXPECT_TRUE(driver.Messages[0].title.startsWith(
        QStringLiteral("TfrmBaseMap_InitMapItem: ParentSerialNo [2] of SerialNo [3] is not found.")));
    // Map 3500's first row places goods with its icon; its next row then fails, and both placed
    // items stay on the map.
    EXPECT_EQ(map->MapItemList.size(), 2u); // goods and its icon
}

TEST_F(NavigationMapTest, TheHomeMapSearchesModulesThroughThePicker)
{
    // Module 1 is the module the picker is asked about when the home map searches.
    AddModule(ctx().Metadata, 1, QStringLiteral("frmModule"), QStringLiteral("BaseData"), QStringLiteral("模块"));
    // The home map initialises when its tab first shows; the logged-in state is the fixture's.
    main->SkipStartUp();
    main->show();
    ASSERT_TRUE(main->LoadTabForm(QStringLiteral("frmMapSystemNavigation"), QString()));
    auto *home = qobject_cast<TfrmBaseMap *>(forms().FindFormByName(QStringLiteral("frmMapSystemNavigation")));
    ASSERT_NE(home, nullptr);
    EXPECT_FALSE(home->isWindow());
    auto *search = home->findChild<TButton *>(QStringLiteral("btnSearch"));
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(search->text(), QStringLiteral("搜索【模块】 (Ctrl+F)"));

    {
        // Without the base-data screens' picker a searchable list of the same modules asks:
        // modules above 9999, visible, of a type up to 10. Cancelled, nothing opens.
        ctx().Metadata.Modules.GetModuleByCode(QStringLiteral("frmGoods"))->ModuleTypeNo = 1;
        ctx().Metadata.Modules.GetModuleByCode(QStringLiteral("frmCustomer"))->ModuleTypeNo = 11;
        QStringList lines;
        QString typed; // empty: cancel
        TModalDriver driver;
        // The handler acts only on the list chooser and lets every other window through. It copies
        // the list's lines, then cancels when typed is empty or types the search and accepts
        // otherwise.
        driver.On([&](QWidget *w) {
            if (w != OpenListChooser())
                return false;
            lines.clear();
            auto *list = w->findChild<QListWidget *>(QStringLiteral("lstLines"));
            for (int i = 0; list && i < list->count(); ++i)
                lines << list->item(i)->text();
            if (typed.isEmpty()) {
                static_cast<QDialog *>(w)->reject();
            } else {
                w->findChild<QLineEdit *>(QStringLiteral("edtSearch"))->setText(typed);
                static_cast<QDialog *>(w)->accept();
            }
            return true;
        });
        home->btnSearchClick();
        EXPECT_TRUE(lines.contains(QStringLiteral("商品"))) << lines.join(u',').toStdString();
        EXPECT_FALSE(lines.contains(QStringLiteral("客户")));     // type 11
        // The sales menu has module number 1000, and the list keeps only numbers above 9999.
        EXPECT_FALSE(lines.contains(QStringLiteral("销售管理"))); // number 1000
        EXPECT_EQ(tabNames(), QStringList{QStringLiteral("frmMapSystemNavigation")});

        // Typing narrows the list; the line chosen opens its module.
        typed = QStringLiteral("商品");
        home->btnSearchClick();
        EXPECT_EQ(tabNames(), (QStringList{QStringLiteral("frmMapSystemNavigation"), QStringLiteral("frmGoods")}));
        EXPECT_TRUE(driver.Messages.empty());
        // Goods is closed so the picker step below can open it afresh.
        main->RzPageControlNavigatorClose(1);
        ASSERT_EQ(tabNames(), QStringList{QStringLiteral("frmMapSystemNavigation")});
    }
    QString asked;
    int askedModule = 0;
    // With a picker hook set, the search goes through it instead of the list. The hook records the
    // module and condition it was asked with, and answers goods' number, which then opens.
    SelectBaseDataKeyHook() = [&](TAppContext &, int moduleNo, QString &key, const QString &condition) {
        askedModule = moduleNo;
        asked = condition;
        key = QStringLiteral("10001");
        return true;
    };
    ASSERT_TRUE(HandleFormHotKey(home, Qt::Key_F, Qt::ControlModifier));
    EXPECT_EQ(askedModule, 1);
    // The picker's condition is the same filter as the list: numbers above 9999, visible, type 10
    // or less.
    EXPECT_EQ(asked, QStringLiteral("ModuleNo>9999 and VisibleFlag=1 and ModuleTypeNo<=10"));
    EXPECT_EQ(tabNames(), (QStringList{QStringLiteral("frmMapSystemNavigation"), QStringLiteral("frmGoods")}));
    EXPECT_EQ(main->WorkArea->currentWidget(), forms().FindFormByName(QStringLiteral("frmGoods")));

    // Its exit closes the home map as Esc does: the tab stays, the tab before it (here the
    // one after it, as it is first) shows its screen, never an empty page.
    home->btnExitClick();
    EXPECT_TRUE(tabNames().contains(QStringLiteral("frmMapSystemNavigation")));
    EXPECT_FALSE(home->isVisible());
    EXPECT_EQ(main->WorkArea->currentWidget(), forms().FindFormByName(QStringLiteral("frmGoods")));
    EXPECT_EQ(main->RzPageControlNavigator->currentIndex(), 1);
    // ShowHomeMap brings the hidden home map back as the current page, and Escape hides it again
    // exactly as the exit button does.
    main->ShowHomeMap(); // Ctrl + Win
    EXPECT_TRUE(home->isVisible());
    EXPECT_EQ(main->WorkArea->currentWidget(), home);
    ASSERT_TRUE(HandleFormHotKey(home, Qt::Key_Escape, Qt::NoModifier));
    EXPECT_FALSE(home->isVisible());
    EXPECT_EQ(main->WorkArea->currentWidget(), forms().FindFormByName(QStringLiteral("frmGoods")));

    // Alone in the tab strip it gives way to the background picture.
    main->RzPageControlNavigatorClose(1);
    main->ShowHomeMap();
    ASSERT_EQ(tabNames(), QStringList{QStringLiteral("frmMapSystemNavigation")});
    home->btnExitClick();
    EXPECT_FALSE(home->isVisible());
    EXPECT_EQ(main->WorkArea->currentWidget(), static_cast<QWidget *>(main->RzPanelBackground));
    main->RzPageControlNavigatorTabClick(0); // its tab brings it back
    EXPECT_TRUE(home->isVisible());
    EXPECT_EQ(main->WorkArea->currentWidget(), home);
}

TEST_F(NavigationMapTest, ItemsOfModulesWithoutAScreenWaitDisabledAndSayWhy)
{
    // Order screens are not built: the factory makes placeholders for them.
    ctx().FormFactory->RegisterClass(QStringLiteral("TfrmBaseOrder"), TModuleFormCreator());
    ctx().State.CurrentEmployeeIsSystem = true;
    TfrmBaseMap *map = openMap(QStringLiteral("frmMapSales"));
    ASSERT_NE(map, nullptr);
    auto *customer = control<TLabel>(map, QStringLiteral("dynamic_Label_frmCustomer_0"));
    auto *sale = control<TLabel>(map, QStringLiteral("dynamic_Label_frmSaleOrder_5"));
    ASSERT_TRUE(customer && sale);
    EXPECT_TRUE(customer->isEnabled());
    EXPECT_NE(customer->toolTip(), NoScreenYetText());
    EXPECT_FALSE(sale->isEnabled());
    EXPECT_EQ(sale->toolTip(), QStringLiteral("该模块的界面尚未提供。"));
    // HasScreen is false for the sale order, whose creator is empty, and true for the customer and
    // for the map screen itself.
    EXPECT_FALSE(forms().HasScreen(QStringLiteral("frmSaleOrder")));
    EXPECT_TRUE(forms().HasScreen(QStringLiteral("frmCustomer")));
    EXPECT_TRUE(forms().HasScreen(QStringLiteral("frmMapSales")));
    EXPECT_FALSE(forms().HasScreen(QStringLiteral("frmStrange"))); // a type without a screen

    // Its hot key finds no enabled control: nothing opens, the map stays.
    HandleFormHotKey(map, Qt::Key_F2, Qt::NoModifier);
    EXPECT_TRUE(tabNames().isEmpty());
    EXPECT_TRUE(map->isVisible());
}

// ---- the counters ------------------------------------------------------------------

TEST_F(NavigationMapTest, StartUpRegistersTheCountersInTheirOrder)
{
    // Registers modules 40002, 40003 and 40004. Two order modules are also marked as needing
    // audit; the expected order shows 20001 and 20002 registered after the stock counter.
    TModuleMetadata &md = ctx().Metadata;
    AddModule(md, 40001 + 1, QStringLiteral("frmEmployee"), QStringLiteral("BaseData"), QStringLiteral("员工"));
    AddModule(md, 40001 + 2, QStringLiteral("frmCustomerContact"), QStringLiteral("BaseData"), QStringLiteral("联系"));
    AddModule(md, 40001 + 3, QStringLiteral("frmInventory"), QStringLiteral("BaseData"), QStringLiteral("库存"));
    md.Modules.GetModuleByCode(QStringLiteral("frmPurchaseOrder"))->RequireAudit = true;
    md.Modules.GetModuleByCode(QStringLiteral("frmSaleOrder"))->RequireAudit = true;
    InitModuleRecordCountFunctions(ctx());
    // A second initialisation replaces the registry instead of appending, so each module appears
    // once in the order.
    InitModuleRecordCountFunctions(ctx()); // a second login replaces the table
    std::vector<int> order;
    for (const TRecordModule_GetRecordCount &e : RecordCountFunctions())
        order.push_back(e.ModuleNo);
    // frmInventoryProductionDate is not in this registry.
    EXPECT_EQ(order, (std::vector<int>{40002, 10003, 40003, 40004, 20001, 20002}));
    // The stock counters need the program's cache; with another one they count nothing.
    EXPECT_EQ(GetModuleRecordCount(ctx(), 40004), 0);
    EXPECT_EQ(GetModuleRecordCount(ctx(), 30001), 0); // none registered
}

TEST_F(NavigationMapTest, BirthdayAndDueContactCountersReadTheRefreshedCache)
{
    TModuleMetadata &md = ctx().Metadata;
    AddModule(md, 40002, QStringLiteral("frmEmployee"), QStringLiteral("BaseData"), QStringLiteral("员工"));
    AddModule(md, 40003, QStringLiteral("frmCustomerContact"), QStringLiteral("BaseData"), QStringLiteral("联系"));
    // The clock is fixed at now. Employee birth dates fall on the same month and day, a day
    // earlier, or are missing. Contact times are a day earlier, exactly now, or half an hour
    // later.
    TDateTime now = 0, lastYear = 0, yesterday = 0, later = 0;
    ASSERT_TRUE(TryEncodeDateTime({2026, 3, 15, 10, 0, 0, 0}, now));
    ASSERT_TRUE(TryEncodeDateTime({1990, 3, 15, 0, 0, 0, 0}, lastYear));
    ASSERT_TRUE(TryEncodeDateTime({2026, 3, 14, 10, 0, 0, 0}, yesterday));
    ASSERT_TRUE(TryEncodeDateTime({2026, 3, 15, 10, 30, 0, 0}, later));
    // The clock hook is global, so it is saved here and put back at the end of the test.
    const auto saved = DateServices().computerNow;
    DateServices().computerNow = [now] { return now; };

    TClientDataSet &employees = data->Table(QStringLiteral("frmEmployee"),
                                            {{QStringLiteral("EmployeeNo"), TFieldType::Integer},
                                             {QStringLiteral("BirthDate"), TFieldType::DateTime},
                                             {QStringLiteral("IsBirthday"), TFieldType::Boolean}});
    // Employees 1 and 4 have their birthday today, 2 was born a day earlier and 3 has no date, so
    // the birthday count is 2.
    appendRow(employees, {1, lastYear, false});
    appendRow(employees, {2, yesterday, false});
    appendRow(employees, {3, QVariant(), false});
    appendRow(employees, {4, lastYear, false});
    TClientDataSet &contacts = data->Table(QStringLiteral("frmCustomerContact"),
                                           {{QStringLiteral("CustomerContactNo"), TFieldType::Integer},
                                            {QStringLiteral("NextContactDatetime"), TFieldType::DateTime},
                                            {QStringLiteral("NextContactFinishFlag"), TFieldType::Boolean}});
    // A contact is due only when its time is before now and it is not finished. Only contact 1
    // qualifies: 2 is exactly now, 3 is done, 4 is later and 5 has no time.
    appendRow(contacts, {1, yesterday, false}); // due
    appendRow(contacts, {2, now, QVariant()});  // set for this very moment: not due yet
    appendRow(contacts, {3, yesterday, true});  // done
    appendRow(contacts, {4, later, false});     // not yet
    appendRow(contacts, {5, QVariant(), false}); // none planned

    // This replaces the fixture's counters with the program's own, which read the cache through
    // the map data services.
    InitModuleRecordCountFunctions(ctx());
    EXPECT_EQ(GetModuleRecordCount(ctx(), 40002), 2);
    EXPECT_EQ(GetModuleRecordCount(ctx(), 40003), 1);
    EXPECT_EQ(data->Refreshes[QStringLiteral("frmEmployee")], 1); // brought up to date first
    EXPECT_EQ(data->Refreshes[QStringLiteral("frmCustomerContact")], 1);
    // The birthday counter also writes IsBirthday back into the cached row, as the first employee
    // shows.
    employees.First();
    EXPECT_TRUE(employees.FieldByName(QStringLiteral("IsBirthday")).AsBoolean());
    // The customer counter is now the program's, and no customer table was put into the cache, so
    // it counts 0.
    EXPECT_EQ(GetModuleRecordCount(ctx(), 10003), 0); // no customer table cached
    DateServices().computerNow = saved;
}
