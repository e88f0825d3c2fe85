#pragma once
// A field-template list: field descriptors made from the rows of "frmOrderModuleFieldTemplate"
// or "frmReportModuleFieldTemplate", never registered as module fields. Standard fields take
// their captions, types and flags from them. Names are found without regard to letter case.
#include "metadata/core/modulefieldclass.h"

#include <QString>
#include <memory>
#include <vector>

class TFieldTemplateList {
public:
    TFieldTemplateList() = default;
    TFieldTemplateList(const TFieldTemplateList &) = delete;
    TFieldTemplateList &operator=(const TFieldTemplateList &) = delete;

    void Clear() { m_items.clear(); }
    int Count() const { return int(m_items.size()); }
    const TModuleFieldClass &At(int i) const { return *m_items[size_t(i)]; }

    // Adds a template; the list stays ordered by name without regard to case (rows are
    // expected in that order already; sorting here keeps the search sound when a database
    // orders names by another collation). Equal names keep their arrival order.
    void Add(std::unique_ptr<TModuleFieldClass> field);
    // The first template of that name, letter case ignored; null when none.
    const TModuleFieldClass *Find(const QString &fieldName) const;

private:
    std::vector<std::unique_ptr<TModuleFieldClass>> m_items;
};
