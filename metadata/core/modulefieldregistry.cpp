/*
 * Keeps every module field in one ordered list of owned descriptors, with a hash from the text key
 * "module,table,field" to list position. Appends and inserts keep the list and the hash in step.
 * An insertion shifts the later positions in the hash and renumbers the later fields of the same
 * table. Key lookups go through the hash and fail until CreateHash has been called. The table
 * walks instead step through the list with NextModuleField and rely on each table's fields lying
 * next to each other. Every search by key name, use type or predicate is a linear walk of one
 * table built on that cursor.
 */
#include "metadata/core/modulefieldregistry.h"

#include <charconv>

#include <QSet>

namespace {

// Writes "module,table,field" into key, which keeps its room between calls.
void WriteFieldKey(QString &key, int32_t moduleNo, int32_t tableNo, const QString &fieldName)
{
    key.clear();
    // A 32-bit number prints in at most 11 characters with its sign, so 24 is always enough room
    // for to_chars.
    char digits[24];
    const auto appendNumber = [&](int32_t n) {
        const auto printed = std::to_chars(digits, digits + sizeof digits, n);
        key.append(QLatin1StringView(digits, printed.ptr - digits));
    };
    // For example, module 12, table 1 and field "Qty" give the key "12,1,Qty".
    appendNumber(moduleNo);
    key.append(u',');
    appendNumber(tableNo);
    key.append(u',');
    key.append(fieldName);
}

} // namespace

QString TModuleFieldRegistry::FieldKey(int32_t moduleNo, int32_t tableNo, const QString &fieldName)
{
    QString key;
    WriteFieldKey(key, moduleNo, tableNo, fieldName);
    return key;
}

void TModuleFieldRegistry::Clear()
{
    m_items.clear();
    m_hash.clear();
    // Resetting the flag makes key lookups answer "not found" again until the next CreateHash.
    m_hashCreated = false;
}

int TModuleFieldRegistry::IndexOf(const TModuleFieldClass *field) const
{
    if (!field)
        return -1;
    // Found by the field's key, not by its pointer: a field whose key was registered earlier by
    // another entry yields that entry's position.
    return m_hash.value(FieldKey(field->ModuleNo, field->TableNo, field->FieldName), -1);
}

void TModuleFieldRegistry::registerKey(const TModuleFieldClass &field, int index)
{
    // A second registration of a key leaves the lookups on the first one.
    const QString key = FieldKey(field.ModuleNo, field.TableNo, field.FieldName);
    if (!m_hash.contains(key))
        m_hash.insert(key, index);
}

TModuleFieldClass *TModuleFieldRegistry::AppendModuleField(int32_t moduleNo, int32_t tableNo,
                                                           const QString &fieldName, int &serialNo)
{
    // The counter is raised first, so a caller starting at 0 gives its first field SerialNo 1.
    ++serialNo;
    auto field = std::make_unique<TModuleFieldClass>();
    field->ModuleNo = moduleNo;
    field->TableNo = tableNo;
    field->FieldName = fieldName;
    field->SerialNo = serialNo;
    m_items.push_back(std::move(field));
    // The new entry's index is its position at the end of the list, which is valid until an
    // insertion shifts it.
    registerKey(*m_items.back(), int(m_items.size()) - 1);
    return m_items.back().get();
}

