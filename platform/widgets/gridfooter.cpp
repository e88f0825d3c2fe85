/*
 * Draws a row of cells under a QHeaderView, one per visible section in the header's visual order.
 * Each cell sits at its section's viewport position and width, so the row follows column moves,
 * resizes and scrolling. Texts and horizontal alignments come from optional callbacks keyed by
 * logical column; without them, cells are empty or left-aligned.
 */
#include "platform/widgets/gridfooter.h"

#include <QPainter>

TGridFooter::TGridFooter(QHeaderView *header, QWidget *parent) : QWidget(parent), m_header(header)
{
    setAutoFillBackground(true);
    // Each header change that can move a section triggers a repaint. Cell positions are worked out
    // afresh in paintEvent, so there is nothing else to refresh.
    connect(header, &QHeaderView::sectionResized, this, qOverload<>(&QWidget::update));
    connect(header, &QHeaderView::sectionMoved, this, qOverload<>(&QWidget::update));
    connect(header, &QHeaderView::geometriesChanged, this, qOverload<>(&QWidget::update));
}

void TGridFooter::setTextProvider(std::function<QString(int)> provider)
{
    m_texts = std::move(provider);
    update();
}

void TGridFooter::setAlignmentProvider(std::function<Qt::Alignment(int)> provider)
{
    m_alignment = std::move(provider);
    update();
}

Qt::Alignment TGridFooter::alignmentOf(int logical) const
{
    return m_alignment ? m_alignment(logical) : Qt::AlignLeft;
}

QString TGridFooter::textOf(int logical) const
{
    return m_texts ? m_texts(logical) : QString();
}

int TGridFooter::rowHeight() const
{
    return fontMetrics().height() + 6;
}

void TGridFooter::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QColor grid = palette().color(QPalette::Mid);
    p.fillRect(rect(), palette().color(QPalette::Button));
    // The grid places the footer exactly under the header, so section positions apply as
    // they stand (the header's scroll offset included).
    for (int v = 0; v < m_header->count(); ++v) {
        const int logical = m_header->logicalIndex(v);
        if (m_header->isSectionHidden(logical))
            continue;
        const QRect cell(m_header->sectionViewportPosition(logical), 0, m_header->sectionSize(logical), height());
        // Sections scrolled wholly out of view are skipped; partly visible ones are drawn and cut
        // off at the widget's edge.
        if (cell.right() < 0 || cell.left() > width())
            continue;
        p.setPen(grid);
        // Shrinking by one pixel keeps the right and bottom border lines inside the cell.
        p.drawRect(cell.adjusted(0, 0, -1, -1));
        const QString text = textOf(logical);
        if (!text.isEmpty()) {
            p.setPen(palette().color(QPalette::ButtonText));
            const Qt::Alignment a = alignmentOf(logical);
            // The 3 px inset on each side keeps the text off the cell borders. The text is forced
            // onto one vertically centred line.
            p.drawText(cell.adjusted(3, 0, -3, 0), int(a | Qt::AlignVCenter) | Qt::TextSingleLine, text);
        }
    }
}
