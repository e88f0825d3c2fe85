#include "appserver/sql/rowgrouping.h"

#include "platform/errors.h"
#include "platform/rpc/rpcerrors.h"
#include "platform/sidebyside.h"

#include <sqlite3.h>

#include <QHash>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <numeric>
#include <tuple>

namespace {

// A value as SQLite holds it: its type, its number, or its bytes (a text's UTF-8).
struct TValueView {
    int Type = SQLITE_NULL;
    qint64 Whole = 0;
    double Float = 0;
    QByteArrayView Bytes;
};

// `utf8`: the database holds its texts as UTF-8, so that a text's bytes as they are stored are
// its UTF-8.
TValueView ViewOf(sqlite3_value *v, bool utf8 = false)
{
    TValueView view;
    view.Type = sqlite3_value_type(v);
    switch (view.Type) {
    case SQLITE_INTEGER:
        view.Whole = sqlite3_value_int64(v);
        break;
    case SQLITE_FLOAT:
        view.Float = sqlite3_value_double(v);
        break;
    case SQLITE_TEXT:
        // A text read from a table is not followed by a NUL in SQLite's page, and asked for as
        // text it is first copied into memory of its own to end in one; its stored bytes are
        // the same where they are UTF-8 already. (The threads that read side by side took
        // turns on the heap for those copies.)
        if (utf8) {
            const void *bytes = sqlite3_value_blob(v); // no bytes at all for an empty text
            view.Bytes = bytes ? QByteArrayView(static_cast<const char *>(bytes), sqlite3_value_bytes(v))
                               : QByteArrayView("", 0);
            break;
        }
        view.Bytes = QByteArrayView(reinterpret_cast<const char *>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
        break;
    case SQLITE_BLOB:
        view.Bytes = QByteArrayView(static_cast<const char *>(sqlite3_value_blob(v)), sqlite3_value_bytes(v));
        break;
    default:
        break;
    }
    return view;
}

// The class of a value in SQLite's order: no value, numbers, texts, blobs.
int OrderClass(int type)
{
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

// A whole number and a float compared as SQLite compares them: exactly.
int CompareWholeFloat(qint64 i, double r)
{
    if (std::isnan(r) || r < -9223372036854775808.0)
        return 1;
    if (r >= 9223372036854775808.0)
        return -1;
    const qint64 y = qint64(r);
    if (i != y)
        return i < y ? -1 : 1;
    const double s = double(i);
    return s < r ? -1 : s > r ? 1 : 0;
}

// SQLite's comparison of two values under the binary collation.
int Compare(const TValueView &a, const TValueView &b)
{
    const int ca = OrderClass(a.Type), cb = OrderClass(b.Type);
    if (ca != cb)
        return ca < cb ? -1 : 1;
    if (ca == 0)
        return 0;
    if (ca == 1) {
        if (a.Type == SQLITE_INTEGER && b.Type == SQLITE_INTEGER)
            return a.Whole < b.Whole ? -1 : a.Whole > b.Whole ? 1 : 0;
        if (a.Type == SQLITE_FLOAT && b.Type == SQLITE_FLOAT)
            return a.Float < b.Float ? -1 : a.Float > b.Float ? 1 : 0;
        if (a.Type == SQLITE_INTEGER)
            return CompareWholeFloat(a.Whole, b.Float);
        return -CompareWholeFloat(b.Whole, a.Float);
    }
    const int c = std::memcmp(a.Bytes.data(), b.Bytes.data(), size_t(std::min(a.Bytes.size(), b.Bytes.size())));
    if (c != 0)
        return c < 0 ? -1 : 1;
    return a.Bytes.size() < b.Bytes.size() ? -1 : a.Bytes.size() > b.Bytes.size() ? 1 : 0;
}

// Values kept for the groups: numbers in place, bytes in one growing store (an offset, as the
// store moves when it grows).
struct TKept {
    qint64 Number = 0; // the whole number, the float's bits, or the offset of the bytes
    quint32 Length = 0;
    quint8 Type = SQLITE_NULL;
    bool Differs = false;
};

class TKeptValues {
public:
    TKept Keep(const TValueView &v)
    {
        TKept kept;
        kept.Type = quint8(v.Type);
        if (v.Type == SQLITE_INTEGER) {
            kept.Number = v.Whole;
        } else if (v.Type == SQLITE_FLOAT) {
            std::memcpy(&kept.Number, &v.Float, sizeof v.Float);
        } else if (v.Type == SQLITE_TEXT || v.Type == SQLITE_BLOB) {
            if (quint64(m_bytes.size()) + quint64(v.Bytes.size()) > quint64(std::numeric_limits<qint64>::max()))
                throw EServerError(QStringLiteral("Too much text to group."));
            kept.Number = m_bytes.size();
            kept.Length = quint32(v.Bytes.size());
            m_bytes.append(v.Bytes.data(), v.Bytes.size());
            m_bytes.append('\0'); // so that a text can be bound as ending there (Bind)
        }
        return kept;
    }
    TValueView View(const TKept &kept) const
    {
        TValueView view;
        view.Type = kept.Type;
        if (kept.Type == SQLITE_INTEGER)
            view.Whole = kept.Number;
        else if (kept.Type == SQLITE_FLOAT)
            std::memcpy(&view.Float, &kept.Number, sizeof view.Float);
        else if (kept.Type == SQLITE_TEXT || kept.Type == SQLITE_BLOB)
            view.Bytes = QByteArrayView(m_bytes.constData() + kept.Number, qsizetype(kept.Length));
        return view;
    }

private:
    QByteArray m_bytes;
};

// sum() as SQLite adds up: whole numbers exactly while there are only such, a float beside.
struct TSum {
    qint64 Count = 0;
    qint64 Whole = 0;
    double Float = 0;
    bool Approximate = false;
    bool Overflow = false;

    void Add(sqlite3_value *v)
    {
        int type = sqlite3_value_type(v);
        if (type == SQLITE_NULL)
            return;
        sqlite3_value *copy = nullptr;
        if (type == SQLITE_TEXT || type == SQLITE_BLOB) {
            // A text that reads as a number counts as that number, as SQLite reads it.
            copy = sqlite3_value_dup(v);
            if (!copy)
                throw EServerError(QStringLiteral("Out of memory while grouping rows."));
            type = sqlite3_value_numeric_type(copy);
            v = copy;
        }
        ++Count;
        if (type == SQLITE_INTEGER) {
            const qint64 x = sqlite3_value_int64(v);
            Float += double(x);
            if (!Approximate && !Overflow && __builtin_add_overflow(Whole, x, &Whole))
                Approximate = Overflow = true;
        } else {
            Float += sqlite3_value_double(v);
            Approximate = true;
        }
        sqlite3_value_free(copy);
    }
};

// A group's key for the hash: values SQLite takes as equal (2 and 2.0) hash alike.
struct THashKey {
    int Class = 0;
    bool IsWhole = true;
    qint64 Whole = 0;
    double Float = 0;
    QByteArray Bytes;

    bool operator==(const THashKey &o) const
    {
        if (Class != o.Class)
            return false;
        if (Class == 1)
            return IsWhole == o.IsWhole && (IsWhole ? Whole == o.Whole : Float == o.Float);
        return Bytes == o.Bytes;
    }
};

size_t qHash(const THashKey &k, size_t seed = 0)
{
    if (k.Class == 1)
        return k.IsWhole ? ::qHash(k.Whole, seed) : ::qHash(k.Float, seed);
    return ::qHash(k.Bytes, seed) ^ size_t(k.Class);
}

THashKey HashKeyOf(const TValueView &v)
{
    THashKey key;
    key.Class = OrderClass(v.Type);
    if (v.Type == SQLITE_INTEGER) {
        key.Whole = v.Whole;
    } else if (v.Type == SQLITE_FLOAT) {
        const double r = v.Float;
        if (r >= -9223372036854775808.0 && r < 9223372036854775808.0 && CompareWholeFloat(qint64(r), r) == 0) {
            key.Whole = qint64(r);
        } else {
            key.IsWhole = false;
            key.Float = r;
        }
    } else if (v.Type == SQLITE_TEXT || v.Type == SQLITE_BLOB) {
        key.Bytes = v.Bytes.toByteArray();
    }
    return key;
}

// A kept value (TKeptValues::View) as the statement's parameter.
void Bind(sqlite3_stmt *statement, int position, const TValueView &v)
{
    switch (v.Type) {
    case SQLITE_INTEGER:
        sqlite3_bind_int64(statement, position, v.Whole);
        break;
    case SQLITE_FLOAT:
        sqlite3_bind_double(statement, position, v.Float);
        break;
    case SQLITE_TEXT:
        // A kept text is followed by a NUL. Bound as ending at its NUL, SQLite knows it ends
        // there and reads it in place; bound by its length, every reading of the answer's
        // column copied it into memory of its own first (several threads answering side by
        // side then took turns on the heap). A text that holds a NUL itself goes by length.
        if (v.Bytes.data()[v.Bytes.size()] == '\0' && !std::memchr(v.Bytes.data(), 0, size_t(v.Bytes.size())))
            sqlite3_bind_text(statement, position, v.Bytes.data(), -1, SQLITE_STATIC);
        else
            sqlite3_bind_text64(statement, position, v.Bytes.data(), sqlite3_uint64(v.Bytes.size()), SQLITE_STATIC,
                                SQLITE_UTF8);
        break;
    case SQLITE_BLOB:
        sqlite3_bind_blob64(statement, position, v.Bytes.data(), sqlite3_uint64(v.Bytes.size()), SQLITE_STATIC);
        break;
    default:
        break;
    }
}

} // namespace

QByteArray GroupedRowsPacket(TSqliteDatabase &db, TSqliteStatement &rows, const std::vector<TGroupedColumn> &columns,
                             const SqlitePacket::TColumnTypeOf &typeOf, const SqlitePacket::TColumnWithheld &withheld)
{
    int keySource = -1;
    for (const TGroupedColumn &c : columns)
        if (c.Kind == TGroupedColumn::TKind::Key)
            keySource = c.Source;
    if (keySource < 0)
        throw EServerError(QStringLiteral("Rows grouped without a key."));
    std::vector<TGroupedColumn> one = columns;
    for (TGroupedColumn &c : one)
        c.Stream = 0;
    return GroupedStreamsPacket(db, {{&rows, keySource, 0}}, one, typeOf, withheld, false);
}

namespace {

// The groups of rows read so far: per group its key, a kept value for each one-value column
// and a sum for each summed one, group after group, in the order the groups were met.
struct TGroups {
    TKeptValues store;
    std::vector<TKept> keys, values;
    std::vector<TSum> totals;
    QHash<THashKey, size_t> index;
    size_t oneValueCount = 0, sumCount = 0;

    size_t GroupOf(const TValueView &key)
    {
        THashKey hashKey = HashKeyOf(key);
        const auto at = index.constFind(hashKey);
        if (at != index.constEnd())
            return *at;
        const size_t g = keys.size();
        index.insert(std::move(hashKey), g);
        keys.push_back(store.Keep(key));
        values.resize(values.size() + oneValueCount);
        totals.resize(totals.size() + sumCount);
        return g;
    }
    // One more value of a one-value column of a group: kept when it is the first, the column
    // emptied for good when it differs from the kept one.
    void Meet(size_t g, size_t slot, const TValueView &view)
    {
        TKept &one = values[g * oneValueCount + slot];
        if (one.Differs || view.Type == SQLITE_NULL)
            return;
        if (one.Type == SQLITE_NULL)
            one = store.Keep(view);
        else if (Compare(store.View(one), view) != 0)
            one = TKept{0, 0, SQLITE_NULL, true};
    }
};

// The one-value and summed columns a statement reads, as (slot, its column).
struct TStreamReads {
    std::vector<std::pair<size_t, int>> oneValues, sums;
};

// Whether the database the statement reads holds its texts as UTF-8.
bool HoldsUtf8(sqlite3_stmt *statement)
{
    sqlite3_stmt *encoding = nullptr;
    bool utf8 = false;
    if (sqlite3_prepare_v2(sqlite3_db_handle(statement), "pragma encoding", -1, &encoding, nullptr) == SQLITE_OK &&
        sqlite3_step(encoding) == SQLITE_ROW)
        utf8 = std::strcmp(reinterpret_cast<const char *>(sqlite3_column_text(encoding, 0)), "UTF-8") == 0;
    sqlite3_finalize(encoding);
    return utf8;
}

void ReadStream(TGroups &groups, const TGroupedStream &stream, const TStreamReads &read)
{
    TSqliteStatement &rows = *stream.Rows;
    sqlite3_stmt *row = rows.Handle();
    const bool utf8 = HoldsUtf8(row);
    while (rows.Step()) {
        const size_t g = groups.GroupOf(ViewOf(sqlite3_column_value(row, stream.Key), utf8));
        for (const auto &[slot, source] : read.oneValues)
            groups.Meet(g, slot, ViewOf(sqlite3_column_value(row, source), utf8));
        TSum *total = groups.totals.data() + g * groups.sumCount;
        for (const auto &[slot, source] : read.sums)
            total[slot].Add(sqlite3_column_value(row, source));
    }
}

} // namespace

QByteArray GroupedStreamsPacket(TSqliteDatabase &db, const std::vector<TGroupedStream> &streams,
                                const std::vector<TGroupedColumn> &columns,
                                const SqlitePacket::TColumnTypeOf &typeOf,
                                const SqlitePacket::TColumnWithheld &withheld, bool sideBySide)
{
    // The first statement of each kind names the columns.
    QHash<int, size_t> firstOfKind;
    for (size_t s = 0; s < streams.size(); ++s)
        if (!firstOfKind.contains(streams[s].Kind))
            firstOfKind.insert(streams[s].Kind, s);
    // What each kind reads: into the slots of all the groups, and (side by side) into its own
    // groups, whose slots count that kind's columns alone.
    QHash<int, TStreamReads> readsOfKind, ownReadsOfKind;
    QHash<int, std::pair<size_t, size_t>> ownCounts; // one-value and summed columns of a kind
    size_t oneValueCount = 0, sumCount = 0;
    bool hasKey = false;
    std::vector<int> slot(columns.size(), -1);
    QStringList names, declared;
    for (size_t i = 0; i < columns.size(); ++i) {
        const TGroupedColumn &c = columns[i];
        const auto first = firstOfKind.constFind(c.Stream);
        if (first == firstOfKind.constEnd())
            throw EServerError(QStringLiteral("A grouped column reads no statement."));
        TSqliteStatement &rows = *streams[*first].Rows;
        names << rows.ColumnName(c.Source);
        declared << (c.Kind == TGroupedColumn::TKind::Key ? rows.DeclaredType(c.Source) : QString());
        auto &[ownOneValues, ownSums] = ownCounts[c.Stream];
        switch (c.Kind) {
        case TGroupedColumn::TKind::Key:
            hasKey = true;
            break;
        case TGroupedColumn::TKind::Sum:
            slot[i] = int(sumCount++);
            readsOfKind[c.Stream].sums.emplace_back(size_t(slot[i]), c.Source);
            ownReadsOfKind[c.Stream].sums.emplace_back(ownSums++, c.Source);
            break;
        case TGroupedColumn::TKind::OneValue:
            slot[i] = int(oneValueCount++);
            readsOfKind[c.Stream].oneValues.emplace_back(size_t(slot[i]), c.Source);
            ownReadsOfKind[c.Stream].oneValues.emplace_back(ownOneValues++, c.Source);
            break;
        }
    }
    if (!hasKey)
        throw EServerError(QStringLiteral("Rows grouped without a key."));

    // The spans of the keys, in their order, and the statements of each; without spans, one
    // holding every statement.
    std::vector<std::vector<size_t>> spans;
    bool spanned = sideBySide && !streams.empty();
    for (const TGroupedStream &stream : streams)
        spanned = spanned && stream.Span >= 0;
    if (spanned) {
        std::map<int, std::vector<size_t>> bySpan;
        for (size_t s = 0; s < streams.size(); ++s)
            bySpan[streams[s].Span].push_back(s);
        for (auto &[span, of] : bySpan)
            spans.push_back(std::move(of));
    } else {
        spans.emplace_back(streams.size());
        std::iota(spans.front().begin(), spans.front().end(), size_t(0));
    }
    std::vector<TGroups> groups(spans.size());
    for (TGroups &g : groups) {
        g.oneValueCount = oneValueCount;
        g.sumCount = sumCount;
    }

    if (!sideBySide) {
        for (const TGroupedStream &stream : streams)
            ReadStream(groups.front(), stream, readsOfKind.value(stream.Kind));
    } else {
        // Each statement on its own connection and thread, the first of each span into the
        // span's groups, the others into groups of their own; those are then put together
        // with the span's in the statements' order, as the rows would have met one after
        // another.
        std::vector<TGroups> partial(streams.size());
        std::vector<TStreamReads> reads(streams.size());
        std::vector<TGroups *> into(streams.size());
        for (size_t p = 0; p < spans.size(); ++p) {
            for (size_t at = 0; at < spans[p].size(); ++at) {
                const size_t s = spans[p][at];
                if (at == 0) {
                    into[s] = &groups[p];
                    reads[s] = readsOfKind.value(streams[s].Kind);
                } else {
                    into[s] = &partial[s];
                    std::tie(partial[s].oneValueCount, partial[s].sumCount) = ownCounts.value(streams[s].Kind);
                    reads[s] = ownReadsOfKind.value(streams[s].Kind);
                }
            }
        }
        RunSideBySide(streams.size(), streams.size(), [&](size_t s) { ReadStream(*into[s], streams[s], reads[s]); });
        // The kind's columns in their order, as its own slots were given.
        QHash<int, std::pair<std::vector<size_t>, std::vector<size_t>>> slotsOfKind;
        for (size_t i = 0; i < columns.size(); ++i) {
            auto &[oneValueTo, sumTo] = slotsOfKind[columns[i].Stream];
            if (columns[i].Kind == TGroupedColumn::TKind::OneValue)
                oneValueTo.push_back(size_t(slot[i]));
            else if (columns[i].Kind == TGroupedColumn::TKind::Sum)
                sumTo.push_back(size_t(slot[i]));
        }
        std::vector<std::pair<std::vector<size_t>, std::vector<size_t>>> slotsOfStream(streams.size());
        for (size_t s = 0; s < streams.size(); ++s)
            slotsOfStream[s] = slotsOfKind.value(streams[s].Kind);
        RunSideBySide(spans.size(), spans.size(), [&](size_t p) {
            TGroups &to = groups[p];
            for (size_t at = 1; at < spans[p].size(); ++at) {
                const size_t s = spans[p][at];
                const TGroups &part = partial[s];
                const auto &[oneValueTo, sumTo] = slotsOfStream[s];
                for (size_t pg = 0; pg < part.keys.size(); ++pg) {
                    const size_t g = to.GroupOf(part.store.View(part.keys[pg]));
                    for (size_t k = 0; k < part.oneValueCount; ++k) {
                        const TKept &one = part.values[pg * part.oneValueCount + k];
                        if (one.Differs)
                            to.values[g * to.oneValueCount + oneValueTo[k]] = TKept{0, 0, SQLITE_NULL, true};
                        else
                            to.Meet(g, oneValueTo[k], part.store.View(one));
                    }
                    for (size_t k = 0; k < part.sumCount; ++k) {
                        const TSum &from = part.totals[pg * part.sumCount + k];
                        TSum &sum = to.totals[g * to.sumCount + sumTo[k]];
                        if (from.Count == 0)
                            continue;
                        if (sum.Count != 0)
                            throw EServerError(QStringLiteral("The rows of a group were summed apart."));
                        sum = from;
                    }
                }
                partial[s] = TGroups(); // freed as soon as merged
            }
        });
    }

    // Each span's groups in the order of their keys; the spans hold keys in their order, so
    // one after another they are in the order of all the keys.
    std::vector<std::vector<size_t>> orders(spans.size());
    RunSideBySide(spans.size(), sideBySide ? spans.size() : 1, [&](size_t p) {
        const TGroups &g = groups[p];
        std::vector<size_t> &order = orders[p];
        order.resize(g.keys.size());
        std::iota(order.begin(), order.end(), size_t(0));
        std::sort(order.begin(), order.end(),
                  [&](size_t a, size_t b) { return Compare(g.store.View(g.keys[a]), g.store.View(g.keys[b])) < 0; });
    });

    // Each group's values are read back as the columns of a statement that answers its
    // parameters, as the packet takes its cells: a statement per span, on the connection that
    // read the span's first statement (each span is answered on a thread of its own).
    QString select = QStringLiteral("select ?1");
    for (size_t i = 1; i < columns.size(); ++i)
        select += QStringLiteral(", ?%1").arg(i + 1);
    std::vector<TSqliteStatement> answers;
    answers.reserve(spans.size());
    for (size_t p = 0; p < spans.size(); ++p) {
        sqlite3 *on = sideBySide ? sqlite3_db_handle(streams[spans[p].front()].Rows->Handle()) : db.Handle();
        const QByteArray text = select.toUtf8();
        sqlite3_stmt *prepared = nullptr;
        if (sqlite3_prepare_v2(on, text.constData(), int(text.size()), &prepared, nullptr) != SQLITE_OK) {
            sqlite3_finalize(prepared);
            throw EServerError(QStringLiteral("A group's values could not be read back."));
        }
        answers.emplace_back(on, prepared);
    }
    std::vector<size_t> next(spans.size(), 0);
    return SqlitePacket::ToPacket(names, declared, spans.size(), [&](size_t p, std::vector<sqlite3_value *> &cells) {
        const std::vector<size_t> &order = orders[p];
        if (next[p] == order.size())
            return false;
        const TGroups &from = groups[p];
        const size_t g = order[next[p]++];
        TSqliteStatement &answer = answers[p];
        sqlite3_stmt *out = answer.Handle();
        answer.Reset();
        for (size_t i = 0; i < columns.size(); ++i) {
            const int position = int(i) + 1;
            switch (columns[i].Kind) {
            case TGroupedColumn::TKind::Key:
                Bind(out, position, from.store.View(from.keys[g]));
                break;
            case TGroupedColumn::TKind::Sum: {
                const TSum &sum = from.totals[g * sumCount + size_t(slot[i])];
                if (sum.Count == 0)
                    break;
                if (sum.Overflow) // as the statement's sum() fails
                    throw EAppError(QStringLiteral("Database error while running a statement: integer overflow"));
                if (sum.Approximate)
                    sqlite3_bind_double(out, position, sum.Float);
                else
                    sqlite3_bind_int64(out, position, sum.Whole);
                break;
            }
            case TGroupedColumn::TKind::OneValue:
                Bind(out, position, from.store.View(from.values[g * oneValueCount + size_t(slot[i])]));
                break;
            }
        }
        if (!answer.Step())
            throw EServerError(QStringLiteral("A group's values could not be read back."));
        for (size_t i = 0; i < columns.size(); ++i) {
            sqlite3_value *cell = sqlite3_column_value(out, int(i));
            cells[i] = sqlite3_value_type(cell) == SQLITE_NULL ? nullptr : cell;
        }
        return true;
    }, typeOf, withheld);
}
