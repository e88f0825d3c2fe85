// The sort on extracted keys against the comparator the dataset sorted with before: a
// stable sort of row numbers calling each column's three-way comparison per field. For
// every storage class, its edge values, nulls, descending and letter-case-blind fields,
// alone and combined, both must give the same row order.
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/keysort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numeric>
#include <random>

namespace {

struct TRefKey {
    int column;
    bool descending;
    bool caseInsensitive;
};

// The comparator the sort replaces, kept as the yardstick.
std::vector<uint32_t> referenceOrder(const std::vector<TColumn> &columns, const std::vector<TRefKey> &keys,
                                     std::vector<uint32_t> rows)
{
    std::stable_sort(rows.begin(), rows.end(), [&](uint32_t a, uint32_t b) {
        for (const TRefKey &k : keys) {
            const int c = columns[size_t(k.column)].compareRows(a, b, k.caseInsensitive);
            if (c != 0)
                return (k.descending ? -c : c) < 0;
        }
        return false;
    });
    return rows;
}

bool referenceInOrder(const std::vector<TColumn> &columns, const std::vector<TRefKey> &keys,
                      const std::vector<uint32_t> &rows)
{
    return std::is_sorted(rows.begin(), rows.end(), [&](uint32_t a, uint32_t b) {
        for (const TRefKey &k : keys) {
            const int c = columns[size_t(k.column)].compareRows(a, b, k.caseInsensitive);
            if (c != 0)
                return (k.descending ? -c : c) < 0;
        }
        return false;
    });
}

bool keySortInOrder(const std::vector<TColumn> &columns, const std::vector<TRefKey> &keys,
                    const std::vector<uint32_t> &rows)
{
    std::vector<TKeySortField> fields;
    for (const TRefKey &k : keys)
        fields.push_back(TKeySortField{&columns[size_t(k.column)], k.descending, k.caseInsensitive});
    return RowsInOrderByFields(rows, fields);
}

std::vector<uint32_t> keySortOrder(const std::vector<TColumn> &columns, const std::vector<TRefKey> &keys,
                                   std::vector<uint32_t> rows)
{
    std::vector<TKeySortField> fields;
    for (const TRefKey &k : keys)
        fields.push_back(TKeySortField{&columns[size_t(k.column)], k.descending, k.caseInsensitive});
    SortRowsByFields(rows, fields);
    return rows;
}

struct TSortCase {
    const char *name;
    std::vector<TRefKey> keys;
};

// Every case over the rows in a fresh shuffled order: key sort and comparator agree.
void expectSameOrders(const std::vector<TColumn> &columns, const std::vector<TSortCase> &cases, uint32_t rowCount,
                      std::mt19937 &rng)
{
    std::vector<uint32_t> rows(rowCount);
    std::iota(rows.begin(), rows.end(), 0u);
    for (const TSortCase &c : cases) {
        SCOPED_TRACE(c.name);
        std::shuffle(rows.begin(), rows.end(), rng);
        EXPECT_EQ(keySortOrder(columns, c.keys, rows), referenceOrder(columns, c.keys, rows));
    }
}

constexpr int64_t I64Min = std::numeric_limits<int64_t>::min();
constexpr int64_t I64Max = std::numeric_limits<int64_t>::max();
constexpr double Inf = std::numeric_limits<double>::infinity();

// Column kinds of the table, each filled from a pool of edge values (drawn often, so that
// ties are plenty) and random values; about one cell in eight is null.
enum TKind { KInt32, KInt64, KCurrency, KBool, KDouble, KDecimal, KDecimalWide, KText, KTextLong, KBytes, KKinds };

TColumn makeColumn(TKind kind, uint32_t rows, std::mt19937 &rng, bool withNulls = true)
{
    static const TStorageClass storage[KKinds] = {
        TStorageClass::Int32,   TStorageClass::Int64,   TStorageClass::Currency, TStorageClass::Bool,
        TStorageClass::Double,  TStorageClass::Decimal, TStorageClass::Decimal,  TStorageClass::Text,
        TStorageClass::Text,    TStorageClass::Bytes};
    TColumn c(storage[kind], kind == KDecimal || kind == KDecimalWide ? 4 : 0);
    c.resize(rows);
    const std::vector<std::string> texts = {"",      "a",     "A",     "ab",    "aB",     "Ab",    "b",
                                            "B",     "a\x01", "z",     "Z",     "\xE5\xBC\xA0", "\xE6\x9D\x8E",
                                            "0",     "9",     "_",     "[",     "`",      "{",     "@"};
    const std::string longBase = "SKU-0000000000-";
    for (uint32_t r = 0; r < rows; ++r) {
        if (withNulls && rng() % 8 == 0)
            continue; // stays null
        const bool edge = rng() % 3 == 0;
        switch (kind) {
        case KInt32: {
            const int32_t pool[] = {std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), -1, 0, 1};
            c.setInt32(r, edge ? pool[rng() % 5] : int32_t(rng() % 200) - 100);
            break;
        }
        case KInt64:
        case KCurrency: {
            const int64_t pool[] = {I64Min, I64Min + 1, I64Max, I64Max - 1, -1, 0, 1};
            c.setInt64(r, edge ? pool[rng() % 7] : int64_t(rng() % 200) * 1000000007LL - 100000000700LL);
            break;
        }
        case KBool:
            c.setBool(r, rng() % 2 != 0);
            break;
        case KDouble: {
            const double pool[] = {-Inf, Inf, -0.0, 0.0, 5e-324, -5e-324, -1e300, 1e300, 1.5, -1.5};
            c.setDouble(r, edge ? pool[rng() % 10] : (double(rng() % 2000) - 1000) / 8);
            break;
        }
        case KDecimal:
            c.setDecimal(r, __int128(int64_t(rng() % 2000) - 1000) * 25);
            break;
        case KDecimalWide: {
            const __int128 big = __int128(I64Max) * 1000;
            const __int128 pool[] = {big, -big, big + 1, -big - 1, __int128(I64Max), __int128(I64Min),
                                     __int128(I64Min) + 1, __int128(I64Max) + 1, __int128(I64Min) - 1, 0};
            c.setDecimal(r, edge ? pool[rng() % 10] : __int128(int64_t(rng() % 100) - 50));
            break;
        }
        case KText:
            c.setText(r, texts[rng() % texts.size()] + (rng() % 2 ? texts[rng() % texts.size()] : std::string()));
            break;
        case KTextLong: {
            // A long shared start, then texts that differ only past the first 15 bytes after it.
            std::string t = longBase;
            if (rng() % 4 == 0)
                t += "abcdefghijklmnop"; // beyond any prefix
            t += texts[rng() % texts.size()];
            if (rng() % 3 == 0)
                t += texts[rng() % texts.size()];
            if (rng() % 2 == 0)
                for (char &ch : t)
                    if (rng() % 4 == 0 && ch >= 'a' && ch <= 'z')
                        ch = char(ch - 32);
            c.setText(r, t);
            break;
        }
        case KBytes: {
            std::string b(rng() % 20, '\0');
            for (char &ch : b)
                ch = char(rng() % 4 == 0 ? 0 : rng() % 256);
            if (rng() % 3 == 0)
                b = std::string(18, '\xFF').substr(0, rng() % 18);
            c.setText(r, b);
            break;
        }
        case KKinds:
            break;
        }
    }
    return c;
}

