// Editing and the change log of TClientDataSet: Edit/Insert/Append, Post,
// Cancel, Delete, and merging or cancelling the log.
//
// An edit writes into the row in place. The first edit of a loaded row gives
// it an entry in the change log, and just before a field of such a row is first
// written its value as loaded is kept there (what the delta and the "as loaded"
// packet show; a field never written still holds it in the row). The value a
// field had when Edit began is kept apart, just before the edit first writes
// that field, so Cancel can put it back.
#include "platform/dataset/clientdataset.h"

#include "platform/errors.h"

#include <algorithm>

namespace {
bool eraseRow(std::vector<uint32_t> &v, uint32_t row)
{
    auto it = std::find(v.begin(), v.end(), row);
    if (it == v.end())
        return false;
    v.erase(it);
    return true;
}

size_t indexOf(const std::vector<uint32_t> &v, uint32_t row)
{
    return size_t(std::find(v.begin(), v.end(), row) - v.begin());
}
} // namespace

void TClientDataSet::checkBrowse()
{
    if (m_state == TDataSetState::Edit || m_state == TDataSetState::Insert)
        Post();
}

bool TClientDataSet::CheckBrowseMode()
{
    checkActive();
    if (m_state == TDataSetState::Edit || m_state == TDataSetState::Insert) {
        Post();
        return true;
    }
    return false;
}

void TClientDataSet::Edit()
{
    checkActive();
    if (m_state == TDataSetState::Edit || m_state == TDataSetState::Insert)
        return;
    if (IsEmpty()) {
        Insert();
        return;
    }
    fire(BeforeEdit);
    const uint32_t row = CurrentRow();
    // The one-row columns of the last edit are kept and refilled: a loop that edits every
    // row (filling reference texts after a load) would otherwise make and free a column
    // per field for each row, which costs more than the edit itself. Only the fields the
    // edit writes are copied (backUpBeforeWrite): in a sorted or filtered view the rows lie
    // scattered over the columns, and reading every cell of each would cost a cache miss
    // per field where the edit touches one or two.
    bool reuse = m_editBackup.size() == m_storage.columns.size();
    for (size_t f = 0; reuse && f < m_editBackup.size(); ++f)
        reuse = m_editBackup[f].storage() == m_storage.columns[f].storage() &&
                m_editBackup[f].scale() == m_storage.columns[f].scale();
    if (!reuse) {
        m_editBackup.clear();
        m_editBackup.reserve(m_storage.columns.size());
        for (const TColumn &c : m_storage.columns) {
            m_editBackup.emplace_back(c.storage(), c.scale());
            m_editBackup.back().resize(1);
        }
    }
    m_backedUp.assign(m_editBackup.size(), 0);
    // A loaded row gets its entry in the change log; the fields the edit writes fill it.
    if (m_logChanges && m_storage.rowStatus(row) == TRowStatus::Unmodified)
        m_storage.keepOriginal(row);
    m_editRow = row;
    m_modified = false;
    setState(TDataSetState::Edit);
    fire(AfterEdit);
}

void TClientDataSet::backUpBeforeWrite(int field)
{
    if (m_state != TDataSetState::Edit || size_t(field) >= m_backedUp.size() || m_backedUp[size_t(field)])
        return;
    // A text's bytes replaced here count as the column's garbage, which it compacts itself.
    m_editBackup[size_t(field)].copyValue(0, m_storage.columns[size_t(field)], m_editRow);
    m_backedUp[size_t(field)] = 1;
    // A row with an entry keeps the value as loaded of every field before it first changes,
    // also while changes are not logged: the entry reads the fields it does not keep from the row.
    if (m_storage.hasOriginal(m_editRow))
        m_storage.keepOriginalField(m_editRow, size_t(field));
}

void TClientDataSet::Insert()
{
    checkActive();
    checkBrowse();
    fire(BeforeInsert);
    fire(BeforeScroll);
    const uint32_t before = CurrentRow();
    const uint32_t row = m_storage.appendRow(TRowStatus::Pending);
    auto &v = view();
    const int pos = m_pos < 0 ? 0 : m_pos;
    insertInto(v, size_t(pos), row);
    m_insertBeforeRow = before;
    m_editRow = row;
    m_modified = false;
    m_pos = pos;
    m_bof = m_eof = false;
    setState(TDataSetState::Insert);
    notifyChanged();
    fire(OnNewRecord);
    fire(AfterInsert);
    fire(AfterScroll);
}

