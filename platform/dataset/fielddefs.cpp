#include "platform/dataset/fielddefs.h"

#include "platform/errors.h"

#include <algorithm>

uint8_t TFieldDef::decimalScale() const
{
    if (storage() != TStorageClass::Decimal)
        return 0;
    return uint8_t(std::clamp(Size, 0, 38));
}

void TFieldDefs::checkUnlocked() const
{
    if (m_locked)
        throw EDatabaseError(QStringLiteral("Cannot perform this operation on an open dataset"));
}

void TFieldDefs::Clear()
{
    checkUnlocked();
    m_defs.clear();
}

TFieldDef &TFieldDefs::Add(const QString &name, TFieldType type, int size, bool required)
{
    TFieldDef d;
    d.Name = name;
    d.DataType = type;
    d.Size = size;
    d.Required = required;
    Add(d);
    return m_defs.back();
}

void TFieldDefs::Add(const TFieldDef &def)
{
    checkUnlocked();
    if (def.Name.trimmed().isEmpty())
        throw EDatabaseError(QStringLiteral("Field name missing"));
    if (def.DataType == TFieldType::Unknown || !FieldTypeFromCode(int(def.DataType)))
        throw EDatabaseError(QStringLiteral("Field '%1' is of an unknown type").arg(def.Name));
    if (IndexOf(def.Name) >= 0)
        throw EDatabaseError(QStringLiteral("Duplicate field name '%1'").arg(def.Name));
    m_defs.push_back(def);
}

int TFieldDefs::IndexOf(QStringView name) const
{
    // Letter case is folded one UTF-16 unit at a time, so names of other lengths never
    // match: the length test skips the slow folding comparison for nearly every field
    // (lookups by name run per row in loops over large tables).
    for (size_t i = 0; i < m_defs.size(); ++i)
        if (m_defs[i].Name.size() == name.size() &&
            QStringView(m_defs[i].Name).compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

const TFieldDef *TFieldDefs::Find(QStringView name) const
{
    const int i = IndexOf(name);
    return i < 0 ? nullptr : &m_defs[size_t(i)];
}