const char *kindName(TKind k)
{
    static const char *names[KKinds] = {"int32",   "int64",        "currency", "bool",      "double",
                                        "decimal", "decimal wide", "text",     "long text", "bytes"};
    return names[k];
}

} // namespace

TEST(KeySort, EveryFieldKindAloneMatchesTheComparator)
{
    std::mt19937 rng(20251);
    constexpr uint32_t Rows = 3000;
    for (int k = 0; k < KKinds; ++k) {
        std::vector<TColumn> columns;
        columns.push_back(makeColumn(TKind(k), Rows, rng));
        std::vector<uint32_t> rows(Rows);
        std::iota(rows.begin(), rows.end(), 0u);
        std::shuffle(rows.begin(), rows.end(), rng); // stability is by the input's order
        for (bool descending : {false, true})
            for (bool caseInsensitive : {false, true}) {
                SCOPED_TRACE(std::string(kindName(TKind(k))) + (descending ? " desc" : " asc") +
                             (caseInsensitive ? " case-blind" : ""));
                const std::vector<TRefKey> keys = {{0, descending, caseInsensitive}};
                const std::vector<uint32_t> sorted = referenceOrder(columns, keys, rows);
                EXPECT_EQ(keySortOrder(columns, keys, rows), sorted);
                // The order check: true for sorted rows, false once two unequal neighbours swap.
                EXPECT_TRUE(keySortInOrder(columns, keys, sorted));
                EXPECT_FALSE(keySortInOrder(columns, keys, rows));
                std::vector<uint32_t> swapped = sorted;
                for (size_t i = 1; i < swapped.size(); ++i)
                    if (columns[0].compareRows(swapped[i - 1], swapped[i], caseInsensitive) != 0) {
                        std::swap(swapped[i - 1], swapped[i]);
                        break;
                    }
                EXPECT_EQ(keySortInOrder(columns, keys, swapped), referenceInOrder(columns, keys, swapped));
                EXPECT_FALSE(keySortInOrder(columns, keys, swapped));
            }
    }
}

