#pragma once
// Base data keyed by two fields, each referring to another base-data module (a goods item
// and its supplier, a customer and a goods item ...). Such a module is not edited record by
// record: its list shows, left of the grid, the values of the first key with their row
// counts; adding or editing opens, for one first-key value, the two-list chooser with the
// records of the second module on the left and the paired ones on the right, and the whole
// set of pairs is saved in one call.
#include <QString>
#include <QStringList>
#include <cstdint>

class TAppContext;
class TfrmBaseData;
struct TModuleClass;

// Adds (1) or edits (2) the pairs of one first-key value; view (3) does nothing. True when
// pairs were saved.
bool ProcTwoKeyFieldDataAction(TfrmBaseData &list, int mode, const QStringList &presetValues);
// The chooser for one first-key value and the save of its pairs; true when saved.
bool SaveTwoKeyFieldRecords(TAppContext &context, const TModuleClass &module, int64_t firstKeyValue);
// The first-key list in the list's left panel; true when made.
bool CreateFirstKeyListBox(TfrmBaseData &list);
// Refills it from the listed rows.
void FillFirstKeyListBox(TfrmBaseData &list);

// Puts the two-key page behind the list screen's and the base form's seams.
void InstallTwoKeyPages();
