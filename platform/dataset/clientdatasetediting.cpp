// Editing and the change log of TClientDataSet: Edit/Insert/Append, Post,
// Cancel, Delete, and merging or cancelling the log.
//
// An edit writes into the row in place. Before the first change of a loaded
// row its values are copied into the originals store (that copy is what the
// delta and the "as loaded" packet show); the values as they were when Edit
// began are kept apart so Cancel can put them back.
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
    m_editBackup.clear();
    m_editBackup.reserve(m_storage.columns.size());
    for (const TColumn &c : m_storage.columns) {
        TColumn b(c.storage(), c.scale());
        b.resize(1);
        b.copyValue(0, c, row);
        m_editBackup.push_back(std::move(b));
    }
    if (m_logChanges && m_storage.rowStatus(row) == TRowStatus::Unmodified)
        m_storage.keepOriginal(row);
    m_editRow = row;
    m_modified = false;
    setState(TDataSetState::Edit);
    fire(AfterEdit);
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
    v.insert(v.begin() + pos, row);
    ++m_viewVersion;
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
    v.push_back(row);
    ++m_viewVersion;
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
    if (m_state == TDataSetState::Insert) {
        // Take the pending row out of the view, then place it for real.
        v.erase(v.begin() + m_pos);
        m_storage.status[row] = uint8_t(m_logChanges ? TRowStatus::Inserted : TRowStatus::Unmodified);
        auto &nat = m_storage.natural;
        auto natIt = m_insertBeforeRow == UINT32_MAX ? nat.end() : std::find(nat.begin(), nat.end(), m_insertBeforeRow);
        nat.insert(natIt, row);
        if (rowInOrder(row))
            placeRow(row, oldPos);
    } else {
        if (m_modified && m_logChanges && m_storage.rowStatus(row) == TRowStatus::Unmodified)
            m_storage.status[row] = uint8_t(TRowStatus::Modified);
        if (!m_sortKeys.empty()) {
            unplaceRow(row);
            placeRow(row, oldPos);
        } else if (m_filterActive && !rowPassesFilter(row)) {
            eraseRow(m_view, row);
        }
    }
    ++m_viewVersion;
    const int n = int(view().size());
    const int pos = viewPosOf(row);
    m_pos = pos >= 0 ? pos : (n == 0 ? -1 : std::clamp(oldPos, 0, n - 1));
    m_bof = m_eof = n == 0;
    m_editRow = UINT32_MAX;
    m_insertBeforeRow = UINT32_MAX;
    m_editBackup.clear();
    m_modified = false;
    setState(TDataSetState::Browse);
    notifyChanged();
    fire(AfterPost);
}

// Puts a row into the order and the view where it belongs: by key when sorted;
// otherwise a new row goes where its pending row stood (viewHint) and, in the
// unfiltered order, before the record it was inserted before.
void TClientDataSet::placeRow(uint32_t row, int viewHint)
{
    const bool passes = !m_filterActive || rowPassesFilter(row);
    if (!m_sortKeys.empty()) {
        m_order.insert(m_order.begin() + ptrdiff_t(sortedInsertPos(m_order, row)), row);
        if (m_filterActive && passes)
            m_view.insert(m_view.begin() + ptrdiff_t(sortedInsertPos(m_view, row)), row);
    } else {
        const size_t hint = size_t(std::max(viewHint, 0));
        if (m_filterActive) {
            auto at = m_insertBeforeRow == UINT32_MAX ? m_order.end()
                                                       : std::find(m_order.begin(), m_order.end(), m_insertBeforeRow);
            m_order.insert(at, row);
            if (passes)
                m_view.insert(m_view.begin() + ptrdiff_t(std::min(hint, m_view.size())), row);
        } else {
            m_order.insert(m_order.begin() + ptrdiff_t(std::min(hint, m_order.size())), row);
        }
    }
    ++m_viewVersion;
}

void TClientDataSet::unplaceRow(uint32_t row)
{
    eraseRow(m_order, row);
    if (m_filterActive)
        eraseRow(m_view, row);
    ++m_viewVersion;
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
        v.erase(v.begin() + m_pos);
        m_storage.status[row] = uint8_t(TRowStatus::Discarded);
        for (TColumn &c : m_storage.columns)
            c.setNull(row); // frees its text bytes for the arena's compaction
        const int n = int(v.size());
        m_pos = n == 0 ? -1 : std::min(m_pos, n - 1);
        m_bof = m_eof = n == 0;
    } else {
        for (size_t f = 0; f < m_storage.columns.size(); ++f)
            m_storage.columns[f].copyValue(row, m_editBackup[f], 0);
    }
    ++m_viewVersion;
    m_editRow = UINT32_MAX;
    m_insertBeforeRow = UINT32_MAX;
    m_editBackup.clear();
    m_modified = false;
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
        auto &v = view();
        v.erase(v.begin() + m_pos);
        if (m_filterActive)
            eraseRow(m_order, row);
        ++m_viewVersion;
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
