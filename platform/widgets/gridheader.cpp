/*
 * Paints a horizontal header whose titles are split at '|' into stacked levels, merging equal
 * leading parts of neighbouring visible columns into one wider cell. The header sizes itself so
 * every part fits word-wrapped in its cell. Titles and per-column looks come from optional
 * callbacks; without a title callback, the model's header text is used. spanOf and sameUpTo find a
 * cell's horizontal extent, cellRect adds its rows, and paintSection draws every level of a column
 * plus an optional blank strip. A row header that measures only some rows follows.
 */
#include "platform/widgets/gridheader.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyleOptionHeader>
#include <QToolTip>

TGridTitleHeader::TGridTitleHeader(QWidget *parent) : QHeaderView(Qt::Horizontal, parent)
{
    setSectionsClickable(true);
    setHighlightSections(false);
    setDefaultAlignment(Qt::AlignCenter);
}

void TGridTitleHeader::setTitleProvider(std::function<QString(int)> provider)
{
    m_titles = std::move(provider);
    // The number of levels, and so the needed height, depends on the titles, hence the geometry
    // update. The style provider below only repaints.
    updateGeometry();
    viewport()->update();
}

QString TGridTitleHeader::titleOf(int logical) const
{
    if (m_titles)
        return m_titles(logical);
    return model() ? model()->headerData(logical, orientation()).toString() : QString();
}

void TGridTitleHeader::setStyleProvider(std::function<TGridTitleStyle(int)> provider)
{
    m_styles = std::move(provider);
    viewport()->update();
}

TGridTitleStyle TGridTitleHeader::styleOf(int logical) const
{
    return m_styles ? m_styles(logical) : TGridTitleStyle{};
}

bool TGridTitleHeader::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const int logical = logicalIndexAt(help->pos());
        // A position outside every section gives -1, which shows no hint.
        const QString hint = logical >= 0 ? styleOf(logical).hint : QString();
        if (hint.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), hint, this);
        // Consumed in every case, so the base header's own tool tip never appears over this
        // viewport.
        return true;
    }
    return QHeaderView::viewportEvent(event);
}

QStringList TGridTitleHeader::splitTitle(const QString &title)
{
    return title.split(QLatin1Char('|'));
}

int TGridTitleHeader::levelCount() const
{
    int levels = 1;
    for (int i = 0; i < count(); ++i)
        if (!isSectionHidden(i))
            levels = std::max(levels, int(splitTitle(titleOf(i)).size()));
    return levels;
}

int TGridTitleHeader::levelHeight() const
{
    if (m_titleHeight > 0)
        return std::max(1, m_titleHeight / levelCount());
    return fontMetrics().height() + 8;
}

void TGridTitleHeader::setTitleHeight(int height)
{
    m_titleHeight = height;
    updateGeometry();
    viewport()->update();
}

void TGridTitleHeader::setControlStrip(int height)
{
    m_controlStrip = std::max(0, height);
    updateGeometry();
    viewport()->update();
}

QSize TGridTitleHeader::wrappedSize(const QString &text, int width) const
{
    // Widths change as a column is dragged: the sizes are kept for the last few thousand.
    if (const QString key = font().key(); key != m_wrapFont || m_wrapped.size() > 4096) {
        // The cache is emptied wholesale rather than per entry; later lookups refill it.
        m_wrapped.clear();
        m_wrapFont = key;
    }
    const QPair<QString, int> key(text, width);
    auto known = m_wrapped.constFind(key);
    if (known == m_wrapped.cend()) {
        // The huge height lets only the width constrain wrapping. The width is kept at least 1,
        // since narrow cells can pass zero or less.
        const QRect r = fontMetrics().boundingRect(QRect(0, 0, std::max(width, 1), 1 << 20),
                                                   Qt::AlignCenter | Qt::TextWordWrap, text);
        known = m_wrapped.insert(key, r.size());
    }
    return known.value();
}

int TGridTitleHeader::widthForLines(const QString &text, int lines) const
{
    const int margins = 6; // TextRectOf
    const QSize oneLine = wrappedSize(text, 1 << 20);
    const int widest = oneLine.width() + margins;
    const int highest = oneLine.height() * std::max(lines, 1);
    // The narrowest width at which the wrapped text is no higher than the lines allow and
    // no word sticks out; wrapping only grows as the width shrinks.
    int low = 1, high = widest;
    // Binary search for the least width that passes the test. widest always passes because the
    // text then fits on one line, so the result lies in 1..widest. For a text 90 px wide on one
    // line, widest is 96.
    while (low < high) {
        const int mid = (low + high) / 2;
        const QSize need = wrappedSize(text, mid - margins);
        if (mid - margins > 0 && need.width() <= mid - margins && need.height() <= highest)
            high = mid;
        else
            low = mid + 1;
    }
    return high;
}

