/*
 * Keeps a sparse string grid in a hash keyed by row and column, shows it to Qt views with row 0
 * and column 0 as headers, and fills it from a data set as a cross table. GetCrossTableFields
 * picks the two key fields and the value field from the report grid's visible columns by their
 * SumFlag. FillCrossTable then empties the grid, grows it as new key texts appear and adds up
 * repeated key pairs, and AddCrossTableTotals appends a total row and column. BeginUpdate and
 * EndUpdate nest by a counter, so a whole fill, totals included, reaches the views as one reset.
 */
#include "reports/crosstable.h"

#include "foundation/currencyarithmetic.h"
#include "foundation/numberfunctions.h"
#include "metadata/core/modulefieldfunctions.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/widgets/dbgrideh.h"
#include "shell/appcontext.h"
#include "shell/shelltext.h"

#include <QStringList>
#include <algorithm>
#include <vector>

// ---- the string grid ------------------------------------------------------------------------

TCrossTableModel::TCrossTableModel(QObject *parent) : QAbstractTableModel(parent) {}

void TCrossTableModel::SetColCount(int count)
{
    // Clamped to 1 so the fixed row and column always exist and columnCount(), which is m_colCount
    // - 1, never goes negative.
    count = std::max(count, 1);
    if (count == m_colCount)
        return;
    // Outside a Begin/EndUpdate bracket the size change is a reset of its own; inside one, the
    // outer bracket's reset covers it.
    if (!m_updating)
        beginResetModel();
    // Taken before m_colCount is overwritten; only a shrink can leave cells outside, so a growing
    // grid skips the scan.
    const bool smaller = count < m_colCount;
    m_colCount = count;
    if (smaller)
        dropOutside();
    if (!m_updating)
        endResetModel();
}

void TCrossTableModel::SetRowCount(int count)
{
    // Same rules as SetColCount, for rows.
    count = std::max(count, 1);
    if (count == m_rowCount)
        return;
    if (!m_updating)
        beginResetModel();
    const bool smaller = count < m_rowCount;
    m_rowCount = count;
    if (smaller)
        dropOutside();
    if (!m_updating)
        endResetModel();
}

void TCrossTableModel::dropOutside()
{
    // Visits every stored cell once, so the cost follows the filled cells, not the grid's area.
    for (auto it = m_cells.begin(); it != m_cells.end();) {
        // Decodes key(): the low 32 bits hold the column, the high 32 the row.
        const int col = int(quint32(it.key()));
        const int row = int(it.key() >> 32);
        if (col >= m_colCount || row >= m_rowCount)
            it = m_cells.erase(it);
        else
            ++it;
    }
}

QString TCrossTableModel::Cells(int col, int row) const
{
    // An unwritten cell reads as an empty string, just like a cell written empty; CellAssigned
    // tells the two apart.
    return m_cells.value(key(col, row));
}

bool TCrossTableModel::CellAssigned(int col, int row) const
{
    return m_cells.contains(key(col, row));
}

void TCrossTableModel::SetCells(int col, int row, const QString &text)
{
    // Writes outside the current size are dropped, so a caller grows the grid first, as
    // FillCrossTable does before naming a new key.
    if (col < 0 || row < 0 || col >= m_colCount || row >= m_rowCount)
        return;
    m_cells.insert(key(col, row), text);
    changed(col, row);
}

// With fromRow 1 the header row 0 stays; with 0 every cell goes, but the size stays either way.
void TCrossTableModel::ClearRowsFrom(int fromRow)
{
    if (!m_updating)
        beginResetModel();
    for (auto it = m_cells.begin(); it != m_cells.end();) {
        if (int(it.key() >> 32) >= fromRow)
            it = m_cells.erase(it);
        else
            ++it;
    }
    if (!m_updating)
        endResetModel();
}

// Maps grid coordinates to the view, which starts one row and one column in: SetCells(3, 0, ...)
// updates horizontal header section 2, and SetCells(2, 4, ...) updates view index (3, 1). The
// corner cell (0, 0) has no place in the view and signals nothing.
void TCrossTableModel::changed(int col, int row)
{
    // Inside a bracket the closing reset refreshes everything, so single signals are skipped.
    if (m_updating)
        return;
    if (row == 0 && col > 0)
        emit headerDataChanged(Qt::Horizontal, col - 1, col - 1);
    else if (col == 0 && row > 0)
        emit headerDataChanged(Qt::Vertical, row - 1, row - 1);
    else if (row > 0 && col > 0) {
        const QModelIndex at = index(row - 1, col - 1);
        emit dataChanged(at, at);
    }
}

