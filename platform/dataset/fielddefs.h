#pragma once
// Field definitions: the structure of a dataset, kept apart from its open data.
// They are edited while the dataset is closed and turned into columns by
// CreateDataSet; loading a packet replaces them with the packet's own.
#include "platform/dataset/fieldtype.h"

#include <QString>
#include <vector>

struct TFieldDef {
    QString Name;
    TFieldType DataType = TFieldType::String;
    // Characters of a String/WideString, digits after the point of BCD/FMTBcd, else 0.
    int Size = 0;
    // Total digits of BCD/FMTBcd (0: as wide as the storage allows).
    int Precision = 0;
    bool Required = false;
    bool ReadOnly = false;
    bool Hidden = false;
    QString DisplayLabel; // empty: the name is shown

    TStorageClass storage() const { return StorageClassOf(DataType); }
    // Scale of a decimal column (Size clamped to 0..38); 0 for other types.
    uint8_t decimalScale() const;
};

class TFieldDefs {
public:
    void Clear();
    // Throws EDatabaseError for an empty name, a name already present (names are
    // compared without regard to case) or TFieldType::Unknown, and while the
    // owning dataset is open.
    TFieldDef &Add(const QString &name, TFieldType type, int size = 0, bool required = false);
    void Add(const TFieldDef &def);
    int Count() const { return int(m_defs.size()); }
    const TFieldDef &operator[](int i) const { return m_defs.at(size_t(i)); }
    TFieldDef &operator[](int i) { return m_defs.at(size_t(i)); }
    const TFieldDef &Items(int i) const { return m_defs.at(size_t(i)); }
    // Case-insensitive; -1 when absent.
    int IndexOf(QStringView name) const;
    const TFieldDef *Find(QStringView name) const;
    int IndexOf(const QString &name) const { return IndexOf(QStringView(name)); }
    const TFieldDef *Find(const QString &name) const { return Find(QStringView(name)); }
    auto begin() const { return m_defs.begin(); }
    auto end() const { return m_defs.end(); }

private:
    friend class TClientDataSet;
    void checkUnlocked() const;

    std::vector<TFieldDef> m_defs;
    bool m_locked = false; // set while the owning dataset is open
};
