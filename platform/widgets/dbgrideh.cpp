/*
 * Shows a dataset's fields in a QTableView whose model has one column per field, laid out and
 * painted as the grid columns (TColumnEh) ask. Grid columns are matched to fields by name in
 * ensureColumnMap; the cached maps m_fieldOfColumn and m_columnOfField are checked against the
 * fields' names whenever they are used. rebuildColumns runs on each model reset and each
 * setColumns call: it orders, sizes and hides sections and installs one cell delegate per field.
 * The current row follows the dataset's cursor both ways, with m_following stopping the echo.
 * Footer values are computed lazily from storage on paint, and a multi-row selection is kept as
 * bookmarks and redrawn by showSelectedRows.
 */
#include "platform/widgets/dbgrideh.h"

#include "platform/dataset/clientdataset.h"
#include "platform/dataset/datasetmodel.h"
#include "platform/dataset/fieldvalueerror.h"
#include "platform/widgets/application.h"
#include "platform/widgets/griddelegates.h"
#include "platform/widgets/gridfooter.h"
#include "platform/widgets/gridheader.h"
#include "platform/widgets/gridtextcell.h"
#include "platform/widgets/icontable.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTimer>
#include <QStyledItemDelegate>
#include <algorithm>
#include <iterator>
#include <utility>

// A non-negative imageForTrue turns on the image cell; -1 gives a plain column.
TColumnEh MakeGridColumn(const QString &fieldName, const QString &title, int width, TFooterValueType footer,
                         int imageForTrue)
{
    TColumnEh c;
    c.fieldName = fieldName;
    c.title = title;
    c.width = width;
    c.footer = footer;
    c.showImage = imageForTrue >= 0;
    c.imageForTrue = imageForTrue;
    return c;
}

namespace {

// The grid's model: the cells of a column with an alignment of its own take it, the others
// keep the data set's alignment by type.
class TGridDataModel final : public TDataSetModel {
public:
    // Keeps the grid to ask it for per-field alignment, shown-field and value-list settings while
    // answering data().
    explicit TGridDataModel(TDBGridEh *grid) : TDataSetModel(grid), m_grid(grid) {}
    QVariant data(const QModelIndex &index, int role) const override
    {
        // An own alignment only sets the horizontal part; cells are always centred vertically
        // then.
        if (role == Qt::TextAlignmentRole && index.isValid())
            if (const Qt::Alignment own = m_grid->columnAlignmentOfField(index.column()))
                return QVariant(int(own | Qt::AlignVCenter));
        if (role == Qt::DisplayRole && index.isValid())
            if (const int shown = m_grid->shownFieldOfField(index.column()); shown >= 0) {
                const QVariant text = TDataSetModel::data(this->index(index.row(), shown), Qt::DisplayRole);
                if (!text.toString().isEmpty())
                    return text;
            }
        if ((role == Qt::DisplayRole || role == Qt::EditRole) && index.isValid())
            if (const TColumnEh *c = m_grid->valueListColumnOfField(index.column())) {
                // Used for EditRole as well, so an editor opens on the shown text. For example,
                // with keyList {"A","B"} and pickList {"Active","Blocked"}, a stored "B" shows
                // "Blocked"; a stored value not in the key list shows empty.
                const int at = c->keyList.indexOf(TDataSetModel::data(index, Qt::EditRole).toString());
                return at >= 0 ? c->pickList.value(at) : QString();
            }
        return TDataSetModel::data(index, role);
    }
    // A typed value the field refuses (text that is no number in a numeric column) leaves the
    // cell as it was and its message is reported, as is an error of a change rule that runs on
    // the write. Nothing unwinds through the view's commit of the editor, which would leave
    // the view unable to open an editor again; and the message box waits until the view has
    // finished with its editor: a box shown from inside the commit runs events while the
    // editor is being closed, and the view then used an editor already gone.
    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        QVariant written = value;
        if (role == Qt::EditRole && index.isValid())
            if (const TColumnEh *c = m_grid->valueListColumnOfField(index.column())) {
                // A shown text stands for its key; a key may be given as it is; nothing else
                // is a value of the list.
                const QString text = value.toString();
                // The reverse of data(): "Blocked" is written as "B", "B" is written as it is, and
                // empty text passes to clear the field; any other text is refused without a write.
                const int at = c->pickList.indexOf(text);
                if (at >= 0)
                    written = c->keyList.value(at);
                else if (!text.isEmpty() && !c->keyList.contains(text))
                    return false;
            }
        // Errors are caught and only reported later, so setData itself returns false instead of
        // throwing.
        std::exception_ptr error;
        try {
            return TDataSetModel::setData(index, written, role);
        } catch (EFieldValueError &e) {
            // The message names the column as the user sees it, not the field's inner name.
            const int column = m_grid->gridColumnOfField(index.column());
            if (column >= 0)
                e.setCaption(m_grid->columnTitle(column));
            // The error is copied with its new caption before the handler's copy goes.
            error = std::make_exception_ptr(e);
        } catch (...) {
            error = std::current_exception();
        }
        // Queued, so the report runs after the view has finished closing its editor.
        QMetaObject::invokeMethod(m_grid, [error] { ReportException(error); }, Qt::QueuedConnection);
        return false;
    }

private:
    TDBGridEh *m_grid;
};

