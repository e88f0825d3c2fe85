/*
 * Groups a statement's rows in memory by one key column, to the answer SQLite's grouping with
 * sum() gives, and writes the groups as a data packet. The rows are stepped once: each key is
 * hashed through TKey, so values SQLite takes as equal share a group; sum columns add up in a
 * TSum, and one-value columns keep their first non-NULL value until another differs. The groups
 * are then sorted ascending by key with SQLite's comparison. A parameter statement turns each sum
 * back into an SQLite value, so every packet cell is an sqlite3_value.
 */
#include "appserver/rowgrouping.h"

#include "platform/errors.h"
#include "platform/rpc/rpcerrors.h"

#include <sqlite3.h>

#include <QHash>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

namespace {

// The class of a value in SQLite's order: no value, numbers, texts, blobs.
int OrderClass(int type)
{
    // Integers and floats share a class, so they compare by value rather than by storage type.
    switch (type) {
    case SQLITE_NULL:
        return 0;
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        return 1;
    case SQLITE_TEXT:
        return 2;
    default:
        return 3;
    }
}

QByteArrayView BytesOf(sqlite3_value *v)
{
    // Text is read as UTF-8 and anything else as a blob; the byte count is read after the pointer,
    // so it counts that form.
    if (sqlite3_value_type(v) == SQLITE_TEXT) {
        const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(v));
        return QByteArrayView(text, sqlite3_value_bytes(v));
    }
    const auto *data = static_cast<const char *>(sqlite3_value_blob(v));
    return QByteArrayView(data, sqlite3_value_bytes(v));
}

// A whole number and a float compared as SQLite compares them: exactly.
int CompareIntFloat(qint64 i, double r)
{
    // A NaN ranks above every whole number, and a float outside the 64-bit range ranks above or
    // below all of them.
    if (std::isnan(r))
        return 1;
    if (r < -9223372036854775808.0)
        return 1;
    if (r >= 9223372036854775808.0)
        return -1;
    // Whole parts decide first; when they are equal, the fraction decides, e.g. 3 against 3.5: y
    // is 3, and 3.0 < 3.5 gives -1.
    const qint64 y = qint64(r);
    if (i < y)
        return -1;
    if (i > y)
        return 1;
    const double s = double(i);
    return s < r ? -1 : s > r ? 1 : 0;
}

// SQLite's comparison of two values under the binary collation.
int Compare(sqlite3_value *a, sqlite3_value *b)
{
    // Different classes order by class and NULLs are equal; numbers order by value; texts and
    // blobs order bytewise over the shorter length, then the shorter first, so "ab" < "abc". No
    // collation other than binary is applied.
    const int ta = sqlite3_value_type(a), tb = sqlite3_value_type(b);
    const int ca = OrderClass(ta), cb = OrderClass(tb);
    if (ca != cb)
        return ca < cb ? -1 : 1;
    if (ca == 0)
        return 0;
    if (ca == 1) {
        if (ta == SQLITE_INTEGER && tb == SQLITE_INTEGER) {
            const qint64 x = sqlite3_value_int64(a), y = sqlite3_value_int64(b);
            return x < y ? -1 : x > y ? 1 : 0;
        }
        if (ta == SQLITE_FLOAT && tb == SQLITE_FLOAT) {
            const double x = sqlite3_value_double(a), y = sqlite3_value_double(b);
            return x < y ? -1 : x > y ? 1 : 0;
        }
        if (ta == SQLITE_INTEGER)
            return CompareIntFloat(sqlite3_value_int64(a), sqlite3_value_double(b));
        // With the float first, the integer is compared against it and the answer negated.
        return -CompareIntFloat(sqlite3_value_int64(b), sqlite3_value_double(a));
    }
    const QByteArrayView x = BytesOf(a), y = BytesOf(b);
    const int c = std::memcmp(x.data(), y.data(), size_t(std::min(x.size(), y.size())));
    if (c != 0)
        return c < 0 ? -1 : 1;
    return x.size() < y.size() ? -1 : x.size() > y.size() ? 1 : 0;
}

struct TValueFree {
    void operator()(sqlite3_value *v) const { sqlite3_value_free(v); }
};
using TOwnedValue = std::unique_ptr<sqlite3_value, TValueFree>;

TOwnedValue Copy(sqlite3_value *v)
{
    // The copy outlives the statement's next step; an empty result from sqlite3_value_dup is
    // reported as running out of memory.
    TOwnedValue copy(sqlite3_value_dup(v));
    if (!copy)
        throw EServerError(QStringLiteral("Out of memory while grouping rows."));
    return copy;
}

