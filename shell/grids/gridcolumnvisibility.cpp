/*
 * Changes which columns of a TDBGridEh show and how listed fields display. Each routine edits the
 * grid's column records, then lays the grid out with applyColumns only when something changed.
 * Comma field lists are split by fieldNames. The finance routines check the employee's right
 * first, then mask the data set and the grid alike.
 */
#include "shell/grids/gridcolumnvisibility.h"

#include "metadata/core/moduleclass.h"
#include "metadata/core/modulefieldclass.h"
#include "metadata/core/modulemetadata.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/widgets/dbgrideh.h"
#include "shell/appcontext.h"
#include "shell/grids/modulegrid.h"

namespace {

// Parts are trimmed and blank ones dropped, so " Price, ,Qty," yields Price and Qty.
QStringList fieldNames(const QString &list)
{
    QStringList names;
    for (const QString &part : list.split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (const QString name = part.trimmed(); !name.isEmpty())
            names << name;
    return names;
}

} // namespace

void HideGridColumn(TDBGridEh *grid, const QString &fieldName)
{
    if (!grid)
        return;
    // An absent or already hidden field causes no re-layout.
    if (const int c = grid->findColumn(fieldName); c >= 0 && grid->columns()[c].visible) {
        grid->column(c).visible = false;
        grid->applyColumns();
    }
}

void HideGridColumns(TDBGridEh *grid, const QStringList &fieldNames)
{
    if (!grid)
        return;
    // The grid is laid out once for the whole list, and not at all when no listed column was still
    // visible.
    bool changed = false;
    for (const QString &name : fieldNames)
        if (const int c = grid->findColumn(name); c >= 0 && grid->columns()[c].visible) {
            grid->column(c).visible = false;
            changed = true;
        }
    if (changed)
        grid->applyColumns();
}

bool IsHiddenFinanceField(const TAppContext &context, const TModuleClass &module, int tableNo,
                          const QString &fieldName)
{
    return !context.State.CanViewFinanceFields && IsFinanceField(context.Metadata, module, tableNo, fieldName);
}

void MaskFinanceFields(const TAppContext &context, const TModuleClass &module, int tableNo, TClientDataSet *ds,
                       TDBGridEh *grid)
{
    if (context.State.CanViewFinanceFields)
        return;
    // The joined list feeds both mask routines the same text; an empty one means the table has no
    // finance fields.
    const QString list = FinanceFieldNames(context.Metadata, module, tableNo).join(u',');
    if (list.isEmpty())
        return;
    MaskDatasetFields(ds, list, false);
    MaskGridColumns(grid, list, false);
}

void MaskDatasetFields(TClientDataSet *ds, const QString &fieldList, bool show)
{
    if (!ds)
        return;
    // Only a field whose format differs gets the setter call.
    const QString format = show ? QString() : ModuleGrid::MaskedDisplayFormat;
    for (const QString &name : fieldNames(fieldList))
        if (TField *f = ds->FindField(name); f && f->DisplayFormat() != format)
            f->SetDisplayFormat(format);
}

void MaskGridColumns(TDBGridEh *grid, const QString &fieldList, bool show)
{
    if (!grid)
        return;
    bool changed = false;
    for (const QString &name : fieldNames(fieldList)) {
        const int c = grid->findColumn(name);
        if (c < 0)
            continue;
        TColumnEh &col = grid->column(c);
        if (show) {
            col.displayFormat.clear();
            col.visible = true;
        } else {
            col.displayFormat = ModuleGrid::MaskedDisplayFormat;
            col.visible = false;
        }
        changed = true;
    }
    if (changed)
        grid->applyColumns();
}

void SetGridColumnsVisibility(TAppContext &context, const TModuleClass &module, int tableNo, TDBGridEh *grid,
                              const QString &fieldList, bool keepListed, bool applyNow)
{
    if (!grid)
        return;
    const QStringList listed = fieldNames(fieldList);
    const bool canSeeFinance = context.State.CanViewFinanceFields;
    for (int c = 0; c < grid->gridColumnCount(); ++c) {
        TColumnEh &col = grid->column(c);
        TModuleFieldClass *field = nullptr;
        // An unbound column, or one whose name the module table does not register, ends up hidden
        // regardless of the metadata flags.
        const bool bound = grid->fieldIndexOfColumn(c) >= 0;
        bool visible = bound && context.Metadata.Fields.FindModuleField(module.ModuleNo, tableNo, col.fieldName, field) &&
                       field->VisibleFlag && (!field->FinanceFieldFlag || canSeeFinance);
        // The listed check ignores letter case and applies only to read-only columns.
        if (!keepListed && col.readOnly && listed.contains(col.fieldName, Qt::CaseInsensitive))
            visible = false;
        col.visible = visible;
    }
    if (applyNow)
        grid->applyColumns();
}
