#include "foundation/widgets/captionfit.h"

#include "platform/widgets/button.h"
#include "platform/widgets/icontable.h"

#include <QAbstractButton>
#include <QCheckBox>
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

int FitCaptionsToText(QWidget *root)
{
    if (!root)
        return 0;
    int grown = 0;
    for (QWidget *w : root->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(root))
            continue;
        const int needed = CaptionWidthNeeded(w);
        if (needed <= w->width())
            continue;
        const QRect at = w->geometry();
        // The room beside the caption up to the nearest visible sibling on its line (and the
        // parent's edges): a caption never grows over a button, an input or another caption.
        int leftRoom = at.left();
        int rightRoom = w->parentWidget() ? w->parentWidget()->width() - at.right() - 1 : 0;
        if (QWidget *parent = w->parentWidget())
            for (QObject *child : parent->children()) {
                auto *other = qobject_cast<QWidget *>(child);
                if (!other || other == w || other->isWindow() || !other->isVisibleTo(parent))
                    continue;
                const QRect o = other->geometry();
                if (o.bottom() < at.top() || o.top() > at.bottom())
                    continue;
                if (o.right() < at.left())
                    leftRoom = std::min(leftRoom, at.left() - o.right() - 1);
                else if (o.left() > at.right())
                    rightRoom = std::min(rightRoom, o.left() - at.right() - 1);
            }
        leftRoom = std::max(leftRoom, 0);
        rightRoom = std::max(rightRoom, 0);
        const int more = needed - at.width();
        Qt::Alignment align = Qt::AlignLeft;
        if (const auto *label = qobject_cast<QLabel *>(w))
            align = label->alignment() & Qt::AlignHorizontal_Mask;
        else if (qobject_cast<TButton *>(w))
            align = Qt::AlignHCenter;
        // The side the text keeps to stays put where it can.
        int toLeft = 0;
        if (align & Qt::AlignRight)
            toLeft = std::min(more, leftRoom);
        else if (align & Qt::AlignHCenter)
            toLeft = std::min(more / 2, leftRoom);
        int toRight = std::min(more - toLeft, rightRoom);
        toLeft = std::min(more - toRight, leftRoom);
        if (toLeft + toRight == 0)
            continue;
        w->setGeometry(at.left() - toLeft, at.top(), at.width() + toLeft + toRight, at.height());
        ++grown;
    }
    return grown;
}
