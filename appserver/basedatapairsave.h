#pragma once
// The pair sets of modules keyed by two fields that each refer to a record (a customer and a
// goods item, a goods item and its substitute): the client sends the pairs of one first-key
// value as loaded and as edited, and the base-data save writes the difference keyed on both
// fields. A pair of a record with itself is refused: its two key numbers are equal, whether
// the keys refer to one module or to two. So is a material-component row whose component
// already contains its parent, through the own-made and outsourced components together.
#include "appserver/tablewriter.h"

#include <vector>

class TAccountSetModel;
class TSqliteDatabase;
struct TModuleClass;

// Keyed by exactly two fields, the second not "SerialNo" (a record and a serial number make
// a detail list, not a pair).
bool IsPairSetModule(const TModuleClass &module);

// The interface-hint code that refuses the edited rows of the module, null when they pass:
// "SaveHint_InOwnComponent" for a row whose second key equals its first key.
const char *PairSetRefusal(const TModuleClass &module, const std::vector<TColumnValues> &editedRows);

// For the own-made and outsourced material components, after the edited rows are written:
// "SaveHint_InOwnComponent" when a row's component reaches its parent through the stored
// rows of both tables (each material walked once, so a loop elsewhere ends the walk); null
// otherwise and for every other module.
const char *ComponentCycleRefusal(const TAccountSetModel &model, TSqliteDatabase &db, const TModuleClass &module,
                                  const std::vector<TColumnValues> &editedRows);
