/*
 * Adapts the dataset's columns to the filter evaluator's row-source interface: field names resolve
 * to column indexes, and the typed reads take a cell by physical row number.
 */
#pragma once
// The dataset's columns as the filter evaluator reads them.
#include "platform/dataset/filter.h"

class TClientDataSet;

class TDataSetFilterSource final : public TFilterRowSource {
public:
    explicit TDataSetFilterSource(const TClientDataSet &ds) : m_ds(ds) {}
    int filterFieldIndex(QStringView name) const override;
    TFieldType filterFieldType(int field) const override;
    bool filterIsNull(uint32_t row, int field) const override;
    int64_t filterInt(uint32_t row, int field) const override;
    double filterDouble(uint32_t row, int field) const override;
    TDecimal filterDecimal(uint32_t row, int field) const override;
    std::string_view filterText(uint32_t row, int field) const override;

private:
    // Held by reference, so the source must not outlive the dataset it reads.
    const TClientDataSet &m_ds;
};
