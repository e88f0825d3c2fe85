// The ordered view of TClientDataSet: status filter, sort indexes, cursor moves
// and bookmarks. The view is a vector of physical row numbers, so a record
// number is an index into it.
#include "platform/dataset/clientdataset.h"

#include "platform/dataset/keysort.h"
#include "platform/errors.h"

#include <algorithm>

namespace {

// A walk through a sorted or filtered view reads rows that lie anywhere in the columns: at a
// million rows every cell an edit reads is a cache miss of its own. The rows a few steps
// ahead are asked for early, so their cells arrive while this row is worked on: the cells,
// null bits and text spans of the row `far` ahead, and the text bytes of the row `near`
// ahead, whose spans were asked for steps before. `fields` (a flag per field, or null for all
// of them) names the columns asked for: each line asked for holds a slot of the few the core
// can wait for at once, and lines nobody reads then delay the ones that are read.
// `originalPlace`: the row's entry number in the change log too, which a first edit reads.
void PrefetchRow(const TDataSetStorage &s, uint32_t row, bool textBytes, const uint8_t *fields, bool originalPlace)
{
    for (size_t f = 0; f < s.columns.size(); ++f) {
        if (fields && !fields[f])
            continue;
        const TColumn &c = s.columns[f];
        // Every read and write of a cell first reads its null bit.
        __builtin_prefetch(c.nullWords().data() + (row >> 6));
        switch (c.storage()) {
        case TStorageClass::Int32:
            __builtin_prefetch(c.int32Data().data() + row);
            break;
        case TStorageClass::Int64:
        case TStorageClass::Currency:
            __builtin_prefetch(c.int64Data().data() + row);
            break;
        case TStorageClass::Bool:
            __builtin_prefetch(c.boolData().data() + row);
            break;
        case TStorageClass::Double:
            __builtin_prefetch(c.doubleData().data() + row);
            break;
        case TStorageClass::Decimal:
            __builtin_prefetch(c.decimalData().data() + row);
            break;
        case TStorageClass::Text:
        case TStorageClass::Bytes:
            if (textBytes && !c.isNull(row))
                __builtin_prefetch(c.textAt(row).data());
            else
                __builtin_prefetch(c.spans().data() + row);
            break;
        }
    }
    __builtin_prefetch(s.status.data() + row);
    if (originalPlace && s.originalIndex.size() > row)
        __builtin_prefetch(s.originalIndex.data() + row);
}

} // namespace

// ---- order ----------------------------------------------------------------------

bool TClientDataSet::rowInOrder(uint32_t row) const
{
    const TRowStatus s = m_storage.rowStatus(row);
    if (s == TRowStatus::Discarded || s == TRowStatus::Pending)
        return false;
    if (m_statusFilter.isEmpty())
        return s != TRowStatus::Deleted;
    return m_statusFilter.contains(TUpdateStatus(uint8_t(s)));
}

int TClientDataSet::orderCompare(uint32_t a, uint32_t b) const
{
    for (const TSortKey &k : m_sortKeys) {
        const int c = m_storage.columns[size_t(k.field)].compareRows(a, b, k.caseInsensitive);
        if (c != 0)
            return k.descending ? -c : c;
    }
    return 0;
}

void TClientDataSet::rebuildOrder()
{
    m_order.clear();
    m_order.reserve(m_storage.natural.size() + 1);
    const bool allLive = m_statusFilter.isEmpty() && m_storage.originalIndex.empty() &&
                         std::all_of(m_storage.status.begin(), m_storage.status.end(),
                                     [](uint8_t s) { return s == uint8_t(TRowStatus::Unmodified); });
    if (allLive) {
        m_order = m_storage.natural;
    } else {
        for (uint32_t r : m_storage.natural)
            if (rowInOrder(r))
                m_order.push_back(r);
    }
    if (!m_sortKeys.empty()) {
        std::vector<TKeySortField> fields;
        fields.reserve(m_sortKeys.size());
        for (const TSortKey &k : m_sortKeys)
            fields.push_back(TKeySortField{&m_storage.columns[size_t(k.field)], k.descending, k.caseInsensitive});
        SortRowsByFields(m_order, fields);
    }
    ++m_viewVersion;
}

