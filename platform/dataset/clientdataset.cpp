// Lifecycle, structure, fields, notifications, packets and the cursor-free
// accessors of TClientDataSet. Cursor moves and views live in
// clientdatasetview.cpp, editing and the change log in clientdatasetediting.cpp,
// locating and row copying in clientdatasetlocate.cpp.
#include "platform/dataset/clientdataset.h"

#include "platform/dataset/cellvalue.h"
#include "platform/dataset/displayformat.h"
#include "platform/errors.h"
#include "platform/limits.h"
#include "platform/packet/packetreader.h"
#include "platform/packet/packetwriter.h"

#include <QFile>
#include <QSaveFile>
#include <algorithm>

TClientDataSet::TClientDataSet() = default;

// Loops over a copy, because a listener may call RemoveListener from inside dataSetDestroyed.
TClientDataSet::~TClientDataSet()
{
    const auto listeners = m_listeners;
    for (TDataSetListener *l : listeners)
        l->dataSetDestroyed(*this);
}

void TClientDataSet::checkActive() const
{
    if (!m_active)
        throw EDatabaseError(QStringLiteral("Cannot perform this operation on a closed dataset"));
}

// ---- structure ----------------------------------------------------------------

void TClientDataSet::CreateDataSet()
{
    // Creating discards any open data. Fresh columns come from the existing definitions and the
    // nesting level is reset to 0, which Open leaves alone.
    if (m_active)
        Close();
    if (m_storage.defs.Count() == 0)
        throw EDatabaseError(QStringLiteral("Field definitions missing"));
    m_storage.createColumns();
    m_storage.nestingLevel = 0;
    fire(BeforeOpen);
    openCommon();
    fire(AfterOpen);
}

void TClientDataSet::CopyStructure(const TClientDataSet &source)
{
    if (&source == this)
        return;
    // Read everything needed from the source first: closing this dataset must
    // not matter even if the two share handlers.
    TFieldDefs defs = source.m_storage.defs;
    // The copied definitions may carry the source's lock flag; it is cleared so this dataset
    // starts with unlocked definitions, and openCommon locks them again.
    defs.m_locked = false;
    std::vector<QString> formats;
    for (int i = 0; i < source.FieldCount(); ++i)
        formats.push_back(source.Fields(i).DisplayFormat());
    Close();
    m_storage.defs = std::move(defs);
    // The index, sort and filter settings named the old structure, so they are cleared before the
    // new dataset opens.
    m_indexDefs.clear();
    m_indexName.clear();
    m_indexFieldNames.clear();
    m_sortText.clear();
    m_filtered = false;
    CreateDataSet();
    // Display formats are copied by position, stopping at the shorter of the two lists.
    for (size_t i = 0; i < formats.size() && i < m_fields.size(); ++i)
        m_fields[i]->SetDisplayFormat(formats[i]);
}

// Opening an open dataset does nothing. AfterScroll fires only when there is a row to be on.
void TClientDataSet::Open()
{
    if (m_active)
        return;
    if (m_storage.defs.Count() == 0)
        throw EDatabaseError(QStringLiteral("Missing data provider or data packet"));
    m_storage.createColumns();
    fire(BeforeOpen);
    openCommon();
    fire(AfterOpen);
    if (!IsEmpty())
        fire(AfterScroll);
}

// Order matters here: the definitions are locked and the fields built before the sort and filter
// compile against them, and the row order, view and cursor are rebuilt after. With reopened set,
// listeners get one dataSetReopened instead of structureChanged followed by dataSetChanged.
void TClientDataSet::openCommon(bool reopened)
{
    m_storage.defs.m_locked = true;
    buildFields();
    m_active = true;
    m_state = TDataSetState::Browse;
    m_modified = false;
    m_editRow = UINT32_MAX;
    bumpEpoch();
    // A sort or filter that does not fit the new structure is dropped rather
    // than leaving the dataset half open.
    try {
        compileSort();
    } catch (const EAppError &) {
        m_indexName.clear();
        m_indexFieldNames.clear();
        m_sortText.clear();
        m_sortKeys.clear();
    }
    try {
        compileFilter();
    } catch (const EAppError &) {
        m_filtered = false;
        // Recompiles with filtering off; an error raised at this point propagates to the caller.
        compileFilter();
    }
    rebuildOrder();
    rebuildView();
    resetCursor();
    if (reopened) {
        notifyReopened();
    } else {
        notifyStructure();
        notifyChanged();
    }
}