// The painter of the grid's plain columns while an owner's cell-paint hook is set: the
// background and a bar first, then the text with the asked font colour and styles (drawn
// over the bar without erasing it), then the image at the right end.
class TCellPaintDelegate final : public TTextCellDelegate {
public:
    // Installed as the grid's item delegate only while a cell-paint handler is set (see
    // setCellPaintHandler).
    explicit TCellPaintDelegate(TDBGridEh *grid) : TTextCellDelegate(grid), m_grid(grid) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const TGridCellPaintHandler &handler = m_grid->cellPaintHandler();
        const int column = m_grid->gridColumnOfField(index.column());
        // Fields not shown by any grid column, or no handler, paint as plain text.
        if (!handler || column < 0) {
            TTextCellDelegate::paint(painter, option, index);
            return;
        }
        const bool selected = option.state & QStyle::State_Selected;
        TGridCellPaint cell;
        handler(m_grid, TGridCellPaintArgs{column, index.row(), option.rect, selected, painter}, cell);
        // The handler painted the whole cell itself; nothing more is drawn, not even the right
        // image.
        if (cell.ownerDrawn)
            return;
        // A handler that asked for nothing special gets the ordinary text painting; otherwise the
        // cell is painted piece by piece.
        if (cell.isPlain()) {
            TTextCellDelegate::paint(painter, option, index);
        } else {
            QStyleOptionViewItem opt = option;
            initStyleOption(&opt, index);
            paintCell(painter, opt, cell, selected);
        }
        // The image goes over what was painted, flush with the cell's right edge and at its top.
        if (cell.rightImage >= 0) {
            const QPixmap pm = BaseIcons().smallPixmap(cell.rightImage);
            if (!pm.isNull())
                painter->drawPixmap(option.rect.left() + option.rect.width() - pm.width(), option.rect.top(), pm);
        }
    }

private:
    static void paintCell(QPainter *painter, QStyleOptionViewItem &opt, const TGridCellPaint &cell, bool selected)
    {
        // The text is taken out of the option so the style draws only background, selection and
        // focus; the text is drawn afterwards on top of the bar.
        const QWidget *w = opt.widget;
        QStyle *style = w ? w->style() : QApplication::style();
        const QString text = opt.text;
        opt.text.clear();
        // A selected cell keeps the selection highlight instead of the asked background.
        if (cell.background.isValid() && !selected)
            opt.backgroundBrush = cell.background;
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, w);
        if (cell.barWidth > 0)
            painter->fillRect(QRect(opt.rect.left(), opt.rect.top(), std::min(cell.barWidth, opt.rect.width()),
                                    opt.rect.height()),
                              cell.barColor);
        if (cell.swatch.isValid()) {
            // A colour sample replaces the text. Its box is inset 3 px at top and left and 4 px at
            // right and bottom: a 60x17 cell gives a 53x10 box.
            const QRect box = opt.rect.adjusted(3, 3, -4, -4);
            painter->save();
            painter->setPen(QColor(128, 128, 128));
            painter->setBrush(cell.swatch);
            painter->drawRect(box);
            painter->restore();
            return;
        }
        if (text.isEmpty())
            return;
        QFont font = opt.font;
        // Styles are only added to the view's font, never taken away.
        font.setBold(font.bold() || cell.bold);
        font.setItalic(font.italic() || cell.italic);
        font.setUnderline(font.underline() || cell.underline);
        font.setStrikeOut(font.strikeOut() || cell.strikeOut);
        const QPalette::ColorGroup group = opt.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
        // Without an asked colour, the palette's text or highlighted-text colour is used, from the
        // disabled group when the view is disabled.
        const QColor color = cell.fontColor.isValid()
                                 ? cell.fontColor
                                 : opt.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text);
        QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, w);
        // The text keeps the focus-frame margin plus one pixel on each side and is elided to the
        // width left.
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, w) + 1;
        textRect.adjust(margin, 0, -margin, 0);
        painter->save();
        painter->setFont(font);
        painter->setPen(color);
        painter->drawText(textRect, int(opt.displayAlignment),
                          QFontMetrics(font).elidedText(text, opt.textElideMode, textRect.width()));
        painter->restore();
    }

    TDBGridEh *m_grid;
};

} // namespace

TDBGridEh::TDBGridEh(QWidget *parent)
    : QTableView(parent), m_model(new TGridDataModel(this)), m_header(new TGridTitleHeader(this)),
      m_footer(nullptr), m_buttonDelegate(new TEditButtonDelegate(this))
{
    // Header providers take logical section numbers, which are model field indexes, and map them
    // to grid columns; a field with no column gets an empty title or default style.
    setHorizontalHeader(m_header);
    setVerticalHeader(new TGridRowHeader(this));
    m_header->setTitleProvider([this](int logical) {
        const int c = gridColumnOfField(logical);
        return c >= 0 ? columnTitle(c) : QString();
    });
    m_header->setStyleProvider([this](int logical) {
        TGridTitleStyle style;
        const int c = gridColumnOfField(logical);
        if (c < 0)
            return style;
        const TColumnEh &col = m_columns[c];
        style.bold = col.titleBold;
        style.color = col.titleColor;
        style.hint = col.hint;
        style.sortMarker = int(col.sortMarker);
        return style;
    });
    connect(m_header, &QHeaderView::sectionClicked, this, [this](int logical) {
        const int c = gridColumnOfField(logical);
        // Clicks change sort markers only while sort marking is on; Ctrl adds to the markers only
        // when multi-marking is allowed.
        if (!m_sortMarking || c < 0)
            return;
        const bool add = m_multiSortMarking && (QGuiApplication::keyboardModifiers() & Qt::ControlModifier);
        runGuarded([&] { toggleSortMarker(c, add); });
    });
    setModel(m_model);
    setItemDelegate(new TTextCellDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // No editing until setReadOnly(false) turns the edit triggers on.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    setRowHeight(17);
    verticalHeader()->setDefaultAlignment(Qt::AlignCenter);

    // Made after the header it follows; hidden until setFooterRowCount asks for a row.
    m_footer = new TGridFooter(m_header, this);
    m_footer->hide();
    m_footer->setTextProvider([this](int logical) {
        const int c = gridColumnOfField(logical);
        return c >= 0 ? footerText(c) : QString();
    });
    m_footer->setAlignmentProvider([this](int logical) {
        if (const Qt::Alignment own = columnAlignmentOfField(logical))
            return own;
        // Without an own alignment the footer takes the horizontal part of the model's alignment
        // for the first row, left when that gives no value.
        const QVariant a = m_model->data(m_model->index(0, logical), Qt::TextAlignmentRole);
        return a.isValid() ? Qt::Alignment(a.toInt()) & Qt::AlignHorizontal_Mask : Qt::AlignLeft;
    });
    // The footer repaints on horizontal scrolling so its cells stay under their sections.
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, m_footer, qOverload<>(&QWidget::update));

    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        // Forces rebuildColumns to update the geometry even when no section changes.
        m_geometryPending = true;
        rebuildColumns();
        recomputeFooter();
        if (TClientDataSet *ds = dataSet())
            followCursor(ds->CurrentViewPos());
        if (m_multiSelect)
            showSelectedRows();
        // The reset's own layout of the rows is left for later by the view, which does it
        // when it is next painted, and then repaints all its rows again: done now, the rows'
        // first paint is their only one.
        executeDelayedItemsLayout();
    });
    // Any data change only marks the footer stale; it is recomputed on its next paint.
    connect(m_model, &QAbstractItemModel::dataChanged, this, [this] {
        recomputeFooter();
        // A sort moves the selected records to other rows.
        if (m_multiSelect)
            showSelectedRows();
    });
    // The dataset's cursor moves drive the view's current row.
    connect(m_model, &TDataSetModel::currentRowChanged, this, [this](int row) { followCursor(row); });
    connect(m_buttonDelegate, &TEditButtonDelegate::buttonClicked, this, [this](const QModelIndex &index) {
        runGuarded([&] {
            // A button clicked on another row moves the dataset there first; SetRecNo counts from
            // 1, so row 0 is record 1.
            if (TClientDataSet *ds = dataSet(); ds && ds->CurrentViewPos() != index.row())
                ds->SetRecNo(index.row() + 1);
            const int column = gridColumnOfField(index.column());
            // Copied: the handler may set the columns up anew.
            const TGridEditButtonHandler handler = column >= 0 ? m_columns[column].onEditButton
                                                               : TGridEditButtonHandler();
            if (handler)
                handler(this, column);
            // The signal follows the column's handler and carries -1 for a field with no grid
            // column.
            emit editButtonClicked(column);
        });
    });
}