TModuleFieldClass *TModuleFieldRegistry::InsertModuleFieldAfter(int32_t moduleNo, int32_t tableNo,
                                                                const QString &fieldName,
                                                                const TModuleFieldClass *after)
{
    if (!after) {
        // A local counter of 0 gives the appended field SerialNo 1.
        int serial = 0;
        return AppendModuleField(moduleNo, tableNo, fieldName, serial);
    }
    const int n = int(m_items.size());
    // One past the position registered for after's key; when that key is unregistered, IndexOf
    // gives -1 and p becomes 0, the head of the list.
    const int p = IndexOf(after) + 1;
    // For example, if after sits at index 10 with SerialNo 3, the new field goes to index 11 with
    // SerialNo 4, and the same table's later fields at 11 and 12 move from 4 and 5 to 5 and 6.
    const int32_t newSerial = after->SerialNo + 1;

    // Every entry from p on moves one place up; the moved entries of the same table are
    // renumbered and every key that names a moved entry follows it. The keys are walked as
    // they stand rather than made again for each moved entry: an insertion early in the list
    // (a module's name copies when the language columns come after the metadata) moves tens
    // of thousands of entries, and making their keys again took most of a start's time there.
    for (int i = p; i < n; ++i) {
        TModuleFieldClass &moved = *m_items[size_t(i)];
        if (moved.ModuleNo == moduleNo && moved.TableNo == tableNo)
            ++moved.SerialNo;
    }
    // The hash is shifted before the new key is registered; the other way round, the new entry's
    // own index p would be raised to p + 1.
    for (auto it = m_hash.begin(); it != m_hash.end(); ++it)
        if (*it >= p)
            ++*it;
    auto field = std::make_unique<TModuleFieldClass>();
    field->ModuleNo = moduleNo;
    field->TableNo = tableNo;
    field->FieldName = fieldName;
    field->SerialNo = newSerial;
    m_items.insert(m_items.begin() + p, std::move(field));
    registerKey(*m_items[size_t(p)], p);
    return m_items[size_t(p)].get();
}

bool TModuleFieldRegistry::FindModuleField(int32_t moduleNo, int32_t tableNo, const QString &fieldName,
                                           TModuleFieldClass *&field) const
{
    field = nullptr;
    // Without this check, lookups during loading would see a partly filled hash.
    if (!m_hashCreated)
        return false;
    // The key is made in a buffer of this thread's that keeps its room: a screen's opening
    // looks fields up hundreds of times, and a key made anew each time cost three allocations.
    thread_local QString key;
    WriteFieldKey(key, moduleNo, tableNo, fieldName);
    const auto it = m_hash.constFind(key);
    if (it == m_hash.cend())
        return false;
    // Entries are held by unique_ptr, so the returned pointer stays valid when later inserts move
    // the list's slots.
    field = m_items[size_t(*it)].get();
    return true;
}

TModuleFieldClass *TModuleFieldRegistry::GetModuleField(int32_t moduleNo, int32_t tableNo,
                                                        const QString &fieldName) const
{
    TModuleFieldClass *f = nullptr;
    FindModuleField(moduleNo, tableNo, fieldName, f);
    return f;
}

bool TModuleFieldRegistry::ModuleFieldExists(int32_t moduleNo, int32_t tableNo, const QString &fieldName) const
{
    return GetModuleField(moduleNo, tableNo, fieldName) != nullptr;
}

bool TModuleFieldRegistry::NextModuleField(int32_t moduleNo, int32_t tableNo, int &cursor,
                                           TModuleFieldClass *&field) const
{
    const int n = int(m_items.size());
    // A walk is limited to one table only when both numbers are positive; module 5 with table 0,
    // for example, walks the whole registry.
    const bool oneTable = moduleNo > 0 && tableNo > 0;
    // The first call scans the whole list for the table's first entry and stores its 1-based
    // position. If the table has no entry, cursor stays 0 and the call gives false.
    if (cursor <= 0) {
        if (oneTable) {
            for (int i = 0; i < n; ++i) {
                if (m_items[size_t(i)]->ModuleNo == moduleNo && m_items[size_t(i)]->TableNo == tableNo) {
                    cursor = i + 1;
                    break;
                }
            }
        } else if (n > 0) {
            cursor = 1;
        }
        if (cursor < 1)
            return false;
        field = m_items[size_t(cursor - 1)].get();
        return true;
    }
    // Later calls step one entry at a time. If a table's entries sit at indices 5, 6 and 7, the
    // cursor goes 6, 7, 8 and then stops at 9, because index 8 belongs to another table.
    ++cursor;
    if (cursor > n)
        return false;
    TModuleFieldClass *f = m_items[size_t(cursor - 1)].get();
    // The walk ends at the first entry of another table and does not look further, which is why
    // the fields of a table must be contiguous.
    if (oneTable && (f->ModuleNo != moduleNo || f->TableNo != tableNo))
        return false;
    field = f;
    return true;
}

