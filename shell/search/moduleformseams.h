#pragma once
// What the search and control routines need of layers that sit beside or above them: the
// base form and its list and order screens, and the module-path bar. Each is a plain function the program installs at start-up; an empty one
// does the harmless thing named beside it, so tests set only what they exercise.
#include <QString>
#include <functional>

class QObject;
class QWidget;
class TAppContext;
class TClientDataSet;
struct TModuleClass;

// What kind of module screen a form is, as far as opening a record in it goes.
enum class TModuleScreenKind { None, BaseDataList, Order, Base };

struct TModuleFormSeams {
    // The application context a control works in. Empty: the one of the module screen that
    // owns or holds the control (nullptr outside module screens).
    std::function<TAppContext *(const QObject *control)> AppContextOf;
    // The kind of a module screen. Empty: None.
    std::function<TModuleScreenKind(QWidget *form)> ScreenKindOf;
    // The module of a base-form screen. Empty: nullptr.
    std::function<TModuleClass *(QWidget *form)> ModuleOf;
    // The record list of a base-data list screen. Empty: nullptr.
    std::function<TClientDataSet *(QWidget *form)> BaseDataListOf;
    // An order screen: whether an order is being edited (the screen then shows its hint).
    // Empty: false.
    std::function<bool(QWidget *form)> ShowHintIfOrderInEditing;
    // An order screen: switch to the order page and load the order with that number.
    // Empty: nothing.
    std::function<void(QWidget *form, const QString &orderNo)> SwitchPageAndOpenOrderNo;
    // Any other base-form screen: keep the key text for the screen's own use. Empty: nothing.
    std::function<void(QWidget *form, const QString &keyText)> SetBasePrivateKeyFieldValue;
    // Shows the module-path bar of the module under the mouse. Empty: nothing.
    std::function<void(TAppContext &context, const TModuleClass &module, QWidget *control)> ShowModulePathBar;
};

// The program's seams, made on first use.
TModuleFormSeams &ModuleFormSeams();

// The seams applied, with their defaults.
TAppContext *AppContextOfControl(const QObject *control);
TModuleScreenKind ModuleScreenKindOf(QWidget *form);
