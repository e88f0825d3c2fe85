#pragma once
// What the module-field controls reach in the screens above them: the base form of module
// screens and its order variant, the base-data selection, the search-condition routines
// and the caption editor. Each is read when the control's event runs, so the screens may
// install theirs at any time; an empty entry does nothing (a predicate answers false).
#include "platform/widgets/controlevents.h"

#include <QColor>
#include <QPoint>
#include <QString>
#include <functional>

class QWidget;
struct TModuleFieldClass;

struct TModuleFieldControlSeams {
    // The form is a module screen on the base form / an order screen.
    std::function<bool(const QWidget *form)> IsBaseForm;
    std::function<bool(const QWidget *form)> IsOrderForm;

    // Button of the parent-order-number edit of an order header: picks an unfinished
    // parent order.
    TNotifyEvent ProcFieldRefToParentOrderNo;
    // Caption label of that edit: opens the parent order.
    TNotifyEvent ClickToOpenOrderForm;
    // Button of a pop-up edit whose field sums from another module (base form).
    TNotifyEvent EditSumFromModule;
    // Button of any other data-aware pop-up edit on the base form: picks a reference.
    TNotifyEvent SelectDataForEdit;
    // Refresh button of a search combo whose list comes from business base data.
    TNotifyEvent ComboBoxRefresh;
    // Button of a plain pop-up search edit: picks one record of the referenced module,
    // its key into the edit's tag and its name into the text.
    TNotifyEvent ButtonEditSelectData;
    // Click on the link caption of a reference field: opens the referenced module.
    TNotifyEvent ClickToOpenRefModule;
    // The command a push button of a "Button" field runs on its screen: the screen's command
    // named by the field; none when the screen has no such command (the button then stays
    // disabled, so that no shown button does nothing).
    std::function<TNotifyEvent(QWidget *form, const TModuleFieldClass &field)> FieldCommand;
    // Context pop-up of a caption label in edit mode: renames the field for the account set.
    std::function<void(QObject *label, const QPoint &position, bool &handled)> PopupToEditUserModuleField;

    // The colour dialog; true with the chosen colour. Default: the Qt colour dialog.
    std::function<bool(QColor &colour)> SelectColor;
    // The open-file dialog for a picture of the given comma list of types; empty when
    // cancelled. Default: the open-file dialog of the spreadsheet tools.
    std::function<QString(const QString &fileTypes)> SelectPictureFile;
};

TModuleFieldControlSeams &ModuleFieldControlSeams();

// The seam's handler as a control handler that looks the seam up when it runs.
TNotifyEvent SeamHandler(TNotifyEvent TModuleFieldControlSeams::*member);
