#pragma once
// Small questions about a base-data module or a list's current row that the list screen,
// the launcher and the order screens ask: is the module keyed by a pair, is it a material
// or component module, does the current row need the colour-by-size matrix, and which
// field holds the quantity that matrix shows.
#include <QString>

class TBaseDataCache;
class TClientDataSet;
class TModuleMetadata;
struct TModuleClass;

// A module recording pairs: its primary key is exactly two comma-separated fields, it is
// marked as a multi-field key, and its second key field is not "SerialNo" (a record and a
// serial number make an ordinary detail list, not a pair).
bool IsTwoKeyFieldModule(const TModuleClass &module);

// Manufacturing on and the module one of the goods, self-made or outsourced material
// modules or their component lists (codes compared case-sensitively).
bool IsMaterialOrComponentModule(bool manufacturingEnabled, const QString &moduleCode);

// The current row needs the matrix: the data set has "GoodsNo", "ColorNo" and "SizeNo", and
// the goods of that "GoodsNo" in the cache of "frmGoods" has ColorCount × SizeCount above 1.
// False for goods the cache does not hold.
bool UseColorSizeTable(TBaseDataCache &cache, const TModuleMetadata &metadata, const TClientDataSet &dataSet);

// The quantity field the matrix shows: preferredName when it is a summed field of the
// module table; else the module's QuantityField, AmountField or "Quantity", the first the
// data set has. True when a field was found and the data set has "ColorName" and "SizeName".
bool GetColorSizeQuantityField(const TModuleMetadata &metadata, const TModuleClass &module, int tableNo,
                               const TClientDataSet &dataSet, const QString &preferredName, QString &fieldName);
