#pragma once
// What each control carries besides its Qt state: a help context (the field descriptor of
// a field control, or a number), a help keyword (a data field name or a module code), a
// tag (a number or a reference to another control) and a hint with its show flag. Handlers
// that belong to no form find their data through the sender by these.
//
// Object references are typed: reading one back as another type gives nullptr.
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QVariant>

#include <typeindex>

// A reference to any object, kept with its type so that it is only read back as that type.
struct TObjectRef {
    const void *ptr = nullptr;
    std::type_index type = std::type_index(typeid(void));

    template <class T> static TObjectRef of(T *p) { return TObjectRef{p, std::type_index(typeid(T))}; }
    template <class T> T *as() const
    {
        return type == std::type_index(typeid(T)) ? const_cast<T *>(static_cast<const T *>(ptr)) : nullptr;
    }
    friend bool operator==(const TObjectRef &a, const TObjectRef &b) { return a.ptr == b.ptr && a.type == b.type; }
};
Q_DECLARE_METATYPE(TObjectRef)

namespace ControlProps {
inline constexpr const char *HelpContext = "helpContext";
inline constexpr const char *HelpKeyword = "helpKeyword";
inline constexpr const char *Tag = "tag";
inline constexpr const char *Hint = "hint";
inline constexpr const char *ShowHint = "showHint";
} // namespace ControlProps

// Help context: a number, or an object reference.
void SetHelpContext(QObject *control, int value);
int HelpContext(const QObject *control); // 0 when none or an object is stored
template <class T> void SetHelpContextObject(QObject *control, T *object)
{
    control->setProperty(ControlProps::HelpContext, QVariant::fromValue(TObjectRef::of(object)));
}
template <class T> T *HelpContextObject(const QObject *control)
{
    if (!control)
        return nullptr;
    return control->property(ControlProps::HelpContext).value<TObjectRef>().template as<T>();
}
void ClearHelpContext(QObject *control);

void SetHelpKeyword(QObject *control, const QString &keyword);
QString HelpKeyword(const QObject *control);

// Tag: a number, or an object reference (a grid, a column, another control).
void SetTag(QObject *control, qint64 value);
qint64 Tag(const QObject *control); // 0 when none or an object is stored
template <class T> void SetTagObject(QObject *control, T *object)
{
    control->setProperty(ControlProps::Tag, QVariant::fromValue(TObjectRef::of(object)));
}
template <class T> T *TagObject(const QObject *control)
{
    if (!control)
        return nullptr;
    return control->property(ControlProps::Tag).value<TObjectRef>().template as<T>();
}

// Hint: kept on the control and shown as its tool tip while ShowHint is on.
void SetHint(QObject *control, const QString &hint);
QString Hint(const QObject *control);
void SetShowHint(QObject *control, bool on);
bool ShowHint(const QObject *control);

// Placeholder text of line edits, button edits, date edits and combo boxes; empty for
// other controls.
void SetTextHint(QObject *control, const QString &text);
QString TextHint(const QObject *control);

// The visible text of captioned controls: button, label, check box, radio button,
// panel, group box, line edit, combo box; empty for others.
QString ControlCaption(const QObject *control);
bool SetControlCaption(QObject *control, const QString &text);