// Builds one TField per definition, in definition order, so m_fields[i], defs[i] and columns[i]
// all describe the same field. The accessors below rely on this and index all three with one
// number.
void TClientDataSet::buildFields()
{
    m_fields.clear();
    m_fields.reserve(size_t(m_storage.defs.Count()));
    for (int i = 0; i < m_storage.defs.Count(); ++i)
        m_fields.push_back(std::make_unique<TField>(*this, i));
}

void TClientDataSet::Close()
{
    closeCore(true);
}

// With tell false, as LoadStorage uses it, the close is silent toward listeners; AfterClose still
// fires.
void TClientDataSet::closeCore(bool tell)
{
    if (!m_active)
        return;
    fire(BeforeClose);
    // A pending edit or insert is cancelled while the fields it refers to still exist.
    if (m_state == TDataSetState::Edit || m_state == TDataSetState::Insert)
        Cancel();
    m_active = false;
    m_state = TDataSetState::Inactive;
    m_fields.clear();
    m_storage.defs.m_locked = false;
    // The nesting level is saved around createColumns so that closing keeps it.
    const int nesting = m_storage.nestingLevel;
    m_storage.createColumns();
    m_storage.nestingLevel = nesting;
    m_order.clear();
    // shrink_to_fit releases the vectors' capacity, which MemoryBytes counts.
    m_order.shrink_to_fit();
    m_view.clear();
    m_view.shrink_to_fit();
    m_posOfRow.clear();
    m_editBackup.clear();
    m_backedUp.clear();
    // Position -1 with both bof and eof set means there is no current row; CurrentRow then returns
    // UINT32_MAX.
    m_pos = -1;
    m_bof = m_eof = true;
    bumpEpoch();
    if (tell) {
        notifyStructure();
        notifyChanged();
    }
    fire(AfterClose);
}

void TClientDataSet::EmptyDataSet()
{
    checkActive();
    if (m_state == TDataSetState::Edit || m_state == TDataSetState::Insert)
        Cancel();
    // Fresh empty columns replace the rows, while the definitions, fields and open state stay.
    m_storage.createColumns();
    bumpEpoch();
    rebuildOrder();
    rebuildView();
    resetCursor();
    notifyChanged();
}

void TClientDataSet::LoadStorage(TDataSetStorage &&storage)
{
    // Refused before anything changes: the open data stays as it was.
    if (storage.columns.size() != size_t(storage.defs.Count()))
        throw TESMORA_INTERNAL_ERROR(QStringLiteral("Dataset storage does not match its definitions"));
    // The views hear of the close and the open as one reload, told once when the new rows
    // stand; should the opening fail they hear of the close after all.
    const bool wasOpen = m_active;
    // When the dataset was already closed, this returns at once.
    closeCore(false);
    try {
        // The lock is cleared both before and after the move: the incoming storage's definitions
        // may carry their own lock flag, and openCommon sets it again.
        m_storage.defs.m_locked = false;
        m_storage = std::move(storage);
        m_storage.defs.m_locked = false;
        fire(BeforeOpen);
        openCommon(true);
    } catch (...) {
        // Listeners hear of the close only if they had seen the dataset open and the reopen did
        // not finish.
        if (wasOpen && !m_active) {
            notifyStructure();
            notifyChanged();
        }
        throw;
    }
    fire(AfterOpen);
    if (!IsEmpty())
        fire(AfterScroll);
}

size_t TClientDataSet::MemoryBytes() const
{
    // Each entry of the three position vectors counts as 4 bytes of capacity, so an order vector
    // with capacity 1000 adds 4000.
    return m_storage.memoryBytes() + m_order.capacity() * 4 + m_view.capacity() * 4 + m_posOfRow.capacity() * 4;
}