TDBGridEh::~TDBGridEh() = default;

// The first handler saves the current item delegate and makes the painting delegate once; clearing
// the handler puts the saved delegate back, and the painting delegate is kept for reuse.
void TDBGridEh::setCellPaintHandler(TGridCellPaintHandler handler)
{
    m_cellPaint = std::move(handler);
    if (m_cellPaint) {
        if (!m_paintDelegate) {
            m_plainDelegate = itemDelegate();
            m_paintDelegate = new TCellPaintDelegate(this);
        }
        setItemDelegate(m_paintDelegate);
    } else if (m_paintDelegate) {
        setItemDelegate(m_plainDelegate);
    }
    viewport()->update();
}

void TDBGridEh::setDataSource(TDataSource *source)
{
    // Every connection from the old source to the grid goes.
    if (m_source)
        disconnect(m_source, nullptr, this, nullptr);
    m_source = source;
    m_model->setDataSet(source ? source->dataSet() : nullptr);
    if (source) {
        // A source that is pointed at another dataset takes the grid along.
        connect(source, &TDataSource::editingStateChanged, this, [this] {
            TClientDataSet *ds = m_source ? m_source->dataSet() : nullptr;
            if (ds != m_model->dataSet())
                m_model->setDataSet(ds);
        });
    }
}

TClientDataSet *TDBGridEh::dataSet() const
{
    return m_model->dataSet();
}

void TDBGridEh::setColumns(const QList<TColumnEh> &columns)
{
    // Indexes in the old map refer to the old list, so it is dropped; explicit columns also end
    // the default one-column-per-visible-field layout.
    m_columns = columns;
    dropColumnMap();
    m_defaultColumns = false;
    applyColumns();
}

// Filled by rebuildColumns; zero means the column has no alignment of its own.
Qt::Alignment TDBGridEh::columnAlignmentOfField(int fieldIndex) const
{
    // Asked for every painted cell: answered from the table the layout made.
    return fieldIndex >= 0 && fieldIndex < m_fieldAlignments.size() ? m_fieldAlignments[fieldIndex] : Qt::Alignment();
}

void TDBGridEh::applyColumns()
{
    rebuildColumns();
    recomputeFooter();
}

int TDBGridEh::findColumn(const QString &fieldName) const
{
    // Case-insensitive; the first matching column wins.
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].fieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int TDBGridEh::fieldIndexOfColumn(int gridColumn) const
{
    TClientDataSet *ds = dataSet();
    // -1 for a closed dataset or a column number out of range.
    if (!ds || !ds->Active() || gridColumn < 0 || gridColumn >= m_columns.size())
        return -1;
    ensureColumnMap();
    const int field = m_fieldOfColumn[size_t(gridColumn)];
    const QString &name = m_columns[gridColumn].fieldName;
    // The cached field must still carry the column's name, exactly or ignoring case. For example,
    // if a column "Amount" was mapped to field 3 and field 3 is now "Date", the map is rebuilt
    // once below.
    if (field >= 0 && field < ds->FieldCount()) {
        const QString &mapped = ds->Fields(field).FieldName();
        if (mapped == name || (mapped.size() == name.size() && mapped.compare(name, Qt::CaseInsensitive) == 0))
            return field;
    } else if (field < 0) {
        return -1;
    }
    // The fields changed under the grid: look the columns up again.
    dropColumnMap();
    ensureColumnMap();
    return m_fieldOfColumn[size_t(gridColumn)];
}

const TColumnEh *TDBGridEh::valueListColumnOfField(int fieldIndex) const
{
    // Without any value-list column, cells skip the column lookup entirely.
    if (!m_hasValueLists)
        return nullptr;
    const int c = gridColumnOfField(fieldIndex);
    return c >= 0 && !m_columns[c].keyList.isEmpty() ? &m_columns[c] : nullptr;
}