// One group's column that answers its one value: the first value seen, until another differs.
struct TOneValue {
    TOwnedValue First;
    // Once set, the column answers empty for its group, as it does when only NULLs were seen.
    bool Differs = false;
};

// sum() as SQLite adds up: whole numbers exactly while there are only such, a float beside.
struct TSum {
    // Non-NULL values added; zero makes the sum answer empty.
    qint64 Count = 0;
    qint64 Whole = 0;
    // Float sums every value, integers too, so it is ready once a float or an overflow makes the
    // sum approximate.
    double Float = 0;
    bool Approximate = false;
    bool Overflow = false;

    void Add(sqlite3_value *v)
    {
        int type = sqlite3_value_type(v);
        TOwnedValue converted;
        // A NULL adds nothing and is not counted.
        if (type == SQLITE_NULL)
            return;
        if (type == SQLITE_TEXT || type == SQLITE_BLOB) {
            // A text that reads as a number counts as that number, as SQLite reads it.
            converted = Copy(v);
            type = sqlite3_value_numeric_type(converted.get());
            v = converted.get();
        }
        ++Count;
        if (type == SQLITE_INTEGER) {
            const qint64 x = sqlite3_value_int64(v);
            Float += double(x);
            // After an overflow Whole is no longer added to; the overflow is raised only when the
            // group is written.
            if (!Approximate && !Overflow && __builtin_add_overflow(Whole, x, &Whole))
                Approximate = Overflow = true;
        } else {
            // A text that does not read as a number also lands here, adding whatever
            // sqlite3_value_double reads and making the sum a float.
            Float += sqlite3_value_double(v);
            Approximate = true;
        }
    }
};

// A group's key for the hash: values SQLite takes as equal (2 and 2.0) hash alike.
struct TKey {
    int Class = 0;
    qint64 Whole = 0;
    double Float = 0;
    bool IsWhole = true;
    // Text and blob keys with the same bytes stay apart by Class; all NULL keys fall into one
    // group.
    QByteArray Bytes;

    bool operator==(const TKey &o) const
    {
        if (Class != o.Class)
            return false;
        if (Class == 1)
            return IsWhole == o.IsWhole && (IsWhole ? Whole == o.Whole : Float == o.Float);
        return Bytes == o.Bytes;
    }
};

size_t qHash(const TKey &k, size_t seed = 0)
{
    if (k.Class == 1)
        return k.IsWhole ? ::qHash(k.Whole, seed) : ::qHash(k.Float, seed);
    // Numbers hash by value, so 2 and 2.0 (both Whole 2 after KeyOf) land together.
    return ::qHash(k.Bytes, seed) ^ size_t(k.Class);
}

TKey KeyOf(sqlite3_value *v)
{
    TKey key;
    const int type = sqlite3_value_type(v);
    key.Class = OrderClass(type);
    if (type == SQLITE_INTEGER) {
        key.Whole = sqlite3_value_int64(v);
    } else if (type == SQLITE_FLOAT) {
        const double r = sqlite3_value_double(v);
        // A float holding an exact whole number becomes Whole, e.g. 2.0 → Whole 2, while 2.5 keeps
        // Float 2.5.
        if (r >= -9223372036854775808.0 && r < 9223372036854775808.0 && std::trunc(r) == r &&
            CompareIntFloat(qint64(r), r) == 0) {
            key.Whole = qint64(r);
        } else {
            key.IsWhole = false;
            key.Float = r;
        }
    } else if (type == SQLITE_TEXT || type == SQLITE_BLOB) {
        const QByteArrayView bytes = BytesOf(v);
        key.Bytes = QByteArray(bytes.data(), bytes.size());
    }
    return key;
}

struct TGroup {
    TOwnedValue Key;
    std::vector<TOneValue> Values;
    std::vector<TSum> Sums;
};

} // namespace

