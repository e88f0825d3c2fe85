/*
 * Converts text and values into dataset fields according to each field's data type, copies values
 * and structure between client datasets, and classifies field types. SetFieldFromText is the
 * central conversion: it lifts a read-only flag for the write, puts the dataset into edit and
 * picks an integer, boolean, date, time, numeric or string write by type. The "Silently" setters
 * detach the field's OnChange for one write through a scope guard. Value copying funnels through
 * CopyFieldValue, and DefineDataSetFields rebuilds a target's field definitions from a source
 * dataset, a name list or explicit definitions.
 */
#include "foundation/fieldfunctions.h"

#include "foundation/datefunctions.h"
#include "foundation/inifunctions.h"
#include "foundation/numberfunctions.h"
#include "foundation/stringfunctions.h"

#include <QUrl>

namespace {

// Clears a field's read-only flag for one programmatic write and puts it back afterwards,
// so a column the metadata made read-only stays read-only for the user.
class TReadOnlyLift {
public:
    // Records the flag before clearing it; the destructor restores it on every exit, including
    // when the write throws.
    explicit TReadOnlyLift(TField &field) : m_field(field), m_wasReadOnly(field.ReadOnly())
    {
        if (m_wasReadOnly)
            m_field.SetReadOnly(false);
    }
    ~TReadOnlyLift()
    {
        if (m_wasReadOnly)
            m_field.SetReadOnly(true);
    }
    TReadOnlyLift(const TReadOnlyLift &) = delete;
    TReadOnlyLift &operator=(const TReadOnlyLift &) = delete;

private:
    TField &m_field;
    bool m_wasReadOnly;
};

// Detaches a field's OnChange for one write.
class TOnChangeDetach {
public:
    // The handler is moved into the guard and the field's slot reset, so the write triggers no
    // handler; the destructor moves it back even when the write throws.
    explicit TOnChangeDetach(TField &field) : m_field(field), m_saved(std::move(field.OnChange))
    {
        m_field.OnChange = {};
    }
    ~TOnChangeDetach() { m_field.OnChange = std::move(m_saved); }
    TOnChangeDetach(const TOnChangeDetach &) = delete;
    TOnChangeDetach &operator=(const TOnChangeDetach &) = delete;

private:
    TField &m_field;
    TFieldNotifyEvent m_saved;
};

bool isDateTimeType(TFieldType t)
{
    return t == TFieldType::Date || t == TFieldType::Time || t == TFieldType::DateTime;
}

// Any text containing '-' is refused, so "2022-08-23" fails while "15:30:05" passes and yields a
// value on day 0.
bool isTimeText(const QString &text, double &value)
{
    return !text.contains(QLatin1Char('-')) && TryParseDateTimeText(text, value);
}

// A text TextToFloat rejects either fails or, with zeroForBadNumbers, writes a zero currency for
// every numeric type.
bool setNumericFromText(TField &field, const QString &text, bool zeroForBadNumbers)
{
    const std::optional<double> number = TextToFloat(text);
    if (!number) {
        if (!zeroForBadNumbers)
            return false;
        field.SetAsCurrency(TCurrency{});
        return true;
    }
    switch (field.DataType()) {
    case TFieldType::Currency: {
        const std::optional<TCurrency> money = TextToCurrency(text);
        // TextToFloat accepted the text, but the currency conversion can still fail, and then
        // nothing is written.
        if (!money)
            return false; // a float beyond the currency range
        field.SetAsCurrency(*money);
        return true;
    }
    case TFieldType::BCD:
    case TFieldType::FMTBcd:
        // The exact decimal parse keeps digits a double would round; when it fails on a text
        // TextToFloat accepted, such as "1e3", the float is stored instead.
        if (const std::optional<TDecimal> exact = TDecimal::fromString(text.trimmed())) {
            field.SetAsDecimal(*exact);
            return true;
        }
        field.SetAsFloat(*number); // exponent forms
        return true;
    default:
        field.SetAsFloat(*number);
        return true;
    }
}

} // namespace

bool IsInt32FieldType(TFieldType type)
{
    return type == TFieldType::Smallint || type == TFieldType::Integer || type == TFieldType::Shortint;
}

bool IsIntegerFieldType(TFieldType type)
{
    return IsInt32FieldType(type) || type == TFieldType::Largeint;
}

bool IsNumericFieldType(TFieldType type)
{
    switch (type) {
    case TFieldType::Float:
    case TFieldType::Currency:
    case TFieldType::BCD:
    case TFieldType::FMTBcd:
    case TFieldType::Extended:
    case TFieldType::Single:
        return true;
    default:
        return false;
    }
}

