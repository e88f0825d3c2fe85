/*
 * Gives one column of a TClientDataSet a typed face. A TField holds only the dataset pointer and
 * its column index, so every property read or set goes through def() into the dataset's storage,
 * and every value read goes to the cell of the dataset's current row through TCellValue. A write
 * runs beginWrite (state and read-only checks, then the dataset's backup), then the TCellValue
 * setter on the column, then endWrite, which tells the dataset and fires OnChange.
 */
#include "platform/dataset/field.h"

#include "platform/dataset/cellvalue.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/displayformat.h"
#include "platform/errors.h"

#include <cmath>

void RegisterDataSetMetaTypes()
{
    // A function-local static is initialised once, and thread-safely, so repeated calls register
    // each converter only on the first call.
    static const bool done = [] {
        QMetaType::registerConverter<TCurrency, double>(&TCurrency::toDouble);
        QMetaType::registerConverter<TCurrency, QString>(&TCurrency::toString);
        // llround rounds half away from zero, so a currency of 2.5 gives 3 and -2.5 gives -3; the
        // TDecimal converter below rounds the same way through rescaled(0).
        QMetaType::registerConverter<TCurrency, qlonglong>([](const TCurrency &c) { return qlonglong(std::llround(c.toDouble())); });
        QMetaType::registerConverter<TDecimal, double>(&TDecimal::toDouble);
        QMetaType::registerConverter<TDecimal, QString>(&TDecimal::toString);
        QMetaType::registerConverter<TDecimal, qlonglong>([](const TDecimal &d) { return qlonglong(d.rescaled(0).unscaled); });
        return true;
    }();
    (void)done;
}

TField::TField(TClientDataSet &dataSet, int index) : m_dataSet(&dataSet), m_index(index) {}

const TFieldDef &TField::def() const
{
    // The definition is looked up by index on each call, so m_index must stay within the dataset's
    // defs for as long as the field is used.
    return m_dataSet->m_storage.defs[m_index];
}

TFieldDef &TField::def()
{
    return m_dataSet->m_storage.defs[m_index];
}

const QString &TField::FieldName() const { return def().Name; }
TFieldType TField::DataType() const { return def().DataType; }
TStorageClass TField::Storage() const { return def().storage(); }
int TField::Size() const { return def().Size; }
int TField::Precision() const { return def().Precision; }

bool TField::IsBlob() const
{
    const TFieldType t = DataType();
    return t == TFieldType::Blob || t == TFieldType::Memo || t == TFieldType::WideMemo;
}

QString TField::DisplayLabel() const
{
    return def().DisplayLabel.isEmpty() ? def().Name : def().DisplayLabel;
}

void TField::SetDisplayLabel(const QString &label)
{
    def().DisplayLabel = label;
    // Label and visibility changes notify the dataset's structure listeners; the ReadOnly and
    // Required setters below do not.
    m_dataSet->notifyStructure();
}

bool TField::ReadOnly() const { return def().ReadOnly; }
void TField::SetReadOnly(bool on) { def().ReadOnly = on; }
bool TField::Required() const { return def().Required; }
void TField::SetRequired(bool on) { def().Required = on; }
bool TField::Visible() const { return !def().Hidden; }

void TField::SetVisible(bool on)
{
    def().Hidden = !on;
    m_dataSet->notifyStructure();
}

bool TField::CanModify() const
{
    // The same test that beginWrite enforces, asked without throwing.
    const TDataSetState s = m_dataSet->State();
    return (s == TDataSetState::Edit || s == TDataSetState::Insert) && !ReadOnly();
}

// ---- reads ------------------------------------------------------------------

#define TESMORA_FIELD_CELL(expr)                                                                   \
    const uint32_t row = m_dataSet->CurrentRow();                                                  \
    if (row == UINT32_MAX)                                                                         \
        return {};                                                                                 \
    const TColumn &col = m_dataSet->m_storage.columns[size_t(m_index)];                            \
    return expr

// CurrentRow gives UINT32_MAX when there is no current record. The field then reads as null, and
// each macro-based reader returns its type's default value, such as an empty string, 0 or an
// invalid QVariant.
bool TField::IsNull() const
{
    const uint32_t row = m_dataSet->CurrentRow();
    return row == UINT32_MAX || m_dataSet->m_storage.columns[size_t(m_index)].isNull(row);
}

QString TField::AsString() const { TESMORA_FIELD_CELL(TCellValue::text(col, row, DataType())); }

int32_t TField::AsInteger() const
{
    // The value is read as 64 bits and narrowed only when it fits, so a stored 3000000000 throws
    // instead of wrapping.
    const int64_t v = AsLargeInt();
    if (v < INT32_MIN || v > INT32_MAX)
        throw EDatabaseError(QStringLiteral("'%1' is not a valid integer value for field '%2'").arg(v).arg(FieldName()));
    return int32_t(v);
}

