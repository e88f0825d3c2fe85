#pragma once
// Every control a form makes at run time is registered with that form (its owner) in
// creation order. Qt keeps children only per parent and in its own order, but the shared
// key handler and the form translation must walk a whole form's controls in the order
// they were made, across panels. The owner also frees what it owns: a control that never
// got a parent is deleted with its owner, one with a parent goes with that parent.
//
// Component names are unique per owner without regard to letter case (empty names are
// free), as the screens find their controls by name.
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class TOwnerList final : public QObject {
    Q_OBJECT
public:
    // The list of an owner, made on first use as a hidden child of the owner.
    static TOwnerList *of(QObject *owner);
    // The list when the owner has one, else nullptr.
    static TOwnerList *find(const QObject *owner);

    ~TOwnerList() override;

    void add(QObject *component);
    void remove(QObject *component);
    // The components still alive, in creation order.
    QList<QObject *> components() const;
    QObject *findByName(QStringView name) const;

private:
    explicit TOwnerList(QObject *owner);
    QList<QPointer<QObject>> m_components;
};

// Registers the component with its owner (nothing when either is null) and remembers the
// owner on the component.
void RegisterOwnedComponent(QObject *owner, QObject *component);
QList<QObject *> OwnedComponents(const QObject *owner);
QObject *FindOwnedComponent(const QObject *owner, QStringView name);
template <class T> T *FindOwnedComponentAs(const QObject *owner, QStringView name)
{
    return qobject_cast<T *>(FindOwnedComponent(owner, name));
}
// The owner a component was registered with, or nullptr.
QObject *ComponentOwner(const QObject *component);

// Names the component. Raises EAppError "A component named X already exists" when another
// component of the same owner carries the name (letter case ignored); the component then
// keeps its old name.
void SetComponentName(QObject *component, const QString &name);
