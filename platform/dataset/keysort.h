#pragma once
// Sorting row numbers by the values of some columns, the way a dataset orders its view:
// field by field, nulls before every value, a descending field reversed (nulls last),
// texts compared byte by byte (ASCII letters folded when the field ignores case), equal
// keys kept in the order they came in.
//
// Comparing row numbers through the columns costs a dispatch on the storage class and two
// scattered reads per field and comparison. The sort instead extracts each row's key once
// into a contiguous record of 64-bit words that compare as plain integers (numbers in an
// order-keeping encoding, texts by a fixed-width prefix after what all of them share) and
// sorts those records; only texts whose prefixes tie are compared in full.
#include "platform/dataset/column.h"

#include <cstdint>
#include <vector>

struct TKeySortField {
    const TColumn *column = nullptr;
    bool descending = false;
    bool caseInsensitive = false;
};

// Three-way comparison of two rows by the fields, in the order described above.
int CompareRowsByFields(const std::vector<TKeySortField> &fields, uint32_t a, uint32_t b);

// True when the rows already stand in the order of the fields (equal keys in any order).
bool RowsInOrderByFields(const std::vector<uint32_t> &rows, const std::vector<TKeySortField> &fields);

// Sorts the row numbers by the fields; rows with equal keys keep their relative order.
void SortRowsByFields(std::vector<uint32_t> &rows, const std::vector<TKeySortField> &fields);
