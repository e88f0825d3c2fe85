/*
 * Connects one TClientDataSet to Qt's table model by registering as its listener and turning each
 * notification into Qt model signals. It records the row and column counts and field definitions
 * it last announced to views. It compares them with the dataset's current state to choose between
 * repainting cells, inserting or removing rows, or a full reset. Reads go through the dataset's
 * view-position accessors, while setData moves the cursor, calls Edit and writes the field.
 * Switching datasets must go through setDataSet so the listener registration follows the pointer.
 */
#include "platform/dataset/datasetmodel.h"

#include "platform/dataset/clientdataset.h"
#include "platform/errors.h"

TDataSetModel::TDataSetModel(QObject *parent) : QAbstractTableModel(parent) {}

TDataSetModel::TDataSetModel(TClientDataSet *dataSet, QObject *parent) : QAbstractTableModel(parent)
{
    setDataSet(dataSet);
}

// Unregisters so the dataset does not keep calling a destroyed model; when the dataset goes first,
// dataSetDestroyed has already cleared m_dataSet.
TDataSetModel::~TDataSetModel()
{
    if (m_dataSet)
        m_dataSet->RemoveListener(this);
}

void TDataSetModel::setDataSet(TClientDataSet *dataSet)
{
    // Re-setting the same pointer would otherwise remove and re-add the listener and reset every
    // view for nothing.
    if (dataSet == m_dataSet)
        return;
    // The listener swap sits between begin and endResetModel, so views ask for no rows while the
    // pointer changes.
    beginResetModel();
    if (m_dataSet)
        m_dataSet->RemoveListener(this);
    m_dataSet = dataSet;
    if (m_dataSet)
        m_dataSet->AddListener(this);
    endResetModel();
    // The shape is taken after the reset from the new dataset; later notifications compare against
    // these counts and fields.
    ++m_resets;
    m_rows = rowCount();
    m_columns = columnCount();
    keepFields();
}

void TDataSetModel::reset()
{
    beginResetModel();
    endResetModel();
    ++m_resets;
    m_rows = rowCount();
    m_columns = columnCount();
    keepFields();
}

// The copy is left empty when there is no dataset or it is closed, which makes dataSetReopened
// reset.
void TDataSetModel::keepFields()
{
    m_fields.clear();
    if (!m_dataSet || !m_dataSet->Active())
        return;
    const TFieldDefs &defs = m_dataSet->FieldDefs();
    m_fields.reserve(size_t(defs.Count()));
    for (int i = 0; i < defs.Count(); ++i)
        m_fields.push_back(defs[i]);
}

// Only type, size, visibility, name and label are compared; a missing or closed dataset counts as
// changed. Example: 3 stored definitions against 4 now returns true at the count check.
bool TDataSetModel::fieldsChanged() const
{
    if (!m_dataSet || !m_dataSet->Active())
        return true;
    const TFieldDefs &defs = m_dataSet->FieldDefs();
    if (size_t(defs.Count()) != m_fields.size())
        return true;
    for (int i = 0; i < defs.Count(); ++i) {
        const TFieldDef &now = defs[i];
        const TFieldDef &was = m_fields[size_t(i)];
        if (now.DataType != was.DataType || now.Size != was.Size || now.Hidden != was.Hidden ||
            now.Name != was.Name || now.DisplayLabel != was.DisplayLabel)
            return true;
    }
    return false;
}

int TDataSetModel::rowCount(const QModelIndex &parent) const
{
    // Flat table: a valid parent has no children, and no open dataset means no rows.
    if (parent.isValid() || !m_dataSet || !m_dataSet->Active())
        return 0;
    return m_dataSet->ViewCount();
}

int TDataSetModel::columnCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !m_dataSet || !m_dataSet->Active())
        return 0;
    return m_dataSet->FieldCount();
}

QVariant TDataSetModel::data(const QModelIndex &index, int role) const
{
    // The bounds check also covers a null m_dataSet, since rowCount is then 0.
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return m_dataSet->DisplayTextAt(index.row(), index.column());
    case Qt::EditRole:
        return m_dataSet->TextAt(index.row(), index.column());
    case Qt::UserRole:
        return m_dataSet->ValueAt(index.row(), index.column());
    // Date, DateTime and Time fields use numeric storage classes but keep the default alignment;
    // other numeric fields align right.
    case Qt::TextAlignmentRole: {
        switch (m_dataSet->Fields(index.column()).Storage()) {
        case TStorageClass::Int32:
        case TStorageClass::Int64:
        case TStorageClass::Double:
        case TStorageClass::Currency:
        case TStorageClass::Decimal:
            if (m_dataSet->Fields(index.column()).DataType() != TFieldType::Date &&
                m_dataSet->Fields(index.column()).DataType() != TFieldType::DateTime &&
                m_dataSet->Fields(index.column()).DataType() != TFieldType::Time)
                return QVariant(int(Qt::AlignRight | Qt::AlignVCenter));
            return {};
        default:
            return {};
        }
    }
    default:
        return {};
    }
}

