#include "platform/widgets/gridtextcell.h"

#include <QApplication>
#include <QPainter>
#include <QTextLayout>
#include <cmath>

namespace {

// A text the style would lay out on more than one line.
bool BreaksLines(const QString &text)
{
    for (const QChar c : text)
        if (c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            return true;
    return false;
}

bool NeedsFullPainter(const QStyleOptionViewItem &option)
{
    constexpr QStyleOptionViewItem::ViewItemFeatures beyondText =
        QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDecoration;
    return (option.features & beyondText) || (option.state & (QStyle::State_HasFocus | QStyle::State_Editing)) ||
           option.direction != Qt::LeftToRight || BreaksLines(option.text);
}

} // namespace

bool PaintFittingTextCell(QPainter *painter, const QStyleOptionViewItem &option)
{
    if (NeedsFullPainter(option))
        return false;
    const QWidget *widget = option.widget;
    const QStyle *style = widget ? widget->style() : QApplication::style();
    // The text's rectangle as the style's item painter takes it for a cell of text alone.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const QRect textRect = option.rect.adjusted(margin, 0, -margin, 0);

    // Shaped once: the same layout tells whether the text fits and then draws it.
    QTextLayout layout(option.text, option.font);
    QPointF at;
    if (!option.text.isEmpty()) {
        QTextOption textOption;
        // A view that wraps its words lays the text out wrapping too: a text that needs a
        // second line is then the style's, and one line is placed as the style places it.
        textOption.setWrapMode(option.features & QStyleOptionViewItem::WrapText ? QTextOption::WordWrap
                                                                                : QTextOption::ManualWrap);
        textOption.setTextDirection(option.direction);
        textOption.setAlignment(QStyle::visualAlignment(option.direction, option.displayAlignment));
        layout.setTextOption(textOption);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        if (!line.isValid()) {
            layout.endLayout();
            return false;
        }
        line.setLineWidth(textRect.width());
        line.setPosition(QPointF(0, 0));
        const bool more = layout.createLine().isValid();
        layout.endLayout();
        if (more || line.naturalTextWidth() > textRect.width())
            return false; // elided or wrapped by the style
        // Placed vertically as the style places its text block: the block's rounded height
        // aligned in the text rectangle, horizontally by the line's own alignment.
        const QSize block(textRect.width(), int(std::lround(line.height())));
        const Qt::Alignment vertical = option.displayAlignment & Qt::AlignVertical_Mask;
        at = QPointF(textRect.x(), QStyle::alignedRect(Qt::LayoutDirectionAuto, vertical, block, textRect).top());
    }

    painter->save();
    painter->setClipRect(option.rect, Qt::IntersectClip);
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &option, painter, widget);
    if (!option.text.isEmpty()) {
        QPalette::ColorGroup group = option.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
        if (group == QPalette::Normal && !(option.state & QStyle::State_Active))
            group = QPalette::Inactive;
        painter->setPen(
            option.palette.color(group, option.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
        layout.draw(painter, at);
    }
    painter->restore();
    return true;
}

void TTextCellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    if (PaintFittingTextCell(painter, opt))
        return;
    const QWidget *widget = opt.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
}
