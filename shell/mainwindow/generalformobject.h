#pragma once
// The preparation every dialog built in code shares, and the form handlers that belong to
// no form of their own (TGeneralFormObject).
#include <QString>

class QObject;
class QWidget;
class TAppContext;

// Translation of the form, key preview through the shared key handler, centred on the
// main window, the shared images on its buttons. True.
bool InitGeneralForm(QWidget *form);
// Centres the form as InitGeneralForm does; for forms that get their size later (their
// controls made at show time), once that size is known.
void CentreGeneralForm(QWidget *form);
// Floating bars and pop-ups: no frame, white, key preview, 800 wide. True.
bool InitTransparentForm(QWidget *form);
// The main window when it exists ("frmMain"), else null.
QWidget *FindMainForm();

// A module form that closes itself gives up its tab: its help keyword is emptied and the
// main window closes the tab of that name.
void CloseFormMainTab(TAppContext &context, QWidget *control);

class TGeneralFormObject {
public:
    // Closes the form (window or embedded screen) that owns the clicked control.
    static void ClickToCloseForm(QObject *sender);
    // Opens the module whose number is the sender's tag, with the sender's help keyword
    // as key value.
    static void ClickToOpenModuleFormByTag(TAppContext &context, QObject *sender);
};
