/*
 * Turns the rows of a map-detail table into a flat list of positioned map elements, without
 * creating any widgets. ReadMapDetailRows first picks out one map's rows and resolves their
 * control-type and arrow-type references through key-to-position hashes. PlaceMapItems then walks
 * those rows in order. Each row's item is placed at its direction's offset from its parent item,
 * or from the map centre, and is appended together with an optional arrow picture, report and
 * module icons, and a shape-and-label count badge. Every element's Index is its position in the
 * shared output vector.
 */
#include "shell/map/mapitem.h"

#include "foundation/widgets/translation.h"
#include "metadata/core/modulemetadata.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"

#include <QHash>

// Finds the code by exact, case-sensitive match. An unknown or empty code gives all-zero offsets,
// so the item sits on its parent's corner plus its own offsets. For example, "Left" moves the item
// by (-112, 0) and the arrow by (-32, 24).
TMapDirection MapDirectionOffsets(const QString &code)
{
    static const struct {
        const char *code;
        TMapDirection offsets;
    } table[] = {
        {"Left", {-112, 0, -32, 24}},    {"LeftUp", {-80, -80, -16, -16}}, {"LeftDown", {-80, 80, -16, 64}},
        {"Up", {0, -112, 24, -32}},      {"Right", {112, 0, 80, 24}},      {"RightUp", {80, -80, 64, -16}},
        {"RightDown", {80, 80, 64, 64}}, {"Down", {0, 112, 24, 80}},
    };
    for (const auto &row : table)
        if (code == QLatin1String(row.code))
            return row.offsets;
    return {};
}

namespace {
// Cursor-free reads of one cell; a missing column reads as empty.
struct TCells {
    // Borrowed reference, so the dataset must outlive the TCells value.
    const TClientDataSet &ds;
    int pos = 0;
    QString text(const char *name) const
    {
        const TField *f = ds.FindField(QLatin1String(name));
        // A Null cell reads as empty, exactly like a missing column.
        return f && !ds.IsNullAt(pos, f->Index()) ? ds.TextAt(pos, f->Index()) : QString();
    }
    int number(const char *name, int fallback = 0) const
    {
        bool ok = false;
        // " 12 " reads as 12; empty or non-numeric text gives the fallback.
        const int v = text(name).trimmed().toInt(&ok);
        return ok ? v : fallback;
    }
    bool flag(const char *name) const
    {
        const QString t = text(name).trimmed().toLower();
        // Only "1", "true" or "-1" (trimmed, any case) count as set; "yes" or "0" read as false.
        return t == u"1" || t == u"true" || t == u"-1";
    }
};

// Number -> row position of a reference table keyed by its first column.
QHash<int, int> indexByKey(const TClientDataSet *ds, const char *keyName)
{
    QHash<int, int> out;
    if (!ds || !ds->Active())
        return out;
    for (int pos = 0; pos < ds->ViewCount(); ++pos)
        out.insert(TCells{*ds, pos}.number(keyName, -1), pos);
    return out;
}

bool isSkippedBySwitches(const TModuleMetadata &md, const QString &code)
{
    if (!md.Switches.GoodsColorEnabled && code == u"frmColor")
        return true;
    return !md.Switches.GoodsSizeEnabled && (code == u"frmSize" || code == u"frmSizeType" || code == u"frmSizeGroup");
}

int stepSize(int steps, int single)
{
    // Sizes of two or more steps grow by 112 per step minus 32, so 2 steps gives 192 and 3 gives
    // 304. Zero or one step gives `single`, which is 88 wide or 80 high at the callers.
    return steps > 1 ? steps * 112 - 32 : single;
}
} // namespace

