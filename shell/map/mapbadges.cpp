#include "shell/map/mapbadges.h"

#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/widgets/label.h"
#include "platform/widgets/shape.h"
#include "metadata/core/moduleclass.h"
#include "metadata/core/moduletypes.h"
#include "shell/appcontext.h"
#include "shell/map/basemap.h"
#include "shell/map/recordcounters.h"
#include "shell/mainwindow/mainwindow.h"
#include "shell/mainwindow/moduleforms.h"

#include <algorithm>
#include <map>
#include <set>
#include <vector>

namespace {
// The main window's badge: a 24-pixel disc made with the menu buttons.
constexpr int MenuBadgeSize = 24;
} // namespace

QString MapBadgeText(int count)
{
    return count >= 99 ? QStringLiteral("99+") : QString::number(count);
}

int RefreshMainMenuBadge(TAppContext &context, const QString &mapModuleCode, int total)
{
    TfrmMain *main = context.MainWindow;
    if (!main)
        return total;
    auto *label = main->findChild<TLabel *>(QStringLiteral("dynamicLabel_") + mapModuleCode +
                                            QStringLiteral("_MessageCount"));
    auto *shape = main->findChild<TShape *>(QStringLiteral("dynamicShape_") + mapModuleCode +
                                            QStringLiteral("_MessageCount"));
    if (!label || !shape)
        return total;
    const QString text = QString::number(total);
    label->setText(text);
    // The total is shown whole (a scaled account set can wait on 100,000 orders): past two digits
    // the disc widens into an oval to the left, keeping its right edge on the image's corner.
    const int width = std::max(MenuBadgeSize, label->fontMetrics().horizontalAdvance(text) + MenuBadgeSize / 2);
    if (label->width() != width) {
        QRect place = label->geometry();
        place.setLeft(place.right() + 1 - width);
        label->setGeometry(place);
    }
    shape->setGeometry(label->geometry());
    label->setVisible(total > 0);
    shape->setVisible(label->isVisibleTo(label->parentWidget()));
    // Over the menu button's image and caption, whichever was laid out last: the number is read
    // whole.
    shape->raise();
    label->raise();
    return total;
}

namespace {
// The main window's badge label of a map; null when it has none.
TLabel *menuBadgeLabel(TAppContext &context, const QString &mapModuleCode)
{
    return context.MainWindow ? context.MainWindow->findChild<TLabel *>(QStringLiteral("dynamicLabel_") + mapModuleCode +
                                                                       QStringLiteral("_MessageCount"))
                              : nullptr;
}

// The rows of the maps' contents with the two columns read here; none without them.
struct TMapRows {
    const TClientDataSet *rows = nullptr;
    const TField *map = nullptr;
    const TField *sub = nullptr;
};
TMapRows mapRows(TAppContext &context)
{
    TMapRows r;
    r.rows = MapCachedTable(context, QStringLiteral("frmModuleMapDetail"), false);
    r.map = r.rows ? r.rows->FindField(QStringLiteral("ModuleNo")) : nullptr;
    r.sub = r.rows ? r.rows->FindField(QStringLiteral("SubModuleNo")) : nullptr;
    if (!r.map || !r.sub)
        r.rows = nullptr;
    return r;
}

// The open map of the code; null when it is not open.
TfrmBaseMap *openMap(TAppContext &context, const QString &mapModuleCode)
{
    return context.Forms ? qobject_cast<TfrmBaseMap *>(context.Forms->FindFormByName(mapModuleCode))
                         : nullptr;
}

// A module's count in a pass: asked once, then taken from the pass's counts.
int countOf(TAppContext &context, int moduleNo, std::map<int, int> &counted)
{
    auto it = counted.find(moduleNo);
    if (it == counted.end())
        it = counted.emplace(moduleNo, GetModuleRecordCount(context, moduleNo)).first;
    return it->second;
}

// The modules the rows place on the maps.
std::set<int> modulesOnMaps(const TMapRows &r, const std::set<int> &mapNos)
{
    std::set<int> modules;
    for (int pos = 0; r.rows && pos < r.rows->ViewCount(); ++pos)
        if (mapNos.count(r.rows->TextAt(pos, r.map->Index()).toInt()))
            modules.insert(r.rows->TextAt(pos, r.sub->Index()).toInt());
    return modules;
}

// Recounts the badges of an open map with the counts of the pass and passes the total on.
int refreshOpenMap(TAppContext &context, const TfrmBaseMap &map, const QString &mapModuleCode,
                   std::map<int, int> &counted)
{
    int total = 0;
    TShape *shape = nullptr;
    for (const MapItemRecordType &item : map.MapItemList) {
        if (!item.IsMessageCountControl)
            continue;
        if (item.ControlTypeCode == u"Shape") {
            shape = qobject_cast<TShape *>(item.RelatedControl);
            continue;
        }
        auto *label = qobject_cast<TLabel *>(item.RelatedControl);
        if (item.ControlTypeCode != u"Label" || !label)
            continue;
        const int moduleNo = context.Metadata.Modules.GetModuleNoByCode(item.ModuleCode);
        const int count = moduleNo > 0 ? countOf(context, moduleNo, counted) : 0;
        if (count > 0) {
            total += count;
            if (shape) {
                shape->setShape(TShapeKind::Ellipse);
                shape->setBrushColor(QColor(255, 0, 0));
                shape->setPenColor(QColor());
                shape->setGeometry(label->geometry());
                shape->show();
                shape->raise();
            }
            label->setText(MapBadgeText(count));
            label->show();
            label->raise();
        } else {
            label->hide();
            if (shape)
                shape->hide();
        }
    }
    RefreshMainMenuBadge(context, mapModuleCode, total);
    return total;
}

// Counts a map's badges from its rows; a module's count is asked once per pass.
int countFromRows(TAppContext &context, const TMapRows &r, int mapModuleNo, std::map<int, int> &counted)
{
    int total = 0;
    for (int pos = 0; r.rows && pos < r.rows->ViewCount(); ++pos) {
        if (r.rows->TextAt(pos, r.map->Index()).toInt() != mapModuleNo)
            continue;
        const int moduleNo = r.rows->TextAt(pos, r.sub->Index()).toInt();
        if (moduleNo <= 0 || !HasRecordCountFunction(moduleNo))
            continue;
        total += std::max(0, countOf(context, moduleNo, counted));
    }
    return total;
}

// An open map recounts its own badges (and passes the total on); a closed one with a badge on
// the main window is counted from its rows.
void refreshMap(TAppContext &context, const TMapRows &r, const TModuleClass &map, std::map<int, int> &counted)
{
    if (const TfrmBaseMap *open = openMap(context, map.ModuleCode)) {
        refreshOpenMap(context, *open, map.ModuleCode, counted);
        return;
    }
    if (menuBadgeLabel(context, map.ModuleCode))
        RefreshMainMenuBadge(context, map.ModuleCode, countFromRows(context, r, map.ModuleNo, counted));
}
} // namespace