void TCrossTableModel::BeginUpdate()
{
    // Only the outermost BeginUpdate starts the reset; nested calls just count.
    if (m_updating++ == 0)
        beginResetModel();
}

void TCrossTableModel::EndUpdate()
{
    // Extra EndUpdate calls at a count of 0 are ignored; only the one that brings the count back
    // to 0 ends the reset.
    if (m_updating > 0 && --m_updating == 0)
        endResetModel();
}

int TCrossTableModel::rowCount(const QModelIndex &parent) const
{
    // The fixed row is the header, not a view row: a grid of 4 rows shows 3.
    return parent.isValid() ? 0 : m_rowCount - 1;
}

int TCrossTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_colCount - 1;
}

QVariant TCrossTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return Cells(index.column() + 1, index.row() + 1);
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    return {};
}

bool TCrossTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    // Goes through SetCells so an edit raises the same change signal as code writes.
    SetCells(index.column() + 1, index.row() + 1, value.toString());
    return true;
}

QVariant TCrossTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == Qt::DisplayRole)
        return orientation == Qt::Horizontal ? Cells(section + 1, 0) : Cells(0, section + 1);
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    return {};
}

Qt::ItemFlags TCrossTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

// ---- the layout of a report grid ------------------------------------------------------------

namespace {

// The field of the grid's current column; before any cell is current, that of the first
// visible column (where the grid's selection starts).
QString selectedFieldName(const TDBGridEh &grid)
{
    const QModelIndex current = grid.currentIndex();
    if (current.isValid()) {
        // A negative result means no grid column matches, and the search falls through to the
        // first visible named column.
        const int column = grid.gridColumnOfField(current.column());
        if (column >= 0)
            return grid.columns().at(column).fieldName;
    }
    for (const TColumnEh &column : grid.columns()) {
        if (column.visible && !column.fieldName.isEmpty())
            return column.fieldName;
    }
    return {};
}

} // namespace

bool GetCrossTableFields(TAppContext &context, const TModuleClass &module, int tableNo, const TDBGridEh &grid,
                         QString &rowKeyField, QString &columnKeyField, QString &valueField,
                         QString &valueCaption)
{
    // No visible named column leaves nothing selected and no layout.
    const QString selected = selectedFieldName(grid);
    if (selected.isEmpty())
        return false;
    QStringList keys;
    QStringList values;
    // Each visible column found in the module's metadata counts as a value when it has SumFlag and
    // as a key otherwise; columns without metadata take no part.
    for (const TColumnEh &column : grid.columns()) {
        if (!column.visible)
            continue;
        TModuleFieldClass *field = nullptr;
        if (!context.Metadata.Fields.FindModuleField(module.ModuleNo, tableNo, column.fieldName, field) ||
            !field)
            continue;
        (field->SumFlag ? values : keys) << field->FieldName;
    }
    // Three key columns, or one, or no sum column at all, are no cross table.
    if (keys.size() != 2 || values.isEmpty())
        return false;
    // The keys keep the grid's left-to-right order: the first runs down the left, the second
    // across the top.
    rowKeyField = keys.at(0);
    columnKeyField = keys.at(1);
    valueField = values.first();
    // The selected column wins only if it is a sum column, compared case-insensitively; with Qty
    // and Amount as values and Amount selected, Amount is used, otherwise Qty.
    for (const QString &name : values) {
        if (name.compare(selected, Qt::CaseInsensitive) == 0) {
            valueField = name;
            break;
        }
    }
    valueCaption = GetModuleFieldCaption(context.Metadata, module.ModuleNo, tableNo, valueField);
    return true;
}

// ---- filling --------------------------------------------------------------------------------

void ClearStringGrid(TCrossTableModel &grid)
{
    grid.ClearRowsFrom(1);
}