TModuleFieldClassArray TModuleFieldRegistry::TableFields(int32_t moduleNo, int32_t tableNo) const
{
    TModuleFieldClassArray out;
    int cursor = 0;
    TModuleFieldClass *f = nullptr;
    while (NextModuleField(moduleNo, tableNo, cursor, f))
        out.push_back(f);
    return out;
}

bool TModuleFieldRegistry::HasModuleFields(int32_t moduleNo, int32_t tableNo, TModuleFieldClass *&lastField) const
{
    lastField = nullptr;
    int cursor = 0;
    TModuleFieldClass *f = nullptr;
    while (NextModuleField(moduleNo, tableNo, cursor, f))
        lastField = f;
    return lastField != nullptr;
}

TModuleFieldClass *TModuleFieldRegistry::GetLastModuleField(int32_t moduleNo, int32_t tableNo) const
{
    TModuleFieldClass *f = nullptr;
    HasModuleFields(moduleNo, tableNo, f);
    return f;
}

bool TModuleFieldRegistry::GetPreviousModuleField(const TModuleFieldClass *field,
                                                  TModuleFieldClass *&previous) const
{
    const int i = IndexOf(field);
    // Index 0 and an unregistered key both give false, and previous is then left as it was.
    if (i <= 0)
        return false;
    previous = m_items[size_t(i - 1)].get();
    return true;
}

// Returns the first entry of the walk that satisfies pred. field is set to null when none does, so
// callers always get a defined output.
template <class Pred>
bool TModuleFieldRegistry::findFirst(int32_t moduleNo, int32_t tableNo, TModuleFieldClass *&field,
                                     Pred pred) const
{
    int cursor = 0;
    TModuleFieldClass *f = nullptr;
    while (NextModuleField(moduleNo, tableNo, cursor, f)) {
        if (pred(*f)) {
            field = f;
            return true;
        }
    }
    field = nullptr;
    return false;
}

bool TModuleFieldRegistry::FindModuleFieldByKeyFieldName(int32_t moduleNo, int32_t tableNo,
                                                         const QString &keyFieldName,
                                                         TModuleFieldClass *&field) const
{
    field = nullptr;
    // An empty key name never matches, even though fields without a key name carry an empty
    // KeyFieldName.
    if (keyFieldName.isEmpty())
        return false;
    return findFirst(moduleNo, tableNo, field,
                     [&](const TModuleFieldClass &f) { return f.KeyFieldName == keyFieldName; });
}

TModuleFieldClass *TModuleFieldRegistry::GetModuleFieldByKeyFieldName(int32_t moduleNo, int32_t tableNo,
                                                                      const QString &keyFieldName) const
{
    TModuleFieldClass *f = nullptr;
    FindModuleFieldByKeyFieldName(moduleNo, tableNo, keyFieldName, f);
    return f;
}

bool TModuleFieldRegistry::FindFieldByKeyAndOriName(int32_t moduleNo, int32_t tableNo,
                                                    const QString &keyFieldName, TModuleFieldClass *&field,
                                                    const QString &oriName) const
{
    field = nullptr;
    if (keyFieldName.isEmpty())
        return false;
    return findFirst(moduleNo, tableNo, field, [&](const TModuleFieldClass &f) {
        return f.KeyFieldName == keyFieldName && GetModuleFieldOriName(f) == oriName;
    });
}

bool TModuleFieldRegistry::FindEditableFieldByKeyFieldName(int32_t moduleNo, int32_t tableNo,
                                                           const QString &keyFieldName,
                                                           TModuleFieldClass *&field) const
{
    field = nullptr;
    if (keyFieldName.isEmpty())
        return false;
    return findFirst(moduleNo, tableNo, field,
                     [&](const TModuleFieldClass &f) { return f.KeyFieldName == keyFieldName && f.EditFlag; });
}

