#pragma once
// The value lists a combo offers for a module field: fixed lists of the flag fields
// (audited or not, finished or not, years, months, increase or decrease, ...) and the
// records of the base-data module the field refers to; and filling pick lists from any
// data set.
#include <QString>

class QObject;
class TAppContext;
class TClientDataSet;
class TComboBoxEh;
class TStringList;

// The fixed list of a flag field, appended as keyed entries (captions translated); false
// when the field has none. With Boolean texts an audit flag's keys read "False"/"True".
bool GetFlagFieldValueList(TAppContext &context, TComboBoxEh *combo, const QString &fieldName, bool booleanTexts);
// The list of the field named (a table alias before the first dot is dropped): a flag
// list when it has one (answer false, fixed true); otherwise the cached records of the
// module the combo's field refers to, keyed by the primary key and shown by the
// referenced field in the display language. Fixed only for system modules. True when any
// record was added. The combo's change handler is held back meanwhile.
bool GetSearchValueList(TAppContext &context, TComboBoxEh *combo, const QString &fieldName, bool clearFirst,
                        bool &fixedList, bool booleanTexts);

// Empties the target's lists and fills them from the data set's records (caption and key
// field texts); a combo or radio group then selects the entry of keyToSelect. Targets:
// keyed combos, data-bound radio groups (values) and plain radio groups (keys kept in
// their "keyList" property); others are left alone.
void FillPickListFromDataSet(QObject *target, TClientDataSet *dataSet, const QString &captionField,
                             const QString &keyToSelect, const QString &keyField);
// The keys alone.
void FillPickListFromDataSet(TStringList &target, TClientDataSet *dataSet, const QString &captionField,
                             const QString &keyToSelect, const QString &keyField);

// Puts GetSearchValueList behind the control factory's pick-list seam.
void InstallPickLists(TAppContext &context);