int64_t TField::AsLargeInt() const { TESMORA_FIELD_CELL(TCellValue::toInt64(col, row, def())); }
bool TField::AsBoolean() const { TESMORA_FIELD_CELL(TCellValue::toBool(col, row, def())); }
TCurrency TField::AsCurrency() const { TESMORA_FIELD_CELL(TCellValue::toCurrency(col, row, def())); }
double TField::AsFloat() const { TESMORA_FIELD_CELL(TCellValue::toDouble(col, row, def())); }
// Date-time types share the Double storage class, so this is the raw day count with the time of
// day as its fraction.
double TField::AsDateTime() const { return AsFloat(); }
TDecimal TField::AsDecimal() const { TESMORA_FIELD_CELL(TCellValue::toDecimal(col, row, def())); }
QByteArray TField::AsBytes() const { TESMORA_FIELD_CELL(TCellValue::toBytes(col, row)); }
QVariant TField::AsVariant() const { TESMORA_FIELD_CELL(TCellValue::variant(col, row, DataType())); }

#undef TESMORA_FIELD_CELL

QString TField::DisplayText() const
{
    // Display text is fetched by view position, not physical row, and the formatting is left to
    // the dataset. A negative position means there is no current record and gives empty text.
    const int pos = m_dataSet->CurrentViewPos();
    if (pos < 0)
        return {};
    return m_dataSet->DisplayTextAt(pos, m_index);
}

QVariant TField::OldValue() const
{
    const uint32_t row = m_dataSet->CurrentRow();
    if (row == UINT32_MAX)
        return {};
    const TDataSetStorage &st = m_dataSet->m_storage;
    const TRowStatus s = st.rowStatus(row);
    // Inserted and pending rows have no loaded value, so they report an invalid QVariant.
    if (s == TRowStatus::Inserted || s == TRowStatus::Pending)
        return {};
    if (st.hasOriginal(row)) {
        uint32_t at = row;
        // originalCell returns the column that holds the original and sets at to the row inside
        // it, which need not equal row; the read therefore uses at.
        const TColumn &c = st.originalCell(row, size_t(m_index), at);
        return TCellValue::variant(c, at, DataType());
    }
    // Without a saved original the cell has not changed since loading, so its current value is the
    // old one.
    return TCellValue::variant(st.columns[size_t(m_index)], row, DataType());
}

// ---- writes -----------------------------------------------------------------

uint32_t TField::beginWrite()
{
    const TDataSetState s = m_dataSet->State();
    if (s != TDataSetState::Edit && s != TDataSetState::Insert)
        throw EDatabaseError(QStringLiteral("Dataset not in edit or insert mode"));
    if (ReadOnly())
        throw EDatabaseError(QStringLiteral("Field '%1' cannot be modified").arg(FieldName()));
    // The backup runs only after both checks pass and before any setter touches the column, so a
    // refused write backs up nothing.
    m_dataSet->backUpBeforeWrite(m_index);
    return m_dataSet->CurrentRow();
}

void TField::endWrite()
{
    // The dataset is told first. A handler that writes this field again re-enters beginWrite and
    // endWrite, so OnChange can fire again inside itself.
    m_dataSet->fieldWritten(m_index);
    if (OnChange) {
        // A copy: the handler may detach itself.
        const TFieldNotifyEvent handler = OnChange;
        handler(*this);
    }
}

// If beginWrite throws, the column is never touched. If the setter throws (bad text, for
// instance), endWrite is skipped, so neither fieldWritten nor OnChange runs for a failed write.
#define TESMORA_FIELD_WRITE(call)                                                                  \
    const uint32_t row = beginWrite();                                                             \
    TColumn &col = m_dataSet->m_storage.columns[size_t(m_index)];                                  \
    call;                                                                                          \
    endWrite()

void TField::SetAsString(const QString &v) { TESMORA_FIELD_WRITE(TCellValue::setText(col, row, def(), v)); }
void TField::SetAsInteger(int32_t v) { TESMORA_FIELD_WRITE(TCellValue::setInt64(col, row, def(), v)); }
void TField::SetAsLargeInt(int64_t v) { TESMORA_FIELD_WRITE(TCellValue::setInt64(col, row, def(), v)); }
void TField::SetAsBoolean(bool v) { TESMORA_FIELD_WRITE(TCellValue::setBool(col, row, def(), v)); }
void TField::SetAsCurrency(TCurrency v) { TESMORA_FIELD_WRITE(TCellValue::setCurrency(col, row, def(), v)); }
void TField::SetAsDecimal(const TDecimal &v) { TESMORA_FIELD_WRITE(TCellValue::setDecimal(col, row, def(), v)); }
void TField::SetAsBytes(const QByteArray &v) { TESMORA_FIELD_WRITE(TCellValue::setBytes(col, row, def(), v)); }
void TField::SetAsVariant(const QVariant &v) { TESMORA_FIELD_WRITE(TCellValue::setVariant(col, row, def(), v)); }
// Clearing is a write like any other: it needs Edit or Insert state and a writable field, and it
// fires OnChange.
void TField::Clear() { TESMORA_FIELD_WRITE(col.setNull(row)); }

void TField::SetAsFloat(double v)
{
    TESMORA_FIELD_WRITE(TCellValue::setDouble(col, row, def(), v));
}

// std::trunc cuts toward zero: 45000.75 stores 45000, and -1.25 (1899-12-29 06:00) stores -1,
// which is midnight of that same day because the fraction counts forward from midnight.
void TField::SetAsDateTime(double v)
{
    // A Date field keeps whole days only.
    TESMORA_FIELD_WRITE(TCellValue::setDouble(col, row, def(), DataType() == TFieldType::Date ? std::trunc(v) : v));
}

#undef TESMORA_FIELD_WRITE