// The order check over keys of several whole-number fields (ascending and descending, with
// nulls and ties): true for rows sorted by the comparator, and the comparator's answer for
// those rows with one pair of neighbours swapped.
TEST(KeySort, TheOrderCheckOfWholeNumberKeysOfSeveralFieldsMatchesTheComparator)
{
    std::mt19937 rng(4242);
    constexpr uint32_t Rows = 3000;
    std::vector<TColumn> columns;
    for (TKind kind : {KInt32, KInt64, KCurrency})
        columns.push_back(makeColumn(kind, Rows, rng));
    std::vector<uint32_t> rows(Rows);
    std::iota(rows.begin(), rows.end(), 0u);
    const std::vector<std::vector<TRefKey>> keyLists = {
        {{0, false, false}, {1, false, false}},
        {{0, true, false}, {2, false, false}, {1, true, false}},
        {{2, false, false}, {0, true, false}},
        {{1, true, false}, {0, false, false}, {2, true, false}},
    };
    for (const std::vector<TRefKey> &keys : keyLists) {
        std::shuffle(rows.begin(), rows.end(), rng);
        const std::vector<uint32_t> sorted = referenceOrder(columns, keys, rows);
        EXPECT_TRUE(keySortInOrder(columns, keys, sorted));
        EXPECT_FALSE(keySortInOrder(columns, keys, rows));
        for (int trial = 0; trial < 200; ++trial) {
            std::vector<uint32_t> swapped = sorted;
            const size_t at = 1 + rng() % (Rows - 1);
            std::swap(swapped[at - 1], swapped[at]);
            ASSERT_EQ(keySortInOrder(columns, keys, swapped), referenceInOrder(columns, keys, swapped)) << at;
        }
    }
}

// Long tables are checked and sorted run by run in pieces side by side: the pieces start
// where a run of one first value starts, so a run that crosses where a piece would begin is
// still sorted whole, and a pair out of order anywhere, at a piece's border too, is found.
TEST(KeySort, LongTablesInOrderByTheirFirstFieldSortAsTheComparatorDoes)
{
    std::mt19937 rng(99);
    constexpr uint32_t Rows = 300000;
    std::vector<TColumn> columns;
    TColumn first(TStorageClass::Int32);
    first.resize(Rows);
    // Runs of 1 to 40 rows of one first value, ascending, some first values null.
    for (uint32_t r = 0, value = 0; r < Rows; ++value) {
        const uint32_t run = 1 + rng() % 40;
        for (uint32_t k = 0; k < run && r < Rows; ++k, ++r)
            if (value % 97 != 0)
                first.setInt32(r, int32_t(value));
    }
    columns.push_back(std::move(first));
    columns.push_back(makeColumn(KInt64, Rows, rng));
    columns.push_back(makeColumn(KText, Rows, rng));
    std::vector<uint32_t> rows(Rows);
    std::iota(rows.begin(), rows.end(), 0u);
    // The nulls of the first field come first: put those rows in front, keeping the rest.
    std::stable_partition(rows.begin(), rows.end(), [&](uint32_t r) { return columns[0].isNull(r); });
    for (const std::vector<TRefKey> &keys : std::vector<std::vector<TRefKey>>{
             {{0, false, false}, {1, false, false}},
             {{0, false, false}, {2, false, true}, {1, true, false}}}) {
        const std::vector<uint32_t> sorted = referenceOrder(columns, keys, rows);
        EXPECT_EQ(keySortOrder(columns, keys, rows), sorted);
        EXPECT_TRUE(keySortInOrder(columns, keys, sorted));
        for (size_t at : {size_t(1), size_t(Rows / 2), size_t(Rows / 3), size_t(Rows - 1)}) {
            std::vector<uint32_t> swapped = sorted;
            std::swap(swapped[at - 1], swapped[at]);
            EXPECT_EQ(keySortInOrder(columns, keys, swapped), referenceInOrder(columns, keys, swapped)) << at;
        }
    }
}