int TGridTitleHeader::titleHeightNeeded() const
{
    const int levels = levelCount();
    int height = m_titleHeight > 0 ? m_titleHeight : levelHeight() * levels;
    for (int logical = 0; logical < count(); ++logical) {
        if (isSectionHidden(logical) || sectionSize(logical) <= 0)
            continue;
        const QStringList parts = splitTitle(titleOf(logical));
        for (int level = 0; level < int(parts.size()); ++level) {
            if (parts[level].isEmpty())
                continue;
            // The last part spans the rows below it; each upper part one row.
            const int rows = level == int(parts.size()) - 1 ? levels - level : 1;
            const auto [left, right] = spanOf(logical, level);
            const int width = right - left;
            // Subtracting 6 from the width and adding 2 to the height match TextRectOf's
            // horizontal and vertical insets, so the measure matches the area the text is painted
            // in.
            const int textHeight = wrappedSize(parts[level], width - 6).height() + 2;
            // The cell gets rows/levels of the header height, so the header needs
            // textHeight*levels/rows, rounded up. With 3 levels and a last part 41 px high
            // spanning 2 rows: (123 + 1) / 2 = 62, giving rows of 20 and a cell from 20 to 62.
            height = std::max(height, (textHeight * levels + rows - 1) / rows);
        }
    }
    return height;
}

QSize TGridTitleHeader::sizeHint() const
{
    QSize s = QHeaderView::sizeHint();
    // A title that wraps onto more lines than the height set makes the header higher: a
    // caption is never cut at its top and bottom.
    s.setHeight(titleHeightNeeded() + m_controlStrip);
    return s;
}

QSize TGridTitleHeader::sectionSizeFromContents(int logicalIndex) const
{
    const QAbstractItemModel *m = model();
    // Sizes, fonts or icons the model gives a section itself are Qt's to measure.
    if (!m || m->headerData(logicalIndex, orientation(), Qt::SizeHintRole).isValid() ||
        m->headerData(logicalIndex, orientation(), Qt::FontRole).isValid() ||
        m->headerData(logicalIndex, orientation(), Qt::DecorationRole).isValid())
        return QHeaderView::sectionSizeFromContents(logicalIndex);
    // Sizes are keyed by header text alone, so the cache is emptied whenever the style object,
    // sort indicator setting or font differs from when it was filled. Sections with equal texts
    // share one size.
    if (m_measured.style != style() || m_measured.sortIndicator != isSortIndicatorShown() ||
        m_measured.font != font()) {
        m_measured.sizes.clear();
        m_measured.style = style();
        m_measured.sortIndicator = isSortIndicatorShown();
        m_measured.font = font();
    }
    const QString text = m->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString();
    auto known = m_measured.sizes.constFind(text);
    if (known == m_measured.sizes.cend())
        known = m_measured.sizes.insert(text, QHeaderView::sectionSizeFromContents(logicalIndex));
    return known.value();
}

bool TGridTitleHeader::sameUpTo(int a, int b, int level) const
{
    const QStringList pa = splitTitle(titleOf(a));
    const QStringList pb = splitTitle(titleOf(b));
    // Only parts that have levels below them are shared.
    if (pa.size() <= level + 1 || pb.size() <= level + 1)
        return false;
    // For example, "A|B|x" and "A|B|y" share levels 0 and 1. "A|x" and "A|y" share level 0 but not
    // level 1, where both end, so last parts never merge.
    for (int i = 0; i <= level; ++i)
        if (pa[i] != pb[i])
            return false;
    return true;
}

QPair<int, int> TGridTitleHeader::spanOf(int logical, int level) const
{
    const QStringList parts = splitTitle(titleOf(logical));
    int firstVisual = visualIndex(logical);
    int lastVisual = firstVisual;
    // Only non-last levels widen. The walk skips hidden sections and stops at the first visible
    // neighbour that differs, so equal titles with a different column between them form separate
    // cells.
    if (level < int(parts.size()) - 1) {
        for (int v = firstVisual - 1; v >= 0; --v) {
            const int l = logicalIndex(v);
            if (isSectionHidden(l))
                continue;
            if (!sameUpTo(l, logical, level))
                break;
            firstVisual = v;
        }
        for (int v = lastVisual + 1; v < count(); ++v) {
            const int l = logicalIndex(v);
            if (isSectionHidden(l))
                continue;
            if (!sameUpTo(l, logical, level))
                break;
            lastVisual = v;
        }
    }
    // Viewport positions already include the horizontal scroll offset.
    const int left = sectionViewportPosition(logicalIndex(firstVisual));
    const int lastLogical = logicalIndex(lastVisual);
    const int right = sectionViewportPosition(lastLogical) + sectionSize(lastLogical);
    return {left, right};
}

