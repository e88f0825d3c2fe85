#pragma once
// Routines that apply the module metadata to the records of a dataset: required fields,
// unset flags, columns the server has not created yet, invoice codes and the day counts of
// fixed-asset records.
#include "metadata/core/modulemetadata.h"
#include "server/servercallcontext.h"

#include <QString>
#include <QStringList>
#include <functional>

class TClientDataSet;

// The first record that lacks a required field, from the first record; the dataset stays
// on it. AfterScroll and the linked views are quiet meanwhile. Empty when all pass.
QString CheckRequiredFields(const TModuleMetadata &md, int32_t moduleNo, int32_t tableNo, TClientDataSet &dataSet,
                            TModuleFieldClass *&failed, const QStringList *onlyColumns = nullptr);
// On the current record, every NULL column of a registered "bit" field becomes false.
void SetNullBitFieldsFalse(const TModuleMetadata &md, int32_t moduleNo, int32_t tableNo, TClientDataSet &dataSet);
// Asks the server to add each stored field of the table the dataset lacks; true when any
// call reported success.
bool AddMissingModuleTableFields(const TModuleMetadata &md, TServerCallContext &context, TClientDataSet &dataSet,
                                 int32_t moduleNo, int32_t tableNo);

// Every "InvoiceCode" of the dataset checked from the first row; position, AfterScroll and
// views restored. Empty when all pass or the column is absent.
QString CheckAllInvoiceCodes(TClientDataSet &dataSet, const std::function<QString(const QString &)> &translate = {});
// HoldDays := whole days from ObtainDate to today, plus 1.
bool FillHoldDays(TClientDataSet &dataSet, double today);
// CurrentAmount := the depreciated OriginalAmount, to 2 decimals.
bool FillFixedAssetCurrentAmount(TClientDataSet &dataSet, double today);

// Copies one value across datasets by the fields' names; a reference field the source
// lacks is shown through its key with referenceDisplay (module, key text → display text).
void CopyMappedFieldValue(TClientDataSet &target, const TModuleFieldClass &targetField, const TClientDataSet &source,
                          const TModuleFieldClass &sourceField,
                          const std::function<QString(int32_t, const QString &)> &referenceDisplay);
