#include "shell/dialogs/dialoglayout.h"

#include <QLabel>
#include <QWidget>
#include <algorithm>

int TextWidthNeeded(const QWidget *control)
{
    if (const auto *label = qobject_cast<const QLabel *>(control)) {
        // A label that may wrap would rather take two lines than widen: measured on one.
        const QMargins m = label->contentsMargins();
        return label->fontMetrics().horizontalAdvance(label->text()) + m.left() + m.right() + 2 * label->margin() +
               std::max(0, label->indent());
    }
    return control->sizeHint().width();
}

int FitToText(QWidget *control)
{
    if (!control)
        return 0;
    control->ensurePolished();
    const int needed = TextWidthNeeded(control);
    if (needed > control->width())
        control->resize(needed, control->height());
    // Wide enough for one line now: a label that may wrap would still break it early.
    if (auto *label = qobject_cast<QLabel *>(control))
        label->setWordWrap(false);
    return control->x() + control->width();
}

int RightmostChildEdge(const QWidget *panel)
{
    int right = 0;
    for (const QWidget *w : panel->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        right = std::max(right, w->geometry().right() + 1);
    return right;
}
