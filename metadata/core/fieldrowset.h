#pragma once
// The rows of "frmModuleField" grouped by (ModuleNo, TableNo), in row order, so the loader
// takes one module table's rows without scanning the whole table each time.
#include "metadata/core/metatable.h"

#include <QHash>
#include <vector>

class TFieldRowSet {
public:
    explicit TFieldRowSet(const TMetaTable &rows);
    const TMetaTable &Table() const { return *m_table; }
    // Row positions of one module table, in row order; empty when it has none.
    const std::vector<int> &Rows(int32_t moduleNo, int32_t tableNo) const;

private:
    const TMetaTable *m_table;
    QHash<qint64, std::vector<int>> m_groups;
    std::vector<int> m_none;
};
