#include "foundation/widgets/captionfit.h"

#include "platform/widgets/button.h"
#include "platform/widgets/icontable.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QLayout>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOption>
#include <algorithm>

namespace {

// The widest line of a caption's text as its font writes it ("&" marks a mnemonic).
int TextWidth(const QWidget &w, QString text, bool mnemonic)
{
    if (mnemonic)
        text.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    const QFontMetrics metrics(w.font());
    int widest = 0;
    for (const QString &line : text.split(u'\n'))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest;
}

bool InLayout(const QWidget &w)
{
    const QWidget *parent = w.parentWidget();
    return parent && parent->layout() && parent->layout()->indexOf(const_cast<QWidget *>(&w)) >= 0;
}

} // namespace

int CaptionWidthNeeded(const QWidget *caption)
{
    if (!caption || InLayout(*caption))
        return 0;
    if (const auto *label = qobject_cast<const QLabel *>(caption)) {
        if (label->wordWrap() || label->text().isEmpty() || !label->pixmap().isNull() ||
            Qt::mightBeRichText(label->text()))
            return 0;
        const QMargins m = label->contentsMargins();
        return TextWidth(*label, label->text(), label->textFormat() != Qt::RichText) + m.left() + m.right() +
               2 * label->margin() + std::max(label->indent(), 0);
    }
    if (const auto *button = qobject_cast<const TButton *>(caption)) {
        if (button->wordWrap() || button->text().isEmpty())
            return 0;
        // As the button paints itself: 4 px at each side, the picture and 3 px after it, the
        // arrow section of a split button.
        int width = TextWidth(*button, button->text(), true) + 8 + 2;
        if (button->currentImageIndex() >= 0)
            width += std::min(TIconTable::IconSize, button->height() - 4) + 3;
        if (button->dropDownMenu())
            width += TButton::DropDownWidth + 2;
        return width;
    }
    if (qobject_cast<const QCheckBox *>(caption) || qobject_cast<const QRadioButton *>(caption)) {
        const auto *box = static_cast<const QAbstractButton *>(caption);
        if (box->text().isEmpty())
            return 0;
        // The indicator and its gap as the style draws them, then the text.
        QStyleOptionButton option;
        option.initFrom(box);
        const bool check = qobject_cast<const QCheckBox *>(box);
        const QStyle *style = box->style();
        const int indicator =
            style->pixelMetric(check ? QStyle::PM_IndicatorWidth : QStyle::PM_ExclusiveIndicatorWidth, &option, box);
        const int spacing = style->pixelMetric(check ? QStyle::PM_CheckBoxLabelSpacing : QStyle::PM_RadioButtonLabelSpacing,
                                               &option, box);
        return indicator + spacing + TextWidth(*box, box->text(), true) + 4;
    }
    return 0;
}

TWrappedCaptionFit WrappedCaptionFit(const QWidget *caption, const QSize &size, const QFont *font)
{
    TWrappedCaptionFit fit;
    if (!caption || InLayout(*caption))
        return fit;
    QRect area(QPoint(0, 0), size);
    QString text;
    int flags = Qt::TextWordWrap;
    if (const auto *label = qobject_cast<const QLabel *>(caption)) {
        if (!label->wordWrap() || label->text().isEmpty() || !label->pixmap().isNull() ||
            Qt::mightBeRichText(label->text()))
            return fit;
        area = area.marginsRemoved(label->contentsMargins());
        area.adjust(label->margin(), label->margin(), -label->margin(), -label->margin());
        const Qt::Alignment align = label->alignment();
        if (label->indent() > 0) {
            if (align & Qt::AlignLeft)
                area.setLeft(area.left() + label->indent());
            else if (align & Qt::AlignRight)
                area.setRight(area.right() - label->indent());
        }
        text = label->text();
        flags |= int(align);
    } else if (const auto *button = qobject_cast<const TButton *>(caption)) {
        if (!button->wordWrap() || button->text().isEmpty())
            return fit;
        // As the button paints itself: 4 px at the sides, 2 px above and below, the arrow
        // section of a split button, the picture and 3 px after it.
        area.adjust(4, 2, -4, -2);
        if (button->dropDownMenu())
            area.setRight(size.width() - std::min(TButton::DropDownWidth, size.width() / 2) - 3);
        if (button->currentImageIndex() >= 0)
            area.setLeft(area.left() + std::min({TIconTable::IconSize, area.height(), area.width()}) + 3);
        text = button->text();
        flags |= Qt::AlignCenter | Qt::TextShowMnemonic;
    } else {
        return fit;
    }
    fit.wraps = true;
    const QRect lines = QFontMetrics(font ? *font : caption->font()).boundingRect(area, flags, text);
    fit.heightNeeded = lines.height() + size.height() - area.height();
    fit.wordTooWide = lines.width() > area.width();
    return fit;
}

int WrappedCaptionWidthNeeded(const QWidget *caption, int widest)
{
    if (!caption || WrappedCaptionWhole(caption))
        return caption ? caption->width() : 0;
    const int height = caption->height();
    for (int width = caption->width() + 1; width <= widest; ++width)
        if (WrappedCaptionFit(caption, QSize(width, height)).Whole(height))
            return width;
    return caption->width();
}

bool WrappedCaptionWhole(const QWidget *caption)
{
    return !caption || WrappedCaptionFit(caption, caption->size()).Whole(caption->height());
}

