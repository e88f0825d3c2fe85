#pragma once
// The colour-by-size matrix: one row per colour, one column per size of a goods' size type,
// and its way to and from flat rows keyed by colour and size number ("ColorNo,SizeNo"). The
// goods edit screen keeps SKU texts in it, the quantity dialog quantities; the list, order
// and report screens ask whether a row needs it and show a row's quantities in it.
#include "platform/dataset/fieldtype.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class TAppContext;
class TBaseDataCache;
class TClientDataSet;
class TDBGridEh;
class TField;
class TModuleMetadata;
struct TModuleClass;

// Defines and creates the matrix: "ColorNo", "BackgroundColor", "ColorCode", "ColorName", the
// extra fields (each defined like the given field), one "SizeNo<n>" per size number of the
// size rows (first appearance wins; Currency cells are BCD, any other type text of 3072),
// then "SumAmount" when addTotal. sizeFieldList: the size field names joined by ",".
void CreateColorSizeTableFields(TClientDataSet &matrix, TClientDataSet &sizeRows, TFieldType cellType,
                                const std::vector<const TField *> &extraFields, bool addTotal,
                                QString &sizeFieldList);
// The same for the sizes of one size type: the rows of "frmSizeGroup" of that type (cache
// synced first) in "SerialNo" order.
void BuildColorSizeTableOfSizeType(TAppContext &context, TClientDataSet &matrix, int sizeTypeNo, TFieldType cellType,
                                   const std::vector<const TField *> &extraFields, bool addTotal,
                                   QString &sizeFieldList);
// The grid's columns for the matrix: colour code and name, "单据日期", "汇总" and the size
// columns titled "<size module>|<size name>" with footer sums on numeric cells. The grid
// column indexes of the first and last size column (-1 without any).
void SetColorSizeGridCaptions(TAppContext &context, TDBGridEh &grid, TClientDataSet &matrix, int &firstSizeColumn,
                              int &lastSizeColumn);
void BuildColorSizeGridColumns(TAppContext &context, TDBGridEh &grid, TClientDataSet &matrix);
// Flat rows into the matrix: a row per colour, the value field (when named) into the cell of
// the row's size; a size without a column adds its colour but no cell.
void AddColorRowToColorSizeTable(TClientDataSet &flatRows, TClientDataSet &matrix, const QString &valueFieldName);
// The matrix back into flat rows: changed cells update, missing ones append (with
// "ColorCode", "SizeCode" and "EditDate" from the server clock where the rows have them),
// rows of other keys are deleted. errorText is cleared.
void ConvertColorSizeTableToRows(TAppContext &context, TClientDataSet &flatRows, TClientDataSet &matrix,
                                 const QString &valueFieldName, QString &errorText);
// "ColorNo,SizeNo=quantity" lines of one goods over the whole data set; equal colour and
// size add up. Always true.
bool GetColorSizeQuantityList(TClientDataSet &dataSet, int goodsNo, const QString &quantityFieldName,
                              QStringList &list);
// The current row's goods quantities, read-only, in the quantity dialog.
void ShowColorSizeQuantityOfRecord(TAppContext &context, const TModuleClass &module, int tableNo,
                                   TClientDataSet &dataSet, const QString &preferredFieldName);
// The shared quantity dialog for one goods: input (canEdit) or view; quantityList null for
// none (not merely empty). True when confirmed; with canEdit, resultDataSet then points to
// the dialog's SKU rows with their "Quantity" (owned by the dialog, valid until its next use).
bool ShowInputGoodsColorSizeQuantity(TAppContext &context, int goodsNo, bool canEdit, const QStringList *quantityList,
                                     const QString &quantityFieldCaption, TClientDataSet **resultDataSet);

// Walks the cached SKU rows ("frmGoodsSKU") of one goods in the cache's order, through the
// cache's key order (the SKU key starts with "GoodsNo") rather than every cached row; the
// walker returns false to stop.
void ForEachCachedSkuOfGoods(TAppContext &context, int goodsNo, const std::function<bool(TClientDataSet &skuRow)> &walker);

// Fills the list screen's colour/size seam and the start-up's making of the shared dialog.
void InstallColorSizeServices(TAppContext &context);
