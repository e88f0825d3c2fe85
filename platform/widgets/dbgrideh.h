#pragma once
// The data grid of every list, order and report screen: a table over a dataset with
// row numbers, titles in levels ("商品金额|单价"), a footer row of sums, icon columns and
// columns with an edit button. The grid follows the dataset's cursor and moves it when the
// user picks a row; it reads through the dataset's model, so showing rows never scrolls
// the dataset or fires its AfterScroll.
//
// Columns: by default every visible field in field order, titled by its display label;
// setColumns() chooses fields, titles, widths and footers. The grid's columns are numbered
// in that order; fields without a column are hidden.
#include "platform/dataset/clientdataset.h"
#include "platform/widgets/datasource.h"

#include <QColor>
#include <QHash>
#include <QPointer>
#include <QTableView>
#include <functional>
#include <vector>

class TDataSetModel;
class TGridTitleHeader;
class TGridFooter;
class TEditButtonDelegate;

enum class TFooterValueType { None, Sum, Avg, Count, StaticText };
enum class TSortMarker { None, Asc, Desc };

class TDBGridEh;
class QPainter;
class QAbstractItemDelegate;

// What the owner of a grid asks for one data cell before the grid draws its text: the
// background, the font's colour and added styles, a bar from the cell's left edge under the
// text and a shared image at the cell's right end over it. Left as constructed, the cell is
// drawn as without the hook (an image still goes over it).
struct TGridCellPaint {
    QColor background; // invalid: the grid's own (the current row keeps its highlight)
    QColor fontColor;  // invalid: the grid's own
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    int barWidth = 0; // pixels from the left edge, at most the cell's width
    QColor barColor;
    int rightImage = -1;      // shared image number drawn at the top right; -1 none
    bool ownerDrawn = false;  // the handler painted the whole cell itself: the grid draws nothing
    // A value that is a colour shows as a framed box of it in place of its text (on the
    // current row too, whose highlight would hide a background).
    QColor swatch;
    // Only the image, or nothing at all, was asked for.
    bool isPlain() const
    {
        return !background.isValid() && !fontColor.isValid() && !bold && !italic && !underline && !strikeOut &&
               barWidth <= 0 && !ownerDrawn && !swatch.isValid();
    }
};
// One data cell being painted: its grid column, its row (view position in the data set, the
// cursor does not move), its rectangle, whether it is on the current row, and the painter.
struct TGridCellPaintArgs {
    int column = -1;
    int row = -1;
    QRect rect;
    bool selected = false;
    QPainter *painter = nullptr;
};
using TGridCellPaintHandler = std::function<void(TDBGridEh *grid, const TGridCellPaintArgs &cell,
                                                 TGridCellPaint &paint)>;

// Runs for the ellipsis button of a column: the grid and its grid column (the row is current).
using TGridEditButtonHandler = std::function<void(TDBGridEh *grid, int column)>;

struct TColumnEh {
    QString fieldName;
    QString title;   // empty: the field's display label
    int width = 0;   // 0: from the field's display width or the title
    bool visible = true;
    bool readOnly = false;
    TFooterValueType footer = TFooterValueType::None;
    QString footerText;      // for StaticText
    bool editButton = false; // an ellipsis button in each cell
    bool showImage = false;  // the value is an icon number (or a Boolean, see imageForTrue)
    int imageForTrue = -1;   // icon shown for a true Boolean in an image column
    intptr_t tag = 0;        // the owner's object behind the column (a module field)
    QString hint;            // tool tip of the title
    bool titleBold = false;
    QColor titleColor;       // invalid: the header's own text colour
    // Horizontal alignment of the cells and the footer; none: numbers right, the rest left.
    Qt::Alignment alignment;
    QString displayFormat;   // the column's own format ("******" masks a number)
    TSortMarker sortMarker = TSortMarker::None;
    int sortIndex = 0;                   // place among the marked columns (1 first), 0 unmarked
    TGridEditButtonHandler onEditButton; // runs before editButtonClicked is emitted
    // A value list: the cell shows the pick-list text at the place of its value in the key
    // list (nothing for a value not listed) and is edited by choosing among the pick-list
    // texts, the matching key being written. Both lists have the same length.
    QStringList keyList;
    QStringList pickList;
    // A field whose text the cells show where it holds any (a name in the display language
    // beside the stored name); typing, sorting and searching keep to the column's own field.
    QString shownFieldName;
};

// A column of a field with a title and width; the other settings as defaulted above. An
// icon number for true makes it an image column of a Boolean field.
TColumnEh MakeGridColumn(const QString &fieldName, const QString &title, int width,
                         TFooterValueType footer = TFooterValueType::None, int imageForTrue = -1);