int TDBGridEh::shownFieldOfField(int fieldIndex) const
{
    return fieldIndex >= 0 && fieldIndex < m_shownFields.size() ? m_shownFields[fieldIndex] : -1;
}

int TDBGridEh::gridColumnOfField(int fieldIndex) const
{
    TClientDataSet *ds = dataSet();
    if (!ds || !ds->Active() || fieldIndex < 0)
        return -1;
    ensureColumnMap();
    if (size_t(fieldIndex) >= m_columnOfField.size())
        return -1;
    // The map holds the first grid column that shows each field.
    const int c = m_columnOfField[size_t(fieldIndex)];
    // A column found is checked against the fields as they stand now.
    if (c >= 0 && fieldIndexOfColumn(c) != fieldIndex) {
        // A stale entry is replaced by a search over all columns, each checked against the current
        // fields.
        for (int i = 0; i < m_columns.size(); ++i)
            if (fieldIndexOfColumn(i) == fieldIndex)
                return i;
        return -1;
    }
    return c;
}

QString TDBGridEh::columnTitle(int i) const
{
    if (i < 0 || i >= m_columns.size())
        return {};
    // An own title wins; then the field's display label; the field name when the field is missing.
    if (!m_columns[i].title.isEmpty())
        return m_columns[i].title;
    const int field = fieldIndexOfColumn(i);
    return field >= 0 ? dataSet()->Fields(field).DisplayLabel() : m_columns[i].fieldName;
}

QStringList TDBGridEh::columnTitles() const
{
    QStringList out;
    for (int i = 0; i < m_columns.size(); ++i)
        out << columnTitle(i);
    return out;
}

void TDBGridEh::setColumnTitles(const QStringList &titles)
{
    // Extra titles are ignored, and columns past the end of the list keep theirs.
    for (int i = 0; i < m_columns.size() && i < titles.size(); ++i)
        m_columns[i].title = titles[i];
    m_header->viewport()->update();
    m_header->updateGeometry();
}

