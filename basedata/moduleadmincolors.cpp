#include "basedata/moduleadmincolors.h"

#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"

#include <QFont>

namespace {

using TStyle = TModuleAdminCellFont::TStyle;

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

std::optional<TModuleAdminCellFont> DrawEditableModuleCell(const QString &columnName, const TRowFieldValue &row)
{
    TModuleAdminCellFont change;
    if (sameName(columnName, QLatin1String("ModuleCode")) && !flagSet(row(QStringLiteral("CanAdd"))))
        change.FontColor = ModuleAdminGrey;
    if (sameName(columnName, QLatin1String("ModuleName")) && !flagSet(row(QStringLiteral("CanEdit"))))
        change.FontColor = ModuleAdminGrey;
    if (sameName(columnName, QLatin1String("ParentModuleName")) && flagSet(row(QStringLiteral("IsPrimarySubModule"))))
        change.Style = TStyle::Bold;
    if (flagNumber(row(QStringLiteral("ParentModuleNo"))) == 0)
        change.Style = TStyle::Bold;
    return change;
}

std::optional<TModuleAdminCellFont> DrawOrderModuleCell(const QString &columnName, const TRowFieldValue &row)
{
    TModuleAdminCellFont change;
    if (sameName(columnName, QLatin1String("ModuleNo")) && !flagSet(row(QStringLiteral("CanAddDetail"))))
        change.FontColor = ModuleAdminGrey;
    if (sameName(columnName, QLatin1String("ModuleCode")) && !flagSet(row(QStringLiteral("CanEditDetail"))))
        change.FontColor = ModuleAdminGrey;
    if (sameName(columnName, QLatin1String("ModuleName")) && !flagSet(row(QStringLiteral("CanDeleteDetail"))))
        change.FontColor = ModuleAdminGrey;
    if (sameName(columnName, QLatin1String("ModuleUseTypeName")) && flagSet(row(QStringLiteral("RequireAudit"))))
        change.FontColor = TColors::Red;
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
    return DrawModuleAdminCell(moduleCode, columnName, [&dataSet](const QString &fieldName) {
        const TField *field = dataSet.Active() ? dataSet.FindField(fieldName) : nullptr;
        return field ? field->AsVariant() : QVariant();
    });
}

void ApplyModuleAdminCellFont(const TModuleAdminCellFont &change, QFont &font, QColor &fontColor)
{
    if (change.FontColor)
        fontColor = ToQColor(*change.FontColor);
    if (change.Style == TStyle::Keep)
        return;
    font.setBold(change.Style == TStyle::Bold);
    font.setItalic(false);
    font.setStrikeOut(false);
    font.setUnderline(change.Style == TStyle::Underline);
}
