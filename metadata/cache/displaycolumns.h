#pragma once
// The columns of a module table's rows whose values a screen fills for display rather than
// reads from the store: known in one place, so that everything that carries rows back into
// the store (the edit screen's save, the recycle bin and its restore, the sheet import)
// leaves them out by the same rule instead of each caller deciding on its own.
//
// - Lookups: the name (or any other column) of a referenced record, filled from the cache
//   by the key column beside it (a field with a referenced module or an origin field).
//   Typed as a name, a lookup picks the key; it is never a stored value of its own.
// - Computed: what the client works out from the row or keeps for the screen: the derived
//   figures (derivedfields.h: days unsold, age, public customer, shares, shelf-life dates
//   ...), temporary fields, lists summed from another module, and the list's own columns
//   (the label count, the tick of a multiple choice, the time of the last choice).
//   Never input, never stored from a screen.
// - Stored computed: the computed columns the table also stores (a column of the module's
//   table that a figure overwrites on screen, such as "IsPublicCustomer"). The store keeps
//   its own value there: a save writes back the value as loaded, the recycle bin keeps the
//   stored value beside the one shown, a restore writes only that stored value.
//
// A field counts as stored when it is registered for the table as a plain column: no
// referenced module, no origin field, not temporary, not summed from another module (the
// columns the stand-in server makes for the module's table, accountsetschema.cpp).
#include <QString>
#include <QStringList>

class TClientDataSet;
class TModuleMetadata;
struct TModuleClass;

class TDisplayColumns {
public:
    TDisplayColumns() = default;
    // The display columns among the given column names of rows of the module's table.
    TDisplayColumns(const TModuleMetadata &md, const TModuleClass &module, int tableNo,
                    const QStringList &columns);
    // The same for the columns of a dataset.
    static TDisplayColumns Of(const TModuleMetadata &md, const TModuleClass &module, int tableNo,
                              const TClientDataSet &rows);

    bool IsLookup(QStringView name) const { return contains(m_lookups, name); }
    bool IsComputed(QStringView name) const { return contains(m_computed, name); }
    bool IsStoredComputed(QStringView name) const { return contains(m_storedComputed, name); }
    // Lookups and computed columns alike: nothing of them is a stored value as shown.
    bool IsDisplayOnly(QStringView name) const { return IsLookup(name) || IsComputed(name); }

    const QStringList &Lookups() const { return m_lookups; }
    const QStringList &Computed() const { return m_computed; }
    const QStringList &StoredComputed() const { return m_storedComputed; }

    // The list columns kept for the screen alone, computed wherever they are not stored.
    static const QStringList &ScreenColumns();

private:
    static bool contains(const QStringList &list, QStringView name);

    QStringList m_lookups, m_computed, m_storedComputed;
};
