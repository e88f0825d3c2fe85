/*
 * Describes each TModuleSQLClass member once, as a column name paired with its member pointer and
 * an int32 or text kind, so code driven by descriptors can handle entries by name; Fields hands
 * out the static table itself.
 */
#include "metadata/core/modulesqlclass.h"

#include <array>

namespace {
using F = TDescriptorField<TModuleSQLClass>;
constexpr auto kFields = std::to_array<F>({
    F::int32("ModuleNo", &TModuleSQLClass::ModuleNo),
    F::int32("TableNo", &TModuleSQLClass::TableNo),
    F::text("TableName", &TModuleSQLClass::TableName),
    F::text("SQLStatement", &TModuleSQLClass::SQLStatement),
    F::text("RefFieldSQLStatement", &TModuleSQLClass::RefFieldSQLStatement),
    F::text("NullRefFieldSQLStatement", &TModuleSQLClass::NullRefFieldSQLStatement),
    F::text("SQLCondition", &TModuleSQLClass::SQLCondition),
    F::text("Hint", &TModuleSQLClass::Hint),
});
} // namespace

std::span<const TDescriptorField<TModuleSQLClass>> TModuleSQLClass::Fields()
{
    return kFields;
}
