#pragma once
// The field table of a descriptor class: each class lists its fields once (name, kind,
// member) and everything that must address a field by name works from that list:
// filling from a system-table record, setting a role field by name, copying all fields
// but some, dumps, and the stand-in server's table schema. There is no run-time type
// information to lean on, so the list is the class's reflection.
#include "metadata/core/recordview.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <cstdint>
#include <initializer_list>
#include <span>

enum class TDescriptorKind : uint8_t { Int32, Bool, Text, Int32Array };

template <class T>
struct TDescriptorField {
    const char *name;
    TDescriptorKind kind;
    int32_t T::*int32Member = nullptr;
    bool T::*boolMember = nullptr;
    QString T::*textMember = nullptr;
    QList<int32_t> T::*arrayMember = nullptr;

    static constexpr TDescriptorField int32(const char *n, int32_t T::*m) { return {n, TDescriptorKind::Int32, m}; }
    static constexpr TDescriptorField boolean(const char *n, bool T::*m)
    {
        return {n, TDescriptorKind::Bool, nullptr, m};
    }
    static constexpr TDescriptorField text(const char *n, QString T::*m)
    {
        return {n, TDescriptorKind::Text, nullptr, nullptr, m};
    }
    static constexpr TDescriptorField array(const char *n, QList<int32_t> T::*m)
    {
        return {n, TDescriptorKind::Int32Array, nullptr, nullptr, nullptr, m};
    }
};

// Operations over a descriptor class T that provides
//   static std::span<const TDescriptorField<T>> Fields();
namespace Descriptor {

// Index in T::Fields() of the field of that name (letter case ignored); -1 when none.
template <class T>
int indexOf(QStringView name)
{
    static const QHash<QString, int> index = [] {
        QHash<QString, int> h;
        const auto fields = T::Fields();
        for (size_t i = 0; i < fields.size(); ++i)
            h.insert(QString::fromLatin1(fields[i].name).toLower(), int(i));
        return h;
    }();
    return index.value(name.toString().toLower(), -1);
}

// Copies every column whose name is an integer, Boolean or text field of T into the
// object; other columns are ignored and fields without a column keep their value.
template <class T>
void fillFromRecord(T &object, const TRecordView &record)
{
    const auto fields = T::Fields();
    const int n = record.columnCount();
    for (int c = 0; c < n; ++c) {
        const int i = indexOf<T>(record.columnName(c));
        if (i < 0)
            continue;
        const TDescriptorField<T> &f = fields[size_t(i)];
        const TFieldType type = record.columnType(c);
        switch (f.kind) {
        case TDescriptorKind::Int32:
            object.*(f.int32Member) = RecordValue::toInt32(type, record.value(c));
            break;
        case TDescriptorKind::Bool:
            object.*(f.boolMember) = RecordValue::toBool(type, record.value(c));
            break;
        case TDescriptorKind::Text:
            object.*(f.textMember) = RecordValue::text(type, record.value(c));
            break;
        case TDescriptorKind::Int32Array:
            break; // lists are computed, never stored in a row
        }
    }
}

// Sets the text field of that name; false when T has no text field of that name.
template <class T>
bool setText(T &object, QStringView name, const QString &value)
{
    const int i = indexOf<T>(name);
    if (i < 0)
        return false;
    const TDescriptorField<T> &f = T::Fields()[size_t(i)];
    if (f.kind != TDescriptorKind::Text)
        return false;
    object.*(f.textMember) = value;
    return true;
}

// The value of field i as text: decimal integers, "1"/"0" for Booleans, comma lists for
// arrays.
template <class T>
QString valueText(const T &object, size_t i)
{
    const TDescriptorField<T> &f = T::Fields()[i];
    switch (f.kind) {
    case TDescriptorKind::Int32:
        return QString::number(object.*(f.int32Member));
    case TDescriptorKind::Bool:
        return object.*(f.boolMember) ? QStringLiteral("1") : QStringLiteral("0");
    case TDescriptorKind::Text:
        return object.*(f.textMember);
    case TDescriptorKind::Int32Array: {
        QStringList parts;
        for (int32_t v : object.*(f.arrayMember))
            parts << QString::number(v);
        return parts.join(u',');
    }
    }
    return {};
}

// Copies every field from source to target except the named ones.
template <class T>
void copyAllBut(const T &source, T &target, std::initializer_list<const char *> except)
{
    for (const TDescriptorField<T> &f : T::Fields()) {
        bool skip = false;
        for (const char *e : except) {
            if (qstrcmp(e, f.name) == 0) {
                skip = true;
                break;
            }
        }
        if (skip)
            continue;
        switch (f.kind) {
        case TDescriptorKind::Int32:
            target.*(f.int32Member) = source.*(f.int32Member);
            break;
        case TDescriptorKind::Bool:
            target.*(f.boolMember) = source.*(f.boolMember);
            break;
        case TDescriptorKind::Text:
            target.*(f.textMember) = source.*(f.textMember);
            break;
        case TDescriptorKind::Int32Array:
            target.*(f.arrayMember) = source.*(f.arrayMember);
            break;
        }
    }
}

// "Name=value" per field in declaration order, one per line (LF); fields equal to those
// of a default-made object are left out when onlyChanged is set, which keeps golden
// dumps short and readable.
template <class T>
QString dump(const T &object, bool onlyChanged = false)
{
    static const T blank{};
    QString out;
    const auto fields = T::Fields();
    for (size_t i = 0; i < fields.size(); ++i) {
        const QString v = valueText(object, i);
        if (onlyChanged && v == valueText(blank, i))
            continue;
        out += QString::fromLatin1(fields[i].name) + u'=' + v + u'\n';
    }
    return out;
}

} // namespace Descriptor
