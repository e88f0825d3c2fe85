#include "shell/grids/modulegrid.h"

#include "foundation/columnwidthstore.h"
#include "foundation/widgets/datetimecontrol.h"
#include "foundation/widgets/translation.h"
#include "metadata/core/featureswitches.h"
#include "metadata/core/moduleclass.h"
#include "metadata/core/modulefieldclass.h"
#include "platform/stringlist.h"
#include "platform/widgets/gridfooter.h"
#include "shell/appcontext.h"
#include "shell/grids/generaldbgridobject.h"
#include "shell/grids/gridseams.h"

#include <QHeaderView>

namespace {

// Date columns: the calendar for the column whose button was pressed.
void openCalendar(TDBGridEh *grid, int column)
{
    TDateTimeControlClass::GridEditButtonClick(grid, column);
}

void storageLocationQuantity(TDBGridEh *grid, int column)
{
    if (const auto &hook = GridSeams().StorageLocationCodeQuantityEditButtonClick) {
        bool handled = false;
        hook(grid, column, handled);
    }
}

bool sameText(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

TColumnEh columnFor(TModuleFieldClass &field, bool editable, const TGridEditButtonHandler &handler)
{
    TColumnEh c;
    c.fieldName = field.FieldName;
    c.title = TranslateText(field.FieldCaption);
    c.alignment = Qt::AlignHCenter; // cells and footer, like the title
    c.tag = reinterpret_cast<intptr_t>(&field);
    c.titleBold = field.BoldFlag;
    c.hint = TranslateText(field.Hint);
    c.width = GridColumnWidthOf(field);
    c.readOnly = !editable || field.ReadOnlyFlag;
    const bool storageLocation = sameText(field.FieldUseTypeCode, ModuleGrid::StorageLocationCodeQuantityUseType);
    if (c.readOnly) {
        if (!storageLocation)
            c.titleColor = ModuleGrid::ReadOnlyTitleColor;
    } else if (field.RequiredFlag) {
        c.titleColor = ModuleGrid::RequiredTitleColor;
    }
    c.visible = field.VisibleFlag;
    if (field.SumFlag)
        c.footer = TFooterValueType::Sum;
    if (!field.ReadOnlyFlag) {
        if (sameText(field.FieldDataTypeCode, ModuleGrid::DateDataType)) {
            // The calendar writes the day into the cell: not for a column that is read-only.
            if (!c.readOnly) {
                c.editButton = true;
                c.onEditButton = openCalendar;
            }
        } else if (sameText(field.ControlTypeCode, ModuleGrid::PopUpBoxControlType) && handler) {
            c.editButton = true;
            c.onEditButton = handler;
        }
    }
    if (storageLocation) {
        c.editButton = true;
        c.onEditButton = storageLocationQuantity;
    }
    return c;
}

// Appends built columns in one go: every column change re-lays the whole grid out.
void setGridColumns(TDBGridEh *grid, const QList<TColumnEh> &columns)
{
    grid->setColumns(columns);
    for (const TColumnEh &c : columns)
        if (c.footer != TFooterValueType::None) {
            grid->setFooterRowCount(1);
            break;
        }
}

} // namespace

int GridColumnWidthOf(const TModuleFieldClass &field)
{
    int width = 0;
    if (!GetColumnWidth(field, width) || width <= 0)
        width = field.ColumnWidth;
    return width > 0 ? width : ModuleGrid::DefaultColumnWidth;
}

TModuleFieldClass *GridColumnField(const TDBGridEh *grid, int column)
{
    if (!grid || column < 0 || column >= grid->gridColumnCount())
        return nullptr;
    return reinterpret_cast<TModuleFieldClass *>(grid->columns()[column].tag);
}

void SetupModuleGrid(TAppContext &context, TDBGridEh *grid, int moduleNo, int tableNo, bool editable)
{
    if (!grid)
        return;
    // Editing, titles, indicator, resizable columns, lines, tabs, confirmed deletes; fixed
    // look, highlighted focus and row, sort marking (several columns), find dialog, row
    // numbers, column resizing and moving.
    // A grid whose columns are all read-only takes no edits at all (no calendar either).
    grid->setReadOnly(!editable);
    grid->verticalHeader()->setVisible(true);
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    grid->setSortMarking(true, true);
    grid->setSearchPanelEnabled(true);
    QFont bold = grid->footer()->font();
    bold.setBold(true);
    grid->footer()->setFont(bold);
    grid->setFooterRowCount(1);
    // Once per grid: a grid set up again keeps its one connection.
    if (!grid->property("ModuleGridSortConnected").toBool()) {
        QObject::connect(grid, &TDBGridEh::sortMarkingChanged, grid,
                         [grid] { TGeneralDBGridObject::SortMarkingChanged(grid); });
        grid->setProperty("ModuleGridSortConnected", true);
    }
    AddGridColumnsFromModule(context, grid, moduleNo, tableNo, editable);
    grid->setFooterRowCount(1);
}

void AddGridColumnsFromModule(TAppContext &context, TDBGridEh *grid, int moduleNo, int tableNo, bool editable,
                              const TGridEditButtonHandler &handler)
{
    if (!grid)
        return;
    ClearGridColumns(grid);
    QList<TColumnEh> columns;
    int cursor = 0;
    TModuleFieldClass *field = nullptr;
    // A grid that only shows its rows shows the name in the display language where one is
    // stored (the customer's English name in the English display); typing would change the
    // stored name, so an editable grid shows that one.
    const TModuleClass *module = context.Metadata.Modules.GetModuleByNo(moduleNo);
    const QString nameInLanguage =
        module && !editable && tableNo == 1 && !module->PrimaryNameField.isEmpty()
            ? GetLanguageFieldName(context.Metadata, *module, module->PrimaryNameField)
            : QString();
    while (context.Metadata.Fields.NextModuleField(moduleNo, tableNo, cursor, field))
        if (field) {
            columns << columnFor(*field, editable, handler);
            if (!nameInLanguage.isEmpty() && field->FieldName == module->PrimaryNameField &&
                nameInLanguage != field->FieldName)
                columns.last().shownFieldName = nameInLanguage;
        }
    setGridColumns(grid, columns);
}

void AddGridColumnsFromList(TDBGridEh *grid, const TStringList *list, const TGridEditButtonHandler &handler)
{
    if (!grid || !list)
        return;
    ClearGridColumns(grid);
    QList<TColumnEh> columns;
    for (int i = 0; i < list->Count(); ++i)
        if (TModuleFieldClass *field = list->ObjectAs<TModuleFieldClass>(i))
            columns << columnFor(*field, true, handler);
    setGridColumns(grid, columns);
}

void AddGridColumnsFromModuleFields(TDBGridEh *grid, const std::vector<TModuleFieldClass *> &fields,
                                    const TGridEditButtonHandler &handler)
{
    if (!grid)
        return;
    ClearGridColumns(grid);
    QList<TColumnEh> columns;
    for (TModuleFieldClass *field : fields)
        if (field)
            columns << columnFor(*field, true, handler);
    setGridColumns(grid, columns);
}

int AddGridColumnForField(TDBGridEh *grid, TModuleFieldClass *field, bool editable,
                          const TGridEditButtonHandler &handler)
{
    if (!grid || !field)
        return -1;
    QList<TColumnEh> columns = grid->columns();
    columns << columnFor(*field, editable, handler);
    setGridColumns(grid, columns);
    return int(columns.size()) - 1;
}

void ClearGridColumns(TDBGridEh *grid)
{
    if (!grid)
        return;
    try {
        grid->setColumns({});
        grid->setFooterRowCount(0);
    } catch (...) {
        // A grid whose data set refuses the re-layout keeps going with what it shows.
    }
}

int GetGridIndicatorWidth(const TDBGridEh *grid)
{
    if (!grid || grid->verticalHeader()->isHidden())
        return 0;
    // The indicator also shows row numbers, which can need more room than the indicator.
    return std::max(ModuleGrid::IndicatorWidth, grid->verticalHeader()->sizeHint().width());
}

int GetGridColumnsRight(const TDBGridEh *grid)
{
    if (!grid)
        return 0;
    int right = GetGridIndicatorWidth(grid);
    for (int i = 0; i < grid->gridColumnCount(); ++i) {
        const TColumnEh &c = grid->columns()[i];
        if (!c.visible)
            continue;
        // The width on screen once the column shows a field (the user may have resized it).
        const int field = grid->fieldIndexOfColumn(i);
        right += (field >= 0 ? grid->columnWidth(field) : c.width) + 1;
    }
    return right;
}
