/*
 * Gives each owner object one TOwnerList, a direct child found by a fixed object name, which holds
 * guarded pointers to the registered components in the order they were added. The owner is also
 * stored on each component as a dynamic property, so owner and list can be reached from either
 * side. Registration first takes a component off any other owner's list. Naming checks the owner's
 * list for a clash before the name is changed.
 */
#include "platform/widgets/ownerlist.h"

#include "platform/errors.h"

#include <QVariant>
#include <QWidget>

namespace {
constexpr const char *OwnerProperty = "tesmoraOwner";
constexpr const char *ListObjectName = "tesmoraOwnerList";
} // namespace

TOwnerList::TOwnerList(QObject *owner) : QObject(owner)
{
    setObjectName(QString::fromLatin1(ListObjectName));
}

TOwnerList::~TOwnerList()
{
    // Controls that got a parent die with it; those without one are ours to free.
    for (const QPointer<QObject> &p : std::as_const(m_components)) {
        // Components already deleted leave null guarded pointers and are skipped.
        if (!p)
            continue;
        // A widget is judged by its parent widget, any other object by its QObject parent.
        if (auto *w = qobject_cast<QWidget *>(p.data())) {
            if (!w->parentWidget())
                delete w;
        } else if (!p->parent()) {
            delete p.data();
        }
    }
}

TOwnerList *TOwnerList::find(const QObject *owner)
{
    if (!owner)
        return nullptr;
    // Only direct children are searched, so the list of a nested child object is never taken for
    // the owner's own.
    return owner->findChild<TOwnerList *>(QString::fromLatin1(ListObjectName), Qt::FindDirectChildrenOnly);
}

TOwnerList *TOwnerList::of(QObject *owner)
{
    if (!owner)
        return nullptr;
    if (TOwnerList *list = find(owner))
        return list;
    // The new list is parented to the owner, so it dies with it, and its destructor then frees the
    // parentless components.
    return new TOwnerList(owner);
}

void TOwnerList::add(QObject *component)
{
    if (!component || component == this)
        return;
    // Adding a component twice keeps the one entry at its first position, so creation order is
    // kept.
    for (const QPointer<QObject> &p : std::as_const(m_components))
        if (p == component)
            return;
    m_components.append(component);
}

void TOwnerList::remove(QObject *component)
{
    // Entries of components already deleted are dropped in the same pass.
    m_components.removeIf([component](const QPointer<QObject> &p) { return !p || p == component; });
}

QList<QObject *> TOwnerList::components() const
{
    QList<QObject *> out;
    out.reserve(m_components.size());
    for (const QPointer<QObject> &p : m_components)
        if (p)
            out.append(p.data());
    return out;
}

QObject *TOwnerList::findByName(QStringView name) const
{
    if (name.isEmpty())
        return nullptr;
    // Letter case is ignored; if two names match, the earlier registered component is returned.
    for (const QPointer<QObject> &p : m_components)
        if (p && QStringView(p->objectName()).compare(name, Qt::CaseInsensitive) == 0)
            return p.data();
    return nullptr;
}

void RegisterOwnedComponent(QObject *owner, QObject *component)
{
    if (!owner || !component)
        return;
    // A component moved to another owner leaves the old owner's list first; registering again with
    // the same owner adds nothing, because add skips duplicates.
    if (QObject *old = ComponentOwner(component); old && old != owner)
        if (TOwnerList *list = TOwnerList::find(old))
            list->remove(component);
    TOwnerList::of(owner)->add(component);
    // Stored as a QPointer, so the property reads null once the owner is deleted.
    component->setProperty(OwnerProperty, QVariant::fromValue(QPointer<QObject>(owner)));
}

QList<QObject *> OwnedComponents(const QObject *owner)
{
    if (TOwnerList *list = TOwnerList::find(owner))
        return list->components();
    return {};
}

QObject *FindOwnedComponent(const QObject *owner, QStringView name)
{
    if (TOwnerList *list = TOwnerList::find(owner))
        return list->findByName(name);
    return nullptr;
}

QObject *ComponentOwner(const QObject *component)
{
    if (!component)
        return nullptr;
    // A component never registered has no such property; the empty variant converts to a null
    // QPointer, giving nullptr.
    return component->property(OwnerProperty).value<QPointer<QObject>>().data();
}

void SetComponentName(QObject *component, const QString &name)
{
    if (!component)
        return;
    if (!name.isEmpty()) {
        // For a component without an owner nothing is found, so any name is accepted.
        QObject *other = FindOwnedComponent(ComponentOwner(component), name);
        // The component itself carrying the name is no clash, so renaming "Edit1" to "EDIT1"
        // passes.
        if (other && other != component)
            throw EAppError(QStringLiteral("A component named %1 already exists").arg(name));
    }
    component->setObjectName(name);
}
