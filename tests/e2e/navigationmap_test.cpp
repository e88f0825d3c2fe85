// The navigation maps of the demo account set against the real stand-in over a real
// socket: the whole start-up runs (its dialogs confirm themselves), the home map is built
// from the demo's map-detail rows, its items open the maps and modules they name, and the
// badges of the maps and of the main window's buttons show what the server and the
// refreshed cache count: orders waiting for approval, due contacts, birthdays, stock
// outside its limits and stock near or past expiry.
#include "foundation/widgets/translation.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/widgets/label.h"
#include "platform/widgets/shape.h"
#include "server/basedatacalls.h"
#include "server/moduledatacalls.h"
#include "shell/mainwindow/mainwindow.h"
#include "shell/mainwindow/moduleform.h"
#include "shell/mainwindow/moduleformfactory.h"
#include "shell/mainwindow/moduleforms.h"
#include "shell/map/basemap.h"
#include "shell/map/mapbadges.h"
#include "shell/map/recordcounters.h"
#include "tests/e2e/datamethods_rig.h"
#include "tests/e2e/demomainwindow.h"
#include "tests/shell/shelltesting.h"

#include <QDate>
#include <QDir>
#include <QHash>
#include <QImage>
#include <QStackedWidget>

using DataMethodsRig::SeedRows;

namespace {

class NavigationMapE2E : public TDemoMainWindowE2E {
protected:
    void SetUp() override
    {
        TDemoMainWindowE2E::SetUp();
        // The order screens stand in as placeholders that count as built, so that the map
        // items of orders open them (items of modules without a screen wait, disabled).
        env->context.FormFactory->RegisterClass(
            QStringLiteral("TfrmBaseOrder"), [](TAppContext &context, const QString &className) -> TModuleForm * {
                return new TfrmPlaceholderScreen(context, className);
            });
        StartMainWindow();
    }

    const TModuleClass &module(const QString &code) { return *ctx().Metadata.Modules.GetModuleByCode(code); }
    // The badge label of the module on the map.
    TLabel *badgeOf(TfrmBaseMap *m, const QString &code)
    {
        for (const MapItemRecordType &item : m->MapItemList)
            if (item.IsMessageCountControl && item.ControlTypeCode == u"Label" && item.ModuleCode == code)
                return qobject_cast<TLabel *>(item.RelatedControl);
        return nullptr;
    }
    // Adds a record through the server's base-data save; its key.
    QString addRecord(const QString &code, const QMap<QString, QVariant> &values)
    {
        TClientDataSet row;
        CallInterfaceGetModuleTableData(ctx().Call, row, module(code).ModuleNo, QStringLiteral("0=1"));
        row.Append();
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            row.FieldByName(it.key()).SetAsVariant(it.value());
        row.Post();
        QString key, other;
        EXPECT_EQ(CallSaveBaseData(ctx().Call, module(code).ModuleNo, TPacketVariant(), row, key, other), 0)
            << code.toStdString();
        return key;
    }
};

} // namespace

TEST_F(NavigationMapE2E, TheHomeMapShowsTheDemoRowsAndItsItemsOpenMapsAndModules)
{
    TfrmBaseMap *home = map(QStringLiteral("frmMapSystemNavigation"));
    ASSERT_NE(home, nullptr);
    EXPECT_TRUE(home->FormIsInitialized);
    EXPECT_EQ(main->WorkArea->currentWidget(), home);

    QStringList expected;
    const int homeNo = module(QStringLiteral("frmMapSystemNavigation")).ModuleNo;
    for (const auto &row : SeedRows(QStringLiteral("ModuleMapDetail")))
        if (row.value(QStringLiteral("ModuleNo")).toInt() == homeNo)
            expected << ctx().Metadata.Modules.GetModuleByNo(row.value(QStringLiteral("SubModuleNo")).toInt())->ModuleCode;
    ASSERT_FALSE(expected.isEmpty());
    QStringList placed;
    for (const MapItemRecordType &item : home->MapItemList) {
        if (item.SerialNo == 0)
            continue;
        placed << item.ModuleCode;
        ASSERT_NE(item.RelatedControl, nullptr);
        EXPECT_EQ(item.RelatedControl->objectName(),
                  QStringLiteral("dynamic_Label_") + item.ModuleCode + u'_' + QString::number(item.Index));
        EXPECT_EQ(qobject_cast<TLabel *>(item.RelatedControl)->text(),
                  TranslateText(module(item.ModuleCode).ModuleName));
        EXPECT_TRUE(item.RelatedControl->isVisible());
        EXPECT_GE(item.RelatedControl->x(), 0);
        EXPECT_GE(item.RelatedControl->y(), 0);
    }
    EXPECT_EQ(placed, expected);

    // A picture of the home map for people to look at, beside the shell's screenshots.
    const QByteArray root = qgetenv("TESMORA_BINARY_DIR");
    const QString shots =
        (root.isEmpty() ? QDir::currentPath() : QString::fromLocal8Bit(root)) + QStringLiteral("/screenshots");
    QDir().mkpath(shots);
    EXPECT_TRUE(home->grab().toImage().save(shots + QStringLiteral("/navigation_home_map.png")));

    // The sales map opens as a window of its own; the home map keeps its tab.
    home->btnMapItemClick(itemOf(home, QStringLiteral("frmMapSale")));
    TfrmBaseMap *sale = map(QStringLiteral("frmMapSale"));
    ASSERT_NE(sale, nullptr);
    EXPECT_TRUE(sale->isWindow());
    EXPECT_TRUE(sale->isVisible());
    EXPECT_TRUE(home->isVisible());
    EXPECT_EQ(main->TabFormNames().first(), QStringLiteral("frmMapSystemNavigation"));

    sale->btnMapItemClick(itemOf(sale, QStringLiteral("frmSaleOrder")));
    EXPECT_TRUE(main->TabFormNames().contains(QStringLiteral("frmSaleOrder")));
    EXPECT_EQ(main->WorkArea->currentWidget(), ctx().Forms->FindFormByName(QStringLiteral("frmSaleOrder")));
    EXPECT_FALSE(sale->isVisible());
}

