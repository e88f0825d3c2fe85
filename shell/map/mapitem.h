#pragma once
// The elements of a navigation map and how they are placed: each row of the map-detail
// table is put at a fixed step from its parent (or from the map's centre) in the row's
// arrow direction, with an optional arrow picture between them, the report and module
// icons of its module, and the two parts of a record-count badge when the module has a
// counter. Placing needs no widgets: the map screen turns the list into controls.
#include <QString>
#include <functional>
#include <vector>

class QWidget;
class TClientDataSet;
class TModuleMetadata;

struct MapItemRecordType {
    int SerialNo = 0; // 0 for generated elements
    QString ControlTypeCode; // "Label", "Button", "Image" or "Shape"
    QString Name;
    int ModuleNo = 0;
    QString ModuleCode; // also the control's help keyword
    QString Caption;
    int ImageIndex = -1;
    int Left = 0, Top = 0, Height = 0, Width = 0;
    int Index = 0;
    bool RequiredFlag = false;
    bool BoldFlag = false;
    bool OnFront = false;
    bool IsMessageCountControl = false;
    QString HotKey;
    QString Color; // decimal colour text; empty: window text
    QWidget *RelatedControl = nullptr;
};
using TMapItemRecordTypeArray = std::vector<MapItemRecordType>;

// One row of "frmModuleMapDetail" with its references read: the control type's code and
// the arrow type's code and pictures.
struct TMapDetailRow {
    int ModuleNo = 0;
    int SerialNo = 0;
    int ParentSerialNo = 0;
    int SubModuleNo = 0;
    QString ControlTypeCode;
    QString ArrowTypeCode;
    int ArrowTypeImageIndex = -1;
    int ArrowTypeOppositeImageIndex = -1;
    int LeftOffset = 0, TopOffset = 0;
    bool ArrowVisible = false;
    bool ArrowIsOpposite = false;
    QString ArrowImageIndex; // empty: from the arrow type
    QString Caption;
    QString HotKey;
    int Width = 0, Height = 0; // grid steps
    bool RequiredFlag = false;
    bool BoldFlag = false;
};

// Offsets of a direction code: the item from its parent's corner, and the arrow picture.
struct TMapDirection {
    int itemDx = 0, itemDy = 0;
    int arrowDx = 0, arrowDy = 0;
};
TMapDirection MapDirectionOffsets(const QString &code);

// The map's virtual root.
inline constexpr int MapCenterLeft = 512;
inline constexpr int MapCenterTop = 256;
// Decimal colour texts of the red main-item caption and the white badge text.
inline const QString MapRequiredColor = QStringLiteral("255");
inline const QString MapBadgeTextColor = QStringLiteral("16777215");

// Reads the rows of one map from the map-detail table (in table order), resolving the
// control-type and arrow-type references through their tables (either may be null).
std::vector<TMapDetailRow> ReadMapDetailRows(const TClientDataSet &detail, int mapModuleNo,
                                             const TClientDataSet *controlTypes, const TClientDataSet *arrowTypes);

struct TMapPlacement {
    const TModuleMetadata &md;
    // True when a record counter is registered for the module (badge pair).
    std::function<bool(int moduleNo)> hasCounter;
};

// Places the rows' items in order into `items` (appended). A row whose parent is not
// placed stops the walk: false, with the error text naming both serial numbers.
bool PlaceMapItems(const TMapPlacement &placement, const std::vector<TMapDetailRow> &rows,
                   TMapItemRecordTypeArray &items, QString &errorText);
