#include "platform/widgets/dbgrideh.h"

#include "platform/dataset/clientdataset.h"
#include "platform/dataset/datasetmodel.h"
#include "platform/dataset/fieldvalueerror.h"
#include "platform/widgets/application.h"
#include "platform/widgets/griddelegates.h"
#include "platform/widgets/gridfooter.h"
#include "platform/widgets/gridheader.h"
#include "platform/widgets/icontable.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTimer>
#include <QStyledItemDelegate>
#include <algorithm>
#include <iterator>
#include <utility>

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
    explicit TGridDataModel(TDBGridEh *grid) : TDataSetModel(grid), m_grid(grid) {}
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role == Qt::TextAlignmentRole && index.isValid())
            if (const Qt::Alignment own = m_grid->columnAlignmentOfField(index.column()))
                return QVariant(int(own | Qt::AlignVCenter));
        if ((role == Qt::DisplayRole || role == Qt::EditRole) && index.isValid())
            if (const TColumnEh *c = m_grid->valueListColumnOfField(index.column())) {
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
                const int at = c->pickList.indexOf(text);
                if (at >= 0)
                    written = c->keyList.value(at);
                else if (!text.isEmpty() && !c->keyList.contains(text))
                    return false;
            }
        std::exception_ptr error;
        try {
            return TDataSetModel::setData(index, written, role);
        } catch (EFieldValueError &e) {
            // The message names the column as the user sees it, not the field's inner name.
            const int column = m_grid->gridColumnOfField(index.column());
            if (column >= 0)
                e.setCaption(m_grid->columnTitle(column));
            error = std::make_exception_ptr(e);
        } catch (...) {
            error = std::current_exception();
        }
        QMetaObject::invokeMethod(m_grid, [error] { ReportException(error); }, Qt::QueuedConnection);
        return false;
    }

private:
    TDBGridEh *m_grid;
};

