#pragma once
// After a reference value was picked (or cleared) in a field control: every field of the
// same table that shows a column of the same referenced record gets that column's value
// (or NULL), the key field gets the record's key (or NULL), and the control's tag the key
// when it is an integer.
#include <QString>
#include <functional>

class QObject;
class TBaseDataCache;
class TClientDataSet;
class TModuleFieldRegistry;
class TModuleRegistry;
struct TModuleFieldClass;

// The display value of a reference field for a joined key of its referenced module.
using TReferenceDisplayLookup =
    std::function<bool(const TModuleFieldClass &field, const QString &keyText, QString &value)>;

// The data set of a data-aware control's data source; nullptr for other controls.
TClientDataSet *ControlDataSet(const QObject *control);

void FillDependentFieldValues(const TModuleRegistry &modules, const TModuleFieldRegistry &fields,
                              const TReferenceDisplayLookup &lookup, QObject *control, const TModuleFieldClass &field,
                              bool chosen, const TClientDataSet *chosenSet);
// The same with the display values of the base-data cache in the display language.
void FillDependentFieldValues(const TModuleRegistry &modules, const TModuleFieldRegistry &fields,
                              TBaseDataCache &cache, QObject *control, const TModuleFieldClass &field, bool chosen,
                              const TClientDataSet *chosenSet);
