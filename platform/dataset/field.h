#pragma once
// One field (column) of an open dataset, read and written through the
// dataset's current record. Conversions between the field's type and the
// As... accessors follow the platform's rules: Boolean text is "True"/"False",
// dates are "YYYY-MM-DD", times "HH:NN:SS", date-times "YYYY-MM-DD HH:NN:SS"
// (the time left out at midnight), numbers use "." as decimal separator,
// Currency and decimals convert exactly, and a null reads as 0, false or "".
//
// AsVariant gives: Null for null; int (Int32 types), qlonglong (Largeint,
// LongWord), bool, double (Float/Single/Extended), TCurrency (Currency),
// TDecimal (BCD/FMTBcd), QDate (Date), QTime (Time), QDateTime with Qt::UTC
// meaning "wall clock, no time zone" (DateTime), QString (text types) and
// QByteArray (Blob). TCurrency and TDecimal convert through QVariant::toDouble,
// toString and toLongLong (converters registered by RegisterDataSetMetaTypes).
#include "platform/dataset/fieldtype.h"

#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <functional>

class TClientDataSet;
struct TFieldDef;
class TField;

using TFieldNotifyEvent = std::function<void(TField &)>;

class TField {
public:
    TField(TClientDataSet &dataSet, int index);
    TField(const TField &) = delete;
    TField &operator=(const TField &) = delete;

    TClientDataSet &DataSet() const { return *m_dataSet; }
    int Index() const { return m_index; } // position among the dataset's fields
    const QString &FieldName() const;
    TFieldType DataType() const;
    TStorageClass Storage() const;
    int Size() const;
    int Precision() const;
    bool IsBlob() const; // Blob, Memo, WideMemo

    QString DisplayLabel() const; // the name when no label was set
    void SetDisplayLabel(const QString &label);
    bool ReadOnly() const;
    void SetReadOnly(bool on);
    bool Required() const;
    void SetRequired(bool on);
    bool Visible() const;
    void SetVisible(bool on);
    const QString &DisplayFormat() const { return m_displayFormat; }
    void SetDisplayFormat(const QString &format) { m_displayFormat = format; }
    const QString &EditFormat() const { return m_editFormat; }
    void SetEditFormat(const QString &format) { m_editFormat = format; }
    int DisplayWidth() const { return m_displayWidth; }
    void SetDisplayWidth(int w) { m_displayWidth = w; }
    intptr_t Tag() const { return m_tag; }
    void SetTag(intptr_t tag) { m_tag = tag; }
    // Whether a value can be written now: the dataset is in Edit/Insert and the field is not read-only.
    bool CanModify() const;

    // Reads of the current record.
    bool IsNull() const;
    QString AsString() const;
    int32_t AsInteger() const;  // throws EDatabaseError when the value is not a 32-bit integer
    int64_t AsLargeInt() const; // throws EDatabaseError when the value is not a 64-bit integer
    bool AsBoolean() const;
    TCurrency AsCurrency() const;
    double AsFloat() const;
    double AsDateTime() const; // days since 1899-12-30
    TDecimal AsDecimal() const;
    QByteArray AsBytes() const; // Blob bytes; UTF-8 of text
    QVariant AsVariant() const;
    QVariant Value() const { return AsVariant(); }
    // AsString, or the value through DisplayFormat when one is set (numbers:
    // "0.00", "#,##0.##", literal text such as "******"; dates: "YYYY-MM-DD hh:nn").
    QString DisplayText() const;
    // The value as loaded (before this session's edits), for change-log readers.
    QVariant OldValue() const;
    QVariant NewValue() const { return AsVariant(); }

    // Writes to the current record: the dataset must be in Edit or Insert state
    // (EDatabaseError otherwise) and the field not read-only. Bad text for the
    // type raises EDatabaseError and leaves the value. Empty text sets Null on
    // every type except WideString, Memo and WideMemo (which keep "").
    void SetAsString(const QString &v);
    void SetAsInteger(int32_t v);
    void SetAsLargeInt(int64_t v);
    void SetAsBoolean(bool v);
    void SetAsCurrency(TCurrency v);
    void SetAsFloat(double v);
    void SetAsDateTime(double v);
    void SetAsDecimal(const TDecimal &v);
    void SetAsBytes(const QByteArray &v);
    void SetAsVariant(const QVariant &v); // Null clears
    void SetValue(const QVariant &v) { SetAsVariant(v); }
    void Clear(); // sets Null

    // Called after every write of the field's value; assign {} to detach.
    TFieldNotifyEvent OnChange;

private:
    friend class TClientDataSet;
    const TFieldDef &def() const;
    TFieldDef &def();
    // Checks state and read-only, returns the physical row to write.
    uint32_t beginWrite();
    void endWrite();

    TClientDataSet *m_dataSet;
    int m_index;
    QString m_displayFormat;
    QString m_editFormat;
    int m_displayWidth = 0;
    intptr_t m_tag = 0;
};

Q_DECLARE_METATYPE(TCurrency)
Q_DECLARE_METATYPE(TDecimal)

// Registers the converters of TCurrency and TDecimal (to double, QString,
// qlonglong and back from QString); idempotent, called by the dataset on use.
void RegisterDataSetMetaTypes();