void FillCrossTable(TClientDataSet &dataSet, TCrossTableModel &grid, const QString &rowKeyField,
                    const QString &columnKeyField, const QString &valueField, bool withTotals)
{
    grid.BeginUpdate();
    // The guard runs EndUpdate on every way out, the early return and exceptions included, so the
    // bracket never stays open.
    struct TEndUpdate {
        TCrossTableModel &grid;
        ~TEndUpdate() { grid.EndUpdate(); }
    } endUpdate{grid};

    ClearStringGrid(grid);
    if (!dataSet.Active() || dataSet.IsEmpty())
        return;
    // An open edit counts as the rows show it.
    dataSet.CheckBrowseMode();
    const int rowKey = dataSet.FieldByName(rowKeyField).Index();
    const int columnKey = dataSet.FieldByName(columnKeyField).Index();
    const int value = dataSet.FieldByName(valueField).Index();
    // Shrinking to 1 x 1 also drops the previous fill's header texts, so keys take rows and
    // columns from 1 on in first-seen order.
    grid.SetRowCount(1);
    grid.SetColCount(1);
    QHash<QString, int> rowOfKey;
    QHash<QString, int> columnOfKey;
    const int count = dataSet.ViewCount();
    // Reserves for at most 65536 row keys, so a huge view does not allocate for every record up
    // front.
    rowOfKey.reserve(std::min(count, 1 << 16));
    // Read by view position: the cursor never moves, so no AfterScroll fires and the current
    // record stays where it was.
    for (int pos = 0; pos < count; ++pos) {
        const QString rowText = dataSet.TextAt(pos, rowKey);
        auto r = rowOfKey.constFind(rowText);
        if (r == rowOfKey.constEnd()) {
            // A new key takes the next row: with RowCount 3 (header plus two keys), it goes to row
            // 3 and the grid grows to 4 rows.
            const int row = grid.RowCount();
            grid.SetRowCount(row + 1);
            grid.SetCells(0, row, rowText);
            r = rowOfKey.insert(rowText, row);
        }
        const QString columnText = dataSet.TextAt(pos, columnKey);
        auto c = columnOfKey.constFind(columnText);
        if (c == columnOfKey.constEnd()) {
            const int col = grid.ColCount();
            grid.SetColCount(col + 1);
            grid.SetCells(col, 0, columnText);
            c = columnOfKey.insert(columnText, col);
        }
        const QString valueText = dataSet.TextAt(pos, value);
        // The first value of a pair is stored verbatim, not normalised as currency.
        if (!grid.CellAssigned(c.value(), r.value())) {
            grid.SetCells(c.value(), r.value(), valueText);
        } else {
            // Rows differing only in a key the table leaves out share one cell: their values
            // add up, as in the totals, instead of the last one hiding the others.
            const TCurrency sum =
                CurrencyMath::Add(StrToCurrZero(grid.Cells(c.value(), r.value())), StrToCurrZero(valueText));
            grid.SetCells(c.value(), r.value(), sum.toString());
        }
    }
    if (withTotals)
        AddCrossTableTotals(grid);
}

void AddCrossTableTotals(TCrossTableModel &grid)
{
    // Nested inside FillCrossTable's bracket, this causes no extra reset.
    grid.BeginUpdate();
    // The first row after the data becomes the total row.
    const int totalRow = grid.RowCount();
    const int lastColumn = grid.ColCount() - 1;
    // One pass over the filled cells gives both the column sums (rows 1 to the last) and
    // the row sums (columns 1 to the last).
    std::vector<TCurrency> columnSums(size_t(lastColumn + 1));
    std::vector<TCurrency> rowSums(size_t(totalRow + 1));
    grid.ForEachAssignedCell([&](int col, int row, const QString &text) {
        // Header cells and anything outside the data area are not summed.
        if (row < 1 || row >= totalRow || col < 1 || col > lastColumn)
            return;
        const TCurrency v = StrToCurrZero(text);
        columnSums[size_t(col)] = CurrencyMath::Add(columnSums[size_t(col)], v);
        rowSums[size_t(row)] = CurrencyMath::Add(rowSums[size_t(row)], v);
    });
    grid.SetRowCount(totalRow + 1);
    grid.SetCells(0, totalRow, Tx(u"合计"));
    // The sum of the column sums, and so of every data cell.
    TCurrency grandTotal;
    for (int col = 1; col <= lastColumn; ++col) {
        grid.SetCells(col, totalRow, columnSums[size_t(col)].toString());
        grandTotal = CurrencyMath::Add(grandTotal, columnSums[size_t(col)]);
    }
    // Stored as the total row's row sum so the loop below writes it into the corner cell.
    rowSums[size_t(totalRow)] = grandTotal;
    // For two key rows and two key columns the grid is 3 x 3 before: the totals go to row 3 and
    // column 3, making it 4 x 4.
    const int totalColumn = lastColumn + 1;
    grid.SetColCount(totalColumn + 1);
    grid.SetCells(totalColumn, 0, Tx(u"合计"));
    for (int row = 1; row <= totalRow; ++row)
        grid.SetCells(totalColumn, row, rowSums[size_t(row)].toString());
    grid.EndUpdate();
}