// Whole numbers whose values differ in few or many low bits (a dense key range, a sparse
// one, the whole 32-bit range, 64-bit values past it), with nulls, in both directions.
TEST(KeySort, WholeNumbersOfEveryValueSpanMatchTheComparator)
{
    struct TCase {
        TStorageClass storage;
        int spanBits;  // the values are base + [0, 2^spanBits)
        int64_t base;
    };
    const TCase cases[] = {
        {TStorageClass::Int32, 1, 0},          {TStorageClass::Int32, 2, -2},
        {TStorageClass::Int32, 10, 1},         {TStorageClass::Int32, 11, 1000},
        {TStorageClass::Int32, 12, -2048},     {TStorageClass::Int32, 21, 1},
        {TStorageClass::Int32, 22, -3000000},  {TStorageClass::Int32, 23, 5},
        {TStorageClass::Int32, 31, -1073741824}, {TStorageClass::Int32, 32, INT32_MIN},
        {TStorageClass::Int64, 32, 0},         {TStorageClass::Int64, 33, -4294967296LL},
        {TStorageClass::Int64, 34, 7},         {TStorageClass::Int64, 45, -1},
    };
    std::mt19937_64 rng(7331);
    constexpr uint32_t Rows = 5000;
    for (const TCase &c : cases) {
        for (bool withNulls : {false, true}) {
            std::vector<TColumn> columns;
            columns.emplace_back(c.storage, 0);
            TColumn &column = columns.back();
            column.resize(Rows);
            const uint64_t span = uint64_t(1) << c.spanBits;
            for (uint32_t r = 0; r < Rows; ++r) {
                if (withNulls && rng() % 16 == 0)
                    continue;
                const int64_t v = c.base + int64_t(rng() % span);
                if (c.storage == TStorageClass::Int32)
                    column.setInt32(r, int32_t(v));
                else
                    column.setInt64(r, v);
            }
            std::vector<uint32_t> rows(Rows);
            std::iota(rows.begin(), rows.end(), 0u);
            std::shuffle(rows.begin(), rows.end(), rng);
            for (bool descending : {false, true}) {
                SCOPED_TRACE(std::to_string(c.spanBits) + " bits from " + std::to_string(c.base) +
                             (c.storage == TStorageClass::Int32 ? " int32" : " int64") + (withNulls ? " nulls" : "") +
                             (descending ? " desc" : " asc"));
                const std::vector<TRefKey> keys = {{0, descending, false}};
                EXPECT_EQ(keySortOrder(columns, keys, rows), referenceOrder(columns, keys, rows));
            }
        }
    }
}

