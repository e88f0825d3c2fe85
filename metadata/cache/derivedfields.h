#pragma once
// Columns computed on the client from other columns of the same row, filled with the
// reference columns after every load. Each works on the current row, puts the dataset into
// Edit state when it writes, and writes only columns that exist. (The fixed-asset day
// counts, FillHoldDays and FillFixedAssetCurrentAmount, are in moduledatasetroutines.h.)
#include "metadata/cache/basedatacache.h"

#include <QStringList>

// The columns the routines below, the fixed-asset day counts (moduledatasetroutines.h) and
// the shelf-life and unsold-day figures (basedatahelpers.h) write into rows that carry the
// given columns, with the conditions under which the reference fill calls them: the one
// list of what the client derives from a row for display. Such a figure is never input and
// never reaches the store (displaycolumns.h keeps that rule). The names as the columns spell
// them, in the order of the fill.
QStringList DerivedColumnsOf(const TModuleClass &module, const QStringList &columns);

// "InvoiceYear", "TaxBureauTypeName", "TaxRegionName" and "TaxIndustryName" from
// "InvoiceCode": the bureau type by the code's first character, the region by characters 2
// to 5 (the codes of those two tables), the industry by characters 1 and 8. True when at
// least one of the four columns exists (a whole-set fill stops trying after a row without).
bool FillInvoiceDerivedFields(TBaseDataCache &cache, TClientDataSet &dataSet);
// The name of the "frmTaxIndustry" record keyed by the code's characters 1 and 8; false
// (name unchanged) when there is none.
bool GetTaxIndustryName(TBaseDataCache &cache, const QString &invoiceCode, QString &name);
// "PricePercentage" := 100 − the module's discount rate, without firing its change event.
bool FillPricePercentage(const TModuleClass &module, TClientDataSet &dataSet);
// "Age" := whole years of 365.25 days from "BirthDate" to now (Null for 0).
void FillAgeFromBirthDate(TClientDataSet &dataSet, TDateTime now);
// "IsPublicCustomer" := no sales person.
void FillIsPublicCustomer(TClientDataSet &dataSet);
// "CurrentInventoryQuantity" from the module's stock cache, keyed by the warehouse (of the
// row, else of the master row) and the detail key fields; nothing when a key part is 0.
void FillCurrentInventoryQuantity(TBaseDataCache &cache, const TModuleClass &module, TClientDataSet &dataSet,
                                  const TClientDataSet *master);