// Lays the model's field columns out as the grid columns say: order, widths, visibility,
// cell painters. Only what differs from the sections as they stand is changed.
void TDBGridEh::rebuildColumns()
{
    TClientDataSet *ds = dataSet();
    // The map is dropped first, so every lookup below matches against the current fields.
    dropColumnMap();
    m_fieldAlignments.clear();
    m_shownFields.clear();
    // Worked out before the active check, so it holds even for a closed dataset.
    m_hasValueLists = std::any_of(m_columns.begin(), m_columns.end(),
                                  [](const TColumnEh &c) { return !c.keyList.isEmpty(); });
    if (!ds || !ds->Active())
        return;
    if (m_defaultColumns) {
        // Default columns are made anew from the visible fields in field order at each layout.
        m_columns.clear();
        for (int i = 0; i < ds->FieldCount(); ++i) {
            const TField &f = ds->Fields(i);
            if (!f.Visible())
                continue;
            TColumnEh c;
            c.fieldName = f.FieldName();
            m_columns.append(c);
        }
    }
    const int fields = m_model->columnCount();
    m_fieldAlignments.resize(fields);
    // fill also resizes to the model's column count; -1 means no shown field.
    m_shownFields.fill(-1, fields);
    // Cached title widths were measured with the old font, so a font change empties the cache.
    if (const QString fontKey = font().key(); fontKey != m_titleFontKey) {
        m_titleWidths.clear();
        m_titleFontKey = fontKey;
    }
    // What each model column is to get; a field shown by two grid columns takes the later
    // one's settings, its alignment from the first.
    m_layout.assign(size_t(fields), TFieldLayout());
    bool changed = false;
    int visual = 0;
    // While set, updateGeometries does nothing, so moving and resizing many sections lays out only
    // once; the guard clears it on an exception too.
    m_layingColumns = true;
    const auto laidOut = qScopeGuard([this] { m_layingColumns = false; });
    for (int c = 0; c < m_columns.size(); ++c) {
        const int field = fieldIndexOfColumn(c);
        // A column whose field is missing is skipped and takes no visual place.
        if (field < 0 || field >= fields)
            continue;
        const TColumnEh &col = m_columns[c];
        if (!m_fieldAlignments[field])
            m_fieldAlignments[field] = col.alignment & Qt::AlignHorizontal_Mask;
        if (const TField *shown = col.shownFieldName.isEmpty() ? nullptr : ds->FindField(col.shownFieldName);
            shown && shown->Index() < fields)
            m_shownFields[field] = shown->Index();
        // Sections are moved into grid-column order. With columns on fields 2 and 0, field 2 goes
        // to visual 0 and field 0 to visual 1; fields with no column stay after them.
        if (const int from = m_header->visualIndex(field); from != visual) {
            m_header->moveSection(from, visual);
            changed = true;
        }
        ++visual;
        TFieldLayout &layout = m_layout[size_t(field)];
        layout.hidden = !col.visible;
        // A column without a width gets the width from its field's display width and its title.
        layout.width = col.width > 0 ? col.width : defaultColumnWidth(field, columnTitle(c));
        // A narrow column (a flag's) whose title would wrap onto more than two lines is made
        // wide enough for two: the header grows to two lines, not to a tower of them.
        if (const QStringList parts = TGridTitleHeader::splitTitle(columnTitle(c)); !parts.last().isEmpty())
            layout.width = std::max(layout.width, m_header->widthForLines(parts.last(), MaxTitleLines));
        TFieldCell &cell = layout.cell;
        cell = TFieldCell();
        // Kinds: 1 image, 2 edit button, 3 pick list, 4 check box, 0 plain text; earlier tests
        // win, so an image column with an edit button shows only the image.
        if (col.showImage) {
            cell.kind = 1;
            cell.imageForTrue = col.imageForTrue;
        } else if (col.editButton) {
            cell.kind = 2;
        } else if (!col.keyList.isEmpty()) {
            cell.kind = 3;
            cell.pickList = col.pickList;
        } else if (ds->Fields(field).DataType() == TFieldType::Boolean) {
            // Read-only columns too: a box reads in every language, "True"/"False" in one.
            cell.kind = 4;
        }
    }
    // The painters kept from the last layout where a column asks for the same again; the
    // others go (deleted later: a painter may be the caller) and new ones are made.
    for (size_t field = size_t(fields); field < m_fieldCells.size(); ++field)
        if (QAbstractItemDelegate *d = m_fieldCells[field].delegate; d && d != m_buttonDelegate) {
            if (itemDelegateForColumn(int(field)) == d)
                setItemDelegateForColumn(int(field), nullptr);
            d->deleteLater();
        }
    m_fieldCells.resize(size_t(fields));
    for (int field = 0; field < fields; ++field) {
        TFieldCell &want = m_layout[size_t(field)].cell;
        TFieldCell &have = m_fieldCells[size_t(field)];
        // A cell counts as the same only when its kind, image and pick list match and its delegate
        // is still the one installed on the column; kind 0 needs none.
        const bool same = have.kind == want.kind && have.imageForTrue == want.imageForTrue &&
                          have.pickList == want.pickList && (have.kind == 0 || have.delegate) &&
                          itemDelegateForColumn(field) == (have.kind == 0 ? nullptr : have.delegate);
        if (same)
            continue;
        changed = true;
        // The shared button delegate is never deleted, only replaced.
        if (have.delegate && have.delegate != m_buttonDelegate)
            have.delegate->deleteLater();
        switch (want.kind) {
        case 1:
            want.delegate = new TImageCellDelegate(want.imageForTrue, this);
            break;
        case 2:
            want.delegate = m_buttonDelegate;
            break;
        case 3:
            // The pick-list delegate is given a way to reach whatever item delegate the grid has
            // at the time.
            want.delegate = new TPickListCellDelegate(want.pickList, [this] { return itemDelegate(); }, this);
            break;
        case 4:
            want.delegate = new TCheckBoxCellDelegate(
                [this](const QModelIndex &index) {
                    const int c = gridColumnOfField(index.column());
                    // Check boxes are writable only while neither the grid nor the column is
                    // read-only.
                    return !m_readOnly && c >= 0 && !m_columns[c].readOnly;
                },
                this,
                // The owner's cell painter reaches these cells too: a flag it shows as an
                // icon (an audited order) is that icon, not a box.
                [this](QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) {
                    const int c = gridColumnOfField(index.column());
                    if (!m_cellPaint || c < 0)
                        return false;
                    TGridCellPaint cell;
                    m_cellPaint(this,
                                TGridCellPaintArgs{c, index.row(), option.rect,
                                                   bool(option.state & QStyle::State_Selected), painter},
                                cell);
                    // True tells the check-box delegate that the owner drew the cell; otherwise
                    // the owner's right image is drawn and false returned.
                    if (cell.ownerDrawn)
                        return true;
                    if (cell.rightImage >= 0) {
                        const QPixmap pm = BaseIcons().smallPixmap(cell.rightImage);
                        if (!pm.isNull())
                            painter->drawPixmap(option.rect.right() + 1 - pm.width(), option.rect.top(), pm);
                    }
                    return false;
                });
            break;
        default:
            want.delegate = nullptr;
        }
        setItemDelegateForColumn(field, want.delegate);
        // have takes over the new delegate pointer along with the wanted settings.
        have = std::move(want);
    }
    bool resized = false;
    {
        // The table hears of each section's new size on its own and repaints its rows from
        // that column on at the next turn of the event loop, after the rows laid out here have
        // been painted once already. The sizes are told once below instead.
        const QSignalBlocker quiet(m_header);
        for (int field = 0; field < fields; ++field) {
            const TFieldLayout &layout = m_layout[size_t(field)];
            // Only sections whose hidden state or width differs are touched.
            if (isColumnHidden(field) != layout.hidden) {
                setColumnHidden(field, layout.hidden);
                resized = true;
            }
            // A negative width leaves the section as it stands.
            if (layout.width >= 0 && columnWidth(field) != layout.width) {
                setColumnWidth(field, layout.width);
                resized = true;
            }
        }
    }
    // Cleared before the geometry work below, which updateGeometries must not skip.
    m_layingColumns = false;
    if (resized) {
        changed = true;
        viewport()->update();
        updateEditorGeometries();
        // Emitted by hand because the header's own signals were blocked while the sizes changed.
        emit m_header->geometriesChanged(); // what follows the sections (the footer) lays out again
    }
    // The titles' levels set the header's height.
    if (const int levels = m_header->levelCount(); levels != m_laidTitleLevels) {
        m_laidTitleLevels = levels;
        changed = true;
    }
    // Laid out as it stood: the geometry stands too; the titles may read otherwise.
    if (!changed && !m_geometryPending) {
        m_header->viewport()->update();
        return;
    }
    m_geometryPending = false;
    m_header->updateGeometry();
    updateGeometries();
}

int TDBGridEh::defaultColumnWidth(int field, const QString &title) const
{
    const QFontMetrics metrics = fontMetrics();
    // At least 6 characters. With an average character width of 7 and a display width of 10 this
    // gives 78 px; a display width of 50 would give 358, which is capped at 240.
    const int chars = std::max(dataSet()->Fields(field).DisplayWidth(), 6);
    const int width = std::min(metrics.averageCharWidth() * chars + 8, 240);
    auto known = m_titleWidths.constFind(title);
    // The title's width is its widest part plus 12, cached per title. A part of 100 px makes the
    // title 112, so a 78 px data width becomes 112; the title width is not capped.
    if (known == m_titleWidths.cend()) {
        int widest = 0;
        for (const QString &part : TGridTitleHeader::splitTitle(title))
            widest = std::max(widest, metrics.horizontalAdvance(part) + 12);
        known = m_titleWidths.insert(title, widest);
    }
    return std::max(width, known.value());
}