// Whole numbers spanning about as many values as there are rows (a table's own numbering)
// go to their places by counting; wider spans take the sort on extracted words. Around
// the border between the two, at both ends of the 32-bit range, with every value distinct
// or shared, with nulls and with nothing but nulls, in both directions and from inputs in
// random, ascending and descending order.
TEST(KeySort, WholeNumbersSpanningAboutTheRowCountMatchTheComparator)
{
    constexpr uint32_t Rows = 4096;
    struct TCase {
        const char *name;
        int64_t base;
        uint64_t span;  // values base + [0, span)
        bool distinct;  // a permutation of the span's first Rows values
        int nullEvery;  // 0: no nulls; 1: every cell null
    };
    const TCase cases[] = {
        {"distinct 1..rows", 1, Rows, true, 0},
        {"distinct with nulls", -2000, Rows, true, 9},
        {"shared, span of half the rows", 10, Rows / 2, false, 0},
        {"shared, span of twice the rows", -5, 2 * Rows, false, 0},
        {"shared, span one past twice the rows", 0, 2 * Rows + 1, false, 7},
        {"shared, span of eight times the rows", 0, 8 * Rows, false, 0},
        {"lowest values", INT32_MIN, Rows, false, 5},
        {"highest values", int64_t(INT32_MAX) - Rows + 1, Rows, false, 5},
        {"one value and nulls", 42, 1, false, 3},
        {"nothing but nulls", 0, 1, false, 1},
    };
    std::mt19937_64 rng(2417);
    for (const TCase &c : cases) {
        std::vector<TColumn> columns;
        columns.emplace_back(TStorageClass::Int32, 0);
        TColumn &column = columns.back();
        column.resize(Rows);
        std::vector<int64_t> values(Rows);
        for (uint32_t r = 0; r < Rows; ++r)
            values[r] = c.base + int64_t(c.distinct ? r : rng() % c.span);
        if (c.distinct)
            std::shuffle(values.begin(), values.end(), rng);
        for (uint32_t r = 0; r < Rows; ++r)
            if (c.nullEvery != 1 && (c.nullEvery == 0 || r % uint32_t(c.nullEvery) != 0))
                column.setInt32(r, int32_t(values[r]));
        std::vector<uint32_t> shuffled(Rows);
        std::iota(shuffled.begin(), shuffled.end(), 0u);
        std::shuffle(shuffled.begin(), shuffled.end(), rng);
        for (bool descending : {false, true}) {
            const std::vector<TRefKey> keys = {{0, descending, false}};
            const std::vector<uint32_t> ascending = referenceOrder(columns, {{0, false, false}}, shuffled);
            const std::vector<uint32_t> inputs[] = {shuffled, ascending, {ascending.rbegin(), ascending.rend()}};
            for (size_t i = 0; i < std::size(inputs); ++i) {
                SCOPED_TRACE(std::string(c.name) + (descending ? ", descending" : ", ascending") + ", input " +
                             std::to_string(i));
                EXPECT_EQ(keySortOrder(columns, keys, inputs[i]), referenceOrder(columns, keys, inputs[i]));
            }
        }
    }
}

TEST(KeySort, CombinedFieldsMatchTheComparator)
{
    std::mt19937 rng(77);
    constexpr uint32_t Rows = 4000;
    std::vector<TColumn> columns;
    for (int k = 0; k < KKinds; ++k)
        columns.push_back(makeColumn(TKind(k), Rows, rng));
    // A column with few distinct values, so that later fields decide often.
    TColumn few(TStorageClass::Int32);
    few.resize(Rows);
    for (uint32_t r = 0; r < Rows; ++r)
        if (r % 11 != 0)
            few.setInt32(r, int32_t(rng() % 3));
    columns.push_back(std::move(few));
    const int Few = KKinds;
    const std::vector<TSortCase> cases = {
        {"int then text", {{Few, false, false}, {KText, false, false}}},
        {"int desc then text case-blind", {{Few, true, false}, {KText, false, true}}},
        {"text then int", {{KText, false, false}, {KInt32, false, false}}},
        {"text case-blind desc then bool", {{KText, true, true}, {KBool, false, false}}},
        {"long text then int", {{KTextLong, false, false}, {KInt32, true, false}}},
        {"long text case-blind then few", {{KTextLong, false, true}, {Few, false, false}}},
        {"bool, few, double", {{KBool, false, false}, {Few, true, false}, {KDouble, false, false}}},
        {"few, wide decimal, int64", {{Few, false, false}, {KDecimalWide, false, false}, {KInt64, true, false}}},
        {"few, currency desc, decimal", {{Few, false, false}, {KCurrency, true, false}, {KDecimal, false, false}}},
        {"three texts (past the record's words)",
         {{KText, false, true}, {KTextLong, true, false}, {KBytes, false, false}}},
        {"few, bool, few, int32, text (past the record's words)",
         {{Few, false, false}, {KBool, true, false}, {Few, false, false}, {KInt32, false, false}, {KText, false, false}}},
        {"bytes desc then long text", {{KBytes, true, false}, {KTextLong, false, false}}},
    };
    expectSameOrders(columns, cases, Rows, rng);

    // Rows that stand in order by their first field already, in any order within each of
    // its values (the SKUs of each goods stored together): sorted run by run, short runs
    // and long ones alike.
    std::vector<uint32_t> rows(Rows);
    std::iota(rows.begin(), rows.end(), 0u);
    for (const TSortCase &c : cases) {
        SCOPED_TRACE(std::string(c.name) + ", in order by the first field");
        std::shuffle(rows.begin(), rows.end(), rng);
        const std::vector<uint32_t> byFirst = referenceOrder(columns, {c.keys.front()}, rows);
        EXPECT_EQ(keySortOrder(columns, c.keys, byFirst), referenceOrder(columns, c.keys, byFirst));
    }
}