// ---- fields -------------------------------------------------------------------

TField *TClientDataSet::FindField(QStringView name) const
{
    // A closed dataset finds no field even when it has definitions, since m_fields is empty until
    // open.
    if (!m_active)
        return nullptr;
    const int i = m_storage.defs.IndexOf(name);
    return i < 0 ? nullptr : m_fields[size_t(i)].get();
}

TField &TClientDataSet::FieldByName(QStringView name) const
{
    if (TField *f = FindField(name))
        return *f;
    throw EDatabaseError(QStringLiteral("Field '%1' not found").arg(name.toString()));
}

QStringList TClientDataSet::FieldNames() const
{
    QStringList names;
    for (const auto &f : m_fields)
        names << f->FieldName();
    return names;
}

QVariant TClientDataSet::FieldValue(const QString &name) const
{
    return FieldByName(name).AsVariant();
}

void TClientDataSet::SetFieldValue(const QString &name, const QVariant &v)
{
    FieldByName(name).SetAsVariant(v);
}

// ---- notifications and events ---------------------------------------------------

void TClientDataSet::fire(const TDataSetNotifyEvent &e)
{
    // An empty handler does nothing.
    if (e) {
        // A copy: a handler may detach or replace itself while it runs.
        const TDataSetNotifyEvent handler = e;
        handler(*this);
    }
}

void TClientDataSet::EnableControls()
{
    // Extra calls at zero are ignored. Reaching zero sends one dataSetChanged to cover whatever
    // was suppressed in the meantime.
    if (m_disableCount == 0)
        return;
    if (--m_disableCount == 0)
        notifyChanged();
}

void TClientDataSet::AddListener(TDataSetListener *l)
{
    // Null pointers and duplicates are ignored, so RemoveListener's erase of every match removes
    // at most one entry.
    if (l && std::find(m_listeners.begin(), m_listeners.end(), l) == m_listeners.end())
        m_listeners.push_back(l);
}

void TClientDataSet::RemoveListener(TDataSetListener *l)
{
    m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), l), m_listeners.end());
}

// Notifications are skipped while controls are disabled, and each loop runs over a copy of the
// listener list.
#define TESMORA_NOTIFY(call)                                                                       \
    if (m_disableCount > 0 || m_listeners.empty())                                                 \
        return;                                                                                    \
    const auto listeners = m_listeners;                                                            \
    for (TDataSetListener *l : listeners)                                                          \
    l->call

void TClientDataSet::notifyChanged() { TESMORA_NOTIFY(dataSetChanged(*this)); }
// Passes the current view position and the index of the field written.
void TClientDataSet::notifyRecord(int field) { TESMORA_NOTIFY(recordChanged(*this, m_pos, field)); }
void TClientDataSet::notifyScroll() { TESMORA_NOTIFY(scrolled(*this, m_pos)); }
void TClientDataSet::notifyState() { TESMORA_NOTIFY(stateChanged(*this)); }
void TClientDataSet::notifyStructure() { TESMORA_NOTIFY(structureChanged(*this)); }
void TClientDataSet::notifyReopened() { TESMORA_NOTIFY(dataSetReopened(*this)); }

#undef TESMORA_NOTIFY

void TClientDataSet::setState(TDataSetState s)
{
    // Listeners hear only of real state changes.
    if (m_state == s)
        return;
    m_state = s;
    notifyState();
}

void TClientDataSet::fieldWritten(int field)
{
    m_modified = true;
    notifyRecord(field);
}

void TClientDataSet::bumpEpoch()
{
    // Both counters move together on every structural or row-set change.
    ++m_epoch;
    ++m_viewVersion;
}

// ---- packets and files ----------------------------------------------------------

QByteArray TClientDataSet::Packet(TPacketContent content) const
{
    checkActive();
    return EncodePacket(m_storage, content);
}

QByteArray TClientDataSet::Data() const { return Packet(TPacketContent::Current); }
QByteArray TClientDataSet::OriginalData() const { return Packet(TPacketContent::Original); }
QByteArray TClientDataSet::Delta() const { return Packet(TPacketContent::Delta); }

