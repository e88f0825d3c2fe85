#include "shell/map/mapbadges.h"

#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/widgets/label.h"
#include "platform/widgets/shape.h"
#include "shell/appcontext.h"
#include "shell/map/basemap.h"
#include "shell/map/recordcounters.h"
#include "shell/mainwindow/mainwindow.h"
#include "shell/mainwindow/moduleforms.h"

#include <algorithm>

namespace {
// The main window's badge: a 24-pixel disc made with the menu buttons.
constexpr int MenuBadgeSize = 24;
} // namespace

QString MapBadgeText(int count)
{
    return count >= 99 ? QStringLiteral("99+") : QString::number(count);
}

int RefreshMapBadges(TAppContext &context, const QString &mapModuleCode)
{
    auto *map = context.Forms ? qobject_cast<TfrmBaseMap *>(context.Forms->FindFormByName(mapModuleCode)) : nullptr;
    if (!map)
        return 0;
    int total = 0;
    TShape *shape = nullptr;
    for (const MapItemRecordType &item : map->MapItemList) {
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
        const int count = moduleNo > 0 ? GetModuleRecordCount(context, moduleNo) : 0;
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
    return total;
}

void RefreshMapBadgesForModule(TAppContext &context, int moduleNo)
{
    const TClientDataSet *rows = MapCachedTable(context, QStringLiteral("frmModuleMapDetail"), false);
    const TField *sub = rows ? rows->FindField(QStringLiteral("SubModuleNo")) : nullptr;
    const TField *map = rows ? rows->FindField(QStringLiteral("ModuleNo")) : nullptr;
    if (!sub || !map)
        return;
    for (int pos = 0; pos < rows->ViewCount(); ++pos) {
        if (rows->TextAt(pos, sub->Index()).toInt() != moduleNo)
            continue;
        if (const TModuleClass *m = context.Metadata.Modules.GetModuleByNo(rows->TextAt(pos, map->Index()).toInt()))
            RefreshMapBadges(context, m->ModuleCode);
        return;
    }
}
