/*
 * Keeps templates in a vector sorted case-insensitively by FieldName, so Add and Find can use
 * binary search. That search is only valid while Add is the only way items enter.
 */
#include "metadata/core/fieldtemplatelist.h"

#include <algorithm>

namespace {
bool lessName(const QString &a, const QString &b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) < 0;
}
} // namespace

void TFieldTemplateList::Add(std::unique_ptr<TModuleFieldClass> field)
{
    // Insert after every name that is not greater: arrival order among equal names.
    const auto at = std::upper_bound(m_items.begin(), m_items.end(), field->FieldName,
                                     [](const QString &name, const std::unique_ptr<TModuleFieldClass> &item) {
                                         // upper_bound with this comparator finds the first item
                                         // that sorts after the new name. For example, "price"
                                         // added to "Amount", "Price", "Qty" goes after "Price".
                                         return lessName(name, item->FieldName);
                                     });
    m_items.insert(at, std::move(field));
}

const TModuleFieldClass *TFieldTemplateList::Find(const QString &fieldName) const
{
    const auto at = std::lower_bound(m_items.begin(), m_items.end(), fieldName,
                                     [](const std::unique_ptr<TModuleFieldClass> &item, const QString &name) {
                                         return lessName(item->FieldName, name);
                                     });
    // lower_bound lands on the first name not less than the one sought. It is a match only if
    // equal ignoring case, which also picks the earliest of duplicate names.
    if (at == m_items.end() || QString::compare((*at)->FieldName, fieldName, Qt::CaseInsensitive) != 0)
        return nullptr;
    return at->get();
}
