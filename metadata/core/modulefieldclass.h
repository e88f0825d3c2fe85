#pragma once
// Descriptor of one field of one module table; its key is (ModuleNo, TableNo,
// FieldName). The fields are the column names of "frmModuleField". A new descriptor has
// every field zero, false or empty except ImageIndex, which is -1 (no icon).
#include "metadata/core/descriptorfield.h"

#include <QList>
#include <QString>
#include <cstdint>
#include <span>

struct TModuleFieldClass {
    int32_t ModuleNo = 0;
    int32_t TableNo = 0;
    QString FieldName;
    int32_t SerialNo = 0;
    QString FieldCaption;
    QString FieldDataTypeCode;
    bool IsUnique = false;
    int32_t FieldUseTypeNo = 0;
    QString FieldUseTypeCode;
    QString Hint;
    int32_t ColumnWidth = 0;
    bool ReadOnlyFlag = false;
    bool VisibleFlag = false;
    bool ReportVisibleFlag = false;
    bool PrintFlag = false;
    bool ColumnFixFlag = false;
    bool EditFlag = false;
    bool RequiredFlag = false;
    bool BoldFlag = false;
    bool IsMainTableField = false;
    bool GroupByFlag = false;
    bool SumFlag = false;
    bool SearchFlag = false;
    QString ControlTypeCode;
    QString OperatorTypeCode;
    bool FinanceFieldFlag = false;
    bool IsTempField = false;
    QString OriFieldName;
    QString KeyFieldNameTableAlias;
    QString KeyFieldName;
    int32_t RefModuleNo = 0;
    QString RefTableAlias;
    int32_t SourceModuleNo = 0;
    QString KeyFieldToSourceModule;
    QString DefaultValue;
    QString MinValue;
    QString MaxValue;
    int32_t ImageIndex = -1;
    int32_t SumFromModuleNo = 0;
    int32_t ShowPriority = 0;
    bool IsPercentageField = false;
    bool CopyLastValue = false;
    bool CopyLastValueByEmployee = false;
    QString FileType;

    // Every field above, once, in declaration order.
    static std::span<const TDescriptorField<TModuleFieldClass>> Fields();
};