namespace {

// The free room around a caption up to its nearest visible siblings and its parent's edges:
// beside it on its line, and above and below it over its width.
struct TRoom {
    int left = 0, right = 0, up = 0, down = 0;
};

TRoom RoomAround(const QWidget &w, const QRect &at)
{
    TRoom room;
    const QWidget *parent = w.parentWidget();
    if (!parent)
        return room;
    room.left = at.left();
    room.right = parent->width() - at.right() - 1;
    room.up = at.top();
    room.down = parent->height() - at.bottom() - 1;
    for (QObject *child : parent->children()) {
        auto *other = qobject_cast<QWidget *>(child);
        if (!other || other == &w || other->isWindow() || !other->isVisibleTo(parent))
            continue;
        const QRect o = other->geometry();
        if (o.bottom() >= at.top() && o.top() <= at.bottom()) {
            if (o.right() < at.left())
                room.left = std::min(room.left, at.left() - o.right() - 1);
            else if (o.left() > at.right())
                room.right = std::min(room.right, o.left() - at.right() - 1);
        }
        if (o.right() >= at.left() && o.left() <= at.right()) {
            if (o.bottom() < at.top())
                room.up = std::min(room.up, at.top() - o.bottom() - 1);
            else if (o.top() > at.bottom())
                room.down = std::min(room.down, o.top() - at.bottom() - 1);
        }
    }
    room.left = std::max(room.left, 0);
    room.right = std::max(room.right, 0);
    room.up = std::max(room.up, 0);
    room.down = std::max(room.down, 0);
    return room;
}

// The caption grown by `more` pixels into the room beside it; the side its text keeps to
// stays put where it can. Returns the new place, or `at` without room.
QRect Widened(const QWidget &w, const QRect &at, int more, const TRoom &room)
{
    Qt::Alignment align = Qt::AlignLeft;
    if (const auto *label = qobject_cast<const QLabel *>(&w))
        align = label->alignment() & Qt::AlignHorizontal_Mask;
    else if (qobject_cast<const TButton *>(&w))
        align = Qt::AlignHCenter;
    int toLeft = 0;
    if (align & Qt::AlignRight)
        toLeft = std::min(more, room.left);
    else if (align & Qt::AlignHCenter)
        toLeft = std::min(more / 2, room.left);
    int toRight = std::min(more - toLeft, room.right);
    toLeft = std::min(more - toRight, room.left);
    return QRect(at.left() - toLeft, at.top(), at.width() + toLeft + toRight, at.height());
}

// A caption that wraps its text and whose lines are cut: the narrowest place beside it where
// its lines fit at its height; else the narrowest where they fit growing in height into the
// room above and below it (below first, then above for a caption centred on its line).
// Returns `at` when no place fits.
QRect WrappedCaptionPlace(const QWidget &w, const QRect &at)
{
    const TRoom room = RoomAround(w, at);
    const int widest = at.width() + room.left + room.right;
    for (int width = at.width(); width <= widest; ++width)
        if (WrappedCaptionFit(&w, QSize(width, at.height())).Whole(at.height()))
            return Widened(w, at, width - at.width(), room);
    for (int width = at.width(); width <= widest; ++width) {
        const QRect wide = Widened(w, at, width - at.width(), room);
        const TWrappedCaptionFit fit = WrappedCaptionFit(&w, wide.size());
        if (fit.wordTooWide)
            continue;
        const TRoom over = RoomAround(w, wide);
        const int more = fit.heightNeeded - at.height();
        if (more > over.up + over.down)
            continue;
        bool centred = true;
        if (const auto *label = qobject_cast<const QLabel *>(&w))
            centred = (label->alignment() & Qt::AlignVCenter) != 0;
        int up = centred ? std::min(more / 2, over.up) : 0;
        const int down = std::min(more - up, over.down);
        up = more - down;
        return wide.adjusted(0, -up, 0, down);
    }
    return at;
}

// A caption that wraps its text with no room to grow: the largest font up to two points
// smaller than its own in which its lines fit at its size; false when none does.
bool SmallerFontFits(const QWidget &w, QFont &font)
{
    font = w.font();
    const qreal points = font.pointSizeF();
    if (points <= 0)
        return false;
    for (qreal smaller = points - 0.5; smaller >= points - 2; smaller -= 0.5) {
        font.setPointSizeF(smaller);
        if (WrappedCaptionFit(&w, w.size(), &font).Whole(w.height()))
            return true;
    }
    return false;
}

} // namespace

bool FitCaptionToText(QWidget *caption)
{
    if (!caption)
        return false;
    const QRect at = caption->geometry();
    QRect place = at;
    if (const int needed = CaptionWidthNeeded(caption); needed > at.width())
        place = Widened(*caption, at, needed - at.width(), RoomAround(*caption, at));
    else if (!WrappedCaptionWhole(caption)) {
        place = WrappedCaptionPlace(*caption, at);
        if (QFont font; place == at && SmallerFontFits(*caption, font)) {
            caption->setFont(font);
            if (caption->toolTip().isEmpty()) {
                const auto *label = qobject_cast<QLabel *>(caption);
                const auto *button = qobject_cast<QAbstractButton *>(caption);
                caption->setToolTip(label ? label->text() : button ? button->text() : QString());
            }
            return true;
        }
    }
    if (place == at)
        return false;
    caption->setGeometry(place);
    return true;
}

int FitCaptionsToText(QWidget *root)
{
    if (!root)
        return 0;
    int grown = 0;
    for (QWidget *w : root->findChildren<QWidget *>())
        if (w->isVisibleTo(root) && FitCaptionToText(w))
            ++grown;
    return grown;
}