std::vector<TMapDetailRow> ReadMapDetailRows(const TClientDataSet &detail, int mapModuleNo,
                                             const TClientDataSet *controlTypes, const TClientDataSet *arrowTypes)
{
    std::vector<TMapDetailRow> rows;
    if (!detail.Active())
        return rows;
    // Both hashes are built once before the loop; a null or inactive reference table gives an
    // empty hash, leaving the codes empty.
    const QHash<int, int> controls = indexByKey(controlTypes, "ControlTypeNo");
    const QHash<int, int> arrows = indexByKey(arrowTypes, "ArrowTypeNo");
    for (int pos = 0; pos < detail.ViewCount(); ++pos) {
        const TCells c{detail, pos};
        // A missing ModuleNo reads as 0, so such rows belong to no map unless mapModuleNo is 0.
        if (c.number("ModuleNo") != mapModuleNo)
            continue;
        TMapDetailRow r;
        r.ModuleNo = mapModuleNo;
        r.SerialNo = c.number("SerialNo");
        r.ParentSerialNo = c.number("ParentSerialNo");
        r.SubModuleNo = c.number("SubModuleNo");
        // A row without ControlTypeNo looks up -1.
        if (const auto it = controls.constFind(c.number("ControlTypeNo", -1)); it != controls.constEnd())
            r.ControlTypeCode = TCells{*controlTypes, *it}.text("ControlTypeCode");
        if (const auto it = arrows.constFind(c.number("ArrowTypeNo", -1)); it != arrows.constEnd()) {
            const TCells a{*arrowTypes, *it};
            r.ArrowTypeCode = a.text("ArrowTypeCode");
            // When the arrow table lacks these columns, both indexes stay -1.
            r.ArrowTypeImageIndex = a.number("ImageIndex", -1);
            r.ArrowTypeOppositeImageIndex = a.number("OppositeImageIndex", -1);
        }
        r.LeftOffset = c.number("LeftOffset");
        r.TopOffset = c.number("TopOffset");
        r.ArrowVisible = c.flag("ArrowVisible");
        r.ArrowIsOpposite = c.flag("ArrowIsOpposite");
        r.ArrowImageIndex = c.text("ArrowImageIndex");
        r.Caption = c.text("Caption");
        r.HotKey = c.text("HotKey");
        r.Width = c.number("Width");
        r.Height = c.number("Height");
        r.RequiredFlag = c.flag("RequiredFlag");
        r.BoldFlag = c.flag("BoldFlag");
        rows.push_back(r);
    }
    return rows;
}

