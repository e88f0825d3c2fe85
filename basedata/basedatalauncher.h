#pragma once
// Opens the edit screen of a base-data module to add (mode 1), edit (2) or view (3) one
// record and tells whether something was saved and under which key. The edit screen
// belongs to a list screen (its name is the list's EditModuleCode) and is found again by
// that name on the next launch; a second launch while it is showing does nothing.
#include <QString>
#include <QStringList>

class TAppContext;
class TfrmBaseData;

// Mode 1: true with an empty key; modes 2 and 3: the current row's key text, true when not
// empty; any other mode: false. keyText is emptied first.
bool GetKeyForMode(TfrmBaseData &list, int mode, QString &keyText);

// The list's add and edit path: a two-key module with add and delete allowed goes to the
// two-key page; otherwise the edit screen, then (after a save) a search with the saved
// record located (the remembered row when it is gone).
bool AddOrEditBaseDataRecord(TfrmBaseData &list, int mode, const QStringList &presetValues);

// Shows the list's edit screen (found or made by name) until the user stops continuing;
// keyText becomes the last saved key (empty when nothing was saved). False at once, key
// untouched, when the screen is already showing or there is no edit screen.
bool ShowBaseDataEditForm(TfrmBaseData &list, int mode, QString &keyText, const QStringList &presetValues,
                          bool autoSave, QString &errorText);

// For callers without a list: the module's list screen is found or made, then the edit
// screen opens in edit mode for a key, add mode for an empty key.
bool EditBaseDataRecordByModule(TAppContext &context, int moduleNo, QString &keyText,
                                const QStringList &presetValues, bool autoSave, QString &errorText);

// The module's list screen, found by the module code or made (hidden); null when the module
// is unknown or is no base-data list. Raises the system error of an unknown module.
TfrmBaseData *PointToBaseData(TAppContext &context, int moduleNo);

// Installs the launcher as the context's EditBaseDataRecordByModule and as the screens the
// base-data cache and the user names open.
void InstallBaseDataLauncher(TAppContext &context);