class TDBGridEh : public QTableView {
    Q_OBJECT
    Q_PROPERTY(QStringList columnTitles READ columnTitles WRITE setColumnTitles)
public:
    explicit TDBGridEh(QWidget *parent = nullptr);
    ~TDBGridEh() override;

    void setDataSource(TDataSource *source);
    TDataSource *dataSource() const { return m_source; }
    TClientDataSet *dataSet() const;
    TDataSetModel *dataModel() const { return m_model; }

    void setColumns(const QList<TColumnEh> &columns);
    const QList<TColumnEh> &columns() const { return m_columns; }
    int gridColumnCount() const { return int(m_columns.size()); }
    TColumnEh &column(int i) { return m_columns[i]; }
    // Grid column of a field name (letter case ignored), -1 when none.
    int findColumn(const QString &fieldName) const;
    // Re-applies the columns after they were changed through column().
    void applyColumns();
    QString columnTitle(int i) const;
    QStringList columnTitles() const;
    void setColumnTitles(const QStringList &titles);

    // Footer rows: 0 or 1.
    int footerRowCount() const { return m_footerRows; }
    void setFooterRowCount(int rows);
    // The footer text of grid column i (sum, average, count or the fixed text).
    QString footerText(int i) const;
    TGridFooter *footer() const { return m_footer; }
    TGridTitleHeader *titleHeader() const { return m_header; }

    int rowHeight() const;
    void setRowHeight(int height);
    void setTitleHeight(int height);
    bool isReadOnly() const { return m_readOnly; }
    void setReadOnly(bool on);
    // Column edit buttons are neither drawn nor pressed while the grid is read-only (a grid
    // whose buttons only edit). Off: the buttons stay, and their handlers decide.
    void setEditButtonsOnlyWhileEditable(bool on);
    // The edit buttons are out of use now.
    bool editButtonsHidden() const { return m_readOnly && m_editButtonsOnlyWhileEditable; }

    // Sort markers: with marking on, a click on a title cycles its column through
    // ascending, descending and unmarked; with multi marking a Ctrl+click adds the column
    // to the marked ones, a plain click marks it alone.
    void setSortMarking(bool on, bool multi);
    bool sortMarking() const { return m_sortMarking; }
    bool multiSortMarking() const { return m_multiSortMarking; }
    void toggleSortMarker(int column, bool keepOthers);
    // The marked grid columns in the order they were marked.
    QList<int> sortMarkedColumns() const;
    // Whether the search panel is on. The grid draws no panel above the titles; the flag is
    // kept for the screens that switch it.
    bool searchPanelEnabled() const { return m_searchPanel; }
    void setSearchPanelEnabled(bool on) { m_searchPanel = on; }

    // The cell-paint hook: asked for every painted data cell of the columns without an icon
    // or ellipsis button of their own. Without a handler the grid paints as it always did
    // (no extra work per cell); an empty handler removes the hook.
    void setCellPaintHandler(TGridCellPaintHandler handler);
    const TGridCellPaintHandler &cellPaintHandler() const { return m_cellPaint; }

    // Several rows may be selected at once, kept as the records' bookmarks so that scrolling,
    // a filter or a sort does not lose them: Ctrl+click adds or removes the clicked row,
    // Shift+click adds every row from the last clicked (or the current) one to the clicked
    // one, a plain click clears the selection. The selected rows are drawn highlighted like
    // the current row. Switching it off clears the selection.
    void setMultiSelect(bool on);
    bool multiSelect() const { return m_multiSelect; }
    // The selected rows' bookmarks in the order of the rows (rows a filter hides left out);
    // empty without multi-select or when no row is selected.
    QList<TBookmark> selectedRowBookmarks() const;
    void clearSelectedRows();
    // Adds (or, with on false, removes) the row at the view position, as a Ctrl+click would.
    void setRowSelected(int viewPos, bool on);
    bool isRowSelected(int viewPos) const;

    // Opening an editor from outside stays public (the override below is a protected one).
    using QAbstractItemView::edit;

