#pragma once
// Dataset filter expressions: "ModuleNo=5 and TableNo=1", "StopFlag=0 or StopFlag=null",
// "GoodsTypeCode like '01%'". A text is parsed once (filterparser.h), then bound to one row
// source: field names become column indexes and literals are converted to each column's
// type, so evaluating a row touches only typed column values and never allocates.
#include "platform/dataset/fieldtype.h"

#include <QString>
#include <QStringView>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

// What the filter reads from a dataset. The dataset implements it over its columns; tests
// and other tables can implement it too.
class TFilterRowSource {
public:
    virtual ~TFilterRowSource() = default;
    virtual int filterFieldIndex(QStringView name) const = 0; // -1 when unknown; case-insensitive
    virtual TFieldType filterFieldType(int field) const = 0;
    virtual bool filterIsNull(uint32_t row, int field) const = 0;
    virtual int64_t filterInt(uint32_t row,
                              int field) const = 0; // Int32/Int64/Bool storage; Currency: raw x10^4
    virtual double filterDouble(uint32_t row, int field) const = 0; // Double storage (floats, dates, times)
    virtual TDecimal filterDecimal(uint32_t row, int field) const = 0;      // Decimal storage
    virtual std::string_view filterText(uint32_t row, int field) const = 0; // Text storage, UTF-8
};

class TFilterNode; // one compiled term; defined in filter.cpp

class TFilter {
public:
    TFilter();
    ~TFilter();
    TFilter(TFilter &&) noexcept;
    TFilter &operator=(TFilter &&) noexcept;
    TFilter(const TFilter &) = delete;
    TFilter &operator=(const TFilter &) = delete;

    // Parses once and binds field names to indexes and literals to each field's type. Throws
    // EFilterError (platform/errors.h) naming the 1-based character position, also for an
    // unknown field name. caseInsensitive makes text comparisons and LIKE ignore case.
    static TFilter compile(const QString &text, const TFilterRowSource &source, bool caseInsensitive = false);

    bool matches(const TFilterRowSource &source, uint32_t row) const;
    // Narrows rows in place, keeping their order. AND tests later terms only on rows that
    // passed; OR tests later terms only on rows that failed so far.
    void select(const TFilterRowSource &source, std::vector<uint32_t> &rows) const;
    bool isEmpty() const; // an empty or all-blank text accepts every row
    // Whether the filter names the field (by its source's index): a write into any other
    // field cannot change which rows pass.
    bool readsField(int field) const;

    const QString &text() const { return m_text; }

private:
    QString m_text;
    std::unique_ptr<TFilterNode> m_root; // null when empty
    std::vector<int> m_fields;           // the fields it names, sorted
};