void TClientDataSet::Append()
{
    checkActive();
    checkBrowse();
    fire(BeforeInsert);
    fire(BeforeScroll);
    const uint32_t row = m_storage.appendRow(TRowStatus::Pending);
    auto &v = view();
    insertInto(v, v.size(), row);
    m_insertBeforeRow = UINT32_MAX;
    m_editRow = row;
    m_modified = false;
    m_pos = int(v.size()) - 1;
    m_bof = m_eof = false;
    setState(TDataSetState::Insert);
    notifyChanged();
    fire(OnNewRecord);
    fire(AfterInsert);
    fire(AfterScroll);
}

void TClientDataSet::Post()
{
    checkActive();
    if (m_state != TDataSetState::Edit && m_state != TDataSetState::Insert)
        throw EDatabaseError(QStringLiteral("Dataset not in edit or insert mode"));
    fire(BeforePost);
    const uint32_t row = m_editRow;
    for (int i = 0; i < m_storage.defs.Count(); ++i)
        if (m_storage.defs[i].Required && m_storage.columns[size_t(i)].isNull(row))
            throw EDatabaseError(QStringLiteral("Field '%1' must have a value").arg(m_storage.defs[i].Name));

    const int oldPos = m_pos;
    auto &v = view();
    int newPos = -1;
    if (m_state == TDataSetState::Insert) {
        // Take the pending row out of the view, then place it for real.
        eraseFrom(v, size_t(m_pos));
        m_storage.status[row] = uint8_t(m_logChanges ? TRowStatus::Inserted : TRowStatus::Unmodified);
        auto &nat = m_storage.natural;
        auto natIt = m_insertBeforeRow == UINT32_MAX ? nat.end() : std::find(nat.begin(), nat.end(), m_insertBeforeRow);
        nat.insert(natIt, row);
        if (rowInOrder(row))
            newPos = placeRow(row, oldPos);
    } else {
        m_walkEdits = true;
        if (m_modified && m_logChanges && m_storage.rowStatus(row) == TRowStatus::Unmodified)
            m_storage.status[row] = uint8_t(TRowStatus::Modified);
        // Most posts change no key and keep the row in the filter: then the row
        // keeps its place and record number, and the order, the view and the
        // reverse map stay as they are. Otherwise only this row moves.
        const size_t at = oldPos >= 0 && size_t(oldPos) < v.size() && v[size_t(oldPos)] == row
                              ? size_t(oldPos)
                              : indexOf(v, row);
        newPos = at < v.size() ? int(at) : -1;
        const bool rekey = !m_sortKeys.empty() && sortKeyChanged(row);
        if (rekey) {
            const size_t orderAt = m_filterActive ? indexOf(m_order, row) : at;
            if (orderAt < m_order.size()) {
                const size_t to = replaceSorted(m_order, orderAt);
                if (!m_filterActive)
                    newPos = int(to);
            }
        }
        if (m_filterActive && at < m_view.size()) {
            if (!rowPassesFilter(row)) {
                eraseFrom(m_view, at);
                newPos = -1;
            } else if (rekey) {
                newPos = int(replaceSorted(m_view, at));
            }
        }
    }
    const int n = int(view().size());
    m_pos = newPos >= 0 ? newPos : (n == 0 ? -1 : std::clamp(oldPos, 0, n - 1));
    m_bof = m_eof = n == 0;
    m_editRow = UINT32_MAX;
    m_insertBeforeRow = UINT32_MAX;
    m_modified = false; // the edit's backup columns stay for the next edit to refill
    setState(TDataSetState::Browse);
    notifyChanged();
    fire(AfterPost);
}

// Puts a row into the order and the view where it belongs: by key when sorted;
// otherwise a new row goes where its pending row stood (viewHint) and, in the
// unfiltered order, before the record it was inserted before. Returns the row's
// view position, -1 when the filter leaves it out.
int TClientDataSet::placeRow(uint32_t row, int viewHint)
{
    const bool passes = !m_filterActive || rowPassesFilter(row);
    if (!m_sortKeys.empty()) {
        const size_t at = sortedInsertPos(m_order, row);
        insertInto(m_order, at, row);
        if (!m_filterActive)
            return int(at);
        if (!passes)
            return -1;
        const size_t viewAt = sortedInsertPos(m_view, row);
        insertInto(m_view, viewAt, row);
        return int(viewAt);
    }
    const size_t hint = size_t(std::max(viewHint, 0));
    if (!m_filterActive) {
        const size_t at = std::min(hint, m_order.size());
        insertInto(m_order, at, row);
        return int(at);
    }
    insertInto(m_order, m_insertBeforeRow == UINT32_MAX ? m_order.size() : indexOf(m_order, m_insertBeforeRow), row);
    if (!passes)
        return -1;
    const size_t viewAt = std::min(hint, m_view.size());
    insertInto(m_view, viewAt, row);
    return int(viewAt);
}

