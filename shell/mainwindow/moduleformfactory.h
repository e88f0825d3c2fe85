#pragma once
// The one registry of module screen classes by name: the registered classes ("T" + a
// module code wins over the module's type) and the generic screen of each module type.
// RegisterFormClasses fills it with every class the program knows; a screen kind that is
// not built yet is registered as a placeholder screen of its class name, and the layer
// that builds it replaces the entry by registering its class under the same name.
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;
class TAppContext;
class TModuleForm;

using TModuleFormCreator = std::function<TModuleForm *(TAppContext &context, const QString &className)>;

class TModuleFormFactory {
public:
    // Registers (or replaces) a class; its ancestors that are not registered yet become
    // known as placeholders, as registering a class makes its ancestors known.
    void RegisterClass(const QString &className, TModuleFormCreator creator, const QStringList &ancestors = {});
    bool IsRegistered(const QString &className) const;
    bool IsPlaceholder(const QString &className) const;
    QStringList ClassNames() const { return m_order; }
    // A new screen of the class, without parent; null for a class that is not registered.
    TModuleForm *TryCreate(TAppContext &context, const QString &className) const;
    // As TryCreate, but a class that is not registered raises EAppError.
    TModuleForm *Create(TAppContext &context, const QString &className) const;

private:
    struct TEntry {
        TModuleFormCreator creator;
        bool placeholder = false;
    };
    QHash<QString, TEntry> m_classes;
    QStringList m_order;
};

// The generic screen class of a module type ("BaseData", "BaseDataEdit", "Order", "Report",
// "Map", "Other"); empty for any other type.
QString GenericScreenClassOfType(const QString &moduleTypeCode);

// A placeholder screen of that class name.
TModuleFormCreator PlaceholderScreenCreator();

// Every class the program registers, in its order (placeholders for screens not built yet).
void RegisterFormClasses(TModuleFormFactory &factory);
