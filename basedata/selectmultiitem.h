#pragma once
// The two-list chooser: on the left the rows that may be chosen ("数据源"), on the right the
// rows chosen ("已选择的"), buttons between them to move rows across and to reorder the
// chosen ones. It works directly on the caller's two record sets; whatever they hold when it
// closes is the result (a cancel leaves the rows as moved).
#include <QList>
#include <functional>
#include <QString>

class QMenu;
class QObject;
class QWidget;
class TButton;
class TClientDataSet;
class TModuleMetadata;
struct TModuleFieldClass;

// An extra button of the dialog, copied from this template (caption, width, handler, help
// keyword, image index).
struct TSelectMultiItemButton {
    QString caption;
    int width = 80;
    int imageIndex = -1;
    QString helpKeyword;
    std::function<void()> onClick;
};

// Builds the chooser on a panel of a host form and removes from the source every row the
// selected set already holds (matched on string and integer fields). Returns true. The
// metadata gives the source grid's read-only copies of the descriptors their captions; the
// caller keeps the listed descriptors alive as long as the selected grid exists.
bool CreateSelectMultiItemPanel(const TModuleMetadata &metadata, QWidget *ownerForm, QWidget *panel,
                                TClientDataSet &source, TClientDataSet &selected, bool showAddAllDeleteAll,
                                bool showMoveButtons, const QList<TModuleFieldClass *> &fieldList,
                                QMenu *sourcePopup);

// The chooser in a modal dialog with OK, Cancel and the extra buttons; true when confirmed.
// With checkRequired, OK keeps the dialog open while a chosen row lacks a required value
// (the metadata's required fields of the first descriptor's module table).
bool ShowSelectMultiItemForm(const TModuleMetadata &metadata, const QString &caption, TClientDataSet &source,
                             TClientDataSet &selected, const QList<TModuleFieldClass *> &fieldList,
                             bool checkRequired, const QList<TSelectMultiItemButton> &extraButtons,
                             QMenu *sourcePopup);

// The dialog's client width: twice the column widths of the visible listed fields, plus the
// button column and the margins (192).
int SelectMultiItemFormClientWidth(const QList<TModuleFieldClass *> &fieldList);

// Deletes from the source every row the selected set holds, matched on the source's string
// and integer fields (letter case ignored); walks the source from its last row to its first.
void RemoveAlreadySelected(TClientDataSet &source, TClientDataSet &selected);

// The geometry of the button column: n buttons in an area of the given height; the slot
// each button has, the button height, the gap and the first button's top (area starting
// at 64).
struct TSelectMultiItemButtonLayout {
    int slot = 0;
    int height = 48;
    int gap = 0;
    int firstTop = 64;
};
TSelectMultiItemButtonLayout SelectMultiItemButtonLayout(int areaHeight, int buttonCount);

// The handlers (sender: the button, or the source grid for a double click).
struct TSelectMultiItemObject {
    static void ButtonAddAllClick(QObject *sender);
    static void ButtonAddClick(QObject *sender);
    static void ButtonDeleteAllClick(QObject *sender);
    static void ButtonDeleteClick(QObject *sender);
    static void ButtonMoveUpClick(QObject *sender);
    static void ButtonMoveDownClick(QObject *sender);
    static void ButtonOKClick(QObject *sender);
};