void TDBGridEh::ensureColumnMap() const
{
    TClientDataSet *ds = dataSet();
    const int fields = ds && ds->Active() ? ds->FieldCount() : -1;
    // Rebuilt only when marked stale, on another dataset, on another field count (-1 while
    // closed), or when the number of columns changed.
    if (!m_columnMapStale && m_mappedDataSet == ds && m_mappedFieldCount == fields &&
        m_fieldOfColumn.size() == size_t(m_columns.size()))
        return;
    m_columnMapStale = false;
    m_mappedDataSet = ds;
    m_mappedFieldCount = fields;
    // The rows of an order arrive with the fields of the last one: each column's field is
    // tried where it was before the search by name.
    std::vector<int> before;
    // The old map is kept for guessing only when it has one entry per column, so its positions
    // still line up.
    if (m_fieldOfColumn.size() == size_t(m_columns.size()))
        before.swap(m_fieldOfColumn);
    m_fieldOfColumn.assign(size_t(m_columns.size()), -1);
    m_columnOfField.assign(size_t(std::max(fields, 0)), -1);
    if (fields < 0)
        return;
    for (int c = 0; c < m_columns.size(); ++c) {
        const QString &name = m_columns[c].fieldName;
        int field = before.empty() ? -1 : before[size_t(c)];
        if (field >= 0 && field < fields) {
            const QString &there = ds->Fields(field).FieldName();
            // -2 marks a column that has to be looked up by name.
            if (there != name && (there.size() != name.size() || there.compare(name, Qt::CaseInsensitive) != 0))
                field = -2;
        } else {
            field = -2;
        }
        if (field == -2) {
            const TField *f = ds->FindField(name);
            field = f ? f->Index() : -1;
        }
        m_fieldOfColumn[size_t(c)] = field;
        // A field shown by several columns maps back to the first of them.
        if (field >= 0 && field < fields && m_columnOfField[size_t(field)] < 0)
            m_columnOfField[size_t(field)] = c;
    }
}

QString TDBGridEh::footerFor(const TColumnEh &c) const
{
    TClientDataSet *ds = dataSet();
    if (c.footer == TFooterValueType::None)
        return {};
    if (c.footer == TFooterValueType::StaticText)
        return c.footerText;
    // Computed values need an open dataset and the column's field; static text does not.
    if (!ds || !ds->Active())
        return {};
    const TField *f = ds->FindField(c.fieldName);
    if (!f)
        return {};
    // n counts the rows in view; PhysicalRowAt turns a view position into the stored row.
    const int n = ds->ViewCount();
    if (c.footer == TFooterValueType::Count)
        return QString::number(n);
    // The cells are read as stored: a variant per row, and a decimal's text on the way to
    // its double, cost more than the rest of filling a list of a few hundred thousand rows.
    const TColumn &column = ds->Storage().columns[size_t(f->Index())];
    // Money adds up exactly; other numbers as doubles.
    if (f->DataType() == TFieldType::Currency) {
        int64_t raw = 0;
        // Null cells add nothing but still count in n for the average: 10, Null and 20 give a sum
        // of 30 and an average of 10.00.
        for (int r = 0; r < n; ++r)
            if (const uint32_t row = ds->PhysicalRowAt(r); !column.isNull(row))
                raw += column.int64At(row);
        // Money averages are shown with two decimals; an empty view shows no average.
        if (c.footer == TFooterValueType::Avg)
            return n ? QString::number(double(raw) / TCurrency::Scale / n, 'f', 2) : QString();
        return TCurrency::fromRaw(raw).toString();
    }
    // Each cell's double as its value reads: a decimal's is the double nearest its text.
    const auto cellValue = [&](int r, uint32_t row) -> double {
        switch (column.storage()) {
        case TStorageClass::Int32:
            return double(column.int32At(row));
        case TStorageClass::Int64:
            return double(column.int64At(row));
        case TStorageClass::Double:
            // Dates and times stored as doubles are read through the dataset's own value
            // conversion.
            if (f->DataType() == TFieldType::Date || f->DataType() == TFieldType::Time ||
                f->DataType() == TFieldType::DateTime)
                return ds->ValueAt(r, f->Index()).toDouble();
            return column.doubleAt(row);
        case TStorageClass::Decimal: {
            // Both operands exact in a double: their one rounded quotient is the nearest double.
            static constexpr double Powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
            const __int128 unscaled = column.decimalAt(row);
            constexpr __int128 Exact = __int128(1) << 53;
            // Below 2^53 both the integer and the power of ten are exact doubles, so 12345 at
            // scale 2 becomes 12345/100, the nearest double to 123.45; larger values or scales
            // past 22 go through TDecimal.
            if (unscaled > -Exact && unscaled < Exact && column.scale() < std::size(Powers))
                return double(int64_t(unscaled)) / Powers[column.scale()];
            return TDecimal{unscaled, column.scale()}.toDouble();
        }
        default:
            return ds->ValueAt(r, f->Index()).toDouble();
        }
    };
    double sum = 0;
    for (int r = 0; r < n; ++r)
        if (const uint32_t row = ds->PhysicalRowAt(r); !column.isNull(row))
            sum += cellValue(r, row);
    if (c.footer == TFooterValueType::Avg)
        return n ? QString::number(sum / n, 'f', 2) : QString();
    // Sums show up to 15 significant digits; averages always two decimals.
    return QString::number(sum, 'g', 15);
}

void TDBGridEh::recomputeFooter()
{
    // Only marks the values stale; footerText computes them on the footer's next paint.
    m_footerStale = true;
    m_footer->update();
}