bool PlaceMapItems(const TMapPlacement &placement, const std::vector<TMapDetailRow> &rows,
                   TMapItemRecordTypeArray &items, QString &errorText)
{
    const TModuleRegistry &modules = placement.md.Modules;
    // Sets Index to the element's future position. The returned reference lasts only until the
    // next push_back.
    const auto append = [&items](MapItemRecordType item) -> MapItemRecordType & {
        item.Index = int(items.size());
        items.push_back(std::move(item));
        return items.back();
    };
    for (const TMapDetailRow &row : rows) {
        const TModuleClass *module = modules.GetModuleByNo(row.SubModuleNo);
        // A skipped row places nothing, not even its arrow. A later row naming it as parent then
        // stops the walk with the not-found error.
        if (module && isSkippedBySwitches(placement.md, module->ModuleCode))
            continue;

        // A ParentSerialNo of 0 hangs the item off the map centre (512, 256).
        int parentLeft = MapCenterLeft, parentTop = MapCenterTop;
        if (row.ParentSerialNo != 0) {
            // Searches only elements already placed, first match first, so a parent's row must
            // come before its children's rows. Generated elements have SerialNo 0 and never match.
            const auto parent = std::find_if(items.begin(), items.end(), [&](const MapItemRecordType &i) {
                return i.SerialNo == row.ParentSerialNo;
            });
            if (parent == items.end()) {
                errorText = QStringLiteral("TfrmBaseMap_InitMapItem: ParentSerialNo [") +
                            QString::number(row.ParentSerialNo) + QStringLiteral("] of SerialNo [") +
                            QString::number(row.SerialNo) + QStringLiteral("] is not found.");
                // Elements appended before the failure stay in `items`.
                return false;
            }
            parentLeft = parent->Left;
            parentTop = parent->Top;
        }
        const TMapDirection dir = MapDirectionOffsets(row.ArrowTypeCode);
        // For "Left" under the centre with zero offsets, this gives 512-112 = 400 and 256+0 = 256.
        const int left = parentLeft + dir.itemDx + row.LeftOffset;
        const int top = parentTop + dir.itemDy + row.TopOffset;

        if (row.ArrowVisible) {
            MapItemRecordType arrow;
            arrow.ControlTypeCode = QStringLiteral("Image");
            arrow.Name = QStringLiteral("dynamic_Image_") + QString::number(items.size());
            arrow.Width = arrow.Height = 32;
            // The arrow is measured from the parent, not the item: for "Left" under the centre it
            // lands at (480, 280).
            arrow.Left = parentLeft + dir.arrowDx;
            arrow.Top = parentTop + dir.arrowDy;
            bool ok = true;
            // Explicit text overrides the arrow type's pictures; text that does not parse gives
            // -1.
            if (!row.ArrowImageIndex.trimmed().isEmpty())
                arrow.ImageIndex = row.ArrowImageIndex.trimmed().toInt(&ok);
            else
                arrow.ImageIndex = row.ArrowIsOpposite ? row.ArrowTypeOppositeImageIndex : row.ArrowTypeImageIndex;
            if (!ok)
                arrow.ImageIndex = -1;
            append(arrow);
        }

        MapItemRecordType item;
        item.SerialNo = row.SerialNo;
        item.ControlTypeCode = row.ControlTypeCode;
        if (module) {
            item.ModuleNo = module->ModuleNo;
            item.ModuleCode = module->ModuleCode;
            item.ImageIndex = module->ImageIndex;
            item.Caption = TranslateText(module->ModuleName);
        }
        if (!row.Caption.isEmpty())
            item.Caption = TranslateText(row.Caption);
        item.Left = left;
        item.Top = top;
        item.Width = stepSize(row.Width, 88);
        item.Height = stepSize(row.Height, 80);
        // The number is the Index this item is about to get.
        item.Name = QStringLiteral("dynamic_") + item.ControlTypeCode + u'_' + item.ModuleCode + u'_' +
                    QString::number(items.size());
        item.HotKey = row.HotKey;
        item.RequiredFlag = row.RequiredFlag;
        if (row.RequiredFlag)
            item.Color = MapRequiredColor;
        item.BoldFlag = row.BoldFlag;
        // Copied rather than kept by reference, because the appends below can reallocate `items`.
        const MapItemRecordType placed = append(item);

        // Rows without a registered module get no icons or badge.
        if (!module)
            continue;
        if (const TModuleClass *report = module->ReportModuleNo > 0 ? modules.GetModuleByNo(module->ReportModuleNo)
                                                                    : nullptr) {
            MapItemRecordType icon;
            icon.ControlTypeCode = QStringLiteral("Image");
            icon.Width = icon.Height = 16;
            icon.ImageIndex = 600;
            icon.Caption = TranslateText(QStringLiteral("报表"));
            icon.ModuleNo = report->ModuleNo;
            icon.ModuleCode = report->ModuleCode;
            // The report icon is drawn over the item (OnFront), 8 right and 16 down from its
            // corner.
            icon.Left = placed.Left + 8;
            icon.Top = placed.Top + 16;
            icon.OnFront = true;
            append(icon);
        }
        if (module->ImageIndex > 0) {
            MapItemRecordType icon;
            icon.ControlTypeCode = QStringLiteral("Image");
            icon.Width = icon.Height = 32;
            icon.ImageIndex = module->ImageIndex;
            icon.Caption = placed.Caption;
            icon.ModuleNo = module->ModuleNo;
            icon.ModuleCode = module->ModuleCode;
            icon.Left = placed.Left + 24;
            icon.Top = placed.Top;
            append(icon);
        }
        // An empty hasCounter means no module gets a badge.
        if (placement.hasCounter && placement.hasCounter(module->ModuleNo)) {
            MapItemRecordType shape;
            shape.ControlTypeCode = QStringLiteral("Shape");
            shape.Width = shape.Height = 24;
            shape.Left = placed.Left + 60;
            shape.Top = placed.Top;
            shape.ModuleNo = module->ModuleNo;
            shape.ModuleCode = module->ModuleCode;
            shape.IsMessageCountControl = true;
            shape.Name = QStringLiteral("dynamicShape_") + module->ModuleCode + QStringLiteral("_MessageCount_") +
                         QString::number(items.size());
            append(shape);
            // The label copies the shape's geometry, module and IsMessageCountControl, so both
            // parts of the badge cover the same 24×24 square.
            MapItemRecordType label = shape;
            label.ControlTypeCode = QStringLiteral("Label");
            label.Color = MapBadgeTextColor;
            label.Name = QStringLiteral("dynamicLabel_") + module->ModuleCode + QStringLiteral("_MessageCount_") +
                         QString::number(items.size());
            append(label);
        }
    }
    return true;
}
