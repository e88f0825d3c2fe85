// Locate, Lookup and row copying of TClientDataSet. A key value is converted
// once to the field's storage, then compared with typed cells; a value that
// cannot be the field's type (the text "abc" for an integer field) matches no
// record rather than raising.
#include "platform/dataset/clientdataset.h"

#include "platform/dataset/cellvalue.h"
#include "platform/errors.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

namespace {

// True when every byte is below 0x80, so an empty view counts as ASCII; matches uses this to
// choose the byte-wise case fold over the slower QString comparison.
bool isAscii(std::string_view s)
{
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

// Lengths must be equal first, so "ab" never equals "abc" here; only A–Z are lowered, by adding 32
// ('A' 65 becomes 'a' 97), and every other byte must match exactly.
bool asciiEqualFold(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z')
            x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z')
            y = static_cast<unsigned char>(y + 32);
        if (x != y)
            return false;
    }
    return true;
}

// One key field's value, converted once by makeMatch and then tested against each row; only the
// member that fits the column's storage (i, d, dec or text) is filled, and the others keep their
// defaults.
struct TKeyMatch {
    const TColumn *col = nullptr;
    bool nullKey = false;    // matches null cells (and, for text, empty ones)
    bool impossible = false; // the value cannot be of the field's type
    bool caseInsensitive = false;
    bool partial = false;
    // Shared by Int32, Int64, Currency and Bool keys; a Bool key is held as 0 or 1 so the cell's
    // bool compares as the same number.
    int64_t i = 0;
    double d = 0;
    TDecimal dec;
    std::string text;
    bool textAscii = true;