bool TClientDataSet::sortKeyChanged(uint32_t row) const
{
    // A key the edit never wrote holds its value as it was.
    for (const TSortKey &k : m_sortKeys)
        if (m_backedUp[size_t(k.field)] &&
            !m_storage.columns[size_t(k.field)].sameValue(row, m_editBackup[size_t(k.field)], 0))
            return true;
    return false;
}

// Takes v[at] out and puts it back where its (changed) key sorts, after every
// record with an equal key; returns its new index.
size_t TClientDataSet::replaceSorted(std::vector<uint32_t> &v, size_t at)
{
    const uint32_t row = v[at];
    v.erase(v.begin() + ptrdiff_t(at));
    const size_t to = sortedInsertPos(v, row);
    v.insert(v.begin() + ptrdiff_t(to), row);
    renumber(v, std::min(at, to), std::max(at, to) + 1);
    return to;
}

// One-row changes of the order or the view. When the vector is the view and
// the reverse map is current, only the positions that shifted are rewritten:
// a post then costs one memmove at worst instead of rebuilding the whole map.
void TClientDataSet::insertInto(std::vector<uint32_t> &v, size_t at, uint32_t row)
{
    v.insert(v.begin() + ptrdiff_t(at), row);
    renumber(v, at, v.size());
}

void TClientDataSet::eraseFrom(std::vector<uint32_t> &v, size_t at)
{
    const uint32_t row = v[at];
    v.erase(v.begin() + ptrdiff_t(at));
    renumber(v, at, v.size(), row);
}

void TClientDataSet::renumber(const std::vector<uint32_t> &v, size_t from, size_t to, uint32_t goneRow)
{
    if (&v != &view() || m_posOfRowVersion != m_viewVersion)
        return; // not the view, or no map to keep (it is rebuilt when next asked)
    if (goneRow < m_posOfRow.size())
        m_posOfRow[goneRow] = UINT32_MAX;
    if (m_posOfRow.size() < m_storage.rowCount())
        m_posOfRow.resize(m_storage.rowCount(), UINT32_MAX);
    to = std::min(to, v.size());
    for (size_t i = from; i < to; ++i)
        m_posOfRow[v[i]] = uint32_t(i);
}

void TClientDataSet::Cancel()
{
    checkActive();
    if (m_state != TDataSetState::Edit && m_state != TDataSetState::Insert)
        return;
    fire(BeforeCancel);
    const uint32_t row = m_editRow;
    const bool wasInsert = m_state == TDataSetState::Insert;
    if (wasInsert) {
        auto &v = view();
        eraseFrom(v, size_t(m_pos));
        m_storage.status[row] = uint8_t(TRowStatus::Discarded);
        for (TColumn &c : m_storage.columns)
            c.setNull(row); // frees its text bytes for the arena's compaction
        const int n = int(v.size());
        m_pos = n == 0 ? -1 : std::min(m_pos, n - 1);
        m_bof = m_eof = n == 0;
    } else {
        for (size_t f = 0; f < m_storage.columns.size(); ++f)
            if (m_backedUp[f])
                m_storage.columns[f].copyValue(row, m_editBackup[f], 0);
        // Only Post moves a row, so the old values still fit its place.
    }
    m_editRow = UINT32_MAX;
    m_insertBeforeRow = UINT32_MAX;
    m_modified = false; // the edit's backup columns stay for the next edit to refill
    setState(TDataSetState::Browse);
    notifyChanged();
    fire(AfterCancel);
    if (wasInsert)
        fire(AfterScroll);
}