QRect TGridTitleHeader::cellRect(int logical, int level) const
{
    const QStringList parts = splitTitle(titleOf(logical));
    const int levels = levelCount();
    // Uses the size hint while the widget has no height yet. The control strip is taken off the
    // bottom before rows are shared out.
    const int h = std::max(1, (height() > 0 ? height() : sizeHint().height()) - m_controlStrip);
    // The remainder of the integer division goes only to the last part's cell. With h 61 and 3
    // levels, rows are 20 high, and a two-part title's last cell runs from 20 to 61.
    const int rowH = h / levels;
    int top = level * rowH;
    int bottom = (level + 1) * rowH;
    if (level >= int(parts.size()) - 1) { // the last part fills the rows below it
        top = (int(parts.size()) - 1) * rowH;
        bottom = h;
    }
    const auto [left, right] = spanOf(logical, level);
    return QRect(left, top, right - left, bottom - top);
}

void TGridTitleHeader::paintSection(QPainter *painter, const QRect &rect, int logical) const
{
    if (!rect.isValid())
        return;
    const QStringList parts = splitTitle(titleOf(logical));
    const TGridTitleStyle own = styleOf(logical);
    painter->save();
    for (int level = 0; level < int(parts.size()); ++level) {
        // A merged cell is painted in full by every column it covers, each time with the same
        // frame and text.
        const QRect cell = cellRect(logical, level);
        QStyleOptionHeader opt;
        initStyleOption(&opt);
        opt.rect = cell;
        opt.section = logical;
        // The text is cleared so the style draws only the frame and background; the caption is
        // drawn below with wrapping.
        opt.text.clear();
        style()->drawControl(QStyle::CE_HeaderSection, &opt, painter, this);
        // Shared upper levels keep the plain look; the column's own cell shows its style.
        const bool last = level == int(parts.size()) - 1;
        QFont font = this->font();
        font.setBold(last && own.bold);
        painter->setFont(font);
        painter->setPen(last && own.color.isValid() ? own.color : palette().color(QPalette::ButtonText));
        QRect textRect = TextRectOf(cell);
        if (last && own.sortMarker != 0) {
            // A small triangle at the right: up for ascending, down for descending.
            const int cx = cell.right() - 7;
            const int cy = cell.center().y();
            const QPolygon up({QPoint(cx - 3, cy + 2), QPoint(cx + 3, cy + 2), QPoint(cx, cy - 2)});
            const QPolygon down({QPoint(cx - 3, cy - 2), QPoint(cx + 3, cy - 2), QPoint(cx, cy + 2)});
            painter->setBrush(palette().color(QPalette::ButtonText));
            // Any non-zero marker other than 1 draws the descending triangle.
            painter->drawPolygon(own.sortMarker == 1 ? up : down);
            // Giving up 10 px on the right keeps a centred caption off the marker.
            textRect.adjust(0, 0, -10, 0);
        }
        painter->drawText(textRect, Qt::AlignCenter | Qt::TextWordWrap, parts[level]);
    }
    if (m_controlStrip > 0) {
        QStyleOptionHeader opt;
        initStyleOption(&opt);
        // The strip is the bottom m_controlStrip pixels of the section rectangle Qt passes, below
        // the rows cellRect confines to the remaining height.
        opt.rect = QRect(rect.left(), rect.bottom() + 1 - m_controlStrip, rect.width(), m_controlStrip);
        opt.section = logical;
        opt.text.clear();
        style()->drawControl(QStyle::CE_HeaderSection, &opt, painter, this);
    }
    painter->restore();
}

TGridRowHeader::TGridRowHeader(QWidget *parent) : QHeaderView(Qt::Vertical, parent)
{
    // As the row header a table view makes itself.
    setSectionsClickable(true);
    setHighlightSections(true);
}

QSize TGridRowHeader::sizeHint() const
{
    const int count = this->count();
    // 20 or fewer rows, MeasuredAtStart plus MeasuredAtEnd, go to the base class.
    if (count <= MeasuredAtStart + MeasuredAtEnd)
        return QHeaderView::sizeHint(); // a few rows: Qt measures them all
    const QString lastLabel = model() ? model()->headerData(count - 1, orientation()).toString() : QString();
    const QString fontKey = font().key();
    // The stored hint holds while the model, row count, font and last row's label are unchanged.
    // The label catches relabelling that keeps the count.
    if (m_measured.model == model() && m_measured.count == count && m_measured.fontKey == fontKey &&
        m_measured.lastLabel == lastLabel)
        return m_measured.hint;
    QSize hint(0, 0);
    int first = 0;
    // Measures up to 4 visible rows from the top, then up to 16 from the bottom without revisiting
    // rows already taken. With 1000 visible rows, that is rows 0-3 and 984-999.
    for (int checked = 0; first < count && checked < MeasuredAtStart; ++first)
        if (!isSectionHidden(first)) {
            ++checked;
            // The hint is the largest width and height among the measured sections.
            hint = hint.expandedTo(sectionSizeFromContents(first));
        }
    for (int last = count - 1, checked = 0; last >= first && checked < MeasuredAtEnd; --last)
        if (!isSectionHidden(last)) {
            ++checked;
            hint = hint.expandedTo(sectionSizeFromContents(last));
        }
    m_measured = {model(), count, fontKey, lastLabel, hint};
    return hint;
}