void TDBGridEh::ensureFooter() const
{
    if (!m_footerStale)
        return;
    m_footerStale = false;
    m_footerCache.clear();
    // One entry per grid column, read by footerText through its index.
    for (const TColumnEh &c : std::as_const(m_columns))
        m_footerCache << footerFor(c);
}

QString TDBGridEh::footerText(int i) const
{
    ensureFooter();
    return m_footerCache.value(i);
}

void TDBGridEh::setFooterRowCount(int rows)
{
    // At most one footer row: 3 gives 1, -1 gives 0.
    m_footerRows = std::clamp(rows, 0, 1);
    m_footer->setVisible(m_footerRows > 0);
    updateGeometries();
}

void TDBGridEh::setSortMarking(bool on, bool multi)
{
    m_sortMarking = on;
    m_multiSortMarking = multi;
}

void TDBGridEh::toggleSortMarker(int column, bool keepOthers)
{
    if (column < 0 || column >= m_columns.size())
        return;
    TColumnEh &target = m_columns[column];
    // Each click moves a column through None, Asc, Desc and back to None.
    const TSortMarker next = target.sortMarker == TSortMarker::None  ? TSortMarker::Asc
                             : target.sortMarker == TSortMarker::Asc ? TSortMarker::Desc
                                                                     : TSortMarker::None;
    if (!keepOthers)
        for (int i = 0; i < m_columns.size(); ++i)
            if (i != column) {
                m_columns[i].sortMarker = TSortMarker::None;
                m_columns[i].sortIndex = 0;
            }
    if (next == TSortMarker::None) {
        target.sortIndex = 0;
    } else if (target.sortIndex == 0) {
        int last = 0;
        for (const TColumnEh &c : std::as_const(m_columns))
            last = std::max(last, c.sortIndex);
        target.sortIndex = last + 1;
    }
    target.sortMarker = next;
    // Keep the order numbers 1, 2, ... after one left the marked ones.
    const QList<int> marked = sortMarkedColumns();
    // Renumbered in their current order: markers numbered 1, 2, 3 with the second removed become
    // 1, 2.
    for (int i = 0; i < marked.size(); ++i)
        m_columns[marked[i]].sortIndex = i + 1;
    m_header->viewport()->update();
    emit sortMarkingChanged();
}

QList<int> TDBGridEh::sortMarkedColumns() const
{
    QList<int> marked;
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].sortMarker != TSortMarker::None && m_columns[i].sortIndex > 0)
            marked << i;
    // Stable, so columns with equal numbers keep their column order.
    std::stable_sort(marked.begin(), marked.end(),
                     [this](int a, int b) { return m_columns[a].sortIndex < m_columns[b].sortIndex; });
    return marked;
}

bool TDBGridEh::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    const int c = index.isValid() ? gridColumnOfField(index.column()) : -1;
    // Columns not read-only, and fields with no column, edit as usual.
    if (c < 0 || !m_columns[c].readOnly)
        return QTableView::edit(index, trigger, event);
    // The edit button still sees the mouse: its handler decides what a read-only column allows.
    QAbstractItemDelegate *delegate = itemDelegateForIndex(index);
    // Read-only columns get no editor; only a column with an edit button passes the event to its
    // delegate, and its answer is returned.
    if (!event || !delegate || !m_columns[c].editButton)
        return false;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(index);
    return delegate->editorEvent(event, model(), option, index);
}

int TDBGridEh::rowHeight() const
{
    return verticalHeader()->defaultSectionSize();
}

void TDBGridEh::setRowHeight(int height)
{
    // Lowers the header's minimum so that smaller heights are accepted: with a minimum of 20,
    // height 17 sets it to 17; the minimum never goes below 1 from the current value.
    verticalHeader()->setMinimumSectionSize(std::min(height, std::max(verticalHeader()->minimumSectionSize(), 1)));
    verticalHeader()->setDefaultSectionSize(height);
}

void TDBGridEh::setTitleHeight(int height)
{
    m_header->setTitleHeight(height);
    updateGeometries();
}

void TDBGridEh::setEditButtonsOnlyWhileEditable(bool on)
{
    m_editButtonsOnlyWhileEditable = on;
    viewport()->update();
}

void TDBGridEh::setReadOnly(bool on)
{
    // Repainted only when the state really changes and the edit buttons depend on it.
    if (m_readOnly != on && m_editButtonsOnlyWhileEditable)
        viewport()->update();
    m_readOnly = on;
    m_model->setEditable(!on);
    // Read-only takes away every edit trigger; otherwise a double click, the edit key or any key
    // starts editing.
    setEditTriggers(on ? QAbstractItemView::NoEditTriggers
                       : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                             QAbstractItemView::AnyKeyPressed);
}

void TDBGridEh::updateGeometries()
{
    // Skipped during rebuildColumns, which lays out once when it is done.
    if (m_layingColumns)
        return;
    QTableView::updateGeometries();
    // The footer's height is kept free as the viewport's bottom margin, and the footer is placed
    // just below the viewport at the header's x and width.
    const int footerH = m_footerRows > 0 ? m_footer->rowHeight() : 0;
    const QMargins m = viewportMargins();
    if (m.bottom() != footerH)
        setViewportMargins(m.left(), m.top(), m.right(), footerH);
    if (footerH > 0) {
        const QRect vp = viewport()->geometry();
        m_footer->setGeometry(m_header->x(), vp.bottom() + 1, m_header->width(), footerH);
        m_footer->raise();
    }
}

void TDBGridEh::followCursor(int row)
{
    // m_following stops the echo: the currentChanged caused here must not move the dataset again.
    if (m_following)
        return;
    m_following = true;
    if (row >= 0 && row < m_model->rowCount()) {
        // The current column is kept; with none, the first grid column's field is used, and field
        // 0 when that is missing.
        const int col = currentIndex().isValid() ? currentIndex().column() : fieldIndexOfColumn(0);
        setCurrentIndex(m_model->index(row, std::max(col, 0)));
    } else {
        // A row outside the model clears the current index.
        setCurrentIndex(QModelIndex());
    }
    m_following = false;
}

