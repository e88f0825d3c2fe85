/*
 * Arranges the child widgets of panels that are built at run time, and builds pop-up menu entries.
 * Most layout routines start from childWidgets, which gives the panel's direct QWidget children
 * that are not windows. The flow layout reorders those children by their owner's component list.
 * Several routines skip any child whose own hidden flag is set. Layouts work only by moving and
 * resizing children, and FlowLayoutControls ends by refitting the panel's height through
 * AdjustControlHeight. Menu items made from buttons go through AddPopupMenuItem and reach the
 * button through a guarded pointer.
 */
#include "shell/layout/layouthelpers.h"

#include "foundation/widgets/baseimage.h"
#include "foundation/widgets/controlhelpers.h"
#include "foundation/widgets/messageroutines.h"
#include "platform/stringlist.h"
#include "platform/widgets/button.h"
#include "platform/widgets/ownerlist.h"
#include "shell/dialogs/dialogchecks.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QCursor>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>

#include <algorithm>

namespace {

// Only direct children count: grandchildren and children that are top-level windows are left out.
// A null panel gives an empty list, so callers that skip their own null check simply do nothing.
QList<QWidget *> childWidgets(const QWidget *panel)
{
    QList<QWidget *> result;
    if (!panel)
        return result;
    for (QObject *o : panel->children())
        if (auto *w = qobject_cast<QWidget *>(o); w && !w->isWindow())
            result << w;
    return result;
}

// Creation order: the place in the owner's component list; controls without an owner
// follow in child order.
QList<QWidget *> inCreationOrder(const QWidget *panel)
{
    QList<QWidget *> widgets = childWidgets(panel);
    std::vector<std::pair<qint64, QWidget *>> keyed;
    keyed.reserve(size_t(widgets.size()));
    for (int i = 0; i < widgets.size(); ++i) {
        QWidget *w = widgets[i];
        // A control with no owner, or one missing from its owner's list, gets a key above any int
        // index (2^40 plus its child position). Such controls sort after owned ones and keep child
        // order among themselves; an unowned third child gets 2^40 + 2.
        qint64 key = (qint64(1) << 40) + i;
        if (QObject *owner = ComponentOwner(w)) {
            const int index = int(OwnedComponents(owner).indexOf(w));
            if (index >= 0)
                key = index;
        }
        keyed.emplace_back(key, w);
    }
    // A stable sort keeps child order for equal keys, which happens when controls of different
    // owners share a component index.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QList<QWidget *> result;
    for (const auto &k : keyed)
        result << k.second;
    return result;
}

// Shown by its own flag: a panel that is not on screen yet still lays out what it will show.
bool visibleFlag(const QWidget *w)
{
    return !w->isHidden();
}

} // namespace

void AdjustControlHeight(QWidget *form, QWidget *control, int height)
{
    // Returns at once when the height already matches, so repeated calls do not keep resizing the
    // form.
    if (!control || control->height() == height)
        return;
    // For a client-aligned control, the form changes by the difference: a 100-px control asked for
    // 160 turns a 400-px form into 460. With a null form, the control itself is resized.
    if (ControlAlign(control) == TAlign::Client && form) {
        form->resize(form->width(), form->height() + height - control->height());
        return;
    }
    control->resize(control->width(), height);
}

