#pragma once
// Hiding and masking grid columns: finance fields the employee may not see, listed fields,
// and the module fields' own visibility. Field lists are comma lists of field names (letter
// case ignored); a listed field the data set or grid does not show is skipped.
#include "metadata/core/financefields.h"

#include <QString>
#include <QStringList>

class TAppContext;
class TClientDataSet;
class TDBGridEh;
class TModuleMetadata;
struct TModuleClass;

void HideGridColumn(TDBGridEh *grid, const QString &fieldName);
void HideGridColumns(TDBGridEh *grid, const QStringList &fieldNames);

// ---- finance fields: the one rule every view and export of module rows masks by
// The finance fields of a module table: FinanceFieldNames and IsFinanceField, the list the
// server withholds by as well (metadata/core/financefields.h).
// Whether the logged-in employee may not see the field's figures: a finance field, and no
// right to see finance fields.
bool IsHiddenFinanceField(const TAppContext &context, const TModuleClass &module, int tableNo,
                          const QString &fieldName);
// Masks the finance fields of a view of a module table's rows for an employee who may not
// see them (nothing otherwise): the data set's fields show "******" and the grid's columns
// are masked and hidden, so a grid export leaves them out (and writes nothing for a masked
// field it meets). Either of the data set and the grid may be null.
void MaskFinanceFields(const TAppContext &context, const TModuleClass &module, int tableNo, TClientDataSet *ds,
                       TDBGridEh *grid);

// Display format "" (show) or "******" (hide) on every listed field of the data set.
void MaskDatasetFields(TClientDataSet *ds, const QString &fieldList, bool show);
// show: the listed columns lose a mask and are visible; hide: masked and invisible.
void MaskGridColumns(TDBGridEh *grid, const QString &fieldList, bool show);

// Each column visible exactly when it shows a field registered for the module table with
// VisibleFlag, and, for a finance field, the employee may see finance fields. Unless
// keepListed, a read-only column of a listed field is hidden as well. Without applyNow the
// caller lays the grid out (applyColumns) once it has set the columns it sets itself.
void SetGridColumnsVisibility(TAppContext &context, const TModuleClass &module, int tableNo, TDBGridEh *grid,
                              const QString &fieldList, bool keepListed, bool applyNow = true);
