#pragma once
// The small event holders of module-field controls (handlers that belong to no form and
// find their data through the sender), the search-operator pop-up of text search fields,
// the colour and picture fields, and the group-by check-box row of report screens.
#include "platform/widgets/color.h"
#include "platform/widgets/controlevents.h"

#include <QPoint>
#include <QString>

class QColor;
class QMenu;
class QWidget;
class TAppContext;
class TButton;
class TField;
struct TModuleFieldClass;

class TModuleFormControlEvent {
public:
    // A link caption shows its background while the pointer is over it.
    static void CaptionControlOnMouseEnter(QObject *sender);
    static void CaptionControlOnMouseLeave(QObject *sender);
    // A data-aware picture whose field names file types: loads a chosen picture file of one
    // of those types into the field.
    static void DBImageOnClick(QObject *sender);
};

class TModuleFormSearchClass {
public:
    // Item of the search-operator pop-up: the operator's caption becomes the field
    // control's placeholder, the item alone is checked, and a control holding text runs its
    // change handler.
    static void SetOperatorType(QObject *sender);
};

class TColorControlClass {
public:
    // Button of a colour field: the chosen colour goes into the field as an integer and
    // paints the control; nothing for a read-only field.
    static void DBButtonEditSelectColor(QObject *sender);
};

// The colour dialog (replaceable, see fieldcontrolseams.h); true with the colour.
bool SelectColor(QColor &colour);
// False for a null field; otherwise its integer value as the colour.
bool TryGetColorFromField(const TField &field, TColor &colour);

// The caption of an operator type from the system module "frmOperatorType"; the type's
// code when the cache does not have it.
QString GetOperatorTypeCaption(TAppContext &context, int operatorTypeNo);
// The pop-up of "=", "ABC****", "**ABC**" and "<>" items for the field's control found
// with the prefix; the field's own operator checked. Null when the form has no such control.
QMenu *AttachSearchOperatorMenu(TAppContext &context, QWidget *form, TModuleFieldClass *field,
                                const QString &prefix);
// The operator code checked in the control's search-operator pop-up; empty for a control
// without one. The search condition uses it in place of the field's own operator, so that
// the user's choice changes what is searched and not only the placeholder.
QString ChosenSearchOperator(const QWidget *control);

// The "汇总" button at the panel's left and a check box per group-by field of the table in
// rows of 128-px columns; the panel is shown only when a box was made. The button.
TButton *CreateReportGroupByCheckBoxes(TAppContext &context, QWidget *reportForm, QWidget *panel, int moduleNo,
                                       const TNotifyEvent &onClick, int tableNo);

// ---- event wiring Qt widgets lack as handler properties
void SetOnDblClick(QWidget *control, TNotifyEvent handler);
TNotifyEvent OnDblClick(const QWidget *control);
void SetOnMouseEnterLeave(QWidget *control, TNotifyEvent enter, TNotifyEvent leave);
// A right click on the control runs the handler with the global position.
void SetOnContextPopup(QWidget *control, std::function<void(QObject *sender, const QPoint &position)> handler);
// The pop-up menu shown on a right click, or null.
void SetControlPopupMenu(QWidget *control, QMenu *menu);
QMenu *ControlPopupMenu(const QWidget *control);
