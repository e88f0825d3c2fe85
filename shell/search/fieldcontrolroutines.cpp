/*
 * Helpers for the field controls on a module form. A control is found by a name built from the
 * field and an optional prefix, among the components the form owns. Focus, enabling and visibility
 * all work from that lookup. A visibility change also applies to the field's caption labels, and
 * the panel routines lay the panel out again once after any change. The search routines fill
 * controls from the recent log and a date range.
 */
#include "shell/search/fieldcontrolroutines.h"

#include "foundation/recentlog.h"
#include "foundation/widgets/controlhelpers.h"
#include "foundation/widgets/datetimecontrol.h"
#include "metadata/core/modulefieldregistry.h"
#include "platform/widgets/controlprops.h"
#include "platform/widgets/ownerlist.h"
#include "shell/fieldcontrols/fieldcontrolnames.h"
#include "shell/layout/layouthelpers.h"

#include <QLineEdit>
#include <QWidget>

namespace {

QWidget *findWidget(const QObject *form, const QString &name)
{
    // Null both when no component has the name and when the component is not a widget.
    return qobject_cast<QWidget *>(FindOwnedComponent(form, name));
}

// Visible by its own flag, whatever its parents show.
bool ownVisible(const QWidget *control)
{
    // isVisible would be false under any hidden parent, which would make the no-change test fail
    // while the panel itself is hidden.
    return !control->isHidden();
}

} // namespace

QWidget *FindModuleFieldControl(const QObject *form, const TModuleFieldClass &field)
{
    // An empty prefix selects the plain control name.
    return FindModuleFieldControlEx(form, field, QString());
}

bool TryFindModuleFieldControl(const QObject *form, const TModuleFieldClass &field, QWidget *&control)
{
    control = FindModuleFieldControl(form, field);
    return control != nullptr;
}

QWidget *FindModuleFieldControlEx(const QObject *form, const TModuleFieldClass &field, const QString &prefix)
{
    return findWidget(form, GetModuleFieldControlName(field, prefix));
}

bool FocusModuleFieldEdit(const QObject *form, const TModuleFieldClass &field)
{
    // The cast accepts only QLineEdit and its subclasses; other control types give false.
    auto *edit = qobject_cast<QLineEdit *>(FindModuleFieldControl(form, field));
    // isVisible is false while any parent is hidden, so a control on a hidden page is not focused.
    if (!edit || !edit->isVisible() || !edit->isEnabled())
        return false;
    edit->setFocus(Qt::OtherFocusReason);
    return true;
}

bool GetControlModuleField(const QObject *control, TModuleFieldClass *&field)
{
    TModuleFieldClass *found = HelpContextObject<TModuleFieldClass>(control);
    if (!found)
        return false;
    // On failure the out parameter keeps whatever it held before.
    field = found;
    return true;
}

void SetModuleFieldControlEnabled(const QObject *form, const TModuleFieldClass &field, bool enabled)
{
    if (QWidget *control = FindModuleFieldControl(form, field))
        control->setEnabled(enabled);
}

bool SetFieldControlVisible(const TModuleFieldClass &field, QWidget *control, bool visible)
{
    // Returning early leaves the labels untouched, so the labels follow the control only when the
    // control itself changes.
    if (!control || ownVisible(control) == visible)
        return false;
    control->setVisible(visible);
    // The labels are looked up among the control owner's components, not a form passed in.
    const QObject *owner = ComponentOwner(control);
    for (const QString &name :
         {GetModuleFieldCaptionName(field, QString()), GetModuleFieldSecondCaptionName(field, QString())})
        if (QWidget *w = findWidget(owner, name))
            w->setVisible(visible);
    return true;
}

bool HideEmptyInputControls(QWidget *panel, bool hideEmptyReadOnly)
{
    if (!panel)
        return false;
    bool changed = false;
    // Only direct children are checked; controls inside nested containers are not reached.
    for (QWidget *control : panel->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        TModuleFieldClass *field = nullptr;
        if (!GetControlModuleField(control, field))
            continue;
        // With the switch on, a read-only field's input control shows exactly when it holds a
        // value, and a control whose value cannot be told is left alone; every other control is
        // shown.
        if (hideEmptyReadOnly && field->ReadOnlyFlag) {
            bool isInput = false;
            const bool hasValue = ControlHasValue(control, isInput);
            if (isInput && SetFieldControlVisible(*field, control, hasValue))
                changed = true;
        } else if (SetFieldControlVisible(*field, control, true)) {
            changed = true;
        }
    }
    // The panel is laid out only once, after all changes.
    if (changed)
        FlowLayoutControls(panel);
    return changed;
}

bool ShowFilledInputControls(QWidget *panel)
{
    if (!panel)
        return false;
    bool changed = false;
    for (QWidget *control : panel->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        TModuleFieldClass *field = nullptr;
        if (!GetControlModuleField(control, field))
            continue;
        bool isInput = false;
        const bool hasValue = ControlHasValue(control, isInput);
        if (isInput && SetFieldControlVisible(*field, control, hasValue))
            changed = true;
    }
    if (changed)
        FlowLayoutControls(panel);
    return changed;
}

void SetReportSearchDefaults(const TModuleFieldRegistry &fields, const QObject *form, int moduleNo, int tableNo,
                             bool fireChange)
{
    for (TModuleFieldClass *field : fields.TableFields(moduleNo, tableNo)) {
        // Fields without a control type have no control to fill.
        if (field->ControlTypeCode.isEmpty())
            continue;
        QWidget *control = FindModuleFieldControl(form, *field);
        if (!control)
            continue;
        const QString value = ReadFieldRecentValue(*field);
        // An empty recent value never overwrites what the control shows.
        if (!value.isEmpty())
            SetControlValue(control, value, fireChange);
    }
}

bool SetOrderDateSearchRange(const TModuleFieldRegistry &fields, const QObject *form, int moduleNo, int tableNo,
                             int rangeIndex, const QString &prefix)
{
    bool result = false;
    for (TModuleFieldClass *field : fields.TableFields(moduleNo, tableNo)) {
        // All four conditions must hold, so only a searched OrderDate DateBox with a Between
        // operator qualifies.
        if (!field->SearchFlag || field->ControlTypeCode != QLatin1String("DateBox") ||
            field->OperatorTypeCode != QLatin1String("Between") || field->FieldName != QLatin1String("OrderDate"))
            continue;
        // The range is written into its "to" control and from there into the "from" one.
        QWidget *to = findWidget(form, GetModuleFieldSecondControlName(*field, prefix));
        if (to)
            result = ApplyDatetimeRange(to, rangeIndex);
    }
    return result;
}
