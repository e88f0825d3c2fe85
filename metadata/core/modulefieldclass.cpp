/*
 * Gives TModuleFieldClass its table of descriptor fields: one entry per member, pairing the column
 * name in "frmModuleField" with the member pointer and an int32, text or boolean kind. The table
 * is a constexpr array built at compile time, and Fields hands out a span over it, so each call
 * sees the same entries in the same order and nothing is allocated. Generic descriptor code works
 * through this list by name; CopyModuleFieldProperties, for one, names the members it leaves out
 * by these same strings.
 */
#include "metadata/core/modulefieldclass.h"

#include <array>

namespace {
using F = TDescriptorField<TModuleFieldClass>;
// Each string is the member's own name and the column it is read from, so renaming a member or
// column means changing its entry here; the kind follows the member's type: int32 for int32_t,
// text for QString, boolean for bool.
constexpr auto kFields = std::to_array<F>({
    F::int32("ModuleNo", &TModuleFieldClass::ModuleNo),
    F::int32("TableNo", &TModuleFieldClass::TableNo),
    F::text("FieldName", &TModuleFieldClass::FieldName),
    F::int32("SerialNo", &TModuleFieldClass::SerialNo),
    F::text("FieldCaption", &TModuleFieldClass::FieldCaption),
    F::text("FieldDataTypeCode", &TModuleFieldClass::FieldDataTypeCode),
    F::boolean("IsUnique", &TModuleFieldClass::IsUnique),
    F::int32("FieldUseTypeNo", &TModuleFieldClass::FieldUseTypeNo),
    F::text("FieldUseTypeCode", &TModuleFieldClass::FieldUseTypeCode),
    F::text("Hint", &TModuleFieldClass::Hint),
    F::int32("ColumnWidth", &TModuleFieldClass::ColumnWidth),
    F::boolean("ReadOnlyFlag", &TModuleFieldClass::ReadOnlyFlag),
    F::boolean("VisibleFlag", &TModuleFieldClass::VisibleFlag),
    F::boolean("ReportVisibleFlag", &TModuleFieldClass::ReportVisibleFlag),
    F::boolean("PrintFlag", &TModuleFieldClass::PrintFlag),
    F::boolean("ColumnFixFlag", &TModuleFieldClass::ColumnFixFlag),
    F::boolean("EditFlag", &TModuleFieldClass::EditFlag),
    F::boolean("RequiredFlag", &TModuleFieldClass::RequiredFlag),
    F::boolean("BoldFlag", &TModuleFieldClass::BoldFlag),
    F::boolean("IsMainTableField", &TModuleFieldClass::IsMainTableField),
    F::boolean("GroupByFlag", &TModuleFieldClass::GroupByFlag),
    F::boolean("SumFlag", &TModuleFieldClass::SumFlag),
    F::boolean("SearchFlag", &TModuleFieldClass::SearchFlag),
    F::text("ControlTypeCode", &TModuleFieldClass::ControlTypeCode),
    F::text("OperatorTypeCode", &TModuleFieldClass::OperatorTypeCode),
    F::boolean("FinanceFieldFlag", &TModuleFieldClass::FinanceFieldFlag),
    F::boolean("IsTempField", &TModuleFieldClass::IsTempField),
    F::text("OriFieldName", &TModuleFieldClass::OriFieldName),
    F::text("KeyFieldNameTableAlias", &TModuleFieldClass::KeyFieldNameTableAlias),
    F::text("KeyFieldName", &TModuleFieldClass::KeyFieldName),
    F::int32("RefModuleNo", &TModuleFieldClass::RefModuleNo),
    F::text("RefTableAlias", &TModuleFieldClass::RefTableAlias),
    F::int32("SourceModuleNo", &TModuleFieldClass::SourceModuleNo),
    F::text("KeyFieldToSourceModule", &TModuleFieldClass::KeyFieldToSourceModule),
    F::text("DefaultValue", &TModuleFieldClass::DefaultValue),
    F::text("MinValue", &TModuleFieldClass::MinValue),
    F::text("MaxValue", &TModuleFieldClass::MaxValue),
    F::int32("ImageIndex", &TModuleFieldClass::ImageIndex),
    F::int32("SumFromModuleNo", &TModuleFieldClass::SumFromModuleNo),
    F::int32("ShowPriority", &TModuleFieldClass::ShowPriority),
    F::boolean("IsPercentageField", &TModuleFieldClass::IsPercentageField),
    F::boolean("CopyLastValue", &TModuleFieldClass::CopyLastValue),
    F::boolean("CopyLastValueByEmployee", &TModuleFieldClass::CopyLastValueByEmployee),
    F::text("FileType", &TModuleFieldClass::FileType),
});
} // namespace

// The span points into static storage, so it stays valid for the whole run of the program.
std::span<const TDescriptorField<TModuleFieldClass>> TModuleFieldClass::Fields()
{
    return kFields;
}