    // The checks run in a fixed order (impossible, then nullKey, then a null cell), so the typed
    // reads below never see a null row.
    bool matches(uint32_t row) const
    {
        if (impossible)
            return false;
        const bool isNull = col->isNull(row);
        const TStorageClass sc = col->storage();
        const bool isText = sc == TStorageClass::Text || sc == TStorageClass::Bytes;
        // A null key also finds text cells that hold an empty string, not just null ones.
        if (nullKey)
            return isNull || (isText && col->textAt(row).empty());
        // A null cell can still match a non-null key, but only in a text column and only when the
        // key is the empty string.
        if (isNull)
            return isText && text.empty();
        switch (sc) {
        case TStorageClass::Int32:
            return col->int32At(row) == i;
        case TStorageClass::Int64:
        case TStorageClass::Currency:
            return col->int64At(row) == i;
        case TStorageClass::Bool:
            return (col->boolAt(row) ? 1 : 0) == i;
        case TStorageClass::Double:
            return col->doubleAt(row) == d;
        case TStorageClass::Decimal:
            // The cell's unscaled value is paired with the column's scale, so it compares with dec
            // as the same kind of decimal.
            return TDecimal{col->decimalAt(row), col->scale()} == dec;
        case TStorageClass::Text:
        case TStorageClass::Bytes: {
            std::string_view cell = col->textAt(row);
            // For a partial key the cell is cut to the key's byte length. A case-insensitive
            // non-ASCII key skips the length check and the cut and goes to QString::startsWith
            // with the whole cell. Example: key "ab", cell "Abc", case-insensitive: the cell is
            // cut to "Ab", which folds equal to "ab".
            if (partial) {
                if (cell.size() < text.size() && (textAscii || !caseInsensitive))
                    return false;
                if (!caseInsensitive || textAscii)
                    cell = cell.substr(0, text.size());
            }
            if (!caseInsensitive)
                return cell == text;
            // An ASCII key against a non-ASCII cell falls through to the QString comparison below.
            if (textAscii && isAscii(cell))
                return asciiEqualFold(cell, text);
            const QString c = QString::fromUtf8(cell.data(), qsizetype(cell.size()));
            const QString k = QString::fromUtf8(text.data(), qsizetype(text.size()));
            return partial ? c.startsWith(k, Qt::CaseInsensitive) : c.compare(k, Qt::CaseInsensitive) == 0;
        }
        }
        return false;
    }
};

// An invalid or null variant, or an empty string aimed at a non-text column, gives a null key. A
// text column takes the key as UTF-8 bytes. Any other column converts the key through setVariant,
// and an EAppError thrown there marks the key impossible instead of reaching the caller.
TKeyMatch makeMatch(const TColumn &col, const TFieldDef &def, const QVariant &v, TLocateOptions options)
{
    TKeyMatch m;
    m.col = &col;
    m.caseInsensitive = options.testFlag(TLocateOption::CaseInsensitive);
    m.partial = options.testFlag(TLocateOption::PartialKey);
    const bool textValue = v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray;
    if (!v.isValid() || v.isNull() || (textValue && v.toString().isEmpty() &&
                                        col.storage() != TStorageClass::Text && col.storage() != TStorageClass::Bytes)) {
        m.nullKey = true;
        return m;
    }
    // Convert through a one-cell scratch column of the field's own type, so the
    // key follows exactly the rules a write of that value follows.
    TColumn scratch(col.storage(), col.scale());
    scratch.resize(1);
    TFieldDef relaxed = def;
    // The conversion works on a copy of def with Precision set to 0; the field's own definition is
    // left unchanged.
    relaxed.Precision = 0;
    try {
        if (col.storage() == TStorageClass::Text || col.storage() == TStorageClass::Bytes) {
            // A bool key against a text column becomes "True" or "False", a byte array is taken
            // byte for byte, and any other value goes through toString and then UTF-8.
            const QByteArray bytes = v.typeId() == QMetaType::QByteArray
                                         ? v.toByteArray()
                                         : QString(v.typeId() == QMetaType::Bool ? (v.toBool() ? QStringLiteral("True")
                                                                                               : QStringLiteral("False"))
                                                                                 : v.toString())
                                               .toUtf8();
            m.text.assign(bytes.constData(), size_t(bytes.size()));
            m.textAscii = isAscii(m.text);
            return m;
        }
        TCellValue::setVariant(scratch, 0, relaxed, v);
    } catch (const EAppError &) {
        m.impossible = true;
        return m;
    }
    // If the conversion left the scratch cell null, the key is handled as a null key.
    if (scratch.isNull(0)) {
        m.nullKey = true;
        return m;
    }
    switch (col.storage()) {
    case TStorageClass::Int32:
        m.i = scratch.int32At(0);
        break;
    case TStorageClass::Int64:
    case TStorageClass::Currency:
        m.i = scratch.int64At(0);
        break;
    case TStorageClass::Bool:
        m.i = scratch.boolAt(0) ? 1 : 0;
        break;
    case TStorageClass::Double:
        m.d = scratch.doubleAt(0);
        break;
    case TStorageClass::Decimal:
        m.dec = TDecimal{scratch.decimalAt(0), scratch.scale()};
        break;
    default:
        break;
    }
    return m;
}

// A QVariantList is used as it is; any other variant, an invalid one included, becomes a
// one-element list, so a single value works with a single key field.
QVariantList asList(const QVariant &v)
{
    if (v.typeId() == QMetaType::QVariantList)
        return v.toList();
    return QVariantList{v};
}

} // namespace

// Returns the 0-based view position of the first row, in the current view order, whose every key
// matches, or -1. It throws when no key fields are given or when the field and value counts
// differ. Each key is converted once, before the scan starts.
int TClientDataSet::FindRecord(const QString &keyFields, const QVariantList &keyValues, TLocateOptions options) const
{
    checkActive();
    const QStringList names = SplitFieldList(keyFields);
    if (names.isEmpty())
        throw EDatabaseError(QStringLiteral("No key fields given"));
    if (names.size() != keyValues.size())
        throw EDatabaseError(QStringLiteral("%1 key fields but %2 key values").arg(names.size()).arg(keyValues.size()));
    std::vector<TKeyMatch> keys;
    for (qsizetype i = 0; i < names.size(); ++i) {
        const TField &f = FieldByName(names[i]);
        keys.push_back(makeMatch(m_storage.columns[size_t(f.Index())], m_storage.defs[f.Index()], keyValues[i], options));
    }
    const auto &v = view();
    for (size_t p = 0; p < v.size(); ++p) {
        const uint32_t row = v[p];
        // Pending rows are in the view but are never returned as a match.
        if (m_storage.rowStatus(row) == TRowStatus::Pending)
            continue;
        bool all = true;
        for (const TKeyMatch &k : keys)
            if (!k.matches(row)) {
                all = false;
                break;
            }
        if (all)
            return int(p);
    }
    return -1;
}

