#pragma once
// Controls and column descriptors made once after the log-in and shared by every screen:
//  - a pool of 64 spare buttons that pop-up lists borrow (the borrower sets parent,
//    position, caption, images, tag and click);
//  - the "select all" / "select none" buttons of grid column menus and the two grid
//    font-size buttons (the borrower sets parent and position, and the tag the handler
//    reads: a grid column for the first pair, the grid for the second);
//  - six descriptors of button columns (delete, edit, OK, move up, move down, open) that
//    editable grids add to their module fields, all shaped like a narrow integer column.
// The buttons belong to the application object and have no parent until borrowed; the
// lists and the descriptors live from CreateCommonControls to FreeCommonControls.
#include "platform/stringlist.h"

#include <QObject>
#include <QString>
#include <memory>

class TButton;
class TModuleMetadata;
struct TModuleFieldClass;

inline constexpr int PopupButtonPoolSize = 64;
inline constexpr int CommonButtonWidth = 88;
inline constexpr int CommonButtonHeight = 36;

// The registered field whose shape the control columns copy.
inline constexpr QLatin1String ControlColumnTemplateModuleCode("frmCustomerContact");
inline constexpr QLatin1String ControlColumnTemplateFieldName("SerialNo");

struct TCommonControls {
    TCommonControls();
    ~TCommonControls();
    TCommonControls(const TCommonControls &) = delete;
    TCommonControls &operator=(const TCommonControls &) = delete;

    // Items hold their button (TButton *); a button destroyed by a borrower's parent leaves
    // its item with no object rather than a dangling one.
    TStringList PopupButtonPool;
    TStringList GridSelectButtonList;
    TStringList FontSizeButtonList;

    std::unique_ptr<TModuleFieldClass> DeleteControlColumnField;
    std::unique_ptr<TModuleFieldClass> EditControlColumnField;
    std::unique_ptr<TModuleFieldClass> OkControlColumnField;
    std::unique_ptr<TModuleFieldClass> MoveUpControlColumnField;
    std::unique_ptr<TModuleFieldClass> MoveDownControlColumnField;
    std::unique_ptr<TModuleFieldClass> OpenDownControlColumnField;

    // Context of the connections that clear the items of destroyed buttons; going with the
    // lists, it takes those connections along.
    QObject Watcher;
};

// The shared controls; null before CreateCommonControls and after FreeCommonControls.
TCommonControls *CommonControls();
// Button i of the pop-up pool; null when the pool is not made, i is outside it or the
// button is gone.
TButton *PopupPoolButton(int index);

// The pool, the grid select buttons, the font-size buttons and the control columns, in
// this order. Called again, it makes a fresh set (the old lists and descriptors are freed
// first; their buttons stay with the application object).
void CreateCommonControls(const TModuleMetadata &metadata);
// Frees the three lists (the buttons go with the application object), then the
// control-column descriptors.
void FreeCommonControls();

// The steps, for the one that needs a single part made again.
void CreatePopupButtonPool(TCommonControls &controls);
void CreateGridSelectButtons(TCommonControls &controls);
void CreateFontSizeButtons(TCommonControls &controls);
void CreateControlColumnFields(TCommonControls &controls, const TModuleMetadata &metadata);
void FreeControlColumnFields(TCommonControls &controls);
