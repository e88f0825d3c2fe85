#pragma once
// The goods' SKU rows are saved as a set after the goods record. An SKU text is one goods
// item's only: a row whose SKU another goods item's row holds (letter case ignored) is
// refused, so that no client stores what the goods screen refuses.
#include "appserver/accountsets/tablewriter.h"

#include <vector>

struct TModuleClass;

// For the SKU module, after the edited rows are written: "SaveHint_SKUUsedByAnotherGoods"
// with the other row's key text when one of the written rows' SKU is held by a row of
// another goods item; null otherwise and for every other module.
const char *SkuClashRefusal(TSqliteDatabase &db, const TModuleClass &module, const TTableWriter &writer,
                            const std::vector<QVariantList> &writtenKeys, QString &otherKeyText);
