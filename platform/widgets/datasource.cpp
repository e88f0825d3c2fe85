/*
 * Turns a TClientDataSet's listener callbacks into two Qt signals, dataChanged and
 * editingStateChanged, and lets TFieldDataLink tie one control to one field through them.
 * TDataSource registers itself with the dataset and forwards each callback only while it is
 * enabled; dataSetDestroyed and setDataSet emit both signals whatever the enabled flag is. Each
 * TFieldDataLink connects to one source and runs the control's onDataChange hook on data changes
 * and its onEditingChange hook on state changes. Writes go through edit(), which moves a browsing
 * dataset into Edit first. The link's m_writing flag swallows the dataChanged echo of its own
 * write, and m_pending remembers a typed value that could not yet be stored.
 */
#include "platform/widgets/datasource.h"

#include "platform/dataset/clientdataset.h"

TDataSource::TDataSource(QObject *parent) : QObject(parent) {}

TDataSource::TDataSource(TClientDataSet *dataSet, QObject *parent) : QObject(parent)
{
    setDataSet(dataSet);
}

TDataSource::~TDataSource()
{
    // The listener is removed before the source goes, so the dataset never calls back into a
    // destroyed object; after dataSetDestroyed the pointer is null and nothing is removed.
    if (m_dataSet)
        m_dataSet->RemoveListener(this);
}

void TDataSource::setDataSet(TClientDataSet *dataSet)
{
    // Setting the same dataset again would register the listener twice and emit for nothing.
    if (m_dataSet == dataSet)
        return;
    if (m_dataSet)
        m_dataSet->RemoveListener(this);
    m_dataSet = dataSet;
    if (m_dataSet)
        m_dataSet->AddListener(this);
    // Both signals go out even for a null dataset, so linked controls reread writability and clear
    // their value.
    emit editingStateChanged();
    emit dataChanged();
}

void TDataSource::setEnabled(bool on)
{
    if (m_enabled == on)
        return;
    m_enabled = on;
    // Enabling again emits dataChanged once, so controls that stood still while disabled show the
    // current record.
    emit editingStateChanged();
    emit dataChanged();
}

bool TDataSource::isActive() const
{
    return m_enabled && m_dataSet && m_dataSet->Active();
}

void TDataSource::dataSetChanged(TClientDataSet &)
{
    if (m_enabled)
        emit dataChanged();
}

void TDataSource::recordChanged(TClientDataSet &ds, int viewPos, int)
{
    // Only a change to the current record's row matters to single-record controls; a change to any
    // other row is ignored, and the field index is not looked at.
    if (m_enabled && viewPos == ds.CurrentViewPos())
        emit dataChanged();
}

void TDataSource::structureChanged(TClientDataSet &)
{
    if (m_enabled)
        emit dataChanged();
}

// Controls show the current record again once, not once for the fields and once for the rows.
void TDataSource::dataSetReopened(TClientDataSet &)
{
    if (m_enabled)
        emit dataChanged();
}

void TDataSource::scrolled(TClientDataSet &, int)
{
    if (m_enabled)
        emit dataChanged();
}

void TDataSource::stateChanged(TClientDataSet &)
{
    // A state change (Browse, Edit, Insert) can change both writability and the shown value, so
    // both signals are emitted.
    if (m_enabled) {
        emit editingStateChanged();
        emit dataChanged();
    }
}

void TDataSource::dataSetDestroyed(TClientDataSet &)
{
    // The pointer is cleared so that isActive and the destructor no longer touch the dataset; this
    // is emitted even while disabled.
    m_dataSet = nullptr;
    emit editingStateChanged();
    emit dataChanged();
}

namespace {
// Sets a flag for the length of a scope and puts back its earlier value on leaving, also when an
// exception leaves it; restoring the old value rather than false keeps nested scopes correct.
struct TWritingScope {
    explicit TWritingScope(bool &flag) : m_flag(flag), m_old(flag) { m_flag = true; }
    ~TWritingScope() { m_flag = m_old; }
    bool &m_flag;
    bool m_old;
};
} // namespace

TFieldDataLink::TFieldDataLink(QObject *control) : QObject(control) {}

void TFieldDataLink::setDataSource(TDataSource *source)
{
    // The order matters: connect first, then let the control reread writability, then show the
    // value. The pending mark is dropped because a value typed for the old source does not belong
    // to the new one.
    m_source = source;
    connectSource();
    m_pending = false;
    if (onEditingChange)
        onEditingChange();
    refresh();
}

void TFieldDataLink::connectSource()
{
    // The old connections go first so that a link moved to another source does not listen to both.
    disconnect(m_dataConn);
    disconnect(m_stateConn);
    if (!m_source)
        return;
    m_dataConn = connect(m_source, &TDataSource::dataChanged, this, [this] {
        // The echo of our own write must not rewrite the text under the user's cursor.
        if (m_writing)
            return;
        m_pending = false;
        refresh();
    });
    m_stateConn = connect(m_source, &TDataSource::editingStateChanged, this, [this] {
        if (onEditingChange)
            onEditingChange();
    });
}

void TFieldDataLink::setFieldName(const QString &name)
{
    m_fieldName = name;
    if (onEditingChange)
        onEditingChange();
    refresh();
}

void TFieldDataLink::setReadOnly(bool on)
{
    m_readOnly = on;
    if (onEditingChange)
        onEditingChange();
}

TField *TFieldDataLink::field() const
{
    // Looked up by name on each call, so a reopened dataset with other fields is found without any
    // cached pointer.
    if (!m_source || !m_source->isActive() || m_fieldName.isEmpty())
        return nullptr;
    return m_source->dataSet()->FindField(m_fieldName);
}

bool TFieldDataLink::canModify() const
{
    const TField *f = field();
    return f && !m_readOnly && !f->ReadOnly();
}

bool TFieldDataLink::edit()
{
    if (!canModify())
        return false;
    TClientDataSet *ds = m_source->dataSet();
    // Only Browse is moved to Edit; a dataset already in Edit or Insert is left as it is, and the
    // result says whether it is now editable.
    if (ds->State() == TDataSetState::Browse)
        ds->Edit();
    return ds->State() == TDataSetState::Edit || ds->State() == TDataSetState::Insert;
}

bool TFieldDataLink::writeText(const QString &text, bool report)
{
    // The scope also covers edit(), so the dataChanged raised by the state change in ds->Edit()
    // does not redisplay the field under the user's cursor; editingStateChanged still reaches
    // onEditingChange.
    const TWritingScope writing(m_writing);
    if (!edit())
        return false;
    try {
        // field() is not null here, because edit() has just checked canModify().
        field()->SetAsString(text);
        m_pending = false;
        return true;
    } catch (...) {
        // The text stays pending; with report true the same exception goes on to the caller after
        // the mark is set.
        m_pending = true;
        if (report)
            throw;
        return false;
    }
}

bool TFieldDataLink::writeValue(const QVariant &value)
{
    const TWritingScope writing(m_writing);
    if (!edit())
        return false;
    // Unlike writeText, nothing is caught here: an exception from SetAsVariant reaches the caller
    // and leaves m_pending as it was.
    field()->SetAsVariant(value);
    m_pending = false;
    return true;
}

void TFieldDataLink::refresh()
{
    if (onDataChange)
        onDataChange();
}