// The painter of the grid's plain columns while an owner's cell-paint hook is set: the
// background and a bar first, then the text with the asked font colour and styles (drawn
// over the bar without erasing it), then the image at the right end.
class TCellPaintDelegate final : public QStyledItemDelegate {
public:
    explicit TCellPaintDelegate(TDBGridEh *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const TGridCellPaintHandler &handler = m_grid->cellPaintHandler();
        const int column = m_grid->gridColumnOfField(index.column());
        if (!handler || column < 0) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        const bool selected = option.state & QStyle::State_Selected;
        TGridCellPaint cell;
        handler(m_grid, TGridCellPaintArgs{column, index.row(), option.rect, selected, painter}, cell);
        if (cell.ownerDrawn)
            return;
        if (cell.isPlain()) {
            QStyledItemDelegate::paint(painter, option, index);
        } else {
            QStyleOptionViewItem opt = option;
            initStyleOption(&opt, index);
            paintCell(painter, opt, cell, selected);
        }
        if (cell.rightImage >= 0) {
            const QPixmap pm = BaseIcons().smallPixmap(cell.rightImage);
            if (!pm.isNull())
                painter->drawPixmap(option.rect.left() + option.rect.width() - pm.width(), option.rect.top(), pm);
        }
    }

private:
    static void paintCell(QPainter *painter, QStyleOptionViewItem &opt, const TGridCellPaint &cell, bool selected)
    {
        const QWidget *w = opt.widget;
        QStyle *style = w ? w->style() : QApplication::style();
        const QString text = opt.text;
        opt.text.clear();
        if (cell.background.isValid() && !selected)
            opt.backgroundBrush = cell.background;
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, w);
        if (cell.barWidth > 0)
            painter->fillRect(QRect(opt.rect.left(), opt.rect.top(), std::min(cell.barWidth, opt.rect.width()),
                                    opt.rect.height()),
                              cell.barColor);
        if (text.isEmpty())
            return;
        QFont font = opt.font;
        font.setBold(font.bold() || cell.bold);
        font.setItalic(font.italic() || cell.italic);
        font.setUnderline(font.underline() || cell.underline);
        font.setStrikeOut(font.strikeOut() || cell.strikeOut);
        const QPalette::ColorGroup group = opt.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
        const QColor color = cell.fontColor.isValid()
                                 ? cell.fontColor
                                 : opt.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text);
        QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, w);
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
        if (!m_sortMarking || c < 0)
            return;
        const bool add = m_multiSortMarking && (QGuiApplication::keyboardModifiers() & Qt::ControlModifier);
        runGuarded([&] { toggleSortMarker(c, add); });
    });
    setModel(m_model);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    setRowHeight(17);
    verticalHeader()->setDefaultAlignment(Qt::AlignCenter);

    m_footer = new TGridFooter(m_header, this);
    m_footer->hide();
    m_footer->setTextProvider([this](int logical) {
        const int c = gridColumnOfField(logical);
        return c >= 0 ? footerText(c) : QString();
    });
    m_footer->setAlignmentProvider([this](int logical) {
        if (const Qt::Alignment own = columnAlignmentOfField(logical))
            return own;
        const QVariant a = m_model->data(m_model->index(0, logical), Qt::TextAlignmentRole);
        return a.isValid() ? Qt::Alignment(a.toInt()) & Qt::AlignHorizontal_Mask : Qt::AlignLeft;
    });
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, m_footer, qOverload<>(&QWidget::update));

    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        rebuildColumns();
        recomputeFooter();
        if (TClientDataSet *ds = dataSet())
            followCursor(ds->CurrentViewPos());
        if (m_multiSelect)
            showSelectedRows();
    });
    connect(m_model, &QAbstractItemModel::dataChanged, this, [this] {
        recomputeFooter();
        // A sort moves the selected records to other rows.
        if (m_multiSelect)
            showSelectedRows();
    });
    connect(m_model, &TDataSetModel::currentRowChanged, this, [this](int row) { followCursor(row); });
    connect(m_buttonDelegate, &TEditButtonDelegate::buttonClicked, this, [this](const QModelIndex &index) {
        runGuarded([&] {
            if (TClientDataSet *ds = dataSet(); ds && ds->CurrentViewPos() != index.row())
                ds->SetRecNo(index.row() + 1);
            const int column = gridColumnOfField(index.column());
            // Copied: the handler may set the columns up anew.
            const TGridEditButtonHandler handler = column >= 0 ? m_columns[column].onEditButton
                                                               : TGridEditButtonHandler();
            if (handler)
                handler(this, column);
            emit editButtonClicked(column);
        });
    });
}

TDBGridEh::~TDBGridEh() = default;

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
    m_columns = columns;
    m_defaultColumns = false;
    applyColumns();
}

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
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].fieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int TDBGridEh::fieldIndexOfColumn(int gridColumn) const
{
    TClientDataSet *ds = dataSet();
    if (!ds || !ds->Active() || gridColumn < 0 || gridColumn >= m_columns.size())
        return -1;
    const TField *f = ds->FindField(m_columns[gridColumn].fieldName);
    return f ? f->Index() : -1;
}

const TColumnEh *TDBGridEh::valueListColumnOfField(int fieldIndex) const
{
    if (!m_hasValueLists)
        return nullptr;
    const int c = gridColumnOfField(fieldIndex);
    return c >= 0 && !m_columns[c].keyList.isEmpty() ? &m_columns[c] : nullptr;
}

int TDBGridEh::gridColumnOfField(int fieldIndex) const
{
    for (int i = 0; i < m_columns.size(); ++i)
        if (fieldIndexOfColumn(i) == fieldIndex)
            return i;
    return -1;
}