bool IsInt32Field(const TField &field)
{
    return IsInt32FieldType(field.DataType());
}

bool IsIntegerField(const TField &field)
{
    return IsIntegerFieldType(field.DataType());
}

bool IsNumericField(const TField &field)
{
    return IsNumericFieldType(field.DataType());
}

// A false boolean counts as no value; every other type is judged only by whether its text form is
// non-empty.
bool FieldHasValue(const TField &field)
{
    if (field.DataType() == TFieldType::Boolean)
        return field.AsBoolean();
    return !field.AsString().isEmpty();
}

// Unsigned and short kinds map to Integer, 64-bit kinds to Largeint, and every other kind,
// floating types included, to String.
TFieldType RttiKindToFieldType(QMetaType type)
{
    switch (type.id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
        return TFieldType::Integer;
    case QMetaType::Bool:
        return TFieldType::Boolean;
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return TFieldType::Largeint;
    default:
        return TFieldType::String;
    }
}

// Removes parentheses and turns commas into underscores: "Sum(a,b)" becomes "Suma_b".
QString MakeIdentifier(const QString &text)
{
    QString result = text;
    result.remove(QLatin1Char('('));
    result.remove(QLatin1Char(')'));
    result.replace(QLatin1Char(','), QLatin1Char('_'));
    return result;
}

