#pragma once
// Every place where the user chooses a record of a base-data module goes through here. Two
// ways: the selection form, the module's own list screen in select mode shown modally at
// 90 % of the work area (one hidden instance per module, named "<code>_63", kept for the
// rest of the process so the next selection opens at once with its rows loaded), and the
// floating list, at most 25 of those already loaded rows beside a button edit, one click
// taking a record. Around them: the recent-selection writer, the choice of a parent order
// through a report screen in select mode, the edit button of grid columns and thin wrappers
// over the shared item chooser.
#include <QRect>
#include <QString>
#include <QStringList>
#include <functional>

class QObject;
class QWidget;
class TAppContext;
class TClientDataSet;
class TDBGridEh;
class TfrmBaseData;
class TModuleForm;
struct TModuleClass;

// Shows the form modally inside a dialog of the given geometry (none: the form's size) and
// gives it back to its old parent, hidden, afterwards. shown runs once the form has shown.
void ShowFormModally(TAppContext &context, TModuleForm &form, const QRect &geometry, bool maximised,
                     const std::function<void()> &shown = {});

// The module's cached selection form, made (and initialised hidden) when missing; null for
// a module without a list screen.
TModuleForm *GetModuleSelectForm(TAppContext &context, const QString &moduleCode);
// Its name: the module code, "_" and 63.
QString SelectFormName(const QString &moduleCode);
// Where a selection form stands: 90 % of the work area's width and height (integer
// division), centred in it.
QRect SelectFormGeometry(const QRect &workArea);

// The core: shows the module's selection form; true when the user chose a record. keyText:
// the chosen row's key text (key values joined with ","). With copyToDataSet the chosen
// rows (the checked ones of a multiple selection, else the current one) are copied into
// target; without it the row is recorded as a recent selection.
// searchText: typed into the form's search box as it opens (a code the opener did not know).
bool SelectBaseData(TAppContext &context, const QString &moduleCode, QString &keyText,
                    const QString &fixedCondition, const QStringList *searchByFieldValueList, bool multiSelect,
                    bool copyToDataSet, TClientDataSet *target, const QString &searchText = QString());
bool SelectBaseDataKeyOnly(TAppContext &context, int moduleNo, QString &keyText);
bool SelectBaseDataKey(TAppContext &context, int moduleNo, QString &keyText, const QString &fixedCondition,
                       const QStringList *searchByFieldValueList);
bool SelectBaseDataToDataSet(TAppContext &context, int moduleNo, TClientDataSet &target,
                             const QString &fixedCondition = QString(),
                             const QStringList *searchByFieldValueList = nullptr);
bool SelectBaseDataRecordsToDataSet(TAppContext &context, int moduleNo, TClientDataSet &target,
                                    const QString &fixedCondition = QString(),
                                    const QStringList *searchByFieldValueList = nullptr,
                                    const QString &searchText = QString());

// Copies the chosen rows of the list into the target, rebuilt with the list's fields: the
// rows whose "CheckedFlag" is set, else the current row; each copied row is recorded as a
// recent selection. True when a row was copied.
bool CopySelectionToDataSet(TfrmBaseData &list, TClientDataSet &target);

// Records the current row of the list's rows as a recent selection and rewrites the
// module's recent-selection file (through a temporary file).
void SaveRecentSelection(TfrmBaseData &list);

// What the choice of a parent order needs of the report screen. The program installs it
// together with that screen; while it is empty no parent order can be chosen through a
// report (SelectModuleFieldValue answers false and makes no screen).
struct TReportSelectSeams {
    // Puts the report screen into select mode for one showing: the fixed condition of its
    // searches, its chart panel hidden, its rows kept when it closes.
    std::function<void(TModuleForm &report, const QString &fixedCondition)> PrepareReportSelectForm;
    // After the showing: true with the chosen row's order number when the user chose one.
    std::function<bool(TModuleForm &report, QString &selectedOrderNo)> SelectedOrder;
    // The report's rows, the chosen one current; null without any.
    std::function<TClientDataSet *(TModuleForm &report)> ReportRows;
};
TReportSelectSeams &ReportSelectSeams();

// The choice of an unfinished parent order through the report module's screen in select
// mode; true when a row was chosen.
bool SelectModuleFieldValue(TAppContext &context, const TModuleClass &parentModule, const QString &reportModuleCode,
                            int thisModuleNo, int tableNo, QString &selectedOrderNo, const QString &fixedCondition,
                            TClientDataSet *target, QString &keyText);

// The handlers bound to controls (sender: the control that fired).
struct TBaseSelectClass {
    // Button of a plain reference button edit: the chosen key into its tag, the name into its
    // text; a cancel empties it.
    static void ButtonEditSelectData(QObject *sender);
    // The floating list beside a reference button edit.
    static void PopupBaseDataToSelect(QObject *sender);
    // A click in the floating list (sender: the clicked line).
    static void ProcPopupBaseDataAfterSelect(QObject *sender);
    static void HideFloatSelectForm_OnMouseLeave(QObject *sender);
    static void HideFloatSelectForm_OnMouseLeave_Later();
    static void DBGridEhColumn_OnEditButtonClick(QObject *sender, bool &handled);
};

// The edit button of a grid column that refers to a base-data module; true when a key was
// written into the grid's rows.
bool SelectBaseDataForGridColumn(TAppContext &context, TDBGridEh &grid);

// The shared item chooser; true when an item was chosen.
bool ShowSelectItemFormWithTitle(const QString &title, const QStringList &itemList, bool dialogBorder,
                                 int &selectedIndex);
bool SelectItemWithTitle(const QString &title, const QStringList &itemList, int &selectedIndex);
bool SelectItem(const QStringList &itemList, int &selectedIndex);

// Fills the seams that wait for the picker: the shell's record choice (the map's module
// search, the rights editor's employee), the base form's selection into a data set (its
// data-aware reference edits) and the field controls' plain reference edit.
void InstallBaseDataPicker(TAppContext &context);
