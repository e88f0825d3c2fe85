#include "shell/grids/gridfunctionkeys.h"

#include "foundation/widgets/formhotkeys.h"
#include "metadata/core/moduleclass.h"
#include "metadata/core/modulefieldclass.h"
#include "platform/widgets/dbgrideh.h"
#include "platform/widgets/ownerlist.h"
#include "shell/appcontext.h"

#include <QFontMetrics>
#include <QHeaderView>

namespace {

// Room beside a title's text: the header section's margins and a sort marker.
constexpr int TitlePadding = 20;

// The detail field that refers to the module's key field (empty when none).
QString detailFieldByKey(TAppContext &context, const TModuleClass &module, const QString &keyFieldName)
{
    if (keyFieldName.isEmpty())
        return {};
    TModuleFieldClass *field = nullptr;
    return context.Metadata.Fields.FindModuleFieldByKeyFieldName(module.ModuleNo, 2, keyFieldName, field) && field
               ? field->FieldName
               : QString();
}

} // namespace

bool AssignGridFunctionKeys(TAppContext &context, TDBGridEh *grid, const TModuleClass &module)
{
    if (!grid)
        return true;
    const QList<QStringList> rules = {
        {module.QuantityField, module.PriceField, module.DiscountRateField, QStringLiteral("PricePercentage"),
         module.TaxRateField, module.AmountField, QStringLiteral("ProductionDate"), QStringLiteral("ExpirationDate")},
        {detailFieldByKey(context, module, module.AccountNoField), module.AccountPaymentAmountField,
         detailFieldByKey(context, module, module.AccountPaymentHandlerNoField)},
        {QStringLiteral("InvoiceTypeName"), QStringLiteral("InvoiceCode"), QStringLiteral("InvoiceNo"),
         QStringLiteral("InvoiceAmount"), QStringLiteral("InvoiceDate"), QStringLiteral("InvoiceCheckResultTypeName")},
    };
    for (const QStringList &fields : rules) {
        if (fields.first().isEmpty() || grid->findColumn(fields.first()) < 0)
            continue;
        const QStringList keys = FreeGridFunctionKeys(grid);
        for (int i = 0; i < fields.size() && i < keys.size(); ++i)
            AddKeyToColumnCaption(grid, fields[i], keys[i]);
        break;
    }
    return true;
}

QStringList FreeGridFunctionKeys(TDBGridEh *grid)
{
    QStringList candidates = GridFunctionKeys;
    for (const QString &key : GridFunctionKeys)
        candidates << QStringLiteral("Shift+") + key;
    if (!grid)
        return candidates;
    auto *form = qobject_cast<QWidget *>(ComponentOwner(grid));
    if (!form)
        form = grid->window();
    // A key the form's buttons (or other grids) already carry would reach only the first
    // of the two in the handler's walk: the grid takes the keys nobody else has.
    for (const TFormShortcut &claim : FormShortcuts(form))
        if (claim.control != grid)
            candidates.removeAll(claim.key);
    return candidates;
}

bool AddKeyToColumnCaption(TDBGridEh *grid, const QString &fieldName, const QString &key)
{
    if (fieldName.isEmpty())
        return false;
    if (!grid)
        return true;
    QString wrapped = key.trimmed();
    if (!wrapped.startsWith(QLatin1Char('(')))
        wrapped = QLatin1Char('(') + wrapped + QLatin1Char(')');
    const int c = grid->findColumn(fieldName);
    if (c < 0)
        return true;
    const QString caption = grid->columnTitle(c);
    if (!caption.endsWith(wrapped)) {
        TColumnEh &column = grid->column(c);
        column.title = caption + QLatin1Char(' ') + wrapped;
        // The key lengthens the title: the column widens to show it whole ("价格百分比(%)
        // (F6)" would lose its key, the one part that tells the key).
        QFont font = grid->horizontalHeader()->font();
        font.setBold(font.bold() || column.titleBold);
        const int needed = QFontMetrics(font).horizontalAdvance(column.title) + TitlePadding;
        if (column.width > 0 && column.width < needed)
            column.width = needed;
        grid->applyColumns();
    }
    return true;
}

bool FocusColumnByKeyCaption(TDBGridEh *grid, const QString &key)
{
    if (!grid || key.isEmpty())
        return false;
    const int c = FocusGridColumnByCaptionEnd(grid, QLatin1Char('(') + key + QLatin1Char(')'));
    return c >= 0 && grid->fieldIndexOfColumn(c) >= 0;
}

bool SelectGridColumnByField(TDBGridEh *grid, const QString &fieldName)
{
    if (!grid)
        return false;
    for (int c = 0; c < grid->gridColumnCount(); ++c)
        if (grid->columns()[c].fieldName == fieldName)
            return FocusGridColumn(grid, c);
    return false;
}
