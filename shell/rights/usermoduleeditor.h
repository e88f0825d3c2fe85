#pragma once
// Renaming a module or a field caption for this account set from where the user sees it:
// a right-click on a field's caption label (screens in edit mode) or on a grid title shows
// the shared pop-up button list with one button "修改"; its click opens the edit screen of
// the field's "frmUserModuleField" row, and the map item's pop-up renames a module through
// its "frmUserModule" row. Both take effect at the next login (the edit itself says so).
#include <QPoint>
#include <QString>

class QObject;
class TAppContext;
class TDBGridEh;
class TModuleFormFactory;
struct TModuleFieldClass;

class TUserModuleClass {
public:
    // Context pop-up of a field's caption label: marks the event handled; when the label's
    // tag holds a module field, offers to rename it.
    static void PopupToEditUserModuleField(TAppContext &context, QObject *sender, const QPoint &mousePos,
                                           bool &handled);
    // The pop-up button's click: renames the field held in the button's tag.
    static void ClickToEditUserModuleField(TAppContext &context, QObject *sender);
};

// Shows the pop-up button list at the cursor with the one button that renames the field;
// false (nothing shown) for an unregistered field or without the shared button pool.
bool PopupEditUserField(TAppContext &context, int moduleNo, int tableNo, const QString &fieldName);
// The same for the column under a point (grid coordinates) of a grid's title row; nothing
// outside the titles or the columns.
bool PopupEditUserFieldAtCell(TAppContext &context, int moduleNo, int tableNo, TDBGridEh *grid,
                              const QPoint &point);

// The account set's own name of a module and caption of a field, through the base-data
// edit screen the context installs; true when saved (the re-login hint then shown).
bool EditUserModuleName(TAppContext &context, int moduleNo);
bool EditUserModuleFieldCaption(TAppContext &context, const TModuleFieldClass &field);

// Whether a rename can be done: the account set's cache and the base-data edit screen
// that edits the name rows are there. The "修改" pop-ups are offered only then.
bool UserNameEditingAvailable(const TAppContext &context);

// Start-up wiring: the navigation map's rename of a module goes through EditUserModuleName.
void InstallUserModuleEditing();
void UninstallUserModuleEditing();