// A NaN compares equal to every number, which no key order can express: the sort then
// keeps to the comparator itself, with the same result.
TEST(KeySort, NotANumberSortsAsTheComparatorDoes)
{
    TColumn d(TStorageClass::Double);
    const double values[] = {3, std::nan(""), 1, 2, -std::nan(""), 0, 1, -Inf};
    d.resize(std::size(values) + 1);
    for (size_t i = 0; i < std::size(values); ++i)
        d.setDouble(uint32_t(i), values[i]);
    std::vector<TColumn> columns;
    columns.push_back(std::move(d));
    std::vector<uint32_t> rows(std::size(values) + 1);
    std::iota(rows.begin(), rows.end(), 0u);
    for (bool descending : {false, true}) {
        const std::vector<TRefKey> keys = {{0, descending, false}};
        EXPECT_EQ(keySortOrder(columns, keys, rows), referenceOrder(columns, keys, rows));
    }
}

// Through the dataset: named indexes with descending and letter-case-blind fields, index
// field names and sort text order the view as the comparator orders the rows.
TEST(KeySort, DataSetViewsMatchTheComparator)
{
    TClientDataSet ds;
    ds.FieldDefs().Add("I", TFieldType::Integer);
    ds.FieldDefs().Add("T", TFieldType::WideString, 30);
    ds.FieldDefs().Add("M", TFieldType::Currency);
    ds.FieldDefs().Add("F", TFieldType::Float);
    ds.FieldDefs().Add("B", TFieldType::Boolean);
    ds.CreateDataSet();
    std::mt19937 rng(5);
    const char *words[] = {"apple", "Apple", "APPLE", "banana", "", "Äpfel", "apples", "b", "B"};
    for (int i = 0; i < 1500; ++i) {
        ds.Append();
        if (rng() % 9)
            ds.FieldByName("I").SetAsInteger(int(rng() % 7) - 3);
        if (rng() % 9)
            ds.FieldByName("T").SetAsString(QString::fromUtf8(words[rng() % std::size(words)]));
        if (rng() % 9)
            ds.FieldByName("M").SetAsVariant(QString::number(double(rng() % 50) / 4));
        if (rng() % 9)
            ds.FieldByName("F").SetAsFloat(double(int(rng() % 9)) - 4);
        if (rng() % 9)
            ds.FieldByName("B").SetAsBoolean(rng() % 2);
        ds.Post();
    }
    const auto &columns = ds.Storage().columns;
    std::vector<uint32_t> natural = ds.Storage().natural;
    auto viewRows = [&] {
        std::vector<uint32_t> out;
        for (int p = 0; p < ds.ViewCount(); ++p)
            out.push_back(ds.PhysicalRowAt(p));
        return out;
    };
    ds.AddIndex("ByTextBlindDesc", "T;I;F", {}, "I", "T");
    ds.AddIndex("AllDesc", "B;M;T", TIndexOptions{false, true, false});
    ds.AddIndex("AllBlind", "T;B", TIndexOptions{false, false, true});
    const struct {
        const char *index;
        const char *fieldNames;
        const char *sortText;
        std::vector<TRefKey> keys;
    } cases[] = {
        {"ByTextBlindDesc", "", "", {{1, false, true}, {0, true, false}, {3, false, false}}},
        {"AllDesc", "", "", {{4, true, false}, {2, true, false}, {1, true, false}}},
        {"AllBlind", "", "", {{1, false, true}, {4, false, true}}},
        {"", "M;T", "", {{2, false, false}, {1, false, false}}},
        {"", "", "F DESC,T,I DESC", {{3, true, false}, {1, false, false}, {0, true, false}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.index) + c.fieldNames + c.sortText);
        if (*c.index)
            ds.SetIndexName(c.index);
        else if (*c.fieldNames)
            ds.SetIndexFieldNames(c.fieldNames);
        else
            ds.SetSortText(c.sortText);
        EXPECT_EQ(viewRows(), referenceOrder(columns, c.keys, natural));
    }
}