size_t TClientDataSet::sortedInsertPos(const std::vector<uint32_t> &v, uint32_t row) const
{
    // After every record with an equal key, as a stable sort of an appended row would put it.
    return size_t(std::upper_bound(v.begin(), v.end(), row,
                                   [this](uint32_t a, uint32_t b) { return orderCompare(a, b) < 0; }) -
                  v.begin());
}

void TClientDataSet::compileSort()
{
    m_sortKeys.clear();
    auto fieldIndex = [this](const QString &name) {
        const int i = m_storage.defs.IndexOf(name);
        if (i < 0)
            throw EDatabaseError(QStringLiteral("Field '%1' not found").arg(name));
        return i;
    };
    if (!m_indexName.isEmpty()) {
        auto it = std::find_if(m_indexDefs.begin(), m_indexDefs.end(), [this](const TIndexDef &d) {
            return d.Name.compare(m_indexName, Qt::CaseInsensitive) == 0;
        });
        if (it == m_indexDefs.end())
            throw EDatabaseError(QStringLiteral("Index '%1' not found").arg(m_indexName));
        const QStringList desc = SplitFieldList(it->DescFields);
        const QStringList ci = SplitFieldList(it->CaseInsFields);
        for (const QString &f : SplitFieldList(it->Fields)) {
            TSortKey k;
            k.field = fieldIndex(f);
            k.descending = it->Options.Descending || desc.contains(f, Qt::CaseInsensitive);
            k.caseInsensitive = it->Options.CaseInsensitive || ci.contains(f, Qt::CaseInsensitive);
            m_sortKeys.push_back(k);
        }
    } else if (!m_indexFieldNames.isEmpty()) {
        for (const QString &f : SplitFieldList(m_indexFieldNames))
            m_sortKeys.push_back(TSortKey{fieldIndex(f), false, false});
    } else if (!m_sortText.isEmpty()) {
        for (const TSortItem &s : ParseSortText(m_sortText))
            m_sortKeys.push_back(TSortKey{fieldIndex(s.FieldName), s.Descending, false});
    }
}

void TClientDataSet::refreshViews(uint32_t keepRow, bool orderChanged)
{
    const int oldPos = m_pos;
    if (orderChanged)
        rebuildOrder();
    rebuildView();
    ++m_viewVersion;
    const auto &v = view();
    if (v.empty()) {
        m_pos = -1;
        m_bof = m_eof = true;
        return;
    }
    int pos = keepRow == UINT32_MAX ? -1 : viewPosOf(keepRow);
    if (pos < 0)
        pos = std::clamp(oldPos, 0, int(v.size()) - 1);
    m_pos = pos;
    m_bof = m_eof = false;
}

void TClientDataSet::resetCursor()
{
    const bool empty = view().empty();
    m_pos = empty ? -1 : 0;
    m_bof = true;
    m_eof = empty;
}

int TClientDataSet::viewPosOf(uint32_t row) const
{
    const auto &v = view();
    if (v.size() < 64) {
        auto it = std::find(v.begin(), v.end(), row);
        return it == v.end() ? -1 : int(it - v.begin());
    }
    if (m_posOfRowVersion != m_viewVersion) {
        m_posOfRow.assign(m_storage.rowCount(), UINT32_MAX);
        for (size_t i = 0; i < v.size(); ++i)
            m_posOfRow[v[i]] = uint32_t(i);
        m_posOfRowVersion = m_viewVersion;
    }
    return row < m_posOfRow.size() && m_posOfRow[row] != UINT32_MAX ? int(m_posOfRow[row]) : -1;
}

