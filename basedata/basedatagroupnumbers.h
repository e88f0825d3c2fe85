#pragma once
// The first-key group number of each row of a two-key list, looked up by the row's key
// text (its key values joined with ","). Groups count changes of the first key in the
// list's order: the painter shades every second group.
//
// A list holds up to a million rows, and the painter asks only for the rows on screen, so
// the numbers are kept per physical row: numbering a list allocates no text per row. The
// painter asks by the row itself; a look-up by key text goes through a key index over the
// list's own storage, made when first needed. Entries may also be set one by one.
#include "metadata/cache/cachedkeyindex.h"

#include <QHash>
#include <QString>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

class TClientDataSet;

class TGroupIndexList {
public:
    TGroupIndexList() = default;
    TGroupIndexList(std::initializer_list<std::pair<QString, int>> entries);

    // Numbers the rows of the data set's view, in view order: a row starts a new group when
    // the text of its first key field differs from the row before's (the first row only
    // when its text is not empty). The key fields are a comma list. Forgets what it held.
    void Build(const TClientDataSet &dataSet, const QString &firstKeyField, const QString &keyFields);
    void insert(const QString &keyText, int group) { m_set.insert(keyText, group); }
    void clear();

    // The group of the row with the key text; the fallback when no numbered row has it.
    int value(const QString &keyText, int fallback = 0) const;
    // The group of the row at a view position of the numbered data set, read by its physical
    // row without its key text; nullopt where only the key text can tell (another data set,
    // a row not numbered, entries set one by one).
    std::optional<int> valueAt(const TClientDataSet &dataSet, int viewPos) const;
    qsizetype size() const { return m_set.size() + m_numbered; }
    bool isEmpty() const { return size() == 0; }

private:
    static constexpr int NoGroup = -1;

    QHash<QString, int> m_set; // entries set one by one
    const TDataSetStorage *m_storage = nullptr;
    uint32_t m_storageRows = 0; // the storage's row count when numbered
    // Made on the first look-up by key text: a painted list asks by row.
    mutable TCachedKeyIndex m_index;
    mutable bool m_indexPending = false;
    std::vector<int> m_groupOfRow; // by physical row; NoGroup outside the view
    qsizetype m_numbered = 0;
};
