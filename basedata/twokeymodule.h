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
#include <functional>

class TAppContext;
class TfrmBaseData;
struct TModuleClass;
struct TModuleFieldClass;

// Adds (1) or edits (2) the pairs of one first-key value; view (3) does nothing. True when
// pairs were saved. A preset line "<first key field>=<value>" gives the first-key value
// (adding then picks no record).
bool ProcTwoKeyFieldDataAction(TfrmBaseData &list, int mode, const QStringList &presetValues);
// The chooser for one first-key value and the save of its pairs; true when saved.
bool SaveTwoKeyFieldRecords(TAppContext &context, const TModuleClass &module, int64_t firstKeyValue);
// The first-key list in the list's left panel; true when made.
bool CreateFirstKeyListBox(TfrmBaseData &list);
// Refills it from the listed rows: "全部", then one "name (count)" item per first-key value
// in order of first appearance.
void FillFirstKeyListBox(TfrmBaseData &list);
// A click on item `row` of the first-key list: the search control of the first key's name
// takes that record (none for "全部") and the list is filtered and laid out again.
void FirstKeyListClick(TfrmBaseData &list, int row);

// The modules the two keys refer to (through the fields of table 1 keyed by each key field);
// null when the module names none.
const TModuleClass *GetFirstRefModule(const TAppContext &context, const TModuleClass &module);
const TModuleClass *GetSecondRefModule(const TAppContext &context, const TModuleClass &module);
// The field of table 1 that shows the first key's record name; null when the module has none.
TModuleFieldClass *FindFirstKeyNameField(const TAppContext &context, const TModuleClass &module);

// How the page picks a record of the first referenced module (adding, pasting). Empty: the
// module's selection form.
using TTwoKeyRecordPicker = std::function<bool(TAppContext &context, int moduleNo, QString &keyText)>;
TTwoKeyRecordPicker &TwoKeyRecordPicker();

// Puts the two-key page behind the list screen's and the base form's seams.
void InstallTwoKeyPages();