QString TDBGridEh::columnTitle(int i) const
{
    if (i < 0 || i >= m_columns.size())
        return {};
    if (!m_columns[i].title.isEmpty())
        return m_columns[i].title;
    TClientDataSet *ds = dataSet();
    const TField *f = ds && ds->Active() ? ds->FindField(m_columns[i].fieldName) : nullptr;
    return f ? f->DisplayLabel() : m_columns[i].fieldName;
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
    for (int i = 0; i < m_columns.size() && i < titles.size(); ++i)
        m_columns[i].title = titles[i];
    m_header->viewport()->update();
    m_header->updateGeometry();
}

// Lays the model's field columns out as the grid columns say: order, widths, visibility,
// cell painters.
void TDBGridEh::rebuildColumns()
{
    TClientDataSet *ds = dataSet();
    m_fieldAlignments.clear();
    m_hasValueLists = std::any_of(m_columns.begin(), m_columns.end(),
                                  [](const TColumnEh &c) { return !c.keyList.isEmpty(); });
    if (!ds || !ds->Active())
        return;
    if (m_defaultColumns) {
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
    m_fieldAlignments.resize(m_model->columnCount());
    for (int i = 0; i < m_model->columnCount(); ++i) {
        setColumnHidden(i, true);
        setItemDelegateForColumn(i, nullptr);
    }
    // The delegates made for the columns last time go with them: the columns are rebuilt on
    // every open of the rows, and they would pile up under the grid.
    for (QAbstractItemDelegate *d : std::exchange(m_columnDelegates, {}))
        d->deleteLater();
    int visual = 0;
    m_layingColumns = true;
    const auto laidOut = qScopeGuard([this] { m_layingColumns = false; });
    for (int c = 0; c < m_columns.size(); ++c) {
        const int field = fieldIndexOfColumn(c);
        if (field < 0)
            continue;
        const TColumnEh &col = m_columns[c];
        if (!m_fieldAlignments[field])
            m_fieldAlignments[field] = col.alignment & Qt::AlignHorizontal_Mask;
        m_header->moveSection(m_header->visualIndex(field), visual++);
        setColumnHidden(field, !col.visible);
        int width = col.width;
        if (width <= 0) {
            const int chars = std::max(ds->Fields(field).DisplayWidth(), 6);
            width = std::min(fontMetrics().averageCharWidth() * chars + 8, 240);
            for (const QString &part : TGridTitleHeader::splitTitle(columnTitle(c)))
                width = std::max(width, fontMetrics().horizontalAdvance(part) + 12);
        }
        setColumnWidth(field, width);
        if (col.showImage)
            setItemDelegateForColumn(field, m_columnDelegates.emplace_back(new TImageCellDelegate(col.imageForTrue, this)));
        else if (col.editButton)
            setItemDelegateForColumn(field, m_buttonDelegate);
        else if (!col.keyList.isEmpty())
            setItemDelegateForColumn(field, m_columnDelegates.emplace_back(new TPickListCellDelegate(
                                                col.pickList, [this] { return itemDelegate(); }, this)));
        else if (ds->Fields(field).DataType() == TFieldType::Boolean)
            // Read-only columns too: a box reads in every language, "True"/"False" in one.
            setItemDelegateForColumn(field, m_columnDelegates.emplace_back(new TCheckBoxCellDelegate(
                                                [this](const QModelIndex &index) {
                                                    const int c = gridColumnOfField(index.column());
                                                    return !m_readOnly && c >= 0 && !m_columns[c].readOnly;
                                                },
                                                this)));
    }
    m_layingColumns = false;
    m_header->updateGeometry();
    updateGeometries();
}

QString TDBGridEh::footerFor(const TColumnEh &c) const
{
    TClientDataSet *ds = dataSet();
    if (c.footer == TFooterValueType::None)
        return {};
    if (c.footer == TFooterValueType::StaticText)
        return c.footerText;
    if (!ds || !ds->Active())
        return {};
    const TField *f = ds->FindField(c.fieldName);
    if (!f)
        return {};
    const int n = ds->ViewCount();
    if (c.footer == TFooterValueType::Count)
        return QString::number(n);
    // The cells are read as stored: a variant per row, and a decimal's text on the way to
    // its double, cost more than the rest of filling a list of a few hundred thousand rows.
    const TColumn &column = ds->Storage().columns[size_t(f->Index())];
    // Money adds up exactly; other numbers as doubles.
    if (f->DataType() == TFieldType::Currency) {
        int64_t raw = 0;
        for (int r = 0; r < n; ++r)
            if (const uint32_t row = ds->PhysicalRowAt(r); !column.isNull(row))
                raw += column.int64At(row);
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
    return QString::number(sum, 'g', 15);
}

void TDBGridEh::recomputeFooter()
{
    m_footerStale = true;
    m_footer->update();
}

void TDBGridEh::ensureFooter() const
{
    if (!m_footerStale)
        return;
    m_footerStale = false;
    m_footerCache.clear();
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
    std::stable_sort(marked.begin(), marked.end(),
                     [this](int a, int b) { return m_columns[a].sortIndex < m_columns[b].sortIndex; });
    return marked;
}

bool TDBGridEh::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    const int c = index.isValid() ? gridColumnOfField(index.column()) : -1;
    if (c < 0 || !m_columns[c].readOnly)
        return QTableView::edit(index, trigger, event);
    // The edit button still sees the mouse: its handler decides what a read-only column allows.
    QAbstractItemDelegate *delegate = itemDelegateForIndex(index);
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
    if (m_readOnly != on && m_editButtonsOnlyWhileEditable)
        viewport()->update();
    m_readOnly = on;
    m_model->setEditable(!on);
    setEditTriggers(on ? QAbstractItemView::NoEditTriggers
                       : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                             QAbstractItemView::AnyKeyPressed);
}

void TDBGridEh::updateGeometries()
{
    if (m_layingColumns)
        return;
    QTableView::updateGeometries();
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
    if (m_following)
        return;
    m_following = true;
    if (row >= 0 && row < m_model->rowCount()) {
        const int col = currentIndex().isValid() ? currentIndex().column() : fieldIndexOfColumn(0);
        setCurrentIndex(m_model->index(row, std::max(col, 0)));
    } else {
        setCurrentIndex(QModelIndex());
    }
    m_following = false;
}

void TDBGridEh::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    if (m_multiSelect)
        showSelectedRows();
    if (m_following || !current.isValid())
        return;
    TClientDataSet *ds = dataSet();
    if (!ds || current.row() == ds->CurrentViewPos())
        return;
    m_following = true;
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
    if (!on)
        m_selectedRows.clear();
    m_selectAnchor = {};
    showSelectedRows();
}