void TDBGridEh::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    if (m_multiSelect)
        showSelectedRows();
    // A change caused by followCursor, or an invalid index, does not move the dataset.
    if (m_following || !current.isValid())
        return;
    TClientDataSet *ds = dataSet();
    if (!ds || current.row() == ds->CurrentViewPos())
        return;
    m_following = true;
    // Records count from 1, so row r is record r + 1.
    runGuarded([&] { ds->SetRecNo(current.row() + 1); });
    m_following = false;
    // A refused move (a post failed) or a post that re-read the rows: show where the
    // cursor is now.
    if (!currentIndex().isValid() || currentIndex().row() != ds->CurrentViewPos())
        followCursor(ds->CurrentViewPos());
}

void TDBGridEh::setMultiSelect(bool on)
{
    m_multiSelect = on;
    // Turning it off drops the marked rows; in both cases the anchor is reset.
    if (!on)
        m_selectedRows.clear();
    m_selectAnchor = {};
    showSelectedRows();
}

namespace {
bool sameBookmark(const TBookmark &a, const TBookmark &b)
{
    // Two bookmarks are equal only when both row and epoch match.
    return a.row == b.row && a.epoch == b.epoch;
}
} // namespace

QList<TBookmark> TDBGridEh::selectedRowBookmarks() const
{
    TClientDataSet *ds = dataSet();
    if (!m_multiSelect || !ds || !ds->Active())
        return {};
    // Bookmarks no longer in the view are left out; the rest come back in view order.
    QList<std::pair<int, TBookmark>> rows;
    for (const TBookmark &b : m_selectedRows)
        if (const int pos = ds->ViewPosOfBookmark(b); pos >= 0)
            rows.append({pos, b});
    std::sort(rows.begin(), rows.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QList<TBookmark> out;
    for (const auto &r : rows)
        out << r.second;
    return out;
}

void TDBGridEh::clearSelectedRows()
{
    m_selectedRows.clear();
    showSelectedRows();
}

bool TDBGridEh::isRowSelected(int viewPos) const
{
    TClientDataSet *ds = dataSet();
    if (!m_multiSelect || !ds)
        return false;
    // A row without a bookmark is never selected.
    const TBookmark b = ds->BookmarkAt(viewPos);
    return !b.isNull() && std::any_of(m_selectedRows.cbegin(), m_selectedRows.cend(),
                                      [&](const TBookmark &s) { return sameBookmark(s, b); });
}

void TDBGridEh::setRowSelected(int viewPos, bool on)
{
    TClientDataSet *ds = dataSet();
    if (!m_multiSelect || !ds)
        return;
    const TBookmark b = ds->BookmarkAt(viewPos);
    if (b.isNull())
        return;
    // Removed first, so a row is never held twice.
    m_selectedRows.removeIf([&](const TBookmark &s) { return sameBookmark(s, b); });
    if (on)
        m_selectedRows << b;
    showSelectedRows();
}

void TDBGridEh::showSelectedRows()
{
    QItemSelectionModel *sm = selectionModel();
    if (!sm)
        return;
    // The selection is rebuilt whole: the marked rows plus the current row, each across all
    // columns, replacing whatever the view had.
    QItemSelection selection;
    const int lastColumn = m_model->columnCount() - 1;
    const auto addRow = [&](int row) {
        if (row >= 0 && row < m_model->rowCount() && lastColumn >= 0)
            selection.select(m_model->index(row, 0), m_model->index(row, lastColumn));
    };
    if (TClientDataSet *ds = dataSet(); ds && m_multiSelect)
        for (const TBookmark &b : std::as_const(m_selectedRows))
            addRow(ds->ViewPosOfBookmark(b));
    if (currentIndex().isValid())
        addRow(currentIndex().row());
    sm->select(selection, QItemSelectionModel::ClearAndSelect);
}

QItemSelectionModel::SelectionFlags TDBGridEh::selectionCommand(const QModelIndex &index, const QEvent *event) const
{
    // With multi-select the grid keeps the selection itself (showSelectedRows).
    if (m_multiSelect)
        return QItemSelectionModel::NoUpdate;
    return QTableView::selectionCommand(index, event);
}

void TDBGridEh::mousePressEvent(QMouseEvent *event)
{
    TClientDataSet *ds = dataSet();
    const QModelIndex index = indexAt(event->position().toPoint());
    // Plain view behaviour unless this is a left click on a cell of an open multi-select grid.
    if (!m_multiSelect || !ds || !ds->Active() || event->button() != Qt::LeftButton || !index.isValid()) {
        QTableView::mousePressEvent(event);
        return;
    }
    const int row = index.row();
    const TBookmark clicked = ds->BookmarkAt(row);
    if (event->modifiers() & Qt::ControlModifier) {
        // Ctrl toggles the clicked row and makes it the anchor.
        setRowSelected(row, !isRowSelected(row));
        m_selectAnchor = clicked;
    } else if (event->modifiers() & Qt::ShiftModifier) {
        // Shift adds every row from the anchor (or the current row when the anchor is gone) to the
        // clicked one: anchor 2 and click 5 add rows 2 to 5, nothing is removed, and the anchor
        // stays.
        int from = ds->ViewPosOfBookmark(m_selectAnchor);
        if (from < 0)
            from = std::max(ds->CurrentViewPos(), 0);
        for (int r = std::min(from, row); r <= std::max(from, row); ++r)
            if (!isRowSelected(r))
                if (const TBookmark b = ds->BookmarkAt(r); !b.isNull())
                    m_selectedRows << b;
    } else {
        // A plain click clears the marks; the clicked row then shows as selected because it
        // becomes current.
        m_selectedRows.clear();
        m_selectAnchor = clicked;
    }
    QTableView::mousePressEvent(event);
    // Drawn again after the base press has moved the current row.
    showSelectedRows();
}