TEST_F(NavigationMapE2E, BadgesCountWhatTheServerAndTheCacheHold)
{
    // Stock near or past expiry: the demo holds one batch of its shelf-life goods (counted
    // below), and some are added (goods G001 carries no shelf life, which puts every added
    // row in the one-day window).
    const QDate today = QDate::currentDate();
    const struct {
        int days;
        bool warned;
    } expiries[] = {{-1, true}, {0, true}, {1, true}, {2, false}, {30, false}};
    int expiryWarnings = 0;
    for (const auto &e : expiries) {
        const QDate expires = today.addDays(e.days);
        addRecord(QStringLiteral("frmInventoryProductionDate"),
                  {{QStringLiteral("WarehouseNo"), 1}, {QStringLiteral("GoodsNo"), 1}, {QStringLiteral("ColorNo"), 1},
                   {QStringLiteral("SizeNo"), 1}, {QStringLiteral("ProductionDate"), QDateTime(expires.addDays(-60), QTime())},
                   {QStringLiteral("ExpirationDate"), QDateTime(expires, QTime())}, {QStringLiteral("Quantity"), 5}});
        expiryWarnings += e.warned ? 1 : 0;
    }
    // The demo's dated stock: expired, or within the window of its goods' shelf life (1 day
    // up to 10 days of shelf life, 2 up to 30, else 3), the expiry counted from the production.
    {
        QHash<QString, int> shelfLife;
        for (const auto &row : SeedRows(QStringLiteral("Goods")))
            shelfLife.insert(row.value(QStringLiteral("GoodsNo")), row.value(QStringLiteral("ShelfLifeDays")).toInt());
        for (const auto &row : SeedRows(QStringLiteral("InventoryProductionDate"))) {
            const int life = shelfLife.value(row.value(QStringLiteral("GoodsNo")));
            const QDate made = QDate::fromString(row.value(QStringLiteral("ProductionDate")).left(10), Qt::ISODate);
            if (life <= 0 || !made.isValid())
                continue;
            const qint64 left = today.daysTo(made.addDays(life));
            expiryWarnings += left <= (life <= 10 ? 1 : life <= 30 ? 2 : 3) ? 1 : 0;
        }
    }
    // A customer born on this day.
    addRecord(QStringLiteral("frmCustomer"),
              {{QStringLiteral("CustomerCode"), QStringLiteral("MAPBADGE")},
               {QStringLiteral("CustomerName"), QStringLiteral("Badge Birthday")},
               {QStringLiteral("BirthDate"), QDateTime(today.addYears(-30), QTime())}});

    // What the demo holds, counted from the seed by the rules of each badge.
    const auto birthdays = [&](const QString &table) {
        int n = 0;
        for (const auto &row : SeedRows(table)) {
            const QDate born = QDate::fromString(row.value(QStringLiteral("BirthDate")).left(10), Qt::ISODate);
            n += born.isValid() && born.month() == today.month() && born.day() == today.day() ? 1 : 0;
        }
        return n;
    };
    int dueContacts = 0;
    for (const auto &row : SeedRows(QStringLiteral("CustomerContact"))) {
        const QDateTime next =
            QDateTime::fromString(row.value(QStringLiteral("NextContactDatetime")), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        dueContacts += next.isValid() && next < QDateTime::currentDateTime() &&
                               row.value(QStringLiteral("NextContactFinishFlag")) != u"1"
                           ? 1
                           : 0;
    }
    int outOfLimits = 0;
    for (const auto &row : SeedRows(QStringLiteral("Inventory"))) {
        const double q = row.value(QStringLiteral("Quantity")).toDouble();
        const double lo = row.value(QStringLiteral("MinQuantityLimit")).toDouble();
        const double hi = row.value(QStringLiteral("MaxQuantityLimit")).toDouble();
        outOfLimits += (lo > 0 && q < lo) || (hi > 0 && q > hi) ? 1 : 0;
    }
    const auto unaudited = [&](const QString &code) {
        const TModuleClass &m = module(code);
        int n = 0;
        for (const auto &row : SeedRows(m.TableName))
            n += row.value(m.AuditFlagField) == u"1" ? 0 : 1;
        return n;
    };
    ASSERT_GT(dueContacts, 0);
    ASSERT_GT(outOfLimits, 0);
    ASSERT_GT(unaudited(QStringLiteral("frmSalePlanOrder")), 0);

    InitModuleRecordCountFunctions(ctx());
    const struct {
        const char *map, *module;
        int count;
    } cases[] = {
        {"frmMapBaseData", "frmEmployee", birthdays(QStringLiteral("Employee"))},
        {"frmMapBaseData", "frmCustomer", birthdays(QStringLiteral("Customer")) + 1},
        {"frmMapBaseData", "frmCustomerContact", dueContacts},
        {"frmMapWarehouse", "frmInventory", outOfLimits},
        {"frmMapWarehouse", "frmInventoryProductionDate", expiryWarnings},
        {"frmMapSale", "frmSaleOrder", unaudited(QStringLiteral("frmSaleOrder"))},
        {"frmMapSale", "frmSalePlanOrder", unaudited(QStringLiteral("frmSalePlanOrder"))},
        {"frmMapPurchase", "frmPurchaseOrder", unaudited(QStringLiteral("frmPurchaseOrder"))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.module);
        const QString mapCode = QLatin1String(c.map);
        ASSERT_TRUE(ctx().Forms->OpenModuleByCode(mapCode, QString()));
        TfrmBaseMap *m = map(mapCode);
        ASSERT_NE(m, nullptr);
        TLabel *badge = badgeOf(m, QLatin1String(c.module));
        ASSERT_NE(badge, nullptr);
        EXPECT_EQ(badge->isVisibleTo(m), c.count > 0);
        if (c.count > 0) {
            EXPECT_EQ(badge->text(), MapBadgeText(c.count));
        }
    }

    // The main window's button of a map shows the total of the map's badges.
    for (const char *code : {"frmMapBaseData", "frmMapWarehouse", "frmMapSale", "frmMapPurchase"}) {
        SCOPED_TRACE(code);
        const QString mapCode = QLatin1String(code);
        TfrmBaseMap *m = map(mapCode);
        int total = 0;
        for (const MapItemRecordType &item : m->MapItemList)
            if (item.IsMessageCountControl && item.ControlTypeCode == u"Label")
                total += GetModuleRecordCount(ctx(), module(item.ModuleCode).ModuleNo);
        EXPECT_EQ(RefreshMapBadges(ctx(), mapCode), total);
        auto *label = main->findChild<TLabel *>(QStringLiteral("dynamicLabel_") + mapCode + QStringLiteral("_MessageCount"));
        auto *shape = main->findChild<TShape *>(QStringLiteral("dynamicShape_") + mapCode + QStringLiteral("_MessageCount"));
        ASSERT_TRUE(label && shape);
        EXPECT_EQ(label->isVisibleTo(main.get()), total > 0);
        EXPECT_EQ(shape->isVisibleTo(main.get()), total > 0);
        if (total > 0) {
            EXPECT_EQ(label->text(), QString::number(total));
        }
    }
}

// The log-in counts the menu badges from what it has brought: the employees' table, loaded
// for the log-in dialog, is counted as held; the customers' table, not loaded yet, counts
// nothing then, even with a customer born on this day, and is fetched by the next full count.
TEST_F(NavigationMapE2E, AtTheLogInTheBadgesCountOnlyTheTablesAlreadyHeld)
{
    const QDate today = QDate::currentDate();
    const auto birthdays = [&](const QString &table) {
        int n = 0;
        for (const auto &row : SeedRows(table)) {
            const QDate born =
                QDate::fromString(row.value(QStringLiteral("BirthDate")).left(10), Qt::ISODate);
            n += born.isValid() && born.month() == today.month() && born.day() == today.day() ? 1 : 0;
        }
        return n;
    };
    addRecord(QStringLiteral("frmCustomer"),
              {{QStringLiteral("CustomerCode"), QStringLiteral("HELDBADGE")},
               {QStringLiteral("CustomerName"), QStringLiteral("Held Birthday")},
               {QStringLiteral("BirthDate"), QDateTime(today.addYears(-40), QTime())}});
    InitModuleRecordCountFunctions(ctx());
    const int employees = module(QStringLiteral("frmEmployee")).ModuleNo;
    const int customers = module(QStringLiteral("frmCustomer")).ModuleNo;
    {
        const TRecordCountsFromHeldData held;
        EXPECT_TRUE(TRecordCountsFromHeldData::Active());
        EXPECT_EQ(GetModuleRecordCount(ctx(), employees), birthdays(QStringLiteral("Employee")));
        EXPECT_EQ(GetModuleRecordCount(ctx(), customers), 0) << "not loaded by the log-in";
    }
    EXPECT_FALSE(TRecordCountsFromHeldData::Active());
    EXPECT_EQ(GetModuleRecordCount(ctx(), customers), birthdays(QStringLiteral("Customer")) + 1);
}
