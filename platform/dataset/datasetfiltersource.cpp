// The dataset's filter: the row source over its columns, compiling the filter
// text and narrowing the ordered rows to the view.
#include "platform/dataset/datasetfiltersource.h"

#include "platform/dataset/clientdataset.h"
#include "platform/errors.h"

int TDataSetFilterSource::filterFieldIndex(QStringView name) const
{
    // The readers below index the columns with whatever number comes back from here, and they do
    // not check the range.
    return m_ds.Storage().defs.IndexOf(name);
}

TFieldType TDataSetFilterSource::filterFieldType(int field) const
{
    return m_ds.Storage().defs[field].DataType;
}

bool TDataSetFilterSource::filterIsNull(uint32_t row, int field) const
{
    return m_ds.Storage().columns[size_t(field)].isNull(row);
}

int64_t TDataSetFilterSource::filterInt(uint32_t row, int field) const
{
    const TColumn &c = m_ds.Storage().columns[size_t(field)];
    // Currency yields its raw int64 (the value ×10^4), Bool maps to 1 or 0, and any other storage
    // class reads as 0. The null bit is not looked at here: filterIsNull answers that on its own.
    switch (c.storage()) {
    case TStorageClass::Int32:
        return c.int32At(row);
    case TStorageClass::Int64:
    case TStorageClass::Currency:
        return c.int64At(row);
    case TStorageClass::Bool:
        return c.boolAt(row) ? 1 : 0;
    default:
        return 0;
    }
}

double TDataSetFilterSource::filterDouble(uint32_t row, int field) const
{
    const TColumn &c = m_ds.Storage().columns[size_t(field)];
    // A column that is not Double reads as 0.0. Integer storage is not converted here.
    return c.storage() == TStorageClass::Double ? c.doubleAt(row) : 0.0;
}

TDecimal TDataSetFilterSource::filterDecimal(uint32_t row, int field) const
{
    const TColumn &c = m_ds.Storage().columns[size_t(field)];
    // The value keeps the column's scale: an unscaled 12345 at scale 2 stands for 123.45. Any
    // other storage class gives a default TDecimal.
    return c.storage() == TStorageClass::Decimal ? TDecimal{c.decimalAt(row), c.scale()} : TDecimal{};
}

std::string_view TDataSetFilterSource::filterText(uint32_t row, int field) const
{
    const TColumn &c = m_ds.Storage().columns[size_t(field)];
    // The view points into the column's arena. An append or a compaction may move those bytes, so
    // the view is only good until the column is next written.
    return c.storage() == TStorageClass::Text || c.storage() == TStorageClass::Bytes ? c.textAt(row)
                                                                                      : std::string_view();
}

// ---- the dataset's side -----------------------------------------------------------

void TClientDataSet::compileFilter()
{
    // The old filter is cleared first. So an inactive, unfiltered or blank-text dataset, or a
    // compile that throws, ends with no filter and m_filterActive false.
    m_filterActive = false;
    m_filter.reset();
    if (!m_active || !m_filtered || m_filterText.trimmed().isEmpty())
        return;
    // The source is made once and then reused. It reads the dataset live, so it needs no
    // rebuilding when rows change.
    if (!m_filterSource)
        m_filterSource = std::make_shared<TDataSetFilterSource>(*this);
    m_filter = std::make_shared<TFilter>(
        TFilter::compile(m_filterText, *m_filterSource, m_filterOptions.testFlag(TFilterOption::CaseInsensitive)));
    // A filter that compiles to nothing counts as no filter.
    m_filterActive = !m_filter->isEmpty();
}

void TClientDataSet::rebuildView()
{
    // With no filter the view is emptied and its memory given back. With a filter the view starts
    // as the whole ordered list and select narrows it in place.
    if (!m_filterActive) {
        m_view.clear();
        m_view.shrink_to_fit();
    } else {
        m_view = m_order;
        m_filter->select(*m_filterSource, m_view);
    }
    ++m_viewVersion;
}

bool TClientDataSet::rowPassesFilter(uint32_t row) const
{
    return !m_filterActive || m_filter->matches(*m_filterSource, row);
}

void TClientDataSet::SetFilter(const QString &text)
{
    if (m_active)
        checkBrowse();
    const QString old = m_filterText;
    m_filterText = text;
    // Only the text is stored here; nothing is compiled now.
    if (!m_active || !m_filtered)
        return;
    // If the compile fails, the old text is put back and compiled again before the error goes on.
    // The view is not refreshed on that path.
    try {
        compileFilter();
    } catch (...) {
        m_filterText = old;
        compileFilter();
        throw;
    }
    // A filter leaves the order of the rows as it is: no sorting again.
    refreshViews(CurrentRow(), false);
    notifyChanged();
}

void TClientDataSet::SetFiltered(bool on)
{
    if (m_active)
        checkBrowse();
    if (m_filtered == on)
        return;
    m_filtered = on;
    if (!m_active)
        return;
    // If the compile fails, filtering is switched off instead, so turning it on with bad text
    // leaves it off.
    try {
        compileFilter();
    } catch (...) {
        m_filtered = false;
        compileFilter();
        throw;
    }
    // A filter leaves the order of the rows as it is: no sorting again.
    refreshViews(CurrentRow(), false);
    notifyChanged();
}

void TClientDataSet::SetFilterOptions(TFilterOptions o)
{
    if (m_active)
        checkBrowse();
    const TFilterOptions old = m_filterOptions;
    m_filterOptions = o;
    if (!m_active || !m_filtered)
        return;
    try {
        // The options decide case sensitivity when the filter compiles. If the compile fails, the
        // old options are put back.
        compileFilter();
    } catch (...) {
        m_filterOptions = old;
        compileFilter();
        throw;
    }
    // A filter leaves the order of the rows as it is: no sorting again.
    refreshViews(CurrentRow(), false);
    notifyChanged();
}