// On a miss, nothing fires and the cursor and its Bof/Eof flags stay as they were; on a hit,
// BeforeScroll fires, the flags clear, and moveTo fires AfterScroll.
bool TClientDataSet::Locate(const QString &keyFields, const QVariantList &keyValues, TLocateOptions options)
{
    checkActive();
    checkBrowse();
    const int pos = FindRecord(keyFields, keyValues, options);
    if (pos < 0)
        return false;
    fire(BeforeScroll);
    m_bof = m_eof = false;
    moveTo(pos, true);
    return true;
}

bool TClientDataSet::Locate(const QString &keyFields, const QVariant &keyValues, TLocateOptions options)
{
    return Locate(keyFields, asList(keyValues), options);
}

// Uses default options, so the match is case-sensitive and on the whole key, and the cursor does
// not move. A miss gives an invalid QVariant, one result field gives its value, and several give a
// list in the order they are named.
QVariant TClientDataSet::Lookup(const QString &keyFields, const QVariant &keyValues, const QString &resultFields) const
{
    const int pos = FindRecord(keyFields, asList(keyValues), {});
    const QStringList results = SplitFieldList(resultFields);
    if (pos < 0)
        return {};
    if (results.size() == 1)
        return ValueAt(pos, FieldByName(results.front()).Index());
    QVariantList out;
    for (const QString &r : results)
        out << ValueAt(pos, FieldByName(r).Index());
    return out;
}

// Copies each non-pending row of the source, in the source's view order, matching fields by name.
// New rows are Inserted when changes are logged and Unmodified otherwise. A self-append throws
// before anything is written.
void TClientDataSet::AppendRowsFrom(const TClientDataSet &source)
{
    checkActive();
    source.checkActive();
    if (&source == this)
        throw EDatabaseError(QStringLiteral("A dataset cannot append its own rows"));
    checkBrowse();
    // Target field → source column (or -1).
    std::vector<int> map(size_t(m_storage.defs.Count()), -1);
    for (int i = 0; i < m_storage.defs.Count(); ++i)
        map[size_t(i)] = source.m_storage.defs.IndexOf(m_storage.defs[i].Name);
    const auto &src = source.view();
    // The last row appended, which refreshViews keeps the cursor on; UINT32_MAX means none yet, so
    // the cursor falls back to its old position.
    uint32_t last = UINT32_MAX;
    for (uint32_t srow : src) {
        if (source.m_storage.rowStatus(srow) == TRowStatus::Pending)
            continue;
        const uint32_t row = m_storage.appendRow(m_logChanges ? TRowStatus::Inserted : TRowStatus::Unmodified);
        try {
            for (size_t f = 0; f < map.size(); ++f) {
                if (map[f] < 0)
                    continue;
                const TColumn &sc = source.m_storage.columns[size_t(map[f])];
                TColumn &tc = m_storage.columns[f];
                // A raw cell copy is used only when storage, scale and DataType all agree;
                // otherwise the value is converted through a variant of the source type and
                // written under the target's definition, which may throw.
                if (sc.storage() == tc.storage() && sc.scale() == tc.scale() &&
                    source.m_storage.defs[map[f]].DataType == m_storage.defs[int(f)].DataType)
                    tc.copyValue(row, sc, srow);
                else
                    TCellValue::setVariant(tc, row, m_storage.defs[int(f)],
                                           TCellValue::variant(sc, srow, source.m_storage.defs[map[f]].DataType));
            }
        } catch (...) {
            // The rows before the bad one stay appended; the bad one goes.
            m_storage.status[row] = uint8_t(TRowStatus::Discarded);
            refreshViews(last);
            notifyChanged();
            throw;
        }
        // A row joins the natural order only after all its fields are written, so a row that
        // failed never enters it.
        m_storage.natural.push_back(row);
        last = row;
    }
    refreshViews(last);
    notifyChanged();
}
