/*
 * Marks menus and tab widgets with a dynamic property when they take the shared icons, and stores
 * image numbers as another property on actions and pages. A marked menu gets a filter child that
 * updates items as they are added. A marked tab widget gets one that refreshes page icons after a
 * page joins its stack. The setters always store the number but change a shown icon only under a
 * marked owner.
 */
#include "foundation/widgets/baseimage.h"

#include "platform/widgets/button.h"
#include "platform/widgets/icontable.h"
#include "platform/widgets/image.h"
#include "platform/widgets/ownerlist.h"

#include <QAction>
#include <QActionEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>
#include <QWidget>

namespace {

constexpr const char *ImageIndexProperty = "imageIndex";
// Set on menus, menu bars and tab widgets that have been given the shared images.
constexpr const char *BaseImagesProperty = "usesBaseImages";

bool usesBaseImages(const QObject *o)
{
    return o && o->property(BaseImagesProperty).toBool();
}

int imageIndexOf(const QObject *o)
{
    bool ok = false;
    // An absent property gives an invalid variant whose toInt fails, so an item that was never
    // numbered reports -1.
    const int n = o->property(ImageIndexProperty).toInt(&ok);
    return ok ? n : -1;
}

void showActionImage(QAction *action)
{
    const int n = imageIndexOf(action);
    if (n >= 0)
        action->setIcon(BaseIcons().icon(n));
}

void assignToMenu(QWidget *menu);

// Keeps a menu's later items in step: an item added to it shows its picture, a submenu
// added with it takes the shared images too.
class TMenuImages final : public QObject {
public:
    // Because the filter is parented to the menu, it is destroyed along with the menu.
    explicit TMenuImages(QWidget *menu) : QObject(menu) { menu->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::ActionAdded) {
            QAction *a = static_cast<QActionEvent *>(event)->action();
            showActionImage(a);
            if (a->menu())
                assignToMenu(a->menu());
        }
        return QObject::eventFilter(watched, event);
    }
};

void assignToMenu(QWidget *menu)
{
    // The property marks the menu before the filter goes in. A menu met again gets no second
    // filter, but its present items are still refreshed.
    if (!usesBaseImages(menu)) {
        menu->setProperty(BaseImagesProperty, true);
        new TMenuImages(menu);
    }
    for (QAction *a : menu->actions()) {
        showActionImage(a);
        // An action whose submenu is this very menu is skipped, so the call does not recurse into
        // itself.
        if (QMenu *sub = a->menu(); sub && sub != menu)
            assignToMenu(sub);
    }
}

void showPageImages(QTabWidget *tabs)
{
    for (int i = 0; i < tabs->count(); ++i) {
        const int n = imageIndexOf(tabs->widget(i));
        if (n >= 0)
            tabs->setTabIcon(i, BaseIcons().icon(n));
    }
}

// Pages join the tab widget's page stack before their tab exists: their pictures are
// shown once the insertion is over.
class TPageImages final : public QObject {
public:
    TPageImages(QTabWidget *tabs, QStackedWidget *stack) : QObject(tabs), m_tabs(tabs)
    {
        stack->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::ChildAdded)
            QTimer::singleShot(0, this, [this] { showPageImages(m_tabs); });
        return QObject::eventFilter(watched, event);
    }

private:
    QTabWidget *m_tabs;
};

QStackedWidget *pageStack(QTabWidget *tabs)
{
    // The page stack is taken to be the tab widget's direct QStackedWidget child; without one,
    // pages added later are not followed.
    return tabs->findChild<QStackedWidget *>(QString(), Qt::FindDirectChildrenOnly);
}

void assignToTabs(QTabWidget *tabs)
{
    if (!usesBaseImages(tabs)) {
        tabs->setProperty(BaseImagesProperty, true);
        if (QStackedWidget *stack = pageStack(tabs))
            new TPageImages(tabs, stack);
    }
    showPageImages(tabs);
}

// The tab widget a page belongs to, or nullptr.
QTabWidget *tabsOfPage(QWidget *page)
{
    QWidget *stack = page->parentWidget();
    auto *tabs = stack ? qobject_cast<QTabWidget *>(stack->parentWidget()) : nullptr;
    // A page's parent is the stack and the stack's parent is the tab widget; indexOf confirms that
    // the page is one of its tabs.
    return tabs && tabs->indexOf(page) >= 0 ? tabs : nullptr;
}

} // namespace

QPixmap GetBaseImage(int n)
{
    return BaseIcons().smallPixmap(n);
}

bool DrawImageListBitmap(int n, QPixmap &bitmap, int size)
{
    const QPixmap icon = BaseIcons().pixmap(n);
    // At the table's own size the pixmap is handed over unscaled. Otherwise a null icon leaves a
    // transparent square, and true is returned either way.
    if (size == TIconTable::IconSize) {
        bitmap = icon;
        return true;
    }
    bitmap = QPixmap(size, size);
    bitmap.fill(Qt::transparent);
    QPainter p(&bitmap);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!icon.isNull())
        p.drawPixmap(QRect(0, 0, size, size), icon);
    return true;
}

bool LoadIconToImage(TImage *image, int n)
{
    if (n < 0 || !image)
        return false;
    image->setPicture(BaseIcons().pixmap(n));
    return true;
}

void AssignBaseImages(QWidget *form)
{
    if (!form)
        return;
    for (TButton *b : form->findChildren<TButton *>())
        if (b->imageIndex() >= 0)
            b->setUsesBaseImages(true);
    // Pop-up menus made at run time have no parent: they are found among the form's
    // components.
    QList<QObject *> candidates;
    for (QObject *c : form->findChildren<QObject *>())
        candidates << c;
    candidates << OwnedComponents(form);
    // A component may appear both as a child and as an owned component. The second pass only
    // refreshes icons, since the property blocks a second filter.
    for (QObject *c : std::as_const(candidates)) {
        if (qobject_cast<QMenu *>(c) || qobject_cast<QMenuBar *>(c))
            assignToMenu(static_cast<QWidget *>(c));
        else if (auto *tabs = qobject_cast<QTabWidget *>(c))
            assignToTabs(tabs);
    }
}

void SetActionImageIndex(QAction *action, int n)
{
    if (!action)
        return;
    action->setProperty(ImageIndexProperty, n < 0 ? -1 : n);
    bool shown = false;
    for (QObject *o : action->associatedObjects())
        shown = shown || usesBaseImages(o);
    // When no object showing the action is marked, only the number is stored; showActionImage
    // applies it once AssignBaseImages reaches the menu.
    if (!shown)
        return;
    if (n >= 0)
        action->setIcon(BaseIcons().icon(n));
    else
        action->setIcon(QIcon());
}

int ActionImageIndex(const QAction *action)
{
    return action ? imageIndexOf(action) : -1;
}

void SetPageImageIndex(QWidget *page, int n)
{
    if (!page)
        return;
    page->setProperty(ImageIndexProperty, n < 0 ? -1 : n);
    QTabWidget *tabs = tabsOfPage(page);
    // usesBaseImages returns false for null, which covers a page that is outside any tab widget.
    if (!usesBaseImages(tabs))
        return;
    tabs->setTabIcon(tabs->indexOf(page), n >= 0 ? BaseIcons().icon(n) : QIcon());
}

int PageImageIndex(const QWidget *page)
{
    return page ? imageIndexOf(page) : -1;
}

QPixmap ImageTesmora()
{
    return DrawTesmoraLogo();
}
