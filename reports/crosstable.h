#pragma once
// A report grid that shows exactly two key columns and at least one sum column, turned into
// a cross table: the first key down the left, the second across the top, one value field in
// the cells, with a "合计" row and column, in the shared dialog made at start-up.
//
// The table is a string grid held by a model: cell (column c, row r) as in a string grid,
// row 0 holding the column keys and column 0 the row keys. A view shows row 0 and column 0
// as its fixed headers and the rest as editable cells. Only filled cells are stored, so a
// table of many keys costs what its rows cost, not keys × keys.
#include <QAbstractTableModel>
#include <QHash>
#include <QString>

class QWidget;
class TAppContext;
class TClientDataSet;
class TDBGridEh;
struct TModuleClass;

class TCrossTableModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TCrossTableModel(QObject *parent = nullptr);

    // The grid's size, fixed row and column included (1 x 1 at least).
    int ColCount() const { return m_colCount; }
    int RowCount() const { return m_rowCount; }
    // Cells outside a smaller size are dropped.
    void SetColCount(int count);
    void SetRowCount(int count);
    QString Cells(int col, int row) const;
    void SetCells(int col, int row, const QString &text);
    // Whether the cell was written since it was last emptied (an empty text counts).
    bool CellAssigned(int col, int row) const;
    // Every cell of rows from `fromRow` down emptied; the size stays.
    void ClearRowsFrom(int fromRow);
    // Calls back for every assigned cell, in no particular order.
    template <class F> void ForEachAssignedCell(F &&callback) const
    {
        for (auto it = m_cells.cbegin(); it != m_cells.cend(); ++it)
            callback(int(quint32(it.key())), int(it.key() >> 32), it.value());
    }

    // Changes between Begin and End reach the views once, as one reset.
    void BeginUpdate();
    void EndUpdate();

    // The view's part: the cells below row 0 and right of column 0; row 0 and column 0 are
    // the headers.
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    static quint64 key(int col, int row) { return (quint64(quint32(row)) << 32) | quint32(col); }
    void dropOutside();
    void changed(int col, int row);

    int m_colCount = 1;
    int m_rowCount = 1;
    QHash<quint64, QString> m_cells;
    int m_updating = 0;
};

// True when the grid shows such a layout; then the keys, the value field (the selected
// column's when it is a sum column, else the first) and its caption.
bool GetCrossTableFields(TAppContext &context, const TModuleClass &module, int tableNo, const TDBGridEh &grid,
                         QString &rowKeyField, QString &columnKeyField, QString &valueField,
                         QString &valueCaption);

// Every cell of rows 1 and below emptied; row 0 and the size stay.
void ClearStringGrid(TCrossTableModel &grid);
// The records of the data set (its current view) as a cross table of the two keys' texts,
// keys in the order they first appear. A key pair met once shows the value's text; a pair
// met again (the rows differ in a key the table does not show) shows the sum of its values
// as a currency text, texts that are no number counting 0, so the cells agree with the
// totals and the grid's footer. The cursor does not move. Without records only the grid is
// emptied (see ClearStringGrid).
void FillCrossTable(TClientDataSet &dataSet, TCrossTableModel &grid, const QString &rowKeyField,
                    const QString &columnKeyField, const QString &valueField, bool withTotals);
// A "合计" row under the rows and a "合计" column right of the columns, each cell the
// currency sum of the cells before it (texts that are no number count 0).
void AddCrossTableTotals(TCrossTableModel &grid);

// Fills the shared dialog and shows it modally; true.
bool ShowCrossTable(TClientDataSet &dataSet, const QString &rowKeyField, const QString &columnKeyField,
                    const QString &valueField, const QString &valueCaption);
// The start-up makes the shared dialog once (parent: the main window); freed with it.
void CreateShowTableForm(QWidget *mainWindow);