QVariant TDataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    // Row headers number from 1 and need no dataset.
    if (orientation == Qt::Vertical)
        return section + 1;
    if (section < 0 || section >= columnCount())
        return {};
    return m_dataSet->Fields(section).DisplayLabel();
}

Qt::ItemFlags TDataSetModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // Requires setEditable(true) and a writable field; the column check also rules out a null
    // dataset.
    if (m_editable && index.isValid() && index.column() < columnCount() &&
        !m_dataSet->Fields(index.column()).ReadOnly())
        f |= Qt::ItemIsEditable;
    return f;
}

bool TDataSetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!m_editable || role != Qt::EditRole || !index.isValid() || index.row() >= rowCount() ||
        index.column() >= columnCount())
        return false;
    TClientDataSet &ds = *m_dataSet;
    // View positions are 0-based and record numbers 1-based, so view row 4 is SetRecNo(5). The
    // move is skipped for the current row so its pending edit stays open.
    if (ds.CurrentViewPos() != index.row())
        ds.SetRecNo(index.row() + 1);
    // SetRecNo may post a pending edit, which can move rows: edit what is current now.
    ds.Edit();
    TField &f = ds.Fields(index.column());
    // Text goes through SetAsString so the field parses what was typed; other values go through
    // SetAsVariant.
    if (value.typeId() == QMetaType::QString)
        f.SetAsString(value.toString());
    else
        f.SetAsVariant(value);
    return true;
}

void TDataSetModel::dataSetChanged(TClientDataSet &)
{
    // Same shape (a post, a cancel of an edit, a re-sort): repaint every cell
    // and keep the view's current cell and scroll position. Otherwise reset.
    if (rowCount() == m_rows && columnCount() == m_columns) {
        if (m_rows > 0 && m_columns > 0)
            emit dataChanged(index(0, 0), index(m_rows - 1, m_columns - 1));
    } else {
        reset();
    }
    // Either way the cursor's row is re-announced, since a post or re-sort can move it.
    if (m_dataSet)
        emit currentRowChanged(m_dataSet->CurrentViewPos());
}

void TDataSetModel::recordChanged(TClientDataSet &, int viewPos, int field)
{
    // Positions outside the current rows are ignored.
    if (viewPos < 0 || viewPos >= rowCount())
        return;
    // Field -1 repaints the whole row: with 5 columns, cells 0 to 4.
    const int first = field < 0 ? 0 : field;
    const int last = field < 0 ? columnCount() - 1 : field;
    emit dataChanged(index(viewPos, first), index(viewPos, last));
}

void TDataSetModel::structureChanged(TClientDataSet &)
{
    reset();
}

void TDataSetModel::dataSetReopened(TClientDataSet &ds)
{
    // An empty snapshot, meaning the model last saw the dataset closed, or different fields cannot
    // keep the column layout, so the model resets.
    if (m_fields.empty() || fieldsChanged()) {
        reset();
    } else {
        // The same columns: the rows beyond the old count came, or those beyond the new one
        // went; every row left may hold other values.
        const int rows = rowCount();
        // Example: 10 rows announced and 14 now inserts rows 10 to 13. m_rows is updated so the
        // repaint below covers the new count.
        if (rows > m_rows) {
            beginInsertRows({}, m_rows, rows - 1);
            m_rows = rows;
            endInsertRows();
        } else if (rows < m_rows) {
            beginRemoveRows({}, rows, m_rows - 1);
            m_rows = rows;
            endRemoveRows();
        }
        // m_columns still holds because the fields are unchanged.
        if (m_rows > 0 && m_columns > 0)
            emit dataChanged(index(0, 0), index(m_rows - 1, m_columns - 1));
    }
    emit currentRowChanged(ds.CurrentViewPos());
}

void TDataSetModel::scrolled(TClientDataSet &, int viewPos)
{
    emit currentRowChanged(viewPos);
}

void TDataSetModel::stateChanged(TClientDataSet &) {}

void TDataSetModel::dataSetDestroyed(TClientDataSet &)
{
    // The model does not call RemoveListener here because the dataset is going away; the counts
    // are zeroed directly because there is no dataset to ask.
    beginResetModel();
    m_dataSet = nullptr;
    endResetModel();
    ++m_resets;
    m_rows = m_columns = 0;
    m_fields.clear();
}
