/*
 * Answers the font change for a cell in one of three module-administration lists, from the flags
 * of the cell's row. DrawModuleAdminCell picks the list by module code, ignoring case, and hands
 * the row to that list's rules. The data-set overload reads the current record through a lookup
 * that yields an invalid value for a closed set or a missing field. ApplyModuleAdminCellFont then
 * turns the answer into font settings.
 */
#include "basedata/moduleadmincolors.h"

#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"

#include <QFont>

namespace {

using TStyle = TModuleAdminCellFont::TStyle;

// Reads a flag loosely: a Bool as it is, otherwise text that is "true" in any case or a non-zero
// integer. Null, invalid, "false" or other unparsable text count as not set.
bool flagSet(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return false;
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    const QString text = v.toString().trimmed();
    if (text.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0)
        return true;
    bool ok = false;
    const int n = text.toInt(&ok);
    return ok && n != 0;
}

// Like flagSet, but keeps the integer so that -1 stays distinct from 1; anything missing or
// unparsable gives 0.
int flagNumber(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return 0;
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? 1 : 0;
    bool ok = false;
    const int n = v.toString().trimmed().toInt(&ok);
    return ok ? n : 0;
}

bool sameName(const QString &a, const QLatin1String b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

namespace {

// A column's font colour follows one flag of the row.
struct TColumnColourRule {
    QLatin1String column;
    QLatin1String flag;
    bool whenSet; // coloured when the flag is set (else when it is not)
    TColor colour;
};

// Every rule is tested, so if two rules matched the same column, the later one's colour would be
// kept.
void applyColourRules(std::initializer_list<TColumnColourRule> rules, const QString &columnName,
                      const TRowFieldValue &row, TModuleAdminCellFont &change)
{
    for (const TColumnColourRule &rule : rules)
        if (sameName(columnName, rule.column) && flagSet(row(QString(rule.flag))) == rule.whenSet)
            change.FontColor = rule.colour;
}

} // namespace

std::optional<TModuleAdminCellFont> DrawEditableModuleCell(const QString &columnName, const TRowFieldValue &row)
{
    TModuleAdminCellFont change;
    applyColourRules({{QLatin1String("ModuleCode"), QLatin1String("CanAdd"), false, ModuleAdminGrey},
                      {QLatin1String("ModuleName"), QLatin1String("CanEdit"), false, ModuleAdminGrey}},
                     columnName, row, change);
    if (sameName(columnName, QLatin1String("ParentModuleName")) && flagSet(row(QStringLiteral("IsPrimarySubModule"))))
        change.Style = TStyle::Bold;
    // Not tied to a column: a row whose ParentModuleNo is 0, missing or unparsable makes every
    // cell of that row bold, overriding nothing else.
    if (flagNumber(row(QStringLiteral("ParentModuleNo"))) == 0)
        change.Style = TStyle::Bold;
    return change;
}

std::optional<TModuleAdminCellFont> DrawOrderModuleCell(const QString &columnName, const TRowFieldValue &row)
{
    TModuleAdminCellFont change;
    applyColourRules({{QLatin1String("ModuleNo"), QLatin1String("CanAddDetail"), false, ModuleAdminGrey},
                      {QLatin1String("ModuleCode"), QLatin1String("CanEditDetail"), false, ModuleAdminGrey},
                      {QLatin1String("ModuleName"), QLatin1String("CanDeleteDetail"), false, ModuleAdminGrey},
                      {QLatin1String("ModuleUseTypeName"), QLatin1String("RequireAudit"), true, TColors::Red}},
                     columnName, row, change);
    // Updating inventory or accounts is bold, undoing them underlined; bold wins.
    const int inventory = flagNumber(row(QStringLiteral("UpdateInventoryFlag")));
    const int account = flagNumber(row(QStringLiteral("UpdateAccountFlag")));
    if (inventory == 1 || account == 1)
        change.Style = TStyle::Bold;
    else if (inventory == -1 || account == -1)
        change.Style = TStyle::Underline;
    return change;
}

std::optional<TModuleAdminCellFont> DrawModuleAdminCell(const QString &moduleCode, const QString &columnName,
                                                        const TRowFieldValue &row)
{
    // The plain module list only greys rows whose VisibleFlag is not set; it never changes the
    // style.
    if (sameName(moduleCode, QLatin1String("frmModule"))) {
        TModuleAdminCellFont change;
        if (!flagSet(row(QStringLiteral("VisibleFlag"))))
            change.FontColor = ModuleAdminGrey;
        return change;
    }
    if (sameName(moduleCode, QLatin1String("frmEditableModule")))
        return DrawEditableModuleCell(columnName, row);
    if (sameName(moduleCode, QLatin1String("frmOrderModule")))
        return DrawOrderModuleCell(columnName, row);
    return std::nullopt;
}

std::optional<TModuleAdminCellFont> DrawModuleAdminCell(const QString &moduleCode, const QString &columnName,
                                                        TClientDataSet &dataSet)
{
    // The lookup checks Active before FindField, so a closed data set answers every flag as an
    // invalid value, which reads as not set or 0.
    return DrawModuleAdminCell(moduleCode, columnName, [&dataSet](const QString &fieldName) {
        const TField *field = dataSet.Active() ? dataSet.FindField(fieldName) : nullptr;
        return field ? field->AsVariant() : QVariant();
    });
}

void ApplyModuleAdminCellFont(const TModuleAdminCellFont &change, QFont &font, QColor &fontColor)
{
    if (change.FontColor)
        fontColor = ToQColor(*change.FontColor);
    // Keep returns before touching the font, leaving bold, italic and the rest as the grid set
    // them; any other style also clears italic and strike-out.
    if (change.Style == TStyle::Keep)
        return;
    font.setBold(change.Style == TStyle::Bold);
    font.setItalic(false);
    font.setStrikeOut(false);
    font.setUnderline(change.Style == TStyle::Underline);
}
