#pragma once
// Handlers of run-time field controls that belong to no form, and the routines that place
// a module window under a control and show a key in an open module screen. A handler
// finds its data through the sender: the field or module in its help context, the screen
// that owns it.
#include <QString>

class QObject;
class QWidget;
class TModuleMetadata;
struct TModuleClass;

class TModuleFormControlClass {
public:
    // Link caption label of a reference field: opens the referenced module on the key the
    // field's control holds, and points the module's list at it.
    static void ClickToOpenRefModule(QObject *sender);
    // Shows the module-path bar of the sender's screen module under the mouse.
    static void ShowModulePath(QObject *sender);
    // ShowFloatModuleFormNear(sender, false).
    static void ShowFloatModuleForm(QObject *sender);
};

// Opens the module in the control's help context and places its window under the control,
// centred on it and kept on the screen; a navigation map starts (fade) or stops fading.
void ShowFloatModuleFormNear(QWidget *control, bool fade);

// The list filter that shows one record of a module with a key of several fields: for each
// key field, the primary key of the module it refers to + "=" + the next key value, joined
// with " and ". Key fields whose module has a key of several fields itself are skipped;
// the walk ends at the first key field without a referring field or module. A value that
// is no whole number is written as a quoted literal.
QString BuildMultiKeyListFilter(const TModuleMetadata &md, const TModuleClass &module, const QString &keyValues);

// Shows the record with that key in an open screen of the module: a base-data list is
// filtered to it (key of several fields) or moved to it, an order screen loads the order
// unless one is being edited, any other base-form screen keeps the key. False for forms
// that are no module screen of these kinds.
bool OpenRecordInForm(const TModuleMetadata &md, QWidget *form, const TModuleClass &module,
                      const QString &keyValues);
