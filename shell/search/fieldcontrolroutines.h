#pragma once
// Routines on the field controls of a module screen once they exist. A field's control is
// found by its name (the one naming rule of fieldcontrolnames.h) among the components its
// form owns. Every such control carries its field in its help context.
#include <QString>

class QObject;
class QWidget;
class TModuleFieldRegistry;
struct TModuleFieldClass;

QWidget *FindModuleFieldControl(const QObject *form, const TModuleFieldClass &field);
bool TryFindModuleFieldControl(const QObject *form, const TModuleFieldClass &field, QWidget *&control);
QWidget *FindModuleFieldControlEx(const QObject *form, const TModuleFieldClass &field, const QString &prefix);

// True when the field's control exists, is an edit of any kind, is visible and enabled,
// and was given the focus.
bool FocusModuleFieldEdit(const QObject *form, const TModuleFieldClass &field);
// True when the control's help context holds a module field.
bool GetControlModuleField(const QObject *control, TModuleFieldClass *&field);
// Nothing when the field has no control on the form.
void SetModuleFieldControlEnabled(const QObject *form, const TModuleFieldClass &field, bool enabled);

// Gives the control and the field's caption and "~" labels the visibility; false (nothing
// done) when the control already has it.
bool SetFieldControlVisible(const TModuleFieldClass &field, QWidget *control, bool visible);
// Every field control of the panel is shown, except, with the switch on, the controls of
// read-only fields that hold no value (controls whose value cannot be told stay as they
// are). The panel is laid out again when anything changed; true then.
bool HideEmptyInputControls(QWidget *panel, bool hideEmptyReadOnly);
// Every field control of the panel whose value can be told is shown when it holds one and
// hidden otherwise; layout again when anything changed.
bool ShowFilledInputControls(QWidget *panel);

// Every field of the table with a control type and a control on the form gets the value
// last used in it, when there is one (its change handler runs only when asked).
void SetReportSearchDefaults(const TModuleFieldRegistry &fields, const QObject *form, int moduleNo, int tableNo,
                             bool fireChange);
// The OrderDate range of the search panel (a searched "DateBox" field with operator
// "Between") gets the named date range of that index; the result of the last fill, false
// when there was none.
bool SetOrderDateSearchRange(const TModuleFieldRegistry &fields, const QObject *form, int moduleNo, int tableNo,
                             int rangeIndex, const QString &prefix = QString());
