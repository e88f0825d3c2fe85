#pragma once
// The template writers: the default printing/exporting template of a module, laid out from
// its field metadata on a grid of 120 narrow columns, and the small goods-label template.
// Both build the workbook in memory and save it as .xlsx (temporary file + rename).
#include <QString>

class TModuleMetadata;
struct TModuleClass;

// Kind of the goods-label template.
inline constexpr int GoodsSKULabelKind = 1;        // "frmGoodsSKU"
inline constexpr int GoodsUniqueCodeLabelKind = 2; // "frmGoodsUniqueCode"

// Writes the default template of the module under fileName; narrow is the screen's
// small-paper setting (exporting templates are written wide). False, with a plain message,
// when the file could not be written.
bool CreateExcelTemplate(const TModuleMetadata &md, const TModuleClass &module, const QString &fileName,
                         bool narrow);
// Writes the goods-label template of that kind under fileName; false as above, and for an
// unknown kind.
bool CreateGoodsSKUExcelTemplate(const QString &fileName, int kind);
