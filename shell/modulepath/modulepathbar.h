#pragma once
// The module path of a module (the navigation-map modules on the way to it, a comma list of
// module numbers) shown two ways: as path buttons on a screen's top bar, and as one floating
// borderless bar that pops up under the pointer for the screen pointed at. The floating bar
// is made once after the log-in and reused; it hides itself whenever another window becomes
// the active one. Each path button opens its module through the shared floating opening
// (a window of its own goes under the button and a map stops fading); on the floating bar
// merely pointing at a button does so.
#include <QString>

class QObject;
class QWidget;
class TAppContext;
struct TModuleClass;

// Figures of the floating bar.
inline constexpr int ModulePathBarButtonWidth = 120;
inline constexpr int ModulePathBarButtonHeight = 36;
inline constexpr int ModulePathBarButtonImage = 8;
inline constexpr int ModulePathBarArrowSize = 36;
inline constexpr int ModulePathBarClientHeight = 38;
// Figures of the path buttons on a screen's bar.
inline constexpr int ModulePathScreenButtonWidth = 112;
inline constexpr int ModulePathScreenArrowSize = 32;
// The arrow between two path entries.
inline constexpr int ModulePathArrowImage = 92;

// The floating bar (null before CreateModulePathForm and after FreeModulePathForm).
QWidget *ModulePathForm();
// The most entries of any module's path, computed when the bar is built: the number of
// buttons the bar carries.
int MaxModulePathLength();

// Makes the floating bar (a borderless white window, not shown) with its buttons. A bar
// made before is freed first. The bar lives until FreeModulePathForm, the end of the main
// window (its parent) or the end of the application; its handlers use the context, which
// must outlive it.
void CreateModulePathForm(TAppContext &context);
void FreeModulePathForm();
// Counts MaxModulePathLength over the module registry and lays out, left to right at top 0,
// "Button_0", then per further entry i an arrow "image_" + i and a button "Button_" + i;
// the form's client area then fits them, 38 high.
void BuildModulePathFormButtons(TAppContext &context, QWidget *form);

// Shows the bar for the module under the pointer: one button per entry of its path, the
// bar centred on the pointer and kept on the screen, the pointer moved onto the last
// button where the display allows it. The control is the one pointed at.
void ShowModulePathBar(TAppContext &context, const TModuleClass &module, QWidget *control);

// Appends the path buttons of the module to a screen's bar, 112 wide and `height` high at
// `top`, from `left` on (which grows by each control placed), with a 32-pixel arrow between
// two buttons. Numbers that name no module are skipped without an arrow. Answers the
// number of buttons made.
int CreateModulePathButtons(TAppContext &context, const TModuleClass &module, QWidget *ownerScreen,
                            QWidget *parentBar, int height, int &top, int &left);

// Handlers of the bar's buttons (a holder class without state).
class TModulePathClass {
public:
    // Pointing at a bar button opens its module below it; the bar's hiding on deactivation
    // is suspended meanwhile (and restored also when opening fails) so the bar stays up.
    static void ModulePath_OnMouseEnter(TAppContext &context, QObject *sender);
};
