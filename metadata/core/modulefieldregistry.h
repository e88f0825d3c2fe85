#pragma once
// Every module field of the open account set: the server's field rows and the standard
// fields the client adds. Keyed by "ModuleNo,TableNo,FieldName" (exact names).
//
// Invariant the table walks rely on: the fields of one (module, table) lie next to each
// other in SerialNo order 1, 2, 3, ... Loaders append a table in one run, and an insertion
// goes right after a field of the same table, renumbering only that table's later fields.
#include "metadata/core/modulefieldclass.h"

#include <QHash>
#include <QString>
#include <memory>
#include <vector>

// A list of field descriptors that does not own them (approval grids, report columns,
// picker columns, the fields of one table).
using TModuleFieldClassArray = std::vector<TModuleFieldClass *>;
// A field list that owns its descriptors (approval grids, report columns).
using TOwnedModuleFieldArray = std::vector<std::unique_ptr<TModuleFieldClass>>;

class TModuleFieldRegistry {
public:
    TModuleFieldRegistry() = default;
    TModuleFieldRegistry(const TModuleFieldRegistry &) = delete;
    TModuleFieldRegistry &operator=(const TModuleFieldRegistry &) = delete;

    static QString FieldKey(int32_t moduleNo, int32_t tableNo, const QString &fieldName);

    // Lookups answer "not found" until the loader creates the key index.
    void CreateHash() { m_hashCreated = true; }
    bool HasHash() const { return m_hashCreated; }
    void Clear();

    int Count() const { return int(m_items.size()); }
    TModuleFieldClass *At(int index) const { return m_items[size_t(index)].get(); }
    // Registry position of the field's key (the first registration of that key); -1 when
    // the key is not registered.
    int IndexOf(const TModuleFieldClass *field) const;

    // Raises the caller's serial number and appends a new field with that SerialNo.
    TModuleFieldClass *AppendModuleField(int32_t moduleNo, int32_t tableNo, const QString &fieldName,
                                         int &serialNo);
    // Inserts a new field right after `after` with SerialNo after->SerialNo + 1; the later
    // fields of the same table move up one number, others keep theirs. A null `after`
    // appends the field as the first of its table.
    TModuleFieldClass *InsertModuleFieldAfter(int32_t moduleNo, int32_t tableNo, const QString &fieldName,
                                              const TModuleFieldClass *after);

    bool FindModuleField(int32_t moduleNo, int32_t tableNo, const QString &fieldName,
                         TModuleFieldClass *&field) const;
    TModuleFieldClass *GetModuleField(int32_t moduleNo, int32_t tableNo, const QString &fieldName) const;
    bool ModuleFieldExists(int32_t moduleNo, int32_t tableNo, const QString &fieldName) const;

    // Walks one table with a caller-held cursor that starts at 0 (1-based position after
    // the first call). Module or table 0 or below walks the whole registry.
    bool NextModuleField(int32_t moduleNo, int32_t tableNo, int &cursor, TModuleFieldClass *&field) const;
    // The fields of one table in order (a convenience over NextModuleField).
    TModuleFieldClassArray TableFields(int32_t moduleNo, int32_t tableNo) const;

    bool HasModuleFields(int32_t moduleNo, int32_t tableNo, TModuleFieldClass *&lastField) const;
    TModuleFieldClass *GetLastModuleField(int32_t moduleNo, int32_t tableNo) const;
    // The entry just before the field (which may belong to another table).
    bool GetPreviousModuleField(const TModuleFieldClass *field, TModuleFieldClass *&previous) const;

    bool FindModuleFieldByKeyFieldName(int32_t moduleNo, int32_t tableNo, const QString &keyFieldName,
                                       TModuleFieldClass *&field) const;
    TModuleFieldClass *GetModuleFieldByKeyFieldName(int32_t moduleNo, int32_t tableNo,
                                                    const QString &keyFieldName) const;
    bool FindFieldByKeyAndOriName(int32_t moduleNo, int32_t tableNo, const QString &keyFieldName,
                                  TModuleFieldClass *&field, const QString &oriName) const;
    bool FindEditableFieldByKeyFieldName(int32_t moduleNo, int32_t tableNo, const QString &keyFieldName,
                                         TModuleFieldClass *&field) const;
    bool FindModuleFieldByUseTypeNo(int32_t moduleNo, int32_t tableNo, int32_t useTypeNo,
                                    TModuleFieldClass *&field) const;
    bool FindModuleFieldByUseTypeCode(int32_t moduleNo, int32_t tableNo, const QString &useTypeCode,
                                      TModuleFieldClass *&field) const;
    bool FindTimeUnitFields(int32_t moduleNo, int32_t tableNo, TModuleFieldClass *&timeUnitField,
                            TModuleFieldClass *&durationField) const;
    // The field (RefModuleNo, 1, referenced field name).
    bool FindReferencedField(const TModuleFieldClass &field, TModuleFieldClass *&referenced) const;
    // Follows a reference chain from (moduleNo, 1, fieldName) to its last field; stops at a
    // module seen before. False when moduleNo is 0 or below.
    bool FollowFieldReference(int32_t &moduleNo, QString &fieldName, TModuleFieldClass *&field) const;

private:
    template <class Pred>
    bool findFirst(int32_t moduleNo, int32_t tableNo, TModuleFieldClass *&field, Pred pred) const;
    void registerKey(const TModuleFieldClass &field, int index);

    std::vector<std::unique_ptr<TModuleFieldClass>> m_items;
    QHash<QString, int> m_hash;
    bool m_hashCreated = false;
};

// Appends to any field list; returns the new index.
int AddToModuleFieldArray(TModuleFieldClassArray &fields, TModuleFieldClass *field);
// First element with that FieldName; null when none.
TModuleFieldClass *FindFieldInArray(const TModuleFieldClassArray &fields, const QString &fieldName);
// The referenced field name: the part of OriFieldName after its first dot (all of it
// without a dot); FieldName when OriFieldName is empty.
QString GetModuleFieldOriName(const TModuleFieldClass &field);
