#include "shell/grids/gridfunctionkeys.h"

#include "foundation/widgets/formhotkeys.h"
#include "metadata/core/moduleclass.h"
#include "metadata/core/modulefieldclass.h"
#include "platform/widgets/dbgrideh.h"
#include "shell/appcontext.h"

namespace {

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
        for (int i = 0; i < fields.size() && i < GridFunctionKeys.size(); ++i)
            AddKeyToColumnCaption(grid, fields[i], GridFunctionKeys[i]);
        break;
    }
    return true;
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
        grid->column(c).title = caption + QLatin1Char(' ') + wrapped;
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