// ---- indexes --------------------------------------------------------------------------

void TClientDataSet::AddIndex(const QString &name, const QString &fields, TIndexOptions options,
                              const QString &descFields, const QString &caseInsFields)
{
    if (name.trimmed().isEmpty())
        throw EDatabaseError(QStringLiteral("Index name missing"));
    for (const TIndexDef &d : m_indexDefs)
        if (d.Name.compare(name, Qt::CaseInsensitive) == 0)
            throw EDatabaseError(QStringLiteral("Index '%1' already exists").arg(name));
    const QStringList list = SplitFieldList(fields);
    if (list.isEmpty())
        throw EDatabaseError(QStringLiteral("Index '%1' has no fields").arg(name));
    if (m_active)
        for (const QString &f : list)
            if (m_storage.defs.IndexOf(f) < 0)
                throw EDatabaseError(QStringLiteral("Field '%1' not found").arg(f));
    m_indexDefs.push_back(TIndexDef{name, fields, descFields, caseInsFields, options});
}

void TClientDataSet::DeleteIndex(const QString &name)
{
    auto it = std::find_if(m_indexDefs.begin(), m_indexDefs.end(),
                           [&](const TIndexDef &d) { return d.Name.compare(name, Qt::CaseInsensitive) == 0; });
    if (it == m_indexDefs.end())
        throw EDatabaseError(QStringLiteral("Index '%1' not found").arg(name));
    const bool current = m_indexName.compare(name, Qt::CaseInsensitive) == 0;
    m_indexDefs.erase(it);
    if (current)
        SetIndexName(QString());
}

void TClientDataSet::SetIndexName(const QString &name)
{
    if (m_active)
        checkBrowse();
    if (!name.isEmpty() && std::none_of(m_indexDefs.begin(), m_indexDefs.end(), [&](const TIndexDef &d) {
            return d.Name.compare(name, Qt::CaseInsensitive) == 0;
        }))
        throw EDatabaseError(QStringLiteral("Index '%1' not found").arg(name));
    applySortOrder(name, QString(), QString());
}

void TClientDataSet::SetIndexFieldNames(const QString &fields)
{
    applySortOrder(QString(), fields, QString());
}

void TClientDataSet::SetSortText(const QString &sortText)
{
    applySortOrder(QString(), QString(), NormaliseSortText(sortText));
}

// One order source at a time (index, field names or sort text); an order that does not
// compile leaves the previous one in force.
void TClientDataSet::applySortOrder(const QString &indexName, const QString &indexFieldNames,
                                    const QString &sortText)
{
    if (m_active)
        checkBrowse();
    const QString oldName = m_indexName, oldFields = m_indexFieldNames, oldSort = m_sortText;
    m_indexName = indexName;
    m_indexFieldNames = indexFieldNames;
    m_sortText = sortText;
    if (!m_active)
        return;
    try {
        compileSort();
    } catch (...) {
        m_indexName = oldName;
        m_indexFieldNames = oldFields;
        m_sortText = oldSort;
        compileSort();
        throw;
    }
    refreshViews(CurrentRow());
    notifyChanged();
}

void TClientDataSet::SetStatusFilter(TUpdateStatusSet s)
{
    if (m_active)
        checkBrowse();
    m_statusFilter = s;
    if (!m_active)
        return;
    refreshViews(CurrentRow());
    notifyChanged();
}

// ---- cursor -----------------------------------------------------------------------------

void TClientDataSet::moveTo(int pos, bool fireScroll)
{
    m_pos = pos;
    m_walkEdits = false;
    notifyScroll();
    if (fireScroll)
        fire(AfterScroll);
}

void TClientDataSet::First()
{
    checkActive();
    checkBrowse();
    fire(BeforeScroll);
    const bool empty = view().empty();
    m_bof = true;
    m_eof = empty;
    moveTo(empty ? -1 : 0, true);
}