QString URLEncode(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

void EditIfBrowsing(TClientDataSet &ds)
{
    if (ds.State() == TDataSetState::Browse)
        ds.Edit();
}

bool PostIfEditing(TClientDataSet &ds)
{
    if (ds.State() != TDataSetState::Edit && ds.State() != TDataSetState::Insert)
        return false;
    ds.Post();
    return true;
}

// Empty text clears the field to null for every type before any type check. Integer text that
// fails to parse writes 0 whatever zeroForBadNumbers says; that flag only affects the numeric
// types. On a refused date or time the function returns false with the field unchanged, but the
// dataset has already been put into edit.
bool SetFieldFromText(TField *field, const QString &text, bool zeroForBadNumbers)
{
    if (!field)
        return false;
    // Declared before any write so the read-only flag comes back on every return path.
    TReadOnlyLift writable(*field);
    EditIfBrowsing(field->DataSet());
    if (text.isEmpty()) {
        field->Clear();
        return true;
    }
    const TFieldType type = field->DataType();
    if (IsInt32FieldType(type)) {
        field->SetAsInteger(TextToInt32(text).value_or(0));
        return true;
    }
    if (type == TFieldType::Largeint) {
        field->SetAsLargeInt(TextToInt64(text).value_or(0));
        return true;
    }
    if (type == TFieldType::Boolean) {
        field->SetAsBoolean(TextToBool(text));
        return true;
    }
    if (type == TFieldType::Date || type == TFieldType::DateTime) {
        // Stored as the date-time read from the text, so compact stamps ("20220823") work too.
        TDateTime value = 0;
        if (!TryTextToDateTime(text, value))
            return false;
        // A Date field drops the time: "2022-08-23 15:30" is stored as 2022-08-23 00:00.
        field->SetAsDateTime(type == TFieldType::Date ? BeginOfDay(value) : value);
        return true;
    }
    if (type == TFieldType::Time) {
        TDateTime value = 0;
        if (!isTimeText(text, value))
            return false;
        field->SetAsDateTime(value);
        return true;
    }
    if (IsNumericFieldType(type))
        return setNumericFromText(*field, text, zeroForBadNumbers);
    field->SetAsString(text);
    return true;
}

// Posts even when the conversion failed, so earlier edits to the record are posted regardless of
// the result.
bool SetFieldFromTextAndPost(TField *field, const QString &text)
{
    if (!field)
        return false;
    EditIfBrowsing(field->DataSet());
    const bool set = SetFieldFromText(field, text, false);
    PostIfEditing(field->DataSet());
    return set;
}

// Unlike the setters here, this does not call EditIfBrowsing, so the caller must have the dataset
// in edit. Text that does not parse, or a field that is neither integer nor numeric, returns false
// and leaves the field as it was. Float-like types are summed as currencies, through AsCurrency.
bool AddToField(TField &field, const QString &text)
{
    const TFieldType type = field.DataType();
    if (type == TFieldType::Largeint) {
        const std::optional<int64_t> n = TextToInt64(text);
        if (!n)
            return false;
        field.SetAsLargeInt(field.AsLargeInt() + *n);
        return true;
    }
    if (IsInt32FieldType(type)) {
        const std::optional<int32_t> n = TextToInt32(text);
        if (!n)
            return false;
        field.SetAsInteger(field.AsInteger() + *n);
        return true;
    }
    if (IsNumericFieldType(type)) {
        const std::optional<TCurrency> n = TextToCurrency(text);
        if (!n)
            return false;
        field.SetAsCurrency(TCurrency::fromRaw(field.AsCurrency().raw + n->raw));
        return true;
    }
    return false;
}

QString AppendFieldText(TField &field, const QString &delimiter, const QString &text)
{
    QString value = field.AsString();
    AppendWithDelimiter(value, delimiter, text);
    field.SetAsString(value);
    return value;
}

// Only a null field is written: false for booleans, 0 for integers and a zero currency for
// numerics. Strings and dates stay null, although the dataset is still put into edit.
void TouchNullField(TField &field)
{
    if (!field.IsNull())
        return;
    EditIfBrowsing(field.DataSet());
    const TFieldType type = field.DataType();
    if (type == TFieldType::Boolean)
        field.SetAsBoolean(false);
    else if (type == TFieldType::Largeint)
        field.SetAsLargeInt(0);
    else if (IsInt32FieldType(type))
        field.SetAsInteger(0);
    else if (IsNumericFieldType(type))
        field.SetAsCurrency(TCurrency{});
}

// Zero is stored as null, so a reader must treat null as 0.
void SetIntFieldOrNull(TField &field, int32_t n)
{
    if (n == 0)
        field.Clear();
    else
        field.SetAsInteger(n);
}

void SetCurrencyFieldOrNull(TField &field, TCurrency amount)
{
    if (amount.raw == 0)
        field.Clear();
    else
        field.SetAsCurrency(amount);
}

// Applies to Date, DateTime and WideString fields that are not null yet whose text is empty,
// turning them into true nulls.
void NullEmptyDateField(TField &field)
{
    const TFieldType type = field.DataType();
    if ((type == TFieldType::Date || type == TFieldType::DateTime || type == TFieldType::WideString) &&
        !field.IsNull() && field.AsString().isEmpty())
        field.Clear();
}

// An invalid QVariant clears the field rather than writing it.
void SetFieldVariantSilently(TField &field, const QVariant &value)
{
    TOnChangeDetach quiet(field);
    if (value.isValid())
        field.SetAsVariant(value);
    else
        field.Clear();
}

void SetFieldTextSilently(TField &field, const QString &text)
{
    TOnChangeDetach quiet(field);
    field.SetAsString(text);
}

// Of the silent setters, only this one puts the dataset into edit; the others expect the caller to
// have done it.
void SetFieldCurrencySilently(TField &field, TCurrency amount)
{
    EditIfBrowsing(field.DataSet());
    TOnChangeDetach quiet(field);
    field.SetAsCurrency(amount);
}

void SetFieldDateTimeSilently(TField &field, double dateTime)
{
    TOnChangeDetach quiet(field);
    field.SetAsDateTime(dateTime);
}

void SetFieldNullSilently(TField &field)
{
    TOnChangeDetach quiet(field);
    field.Clear();
}

// Two nulls are equal and a single null differs. The type is taken from a alone. Date-times are
// compared through their text to the whole second, so values differing only in milliseconds count
// as equal. Numerics are compared as currencies.
bool SameFieldValue(const TField &a, const TField &b)
{
    if (a.IsNull() && b.IsNull())
        return true;
    if (a.IsNull() || b.IsNull())
        return false;
    const TFieldType type = a.DataType();
    try {
        if (IsIntegerFieldType(type))
            return a.AsLargeInt() == b.AsLargeInt();
        if (type == TFieldType::Boolean)
            return a.AsBoolean() == b.AsBoolean();
        if (isDateTimeType(type))
            return DateTimeToText(a.AsDateTime()) == DateTimeToText(b.AsDateTime());
        if (IsNumericFieldType(type))
            return a.AsCurrency() == b.AsCurrency();
    } catch (const EDatabaseError &) {
        return false; // b holds something that is not a value of a's type: they differ
    }
    return a.AsString() == b.AsString();
}

// Returns true only when a value was written. A missing field, a read-only target or an equal
// value leaves the target untouched. An empty targetFieldName means the same name as the source.
bool CopyFieldValue(const TClientDataSet &source, TClientDataSet &target, const QString &fieldName,
                    const QString &targetFieldName)
{
    const TField *from = source.FindField(fieldName);
    if (!from)
        return false;
    TField *to = target.FindField(targetFieldName.isEmpty() ? fieldName : targetFieldName);
    if (!to || to->ReadOnly() || SameFieldValue(*from, *to))
        return false;
    EditIfBrowsing(target);
    to->SetAsVariant(from->AsVariant());
    return true;
}

// Target names pair with source names by position; an empty targetFieldList reuses the source
// names.
void CopyFieldList(const TClientDataSet &source, TClientDataSet &target, const QString &fieldList,
                   const QString &targetFieldList)
{
    EditIfBrowsing(target);
    QString names = fieldList;
    QString targetNames = targetFieldList.isEmpty() ? fieldList : targetFieldList;
    QString name;
    QString targetName;
    while (GetNextToken(names, QStringLiteral(","), name)) {
        CutFirstToken(targetNames, QStringLiteral(","), targetName);
        CopyFieldValue(source, target, name, targetName);
    }
}

// Posts at the end, whereas CopyRecordFieldsExcept leaves the target record in edit.
void CopyRecordFields(const TClientDataSet &source, TClientDataSet &target)
{
    EditIfBrowsing(target);
    for (int i = 0; i < source.FieldCount(); ++i)
        CopyFieldValue(source, target, source.Fields(i).FieldName());
    PostIfEditing(target);
}

void CopyRecordFieldsExcept(const TClientDataSet &source, TClientDataSet &target, const QString &exceptList)
{
    EditIfBrowsing(target);
    for (int i = 0; i < source.FieldCount(); ++i) {
        const QString &name = source.Fields(i).FieldName();
        if (!IsInDelimitedList(exceptList, name, QStringLiteral(",")))
            CopyFieldValue(source, target, name);
    }
}

void AddFieldDefFromField(TFieldDef &def, const TField &field, const QString &name)
{
    def.Name = name.isEmpty() ? field.FieldName() : name;
    def.DataType = field.DataType();
    def.Size = field.Size();
    def.Precision = field.Precision();
}

void AddFieldDefFromFieldDef(TFieldDef &def, const TFieldDef &other)
{
    def.Name = other.Name;
    def.DataType = other.DataType;
    def.Size = other.Size;
    def.Precision = other.Precision;
}

// Entries of names may read "name=newName" to rename the copied field; without '=' the source name
// is kept. Source fields come first and the explicit definitions follow them.
void DefineDataSetFields(const TClientDataSet *source, TClientDataSet &target, const QStringList *names,
                         const std::vector<TFieldDef> *defs)
{
    // Read the source first: the target may be the source itself.
    std::vector<TFieldDef> wanted;
    if (source) {
        if (names) {
            for (const QString &item : *names) {
                const qsizetype eq = item.indexOf(QLatin1Char('='));
                const QString name = eq < 0 ? item : item.left(eq);
                TFieldDef def;
                AddFieldDefFromField(def, source->FieldByName(name), eq < 0 ? QString() : item.mid(eq + 1));
                wanted.push_back(def);
            }
        } else {
            for (int i = 0; i < source->FieldCount(); ++i) {
                TFieldDef def;
                AddFieldDefFromField(def, source->Fields(i));
                wanted.push_back(def);
            }
        }
    }
    if (defs)
        for (const TFieldDef &other : *defs) {
            TFieldDef def;
            AddFieldDefFromFieldDef(def, other);
            wanted.push_back(def);
        }
    // The target is closed and unfiltered before its definitions are replaced and the dataset is
    // created anew.
    if (target.Active())
        target.Close();
    target.SetFiltered(false);
    target.FieldDefs().Clear();
    for (const TFieldDef &def : wanted)
        target.FieldDefs().Add(def);
    target.CreateDataSet();
}

void CopyDataSetStructure(TClientDataSet &target, const TClientDataSet &source)
{
    DefineDataSetFields(&source, target, nullptr, nullptr);
}

void CopyDataSetStructureList(const TClientDataSet &source, TClientDataSet &target, const QStringList &names)
{
    DefineDataSetFields(&source, target, &names, nullptr);
}

void CreateDataSetFromDefs(TClientDataSet &target, const std::vector<TFieldDef> &defs)
{
    DefineDataSetFields(nullptr, target, nullptr, &defs);
}

// Module fields that the dataset does not contain are skipped.
void SetDisplayLabelsFromModule(TClientDataSet &ds, int moduleNo, int tableNo, const TModuleLookup &lookup)
{
    for (const TModuleFieldRef &f : lookup.ModuleFields(moduleNo, tableNo))
        if (TField *field = ds.FindField(f.FieldName))
            field->SetDisplayLabel(f.FieldCaption);
}
