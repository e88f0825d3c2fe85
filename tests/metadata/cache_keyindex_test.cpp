// The key index and the batch changes of a cached table: joined key texts as the key
// lookups build them, the first of duplicate keys, and the table order and index staying
// exact through appends, replacements, removals and renumbering.
#include "metadata/cache/basedatarecordset.h"
#include "metadata/cache/cachedkeyindex.h"
#include "tests/metadata/cache_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <numeric>
#include <random>

using namespace CacheFixture;

namespace {

void loadSorted(TBaseDataRecordSet &rs, TCachedKeyIndex &index, const QByteArray &data, const QString &keyList)
{
    TClientDataSet source;
    source.SetData(data);
    CopyRowsInto(source, rs);
    index.SetKeyColumns(TCachedKeyIndex::KeyColumnsOf(rs.Storage().defs, keyList));
    rs.SortNaturalOrder(index.KeyColumns());
    index.Rebuild(rs.Storage());
}

TEST(CachedKeyIndex, JoinsKeyTextsAsKeyLookupsDo)
{
    struct TCase {
        const char *name;
        QVariantList row;
        QString key;
    };
    const TCase cases[] = {
        {"two integers", {7, 3, "x"}, "7,3"},
        {"empty first part leaves no leading comma", {QVariant(), 3, "x"}, "3"},
        {"empty last part keeps the comma", {7, QVariant(), "x"}, "7,"},
        {"negative and large", {-5, 2147483647, "x"}, "-5,2147483647"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        TBaseDataRecordSet rs;
        TCachedKeyIndex index;
        loadSorted(rs, index,
                   packet({{"A", TFieldType::Integer}, {"B", TFieldType::Integer}, {"N", TFieldType::WideString, 5}},
                          {c.row}),
                   QStringLiteral("A,B"));
        const auto row = index.Find(rs.Storage(), c.key);
        ASSERT_TRUE(row.has_value());
        EXPECT_EQ(index.KeyText(rs.Storage(), *row), c.key);
    }
}

TEST(CachedKeyIndex, KeyListStopsAtTheFirstEmptyItemOrUnknownField)
{
    TBaseDataRecordSet rs;
    TCachedKeyIndex index;
    loadSorted(rs, index, packet({{"A", TFieldType::Integer}, {"B", TFieldType::WideString, 5}}, {{1, "b"}}),
               QStringLiteral("A"));
    EXPECT_EQ(TCachedKeyIndex::KeyColumnsOf(rs.Storage().defs, QStringLiteral("A,,B")), std::vector<int>{0});
    EXPECT_EQ(TCachedKeyIndex::KeyColumnsOf(rs.Storage().defs, QStringLiteral("A,Nope,B")), std::vector<int>{0});
    EXPECT_EQ(TCachedKeyIndex::KeyColumnsOf(rs.Storage().defs, QStringLiteral("b,a")), (std::vector<int>{1, 0}));
}

TEST(CachedKeyIndex, TextKeysWithNonAsciiCharactersAndCaseMatterExactly)
{
    TBaseDataRecordSet rs;
    TCachedKeyIndex index;
    loadSorted(rs, index,
               packet({{"Code", TFieldType::WideString, 20}, {"N", TFieldType::Integer}},
                      {{"可乐", 1}, {"abc", 2}, {"ABC", 3}}),
               QStringLiteral("Code"));
    const auto n = [&](const QString &key) {
        const auto row = index.Find(rs.Storage(), key);
        return row ? rs.CellText(*row, 1) : QStringLiteral("none");
    };
    EXPECT_EQ(n(QStringLiteral("可乐")), "1");
    EXPECT_EQ(n(QStringLiteral("abc")), "2");
    EXPECT_EQ(n(QStringLiteral("ABC")), "3");
    EXPECT_EQ(n(QStringLiteral("Abc")), "none");
}

// The index hashes ASCII key parts (whole numbers, ASCII texts) from the cells' bytes and
// other parts through their text; lookups hash the text they are given. Both must agree
// for every mix of parts.
TEST(CachedKeyIndex, KeysOfEveryPartKindAreFoundAfterARebuild)
{
    struct TCase {
        const char *name;
        std::vector<TCol> cols;
        QVariantList row;
        QString keyList;
        QString key;
    };
    const TCase cases[] = {
        {"large integer and ASCII text",
         {{"A", TFieldType::Largeint}, {"T", TFieldType::WideString, 20}},
         {qlonglong(-9000000000000), "Sku-01"},
         "A,T",
         "-9000000000000,Sku-01"},
        {"ASCII text then non-ASCII text",
         {{"T", TFieldType::WideString, 20}, {"U", TFieldType::WideString, 20}},
         {"a", "可乐"},
         "T,U",
         "a,可乐"},
        {"integer then money", {{"A", TFieldType::Integer}, {"M", TFieldType::Currency}}, {3, "2.5"}, "A,M", "3,2.5"},
        {"empty text then integer",
         {{"T", TFieldType::WideString, 20}, {"A", TFieldType::Integer}},
         {"", 4},
         "T,A",
         "4"},
        {"null integer then empty text", {{"A", TFieldType::Integer}, {"T", TFieldType::WideString, 20}},
         {QVariant(), ""}, "A,T", ""},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        TBaseDataRecordSet rs;
        TCachedKeyIndex index;
        loadSorted(rs, index, packet(c.cols, {c.row}), c.keyList);
        const auto row = index.Find(rs.Storage(), c.key);
        ASSERT_TRUE(row.has_value());
        EXPECT_EQ(index.KeyText(rs.Storage(), *row), c.key);
    }
}

// A table keyed by one whole-number column is looked up by the text the number prints as;
// any other spelling of the same number is a different key text and finds nothing.
TEST(CachedKeyIndex, OneIntegerKeyMatchesOnlyTheTextTheNumberPrintsAs)
{
    TBaseDataRecordSet rs;
    TCachedKeyIndex index;
    loadSorted(rs, index,
               packet({{"K", TFieldType::Integer}, {"V", TFieldType::WideString, 10}},
                      {{0, "zero"}, {-5, "minus"}, {7, "seven"}, {2147483647, "max"},
                       {qlonglong(-2147483648LL), "min"}, {QVariant(), "null"}}),
               QStringLiteral("K"));
    struct TCase {
        const char *text;
        const char *value; // nullptr: not found
    };
    const TCase cases[] = {
        {"0", "zero"},          {"-5", "minus"},      {"7", "seven"},       {"2147483647", "max"},
        {"-2147483648", "min"}, {"", "null"},         {"-0", nullptr},      {"007", nullptr},
        {"+7", nullptr},        {" 7", nullptr},      {"7 ", nullptr},      {"7,", nullptr},
        {"2147483648", nullptr}, {"-2147483649", nullptr}, {"99999999999", nullptr}, {"-", nullptr},
        {"\u0667", nullptr}, // ARABIC-INDIC DIGIT SEVEN
        {"\uff17", nullptr}, // FULLWIDTH DIGIT SEVEN
        {"8", nullptr},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.text);
        const auto row = index.Find(rs.Storage(), QString::fromUtf8(c.text));
        if (!c.value) {
            EXPECT_FALSE(row.has_value());
            continue;
        }
        ASSERT_TRUE(row.has_value());
        EXPECT_EQ(rs.CellText(*row, 1), QString::fromUtf8(c.value));
    }
}

// A whole number looks a key up as the text it prints as, whatever the key column's kind:
// a value beyond a 32-bit key column's range is no key of it (never its low 32 bits), and a
// text key matches only the digits as printed.
TEST(CachedKeyIndex, AWholeNumberFindsTheRowItsPrintedTextFinds)
{
    struct TCase {
        const char *name;
        TFieldType keyType;
        QVariantList keys;
        std::vector<std::pair<qint64, const char *>> lookups; // value, key text found or nullptr
    };
    const qint64 wrapsToSeven = (qint64(1) << 32) + 7;
    const TCase cases[] = {
        {"integer", TFieldType::Integer, {0, -5, 7, 2147483647, QVariant()},
         {{0, "0"}, {-5, "-5"}, {7, "7"}, {2147483647, "2147483647"}, {wrapsToSeven, nullptr},
          {2147483648LL, nullptr}, {-2147483649LL, nullptr}, {8, nullptr}}},
        {"large integer", TFieldType::Largeint, {qlonglong(wrapsToSeven), 7, -5},
         {{wrapsToSeven, "4294967303"}, {7, "7"}, {-5, "-5"}, {0, nullptr}}},
        {"text", TFieldType::WideString, {"7", "007", "-5", " 8", "abc"},
         {{7, "7"}, {-5, "-5"}, {8, nullptr}, {0, nullptr}}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<QVariantList> rows;
        for (const QVariant &key : c.keys)
            rows.push_back({key, QStringLiteral("v")});
        TBaseDataRecordSet rs;
        TCachedKeyIndex index;
        loadSorted(rs, index,
                   packet({{"K", c.keyType, c.keyType == TFieldType::WideString ? 10 : 0},
                           {"V", TFieldType::WideString, 10}},
                          rows),
                   QStringLiteral("K"));
        for (const auto &[value, found] : c.lookups) {
            SCOPED_TRACE(value);
            const auto row = index.FindWhole(rs.Storage(), value);
            EXPECT_EQ(row, index.Find(rs.Storage(), QString::number(value)));
            if (!found) {
                EXPECT_FALSE(row.has_value());
                continue;
            }
            ASSERT_TRUE(row.has_value());
            EXPECT_EQ(index.KeyText(rs.Storage(), *row), QString::fromLatin1(found));
        }
    }
}

// Whole numbers joined with "," look a key up as that joined text does: a row whose key
// cells hold those numbers; none whose key has an empty part (a null cell) or that prints
// otherwise; a key of other columns, or of fewer, by its text.
TEST(CachedKeyIndex, WholeNumbersJoinedFindTheRowTheirJoinedTextFinds)
{
    struct TCase {
        const char *name;
        std::vector<TCol> columns; // the key columns first, then the value
        QString keyList;
        std::vector<QVariantList> rows;
        std::vector<std::pair<std::vector<int64_t>, const char *>> lookups; // numbers, value found or nullptr
    };
    const QVariant null;
    const qint64 wrapsToSeven = (qint64(1) << 32) + 7;
    std::vector<int64_t> longNumbers;
    std::vector<TCol> longColumns;
    QStringList longParts; // the key columns' names
    QVariantList longRow;
    for (int i = 0; i < 13; ++i) {
        longNumbers.push_back(i % 2 ? INT64_MIN + i : INT64_MAX - i);
        longParts << QStringLiteral("K%1").arg(i);
        longColumns.push_back({longParts.back(), TFieldType::Largeint});
        longRow << qlonglong(longNumbers.back());
    }
    longColumns.push_back({"V", TFieldType::WideString, 10});
    longRow << "long";
    std::vector<int64_t> longNumbersButLast = longNumbers;
    longNumbersButLast.back() -= 1;
    const std::vector<TCase> cases = {
        {"two integers",
         {{"G", TFieldType::Integer}, {"S", TFieldType::Integer}, {"V", TFieldType::WideString, 10}},
         QStringLiteral("G,S"),
         {{10, 1, "10-1"}, {10, 2, "10-2"}, {1, 10, "1-10"}, {-3, 0, "-3-0"}, {10, null, "10-none"},
          {null, 1, "none-1"}},
         {{{10, 1}, "10-1"}, {{1, 10}, "1-10"}, {{10, 2}, "10-2"}, {{-3, 0}, "-3-0"}, {{10, 0}, nullptr},
          {{101, 0}, nullptr}, {{wrapsToSeven, 1}, nullptr}}},
        {"three of two widths",
         {{"G", TFieldType::Integer}, {"C", TFieldType::Largeint}, {"S", TFieldType::Smallint},
          {"V", TFieldType::WideString, 10}},
         QStringLiteral("G,C,S"),
         {{5, qlonglong(wrapsToSeven), 3, "big"}, {5, 7, 3, "small"}, {5, 7, null, "open"}},
         {{{5, wrapsToSeven, 3}, "big"}, {{5, 7, 3}, "small"}, {{5, 7}, nullptr}, {{5, 7, 0}, nullptr}}},
        {"text key columns",
         {{"G", TFieldType::WideString, 10}, {"S", TFieldType::WideString, 10}, {"V", TFieldType::WideString, 10}},
         QStringLiteral("G,S"),
         {{"10", "1", "text 10-1"}, {"10", "01", "text 10-01"}},
         {{{10, 1}, "text 10-1"}, {{10, 2}, nullptr}}},
        {"a table keyed by one column holding the joined text",
         {{"K", TFieldType::WideString, 10}, {"V", TFieldType::WideString, 10}},
         QStringLiteral("K"),
         {{"10,1", "joined"}, {"10", "ten"}},
         {{{10, 1}, "joined"}, {{10}, "ten"}, {{10, 1, 0}, nullptr}}},
        // Thirteen numbers of up to twenty characters print longer than 256 characters.
        {"thirteen long numbers", longColumns, longParts.join(u','), {longRow},
         {{longNumbers, "long"}, {longNumbersButLast, nullptr}}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        TBaseDataRecordSet rs;
        TCachedKeyIndex index;
        loadSorted(rs, index, packet(c.columns, c.rows), c.keyList);
        const int value = rs.Storage().defs.IndexOf(QStringLiteral("V"));
        for (const auto &[numbers, found] : c.lookups) {
            QStringList parts;
            for (const int64_t n : numbers)
                parts << QString::number(n);
            SCOPED_TRACE(qPrintable(parts.join(u',')));
            const auto row = index.FindWholeTuple(rs.Storage(), numbers.data(), numbers.size());
            EXPECT_EQ(row, index.Find(rs.Storage(), parts.join(u',')));
            if (!found) {
                EXPECT_FALSE(row.has_value());
                continue;
            }
            ASSERT_TRUE(row.has_value());
            EXPECT_EQ(rs.CellText(*row, value), QString::fromUtf8(found));
        }
    }
}

// Tables large enough that the index is filled block by block: every key is found, the
// first row of a shared key (in table order) answers, and appends and removals after the
// rebuild stay exact; whole-number and joined keys, rows loaded shuffled.
TEST(CachedKeyIndex, LargeTablesFindEveryKeyAndTheFirstOfSharedKeys)
{
    struct TCase {
        const char *name;
        bool joined; // "K,T" instead of "K"
    };
    for (const TCase &c : {TCase{"whole-number key", false}, TCase{"joined key", true}}) {
        SCOPED_TRACE(c.name);
        constexpr int Rows = 40000;
        std::vector<QVariantList> rows;
        std::mt19937 random(11);
        for (int i = 0; i < Rows; ++i) {
            // Keys 0..29,999 (a quarter of them twice), some negative, one in 500 null.
            const int k = int(random() % 30000);
            const QVariant key = i % 500 == 7 ? QVariant() : QVariant(k % 7 == 0 ? -k : k);
            rows.push_back({key, QStringLiteral("t%1").arg(k % 3), i});
        }
        TBaseDataRecordSet rs;
        TCachedKeyIndex index;
        loadSorted(rs, index,
                   packet({{"K", TFieldType::Integer}, {"T", TFieldType::WideString, 10}, {"N", TFieldType::Integer}},
                          rows),
                   c.joined ? QStringLiteral("K,T") : QStringLiteral("K"));
        // The model: key text -> the smallest load position among its rows (the sort is
        // stable, so that row comes first in table order).
        std::map<QString, int> first;
        for (int i = 0; i < Rows; ++i) {
            const QVariant &key = rows[size_t(i)][0];
            QString text = key.isNull() ? QString() : QString::number(key.toInt());
            if (c.joined)
                text = text.isEmpty() ? rows[size_t(i)][1].toString() : text + u',' + rows[size_t(i)][1].toString();
            first.emplace(text, i);
        }
        EXPECT_EQ(index.Count(), int(first.size()));
        for (const auto &[text, position] : first) {
            const auto row = index.Find(rs.Storage(), text);
            ASSERT_TRUE(row.has_value()) << text.toStdString();
            EXPECT_EQ(rs.CellText(*row, 2).toInt(), position) << text.toStdString();
        }
        EXPECT_FALSE(index.Find(rs.Storage(), QStringLiteral("30001")).has_value());
        // Removing the answered row of a shared key promotes the next one in table order.
        const auto shared = std::find_if(first.begin(), first.end(), [&](const auto &e) {
            return std::count_if(rows.begin(), rows.end(), [&](const QVariantList &r) {
                       const QString t = r[0].isNull() ? QString() : QString::number(r[0].toInt());
                       return c.joined ? (t.isEmpty() ? r[1].toString() : t + u',' + r[1].toString()) == e.first
                                       : t == e.first;
                   }) >= 2;
        });
        ASSERT_NE(shared, first.end());
        const uint32_t answered = *index.Find(rs.Storage(), shared->first);
        index.Remove(rs.Storage(), answered);
        rs.DiscardRow(answered);
        const auto next = index.Find(rs.Storage(), shared->first);
        ASSERT_TRUE(next.has_value());
        EXPECT_GT(rs.CellText(*next, 2).toInt(), shared->second);
        // A row appended after the rebuild is found by its key.
        const uint32_t added = rs.AppendBlankRow();
        rs.SetCellText(added, 0, QStringLiteral("123456"));
        rs.SetCellText(added, 1, QStringLiteral("t9"));
        index.Insert(rs.Storage(), added);
        EXPECT_EQ(index.Find(rs.Storage(), c.joined ? QStringLiteral("123456,t9") : QStringLiteral("123456")), added);
    }
}

// A rebuild indexes the live rows of the natural order, and of rows sharing a key the one
// that comes first in that order answers, whatever the physical order of the rows. Tables
// built by hand whose natural order runs apart from the physical one (shuffled, reversed),
// with rows deleted or discarded but still listed, and rows appended but not listed yet;
// small tables and ones large enough to be filled block by block; whole-number and joined
// keys. Expected: per key text, the first live listed row holding it.
TEST(CachedKeyIndex, RebuildAnswersTheFirstLiveRowOfTheNaturalOrderPerKey)
{
    enum TOrder { Physical, Shuffled, Reversed };
    struct TCase {
        const char *name;
        int rows;
        TOrder order;
        bool joined;       // key "K,T" instead of "K"
        int deletedEvery;  // every n-th row deleted (still listed), 0 for none
        int discardedEvery; // every n-th row discarded but still listed
        int unlisted;      // live rows at the end the natural order does not list yet
    };
    const TCase cases[] = {
        {"small, shuffled", 60, Shuffled, false, 0, 0, 0},
        {"small, reversed, joined key", 60, Reversed, true, 0, 0, 0},
        {"large, physical order", 40000, Physical, false, 0, 0, 0},
        {"large, shuffled", 40000, Shuffled, false, 0, 0, 0},
        {"large, reversed", 40000, Reversed, false, 0, 0, 0},
        {"large, shuffled, joined key", 40000, Shuffled, true, 0, 0, 0},
        {"large, shuffled, deleted rows listed", 40000, Shuffled, false, 7, 0, 0},
        {"large, shuffled, discarded rows listed", 40000, Shuffled, true, 0, 5, 0},
        {"large, shuffled, appended rows not listed", 40000, Shuffled, false, 0, 0, 300},
        {"large, reversed, discarded listed and appended unlisted", 40000, Reversed, false, 0, 9, 300},
        // Long enough to be hashed on several threads: every row live, a key of two parts.
        {"very large, shuffled, joined key", 120000, Shuffled, true, 0, 0, 0},
        {"very large, physical order, joined key", 120000, Physical, true, 0, 0, 0},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        TClientDataSet shape;
        define(shape, {{"K", TFieldType::Integer}, {"T", TFieldType::WideString, 10}});
        TDataSetStorage s;
        s.defs = shape.Storage().defs;
        s.createColumns();
        const uint32_t n = uint32_t(c.rows);
        for (TColumn &column : s.columns)
            column.resize(n);
        s.status.assign(n, uint8_t(TRowStatus::Unmodified));
        std::mt19937 random(uint32_t(c.rows) * 31 + uint32_t(c.order));
        std::vector<QString> keyOfRow(n);
        for (uint32_t r = 0; r < n; ++r) {
            // Keys shared by about half the rows, some negative, one in 400 null.
            const int k = int(random() % (n / 2 + 1));
            // Some texts not ASCII, whose keys are hashed from their text.
            const QString t = (k % 7 == 0 ? QStringLiteral("张%1") : QStringLiteral("t%1")).arg(k % 3);
            s.columns[1].setText(r, t.toStdString());
            QString text;
            if (r % 400 != 3) {
                const int v = k % 5 == 0 ? -k : k;
                s.columns[0].setInt32(r, v);
                text = QString::number(v);
            }
            keyOfRow[r] = c.joined ? (text.isEmpty() ? t : text + u',' + t) : text;
            if (c.deletedEvery && r % uint32_t(c.deletedEvery) == 1)
                s.status[r] = uint8_t(TRowStatus::Deleted);
            if (c.discardedEvery && r % uint32_t(c.discardedEvery) == 2)
                s.status[r] = uint8_t(TRowStatus::Discarded);
        }
        const uint32_t listed = n - uint32_t(c.unlisted);
        s.natural.resize(listed);
        std::iota(s.natural.begin(), s.natural.end(), 0u);
        if (c.order == Shuffled)
            std::shuffle(s.natural.begin(), s.natural.end(), random);
        else if (c.order == Reversed)
            std::reverse(s.natural.begin(), s.natural.end());
        std::map<QString, uint32_t> first;
        for (uint32_t r : s.natural)
            if (s.rowStatus(r) == TRowStatus::Unmodified)
                first.emplace(keyOfRow[r], r);

        TCachedKeyIndex index;
        index.SetKeyColumns(TCachedKeyIndex::KeyColumnsOf(s.defs, c.joined ? QStringLiteral("K,T") : QStringLiteral("K")));
        index.Rebuild(s);
        EXPECT_EQ(index.Count(), int(first.size()));
        int wrong = 0;
        for (const auto &[text, row] : first) {
            const auto found = index.Find(s, text);
            if (!found || *found != row) {
                if (++wrong <= 5)
                    ADD_FAILURE() << "key '" << text.toStdString() << "': expected row " << row << ", got "
                                  << (found ? std::to_string(*found) : std::string("none"));
            }
        }
        EXPECT_EQ(wrong, 0);
        // A key only an unlisted, deleted or discarded row holds is not found.
        for (uint32_t r = 0; r < n; ++r) {
            if (!first.count(keyOfRow[r])) {
                EXPECT_FALSE(index.Find(s, keyOfRow[r]).has_value()) << keyOfRow[r].toStdString();
            }
        }
    }
}

TEST(CachedKeyIndex, DuplicateKeysAnswerTheFirstAndPromoteTheNextOnRemoval)
{
    TBaseDataRecordSet rs;
    TCachedKeyIndex index;
    loadSorted(rs, index,
               packet({{"K", TFieldType::Integer}, {"V", TFieldType::WideString, 5}},
                      {{2, "b"}, {1, "first"}, {1, "second"}, {1, "third"}}),
               QStringLiteral("K"));
    const auto value = [&] {
        const auto row = index.Find(rs.Storage(), QStringLiteral("1"));
        return row ? rs.CellText(*row, 1) : QStringLiteral("none");
    };
    EXPECT_EQ(value(), "first");
    for (const char *next : {"second", "third", "none"}) {
        const uint32_t row = *index.Find(rs.Storage(), QStringLiteral("1"));
        index.Remove(rs.Storage(), row);
        rs.DiscardRow(row);
        EXPECT_EQ(value(), QString::fromUtf8(next));
    }
}

// An index left for its first use (a table loaded whole and maybe never looked up) indexes
// the rows as they stand when first used, whether that use is a find or a removal.
TEST(CachedKeyIndex, AnIndexLeftForItsFirstUseAnswersAsOneMadeAtOnce)
{
    for (bool removeFirst : {false, true}) {
        SCOPED_TRACE(removeFirst ? "removal first" : "find first");
        TBaseDataRecordSet rs;
        TCachedKeyIndex eager, lazy;
        loadSorted(rs, eager,
                   packet({{"K", TFieldType::Integer}, {"V", TFieldType::WideString, 5}},
                          {{2, "b"}, {1, "first"}, {1, "second"}, {3, "c"}}),
                   QStringLiteral("K"));
        lazy.SetKeyColumns(eager.KeyColumns());
        lazy.RebuildOnFirstUse();
        EXPECT_EQ(lazy.Count(), 0);
        if (removeFirst) {
            const uint32_t row = *eager.Find(rs.Storage(), QStringLiteral("1"));
            lazy.Remove(rs.Storage(), row);
            eager.Remove(rs.Storage(), row);
            rs.DiscardRow(row);
        }
        for (const char *key : {"1", "2", "3", "4"})
            EXPECT_EQ(lazy.Find(rs.Storage(), QString::fromLatin1(key)), eager.Find(rs.Storage(), QString::fromLatin1(key)))
                << key;
        EXPECT_EQ(lazy.Count(), eager.Count());
        EXPECT_EQ(rs.CellText(*lazy.Find(rs.Storage(), QStringLiteral("1")), 1), removeFirst ? "second" : "first");
    }
}

TEST(BaseDataRecordSet, CommitMergesAppendedRowsIntoKeyOrderAndDropsDiscardedOnes)
{
    TBaseDataRecordSet rs;
    TCachedKeyIndex index;
    loadSorted(rs, index,
               packet({{"K", TFieldType::Integer}, {"V", TFieldType::WideString, 5}},
                      {{30, "c"}, {10, "a"}, {20, "b"}}),
               QStringLiteral("K"));
    EXPECT_EQ(column(rs, "K"), QStringList({"10", "20", "30"}));
    // The cursor stands on 20; it must still stand there afterwards.
    rs.SetRecNo(2);
    TClientDataSet incoming;
    incoming.SetData(packet({{"K", TFieldType::Integer}, {"V", TFieldType::WideString, 5}}, {{25, "x"}, {5, "y"}, {40, "z"}}));
    std::vector<uint32_t> appended;
    for (int p = 0; p < incoming.ViewCount(); ++p) {
        const uint32_t row = rs.AppendBlankRow();
        rs.CopyCellFrom(row, 0, incoming.Storage(), 0, incoming.PhysicalRowAt(p));
        rs.CopyCellFrom(row, 1, incoming.Storage(), 1, incoming.PhysicalRowAt(p));
        index.Insert(rs.Storage(), row);
        appended.push_back(row);
    }
    const uint32_t thirty = *index.Find(rs.Storage(), QStringLiteral("30"));
    index.Remove(rs.Storage(), thirty);
    rs.DiscardRow(thirty);
    rs.CommitRows(appended, index.KeyColumns(), true);
    EXPECT_EQ(column(rs, "K"), QStringList({"5", "10", "20", "25", "40"}));
    EXPECT_EQ(rs.FieldByName(QStringLiteral("K")).AsString(), "20");
    EXPECT_FALSE(index.Find(rs.Storage(), QStringLiteral("30")));
    EXPECT_EQ(rs.CellText(*index.Find(rs.Storage(), QStringLiteral("25")), 1), "x");
}

TEST(BaseDataRecordSet, CopyCellWritesOnlyDifferingValuesAndConvertsTypes)
{
    TBaseDataRecordSet rs;
    TCachedKeyIndex index;
    loadSorted(rs, index,
               packet({{"K", TFieldType::Integer}, {"Amount", TFieldType::Currency}, {"Text", TFieldType::WideString, 9}},
                      {{1, QStringLiteral("2.5"), "same"}}),
               QStringLiteral("K"));
    TClientDataSet incoming;
    incoming.SetData(packet({{"K", TFieldType::Largeint}, {"Amount", TFieldType::WideString, 9}, {"Text", TFieldType::WideString, 9}},
                            {{1, "7.25", "same"}}));
    const uint32_t row = *index.Find(rs.Storage(), QStringLiteral("1"));
    const uint32_t src = incoming.PhysicalRowAt(0);
    EXPECT_FALSE(rs.CopyCellFrom(row, 2, incoming.Storage(), 2, src)); // equal text: left alone
    EXPECT_TRUE(rs.CopyCellFrom(row, 1, incoming.Storage(), 1, src));  // text into currency
    EXPECT_EQ(rs.CellText(row, 1), "7.25");
    TClientDataSet bad;
    bad.SetData(packet({{"Amount", TFieldType::WideString, 9}}, {{"lots"}}));
    EXPECT_THROW(rs.CopyCellFrom(row, 1, bad.Storage(), 0, bad.PhysicalRowAt(0)), EDatabaseError);
    EXPECT_EQ(rs.CellText(row, 1), "7.25");
}

// Random appends, replacements and removals against a plain map: after every batch the
// table lists exactly the map's keys in order with the map's values, and the index finds
// each of them and nothing else; compaction renumbers rows along the way.
TEST(BaseDataRecordSet, StaysEqualToAModelThroughRandomBatches)
{
    std::mt19937 random(20240601);
    TBaseDataRecordSet rs;
    TCachedKeyIndex index;
    std::map<int, QString> model;
    std::vector<QVariantList> initial;
    for (int k = 0; k < 3000; k += 3) {
        model[k] = QStringLiteral("v%1").arg(k);
        initial.push_back({k, model[k]});
    }
    const std::vector<TCol> cols{{"K", TFieldType::Integer}, {"V", TFieldType::WideString, 12}};
    loadSorted(rs, index, packet(cols, initial), QStringLiteral("K"));
    int compactions = 0;
    for (int batch = 0; batch < 40; ++batch) {
        std::vector<uint32_t> appended;
        bool discarded = false;
        for (int op = 0; op < 200; ++op) {
            const int key = int(random() % 4000);
            const auto found = index.Find(rs.Storage(), QString::number(key));
            ASSERT_EQ(found.has_value(), model.count(key) == 1) << key;
            if (random() % 3 == 0) {
                if (found) {
                    index.Remove(rs.Storage(), *found);
                    rs.DiscardRow(*found);
                    model.erase(key);
                    discarded = true;
                }
                continue;
            }
            const QString value = QStringLiteral("b%1-%2").arg(batch).arg(op);
            TClientDataSet one;
            one.SetData(packet(cols, {{key, value}}));
            uint32_t row = found ? *found : rs.AppendBlankRow();
            rs.CopyCellFrom(row, 0, one.Storage(), 0, one.PhysicalRowAt(0));
            rs.CopyCellFrom(row, 1, one.Storage(), 1, one.PhysicalRowAt(0));
            if (!found) {
                index.Insert(rs.Storage(), row);
                appended.push_back(row);
            }
            model[key] = value;
        }
        rs.CommitRows(appended, index.KeyColumns(), discarded);
        if (rs.CompactIfSparse()) {
            ++compactions;
            index.Rebuild(rs.Storage());
        }
        QStringList keys, values;
        for (const auto &[k, v] : model) {
            keys << QString::number(k);
            values << v;
        }
        ASSERT_EQ(column(rs, "K"), keys) << "batch " << batch;
        ASSERT_EQ(column(rs, "V"), values) << "batch " << batch;
        ASSERT_EQ(index.Count(), int(model.size()));
    }
    SUCCEED() << compactions << " compactions";
}

// Removing most rows renumbers the table once the removed rows outnumber the live ones;
// the rebuilt index then finds every remaining key at its new row.
TEST(BaseDataRecordSet, CompactionAfterMassRemovalKeepsRowsAndIndexExact)
{
    const std::vector<TCol> cols{{"K", TFieldType::Integer}, {"V", TFieldType::WideString, 12}};
    std::vector<QVariantList> rows;
    for (int k = 0; k < 10000; ++k)
        rows.push_back({k, QStringLiteral("v%1").arg(k)});
    TBaseDataRecordSet rs;
    TCachedKeyIndex index;
    loadSorted(rs, index, packet(cols, rows), QStringLiteral("K"));
    for (int k = 0; k < 10000; ++k) {
        if (k % 10 == 0)
            continue;
        const uint32_t row = *index.Find(rs.Storage(), QString::number(k));
        index.Remove(rs.Storage(), row);
        rs.DiscardRow(row);
    }
    rs.CommitRows({}, index.KeyColumns(), true);
    ASSERT_TRUE(rs.CompactIfSparse());
    EXPECT_EQ(rs.PhysicalRowCount(), 1000u);
    index.Rebuild(rs.Storage());
    for (int k = 0; k < 10000; k += 10) {
        const auto row = index.Find(rs.Storage(), QString::number(k));
        ASSERT_TRUE(row.has_value()) << k;
        EXPECT_EQ(rs.CellText(*row, 1), QStringLiteral("v%1").arg(k));
    }
    EXPECT_FALSE(index.Find(rs.Storage(), QStringLiteral("11")));
    EXPECT_FALSE(rs.CompactIfSparse());
}

} // namespace