namespace {
bool sameBookmark(const TBookmark &a, const TBookmark &b)
{
    return a.row == b.row && a.epoch == b.epoch;
}
} // namespace

QList<TBookmark> TDBGridEh::selectedRowBookmarks() const
{
    TClientDataSet *ds = dataSet();
    if (!m_multiSelect || !ds || !ds->Active())
        return {};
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
    if (!m_multiSelect || !ds || !ds->Active() || event->button() != Qt::LeftButton || !index.isValid()) {
        QTableView::mousePressEvent(event);
        return;
    }
    const int row = index.row();
    const TBookmark clicked = ds->BookmarkAt(row);
    if (event->modifiers() & Qt::ControlModifier) {
        setRowSelected(row, !isRowSelected(row));
        m_selectAnchor = clicked;
    } else if (event->modifiers() & Qt::ShiftModifier) {
        int from = ds->ViewPosOfBookmark(m_selectAnchor);
        if (from < 0)
            from = std::max(ds->CurrentViewPos(), 0);
        for (int r = std::min(from, row); r <= std::max(from, row); ++r)
            if (!isRowSelected(r))
                if (const TBookmark b = ds->BookmarkAt(r); !b.isNull())
                    m_selectedRows << b;
    } else {
        m_selectedRows.clear();
        m_selectAnchor = clicked;
    }
    QTableView::mousePressEvent(event);
    showSelectedRows();
}