int RefreshMapBadges(TAppContext &context, const QString &mapModuleCode)
{
    const TfrmBaseMap *map = openMap(context, mapModuleCode);
    if (!map)
        return 0;
    std::set<int> modules;
    for (const MapItemRecordType &item : map->MapItemList)
        if (item.IsMessageCountControl)
            modules.insert(context.Metadata.Modules.GetModuleNoByCode(item.ModuleCode));
    std::map<int, int> counted;
    CountUnauditedOrdersTogether(context, modules, counted);
    return refreshOpenMap(context, *map, mapModuleCode, counted);
}

int CountMapBadgeTotal(TAppContext &context, int mapModuleNo)
{
    std::map<int, int> counted;
    return countFromRows(context, mapRows(context), mapModuleNo, counted);
}

void RefreshMapBadgesForModule(TAppContext &context, int moduleNo)
{
    const TMapRows r = mapRows(context);
    if (!r.rows)
        return;
    std::set<int> maps;
    for (int pos = 0; pos < r.rows->ViewCount(); ++pos)
        if (r.rows->TextAt(pos, r.sub->Index()).toInt() == moduleNo)
            maps.insert(r.rows->TextAt(pos, r.map->Index()).toInt());
    // The orders waiting in every module of these maps are counted in one call.
    std::map<int, int> counted;
    CountUnauditedOrdersTogether(context, modulesOnMaps(r, maps), counted);
    for (const int mapNo : maps)
        if (const TModuleClass *m = context.Metadata.Modules.GetModuleByNo(mapNo))
            refreshMap(context, r, *m, counted);
}

bool HasMainMenuButton(TAppContext &context, const TModuleClass &map)
{
    return map.VisibleFlag && IsTopLevelMapModule(map) &&
           (!context.DataServices || context.DataServices->EmployeeHasModuleRight(map.ModuleNo));
}

void ReadAheadMainMenuBadges(TAppContext &context, TServerCallBatch &together)
{
    std::set<int> mapNos;
    for (const auto &item : context.Metadata.Modules.Items())
        if (item && item->VisibleFlag && IsTopLevelMapModule(*item))
            mapNos.insert(item->ModuleNo);
    ReadAheadUnauditedOrderCounts(context, together, modulesOnMaps(mapRows(context), mapNos));
}

void RefreshMainMenuBadges(TAppContext &context)
{
    const TMapRows r = mapRows(context);
    std::vector<const TModuleClass *> maps;
    std::set<int> mapNos;
    for (const auto &item : context.Metadata.Modules.Items())
        if (item && IsTopLevelMapModule(*item) && menuBadgeLabel(context, item->ModuleCode)) {
            maps.push_back(item.get());
            mapNos.insert(item->ModuleNo);
        }
    // The orders waiting in every module behind the buttons are counted in one call.
    std::map<int, int> counted;
    CountUnauditedOrdersTogether(context, modulesOnMaps(r, mapNos), counted);
    for (const TModuleClass *map : maps)
        refreshMap(context, r, *map, counted);
}