void TClientDataSet::SetData(QByteArrayView packet)
{
    // An empty packet closes the dataset instead of being decoded.
    if (packet.isEmpty()) {
        Close();
        return;
    }
    LoadStorage(DecodePacketStorage(packet));
}

void TClientDataSet::SaveToFile(const QString &path) const
{
    checkActive();
    // The change log is written only when there are pending changes; otherwise only the current
    // rows are saved.
    const QByteArray bytes = EncodePacket(m_storage, ChangeCount() > 0 ? TPacketContent::WithChangeLog
                                                                       : TPacketContent::Current);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // save leaves the existing file in place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw EAppError(QStringLiteral("Cannot write file %1").arg(path), file.errorString());
}

void TClientDataSet::LoadFromFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EAppError(QStringLiteral("Cannot open file %1").arg(path), file.errorString());
    // The size is checked before readAll, so an oversized file is never read into memory.
    if (file.size() > qint64(TesmoraLimits::MaxPacketBytes))
        throw EDecodeError(QStringLiteral("Data file %1 is larger than a packet may be").arg(path), 0);
    const QByteArray bytes = file.readAll();
    LoadStorage(DecodePacketStorage(bytes));
}

// ---- cursor-free accessors --------------------------------------------------------

bool TClientDataSet::IsNullAt(int viewPos, int field) const
{
    // viewPos is a position in the current view, mapped to the stored row through PhysicalRowAt.
    return m_storage.columns[size_t(field)].isNull(PhysicalRowAt(viewPos));
}

QVariant TClientDataSet::ValueAt(int viewPos, int field) const
{
    return TCellValue::variant(m_storage.columns[size_t(field)], PhysicalRowAt(viewPos),
                               m_storage.defs[field].DataType);
}

QString TClientDataSet::TextAt(int viewPos, int field) const
{
    return TCellValue::text(m_storage.columns[size_t(field)], PhysicalRowAt(viewPos), m_storage.defs[field].DataType);
}

QString TClientDataSet::DisplayTextAt(int viewPos, int field) const
{
    const TColumn &c = m_storage.columns[size_t(field)];
    const uint32_t row = PhysicalRowAt(viewPos);
    const TFieldDef &def = m_storage.defs[field];
    const QString &format = m_fields[size_t(field)]->DisplayFormat();
    // Without a display format, or for a null cell, the plain text is returned.
    if (format.isEmpty() || c.isNull(row))
        return TCellValue::text(c, row, def.DataType);
    switch (def.DataType) {
    case TFieldType::Date:
    case TFieldType::Time:
    case TFieldType::DateTime:
        return FormatDateTimeText(format, c.doubleAt(row));
    default:
        break;
    }
    switch (c.storage()) {
    case TStorageClass::Int32:
    case TStorageClass::Int64:
    case TStorageClass::Double:
    case TStorageClass::Currency:
    case TStorageClass::Decimal:
        // Integer, money and decimal values are formatted through their double value.
        return FormatFloatText(format, TCellValue::toDouble(c, row, def));
    default:
        return TCellValue::text(c, row, def.DataType);
    }
}

TUpdateStatus TClientDataSet::UpdateStatusAt(int viewPos) const
{
    const TRowStatus s = m_storage.rowStatus(PhysicalRowAt(viewPos));
    switch (s) {
    case TRowStatus::Modified:
        return TUpdateStatus::Modified;
    case TRowStatus::Inserted:
    // A pending row reports as inserted.
    case TRowStatus::Pending:
        return TUpdateStatus::Inserted;
    case TRowStatus::Deleted:
        return TUpdateStatus::Deleted;
    default:
        return TUpdateStatus::Unmodified;
    }
}

uint32_t TClientDataSet::CurrentRow() const
{
    // Returns the stored row under the cursor, or UINT32_MAX when the dataset is closed or the
    // cursor is outside the view.
    if (!m_active || m_pos < 0 || size_t(m_pos) >= view().size())
        return UINT32_MAX;
    return view()[size_t(m_pos)];
}
