#pragma once
// Laying out the controls that screens make at run time: the flow layout in 268-px cells
// that generated field panels use, rows of check boxes, packing, placing by a list of
// control and alignment pairs, height fitting, pop-up menu items made from buttons, and
// the few input checks the panels share.
#include "platform/widgets/alignlayout.h"
#include "platform/widgets/controlevents.h"
#include "platform/widgets/controlprops.h"

#include <QList>

#include <QString>
#include <vector>

class QLineEdit;
class QMenu;
class QAction;
class QWidget;
class TStringList;
class TButton;

// A flow-layout cell: a 128-px caption label, its gaps and a 128-px input.
inline constexpr int FlowCellWidth = 268;
inline constexpr int FlowCellHeight = 28;

// One entry of a layout list; a null control ends nothing, it is only skipped.
struct TControlAlignRecord {
    QWidget *Control = nullptr;
    TAlign Align = TAlign::None;
};
using TControlAlignRecordArray = std::vector<TControlAlignRecord>;

// Gives the control the height; a client-aligned control grows or shrinks its form by the
// difference instead, so the control keeps filling what the form leaves it.
void AdjustControlHeight(QWidget *form, QWidget *control, int height);
// Places the panel's visible children in creation order into rows of 268 x 28 cells: each
// keeps its offset inside its cell (horizontally) and an offset of at most 14 px from its
// row line; the panel's height then fits the bottom-most control + 4.
void FlowLayoutControls(QWidget *panel);
// The panel's visible children side by side from x = 0, in child order.
void PackControlsLeft(QWidget *panel);
// Check boxes of the panel in rows of 128-px columns after its left-aligned children; the
// panel is shown only when it holds a check box.
void LayoutCheckBoxes(QWidget *panel);
// Bounding box of every child control, visible or not; all 0 without children.
void GetControlsBounds(QWidget *panel, int &left, int &top, int &width, int &height);
// Places the controls in order inside the first control's parent: top, bottom, left and
// right entries take their edge of the area still free; a client entry fills what is left
// once every other entry is placed; an entry without alignment stays as it is, moved to
// the free area's corner.
void ApplyControlAlignments(const TControlAlignRecordArray &entries);
// The form centred on the mouse, kept inside the screen's work area.
void PositionFormAtCursor(QWidget *form);

// An item at the end of the menu, owned with the menu.
QAction *AddPopupMenuItem(QMenu *menu, const QString &caption, int imageIndex, const TNotifyEvent &onClick);
// An item repeating the button: caption, picture, click handler, tag and hint.
QAction *AddPopupMenuItemForButton(QMenu *menu, TButton *button);
// Every button of the list (its objects) gets the owner (such as a grid column) in its tag.
template <class T> void SetPopupOwnerTag(T *owner, const TStringList *buttons);
// The buttons tagged with the owner, shown as the shared pop-up button list.
template <class T> void ShowColumnPopup(T *owner, const TStringList *buttons, QWidget *form);

// Trims the edit's text in place; true when it is not empty. An empty one, when asked,
// gets the hint "【hint】不能为空。" and the focus.
bool CheckRequiredEdit(QLineEdit *edit, bool showMessage);

// Does nothing: a callback for steps that need none.
void EmptyProcedure();

// ---- template bodies
void ShowPopupButtonListOf(const TStringList *buttons);
QList<QObject *> PopupButtonObjects(const TStringList *buttons);

template <class T> void SetPopupOwnerTag(T *owner, const TStringList *buttons)
{
    for (QObject *b : PopupButtonObjects(buttons))
        SetTagObject(b, owner);
}

template <class T> void ShowColumnPopup(T *owner, const TStringList *buttons, QWidget *form)
{
    Q_UNUSED(form);
    SetPopupOwnerTag(owner, buttons);
    ShowPopupButtonListOf(buttons);
}