void FlowLayoutControls(QWidget *panel)
{
    if (!panel)
        return;
    // Usable width is the panel width rounded down to whole cells, but at least one cell. A 600-px
    // panel gives 536, and a 200-px panel gives 268.
    int usable = panel->width() / FlowCellWidth * FlowCellWidth;
    if (usable == 0)
        usable = FlowCellWidth;
    int rowTop = 0, right = 0, bottom = 0;
    for (QWidget *w : inCreationOrder(panel)) {
        if (!visibleFlag(w))
            continue;
        // The control keeps its horizontal offset inside its cell; x = 290 gives offset 22.
        const int offset = w->x() % FlowCellWidth;
        if (right + w->width() > usable) {
            right = 0;
            rowTop += FlowCellHeight;
        }
        // The column is the right edge so far, rounded down to a cell boundary, plus the kept
        // offset. With right = 300 and offset 22, the control goes to 268 + 22 = 290.
        const int left = offset + right / FlowCellWidth * FlowCellWidth;
        // The vertical offset from the row line is folded into -13..14. For example, y = 50 gives
        // 22, which becomes -6, so the control sits 6 px above its row line.
        int r = w->y() % FlowCellHeight;
        if (r > FlowCellHeight / 2)
            r -= FlowCellHeight;
        w->move(left, rowTop + r);
        right = std::max(right, left + w->width());
        // Uses the geometry after the move, so bottom tracks the lowest placed control.
        bottom = std::max(bottom, w->y() + w->height());
    }
    // Passing the panel's parent as the form means a client-aligned panel grows its parent
    // instead; the extra 4 px is a margin below the lowest control.
    AdjustControlHeight(panel->parentWidget(), panel, bottom + 4);
}

void PackControlsLeft(QWidget *panel)
{
    // Only x changes and each control keeps its y. Hidden children take no room. A null panel
    // yields no children, so nothing moves.
    int x = 0;
    for (QWidget *w : childWidgets(panel)) {
        if (!visibleFlag(w))
            continue;
        w->move(x, w->y());
        x += w->width();
    }
}

void LayoutCheckBoxes(QWidget *panel)
{
    if (!panel)
        return;
    const QList<QWidget *> children = childWidgets(panel);
    // Check boxes start 8 px to the right of the combined width of the left-aligned children; one
    // 100-px left-aligned label gives a start of 108.
    int start = 8;
    for (QWidget *w : children)
        if (ControlAlign(w) == TAlign::Left)
            start += w->width();
    int x = start, row = 0;
    bool any = false;
    for (QWidget *w : children) {
        if (!qobject_cast<QCheckBox *>(w))
            continue;
        // Each box takes a 128-px column. A box that would end past the panel width wraps to start
        // 24 px lower. Boxes are not filtered by visibility.
        if (x + 128 > panel->width()) {
            x = start;
            row += 24;
        }
        w->move(x, row + 4);
        x += 128;
        any = true;
    }
    panel->setVisible(any);
}

void GetControlsBounds(QWidget *panel, int &left, int &top, int &width, int &height)
{
    left = top = width = height = 0;
    QRect box;
    for (QWidget *w : childWidgets(panel))
        box = box.isNull() ? w->geometry() : box.united(w->geometry());
    if (box.isNull())
        return;
    left = box.left();
    top = box.top();
    width = box.width();
    height = box.height();
}

void ApplyControlAlignments(const TControlAlignRecordArray &entries)
{
    // The first entry's parent gives the area for all entries. An empty list, or a first entry
    // without a control or parent, does nothing.
    if (entries.empty() || !entries.front().Control || !entries.front().Control->parentWidget())
        return;
    const QWidget *parent = entries.front().Control->parentWidget();
    // These values track the free area's edges and size, and each edge-aligned entry shrinks it.
    // In an 800x600 parent, a 40-px top bar and then a 200-px left panel leave a free area at
    // (200, 40) of 600x560.
    int left = 0, top = 0, right = parent->width(), bottom = parent->height();
    int freeWidth = parent->width(), freeHeight = parent->height();
    std::vector<QWidget *> clients;
    for (size_t i = 0; i < entries.size(); ++i) {
        QWidget *c = entries[i].Control;
        if (!c || !visibleFlag(c))
            continue;
        switch (entries[i].Align) {
        case TAlign::Top:
            c->setGeometry(left, top, freeWidth, c->height());
            top += c->height();
            freeHeight -= c->height();
            break;
        case TAlign::Bottom:
            bottom -= c->height();
            c->setGeometry(left, bottom, freeWidth, c->height());
            freeHeight -= c->height();
            break;
        case TAlign::Left:
            c->setGeometry(left, top, c->width(), freeHeight);
            left += c->width();
            freeWidth -= c->width();
            break;
        case TAlign::Right:
            right -= c->width();
            c->setGeometry(right, top, c->width(), freeHeight);
            freeWidth -= c->width();
            break;
        case TAlign::Client:
            // A last client entry already sees the final free area. An earlier one is deferred so
            // that the edge entries after it take their parts first, and every deferred client
            // then gets the same final area.
            if (i + 1 == entries.size())
                c->setGeometry(left, top, freeWidth, freeHeight);
            else
                clients.push_back(c);
            break;
        case TAlign::None:
            c->move(left, top);
            break;
        }
    }
    for (QWidget *c : clients)
        c->setGeometry(left, top, freeWidth, freeHeight);
}