    // Grid column of a model (field) column, -1 when the field has none.
    int gridColumnOfField(int fieldIndex) const;
    int fieldIndexOfColumn(int gridColumn) const;
    // The horizontal alignment the column of a model (field) column asks for; none when it
    // asks for none or the field has no column.
    Qt::Alignment columnAlignmentOfField(int fieldIndex) const;
    // The value list of the column of a model (field) column; null when it has none.
    const TColumnEh *valueListColumnOfField(int fieldIndex) const;
    // The model column whose text the cells of a model column show in place of their own
    // (TColumnEh::shownFieldName); -1 when none.
    int shownFieldOfField(int fieldIndex) const;

signals:
    // The ellipsis button of a cell of grid column `column` was pressed (the row is current).
    void editButtonClicked(int column);
    // The sort markers changed through a title click or toggleSortMarker.
    void sortMarkingChanged();

protected:
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void mousePressEvent(QMouseEvent *event) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex &index,
                                                         const QEvent *event = nullptr) const override;
    void updateGeometries() override;
    // A read-only column opens no editor.
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;

private:
    void followCursor(int row);
    // Marks the footer's sums stale; they are summed again when the footer is next shown or
    // read, so a run of writes costs one pass over the rows, not one per write.
    void recomputeFooter();
    void ensureFooter() const;
    void rebuildColumns();
    // Which field each grid column shows and which grid column shows each field, taken once
    // per layout: painting, the titles and the handlers ask for every cell and title, and a
    // search by name over the fields for each column made every such question cost columns
    // times fields. Checked against the data set's field count and the column's name, so a
    // change the grid was not told of is looked up again rather than answered wrongly.
    void ensureColumnMap() const;
    void dropColumnMap() const { m_columnMapStale = true; }
    // The width a column without its own takes: from the field's display width, at least as
    // wide as each part of its title. The titles' widths are kept per text for the grid's
    // font, so laying the same columns out again measures no text.
    int defaultColumnWidth(int field, const QString &title) const;
    // The lines a column's own title may wrap onto before the column is widened.
    static constexpr int MaxTitleLines = 2;
    QString footerFor(const TColumnEh &c) const;
    // Shows the selected rows and the current row as the view's selection.
    void showSelectedRows();

    QPointer<TDataSource> m_source;
    TDataSetModel *m_model;
    TGridTitleHeader *m_header;
    TGridFooter *m_footer;
    TEditButtonDelegate *m_buttonDelegate;
    QList<TColumnEh> m_columns;
    TGridCellPaintHandler m_cellPaint;
    QAbstractItemDelegate *m_plainDelegate = nullptr; // the view's own, while the hook replaces it
    QAbstractItemDelegate *m_paintDelegate = nullptr;
    bool m_defaultColumns = true;
    int m_footerRows = 0;
    bool m_readOnly = false;
    bool m_editButtonsOnlyWhileEditable = false;
    bool m_following = false;
    // Set while the columns are laid out, which lays the grid's geometry out once at the end
    // rather than after every column moved into place.
    bool m_layingColumns = false;
    // The rows were reset since the columns were last laid out: the next layout lays the
    // grid's geometry out even when it changes no section.
    bool m_geometryPending = true;
    int m_laidTitleLevels = 0; // the title levels of the last layout
    bool m_sortMarking = false;
    bool m_multiSortMarking = false;
    bool m_searchPanel = false;
    bool m_multiSelect = false;
    bool m_hasValueLists = false; // a column has a key list: cells are looked up
    QList<TBookmark> m_selectedRows; // in selection order
    TBookmark m_selectAnchor;        // where a Shift+click range starts
    mutable QStringList m_footerCache;
    mutable bool m_footerStale = true;
    QList<Qt::Alignment> m_fieldAlignments; // by model column, from the last layout
    QList<int> m_shownFields;               // by model column, from the last layout
    mutable std::vector<int> m_fieldOfColumn; // by grid column: model column, -1 none
    mutable std::vector<int> m_columnOfField; // by model column: first grid column, -1 none
    mutable const TClientDataSet *m_mappedDataSet = nullptr;
    mutable int m_mappedFieldCount = -1;
    mutable bool m_columnMapStale = true;
    // What the last layout gave each model column, so that laying the same columns out again
    // (once when the rows arrive, again when the screen hides its empty columns) touches only
    // what changed: Qt repaints and measures its titles again after every change of a section.
    struct TFieldCell {
        int kind = 0; // 0 the view's own, 1 image, 2 edit button, 3 value list, 4 check box
        int imageForTrue = -1;
        QStringList pickList;
        QAbstractItemDelegate *delegate = nullptr;
    };
    std::vector<TFieldCell> m_fieldCells;
    // The layout being made, by model column (kept to reuse its memory).
    struct TFieldLayout {
        bool hidden = true;
        int width = -1;
        TFieldCell cell;
    };
    std::vector<TFieldLayout> m_layout;
    mutable QHash<QString, int> m_titleWidths; // widest part of a title, for m_titleFontKey
    mutable QString m_titleFontKey;
};
