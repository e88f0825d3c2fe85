#include "platform/widgets/alignlayout.h"

#include <QEvent>
#include <QPointer>
#include <QResizeEvent>
#include <algorithm>
#include <vector>

namespace {

constexpr const char *AlignProperty = "tesmoraAlign";

// Watches a parent (resizes) and its aligned children (show, hide, resize).
class TAlignWatcher final : public QObject {
public:
    explicit TAlignWatcher(QWidget *parent) : QObject(parent), m_parent(parent)
    {
        setObjectName(QStringLiteral("tesmoraAlignWatcher"));
        parent->installEventFilter(this);
    }
    void watch(QWidget *child) { child->installEventFilter(this); }

    bool eventFilter(QObject *obj, QEvent *ev) override
    {
        switch (ev->type()) {
        case QEvent::Resize:
            if (obj != m_parent && isHeldBackResize(static_cast<QWidget *>(obj), *static_cast<QResizeEvent *>(ev)))
                break;
            [[fallthrough]];
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::ShowToParent:
        case QEvent::HideToParent:
            if (obj == m_parent || (obj->parent() == m_parent))
                RealignControls(m_parent);
            break;
        default:
            break;
        }
        return false;
    }

    bool busy = false;

private:
    // A child about to appear is first sent the resize Qt held back while it was hidden (no
    // old size), and its Show follows at once. Realigning on the held-back one would move
    // the child while Qt is still delivering its stale size; Qt then clears the child's
    // pending resize, so the child and whatever lays out its content would never learn its
    // new size. The Show realigns instead, and the move then reaches the child as a resize.
    bool isHeldBackResize(const QWidget *child, const QResizeEvent &ev) const
    {
        return !ev.oldSize().isValid() && !child->isVisible() && !child->isHidden() && m_parent &&
               m_parent->isVisible();
    }

    QPointer<QWidget> m_parent;
};

TAlignWatcher *watcherOf(QWidget *parent, bool create)
{
    auto *w = parent->findChild<TAlignWatcher *>(QStringLiteral("tesmoraAlignWatcher"), Qt::FindDirectChildrenOnly);
    if (!w && create)
        w = new TAlignWatcher(parent);
    return w;
}

} // namespace

void SetControlAlign(QWidget *control, TAlign align)
{
    if (!control)
        return;
    control->setProperty(AlignProperty, int(align));
    if (QWidget *parent = control->parentWidget()) {
        TAlignWatcher *w = watcherOf(parent, true);
        w->watch(control);
        RealignControls(parent);
    }
}

TAlign ControlAlign(const QWidget *control)
{
    const QVariant v = control ? control->property(AlignProperty) : QVariant();
    return v.isValid() ? TAlign(v.toInt()) : TAlign::None;
}

void RealignControls(QWidget *parent)
{
    if (!parent)
        return;
    TAlignWatcher *watcher = watcherOf(parent, false);
    if (!watcher || watcher->busy)
        return;
    watcher->busy = true;

    std::vector<QWidget *> byAlign[6];
    for (QObject *o : parent->children()) {
        auto *w = qobject_cast<QWidget *>(o);
        if (!w || w->isWindow() || w->isHidden())
            continue;
        const TAlign a = ControlAlign(w);
        if (a != TAlign::None) {
            watcher->watch(w); // children re-parented after SetControlAlign
            byAlign[int(a)].push_back(w);
        }
    }
    auto byPos = [](auto key) {
        return [key](QWidget *a, QWidget *b) { return key(a) < key(b); };
    };
    auto &tops = byAlign[int(TAlign::Top)];
    auto &bottoms = byAlign[int(TAlign::Bottom)];
    auto &lefts = byAlign[int(TAlign::Left)];
    auto &rights = byAlign[int(TAlign::Right)];
    std::stable_sort(tops.begin(), tops.end(), byPos([](QWidget *w) { return w->y(); }));
    std::stable_sort(bottoms.begin(), bottoms.end(), byPos([](QWidget *w) { return -(w->y() + w->height()); }));
    std::stable_sort(lefts.begin(), lefts.end(), byPos([](QWidget *w) { return w->x(); }));
    std::stable_sort(rights.begin(), rights.end(), byPos([](QWidget *w) { return -(w->x() + w->width()); }));

    QRect r = parent->contentsRect();
    for (QWidget *w : tops) {
        w->setGeometry(r.left(), r.top(), r.width(), w->height());
        r.setTop(r.top() + w->height());
    }
    for (QWidget *w : bottoms) {
        w->setGeometry(r.left(), r.bottom() + 1 - w->height(), r.width(), w->height());
        r.setBottom(r.bottom() - w->height());
    }
    for (QWidget *w : lefts) {
        w->setGeometry(r.left(), r.top(), w->width(), std::max(0, r.height()));
        r.setLeft(r.left() + w->width());
    }
    for (QWidget *w : rights) {
        w->setGeometry(r.right() + 1 - w->width(), r.top(), w->width(), std::max(0, r.height()));
        r.setRight(r.right() - w->width());
    }
    for (QWidget *w : byAlign[int(TAlign::Client)])
        w->setGeometry(r.left(), r.top(), std::max(0, r.width()), std::max(0, r.height()));
    watcher->busy = false;
}
