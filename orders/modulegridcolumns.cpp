/*
 * Builds a grid's columns from module field descriptors and measures how far the grid's visible
 * columns reach to the right. The builder picks each width by precedence and copies each field's
 * visible and read-only flags onto its column.
 */
#include "orders/modulegridcolumns.h"

#include "foundation/columnwidthstore.h"
#include "foundation/widgets/translation.h"
#include "metadata/core/modulefieldclass.h"
#include "platform/widgets/dbgrideh.h"

#include <QHeaderView>

namespace {
constexpr int DefaultColumnWidth = 80;
}

void AddGridColumnsFromModuleFields(TDBGridEh *grid, const TModuleFieldClassArray &fields)
{
    if (!grid)
        return;
    QList<TColumnEh> columns;
    for (const TModuleFieldClass *f : fields) {
        // Null descriptors are skipped, so the grid can end up with fewer columns than the array
        // has entries.
        if (!f)
            continue;
        int width = 0;
        if (!GetColumnWidth(*f, width) || width <= 0)
            width = f->ColumnWidth;
        if (width <= 0)
            width = DefaultColumnWidth;
        TColumnEh c = MakeGridColumn(f->FieldName, TranslateText(f->FieldCaption), width);
        c.visible = f->VisibleFlag;
        c.readOnly = f->ReadOnlyFlag;
        columns << c;
    }
    grid->setColumns(columns);
}

int GridColumnsRight(const TDBGridEh *grid)
{
    if (!grid)
        return 0;
    // A hidden vertical header adds nothing; for example, a 30-wide header with visible columns of
    // 80 and 120 (and one hidden column of 50) gives 230.
    int right = grid->verticalHeader()->isHidden() ? 0 : grid->verticalHeader()->width();
    for (const TColumnEh &c : grid->columns())
        if (c.visible)
            right += c.width;
    return right;
}
