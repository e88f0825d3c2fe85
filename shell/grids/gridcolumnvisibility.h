#pragma once
// Hiding and masking grid columns: finance fields the employee may not see, listed fields,
// and the module fields' own visibility. Field lists are comma lists of field names (letter
// case ignored); a listed field the data set or grid does not show is skipped.
#include <QString>
#include <QStringList>

class TAppContext;
class TClientDataSet;
class TDBGridEh;
struct TModuleClass;

void HideGridColumn(TDBGridEh *grid, const QString &fieldName);
void HideGridColumns(TDBGridEh *grid, const QStringList &fieldNames);

// Display format "" (show) or "******" (hide) on every listed field of the data set.
void MaskDatasetFields(TClientDataSet *ds, const QString &fieldList, bool show);
// show: the listed columns lose a mask and are visible; hide: masked and invisible.
void MaskGridColumns(TDBGridEh *grid, const QString &fieldList, bool show);

// Each column visible exactly when it shows a field registered for the module table with
// VisibleFlag, and, for a finance field, the employee may see finance fields. Unless
// keepListed, a read-only column of a listed field is hidden as well.
void SetGridColumnsVisibility(TAppContext &context, const TModuleClass &module, int tableNo, TDBGridEh *grid,
                              const QString &fieldList, bool keepListed);
