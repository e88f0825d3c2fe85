#pragma once
// The pair sets of modules keyed by two fields that each refer to a record (a customer and a
// goods item, a goods item and its substitute): the client sends the pairs of one first-key
// value as loaded and as edited, and the base-data save writes the difference keyed on both
// fields. A pair of a record with itself is refused: both keys refer to records of one table
// and hold the same number (a goods item as its own substitute). Keys of two tables may hold
// equal numbers, since every table numbers its records from 1: customer 1 maps goods 1. Also
// refused is a material-component row whose component already contains its parent, through
// the own-made and outsourced components together.
#include "appserver/accountsets/tablewriter.h"

#include <vector>

class TAccountSetModel;
class TSqliteDatabase;
struct TModuleClass;
class TModuleMetadata;

// Keyed by exactly two fields, the second not "SerialNo" (a record and a serial number make
// a detail list, not a pair).
bool IsPairSetModule(const TModuleClass &module);

// Whether both key fields of a pair-set module refer to records of one table: their table-1
// fields' reference modules are one module, or modules over one table.
bool PairKeysReferToOneTable(const TModuleMetadata &md, const TModuleClass &module);

// The interface-hint code that refuses the edited rows of the module, null when they pass:
// "SaveHint_InOwnComponent" for a row whose second key equals its first key where both keys
// refer to records of one table.
const char *PairSetRefusal(const TModuleMetadata &md, const TModuleClass &module,
                           const std::vector<TColumnValues> &editedRows);

// For the own-made and outsourced material components, after the edited rows are written:
// "SaveHint_InOwnComponent" when a row's component reaches its parent through the stored
// rows of both tables (each material walked once, so a loop elsewhere ends the walk); null
// otherwise and for every other module.
const char *ComponentCycleRefusal(const TAccountSetModel &model, TSqliteDatabase &db, const TModuleClass &module,
                                  const std::vector<TColumnValues> &editedRows);