void TClientDataSet::Delete()
{
    checkActive();
    if (m_state == TDataSetState::Insert) {
        Cancel();
        return;
    }
    if (m_state == TDataSetState::Edit)
        Cancel();
    if (IsEmpty())
        throw EDatabaseError(QStringLiteral("Cannot perform this operation on an empty dataset"));
    fire(BeforeDelete);
    const uint32_t row = CurrentRow();
    const TRowStatus s = m_storage.rowStatus(row);
    if (m_logChanges && s != TRowStatus::Inserted) {
        // A deleted row shows its values as loaded.
        m_storage.restoreOriginal(row);
        m_storage.status[row] = uint8_t(TRowStatus::Deleted);
    } else {
        m_storage.status[row] = uint8_t(TRowStatus::Discarded);
        eraseRow(m_storage.natural, row);
        for (TColumn &c : m_storage.columns)
            c.setNull(row);
    }
    if (!m_statusFilter.isEmpty()) {
        refreshViews(UINT32_MAX);
    } else {
        eraseFrom(view(), size_t(m_pos));
        if (m_filterActive)
            eraseRow(m_order, row);
    }
    const int n = int(view().size());
    m_pos = n == 0 ? -1 : std::min(m_pos, n - 1);
    m_bof = m_eof = n == 0;
    notifyChanged();
    fire(AfterDelete);
    fire(AfterScroll);
}

// ---- change log ----------------------------------------------------------------

void TClientDataSet::SetLogChanges(bool on)
{
    m_logChanges = on;
}

int TClientDataSet::ChangeCount() const
{
    return m_active ? m_storage.changeCount() : 0;
}

TUpdateStatus TClientDataSet::UpdateStatus() const
{
    return m_pos < 0 || !m_active ? TUpdateStatus::Unmodified : UpdateStatusAt(m_pos);
}

void TClientDataSet::MergeChangeLog()
{
    checkActive();
    checkBrowse();
    const int recNo = RecNo();
    m_storage.mergeChangeLog();
    bumpEpoch();
    rebuildOrder();
    rebuildView();
    const int n = int(view().size());
    m_pos = n == 0 ? -1 : std::clamp(recNo - 1, 0, n - 1);
    m_bof = m_eof = n == 0;
    notifyChanged();
}

void TClientDataSet::CancelUpdates()
{
    checkActive();
    Cancel();
    m_storage.cancelUpdates();
    bumpEpoch();
    rebuildOrder();
    rebuildView();
    resetCursor();
    notifyChanged();
}

void TClientDataSet::RevertRecord()
{
    checkActive();
    Cancel();
    const uint32_t row = CurrentRow();
    if (row == UINT32_MAX)
        return;
    switch (m_storage.rowStatus(row)) {
    case TRowStatus::Modified:
    case TRowStatus::Deleted:
        m_storage.restoreOriginal(row);
        m_storage.status[row] = uint8_t(TRowStatus::Unmodified);
        break;
    case TRowStatus::Inserted:
        m_storage.status[row] = uint8_t(TRowStatus::Discarded);
        eraseRow(m_storage.natural, row);
        break;
    default:
        return;
    }
    refreshViews(row);
    notifyChanged();
}

// ---- writing cells in place -------------------------------------------------------

void TClientDataSet::KeepOriginalsForDirectWrite(const std::vector<uint32_t> &rows)
{
    if (!m_logChanges && m_storage.originalIndex.empty())
        return;
    // Rows edited before have an entry that may keep only the fields those edits wrote: it
    // takes the rest now, before they are written in place (also while changes are not logged).
    std::vector<uint32_t> loaded;
    loaded.reserve(rows.size());
    for (uint32_t row : rows)
        if ((m_logChanges && m_storage.rowStatus(row) == TRowStatus::Unmodified) || m_storage.hasOriginal(row))
            loaded.push_back(row);
    m_storage.keepOriginals(loaded);
}

void TClientDataSet::MarkDirectlyWritten(uint32_t row)
{
    if (m_logChanges && m_storage.rowStatus(row) == TRowStatus::Unmodified)
        m_storage.status[row] = uint8_t(TRowStatus::Modified);
}

void TClientDataSet::MarkDirectlyWritten(const std::vector<uint32_t> &rows)
{
    if (!m_logChanges)
        return;
    for (const uint32_t row : rows)
        if (m_storage.rowStatus(row) == TRowStatus::Unmodified)
            m_storage.status[row] = uint8_t(TRowStatus::Modified);
}

bool TClientDataSet::IsSortField(int field) const
{
    for (const TSortKey &k : m_sortKeys)
        if (k.field == field)
            return true;
    return false;
}