// Keys that differ in few bytes sort by counting, then rows whose words tie are ordered by
// the full comparison: texts that agree in their first 15 bytes and differ after them, with
// and without letter case, ahead of or behind a number field.
TEST(KeySort, FewDistinctBytesWithLongTiesMatchTheComparator)
{
    std::mt19937 rng(99);
    constexpr uint32_t Rows = 6000;
    TColumn text(TStorageClass::Text), number(TStorageClass::Int32), wide(TStorageClass::Int64);
    text.resize(Rows);
    number.resize(Rows);
    wide.resize(Rows);
    const char *lead[] = {"a", "A", "b", "B"};
    const char *tails[] = {"", "x", "X", "y", "xy", "\xE5\xBC\xA0"};
    for (uint32_t r = 0; r < Rows; ++r) {
        text.setText(r, std::string(lead[rng() % 4]) + lead[rng() % 4] + "-fixed-middle" + tails[rng() % 6]);
        if (rng() % 5)
            number.setInt32(r, int32_t(rng() % 4));
        wide.setInt64(r, rng() % 3 == 0 ? I64Min : int64_t(rng() % 3) << 40);
    }
    std::vector<TColumn> columns;
    columns.push_back(std::move(text));
    columns.push_back(std::move(number));
    columns.push_back(std::move(wide));
    const std::vector<TSortCase> cases = {
        {"text", {{0, false, false}}},
        {"text case-blind", {{0, false, true}}},
        {"text desc then number", {{0, true, false}, {1, false, false}}},
        {"number then text case-blind desc", {{1, false, false}, {0, true, true}}},
        {"number", {{1, false, false}}},
        {"int64 with its minimum, then number desc", {{2, false, false}, {1, true, false}}},
        {"number, int64 desc, number", {{1, false, false}, {2, true, false}, {1, false, false}}},
    };
    expectSameOrders(columns, cases, Rows, rng);
}

// Many rows whose keys differ in many bytes, as a large list's codes do, in no particular
// order: the rows are split by their leading key bytes before the comparisons. Codes that
// share a long start and differ in digits (some only past the first 15 bytes after the
// shared start), with repeats, letter case and nulls, alone and ahead of or behind other
// fields; the rows also come already in order and in reverse order.
TEST(KeySort, ManyRowsSplitByLeadingBytesMatchTheComparator)
{
    std::mt19937 rng(4242);
    constexpr uint32_t Rows = 40000;
    TColumn code(TStorageClass::Text), number(TStorageClass::Int32), amount(TStorageClass::Int64);
    code.resize(Rows);
    number.resize(Rows);
    amount.resize(Rows);
    const char *colours[] = {"-red", "-Red", "-blue", "", "-\xE7\xBA\xA2"};
    for (uint32_t r = 0; r < Rows; ++r) {
        if (rng() % 50 != 0) {
            std::string t = "SKU-" + std::to_string(1000000 + rng() % 30000) + colours[rng() % 5];
            if (rng() % 7 == 0)
                t += "-0000000000" + std::to_string(rng() % 3); // differs past the key's bytes
            code.setText(r, t);
        }
        number.setInt32(r, int32_t(rng() % 5));
        amount.setInt64(r, int64_t(rng()) * int64_t(rng()) - (int64_t(1) << 61));
    }
    std::vector<TColumn> columns;
    columns.push_back(std::move(code));
    columns.push_back(std::move(number));
    columns.push_back(std::move(amount));
    const std::vector<TSortCase> cases = {
        {"code", {{0, false, false}}},
        {"code desc", {{0, true, false}}},
        {"code case-blind", {{0, false, true}}},
        {"code then amount desc", {{0, false, false}, {2, true, false}}},
        {"number then code desc", {{1, false, false}, {0, true, false}}},
        {"amount", {{2, false, false}}},
        {"number desc then amount", {{1, true, false}, {2, false, false}}},
    };
    expectSameOrders(columns, cases, Rows, rng);
    // Rows that come sorted, or sorted the other way, end in the same order as shuffled ones.
    std::vector<uint32_t> rows(Rows);
    std::iota(rows.begin(), rows.end(), 0u);
    const std::vector<TRefKey> byCode = {{0, false, false}};
    std::vector<uint32_t> sorted = referenceOrder(columns, byCode, rows);
    EXPECT_EQ(keySortOrder(columns, byCode, sorted), sorted);
    std::vector<uint32_t> reversed(sorted.rbegin(), sorted.rend());
    EXPECT_EQ(keySortOrder(columns, byCode, reversed), referenceOrder(columns, byCode, reversed));
}