QByteArray GroupedRowsPacket(TSqliteDatabase &db, TSqliteStatement &rows, const std::vector<TGroupedColumn> &columns,
                             const SqlitePacket::TColumnTypeOf &typeOf, const SqlitePacket::TColumnWithheld &withheld)
{
    int keySource = -1;
    std::vector<int> oneValues, sums; // statement columns
    // Maps packet column i to its place among the sums or the one-value columns.
    std::vector<int> slot(columns.size(), -1);
    QStringList names, declared;
    for (size_t i = 0; i < columns.size(); ++i) {
        const TGroupedColumn &c = columns[i];
        names << rows.ColumnName(c.Source);
        // Only the key column passes a declared type; the others are left empty.
        declared << (c.Kind == TGroupedColumn::TKind::Key ? rows.DeclaredType(c.Source) : QString());
        switch (c.Kind) {
        case TGroupedColumn::TKind::Key:
            keySource = c.Source;
            break;
        case TGroupedColumn::TKind::Sum:
            slot[i] = int(sums.size());
            sums.push_back(c.Source);
            break;
        case TGroupedColumn::TKind::OneValue:
            slot[i] = int(oneValues.size());
            oneValues.push_back(c.Source);
            break;
        }
    }
    // With several key columns the last one counts; with none there is nothing to group by.
    if (keySource < 0)
        throw EServerError(QStringLiteral("Rows grouped without a key."));

    std::vector<TGroup> groups;
    QHash<TKey, size_t> index;
    while (rows.Step()) {
        sqlite3_value *key = rows.Cell(keySource).Value();
        const TKey k = KeyOf(key);
        auto found = index.constFind(k);
        size_t g;
        if (found == index.constEnd()) {
            g = groups.size();
            index.insert(k, g);
            TGroup group;
            // The group keeps the first key value seen: rows keyed 2 then 2.0 answer 2.
            group.Key = Copy(key);
            group.Values.resize(oneValues.size());
            group.Sums.resize(sums.size());
            groups.push_back(std::move(group));
        } else {
            g = *found;
        }
        TGroup &group = groups[g];
        for (size_t i = 0; i < oneValues.size(); ++i) {
            TOneValue &one = group.Values[i];
            if (one.Differs)
                continue;
            sqlite3_value *v = rows.Cell(oneValues[i]).Value();
            // NULLs are skipped, so 'A', NULL, 'A' answers 'A', while 'A', 'B' answers empty.
            if (sqlite3_value_type(v) == SQLITE_NULL)
                continue;
            if (!one.First) {
                one.First = Copy(v);
            } else if (Compare(one.First.get(), v) != 0) {
                one.Differs = true;
                one.First.reset();
            }
        }
        for (size_t i = 0; i < sums.size(); ++i)
            group.Sums[i].Add(rows.Cell(sums[i]).Value());
    }

    std::vector<size_t> order(groups.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Stable, so keys Compare takes as equal keep the order they were first seen.
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return Compare(groups[a].Key.get(), groups[b].Key.get()) < 0; });

    // A sum is made a value by a statement that answers its parameters.
    QString select = QStringLiteral("select 0");
    for (size_t i = 0; i < sums.size(); ++i)
        select += QStringLiteral(", ?%1").arg(i + 1);
    TSqliteStatement sumValues = db.Prepare(select);
    size_t next = 0;
    return SqlitePacket::ToPacket(names, declared, [&](std::vector<sqlite3_value *> &cells) {
        if (next == order.size())
            return false;
        TGroup &group = groups[order[next++]];
        sumValues.Reset();
        for (size_t i = 0; i < sums.size(); ++i) {
            const TSum &sum = group.Sums[i];
            // An unbound parameter is not read, since a sum without values is given an empty cell
            // below.
            if (sum.Count == 0)
                continue;
            if (sum.Overflow)
                throw EAppError(QStringLiteral("integer overflow"));
            // Sums containing any float, or any text read as a float, answer the double; the rest
            // answer the exact whole number.
            sumValues.Bind(int(i) + 1, sum.Approximate ? QVariant(sum.Float) : QVariant(qlonglong(sum.Whole)));
        }
        if (!sumValues.Step())
            throw EServerError(QStringLiteral("A sum could not be read back."));
        for (size_t i = 0; i < columns.size(); ++i) {
            switch (columns[i].Kind) {
            case TGroupedColumn::TKind::Key:
                cells[i] = group.Key.get();
                break;
            case TGroupedColumn::TKind::Sum:
                // The cell points into the row just stepped, which the next group's Reset
                // replaces.
                cells[i] = group.Sums[size_t(slot[i])].Count == 0 ? nullptr : sumValues.Cell(slot[i] + 1).Value();
                break;
            case TGroupedColumn::TKind::OneValue:
                cells[i] = group.Values[size_t(slot[i])].First.get();
                break;
            }
        }
        return true;
    }, typeOf, withheld);
}