bool TModuleFieldRegistry::FindModuleFieldByUseTypeNo(int32_t moduleNo, int32_t tableNo, int32_t useTypeNo,
                                                      TModuleFieldClass *&field) const
{
    return findFirst(moduleNo, tableNo, field,
                     [&](const TModuleFieldClass &f) { return f.FieldUseTypeNo == useTypeNo; });
}

bool TModuleFieldRegistry::FindModuleFieldByUseTypeCode(int32_t moduleNo, int32_t tableNo,
                                                        const QString &useTypeCode,
                                                        TModuleFieldClass *&field) const
{
    return findFirst(moduleNo, tableNo, field,
                     [&](const TModuleFieldClass &f) { return f.FieldUseTypeCode == useTypeCode; });
}

bool TModuleFieldRegistry::FindTimeUnitFields(int32_t moduleNo, int32_t tableNo,
                                              TModuleFieldClass *&timeUnitField,
                                              TModuleFieldClass *&durationField) const
{
    // Both searches always run, so each output is set, or nulled, even when the other field is
    // missing.
    const bool unit = FindModuleFieldByUseTypeCode(moduleNo, tableNo, QStringLiteral("TimeUnit"), timeUnitField);
    const bool duration =
        FindModuleFieldByUseTypeCode(moduleNo, tableNo, QStringLiteral("TimeDuration"), durationField);
    return unit && duration;
}

bool TModuleFieldRegistry::FindReferencedField(const TModuleFieldClass &field,
                                               TModuleFieldClass *&referenced) const
{
    // A referenced field is always looked up in the main table (1) of the referenced module, under
    // the name GetModuleFieldOriName gives.
    return FindModuleField(field.RefModuleNo, 1, GetModuleFieldOriName(field), referenced);
}

bool TModuleFieldRegistry::FollowFieldReference(int32_t &moduleNo, QString &fieldName,
                                                TModuleFieldClass *&field) const
{
    if (moduleNo <= 0)
        return false;
    // The start module counts as visited, so a chain that leads back to it ends there.
    QSet<int32_t> visited{moduleNo};
    for (;;) {
        TModuleFieldClass *found = nullptr;
        if (!FindModuleField(moduleNo, 1, fieldName, found))
            break;
        // field holds the last field reached. When the first lookup already misses, field is left
        // as the caller passed it, yet the result is still true.
        field = found;
        const int32_t r = found->RefModuleNo;
        if (r == 0)
            break;
        // moduleNo is advanced before the loop check, so when the walk stops at a module seen
        // before, moduleNo names that module while fieldName keeps the previous name.
        moduleNo = r;
        if (visited.contains(r))
            break;
        visited.insert(r);
        // For example, a field of module 5 with RefModuleNo 7 and OriFieldName "Customer.No" leads
        // to the lookup (7, 1, "No").
        fieldName = GetModuleFieldOriName(*found);
    }
    return true;
}

int AddToModuleFieldArray(TModuleFieldClassArray &fields, TModuleFieldClass *field)
{
    fields.push_back(field);
    return int(fields.size()) - 1;
}

TModuleFieldClass *FindFieldInArray(const TModuleFieldClassArray &fields, const QString &fieldName)
{
    for (TModuleFieldClass *f : fields) {
        // Null entries in the list are skipped rather than dereferenced.
        if (f && f->FieldName == fieldName)
            return f;
    }
    return nullptr;
}

QString GetModuleFieldOriName(const TModuleFieldClass &field)
{
    if (field.OriFieldName.isEmpty())
        return field.FieldName;
    // Only the first dot splits the text: "A.B.C" gives "B.C", and "Customer.Name" gives "Name".
    const qsizetype dot = field.OriFieldName.indexOf(u'.');
    return dot < 0 ? field.OriFieldName : field.OriFieldName.mid(dot + 1);
}
