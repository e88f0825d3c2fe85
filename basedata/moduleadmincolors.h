#pragma once
// The font rules of the lists of module metadata ("frmModule", "frmEditableModule",
// "frmOrderModule"): each cell's font follows the flags of its module row. Pure rules of a
// row; the grid's painting hook applies the answer before it draws the cell's text.
#include "platform/widgets/color.h"

#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

class QFont;
class TClientDataSet;

// Grey of the switched-off flags.
inline constexpr TColor ModuleAdminGrey = 0x808080;

struct TModuleAdminCellFont {
    // The cell's font style is set to exactly this (bold or underline replaces every other
    // style of the font); Keep leaves the style alone.
    enum class TStyle { Keep, Bold, Underline };
    std::optional<TColor> FontColor;
    TStyle Style = TStyle::Keep;
    bool operator==(const TModuleAdminCellFont &) const = default;
};

// The value of a field of the painted row; an invalid QVariant when the row has no such field.
using TRowFieldValue = std::function<QVariant(const QString &fieldName)>;

// The font change of one cell of a module-administration list; nullopt for any other module
// (those lists paint as they would anyway). For the three lists the answer may change nothing.
std::optional<TModuleAdminCellFont> DrawModuleAdminCell(const QString &moduleCode, const QString &columnName,
                                                        const TRowFieldValue &row);
std::optional<TModuleAdminCellFont> DrawEditableModuleCell(const QString &columnName, const TRowFieldValue &row);
std::optional<TModuleAdminCellFont> DrawOrderModuleCell(const QString &columnName, const TRowFieldValue &row);
// The same over the current record of a data set.
std::optional<TModuleAdminCellFont> DrawModuleAdminCell(const QString &moduleCode, const QString &columnName,
                                                        TClientDataSet &dataSet);

// Applies the change to a font and a font colour.
void ApplyModuleAdminCellFont(const TModuleAdminCellFont &change, QFont &font, QColor &fontColor);