void PositionFormAtCursor(QWidget *form)
{
    if (!form)
        return;
    const QPoint p = QCursor::pos();
    PlaceFormCentredAt(form, p.x(), p.y());
}

QAction *AddPopupMenuItem(QMenu *menu, const QString &caption, int imageIndex, const TNotifyEvent &onClick)
{
    if (!menu)
        return nullptr;
    auto *item = new QAction(caption, menu);
    // A negative index means no picture, but the index is still stored in the imageIndex property
    // (for example -1).
    if (imageIndex >= 0)
        item->setIcon(QIcon(GetBaseImage(imageIndex)));
    item->setProperty("imageIndex", imageIndex);
    // The handler receives the action as its sender. Because the action is the connection's
    // context, the connection ends when the action is destroyed.
    if (onClick)
        QObject::connect(item, &QAction::triggered, item, [item, onClick] { onClick(item); });
    menu->addAction(item);
    return item;
}

QAction *AddPopupMenuItemForButton(QMenu *menu, TButton *button)
{
    if (!menu || !button)
        return nullptr;
    // The item runs the button's handler as the button would, so the handler still finds
    // its data through the sender it expects.
    const TNotifyEvent handler = OnClick(button);
    // The QPointer turns null when the button is destroyed, so a later click does nothing.
    QPointer<TButton> source(button);
    QAction *item = AddPopupMenuItem(menu, button->text(), button->imageIndex(),
                                     handler ? TNotifyEvent([source, handler](QObject *) {
                                         if (source)
                                             handler(source);
                                     })
                                             : TNotifyEvent());
    // Tag and hint are copied once; later changes to the button do not reach the item.
    item->setProperty(ControlProps::Tag, button->property(ControlProps::Tag));
    SetHint(item, Hint(button));
    item->setToolTip(Hint(button));
    return item;
}

QList<QObject *> PopupButtonObjects(const TStringList *buttons)
{
    QList<QObject *> result;
    if (!buttons)
        return result;
    for (int i = 0; i < buttons->Count(); ++i) {
        // Each object is taken as a TButton first, otherwise as any QAbstractButton. Entries
        // yielding neither are left out.
        QObject *b = buttons->ObjectAs<TButton>(i);
        if (!b)
            b = buttons->ObjectAs<QAbstractButton>(i);
        if (b)
            result << b;
    }
    return result;
}

void ShowPopupButtonListOf(const TStringList *buttons)
{
    // An out-of-line call that the template bodies in the header use.
    ShowPopupButtonList(buttons);
}

bool CheckRequiredEdit(QLineEdit *edit, bool showMessage)
{
    if (!edit)
        return false;
    // With a message, the single-argument check from the dialog checks decides. Without one, the
    // text is trimmed in place, so "  " becomes empty and gives false.
    if (showMessage)
        return CheckRequiredEdit(edit);
    edit->setText(edit->text().trimmed());
    return !edit->text().isEmpty();
}

void EmptyProcedure() {}
