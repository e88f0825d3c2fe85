#pragma once
// The columns a module table's fetched rows are reshaped to, kept per (module, table and
// the columns the rows came with). Composing them walks every field of the table and its
// references, and an order screen asks for the same ones on every order it opens.
//
// The metadata does not change while screens are open, but it is loaded again when the
// account set is: what is kept belongs to one metadata object and one generation of it,
// and any other is a miss that starts over.
#include "platform/dataset/fielddefs.h"

#include <QStringList>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class TModuleMetadata;

class TReshapeColumns {
public:
    using TDefs = std::vector<TFieldDef>;
    using TBuild = TDefs (*)(TModuleMetadata &md, int moduleNo, int tableNo, const QStringList &columns);

    // The kept definitions for (moduleNo, tableNo, columns) under md as it is now; build
    // composes them on a miss.
    std::shared_ptr<const TDefs> Get(TModuleMetadata &md, int moduleNo, int tableNo, const QStringList &columns,
                                     TBuild build);

private:
    struct TEntry {
        int moduleNo = 0;
        int tableNo = 0;
        QStringList columns;
        std::shared_ptr<const TDefs> defs;
    };
    std::mutex m_lock;
    const TModuleMetadata *m_md = nullptr;
    uint64_t m_generation = 0;
    std::vector<TEntry> m_entries;
};