void TClientDataSet::Last()
{
    checkActive();
    checkBrowse();
    fire(BeforeScroll);
    const bool empty = view().empty();
    m_eof = true;
    m_bof = empty;
    moveTo(int(view().size()) - 1, true);
}

int TClientDataSet::MoveBy(int distance)
{
    checkActive();
    checkBrowse();
    const bool afterEdit = m_walkEdits;
    const int n = int(view().size());
    if (n == 0) {
        m_bof = m_eof = true;
        return 0;
    }
    const int target = std::clamp(m_pos + distance, 0, n - 1);
    const int moved = target - m_pos;
    // Trying to pass an end sets Eof/Bof; the flags clear on any real move.
    m_bof = distance < 0 && m_pos + distance < 0;
    m_eof = distance > 0 && m_pos + distance > n - 1;
    if (moved != 0) {
        fire(BeforeScroll);
        moveTo(target, true);
    }
    if (distance == 1 && moved == 1 && (m_filterActive || !m_sortKeys.empty())) {
        // Right after an edit of the row left, the next rows are most likely edited the same
        // way: only the fields that edit wrote are read then, and the row's entry number in
        // the change log (a first edit gives the row one; a later one asks whether its entry
        // keeps the fields it writes).
        const uint8_t *fields =
            afterEdit && m_backedUp.size() == m_storage.columns.size() ? m_backedUp.data() : nullptr;
        constexpr int Far = 8, Near = 4;
        const std::vector<uint32_t> &v = view();
        if (target + Far < n)
            PrefetchRow(m_storage, v[size_t(target + Far)], false, fields, true);
        if (target + Near < n)
            PrefetchRow(m_storage, v[size_t(target + Near)], true, fields, !fields);
    }
    return moved;
}

void TClientDataSet::Next()
{
    MoveBy(1);
}

void TClientDataSet::Prior()
{
    MoveBy(-1);
}

int TClientDataSet::RecordCount() const
{
    if (!m_active)
        return 0;
    const int n = int(view().size());
    return m_state == TDataSetState::Insert ? n - 1 : n;
}

int TClientDataSet::RecNo() const
{
    return m_active && m_pos >= 0 ? m_pos + 1 : 0;
}

void TClientDataSet::SetRecNo(int n)
{
    checkActive();
    checkBrowse();
    if (n < 1 || n > int(view().size()) || n - 1 == m_pos)
        return;
    fire(BeforeScroll);
    m_bof = m_eof = false;
    moveTo(n - 1, true);
}

TBookmark TClientDataSet::GetBookmark() const
{
    const uint32_t row = CurrentRow();
    if (row == UINT32_MAX || m_storage.rowStatus(row) == TRowStatus::Pending)
        return {};
    return TBookmark{row, m_epoch};
}

bool TClientDataSet::BookmarkValid(const TBookmark &b) const
{
    if (!m_active || b.isNull() || b.epoch != m_epoch || b.row >= m_storage.rowCount())
        return false;
    return viewPosOf(b.row) >= 0;
}

TBookmark TClientDataSet::BookmarkAt(int viewPos) const
{
    if (!m_active || viewPos < 0 || viewPos >= ViewCount())
        return {};
    const uint32_t row = PhysicalRowAt(viewPos);
    if (m_storage.rowStatus(row) == TRowStatus::Pending)
        return {};
    return TBookmark{row, m_epoch};
}

int TClientDataSet::ViewPosOfBookmark(const TBookmark &b) const
{
    return BookmarkValid(b) ? viewPosOf(b.row) : -1;
}

void TClientDataSet::GotoBookmark(const TBookmark &b)
{
    checkActive();
    checkBrowse();
    if (!BookmarkValid(b))
        throw EDatabaseError(QStringLiteral("Record not found"));
    fire(BeforeScroll);
    m_bof = m_eof = false;
    moveTo(viewPosOf(b.row), true);
}
